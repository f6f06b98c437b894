/*
 * Plays notes and controllers from the computer keyboard, sliders, an XY pad and menus, and sends
 * them through Route_. Key events become virtual key codes for Keys_, which holds the octave and
 * transpose; notes come back through KeyboardNoteOn and KeyboardNoteOff. Assign_ is a cached copy
 * of the stored controller assignments, so whoever changes those calls ReadAssignments afterwards.
 * RefreshLabels is the one place that brings captions, check marks and the picture in line with
 * the state. Held keys are released on loss of focus or activation, on close and on destruction,
 * so that no note is left sounding.
 */
#include "rack/gui/PCKeyboardWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSlider>
#include <QToolButton>
#include <cmath>

#include "base/GlobalSettings.h"
#include "base/MidiStatus.h"
#include "rack/gui/KeyboardSettingsDlg.h"
#include "rack/gui/PCKeyboardMapDlg.h"
#include "song/MidiHelpers.h"
#include "ui/WindowCaption.h"
#include "ui/gui/ScreenArea.h"
#include "ui/gui/VirtualKeys.h"

namespace {

constexpr const char* kKeyboardSection = "KEYBOARD";
constexpr int kFormWidth = 654, kFormHeight = 168, kMenuHeight = 22;
QPointer<TAForm_Keyboard> g_keyboard;

QLabel* WhiteLabel(QWidget* parent, const QString& text, int x, int y, int w) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(x, y, w, 16);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, Qt::white);
  l->setPalette(pal);
  return l;
}

QSlider* Slider(QWidget* parent, int minimum, int maximum, int x, int y) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setRange(minimum, maximum);
  s->setGeometry(x, y, 190, 16);
  s->setFocusPolicy(Qt::NoFocus);  // keys play notes, they never move a slider
  return s;
}

bool IsBlack(int semitone) {
  // A C++ remainder keeps the sign, so 12 is added first: -1 becomes 11 and not -1.
  const int s = ((semitone % 12) + 12) % 12;
  return s == 1 || s == 3 || s == 6 || s == 8 || s == 10;
}

}  // namespace

// The links live in a function static, so they can be set before a window exists and are shared by
// each window made later.
TKeyboardWindowLinks& KeyboardWindowLinks() {
  static TKeyboardWindowLinks links;
  return links;
}

// ---- the XY pad ----------------------------------------------------------------------------

TKeyboardXYPad::TKeyboardXYPad(QWidget* parent) : QWidget(parent) {
  setObjectName("pbXY");
  setFixedSize(105, 103);
}

void TKeyboardXYPad::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.setPen(Qt::black);
  const int x = static_cast<int>(std::nearbyint(width() * XFraction));
  // YFraction counts from the bottom while widget coordinates count from the top: 0.25 on a height
  // of 103 gives 77.25, drawn at 77.
  const int y = static_cast<int>(std::nearbyint((1.0 - YFraction) * height()));
  p.drawLine(x, 0, x, height());
  p.drawLine(0, y, width(), y);
}

void TKeyboardXYPad::mousePressEvent(QMouseEvent* e) {
  // Button_ is 2 while no press is active, 1 for a left press and 0 for another button. A second
  // press during the first is ignored.
  if (Button_ != 2) return;
  Button_ = e->button() == Qt::LeftButton ? 1 : 0;
  if (Button_ == 1) update();
}

void TKeyboardXYPad::mouseMoveEvent(QMouseEvent* e) {
  if (Button_ != 1) return;
  const QPoint at = e->position().toPoint();
  // The fractions must be updated before OnMove runs, because the window's handler reads them from
  // the pad.
  PadFractions(at.x(), at.y(), width(), XFraction, YFraction);
  if (OnMove) OnMove();
  update();
}

// Any button's release ends the drag, also when the left button is still down.
void TKeyboardXYPad::mouseReleaseEvent(QMouseEvent*) { Button_ = 2; }

// ---- the keyboard picture ----------------------------------------------------------------------

TKeyboardPicture::TKeyboardPicture(const TauMidiKeyboard& keys, QWidget* parent) : QWidget(parent), Keys_(keys) {
  setObjectName("p");
}

// Octave 4, transpose -3 and column 24 give 4 + 2 = 6, less one for the negative transpose: 5. The
// step down is skipped at -2 or below, and a transpose of a full 12 adds one octave.
int TKeyboardPicture::LabelOctave(int octave, int transpose, int column) {
  int n = octave + column / 12;
  if (transpose < 0 && n > -2) --n;
  if (transpose == 12) ++n;
  return n;
}

void TKeyboardPicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(240, 240, 232));
  // The columns are semitones of equal width, not white keys: at 510 pixels each is 510 / 34 = 15
  // wide.
  const int w = width() / 34, h = height();
  // Narrower than 34 pixels, the columns would be zero wide and all fall on x = 0.
  if (w <= 0) return;
  QFont small = font();
  small.setPixelSize(8);
  p.setFont(small);
  for (int i = 0; i <= 34; ++i) {
    const int x = i * w;
    p.setPen(Qt::black);
    if (IsBlack(i)) {
      // The line under a black key parts the two white keys beside it. It is drawn first, so the
      // black body covers its upper three quarters.
      p.drawLine(x + w / 2, 0, x + w / 2, h);
      p.fillRect(QRect(x, 0, w, h - h / 4), QColor(32, 32, 32));
    }
    // Columns 0 and 5 of an octave, C and F, have no black key before them, so their left border
    // needs a line of its own.
    if (i % 12 == 0 || i % 12 == 5) p.drawLine(x, 0, x, h);
    if (i == 0 || i == 12 || i == 24) {
      const QString text = QString::fromStdString(NoteNameOf(Keys_.Transpose())) +
                           QString::number(LabelOctave(Keys_.Octave(), Keys_.Transpose(), i));
      p.setPen(QColor(0, 0, 160));
      p.drawText(QPoint(x + 1, h - 1 - h / 6 + p.fontMetrics().ascent()), text);
    }
  }
  p.setPen(Qt::black);
  p.drawLine(width() - 1, 0, width() - 1, h);
}

// ---- the window ---------------------------------------------------------------------------------

TAForm_Keyboard::TAForm_Keyboard(TSequencer* sequencer, QWidget* owner, TSynth* rack)
    : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint), Route_(sequencer, rack), Keys_(this) {
  setObjectName("AForm_Keyboard");
  // Closing destroys the window, so what must outlast it is saved in closeEvent.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromStdString(MakeWindowCaption("", "Virtual MIDI Keyboard")));
  setFixedSize(kFormWidth, kFormHeight + kMenuHeight);
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
  // Gives each note a valid destination from the start, before any note-on has recorded one.
  NoteDestination_.fill(static_cast<int8_t>(kKeyboardToTrack));

  const int top = kMenuHeight + 4;
  lblT = WhiteLabel(this, "", 8, top, 150);
  lblB = WhiteLabel(this, "", 8, top + 18, 150);
  lblDest = WhiteLabel(this, "", 8, top + 36, 160);
  struct TRow {
    QLabel** Label;
    QSlider** Slider;
    const char* Caption;
    int Min, Max;
  };
  // Rows with a label pointer have an empty caption here, because RefreshLabels writes it from the
  // assignment; the others keep their fixed text.
  const TRow rows[] = {{&lblUTilCC, &tbModCC, "", 0, 127},
                       {&lblUtil2CC, &tbUtil2CC, "", 0, 127},
                       {nullptr, &tbPitchBend, "Pitchbend", -8192, 8191},
                       {nullptr, &tbVel, "Velocity", 0, 127},
                       {nullptr, &tbChanAft, "ChanAft", 0, 127}};
  int y = top;
  for (const TRow& r : rows) {
    QLabel* l = WhiteLabel(this, r.Caption, 172, y, 116);
    if (r.Label) *r.Label = l;
    *r.Slider = Slider(this, r.Min, r.Max, 290, y);
    y += 19;
  }
  tbModCC->setObjectName("tbModCC");
  tbUtil2CC->setObjectName("tbUtil2CC");
  tbPitchBend->setObjectName("tbPitchBend");
  tbVel->setObjectName("tbVel");
  tbChanAft->setObjectName("tbChanAft");
  // The tag is both the index in AssignButtons and the assignment that the controller menu
  // changes, so the two must stay in the same order.
  auto button = [this](const char* caption, int tag, int x, int yy) {
    auto* b = new QToolButton(this);
    b->setText(caption);
    b->setGeometry(x, yy, 24, 16);
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QToolButton::clicked, this, [this, tag] { ShowControllerMenu(tag); });
    AssignButtons[static_cast<size_t>(tag)] = b;
  };
  button("...", 0, 484, top);
  button("...", 1, 484, top + 19);
  p = new TKeyboardPicture(Keys_, this);
  // With top at 26 the picture starts at 126 and is 168 + 22 - 26 - 104 = 60 high, leaving 4
  // pixels below it.
  p->setGeometry(8, top + 100, 510, kFormHeight + kMenuHeight - top - 104);
  pbXY = new TKeyboardXYPad(this);
  pbXY->move(522, top);
  lblXYX = WhiteLabel(this, "", 522, top + 106, 102);
  lblXYY = WhiteLabel(this, "", 522, top + 124, 102);
  button("X", 2, 626, top + 106);
  button("Y", 3, 626, top + 124);

  connect(tbModCC, &QSlider::valueChanged, this, [this](int v) { SendAssigned(kAssignUtil1, v); });
  connect(tbUtil2CC, &QSlider::valueChanged, this, [this](int v) { SendAssigned(kAssignUtil2, v); });
  connect(tbPitchBend, &QSlider::valueChanged, this, [this](int v) { SendMessage(midi::kPitchBend, 0, v); });
  // Velocity sends nothing by itself; the value is used by the next note-on.
  connect(tbVel, &QSlider::valueChanged, this, [this](int v) { Velocity_ = v; });
  connect(tbChanAft, &QSlider::valueChanged, this, [this](int v) { SendMessage(midi::kChannelPressure, v, 0); });
  // The window sees the slider's mouse events first and replaces its dragging, see eventFilter.
  tbPitchBend->installEventFilter(this);
  // Each move sends both axes, X before Y, even when only one has changed. The assignments are
  // read at the time of the move, so a new one applies without reconnecting.
  pbXY->OnMove = [this] {
    const TKbdController& x = Assign_[kAssignX];
    const TKbdController& yc = Assign_[kAssignY];
    SendMessage(x.Status, x.Number, static_cast<int32_t>(std::nearbyint(x.Range * pbXY->XFraction)));
    SendMessage(yc.Status, yc.Number, static_cast<int32_t>(std::nearbyint(yc.Range * pbXY->YFraction)));
  };

  // Has to come before ReadAssignments, whose RefreshLabels uses the channel and Auto actions made
  // here.
  BuildMenus();
  // From the settings: velocity, aftertouch (set before the sliders send).
  {
    const QSignalBlocker a(tbVel), b(tbChanAft);
    // The signals are blocked, so Velocity_ is set by hand. A stored value outside the range is
    // pulled in: 200 becomes 127.
    Velocity_ = std::clamp(ReadGlobalInt(kKeyboardSection, "VELOCITY", 100), 0, 127);
    tbVel->setValue(Velocity_);
    tbChanAft->setValue(std::clamp(ReadGlobalInt(kKeyboardSection, "CHANAFT", 0), 0, 127));
  }
  // This callback is shared by the program and captures the window, so the destructor has to clear
  // it.
  KeyboardDestinationChanged() = [this] { RefreshLabels(); };
  ReadAssignments();
}

TAForm_Keyboard::~TAForm_Keyboard() {
  Closing_ = true;
  // Done in the destructor's body, while Keys_ and Route_ still exist to send the note-offs.
  ReleaseAll();
  KeyboardDestinationChanged() = nullptr;
  // The comparison leaves the pointer alone when it already refers to another window.
  if (g_keyboard == this) g_keyboard = nullptr;
}

void TAForm_Keyboard::BuildMenus() {
  Menu = new QMenuBar(this);
  Menu->setGeometry(0, 0, kFormWidth, kMenuHeight);
  actClose = Menu->addAction("Close");
  actClose->setShortcut(QKeySequence("Ctrl+X"));
  connect(actClose, &QAction::triggered, this, [this] { close(); });
  addAction(actClose);
  mnEdit = Menu->addMenu("&Edit");
  struct TEditItem {
    const char* Caption;
    const char* Hint;
    uint16_t Key;
  };
  // The text after the tab is only displayed. No shortcut is set, so the arrow keys still arrive
  // in keyPressEvent.
  const TEditItem edits[] = {{"Octave &Up\tUp", "Tune keyboard one octave higher", vk::Up},
                             {"Octave &Down\tDown", "Tune keyboard one octave lower", vk::Down},
                             {"&Transpose Up\tRight", "Tune keyboard one semi-tone higher", vk::Right},
                             {"T&ranspose Down\tLeft", "Tune keyboard one semi-tone lower", vk::Left}};
  for (const TEditItem& e : edits) {
    QAction* a = mnEdit->addAction(e.Caption);
    a->setStatusTip(e.Hint);
    a->setToolTip(e.Hint);
    // Goes through KeyDown like the real arrow key, so the limits and the label refresh are the
    // same for both.
    connect(a, &QAction::triggered, this, [this, key = e.Key] { KeyDown(key); });
  }
  mnChannel = Menu->addMenu("&Channel");
  // The channel can change outside this window, so the check marks are read afresh each time the
  // menu opens.
  connect(mnChannel, &QMenu::aboutToShow, this, [this] { RefreshLabels(); });
  for (int i = 0; i < 16; ++i) {
    QAction* a = mnChannel->addAction(QString::number(i + 1));
    a->setCheckable(true);
    a->setData(i + 1);
    connect(a, &QAction::triggered, this, [this, i] {
      // The stored channel counts from 0 and the caption from 1: item "10" stores 9.
      WritePCKeyboardChannel(static_cast<int16_t>(i));
      // A click toggles a checkable action, so choosing the current channel would uncheck it; the
      // refresh sets the mark again.
      RefreshLabels();
    });
    actChannel[static_cast<size_t>(i)] = a;
  }
  mnControllers = Menu->addMenu("Controllers");
  actOptions = mnControllers->addAction("Options");
  connect(actOptions, &QAction::triggered, this, [this] {
    TfrmKeyboardSettings dialog(this);
    dialog.LoadSettings();
    // A cancelled dialog has put the stored values back, so the cached assignments still match and
    // need no reading.
    if (dialog.exec() == QDialog::Accepted) ReadAssignments();
  });
  actResetAll = mnControllers->addAction("All Controllers Off");
  connect(actResetAll, &QAction::triggered, this,
          [this] { SendMessage(midi::kControlChange, midi::kCcResetAllControllers, 0); });
  actAllSoundOff = mnControllers->addAction("All Sound Off");
  connect(actAllSoundOff, &QAction::triggered, this,
          [this] { SendMessage(midi::kControlChange, midi::kCcAllSoundOff, 0); });
  actAllOff = mnControllers->addAction("All Off");
  connect(actAllOff, &QAction::triggered, this, [this] {
    SendMessage(midi::kControlChange, midi::kCcAllSoundOff, 0);
    SendMessage(midi::kControlChange, midi::kCcResetAllControllers, 0);
  });
  mnOutput = Menu->addMenu("Output");
  for (auto [caption, tag] : {std::pair{"Active track", kKeyboardToTrack}, std::pair{"Sampler", kKeyboardToSampler},
                              std::pair{"Synth", kKeyboardToSynth}}) {
    QAction* a = mnOutput->addAction(caption);
    a->setData(tag);
    connect(a, &QAction::triggered, this, [this, tag] { SetDestination(tag); });
  }
  mnOutput->addSeparator();
  actAuto = mnOutput->addAction("Auto");
  actAuto->setCheckable(true);
  connect(actAuto, &QAction::triggered, this, [this](bool on) {
    SetKeyboardOutputAuto(on);
    RefreshLabels();
  });
  mnHelp = Menu->addMenu("&Help");
  actUsing = mnHelp->addAction("Using the &Keyboard tool");
  connect(actUsing, &QAction::triggered, this, [] {
    if (KeyboardWindowLinks().ShowHelp) KeyboardWindowLinks().ShowHelp(kHelpContext);
  });
  connect(mnHelp, &QMenu::aboutToShow, this, [this] {
    // ShowHelp may be set after the window was built, so the item is enabled or disabled again at
    // each opening.
    actUsing->setEnabled(static_cast<bool>(KeyboardWindowLinks().ShowHelp));
  });
  actUsing->setEnabled(static_cast<bool>(KeyboardWindowLinks().ShowHelp));
  actKeyMap = mnHelp->addAction("PC Keyboard Map");
  // The map dialog belongs to this window's parent, since this window is deleted on close and
  // would take a child with it.
  connect(actKeyMap, &QAction::triggered, this, [this] { ShowPCKeyMapDialog(parentWidget()); });
  pmCC = new QMenu(this);
  // Stops at 119, because controller numbers 120 to 127 are MIDI's channel mode messages.
  for (int i = 0; i < 120; ++i) {
    const std::string name = ControllerName(i);
    QAction* a = pmCC->addAction(QString::number(i) + (name.empty() ? QString() : "-" + QString::fromStdString(name)));
    a->setData(i);
    // One menu serves four buttons, so the button is read from MenuButton_ when an item is chosen
    // and not captured here.
    connect(a, &QAction::triggered, this, [this, i] { AssignController(MenuButton_, i); });
  }
}

void TAForm_Keyboard::ShowControllerMenu(int32_t button) {
  // Must be set before the menu opens: the chosen item assigns to this button.
  MenuButton_ = button;
  QToolButton* b = AssignButtons[static_cast<size_t>(button)];
  pmCC->popup(b->mapToGlobal(QPoint(0, b->height())));
}

// The assignment is stored first and then read back, so Assign_ and the captions show what the
// settings hold.
void TAForm_Keyboard::AssignController(int32_t button, int32_t number) {
  StoreKbdAssignment(button, 0, number);
  ReadAssignments();
}

void TAForm_Keyboard::ReadAssignments() {
  Assign_ = ReadKbdAssignments();
  RefreshLabels();
}

void TAForm_Keyboard::RefreshLabels() {
  ReadPCKeyboardChannel();
  const int channel = PCKeyboardChannel();
  // setChecked does not emit triggered, so refreshing the marks never writes the channel back.
  for (size_t i = 0; i < actChannel.size(); ++i) actChannel[i]->setChecked(static_cast<int>(i) == channel);
  lblDest->setText(QString::fromStdString(DestinationLabel(KeyboardDestination())));
  lblUTilCC->setText(QString::fromStdString(UtilityLabel(Assign_[kAssignUtil1])));
  lblUtil2CC->setText(QString::fromStdString(UtilityLabel(Assign_[kAssignUtil2])));
  lblXYX->setText(QString::fromStdString(AxisLabel('X', Assign_[kAssignX])));
  lblXYY->setText(QString::fromStdString(AxisLabel('Y', Assign_[kAssignY])));
  lblT->setText("Transpose " + QString::number(Keys_.Transpose()));
  lblB->setText("Base Octave " + QString::number(Keys_.Octave()));
  actAuto->setChecked(KeyboardOutputAuto());
  // The octave names painted on the picture depend on the transpose and octave, so it is redrawn
  // with the labels.
  p->update();
}

// Notes already held keep the destination they were started with; only new ones use this.
void TAForm_Keyboard::SetDestination(int32_t destination) {
  KeyboardDestination() = destination;
  RefreshLabels();
}

void TAForm_Keyboard::SendMessage(int32_t status, int32_t data1, int32_t data2) {
  Route_.SendMessage(status, data1, data2);
}

void TAForm_Keyboard::SendAssigned(int32_t which, int32_t position) {
  const TKbdController& c = Assign_[static_cast<size_t>(which)];
  const int32_t value = KbdControllerValue(position, c.Range);
  // Channel aftertouch carries its value in the first data byte.
  if (c.Status == midi::kChannelPressure) SendMessage(c.Status, value, 0);
  else SendMessage(c.Status, c.Number, value);
}

// The velocity passed in is ignored in favour of the slider's.
void TAForm_Keyboard::KeyboardNoteOn(int16_t note, int16_t) {
  const int32_t d = KeyboardDestination();
  // Remembers where the note went, so its note-off follows even if the destination changes
  // meanwhile: a note begun on the sampler ends there after a switch to the synth. The note
  // indexes the table and must not be negative.
  NoteDestination_[static_cast<size_t>(note)] = static_cast<int8_t>(d);
  Route_.NoteOn(note, Velocity_, d);
}

void TAForm_Keyboard::KeyboardNoteOff(int16_t note) { Route_.NoteOff(note, NoteDestination_[static_cast<size_t>(note)]); }

void TAForm_Keyboard::KeyDown(uint16_t virtualKey) {
  // The arrow keys change these two inside Keys_, so comparing before and after tells whether the
  // labels need a refresh; ordinary note keys skip it.
  const int8_t octave = Keys_.Octave(), transpose = Keys_.Transpose();
  Keys_.KeyDown(TKeyMessage{virtualKey, 0});
  if (Keys_.Octave() != octave || Keys_.Transpose() != transpose) RefreshLabels();
}

void TAForm_Keyboard::KeyUp(uint16_t virtualKey) { Keys_.KeyUp(TKeyMessage{virtualKey, 0}); }

void TAForm_Keyboard::ReleaseAll() { Keys_.ReleaseAll(); }

void TAForm_Keyboard::keyPressEvent(QKeyEvent* e) {
  e->accept();  // every key is the keyboard's
  // A held key repeats its press event, which must not count as a new key-down.
  if (e->isAutoRepeat()) return;
  // A key without a virtual code gives 0 and is dropped.
  if (const uint16_t k = VirtualKey(e->key())) KeyDown(k);
}

void TAForm_Keyboard::keyReleaseEvent(QKeyEvent* e) {
  e->accept();
  // Auto-repeat can also deliver release events while the key is still down; acting on them would
  // cut the held note.
  if (e->isAutoRepeat()) return;
  if (const uint16_t k = VirtualKey(e->key())) KeyUp(k);
}

void TAForm_Keyboard::focusOutEvent(QFocusEvent* e) {
  // Key-ups of keys still held would go to another window.
  ReleaseAll();
  QWidget::focusOutEvent(e);
}

void TAForm_Keyboard::changeEvent(QEvent* e) {
  // Covers the window losing activation, where the key-ups would also go elsewhere.
  if (e->type() == QEvent::ActivationChange && !isActiveWindow()) ReleaseAll();
  QWidget::changeEvent(e);
}

void TAForm_Keyboard::closeEvent(QCloseEvent* e) {
  ReleaseAll();
  WriteGlobalInt(kKeyboardSection, "VELOCITY", Velocity_);
  WriteGlobalInt(kKeyboardSection, "CHANAFT", tbChanAft->value());
  // The deletion follows later, from the event loop. Clearing the pointer now makes a
  // ShowVirtualKeyboard call in between build a new window instead of showing the closing one.
  if (g_keyboard == this) g_keyboard = nullptr;
  e->accept();
}

bool TAForm_Keyboard::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tbPitchBend) {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* m = static_cast<QMouseEvent*>(event);
      // At least 1, so the division below cannot be by zero.
      const double w = std::max(1, tbPitchBend->width());
      // The bend jumps to the clicked place: on a width of 190, x = 0 gives -8192, x = 95 gives
      // -0.5, rounded to 0, and x = 190 gives 8191.
      tbPitchBend->setValue(static_cast<int>(std::nearbyint(m->position().x() / w * 16383 - 8192)));
      return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
      // Letting go springs back to the centre, and the value change sends that bend as well.
      tbPitchBend->setValue(0);
      return true;
    }
    // Moves are swallowed, so the slider does not drag and the bend holds its pressed value until
    // the release.
    if (event->type() == QEvent::MouseMove) return true;
  }
  return QWidget::eventFilter(watched, event);
}

// A window that is already open is only brought to the front; it keeps the sequencer and owner it
// was made with.
TAForm_Keyboard* ShowVirtualKeyboard(TSequencer* sequencer, QWidget* owner) {
  if (!g_keyboard) {
    g_keyboard = new TAForm_Keyboard(sequencer, owner);
    CentreOnScreen(*g_keyboard, owner);
  }
  g_keyboard->show();
  g_keyboard->raise();
  g_keyboard->activateWindow();
  // Keys play through the window's own keyPressEvent, so the window itself needs the focus.
  g_keyboard->setFocus();
  return g_keyboard;
}

// Null while no keyboard window is open, so the caller has to check.
TAForm_Keyboard* VirtualKeyboardWindow() { return g_keyboard; }
