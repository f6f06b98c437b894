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
#include <functional>

class QPushButton;

// The piano picture: 36 keys, three octaves of 21 white keys with the black
// keys over their borders.
class TPCKeyMapBox : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 576, kHeight = 166, kKeys = 36;
  static constexpr int kWhiteWidth = 27, kBlackWidth = 17;
  explicit TPCKeyMapBox(QWidget* parent = nullptr);
  // Key i's rectangle: a white key full high, a black one three quarters high over the border after its white key.
  static QRect KeyRect(int index);
  static bool IsBlackKey(int index);
  // The key at the point (a black key before the white one under it), or -1.
  static int KeyAt(QPoint p);
  // "C" and the octave on each key that plays a C now, else empty.
  QString OctaveCaption(int index) const;
  // The note the first key plays now (the rack keyboard's octave and
  // transpose, set by the program); note 48 when unset.
  static inline std::function<int()> FirstNoteOf;

  bool MouseHeld = false;
  int Selected = 0;

 protected:
  int FirstNote() const;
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
