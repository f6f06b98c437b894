/*
 * Changes the pitch of one channel's sample stream by a factor, frame by frame in the frequency
 * domain. ProcessSamples passes the samples through InFIFO and OutFIFO and calls ProcessFrame
 * whenever a hop of new input has come in; that windows the frame, runs FFT(-1), maps the bins,
 * runs FFT(1) and adds the result into OutAccum. LastPhase and SumPhase carry phases from frame to
 * frame, so one object serves one continuous stream. The setters derive the constants that these
 * steps share.
 */
#include "synthesis/DSPFFTPitchscale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/RealTime.h"

namespace {

// The constants of the single-precision originals this scaler's phases follow.
constexpr double kTwoPiF = 6.2831854820251465;
constexpr double kInvPiF = 0.31830987334251404;
constexpr double kInvTwoPiF = 0.15915493667125702;

}  // namespace

TDSP_FFT_Pitchscale::TDSP_FFT_Pitchscale() {
  // The oversampling comes first because SetFrameSize divides by it: 64 / 4 gives a hop of 16 and
  // a latency of 48.
  SetOversampling(4);
  SetFrameSize(64);
  SetPitchShift(2.0);
  // With both at -1, the first ProcessSamples call places the FIFO position and clears the working
  // arrays.
  FifoPos = -1;
  ClearFlag = -1;
}

void TDSP_FFT_Pitchscale::SetRateContext(TDSPRateContext* given) {
  TDSPControl::SetRateContext(given);
  const double rate = Context->SampleRate > 0 ? Context->SampleRate : 44100.0;
  FreqPerBin = rate * InvFrameSize;
  InvFreqPerBin = 1.0 / FreqPerBin;
}

void TDSP_FFT_Pitchscale::SetOversampling(int32_t n) {
  // Hop, phase advance and output scale keep the earlier value until SetFrameSize runs again.
  Oversampling = std::clamp(n, 1, kMaxFrame);
  InvOversampling = 1.0 / Oversampling;
}

void TDSP_FFT_Pitchscale::SetFrameSize(int32_t n) {
  n = std::clamp(n, 2, kMaxFrame);
  // n = 100 ends at size 64 with 6 bits; the bits are the number of stages FFT runs.
  int32_t size = 2, bits = 1;
  while (size * 2 <= n) size *= 2, ++bits;
  FrameSize = size;
  DoubleFrame = 2 * size;
  HalfFrame = size / 2;
  InvFrameSize = 1.0 / size;
  HopSize = std::max(1, size / Oversampling);
  // The phase that the centre frequency of bin 1 gains in one hop; bin k gains k times as much.
  // Size 64 with hop 16 gives a quarter turn.
  PhaseAdvance = HopSize * kTwoPiF / size;
  Latency = size - HopSize;
  OutScale = 1.0 / (static_cast<double>(HalfFrame) * Oversampling);
  Log2Frame = bits;
  // Dividing by the size, not the size less one, makes the window periodic, so its overlapped
  // squares add up to a constant at oversampling 4.
  for (int32_t k = 0; k < size; ++k) Window[k] = -0.5 * std::cos(kTwoPiF * k * InvFrameSize) + 0.5;
  // Kept in step with the size, so the frequencies never divide by zero
  // before the first rate context.
  const double rate = Context && Context->SampleRate > 0 ? Context->SampleRate : 44100.0;
  FreqPerBin = rate * InvFrameSize;
  InvFreqPerBin = 1.0 / FreqPerBin;
  // The FIFO position restarts within the new frame.
  if (FifoPos >= 0) FifoPos = Latency;
}

void TDSP_FFT_Pitchscale::SetPitchShift(double factor) {
  if (!std::isfinite(factor) || factor < 0.0) factor = 0.0;
  PitchShift = factor;
  InvPitchShift = factor == 0.0 ? 0.0 : 1.0 / factor;
}

void TDSP_FFT_Pitchscale::ProcessInput() { ProcessSamples(InputBuffer, OutputBuffer, Context->BlockSize); }

void TDSP_FFT_Pitchscale::ProcessSamples(const double* in, double* out, int32_t n) {
  ZARVO_REALTIME_SCOPE();
  if (FifoPos < 0) FifoPos = Latency;
  if (ClearFlag == -1) {
    InFIFO.fill(0.0);
    OutFIFO.fill(0.0);
    FFTWork.fill(0.0f);
    LastPhase.fill(0.0);
    SumPhase.fill(0.0);
    OutAccum.fill(0.0);
    AnaFreq.fill(0.0);
    AnaMagn.fill(0.0);
    ClearFlag = 1;
  }
  for (int32_t i = 0; i < n; ++i) {
    InFIFO[FifoPos] = in[i];
    // FifoPos runs from Latency to FrameSize - 1, so this index runs from 0 to the hop less one,
    // over the samples the last frame finished.
    out[i] = OutFIFO[FifoPos - Latency];
    if (++FifoPos >= FrameSize) {
      FifoPos = Latency;
      ProcessFrame();
    }
  }
}

void TDSP_FFT_Pitchscale::ProcessFrame() {
  const int32_t size = FrameSize, half = HalfFrame;
  float* work = FFTWork.data();
  for (int32_t k = 0; k < size; ++k) {
    work[2 * k] = static_cast<float>(InFIFO[k] * Window[k]);
    work[2 * k + 1] = 0.0f;
  }
  FFT(-1);

  // Analysis: each bin's magnitude and true frequency from its phase step.
  for (int32_t k = 0; k <= half; ++k) {
    const double re = work[2 * k], im = work[2 * k + 1];
    const double magnitude = 2.0 * std::sqrt(re * re + im * im);
    const double phase = std::atan2(im, re);
    double d = phase - LastPhase[k];
    LastPhase[k] = phase;
    // A partial exactly at the bin's centre would have advanced by this much; what is left tells
    // how far off centre it lies.
    d -= k * PhaseAdvance;
    // Into ±π: the nearest even multiple of π comes off.
    double q = std::nearbyint(d * kInvPiF);
    if (std::fmod(q, 2.0) != 0.0) q += q >= 0.0 ? 1.0 : -1.0;
    d -= M_PI * q;
    // From radians per hop to bins: a remainder of a quarter of π at oversampling 4 is half a bin
    // above the centre.
    d = Oversampling * d * kInvTwoPiF;
    AnaFreq[k] = k * FreqPerBin + d * FreqPerBin;
    AnaMagn[k] = magnitude;
  }

  // Mapping: output bin k pulls analysis bin k / factor.
  std::fill_n(SynMagn.begin(), size, 0.0);
  std::fill_n(SynFreq.begin(), size, 0.0);
  // Factor 2 fills bin 10 from bin 5 and doubles its frequency. At factor 0.5 in a 64-point frame,
  // bin 20 would need bin 40, past the last one at 32, and stays silent.
  for (int32_t k = 0; k <= half; ++k) {
    const double j = std::nearbyint(k * InvPitchShift);
    // Written as a negated range test so that a NaN is skipped too, before the cast to an index.
    if (!(j >= 0.0 && j <= half)) continue;
    const auto from = static_cast<size_t>(j);
    if (AnaMagn[from] > SynMagn[k]) {
      SynMagn[k] = AnaMagn[from];
      SynFreq[k] = PitchShift * AnaFreq[from];
    }
    if (SynFreq[k] == 0.0 && k > 0) {
      SynFreq[k] = SynFreq[k - 1];
      SynMagn[k] = SynMagn[k - 1];
    }
  }

  // Synthesis with accumulated phases.
  for (int32_t k = 0; k <= half; ++k) {
    // The analysis run backwards: the distance from the bin's centre becomes extra phase per hop,
    // so half a bin at oversampling 4 adds a quarter of π to the centre's own advance.
    double d = (SynFreq[k] - k * FreqPerBin) * InvFreqPerBin;
    d = kTwoPiF * d * InvOversampling;
    d += k * PhaseAdvance;
    SumPhase[k] += d;
    // The one-sided inverse counts bins 0 and N/2 once, the others twice:
    // the doubled magnitudes hold only between them.
    const double m = k == 0 || k == half ? 0.5 * SynMagn[k] : SynMagn[k];
    work[2 * k] = static_cast<float>(m * std::cos(SumPhase[k]));
    work[2 * k + 1] = static_cast<float>(m * std::sin(SumPhase[k]));
  }
  // The upper bins still hold the forward transform's mirror image. Cleared, they leave a
  // one-sided spectrum whose inverse has the signal in its real part.
  std::fill(work + size + 2, work + 2 * size, 0.0f);
  FFT(1);

  // The transform is unscaled: at size 64 and oversampling 4, 2 * OutScale is 1/64, which takes
  // out its gain.
  for (int32_t k = 0; k < size; ++k) OutAccum[k] += 2.0 * Window[k] * work[2 * k] * OutScale;
  const int32_t hop = HopSize;
  std::copy_n(OutAccum.begin(), hop, OutFIFO.begin());
  // Later frames start a hop further on, so the first hop is final and can leave. The move reads a
  // hop past the frame, where zeros stand while the size is unchanged, and so clears the tail.
  std::memmove(OutAccum.data(), OutAccum.data() + hop, sizeof(double) * static_cast<size_t>(size));
  std::memmove(InFIFO.data(), InFIFO.data() + hop, sizeof(double) * static_cast<size_t>(Latency));
}

void TDSP_FFT_Pitchscale::FFT(int32_t sign) {
  float* x = FFTWork.data();
  const int32_t floats = 2 * FrameSize;
  // Bit-reversal reordering on float indices, two floats per value: in an 8-point transform value
  // 1 trades places with value 4. The first and last values map to themselves.
  for (int32_t i = 2; i < floats - 2; i += 2) {
    int32_t j = 0;
    for (int32_t bit = 2; bit < floats; bit <<= 1) {
      if (i & bit) ++j;
      j <<= 1;
    }
    // Swapping only when i < j handles each pair once; a second swap would undo it.
    if (i < j) {
      std::swap(x[i], x[j]);
      std::swap(x[i + 1], x[j + 1]);
    }
  }
  const auto stages = static_cast<int32_t>(Log2Frame);
  for (int32_t s = 0, le = 4; s < stages; ++s, le <<= 1) {
    const int32_t le2 = le >> 1;
    double ur = 1.0, ui = 0.0;
    const double a = M_PI / (le2 >> 1);
    const double wr = std::cos(a), wi = sign * std::sin(a);
    for (int32_t j = 0; j < le2; j += 2) {
      for (int32_t i = j; i < floats; i += le) {
        float* p1 = x + i;
        float* p2 = p1 + le2;
        const double tr = p2[0] * ur - p2[1] * ui;
        const double ti = p2[0] * ui + p2[1] * ur;
        // p2 is written before p1 because both results need the old p1.
        p2[0] = static_cast<float>(p1[0] - tr);
        p2[1] = static_cast<float>(p1[1] - ti);
        p1[0] = static_cast<float>(p1[0] + tr);
        p1[1] = static_cast<float>(p1[1] + ti);
      }
      const double t = ur * wr - ui * wi;
      ui = ur * wi + ui * wr;
      ur = t;
    }
  }
}
