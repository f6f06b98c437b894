// Menus as data: items are found by tag through submenus, never by a separator's or a submenu's own tag.
#include <gtest/gtest.h>

#include "arrangement/MenuData.h"

TEST(MenuData, FindsItemsByTagThroughSubmenusAndOutlinesTheOrder) {
  TMenuData m;
  m.Add("Insert Track", 10);
  m.AddSeparator();
  m.AddSub("Clip", {TMenuItem::Item("Split", 20, false), TMenuItem::Line(), TMenuItem::Item("Unlink", 21, true, true)});
  m.Add("Last", 30);
  struct Case {
    int32_t Tag;
    const char* Caption;  // null: not found
  } cases[] = {{10, "Insert Track"}, {20, "Split"}, {21, "Unlink"}, {30, "Last"}, {0, nullptr}, {-1, nullptr}, {99, nullptr}};
  for (const Case& c : cases) {
    const TMenuItem* it = m.Find(c.Tag);
    if (!c.Caption) {
      EXPECT_EQ(it, nullptr) << c.Tag;
    } else {
      ASSERT_NE(it, nullptr) << c.Tag;
      EXPECT_EQ(it->Caption, c.Caption);
    }
  }
  EXPECT_FALSE(m.Find(20)->Enabled);
  EXPECT_TRUE(m.Find(21)->Checked);
  EXPECT_EQ(m.Outline(), (std::vector<std::string>{"Insert Track", "-", "Clip>", "  Split", "  -", "  Unlink", "Last"}));
}
