// The waveguide string (it replaces the source and is played by the wave
// readers) and the pipe stage (two delay lines in a feedback loop).
#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/NumberHelpers.h"
#include "dsp/MultiModeFilter.h"
#include "dsp/SignalTables.h"
#include "synthesis/DSPMultiSynthOsc.h"

namespace {

double Limit(double v, double lo, double hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }
double Finite(double v, double fallback = 0.0) { return std::isfinite(v) ? v : fallback; }

// String and pipe filters: no envelope, no parameter block.
void UpdatePlainFilter(TDSPPAMOsc& o, TDSPMultiFilter* mf, const TPAMFilterSettings& fs, int32_t local) {
  // local is the index of the filter's first parameter slot. Cutoff, resonance and bandwidth must
  // follow it at distances 2, 3 and 4. An offset or modulation of 1 moves the cutoff by 800.
  TDSPCustomFilter* f = mf ? mf->GetFilter() : nullptr;
  if (!f) return;
  f->BeginUpdate();
  double cutoff = 800 * o.Offset(local + 2) + fs.Cutoff;
  if (fs.Track1Src > 0) cutoff += 800 * o.Mod(fs.Track1Src, fs.Track1Amt);
  if (fs.Track2Src > 0) cutoff += 800 * o.Mod(fs.Track2Src, fs.Track2Amt);
  f->SetCutoff(Finite(cutoff, 0.001));
  f->SetResonance(Finite(o.Offset(local + 3) + fs.Q));
  f->SetBandwidth(Finite(o.Offset(local + 4) + fs.Bandwidth));
  f->EndUpdate();
}

inline double PerSample(TDSPMultiFilter* mf, double x) {
  TDSPCustomFilter* f = mf ? mf->GetFilter() : nullptr;
  if (!f) return x;
  f->ProcessValue(x);
  return x;
}

}  // namespace

// Loads the string with fresh material from the current source and resets the playing state. It
// returns false when the source has no wave to read, and StringUpdate then leaves the slice.
bool TDSPPAMOsc::StringExcite() {
  const TPAMOscSettings& s = *Settings;
  // A pending regeneration must finish first, because the default case reads the wave or harmonics
  // table it produces. SelectWaveBuffer then supplies the string length used for the fill.
  if (Regenerate) {
    UpdateModeFlags();
    Regenerate = false;
    RegenerateWave();
    SliceCounter = 0;
    StringEnvPrev = 0;
  }
  SelectWaveBuffer();
  const int32_t n = StringLen;
  double* str = StringBuf.get();
  StringDir = 1;
  StringLast = 0;
  DetunePos[0] = DetunePos[1] = MainPos;
  // A WGPosition of 1 gives n, one past the last sample, and so starts at 0.
  StringPos = Limit(n * s.WGPosition, 0, n);
  if (StringPos >= n) StringPos = 0;
  const int32_t N = SliceLength();
  switch (s.Source) {
    case kPAMNoise:
      for (int32_t i = 0; i < n; ++i) {
        int32_t k = static_cast<int32_t>(std::nearbyint(NoiseIndex));
        if (k >= kNoiseLength) k = 0;
        str[i] = NoiseTable ? NoiseTable[k] : 0.0;
        NoiseIndex += 1;
        if (NoiseIndex >= kNoiseLength) NoiseIndex -= kNoiseLength;
      }
      break;
    case kPAMWhite:
      for (int32_t i = 0; i < n; ++i) str[i] = 2 * Random.Next() - 1;
      break;
    case kPAMSamplerBank: {
      int32_t at = 0;
      // The string length need not be a multiple of the slice, so the frames left in the last
      // block are dropped.
      while (at < n) {
        const double* b = nullptr;
        if (Sampler) {
          Sampler->SetNote(s.WGFrq * 127 - 24);
          b = Sampler->RenderBlock();
        }
        for (int32_t i = 0; i < N && at < n; ++i, ++at) {
          const double l = b ? b[2 * i] : 0.0, r = b ? b[2 * i + 1] : 0.0;
          str[at] = s.SamplerChannel == 1 ? l : s.SamplerChannel == 2 ? r : (l + r) * 0.5;
        }
      }
      break;
    }
    default: {
      const double* w = s.HarmonicsMode >= 1 && Harmonics ? Harmonics.get() : Wave.get();
      const int32_t W = s.HarmonicsMode >= 1 && Harmonics ? HarmonicsLength : WaveLength;
      if (W < 1) return false;
      double d = W * Limit(s.WGPhase, 0, 1);
      if (d >= W) d = W - 1;
      // e is the number of wave samples to advance per string sample. At 100 Hz, a rate of 48000
      // and W = 256 it is about 0.53. Keeping it below W means one subtraction wraps d, and the
      // negated test also replaces NaN.
      double e = NoteToFreq(s.WGFrq * 127 - 24) / Rate() * W;
      if (!(e < W)) e = W - 1;
      for (int32_t i = 0; i < n; ++i) {
        const int32_t k = std::clamp(static_cast<int32_t>(d), 0, W - 1);
        const int32_t k1 = k + 1 >= W ? 0 : k + 1;
        str[i] = w[k] + (d - k) * (w[k1] - w[k]);
        d += e;
        if (d >= W) d -= W;
      }
      break;
    }
  }
  if (s.SourceFilter.On && SourceFlt) RunSourceFilterPerSample(str, n);
  if (s.UsePos) {
    double q = 0;
    // Stretches the 256-point position table over the string, so its outline is the same at any
    // length.
    const double step = 256.0 / n;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t k = std::clamp(static_cast<int32_t>(q), 0, 255);
      const int32_t k1 = k + 1 > 255 ? 0 : k + 1;
      str[i] *= s.PositionTable[static_cast<size_t>(k)] +
                (q - k) * (s.PositionTable[static_cast<size_t>(k1)] - s.PositionTable[static_cast<size_t>(k)]);
      q += step;
      if (q >= 256) q = 0;
    }
  }
  for (int32_t i = 0; i < n; ++i) str[i] *= s.PreAmp;
  return true;
}

void TDSPPAMOsc::StringUpdate() {
  const TPAMOscSettings& s = *Settings;
  SelectWaveBuffer();
  const double e18 = EnvLevel(18);
  // The string is excited again when envelope 18 rises from below zero to zero or above. The
  // previous level is stored on each call so that one crossing triggers once.
  if (!StringFirst && StringEnvPrev < 0 && e18 >= 0) StringFirst = true;
  StringEnvPrev = e18;
  if (StringFirst) {
    StringFirst = false;
    if (!StringExcite()) return;
  }
  // Read after the excitation, which may have changed the length.
  const int32_t n = StringLen;
  double* str = StringBuf.get();
  if (s.WGFilters[0].On) UpdatePlainFilter(*this, WGFlt[0].get(), s.WGFilters[0], kLocWGFlt1On);
  if (s.WGFilters[1].On) UpdatePlainFilter(*this, WGFlt[1].get(), s.WGFilters[1], kLocWGFlt2On);
  // Floor modulo: a speed far above the length never walks off the string.
  auto wrap = [&] {
    // In sustain mode the position restarts at 0 and the direction flips. Otherwise whole lengths
    // are removed and an odd number of them flips it: with n = 100, 250 becomes 50 with the
    // direction kept, and 150 becomes 50 with it reversed. StringDir does not alter the travel, it
    // is a sign used by feedback types 2 and 3.
    if (StringPos < n) return;
    if (s.WGSustain) {
      StringPos = 0;
      StringDir = -StringDir;
      return;
    }
    const double turns = std::floor(StringPos / n);
    StringPos -= turns * n;
    if (!(StringPos >= 0 && StringPos < n)) StringPos = 0;
    if (std::fmod(turns, 2.0) != 0) StringDir = -StringDir;
  };
  // The length may have shrunk since the last slice, so the position is brought inside before the
  // first access.
  if (!(StringPos >= 0)) StringPos = 0;
  wrap();
  const double speed = Finite(s.WGSpeedCrs + s.WGSpeedFine);
  const double D = Limit(Offset(kLocDamp) + s.Damp + Mod(s.StringDampSrc, s.StringDampAmt), 0, 1);
  const double fb = s.Feedback;
  TDSPMultiFilter* f1 = s.WGFilters[0].On ? WGFlt[0].get() : nullptr;
  TDSPMultiFilter* f2 = s.WGFilters[1].On ? WGFlt[1].get() : nullptr;
  for (int32_t i = 0, N = SliceLength(); i < N; ++i) {
    const double r = Random.Next();
    // D sets how often a point is rewritten. When the draw is not below D, the stored sample stays
    // as it was and the position still advances.
    if (D > r) {
      const int32_t k = std::clamp(static_cast<int32_t>(StringPos), 0, n - 1);
      const int32_t k1 = k + 1 >= n ? 0 : k + 1;
      // Averaging neighbours softens the string on each visit, and 0.49 instead of 0.5 adds a
      // small loss: two samples at 1 give 0.98. The feedback types then add a function of the last
      // value written.
      const double t = (str[k1] + str[k]) * 0.49;
      const double v = StringLast;
      double y;
      switch (s.WGFbkType) {
        case 1: y = t + v * fb; break;
        case 2: y = t + v * fb * StringDir; break;
        case 3: y = t + StringDir * fb * std::abs(v); break;
        case 4: y = t + fb * std::abs(v); break;
        case 5: y = t + fb * std::sin(2 * std::numbers::pi * std::abs(v)); break;
        case 6: y = t + fb * std::sin(std::abs(v)); break;
        case 7: y = t + fb * v * std::abs(v); break;
        default: y = t; break;
      }
      if (f1) y = PerSample(f1, y);
      if (f2) y = PerSample(f2, y);
      y = s.WGClipMode != 0 ? HardClipValue(s.StringClip, y) : SoftClipValue(s.StringClip, y);
      // Checked before storing, since a NaN in the string or in StringLast would spread through
      // later averages and feedback.
      if (!std::isfinite(y)) y = 0;
      StringLast = y;
      str[k] = y;
    }
    StringPos += speed;
    if (!(StringPos >= 0)) StringPos = 0;
    wrap();
  }
}

// ---- pipe ---------------------------------------------------------------------

void TDSPPAMOsc::StagePipe(double* slice) {
  if (!PipeA || !PipeB || PipeSize < 2) return;
  const TPAMOscSettings& s = *Settings;
  const double rate = Rate();
  // A fresh start empties both lines and the enabled filters, so nothing of an earlier note
  // sounds, and requests new periods.
  if (PipeFirst) {
    SmoothA = SmoothB = 0.001;
    PipeWriteA = PipeWriteB = 0;
    PipeOut = PipeZB = 0;
    std::fill_n(PipeA.get(), PipeSize, 0.0);
    std::fill_n(PipeB.get(), PipeSize, 0.0);
    PipeUpdate = true;
    PipeNote = -2000;
    for (int i = 0; i < 3; ++i)
      if (s.PipeFilters[i].On && PipeFlt[static_cast<size_t>(i)]) PipeFlt[static_cast<size_t>(i)]->ClearBuffers();
    PipeFirst = false;
  }
  // PipeNote is a float, so Note is converted the same way before comparing. Otherwise a
  // fractional note could differ from its own stored copy and force an update on each slice.
  if (static_cast<float>(Note) != PipeNote) PipeUpdate = true;
  if (PipeUpdate) {
    PipeUpdate = false;
    PipeNote = static_cast<float>(Note);
    PeriodA = 1 / NoteToFreq(Note + s.PipeACoarse + s.PipeAFine) - s.PipeAFrqAdjust;
    PeriodB = 1 / NoteToFreq(Note + s.PipeBCoarse + s.PipeBFine) - s.PipeBFrqAdjust;
  }
  const int32_t last = PipeSize - 1;
  // Negative or huge delays stay on the line: 1 .. size - 1.
  auto clampDelay = [last](double v) { return std::isfinite(v) ? std::clamp(v, 1.0, static_cast<double>(last)) : 1.0; };
  {
    double target = (Offset(kLocPipeACoarse) + 1) * PeriodA;
    if (s.PipeASrc > 0) target *= Mod(s.PipeASrc, s.PipeAAmt) + 1;
    // Goes half of the remaining way per slice, so a change from 0.01 to 0.02 passes 0.015 and
    // 0.0175 and the delay does not jump.
    SmoothA += (Finite(target) - SmoothA) * 0.5;
    if (!std::isfinite(SmoothA)) SmoothA = 0.001;
    DelayA = SmoothA * rate;
    // The whole delay is rounded up and the fraction leads back towards the newer sample. A delay
    // of 100.25 gives IntA = 101 and FracA = 0.75, and reading three quarters of the way from 101
    // to 100 samples back lands on 100.25.
    IntA = static_cast<int32_t>(clampDelay(std::trunc(Finite(DelayA)) + 1));
    FracA = Finite(IntA - DelayA);
  }
  if (s.PipeBMode > 0) {
    double target = (Offset(kLocPipeBCoarse) + 1) * PeriodB;
    if (s.PipeBSrc > 0) target *= Mod(s.PipeBSrc, s.PipeBAmt) + 1;
    SmoothB += (Finite(target) - SmoothB) * 0.5;
    if (!std::isfinite(SmoothB)) SmoothB = 0.001;
    DelayB = SmoothB * rate;
    // Mode 1 uses a whole-sample delay without interpolation, and the other positive modes prepare
    // a fraction as for line A.
    if (s.PipeBMode == 1) {
      IntB = static_cast<int32_t>(clampDelay(std::nearbyint(Finite(DelayB))));
      FracB = 0;
    } else {
      IntB = static_cast<int32_t>(clampDelay(std::trunc(Finite(DelayB)) + 1));
      FracB = Finite(IntB - DelayB);
    }
  }
  {
    const double T = (1 / NoteToFreq(120 * s.PipeFbkDcy)) *
                     (1 + 0.0577623 * (Offset(kLocPipeFbkDcy) + Mod(s.PipeFbkSrc, s.PipeFbkAmt)));
    // The level falls by 60 dB over the time T, so one trip of SmoothA seconds costs 60 * SmoothA
    // / T. A trip of 0.01 s with T = 1 s costs 0.6 dB. The gain below is 10^(level / 20), so -6 dB
    // is about 0.5.
    const double ratio = T != 0 ? SmoothA / T : 0.0;
    const double level = Offset(kLocPipeFbkDamp) + s.PipeFbkDamp - 60 * ratio;
    PipeGain = 0.05 * level == 0 ? s.PipeFbkVol : s.PipeFbkVol * std::exp(std::log(10.0) * 0.05 * level);
    PipeGain = Finite(PipeGain);
  }
  const double L = Envelopes[14] ? EnvLevel(14) : 1.0;
  for (int i = 0; i < 3; ++i)
    if (s.PipeFilters[i].On)
      UpdatePlainFilter(*this, PipeFlt[static_cast<size_t>(i)].get(), s.PipeFilters[i],
                        i == 0 ? kLocPipeFlt1On : i == 1 ? kLocPipeFlt2On : kLocPipeInFlt1On);
  const int32_t N = SliceLength();
  TDSPCustomFilter* in = s.PipeFilters[2].On && PipeFlt[2] ? PipeFlt[2]->GetFilter() : nullptr;
  auto inputFilter = [&] {
    if (in) in->ProcessBuffer(slice);
  };
  const double R = s.PipeInputAmt;
  // Modes 1 and 3 filter before applying the level, 2 and 4 after it. The first pair blends
  // towards a constant: with R = 0 the slice becomes L itself, and with R = 0.5 an input of 0.2
  // gives 0.6 * L. The second pair simply scales by L * R.
  switch (s.PipeInputMode) {
    case 0: inputFilter(); break;
    case 1:
      inputFilter();
      for (int32_t i = 0; i < N; ++i) slice[i] = (1 - R + R * slice[i]) * L;
      break;
    case 2:
      for (int32_t i = 0; i < N; ++i) slice[i] = (1 - R + R * slice[i]) * L;
      inputFilter();
      break;
    case 3:
      inputFilter();
      for (int32_t i = 0; i < N; ++i) slice[i] = (L * R) * slice[i];
      break;
    case 4:
      for (int32_t i = 0; i < N; ++i) slice[i] = (L * R) * slice[i];
      inputFilter();
      break;
    default: break;
  }
  const double F2 = Offset(kLocPipeF2) + s.PipeF2 + Mod(s.PipeF2Src, s.PipeF2Amt);
  const int32_t size = PipeSize;
  double* A = PipeA.get();
  double* Bl = PipeB.get();
  TDSPMultiFilter* pf1 = s.PipeFilters[0].On ? PipeFlt[0].get() : nullptr;
  TDSPMultiFilter* pf2 = s.PipeFilters[1].On ? PipeFlt[1].get() : nullptr;
  const double k = s.PipeBFbk;
  for (int32_t i = 0; i < N; ++i) {
    // The input is multiplied by the previous output as well as by F2, so PipeF1 sets how strongly
    // the loop modulates what enters it. PipeGain feeds the output back directly.
    double y = (PipeOut * s.PipeF1 + F2) * slice[i] + PipeOut * PipeGain;
    if (s.PipeBMode > 0) {
      // The line stores y before the next statement replaces it. That statement uses the PipeZB
      // read during the previous sample, so swapping these steps would change the delay.
      Bl[PipeWriteB] = PipeYB * k + y;
      y = -k * y + PipeZB;
      int32_t j = PipeWriteB - IntB;
      // IntB is at most size - 1, so adding size once is enough. The same holds for IntA below.
      if (j < 0) j += size;
      PipeZB = Bl[j];
      if (s.PipeBMode == 2) {
        const int32_t j1 = j + 1 >= size ? 0 : j + 1;
        PipeZB += (Bl[j1] - Bl[j]) * FracB;
      }
      if (++PipeWriteB >= size) PipeWriteB = 0;
      PipeYB = y;
    }
    // Written before the read because with IntA = 1 the interpolation's second point is this very
    // sample.
    A[PipeWriteA] = y;
    int32_t j = PipeWriteA - IntA;
    if (j < 0) j += size;
    const int32_t j1 = j + 1 >= size ? 0 : j + 1;
    y = A[j] + (A[j1] - A[j]) * FracA;
    if (++PipeWriteA >= size) PipeWriteA = 0;
    // These filters sit inside the feedback loop and so run sample by sample, unlike the input
    // filter, which takes the whole slice.
    if (pf1) y = PerSample(pf1, y);
    if (pf2) y = PerSample(pf2, y);
    y = SoftClipValue(s.PipeClip, y);
    // PipeOut enters the next sample's sum, so a non-finite value is replaced here before it can
    // circulate.
    if (!std::isfinite(y)) y = 0;
    PipeOut = y;
    slice[i] = y;
  }
  // The state of line B carries over to the next slice, so it is made finite before leaving.
  if (!std::isfinite(PipeZB)) PipeZB = 0;
  if (!std::isfinite(PipeYB)) PipeYB = 0;
}
