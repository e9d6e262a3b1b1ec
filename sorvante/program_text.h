// SORVANTE's own texts: the banner, the usage screen (in ColourWrite's codes, "\n" expanded by
// the writer) and the lines of its fatal errors.
#pragma once

namespace sorvante {

// Shown through the writer that ignores -q; each "\\n" holds a backslash and an n, which
// expandEscapes turns into CR LF.
inline constexpr const char* kBanner[] = {
    "|FSorvante|7 v1.0 (c) 1994 - protected mode module player\\n",
    "|7Plays MOD, S3M, STM, 669, MTM, ULT, FAR, OKT, MED, AMF, PS16 and NO modules\\n",
    "\\n",
};

// Shown only when the command line has no parameters, and the run then ends with exit code 0.
inline constexpr const char* kUsage[] = {
    "|FUsage : |ESORVANTE|7 <file name> <options>\\n\\n",
    "|COptions:|7\\n\\n",
    "|B-b|7<nnnn> |E: |Fset buffer size\\n",
    "|B-f|7<nnnn> |E: |Fset frequency mix rate\\n",
    "|B-l|7       |E: |Floop mode on\\n",
    "|B-s|7       |E: |Fdon't load unused samples\\n",
    "|B-v|7       |E: |Fshow version number only (AMF)|7\\n",
    "|B-q|7       |E: |Fquiet mode (no output)|7\\n",
    "|B-d|7       |E: |Fimmediate dos shell|7\\n",
    "|B-x|7<cmd>  |E: |Fexecute command|7\\n",
};

// The fatal lines carry no colour codes and no escapes, since fatal writes them with writeLine.
inline constexpr const char* kFileNotFound = "file not found";
inline constexpr const char* kNotAmf = "not an AMF file";
inline constexpr const char* kModuleNotFound = "module not found";
inline constexpr const char* kCardFailed = "error in initializing sound card";
inline constexpr const char* kLoadFailed = "error in loading module";
// Paired with exit code 100 whenever a read of the AMF header fails or comes up short.
inline constexpr const char* kReadFailed = "Runtime error 100: disk read error";

inline constexpr const char* kPlaying = "|FPlaying... Press |E<ESC>|F to exit|7\\n";
inline constexpr const char* kTypeExit = "Type |EEXIT|7 to stop music...\\n\\n";
// Begins with a line break and ends without one.
inline constexpr const char* kMusicStopped = "\\nMusic Stopped.";

}  // namespace sorvante
