#pragma once
// Keeps the program's windows on the screen: each top-level window opens inside
// the screen's available geometry, below the main strip (the transport stays
// visible), and a window shown again comes back where it was last, also after
// a restart (its place is kept in the settings by the window's object name).
// A window with the property "ownPlace" set (one of many of a name, each
// placed by its owner) is only kept on the screen.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

class QWidget;

class TWindowPlacement : public QObject {
 public:
  // Watches every window of the application; `strip` is the main window (never moved here).
  explicit TWindowPlacement(QWidget* strip);
  ~TWindowPlacement() override;

  // The place of a window of frame `frame` in `area`: moved in, then shrunk to fit.
  static QRect FitInto(const QRect& frame, const QRect& area);
  // Where windows may go now: the screen's available geometry below the strip
  // (the whole available geometry when too little is left below it).
  QRect WindowArea(const QWidget* window) const;
  // Places one window now (the filter does it once each time a window is shown).
  void Place(QWidget* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static bool Watched(const QWidget* w);
  void Remember(QWidget* window);
  QPointer<QWidget> Strip_;
  bool Placing_ = false;
};
