// The built-in plug-in window, the card editor the builder draws and the
// mouse on the real editor panel.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <atomic>
#include <thread>

#include "base/MenuModel.h"
#include "base/RealTime.h"
#include "base/UiServices.h"
#include "cards/registry/CardRegistry.h"
#include "engine/AudioLock.h"
#include "engine/PanelRedrawHandOff.h"
#include "plugin/DSPPluginX.h"
#include "plugin/TestCard.h"
#include "plugin/gui/CardEditorBuilder.h"
#include "plugin/gui/DSPEditorPanel.h"
#include "plugin/gui/InternalPluginWindow.h"
#include "ui/SkinBuiltInThemes.h"
#include "ui/gui/SPThemeGUIControls.h"
#include "ui/gui/SPThemeGUILabels.h"
#include "ui/gui/SPThemeGUIValue.h"
#include "ui/gui/ScreenArea.h"

namespace {

// A card with a drawn editor: a knob, a switch and a meter on one panel,
// and parameters that must get no control.
struct TPanelCard : TTestCard, TEffectEditorSource {
  // These indices follow those of the base test card, and kCount must stay one past the last of
  // them because it is passed on as the parameter count.
  static constexpr int32_t kOn = 13, kLevel = 14, kHidden = 15, kBadPage = 16, kCount = 17;
  // The parameter count is set before Initialize. The editor's size is only a default:
  // BuildEditorLayout reads it when called, so a test may change it between construction and
  // ShowEditor.
  explicit TPanelCard(int32_t category = kCategoryEffect) : TTestCard(category) {
    HasEditor = true;
    EditorWidth = 200;
    EditorHeight = 140;
    SetParameterCount(kCount);
    Initialize();
  }
  // The second argument of PlaceControl picks the control: the tests below expect a fader for 1, a
  // switch for 22, a meter for 13 and nothing for -1. The third is the page, and 9 names one the
  // layout doesn't have. The base's parameters are declared first, because kCutoff's descriptor is
  // placed here.
  void DeclareParams() override {
    TTestCard::DeclareParams();
    PlaceControl(Descriptor(kCutoff), 1, 2, 10, 20, 1, "Cut", 0);
    DeclareParam(11, Descriptor(kOn), "On", 0, 0, 0, 1, "Power");
    PlaceControl(Descriptor(kOn), 22, 2, 90, 20, 0, "On", 0);
    DeclareParam(59, Descriptor(kLevel), "Level", 0, 0, 0, 127, "Level");
    PlaceControl(Descriptor(kLevel), 13, 2, 150, 20, 1, "", 0);
    DeclareParam(59, Descriptor(kHidden), "Hidden", 0, 0, 0, 127, "No control");
    PlaceControl(Descriptor(kHidden), -1, 2, 10, 60, 1, "X", 0);
    DeclareParam(59, Descriptor(kBadPage), "Lost", 0, 0, 0, 127, "A page beyond the panels");
    PlaceControl(Descriptor(kBadPage), 1, 9, 10, 60, 1, "Y", 0);
    LoadDefaults();
  }
  // The flag can only fall: one call without the audio lock leaves it false until a test sets it
  // again, so a single check after many calls covers them all.
  void CtrlChanged(int32_t index) override {
    LockHeldInCtrl = LockHeldInCtrl && AudioLockHeldByThisThread();
    TTestCard::CtrlChanged(index);
  }
  bool LockHeldInCtrl = true;
  // One panel, whose width follows the editor's: 200 gives 196. Tests that set another EditorWidth
  // therefore get a panel to match.
  TEffectEditorLayout BuildEditorLayout() override {
    TEffectEditorLayout layout = StartLayout("Panel Card", EditorWidth, EditorHeight);
    const int32_t p = layout.AddPanel("Main");
    layout.SetPanelRect(p, 1, 35, EditorWidth - 4, 100);
    layout.TitleLeft = 2;
    layout.TitleWidth = 100;
    return layout;
  }
};

// Pointer and clock under the test's control; counts hide and restore.
struct TFakePointer : TSPPointerServices {
  QPoint Pos() override { return At; }
  void SetPos(const QPoint& p) override { At = p; }
  void HideCursor() override { Hidden = true; }
  void RestoreCursor() override { Hidden = false; }
  uint32_t NowMs() override { return Now; }
  QPoint At{500, 500};
  // The clock stands still until a test moves it, so timing in a gesture doesn't depend on how
  // fast the machine runs.
  uint32_t Now = 1000;
  // Holds the state after the latest hide or restore, not a tally of the calls.
  bool Hidden = false;
};

// Each test gets its own fake pointer and a fresh editor hook, and gives back the global links,
// hook, pointer services and captured control afterwards. The skins are set up once for the suite.
struct CardEditorWindowTest : ::testing::Test {
  static void SetUpTestSuite() {
    InitPostToGui();
    InstallPanelRedrawHandOff();
    InitSPThemeUnit();
    InitSPThemeGUIUnit();
  }
  void SetUp() override {
    InstallSPPointerServices(&Pointer);
    InstallCardEditorHook();
    // Posts left over from earlier tests run now, before this test has a card or window of its
    // own.
    DeliverPostsToGui();
  }
  void TearDown() override {
    // Windows go first, while the links, the hook and the pointer services they may use are still
    // installed.
    CloseAllCardWindows();
    CardWindowLinks() = {};
    CardEditorHook() = {};
    // The services point at a member of this fixture, which dies with the test.
    InstallSPPointerServices(nullptr);
    // A global that could otherwise still name a control of a window just closed.
    CapturedControl = nullptr;
    DeliverPostsToGui();
  }
  TFakePointer Pointer;
};

// Null is a meaningful answer: the builder gave that parameter no control. Any other answer holds
// only as long as the editor that owns the control.
TSPThemeGUIControl* ControlOf(TDSPPLuginX& card, int32_t param) {
  return static_cast<TSPThemeGUIControl*>(card.GlobalValues[static_cast<size_t>(param)].Control);
}

// A move event carries no button of its own, only the set held down, which defaults to the left
// one as in a drag. The event is handled before this returns. It doesn't move the fake pointer; a
// test does that itself.
void Send(QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons = Qt::LeftButton,
          Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QMouseEvent e(type, QPointF(at), QPointF(w.mapToGlobal(at)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                buttons, mods);
  QApplication::sendEvent(&w, &e);
}

TEST(CardEditorWindowSizeTest, WindowFollowsThePanelWithinTheScreen) {
  struct TCase {
    QSize Panel, Screen, Expected;
  };
  // The inside of the window: the strip and the panel in a scroll box of a
  // 1-pixel frame, no empty band beside or under the editor.
  const TCase cases[] = {
      {{200, 100}, {1920, 1080}, {378, 30 + 100 + 2}},  // narrow editors get the minimum width
      {{377, 100}, {1920, 1080}, {378, 132}},
      {{378, 100}, {1920, 1080}, {380, 132}},
      {{2000, 100}, {1920, 1080}, {1880, 132}},  // wider than the screen
      {{500, 1200}, {1920, 1080}, {502, 1060}},  // taller than the screen
  };
  // The minimum is judged on the panel's own width, before the frame is added: 377 gives 378, not
  // 379, while 378 gives 378 + 2 = 380. The screen's limits leave 40 pixels across and 20 down:
  // 2002 is cut to 1920 - 40 = 1880, and 30 + 1200 + 2 = 1232 to 1080 - 20 = 1060.
  for (const TCase& c : cases)
    EXPECT_EQ(TAAForm_InternalPlugin::WindowSizeFor(c.Panel, c.Screen, 30, 0, 1), c.Expected)
        << c.Panel.width() << "x" << c.Panel.height();
}

// The window shows the whole editor where the screen holds it, and scrolls
// only along the side the screen cuts: the other side keeps room for the
// scroll bar (it was cut by the bar's width and scrolled both ways).
TEST_F(CardEditorWindowTest, TheEditorScrollsOnlyAlongTheSideTheScreenCuts) {
  // A fixed screen size makes the outcome independent of the machine the test runs on.
  SetAvailableAreaOverride(QRect(0, 0, 1920, 1080));
  const struct {
    int Width, Height;
    bool Across, Down;
  } cases[] = {{600, 300, false, false}, {500, 1200, false, true}, {2000, 300, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height));
    TPanelCard card;
    // The size has to be set before ShowEditor, since the layout reads it when the editor is
    // built.
    card.EditorWidth = c.Width;
    card.EditorHeight = c.Height;
    std::string problem;
    ASSERT_TRUE(card.ShowEditor(problem)) << problem;
    TAAForm_InternalPlugin* w = CardWindowOf(card);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->EditorPanel()->size(), QSize(c.Width, c.Height));
    // A scroll bar counts as visible only when its window is shown, and its range is settled once
    // the pending layout events have run.
    w->show();
    QApplication::processEvents();
    auto* area = w->findChild<QScrollArea*>("sbEditor");
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->horizontalScrollBar()->isVisible(), c.Across);
    EXPECT_EQ(area->verticalScrollBar()->isVisible(), c.Down);
    // The window must go before its card, which ends with this pass of the loop.
    CloseAllCardWindows();
  }
  // The override is global, so later tests would otherwise keep this screen size.
  SetAvailableAreaOverride(std::nullopt);
}

TEST_F(CardEditorWindowTest, TheWindowShowsTheDrawnEditorAndStepsThroughProgramsWrapping) {
  TPanelCard card;
  std::string problem;
  ASSERT_TRUE(card.ShowEditor(problem)) << problem;
  TAAForm_InternalPlugin* w = CardWindowOf(card);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isWindow());
  EXPECT_EQ(w->width(), TAAForm_InternalPlugin::kMinWidth);  // a 200-px editor
  EXPECT_EQ(w->windowTitle(), "TestCard (Native Plugin)");
  EXPECT_EQ(w->EditorPanel()->size(), QSize(200, 140));
  EXPECT_EQ(w->ProgramSelector()->count(), 128);

  // With 128 programs this is 127, the target of a step down from 0 and the start of the step up
  // that wraps to 0.
  const int last = w->ProgramSelector()->count() - 1;
  w->StepProgram(-1);  // "<" on program 0: the last one
  EXPECT_EQ(card.GetCurrentProgram(), last);
  w->StepProgram(1);  // ">" on the last: program 0
  EXPECT_EQ(card.GetCurrentProgram(), 0);
  w->ToolButton(">")->click();
  EXPECT_EQ(card.GetCurrentProgram(), 1);

  EXPECT_TRUE(card.ShowEditor(problem));  // a second call raises the same window
  EXPECT_EQ(OpenCardWindowCount(), 1);
  EXPECT_EQ(CloseAllCardWindows(), 1);  // freed at once, no polling
  EXPECT_EQ(CardWindowOf(card), nullptr);
  // The card's own pointer to the view is cleared too, so it can't be left naming a freed window.
  EXPECT_EQ(card.EditorView, nullptr);
}

TEST_F(CardEditorWindowTest, ChangePluginPortRefusesItsOwnPortAndATakenOne) {
  TPanelCard card;
  // Stands for the program's port setting: the links below read and write it, so an unchanged
  // value proves that a request was refused.
  int32_t port = 5;
  CardWindowLinks().CardPort = [&](TDSPPLuginX&) { return port; };
  // An empty answer means the port is free; only 7 has a user here.
  CardWindowLinks().PortUser = [](TDSPPLuginX&, int32_t p) { return p == 7 ? std::string("Reverb - Hall") : ""; };
  CardWindowLinks().SetCardPort = [&](TDSPPLuginX&, int32_t p) { port = p; };
  std::string problem;
  ASSERT_TRUE(card.ShowEditor(problem));
  TAAForm_InternalPlugin* w = CardWindowOf(card);
  ScopedHeadlessUi ui;
  // 5 is the card's own port and 7 is taken, so neither reaches SetCardPort, and each leaves one
  // message, in this order.
  w->ChangePort(5);
  w->ChangePort(7);
  EXPECT_EQ(port, 5);
  EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Info),
            (std::vector<std::string>{"That is the same port number ...",
                                      "That port number is already being used by Reverb - Hall"}));
  // The answer is queued before the trigger, because the question is asked and answered while the
  // trigger runs.
  ui->QueueText("9");  // through the menu item and its question
  w->ToolsItem("Change Plugin Port")->trigger();
  EXPECT_EQ(port, 9);
  // Text that is no number changes nothing: the port stays at the 9 set just before.
  ui->QueueText("nine");
  w->ToolsItem("Change Plugin Port")->trigger();
  EXPECT_EQ(port, 9);
}

TEST_F(CardEditorWindowTest, AlwaysOnCardsHideTheirPortAndKeyboardItems) {
  for (const bool alwaysOn : {false, true}) {
    TPanelCard card;
    // Set before the window opens, which is when the test expects the menu items to take it into
    // account.
    card.AlwaysOn = alwaysOn;
    std::string problem;
    ASSERT_TRUE(card.ShowEditor(problem));
    TAAForm_InternalPlugin* w = CardWindowOf(card);
    for (const char* caption : {"Scale Parameter", "Change Plugin Port", "Show PC Keyboard Map",
                                "Reset PC keyboard Transpose To C4"})
      EXPECT_EQ(w->ToolsItem(caption)->isVisible(), !alwaysOn) << caption;
    // Hidden for both kinds of card, unlike the four items above.
    EXPECT_FALSE(w->ToolsItem("Write Controllers To Track")->isVisible());
    EXPECT_TRUE(w->ToolsItem("Load Preset")->isEnabled());
    EXPECT_FALSE(w->ToolsItem("Show PC Keyboard Map")->isEnabled());  // no key map link installed here
    EXPECT_FALSE(w->ToolsItem("Show PC Keyboard Map")->statusTip().isEmpty());
    EXPECT_TRUE(w->ToolsItem("Rename Preset")->isEnabled());
    CloseAllCardWindows();
  }
}

TEST_F(CardEditorWindowTest, TheKeyMapItemOpensThroughTheProgramsLink) {
  int shown = 0;
  // Installed before the window opens; the test above shows the same item disabled when there is
  // no link.
  CardWindowLinks().ShowKeyboardMap = [&shown] { ++shown; };
  TPanelCard card;
  std::string problem;
  ASSERT_TRUE(card.ShowEditor(problem));
  QAction* item = CardWindowOf(card)->ToolsItem("Show PC Keyboard Map");
  ASSERT_TRUE(item->isEnabled());
  item->trigger();
  EXPECT_EQ(shown, 1);
  CloseAllCardWindows();
  // The link refers to a local of this test, so it is dropped before that local goes.
  CardWindowLinks().ShowKeyboardMap = nullptr;
}

TEST_F(CardEditorWindowTest, ControlsFollowTheDescriptorsAndTheMenuButtonItsCategory) {
  for (const int32_t category : {kCategoryEffect, kCategoryInstrument}) {
    TPanelCard card(category);
    std::unique_ptr<TCardEditorBody> editor = BuildCardEditor(card);
    ASSERT_NE(editor, nullptr);
    EXPECT_NE(dynamic_cast<TSPThemeGUIFader*>(ControlOf(card, TTestCard::kCutoff)), nullptr);
    EXPECT_NE(dynamic_cast<TSPThemeGUISwitch*>(ControlOf(card, TPanelCard::kOn)), nullptr);
    EXPECT_NE(dynamic_cast<TSPThemeGUIVUMeter*>(ControlOf(card, TPanelCard::kLevel)), nullptr);
    EXPECT_EQ(ControlOf(card, TPanelCard::kHidden), nullptr);   // kind -1
    EXPECT_EQ(ControlOf(card, TPanelCard::kBadPage), nullptr);  // no such panel
    EXPECT_EQ(ControlOf(card, TTestCard::kFlat), nullptr);
    TSPThemeGUIBody* body = CardEditorTree(*editor);
    ASSERT_NE(body, nullptr);
    // Relies on the title panel being the body's first child; the cast itself doesn't check that
    // it is a panel.
    auto* title = static_cast<TSPThemeGUIPanel*>(body->Children[0]);
    TSPThemeGUIControl* menu = nullptr;
    for (TSPThemeGUIControl* c : title->Children)
      if (dynamic_cast<TSPThemeGUIPopupButton*>(c) && c->Caption == "Menu...") menu = c;
    ASSERT_NE(menu, nullptr);
    // The button's left edge depends on the card's category, 269 for an effect and 209 for an
    // instrument, while its top is the same for both.
    EXPECT_EQ(menu->RelLeft, category == kCategoryEffect ? 269 : 209);
    EXPECT_EQ(menu->RelTop, 13);
  }
}

// A card's own command menu hangs on its selector in the drawn editor.
TEST_F(CardEditorWindowTest, ACommandSelectorOpensTheCardsCommandMenu) {
  struct TCase {
    const char* Unit;
    // Null asks only that the menu has some item, whatever its caption.
    const char* FirstItem;
  };
  for (const TCase& c : {TCase{"Pellomar", "Reset Osc Amplitudes - 0.2"}, TCase{"Wuxen3", nullptr}}) {
    SCOPED_TRACE(c.Unit);
    const TCardEntry* entry = FindRegisteredCard(c.Unit);
    ASSERT_NE(entry, nullptr);
    std::unique_ptr<TDSPPLuginX> card = entry->New();
    std::unique_ptr<TCardEditorBody> editor = BuildCardEditor(*card);
    ASSERT_NE(editor, nullptr);
    TSPThemeGUIPopupButton* cmd = nullptr;
    // A std::function rather than a plain lambda, because it calls itself for nested panels. It
    // walks the whole tree, so the last "Cmd" button found is the one used.
    std::function<void(TSPThemeGUIControl*)> find = [&](TSPThemeGUIControl* c) {
      if (auto* b = dynamic_cast<TSPThemeGUIPopupButton*>(c); b && b->Caption == "Cmd") cmd = b;
      if (auto* p = dynamic_cast<TSPThemeGUIPanel*>(c))
        for (int i = 0; i < p->Children.Count(); ++i) find(p->Children[i]);
    };
    find(CardEditorTree(*editor));
    ASSERT_NE(cmd, nullptr);
    TMenuModel menu;
    cmd->OnBuildMenu(cmd, menu, true);
    ASSERT_FALSE(menu.Items.empty());
    if (c.FirstItem) {
      EXPECT_EQ(menu.Items.front().Caption, c.FirstItem);
    }
  }
}

TEST_F(CardEditorWindowTest, AKnobDragPostsTheParameterForTheNextBlockAndALostGrabEndsIt) {
  TPanelCard card;
  std::string problem;
  ASSERT_TRUE(card.ShowEditor(problem));
  TAAForm_InternalPlugin* w = CardWindowOf(card);
  w->show();
  QApplication::processEvents();
  TDSPEditorPanel& panel = *w->EditorPanel();
  panel.grab();  // the first paint places the controls
  TSPThemeGUIControl* knob = ControlOf(card, TTestCard::kCutoff);
  ASSERT_NE(knob, nullptr);
  ASSERT_TRUE(knob->HasPainted());
  // Known only after the paint above has placed the controls.
  const QPoint centre = knob->BoundsRect().center();
  const float before = card.GetParamNormalized(TTestCard::kCutoff);

  int changes = 0;
  // The knob's own handler is kept and called first, so the value still takes its normal path to
  // the card while the wrapper counts the reports.
  const TSPValueEvent report = knob->OnSetValue;
  knob->OnSetValue = [&](TSPThemeGUIControl* s, float& v) {
    report(s, v);
    ++changes;
  };
  // Calls recorded while the card and its window were set up must not pass for calls made by the
  // drag.
  card.CtrlCalls.clear();
  card.LockHeldInCtrl = true;
  Send(panel, QEvent::MouseButtonPress, centre);
  EXPECT_EQ(CapturedControl, knob);
  for (int step = 1; step <= 20; ++step) {
    // Each step moves the clock, the fake pointer and the event's position together. After 20
    // steps that is 800 ms and 60 pixels upwards, with the pointer's y going from 500 to 440.
    Pointer.Now += 40;
    Pointer.At.ry() -= 3;  // upwards raises the value
    Send(panel, QEvent::MouseMove, centre - QPoint(0, 3 * step));
  }
  EXPECT_GT(changes, 0);
  EXPECT_GT(card.GetParamNormalized(TTestCard::kCutoff), before);
  // Posted: the card sets the turns at the start of its next block, under the lock the block holds.
  EXPECT_TRUE(card.CtrlCalls.empty());
  // The parameter already reads higher, but CtrlChanged is first called here, where the block
  // takes up the posted turns.
  RunBlock(card);
  EXPECT_FALSE(card.CtrlCalls.empty());
  EXPECT_TRUE(card.LockHeldInCtrl);
  // No release has been sent, so the gesture is still running and the cursor stays hidden.
  EXPECT_TRUE(Pointer.Hidden);

  // The grab breaks before the release: the gesture ends all the same.
  QEvent ungrab(QEvent::UngrabMouse);
  QApplication::sendEvent(&panel, &ungrab);
  EXPECT_FALSE(Pointer.Hidden);
  EXPECT_EQ(CapturedControl, nullptr);
  // The knob must be back in its resting state as well, no longer updating and reporting changes
  // again, or later changes would meet a half-finished gesture.
  EXPECT_FALSE(knob->IsUpdating());
  EXPECT_TRUE(knob->ReportChanges);
  w->close();
  // Deletions left pending by the close run now, while the card still exists; an ordinary
  // processEvents call need not carry them out.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Paint regions the panel receives.
struct TPaintLog : QObject {
  // Only listens: returning false lets the panel handle the paint as usual. The regions are in the
  // panel's own coordinates, the same as a control's painted rectangle.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) Regions.push_back(static_cast<QPaintEvent*>(e)->region());
    return false;
  }
  std::vector<QRegion> Regions;
};

TEST_F(CardEditorWindowTest, AnAudioThreadRedrawRequestRedrawsOnlyThatControl) {
  TPanelCard card;
  std::string problem;
  ASSERT_TRUE(card.ShowEditor(problem));
  TAAForm_InternalPlugin* w = CardWindowOf(card);
  w->show();
  QApplication::processEvents();
  TDSPEditorPanel& panel = *w->EditorPanel();
  // The first full paint is finished before the log is attached, so it can't be mistaken for the
  // redraw under test.
  panel.repaint();
  QApplication::processEvents();
  TSPThemeGUIControl* knob = ControlOf(card, TTestCard::kCutoff);
  ASSERT_TRUE(knob->HasPainted());
  // A copy, because the redraw below may set the control's rectangle anew.
  const QRect knobRect = knob->PaintedRect;

  TPaintLog log;
  panel.installEventFilter(&log);
  {
    // The lock is held just for this change and released before the thread starts.
    TAudioLockGuard lock;
    card.SetParamNormalized(TTestCard::kCutoff, 0.9f);
  }
  std::thread audio([&] {
    ZARVO_REALTIME_SCOPE();
    // Compared after the call: the redraw request must not allocate on the thread that plays the
    // audio thread's part.
    const uint64_t before = ThreadAllocationCount();
    card.RefreshParamControl(TTestCard::kCutoff, false);
    EXPECT_EQ(ThreadAllocationCount(), before);
  });
  // Joined first, so the request has surely been posted when the next line delivers it to the GUI
  // thread. The events after that do the painting.
  audio.join();
  DeliverPostsToGui();
  QApplication::processEvents();
  panel.removeEventFilter(&log);
  // Needed because the loop below would pass with no paints at all.
  ASSERT_FALSE(log.Regions.empty());
  for (const QRegion& r : log.Regions) EXPECT_TRUE(knobRect.contains(r.boundingRect())) << "repainted beyond the knob";
  // Closed and deleted before the card goes out of scope, as at the end of the drag test.
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
