// The arrangement's command dispatcher on a real song: each command that
// changes the song is one undo step whose undo gives back the song's bytes.
#include <gtest/gtest.h>

#include <fstream>

#include "ArrangerMenuSong.h"
#include "arrangement/ArrangerDialogs.h"
#include "arrangement/EditGuard.h"
#include "song/SongServices.h"
#include "support/DialogWindowsUi.h"
#include "song/SongWindowLinks.h"
#include "song/TrackClipList.h"
#include "engine/AudioLock.h"
#include "song/Markers.h"
#include "song/MeterKeys.h"

namespace {

// Clip properties change the clip's offset (Ok: the answer); the other dialogs answer from the song's queues.
struct TPropertiesDialogs {
  bool Ok = true;
  // Stays -1 until the clip dialog has been opened, so a dialog that never ran cannot pass for one
  // that ran outside the guard.
  int EditNestingSeen = -1;
  // Borrowed from the sequencer, which owns it.
  TEditGuard* Guard = nullptr;
};

// Two MIDI tracks: A holds both clips, B is empty. New tracks go in at the top, so B stands above
// A. The dialog handler keeps a pointer to this object, so a TSong must stay where it was built
// and not be copied.
struct TSong : TArrangerMenuSong {
  TSong() {
    A = AddTrack(ttMidi, 1, 0);
    B = AddTrack(ttMidi, 1, 1);
    C1 = AddClip(A, 0, {{0, 60, 100, 48}, {240, 62, 100, 48}});
    C2 = AddClip(A, 960, {{0, 64, 100, 48}});
    Dialogs.Guard = Seq->EditGuard.get();
    Windows.Show<TClipEditFields>([this](TClipEditFields& f) {
      // Read while the dialog is open, the only moment at which the nesting shows whether the
      // command entered the guard before asking.
      Dialogs.EditNestingSeen = Dialogs.Guard ? Dialogs.Guard->NestCount() : -1;
      if (!Dialogs.Ok) return false;
      f.Clip->SetStartOffset(24);
      return true;
    });
  }
  // These point into the song's own objects. An undo or redo frees and rebuilds those, so after
  // one of them the pointers must not be followed; tests look the objects up again or compare
  // bytes only.
  TSequencerTrack *A, *B;
  TTrackClip *C1, *C2;
  TPropertiesDialogs Dialogs;
  TDialogWindowsUi Windows;
};

struct TStepCase {
  const char* Name;
  int32_t Command;
  std::function<void(TSong&)> Prepare;  // answers, selection, the popup's targets
  // Empty means the caption is not checked.
  std::string Caption;                  // of the undo step
};

TEST(ArrangerCommands, EachCommandIsOneStepWhoseUndoRestoresTheBytes) {
  const TStepCase cases[] = {
      {"insert tracks", 1, [](TSong& s) { s.ui().QueueText("2"); s.Popup(s.A, nullptr); }, "Insert Track/s"},
      {"insert folder", 2, [](TSong& s) { s.Popup(s.B, nullptr); }, "Insert Folder"},
      {"delete track", 3, [](TSong& s) { s.Popup(s.A, nullptr); }, "Delete Track"},
      {"duplicate track", 4, [](TSong& s) { s.ui().QueueYesNo(true); s.Popup(s.A, nullptr); }, "Duplicate Track"},
      {"delete clip", 6, [](TSong& s) { s.Popup(s.A, s.C1); }, "Delete Clip"},
      {"split", 7, [](TSong& s) { s.Seq->SetPosition(false, 120); s.Popup(s.A, s.C1); }, "Split Clip"},
      {"new clip", 11,
       [](TSong& s) {
         s.ui().QueueDialog(TNewClipFields{1920, " Verse ", -1});
         s.Popup(s.B, nullptr);
       },
       "Insert New Clip"},
      {"clip properties", 13, [](TSong& s) { s.Popup(s.A, s.C1); }, "Edit Clip Properties"},
      {"merge", 18,
       [](TSong& s) {
         s.C1->SetSelected(true);
         s.C2->SetSelected(true);
         s.Popup(s.A, nullptr);
       },
       "Merge Clips"},
      {"reset offsets", 19,
       [](TSong& s) {
         // Without an offset and a shortened duration there would be nothing to reset, and the
         // check that the bytes change would fail.
         s.C1->SetStartOffset(10);
         s.C1->SetDuration(100);
         s.Popup(s.A, s.C1);
       },
       "Reset Clip Offsets"},
      {"unlink", 20,
       [](TSong& s) {
         // Two clips sharing one pattern are what makes C2 linked. A clip with a pattern of its
         // own gives the command nothing to do, as the cancelled cases below show.
         s.C2->SetPattern(s.C1->Pattern);
         s.Popup(s.A, s.C2);
       },
       "Unlink Clip"},
      {"markers", 14,
       [](TSong& s) {
         // The marker is added while the dialog is open, standing in for the user's edit, so it
         // has to end up in the command's single step.
         s.ui().QueueDialogEdit<TMarkersFields>([&s](TMarkersFields&) { AddMarker(480, "Verse", *s.Seq->Markers); });
         s.Popup(s.A, nullptr);
       },
       "Edit Markers"},
      {"meter keys", 15,
       [](TSong& s) {
         s.ui().QueueDialogEdit<TMeterKeysFields>([&s](TMeterKeysFields&) {
           // The edit takes the audio lock itself, since it changes the key list directly.
           TAudioLockGuard lock;
           s.Seq->MeterKeys->Add(new TMeterKeyEntry{5, 3, 4, 0});
         });
         s.Popup(s.A, nullptr);
       },
       "Edit Meter Keys"},
      {"remove offsets", 30,
       [](TSong& s) {
         s.C1->SetStartOffset(96);
         s.C1->SetSelected(true);
         s.Popup(s.A, s.C1);
       },
       "Remove Offsets"},
      {"delete clip sections", 52,
       [](TSong& s) {
         // This command gets no clicked track or clip; it works from the selected clip and the
         // time range 0 to 480.
         s.Master().SetTimeSelection(0, 480);
         s.C1->SetSelected(true);
         s.Popup(nullptr, nullptr);
       },
       ""},
  };
  for (const TStepCase& c : cases) {
    TSong s;
    c.Prepare(s);
    // Taken after Prepare, so offsets, shared patterns and selections set up there belong to the
    // state that undo must return to.
    const std::vector<uint8_t> before = s.Bytes();
    EXPECT_TRUE(s.Master().TrackCommand(c.Command)) << c.Name;
    ASSERT_EQ(s.Steps(), 1) << c.Name;
    if (!c.Caption.empty()) {
      EXPECT_EQ(s.Seq->UndoManager->GetStep(0)->Caption, c.Caption) << c.Name;
    }
    const std::vector<uint8_t> after = s.Bytes();
    // A command that changed nothing would pass the undo comparison without proving anything.
    EXPECT_NE(after, before) << c.Name;
    ASSERT_TRUE(s.Seq->Undo()) << c.Name;
    EXPECT_EQ(s.Bytes(), before) << c.Name;
    // Redo has to reproduce the result byte for byte, so anything the command creates must come
    // back with the same ids and order.
    ASSERT_TRUE(s.Seq->Redo()) << c.Name;
    EXPECT_EQ(s.Bytes(), after) << c.Name;
  }
}

// The kind is the number stored with the step, one per command, and is checked apart from the
// caption. One setup serves all commands: the text answers the track count for command 1, and the
// offset gives command 19 something to reset.
TEST(ArrangerCommands, UndoKindsOfTheTrackAndClipCommands) {
  const std::pair<int32_t, int16_t> cases[] = {{1, 41}, {2, 40}, {3, 39}, {4, 38}, {6, 36}, {13, 37}, {19, 51}};
  for (auto [command, kind] : cases) {
    TSong s;
    s.ui().QueueText("1");
    s.C1->SetStartOffset(10);
    s.Popup(s.A, s.C1);
    ASSERT_TRUE(s.Master().TrackCommand(command)) << command;
    ASSERT_EQ(s.Steps(), 1) << command;
    EXPECT_EQ(s.Seq->UndoManager->GetStep(0)->Kind, kind) << command;
  }
}

TEST(ArrangerCommands, DuringRecordingNothingChangesAndNoStepIsMade) {
  for (int32_t command : {1, 2, 3, 4, 6, 13, 19, 20}) {
    TSong s;
    // The shared pattern, the offset and the queued answers give the commands real work and a
    // positive answer, so a refusal comes from the recording state and not from lack of anything
    // to do.
    s.C2->SetPattern(s.C1->Pattern);
    s.C1->SetStartOffset(10);
    s.ui().QueueText("1");
    s.ui().QueueYesNo(true);
    s.Popup(s.A, s.C1);
    const std::vector<uint8_t> before = s.Bytes();
    // The flags are set directly, without starting playback, and cleared before the comparison so
    // that both byte copies are taken in the same transport state.
    s.Seq->Playing = 1;
    s.Seq->Recording = 1;
    EXPECT_FALSE(s.Master().TrackCommand(command)) << command;
    s.Seq->Playing = 0;
    s.Seq->Recording = 0;
    EXPECT_EQ(s.Steps(), 0) << command;
    EXPECT_EQ(s.Bytes(), before) << command;
  }
}

TEST(ArrangerCommands, CancelledOrPointlessCommandsLeaveNoStep) {
  struct TCase {
    const char* Name;
    int32_t Command;
    std::function<void(TSong&)> Prepare;
  };
  // An empty text counts as cancel, and so does a dialog for which no answer was queued, which is
  // why the new clip case prepares nothing.
  const TCase cases[] = {
      {"clip properties cancelled", 13, [](TSong& s) { s.Dialogs.Ok = false; }},
      {"unlink of a clip not linked", 20, [](TSong&) {}},
      {"insert tracks cancelled", 1, [](TSong& s) { s.ui().QueueText(""); }},
      {"new clip cancelled", 11, [](TSong&) {}},
      {"load clip cancelled", 17, [](TSong& s) { s.ui().QueueText(""); }},
      {"unknown command", 9, [](TSong&) {}},
      {"unknown command 99", 99, [](TSong&) {}},
  };
  for (const TCase& c : cases) {
    TSong s;
    s.Popup(s.A, s.C1);
    c.Prepare(s);
    const std::vector<uint8_t> before = s.Bytes();
    EXPECT_FALSE(s.Master().TrackCommand(c.Command)) << c.Name;
    EXPECT_EQ(s.Steps(), 0) << c.Name;
    EXPECT_EQ(s.Bytes(), before) << c.Name;
  }
}

// The guard must be entered before the dialog opens and left completely afterwards: nesting of at
// least 1 inside, 0 at the end. The offset of 24 comes from the handler in TSong and shows that
// the edit was kept.
TEST(ArrangerCommands, ClipPropertiesRunInsideTheEditGuard) {
  TSong s;
  s.Popup(s.A, s.C1);
  ASSERT_TRUE(s.Master().TrackCommand(13));
  EXPECT_GE(s.Dialogs.EditNestingSeen, 1);
  EXPECT_EQ(s.C1->StartOffset, 24);
  EXPECT_EQ(s.Seq->EditGuard->NestCount(), 0);
}

TEST(ArrangerCommands, CommandsWithoutTheirTargetDoNothing) {
  // Over empty space: no clip and no track.
  for (int32_t command : {2, 3, 4, 5, 6, 7, 8, 13, 16, 17, 18, 19, 20, 23, 24, 25, 30, 32, 47, 50, 53, 54, 56}) {
    TSong s;
    s.Popup(nullptr, nullptr);
    const std::vector<uint8_t> before = s.Bytes();
    EXPECT_FALSE(s.Master().TrackCommand(command)) << command;
    EXPECT_EQ(s.Steps(), 0) << command;
    EXPECT_EQ(s.Bytes(), before) << command;
  }
}

TEST(ArrangerCommands, TargetsGoneBetweenPopupAndCommandAreNotUsed) {
  TSong s;
  s.Popup(s.A, s.C1);
  ASSERT_TRUE(s.Master().TrackCommand(6));  // deletes the clicked clip
  EXPECT_EQ(s.Master().ClickedClip(), nullptr);
  // The second delete must find the target cleared; following the old pointer would touch a freed
  // clip. The step count stays at 1, so the refused commands did not open a step either.
  EXPECT_FALSE(s.Master().TrackCommand(6));
  EXPECT_FALSE(s.Master().TrackCommand(19));
  EXPECT_EQ(s.Steps(), 1);
  // Undo frees and reads back every object: the targets are forgotten with them.
  s.Popup(s.B, s.C2);
  ASSERT_TRUE(s.Seq->Undo());
  EXPECT_EQ(s.Master().ClickedTrack(), nullptr);
  EXPECT_EQ(s.Master().ClickedClip(), nullptr);
  EXPECT_FALSE(s.Master().TrackCommand(6));
  // An undone step still counts, because it is kept for redo.
  EXPECT_EQ(s.Steps(), 1);
  // So does a cleared song.
  TSequencerTrack* withClips = nullptr;
  // The undo replaced every object, so A and C1 are stale here. The track is found in the new tree
  // by its clips, which only the rebuilt A has.
  for (int i = 0; i < s.Seq->Tracks->Count(); ++i)
    if (s.Seq->Tracks->GetTrack(i)->ClipList.Count() > 0) withClips = s.Seq->Tracks->GetTrack(i);
  ASSERT_NE(withClips, nullptr);
  s.Popup(withClips, static_cast<TTrackClip*>(withClips->ClipList.Get(0)));
  ASSERT_NE(s.Master().ClickedClip(), nullptr);
  s.Master().Clear();
  EXPECT_EQ(s.Master().ClickedTrack(), nullptr);
  EXPECT_EQ(s.Master().ClickedClip(), nullptr);
  EXPECT_FALSE(s.Master().TrackCommand(3));
}

TEST(ArrangerCommands, InsertTrackCountsAndPlacement) {
  struct TCase {
    const char* Text;
    int Added;
    bool Refused;
  };
  // Counts below 1 and text that is no number become one track. 50 is the last count accepted; 51
  // is refused as a whole and not cut to 50.
  const TCase cases[] = {{"0", 1, false},  {"-3", 1, false}, {"abc", 1, false},
                         {"3", 3, false},  {"50", 50, false}, {"51", 0, true}};
  for (const TCase& c : cases) {
    TSong s;
    s.ui().QueueText(c.Text);
    s.Popup(nullptr, nullptr);
    const int before = s.Seq->Tracks->Count();
    EXPECT_EQ(s.Master().TrackCommand(1), !c.Refused) << c.Text;
    EXPECT_EQ(s.Seq->Tracks->Count() - before, c.Added) << c.Text;
    EXPECT_EQ(s.Steps(), c.Refused ? 0 : 1) << c.Text;
    if (c.Refused) {
      EXPECT_EQ(s.ui().Texts(HeadlessUiServices::TCallKind::Info).back(), "Max 50 tracks can be inserted at one time");
    }
  }
  // Over empty space: at the top of the root; over a track: above it.
  TSong s;
  s.ui().QueueText("1");
  s.Popup(nullptr, nullptr);
  ASSERT_TRUE(s.Master().TrackCommand(1));
  EXPECT_NE(s.Master().GetChild(0), s.B);
  EXPECT_EQ(s.Master().GetChild(1), s.B);  // the harness inserts each new track at the top
  s.ui().QueueText("2");
  s.Popup(s.A, nullptr);
  // The index is read before the command. Two tracks inserted above A push it down by two, while
  // insertion below would leave it unchanged.
  const int at = s.Master().Children.IndexOf(s.A);
  ASSERT_TRUE(s.Master().TrackCommand(1));
  EXPECT_EQ(s.Master().Children.IndexOf(s.A), at + 2);
}

TEST(ArrangerCommands, DuplicateWithoutClipsKeepsTheSettingsOnly) {
  for (bool withClips : {false, true}) {
    TSong s;
    s.A->SetMIDIChannel(9);
    s.A->SetName("Drums");
    // The yes/no answer decides whether the clips are copied too; the track's settings come along
    // either way.
    s.ui().QueueYesNo(withClips);
    s.Popup(s.A, nullptr);
    ASSERT_TRUE(s.Master().TrackCommand(4));
    const int at = s.Master().Children.IndexOf(s.A);
    // The copy goes directly below its original.
    auto* copy = static_cast<TSequencerTrack*>(s.Master().GetChild(at + 1));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, s.A);
    EXPECT_EQ(copy->MIDIChannel, 9);
    EXPECT_EQ(copy->Name, "Drums");
    EXPECT_EQ(copy->ClipList.Count(), withClips ? 2 : 0);
    if (withClips) {
      // The copies' clips get ids of their own.
      for (void* p : copy->ClipList.Raw()) {
        // Clip ids must stay unique in the song, so a copied clip may not keep the id of its
        // source.
        const int32_t id = static_cast<TTrackClip*>(p)->ClipId;
        EXPECT_NE(id, s.C1->ClipId);
        EXPECT_NE(id, s.C2->ClipId);
      }
    }
  }
}

TEST(ArrangerCommands, LoadClipFileAddsOneClipOnTheClickedTrack) {
  TSong s;
  const std::string file = s.Dir + "/riff.xclip";
  ASSERT_TRUE(s.C1->SaveToClipFile(file));
  // A missing file or a file that is no clip file: nothing, no step.
  std::ofstream(s.Dir + "/bad.xclip") << "not a clip";
  // The failure has to be noticed before a step is opened, so neither the missing nor the
  // unreadable file may leave a trace in the history or the bytes.
  for (const std::string& bad : {s.Dir + "/missing.xclip", s.Dir + "/bad.xclip"}) {
    const std::vector<uint8_t> now = s.Bytes();
    s.Popup(s.B, nullptr);
    EXPECT_FALSE(s.Master().LoadClipFile(bad, 0)) << bad;
    EXPECT_EQ(s.Bytes(), now) << bad;
    EXPECT_EQ(s.Steps(), 0) << bad;
  }
  s.Popup(s.B, nullptr);
  const std::vector<uint8_t> before = s.Bytes();
  ASSERT_TRUE(s.Master().LoadClipFile(file, 480));
  ASSERT_EQ(s.B->ClipList.Count(), 1);
  // The second argument of LoadClipFile is the position in ticks at which the clip starts,
  // whatever position it was saved from.
  EXPECT_EQ(static_cast<TTrackClip*>(s.B->ClipList.Get(0))->Start, 480);
  ASSERT_EQ(s.Steps(), 1);
  EXPECT_EQ(s.Seq->UndoManager->GetStep(0)->Kind, 48);
  ASSERT_TRUE(s.Seq->Undo());
  EXPECT_EQ(s.Bytes(), before);
}

TEST(ArrangerCommands, EditMenuItemsRunTheSongsEditCommands) {
  TSong s;
  s.Popup(nullptr, nullptr);
  // An odd range set beforehand, so that the start of 0 below proves Select All replaced it.
  // Selecting is no song edit and makes no step.
  s.Master().SetTimeSelection(5, 6);
  EXPECT_TRUE(s.Choose({"Edit", "Select All"}));
  EXPECT_TRUE(s.C1->Selected);
  EXPECT_TRUE(s.C2->Selected);
  EXPECT_EQ(s.Master().GetSelectionStart(), 0);
  EXPECT_EQ(s.Steps(), 0);
  // Shift right by a quarter: the selected events move in one step.
  s.Popup(nullptr, nullptr);
  const std::vector<uint8_t> before = s.Bytes();
  // C1's second note lies at 240; a quarter is 120 ticks, so it must end at 360.
  const int32_t second = s.C1->Pattern->GetEvent(1)->Time;
  EXPECT_TRUE(s.Choose({"Edit", "Shift Right", "Quarter"}));
  EXPECT_EQ(s.C1->Pattern->GetEvent(1)->Time, second + 120);
  ASSERT_EQ(s.Steps(), 1);
  ASSERT_TRUE(s.Seq->Undo());
  EXPECT_EQ(s.Bytes(), before);
}

// Each switch starts from a known value, so one command must turn it to the opposite. The toggles
// leave the undo history alone.
TEST(ArrangerCommands, SafeLoopAndViewTogglesFlip) {
  TSong s;
  s.Seq->SafeLoop = true;
  s.Master().ShowTrackList = 1;
  s.Master().AdjustOffsetsMode = 0;
  for (int32_t command : {31, 10, 21}) EXPECT_TRUE(s.Master().TrackCommand(command)) << command;
  EXPECT_FALSE(s.Seq->SafeLoop);
  EXPECT_EQ(s.Master().ShowTrackList, 0);
  EXPECT_EQ(s.Master().AdjustOffsetsMode, 1);
  EXPECT_EQ(s.Steps(), 0);
}

// The note dialog: the note moves inside the pattern's update bracket, so the
// list stays sorted and playback plays what the dialog set.
TEST(ArrangerCommands, ModifyNoteKeepsTheListSortedAndPlaybackFollows) {
  TSong s;
  TTrackClip* c = s.AddClip(s.B, 0, {{0, 60, 100, 40}, {96, 62, 100, 40}, {192, 64, 100, 40}});
  TEventRecord* first = c->Pattern->GetEvent(0);
  ASSERT_EQ(first->Data1, 60);
  const std::vector<uint8_t> before = s.Bytes();
  // Time 300 lies behind the other two notes at 96 and 192, so the first note has to become the
  // last. Left in its old place, it would break the ascending order that the loop below checks.
  s.ui().QueueDialogEdit<TNoteValuesFields>([](TNoteValuesFields& f) { f.Time = 300, f.Pitch = 67; });
  ASSERT_TRUE(ArrangementUi().ModifyNote(*s.Seq, *c, *first));
  for (int i = 1; i < c->Pattern->Count(); ++i)
    EXPECT_LE(c->Pattern->GetEvent(i - 1)->Time, c->Pattern->GetEvent(i)->Time) << i;
  ASSERT_EQ(s.Steps(), 1);
  const std::vector<uint8_t> after = s.Bytes();
  ASSERT_TRUE(s.Seq->Undo());
  EXPECT_EQ(s.Bytes(), before);
  ASSERT_TRUE(s.Seq->Redo());
  EXPECT_EQ(s.Bytes(), after);
  // Undo and redo read the song back: the track of channel 2 is found again.
  c = nullptr;
  for (int i = 0; i < s.Seq->Tracks->Count(); ++i)
    if (s.Seq->Tracks->GetTrack(i)->MIDIChannel == 1) c = static_cast<TTrackClip*>(s.Seq->Tracks->GetTrack(i)->ClipList.Get(0));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Pattern->GetEvent(c->Pattern->Count() - 1)->Data1, 67);
  s.Seq->SetPosition(false, 0);
  ASSERT_TRUE(s.Play());
  // The moved note ends at 300 + 40 = 340 ticks, well within the 432 rendered, so its note-off is
  // sent by playback and not by Stop.
  s.Synth.Render(1800, s.Engine);  // 1.8 s: 432 ticks at 120 BPM
  s.Seq->Stop();
  std::vector<int> ons, offs;
  for (const TSentMidi& m : s.Engine.Sent) {
    // Only channel nibble 1 is collected, which keeps the notes of track A out. A note-on with
    // velocity 0 counts as a note-off, as MIDI defines it.
    if ((m.Status() & 0xF0) == 0x90 && m.Data2() > 0 && (m.Status() & 0x0F) == 1) ons.push_back(m.Data1());
    if (((m.Status() & 0xF0) == 0x80 || ((m.Status() & 0xF0) == 0x90 && m.Data2() == 0)) && (m.Status() & 0x0F) == 1)
      offs.push_back(m.Data1());
  }
  // The old pitch 60 must be gone and 67 must sound last. One note-off per key shows that no note
  // hangs or is ended twice.
  EXPECT_EQ(ons, (std::vector<int>{62, 64, 67}));
  for (int key : {62, 64, 67}) EXPECT_EQ(std::count(offs.begin(), offs.end(), key), 1) << key;
}

TEST(ArrangerCommands, ModifyNoteCancelledChangesNothing) {
  TSong s;
  TEventRecord* first = s.C1->Pattern->GetEvent(0);
  const std::vector<uint8_t> before = s.Bytes();
  // No answer is queued, so the dialog counts as cancelled.
  EXPECT_FALSE(ArrangementUi().ModifyNote(*s.Seq, *s.C1, *first));
  EXPECT_EQ(s.Steps(), 0);
  EXPECT_EQ(s.Bytes(), before);
  // A note that is not in the clip's pattern is refused.
  TEventRecord stray;
  // An answer is ready this time, so the refusal can only come from the note not belonging to the
  // pattern.
  s.ui().QueueDialogEdit<TNoteValuesFields>([](TNoteValuesFields& f) { f.Pitch = 1; });
  EXPECT_FALSE(ArrangementUi().ModifyNote(*s.Seq, *s.C1, stray));
  EXPECT_EQ(s.Steps(), 0);
}

// Typed values the note cannot hold: a time before the pattern's start goes to
// the start, a duration below 1 becomes 1.
TEST(ArrangerCommands, ModifyNoteHoldsTimeToThePatternAndDurationToOne) {
  // The dialog takes the time in song ticks, while the note stores it relative to the pattern
  // start at 480: 600 becomes 120, and 479 would be -1 and is held at 0. The note begins at 48
  // with length 40, so each expected value differs from what was there before.
  struct Row { int64_t time; int32_t duration; int32_t wantTime; int32_t wantLength; };
  const Row rows[] = {{100, 0, 0, 1}, {479, -5, 0, 1}, {600, 1, 120, 1}, {480, 30, 0, 30}};
  for (const Row& r : rows) {
    TSong s;
    TTrackClip* c = s.AddClip(s.B, 480, {{48, 60, 100, 40}});
    ASSERT_EQ(c->PatternStart, 480);
    TEventRecord* note = c->Pattern->GetEvent(0);
    s.ui().QueueDialog(TNoteValuesFields{r.time, 60, 100, r.duration, 1});
    ASSERT_TRUE(ArrangementUi().ModifyNote(*s.Seq, *c, *note)) << r.time;
    EXPECT_EQ(note->Time, r.wantTime) << r.time;
    EXPECT_EQ(note->Length, r.wantLength) << r.duration;
  }
}

}  // namespace
