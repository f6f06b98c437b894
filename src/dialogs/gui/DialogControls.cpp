/*
 * Creates named controls for dialogs as children of the given parent, which then owns and deletes
 * them. The single-control builders leave placing and wiring to the caller, while MakePresetRow
 * also puts its widgets into the given row.
 */
#include "dialogs/gui/DialogControls.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>

#include "ui/gui/QuickCtrls1.h"

TQuickCheckBox* MakeCheckBox(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new TQuickCheckBox(parent);
  b->setObjectName(name);
  b->setText(caption);
  return b;
}

TAudioEdit* MakeValueEdit(QWidget* parent, const char* name, TAudioEditKind kind) {
  auto* e = new TAudioEdit(parent);
  e->setObjectName(name);
  e->SetAudioEditKind(kind);
  e->setMinimumWidth(80);
  return e;
}

QLineEdit* MakeTextEdit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  return e;
}

void AddLabelledRow(QGridLayout* grid, const QString& label, QWidget* field) {
  // An empty QGridLayout already counts one row, so the first field added to a fresh grid lands in
  // row 1, the next in row 2. The label takes the field's parent, so create the field with its
  // parent first.
  const int row = grid->rowCount();
  grid->addWidget(new QLabel(label, field->parentWidget()), row, 0);
  grid->addWidget(field, row, 1);
}

TPresetRow MakePresetRow(QWidget* parent, QHBoxLayout* row, const char* saveName, const char* deleteName) {
  TPresetRow r;
  row->addWidget(new QLabel("Presets", parent));
  auto* names = new TQuickComboBox(parent);
  names->setObjectName("cmbxPresets");
  // Stretch 1 gives the name box the spare width of the row.
  row->addWidget(names, 1);
  r.Names = names;
  r.Save = new QPushButton("Save", parent);
  r.Save->setObjectName(saveName);
  r.Delete = new QPushButton("Delete", parent);
  r.Delete->setObjectName(deleteName);
  row->addWidget(r.Save);
  row->addWidget(r.Delete);
  return r;
}

