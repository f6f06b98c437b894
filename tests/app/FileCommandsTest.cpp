// The main window's file commands on the started system's project.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "StartedSystem.h"
#include "app/FileCommands.h"
#include "app/Project.h"
#include "app/ProjectList.h"
#include "arrangement/EditGuard.h"
#include "arrangement/TrackMaster.h"
#include "audio/AudioTestSupport.h"
#include "song/SongAudioPool.h"
#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "base/UndoManager.h"
#include "engine/AudioLock.h"
#include "sequencer/MidiExportChoice.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SequencerSongFile.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "song/TrackList.h"
#include "support/FileFaults.h"

namespace fs = std::filesystem;

namespace {

// The two refusals differ in playback: saving and exporting answer with the first, making a
// project from a folder with the second.
const char* const kNotWhileRecording = "That command is not available during sync or recording ...";
const char* const kNotWhilePlaying = "That command is not available during playback, sync or recording ...";

// The temporary stream closes at the end of the statement, so the file is complete on return. Its
// one letter makes it exist without being valid content of any kind.
void Touch(const std::string& path) { std::ofstream(path) << "x"; }

// Writes a real mono 16-bit file that the importer can read; 4410 frames at 44100 Hz last a tenth
// of a second.
void WriteTone(const std::string& path, int frames) {
  audiotest::WriteBytes(path, audiotest::PcmWave16(audiotest::Sine16(frames, 1, 440, 44100), 1, 44100));
}

// Sums over all tracks, so a check on undo need not know which track lost its clip.
int ClipCount(TSequencer& seq) {
  int n = 0;
  for (int t = 0; t < seq.Tracks->Count(); ++t) n += seq.Tracks->GetTrack(t)->ClipList.Count();
  return n;
}

// The started system's project with a fresh headless UI.
class FileCommandsTest : public ::testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse: the system starts with its folder
  // and interface in place and is gone before either of them.
  TProgramHome home;
  ScopedHeadlessUi ui;
  TStartedSystem sys;
  TCustomDeltaProject* project = nullptr;
  TSequencer* seq = nullptr;

  // A failed ASSERT here skips the test body and may leave seq null, which TearDown allows for.
  void SetUp() override {
    ASSERT_TRUE(sys.Started);
    ASSERT_TRUE(GlobalProjects && GlobalProjects->Count() == 1);
    project = dynamic_cast<TCustomDeltaProject*>(GlobalProjects->Get(0));
    ASSERT_NE(project, nullptr);
    seq = project->Sequencer();
  }
  void TearDown() override {
    // TearDown runs even when SetUp stopped early, with seq still null. Otherwise the flags that
    // tests set by hand are cleared before sys is destroyed.
    if (seq) {
      seq->Recording = 0;
      seq->Modified = 0;
    }
    // Has to happen here, while sys and ui still exist; they are destroyed after TearDown.
    DeliverPostsToGui();
  }
  // The result has no trailing slash, so callers add one before a file name. A folder that already
  // exists is no error.
  std::string Folder(const std::string& name) {
    const std::string f = home.Path + name;
    fs::create_directories(f);
    return f;
  }
};

}  // namespace

TEST(OpenKind, ByExtensionInAnyLetterCase) {
  struct TCase {
    const char* Name;
    TOpenKind Kind;
  };
  // None of these files exist: the name alone decides. Only the last extension counts, so
  // "a.cmc.bak" is nothing to open, and ".wav" is a name without an extension.
  const TCase cases[] = {
      {"/songs/a.cmc", TOpenKind::Project},   {"/songs/OLD.CMW", TOpenKind::Project},
      {"/m/take.MID", TOpenKind::MidiFile},   {"/m/x.Rmi", TOpenKind::MidiFile},
      {"/w/a.wav", TOpenKind::AudioFile},     {"/w/B.WAV", TOpenKind::AudioFile},
      {"/w/c.aiff", TOpenKind::AudioFile},    {"/w/d.mat5", TOpenKind::AudioFile},
      {"/w/e.ogg", TOpenKind::AudioFile},     {"/b/kit.wbf", TOpenKind::SamplerBank},
      {"/d/pad.SCD", TOpenKind::Design},      {"/t/notes.txt", TOpenKind::None},
      {"", TOpenKind::None},                  {"/t/noextension", TOpenKind::None},
      {"/t/a.cmc.bak", TOpenKind::None},      {"song one.cmc two", TOpenKind::None},
      {"/t/my song.cmc", TOpenKind::Project}, {"/t/.wav", TOpenKind::None},
  };
  for (const TCase& c : cases) EXPECT_EQ(OpenKindOf(c.Name), c.Kind) << c.Name;
}

// Root writes anywhere: the check runs as an unprivileged user, for whom "ro" is truly read-only.
TEST(SaveAsProposal, UnwritableSourceFolderProposesTheProjectsFolder) {
  filefaults::TScratchDir dir;
  ::chmod(dir.Path.c_str(), 0755);
  // Both folders are made while the scratch folder is still writable to this process; the modes
  // set next decide what the unprivileged user may do in them.
  fs::create_directories(dir / "rw");
  fs::create_directories(dir / "ro");
  ::chmod((dir / "rw").c_str(), 0777);
  ::chmod((dir / "ro").c_str(), 0555);
  // This folder is never created, because the proposal only builds a name. For ro/song.MID it
  // keeps the stem "song", swaps the extension for .cmc and moves to this folder.
  const std::string projects = dir / "Projects";
  const struct {
    std::string Source, Projects, Proposed;
  } cases[] = {
      {dir / "rw/song.mid", projects, dir / "rw/song.cmc"},
      {dir / "ro/song.MID", projects, projects + "/song.cmc"},
      {dir / "ro/song.mid", "", dir / "ro/song.cmc"},  // no projects folder: the name stays
  };
  for (const auto& c : cases) {
    const std::string got = filefaults::RunAsNobody([&] { return ProposedSongFileName(c.Source, c.Projects); });
    EXPECT_EQ(got, c.Proposed) << c.Source;
  }
}

TEST(ReopenList, ListsOnlyExistingSongFilesInHistoryOrder) {
  TProgramHome home;
  const std::string p = home.Path;
  for (const char* f : {"a.cmc", "B.CMW", "c.Cmc", "notes.txt", "tune.mid"}) Touch(p + f);
  // A directory with a song's extension: existing under the right name is not enough, it must be a
  // file.
  fs::create_directories(p + "folder.cmc");
  // The order c, B, a is not alphabetical, so a sorted result would fail. One entry is missing on
  // disk, and two exist but are no songs.
  const std::vector<std::string> history = {p + "c.Cmc",       p + "gone.cmc", p + "notes.txt", p + "B.CMW",
                                            p + "folder.cmc", p + "tune.mid", p + "a.cmc"};
  EXPECT_EQ(ReopenableSongs(history), (std::vector<std::string>{p + "c.Cmc", p + "B.CMW", p + "a.cmc"}));
  EXPECT_TRUE(ReopenableSongs({}).empty());
}

// Three WAV files make three audio-channel tracks with one clip each, each
// clip its own undo step, the loop on and the edit guard closed again.
TEST_F(FileCommandsTest, ProjectFromWavFolderMakesOneTrackAndOneStepPerFile) {
  const std::string folder = Folder("Drums");
  WriteTone(folder + "/kick.wav", 4410);
  WriteTone(folder + "/snare.wav", 8820);
  // The capital extension must be matched too, while readme.txt is passed over: three files, not
  // four.
  WriteTone(folder + "/HAT.WAV", 2205);
  Touch(folder + "/readme.txt");
  // Switched off first, so that the check for LoopOn below proves the command turned it on.
  seq->SetLoopOn(false);
  // Start-up may already have left steps, so the count below is taken relative to this one.
  const int undoBefore = seq->UndoManager->Count();
  ui->QueueText(folder);
  TFileCommands commands(*project);
  // The queued folder answers the chooser. The 400 is the height shared out among the rows: 608 /
  // 3 = 202.67, which gives the 203 checked below.
  ASSERT_EQ(commands.CreateProjectFromWavFolder(400), 3);

  ASSERT_EQ(seq->Tracks->Count(), 3);
  std::vector<std::string> names;
  for (int t = 0; t < 3; ++t) {
    TSequencerTrack* track = seq->Tracks->GetTrack(t);
    ASSERT_EQ(track->ClipList.Count(), 1);
    TTrackClip* clip = track->ClipList.GetClip(0);
    // All clips start at 0, each on its own track, so the files sound together and not one after
    // another.
    EXPECT_EQ(clip->Start, 0);
    EXPECT_TRUE(clip->Selected);
    EXPECT_EQ(track->RowHeight, 203);  // 400 x 1.52 / 3, rounded
    EXPECT_TRUE(track->IsAudioChannelTrack()) << t;
    names.push_back(clip->Pattern->Name);
  }
  // Tracks may come in any folder order, so the names are sorted before comparing. Capitals sort
  // first, which puts HAT.WAV ahead of kick.wav.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"HAT.WAV", "kick.wav", "snare.wav"}));
  EXPECT_EQ(seq->AudioFiles->Count(), 3);
  EXPECT_TRUE(seq->LoopOn);
  EXPECT_EQ(seq->EditGuard->NestCount(), 0);
  // The song is named after the folder and placed inside it: Drums gives Drums/Drums.cmc.
  EXPECT_EQ(seq->FileName, folder + "/Drums.cmc");
  EXPECT_EQ(seq->WavFolder, folder);
  EXPECT_TRUE(seq->Modified);
  // Every clip ended its own step: undo takes them back one at a time.
  ASSERT_EQ(seq->UndoManager->Count(), undoBefore + 3);
  EXPECT_EQ(seq->UndoManager->GetStep(seq->UndoManager->Count() - 1)->Caption, "Insert Audio Clip");
  // One undo takes back the last clip only, leaving 2 of 3.
  ASSERT_TRUE(seq->Undo());
  EXPECT_EQ(ClipCount(*seq), 2);
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 0u);
}

// A cancelled chooser, a folder without WAV files and a refusal leave the song alone.
TEST_F(FileCommandsTest, ProjectFromWavFolderWithoutFilesChangesNothing) {
  const std::string empty = Folder("Empty");
  Touch(empty + "/notes.txt");
  // A successful run would replace this name, so finding it unchanged shows that the command
  // stopped in time.
  seq->FileName = home.Path + "kept.cmc";
  TFileCommands commands(*project);
  struct TCase {
    const char* Name;
    std::string Answer;
    bool Recording;
    const char* Info;
  };
  const TCase cases[] = {{"cancelled", "", false, nullptr},
                         {"no wav", empty, false, nullptr},
                         {"recording", empty, true, kNotWhilePlaying}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Drops the calls of the row before, so the counts below belong to this row alone.
    ui->Clear();
    ui->QueueText(c.Answer);
    seq->Recording = c.Recording ? 1 : 0;
    EXPECT_EQ(commands.CreateProjectFromWavFolder(400), 0);
    // Reset at once, so that no later row or check runs with the recording flag on.
    seq->Recording = 0;
    EXPECT_EQ(seq->FileName, home.Path + "kept.cmc");
    EXPECT_EQ(seq->Tracks->Count(), 0);
    EXPECT_EQ(seq->EditGuard->NestCount(), 0);
    // While recording, the refusal comes before the chooser, so no folder is asked for. The other
    // rows ask once and then end without a message.
    EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Folder), c.Recording ? 0u : 1u);
    EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Info),
              c.Info ? std::vector<std::string>{c.Info} : std::vector<std::string>{});
  }
}

// Files that cannot be read are reported and the song stays as it was.
TEST_F(FileCommandsTest, UnreadableFilesAreReportedAndChangeNothing) {
  // Each of these files has an extension the program opens but content its reader must reject, so
  // the failure comes from the reader and not from the choice by name.
  const std::string bad = home.Path + "bad.MID";
  std::ofstream(bad) << "not a midi file";
  const std::string wrongSong = home.Path + "broken.cmc";
  std::ofstream(wrongSong) << "not a song";
  const std::string noWave = home.Path + "noise.wav";
  std::ofstream(noWave) << "RIFF but not a wave";
  const std::string noBank = home.Path + "kit.wbf";
  std::ofstream(noBank) << "no bank";
  // A known name and a cleared Untitled flag make it visible if a failed load has already reset
  // part of the song.
  seq->FileName = home.Path + "kept.cmc";
  seq->Untitled = 0;
  TFileCommands commands(*project);
  for (const std::string& name :
       {bad, wrongSong, noWave, noBank, home.Path + "missing.cmc", home.Path + "missing.wav"}) {
    SCOPED_TRACE(name);
    ui->Clear();
    // The result tells what was opened, not what the name suggests: kit.wbf counts as a sampler
    // bank by name, yet a failed read returns None.
    EXPECT_EQ(commands.OpenByExtension(name), TOpenKind::None);
    EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 1u);
    EXPECT_EQ(seq->FileName, home.Path + "kept.cmc");
    EXPECT_EQ(seq->Untitled, 0);
    // A rejected wave file must not stay behind in the pool.
    EXPECT_EQ(seq->AudioFiles->Count(), 0);
    EXPECT_EQ(seq->Modified, 0);
  }
  // A text file is nothing the program opens: no message either.
  ui->Clear();
  // This file does not exist either, but unlike missing.cmc its extension ends the matter before
  // anything is read.
  EXPECT_EQ(commands.OpenByExtension(home.Path + "notes.txt"), TOpenKind::None);
  EXPECT_TRUE(ui->Calls().empty());
}

// Replacing a changed song asks first; Cancel keeps it, No lets it go.
TEST_F(FileCommandsTest, NewSongAsksAboutUnsavedChanges) {
  TFileCommands commands(*project);
  // One track is enough to tell the kept song from a new one, which has none.
  seq->TrackMaster->InsertTrackAt(seq->TrackMaster.get());
  // Set by hand, so the question does not depend on whether inserting a track marks the song as
  // changed.
  seq->Modified = 1;
  ui->QueueYesNoCancel(TUiAnswer::Cancel);
  EXPECT_FALSE(commands.NewSong());
  EXPECT_EQ(seq->Tracks->Count(), 1);
  // Cancel left the song marked as changed, so the second attempt asks again; that makes the two
  // questions counted below.
  ui->QueueYesNoCancel(TUiAnswer::No);
  EXPECT_TRUE(commands.NewSong());
  EXPECT_EQ(seq->Tracks->Count(), 0);
  EXPECT_EQ(seq->Modified, 0);
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::YesNoCancel), 2u);
}

TEST_F(FileCommandsTest, SaveAndExportsAreRefusedWhileRecording) {
  TFileCommands commands(*project);
  seq->Recording = 1;
  EXPECT_FALSE(commands.Save());
  EXPECT_FALSE(commands.ExportMidiDialog());
  EXPECT_FALSE(commands.ExportAudio());
  EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Info),
            (std::vector<std::string>(3, kNotWhileRecording)));
  // The refusal must come before any file chooser or options dialog opens.
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::SaveFile), 0u);
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Dialog), 0u);
}

// The one-step MP3 export asks before its guard: No ends it, Yes meets the guard.
TEST_F(FileCommandsTest, Mp3ExportAsksBeforeItsGuard) {
  TFileCommands commands(*project);
  seq->Recording = 1;
  // The calls are compared by position below, so anything recorded earlier has to go.
  ui->Clear();
  ui->QueueYesNo(false);
  EXPECT_FALSE(commands.ExportSelectionToMp3());
  // Recording is still on: this time the answer lets the command go on to the guard, which then
  // refuses.
  ui->QueueYesNo(true);
  int busyCalls = 0;
  EXPECT_FALSE(commands.ExportSelectionToMp3([&](bool) { ++busyCalls; }));
  EXPECT_EQ(busyCalls, 0);  // a refusal never makes the window busy
  const std::vector<HeadlessUiServices::TCall> calls = ui->Calls();
  // Three calls, not four: the first No ended the command without a refusal message.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].Kind, HeadlessUiServices::TCallKind::Confirm);
  EXPECT_EQ(calls[0].Text, "Create MP3 file ?");
  EXPECT_EQ(calls[1].Kind, HeadlessUiServices::TCallKind::Confirm);
  EXPECT_EQ(calls[2].Kind, HeadlessUiServices::TCallKind::Info);
  EXPECT_EQ(calls[2].Text, kNotWhileRecording);
}

// File › Export MIDI asks how the tracks are written: one track per channel
// or the tracks as they are. Both files import back with the same notes; the
// answer is remembered and Cancel writes nothing.
TEST_F(FileCommandsTest, MidiExportAsksPerChannelOrAsTheyAre) {
  // Adds a MIDI track with one pattern and one clip at tick 0. Each pair is a tick and a key,
  // stored as a note-on (0x90) with velocity 90 and length 60.
  auto addTrack = [&](int16_t channel, std::initializer_list<std::pair<int32_t, int>> notes) {
    TSequencerTrack* t = seq->TrackMaster->InsertTrackAt(seq->TrackMaster.get());
    t->SetTrackType(ttMidi);
    t->SetPort(1);
    t->SetMIDIChannel(channel);
    TPattern* p = seq->TrackMaster->Patterns.NewPattern(-1);
    for (auto [tick, key] : notes) {
      TEventRecord* e = NewEvent();
      e->Time = tick;
      e->EventType = 0x90;
      e->Data1 = key;
      e->Data2 = 90;
      e->Length = 60;
      p->AddSorted(e);
    }
    // Called once after the last note is in, and before a clip takes the pattern.
    p->NotesChanged();
    TTrackClip* c = t->AddClip();
    c->SetPattern(p);
    c->SetPatternStart(0);
  };
  // Channel 0 is used by two tracks, so writing per channel has to merge them, while writing the
  // tracks as they are must keep all three.
  addTrack(0, {{0, 60}, {240, 62}});
  addTrack(1, {{120, 48}});
  addTrack(0, {{480, 64}});
  // Every note of the song as (song tick, channel, key).
  auto notes = [](TSequencer& s) {
    std::vector<std::tuple<int64_t, int, int>> out;
    for (int i = 0; i < s.Tracks->Count(); ++i) {
      TSequencerTrack* t = s.Tracks->GetTrack(i);
      for (int k = 0; k < t->ClipList.Count(); ++k) {
        TTrackClip* c = t->ClipList.GetClip(k);
        // The test for a pattern is part of the loop condition, so a clip without one adds
        // nothing.
        for (int n = 0; c->Pattern && n < c->Pattern->Count(); ++n)
          if (const TEventRecord* e = c->Pattern->GetEvent(n); (e->EventType & 0xF0) == 0x90)
            out.emplace_back(c->PatternStart + e->Time, t->MIDIChannel, e->Data1);
      }
    }
    // Merging moves notes to other tracks and so changes the order in which they are collected;
    // sorted lists compare equal regardless of that.
    std::sort(out.begin(), out.end());
    return out;
  };
  const auto before = notes(*seq);
  ASSERT_EQ(before.size(), 4u);
  struct TCase {
    int32_t Answer;
    int Tracks;  // sequencer tracks after the import
  } cases[] = {{0, 16}, {1, 3}};
  // Answer 0 gives a track for each of the 16 MIDI channels, even though only two hold notes.
  // Answer 1 gives back the three tracks.
  TFileCommands commands(*project);
  for (const TCase& c : cases) {
    const std::string name = home.Path + "export" + std::to_string(c.Answer) + ".mid";
    ui->QueueText(name);
    ui->QueueDialog(TExportMidiFields{c.Answer});
    ASSERT_TRUE(commands.ExportMidiDialog()) << c.Answer;
    // The fallback of -1 is neither answer, so a choice that was not stored fails here.
    EXPECT_EQ(ReadGlobalInt("MIDIEXPORT", "EXPORT_TRACKS_TYPE", -1), c.Answer);
    // The import goes into a separate sequencer, so the song stays intact for the next answer.
    TSequencer copy;
    ImportMidiIntoSequencer(name, copy);
    EXPECT_EQ(copy.Tracks->Count(), c.Tracks) << c.Answer;
    EXPECT_EQ(notes(copy), before) << c.Answer;
  }
  // A file name is queued as well, so only the cancelled dialog can be the reason that no file
  // appears.
  ui->QueueText(home.Path + "cancelled.mid");
  ui->QueueDialogCancel<TExportMidiFields>();
  EXPECT_FALSE(commands.ExportMidiDialog());
  EXPECT_FALSE(fs::exists(home.Path + "cancelled.mid"));
}
