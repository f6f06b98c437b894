// A form holding every control of the kit: each must paint, a look change
// must repaint them in the new colours, and a screenshot goes to the build
// folder for a reviewer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <cstdlib>
#include <map>
#include <string>

#include "ui/QuickLook.h"
#include "ui/gui/AnimControls.h"
#include "ui/gui/AudioEdit.h"
#include "ui/gui/ColorCombo.h"
#include "ui/gui/GraphicsX.h"
#include "ui/gui/QuickButtonX.h"
#include "ui/gui/QuickButtons.h"
#include "ui/gui/QuickCtrls1.h"
#include "ui/gui/QuickForm.h"
#include "ui/gui/QuickGlobalControls.h"
#include "ui/gui/QuickPanels.h"
#include "ui/gui/SpeedButtonX.h"
#include "ui/gui/XPButton.h"
#include "ui/gui/XPControls.h"

namespace {

// Builds the form once per test and finds its controls by name. The map holds plain pointers: the
// form owns the controls as their Qt ancestor, so they are valid for as long as this object lives.
struct TDemoForm {
  TQuickForm Form;
  std::map<std::string, QWidget*> Controls;
  // Controls that take the global look (others keep their own colours).
  std::map<std::string, bool> Themed;

  // Creates a control whose type needs a constructor taking the parent. The rectangle is relative
  // to that parent. Names must be unique, since a repeated one would replace the earlier map
  // entry; second instances of a type therefore carry a suffix such as "(on)".
  template <class T> T* Add(const std::string& name, QWidget* parent, QRect r, bool themed = true) {
    auto* w = new T(parent);
    w->setGeometry(r);
    Controls[name] = w;
    Themed[name] = themed;
    return w;
  }

  TDemoForm() {
    // Keep the point (650, 380) free when adding controls, because the test reads it as bare form.
    // The columns end at x = 640, the tool bar at y = 34, and the footer starts at y = 400.
    Form.setGeometry(300, 300, 660, 430);  // away from the pointer
    Form.setWindowTitle("Control kit");
    auto* bar = Add<TQuickToolBar>("TQuickToolBar", &Form, QRect(0, 0, 660, 34));
    auto* b1 = Add<TQuickToolBarButton>("TQuickToolBarButton", bar, QRect(0, 0, 75, 25));
    b1->SetCaption("Tool bar");
    auto* b2 = Add<TQuickToolButton>("TQuickToolButton", bar, QRect(0, 0, 75, 25));
    b2->SetCaption("Tool");
    // The two buttons were both placed at (0, 0), so their rectangles only give sizes. Lining up
    // comes after the captions, because a caption can change a button's width.
    bar->AlignControls();

    auto* ok = Add<TQuickButton>("TQuickButton", &Form, QRect(10, 44, 90, 25));
    ok->SetCaption("OK");
    auto* on = Add<TQuickButton>("TQuickButton(on)", &Form, QRect(110, 44, 90, 25));
    on->SetCaption("Latched");
    on->SetQBTheme(qbtButton3);
    on->SetColorOn(0x40A040);
    // Flat is what makes the button show its on colour; SetColorOn alone would leave the normal
    // face visible.
    on->SetFlat(true);

    auto* panel = Add<TQuickPanel>("TQuickPanel", &Form, QRect(10, 80, 190, 60));
    panel->SetCaption("Panel");
    auto* label = Add<TQuickLabel>("TQuickLabel", &Form, QRect(10, 150, 100, 16));
    label->SetCaption("A themed label");
    auto* check = Add<TQuickCheckBox>("TQuickCheckBox", &Form, QRect(10, 170, 120, 20));
    check->setText("Check box");
    check->setChecked(true);
    auto* radio = Add<TQuickRadioButton>("TQuickRadioButton", &Form, QRect(10, 192, 120, 20));
    radio->setText("Radio button");
    radio->setChecked(true);
    auto* list = Add<TQuickListBox>("TQuickListBox", &Form, QRect(10, 216, 190, 70));
    list->addItems({"major", "minor", "sus4"});
    auto* combo = Add<TQuickComboBox>("TQuickComboBox", &Form, QRect(10, 292, 190, 22));
    combo->addItems({"Combo box", "Second"});
    auto* ksCombo = Add<TKeySafeCombo>("TKeySafeCombo", &Form, QRect(10, 320, 190, 22));
    ksCombo->setEditable(true);
    ksCombo->addItems({"Key-safe combo"});

    auto* memo = Add<TQuickMemo>("TQuickMemo", &Form, QRect(220, 44, 200, 60));
    memo->SetLines({"Memo line 1", "Memo line 2"});
    auto* group = Add<TQuickGroupBox>("TQuickGroupBox", &Form, QRect(220, 110, 200, 60));
    group->setTitle("Group box");
    auto* rg = Add<TQuickRadioGroup>("TQuickRadioGroup", &Form, QRect(220, 176, 200, 80));
    rg->setTitle("Radio group");
    rg->SetItems({"First", "Second"});
    rg->SetItemIndex(1);
    auto* edit = Add<TQuickEdit>("TQuickEdit", &Form, QRect(220, 262, 200, 20));
    edit->setText("Themed edit");
    auto* ksEdit = Add<TKeySafeEdit>("TKeySafeEdit", &Form, QRect(220, 288, 200, 22), false);
    ksEdit->setText("Key-safe edit");
    auto* value = Add<TAudioEdit>("TAudioEdit", &Form, QRect(220, 316, 90, 20));
    value->SetAudioEditKind(aekNote);
    // This edit and the tempo edit below differ in kind, and the test looks for a different
    // background colour in each.
    value->SetValue(60);
    auto* tempo = Add<TAudioEdit>("TAudioEdit(tempo)", &Form, QRect(320, 316, 100, 20));
    tempo->SetAudioEditKind(aekTempo);
    tempo->SetValue(120);

    auto* track = Add<TQuickTrackBar>("TQuickTrackBar", &Form, QRect(440, 44, 200, 24));
    track->setValue(30);
    auto* xtrack = Add<TXPTrackbar>("TXPTrackbar", &Form, QRect(440, 76, 200, 24), false);
    xtrack->setValue(70);
    xtrack->SurfaceShade = 20;
    auto* grad = Add<TXPPanel>("TXPPanel", &Form, QRect(440, 108, 200, 90), false);
    // Blue comes first in these values: 0x804020 is red 0x20, green 0x40, blue 0x80.
    grad->SetColor(0x804020);
    grad->SetGradientColor(0xF0E0C0);
    grad->SetGradientStyle(fdLNW);
    grad->SetCaption("Gradient panel");
    auto* grad2 = Add<TXPPanel>("TXPPanel(fdCircIn)", &Form, QRect(440, 206, 95, 70), false);
    grad2->SetColor(0x2060C0);
    grad2->SetGradientColor(0xC0F0FF);
    grad2->SetGradientStyle(fdCircIn);
    auto* trans = Add<TXPPanel>("TXPPanel(transparent)", &Form, QRect(545, 206, 95, 70), false);
    // The form shows through this panel, so the caption and the bevel have to supply the pixels
    // that differ from the background. Without them it would fail the test's minimum of painted
    // pixels.
    trans->SetTransparent(true);
    trans->SetCaption("Transparent");
    trans->SetBevelOuter(bvLowered);
    auto* bx = Add<TQuickButtonX>("TQuickButtonX", &Form, QRect(440, 284, 90, 25));
    bx->SetCaption("Button X");
    auto* chooser = Add<TQuickPopupCombo>("TQuickPopupCombo", &Form, QRect(540, 284, 100, 22));
    chooser->SetItems({"Chooser", "Second"});
    chooser->SetItemIndex(0);
    auto* xp = Add<TXPSpeedButton>("TXPSpeedButton", &Form, QRect(440, 316, 40, 25), false);
    xp->SetCaption("...");
    auto* sbx = Add<TSpeedButtonX>("TSpeedButtonX", &Form, QRect(486, 316, 40, 25), false);
    sbx->SetTransparent(false);
    sbx->SetColor(0xB0B0B0);
    sbx->SetGradientColor(0xF0F0F0);
    QImage play(14, 14, QImage::Format_RGB32);  // a play triangle on a see-through white ground
    play.fill(Qt::white);
    {
      // The block ends the painter before the picture is handed over; an image should not be used
      // while a painter is still active on it.
      QPainter p(&play);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0x20, 0x80, 0x20));
      p.drawPolygon(QPolygon({QPoint(2, 1), QPoint(12, 7), QPoint(2, 13)}));
    }
    sbx->SetPictureOff(&play);
    Add<TSquaresAnim>("TSquaresAnim", &Form, QRect(532, 316, 50, 25), false);
    auto* progress = Add<TAnimProgress>("TAnimProgress", &Form, QRect(440, 348, 200, 14), false);
    progress->SetPosition(60);
    auto* colors = Add<TSelectColorComboBoxNew>("TSelectColorComboBoxNew", &Form, QRect(440, 368, 150, 24), false);
    colors->setGeometry(440, 368, 150, colors->height());
    colors->SetMode(cmSimple);
    colors->ApplyComboLook();
    colors->SetColor(0x0000FF);
    auto* footer = Add<TQuickFooterBar>("TQuickFooterBar", &Form, QRect(0, 400, 660, 30));
    footer->SetCaption("Footer bar");
  }

  // Draws the form into an image of its own, at ratio image pixels per form unit. At 2.0 the 660 x
  // 430 form gives 1320 x 860 pixels. Pending events are handled first, so that outstanding layout
  // and look changes are in the picture.
  QImage Render(qreal ratio = 1.0) {
    QApplication::processEvents();
    QImage img(static_cast<int>(Form.width() * ratio), static_cast<int>(Form.height() * ratio),
               QImage::Format_RGB32);
    // Has to be set before rendering. Otherwise the form would be drawn at its normal size into
    // one corner of the larger image.
    img.setDevicePixelRatio(ratio);
    // Magenta marks pixels that nothing painted; the test requires that none is left inside a
    // control.
    img.fill(Qt::magenta);
    Form.render(&img);
    return img;
  }

  // The position must be mapped to the form, because the tool bar's buttons have geometry relative
  // to the bar. The result is in form units, so multiply it by the ratio before indexing a scaled
  // image.
  QRect RectOf(QWidget* w) { return QRect(w->mapTo(&Form, QPoint(0, 0)), w->size()); }
};

// Both loops include the end values because QRect's right() and bottom() name the last column and
// row. The rectangle must lie inside the image.
int CountPixels(const QImage& img, const QRect& r, const std::function<bool(QColor)>& pred) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (pred(img.pixelColor(x, y))) ++n;
  return n;
}

// Compares channel by channel with the limit included. A tolerance of 0 asks for the exact colour;
// 20 lets a channel of 128 range from 108 to 148.
bool Near(QColor a, QColor b, int tol) {
  return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
         std::abs(a.blue() - b.blue()) <= tol;
}

// Saving an image does not create folders, so the path is made first. mkpath also succeeds when
// the folder already exists.
QString DemoFormOutputPath(const char* name) {
  QDir().mkpath(ZARVO_TEST_OUTPUT);
  return QString(ZARVO_TEST_OUTPUT) + "/" + name;
}

// Resets and reapplies on both sides of a test, since the look is global and this test changes
// nearly all of it.
class DemoFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetQuickLookDefaults();
    ReapplyQuickLook();
  }
  void TearDown() override {
    ResetQuickLookDefaults();
    ReapplyQuickLook();
  }
};

}  // namespace

TEST_F(DemoFormTest, EveryControlPaintsAndFollowsALookChange) {
  TDemoForm demo;
  demo.Form.show();
  QImage before = demo.Render();
  ASSERT_TRUE(before.save(DemoFormOutputPath("ui-demo-form.png")));

  const QColor bg = ToQColor(QuickControlsData().QCBackground);
  // Checked first, since the loop below takes anything different from this colour as painted by a
  // control.
  EXPECT_EQ(before.pixelColor(650, 380), bg);  // bare form
  for (auto& [name, w] : demo.Controls) {
    SCOPED_TRACE(name);
    QRect r = demo.RectOf(w);
    int painted = CountPixels(before, r, [&](QColor c) { return c != bg && c != QColor(Qt::magenta); });
    // At least a twentieth of the area must differ from the background. A 90 x 25 button has 2250
    // pixels and needs more than 112.
    EXPECT_GT(painted, r.width() * r.height() / 20) << "painted pixels";
    EXPECT_EQ(CountPixels(before, r, [](QColor c) { return c == QColor(Qt::magenta); }), 0);
  }

  // A new look: every colour group changes.
  QuickControlsData().QCBackground = 0x503010;
  QuickControlsData().QCBackgroundTopLeft = 0x805030;
  QuickControlsData().QCBackgroundDK = 0x402008;
  QCBackgroundBottomRight = 0x301808;
  QCBKFont.Color = 0x00FFFF;
  QCBackground2 = 0x104060;
  // One shared value for all button faces. The text colours on the next line change without
  // touching font name or size.
  QCButton = QCButton2 = QCButton3 = QCToolButton = 0x1080E0;
  QCButtonFont.Color = QCButton2Font.Color = QCToolButtonFont.Color = 0xFFFFFF;
  QCWindow = QCValueWindow = 0xD0FFD0;
  QCTrackBar = 0x0000A0;
  QCTrackThumbColor = 0x00E0E0;
  QCUpDownBK = 0x00C0FF;
  // The assignments above only change variables; this call carries them to the controls.
  ReapplyQuickLook();
  QImage after = demo.Render();
  ASSERT_TRUE(after.save(DemoFormOutputPath("ui-demo-form-new-look.png")));

  const QColor nbg = ToQColor(QuickControlsData().QCBackground);
  EXPECT_EQ(after.pixelColor(650, 380), nbg);
  // Name must be a key of the demo form's map, as at() throws for an unknown one. Tolerance is 0
  // where a control has the plain colour somewhere, and larger where shading, gradients or
  // smoothed text blend it.
  struct Expect {
    const char* Name;
    TColor Color;
    int Tolerance;
  };
  // Built after the new values are assigned, because most entries read the globals. Entries need
  // not name the face: the label is searched for its text colour, and the radio group for the
  // darker background 0x402008.
  const Expect expects[] = {
      {"TQuickToolBar", QCBackground2, 20},      {"TQuickToolBarButton", QCButton2, 20},
      {"TQuickToolButton", QCToolButton, 20},    {"TQuickButton", QCButton, 20},
      {"TQuickPanel", 0x503010, 12},             {"TQuickLabel", 0x00FFFF, 40},
      {"TQuickCheckBox", 0x503010, 0},           {"TQuickRadioButton", 0x503010, 0},
      {"TQuickListBox", QCWindow, 0},            {"TQuickComboBox", QCWindow, 40},
      {"TKeySafeCombo", QCWindow, 0},            {"TQuickMemo", QCWindow, 0},
      {"TQuickGroupBox", 0x503010, 0},           {"TQuickRadioGroup", 0x402008, 0},
      {"TQuickEdit", QCWindow, 0},               {"TAudioEdit", QCUpDownBK, 0},
      {"TAudioEdit(tempo)", QCValueWindow, 0},   {"TQuickTrackBar", QCTrackBar, 0},
      {"TQuickFooterBar", QCBackground2, 20},     {"TQuickButtonX", QCButton, 20},
      {"TQuickPopupCombo", QCWindow, 0},
  };
  for (const Expect& e : expects) {
    SCOPED_TRACE(e.Name);
    // Measured after the change and used on both pictures, so the counts compare the same area.
    QRect r = demo.RectOf(demo.Controls.at(e.Name));
    QColor want = ToQColor(e.Color);
    int now = CountPixels(after, r, [&](QColor c) { return Near(c, want, e.Tolerance); });
    int was = CountPixels(before, r, [&](QColor c) { return Near(c, want, e.Tolerance); });
    EXPECT_GT(now, 5);
    // Finding the colour is not enough, as it could have been there before. There must be more of
    // it than under the old look.
    EXPECT_GT(now, was);
  }
  // Controls outside the look keep their colours.
  for (const char* name :
       {"TXPPanel", "TXPTrackbar", "TXPPanel(fdCircIn)", "TXPSpeedButton", "TSpeedButtonX", "TAnimProgress"}) {
    QRect r = demo.RectOf(demo.Controls.at(name));
    // Compares every pixel. The transparent panel could not be listed here, because the form
    // showing through it did change colour.
    EXPECT_EQ(before.copy(r), after.copy(r)) << name;
  }
}

TEST_F(DemoFormTest, StaysSharpAtTwiceTheScale) {
  TDemoForm demo;
  demo.Form.show();
  QImage img = demo.Render(2.0);
  ASSERT_TRUE(img.save(DemoFormOutputPath("ui-demo-form-2x.png")));
  // A 1-unit bevel line covers two whole device pixels with one colour.
  auto* ok = demo.Controls.at("TQuickButton");
  // RectOf answers in form units, and the image has two pixels for each.
  QPoint p = demo.RectOf(ok).topLeft() * 2;
  // Ten pixels in from the corner, so that the point lies on the top bevel line and not where two
  // edges meet.
  QColor c = img.pixelColor(p + QPoint(10, 0));
  EXPECT_EQ(img.pixelColor(p + QPoint(10, 1)), c);
  // The cast relies on the name having been registered with a TQuickButton. An exact match also
  // shows that the line was not blended with its neighbours by the scaling.
  EXPECT_EQ(c, ToQColor(static_cast<TQuickButton*>(ok)->BorderTopLeftColor()));
  // The third pixel row must differ, or the line would be thicker than one unit.
  EXPECT_NE(img.pixelColor(p + QPoint(10, 2)), c);
}
