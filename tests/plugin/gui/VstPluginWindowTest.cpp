/*
 * Tests the plug-in editor window with real plug-in libraries, with an in-process fake that logs
 * each dispatcher call, and through a real host card. A program change goes from the window to its
 * card if it has one, otherwise to the plug-in, and must happen under the audio lock, while the
 * editor is opened outside it. Tests that need a real editor window are skipped or take another
 * branch without an X display. The editor hooks and window links are process-wide, so tests that
 * set them clear them again at the end.
 */
#include "plugin/gui/VstPluginWindow.h"

#include <QApplication>
#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../TestCard.h"
#include "base/UiServices.h"
#include "cards/hosts/VstHostCard.h"
#include "engine/DSPBase.h"
#include "engine/AudioLock.h"
#include "plugin/VstEditorHook.h"
#include "plugin/VstPlugin.h"
#include "plugin/VstWindowLayout.h"
#include "ui/gui/QuickButtonX.h"

namespace {

// Keeps handling events until the time is up, so that timers, X events and the editor's own work
// get their turn. The 20 limits a single pass, so a busy queue cannot hold the loop far beyond the
// deadline.
void Pump(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Runs under Xvfb (the plugin_editors_xvfb test); elsewhere the editor command says why not.
TEST(VstPluginWindow, WithoutAnXDisplayOpenSaysSo) {
  // The reverse of the other display checks: this test only makes sense where no editor can be
  // shown.
  if (CanShowVstEditors()) GTEST_SKIP() << "an X display is here";
  TVSTPlugin plugin;
  TVstPluginWindow window(plugin);
  EXPECT_FALSE(window.Open());
  EXPECT_NE(window.Problem().find("X11 display"), std::string::npos);
}

TEST(VstPluginWindow, DebianEditorsOpenSizedStepProgramsAndClose) {
  if (!CanShowVstEditors()) GTEST_SKIP() << "needs an X display (xvfb)";
  const char* paths[] = {"/usr/lib/lxvst/DragonflyHallReverb-vst.so", "/usr/lib/vst/3BandEQ-vst.so",
                         "/usr/lib/vst/amsynth_vst.so", "/usr/lib/vst/lsp-plugins/art-delay-stereo.so"};
  InitVstHostUnit();
  // Kept loaded to the end: a toolkit-based editor leaves main-loop sources
  // behind that must not outlive its library while events are pumped.
  std::vector<std::unique_ptr<TVSTPlugin>> loaded;
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    // GTEST_SKIP returns from the whole test, so the first missing library also ends the loop for
    // those after it.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "the VST 2 packages are not installed";
    loaded.push_back(std::make_unique<TVSTPlugin>());
    TVSTPlugin& plugin = *loaded.back();
    ASSERT_TRUE(plugin.LoadPlugin(path)) << plugin.LoadError();
    ASSERT_TRUE(plugin.HasEditor);
    {
      // The window lives in an inner scope and is gone before the next library loads, while the
      // plug-in stays in the list.
      TVstPluginWindow window(plugin);
      ASSERT_TRUE(window.Open()) << window.Problem();
      window.show();
      Pump(400);
      EXPECT_TRUE(plugin.EditorOpen);
      // The panel has the editor's current size (LSP resizes itself) and the window follows the rules.
      vst::ERect* rect = nullptr;
      // Asks again after pumping, because the editor may have changed its size since it was
      // opened. The plug-in hands back a pointer to its own rectangle.
      ASSERT_EQ(plugin.Dispatch(vst::effEditGetRect, 0, 0, &rect), 1);
      ASSERT_NE(rect, nullptr);
      const int w = rect->right - rect->left, h = rect->bottom - rect->top;
      EXPECT_GT(w, 0);
      EXPECT_EQ(window.EditorPanel()->width(), w);
      EXPECT_EQ(window.EditorPanel()->height(), h);
      const QSize area = window.screen()->availableSize();
      const TVstWindowLayout l = LayoutVstWindow(w, h, TVstPluginWindow::kToolbarHeight, area.width(), area.height());
      EXPECT_EQ(window.width(), l.WindowWidth);
      EXPECT_EQ(window.height(), l.WindowHeight);

      const int count = window.ProgramChooser()->Items().size();
      EXPECT_EQ(count, plugin.Effect->numPrograms);
      // Going from 0 to 1, back to 0 and once more down must wrap to the last program, so at least
      // two programs are needed.
      if (count > 1) {
        window.StepProgram(+1);
        EXPECT_EQ(plugin.GetProgram(), 1);
        window.StepProgram(-1);
        window.StepProgram(-1);
        EXPECT_EQ(plugin.GetProgram(), count - 1);
      }
      window.close();
      Pump(50);
      EXPECT_FALSE(plugin.EditorOpen);
    }
  }
}

// An in-process plug-in with an editor of 300 x 200 that records every call
// and whether the audio lock was held at that moment.
struct TFakeEditorPlugin {
  struct TCall {
    int32_t Opcode;
    bool UnderAudioLock;
  };
  vst::AEffect Effect{};
  // The order is top, left, bottom, right, so this is 300 wide and 200 high.
  vst::ERect Rect{0, 0, 200, 300};
  std::vector<TCall> Calls;
  std::vector<std::string> Names{"Init", "Pad", "Lead"};
  int Program = 0;

  // Static because the effect structure holds a plain function pointer; the object field leads
  // back to the instance.
  static intptr_t Dispatcher(vst::AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr, float) {
    auto* self = static_cast<TFakeEditorPlugin*>(e->object);
    // Logged before the switch, so opcodes the fake does not handle are recorded as well.
    self->Calls.push_back({opcode, AudioLockHeldByThisThread()});
    switch (opcode) {
      case vst::effSetProgram: self->Program = static_cast<int>(value); return 0;
      case vst::effGetProgram: return self->Program;
      case vst::effGetProgramNameIndexed:
        if (index < 0 || index >= static_cast<int>(self->Names.size())) return 0;
        // Writes at most 24 bytes including the terminating zero, cutting longer names.
        std::snprintf(static_cast<char*>(ptr), 24, "%s", self->Names[static_cast<size_t>(index)].c_str());
        return 1;
      // Gives out the address of its own member, so the rectangle is valid only as long as the
      // fake lives.
      case vst::effEditGetRect: *static_cast<vst::ERect**>(ptr) = &self->Rect; return 1;
      case vst::effEditOpen: return 1;
      default: return 0;
    }
  }
  // Hands itself to a wrapper as if loaded from a library.
  void Into(TVSTPlugin& plugin) {
    Effect.magic = vst::kEffectMagic;
    Effect.dispatcher = &Dispatcher;
    Effect.numPrograms = static_cast<int32_t>(Names.size());
    Effect.object = this;
    // The wrapper now points into this object, so the fake must neither move nor go away while the
    // wrapper is in use.
    plugin.Effect = &Effect;
    plugin.Loaded = true;
    plugin.HasEditor = true;
    plugin.PluginName = "Fake";
  }
  int Count(int32_t opcode) const {
    int n = 0;
    for (const TCall& c : Calls) n += c.Opcode == opcode;
    return n;
  }
  // Searches from the newest call back and gives null if the opcode never came. The pointer leads
  // into Calls and can become invalid with the next dispatched call, so use it at once.
  const TCall* Last(int32_t opcode) const {
    for (auto it = Calls.rbegin(); it != Calls.rend(); ++it)
      if (it->Opcode == opcode) return &*it;
    return nullptr;
  }
};

// findChild also searches submenus, which is how miStayOnTopYes is found although it is not a
// top-level entry.
QAction* MenuItem(TVstPluginWindow& window, const char* name) {
  return window.ToolsMenu()->findChild<QAction*>(QString::fromLatin1(name));
}

// The fake goes before the wrapper's destructor talks to it.
struct TFakeSetup {
  TFakeSetup() {
    InitAudioLocks();
    Fake.Into(Plugin);
  }
  // Members are destroyed in reverse order, so Plugin goes first, while the Effect it points to
  // still exists.
  TFakeEditorPlugin Fake;
  TVSTPlugin Plugin;
};

// A card with three programs named by a list the test changes, recording
// whether the audio lock was held when its program was set.
struct TProgramCard : TTestCard {
  TProgramCard() {
    ProgramCount = 3;
    SetProgramCount(true);
  }
  std::string GetProgramName(int32_t index) const override { return Names[static_cast<size_t>(index)]; }
  void SetProgram(int32_t index) override {
    // One entry per change, so the length of the list also tells how often the program was set.
    SetUnderLock.push_back(AudioLockHeldByThisThread());
    TTestCard::SetProgram(index);
  }
  std::vector<std::string> Names{"Warm", "Cold", "Wide"};
  std::vector<bool> SetUnderLock;
};

TEST(VstPluginWindow, ProgramsChangeUnderTheAudioLockAndStepAroundTheEnds) {
  TFakeSetup f;
  TVstPluginWindow window(f.Plugin);
  window.RebuildProgramList();
  ASSERT_EQ(window.ProgramChooser()->Items().size(), 3);
  EXPECT_EQ(window.GetShownProgramName(), "Init");
  // With three programs, 0 - 1 wraps to 2, and the step up from 2 wraps back to 0.
  window.StepProgram(-1);  // "<" on the first selects the last
  EXPECT_EQ(f.Fake.Program, 2);
  EXPECT_EQ(window.GetShownProgramName(), "Lead");
  window.StepProgram(+1);  // ">" on the last selects the first
  EXPECT_EQ(f.Fake.Program, 0);
  ASSERT_NE(f.Fake.Last(vst::effSetProgram), nullptr);
  EXPECT_TRUE(f.Fake.Last(vst::effSetProgram)->UnderAudioLock);
  EXPECT_FALSE(AudioLockHeldByThisThread());  // and only around the change
  // The names are read with the lock free, so only the change itself can hold up others waiting
  // for it.
  EXPECT_FALSE(f.Fake.Last(vst::effGetProgramNameIndexed)->UnderAudioLock);
}

TEST(VstPluginWindow, WithACardTheChooserIsTheCardsAndChangesGoThroughIt) {
  TFakeSetup f;
  TProgramCard card;
  TVstPluginWindow window(f.Plugin, &card);
  window.RebuildProgramList();
  ASSERT_EQ(window.ProgramChooser()->Items().size(), 3);
  // Entries show the index counted from 0, a dash and the name, while GetShownProgramName gives
  // the name alone.
  EXPECT_EQ(window.ProgramChooser()->Items()[2], QStringLiteral("2-Wide"));
  window.StepProgram(-1);
  EXPECT_EQ(card.GetCurrentProgram(), 2);
  EXPECT_EQ(window.GetShownProgramName(), "Wide");
  window.StepProgram(+1);
  EXPECT_EQ(card.GetCurrentProgram(), 0);
  // Two steps give two entries, both made with the lock held.
  EXPECT_EQ(card.SetUnderLock, (std::vector<bool>{true, true}));
  EXPECT_EQ(f.Fake.Count(vst::effSetProgram), 0);  // the card decides what reaches the plug-in
}

TEST(VstPluginWindow, ChoosingFromTheChooserSetsTheProgramOnce) {
  TFakeSetup f;
  TProgramCard card;
  TVstPluginWindow window(f.Plugin, &card);
  window.RebuildProgramList();
  TQuickPopupCombo* chooser = window.ProgramChooser();
  // Sets is the running total of program changes, not the number per row: the second row picks
  // entry 1 again and the total stays at 1.
  struct Row { int pick; int program; size_t sets; };
  // The entry already chosen changes nothing.
  const Row rows[] = {{1, 1, 1}, {1, 1, 1}, {2, 2, 2}};
  for (const Row& r : rows) {
    chooser->Click();
    // Fetched anew after each click, so no menu pointer from an earlier round is used.
    QMenu* menu = chooser->PopupMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 3);
    menu->actions()[r.pick]->trigger();
    menu->close();
    EXPECT_EQ(card.GetCurrentProgram(), r.program) << r.pick;
    EXPECT_EQ(card.SetUnderLock.size(), r.sets) << r.pick;
    EXPECT_EQ(chooser->Text(), chooser->Items()[r.program]);
  }
}

TEST(VstPluginWindow, ToolsMenuHoldsTheCardCommandsAndDisablesWhatIsNotThere) {
  TFakeSetup f;
  ScopedHeadlessUi ui;
  TTestCard card;
  TVstPluginWindow window(f.Plugin, &card);
  // Object names in menu order; an empty string stands for a separator.
  const char* order[] = {"RenamePreset1", "CopyPreset1", "ClearPresets1", "", "LoadPreset1", "LoadBank1",
                         "SavePreset1", "SaveBank1", "miGetVSTDef", "RecoverBank1", "", "Parameters1", "StayOnTop1",
                         "ScaleParameter1", "WriteControllersToTrack1", "ChangePluginPort1", "", "ResetKeyboard1",
                         "PCKeyboardMap1", "miPlayKeyboard", "miPCKBChn", "Close1"};
  const auto actions = window.ToolsMenu()->actions();
  ASSERT_EQ(actions.size(), static_cast<qsizetype>(std::size(order)));
  for (size_t i = 0; i < std::size(order); ++i) {
    if (*order[i] == 0)
      EXPECT_TRUE(actions[static_cast<qsizetype>(i)]->isSeparator()) << i;
    else
      EXPECT_EQ(actions[static_cast<qsizetype>(i)]->objectName(), QString::fromLatin1(order[i])) << i;
  }
  for (const char* hidden : {"ScaleParameter1", "WriteControllersToTrack1", "ChangePluginPort1"})
    EXPECT_FALSE(MenuItem(window, hidden)->isVisible()) << hidden;
  // The controller map, parameter scaling and keyboard map dialogs are not installed here.
  for (const char* off : {"Parameters1", "ScaleParameter1", "PCKeyboardMap1"})
    EXPECT_FALSE(MenuItem(window, off)->isEnabled()) << off;
  EXPECT_TRUE(MenuItem(window, "RenamePreset1")->isEnabled());
  EXPECT_EQ(MenuItem(window, "miPCKBChn")->menu()->actions().size(), 16);

  VstWindowLinks().ShowKeyboardMap = [] {};  // installed later: on when the menu next opens
  // The signal stands in for opening the menu: the enabled states are worked out again at that
  // moment, not when the link is installed.
  emit window.ToolsMenu()->aboutToShow();
  EXPECT_TRUE(MenuItem(window, "PCKeyboardMap1")->isEnabled());
  // The links outlive this test, so a leftover entry would enable the command in later windows.
  VstWindowLinks().ShowKeyboardMap = nullptr;

  // Without a card the card's commands are off; the window still works on the plug-in.
  TVstPluginWindow bare(f.Plugin);
  EXPECT_FALSE(MenuItem(bare, "RenamePreset1")->isEnabled());
  EXPECT_FALSE(bare.RowControl(0)->isEnabled());
}

TEST(VstPluginWindow, StayOnTopNoMakesAnOrdinaryWindowAndAChangeWaitsForReopening) {
  TFakeSetup f;
  ScopedHeadlessUi ui;
  TTestCard card;
  // A card with its default setting gives a window that stays on top.
  EXPECT_TRUE(TVstPluginWindow(f.Plugin, &card).windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // 2 means no and 1 means yes: a window built with 2 lacks the flag, and choosing miStayOnTopYes
  // stores 1.
  card.StayOnTop = 2;
  TVstPluginWindow window(f.Plugin, &card);
  EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  MenuItem(window, "miStayOnTopYes")->trigger();
  EXPECT_EQ(card.StayOnTop, 1);
  EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Info),
            std::vector<std::string>{"Close and re-open the panel for this change to take effect."});
  // The flags come from the card when the window is built, so the open window keeps what it
  // started with.
  EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST(VstPluginWindow, ParameterRowShowsAndSetsTheCardsStandardParameters) {
  TFakeSetup f;
  TTestCard card;
  // The row shows whole steps of the normalized value: 100 / 127 on a scale of 127 gives 100, and
  // 0.5 on a scale of 1502 gives 751.
  card.SetParamNormalized(0, 100.0 / 127.0);
  card.SetParamNormalized(10, 0.5);
  TVstPluginWindow window(f.Plugin, &card);
  EXPECT_EQ(window.RowControl(0)->value(), 100);
  EXPECT_EQ(window.RowControl(0)->maximum(), 127);
  EXPECT_EQ(window.RowControl(10)->maximum(), 1502);
  EXPECT_EQ(window.RowControl(10)->value(), 751);
  EXPECT_EQ(window.RowControl(4)->maximum(), 1);
  // Setting the control writes through to the card: 127 of 127 becomes 1.0.
  window.RowControl(1)->setValue(127);  // PAN hard right
  EXPECT_FLOAT_EQ(card.GetParamNormalized(1), 1.0f);
  card.SetParamNormalized(0, 0.0);
  // The opposite direction: the row takes over the value the card now has.
  window.RefreshParamControl(0);
  EXPECT_EQ(window.RowControl(0)->value(), 0);
}

TEST(VstPluginWindow, ActivatingTheWindowMakesItsCardTheActiveOne) {
  TFakeSetup f;
  TTestCard card;
  std::vector<TDSPPLuginX*> activated;
  VstWindowLinks().CardActivated = [&activated](TDSPPLuginX& c) { activated.push_back(&c); };
  TVstPluginWindow window(f.Plugin, &card);
  window.show();
  // Activation arrives through the event loop, so the loop below waits for it, for two seconds at
  // most.
  window.activateWindow();
  QElapsedTimer clock;
  clock.start();
  while (activated.empty() && clock.elapsed() < 2000) QApplication::processEvents(QEventLoop::AllEvents, 10);
  // The handler refers to a local vector, so it is removed before the assertion below can leave
  // the test early.
  VstWindowLinks().CardActivated = nullptr;
  ASSERT_FALSE(activated.empty());
  EXPECT_EQ(activated.front(), &card);
}

TEST(VstPluginWindow, CopyPresetRefreshesTheChooserAgainOnTheThirdTick) {
  TFakeSetup f;
  ScopedHeadlessUi ui;
  TProgramCard card;
  TVstPluginWindow window(f.Plugin, &card);
  window.RebuildProgramList();
  QElapsedTimer clock;
  // Started before the command, so the measured time covers the whole run of the timer.
  clock.start();
  MenuItem(window, "CopyPreset1")->trigger();
  EXPECT_TRUE(window.RefreshTimer(1)->isActive());
  EXPECT_EQ(window.RefreshTimer(1)->interval(), 200);
  // Changed after the command ran, so only a later refresh can bring this name into the chooser.
  card.Names[1] = "Copied";  // what the card answers once the copy settled
  // The timer stops itself after its last tick; the five seconds only keep a timer that never
  // stops from hanging the test.
  while (window.RefreshTimer(1)->isActive() && clock.elapsed() < 5000)
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_FALSE(window.RefreshTimer(1)->isActive());
  // Three ticks of 200 ms take about 600 ms; the bound of 400 leaves room for inexact timers.
  EXPECT_GE(clock.elapsed(), 400);  // not before the third tick
  EXPECT_EQ(window.ProgramChooser()->Items()[1], QStringLiteral("1-Copied"));
}

TEST(VstPluginWindow, EditorOpensOutsideTheAudioLockSizedAndClosesOnClose) {
  if (!CanShowVstEditors()) GTEST_SKIP() << "needs an X display (xvfb)";
  TFakeSetup f;
  {
    TVstPluginWindow window(f.Plugin);
    ASSERT_TRUE(window.Open()) << window.Problem();
    ASSERT_EQ(f.Fake.Count(vst::effEditOpen), 1);
    EXPECT_FALSE(f.Fake.Last(vst::effEditOpen)->UnderAudioLock);
    // 300 x 200: the narrow window of 378 with the editor centred below the toolbar.
    EXPECT_EQ(window.width(), 378);
    // The area below the toolbar is 240 high, so the editor sits (378 - 300) / 2 = 39 from the
    // left and (240 - 200) / 2 = 20 below the toolbar.
    EXPECT_EQ(window.height(), TVstPluginWindow::kToolbarHeight + 240);
    EXPECT_EQ(window.EditorPanel()->geometry(), QRect(39, TVstPluginWindow::kToolbarHeight + 20, 300, 200));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("VST: Fake"));
    window.show();
    Pump(100);
    EXPECT_EQ(f.Fake.Count(vst::effEditClose), 0);
    window.close();
    // No events are pumped in between: close has to shut the editor before it returns.
    EXPECT_EQ(f.Fake.Count(vst::effEditClose), 1);
    EXPECT_FALSE(f.Plugin.EditorOpen);
  }
  EXPECT_EQ(f.Fake.Count(vst::effEditClose), 1);  // once, not again when the window goes
}

TEST(VstPluginWindow, TheEditorCommandOpensOneWindowPerPluginAndClosesIt) {
  TFakeSetup f;
  std::string problem;
  // With an empty hook the command must fail with a message instead of calling anything.
  VstEditorHook() = {};
  EXPECT_FALSE(ShowVstPluginEditor(f.Plugin, nullptr, problem));
  EXPECT_NE(problem.find("windows"), std::string::npos);  // headless: the command says so
  InstallVstEditorHook();
  problem.clear();
  // Even with the hook installed, a missing display means a failure message and no window left
  // registered for the plug-in.
  if (!CanShowVstEditors()) {
    EXPECT_FALSE(ShowVstPluginEditor(f.Plugin, nullptr, problem));
    EXPECT_NE(problem.find("X11 display"), std::string::npos);
    EXPECT_EQ(VstEditorWindow(f.Plugin), nullptr);
    VstEditorHook() = {};
    return;
  }
  ASSERT_TRUE(ShowVstPluginEditor(f.Plugin, nullptr, problem)) << problem;
  TVstPluginWindow* window = VstEditorWindow(f.Plugin);
  ASSERT_NE(window, nullptr);
  // A second request succeeds but brings back the same window, so the editor is still opened only
  // once.
  ASSERT_TRUE(ShowVstPluginEditor(f.Plugin, nullptr, problem));
  EXPECT_EQ(VstEditorWindow(f.Plugin), window);
  EXPECT_EQ(f.Fake.Count(vst::effEditOpen), 1);
  Pump(100);
  window->move(70, 90);
  // Gives the window system time to carry out the move before closing, as the next window depends
  // on that position.
  Pump(100);
  CloseVstPluginEditor(f.Plugin);
  // After CloseVstPluginEditor the window is gone at once, whereas a window closed by itself is
  // looked up only after events have been pumped.
  EXPECT_EQ(VstEditorWindow(f.Plugin), nullptr);
  EXPECT_EQ(f.Fake.Count(vst::effEditClose), 1);
  // The next window opens where the last one was moved.
  ASSERT_TRUE(ShowVstPluginEditor(f.Plugin, nullptr, problem)) << problem;
  Pump(100);
  EXPECT_EQ(VstEditorWindow(f.Plugin)->pos(), QPoint(70, 90));
  VstEditorWindow(f.Plugin)->close();  // the window frees itself on close
  Pump(50);
  EXPECT_EQ(VstEditorWindow(f.Plugin), nullptr);
  EXPECT_EQ(f.Fake.Count(vst::effEditClose), 2);
  VstEditorHook() = {};
}

// The card's program notifications reach its open window through the hook.
TEST(VstPluginWindow, ProgramNotificationsRefillAndSelectInTheOpenWindow) {
  if (!CanShowVstEditors()) GTEST_SKIP() << "needs an X display (xvfb)";
  TFakeSetup f;
  TProgramCard card;
  VstEditorHook() = {};
  InstallVstEditorHook();
  ASSERT_TRUE(VstEditorHook().ProgramsChanged);
  VstEditorHook().ProgramsChanged(f.Plugin, true);  // no window: nothing happens
  std::string problem;
  ASSERT_TRUE(ShowVstPluginEditor(f.Plugin, &card, problem)) << problem;
  TVstPluginWindow* window = VstEditorWindow(f.Plugin);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->ProgramChooser()->ItemIndex(), 0);
  card.SetProgram(2);
  // False makes the chooser follow the card's current program; true also reads the names again.
  VstEditorHook().ProgramsChanged(f.Plugin, false);
  EXPECT_EQ(window->ProgramChooser()->ItemIndex(), 2);
  card.Names[1] = "Soft";
  VstEditorHook().ProgramsChanged(f.Plugin, true);
  EXPECT_EQ(window->ProgramChooser()->Items()[1], QStringLiteral("1-Soft"));
  EXPECT_EQ(window->ProgramChooser()->ItemIndex(), 2);
  // The single entry comes from the direct SetProgram call above; a chooser that wrote its
  // selection back would add more.
  EXPECT_EQ(card.SetUnderLock.size(), 1u);  // following the card selects nothing in it
  CloseVstPluginEditor(f.Plugin);
  VstEditorHook() = {};
}

// Closing the window tells its card through message 10011 on the GUI thread;
// a card that is going away hears nothing.
TEST(VstPluginWindow, ClosingTellsTheCardThroughItsDeferredGuiMethod) {
  TFakeSetup f;
  InitPostToGui();
  // Delivers whatever was posted earlier, so the counts below include only posts made by this
  // test.
  DeliverPostsToGui();
  int calls = 0;
  // Captures nothing; the counter travels through the data pointer stored next to the function.
  const auto count = [](void* data, TDSPPLuginX&) { ++*static_cast<int*>(data); };
  auto card = std::make_unique<TProgramCard>();
  card->DeferredGuiMethod = {count, &calls};
  {
    TVstPluginWindow window(f.Plugin, card.get());
    // Close only posts the message, so the window may already be destroyed when the card is told.
    window.close();
  }
  EXPECT_EQ(calls, 0);  // posted, not called on the spot
  DeliverPostsToGui();
  EXPECT_EQ(calls, 1);
  {
    TVstPluginWindow window(f.Plugin, card.get());
    window.close();
  }
  card.reset();  // a post still pending for a card that went is dropped
  EXPECT_EQ(DeliverPostsToGui(), 0);
  auto going = std::make_unique<TProgramCard>();
  going->DeferredGuiMethod = {count, &calls};
  // Set before the window closes, so nothing reaches the card and calls stays at 1.
  going->Destroying = true;
  {
    TVstPluginWindow window(f.Plugin, going.get());
    window.close();
  }
  EXPECT_EQ(DeliverPostsToGui(), 0);
  EXPECT_EQ(calls, 1);
}


// Through the host card: its editor command opens the window, the chooser
// steps the card's programs and the plug-in follows; closing closes the editor.
TEST(VstPluginWindow, HostCardEditorCommandOpensTheWindowAndStepsTheCardsPrograms) {
  if (!CanShowVstEditors()) GTEST_SKIP() << "needs an X display (xvfb)";
  const char* path = "/usr/lib/vst/amsynth_vst.so";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "amsynth is not installed";
  // The locks, the GUI posts, the rate contexts and the host unit are all set up before the card
  // is made.
  InitAudioLocks();
  InitPostToGui();
  InitRateContexts();
  InitVstHostUnit();
  ScopedHeadlessUi ui;
  TDSPRateContext context{};
  UpdateRateContext(context, 44100, 44);
  auto card = std::make_unique<TInstrVSTMaster1>();
  card->OpenPlugin(path);
  card->SetRateContext(&context);
  card->Initialize();
  ASSERT_TRUE(card->PluginLoaded());
  InstallVstEditorHook();
  // Connects the card's editor command to the window code: the card hands over its wrapper and
  // itself, so the window steps the card's programs.
  TInstrVSTMaster1::OpenEditorHook = [](TInstrVSTMaster1& c) {
    std::string problem;
    return ShowVstPluginEditor(c.Wrapper(), &c, problem);
  };
  // Opens the editor through the card's message handling instead of calling the window code
  // directly.
  card->HostMessage(TInstrVSTMaster1::kEditorCommand, nullptr, 0, 0, 0);
  TVstPluginWindow* window = VstEditorWindow(card->Wrapper());
  ASSERT_NE(window, nullptr);
  Pump(300);
  EXPECT_TRUE(card->Wrapper().EditorOpen);
  EXPECT_EQ(window->windowTitle().toStdString(), "VST: " + card->GetDisplayName());
  const int count = window->ProgramChooser()->Items().size();
  ASSERT_GT(count, 1);
  window->StepProgram(+1);
  EXPECT_EQ(card->GetCurrentProgram(), 1);
  // Both sides are checked after a step, as the card's program could change without the plug-in
  // following.
  EXPECT_EQ(card->Wrapper().GetProgram(), 1);
  window->StepProgram(-1);
  window->StepProgram(-1);
  EXPECT_EQ(card->GetCurrentProgram(), count - 1);
  EXPECT_EQ(card->Wrapper().GetProgram(), count - 1);
  window->close();
  Pump(50);
  EXPECT_EQ(VstEditorWindow(card->Wrapper()), nullptr);
  EXPECT_FALSE(card->Wrapper().EditorOpen);
  // This hook is static in the card class and would otherwise still be set for cards made later.
  TInstrVSTMaster1::OpenEditorHook = nullptr;
  VstEditorHook() = {};
  TAudioLockGuard lock;
  // Reset by hand so that the card is destroyed with the lock held; at the end of the scope the
  // guard, declared later, would be released first.
  card.reset();
}

}  // namespace
