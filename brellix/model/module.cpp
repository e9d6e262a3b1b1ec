// Module lifetime, order table and element creation on demand.
#include "brellix/model/module.h"

#include <cstring>

namespace brellix {

namespace {
// Starting reservations for the pointer vectors of the sample, pattern and track lists; appending
// past them still works, because the vectors simply grow.
constexpr std::size_t kSampleCapacity = 32;
constexpr std::size_t kPatternCapacity = 64;
constexpr std::size_t kTrackCapacity = 256;
// Limits that setFileName cuts the name and the extension to.
constexpr std::size_t kFileNameChars = 8;
constexpr std::size_t kFileExtChars = 4;
}  // namespace

Module::Module(memory::Pools& pools, PlayerSettings& settings)
    : pools_(pools),
      settings_(settings),
      samples_(pools.programHeap(), kSampleCapacity),
      patterns_(pools.programHeap(), kPatternCapacity),
      tracks_(pools.programHeap(), kTrackCapacity) {
  // reset releases first, then allocates and zeroes both order tables, so a newly built module
  // already has its tables.
  reset();
}

Module::~Module() { release(); }

// Shared by reset and the destructor: it gives back the strings and both order tables, and
// destroys every sample, pattern and track.
void Module::release() {
  memory::MemoryPool& pool = blocks();
  pool.disposeString(title_);
  pool.disposeString(directory_);
  samples_.clear();
  pool.release(orders_, kOrderTableSize);
  pool.release(orderSpeeds_, kOrderTableSize);
  patterns_.clear();
  tracks_.clear();
}

void Module::reset() {
  release();
  firstOrder = 1;
  maxOrders = 256;
  fileName_.clear();
  fileExt_.clear();
  effectsOnRowTick = false;
  initialSpeed = 1;
  initialTempo = 1;
  reserved = 0;
  channelCount = 0;
  songLength = 0;
  restartOrder = 0;
  // Each order table is 256 bytes from the main pool. If the allocation fails, the pointer stays
  // null, every order reads 0 and writes are ignored. Zeroing makes every order name pattern 0
  // with speed 0.
  orders_ = static_cast<std::uint8_t*>(blocks().allocate(kOrderTableSize));
  if (orders_) std::memset(orders_, 0, kOrderTableSize);
  orderSpeeds_ = static_cast<std::uint8_t*>(blocks().allocate(kOrderTableSize));
  if (orderSpeeds_) std::memset(orderSpeeds_, 0, kOrderTableSize);
  loadState = LoadState::none;
  errorInfo = 0;
  formatId = FormatId::none;
  hasChannelMasterVolumes = false;
  channelMasterVolumes.fill(0);
}

bool Module::setTitle(std::string_view text) {
  blocks().disposeString(title_);
  // An empty text counts as success with nothing stored.
  if (text.empty()) return true;
  title_ = blocks().newString(text);
  return title_ != nullptr;
}

bool Module::setDirectory(std::string_view text) {
  blocks().disposeString(directory_);
  if (text.empty()) return true;
  directory_ = blocks().newString(text);
  return directory_ != nullptr;
}

void Module::setFileName(std::string_view name, std::string_view ext) {
  // substr clamps, so "LONGFILENAME" keeps "LONGFILE", while shorter texts are kept whole.
  fileName_ = std::string(name.substr(0, kFileNameChars));
  fileExt_ = std::string(ext.substr(0, kFileExtChars));
}

namespace {
// Orders are 1-based: order 1 maps to index 0 and order 256 to index 255.
bool orderInRange(int order) { return order >= 1 && order <= Module::kOrderTableSize; }
}  // namespace

std::uint8_t Module::patternNumberAt(int order) const {
  return orders_ && orderInRange(order) ? orders_[order - 1] : 0;
}

void Module::setPatternNumberAt(int order, std::uint8_t pattern) {
  if (orders_ && orderInRange(order)) orders_[order - 1] = pattern;
}

std::uint8_t Module::orderSpeedAt(int order) const {
  return orderSpeeds_ && orderInRange(order) ? orderSpeeds_[order - 1] : 0;
}

void Module::setOrderSpeedAt(int order, std::uint8_t speed) {
  if (orderSpeeds_ && orderInRange(order)) orderSpeeds_[order - 1] = speed;
}

// Mono is checked before spatial, so it wins when both are set. With 4 channels, mono gives 8
// slots and spatial gives 4*3/2 = 6; with 5, spatial gives 7. Above 8 channels the count is used
// unchanged.
std::uint8_t Module::slotsForNewPattern() const {
  if (channelCount <= 8) {
    if (settings_.monoMode) return static_cast<std::uint8_t>(channelCount * 2);
    if (settings_.spatialMode) return static_cast<std::uint8_t>(channelCount * 3 / 2);
  }
  return channelCount;
}

Sample* Module::sampleAt(std::uint16_t n) {
  // Appends until index n exists, so sampleAt(3) on an empty list creates elements 0..3. Elements
  // made before a failed append stay in the list.
  while (samples_.count() <= n) {
    if (!samples_.append(blocks(), settings_)) return nullptr;
  }
  return samples_.itemAt(n);
}

Pattern* Module::patternAt(std::uint16_t n) {
  // The slot count is taken from channelCount at the moment each pattern is created and is fixed
  // from then on, so channelCount must be set before patterns are created.
  while (patterns_.count() <= n) {
    if (!patterns_.append(blocks(), slotsForNewPattern())) return nullptr;
  }
  return patterns_.itemAt(n);
}

Track* Module::trackAt(std::uint16_t n) {
  while (tracks_.count() <= n) {
    if (!tracks_.append(blocks())) return nullptr;
  }
  return tracks_.itemAt(n);
}

Cell Module::cellAt(int order, int row, int channel) const {
  // Chain: order gives a pattern number, the pattern gives the channel's track number, and the
  // track gives the row. A missing pattern or track gives a zero cell.
  const Pattern* pattern = patternForOrder(order);
  if (!pattern) return Cell{};
  const Track* track = findTrack(pattern->trackNumber(channel));
  return track ? track->cellAtRow(row) : Cell{};
}

}  // namespace brellix
