// Rates the programmable interval timer can produce: its 1,193,180 Hz input divided by a whole
// 16-bit count.
#pragma once

#include <cstdint>

namespace brellix {

inline constexpr std::uint32_t kTimerInputHz = 1'193'180;

namespace detail {
constexpr std::uint16_t clampedRate(std::uint32_t rate) { return rate > 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(rate); }
constexpr int distance16(std::uint16_t a, std::uint16_t b) {
  int d = static_cast<std::int16_t>(static_cast<std::uint16_t>(a - b));
  return d < 0 ? -d : d;
}
}  // namespace detail

// The achievable rate nearest to `rateHz` (a request of 0 counts as 1). Rates above 65535 Hz,
// which only requests beyond the mixer's range can produce, are held at 65535.
constexpr std::uint16_t roundTimerRate(std::uint16_t rateHz) {
  std::uint32_t rate = rateHz == 0 ? 1 : rateHz;
  std::uint32_t divisor = (kTimerInputHz / rate) & 0xFFFF;
  if (divisor == 0) divisor = 0xFFFF;
  std::uint16_t r1 = detail::clampedRate(kTimerInputHz / divisor);
  std::uint16_t r2 = detail::clampedRate(kTimerInputHz / (divisor + 1));
  return detail::distance16(r2, static_cast<std::uint16_t>(rate)) < detail::distance16(r1, static_cast<std::uint16_t>(rate)) ? r2 : r1;
}

// The count loaded into timer channel 0 for a wanted rate, and the rate it really gives.
struct TimerDivisor {
  std::uint16_t divisor = 0;
  std::uint16_t actualRateHz = 0;
};

constexpr TimerDivisor timerDivisorFor(std::uint16_t rateHz) {
  std::uint16_t rounded = roundTimerRate(rateHz);
  std::uint16_t divisor = rounded == 0 ? 0xFFFF : static_cast<std::uint16_t>(kTimerInputHz / rounded);
  if (divisor == 0) divisor = 0xFFFF;
  return TimerDivisor{divisor, detail::clampedRate(kTimerInputHz / divisor)};
}

static_assert(roundTimerRate(12000) == 12052);
static_assert(roundTimerRate(44100) == 44191);
static_assert(roundTimerRate(0) == 88);

}  // namespace brellix
