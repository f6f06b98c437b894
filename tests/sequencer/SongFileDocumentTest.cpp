#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "base/UiServices.h"
#include "sequencer/SongFileDocument.h"

namespace fs = std::filesystem;

namespace {

struct TDoc {
  fs::path Dir = fs::temp_directory_path() / ("zarvo_doc_" + std::to_string(::getpid()));
  TSongFileDocument Doc;
  TDoc() {
    fs::create_directories(Dir);
    Doc.DataFolder = Dir.string() + "/";
  }
  ~TDoc() { fs::remove_all(Dir); }
  std::string Path(const std::string& n) const { return (Dir / n).string(); }
};

}  // namespace

TEST(SongFileDocument, NewSongDefaults) {
  ScopedHeadlessUi ui;
  TDoc d;
  EXPECT_TRUE(d.Doc.NewSong(false));
  const TSongFileData& s = d.Doc.Song;
  EXPECT_EQ(s.Tpqn, 120);
  ASSERT_EQ(s.Tempos.Count(), 1);
  EXPECT_EQ(s.Tempos.GetEvent(0)->Data1, 10000);
  EXPECT_EQ(s.Tempos.GetEvent(0)->Time, 0);
  ASSERT_EQ(s.MeterKeys.Count(), 1);
  EXPECT_EQ(s.MeterKeys.GetEntry(0)->Numerator, 4);
  EXPECT_EQ(s.LoopStart, 0);
  EXPECT_EQ(s.LoopEnd, 479);
  EXPECT_FALSE(s.LoopOn);
  EXPECT_EQ(s.FileName, "Untitled");
  EXPECT_TRUE(d.Doc.Untitled);
  EXPECT_FALSE(s.Modified);
}

TEST(SongFileDocument, SaveQuestionOpenAndAutosave) {
  ScopedHeadlessUi ui;
  TDoc d;
  d.Doc.NewSong(false);
  d.Doc.Song.Modified = true;
  ui->QueueYesNoCancel(TUiAnswer::Cancel);
  EXPECT_FALSE(d.Doc.NewSong(false));  // cancelled: nothing happens
  EXPECT_TRUE(d.Doc.Song.Modified);

  // Yes on an untitled song asks for a name and saves there.
  ui->QueueYesNoCancel(TUiAnswer::Yes);
  ui->QueueText(d.Path("first.cmw"));
  EXPECT_TRUE(d.Doc.QuerySave());
  EXPECT_TRUE(fs::exists(d.Path("first.cmc")));  // a bundle is never written
  EXPECT_EQ(d.Doc.Song.FileName, d.Path("first.cmc"));
  EXPECT_FALSE(d.Doc.Untitled);

  // Autosave copies leave the name and the modified flag alone.
  d.Doc.Song.Modified = true;
  EXPECT_TRUE(d.Doc.Autosave(true));
  EXPECT_TRUE(fs::exists(d.Path("Autosave/autosave.cmc")));
  EXPECT_TRUE(fs::exists(d.Path("Autosave first.cmc")));
  EXPECT_EQ(d.Doc.Song.FileName, d.Path("first.cmc"));
  EXPECT_TRUE(d.Doc.Song.Modified);

  // A missing file changes nothing; a good one loads titled and unmodified.
  ui->QueueYesNoCancel(TUiAnswer::No);
  EXPECT_FALSE(d.Doc.OpenProject(d.Path("missing.cmc")));
  d.Doc.Song.Tpqn = 480;
  EXPECT_TRUE(d.Doc.OpenProject(d.Path("first.cmc")));
  EXPECT_EQ(d.Doc.Song.Tpqn, 120);
  EXPECT_FALSE(d.Doc.Song.Modified);
  EXPECT_FALSE(d.Doc.Untitled);

  // A failed save keeps the song modified.
  d.Doc.Song.Modified = true;
  d.Doc.Song.FileName = d.Path("no/such/folder/x.cmc");
  EXPECT_FALSE(d.Doc.Save());
  EXPECT_TRUE(d.Doc.Song.Modified);
}
