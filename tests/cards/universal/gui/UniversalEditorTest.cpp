// The universal card's drawn editor, opened as the rack opens it: the page
// buttons switch the oscillator pages and their sub-pages, each drawn-curve
// editor belongs to its oscillator and slot, each "Cmd" menu acts on its own
// oscillator, each image editor shows and loads its own picture, the layer's
// envelope editors and pads work on the layer's data, and with the skinned
// editor off only the layer's pages are built. Pictures of a few pages go to
// the test output folder for review.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../../../base/ProgramHome.h"
#include "base/UiServices.h"
#include "cards/universal/UniversalSynth.h"
#include "dsp/gui/SPThemeGUIEnvelope.h"
#include "cards/voices/XSPStage2Editor.h"
#include "support/CardEditorWindows.h"
#include "ui/gui/PictureDecoderQt.h"
#include "ui/gui/SPThemeGUILabels.h"
#include "ui/gui/SPThemeGUIPad.h"

namespace {

using namespace universal;

struct UniversalEditor : TCardEditorWindowTest {
  void SetUp() override {
    TCardEditorWindowTest::SetUp();
    Card = std::make_unique<TPAMSynth2>();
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
  // The shown controls of a kind.
  template <class T>
  static std::vector<T*> Shown(TSPThemeGUIBody* body, const char* caption = nullptr) {
    std::vector<T*> out;
    for (auto* e : AllControls<T>(body, caption))
      if (e->IsActive()) out.push_back(e);
    return out;
  }
  static std::vector<TSPThemeGUIEnvelopeEditor*> ShownEnvelopeEditors(TSPThemeGUIBody* body) {
    return Shown<TSPThemeGUIEnvelopeEditor>(body);
  }
  // The editor opened and drawn once (the body is shown from then on).
  TSPThemeGUIBody* OpenShown() {
    TSPThemeGUIBody* body = OpenEditor(*Card);
    if (body) CardWindowOf(*Card)->EditorPanel()->grab();
    return body;
  }
  // The layer's parameter of a kind.
  int32_t Kind(int32_t kind) const { return Card->XspParam(kind); }
  std::unique_ptr<TPAMSynth2> Card;
  ScopedHeadlessUi Ui;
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
  EXPECT_EQ(shown[0]->Id, TPAMSynth2::EditorTag(2, 3));
  EXPECT_EQ(shown[0]->Width, 578);
  // The same sub-page of another oscillator is another editor.
  Press(body, "Osc5");
  Press(body, "Filters");
  Press(body, "Flt2-E");
  shown = ShownEnvelopeEditors(body);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->Id, TPAMSynth2::EditorTag(4, 3));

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
  EXPECT_TRUE(AllControls<TSPThemeGUIOscImageEditor>(body).empty());
  // The layer's thirty envelope editors only.
  std::vector<int32_t> ids;
  for (auto* e : AllControls<TSPThemeGUIEnvelopeEditor>(body)) ids.push_back(e->Id);
  std::sort(ids.begin(), ids.end());
  ASSERT_EQ(ids.size(), 30u);
  for (int32_t i = 0; i < 30; ++i) EXPECT_EQ(ids[static_cast<size_t>(i)], i);
  int32_t cardParams = 0, layerParams = 0;
  for (auto* c : AllControls<TSPThemeGUIControl>(body)) {
    if (c->ParamIndex < 0) continue;
    (OscOfIndex(c->ParamIndex) > 0 ? cardParams : layerParams)++;
  }
  EXPECT_EQ(cardParams, 0);
  EXPECT_GT(layerParams, 0);
  EXPECT_EQ(AllControls<TSPThemeGUINotebookButton>(body, "Env").size(), 1u);
}

TEST_F(UniversalEditor, EachImageButtonShowsTheEditorOfItsOwnPicture) {
  InstallQtPictureDecoder();  // as the program does when it starts
  TProgramHome home;
  const std::string file = home.Path + "tile.png";
  QImage tile(4, 3, QImage::Format_RGB32);
  tile.fill(Qt::red);
  ASSERT_TRUE(tile.save(QString::fromStdString(file)));
  TSPThemeGUIBody* body = OpenShown();
  ASSERT_NE(body, nullptr);
  Press(body, "Main");
  Press(body, "Images");
  for (int32_t i : {2, 5}) {
    Press(body, ("Img" + std::to_string(i + 1)).c_str());
    const auto shown = Shown<TSPThemeGUIOscImageEditor>(body);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->Width, 200);
    shown[0]->BuildImageMenu(0, 0);
    Ui->QueueText(file);
    ASSERT_TRUE(body->PopupMenu->Trigger({"Load"}));
    for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(Card->Image(k)->HasImage, k == i || (i == 5 && k == 2)) << k;
    EXPECT_EQ(Card->Image(i)->WorkBitmap.Width, 4);
    shown[0]->BuildImageMenu(0, 0);
    ASSERT_TRUE(body->PopupMenu->Trigger({"Store in file"}));
    EXPECT_FALSE(Card->Image(i)->Embedded);
  }
  EditorShot(*Card, "universal-editor", "main-images");
  Press(body, "Img3");
  Shown<TSPThemeGUIOscImageEditor>(body).at(0)->BuildImageMenu(0, 0);
  ASSERT_TRUE(body->PopupMenu->Trigger({"Clear"}));
  EXPECT_FALSE(Card->Image(2)->HasImage);
  EXPECT_TRUE(Card->Image(5)->HasImage);
  const std::vector<std::string> errors = Ui->Texts(HeadlessUiServices::TCallKind::Error);
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(UniversalEditor, TheLayersEnvelopeEditorsDrawOnlyWhileTheirEnvelopeIsMultiPoint) {
  TSPThemeGUIBody* body = OpenShown();
  ASSERT_NE(body, nullptr);
  // Page, envelope button, editor id, the "Multi" switch that opens it.
  const struct {
    const char* Page;
    const char* Sub;
    int32_t Id, Multi;
  } rows[] = {{"VEnv", "3", 2, xsp::kVoiceEnv + 2 * xsp::kEnvEntries + xsp::kEMulti},
              {"MEnv", "2", 16, xsp::kModEnv + 1 * xsp::kEnvEntries + xsp::kEMulti},
              {"MEnv", "2", 16, xsp::kModEnv + 16 * xsp::kEnvEntries + xsp::kEMulti}};  // MEnv17 plays MEnv2's shape
  for (const auto& r : rows) {
    Press(body, r.Page);
    Press(body, r.Sub);
    const auto shown = ShownEnvelopeEditors(body);
    ASSERT_EQ(shown.size(), 1u) << r.Page << r.Sub;
    TSPThemeGUIEnvelopeEditor* e = shown[0];
    EXPECT_EQ(e->Id, r.Id);
    EXPECT_EQ(e->OnGetEnvelope(e, true), nullptr);
    EXPECT_EQ(Card->XspEnvelope(r.Id, false), nullptr);
    Card->SetParamValue(Kind(r.Multi), 1);
    TMultiPointEnvelopeData* made = e->OnGetEnvelope(e, true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, Card->XspEnvelope(r.Id, false));
    Card->SetParamValue(Kind(r.Multi), 0);
    EXPECT_EQ(e->OnGetEnvelope(e, false), nullptr);
    Card->FreeXspEnvelope(r.Id);
  }
}

TEST_F(UniversalEditor, APadDragSetsItsTwoParameters) {
  TSPThemeGUIBody* body = OpenShown();
  ASSERT_NE(body, nullptr);
  Press(body, "Pads");
  const auto pads = Shown<TSPThemeGUIMultiController>(body);
  ASSERT_EQ(pads.size(), 6u);
  EditorShot(*Card, "universal-editor", "layer-pads");
  // Pad XY2 dragged to a quarter across and three quarters up, then ABCD1 out past its bottom-left corner.
  const struct {
    int32_t Pad, X, Y;
    double Left, Up;
  } drags[] = {{1, xsp::kXY + 7 + 1, xsp::kXY + 7 + 4, 0.25, 0.75}, {3, xsp::kAbcd + 2, xsp::kAbcd + 5, -1.0, -1.0}};
  for (const auto& d : drags) {
    TSPThemeGUIMultiController* pad = nullptr;
    for (auto* p : pads)
      if (p->Id == d.Pad) pad = p;
    ASSERT_NE(pad, nullptr) << d.Pad;
    EXPECT_EQ(pad->PadMode, d.Pad < 3 ? 2 : 0);
    const TEdgeRect r = pad->InnerRect;
    const int x = r.L + static_cast<int>(std::lround(r.Width() * d.Left));
    const int y = r.B - static_cast<int>(std::lround(r.Height() * d.Up));
    bool handled = false;
    body->MouseDown(Qt::LeftButton, Qt::NoModifier, r.L + r.Width() / 2, r.T + r.Height() / 2, handled);
    body->MouseMove(Qt::NoModifier, x, y, handled);
    body->MouseUp(Qt::LeftButton, Qt::NoModifier, x, y, handled);
    EXPECT_NEAR(Card->GetParamNormalized(Kind(d.X)), std::max(0.0, d.Left), 0.02) << d.Pad;
    EXPECT_NEAR(Card->GetParamNormalized(Kind(d.Y)), std::max(0.0, d.Up), 0.02) << d.Pad;
  }
  // The ABCD pads give their mode as a third value.
  Card->SetParamValue(Kind(xsp::kAbcd + 8 + 1), 7);
  double values[4] = {};
  ASSERT_TRUE(Card->EditorPadValues(4, values));
  EXPECT_EQ(values[2], 7.0);
}

TEST_F(UniversalEditor, TheModulationPageSwitchesTheTwoMatricesInItsOwnGroup) {
  TSPThemeGUIBody* body = OpenShown();
  ASSERT_NE(body, nullptr);
  Press(body, "VMod");
  // The shown button of that caption in the modulation page's group.
  auto button = [&](const char* caption) -> TSPThemeGUINotebookButton* {
    for (auto* b : Shown<TSPThemeGUINotebookButton>(body, caption))
      if (b->PageGroup == xsp::kVModPageGroup) return b;
    return nullptr;
  };
  int32_t tag = 0;
  for (const char* caption : {"VMod", "VMod2", "VMod2+"}) {
    ASSERT_NE(button(caption), nullptr) << caption;
    EXPECT_EQ(button(caption)->PageNo, tag++) << caption;
  }
  // "VMod2+" holds the last row's target; "VMod2" the switch.
  const int32_t lastTarget = Kind(xsp::kMatrix2 + 3 * xsp::kMatrix2Rows), on = Kind(xsp::kMatrix2);
  auto shownParam = [&](int32_t index) {
    for (auto* c : Shown<TSPThemeGUIControl>(body))
      if (c->ParamIndex == index) return true;
    return false;
  };
  button("VMod2+")->Click(Qt::LeftButton, Qt::NoModifier);
  EXPECT_TRUE(shownParam(lastTarget));
  EXPECT_FALSE(shownParam(on));
  button("VMod2")->Click(Qt::LeftButton, Qt::NoModifier);
  EXPECT_TRUE(shownParam(on));
  EXPECT_FALSE(shownParam(lastTarget));
}

}  // namespace
