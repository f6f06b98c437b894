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
#include "base/PictureFontBlocks.h"
#include "base/ResourceRegistry.h"
#include "base/Streams.h"

// ---- 8-bit texts ------------------------------------------------------------------
// Cuts a UTF-8 text so that its 8-bit form holds at most maxChars characters.
std::string CutTo8BitLength(const std::string& text, size_t maxChars);

// ---- numbers ------------------------------------------------------------------
// WriteInt32 ... ReadByte: base/PictureFontBlocks.h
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
// Short and long strings: base/PictureFontBlocks.h
void WriteAudioStrToStream(TStream& s, const std::vector<uint8_t>& data);
// Reports a failure ("DEBUG - Exception in xsStreamUtils.ReadAudioStrFromStream") and keeps what was read.
void ReadAudioStrFromStream(TStream& s, std::vector<uint8_t>& data);
// As above, but throws instead of reporting (used inside chunk readers).
void ReadByteArray(TStream& s, std::vector<uint8_t>& data);

// Tags, CheckCount, GuardedChunkRead: base/PictureFontBlocks.h; resources: base/ResourceRegistry.h

// ---- brush block -------------------------------------------------------
// TPictureData, TFontData and their blocks: base/PictureFontBlocks.h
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
