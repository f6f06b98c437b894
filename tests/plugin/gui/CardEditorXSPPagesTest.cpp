// The drawn editor of the synthesizer layer's cards: the layer's pages and
// their buttons, the card's own controls with their captions, the step
// sequencers' pages and the effect chain under them; every page drawn with
// its controls inside it and no caption cut or over a page title; a card of
// the layer that gives its own items only, and one that gives none.
#include <gtest/gtest.h>

#include <QImage>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CardEditorPictures.h"
#include "cards/instruments/Sorvane.h"
#include "cards/registry/CardRegistry.h"
#include "plugin/gui/CardEditorBuilder.h"
#include "plugin/gui/DSPEditorPanel.h"
#include "plugin/gui/InternalPluginWindow.h"
#include "support/CardEditorWindows.h"
#include "ui/gui/SPThemeGUILabels.h"

namespace {

using TOwn = std::pair<int32_t, std::string>;  // parameter, caption
struct TXspCase {
  const char* Unit;
  int32_t Oscs;
  bool Steps;
  std::vector<TOwn> Own;  // on oscillator 1's page
};
const std::vector<TXspCase> kCases = {
    {"Sorvane1", 1, true, {{92, "Scale"}, {93, "RootKey"}, {678, "Bank"}, {691, "VMod+"}}},
    {"Sorvane2", 2, true, {{113, "Scale"}, {114, "RootKey"}, {702, "Bank"}, {716, "VMod+"}}},
    {"Sorvane3", 3, true, {{134, "Scale"}, {135, "RootKey"}, {725, "Bank"}, {740, "VMod+"}}},
    {"Sorvane6", 6, true, {{197, "Scale"}, {198, "RootKey"}, {794, "Bank"}, {812, "VMod+"}}},
    {"instrXSPSynthDist1",
     1,
     false,
     {{85, "Dist"}, {86, "Min"}, {88, "Max"}, {87, "MinRst"}, {89, "MaxRst"}, {97, "Scale"}, {98, "RootKey"}}},
    {"InstrXDegreeSynth3",
     3,
     true,
     {{726, "UC-Amt"}, {724, "Key->UC"}, {725, "UC-Mode"}, {727, "2->3"}, {728, "3->2"}, {134, "Scale"},
      {730, "Bank"}, {743, "VMod+"}}},
};

std::unique_ptr<TDSPPLuginX> MakeCard(const char* unit) {
  const TCardEntry* entry = FindRegisteredCard(unit);
  if (!entry) return nullptr;
  std::unique_ptr<TDSPPLuginX> card = entry->New();
  if (!card->Initialised()) card->Initialize();
  return card;
}

// The captions of the layer's page buttons, in order.
std::vector<std::string> PageCaptions(const TEffectEditorLayout& layout) {
  std::vector<std::string> captions;
  for (const TEditorPageButton& b : layout.PageButtons)
    if (b.Group == TSynthCardXSPSynth::kXspPageGroup) captions.push_back(b.Caption);
  return captions;
}

int32_t PanelOf(const TEffectEditorLayout& layout, const std::string& page) {
  for (const TEditorPageButton& b : layout.PageButtons)
    if (b.Group == TSynthCardXSPSynth::kXspPageGroup && b.Caption == page) return b.Panel;
  return -1;
}

struct CardEditorXSPPages : TCardEditorWindowTest {};

TEST_F(CardEditorXSPPages, EveryCardPlacesItsParametersOnTheLayersPages) {
  for (const TXspCase& c : kCases) {
    SCOPED_TRACE(c.Unit);
    std::unique_ptr<TDSPPLuginX> made = MakeCard(c.Unit);
    ASSERT_NE(made, nullptr);
    auto& card = dynamic_cast<TSynthCardXSPSynth&>(*made);
    auto& source = dynamic_cast<TEffectEditorSource&>(*made);
    ASSERT_TRUE(source.HasEditor);
    const TEffectEditorLayout layout = source.BuildEditorLayout();

    std::vector<std::string> expected = {"Master", "Env", "Filter1", "Filter2", "LFO", "Shaper", "VMod"};
    for (int32_t n = 1; n <= c.Oscs; ++n) expected.push_back("Osc" + std::to_string(n));
    for (const char* p : {"PMod", "AMod", "P.Attack", "P.Release"}) expected.push_back(p);
    if (c.Steps) expected.push_back("Seq");
    EXPECT_EQ(PageCaptions(layout), expected);

    // The card's own controls on oscillator 1's page, with the captions they are known by.
    const int32_t osc1 = PanelOf(layout, "Osc1");
    for (const auto& [param, caption] : c.Own) {
      EXPECT_EQ(card.Descriptor(param).Page, osc1) << param;
      EXPECT_EQ(card.Descriptor(param).Caption, caption) << param;
    }
    // Every stage-1 kind the card places has a control, and every control
    // sits on a panel of the layout.
    for (int32_t k = 0; k < xsp::kStage1Kinds; ++k) {
      const int32_t p = card.XspParam(k);
      if (p < 0 || card.XspKind(p) != k || xsp::KindRow(k).Display == TParamKind::Reserved) continue;
      EXPECT_GE(card.Descriptor(p).ControlKind, 0) << "kind " << k;
    }
    for (int32_t i = 0; i < card.ParamCount(); ++i) {
      const TParamDescriptor& d = card.Descriptor(i);
      if (d.ControlKind >= 0) {
        EXPECT_TRUE(layout.ValidPanel(d.Page) && d.Page >= 1) << "param " << i << " on " << d.Page;
      }
    }
    // The step sequencers' pages stand on "Seq"; the chain's pages under the layer's.
    EXPECT_EQ(card.MarpPage >= 0, c.Steps);
    if (c.Steps) {
      EXPECT_EQ(layout.Panel(card.MarpPage).Parent, PanelOf(layout, "Seq"));
    }
    const TEditorPanel master = layout.Panel(PanelOf(layout, "Master"));
    const TEditorPanel reverb = layout.Panel(TSynthCardXSPSynth::kXspChainPageBase + kChainPageReverb);
    EXPECT_EQ(reverb.Caption, "Reverb");
    EXPECT_GE(reverb.Top, master.Bottom() + 18);
    EXPECT_LE(reverb.Bottom(), layout.Height);
  }
}

// Every page of three of the cards, opened from the card's "Panel" and
// switched by its button: each control inside its page, no caption cut at a
// page's edge or over a page's title. The pictures go to the test output.
TEST_F(CardEditorXSPPages, EveryPageDrawsItsControlsInsideIt) {
  for (const char* unit : {"Sorvane6", "instrXSPSynthDist1", "InstrXDegreeSynth3"}) {
    SCOPED_TRACE(unit);
    std::unique_ptr<TDSPPLuginX> card = MakeCard(unit);
    ASSERT_NE(card, nullptr);
    TSPThemeGUIBody* body = OpenEditor(*card);
    ASSERT_NE(body, nullptr);
    TDSPEditorPanel& host = *CardWindowOf(*card)->EditorPanel();
    std::vector<TSPThemeGUINotebookButton*> pages;
    for (TSPThemeGUINotebookButton* b : AllControls<TSPThemeGUINotebookButton>(body))
      if (b->PageGroup == TSynthCardXSPSynth::kXspPageGroup) pages.push_back(b);
    ASSERT_GE(pages.size(), 12u);
    for (TSPThemeGUINotebookButton* b : pages) {
      SCOPED_TRACE(b->Caption);
      b->Click(Qt::LeftButton, Qt::NoModifier);
      const QString name = QString(unit) + "-" + QString::fromStdString(b->Caption).replace(' ', '_');
      const QImage shot = EditorShot(*card, "xsp-pages", name);
      ASSERT_FALSE(shot.isNull());
      int values = 0;
      card_editor_pictures::WalkShown(*body, [&](TSPThemeGUIControl& c, TSPThemeGUIPanel& parent) {
        values += c.ParamIndex >= 0 ? 1 : 0;
        const QRect in = &parent == body ? QRect(0, 0, body->Width, body->Height) : parent.BoundsRect();
        EXPECT_TRUE(in.contains(c.BoundsRect())) << c.Caption << " param " << c.ParamIndex << " outside its panel";
      });
      EXPECT_GT(values, 0);
      card_editor_pictures::ExpectCaptionsClear(host, *body);
    }
    CloseAllCardWindows();
    DeliverPostsToGui();
  }
}

// A card of the layer that gives its own items: one in the grid of a
// layer page with its caption, one at its own place on a page of its own.
struct TModPageCard : Sorvane2::TSorvane2 {
  void AddEditorItems(std::vector<TEditorItem>& items) override {
    TSorvane2::AddEditorItems(items);
    items.push_back({.Param = VModXParam(2), .Page = "Mod", .Kind = 1, .Caption = "M1-1", .Left = 40, .Top = 36});
    items.push_back({.Param = WaveParam(1), .Page = "Master", .Caption = "Wave 1"});
  }
};

TEST_F(CardEditorXSPPages, ACardGivesItsItemsAndTheLayerDoesTheRest) {
  TModPageCard card;
  card.Initialize();
  const TEffectEditorLayout layout = card.BuildEditorLayout();
  const std::vector<std::string> captions = PageCaptions(layout);
  ASSERT_FALSE(captions.empty());
  EXPECT_EQ(captions.back(), "Seq");
  EXPECT_EQ(captions[captions.size() - 2], "Mod");
  const TParamDescriptor& m = card.Descriptor(card.VModXParam(2));
  EXPECT_EQ(m.Page, PanelOf(layout, "Mod"));
  EXPECT_EQ(m.Left, 40);
  EXPECT_EQ(m.Top, 36);
  EXPECT_EQ(m.ControlKind, 1);
  EXPECT_EQ(m.Caption, "M1-1");
  EXPECT_EQ(card.Descriptor(card.WaveParam(1)).Page, PanelOf(layout, "Master"));
  EXPECT_EQ(card.Descriptor(card.WaveParam(1)).Caption, "Wave 1");
  std::unique_ptr<TCardEditorBody> editor = BuildCardEditor(card);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(AllControls<TSPThemeGUINotebookButton>(CardEditorTree(*editor), "Mod").size(), 1u);

  // A card of the layer without the drawn editor keeps its page data only.
  xsp2osc::TXSPTwoOscLevel plain;
  EXPECT_EQ(BuildCardEditor(plain), nullptr);
}

}  // namespace
