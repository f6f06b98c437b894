// The largest drawn card editor of every registered card: a full render of
// both images, and one knob's redraw (its rectangle from the background, the
// knob, the copy to the host) with its value changed each time, as a moving
// controller asks. Goals: a full render at most 8 ms, one redraw at most
// 50 us and at most 1 % of a full render (the "redraw %" counter).
#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "cards/registry/CardRegistry.h"
#include "engine/DSPBase.h"
#include "engine/AudioLock.h"
#include "engine/PanelRedrawHandOff.h"
#include "plugin/DSPPluginX.h"
#include "plugin/gui/CardEditorBuilder.h"
#include "plugin/gui/DSPEditorPanel.h"
#include "ui/SkinBuiltInThemes.h"
#include "ui/gui/SPThemeGUIControls.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "card_editor_paint";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

struct TLargestEditor {
  std::unique_ptr<TDSPPLuginX> Card;
  std::unique_ptr<TCardEditorBody> Editor;
  std::unique_ptr<TDSPEditorPanel> Panel;
  TSPThemeGUIBody* Body = nullptr;
  TSPThemeGUIControl* Knob = nullptr;

  TLargestEditor() {
    App();
    InitPostToGui();
    InstallPanelRedrawHandOff();
    InitSPThemeUnit();
    InitSPThemeGUIUnit();
    InitAudioLocks();
    InitRateContexts();
    // Each card drawn once; the one with the largest body stays.
    int64_t largest = -1;
    for (const TCardEntry& entry : RegisteredCards()) {
      std::unique_ptr<TDSPPLuginX> card = entry.Make(CardRateContext);
      if (!card->Initialised()) card->Initialize();
      std::unique_ptr<TCardEditorBody> editor = BuildCardEditor(*card);
      if (!editor) continue;
      const QSize size = editor->EditorSize();
      const int64_t area = static_cast<int64_t>(size.width()) * size.height();
      editor.reset();
      if (area > largest) {
        largest = area;
        Card = std::move(card);
      }
    }
    Editor = BuildCardEditor(*Card);
    Panel = std::make_unique<TDSPEditorPanel>();
    Panel->Attach(*Editor);
    Panel->grab();
    Body = CardEditorTree(*Editor);
    for (const TParamXInfo& v : Card->GlobalValues)
      if (auto* c = static_cast<TSPThemeGUIControl*>(v.Control); c && !Knob && c->HasPainted() && c->Layer == 2)
        Knob = c;
  }
};

TLargestEditor& Editor() {
  static TLargestEditor e;
  return e;
}

void BM_FullRender(benchmark::State& state) {
  TLargestEditor& e = Editor();
  for (auto _ : state) {
    e.Body->NeedsRebuild = true;
    e.Body->Render(nullptr);
    benchmark::DoNotOptimize(e.Body->WorkBitmap.Image().constBits());
  }
  state.SetLabel(std::string(e.Card->GetDisplayName()) + " " + std::to_string(e.Body->Width) + "x" +
                 std::to_string(e.Body->Height));
}
BENCHMARK(BM_FullRender)->Unit(benchmark::kMillisecond);

void BM_OneControlRedraw(benchmark::State& state) {
  TLargestEditor& e = Editor();
  if (!e.Knob) {
    state.SkipWithError("no painted value control");
    return;
  }
  // The full render's time on the same body, for the share a redraw takes.
  using TClock = std::chrono::steady_clock;
  constexpr int kFullRenders = 20;
  const TClock::time_point fullStart = TClock::now();
  for (int k = 0; k < kFullRenders; ++k) {
    e.Body->NeedsRebuild = true;
    e.Body->Render(nullptr);
  }
  const double fullNs = std::chrono::duration<double, std::nano>(TClock::now() - fullStart).count() / kFullRenders;
  const int32_t index = e.Knob->ParamIndex;
  int i = 0;
  int64_t redraws = 0;
  const TClock::time_point start = TClock::now();
  for (auto _ : state) {
    e.Card->SetParamNormalized(index, static_cast<float>(++i % 100) / 100.0f);
    e.Knob->Redraw(false);
    benchmark::DoNotOptimize(e.Body->WorkBitmap.Image().constBits());
    ++redraws;
  }
  const double redrawNs = std::chrono::duration<double, std::nano>(TClock::now() - start).count() /
                          static_cast<double>(std::max<int64_t>(redraws, 1));
  state.counters["redraw %"] = 100.0 * redrawNs / fullNs;
}
BENCHMARK(BM_OneControlRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace
