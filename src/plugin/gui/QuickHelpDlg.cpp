/*
 * Shows a fixed help text and a button that opens the card's web page. SetAddress decides whether
 * the button is usable, and a successful start of the browser closes the dialog as accepted.
 */
#include "plugin/gui/QuickHelpDlg.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "base/UiServices.h"
#include "ui/WindowCaption.h"

const char* const kQuickHelpText =
    "Knobs and value faders change by dragging the mouse up or down. A left click increments the value and a "
    "right click decrements it.\n\n"
    "Most volume and amount parameters are dB-log scaled: 1 means 0 dB and 0 means -60 dB.\n\n"
    "Hold SHIFT while dragging to fine-tune a value.\n\n"
    "The EC parameter sets the envelope continue level; raise it when attacks click.\n\n"
    "How controllers react to program changes is set with the item \"MIDI CC Reset Mode\" of the panel's menu "
    "button, and the controller mapping of the bank with its item \"Controllers\".";
const char* const kQuickHelpNoBrowser = "Could not start the web browser.";

TModalForm_QuickHelp::TModalForm_QuickHelp(QWidget* parent) : QDialog(parent) {
  setObjectName("ModalForm_QuickHelp");
  setWindowTitle(QString::fromStdString(MakeWindowCaption("036", "Quick Help")));
  setWindowFlag(Qt::WindowStaysOnTopHint, true);  // a hint; nothing relies on it
  auto* box = new QVBoxLayout(this);
  QuickButton1 = new QPushButton("See internet for more info and updates...", this);
  QuickButton1->setObjectName("QuickButton1");
  box->addWidget(QuickButton1);
  box->addWidget(new QLabel("How to use the controls...", this));
  memo = new QPlainTextEdit(QString::fromUtf8(kQuickHelpText), this);
  memo->setReadOnly(true);
  box->addWidget(memo);
  connect(QuickButton1, &QPushButton::clicked, this, &TModalForm_QuickHelp::QuickButton1Click);
  // Starts in the state without an address, so the button is disabled until a caller supplies one;
  // it needs QuickButton1 to exist.
  SetAddress({});
}

// Keeps the stored address, the button state and the tooltip in step, so change the address only
// through here. An empty one disables the button and the tooltip says why.
void TModalForm_QuickHelp::SetAddress(const std::string& address) {
  Address = address;
  QuickButton1->setEnabled(!address.empty());
  QuickButton1->setToolTip(address.empty() ? QString("This card has no web page.") : QString::fromStdString(address));
}

void TModalForm_QuickHelp::QuickButton1Click() {
  if (Address.empty()) return;
  // On failure the dialog stays open after the message, so the user can try again or go on
  // reading.
  if (!Ui().OpenUrl(Address)) {
    ShowInfoMessage(kQuickHelpNoBrowser);
    return;
  }
  accept();
}

// True only if the browser was started, as nothing else here accepts the dialog; Escape or the
// close button gives false.
bool ExecQuickHelpDialog(const std::string& address, QWidget* parent) {
  TModalForm_QuickHelp dialog(parent);
  dialog.SetAddress(address);
  dialog.resize(420, 360);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // Taken after resize, so the centring uses the final 420 by 360 size.
    QRect r = dialog.frameGeometry();
    r.moveCenter(screen->availableGeometry().center());
    dialog.move(r.topLeft());
  }
  return dialog.exec() == QDialog::Accepted;
}
