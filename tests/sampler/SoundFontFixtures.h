/*
 * Callers fill a TSfBuilder with samples, instruments and presets. Hydra flattens them into the
 * index-linked tables of the format, and Bytes hands those tables and the sample words to the
 * writer for a finished file image. SmallBank gives a ready example. FindChunk then locates a
 * chunk in that image, and the Put and Get helpers change or read numbers at an offset from there.
 */
#pragma once
// Small SoundFont 2 files made in code, and the byte surgery that breaks them.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "base/Streams.h"
#include "sampler/SoundFont2.h"
#include "sampler/SoundFont2Writer.h"

namespace sf2test {

// The field is zeroed first so that a short name is padded with zeros. A name of 20 characters or
// more fills the field and leaves no terminator.
inline void SetName(char (&dst)[20], const std::string& name) {
  std::memset(dst, 0, 20);
  std::memcpy(dst, name.data(), std::min<size_t>(20, name.size()));
}

// Negative amounts are kept as two's complement: -1200 is stored as 64336.
inline TsfGenList Gen(uint16_t oper, int amount) { return {oper, static_cast<uint16_t>(amount)}; }
// The low key goes in the low byte and the high key in the high byte, so 60 to 127 becomes 0x7F3C.
inline TsfGenList Range(uint16_t oper, uint8_t lo, uint8_t hi) {
  return {oper, static_cast<uint16_t>(lo | (hi << 8))};
}

// A SoundFont under construction: zones are lists of generators.
struct TSfBuilder {
  // Loop points count from the sample's own first word; Hydra turns them into positions in the
  // shared word pool.
  struct TSample {
    std::string Name;
    std::vector<int16_t> Data;
    uint32_t LoopStart = 0, LoopEnd = 0, Rate = 22050;
    uint8_t Key = 60;
    int8_t Correction = 0;
    uint16_t Link = 0, Type = 1;
  };
  struct TItem {
    std::string Name;
    uint16_t Bank = 0, Program = 0;
    std::vector<std::vector<TsfGenList>> Zones;
    std::vector<std::vector<TsfModList>> Mods;  // per zone, where given
  };
  TsfInfoList Info;
  std::vector<TSample> Samples;
  std::vector<TItem> Instruments, Presets;

  TSfBuilder() {
    Info.IfilMajor = 2;
    Info.IfilMinor = 1;
    // The explicit length keeps the trailing zero in the string; without it the text would end
    // before the zero.
    Info.isng = std::string("EMU8000\0", 8);
    Info.INAM = std::string("Small Bank\0", 11);
  }

  // Tables refer to each other by start index only, so a record is pushed with the current size of
  // the next table before its own entries are appended. What ends one range is the start of the
  // next, which is why each table needs a closing record. The former contents of words are
  // replaced.
  TSoundFontFile Hydra(std::vector<int16_t>& words) const {
    TSoundFontFile f;
    f.Info = Info;
    // The pool opens with 46 zero words and each sample is followed by 46 more. In SmallBank, Low
    // takes words 46 to 145 and High starts at 192, so its loop of 8 to 56 becomes 200 to 248.
    words.assign(46, 0);
    for (const auto& s : Samples) {
      TsfSample h{};
      SetName(h.Name, s.Name);
      h.Start = static_cast<uint32_t>(words.size());
      h.End = h.Start + static_cast<uint32_t>(s.Data.size());
      h.LoopStart = h.Start + s.LoopStart;
      h.LoopEnd = h.Start + s.LoopEnd;
      h.SampleRate = s.Rate;
      h.OriginalPitch = s.Key;
      h.PitchCorrection = s.Correction;
      h.SampleLink = s.Link;
      h.SampleType = s.Type;
      f.shdr.push_back(h);
      words.insert(words.end(), s.Data.begin(), s.Data.end());
      words.insert(words.end(), 46, 0);
    }
    TsfSample eos{};
    SetName(eos.Name, "EOS");
    f.shdr.push_back(eos);
    for (const auto& i : Instruments) {
      TsfInst r{};
      SetName(r.Name, i.Name);
      r.BagIndex = static_cast<uint16_t>(f.ibag.size());
      f.inst.push_back(r);
      for (size_t k = 0; k < i.Zones.size(); ++k) {
        // For the piano the three zones start at generators 0, 1 and 3, and the closing bag holds
        // 7.
        f.ibag.push_back({static_cast<uint16_t>(f.igen.size()), static_cast<uint16_t>(f.imod.size())});
        f.igen.insert(f.igen.end(), i.Zones[k].begin(), i.Zones[k].end());
        // Mods may be shorter than Zones; zones past its end get no modulators and their bags
        // repeat the same modulator index.
        if (k < i.Mods.size()) f.imod.insert(f.imod.end(), i.Mods[k].begin(), i.Mods[k].end());
      }
    }
    f.ibag.push_back({static_cast<uint16_t>(f.igen.size()), static_cast<uint16_t>(f.imod.size())});
    f.igen.push_back({0, 0});
    f.imod.push_back({});
    TsfInst eoi{};
    SetName(eoi.Name, "EOI");
    // The closing instrument points at the closing bag, which bounds the zones of the last real
    // instrument. With the piano alone that is bag 3.
    eoi.BagIndex = static_cast<uint16_t>(f.ibag.size() - 1);
    f.inst.push_back(eoi);
    for (const auto& p : Presets) {
      TsfPresetHeader r{};
      SetName(r.Name, p.Name);
      r.Bank = p.Bank;
      r.Preset = p.Program;
      r.BagIndex = static_cast<uint16_t>(f.pbag.size());
      f.phdr.push_back(r);
      for (size_t k = 0; k < p.Zones.size(); ++k) {
        f.pbag.push_back({static_cast<uint16_t>(f.pgen.size()), static_cast<uint16_t>(f.pmod.size())});
        f.pgen.insert(f.pgen.end(), p.Zones[k].begin(), p.Zones[k].end());
        if (k < p.Mods.size()) f.pmod.insert(f.pmod.end(), p.Mods[k].begin(), p.Mods[k].end());
      }
    }
    f.pbag.push_back({static_cast<uint16_t>(f.pgen.size()), static_cast<uint16_t>(f.pmod.size())});
    f.pgen.push_back({0, 0});
    f.pmod.push_back({});
    TsfPresetHeader eop{};
    SetName(eop.Name, "EOP");
    eop.BagIndex = static_cast<uint16_t>(f.pbag.size() - 1);
    f.phdr.push_back(eop);
    return f;
  }

  std::vector<uint8_t> Bytes() const {
    std::vector<int16_t> words;
    TSoundFontFile f = Hydra(words);
    TMemoryStream m;
    WriteSoundFontChunks(m, f, words);
    return m.Bytes();
  }
};

// Two samples (the second looped), one instrument with a global zone and two
// key-split zones, one preset on bank 0 program 0 using it.
inline TSfBuilder SmallBank() {
  TSfBuilder b;
  TSfBuilder::TSample low;
  low.Name = "Low";
  for (int i = 0; i < 100; ++i) low.Data.push_back(static_cast<int16_t>(i * 100));
  low.Key = 48;
  TSfBuilder::TSample high;
  high.Name = "High";
  for (int i = 0; i < 64; ++i) high.Data.push_back(static_cast<int16_t>(-i * 50));
  high.LoopStart = 8;
  high.LoopEnd = 56;
  high.Rate = 44100;
  high.Key = 72;
  high.Correction = -7;
  b.Samples = {low, high};
  TSfBuilder::TItem piano;
  piano.Name = "Piano";
  // The order inside a zone matters to the format: a key range comes first and the sample index
  // last. The first zone names no sample, which is what makes it global.
  piano.Zones = {{Gen(34, -1200)},                                              // global: attack 500 ms
                 {Range(43, 0, 59), Gen(53, 0)},                                // low half
                 {Range(43, 60, 127), Gen(48, 60), Gen(54, 1), Gen(53, 1)}};    // high half, looped
  b.Instruments = {piano};
  TSfBuilder::TItem preset;
  preset.Name = "Grand";
  preset.Zones = {{Gen(41, 0)}};
  b.Presets = {preset};
  return b;
}

// Finds the first chunk with this id at or after from; answers the offset of its id.
inline size_t FindChunk(const std::vector<uint8_t>& bytes, const char* id, size_t from = 12) {
  for (size_t i = from; i + 4 <= bytes.size(); ++i)
    if (std::memcmp(bytes.data() + i, id, 4) == 0) return i;
  return std::string::npos;
}

// These copy in the machine's own byte order, and the caller must make sure that the bytes at the
// offset exist.
inline void PutU16(std::vector<uint8_t>& b, size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); }
inline void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
inline uint32_t GetU32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

}  // namespace sf2test
