#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "OscillatorTestSupport.h"
#include "dsp/DSPWaveTables.h"
#include "dsp/ValueNames.h"
#include "dsp/oscillators/ComputedOscillators.h"

using namespace osctest;

namespace {

// Waves whose output repeats once per cycle: not the noises, nor the detuned
// stacks (110-119 and the "DTune" tables 93-105, whose cycles drift apart).
bool Periodic(int wave) {
  switch (wave) {
    case kWaveNoise:
    case kWaveGaussian:
    case kWavePitchedNoise:
    case kWavePNoise2:
    case kWaveNoise4:
    case kWaveNoise5:
      return false;
    default:
      return wave < 93 || (wave > 105 && wave < 110) || wave > 119;
  }
}

// "X-Curve" plays its table 27.89 semitones below the note; the table holds
// five cycles, which therefore come out at 5 x 87.87 Hz (0.15 % below 440).
double ExpectedHz(int wave) { return wave == kWaveXCurve ? 5.0 * 440.0 * std::exp2(-27.89 / 12.0) : 440.0; }

struct TPitchCase {
  int Rate;
  TPath Path;
};

class OscillatorPitch : public ::testing::TestWithParam<TPitchCase> {};

}  // namespace

// Every periodic wave plays 440 Hz at note 69 within 0.1 %, measured from the output.
TEST_P(OscillatorPitch, EveryPeriodicWaveInTune) {
  const TPitchCase c = GetParam();
  TRate rate(c.Rate);
  for (int wave = 0; wave < kOscillatorWaveCount; ++wave) {
    if (!Periodic(wave)) continue;
    SCOPED_TRACE("wave " + std::to_string(wave) + " \"" + valuenames::WaveformName(0, wave) + "\" " +
                 PathName(c.Path));
    TDSPOscillator osc;
    Prepare(osc, rate, wave, 69.0, c.Path);
    const std::vector<double> x = Render(osc, rate, c.Path, 16384);
    const double hz = MeasureHz(x, c.Rate, ExpectedHz(wave));
    const double want = ExpectedHz(wave);
    EXPECT_NEAR(hz / want, 1.0, 0.001) << "measured " << hz << " Hz";
  }
}

INSTANTIATE_TEST_SUITE_P(RatesAndPaths, OscillatorPitch,
                         ::testing::Values(TPitchCase{44100, TPath::Sample}, TPitchCase{44100, TPath::Slice},
                                           TPitchCase{44100, TPath::Block}, TPitchCase{48000, TPath::Sample},
                                           TPitchCase{48000, TPath::Slice}, TPitchCase{48000, TPath::Block},
                                           TPitchCase{96000, TPath::Sample}, TPitchCase{96000, TPath::Slice},
                                           TPitchCase{96000, TPath::Block}),
                         [](const auto& info) {
                           return std::string(PathName(info.param.Path)) + "_" + std::to_string(info.param.Rate);
                         });

// A frequency given in Hz plays exactly, also on the wave that sits lower by note.
TEST(OscillatorPitchEdges, FrequencyAndNoteLimits) {
  TRate rate(44100);
  TDSPOscillator osc;
  osc.SetRateContext(&rate.Context);
  osc.SetWave(kWaveXCurve);
  osc.SetFrequency(88.0);
  EXPECT_NEAR(MeasureHz(Render(osc, rate, TPath::Slice, 16384), 44100, 5 * 88.0), 5 * 88.0, 0.44);

  // Computed wave: note 300 is note 256 and the step stays below a cycle per sample.
  osc.SetWave(kWaveSineComputed);
  osc.SetPitch(300.0);
  EXPECT_DOUBLE_EQ(osc.InnerOscillator()->Increment, TDSPBaseOscillator::kMaxCycleIncrement);
  osc.SetFrequency(0.0);
  EXPECT_DOUBLE_EQ(osc.GetFrequency(), 1e-9);
  // The same frequency again changes nothing, not even the note.
  osc.InnerOscillator()->CurrentNote = 12.5;
  osc.SetFrequency(1e-9);
  EXPECT_DOUBLE_EQ(osc.InnerOscillator()->CurrentNote, 12.5);
}

// A new wrapper plays "Saw" at note 0.05, amplitude 1.
TEST(OscillatorPitchEdges, NewWrapperDefaults) {
  TDSPOscillator osc;
  EXPECT_EQ(osc.WaveNumber(), 0);
  EXPECT_NE(dynamic_cast<TSawOsc1*>(osc.InnerOscillator()), nullptr);
  EXPECT_DOUBLE_EQ(osc.InnerOscillator()->CurrentNote, 0.05);
  EXPECT_DOUBLE_EQ(osc.GetAmplitude(), 1.0);
  EXPECT_DOUBLE_EQ(osc.InnerOscillator()->StartPhase, 0.001);
}

// The "DTune" tables count their cycles in 256 positions: a start phase of one
// cycle moves 256 positions, and note 69 steps 256 x 440 / rate per sample.
TEST(OscillatorPitchEdges, LongTablesCountCyclesOf256) {
  TRate rate(44100);
  for (int wave = 93; wave <= 105; ++wave) {
    TDSPOscillator osc;
    osc.SetRateContext(&rate.Context);
    osc.SetWave(wave);
    osc.SetStartPhase(1.0);
    osc.ResetPhase();
    EXPECT_DOUBLE_EQ(osc.InnerOscillator()->Phase, 256.0) << wave;
    osc.SetPitch(69.0);
    EXPECT_NEAR(osc.InnerOscillator()->Increment, 256.0 * 440.0 / 44100.0, 1e-9) << wave;
  }
}
