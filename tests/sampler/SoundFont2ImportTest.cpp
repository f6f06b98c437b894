#include "sampler/SoundFont2Import.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>

#include "audio/AudioTestSupport.h"
#include "base/FileUtils.h"
#include "base/NumberHelpers.h"
#include "base/UiServices.h"
#include "dsp/DSPCurves.h"
#include "sampler/SamplerBank.h"
#include "sampler/SoundFontFixtures.h"
#include "sampler/ZoneEval.h"

using namespace sf2test;
using Kind = HeadlessUiServices::TCallKind;

namespace {

std::unique_ptr<TSamplerBank> Import(const std::vector<uint8_t>& bytes, bool expectOk = true) {
  auto bank = std::make_unique<TSamplerBank>();
  bank->FileName = "test.sf2";
  TMemoryStream m(bytes);
  EXPECT_EQ(bank->LoadFromStream(m, "test.sf2") > 0, expectOk) << bank->LastError;
  return bank;
}

TSBSample* SampleNamed(TSamplerBank& b, const std::string& name) { return b.Samples.FindByName(name); }

// The small bank with `count` more samples named prefix + k, of base + k x step values each.
std::vector<uint8_t> WithLongSamples(const std::string& prefix, int count, size_t base, size_t step) {
  TSfBuilder b = SmallBank();
  for (int k = 0; k < count; ++k) {
    TSfBuilder::TSample s;
    s.Name = prefix + std::to_string(k);
    s.Data.resize(base + step * static_cast<size_t>(k));
    for (size_t i = 0; i < s.Data.size(); ++i) s.Data[i] = static_cast<int16_t>(i * 7919 + k * 131);
    s.LoopStart = 100;
    s.LoopEnd = 4000;
    b.Samples.push_back(std::move(s));
  }
  return b.Bytes();
}

std::string WriteBankFile(const std::string& file, const std::vector<uint8_t>& bytes) {
  TFileStream out(file, TFileMode::Create);
  out.WriteBuffer(bytes.data(), bytes.size());
  return file;
}

// The bank from the file with its samples left there.
bool LoadDeferred(TSamplerBank& bank, const std::string& file) {
  bank.FileName = file;
  TFileStream in(file, TFileMode::OpenRead);
  const TDeferredSampleLoading defer;
  const bool loaded = bank.LoadFromStream(in, file) > 0;
  EXPECT_TRUE(loaded) << bank.LastError;
  return loaded;
}

// A bank of long samples in a file of its own, imported whole, and loaded
// again from the file with its samples left there.
struct TDeferredBank {
  TDeferredBank(int samples, const std::string& name)
      : Bytes(WithLongSamples("Long ", samples, 30000, 1000)), File(WriteBankFile(Dir / name, Bytes)),
        Full(Import(Bytes)) {
    Loaded = LoadDeferred(Later, File);
  }
  std::vector<uint8_t> Bytes;
  audiotest::TTempDir Dir;
  std::string File;
  std::unique_ptr<TSamplerBank> Full;
  TSamplerBank Later;
  bool Loaded = false;
};

}  // namespace

TEST(SoundFont2Import, SmallBankBecomesSamplesInstrumentsAndPresets) {
  ScopedHeadlessUi ui;
  auto bank = Import(SmallBank().Bytes());
  EXPECT_EQ(bank->BankName, "Small Bank");
  EXPECT_EQ(bank->SoundEngine, "EMU8000");
  EXPECT_EQ(bank->Comments, "");  // missing texts empty the bank's
  ASSERT_EQ(bank->Samples.Count(), 2);
  // Ordered by name; ids are the record indexes.
  EXPECT_EQ(bank->Samples.Get(0)->Name(), "High");
  EXPECT_EQ(+bank->Samples.Get(0)->Header.SampleId, 1);
  TSBSample* high = bank->Samples.Get(0);
  EXPECT_EQ(+high->Header.Length, 64u);
  EXPECT_EQ(+high->Header.LoopStart, 8u);
  EXPECT_EQ(+high->Header.LoopEnd, 56u);
  EXPECT_EQ(+high->Header.RootKey, 72);
  EXPECT_EQ(+high->Header.PitchCorrection, -7);
  EXPECT_EQ(high->SampleRate(), 44100u);
  EXPECT_FLOAT_EQ(+high->Header.Scale, 1.0f / 32768);
  EXPECT_EQ(high->Values()[63], -3150);
  // The values after the end lead into silence.
  EXPECT_LT(high->Values()[64], 0);
  EXPECT_GT(high->Values()[64], -3150);
  EXPECT_LT(std::abs(high->Values()[78]), 300);
  for (uint32_t k = 79; k < 64 + kSampleGuardValues; ++k) EXPECT_EQ(high->Values()[k], 0) << k;
  EXPECT_EQ(+high->Header.LoopType, 1);  // a zone of it has sampleModes

  ASSERT_EQ(bank->Instruments.Count(), 1);
  TSBInstrument* piano = bank->Instruments.Get(0);
  ASSERT_EQ(piano->Count(), 3);
  TSBInstrumentZone* global = piano->Get(0);
  EXPECT_TRUE(global->IsGlobal);
  EXPECT_EQ(global->Name, "Global");
  EXPECT_EQ(+global->Generators.Env1Attack, 500);
  TSBInstrumentZone* low = piano->Get(1);
  EXPECT_EQ(low->Sample, SampleNamed(*bank, "Low"));
  EXPECT_EQ(low->Name, "Low");
  EXPECT_EQ(+low->Generators.Env1Attack, 500);  // starts from the global block
  EXPECT_EQ(+low->Generators.KeyHigh, 59);
  EXPECT_EQ(+low->Generators.OwnLoopType, 1);  // no sampleModes: plays without loop
  EXPECT_EQ(+low->Generators.ZoneLoopType, 0);
  TSBInstrumentZone* hi = piano->Get(2);
  EXPECT_EQ(+hi->Generators.ZoneLoopType, 1);
  EXPECT_FLOAT_EQ(+hi->Generators.Volume, static_cast<float>(ApplyCurve1(1 - 60 / 1440.0)));

  ASSERT_EQ(bank->Presets.Count(), 1);
  TSBPreset* grand = bank->Presets.Get(0);
  EXPECT_EQ(grand->Name, "Grand");
  ASSERT_EQ(grand->Count(), 1);
  EXPECT_EQ(grand->Get(0)->Instrument, piano);
  EXPECT_EQ(ui->Count(Kind::Error), 0u);
}

// Generator conversions of instrument and preset zones (amount -> field).
TEST(SoundFont2Import, GeneratorUnits) {
  struct TCase {
    uint16_t Oper;
    int Amount;
    bool Preset;
    std::function<double(const TSBZoneGenerators&)> Field;
    double Expected;
  };
  const TCase cases[] = {
      {37, 1440, false, [](auto& g) { return g.Env1Sustain; }, 0.0},
      {37, 0, false, [](auto& g) { return g.Env1Sustain; }, 1.0},
      {37, -200, false, [](auto& g) { return g.Env1Sustain; }, 1.0},
      {29, 1440, false, [](auto& g) { return g.Env2Sustain; }, 1 - 1.44},  // not limited
      {34, 0, false, [](auto& g) { return g.Env1Attack; }, 1000},
      {34, -12000, false, [](auto& g) { return g.Env1Attack; }, 1},
      {34, 32767, false, [](auto& g) { return g.Env1Attack; }, 2147483647.0},  // saturates, never wraps
      {8, 14000, false, [](auto& g) { return g.Filter1Cutoff; }, 20000},
      {8, 6900, false, [](auto& g) { return g.Filter1Cutoff; }, AbsCentsToHz(6900)},
      {9, 2000, false, [](auto& g) { return g.Filter1Q; }, 0.999},
      {17, -500, false, [](auto& g) { return g.Pan; }, 0.0},
      {17, 250, true, [](auto& g) { return g.Pan; }, 0.25},
      {48, -400, false, [](auto& g) { return g.Volume; }, ApplyCurve1(1.0)},  // attenuation below 0 limited
      {48, 2000, false, [](auto& g) { return g.Volume; }, ApplyCurve1(0.0)},
      {48, 720, true, [](auto& g) { return g.Volume; }, -0.5},
      {8, 9000, true, [](auto& g) { return g.Filter1Cutoff; }, 7973},
      {8, -1200, true, [](auto& g) { return g.Filter1Cutoff; }, -1200},  // preset zones keep cents, not Hz
      {8, 6900, true, [](auto& g) { return g.Filter1Cutoff; }, 6900},
      {37, -2000, true, [](auto& g) { return g.Env1Sustain; }, 1.0},
      {22, 0, false, [](auto& g) { return g.Lfo1Rate; }, FreqToNoteSingle(8.176f)},
      {52, -50, false, [](auto& g) { return g.FineTune; }, -0.5},
      {51, -12, false, [](auto& g) { return g.CoarseTune; }, -12},
      {58, 64, false, [](auto& g) { return g.ZoneRootKey; }, 64},
      {56, 50, false, [](auto& g) { return g.ScaleTuning; }, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "generator " << c.Oper << " amount " << c.Amount << (c.Preset ? " preset" : ""));
    TSBZoneGenerators g = c.Preset ? NotSetGenerators() : SoundFontDefaultGenerators();
    TsfGenList gen = Gen(c.Oper, c.Amount);
    if (c.Preset)
      ApplyPresetGenerator(g, gen);
    else
      ApplyInstrumentGenerator(g, gen);
    EXPECT_NEAR(c.Field(g), c.Expected, std::abs(c.Expected) * 1e-5 + 1e-5);
  }
}

TEST(SoundFont2Import, ZoneLoopOffsets) {
  struct TCase {
    const char* Name;
    std::vector<TsfGenList> Gens;
    int32_t Start, End;
    bool Own;
  };
  // The looped sample "High" loops 8..56 of 64 values.
  const TCase cases[] = {
      {"end -1", {Gen(3, -1)}, 8, 55, true},
      {"end before start falls back", {Gen(2, 30), Gen(3, -30)}, 8, 56, true},
      {"coarse start far outside falls back", {Gen(45, 3)}, 8, 56, true},
      {"end past the sample falls back", {Gen(3, 20)}, 8, 56, true},
      {"no offsets", {}, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ScopedHeadlessUi ui;
    TSfBuilder b = SmallBank();
    auto zone = c.Gens;
    zone.push_back(Gen(54, 1));
    zone.push_back(Gen(53, 1));
    b.Instruments[0].Zones = {zone};
    auto bank = Import(b.Bytes());
    auto& g = bank->Instruments.Get(0)->Get(0)->Generators;
    EXPECT_EQ(+g.OwnLoopPoints, c.Own ? 1 : 0);
    EXPECT_EQ(+g.ZoneLoopStart, c.Start);
    EXPECT_EQ(+g.ZoneLoopEnd, c.End);
  }
}

TEST(SoundFont2Import, ZonesWithoutSampleOrInstrument) {
  ScopedHeadlessUi ui;
  TSfBuilder b = SmallBank();
  // sampleID 9 names nothing: a first zone of this kind is the global zone ("GlobalZone" renamed
  // "Global"); once a sample was seen, a zone without one is dropped.
  b.Instruments[0].Zones = {{Gen(53, 9), Gen(36, 0)}, {Gen(53, 0)}, {Gen(36, 0)}, {Gen(53, 1)}};
  b.Presets[0].Zones = {{Gen(41, 0)}, {Gen(41, 7)}, {Gen(41, 0), Range(43, 0, 60)}};
  auto bank = Import(b.Bytes());
  TSBInstrument* ins = bank->Instruments.Get(0);
  ASSERT_EQ(ins->Count(), 3);
  EXPECT_TRUE(ins->Get(0)->IsGlobal);
  EXPECT_EQ(ins->Get(0)->Name, "Global");
  EXPECT_EQ(+ins->Get(1)->Generators.Env1Decay, 1000);
  TSBPreset* p = bank->Presets.Get(0);
  ASSERT_EQ(p->Count(), 2);
  EXPECT_EQ(+p->Get(1)->Generators.KeyHigh, 60);
}

// Links between stereo halves end up as sample numbers; a link to no sample is ignored.
TEST(SoundFont2Import, StereoLinks) {
  ScopedHeadlessUi ui;
  TSfBuilder b = SmallBank();
  b.Samples[0].Type = 4;
  b.Samples[0].Link = 1;
  b.Samples[1].Type = 2;
  b.Samples[1].Link = 0;
  auto bank = Import(b.Bytes());
  EXPECT_EQ(+SampleNamed(*bank, "Low")->Header.SampleLink, 1);
  EXPECT_EQ(+SampleNamed(*bank, "High")->Header.SampleLink, 0);
  EXPECT_EQ(+SampleNamed(*bank, "High")->Header.SampleType, 2);

  b.Samples[1].Link = 700;
  b.Samples[0].Type = 1;
  auto broken = Import(b.Bytes());
  EXPECT_EQ(+SampleNamed(*broken, "High")->Header.SampleType, 1);
  EXPECT_EQ(broken->Presets.Count(), 1);
}

// A bank file is read by several threads at once: it loads exactly as the
// same bytes do from memory, every value, guard and smoothed tail included.
TEST(SoundFont2Import, FileReadByThreadsMatchesMemory) {
  ScopedHeadlessUi ui;
  // Enough data for several reader threads, in samples of unequal lengths.
  const std::vector<uint8_t> bytes = WithLongSamples("Big ", 40, 500000, 9000);
  audiotest::TTempDir dir;
  const std::string file = WriteBankFile(dir / "big.sf2", bytes);
  auto fromMemory = Import(bytes);
  TSamplerBank fromFile;
  fromFile.FileName = file;
  TFileStream in(file, TFileMode::OpenRead);
  ASSERT_GT(fromFile.LoadFromStream(in, file), 0) << fromFile.LastError;
  ASSERT_EQ(fromFile.Samples.Count(), 42);
  ASSERT_EQ(fromFile.Samples.Count(), fromMemory->Samples.Count());
  for (int i = 0; i < fromFile.Samples.Count(); ++i) {
    const TSBSample& f = *fromFile.Samples.Get(i);
    const TSBSample& m = *fromMemory->Samples.Get(i);
    SCOPED_TRACE(f.Name());
    EXPECT_EQ(std::memcmp(&f.Header, &m.Header, sizeof f.Header), 0);
    ASSERT_EQ(f.Data.size(), f.Header.Length + kSampleGuardValues);
    EXPECT_TRUE(f.Data == m.Data);
  }
  EXPECT_EQ(fromFile.Presets.Count(), fromMemory->Presets.Count());
  EXPECT_EQ(ui->Count(Kind::Error), 0u);
}

// A bank loaded for one render leaves the values in the file: each sample is
// read when asked for and then holds what a full load gives. A file cut
// short meanwhile gives silence where it ends, never a read past it.
TEST(SoundFont2Import, DeferredSamplesReadLaterAsAFullLoadReadsThem) {
  ScopedHeadlessUi ui;
  TDeferredBank bank(3, "deferred.sf2");
  ASSERT_TRUE(bank.Loaded);
  TSamplerBank& later = bank.Later;
  const auto& full = bank.Full;
  const std::string& file = bank.File;
  ASSERT_EQ(later.Samples.Count(), full->Samples.Count());
  for (int i = 0; i < later.Samples.Count(); ++i) {
    TSBSample& s = *later.Samples.Get(i);
    SCOPED_TRACE(s.Name());
    EXPECT_GE(s.DeferredPos, 0);
    EXPECT_TRUE(s.Data.empty());
    EXPECT_TRUE(LoadDeferredSample(s));
    EXPECT_EQ(s.DeferredPos, -1);
    EXPECT_TRUE(s.Data == full->Samples.Get(i)->Data);
    EXPECT_TRUE(LoadDeferredSample(s)) << "a second call reads nothing";
  }

  // Loaded again, then the file is cut in the middle of the last sample.
  TSamplerBank cut;
  ASSERT_TRUE(LoadDeferred(cut, file));
  TSBSample& last = *cut.Samples.FindByName("Long 2");
  const TSBSample& whole = *full->Samples.FindByName("Long 2");
  const int64_t keep = last.DeferredPos + 2000;  // the first 1000 values
  ASSERT_EQ(::truncate(file.c_str(), keep), 0);
  EXPECT_FALSE(LoadDeferredSample(last));
  ASSERT_EQ(last.Data.size(), last.Header.Length + kSampleGuardValues);
  EXPECT_TRUE(std::equal(last.Data.begin(), last.Data.begin() + 900, whole.Data.begin()));
  EXPECT_TRUE(std::all_of(last.Data.begin() + 1000, last.Data.end(), [](int16_t v) { return v == 0; }));
  EXPECT_EQ(ui->Count(Kind::Error), 0u);
}

// Notes starting on several threads read the samples they play at once,
// often the same one: each is read once, whole, whoever comes first.
TEST(SoundFont2Import, DeferredSamplesReadOnSeveralThreadsAtOnce) {
  ScopedHeadlessUi ui;
  TDeferredBank bank(4, "shared.sf2");
  ASSERT_TRUE(bank.Loaded);
  TSamplerBank& later = bank.Later;
  std::vector<std::thread> threads;
  std::atomic<int> failed{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Each thread in its own order, so that they meet on every sample.
      for (int k = 0; k < later.Samples.Count(); ++k) {
        TSBSample& s = *later.Samples.Get((k + t) % later.Samples.Count());
        if (!LoadDeferredSample(s) || SampleDeferred(s)) ++failed;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failed.load(), 0);
  for (int i = 0; i < later.Samples.Count(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(later.Samples.Get(i)->Data == bank.Full->Samples.Get(i)->Data);
  }
}

// Hostile files: clear refusals, or loads that stay inside the data.
TEST(SoundFont2Import, HostileFiles) {
  struct TCase {
    const char* Name;
    std::function<void(TSfBuilder&)> Build;
    std::function<void(TSoundFontFile&)> Hydra;
    std::function<void(std::vector<uint8_t>&)> Bytes;
    const char* Error;  // null: loads
  };
  const TCase cases[] = {
      {"other RIFF form", nullptr, nullptr, [](auto& b) { std::memcpy(b.data() + 8, "sfbx", 4); }, "no SoundFont 2"},
      {"no hydra", nullptr, nullptr, [](auto& b) { std::memcpy(b.data() + FindChunk(b, "pdta"), "xdta", 4); },
       "no preset data"},
      {"compressed samples", [](auto& b) { b.Samples[0].Type = 1 | kSfSampleCompressed; }, nullptr, nullptr,
       "SoundFont 3"},
      {"version 3", [](auto& b) { b.Info.IfilMajor = 3; }, nullptr, nullptr, "SoundFont 3"},
      {"bag index past the bags", nullptr, [](auto& h) { h.inst[0].BagIndex = 70; }, nullptr, "points past"},
      {"truncated", nullptr, nullptr, [](auto& b) { b.resize(b.size() / 2); }, "no preset data"},
      {"sample end before start", nullptr, [](auto& h) { h.shdr[0].End = 3; }, nullptr, nullptr},
      {"loops outside", nullptr,
       [](auto& h) {
         h.shdr[1].LoopStart = 0;
         h.shdr[1].LoopEnd = 0xFFFFFFF0u;
       },
       nullptr, nullptr},
      {"program 300", [](auto& b) { b.Presets[0].Program = 300; }, nullptr, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ScopedHeadlessUi ui;
    TSfBuilder b = SmallBank();
    if (c.Build) c.Build(b);
    std::vector<int16_t> words;
    TSoundFontFile h = b.Hydra(words);
    if (c.Hydra) c.Hydra(h);
    TMemoryStream m;
    WriteSoundFontChunks(m, h, words);
    auto bytes = m.Bytes();
    if (c.Bytes) c.Bytes(bytes);
    auto bank = Import(bytes, c.Error == nullptr);
    if (c.Error) {
      EXPECT_NE(bank->LastError.find(c.Error), std::string::npos) << bank->LastError;
      EXPECT_NE(bank->LastError.find("test.sf2"), std::string::npos);
      EXPECT_EQ(ui->Count(Kind::Error), 1u);
      EXPECT_EQ(bank->Samples.Count() + bank->Instruments.Count() + bank->Presets.Count(), 0);
      continue;
    }
    for (const auto& s : bank->Samples) {
      EXPECT_LE(+s->Header.LoopEnd, +s->Header.Length);
      EXPECT_LE(+s->Header.LoopStart, +s->Header.LoopEnd);
      EXPECT_GE(s->Data.size(), +s->Header.Length + kSampleGuardValues);
    }
  }
  ScopedHeadlessUi ui;
  TSfBuilder b = SmallBank();
  b.Presets[0].Program = 300;
  auto bank = Import(b.Bytes());
  EXPECT_EQ(bank->Presets.Get(0)->Program, 300);
  for (const auto& mb : bank->MidiBanks)
    for (TSBPreset* p : mb->Presets) EXPECT_NE(p, bank->Presets.Get(0));
}

// The distribution's General MIDI banks load whole and list the presets
// another SoundFont player lists.
TEST(SoundFont2Import, DistributionBanksMatchTheReferencePlayer) {
  struct TCase {
    const char* File;
    int Presets, Instruments, Samples;
  };
  for (const TCase& c : {TCase{"/usr/share/sounds/sf2/TimGM6mb.sf2", 136, 210, 520},
                         TCase{"/usr/share/sounds/sf2/FluidR3_GM.sf2", 189, 193, 1418}}) {
    SCOPED_TRACE(c.File);
    if (FileSizeOf(c.File) <= 0) GTEST_SKIP() << "not installed (scripts/setup installs it)";
    ScopedHeadlessUi ui;
    TSamplerBank bank;
    TFileStream f(c.File, TFileMode::OpenRead);
    ASSERT_GT(bank.LoadFromStream(f, c.File), 0) << bank.LastError;
    EXPECT_EQ(bank.Presets.Count(), c.Presets);
    EXPECT_EQ(bank.Instruments.Count(), c.Instruments);
    EXPECT_EQ(bank.Samples.Count(), c.Samples);
    std::string ours;
    for (const auto& p : bank.Presets) {
      char line[64];
      std::snprintf(line, sizeof line, "%03d-%03d ", p->MidiBank, p->Program);
      ours += line + p->Name + "\n";
    }
    std::string cmd = "printf 'inst 1\\nquit\\n' > /tmp/zarvo-sf2-inst.txt && fluidsynth -n -i -a file -o "
                      "audio.file.name=/dev/null -f /tmp/zarvo-sf2-inst.txt '" + std::string(c.File) + "' 2>/dev/null";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) GTEST_SKIP() << "fluidsynth not available";
    std::string theirs;
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe))
      if (std::isdigit(static_cast<unsigned char>(buf[0])) && std::strlen(buf) > 8 && buf[3] == '-') theirs += buf;
    pclose(pipe);
    if (theirs.empty()) GTEST_SKIP() << "fluidsynth listed nothing";
    EXPECT_EQ(ours, theirs);
  }
}

// Small files that would expand into huge allocations are refused.
TEST(SoundFont2Import, OverlappingSamplesAndZoneCombinationsAreBounded) {
  ScopedHeadlessUi ui;
  TSfBuilder b = SmallBank();
  b.Samples[0].Data.assign(40000, 7);
  std::vector<int16_t> words;
  TSoundFontFile h = b.Hydra(words);
  // 600 headers all naming the same 40,000 values.
  std::vector<TsfSample> many(600, h.shdr[0]);
  many.push_back(h.shdr.back());
  h.shdr = many;
  TMemoryStream m;
  WriteSoundFontChunks(m, h, words);
  auto bank = Import(m.Bytes(), false);
  EXPECT_NE(bank->LastError.find("many times over"), std::string::npos) << bank->LastError;

  // 800 preset zones on an instrument of 800 zones: 640,000 combined blocks.
  TSfBuilder c = SmallBank();
  c.Instruments[0].Zones.assign(800, {Gen(53, 0)});
  c.Presets[0].Zones.assign(800, {Gen(41, 0)});
  auto combos = Import(c.Bytes(), false);
  EXPECT_NE(combos->LastError.find("too many to play"), std::string::npos) << combos->LastError;
  EXPECT_EQ(combos->Presets.Count(), 0);
}

// Each zone keeps its modulators with its global zone's merged in: a zone's
// own replaces the same global one (same source, destination and amount
// source), and of two same ones in one zone the first counts.
TEST(SoundFont2Import, ZoneModulatorsMergeWithTheGlobalZone) {
  ScopedHeadlessUi ui;
  TSfBuilder b = SmallBank();
  const TsfModList velAtt{0x0502, 48, 480, 0, 0}, velCut{0x0502, 8, -1200, 0, 0}, keyPan{0x0203, 17, 300, 0x0002, 2};
  b.Instruments[0].Mods = {{velAtt, velCut},
                           {{0x0502, 48, 200, 0, 0}, {0x0502, 48, 100, 0, 0}, keyPan},
                           {}};
  b.Presets[0].Mods = {{{0x0003, 8, 600, 0, 0}}};
  auto bank = Import(b.Bytes());
  TSBInstrument* ins = bank->Instruments.Get(0);
  ASSERT_EQ(ins->Count(), 3);
  auto list = [](const TSBZone* z) {
    std::vector<std::vector<int>> out;
    for (const TSBModulator& m : z->Modulators)
      out.push_back({m.Source, m.Destination, m.Amount, m.AmountSource, m.Transform});
    return out;
  };
  using L = std::vector<std::vector<int>>;
  EXPECT_EQ(list(ins->Get(0)), (L{{0x0502, 48, 480, 0, 0}, {0x0502, 8, -1200, 0, 0}}));
  EXPECT_EQ(list(ins->Get(1)), (L{{0x0502, 8, -1200, 0, 0}, {0x0502, 48, 200, 0, 0}, {0x0203, 17, 300, 2, 2}}));
  EXPECT_EQ(list(ins->Get(2)), (L{{0x0502, 48, 480, 0, 0}, {0x0502, 8, -1200, 0, 0}}));
  EXPECT_EQ(list(bank->Presets.Get(0)->Get(0)), (L{{0x0003, 8, 600, 0, 0}}));
}

// Modulator bag indexes that leave the records or go backwards: the bank
// loads, each zone keeps only whole records of the list.
TEST(SoundFont2Import, DamagedModulatorListsKeepWhatIsWhole) {
  const struct {
    const char* Name;
    std::function<void(TSoundFontFile&)> Hydra;
    size_t Zone1, Zone2;  // modulators the low and high zones keep
  } cases[] = {
      {"intact", [](TSoundFontFile&) {}, 2, 2},
      {"past the records", [](TSoundFontFile& h) { h.ibag[2].ModIndex = 60; }, 4, 0},
      {"backwards", [](TSoundFontFile& h) { h.ibag[2].ModIndex = 0; }, 0, 4},
      {"no modulator chunk records", [](TSoundFontFile& h) { h.imod.clear(); }, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ScopedHeadlessUi ui;
    TSfBuilder b = SmallBank();
    const TsfModList m{0x0502, 8, -100, 0, 0};
    b.Instruments[0].Mods = {{}, {m, {0x0003, 8, 10, 0, 0}}, {{0x0002, 9, 10, 0, 0}, {0x0002, 17, 10, 0, 0}}};
    std::vector<int16_t> words;
    TSoundFontFile h = b.Hydra(words);
    c.Hydra(h);
    TMemoryStream s;
    WriteSoundFontChunks(s, h, words);
    auto bank = Import(s.Bytes());
    TSBInstrument* ins = bank->Instruments.Get(0);
    ASSERT_NE(ins, nullptr);
    ASSERT_EQ(ins->Count(), 3);
    EXPECT_EQ(ins->Get(1)->Modulators.size(), c.Zone1);
    EXPECT_EQ(ins->Get(2)->Modulators.size(), c.Zone2);
    EXPECT_EQ(ui->Count(Kind::Error), 0u);
  }
}

// A file the fuzz target found whose modulators sum to an attenuation past
// any float: it loads, and every zone's modulators give a finite gain.
TEST(SoundFont2Import, FuzzFindingModulatorSumsStayFinite) {
  std::ifstream f(std::string(ZARVO_TEST_DATA) + "/fuzz/soundfont-modulators-attenuation-sum.sf2", std::ios::binary);
  ASSERT_TRUE(f);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ScopedHeadlessUi ui;
  auto bank = Import(bytes);
  size_t zones = 0;
  TSBZoneGenerators out;
  for (const auto& p : bank->Presets)
    for (const auto& pz : *p) {
      if (!pz || !pz->Instrument) continue;
      for (const auto& iz : *pz->Instrument)
        for (int note : {0, 40, 127}) {
          float gain = 0;
          ApplyNoteModulators(iz->Generators, iz->Modulators, &pz->Modulators, note, 127 - note, out, gain);
          EXPECT_TRUE(std::isfinite(gain));
          ++zones;
        }
    }
  EXPECT_GT(zones, 0u);
}
