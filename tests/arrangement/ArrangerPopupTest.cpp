// The arrangement's context menu: items, order and enabling for what was
// clicked; the snap handlers, track header menus and the song windows' menus.
#include <gtest/gtest.h>

#include "ArrangerMenuSong.h"
#include "arrangement/ArrangementUi.h"
#include "arrangement/ArrangerDialogs.h"
#include "base/GlobalSettings.h"
#include "sequencer/SnapDialogs.h"
#include "song/MeterKeys.h"
#include "song/SongWindowLinks.h"
#include "song/TrackClipList.h"

namespace {

// Flattens the top level only: a submenu shows up as its own caption, and a separator becomes "-",
// so one vector comparison covers both items and order.
std::vector<std::string> TopCaptions(const TMenuData& m) {
  std::vector<std::string> out;
  for (const TMenuItem& it : m.Items) out.push_back(it.Separator ? "-" : it.Caption);
  return out;
}

// Each expected menu is a head that depends on the click plus a tail shared by all four cases. A
// failure names the case, because the assertion streams its Name.
TEST(ArrangerPopup, TopLevelItemsFollowWhatWasClicked) {
  TArrangerMenuSong s;
  TSequencerTrack* t = s.AddTrack(ttMidi, 1, 0);
  TTrackClip* c = s.AddClip(t, 0, {{0, 60, 100, 48}});
  // This tail must come last and in this order in every case. An item added to the common part of
  // the menu belongs here, not in the single cases.
  const std::vector<std::string> tail{"Clip", "-", "Track", "-", "Align Selection", "Sequencer Snap", "Edit", "-",
                                      "Select Clips Mode", "Adjust Clip Offsets Mode", "Adjust Clip Offsets Snap",
                                      "Snap Position To Beats", "-", "Safe Loop", "View Tracks Cmd"};
  // The head is taken by value, so each case extends its own copy and the shared tail stays
  // unchanged.
  auto with = [&](std::vector<std::string> head) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  struct TCase {
    const char* Name;
    TTrackObject* Track;
    TTrackClip* Clip;
    bool Timeline;
    std::vector<std::string> Top;
  };
  const TCase cases[] = {
      {"timeline row", &s.Master(), nullptr, true, with({"Markers", "Meter Keys", "-", "New Clip ..."})},
      {"empty space", nullptr, nullptr, false, with({"New Clip ..."})},
      {"track", t, nullptr, false, with({"New Clip ..."})},
      {"midi clip", t, c, false,
       [&] {
         // The ten entries of this head take indexes 0 to 9, so "Clip" from the tail lands on
         // index 10 and the insertion point below is 11. A longer or shorter head needs that
         // offset moved by the same amount.
         auto v = with({"New Clip ...", "Edit Clip ...", "Events List ...", "Clip Properties ...", "Select In Composer",
                        "-", "Delete Clip ...", "Merge Clips", "Unlink Clip", "-"});
         // The clip snap menu goes on the top level after the "Clip" submenu.
         v.insert(v.begin() + 11, {"Select Clip", "Snap Clip To"});
         return v;
       }()},
  };
  for (const TCase& k : cases) {
    s.Popup(k.Track, k.Clip, k.Timeline);
    EXPECT_EQ(TopCaptions(s.Master().PopupMenu.Menu), k.Top) << k.Name;
  }
}

// Checks every row of a table of menu paths against five click targets. The popup is built again
// for each pair, so no enabled state carries over from the target before.
TEST(ArrangerPopup, EnablingOverEmptySpaceATrackAndAClip) {
  TArrangerMenuSong s;
  TSequencerTrack* t = s.AddTrack(ttMidi, 1, 0);
  TTrackClip* c = s.AddClip(t, 480, {{0, 60, 100, 48}});
  TTrackFolder* folder = s.Master().InsertFolderAt(&s.Master());
  // The clip starts at 480, so 500 lies past its start. "Split" depends on the play position, and
  // its enabled cell in the clip column rests on this call.
  s.Seq->SetPosition(false, 500);  // inside the clip
  struct TRow {
    std::vector<std::string> Path;
    // enabled over: empty space, the timeline row (root), a folder, a track, a clip
    bool Empty, Root, Folder, Track, Clip;
  };
  // Only one clip is added and no track gets frozen here, and the "Unlink" and both "Unfreeze"
  // rows expect a disabled item over every target. The items must still exist, since a missing one
  // fails the ASSERT below.
  const TRow rows[] = {
      {{"New Clip ..."}, false, false, false, true, true},
      {{"Clip", "Edit Events..."}, false, false, false, false, true},
      {{"Clip", "Delete"}, false, false, false, false, true},
      {{"Clip", "Merge..."}, false, false, false, true, true},
      {{"Clip", "Split"}, false, false, false, false, true},
      {{"Clip", "Unlink"}, false, false, false, false, false},
      {{"Clip", "Load..."}, false, false, false, true, true},
      {{"Clip", "Save As..."}, false, false, false, false, true},
      {{"Clip", "Snap Clip To"}, false, false, false, false, true},
      {{"Track", "Insert Track"}, true, true, true, true, true},
      {{"Track", "Insert Folder"}, false, true, true, true, true},
      {{"Track", "Delete"}, false, false, true, true, true},
      {{"Track", "Duplicate"}, false, false, false, true, true},
      {{"Track", "Freeze Track/s..."}, false, false, false, true, true},
      {{"Track", "Unfreeze Track/s..."}, false, false, false, false, false},
      {{"Track", "Unfreeze All Frozen Tracks..."}, false, false, false, false, false},
      {{"Track", "Enabled"}, false, true, true, true, true},
      {{"Track", "Output"}, false, false, false, true, true},
  };
  struct TWhere {
    TTrackObject* Track;
    TTrackClip* Clip;
    bool Timeline;
  };
  // The order has to match the bool columns of TRow and the expected array in the loop: empty
  // space, root, folder, track, clip. Swapping two entries would compare a target with another
  // one's column.
  const TWhere where[] = {{nullptr, nullptr, false}, {&s.Master(), nullptr, true}, {folder, nullptr, false},
                          {t, nullptr, false},       {t, c, false}};
  for (const TRow& r : rows) {
    const bool expected[] = {r.Empty, r.Root, r.Folder, r.Track, r.Clip};
    for (size_t i = 0; i < 5; ++i) {
      s.Popup(where[i].Track, where[i].Clip, where[i].Timeline);
      // Paths of one or two captions are spelled out separately. A row with any other path length
      // leaves item null and ends the test at the ASSERT, so deeper submenus need a further
      // branch.
      const TMenuItem* item = nullptr;
      if (r.Path.size() == 1) item = s.Item({r.Path[0]});
      if (r.Path.size() == 2) item = s.Item({r.Path[0], r.Path[1]});
      ASSERT_NE(item, nullptr) << r.Path.back();
      EXPECT_EQ(item->Enabled, expected[i]) << r.Path.front() << "/" << r.Path.back() << " at #" << i;
    }
  }
}

// Splitting needs a position strictly between the clip's start and end. Either edge would leave
// one side without any length, so 480 and the end itself are disabled while 481 and end - 1 are
// enabled.
TEST(ArrangerPopup, SplitIsDisabledOnTheClipsEdges) {
  TArrangerMenuSong s;
  TSequencerTrack* t = s.AddTrack(ttMidi, 1, 0);
  TTrackClip* c = s.AddClip(t, 480, {{0, 60, 100, 48}, {400, 62, 100, 80}});
  // The end is read from the clip instead of being worked out from the notes, so the edge cases
  // follow whatever length the clip was given.
  const int32_t end = c->EndTime;
  const std::pair<int32_t, bool> cases[] = {{480, false}, {end, false}, {481, true}, {end - 1, true}, {0, false}};
  for (auto [pos, enabled] : cases) {
    s.Seq->SetPosition(false, pos);
    s.Popup(t, c);
    ASSERT_NE(s.Item({"Clip", "Split"}), nullptr);
    EXPECT_EQ(s.Item({"Clip", "Split"})->Enabled, enabled) << pos;
  }
}

// The two "Edit Audio..." items behave differently: without a file the top level item is left out,
// while the one in the "Clip" submenu stays and is disabled.
TEST(ArrangerPopup, AudioClipWithoutItsFileHidesEditAudio) {
  TArrangerMenuSong s;
  TSequencerTrack* t = s.AddTrack(ttSynth, 1, 0);
  TTrackClip* clip = t->AddClip();
  TAudioPattern* p = s.Master().Patterns.NewAudioPattern();
  clip->SetPattern(p);
  struct TCase {
    int32_t FileId;
    bool TopShown, SubEnabled;
  };
  // An id of -1 means no file and 3 counts as one. The test loads no audio for id 3, so the menu
  // goes by the id alone. "Select In Composer" stays disabled either way, because the clip holds
  // an audio pattern.
  for (const TCase& k : {TCase{-1, false, false}, TCase{3, true, true}}) {
    p->AudioFileId = k.FileId;
    s.Popup(t, clip);
    EXPECT_EQ(s.Item({"Edit Audio..."}) != nullptr, k.TopShown) << k.FileId;
    ASSERT_NE(s.Item({"Clip", "Edit Audio..."}), nullptr);
    EXPECT_EQ(s.Item({"Clip", "Edit Audio..."})->Enabled, k.SubEnabled) << k.FileId;
    EXPECT_FALSE(s.Item({"Select In Composer"})->Enabled);
  }
}

// Runs with all settings off and then all on, so an item whose check is fixed at one value fails
// in one of the two passes.
TEST(ArrangerPopup, ChecksShowTheSettings) {
  TArrangerMenuSong s;
  TSequencerTrack* t = s.AddTrack(ttMidi, 1, 0);
  for (bool on : {false, true}) {
    s.Master().SelectMode = on ? 1 : 0;
    s.Master().AdjustOffsetsMode = on;
    s.Master().SnapPosToBeats = on;
    s.Master().ShowTrackList = on;
    s.Seq->SafeLoop = on;
    t->SetActive(on);
    // The popup is built after the settings are written, so the checks read below belong to this
    // pass.
    s.Popup(t, nullptr);
    for (const char* caption : {"Select Clips Mode", "Adjust Clip Offsets Mode", "Snap Position To Beats",
                                "Safe Loop", "View Tracks Cmd"})
      EXPECT_EQ(s.Item({caption})->Checked, on) << caption;
    EXPECT_EQ(s.Item({"Track", "Enabled"})->Checked, on);
  }
  // "Enabled" toggles the track's active flag.
  s.Popup(t, nullptr);
  // The last loop pass left the track active, so a single choice has to turn it off.
  EXPECT_TRUE(s.Choose({"Track", "Enabled"}));
  EXPECT_FALSE(t->Active);
}

// The snap variant puts the grid list on the top level instead of in a "Sequencer Snap" submenu,
// which is why the paths here have one caption.
TEST(ArrangerPopup, SnapVariantHoldsTheGridListAndItsHelp) {
  TArrangerMenuSong s;
  // A quarter is 120 ticks, so 30 is a sixteenth, and that is the item expected to be checked.
  s.Master().SnapGrid = 30;
  s.Master().BuildPopupMenu({}, kPopupSnap);
  const auto& items = s.Master().PopupMenu.Menu.Items;
  EXPECT_EQ(items.front().Caption, "Nearest Bar");
  EXPECT_EQ(items[items.size() - 2].Caption, "Custom Snap To...");
  EXPECT_EQ(items.back().Caption, "Whats this?");
  EXPECT_TRUE(s.Item({"Sixteenth"})->Checked);
  EXPECT_TRUE(s.Choose({"Whats this?"}));
  EXPECT_EQ(s.ui().Texts(HeadlessUiServices::TCallKind::Info).back(),
            "The resolution/snap/grid size to use when selecting ranges and dragging clips.");
}

// Fixed sizes are stored in SnapGrid as ticks, for example 16 beats as 16 * 120 = 1920, and
// "Nearest Bar" as the code -1. The offset list has its own codes: "Eighth" stores -13 in
// ClipOffsetSnap, whereas the same caption stores 60 in SnapGrid.
TEST(ArrangerPopup, SnapHandlersStoreTheirValues) {
  struct TRow {
    const char* Name;
    std::vector<std::string> Path;
    int32_t Queued;  // a dialog answer; 0: none queued (Cancel)
    int Which;       // 0 SnapGrid, 1 ClipOffsetSnap
    int32_t Expected;
  };
  const TRow rows[] = {
      {"quarter", {"Sequencer Snap", "Quarter"}, 0, 0, 120},
      {"nearest bar", {"Sequencer Snap", "Nearest Bar"}, 0, 0, -1},
      {"16 beats", {"Sequencer Snap", "16 Beats"}, 0, 0, 1920},
      {"1 tick", {"Sequencer Snap", "1 Tick"}, 0, 0, 1},
      {"custom confirmed", {"Sequencer Snap", "Custom Sequencer Snap To..."}, 77, 0, 77},
      {"custom cancelled", {"Sequencer Snap", "Custom Sequencer Snap To..."}, 0, 0, 45},
      {"offset eighth", {"Adjust Clip Offsets Snap", "Eighth"}, 0, 1, -13},
      {"offset nearest beat", {"Adjust Clip Offsets Snap", "Nearest Beat"}, 0, 1, -2},
      {"offset custom", {"Adjust Clip Offsets Snap", "Custom Clip Offsets Snap..."}, 33, 1, 33},
  };
  for (const TRow& r : rows) {
    TArrangerMenuSong s;
    // Both start values differ from every result a successful choice should give, so a handler
    // that stores nothing cannot pass. Only the cancelled row expects its start value, 45, to
    // survive.
    s.Master().SnapGrid = 45;
    s.Master().ClipOffsetSnap = -12;
    // The answer has to be queued before MenuClick, because the dialog is answered while the click
    // is handled. Both custom items use the same TSeqSnapFields dialog.
    if (r.Queued) s.ui().QueueDialogEdit<TSeqSnapFields>([v = r.Queued](TSeqSnapFields& f) { f.Resolution = v; });
    s.Popup(nullptr, nullptr);
    const TMenuItem* it = r.Path.size() == 2 ? s.Item({r.Path[0], r.Path[1]}) : nullptr;
    ASSERT_NE(it, nullptr) << r.Name;
    // The click goes through the item's tag, so the test covers the link from tag to handler as
    // well as the handler itself.
    s.Master().MenuClick(it->Tag);
    EXPECT_EQ(r.Which == 0 ? s.Master().SnapGrid : s.Master().ClipOffsetSnap, r.Expected) << r.Name;
  }
}

// Mode 0 aligns to bars and mode 1 to beats. With a Nearest flag off, that edge moves to the next
// line at or after it; with it on, the edge moves to the closer line, and a tie goes to the later
// one. Start and end are rounded independently.
TEST(ArrangerPopup, AlignSelectionInBarModeAndBeatMode) {
  struct TCase {
    int Mode;
    bool StartNearest, EndNearest;
    int32_t From, To, ExpectFrom, ExpectTo;
  };
  // 4/4 at 120 TPQN: bars of 480 ticks, beats of 120.
  const TCase cases[] = {
      {0, false, false, 100, 300, 480, 480},   // inside one bar: both move to the next bar line
      {0, true, false, 100, 300, 0, 480},      // start before the middle goes back to its bar
      {0, true, false, 300, 700, 480, 960},    // start after the middle goes on
      {0, false, true, 100, 700, 480, 480},    // end before its bar's middle, another bar: its own bar start
      {0, false, true, 100, 800, 480, 960},    // end after the middle: the next bar
      {1, false, false, 130, 250, 240, 360},   // beats: the next beat boundary at or after
      {1, false, false, 240, 360, 240, 360},   // on a boundary: stays
      {1, true, true, 130, 290, 120, 240},     // to the nearest: back to 120, 290 back to 240
      {1, true, true, 180, 300, 240, 360},     // half-way goes to the later line
      {1, true, false, 230, 250, 240, 360},    // only the start to the nearest
      {7, true, true, 130, 250, 130, 250},     // another mode: no change
  };
  for (const TCase& c : cases) {
    TArrangerMenuSong s;
    s.Master().SetTimeSelection(c.From, c.To);
    s.Master().AlignSelection(c.Mode, c.StartNearest, c.EndNearest);
    // An empty selection widens by a quarter note (SetTimeSelection).
    const int32_t expectTo = c.ExpectTo == c.ExpectFrom ? c.ExpectFrom + 120 : c.ExpectTo;
    // In the first case 100 and 300 both become 480, so the empty result is widened and the end
    // checked is 480 + 120 = 600. The table keeps the plain rounded values, and expectTo adds the
    // widening.
    EXPECT_EQ(s.Master().GetSelectionStart(), c.ExpectFrom) << c.Mode << " " << c.From << ".." << c.To;
    EXPECT_EQ(s.Master().GetSelectionEnd(), expectTo) << c.Mode << " " << c.From << ".." << c.To;
  }
}

// The same built menu is used for both choices: a cancelled dialog leaves the selection as it was
// and the item can be chosen again.
TEST(ArrangerPopup, AlignSelectionDialogCancelLeavesTheSelection) {
  TArrangerMenuSong s;
  s.Master().SetTimeSelection(100, 300);
  s.Popup(nullptr, nullptr);
  // No dialog answer is queued at this point, which counts as Cancel, and Choose reports false.
  EXPECT_FALSE(s.Choose({"Align Selection", "Bars/Beats"}));
  EXPECT_EQ(s.Master().GetSelectionStart(), 100);
  // The fields are beat mode with both Nearest flags off, so both edges round up: 100 becomes 120
  // and 300 becomes 360.
  s.ui().QueueDialog(TAlignSelectionFields{1, false, false});
  EXPECT_TRUE(s.Choose({"Align Selection", "Bars/Beats"}));
  EXPECT_EQ(s.Master().GetSelectionStart(), 120);
  EXPECT_EQ(s.Master().GetSelectionEnd(), 360);
}

// The range is 1 to 127. "abc" is read as 0 and then raised to 1, the same as typing "0", while a
// cancelled query skips the conversion and leaves the velocity at 100.
TEST(ArrangerPopup, DrawVelocityIsClampedAndNonNumbersCountAsZero) {
  const std::pair<const char*, int32_t> cases[] = {{"0", 1}, {"200", 127}, {"abc", 1}, {"64", 64}, {"", 100}};
  for (auto [text, expected] : cases) {
    // A new song for each case gives DrawVelocity its starting value of 100 again, which the
    // cancelled case relies on.
    TArrangerMenuSong s;
    if (*text) s.ui().QueueText(text);  // "" cancels the query
    s.Master().AskDrawVelocity();
    EXPECT_EQ(s.Master().DrawVelocity, expected) << text;
  }
}

// Clips are named by id rather than by pointer, so a clip that is gone when its menu item runs is
// simply not found and the selection stays.
TEST(ArrangerPopup, SelectClipItemsSetTheSelectionAndGoneClipsDoNothing) {
  TArrangerMenuSong s;
  TSequencerTrack* t = s.AddTrack(ttMidi, 1, 0);
  TTrackClip* other = s.AddClip(t, 0, {{0, 60, 100, 48}});
  // The clip starts at 600 and its note lasts 500 ticks, so it ends off the bar lines at 1100.
  // That makes the whole and the logical selection give different ranges.
  TTrackClip* c = s.AddClip(t, 600, {{0, 60, 100, 500}});
  other->SetSelected(true);
  s.Master().SelectClipWhole(c->ClipId);
  // Selecting through the menu replaces the earlier clip selection instead of adding to it, hence
  // also the count of 1.
  EXPECT_FALSE(other->Selected);
  EXPECT_TRUE(c->Selected);
  EXPECT_EQ(s.Master().SelectedClips.Count(), 1);
  EXPECT_EQ(s.Master().GetSelectionStart(), 600);
  EXPECT_EQ(s.Master().GetSelectionEnd(), c->EndTime);
  s.Master().SelectClipLogical(c->ClipId);  // bar start before 600 .. nearest bar of 1100
  // With bars of 480 ticks, 600 goes back to 480. The end at 1100 lies before 1200, the middle of
  // its bar, so it goes back to 960 and the selection ends before the clip does.
  EXPECT_EQ(s.Master().GetSelectionStart(), 480);
  EXPECT_EQ(s.Master().GetSelectionEnd(), 960);
  // These values match no clip edge or bar line, so a change made for the unknown id below would
  // show.
  s.Master().SetTimeSelection(5, 50);
  s.Master().SelectClipWhole(123456);
  EXPECT_EQ(s.Master().GetSelectionStart(), 5);
}

// Output channels are stored from zero and shown from one, so "16" stores 15. Input channels keep
// 0 for any channel, so "9" stores 9. Choosing the value already set must not mark the song as
// modified.
TEST(ArrangerPopup, ChannelMenusSetTheTrackOnlyOnAChange) {
  TArrangerMenuSong s;
  TSequencerTrack* t = s.AddTrack(ttMidi, 1, 3);
  const int32_t index = t->SongIndex();
  struct TCase {
    bool In;
    std::string Caption;
    int16_t Expected;
    bool Modified;
  };
  const TCase cases[] = {{false, "16", 15, true}, {false, "4", 3, false}, {true, "* (Any MIDI Input Channel)", 0, false},
                         {true, "9", 9, true}};
  for (const TCase& c : cases) {
    t->SetMIDIChannel(3);
    t->SetInChannel(0);
    // Cleared after the two setters and before the click, so only the menu's own change is
    // counted.
    s.Seq->Modified = 0;
    if (c.In)
      s.Master().BuildInChannelMenu(index);
    else
      s.Master().BuildChannelMenu(index);
    // The input menu has one entry more, the one for any channel ahead of the sixteen.
    EXPECT_EQ(s.Master().PopupMenu.Menu.Items.size(), c.In ? 17u : 16u);
    const TMenuItem* it = s.Item({c.Caption});
    ASSERT_NE(it, nullptr) << c.Caption;
    s.Master().MenuClick(it->Tag);
    EXPECT_EQ(c.In ? t->InChannel : t->MIDIChannel, c.Expected) << c.Caption;
    EXPECT_EQ(s.Seq->Modified != 0, c.Modified) << c.Caption;
  }
  // The checked items are the current ones.
  s.Master().BuildChannelMenu(index);
  // The last case reset the output channel to 3 and then changed only the input channel, so "4" is
  // the checked caption.
  EXPECT_TRUE(s.Item({"4"})->Checked);
  // A track not in the list: items with nothing to set.
  s.Master().BuildChannelMenu(-1);
  EXPECT_EQ(s.Master().PopupMenu.Menu.Items.size(), 16u);
  // The menu built for index -1 still has tags that can be clicked, but the click reaches no track
  // and the channel keeps its 3.
  s.Master().MenuClick(s.Item({"1"})->Tag);
  EXPECT_EQ(t->MIDIChannel, 3);
  // An unknown index is treated differently here: the output menu comes out empty, while the
  // channel menu above still lists its sixteen items.
  s.Master().BuildOutputMenu(99);
  EXPECT_TRUE(s.Master().PopupMenu.Menu.Empty());
}

// A position in this menu is not a port number. Positions 0 to 15 are MIDI ports 1 to 16, and the
// cards follow from 16 in rack order. Choosing a line therefore sets both the track type and the
// port.
TEST(ArrangerPopup, OutputMenuListsPortsThenCardsAndSwitchesTheTrackType) {
  TArrangerMenuSong s;
  // The ids 7 and 12 differ from the cards' places in the rack, so storing the place in Port
  // instead of the id would fail below.
  s.Synth.AddCard(7);
  s.Synth.AddCard(12);
  TSequencerTrack* t = s.AddTrack(ttMidi, 3, 0);
  const int32_t index = t->SongIndex();
  s.Master().BuildOutputMenu(index);
  const auto& items = s.Master().PopupMenu.Menu.Items;
  ASSERT_EQ(items.size(), 18u);  // 16 MIDI ports, then the rack's cards
  // MIDI ports count from one, so port 3 is the line at index 2.
  EXPECT_TRUE(items[2].Checked);
  EXPECT_EQ(items[16].Caption, "7-Card 7");
  EXPECT_EQ(items[17].Caption, "12-Card 12");

  s.Master().MenuClick(items[17].Tag);  // a card: synth output, port = card id
  EXPECT_EQ(t->TrackType, ttSynth);
  EXPECT_EQ(t->Port, 12);
  // The second card has rack index 1, which gives 16 + 1 = 17, the same line that was clicked.
  EXPECT_EQ(t->GetOutputIndex(), 17);
  EXPECT_NE(s.Seq->Modified, 0);

  s.Seq->Modified = 0;
  s.Master().BuildOutputMenu(index);
  EXPECT_TRUE(s.Master().PopupMenu.Menu.Items[17].Checked);
  s.Master().MenuClick(s.Master().PopupMenu.Menu.Items[17].Tag);  // the checked item changes nothing
  EXPECT_EQ(s.Seq->Modified, 0);
  s.Master().MenuClick(s.Master().PopupMenu.Menu.Items[4].Tag);  // back to MIDI port 5
  EXPECT_EQ(t->TrackType, ttMidi);
  EXPECT_EQ(t->Port, 5);

  // A card that left the rack: no line matches, so the index is the first.
  t->SetTrackType(ttSynth);
  t->SetPort(99);
  EXPECT_EQ(t->GetOutputIndex(), 0);
}

TEST(ArrangerPopup, InputMenuListsSeventeenPortsAndSetsTheIndex) {
  TArrangerMenuSong s;
  TSequencerTrack* t = s.AddTrack(ttMidi, 1, 0);
  s.Master().BuildInputMenu(t->SongIndex());
  const auto& items = s.Master().PopupMenu.Menu.Items;
  ASSERT_EQ(items.size(), 17u);
  EXPECT_TRUE(items[0].Checked);
  s.Master().MenuClick(items[16].Tag);
  EXPECT_EQ(t->InPort, 16);
  t->SetInputIndex(17);  // above the list: any port
  EXPECT_EQ(t->InPort, 0);
}

TEST(ArrangerPopup, RecordSourceMenuOnAMidiTrackShowsTheMessageInstead) {
  TArrangerMenuSong s;
  TSequencerTrack* t = s.AddTrack(ttMidi, 1, 0);
  // The false result tells the caller that there is nothing to show. The menu is left empty and
  // the user gets the message instead.
  EXPECT_FALSE(s.Master().BuildRecordSourceMenu(t->SongIndex()));
  EXPECT_TRUE(s.Master().PopupMenu.Menu.Empty());
  EXPECT_EQ(s.ui().Texts(HeadlessUiServices::TCallKind::Info).back(),
            "Can only record audio to tracks connected to \"Audio Channel\" or \"Audio Thrummer\" plugins!");
}

TEST(ArrangerPopup, ASecondPopupReplacesTheFirst) {
  TArrangerMenuSong s;
  TSequencerTrack* t = s.AddTrack(ttMidi, 1, 0);
  s.Popup(&s.Master(), nullptr, true);
  // The tag is copied as a number before the next popup is built, since that replaces the items it
  // came from.
  const int32_t oldTag = s.Item({"Markers"})->Tag;
  const size_t timelineActions = s.Master().PopupMenu.Actions.size();
  s.Popup(t, nullptr);
  EXPECT_EQ(s.Item({"Markers"}), nullptr);
  const size_t trackActions = s.Master().PopupMenu.Actions.size();
  // The actions are the new menu's alone, never added to the old ones.
  s.Popup(&s.Master(), nullptr, true);
  EXPECT_EQ(s.Master().PopupMenu.Actions.size(), timelineActions);
  s.Popup(t, nullptr);
  EXPECT_EQ(s.Master().PopupMenu.Actions.size(), trackActions);
  // The old tag now names whatever the new menu put there, never a freed item.
  EXPECT_NE(s.Master().PopupMenu.ActionOf(oldTag), nullptr);
}

// ShowPopupAt returns the chosen tag after running its action, or -1 when nothing was chosen or no
// window is attached.
TEST(ArrangerPopup, ShownThroughTheWindowAtTheClientPoint) {
  TArrangerMenuSong s;
  s.Master().BuildHZoomPopup();
  // Choose plays the user's part: the test window hands it the menu and takes the returned tag as
  // the pick. With Choose set to null the popup counts as dismissed.
  s.Window.Choose = [](const TMenuData& m) { return MenuItemAt(m.Items, {"Zoom Out Full"})->Tag; };
  EXPECT_GT(s.Master().ShowPopupAt({7, 9}), 0);
  EXPECT_EQ(s.Window.PopupPoints.back(), (TArrPoint{7, 9}));
  EXPECT_EQ(s.Master().HZoom, 100000);
  s.Window.Choose = nullptr;
  s.Master().BuildZoomPopup();
  EXPECT_EQ(s.Master().ShowPopupAt({0, 0}), -1);  // dismissed: nothing runs
  s.Master().ArrangerWindow = nullptr;
  EXPECT_EQ(s.Master().ShowPopupAt({0, 0}), -1);
}

// These calls start from the song alone and give screen coordinates, so they cover finding the
// song's arranger and converting the point as well as building the menu.
TEST(ArrangerPopup, SongWindowsReachTheMenusThroughTheInstalledUi) {
  TArrangerMenuSong s;
  TSequencerTrack* t = s.AddTrack(ttMidi, 1, 0);
  TTrackClip* c = s.AddClip(t, 0, {{0, 60, 100, 48}});
  // The snap button's menu at a screen point: chosen "Eighth".
  s.Window.Choose = [](const TMenuData& m) { return MenuItemAt(m.Items, {"Eighth"})->Tag; };
  EXPECT_TRUE(ArrangementUi().ShowSnapMenu(*s.Seq, 300, 250));
  // The screen point 300, 250 arrives as 200, 200, so the window's client area starts at 100, 50
  // on the screen.
  EXPECT_EQ(s.Window.PopupPoints.back(), (TArrPoint{200, 200}));
  EXPECT_EQ(s.Master().SnapGrid, 60);
  s.Window.Choose = nullptr;
  EXPECT_FALSE(ArrangementUi().ShowSnapMenu(*s.Seq, 300, 250));
  // The clip editor's menu of a clip.
  ArrangementUi().ShowClipPopupMenu(*s.Seq, *c, 100, 50);
  // Choose is still null, so this popup was dismissed, yet the window has recorded its menu and
  // the clicked clip stays set for the check at the end.
  const TMenuData& clipMenu = s.Window.Popups.back();
  EXPECT_EQ(TopCaptions(clipMenu),
            (std::vector<std::string>{"Draw Note Length", "Draw Note Vel (100)", "-", "Events list", "Track Settings",
                                      "Solo this track only", "Solo no tracks", "Select In Composer", "-",
                                      "Select Clip", "Snap Clip To", "Align Selection", "Edit"}));
  EXPECT_TRUE(MenuItemAt(clipMenu.Items, {"Draw Note Length", "Quarter"})->Checked);  // 120 at TPQN 120
  EXPECT_EQ(s.Master().ClickedClip(), c);
}

// The second argument of BuildClipContextMenu decides whether "Locate selection end" is offered.
// The menu is built again before each choice, so each one acts on current items.
TEST(ArrangerPopup, DrawNoteItemsOfTheClipMenu) {
  TArrangerMenuSong s;
  TSequencerTrack* t = s.AddTrack(ttMidi, 1, 0);
  TTrackClip* c = s.AddClip(t, 0, {{0, 60, 100, 48}});
  // Both flags start at 0 so that the reset item visibly sets them to 1. The reset touches only
  // the flags: the length of 30 chosen before it stays.
  s.Master().AdjustDrawNoteLen = 0;
  s.Master().AdjustDrawNoteLenSnap = 0;
  s.Master().BuildClipContextMenu(*c, true);
  EXPECT_NE(s.Item({"Locate selection end"}), nullptr);
  EXPECT_TRUE(s.Choose({"Draw Note Length", "Sixteenth"}));
  EXPECT_EQ(s.Master().DrawNoteLength, 30);
  s.Master().BuildClipContextMenu(*c, false);
  EXPECT_EQ(s.Item({"Locate selection end"}), nullptr);
  EXPECT_TRUE(s.Choose({"Draw Note Length", "Reset \"Draw Note Length\""}));
  EXPECT_EQ(s.Master().DrawNoteLength, 30);
  EXPECT_EQ(s.Master().AdjustDrawNoteLen, 1);
  EXPECT_EQ(s.Master().AdjustDrawNoteLenSnap, 1);
}

// Goes through the real mouse handlers instead of building the menu directly, so it also covers
// working out what lies under the pointer.
TEST(ArrangerPopup, ARightClickOfTheMouseShowsTheMenuForWhatLiesThere) {
  TArrangerMenuSong s;
  TSequencerTrack* t = s.AddTrack(ttMidi, 1, 0);
  s.AddClip(t, 0, {{0, 60, 100, 48}});
  s.Master().SetBounds({0, 0, 1200, 700});
  // The order matters: the bounds are set, posted work is delivered and the layout is computed
  // before the rectangles are read. Points taken from an earlier layout could miss the rows.
  DeliverPostsToGui();
  s.Master().Layout();
  const TArrRect timeline = s.Master().Lay.TimelineRow;
  const TArrRect clips = s.Master().Lay.ClipsRect;
  struct TCase {
    const char* Name;
    TArrPoint At;
    bool Markers;
  };
  // The second point is two pixels above the bottom of the clip area, which with a single track
  // lies below its row and so counts as empty space.
  const TCase cases[] = {{"timeline", {(clips.Left + clips.Right) / 2, (timeline.Top + timeline.Bottom) / 2}, true},
                         {"below the rows", {(clips.Left + clips.Right) / 2, clips.Bottom - 2}, false}};
  for (const TCase& c : cases) {
    const size_t before = s.Window.Popups.size();
    s.Master().MouseMove(0, c.At.X, c.At.Y);
    s.Master().MouseDown(1, TTrackMaster::ssRight, c.At.X, c.At.Y);
    s.Master().MouseUp(1, 0, c.At.X, c.At.Y);
    // Counted over the whole move, press and release, so the click must show exactly one menu, not
    // one on the press and another on the release.
    ASSERT_EQ(s.Window.Popups.size(), before + 1) << c.Name;
    EXPECT_EQ(s.Window.PopupPoints.back(), c.At) << c.Name;
    const TMenuData& m = s.Window.Popups.back();
    EXPECT_EQ(MenuItemAt(m.Items, {"Markers"}) != nullptr, c.Markers) << c.Name;
    ASSERT_NE(MenuItemAt(m.Items, {"Track", "Insert Track"}), nullptr) << c.Name;
  }
}

// The header reports which control was clicked and where; the installed handler picks the menu,
// shows it at that point and applies the choice to the track it was given.
TEST(ArrangerPopup, HeaderControlsOpenTheTrackMenus) {
  TArrangerMenuSong s;
  TSequencerTrack* t = s.AddTrack(ttMidi, 1, 2);
  // The calls below go through this handler, so the test stops here if none is installed.
  ASSERT_TRUE(s.Master().OnHeaderMenu);
  // The caption "5" is picked in both channel menus: the output channel becomes 4, counted from
  // zero, and the input channel becomes 5, because 0 is taken by any channel.
  s.Window.Choose = [](const TMenuData& m) { return MenuItemAt(m.Items, {"5"})->Tag; };
  s.Master().OnHeaderMenu(*t, saOutChannel, {10, 20});
  EXPECT_EQ(t->MIDIChannel, 4);
  s.Master().OnHeaderMenu(*t, saInChannel, {10, 20});
  EXPECT_EQ(t->InChannel, 5);
  EXPECT_EQ(s.Window.PopupPoints.back(), (TArrPoint{10, 20}));
  // The record source of a MIDI track: the message, no menu.
  const size_t shown = s.Window.Popups.size();
  s.Master().OnHeaderMenu(*t, saRecSource, {10, 20});
  EXPECT_EQ(s.Window.Popups.size(), shown);
}

}  // namespace
