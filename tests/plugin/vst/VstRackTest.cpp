// VST host cards made by the rack from plug-in files and played through it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "cards/hosts/DesignHostCard.h"
#include "cards/hosts/VstHostCard.h"
#include "designer/DesignExport.h"
#include "designer/modules/DesignerModules.h"
#include "designer/modules/VoiceCombiner.h"
#include "plugin/PluginScan.h"
#include "rack/SynthTestSupport.h"

namespace {

namespace fs = std::filesystem;

std::string VstRackTestLib(const char* name) { return std::string(ZARVO_TEST_VST_DIR) + "/zt_" + name + ".so"; }

// Adds to the rack fixture a plug-in info folder shared by the whole suite, and helpers that find
// a host card and measure the left channel of what the rack renders.
class VstRackTest : public RackTest {
 protected:
  static void SetUpTestSuite() {
    RackTest::SetUpTestSuite();
    InitVstHostUnit();
    SetPluginProbeProgram(ZARVO_BATCH_EXE);
    SetPluginProbeTimeout(30000);  // a loaded machine starts Debian's plug-ins slowly
    // The process id keeps test processes running at the same time apart; otherwise one could
    // remove the folder while another still uses it.
    Info = fs::temp_directory_path() / ("zarvo-vst-rack-" + std::to_string(::getpid()));
    fs::create_directories(Info);
    SetPluginInfoFolder(Info.string());
  }
  static void TearDownTestSuite() {
    SetPluginInfoFolder("");
    fs::remove_all(Info);
  }
  // Gives null when the card is of another type, so the tests check the result before using it.
  TInstrVSTMaster1* Vst(int32_t id) { return dynamic_cast<TInstrVSTMaster1*>(Rack->CardObject(id)); }
  // Renders ms milliseconds; the left channel.
  std::vector<double> Left(int ms) {
    std::vector<float> out;
    Render(ms, &out);
    for (float v : out) EXPECT_TRUE(std::isfinite(v));
    return LeftOf(out);
  }
  // Peak of the samples from from up to, but not including, to, which is cut to the length of x. A
  // peak of 1.0 gives 0 dB and 0.01 gives -40; the tiny addend keeps log10 away from zero, so
  // silence, or an empty range, gives -600.
  static double PeakDb(const std::vector<double>& x, size_t from, size_t to) {
    double p = 0;
    for (size_t i = from; i < std::min(to, x.size()); ++i) p = std::max(p, std::fabs(x[i]));
    return 20 * std::log10(p + 1e-30);
  }
  static inline fs::path Info;
};

TEST_F(VstRackTest, APluginFileBecomesAHostCardAndOthersAreRefused) {
  const int32_t id = Add(VstRackTestLib("gain").c_str());
  TInstrVSTMaster1* card = Vst(id);
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(card->PluginLoaded());
  EXPECT_EQ(card->GetDisplayName(), "ZT Gain");
  EXPECT_EQ(Rack->SlotById(id)->ModuleName, VstRackTestLib("gain"));
  // A crashing library, a bad magic and a text file make no card; the rack lives on.
  for (const std::string& file : {VstRackTestLib("crash"), VstRackTestLib("badmagic"), std::string(ZARVO_TEST_DATA) + "/../CMakeLists.txt"}) {
    SCOPED_TRACE(file);
    EXPECT_FALSE(Rack->AddSynthCard(file, -1000, -1000, Rack->NewCardId(), false));
  }
  // The card table's entry makes an empty host card.
  const int32_t empty = Add(kVstHostModuleId);
  // The card exists but holds no plug-in, so a non-null Vst does not imply PluginLoaded. That it
  // can be added at all also shows the rack still takes cards after the three refusals.
  ASSERT_NE(Vst(empty), nullptr);
  EXPECT_FALSE(Vst(empty)->PluginLoaded());
}

TEST_F(VstRackTest, InstrumentsPlayConcertAAndFallSilentAfterNoteOff) {
  for (const char* file : {"/usr/lib/vst/Nekobi-vst.so", "/usr/lib/vst/amsynth_vst.so"}) {
    SCOPED_TRACE(file);
    // GTEST_SKIP returns from the test body, so an absent file also ends the loop for those after
    // it.
    if (!fs::exists(file)) GTEST_SKIP() << "not installed: " << file;
    // Run by hand for each file, inside the pair googletest runs around the body, so SetUp and
    // TearDown must both bear being repeated.
    SetUp();
    const int32_t id = Add(file);
    TInstrVSTMaster1* card = Vst(id);
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(card->GetCategory(), kCategoryInstrument);
    // amsynth's first program is a resonant, detuned lead with reverb: a plain sine instead.
    for (const auto& [name, value] : std::vector<std::pair<std::string, double>>{
             {"osc1_waveform", 0}, {"osc_mix", 0}, {"freq_mod_amount", 0}, {"amp_mod_amount", 0.5},
             {"filter_mod_amount", 0.5}, {"filter_cutoff", 1}, {"filter_resonance", 0}, {"filter_env_amount", 0.5},
             {"reverb_wet", 0}, {"amp_sustain", 1}, {"osc2_sync", 0}})
      for (int p = 0; p < card->Wrapper().NumParams; ++p)
        if (card->Wrapper().GetParamName(p) == name) card->SetParamNormalized(TInstrVSTMaster1::kFirstPluginParam + p, value);
    Wire(id, MasterId());
    // 144 is a note-on for the first MIDI channel and key 69 is concert A, 440 Hz; the 128 further
    // down is the matching note-off.
    card->MidiIn(TSynthCardEventData{144, 69, 100, 0});
    const std::vector<double> held = Left(1000);
    card->MidiIn(TSynthCardEventData{128, 69, 0, 0});
    const std::vector<double> after = Left(600);
    const double rate = Rack->RateContext().SampleRate;
    // Drops the first 0.2 s, 8820 samples at 44100 Hz, so that the attack does not disturb the
    // pitch measurement.
    const std::vector<double> body(held.begin() + static_cast<long>(0.2 * rate), held.end());
    EXPECT_NEAR(ZeroCrossingHz(body, rate), 440.0, 2.0);
    EXPECT_GT(PeakDb(body, 0, body.size()), -40.0);
    // The release gets 0.4 s to fade; only the last 0.2 s of the 600 ms must lie below -80 dB, an
    // amplitude of 0.0001.
    EXPECT_LT(PeakDb(after, static_cast<size_t>(0.4 * rate), after.size()), -80.0);
    TearDown();
  }
}

TEST_F(VstRackTest, DragonflyHallLeavesATailAfterAnImpulse) {
  const char* file = "/usr/lib/lxvst/DragonflyHallReverb-vst.so";
  if (!fs::exists(file)) GTEST_SKIP() << "not installed";
  const int32_t impulse = Add(kImpulseCardId);
  const int32_t hall = Add(file);
  ASSERT_NE(Vst(hall), nullptr);
  Wire(impulse, hall);
  Wire(hall, MasterId());
  const std::vector<double> l = Left(400);
  const double rate = Rack->RateContext().SampleRate;
  // The impulse fires in the fourth block of the card.
  const auto at = [&](double ms) { return static_cast<size_t>((3 + ms) * rate / 1000); };
  // Looks at 10 ms centred 200 ms after the impulse, when only a tail can still sound. at(195) is
  // 198 ms into the render, sample 8731 at 44100 Hz, well inside the 400 ms.
  EXPECT_GT(PeakDb(l, at(195), at(205)), -80.0);
}

TEST_F(VstRackTest, DebianEffectsPlayThroughTheirPorts) {
  struct Case {
    const char* file;
    size_t inPorts;
  };
  for (const Case& c : {Case{"/usr/lib/vst/CycleShifter-vst.so", 1}, Case{"/usr/lib/vst/AmplitudeImposer-vst.so", 2},
                        Case{"/usr/lib/vst/3BandSplitter-vst.so", 1}, Case{"/usr/lib/vst/3BandEQ-vst.so", 1}}) {
    SCOPED_TRACE(c.file);
    if (!fs::exists(c.file)) GTEST_SKIP() << "not installed: " << c.file;
    SetUp();
    const int32_t sine = Add(kSineCardId);
    const int32_t fx = Add(c.file);
    ASSERT_NE(Vst(fx), nullptr);
    // Ports are not channels: CycleShifter's single output channel reaches both sides of the
    // master through one output port.
    EXPECT_EQ(Vst(fx)->AudioInputs.size(), c.inPorts);
    EXPECT_EQ(Vst(fx)->AudioOutputs.size(), 1u);
    Wire(sine, fx);
    Wire(fx, MasterId());
    std::vector<float> out;
    Render(300, &out);
    for (float v : out) ASSERT_TRUE(std::isfinite(v));
    if (std::string(c.file).find("CycleShifter") != std::string::npos) {
      double energy = 0;
      // Samples are interleaved left, right, so i steps by two.
      for (size_t i = 0; i + 1 < out.size(); i += 2) {
        ASSERT_EQ(out[i], out[i + 1]) << i;  // one output channel to both sides
        energy += out[i] * out[i];
      }
      // Equal sides alone would also pass for silence.
      EXPECT_GT(energy, 0.0);
    }
    TearDown();
  }
}

TEST_F(VstRackTest, LspDelayLoadsWithAllItsParameters) {
  const char* file = "/usr/lib/vst/lsp-plugins/art-delay-stereo.so";
  if (!fs::exists(file)) GTEST_SKIP() << "not installed";
  const int32_t id = Add(file);
  TInstrVSTMaster1* card = Vst(id);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->Wrapper().Effect->numPrograms, 0);
  EXPECT_EQ(card->Wrapper().NumParams, 597);
  // The card puts 15 parameters of its own in front, so the plug-in's parameter p is found at 15 +
  // p.
  EXPECT_EQ(card->ParamCount(), 15 + 597);
  // The plug-in has no programs, yet the card must still give a name for index 0.
  EXPECT_EQ(card->GetProgramName(0), "Empty");
  // Every caption is the plug-in's name with its unit when the unit is not the name.
  TVSTPlugin& w = card->Wrapper();
  // A step of 37 checks 17 of the 597 parameters, from 0 to 592.
  for (int p = 0; p < w.NumParams; p += 37) {
    // Only the first 24 characters are compared, and only as the start of the caption, which
    // leaves room for a unit behind the name.
    const std::string name = w.GetParamName(p).substr(0, 24);
    EXPECT_EQ(card->Descriptor(15 + p).ShortName.substr(0, name.size()), name) << p;
  }
  Wire(id, MasterId());
  // The samples are dropped; the check here is the one inside Left, that each is finite.
  Left(50);
}

}  // namespace

// A design exported as a plug-in library is a VST card of the rack that plays.
TEST_F(VstRackTest, AnExportedDesignIsAnInstrumentCardThatPlays) {
  const int32_t design = Add(kDesignCardModuleId);
  auto* builder = dynamic_cast<TPBPlugin*>(Rack->CardObject(design));
  ASSERT_NE(builder, nullptr);
  RegisterDesignerModules();
  TSPMaster& m = builder->Master();
  TSPList& l = *m.List();
  m.BeginUpdate();
  // CreateProcessor hands the new module back through info.Processor.
  auto add = [&](int32_t code) {
    TProcessorInfo info;
    info.TypeCode = code;
    info.New = true;
    l.CreateProcessor(info);
    return info.Processor;
  };
  TSPBase* out = add(1);
  TSPBase* sine = add(92);
  TSPBase* voices = add(TSPVoiceCombiner::kModule.Code);
  // The chain runs from module 58 through the sine and the voice combiner into both inputs of the
  // output module.
  sine->ConnectInput(0, 0, add(58));
  voices->ConnectInput(0, 0, sine);
  out->ConnectInput(0, 0, voices);
  out->ConnectInput(1, 0, voices);
  m.Reinitialize();
  m.EndUpdate();
  // Written into the suite's info folder, so TearDownTestSuite removes the library with it.
  const std::string so = (Info / "rack-export.so").string();
  ASSERT_EQ(ExportDesignAsPlugin(m, so, ZARVO_DESIGN_CORE_FILE), "");
  const int32_t id = Add(so.c_str());
  TInstrVSTMaster1* card = Vst(id);
  ASSERT_NE(card, nullptr);
  ASSERT_EQ(card->GetCategory(), kCategoryInstrument);
  // Only the exported card is wired to the master, not the design card it came from, so the sound
  // measured is the plug-in's.
  Wire(id, MasterId());
  card->MidiIn(TSynthCardEventData{144, 69, 100, 0});
  const std::vector<double> held = Left(500);
  const double rate = Rack->RateContext().SampleRate;
  const std::vector<double> body(held.begin() + static_cast<long>(0.1 * rate), held.end());
  // The tolerance of 0.3 percent is 1.32 Hz, so 438.68 to 441.32 passes. The 0.4 s left after the
  // attack hold about 176 periods.
  EXPECT_NEAR(ZeroCrossingHz(body, rate), 440.0, 440.0 * 0.003);
  EXPECT_GT(PeakDb(body, 0, body.size()), -40.0);
}
