// The global options dialog's model: ratio label, start page, association
// table and the coded defaults that leave the user's options alone.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/DeltaApplication.h"
#include "app/GlobalOptionsModel.h"

TEST(GlobalOptionsModel, RatioLabelWordsAtTheirBounds) {
  struct Case {
    int position;
    const char* text;
  } cases[] = {
      {1500, "Ratio = 1.50 : 1 ( safe )"},
      {7999, "Ratio = 8.00 : 1 ( unsafe )"},
      {8000, "Ratio = 8.00 : 1 ( total overload )"},
      {499, "Ratio = 0.50 : 1 ( ultra safe )"},
      {500, "Ratio = 0.50 : 1 ( very safe )"},
      {1999, "Ratio = 2.00 : 1 ( safe )"},
      {4999, "Ratio = 5.00 : 1 ( pushing CPU )"},
      {10000, "Ratio = 10.00 : 1 ( total overload )"},
  };
  // The position is in thousandths, so 1500 reads 1.50. The word follows the exact position and
  // not the rounded figure: 7999 and 8000 both show 8.00, but only 8000 is a total overload.
  for (const Case& c : cases) EXPECT_EQ(OverloadRatioLabel(c.position), c.text) << c.position;
}

TEST(GlobalOptionsModel, StoredPageOutsideThePagesOpensGraphics) {
  EXPECT_EQ(OptionsStartPage(0), 0);
  EXPECT_EQ(OptionsStartPage(5), 5);
  // Pages 0 to 5 are kept; a number past either end falls back to page 3.
  EXPECT_EQ(OptionsStartPage(9), 3);
  EXPECT_EQ(OptionsStartPage(6), 3);
  EXPECT_EQ(OptionsStartPage(-1), 3);
}

TEST(GlobalOptionsModel, TwelveDistinctAssociations) {
  std::set<std::string> keys;
  // The set drops repeated keys, so two entries sharing a key would count once.
  for (const TFileAssociation& a : FileAssociations()) keys.insert(a.Key);
  EXPECT_EQ(keys.size(), 12u);
  EXPECT_TRUE(keys.count("xATOTHER"));
}

TEST(GlobalOptionsModel, DefaultsLeaveTheOptionsAlone) {
  TCustomDeltaApplication app;
  app.SetDefaultOptions();
  // These three values differ from the defaults 4, false and 50, so a user value leaking into the
  // defaults and a default overwriting the user's options would both show.
  app.Options.GridSize = 77;
  app.Options.Autosave = true;
  app.Options.NumUndos = 9;
  const TOptionsRecord d = DefaultOptionsOf(app);
  EXPECT_EQ(d.GridSize, 4);
  EXPECT_FALSE(d.Autosave);
  EXPECT_EQ(d.NumUndos, 50);
  EXPECT_EQ(d.CPUOverloadRatio, 1500);
  EXPECT_EQ(app.Options.GridSize, 77);
  EXPECT_TRUE(app.Options.Autosave);
  EXPECT_EQ(app.Options.NumUndos, 9);
}
