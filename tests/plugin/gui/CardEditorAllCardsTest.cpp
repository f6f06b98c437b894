// Every card the rack can make opens a drawn editor (the VST host without a
// plug-in shows its drawn view): a tree with parameter controls, every
// control inside its panel (a page not shown of an area that follows the
// page shown aside); its picture goes to the test output folder, and
// every card but the effects (CardEditorScreenshotsTest) is drawn in the five
// themes too. Opening, drawing and closing all of them in one rack leaves the
// saved project the same to the byte.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "CardEditorPictures.h"
#include "designer/DesignMaster.h"
#include "designer/SPFader.h"
#include "designer/ProcessorList.h"
#include "engine/PanelRedrawHandOff.h"
#include "plugin/DSPPluginX.h"
#include "plugin/gui/CardEditorBuilder.h"
#include "plugin/gui/DSPEditorPanel.h"
#include "rack/RackCardList.h"
#include "rack/SynthTestSupport.h"
#include "cards/hosts/DesignHostCard.h"
#include "ui/SkinBuiltInThemes.h"
#include "ui/gui/SPThemeGUIControls.h"
#include "ui/gui/SPThemeGUILabels.h"

namespace {

// Every control under a panel, shown or not.
void WalkAll(TSPThemeGUIPanel& panel, const std::function<void(TSPThemeGUIControl&, TSPThemeGUIPanel&)>& f) {
  for (TSPThemeGUIControl* c : panel.Children) {
    if (auto* p = dynamic_cast<TSPThemeGUIPanel*>(c)) WalkAll(*p, f);
    f(*c, panel);
  }
}

// A design of two faders, so the design card has parameters to show.
void GiveTwoFaders(TPBPlugin& card) {
  TSPMaster& m = card.Master();
  m.BeginUpdate();
  for (int i = 0; i < 2; ++i) {
    auto c = std::make_unique<TSPFader>();
    c->SetStepText("0.01");
    c->DisplayKind = 8;
    c->Caption = "Fader " + std::to_string(i);
    c->Values = {0.25f};
    TProcessorInfo info;
    info.TypeCode = 26;
    info.New = true;
    m.List()->AdoptProcessor(std::move(c), info);
  }
  m.Reinitialize();
  m.EndUpdate();
}

class CardEditorAllCardsTest : public RackTest {
 protected:
  static void SetUpTestSuite() {
    RackTest::SetUpTestSuite();
    InstallPanelRedrawHandOff();
    InitSPThemeUnit();
    InitSPThemeGUIUnit();
  }
};

TEST_F(CardEditorAllCardsTest, EveryCardOpensADrawnEditorAndOpeningChangesNothingSaved) {
  // Cards whose pages are switched: at least these many page buttons. On
  // every card each control lies inside the panel it sits in.
  const std::map<std::string, int> pageButtons = {
      {"SoundThrummerSynth1", 17 + 10}, {"InstrAudioChannel1", 10}, {"InstrAudioThrummer1", 10 + 9},
      {"InstrSamplerCard1", 10},        {"InstrSamplerMireval", 10},  {"PBPlugin", 0},
      {"master", 8 + 2},                {"InstrBasicTube1", 5},       {"InstrKPSSynthMulti1", 8},
      {"InstrTemplate1Osc", 5},         {"InstrTemplate6OSC", 4 + 6}, {"InstrRUVEZorud6", 5 + 6},
      {"InstrLiteSynth1Osc", 3},        {"INSTRZEviva2", 4},
      {"MonoSynth1Osc", 3},             {"InstrFMTobrinSuper", 3},   {"FX16BandVocoder1", 2},
      {"FXEQVocoder1", 4},              {"InstrVSTMaster1", 1},      {"AudioCard1", 1},
      {"Sorvane1", 12 + 10 + 2},         {"Sorvane6", 17 + 10 + 5},    {"instrXSPSynthDist1", 12 + 10},
      {"InstrXDegreeSynth3", 14 + 10 + 2},
      {"PAMSynth2", 10 + 8 * 10 + 9 + 3 + 6}};
  const std::set<std::string> testCards = {kTestInstrumentId, kPassCardId, kSineCardId, kImpulseCardId,
                                           kBrokenCardId};
  // Cards of the XSP layer that keep their editor as page data until they
  // give the layer their drawn layout; every other card must open a drawn editor.
  const std::set<std::string> pageDataOnly = {};

  std::vector<std::pair<std::string, int32_t>> cards = {{"master", MasterId()}};
  for (const TRackCardInfo& info : RackCardList()) {
    if (info.Kind == "master" || testCards.count(info.ModuleId)) continue;
    cards.emplace_back(info.Unit, Add(info.ModuleId.c_str()));
    if (auto* design = dynamic_cast<TPBPlugin*>(Rack->CardObject(cards.back().second))) GiveTwoFaders(*design);
  }
  DeliverPostsToGui();
  const std::vector<uint8_t> before = Rack->SaveSynthStream();
  const QString dir = QString(ZARVO_TEST_OUTPUT) + "/card-editors";
  QDir().mkpath(dir);

  for (const auto& [unit, id] : cards) {
    SCOPED_TRACE(unit);
    TDSPPLuginX* card = Rack->CardObject(id);
    ASSERT_NE(card, nullptr);
    std::unique_ptr<TCardEditorBody> editor = BuildCardEditor(*card);
    if (pageDataOnly.count(unit)) {
      EXPECT_EQ(editor, nullptr) << "drawn now: take it off the page-data list";
      continue;
    }
    if (!editor) {
      ADD_FAILURE() << "no drawn editor";
      continue;
    }
    TSPThemeGUIBody* body = CardEditorTree(*editor);
    ASSERT_NE(body, nullptr);
    TDSPEditorPanel host;
    host.Attach(*editor);
    const QImage shot = host.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(dir + "/card-" + QString::fromStdString(unit) + ".png"));
    int params = 0, buttons = 0;
    const QRect bodyRect(0, 0, body->Width, body->Height);
    WalkAll(*body, [&](TSPThemeGUIControl& c, TSPThemeGUIPanel& parent) {
      params += c.ParamIndex >= 0 ? 1 : 0;
      buttons += dynamic_cast<TSPThemeGUINotebookButton*>(&c) ? 1 : 0;
      // A page not shown holds no place in an area that follows the page shown
      // (what is on it is still inside it; every page shown: CardEditorLayoutTest).
      if (dynamic_cast<TSPThemeGUIPanel*>(&c) && c.PageGroup > 0 && c.PageNo != c.CurrentPage) return;
      const QRect in = &parent == body ? bodyRect : parent.BoundsRect();
      EXPECT_TRUE(in.contains(c.BoundsRect()))
          << (c.Caption.empty() ? "param " + std::to_string(c.ParamIndex) : c.Caption) << " outside its panel";
    });
    EXPECT_GT(params, 0) << "no parameter controls";
    if (auto it = pageButtons.find(unit); it != pageButtons.end()) {
      EXPECT_GE(buttons, it->second);
    }
    if (card->GetCategory() != kCategoryEffect || unit == "master" || unit == "InstrVSTMaster1") {
      EXPECT_EQ(card_editor_pictures::DrawInEveryTheme(*card, dir, QString::fromStdString(unit)), 5);
    }
  }
  DeliverPostsToGui();
  EXPECT_EQ(Rack->SaveSynthStream(), before);
}

}  // namespace
