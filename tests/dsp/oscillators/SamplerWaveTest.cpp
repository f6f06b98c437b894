#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "OscillatorTestSupport.h"
#include "dsp/SampledWaveCorrections.h"
#include "dsp/ValueNames.h"
#include "dsp/oscillators/BankWaveCache.h"
#include "dsp/oscillators/SamplerWaveOscillator.h"

using namespace osctest;

namespace {

// A hand-made sound bank: named mono 16-bit samples in one bank number.
class TTestBank : public TBankWaveLinks {
 public:
  int32_t FindBankByFileName(const std::string& fileName) override {
    ++FileLookups;
    return Loaded && fileName == kWaveBankFileName ? Id : -1;
  }
  const TBankWave* FindBankSample(int32_t bankId, const std::string& name) override {
    if (!Loaded || bankId != Id) return nullptr;
    auto it = Samples.find(name);
    return it == Samples.end() ? nullptr : it->second.get();
  }
  // A ramp of `frames` values; the data lives as long as the bank.
  TBankWave* Add(const std::string& name, int32_t frames) {
    auto w = std::make_unique<TBankWave>();
    Data.emplace_back(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i) Data.back()[static_cast<size_t>(i)] = static_cast<int16_t>(100 + i);
    w->SampleCount = frames;
    w->Data = Data.back().data();
    w->LoopEnd = frames;
    w->RootKey = 60;
    TBankWave* raw = w.get();
    Samples[name] = std::move(w);
    return raw;
  }
  bool Loaded = true;
  int32_t Id = 3;
  int FileLookups = 0;
  std::map<std::string, std::unique_ptr<TBankWave>> Samples;
  std::vector<std::vector<int16_t>> Data;
};

struct TInstalledBank {
  TTestBank Bank;
  TInstalledBank() {
    ClearBankWaveCache();
    InstallBankWaveLinks(&Bank);
  }
  ~TInstalledBank() {
    InstallBankWaveLinks(nullptr);
    ClearBankWaveCache();
  }
};

void SamplerWaveReady(TDSPSamplerWaveOsc& o, TRate& rate) {
  o.ShareRateContext();
  o.SetRateContext(&rate.Context);
}

}  // namespace

// Loop points are kept inside the data; an empty loop plays as a wave without one.
TEST(SamplerWave, LoopSetUpStaysInsideTheData) {
  struct Case {
    int32_t Length, End, Start;
    bool Flag;
    int32_t WantStart, WantEnd;
  };
  const Case cases[] = {
      {1000, 800, 200, true, 200, 800},    // ordinary loop
      {1000, 200, 800, true, 200, 800},    // wrong order: exchanged
      {1000, 5000, 200, true, 200, 999},   // end beyond the data
      {1000, 2000, 1500, true, 0, 999},    // both beyond: nothing left, played without a loop
      {1000, 500, -300, true, 0, 500},     // negative start
      {1000, 400, 400, true, 0, 999},      // empty loop
      {1000, 400, 100, false, 0, 999},     // no loop flag: the whole wave
  };
  for (const Case& c : cases) {
    TDSPSamplerWaveOsc o;
    std::vector<int16_t> data(static_cast<size_t>(c.Length), 1000);
    o.SetSampleData(data.data(), 44100);
    o.SetSampleLoop(c.Length, c.End, c.Start, c.Flag);
    EXPECT_EQ(o.LoopStart, c.WantStart) << c.End << "/" << c.Start;
    EXPECT_EQ(o.LoopEnd, c.WantEnd) << c.End << "/" << c.Start;
  }
}

// An empty loop and an infinite phase neither divide by zero nor hang.
TEST(SamplerWave, AdvanceEndsForAnyPhase) {
  TRate rate(44100);
  std::vector<int16_t> data(1000, 1000);
  TDSPSamplerWaveOsc o;
  SamplerWaveReady(o, rate);
  o.SetSampleData(data.data(), 44100);
  o.SetSampleLoop(1000, 400, 400, true);
  o.LoopAllowed = 1;
  o.SetPitch(60.0);
  for (double p : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 1e300,
                   -1e300}) {
    o.Phase = p;
    o.Advance();
    o.ProcessSample();
    EXPECT_TRUE(o.Phase >= 0.0 && o.Phase < o.LoopEnd) << p;
    EXPECT_TRUE(std::isfinite(o.Output)) << p;
    o.Phase = p;
    std::vector<double> v(44);
    o.ProcessBuffer(v.data());
    for (double x : v) EXPECT_TRUE(std::isfinite(x)) << p;
  }
  // Zero frames and a null pointer play silence.
  TDSPSamplerWaveOsc empty;
  SamplerWaveReady(empty, rate);
  empty.SetSampleLoop(0, 0, 0, true);
  empty.SetPitch(60.0);
  empty.ProcessSample();
  empty.Advance();
  EXPECT_EQ(empty.Output, 0.0);
}

// A 22050 Hz wave: phase scale 128, and at the root key it steps half a frame per sample.
TEST(SamplerWave, PitchFromRootKey) {
  TRate rate(44100);
  std::vector<int16_t> data(1000, 0);
  TDSPSamplerWaveOsc o;
  SamplerWaveReady(o, rate);
  o.SetSampleData(data.data(), 22050);
  o.PitchOffset = -60.0;
  o.SetSampleLoop(1000, 1000, 0, false);
  o.SetPitch(60.0);
  EXPECT_EQ(o.PhaseScale, 128);
  EXPECT_DOUBLE_EQ(o.Increment, 0.5);
  o.SetStartPhase(0.5);
  o.ResetPhase();
  EXPECT_DOUBLE_EQ(o.Phase, 0.5 * o.LoopEnd);
}

// A once-only wave: zeros after its end on the slice path; the per-sample path starts again.
TEST(SamplerWave, OnceOnlyEnd) {
  TRate rate(44100);
  std::vector<int16_t> data(100, 16384);
  TDSPSamplerWaveOsc o;
  SamplerWaveReady(o, rate);
  o.SetSampleData(data.data(), 44100);
  o.SetSampleLoop(100, 100, 0, false);
  o.LoopAllowed = 0;
  o.PitchOffset = -60.0;
  o.SetPitch(60.0);
  o.Phase = 80.0;
  std::vector<double> v(44);
  o.ProcessBuffer(v.data());
  EXPECT_NEAR(v[0], 0.5, 1e-12);
  EXPECT_EQ(v[30], 0.0);
  o.ProcessBuffer(v.data());
  for (double x : v) EXPECT_EQ(x, 0.0);
  o.Phase = 98.5;
  for (int i = 0; i < 3; ++i) {
    o.ProcessSample();
    o.Advance();
  }
  EXPECT_LT(o.Phase, 10.0);
}

// KeySync reads the sample byte (7): 0 restarts, 4 restarts modes 1 and 2, 5 mode 2 only.
TEST(SamplerWave, KeySyncSampleByte) {
  TRate rate(44100);
  std::vector<int16_t> data(1000, 0);
  struct Case {
    uint8_t Byte, Mode;
    bool Restarts;
  };
  const Case cases[] = {{0, 0, true}, {1, 2, false}, {4, 0, false}, {4, 1, true}, {4, 2, true},
                        {5, 1, false}, {5, 2, true}};
  for (const Case& c : cases) {
    TDSPSamplerWaveOsc o;
    SamplerWaveReady(o, rate);
    o.SetSampleData(data.data(), 44100);
    o.SetSampleLoop(1000, 1000, 0, false);
    o.PlayMode = c.Mode;
    o.Phase = 500.0;
    TVoiceNoteStart ns;
    ns.Retrigger[kNoteStartSampleWaveRestart] = c.Byte;
    ns.Retrigger[kNoteStartOscillatorRestart] = c.Restarts ? 1 : 0;  // must not be the one read
    o.KeySync(ns);
    EXPECT_EQ(o.Phase != 500.0, c.Restarts) << int(c.Byte) << "/" << int(c.Mode);
  }
}

// The wrapper plays a bank sample for a sampled wave set and falls back when it cannot.
TEST(BankWaves, WrapperPlaysBankSample) {
  TInstalledBank installed;
  const std::string name = valuenames::WaveformName(1, 0);
  TBankWave* w = installed.Bank.Add(name, 2000);
  w->RootKey = 60;
  w->PitchCorrection = 2;
  TRate rate(44100);
  TDSPOscillator osc;
  osc.SetRateContext(&rate.Context);
  osc.SetWave(0);
  osc.SetBank(1);
  auto* s = dynamic_cast<TDSPSamplerWaveOsc*>(osc.InnerOscillator());
  ASSERT_NE(s, nullptr);
  TSampledWaveTune tune{};
  SampledWaveTuning(1, 0, tune);
  EXPECT_DOUBLE_EQ(s->PitchOffset, 2.0 + tune.Tune - 60.0);
  EXPECT_EQ(s->Data, w->Data);
  std::vector<double> v(44);
  osc.SetPitch(60.0);
  osc.ProcessBuffer(v.data());
  for (double x : v) EXPECT_TRUE(std::isfinite(x));

  // Stereo, 8-bit, 32 frames or fewer, a set beyond four: the wave's normal oscillator.
  w->Channels = 2;
  osc.SetWave(0);
  EXPECT_EQ(dynamic_cast<TDSPSamplerWaveOsc*>(osc.InnerOscillator()), nullptr);
  w->Channels = 1;
  w->SampleCount = 32;
  osc.SetWave(0);
  EXPECT_EQ(dynamic_cast<TDSPSamplerWaveOsc*>(osc.InnerOscillator()), nullptr);
  w->SampleCount = 2000;
  osc.SetBank(5);
  EXPECT_EQ(dynamic_cast<TDSPSamplerWaveOsc*>(osc.InnerOscillator()), nullptr);
  EXPECT_EQ(GetWaveObject(4, 0), nullptr);
  EXPECT_EQ(GetWaveObject(0, 128), nullptr);
}

// Without the General MIDI bank every lookup gives nil and is tried again next time.
TEST(BankWaves, MissingBankIsRetried) {
  TInstalledBank installed;
  installed.Bank.Loaded = false;
  installed.Bank.Add(valuenames::WaveformName(1, 3), 500);
  EXPECT_EQ(GetWaveObject(0, 3), nullptr);
  const int before = installed.Bank.FileLookups;
  EXPECT_EQ(GetWaveObject(0, 3), nullptr);
  EXPECT_GT(installed.Bank.FileLookups, before);
  installed.Bank.Loaded = true;
  EXPECT_NE(GetWaveObject(0, 3), nullptr);
}

// Releasing a bank drops its entries: a wrapper rebuilt afterwards never reads the old samples.
TEST(BankWaves, ReleasedBankIsForgotten) {
  TInstalledBank installed;
  const std::string name = valuenames::WaveformName(1, 0);
  installed.Bank.Add(name, 2000);
  TRate rate(44100);
  TDSPOscillator osc;
  osc.SetRateContext(&rate.Context);
  osc.SetBank(1);
  ASSERT_NE(dynamic_cast<TDSPSamplerWaveOsc*>(osc.InnerOscillator()), nullptr);
  osc.SetWave(5);  // leaves the sample

  // The bank is replaced: the old one is released, its samples freed, a new one loaded.
  ReleaseBankWaves(installed.Bank.Id);
  installed.Bank.Samples.clear();
  installed.Bank.Data.clear();
  installed.Bank.Id = 7;
  TBankWave* fresh = installed.Bank.Add(name, 3000);
  osc.SetWave(0);
  auto* s = dynamic_cast<TDSPSamplerWaveOsc*>(osc.InnerOscillator());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Data, fresh->Data);
  std::vector<double> v(44);
  osc.SetPitch(60.0);
  osc.ProcessBuffer(v.data());
  EXPECT_EQ(GetWaveBankId(0), 7);
  // Releasing a bank no set uses changes nothing.
  ReleaseBankWaves(99);
  EXPECT_EQ(GetWaveObject(0, 0), fresh);
}
