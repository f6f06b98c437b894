/*
 * Builds the Window, Tools and Help menus and the workspace that the child windows share. The
 * workspace is created by the first ChildArea() call, while code that only inspects it reads
 * ChildArea_ and accepts null. The Window menu has a fixed part, wired once, and a list of open
 * windows that BuildWindowList renews each time the menu is about to show.
 */
#include "app/gui/MainWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>

#include "app/gui/MainMenuKit.h"
#include "app/gui/MainWindowInput.h"
#include "app/gui/SplashWindow.h"
#include "app/gui/WaveEditorLink.h"

#include "app/AppGlobals.h"
#include "app/DeltaApplication.h"
#include "app/HelpTopics.h"
#include "base/DataFolderTree.h"
#include "base/UiServices.h"
#include "plugin/gui/RPNXCalculator.h"
#include "dialogs/gui/BeatCalculatorDlg.h"
#include "rack/gui/PCKeyboardMapDlg.h"
#include "rack/gui/PCKeyboardWindow.h"
#include "sequencer/Sequencer.h"

// The window list, tools and help menus.

namespace {

constexpr const char* kContactAddress = "support@zarvo.example.org";
constexpr const char* kHomepage = "https://zarvo.example.org";

}  // namespace

QMdiArea* TAAForm_Main::ChildArea() {
  if (!ChildArea_) {
    // The song, rack, sampler and editor windows share one workspace window.
    ChildArea_ = new QMdiArea(this);
    // Qt::Window makes the area a top-level window of its own although the main window remains its
    // parent and frees it.
    ChildArea_->setWindowFlag(Qt::Window);
    ChildArea_->setObjectName("MDIMainWindows");
    ChildArea_->setWindowTitle("Zarvo");
    ChildArea_->resize(1000, 640);
  }
  return ChildArea_;
}

void TAAForm_Main::BuildWindowList(QMenu* target) {
  if (!target) return;
  // Entries added by an earlier run carry data above 0: 1 for the separator, then 2, 3 and so on
  // for the windows. The fixed commands must keep their data unset or 0, or they would be removed
  // here. actions() returns a copy, so removing during the loop is fine.
  for (QAction* a : target->actions())
    if (a->data().toInt() > 0) {
      target->removeAction(a);
      a->deleteLater();
    }
  // The popup is emptied whichever menu is the target, because the loop below fills it along with
  // the target.
  if (WindowsPopup_) WindowsPopup_->clear();
  QAction* separator = target->addSeparator();
  separator->setData(1);
  if (!ChildArea_) return;
  const QList<QMdiSubWindow*> children = ChildArea_->subWindowList();
  for (int i = 0; i < children.size(); ++i) {
    // The window may close between building the menu and choosing the item, so the item holds a
    // QPointer and tests it when triggered.
    QPointer<QMdiSubWindow> child = children[i];
    // The reference captures serve only the calls in this pass of the loop; the triggered handler
    // outlives it and therefore copies child.
    auto add = [&](QMenu* menu) {
      QAction* a = menu->addAction(child->windowTitle());
      a->setStatusTip("Open this window");
      a->setToolTip("Open this window");
      a->setData(i + 2);
      connect(a, &QAction::triggered, this, [this, child] {
        if (!child || !ChildArea_) return;
        // The workspace is a separate window, possibly hidden or behind others, so it comes
        // forward before the child is restored and activated.
        ChildArea_->show();
        ChildArea_->raise();
        child->showNormal();
        ChildArea_->setActiveSubWindow(child);
      });
    };
    add(target);
    // When the popup is itself the target it already has the item, and a second add would list
    // each window twice.
    if (WindowsPopup_ && WindowsPopup_ != target) add(WindowsPopup_);
  }
}

void TAAForm_Main::BuildWindowMenu(QMenuBar* bar) {
  WindowMenu_ = bar->addMenu("Window");
  for (const char* c : {"Arrange Icons", "Cascade", "Tile Horizontal", "Tile Vertical", "Close", "Minimize All"})
    AddItem(WindowMenu_, c);
  WindowsPopup_ = new QMenu(this);
  WindowsPopup_->setObjectName("pmWindows");
  // The indexes used below are positions in the caption list above, so reordering the captions
  // means renumbering the wire calls. The snapshot is taken before any window entries are added.
  const QList<QAction*> items = WindowMenu_->actions();
  auto wire = [&](int index, auto&& action) {
    items[index]->setEnabled(true);
    connect(items[index], &QAction::triggered, this, action);
  };
  LeaveOut(items[0], "The workspace keeps no icons to arrange.", false);
  wire(1, [this] { ChildArea()->cascadeSubWindows(); });
  wire(2, [this] { ChildArea()->tileSubWindows(); });
  wire(3, [this] { ChildArea()->tileSubWindows(); });
  wire(4, [this] {
    // Closing or minimizing has nothing to do without a workspace, so these two do not create one;
    // cascade and tile go through ChildArea(), which does.
    if (ChildArea_) ChildArea_->closeActiveSubWindow();
  });
  wire(5, [this] {
    if (ChildArea_)
      for (QMdiSubWindow* w : ChildArea_->subWindowList()) w->showMinimized();
  });
  connect(WindowMenu_, &QMenu::aboutToShow, this, [this] { BuildWindowList(WindowMenu_); });
  connect(WindowsPopup_, &QMenu::aboutToShow, this, [this] { BuildWindowList(WindowsPopup_); });
}

void TAAForm_Main::BuildToolsMenu(QMenuBar* bar) {
  QMenu* tools = bar->addMenu("Tools");
  QAction* keyboard = AddItem(tools, "Virtual MIDI Keyboard", "Ctrl+Alt+D");
  keyboard->setEnabled(true);
  // It plays into whichever project is current.
  connect(keyboard, &QAction::triggered, this, [this] { ShowVirtualKeyboard(nullptr, this); });
  QAction* transpose = AddItem(tools, "Reset PC Keyboard Transpose", "Ctrl+Alt+Up");
  transpose->setEnabled(true);
  connect(transpose, &QAction::triggered, this, [this] {
    if (Input()) Input()->Host.ResetPcKeyboard();
  });
  QAction* beats = AddItem(tools, "Beat Calculator");
  beats->setEnabled(true);
  connect(beats, &QAction::triggered, this, [this] {
    // The calculator gets a function instead of a number, so it can read the TPQN of the song that
    // is current when it asks; 0 means there is no song.
    ShowBeatCalculator([this]() -> int32_t {
      TSequencer* s = MenuSequencer();
      return s ? s->TPQN : 0;
    }, this);
  });
  QAction* calculator = AddItem(tools, "MSB/LSB Calculator");
  calculator->setEnabled(true);
  connect(calculator, &QAction::triggered, this, [this] { ShowRPNXCalculator(this); });
  QAction* waveEditor = AddItem(tools, "Ondrix");
  waveEditor->setEnabled(true);
  connect(waveEditor, &QAction::triggered, this, [this] { OpenAudioFileInWaveEditor(this); });
}

void TAAForm_Main::BuildHelpMenu(QMenuBar* bar) {
  QMenu* help = bar->addMenu("Help");
  for (const char* c : {"Contents", "Sampler", "Sequencer", "Synth", "Mouse And Keyboard", "PC Keyboard Map"})
    AddItem(help, c);
  const QList<QAction*> items = help->actions();
  items[0]->setEnabled(true);
  connect(items[0], &QAction::triggered, this, [] { ApplicationHelp(0, 0); });
  // Paired by position with the captions after "Contents": 1082 goes to "Sampler", 1002 to
  // "Sequencer", 1003 to "Synth" and 4030 to "Mouse And Keyboard". The first and last captions are
  // wired separately.
  const int contexts[] = {1082, 1002, 1003, 4030};
  for (int i = 0; i < 4; ++i) {
    QAction* a = items[i + 1];
    a->setData(contexts[i]);
    a->setEnabled(true);
    // The number is copied into the handler because the array is gone once the menu is built.
    connect(a, &QAction::triggered, this, [context = contexts[i]] { ShowHelpContext(context); });
  }
  items[5]->setEnabled(true);
  connect(items[5], &QAction::triggered, this, [this] { ShowPCKeyMapDialog(this); });
  help->addSeparator();
  QAction* contact = AddItem(help, "Contact");
  contact->setEnabled(true);
  connect(contact, &QAction::triggered, this, [] { OpenMailLink(kContactAddress); });
  QAction* homepage = AddItem(help, "Homepage");
  homepage->setEnabled(true);
  connect(homepage, &QAction::triggered, this, [] { OpenWebLink(kHomepage); });
  help->addSeparator();
  QAction* about = AddItem(help, "About...");
  about->setEnabled(true);
  connect(about, &QAction::triggered, this, [] { ShowAboutBox(); });
}
