/*
 * Builds the sub-preset popup for group 1 of a filled test card, checks its layout and triggers an
 * entry to see the card change.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <memory>

#include "../ProgramTestCard.h"
#include "base/UiServices.h"
#include "plugin/gui/SubPresetMenu.h"

namespace {

TEST(SubPresetQMenuTest, ShowsTheModelEntriesAndRunsTheChosenOne) {
  TScopedProgramFolder folder;
  ScopedHeadlessUi ui;
  TProgramTestCard card(2);
  card.Fill();
  std::unique_ptr<QMenu> menu(BuildSubPresetQMenu(card, 1));
  const auto actions = menu->actions();
  // An assertion rather than an expectation, because the fixed indices below rely on this count.
  ASSERT_EQ(actions.size(), 15);
  EXPECT_EQ(actions[0]->text(), QString::fromUtf8("Bright ü"));
  EXPECT_TRUE(actions[2]->isSeparator());
  EXPECT_NE(actions[3]->menu(), nullptr);
  EXPECT_FALSE(actions[5]->isEnabled());
  actions[1]->trigger();  // "Dark"
  // Choosing "Dark" must do two things: set the card's cutoff parameter to 0.1 and make "Dark" the
  // group's current name.
  EXPECT_FLOAT_EQ(card.GetParamNormalized(TProgramTestCard::kCutoff), 0.1f);
  EXPECT_EQ(card.FindSubPresetGroup(1)->CurrentName, "Dark");
}

}  // namespace
