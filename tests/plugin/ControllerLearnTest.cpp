// Learning a controller from the card editor: "Pick MIDI" sets the learn mode
// while the card's window is open, and a control click then opens the map
// window for the clicked parameter (or its details for "Pick Info").
#include <gtest/gtest.h>

#include "base/MenuModel.h"
#include "base/UiServices.h"
#include "plugin/TestCard.h"

namespace {

// HasEditor is what brings the learning items into the card's menu; a card without it gets none of
// them.
struct TLearnCard : TTestCard, TEffectEditorSource {
  TLearnCard() { HasEditor = true; }
  TEffectEditorLayout BuildEditorLayout() override { return StartLayout("Learn", 200, 100); }
};

struct TSeen {
  int32_t Parameter = -1, Kind = 0;
  int Maps = 0, Details = 0;
  bool Open = true;
};
// The installed hooks write here and the tests read it, so it has to be reset before each test and
// each table row.
TSeen gSeen;

struct ControllerLearnTest : ::testing::Test {
  void SetUp() override {
    gSeen = {};
    // Open is read at the time of the call, so a test can close the window without installing the
    // hook again.
    CardEditorHook().IsOpen = [](const TDSPPLuginX&) { return gSeen.Open; };
    CardEditorHook().ShowParamDetails = [](TDSPPLuginX&, int32_t p) {
      ++gSeen.Details;
      gSeen.Parameter = p;
    };
    TDSPBasePlugin::ControllerMapWindowShow = [](TDSPBasePlugin&, int32_t p, int32_t kind) {
      ++gSeen.Maps;
      gSeen.Parameter = p;
      gSeen.Kind = kind;
    };
  }
  // Both hooks are shared by the whole process; left installed they would also answer for cards of
  // later tests.
  void TearDown() override {
    CardEditorHook() = {};
    TDSPBasePlugin::ControllerMapWindowShow = nullptr;
  }
  ScopedHeadlessUi Ui;
};

TEST_F(ControllerLearnTest, PickedModeDecidesWhatAClickOpens) {
  struct TCase {
    const char* Item;
    bool WindowOpen;
    int32_t Clicked;
    int WantMaps, WantDetails;
    int32_t WantKind;
  };
  const TCase cases[] = {
      {"Pick Controller", true, TTestCard::kCutoff, 1, 0, 176},
      {"Pick RPN", true, TTestCard::kCutoff, 1, 0, 20},
      {"Pick NRPN", true, TTestCard::kVoices, 1, 0, 21},
      {"Pick Info", true, TTestCard::kVoices, 0, 1, 0},
      {"Pick Controller", false, TTestCard::kCutoff, 0, 0, 0},  // no window: no learning
      {"Pick Controller", true, 999, 0, 0, 0},                  // no such parameter
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Item) + (c.WindowOpen ? " open" : " closed"));
    TLearnCard card;
    // The reset comes first because it puts Open back to true, which would undo the row's own
    // setting.
    gSeen = {};
    gSeen.Open = c.WindowOpen;
    TMenuModel menu;
    card.BuildPopupMenu(menu, 0);
    const TMenuModelItem* item = menu.Find({"Pick MIDI", c.Item});
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->Enabled);
    EXPECT_TRUE(menu.Trigger({"Pick MIDI", c.Item}));
    // The menu choice only sets the mode. The click acts on it, and with the window closed or
    // parameter 999 it opens nothing.
    card.ControlClicked(c.Clicked);
    EXPECT_EQ(gSeen.Maps, c.WantMaps);
    EXPECT_EQ(gSeen.Details, c.WantDetails);
    if (c.WantMaps) {
      EXPECT_EQ(gSeen.Parameter, c.Clicked);
      EXPECT_EQ(gSeen.Kind, c.WantKind);
    }
  }
}

TEST_F(ControllerLearnTest, WhatsThisExplainsAndControllersOpensTheMapWindow) {
  TLearnCard card;
  TMenuModel menu;
  card.BuildPopupMenu(menu, 0);
  EXPECT_TRUE(menu.Trigger({"Pick MIDI", "Whats this?"}));
  EXPECT_EQ(Ui->Texts(HeadlessUiServices::TCallKind::Info).back(),
            "Allows mapping of MIDI controller to parameter by clicking on any visible control...");
  // Reading the explanation must not start learning, so the mode stays 0.
  EXPECT_EQ(card.LearnMode, 0);
  const TMenuModelItem* controllers = menu.Find({"Controllers"});
  ASSERT_NE(controllers, nullptr);
  EXPECT_TRUE(controllers->Enabled);
  EXPECT_TRUE(menu.Trigger({"Controllers"}));
  // The count proves that the window was asked for, since -1 is also the starting value of
  // Parameter. Here -1 means that no parameter was clicked.
  EXPECT_EQ(gSeen.Maps, 1);
  EXPECT_EQ(gSeen.Parameter, -1);
}

}  // namespace
