// Effect cards at their defaults, 48 kHz, 1-ms blocks: CPU ns per stereo sample
// of each registered card's timed block (input summing, processing, output
// gain), by family, beside the same run's cookbook biquad (one stereo pair of
// low-passes per frame) as the yardstick.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "NoiseSourceCard.h"
#include "cards/registry/EffectCards.h"
#include "cards/effects/FXConvolver1.h"
#include "cards/effects/FXEffectXBase.h"
#include "cards/base/SynthcardEffectBase1.h"
#include "dsp/FourierTransform.h"
#include "dsp/filters/DSPFiltersAll.h"
#include "engine/AudioLock.h"
#include "synthesis/DSPFFTPitchscale.h"

namespace {

// Thread CPU time: other work on the machine does not count.
double CpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

constexpr int kRate = 48000;
constexpr int kBlocks = 1000;  // one second per iteration

struct TServices {
  TServices() {
    InitAudioLocks();
    InitPostToGui();
    InitRateContexts();
    UpdateRateContext(Context, kRate, kRate / 1000);
  }
  TDSPRateContext Context;
};
TServices& Services() {
  static TServices s;
  return s;
}

const char* FamilyName(TEffectFamily f) {
  switch (f) {
    case TEffectFamily::Delay: return "delay";
    case TEffectFamily::Modulation: return "modulation";
    case TEffectFamily::Reverb: return "reverb";
    case TEffectFamily::Filter: return "filter";
    case TEffectFamily::Spectral: return "spectral";
    default: return "other";
  }
}

void BM_EffectCard(benchmark::State& state, const TEffectCardInfo* info) {
  TServices& s = Services();
  TNoiseSource src;
  std::unique_ptr<TDSPPLuginX> fx = info->Factory();
  src.RackId = 1;
  fx->RackId = 2;
  src.SetRateContext(&s.Context);
  fx->SetRateContext(&s.Context);
  fx->HostMessage(kHostIdle, nullptr, 0, 0, 0);
  fx->Initialize();
  fx->ApplyParams(false);
  {
    TAudioLockGuard lock;
    src.ConnectOutput(0, 0, false, 1.0, fx->GetCardHandle());
    fx->ConnectInput(0, 0, false, 1.0, src.GetCardHandle());
    // Two-input cards (carrier, impulse response) get the noise there too.
    for (int32_t port = 1; port < static_cast<int32_t>(fx->AudioInputs.size()); ++port) {
      src.ConnectOutput(0, port, false, 1.0, fx->GetCardHandle());
      fx->ConnectInput(0, port, false, 1.0, src.GetCardHandle());
    }
  }
  TAudioLockGuard lock;
  src.Process();
  fx->Process();
  DeliverPostsToGui();
  double ns = 0;
  for (auto _ : state) {
    const double t0 = CpuNs();
    // The source's block stays in place: the card sums and processes it anew each block.
    for (int b = 0; b < kBlocks; ++b) fx->Process();
    benchmark::DoNotOptimize(fx->AudioOutputs[0]->OutputSum->OutputBlock());
    ns += CpuNs() - t0;
  }
  const double frames = static_cast<double>(state.iterations()) * kBlocks * s.Context.BlockSize;
  state.counters["ns_per_stereo_sample"] = ns / frames;
  state.SetLabel(FamilyName(info->Family));
}

// The yardstick: a stereo pair of cookbook low-passes per frame, per sample.
void BM_CookbookBiquadStereo(benchmark::State& state) {
  TServices& s = Services();
  TRBJFilterLP l, r;
  for (TRBJFilterLP* f : {&l, &r}) {
    f->ShareRateContext();
    f->SetRateContext(&s.Context);
    f->Recalculate();
    f->SetCutoff(3000.0);
    f->SetResonance(0.3);
  }
  std::vector<double> in(2 * static_cast<size_t>(s.Context.BlockSize));
  uint64_t seed = 7;
  for (double& v : in) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    v = static_cast<double>(seed >> 11) * (2.0 / 9007199254740992.0) - 1.0;
  }
  double sum = 0, ns = 0;
  for (auto _ : state) {
    const double t0 = CpuNs();
    for (int b = 0; b < kBlocks; ++b)
      for (int32_t i = 0; i < s.Context.BlockSize; ++i) {
        l.Input = in[2 * static_cast<size_t>(i)];
        l.ProcessSample();
        r.Input = in[2 * static_cast<size_t>(i) + 1];
        r.ProcessSample();
        sum += l.Output + r.Output;
      }
    benchmark::DoNotOptimize(sum);
    ns += CpuNs() - t0;
  }
  const double frames = static_cast<double>(state.iterations()) * kBlocks * s.Context.BlockSize;
  state.counters["ns_per_stereo_sample"] = ns / frames;
  state.SetLabel("yardstick");
}
BENCHMARK(BM_CookbookBiquadStereo)->Unit(benchmark::kMillisecond);

// The spectral cards' yardstick: the transforms one of them must run, 8192
// points per half-overlapping frame (4096 frames): forward, then inverse ones.
void BM_SpectralTransforms(benchmark::State& state, int forward, int inverse) {
  constexpr int32_t n = 8192, hop = n / 2;
  std::vector<double> re(n), im(n, 0.0), outRe(n), outIm(n);
  uint64_t seed = 11;
  for (double& v : re) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    v = static_cast<double>(seed >> 11) * (2.0 / 9007199254740992.0) - 1.0;
  }
  const int32_t bits = NumberOfBitsNeeded(n);
  constexpr int kFrames = 12;  // about one second at 48 kHz
  double ns = 0;
  for (auto _ : state) {
    const double t0 = CpuNs();
    for (int f = 0; f < kFrames; ++f) {
      for (int k = 0; k < forward; ++k) FourierTransformBits(n, bits, re.data(), im.data(), outRe.data(), outIm.data(), 2 * M_PI);
      for (int k = 0; k < inverse; ++k)
        FourierTransformBits(n, bits, outRe.data(), outIm.data(), re.data(), im.data(), -2 * M_PI);
      for (double& v : re) v *= 1.0 / n;
    }
    benchmark::DoNotOptimize(re.data());
    ns += CpuNs() - t0;
  }
  state.counters["ns_per_stereo_sample"] = ns / (static_cast<double>(state.iterations()) * kFrames * hop);
  state.SetLabel("yardstick");
}
BENCHMARK_CAPTURE(BM_SpectralTransforms, stereo_2fwd_2inv, 2, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpectralTransforms, two_inputs_4fwd_2inv, 4, 2)->Unit(benchmark::kMillisecond);

// The pitch-scale card's yardstick: per hop of 16 samples and per channel
// what its scaler cannot avoid: the forward and inverse 64-point transforms
// of its own routine and each bin's atan2, sqrt, cos and sin.
void BM_PitchscaleTransforms(benchmark::State& state) {
  auto scaler = std::make_unique<TDSP_FFT_Pitchscale>();
  const int32_t n = scaler->FrameSize, half = n / 2, hop = scaler->HopSize;
  uint64_t seed = 13;
  std::vector<float> frame(2 * static_cast<size_t>(n));
  for (float& v : frame) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    v = static_cast<float>(static_cast<double>(seed >> 11) * (2.0 / 9007199254740992.0) - 1.0);
  }
  const int hops = kRate / hop;  // one second per channel
  double sum = 0, ns = 0;
  for (auto _ : state) {
    const double t0 = CpuNs();
    for (int h = 0; h < 2 * hops; ++h) {
      std::copy(frame.begin(), frame.end(), scaler->FFTWork.begin());
      scaler->FFT(-1);
      for (int32_t k = 0; k <= half; ++k) {
        const double re = scaler->FFTWork[2 * k], im = scaler->FFTWork[2 * k + 1];
        const double m = std::sqrt(re * re + im * im), ph = std::atan2(im, re);
        scaler->FFTWork[2 * k] = static_cast<float>(m * std::cos(ph + 0.1));
        scaler->FFTWork[2 * k + 1] = static_cast<float>(m * std::sin(ph + 0.1));
      }
      scaler->FFT(1);
      sum += scaler->FFTWork[2];
    }
    benchmark::DoNotOptimize(sum);
    ns += CpuNs() - t0;
  }
  state.counters["ns_per_stereo_sample"] = ns / (static_cast<double>(state.iterations()) * hops * hop);
  state.SetLabel("yardstick");
}
BENCHMARK(BM_PitchscaleTransforms)->Unit(benchmark::kMillisecond);

// "Convolution" at IRLen 256 with noise on both inputs. The card is no FIR
// convolution: each output sample is the current input sample times the sum
// of the last IRLen samples of the IR input (times the gain), all IRLen of
// them, kept as a running sum (one add and one subtract per sample, summed
// afresh at every ring wrap). So its cost does not grow with IRLen and sits
// far below the FFT convolution beside it; the card's tests check its output
// against that sum taken directly.
void BM_ConvolutionIRLen256(benchmark::State& state) {
  TServices& s = Services();
  TNoiseSource src, ir;
  ir.Seed = 99;
  auto fx = std::make_unique<FXConvolver1::TFXConvolver1>();
  src.RackId = 1;
  ir.RackId = 3;
  fx->RackId = 2;
  src.SetRateContext(&s.Context);
  ir.SetRateContext(&s.Context);
  fx->SetRateContext(&s.Context);
  fx->HostMessage(kHostIdle, nullptr, 0, 0, 0);
  fx->Initialize();
  fx->ApplyParams(false);
  {
    TAudioLockGuard lock;
    fx->SetParamValue(FXConvolver1::TFXConvolver1::kIRLen, 256);
    src.ConnectOutput(0, 0, false, 1.0, fx->GetCardHandle());
    fx->ConnectInput(0, 0, false, 1.0, src.GetCardHandle());
    ir.ConnectOutput(0, 1, false, 1.0, fx->GetCardHandle());
    fx->ConnectInput(0, 1, false, 1.0, ir.GetCardHandle());
  }
  TAudioLockGuard lock;
  src.Process();
  ir.Process();
  fx->Process();
  double ns = 0;
  for (auto _ : state) {
    const double t0 = CpuNs();
    for (int b = 0; b < kBlocks; ++b) fx->Process();
    benchmark::DoNotOptimize(fx->AudioOutputs[0]->OutputSum->OutputBlock());
    ns += CpuNs() - t0;
  }
  const double frames = static_cast<double>(state.iterations()) * kBlocks * s.Context.BlockSize;
  state.counters["ns_per_stereo_sample"] = ns / frames;
  state.SetLabel("spectral");
}
BENCHMARK(BM_ConvolutionIRLen256)->Unit(benchmark::kMillisecond);

// Its yardstick: overlap-add FFT convolution of a stereo signal with a
// 256-tap IR, 256 input samples per 512-point frame (the IR's spectrum made once).
void BM_OverlapAddConvolution256(benchmark::State& state) {
  constexpr int32_t taps = 256, n = 512, block = 256;
  const int32_t bits = NumberOfBitsNeeded(n);
  uint64_t seed = 17;
  auto noise = [&seed] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(seed >> 11) * (2.0 / 9007199254740992.0) - 1.0;
  };
  std::vector<double> hRe(n, 0.0), hIm(n, 0.0), HRe(n), HIm(n);
  for (int32_t k = 0; k < taps; ++k) hRe[k] = noise();
  FourierTransformBits(n, bits, hRe.data(), hIm.data(), HRe.data(), HIm.data(), 2 * M_PI);
  std::vector<double> in(2 * static_cast<size_t>(block));
  for (double& v : in) v = noise();
  std::vector<double> xRe(n), xIm(n), XRe(n), XIm(n), yRe(n), yIm(n), tail[2] = {std::vector<double>(n), std::vector<double>(n)};
  const int blocks = kRate / block;  // about one second
  double sum = 0, ns = 0;
  for (auto _ : state) {
    const double t0 = CpuNs();
    for (int b = 0; b < blocks; ++b)
      for (int c = 0; c < 2; ++c) {
        for (int32_t k = 0; k < block; ++k) xRe[k] = in[2 * static_cast<size_t>(k) + c];
        std::fill(xRe.begin() + block, xRe.end(), 0.0);
        std::fill(xIm.begin(), xIm.end(), 0.0);
        FourierTransformBits(n, bits, xRe.data(), xIm.data(), XRe.data(), XIm.data(), 2 * M_PI);
        for (int32_t k = 0; k < n; ++k) {
          const double re = XRe[k] * HRe[k] - XIm[k] * HIm[k];
          XIm[k] = XRe[k] * HIm[k] + XIm[k] * HRe[k];
          XRe[k] = re;
        }
        FourierTransformBits(n, bits, XRe.data(), XIm.data(), yRe.data(), yIm.data(), -2 * M_PI);
        std::vector<double>& t = tail[c];
        for (int32_t k = 0; k < n; ++k) t[k] += yRe[k] * (1.0 / n);
        sum += t[0];
        // The first block's samples are done: shift the tail on.
        std::copy(t.begin() + block, t.end(), t.begin());
        std::fill(t.begin() + (n - block), t.end(), 0.0);
      }
    benchmark::DoNotOptimize(sum);
    ns += CpuNs() - t0;
  }
  state.counters["ns_per_stereo_sample"] = ns / (static_cast<double>(state.iterations()) * blocks * block);
  state.SetLabel("yardstick");
}
BENCHMARK(BM_OverlapAddConvolution256)->Unit(benchmark::kMillisecond);
// The wrapped-block cards' yardstick: the block a card at its defaults wraps,
// run bare over the same noise one 1-ms slice at a time (no card around it).
void BM_XCardBareBlock(benchmark::State& state, const char* unit) {
  TServices& s = Services();
  const TEffectCardInfo* info = nullptr;
  for (const TEffectCardInfo& e : EffectCardTable())
    if (std::string(e.Unit) == unit) info = &e;
  std::unique_ptr<TDSPPLuginX> fx = info->Factory();
  fx->SetRateContext(&s.Context);
  fx->Initialize();
  fx->ApplyParams(false);
  DeliverPostsToGui();
  TDSPStereoEffect& block = *dynamic_cast<TEffectXBase&>(*fx).Effect();
  const int32_t frames = s.Context.SamplesPerMs;
  std::vector<double> in(2 * static_cast<size_t>(frames)), out(in.size());
  uint64_t seed = 1;
  for (double& v : in) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    v = 0.5 * (static_cast<double>(seed >> 11) * (2.0 / 9007199254740992.0) - 1.0);
  }
  TAudioLockGuard lock;
  double ns = 0;
  for (auto _ : state) {
    const double t0 = CpuNs();
    for (int b = 0; b < kBlocks; ++b) block.ProcessInterleaved(in.data(), out.data());
    benchmark::DoNotOptimize(out.data());
    ns += CpuNs() - t0;
  }
  state.counters["ns_per_stereo_sample"] = ns / (static_cast<double>(state.iterations()) * kBlocks * frames);
  state.SetLabel("yardstick");
}
BENCHMARK_CAPTURE(BM_XCardBareBlock, FXReverbX, "FXReverbX")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_XCardBareBlock, FXChorusX, "FXChorusX")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_XCardBareBlock, FXPhaserX, "FXPhaserX")->Unit(benchmark::kMillisecond);

// ---- hand-written loops of what the costliest cards compute ---------------------------
// Each runs the card's own DSP (lines, filters, oscillators as the card's
// description has them) on plain arrays over the same noise, one stereo frame
// at a time, without the card frame around it. A card within 2x of its loop
// spends its time on its algorithm. Figures on a loaded shared machine, ns per
// stereo sample, card / its loop (before the card's rework in brackets):
// NRev 46-67 / 26-44 (105-161), FreeVerb 66 / 48-56 (53-105), AnalogFilter
// 128-141 / 117-125 (its algorithm: see the note at its loop), Chorus2 51-63 /
// 17-23 (92-107), XSReverb 84 / 19-30 (110-154). Chorus2 and XSReverb are still
// near 3x: Chorus2 sets both lines' fractional delays anew on every sample
// (a wrap and an interpolation weight each) where the loop reads its taps
// straight, and XSReverb's stages keep their state in the objects behind
// their pointers, stored and read again at every step of its chain.

// Runs frame(l, r) over one second of stereo noise; ns per stereo sample.
template <class F>
void RunLoop(benchmark::State& state, F frame) {
  TServices& s = Services();
  const int32_t frames = s.Context.BlockSize;
  std::vector<double> in(2 * static_cast<size_t>(frames));
  uint64_t seed = 3;
  for (double& v : in) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    v = 0.5 * (static_cast<double>(seed >> 11) * (2.0 / 9007199254740992.0) - 1.0);
  }
  double sum = 0, ns = 0;
  for (auto _ : state) {
    const double t0 = CpuNs();
    for (int b = 0; b < kBlocks; ++b)
      for (int32_t i = 0; i < frames; ++i) sum += frame(in[2 * static_cast<size_t>(i)], in[2 * static_cast<size_t>(i) + 1]);
    benchmark::DoNotOptimize(sum);
    ns += CpuNs() - t0;
  }
  state.counters["ns_per_stereo_sample"] = ns / (static_cast<double>(state.iterations()) * kBlocks * frames);
  state.SetLabel("yardstick");
}

// A ring of doubles with one read and one write per step.
struct TRing {
  std::vector<double> D;
  int32_t W = 0;
  explicit TRing(int32_t n) : D(static_cast<size_t>(n), 0.0) {}
  double Read() const { return D[static_cast<size_t>(W)]; }
  void Write(double x) {
    D[static_cast<size_t>(W)] = x;
    if (++W == static_cast<int32_t>(D.size())) W = 0;
  }
};

// NRev: per channel six combs in parallel, three allpasses, a one-pole
// low-pass and three more allpasses.
void BM_LoopNRev(benchmark::State& state) {
  struct TChannel {
    std::vector<TRing> Combs, Allpasses;
    double Lp = 0;
    TChannel() {
      for (int32_t n : {2683, 2999, 3499, 3847, 4219, 4493}) Combs.emplace_back(n);
      for (int32_t n : {653, 211, 71, 113, 101, 83}) Allpasses.emplace_back(n);
    }
    double Run(double x) {
      double s = 0;
      for (TRing& c : Combs) {
        const double y = c.Read();
        c.Write(x + 0.97 * y);
        s += y;
      }
      auto allpass = [](TRing& a, double v) {
        const double t = a.Read(), u = 0.7 * t + v;
        a.Write(u);
        return t - 0.7 * u;
      };
      for (int k = 0; k < 3; ++k) s = allpass(Allpasses[static_cast<size_t>(k)], s);
      Lp = 0.7 * Lp + 0.3 * s;
      s = allpass(Allpasses[3], Lp);
      return 0.5 * (allpass(Allpasses[4], s) + allpass(Allpasses[5], s)) * 0.5 + 0.5 * x;
    }
  } l, r;
  RunLoop(state, [&](double a, double b) { return l.Run(a) + r.Run(b); });
}
BENCHMARK(BM_LoopNRev)->Unit(benchmark::kMillisecond);

// Chorus2: per channel two table sines and two lines read with linear interpolation.
void BM_LoopChorus2(benchmark::State& state) {
  static std::vector<double> table = [] {
    std::vector<double> t(4097);
    for (size_t i = 0; i < t.size(); ++i) t[i] = std::sin(2 * M_PI * static_cast<double>(i) / 4096.0);
    return t;
  }();
  struct TChannel {
    std::vector<double> Line = std::vector<double>(128, 0.0);
    int32_t W = 0;
    double P0 = 0, P1 = 0;
    double Tap(double delay) const {
      double p = W - delay;
      if (p < 0) p += 128;
      const auto i = static_cast<int32_t>(p);
      const double f = p - i, a = Line[static_cast<size_t>(i)], b = Line[static_cast<size_t>((i + 1) & 127)];
      return a + f * (b - a);
    }
    double Run(double x) {
      auto sine = [](double& ph, double inc) {
        const auto i = static_cast<int32_t>(ph);
        const double v = table[static_cast<size_t>(i)] + (ph - i) * (table[static_cast<size_t>(i) + 1] - table[static_cast<size_t>(i)]);
        ph += inc;
        if (ph >= 4096) ph -= 4096;
        return v;
      };
      const double m0 = 0.05 * sine(P0, 0.017), m1 = 0.05 * sine(P1, 0.019);
      W = (W + 1) & 127;
      Line[static_cast<size_t>(W)] = x;
      const double y = 0.5 * (Tap(31.8 * (1 + m0)) + Tap(22.5 * (1 - m1)));
      return 0.5 * x + 0.5 * y;
    }
  } l, r;
  RunLoop(state, [&](double a, double b) { return l.Run(a) + r.Run(b); });
}
BENCHMARK(BM_LoopChorus2)->Unit(benchmark::kMillisecond);

// AnalogFilter: per channel four one-pole stages, each one classical
// Runge-Kutta step (four slope evaluations) per sample, and the feedback's
// exponential. The steps of a channel follow one another (each stage takes the
// one before it, each slope the one before it), so the loop, like the card,
// is bound by that chain of sixteen dependent evaluations, not by arithmetic.
void BM_LoopAnalogFilter(benchmark::State& state) {
  struct TChannel {
    double Y[4] = {0, 0, 0, 0};
    double Run(double x) {
      const double w = 0.7, h = 0.6, drive = 0.1;
      const double fb = drive * Y[3] / (1.0 + 0.01 * std::exp(-Y[3] * 3.0 * 0.01));
      auto rk = [h](double y, auto g) {
        const double k1 = g(y), k2 = g(y + 0.5 * k1), k3 = g(y + 0.5 * k2), k4 = g(y + k3);
        return y + h * (k1 + 2 * k2 + 2 * k3 + k4);
      };
      Y[0] = rk(Y[0], [&](double y) { return ((x - y) * w - fb) * 0.001; });
      const double y1 = Y[0];
      Y[1] = rk(Y[1], [&](double y) { return w * (y1 - y) * 0.001; });
      const double u = -0.1 * Y[3] * 4.0, e = (u * u * u * u * u + Y[1]) * 1000.0 * 2.375, y2 = Y[1];
      Y[2] = rk(Y[2], [&](double y) { return (w * (y2 - y) + e) * 0.001; });
      const double y3 = Y[2];
      Y[3] = rk(Y[3], [&](double y) { return w * (y3 - y) * 0.001; });
      return 0.65 * Y[3] + 0.35 * x;
    }
  } l, r;
  RunLoop(state, [&](double a, double b) { return l.Run(a) + r.Run(b); });
}
BENCHMARK(BM_LoopAnalogFilter)->Unit(benchmark::kMillisecond);

// FreeVerb: per channel eight damped combs in parallel into four allpasses.
void BM_LoopFreeverb(benchmark::State& state) {
  struct TChannel {
    std::vector<TRing> Combs, Allpasses;
    double Lp[8] = {};
    explicit TChannel(int32_t spread) {
      for (int32_t n : {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617}) Combs.emplace_back(n + spread);
      for (int32_t n : {556, 441, 341, 225}) Allpasses.emplace_back(n + spread);
    }
    double Run(double x) {
      double out = 0;
      for (size_t k = 0; k < Combs.size(); ++k) {
        const double y = Combs[k].Read();
        Lp[k] = y * 0.8 + Lp[k] * 0.2;
        Combs[k].Write(0.045 * x + Lp[k] * 0.84);
        out += y;
      }
      for (TRing& a : Allpasses) {
        const double d = a.Read();
        a.Write(out + d * 0.5);
        out = d - out;
      }
      return out;
    }
  } l(0), r(23);
  RunLoop(state, [&](double a, double b) { return l.Run(a) * 0.65 + a * 0.35 + r.Run(b) * 0.65 + b * 0.35; });
}
BENCHMARK(BM_LoopFreeverb)->Unit(benchmark::kMillisecond);

// XSReverb: per channel four combs, four allpasses and a biquad low-pass on
// the loop from the output back to the input. The loop runs every sample
// through the allpass chain and the low-pass into the next input, one long
// chain of dependent steps per channel.
void BM_LoopXSReverb(benchmark::State& state) {
  struct TChannel {
    std::vector<TRing> Combs, Allpasses;
    double Fb = 0, X1 = 0, X2 = 0, Y1 = 0, Y2 = 0;
    TChannel() {
      for (int32_t n : {1789, 2011, 3203, 3637}) Combs.emplace_back(n);
      for (int32_t n : {631, 1873, 1109, 2707}) Allpasses.emplace_back(n);
    }
    double Run(double x) {
      const double b = 0.5 * Fb + x, c = b + 0.3 * x;
      double o[4];
      for (int k = 0; k < 4; ++k) {
        TRing& r = Combs[static_cast<size_t>(k)];
        o[k] = r.Read();
        r.Write(0.5 * o[k] + b);
      }
      auto allpass = [](TRing& a, double v) {
        const double d = a.Read(), w = 0.5 * d + v;
        a.Write(w);
        return d - 0.5 * w;
      };
      const double a0 = allpass(Allpasses[0], (o[2] + o[0]) * 0.5), a1 = allpass(Allpasses[1], (o[3] + o[1]) * 0.5);
      const double a2 = allpass(Allpasses[2], (c + a0) * 0.5), y = allpass(Allpasses[3], (a1 - c + a2) * 0.333);
      const double f = 0.02 * y + 0.04 * X1 + 0.02 * X2 + 1.56 * Y1 - 0.64 * Y2;
      X2 = X1;
      X1 = y;
      Y2 = Y1;
      Y1 = f;
      Fb = f;
      return y;
    }
  } l, r;
  RunLoop(state, [&](double a, double b) { return l.Run(a) * 0.65 + a * 0.35 + r.Run(b) * 0.65 + b * 0.35; });
}
BENCHMARK(BM_LoopXSReverb)->Unit(benchmark::kMillisecond);

const bool kRegistered = [] {
  for (const TEffectCardInfo& e : EffectCardTable())
    benchmark::RegisterBenchmark((std::string("BM_EffectCard/") + FamilyName(e.Family) + "/" + e.Unit).c_str(),
                                 BM_EffectCard, &e)
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
