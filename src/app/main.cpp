// The GUI program.
#include <QApplication>
#include <memory>

#include "app/StartupSequence.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QtUiServices.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Zarvo");
  QtUiServices ui;
  InstallUiServices(&ui);
  int rc = 1;
  bool started = false;
  {
    auto window = std::make_unique<TAAForm_Main>(QApplication::arguments().mid(1));
    if (window->InitWholeSystem()) {
      started = true;
      window->show();
      rc = app.exec();
      window->ShutdownIfNeeded();
    }
    // The window is destroyed here, before the units it may still use.
  }
  if (started) {
    ShutdownSequence();
    FinalizeUnits();
  }
  InstallUiServices(nullptr);
  return rc;
}
