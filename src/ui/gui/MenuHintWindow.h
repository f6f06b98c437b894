#pragma once
// A small hint next to the pointer while the user moves through a window's
// menus: the hovered item's hint appears after a short pause and goes away
// by itself, or as soon as another item is hovered.

#include <QPointer>
#include <QString>
#include <QWidget>

class QAction;
class QMenu;
class QMenuBar;
class QTimer;

class TMenuHintWindow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kShowDelayMs = 600;
  static constexpr int kHideDelayMs = 5000;  // counted from the hover, like the show delay

  explicit TMenuHintWindow(QWidget* owner = nullptr);
  ~TMenuHintWindow() override;

  // The hovered item (null: the pointer is on no item, or the menus closed).
  void ActivateMenuHint(QAction* item);
  // Show timer: the current item's hint at the pointer, once per hover.
  void ShowMenuHint();
  // Hide timer, and the first step of every activation.
  void HideMenuHint();

  QAction* CurrentItem() const { return FItem; }
  QString HintText() const { return FText; }
  QTimer* ShowTimer() const { return FShowTimer; }
  QTimer* HideTimer() const { return FHideTimer; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QPointer<QAction> FItem;
  QString FText;
  QTimer* FShowTimer;
  QTimer* FHideTimer;
};

// Hands every menu of the bar (and the submenus met later) to the hint window.
void AttachMenuHints(QMenuBar* bar, TMenuHintWindow* hints);
