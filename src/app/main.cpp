// The GUI program.
#include <QApplication>
#include <QMainWindow>

#include "app/gui/QtUiServices.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Zarvo");
  QtUiServices ui;
  InstallUiServices(&ui);
  QMainWindow w;
  w.setWindowTitle("Zarvo");
  w.resize(1024, 700);
  w.show();
  int rc = app.exec();
  InstallUiServices(nullptr);
  return rc;
}
