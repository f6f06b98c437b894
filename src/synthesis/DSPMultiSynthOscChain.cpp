// The effect chain: BuildChain, the chain runner, the stages other than the
// formants and the pipe, the clip records and the source filter.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/NumberHelpers.h"
#include "dsp/DSPPitchBend.h"
#include "dsp/MultiModeFilter.h"
#include "synthesis/DSPMultiSynthOsc.h"

namespace {

// Guards values headed for filter setters, a clamp or an integer cast: NaN and infinities become
// the fallback, finite values pass unchanged.
double Finite(double v, double fallback = 0.0) { return std::isfinite(v) ? v : fallback; }

// The shape is a template argument, so the sample loops carry no type test. d is the drive, f the
// input gain and b the mix: x + b * (wet - x) leaves x alone at b = 0 and gives only the shaped
// signal at b = 1.
template <int Type>
void Distort(double* x, int32_t n, double d, double b, double f) {
  // Plain gain that ignores f: with d = 2 and b = 0.5, a sample of 0.4 becomes 0.4 + 0.5 * (0.8 -
  // 0.4) = 0.6.
  if constexpr (Type == 0) {
    for (int32_t i = 0; i < n; ++i) x[i] = x[i] + b * (d * x[i] - x[i]);
  } else if constexpr (Type == 1) {
    // h is the input level where clipping starts and 1 / h the slope below it, so the ramp meets 1
    // without a step: d = 0.5 gives h = 0.25 and slope 4. For a very large d, h underflows to 0; m
    // = 0 then keeps a zero sample at 0 instead of infinity times zero.
    const double h = std::exp2(-8 * d * d);
    const double m = h != 0 ? 1 / h : 0;
    for (int32_t i = 0; i < n; ++i) {
      const double o = f * x[i];
      const double t = std::abs(o) <= h ? m * o : (o >= 0 ? 1.0 : -1.0);
      x[i] = x[i] + b * (t - x[i]);
    }
  } else if constexpr (Type == 2) {
    // The small constant keeps a, and so the divisor, off zero at d = 0. Up to about a quarter
    // turn, r scales the curve so that f * x = 1 comes out as 1; beyond that the sine already
    // reaches full height within the input range.
    const double a = 32 * d * d * d + 0.0001;
    const double s = a < 1.57 ? std::sin(a) : 1.0;
    const double r = s != 0 ? 1 / s : 0;
    for (int32_t i = 0; i < n; ++i) x[i] = x[i] + b * (r * std::sin(a * f * x[i]) - x[i]);
  } else if constexpr (Type == 3) {
    // The o * o term inside the sine bends positive and negative samples differently, so this
    // shape is asymmetric.
    const double a = 32 * d * d + 0.0001;
    const double h = a >= 1 ? 1.1 : std::sin(a) + 0.1;
    const double m = h != 0 ? 1 / h : 0;
    for (int32_t i = 0; i < n; ++i) {
      const double o = f * x[i];
      x[i] = x[i] + b * (m * std::sin(o * (a + 0.1 - a * o)) - x[i]);
    }
  } else {
    // q is the quantiser step, kept above zero because it divides below. With d = 0.5 it is about
    // 0.25, so a scaled input of 0.3 gives floor(1.2 + 0.5) = 1 and lands on 0.25.
    const double q = d * d + 0.000001;
    for (int32_t i = 0; i < n; ++i) {
      // Integer part toward minus infinity (a negative fraction takes one off).
      const double v = std::floor(f * x[i] / q + 0.5);
      x[i] = x[i] + b * (q * v - x[i]);
    }
  }
}

}  // namespace

// ---- clip -------------------------------------------------------------------

double TDSPPAMOsc::SoftClipValue(const TPAMClipRecord& r, double s) {
  // Samples between the two knee starts pass unchanged; inside a knee a quadratic takes over, and
  // past its end the output is held at C1 or C2. The lower tests see s as the upper ones left it.
  if (s > r.UpKneeEnd) s = r.C1;
  else if (s > r.UpKneeStart) s = (s * (s + r.UpLinear) + r.UpKneeStartSq) * r.UpRecip;
  if (s < r.LowKneeEnd) s = r.C2;
  else if (s < r.LowKneeStart) s = (s * (s + r.LowLinear) + r.LowKneeStartSq) * r.LowRecip;
  return s;
}

double TDSPPAMOsc::HardClipValue(const TPAMClipRecord& r, double s) {
  if (std::abs(s) > r.Threshold) return s > 0 ? r.Center : -r.Center;
  return s;
}

// SoftClip and HardClip share one signature so that BuildChain can store either in ClipOp.
void TDSPPAMOsc::SoftClip(const TPAMClipRecord& r, double* x, int32_t count) {
  for (int32_t i = 0; i < count; ++i) x[i] = SoftClipValue(r, x[i]);
}

void TDSPPAMOsc::HardClip(const TPAMClipRecord& r, double* x, int32_t count) {
  for (int32_t i = 0; i < count; ++i) x[i] = HardClipValue(r, x[i]);
}

// ---- chain ------------------------------------------------------------------

void TDSPPAMOsc::BuildChain() {
  UpdateModeFlags();
  const TPAMOscSettings& s = *Settings;
  // Starts from empty positions, otherwise a stage switched off since the last build would keep
  // running.
  Chain.fill(nullptr);
  auto place = [&](int kind, TPAMStage stage) {
    // Order maps a stage kind to its position, so Order[8] = 0 runs distortion first. The clamp
    // keeps a bad entry inside the array; if two kinds claim one position, the one placed later in
    // this method wins.
    const int32_t at = std::clamp(s.Order[static_cast<size_t>(kind)], 0, 11);
    Chain[static_cast<size_t>(at)] = stage;
  };
  // The first argument is the stage kind that indexes Order, not a position. Stages that depend on
  // an object or buffer are placed only if it exists now, so the chain must be rebuilt after one
  // is created or freed.
  if (s.RMActive) place(0, &TDSPPAMOsc::StageRM);
  if (s.PipeEnabled && PipeA && PipeB) place(2, &TDSPPAMOsc::StagePipe);
  if (s.FormantsOn) place(1, &TDSPPAMOsc::StageFormant);
  constexpr TPAMStage filters[4] = {&TDSPPAMOsc::StageFilter1, &TDSPPAMOsc::StageFilter2, &TDSPPAMOsc::StageFilter3,
                                    &TDSPPAMOsc::StageFilter4};
  for (int n = 0; n < 4; ++n)
    if (s.Filters[n].On && Filters[static_cast<size_t>(n)]) place(3 + n, filters[n]);
  if (s.PitchShiftMode > 0 && PitchShifter) place(9, &TDSPPAMOsc::StagePitchShift);
  if (s.FFTEnabled && FFTFilter) place(7, &TDSPPAMOsc::StageFFT);
  // Both function slots use the same two stage methods and differ only in kind, 10 or 11. Values
  // other than 1 and 2 place nothing.
  if (s.Func1 == 1 || s.Func1 == 2) place(10, s.Func1 == 1 ? &TDSPPAMOsc::StageAbs1 : &TDSPPAMOsc::StageTan1);
  if (s.Func2 == 1 || s.Func2 == 2) place(11, s.Func2 == 1 ? &TDSPPAMOsc::StageAbs1 : &TDSPPAMOsc::StageTan1);
  if (s.DistMode) {
    place(8, &TDSPPAMOsc::StageDistortion);
    // A null ClipOp means no clipping to StageDistortion.
    ClipOp = s.DistClipMode == 1 ? &TDSPPAMOsc::SoftClip : s.DistClipMode == 2 ? &TDSPPAMOsc::HardClip : nullptr;
  }
  ChainActive = std::any_of(Chain.begin(), Chain.end(), [](TPAMStage st) { return st != nullptr; });

  // FM and sync readers are requested only when their input buffers exist. The choice also depends
  // on ReaderLength and PeriodicRegen, so a change of either calls for a new choice.
  const TPAMReaderChoice c = ChoosePAMReaders(s.FMActive && FMIn, s.SyncActive && SyncIn, s.FMFunction, s.DetuneCount,
                                              s.Detune1Reverse, s.Detune2Reverse, ReaderLength == 256, PeriodicRegen);
  ReaderMembers[0] = c.Main;
  ReaderMembers[1] = c.Detune1;
  ReaderMembers[2] = c.Detune2;
  // Member numbers start at 1 and the table at 0. A detune choice of 0 means no reader; the main
  // choice is used without such a test and must be at least 1.
  MainReader = kPAMReaders[static_cast<size_t>(c.Main - 1)];
  DetuneReader[0] = c.Detune1 ? kPAMReaders[static_cast<size_t>(c.Detune1 - 1)] : nullptr;
  DetuneReader[1] = c.Detune2 ? kPAMReaders[static_cast<size_t>(c.Detune2 - 1)] : nullptr;
}

// Runs by position, each stage rewriting the slice in place, so its output is the input of the
// next.
void TDSPPAMOsc::RunChain(double* slice) {
  for (TPAMStage st : Chain)
    if (st) (this->*st)(slice);
}

// ---- filters ----------------------------------------------------------------

namespace {
// Ties EndUpdate to scope exit. The filter methods hold it in an inner block, so the update is
// closed before any sample is processed.
struct TUpdateBracket {
  explicit TUpdateBracket(TDSPCustomFilter* f) : F(f) { F->BeginUpdate(); }
  ~TUpdateBracket() { F->EndUpdate(); }
  TDSPCustomFilter* F;
};
}  // namespace

void TDSPPAMOsc::StageFilter(int n, double* slice) {
  // With no filter object, or none selected in it, the slice passes through unchanged.
  TDSPMultiFilter* mf = Filters[static_cast<size_t>(n)].get();
  TDSPCustomFilter* f = mf ? mf->GetFilter() : nullptr;
  if (!f) return;
  const TPAMFilterSettings& fs = Settings->Filters[n];
  // Filter groups lie nine parameters apart: n = 2 starts at 263 + 18 = 281, with its cutoff
  // offset at 283.
  const int32_t local = kLocFlt1On + 9 * n;
  {
    TUpdateBracket bracket(f);
    const double depth = ParamBlock ? ParamBlock[386] : 0.0;
    // Envelope players 2 to 5 serve the four filters. Envelope, offset and tracking are all scaled
    // by 800 on top of WorkingCutoff, not fs.Cutoff: envelope 0.5 at depth 1 plus offset 0.25 adds
    // 600. Without a ParamBlock the envelope has no effect.
    double cutoff = (EnvLevel(n + 2) * depth + Offset(local + 2)) * 800 + WorkingCutoff[n];
    if (fs.Track1Src > 0) cutoff += Mod(fs.Track1Src, fs.Track1Amt) * 800;
    if (fs.Track2Src > 0) cutoff += Mod(fs.Track2Src, fs.Track2Amt) * 800;
    // A non-finite cutoff falls back to a small positive value rather than zero; resonance and
    // bandwidth fall back to 0.
    f->SetCutoff(Finite(cutoff, 0.001));
    f->SetResonance(Finite(Offset(local + 3) + fs.Q));
    f->SetBandwidth(Finite(Offset(local + 4) + fs.Bandwidth));
  }
  f->ProcessBuffer(slice);
}

void TDSPPAMOsc::RunSourceFilter(double* slice) {
  TDSPCustomFilter* f = SourceFlt ? SourceFlt->GetFilter() : nullptr;
  if (!f) return;
  const TPAMFilterSettings& fs = Settings->SourceFilter;
  {
    TUpdateBracket bracket(f);
    const double depth = ParamBlock ? ParamBlock[386] : 0.0;
    // Only the envelope (player 17) and the tracking terms are scaled by 800; the modulation
    // offset and the set cutoff are added as they are.
    double cutoff = EnvLevel(17) * depth * 800 + Offset(kLocSourceFltOn + 2) + fs.Cutoff;
    if (fs.Track1Src > 0) cutoff += 800 * Mod(fs.Track1Src, fs.Track1Amt);
    if (fs.Track2Src > 0) cutoff += 800 * Mod(fs.Track2Src, fs.Track2Amt);
    f->SetCutoff(Finite(cutoff, 0.001));
    f->SetResonance(Finite(Offset(kLocSourceFltOn + 3) + fs.Q));
    f->SetBandwidth(Finite(Offset(kLocSourceFltOn + 4) + fs.Bandwidth));
  }
  f->ProcessBuffer(slice);
}

void TDSPPAMOsc::RunSourceFilterPerSample(double* samples, int32_t count) {
  TDSPCustomFilter* f = SourceFlt ? SourceFlt->GetFilter() : nullptr;
  if (!f) return;
  const TPAMFilterSettings& fs = Settings->SourceFilter;
  {
    TUpdateBracket bracket(f);
    const double depth = ParamBlock ? ParamBlock[386] : 0.0;
    // The + 1 puts this cutoff 800 above the one RunSourceFilter computes from the same settings,
    // so the two sums are not interchangeable.
    double cutoff = (EnvLevel(17) * depth + 1) * 800 + Offset(kLocSourceFltOn + 2) + fs.Cutoff;
    if (fs.Track1Src > 0) cutoff += 800 * Mod(fs.Track1Src, fs.Track1Amt);
    if (fs.Track2Src > 0) cutoff += 800 * Mod(fs.Track2Src, fs.Track2Amt);
    f->SetCutoff(Finite(cutoff, 0.001));
    f->SetResonance(Finite(Offset(kLocSourceFltOn + 3) + fs.Q));
    f->SetBandwidth(Finite(Offset(kLocSourceFltOn + 4) + fs.Bandwidth));
  }
  // The filter settings above are made once, so the whole run of count samples shares them,
  // whatever its length.
  for (int32_t i = 0; i < count; ++i) f->ProcessValue(samples[i]);
}

// ---- other stages -------------------------------------------------------------

void TDSPPAMOsc::StagePitchShift(double* slice) {
  if (!PitchShifter) return;
  const TPAMOscSettings& s = *Settings;
  // The coarse offset counts in twelves, so 0.5 adds 6 to the bend, while the coarse and fine
  // settings add directly. The frequency shift is a separate argument.
  PitchShifter->SetBend(12 * Offset(kLocPitchShiftCoarse) + s.PitchShiftCoarse + s.PitchShiftFine,
                        Offset(kLocPitchShiftFreq) + s.PitchShiftFreq);
  PitchShifter->ProcessBuffer(slice);
}

void TDSPPAMOsc::StageFFT(double* slice) {
  if (!FFTFilter) return;
  TPAMOscSettings& s = *Settings;
  TFFTFilterSettings& g = s.FFT;
  if (!g.Enabled) return;
  // Envelope 16 counts only when it has a definition; without one, whatever level its player holds
  // is ignored.
  const double e16 = Envelopes[16] ? EnvLevel(16) : 0.0;
  // The modulation goes into the slot's own FFT record, not into AddSamples, so it has to be
  // written before that call. Index 2 is the smoothing; 3 and 4 are the bases.
  g.ParamMod[0] = e16 + Offset(kLocFFTCutoff) + Mod(s.FFTCutoffSrc, s.FFTCutoffAmt);
  g.ParamMod[1] = Offset(kLocFFTBandwidth) + Mod(s.FFTBandwidthSrc, s.FFTBandwidthAmt);
  g.ParamMod[3] = Offset(kLocFFTBase1);
  g.ParamMod[4] = Offset(kLocFFTBase2);
  g.ParamMod[2] = Offset(kLocFFTSmooth);
  for (int b = 0; b < 5; ++b) g.BandLevelMod[b] = Offset(kLocFFTBand1 + b);
  FFTFilter->AddSamples(slice, SliceLength());
}

void TDSPPAMOsc::StageAbs1(double* slice) {
  for (int32_t i = 0, n = SliceLength(); i < n; ++i) slice[i] = std::abs(slice[i]);
}

void TDSPPAMOsc::StageTan1(double* slice) {
  // tanh keeps large samples at 1 where (e - 1) / (e + 1) overflows to NaN.
  for (int32_t i = 0, n = SliceLength(); i < n; ++i) slice[i] = std::tanh(slice[i] * 0.999999327347282);
}

void TDSPPAMOsc::StageDistortion(double* slice) {
  const TPAMOscSettings& s = *Settings;
  // Mod answers 0 for a source of 0 or less, so unused tracking slots need no test.
  double d = EnvLevel(15) + Offset(kLocDistGain) + s.DistGain + s.DistGainFine;
  for (int k = 0; k < 3; ++k) d += Mod(s.DistTrackSrc[k], s.DistTrackAmt[k]);
  // A non-finite mix becomes 0, which leaves the signal dry.
  const double b = std::clamp(Finite(Offset(kLocDistDryWet) + s.DistDryWet), 0.0, 1.0);
  // The drive also raises the input gain, a power of five: a sum of 0 gives 1, 1 gives 5 and -1
  // gives 0.2.
  const double ex = s.DistInpVol + d;
  const double f = ex == 0 ? 1.0 : std::pow(5.0, ex);
  const int32_t n = SliceLength();
  switch (s.DistType) {
    case 1: Distort<1>(slice, n, d, b, f); break;
    case 2: Distort<2>(slice, n, d, b, f); break;
    case 3: Distort<3>(slice, n, d, b, f); break;
    case 4: Distort<4>(slice, n, d, b, f); break;
    default: Distort<0>(slice, n, d, b, f); break;
  }
  // Clipping follows the dry/wet mix, so it limits the dry part too.
  if (ClipOp) ClipOp(s.DistClip, slice, n);
}

// ---- ring modulation ----------------------------------------------------------

void TDSPPAMOsc::StageRM(double* slice) {
  const TPAMOscSettings& s = *Settings;
  const int32_t N = SliceLength();
  const double L = SliceLevel;
  // Mix mode 0 multiplies the slice by each oscillator in turn; other modes first gather the
  // oscillators into one modulator, G. The vocoder, convolution and follower need that single
  // signal, so they force mode 1.
  int32_t B = s.RMMixMode;
  if (B == 0 && (s.RMMode != 0 || s.RMFunc != 0)) B = 1;
  double* G = RMIn.get();
  if (!G) return;
  const double rate = Rate();
  const double DC = s.RMDCOffset;
  const int32_t count = std::clamp(s.OscCount, 0, 8);
  if (B != 0) {
    bool written = false;
    if (s.RMActive && B >= 1 && B <= 4) {
      const double D = s.RMAmpGain * L * s.RMAmpValue;
      for (int32_t m = 0; m < count; ++m) {
        const double* prev = s.PrevOutputs[static_cast<size_t>(m)];
        const double e = D * s.RMAmount[static_cast<size_t>(m)];
        // The negated comparison skips a NaN amount as well as a very small one.
        if (!prev || !(std::abs(e) > (B == 1 ? 0.005 : 0.002))) continue;
        const int32_t last = std::clamp<int32_t>(s.LastSample[static_cast<size_t>(m)], 0, N - 1);
        for (int32_t j = 0; j <= last; ++j) {
          // Mode 4 reads the other oscillator's output as a phase in turns, so a sample of 0.25
          // contributes the full e.
          const double v = B == 4 ? e * std::sin(2 * std::numbers::pi * prev[j]) : e * prev[j];
          // The first contributor assigns, because G still holds an earlier slice. Later ones
          // subtract from it (mode 2), multiply it (3) or add to it.
          if (!written) G[j] = v;
          else if (B == 2) G[j] -= v;
          else if (B == 3) G[j] *= v;
          else G[j] += v;
        }
        if (last > 0) written = true;
      }
    }
    // With no contributor the modulator is silence, not leftover data.
    if (!written) std::fill_n(G, N, 0.0);
    // Follower corner in Hz, held between 10 and an eighth of the rate; the negated test sends NaN
    // to 10. At 48000 and a smooth value of 0.5 it is 0.5 * 6000 * 0.02 = 60, so K is about
    // 0.00785 per sample.
    double sm = s.VocodeModSmooth * (rate / 8) * 0.02;
    if (!(sm >= 10)) sm = 10;
    else if (sm > rate / 8) sm = rate / 8;
    const double K = sm * 2 * std::numbers::pi / rate;
    if (s.RMMode == 1) {
      // Boost lowers the leak of the band filters and so raises their level: 0 gives a leak of 2,
      // 0.5 a leak of 1.
      const double mb = (1 - s.VocodeModBoost) * 2, cb = (1 - s.VocodeCarrBoost) * 2;
      const int32_t bands = std::clamp(s.VocodeBands, 0, 12);
      // Mode 0 scales each carrier band by the smoothed level of the matching modulator band. Mode
      // 1 multiplies the carrier by the rectified modulator before filtering, then by the
      // unsmoothed band level. Filter states carry over between slices.
      if (s.VocodeMode == 0) {
        for (int32_t i = 0; i < N; ++i) {
          const double m = G[i], x = slice[i];
          double sum = 0;
          for (int32_t l = 0; l < bands; ++l) {
            VocA[l] += s.BandCoef[l] * (m - mb * VocA[l]);
            VocEnv[l] += K * (std::abs(VocA[l]) - VocEnv[l]);
            VocB[l] += s.BandCoef[l] * (x - cb * VocB[l]);
            sum += VocB[l] * VocEnv[l] * s.BandWeight[l];
          }
          slice[i] = sum * s.VocodeAmp;
        }
      } else if (s.VocodeMode == 1) {
        for (int32_t i = 0; i < N; ++i) {
          const double m = G[i], x = slice[i];
          double sum = 0;
          for (int32_t l = 0; l < bands; ++l) {
            VocA[l] += s.BandCoef[l] * (m - mb * VocA[l]);
            VocB[l] += s.BandCoef[l] * (std::abs(m) * x - cb * VocB[l]);
            sum += std::abs(VocA[l]) * VocB[l] * s.BandWeight[l];
          }
          slice[i] = sum * s.VocodeAmp;
        }
      }
    } else if (s.RMMode == 2) {
      if (ConvRing[0] && ConvRing[1] && ConvSize > 0) {
        const double n = SliceLength();
        // Lengths are delays in samples: with 48 samples per slice and both settings at 1 they are
        // 48 and 24. A delay of ConvSize would wrap onto the cell just written, hence the limit of
        // ConvSize - 1, which also makes a single wrap below sufficient.
        ConvInLength = std::clamp<int32_t>(static_cast<int32_t>(std::nearbyint(Finite(n * s.ConvInLen))), 1, ConvSize - 1);
        ConvIRLength =
            std::clamp<int32_t>(static_cast<int32_t>(std::nearbyint(Finite(n * 0.5 * s.ConvIRLen))), 1, ConvSize - 1);
        double* fol = ConvRing[0].get();
        double* car = ConvRing[1].get();
        for (int32_t i = 0; i < N; ++i) {
          Follower += K * (std::abs(G[i]) - Follower);
          fol[ConvPos] = Follower;
          car[ConvPos] = slice[i];
          int32_t a = ConvPos - ConvInLength, c = ConvPos - ConvIRLength;
          if (a < 0) a += ConvSize;
          if (c < 0) c += ConvSize;
          // One product per sample: the modulator's level ConvInLength samples ago times the slice
          // ConvIRLength samples ago. Both cells are written before reading, and ConvPos persists
          // across slices.
          slice[i] = fol[a] * car[c];
          if (++ConvPos >= ConvSize) ConvPos = 0;
        }
      }
    } else {
      // Function 1 replaces the modulator by its smoothed level, giving amplitude modulation by
      // loudness instead of by waveform.
      if (s.RMFunc == 1)
        for (int32_t i = 0; i < N; ++i) {
          Follower += K * (std::abs(G[i]) - Follower);
          G[i] = Follower;
        }
      // The offset sets how much of the unmodulated signal stays: 0 is pure ring modulation, 1
      // keeps the original next to the product. Mode 2 multiplies the modulator by the slice
      // itself first.
      switch (s.RMCardMode) {
        case 0:
          for (int32_t i = 0; i < N; ++i) slice[i] = (DC + G[i]) * slice[i];
          break;
        case 1:
          for (int32_t i = 0; i < N; ++i) slice[i] = (DC + std::abs(G[i])) * slice[i];
          break;
        case 2:
          for (int32_t i = 0; i < N; ++i) slice[i] = slice[i] * (DC + slice[i] * G[i]);
          break;
        default: break;
      }
    }
  } else {
    // Direct path: the factors accumulate, so two oscillators give slice * (DC + k1 * p1) * (DC +
    // k2 * p2). Samples after an oscillator's last index are left untouched by it.
    for (int32_t m = 0; m < count; ++m) {
      const double* prev = s.PrevOutputs[static_cast<size_t>(m)];
      if (!prev) continue;
      const double k = s.RMAmount[static_cast<size_t>(m)] * L;
      const int32_t last = std::clamp<int32_t>(s.LastSample[static_cast<size_t>(m)], 0, N - 1);
      for (int32_t j = 0; j <= last; ++j) {
        switch (s.RMCardMode) {
          case 0: slice[j] *= DC + k * prev[j]; break;
          case 1: slice[j] *= DC + k * std::abs(prev[j]); break;
          case 2: slice[j] = slice[j] * (DC + k * slice[j] * prev[j]); break;
          default: break;
        }
      }
    }
  }
  // Applies to the result of every mode above. Samples beyond RMClip jump to RMClipTo with their
  // sign kept: limit 1 and target 0.5 turn 1.2 into 0.5, while exactly 1 passes.
  if (s.RMClipMode == 1)
    for (int32_t i = 0; i < N; ++i) {
      if (slice[i] > s.RMClip) slice[i] = s.RMClipTo;
      else if (slice[i] < -s.RMClip) slice[i] = -s.RMClipTo;
    }
}
