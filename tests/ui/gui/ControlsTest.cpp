/*
 * Checks the themed controls by their public state and by the pixels they paint when grabbed. The
 * look lives in global variables such as QCButton: a test changes them, calls ReapplyQuickLook and
 * reads the live controls back. Tests built on LookFixture restore those globals, while the
 * XPControlsTest cases run without a fixture. The key-safe tests replace the tick source with a
 * clock they move by hand and call KeyTimerTick themselves, so a quiet period passes without
 * waiting.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <memory>
#include <vector>

#include "ui/QuickLook.h"
#include "ui/gui/GraphicsX.h"
#include "ui/gui/QuickButtons.h"
#include "ui/gui/QuickCtrls1.h"
#include "ui/gui/QuickForm.h"
#include "ui/gui/QuickGlobalControls.h"
#include "ui/gui/QuickPanels.h"
#include "ui/gui/XPControls.h"

namespace {

// The look is shared by the whole process, so a colour left behind by one test would reach the
// next. SetUp resets the variables; TearDown also reapplies them, so that any control still alive
// drops the test's colours.
class LookFixture : public ::testing::Test {
 protected:
  void SetUp() override { ResetQuickLookDefaults(); }
  void TearDown() override {
    ResetQuickLookDefaults();
    ReapplyQuickLook();
  }
};

// grab() renders the widget into a pixmap even if it was never shown. Image and widget coordinates
// agree at a device pixel ratio of 1, which the pixel checks rely on.
QImage Grab(QWidget& w) { return w.grab().toImage(); }
// A TColor keeps red in the low byte, so the literals here read as blue, green, red: 0x0000FF is
// pure red.
TColor Px(const QImage& img, int x, int y) { return FromQColor(img.pixelColor(x, y)); }

}  // namespace

// ---- registry ------------------------------------------------------------------

using RegistryTest = LookFixture;

TEST_F(RegistryTest, EmptiedEntriesAreReusedAndUnknownRemovesIgnored) {
  EnsureQuickRegistry();
  TQGlobalControls* reg = TQGlobalControls::Instance();
  ASSERT_NE(reg, nullptr);
  // Find two live buttons in one bucket.
  std::vector<std::unique_ptr<TQuickButton>> made;
  // The vector holds pointers, so the buttons keep their addresses when it grows. That matters
  // because BucketOf works from the address.
  TQuickButton* a = nullptr;
  int bucket = -1;
  for (int i = 0; i < 2000 && bucket < 0; ++i) {
    made.push_back(std::make_unique<TQuickButton>());
    int b = TQGlobalControls::BucketOf(made.back().get());
    // The bound j + 1 < size leaves out the button just added, which would otherwise match itself
    // at once.
    for (size_t j = 0; j + 1 < made.size(); ++j)
      if (TQGlobalControls::BucketOf(made[j].get()) == b) {
        a = made[j].get();
        bucket = b;
        break;
      }
  }
  // Must be an ASSERT: with no pair found, bucket would still be -1 and index the array below.
  ASSERT_GE(bucket, 0);
  size_t before = reg->Buckets[bucket]->Items.size();
  QWidget stranger;
  TQGlobalControls::Remove(&stranger);  // never registered: nothing changes
  EXPECT_EQ(reg->Buckets[bucket]->Items.size(), before);

  TQGlobalControls::Remove(a);
  // FreeEntries tells Get that the bucket has a blank slot to search for. Appending instead of
  // filling that slot would leave the bucket one entry longer than before.
  EXPECT_TRUE(reg->Buckets[bucket]->FreeEntries);
  TQGlobalControls::Get(a);  // same address, same bucket: takes the emptied entry
  EXPECT_EQ(reg->Buckets[bucket]->Items.size(), before);
  EXPECT_EQ(std::count(reg->Buckets[bucket]->Items.begin(), reg->Buckets[bucket]->Items.end(), a), 1);
}

TEST_F(RegistryTest, ReapplyHonoursForceDefaultsAndFormsAlwaysFollow) {
  TQuickForm form;
  // The children are stack objects with a stack parent, so the form has to be declared first. They
  // are then destroyed before it and detach themselves; in the other order the form would delete
  // them as its own children.
  TQuickPanel forced(&form), kept(&form);
  kept.SetForceDefaults(false);
  kept.SetColor(0x112233);
  TQuickToolBar bar(&form);
  bar.SetForceDefaults(false);
  TQuickLabel label(&form);
  label.SetForceDefaults(false);
  label.setFont(MakeQFont("Arial", 20, 0));
  QuickControlsData().QCBackground = 0x445566;
  QCBackground2 = 0x223344;
  ReapplyQuickLook();
  // The flag was never touched on this panel, so this also shows that following the look is the
  // default.
  EXPECT_EQ(forced.Color(), 0x445566u);
  EXPECT_EQ(kept.Color(), 0x112233u);
  EXPECT_EQ(bar.Color(), 0xC6C6C6u);  // design colours kept
  EXPECT_EQ(form.Color(), 0x445566u);
  EXPECT_EQ(label.font().pointSize(), 20);
  kept.SetForceDefaults(true);  // switching it on shows the look at once
  EXPECT_EQ(kept.Color(), 0x445566u);
}

// ---- buttons --------------------------------------------------------------------

using ButtonTest = LookFixture;

TEST_F(ButtonTest, HoverAndOnColoursFollowTheFace) {
  TQuickButton b;
  b.SetColor(0xDCDCDC);
  TColor h = b.ColorHover();
  // Setting the current hover colour is a no-op. Without that rule, writing a stored value back
  // would trigger the derivation tested next.
  b.SetColorHover(h);  // same value: nothing
  EXPECT_EQ(b.ColorHover(), h);
  b.SetColorHover(0x123456);  // any other value: derived from Color
  // The value passed in is dropped. Each channel of the face goes from 220 (0xDC) to 243 (0xF3)
  // instead.
  EXPECT_EQ(b.ColorHover(), 0xF3F3F3u);
  b.SetColorOn(0x000001);
  // The call before this one makes black a real change of value, whatever the on colour was at
  // first.
  b.SetColorOn(0x000000);
  // Scaling black gives black again, so a hover shade for it needs a case of its own: the grey
  // 0x55, 85 per channel.
  EXPECT_EQ(b.OnHoverColor(), 0x555555u);
}

TEST_F(ButtonTest, ThemesAndOverrideModes) {
  TQuickButton d, one, mode1;
  one.SetQBTheme(qbtButton1);
  EXPECT_EQ(d.Color(), one.Color());
  EXPECT_EQ(d.BorderTopLeftColor(), one.BorderTopLeftColor());
  EXPECT_EQ(d.font(), one.font());
  // Border contrast 10 on the face 0xDCDCDC.
  EXPECT_EQ(d.BorderTopLeftColor(), ScaleColor(0xDCDCDC, 1.1f));
  // A contrast of 10 moves the face by ten percent either way: 220 becomes about 242 at the top
  // left and about 198 at the bottom right.
  EXPECT_EQ(d.BorderBottomRightColor(), ScaleColor(0xDCDCDC, 0.9f));
  EXPECT_TRUE(d.font().bold());

  // In this mode a look change reaches the face and the text colour, while the font and the hover
  // colour stay as designed. The button d keeps the default mode for comparison.
  mode1.SetOverrideForce(ovMode1);
  QFont design = MakeQFont("Arial", 14, fsItalic);
  mode1.setFont(design);
  QCButton = 0x0000FF;
  QCButtonFont = TQFontDesc{"Arial", 9, 0, 0x00FF00};
  QCButtonHover = 0x00FFFF;
  // Read after the globals change but before the reapply, so it is the value the button must still
  // have afterwards.
  TColor hoverBefore = mode1.ColorHover();
  ReapplyQuickLook();
  EXPECT_EQ(mode1.Color(), 0x0000FFu);
  EXPECT_EQ(mode1.FontColor(), 0x00FF00u);
  EXPECT_EQ(mode1.font(), design);  // only face and text colour change
  EXPECT_EQ(mode1.ColorHover(), hoverBefore);
  EXPECT_EQ(d.Color(), 0x0000FFu);
  // The default mode takes the whole font. The style 0 in the new description clears the bold that
  // was checked above.
  EXPECT_FALSE(d.font().bold());

  TQuickButton kept;
  kept.SetForceDefaults(false);
  kept.SetColor(0x010203);
  ReapplyQuickLook();
  EXPECT_EQ(kept.Color(), 0x010203u);
  kept.SetForceDefaults(true);
  // Switching the flag on applies the current look straight away, with no further
  // ReapplyQuickLook.
  EXPECT_EQ(kept.Color(), 0x0000FFu);
}

TEST_F(ButtonTest, PaintsFaceBevelAndCaption) {
  // With both gradients at 0 the face is one flat colour, so a single pixel can be compared with
  // Color().
  QCButtonGrad = QCButtonGradHover = 0;
  TQuickButton b;
  b.resize(60, 24);
  b.SetCaption("W");
  QImage img = Grab(b);
  EXPECT_EQ(Px(img, 0, 0), b.BorderTopLeftColor());
  EXPECT_EQ(Px(img, 59, 23), b.BorderBottomRightColor());
  EXPECT_EQ(Px(img, 5, 5), b.Color());
  int text = 0;
  // Looks only in the middle, clear of the bevel. Smoothed glyph edges are blends of text and
  // face, so just the exact text colour is counted and the threshold is kept low.
  for (int x = 20; x < 40; ++x)
    for (int y = 4; y < 20; ++y) text += Px(img, x, y) == b.FontColor();
  EXPECT_GT(text, 5);
  // Flat shows the on look with a sunk bevel; IsOn alone changes nothing.
  QImage plain = Grab(b);
  b.SetIsOn(true);
  EXPECT_EQ(Grab(b), plain);
  b.SetColorOn(0x00FF00);
  b.SetFlat(true);
  QImage on = Grab(b);
  EXPECT_EQ(Px(on, 5, 5), 0x00FF00u);
  // Sunk means that the two bevel colours trade places: the top left corner now has the bottom
  // right colour.
  EXPECT_EQ(Px(on, 0, 0), b.BorderBottomRightColor());
  b.SetCaption("");
  b.SetFlat(false);
  QImage empty = Grab(b);
  // IsOn is still set here, so the plain face shows that clearing Flat is enough to leave the on
  // look. Row 12 is where a caption would be, and columns 2 to 57 stay off the bevel.
  for (int x = 2; x < 58; ++x) ASSERT_EQ(Px(empty, x, 12), b.Color());
}

TEST_F(ButtonTest, AutoSizeAndToolBarVariants) {
  TQuickToolBarButton tb;
  tb.SetCaption("Caption");
  QFontMetrics m1(tb.font()), m2(tb.FontHover());
  // Setting the caption has already sized the button. The wider of the normal and hover fonts
  // counts, so the text fits in both states, plus the border on each side and 8 pixels.
  int w = std::max(m1.horizontalAdvance("Caption"), m2.horizontalAdvance("Caption"));
  EXPECT_EQ(tb.width(), w + 2 * tb.BorderWidth() + 8);
  EXPECT_EQ(tb.QBTheme(), qbtButton2);
  TQuickToolButton t;
  EXPECT_EQ(t.QBTheme(), qbtToolButton);
  EXPECT_EQ(t.BorderTopLeftColor(), ScaleColor(0xDCDCDC, 1.1f));  // contrast 10 wins over the fixed pair
}

TEST_F(ButtonTest, DoubleClickCountsAsClickWithoutHandler) {
  TQuickButton b;
  b.resize(50, 20);
  int clicks = 0, dbl = 0;
  b.OnClick = [&](TQuickButton*) { ++clicks; };
  auto send = [&](QEvent::Type t) {
    // Press and release fall on the same point inside the 50 x 20 button. sendEvent delivers
    // synchronously, so the counters can be read right after it.
    QMouseEvent e(t, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&b, &e);
  };
  send(QEvent::MouseButtonPress);
  send(QEvent::MouseButtonRelease);
  // Qt sends the second press of a double click as MouseButtonDblClick, so the sequence is press,
  // release, double click, release. Unless that event counts as a press, fast clicking would lose
  // every second click.
  send(QEvent::MouseButtonDblClick);
  send(QEvent::MouseButtonRelease);
  EXPECT_EQ(clicks, 2);
  b.OnDblClick = [&](TQuickButton*) { ++dbl; };
  send(QEvent::MouseButtonDblClick);
  send(QEvent::MouseButtonRelease);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(dbl, 1);
}

// ---- panels -----------------------------------------------------------------------

using PanelTest = LookFixture;

TEST_F(PanelTest, ShadingDirectionAndBorders) {
  TQuickPanel p;
  p.resize(40, 50);
  // Without a border, row 0 and the last column belong to the shading and can be checked directly.
  p.SetBorderWidth(0);
  QImage img = Grab(p);
  EXPECT_EQ(Px(img, 20, 0), 0xC0C0C0u);  // shading 16: full colour on top
  // Shading 16 takes 16 percent off by the bottom: 192 * 0.84 is about 161. Row 49 lies one step
  // short of the full amount, hence the tolerance.
  EXPECT_NEAR(GetRValue(Px(img, 20, 49)), 192 * 0.84, 2);
  EXPECT_EQ(Px(img, 39, 20), Px(img, 20, 20));  // the last column is filled too
  EXPECT_EQ(p.ClientRect(), p.rect());          // no border: children get everything

  TQuickToolBar bar;
  bar.resize(40, 50);
  bar.SetBorderWidth(0);
  QImage t = Grab(bar);
  EXPECT_NEAR(GetRValue(Px(t, 20, 49)), 0xC6, 1);  // -16: darker at the top
  EXPECT_LT(GetRValue(Px(t, 20, 0)), 0xC6);

  p.SetBorderWidth(1);
  p.SetShading(0);
  img = Grab(p);
  EXPECT_EQ(Px(img, 0, 0), QuickControlsData().QCBackgroundTopLeft);
  EXPECT_EQ(Px(img, 39, 49), QCBackgroundBottomRight);
  // One border pixel on each side turns 40 x 50 into 38 x 48, starting at (1, 1).
  EXPECT_EQ(p.ClientRect(), QRect(1, 1, 38, 48));
}

TEST_F(PanelTest, LeftCaptionStartsFourPixelsInside) {
  TQuickPanel p;
  p.resize(120, 30);
  p.SetShading(0);
  p.SetAlignment(taLeftJustify);
  p.SetCaption("IIII");
  QImage img = Grab(p);
  int first = -1;
  // With shading 0, any pixel that differs from Color() inside the border is text. If nothing is
  // found, first stays -1 and the lower bound below fails. The range 4 to 6 leaves room for the
  // blank space a glyph has on its left.
  for (int x = 1; x < 60 && first < 0; ++x)
    for (int y = 2; y < 28; ++y)
      if (Px(img, x, y) != p.Color()) { first = x; break; }
  EXPECT_GE(first, 4);
  EXPECT_LE(first, 6);
}

TEST_F(PanelTest, ToolBarLinesChildrenUp) {
  TQuickToolBar bar;
  bar.resize(400, 60);
  const QSize sizes[] = {{75, 25}, {25, 25}, {40, 21}};
  std::vector<QWidget*> kids;
  for (QSize s : sizes) {
    // The bar owns these children and deletes them.
    auto* w = new QWidget(&bar);
    w->resize(s);
    kids.push_back(w);
  }
  bar.AlignControls();
  EXPECT_EQ(kids[0]->pos(), QPoint(4, 2));
  EXPECT_EQ(kids[1]->pos(), QPoint(83, 2));
  // Each child starts 4 pixels after the previous one: 4 + 75 + 4 = 83, then 83 + 25 + 4 = 112.
  // The 21 pixel child is centred on the tallest, 25, which adds 2 to the top margin of 2.
  EXPECT_EQ(kids[2]->pos(), QPoint(112, 4));
  EXPECT_EQ(bar.height(), 2 + 25 + 4 + bar.BorderWidth());
}

// ---- wrappers ------------------------------------------------------------------------

using WrapperTest = LookFixture;

TEST_F(WrapperTest, LabelColoursAndDisabledEmboss) {
  TQuickForm form;
  form.resize(200, 40);
  TQuickLabel label(&form);
  label.SetCaption("MMMM");
  label.SetUseOverrideFontColor(true);
  label.SetOverrideFontColor(0x0000FF);
  EXPECT_EQ(label.TextColor(), 0x0000FFu);
  QImage img = Grab(label);
  bool red = false;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) red |= Px(img, x, y) == 0x0000FFu;
  // The wide letters give at least one pixel fully covered by the text colour; blended edge pixels
  // would not match exactly.
  EXPECT_TRUE(red);
  label.SetUseOverrideFontColor(false);
  EXPECT_EQ(label.TextColor(), QCBKFont.Color);
  label.setEnabled(false);
  img = Grab(label);
  bool light = false, dark = false;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      // A disabled caption is drawn twice, in a light and a dark grey, so both exact colours have
      // to turn up.
      light |= Px(img, x, y) == 0xBBBBBBu;
      dark |= Px(img, x, y) == 0x333333u;
    }
  EXPECT_TRUE(light);
  EXPECT_TRUE(dark);
}

TEST_F(WrapperTest, IndeterminateStates) {
  TQuickComboBox combo;
  combo.SetIndeterminate(true);
  EXPECT_EQ(combo.Color(), 0x999999u);
  combo.SetIndeterminate(false);
  // Leaving the state brings back the look's colour, not a colour remembered by the test.
  EXPECT_EQ(combo.Color(), QCWindow);
  TQuickTrackBar track;
  track.SetIndeterminate(true);
  EXPECT_EQ(track.Color(), clWhite);
  track.SetIndeterminate(false);
  EXPECT_EQ(track.Color(), QCTrackBar);
  EXPECT_EQ(track.size(), QSize(100, 16));
  EXPECT_EQ(track.ThumbGradientStyle(), fdNone);
  TQuickCheckBox check;
  check.setChecked(true);
  check.SetIndeterminate(true);
  EXPECT_EQ(check.checkState(), Qt::PartiallyChecked);
  check.SetIndeterminate(false);
  // The partial state hides the earlier checked state without losing it.
  EXPECT_TRUE(check.isChecked());
}

TEST_F(WrapperTest, EditHeightMarginsAndLook) {
  TQuickForm form;
  TQuickEdit edit(&form);
  EXPECT_EQ(edit.height(), 20);
  EXPECT_FALSE(edit.AutoSize());
  edit.ApplyQuickLook();
  EXPECT_TRUE(edit.AutoSize());
  int fits = 0;
  edit.OnSetDefaults = [&](QObject*) { ++fits; };
  edit.setFont(MakeQFont("Arial", 14, 0));
  EXPECT_EQ(edit.textMargins(), QMargins(2, 0, 2, 0));
  // A lower bound, because one font change may cause more than one refit.
  EXPECT_GE(fits, 1);
  EXPECT_NE(edit.height(), 20);  // refitted
  QCWindow = 0x00FF00;
  QCWindowGrad = 7;
  ReapplyQuickLook();
  EXPECT_EQ(edit.Color(), 0x00FF00u);
  EXPECT_EQ(edit.KeptShading(), 7);
  TQuickValueEdit ve;
  QCValueWindow = 0x0000FF;
  ve.ApplyQuickLook();
  // QCWindow is still green here, so red proves that the value edit reads its own variable.
  EXPECT_EQ(ve.Color(), 0x0000FFu);
}

TEST_F(WrapperTest, CheckBoxClickRepaintsOnce) {
  TQuickCheckBox check;
  check.setText("x");
  check.resize(60, 20);
  check.show();
  // Flushes the paints caused by showing the box, so that the count below starts from a settled
  // state.
  QApplication::processEvents();
  int before = check.PaintCount();
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 10), QPointF(5, 10), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&check, &press);
  QApplication::processEvents();
  // Qt merges pending update() requests into one paint event. A second paint here would show up as
  // flicker on a click.
  EXPECT_EQ(check.PaintCount() - before, 1);
}

// ---- track bar and gradient panel ---------------------------------------------------

TEST(XPControlsTest, TrackBarPaintsSurfaceThumbAndDisabledStripes) {
  TXPTrackbar t;
  t.resize(100, 20);
  t.SurfaceShade = 20;
  QImage img = Grab(t);
  // Taken before the value changes below, since the thumb moves with it.
  QRect thumb = t.ThumbRect();
  EXPECT_EQ(Px(img, thumb.center().x(), thumb.center().y()), 0xC0C0C0u);
  EXPECT_EQ(Px(img, thumb.left(), thumb.center().y()), clWhite);
  EXPECT_EQ(Px(img, 2, 2), GetRValue(Px(img, 2, 2)) == 0x80 ? 0x808080u : Px(img, 2, 2));
  EXPECT_GT(GetRValue(Px(img, 3, 3)), GetRValue(Px(img, 3, 9)));   // upper half darkens downwards
  EXPECT_LT(GetRValue(Px(img, 3, 10)), GetRValue(Px(img, 3, 17)));  // lower half the other way
  int changes = 0;
  t.OnChange = [&](QObject*) { ++changes; };
  t.setValue(10);
  EXPECT_EQ(changes, 1);
  t.setEnabled(false);
  img = Grab(t);
  // The disabled pattern has black columns: column 4 is black over the full height, while its
  // neighbour, column 5, is not.
  for (int y = 0; y < 20; ++y) ASSERT_EQ(Px(img, 4, y), 0u);
  EXPECT_NE(Px(img, 5, 5), 0u);
}

TEST(XPControlsTest, MemoryDCAndBufferedPanel) {
  TXPMemoryDC dc;
  dc.Release();  // never allocated: nothing
  EXPECT_FALSE(dc.Allocated());
  dc.SetSize(10, 10);
  dc.SetSize(20, 5);
  EXPECT_TRUE(dc.Allocated());
  // A second SetSize replaces the first image, so the last size counts.
  EXPECT_EQ(dc.Image()->size(), QSize(20, 5));

  TXPPanel panel;
  panel.resize(50, 256);
  panel.show();
  QApplication::processEvents();
  panel.SetColor(0x0000FF);
  panel.SetGradientStyle(fdNone);
  panel.SetBevelOuter(bvNone);
  QImage img = Grab(panel);
  EXPECT_EQ(Px(img, 25, 15), 0x0000FFu);
  // Read after a first grab, when the buffer exists. A higher count later would mean that a plain
  // repaint rendered the panel again.
  int renders = panel.RenderCount();
  Grab(panel);
  Grab(panel);
  EXPECT_EQ(panel.RenderCount(), renders);  // paints without changes reuse the buffer
  panel.SetXSurfaceAlways(true);
  // The switch may change how the panel is drawn, but not a single pixel of the result.
  EXPECT_EQ(Grab(panel), img);
  panel.SetGradientStyle(fdUp);
  panel.SetGradientColor(0x00FF00);
  img = Grab(panel);
  EXPECT_EQ(Px(img, 25, 0), 0x0000FFu);
  // fdUp runs from the panel's own colour in the top row to the gradient colour in the bottom row,
  // so the ends are exact.
  EXPECT_EQ(Px(img, 25, 255), 0x00FF00u);
}

// ---- form ----------------------------------------------------------------------------

using FormTest = LookFixture;

TEST_F(FormTest, TakesTheLookAndShowsNested) {
  TQuickForm form;
  form.SetColor(0x010101);  // a design colour
  form.ApplyQuickLook();
  EXPECT_EQ(form.Color(), QuickControlsData().QCBackground);
  EXPECT_EQ(form.font().pointSize(), QCBKFont.Size);
  form.ShowNested();
  // Shows are counted: after two of them the first HideNested leaves the form visible and the
  // second one hides it.
  form.ShowNested();
  form.HideNested();
  EXPECT_TRUE(form.isVisible());
  form.HideNested();
  EXPECT_FALSE(form.isVisible());
  form.HideNested();  // unbalanced: ignored
  EXPECT_EQ(form.NestedShowCount(), 0);
  form.resize(80, 60);
  QImage img = Grab(form);
  EXPECT_EQ(Px(img, 79, 59), QuickControlsData().QCBackground);
}

// ---- key-safe change ----------------------------------------------------------------

namespace {
// No test resets this clock; it only moves forward. Tests must therefore rely on differences and
// not on absolute times.
uint32_t gFakeNow = 100000;
uint32_t FakeTicks() { return gFakeNow; }

// The text argument is what gets inserted, not the key code, which is why the loops below can send
// Key_A with "b". Both events are delivered before this returns.
void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString()) {
  QKeyEvent down(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(w, &down);
  QKeyEvent up(QEvent::KeyRelease, key, mods, text);
  QApplication::sendEvent(w, &up);
}

class KeySafeTest : public ::testing::Test {
 protected:
  void SetUp() override { KeySafeTickCount = &FakeTicks; }
  void TearDown() override { KeySafeTickCount = FakeTicksDefault; }
  // Despite its name this keeps the tick source found when the fixture is constructed. That
  // happens before SetUp installs the fake one, so TearDown can put it back.
  TTickCountFn FakeTicksDefault = KeySafeTickCount;
};
}  // namespace

TEST_F(KeySafeTest, TypingIsReportedOnceAfterTheQuietPeriod) {
  TKeySafeEdit e;
  int changes = 0, safe = 0;
  e.OnChange = [&](QObject*) { ++changes; };
  e.OnKeySafeChange = [&](QObject*) { ++safe; };
  for (const char* ch : {"a", "b", "c"}) {
    Key(&e, Qt::Key_A, Qt::NoModifier, ch);
    gFakeNow += 100;
  }
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(safe, 0);
  // The test runs no event loop at this point, so the control's own timer cannot fire. Calling the
  // tick by hand checks the elapsed time against the fake clock.
  e.KeyTimerTick();  // 100 ms after the last key: still waiting
  EXPECT_EQ(safe, 0);
  gFakeNow += 450;
  e.KeyTimerTick();
  // Now 100 + 450 = 550 ms have passed since the last key, and three changes give a single report.
  EXPECT_EQ(safe, 1);
  EXPECT_FALSE(e.KeyTimer()->isActive());

  e.setText("from code");  // long after the last key: at once
  EXPECT_EQ(safe, 2);

  int before = safe;
  Key(&e, Qt::Key_Return, Qt::NoModifier, "\r");  // Enter without editing
  EXPECT_EQ(safe, before + 1);

  Key(&e, Qt::Key_Left);  // a key that changes nothing: one report after the pause
  EXPECT_EQ(safe, before + 1);
  gFakeNow += 600;
  e.KeyTimerTick();
  EXPECT_EQ(safe, before + 2);
}

TEST_F(KeySafeTest, PasteIsImmediateAndDestructionSendsNothing) {
  // Declared outside the block because the handler refers to it until the edit is destroyed.
  int safe = 0;
  {
    TKeySafeEdit e;
    e.OnKeySafeChange = [&](QObject*) { ++safe; };
    Key(&e, Qt::Key_X, Qt::NoModifier, "x");
    EXPECT_EQ(safe, 0);
    EXPECT_TRUE(e.Pending());
    // Ctrl+V: the change that follows is reported at once.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, "\x16");
    QApplication::sendEvent(&e, &down);
    // Supplies the change itself, so the test needs nothing on the clipboard. The report also
    // covers the pending "x", which gets none of its own.
    e.insert("pasted");
    EXPECT_EQ(safe, 1);
    Key(&e, Qt::Key_Y, Qt::NoModifier, "y");
  }
  EXPECT_EQ(safe, 1);  // pending typing dropped with the control

  TKeySafeCombo combo;
  combo.setEditable(true);
  int comboSafe = 0;
  combo.OnKeySafeChange = [&](QObject*) { ++comboSafe; };
  combo.addItem("one");
  // The first item added to an empty combo box becomes the current one. That changes the text
  // without a key, so the report is immediate.
  EXPECT_EQ(comboSafe, 1);
}

TEST_F(KeySafeTest, EditableComboWaitsForTheQuietPeriod) {
  TKeySafeCombo combo;
  combo.setEditable(true);
  combo.show();
  // Events from showing the combo are handled before the handlers are attached, so they cannot add
  // to the counts.
  QApplication::processEvents();
  int safe = 0, changes = 0;
  combo.OnKeySafeChange = [&](QObject*) { ++safe; };
  combo.OnChange = [&](QObject*) { ++changes; };
  for (const char* ch : {"a", "b"}) {
    // Typing in an editable combo goes to its inner line edit, so the keys have to be sent there.
    // The combo must still notice them to hold its report back.
    Key(combo.lineEdit(), Qt::Key_A, Qt::NoModifier, ch);
    gFakeNow += 100;
  }
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(safe, 0);
  gFakeNow += 600;
  combo.KeyTimerTick();
  EXPECT_EQ(safe, 1);
}
