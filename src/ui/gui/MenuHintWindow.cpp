/*
 * Shows the status tip of the hovered menu item in a small tool tip window. The menus' hovered and
 * aboutToHide signals lead to ActivateMenuHint, which hides the old hint and starts two
 * single-shot timers, one to show the new hint and one to hide it. Submenus are connected when
 * first met, either at attachment or while hovering.
 */
#include "ui/gui/MenuHintWindow.h"

#include <QAction>
#include <QCursor>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

#include "ui/gui/QuickGlobalControls.h"
#include "ui/gui/ScreenArea.h"

namespace {
constexpr const char* kHinted = "zarvoMenuHinted";

// The static makes the registration happen once, however many hint windows are created.
void EnsureHintRestyler() {
  static const bool done = [] {
    AddQuickRestyler([](QWidget* w) { return qobject_cast<TMenuHintWindow*>(w) != nullptr; });
    return true;
  }();
  (void)done;
}

void AttachMenu(QMenu* menu, TMenuHintWindow* hints) {
  // The property marks a connected menu, so attaching again on every hover adds no second set of
  // connections.
  if (!menu || menu->property(kHinted).toBool()) return;
  menu->setProperty(kHinted, true);
  QPointer<TMenuHintWindow> h(hints);
  QObject::connect(menu, &QMenu::hovered, hints, [h](QAction* a) {
    if (!h) return;
    if (a && a->menu()) AttachMenu(a->menu(), h);  // submenus built or rebuilt later
    // A separator counts as no item and clears the hint.
    h->ActivateMenuHint(a && !a->isSeparator() ? a : nullptr);
  });
  QObject::connect(menu, &QMenu::aboutToHide, hints, [h] {
    if (h) h->ActivateMenuHint(nullptr);
  });
  for (QAction* a : menu->actions())
    if (a->menu()) AttachMenu(a->menu(), hints);
}
}  // namespace

TMenuHintWindow::TMenuHintWindow(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint),
      FShowTimer(new QTimer(this)),
      FHideTimer(new QTimer(this)) {
  EnsureHintRestyler();
  setObjectName("MenuHintWindow");
  setAttribute(Qt::WA_ShowWithoutActivating, true);
  setPalette(QToolTip::palette());
  setFont(QToolTip::font());
  FShowTimer->setSingleShot(true);
  FShowTimer->setInterval(kShowDelayMs);
  FHideTimer->setSingleShot(true);
  FHideTimer->setInterval(kHideDelayMs);
  connect(FShowTimer, &QTimer::timeout, this, &TMenuHintWindow::ShowMenuHint);
  connect(FHideTimer, &QTimer::timeout, this, &TMenuHintWindow::HideMenuHint);
  RegisterQuickControl(this);
}

TMenuHintWindow::~TMenuHintWindow() { TQGlobalControls::Remove(this); }

void TMenuHintWindow::ActivateMenuHint(QAction* item) {
  // Also stops the hide timer, so the branch without a tip has just the show timer left to stop.
  HideMenuHint();
  if (item && !item->statusTip().isEmpty()) {
    FItem = item;
    FShowTimer->start();
    // Both timers start together, so a hint is visible for about 5000 - 600 = 4400 ms.
    FHideTimer->start();
  } else {
    FItem = nullptr;
    FShowTimer->stop();
  }
}

void TMenuHintWindow::ShowMenuHint() {
  FShowTimer->stop();  // once per hover
  // FItem is a QPointer and turns null if the action is deleted during the delay, as when a menu
  // is rebuilt.
  if (!FItem) return;
  FText = FItem->statusTip();
  const QFontMetrics m(font());
  const QRect text = m.boundingRect(QRect(0, 0, 4000, 4000), Qt::AlignLeft | Qt::AlignTop, FText);
  const QPoint p = QCursor::pos();
  // The extra 6 and 4 are the 3 and 2 pixel margins that paintEvent leaves on each side; change
  // them together. A 100 x 14 text with the pointer at (500, 300) gives a 106 x 18 window at (516,
  // 316).
  const QRect r(p.x() + 16, p.y() + 16, text.width() + 6, text.height() + 4);
  // Near a screen edge the hint moves inside the screen part under the pointer.
  setGeometry(FitIntoArea(r, AvailableAreaAt(p)));
  show();
  raise();
  update();
}

void TMenuHintWindow::HideMenuHint() {
  hide();
  FHideTimer->stop();
}

void TMenuHintWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::ToolTipBase));
  p.setPen(palette().color(QPalette::ToolTipText));
  // drawRect with a one-pixel pen reaches one pixel past the rectangle's size, so without the -1
  // the right and bottom edges would be cut off.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  p.drawText(rect().adjusted(3, 2, -3, -2), Qt::AlignLeft | Qt::AlignTop, FText);
}

void AttachMenuHints(QMenuBar* bar, TMenuHintWindow* hints) {
  if (!bar || !hints) return;
  QPointer<TMenuHintWindow> h(hints);
  QObject::connect(bar, &QMenuBar::hovered, hints, [h](QAction* a) {
    if (!h) return;
    // Catches menus added to the bar after the loop below has run.
    if (a && a->menu()) AttachMenu(a->menu(), h);
    h->ActivateMenuHint(a);
  });
  for (QAction* a : bar->actions())
    if (a->menu()) AttachMenu(a->menu(), hints);
}
