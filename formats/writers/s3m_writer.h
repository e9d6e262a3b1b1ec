// Builds S3M module files for tests, in the usual header layout and in the early one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace formats::writers {

struct S3mEvent {
  int channel = 0;  // 0-based, 0..31
  std::optional<std::pair<std::uint8_t, std::uint8_t>> noteAndInstrument;
  std::optional<std::uint8_t> volume;
  std::optional<std::pair<std::uint8_t, std::uint8_t>> commandAndInfo;
};

struct S3mPattern {
  std::vector<std::vector<S3mEvent>> rows = std::vector<std::vector<S3mEvent>>(64);
  std::optional<std::vector<std::uint8_t>> packedOverride;  // stored instead of packing the rows
  std::optional<unsigned> lengthWordOverride;
};

struct S3mInstrument {
  std::uint8_t type = 1;
  std::string name;
  std::vector<std::uint8_t> data;
  std::optional<std::uint32_t> length;  // defaults to the data size
  std::uint32_t loopBegin = 0;
  std::uint32_t loopEnd = 0;
  std::uint8_t volume = 64;
  std::uint8_t pack = 0;  // 4: `data` holds 4-bit delta-packed samples (set `length`)
  std::uint8_t flags = 0;
  std::uint32_t rate = 8363;
  std::optional<unsigned> dataParagraphOverride;
};

enum class S3mFileLayout { usual, early };

struct S3mSong {
  S3mFileLayout layout = S3mFileLayout::usual;
  std::string title;
  std::uint8_t speed = 6;
  std::uint8_t tempo = 125;            // usual layout only
  std::uint8_t earlyVersion = 20;      // early layout: packed patterns have a length word above 14
  std::vector<std::uint8_t> orders;    // 0-based pattern numbers and the 0xFE / 0xFF markers
  std::vector<S3mInstrument> instruments;
  std::vector<S3mPattern> patterns;
  std::size_t minimumSize = 2048;
};

std::vector<std::uint8_t> packS3mRows(const std::vector<std::vector<S3mEvent>>& rows);
std::vector<std::uint8_t> writeS3m(const S3mSong& song);

}  // namespace formats::writers
