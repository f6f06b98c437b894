#include "dialogs/gui/SequencerSnapDlg2.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include "dialogs/gui/DialogHelp.h"
#include "sequencer/SnapDialogs.h"
#include "ui/WindowCaption.h"

TAForm_Snap* AForm_Snap = nullptr;

namespace {
constexpr int kSnapHelp = 1058;
}

TAForm_Snap::TAForm_Snap(QWidget* owner) : TAForm_Snap(owner, "098") { FillList(false); }

TAForm_Snap::TAForm_Snap(QWidget* owner, const char* prefix) : QDialog(owner) {
  setWindowTitle(QString::fromStdString(MakeWindowCaption(prefix, "Snap To...")));
  auto* grid = new QGridLayout(this);
  Label1 = new QLabel("Snap Resolution", this);
  SnapEdit = new QSpinBox(this);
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
  auto* buttons = new QHBoxLayout;
  OkBtn = new QPushButton("&Ok", this);
  CancelBtn = new QPushButton("&Cancel", this);
  HelpBtn = new QPushButton("&Help", this);
  OkBtn->setDefault(true);
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  buttons->addWidget(HelpBtn);
  grid->addLayout(buttons, 4, 0, 1, 2);
  connect(SnapLB, &QListWidget::itemClicked, this, [this] { SnapLBClick(); });
  connect(SnapLB, &QListWidget::currentRowChanged, this, [this] { SnapLBClick(); });
  connect(SnapLB, &QListWidget::itemDoubleClicked, this, [this] { OkBtnClick(); });
  connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
  connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
}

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
  if (row < 0 || !SnapLB->item(row)->isSelected()) return;
  // The bar and beat entries carry no tick count: the resolution stays.
  if (row < FirstNoteValueRow_) return;
  SnapEdit->setValue(SnapNoteValueTicks(row - FirstNoteValueRow_, TPQN));
}

void TAForm_Snap::MultiplierClick(int tag) { SnapEdit->setValue(ScaleSnapTicks(SnapEdit->value(), tag)); }

void TAForm_Snap::OkBtnClick() {
  Result = SnapEdit->value();
  accept();
}

void TAForm_Snap::CancelBtnClick() { reject(); }

void TAForm_Snap::HelpBtnClick() { ShowDialogHelp(kSnapHelp); }

namespace {

bool RunSnap(TAForm_Snap& f, int32_t initial, int32_t& resolution, int32_t tpqn) {
  f.TPQN = tpqn;
  f.SnapEdit->setValue(initial);
  if (f.exec() != QDialog::Accepted) return false;
  resolution = f.Result;
  return true;
}

}  // namespace

bool ExecSnapDlg(int32_t initial, int32_t& resolution, int32_t tpqn) {
  TAForm_Snap f;
  AForm_Snap = &f;
  const bool ok = RunSnap(f, initial, resolution, tpqn);
  AForm_Snap = nullptr;
  return ok;
}

bool ExecSnapRangeDlg(int32_t& resolution, int32_t tpqn) {
  TAForm_Snap f;
  f.setWindowTitle("Resolution");
  AForm_Snap = &f;
  const bool ok = RunSnap(f, resolution, resolution, tpqn);
  AForm_Snap = nullptr;
  return ok;
}
