// The universal card's editor: opening it (the layout, the control tree and
// the first picture) and switching a page with the next picture (the top row
// and the layer's pages).
// Goals: opening below 1 s, a page switch below 50 ms.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

#include "base/Streams.h"
#include "cards/universal/UniversalSynth.h"
#include "engine/AudioLock.h"
#include "engine/DSPBase.h"
#include "engine/PanelRedrawHandOff.h"
#include "plugin/gui/CardEditorBuilder.h"
#include "plugin/gui/DSPEditorPanel.h"
#include "ui/SkinBuiltInThemes.h"
#include "ui/gui/SPThemeGUIControls.h"
#include "ui/gui/SPThemeGUILabels.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "universal_editor";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  InitPostToGui();
  InstallPanelRedrawHandOff();
  InitSPThemeUnit();
  InitSPThemeGUIUnit();
  InitAudioLocks();
  InitRateContexts();
  return app;
}

std::unique_ptr<TPAMSynth2> NewCard() {
  App();
  auto card = std::make_unique<TPAMSynth2>();
  card->Initialize();
  return card;
}

void BM_OpenEditor(benchmark::State& state) {
  std::unique_ptr<TPAMSynth2> card = NewCard();
  for (auto _ : state) {
    std::unique_ptr<TCardEditorBody> editor = BuildCardEditor(*card);
    TDSPEditorPanel panel;
    panel.Attach(*editor);
    benchmark::DoNotOptimize(panel.grab());
  }
}
BENCHMARK(BM_OpenEditor)->Unit(benchmark::kMillisecond);

// Presses the page buttons of one group in turn, each press with the next picture.
void SwitchPages(benchmark::State& state, int group) {
  std::unique_ptr<TPAMSynth2> card = NewCard();
  std::unique_ptr<TCardEditorBody> editor = BuildCardEditor(*card);
  TDSPEditorPanel panel;
  panel.Attach(*editor);
  panel.grab();
  std::vector<TSPThemeGUINotebookButton*> buttons;
  std::function<void(TSPThemeGUIControl*)> walk = [&](TSPThemeGUIControl* c) {
    if (auto* b = dynamic_cast<TSPThemeGUINotebookButton*>(c); b && b->PageGroup == group) buttons.push_back(b);
    if (auto* p = dynamic_cast<TSPThemeGUIPanel*>(c))
      for (int i = 0; i < p->Children.Count(); ++i) walk(p->Children[i]);
  };
  walk(CardEditorTree(*editor));
  if (buttons.empty()) {
    state.SkipWithError("no page buttons");
    return;
  }
  size_t i = 0;
  for (auto _ : state) {
    buttons[++i % buttons.size()]->Click(Qt::LeftButton, Qt::NoModifier);
    benchmark::DoNotOptimize(panel.grab());
  }
}

// The top row: "Main", "Osc1".."Osc8", "XSyn".
void BM_SwitchOscillatorPage(benchmark::State& state) { SwitchPages(state, 11); }
BENCHMARK(BM_SwitchOscillatorPage)->Unit(benchmark::kMillisecond);

// The layer's pages under them (the second stage's envelope, map and pad pages among them).
void BM_SwitchLayerPage(benchmark::State& state) { SwitchPages(state, 10); }
BENCHMARK(BM_SwitchLayerPage)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Loading a bank of 128 programs whose eight oscillators each hold drawn
// curves (amplitude and pitch envelopes, a drawn wave, a harmonics map).
// Goal: below 300 ms.
void BM_LoadBankWithDrawnCurves(benchmark::State& state) {
  std::unique_ptr<TPAMSynth2> card = NewCard();
  for (int32_t p = 0; p < TPAMSynth2::kPrograms; ++p)
    for (int32_t o = 0; o < TPAMSynth2::kOscCount; ++o) {
      for (int32_t slot : {0, 1, 20}) {
        TMultiPointEnvelopeData* e = card->OscEnvelope(p, o, true, slot);
        e->Clear();
        for (int k = 0; k < 8; ++k) e->AddPoint(32.0f * static_cast<float>(k), 0.1f * static_cast<float>((p + o + k) % 10));
      }
      card->OscMap(p, o, true, 0)->Values[static_cast<size_t>(o + 1)] = 0.5f;
    }
  TMemoryStream bank;
  card->SaveBank(bank);
  std::unique_ptr<TPAMSynth2> into = NewCard();
  for (auto _ : state) {
    bank.SetPosition(0);
    into->LoadBank(bank);
  }
  state.counters["bytes"] = static_cast<double>(bank.GetSize());
}
BENCHMARK(BM_LoadBankWithDrawnCurves)->Unit(benchmark::kMillisecond);

}  // namespace
