/*
 * Writes old bank files byte by byte, so that readers can be tested without stored samples of each
 * version. Body lays out the records at fixed offsets from plain descriptions of samples,
 * instruments and zones, and LegacyFile puts the signature and version before it and packs it as
 * that version did. TwoSamples and TwoInstruments supply a ready set whose sample ids match each
 * other, apart from one zone that refers to no sample.
 */
#pragma once
// Legacy own bank files ("KVRMSBNK") made in code, every version's packing.

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "audio/WaveFormat.h"
#include "engine/ZlibWrappers.h"

namespace legacytest {

using TBytes = std::vector<uint8_t>;

// Overwrites bytes in place without growing the buffer, so at + sizeof v must lie within it.
template <typename T>
void Set(TBytes& b, size_t at, T v) {
  std::memcpy(b.data() + at, &v, sizeof v);
}
// One length byte, then the text without a closing zero. The header strings at 12, 77 and 142 lie
// 65 bytes apart, which leaves room for 64 characters.
inline void SetString(TBytes& b, size_t at, const std::string& s) {
  b[at] = static_cast<uint8_t>(s.size());
  std::memcpy(b.data() + at + 1, s.data(), s.size());
}
template <typename T>
void Append(TBytes& b, T v) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
  b.insert(b.end(), p, p + sizeof v);
}

struct TLegacySample {
  std::string Name;
  int16_t Id;
  int32_t Length, LoopStart, LoopEnd;
  uint8_t Key, LoopType;
};

struct TLegacyZone {
  std::string Name;
  int16_t SampleId;
  std::function<void(TBytes&)> Edit;  // changes to the 804-byte record
};

struct TLegacyInstrument {
  std::string Name;
  // Written as given, not taken from Zones, so the stored count can differ from the number of
  // records that follow.
  int16_t StoredZoneCount;
  std::vector<TLegacyZone> Zones;
};

// The body of a legacy bank: header, samples, instruments, trailer.
inline TBytes Body(const std::vector<TLegacySample>& samples, const std::vector<TLegacyInstrument>& instruments,
            bool floats) {
  TBytes b(352, 0);
  std::memcpy(b.data(), "BANKKNAB", 8);
  SetString(b, 12, "Old Bank");
  SetString(b, 77, "A comment");
  SetString(b, 142, "Someone");
  Set<uint16_t>(b, 208, static_cast<uint16_t>(samples.size()));
  Set<int16_t>(b, 216, static_cast<int16_t>(instruments.size()));
  // A length followed by that many bytes, which a reader has to skip to find the first sample.
  Append<uint32_t>(b, 3);  // header extension
  b.insert(b.end(), {9, 9, 9});
  for (const auto& s : samples) {
    TBytes r(116, 0);
    r[0] = s.LoopType;
    Set<int32_t>(r, 4, s.LoopStart);
    Set<int32_t>(r, 8, s.LoopEnd);
    Set<int32_t>(r, 12, s.Length);
    r[16] = s.Key;
    SetString(r, 17, s.Name);
    Set<int16_t>(r, 82, s.Id);
    Set<float>(r, 88, 1.0f / 32768);
    b.insert(b.end(), r.begin(), r.end());
    TWaveFormatEx fmt;
    MakePCMWaveFormat(1, 22050, 16, fmt);
    TWaveHeader h;
    // The header is made for 16-bit data, 2 bytes per value, even when floats follow with 4 bytes
    // each. A negative length counts as 0 here, and the loop below then writes no data.
    MakeWaveHeader(fmt, h, static_cast<uint32_t>(std::max(0, s.Length) * 2));
    b.insert(b.end(), h.begin(), h.end());
    for (int32_t i = 0; i < s.Length; ++i) {
      if (floats)
        Append<float>(b, static_cast<float>(i) / 10000.0f);
      else
        Append<int16_t>(b, static_cast<int16_t>(i));
    }
  }
  for (const auto& ins : instruments) {
    b.push_back(0);
    TBytes name(48, 0);
    SetString(name, 0, ins.Name);
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(0);          // no extra record
    Append<uint32_t>(b, 0);  // extension
    Append<int16_t>(b, ins.StoredZoneCount);
    for (const auto& z : ins.Zones) {
      TBytes r(804, 0);
      Set<float>(r, 0, 1.0f);
      r[44] = 0;
      r[45] = 127;
      Set<float>(r, 16, 0.5f);
      Set<int32_t>(r, 56, 10);  // Env1Attack
      SetString(r, 476, z.Name);
      Set<int16_t>(r, 542, z.SampleId);
      Set<int16_t>(r, 600, 100);
      // Runs after the defaults are set, so an edit can replace any of them.
      if (z.Edit) z.Edit(r);
      b.insert(b.end(), r.begin(), r.end());
      Append<uint32_t>(b, 0);
    }
  }
  Append<uint32_t>(b, 0);  // trailer
  return b;
}

inline TBytes Deflate(const TBytes& body) {
  std::vector<uint8_t> out;
  size_t n = 0;
  CompressBuffer(body.data(), body.size(), out, 3, n);
  // CompressBuffer reports the packed size in n; the buffer is cut to it so that the stored block
  // sizes are exact.
  out.resize(n);
  return out;
}

// A whole legacy file of a version; before 1.51 the body is packed (1.50 in two blocks).
inline TBytes LegacyFile(const std::string& version, const TBytes& body) {
  TBytes f = {'K', 'V', 'R', 'M', 'S', 'B', 'N', 'K'};
  f.insert(f.end(), version.begin(), version.end());
  // Versions are compared as text, which works while they all have the form "1.50".
  if (version >= "1.51") {
    f.insert(f.end(), body.begin(), body.end());
  } else if (version >= "1.50") {
    size_t half = body.size() / 2;
    TBytes a = Deflate(TBytes(body.begin(), body.begin() + static_cast<long>(half)));
    TBytes c = Deflate(TBytes(body.begin() + static_cast<long>(half), body.end()));
    // The total covers both packed blocks and the two 4-byte size fields in front of them, hence
    // the 8.
    Append<uint32_t>(f, static_cast<uint32_t>(a.size() + c.size() + 8));
    Append<uint32_t>(f, static_cast<uint32_t>(a.size()));
    f.insert(f.end(), a.begin(), a.end());
    Append<uint32_t>(f, static_cast<uint32_t>(c.size()));
    f.insert(f.end(), c.begin(), c.end());
  } else {
    TBytes packed = Deflate(body);
    Append<uint32_t>(f, static_cast<uint32_t>(packed.size()));
    f.insert(f.end(), packed.begin(), packed.end());
  }
  return f;
}

// The ids 7 and 3 match neither position nor order, so zones must find their samples by id.
inline std::vector<TLegacySample> TwoSamples() { return {{"Bass", 7, 40, 4, 30, 48, 1}, {"Alto", 3, 20, 0, 19, 60, 0}}; }

inline std::vector<TLegacyInstrument> TwoInstruments() {
  auto loops = [](TBytes& r) {
    r[576] = 1;  // OwnLoopType
    r[577] = 1;
    r[578] = 1;
    Set<int32_t>(r, 580, 2);
    Set<int32_t>(r, 584, 500);  // past the sample: kept inside
    Set<float>(r, 152, 3.0f);   // filter env: x100, limited to 120
  };
  // "Empty" stores a count of 0 but still has one zone record in the file, and that zone names
  // sample 99, which TwoSamples does not contain.
  return {{"Keys", 2, {{"Low", 7, loops}, {"High", 3, nullptr}}}, {"Empty", 0, {{"Only", 99, nullptr}}}};
}

}  // namespace legacytest
