// Help from the program's dialogs: every dialog the main window's menus open
// that has a Help button opens the help window at the page of its own topic
// (its help context's), never the contents, and F1 in the dialog opens the
// same page.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <map>

#include "../StartedSystem.h"
#include "MenuWalkSupport.h"
#include "app/HelpTopics.h"
#include "app/Project.h"
#include "app/ProjectList.h"
#include "app/gui/HelpWindow.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QtDialogRegistry.h"
#include "app/gui/QtUiServices.h"
#include "base/UiServices.h"
#include "sequencer/Sequencer.h"
#include "ui/gui/HelpContextProperty.h"

namespace fs = std::filesystem;
using namespace menuwalk;

namespace {

struct THelpSeen {
  int Context = 0;
  QString Topic;            // of the context
  QString ButtonPage, KeyPage;  // the pages the Help button and F1 opened
  QString ButtonTitle;      // the shown page's title
  QString Item;             // the menu item that opened the dialog
};

QString ShownPage() {
  THelpWindow* h = HelpWindow();
  return h && h->isVisible() ? QFileInfo(h->PageFile()).completeBaseName() : QString();
}

void CloseHelp() {
  if (THelpWindow* h = HelpWindow()) h->close();
  QApplication::processEvents();
}

// Answers each modal dialog: its Help button first, then F1, then cancel.
class THelpAnswerer : public QObject {
 public:
  THelpAnswerer() {
    Timer_.setInterval(0);
    connect(&Timer_, &QTimer::timeout, this, [this] { Answer(); });
    Timer_.start();
  }
  std::map<QString, THelpSeen> Seen;  // by the dialog's caption
  int Dialogs = 0;
  QString Item;

 private:
  void Answer() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w) w = QApplication::activePopupWidget();
    if (!w || !w->isVisible() || Busy_) return;
    Busy_ = true;
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      if (QAbstractButton* b = box->escapeButton())
        b->click();
      else
        box->reject();
      Busy_ = false;
      return;
    }
    ++Dialogs;
    QAbstractButton* help = nullptr;
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
      if (b->isVisible() && b->isEnabled() && b->text().remove('&') == "Help") help = b;
    if (help && !Seen.count(w->windowTitle())) {
      THelpSeen& s = Seen[w->windowTitle()];
      s.Item = Item;
      s.Context = HelpContextOf(w);
      s.Topic = QString::fromStdString(FindHelpTopic(s.Context));
      CloseHelp();
      help->click();
      QApplication::processEvents();
      s.ButtonPage = ShownPage();
      if (THelpWindow* h = HelpWindow()) s.ButtonTitle = h->Browser()->documentTitle();
      CloseHelp();
      w->activateWindow();
      QApplication::processEvents();
      QWidget* target = w->focusWidget() ? w->focusWidget() : w;
      QTest::keyClick(target, Qt::Key_F1);
      QApplication::processEvents();
      s.KeyPage = ShownPage();
      CloseHelp();
    }
    // A dialog that will not close without a choice (it says so) gets its first choice.
    Tries_ = w == Last_ ? Tries_ + 1 : 0;
    Last_ = w;
    QAbstractButton* choice = nullptr;
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
      if (!choice && b->isVisible() && b->isEnabled() && b != help) choice = b;
    // Closed from the event loop: closing may ask a question of its own.
    QPointer<QWidget> target = w;
    QPointer<QAbstractButton> pick = Tries_ >= 3 ? choice : nullptr;
    QTimer::singleShot(0, this, [target, pick] {
      if (pick)
        pick->click();
      else if (auto* d = qobject_cast<QDialog*>(target.data()))
        d->reject();
      else if (target)
        target->close();
    });
    Busy_ = false;
  }
  QTimer Timer_;
  bool Busy_ = false;
  QPointer<QWidget> Last_;
  int Tries_ = 0;
};

TSequencer& HelpWalkSequencer() {
  auto* project = dynamic_cast<TCustomDeltaProject*>(GlobalProjects->Get(0));
  return *project->Sequencer();
}

class DialogHelpPages : public ::testing::Test {
 protected:
  void SetUp() override { InstallWalkProgramServices(); }
  void TearDown() override { RemoveWalkProgramServices(); }
  TProgramHome home;
};

}  // namespace

TEST_F(DialogHelpPages, EveryDialogsHelpOpensItsOwnPage) {
  std::map<QString, THelpSeen> seen;
  {
    ScopedHeadlessUi headless;
    TAAForm_Main w;
    ASSERT_TRUE(w.InitWholeSystem());
    w.show();
    QApplication::processEvents();
    TSequencer& seq = HelpWalkSequencer();
    headless->QueueText(std::string(ZARVO_TEST_DATA) + "/midi/twotracks.mid");
    w.FindAction("File/Import MIDI...")->trigger();
    ASSERT_GE(AllClips(seq).size(), 2u);
    AllClips(seq).front()->SetSelected(true);

    QtUiServices qt;
    InstallUiServices(&qt);
    THelpAnswerer answerer;
    std::vector<TWalkItem> items;
    for (QAction* a : w.menuBar()->actions())
      if (a->menu() && a->isVisible() && a->isEnabled()) CollectActions(a->menu(), {a->text()}, items);
    for (const TWalkItem& item : items) {
      if (item.Name == "File/Exit" || item.Name.startsWith("File/New") || item.Name.startsWith("File/Open") ||
          item.Name.startsWith("File/Close"))
        continue;
      QAction* action = FindAlong(w.menuBar()->actions(), item.Path);
      if (!action || !action->isEnabled()) continue;
      answerer.Item = item.Name;
      action->trigger();
      QApplication::processEvents();
      for (QWidget* t : QApplication::topLevelWidgets())
        if (t != &w && t->isVisible()) t->close();
      if (seq.Playing || seq.Recording) seq.Stop();
      QApplication::processEvents();
    }
    // Then every dialog of the registry, over empty or default fields, as the model's commands open them.
    auto closeOthers = [&] {
      QApplication::processEvents();
      for (QWidget* t : QApplication::topLevelWidgets())
        if (t != &w && t->isVisible()) t->close();
    };
    for (const std::string& name : RegisteredTypedDialogs()) {
      answerer.Item = QString::fromStdString("registry: " + name);
      RunTypedDialogWithDefaults(name, &w);
      closeOthers();
    }
    seen = answerer.Seen;
    EXPECT_GT(answerer.Dialogs, 20);
    for (QWidget* t : QApplication::topLevelWidgets())
      if (t != &w && t->isVisible()) t->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    seq.Modified = 0;
    w.FindAction("File/Exit")->trigger();  // the program closes as the user closes it
    QApplication::processEvents();
    InstallUiServices(&*headless);
  }
  ShutdownSequence();
  FinalizeUnits();
  EXPECT_GT(seen.size(), 10u);
  QStringList report;
  for (const auto& [caption, s] : seen) {
    report << caption + " (" + s.Item + "): " + QString::number(s.Context) + " " + s.Topic + " -> " + s.ButtonPage + " / " + s.KeyPage +
                  " \"" + s.ButtonTitle + "\"";
    SCOPED_TRACE(caption.toStdString());
    EXPECT_GT(s.Context, 0);
    EXPECT_FALSE(s.Topic.isEmpty());
    EXPECT_EQ(s.ButtonPage.toLower(), s.Topic.toLower());
    EXPECT_EQ(s.KeyPage.toLower(), s.Topic.toLower());
    EXPECT_NE(s.ButtonTitle, "Zarvo Help");
    EXPECT_FALSE(s.ButtonTitle.isEmpty());
  }
  ::testing::Test::RecordProperty("dialogs", report.join("\n").toStdString());
  std::printf("%s\n", report.join("\n").toStdString().c_str());
}
