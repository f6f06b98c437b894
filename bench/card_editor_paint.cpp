// The largest built card editor: a full render of both images, and one
// knob's redraw (its rectangle from the background, the knob, the copy to
// the host). A redraw should cost a small fraction of a full render.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

#include "cards/registry/EffectCards.h"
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
    const TEffectCardInfo* largest = nullptr;
    for (const TEffectCardInfo& i : EffectCardTable())
      if (!largest || i.EditorWidth * i.EditorHeight > largest->EditorWidth * largest->EditorHeight) largest = &i;
    Card = largest->Factory();
    if (!Card->Initialised()) Card->Initialize();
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
  state.SetLabel(std::to_string(e.Body->Width) + "x" + std::to_string(e.Body->Height));
}
BENCHMARK(BM_FullRender)->Unit(benchmark::kMillisecond);

void BM_OneControlRedraw(benchmark::State& state) {
  TLargestEditor& e = Editor();
  if (!e.Knob) {
    state.SkipWithError("no painted value control");
    return;
  }
  for (auto _ : state) {
    e.Knob->Redraw(false);
    benchmark::DoNotOptimize(e.Body->WorkBitmap.Image().constBits());
  }
}
BENCHMARK(BM_OneControlRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace
