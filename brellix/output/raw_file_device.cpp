// The raw sample file writer.
#include "brellix/output/raw_file_device.h"

#include <algorithm>

#include "brellix/mixer/frame_reduction.h"
#include "brellix/output/block_fetch.h"
#include "brellix/output/device_factories.h"
#include "console/standard_output.h"
#include "pc/address_space.h"
#include "pc/dos_calls.h"

namespace brellix {

RawFileDevice::RawFileDevice(OutputServices& services) : OutputDevice(services, "Raw Sample File", false) {}

RawFileDevice::~RawFileDevice() = default;

std::unique_ptr<RawFileDevice> makeRawFileDevice(OutputServices& services) {
  return std::make_unique<RawFileDevice>(services);
}

void RawFileDevice::sendRequest(std::uint8_t function, std::uint16_t value, bool withParameter) {
  if (!open_) return;
  std::uint16_t parameter = value;
  // A plain file refuses the request; that is expected and ignored.
  (void)pc::dos::genericIoctl(machine(), handle_, kIoctlCategory, function, withParameter ? &parameter : nullptr);
}

void RawFileDevice::start(std::uint16_t rateHz) {
  pc::dos::Result created = pc::dos::create(machine(), outputName_);
  open_ = created.ok();
  handle_ = created.value;
  writeFailed_ = false;
  // The player goes on as if the file were there; the user learns that it is not.
  if (!open_) console::writeLine(machine(), kCreateFailedText + outputName_);
  sendRequest(kRequestRate, rateHz);
  sendRequest(kRequestMode, 0);
  timer().setTimerRate(rateHz);
  fillCount_ = 0;
  bytesProduced_ = 0;
  fetch().setUnderrunFlag(0);
}

void RawFileDevice::setRate(std::uint16_t rateHz) {
  timer().setTimerRate(rateHz);
  sendRequest(kRequestReopen, 0, false);
  sendRequest(kRequestRate, rateHz);
}

void RawFileDevice::writeStaged() {
  if (open_ && fillCount_ > 0) {
    pc::dos::Result written = pc::dos::write(machine(), handle_, staging_.data(), fillCount_);
    // A full disk takes fewer bytes than asked. Said once; the run goes on as before.
    if ((!written.ok() || written.value < fillCount_) && !writeFailed_) {
      writeFailed_ = true;
      console::writeLine(machine(), kWriteFailedText + outputName_);
    }
  }
  fillCount_ = 0;
}

bool RawFileDevice::poll() {
  std::uint8_t tick = machine().memory().read8(pc::bda::kTickCount);
  if (tick == lastTick_) return true;
  lastTick_ = tick;
  accumulator_ = static_cast<std::uint16_t>(accumulator_ + kPacingNumerator);
  std::uint16_t blocks = accumulator_ / kPacingDenominator;
  accumulator_ %= kPacingDenominator;

  BlockFetch& source = fetch();
  for (std::uint16_t n = 0; n < blocks; ++n) {
    std::uint16_t frames = source.fetchBlock();
    if (frames > 0) {
      if (fillCount_ + frames > kStagingBytes) writeStaged();
      // A block never holds more than 880 frames, so it always fits once the buffer is empty.
      const MixFrame* frame = source.framePointer();
      const std::uint16_t count = std::min<std::uint16_t>(frames, static_cast<std::uint16_t>(kStagingBytes - fillCount_));
      monoBytes(frame, count, staging_.data() + fillCount_, source.currentBlock()->liveColumns);
      fillCount_ = static_cast<std::uint16_t>(fillCount_ + count);
      bytesProduced_ += count;
      missCount_ = 0;
    } else {
      ++missCount_;
    }
    timer().runTickProcedure();
    if (missCount_ > kMissesAtSongEnd) {
      writeStaged();
      return false;
    }
  }
  return true;
}

void RawFileDevice::stop() {
  // What is already mixed and staged belongs to the output too.
  writeStaged();
  if (open_) (void)pc::dos::close(machine(), handle_);
  open_ = false;
}

}  // namespace brellix
