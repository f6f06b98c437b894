/*
 * Moves a fractional frame position through 16-bit sample data and blends two neighbouring frames
 * into each output value. SetSampleData comes first, then SetSampleLoop, which derives PhaseScale
 * from the rate, then SetPitch, which needs the rate and LoopEnd for the step. After that the
 * sound is made a sample at a time, by ProcessSample and Advance or the Tick methods, or a slice
 * at a time by ProcessBuffer; both ways share Phase, Increment and StepOffset.
 */
#include "dsp/oscillators/SamplerWaveOscillator.h"

#include <cmath>
#include <utility>

#include "dsp/DSPMathUtils.h"

TDSPSamplerWaveOsc::TDSPSamplerWaveOsc() {
  PitchOffset = 0.0;
}

void TDSPSamplerWaveOsc::SetSampleData(const int16_t* data, int32_t rate) {
  Data = data;
  WaveRate = rate > 0 ? rate : 44100;
}

void TDSPSamplerWaveOsc::SetSampleLoop(int32_t length, int32_t loopEnd, int32_t loopStart, bool loopFlag) {
  SampleLength = length > 0 ? length : 0;
  PhaseScale = dsp::RoundToInt(WaveRate / 44100.0 * 256.0);
  if (SampleLength < 2) {
    LoopStart = LoopEnd = 0;
    return;
  }
  const int32_t last = SampleLength - 1;  // the interpolation reads one frame ahead
  int32_t s = loopFlag ? loopStart : 0;
  int32_t e = loopFlag ? loopEnd : SampleLength;
  if (e < s) std::swap(s, e);
  s = s < 0 ? 0 : (s > last ? last : s);
  e = e < 0 ? 0 : (e > last ? last : e);
  if (e <= s) {
    // No room for a loop: the whole wave, as one without a loop.
    s = 0;
    e = last;
  }
  LoopStart = s;
  LoopEnd = e;
  Phase = WrapLoop(Phase);
}

double TDSPSamplerWaveOsc::WrapLoop(double x) const {
  const double e = LoopEnd, s = LoopStart, l = e - s;
  // Positions before LoopStart pass unchanged, so the wave's opening is heard before the loop
  // takes over. With a loop of 100 to 300, 750 folds to 150, while -50 counts back from the loop
  // end to 250.
  if (x >= 0.0 && x < e) return x;
  if (!(l > 0.0)) return 0.0;
  double r;
  if (x >= e) {
    r = s + std::fmod(x - s, l);
  } else {
    r = std::fmod(x, e);
    if (r < 0.0) r += e;
  }
  return r >= 0.0 && r < e ? r : s;  // NaN and rounding at the edges
}

double TDSPSamplerWaveOsc::ValueAt(double a) const {
  // Needs a Data pointer and a position from 0 up to LoopEnd, so callers check Playable and bring
  // the position into range first.
  const int32_t i = static_cast<int32_t>(a);
  const int32_t j = i + 1 >= LoopEnd ? LoopStart : i + 1;
  const double si = Data[i];
  return (si + (a - i) * (Data[j] - si)) * (1.0 / 32768.0);
}

void TDSPSamplerWaveOsc::SetPitch(double note) {
  if (!OscFinite(note)) return;
  RequestedNote = note;
  CurrentNote = note;
  double a = note + PitchOffset;
  a = a < -128.0 ? -128.0 : (a > 256.0 ? 256.0 : a);
  const double f = OscNoteToHz(a);
  Frequency = f < 1e-7 ? 1e-7 : (f > 600000.0 ? 600000.0 : f);
  double inc = static_cast<double>(WaveRate) * Context->InvRate * std::exp2(a / 12.0);
  // Keeps the step shorter than the data. With LoopEnd below 8 the cap itself is negative, and the
  // next line makes it 0.001.
  if (inc >= LoopEnd - 8) inc = LoopEnd - 8;
  if (inc < 0.0) inc = 0.001;
  Increment = inc;
}

void TDSPSamplerWaveOsc::SetFrequency(double hz) {
  if (hz == Frequency || hz != hz) return;
  Frequency = hz < 1e-7 ? 1e-7 : (hz > 600000.0 ? 600000.0 : hz);
  SetPitch(OscHzToNote(Frequency));
}

void TDSPSamplerWaveOsc::ResetPhase() { Phase = WrapLoop(LoopEnd * StartPhase); }

void TDSPSamplerWaveOsc::KeySync(const TVoiceNoteStart& noteStart) {
  const uint8_t b = noteStart.Retrigger[kNoteStartSampleWaveRestart];
  // Values besides 0, 4 and 5 leave the phase running on.
  if (b == 0 || (b == 4 && (PlayMode == 1 || PlayMode == 2)) || (b == 5 && PlayMode == 2)) ResetPhase();
}

void TDSPSamplerWaveOsc::AdvanceBy(double step) {
  if (OscFinite(step)) Phase += step;
  if (Phase >= LoopEnd) {
    Phase -= LoopEnd - LoopStart;
    // One subtraction is enough unless the step is longer than the loop. A negative Phase stays as
    // it is and is wrapped at the next read.
    if (!(Phase < LoopEnd)) Phase = WrapLoop(Phase);
  } else if (!OscFinite(Phase)) {
    Phase = LoopStart;
  }
}

void TDSPSamplerWaveOsc::Advance() {
  Output *= Amplitude;
  AdvanceBy(Increment + StepOffset);
}

void TDSPSamplerWaveOsc::ShiftPhase(double x) {
  if (OscFinite(x)) Phase = WrapLoop(Phase + PhaseScale * x);
}

void TDSPSamplerWaveOsc::SetStepOffset(double x) {
  // Taken from the Increment of this moment; a later SetPitch does not rescale it.
  if (OscFinite(x)) StepOffset = PhaseScale * Increment * x;
}

void TDSPSamplerWaveOsc::TickAt(double x) {
  Output = Playable() ? ValueAt(WrapLoop(PhaseScale * x)) : 0.0;
}

void TDSPSamplerWaveOsc::TickAtScaled(double x) {
  TickAt(x);
  Output *= Amplitude;
}

void TDSPSamplerWaveOsc::TickWithPhaseOffset(double x) {
  if (!OscFinite(x)) x = 0.0;
  // Amplitude goes in here, so the phase moves by AdvanceBy; Advance would scale Output a second
  // time.
  Output = Playable() ? Amplitude * ValueAt(WrapLoop(PhaseScale * x + Phase)) : 0.0;
  AdvanceBy(Increment + StepOffset);
}

void TDSPSamplerWaveOsc::TickAndAdvance() {
  ProcessSample();
  Advance();
}

void TDSPSamplerWaveOsc::ProcessSample() {
  if (!Playable()) {
    Output = 0.0;
    return;
  }
  // Must come before WrapLoop, which would fold an ended wave back into the loop.
  if (!LoopAllowed && Phase >= LoopEnd) {
    Output = 0.0;
    return;
  }
  Phase = WrapLoop(Phase);
  Output = ValueAt(Phase);
}

void TDSPSamplerWaveOsc::ProcessBuffer(double* values) {
  const int32_t n = Context->SamplesPerMs;
  if (!Playable()) {
    for (int32_t k = 0; k < n; ++k) values[k] = 0.0;
    Output = 0.0;
    return;
  }
  const double g = Amplitude;
  const double e = LoopEnd, l = LoopEnd - LoopStart;
  double step = Increment + StepOffset;
  if (!OscFinite(step)) step = 0.0;
  if (LoopAllowed) {
    double p = WrapLoop(Phase);
    for (int32_t k = 0; k < n; ++k) {
      values[k] = g * ValueAt(p);
      p += step;
      if (p >= e) {
        p -= l;
        if (!(p < e)) p = WrapLoop(p);
      } else if (p < 0.0) {
        p = WrapLoop(p);
      }
    }
    Phase = p;
    return;
  }
  if (Phase >= e) {
    Output = 0.0;
    for (int32_t k = 0; k < n; ++k) values[k] = 0.0;
    return;
  }
  double p = Phase < 0.0 || !OscFinite(Phase) ? WrapLoop(Phase) : Phase;
  for (int32_t k = 0; k < n; ++k) {
    // Once past the end p stops moving, so the rest of the slice is silent and the stored Phase
    // lets the next slice return early.
    if (p >= e) {
      values[k] = 0.0;
      continue;
    }
    values[k] = g * ValueAt(p);
    p += step;
    if (p < 0.0) p = WrapLoop(p);
  }
  Phase = p;
}

void TDSPSamplerWaveOsc::ProcessBlockFrom() {
  if (!OutputBuffer) return;
  CheckPitch(Inputs[0][0]);
  SetAmplitude(Inputs[1][0]);
  ProcessBuffer(OutputBuffer);
}
