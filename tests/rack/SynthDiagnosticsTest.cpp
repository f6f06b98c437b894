/*
 * Checks the diagnostics record on disk, the wave formats, the steps of a sample-rate change and
 * the setup of the CPU guard. The file tests put raw bytes into a temporary directory, read them
 * through the diagnostics code and compare the settings as encoded bytes. The rate tests pass in a
 * recording host that turns its callbacks into text, so one string comparison covers the order of
 * the calls, their arguments and whether the audio lock was held. Messages meant for the user are
 * read back from the headless UI.
 */
#include "rack/SynthDiagnostics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "plugin/CPUGuard.h"

namespace {

// Built byte by byte, because a string made from a literal would end at the first zero and these
// records contain zeros. The cast lets values above 127, such as 0xFE, be listed as plain ints.
std::string Record(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// A record unlike the defaults in every byte.
const std::string kRecord = Record({9, 8, 7, 6, 0x10, 0x27, 0xFE, 0xFF, 0x40, 0, 1, 5});

class DiagFileTest : public ::testing::Test {
 protected:
  DiagFileTest() {
    // mkdtemp replaces the X characters in place, so the template must be a writable array and not
    // a pointer to a literal.
    char tmpl[] = "/tmp/zarvo-diag-XXXXXX";
    Dir = mkdtemp(tmpl);
    Path = Dir + "/" + kDiagFileName;
  }
  ~DiagFileTest() override { std::filesystem::remove_all(Dir); }
  // The temporary stream dies at the end of the statement, which flushes and closes the file
  // before a test reads it.
  void Write(const std::string& bytes) { std::ofstream(Path, std::ios::binary) << bytes; }
  std::string Read() {
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::string Dir, Path;
};

}  // namespace

TEST_F(DiagFileTest, FilesGiveTheRecordOrKeepTheDefaults) {
  const std::string defaults = Record({0, 2, 1, 0, 0xBC, 0x02, 0xB2, 0x01, 125, 0, 0, 0});
  struct TCase {
    const char* Name;
    const char* File;  // null: no file
    std::string Bytes;
    // The expected return value: true needs the signature and all twelve record bytes. A false
    // result can still have changed the settings, as the two partial records show.
    bool Whole;
    std::string Want;   // the record afterwards
    bool Kept;          // the file is still there
  } cases[] = {
      {"no file", nullptr, "", false, defaults, false},
      {"a whole record", "x", "KVRMSPRS3.03" + kRecord, true, kRecord, true},
      {"any version text", "x", "KVRMSPRS9.99" + kRecord, true, kRecord, true},
      {"bytes past the record", "x", "KVRMSPRS3.03" + kRecord + "tail", true, kRecord, true},
      {"a foreign signature", "x", "KVRMSPRX3.03" + kRecord, false, defaults, true},
      {"shorter than the signature", "x", "KVRM", false, defaults, true},
      {"the signature alone", "x", "KVRMSPRS", false, defaults, true},
      {"part of the version", "x", "KVRMSPRS3.", false, defaults, true},
      {"five bytes of the record", "x", "KVRMSPRS3.03" + kRecord.substr(0, 5), false,
       kRecord.substr(0, 5) + defaults.substr(5), true},
      {"eleven bytes of the record", "x", "KVRMSPRS3.03" + kRecord.substr(0, 11), false,
       kRecord.substr(0, 11) + defaults.substr(11), true},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(Path);
    if (c.File) Write(c.Bytes);
    TSynthDiagSettings s;
    s.MasterValue = 1;  // reading starts from the defaults
    EXPECT_EQ(ReadDiagSettings(Path, s), c.Whole) << c.Name;
    // Comparing the encoded record checks every byte, including those a short file left alone.
    // With five bytes, only the low byte of MasterValue comes from the file: 0x10 joins the
    // default high byte 0x02, which makes 0x0210 = 528.
    EXPECT_EQ(EncodeDiagSettings(s), c.Want) << c.Name;
    EXPECT_EQ(std::filesystem::exists(Path), c.Kept) << c.Name;
  }
}

TEST_F(DiagFileTest, RecordFieldsSitWhereTheFileSaysAndRoundTrip) {
  Write("KVRMSPRS3.03" + kRecord);
  TSynthDiagnostics d;
  ASSERT_TRUE(d.Read(Path));
  // Two-byte fields are stored low byte first: 0x10, 0x27 is 0x2710 = 10000, and 0xFE, 0xFF is
  // 0xFFFE, which is -2 as a signed value.
  EXPECT_EQ(d.DiagSettings.MasterValue, 10000);
  EXPECT_EQ(d.DiagSettings.RackValue, -2);
  EXPECT_EQ(d.DiagSettings.CardOverloadLimit, 64);
  EXPECT_EQ(d.DiagSettings.ConfigHostMessage, 1);
  // With the old file gone, the bytes compared below can only come from Write.
  std::filesystem::remove(Path);
  ASSERT_TRUE(d.Write(Path));
  EXPECT_EQ(Read(), "KVRMSPRS3.03" + kRecord);
}

// A missing file: the defaults apply (a card tolerates 125 overloaded
// blocks) and writing back creates the file with them.
TEST_F(DiagFileTest, MissingFileIsCreatedWithTheDefaults) {
  TSynthDiagnostics d;
  EXPECT_FALSE(d.Read(Path));
  EXPECT_EQ(d.DiagSettings.CardOverloadLimit, 125);
  ASSERT_TRUE(d.Write(Path));
  EXPECT_EQ(Read(), "KVRMSPRS3.03" + Record({0, 2, 1, 0, 0xBC, 0x02, 0xB2, 0x01, 125, 0, 0, 0}));
}

// Both formats are stereo, so a card frame is 2 x 16 / 8 = 4 bytes and a second is 44100 x 4 =
// 176400. A tap frame is 2 x 32 / 8 = 8 bytes, giving 48000 x 8 = 384000. Tag 1 is PCM and tag 3
// is IEEE float.
TEST(SynthWaveFormats, CardsGetPcm16TapsGetFloat) {
  const TSPWaveFormat card = CardWaveFormat(44100), tap = TapWaveFormat(48000);
  EXPECT_EQ(card.FormatTag, 1);
  EXPECT_EQ(card.Channels, 2);
  EXPECT_EQ(card.SamplesPerSec, 44100u);
  EXPECT_EQ(card.BitsPerSample, 16);
  EXPECT_EQ(card.BlockAlign, 4);
  EXPECT_EQ(card.AvgBytesPerSec, 176400u);
  EXPECT_EQ(tap.FormatTag, 3);
  EXPECT_EQ(tap.BitsPerSample, 32);
  EXPECT_EQ(tap.BlockAlign, 8);
  EXPECT_EQ(tap.AvgBytesPerSec, 384000u);
}

// ---- the rate sequence ---------------------------------------------------------------

namespace {

// Records the calls of the sequence and whether each held the audio lock.
class TRecordingHost : public TSynthRateHost {
 public:
  explicit TRecordingHost(TSynthDiagnostics& d) : D(d) {}
  void SuspendEngineClient() override { Log("suspend"); }
  void ResumeEngineClient() override { Log("resume"); }
  const TSPWaveFormat* CurrentOutputFormat() override { return HasFormat ? &Format : nullptr; }
  int32_t ProjectSampleRate() override { return Project; }
  void TakeRateContext(TDSPRateContext* context) override {
    // Logged before the call back into the diagnostics, so whatever RateContextChanged calls on
    // this host appears after it.
    Log("context " + std::to_string(context->SampleRate));
    D.RateContextChanged(*this, *context);  // as the rack's SetRateContext does
  }
  // Logs the rate found in CardFormat at this moment, which proves the format was updated before
  // the cards are told.
  void PassRateToCards() override { Log("cards " + std::to_string(D.CardFormat.SamplesPerSec)); }
  void ResetRenderRing(const TRenderRing& ring) override {
    Ring = ring;
    Log("ring " + std::to_string(ring.Length));
  }
  void RackRateChanged(int32_t rate) override { Log("click " + std::to_string(rate)); }
  void ConfigureCpuGuard() override { Log("guard"); }
  void SetMasterDiagValue(int16_t value) override { Log("master " + std::to_string(value)); }
  // Appends one entry, such as "guard*; ", where the star means that the calling thread held the
  // audio lock.
  void Log(const std::string& what) {
    Calls += what + (AudioLockHeldByThisThread() ? "*" : "") + "; ";
  }

  TSynthDiagnostics& D;
  TSPWaveFormat Format;
  bool HasFormat = true;
  int32_t Project = 0;
  TRenderRing Ring;
  std::string Calls;
};

class RateSequenceTest : public ::testing::Test {
 protected:
  // The sample rate is global state that these tests change, so it goes back to 44100 for the
  // tests that follow.
  ~RateSequenceTest() override { SetGlobalSampleRate(44100, -1); }
  ScopedHeadlessUi Ui;
};

}  // namespace

TEST_F(RateSequenceTest, ResamplingOnlyWhenTheProjectSetsAnotherRate) {
  struct TCase {
    int32_t Driver, Project;
    bool Resampling;
    // The project's rate if it sets one, otherwise the driver's. ReadStep is this rate divided by
    // the driver's, and RingLength is eight values per sample of a millisecond: 44 x 8 = 352 or 48
    // x 8 = 384.
    int32_t RackRate;
    double ReadStep;
    int32_t RingLength;
  } cases[] = {
      {44100, 0, false, 44100, 1.0, 352},  // no project rate: never
      {48000, 0, false, 48000, 1.0, 384},
      {48000, 48000, false, 48000, 1.0, 384},
      {48000, 44100, true, 44100, 44100.0 / 48000.0, 352},
      {44100, 48000, true, 48000, 48000.0 / 44100.0, 384},
  };
  for (const auto& c : cases) {
    TSynthDiagnostics d;
    TRecordingHost host(d);
    host.Format = CardWaveFormat(c.Driver);
    host.Project = c.Project;
    ASSERT_TRUE(d.ApplySampleRate(host));
    const std::string r = std::to_string(c.RackRate);
    // The client is suspended and resumed without the lock, while the five steps in between hold
    // it. The rate in the text is the rack's, not the driver's, so a mix-up shows in the
    // resampling rows.
    EXPECT_EQ(host.Calls, "suspend; context " + r + "*; cards " + r + "*; ring " + std::to_string(c.RingLength) +
                              "*; click " + r + "*; guard*; resume; ")
        << c.Driver << " " << c.Project;
    EXPECT_EQ(d.Resampling, c.Resampling);
    EXPECT_EQ(host.Ring.Resampling, c.Resampling);
    EXPECT_DOUBLE_EQ(host.Ring.ReadStep, c.ReadStep);
    EXPECT_EQ(host.Ring.Frames, c.RingLength / 2);
    EXPECT_EQ(d.CardFormat.SamplesPerSec, static_cast<uint32_t>(c.RackRate));
    EXPECT_EQ(d.TapFormat.SamplesPerSec, static_cast<uint32_t>(c.RackRate));
  }
  EXPECT_EQ(Ui->Calls().size(), 0u);
}

TEST_F(RateSequenceTest, NoOutputFormatChangesNothingAndSaysSo) {
  TSynthDiagnostics d;
  TRecordingHost host(d);
  host.HasFormat = false;
  EXPECT_FALSE(d.ApplySampleRate(host));
  // The client must be resumed on the failure path too, and no step between the two calls may run.
  EXPECT_EQ(host.Calls, "suspend; resume; ");
  EXPECT_EQ(d.CardFormat.SamplesPerSec, 44100u);
  EXPECT_EQ(Ui->Texts(HeadlessUiServices::TCallKind::Error),
            std::vector<std::string>{
                "Error adjusting samplerate , the format was nil \r\nYou may need to restart the program ..."});
}

TEST_F(RateSequenceTest, DiagSettingsGoToTheMasterWithTheClientSuspended) {
  TSynthDiagnostics d;
  TRecordingHost host(d);
  d.DiagSettings.MasterValue = 321;
  d.ApplyDiagSettings(host);
  // No star here: the master's value is set with the client suspended but without the audio lock.
  EXPECT_EQ(host.Calls, "suspend; master 321; resume; ");
}

TEST(CpuGuardConfiguration, BlockInWholeMillisecondsAndTheOptions) {
  struct TCase {
    int32_t Rate, Block, BlockMs;
  } cases[] = {{44100, 44, 1}, {44100, 132, 3}, {48000, 47, 0 /* stored as 1 */}, {500, 64, 0 /* no whole sample per ms */}};
  for (const auto& c : cases) {
    TDSPRateContext ctx;
    UpdateRateContext(ctx, c.Rate, c.Block);
    TCPUGuard guard;
    TCpuGuardOptions o;
    o.Budget = 90;
    o.TripRatioPerMille = 1500;
    o.WindowLength = 1000;
    o.TripCount = 20;
    o.Enabled = false;
    guard.Evaluate(1);  // leaves the guard mid-run: configuring waits again
    guard.ResetObserving();
    ConfigureCpuGuard(guard, ctx, o);
    // The block is divided by the whole samples per millisecond: 132 / 44 = 3, while 47 / 48
    // rounds down to 0. At 500 Hz a millisecond holds no whole sample, so there is nothing to
    // divide by. A 0 in the table stands for both cases, and the guard then stores 1.
    EXPECT_EQ(guard.GetBlockMs(), c.BlockMs == 0 ? 1 : c.BlockMs) << c.Rate << "/" << c.Block;
    EXPECT_EQ(guard.GetBudget(), 90);
    EXPECT_FLOAT_EQ(guard.GetTripRatio(), 1.5f);
    EXPECT_EQ(guard.GetWindowLength(), 1000);
    EXPECT_EQ(guard.GetTripCount(), 20);
    EXPECT_FALSE(guard.Enabled);
    EXPECT_FALSE(guard.Observing);
    EXPECT_EQ(guard.UnderCount, 15);
  }
}
