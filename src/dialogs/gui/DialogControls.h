#pragma once
// Small builders for the controls of the sequencer's edit dialogs: each gets
// its object name (the name the dialog's code and tests use) and its caption.

#include <QString>

#include "base/UiServices.h"
#include "ui/gui/AudioEdit.h"

class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QPushButton;
class QLineEdit;
class QWidget;
class TQuickCheckBox;

TQuickCheckBox* MakeCheckBox(QWidget* parent, const char* name, const QString& caption);
TAudioEdit* MakeValueEdit(QWidget* parent, const char* name, TAudioEditKind kind);
QLineEdit* MakeTextEdit(QWidget* parent, const char* name);

// A label in column 0 and the field in column 1 of the next row.
void AddLabelledRow(QGridLayout* grid, const QString& label, QWidget* field);
// The presets row at the top of the preset dialogs: "Presets", the name box and
// its store and delete buttons, named as each dialog's code and tests know them.
struct TPresetRow {
  QComboBox* Names = nullptr;
  QPushButton* Save = nullptr;
  QPushButton* Delete = nullptr;
};
TPresetRow MakePresetRow(QWidget* parent, QHBoxLayout* row, const char* saveName, const char* deleteName);
