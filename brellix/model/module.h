// The format-neutral song every reader fills and the sequencer and mixer play: an order list
// of pattern numbers with optional per-order speeds, patterns naming per-channel tracks, and
// samples. Numbering is 1-based; element 0 of each list exists and is unused.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "brellix/model/cell.h"
#include "brellix/model/load_codes.h"
#include "brellix/model/object_list.h"
#include "brellix/model/pattern.h"
#include "brellix/model/sample.h"
#include "brellix/model/track.h"
#include "brellix/player_settings.h"
#include "memory/pools.h"

namespace brellix {

class Module {
 public:
  static constexpr int kOrderTableSize = 256;

  // Element objects come from the program heap, everything else from the main pool list.
  // `settings` is read when patterns and samples are made (mono, spatial, halving).
  Module(memory::Pools& pools, PlayerSettings& settings);
  // Playback must be stopped first: the sequencer reads the model from the timer interrupt.
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // Releases everything and sets the initial values; firstOrder and maxOrders are set too
  // (the loader keeps them across loads).
  void reset();

  // --- Song header.
  std::uint16_t firstOrder = 1;  // orders before it are cleared by the S3M readers
  std::uint16_t maxOrders = 256; // the S3M readers cut the song length to it
  bool effectsOnRowTick = false; // tick effects also run on the tick that reads a row
  std::uint8_t initialSpeed = 1;
  std::uint8_t initialTempo = 1;
  std::uint8_t reserved = 0;     // written by readers (255 or a global volume), never read
  std::uint8_t channelCount = 0; // channels played, 1..16
  std::uint16_t songLength = 0;
  std::uint16_t restartOrder = 0;  // 1-based, 0 = none
  FormatId formatId = FormatId::none;
  LoadState loadState = LoadState::none;
  std::uint16_t errorInfo = 0;
  // Per-channel master volumes a file carries (MED track volumes): when set, they replace the
  // masterVolume option's 16 per-channel master volumes while this module plays.
  bool hasChannelMasterVolumes = false;
  std::array<std::uint8_t, 16> channelMasterVolumes{};

  std::string_view title() const { return memory::storedText(title_); }
  // An empty text stores nothing. False when no memory was left.
  bool setTitle(std::string_view text);
  std::string_view directory() const { return memory::storedText(directory_); }
  bool setDirectory(std::string_view text);
  const std::string& fileName() const { return fileName_; }  // at most 8 characters
  const std::string& fileExt() const { return fileExt_; }    // at most 4, with the dot
  void setFileName(std::string_view name, std::string_view ext);

  // --- Order table. `order` is 1-based; outside 1..256 or without a table reads 0 and
  // writes nothing.
  bool hasOrderTable() const { return orders_ != nullptr; }
  std::uint8_t patternNumberAt(int order) const;
  void setPatternNumberAt(int order, std::uint8_t pattern);
  std::uint8_t orderSpeedAt(int order) const;
  void setOrderSpeedAt(int order, std::uint8_t speed);

  // --- Elements for the readers: element n, creating every missing one up to n first;
  // nullptr as soon as memory runs out.
  Sample* sampleAt(std::uint16_t n);
  Pattern* patternAt(std::uint16_t n);
  Track* trackAt(std::uint16_t n);

  // --- Lookups for playback: never create anything (safe from interrupt context); nullptr
  // for a missing element, which plays as empty or silent.
  const Sample* findSample(std::uint16_t n) const { return samples_.itemAt(n); }
  const Pattern* findPattern(std::uint16_t n) const { return patterns_.itemAt(n); }
  const Track* findTrack(std::uint16_t n) const { return tracks_.itemAt(n); }
  // List lengths, element 0 included (0 for an empty list).
  std::size_t sampleCount() const { return samples_.count(); }
  std::size_t patternCount() const { return patterns_.count(); }
  std::size_t trackCount() const { return tracks_.count(); }

  // The pattern the order plays; nullptr for a missing pattern (played as one empty row).
  const Pattern* patternForOrder(int order) const { return findPattern(patternNumberAt(order)); }
  // The cell at 1-based order, row and channel; a zero cell when any step finds nothing.
  Cell cellAt(int order, int row, int channel) const;

  // Channel slots a new pattern gets: doubled in mono mode, one and a half times in
  // spatial mode (only up to 8 channels).
  std::uint8_t slotsForNewPattern() const;

  PlayerSettings& settings() { return settings_; }
  const PlayerSettings& settings() const { return settings_; }
  // The pool list every table, block, string and sample datum comes from.
  memory::MemoryPool& blocks() { return pools_.main(); }

 private:
  void release();

  memory::Pools& pools_;
  PlayerSettings& settings_;
  std::uint8_t* title_ = nullptr;
  std::uint8_t* directory_ = nullptr;
  std::string fileName_;
  std::string fileExt_;
  std::uint8_t* orders_ = nullptr;
  std::uint8_t* orderSpeeds_ = nullptr;
  ObjectList<Sample> samples_;
  ObjectList<Pattern> patterns_;
  ObjectList<Track> tracks_;
};

}  // namespace brellix
