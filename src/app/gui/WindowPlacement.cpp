#include "app/gui/WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "base/GlobalSettings.h"

namespace {

constexpr const char* kSection = "WINDOWPLACES";
constexpr int kLeastHeightBelowStrip = 240;
constexpr const char* kPlaced = "windowPlaced";
// Set on windows of which there are many of one name, each sized and placed
// by its owner (the card editors): kept on the screen, never given a stored place.
constexpr const char* kOwnPlace = "ownPlace";

QRect Stored(const QString& name) {
  const QStringList parts =
      QString::fromStdString(ReadGlobalString(kSection, name.toStdString(), "")).split(',', Qt::SkipEmptyParts);
  if (parts.size() != 4) return {};
  int v[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    v[i] = parts[i].toInt(&ok);
    if (!ok) return {};
  }
  return QRect(v[0], v[1], v[2], v[3]);
}

}  // namespace

TWindowPlacement::TWindowPlacement(QWidget* strip) : QObject(strip), Strip_(strip) { qApp->installEventFilter(this); }

TWindowPlacement::~TWindowPlacement() {
  if (qApp) qApp->removeEventFilter(this);
}

QRect TWindowPlacement::FitInto(const QRect& frame, const QRect& area) {
  if (!area.isValid()) return frame;
  QRect r(frame.topLeft(), QSize(std::min(frame.width(), area.width()), std::min(frame.height(), area.height())));
  if (r.right() > area.right()) r.moveRight(area.right());
  if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
  if (r.left() < area.left()) r.moveLeft(area.left());
  if (r.top() < area.top()) r.moveTop(area.top());
  return r;
}

QRect TWindowPlacement::WindowArea(const QWidget* window) const {
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return {};
  QRect area = screen->availableGeometry();
  if (Strip_ && Strip_->isVisible() && Strip_->screen() == screen) {
    const int below = Strip_->frameGeometry().bottom() + 1;
    if (below > area.top() && area.bottom() - below + 1 >= kLeastHeightBelowStrip) area.setTop(below);
  }
  return area;
}

bool TWindowPlacement::Watched(const QWidget* w) {
  if (!w || !w->isWindow()) return false;
  const Qt::WindowType type = w->windowType();
  return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool || type == Qt::Sheet;
}

void TWindowPlacement::Place(QWidget* window) {
  if (!window || !window->isVisible() || window == Strip_) return;
  Placing_ = true;
  const QString name = window->objectName();
  if (!window->property(kPlaced).toBool()) {
    window->setProperty(kPlaced, true);
    // Its last place, when it had one.
    const QRect last = name.isEmpty() || window->property(kOwnPlace).toBool() ? QRect() : Stored(name);
    if (last.isValid()) window->setGeometry(FitInto(last, WindowArea(window)));
  }
  // The frame may be larger than the client area: fit the frame, move the window by the difference.
  const QRect frame = window->frameGeometry();
  const QRect fitted = FitInto(frame, WindowArea(window));
  if (fitted.size() != frame.size())
    window->resize(window->width() - (frame.width() - fitted.width()), window->height() - (frame.height() - fitted.height()));
  if (fitted.topLeft() != frame.topLeft()) window->move(fitted.topLeft());
  Placing_ = false;
  Remember(window);
}

void TWindowPlacement::Remember(QWidget* window) {
  const QString name = window->objectName();
  if (name.isEmpty() || !window->property(kPlaced).toBool() || window->property(kOwnPlace).toBool()) return;
  const QRect g = window->geometry();
  // Written behind: a window shown or hidden does not wait for the disk.
  WriteGlobalStringBehind(kSection, name.toStdString(),
                          QString("%1,%2,%3,%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()).toStdString());
}

bool TWindowPlacement::eventFilter(QObject* watched, QEvent* event) {
  if (!watched->isWidgetType()) return false;
  auto* w = static_cast<QWidget*>(watched);
  if (w == Strip_ || !Watched(w)) return false;
  switch (event->type()) {
    case QEvent::Show: {
      // After the window's own show handling, which may centre it somewhere.
      QPointer<QWidget> p = w;
      QTimer::singleShot(0, this, [this, p] { Place(p); });
      Place(w);
      break;
    }
    case QEvent::Hide:
      if (!Placing_ && w->property(kPlaced).toBool()) Remember(w);
      break;
    default:
      break;
  }
  return false;
}
