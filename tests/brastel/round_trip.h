// Round trips: what a MOD file holds (orders, patterns, samples and their data), read from
// the MOD independently of the converter, against what a reader found in the FAR written
// from it. Each FAR reader is summarised into a `SongSummary`: this folder's `FarView` here,
// the player's FAR reader in player_round_trip.h.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "far_view.h"

namespace brastel::test {

struct SongSummary {
  int orders = 0;
  int patterns = 0;
  int samples = 0;                                     // samples that have a record
  std::map<int, std::vector<std::uint8_t>> sampleData;  // by 0-based slot, samples with data only
};

// Reads the MOD layout directly: `channels` as the signature (and a .WOW name) give it; a
// file with no known signature is the 15-sample form.
inline SongSummary summaryOfMod(const std::vector<std::uint8_t>& mod, int channels, bool fifteenSample) {
  SongSummary song;
  const std::size_t records = fifteenSample ? 15 : 31;
  const std::size_t songAt = 20 + 30 * records;
  if (mod.size() < songAt + 130) return song;
  song.orders = mod[songAt];
  const auto* orders = mod.data() + songAt + 2;
  song.patterns = *std::max_element(orders, orders + 128) + 1;
  std::size_t at = (fifteenSample ? 600 : 1084) + static_cast<std::size_t>(song.patterns) * 256u * static_cast<std::size_t>(channels);
  for (std::size_t i = 0; i < records; ++i) {
    const std::uint8_t* record = mod.data() + 20 + 30 * i;
    const std::size_t length = static_cast<std::size_t>((record[22] << 8) | record[23]) * 2;
    if (length == 0 && record[0] == 0) continue;
    ++song.samples;
    if (length == 0) continue;
    const std::size_t end = std::min(mod.size(), at + length);
    song.sampleData[static_cast<int>(i)] = std::vector<std::uint8_t>(mod.begin() + static_cast<std::ptrdiff_t>(std::min(at, end)), mod.begin() + static_cast<std::ptrdiff_t>(end));
    at += length;
  }
  return song;
}

inline SongSummary summaryOfFar(const FarView& far) {
  SongSummary song;
  song.orders = far.songLength;
  song.patterns = static_cast<int>(far.patterns.size());
  song.samples = static_cast<int>(far.samples.size());
  for (const FarSampleView& s : far.samples)
    if (!s.data.empty()) song.sampleData[s.slot] = s.data;
  return song;
}

inline void expectSameSong(const SongSummary& expected, const SongSummary& loaded, const std::string& what) {
  EXPECT_EQ(loaded.orders, expected.orders) << what;
  EXPECT_EQ(loaded.patterns, expected.patterns) << what;
  EXPECT_EQ(loaded.samples, expected.samples) << what;
  EXPECT_EQ(loaded.sampleData.size(), expected.sampleData.size()) << what;
  for (const auto& [slot, data] : expected.sampleData) {
    auto it = loaded.sampleData.find(slot);
    ASSERT_NE(it, loaded.sampleData.end()) << what << ": sample slot " << slot;
    EXPECT_TRUE(it->second == data) << what << ": sample slot " << slot << " differs";
  }
}

}  // namespace brastel::test
