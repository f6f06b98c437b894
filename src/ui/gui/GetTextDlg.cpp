/*
 * Builds the box in its constructor: a label, a memo and two buttons, each of which closes the
 * dialog through done() with its own result, while the text stays in moText for the caller to
 * read.
 */
#include "ui/gui/GetTextDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/WindowCaption.h"
#include "ui/gui/QuickButtonX.h"

TfrmGetText::TfrmGetText(QWidget* owner) : QDialog(owner) {
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setWindowTitle(QString::fromStdString(MakeWindowCaption("048", "Enter Text")));
  auto* layout = new QVBoxLayout(this);
  Label1 = new QLabel(QStringLiteral("Enter text..."), this);
  moText = new QPlainTextEdit(this);
  moText->setObjectName(QStringLiteral("moText"));
  auto* buttons = new QHBoxLayout();
  QuickButton2 = MakeDialogButton(this, QStringLiteral("Ok"));
  QuickButton1 = MakeDialogButton(this, QStringLiteral("X"));
  buttons->addStretch(1);
  buttons->addWidget(QuickButton2);
  buttons->addWidget(QuickButton1);
  layout->addWidget(Label1);
  layout->addWidget(moText, 1);
  layout->addLayout(buttons);
  resize(300, 200);
  connect(QuickButton2, &QPushButton::clicked, this, [this] { done(1); });
  // The same result as QDialog::Rejected, which the Escape key also gives.
  connect(QuickButton1, &QPushButton::clicked, this, [this] { done(0); });
}
