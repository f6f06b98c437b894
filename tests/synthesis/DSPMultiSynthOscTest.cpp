/*
 * Tests an oscillator that takes its sound from one of many sources and sends it through readers,
 * a chain of stages, formants, a string and a pipe. Most tests edit a settings record, let a rig
 * build and start the oscillator, then render slices of one millisecond or call one internal step
 * directly. The oscillator reads the settings through a pointer, so tests can change them between
 * slices; some changes are also announced by a request that a later slice picks up. Later tests
 * measure the pitch at several sample rates, try extreme and random settings, and count
 * allocations on the audio thread.
 */
#include "synthesis/DSPMultiSynthOsc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cstdlib>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "dsp/SignalTables.h"
#include "dsp/envelopes/ValueMap.h"
#include "dsp/oscillators/DSPOscillator.h"
#include "engine/AudioLock.h"
#include "synthesis/SynthesisTestSupport.h"

namespace {

using TSettingsEdit = std::function<void(TPAMOscSettings&)>;

// Osc keeps the addresses of S and NoteRec, so a rig must not be moved once it is built; tests
// that need one from a helper hold it by pointer. Osc is declared last and is therefore destroyed
// before the data it points to.
struct TOscRig {
  TDSPRateContext Ctx;
  TPAMOscSettings S;
  TPAMNoteRecord NoteRec{69, 100};
  std::vector<double> Offsets;
  std::unique_ptr<TDSPPAMOsc> Osc;

  // The setup runs after the defaults, so it can override them, and before the oscillator exists,
  // so the first Start already sees the final settings. Whatever a test changes afterwards needs a
  // new render or an explicit request or rebuild.
  explicit TOscRig(const TSettingsEdit& setup = {}, int32_t rate = 44100) {
    InitSignalTables();
    InitRateContexts();
    InitPostToGui();
    UpdateRateContext(Ctx, rate, rate / 1000);
    S.Enabled = 1;
    S.OscCount = 0;
    if (setup) setup(S);
    Osc = std::make_unique<TDSPPAMOsc>();
    Osc->Settings = &S;
    Osc->NoteRecord = &NoteRec;
    Osc->SetRateContext(&Ctx);
    Osc->Players[7].Output = 1.0f;
    Start();
  }
  // Begins a note in fixed order: pending changes, the note start, then the values that depend on
  // the note. Tests call it again to play a second note on the same oscillator.
  void Start(const TPAMNoteStart& st = {}) {
    Osc->ApplyPendingChanges();
    Osc->StartNote(nullptr, st);
    Osc->InitNoteValues();
  }
  int32_t N() const { return Ctx.SamplesPerMs; }
  // Sets the note before every slice and collects N() samples from each. The slice buffer has the
  // larger size PaddedBlock, and what lies beyond N() is dropped.
  std::vector<double> Render(int slices, double note = 69) {
    std::vector<double> out;
    std::vector<double> slice(static_cast<size_t>(Ctx.PaddedBlock));
    for (int i = 0; i < slices; ++i) {
      Osc->SetNote(note);
      Osc->Render(slice.data());
      out.insert(out.end(), slice.begin(), slice.begin() + N());
    }
    return out;
  }
};

// Period near `expected` samples, refined over `cycles` periods: the lag
// that best repeats the signal, with a parabola through its neighbours.
double MeasuredFrequency(const std::vector<double>& x, double rate, double expectedHz, int cycles) {
  // The search covers 1 percent on either side of the expected lag. For 440 Hz at 44100 and 20
  // cycles the lag is 2004.5 samples, searched from 1984 to 2025. A pitch more than about 17 cents
  // off lies outside and cannot be reported correctly.
  const double lag0 = rate / expectedHz * cycles;
  const int lo = static_cast<int>(lag0 * 0.99), hi = static_cast<int>(lag0 * 1.01) + 1;
  const size_t span = static_cast<size_t>(std::max(64.0, 3 * rate / expectedHz));
  // Uses the end of the signal, where start-up effects have died down. The signal must be longer
  // than span + hi + 2, or this unsigned subtraction wraps. At 110 Hz, 300 slices of 44 samples
  // leave 13200 - 1202 - 8099 - 2 = 3897. The 2 spare samples let d(best + 1) stay inside even
  // when best is hi.
  const size_t start = x.size() - span - static_cast<size_t>(hi) - 2;
  auto d = [&](int lag) {
    double s = 0;
    for (size_t i = start; i < start + span; ++i) {
      const double e = x[i] - x[i + static_cast<size_t>(lag)];
      s += e * e;
    }
    return s;
  };
  int best = lo;
  double bestValue = 1e300;
  for (int lag = lo; lag <= hi; ++lag)
    if (const double v = d(lag); v < bestValue) {
      bestValue = v;
      best = lag;
    }
  // Fits a parabola through the best lag and its neighbours. With differences 3, 1 and 2 the shift
  // is 0.5 x (3 - 2) / (3 - 2 + 2) = 0.17, towards the smaller neighbour. A flat curve has no
  // minimum to find and gives no shift.
  const double a = d(best - 1), b = bestValue, c = d(best + 1);
  const double den = a - 2 * b + c;
  const double shift = den != 0 ? 0.5 * (a - c) / den : 0.0;
  // The lag spans several cycles, so an error in it is divided by their number. This is what makes
  // a tolerance of one cent reachable with whole-sample lags.
  return rate * cycles / (best + shift);
}

// 1200 cents make an octave. One cent is a ratio of about 1.00058, so 440 Hz may be off by about
// 0.25 Hz.
double Cents(double f, double ref) { return 1200 * std::log2(f / ref); }

// ---- object and pitch --------------------------------------------------------

TEST(PAMOscTest, PitchAndZoneEdges) {
  TOscRig rig;
  TDSPPAMOsc& o = *rig.Osc;
  struct Case {
    double hz, stored;
  } cases[] = {{0, 1e-9}, {1e6, 600000}, {-5, 1e-9}, {440, 440}};
  for (const Case& c : cases) {
    o.SetFrequency(c.hz);
    EXPECT_DOUBLE_EQ(o.GetFrequency(), c.stored) << c.hz;
    EXPECT_LE(o.PhaseIncrement, 0.999);
  }
  o.SetNote(300);
  // Note keeps the requested 300, while the frequency is taken at 256. That frequency is far above
  // the sample rate, so the increment stops at 0.999 and the phase advances by less than one cycle
  // per sample.
  EXPECT_EQ(o.Note, 300);
  EXPECT_DOUBLE_EQ(o.GetFrequency(), NoteToFreq(256));
  EXPECT_DOUBLE_EQ(o.PhaseIncrement, 0.999);
  // The increment comes from the true rate: 44100, not 44 x 1000.
  o.SetNote(69);
  // 440 / 44100 is 0.009977. Using 44 samples x 1000 would give 0.01, which is almost 4 cents
  // sharp.
  EXPECT_DOUBLE_EQ(o.PhaseIncrement, NoteToFreq(69) / 44100.0);

  // The lower velocity limit is inclusive: 99 is outside the zone and 100 inside. The flag is
  // worked out in InitNoteValues, so it has to be called again after the velocity changes.
  rig.S.VelMin = 100;
  rig.NoteRec.Velocity = 99;
  o.InitNoteValues();
  EXPECT_FALSE(o.ZoneFlag);
  rig.NoteRec.Velocity = 100;
  o.InitNoteValues();
  EXPECT_TRUE(o.ZoneFlag);
}

TEST(PAMOscTest, RstNoneKeepsPhasesButAPendingRestartStillRestarts) {
  TOscRig rig([](TPAMOscSettings& s) { s.NNMode = 4; });
  rig.Render(3);
  const double pos = rig.Osc->MainPos;
  // Without a position other than 0, keeping the phase and restarting it could not be told apart.
  ASSERT_NE(pos, 0.0);
  rig.Start();
  EXPECT_EQ(rig.Osc->MainPos, pos);
  rig.Osc->RequestRestart();
  rig.Start();
  EXPECT_EQ(rig.Osc->MainPos, 0.0);
}

TEST(PAMOscTest, ControllerSevenChangesNothingAndSeventyFourRescalesOnlyFiltersThatAreOn) {
  std::vector<double> block(400, 0.0);
  // The factor for the cutoff: 1000 x 2 = 2000 for the filter that is on. Both working cutoffs are
  // first set to 5, a value no calculation here yields, so an untouched one can be recognised.
  block[387] = 2.0;
  TOscRig rig([](TPAMOscSettings& s) {
    s.Filters[0].On = 1;
    s.Filters[0].Cutoff = 1000;
    s.Filters[1].Cutoff = 3000;
  });
  rig.Osc->ParamBlock = block.data();
  rig.Osc->WorkingCutoff[0] = rig.Osc->WorkingCutoff[1] = 5;
  rig.Osc->ControllerChanged(7);
  EXPECT_EQ(rig.Osc->WorkingCutoff[0], 5);
  rig.Osc->ControllerChanged(74);
  EXPECT_EQ(rig.Osc->WorkingCutoff[0], 2000);
  EXPECT_EQ(rig.Osc->WorkingCutoff[1], 5);
}

TEST(PAMOscTest, BasicWavesAndClipRecords) {
  double t[8];
  // Wave 4 is a triangle that starts at its lowest point and rises by 0.5 per entry to the top at
  // entry 4. Wave 2, below, is high for the first half of the table and low from entry 4 on.
  TDSPPAMOsc::FillBasicWave(4, 8, t);
  EXPECT_DOUBLE_EQ(t[0], -1);
  EXPECT_DOUBLE_EQ(t[2], 0);
  EXPECT_DOUBLE_EQ(t[4], 1);
  EXPECT_DOUBLE_EQ(t[5], 0.5);
  TDSPPAMOsc::FillBasicWave(2, 8, t);
  EXPECT_EQ(t[3], 1);
  EXPECT_EQ(t[4], -1);

  TPAMClipRecord soft, hard;
  // Threshold 1 with softness 0.5 gives a knee from 0.5 to 1.5. The expected values fit x - (x -
  // 0.5)^2 / 2 inside it: at 1.0 that is 1 - 0.125 = 0.875, and at 1.5 it is 1.5 - 0.5 = 1.
  TDSPPAMOsc::InitSmoother(soft, 1.0, 0.0, 0.5);
  struct Case {
    double in, out;
  } softCases[] = {{0.5, 0.5}, {0.3, 0.3}, {1.0, 0.875}, {1.5, 1.0}, {4.0, 1.0}, {-1.0, -0.875}, {-1.5, -1.0}};
  for (const Case& c : softCases) EXPECT_NEAR(TDSPPAMOsc::SoftClipValue(soft, c.in), c.out, 1e-12) << c.in;
  // Past the threshold the hard clip does not limit but replaces: 0.9 becomes 0.3, with the sign
  // of the input. Exactly 0.8 still passes. With a replacement of 0 the sample becomes silent, and
  // a threshold of 0 is raised to 0.00001.
  TDSPPAMOsc::InitSmoother(hard, 0.8, 0.3, 0.0);
  const Case hardCases[] = {{0.9, 0.3}, {-0.9, -0.3}, {0.8, 0.8}, {-0.5, -0.5}};
  for (const Case& c : hardCases) EXPECT_DOUBLE_EQ(TDSPPAMOsc::HardClipValue(hard, c.in), c.out) << c.in;
  TDSPPAMOsc::InitSmoother(hard, 0.8, 0.0, 0.0);
  EXPECT_EQ(TDSPPAMOsc::HardClipValue(hard, 0.9), 0.0);
  TDSPPAMOsc::InitSmoother(hard, 0.0, 0.0, 0.0);
  EXPECT_DOUBLE_EQ(hard.Threshold, 0.00001);
}

// ---- sources ------------------------------------------------------------------

TEST(PAMOscTest, SilentSourcesAndNoiseWrap) {
  // Two source numbers that name no source, an audio input index (5) with only two inputs present,
  // and a sampler channel with no sampler attached. All have to give silence.
  for (int source : {11, -1, static_cast<int>(kPAMAudioIn), static_cast<int>(kPAMSamplerBank)}) {
    const double in[2 * 48] = {};
    const double* inputs[2] = {in, in};
    TOscRig rig([&](TPAMOscSettings& s) {
      s.Source = static_cast<int16_t>(source);
      s.AudioInIndex = 5;
      s.AudioInputs = inputs;
      s.SamplerChannel = 3;
    });
    const auto out = rig.Render(3);
    for (double v : out) ASSERT_EQ(v, 0.0) << source;
  }
  TOscRig noise([](TPAMOscSettings& s) {
    s.Source = kPAMNoise;
    s.Phase = 0.5;
    s.ResetNewNote = 1;
  });
  // Phase 0.5 starts the noise in the middle of its table: 0.5 x 16384 = 8192. The new-note reset
  // is on, so the start position is taken from the phase. Further down, entry 16383 must be
  // followed by entry 0 within the same slice.
  EXPECT_EQ(noise.Osc->NoiseIndex, 8192);
  const auto first = noise.Render(1);
  EXPECT_EQ(first[0], NoiseTable[8192]);
  noise.Osc->NoiseIndex = 16383;
  const auto wrap = noise.Render(1);
  EXPECT_EQ(wrap[0], NoiseTable[16383]);
  EXPECT_EQ(wrap[1], NoiseTable[0]);
}

struct TDSPMultiSynthOscFMRig : TOscRig {
  // The output of an imagined earlier oscillator, 1 in every sample, so the mixed FM input equals
  // the amount after scaling and clipping.
  std::vector<double> Prev = std::vector<double>(100, 1.0);
  explicit TDSPMultiSynthOscFMRig(const TSettingsEdit& more)
      : TOscRig([&](TPAMOscSettings& s) {
          s.Source = kPAMShape;
          s.FMActive = 1;
          s.OscCount = 1;
          s.LastSample[0] = 43;
          if (more) more(s);
        }) {
    // Prev is a member of this struct and does not exist until the base constructor has finished.
    // The pointer can therefore be set only here, after the base has already started its note
    // without it.
    S.PrevOutputs[0] = Prev.data();
  }
};

TEST(PAMOscTest, FMInputThresholdsAndClip) {
  // Every amount is multiplied by an input of 1. So 1000 is limited to 256 x 0.5 = 128, and -1000
  // to -128. For function 2, 100000 becomes 1000 and is then limited to a tenth of 128. The first
  // three amounts sit exactly at the threshold of their mode and must count as nothing.
  struct Case {
    int mode, function;
    double amount, clipMode;
    double expect;
  } cases[] = {
      {0, 0, 0.005, 0, 0.0},      // add: at the threshold, skipped
      {1, 0, 0.002, 0, 0.0},      // subtract
      {2, 0, 0.001, 0, 0.0},      // multiply scales by 0.1 first
      {0, 0, 1000, 1, 128.0},     // clip to 256 x 0.5
      {0, 2, 100000, 1, 12.8},    // function 2: x 0.01, clip x 0.1
      {0, 0, -1000, 1, -128.0},
  };
  for (const Case& c : cases) {
    TDSPMultiSynthOscFMRig rig([&](TPAMOscSettings& s) {
      s.FMMixMode = c.mode;
      s.FMFunction = c.function;
      s.FMAmount[0] = c.amount;
      s.FMMixClipMode = static_cast<int32_t>(c.clipMode);
      s.FMMixClip = 0.5;
    });
    rig.Render(1);
    for (int i = 0; i < 44; ++i) ASSERT_NEAR(rig.Osc->FMIn[static_cast<size_t>(i)], c.expect, 1e-9) << c.mode;
  }
}

TEST(PAMOscTest, DetuneIncrementIsCappedAndPeriodicRebuildCountsSlices) {
  TOscRig rig([](TPAMOscSettings& s) {
    s.Source = kPAMShape;
    s.DetuneCount = 1;
    s.DetuneOffset[0] = 120;
  });
  // Note 120 detuned by 120 semitones is ten octaves higher, far beyond the sample rate, so the
  // increment of the copy is limited like that of the main position.
  rig.Render(1, 120);
  EXPECT_DOUBLE_EQ(rig.Osc->DetuneInc[0], 0.999);

  int rebuilds = 0;
  TOscRig periodic([&](TPAMOscSettings& s) {
    s.Source = kPAMDynamic;
    s.PAMUpdMode = 1;
    s.PAMUpdateFreq = 5;
    s.DynLen = 64;
    s.ModSource = [&](int32_t, const TPAMNoteRecord&) { return 0.0; };
  });
  // The first build takes place in these slices, before the counting function is put in place, so
  // it is not counted.
  periodic.Render(2);
  // Count regenerations through the modulation source the dynamic wave reads.
  periodic.S.DynPWSrc = 1;
  periodic.S.ModSource = [&](int32_t, const TPAMNoteRecord&) {
    ++rebuilds;
    return 0.0;
  };
  periodic.Render(20);
  // One rebuild every 5 slices makes 4 in 20, wherever in its period the counter stood after the
  // first two slices. Each rebuild asks the modulation source once, for the pulse width.
  EXPECT_EQ(rebuilds, 4);
}

// ---- wave regeneration ----------------------------------------------------------

TEST(PAMOscTest, WaveRegenerationEdges) {
  // PAM peaks: length 0.3 -> 1 sample, 400 -> 255; DC held at +-2.
  TOscRig pam([](TPAMOscSettings& s) {
    s.Source = kPAMPeaks;
    s.PeakCount = 2;
    s.ForceLen256 = 1;
    s.Peaks[0] = {128, 0, 5.0, {0, 0, 0}};
    s.Peaks[1] = {128, 400, -7.0, {0, 0, 0}};
  });
  // With the peak oscillators at amplitude 0, only the constant part of each peak is left in the
  // wave and the limits can be read off directly.
  pam.Osc->PeakOsc[0]->SetAmplitude(0);
  pam.Osc->PeakOsc[1]->SetAmplitude(0);
  pam.Osc->RegenerateWave();
  // Length 0 is raised to 1 and length 400 lowered to 255, and 1 + 255 makes 256. Entry 0 is thus
  // the whole first peak, with 5 held at 2, and entry 1 begins the second, with -7 held at -2.
  EXPECT_EQ(pam.Osc->WaveLength, 256);
  EXPECT_EQ(pam.Osc->Wave[0], 2.0);
  EXPECT_EQ(pam.Osc->Wave[1], -2.0);

  TOscRig one([](TPAMOscSettings& s) {
    s.Source = kPAMPeaks;
    s.PeakCount = 1;
  });
  one.Osc->RegenerateWave();
  EXPECT_EQ(one.Osc->WaveLength, 256);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(one.Osc->Wave[static_cast<size_t>(i)], 0.0);

  // The X-Static capture of a computed sine: one cycle at note 36 of the
  // control rate is 153 samples; Fast256 makes it 256, Variable keeps it.
  for (int force : {0, 1}) {
    TOscRig cap([&](TPAMOscSettings& s) {
      s.Source = kPAMXStatic;
      s.XWave = kWaveSineComputed;
      s.ForceLen256 = force;
    });
    cap.Osc->RequestFullRegenerate();
    cap.Osc->RegenerateWave();
    // Here the setting 1 keeps the captured length of 153 and 0 converts to 256, the reverse of
    // what the name ForceLen256 suggests. Other tests set it to 1 for the same reason, to keep an
    // odd length.
    EXPECT_EQ(cap.Osc->WaveLength, force ? 153 : 256);
  }

  TOscRig mirror([](TPAMOscSettings& s) {
    s.Source = kPAMDynamic;
    s.DynLen = 100;
    s.Mirror = 1;
    s.ForceLen256 = 1;
  });
  mirror.Osc->RegenerateWave();
  ASSERT_EQ(mirror.Osc->WaveLength, 200);
  // The second half is the first one read backwards: entry 100 equals entry 99 and entry 199
  // equals entry 0. The wave therefore has no jump in the middle or where it wraps.
  for (int j = 0; j < 100; ++j) ASSERT_EQ(mirror.Osc->Wave[static_cast<size_t>(100 + j)], mirror.Osc->Wave[static_cast<size_t>(99 - j)]);
}

TEST(PAMOscTest, HarmonicsAmpLogAndEmptyMap) {
  // Declared before the oscillator that gets its address in ValueMaps, so it outlives it. Only the
  // first of the 128 values counts, as Count is 1.
  THarmonicsValueMap amp;
  amp.Values.assign(128, 0.0f);
  amp.Values[0] = 0.75f;  // signed map: 2v - 1 = 0.5
  amp.Count = 1;
  TOscRig rig([](TPAMOscSettings& s) {
    s.Source = kPAMShape;
    s.ShapeTable.fill(1.0);
    s.HarmonicsMode = 1;
    s.HarmonicsAmpLog = 2;
    s.HarmonicsWaveLen = 64;
    s.HarmonicsUseLen = 1;
  });
  rig.Osc->ValueMaps[0] = &amp;
  // The map is attached after the rig has started its note, so the harmonics have to be built
  // again before they are read. The signed value 0.5 ends up as 0.0625, which is 0.5 to the fourth
  // power.
  rig.Osc->RegenerateWave();
  ASSERT_EQ(rig.Osc->ReaderLength, 64);
  EXPECT_NEAR(rig.Osc->Harmonics[0], 0.0625, 1e-9);

  // No map: the table keeps its zeros, but its length is set, so readers
  // never wrap by zero.
  TOscRig empty([](TPAMOscSettings& s) {
    s.Source = kPAMShape;
    s.HarmonicsMode = 1;
    s.HarmonicsWaveLen = 32;
  });
  const auto out = empty.Render(5);
  EXPECT_EQ(empty.Osc->ReaderLength, 32);
  for (double v : out) ASSERT_EQ(v, 0.0);
}

TEST(PAMOscTest, DynamicStepIsCapped) {
  TOscRig rig([](TPAMOscSettings& s) {
    s.Source = kPAMDynamic;
    s.DynPW = 1.0;  // d = 1, centre 0: high up to H = 0.5, then a falling ramp (F = 2)
    s.DynSkew = 0.0;
    s.DynSpeed = 0.75;  // v = 0.25 x 2 -> a = 2 -> step 2
  });
  std::vector<double> two(2);
  rig.Osc->DynamicWave(two.data(), 2);
  // The second sample would be at position 2, past the end of the wave, and is held at 0.99998. On
  // the falling ramp that gives 2 x (1 - 2 x 0.49998) - 1 = -0.99992, just above the lowest value.
  EXPECT_NEAR(two[1], 2 * (1 - 2 * (0.99998 - 0.5)) - 1, 1e-9);
}

// A sampler that counts its blocks and plays a constant.
struct TCountingSampler : TPAMSampler {
  // Points to a counter in the test, which must live longer than the sampler. The sampler itself
  // belongs to the oscillator once the factory has returned it.
  int* Blocks;
  // 200 frames of two interleaved channels, well above the 44 samples of a slice at 44100.
  // RenderBlock returns a pointer into this vector, so it stays valid as long as the sampler does.
  std::vector<double> Frames = std::vector<double>(2 * 200, 0.25);
  explicit TCountingSampler(int* blocks) : Blocks(blocks) {}
  void SetRateContext(TDSPRateContext*) override {}
  void SetNote(double) override {}
  const double* RenderBlock() override {
    ++*Blocks;
    return Frames.data();
  }
};

TEST(PAMOscTest, SamplerWaveRecordsNoFurtherAheadThanItsRing) {
  int blocks = 0;
  TOscRig rig([](TPAMOscSettings& s) {
    s.Source = kPAMSamplerZIV;
    s.ZIVWaveLen = 2048;
    s.ZIVReadSpeed = 1;  // its top: 1 x 44 x 10 = 440 ring samples per wave sample
    s.ForceLen256 = 1;
  });
  // The factory has to be in place before the source setup is requested. The rig has already
  // started without one, and the next render picks up the request and creates the sampler.
  rig.Osc->SamplerFactory = [&] { return std::make_unique<TCountingSampler>(&blocks); };
  rig.Osc->RequestSourceSetup();
  rig.Render(1);
  ASSERT_TRUE(rig.Osc->Sampler);
  ASSERT_EQ(rig.Osc->RingSize, 22050);
  // Set back to 0 so that only the blocks used by the following regeneration are counted. The
  // limit is 22050 / 44 = 501 blocks plus 2 for rounding and for the slice itself.
  blocks = 0;
  rig.Osc->RequestRegenerate();
  rig.Render(1);
  // 2048 x 440 samples would be 20,000 blocks; the ring holds 22,050 samples.
  EXPECT_LE(blocks, 22050 / 44 + 2);
  EXPECT_EQ(rig.Osc->WaveLength, 2048);
  EXPECT_DOUBLE_EQ(rig.Osc->Wave[100], 0.25);
}

// Channel 0 is the mean of both channels, (0.5 + 0.1) / 2 = 0.3; channel 1 is the left one and 2
// the right. Higher numbers give silence, yet the sampler still runs one block per slice. Sample
// 50 lies in the second slice.
TEST(PAMOscTest, SamplerBankChannels) {
  struct Case {
    int16_t channel;
    double expect;
  } cases[] = {{0, 0.3}, {1, 0.5}, {2, 0.1}, {3, 0.0}, {7, 0.0}};
  for (const Case& c : cases) {
    int blocks = 0;
    TOscRig rig([&](TPAMOscSettings& s) {
      s.Source = kPAMSamplerBank;
      s.SamplerChannel = c.channel;
    });
    rig.Osc->SamplerFactory = [&] {
      auto fake = std::make_unique<TCountingSampler>(&blocks);
      for (size_t i = 0; i < fake->Frames.size(); i += 2) {
        fake->Frames[i] = 0.5;
        fake->Frames[i + 1] = 0.1;
      }
      return fake;
    };
    rig.Osc->RequestSourceSetup();
    const auto out = rig.Render(2);
    EXPECT_EQ(blocks, 2);
    EXPECT_NEAR(out[50], c.expect, 1e-12) << c.channel;
  }
}

// ---- readers ------------------------------------------------------------------

TEST(PAMOscTest, ReaderMemberTableAndSelection) {
  // Reader members are numbered from 1 and stored from 0, so member m is found at m - 1. The
  // direct calls to kPAMReaders below depend on this order.
  for (size_t i = 0; i < kPAMReaderInfo.size(); ++i) EXPECT_EQ(kPAMReaderInfo[i].Member, static_cast<int>(i + 1));
  // Each row fixes the main reader and those of the two detuned copies. Function 9 falls back to
  // the readers of function 0. A periodic wave of 256 points gets member 4, and one of another
  // length member 2. In the row with rev1 set, the first copy gets 8 and the second stays at 7.
  // Rows with sync have 0 for both copies.
  struct Case {
    bool fm, sync;
    int function, detunes;
    bool rev1, wave256, periodic;
    TPAMReaderChoice expect;
  } cases[] = {
      {false, false, 0, 2, false, false, false, {1, 5, 5}},
      {false, false, 0, 2, true, true, false, {3, 8, 7}},
      {false, false, 0, 0, false, true, true, {4, 7, 7}},
      {false, false, 0, 0, false, false, true, {2, 5, 5}},
      {true, false, 1, 1, false, false, false, {10, 20, 20}},
      {true, false, 2, 0, false, true, true, {17, 21, 21}},
      {true, false, 0, 0, false, true, true, {15, 19, 19}},
      {true, false, 1, 0, false, false, true, {14, 20, 20}},
      {true, false, 9, 0, false, false, false, {9, 19, 19}},
      {false, true, 0, 2, false, false, false, {25, 0, 0}},
      {true, true, 3, 1, false, false, false, {33, 0, 0}},
      {true, true, 0, 0, false, false, false, {26, 0, 0}},
  };
  for (const Case& c : cases) {
    const TPAMReaderChoice got = ChoosePAMReaders(c.fm, c.sync, c.function, c.detunes, c.rev1, false, c.wave256, c.periodic);
    EXPECT_EQ(got.Main, c.expect.Main);
    EXPECT_EQ(got.Detune1, c.expect.Detune1);
    EXPECT_EQ(got.Detune2, c.expect.Detune2);
    // Reads the table entry of the chosen reader and checks that its flags agree with the request.
    // A negative FMFunction marks a reader without FM.
    const TPAMReaderInfo& info = kPAMReaderInfo[static_cast<size_t>(got.Main - 1)];
    EXPECT_TRUE(info.Main);
    EXPECT_EQ(info.Sync, c.sync);
    EXPECT_EQ(info.FMFunction >= 0, c.fm);
  }
}

// A 256-point ramp w[i] = i makes the read position visible in the output.
struct TRampRig : TOscRig {
  explicit TRampRig(const TSettingsEdit& more = {})
      : TOscRig([&](TPAMOscSettings& s) {
          s.Source = kPAMShape;
          for (int i = 0; i < 256; ++i) s.ShapeTable[static_cast<size_t>(i)] = i;
          if (more) more(s);
        }) {
    // Renders once so that the wave is built before a reader is called directly. This also moves
    // the read position, so the tests set MainPos themselves before they start.
    Render(1);
  }
};

TEST(PAMOscTest, ReadersFoldAndStepAsTheMembersSay) {
  {
    TRampRig rig;
    rig.Osc->MainPos = 0;
    std::vector<double> out(64);
    kPAMReaders[0](*rig.Osc, out.data(), rig.Osc->MainPos, 0.999);
    for (int i = 0; i < 44; ++i) {
      // An increment of 0.999 is 255.744 entries, so each sample falls back by 0.256: the
      // positions are 255.744, 255.488, 255.232 and 254.976.
      const double x = std::fmod((i + 1) * 255.744, 256.0);
      ASSERT_GE(out[static_cast<size_t>(i)], 0.0);
      // Past 255 the reader is between the last entry and the first, where the ramp drops from 255
      // to 0. The first three samples lie there and are only checked for not being negative.
      if (x < 255) {
        ASSERT_NEAR(out[static_cast<size_t>(i)], x, 1e-6) << i;
      }
    }
  }
  struct Case {
    int member;
    double fm, expectDelta;
  } cases[] = {
      {10, -300, -44},   // function 1: read at x - 300 folded -> x - 44
      {9, -300, 44},     // function 0 reads at x + |F|
      {12, -1, 0},       // function 3 with F = -1: the position stands
      {12, -3, -2},      // ... with F = -3 it runs back at twice the step
      {10, std::numeric_limits<double>::infinity(), 0},
      {10, std::nan(""), 0},
      {12, 1e300, 0},
  };
  for (const Case& c : cases) {
    TRampRig rig([](TPAMOscSettings& s) { s.FMActive = 1; });
    // The FM input is written by hand and the reader called directly, past the code that would
    // mix, limit and clip it. The reader alone has to cope with infinity, NaN and 1e300.
    for (int i = 0; i < 44; ++i) rig.Osc->FMIn[static_cast<size_t>(i)] = c.fm;
    rig.Osc->MainPos = 100;
    std::vector<double> out(64);
    const double inc = 1.0 / 256;  // one sample of the wave per output sample
    kPAMReaders[static_cast<size_t>(c.member - 1)](*rig.Osc, out.data(), rig.Osc->MainPos, inc);
    for (double v : out) ASSERT_TRUE(std::isfinite(v));
    // For these inputs a finite output is all that is asked, as no sensible position can be given.
    if (!std::isfinite(c.fm) || std::abs(c.fm) > 1e9) continue;
    // Function 3 scales the step by F + 1 instead of shifting the read position. With F = -3 the
    // step is -2, so 44 samples lead from 100 to 100 - 88 = 12. The multiples of 256 keep the
    // argument of fmod positive.
    if (c.member == 12) {
      EXPECT_NEAR(out[0], std::fmod(100 + 256 + (c.fm + 1), 256.0), 1e-9) << c.fm;
      EXPECT_NEAR(rig.Osc->MainPos, std::fmod(100 + 256 * 4 + 44 * (c.fm + 1), 256.0), 1e-9) << c.fm;
    } else {
      // Function 1 reads at 101 - 300 = -199, which folds to 57, that is 101 - 44. Function 0
      // reads at 101 + 300 = 401, which folds to 145, that is 101 + 44.
      EXPECT_NEAR(out[0], std::fmod(101 + c.expectDelta + 256, 256.0), 1e-9) << c.member;
    }
  }
}

TEST(PAMOscTest, SyncResetsOnUpwardCrossingsOnlyEvenAcrossSlices) {
  TRampRig rig([](TPAMOscSettings& s) {
    s.SyncActive = 1;
    s.SyncThreshold = 0.5;
  });
  TDSPPAMOsc& o = *rig.Osc;
  std::vector<double> out(64);
  const double inc = 1.0 / 256;
  // The sync input rises at the last sample of one slice and stays high.
  for (int i = 0; i < 44; ++i) o.SyncIn[static_cast<size_t>(i)] = i == 43 ? 1.0 : 0.0;
  // Holds the last sync input of the slice before. It starts low here, so the rise at sample 43
  // counts as a crossing, and it then carries the high value into the second call.
  o.PrevSync = 0;
  o.MainPos = 50;
  kPAMReaders[22](o, out.data(), o.MainPos, inc);
  EXPECT_EQ(out[43], 0.0);  // reset, read there without advancing
  for (int i = 0; i < 44; ++i) o.SyncIn[static_cast<size_t>(i)] = 1.0;
  kPAMReaders[22](o, out.data(), o.MainPos, inc);
  EXPECT_EQ(out[0], 1.0);  // no second reset while the input stays high
  // The position was reset to 0 at the end of the first slice and advances by one entry per
  // sample, so it reaches 44 after a whole slice, provided that no second reset occurs.
  EXPECT_EQ(out[43], 44.0);
}

TEST(PAMOscTest, PeriodicRegenerationAtWrapSwitchesToTheGeneralReader) {
  // A 256-point Shape wave that becomes 153 points at the first wrap.
  int calls = 0;
  TOscRig rig([&](TPAMOscSettings& s) {
    s.Source = kPAMDynamic;
    s.DynLen = 256;
    s.ForceLen256 = 1;  // Variable: the 153-point wave stays 153 points
    s.PAMUpdateFreq = 1;
    s.PAMUpdMode = 0;
    s.DynLenSrc = 1;
    s.DynLenAmt = 1;
    // The first build gets 0 and keeps 256 points. Later ones get -103 / 128, and 256 - 103 = 153.
    // The step between modulation and length is 128 points.
    s.ModSource = [&](int32_t, const TPAMNoteRecord&) { return calls++ == 0 ? 0.0 : (153.0 - 256.0) / 128.0; };
  });
  rig.Render(1, 20);
  // At note 20 one cycle takes about 1700 samples, so the first slice of 44 does not wrap and the
  // wave is still the first one. The 60 slices that follow are 2640 samples and must contain a
  // wrap.
  EXPECT_EQ(rig.Osc->ReaderLength, 256);
  EXPECT_EQ(rig.Osc->ReaderMembers[0], 4);
  const auto out = rig.Render(60, 20);
  EXPECT_EQ(rig.Osc->ReaderLength, 153);
  EXPECT_EQ(rig.Osc->ReaderMembers[0], 2);
  // The rest of the slice that switched is read from the new wave, not left stale.
  for (double v : out) ASSERT_TRUE(std::isfinite(v) && std::abs(v) <= 1.0);
}

// ---- chain ----------------------------------------------------------------------

TEST(PAMOscTest, ChainStagesByTable) {
  // One row per stage setting: every sample of the slice has the value in, and out is expected at
  // the first sample. A new rig per row keeps the memory of one stage from reaching the next row.
  struct Case {
    const char* name;
    TSettingsEdit setup;
    double in, out;
  } cases[] = {
      {"Gain+Clip dry", [](TPAMOscSettings& s) { s.DistMode = 1; s.DistGain = 3; }, 0.7, 0.7},
      {"Dist1 d0 limits", [](TPAMOscSettings& s) { s.DistMode = 1; s.DistType = 1; s.DistDryWet = 1; }, 1.5, 1.0},
      {"Dist1 d0 passes", [](TPAMOscSettings& s) { s.DistMode = 1; s.DistType = 1; s.DistDryWet = 1; }, 0.5, 0.5},
      {"Dist2 wet 0", [](TPAMOscSettings& s) { s.DistMode = 1; s.DistType = 2; }, 0.3, 0.3},
      {"Dist3 wet 0", [](TPAMOscSettings& s) { s.DistMode = 1; s.DistType = 3; }, 0.3, 0.3},
      {"Dist4 wet 0", [](TPAMOscSettings& s) { s.DistMode = 1; s.DistType = 4; }, 0.3, 0.3},
      {"Dist4 d0 wet 1", [](TPAMOscSettings& s) { s.DistMode = 1; s.DistType = 4; s.DistDryWet = 1; }, 0.3, 0.3},
      {"Tan1 0", [](TPAMOscSettings& s) { s.Func1 = 2; }, 0.0, 0.0},
      {"Tan1 huge", [](TPAMOscSettings& s) { s.Func1 = 2; }, 1000.0, 1.0},
      {"Abs", [](TPAMOscSettings& s) { s.Func2 = 1; }, -0.25, 0.25},
      {"RM clip", [](TPAMOscSettings& s) { s.RMActive = 1; s.RMClipMode = 1; s.RMClip = 0.5; s.RMClipTo = 0.25; s.RMDCOffset = 1; s.RMMixMode = 1; }, 0.7, 0.25},
      {"RM clip keeps 0.5", [](TPAMOscSettings& s) { s.RMActive = 1; s.RMClipMode = 1; s.RMClip = 0.5; s.RMClipTo = 0.25; s.RMDCOffset = 1; s.RMMixMode = 1; }, 0.5, 0.5},
      {"RM clip negative", [](TPAMOscSettings& s) { s.RMActive = 1; s.RMClipMode = 1; s.RMClip = 0.5; s.RMClipTo = 0.25; s.RMDCOffset = 1; s.RMMixMode = 1; }, -0.7, -0.25},
  };
  for (const Case& c : cases) {
    TOscRig rig([&](TPAMOscSettings& s) {
      s.Source = 11;
      c.setup(s);
    });
    // Source 11 gives no sound, so the chain is built and run by hand on a prepared slice.
    // RunChain works in place. In the first row nothing happens to 0.7 despite a gain of 3, since
    // the wet share is left at its default.
    rig.Osc->BuildChain();
    std::vector<double> slice(64, c.in);
    rig.Osc->RunChain(slice.data());
    EXPECT_NEAR(slice[0], c.out, 1e-6) << c.name;
  }
}

TEST(PAMOscTest, ChainPlacementAndBandLimits) {
  TOscRig rig([](TPAMOscSettings& s) {
    s.Source = 11;
    s.Filters[0].On = 1;
    s.PipeEnabled = 1;
    s.Order[2] = 3;  // pipe
    s.Order[3] = 3;  // filter 1
  });
  rig.Osc->BuildChain();
  // Order gives each stage its slot, and here the pipe and filter 1 both ask for slot 3. Filter 1,
  // the later of the two, gets it, and slot 2 stays empty instead of holding a leftover.
  EXPECT_TRUE(rig.Osc->Chain[3] == static_cast<TPAMStage>(&TDSPPAMOsc::StageFilter1));
  EXPECT_TRUE(rig.Osc->Chain[2] == nullptr);

  TOscRig off([](TPAMOscSettings& s) { s.Source = 11; });
  off.Osc->BuildChain();
  EXPECT_FALSE(off.Osc->ChainActive);

  // Twenty vocoder bands compute twelve; the others stay untouched.
  TOscRig voc([](TPAMOscSettings& s) {
    s.Source = 11;
    s.RMActive = 1;
    s.RMMode = 1;
    s.VocodeBands = 20;
    // Coefficients and weights are given for twelve bands while the settings ask for twenty, so
    // the number has to be limited before the bands are computed.
    for (int l = 0; l < 12; ++l) {
      s.BandCoef[l] = 0.1;
      s.BandWeight[l] = 1;
    }
  });
  voc.Osc->BuildChain();
  std::vector<double> slice(64, 0.5);
  voc.Osc->RunChain(slice.data());
  for (int l = 0; l < 12; ++l) EXPECT_NE(voc.Osc->VocB[l], 0.0);

  // Convolve: input length 1 with "RM ConvInLen" 0; the output is the
  // follower one input length back times the carrier one response length back.
  TOscRig conv([](TPAMOscSettings& s) {
    s.Source = 11;
    s.RMActive = 1;
    s.RMMode = 2;
    s.ConvInLen = 0;
    s.ConvIRLen = 1;
  });
  conv.Osc->BuildChain();
  // The slice now holds what the vocoder test left in it and no longer 0.5. That does not matter,
  // as only the lengths are checked: an input length of 0 is raised to 1.
  conv.Osc->RunChain(slice.data());
  EXPECT_EQ(conv.Osc->ConvInLength, 1);
  EXPECT_EQ(conv.Osc->ConvIRLength, 22);
}

TEST(PAMOscTest, FormantEdges) {
  // Each row names the formant frequency to expect: base 0.5 x range 800 is 400 Hz. In the second
  // row the bent note is 71, but the frequency follows the key 69 in the note record. A base of 0
  // is raised to 1 Hz.
  struct Case {
    const char* name;
    TSettingsEdit setup;
    double note;
    double expectHz;
  } cases[] = {
      {"base 0.5 range 800", [](TPAMOscSettings& s) { s.FormantPitch = 0; s.FormantBase = 0.5; s.FormantRange = 800; }, 50, 400},
      {"key 69 under bend", [](TPAMOscSettings& s) { s.FormantPitch = 1; s.FormantPitchOption = 1; }, 71, NoteToFreq(69)},
      {"zero raised to 1", [](TPAMOscSettings& s) { s.FormantPitch = 0; s.FormantBase = 0; }, 60, 1},
  };
  for (const Case& c : cases) {
    TOscRig rig([&](TPAMOscSettings& s) {
      s.Source = kPAMShape;
      s.ShapeTable.fill(0.5);
      s.FormantsOn = 1;
      c.setup(s);
    });
    rig.Render(3, c.note);
    EXPECT_NEAR(rig.Osc->LastFormantFrequency, c.expectHz, 1e-9) << c.name;
  }
  // Tune plus fine is held in 0.5..8.
  struct Tune {
    float tune, fine;
    double expect;
  } tunes[] = {{0.1f, 0.1f, 0.5}, {9.0f, 1.0f, 8.0}, {1.5f, 0.5f, 2.0}};
  // Coarse and fine are added first and then limited: 0.1 + 0.1 = 0.2 becomes 0.5 and 9 + 1 = 10
  // becomes 8, while 1.5 + 0.5 = 2 is kept. Both formants get the same values and must be limited
  // alike.
  for (const Tune& t : tunes) {
    TOscRig rig([&](TPAMOscSettings& s) {
      s.Source = kPAMShape;
      s.FormantsOn = 1;
      s.Formant1Tune = s.Formant2Tune = t.tune;
      s.Formant1Fine = s.Formant2Fine = t.fine;
    });
    rig.Render(1);
    EXPECT_NEAR(rig.Osc->LastFormantTune[0], t.expect, 1e-6);
    EXPECT_NEAR(rig.Osc->LastFormantTune[1], t.expect, 1e-6);
  }
  // Combine 5 passes the signal; Func 1 on silence sounds W = 0.5 + terms.
  TOscRig pass([](TPAMOscSettings& s) {
    s.Source = kPAMShape;
    s.ShapeTable.fill(0.25);
    s.FormantsOn = 1;
    s.FormantCombine = 5;
  });
  for (double v : pass.Render(2)) ASSERT_DOUBLE_EQ(v, 0.25);
  TOscRig silent([](TPAMOscSettings& s) {
    s.Source = kPAMShape;
    s.FormantsOn = 1;
    s.FormantFunc = 1;
    s.FormantCombine = 1;
  });
  const auto out = silent.Render(2);
  EXPECT_DOUBLE_EQ(out[50], 0.5);
}

// ---- waveguide string and pipe -----------------------------------------------------

TEST(PAMOscTest, StringDampSustainAndReexcitation) {
  // Builds a string of 101 entries read at 1 + 0.5 = 1.5 entries per sample. The clip threshold of
  // 10 is well above the noise, so clipping does not blur what damping does.
  auto make = [](double damp, uint8_t sustain) {
    return std::make_unique<TOscRig>([=](TPAMOscSettings& s) {
      s.Source = kPAMWhite;
      s.WGEnabled = 1;
      s.StringLength = 100;
      s.Damp = damp;
      s.WGSustain = sustain;
      s.WGSpeedCrs = 1;
      s.WGSpeedFine = 0.5;
      s.PreAmp = 1;
      TDSPPAMOsc::InitSmoother(s.StringClip, 10, 0, 0);
    });
  };
  // With damping 0 the string keeps what the first slice put into it, so ten more slices must
  // leave every entry bit for bit the same.
  auto still = make(0, 0);
  still->Render(1);
  std::vector<double> excited(still->Osc->StringBuf.get(), still->Osc->StringBuf.get() + 101);
  still->Render(10);
  for (int i = 0; i < 101; ++i) ASSERT_EQ(still->Osc->StringBuf[static_cast<size_t>(i)], excited[static_cast<size_t>(i)]);

  auto moving = make(1, 0);
  moving->Render(1);
  std::vector<double> before(moving->Osc->StringBuf.get(), moving->Osc->StringBuf.get() + 101);
  moving->Render(1);
  int changed = 0;
  for (int i = 0; i < 101; ++i) changed += moving->Osc->StringBuf[static_cast<size_t>(i)] != before[static_cast<size_t>(i)];
  // 44 steps of 1.5 cover 66 entries, less than the 101 of the string, so no entry is written
  // twice in a slice and the number of changes equals the number of samples.
  EXPECT_EQ(changed, 44);  // one update per sample, 1.5 samples apart

  // Sustain drops the fraction at the end of the string; without it the fraction carries.
  for (uint8_t sustain : {0, 1}) {
    auto rig = make(0, sustain);
    rig->Render(1);
    // Placed one step before the end. 100.5 + 1.5 = 102 passes 101 by 1, and the remaining 43
    // steps add 64.5, which gives 65.5 if the excess is carried and 64.5 if it is dropped.
    rig->Osc->StringPos = 100.5;
    rig->Render(1);
    // 100.5 + 1.5 reaches the end (101): 0 with sustain, 1 without; then 43 more steps.
    EXPECT_DOUBLE_EQ(rig->Osc->StringPos, sustain ? 64.5 : 65.5) << int(sustain);
  }

  auto re = make(0, 0);
  re->Render(1);
  // Player 18 goes below 0 for one slice and then back to 0, and the return excites the string
  // anew. Damping is 0, so nothing else would change the entries between the two comparisons.
  re->Osc->Players[18].Output = -0.5f;
  re->Render(1);
  std::vector<double> first(re->Osc->StringBuf.get(), re->Osc->StringBuf.get() + 101);
  re->Osc->Players[18].Output = 0.0f;
  re->Render(1);
  EXPECT_NE(re->Osc->StringBuf[0], first[0]);  // excited again by fresh noise
}

TEST(PAMOscTest, PipeDelayAtNoteSixtyNine) {
  TOscRig rig([](TPAMOscSettings& s) {
    s.Source = kPAMShape;
    s.PipeEnabled = 1;
    s.PipeACoarse = 12;
    TDSPPAMOsc::InitSmoother(s.PipeClip, 1, 0, 0.5);
  });
  rig.Render(1);
  const double period = 1 / NoteToFreq(81);  // 1/880 s
  EXPECT_NEAR(period, 1.0 / 880, 1e-10);
  // The delay approaches its target by half the distance per slice, starting from 1 ms. After the
  // first slice it is halfway to 1/880 s, and after 60 more the remaining distance is too small to
  // matter.
  EXPECT_NEAR(rig.Osc->SmoothA, 0.001 + (period - 0.001) * 0.5, 1e-15);
  rig.Render(60);
  // 44100 / 880 is 50.11 samples. It is stored as the next whole number, 51, and the part to go
  // back from there, 51 - 50.114 = 0.886.
  EXPECT_NEAR(rig.Osc->DelayA, 44100.0 * period, 1e-9);
  EXPECT_NEAR(rig.Osc->DelayA, 50.11, 0.01);
  EXPECT_EQ(rig.Osc->IntA, 51);
  EXPECT_NEAR(rig.Osc->FracA, 0.886, 0.001);
}

// ---- pitch at every rate -------------------------------------------------------------

TEST(PAMOscTest, SourcesPlayInTuneAtEveryRate) {
  struct Source {
    const char* name;
    TSettingsEdit setup;
  } sources[] = {
      {"X-Static sine", [](TPAMOscSettings& s) { s.Source = kPAMXStatic; s.XWave = kWaveSineComputed; s.ForceLen256 = 1; }},
      {"Shape", [](TPAMOscSettings& s) { s.Source = kPAMShape; TDSPPAMOsc::FillBasicWave(3, 256, s.ShapeTable.data()); }},
      {"PAM 2 peaks", [](TPAMOscSettings& s) {
         s.Source = kPAMPeaks;
         s.PeakCount = 2;
         s.Peaks[0] = {128, 40, 0.5, {0, 0, 0}};
         s.Peaks[1] = {128, 90, -0.5, {0, 0, 0}};
       }},
      {"string", [](TPAMOscSettings& s) {
         // Excited with about one sine cycle, so the high notes are not aliased noise.
         s.Source = kPAMShape;
         TDSPPAMOsc::FillBasicWave(1, 256, s.ShapeTable.data());
         s.WGFrq = (57.0 + 24.0) / 127.0;
         s.WGEnabled = 1;
         s.StringLength = 200;
         s.PreAmp = 1;
         TDSPPAMOsc::InitSmoother(s.StringClip, 10, 0, 0);
       }},
  };
  // The notes are 110, 440 and 1760 Hz. A delay or wave length rounded to whole samples, or an
  // increment taken from whole samples per millisecond, would show up as an error of more than one
  // cent at some rate.
  for (int32_t rate : {44100, 48000, 96000})
    for (const Source& src : sources)
      for (double note : {45.0, 69.0, 93.0}) {
        TOscRig rig(src.setup, rate);
        const double hz = NoteToFreq(note);
        const auto out = rig.Render(300, note);
        const double got = MeasuredFrequency(out, rate, hz, 20);
        EXPECT_NEAR(Cents(got, hz), 0.0, 1.0) << src.name << " " << rate << " " << note;
      }
}

TEST(PAMOscTest, PipeRingsAtTheNote) {
  for (int32_t rate : {44100, 48000, 96000})
    for (double note : {45.0, 69.0, 93.0}) {
      TOscRig rig(
          [&](TPAMOscSettings& s) {
            s.Source = kPAMShape;
            TDSPPAMOsc::FillBasicWave(1, 256, s.ShapeTable.data());
            s.PipeEnabled = 1;
            s.PipeInputMode = 3;
            s.PipeInputAmt = 1;
            s.PipeAFrqAdjust = 1.0 / rate;  // the loop's own sample
            s.PipeFbkVol = 1;
            s.PipeF2 = 1;  // the input's way into the loop
            // A loop gain just above 1 (0.2 dB): it rings on, hardly clipped.
            s.PipeFbkDamp = 0.2 + 60 * (1 / NoteToFreq(note) - 1.0 / rate) * NoteToFreq(0);
            s.PipeFbkDcy = 0;
            TDSPPAMOsc::InitSmoother(s.PipeClip, 1, 0, 0.5);
          },
          rate);
      // Five slices of input fill the loop. The input is then switched off through the settings,
      // so what is measured is the pitch of the loop itself and not that of the source.
      rig.Render(5, note);
      rig.S.PipeInputAmt = 0;  // now it rings on its own
      const auto out = rig.Render(400, note);
      const double hz = NoteToFreq(note);
      EXPECT_NEAR(Cents(MeasuredFrequency(out, rate, hz, 20), hz), 0.0, 1.0) << rate << " " << note;
    }
}

TEST(PAMOscTest, DetuneSevenSemitonesMeasuredOnASecondCopy) {
  for (int32_t rate : {44100, 96000}) {
    auto setup = [](int count) {
      return [count](TPAMOscSettings& s) {
        s.Source = kPAMShape;
        TDSPPAMOsc::FillBasicWave(1, 256, s.ShapeTable.data());
        s.DetuneCount = count;
        s.DetuneOffset[0] = 7;
      };
    };
    TOscRig both(setup(1), rate), plain(setup(0), rate);
    const auto a = both.Render(300, 57), b = plain.Render(300, 57);
    std::vector<double> diff(a.size());
    // Both rigs play the same main wave, so subtracting the plain one leaves just the detuned
    // copy. Its pitch is note 57 + 7 = 64, about 329.6 Hz, and is measured without the main wave
    // in the way.
    for (size_t i = 0; i < a.size(); ++i) diff[i] = a[i] - b[i];
    const double hz = NoteToFreq(64);
    EXPECT_NEAR(Cents(MeasuredFrequency(diff, rate, hz, 20), hz), 0.0, 1.0) << rate;
  }
}

// ---- robustness ---------------------------------------------------------------------

TEST(PAMOscTest, RunawaySettingsStayFinite) {
  struct Case {
    const char* name;
    TSettingsEdit setup;
    double note;
  } cases[] = {
      {"string speed 32 length 4", [](TPAMOscSettings& s) {
         s.Source = kPAMWhite; s.WGEnabled = 1; s.StringLength = 4; s.WGSpeedCrs = 32; s.Damp = 1; s.PreAmp = 1;
         TDSPPAMOsc::InitSmoother(s.StringClip, 1, 0, 0.5);
       }, 60},
      {"pipe FrqAdjust +6000 at 127", [](TPAMOscSettings& s) {
         s.Source = kPAMWhite; s.PipeEnabled = 1; s.PipeAFrqAdjust = 6.0 / 44100; s.PipeACoarse = 48;
         s.PipeBMode = 2; s.PipeBCoarse = 48; s.PipeBFrqAdjust = 6.0 / 44100; s.PipeFbkVol = 1;
         TDSPPAMOsc::InitSmoother(s.PipeClip, 1, 0, 0.5);
       }, 127},
      {"dist towards infinity into FM", [](TPAMOscSettings& s) {
         s.Source = kPAMShape; s.ShapeTable.fill(0.5); s.DistMode = 1; s.DistType = 2; s.DistDryWet = 1;
         s.DistInpVol = 1e6; s.DistGain = 1e6; s.FMActive = 1; s.FMFunction = 1; s.OscCount = 1; s.FMAmount[0] = 1e300;
         s.LastSample[0] = 43;
       }, 60},
      {"tan of huge", [](TPAMOscSettings& s) { s.Source = kPAMShape; s.ShapeTable.fill(1e6); s.Func1 = 2; }, 60},
  };
  for (const Case& c : cases) {
    TOscRig rig(c.setup);
    // The first slice gets an FM input of 1e300. From then on the buffer holds the oscillator's
    // own last slice, so a growing signal would feed itself.
    std::vector<double> prev(100, 1e300);
    rig.S.PrevOutputs[0] = prev.data();
    std::vector<double> slice(static_cast<size_t>(rig.Ctx.PaddedBlock));
    for (int i = 0; i < 300; ++i) {
      rig.Osc->SetNote(c.note);
      rig.Osc->Render(slice.data());
      std::copy_n(slice.data(), 44, prev.data());
      for (int k = 0; k < 44; ++k) ASSERT_TRUE(std::isfinite(slice[static_cast<size_t>(k)])) << c.name;
    }
    // The initial letter picks out the string row, the only name here that starts with s. A new
    // row whose name starts with s would be checked for its string position as well.
    if (c.name[0] == 's') {
      EXPECT_GE(rig.Osc->StringPos, 0.0);
      EXPECT_LT(rig.Osc->StringPos, rig.Osc->StringLen);
    }
  }
}

TEST(PAMOscTest, RandomSettingsNeverHangCrashOrGoNonFinite) {
  // The fixed seed gives the same records in each run, so a failing number can be repeated. The
  // draws are taken in program order: a setting added in the middle changes all the values after
  // it.
  fx::TEffectRandom r(20261215);
  // Returns each end of the range with a chance of one in ten and otherwise an even draw between
  // them, so limits are met far more often than pure chance would allow.
  auto pick = [&](double lo, double hi) {
    const double u = r.Next();
    if (u < 0.1) return lo;
    if (u < 0.2) return hi;
    return lo + (hi - lo) * r.Next();
  };
  // Adding 0.999 before rounding down gives the highest number the same share as the others: for 0
  // to 3 the draw goes up to 3.999, which becomes 3.
  auto pickInt = [&](int lo, int hi) { return static_cast<int>(std::floor(pick(lo, hi + 0.999))); };
  // ZARVO_PAM_RECORDS widens the sweep (20,000 for a full run).
  const char* wide = std::getenv("ZARVO_PAM_RECORDS");
  // Text that is not a number becomes 0 in atoi and is raised to one record, so the test never
  // passes without doing anything.
  const int records = wide ? std::max(1, std::atoi(wide)) : 100;
  std::vector<double> offsets(8000);
  for (int k = 0; k < records; ++k) {
    // One record, played at both rates.
    TPAMOscSettings rec;
    {
      TPAMOscSettings& s = rec;
      s.Enabled = 1;
      s.Source = static_cast<int16_t>(pickInt(-1, 11));
      s.XWave = static_cast<int16_t>(pickInt(0, 127));
      s.Phase = pick(0, 1);
      s.PeakCount = pickInt(0, 8);
      for (auto& p : s.Peaks) p = {pick(0, 255), pickInt(0, 400), pick(-3, 3), {pick(-2, 2), pick(-2, 2), pick(-2, 2)}};
      s.PAMUpdateFreq = pickInt(0, 20);
      s.PAMUpdMode = pickInt(0, 1);
      s.PAMFunc = pickInt(0, 3);
      s.ForceLen256 = pickInt(0, 1);
      s.Mirror = pick(0, 1);
      s.SmoothFactor = pickInt(0, 8);
      s.HarmonicsMode = pickInt(0, 2);
      s.HarmonicsWaveLen = pickInt(0, 2048);
      s.DynLen = pick(0, 12000);
      s.DynSpeed = pick(-2, 2);
      s.ZIVWaveLen = pick(2, 2048);
      s.ZIVReadSpeed = pick(0, 1);
      s.FMActive = static_cast<uint8_t>(pickInt(0, 1));
      s.SyncActive = static_cast<uint8_t>(pickInt(0, 1));
      s.RMActive = static_cast<uint8_t>(pickInt(0, 1));
      s.RMMode = pickInt(0, 2);
      s.RMMixMode = pickInt(0, 4);
      s.FMFunction = pickInt(-1, 4);
      s.FMMixMode = pickInt(0, 3);
      s.OscCount = 1;
      s.LastSample[0] = static_cast<int16_t>(pickInt(0, 191));
      s.FMAmount[0] = FaderToGain(pick(-1502, 1502) * 0.001) * 1000;
      s.SyncAmount[0] = FaderToGain(pick(-1502, 1502) * 0.001);
      s.RMAmount[0] = FaderToGain(pick(-1502, 1502) * 0.001);
      s.DetuneCount = pickInt(0, 2);
      s.DetuneOffset[0] = pick(-48, 48);
      s.DetuneOffset[1] = pick(-48, 48);
      for (auto& f : s.Filters) f = {static_cast<uint8_t>(pickInt(0, 1)), pick(0, 50), pick(10, 16384), pick(0, 1), pick(0, 1)};
      s.SourceFilter = {static_cast<uint8_t>(pickInt(0, 1)), pick(0, 50), pick(10, 16384), pick(0, 1), pick(0, 1)};
      s.DistMode = static_cast<uint8_t>(pickInt(0, 1));
      s.DistType = pickInt(0, 5);
      s.DistGain = pick(-2, 2);
      s.DistInpVol = pick(-2, 4);
      s.DistDryWet = pick(0, 1);
      s.DistClipMode = pickInt(0, 2);
      TDSPPAMOsc::InitSmoother(s.DistClip, pick(0, 2), pick(0, 1), pick(0, 1));
      TDSPPAMOsc::InitSmoother(s.StringClip, pick(0, 2), pick(0, 1), pick(0, 1));
      TDSPPAMOsc::InitSmoother(s.PipeClip, pick(0, 2), pick(0, 1), pick(0, 1));
      s.Func1 = pickInt(0, 2);
      s.Func2 = pickInt(0, 2);
      s.FormantsOn = static_cast<uint8_t>(pickInt(0, 1));
      s.FormantFunc = static_cast<uint8_t>(pickInt(0, 3));
      s.FormantCombine = static_cast<uint8_t>(pickInt(0, 3));
      s.WGEnabled = static_cast<uint8_t>(pickInt(0, 1));
      s.StringLength = pick(0, 5000);
      s.WGSpeedCrs = pick(0, 32);
      s.Damp = pick(0, 1);
      s.WGFbkType = static_cast<int16_t>(pickInt(0, 8));
      s.Feedback = pick(-2, 2);
      s.PreAmp = pick(0, 4);
      s.PipeEnabled = static_cast<uint8_t>(pickInt(0, 1));
      s.PipeACoarse = static_cast<int16_t>(pickInt(-48, 48));
      s.PipeBCoarse = static_cast<int16_t>(pickInt(-48, 48));
      s.PipeAFrqAdjust = pick(-6, 6) / 44100;
      s.PipeBMode = static_cast<int16_t>(pickInt(0, 2));
      s.PipeBFbk = pick(-1, 1);
      s.PipeFbkVol = pick(0, 4);
      s.PipeF1 = pick(-4, 4);
      s.PipeInputMode = static_cast<int16_t>(pickInt(0, 5));
      s.PitchShiftMode = pickInt(0, 1);
      s.PitchShiftCoarse = pick(-48, 48);
      for (int i = 0; i < 12; ++i) s.Order[static_cast<size_t>(i)] = pickInt(0, 11);
      // About one offset in twenty is set and the rest stay 0, so that most records still show the
      // effect of the settings above.
      for (double& o : offsets) o = r.Next() < 0.05 ? pick(-1502, 1502) * 0.001 : 0.0;
      s.Offsets = offsets;
    }
    const double note = pick(-20, 140);
    for (int32_t rate : {44100, 192000}) {
      // Replaces the whole record, including the defaults the rig has just set, which is why
      // Enabled and OscCount are set in the random record too.
      TOscRig rig([&](TPAMOscSettings& s) { s = rec; }, rate);
      std::vector<double> prev(static_cast<size_t>(rig.Ctx.PaddedBlock), 0.0);
      rig.S.PrevOutputs[0] = prev.data();
      std::vector<double> slice(static_cast<size_t>(rig.Ctx.PaddedBlock));
      for (int i = 0; i < 200; ++i) {
        rig.Osc->SetNote(note);
        rig.Osc->Render(slice.data());
        // Feeds each slice back as the input for FM, sync and ring modulation of the next, so that
        // instabilities can build up over the 200 slices.
        std::copy_n(slice.data(), rig.N(), prev.data());
        for (int j = 0; j < rig.N(); ++j) ASSERT_TRUE(std::isfinite(slice[static_cast<size_t>(j)])) << k;
      }
    }
  }
}

TEST(PAMOscTest, SwitchingOnTheAudioThreadAllocatesNothing) {
  TOscRig rig([](TPAMOscSettings& s) { s.Source = kPAMShape; });
  std::vector<double> slice(static_cast<size_t>(rig.Ctx.PaddedBlock));
  uint64_t allocations = 0;
  for (int round = 0; round < 12; ++round) {
    rig.S.Source = static_cast<int16_t>(round % 2 ? kPAMXFree : kPAMShape);
    rig.S.Filters[round % 4].On ^= 1;
    rig.S.FFTEnabled = static_cast<uint8_t>(round % 3 == 0);
    rig.S.PipeEnabled = static_cast<uint8_t>(round % 2);
    rig.S.WGEnabled = static_cast<uint8_t>(round % 5 == 0);
    rig.S.RMActive = 1;
    rig.S.RMMode = round % 3;
    {
      // The scope covers the requests and the render, as on a real audio thread. It closes before
      // the posts are delivered, because the objects are built there and building may allocate.
      TRealTimeScope scope("test audio thread");
      const uint64_t before = ThreadAllocationCount();
      rig.Osc->RequestSourceSetup();
      rig.Osc->RequestChainRebuild();
      rig.Osc->SetNote(60);
      rig.Osc->Render(slice.data());
      allocations += ThreadAllocationCount() - before;
    }
    // The GUI thread builds what the audio thread asked for; the next slice swaps it in.
    DeliverPostsToGui();
    rig.Osc->SetNote(60);
    rig.Osc->Render(slice.data());
    // Checked after the second render, since the first one can only ask for the new source. At
    // that point the oscillator must have taken over what was built in between.
    EXPECT_TRUE(rig.Osc->SourcesMatchSettings()) << round;
  }
  EXPECT_EQ(allocations, 0u);
}


TEST(PAMOscTest, AnAudioThreadRendersWithoutAllocatingWhileTheGuiSwitchesStages) {
  TOscRig rig([](TPAMOscSettings& s) { s.Source = kPAMShape; });
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> allocations{0};
  std::atomic<int> slices{0};
  std::vector<double> slice(static_cast<size_t>(rig.Ctx.PaddedBlock));
  // The thread uses the variables above by reference, so it is joined before any of them goes out
  // of scope. Counts are atomic because the main thread reads slices while this loop is still
  // running.
  std::thread audio([&] {
    TRealTimeScope scope("test audio thread");
    while (!stop.load()) {
      if (!TryEnterAudioLock()) continue;  // as the engine: never wait for the GUI
      const uint64_t before = ThreadAllocationCount();
      rig.Osc->SetNote(60);
      rig.Osc->Render(slice.data());
      allocations += ThreadAllocationCount() - before;
      ++slices;
      LeaveAudioLock();
    }
  });
  for (int round = 0; round < 30; ++round) {
    {
      // Held only while the settings and requests are written. It has to be released before the
      // wait below, as the audio thread renders nothing without the lock and the wait would never
      // end.
      TAudioLockGuard lock;  // the card writes settings as automation does
      TPAMOscSettings& s = rig.S;
      s.Source = static_cast<int16_t>(round % 3 == 0 ? kPAMXFree : round % 3 == 1 ? kPAMShape : kPAMNoise);
      s.Filters[round % 4].On ^= 1;
      s.Filters[round % 4].Type = round % 50;
      s.FFTEnabled = static_cast<uint8_t>(round % 4 == 0);
      s.FFT.Enabled = s.FFTEnabled;
      s.PipeEnabled = static_cast<uint8_t>(round % 2);
      s.WGEnabled = static_cast<uint8_t>(round % 5 == 0);
      s.RMActive = 1;
      s.RMMode = round % 3;
      s.PitchShiftMode = round % 2;
      rig.Osc->RequestSourceSetup();
      rig.Osc->RequestChainRebuild();
    }
    DeliverPostsToGui();
    // Counted after the delivery. The first of the two slices may already have been under way, but
    // the second begins afterwards, so every round is rendered at least once with the objects just
    // built.
    const int seen = slices.load();
    while (slices.load() < seen + 2) std::this_thread::yield();
  }
  stop = true;
  audio.join();
  EXPECT_GT(slices.load(), 30);
  EXPECT_EQ(allocations.load(), 0u);
}

}  // namespace
