// The metronome, the beat calculator and the record settings reached as the
// user reaches them: the real main window's menus open each dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <functional>

#include "../StartedSystem.h"
#include "app/Project.h"
#include "app/StartupSequence.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QtUiServices.h"
#include "dialogs/gui/BeatCalculatorDlg.h"
#include "dialogs/gui/MetronomeDlg.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SequencerPosition.h"
#include "ui/gui/AudioEdit.h"

namespace {

class MainWindowRecordMetronome : public ::testing::Test {
 protected:
  void SetUp() override {
    SavedFactories = ProjectFactories();
    SavedShutdownHooks = ShutdownHooks();
    InstallUiServices(&QtUi);
    Window = std::make_unique<TAAForm_Main>();
    ASSERT_TRUE(Window->InitWholeSystem());
    Window->show();
    QApplication::processEvents();
    ASSERT_NE(Window->FileProject(), nullptr);
    Seq = Window->FileProject()->Sequencer();
  }
  void TearDown() override {
    SetDialogOpenedHook(nullptr);
    if (Window) {
      if (Seq) Seq->Modified = 0;
      InstallUiServices(&*Headless);
      Window->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      Window.reset();
      ShutdownSequence();
      FinalizeUnits();
    }
    ProjectFactories() = SavedFactories;
    ShutdownHooks() = SavedShutdownHooks;
  }
  void Trigger(const char* path) {
    QAction* a = Window->FindAction(path);
    ASSERT_NE(a, nullptr) << path;
    ASSERT_TRUE(a->isEnabled()) << path;
    a->trigger();
    QApplication::processEvents();
  }

  TProjectFactories SavedFactories;
  TShutdownHooks SavedShutdownHooks;
  TProgramHome home;
  ScopedHeadlessUi Headless;
  QtUiServices QtUi;
  std::unique_ptr<TAAForm_Main> Window;
  TSequencer* Seq = nullptr;
};

}  // namespace

TEST_F(MainWindowRecordMetronome, ViewMetronomeOpensTheDialogOnTheSequencersMetronome) {
  ASSERT_NE(Seq, nullptr);
  int opened = 0;
  SetDialogOpenedHook([&](TSeqDialog& d) {
    if (auto* f = dynamic_cast<TAForm_Metronome*>(&d)) {
      ++opened;
      EXPECT_EQ(f->Metronome, Seq->Metronome.get());
      f->aeAccentEvery->SetValue(5);
      d.SetModalResult(kModalOk);
      return;
    }
    d.SetModalResult(kModalCancel);
  });
  Trigger("View/Metronome");
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(Seq->Metronome->AccentEvery, 5);
}

TEST_F(MainWindowRecordMetronome, ToolsBeatCalculatorOpensOneWindowWithTheProjectsTpqn) {
  ASSERT_NE(Seq, nullptr);
  Trigger("Tools/Beat Calculator");
  TAForm_BeatCalculator* w = BeatCalculatorInstance();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->Model().Tpqn, Seq->TPQN);
  Trigger("Tools/Beat Calculator");
  EXPECT_EQ(BeatCalculatorInstance(), w);
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(BeatCalculatorInstance(), nullptr);
}
