// One 10-ms refresh of a shown mixer with 64 strips, each metering a card:
// master texts and meter, every strip's meter, peak hold and labels. The goal
// is well under a millisecond, so the GUI thread keeps its time for painting.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

#include "arrangement/TrackMaster.h"
#include "base/UiServices.h"
#include "engine/CardLevels.h"
#include "sequencer/Sequencer.h"
#include "song/RackLinks.h"
#include "song/SequencerTrack.h"
#include "views/gui/MixerWindow.h"

namespace {

constexpr int kStrips = 64;

QApplication& App() {
  static int argc = 1;
  static char name[] = "mixer_tick";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

class TBenchCard : public TSynthCardLink {
 public:
  explicit TBenchCard(int32_t id) : Id(id) {}
  void MidiIn(const TSynthCardEventData*) override {}
  void Reset(int) override {}
  int32_t CardId() const override { return Id; }
  std::string DisplayName() const override { return "Card"; }
  int32_t Id;
};

void BM_MixerTick64(benchmark::State& state) {
  App();
  ScopedHeadlessUi ui;
  auto seq = std::make_unique<TSequencer>();
  std::vector<std::unique_ptr<TBenchCard>> cards;
  for (int i = 0; i < kStrips; ++i) {
    TSequencerTrack* t = seq->TrackMaster->InsertTrackAt(seq->TrackMaster.get());
    t->SetTrackType(ttSynth);
    cards.push_back(std::make_unique<TBenchCard>(i + 2));
    t->OutputCard = cards.back().get();
    PublishCardLevels(i + 2, 700.0f + i, 650.0f + i);
  }
  {
    TAAForm_Mixer mixer;
    mixer.SetSequencer(seq.get());
    mixer.show();
    mixer.RefreshTimer().stop();
    mixer.PeakTimer().stop();
    for (auto _ : state) mixer.RefreshLevels();
    state.counters["strips"] = static_cast<double>(mixer.Strips().size());
  }
  seq.reset();
}
BENCHMARK(BM_MixerTick64)->Unit(benchmark::kMicrosecond);

}  // namespace
