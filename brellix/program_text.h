// What BRELLIX prints: its banner, its usage text and the fixed parts of its play lines.
#pragma once

#include <array>

namespace brellix {

// printBanner writes these lines in order and then a blank line.
inline constexpr std::array<const char*, 4> kBanner = {
    "BRELLIX version 1.10, 29 May 1994",
    "Module player: MOD, 669, S3M, STM, OKT, MTM, ULT, PS16, MED, NO and FAR",
    "Up to 16 channels mixed in software for speaker, Adlib, Covox, Sound Blaster or file",
    "Esc moves on to the next file",
};

// The usage line is kUsageStart, then the program path, then kUsageEnd.
inline constexpr const char* kUsageStart = "Usage: ";
inline constexpr const char* kUsageEnd = " [options] [filenames]...";
// The numbers in the device list are the values -d takes, 1-based.
inline constexpr std::array<const char*, 16> kUsageLines = {
    "",
    "[options]",
    "-d<nnn>    : set device (see below)",
    "-f<nnn>    : set mixing rate",
    "-m         : set mono mode",
    "-s         : set spatial sound mode",
    "-v<nnn>    : set master volume",
    "",
    "Devices -> 1.PCSpeaker",
    "           2.Adlib",
    "           3.Covox Mono",
    "           4.Covox Stereo",
    "           5.SoundBlaster",
    "           6.SoundBlaster Pro",
    "           7.Covox+SoundBlaster",
    "           8.Raw Sample File",
};

// Followed by the size of the largest block in the program heap.
inline constexpr const char* kMemoryText = "Available memory for mods: ";
// The missing file's name goes between these two parts.
inline constexpr const char* kMissingStart = "error: file ";
inline constexpr const char* kMissingEnd = " not found";
inline constexpr const char* kLoadingText = "Loading ";
// The fixed width of the name field after "Loading ".
inline constexpr unsigned kLoadingFieldWidth = 13;
// Starts with a space because it continues the same line as the loading field, which is written
// without a line end.
inline constexpr const char* kPlayingText = " Playing on ";

}  // namespace brellix
