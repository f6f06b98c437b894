// The framework's selectors beside a card panel's menu button: "Preset" (the
// bank menu), "Auto" (the random patches of the preset categories the card
// offers) and "KBChn" (the PC keyboard's channel), each where the card adds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/AudioLock.h"
#include "engine/PanelRedrawHandOff.h"
#include "plugin/CardEditorLayout.h"
#include "plugin/DSPPluginX.h"
#include "plugin/gui/CardEditorBuilder.h"
#include "plugin/gui/DSPEditorPanel.h"
#include "rack/SynthTestSupport.h"
#include "ui/SkinBuiltInThemes.h"
#include "ui/gui/SPThemeGUIControls.h"
#include "ui/gui/SPThemeGUILabels.h"

namespace {

// The helpers here start from a built editor: they find the panel that holds the "Menu..." button,
// take that panel's popup buttons sorted by position, and then read their captions or build their
// menus. The cards themselves come from the rack of the base fixture.
class CardEditorPresetControlsTest : public RackTest {
 protected:
  // This hides the base's static function of the same name, so the base's setup runs only because
  // it is called here. The skins are set up before any test builds an editor.
  static void SetUpTestSuite() {
    RackTest::SetUpTestSuite();
    InstallPanelRedrawHandOff();
    InitSPThemeUnit();
    InitSPThemeGUIUnit();
  }
  // The popup buttons of the title panel, left to right.
  static TSPThemeGUIPanel* PanelWithMenuButton(TSPThemeGUIPanel& panel) {
    // Depth first: the answer is the panel whose direct child is the menu button, not an outer
    // panel around it. Null means no panel in the tree has one.
    for (TSPThemeGUIControl* c : panel.Children) {
      if (auto* b = dynamic_cast<TSPThemeGUIPopupButton*>(c); b && b->Caption == "Menu...") return &panel;
      if (auto* p = dynamic_cast<TSPThemeGUIPanel*>(c))
        if (TSPThemeGUIPanel* found = PanelWithMenuButton(*p)) return found;
    }
    return nullptr;
  }
  static std::vector<TSPThemeGUIPopupButton*> TitleButtons(TCardEditorBody& editor) {
    std::vector<TSPThemeGUIPopupButton*> out;
    TSPThemeGUIBody* body = CardEditorTree(editor);
    TSPThemeGUIPanel* title = body ? PanelWithMenuButton(*body) : nullptr;
    // Without a tree or a menu button the list stays empty, so a comparison of captions fails
    // plainly instead of reading a null panel.
    if (!title) return out;
    for (TSPThemeGUIControl* c : title->Children)
      if (auto* b = dynamic_cast<TSPThemeGUIPopupButton*>(c)) out.push_back(b);
    // The order of Children need not be the order on screen, and the tests compare both captions
    // and neighbours from left to right.
    std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->RelLeft < b->RelLeft; });
    return out;
  }
  static std::vector<std::string> Captions(const std::vector<TSPThemeGUIPopupButton*>& buttons) {
    std::vector<std::string> out;
    for (auto* b : buttons) out.push_back(b->Caption);
    return out;
  }
  static TMenuModel MenuOf(TSPThemeGUIPopupButton& b) {
    TMenuModel m;
    // The handler fills the model directly, so no menu has to open. A button without a handler
    // gives an empty model.
    if (b.OnBuildMenu) b.OnBuildMenu(&b, m, false);
    return m;
  }
};

TEST_F(CardEditorPresetControlsTest, EachCardShowsTheSelectorsItAdds) {
  struct TRow {
    const char* Module;
    std::vector<std::string> Want;
  };
  for (const TRow& r : {TRow{"KT719.DLL", {"Menu...", "Preset", "Auto"}},
                        TRow{"MONOKICK1OSC.DLL", {"Menu...", "Preset"}},
                        TRow{"INSTRMIDIARPGEN.DLL", {"Menu...", "KBChn", "Preset"}}}) {
    SCOPED_TRACE(r.Module);
    TDSPPLuginX* card = Rack->CardObject(Add(r.Module));
    ASSERT_NE(card, nullptr);
    std::unique_ptr<TCardEditorBody> editor = BuildCardEditor(*card);
    ASSERT_NE(editor, nullptr);
    const std::vector<TSPThemeGUIPopupButton*> buttons = TitleButtons(*editor);
    EXPECT_EQ(Captions(buttons), r.Want);
    // From the second button on, each is held against the one before it: same top, and a left edge
    // no earlier than the other's left plus width. Touching buttons pass.
    for (size_t i = 1; i < buttons.size(); ++i) {
      EXPECT_EQ(buttons[i]->RelTop, buttons[i - 1]->RelTop);
      EXPECT_GE(buttons[i]->RelLeft, buttons[i - 1]->RelLeft + buttons[i - 1]->Width) << "overlaps the one before";
    }
  }
}

// "Auto" of a mono card draws a random patch of the chosen category into the card's program.
TEST_F(CardEditorPresetControlsTest, AutoDrawsARandomPatchIntoTheProgram) {
  TDSPPLuginX* card = Rack->CardObject(Add("KT719.DLL"));
  ASSERT_NE(card, nullptr);
  std::unique_ptr<TCardEditorBody> editor = BuildCardEditor(*card);
  ASSERT_NE(editor, nullptr);
  TSPThemeGUIPopupButton* autoButton = nullptr;
  for (auto* b : TitleButtons(*editor))
    if (b->Caption == "Auto") autoButton = b;
  ASSERT_NE(autoButton, nullptr);
  TMenuModel menu = MenuOf(*autoButton);
  std::vector<std::string> captions;
  for (const TMenuModelItem& it : menu.Items) captions.push_back(it.Caption);
  for (const char* want : {"Osc-All", "Osc-FineX", "Instr1", "Instr4", "Env"})
    EXPECT_NE(std::find(captions.begin(), captions.end(), want), captions.end()) << want;
  EXPECT_EQ(std::find(captions.begin(), captions.end(), "FM-M"), captions.end());
  // The values are taken before the click below, which changes them in the same card.
  std::vector<float> before;
  for (int32_t i = 0; i < card->ParamCount(); ++i) before.push_back(card->GetParamNormalized(i));
  for (TMenuModelItem& it : menu.Items)
    if (it.Caption == "Instr1" && it.OnClick) it.OnClick();
  int changed = 0;
  // Each comparison adds 0 or 1, so this counts the parameters whose value differs at all; at
  // least six must.
  for (int32_t i = 0; i < card->ParamCount(); ++i) changed += card->GetParamNormalized(i) != before[static_cast<size_t>(i)];
  EXPECT_GT(changed, 5) << "the random patch changed too few parameters";
}

// "KBChn" lists the sixteen channels, the program's current one ticked, and sets the one chosen.
TEST_F(CardEditorPresetControlsTest, KeyboardChannelShowsAndSetsTheProgramsChannel) {
  // The link counts channels from 0 while the menu's captions start at "1", so channel 3 ticks the
  // item at index 3.
  int32_t channel = 3;
  TKeyboardChannelLink saved = KeyboardChannelLink();
  KeyboardChannelLink() = {[&] { return channel; }, [&](int32_t c) { channel = c; }};
  TDSPPLuginX* card = Rack->CardObject(Add("INSTRMIDIARPGEN.DLL"));
  ASSERT_NE(card, nullptr);
  std::unique_ptr<TCardEditorBody> editor = BuildCardEditor(*card);
  ASSERT_NE(editor, nullptr);
  for (auto* b : TitleButtons(*editor)) {
    if (b->Caption != "KBChn") continue;
    TMenuModel menu = MenuOf(*b);
    ASSERT_EQ(menu.Items.size(), 16u);
    EXPECT_EQ(menu.Items[0].Caption, "1");
    EXPECT_TRUE(menu.Items[3].Checked);
    EXPECT_FALSE(menu.Items[0].Checked);
    // The item at index 9 must hand 9 to the link's setter, the index and not the number in its
    // caption.
    menu.Items[9].OnClick();
    EXPECT_EQ(channel, 9);
  }
  KeyboardChannelLink() = saved;
}

}  // namespace
