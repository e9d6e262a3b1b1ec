// Format code to reader. Recognition has already decided the code (its tests run in a fixed
// order, the weak MOD signature last), so this table only names who reads it. A format without a
// reader yet is an empty row and loads as "not supported" (-3).
#include <array>
#include <utility>

#include "sorvante/readers/load_codes.h"
#include "sorvante/readers/readers.h"

namespace sorvante {

namespace {

constexpr std::array<std::pair<std::uint8_t, ReaderEntry>, 16> kReaders = {{
    {format::kMod31, readMod},
    {format::kStm, readStm},
    {format::kAmf, readAmf},
    {format::kMod15, readMod},
    {format::kModFlt8, readMod},
    {format::kS3m, readS3m},
    {format::kUlt, readUlt},
    {format::k669, read669},
    {format::kPs16, readPs16},
    {format::kMtm, readMtm},
    {format::kOkt, readOkt},
    {format::kModWow, readMod},
    {format::kFar, readFar},
    {format::kNo, readNo},
    {format::kMmd0, readMed},
    {format::kMmd1, readMed},
}};

}  // namespace

ReaderEntry readerFor(std::uint8_t formatCode) {
  if (formatCode > format::kModChannels && formatCode <= format::kModChannels + 16) return readMod;
  for (const auto& [code, reader] : kReaders)
    if (code == formatCode) return reader;
  return nullptr;
}

}  // namespace sorvante
