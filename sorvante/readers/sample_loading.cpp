// Loading one instrument's sample data.
#include "sorvante/readers/sample_loading.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "sorvante/readers/load_codes.h"

namespace sorvante {

namespace {

// A loop shorter than this many bytes is written 256 / loop length times (rounded down) in a row.
// For example, a 40-byte loop is written 6 times, 240 bytes in all.
constexpr std::uint32_t kShortLoopBytes = 256;

// Under -s: the sample of an earlier instrument with the same bytes, if any.
std::uint8_t* earlierEqualSample(const ReaderContext& context, std::uint8_t index) {
  const soundkit::InstrumentRecord& me = context.module.instruments[index];
  // Only instruments before `index` are searched, so the first of several equal samples keeps its
  // buffer and the later ones point to it. The `other.sample != me.sample` test keeps a buffer
  // from matching itself.
  for (std::uint8_t i = 0; i < index; ++i) {
    const soundkit::InstrumentRecord& other = context.module.instruments[i];
    if (other.sample && other.sample != me.sample && other.length == me.length && std::memcmp(other.sample, me.sample, me.length) == 0)
      return other.sample;
  }
  return nullptr;
}

// Length and loop fields are cleared along with the pointer, so they never describe bytes that are
// not there.
void dropSample(soundkit::InstrumentRecord& instrument) {
  instrument.sample = nullptr;
  instrument.length = 0;
  instrument.loopStart = 0;
  instrument.loopEnd = 0;
}

// Where the sample bytes come from: the module file at its position, or bytes a reader has
// already decoded.
class SampleSource {
 public:
  explicit SampleSource(ModuleFile& file) : file_(&file) {}
  explicit SampleSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint32_t readSome(std::span<std::uint8_t> out) {
    if (file_) return file_->readSome(out);
    // The position never passes bytes_.size(): reads advance by at most what remains and skip
    // clamps, so this subtraction cannot wrap.
    const std::size_t count = std::min(out.size(), bytes_.size() - position_);
    if (count == 0) return 0;  // also when there are no bytes at all
    std::memcpy(out.data(), bytes_.data() + position_, count);
    position_ += count;
    return static_cast<std::uint32_t>(count);
  }
  bool read(std::span<std::uint8_t> out) {
    if (file_) return file_->read(out);
    // Succeeds only when all of `out` was filled.
    return readSome(out) == out.size();
  }
  void skip(std::uint32_t count) {
    if (file_) file_->skip(count);
    else position_ = std::min(bytes_.size(), position_ + count);
  }

 private:
  ModuleFile* file_ = nullptr;
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

// Both public entry points end here. The source starts at the instrument's first stored byte, and
// every path that returns a load success leaves it past all of them (or at the end of data), so
// the next instrument follows on.
std::int16_t loadFrom(SampleSource& source, ReaderContext& context, std::uint8_t index, bool signedData, bool capped) {
  soundkit::InstrumentRecord& instrument = context.module.instruments[index];
  const std::uint32_t stored = instrument.length;
  // TrackColumn::addInstrument sets type 1. An instrument still at 0 is never named by a track, so
  // under -s its bytes are passed over.
  if (context.skipUnused && instrument.type == 0) {
    source.skip(stored);
    dropSample(instrument);
    return load::kLoaded;
  }
  if (stored == 0) {
    dropSample(instrument);
    return load::kLoaded;
  }

  // A loop without length has nothing to repeat: it plays as no loop.
  if (instrument.loopEnd != 0 && instrument.loopEnd <= instrument.loopStart) instrument.loopEnd = 0;
  // A start without an end is dropped too, so loopBytes is 0 for no loop and positive otherwise.
  if (instrument.loopEnd == 0) instrument.loopStart = 0;
  const std::uint32_t loopBytes = instrument.loopEnd - instrument.loopStart;
  // A short loop whose repetitions would pass the longest sample is kept as it is.
  const bool repeatLoop = instrument.loopEnd != 0 && loopBytes < kShortLoopBytes &&
                          (!capped || instrument.loopStart + (kShortLoopBytes / loopBytes) * loopBytes <= soundkit::kMaxSampleBytes);

  std::int16_t result = load::kLoaded;
  std::uint32_t kept = 0;
  std::uint32_t allocated = 0;
  if (repeatLoop) {
    // loopBytes is nonzero here because repeatLoop needs loopEnd > loopStart. Example: loopStart
    // 100, loopEnd 140 gives loopBytes 40, copies 6 and newEnd 340. The buffer is zeroed, so bytes
    // the file lacks stay 0.
    const std::uint32_t copies = kShortLoopBytes / loopBytes;
    const std::uint32_t newEnd = instrument.loopStart + copies * loopBytes;
    auto* data = static_cast<std::uint8_t*>(context.kit.KitAllocZero(newEnd, 1));
    if (!data) return load::kOutOfMemory;
    context.module.size += newEnd;
    instrument.sample = data;
    // Only bytes up to the new loop end are read. Stored bytes past it are skipped, so the sample
    // ends where its last loop copy ends.
    const std::uint32_t wanted = std::min(stored, newEnd);
    // Here a short read is a failure, unlike in the plain path, and both the buffer and its share
    // of module.size are given back.
    if (!source.read(std::span<std::uint8_t>(data, wanted))) {
      dropSample(instrument);
      context.kit.KitFree(data);
      context.module.size -= newEnd;
      return load::kFileFailed;
    }
    if (stored > newEnd) source.skip(stored - newEnd);
    // Every copy is taken from the first loop pass, which the read has filled, and lands directly
    // after the previous one.
    for (std::uint32_t k = 1; k < copies; ++k)
      std::memmove(data + instrument.loopStart + k * loopBytes, data + instrument.loopStart, loopBytes);
    instrument.loopEnd = newEnd;
    // The length becomes the new loop end, even when the file stored fewer bytes.
    kept = allocated = newEnd;
  } else {
    // With capping, a 70000-byte sample gives wanted = kMaxSampleBytes, and its remaining stored
    // bytes are skipped afterwards.
    const std::uint32_t wanted = capped ? std::min(stored, soundkit::kMaxSampleBytes) : stored;
    auto* data = static_cast<std::uint8_t*>(context.kit.KitAlloc(wanted));
    if (!data) return load::kOutOfMemory;
    context.module.size += wanted;
    instrument.sample = data;
    kept = source.readSome(std::span<std::uint8_t>(data, wanted));
    if (kept < wanted) {
      // The data ends early: keep what is there, as silence after it would be no truer.
      std::memset(data + kept, 0, wanted - kept);
      result = load::kSamplesCut;
    } else if (stored > wanted) {
      source.skip(stored - wanted);
    }
    // A loop reaching past the bytes actually read is cut to them, and a loop left empty by that
    // is dropped.
    if (instrument.loopEnd > kept) instrument.loopEnd = kept;
    if (instrument.loopEnd <= instrument.loopStart) instrument.loopStart = instrument.loopEnd = 0;
    allocated = wanted;
  }
  // The length is the count of bytes read, not the zero-filled buffer size. `allocated` keeps the
  // buffer size for undoing module.size.
  instrument.length = kept;
  // The flip comes before the comparison below, so equal samples compare in the same form.
  if (signedData) soundkit::SoundKit::KitFlipSign(instrument.sample, kept);

  if (context.skipUnused && kept > 0) {
    if (std::uint8_t* shared = earlierEqualSample(context, index)) {
      context.kit.KitFree(instrument.sample);
      // Subtracts exactly what was added for this buffer, so module.size counts each shared sample
      // once.
      context.module.size -= allocated;
      instrument.sample = shared;
    }
  }
  return result;
}

}  // namespace

std::int16_t loadSample(ReaderContext& context, std::uint8_t index, bool signedData, bool capped) {
  SampleSource source(context.file);
  return loadFrom(source, context, index, signedData, capped);
}

std::int16_t storeSample(ReaderContext& context, std::uint8_t index, std::span<const std::uint8_t> bytes, bool signedData, bool capped) {
  SampleSource source(bytes);
  return loadFrom(source, context, index, signedData, capped);
}

// Each sample is capped. A cut sample (result 1) also ends the loop, because the file has ended.
std::int16_t loadSamples(ReaderContext& context, bool signedData) {
  for (std::uint8_t i = 0; i < context.module.instrumentCount; ++i) {
    std::int16_t result = loadSample(context, i, signedData);
    if (result != load::kLoaded) {
      // Later instruments still hold their stored lengths; they are cleared so none describes data
      // that was never loaded.
      for (std::uint8_t j = static_cast<std::uint8_t>(i + 1); j < context.module.instrumentCount; ++j) dropSample(context.module.instruments[j]);
      return result;
    }
  }
  return load::kLoaded;
}

}  // namespace sorvante
