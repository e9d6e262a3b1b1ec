// libFuzzer harness aimed at the ULT, "PS16", MED, "NO" and FAR readers: the first byte picks
// the reader, the rest is the file, handed over straight (no 2048-byte minimum, no other
// reader in front). The loaded model is walked and checked for what the readers promise.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "brellix/model/module.h"
#include "brellix/model/module_dump.h"
#include "brellix/readers/module_stream.h"
#include "brellix/readers/readers.h"
#include "memory/pools.h"

namespace {

constexpr std::array<brellix::ReaderEntry, 5> kReaders = {brellix::readUlt, brellix::readPs16, brellix::readMed,
                                                         brellix::readNoModule, brellix::readFar};

// Stops the run on a model the readers must never leave behind.
void check(const brellix::Module& m) {
  if (m.songLength > 0 && (m.channelCount < 1 || m.channelCount > 16)) __builtin_trap();
  for (std::size_t n = 1; n < m.sampleCount(); ++n) {
    const brellix::SampleHeader* h = m.findSample(static_cast<std::uint16_t>(n))->header();
    if (!h) continue;
    if (h->length > 0 && !h->data && m.loadState != brellix::LoadState::outOfMemory) __builtin_trap();
    if (h->loopStart > h->length || h->loopLength > h->length - h->loopStart) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const brellix::ReaderEntry read = kReaders[data[0] % kReaders.size()];
  const std::span<const std::uint8_t> file(data + 1, size - 1);
  brellix::PlayerSettings settings;
  settings.halveLongSamples = (data[0] & 0x80) == 0;
  memory::Pools pools(8u << 20);
  brellix::Module module(pools, settings);
  module.setFileName("FUZZ", ".MOD");
  brellix::HeaderBuffer header{};
  std::copy_n(file.begin(), std::min(file.size(), header.size()), header.begin());
  brellix::MemoryStream stream(file);
  module.loadState = read(module, stream, header).code();
  check(module);
  (void)brellix::dumpModule(module, brellix::TrackDetail::cells);
  return 0;
}
