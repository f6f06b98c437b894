#pragma once
// The windowed answers to the model dialogs: a typed dialog's fields struct
// (UiServices::Ask) maps to the routine that shows its Qt window over the
// fields. A command whose dialog has no entry here is disabled in the menus.

#include <functional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "base/UiServices.h"

class QWidget;

// The typed dialogs (UiServices::Ask), keyed by their fields' struct; GUI thread.
// run shows the dialog (modal) on a copy of the fields, which the registry hands
// back only on OK.
using TQtTypedDialogRunner = std::function<bool(QWidget* parent, void* fields)>;
void RegisterQtTypedDialog(std::type_index type, TQtTypedDialogRunner run, std::function<void*()> makeDefault,
                           std::function<void(void*)> free, std::function<void(void*, const void*)> assign);
void UnregisterQtTypedDialog(std::type_index type);
bool QtTypedDialogRegistered(std::type_index type);

// One line per dialog: RegisterDialog<TFreezeTracksFields>([](QWidget*, TFreezeTracksFields& f) { ... });
// Registering a type again replaces its window.
template <class TFields>
void RegisterDialog(std::type_identity_t<std::function<bool(QWidget*, TFields&)>> runner) {
  if (!runner) {
    UnregisterQtTypedDialog(typeid(TFields));
    return;
  }
  RegisterQtTypedDialog(
      typeid(TFields), [runner](QWidget* parent, void* fields) { return runner(parent, *static_cast<TFields*>(fields)); },
      [] { return static_cast<void*>(new TFields()); }, [](void* f) { delete static_cast<TFields*>(f); },
      [](void* to, const void* from) { *static_cast<TFields*>(to) = *static_cast<const TFields*>(from); });
}
template <class TFields>
void UnregisterDialog() {
  UnregisterQtTypedDialog(typeid(TFields));
}

// Runs the typed dialog on fields (an object of the type). A type with no window
// is a fault of the build: it is written to the trace log and shown as an error
// naming the dialog, and answers Cancel.
bool RunQtTypedDialog(std::type_index type, void* fields, QWidget* parent);

// Whether a command that asks the typed dialog can run: with the windowed services
// installed, when the dialog is registered; other services (headless) answer every dialog.
bool DialogAvailable(std::type_index type);
template <class TFields>
bool DialogAvailable() {
  return DialogAvailable(typeid(TFields));
}

// The typed dialogs registered, by their names (DialogTypeName), and a run of one
// of them over its struct's defaults (the help-page walk). False for an unknown name.
std::vector<std::string> RegisteredTypedDialogs();
bool RunTypedDialogWithDefaults(const std::string& name, QWidget* parent);

// Registers every dialog the program has; the main window calls it once.
void InstallQtDialogs();
