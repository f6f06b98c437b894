// The tabbed notebook: pages through the name list, selection, tab clicks,
// loading from a stored form.
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "ui/gui/QuickNotebook.h"
#include "ui/gui/QuickGlobalControls.h"
#include "ui/gui/QuickPanels.h"

namespace {
// Which pages are shown, as their captions.
QStringList Shown(TQuickNotebook& nb) {
  QStringList out;
  for (int i = 0; i < nb.Pages().Count(); ++i)
    if (nb.Pages().Objects(i)->isVisibleTo(&nb)) out << nb.Pages().Strings(i);
  return out;
}
QStringList Tabs(TQuickNotebook& nb) {
  QStringList out;
  for (TQuickPageButton* b : nb.TabButtons()) out << b->Caption();
  return out;
}
}  // namespace

TEST(QuickNotebook, NewNotebookAndAddedPages) {
  TQuickNotebook nb;
  ASSERT_EQ(nb.Pages().Count(), 1);
  EXPECT_EQ(nb.Pages().Strings(0), "Default");
  EXPECT_EQ(nb.PageIndex(), 0);
  EXPECT_EQ(Shown(nb), QStringList{"Default"});
  EXPECT_EQ(Tabs(nb), QStringList{"Default"});
  int changes = 0;
  nb.OnPageChanged = [&](QObject*) { ++changes; };
  EXPECT_EQ(nb.Pages().Add("Second"), 1);
  EXPECT_EQ(nb.PageIndex(), 1);
  EXPECT_EQ(nb.ActivePage(), "Second");
  EXPECT_EQ(Shown(nb), QStringList{"Second"});
  EXPECT_EQ(Tabs(nb), (QStringList{"Default", "Second"}));
  EXPECT_EQ(changes, 1);
  auto tabs = nb.TabButtons();
  EXPECT_FALSE(tabs[0]->Flat());
  EXPECT_TRUE(tabs[1]->Flat());
  // Inserting in front of the shown page shows the new one.
  nb.Pages().Insert(1, "Middle");
  EXPECT_EQ(nb.PageIndex(), 1);
  EXPECT_EQ(Shown(nb), QStringList{"Middle"});
  nb.Pages().Put(0, "First");
  nb.Pages().Move(0, 2);
  EXPECT_EQ(Tabs(nb), (QStringList{"Second", "Middle", "First"}));
}

TEST(QuickNotebook, DeletingShowsPageZero) {
  struct {
    int Shown, Deleted;
    const char* Remaining;
  } cases[] = {{2, 0, "B"}, {2, 1, "A"}, {0, 0, "B"}, {1, 2, "A"}};
  for (auto c : cases) {
    TQuickNotebook nb;
    nb.SetPages({"A", "B", "C"});
    nb.SetPageIndex(c.Shown);
    nb.Pages().Delete(c.Deleted);
    EXPECT_EQ(nb.PageIndex(), 0);
    EXPECT_EQ(Shown(nb), QStringList{c.Remaining}) << c.Shown << " " << c.Deleted;
    EXPECT_EQ(nb.TabButtons().size(), 2u);
  }
  TQuickNotebook nb;
  nb.Pages().Delete(0);
  EXPECT_EQ(nb.PageIndex(), -1);
  EXPECT_EQ(nb.Pages().Count(), 0);
  EXPECT_TRUE(nb.TabButtons().empty());
  EXPECT_EQ(nb.ActivePage(), "");
}

TEST(QuickNotebook, InvalidSelectionsChangeAndFireNothing) {
  TQuickNotebook nb;
  nb.SetPages({"A", "B", "C"});
  nb.SetPageIndex(1);
  int changes = 0;
  nb.OnPageChanged = [&](QObject*) { ++changes; };
  for (int n : {1, -1, 3, 99}) nb.SetPageIndex(n);
  nb.SetActivePage("Nowhere");
  EXPECT_EQ(nb.PageIndex(), 1);
  EXPECT_EQ(Shown(nb), QStringList{"B"});
  EXPECT_EQ(changes, 0);
  nb.SetActivePage("c");
  EXPECT_EQ(nb.PageIndex(), 2);
  EXPECT_EQ(changes, 1);
}

TEST(QuickNotebook, OnlyClicksReportWhenAsked) {
  QWidget form;
  auto* nb = new TQuickNotebook(&form);
  nb->SetPages({"A", "B", "C"});
  nb->SetOnlyClickOnChange(true);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  int changes = 0;
  nb->OnPageChanged = [&](QObject*) { ++changes; };
  nb->SetPageIndex(0);
  EXPECT_EQ(changes, 0);
  QTest::mouseClick(nb->TabButtons()[2], Qt::LeftButton);
  EXPECT_EQ(nb->PageIndex(), 2);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(nb->TabButtons()[2]->Flat());
  EXPECT_FALSE(nb->TabButtons()[0]->Flat());
}

TEST(QuickNotebook, LoadedNotebookOpensOnItsFirstPage) {
  TQuickNotebook nb;
  nb.BeginLoad();
  EXPECT_EQ(nb.Pages().Count(), 0);  // the default page goes
  nb.SetPageIndex(2);                 // stored before any page exists: no effect
  nb.SetActivePage("Third");
  for (const char* name : {"First", "Second", "Third"}) nb.AddLoadedPage(name);
  nb.EndLoad();
  EXPECT_EQ(nb.PageIndex(), 0);
  EXPECT_EQ(Shown(nb), QStringList{"First"});
  EXPECT_EQ(Tabs(nb), (QStringList{"First", "Second", "Third"}));
}

TEST(QuickNotebook, AutoSizeShowsOnlyTheTabRow) {
  QWidget form;
  auto* nb = new TQuickNotebook(&form);
  nb->SetAutoSizeToTabs(true);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  nb->TabBar()->resize(nb->width(), 40);  // the bar then fits itself to its buttons
  EXPECT_LT(nb->TabBar()->height(), 40);
  EXPECT_EQ(nb->height(), nb->TabBar()->height() + 1);
}

TEST(QuickNotebook, PagesTakeANewLook) {
  TQuickNotebook nb;
  nb.Pages().Add("Kept");
  nb.Pages().Objects(1)->SetForceDefaults(false);
  TQuickControlsData& d = QuickControlsData();
  const TColor old = d.QCBackground;
  d.QCBackground = 0x123456;
  ReapplyQuickLook();
  d.QCBackground = old;
  EXPECT_EQ(nb.Pages().Objects(0)->Color(), 0x123456u);
  EXPECT_NE(nb.Pages().Objects(1)->Color(), 0x123456u);
  ReapplyQuickLook();
  EXPECT_EQ(nb.Pages().Objects(0)->Color(), old);
}
