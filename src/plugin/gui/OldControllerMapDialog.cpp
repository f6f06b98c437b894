/*
 * Offers three explained buttons and returns the number of the one pressed. A button runs Choose,
 * which stores the number and accepts; every way of closing then passes through done, which lets
 * the dialog go only once Choice_ is set.
 */
#include "plugin/gui/OldControllerMapDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "base/UiServices.h"
#include "ui/WindowCaption.h"

TfrmConvertOldCC::TfrmConvertOldCC(QWidget* parent) : QDialog(parent) {
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setWindowTitle(QString::fromStdString(MakeWindowCaption("034", "Converting Old CCs")));
  auto* grid = new QGridLayout(this);
  lblConvertXX = new QLabel(tr("Loading bank from older format. Please choose action to take..."));
  lblConvertX = new QLabel(tr("Choose to \"Convert used CCs only\" if you are not sure..."));
  grid->addWidget(lblConvertXX, 0, 0, 1, 2);
  grid->addWidget(lblConvertX, 1, 0, 1, 2);
  // Each row holds the address of the member that receives its button, so one loop creates the
  // buttons and fills the public pointers.
  const struct {
    const char* Caption;
    const char* Text;
    QPushButton** Button;
  } rows[] = {
      {"Take no action",
       "Click this option to leave the new default controller mappings as is. You will then be able to map any "
       "controllers, RPNs, NRPNs and ChanAft as well.",
       &btnNoAct},
      {"Map as it was",
       "Click this option only if you used many CCs and RPNs from an external keyboard or sequencer. Do not click "
       "this if you are not sure. This option will take up memory in the new file.\nIf you select \"Map as it "
       "was\", you can always cleanup the controller mappings using the controllers editor of a plugin.",
       &btnAsWas},
      {"Convert used CCs only",
       "Click this option if you did not use any external controllers from other keyboards and sequencers in your "
       "old song. Any automated controllers will be automatically assigned.",
       &btnConvert},
  };
  // Grid rows 0 and 1 hold the two labels, so the buttons start at 2. The choice is the position
  // in rows: btnNoAct 0, btnAsWas 1, btnConvert 2. Reordering rows changes what callers receive.
  int r = 2, choice = 0;
  for (const auto& row : rows) {
    *row.Button = new QPushButton(tr(row.Caption));
    auto* text = new QLabel(tr(row.Text));
    text->setWordWrap(true);
    grid->addWidget(*row.Button, r, 0, Qt::AlignTop);
    grid->addWidget(text, r, 1);
    // A copy for the lambda, as choice goes on counting.
    const int c = choice++;
    connect(*row.Button, &QPushButton::clicked, this, [this, c] { Choose(c); });
    ++r;
  }
  resize(466, 257);
}

void TfrmConvertOldCC::Choose(int choice) {
  // Must precede accept(), which calls done and so MayClose; with -1 still stored the button would
  // be refused.
  Choice_ = choice;
  accept();
}

bool TfrmConvertOldCC::MayClose() {
  if (Choice_ != -1) return true;
  ShowInfoMessage("Please select how to handle the conversion.");
  return false;
}

void TfrmConvertOldCC::done(int result) {
  // Escape and the window's close button (QDialog::closeEvent rejects) end here as well.
  if (MayClose()) QDialog::done(result);
}

int ExecConvertOldCCDialog(QWidget* parent) {
  TfrmConvertOldCC dialog(parent);
  // The result of exec is not needed, because it returns only after a choice was made.
  dialog.exec();
  return dialog.Choice();
}
