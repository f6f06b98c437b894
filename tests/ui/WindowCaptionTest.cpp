#include <gtest/gtest.h>

#include "ui/WindowCaption.h"

TEST(WindowCaption, PrefixTwoBlanksText) {
  EXPECT_EQ(MakeWindowCaption("090", "Sequencer Colors", "unit.pas"), "090  Sequencer Colors");
  EXPECT_EQ(MakeCaption("", "About"), "  About");
  EXPECT_EQ(MakeCaption("007", ""), "007  ");
}
