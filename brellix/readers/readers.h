// The entry point of every reader in the table, one reader per file (read_*.cpp).
#pragma once

#include "brellix/readers/header_buffer.h"

namespace brellix {

ReadResult readJmplay(Module& module, ModuleStream& stream, HeaderBuffer& header);    // read_jmplay.cpp
ReadResult read669(Module& module, ModuleStream& stream, HeaderBuffer& header);       // read_669.cpp
ReadResult readOkt(Module& module, ModuleStream& stream, HeaderBuffer& header);       // read_okt.cpp
ReadResult readS3mEarly(Module& module, ModuleStream& stream, HeaderBuffer& header);  // read_s3m_early.cpp
ReadResult readS3m(Module& module, ModuleStream& stream, HeaderBuffer& header);       // read_s3m.cpp
ReadResult readStm(Module& module, ModuleStream& stream, HeaderBuffer& header);       // read_stm.cpp
ReadResult readPs16(Module& module, ModuleStream& stream, HeaderBuffer& header);      // read_ps16.cpp
ReadResult readMed(Module& module, ModuleStream& stream, HeaderBuffer& header);       // read_med.cpp
ReadResult readMtm(Module& module, ModuleStream& stream, HeaderBuffer& header);       // read_mtm.cpp
ReadResult readUlt(Module& module, ModuleStream& stream, HeaderBuffer& header);       // read_ult.cpp
ReadResult readNoModule(Module& module, ModuleStream& stream, HeaderBuffer& header);  // read_no.cpp
ReadResult readFar(Module& module, ModuleStream& stream, HeaderBuffer& header);       // read_far.cpp
ReadResult readMod(Module& module, ModuleStream& stream, HeaderBuffer& header);       // read_mod.cpp

}  // namespace brellix
