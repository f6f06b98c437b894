/*
 * Drives the numeric edit field through its inner edit, its step buttons and direct calls, then
 * checks value, shown text and change events. Typed text either passes the key filter one
 * character at a time or is set whole and committed by a focus-out event. Events are sent
 * synchronously, so each result can be read on the next line. The repeat steps are run by hand
 * instead of waiting for the timer. Each test builds its own fields, so no value carries over.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>

#include "ui/QuickLook.h"
#include "ui/gui/AudioEdit.h"
#include "ui/gui/GraphicsX.h"
#include "ui/gui/QuickCtrls1.h"
#include "ui/gui/QuickGlobalControls.h"

namespace {

// sendEvent delivers before it returns, so the event can live on the stack, and the widget needs
// neither focus nor a visible window.
void SendKey(QWidget* w, QEvent::Type type, int key, Qt::KeyboardModifiers mods, const QString& text = {}) {
  QKeyEvent e(type, key, mods, text);
  QApplication::sendEvent(w, &e);
}

// The key code stays 0 because the filter is exercised through the event's text; press and release
// are paired as on a real keyboard.
void Type(TAudioEdit& a, const QString& text) {
  for (QChar c : text) {
    SendKey(a.Edit(), QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    SendKey(a.Edit(), QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
  }
}

// Commits text as leaving the field does.
void Commit(TAudioEdit& a, const QString& text) {
  // setText sends no key events, so texts the typing filter would drop, such as "1e3", still reach
  // the parser.
  a.Edit()->setText(text);
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(a.Edit(), &out);
}

}  // namespace

TEST(AudioEditTest, ParseTable) {
  struct Case {
    TAudioEditKind Kind;
    // Value before the commit. It is also the expected result where the text is refused, as "7."
    // keeps 3.
    double Old;
    const char* Text;
    double Want;
    const char* Shown;  // nullptr: the text is left as typed
  };
  const Case cases[] = {
      {aekReal, 3, ".5", 0.5, "0.5"},
      {aekReal, 3, "-2.25", -2.25, "-2.25"},
      {aekReal, 3, "-", 0, "0"},         // a lone minus becomes 0
      {aekReal, 3, "1-2", 0, "0"},       // conversion fails: 0
      {aekReal, 3, "7.", 3, nullptr},    // still typing
      {aekReal, 3, "1e3", 3, nullptr},   // letters refused
      {aekReal, 3, "200000000", 100000000, "100000000"},
      {aekInteger, 5, "-", 5, "5"},      // previous value
      {aekInteger, 5, "-42", -42, "-42"},
      {aekInteger, 5, "4.5", 5, nullptr},
      {aekNote, 60, "C#5", 61, "C#5"},
      {aekNote, 60, "c 4", 48, "C 4"},
      {aekNote, 60, "64", 64, "E 5"},
      {aekNote, 60, "G#20", 127, "G 10"},  // clamped to the range
      {aekNote, 60, "C", 60, "C 5"},       // no octave: previous value
      {aekTick, 7, "5", 5, "005"},
      {aekTick, 7, "5000", 1919, "1919"},
      {aekBar, 1, "20000", 16834, "16834"},
      {aekBeat, 3, "0", 1, "01"},
      {aekChannel, 3, "-1", 1, "1"},
      {aekWheel, 0, "-9000", -8192, "-8192"},
      {aekTempo, 120, "99.5", 99.5, "99.50"},
      {aekTempo, 120, "-", 120, "120.00"},
      {aekPercentage, 100, "150%", 150, "150%"},
      {aekPercentage, 100, "%", 100, "100%"},
      {aekPercentage, 100, "-5", 100, nullptr},
      {aekLargePercentage, 100, "999", 999, "999%"},
      {aekScaleVel, 100, "501", 500, "500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.Kind << " text '" << c.Text << "'");
    TAudioEdit a;
    a.SetAudioEditKind(c.Kind);
    // Set after the kind, so the old value is clamped against that kind's range and not the
    // default one.
    a.SetValue(c.Old);
    int changes = 0;
    a.OnChange = [&](QObject*) { ++changes; };
    Commit(a, c.Text);
    EXPECT_DOUBLE_EQ(a.Value(), c.Want);
    EXPECT_EQ(a.Edit()->text(), c.Shown ? QString(c.Shown) : QString(c.Text));
    // A commit that ends on the old value stays silent: "-" in the integer field restores 5 and
    // sends no event.
    EXPECT_EQ(changes, a.Value() != c.Old ? 1 : 0);
  }
}

TEST(AudioEditTest, KindsSetRangesAndDisplay) {
  TAudioEdit a;
  EXPECT_EQ(a.AudioEditKind(), aekReal);
  EXPECT_EQ(a.MaxValue(), 1000);  // kind presets apply only when written
  a.SetAudioEditKind(aekBar);
  EXPECT_EQ(a.MaxValue(), 16834);
  EXPECT_EQ(a.Value(), 1);  // pulled into the new range, no event
  a.SetMinValue(-5);
  a.SetMaxValue(5000);
  a.SetBigIncrement(99);
  // This kind resets the large step from 99 to 10 but keeps the range of -5 to 5000.
  a.SetAudioEditKind(aekNormal);  // leaves the range
  EXPECT_EQ(a.MinValue(), -5);
  EXPECT_EQ(a.MaxValue(), 5000);
  EXPECT_EQ(a.BigIncrement(), 10);

  // A stored form: Value before range, kind after, so the default range clamps first.
  TAudioEdit f;
  f.SetValue(5000);
  // Widening the range does not bring 5000 back: the value was cut to 1000 when it was stored.
  f.SetMaxValue(10000);
  f.SetBigIncrement(50);
  f.SetAudioEditKind(aekNormal);
  EXPECT_EQ(f.Value(), 1000);
  EXPECT_EQ(f.BigIncrement(), 10);

  EXPECT_EQ(AudioEditText(aekReal, 0.1), "0.1");
  EXPECT_EQ(AudioEditText(aekReal, 1e-7), "1E-7");
  EXPECT_EQ(AudioEditText(aekBeat, 2.5), "02");  // half to even
  EXPECT_EQ(AudioEditText(aekTick, 3.5), "004");
  EXPECT_EQ(AudioEditText(aekPercentage, 55), "55%");
  a.SetValue(2.5);
  EXPECT_EQ(a.IntValue(), 2);
}

TEST(AudioEditTest, StepsKeysAndRepeat) {
  TAudioEdit a;
  a.SetAudioEditKind(aekController);
  a.SetValue(126);
  int changes = 0;
  a.OnChange = [&](QObject*) { ++changes; };
  a.SetValue(10);  // from code: no event
  a.SetMinValue(20);
  // Raising the minimum above the stored 10 moves the value to 20 silently.
  EXPECT_EQ(a.Value(), 20);
  EXPECT_EQ(changes, 0);
  a.SetValue(126);

  a.ButtonDown(true, false);
  // Ends the press. Without it the repeat timer would stay active.
  a.ButtonUp(true);
  EXPECT_EQ(a.Value(), 127);
  a.ButtonDown(true, false);  // at the limit: stored again clamped, still an event
  a.ButtonUp(true);
  EXPECT_EQ(a.Value(), 127);
  // Both presses count, though the second left 127 in place. A handler cannot take a step's event
  // as proof of a new value, unlike the event of a committed text.
  EXPECT_EQ(changes, 2);

  // Right-click steps by the large step.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(a.DownButton(), &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::RightButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(a.DownButton(), &release);
  // 127 less the large step of 10.
  EXPECT_EQ(a.Value(), 117);

  // Keys: Ctrl+Up large, Shift+Ctrl+Up small, Page Down large.
  SendKey(a.Edit(), QEvent::KeyPress, Qt::Key_Up, Qt::ControlModifier);
  SendKey(a.Edit(), QEvent::KeyRelease, Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(a.Value(), 127);
  // Starts well below the limit of 127, so the small step to 101 and the large one to 91 show
  // unclamped.
  a.SetValue(100);
  SendKey(a.Edit(), QEvent::KeyPress, Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
  SendKey(a.Edit(), QEvent::KeyRelease, Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(a.Value(), 101);
  SendKey(a.Edit(), QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
  SendKey(a.Edit(), QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier);
  EXPECT_EQ(a.Value(), 91);

  // Holding: one step at the press, the next on the fifth tick, then every tick.
  a.ButtonDown(true, false);
  EXPECT_EQ(a.Value(), 92);
  EXPECT_TRUE(a.RepeatTimer()->isActive());
  // The event loop does not run here, so the active timer adds no ticks of its own to the count.
  for (int i = 0; i < 4; ++i) a.RepeatTick();
  EXPECT_EQ(a.Value(), 92);
  a.RepeatTick();
  EXPECT_EQ(a.Value(), 93);
  a.RepeatTick();
  EXPECT_EQ(a.Value(), 94);
  a.ButtonUp(true);
  EXPECT_FALSE(a.RepeatTimer()->isActive());
}

TEST(AudioEditTest, TypingFilterAndCommitBeforeStep) {
  TAudioEdit a;
  a.SetAudioEditKind(aekPercentage);
  a.SetValue(50);
  a.Edit()->clear();
  // Typing is stricter than committing: '%' is dropped here, though a committed "150%" is
  // accepted.
  Type(a, "7%x-5");
  EXPECT_EQ(a.Edit()->text(), "75");  // '%', 'x' and '-' dropped
  a.ButtonDown(true, false);          // typed text is committed first
  a.ButtonUp(true);
  // 75 from the typed text plus 1; a step from the stored 50 would give 51.
  EXPECT_EQ(a.Value(), 76);

  TAudioEdit n;
  n.SetAudioEditKind(aekNote);
  n.Edit()->clear();
  Type(n, "d#4zq");
  EXPECT_EQ(n.Edit()->text(), "d#4");
  std::vector<QChar> seen;
  // Attached after the first text, so it records just the one key that follows.
  n.OnKeyPress = [&](QObject*, QChar c) { seen.push_back(c); };
  Type(n, "h");
  // Stops the test here if nothing was recorded, since the next line reads the first element.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], QChar(0));  // the owner sees the dropped character as null
}

TEST(AudioEditTest, LayoutAndPainting) {
  TAudioEdit a;
  a.resize(100, 40);
  // Qt holds back the resize event of a hidden widget, so the layout is requested directly.
  a.ArrangeControls();
  EXPECT_EQ(a.height(), 20);
  // The panel takes the right 21 of 100 pixels, so it starts at x = 79. The edit gets the
  // remaining 79 less a one-pixel frame on each side, 77, and the buttons share the height of 20
  // equally.
  EXPECT_EQ(a.ButtonPanel()->geometry(), QRect(100 - 21, 0, 21, 20));
  EXPECT_EQ(a.Edit()->geometry(), QRect(1, 1, 100 - 21 - 2, 18));
  EXPECT_EQ(a.UpButton()->geometry(), QRect(0, 0, 21, 10));
  EXPECT_EQ(a.DownButton()->geometry(), QRect(0, 10, 21, 10));
  QImage img = a.grab().toImage();
  EXPECT_EQ(FromQColor(img.pixelColor(0, 0)), 0u);  // the black frame
  EXPECT_EQ(FromQColor(img.pixelColor(100 - 21, 0)), QCUpDownTopLeft);
  EXPECT_EQ(FromQColor(img.pixelColor(100 - 2, 5)), QCUpDownBK);
  EXPECT_EQ(FromQColor(img.pixelColor(100 - 11, 5)), QCUpDownFG);  // the arrow
  a.SetBtnPanelWidth(30);
  // The panel is 3 pixels wider than the width that was set.
  EXPECT_EQ(a.ButtonPanel()->width(), 33);
  a.SetEnabled(false);
  EXPECT_FALSE(a.Edit()->isEnabled());
}
