// The kind of file a load found and how the load ended, as stored in the Module.
#pragma once

#include <cstdint>

namespace brellix {

enum class FormatId : std::uint8_t {
  none = 0,
  modWithTrailer = 1,  // 31 samples and the 7-byte trailer mark
  modMK = 2,           // "M.K.", 4 channels
  modFLT4 = 3,         // "FLT4", 4 channels
  mod15Samples = 4,    // no signature
  jmplay = 5,          // refused
  okt = 6,
  composer669 = 7,
  modWow = 8,          // "M.K." in a .WOW file, 8 channels
  modMultiChannel = 9, // "6CHN" or "8CHN"
  s3m = 10,
  s3mEarly = 11,
  stm = 12,
  ps16 = 13,
  medMmd0 = 14,
  medMmd1 = 15,
  mtm = 16,
  ult = 17,
  noModule = 18,
  far = 19,
};

enum class LoadState : std::uint8_t {
  none = 0,          // no reader has claimed the file (yet)
  loaded = 1,
  streamFailed = 2,  // the stream failed while reading pattern or sample data
  openFailed = 3,
  outOfMemory = 4,
  unreadable = 5,    // first 2048 bytes unreadable, or not a plausible MOD
  refused = 6,       // recognised but not playable
};

// "Above 1": a reader has claimed the file and then failed.
constexpr bool loadFailed(LoadState state) { return static_cast<std::uint8_t>(state) > 1; }

}  // namespace brellix
