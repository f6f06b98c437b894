/*
 * Checks that a caption keeps its text without number or unit; an empty text stays empty.
 */
#include <gtest/gtest.h>

#include "ui/WindowCaption.h"

TEST(WindowCaption, ShowsTheTextWithoutNumberOrUnit) {
  EXPECT_EQ(MakeWindowCaption("090", "Sequencer Colors", "unit.pas"), "Sequencer Colors");
  EXPECT_EQ(MakeWindowCaption("0zz", "VST: Fake"), "VST: Fake");
  EXPECT_EQ(MakeCaption("", "About"), "About");
  EXPECT_EQ(MakeCaption("007", ""), "");
}
