// The numbers BRASTEL ends with when a file operation fails: DOS error codes as DOS reports
// them, and the run time's own numbers for a short read, a full disk and no memory.
#pragma once

#include <cstdint>

namespace brastel {

// 0 means success; any other value is both the exit code and the number printed.
using ErrorNumber = std::uint16_t;

inline constexpr ErrorNumber kSuccess = 0;
inline constexpr ErrorNumber kFileNotFound = 2;
inline constexpr ErrorNumber kPathNotFound = 3;
inline constexpr ErrorNumber kAccessDenied = 5;
// The destination names the source itself: DOS's sharing violation, the error a create gets
// for a file that is open for reading with writes denied.
inline constexpr ErrorNumber kSharingViolation = 32;
inline constexpr ErrorNumber kSourceEndsEarly = 100;
inline constexpr ErrorNumber kDestinationFull = 101;
inline constexpr ErrorNumber kOutOfMemory = 203;

}  // namespace brastel
