// The wave editor's effect card host: loading built-in effects and plug-ins,
// the remembered programs, the preview and the offline pass over a wave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "audio/WaveEffectTestSupport.h"
#include "base/GlobalSettings.h"
#include "cards/effects/FXDelay2.h"
#include "cards/registry/CardRegistry.h"
#include "engine/AudioLock.h"
#include "engine/DSPBase.h"
#include "plugin/PluginScan.h"
#include "rack/WaveEffectHost.h"

using namespace wavefxtest;
namespace fs = std::filesystem;

namespace {

// Locks, GUI posting and rate contexts are set up once for the suite, while googletest builds a
// new fixture, and with it a new Home, for each test.
class WaveEffectHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitAudioLocks();
    InitPostToGui();
    InitRateContexts();
  }
  HeadlessUiServices& Ui() { return *Home.Waves.Ui; }
  TFxHome Home;
};

// Repeatable noise: the same seed gives the same values. The unsigned seed wraps by design; its
// upper 24 bits less 2^23, divided by 2^24, give -0.5 up to just below 0.5. Upper bits of 0, for
// example, give -8388608 / 16777216 = -0.5.
std::vector<float> Noise(size_t values, uint32_t seed = 12345) {
  std::vector<float> v(values);
  for (float& x : v) {
    seed = seed * 1664525u + 1013904223u;
    x = static_cast<float>(static_cast<int32_t>(seed >> 8) - (1 << 23)) / static_cast<float>(1 << 24);
  }
  return v;
}

TEST_F(WaveEffectHost, EveryMenuEffectIsARegisteredEffectCard) {
  for (const std::string& caption : WaveEffectCaptions()) {
    const std::string id = WaveEffectModuleId(caption);
    const TCardEntry* e = FindRegisteredCard(id);
    // Must stop the test here, since the next lines read through e.
    ASSERT_NE(e, nullptr) << caption;
    EXPECT_EQ(e->ModuleId, id) << caption;
    EXPECT_EQ(e->Identity->Kind, TCardKind::Effect) << caption;
  }
}

TEST_F(WaveEffectHost, BuiltInEffectsLoadByUnitOrModuleIdInAnyCase) {
  // Folder, extension and letter case must not matter: all four spellings lead to one card and one
  // preset file. Each gets a fresh host, so an earlier load cannot stand in for a failed one.
  for (const char* name : {"FXDELAY2.DLL", "fxdelay2.dll", "FxDelay2", "/old/rack/FXDelay2.DLL"}) {
    TWaveEffectHost host;
    ASSERT_TRUE(host.Load(name)) << name;
    EXPECT_TRUE(host.BuiltIn());
    EXPECT_EQ(host.CardName(), "Delay");
    EXPECT_EQ(host.PresetFileName(), Home.PresetFolder() + "FXDELAY2.fxp") << "one preset however spelt";
  }
}

TEST_F(WaveEffectHost, ARefusedNameKeepsThePreviousCard) {
  TWaveEffectHost host;
  ASSERT_TRUE(host.Load("FXDELAY2.DLL"));
  // Kept to compare by address: after a refusal the host must hold this very object, not a
  // reloaded copy.
  TDSPPLuginX* card = host.Card();
  // An instrument unit is no effect, and a missing file is reported by name.
  for (const char* name : {"INSTRSAMPLERCARD1.DLL", "/no/such/plugin.so"}) {
    // Cleared for each name, so the count of one below covers this load alone.
    Ui().Clear();
    EXPECT_FALSE(host.Load(name)) << name;
    EXPECT_EQ(host.Card(), card);
    const auto errors = Ui().Texts(HeadlessUiServices::TCallKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(name), std::string::npos);
  }
}

TEST_F(WaveEffectHost, ProgramNumberAndProgramAreRememberedPerEffect) {
  // Index of the first parameter after the base ones, so one of the effect's own.
  const int32_t param = kBaseParamCount;
  float value = 0;
  {
    TWaveEffectHost host;
    ASSERT_TRUE(host.Load("FXDELAY2.DLL"));
    {
      TAudioLockGuard lock;
      host.Card()->SetProgram(3);
      host.Card()->SetProgramName(3, "Echo");  // an unnamed program is stored without values
      host.Card()->SetParamNormalized(param, 0.3);
    }
    // Read back after setting, so the later comparison is with what the card kept and not with 0.3
    // itself.
    value = host.Card()->GetParamNormalized(param);
    host.SaveRememberedProgram();
  }
  EXPECT_EQ(ReadIniFileInt(Home.PresetFolder() + "idx.ini", "files", "FXDELAY2", -1), 3);
  ASSERT_TRUE(fs::exists(Home.PresetFolder() + "FXDELAY2.fxp"));
  // A second host under another spelling has to find the number in idx.ini and the values and name
  // in the .fxp file.
  TWaveEffectHost again;
  ASSERT_TRUE(again.Load("fxdelay2.dll"));
  for (auto& t : Ui().Texts(HeadlessUiServices::TCallKind::Error)) ADD_FAILURE() << t;
  EXPECT_EQ(again.Card()->GetCurrentProgram(), 3);
  EXPECT_FLOAT_EQ(again.Card()->GetParamNormalized(param), value);
  EXPECT_EQ(again.Card()->GetProgramName(3), "Echo");
}

TEST_F(WaveEffectHost, WithoutTheProgramSwitchNoNumberIsWrittenNorSelected) {
  fs::create_directories(Home.PresetFolder());
  // With the switch off, this 4 must survive both ways: loading leaves the card on program 0, and
  // saving with program 6 chosen does not overwrite it.
  WriteIniFileInt(Home.PresetFolder() + "idx.ini", "files", "FXDELAY2", 4);
  WriteGlobalBool("ONDRIXFXOPTIONS", "REMEMBERFXPROGRAM", false);
  TWaveEffectHost host;
  ASSERT_TRUE(host.Load("FXDELAY2.DLL"));
  EXPECT_EQ(host.Card()->GetCurrentProgram(), 0);
  {
    TAudioLockGuard lock;
    host.Card()->SetProgram(6);
  }
  host.SaveRememberedProgram();
  EXPECT_EQ(ReadIniFileInt(Home.PresetFolder() + "idx.ini", "files", "FXDELAY2", -1), 4);
}

// A delay card that notes what runs under the audio lock and which programs it is given.
class TProbeDelay : public FXDelay2::TFXDelay2 {
 public:
  // The overrides note their step before the real card runs it; a trailing * means the calling
  // thread held the audio lock, so "program 5*" is a change to program 5 under the lock. This step
  // is noted only when the finished card is initialized: a virtual call from a base constructor
  // would not reach this override.
  void Initialize() override {
    LockedAt.push_back(std::string("init") + (AudioLockHeldByThisThread() ? "*" : ""));
    TFXDelay2::Initialize();
  }
  void SetProgram(int32_t index) override {
    LockedAt.push_back("program " + std::to_string(index) + (AudioLockHeldByThisThread() ? "*" : ""));
    TFXDelay2::SetProgram(index);
  }
  std::unique_ptr<TProgramExtra> ReadProgramExtra(TStream& s, bool programOnly) override {
    LockedAt.push_back(std::string("read") + (AudioLockHeldByThisThread() ? "*" : ""));
    return TFXDelay2::ReadProgramExtra(s, programOnly);
  }
  int64_t WriteProgramExtra(int32_t program, TStream& s, bool programOnly) override {
    LockedAt.push_back(std::string("write") + (AudioLockHeldByThisThread() ? "*" : ""));
    return TFXDelay2::WriteProgramExtra(program, s, programOnly);
  }
  void BeginProcess() override {
    LockedAt.push_back(std::string("begin") + (AudioLockHeldByThisThread() ? "*" : ""));
    TFXDelay2::BeginProcess();
  }
  void EndProcess() override {
    LockedAt.push_back(std::string("end") + (AudioLockHeldByThisThread() ? "*" : ""));
    TFXDelay2::EndProcess();
  }
  // Notes the call only; the delay's own Idle is not run.
  void Idle() override { LockedAt.push_back(std::string("idle") + (AudioLockHeldByThisThread() ? "*" : "")); }
  std::vector<std::string> LockedAt;
};

class TProbeHost : public TWaveEffectHost {
 public:
  // The cast holds because MakeCard below makes nothing but TProbeDelay.
  TProbeDelay* Probe() const { return static_cast<TProbeDelay*>(Card()); }
  std::vector<std::string> MadeLocked;

 protected:
  // Ignores the name and reports a built-in card, so the rest of Load runs as usual around the
  // probe.
  std::unique_ptr<TDSPPLuginX> MakeCard(const std::string&, bool& builtIn) override {
    MadeLocked.push_back(AudioLockHeldByThisThread() ? "made*" : "made");
    builtIn = true;
    return std::make_unique<TProbeDelay>();
  }
};

TEST_F(WaveEffectHost, NoFileReadNorCardMadeUnderTheAudioLockAndTheProgramCopiedUnderIt) {
  {
    TProbeHost host;
    ASSERT_TRUE(host.Load("FXDELAY2.DLL"));
    {
      TAudioLockGuard lock;
      host.Card()->SetProgram(5);
    }
    // Drops the steps of loading and of SetProgram, so the log shows what saving does by itself.
    host.Probe()->LockedAt.clear();
    host.SaveRememberedProgram();
    // Exactly one noted step: the program is copied out of the card under the lock.
    EXPECT_EQ(host.Probe()->LockedAt, (std::vector<std::string>{"write*"}));
  }
  TProbeHost host;
  ASSERT_TRUE(host.Load("FXDELAY2.DLL"));
  EXPECT_EQ(host.MadeLocked, (std::vector<std::string>{"made"}));
  const std::vector<std::string>& seen = host.Probe()->LockedAt;
  // The names carry no *, so a step found here ran unlocked. "program 5" also proves that the
  // number saved by the first host was read back.
  for (const char* step : {"init", "program 5", "read"})
    EXPECT_NE(std::find(seen.begin(), seen.end(), step), seen.end()) << step << " unlocked";
  // Covers the remaining steps too: nothing noted during loading may have held the lock.
  for (const std::string& s : seen) EXPECT_EQ(s.find('*'), std::string::npos) << s;
}

TEST_F(WaveEffectHost, PreviewTickRunsTheIdleCardsProcessBracketUnderTheLock) {
  // The maker is global: LoadWaveEffect gets its host from it, which is what makes the cast to
  // TProbeHost below valid. It is reset at the end so that later tests do not get probes.
  SetWaveEffectHostMaker([] { return std::make_unique<TProbeHost>(); });
  auto w = OpenFloatWave(Home.Waves, std::vector<float>(2000, 0.1f), 2);
  ASSERT_TRUE(LoadWaveEffect(*w, "FXDELAY2.DLL"));
  auto* host = static_cast<TProbeHost*>(WaveEffectOf(*w));
  ASSERT_NE(host, nullptr);
  {
    TAudioLockGuard lock;
    host->Card()->SetProgram(3);  // as the editor does: pending until the card's next process bracket
  }
  ASSERT_TRUE(host->Card()->ProgramChangePending());
  host->Probe()->LockedAt.clear();
  w->PlayingOn = true;
  EffectPreviewTick(*w);
  EXPECT_TRUE(host->Probe()->LockedAt.empty()) << "the playback runs the card while playing";
  w->PlayingOn = false;
  EffectPreviewTick(*w);
  // With playback stopped no audio runs through the card, so the tick itself opens and closes the
  // process bracket. That lets the pending program take effect before Idle, with the lock held
  // throughout.
  EXPECT_EQ(host->Probe()->LockedAt, (std::vector<std::string>{"begin*", "end*", "idle*"}));
  EXPECT_FALSE(host->Card()->ProgramChangePending()) << "the program chosen in the editor took effect";
  FreeWaveEffect(*w);
  SetWaveEffectHostMaker(nullptr);
}

TEST_F(WaveEffectHost, AProgramNumberOutsideTheCardsProgramsIsIgnored) {
  fs::create_directories(Home.PresetFolder());
  for (int number : {999, 128, -3}) {
    SCOPED_TRACE(number);
    WriteIniFileInt(Home.PresetFolder() + "idx.ini", "files", "FXDELAY2", number);
    // Makes sure the number, the negative one included, really comes back from the file; otherwise
    // the test could pass with nothing to ignore.
    ASSERT_EQ(ReadIniFileInt(Home.PresetFolder() + "idx.ini", "files", "FXDELAY2", 0), number);
    TProbeHost host;
    ASSERT_TRUE(host.Load("FXDELAY2.DLL"));
    const std::vector<std::string>& seen = host.Probe()->LockedAt;
    // The current program alone would not do: a card that turned the number down itself would also
    // stay at 0. The log shows that the host never passed it on.
    EXPECT_EQ(std::find(seen.begin(), seen.end(), "program " + std::to_string(number)), seen.end());
    EXPECT_EQ(host.Card()->GetCurrentProgram(), 0);
  }
}

TEST_F(WaveEffectHost, PreviewIsTheOfflineRenderOneBlockLate) {
  // Two hosts, because a delay carries sound over from earlier input and one card could not render
  // both passes from the same start.
  TWaveEffectHost preview, offline;
  ASSERT_TRUE(preview.Load("FXDELAY2.DLL"));
  ASSERT_TRUE(offline.Load("FXDELAY2.DLL"));
  const int32_t block = 44;
  const std::vector<float> in = Noise(2 * 50 * block);
  std::vector<float> a = in, b = in;
  offline.Process(b.data(), 50 * block);
  {
    TAudioLockGuard lock;  // the audio thread holds it around the playback
    // Slices of 37 frames never line up with blocks of 44, so the preview has to gather whole
    // blocks across calls. The 2200 frames make 59 slices of 37 and a last one of 17.
    for (int32_t at = 0; at < 50 * block; at += 37) preview.Preview(a.data() + 2 * at, std::min(37, 50 * block - at));
  }
  for (size_t i = 0; i < 2 * static_cast<size_t>(block); ++i) ASSERT_EQ(a[i], 0.0f) << i;
  // Late by one block of 44 frames, which is 88 interleaved values: a[88] must equal b[0] exactly.
  for (size_t i = 2 * static_cast<size_t>(block); i < a.size(); ++i) ASSERT_EQ(a[i], b[i - 2 * block]) << i;
}

TEST_F(WaveEffectHost, DelayAppliedToTheSelectionEqualsTheCardsOwnRenderAndUndoes) {
  InstallWaveEffectHosts();
  const std::vector<float> dry = Noise(2 * 20000);
  auto w = OpenFloatWave(Home.Waves, dry, 2);
  const auto before = wavetest::TWaveFixture::Work(*w);
  // 12013 frames are 273 blocks of 44 and one frame more.
  w->SetSelection(3000, 15013);  // ends inside a block
  ASSERT_TRUE(LoadWaveEffect(*w, "FXDELAY2.DLL"));
  // Queued beforehand as the answer to the dialog that applying the effect opens.
  Ui().QueueDialog(TWaveEffectFields{});
  ASSERT_TRUE(ApplyWaveEffect(*w));
  SetWaveEffectHostMaker(nullptr);

  // The card's own render of the same input: the pass's flush of 3401 silent blocks, then the selection.
  TWaveEffectHost ref;
  ASSERT_TRUE(ref.Load("FXDELAY2.DLL"));
  // The reference card must go through the same silence first, or its state would differ from the
  // pass's when the selection starts.
  std::vector<float> flush(2 * 44 * 3401, 0.0f);
  ref.Process(flush.data(), 44 * 3401);
  std::vector<float> expected(dry.begin() + 2 * 3000, dry.begin() + 2 * 15013);
  ref.Process(expected.data(), 15013 - 3000);
  const auto out = WaveFloats(*w);
  ASSERT_EQ(out.size(), dry.size());
  double error = 0, signal = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    const double d = out[2 * 3000 + i] - expected[i];
    error += d * d;
    signal += static_cast<double>(expected[i]) * expected[i];
  }
  // Guards the division below, and a silent reference would prove nothing.
  ASSERT_GT(signal, 0);
  // Error energy against signal energy in decibels; -120 allows a difference of about a millionth
  // of the amplitude. The 1e-300 keeps the logarithm finite when the error is zero.
  EXPECT_LE(10 * std::log10(error / signal + 1e-300), -120.0);
  // Frames before and after the selection must stay exactly equal, with no tolerance.
  for (size_t i = 0; i < 2 * 3000; ++i) ASSERT_EQ(out[i], dry[i]) << i;
  for (size_t i = 2 * 15013; i < dry.size(); ++i) ASSERT_EQ(out[i], dry[i]) << i;

  ASSERT_TRUE(w->UndoEdit());
  EXPECT_EQ(wavetest::TWaveFixture::Work(*w), before);
}

TEST_F(WaveEffectHost, SameRateChangesNothingAndANewRateReachesTheCard) {
  TWaveEffectHost host;
  ASSERT_TRUE(host.Load("FXDELAY2.DLL"));
  const TDSPRateContext* context = host.Card()->Context;
  host.SetSampleRate(44100);
  // Compared by address: setting the rate already in use must not give the card another context.
  EXPECT_EQ(host.Card()->Context, context);
  EXPECT_EQ(host.Card()->Context->SampleRate, 44100);
  host.SetSampleRate(48000);
  EXPECT_EQ(host.Rate(), 48000);
  EXPECT_EQ(host.Card()->Context->SampleRate, 48000);
  // A block is one millisecond: 48000 / 1000 = 48 frames.
  EXPECT_EQ(host.Card()->Context->BlockSize, 48);
}

// The Debian plug-ins, when installed: an effect loads, an instrument is refused.
TEST_F(WaveEffectHost, InstalledEffectPluginLoadsAndAnInstrumentIsRefused) {
  const std::string reverb = "/usr/lib/lxvst/DragonflyRoomReverb-vst.so";
  const std::string synth = "/usr/lib/vst/amsynth_vst.so";
  if (!fs::exists(reverb) || !fs::exists(synth)) GTEST_SKIP() << "the Debian plug-ins are not installed";
  // Probe program and info folder are settings shared by the whole process, so both are emptied
  // again at the end.
  SetPluginProbeProgram(ZARVO_BATCH_EXE);
  SetPluginInfoFolder(Home.Waves.Dir / "pli/");
  TWaveEffectHost host;
  ASSERT_TRUE(host.Load(reverb));
  EXPECT_FALSE(host.BuiltIn());
  TDSPPLuginX* card = host.Card();
  EXPECT_FALSE(host.Load(synth));
  EXPECT_EQ(host.Card(), card);
  // The refusal of an instrument plug-in comes as an information message, unlike the error shown
  // for a built-in instrument or a missing file.
  EXPECT_EQ(Ui().Texts(HeadlessUiServices::TCallKind::Info),
            (std::vector<std::string>{"That plugin is a synth or instrument. Please load an effect plugin."}));
  SetPluginInfoFolder("");
  SetPluginProbeProgram("");
}

}  // namespace
