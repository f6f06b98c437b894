// Wave regeneration: the wave sources' current wave and the harmonics table.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/NumberHelpers.h"
#include "dsp/envelopes/ValueMap.h"
#include "dsp/oscillators/DSPOscillator.h"
#include "dsp/oscillators/TableOscillators.h"
#include "synthesis/DSPMultiSynthOsc.h"

namespace {

// Linear read of a table of length n at position p in [0, n); the next index wraps.
inline double ReadWrapped(const double* t, int32_t n, double p) {
  // The fraction p - i blends two neighbours, and the last entry blends into the first because the
  // tables hold cyclic waves. With n = 4 and p = 3.25 the result is t[3] + 0.25 * (t[0] - t[3]).
  int32_t i = static_cast<int32_t>(p);
  if (i < 0 || i >= n) i = 0;
  const int32_t j = i + 1 < n ? i + 1 : 0;
  return t[i] + (p - i) * (t[j] - t[i]);
}

// Resamples w[0..len) to 256 points in place (len may exceed 256).
void ResampleTo256(double* w, int32_t len, double* tmp) {
  // tmp is needed because writing straight into w would destroy samples still to be read. With len
  // = 64 the step is 0.25, so output 4 reads w[1], which output 1 would already have replaced. w
  // must have room for 256 values even when len is smaller.
  const double step = static_cast<double>(len) / 256.0;
  double p = 0;
  for (int32_t i = 0; i < 256; ++i, p += step) tmp[i] = ReadWrapped(w, len, p);
  std::copy_n(tmp, 256, w);
}

// NaN becomes lo, since std::clamp would hand it on and the integer casts that follow many of
// these calls need a real number. Infinities end at the nearer bound.
double Limit(double v, double lo, double hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }

// Value k of a map, 0 without the map or beyond what it stores.
double MapValue(const TValueMap* map, int32_t k) {
  // Both bounds are tested because Count and the stored vector are separate sizes and may differ.
  if (!map || k < 0 || k >= map->Count || static_cast<size_t>(k) >= map->Values.size()) return 0.0;
  return map->GetValue(k);
}

}  // namespace

// x is a phase from 0 to 1. Wave 0 is a triangle running -1, 1, -1, and waves 1 and 2 dip from 0
// to -1 at the middle and return. Other values yield 0, which PeaksWave turns into a factor of 1,
// so the peaks stay unmodulated.
double TDSPPAMOsc::PAMModulatorValue(int16_t wave, double x) const {
  switch (wave) {
    case 0: return x < 0.5 ? 4 * x - 1 : 3 - 4 * x;
    case 1:
    case 2: return x < 0.5 ? -2 * x : 2 * x - 2;
    default: return 0;
  }
}

// Both outputs of a pair add up to a + b, so smoothing keeps the sum of the table and with it the
// DC level. The sweep works in place, so a result feeds the next pair, and the closing step joins
// the end to the start. One pass over {1, 0} gives {0.75, 0.25} and then {0.625, 0.375}.
void TDSPPAMOsc::SmoothWave(double* t, int32_t count, int32_t passes) {
  if (count < 2) return;
  for (int32_t p = 0; p < passes; ++p) {
    for (int32_t i = 0; i + 1 < count; ++i) {
      const double a = t[i], b = t[i + 1];
      t[i] = 0.75 * a + 0.25 * b;
      t[i + 1] = 0.25 * a + 0.75 * b;
    }
    const double a = t[count - 1], b = t[0];
    t[count - 1] = 0.75 * a + 0.25 * b;
    t[0] = 0.25 * a + 0.75 * b;
  }
}

void TDSPPAMOsc::DynamicWave(double* table, int32_t count) {
  const TPAMOscSettings& s = *Settings;
  const double d = Limit(s.DynPW + Offset(kLocDynPW) + Mod(s.DynPWSrc, s.DynPWAmt), 0, 1);
  const double cv = Limit(s.DynCurve + Offset(kLocDynCurve) + Mod(s.DynCurveSrc, s.DynCurveAmt), 0, 1);
  // Maps 0..1 to a bend of -3..3, where 0.5 means straight ramps.
  const double c = (cv * 2 - 1) * 3;
  const double u = Limit(s.DynSkew + Offset(kLocDynSkew) + Mod(s.DynSkewSrc, s.DynSkewAmt), 0, 1);
  // v is the number of samples one cycle takes, and its reciprocal is the phase step. With count =
  // 256 and a speed sum of 0.5, v is 128 and the table holds two cycles.
  const double v = (1 - (s.DynFine + s.DynSpeed)) * count;
  const double a = v > 0 ? 1 / v : 1e-7;
  double step = (Offset(kLocDynSpeed) + 1) * a;
  if (s.DynSpeedSrc > 0) step *= Mod(s.DynSpeedSrc, s.DynSpeedAmt) + 1;
  // The negated test also catches NaN. Together with the cap below 1 it keeps the step positive
  // and lets a single subtraction in the loop bring phi back into range.
  if (!(step >= 1e-8)) step = 1e-8;
  if (step >= 0.99999) step = 0.99998;
  double phi = s.DynPhase + Offset(kLocDynPhase) + Mod(s.DynPhaseSrc, s.DynPhaseAmt);
  phi = std::isfinite(phi) ? phi - std::floor(phi) : 0.0;
  double I, H, G = 0, F = 0;
  if (d < 0.5) {
    const double j = d;
    I = std::max(u - j, 0.0);
    H = std::min(u + j, 1.0);
    if (u != I) G = 1 / (u - I);
    if (H - u != 0) F = 1 / (H - u);
  } else {
    const double j = d - 0.5;
    I = std::max(u - j, 0.0);
    H = std::min(u + j, 1.0);
    if (I != 0) G = 1 / I;
    if (1 - H != 0) F = 1 / (1 - H);
  }
  for (int32_t i = 0; i < count; ++i) {
    double q;
    if (d < 0.5) {
      if (phi < I || phi > H) q = -1;
      else if (phi >= u) q = 2 * (1 - F * (phi - u)) - 1;
      else q = 2 * G * (phi - I) - 1;
    } else {
      if (phi < I) q = 2 * G * phi - 1;
      else if (phi <= H) q = 1;
      else q = 2 * (1 - F * (phi - H)) - 1;
    }
    // The bend leaves -1, 0 and 1 in place and moves the values between them. With c = 3, q = 0.5
    // becomes 1.25 and is clamped to 1. The clamp works per sign, so with c = -3 the same q gives
    // -0.25 and ends at 0 instead of crossing over.
    double sv = q * ((1 - std::abs(q)) * c + 1);
    sv = q > 0 ? std::clamp(sv, 0.0, 1.0) : std::clamp(sv, -1.0, 0.0);
    table[i] = sv;
    phi += step;
    if (phi >= 1) phi -= 1;
  }
}

// Order of precedence: the string when the waveguide is on, then the harmonics table, then the
// plain wave. Callers rerun this before using ReaderLength or StringLen, because the string length
// follows its modulation.
void TDSPPAMOsc::SelectWaveBuffer() {
  const TPAMOscSettings& s = *Settings;
  if (s.WGEnabled && StringBuf) {
    ReaderWave = StringBuf.get();
    double len = (Offset(kLocStringLength) + Mod(s.StringLenSrc, s.StringLenAmt)) * 128 + s.StringLength;
    // The added 1 makes the string 3 to kStringSize samples long. StringLen takes the same value,
    // so the string update and the wave reader agree on where the string ends.
    len = Limit(len, 2, kStringSize - 1) + 1;
    ReaderLength = std::min<int32_t>(static_cast<int32_t>(std::nearbyint(len)), kStringSize);
    StringLen = ReaderLength;
    return;
  }
  if (s.HarmonicsMode >= 1 && Harmonics) {
    ReaderWave = Harmonics.get();
    ReaderLength = HarmonicsLength;
  } else {
    ReaderWave = Wave.get();
    ReaderLength = WaveLength;
  }
}

// The wave length a generator fills with silence when it has nothing to read.
bool TDSPPAMOsc::SilentWave() {
  // Returning true marks the silence as a generated wave, and the length of 256 means FinishWave
  // has nothing to resample.
  std::fill_n(Wave.get(), 256, 0.0);
  WaveLength = 256;
  return true;
}

// The wave is a row of segments, one per peak. A call advances the peak oscillators by one sample
// and uses their outputs as segment levels, so the wave's outline evolves from one regeneration to
// the next.
bool TDSPPAMOsc::PeaksWave() {
  const TPAMOscSettings& s = *Settings;
  double* w = Wave.get();
  const int32_t peaks = std::min(s.PeakCount, 8);
  if (peaks < 2) return SilentWave();
  double M[3];
  for (int k = 0; k < 3; ++k) M[k] = PAMModulatorValue(s.PAMModWave[k], PAMPhase[k]) * s.PAMModAmp[k];
  // An offset of 1 shifts the pitch by 60, and a PitchOffset of 128 leaves a peak at this base.
  const double base = Offset(kLocPAMFrqCoarse) * 60 + s.PAMFrqFine + s.PAMFrqCoarse;
  double peakOut[8];
  for (int32_t m = 0; m < peaks; ++m) {
    PeakOsc[static_cast<size_t>(m)]->SetPitch(base + s.Peaks[m].PitchOffset - 128);
    PeakOsc[static_cast<size_t>(m)]->ProcessSample();
    peakOut[m] = PeakOsc[static_cast<size_t>(m)]->Output;
  }
  const double e = EnvLevel(8);
  double o = 0, step = 0;
  int32_t at = 0;
  for (int32_t m = 0; m < peaks; ++m) {
    double P = s.Peaks[m].Length, D = s.Peaks[m].DC, V;
    double dk[3];
    for (int k = 0; k < 3; ++k) dk[k] = M[k] * s.Peaks[m].Depth[k];
    switch (s.PAMEnvFunc) {
      case 1: V = (e + 1) * peakOut[m]; break;
      case 2: V = e * peakOut[m]; break;
      case 3:
        P = (e + 1) * P;
        V = peakOut[m];
        break;
      default: V = peakOut[m]; break;
    }
    // The three modulators act in turn on values already scaled, so they compound: two factors of
    // 1.5 on the length multiply it by 2.25.
    for (int k = 0; k < 3; ++k) {
      const int32_t mode = s.PAMModMode[k];  // Len, DC, Peak, Len+DC, Len+Peak, DC+Peak, All (1..7)
      if (mode == 1 || mode == 4 || mode == 5 || mode == 7) P = (dk[k] + 1) * P;
      if (mode == 2 || mode == 4 || mode == 6 || mode == 7) D = (dk[k] + 1) * D;
      if (mode == 3 || mode == 5 || mode == 6 || mode == 7) V = (dk[k] + 1) * V;
    }
    D = Limit(D, -2, 2);
    V += D;
    // The lower bound keeps len from reaching 0, by which the ramp below divides. The upper bound
    // limits eight segments to 2040 samples together.
    P = Limit(P, 1, 255);
    const int32_t len = static_cast<int32_t>(std::nearbyint(P));
    if (s.PAMFunc == 1 || s.PAMFunc == 2) {
      // Function 1 adds V over the segment to the running value, while function 2 heads for V from
      // where the previous segment ended. With o = 0.5, V = -0.5 and len = 10 function 2 steps by
      // -0.1. The value is clamped and stored squared, so these waves are not negative.
      if (s.PAMFunc == 1 || m == 0) step = V / len;
      else step = V >= o ? (V - o) / len : -std::abs((o - V) / len);
      for (int32_t i = 0; i < len; ++i) {
        o = Limit(o, -1, 1);
        w[at++] = o * o;
        o += step;
      }
    } else {
      for (int32_t i = 0; i < len; ++i) w[at++] = V;
    }
  }
  WaveLength = at;
  return true;
}

bool TDSPPAMOsc::DynamicSourceWave() {
  const TPAMOscSettings& s = *Settings;
  const int32_t cap = kWaveCapacity;
  double len = (Offset(kLocDynLen) + Mod(s.DynLenSrc, s.DynLenAmt)) * 128 + s.DynLen;
  // Written as negated comparisons so that NaN is replaced too, here by cap - 1. An offset of 1 is
  // worth 128 samples, so DynLen 100 with an offset of 0.5 gives 164.
  if (!(len < cap)) len = cap - 1;
  if (!(len >= 4)) len = 4;
  WaveLength = static_cast<int32_t>(std::nearbyint(len));
  DynamicWave(Wave.get(), WaveLength);
  return true;
}

bool TDSPPAMOsc::ImageSourceWave() {
  TPAMOscSettings& s = *Settings;
  if (!(s.ImgIndex >= 0 && s.ImgIndex < s.ImgCount && s.ImageWave)) return SilentWave();
  double* w = Wave.get();
  const double len = (Offset(kLocImgWaveLen) + Mod(s.ImgLenSrc, s.ImgLenAmt)) * 128 + s.ImgWaveLen;
  const int32_t l = static_cast<int32_t>(std::nearbyint(Limit(len, 2, kWaveCapacity)));
  // Cleared first, so samples the callback does not write are silent rather than left over from
  // the previous wave.
  std::fill_n(w, l, 0.0);
  s.ImageWave(w, l, ImageScan, ImageFromStart, Offset(kLocImgSpeed) + Mod(s.ImgSpeedSrc, s.ImgSpeedAmt),
              Offset(kLocImgReadSpeed) + Mod(s.ImgReadSrc, s.ImgReadAmt));
  // The start request holds for one call, and later calls continue until the flag is set again.
  ImageFromStart = false;
  WaveLength = l;
  return true;
}

// Records the sampler's slices into the ring until it runs past target.
void TDSPPAMOsc::RecordSamplerAhead(double target) {
  const TPAMOscSettings& s = *Settings;
  const int32_t n = SliceLength();
  // Whole blocks are recorded, and RecordedAhead counts the frames between the read position and
  // the write position. Starting from 0 with n = 64 and target = 100, two blocks are rendered and
  // the count ends at 128. A missing sampler or block records zeros, so the count still grows and
  // the loop ends.
  while (RecordedAhead <= target) {
    const double pitch =
        Limit((Offset(kLocZIVPitch) + Mod(s.ZIVPitchSrc, s.ZIVPitchAmt)) * 60 + s.ZIVPitchFine + s.ZIVPitch, 0, 127);
    const double* b = nullptr;
    if (Sampler) {
      Sampler->SetNote(pitch);
      b = Sampler->RenderBlock();
    }
    for (int32_t i = 0; i < n; ++i) {
      const double l = b ? b[2 * i] : 0.0, rr = b ? b[2 * i + 1] : 0.0;
      Ring[static_cast<size_t>(RingWrite)] = s.SamplerChannel == 1 ? l : s.SamplerChannel == 2 ? rr : (l + rr) * 0.5;
      if (++RingWrite >= RingSize) RingWrite = 0;
    }
    RecordedAhead += n;
  }
}

bool TDSPPAMOsc::SamplerSourceWave() {
  const TPAMOscSettings& s = *Settings;
  double* w = Wave.get();
  double lv = (Offset(kLocZIVWaveLen) + Mod(s.ZIVLenSrc, s.ZIVLenAmt)) * 128 + s.ZIVWaveLen;
  int32_t len = static_cast<int32_t>(std::nearbyint(Limit(lv, 2, kWaveCapacity)));
  double r = (s.ZIVReadSpeedFine + s.ZIVReadSpeed) * (Offset(kLocZIVReadSpeed) + 1);
  if (s.ZIVReadSrc > 0) r *= Mod(s.ZIVReadSrc, s.ZIVReadAmt) + 1;
  // r is the distance in ring frames between neighbouring wave samples. With a slice of 64, a
  // speed of 0.1 gives 64 frames.
  r = Limit(r, 0.00001, 1) * SliceLength() * 10;
  // This has to come before recording, which writes to the ring without testing it.
  if (!Ring || RingSize <= 0) return SilentWave();
  // Record no further ahead than the ring holds.
  RecordSamplerAhead(std::min(len * r, static_cast<double>(RingSize)));
  double pos = RingRead;
  for (int32_t i = 0; i < len; ++i) {
    if (s.ZIVInterp == 1) {
      // Rounding can land on RingSize itself, for example from RingSize - 0.3, and that index
      // belongs to frame 0.
      int32_t k = static_cast<int32_t>(std::nearbyint(pos));
      if (k >= RingSize) k = 0;
      w[i] = Ring[static_cast<size_t>(k)];
    } else {
      w[i] = ReadWrapped(Ring.get(), RingSize, pos);
    }
    pos += r;
    if (pos >= RingSize) pos -= RingSize;
  }
  double a = (s.ZIVSpeedFine + s.ZIVSpeed) * (Offset(kLocZIVSpeed) + 1);
  if (s.ZIVSpeedSrc > 0) a *= Mod(s.ZIVSpeedSrc, s.ZIVSpeedAmt) + 1;
  // The window's start moves by a, independently of the stride r used inside the window. At a = 0
  // the same stretch of the ring is read again, and recording pauses while len * r stays below
  // RecordedAhead.
  a = Limit(a, 0, 1) * SliceLength() * 100;
  RingRead = std::fmod(RingRead + a, static_cast<double>(RingSize));
  RecordedAhead -= a;
  WaveLength = len;
  return true;
}

// A cycle of the capture oscillator, taken again only when its wave or the source changed.
bool TDSPPAMOsc::CapturedWave() {
  const TPAMOscSettings& s = *Settings;
  // Returning false tells FinishWave that no new wave was made, so mirroring, resampling,
  // normalising, smoothing and shaping are not applied a second time to the stored one.
  if (!(Capture && (s.XWave != CachedWave || s.Source != CachedSource || FullRegenerate))) return false;
  double* w = Wave.get();
  CachedWave = s.XWave;
  CachedSource = s.Source;
  Capture->SetWave(s.XWave);
  // A table oscillator's cycle can be read directly. For other kinds the cast gives null and the
  // oscillator is run for one cycle instead.
  auto* table = dynamic_cast<TDSPTableOscillator*>(Capture->InnerOscillator());
  if (table && table->Table && table->TableLength > 0) {
    const int32_t tn = table->TableLength;
    const double step = tn / 256.0;
    double p = 0;
    for (int32_t i = 0; i < 256; ++i, p += step) w[i] = ReadWrapped(table->Table, tn, p);
    WaveLength = 256;
    return true;
  }
  Capture->ResetPhase();
  Capture->SetAmplitude(1);
  Capture->SetPitch(36);
  // p counts cycles at 10000 samples per second. If NoteToFreq(36) is about 65.4, the loop stores
  // 153 samples. It stores at least one and stops at the buffer's capacity.
  const double step = NoteToFreq(36) / 10000.0;
  double p = 0;
  WaveLength = 0;
  do {
    Capture->ProcessSample();
    w[WaveLength++] = Capture->Output;
    if (WaveLength >= kWaveCapacity) break;
    p += step;
  } while (p < 1);
  return true;
}

bool TDSPPAMOsc::GenerateSourceWave() {
  const TPAMOscSettings& s = *Settings;
  switch (s.Source) {
    case kPAMShape:
      std::copy(s.ShapeTable.begin(), s.ShapeTable.end(), Wave.get());
      WaveLength = 256;
      return true;
    case kPAMPeaks: return PeaksWave();
    case kPAMDynamic: return DynamicSourceWave();
    case kPAMImage: return ImageSourceWave();
    case kPAMSamplerZIV: return SamplerSourceWave();
    case kPAMXStatic:
    case kPAMXFree: return CapturedWave();
    default: return false;
  }
}

// Mirror, length 256, DC, normalising, smoothing and the shape over the source's wave.
void TDSPPAMOsc::FinishWave(bool generated) {
  const TPAMOscSettings& s = *Settings;
  double* w = Wave.get();
  const int32_t cap = kWaveCapacity;
  if (generated && s.Mirror > 0.002) {
    // The last z samples are appended in reverse, so the wave turns back on itself. With 100
    // samples and Mirror 0.5, w[99] down to w[50] follow and the length becomes 150. This precedes
    // resampling so that the 256 points cover the mirrored part as well.
    const int32_t z = static_cast<int32_t>(std::nearbyint(s.Mirror * WaveLength));
    if (z > 2) {
      const int32_t len = WaveLength;
      for (int32_t j = 0; j < z && len + j < cap && len - 1 - j >= 0; ++j) w[len + j] = w[len - 1 - j];
      WaveLength = std::min(cap, len + std::min(z, len));
    }
  }
  // A nonzero ForceLen256 keeps the wave's own length here. The resampling branch runs for a
  // generated wave of another length when the setting is 0.
  if (WaveLength == 256 || s.ForceLen256 != 0 || !generated) {
    if (s.PAMDCAdjust != 0)
      for (int32_t i = 0; i < WaveLength; ++i) w[i] += s.PAMDCAdjust;
  } else if (WaveLength > 0) {
    double tmp[256];
    ResampleTo256(w, WaveLength, tmp);
    WaveLength = 256;
    for (int32_t i = 0; i < 256; ++i) w[i] += s.PAMDCAdjust;
  }
  // The peak is measured after the DC shift, so the shift counts towards it. A silent wave or an
  // infinite peak is left as it is.
  if (s.Normalize && WaveLength > 0 && generated) {
    double g = 0;
    for (int32_t i = 0; i < WaveLength; ++i) g = std::max(g, std::abs(w[i]));
    if (g != 0 && std::isfinite(g))
      for (int32_t i = 0; i < WaveLength; ++i) w[i] /= g;
  }
  if (s.SmoothFactor > 0 && WaveLength > 0 && generated) SmoothWave(w, WaveLength, std::min(s.SmoothFactor, 64));
  if (s.UseShape && s.Source != kPAMShape && generated && WaveLength > 0) {
    // Stretches the 256-point shape over the wave whatever its length, so 128 samples read every
    // second point. The shape source is excluded because its wave already is this table.
    const double step = 256.0 / WaveLength;
    double q = 0;
    for (int32_t i = 0; i < WaveLength; ++i) {
      w[i] *= ReadWrapped(s.ShapeTable.data(), 256, q);
      q += step;
      if (q >= 256) q -= 256;
    }
  }
}

// The weight of each of the first count harmonics after the modifiers.
void TDSPPAMOsc::HarmonicWeights(double* wt, int32_t count) {
  const TPAMOscSettings& s = *Settings;
  std::fill_n(wt, count, 1.0);
  for (const auto& mdf : s.Modifiers) {
    if (mdf.First < 0 || mdf.First >= count) continue;
    // The range includes First + Count, so a Count of 0 touches one harmonic. Overlapping
    // modifiers build on each other in list order. Starting from 1 with Factor 0.5 and x = 0.2,
    // the track modes give 0.6, 0.7, 0.3 and, by default, 0.1.
    for (int32_t k = mdf.First; k <= std::min<int32_t>(mdf.First + mdf.Count, count - 1); ++k) {
      wt[k] *= mdf.Factor;
      if (mdf.Source > 0) {
        const double x = Mod(mdf.Source, mdf.Amount);
        switch (s.HarmonicsTrackMode) {
          case 0: wt[k] = (x + 1) * wt[k]; break;
          case 1: wt[k] += x; break;
          case 2: wt[k] -= x; break;
          default: wt[k] = x * wt[k]; break;
        }
      }
    }
  }
}

namespace {

// The frequency ratio of harmonic k in the map's series.
double HarmonicRatio(int32_t kind, int32_t k) {
  // A group of div harmonics shares one whole number, and the later members add twelfths to it.
  // Kind 7 with k = 6 has remainder 2 and yields 2 + 7/12. add needs div - 1 entries.
  auto series = [&](int32_t div, std::initializer_list<double> add) {
    const int32_t rem = k % div;
    double v = k / div + 1;
    if (rem > 0) v += *(add.begin() + (rem - 1)) / 12.0;
    return v;
  };
  switch (kind) {
    case 1: return series(2, {3});
    case 2: return series(2, {5});
    case 3: return series(2, {7});
    case 4: return series(2, {10});
    case 5: return series(3, {3, 5});
    case 6: return series(3, {3, 7});
    case 7: return series(4, {3, 7, 10});
    default: return k + 1;
  }
}

// Functions 4 and 6 fold negative values upwards, while 1 and 5 keep the sign.
double HarmonicShape(int32_t func, double x) {
  switch (func) {
    case 1: return x * std::abs(x);
    case 2: return std::sin(2 * std::numbers::pi * x);
    case 3: return std::sin(x);
    case 4: return x * x;
    case 5: return x * x * x;
    case 6: return x * x * x * x;
    default: return x;
  }
}

}  // namespace

// The harmonics table: the wave read at each harmonic's rate, weighted and summed.
void TDSPPAMOsc::BuildHarmonics() {
  const TPAMOscSettings& s = *Settings;
  const TValueMap* amp = ValueMaps[0];
  // The length holds whenever the table exists, so the readers never wrap modulo 0.
  const int32_t L = std::clamp(s.HarmonicsWaveLen, 2, kHarmonicsSize);
  HarmonicsLength = L;
  // Without a usable amplitude map or wave the table keeps its previous contents, with the length
  // already set above.
  if (!(amp && amp->Count > 0 && !amp->Values.empty() && WaveLength > 0)) return;
  const double* w = Wave.get();
  double* h = Harmonics.get();
  const int32_t H = std::max(1, std::min({amp->Count, static_cast<int32_t>(amp->Values.size()), std::max(1, s.HarmonicsUseLen), L}));
  double wt[2064];
  HarmonicWeights(wt, H);
  // The first audible harmonic overwrites the table and later ones add to it, so no clearing pass
  // is needed. If none is audible the table is zeroed afterwards.
  bool any = false;
  for (int32_t k = 0; k < H; ++k) {
    if (!amp->IsStepIndex(k)) continue;
    double P = MapValue(ValueMaps[3], k);
    double A = MapValue(amp, k);
    // Squares repeatedly, so a setting of 2 raises the amplitude to the fourth power: 0.5 becomes
    // 0.0625.
    for (int32_t j = 0; j < std::clamp(s.HarmonicsAmpLog, 0, 16); ++j) A *= A;
    A *= wt[k];
    // Skips harmonics too weak to matter, and NaN as well. Their DC share is dropped with them.
    if (!(std::abs(A) > 0.0025)) continue;
    const int32_t roll = amp->HarmonicScaleHigh;
    // Linear roll-off towards half, or towards zero for other nonzero settings. With H = 8 and k =
    // 4 the factors are 0.75 and 0.5.
    if (roll == 1) A *= 1 - static_cast<double>(k) / H * 0.5;
    else if (roll != 0) A *= 1 - static_cast<double>(k) / H;
    const double dcv = MapValue(ValueMaps[1], k);
    const double dc = dcv * dcv;
    const double xv = MapValue(ValueMaps[2], k);
    const double X = xv * xv * xv;
    const double r = HarmonicRatio(amp->HarmonicMode, k);
    // q is the part of the wave covered per table entry, so ratio 2 fits two cycles into L
    // entries. The cap keeps one subtraction enough to wrap P, and the later range test handles a
    // negative or NaN step.
    double q = r * (X + 1) / L;
    if (q > 1) q = 0.999;
    P = std::isfinite(P) ? P - std::floor(P) : 0.0;
    for (int32_t j = 0; j < L; ++j) {
      const double v = ReadWrapped(w, WaveLength, P * WaveLength) * A + dc;
      h[j] = any ? h[j] + v : v;
      P += q;
      if (P >= 1) P -= 1;
      if (!(P >= 0 && P < 1)) P = 0;
    }
    any = true;
  }
  if (!any) std::fill_n(h, L, 0.0);
  if (s.HarmonicsNormalize) {
    double g = 0;
    for (int32_t j = 0; j < L; ++j) g = std::max(g, std::abs(h[j]));
    if (g != 0 && std::isfinite(g))
      for (int32_t j = 0; j < L; ++j) h[j] *= 1 / g;
  }
  // Shaping comes last, so with normalising on the functions receive values within -1..1.
  for (int32_t j = 0; j < L; ++j) h[j] = HarmonicShape(amp->HarmonicFunc, h[j]);
}

// The reader on the new buffer: start offset, position kept inside it, the chain rebuilt when its length moved.
void TDSPPAMOsc::PlaceReader(int32_t remembered) {
  const TPAMOscSettings& s = *Settings;
  SelectWaveBuffer();
  StartOffset = ReaderLength > 0
                    ? std::min(static_cast<int32_t>(ReaderLength * Limit(s.Phase, 0, 1)), ReaderLength - 1)
                    : 0;
  if (ReaderLength > 0) {
    // fmod keeps the sign, so a negative result needs the length added: with length 256, 300
    // becomes 44 and -10 becomes 246.
    MainPos = std::fmod(MainPos, static_cast<double>(ReaderLength));
    if (MainPos < 0 || !std::isfinite(MainPos)) MainPos = std::isfinite(MainPos) ? MainPos + ReaderLength : 0;
  } else {
    MainPos = 0;
  }
  // Cleared after generation because CapturedWave reads FullRegenerate.
  Regenerate = FullRegenerate = false;
  if (ReaderLength != remembered) {
    BuildChain();
    ChainRebuild = false;
  }
}

void TDSPPAMOsc::RegenerateWave() {
  UpdateModeFlags();
  // Taken before the buffer is selected again, since that overwrites ReaderLength and the
  // comparison decides whether the chain is rebuilt. The harmonics come after FinishWave because
  // they read the finished wave.
  const int32_t remembered = ReaderLength;
  const bool generated = GenerateSourceWave();
  FinishWave(generated);
  if (Settings->HarmonicsMode >= 1 && Harmonics)
    BuildHarmonics();
  else
    HarmonicsLength = WaveLength;
  PlaceReader(remembered);
}
