/*
 * Runs the batch program through the shell and judges it by exit code, stdout and stderr.
 * TBatchHome points ZARVO_HOME into a temporary folder and hands each command to RunShell, which
 * returns the output and the code. One test takes a MIDI file to a .cmc song and back, comparing
 * the info text at each stage before midicsv reads the result. The other passes missing, broken
 * and unsupported files and expects a one-line error.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Code stays -1 when the shell could not be started, and is also -1 when the command did not exit
// normally.
struct TRun {
  int Code = -1;
  std::string Out;
};

// stdout and stderr apart: stderr goes to a file.
TRun RunShell(const std::string& cmd, std::string* err = nullptr) {
  // The process id keeps test processes running side by side apart. Calls within one process share
  // the name and have to follow each other.
  std::string errFile = (fs::temp_directory_path() / ("zarvo_err_" + std::to_string(::getpid()))).string();
  FILE* p = popen((cmd + " 2>" + errFile).c_str(), "r");
  TRun r;
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.Out.append(buf, n);
  // The output is read to its end before pclose waits, so a command with much output cannot block
  // on a full pipe.
  int status = pclose(p);
  r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (err) {
    FILE* f = fopen(errFile.c_str(), "r");
    err->clear();
    while (f && (n = fread(buf, 1, sizeof buf, f)) > 0) err->append(buf, n);
    if (f) fclose(f);
  }
  fs::remove(errFile);
  return r;
}

struct TBatchHome {
  fs::path Dir = fs::temp_directory_path() / ("zarvo_batch_" + std::to_string(::getpid()));
  TBatchHome() { fs::create_directories(Dir / "home"); }
  ~TBatchHome() { fs::remove_all(Dir); }
  std::string Path(const std::string& n) const { return (Dir / n).string(); }
  TRun Batch(const std::string& args, std::string* err = nullptr) const {
    return RunShell("ZARVO_HOME='" + Path("home") + "' " + ZARVO_BATCH_EXE + " " + args, err);
  }
};

const std::string kSongFileBatchData = std::string(ZARVO_TEST_DATA) + "/midi/";

}  // namespace

TEST(SongFileBatch, ConvertBothWaysOnFilesOfOtherPrograms) {
  TBatchHome h;
  std::string mid = h.Path("made.mid");
  ASSERT_EQ(RunShell("csvmidi '" + kSongFileBatchData + "twotracks.csv' '" + mid + "'").Code, 0) << "csvmidi (package midicsv) is needed";

  TRun info = h.Batch("info '" + mid + "'");
  ASSERT_EQ(info.Code, 0) << info.Out;
  EXPECT_NE(info.Out.find("TPQN: 480\nTracks: 2\n"), std::string::npos) << info.Out;
  EXPECT_NE(info.Out.find("Track 1: \"Piano\" channel 1, 9 events, notes 2, key pressure 1, controllers 1, programs 1, "
                          "channel pressure 1, pitch bends 1, SysEx 1, texts 1\n"),
            std::string::npos)
      << info.Out;
  EXPECT_NE(info.Out.find("  tick 1920: 130.50 BPM\n"), std::string::npos) << info.Out;
  // A 4/4 bar at 480 ticks per quarter has 1920 ticks, so the change at that tick opens bar 2.
  EXPECT_NE(info.Out.find("  bar 2 (tick 1920): 6/8 key 2\n"), std::string::npos) << info.Out;
  EXPECT_NE(info.Out.find("  tick 1920: \"Verse\"\n"), std::string::npos) << info.Out;

  ASSERT_EQ(h.Batch("convert '" + mid + "' '" + h.Path("song.cmc") + "'").Code, 0);
  ASSERT_EQ(h.Batch("convert '" + h.Path("song.cmc") + "' '" + h.Path("back.mid") + "'").Code, 0);
  EXPECT_EQ(h.Batch("info '" + h.Path("song.cmc") + "'").Out, info.Out);
  EXPECT_EQ(h.Batch("info '" + h.Path("back.mid") + "'").Out, info.Out);

  // Another program reads what we wrote: the notes and the tempo are there.
  TRun csv = RunShell("midicsv '" + h.Path("back.mid") + "'");
  ASSERT_EQ(csv.Code, 0);
  // Format 1 with three tracks: the first carries the tempos and markers, and the song's own two
  // follow.
  EXPECT_NE(csv.Out.find("Header, 1, 3, 480"), std::string::npos) << csv.Out;
  EXPECT_NE(csv.Out.find("1, 0, Tempo, 500000"), std::string::npos) << csv.Out;
  // MIDI stores microseconds per quarter: 60000000 / 130.5 is 459770 after rounding.
  EXPECT_NE(csv.Out.find("1, 1920, Tempo, 459770"), std::string::npos) << csv.Out;
  EXPECT_NE(csv.Out.find("Note_on_c, 0, 60, 90"), std::string::npos) << csv.Out;
  EXPECT_NE(csv.Out.find("1, 1920, Marker_t, \"Verse\""), std::string::npos) << csv.Out;
}

TEST(SongFileBatch, FailuresGiveOneLineNamingTheFile) {
  TBatchHome h;
  std::string bad = h.Path("bad.mid");
  FILE* f = fopen(bad.c_str(), "wb");
  fputs("MThd\0\0\0\6", f);
  fclose(f);
  struct Case {
    std::string args;
    std::string file;
  } cases[] = {{"info '" + h.Path("missing.mid") + "'", "missing.mid"},
               {"info '" + bad + "'", "bad.mid"},
               {"convert '" + bad + "' '" + h.Path("out.cmc") + "'", "bad.mid"},
               {"convert '" + kSongFileBatchData + "format0.mid' '" + h.Path("out.txt") + "'", "out.txt"},
               {"info '" + h.Path("x.doc") + "'", "x.doc"}};
  for (const auto& c : cases) {
    std::string err;
    TRun r = h.Batch(c.args, &err);
    EXPECT_NE(r.Code, 0) << c.args;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(c.file), std::string::npos) << err;
  }
  // The convert with broken input must not leave a target behind, not even an empty one.
  EXPECT_FALSE(fs::exists(h.Path("out.cmc")));
}
