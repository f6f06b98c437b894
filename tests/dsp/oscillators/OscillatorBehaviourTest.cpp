#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "OscillatorTestSupport.h"
#include "dsp/DSPWaveTables.h"
#include "dsp/oscillators/ComputedOscillators.h"
#include "dsp/oscillators/NoiseOscillators.h"
#include "dsp/oscillators/TableOscillators.h"

using namespace osctest;

namespace {
constexpr double kOscillatorBehaviourNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kOscillatorBehaviourInf = std::numeric_limits<double>::infinity();

template <class T>
void Ready(T& o, TRate& rate) {
  o.ShareRateContext();
  o.SetRateContext(&rate.Context);
}
}  // namespace

// Sync: a trigger that stays positive fires once; it fires again only after 0.
TEST(OscillatorSync, TriggerFiresOnRisingEdgesOnly) {
  TRate rate(1000);  // one sample per ms: a block of one
  TSawOsc1 o;
  o.EnableSyncOptions();
  o.SetUseBuffers(true);
  Ready(o, rate);
  const double trigger[] = {1, 1, 1, 0, 1};
  std::vector<int> fired;
  for (int k = 0; k < 5; ++k) {
    o.SyncTriggerBuffer[0] = trigger[k];
    o.SyncPhaseBuffer[0] = 48.25;
    o.AmplitudeBuffer[0] = 1.0;
    o.IncrementBuffer[0] = 0.01;
    o.Phase = 2.5;
    o.ProcessBlockPhaseMod();
    if (o.Phase == 48.25 - 30.0 || o.Phase == 48.25) fired.push_back(k);
  }
  EXPECT_EQ(fired, (std::vector<int>{0, 4}));
  // NaN counts as "0 or less" and arms the sync.
  o.SyncTriggerBuffer[0] = kOscillatorBehaviourNaN;
  o.ProcessBlockPhaseMod();
  EXPECT_TRUE(o.SyncArmed);
}

// A new oscillator has phase-modulation and shape buffers but no sync buffers.
TEST(OscillatorSync, DefaultOptionBuffers) {
  TRate rate(44100);
  TSawOsc1 o;
  o.SetUseBuffers(true);
  Ready(o, rate);
  EXPECT_NE(o.PhaseModBuffer, nullptr);
  EXPECT_NE(o.ShapeBuffer, nullptr);
  EXPECT_EQ(o.SyncTriggerBuffer, nullptr);
  EXPECT_EQ(o.SyncPhaseBuffer, nullptr);
}

TEST(OscillatorWrapper, SetWaveRoundsAndClamps) {
  TDSPOscillator osc;
  struct Case {
    double In;
    int Want;
  };
  for (Case c : {Case{6.5, 6}, {7.5, 8}, {-3, 0}, {200, 127}, {0.49, 0}, {126.6, 127}}) {
    osc.SetWave(c.In);
    EXPECT_EQ(osc.WaveNumber(), c.Want) << c.In;
  }
  // 127 plays the sine table.
  auto* t = dynamic_cast<TDSPTableOscillator*>(osc.InnerOscillator());
  ASSERT_NE(t, nullptr);
  int32_t len = 0;
  EXPECT_EQ(t->Table, GetWaveTable(6, len));
  osc.SetWave(kOscillatorBehaviourNaN);
  EXPECT_EQ(osc.WaveNumber(), 127);
}

// The same number rebuilds: the phase restarts at the new oscillator's start.
TEST(OscillatorWrapper, UnchangedNumberRestartsPhase) {
  TRate rate(44100);
  TDSPOscillator osc;
  Prepare(osc, rate, kWaveSaw, 60.0, TPath::Sample);
  for (int i = 0; i < 100; ++i) osc.ProcessSample();
  EXPECT_NE(osc.InnerOscillator()->Phase, 0.001);
  osc.SetWave(kWaveSaw);
  EXPECT_DOUBLE_EQ(osc.InnerOscillator()->Phase, 0.001);
  EXPECT_DOUBLE_EQ(osc.InnerOscillator()->CurrentNote, 60.0);
}

// "Saw AA" stores three times the amplitude set; switching away keeps what is heard.
TEST(OscillatorWrapper, SawAAAmplitudeCarriesOver) {
  TRate rate(44100);
  TDSPOscillator osc;
  osc.SetRateContext(&rate.Context);
  osc.SetWave(kWaveSawAA);
  osc.SetAmplitude(0.5);
  EXPECT_DOUBLE_EQ(osc.GetAmplitude(), 1.5);
  osc.SetWave(kWaveSaw);
  EXPECT_DOUBLE_EQ(osc.GetAmplitude(), 0.5);
  osc.SetWave(kWaveSawAA);
  EXPECT_DOUBLE_EQ(osc.GetAmplitude(), 1.5);
  osc.SetWave(kWaveSawAA);  // from "Saw AA" to "Saw AA": still not compounded
  EXPECT_DOUBLE_EQ(osc.GetAmplitude(), 1.5);
}

// TickWithPhaseOffset of 1: a whole cycle for computed waves, one position for tables.
TEST(OscillatorWrapper, PhaseOffsetUnits) {
  TRate rate(44100);
  TDSPOscillator a, b;
  for (auto* o : {&a, &b}) Prepare(*o, rate, kWaveSineComputed, 60.0, TPath::Sample);
  a.PhaseOffset = 1.0;
  for (int i = 0; i < 50; ++i) {
    a.TickWithPhaseOffset();
    b.ProcessSample();
    ASSERT_NEAR(a.Output, b.Output, 1e-12);
  }
  TDSPTableOscillator t;
  Ready(t, rate);
  t.SetWaveNumber(1);
  t.Phase = 10.0;
  t.Amplitude = 1.0;
  t.TickWithPhaseOffset(1.0 / 256.0);
  EXPECT_DOUBLE_EQ(t.Output, t.Table[11]);
}

TEST(ComputedWaves, ValuesAtKnownPhases) {
  TSawOsc1 saw;
  saw.Phase = 2.0;
  saw.ProcessSample();
  EXPECT_DOUBLE_EQ(saw.Output, 0.0);
  TSquareOsc1 sq;
  sq.Shape = 0.25;
  for (double p : {2.0, 2.2, 2.3, 2.9}) {
    sq.Phase = p;
    sq.ProcessSample();
    EXPECT_EQ(sq.Output, p - 2.0 < 0.25 ? 1.0 : -1.0) << p;
  }
  TTriangleOsc1 tri;
  struct Pt {
    double P, V;
  };
  for (Pt c : {Pt{2.0, 0.0}, {2.25, 1.0}, {2.75, -1.0}}) {
    tri.Phase = c.P;
    tri.ProcessSample();
    EXPECT_NEAR(tri.Output, c.V, 1e-12) << c.P;
  }
  TParabolaOsc1 par;
  for (Pt c : {Pt{1.0, 1.0}, {-1.0, -1.0}, {2.0, 0.0}, {-2.0, 0.0}}) {
    par.Phase = c.P;
    par.ProcessSample();
    EXPECT_NEAR(par.Output, c.V, 1e-12) << c.P;
  }
}

// The saw's block routine runs half a cycle apart from its other paths.
TEST(ComputedWaves, SawBlockStartsAtMinusOne) {
  TRate rate(44100);
  TSawOsc1 saw;
  saw.SetUseBuffers(true);
  Ready(saw, rate);
  saw.SetPitchAll(60.0);
  saw.SetAmplitudeAll(1.0);
  saw.Phase = 2.0;
  saw.ProcessBlock();
  EXPECT_DOUBLE_EQ(saw.OutputBuffer[0], -1.0);
}

// Sine3 squares the amplitude on its slice path; Cosine2 does not.
TEST(ComputedWaves, CoupledPairAmplitudes) {
  TRate rate(44100);
  auto run = [&](TSineCososc1& o, double amp, bool slice) {
    Ready(o, rate);
    o.SetPitch(69.0);
    o.ResetPhase();
    o.SetAmplitude(amp);
    std::vector<double> v(44);
    if (slice) {
      o.ProcessBuffer(v.data());
    } else {
      for (double& x : v) {
        o.ProcessSample();
        o.Advance();
        x = o.Output;
      }
    }
    return v[20];
  };
  TSineOsc3 s1, s2, s3, s4;
  EXPECT_NEAR(run(s1, 0.5, false), 0.25 * run(s2, 1.0, false), 1e-12);
  EXPECT_NEAR(run(s3, 0.5, true), 0.25 * run(s4, 1.0, true), 1e-12);
  TCosineOsc2 c1, c2, c3, c4;
  EXPECT_NEAR(run(c1, 0.5, false), 0.25 * run(c2, 1.0, false), 1e-12);
  EXPECT_NEAR(run(c3, 0.5, true), 0.5 * run(c4, 1.0, true), 1e-12);
  // Silent before its first ResetPhase.
  TSineOsc3 quiet;
  Ready(quiet, rate);
  quiet.SetPitch(69.0);
  quiet.ProcessSample();
  EXPECT_EQ(quiet.Output, 0.0);
}

TEST(TableWaves, ReadsAndWraps) {
  TRate rate(44100);
  TDSPTableOscillator t;
  Ready(t, rate);
  t.SetWaveNumber(1);
  ASSERT_EQ(t.TableLength, 256);
  t.Phase = 5.0;
  t.TickAt(0.25);
  EXPECT_DOUBLE_EQ(t.Output, t.Table[64]);
  EXPECT_DOUBLE_EQ(t.Phase, 5.0);
  EXPECT_DOUBLE_EQ(t.Wrap(-256.0), 0.0);
  EXPECT_DOUBLE_EQ(t.Wrap(-1.0), 255.0);
  EXPECT_DOUBLE_EQ(t.Wrap(513.5), 1.5);
  for (double bad : {kOscillatorBehaviourNaN, kOscillatorBehaviourInf, -kOscillatorBehaviourInf, 1e300, -1e300, -1e-300}) {
    const double w = t.Wrap(bad);
    EXPECT_TRUE(w >= 0.0 && w < 256.0) << bad;
  }
}

// The per-sample detuned stack sums five table values; the slice path scales by 0.2 (lite: 3 and 1/3).
TEST(TableWaves, DetunedLoudnessPerPath) {
  TRate rate(44100);
  for (int wave : {110, 115}) {
    TDSPOscillator a, b;
    Prepare(a, rate, wave, 40.0, TPath::Sample);
    Prepare(b, rate, wave, 40.0, TPath::Slice);
    double peakA = 0, peakB = 0;
    for (int i = 0; i < 4410; ++i) {
      a.ProcessSample();
      peakA = std::max(peakA, std::fabs(a.Output));
    }
    std::vector<double> v(44);
    for (int i = 0; i < 100; ++i) {
      b.ProcessBuffer(v.data());
      for (double x : v) peakB = std::max(peakB, std::fabs(x));
    }
    const double ratio = wave == 110 ? 5.0 : 3.0;
    EXPECT_NEAR(peakA / peakB, ratio, 0.05 * ratio) << wave;
  }
}

namespace {
// A detuned stack on a table whose every value, position 0 included, is non-zero.
class TMarkedDetune : public TDSPDetuneOsc {
 public:
  TMarkedDetune() {
    for (int i = 0; i < 64; ++i) Marked[i] = 1.0 + i;
    SetWaveNumber(110);
  }
  const double* GetTableData(int32_t, int32_t& length) override {
    length = 64;
    return Marked;
  }
  double Marked[64 + 100] = {};
};
}  // namespace

// Near the end of the table the nearest position is position 0, not the guard after the end.
TEST(TableWaves, DetunedSliceWrapsNearestPositionToStart) {
  TRate rate(44100);
  TMarkedDetune d;
  Ready(d, rate);
  d.SetFrequency(1e-7);
  d.Amplitude = 1.0;
  d.Phase = 63.7;
  for (double& v : d.VoicePhase) v = 63.7;
  std::vector<double> out(44);
  d.ProcessBuffer(out.data());
  EXPECT_DOUBLE_EQ(out[0], 1.0);  // five voices x table[0] x 0.2
}

// Non-finite pitches, phases and offsets are ignored or land inside the table.
TEST(HostileInput, NothingLatchesNaNOrLeavesTheTables) {
  TRate rate(44100);
  for (int wave = 0; wave < kOscillatorWaveCount; ++wave) {
    TDSPOscillator osc;
    Prepare(osc, rate, wave, 60.0, TPath::Slice);
    osc.SetPitch(kOscillatorBehaviourNaN);
    osc.SetPitch(kOscillatorBehaviourInf);
    osc.SetFrequency(kOscillatorBehaviourNaN);
    osc.SetAmplitude(kOscillatorBehaviourNaN);
    osc.SetStartPhase(kOscillatorBehaviourNaN);
    TDSPBaseOscillator* in = osc.InnerOscillator();
    in->ShiftPhase(kOscillatorBehaviourNaN);
    in->SetStepOffset(kOscillatorBehaviourInf);
    in->SetSyncPhase(kOscillatorBehaviourNaN);
    in->SetSyncInput(1.0);
    in->TickAt(kOscillatorBehaviourNaN);
    in->TickWithPhaseOffset(1e300);
    osc.PhaseOffset = kOscillatorBehaviourNaN;
    osc.TickWithPhaseOffset();
    osc.SetPitch(1e9);
    std::vector<double> v(44);
    for (int i = 0; i < 20; ++i) osc.ProcessBuffer(v.data());
    osc.SetPitch(-1e9);
    for (int i = 0; i < 20; ++i) osc.ProcessBuffer(v.data());
    osc.SetPitch(60.0);
    osc.ProcessBuffer(v.data());
    for (double x : v) ASSERT_TRUE(std::isfinite(x)) << "wave " << wave;
    for (int i = 0; i < 10; ++i) osc.ProcessSample();
    ASSERT_TRUE(std::isfinite(osc.Output)) << "wave " << wave;
    ASSERT_TRUE(std::isfinite(in->Phase)) << "wave " << wave;
  }
}

// A NaN phase reached directly (a designer buffer) reads a bounded index.
TEST(HostileInput, NaNPhaseReadsInsideTable) {
  TRate rate(44100);
  TDSPTableOscillator t;
  Ready(t, rate);
  t.SetPitch(60.0);
  for (double p : {kOscillatorBehaviourNaN, kOscillatorBehaviourInf, -kOscillatorBehaviourInf, 1e300}) {
    t.Phase = p;
    t.ProcessSample();
    EXPECT_TRUE(std::isfinite(t.Output)) << p;
    t.Phase = p;
    std::vector<double> v(44);
    t.ProcessBuffer(v.data());
    EXPECT_TRUE(std::isfinite(v[43])) << p;
  }
  TSawOsc1 saw;
  Ready(saw, rate);
  saw.Phase = 1e300;
  std::vector<double> v(44);
  saw.ProcessBuffer(v.data());
  EXPECT_LT(saw.Phase, saw.PhaseLimit);
}

// The designer's noise source repeats for a seed and restarts on a rising trigger.
TEST(Noise, SeededTableAndReset) {
  TRate rate(44100);
  TNoiseOscillator a, b;
  for (auto* n : {&a, &b}) Ready(*n, rate);
  EXPECT_DOUBLE_EQ(a.Table[0], 2.0 * (890123.0 / 4294967295.0) - 1.0);
  a.SetNoiseSeed(77);
  b.SetNoiseSeed(77);
  a.GenerateNoiseTable();
  b.GenerateNoiseTable();
  for (int i = 0; i < TNoiseOscillator::kTableLength; i += 997) ASSERT_EQ(a.Table[i], b.Table[i]);
  // Sum count 4 narrows the values toward the middle.
  a.SetNoiseSumCount(4);
  a.GenerateNoiseTable();
  double wide = 0, narrow = 0;
  for (int i = 0; i < TNoiseOscillator::kTableLength; ++i) {
    narrow += a.Table[i] * a.Table[i];
    wide += b.Table[i] * b.Table[i];
  }
  EXPECT_LT(narrow, 0.5 * wide);
  a.SetNoiseSumCount(-3);
  EXPECT_EQ(a.SumCount, 1);

  // Reset input: 0, 1, 1, 0, 1 restarts after the 2nd and the 5th value only.
  b.SetUseBuffers(true);
  Ready(b, rate);
  std::vector<double> trig(static_cast<size_t>(rate.Context.PaddedBlock), 0.0);
  trig[1] = trig[2] = trig[4] = 1.0;
  b.Inputs[0] = trig.data();
  b.ProcessBlockNoiseReset();
  EXPECT_EQ(b.OutputBuffer[2], b.Table[0]);
  EXPECT_EQ(b.OutputBuffer[3], b.Table[1]);
  EXPECT_EQ(b.OutputBuffer[4], b.Table[2]);
  EXPECT_EQ(b.OutputBuffer[5], b.Table[0]);
  // The runtime generator gives a different table each time.
  a.SetNoiseUseRuntime(true);
  a.GenerateNoiseTable();
  const double first = a.Table[10];
  a.GenerateNoiseTable();
  EXPECT_NE(first, a.Table[10]);
}

TEST(Noise, WaveChoices) {
  TRate rate(44100);
  // "Noise5" is never negative.
  TNoiseOsc5 n5;
  Ready(n5, rate);
  for (int i = 0; i < 10000; ++i) {
    n5.ProcessSample();
    ASSERT_GE(n5.Output, 0.0);
  }
  // "PNoise1" at 1 Hz changes its value exactly twice a second.
  TNoiseOsc2 p;
  Ready(p, rate);
  p.SetFrequency(2.0);  // a new oscillator already stores 1 Hz (with its initial step)
  p.SetFrequency(1.0);
  double last = kOscillatorBehaviourNaN;
  int changes = 0;
  p.Phase = 2.75;
  p.ProcessSample();
  last = p.Output;
  for (int i = 0; i < 44100; ++i) {
    p.Advance();
    p.ProcessSample();
    if (p.Output != last) ++changes;
    last = p.Output;
  }
  EXPECT_EQ(changes, 2);
  // Two white noises are not the same stream.
  TNoiseOsc1 w1, w2;
  w1.ProcessSample();
  w2.ProcessSample();
  EXPECT_NE(w1.Output, w2.Output);
}

// KeySync restarts a plain oscillator only when the oscillator byte (6) is 0.
TEST(OscillatorWrapper, KeySyncReadsOscillatorByte) {
  TRate rate(44100);
  TDSPOscillator osc;
  Prepare(osc, rate, kWaveSaw, 60.0, TPath::Sample);
  TVoiceNoteStart ns;
  for (int i = 0; i < 10; ++i) osc.ProcessSample();
  ns.Retrigger[kNoteStartOscillatorRestart] = 1;
  ns.Retrigger[kNoteStartSampleWaveRestart] = 0;
  osc.KeySync(ns);
  EXPECT_NE(osc.InnerOscillator()->Phase, 0.001);
  ns.Retrigger[kNoteStartOscillatorRestart] = 0;
  ns.Retrigger[kNoteStartSampleWaveRestart] = 1;
  osc.KeySync(ns);
  EXPECT_DOUBLE_EQ(osc.InnerOscillator()->Phase, 0.001);
}

// Phase modulation by one whole cycle leaves a computed wave unchanged, and never moves the running phase.
TEST(OscillatorSync, WholeCyclePhaseModulation) {
  TRate rate(44100);
  TTriangleOsc1 a, b;
  for (auto* o : {&a, &b}) {
    o->EnableSyncOptions();
    o->SetUseBuffers(true);
    Ready(*o, rate);
    o->SetPitchAll(62.0);
    o->SetAmplitudeAll(1.0);
  }
  const int n = rate.Context.PaddedBlock;
  for (int k = 0; k < n; ++k) {
    a.PhaseModBuffer[k] = 1.0;
    b.PhaseModBuffer[k] = 0.0;
  }
  for (int block = 0; block < 5; ++block) {
    a.ProcessBlockPhaseMod();
    b.ProcessBlockPhaseMod();
    for (int k = 0; k < rate.Context.BlockSize; ++k) ASSERT_NEAR(a.OutputBuffer[k], b.OutputBuffer[k], 1e-12);
    ASSERT_DOUBLE_EQ(a.Phase, b.Phase);
  }
}

// The input-driven block routine takes the pitch of the block's first sample for the whole block.
TEST(OscillatorSync, PitchInputCheckedOncePerBlock) {
  TRate rate(44100);
  TSawOsc1 o;
  o.SetUseBuffers(true);
  Ready(o, rate);
  std::vector<double> pitch(static_cast<size_t>(rate.Context.PaddedBlock), 60.0);
  for (size_t k = 10; k < pitch.size(); ++k) pitch[k] = 72.0;
  o.Inputs[0] = pitch.data();
  o.ProcessBlockFrom();
  EXPECT_DOUBLE_EQ(o.RequestedNote, 60.0);
  EXPECT_NEAR(o.Increment, OscNoteToHz(60.0) / 44100.0, 1e-15);
}

// The band-limited saw keeps its period until its train passes the end of a cycle.
TEST(ComputedWaves, BandLimitedSawChangesPitchAtCycleStart) {
  TRate rate(44100);
  TBlitSawOsc1 o;
  Ready(o, rate);
  o.SetPitch(57.0);
  o.ProcessSample();
  const double first = o.LastIncrement;
  while (o.TrainPhase < 0.5) o.ProcessSample();
  o.SetPitch(69.0);
  o.ProcessSample();
  EXPECT_DOUBLE_EQ(o.LastIncrement, first);
  while (o.LastIncrement == first) o.ProcessSample();
  EXPECT_NEAR(o.LastIncrement, 440.0 / 44100.0, 1e-12);
  EXPECT_LT(o.TrainPhase, 2.0 * o.LastIncrement + first);
}

// A NaN or infinite pitch, frequency or shift is ignored: nothing a later read depends on changes.
TEST(HostileInput, NonFiniteSettingsIgnored) {
  TRate rate(44100);
  for (int wave : {0, 1, 38, 110, 46}) {
    TDSPOscillator osc;
    osc.SetRateContext(&rate.Context);
    osc.SetWave(wave);
    osc.SetPitch(64.0);
    TDSPBaseOscillator* in = osc.InnerOscillator();
    const double inc = in->Increment, hz = in->Frequency, note = in->RequestedNote, phase = in->Phase;
    for (double bad : {kOscillatorBehaviourNaN, kOscillatorBehaviourInf, -kOscillatorBehaviourInf}) {
      osc.SetPitch(bad);
      osc.SetFrequency(bad);
      in->ShiftPhase(bad);
      in->SetStepOffset(bad);
    }
    EXPECT_EQ(in->Increment, inc) << wave;
    EXPECT_EQ(in->Frequency, hz) << wave;
    EXPECT_EQ(in->RequestedNote, note) << wave;
    EXPECT_EQ(in->Phase, phase) << wave;
    EXPECT_EQ(in->StepOffset, 0.0) << wave;
  }
}
