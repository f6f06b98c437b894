#include "app/gui/MainWindow.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/gui/MainMenuKit.h"
#include "app/gui/SplashWindow.h"

#include "app/DeltaApplication.h"
#include "app/HelpTopics.h"

// The window list, tools and help menus.

void TAAForm_Main::BuildWindowMenu(QMenuBar* bar) {
  WindowMenu_ = bar->addMenu("Window");
  for (const char* c : {"Arrange Icons", "Cascade", "Tile Horizontal", "Tile Vertical", "Close", "Minimize All"})
    AddItem(WindowMenu_, c);
}

void TAAForm_Main::BuildToolsMenu(QMenuBar* bar) {
  QMenu* tools = bar->addMenu("Tools");
  AddItem(tools, "Virtual MIDI Keyboard", "Ctrl+Alt+D");
  AddItem(tools, "Reset PC Keyboard Transpose", "Ctrl+Alt+Up");
  AddItem(tools, "Beat Calculator");
  AddItem(tools, "MSB/LSB Calculator");
  AddItem(tools, "Ondrix");
}

void TAAForm_Main::BuildHelpMenu(QMenuBar* bar) {
  QMenu* help = bar->addMenu("Help");
  for (const char* c : {"Contents", "Sampler", "Sequencer", "Synth", "Mouse And Keyboard", "PC Keyboard Map"})
    AddItem(help, c);
  QAction* contents = help->actions().front();
  contents->setEnabled(true);
  connect(contents, &QAction::triggered, this, [] { ApplicationHelp(0, 0); });
  help->addSeparator();
  AddItem(help, "Contact");
  AddItem(help, "Homepage");
  help->addSeparator();
  QAction* about = AddItem(help, "About...");
  about->setEnabled(true);
  connect(about, &QAction::triggered, this, [] { ShowAboutBox(); });
}
