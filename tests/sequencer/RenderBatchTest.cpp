// zarvo-batch render: General MIDI songs made with csvmidi rendered to every
// target, each checked by the format's own tools; failures leave no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../cards/GMRenderSupport.h"
#include "support/BatchRun.h"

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

class RenderBatch : public ::testing::TestWithParam<TSong> {};

TEST_P(RenderBatch, EveryTargetIsAcceptedByItsTools) {
  for (const char* tool : {"csvmidi", "soxi", "mpg123", "ogginfo", "flac"})
    if (!Have(tool)) GTEST_SKIP() << tool << " is needed (scripts/setup)";
  const TSong song = GetParam();
  if (!fs::exists(song.SoundFont)) GTEST_SKIP() << song.SoundFont << " is needed";
  TGMTempDir dir;
  const fs::path work = dir.Path("");
  const std::string mid = dir.Path("song.mid");
  ASSERT_TRUE(MakeMidiFile(song.Seconds ? LongGMSongCsv(song.Seconds) : ShortGMSongCsv(), mid));
  const double songSeconds = ReadMidiEvents(mid).back().Ms / 1000.0;
  for (const char* ext : {"wav", "mp3", "ogg", "flac"}) {
    SCOPED_TRACE(ext);
    const std::string out = dir.Path(std::string("song.") + ext);
    const batchrun::TRun r =
        batchrun::Batch(work, "render '" + mid + "' '" + out + "' --soundfont '" + song.SoundFont + "' --tail 1000");
    ASSERT_EQ(r.Code, 0) << r.Err;
    for (const char* stage : {"flush", "render", "encode"})
      EXPECT_NE(r.Err.find(std::string(stage) + " "), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("x real time"), std::string::npos) << r.Err;
    const std::string e = ext;
    if (e == "mp3") {
      EXPECT_NE(Shell("mpg123 -t '" + out + "'").find("Decoding of"), std::string::npos);
    } else if (e == "ogg") {
      EXPECT_NE(Shell("ogginfo '" + out + "'").find("Rate: 44100"), std::string::npos);
    } else {
      if (e == "flac") EXPECT_NE(Shell("flac -t '" + out + "'").find(": ok"), std::string::npos);
      EXPECT_EQ(Shell("soxi -r '" + out + "'"), "44100\n");
      EXPECT_EQ(Shell("soxi -c '" + out + "'"), "2\n");
    }
    // The song to the end of its last note's bar, then the tail; an MP3 adds
    // up to a frame and the encoder's delay.
    const double seconds = SecondsOf(out);
    EXPECT_GE(seconds, songSeconds + 1.0 - 0.01);
    EXPECT_LE(seconds, songSeconds + 1.0 + 2.0 + (e == "mp3" ? 0.06 : 0.0));
  }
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

// The exported WAV sounds like fluidsynth's render of the same file with the
// same SoundFont (reverb and chorus off): loudness per second correlates and
// stays within 6 dB after level matching, the spectral centroid within x1.5.
TEST_P(RenderBatch, TheExportedWavFollowsFluidSynth) {
  if (!Have("csvmidi")) GTEST_SKIP() << "csvmidi is needed (scripts/setup)";
  const TSong song = GetParam();
  if (!fs::exists(song.SoundFont)) GTEST_SKIP() << song.SoundFont << " is needed";
  TGMTempDir dir;
  const std::string mid = dir.Path("song.mid"), out = dir.Path("song.wav");
  ASSERT_TRUE(MakeMidiFile(song.Seconds ? LongGMSongCsv(song.Seconds) : ShortGMSongCsv(), mid));
  const std::vector<float> theirs = RenderWithFluidSynth(song.SoundFont, mid, 44100);
  if (theirs.empty()) GTEST_SKIP() << "fluidsynth (scripts/setup) is needed";
  const batchrun::TRun r =
      batchrun::Batch(dir.Path(""), "render '" + mid + "' '" + out + "' --soundfont '" + song.SoundFont + "' --tail 1000");
  ASSERT_EQ(r.Code, 0) << r.Err;
  const std::vector<float> ours = WavFloats(out);
  ASSERT_FALSE(ours.empty());
  const TComparison c = Compare(ours, theirs, 44100);
  const double songSeconds = ReadMidiEvents(mid).back().Ms / 1000.0;
  EXPECT_GE(static_cast<double>(c.Seconds), songSeconds / 2);
  EXPECT_GE(c.Correlation, 0.9);
  EXPECT_LE(c.WorstDb, 6.0);
  EXPECT_LE(c.WorstCentroidRatio, 1.5);
}

INSTANTIATE_TEST_SUITE_P(Songs, RenderBatch,
                         ::testing::Values(TSong{"ShortTimGM", 0, "/usr/share/sounds/sf2/TimGM6mb.sf2"},
                                           TSong{"ShortFluid", 0, "/usr/share/sounds/sf2/FluidR3_GM.sf2"},
                                           TSong{"LongTimGM", 150, "/usr/share/sounds/sf2/TimGM6mb.sf2"},
                                           TSong{"LongFluid", 150, "/usr/share/sounds/sf2/FluidR3_GM.sf2"}),
                         [](const auto& info) { return std::string(info.param.Name); });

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
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n') - (r.Err.find(" real time") != std::string::npos
                                                                  ? std::count(r.Err.begin(), r.Err.end(), '%')
                                                                  : 0),
              1)
        << "one line of failure: " << r.Err;
  }
  std::ifstream in(old);
  std::string kept((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(kept, "keep me");
  EXPECT_FALSE(fs::exists(dir.Path("x.aiff")));
  EXPECT_FALSE(fs::exists(dir.Path("nodir")));
}

}  // namespace
