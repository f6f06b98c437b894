#pragma once
// Programs and banks as read from a chunk or a file, held aside until the
// whole input has been read, then swapped into a plug-in under the audio
// lock. Also the big-endian "CcnK" record layout of program (.fxp) and bank
// (.fxb) files.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Streams.h"

class TParamCtrlMap;

constexpr int16_t kPluginChunkVersion = 28;

// What a plug-in appends after each program chunk, read aside. A descendant
// that appends its own data keeps its parent's part inside its own object.
struct TProgramExtra {
  virtual ~TProgramExtra() = default;
};

struct TParsedProgram {
  std::string Name;           // UTF-8
  std::vector<float> Values;  // from the first stored parameter; clamped; may be shorter than the table
  int32_t FirstValue = 0;     // the parameter the first value belongs to
  int32_t Version = -1;       // the chunk's stored version; -1 when not read from a chunk
  std::unique_ptr<TProgramExtra> Extra;  // non-null when the plug-in read an appended part
};

struct TParsedBank {
  bool ChunkForm = true;
  int32_t PluginId = 0, PluginVersion = 0;
  // Options of a program list, each only when present (-1 otherwise).
  int32_t ResetCCMode = -1, ThemeIndex = -1, TempoSyncOption = -1, ModulationResolution = -1;
  std::unique_ptr<TParamCtrlMap> Map;  // null when the list carried none
  // Programs by index; only those inside the plug-in's table are kept.
  std::vector<TParsedProgram> Programs;
  // True for a program list (programs absent from it keep only their reset).
  bool ResetsAllPrograms = false;
  // What the plug-in read after the program list; null when nothing.
  std::unique_ptr<TProgramExtra> Extra;
};

// Big-endian fields of the VST records.
void WriteBE32(TStream& s, uint32_t v);
uint32_t ReadBE32(TStream& s);
void WriteBEFloat(TStream& s, float v);
float ReadBEFloat(TStream& s);
// The 28-byte name field: at most 26 characters of the 8-bit form, zero-filled.
void WriteVstName(TStream& s, const std::string& utf8);
std::string ReadVstName(TStream& s);

constexpr uint32_t FourCC(const char (&t)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(t[0])) << 24 | static_cast<uint32_t>(static_cast<uint8_t>(t[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(t[2])) << 8 | static_cast<uint8_t>(t[3]);
}

constexpr int32_t kVstBankHeaderSize = 156;     // magic .. 128 reserved bytes
constexpr int32_t kOldVstBankHeaderSize = 212;  // the older writers' 184 reserved bytes
constexpr int32_t kVstProgramHeadSize = 56;
constexpr int32_t kVstProgramChunkHeaderSize = 60;

// A header summary of an .fxp or .fxb file for tools: throws EStreamError on a
// malformed file. Names are those of the records (parameter forms) or the
// program chunk's names found in the opaque chunk when it is a program list.
struct TVstFileSummary {
  std::string Magic;  // "FxCk", "FPCh", "FxBk", "FBCh"
  int32_t FormatVersion = 0, PluginId = 0, PluginVersion = 0, Count = 0;
  int32_t ValueCount = -1;  // FxCk: values per program
  int64_t ChunkSize = -1;
  std::vector<std::string> Names;
};
TVstFileSummary SummariseVstFile(TStream& s);
