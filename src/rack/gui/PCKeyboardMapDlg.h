#pragma once
// "PC Keyboard Map": a picture of 36 piano keys, each labelled with the
// computer key that plays it. Holding the mouse on a piano key and typing a
// character gives that key the character's code; "Defaults" restores the
// default layout. Edits go straight into the program-wide map, which the
// program saves at shut-down. One instance in the program, not modal.
//
// GUI thread only.

#include <QRect>
#include <QWidget>
#include <array>

class QPushButton;

// The piano picture: 36 columns of 16 pixels.
class TPCKeyMapBox : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 576, kHeight = 166, kColumn = 16, kKeys = 36;
  explicit TPCKeyMapBox(QWidget* parent = nullptr);
  // Key i's rectangle: its column, a black key ending a quarter above the bottom.
  static QRect KeyRect(int index);
  static bool IsBlackKey(int index);
  // The highest key whose rectangle holds the point, or -1.
  static int KeyAt(QPoint p);

  bool MouseHeld = false;
  int Selected = 0;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
};

class TfrmPCKeyMap : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmPCKeyMap(QWidget* owner = nullptr);
  TPCKeyMapBox* pBox = nullptr;
  QPushButton* QuickButton3 = nullptr;  // "Defaults"
  // A typed character while the mouse holds a key: its code (one byte) to that key.
  void KeyPress(QChar c);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};

// Shows the program's one key map dialog, making it (owned by owner) on first use.
TfrmPCKeyMap* ShowPCKeyMapDialog(QWidget* owner = nullptr);
// The dialog, when it exists.
TfrmPCKeyMap* PCKeyMapDialog();
