#include "song/xsStreamUtils.h"

#include <bit>
#include <cstring>
#include <map>
#include <mutex>

#include "base/Cp1252.h"
#include "base/UiServices.h"

namespace {

thread_local int g_chunkDepth = 0;

std::mutex g_resourceLock;
std::map<std::string, std::vector<uint8_t>>& Resources() {
  static std::map<std::string, std::vector<uint8_t>> r;
  return r;
}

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
  size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) < 33) ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) < 33) --b;
  return s.substr(a, b - a);
}

std::string CutTo8BitLength(const std::string& text, size_t maxChars) {
  std::string b = Utf8ToCp1252(text);
  if (b.size() <= maxChars) return text;
  b.resize(maxChars);
  return Cp1252ToUtf8(b);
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
char ReadChar(TStream& s) { return static_cast<char>(ReadByte(s)); }
void WriteDouble(TStream& s, double v) { WriteLE<uint64_t>(s, std::bit_cast<uint64_t>(v)); }
double ReadDouble(TStream& s) { return std::bit_cast<double>(ReadLE<uint64_t>(s)); }

std::array<uint8_t, 10> EncodeExtended(double v) {
  uint64_t bits = std::bit_cast<uint64_t>(v);
  uint16_t sign = static_cast<uint16_t>((bits >> 63) << 15);
  int exp = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t frac = bits & ((uint64_t{1} << 52) - 1);
  uint64_t mant = 0;
  uint16_t e = 0;
  if (exp == 0x7FF) {
    e = 0x7FFF;
    mant = (uint64_t{1} << 63) | (frac << 11);
  } else if (exp != 0) {
    e = static_cast<uint16_t>(exp - 1023 + 16383);
    mant = (uint64_t{1} << 63) | (frac << 11);
  } else if (frac != 0) {
    int p = 63 - std::countl_zero(frac);  // highest set bit, 0..51
    e = static_cast<uint16_t>(p - 1074 + 16383);
    mant = frac << (63 - p);
  }
  std::array<uint8_t, 10> out{};
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(mant >> (8 * i));
  uint16_t se = sign | e;
  out[8] = static_cast<uint8_t>(se);
  out[9] = static_cast<uint8_t>(se >> 8);
  return out;
}

double DecodeExtended(const uint8_t b[10]) {
  uint64_t mant = 0;
  for (int i = 0; i < 8; ++i) mant |= static_cast<uint64_t>(b[i]) << (8 * i);
  uint16_t se = static_cast<uint16_t>(b[8] | (b[9] << 8));
  uint64_t sign = static_cast<uint64_t>(se >> 15) << 63;
  int e = se & 0x7FFF;
  if (e == 0x7FFF) {
    if ((mant << 1) == 0) return std::bit_cast<double>(sign | (uint64_t{0x7FF} << 52));
    uint64_t payload = (mant << 1) >> 12;
    return std::bit_cast<double>(sign | (uint64_t{0x7FF} << 52) | (uint64_t{1} << 51) | payload);
  }
  if (mant == 0) return std::bit_cast<double>(sign);
  // value = mant * 2^(e - 16383 - 63); denormal extended values use exponent 1.
  int unbiased = (e == 0 ? 1 : e) - 16383;
  int shift = std::countl_zero(mant);
  mant <<= shift;
  unbiased -= shift;
  int de = unbiased + 1023;
  if (de >= 2047) return std::bit_cast<double>(sign | (uint64_t{0x7FF} << 52));
  int drop = de >= 1 ? 11 : 11 + (1 - de);
  uint64_t m53;
  if (drop >= 65) {
    m53 = 0;
  } else if (drop == 64) {
    m53 = mant > (uint64_t{1} << 63) ? 1 : 0;
  } else {
    m53 = mant >> drop;
    uint64_t rem = mant & ((uint64_t{1} << drop) - 1);
    uint64_t half = uint64_t{1} << (drop - 1);
    if (rem > half || (rem == half && (m53 & 1))) ++m53;
  }
  if (de >= 1) {
    if (m53 == (uint64_t{1} << 53)) {
      m53 >>= 1;
      ++de;
      if (de >= 2047) return std::bit_cast<double>(sign | (uint64_t{0x7FF} << 52));
    }
    return std::bit_cast<double>(sign | (static_cast<uint64_t>(de) << 52) | (m53 & ((uint64_t{1} << 52) - 1)));
  }
  // Subnormal (a carry into bit 52 yields the smallest normal naturally).
  return std::bit_cast<double>(sign | m53);
}

void WriteExtended(TStream& s, double v) {
  auto b = EncodeExtended(v);
  s.WriteBuffer(b.data(), b.size());
}

double ReadExtended(TStream& s) {
  uint8_t b[10];
  s.ReadBuffer(b, 10);
  return DecodeExtended(b);
}

// ---- strings ---------------------------------------------------------------------------

void WriteByteStrToStream(TStream& s, const std::string& str) {
  std::string b = Utf8ToCp1252(str);
  if (b.size() > 255) b.resize(255);
  WriteByte(s, static_cast<uint8_t>(b.size()));
  s.WriteBuffer(b.data(), b.size());
}

void ReadByteStrFromStream(TStream& s, std::string& str) {
  uint8_t n = ReadByte(s);
  if (n == 0) return;
  std::string b(n, '\0');
  s.ReadBuffer(b.data(), n);
  str = Cp1252ToUtf8(b);
}

int WriteShortStrToStream(TStream& s, const std::string& str) {
  std::string b = Utf8ToCp1252(TrimControl(str));
  if (b.size() > 255) b.resize(255);
  int count = static_cast<int>(b.size()) + 1;
  WriteInt16(s, static_cast<int16_t>(count));
  WriteByte(s, static_cast<uint8_t>(b.size()));
  s.WriteBuffer(b.data(), b.size());
  return 2 + count;
}

void ReadShortStrFromStream(TStream& s, std::string& str) {
  int count = static_cast<uint16_t>(ReadInt16(s));
  if (count > 256) throw EStreamError("short string count " + std::to_string(count) + " is above 256");
  if (count == 0) {
    str.clear();
    return;
  }
  uint8_t raw[256];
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

void WriteAudioStrToStream(TStream& s, const std::vector<uint8_t>& data) {
  WriteInt32(s, static_cast<int32_t>(data.size()));
  s.WriteBuffer(data.data(), data.size());
}

void ReadByteArray(TStream& s, std::vector<uint8_t>& data) {
  int32_t n = ReadInt32(s);
  CheckCount(s, n, 1, "byte array size");
  data.resize(static_cast<size_t>(n));
  s.ReadBuffer(data.data(), data.size());
}

void ReadAudioStrFromStream(TStream& s, std::vector<uint8_t>& data) {
  try {
    int32_t n = ReadInt32(s);
    CheckCount(s, n, 1, "byte array size");
    data.resize(static_cast<size_t>(n));
    size_t got = s.Read(data.data(), data.size());
    if (got != data.size()) {
      data.resize(got);
      throw EStreamError("unexpected end of data");
    }
  } catch (const std::exception&) {
    ShowErrorMessage("DEBUG - Exception in xsStreamUtils.ReadAudioStrFromStream");
  }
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
  if (count < 0 || (minBytesPerItem > 0 && count > s.Remaining() / minBytesPerItem))
    throw EStreamError(std::string(what) + " " + std::to_string(count) + " does not fit the remaining " +
                       std::to_string(s.Remaining()) + " bytes");
}

TChunkReadScope::TChunkReadScope() : Outermost_(g_chunkDepth == 0) { ++g_chunkDepth; }
TChunkReadScope::~TChunkReadScope() { --g_chunkDepth; }

void ReportChunkError(TStream& s, const char* routine, const std::string& what) {
  std::string file = s.Name();
  std::string text = "Cannot read " + (file.empty() ? std::string("the data") : "\"" + file + "\"") + ": " +
                     what + " (" + routine + ")";
  ShowErrorMessage(text);
}

// ---- resources ----------------------------------------------------------------------------

void RegisterResource(const std::string& name, std::vector<uint8_t> bytes) {
  std::lock_guard<std::mutex> g(g_resourceLock);
  Resources()[name] = std::move(bytes);
}

std::unique_ptr<TMemoryStream> LoadResourceStream(const std::string& name) {
  std::lock_guard<std::mutex> g(g_resourceLock);
  auto it = Resources().find(name);
  if (it == Resources().end() || it->second.empty()) return nullptr;
  return std::make_unique<TMemoryStream>(it->second);
}

// ---- picture, font, brush ------------------------------------------------------------------

void WritePictureToStream(TStream& s, const TPictureData& picture, const std::string& fileName) {
  s.WriteBuffer("XSPPICTX", 8);
  std::string name = TrimControl(fileName);
  WriteShortStrToStream(s, name);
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
  WriteByte(s, static_cast<uint8_t>((font.Style & 0x0F) << 1));
  WriteInt16(s, font.Charset);
}

void ReadFontFromStream(TStream& s, TFontData& font) {
  GuardedChunkRead(s, "xsStreamUtils.ReadFontFromStream", [&]() -> int64_t {
    int64_t start = s.GetPosition();
    TFontData f = font;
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

void ReadBrushFromStream(TStream& s, TBrushData& brush) {
  TBrushData b;
  b.Color = static_cast<uint32_t>(ReadInt32(s));
  b.Style = ReadByte(s);
  brush = b;
}

// ---- project settings -------------------------------------------------------------------------

int16_t TProjectSettings::Int16At(int o) const { return static_cast<int16_t>(Bytes[o] | (Bytes[o + 1] << 8)); }
void TProjectSettings::SetInt16At(int o, int16_t v) {
  Bytes[o] = static_cast<uint8_t>(v);
  Bytes[o + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}
int32_t TProjectSettings::Int32At(int o) const {
  return static_cast<int32_t>(static_cast<uint32_t>(Bytes[o]) | (static_cast<uint32_t>(Bytes[o + 1]) << 8) |
                              (static_cast<uint32_t>(Bytes[o + 2]) << 16) | (static_cast<uint32_t>(Bytes[o + 3]) << 24));
}
void TProjectSettings::SetInt32At(int o, int32_t v) {
  for (int i = 0; i < 4; ++i) Bytes[o + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

void InitProjectSettings(TProjectSettings& r) {
  r.Bytes.fill(0);
  r.SetByte(psMidiInMode, 3);
  r.SetInt16At(psSppDelay, 1);
  r.SetInt16At(psSyncPort, 1);
  for (int i = psChaseMidiTracks; i <= psResetControllersAfter; ++i) r.SetByte(i, 1);
  r.SetInt32At(psReserved26, 500);
  r.SetByte(psSmpteFormat, 2);
  r.SetInt16At(psThruPort, 1);
  r.SetByte(psThruMode, 2);
  r.SetByte(psThruChannel, 1);
  r.SetInt16At(psReserved52, 8);
}

void WriteProjectSettings(TStream& s, const TProjectSettings& r) {
  WriteTag(s, "PSET");
  WriteInt16(s, 2);
  WriteInt32(s, kProjectSettingsSize);
  s.WriteBuffer(r.Bytes.data(), r.Bytes.size());
}

void ReadProjectSettings(TStream& s, TProjectSettings& record) {
  GuardedChunkRead(s, "xsStreamUtils.ReadProjectSettings", [&]() -> int64_t {
    int64_t start = s.GetPosition();
    TProjectSettings r;
    InitProjectSettings(r);
    if (ReadTag(s, "PSET")) {
      int version = ReadInt16(s);
      int32_t size = ReadInt32(s);
      if (size < 0 || size > kProjectSettingsSize)
        throw EStreamError("project settings size " + std::to_string(size) + " is not 0..55");
      s.ReadBuffer(r.Bytes.data(), static_cast<size_t>(size));
      r.SetInt16At(psReserved22, 0);
      r.SetInt16At(psReserved24, 0);
      r.SetByte(psReserved45, 0);
      r.SetByte(psReserved46, 0);
      r.SetByte(psReserved54, 0);
      if (version < 2) {
        r.SetByte(psMidiInMode, 3);
        r.SetByte(psReserved44, 0);
      }
      record = r;
      return s.GetPosition() - start;
    }
    // The older form, written before the block had a tag.
    for (int i = 0; i < 16; ++i) {
      ReadByte(s);
      ReadInt16(s);
    }
    auto b = [&](int o) { r.SetByte(o, ReadByte(s)); };
    auto w = [&](int o) { r.SetInt16At(o, ReadInt16(s)); };
    auto d = [&](int o) { r.SetInt32At(o, ReadInt32(s)); };
    uint8_t b0 = ReadByte(s);
    r.SetByte(psMidiInMode, b0 > 3 ? 3 : b0);
    b(psSendSync); b(psSendStart); b(psSendSppWithDelay); w(psSppDelay); w(psSyncPort); b(psChaseMidiTracks);
    b(psResetControllersAfter); b(psBroadcastMmc); w(psMmcUnitId); w(psReserved22); w(psReserved24);
    d(psReserved26); b(psReserved19);
    ReadByte(s);
    b(psClockSource); b(psSmpteFormat); d(psSmpteOffset); w(psSppOffset); b(psThruMode); w(psThruPort);
    b(psThruChannel); b(psThruTranspose); b(psThruVelocity); b(psReserved54); b(psReserved44); b(psReserved45);
    b(psReserved46);
    w(psReserved52);
    if (r.Int16At(psReserved52) == 0) r.SetInt16At(psReserved52, 8);
    b(psChaseSynthTracks); d(psSampleRate); b(psKeepSampleRate);
    if (r.Byte(psKeepSampleRate) == 0) r.SetInt32At(psSampleRate, 0);
    r.SetInt16At(psReserved22, 0);
    r.SetInt16At(psReserved24, 0);
    r.SetByte(psReserved44, 0);
    r.SetByte(psReserved45, 0);
    r.SetByte(psReserved46, 0);
    r.SetByte(psReserved54, 0);
    if (s.Remaining() < 38) throw EStreamError("unexpected end of data");
    s.Seek(38);
    int n = static_cast<uint16_t>(ReadInt16(s));
    for (int i = 0; i < n && i < 1025; ++i) {
      int m = static_cast<uint16_t>(ReadInt16(s));
      CheckCount(s, m, 2, "value count");
      for (int k = 0; k < m && k < 1025; ++k) ReadInt16(s);
    }
    record = r;
    return s.GetPosition() - start;
  });
}
