// The card dialogs reached in the running program, with the program's Qt
// services and dialog registry: a built-in card's window opened by its editor
// command; the plug-in menu's "Quick Help..."; the tools menu's "Scale
// Parameter", "Save Preset", "Load Preset" and "Save Bank" through the real
// dialogs and file dialogs.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <filesystem>

#include "MainWindowTestSupport.h"
#include "cards/registry/EffectCards.h"
#include "plugin/DSPPluginX.h"
#include "plugin/gui/CardEditorBuilder.h"
#include "plugin/gui/DSPEditorPanel.h"
#include "plugin/gui/InternalPluginWindow.h"
#include "plugin/gui/QuickHelpDlg.h"
#include "plugin/gui/ScaleParamDlg.h"
#include "rack/Synth.h"
#include "ui/gui/SPThemeGUIControls.h"

namespace fs = std::filesystem;

namespace {

using mainwindowtest::TMainWindowTest;

using mainwindowtest::TModalAnswers;

// A file dialog answered with path.
TModalAnswers::TAnswer ChooseFile(const fs::path& path) {
  // The path is captured by value because the answer runs later, when the dialog opens, and by
  // then the caller's temporary path is gone.
  return [path](QWidget& w) {
    auto* d = qobject_cast<QFileDialog*>(&w);
    ASSERT_NE(d, nullptr) << w.metaObject()->className();
    d->setDirectory(QString::fromStdString(path.parent_path().string()));
    // "fileNameEdit" is the object name inside Qt's own file dialog; a native dialog has no such
    // child. The directory is set first, so the bare file name resolves inside it.
    if (auto* edit = d->findChild<QLineEdit*>("fileNameEdit")) edit->setText(QString::fromStdString(path.filename().string()));
    // QFileDialog makes done() protected, so it is called through QDialog, where it is public.
    // Going straight to done() also passes by the checks in accept(), such as the question before
    // overwriting a file.
    static_cast<QDialog*>(d)->done(QDialog::Accepted);
  };
}

class MainWindowCardDialogs : public TMainWindowTest {
 protected:
  // MenuShown is static and outlives the fixture, so it is cleared here; otherwise a later test's
  // menu would still run this test's handler.
  void TearDown() override {
    TSPThemeGUIBody::MenuShown = nullptr;
    TMainWindowTest::TearDown();
  }
};

TEST_F(MainWindowCardDialogs, CardWindowCommandsOpenTheirDialogs) {
  auto* synth = dynamic_cast<TSynth*>(Seq->Synth);
  ASSERT_NE(synth, nullptr);
  const TEffectCardInfo* info = nullptr;
  // The first card with an editor width wins and later matches are passed over: widths 0, 300, 400
  // would pick the second entry.
  for (const TEffectCardInfo& i : EffectCardTable())
    if (i.EditorWidth > 0 && !info) info = &i;
  ASSERT_NE(info, nullptr);
  const int32_t id = synth->NewCardId();
  ASSERT_TRUE(synth->AddSynthCard(info->ModuleId, 0, 0, id, false));
  TDSPPLuginX* card = synth->CardObject(id);
  ASSERT_NE(card, nullptr);
  std::string problem;
  ASSERT_TRUE(card->ShowEditor(problem)) << problem;
  QApplication::processEvents();
  TAAForm_InternalPlugin* w = CardWindowOf(*card);
  ASSERT_NE(w, nullptr);

  // An answer is queued before the action that opens its dialog, since a modal dialog holds up the
  // triggering call until it is closed.
  TModalAnswers answers;
  // "Menu..." → "Quick Help...": the quick help dialog, closed again.
  TSPThemeGUIBody* body = CardEditorTree(*w->EditorPanel()->Body());
  ASSERT_NE(body, nullptr);
  TSPThemeGUIControl* menuButton = nullptr;
  // The title panel is taken to be the body's first child, and the cast relies on that child being
  // a panel.
  for (TSPThemeGUIControl* c : static_cast<TSPThemeGUIPanel*>(body->Children[0])->Children)
    if (c->Caption == "Menu...") menuButton = c;
  ASSERT_NE(menuButton, nullptr);
  // The handler must be in place before the click, as it chooses the menu item the moment the menu
  // comes up.
  TSPThemeGUIBody::MenuShown = [](TSPThemeGUIBody& b, const QPoint&) { b.PopupMenu->Trigger({"Quick Help..."}); };
  // The type is checked with EXPECT, not ASSERT, so that reject() still runs and closes the dialog
  // when the type is wrong.
  answers.Then([](QWidget& d) {
    EXPECT_NE(qobject_cast<TModalForm_QuickHelp*>(&d), nullptr);
    mainwindowtest::Screenshot(d, "quick-help.png");
    static_cast<QDialog&>(d).reject();
  });
  // The buttons of the editor are drawn controls, not widgets, so the events go to the panel at
  // the control's position. On release the set of held buttons is empty, as Qt reports it.
  for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    const QPoint at = menuButton->BoundsRect().center();
    QMouseEvent e(t, QPointF(at), QPointF(w->EditorPanel()->mapToGlobal(at)), Qt::LeftButton,
                  t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w->EditorPanel(), &e);
  }
  QApplication::processEvents();
  EXPECT_EQ(answers.Seen, QStringList{"TModalForm_QuickHelp"});

  // "Scale Parameter": the last parameter halved in every program.
  const int32_t last = card->ParamCount() - 1;
  // Program 5 is read as a sample of all the programs; at 50 percent a value of 0.8 must become
  // 0.4.
  const float before = card->GetProgramParamNormalized(5, last);
  answers.Then([last](QWidget& d) {
    auto* scale = qobject_cast<TModalForm_ScaleParameter*>(&d);
    ASSERT_NE(scale, nullptr);
    scale->lbParam->setCurrentRow(last);
    scale->edtPercent->setText("50");
    mainwindowtest::Screenshot(d, "scale-parameter.png");
    scale->btnOk->click();
  });
  w->ToolsItem("Scale Parameter")->trigger();
  QApplication::processEvents();
  EXPECT_FLOAT_EQ(card->GetProgramParamNormalized(5, last), before * 0.5f);

  // "Save Preset", "Load Preset" and "Save Bank" through the file dialogs.
  const fs::path folder = fs::path(card->GetPresetFolder()) / "chosen";
  fs::create_directories(folder);
  answers.Then(ChooseFile(folder / "Mine.fxp"));
  w->ToolsItem("Save Preset")->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(fs::exists(folder / "Mine.fxp"));
  EXPECT_EQ(card->GetProgramName(card->GetCurrentProgram()), "Mine");
  // The save has named the program after its file. Renaming it to "Other" first means that only a
  // real load can bring "Mine" back.
  card->SetProgramName(card->GetCurrentProgram(), "Other");
  answers.Then(ChooseFile(folder / "Mine.fxp"));
  w->ToolsItem("Load Preset")->trigger();
  QApplication::processEvents();
  EXPECT_EQ(card->GetProgramName(card->GetCurrentProgram()), "Mine");
  answers.Then(ChooseFile(folder / "Set.fxb"));
  w->ToolsItem("Save Bank")->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(fs::exists(folder / "Set.fxb"));
  // Five dialogs in all: quick help, scale parameter, save preset, load preset and save bank. A
  // further unexpected dialog would raise the count.
  EXPECT_EQ(answers.Seen.size(), 5);
  w->close();
  QApplication::processEvents();
}

}  // namespace
