// The Marp and Seq64 pages of the step-sequencer layer on the test card's
// editor, opened the way the rack's "Panel" opens a card's editor: every
// value box on its page and inside it, the switch buttons in their row, the
// menu buttons acting on their own sequencer, and the drawing (pictures in
// the test output folder, checked by pixel probes).
#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "cards/support/CardTestSupport.h"
#include "cards/voices/SeqTestCard.h"
#include "support/CardEditorWindows.h"
#include "ui/gui/SPThemeGUILabels.h"

using namespace stepseq;

namespace {

// The test card with a drawn editor: a main page that holds the layer's pages.
class TSeqEditorCard : public TSeqTestCard, public TEffectEditorSource {
 public:
  TSeqEditorCard(TDSPRateContext* context, int32_t seq64Count, bool marp) : TSeqTestCard(context, seq64Count, marp) {
    HasEditor = true;
    EditorWidth = 760;
    EditorHeight = 300;
  }
  TEffectEditorLayout BuildEditorLayout() override {
    TEffectEditorLayout layout = StartLayout(DisplayName, EditorWidth, EditorHeight);
    Main = layout.AddPanel("");
    layout.SetPanelRect(Main, 2, 36, EditorWidth - 4, EditorHeight - 38);
    AddStepSequencerPages(layout, Main);
    return layout;
  }
  int32_t Main = -1;
};

// The shown controls with the panel each sits in.
void WalkShown(TSPThemeGUIPanel& panel, const std::function<void(TSPThemeGUIControl&, TSPThemeGUIPanel&)>& f) {
  for (TSPThemeGUIControl* c : panel.Children) {
    if (!c->IsActive()) continue;
    if (auto* p = dynamic_cast<TSPThemeGUIPanel*>(c)) WalkShown(*p, f);
    f(*c, panel);
  }
}

struct SeqCardPagesTest : TCardEditorWindowTest {
  QImage Shot(TSeqEditorCard& card, const QString& name) { return EditorShot(card, "seq-card-pages", name); }
  // Every shown control lies inside the panel it sits in and has a style.
  static void ExpectAllInside(TSPThemeGUIBody& body) {
    const QRect bodyRect(0, 0, body.Width, body.Height);
    int inside = 0;
    WalkShown(body, [&](TSPThemeGUIControl& c, TSPThemeGUIPanel& parent) {
      const std::string what = c.Caption.empty() ? "param " + std::to_string(c.ParamIndex) : c.Caption;
      EXPECT_NE(c.fSPThemeControl, nullptr) << what << ": no style";
      const QRect parentRect = &parent == &body ? bodyRect : parent.BoundsRect();
      EXPECT_TRUE(parentRect.contains(c.BoundsRect()))
          << what << " at " << c.Left << "," << c.Top << " " << c.Width << "x" << c.Height << " outside "
          << parentRect.x() << "," << parentRect.y() << " " << parentRect.width() << "x" << parentRect.height();
      ++inside;
    });
    EXPECT_GT(inside, 0);
  }
  TCardRate Rate{44100};
};

TSPThemeGUIControl* ControlOf(TSPThemeGUIBody& body, int32_t param) {
  for (TSPThemeGUIControl* c : AllControls<TSPThemeGUIControl>(&body))
    if (c->ParamIndex == param && !dynamic_cast<TSPThemeGUIPanel*>(c)) return c;
  return nullptr;
}

}  // namespace

// The layout record: pages, switch buttons, the area, and every parameter
// of the blocks placed once on its own page.
TEST_F(SeqCardPagesTest, EveryMarpAndSeq64ParameterStandsOnItsPage) {
  TSeqEditorCard card(&Rate.Context, 4, true);
  const TEffectEditorLayout layout = card.BuildEditorLayout();
  ASSERT_GE(card.MarpPage, 0);
  const TEditorPanel& main = layout.Panel(card.Main);
  EXPECT_EQ(layout.Panel(card.MarpPage).Parent, card.Main);
  EXPECT_EQ(layout.Panel(card.ArpPage).Parent, card.MarpPage);
  EXPECT_EQ(layout.Panel(card.StrumPage).Parent, card.MarpPage);

  // Switch row: "Marp" then "Seq64x1".."Seq64x4", 60 pixels apart at top 2 of the main page,
  // right of the main page's title.
  const std::vector<std::string> captions{"Marp", "Seq64x1", "Seq64x2", "Seq64x3", "Seq64x4"};
  ASSERT_EQ(layout.PageButtons.size(), captions.size());
  for (size_t k = 0; k < captions.size(); ++k) {
    const TEditorPageButton& b = layout.PageButtons[k];
    EXPECT_EQ(b.Caption, captions[k]);
    EXPECT_EQ(b.Group, TSynthCardSeq64Synth::kStepPageGroup);
    EXPECT_EQ(b.Page, static_cast<int32_t>(k));
    EXPECT_EQ(b.Left, main.Left + 32 + 60 * static_cast<int32_t>(k));
    EXPECT_EQ(b.Top, main.Top + 2);
    const TEditorPanel& page = layout.Panel(b.Panel);
    EXPECT_EQ(page.PageGroup, TSynthCardSeq64Synth::kStepPageGroup);
    EXPECT_EQ(page.PageNo, b.Page);
    EXPECT_EQ(page.Left, main.Left + 2);
    EXPECT_GE(page.Top, b.Top + 16) << "the pages start below their switch row";
    EXPECT_GE(page.Width, card.EditorWidth - 4 - 10);
    EXPECT_GE(page.Height, 400);
  }
  ASSERT_EQ(layout.Areas.size(), 1u);
  const TEditorArea& area = layout.Areas[0];
  EXPECT_EQ(area.Index, TSynthCardSeq64Synth::kStepPageGroup);
  EXPECT_EQ(area.Left, main.Left + 30);
  EXPECT_EQ(area.Top, main.Top);
  EXPECT_EQ(area.Right, layout.Panel(card.Seq64Page[0]).Right() + 2);
  EXPECT_EQ(area.Bottom, layout.Panel(card.Seq64Page[0]).Bottom() + 2);

  // Each Marp and Seq64 parameter on the page of its block, none twice at one place.
  auto pageOf = [&card](int32_t k) {
    if (k >= kMarpKinds) return card.Seq64Page[static_cast<size_t>((k - kMarpKinds) / kSeq64Kinds)];
    if (k >= kMarpArp && k <= kMarpArpOffset) return card.ArpPage;
    if (k >= kMarpStrumChord && k <= kMarpStrumMode) return card.StrumPage;
    return k == kMarpCtrlPrec ? -1 : card.MarpPage;
  };
  std::set<std::tuple<int32_t, int32_t, int32_t>> places;
  for (int32_t k = 0; k < kSeq64KindCount; ++k) {
    const int32_t p = card.KindParam(k);
    ASSERT_GE(p, 0);
    const TParamDescriptor& d = card.Descriptor(p);
    const int32_t expected = pageOf(k);
    EXPECT_EQ(d.Page, expected) << "kind " << k;
    if (expected < 0) continue;
    EXPECT_TRUE(d.ControlKind == 23 || d.ControlKind == 25) << "kind " << k;
    EXPECT_TRUE(places.insert({d.Page, d.Left, d.Top}).second) << "kind " << k << " shares its place";
  }
  // Samples of the stored places: "Key" of the Marp, step 17's pitch lane, a Seq page's arp column and lane grid.
  const TParamDescriptor& key = card.Descriptor(card.KindParam(kMarpKeySig));
  EXPECT_EQ(std::make_tuple(key.Left, key.Top, key.Caption), std::make_tuple(733, 2, std::string("Key")));
  const TParamDescriptor& pitch17 = card.Descriptor(card.KindParam(kMarpSettings + 7 * 17 + 1));
  EXPECT_EQ(std::make_tuple(pitch17.Left, pitch17.Top), std::make_tuple(29 + 47, 92 + 92 + 13));
  const TParamDescriptor& pitch16 = card.Descriptor(card.KindParam(kMarpSettings + 7 * 16 + 1));
  EXPECT_EQ(pitch16.Caption, "Pch");
  const TParamDescriptor& arpMode = card.Descriptor(card.KindParam(kMarpKinds + kSeq64Kinds * 2 + kS64ArpMode));
  EXPECT_EQ(std::make_tuple(arpMode.Left, arpMode.Top, arpMode.ControlKind), std::make_tuple(702, 17, 25));
  const TParamDescriptor& amp63 = card.Descriptor(TSeqTestCard::Seq64Param(3, kSeq64Settings + 5 * 63 + 4));
  EXPECT_EQ(std::make_tuple(amp63.Left, amp63.Top), std::make_tuple(29 + 47 * 15, 102 + 66 * 3 + 13 * 4));
}

TEST_F(SeqCardPagesTest, WithoutTheMarpTheFirstSequencersButtonLeadsTheRow) {
  TSeqEditorCard card(&Rate.Context, 2, false);
  const TEffectEditorLayout layout = card.BuildEditorLayout();
  EXPECT_EQ(card.MarpPage, -1);
  ASSERT_EQ(layout.PageButtons.size(), 2u);
  EXPECT_EQ(layout.PageButtons[0].Caption, "Seq64x1");
  EXPECT_EQ(layout.PageButtons[0].Left, layout.Panel(card.Main).Left + 32);
  EXPECT_EQ(layout.PageButtons[0].Page, 0);
  EXPECT_EQ(layout.PageButtons[1].Caption, "Seq64x2");
  for (const TEditorSelector& s : layout.Selectors) EXPECT_NE(s.Panel, card.MarpPage);
  EXPECT_EQ(card.Descriptor(TSeqTestCard::MarpParam(kMarpOn)).Page, -1);
  EXPECT_EQ(card.Descriptor(card.KindParam(kMarpKinds + kSeq64Kinds + kS64Power)).Page, card.Seq64Page[1]);
}

// The drawn editor in every theme: every control inside its page, the
// pages switching in the area, and the probes of what is drawn.
TEST_F(SeqCardPagesTest, TheDrawnPagesHoldTheirControlsAndSwitch) {
  TSeqEditorCard card(&Rate.Context, 4, true);
  for (int theme = 0; theme < kBuiltInThemeCount; ++theme) {
    SCOPED_TRACE("theme " + std::to_string(theme));
    card.ThemeIndex = static_cast<uint8_t>(theme + 2);
    TSPThemeGUIBody* body = OpenEditor(card);
    ASSERT_NE(body, nullptr);
    const QImage marp = Shot(card, "marp-theme" + QString::number(theme));
    ExpectAllInside(*body);

    auto panels = AllControls<TSPThemeGUIPanel>(body, "Seq");
    ASSERT_EQ(panels.size(), 4u);
    auto* marpPanel = AllControls<TSPThemeGUIPanel>(body, "Marp").at(0);
    EXPECT_TRUE(marpPanel->IsActive());
    EXPECT_TRUE(AllControls<TSPThemeGUIPanel>(body, "Arp").at(0)->IsActive());
    for (auto* p : panels) EXPECT_FALSE(p->IsActive());

    // A lane box and the Strum box are drawn: their pixels differ from the page's own surface.
    TSPThemeGUIControl* lane = ControlOf(*body, TSeqTestCard::MarpParam(kMarpSettings + 7 * 63 + 6));
    TSPThemeGUIControl* speed = ControlOf(*body, TSeqTestCard::MarpParam(kMarpStrumSpacing));
    ASSERT_NE(lane, nullptr);
    ASSERT_NE(speed, nullptr);
    const QRect page = marpPanel->BoundsRect();
    const QRgb surface = marp.pixel(page.right() - 3, page.top() + 85);  // right of the columns, above the lanes
    bool laneDrawn = false, speedDrawn = false;
    for (const QPoint& p : {lane->BoundsRect().center(), lane->BoundsRect().topLeft() + QPoint(2, 2)})
      laneDrawn |= marp.pixel(p) != surface;
    for (const QPoint& p : {speed->BoundsRect().center(), speed->BoundsRect().topLeft() + QPoint(2, 2)})
      speedDrawn |= marp.pixel(p) != surface;
    EXPECT_TRUE(laneDrawn);
    EXPECT_TRUE(speedDrawn);
    EXPECT_TRUE(page.contains(lane->BoundsRect()));

    // "Seq64x3" shows the third sequencer's page in the same place.
    auto switches = AllControls<TSPThemeGUINotebookButton>(body, "Seq64x3");
    ASSERT_EQ(switches.size(), 1u);
    EXPECT_EQ(switches[0]->AreaId, TSynthCardSeq64Synth::kStepPageGroup);
    switches[0]->Click(Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(marpPanel->IsActive());
    EXPECT_TRUE(panels[2]->IsActive());
    EXPECT_FALSE(panels[0]->IsActive());
    const QImage third = Shot(card, "seq3-theme" + QString::number(theme));
    ExpectAllInside(*body);
    TSPThemeGUIControl* seqLane = ControlOf(*body, TSeqTestCard::Seq64Param(2, kSeq64Settings + 5 * 63 + 4));
    ASSERT_NE(seqLane, nullptr);
    EXPECT_TRUE(panels[2]->BoundsRect().contains(seqLane->BoundsRect()));
    // The Marp's lane grid is gone from below the Seq page's last lane row.
    const QPoint under = lane->BoundsRect().center();
    EXPECT_GT(under.y(), seqLane->BoundsRect().bottom());
    EXPECT_NE(third.pixel(under), marp.pixel(under)) << "the Marp's last lane is still drawn";
    EXPECT_NE(third.copy(page), marp.copy(page));
    CloseAllCardWindows();
    DeliverPostsToGui();
  }
}

// The menu buttons of a Seq page open that sequencer's menus: a transpose
// from the third page's "Alter" changes the third sequencer only.
TEST_F(SeqCardPagesTest, ASeqPagesMenuButtonsActOnTheirOwnSequencer) {
  TSeqEditorCard card(&Rate.Context, 4, true);
  TSPThemeGUIBody* body = OpenEditor(card);
  ASSERT_NE(body, nullptr);
  std::vector<TSPThemeGUIPopupButton*> cmds = AllControls<TSPThemeGUIPopupButton>(body, "Cmd");
  ASSERT_EQ(cmds.size(), 5u);  // the Marp's and one per Seq page
  EXPECT_EQ(AllControls<TSPThemeGUIPopupButton>(body, "Alter").size(), 4u);
  EXPECT_EQ(AllControls<TSPThemeGUIPopupButton>(body, "Compose").size(), 5u);
  EXPECT_EQ(AllControls<TSPThemeGUISubPresetsButton>(body, "Preset").size(), 5u);
  auto panels = AllControls<TSPThemeGUIPanel>(body, "Seq");
  TSPThemeGUIPopupButton* third = nullptr;
  for (auto* c : AllControls<TSPThemeGUIPopupButton>(body, "Alter"))
    if (c->Parent == panels.at(2)) third = c;
  ASSERT_NE(third, nullptr);
  card.CurrentSeq64 = 0;
  TMenuModel menu;
  third->OnBuildMenu(third, menu, false);
  EXPECT_EQ(card.CurrentSeq64, 2);
  std::function<TMenuModelItem*(TMenuModel&)> find = [&](TMenuModel& m) -> TMenuModelItem* {
    for (TMenuModelItem& it : m.Items) {
      if (it.Caption == "Transpose Up 12") return &it;
    }
    return nullptr;
  };
  TMenuModelItem* up = find(menu);
  ASSERT_NE(up, nullptr);
  ASSERT_TRUE(up->OnClick);
  up->OnClick();
  for (int32_t s = 0; s < 4; ++s)
    EXPECT_EQ(card.GetParamInt(TSeqTestCard::Seq64Param(s, kSeq64Settings + 5 * 3)), s == 2 ? 12 : 0) << s;
  // The Marp page's "Preset" stores group 39, the Seq pages' 42 on.
  std::set<int16_t> groups;
  for (auto* p : AllControls<TSPThemeGUISubPresetsButton>(body, "Preset")) groups.insert(p->Id);
  EXPECT_EQ(groups, (std::set<int16_t>{39, 42, 43, 44, 45}));
}
