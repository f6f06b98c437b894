/*
 * Lets the user pick a row, Bars or Beats, and two "nearest" switches. The launcher's first lambda
 * loads the stored choices, AcceptOk writes them back, and the last lambda copies the controls
 * into the caller's fields, whose incoming values are not read.
 */
#include "dialogs/gui/AlignSelectionDlg.h"

#include <QLabel>
#include <QVBoxLayout>

TfrmSnapRange* frmSnapRange = nullptr;

namespace {
const TDialogOptions kOptions("ALIGNSELDLG");
}

TfrmSnapRange::TfrmSnapRange() : TSeqDialog("099", "Align Selection...", 4115) {
  auto* all = new QVBoxLayout(this);
  all->addWidget(new QLabel("Align to", this));
  lbWhat = new QListWidget(this);
  lbWhat->setObjectName("lbWhat");
  lbWhat->addItems({"Bars", "Beats"});
  lbWhat->setMaximumHeight(60);
  all->addWidget(lbWhat);
  cbxStartToNearest = new QCheckBox("Start To Nearest", this);
  cbxEndToNearest = new QCheckBox("End To Nearest", this);
  all->addWidget(cbxStartToNearest);
  all->addWidget(cbxEndToNearest);
  AddButtonRow(all);
  btnOK->setText("&Ok"), btnCancel->setText("&Cancel");
  if (btnHelp) btnHelp->setText("&Help");
}

void TfrmSnapRange::LoadSettings() {
  int what = kOptions.ReadInt("WHAT", 0);
  // A stored row outside the list falls back to the first one: with two items, both -1 and 2
  // become 0.
  if (what < 0 || what >= lbWhat->count()) what = 0;
  lbWhat->setCurrentRow(what);
  cbxStartToNearest->setChecked(kOptions.ReadBool("STARTTONEAREST", true));
  cbxEndToNearest->setChecked(kOptions.ReadBool("ENDTONEAREST", true));
}

bool TfrmSnapRange::AcceptOk() {
  kOptions.WriteBool("STARTTONEAREST", cbxStartToNearest->isChecked());
  kOptions.WriteBool("ENDTONEAREST", cbxEndToNearest->isChecked());
  kOptions.WriteInt("WHAT", lbWhat->currentRow());
  return true;
}

bool ExecAlignSelectionDialog(TAlignSelectionFields& f) {
  return RunDialogLauncher(
      frmSnapRange, [](TfrmSnapRange& d) { d.LoadSettings(); },
      [&](TfrmSnapRange& d) {
        // Mode is the row number, so the item order in the constructor gives it its meaning: 0
        // Bars, 1 Beats.
        f.Mode = d.lbWhat->currentRow();
        f.StartToNearest = d.cbxStartToNearest->isChecked();
        f.EndToNearest = d.cbxEndToNearest->isChecked();
      });
}
