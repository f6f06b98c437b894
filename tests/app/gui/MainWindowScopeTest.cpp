// The oscilloscope in the running program: opened on the project rack's master
// output (the way the rack's card menu will open it), it keeps the main window
// from closing until it is closed itself.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>

#include "../../base/ProgramHome.h"
#include "app/Project.h"
#include "app/ProjectList.h"
#include "app/StartupSequence.h"
#include "app/gui/MainWindow.h"
#include "base/UiServices.h"
#include "rack/Synth.h"
#include "views/gui/OscilloscopeWindow.h"

TEST(MainWindowScope, AnOpenOscilloscopeKeepsTheProgramFromClosing) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  {
    TAAForm_Main w;
    ASSERT_TRUE(w.InitWholeSystem());
    auto* project = dynamic_cast<TCustomDeltaProject*>(GlobalProjects->Get(0));
    ASSERT_NE(project, nullptr);
    auto* rack = dynamic_cast<TSynth*>(project->Synth());
    ASSERT_NE(rack, nullptr);
    w.show();
    QApplication::processEvents();

    QPointer<TAAForm_Oscilloscope> scope = ShowMasterOscilloscope(&w, *rack);
    ASSERT_FALSE(scope.isNull());
    EXPECT_TRUE(scope->isVisible());
    EXPECT_TRUE(scope->Attached());

    ui->Clear();
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Info),
              std::vector<std::string>{"Please close the oscilloscope first before closing the program."});

    scope->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(scope.isNull());
    EXPECT_TRUE(w.close());
  }
  ShutdownSequence();
  FinalizeUnits();
}
