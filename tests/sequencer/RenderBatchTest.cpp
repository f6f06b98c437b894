// zarvo-batch render: General MIDI songs made with csvmidi rendered to every
// target, each checked by the format's own tools; failures leave no file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

#include "../cards/support/GMRenderSupport.h"
#include "base/SafeFileWrite.h"
#include "support/BatchRun.h"
#include "support/FileFaults.h"

namespace fs = std::filesystem;

namespace {

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// Seconds of audio by soxi, or decoded by mpg123 for MP3.
double SecondsOf(const std::string& file) {
  if (file.size() > 4 && file.substr(file.size() - 4) == ".mp3")
    return std::atof(Shell("mpg123 -q -s '" + file + "' | wc -c").c_str()) / 4 / 44100;
  return std::atof(Shell("soxi -D '" + file + "'").c_str());
}

struct TSong {
  const char* Name;
  int Seconds;  // 0: the short song
  const char* SoundFont;
};

const TSong kSongs[] = {{"ShortTimGM", 0, "/usr/share/sounds/sf2/TimGM6mb.sf2"},
                        {"ShortFluid", 0, "/usr/share/sounds/sf2/FluidR3_GM.sf2"},
                        {"LongTimGM", 150, "/usr/share/sounds/sf2/TimGM6mb.sf2"},
                        {"LongFluid", 150, "/usr/share/sounds/sf2/FluidR3_GM.sf2"}};

class RenderBatch : public ::testing::TestWithParam<TSong> {};

// One case per song and target: a long song's renders run side by side in a
// parallel test run instead of one after another. The WAV target is checked
// by RenderBatch below, on the render it compares with fluidsynth's.
class RenderBatchTarget : public ::testing::TestWithParam<std::tuple<TSong, const char*>> {};

// The render's report, the target read by its format's tools, and its length:
// the song to the end of its last note's bar, then the one-second tail; an MP3
// adds up to a frame and the encoder's delay.
void ExpectAcceptedByItsTools(const batchrun::TRun& r, const std::string& out, const std::string& e,
                              double songSeconds) {
  for (const char* stage : {"flush", "render", "encode"})
    EXPECT_NE(r.Err.find(std::string(stage) + " "), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("x real time"), std::string::npos) << r.Err;
  if (e == "mp3") {
    EXPECT_NE(Shell("mpg123 -t '" + out + "'").find("Decoding of"), std::string::npos);
  } else if (e == "ogg") {
    EXPECT_NE(Shell("ogginfo '" + out + "'").find("Rate: 44100"), std::string::npos);
  } else {
    if (e == "flac") {
      EXPECT_NE(Shell("flac -t '" + out + "'").find(": ok"), std::string::npos);
    }
    EXPECT_EQ(Shell("soxi -r '" + out + "'"), "44100\n");
    EXPECT_EQ(Shell("soxi -c '" + out + "'"), "2\n");
  }
  const double seconds = SecondsOf(out);
  EXPECT_GE(seconds, songSeconds + 1.0 - 0.01);
  EXPECT_LE(seconds, songSeconds + 1.0 + 2.0 + (e == "mp3" ? 0.06 : 0.0));
}

TEST_P(RenderBatchTarget, TheTargetIsAcceptedByItsTools) {
  for (const char* tool : {"csvmidi", "soxi", "mpg123", "ogginfo", "flac"})
    if (!Have(tool)) GTEST_SKIP() << tool << " is needed (scripts/setup)";
  const auto& [song, extension] = GetParam();
  const std::string e = extension;
  if (!fs::exists(song.SoundFont)) GTEST_SKIP() << song.SoundFont << " is needed";
  TGMTempDir dir;
  const fs::path work = dir.Path("");
  const std::string mid = dir.Path("song.mid");
  ASSERT_TRUE(MakeMidiFile(song.Seconds ? LongGMSongCsv(song.Seconds) : ShortGMSongCsv(), mid));
  const double songSeconds = ReadMidiEvents(mid).back().Ms / 1000.0;
  const std::string out = dir.Path("song." + e);
  const batchrun::TRun r =
      batchrun::Batch(work, "render '" + mid + "' '" + out + "' --soundfont '" + song.SoundFont + "' --tail 1000");
  ASSERT_EQ(r.Code, 0) << r.Err;
  ExpectAcceptedByItsTools(r, out, e, songSeconds);
}

// The 16-bit samples of a PCM WAV file as floats (empty when it is none).
std::vector<float> WavFloats(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> out;
  if (b.size() < 44 || std::string(b.begin() + 36, b.begin() + 40) != "data") return out;
  for (size_t i = 44; i + 1 < b.size(); i += 2) out.push_back(static_cast<int16_t>(b[i] | b[i + 1] << 8) / 32768.0f);
  return out;
}

// The exported WAV is accepted by sox's tools and sounds like fluidsynth's
// render of the same file with the same SoundFont (reverb and chorus off):
// loudness per second correlates and stays within 6 dB after level matching,
// the spectral centroid within x1.5.
TEST_P(RenderBatch, TheExportedWavFollowsFluidSynth) {
  if (!Have("csvmidi")) GTEST_SKIP() << "csvmidi is needed (scripts/setup)";
  const TSong song = GetParam();
  if (!fs::exists(song.SoundFont)) GTEST_SKIP() << song.SoundFont << " is needed";
  TGMTempDir dir;
  const std::string mid = dir.Path("song.mid"), out = dir.Path("song.wav");
  ASSERT_TRUE(MakeMidiFile(song.Seconds ? LongGMSongCsv(song.Seconds) : ShortGMSongCsv(), mid));
  const batchrun::TRun r =
      batchrun::Batch(dir.Path(""), "render '" + mid + "' '" + out + "' --soundfont '" + song.SoundFont + "' --tail 1000");
  ASSERT_EQ(r.Code, 0) << r.Err;
  const double songSeconds = ReadMidiEvents(mid).back().Ms / 1000.0;
  if (Have("soxi")) ExpectAcceptedByItsTools(r, out, "wav", songSeconds);
  const std::vector<float> ours = WavFloats(out);
  ASSERT_FALSE(ours.empty());
  const std::vector<float> theirs = RenderWithFluidSynth(song.SoundFont, mid, 44100);
  if (theirs.empty()) GTEST_SKIP() << "fluidsynth (scripts/setup) is needed";
  const TComparison c = Compare(ours, theirs, 44100);
  EXPECT_GE(static_cast<double>(c.Seconds), songSeconds / 2);
  EXPECT_GE(c.Correlation, 0.9);
  EXPECT_LE(c.WorstDb, 6.0);
  EXPECT_LE(c.WorstCentroidRatio, 1.5);
  if (!Have("soxi")) GTEST_SKIP() << "soxi (scripts/setup) is needed for the WAV target's checks";
}

INSTANTIATE_TEST_SUITE_P(Songs, RenderBatch, ::testing::ValuesIn(kSongs),
                         [](const auto& info) { return std::string(info.param.Name); });
INSTANTIATE_TEST_SUITE_P(Songs, RenderBatchTarget,
                         ::testing::Combine(::testing::ValuesIn(kSongs), ::testing::Values("mp3", "ogg", "flac")),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).Name) + "_" + std::get<1>(info.param);
                         });

TEST(RenderBatchFailures, OneLineNoFileAndTheOldTargetKept) {
  TGMTempDir dir;
  const fs::path work = dir.Path("");
  const std::string mid = dir.Path("song.mid");
  if (!MakeMidiFile(ShortGMSongCsv(), mid)) GTEST_SKIP() << "csvmidi is needed";
  const std::string old = dir.Path("old.wav");
  { std::ofstream(old) << "keep me"; }
  struct TCase {
    std::string Args, Says;
  } cases[] = {
      {"'" + dir.Path("none.mid") + "' '" + old + "'", "none.mid: no such file"},
      {"'" + mid + "' '" + dir.Path("x.aiff") + "'", "x.aiff: the target must end in"},
      {"'" + mid + "' '" + old + "' --soundfont '" + dir.Path("no.sf2") + "'", "no.sf2: no such SoundFont"},
      {"'" + mid + "' '" + old + "' --rate 12", "--rate takes"},
      {"'" + mid + "' '" + dir.Path("nodir/x.wav") + "'", "does not exist"},
      {"'" + mid + "' '" + old + "' --max-length 2", "longer than the limit of 2.0 s (--max-length)"},
      {"'" + mid + "' '" + old + "' --max-length 2x", "--max-length takes"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args);
    const batchrun::TRun r = batchrun::Batch(work, "render " + c.Args);
    EXPECT_NE(r.Code, 0);
    std::string last = r.Err;
    while (!last.empty() && last.back() == '\n') last.pop_back();
    last = last.substr(last.find_last_of('\n') == std::string::npos ? 0 : last.find_last_of('\n') + 1);
    EXPECT_EQ(last.rfind("zarvo-batch render: ", 0), 0u) << r.Err;
    EXPECT_NE(last.find(c.Says), std::string::npos) << r.Err;
    // Progress lines (each holds one '%') may come before the failure.
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n') - std::count(r.Err.begin(), r.Err.end(), '%'), 1)
        << "one line of failure: " << r.Err;
  }
  std::ifstream in(old);
  std::string kept((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(kept, "keep me");
  EXPECT_FALSE(fs::exists(dir.Path("x.aiff")));
  EXPECT_FALSE(fs::exists(dir.Path("nodir")));
}

// A GM SoundFont the machine has, the small one first; empty when none.
std::string AnySoundFont() {
  for (const char* f : {kTimGM, "/usr/share/sounds/sf2/FluidR3_GM.sf2"})
    if (fs::exists(f)) return f;
  return {};
}

// A format-0 MIDI file of one middle C lasting ticks (96 per quarter, 120 BPM).
void WriteOneNoteMidi(const std::string& path, uint32_t ticks) {
  std::string track("\x00\x90\x3C\x64", 4);
  std::string delta(1, static_cast<char>(ticks & 0x7F));
  for (uint32_t v = ticks >> 7; v; v >>= 7) delta.insert(delta.begin(), static_cast<char>(0x80 | (v & 0x7F)));
  track += delta + std::string("\x80\x3C\x00\x00\xFF\x2F\x00", 7);
  std::string file("MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk", 18);
  for (int i = 3; i >= 0; --i) file += static_cast<char>(track.size() >> (8 * i) & 0xFF);
  std::ofstream(path, std::ios::binary) << file + track;
}

// The last line of an error output.
std::string LastLine(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  const size_t nl = text.find_last_of('\n');
  return nl == std::string::npos ? text : text.substr(nl + 1);
}

// This program's temporary files (its safe writes and render spools) in a folder.
size_t TempFilesIn(const std::string& folder) {
  size_t n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    n += IsSafeWriteTempName(name) || name.rfind("exporter", 0) == 0;
  }
  return n;
}

// One note of about sixteen days in 37 bytes: refused before anything is
// written (the shell's file size limit keeps a run that is not from filling
// the disk).
TEST(RenderBatchLimits, AnEndlessSongIsRefusedBeforeWriting) {
  const std::string soundFont = AnySoundFont();
  if (soundFont.empty()) GTEST_SKIP() << "a GM SoundFont is needed (scripts/setup)";
  TGMTempDir dir;
  const std::string mid = dir.Path("endless.mid"), out = dir.Path("endless.wav");
  WriteOneNoteMidi(mid, 0x0FFFFFFF);
  ASSERT_EQ(fs::file_size(mid), 37u);
  const std::string cmd = "ulimit -f 102400; ZARVO_HOME='" + dir.Path("home") + "' " + ZARVO_BATCH_EXE + " render '" +
                          mid + "' '" + out + "' --soundfont '" + soundFont + "' 2>&1";
  std::string err;
  int status = -1;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) err.append(buf, n);
    status = pclose(p);
  }
  ASSERT_TRUE(WIFEXITED(status)) << err;
  EXPECT_EQ(WEXITSTATUS(status), 1) << err;
  EXPECT_EQ(LastLine(err).rfind("zarvo-batch render: ", 0), 0u) << err;
  EXPECT_NE(err.find("longer than the limit of 24 h 0 min (--max-length)"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(TempFilesIn(dir.Path("")), 0u);
}

// A bank that does not read renders nothing: the render says what info says.
TEST(RenderBatchLimits, AnUnreadableSoundFontIsRefusedWithInfosReason) {
  TGMTempDir dir;
  const std::string mid = dir.Path("note.mid");
  WriteOneNoteMidi(mid, 96);
  struct TCase {
    const char* Name;
    std::string Bytes;
  } cases[] = {
      {"empty.sf2", ""},
      {"header-only.sf2", std::string("RIFF\x04\0\0\0sfbk", 12)},
      {"unknown.sf2", "this is no sound bank at all"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string bank = dir.Path(c.Name), out = dir.Path("note.wav");
    std::ofstream(bank, std::ios::binary) << c.Bytes;
    const batchrun::TRun info = batchrun::Batch(dir.Path(""), "info '" + bank + "'");
    ASSERT_NE(info.Code, 0) << info.Out;
    const std::string infoLine = LastLine(info.Err);
    ASSERT_EQ(infoLine.rfind("zarvo-batch info: ", 0), 0u) << info.Err;
    const std::string reason = infoLine.substr(std::strlen("zarvo-batch info: "));
    EXPECT_NE(reason.find(c.Name), std::string::npos) << reason;
    const batchrun::TRun render =
        batchrun::Batch(dir.Path(""), "render '" + mid + "' '" + out + "' --soundfont '" + bank + "'");
    EXPECT_NE(render.Code, 0);
    EXPECT_EQ(LastLine(render.Err), "zarvo-batch render: " + reason) << render.Err;
    EXPECT_FALSE(fs::exists(out));
  }
}

// A zarvo-batch render as its own process: its exit status and error output,
// whether it reached a quarter of the render, and this program's temporary
// files beside OUT then.
struct TRenderRun {
  int Status = 0;
  std::string Said;
  bool Quarter = false;
  size_t TempsAtQuarter = 0;
};

// Renders mid into out (a file of folder, or a link to one) with TMPDIR at
// tmp; termAtQuarter: SIGTERM once a quarter is rendered; killAtRename:
// killed at the safe write's rename; ordinary: as an ordinary user (when the
// tests run as root).
TRenderRun RunRender(const TGMTempDir& dir, const std::string& mid, const std::string& out, const std::string& folder,
                     const std::string& tmp, const std::string& soundFont, bool termAtQuarter, bool killAtRename,
                     bool ordinary) {
  TRenderRun run;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return run;
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("ZARVO_HOME", dir.Path("home").c_str(), 1);
    setenv("TMPDIR", tmp.c_str(), 1);
    if (killAtRename)
      for (const auto& [name, value] : filefaults::KillAtRenameEnvironment(folder)) setenv(name.c_str(), value.c_str(), 1);
    dup2(pipeFds[1], 2);
    close(pipeFds[0]);
    close(pipeFds[1]);
    if (!std::freopen("/dev/null", "w", stdout) || (ordinary && !filefaults::BecomeOrdinaryUser())) _exit(126);
    execl(ZARVO_BATCH_EXE, ZARVO_BATCH_EXE, "render", mid.c_str(), out.c_str(), "--soundfont", soundFont.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  FILE* err = fdopen(pipeFds[0], "r");
  char line[1024];
  while (termAtQuarter && !run.Quarter && std::fgets(line, sizeof line, err)) {
    run.Said += line;
    run.Quarter = std::string(line).rfind("render", 0) == 0 && std::string(line).find(" 25%") != std::string::npos;
  }
  if (run.Quarter) {
    run.TempsAtQuarter = TempFilesIn(folder);
    kill(pid, SIGTERM);
  }
  while (std::fgets(line, sizeof line, err)) run.Said += line;
  std::fclose(err);
  waitpid(pid, &run.Status, 0);
  return run;
}

// A render stopped by SIGTERM in its middle, refused or killed at its rename,
// for the test's own user and an ordinary one (root ignores permission bits,
// the safe write does not): OUT stays as it was (an old file whole with its
// mode, a link a link, no file where there was none), a write-protected OUT
// or folder is refused before the render, and no temporary file is left but
// the killed write's own, which a later save there removes.
TEST(RenderBatchLimits, AStoppedOrRefusedRenderLeavesOutAsItWas) {
  const std::string soundFont = AnySoundFont();
  if (soundFont.empty()) GTEST_SKIP() << "a GM SoundFont is needed (scripts/setup)";
  enum TKind { kNoOut, kOldOut, kLink, kReadOnlyFile, kReadOnlyFolder, kKillAtRename };
  for (bool ordinary : {false, true})
    for (TKind kind : {kNoOut, kOldOut, kLink, kReadOnlyFile, kReadOnlyFolder, kKillAtRename}) {
      if (ordinary && !filefaults::RunningAsRoot()) continue;  // the same runs as above
      SCOPED_TRACE(std::string(ordinary ? "ordinary user, case " : "own user, case ") + std::to_string(kind));
      TGMTempDir dir;
      const std::string mid = dir.Path("song.mid"), folder = dir.Path("out"), real = dir.Path("out/song.wav"),
                        tmp = dir.Path("tmp");
      fs::create_directories(tmp);
      fs::create_directories(folder);
      fs::create_directories(dir.Path("home"));
      const bool term = kind == kNoOut || kind == kOldOut || kind == kLink;
      WriteOneNoteMidi(mid, term ? 600 * 2 * 96 : 96);  // ten minutes to stop, half a second to finish
      if (kind != kNoOut) std::ofstream(real) << "the old render";
      std::string out = real;
      if (kind == kLink) {
        out = dir.Path("link.wav");
        fs::create_symlink(real, out);
      }
      if (kind == kReadOnlyFile) fs::permissions(real, fs::perms::owner_read | fs::perms::group_read);
      if (ordinary) filefaults::GiveToOrdinaryUser({dir.Path("")});
      if (kind == kReadOnlyFolder)
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
      const auto modeBefore = fs::status(real).permissions();
      const TRenderRun r = RunRender(dir, mid, out, folder, tmp, soundFont, term, kind == kKillAtRename, ordinary);
      fs::permissions(folder, fs::perms::owner_all);
      const std::string said = r.Said;
      size_t temps = 0, others = 0;
      for (const auto& e : fs::directory_iterator(folder)) {
        const bool temp = IsSafeWriteTempName(e.path().filename().string());
        temps += temp;
        others += !temp && e.path() != fs::path(real);
      }
      if (term) {
        ASSERT_TRUE(r.Quarter) << said;
        EXPECT_EQ(r.TempsAtQuarter, 1u) << "the target is written through a temporary file";
        ASSERT_TRUE(WIFEXITED(r.Status)) << "ended by the signal itself: " << said;
        EXPECT_EQ(WEXITSTATUS(r.Status), 128 + SIGTERM) << said;
        EXPECT_NE(said.find("interrupted by signal 15; nothing was written"), std::string::npos) << said;
      } else if (kind == kKillAtRename) {
        EXPECT_TRUE(WIFSIGNALED(r.Status) && WTERMSIG(r.Status) == SIGKILL) << said;
      } else {
        ASSERT_TRUE(WIFEXITED(r.Status)) << said;
        EXPECT_EQ(WEXITSTATUS(r.Status), 1) << said;
        EXPECT_NE(LastLine(said).find("write protected"), std::string::npos) << said;
        EXPECT_EQ(said.find("render "), std::string::npos) << "refused before the render: " << said;
      }
      EXPECT_EQ(temps, kind == kKillAtRename ? 1u : 0u);
      EXPECT_EQ(others, 0u);
      if (kind != kKillAtRename) {
        EXPECT_EQ(TempFilesIn(tmp), 0u);
      }
      EXPECT_EQ(fs::is_symlink(out), kind == kLink);
      EXPECT_EQ(fs::exists(real), kind != kNoOut);
      if (kind != kNoOut) {
        std::ifstream f(real);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "the old render");
        EXPECT_EQ(fs::status(real).permissions(), modeBefore);
      }
    }
}

// The last notes of a GM song ring out past its last event: the second after
// the end holds their release (a reset there would leave digital zero within
// a few milliseconds), and the render ends once they are quiet.
TEST(RenderBatchLimits, AGMSongEndsWithItsReleaseTail) {
  if (!Have("csvmidi")) GTEST_SKIP() << "csvmidi is needed (scripts/setup)";
  const char* fluid = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
  if (!fs::exists(fluid)) GTEST_SKIP() << fluid << " is needed (scripts/setup)";
  TGMTempDir dir;
  const std::string mid = dir.Path("song.mid"), out = dir.Path("song.wav");
  ASSERT_TRUE(MakeMidiFile(ShortGMSongCsv(), mid));
  const batchrun::TRun r =
      batchrun::Batch(dir.Path(""), "render '" + mid + "' '" + out + "' --soundfont '" + fluid + "' --tail 0");
  ASSERT_EQ(r.Code, 0) << r.Err;
  const std::vector<float> w = WavFloats(out);
  const double songSeconds = ReadMidiEvents(mid).back().Ms / 1000.0;
  const size_t end = static_cast<size_t>(songSeconds * 44100) * 2;
  ASSERT_GT(w.size(), end + 2 * 4410);
  auto peak = [&](size_t from, size_t to) {
    float p = 0;
    for (size_t i = from; i < to && i < w.size(); ++i) p = std::max(p, std::fabs(w[i]));
    return p;
  };
  // The last notes are soft hi-hats: a few LSB, where a reset leaves none.
  EXPECT_GT(peak(end + 2 * 441, end + 2 * 4410), 3.0f / 32768) << "ringing 10 to 100 ms after the end";
  const size_t last = w.size() > 2 * 44100 ? w.size() - 2 * 44100 : 0;
  EXPECT_GT(peak(std::max(last, end), w.size()), 0.0f) << "the last second is not digital zero";
  EXPECT_LT(peak(w.size() - 2 * 4410, w.size()), 3.2e-5f + 1.0f / 32768) << "it ends once quiet";
  EXPECT_LT(w.size(), static_cast<size_t>((songSeconds + 31) * 44100 * 2));
}

}  // namespace
