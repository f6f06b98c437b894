#pragma once
// Little-endian field transfers of the envelope and value-map files. The
// reader checks every field against the bytes left, so a cut or lying file
// stops with EStreamError before anything is allocated or changed.

#include <cstdint>
#include <cstring>
#include <string>

#include "base/Streams.h"

namespace envio {

inline void PutBytes(TStream& s, const void* p, size_t n) { s.WriteBuffer(p, n); }
inline void PutU8(TStream& s, uint8_t v) { PutBytes(s, &v, 1); }
inline void PutU16(TStream& s, uint16_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  PutBytes(s, b, 2);
}
inline void PutI32(TStream& s, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  const uint8_t b[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                        static_cast<uint8_t>(u >> 24)};
  PutBytes(s, b, 4);
}
inline void PutF32(TStream& s, float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  PutI32(s, static_cast<int32_t>(u));
}
// One length byte and the characters (at most 255 are written).
inline void PutShortStr(TStream& s, const std::string& text) {
  const size_t n = text.size() > 255 ? 255 : text.size();
  PutU8(s, static_cast<uint8_t>(n));
  if (n) PutBytes(s, text.data(), n);
}

class TReader {
 public:
  TReader(TStream& stream, const char* what) : S_(stream), What_(what) {}
  void Need(int64_t n) const {
    if (n < 0 || S_.Remaining() < n) Fail("is cut short");
  }
  [[noreturn]] void Fail(const std::string& why) const {
    const std::string name = S_.Name();
    throw EStreamError(std::string(What_) + (name.empty() ? "" : " \"" + name + "\"") + " " + why);
  }
  void Bytes(void* p, size_t n) {
    Need(static_cast<int64_t>(n));
    S_.ReadBuffer(p, n);
  }
  uint8_t U8() {
    uint8_t v;
    Bytes(&v, 1);
    return v;
  }
  uint16_t U16() {
    uint8_t b[2];
    Bytes(b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
  }
  int32_t I32() {
    uint8_t b[4];
    Bytes(b, 4);
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
  }
  float F32() {
    const uint32_t u = static_cast<uint32_t>(I32());
    float v;
    std::memcpy(&v, &u, 4);
    return v;
  }
  std::string ShortStr() {
    const uint8_t n = U8();
    std::string text(n, '\0');
    if (n) Bytes(text.data(), n);
    return text;
  }
  // A stored count of items of itemSize bytes that must fit in what is left.
  int32_t Count(int64_t itemSize) {
    const int32_t n = I32();
    if (n < 0) Fail("holds a negative count");
    if (static_cast<int64_t>(n) * itemSize > S_.Remaining()) Fail("holds a count beyond its end");
    return n;
  }
  TStream& Stream() { return S_; }

 private:
  TStream& S_;
  const char* What_;
};

}  // namespace envio
