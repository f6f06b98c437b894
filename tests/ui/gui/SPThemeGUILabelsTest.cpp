// Labels, meters and buttons: notebook page switching, menu buttons, the
// silent meter.
#include <gtest/gtest.h>

#include <stdexcept>

#include "SPThemeGUITestKit.h"
#include "ui/gui/SPThemeGUILabels.h"

namespace {

struct TProbeNotebookButton : TSPThemeGUINotebookButton {
  using TSPThemeGUINotebookButton::TSPThemeGUINotebookButton;
  using TSPThemeGUINotebookButton::IsLitNow;
};

// body > holder > [bar > button, page 1 of group 3, page 2 of group 3]
struct TNotebookKit : TPanelKit {
  TSPThemeGUIPanel* Holder;
  TSPThemeGUIPanel* Page1;
  TSPThemeGUIPanel* Page2;
  TProbeNotebookButton* Button;
  TNotebookKit(int levels, int areaId) {
    Holder = AddPanel(Body.get(), 0, 0, 400, 300);
    TSPThemeGUIPanel* bar = AddPanel(Holder, 280, 0, 120, 40);
    Button = Add<TProbeNotebookButton>(bar, 10, 10, 60, 20);
    Button->PageGroup = 3;
    Button->PageNo = 2;
    Button->Levels = levels;
    Button->AreaId = areaId;
    Page1 = AddPanel(Holder, 0, 40, 250, 200);
    Page2 = AddPanel(Holder, 0, 40, 250, 200);
    Page1->PageGroup = Page2->PageGroup = 3;
    Page1->PageNo = 1;
    Page2->PageNo = 2;
    Holder->SetPageOfGroup(3, 1);
    bar->SetPageOfGroup(3, 1);
    Body->SetArea(5, 0, 0, 100, 100);
    Shown();
  }
  void Click() {
    Press(*Button);
    Release();
  }
};

}  // namespace

// The button lights on its own page; a click switches the marks in its
// parent and selects the page of the panel Levels above that (none when the
// tree is not that deep); AreaId asks for one more render of its area.
TEST(SPThemeGUILabels, NotebookButton) {
  const struct {
    int Levels, AreaId;
    bool PageSwitched;
    int Repaints;
  } rows[] = {{1, -1, true, 1}, {1, 5, true, 2}, {1, 77, true, 2},
              {0, -1, false, 1}, {9, -1, false, 0}, {9, 5, false, 1}};
  for (const auto& row : rows) {
    TNotebookKit kit(row.Levels, row.AreaId);
    EXPECT_FALSE(kit.Button->IsLitNow());
    EXPECT_FALSE(kit.Page2->IsActive());
    kit.Click();
    EXPECT_TRUE(kit.Button->IsLitNow()) << "the marks of the parent's children always switch";
    EXPECT_EQ(kit.Page2->IsActive(), row.PageSwitched) << row.Levels << " levels";
    EXPECT_NE(kit.Page1->IsActive(), row.PageSwitched);
    EXPECT_EQ(kit.Repaints, row.Repaints) << row.Levels << " levels, area " << row.AreaId;
    EXPECT_FALSE(kit.Body->NeedsRebuild);
  }
}

// Both menu buttons fill a fresh menu through their handler and show it,
// telling the handler which button was used; the popup button drops a
// failure, the sub-presets button lets it through.
TEST(SPThemeGUILabels, MenuButtons) {
  TPanelKit kit;
  auto* popup = kit.Add<TSPThemeGUIPopupButton>(kit.Body.get(), 10, 10, 60, 20);
  auto* presets = kit.Add<TSPThemeGUISubPresetsButton>(kit.Body.get(), 100, 10, 60, 20);
  EXPECT_TRUE(popup->Lit);
  EXPECT_FALSE(presets->Lit);
  std::vector<bool> lefts;
  auto build = [&](TSPThemeGUIControl*, TMenuModel& m, bool isLeft) {
    lefts.push_back(isLeft);
    m.Add("Load...", [] {});
  };
  popup->OnBuildMenu = build;
  presets->OnBuildMenu = build;
  for (auto* b : {static_cast<TSPThemeGUIControl*>(popup), static_cast<TSPThemeGUIControl*>(presets)}) {
    kit.Press(*b, Qt::RightButton);
    kit.Release(399, 299, Qt::RightButton);
    kit.Press(*b);
    kit.Release();
  }
  EXPECT_EQ(lefts, (std::vector<bool>{false, true, false, true}));
  EXPECT_EQ(kit.MenusShown, (std::vector<std::string>(4, "Load...|")));

  auto failing = [](TSPThemeGUIControl*, TMenuModel&, bool) { throw std::runtime_error("no presets"); };
  popup->OnBuildMenu = failing;
  kit.Press(*popup);
  EXPECT_NO_THROW(kit.Release());
  EXPECT_EQ(kit.MenusShown.size(), 4u);
  EXPECT_EQ(CapturedControl, nullptr);
  presets->OnBuildMenu = failing;
  kit.Press(*presets);
  EXPECT_THROW(kit.Release(), std::runtime_error);
  CapturedControl = nullptr;
}

// A meter keeps its place and style and shows nothing; a label shows its caption.
TEST(SPThemeGUILabels, MeterDrawsNothingLabelDrawsCaption) {
  TPanelKit kit;
  auto* page = kit.AddPanel(kit.Body.get(), 0, 0, 400, 300);
  const QImage empty = kit.Shown();
  for (bool bar : {true, false}) {
    auto* meter = kit.Add<TSPThemeGUIVUMeter>(page, 10, 10, 20, 80);
    meter->IsBar = bar;
    meter->SPUpdate();
    EXPECT_NE(meter->fSPThemeControl, nullptr);
    kit.Body->NeedsRebuild = true;
    EXPECT_EQ(kit.Shown(), empty);
    EXPECT_FALSE(meter->HasPainted());
    delete meter;
  }
  auto* label = new TSPThemeGUILabel(page);
  EXPECT_EQ(label->Width, 245);
  EXPECT_EQ(label->Height, 28);
  label->RelLeft = 10;
  label->RelTop = 100;
  label->Caption = "Filter";
  label->SPUpdate();
  kit.Body->NeedsRebuild = true;
  EXPECT_NE(kit.Shown().copy(label->BoundsRect()), empty.copy(label->BoundsRect()));
  EXPECT_TRUE(label->HasPainted());
}
