// The themed control window and its box faders.
#include <gtest/gtest.h>

#include <QImage>

#include "plugin/gui/SPThemeGUIWindow.h"
#include "ui/SkinBuiltInThemes.h"

namespace {

struct SPThemeGUIWindowTest : ::testing::Test {
  // Runs once before the first test of the suite, the theme unit ahead of the GUI unit.
  static void SetUpTestSuite() {
    InitSPThemeUnit();
    InitSPThemeGUIUnit();
  }
};

TEST_F(SPThemeGUIWindowTest, BoxFadersStartAtTheirValueWithinTheirBounds) {
  struct TCase {
    int Kind;
    double Value, Maximum, Minimum;
    bool Made;
    float Want;
  };
  // The position is (Value - Minimum) / (Maximum - Minimum): 70 between 20 and 120 gives 50 / 100
  // = 0.5.
  const TCase cases[] = {
      {23, 64, 127, 0, true, 64.0f / 127.0f},
      {23, 70, 120, 20, true, 0.5f},  // the minimum counts
      {23, 5, 5, 5, true, 0.0f},      // equal bounds: no division
      {22, 1, 1, 0, false, 0.0f},     // other kinds make nothing
  };
  TSPThemeGUIWindow w;
  w.resize(300, 40);
  // Starts outside the range 0 to 1, so a handler that is never called cannot pass for a real
  // value.
  float seen = -1;
  w.OnGetValue = [&](TSPThemeGUIControl*, float& v) { seen = v; };
  int made = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Value);
    TSPThemeGUIControl* f =
        w.AddThemeControl(c.Kind, nullptr, c.Value, c.Maximum, c.Minimum, "VOL", TSPThemeGUIWindow::kShowCaption,
                          4 + 50 * made, 4, 46, 20, 0);
    ASSERT_EQ(f != nullptr, c.Made);
    if (!f) continue;
    EXPECT_EQ(w.FindControl(made), f);
    // Counts only the controls that were really made, so it matches the index FindControl expects
    // and spaces the faders 50 apart.
    ++made;
    EXPECT_FLOAT_EQ(w.Position(f), c.Want);
    EXPECT_FLOAT_EQ(f->GetValue(), c.Want);
    EXPECT_FLOAT_EQ(seen, c.Want);  // the owner's handler sees it go by
    EXPECT_TRUE(f->AsValueEdit);
    EXPECT_EQ(f->Caption, "VOL");
  }
  w.AttachBody();
  EXPECT_EQ(w.size(), QSize(300, 40));
  // grab paints the widget into a pixmap without showing it, so the drawing code runs here too.
  EXPECT_FALSE(w.grab().toImage().isNull());
}

}  // namespace
