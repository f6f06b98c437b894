/*
 * Shows one parameter's texts and its mapped controllers in a read-only modal dialog.
 * ExecParameterDetailsDialog creates it, has Fill copy the fields into the widgets, then sizes,
 * centres and runs it.
 */
#include "plugin/gui/ParamDetailsDlg.h"

#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "plugin/ParamDetails.h"
#include "ui/WindowCaption.h"
#include "ui/gui/QuickButtonX.h"

TModalForm_ParameterDetails::TModalForm_ParameterDetails(QWidget* parent) : QDialog(parent) {
  setObjectName("ModalForm_ParameterDetails");
  setWindowTitle(QString::fromStdString(MakeWindowCaption("031", "Parameter Details")));
  auto* box = new QVBoxLayout(this);
  // Makes a label with the placeholder "Param", which stays visible if Fill gets no fields, and
  // appends it, so the call order is the order on screen.
  auto label = [&](const char* name) {
    auto* l = new QLabel("Param", this);
    l->setObjectName(name);
    box->addWidget(l);
    return l;
  };
  lblName = label("lblName");
  lblGUiCaption = label("lblGUiCaption");
  lblIndex = label("lblIndex");
  lblDetails = label("lblDetails");
  lblDetails->setWordWrap(true);
  box->addWidget(new QLabel("Controllers mapped to this parameter", this));
  lbMapped = new QListWidget(this);
  lbMapped->setObjectName("lbMapped");
  box->addWidget(lbMapped);
  auto* ok = MakeDialogButton(this, "&Ok");
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  box->addWidget(ok);
}

void TModalForm_ParameterDetails::Fill(const TParameterDetailsFields& fields) {
  // An empty name marks the whole record as empty, so the other fields are not looked at.
  if (fields.Name.empty()) return;
  lblName->setText(QString::fromStdString(fields.Name));
  lblGUiCaption->setText(QString::fromStdString(fields.Caption));
  lblIndex->setText(QString::fromStdString(fields.Index));
  lblDetails->setText(QString::fromStdString(fields.Details));
  // Makes a repeated Fill replace the list rather than extend it.
  lbMapped->clear();
  for (const std::string& line : fields.Mapped) lbMapped->addItem(QString::fromStdString(line));
}

bool ExecParameterDetailsDialog(TParameterDetailsFields& fields, QWidget* parent) {
  TModalForm_ParameterDetails dialog(parent);
  dialog.Fill(fields);
  // Comes after Fill, since the texts determine the size, and before the centring, which uses that
  // size.
  dialog.adjustSize();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect r = dialog.frameGeometry();
    r.moveCenter(screen->availableGeometry().center());
    dialog.move(r.topLeft());
  }
  // True only for the Ok button; Escape or closing the window gives false.
  return dialog.exec() == QDialog::Accepted;
}
