#include "app/gui/MainWindow.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/gui/MainMenuKit.h"

// File commands and the open-by-extension dispatcher.

void TAAForm_Main::BuildFileMenu(QMenuBar* bar) {
  QMenu* file = bar->addMenu("File");
  for (auto [c, k] : {std::pair<const char*, const char*>{"New", nullptr}, {"Open", "Ctrl+O"}})
    AddItem(file, c, k);
  file->addMenu("Reopen")->setEnabled(false);
  for (auto [c, k] : {std::pair<const char*, const char*>{"Create Project from WAV folder", nullptr},
                      {"Save", "Ctrl+S"}, {"Save As ...", nullptr}, {"New Audio File...", nullptr},
                      {"Import Audio...", nullptr}, {"Export Audio...", nullptr}, {"Import MIDI...", nullptr},
                      {"Export MIDI...", nullptr}, {"Load SoundFont", nullptr}})
    AddItem(file, c, k);
  file->addSeparator();
  QAction* exitAction = AddItem(file, "Exit");
  exitAction->setEnabled(true);
  connect(exitAction, &QAction::triggered, this, &QWidget::close);
}

// After the start-up: the files named on the command line.
void TAAForm_Main::WireFileCommands() {}
