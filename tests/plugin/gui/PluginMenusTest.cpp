/*
 * Checks that a card's menu model turns into a Qt menu whose actions run the model's callbacks on
 * the card. The menu is built once, its actions are triggered, and the same QMenu is then refilled
 * after the card's state has changed. A second menu kind, the preset categories, is built from the
 * same card at the end.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <memory>

#include "../ProgramTestCard.h"
#include "base/MenuModel.h"
#include "base/UiServices.h"
#include "plugin/PluginMenus.h"
#include "plugin/gui/PluginMenus.h"

namespace {

// A card that adds its own item first, as a card's override does, and records theme choices.
class TOwnItemCard : public TProgramTestCard {
 public:
  TOwnItemCard() : TProgramTestCard(4) {}
  // The own item is added before the base call, which is what puts it at index 0.
  void BuildPopupMenu(TMenuModel& menu, uint8_t flag) override {
    menu.Add("Own Item", [this] { ++OwnClicks; });
    TProgramTestCard::BuildPopupMenu(menu, flag);
  }
  // Only records the value and leaves ThemeIndex alone, so the test sets ThemeIndex itself before
  // the refill.
  void SetThemeIndex(int32_t value) override { Themes.push_back(value); }
  int OwnClicks = 0;
  std::vector<int32_t> Themes;
};

// Looks at one menu level only, so a submenu needs a call of its own; gives null when no text
// matches.
QAction* ActionNamed(const QMenu& menu, const QString& text) {
  for (QAction* a : menu.actions())
    if (a->text() == text) return a;
  return nullptr;
}

TEST(PluginQMenuTest, TheCardsItemsComeFirstAndActionsRunTheModel) {
  TScopedProgramFolder folder;
  ScopedHeadlessUi ui;
  TOwnItemCard card;
  std::unique_ptr<QMenu> menu(BuildPluginQMenu(card, TPluginMenuKind::Plugin));
  const auto actions = menu->actions();
  ASSERT_GE(actions.size(), 3);
  EXPECT_EQ(actions[0]->text(), "Own Item");
  EXPECT_TRUE(actions[1]->isSeparator());
  EXPECT_EQ(actions[2]->text(), "Preset Files");
  QAction* controllers = ActionNamed(*menu, "Controllers");
  ASSERT_NE(controllers, nullptr);
  EXPECT_FALSE(controllers->isEnabled());
  EXPECT_EQ(controllers->statusTip(), "Controllers: its window is missing here");

  actions[0]->trigger();
  EXPECT_EQ(card.OwnClicks, 1);
  QAction* theme = ActionNamed(*menu, "Theme");
  ASSERT_TRUE(theme && theme->menu());
  QAction* teal = ActionNamed(*theme->menu(), "Teal");
  ASSERT_NE(teal, nullptr);
  EXPECT_TRUE(teal->isCheckable());
  teal->trigger();
  // Teal stands for theme value 5, the same number that later makes its entry checked.
  EXPECT_EQ(card.Themes, std::vector<int32_t>{5});

  // A button's menu refilled before it shows follows the current state.
  card.ThemeIndex = 5;
  RefillPluginQMenu(*menu, card, TPluginMenuKind::Plugin);
  // Theme and Teal are looked up again, as action pointers from before the refill may no longer be
  // valid.
  QAction* theme2 = ActionNamed(*menu, "Theme");
  ASSERT_TRUE(theme2 && theme2->menu());
  EXPECT_TRUE(ActionNamed(*theme2->menu(), "Teal")->isChecked());

  // With a single category flag set, the menu has exactly one entry.
  card.PresetCategoryFlags = kPresetCategoryEnv;
  std::unique_ptr<QMenu> categories(BuildPluginQMenu(card, TPluginMenuKind::PresetCategory));
  ASSERT_EQ(categories->actions().size(), 1);
  EXPECT_EQ(categories->actions()[0]->text(), "Env");
}

}  // namespace
