// The card's side of its drawn editor: theme index, redraw requests from the
// audio thread, the card's menu items and the editor command.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "base/GlobalSettings.h"
#include "base/MenuModel.h"
#include "base/RealTime.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "plugin/DSPPluginX.h"
#include "TestCard.h"

namespace {

struct TViewLog : TCardEditorView {
  void RedrawParam(int32_t index) override { Redrawn.push_back(index); }
  void RefreshAll() override { ++Refreshes; }
  void Retheme(int32_t theme) override { Themes.push_back(theme); }
  std::vector<int32_t> Redrawn, Themes;
  int Refreshes = 0;
};

// A test card with a drawn editor.
struct TEditorCard : TTestCard, TEffectEditorSource {
  TEditorCard() { HasEditor = true; }
  TEffectEditorLayout BuildEditorLayout() override { return StartLayout("TestCard", 400, 400); }
};

struct CardEditorTest : ::testing::Test {
  void SetUp() override {
    InitPostToGui();
    DeliverPostsToGui();
    Saved = PluginOptions().SpGuiTheme;
  }
  void TearDown() override {
    PluginOptions().SpGuiTheme = Saved;
    CardEditorHook() = {};
    DeliverPostsToGui();
  }
  int32_t Saved = 100;
};

TEST(CardThemeIndexTest, ChoiceAndProgramWideValueGiveTheThemeIndex) {
  struct TCase {
    int32_t Choice, ProgramWide, Expected;
  };
  const TCase cases[] = {
      {0, 101, 0}, {0, 102, 1}, {0, 103, 2}, {0, 104, 3}, {0, 105, 4},  // program-wide themes
      {0, 100, 1}, {0, 106, 1}, {0, 0, 1},  {0, -5, 1},                 // anything else: the default
      {1, 103, 1}, {2, 105, 0}, {3, 101, 1}, {4, 101, 2}, {5, 101, 3}, {6, 101, 4},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(CardThemeIndex(c.Choice, c.ProgramWide, 1), c.Expected) << c.Choice << " / " << c.ProgramWide;
  EXPECT_EQ(CardThemeIndex(0, 42, 3), 3);  // the card's own default
}

TEST_F(CardEditorTest, ThemeItemsSetTheChoiceOrTheProgramWideValueAndRethemeWithoutTheLock) {
  const std::string folder = ::testing::TempDir() + "card_editor_theme";
  std::filesystem::create_directories(folder);
  OpenGlobalIni(folder + "/settings.ini");
  TEditorCard card;
  TViewLog view;
  card.EditorView = &view;

  card.SetThemeIndex(104);  // program-wide: stored, and choice 0 follows it
  EXPECT_EQ(PluginOptions().SpGuiTheme, 104);
  EXPECT_EQ(ReadGlobalInt("INTERNALPLUGS", "SPGUITHEME", 0), 104);
  EXPECT_EQ(card.EditorThemeIndex, 3);
  card.SetThemeIndex(5);  // the card's own choice
  EXPECT_EQ(card.ThemeIndex, 5);
  EXPECT_EQ(card.EditorThemeIndex, 3);
  card.SetThemeIndex(6);
  EXPECT_EQ(card.EditorThemeIndex, 4);
  for (int32_t ignored : {7, 99, 106, -1}) card.SetThemeIndex(ignored);
  EXPECT_EQ(card.ThemeIndex, 6);
  EXPECT_EQ(PluginOptions().SpGuiTheme, 104);
  EXPECT_EQ(view.Themes, (std::vector<int32_t>{3, 3, 4}));

  // The audio thread is never kept waiting by a re-theme: another thread
  // holds the lock the whole time and the re-theme still completes.
  std::atomic<bool> held{false}, release{false};
  std::thread holder([&] {
    TAudioLockGuard lock;
    held = true;
    while (!release) std::this_thread::yield();
  });
  while (!held) std::this_thread::yield();
  card.SetThemeIndex(2);
  release = true;
  holder.join();
  EXPECT_EQ(view.Themes.back(), 0);
  DeliverPostsToGui();
  EXPECT_GT(view.Refreshes, 0);
  card.EditorView = nullptr;
  CloseGlobalIni();
}

TEST_F(CardEditorTest, AudioThreadRedrawRequestsAllocateNothingAndReachOnlyThatControl) {
  TEditorCard card;
  TViewLog view;
  card.EditorView = &view;
  std::thread audio([&] {
    ZARVO_REALTIME_SCOPE();
    const uint64_t before = ThreadAllocationCount();
    card.RefreshParamControl(TTestCard::kCutoff, false);
    card.RefreshParamControls(-1, TTestCard::kVoices, -3);
    EXPECT_EQ(ThreadAllocationCount(), before);
  });
  audio.join();
  EXPECT_TRUE(view.Redrawn.empty());  // nothing is drawn off the GUI thread
  DeliverPostsToGui();
  EXPECT_EQ(view.Redrawn, (std::vector<int32_t>{TTestCard::kCutoff, TTestCard::kVoices}));

  // A parameter change from the GUI redraws its control by message 10001.
  view.Redrawn.clear();
  {
    TAudioLockGuard lock;
    card.SetParamNormalized(TTestCard::kCutoff, 0.25f);
  }
  card.RefreshParamDisplay(TTestCard::kCutoff, false);
  DeliverPostsToGui();
  ASSERT_FALSE(view.Redrawn.empty());
  EXPECT_EQ(view.Redrawn.back(), TTestCard::kCutoff);
  card.EditorView = nullptr;
}

TEST_F(CardEditorTest, PendingRedrawsOfADestroyedCardAreWithdrawn) {
  TViewLog view;
  {
    TEditorCard card;
    card.EditorView = &view;
    card.RefreshParamControl(TTestCard::kCutoff, false);
    card.PostEditorRefresh();
  }
  DeliverPostsToGui();  // would call into the freed card
  EXPECT_TRUE(view.Redrawn.empty());
  EXPECT_EQ(view.Refreshes, 0);
}

TEST_F(CardEditorTest, CardItemsOfThePluginMenuComeFirstAndWaitingDialogsAreDisabled) {
  TEditorCard card;
  TMenuModel menu;
  card.BuildPopupMenu(menu, 0);
  // Without the program's map window the learning items are off and say so.
  const TMenuModelItem* pick = menu.Find({"Pick MIDI", "Pick Controller"});
  ASSERT_NE(pick, nullptr);
  EXPECT_FALSE(pick->Enabled);
  EXPECT_FALSE(pick->Hint.empty());
  ASSERT_NE(menu.Find({"Pick MIDI", "Whats this?"}), nullptr);
  EXPECT_TRUE(menu.Find({"Pick MIDI", "Whats this?"})->Enabled);
  EXPECT_EQ(menu.Find({"Clear All Sub Presets"}), nullptr);  // no groups

  card.AddSubPresetGroup(10, "Reverb");
  card.AddSubPresetGroupParam(10, TTestCard::kCutoff);
  TMenuModel withGroups;
  withGroups.Add("Host item", [] {});
  card.BuildPopupMenu(withGroups, 0);
  EXPECT_TRUE(withGroups.Items[1].Separator);  // after what the menu had
  ScopedHeadlessUi ui;
  ui->QueueYesNo(true);
  EXPECT_TRUE(withGroups.Trigger({"Clear All Sub Presets"}));
  EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Confirm), (std::vector<std::string>{"Clear all sub-presets?"}));

  TTestCard plain;  // no editor: none of the editor's items
  TMenuModel none;
  plain.BuildPopupMenu(none, 0);
  EXPECT_EQ(none.Find({"Pick MIDI"}), nullptr);
}

TEST_F(CardEditorTest, ShowEditorGoesThroughTheInstalledCommandOrSaysWhy) {
  TEditorCard card;
  std::string problem;
  EXPECT_FALSE(card.ShowEditor(problem));  // a run without windows
  EXPECT_FALSE(problem.empty());

  static TDSPPLuginX* shown = nullptr;
  CardEditorHook().Show = [](TDSPPLuginX& c, std::string&) {
    shown = &c;
    return true;
  };
  problem.clear();
  EXPECT_TRUE(card.ShowEditor(problem));
  EXPECT_EQ(shown, &card);

  TTestCard plain;  // a card without an editor never reaches the command
  shown = nullptr;
  EXPECT_FALSE(plain.ShowEditor(problem));
  EXPECT_EQ(shown, nullptr);
  EXPECT_EQ(problem, "This plugin has no editor.");
}

}  // namespace
