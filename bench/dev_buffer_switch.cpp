// Cost of the device-side work per block: the JACK buffer switch, the 16-bit
// output conversion and the input port conversion.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/AsioDriver.h"
#include "engine/DSPBase.h"
#include "engine/InputPortBuffers.h"
#include "engine/RtAudioDevices.h"

namespace {

// Times three device-side steps in isolation: a driver buffer switch that pulls samples through
// OnOutput into two channel buffers, the float to 16-bit conversion with and without dither, and
// the input converter. Each benchmark allocates its buffers before the timed loop and reports
// items per second.
void BM_AsioBufferSwitch(benchmark::State& state) {
  InitRateContexts();
  const int32_t frames = static_cast<int32_t>(state.range(0));
  TSPASIODriver d(nullptr);
  // The callback fills all slices with a constant, so little of the measured time goes into
  // producing the sound.
  d.OnOutput = [](void* r) {
    auto* req = static_cast<TSPOutputRequest*>(r);
    for (int32_t k = 0; k < req->ValuesPerSlice * req->SliceCount; ++k) req->Buffer[k] = 0.1f;
  };
  d.SetHostForTest(frames, 44100, 2, 2);
  std::vector<float> l(static_cast<size_t>(frames)), r(static_cast<size_t>(frames));
  float* outs[2] = {l.data(), r.data()};
  for (auto _ : state) {
    d.BufferSwitch(nullptr, outs, frames);
    benchmark::DoNotOptimize(l.data());
  }
  state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_AsioBufferSwitch)->Arg(64)->Arg(256)->Arg(1024);

void BM_ConvertTo16(benchmark::State& state) {
  std::vector<float> src(88, 0.3f);
  std::vector<int16_t> dst(88);
  TOutputDither dither;
  dither.Dither = state.range(0) != 0;
  for (auto _ : state) {
    ConvertTo16(src.data(), dst.data(), 88, dither);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * 88);
}
BENCHMARK(BM_ConvertTo16)->Arg(0)->Arg(1);

void BM_InputConvert16Mono(benchmark::State& state) {
  TSPWaveFormat target = MakePCMWaveFormat(2, 48000, 32);
  TDSPAudioConverter c(&target, 3000);
  c.Prepare();
  std::vector<int16_t> mono(441, 1000);
  const TSPWaveFormat src = MakePCMWaveFormat(1, 44100, 16);
  for (auto _ : state) {
    // 441 mono samples are 10 ms at 44.1 kHz and take 882 bytes at 16 bits; the target is 48 kHz
    // stereo, so every call changes rate, channel count and sample width.
    c.Convert({mono.data(), 441, 882, &src, 0});
    benchmark::DoNotOptimize(c.Output.data());
  }
  state.SetItemsProcessed(state.iterations() * 441);
}
BENCHMARK(BM_InputConvert16Mono);

}  // namespace
