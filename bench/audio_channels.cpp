// Cost of one 1-ms slice of audio tracks: 64 clips (44.1 kHz stereo, spline
// interpolation) playing on the sixteen channels of four sixteen-channel
// cards, each card rendering its channels, main sum, chain and output stage,
// all under the audio lock as the rack runs them. The clips' windows are read
// between slices, outside the timing (file reading excluded). Target: at most
// 5 % of the slice (50 us) on one core. Reported per slice, with the share of
// the slice as "slice_percent".

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "audio/WavePlayBuffer.h"
#include "cards/hosts/AudioThrummerCard.h"
#include "engine/AudioLock.h"

namespace {

// An endless stereo tone made on demand (no file, no disk).
class TToneSource : public IStereoSource {
 public:
  TToneSource(double hz, double phase) : Hz_(hz), Phase_(phase) {}
  uint64_t SourceFrames() const override { return uint64_t{1} << 40; }
  uint32_t SourceRate() const override { return 44100; }
  void ReadStereo(float* d, uint32_t count, uint64_t start) override {
    for (uint32_t i = 0; i < count; ++i) {
      const double t = static_cast<double>(start + i) / 44100.0;
      const double s = 0.05 * std::sin(2 * M_PI * Hz_ * t + Phase_);
      d[2 * i] = static_cast<float>(s);
      d[2 * i + 1] = static_cast<float>(0.8 * s);
    }
  }

 private:
  double Hz_, Phase_;
};

// range(0): 0 clips at their own rate (the case the target names), 1 each at
// a slightly different speed, so that every frame is interpolated.
void BM_AudioChannelSlice(benchmark::State& state) {
  const bool SpeedSpread = state.range(0) != 0;
  InitAudioLocks();
  InitPostToGui();
  InitRateContexts();
  TDSPRateContext context{};
  UpdateRateContext(context, 44100, 44);

  constexpr int kCards = 4, kClips = 64;
  std::vector<std::unique_ptr<TInstrAudioThrummer1>> cards;
  for (int k = 0; k < kCards; ++k) {
    auto c = std::make_unique<TInstrAudioThrummer1>();
    c->SetRateContext(&context);
    c->Initialize();
    c->Suspend(true);
    c->ApplyParams(false);
    c->Resume(true);
    cards.push_back(std::move(c));
  }
  std::vector<std::unique_ptr<TToneSource>> sources;
  std::vector<std::unique_ptr<TWavePlayBuffer>> players;
  for (int i = 0; i < kClips; ++i) {
    sources.push_back(std::make_unique<TToneSource>(110.0 * (1 + i % 12), 0.1 * i));
    auto p = std::make_unique<TWavePlayBuffer>(*sources.back(), 4096, false);
    p->Quality = cqSpline;
    p->SetOutputRate(44100);
    p->SetSpeed(SpeedSpread ? 1.0 + 0.001 * i : 1.0);
    p->Cache().Prime(0, 1);
    players.push_back(std::move(p));
  }
  TAudioLockGuard lock;
  for (int i = 0; i < kClips; ++i)
    cards[static_cast<size_t>(i / 16)]->StartClipPlayer(players[static_cast<size_t>(i)].get(), i % 16, 1.0f);

  double total = 0;
  int64_t slices = 0;
  for (auto _ : state) {
    // Outside the timing: the windows the players asked for are read.
    for (auto& p : players) p->Cache().ServicePending();
    const auto t0 = std::chrono::steady_clock::now();
    for (auto& c : cards) benchmark::DoNotOptimize(c->Process());
    const auto t1 = std::chrono::steady_clock::now();
    const double s = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(s);
    total += s;
    ++slices;
  }
  uint64_t underruns = 0;
  for (auto& p : players) underruns += p->Cache().Underruns();
  state.counters["slice_percent"] = slices ? 100.0 * (total / static_cast<double>(slices)) / 1e-3 : 0.0;
  state.counters["underruns"] = static_cast<double>(underruns);
  state.counters["clips_playing"] = 0;
  for (auto& c : cards) state.counters["clips_playing"] += c->ClipPlayerCount();
}
BENCHMARK(BM_AudioChannelSlice)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
