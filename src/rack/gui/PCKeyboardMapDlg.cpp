/*
 * Shows 36 piano keys and lets the user give each a typed character, editing the map behind
 * PCKeyMap() in place. The picture keeps the selection and whether the mouse is held, while the
 * window receives the typing, so a press on the picture hands the focus to the window. KeyPress
 * joins the two: it writes a character only while the mouse is down. KeyRect is the single source
 * of the geometry, used for both painting and hit testing. One dialog at a time is kept in
 * g_dialog.
 */
#include "rack/gui/PCKeyboardMapDlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <algorithm>

#include "rack/MidiKeyboard.h"
#include "ui/WindowCaption.h"
#include "ui/gui/ScreenArea.h"
#include "ui/gui/VirtualKeys.h"

namespace {

// A QPointer turns null when the widget is destroyed, so the next ShowPCKeyMapDialog makes a new
// one.
QPointer<TfrmPCKeyMap> g_dialog;
const QColor kHighlight(255, 200, 0);

}  // namespace

TPCKeyMapBox::TPCKeyMapBox(QWidget* parent) : QWidget(parent) {
  setObjectName("pBox");
  setFixedSize(kWidth, kHeight);
  setFocusPolicy(Qt::NoFocus);
}

bool TPCKeyMapBox::IsBlackKey(int index) {
  const int s = index % 12;
  return s == 1 || s == 3 || s == 6 || s == 8 || s == 10;
}

namespace {
// A key's white key: its own, or for a black key the one left of it; counted from the first key.
int WhiteIndex(int index) {
  static constexpr int kWhiteOf[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
  // Seven white keys per octave: index 13 is 7 * 1 + 0 = 7, the same white key as index 12.
  return 7 * (index / 12) + kWhiteOf[index % 12];
}
}  // namespace

// Index 1 has white key 0, so its left edge is 0 + 27 - 8 = 19, and it is 17 wide and 166 - 41 =
// 125 high.
QRect TPCKeyMapBox::KeyRect(int index) {
  const int left = WhiteIndex(index) * kWhiteWidth;
  if (!IsBlackKey(index)) return QRect(left, 0, kWhiteWidth, kHeight);
  // A black key sits on the border after its white key, three quarters high.
  return QRect(left + kWhiteWidth - kBlackWidth / 2, 0, kBlackWidth, kHeight - kHeight / 4);
}

int TPCKeyMapBox::KeyAt(QPoint p) {
  // Black keys lie over the white ones.
  for (int pass = 0; pass < 2; ++pass)
    for (int i = kKeys - 1; i >= 0; --i)
      if (IsBlackKey(i) == (pass == 0) && KeyRect(i).contains(p)) return i;
  // The white keys end at 21 * 27 = 567, so the last 9 pixels of the 576 belong to no key.
  return -1;
}

int TPCKeyMapBox::FirstNote() const { return FirstNoteOf ? FirstNoteOf() : 48; }

QString TPCKeyMapBox::OctaveCaption(int index) const {
  // The note may be negative, and -12 % 12 is also 0 in C++, hence the sign test below. Note 48
  // gives 48 / 12 - 1 = 3, so "C3".
  const int note = FirstNote() + index;
  // Note 60 is C4, as the program names notes everywhere.
  return note >= 0 && note % 12 == 0 ? "C" + QString::number(note / 12 - 1) : QString();
}

void TPCKeyMapBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  QFont labelFont("Arial");
  labelFont.setPixelSize(10);
  QFont octaveFont("Arial");
  octaveFont.setPixelSize(12);
  const QFontMetrics fm(labelFont);
  const TPCKeyMap& map = PCKeyMap();
  // White keys first, the black ones over them.
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < kKeys; ++i) {
      const bool black = IsBlackKey(i);
      if (black != (pass == 1)) continue;
      const QRect r = KeyRect(i);
      const bool lit = MouseHeld && i == Selected;
      p.fillRect(r, lit ? kHighlight : black ? QColor(Qt::black) : QColor(Qt::white));
      p.setPen(Qt::black);
      // The one-pixel pen draws a rectangle's right and bottom lines one pixel outside its size,
      // so it is shrunk to stay inside the key.
      p.drawRect(r.adjusted(0, 0, -1, -1));
      // The label: centred on the key, low on a white key (below the black ones), 3 px inside its edges.
      const QString text = VirtualKeyText(map[static_cast<size_t>(i)]);
      if (!text.isEmpty()) {
        p.setFont(labelFont);
        const int w = fm.horizontalAdvance(text);
        int x = r.left() + r.width() / 2 - w / 2;
        // The left limit is applied last, so a text too wide for the key starts 3 pixels in and
        // runs over on the right.
        x = std::max(r.left() + 3, std::min(x, r.right() - 3 - w));
        const int y = black ? r.bottom() - 14 : r.bottom() - 12;
        p.setPen(black && !lit ? Qt::white : Qt::black);
        // y is the middle of the text; drawText wants the baseline, so half the height is taken
        // off and the ascent added.
        p.drawText(QPoint(x, y - fm.height() / 2 + fm.ascent()), text);
      }
      // Only white keys get a caption. With a first note of 47 the C falls on index 1, a black
      // key, and is left out.
      if (!black && !OctaveCaption(i).isEmpty()) {
        p.setFont(octaveFont);
        p.setPen(Qt::red);
        p.drawText(QPoint(r.left() + 3, r.bottom() - 30), OctaveCaption(i));
      }
    }
}

void TPCKeyMapBox::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  MouseHeld = true;
  const int k = KeyAt(e->position().toPoint());
  if (k >= 0) Selected = k;  // outside every key: the selection stays
  // The picture takes no focus itself; the typed character must reach the window's keyPressEvent.
  if (window()) window()->setFocus();
  update();
}

void TPCKeyMapBox::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  MouseHeld = false;
  update();
}

TfrmPCKeyMap::TfrmPCKeyMap(QWidget* owner) : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint) {
  setObjectName("frmPCKeyMap");
  setWindowTitle(QString::fromStdString(MakeWindowCaption("076", "PC Keyboard Map")));
  setFixedSize(594, 358);
  setFocusPolicy(Qt::StrongFocus);
  auto* caption = new QLabel("Keyboard To MIDI Map", this);
  caption->setGeometry(9, 6, 300, 18);
  pBox = new TPCKeyMapBox(this);
  pBox->move(9, 28);
  const char* help[] = {
      "Hold mouse down on piano key and press  PC keyboard to re-map the piano key*.",
      "*HOLD SHIFT DOWN FOR ALPHA KEYS ( EG: SHIFT-Z and not just \"z\" )",
      "Transpose Up 1 = Right Arrow Key",
      "Transpose Up 12 = Up Arrow Key",
      "Transpose Down 1 = Left Arrow Key",
      "Transpose Down 12 = Down Arrow Key"};
  int y = 200;
  for (const char* t : help) {
    auto* l = new QLabel(t, this);
    l->setGeometry(9, y, 576, 16);
    y += 16;
  }
  auto* note = new QLabel(
      "The PC keyboard can be played in the synth, sampler, plugin panels, VST panels, plugin builder, sequencer and "
      "clip editor. Use the arrow keys for transposing the pitch of the keyboard.",
      this);
  note->setWordWrap(true);
  // Six help lines end at 200 + 6 * 16 = 296, so the note starts at 298 and is 56 high, down to
  // 354.
  note->setGeometry(9, y + 2, 576, 354 - y - 2);
  QuickButton3 = new QPushButton("Defaults", this);
  QuickButton3->setGeometry(500, 1, 84, 25);
  QuickButton3->setFocusPolicy(Qt::NoFocus);
  connect(QuickButton3, &QPushButton::clicked, this, [this] {
    SetDefaultPCKeyMap(PCKeyMap());
    pBox->update();
  });
}

void TfrmPCKeyMap::KeyPress(QChar c) {
  if (!pBox->MouseHeld || pBox->Selected < 0 || pBox->Selected >= TPCKeyMapBox::kKeys) return;
  const char16_t code = c.unicode();
  if (code == 0 || code > 0xFF) return;  // one byte, as the map stores typed characters
  PCKeyMap()[static_cast<size_t>(pBox->Selected)] = static_cast<uint16_t>(code);
  pBox->update();
}

void TfrmPCKeyMap::keyPressEvent(QKeyEvent* e) {
  // Keys that produce no text, such as Shift alone, change nothing; of a longer text only the
  // first character counts.
  if (!e->text().isEmpty()) KeyPress(e->text().at(0));
  e->accept();
}

TfrmPCKeyMap* ShowPCKeyMapDialog(QWidget* owner) {
  if (!g_dialog) {
    // Owned by the program's main window where none is given, so it lives as long as the program.
    if (!owner)
      for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w)) owner = w;
    g_dialog = new TfrmPCKeyMap(owner);
    // With an owner, closing only hides the dialog and the next call shows it again. Without one,
    // nothing else would delete it, so it goes on close.
    if (!owner) g_dialog->setAttribute(Qt::WA_DeleteOnClose);
    CentreOnScreen(*g_dialog, owner);
  }
  g_dialog->show();
  g_dialog->raise();
  g_dialog->activateWindow();
  return g_dialog;
}

TfrmPCKeyMap* PCKeyMapDialog() { return g_dialog; }
