/*
 * Runs a sample stream through overlapping Fourier frames and replaces the samples in place, one
 * frame length late. AddSamples queues input in a ring, and each full frame is transformed,
 * changed by ProcessSpectrum, transformed back and added into an output ring. Changed settings are
 * announced through Invalidate, and Configure then derives hop, window and bit order from them.
 * AddSamples returns the samples unchanged while the processor is disabled, awaits its buffers or
 * has an unusable frame size. The spectral filter at the end supplies a spectrum step that fades,
 * scales or clears ranges of bins.
 */
#include "dsp/OverlapFft.h"

#include <cmath>
#include <cstring>

#include "base/RealTime.h"
#include "dsp/DSPMathUtils.h"

namespace {

constexpr double kTwoPi = 6.283185307179586476925;

int32_t Nearest(double x) {
  // Converting a double beyond the int32 range is undefined, so large values stop at one billion;
  // NaN fails every comparison and gives 0.
  if (!(x > -1e9 && x < 1e9)) return x > 0 ? 1000000000 : (x < 0 ? -1000000000 : 0);
  return static_cast<int32_t>(std::nearbyint(x));
}

double Clamp01(double x) { return x > 0.0 ? (x < 1.0 ? x : 1.0) : 0.0; }  // NaN gives 0

}  // namespace

void InitFFTSettings(TFFTFilterSettings& s) {
  s.Angle = -kTwoPi;
  s.Enabled = 0;
  s.BandCount = 5;
  for (double& m : s.BandLevelMod) m = 0.0;
  for (double& m : s.ParamMod) m = 0.0;
}

TOverlapFft::TOverlapFft() {
  InitFFTSettings(Own);
  ResetPositions();
  Invalidate(true);
}

TOverlapFft::~TOverlapFft() { FreeBuffers(); }

int32_t TOverlapFft::LowestSetBit(int32_t x) {
  for (int32_t i = 0; i <= 16; ++i)
    if (x & (1 << i)) return i;
  return 0;
}

int32_t TOverlapFft::ReverseBits(int32_t i, int32_t bits) {
  int32_t r = 0;
  for (int32_t b = 0; b < bits; ++b) {
    r = (r << 1) | (i & 1);
    i >>= 1;
  }
  return r;
}

void TOverlapFft::Invalidate(bool reallocate) {
  // The flags are set before Configure, which reads and clears them. On a real-time thread
  // Reallocate stays set, and AddSamples passes audio through until an ordinary thread calls
  // Invalidate(true).
  SettingsChanged = true;
  if (reallocate) Reallocate = true;
  // Buffers are made here, never inside AddSamples.
  if (reallocate && !IsRealTimeThread()) Configure();
}

void TOverlapFft::FreeBuffers() {
  Buffers.reset();
  BitReverse = nullptr;
  // These all point into the single block just freed, so they must be cleared with it.
  Frame = SpecRe = ImagIn = SpecIm = Window = InRing = OutRing = nullptr;
}

void TOverlapFft::AllocateBuffers() {
  FreeBuffers();
  if (!Settings->Enabled) return;
  // Sized for the largest frame, so a later change of N needs no new memory.
  const size_t doubles = 5 * static_cast<size_t>(kMaxFrame) + 2 * static_cast<size_t>(kRingSize);
  // The doubles come first and the integers last, so one allocation keeps both kinds aligned.
  const size_t bytes = doubles * sizeof(double) + static_cast<size_t>(kMaxFrame) * sizeof(int32_t);
  // The trailing parentheses zero the block. If this throws, the pointers are already null and
  // Reallocate is still set, so a later Configure tries again.
  Buffers.reset(new uint8_t[bytes]());
  auto* d = reinterpret_cast<double*>(Buffers.get());
  Frame = d;
  SpecRe = d + kMaxFrame;
  ImagIn = d + 2 * kMaxFrame;
  SpecIm = d + 3 * kMaxFrame;
  Window = d + 4 * kMaxFrame;
  InRing = d + 5 * kMaxFrame;
  OutRing = InRing + kRingSize;
  BitReverse = reinterpret_cast<int32_t*>(OutRing + kRingSize);
  ResetPositions();
  Clear();
}

void TOverlapFft::ResetPositions() {
  const int32_t n = Settings->FrameSize > 0 && Settings->FrameSize <= kMaxFrame ? Settings->FrameSize : 0;
  Pending = 0;
  InputWrite = 0;
  AnalysisRead = 0;
  SynthesisWrite = 0;
  // Reading starts n places behind writing, which is the delay: the first n outputs are zeros,
  // then the first frame follows.
  OutputRead = kRingSize - n;
}

void TOverlapFft::Clear() {
  if (InRing) std::memset(InRing, 0, sizeof(double) * kRingSize);
  if (OutRing) std::memset(OutRing, 0, sizeof(double) * kRingSize);
  ResetPositions();
}

bool TOverlapFft::Runnable() const {
  const int32_t n = Settings->FrameSize;
  return Buffers && n >= 2 && n <= kMaxFrame && (n & (n - 1)) == 0;
}

void TOverlapFft::Configure() {
  const TFFTFilterSettings& s = *Settings;
  const int32_t n = s.FrameSize;
  const bool valid = n >= 2 && n <= kMaxFrame && (n & (n - 1)) == 0;
  // An overlap of 0.25 with n = 1024 gives a hop of 768 and an overlap length of 256.
  int32_t hop = valid ? Nearest((1.0 - s.Overlap) * n) : 0;
  if (valid) {
    if (hop > n) hop = n;
    // A hop of at least half a frame means no more than two frames meet at a sample and the two
    // window ramps do not collide. It also catches a NaN overlap, which arrives as 0.
    if (hop < n / 2) hop = n / 2;
  }
  Hop = hop;
  OverlapLength = valid ? n - hop : 0;
  InvN = valid ? 1.0 / n : 0.0;
  if (Reallocate) AllocateBuffers();
  Reallocate = false;
  SettingsChanged = false;
  if (s.Enabled && valid && Buffers) {
    if (n != N) {
      // N is the size the tables were made for; AddSamples compares it with the requested size
      // before running.
      N = n;
      ResetPositions();
    }
    Log2N = LowestSetBit(n);
    for (int32_t i = 0; i < n; ++i) {
      Window[i] = 1.0;
      BitReverse[i] = ReverseBits(i, Log2N);
    }
    for (int32_t i = 0; i < OverlapLength; ++i) {
      // The falling ramp mirrors the rising one, so where two frames overlap their weights add up
      // to the same value at every sample: 255/256 for an overlap length of 256.
      Window[i] = static_cast<double>(i) / OverlapLength;
      Window[n - 1 - i] = static_cast<double>(i) / OverlapLength;
    }
  }
}

// Input and output must be different arrays, since the reordering copy would overwrite values not
// yet read. The direction comes from Settings->Angle, which the caller sets before each call.
void TOverlapFft::Transform(const double* inRe, const double* inIm, double* outRe, double* outIm) {
  const int32_t n = N;
  for (int32_t i = 0; i < n; ++i) {
    outRe[BitReverse[i]] = inRe[i];
    outIm[BitReverse[i]] = inIm[i];
  }
  const double angle = Settings->Angle;
  for (int32_t a = 2; a <= n; a <<= 1) {
    const double theta = angle / a;
    const double sh = std::sin(0.5 * theta);
    const double alpha = 2.0 * sh * sh;
    const double beta = std::sin(theta);
    const int32_t half = a / 2;
    for (int32_t i = 0; i < n; i += a) {
      double wr = 1.0, wi = 0.0;
      for (int32_t j = 0; j < half; ++j) {
        const int32_t k = i + j, l = k + half;
        const double tr = wr * outRe[l] - wi * outIm[l];
        const double ti = wr * outIm[l] + wi * outRe[l];
        outRe[l] = outRe[k] - tr;
        outIm[l] = outIm[k] - ti;
        outRe[k] += tr;
        outIm[k] += ti;
        const double nwr = wr - (wr * alpha + wi * beta);
        const double nwi = wi - (wi * alpha - wr * beta);
        wr = nwr;
        wi = nwi;
      }
    }
  }
}

void TOverlapFft::AddSamples(double* samples, int32_t count) {
  if (!samples || count <= 0 || !Settings->Enabled) return;
  // A reallocation waits for Invalidate(true) on a thread that may allocate.
  if (Reallocate) return;
  // Reallocate is false at this point, so this only recomputes values and allocates nothing.
  if (SettingsChanged) Configure();
  if (!Runnable() || Settings->FrameSize != N) return;
  while (count > 0) {
    const int32_t piece = count < kMaxCall ? count : kMaxCall;
    AddPiece(samples, piece);
    samples += piece;
    count -= piece;
  }
}

void TOverlapFft::AddPiece(double* samples, int32_t count) {
  const int32_t n = N;
  for (int32_t i = 0; i < count; ++i) {
    InRing[InputWrite] = samples[i];
    if (++InputWrite >= kRingSize) InputWrite = 0;
  }
  Pending += count;
  // One call may complete no frame or several. With n = 1024 and a hop of 768, 2000 pending
  // samples give two frames and leave 464.
  while (Pending >= n) {
    for (int32_t i = 0; i < n; ++i) {
      Frame[i] = InRing[AnalysisRead];
      ImagIn[i] = 0.0;
      SpecRe[i] = 0.0;
      SpecIm[i] = 0.0;
      if (++AnalysisRead >= kRingSize) AnalysisRead = 0;
    }
    // Steps back over the shared samples, so the next frame starts one hop after this one.
    AnalysisRead -= OverlapLength;
    if (AnalysisRead < 0) AnalysisRead += kRingSize;
    Settings->Angle = kTwoPi;
    Transform(Frame, ImagIn, SpecRe, SpecIm);
    ProcessSpectrum();
    Settings->Angle = -kTwoPi;
    Transform(SpecRe, SpecIm, Frame, ImagIn);
    for (int32_t j = 0; j < n; ++j) {
      // Added, not stored, because the tail of the previous frame may already be here. InvN undoes
      // the gain of n from the two transforms, and the imaginary part is dropped.
      OutRing[SynthesisWrite] += Window[j] * Frame[j] * InvN;
      if (++SynthesisWrite >= kRingSize) SynthesisWrite = 0;
    }
    SynthesisWrite -= OverlapLength;
    if (SynthesisWrite < 0) SynthesisWrite += kRingSize;
    // The hop is at least 1 because n is at least 2, so the loop ends.
    Pending -= Hop;
  }
  for (int32_t i = 0; i < count; ++i) {
    samples[i] = OutRing[OutputRead];
    // Cleared after reading, so that the additions of the next lap start from zero. Pending is
    // below n here, so reading stays behind the samples that still await another frame.
    OutRing[OutputRead] = 0.0;
    if (++OutputRead >= kRingSize) OutputRead = 0;
  }
}

// ---- spectral filter ----------------------------------------------------------------

int32_t TSpectralFilter::Bin(int32_t k) const { return k < 0 ? 0 : (k > N ? N : k); }

void TSpectralFilter::ClearBins(int32_t u, int32_t v) {
  // Ranges include u but not v; once both are clamped to 0..N, an empty or reversed range touches
  // nothing.
  u = Bin(u);
  v = Bin(v);
  for (int32_t k = u; k < v; ++k) SpecRe[k] = SpecIm[k] = 0.0;
}

void TSpectralFilter::Scale(int32_t u, int32_t v, double g) {
  u = Bin(u);
  v = Bin(v);
  for (int32_t k = u; k < v; ++k) {
    SpecRe[k] *= g;
    SpecIm[k] *= g;
  }
}

void TSpectralFilter::Fade(int32_t u, int32_t v, double depth) {
  const double f = v > u ? depth / (v - u) : 0.0;
  if (f == 0.0) return;
  const int32_t a = Bin(u), b = Bin(v);
  for (int32_t k = a; k < b; ++k) {
    // The gain falls from 1 at u towards 1 - depth at v: four bins at depth 1 get 1, 0.75, 0.5 and
    // 0.25. The unclamped u keeps the slope right when the range starts below bin 0.
    const double g = 1.0 - (k - u) * f;
    SpecRe[k] *= g;
    SpecIm[k] *= g;
  }
}

void TSpectralFilter::SoftEdge(int32_t u, int32_t v, double depth) {
  const double f = v > u ? 1.0 / (v - u) : 0.0;
  if (depth == 0.0) return;
  const int32_t a = Bin(u), b = Bin(v);
  for (int32_t k = a; k < b; ++k) {
    const double x = (k - u) * f;
    if (x >= 0.5) break;
    // Only the lower half of the range is shaped, rising from 1 - depth to full level: eight bins
    // at depth 1 get 0, 0.25, 0.5, 0.75, and the other four stay as they are.
    const double g = (1.0 - depth) + 2.0 * x * depth;
    SpecRe[k] *= g;
    SpecIm[k] *= g;
  }
}

void TSpectralFilter::ProcessSpectrum() {
  const TFFTFilterSettings& s = *Settings;
  const int32_t half = N / 2;
  const double P = Clamp01((1.0 + s.ParamMod[0]) * (s.Position + s.PositionOffset));
  const double Lo = Clamp01((1.0 + s.ParamMod[3]) * s.LowEdge);
  const double Hi = Clamp01((1.0 + s.ParamMod[4]) * s.HighEdge);
  const double D = Clamp01((1.0 + s.ParamMod[1]) * s.Depth);
  const int32_t lo = Nearest(half * Lo);
  // HighEdge is a width counted from lo, not a position. With N = 1024, Lo = 0.25 and Hi = 0.5, lo
  // is 128, hi is 384 and the span t is 256.
  int32_t hi = Nearest(half * Hi) + lo;
  if (hi > half) hi = half;
  const int32_t t = hi - lo;
  ClearBins(0, lo);
  // hi never exceeds N / 2, so this also removes the upper half of the spectrum in every mode.
  ClearBins(hi, N);
  // Positions and widths beyond 0..1 stay inside the span.
  const double position = Clamp01(s.Position);
  const double width = Clamp01(s.Width);
  switch (s.Mode) {
    case 0: {
      // Keeps the bins below a, weakening towards it. This is the one mode that uses the modulated
      // position P.
      const int32_t a = lo + Nearest(t * P);
      Fade(lo, a, D);
      ClearBins(a, hi);
      break;
    }
    case 1: {
      // Keeps the bins from a upwards, weakening towards hi.
      const int32_t a = lo + Nearest(t * position);
      Fade(a, hi, D);
      ClearBins(lo, a);
      break;
    }
    case 2: {
      const int32_t a = lo + Nearest(t * position);
      // b may pass hi; the bins there are already zero, and the last clearing then has nothing to
      // do.
      const int32_t b = a + Nearest(t * width);
      ClearBins(lo, a);
      SoftEdge(a, b, D);
      ClearBins(b, hi);
      break;
    }
    case 3: {
      const int32_t a = lo + Nearest(t * position);
      const int32_t b = a + Nearest(t * width);
      Fade(lo, a, D);
      // The second fade is measured from a, not b, so the bins just above the gap are already
      // lowered.
      Fade(a, hi, D);
      ClearBins(a, b);
      break;
    }
    case 4: {
      const int bands = s.BandCount < 0 ? 0 : (s.BandCount > 11 ? 11 : s.BandCount);
      // Each band is twice as wide as the one before. Three bands over 256 bins take 32, 64 and
      // 128, and the top 32 bins pass unchanged.
      double g = std::ldexp(1.0, -bands);
      int32_t a = lo;
      for (int v = 0; v < bands; ++v) {
        const double level = (1.0 + s.BandLevelMod[v]) * s.BandLevels[v];
        const int32_t b = Nearest(t * g + a);
        SoftEdge(a, b, D);
        Scale(a, b, level);
        a = b;
        g *= 2.0;
      }
      break;
    }
    default:
      // An unknown mode leaves the span between lo and hi as it is.
      break;
  }
}
