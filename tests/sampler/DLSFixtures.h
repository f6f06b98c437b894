/*
 * Builds DLS files in memory from the inside out: small writers append little-endian fields, Chunk
 * wraps a body with its id and size, and List and Riff join finished chunks into larger ones.
 * Builders for formats, loops, articulations, regions and instruments sit on top, and
 * SmallCollection combines them into one complete file. Some take an override that makes a size or
 * count field disagree with the bytes that follow, for tests of damaged input.
 */
#pragma once
// Small DLS level 1 collections made in code.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace dlstest {

using TBytes = std::vector<uint8_t>;

inline void Put(TBytes& b, const void* p, size_t n) {
  const uint8_t* q = static_cast<const uint8_t*>(p);
  b.insert(b.end(), q, q + n);
}
// Writes the value as it lies in memory, which is the byte order DLS needs on a little-endian
// machine. The type of T sets the field width, so callers name it where a literal would be an int.
template <typename T>
void PutLe(TBytes& b, T v) {
  Put(b, &v, sizeof v);
}

// The id must have four characters. An override of 0 or more replaces only the size field; the
// body is still written whole.
inline TBytes Chunk(const char* id, const TBytes& body, int64_t sizeOverride = -1) {
  TBytes out(id, id + 4);
  PutLe<uint32_t>(out, static_cast<uint32_t>(sizeOverride >= 0 ? sizeOverride : static_cast<int64_t>(body.size())));
  out.insert(out.end(), body.begin(), body.end());
  // RIFF chunks start at even offsets. The pad byte is not counted in the size: a 5-byte body
  // gives 8 + 5 + 1 = 14 bytes with a size field of 5.
  if (body.size() & 1) out.push_back(0);
  return out;
}
inline TBytes List(const char* type, std::initializer_list<TBytes> parts) {
  TBytes body(type, type + 4);
  for (const auto& p : parts) body.insert(body.end(), p.begin(), p.end());
  return Chunk("LIST", body);
}
inline TBytes Riff(std::initializer_list<TBytes> parts) {
  TBytes body = {'D', 'L', 'S', ' '};
  for (const auto& p : parts) body.insert(body.end(), p.begin(), p.end());
  return Chunk("RIFF", body);
}
inline TBytes Info(const char* id, const std::string& text) {
  TBytes t(text.begin(), text.end());
  // The closing zero counts as text, so "Piano" makes a 6-byte chunk.
  t.push_back(0);
  return List("INFO", {Chunk(id, t)});
}

// Writes the 16 bytes of a PCM format, then extra filler bytes: 184 of them make a 200-byte chunk.
// Mono 16-bit at 22050 gives 44100 bytes per second and 2 bytes per frame.
inline TBytes Fmt(uint16_t channels, uint32_t rate, uint16_t bits, size_t extra = 0) {
  TBytes f;
  PutLe<uint16_t>(f, 1);
  PutLe<uint16_t>(f, channels);
  PutLe<uint32_t>(f, rate);
  PutLe<uint32_t>(f, rate * channels * bits / 8);
  PutLe<uint16_t>(f, static_cast<uint16_t>(channels * bits / 8));
  PutLe<uint16_t>(f, bits);
  f.resize(f.size() + extra, 0xEE);
  return Chunk("fmt ", f);
}

// A loop is stored as start and length, not start and end: {0, 2, 4} covers values 2 to 5.
struct TLoop {
  uint32_t Type, Start, Length;
};
// The leading 20 is the size of the fixed part, and the 16 before each loop is the size of that
// loop's record. With countOverride the chunk claims more loops than it holds.
inline TBytes Wsmp(uint16_t unity, int16_t fine, std::initializer_list<TLoop> loops, int64_t countOverride = -1) {
  TBytes w;
  PutLe<uint32_t>(w, 20);
  PutLe<uint16_t>(w, unity);
  PutLe<int16_t>(w, fine);
  PutLe<int32_t>(w, 0);
  PutLe<uint32_t>(w, 0);
  PutLe<uint32_t>(w, countOverride >= 0 ? static_cast<uint32_t>(countOverride) : static_cast<uint32_t>(loops.size()));
  for (const auto& l : loops) {
    PutLe<uint32_t>(w, 16);
    PutLe<uint32_t>(w, l.Type);
    PutLe<uint32_t>(w, l.Start);
    PutLe<uint32_t>(w, l.Length);
  }
  return Chunk("wsmp", w);
}

inline TBytes Wave(const std::string& name, const TBytes& fmt, const TBytes& data, const TBytes& wsmp) {
  return List("wave", {fmt, wsmp, Chunk("data", data), Info("INAM", name)});
}
inline TBytes Pcm16(std::initializer_list<int16_t> values) {
  TBytes b;
  for (int16_t v : values) PutLe(b, v);
  return b;
}

// Scale is 16.16 fixed point, so 65536 * 50 means 50 units of the destination.
struct TConn {
  uint16_t Source, Destination;
  int32_t Scale;
};
// An 8-byte head, then 12 bytes per connection, with the control and transform fields left at 0.
inline TBytes Art(std::initializer_list<TConn> conns, int64_t countOverride = -1) {
  TBytes a;
  PutLe<uint32_t>(a, 8);
  PutLe<uint32_t>(a, countOverride >= 0 ? static_cast<uint32_t>(countOverride) : static_cast<uint32_t>(conns.size()));
  for (const auto& c : conns) {
    PutLe<uint16_t>(a, c.Source);
    PutLe<uint16_t>(a, 0);
    PutLe<uint16_t>(a, c.Destination);
    PutLe<uint16_t>(a, 0);
    PutLe<int32_t>(a, c.Scale);
  }
  return List("lart", {Chunk("art1", a)});
}

// The velocity range is the full 0 to 127. The wave number goes into the last field of wlnk and
// picks a wave by its place in the pool.
inline TBytes Region(uint16_t keyLo, uint16_t keyHi, uint32_t wave, const TBytes& art, uint16_t group = 0) {
  TBytes h;
  for (uint16_t v : {keyLo, keyHi, uint16_t{0}, uint16_t{127}, uint16_t{0}, group}) PutLe(h, v);
  TBytes l;
  PutLe<uint16_t>(l, 0);
  PutLe<uint16_t>(l, 0);
  PutLe<uint32_t>(l, 1);
  PutLe<uint32_t>(l, wave);
  return List("rgn ", {Chunk("rgnh", h), Chunk("wlnk", l), art});
}

inline TBytes Instrument(const std::string& name, uint32_t bank, uint32_t program, std::initializer_list<TBytes> regions) {
  TBytes h;
  PutLe<uint32_t>(h, static_cast<uint32_t>(regions.size()));
  PutLe<uint32_t>(h, bank);
  PutLe<uint32_t>(h, program);
  TBytes lrgn = {'l', 'r', 'g', 'n'};
  for (const auto& r : regions) lrgn.insert(lrgn.end(), r.begin(), r.end());
  return List("ins ", {Chunk("insh", h), Chunk("LIST", lrgn), Info("INAM", name)});
}

// Two waves (one looped 16-bit, one 8-bit), a piano with two regions and a drum kit.
inline TBytes SmallCollection() {
  TBytes colh;
  // Must match the number of instruments in the "lins" list below.
  PutLe<uint32_t>(colh, 2);
  TBytes vers;
  // The high 16 bits hold the major number and the low 16 the minor, so these read as 2.1 and 4.3.
  PutLe<uint32_t>(vers, 0x00020001);
  PutLe<uint32_t>(vers, 0x00040003);
  // 8-bit wave data is unsigned with silence at 0x80, so these six values include silence, the top
  // (0xFF) and the bottom (0x00).
  TBytes eight = {0x80, 0xFF, 0x00, 0x80, 0xC0, 0x40};
  return Riff({Chunk("colh", colh), Chunk("vers", vers),
               List("lins", {Instrument("Piano", 0x0100, 5,
                                        {Region(0, 59, 0, Art({{0, 4, 0}, {0, 518, 0}, {1, 3, 65536 * 50}})),
                                         Region(60, 127, 1, Art({{0, 4, -500 * 65536}, {0, 522, 500 * 65536}}), 3)}),
                             Instrument("Kit", 0x80000000u | 0x0203, 0, {Region(36, 36, 1, Art({}))})}),
               List("wvpl", {Wave("Zeta", Fmt(1, 22050, 16), Pcm16({1, 2, 3, 4, 5, 6, 7, 8}),
                                  Wsmp(60, 5, {{0, 2, 4}, {1, 0, 8}})),
                             Wave("Alpha", Fmt(1, 11025, 8), eight, Wsmp(72, -3, {{1, 1, 2}}))}),
               Info("INAM", "Little Collection")});
}

}  // namespace dlstest
