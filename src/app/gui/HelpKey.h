#pragma once
// F1 in any window of the program opens the help page of the window or dialog
// that has the focus (its help context), else the contents. GUI thread.

class QObject;

// Installs the key's filter on the application, owned by owner.
void InstallHelpKey(QObject* owner);
