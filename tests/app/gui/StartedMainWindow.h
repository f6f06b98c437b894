#pragma once
// The real main window started as the program starts it (whole system, the
// sequencer dialogs installed), answering through a test's own windowed
// services TUi; shut down in order, without questions, after each test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <memory>
#include <string>

#include "../StartedSystem.h"
#include "app/Project.h"
#include "app/StartupSequence.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QtUiServices.h"
#include "base/UiServices.h"
#include "base/UndoManager.h"
#include "dialogs/gui/QtSequencerDialogs.h"
#include "sequencer/Sequencer.h"

template <class TUi>
class TStartedMainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SavedFactories = ProjectFactories();
    SavedShutdownHooks = ShutdownHooks();
    InstallUiServices(&QtUi);
    Window = std::make_unique<TAAForm_Main>();
    ASSERT_TRUE(Window->InitWholeSystem());
    InstallQtSequencerDialogs();  // as the program's start does
    Window->show();
    QApplication::processEvents();
    ASSERT_NE(Window->FileProject(), nullptr);
    Seq = Window->FileProject()->Sequencer();
  }
  void TearDown() override {
    SetSequencerDialogs(nullptr);
    if (Window) {
      if (Seq) Seq->Modified = 0;
      InstallUiServices(&*Headless);  // no questions while it shuts down
      Window->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      Window.reset();
      ShutdownSequence();
      FinalizeUnits();
    }
    ProjectFactories() = SavedFactories;
    ShutdownHooks() = SavedShutdownHooks;
  }
  std::string LastStep() const {
    const int n = Seq->UndoManager->Count();
    return n > 0 ? Seq->UndoManager->GetStep(n - 1)->Caption : std::string();
  }

  TProjectFactories SavedFactories;
  TShutdownHooks SavedShutdownHooks;
  TProgramHome home;
  ScopedHeadlessUi Headless;
  TUi QtUi;
  std::unique_ptr<TAAForm_Main> Window;
  TSequencer* Seq = nullptr;
};
