// The entry point of every reader in the table, one reader per file (read_*.cpp).
#pragma once

#include "brellix/readers/header_buffer.h"

namespace brellix {

void readJmplay(Module& module, ModuleStream& stream, HeaderBuffer& header);    // read_jmplay.cpp
void read669(Module& module, ModuleStream& stream, HeaderBuffer& header);       // read_669.cpp
void readOkt(Module& module, ModuleStream& stream, HeaderBuffer& header);       // read_okt.cpp
void readS3mEarly(Module& module, ModuleStream& stream, HeaderBuffer& header);  // read_s3m_early.cpp
void readS3m(Module& module, ModuleStream& stream, HeaderBuffer& header);       // read_s3m.cpp
void readStm(Module& module, ModuleStream& stream, HeaderBuffer& header);       // read_stm.cpp
void readPs16(Module& module, ModuleStream& stream, HeaderBuffer& header);      // read_ps16.cpp
void readMed(Module& module, ModuleStream& stream, HeaderBuffer& header);       // read_med.cpp
void readMtm(Module& module, ModuleStream& stream, HeaderBuffer& header);       // read_mtm.cpp
void readUlt(Module& module, ModuleStream& stream, HeaderBuffer& header);       // read_ult.cpp
void readNoModule(Module& module, ModuleStream& stream, HeaderBuffer& header);  // read_no.cpp
void readFar(Module& module, ModuleStream& stream, HeaderBuffer& header);       // read_far.cpp
void readMod(Module& module, ModuleStream& stream, HeaderBuffer& header);       // read_mod.cpp

}  // namespace brellix
