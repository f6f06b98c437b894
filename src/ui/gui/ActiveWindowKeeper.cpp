#include "ui/gui/ActiveWindowKeeper.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace {
int gDepth = 0;
QPointer<QWidget> gSaved;  // clears itself when the window goes
}  // namespace

void KeepActiveWindow(bool starting, bool restore) {
  if (starting) {
    if (gDepth == 0) gSaved = QApplication::activeWindow();
    ++gDepth;
    return;
  }
  if (gDepth <= 0) return;  // an unmatched end changes nothing
  const bool outermost = gDepth == 1;
  --gDepth;
  if (outermost && restore && gSaved) {
    gSaved->raise();
    gSaved->activateWindow();
  }
  if (outermost) gSaved.clear();
}

int KeepActiveWindowDepth() { return gDepth; }
