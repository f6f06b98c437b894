// The wave editor's Edit, Volume, Loop and Options menus work in the running
// program: opened from Tools › "Ondrix", each menu's command changes the wave
// as one undo step, and the window's keys reach the popup's commands.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <tuple>

#include "../../base/ProgramHome.h"
#include "app/StartupSequence.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QtDialogRegistry.h"
#include "audio/AudioTestSupport.h"
#include "audio/WaveDialogs.h"
#include "audio/WaveFile.h"
#include "audio/WavePlaybackState.h"
#include "base/UiServices.h"
#include "dialogs/gui/DialogConventions.h"
#include "engine/AudioLock.h"
#include "views/gui/WaveEditorWindow.h"

namespace {

// Runs the wave editor's menu commands inside the open editor window and checks the undo steps,
// play mode and dialogs they lead to, then passes format fields through their dialogs. This helper
// finds a command by its captions, without the ampersands, and gives null when a step is absent. A
// timer callback does the editing while the Tools command is still running, and the results it
// collects are checked after that command returns.
QAction* MainWindowWaveEditCommandsItem(QMenuBar* bar, const QStringList& path) {
  QList<QAction*> actions = bar->actions();
  QAction* found = nullptr;
  for (const QString& step : path) {
    found = nullptr;
    for (QAction* a : actions)
      if (QString(a->text()).remove('&') == step) found = a;
    if (!found) return nullptr;
    if (found->menu()) {
      // A menu may fill or rename its rows as it opens, so the signal goes out first and the
      // actions are read afterwards.
      emit found->menu()->aboutToShow();
      actions = found->menu()->actions();
    }
  }
  return found;
}

class MainWindowWaveEditCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    Window = std::make_unique<TAAForm_Main>();
    ASSERT_TRUE(Window->InitWholeSystem());
    ASSERT_NE(Window->FileProject(), nullptr);
  }
  void TearDown() override {
    Ui->DefaultYesNoCancel = TUiAnswer::No;  // the song is not saved
    Window->close();
    // The window goes before the shutdown calls, while the units it was started with are still up.
    Window.reset();
    ShutdownSequence();
    FinalizeUnits();
  }
  // Declared first and so destroyed last: the program folder outlives the window and the headless
  // answers.
  TProgramHome Home;
  ScopedHeadlessUi Ui;
  std::unique_ptr<TAAForm_Main> Window;
};

}  // namespace

TEST_F(MainWindowWaveEditCommands, TheEditorsMenusEditTheWave) {
  const std::string file = Home.Path + "tone.wav";
  audiotest::WriteBytes(file, audiotest::PcmWave16(audiotest::Sine16(4410, 1, 440, 44100), 1, 44100));
  QAction* tools = Window->FindAction("Tools/Ondrix");
  ASSERT_NE(tools, nullptr);
  QStringList steps, playModes, missing;
  int editors = 0;
  bool folderAsked = false;
  QTimer timer;
  // With a zero interval the callback runs as soon as an event loop turns, also one started inside
  // the Tools command.
  timer.setInterval(0);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* editor = qobject_cast<TWaveEditorWindow*>(top);
      // Later ticks skip an editor that has been closed, which keeps the count at one per opened
      // window.
      if (!editor || !editor->isVisible()) continue;
      ++editors;
      TWaveFileObject* wave = editor->View()->ViewPort()->Panel()->Wave();
      // The commands work on this range, well inside the 4410 samples. The controls are updated
      // after it is set, because the loop below counts a disabled item as missing.
      wave->SetSelection(1000, 2000);
      editor->UpdateControls();
      const QList<QStringList> commands = {{"Edit", "Reverse"}, {"Volume", "Invert"}, {"Loop", "Save sample loop"}};
      for (const QStringList& path : commands) {
        QAction* a = MainWindowWaveEditCommandsItem(editor->Menus(), path);
        if (!a || !a->isEnabled()) {
          missing << path.join("/");
          continue;
        }
        a->trigger();
        // The caption at the current index, read straight after the trigger, shows which step this
        // command has just added.
        steps << QString::fromStdString(wave->Undo.GetStep(wave->Undo.CurrentIndex)->Caption);
      }
      if (QAction* a = MainWindowWaveEditCommandsItem(editor->Menus(), {"Options", "Change Audio Work Folder"}); a && a->isEnabled()) {
        a->trigger();  // the folder chooser is cancelled
        folderAsked = Ui->Count(HeadlessUiServices::TCallKind::Folder) == 1;
      }
      if (QAction* a = MainWindowWaveEditCommandsItem(editor->Menus(), {"Options", "Playback", "Loop Reverse"})) {
        a->trigger();
        playModes << QString::number(wave->PlayMode);
      }
      // Finding the row by this caption also checks that the Edit menu names the latest step.
      if (QAction* a = MainWindowWaveEditCommandsItem(editor->Menus(), {"Edit", "Undo Set Sample Loop"})) {
        a->trigger();  // posted: runs once the menu has closed
        DeliverPostsToGui();
        // Three commands leave the index at 2, on the loop step; one undo brings it to 1, the "1"
        // expected at the end of the list.
        steps << QString::number(wave->Undo.CurrentIndex);
      } else {
        missing << "Edit/Undo Set Sample Loop";
      }
      Ui->DefaultYesNoCancel = TUiAnswer::No;
      editor->close();
    }
  });
  // The answer for the file chooser has to wait in the queue before the command runs, and the
  // timer has to be started by then too.
  Ui->QueueText(file);
  timer.start();
  tools->trigger();
  timer.stop();
  EXPECT_EQ(editors, 1);
  EXPECT_TRUE(missing.isEmpty()) << missing.join(",").toStdString();
  EXPECT_EQ(steps, (QStringList{"Reverse", "Invert", "Set Sample Loop", "1"}));
  EXPECT_EQ(playModes, QStringList{"4"});
  EXPECT_TRUE(folderAsked);
  EXPECT_EQ(Ui->Count(HeadlessUiServices::TCallKind::Error), 0u);
}

TEST_F(MainWindowWaveEditCommands, TheFormatDialogsOpenByTheirFieldsAndAnswerTheFormat) {
  std::vector<std::string> captions;
  SetDialogOpenedHook([&](TSeqDialog& d) {
    captions.push_back(d.Caption());
    d.SetModalResult(kModalOk);
  });
  auto run = [&](auto f) {
    // Fills the format part that both field types inherit. OK is pressed with the controls
    // untouched, so the same four values must survive the way into the dialog and back.
    static_cast<TWaveFormatFields&>(f) = TWaveFormatFields{1, 1, 22050, 24};
    ASSERT_TRUE(QtTypedDialogRegistered(typeid(f)));
    // The typeid and the pointer both come from the deduced type of f, so the dialog chosen
    // matches the object it is handed.
    EXPECT_TRUE(RunQtTypedDialog(typeid(f), &f, Window.get()));
    EXPECT_EQ(std::make_tuple(f.FormatTag, f.Channels, f.Rate, f.Bits), std::make_tuple(1, 1, 22050, 24));
  };
  run(TWaveConvertFormatFields{});
  run(TWaveNewFileFormatFields{});
  // The hook holds a reference to the local captions, so it is removed before they go out of
  // scope.
  SetDialogOpenedHook(nullptr);
  ASSERT_EQ(captions.size(), 2u);
}
