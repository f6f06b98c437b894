// The small controls: the windowed button and its chooser, the popup list,
// the gradient speed button, the picture button with an on state, the LED
// row and progress bar. Pictures are checked on rendered images.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEnterEvent>
#include <QEventLoop>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>

#include "ui/gui/AnimControls.h"
#include "ui/gui/GraphicsX.h"
#include "ui/gui/QuickButtonX.h"
#include "ui/gui/QuickButtons.h"
#include "ui/gui/QuickCtrls1.h"
#include "ui/gui/QuickForm.h"
#include "ui/gui/QuickPopupDlg.h"
#include "ui/gui/ScreenArea.h"
#include "ui/gui/SpeedButtonX.h"
#include "ui/gui/XPButton.h"

namespace {

void Hover(QWidget* w, bool on) {
  if (on) {
    QEnterEvent e(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(w, &e);
  } else {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
  }
}

void Press(QWidget* w, bool down) {
  if (down) QTest::mousePress(w, Qt::LeftButton, {}, QPoint(2, 2));
  else QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(2, 2));
}

// grab paints the widget, so each shot also runs its paint code once; the LED test counts on that.
// RGB32 drops the alpha channel, which lets a shot be compared with an expected image by ==.
QImage Shot(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Draws one band per colour, each h / n or w / n pixels long: 60 pixels and three colours give
// bands of 20. The side has to divide evenly, since a new QImage is not initialised and leftover
// rows or columns would hold random pixels.
QImage SmallControlsStrip(int w, int h, bool vertical, std::initializer_list<QColor> colors) {
  QImage img(w, h, QImage::Format_RGB32);
  int i = 0;
  const int n = static_cast<int>(colors.size());
  for (const QColor& c : colors) {
    QPainter p(&img);
    if (vertical) p.fillRect(0, h / n * i, w, h / n, c);
    else p.fillRect(w / n * i, 0, w / n, h, c);
    ++i;
  }
  return img;
}

// Runs `body` from inside the running event loop.
void InsideEventLoop(const std::function<void()>& body) {
  QEventLoop loop;
  QTimer::singleShot(0, &loop, [&] {
    body();
    loop.quit();
  });
  loop.exec();
}

struct TPopupFixture {
  QWidget Host;
  TQuickPopupCombo* Combo;
  int Changes = 0;
  TPopupFixture() {
    Host.setGeometry(100, 100, 200, 60);
    Combo = new TQuickPopupCombo(&Host);
    Combo->setGeometry(10, 10, 100, 22);
    Combo->SetItems({"one", "two", "three"});
    Combo->SetUnselectedText("(none)");
    Combo->OnChange = [this](TQuickPopupCombo*) { ++Changes; };
    Host.show();
  }
  // ChooserOpened is static; left set, it would act on the list windows of later tests.
  ~TPopupFixture() { TQuickPopupCombo::ChooserOpened = nullptr; }
  // Opens the list window and lets `answer` act on it once it runs.
  void Answer(const std::function<void(TAForm_QuickPopup*)>& answer) {
    // The hook is called while the window is being opened, before its loop runs, so the answer is
    // put off with a zero timer. Both lambdas hold copies, because the hook stays set after Answer
    // returns. With d as context the timer is dropped if the window goes first.
    TQuickPopupCombo::ChooserOpened = [answer](TAForm_QuickPopup* d) {
      QTimer::singleShot(0, d, [d, answer] { answer(d); });
    };
    Combo->Click();
  }
};

// A form with a modal result, as the dialogs have.
struct TResultForm : TQuickForm {
  std::vector<int> Results;
  void SetModalResult(int result) override { Results.push_back(result); }
};

}  // namespace

// ---- windowed button and chooser --------------------------------------------------------

TEST(QuickButtonX, ModalResultClosesItsDialogAndNoneOnlyClicks) {
  QDialog dlg;
  auto* ok = new TQuickButtonX(&dlg);
  ok->SetModalResult(1);
  auto* other = new TQuickButtonX(&dlg);
  int okClicks = 0, otherClicks = 0;
  ok->OnClick = [&](TQuickButtonX*) { ++okClicks; };
  other->OnClick = [&](TQuickButtonX*) {
    ++otherClicks;
    EXPECT_TRUE(dlg.isVisible());  // none leaves the dialog open
    ok->Click();
  };
  // The plain button is clicked first, inside exec's loop. Its handler finds the dialog still open
  // and then clicks ok, whose result 1 ends exec. If the plain button closed the dialog, exec
  // would not return 1.
  QTimer::singleShot(0, other, [other] { other->Click(); });
  EXPECT_EQ(dlg.exec(), 1);
  EXPECT_EQ(okClicks, 1);
  EXPECT_EQ(otherClicks, 1);
}

TEST(QuickButtonX, ClickGivesTheOwningFormItsResult) {
  TResultForm form;
  // The buttons sit on a panel, so the form is not their direct parent and has to be found further
  // up.
  auto* panel = new QWidget(&form);
  auto* ok = MakeDialogButton(panel, "OK", "btnOK", 1);
  auto* apply = MakeDialogButton(panel, "Apply", "btnApply");
  int applied = 0;
  apply->OnClick = [&](TQuickButtonX*) { ++applied; };
  form.show();
  QTest::mouseClick(ok, Qt::LeftButton);
  QTest::mouseClick(apply, Qt::LeftButton);
  EXPECT_EQ(form.Results, std::vector<int>{1});
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(ok->objectName(), "btnOK");
  EXPECT_EQ(ok->text(), "OK");
}

TEST(QuickButtonX, TakesButtonSetOneOfTheLook) {
  TQuickButtonX b;
  const TQButtonSet set = QuickButtonSet(1);
  EXPECT_EQ(b.Color(), set.Face);
  EXPECT_EQ(b.ColorHover(), set.Hover);
  EXPECT_EQ(b.BorderWidth(), set.BorderWidth);
  EXPECT_EQ(b.ShadeRest(), set.Grad);
  EXPECT_EQ(b.ShadeHot(), set.GradHover);
  EXPECT_EQ(b.FontColor(), set.Font.Color);
  EXPECT_EQ(b.FontHoverColor(), set.HoverFont.Color);
  b.SetForceDefaults(false);
  b.SetColor(0x123456);
  b.ApplyQuickLookIfForced();  // left alone while not forced
  EXPECT_EQ(b.Color(), 0x123456u);
  b.SetForceDefaults(true);
  EXPECT_EQ(b.Color(), set.Face);
}

TEST(QuickButtonX, EnterAndEscapeClickTheDefaultAndCancelButtons) {
  QWidget form;
  auto* ok = new TQuickButtonX(&form);
  auto* cancel = new TQuickButtonX(&form);
  ok->SetDefault(true);
  cancel->SetCancel(true);
  std::vector<std::string> clicks;
  ok->OnClick = [&](TQuickButtonX*) { clicks.push_back("ok"); };
  cancel->OnClick = [&](TQuickButtonX*) { clicks.push_back("cancel"); };
  struct Row { Qt::Key key; bool answered; };
  const Row rows[] = {{Qt::Key_Return, true}, {Qt::Key_Enter, true}, {Qt::Key_Escape, true}, {Qt::Key_A, false}};
  // Return and the keypad's Enter are separate key codes and both reach the default button, hence
  // "ok" twice below. A is answered with false, so the form may handle it.
  for (const Row& r : rows) {
    QKeyEvent e(QEvent::KeyPress, r.key, Qt::NoModifier);
    EXPECT_EQ(AnswerDialogKey(&form, &e), r.answered) << r.key;
  }
  EXPECT_EQ(clicks, (std::vector<std::string>{"ok", "ok", "cancel"}));
  ok->setEnabled(false);  // a disabled Default leaves the key to the form
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  EXPECT_FALSE(AnswerDialogKey(&form, &enter));
}

TEST(QuickPopupCombo, ItemIndexIsHeldToTheList) {
  struct Row { QStringList items; int set; int want; QString caption; };
  // Values past the end go to the last entry, count - 1: 7 of three gives 2. By the same rule an
  // empty list turns 4 and 0 into -1, the value for no choice.
  const Row rows[] = {
      {{"a", "b", "c"}, 7, 2, "c"},
      {{"a", "b", "c"}, 1, 1, "b"},
      {{"a", "b", "c"}, -3, -3, "(none)"},  // other negative values are kept
      {{}, 4, -1, "(none)"},
      {{}, 0, -1, "(none)"},
  };
  for (const Row& r : rows) {
    TQuickPopupCombo c;
    c.SetUnselectedText("(none)");
    c.SetItems(r.items);
    c.SetItemIndex(r.set);
    EXPECT_EQ(c.ItemIndex(), r.want) << r.set;
    EXPECT_EQ(c.Text(), r.caption) << r.set;
  }
  TQuickPopupCombo c;
  c.SetUnselectedText("(none)");
  c.SetItems({"a", "b"});
  c.SetItemIndex(1);
  c.SetItems({});  // clearing the list shows the placeholder but keeps the index
  EXPECT_EQ(c.Text(), "(none)");
  EXPECT_EQ(c.ItemIndex(), 1);
}

TEST(QuickPopupCombo, MenuChoiceSendsChangeByAlwaysSendChange) {
  for (bool always : {true, false}) {
    TPopupFixture f;
    f.Combo->SetItemIndex(1);
    f.Combo->SetAlwaysSendChange(always);
    int clicks = 0;
    f.Combo->OnClick = [&](TQuickButtonX*) { ++clicks; };
    f.Combo->Click();
    // In menu mode Click returns with the menu open, unlike the list window, whose Click waits.
    // The menu can therefore be driven from here without a timer.
    QMenu* m = f.Combo->PopupMenu();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->actions().size(), 3);
    EXPECT_TRUE(m->actions()[1]->isChecked());
    m->actions()[1]->trigger();  // the entry already chosen
    // The first trigger repeats index 1, which counts as a change only with AlwaysSendChange. The
    // second moves to 2 and counts in both modes, so the totals are 2 and 1.
    EXPECT_EQ(f.Changes, always ? 1 : 0) << always;
    f.Combo->Click();
    f.Combo->PopupMenu()->actions()[2]->trigger();
    EXPECT_EQ(f.Combo->ItemIndex(), 2);
    EXPECT_EQ(f.Changes, always ? 2 : 1) << always;
    EXPECT_EQ(clicks, 0);  // the chooser's click opens it, nothing else
    // trigger acts on the action and does not close the menu as a mouse click would, so it is
    // closed here before the fixture goes.
    f.Combo->PopupMenu()->close();
  }
}

TEST(QuickPopupCombo, ListWindowChoosesWithOneClickAndXKeepsTheChoice) {
  TPopupFixture f;
  f.Combo->SetPopupAsMenu(false);
  f.Combo->SetItemIndex(0);
  f.Answer([](TAForm_QuickPopup* d) {
    EXPECT_EQ(d->lbItems->currentRow(), 0);
    QListWidget* l = d->lbItems;
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(2)).center());
  });
  EXPECT_EQ(f.Combo->ItemIndex(), 2);
  EXPECT_EQ(f.Combo->Text(), "three");
  EXPECT_EQ(f.Changes, 1);

  f.Answer([](TAForm_QuickPopup* d) {
    d->lbItems->setCurrentRow(0);
    d->QuickToolBarButton1->Click();  // "X"
  });
  EXPECT_EQ(f.Combo->ItemIndex(), 2);
  EXPECT_EQ(f.Changes, 1);

  f.Answer([](TAForm_QuickPopup* d) {
    d->lbItems->setCurrentRow(1);
    d->QuickToolBarButton2->Click();  // "Ok"
  });
  EXPECT_EQ(f.Combo->ItemIndex(), 1);
}

TEST(QuickPopupCombo, ListWindowLiesInsideTheAvailableArea) {
  const QRect area(0, 0, 800, 600);
  // The override replaces the real screen, so the result does not depend on the machine. It is
  // global and is cleared at the end for the tests that follow.
  SetAvailableAreaOverride(area);
  struct Row { QPoint at; int minHeight; int count; };
  const Row rows[] = {
      {QPoint(700, 570), 120, 3},  // opened at the bottom-right corner
      {QPoint(20, 20), 900, 80},   // a list taller than the area
  };
  for (const Row& r : rows) {
    TPopupFixture f;
    f.Host.move(r.at);
    f.Combo->SetPopupAsMenu(false);
    f.Combo->SetMinPopupHeight(r.minHeight);
    QStringList items;
    for (int i = 0; i < r.count; ++i) items << QString("entry %1").arg(i);
    f.Combo->SetItems(items);
    QRect placed;
    f.Answer([&](TAForm_QuickPopup* d) {
      placed = d->geometry();
      d->QuickToolBarButton1->Click();
    });
    EXPECT_TRUE(area.contains(placed)) << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                                       << placed.height();
    // In the second row this asks for min(900, 600) = 600, and lying inside the area allows no
    // more, so the window must be exactly 600 high.
    EXPECT_GE(placed.height(), std::min(r.minHeight, area.height()));
  }
  SetAvailableAreaOverride(std::nullopt);
}

// ---- popup list --------------------------------------------------------------------------

TEST(QuickPopupDialog, EmptyListOkReportsNoEntry) {
  TAForm_QuickPopup d;
  FillQuickPopup(d, {}, 0);
  QTimer::singleShot(0, &d, [&d] { d.QuickToolBarButton2->Click(); });
  EXPECT_EQ(d.Choose(QRect(10, 10, 292, 205)), -1);
}

// ---- gradient speed button --------------------------------------------------------------

namespace {
const QColor kLight(255, 255, 255), kDark(0, 0, 0);

// What the button must look like, drawn here pixel by pixel.
QImage ExpectedXP(int w, int h, QColor face, bool down, bool solid) {
  // s keeps the edges off the corners. For 24 x 18 without solid, the top runs from x = 1 to 21
  // and the bottom from 22 down to 2. With solid, s is 0 and every corner belongs to one edge: the
  // top takes top-left, the right top-right, the bottom bottom-right and the left bottom-left, so
  // the drawing order does not matter.
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(face);
  const int s = solid ? 0 : 1;
  const QColor dark = down ? face : kDark;
  for (int x = s; x <= w - s - 2; ++x) img.setPixelColor(x, 0, kLight);
  for (int y = s; y <= h - s - 2; ++y) img.setPixelColor(w - 1, y, dark);
  for (int x = w - s - 1; x >= s + 1; --x) img.setPixelColor(x, h - 1, dark);
  for (int y = h - s - 1; y >= s + 1; --y) img.setPixelColor(0, y, kLight);
  return img;
}
}  // namespace

TEST(XPSpeedButton, FacesAndBorderByStatePixelByPixel) {
  struct Row { const char* state; bool hover, down; QColor face; };
  // From the base 0x80 = 128 the hovered face is 128 x 1.2 = 153.6, rounded to 0x9A, and the
  // pressed one 128 x 0.8 = 102.4, rounded to 0x66.
  const Row rows[] = {
      {"rest", false, false, QColor(0x80, 0x80, 0x80)},
      {"hovered", true, false, QColor(0x9A, 0x9A, 0x9A)},
      {"pressed", true, true, QColor(0x66, 0x66, 0x66)},
  };
  for (bool solid : {false, true})
    for (const Row& r : rows) {
      TXPSpeedButton b;
      b.resize(24, 18);
      b.SetColor(0x808080);
      b.SetBorderLight(0xFFFFFF);
      b.SetBorderDark(0x000000);
      b.SetBorderSolid(solid);
      b.setFocusPolicy(Qt::NoFocus);  // no focus rectangle in the picture
      b.show();
      Hover(&b, r.hover);
      if (r.down) Press(&b, true);
      EXPECT_EQ(Shot(&b), ExpectedXP(24, 18, r.face, r.down, solid)) << r.state << " solid " << solid;
      if (!solid) {  // the corners stay in the face colour
        const QImage img = Shot(&b);
        for (QPoint p : {QPoint(0, 0), QPoint(23, 0), QPoint(23, 17), QPoint(0, 17)})
          EXPECT_EQ(img.pixelColor(p), r.face) << r.state;
      }
    }
}

TEST(XPSpeedButton, StripFrameFollowsTheState) {
  const QColor red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255);
  struct Row { const char* name; int w, h; bool vertical; int images; QColor rest, hovered, pressed; };
  const Row rows[] = {
      {"vertical", 20, 60, true, 3, red, green, blue},
      {"horizontal", 60, 20, false, 3, red, green, blue},
      {"single", 20, 60, true, 1, red, red, red},
  };
  for (const Row& r : rows) {
    TXPSpeedButton b;
    b.resize(70, 70);
    b.SetPictureTransparent(false);
    b.SetImagesVert(r.vertical);
    b.SetNumImages(r.images);
    b.SetPicture(SmallControlsStrip(r.w, r.h, r.vertical, {red, green, blue}));
    b.show();
    // The frame is centred: its top-left at (w/2 - fw/2, h/2 - fh/2).
    const int fw = r.images == 3 && !r.vertical ? r.w / 3 : r.w;
    const int fh = r.images == 3 && r.vertical ? r.h / 3 : r.h;
    // A frame is a third of the strip along its direction, 20 x 20, and lands at (25, 25) of the
    // 70 x 70 button. With one image the frame is the whole 20 x 60 strip, at (25, 5).
    const QPoint topLeft(35 - fw / 2, 35 - fh / 2);
    auto check = [&](const char* state, QColor want) {
      const QImage img = Shot(&b);
      EXPECT_EQ(img.pixelColor(topLeft), want) << r.name << " " << state;
      // Probes the frame's right edge 18 rows down. The limit of 19 matters for the single image:
      // it keeps the probe within the first band of 20 rows, where red is expected in every state.
      EXPECT_EQ(img.pixelColor(topLeft + QPoint(fw - 1, std::min(fh, 19) - 1)), want) << r.name << " " << state;
      EXPECT_NE(img.pixelColor(topLeft - QPoint(1, 1)), want) << r.name << " " << state;
    };
    check("rest", r.rest);
    Hover(&b, true);
    check("hovered", r.hovered);
    Press(&b, true);
    check("pressed", r.pressed);
    if (r.images == 1) {  // the whole strip: its bottom part below the first frame
      // Row 59 is the last of the blue band (40 to 59): a single image is drawn whole, not cut to
      // its first third.
      EXPECT_EQ(Shot(&b).pixelColor(topLeft + QPoint(0, 59)), blue);
    }
  }
}

TEST(XPSpeedButton, ModalResultClosesTheDialog) {
  QDialog dlg;
  auto* b = new TXPSpeedButton(&dlg);
  b->SetModalResult(2);
  int clicks = 0;
  b->OnClick = [&](TXPSpeedButton*) { ++clicks; };
  QTimer::singleShot(0, b, [b] { b->Click(); });
  EXPECT_EQ(dlg.exec(), 2);
  EXPECT_EQ(clicks, 1);
}

// ---- picture button with on state -------------------------------------------------------

namespace {
QImage Square(int side, QColor c) {
  QImage img(side, side, QImage::Format_RGB32);
  img.fill(c);
  img.setPixelColor(0, side - 1, Qt::white);  // the see-through key
  return img;
}

// A plain 0x808080 face (no gradient) with the faded border of the state.
QImage ExpectedSpeedButton(int w, int h, bool hover) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(QColor(0x80, 0x80, 0x80));
  // 128 x 0.6 = 76.8 gives 77 and 128 x 0.7 = 89.6 gives 90, so the products are rounded, not cut.
  // Hovering swaps the relief: the top-left becomes the darker side.
  const QColor tl = hover ? QColor(77, 77, 77) : QColor(115, 115, 115);   // x 0.6 / x 0.9
  const QColor br = hover ? QColor(179, 179, 179) : QColor(90, 90, 90);  // x 1.4 / x 0.7
  for (int x = 0; x <= w - 2; ++x) img.setPixelColor(x, 0, tl);
  for (int y = 0; y <= h - 2; ++y) img.setPixelColor(w - 1, y, br);
  for (int x = w - 1; x >= 1; --x) img.setPixelColor(x, h - 1, br);
  for (int y = h - 1; y >= 1; --y) img.setPixelColor(0, y, tl);
  return img;
}
}  // namespace

TEST(SpeedButtonX, FaceBorderAndCentredPicturePixelByPixel) {
  const QColor red(255, 0, 0);
  for (int state = 0; state < 3; ++state) {
    TSpeedButtonX b;
    b.resize(30, 24);
    b.SetTransparent(false);
    // With all three colours equal the gradient and the hover fade have nothing to show, so the
    // face is flat and can be predicted exactly.
    b.SetColor(0x808080);
    b.SetColorHover(0x808080);
    b.SetGradientColor(0x808080);
    QImage pic = Square(8, red);
    b.SetPictureOff(&pic);
    b.show();
    if (state >= 1) Hover(&b, true);
    if (state == 2) Press(&b, true);
    QImage want = ExpectedSpeedButton(30, 24, state >= 1);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        if (!(x == 0 && y == 7)) want.setPixelColor(11 + x, 8 + y, red);  // (30-8)/2, (24-8)/2
    EXPECT_EQ(Shot(&b), want) << "state " << state;
  }
}

TEST(SpeedButtonX, OnStateHoldsOnlyWithHoldOn) {
  TSpeedButtonX b;
  int clicks = 0;
  b.OnClick = [&](TSpeedButtonX*) { ++clicks; };
  b.Click();  // toggles on, but without HoldOn it does not stay
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(b.ButtonOn());

  b.SetClickTogglesOn(false);
  b.SetHoldOn(true);
  b.SetButtonOn(true);
  b.Click();
  EXPECT_TRUE(b.ButtonOn());
  b.SetButtonOn(false);
  EXPECT_FALSE(b.ButtonOn());
}

TEST(SpeedButtonX, ClampsAndRefusesACaption) {
  // Each row is a setter, its getter and one value in and out: Speed is held to 1..512,
  // FramesPerSecond to 1..100, and Loop is kept at 0 or above.
  struct Row { const char* what; std::function<void(TSpeedButtonX&, int)> set; std::function<int(TSpeedButtonX&)> get; int in, out; };
  const Row rows[] = {
      {"Speed", [](TSpeedButtonX& b, int v) { b.SetSpeed(v); }, [](TSpeedButtonX& b) { return b.Speed(); }, 0, 1},
      {"Speed", [](TSpeedButtonX& b, int v) { b.SetSpeed(v); }, [](TSpeedButtonX& b) { return b.Speed(); }, 600, 512},
      {"Speed", [](TSpeedButtonX& b, int v) { b.SetSpeed(v); }, [](TSpeedButtonX& b) { return b.Speed(); }, 77, 77},
      {"FramesPerSecond", [](TSpeedButtonX& b, int v) { b.SetFramesPerSecond(v); },
       [](TSpeedButtonX& b) { return b.FramesPerSecond(); }, 0, 1},
      {"FramesPerSecond", [](TSpeedButtonX& b, int v) { b.SetFramesPerSecond(v); },
       [](TSpeedButtonX& b) { return b.FramesPerSecond(); }, 250, 100},
      {"Loop", [](TSpeedButtonX& b, int v) { b.SetLoop(v); }, [](TSpeedButtonX& b) { return b.Loop(); }, -3, 0},
      {"Loop", [](TSpeedButtonX& b, int v) { b.SetLoop(v); }, [](TSpeedButtonX& b) { return b.Loop(); }, 4, 4},
  };
  for (const Row& r : rows) {
    TSpeedButtonX b;
    r.set(b, r.in);
    EXPECT_EQ(r.get(b), r.out) << r.what << " " << r.in;
  }
  TSpeedButtonX b;
  b.SetCaption("Play");
  EXPECT_TRUE(b.Caption().isEmpty());
}

TEST(SpeedButtonX, AnOffOnlyButtonShowsItsPictureWhileOn) {
  const QColor red(255, 0, 0), blue(0, 0, 255);
  TSpeedButtonX b;
  b.resize(30, 30);
  b.SetTransparent(false);
  b.SetHoldOn(true);
  QImage off = Square(10, red);
  b.SetPictureOff(&off);
  b.show();
  b.SetButtonOn(true);
  ASSERT_TRUE(b.ButtonOn());
  // (15, 15) is the middle of the button and lies in both centred pictures: the 10 pixel one
  // covers 10 to 19, the 6 pixel one 12 to 17. Without an on picture the off picture stands in.
  EXPECT_EQ(Shot(&b).pixelColor(15, 15), red);  // not blank
  QImage on = Square(6, blue);
  b.SetPictureOn(&on);
  EXPECT_EQ(Shot(&b).pixelColor(15, 15), blue);  // the on picture while on
  b.SetButtonOn(false);
  EXPECT_EQ(Shot(&b).pixelColor(15, 15), red);
}

TEST(SmallControls, SettersAndHoverDoNotRunPendingEvents) {
  // A queued delete of the button must not run inside a setter or a mouse
  // handler: the call would go on with a deleted object.
  QWidget host;
  host.show();
  auto run = [&](const char* what, QWidget* w, const std::function<void()>& call) {
    QPointer<QWidget> alive(w);
    InsideEventLoop([&] {
      // Queued on qApp, the delete waits until events are processed. A call that pumps the event
      // queue would run it and remove the button under its own feet; a repaint request merely
      // posts another event.
      QMetaObject::invokeMethod(qApp, [alive] { delete alive.data(); }, Qt::QueuedConnection);
      call();
      EXPECT_TRUE(alive) << what << ": pending events ran inside the call";
    });
    // Runs the delete if the loop has not done so yet. The button must now be gone, which proves
    // the delete really was pending during the call.
    QApplication::processEvents();
    EXPECT_FALSE(alive) << what;
  };
  QImage pic = Square(8, Qt::red);
  using S = TSpeedButtonX;
  const std::vector<std::pair<const char*, std::function<void(S*)>>> speed = {
      {"ButtonOn", [](S* b) { b->SetButtonOn(true); }},
      {"PictureOff", [&](S* b) { b->SetPictureOff(&pic); }},
      {"PictureOn", [&](S* b) { b->SetPictureOn(&pic); }},
      {"ColorHover", [](S* b) { b->SetColorHover(0x123456); }},
      {"GradientStyle", [](S* b) { b->SetGradientStyle(fdUp); }},
      {"GradientColor", [](S* b) { b->SetGradientColor(0x654321); }},
      {"Transparent", [](S* b) { b->SetTransparent(false); }},
      {"FadedBorder", [](S* b) { b->SetFadedBorder(false); }},
      {"Speed", [](S* b) { b->SetSpeed(20); }},
      {"enter", [](S* b) { Hover(b, true); }},
      {"leave", [](S* b) { Hover(b, false); }},
      {"press", [](S* b) { Press(b, true); }},
  };
  for (const auto& [what, call] : speed) {
    auto* b = new S(&host);
    b->show();
    run(what, b, [&] { call(b); });
  }
  using X = TXPSpeedButton;
  const std::vector<std::pair<const char*, std::function<void(X*)>>> xp = {
      {"XP enter", [](X* b) { Hover(b, true); }},
      {"XP leave", [](X* b) { Hover(b, false); }},
      {"XP Color", [](X* b) { b->SetColor(0x112233); }},
  };
  for (const auto& [what, call] : xp) {
    auto* b = new X(&host);
    b->show();
    run(what, b, [&] { call(b); });
  }
}

// ---- animated controls ------------------------------------------------------------------

TEST(AnimatedControls, FrameRateAndBorderWidthAreHeld) {
  struct Row { int in, out; };
  // The value is the timer interval in milliseconds, so larger means slower. 5 is raised to 10,
  // 10000 is still taken, but 20000 becomes 1000 and not the upper limit.
  for (const Row& r : {Row{5, 10}, Row{20000, 1000}, Row{10000, 10000}, Row{250, 250}}) {
    TAnimProgress p;
    p.SetFrameRate(r.in);
    EXPECT_EQ(p.FrameRate(), r.out) << r.in;
    EXPECT_EQ(p.Timer()->interval(), r.out) << r.in;
  }
  TSquaresAnim a;
  EXPECT_EQ(a.FrameRate(), 400);
  a.SetBorderWidth(-3);
  EXPECT_EQ(a.BorderWidth(), 0);
}

TEST(AnimatedControls, LedLightMovesOnEveryFrame) {
  TSquaresAnim a;
  a.resize(60, 30);
  std::vector<int> lit;
  std::vector<QImage> frames;
  // No event loop runs here; it is painting that moves the counter, one step per shot. It is read
  // after the paint, so frame 0 goes with counter 1, and with five LEDs 4 is followed by 0.
  for (int i = 0; i < 6; ++i) {
    frames.push_back(Shot(&a));
    lit.push_back(a.Counter());
  }
  EXPECT_EQ(lit, (std::vector<int>{1, 2, 3, 4, 0, 1}));
  // The lit square is the bright one: LED i starts at 30 - 38/2 + 8 i.
  const int y = 15;
  // Five LEDs at a step of 8 with the last 6 wide take 4 x 8 + 6 = 38 pixels, centred on 30, so
  // the first starts at 11. The extra 2 moves the probe inside the LED.
  auto green = [&](const QImage& img, int led) { return img.pixelColor(11 + 8 * led + 2, y).green(); };
  EXPECT_GT(green(frames[0], 1), green(frames[0], 0) + 40);
  EXPECT_GT(green(frames[3], 4), green(frames[3], 3) + 40);
  EXPECT_EQ(frames[0], frames[5]);
}

TEST(AnimatedControls, ProgressDoneWidthAndItsColourEdge) {
  TAnimProgress p;
  p.resize(200, 20);
  EXPECT_EQ(p.Position(), 50);
  EXPECT_EQ(p.DoneWidth(), 100);
  const QImage half = Shot(&p);
  p.SetPosition(0);
  const QImage none = Shot(&p);
  // The picture at position 0 has no done part, so the last column where the two differ marks its
  // edge. The top and bottom two rows are left out of the search.
  int lastDiff = -1;
  for (int x = 0; x < 200; ++x)
    for (int y = 2; y < 18; ++y)
      if (half.pixelColor(x, y) != none.pixelColor(x, y)) lastDiff = std::max(lastDiff, x);
  EXPECT_NEAR(lastDiff + 1, 100, 1);

  struct Row { int min, max, pos; int wantPos, wantDone; };
  const Row rows[] = {
      {0, 100, 150, 100, 200}, {0, 100, -5, 0, 0}, {40, 40, 40, 40, 0},  // Min = Max: nothing done
  };
  // The range is set before the position, which is clamped to it: 150 becomes 100 and fills all
  // 200 pixels, -5 becomes 0. In the last row the range is empty, and the width must be 0 without
  // a division by Max - Min.
  for (const Row& r : rows) {
    p.SetMin(r.min);
    p.SetMax(r.max);
    p.SetPosition(r.pos);
    EXPECT_EQ(p.Position(), r.wantPos);
    EXPECT_EQ(p.DoneWidth(), r.wantDone);
  }
  // A range moved past the position, or Min above Max: never a negative part.
  p.SetMin(0);
  p.SetMax(100);
  p.SetPosition(20);
  p.SetMin(60);
  // Unclamped, (20 - 60) / (100 - 60) x 200 would be -200 pixels.
  EXPECT_EQ(p.DoneWidth(), 0);
  p.SetMin(0);
  p.SetPosition(80);
  p.SetMax(20);  // the position now lies beyond the range: no wider than the bar
  // Unclamped, 80 / 20 x 200 would be 800 pixels.
  EXPECT_EQ(p.DoneWidth(), 200);
  p.SetMin(30);  // Min above Max
  EXPECT_EQ(p.DoneWidth(), 0);
  // Painting has to cope with the reversed range too, not just DoneWidth.
  EXPECT_EQ(Shot(&p).size(), QSize(200, 20));
}
