/*
 * Builds a popup with a title strip over a list and turns the way it is left into a result. The
 * buttons and a click on an entry end the dialog with a code, and Choose, which blocks while the
 * popup is open, translates that code into a row. The entries have to be filled in before Choose
 * runs.
 */
#include "ui/gui/QuickPopupDlg.h"

#include <QVBoxLayout>

#include "ui/gui/QuickButtons.h"
#include "ui/gui/QuickCtrls1.h"
#include "ui/gui/QuickPanels.h"
#include "ui/gui/ScreenArea.h"

TAForm_QuickPopup::TAForm_QuickPopup(QWidget* owner)
    : QDialog(owner, Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("AForm_QuickPopup");
  setWindowTitle("AForm_QuickPopup");
  resize(292, 205);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  QuickPanel1 = new TQuickPanel(this);
  QuickPanel1->setObjectName("QuickPanel1");
  QuickPanel1->setFixedHeight(18);
  // Switched off before the colour is set, so that a later look change through
  // ApplyQuickLookIfForced leaves the fixed grey alone.
  QuickPanel1->SetForceDefaults(false);
  QuickPanel1->SetColor(0xC0C0C0);
  QuickPanel1->SetBorderWidth(1);
  layout->addWidget(QuickPanel1);
  Panel1 = new TQuickPanel(QuickPanel1);
  Panel1->setObjectName("Panel1");
  Panel1->SetForceDefaults(false);
  Panel1->SetColor(0xC0C0C0);
  Panel1->SetBorderWidth(0);
  auto* top = new QHBoxLayout(QuickPanel1);
  top->setContentsMargins(1, 1, 1, 1);
  top->addStretch();
  top->addWidget(Panel1);
  Panel1->setFixedSize(73, 16);
  QuickToolBarButton2 = new TQuickToolBarButton(Panel1);
  QuickToolBarButton2->setObjectName("QuickToolBarButton2");
  QuickToolBarButton2->SetAutoSize(false);
  QuickToolBarButton2->SetCaption("Ok");
  // Placed by hand, as Panel1 has no layout: "Ok" covers 24 to 46, "X" 48 to 70, inside the 73
  // pixels of Panel1.
  QuickToolBarButton2->setGeometry(24, 0, 23, 16);
  QuickToolBarButton1 = new TQuickToolBarButton(Panel1);
  QuickToolBarButton1->setObjectName("QuickToolBarButton1");
  QuickToolBarButton1->SetAutoSize(false);
  QuickToolBarButton1->SetCaption("X");
  QuickToolBarButton1->setGeometry(48, 0, 23, 16);
  QuickPanel2 = new TQuickPanel(this);
  QuickPanel2->setObjectName("QuickPanel2");
  QuickPanel2->SetForceDefaults(false);
  QuickPanel2->SetColor(0xC0C0C0);
  QuickPanel2->SetBorderWidth(1);
  layout->addWidget(QuickPanel2, 1);
  auto* inner = new QVBoxLayout(QuickPanel2);
  inner->setContentsMargins(1, 1, 1, 1);
  lbItems = new TQuickListBox(QuickPanel2);
  lbItems->setObjectName("lbItems");
  lbItems->setFrameShape(QFrame::NoFrame);
  lbItems->setCursor(Qt::PointingHandCursor);
  lbItems->setFont(QFont("Arial"));
  inner->addWidget(lbItems);
  connect(QuickToolBarButton1, &TQuickButton::clicked, this, [this] { done(2); });
  connect(QuickToolBarButton2, &TQuickButton::clicked, this, [this] { done(1); });
  connect(lbItems, &QListWidget::itemClicked, this, [this] { done(1); });
}

TAForm_QuickPopup::~TAForm_QuickPopup() = default;

int TAForm_QuickPopup::Choose(const QRect& r) {
  // Placed in one step inside the screen part under the opener, so that
  // the title strip with "Ok" and "X" stays reachable; a long list scrolls.
  setGeometry(FitIntoArea(r, AvailableAreaAt(r.topLeft())));
  // A click outside rejects the dialog with code 0, so it gives -2 just as the 2 from "X" does.
  // Code 1 with no current row gives -1.
  return exec() == 1 ? lbItems->currentRow() : -2;
}

void FillQuickPopup(TAForm_QuickPopup& w, const QStringList& items, int current) {
  // The entries are appended, so a second call adds to the list. They must be in before the row is
  // selected, since the range test uses the new count.
  w.lbItems->addItems(items);
  if (current >= 0 && current < w.lbItems->count()) w.lbItems->setCurrentRow(current);
}
