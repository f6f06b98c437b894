#include "plugin/gui/VstPluginWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QScreen>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "plugin/VstPlugin.h"
#include "plugin/VstWindowLayout.h"

namespace {

void Pump(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Runs under Xvfb (the plugin_editors_xvfb test); elsewhere the editor command says why not.
TEST(VstPluginWindow, WithoutAnXDisplayOpenSaysSo) {
  if (CanShowVstEditors()) GTEST_SKIP() << "an X display is here";
  TVSTPlugin plugin;
  TVstPluginWindow window(plugin);
  EXPECT_FALSE(window.Open());
  EXPECT_NE(window.Problem().find("X11 display"), std::string::npos);
}

TEST(VstPluginWindow, DebianEditorsOpenSizedStepProgramsAndClose) {
  if (!CanShowVstEditors()) GTEST_SKIP() << "needs an X display (xvfb)";
  const char* paths[] = {"/usr/lib/lxvst/DragonflyHallReverb-vst.so", "/usr/lib/vst/3BandEQ-vst.so",
                         "/usr/lib/vst/amsynth_vst.so", "/usr/lib/vst/lsp-plugins/art-delay-stereo.so"};
  InitVstHostUnit();
  // Kept loaded to the end: a toolkit-based editor leaves main-loop sources
  // behind that must not outlive its library while events are pumped.
  std::vector<std::unique_ptr<TVSTPlugin>> loaded;
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "the VST 2 packages are not installed";
    loaded.push_back(std::make_unique<TVSTPlugin>());
    TVSTPlugin& plugin = *loaded.back();
    ASSERT_TRUE(plugin.LoadPlugin(path)) << plugin.LoadError();
    ASSERT_TRUE(plugin.HasEditor);
    {
      TVstPluginWindow window(plugin);
      ASSERT_TRUE(window.Open()) << window.Problem();
      window.show();
      Pump(400);
      EXPECT_TRUE(plugin.EditorOpen);
      // The panel has the editor's current size (LSP resizes itself) and the window follows the rules.
      vst::ERect* rect = nullptr;
      ASSERT_EQ(plugin.Dispatch(vst::effEditGetRect, 0, 0, &rect), 1);
      ASSERT_NE(rect, nullptr);
      const int w = rect->right - rect->left, h = rect->bottom - rect->top;
      EXPECT_GT(w, 0);
      EXPECT_EQ(window.EditorPanel()->width(), w);
      EXPECT_EQ(window.EditorPanel()->height(), h);
      const QSize area = window.screen()->availableSize();
      const TVstWindowLayout l = LayoutVstWindow(w, h, TVstPluginWindow::kToolbarHeight, area.width(), area.height());
      EXPECT_EQ(window.width(), l.WindowWidth);
      EXPECT_EQ(window.height(), l.WindowHeight);

      const int count = window.ProgramChooser()->count();
      EXPECT_EQ(count, plugin.Effect->numPrograms);
      if (count > 1) {
        window.StepProgram(+1);
        EXPECT_EQ(plugin.GetProgram(), 1);
        window.StepProgram(-1);
        window.StepProgram(-1);
        EXPECT_EQ(plugin.GetProgram(), count - 1);
      }
      window.close();
      Pump(50);
      EXPECT_FALSE(plugin.EditorOpen);
    }
  }
}

}  // namespace
