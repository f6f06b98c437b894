#pragma once
// "Virtual MIDI Keyboard": the computer keyboard as a MIDI keyboard with its
// own velocity, octave and transpose, controller sliders (two assignable
// utilities, pitch bend, velocity, channel aftertouch), an XY pad driving two
// assignable controllers, and commands that reset controllers or silence
// sound. Its events go to the active track, the sampler editor or the rack's
// active card. One instance in the program.
//
// GUI thread. A key ends the note it started, wherever the octave,
// transpose or destination moved meanwhile; every held note ends when the
// window loses the focus or closes; auto-repeat plays nothing.

#include <QWidget>
#include <array>
#include <functional>

#include "rack/MidiKeyboard.h"
#include "rack/OnScreenKeyboard.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QSlider;
class QToolButton;
class TSequencer;
class TSynth;

// The XY pad: a press and drag with the left button sends both axes.
class TKeyboardXYPad : public QWidget {
  Q_OBJECT
 public:
  explicit TKeyboardXYPad(QWidget* parent = nullptr);
  double XFraction = 0.0, YFraction = 0.0;
  std::function<void()> OnMove;  // after the fractions changed

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  int Button_ = 2;  // 2: no button down
};

// The keyboard picture: 35 semitones in columns of width / 34.
class TKeyboardPicture : public QWidget {
  Q_OBJECT
 public:
  TKeyboardPicture(const TauMidiKeyboard& keys, QWidget* parent = nullptr);
  // The octave number shown on column 0, 12 or 24 (column / 12 added).
  static int LabelOctave(int octave, int transpose, int column);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  const TauMidiKeyboard& Keys_;
};

// What the window asks of the program; a command without its routine is disabled.
struct TKeyboardWindowLinks {
  std::function<void(int32_t)> ShowHelp;  // a help topic by context
};
TKeyboardWindowLinks& KeyboardWindowLinks();

class TAForm_Keyboard : public QWidget, private TMidiKeyboardSink {
  Q_OBJECT
 public:
  static constexpr int kHelpContext = 1044;
  // sequencer null: the current project's; rack null: the sequencer's.
  TAForm_Keyboard(TSequencer* sequencer, QWidget* owner = nullptr, TSynth* rack = nullptr);
  ~TAForm_Keyboard() override;

  // The labels, channel checks and "Auto" from the settings and destination.
  void RefreshLabels();
  // The four assignments from "KBDX", then the labels.
  void ReadAssignments();
  // A key of the window; true when it was a note or control key. Repeats play nothing.
  void KeyDown(uint16_t virtualKey);
  void KeyUp(uint16_t virtualKey);
  // Every held note ends (at the destination it started at).
  void ReleaseAll();
  // One message to the destination of the moment.
  void SendMessage(int32_t status, int32_t data1, int32_t data2);
  void SetDestination(int32_t destination);
  // A pick from the controller menu for the assignment button that opened it.
  void AssignController(int32_t button, int32_t number);

  const TauMidiKeyboard& Keys() const { return Keys_; }
  const std::array<TKbdController, 4>& Assignments() const { return Assign_; }
  int32_t Velocity() const { return Velocity_; }

  QMenuBar* Menu = nullptr;
  QMenu *mnEdit = nullptr, *mnChannel = nullptr, *mnControllers = nullptr, *mnOutput = nullptr, *mnHelp = nullptr;
  QMenu* pmCC = nullptr;
  QAction *actAuto = nullptr, *actOptions = nullptr, *actAllOff = nullptr, *actAllSoundOff = nullptr,
          *actResetAll = nullptr, *actKeyMap = nullptr, *actUsing = nullptr, *actClose = nullptr;
  std::array<QAction*, 16> actChannel{};
  QLabel *lblT = nullptr, *lblB = nullptr, *lblDest = nullptr, *lblUTilCC = nullptr, *lblUtil2CC = nullptr,
         *lblXYX = nullptr, *lblXYY = nullptr;
  QSlider *tbModCC = nullptr, *tbUtil2CC = nullptr, *tbPitchBend = nullptr, *tbVel = nullptr, *tbChanAft = nullptr;
  std::array<QToolButton*, 4> AssignButtons{};  // "...", "...", "X", "Y" (tags 0..3)
  TKeyboardPicture* p = nullptr;
  TKeyboardXYPad* pbXY = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void changeEvent(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void KeyboardNoteOn(int16_t note, int16_t velocity) override;
  void KeyboardNoteOff(int16_t note) override;
  void SendAssigned(int32_t which, int32_t position);
  void BuildMenus();
  void ShowControllerMenu(int32_t button);

  TKeyboardRoute Route_;
  TauMidiKeyboard Keys_;
  std::array<TKbdController, 4> Assign_{};
  std::array<int8_t, 128> NoteDestination_{};
  int32_t Velocity_ = 100;
  int32_t MenuButton_ = 0;
  bool Closing_ = false;
};

// Shows the program's one keyboard window, making it on first use for the
// sequencer (owned by owner).
TAForm_Keyboard* ShowVirtualKeyboard(TSequencer* sequencer, QWidget* owner = nullptr);
// The window, while it exists.
TAForm_Keyboard* VirtualKeyboardWindow();
