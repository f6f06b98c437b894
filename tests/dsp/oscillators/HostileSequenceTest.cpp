/*
 * Feeds random extreme numbers into the oscillators, the sampler wave, the shaper and the pitch
 * shifter, running their render routines between changes. The first test drives the inner
 * oscillator both directly and through its wrapper, then restores plain settings and checks one
 * slice. The second asserts nothing about sampler or shaper output, so bad accesses there show up
 * only under a sanitizer, while the shifter must end on a finite value. Fixed seeds make a failing
 * run repeatable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "OscillatorTestSupport.h"
#include "dsp/DSPPitchBend.h"
#include "dsp/DSPShaper.h"
#include "dsp/oscillators/SamplerWaveOscillator.h"

using namespace osctest;

namespace {

// Values that break careless arithmetic, mixed with ordinary ones.
double Nasty(std::mt19937& gen) {
  // The last two values lie just outside the int32_t range, and 1e-310 is subnormal.
  static const double kValues[] = {std::numeric_limits<double>::quiet_NaN(),
                                   std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity(),
                                   1e300,
                                   -1e300,
                                   1e12,
                                   -1e12,
                                   0.0,
                                   -0.0,
                                   1e-310,
                                   2147483648.0,
                                   -2147483649.0};
  // Picks 0 to 11 return a table entry and 12 to 23 fall through to the uniform range, so about
  // half the draws are special. A longer table needs both 23 and 12 changed.
  std::uniform_int_distribution<int> pick(0, 23);
  const int k = pick(gen);
  if (k < 12) return kValues[k];
  std::uniform_real_distribution<double> u(-200.0, 300.0);
  return u(gen);
}

}  // namespace

// Random runs of hostile settings and designer inputs over every wave, render
// path and routine: the sanitizers check every read and write, and ordinary
// settings afterwards give finite output again.
TEST(HostileSequence, OscillatorsStayInside) {
  std::mt19937 gen(20);
  TRate rate(48000);
  const int padded = rate.Context.PaddedBlock;
  std::vector<std::vector<double>> inputs(6, std::vector<double>(static_cast<size_t>(padded)));
  std::vector<double> slice(64);
  for (int wave = 0; wave < kOscillatorWaveCount; ++wave) {
    TDSPOscillator osc;
    osc.SetUseBuffers(true);
    osc.SetRateContext(&rate.Context);
    osc.SetWave(wave);
    // Fetched after SetWave, which builds a new inner oscillator; a later SetWave would leave this
    // pointer stale.
    TDSPBaseOscillator* in = osc.InnerOscillator();
    // The sync buffers stay null unless this option is on before allocation, and the fill loop
    // below writes through them.
    in->EnableSyncOptions();
    in->AllocateBuffers();
    for (int step = 0; step < 60; ++step) {
      for (auto& buf : inputs)
        for (double& v : buf) v = Nasty(gen);
      for (int i = 0; i < 6; ++i) in->Inputs[i] = inputs[static_cast<size_t>(i)].data();
      for (double* b : {in->PhaseModBuffer, in->SyncTriggerBuffer, in->SyncPhaseBuffer, in->ShapeBuffer,
                        in->AmplitudeBuffer, in->IncrementBuffer})
        for (int k = 0; k < padded; ++k) b[k] = Nasty(gen);
      // Sixty steps over twelve cases give each setter five turns per wave; step 14, for example,
      // lands on ShiftPhase.
      switch (step % 12) {
        case 0: osc.SetPitch(Nasty(gen)); break;
        case 1: osc.SetFrequency(Nasty(gen)); break;
        case 2: in->ShiftPhase(Nasty(gen)); break;
        case 3: in->SetStepOffset(Nasty(gen)); break;
        case 4: in->SetSyncPhase(Nasty(gen)); in->SetSyncInput(Nasty(gen)); break;
        case 5: in->TickAt(Nasty(gen)); in->TickAtScaled(Nasty(gen)); break;
        case 6: in->TickWithPhaseOffset(Nasty(gen)); break;
        case 7: osc.SetStartPhase(Nasty(gen)); osc.ResetPhase(); break;
        case 8: in->SetShape(Nasty(gen)); break;
        case 9: in->Phase = Nasty(gen); break;
        case 10: osc.PhaseOffset = Nasty(gen); osc.TickWithPhaseOffset(); break;
        default: osc.SetAmplitude(Nasty(gen)); break;
      }
      // The cast wraps draws above 65535, so 65536 becomes 0 and the full uint16_t range can
      // occur.
      CurrentVoiceIndex = static_cast<uint16_t>(gen() % 70000);
      in->ProcessVoiceSample();
      in->ProcessSampleShapeIn();
      in->ProcessSampleSyncIn();
      in->ProcessSampleSyncShapeIn();
      CurrentVoiceIndex = 0;
      in->ProcessBlockFrom();
      in->ProcessBlockPitchIn();
      in->ProcessBlockShapeIn();
      in->ProcessBlockPhaseMod();
      in->ProcessBlockShapePhaseMod();
      in->ProcessBlockShape();
      in->ProcessBlockSyncIn();
      in->ProcessBlockSyncShapeIn();
      osc.ProcessBlock();
      osc.ProcessBuffer(slice.data());
      osc.ProcessSample();
    }
    // Back to ordinary settings: nothing stayed broken.
    in->Phase = 0.25;
    for (int i = 0; i < 6; ++i) in->Inputs[i] = inputs[0].data();
    osc.SetAmplitude(1.0);
    osc.SetPitch(60.0);
    in->SetStepOffset(0.0);
    in->SetShape(0.5);
    osc.ProcessBuffer(slice.data());
    for (int k = 0; k < rate.Context.SamplesPerMs; ++k)
      ASSERT_TRUE(std::isfinite(slice[static_cast<size_t>(k)])) << "wave " << wave;
  }
}

TEST(HostileSequence, SampledWaveShaperShifterStayInside) {
  std::mt19937 gen(21);
  TRate rate(44100);
  std::vector<double> slice(64);
  for (int run = 0; run < 200; ++run) {
    // Holds 33 to 532 samples in a vector of exactly that size, so a sanitizer can catch a read
    // past the end. Declared before w, it also outlives it.
    std::vector<int16_t> data(static_cast<size_t>(33 + gen() % 500), 1234);
    TDSPSamplerWaveOsc w;
    w.ShareRateContext();
    w.SetRateContext(&rate.Context);
    w.SetSampleData(data.data(), static_cast<int32_t>(gen()));
    // Draws of 2^31 and above turn negative, so the loop bounds can be negative, reversed or far
    // beyond the data.
    const auto big = [&] { return static_cast<int32_t>(gen()); };
    w.SetSampleLoop(static_cast<int32_t>(data.size()), big(), big(), gen() % 2 == 0);
    w.LoopAllowed = static_cast<uint8_t>(gen() % 2);
    w.PitchOffset = Nasty(gen);
    for (int step = 0; step < 20; ++step) {
      w.SetPitch(Nasty(gen));
      w.SetStepOffset(Nasty(gen));
      w.ShiftPhase(Nasty(gen));
      w.TickAt(Nasty(gen));
      w.TickWithPhaseOffset(Nasty(gen));
      // Writes the phase without going through a setter, so the render calls below must cope with
      // it unaided.
      if (step % 5 == 0) w.Phase = Nasty(gen);
      w.ProcessSample();
      w.Advance();
      w.ProcessBuffer(slice.data());
    }
  }
  TDSPMultiShaper1 shaper;
  TDSPPitchBend1 shifter;
  for (int step = 0; step < 3000; ++step) {
    shaper.SetType(Nasty(gen));
    shaper.SetShape(Nasty(gen));
    shaper.Input = Nasty(gen);
    shaper.ProcessSample();
    if (step % 50 == 0) {
      shifter.SetShift(Nasty(gen));
      shifter.SetFineShift(Nasty(gen));
      shifter.SetWindow(Nasty(gen));
      shifter.SetBend(Nasty(gen), Nasty(gen));
    }
    shifter.Input = step % 7 == 0 ? Nasty(gen) : 0.5;
    shifter.ProcessSample();
  }
  // Only the input turns ordinary here; the shifter keeps its last random settings. A NaN still
  // held in its state would show in the final output.
  for (int i = 0; i < 30000; ++i) {
    shifter.Input = 0.5;
    shifter.ProcessSample();
  }
  EXPECT_TRUE(std::isfinite(shifter.Output));
}
