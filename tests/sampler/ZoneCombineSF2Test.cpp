/*
 * Works out twice what each zone pair of bank 0, program 0 yields for key 60 at velocity 100, and
 * requires both results to agree byte for byte. One route loads the file into TSamplerBank and
 * calls CombineForNote. The other takes raw records from THydra, groups them with ZonesOf, decides
 * with Sounds whether a pair should play, and joins its own blocks with CombineGenerators. The
 * routes are matched by zone position, so both leave global zones out of the count.
 * PrepareZoneEvaluation runs before the first combination.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "base/Streams.h"
#include "base/UiServices.h"
#include "sampler/SamplerBank.h"
#include "sampler/SoundFont2.h"
#include "sampler/SoundFont2Import.h"
#include "sampler/ZoneEval.h"

// The combined blocks of a real General MIDI bank against the file's own
// generator lists, read here by a walk of the RIFF tree that shares nothing
// with the bank reader.

namespace {

const char* const kFile = "/usr/share/sounds/sf2/TimGM6mb.sf2";

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// The upper half is widened before the shift; as a promoted int it would overflow from 0x8000 up.
uint32_t U32(const uint8_t* p) { return U16(p) | static_cast<uint32_t>(U16(p + 2)) << 16; }

using TGens = std::vector<TsfGenList>;

// The hydra records the combination needs: zone bags and their generators.
struct THydra {
  struct THeader {
    uint16_t Program, Bank, Bag;
  };
  // The last record of each list is the format's terminator. It stays in, because its Bag marks
  // where the last real item ends.
  std::vector<THeader> Presets, Instruments;  // Instruments: Bag only
  std::vector<uint16_t> PresetBagGen, InstBagGen;
  TGens PresetGens, InstGens;

  bool Read(const std::vector<uint8_t>& f) {
    if (f.size() < 12 || std::memcmp(f.data(), "RIFF", 4) != 0 || std::memcmp(f.data() + 8, "sfbk", 4) != 0)
      return false;
    std::map<std::string, std::pair<size_t, size_t>> chunks;  // pdta sub-chunk -> (offset, size)
    for (size_t pos = 12; pos + 8 <= f.size();) {
      size_t size = U32(f.data() + pos + 4);
      if (std::memcmp(f.data() + pos, "LIST", 4) == 0 && std::memcmp(f.data() + pos + 8, "pdta", 4) == 0) {
        for (size_t q = pos + 12; q + 8 <= pos + 8 + size && q + 8 <= f.size();) {
          size_t n = U32(f.data() + q + 4);
          chunks[std::string(reinterpret_cast<const char*>(f.data() + q), 4)] = {q + 8, n};
          // Chunk bodies are padded to an even length and the size field leaves the pad byte out:
          // a body of 5 bytes moves the walk by 8 + 5 + 1 = 14.
          q += 8 + n + (n & 1);
        }
      }
      pos += 8 + size + (size & 1);
    }
    for (const char* id : {"phdr", "pbag", "pgen", "inst", "ibag", "igen"})
      if (!chunks.count(id) || chunks[id].first + chunks[id].second > f.size()) return false;
    auto records = [&](const char* id, size_t len, auto each) {
      auto [at, size] = chunks[id];
      for (size_t r = 0; r + len <= size; r += len) each(f.data() + at + r);
    };
    // A preset header is a 20-byte name followed by program, bank and first bag index; an
    // instrument header has just the bag index after its name.
    records("phdr", 38, [&](const uint8_t* p) { Presets.push_back({U16(p + 20), U16(p + 22), U16(p + 24)}); });
    records("inst", 22, [&](const uint8_t* p) { Instruments.push_back({0, 0, U16(p + 20)}); });
    records("pbag", 4, [&](const uint8_t* p) { PresetBagGen.push_back(U16(p)); });
    records("ibag", 4, [&](const uint8_t* p) { InstBagGen.push_back(U16(p)); });
    records("pgen", 4, [&](const uint8_t* p) { PresetGens.push_back({U16(p), U16(p + 2)}); });
    records("igen", 4, [&](const uint8_t* p) { InstGens.push_back({U16(p), U16(p + 2)}); });
    return true;
  }
};

// The zones of one preset or instrument: generator lists, the global zone's first when present.
struct TZones {
  TGens Global;
  std::vector<TGens> Zones;
};

// Zone b owns generators bagGen[b] up to bagGen[b + 1], so bagEnd itself must be a valid index,
// which the terminator bag provides. A zone counts when its last generator is the terminal one; a
// first zone without it becomes Global, a later one is dropped. Lists in Zones are therefore never
// empty, and back() holds the linked instrument or sample index.
TZones ZonesOf(uint16_t bagBegin, uint16_t bagEnd, const std::vector<uint16_t>& bagGen, const TGens& gens,
               uint16_t terminal) {
  TZones out;
  for (uint16_t b = bagBegin; b < bagEnd; ++b) {
    TGens list(gens.begin() + bagGen[b], gens.begin() + bagGen[b + 1]);
    bool hasTerminal = !list.empty() && list.back().Oper == terminal;
    if (hasTerminal)
      out.Zones.push_back(list);
    else if (b == bagBegin)
      out.Global = list;
  }
  return out;
}

// The zone's list is scanned after the global one and the last match wins, so a local range
// replaces the global one instead of intersecting it: global 0..60 with zone 48..127 accepts 100.
// Without a range generator 0..127 applies.
bool InRange(const TGens& global, const TGens& zone, uint16_t oper, int value) {
  int lo = 0, hi = 127;
  for (const TGens* l : {&global, &zone})
    for (const TsfGenList& g : *l)
      if (g.Oper == oper) lo = g.Lo(), hi = g.Hi();
  return value >= lo && value <= hi;
}

bool Sounds(const TGens& global, const TGens& zone, int key, int velocity) {
  return InRange(global, zone, 43, key) && InRange(global, zone, 44, velocity);
}

// Start, end and loop offsets of the sample, in their fine and coarse forms.
bool IsAddress(uint16_t oper) {
  switch (oper) {
    case 0: case 1: case 2: case 3: case 4: case 12: case 45: case 50: return true;
    default: return false;
  }
}

size_t FieldSize(TSBFieldType t) {
  switch (t) {
    case TSBFieldType::Float32: case TSBFieldType::Int32: return 4;
    case TSBFieldType::UInt16: case TSBFieldType::Int16: return 2;
    default: return 1;
  }
}

}  // namespace

TEST(ZoneCombineSF2, PianoMiddleCBlocksFollowTheFileGenerators) {
  if (!std::filesystem::exists(kFile)) GTEST_SKIP() << kFile << " is not installed";
  ScopedHeadlessUi ui;
  std::ifstream in(kFile, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  THydra h;
  ASSERT_TRUE(h.Read(bytes));

  TSamplerBank bank;
  bank.FileName = kFile;
  TMemoryStream stream(bytes);
  ASSERT_GT(bank.LoadFromStream(stream, kFile), 0) << bank.LastError;
  PrepareZoneEvaluation();

  constexpr int kKey = 60, kVelocity = 100;
  // The search stops short of the terminator record, so that pi + 1 can close the preset's bag
  // range.
  size_t pi = 0;
  while (pi + 1 < h.Presets.size() && (h.Presets[pi].Bank != 0 || h.Presets[pi].Program != 0)) ++pi;
  ASSERT_LT(pi + 1, h.Presets.size()) << "no bank 0 program 0 in the file";
  TZones presetZones = ZonesOf(h.Presets[pi].Bag, h.Presets[pi + 1].Bag, h.PresetBagGen, h.PresetGens, 41);

  TSBPreset* preset = nullptr;
  for (const auto& p : bank.Presets)
    if (p->MidiBank == 0 && p->Program == 0) preset = p.get();
  ASSERT_NE(preset, nullptr);
  std::vector<TSBPresetZone*> bankZones;
  for (const auto& z : *preset)
    if (z && !z->IsGlobal) bankZones.push_back(z.get());
  ASSERT_EQ(bankZones.size(), presetZones.Zones.size());

  int sounding = 0;
  for (size_t pz = 0; pz < presetZones.Zones.size(); ++pz) {
    const TGens& pGens = presetZones.Zones[pz];
    TSBPresetZone& zone = *bankZones[pz];
    const uint16_t instIndex = pGens.back().Amount;
    ASSERT_LT(instIndex + 1u, h.Instruments.size());
    TZones instZones = ZonesOf(h.Instruments[instIndex].Bag, h.Instruments[instIndex + 1].Bag, h.InstBagGen,
                               h.InstGens, 53);
    ASSERT_NE(zone.Instrument, nullptr);
    TSBZoneGenerators presetBlock = NotSetGenerators();
    // Global first, zone second: a generator present in both ends with the zone's value. 41 is the
    // link to the instrument and not a value to combine.
    for (const TGens* l : {static_cast<const TGens*>(&presetZones.Global), &pGens})
      for (const TsfGenList& g : *l)
        if (g.Oper != 41) ApplyPresetGenerator(presetBlock, g);

    int iz = 0;
    // index runs over the full list, as CombineForNote expects, while iz counts the non-global
    // zones that ZonesOf returned.
    for (int index = 0; index < zone.Instrument->Count(); ++index) {
      const TSBInstrumentZone* bankInstZone = zone.Instrument->Get(index);
      if (bankInstZone->IsGlobal) continue;
      ASSERT_LT(iz, static_cast<int>(instZones.Zones.size()));
      const TGens& iGens = instZones.Zones[static_cast<size_t>(iz++)];
      SCOPED_TRACE("preset zone " + std::to_string(pz) + ", instrument zone " + std::to_string(iz - 1));

      const bool expectSound = Sounds(presetZones.Global, pGens, kKey, kVelocity) &&
                               Sounds(instZones.Global, iGens, kKey, kVelocity);
      TSBZoneGenerators combined{};
      const TSBZoneGenerators* got = CombineForNote(zone, index, kKey, kVelocity, combined) ? &combined : nullptr;
      ASSERT_EQ(got != nullptr, expectSound);
      if (!got) continue;
      ++sounding;

      TSBZoneGenerators instBlock = SoundFontDefaultGenerators();
      bool loopGiven = false;
      for (const TGens* l : {static_cast<const TGens*>(&instZones.Global), &iGens})
        for (const TsfGenList& g : *l) {
          if (g.Oper == 53 || IsAddress(g.Oper)) continue;
          if (g.Oper == 54) loopGiven = true;
          ApplyInstrumentGenerator(instBlock, g);
        }
      instBlock.ZoneSampleId = iGens.back().Amount;  // the sample's header record
      // A zone without generator 54 is still expected to carry its own loop type, with value 0.
      if (!loopGiven) instBlock.OwnLoopType = 1, instBlock.ZoneLoopType = 0;
      // Address offsets are limited to the sample's data by the import; only those are taken over.
      instBlock.OwnLoopPoints = bankInstZone->Generators.OwnLoopPoints;
      instBlock.ZoneLoopStart = bankInstZone->Generators.ZoneLoopStart;
      instBlock.ZoneLoopEnd = bankInstZone->Generators.ZoneLoopEnd;
      instBlock.OwnSampleOffsets = bankInstZone->Generators.OwnSampleOffsets;
      instBlock.SampleStartOffset = bankInstZone->Generators.SampleStartOffset;
      instBlock.SampleEndOffset = bankInstZone->Generators.SampleEndOffset;

      TSBZoneGenerators want;
      CombineGenerators(presetBlock, instBlock, bank.DoubleVolume, want);
      // Comparing field by field first puts the name of a differing field in the failure message;
      // the whole-block compare below also covers bytes outside the table.
      for (const TSBGeneratorField& f : GeneratorFields()) {
        const size_t size = FieldSize(f.Type);
        EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(got) + f.Offset,
                              reinterpret_cast<const uint8_t*>(&want) + f.Offset, size),
                  0)
            << f.Name;
      }
      EXPECT_EQ(std::memcmp(got, &want, sizeof want), 0);
    }
    // Catches zones that the file has and the bank lacks.
    EXPECT_EQ(iz, static_cast<int>(instZones.Zones.size()));
  }
  // Without a sounding pair, the block comparisons above would never have run.
  EXPECT_GT(sounding, 0);
}
