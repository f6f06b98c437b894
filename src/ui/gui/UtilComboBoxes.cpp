/*
 * Keeps a stored fill direction, the inner list's selection and a painted preview in step. A
 * user's choice goes from the list through Changed to the stored value and on to OnChange, while
 * SetFillDirection goes the other way with the list's signals blocked. Resizing or a new parent
 * lays out and refills the list, with FRebuilding guarding against re-entry.
 */
#include "ui/gui/UtilComboBoxes.h"

#include <QComboBox>
#include <QEvent>
#include <QPainter>
#include <QSignalBlocker>

#include "ui/ColorIdents.h"

namespace {
// The index is cast to and from TFillDirection, so the order must follow the enum.
const char* const kDirectionTexts[27] = {
    "Up",     "Down",     "Left",     "Right", "RectOut", "RectIn", "HorizCenter", "VertCenter", "CircOut",
    "CircIn", "NWSE",     "NESW",     "SENW",  "SWNE",    "Uright", "ULeft",       "UUp",        "UDown",
    "RCMix",  "RCModulo", "Quatro",   "Duo",   "LNE",     "LNW",    "UpDown",      "LeftRight",  "None"};
}  // namespace

TComboSelect::TComboSelect(QWidget* owner) : QWidget(owner), FList(new QComboBox(this)), FColor(clBtnFace) {
  FList->setObjectName("ComboSelectList");
  FList->setEditable(false);
  connect(FList, &QComboBox::currentIndexChanged, this, [this](int) { Changed(); });
  resize(120, 10);
}

TComboSelect::~TComboSelect() = default;

void TComboSelect::Rebuild() { update(); }

void TComboSelect::Changed() {
  if (OnChange) OnChange(this);
  update();
}

void TComboSelect::SetColor(TColor c) {
  FColor = c;
  update();
}

void TComboSelect::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ToQColor(FColor));
}

void TComboSelect::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (parentWidget() && !FRebuilding) Rebuild();
}

bool TComboSelect::event(QEvent* e) {
  const bool done = QWidget::event(e);
  if (e->type() == QEvent::ParentChange && parentWidget() && !FRebuilding) Rebuild();
  return done;
}

// The base constructor could not do this, since a virtual call there still reaches the base
// version.
TFillDirectionCombo::TFillDirectionCombo(QWidget* owner) : TComboSelect(owner) {
  // Filled at once, so a chooser shows its value before it is placed.
  Rebuild();
}

const char* TFillDirectionCombo::EntryText(int index) {
  return index >= 0 && index < 27 ? kDirectionTexts[index] : "";
}

void TFillDirectionCombo::SetFillDirection(TFillDirection d) {
  if (d < fdUp || d > fdNone) return;
  FFillDirection = d;
  SelectCurrent();
  update();
}

void TFillDirectionCombo::Rebuild() {
  if (FRebuilding) return;
  FRebuilding = true;
  {
    // clear() and addItem() move the current index; unblocked, that would reach Changed and
    // overwrite the stored direction.
    const QSignalBlocker block(FList);
    FList->setFont(font());
    const int listHeight = FList->sizeHint().height();
    if (height() != listHeight + 2) resize(width(), listHeight + 2);
    // Leaves room for the preview square: at width 120 and list height 24 the control is 26 high,
    // the list 120 - 26 - 2 = 92 wide, and the square starts at 94.
    FList->setGeometry(1, 1, std::max(0, width() - height() - 2), listHeight);
    FList->clear();
    for (const char* t : kDirectionTexts) FList->addItem(QString::fromLatin1(t));
  }
  SelectCurrent();
  FRebuilding = false;
  update();
}

void TFillDirectionCombo::SelectCurrent() {
  const QSignalBlocker block(FList);
  FList->setCurrentIndex(static_cast<int>(FFillDirection));
}

void TFillDirectionCombo::Changed() {
  const int i = FList->currentIndex();
  // With no selection the index is -1: the old direction stays, but OnChange still runs.
  if (i >= 0 && i < 27) FFillDirection = static_cast<TFillDirection>(i);
  TComboSelect::Changed();
}

void TFillDirectionCombo::paintEvent(QPaintEvent* e) {
  TComboSelect::paintEvent(e);
  QPainter p(this);
  const int side = height();
  p.setBrush(ToQColor(0xFF0000));
  FillGradient(p, QRect(width() - side, 0, side, side), FFillDirection, 0xFFFFFF);
}
