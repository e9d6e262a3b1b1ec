// Names of the DOS functions (int 21h by AH) and of the BIOS and DOS services by interrupt.
#include "host/call_names.h"

namespace host {

namespace {

// Names int 21h by its AH value. An AH value that is not listed still yields "DOS", so a trace
// line always shows the family. For example, AH=0x3D gives "DOS open" and AH=0x99 gives "DOS".
// Both 0x51 and 0x62 map to the same "DOS get PSP".
std::string_view dosFunction(std::uint8_t ah) {
  switch (ah) {
    case 0x01: return "DOS read character with echo";
    case 0x02: return "DOS write character";
    case 0x06: return "DOS direct console";
    case 0x07: return "DOS read character raw";
    case 0x08: return "DOS read character";
    case 0x09: return "DOS write string";
    case 0x0A: return "DOS read line";
    case 0x0B: return "DOS input status";
    case 0x0C: return "DOS flush input and read";
    case 0x0E: return "DOS select drive";
    case 0x19: return "DOS current drive";
    case 0x1A: return "DOS set transfer area";
    case 0x25: return "DOS set vector";
    case 0x2A: return "DOS get date";
    case 0x2C: return "DOS get time";
    case 0x30: return "DOS version";
    case 0x31: return "DOS keep resident";
    case 0x33: return "DOS break flag";
    case 0x34: return "DOS InDOS flag address";
    case 0x35: return "DOS get vector";
    case 0x36: return "DOS free disk space";
    case 0x39: return "DOS make directory";
    case 0x3A: return "DOS remove directory";
    case 0x3B: return "DOS change directory";
    case 0x3C: return "DOS create";
    case 0x3D: return "DOS open";
    case 0x3E: return "DOS close";
    case 0x3F: return "DOS read";
    case 0x40: return "DOS write";
    case 0x41: return "DOS delete";
    case 0x42: return "DOS seek";
    case 0x43: return "DOS file attributes";
    case 0x44: return "DOS device control";
    case 0x45: return "DOS duplicate handle";
    case 0x46: return "DOS force duplicate handle";
    case 0x47: return "DOS current directory";
    case 0x48: return "DOS allocate memory";
    case 0x49: return "DOS free memory";
    case 0x4A: return "DOS resize memory";
    case 0x4B: return "DOS exec";
    case 0x4C: return "DOS exit";
    case 0x4D: return "DOS return code";
    case 0x4E: return "DOS find first";
    case 0x4F: return "DOS find next";
    case 0x50: return "DOS set PSP";
    case 0x51: return "DOS get PSP";
    case 0x56: return "DOS rename";
    case 0x57: return "DOS file date and time";
    case 0x58: return "DOS allocation strategy";
    case 0x59: return "DOS extended error";
    case 0x5D: return "DOS server call";
    case 0x60: return "DOS full path";
    case 0x62: return "DOS get PSP";
    default: return "DOS";
  }
}

// Names int 10h by AH in the same way. Unlisted values fall back to "BIOS video", so AH=0x04 gives
// that bare family name.
std::string_view videoFunction(std::uint8_t ah) {
  switch (ah) {
    case 0x00: return "BIOS video set mode";
    case 0x01: return "BIOS video cursor shape";
    case 0x02: return "BIOS video set cursor";
    case 0x03: return "BIOS video get cursor";
    case 0x05: return "BIOS video select page";
    case 0x06: return "BIOS video scroll up";
    case 0x07: return "BIOS video scroll down";
    case 0x08: return "BIOS video read cell";
    case 0x09: return "BIOS video write character and attribute";
    case 0x0A: return "BIOS video write character";
    case 0x0E: return "BIOS video teletype";
    case 0x0F: return "BIOS video get mode";
    case 0x11: return "BIOS video font";
    case 0x12: return "BIOS video EGA information";
    case 0x1A: return "BIOS video display combination";
    default: return "BIOS video";
  }
}

// Each of 0x10, 0x11 and 0x12 shares its name with 0x00, 0x01 and 0x02, so both forms of a
// keyboard read or status call show alike in the trace.
std::string_view keyboardFunction(std::uint8_t ah) {
  switch (ah) {
    case 0x00: case 0x10: return "BIOS keyboard read key";
    case 0x01: case 0x11: return "BIOS keyboard key status";
    case 0x02: case 0x12: return "BIOS keyboard shift flags";
    default: return "BIOS keyboard";
  }
}

}  // namespace

// Only int 10h, 16h and 21h look at the registers, through regs.ah(); every other listed interrupt
// is named by its number alone. For example, int 0x21 with AH=0x4C gives "DOS exit", while int
// 0x1A gives "BIOS time of day" whatever AH holds. Every result views a string literal, so it
// stays valid after the call and needs no copy.
std::string_view callName(std::uint8_t number, const pc::Registers& regs) {
  switch (number) {
    case 0x10: return videoFunction(regs.ah());
    case 0x11: return "BIOS equipment";
    case 0x12: return "BIOS memory size";
    case 0x15: return "BIOS system services";
    case 0x16: return keyboardFunction(regs.ah());
    case 0x1A: return "BIOS time of day";
    case 0x1C: return "BIOS timer tick hook";
    case 0x20: return "DOS terminate";
    case 0x21: return dosFunction(regs.ah());
    case 0x23: return "DOS Ctrl-C handler";
    case 0x24: return "DOS critical error handler";
    case 0x28: return "DOS idle";
    case 0x29: return "DOS fast console output";
    case 0x2F: return "DOS multiplex";
    case 0x33: return "mouse driver";
    // An unlisted interrupt, such as 0x13, yields an empty view. The caller can tell this apart
    // from the family fallbacks above, which are never empty.
    default: return {};
  }
}

}  // namespace host
