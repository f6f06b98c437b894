// zarvo-batch over a song whose tracks play on MIDI ports only (a MIDI file
// converted to a project): the render plays them through a General MIDI
// card and says so; a render that stays silent warns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/BatchRun.h"

namespace fs = std::filesystem;

namespace {

const char* const kTimGM = "/usr/share/sounds/sf2/TimGM6mb.sf2";

class PortOnlyRender : public ::testing::Test {
 protected:
  void SetUp() override {
    Work = fs::temp_directory_path() / ("zarvo-portonly-" + std::to_string(::getpid()));
    fs::create_directories(Work / "home");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(Work, ec);
  }
  std::string At(const char* name) const { return (Work / name).string(); }
  fs::path Work;
};

// Largest absolute 16-bit sample of a PCM WAV file (-1 when it is none).
int PeakOf(const std::string& wav) {
  std::ifstream in(wav, std::ios::binary);
  const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 44 || std::string(b.begin() + 36, b.begin() + 40) != "data") return -1;
  int peak = 0;
  for (size_t i = 44; i + 1 < b.size(); i += 2) peak = std::max(peak, std::abs(static_cast<int16_t>(b[i] | b[i + 1] << 8)));
  return peak;
}

TEST_F(PortOnlyRender, AConvertedMidiFileIsHeardThroughAGmCard) {
  if (!fs::exists(kTimGM)) GTEST_SKIP() << kTimGM << " is needed (scripts/setup)";
  const std::string mid = std::string(ZARVO_TEST_DATA) + "/midi/twotracks.mid";
  const batchrun::TRun convert = batchrun::Batch(Work, "convert '" + mid + "' '" + At("song.cmc") + "'");
  ASSERT_EQ(convert.Code, 0) << convert.Err;
  const batchrun::TRun render = batchrun::Batch(
      Work, "render '" + At("song.cmc") + "' '" + At("song.wav") + "' --soundfont '" + kTimGM + "' --tail 500");
  ASSERT_EQ(render.Code, 0) << render.Err;
  EXPECT_NE(render.Err.find("General MIDI card with bank 0 (" + std::string(kTimGM) + ")"), std::string::npos)
      << render.Err;
  EXPECT_EQ(render.Err.find("silent"), std::string::npos) << render.Err;
  EXPECT_GT(PeakOf(At("song.wav")), 300);  // about -40 dBFS
}

TEST_F(PortOnlyRender, ASilentRenderWarns) {
  // A song of one meta track: nothing to hear, whatever the rack.
  const std::string mid = At("quiet.mid");
  const std::string csv = At("quiet.csv");
  std::ofstream(csv) << "0, 0, Header, 1, 1, 480\n1, 0, Start_track\n1, 0, Tempo, 500000\n"
                        "1, 1920, Marker_t, \"End\"\n1, 1920, End_track\n0, 0, End_of_file\n";
  if (std::system(("csvmidi '" + csv + "' '" + mid + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "csvmidi is needed (scripts/setup)";
  const batchrun::TRun convert = batchrun::Batch(Work, "convert '" + mid + "' '" + At("quiet.cmc") + "'");
  ASSERT_EQ(convert.Code, 0) << convert.Err;
  const batchrun::TRun render =
      batchrun::Batch(Work, "render '" + At("quiet.cmc") + "' '" + At("quiet.wav") + "' --tail 100");
  ASSERT_EQ(render.Code, 0) << render.Err;
  EXPECT_EQ(PeakOf(At("quiet.wav")), 0);
  EXPECT_NE(render.Err.find("silent throughout"), std::string::npos) << render.Err;
}

// Notes that reach their card through a bank whose samples hold no sound: the
// warning blames the bank, not the tracks.
TEST_F(PortOnlyRender, ASilentBankIsNamedAsTheCause) {
  std::ifstream in(std::string(ZARVO_TEST_DATA) + "/fuzz/soundfont-modulators-attenuation-sum.sf2", std::ios::binary);
  std::string sf2{std::istreambuf_iterator<char>(in), {}};
  const size_t smpl = sf2.find("smpl");
  ASSERT_NE(smpl, std::string::npos);
  const uint32_t size = static_cast<uint8_t>(sf2[smpl + 4]) | static_cast<uint8_t>(sf2[smpl + 5]) << 8 |
                        static_cast<uint8_t>(sf2[smpl + 6]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(sf2[smpl + 7])) << 24;
  ASSERT_LE(smpl + 8 + size, sf2.size());
  std::fill(sf2.begin() + static_cast<std::ptrdiff_t>(smpl + 8), sf2.begin() + static_cast<std::ptrdiff_t>(smpl + 8 + size), '\0');
  std::ofstream(At("silent.sf2"), std::ios::binary) << sf2;
  const std::string mid = std::string(ZARVO_TEST_DATA) + "/midi/twotracks.mid";
  const batchrun::TRun render = batchrun::Batch(
      Work, "render '" + mid + "' '" + At("silent.wav") + "' --soundfont '" + At("silent.sf2") + "' --tail 100");
  ASSERT_EQ(render.Code, 0) << render.Err;
  EXPECT_EQ(PeakOf(At("silent.wav")), 0);
  EXPECT_NE(render.Err.find("silent throughout (the tracks reach their cards, but the bank they play"), std::string::npos)
      << render.Err;
  EXPECT_NE(render.Err.find(At("silent.sf2") + ")"), std::string::npos) << render.Err;
  EXPECT_EQ(render.Err.find("no track reached"), std::string::npos) << render.Err;
}

}  // namespace
