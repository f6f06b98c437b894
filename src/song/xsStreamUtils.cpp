/*
 * Reads and writes the basic values of song streams: numbers, text, byte blocks, brushes and the
 * project settings. Text is UTF-8 in memory and CP1252 in the stream, so lengths there count one
 * byte per character. Doubles also travel as 10-byte extended values, converted with integer
 * arithmetic alone. The project settings stay a raw byte block with little-endian accessors,
 * filled from either a tagged chunk or an older untagged layout.
 */
#include "song/xsStreamUtils.h"

#include <bit>
#include <cstring>

#include "base/Cp1252.h"
#include "base/UiServices.h"

// ---- text ----------------------------------------------------------------------------

std::string CutTo8BitLength(const std::string& text, size_t maxChars) {
  // Cutting the CP1252 form counts characters and cannot split a UTF-8 sequence. Text that fits is
  // returned as it came, without the round trip.
  std::string b = Utf8ToCp1252(text);
  if (b.size() <= maxChars) return text;
  b.resize(maxChars);
  return Cp1252ToUtf8(b);
}

// ---- numbers -------------------------------------------------------------------------

char ReadChar(TStream& s) { return static_cast<char>(ReadByte(s)); }
void WriteDouble(TStream& s, double v) {
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  // The low half goes first: 1.0 is written as 0, then 0x3FF00000.
  WriteInt32(s, static_cast<int32_t>(static_cast<uint32_t>(bits)));
  WriteInt32(s, static_cast<int32_t>(static_cast<uint32_t>(bits >> 32)));
}
double ReadDouble(TStream& s) {
  // The cast to uint32_t prevents sign extension, which would otherwise fill the high half with
  // ones when bit 31 is set.
  const uint64_t low = static_cast<uint32_t>(ReadInt32(s));
  const uint64_t high = static_cast<uint32_t>(ReadInt32(s));
  return std::bit_cast<double>(low | high << 32);
}

// Widening is exact. The extended mantissa stores its leading 1 in bit 63, and the exponent bias
// changes from 1023 to 16383, so 1.0 gives exponent 0x3FFF and mantissa 1 << 63. Zero passes
// through all branches with just its sign kept.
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
    // A subnormal double is frac * 2^-1074 and becomes a normal extended value: frac 1 gives p 0,
    // exponent 15309 and mantissa 1 << 63.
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

// Narrows 64 mantissa bits to the 53 of a double, rounding to nearest with ties to even. Values
// too large become infinity, and values too small become subnormal or zero, with the sign kept.
double DecodeExtended(const uint8_t b[10]) {
  uint64_t mant = 0;
  for (int i = 0; i < 8; ++i) mant |= static_cast<uint64_t>(b[i]) << (8 * i);
  uint16_t se = static_cast<uint16_t>(b[8] | (b[9] << 8));
  uint64_t sign = static_cast<uint64_t>(se >> 15) << 63;
  int e = se & 0x7FFF;
  if (e == 0x7FFF) {
    if ((mant << 1) == 0) return std::bit_cast<double>(sign | (uint64_t{0x7FF} << 52));
    uint64_t payload = (mant << 1) >> 12;
    // The quiet bit keeps this a NaN even when the payload's surviving bits are all zero, which
    // would otherwise read as infinity.
    return std::bit_cast<double>(sign | (uint64_t{0x7FF} << 52) | (uint64_t{1} << 51) | payload);
  }
  if (mant == 0) return std::bit_cast<double>(sign);
  // value = mant * 2^(e - 16383 - 63); denormal extended values use exponent 1.
  int unbiased = (e == 0 ? 1 : e) - 16383;
  // The steps below rely on bit 63 being set, so leading zeros are shifted out and the exponent is
  // lowered to match.
  int shift = std::countl_zero(mant);
  mant <<= shift;
  unbiased -= shift;
  int de = unbiased + 1023;
  if (de >= 2047) return std::bit_cast<double>(sign | (uint64_t{0x7FF} << 52));
  // A normal result drops 11 of the 64 bits. Below that range each exponent step drops one more:
  // de 0 drops 12, de -52 drops 64.
  int drop = de >= 1 ? 11 : 11 + (1 - de);
  uint64_t m53;
  if (drop >= 65) {
    m53 = 0;
  } else if (drop == 64) {
    // Shifting a 64-bit value by 64 is undefined, so this case stands apart. Exactly half the
    // smallest subnormal ties to even, which is 0.
    m53 = mant > (uint64_t{1} << 63) ? 1 : 0;
  } else {
    m53 = mant >> drop;
    uint64_t rem = mant & ((uint64_t{1} << drop) - 1);
    uint64_t half = uint64_t{1} << (drop - 1);
    if (rem > half || (rem == half && (m53 & 1))) ++m53;
  }
  if (de >= 1) {
    // Rounding up an all-ones mantissa carries into bit 53; halving it and raising the exponent
    // keeps the value, and may reach infinity.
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
  // The length is a single byte, so longer text is cut to 255 characters.
  if (b.size() > 255) b.resize(255);
  WriteByte(s, static_cast<uint8_t>(b.size()));
  s.WriteBuffer(b.data(), b.size());
}

void ReadByteStrFromStream(TStream& s, std::string& str) {
  uint8_t n = ReadByte(s);
  // An empty string leaves str as the caller passed it, so a default set beforehand survives.
  if (n == 0) return;
  std::string b(n, '\0');
  s.ReadBuffer(b.data(), n);
  str = Cp1252ToUtf8(b);
}

void WriteAudioStrToStream(TStream& s, const std::vector<uint8_t>& data) {
  WriteInt32(s, static_cast<int32_t>(data.size()));
  s.WriteBuffer(data.data(), data.size());
}

void ReadByteArray(TStream& s, std::vector<uint8_t>& data) {
  int32_t n = ReadInt32(s);
  // The count is checked before it sizes the buffer.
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
      // The bytes that did arrive are kept. The throw ends in the handler below, so the caller
      // gets the shortened data and no exception.
      data.resize(got);
      throw EStreamError("unexpected end of data");
    }
  } catch (const std::exception&) {
    ShowErrorMessage("DEBUG - Exception in xsStreamUtils.ReadAudioStrFromStream");
  }
}

// ---- brush ---------------------------------------------------------------------------------

void ReadBrushFromStream(TStream& s, TBrushData& brush) {
  // Filling a local first leaves the caller's brush unchanged if a read throws.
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
  // This sets every byte between the two offsets, so moving a field into or out of that range
  // changes its default.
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
    // Defaults go in first because a stored block may be shorter and then overwrites just the
    // leading bytes. The caller's record is assigned only once reading has succeeded.
    InitProjectSettings(r);
    if (ReadTag(s, "PSET")) {
      int version = ReadInt16(s);
      int32_t size = ReadInt32(s);
      // The upper limit keeps the read inside Bytes.
      if (size < 0 || size > kProjectSettingsSize)
        throw EStreamError("project settings size " + std::to_string(size) + " is not 0..55");
      s.ReadBuffer(r.Bytes.data(), static_cast<size_t>(size));
      // Whatever the stream holds for these fields is discarded.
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
      // These 16 entries of 3 bytes are skipped, 48 bytes in all.
      ReadByte(s);
      ReadInt16(s);
    }
    // The helpers read 1, 2 or 4 bytes and store them at the given offset. The order of the calls
    // below is the stream layout, so it must not change, even for fields that are reset
    // afterwards.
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
    // A stored sample rate counts only when its keep flag is set.
    if (r.Byte(psKeepSampleRate) == 0) r.SetInt32At(psSampleRate, 0);
    r.SetInt16At(psReserved22, 0);
    r.SetInt16At(psReserved24, 0);
    r.SetByte(psReserved44, 0);
    r.SetByte(psReserved45, 0);
    r.SetByte(psReserved46, 0);
    r.SetByte(psReserved54, 0);
    if (s.Remaining() < 38) throw EStreamError("unexpected end of data");
    s.Seek(38);
    // The cast keeps counts above 32767 from turning negative.
    int n = static_cast<uint16_t>(ReadInt16(s));
    for (int i = 0; i < n && i < 1025; ++i) {
      int m = static_cast<uint16_t>(ReadInt16(s));
      CheckCount(s, m, 2, "value count");
      // The values are read only to move the stream forward, so that the returned length includes
      // them.
      for (int k = 0; k < m && k < 1025; ++k) ReadInt16(s);
    }
    record = r;
    return s.GetPosition() - start;
  });
}
