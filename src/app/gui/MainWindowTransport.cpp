#include "app/gui/MainWindow.h"

#include <QToolBar>

// The transport bar, the status displays and the main timer.

void TAAForm_Main::BuildTransportBar() {
  auto* transport = new QToolBar("Transport", this);
  transport->setObjectName("TransportBar");
  transport->setMovable(false);
  addToolBar(transport);
}

// After the start-up: the timer that refreshes the displays.
void TAAForm_Main::StartMainTimer() {}
