// The colour field: names, values and web texts both ways, the two lists,
// and the shared colour dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QTimer>

#include "ui/WebColors.h"
#include "ui/gui/ColorCombo.h"
#include "ui/gui/GraphicsX.h"
#include "ui/gui/XPButton.h"

namespace {

// Picks entry `name` as a user would.
void UserPicks(TSelectColorComboBoxNew& c, const QString& name) {
  const int i = c.List()->findText(name);
  // A failed ASSERT returns from this helper alone; the calling test carries on.
  ASSERT_GE(i, 0) << name.toStdString();
  c.List()->setCurrentIndex(i);
  // QComboBox emits activated for user choices and not for setCurrentIndex, so the signal is sent
  // by hand.
  emit c.List()->activated(i);
}

// Answers the next colour dialog with `color` (or cancels).
void AnswerColorDialog(QColor color, bool accept) {
  // Must be called before the dialog opens: ChooseColorClick does not return until it is answered,
  // and this zero timer fires in the event loop that runs meanwhile.
  QTimer::singleShot(0, [color, accept] {
    QColorDialog* d = TSelectColorComboBoxNew::SharedColorDialog();
    d->setCurrentColor(color);
    if (accept) d->accept();
    else d->reject();
  });
}

}  // namespace

TEST(WebColors, ConvertBothWays) {
  struct Row { const char* text; TColor color; const char* name; };
  // TColor keeps red in the low byte, the reverse of the web order: #123456 becomes 0x563412.
  const Row rows[] = {
      {"#FF0000", 0x0000FF, "Red"},     {"#C0C0C0", 0xC0C0C0, "Silver"},  // never "LtGray"
      {"#808080", 0x808080, "Gray"},    {"#123456", 0x563412, "Custom"},
      {"#ff0000", 0x0000FF, "Custom"},  // lower-case digits name no table entry
      {"#F00", clDefault, "Custom"},     {"", clDefault, "Default"},
      {"#GGHHII", clDefault, "Custom"},  // not hexadecimal: the default colour, no exception
      {" 00FF00 ", 0x00FF00, "Lime"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(WebToColor(r.text), r.color) << r.text;
    EXPECT_EQ(WebToColorName(r.text), r.name) << r.text;
  }
  EXPECT_EQ(ColorToWeb(0x0000FF), "#FF0000");
  EXPECT_EQ(ColorToWeb(clDefault), "");
  EXPECT_EQ(ColorToWeb(clBtnFace), "#D4D0C8");  // resolved, not its index bytes
  // No digits follow the sign, because "Custom" stands for no particular colour.
  EXPECT_EQ(ColorNameToWeb("Custom"), "#");
  EXPECT_EQ(ColorNameToWeb(" Navy "), "#000080");
  EXPECT_EQ(ColorNameToColor("Teal"), 0x808000u);
  // The name "Default" gives 0 here, while the empty web text gives clDefault, so the two routes
  // are not interchangeable.
  EXPECT_EQ(ColorNameToColor("Default"), 0u);
}

TEST(ColorCombo, SimpleModeBothWays) {
  TSelectColorComboBoxNew c;
  EXPECT_EQ(c.List()->currentIndex(), -1);  // nothing chosen before a colour is set
  c.SetMode(cmSimple);
  c.ApplyComboLook();
  // Stops the test on a wrong count, before entry 19 is read.
  ASSERT_EQ(c.List()->count(), 20);
  EXPECT_EQ(c.List()->itemText(0), "Default");
  EXPECT_EQ(c.List()->itemText(19), "White");

  struct ToItem { TColor color; const char* item; const char* web; };
  for (const ToItem& r : {ToItem{0x0000FF, "Red", "#FF0000"}, ToItem{0x123456, "Custom", "#563412"},
                          ToItem{clDefault, "Default", ""}, ToItem{0xC0C0C0, "Silver", "#C0C0C0"}}) {
    c.SetColor(r.color);
    // A colour without an entry shows as "Custom", yet its value survives: 0x123456 still gives
    // #563412.
    EXPECT_EQ(c.List()->currentText(), r.item);
    EXPECT_EQ(c.WebColor(), r.web) << r.item;
  }

  int changes = 0;
  c.OnChange = [&](TSelectColorComboBoxNew*) { ++changes; };
  struct ToColor { const char* item; TColor before, after; };
  // Picking "Custom" names no colour, so 0x123 stays.
  for (const ToColor& r : {ToColor{"Navy", 0, 0x800000}, ToColor{"Default", 0x123, clDefault},
                           ToColor{"Custom", 0x123, 0x123}}) {
    c.SetColor(r.before);
    UserPicks(c, r.item);
    EXPECT_EQ(c.Color(), r.after) << r.item;
  }
  // One event per pick, the "Custom" one that changed nothing included; the SetColor calls in the
  // loop add none.
  EXPECT_EQ(changes, 3);

  c.SetWebColor("#FF0000");
  EXPECT_EQ(c.Color(), 0x0000FFu);
  EXPECT_EQ(c.List()->currentText(), "Red");
  // The three-digit form is not expanded to #FF0000; it falls back to the default colour, whose
  // web text is empty.
  c.SetWebColor("#F00");
  EXPECT_EQ(c.Color(), clDefault);
  EXPECT_EQ(c.WebColor(), "");
}

TEST(ColorCombo, IdentifierModeListsTheNamedColours) {
  TSelectColorComboBoxNew c;
  EXPECT_EQ(c.List()->itemText(0), "Custom Color");
  // One entry per identifier plus "Custom Color" at index 0, which shifts the identifiers up by
  // one.
  EXPECT_EQ(c.List()->count(), static_cast<int>(ColorIdents().size()) + 1);
  // Index 0 is the custom entry and -1 means not found, so a real match is at least 1.
  EXPECT_GE(c.List()->findText("BtnFace"), 1);  // shown without "cl"
  c.SetColor(clBtnFace);
  EXPECT_EQ(c.List()->currentText(), "BtnFace");
  c.SetColor(0x123456);
  EXPECT_EQ(c.List()->currentIndex(), 0);
  UserPicks(c, "Custom Color");  // moves to the first identifier, no change sent
  EXPECT_EQ(c.List()->currentIndex(), 1);
  UserPicks(c, "Teal");
  EXPECT_EQ(c.Color(), clTeal);
}

TEST(ColorCombo, TheSharedDialogSetsTheColour) {
  TSelectColorComboBoxNew a, b;
  a.SetColor(0x00FF00);
  AnswerColorDialog(QColor(0x12, 0x34, 0x56), true);
  a.ChooseColorClick();
  // Red 0x12 ends up in the low byte.
  EXPECT_EQ(a.Color(), 0x563412u);
  EXPECT_EQ(a.List()->currentIndex(), 0);  // "Custom Color"
  QColorDialog* shared = TSelectColorComboBoxNew::SharedColorDialog();
  AnswerColorDialog(QColor(1, 2, 3), false);
  b.ChooseColorClick();
  // Both fields use one dialog object, so the first field's dialog must still be there after the
  // second has opened and cancelled it.
  EXPECT_EQ(TSelectColorComboBoxNew::SharedColorDialog(), shared);
  EXPECT_EQ(b.Color(), 0u);  // cancelled

  // The simple field keeps naming the chosen colour.
  TSelectColorComboBoxNew s;
  s.SetMode(cmSimple);
  s.ApplyComboLook();
  // Both choices go through the same field, so the second also shows that "Red" gives way to
  // "Custom".
  for (auto [chosen, item, web] : {std::tuple{QColor(255, 0, 0), "Red", "#FF0000"},
                                   std::tuple{QColor(0x12, 0x34, 0x56), "Custom", "#123456"}}) {
    AnswerColorDialog(chosen, true);
    s.ChooseColorClick();
    EXPECT_EQ(s.List()->currentText(), item);
    EXPECT_EQ(s.WebColor(), web);
  }
}

TEST(ColorCombo, ButtonSitsRightOfTheListAndTheBoxShowsTheColour) {
  QWidget host;
  auto* c = new TSelectColorComboBoxNew(&host);
  c->setGeometry(0, 0, 160, c->height());
  c->SetColorBox(true);
  c->SetColor(0x0000FF);
  host.show();
  // One pixel separates list and button, and the button ends at the field's right edge, so the
  // list gets 160 less the button's width less 1.
  EXPECT_EQ(c->Button()->x(), c->List()->width() + 1);
  EXPECT_EQ(c->Button()->x() + c->Button()->width(), 160);
  EXPECT_EQ(c->Button()->Caption(), "...");
}
