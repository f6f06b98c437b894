/*
 * Turns numbers, strings, pictures and fonts into little-endian bytes on a stream and reads them
 * back. Fields carry no names, so each reader must take them in the order its writer put them.
 * Stored lengths are checked before they size a buffer or a read. The picture and font readers run
 * inside GuardedChunkRead, which relies on the depth counter here to let only the outermost reader
 * catch and report a failure.
 */
#include "base/PictureFontBlocks.h"

#include <cstring>

#include "base/Cp1252.h"
#include "base/UiServices.h"

namespace {

// One counter per thread, so a reader on another thread is not mistaken for a nested one.
thread_local int g_chunkDepth = 0;

// Shifting the value, rather than copying its memory, gives the same bytes on any machine:
// 0x01020304 is stored as 04 03 02 01.
template <class T>
void WriteLE(TStream& s, T v) {
  uint8_t b[sizeof(T)];
  for (size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i));
  s.WriteBuffer(b, sizeof(T));
}

template <class T>
T ReadLE(TStream& s) {
  uint8_t b[sizeof(T)];
  s.ReadBuffer(b, sizeof(T));
  uint64_t v = 0;
  for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<uint64_t>(b[i]) << (8 * i);
  return static_cast<T>(v);
}

}  // namespace

// ---- text ----------------------------------------------------------------------------

std::string TrimControl(const std::string& s) {
  // The limit of 33 takes in the space, code 32. The unsigned casts keep UTF-8 bytes above 127
  // from looking negative and being trimmed.
  size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) < 33) ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) < 33) --b;
  return s.substr(a, b - a);
}

// ---- numbers -------------------------------------------------------------------------

void WriteInt32(TStream& s, int32_t v) { WriteLE<uint32_t>(s, static_cast<uint32_t>(v)); }
void WriteInt16(TStream& s, int16_t v) { WriteLE<uint16_t>(s, static_cast<uint16_t>(v)); }
void WriteByte(TStream& s, uint8_t v) { s.WriteBuffer(&v, 1); }
int32_t ReadInt32(TStream& s) { return static_cast<int32_t>(ReadLE<uint32_t>(s)); }
int16_t ReadInt16(TStream& s) { return static_cast<int16_t>(ReadLE<uint16_t>(s)); }
uint8_t ReadByte(TStream& s) {
  uint8_t b;
  s.ReadBuffer(&b, 1);
  return b;
}

// ---- strings ---------------------------------------------------------------------------

int WriteShortStrToStream(TStream& s, const std::string& str) {
  // Converts before cutting, because the 255 limit applies to stored bytes, not UTF-8 ones.
  // "Arial" is written as count 6, length byte 5 and five characters, and the answer is 8.
  std::string b = Utf8ToCp1252(TrimControl(str));
  if (b.size() > 255) b.resize(255);
  int count = static_cast<int>(b.size()) + 1;
  WriteInt16(s, static_cast<int16_t>(count));
  WriteByte(s, static_cast<uint8_t>(b.size()));
  s.WriteBuffer(b.data(), b.size());
  return 2 + count;
}

void ReadShortStrFromStream(TStream& s, std::string& str) {
  // Taken as unsigned, so a stored FFFF becomes 65535 and is refused instead of passing as -1.
  int count = static_cast<uint16_t>(ReadInt16(s));
  if (count > 256) throw EStreamError("short string count " + std::to_string(count) + " is above 256");
  // A zero count has not even a length byte after it; the writer's own empty string has count 1.
  if (count == 0) {
    str.clear();
    return;
  }
  uint8_t raw[256];
  // Reads all counted bytes even if the length byte claims fewer, so the stream ends up at the
  // next field. With count 6, a length byte of 200 is cut to 5.
  s.ReadBuffer(raw, static_cast<size_t>(count));
  size_t len = raw[0];
  // Only the characters actually stored count (the length byte may claim more).
  if (len > static_cast<size_t>(count - 1)) len = static_cast<size_t>(count - 1);
  str = Cp1252ToUtf8(std::string(reinterpret_cast<const char*>(raw + 1), len));
}

int WriteAnsiStrToStream(TStream& s, const std::string& str) {
  std::string b = Utf8ToCp1252(str);
  WriteRawAnsiStr(s, b);
  return 4 + static_cast<int>(b.size());
}

int ReadAnsiStrFromStream(TStream& s, std::string& str) {
  str.clear();
  std::string b = ReadRawAnsiStr(s);
  str = Cp1252ToUtf8(b);
  // Counts the bytes taken from the stream, which can be fewer than str holds after conversion to
  // UTF-8.
  return 4 + static_cast<int>(b.size());
}

void WriteRawAnsiStr(TStream& s, const std::string& bytes) {
  WriteInt32(s, static_cast<int32_t>(bytes.size()));
  s.WriteBuffer(bytes.data(), bytes.size());
}

std::string ReadRawAnsiStr(TStream& s) {
  int32_t n = ReadInt32(s);
  CheckCount(s, n, 1, "text length");
  std::string b(static_cast<size_t>(n), '\0');
  s.ReadBuffer(b.data(), b.size());
  return b;
}

// ---- tags and guards ---------------------------------------------------------------------

void WriteTag(TStream& s, const char* tag4) { s.WriteBuffer(tag4, 4); }

bool ReadTag(TStream& s, const char* tag4) {
  int64_t pos = s.GetPosition();
  char b[4];
  if (s.Read(b, 4) == 4 && std::memcmp(b, tag4, 4) == 0) return true;
  s.SetPosition(pos);
  return false;
}

void CheckCount(TStream& s, int64_t count, int64_t minBytesPerItem, const char* what) {
  // Dividing the remaining bytes avoids an overflow that count * minBytesPerItem could cause. With
  // 10 bytes left and 4 per item, 10 / 4 = 2, so a count of 3 is refused.
  if (count < 0 || (minBytesPerItem > 0 && count > s.Remaining() / minBytesPerItem))
    throw EStreamError(std::string(what) + " " + std::to_string(count) + " does not fit the remaining " +
                       std::to_string(s.Remaining()) + " bytes");
}

// Outermost_ is set before the counter rises, so only the scope that found it at 0 is outermost.
// The destructor also runs when an exception passes, which keeps the counter balanced.
TChunkReadScope::TChunkReadScope() : Outermost_(g_chunkDepth == 0) { ++g_chunkDepth; }
TChunkReadScope::~TChunkReadScope() { --g_chunkDepth; }

void ReportChunkError(TStream& s, const char* routine, const std::string& what) {
  std::string file = s.Name();
  std::string text = "Cannot read " + (file.empty() ? std::string("the data") : "\"" + file + "\"") + ": " +
                     what + " (" + routine + ")";
  ShowErrorMessage(text);
}

// ---- picture, font ------------------------------------------------------------------------

void WritePictureToStream(TStream& s, const TPictureData& picture, const std::string& fileName) {
  s.WriteBuffer("XSPPICTX", 8);
  std::string name = TrimControl(fileName);
  WriteShortStrToStream(s, name);
  // The block ends here for an empty name, even if the picture has bytes; the reader makes the
  // same test to know whether a size follows.
  if (name.empty()) return;
  WriteInt32(s, static_cast<int32_t>(picture.Bytes.size()));
  s.WriteBuffer(picture.Bytes.data(), picture.Bytes.size());
}

void ReadPictureFromStream(TStream& s, TPictureData& picture, std::string& fileName) {
  GuardedChunkRead(s, "xsStreamUtils.ReadPictureFromStream", [&]() -> int64_t {
    int64_t start = s.GetPosition();
    char tag[8];
    if (s.Read(tag, 8) != 8 || std::memcmp(tag, "XSPPICTX", 8) != 0) {
      s.SetPosition(start);
      return 0;
    }
    std::string name;
    ReadShortStrFromStream(s, name);
    name = TrimControl(name);
    if (!name.empty()) {
      int32_t size = ReadInt32(s);
      CheckCount(s, size, 1, "picture size");
      // Filled on the side and handed over only after the whole read succeeded, so a failure
      // leaves the caller's picture and fileName unchanged.
      TPictureData p;
      p.Bytes.resize(static_cast<size_t>(size));
      s.ReadBuffer(p.Bytes.data(), p.Bytes.size());
      picture = std::move(p);
      fileName = name;
    }
    return s.GetPosition() - start;
  });
}

void WriteFontToStream(TStream& s, const TFontData& font) {
  WriteTag(s, "XfNt");
  WriteShortStrToStream(s, font.Name);
  WriteInt16(s, font.Size);
  WriteInt32(s, static_cast<int32_t>(font.Color));
  // Only the low four style bits are kept: style 3 is stored as 6, and the reader shifts it back
  // to 3.
  WriteByte(s, static_cast<uint8_t>((font.Style & 0x0F) << 1));
  WriteInt16(s, font.Charset);
}

void ReadFontFromStream(TStream& s, TFontData& font) {
  GuardedChunkRead(s, "xsStreamUtils.ReadFontFromStream", [&]() -> int64_t {
    int64_t start = s.GetPosition();
    // Starting from the caller's font keeps its Charset when the untagged form is read, and a
    // failure midway leaves font untouched.
    TFontData f = font;
    // An untagged block starts with the name's count. The letters "Xf" read as a count would be
    // 26200, far above the limit of 256, so the two forms cannot be confused.
    bool tagged = ReadTag(s, "XfNt");
    ReadShortStrFromStream(s, f.Name);
    f.Size = ReadInt16(s);
    f.Color = static_cast<uint32_t>(ReadInt32(s));
    uint8_t style = ReadByte(s);
    if (tagged) {
      f.Style = (style >> 1) & 0x0F;
      f.Charset = ReadInt16(s);
    } else {
      f.Style = style & 0x0F;
    }
    font = f;
    return s.GetPosition() - start;
  });
}
