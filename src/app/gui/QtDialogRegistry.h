#pragma once
// The windowed answers to UiServices::ExecuteDialog: a model dialog's name
// maps to the routine that shows its Qt dialog over the dialog's fields.
// A command whose dialog has no entry here is disabled in the menus.

#include <functional>
#include <string>
#include <vector>

#include "base/UiServices.h"

class QWidget;

// Shows the dialog (modal) over fields; true on OK with the fields as the user
// left them, false on Cancel with the fields unchanged.
using TQtDialogRunner = std::function<bool(QWidget* parent, TDialogFields& fields)>;

// GUI thread. Registering a name again replaces its routine.
void RegisterQtDialog(const std::string& name, TQtDialogRunner runner);
void UnregisterQtDialog(const std::string& name);
bool QtDialogRegistered(const std::string& name);
std::vector<std::string> RegisteredQtDialogs();
// Runs the named dialog. An unknown name is written to the trace log and answers Cancel.
bool RunQtDialog(const std::string& name, TDialogFields& fields, QWidget* parent);

// Whether a command that runs the named dialog can run: with the windowed services
// installed, when the dialog is registered; other services (headless) answer every dialog.
bool DialogAvailable(const std::string& name);

// Registers every dialog the program has; the main window calls it once.
void InstallQtDialogs();
