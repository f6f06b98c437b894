#pragma once
// The picture ("XSPPICTX") and font ("XfNt") blocks of stored records, and the
// little-endian fields, strings, tags and bounds they and their records are
// built from. Kept at the bottom layer so that display models (skins) and the
// song's chunks read and write the same blocks.
//
// 8-bit strings are Windows-1252 on the stream and UTF-8 in memory.

#include <cstdint>
#include <string>
#include <vector>

#include "base/Streams.h"

// ---- 8-bit texts ------------------------------------------------------------------
// Removes characters below code 33 at both ends.
std::string TrimControl(const std::string& s);

// ---- numbers ------------------------------------------------------------------
void WriteInt32(TStream& s, int32_t v);
void WriteInt16(TStream& s, int16_t v);
void WriteByte(TStream& s, uint8_t v);
int32_t ReadInt32(TStream& s);
int16_t ReadInt16(TStream& s);
uint8_t ReadByte(TStream& s);

// ---- strings ----------------------------------------------------------------------
// Trims, writes count (length + 1), the length byte and the characters; answers 2 + count.
int WriteShortStrToStream(TStream& s, const std::string& str);
// A stored count above 256 is refused (EStreamError).
void ReadShortStrFromStream(TStream& s, std::string& str);
int WriteAnsiStrToStream(TStream& s, const std::string& str);
int ReadAnsiStrFromStream(TStream& s, std::string& str);
// A long string of bytes, not converted (binary data and already-8-bit texts).
void WriteRawAnsiStr(TStream& s, const std::string& bytes);
std::string ReadRawAnsiStr(TStream& s);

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

// ---- picture and font blocks -------------------------------------------------------------
// A picture as its file bytes; the file name's extension names the format.
struct TPictureData {
  std::vector<uint8_t> Bytes;
  bool Empty() const { return Bytes.empty(); }
  bool operator==(const TPictureData&) const = default;
};
// "XSPPICTX", the trimmed name as a short string and, for a non-empty name,
// the byte count (32-bit) and the bytes.
void WritePictureToStream(TStream& s, const TPictureData& picture, const std::string& fileName);
// Another tag puts the stream back and changes nothing; an empty name changes nothing.
void ReadPictureFromStream(TStream& s, TPictureData& picture, std::string& fileName);

struct TFontData {
  std::string Name;
  int16_t Size = 8;
  uint32_t Color = 0;
  uint8_t Style = 0;  // TFontStyle bits
  int16_t Charset = 1;
  bool operator==(const TFontData&) const = default;
};
// "XfNt", name, size, colour, style byte (bits shifted up one), character set.
void WriteFontToStream(TStream& s, const TFontData& font);
// Also reads the older form without the tag (style set directly, no character set).
void ReadFontFromStream(TStream& s, TFontData& font);
