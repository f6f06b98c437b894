/*
 * Builds small menu trees by hand and checks what the plugin chooser makes of them, then checks
 * where successive inserts are placed. Menu items go into BuildChooserTree as pointers together
 * with a caption lookup, and come out as nodes with a text, a reference and children. The
 * placement test needs no menus; it steps a position inside a given width and height.
 */
#include "plugin/PluginChooser.h"

#include <gtest/gtest.h>

namespace {

TChooserMenuItem Item(const std::string& caption, int tag = 0, const std::string& hint = "", bool click = true) {
  TChooserMenuItem item;
  item.Caption = caption;
  item.Tag = tag;
  item.Hint = hint;
  item.HasClick = click;
  return item;
}

TEST(PluginChooser, TreeFromMenusSkipsHiddenAndDisabledBranches) {
  TChooserMenuItem cards = Item("&Cards", 0, "", false);
  cards.Children.push_back(Item("&Organ"));
  TChooserMenuItem hidden = Item("Hidden folder", 0, "", false);
  hidden.Visible = false;
  hidden.Children.push_back(Item("Inside hidden"));
  cards.Children.push_back(hidden);
  TChooserMenuItem vst = Item("VST", 0, "", false);
  TChooserMenuItem folder = Item("Reverbs", 0, "", false);
  folder.Children.push_back(Item("Hall", 2, "/usr/lib/vst/Hall.so"));
  TChooserMenuItem off = Item("Off", 2, "/x.so");
  off.Enabled = false;
  folder.Children.push_back(off);
  vst.Children.push_back(folder);

  // The null between the two menus must be skipped without leaving an empty node, so two roots
  // come back from three pointers. The lambda marks what passed through it with "id:", which tells
  // a looked-up reference from one taken from a hint, as for Hall.
  const auto tree = BuildChooserTree({&cards, nullptr, &vst},
                                     [](const std::string& caption) { return "id:" + caption; });
  ASSERT_EQ(tree.size(), 2u);
  EXPECT_EQ(tree[0].Text, "Cards");
  EXPECT_FALSE(tree[0].Selectable);
  ASSERT_EQ(tree[0].Children.size(), 1u);
  EXPECT_EQ(tree[0].Children[0].Text, "Organ");
  EXPECT_TRUE(tree[0].Children[0].Selectable);
  EXPECT_EQ(tree[0].Children[0].Reference, "id:Organ");  // built-in by caption, ampersand gone
  ASSERT_EQ(tree[1].Children.size(), 1u);
  const TChooserNode& reverbs = tree[1].Children[0];
  EXPECT_FALSE(reverbs.Selectable);  // no click handler: a folder
  ASSERT_EQ(reverbs.Children.size(), 1u);
  EXPECT_EQ(reverbs.Children[0].Reference, "/usr/lib/vst/Hall.so");
}

TEST(PluginChooser, InsertsStepDiagonallyAndWrapInsideTheRack) {
  TChooserPlacement p{100, 200};
  p.Advance(1000, 1000);
  EXPECT_EQ(p.Left, 132);
  EXPECT_EQ(p.Top, 232);
  p.Advance(1000, 1000);
  EXPECT_EQ(p.Left, 164);
  EXPECT_EQ(p.Top, 264);
  TChooserPlacement edge{990, 500};
  edge.Advance(1000, 520);
  // Going past the edge subtracts the size and adds one more step: 990 + 32 = 1022, less 1000 is
  // 22, plus 32 is 54. Top goes the same way to 44.
  EXPECT_EQ(edge.Left, 990 + 32 - 1000 + 32);
  EXPECT_EQ(edge.Top, 532 - 520 + 32);
}

}  // namespace
