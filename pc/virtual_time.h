// Virtual time of the machine: one exact integer clock shared by every device.
#pragma once

#include <cstdint>

namespace pc {

// One unit is 1 / 59,659,000,000 s: the least common multiple of the PIT input clock
// (1,193,180 Hz) and one microsecond, so both are whole numbers of units.
using Ticks = std::int64_t;

inline constexpr Ticks kTicksPerSecond = 59'659'000'000;
inline constexpr Ticks kPitInputHz = 1'193'180;
inline constexpr Ticks kTicksPerPitCount = kTicksPerSecond / kPitInputHz;  // 50,000
inline constexpr Ticks kTicksPerMicrosecond = kTicksPerSecond / 1'000'000; // 59,659
inline constexpr Ticks kNever = INT64_MAX;

static_assert(kTicksPerPitCount * kPitInputHz == kTicksPerSecond);
static_assert(kTicksPerMicrosecond * 1'000'000 == kTicksPerSecond);

constexpr Ticks microseconds(std::int64_t us) { return us * kTicksPerMicrosecond; }
constexpr Ticks milliseconds(std::int64_t ms) { return ms * 1000 * kTicksPerMicrosecond; }
constexpr Ticks seconds(std::int64_t s) { return s * kTicksPerSecond; }
constexpr Ticks pitCounts(std::int64_t counts) { return counts * kTicksPerPitCount; }

}  // namespace pc
