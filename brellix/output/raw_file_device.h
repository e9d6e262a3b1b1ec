// Device 8, "Raw Sample File": the mixed output as headerless unsigned 8-bit mono at the
// output rate, written to a file (or a DOS character device that takes raw samples). No timer
// handler: its poll, paced by the BIOS tick count, fetches blocks and runs the mixer itself.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "brellix/output/output_device.h"

namespace brellix {

class RawFileDevice : public OutputDevice {
 public:
  static constexpr std::size_t kMaxOutputNameLength = 70;
  static constexpr const char* kDefaultOutputName = "SBDSP$";
  // The one line said when the file cannot be created, or a block cannot be written to it.
  static constexpr const char* kCreateFailedText = "error: cannot create ";
  static constexpr const char* kWriteFailedText = "error: cannot write ";
  static constexpr std::uint16_t kStagingBytes = 1600;
  // Each BIOS tick (about 18.2 per second) allows 500/180 blocks, about 50.6 per second.
  static constexpr std::uint16_t kPacingNumerator = 500;
  static constexpr std::uint16_t kPacingDenominator = 180;
  static constexpr std::uint16_t kMissesAtSongEnd = 3;
  // Generic IOCTL requests to a character device (category 0x80).
  static constexpr std::uint8_t kIoctlCategory = 0x80;
  static constexpr std::uint8_t kRequestReopen = 0;
  static constexpr std::uint8_t kRequestRate = 1;
  static constexpr std::uint8_t kRequestMode = 5;

  explicit RawFileDevice(OutputServices& services);
  ~RawFileDevice() override;

  void setOutputName(const std::string& name) { outputName_ = name.substr(0, kMaxOutputNameLength); }
  const std::string& outputName() const { return outputName_; }

  void start(std::uint16_t rateHz) override;
  void setRate(std::uint16_t rateHz) override;
  bool poll() override;
  void stop() override;

  bool fileOpen() const { return open_; }
  std::uint16_t stagedBytes() const { return fillCount_; }
  // Bytes reduced from fetched blocks since start: what the file holds once stopped.
  std::uint32_t bytesProduced() const { return bytesProduced_; }

 private:
  void sendRequest(std::uint8_t function, std::uint16_t value, bool withParameter = true);
  void writeStaged();

  std::string outputName_ = kDefaultOutputName;
  bool open_ = false;
  bool writeFailed_ = false;
  std::uint16_t handle_ = 0;
  std::array<std::uint8_t, kStagingBytes> staging_{};
  std::uint16_t fillCount_ = 0;
  std::uint8_t lastTick_ = 0;
  std::uint16_t accumulator_ = 0;
  std::uint16_t missCount_ = 0;
  std::uint32_t bytesProduced_ = 0;
};

}  // namespace brellix
