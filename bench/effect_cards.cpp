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

// A steady noise source wired into the card.
class TNoiseSource : public TDSPPLuginX {
 public:
  TNoiseSource() {
    Category = kCategoryInstrument;
    SetParameterCount(kBaseParamCount);
    Initialize();
  }
  bool Process() override {
    double* out = AudioOutputs[0]->OutputSum->OutputBlock();
    for (int32_t i = 0; i < 2 * BlockFrames(); ++i) {
      Seed = Seed * 6364136223846793005ull + 1442695040888963407ull;
      out[i] = 0.5 * (static_cast<double>(Seed >> 11) * (2.0 / 9007199254740992.0) - 1.0);
    }
    Sounding = OutputSounding = true;
    return true;
  }
  uint64_t Seed = 1;
};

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

// "Convolution" at IRLen 256 with noise on both inputs.
void BM_ConvolutionIRLen256(benchmark::State& state) {
  TServices& s = Services();
  TNoiseSource src, ir;
  ir.Seed = 99;
  auto fx = std::make_unique<FXConvolver1::TSynthCardEffect>();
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
    fx->SetParamValue(FXConvolver1::TSynthCardEffect::kIRLen, 256);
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

const bool kRegistered = [] {
  for (const TEffectCardInfo& e : EffectCardTable())
    benchmark::RegisterBenchmark((std::string("BM_EffectCard/") + FamilyName(e.Family) + "/" + e.Unit).c_str(),
                                 BM_EffectCard, &e)
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
