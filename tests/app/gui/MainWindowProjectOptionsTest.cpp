// The project's option dialogs reached as the user reaches them: the real
// main window's Project menu, each dialog answered through its own widgets.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>

#include "MainWindowTestSupport.h"
#include "../StartedSystem.h"
#include "app/Project.h"
#include "app/StartupSequence.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QtUiServices.h"
#include "base/UiServices.h"
#include "base/UndoManager.h"
#include "dialogs/gui/CustomSamplerateDlg.h"
#include "dialogs/gui/ProjSettingsDlg.h"
#include "dialogs/gui/ProjectInfoDlg.h"
#include "sequencer/SongFileData.h"
#include "dialogs/ProjectInfoModel.h"
#include "sequencer/Sequencer.h"

namespace {

using mainwindowtest::Screenshot;

// Adds nothing of its own: Seq, Window, Answers, Trigger and Steps all come from the base fixture.
class MainWindowProjectOptions : public mainwindowtest::TMainWindowAnswersTest {};

}  // namespace

TEST_F(MainWindowProjectOptions, OptionsOpensTheProjectSettings) {
  // The answer is queued before the menu item is triggered, so it is in place when the dialog
  // opens. A failed ASSERT inside it leaves only the lambda; the test body still runs on to its
  // own checks.
  Answers.Then([](TSeqDialog& d) {
    auto* f = qobject_cast<TAForm_ProjSettings*>(&d);
    ASSERT_NE(f, nullptr);
    qobject_cast<QComboBox*>(f->Control("cbxMidiInMode"))->setCurrentIndex(1);
    Screenshot(*f, "project_settings_from_menu.png");
    f->SetModalResult(kModalOk);
  });
  Trigger("Project/Options");
  ExpectAllAnswered();
  EXPECT_EQ(Seq->ProjectSettings.Byte(psMidiInMode), 1);
}

TEST_F(MainWindowProjectOptions, TimebaseRescalesInOneStep) {
  // Counted first, so the check below holds whatever steps the undo list already has.
  const int steps = Steps();
  Answers.Then([](TSeqDialog& d) {
    auto* f = qobject_cast<TAForm_TimeBase*>(&d);
    ASSERT_NE(f, nullptr);
    f->TicksBox->setCurrentText("480");
    f->SetModalResult(kModalOk);
  });
  Trigger("Project/Timebase");
  ExpectAllAnswered();
  EXPECT_EQ(Seq->TPQN, 480);
  EXPECT_EQ(Steps(), steps + 1);
  // The step at CurrentIndex is the one just added, so its caption tells which command made it.
  EXPECT_EQ(Seq->UndoManager->GetStep(Seq->UndoManager->CurrentIndex)->Caption, "Change TPQN");
}

TEST_F(MainWindowProjectOptions, CustomSamplerateSetsTheProjectRate) {
  Answers.Then([](TSeqDialog& d) {
    auto* f = qobject_cast<TfrmCustomSamplerate*>(&d);
    ASSERT_NE(f, nullptr);
    f->edtSamplerate->setText("50001");
    f->SetModalResult(kModalOk);
  });
  Trigger("Project/Custom Samplerate/Custom Samplerate...");
  ExpectAllAnswered();
  // The typed 50001 is stored as 50002, the next even number, so this checks the adjustment as
  // well as the storing.
  EXPECT_EQ(Seq->ProjectSettings.Int32At(psSampleRate), 50002);
}

// Project Info edits the texts, keeps the notes in the project's kept state
// and the show-on-load flag in its settings.
TEST_F(MainWindowProjectOptions, ProjectInfoKeepsNotesAndTheShowFlag) {
  Answers.Then([](TSeqDialog& d) {
    auto* f = qobject_cast<TAForm_ProjectInfo*>(&d);
    ASSERT_NE(f, nullptr);
    f->Edits[0]->setText("Night Drive");
    f->moInfo->setPlainText("Bridge twice");
    f->cbxShow->setChecked(true);
    // An EXPECT, so that a failure here still reaches SetModalResult below and the dialog gets its
    // answer.
    EXPECT_FALSE(f->StatLabels.empty());
    f->SetModalResult(kModalOk);
  });
  Trigger("Project/Project Info");
  ExpectAllAnswered();
  EXPECT_EQ(Seq->InfoTexts[0], "Night Drive");
  const std::vector<uint8_t>& notes = Window->FileProject()->Kept().Project.Notes;
  // The notes are kept as plain bytes, so the string is built from the whole range: exactly the 12
  // characters typed, as even a trailing zero byte would make the two differ.
  EXPECT_EQ(std::string(notes.begin(), notes.end()), "Bridge twice");
  EXPECT_EQ(Seq->ProjectSettings.Byte(kShowInfoOnLoadByte), 1);
}
