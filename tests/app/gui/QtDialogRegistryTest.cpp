#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "../StartedSystem.h"
#include "app/Project.h"
#include "app/ProjectList.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QtDialogRegistry.h"
#include "app/gui/QtUiServices.h"
#include "base/TraceLog.h"
#include "base/UiServices.h"
#include "dialogs/ProjectDialogs.h"
#include "sequencer/Sequencer.h"
#include "ui/gui/QuickButtons.h"

namespace {

TSequencer& QtDialogRegistryProjectSequencer() {
  auto* project = dynamic_cast<TCustomDeltaProject*>(GlobalProjects->Get(0));
  return *project->Sequencer();
}

// Installs the windowed services for a scope.
struct TScopedQtUi {
  QtUiServices Qt;
  TScopedQtUi() { InstallUiServices(&Qt); }
  ~TScopedQtUi() { InstallUiServices(nullptr); }
};

}  // namespace

namespace {

struct TRegistryTestFields {
  int32_t Count = 1;
};

// The windowed services whose error messages are kept instead of shown.
struct TScopedQuietQtUi {
  struct TQuiet : QtUiServices {
    std::vector<std::string> Errors;
    void ShowErrorMessage(const std::string& text) override { Errors.push_back(text); }
  } Qt;
  TScopedQuietQtUi() { InstallUiServices(&Qt); }
  ~TScopedQuietQtUi() { InstallUiServices(nullptr); }
};

}  // namespace

// A typed dialog without a window is a fault of the build: logged, shown as an
// error naming it, answered Cancel with the fields whole.
TEST(QtDialogRegistry, ATypedDialogWithoutAWindowSaysWhichAndCancels) {
  ResetTraceLog();
  TScopedQuietQtUi ui;
  UnregisterDialog<TRegistryTestFields>();
  EXPECT_FALSE(DialogAvailable<TRegistryTestFields>());
  TRegistryTestFields fields{5};
  EXPECT_FALSE(Ui().Ask(fields));
  EXPECT_EQ(fields.Count, 5);
  ASSERT_EQ(ui.Qt.Errors.size(), 1u);
  EXPECT_NE(ui.Qt.Errors[0].find("TRegistryTestFields"), std::string::npos) << ui.Qt.Errors[0];
  const std::vector<std::string> lines = TraceLogLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("TRegistryTestFields"), std::string::npos) << lines.back();
  ResetTraceLog();
}

// A registered typed dialog hands its fields back on OK only.
TEST(QtDialogRegistry, ATypedDialogFillsItsFieldsOnlyOnOk) {
  TScopedQuietQtUi ui;
  bool answer = true;
  RegisterDialog<TRegistryTestFields>([&answer](QWidget*, TRegistryTestFields& f) {
    f.Count += 10;
    return answer;
  });
  EXPECT_TRUE(DialogAvailable<TRegistryTestFields>());
  TRegistryTestFields fields{2};
  EXPECT_TRUE(Ui().Ask(fields));
  EXPECT_EQ(fields.Count, 12);
  answer = false;
  EXPECT_FALSE(Ui().Ask(fields));
  EXPECT_EQ(fields.Count, 12);
  EXPECT_TRUE(ui.Qt.Errors.empty());
  UnregisterDialog<TRegistryTestFields>();
  EXPECT_FALSE(DialogAvailable<TRegistryTestFields>());
}

// A menu command whose dialog has no window is disabled and says so; once the
// dialog is registered the command runs it and applies its answer.
TEST(QtDialogRegistry, MenuCommandsFollowTheRegisteredDialogs) {
  TProgramHome home;
  {
    ScopedHeadlessUi headless;
    TAAForm_Main w;
    ASSERT_TRUE(w.InitWholeSystem());
    TSequencer& seq = QtDialogRegistryProjectSequencer();
    {
      TScopedQtUi ui;
      // A registered dialog taken away: its item goes off and says so.
      UnregisterDialog<TProjectSettingsFields>();
      QAction* options = w.FindAction("Project/Options");
      ASSERT_NE(options, nullptr);
      emit w.FindMenu("Project")->aboutToShow();
      EXPECT_FALSE(options->isEnabled());
      EXPECT_EQ(options->statusTip(), "Options: its window is missing here");

      RegisterDialog<TProjectSettingsFields>([](QWidget*, TProjectSettingsFields& f) {
        f.Values[static_cast<size_t>(FindProjSettingsField("cbxMidiInMode") - ProjSettingsFields().data())] = 1;
        return true;
      });
      emit w.FindMenu("Project")->aboutToShow();
      EXPECT_TRUE(options->isEnabled());
      EXPECT_TRUE(options->statusTip().isEmpty());
      options->trigger();
      EXPECT_EQ(seq.ProjectSettings.Byte(psMidiInMode), 1);
      InstallQtDialogs();
    }
    // The last command that waited for its card now works and says nothing of waiting.
    QAction* universal = w.FindAction("Track/Universal");
    ASSERT_NE(universal, nullptr);
    EXPECT_TRUE(universal->isEnabled());
    EXPECT_FALSE(universal->statusTip().endsWith(": not available yet"));
    EXPECT_TRUE(w.close());
  }
  ShutdownSequence();
  FinalizeUnits();
}

// The desktop's keys: Ctrl+Q quits, Ctrl+A selects all, Ctrl+Shift+Z and Ctrl+Y redo;
// no two items of the main window share a key.
TEST(MainWindowKeys, LinuxKeysAndNoKeyTwice) {
  ScopedHeadlessUi headless;
  TAAForm_Main w;
  struct TCase {
    const char* Key;
    const char* Path;
  } cases[] = {{"Ctrl+Q", "File/Exit"},
               {"Ctrl+A", "Edit/Select All"},
               {"Ctrl+Shift+Z", "Edit/Redo"},
               {"Ctrl+Y", "Edit/Redo"},
               {"Ctrl+Shift+B", "Track/Put Blank MIDI Clip"}};
  std::map<QString, QString> owner;
  std::function<void(QMenu*, const QString&)> walk = [&](QMenu* menu, const QString& path) {
    for (QAction* a : menu->actions()) {
      if (a->menu()) {
        walk(a->menu(), path + a->text() + "/");
        continue;
      }
      for (const QKeySequence& k : a->shortcuts()) {
        const QString key = k.toString();
        EXPECT_EQ(owner.count(key), 0u) << key.toStdString() << " on " << (path + a->text()).toStdString() << " and "
                                        << owner[key].toStdString();
        owner[key] = path + a->text();
      }
    }
  };
  for (QAction* a : w.menuBar()->actions())
    if (a->menu()) walk(a->menu(), a->text() + "/");
  for (const TCase& c : cases) {
    const QString key = QKeySequence(c.Key).toString();
    ASSERT_TRUE(owner.count(key)) << c.Key;
    // Redo's caption follows the history; the items are found by place, so compare by the start of the path.
    const QString path = owner[key];
    const QString want = c.Path;
    if (want == "Edit/Redo")
      EXPECT_TRUE(path.startsWith("Edit/Redo")) << c.Key << " -> " << path.toStdString();
    else
      EXPECT_EQ(path, want) << c.Key;
  }
}
