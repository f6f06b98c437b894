/*
 * Saves sampler banks as SoundFont streams and checks the result at three levels. Written and
 * Parse expose the raw records, and Gens lists a zone's generators in file order, so exact
 * operators and amounts can be compared. SoundFont2WriterLoad reads bytes into a bank again, for
 * round trips within rounding. The last test has an external player list the presets of a source
 * bank and of its written copy. Generator operators appear as the plain numbers of the SoundFont
 * standard.
 */
#include "sampler/SoundFont2Writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "audio/AudioTestSupport.h"
#include "base/FileUtils.h"
#include "base/UiServices.h"
#include "sampler/SamplerBank.h"
#include "sampler/SoundFontFixtures.h"

using namespace sf2test;

namespace {

// The bank is not const because saving can change it: a bank without a name takes the title of its
// file.
std::vector<uint8_t> Written(TSamplerBank& bank) {
  TMemoryStream m;
  EXPECT_EQ(bank.SaveToStream(m, bank.FileName.empty() ? "out.sf2" : bank.FileName), 1);
  return m.Bytes();
}

TSoundFontFile Parse(const std::vector<uint8_t>& bytes) {
  // The stream ends with this function, so the returned object serves for its records; reading
  // sample data would need a stream again.
  TMemoryStream m(bytes);
  TSoundFontFile f;
  // An ASSERT macro cannot be used here, since it returns without a value. A failed load is
  // recorded and the caller goes on.
  EXPECT_TRUE(f.LoadFromStream(m)) << f.LastError();
  return f;
}

std::unique_ptr<TSamplerBank> SoundFont2WriterLoad(const std::vector<uint8_t>& bytes) {
  auto bank = std::make_unique<TSamplerBank>();
  TMemoryStream m(bytes);
  // A positive result means success here, whereas SaveToStream is checked for exactly 1.
  EXPECT_GT(bank->LoadFromStream(m, "back.sf2"), 0) << bank->LastError;
  return bank;
}

// The generators of one zone of a parsed file, as (operator, amount) pairs.
std::vector<std::pair<int, int>> Gens(const TSoundFontFile& f, bool preset, size_t bag) {
  const auto& bags = preset ? f.pbag : f.ibag;
  const auto& gens = preset ? f.pgen : f.igen;
  std::vector<std::pair<int, int>> out;
  // A zone's generators run from its own GenIndex up to that of the next bag. The index passed in
  // must therefore not be the terminal bag, which has no successor.
  for (size_t k = bags[bag].GenIndex; k < bags[bag + 1].GenIndex; ++k) out.push_back({gens[k].Oper, gens[k].Signed()});
  return out;
}

using P = std::pair<int, int>;

}  // namespace

TEST(SoundFont2Writer, EmptyBankHoldsOnlyTheTerminalRecords) {
  TSamplerBank bank;
  bank.FileName = "/banks/Empty One.sf2";
  auto bytes = Written(bank);
  EXPECT_EQ(bank.BankName, "Empty One");  // the file title, in the bank too
  TSoundFontFile f = Parse(bytes);
  EXPECT_EQ(f.Info.IfilMajor, 2);
  EXPECT_EQ(f.Info.IfilMinor, 11);
  EXPECT_EQ(f.Info.INAM, std::string("Empty One\0", 10));
  EXPECT_EQ(f.Info.ICMT, std::string(2, '\0'));  // empty texts are written, 2 bytes
  // Even without samples the data chunk holds 92 bytes, or 46 words.
  EXPECT_EQ(f.SampleDataEnd - f.SampleDataPos, 92);
  EXPECT_EQ(f.phdr.size(), 1u);
  EXPECT_EQ(TSoundFontFile::RecordName(f.phdr[0].Name), "EOP");
  EXPECT_EQ(f.inst.size(), 1u);
  EXPECT_EQ(f.shdr.size(), 1u);
  EXPECT_EQ(f.pbag.size(), 1u);
  EXPECT_EQ(f.pgen.size(), 1u);
  EXPECT_EQ(f.pmod.size(), 1u);
  EXPECT_EQ(f.imod.size(), 1u);
  // The RIFF size leaves out its own 8-byte header.
  EXPECT_EQ(GetU32(bytes, 4), bytes.size() - 8);
}

TEST(SoundFont2Writer, ZonesWriteOnlyWhatDiffersFromTheirDefaults) {
  ScopedHeadlessUi ui;
  auto bank = SoundFont2WriterLoad(SmallBank().Bytes());
  TSBPreset* preset = bank->Presets.Get(0);
  preset->SetName("");
  TSBPreset* second = bank->Presets.Add();
  second->SetName("A Name Of Twenty-Five Chars");
  second->SetProgram(1);
  TSBInstrument* piano = bank->Instruments.Get(0);
  // Zone 0 is the global zone, so index 1 is the first zone with a sample.
  TSBInstrumentZone* low = piano->Get(1);
  // A start 40000 values before the sample's loop start: coarse -2, fine 25536.
  low->Generators.OwnLoopPoints = 1;
  // The coarse unit is 32768, and rounding goes down so that the fine part is not negative: -2 *
  // 32768 + 25536 = -40000. The loop end equals the sample's own and so produces no generator.
  low->Generators.ZoneLoopStart = static_cast<int32_t>(low->Sample->Header.LoopStart) - 40000;
  low->Generators.ZoneLoopEnd = static_cast<int32_t>(low->Sample->Header.LoopEnd);
  auto bytes = Written(*bank);
  TSoundFontFile f = Parse(bytes);
  ASSERT_EQ(f.phdr.size(), 3u);
  EXPECT_EQ(TSoundFontFile::RecordName(f.phdr[0].Name), "Untitled Preset");
  // The cut name fills all 20 bytes and leaves no room for a zero, so the string is built with an
  // explicit length.
  EXPECT_EQ(std::string(f.phdr[1].Name, 20), "A Name Of Twenty-Fiv");
  EXPECT_EQ(Gens(f, true, 0), (std::vector<P>{{41, 0}}));  // preset zone at the not-set block
  EXPECT_EQ(f.phdr[1].BagIndex, f.phdr[2].BagIndex);       // no zone, no bag
  // The global zone: attack 500 ms only (sampleModes etc. only with a sample).
  EXPECT_EQ(Gens(f, false, 0), (std::vector<P>{{34, -1200}}));
  // The low zone repeats the global attack; its loop type in force is none.
  EXPECT_EQ(Gens(f, false, 1), (std::vector<P>{{43, 59 << 8}, {34, -1200}, {45, -2}, {2, 25536}, {53, 1}}));
  EXPECT_EQ(Gens(f, false, 2),
            (std::vector<P>{{43, 60 | (127 << 8)}, {48, 60}, {34, -1200}, {54, 1}, {53, 0}}));
}

// Save and read back: the same presets, zones and sample data within the rounding of the units.
TEST(SoundFont2Writer, ReadsBackEqualWithinRounding) {
  ScopedHeadlessUi ui;
  TSfBuilder b = SmallBank();
  // Replaces the high zone with one that uses many generators, so that filter, pan, envelope and
  // tuning amounts go through their unit conversions both ways.
  b.Instruments[0].Zones[2] = {Range(43, 60, 127), Gen(48, 60),  Gen(54, 1),  Gen(8, 9000),  Gen(9, 100),
                               Gen(17, -250),      Gen(26, 300), Gen(29, 500), Gen(22, -400), Gen(5, 30),
                               Gen(52, -13),       Gen(51, 2),   Gen(57, 4),   Gen(53, 1)};
  b.Presets[0].Zones = {{Gen(41, 0), Gen(48, 30), Gen(8, -1200), Gen(34, 600), Gen(17, 100)}};
  // The reference is the bank as first loaded, not the builder's amounts, so both sides of the
  // comparison are in the bank's own units.
  auto first = SoundFont2WriterLoad(b.Bytes());
  auto bytes = Written(*first);
  auto second = SoundFont2WriterLoad(bytes);
  ASSERT_EQ(second->Samples.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    TSBSample* a = first->Samples.Get(i);
    TSBSample* c = second->Samples.Get(i);
    EXPECT_EQ(a->Name(), c->Name());
    EXPECT_EQ(+a->Header.Length, +c->Header.Length);
    EXPECT_EQ(+a->Header.LoopStart, +c->Header.LoopStart);
    EXPECT_EQ(+a->Header.LoopEnd, +c->Header.LoopEnd);
    EXPECT_EQ(a->SampleRate(), c->SampleRate());
    EXPECT_TRUE(std::equal(a->Values(), a->Values() + a->Header.Length, c->Values()));
  }
  for (const auto& field : GeneratorFields()) {
    SCOPED_TRACE(field.Name);
    if (std::string(field.Name) == "ZoneSampleId") continue;  // samples are renumbered in list order
    // Reads one field by its table offset and widens it to double, which holds each of these types
    // exactly. The memcpy avoids a typed access through a byte pointer.
    auto value = [&](const TSBZoneGenerators& g) {
      const uint8_t* p = reinterpret_cast<const uint8_t*>(&g) + field.Offset;
      switch (field.Type) {
        case TSBFieldType::Float32: { float v; std::memcpy(&v, p, 4); return static_cast<double>(v); }
        case TSBFieldType::Int32: { int32_t v; std::memcpy(&v, p, 4); return static_cast<double>(v); }
        case TSBFieldType::UInt16: { uint16_t v; std::memcpy(&v, p, 2); return static_cast<double>(v); }
        case TSBFieldType::Int16: { int16_t v; std::memcpy(&v, p, 2); return static_cast<double>(v); }
        case TSBFieldType::UInt8: return static_cast<double>(*p);
        case TSBFieldType::Int8: return static_cast<double>(static_cast<int8_t>(*p));
      }
      return 0.0;
    };
    for (int z = 0; z < 3; ++z) {
      double a = value(first->Instruments.Get(0)->Get(z)->Generators);
      double c = value(second->Instruments.Get(0)->Get(z)->Generators);
      // The tolerance is relative plus a small absolute part for values near zero. For 500 it is
      // 500 * 0.002 + 0.002 = 1.002, while one timecent, a factor of 2^(1/1200), moves 500 by
      // about 0.29.
      EXPECT_NEAR(a, c, std::abs(a) * 0.002 + 0.002) << "instrument zone " << z;
    }
    double a = value(first->Presets.Get(0)->Get(0)->Generators);
    double c = value(second->Presets.Get(0)->Get(0)->Generators);
    EXPECT_NEAR(a, c, std::abs(a) * 0.002 + 0.002) << "preset zone";
  }
}

// Values beyond 16 bits saturate; indexes beyond 16 bits are refused.
TEST(SoundFont2Writer, AmountsSaturateAndOversizeBanksAreRefused) {
  ScopedHeadlessUi ui;
  auto bank = SoundFont2WriterLoad(SmallBank().Bytes());
  auto& g = bank->Instruments.Get(0)->Get(1)->Generators;
  g.Env1Sustain = -100.0f;   // (1 - -100) * 1000 = 101000
  g.Filter1Q = -50.0f;       // -48000
  g.KeyToEnv1Hold = NAN;     // no number: 0
  TSoundFontFile f = Parse(Written(*bank));
  auto gens = Gens(f, false, 1);
  auto find = [&](int oper) {
    for (auto [o, a] : gens)
      if (o == oper) return a;
    // The marker for a missing generator lies outside the 16-bit range, so it cannot be mistaken
    // for a written amount. The expected 0 for operator 39 thus proves that the generator is
    // there.
    return -99999;
  };
  EXPECT_EQ(find(37), 32767);
  EXPECT_EQ(find(9), -32768);
  EXPECT_EQ(find(39), 0);

  // 65,536 and more generators on one side cannot be indexed by the bags.
  TSamplerBank big;
  TSBInstrument* ins = big.Instruments.Add();
  // Four fields are set in each zone, giving 16400 * 4 = 65600 generators, more than a 16-bit
  // index can reach. The 16400 bags themselves would still fit.
  for (int z = 0; z < 16400; ++z) {
    auto& zg = ins->AddZone()->Generators;
    // Starting from the defaults keeps the count predictable, since only differing fields are
    // written.
    zg = SoundFontDefaultGenerators();
    zg.Env1Attack = 5;
    zg.Env1Decay = 5;
    zg.Env1Release = 5;
    zg.KeyLow = 1;
  }
  TMemoryStream m;
  // An oversize bank is reported by exception, not by the return value.
  EXPECT_THROW(big.SaveToStream(m, "big.sf2"), ESoundFontWrite);
}

// A written General MIDI bank lists the same presets in the reference player.
TEST(SoundFont2Writer, ReferencePlayerListsTheSamePresets) {
  const char* source = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  if (FileSizeOf(source) <= 0) GTEST_SKIP() << "not installed (scripts/setup installs it)";
  ScopedHeadlessUi ui;
  audiotest::TTempDir dir;
  TSamplerBank bank;
  {
    TFileStream f(source, TFileMode::OpenRead);
    ASSERT_GT(bank.LoadFromStream(f, source), 0);
  }
  const std::string out = dir / "copy.sf2";
  {
    TFileStream f(out, TFileMode::Create);
    ASSERT_EQ(bank.SaveToStream(f, out), 1);
    // The copy must be complete on disk before another process opens it.
    f.Close();
  }
  // Runs the player without MIDI input or shell and feeds it a command file that lists the presets
  // of the first font. Only lines shaped like "000-000 Name" are kept, so banners do not disturb
  // the comparison. If the pipe cannot be opened, the result is empty.
  auto list = [](const std::string& file) {
    std::string cmd = "printf 'inst 1\\nquit\\n' > /tmp/zarvo-sf2w-inst.txt && fluidsynth -n -i -a file -o "
                      "audio.file.name=/dev/null -f /tmp/zarvo-sf2w-inst.txt '" + file + "' 2>/dev/null";
    std::string text;
    if (FILE* pipe = popen(cmd.c_str(), "r")) {
      char buf[512];
      while (std::fgets(buf, sizeof buf, pipe))
        if (std::isdigit(static_cast<unsigned char>(buf[0])) && buf[3] == '-') text += buf;
      pclose(pipe);
    }
    return text;
  };
  // The source is listed first: an empty list here means there is no usable player. Past this
  // point an empty list for the copy counts as a failure.
  std::string theirs = list(source);
  if (theirs.empty()) GTEST_SKIP() << "fluidsynth not available";
  EXPECT_EQ(list(out), theirs);
  TSamplerBank back;
  TFileStream f(out, TFileMode::OpenRead);
  ASSERT_GT(back.LoadFromStream(f, out), 0) << back.LastError;
  EXPECT_EQ(back.Presets.Count(), bank.Presets.Count());
  EXPECT_EQ(back.Samples.Count(), bank.Samples.Count());
}
