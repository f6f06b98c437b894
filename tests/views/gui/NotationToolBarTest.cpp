/*
 * Drives the notation toolbar from outside: the tests click its buttons, pick entries in its combo
 * boxes or change the song, then read the effect in the note area, the two lanes, the stored
 * settings and the host window's title. The fixture builds a song, a settings file and a wired
 * toolbar before each test. Lane types and numbers come back through two callbacks that append to
 * lists, and the snap and clip menus go to a recording object. Prompts and messages end in the
 * harness's headless UI, which takes queued answers and counts calls. The toolbar starts without a
 * clip, so tests that need one call SetClipNumber first.
 */
#include "views/gui/NotationToolBar.h"

#include "views/ControllerLaneModel.h"
#include "views/ViewDialogs.h"
#include "views/gui/ControllerWindow.h"

#include <QAction>
#include <QImage>
#include <QComboBox>
#include <QMenu>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdlib.h>

#include "base/GlobalSettings.h"
#include "sequencer/SeqTestSupport.h"
#include "song/SongWindowLinks.h"
#include "ui/gui/GraphicsX.h"
#include "ui/gui/QuickButtons.h"

using namespace notebar;

namespace {
// Opens no menu and only notes the requests, so a test can tell whether the toolbar asked and for
// which clip.
class TRecordingArrangementUi : public TArrangementUi {
 public:
  int SnapMenus = 0;
  std::vector<int32_t> ClipMenus;
  bool ShowSnapMenu(TSequencer&, int32_t, int32_t) override {
    ++SnapMenus;
    return false;
  }
  void ShowClipPopupMenu(TSequencer&, TTrackClip& clip, int32_t, int32_t) override { ClipMenus.push_back(clip.ClipId); }
};

// A toolbar on a host window over a song with two clips, its settings in a file of its own.
class NotationToolBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a literal.
    char pattern[] = "/tmp/zarvo-notetb-XXXXXX";
    Root = mkdtemp(pattern);
    // Must come before Make, because a new toolbar takes its starting event type from the
    // settings.
    OpenGlobalIni(Root + "/Zarvo_L.ini");
    SetArrangementUi(&Arrangement);
    Track = H.AddTrack(ttMidi, 1, 0);
    Track->Name = "Lead";
    // Event ticks count from the clip's start: the first lies at 480 + 10 = 490 and the last at
    // 480 + 200 = 680, the values the locate test expects.
    First = H.AddClip(Track, 480, {{10, 60, 100, 20}, {200, 62, 100, 30}});
    First->Pattern->Name = "Verse";
    // Gets no name here; the menu and the title show it as "Untitled Clip".
    Second = H.AddClip(Track, 3840, {{0, 64, 100, 10}});
    Make();
  }
  void TearDown() override {
    // Bar goes before Host, its parent widget: a parent deletes its children, and Bar's own
    // pointer would then delete it a second time.
    Bar.reset();
    Host.reset();
    // The hook points at a member of this fixture, so it is cleared before that member is gone.
    SetArrangementUi(nullptr);
    // Key record options outlive the toolbar. Resetting them here, while the settings file is
    // still open, keeps one test's choice out of the next.
    SaveKeyRecordOptions(TKeyRecordOptions{});
    CloseGlobalIni();
    std::filesystem::remove_all(Root);
  }
  // Also called in the middle of a test to get a second toolbar over the same song and settings,
  // as after a restart.
  void Make() {
    Bar.reset();
    Host = std::make_unique<QWidget>();
    Bar = std::make_unique<TNotationToolBar>(Host.get());
    Bar->resize(900, 26);
    Bar->TitleWindow = Host.get();
    Bar->View2 = &NoteArea;
    Bar->ControllerWindows = {&LaneA, &LaneB};
    // These callbacks only record, so the lanes themselves are not given the type or number in
    // tests that use them.
    Bar->SetLaneEventType = [this](TCustomBarView* lane, int32_t type) { Types.emplace_back(lane, type); };
    Bar->SetLaneEventNumber = [this](TCustomBarView* lane, int32_t n) { Numbers.emplace_back(lane, n); };
    // Comes last, so that whatever the toolbar sends out on getting its song finds the lanes and
    // callbacks in place.
    Bar->SetSequencer(H.Seq.get());
  }
  // Separators are left out, so sizes and indexes count only entries a user can choose.
  std::vector<QAction*> Items(QMenu* menu) const {
    std::vector<QAction*> out;
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) out.push_back(a);
    return out;
  }
  // Matches the whole text on this menu level only, without looking into submenus; null if nothing
  // matches.
  QAction* Item(QMenu* menu, const QString& text) const {
    for (QAction* a : menu->actions())
      if (a->text() == text) return a;
    return nullptr;
  }

  std::string Root;
  TSongHarness H;
  TRecordingArrangementUi Arrangement;
  TSequencerTrack* Track = nullptr;
  TTrackClip* First = nullptr;
  TTrackClip* Second = nullptr;
  TBarViewWindow NoteArea, LaneA, LaneB;
  // One entry for each call, in call order, so both the lane and the sequence can be compared.
  std::vector<std::pair<TCustomBarView*, int32_t>> Types, Numbers;
  // Bar and Host stand after everything the toolbar points at, and members are destroyed in
  // reverse, so the toolbar would still go first without TearDown.
  std::unique_ptr<QWidget> Host;
  std::unique_ptr<TNotationToolBar> Bar;
};
}  // namespace

TEST_F(NotationToolBarTest, ClipControlsFollowTheCurrentClipAndTheTitleNamesIt) {
  EXPECT_EQ(Host->windowTitle(), "Clip Editor - No Track Or Clip");
  for (TControl c : {tcSnap, tcControllerMap, tcPlugin, tcClipChooser, tcSelStart, tcSongPos, tcSelectClip})
    EXPECT_FALSE(Bar->Control(c)->isEnabled()) << c;
  EXPECT_FALSE(Bar->TypeCombo()->isEnabled());
  // Key recording and precision do not hang on a clip, so they stay usable without one.
  EXPECT_TRUE(Bar->KeyRecordButton()->isEnabled());
  EXPECT_TRUE(Bar->Control(tcPrecision)->isEnabled());
  Bar->SetClipNumber(First->ClipId);
  for (TControl c : {tcSnap, tcControllerMap, tcPlugin, tcClipChooser, tcSelStart, tcSongPos, tcSelectClip})
    EXPECT_TRUE(Bar->Control(c)->isEnabled()) << c;
  EXPECT_TRUE(Bar->ControllerList()->isEnabled());
  EXPECT_EQ(Host->windowTitle(), "Piano Roll Editor: Verse [ TRACK- Lead]");
  // The clip number spreads to the note area and both lanes, with the lane type and number.
  EXPECT_EQ(NoteArea.ClipNumber(), First->ClipId);
  EXPECT_EQ(LaneA.ClipNumber(), First->ClipId);
  EXPECT_EQ(LaneB.ClipNumber(), First->ClipId);
  // Only a lower bound, one call for each lane, since calls made while the toolbar was being set
  // up are in the list too.
  ASSERT_GE(Types.size(), 2u);
  // 176 is 0xB0, the MIDI status of a control change.
  EXPECT_EQ(Types.back().second, 176);
  ASSERT_GE(Numbers.size(), 2u);
}

TEST_F(NotationToolBarTest, TypeAndNumberReachTheLanesAndTheSettings) {
  Bar->SetClipNumber(First->ClipId);
  ASSERT_EQ(Bar->TypeCombo()->count(), 8);
  // Emptied so that the exact comparison below sees only the calls this choice causes.
  Types.clear();
  Numbers.clear();
  Bar->TypeCombo()->setCurrentIndex(7);
  // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test sends it by
  // hand.
  emit Bar->TypeCombo()->activated(7);
  EXPECT_EQ(ReadGlobalInt("CLIPEDITORCC", "CTRLTYPEIDX", -1), 7);
  EXPECT_EQ(Bar->CurrentEventType(), 144);
  Bar->ControllerList()->setEditText("64=Whatever");
  EXPECT_EQ(Bar->CurrentControllerNumber(), 0);  // velocity has no number
  const std::vector<std::pair<TCustomBarView*, int32_t>> velocity = {{&LaneA, 144}, {&LaneB, 144}};
  // Exactly one call for each lane, LaneA first; the text typed afterwards must not send the type
  // again.
  EXPECT_EQ(Types, velocity);

  Bar->TypeCombo()->setCurrentIndex(0);
  emit Bar->TypeCombo()->activated(0);
  EXPECT_EQ(Bar->ControllerList()->count(), 128);
  Numbers.clear();
  // The number before "=" counts and is held to 0..127 for this type, so 200 becomes 127 in the
  // lanes and in the settings.
  Bar->ControllerList()->setEditText("200=Wide");
  EXPECT_EQ(Bar->CurrentControllerNumber(), 127);
  EXPECT_EQ(ReadGlobalInt("CLIPEDITORCC", "CTRLIDX", -1), 127);
  const std::vector<std::pair<TCustomBarView*, int32_t>> wide = {{&LaneA, 127}, {&LaneB, 127}};
  EXPECT_EQ(Numbers, wide);

  // A new toolbar starts on the saved type, its list showing the remembered number.
  Bar->TypeCombo()->setCurrentIndex(6);
  emit Bar->TypeCombo()->activated(6);
  // This type has a 14-bit range: 20000 is cut to 16383, which is 2^14 - 1.
  Bar->ControllerList()->setEditText("20000=Bank");
  EXPECT_EQ(Bar->CurrentControllerNumber(), 16383);
  Make();
  Bar->SetClipNumber(First->ClipId);
  EXPECT_EQ(Bar->TypeIndex(), 6);
  // Only the number is remembered; the "=Bank" typed after it does not come back.
  EXPECT_EQ(Bar->ControllerList()->currentText(), "16383");
}

TEST_F(NotationToolBarTest, ListRefillsOnlyWhenTheOutputChanges) {
  Bar->SetClipNumber(First->ClipId);
  // A baseline rather than a fixed number, as the fills during setup are not what is tested.
  const int32_t filled = Bar->RefillCount();
  EXPECT_GE(filled, 1);
  Bar->SequencerChanged();
  Bar->SequencerChanged();
  EXPECT_EQ(Bar->RefillCount(), filled);
  // The new channel makes it a different output, so the next SequencerChanged refills once, where
  // the two calls above did nothing.
  Track->SetMIDIChannel(5);
  Bar->SequencerChanged();
  EXPECT_EQ(Bar->RefillCount(), filled + 1);
  // Second is on the same track, so the output has not changed and the refill comes from the clip
  // alone.
  Bar->SetClipNumber(Second->ClipId);  // a clip change always refills
  EXPECT_EQ(Bar->RefillCount(), filled + 2);
  // Zero means no clip, and the list is left empty.
  Bar->SetClipNumber(0);
  EXPECT_EQ(Bar->ControllerList()->count(), 0);
}

TEST_F(NotationToolBarTest, KeyRecordMenuTogglesSavesAndLightsTheButton) {
  Bar->KeyRecordButton()->Click();
  QMenu* menu = Bar->PopupMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Items(menu).size(), 12u);
  QAction* enable = Item(menu, "Key Record Enabled");
  ASSERT_NE(enable, nullptr);
  EXPECT_FALSE(enable->isChecked());
  enable->trigger();
  EXPECT_TRUE(ReadGlobalBool("SEQ", "KEYRECORDENABLED", false));
  EXPECT_TRUE(StepInputSettings().Enabled);
  // Flat is how the button shows that key recording is on.
  EXPECT_TRUE(Bar->KeyRecordButton()->Flat());
  // The menu is built anew at each click and shows the new state.
  Bar->KeyRecordButton()->Click();
  EXPECT_TRUE(Item(Bar->PopupMenu(), "Key Record Enabled")->isChecked());
  Item(Bar->PopupMenu(), "Make Length 75% Of Used Length")->trigger();
  EXPECT_EQ(ReadGlobalInt("SEQ", "KEYRECORDADJUSTLEN", 0), 75);
  Bar->KeyRecordButton()->Click();
  Item(Bar->PopupMenu(), "Key Record Enabled")->trigger();
  EXPECT_FALSE(Bar->KeyRecordButton()->Flat());
}

TEST_F(NotationToolBarTest, KeyRecordMenuDialogsAndHelp) {
  int dialogs = 0;
  // The hook takes the place of the real dialog, so nothing modal holds up the test.
  Bar->ShowKeyRecordKeys = [&](QWidget* owner) {
    EXPECT_EQ(owner, Bar.get());
    ++dialogs;
    return true;
  };
  Bar->KeyRecordButton()->Click();
  Item(Bar->PopupMenu(), "Key Record MIDI Control Keys...")->trigger();
  EXPECT_EQ(dialogs, 1);
  Bar->KeyRecordButton()->Click();
  Item(Bar->PopupMenu(), "Whats Key Record?")->trigger();
  // An assertion that stops the test, because the next line reads element 0.
  ASSERT_EQ(H.Ui->Count(HeadlessUiServices::TCallKind::Info), 1u);
  EXPECT_EQ(H.Ui->Texts(HeadlessUiServices::TCallKind::Info)[0], kKeyRecordHelpText);
}

TEST_F(NotationToolBarTest, ClipMenuChoosesAClip) {
  Bar->SetClipNumber(First->ClipId);
  Bar->Control(tcClipChooser)->Click();
  // The menu has two levels: tracks at the top, each with a submenu of its clips, and the current
  // clip is checked on both.
  const auto tracks = Items(Bar->PopupMenu());
  ASSERT_EQ(tracks.size(), 1u);
  EXPECT_EQ(tracks[0]->text(), "Lead");
  EXPECT_TRUE(tracks[0]->isChecked());
  ASSERT_NE(tracks[0]->menu(), nullptr);
  const auto clips = Items(tracks[0]->menu());
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_EQ(clips[0]->text(), "Verse");
  EXPECT_TRUE(clips[0]->isChecked());
  EXPECT_EQ(clips[1]->text(), "Untitled Clip");
  // Choosing here has the same effect as SetClipNumber: note area and title follow.
  clips[1]->trigger();
  EXPECT_EQ(Bar->ClipNumber(), Second->ClipId);
  EXPECT_EQ(NoteArea.ClipNumber(), Second->ClipId);
  EXPECT_EQ(Host->windowTitle(), "Piano Roll Editor: Untitled Clip [ TRACK- Lead]");
}

TEST_F(NotationToolBarTest, ClipMenuOfASongWithoutTracks) {
  TSongHarness empty;
  Bar->SetSequencer(empty.Seq.get());
  Bar->Control(tcClipChooser)->Click();
  const auto items = Items(Bar->PopupMenu());
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]->text(), "No Tracks = No Clips!");
  // The song made above dies at the end of this body, before TearDown deletes the toolbar, so the
  // toolbar must be pointed back at the fixture's song.
  Bar->SetSequencer(H.Seq.get());
}

TEST_F(NotationToolBarTest, PrecisionIsAskedParsedAndKept) {
  StoreControllerPrecision(8);
  struct TCase { const char* Answer; int32_t After; };
  // The order matters, since a refused answer is expected to leave the value before it: "abc"
  // keeps 64, 5000 is cut to 1024, cancelling keeps 1024, and 0 is raised to 1.
  for (const TCase c : {TCase{"64", 64}, TCase{"abc", 64}, TCase{"5000", 1024}, TCase{"", 1024}, TCase{"0", 1}}) {
    H.Ui->QueueText(c.Answer);  // "" cancels
    Bar->Control(tcPrecision)->Click();
    EXPECT_EQ(ControllerPrecision(), c.After) << c.Answer;
    EXPECT_EQ(ControllerDrawPrecision(), c.After) << c.Answer;  // what the lanes draw with
  }
  const auto calls = H.Ui->Calls();
  ASSERT_FALSE(calls.empty());
  // One prompt for each click: a refused answer is not asked for again.
  EXPECT_EQ(H.Ui->Count(HeadlessUiServices::TCallKind::Input), 5u);
}

TEST_F(NotationToolBarTest, ControllerMapByOutputKind) {
  Bar->Control(tcControllerMap)->Click();  // no clip: nothing
  EXPECT_TRUE(H.Ui->Calls().empty());
  Bar->SetClipNumber(First->ClipId);
  Bar->Control(tcControllerMap)->Click();
  ASSERT_EQ(H.Ui->Count(HeadlessUiServices::TCallKind::Info), 1u);
  EXPECT_EQ(H.Ui->Texts(HeadlessUiServices::TCallKind::Info)[0],
            "Edit MIDI controller labels from the application options.");
  TRecordingCard* card = H.Synth.AddCard(3);
  // With a synth card as output, the same button opens the card's map dialog instead of the
  // notice.
  Track->TrackType = ttSynth;
  Track->OutputCard = card;
  Bar->Control(tcControllerMap)->Click();
  EXPECT_EQ(H.Ui->Count(HeadlessUiServices::TCallKind::Dialog), 1u);
  EXPECT_EQ(H.Ui->Asked<TCardControllerMapFields>(), 1u);
  // Puts the track back as SetUp made it, so it no longer refers to the card when the song is
  // taken down.
  Track->OutputCard = nullptr;
  Track->TrackType = ttMidi;
}

TEST_F(NotationToolBarTest, LocateScrollsTheNoteArea) {
  Bar->SetClipNumber(First->ClipId);
  H.Seq->LoopStart = 1920;
  H.Seq->LoopEnd = 2879;
  struct TCase { TControl Button; int32_t Tick; };
  // The end button goes to LoopEnd itself, 2879, not to the tick after it.
  for (const TCase c : {TCase{tcFirstEvent, 490}, TCase{tcLastEvent, 680}, TCase{tcSelStart, 1920},
                        TCase{tcSelEnd, 2879}, TCase{tcSongPos, H.Seq->SongPosition()}}) {
    Bar->Control(c.Button)->Click();
    EXPECT_EQ(NoteArea.ViewStart(), c.Tick) << c.Button;
  }
}

TEST_F(NotationToolBarTest, SnapAndWholeClipMenusGoToTheArrangement) {
  Bar->Control(tcSnap)->Click();
  Bar->Control(tcSelectClip)->Click();
  EXPECT_EQ(Arrangement.SnapMenus, 0);  // without a clip nothing opens
  Bar->SetClipNumber(First->ClipId);
  Bar->Control(tcSnap)->Click();
  Bar->Control(tcSelectClip)->Click();
  EXPECT_EQ(Arrangement.SnapMenus, 1);
  // One entry only, which also shows that the click made without a clip asked for nothing.
  EXPECT_EQ(Arrangement.ClipMenus, std::vector<int32_t>{First->ClipId});
}

TEST_F(NotationToolBarTest, EditModeReachesTheLanesAndLayoutFollowsTheKeyButton) {
  Bar->SetClipNumber(First->ClipId);
  Bar->SetEditMode(emErase);
  Bar->ApplyEditMode();
  EXPECT_EQ(LaneA.EditMode(), emErase);
  EXPECT_EQ(LaneB.EditMode(), emErase);
  EXPECT_EQ(NoteArea.EditMode(), emErase);
  Bar->ArrangeButtons();
  const QRect key = Bar->KeyRecordButton()->geometry();
  // QRect::right() is left + width - 1, so + 1 gives the first free pixel: a button at 0 with
  // width 50 has right() 49 and its neighbour starts at 50.
  EXPECT_EQ(Bar->Control(tcSnap)->geometry(), QRect(key.right() + 1, key.top(), 40, key.height()));
  // The type box keeps a further gap of 5 pixels.
  EXPECT_EQ(Bar->TypeCombo()->geometry().left(), Bar->Control(tcPrecision)->geometry().right() + 1 + 5);
  EXPECT_EQ(Bar->Control(tcClipChooser)->geometry().left(), Bar->Control(tcControllerMap)->geometry().right() + 1);
}

TEST_F(NotationToolBarTest, ControllerWindowsTakeTypeAndNumberThemselves) {
  TControllerWindow a, b;
  // Without callbacks the toolbar sets type and number on the controller windows directly.
  Bar->SetLaneEventType = nullptr;
  Bar->SetLaneEventNumber = nullptr;
  Bar->ControllerWindows = {&a, &b};
  Bar->SetClipNumber(First->ClipId);
  Bar->TypeCombo()->setCurrentIndex(3);
  emit Bar->TypeCombo()->activated(3);
  Bar->ControllerList()->setEditText("61=C#");
  for (TControllerWindow* lane : {&a, &b}) {
    EXPECT_EQ(lane->EventType(), 160);
    EXPECT_EQ(lane->EventNumber(), 61);
    EXPECT_EQ(lane->ClipNumber(), First->ClipId);
  }
  // Both windows are locals that die before the toolbar does, so it must not keep their addresses.
  Bar->ControllerWindows = {};
}

TEST_F(NotationToolBarTest, EveryButtonShowsItsCaptionOrDrawsASymbol) {
  Bar->SetClipNumber(First->ClipId);
  Bar->ArrangeButtons();
  for (int32_t i = 0; i < tcCount; ++i) {
    const auto c = static_cast<TControl>(i);
    TQuickToolButton* b = Bar->Control(c);
    if (!b) continue;  // the combo boxes
    // Names the button's hint in any failure below, as the loop index alone says little.
    SCOPED_TRACE(ControlInfo(c).Hint);
    ASSERT_FALSE(b->isHidden());
    ASSERT_GT(b->width(), 8);
    // A caption is drawn through the 8-bit code page: a character outside it would show as "?".
    EXPECT_EQ(ToDrawableCp1252(b->Caption()), b->Caption());
    // Something is drawn on the face: it differs from a bare button's of the same size.
    TQuickToolButton bare(Bar.get());
    // Size and enabled state are made equal, so that a difference between the two pictures can
    // only come from what is drawn on the face.
    bare.SetAutoSize(false);
    bare.setGeometry(b->geometry());
    bare.setEnabled(b->isEnabled());
    EXPECT_NE(b->grab().toImage(), bare.grab().toImage());
  }
}
