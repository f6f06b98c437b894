// The structure colours command: the look in force asked, a typed answer put
// in force once, Cancel putting back the look only when the window showed
// another, and the default sets reached through the fields.
#include <gtest/gtest.h>

#include <vector>

#include "base/UiServices.h"
#include "designer/StructureColors.h"
#include "support/DialogWindowsUi.h"

namespace {

// Stands in for the place that keeps the look: reading gives InForce, and each look put in force
// is both stored and logged in order. The functions hold a pointer to the recorder, so it must
// stay in place while they are in use. A default set fills all colours with its own number, so set
// 3 shows up as colour 3.
struct TLookRecorder {
  TStructureLook InForce;
  std::vector<TStructureLook> Applied;
  TStructureLookAccess Access() {
    return {[this] { return InForce; },
            [this](const TStructureLook& look) {
              InForce = look;
              Applied.push_back(look);
            },
            [](int set) {
              TStructureLook look;
              look.Colors.fill(set);
              return look;
            }};
  }
};

// Each colour differs from the others, so one that lands at the wrong index is noticed.
TStructureLook Shown() {
  TStructureLook look;
  look.Colors = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  look.FontName = "Sans";
  look.FontColor = 0x123456;
  return look;
}

TEST(StructureColors, OkPutsTheAnswerInForce) {
  TLookRecorder rec;
  rec.InForce = Shown();
  ScopedHeadlessUi ui;
  // The function plays the user: it sees the fields as the window would open with them, changes
  // them, and OK follows.
  ui->QueueDialogEdit<TStructureColorsFields>([](TStructureColorsFields& f) {
    EXPECT_EQ(f.Look, Shown());
    f.Look.Colors[3] = 0x00FF00;
    f.Look.UseWindowsColors = true;
    f.Look.FontSize = 12;
  });
  EXPECT_TRUE(EditStructureColors(rec.Access()));
  TStructureLook expected = Shown();
  expected.Colors[3] = 0x00FF00;
  expected.UseWindowsColors = true;
  expected.FontSize = 12;
  // Comparing the whole log shows that the answer was applied exactly once and that nothing else
  // was put in force.
  EXPECT_EQ(rec.Applied, std::vector<TStructureLook>{expected});
}

TEST(StructureColors, WhatTheWindowShowedIsInForceUntilTheAnswer) {
  // A default set shown, then a colour changed and OK: each shown, the answer last.
  TLookRecorder rec;
  rec.InForce = Shown();
  ScopedHeadlessUi ui;
  ui->QueueDialogEdit<TStructureColorsFields>([](TStructureColorsFields& f) {
    // Without these two hooks the lines below would call an empty function.
    ASSERT_TRUE(f.Preview && f.DefaultSet);
    f.Look = f.DefaultSet(3);
    f.Preview(f.Look);
    f.Look.Colors[0] = 7;
  });
  EXPECT_TRUE(EditStructureColors(rec.Access()));
  // First the previewed set with 3 everywhere, then the answer with colour 0 changed to 7 and the
  // others still 3.
  ASSERT_EQ(rec.Applied.size(), 2u);
  EXPECT_EQ(rec.Applied[0].Colors[0], 3);
  EXPECT_EQ(rec.Applied[1].Colors[0], 7);
  EXPECT_EQ(rec.Applied[1].Colors[1], 3);
}

TEST(StructureColors, CancelPutsBackOnlyWhatTheWindowShowed) {
  {
    TLookRecorder rec;
    rec.InForce = Shown();
    ScopedHeadlessUi ui;
    ui->QueueDialogCancel<TStructureColorsFields>();
    EXPECT_FALSE(EditStructureColors(rec.Access()));
    // Nothing was previewed, so Cancel has nothing to undo and must not apply even the old look
    // again.
    EXPECT_TRUE(rec.Applied.empty());
  }
  TLookRecorder rec;
  rec.InForce = Shown();
  ScopedHeadlessUi ui;
  TDialogWindowsUi windows;
  windows.Show<TStructureColorsFields>([](TStructureColorsFields& f) {
    f.Look.FontName = "Serif";
    f.Preview(f.Look);
    // Returning false closes the window as Cancel, after a preview has already changed the look in
    // force.
    return false;
  });
  EXPECT_FALSE(EditStructureColors(rec.Access()));
  ASSERT_EQ(rec.Applied.size(), 2u);
  EXPECT_EQ(rec.Applied[0].FontName, "Serif");
  EXPECT_EQ(rec.Applied[1], Shown());
  EXPECT_EQ(rec.InForce, Shown());
}

}  // namespace
