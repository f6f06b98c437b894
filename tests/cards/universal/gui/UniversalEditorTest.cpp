// The universal card's drawn editor, opened as the rack opens it: the page
// buttons switch the oscillator pages and their sub-pages, each drawn-curve
// editor belongs to its oscillator and slot, each "Cmd" menu acts on its own
// oscillator, and with the skinned editor off only the layer's pages are
// built. Pictures of a few pages go to the test output folder for review.
#include <gtest/gtest.h>

#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "cards/universal/UniversalSynth.h"
#include "dsp/gui/SPThemeGUIEnvelope.h"
#include "support/CardEditorWindows.h"
#include "ui/gui/SPThemeGUILabels.h"

namespace {

using namespace universal;

struct UniversalEditor : TCardEditorWindowTest {
  void SetUp() override {
    TCardEditorWindowTest::SetUp();
    Card = std::make_unique<TPAMSynth>();
    Card->Initialize();
  }
  void TearDown() override {
    TCardEditorWindowTest::TearDown();
    Card.reset();
  }
  // Presses the one shown page button of that caption.
  void Press(TSPThemeGUIBody* body, const char* caption) {
    std::vector<TSPThemeGUINotebookButton*> shown;
    for (auto* b : AllControls<TSPThemeGUINotebookButton>(body, caption))
      if (b->IsActive()) shown.push_back(b);
    ASSERT_EQ(shown.size(), 1u) << caption;
    shown[0]->Click(Qt::LeftButton, Qt::NoModifier);
  }
  // The shown envelope editors.
  static std::vector<TSPThemeGUIEnvelopeEditor*> ShownEnvelopeEditors(TSPThemeGUIBody* body) {
    std::vector<TSPThemeGUIEnvelopeEditor*> out;
    for (auto* e : AllControls<TSPThemeGUIEnvelopeEditor>(body))
      if (e->IsActive()) out.push_back(e);
    return out;
  }
  std::unique_ptr<TPAMSynth> Card;
};

TEST_F(UniversalEditor, PageButtonsReachTheEnvelopeOfTheirOscillatorAndSlot) {
  TSPThemeGUIBody* body = OpenEditor(*Card);
  ASSERT_NE(body, nullptr);
  EditorShot(*Card, "universal-editor", "main");
  EXPECT_TRUE(ShownEnvelopeEditors(body).empty());
  // The top row: "Main", "Osc1".."Osc8", "XSyn".
  for (const char* c : {"Main", "Osc1", "Osc8", "XSyn"}) EXPECT_EQ(AllControls<TSPThemeGUINotebookButton>(body, c).size(), 1u) << c;

  Press(body, "Osc3");
  Press(body, "Filters");
  Press(body, "Flt2-E");
  std::vector<TSPThemeGUIEnvelopeEditor*> shown = ShownEnvelopeEditors(body);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->Id, TPAMSynth::EditorTag(2, 3));
  EXPECT_EQ(shown[0]->Width, 578);
  // The same sub-page of another oscillator is another editor.
  Press(body, "Osc5");
  Press(body, "Filters");
  Press(body, "Flt2-E");
  shown = ShownEnvelopeEditors(body);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->Id, TPAMSynth::EditorTag(4, 3));

  Press(body, "Osc1");
  Press(body, "Wave");
  Press(body, "PAM");
  EditorShot(*Card, "universal-editor", "osc1-wave-pam");
  Press(body, "XSyn");
  Press(body, "FM");
  EditorShot(*Card, "universal-editor", "xsyn-fm");
}

TEST_F(UniversalEditor, EachMenuButtonActsOnItsOwnOscillator) {
  TSPThemeGUIBody* body = OpenEditor(*Card);
  ASSERT_NE(body, nullptr);
  CardWindowOf(*Card)->EditorPanel()->grab();  // the body is shown once drawn
  Press(body, "Osc5");
  Press(body, "Wave");
  Press(body, "PAM");
  // The shown "Wave" menu of the PAM row sets oscillator 5's peaks.
  std::vector<TSPThemeGUIPopupButton*> waves;
  for (auto* b : AllControls<TSPThemeGUIPopupButton>(body, "Wave"))
    if (b->IsActive()) waves.push_back(b);
  ASSERT_EQ(waves.size(), 1u);
  TMenuModel menu;
  waves[0]->OnBuildMenu(waves[0], menu, false);
  ASSERT_EQ(menu.Items.size(), 93u);
  menu.Items[3].OnClick();
  for (int32_t k = 0; k < 8; ++k) EXPECT_EQ(Card->GetParamInt(OscParamIndex(5, 643) + k), 3);
  EXPECT_NE(Card->GetParamInt(643), 3);
  // The shown "Cmd" of oscillator 5 is the preset menu; its commands remember oscillator 5.
  std::vector<TSPThemeGUIPopupButton*> cmds;
  for (auto* b : AllControls<TSPThemeGUIPopupButton>(body, "Cmd"))
    if (b->IsActive()) cmds.push_back(b);
  ASSERT_EQ(cmds.size(), 1u);
  TMenuModel presets;
  cmds[0]->OnBuildMenu(cmds[0], presets, false);
  ASSERT_NE(presets.Find({"Copy"}), nullptr);
  EXPECT_EQ(Card->MenuOsc, 4);
}

TEST_F(UniversalEditor, WithTheSkinnedEditorOffOnlyTheLayersPagesExist) {
  Card->SkinnedEditor = false;
  TSPThemeGUIBody* body = OpenEditor(*Card);
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(AllControls<TSPThemeGUINotebookButton>(body, "Osc1").empty());
  EXPECT_TRUE(AllControls<TSPThemeGUIEnvelopeEditor>(body).empty());
  int32_t cardParams = 0, layerParams = 0;
  for (auto* c : AllControls<TSPThemeGUIControl>(body)) {
    if (c->ParamIndex < 0) continue;
    (OscOfIndex(c->ParamIndex) > 0 ? cardParams : layerParams)++;
  }
  EXPECT_EQ(cardParams, 0);
  EXPECT_GT(layerParams, 0);
  EXPECT_EQ(AllControls<TSPThemeGUINotebookButton>(body, "Env").size(), 1u);
}

}  // namespace
