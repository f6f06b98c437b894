/*
 * Lets the user settle on a tick resolution, with the spin box as the single working value: list
 * picks and multiplier buttons write into it and OK copies it to Result. The launchers set TPQN
 * and the starting value before the form shows, then read Result. The list's contents are left to
 * the concrete constructor, so a derived form can add its own leading rows.
 */
#include "dialogs/gui/SequencerSnapDlg2.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "sequencer/SnapDialogs.h"

TAForm_Snap* AForm_Snap = nullptr;

namespace {
constexpr int kSnapHelp = 1058;
}

TAForm_Snap::TAForm_Snap() : TAForm_Snap("098") { FillList(false); }

TAForm_Snap::TAForm_Snap(const char* number) : TSeqDialog(number, "Snap To...", kSnapHelp) {
  auto* grid = new QGridLayout(this);
  Label1 = new QLabel("Snap Resolution", this);
  SnapEdit = new QSpinBox(this);
  // The spin box holds each value to this range, whether it is typed, picked, multiplied or passed
  // in by a launcher.
  SnapEdit->setRange(kMinSnapTicks, kMaxSnapTicks);
  SnapEdit->setValue(120);
  SnapEdit->setToolTip("Resolution to use when adding notes with the mouse .");
  SnapLB = new QListWidget(this);
  SnapLB->setToolTip("Select a resolution to use when adding notes with the mouse .");
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(SnapEdit, 1, 0);
  grid->addWidget(SnapLB, 2, 0, 1, 2);
  auto* multipliers = new QHBoxLayout;
  auto multiplier = [&](const char* text, int tag) {
    auto* b = new QPushButton(text, this);
    b->setProperty("tag", tag);
    connect(b, &QPushButton::clicked, this, [this, tag] { MultiplierClick(tag); });
    multipliers->addWidget(b);
    return b;
  };
  QuickButtonX1 = multiplier("2x", 200);
  QuickButtonX2 = multiplier("4x", 400);
  QuickButtonX3 = multiplier("0.5", 50);
  QuickButtonX4 = multiplier("0.25", 25);
  grid->addLayout(multipliers, 3, 0, 1, 2);
  auto* rows = new QVBoxLayout;
  grid->addLayout(rows, 4, 0, 1, 2);
  AddButtonRow(rows);
  OkBtn = btnOK, CancelBtn = btnCancel, HelpBtn = btnHelp;
  OkBtn->setText("&Ok"), CancelBtn->setText("&Cancel");
  SnapEdit->setObjectName("SnapEdit");
  SnapLB->setObjectName("SnapLB");
  // Both signals are needed: a click on the row that is already current changes no row, and moving
  // by keyboard sends no click.
  connect(SnapLB, &QListWidget::itemClicked, this, [this] { SnapLBClick(); });
  connect(SnapLB, &QListWidget::currentRowChanged, this, [this] { SnapLBClick(); });
  connect(SnapLB, &QListWidget::itemDoubleClicked, this, [this] { SetModalResult(kModalOk); });
}

// FirstNoteValueRow_ must equal the number of rows put before the note values, because SnapLBClick
// subtracts it. With the three extra rows, row 5 is note value 2.
void TAForm_Snap::FillList(bool withBarsAndBeats) {
  SnapLB->clear();
  FirstNoteValueRow_ = 0;
  if (withBarsAndBeats) {
    SnapLB->addItems({"Nearest Bar", "Nearest Beat", "---"});
    FirstNoteValueRow_ = 3;
  }
  for (int i = 0; i < kSnapNoteValueCount; ++i) SnapLB->addItem(SnapNoteValueName(i));
}

void TAForm_Snap::SnapLBClick() {
  const int row = SnapLB->currentRow();
  // Clearing the list can report row -1, and a row can be current without being selected; neither
  // is a choice.
  if (row < 0 || !SnapLB->item(row)->isSelected()) return;
  // The bar and beat entries carry no tick count: the resolution stays.
  if (row < FirstNoteValueRow_) return;
  SnapEdit->setValue(SnapNoteValueTicks(row - FirstNoteValueRow_, TPQN));
}

// The tag is a percentage: 120 ticks with tag 200 become 240.
void TAForm_Snap::MultiplierClick(int tag) { SnapEdit->setValue(ScaleSnapTicks(SnapEdit->value(), tag)); }

bool TAForm_Snap::AcceptOk() {
  Result = SnapEdit->value();
  return true;
}

bool ExecSnapDlg(int32_t initial, int32_t& resolution, int32_t tpqn) {
  return RunDialogLauncher(
      AForm_Snap,
      [&](TAForm_Snap& f) {
        f.TPQN = tpqn;
        f.SnapEdit->setValue(initial);
      },
      [&](TAForm_Snap& f) { resolution = f.Result; });
}

bool ExecSnapRangeDlg(int32_t& resolution, int32_t tpqn) {
  return RunDialogLauncher(
      AForm_Snap,
      [&](TAForm_Snap& f) {
        // Only this launcher changes the title, and the caller's resolution serves as both
        // starting value and answer.
        f.setWindowTitle("Resolution");
        f.TPQN = tpqn;
        f.SnapEdit->setValue(resolution);
      },
      [&](TAForm_Snap& f) { resolution = f.Result; });
}
