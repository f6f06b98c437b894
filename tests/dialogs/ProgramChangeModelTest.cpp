// The bank and patch numbers read from the program change dialog's boxes.
#include <gtest/gtest.h>

#include "dialogs/ProgramChangeModel.h"

// Checks how a box's text becomes a bank and a patch: the leading number is held to 0..16383 for
// the bank and 0..127 for the patch, so "300 Brass" gives 300 and 127. Text that starts with no
// number gives 0.
TEST(ProgramChangeModel, BankAndPatchFromTheBoxTexts) {
  struct Row { const char* text; int32_t bank; int32_t patch; };
  const Row rows[] = {
      {"5=Strings", 5, 5},     {"300 Brass", 300, 127}, {"---", 0, 0},        {"", 0, 0},
      {"   ", 0, 0},           {" 12 ", 12, 12},        {"200", 200, 127},    {"-4", 0, 0},
      {"20000=Far", 16383, 127}, {"Piano", 0, 0},       {"7-Clav", 7, 7},     {"99999999999", 0, 0},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ProgramChangeBank(r.text), r.bank) << r.text;
    EXPECT_EQ(ProgramChangePatch(r.text), r.patch) << r.text;
  }
}
