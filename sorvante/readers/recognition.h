// Which reader a file goes to: signature bytes at fixed places (and, for one format, the file
// name's extension), tested in a fixed order where the first match decides; then the header
// fields each format presets before its reader runs (name, channels, panning).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "soundkit/module_record.h"

namespace sorvante {

// How much of the file's start recognition looks at (the MOD signature ends at byte 1084).
inline constexpr std::size_t kRecognitionBytes = 1084;

// `head` is the start of the file (shorter when the file is), `fileLength` its whole length.
std::uint8_t recogniseFormat(std::span<const std::uint8_t> head, std::string_view fileName, std::uint32_t fileLength);

// The extension of the file name's last component from its last dot, upper-cased, at most four
// characters with the dot ("" without a dot).
std::string fileExtension(std::string_view fileName);
// The last component of the file name without its extension.
std::string fileBaseName(std::string_view fileName);

// Writes the format code, the name and the channel and panning presets of `formatCode`.
void presetHeader(soundkit::ModuleRecord& module, std::uint8_t formatCode, std::span<const std::uint8_t> head, std::string_view fileName);

}  // namespace sorvante
