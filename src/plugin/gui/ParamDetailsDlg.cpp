#include "plugin/gui/ParamDetailsDlg.h"

#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "plugin/ParamDetails.h"
#include "ui/WindowCaption.h"

TModalForm_ParameterDetails::TModalForm_ParameterDetails(QWidget* parent) : QDialog(parent) {
  setObjectName("ModalForm_ParameterDetails");
  setWindowTitle(QString::fromStdString(MakeWindowCaption("031", "Parameter Details")));
  auto* box = new QVBoxLayout(this);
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
  auto* ok = new QPushButton("&Ok", this);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  box->addWidget(ok);
}

void TModalForm_ParameterDetails::Fill(const TDialogFields& fields) {
  auto text = [&](const char* key) {
    auto it = fields.find(key);
    return it == fields.end() ? std::string() : it->second;
  };
  if (text("Name").empty()) return;
  lblName->setText(QString::fromStdString(text("Name")));
  lblGUiCaption->setText(QString::fromStdString(text("Caption")));
  lblIndex->setText(QString::fromStdString(text("Index")));
  lblDetails->setText(QString::fromStdString(text("Details")));
  lbMapped->clear();
  for (const std::string& line : SplitLines(text("Mapped"))) lbMapped->addItem(QString::fromStdString(line));
}

bool ExecParameterDetailsDialog(TDialogFields& fields, QWidget* parent) {
  TModalForm_ParameterDetails dialog(parent);
  dialog.Fill(fields);
  dialog.adjustSize();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect r = dialog.frameGeometry();
    r.moveCenter(screen->availableGeometry().center());
    dialog.move(r.topLeft());
  }
  return dialog.exec() == QDialog::Accepted;
}
