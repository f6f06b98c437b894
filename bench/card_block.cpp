// Cost of one 1-ms block of a rack: a source card and 64 chained
// pass-through cards at 44.1 kHz (44-frame blocks), each card taking 16
// controller events per block through its default controller map, all run
// under the audio lock as the rack runs them. Target: under 100 us per block
// (10 % of real time). Reported per block.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/AudioLock.h"
#include "plugin/DSPPluginX.h"

namespace {

class TBenchCard : public TDSPPLuginX {
 public:
  explicit TBenchCard(bool source) : Source_(source) {
    DisplayName = "BenchCard";
    SetUniqueId('B', 'n', 'c', 'h');
    Category = source ? kCategoryInstrument : kCategoryEffect;
    Initialize();
  }
  const char* ClassName() const override { return "TBenchCard"; }
  bool Process() override {
    if (!Source_) return ProcessWhenFed();
    BeginProcess();
    double* out = AudioOutputs[0]->OutputSum->OutputBlock();
    for (int32_t i = 0; i < 2 * BlockFrames(); ++i) out[i] = (i & 2) ? 0.25 : -0.25;
    ApplyOutputGain();
    Sounding = true;
    EndProcess();
    return true;
  }
  void ProcessAudio() override {
    const double* in = AudioInputs[0]->InputSum->MixBlock();
    double* out = AudioOutputs[0]->OutputSum->OutputBlock();
    for (int32_t i = 0; i < 2 * BlockFrames(); ++i) out[i] = in[i];
    OutputSounding = true;
  }

 private:
  bool Source_;
};

void BM_CardChainBlock(benchmark::State& state) {
  TDSPRateContext ctx;
  UpdateRateContext(ctx, 44100, 44);
  std::vector<std::unique_ptr<TBenchCard>> cards;
  for (int i = 0; i <= 64; ++i) {
    cards.push_back(std::make_unique<TBenchCard>(i == 0));
    cards.back()->RackId = static_cast<int16_t>(i + 1);
    cards.back()->SetRateContext(&ctx);
  }
  for (size_t i = 1; i < cards.size(); ++i) {
    cards[i - 1]->ConnectOutput(0, 0, false, 1.0, cards[i]->GetCardHandle());
    cards[i]->ConnectInput(0, 0, false, 1.0, cards[i - 1]->GetCardHandle());
  }
  // Controllers the default map routes: volume, pan, expression, modulation, balance and named ones.
  const int16_t controllers[16] = {7, 10, 11, 1, 8, 74, 71, 73, 72, 91, 93, 5, 65, 64, 2, 4};
  int16_t value = 0;
  for (auto _ : state) {
    TAudioLockGuard lock;
    ZARVO_REALTIME_SCOPE();
    for (size_t c = 1; c < cards.size(); ++c)
      for (int16_t cc : controllers) {
        value = static_cast<int16_t>((value + 7) & 127);
        cards[c]->MidiIn(TSynthCardEventData{176, cc, static_cast<int16_t>(value | 64), 0});
      }
    for (auto& card : cards) card->Process();
    benchmark::DoNotOptimize(cards.back()->AudioOutputs[0]->OutputSum->OutputBlock());
  }
  state.SetItemsProcessed(state.iterations());  // items = 1-ms blocks; Time is per block
}

}  // namespace

BENCHMARK(BM_CardChainBlock);
