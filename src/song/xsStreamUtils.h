#pragma once
// Chunk convention and stream routines.
//
// A chunk is a 4-character tag, a 16-bit version and the fields, little-endian,
// without gaps and without a length field. 8-bit strings in chunks are
// Windows-1252; in memory they are UTF-8 (converted here).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Cp1252.h"
#include "base/FontStyle.h"
#include "base/Streams.h"

// ---- 8-bit texts ------------------------------------------------------------------
// Removes characters below code 33 at both ends.
std::string TrimControl(const std::string& s);
// Cuts a UTF-8 text so that its 8-bit form holds at most maxChars characters.
std::string CutTo8BitLength(const std::string& text, size_t maxChars);

// ---- numbers ------------------------------------------------------------------
void WriteInt32(TStream& s, int32_t v);
void WriteInt16(TStream& s, int16_t v);
void WriteByte(TStream& s, uint8_t v);
int32_t ReadInt32(TStream& s);
int16_t ReadInt16(TStream& s);
uint8_t ReadByte(TStream& s);
char ReadChar(TStream& s);
void WriteDouble(TStream& s, double v);
double ReadDouble(TStream& s);

// The 10-byte x87 extended format, without long double.
std::array<uint8_t, 10> EncodeExtended(double v);
double DecodeExtended(const uint8_t bytes[10]);
void WriteExtended(TStream& s, double v);
double ReadExtended(TStream& s);

// ---- strings and arrays -----------------------------------------------------------
void WriteByteStrToStream(TStream& s, const std::string& str);
// With length 0 the string is left as it was.
void ReadByteStrFromStream(TStream& s, std::string& str);
// Trims, writes count (length + 1), the length byte and the characters; answers 2 + count.
int WriteShortStrToStream(TStream& s, const std::string& str);
// A stored count above 256 is refused (EStreamError).
void ReadShortStrFromStream(TStream& s, std::string& str);
int WriteAnsiStrToStream(TStream& s, const std::string& str);
int ReadAnsiStrFromStream(TStream& s, std::string& str);
// A long string of bytes, not converted (binary data and already-8-bit texts).
void WriteRawAnsiStr(TStream& s, const std::string& bytes);
std::string ReadRawAnsiStr(TStream& s);
void WriteAudioStrToStream(TStream& s, const std::vector<uint8_t>& data);
// Reports a failure ("DEBUG - Exception in xsStreamUtils.ReadAudioStrFromStream") and keeps what was read.
void ReadAudioStrFromStream(TStream& s, std::vector<uint8_t>& data);
// As above, but throws instead of reporting (used inside chunk readers).
void ReadByteArray(TStream& s, std::vector<uint8_t>& data);

// ---- tags and bounds --------------------------------------------------------------
void WriteTag(TStream& s, const char* tag4);
// Reads 4 bytes and compares; on a mismatch (or too few bytes) puts the stream back and answers false.
bool ReadTag(TStream& s, const char* tag4);
// Refuses a stored count that is negative or needs more bytes than remain (no unbounded allocation).
void CheckCount(TStream& s, int64_t count, int64_t minBytesPerItem, const char* what);

// ---- chunk readers under guard -------------------------------------------------------
// The outermost chunk reader catches any failure of itself and of nested readers:
// it puts the stream back, reports the error through the UI services naming the
// stream's file and the routine, and answers 0. Nested readers let failures pass up.
class TChunkReadScope {
 public:
  TChunkReadScope();
  ~TChunkReadScope();
  TChunkReadScope(const TChunkReadScope&) = delete;
  TChunkReadScope& operator=(const TChunkReadScope&) = delete;
  bool Outermost() const { return Outermost_; }

 private:
  bool Outermost_;
};
void ReportChunkError(TStream& s, const char* routine, const std::string& what);

template <class F>
int64_t GuardedChunkRead(TStream& s, const char* routine, F&& body) {
  TChunkReadScope scope;
  int64_t start = s.GetPosition();
  if (!scope.Outermost()) return body();
  try {
    return body();
  } catch (const std::exception& e) {
    s.SetPosition(start);
    ReportChunkError(s, routine, e.what());
    return 0;
  }
}

// ---- resources ----------------------------------------------------------------------
void RegisterResource(const std::string& name, std::vector<uint8_t> bytes);
// A new stream on a copy of the named resource, at position 0; null when absent or empty.
std::unique_ptr<TMemoryStream> LoadResourceStream(const std::string& name);

// ---- picture, font, brush blocks -------------------------------------------------------
// A picture as its file bytes; the file name's extension names the format.
struct TPictureData {
  std::vector<uint8_t> Bytes;
};
void WritePictureToStream(TStream& s, const TPictureData& picture, const std::string& fileName);
void ReadPictureFromStream(TStream& s, TPictureData& picture, std::string& fileName);

struct TFontData {
  std::string Name;
  int16_t Size = 8;
  uint32_t Color = 0;
  uint8_t Style = 0;  // TFontStyle bits
  int16_t Charset = 1;
};
void WriteFontToStream(TStream& s, const TFontData& font);
void ReadFontFromStream(TStream& s, TFontData& font);

struct TBrushData {
  uint32_t Color = 0xFFFFFF;
  uint8_t Style = 0;
};
void ReadBrushFromStream(TStream& s, TBrushData& brush);

// ---- project settings ("PSET") -----------------------------------------------------------
constexpr int kProjectSettingsSize = 55;
struct TProjectSettings {
  std::array<uint8_t, kProjectSettingsSize> Bytes{};
  uint8_t Byte(int offset) const { return Bytes[offset]; }
  void SetByte(int offset, uint8_t v) { Bytes[offset] = v; }
  int16_t Int16At(int offset) const;
  void SetInt16At(int offset, int16_t v);
  int32_t Int32At(int offset) const;
  void SetInt32At(int offset, int32_t v);
};
// Byte offsets of the record's fields (bytes unless a width is given).
enum TProjectSettingsField : int {
  psMidiInMode = 0,  // 0 to tracks, 1 to plug-ins by channel, 2 to the active plug-in, 3 automatic
  psSendSync = 1,    // send MIDI clock, start/continue and stop
  psSendStart = 2,   // start instead of continue
  psSendSppWithDelay = 3,
  psSppDelay = 4,  // 16-bit, ms after the song position pointer
  psSyncPort = 6,  // 16-bit, the MIDI output port of the sync messages
  psChaseEverything = 8,
  psChaseMidiTracks = 9,    // 9..12: chase in MIDI tracks; send volume, pan, program when nothing is found
  psChaseSynthTracks = 13,  // 13..16: the same for synth tracks
  psResetControllersAfter = 17,  // after playback
  psBroadcastMmc = 18,
  psReserved19 = 19,
  psMmcUnitId = 20,    // 16-bit
  psReserved22 = 22,   // 16-bit, cleared on load
  psReserved24 = 24,   // 16-bit, cleared on load
  psReserved26 = 26,   // 32-bit
  psClockSource = 30,  // 0 system clock, 1 MIDI sync
  psSmpteFormat = 31,  // 24, 25, 30 drop, 30 non-drop frames
  psSmpteOffset = 32,  // 32-bit
  psSppOffset = 36,    // 16-bit, ticks added to a received song position pointer
  psThruPort = 38,     // 16-bit, manual MIDI thru port (0 = the track's port)
  psThruMode = 40,     // 0 none, 1 manual, 2 tracks
  psThruChannel = 41,  // manual thru channel, 1-based (0 = the event's own)
  psThruTranspose = 42,
  psThruVelocity = 43,
  psReserved44 = 44,
  psReserved45 = 45,  // cleared on load
  psReserved46 = 46,  // cleared on load
  psKeepSampleRate = 47,  // the project keeps its own sample rate
  psSampleRate = 48,      // 32-bit, Hz (0 = the output driver's rate)
  psReserved52 = 52,      // 16-bit
  psReserved54 = 54,      // cleared on load
};
void InitProjectSettings(TProjectSettings& record);
void WriteProjectSettings(TStream& s, const TProjectSettings& record);
// Reads the tagged block or the older untagged form; a stored size above 55 is refused.
void ReadProjectSettings(TStream& s, TProjectSettings& record);
