// Plain menu models turned into real menus: what the model says is what the menu
// shows, and the handlers outlive the model.
#include <gtest/gtest.h>

#include <QActionGroup>
#include <QCoreApplication>
#include <QMenu>

#include "ui/gui/MenuModelQt.h"

namespace {

TMenuModel Sample(int& clicks, std::string& chosen) {
  TMenuModel m;
  m.Add("&Undo", [&clicks] { ++clicks; }, "Ctrl+Z", "Undoes the last step");
  m.Add("Paste", [&clicks] { ++clicks; }).Enabled = false;
  m.AddSeparator();
  TMenuModel speed;
  for (const char* name : {"Slow", "Normal", "Fast"})
    speed.AddCheck(name, std::string(name) == "Normal", [&chosen, name] { chosen = name; }, 1);
  m.AddSub("Speed", std::move(speed));
  m.AddSub("Empty", TMenuModel{});
  return m;
}

}  // namespace

TEST(MenuModel, FindTriggerAndOutlineFollowTheItems) {
  int clicks = 0;
  std::string chosen;
  const TMenuModel m = Sample(clicks, chosen);
  EXPECT_EQ(m.Outline(), (std::vector<std::string>{"Undo", "Paste", "-", "Speed>", "  Slow", "  [x] Normal",
                                                   "  Fast", "Empty"}));
  EXPECT_TRUE(m.Trigger({"Undo"}));  // the accelerator mark is not part of the name
  EXPECT_FALSE(m.Trigger({"Paste"}));  // disabled
  EXPECT_FALSE(m.Trigger({"Speed"}));  // a submenu
  EXPECT_FALSE(m.Trigger({"Missing"}));
  EXPECT_TRUE(m.Trigger({"Speed", "Fast"}));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(chosen, "Fast");
  ASSERT_NE(m.Find({"Empty"}), nullptr);
  EXPECT_FALSE(m.Find({"Empty"})->Enabled);  // an empty submenu cannot open
}

TEST(MenuModelQt, ActionsCarryKeysHintsRadioMarksAndOutliveTheModel) {
  int clicks = 0;
  std::string chosen;
  QMenu menu;
  FillQMenu(menu, Sample(clicks, chosen));  // the model is gone after this line
  const QList<QAction*> a = menu.actions();
  ASSERT_EQ(a.size(), 5);
  EXPECT_EQ(a[0]->text(), "&Undo");
  EXPECT_EQ(a[0]->shortcut(), QKeySequence("Ctrl+Z"));
  EXPECT_EQ(a[0]->statusTip(), "Undoes the last step");
  EXPECT_FALSE(a[1]->isEnabled());
  EXPECT_TRUE(a[2]->isSeparator());
  QMenu* speed = a[3]->menu();
  ASSERT_NE(speed, nullptr);
  ASSERT_EQ(speed->actions().size(), 3);
  EXPECT_TRUE(speed->actions()[1]->isChecked());
  speed->actions()[2]->trigger();
  EXPECT_EQ(chosen, "Fast");
  EXPECT_TRUE(speed->actions()[2]->isChecked());
  EXPECT_FALSE(speed->actions()[1]->isChecked());  // one radio mark per group
  a[0]->trigger();
  EXPECT_EQ(clicks, 1);
}

TEST(MenuModelQt, RefillingFromAHandlerReplacesTheItems) {
  int clicks = 0;
  std::string chosen;
  QMenu menu;
  TMenuModel m;
  m.Add("Rebuild", [&] { RefillQMenu(menu, Sample(clicks, chosen)); });
  FillQMenu(menu, m);
  menu.actions()[0]->trigger();  // the action refills the menu it belongs to
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(menu.actions().size(), 5);
  EXPECT_EQ(menu.actions()[0]->text(), "&Undo");
  RefillQMenu(menu, Sample(clicks, chosen));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly).size(), 1);  // the old submenus are gone
}
