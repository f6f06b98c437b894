// The chain pages as the builder draws them for the cards that carry the
// instrument base's effect chain, and a card's own buttons.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CardEditorPictures.h"
#include "cards/instruments/InstrDrumTamdor1.h"
#include "cards/registry/CardRegistry.h"
#include "plugin/DSPPluginX.h"
#include "plugin/gui/CardEditorBuilder.h"
#include "plugin/gui/DSPEditorPanel.h"
#include "support/CardEditorWindows.h"
#include "ui/SkinBuiltInThemes.h"
#include "ui/gui/SPThemeGUIControls.h"
#include "ui/gui/SPThemeGUILabels.h"

namespace {

struct CardEditorChainPages : ::testing::Test {
  static void SetUpTestSuite() {
    InitPostToGui();
    InitSPThemeUnit();
    InitSPThemeGUIUnit();
  }
  void TearDown() override { DeliverPostsToGui(); }
};

// A registered card, initialised as the rack does, with its drawn editor.
struct TChainCardEditor {
  explicit TChainCardEditor(const char* unit) {
    const TCardEntry* entry = FindRegisteredCard(unit);
    if (!entry) return;
    Card = entry->New();
    if (!Card->Initialised()) Card->Initialize();
    Editor = BuildCardEditor(*Card);
    if (Editor) Body = CardEditorTree(*Editor);
  }
  std::unique_ptr<TDSPPLuginX> Card;
  std::unique_ptr<TCardEditorBody> Editor;
  TSPThemeGUIBody* Body = nullptr;
};

TEST_F(CardEditorChainPages, BothChainCardsDrawTheSamePagesAndTheirButtonsSwitchThem) {
  for (const char* unit : {"UniversalFX1", "InstrDrumTamdor1"}) {
    SCOPED_TRACE(unit);
    TChainCardEditor open(unit);
    ASSERT_NE(open.Body, nullptr);
    TSPThemeGUIBody* body = open.Body;
    body->Attached = true;

    // A "Preset" button on each of the eight pages, each on its own page.
    std::vector<TSPThemeGUISubPresetsButton*> presets = AllControls<TSPThemeGUISubPresetsButton>(body, "Preset");
    ASSERT_EQ(presets.size(), 8u);
    for (size_t i = 0; i < presets.size(); ++i)
      for (size_t j = i + 1; j < presets.size(); ++j) EXPECT_NE(presets[i]->Parent, presets[j]->Parent);
    EXPECT_NE(OneControl<TSPThemeGUIPopupButton>(body, "Beat"), nullptr);

    // The row shows one page at a time, the reverb first; "FX Out" the
    // output page, whose "FX" and "FXMod" swap its two halves.
    struct TStep {
      const char* Button;
      std::vector<const char*> Shown, Hidden;
    } const kSteps[] = {
        {nullptr, {"Reverb"}, {"Delay", "FX Out", "FX LFO", "Limiter"}},
        {"Delay", {"Delay"}, {"Reverb", "FX Out", "Limiter"}},
        {"FX Out", {"FX Out", "Limiter", "Out Filter"}, {"Delay", "FX LFO"}},
        {"FXMod", {"FX LFO"}, {"FX Out", "Limiter", "Out Filter"}},
        {"FX", {"FX Out", "Limiter"}, {"FX LFO"}},
        {"Chorus", {"Chorus"}, {"FX Out", "FX LFO", "Limiter"}},
    };
    for (const TStep& s : kSteps) {
      SCOPED_TRACE(s.Button ? s.Button : "start");
      if (s.Button) {
        auto* b = OneControl<TSPThemeGUINotebookButton>(body, s.Button);
        ASSERT_NE(b, nullptr);
        b->Click(Qt::LeftButton, Qt::NoModifier);
      }
      for (const char* p : s.Shown) {
        auto* panel = OneControl<TSPThemeGUIPanel>(body, p);
        ASSERT_NE(panel, nullptr) << p;
        EXPECT_TRUE(panel->IsActive()) << p;
      }
      for (const char* p : s.Hidden) {
        auto* panel = OneControl<TSPThemeGUIPanel>(body, p);
        ASSERT_NE(panel, nullptr) << p;
        EXPECT_FALSE(panel->IsActive()) << p;
      }
    }
  }
}

// Every page of the chain, drawn: no control or caption on a page reaches
// into the page-button row or the "FX"/"FXMod" buttons, is cut at its
// page's edge or covers a page's title. The pictures go to the test output
// folder.
TEST_F(CardEditorChainPages, NoPageDrawsOverItsButtons) {
  const QString dir = QString(ZARVO_TEST_OUTPUT) + "/card-editors";
  QDir().mkpath(dir);
  for (const char* unit : {"UniversalFX1", "InstrDrumTamdor1", "Sorvane1"}) {
    SCOPED_TRACE(unit);
    TChainCardEditor open(unit);
    ASSERT_NE(open.Body, nullptr);
    TSPThemeGUIBody* body = open.Body;
    TDSPEditorPanel host;
    host.Attach(*open.Editor);
    const std::vector<TSPThemeGUINotebookButton*> buttons = AllControls<TSPThemeGUINotebookButton>(body);
    ASSERT_GE(buttons.size(), 10u);
    std::vector<const char*> pages = {"Reverb", "Chorus", "Distortion", "XFilter", "Delay",
                                      "Phaser", "EQ",     "FX Out",     "FXMod",   "FX"};
    for (const char* page : pages) {
      SCOPED_TRACE(page);
      auto* b = OneControl<TSPThemeGUINotebookButton>(body, page);
      ASSERT_NE(b, nullptr);
      b->Click(Qt::LeftButton, Qt::NoModifier);
      const QImage shot = host.grab().toImage();
      EXPECT_TRUE(shot.save(dir + "/chain-" + unit + "-" + QString(page).replace(' ', '_') + ".png"));
      // No caption cut at its page's edge or drawn over a page's title.
      card_editor_pictures::ExpectCaptionsClear(host, *body);
      for (TSPThemeGUIControl* c : AllControls<TSPThemeGUIControl>(body)) {
        if (!c->IsActive() || !c->HasPainted() || dynamic_cast<TSPThemeGUIPanel*>(c) ||
            dynamic_cast<TSPThemeGUINotebookButton*>(c))
          continue;
        for (TSPThemeGUINotebookButton* button : buttons) {
          if (!button->IsActive()) continue;
          EXPECT_FALSE(c->PaintedRect.intersects(button->BoundsRect()))
              << (c->Caption.empty() ? "param " + std::to_string(c->ParamIndex) : c->Caption) << " over \""
              << button->Caption << "\"";
        }
      }
    }
  }
}

// A card's own controls: a button runs its handler with its tag; an editor
// kind without a control class yet adds nothing to the tree.
struct TButtonDrum : InstrDrumTamdor1::TInstrDrumTamdor1 {
  std::vector<int32_t> Clicks;
  TEffectEditorLayout BuildEditorLayout() override {
    TEffectEditorLayout layout = TInstrDrumTamdor1::BuildEditorLayout();
    AddButtonControl(layout, kDrumPage, "Hit", 7, 600, 6, [this](int32_t tag) { Clicks.push_back(tag); });
    AddEnvelopeEditor(layout, kDrumPage, "Env", 8, 10, 10, 100, 40, nullptr, nullptr, 4);
    return layout;
  }
};

TEST_F(CardEditorChainPages, ACardsOwnButtonRunsItsHandler) {
  TButtonDrum card;
  card.Initialize();
  std::unique_ptr<TCardEditorBody> editor = BuildCardEditor(card);
  ASSERT_NE(editor, nullptr);
  TSPThemeGUIBody* body = CardEditorTree(*editor);
  std::vector<TSPThemeGUIButton*> hits = AllControls<TSPThemeGUIButton>(body, "Hit");
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0]->Id, 7);
  EXPECT_EQ(hits[0]->Parent, OneControl<TSPThemeGUIPanel>(body, "Drum"));
  hits[0]->Click(Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(card.Clicks, std::vector<int32_t>{7});
  EXPECT_TRUE(AllControls<TSPThemeGUIControl>(body, "Env").empty());
}

}  // namespace
