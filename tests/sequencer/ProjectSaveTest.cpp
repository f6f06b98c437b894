// Save As naming, the save question around a failed open, and what a failed
// project save tells the user; on a real filesystem.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "SeqTestSupport.h"
#include "base/MidiStatus.h"
#include "base/UiServices.h"
#include "sequencer/ProjectFile.h"
#include "sequencer/SequencerSongFile.h"
#include "sequencer/SongFileDocument.h"
#include "song/EventRecord.h"
#include "support/FileFaults.h"

namespace fs = std::filesystem;
using namespace filefaults;

namespace {

// Runs project saves and opens in a scratch folder and judges the outcome by the files on disk.
// Answers to dialogs are queued on a headless UI before the call that will ask for them, and the
// calls it recorded are read afterwards. Written files are told apart by their first bytes, not
// their names, so a MIDI export stored under a project name, or the reverse, fails the check.
bool IsProjectFile(const std::string& f) { return Slurp(f).rfind("KVRMSONG", 0) == 0; }
bool IsMidiFile(const std::string& f) { return Slurp(f).rfind("MThd", 0) == 0; }

// An untitled song marked as changed. Dir comes before Doc because members are built in order and
// destroyed in reverse: the folder exists before Doc points at it and outlasts it.
struct TDocument {
  TScratchDir Dir;
  TSongFileDocument Doc;
  TDocument() {
    Doc.DataFolder = Dir.Path + "/";
    Doc.NewSong(false);
    Doc.Song.Modified = true;
  }
};

}  // namespace

TEST(ProjectSave, SaveAsNames) {
  struct TCase {
    const char* typed;
    const char* written;
    bool midi;
  };
  // Only known extensions count: the .0 of Live 2.0 and .txt stay part of the name and get .cmc
  // appended, while .cmw is replaced. Upper case does not change the choice and is kept in the
  // name.
  for (TCase c : {TCase{"Live 2.0", "Live 2.0.cmc", false}, TCase{"song", "song.cmc", false},
                  TCase{"Song.CMC", "Song.CMC", false}, TCase{"old.cmw", "old.cmc", false},
                  TCase{"notes.txt", "notes.txt.cmc", false}, TCase{"theme.mid", "theme.mid", true},
                  TCase{"Theme.MIDI", "Theme.MIDI", true}}) {
    std::string name = c.typed;
    bool midi = false;
    SaveAsProjectName(name, midi);
    EXPECT_EQ(name, c.written) << c.typed;
    EXPECT_EQ(midi, c.midi) << c.typed;
  }
}

TEST(ProjectSave, DocumentSaveAsWithoutExtensionCanBeReopened) {
  ScopedHeadlessUi ui;
  TDocument d;
  ui->QueueText(d.Dir / "Live 2.0");
  ASSERT_TRUE(d.Doc.SaveTo(1));
  EXPECT_EQ(d.Doc.Song.FileName, d.Dir / "Live 2.0.cmc");
  EXPECT_TRUE(IsProjectFile(d.Dir / "Live 2.0.cmc"));
  EXPECT_FALSE(fs::exists(d.Dir / "Live 2.0"));
  EXPECT_TRUE(d.Doc.OpenProject(d.Dir / "Live 2.0.cmc"));
}

TEST(ProjectSave, DocumentSaveAsMidiNameExportsAndKeepsTheSongUnsaved) {
  ScopedHeadlessUi ui;
  TDocument d;
  ui->QueueText(d.Dir / "theme.mid");
  // An export is not a save: the call returns false although the file is written, and the song
  // keeps its name and its changed flag.
  EXPECT_FALSE(d.Doc.SaveTo(1));
  EXPECT_TRUE(IsMidiFile(d.Dir / "theme.mid"));
  EXPECT_EQ(d.Doc.Song.FileName, "Untitled");
  EXPECT_TRUE(d.Doc.Song.Modified);
  EXPECT_TRUE(d.Doc.Untitled);
}

TEST(ProjectSave, SequencerSaveAsMidiNameExportsAndNoNameGetsCmc) {
  TScratchDir dir;
  TSongHarness song;
  TSequencerTrack* t = song.AddTrack(ttMidi, 1, 0);
  song.AddClip(t, 0, {{0, 60, 100, 48}});
  InstallSequencerSaveHandler(*song.Seq);
  song.Seq->Untitled = 1;
  song.Seq->Modified = 1;
  // These bytes lack the MThd start, so the check after the save passes only if the export
  // replaced them.
  Spit(dir / "theme.mid", "user's own");
  song.Ui->QueueText(dir / "theme.mid");
  EXPECT_FALSE(song.Seq->SaveTo(true));
  EXPECT_TRUE(IsMidiFile(dir / "theme.mid"));
  EXPECT_EQ(song.Seq->Untitled, 1);

  song.Ui->QueueText(dir / "Live 2.0");
  ASSERT_TRUE(song.Seq->SaveTo(true));
  EXPECT_TRUE(IsProjectFile(dir / "Live 2.0.cmc"));
  EXPECT_EQ(song.Seq->FileName, dir / "Live 2.0.cmc");
}

// "No" to the save question, then an open that fails: the song keeps its
// flags, so a later Save still asks for a name instead of writing "Untitled".
TEST(ProjectSave, FailedOpenKeepsTheSaveQuestionAndTheUntitledFlag) {
  ScopedHeadlessUi ui;
  TDocument d;
  EXPECT_FALSE(d.Doc.OpenProject(d.Dir / "missing.cmc"));
  ASSERT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 1u);
  EXPECT_NE(ui->Texts(HeadlessUiServices::TCallKind::Error)[0].find(d.Dir / "missing.cmc"), std::string::npos);

  Spit(d.Dir / "broken.cmc", "not a project");
  ui->QueueYesNoCancel(TUiAnswer::No);
  EXPECT_FALSE(d.Doc.OpenProject(d.Dir / "broken.cmc"));
  EXPECT_TRUE(d.Doc.Untitled);
  EXPECT_TRUE(d.Doc.Song.Modified);

  // Save has to ask here because the failed open left Untitled set; the one file dialog counted
  // below shows that it did.
  ui->QueueText(d.Dir / "named.cmc");
  EXPECT_TRUE(d.Doc.Save());
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::SaveFile), 1u);
  EXPECT_TRUE(IsProjectFile(d.Dir / "named.cmc"));
  EXPECT_FALSE(fs::exists("Untitled"));
  EXPECT_FALSE(fs::exists(d.Dir / "Untitled"));
}

TEST(ProjectSave, WriteProtectedProjectKeepsItsMessageWithFileAndReason) {
  ScopedHeadlessUi ui;
  TDocument d;
  std::string file = d.Dir / "song.cmc";
  Spit(file, "old");
  ::chmod(file.c_str(), 0444);
  EXPECT_FALSE(SaveProject(d.Doc.Song, file, true));
  EXPECT_EQ(Slurp(file), "old");
  auto errors = ui->Texts(HeadlessUiServices::TCallKind::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("EFOpenError - probably this file is write protected ?\n", 0), 0u) << errors[0];
  EXPECT_NE(errors[0].find(file), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find(std::strerror(EACCES)), std::string::npos) << errors[0];
}

// A full disk met in the song's notes, and met by the compressor while the
// events are still being written (a song of many events).
TEST(ProjectSave, FullDiskSaysSoWithFileAndReason) {
  const std::function<void(TSongFileData&)> fills[] = {
      [](TSongFileData& song) {
        for (int i = 0; i < 3000; ++i) {
          // The changing number keeps the entries from being identical; 3000 of them give over
          // 120,000 bytes of notes against a limit of 1024.
          std::string text = "filler text that does not pack away well " + std::to_string(i * 7919);
          song.Project.Notes.insert(song.Project.Notes.end(), text.begin(), text.end());
        }
      },
      [](TSongFileData& song) {
        auto track = std::make_unique<TSongFileTrack>();
        track->Number = 1;
        TSongFileClip c;
        uint32_t seed = 7;
        for (int32_t i = 0; i < 300000; ++i) {
          // Unsigned arithmetic wraps, so the fixed seed gives the same scattered values on each
          // run. The first step turns 7 into 1025555898, whose top seven bits give Data1 30 and
          // whose bits 9 to 15 give Data2 94; both stay within 0 to 127.
          seed = seed * 1664525u + 1013904223u;
          TEventRecord* e = NewEvent();
          e->EventType = midi::kControlChange;
          e->Time = i * 3;
          e->Data1 = static_cast<int32_t>(seed >> 25);
          e->Data2 = static_cast<int32_t>(seed >> 9 & 127);
          c.Events->Raw().push_back(e);
        }
        track->Clips.push_back(std::move(c));
        song.Tracks.push_back(std::move(track));
      },
  };
  for (const auto& fill : fills) {
    TDocument d;
    std::string file = d.Dir / "song.cmc";
    Spit(file, "old");
    fill(d.Doc.Song);
    std::string error = RunWithFileSizeLimit(1024, [&] {
      ScopedHeadlessUi ui;
      SaveProject(d.Doc.Song, file, true);
      auto errors = ui->Texts(HeadlessUiServices::TCallKind::Error);
      // The placeholder holds neither the path nor the reason, so a save that reported nothing
      // fails the checks below.
      return errors.empty() ? std::string("<none>") : errors[0];
    });
    EXPECT_EQ(error.find("write protected"), std::string::npos) << error;
    EXPECT_NE(error.find(file), std::string::npos) << error;
    // A write past the file size limit gives EFBIG, which takes the place of a full disk here.
    EXPECT_NE(error.find(std::strerror(EFBIG)), std::string::npos) << error;
    EXPECT_EQ(Slurp(file), "old");
    // Only song.cmc may remain, so a failed save must not leave a partial file beside it.
    EXPECT_EQ(d.Dir.Names().size(), 1u);
  }
}
