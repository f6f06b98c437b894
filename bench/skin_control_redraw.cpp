// A card editor body of 48 knobs in the first built-in skin: the full render
// of both images against the redraw of one knob whose value changed (the
// path an audio-thread redraw request takes on the GUI thread). Target: one
// knob at most 50 us and at most 1 % of the full render.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "ui/SkinBuiltInThemes.h"
#include "ui/gui/PictureDecoderQt.h"
#include "ui/gui/SPThemeGUIControls.h"
#include "ui/gui/SPThemeGUIValue.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "skin_control_redraw";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

struct TEditorScene {
  std::unique_ptr<TSPThemeGUIBody> Body = std::make_unique<TSPThemeGUIBody>();
  TSPThemeGUIFader* First = nullptr;
  float Value = 0.0f;

  TEditorScene() {
    App();
    InstallQtPictureDecoder();
    InitSPThemeUnit();
    Body->Width = 800;
    Body->Height = 400;
    Body->Attached = true;
    Body->OnRepaintRect = [](const QRect&) {};
    Body->SPUpdate();
    auto* page = new TSPThemeGUIPanel(Body.get(), "Page");
    page->Width = 800;
    page->Height = 400;
    page->SPUpdate();
    for (int i = 0; i < 48; ++i) {
      auto* knob = new TSPThemeGUIFader(page);
      knob->RelLeft = static_cast<int16_t>(10 + (i % 12) * 64);
      knob->RelTop = static_cast<int16_t>(20 + (i / 12) * 90);
      knob->Width = knob->Height = 40;
      knob->Caption = "Knob";
      knob->OnGetValue = [this](TSPThemeGUIControl*, float& v) { v = Value; };
      knob->SPUpdate();
      if (!First) First = knob;
    }
    Body->Render(nullptr);
  }
  ~TEditorScene() {
    Body.reset();
    DoneSPThemeUnit();
  }
};

void BM_FullRender(benchmark::State& state) {
  TEditorScene scene;
  for (auto _ : state) {
    scene.Body->NeedsRebuild = true;
    scene.Body->Render(nullptr);
    benchmark::DoNotOptimize(scene.Body->WorkBitmap.Image().constBits());
  }
}
BENCHMARK(BM_FullRender)->Unit(benchmark::kMicrosecond);

void BM_OneKnobRedraw(benchmark::State& state) {
  TEditorScene scene;
  int i = 0;
  for (auto _ : state) {
    scene.Value = static_cast<float>(++i % 100) / 100.0f;
    scene.First->Redraw(false);
    benchmark::DoNotOptimize(scene.Body->WorkBitmap.Image().constBits());
  }
}
BENCHMARK(BM_OneKnobRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace
