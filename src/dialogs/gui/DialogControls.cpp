#include "dialogs/gui/DialogControls.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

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
  const int row = grid->rowCount();
  grid->addWidget(new QLabel(label, field->parentWidget()), row, 0);
  grid->addWidget(field, row, 1);
}
