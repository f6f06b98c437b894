// Designs exported as plug-in libraries, loaded back into this program's own
// VST host: an instrument and an effect play like the design card, their
// parameters and chunks come through, two exports stay apart, the library
// shows nothing but its entry, and damaged files give no plug-in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cards/hosts/DesignHostCard.h"
#include "designer/CardSums.h"
#include "designer/DesignExport.h"
#include "designer/modules/DesignerModules.h"
#include "designer/modules/VoiceCombiner.h"
#include "engine/AudioLock.h"
#include "engine/DSPBase.h"
#include "plugin/PluginScan.h"
#include "plugin/VstPlugin.h"

namespace fs = std::filesystem;
using namespace vst;

namespace {

// 44 frames at 44.1 kHz last just under a millisecond. One second as kRate / kBlock is 1002 whole
// blocks, or 44088 frames.
constexpr int kRate = 44100, kBlock = 44;

// SetUp calls this before each test, but the units it starts are shared by the whole process,
// hence the static flag.
void InitOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  InitAudioLocks();
  InitRateContexts();
  InitPostToGui();
  RegisterDesignerModules();
}

// CreateProcessor hands its result back through info.Processor, so info is both the request and
// the answer.
TSPBase* Add(TSPList& l, int32_t code) {
  TProcessorInfo info;
  info.TypeCode = code;
  info.New = true;
  l.CreateProcessor(info);
  return info.Processor;
}

// The caption and value are filled in before the list adopts the fader. The caption matters beyond
// looks: an exported plug-in reports it as the parameter's name.
TSPGuiController* AddFader(TSPList& l, const char* caption, float value) {
  auto c = std::make_unique<TSPFader>();
  c->SetMinText("0");
  c->SetMaxText("1");
  c->SetStepText("0.01");
  c->DisplayKind = 8;
  c->Caption = caption;
  c->Values = {value};
  TProcessorInfo info;
  info.TypeCode = mcFader;
  info.New = true;
  return static_cast<TSPGuiController*>(l.AdoptProcessor(std::move(c), info));
}

// Note pitch into a sine, times a gated ADSR and "Level", over the voices to
// both outputs.
void BuildInstrument(TPBPlugin& card) {
  TSPMaster& m = card.Master();
  TSPList& l = *m.List();
  // The four characters come back as the exported library's unique ID, which the instrument test
  // compares.
  l.PluginId = "zIns";
  m.BeginUpdate();
  TSPBase* out = Add(l, 1);
  TSPBase* pitch = Add(l, 58);
  TSPBase* sine = Add(l, 92);
  TSPBase* gate = Add(l, 54);
  TSPBase* adsr = Add(l, 65);
  TSPBase* shaped = Add(l, 27);
  TSPBase* mul = Add(l, 27);
  TSPBase* voices = Add(l, TSPVoiceCombiner::kModule.Code);
  TSPGuiController* level = AddFader(l, "Level", 0.75f);
  sine->ConnectInput(0, 0, pitch);
  adsr->ConnectInput(0, 0, gate);
  // Two products in a row: the sine times the envelope first, then that result times the fader.
  // The fader therefore scales the finished voice, and at 0.75 a full envelope leaves three
  // quarters of the sine.
  shaped->ConnectInput(0, 0, sine);
  shaped->ConnectInput(1, 0, adsr);
  mul->ConnectInput(0, 0, shaped);
  mul->ConnectInput(1, 0, level);
  voices->ConnectInput(0, 0, mul);
  out->ConnectInput(0, 0, voices);
  out->ConnectInput(1, 0, voices);
  m.Reinitialize();
  m.EndUpdate();
}

// Each input channel times "Gain" into the output.
void BuildEffect(TPBPlugin& card) {
  TSPMaster& m = card.Master();
  TSPList& l = *m.List();
  l.PluginId = "zEff";
  m.BeginUpdate();
  TSPBase* out = Add(l, 1);
  TSPBase* in = Add(l, 2);
  TSPGuiController* gain = AddFader(l, "Gain", 1.0f);
  for (int c = 0; c < 2; ++c) {
    TSPBase* mul = Add(l, 27);
    // The second argument picks the source's channel and the first the target's input. For c = 1
    // the product reads the right channel of the input and feeds input 1 of the output, so the
    // channels never mix.
    mul->ConnectInput(0, c, in);
    mul->ConnectInput(1, 0, gain);
    out->ConnectInput(c, 0, mul);
  }
  m.Reinitialize();
  m.EndUpdate();
}

std::vector<uint8_t> ReadExported(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void WriteExported(const fs::path& p, const std::vector<uint8_t>& b) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Returns what the command wrote to standard output, or an empty string if it could not be
// started. The exit code is dropped and errors show up only if the command redirects them, so
// callers that need either must add it to the command line.
std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* f = ::popen(command.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, f)) out += buf;
    ::pclose(f);
  }
  return out;
}

// Gives each test its own folder, named after the process and the test so that parallel runs do
// not overwrite each other's libraries, and the helpers that render the same design once as a card
// and once as a loaded plug-in.
class DesignExportHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitOnce();
    Folder = fs::temp_directory_path() / ("zarvo-export-host-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(Folder);
    // The cards keep a pointer to this context, so the rate and block size are set before any card
    // is built.
    UpdateRateContext(Context, kRate, kBlock);
  }
  void TearDown() override { fs::remove_all(Folder); }

  std::unique_ptr<TPBPlugin> NewCard(void (*build)(TPBPlugin&)) {
    auto card = std::make_unique<TPBPlugin>();
    card->SetRateContext(&Context);
    build(*card);
    card->SetParamNormalized(0, 1.0f);  // full volume, as in an export
    return card;
  }
  fs::path Export(TPBPlugin& card, const std::string& name) {
    const fs::path out = Folder / name;
    // An empty string means success; otherwise the message appears in the failure. EXPECT is used
    // because ASSERT cannot return from a function that has a result, so after a failed export the
    // caller goes on and fails at the load.
    EXPECT_EQ(ExportDesignAsPlugin(card.Master(), out.string(), ZARVO_DESIGN_CORE_FILE), "");
    return out;
  }
  // Blocks of the card itself, left channel.
  std::vector<float> RenderCard(TPBPlugin& card, int blocks) {
    std::vector<float> left;
    for (int b = 0; b < blocks; ++b) {
      TAudioLockGuard lock;
      card.Process();
      const double* o = card.AudioOutputs[0]->OutputSum->OutputBlock();
      // The card's block is interleaved stereo in doubles, so 2 * k is the left sample of frame k.
      // The plug-in side has one float buffer per channel instead.
      for (int k = 0; k < kBlock; ++k) left.push_back(static_cast<float>(o[2 * k]));
    }
    return left;
  }
  // Plays on from where the plug-in stands, so consecutive calls make one continuous run. With an
  // input, the same samples go to every input channel, and the vector must hold at least blocks *
  // kBlock of them because the index is not checked.
  std::vector<float> RenderPlugin(TVSTPlugin& p, int blocks, const std::vector<float>* input = nullptr) {
    std::vector<float> left;
    for (int b = 0; b < blocks; ++b) {
      if (input)
        for (int c = 0; c < p.NumInputs(); ++c)
          for (int k = 0; k < kBlock; ++k) p.Inputs()[c][k] = (*input)[static_cast<size_t>(b * kBlock + k)];
      EXPECT_TRUE(p.Process());
      left.insert(left.end(), p.Outputs()[0], p.Outputs()[0] + kBlock);
    }
    return left;
  }
  fs::path Folder;
  TDSPRateContext Context{};
};

// Leaves out the first samples, where an output may still be settling. The start must lie below
// x.size(), or the count in the divisor is no longer positive.
double Rms(const std::vector<float>& x, size_t from = 0) {
  double s = 0;
  for (size_t i = from; i < x.size(); ++i) s += double(x[i]) * x[i];
  return std::sqrt(s / double(x.size() - from));
}

// The frequency from the first and last rising zero crossing, interpolated.
double CrossingHz(const std::vector<float>& x, double rate) {
  double first = -1, last = -1;
  int n = 0;
  for (size_t i = 1; i < x.size(); ++i)
    if (x[i - 1] < 0 && x[i] >= 0) {
      // The straight line between the two samples gives the fraction. With -0.25 before and 0.75
      // after, -0.25 / (-0.25 - 0.75) = 0.25, so the crossing lies a quarter of a sample after i -
      // 1.
      const double t = double(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
      if (first < 0) first = t;
      last = t;
      ++n;
    }
  // n crossings enclose n - 1 whole periods. Fewer than two enclose none, and 0 then fails the
  // caller's comparison instead of dividing by zero.
  return n > 1 ? (n - 1) * rate / (last - first) : 0.0;
}

TEST_F(DesignExportHostTest, AnExportedInstrumentProbesAsASynthAndPlaysLikeTheCard) {
  auto card = NewCard(BuildInstrument);
  const fs::path so = Export(*card, "instrument.so");

  // The library is first opened in a child process, the way the plug-in scan does it, before this
  // process loads it itself.
  SetPluginProbeProgram(ZARVO_BATCH_EXE);
  SetPluginProbeTimeout(60000);  // the checking build's plug-in core is large and loads slowly on a busy machine
  const TPluginProbeResult probe = ProbePluginInChild(so.string(), TProbeMode::Vst);
  // Both settings are global. They are put back before the first ASSERT, since a failed one leaves
  // the test at once.
  SetPluginProbeTimeout(0);
  SetPluginProbeProgram("");
  ASSERT_EQ(probe.Outcome, TProbeOutcome::Answered) << probe.Problem;
  EXPECT_TRUE(probe.Answer.IsVST);
  EXPECT_TRUE(probe.Answer.IsSynth);

  TVSTPlugin p;
  p.SetFormat(kRate, kBlock);
  ASSERT_TRUE(p.LoadPlugin(so.string())) << p.LoadError();
  EXPECT_TRUE(p.IsSynth);
  EXPECT_EQ(p.Effect->uniqueID, FourCC('z', 'I', 'n', 's'));
  // Parameters: the value controls, by caption, with their own texts.
  ASSERT_EQ(p.NumParams, card->DesignParamCount());
  EXPECT_EQ(p.GetParamName(0), "Level");
  float v = 0;
  ASSERT_TRUE(p.GetParameter(0, v));
  EXPECT_FLOAT_EQ(v, 0.75f);
  // The card counts its own base parameters first and the design's controls after them, so the
  // plug-in's parameter 0 is the card's parameter BaseParamCount().
  TSPGuiController* level = card->ParamControl(TPBPlugin::BaseParamCount());
  EXPECT_EQ(p.GetParamDisplay(0), level->GetValueText(level->GetValue(-1)));

  // 144 is 0x90: both sides get the same note-on before their first block, so the two renderings
  // line up sample by sample.
  card->MidiIn({144, 69, 100, 0});
  p.SendMidi(0x90, 69, 100);
  const int blocks = kRate / kBlock;  // one second
  const std::vector<float> mine = RenderCard(*card, blocks);
  const std::vector<float> theirs = RenderPlugin(p, blocks);
  EXPECT_NEAR(CrossingHz(theirs, kRate), 440.0, 440.0 * 0.003);
  // Two silent renderings would match perfectly, so the card must be shown to sound before the
  // difference means anything. It also keeps the energy in the divisor above zero.
  ASSERT_GT(Rms(mine), 0.05);
  double residual = 0, energy = 0;
  for (size_t i = 0; i < mine.size(); ++i) {
    residual += (double(mine[i]) - theirs[i]) * (double(mine[i]) - theirs[i]);
    energy += double(mine[i]) * mine[i];
  }
  // The energy of the difference relative to the card's own: -90 dB is one part in 10^9. The floor
  // of 1e-30 keeps the logarithm finite when the two are bit for bit equal.
  EXPECT_LE(10 * std::log10(std::max(residual, 1e-30) / energy), -90.0);
}

TEST_F(DesignExportHostTest, ParametersAndChunksComeThroughTheHost) {
  auto card = NewCard(BuildInstrument);
  const fs::path so = Export(*card, "chunks.so");
  TVSTPlugin p;
  p.SetFormat(kRate, kBlock);
  ASSERT_TRUE(p.LoadPlugin(so.string())) << p.LoadError();
  ASSERT_TRUE(p.SetParameter(0, 0.5f));
  float v = 0;
  ASSERT_TRUE(p.GetParameter(0, v));
  EXPECT_FLOAT_EQ(v, 0.5f);
  // A named program carries the design's values in its panel record.
  ASSERT_TRUE(p.SetProgramName("Loud"));
  for (bool preset : {false, true}) {
    SCOPED_TRACE(preset ? "program" : "bank");
    const std::vector<uint8_t> first = p.GetChunk(preset);
    ASSERT_FALSE(first.empty());
    ASSERT_TRUE(p.SetChunk(first.data(), first.size(), preset));
    // Saving again after loading must give the same bytes, so nothing is lost or added on the way
    // through the plug-in.
    EXPECT_EQ(p.GetChunk(preset), first);
  }
  // A fresh instance takes the bank.
  TVSTPlugin q;
  q.SetFormat(kRate, kBlock);
  ASSERT_TRUE(q.LoadPlugin(so.string())) << q.LoadError();
  const std::vector<uint8_t> bank = p.GetChunk(false);
  ASSERT_TRUE(q.SetChunk(bank.data(), bank.size(), false));
  EXPECT_EQ(q.GetChunk(false), bank);
  ASSERT_TRUE(q.GetParameter(0, v));
  EXPECT_FLOAT_EQ(v, 0.5f);
}

TEST_F(DesignExportHostTest, AnExportedEffectAtHalfIsSixDecibelsDown) {
  auto card = NewCard(BuildEffect);
  const fs::path so = Export(*card, "effect.so");
  TVSTPlugin p;
  p.SetFormat(kRate, kBlock);
  ASSERT_TRUE(p.LoadPlugin(so.string())) << p.LoadError();
  EXPECT_FALSE(p.IsSynth);
  EXPECT_EQ(p.NumInputs(), 2);
  // 1002 / 4 = 250 blocks, which is 11000 frames or a quarter of a second.
  const int blocks = kRate / kBlock / 4;
  std::vector<float> in(static_cast<size_t>(blocks * kBlock));
  for (size_t i = 0; i < in.size(); ++i) in[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 1000.0 * double(i) / kRate));
  // Against the sine that went in: at full the effect passes it unchanged.
  const double input = Rms(in, 441);
  // Halving the factor is 20 * log10(0.5) = -6.02 dB; the full fader must change nothing.
  for (const auto& [fader, db] : {std::pair{1.0f, 0.0}, std::pair{0.5f, -6.02}}) {
    SCOPED_TRACE(fader);
    ASSERT_TRUE(p.SetParameter(0, fader));
    RenderPlugin(p, 20, &in);  // the card's output ramp settles
    EXPECT_NEAR(20 * std::log10(Rms(RenderPlugin(p, blocks, &in), 441) / input), db, 0.05);
  }
}

// Both libraries come from the same design and carry the same ID, so only separate state inside
// each one can keep a parameter or a note of the first out of the second.
TEST_F(DesignExportHostTest, TwoExportsInOneHostStayApart) {
  auto a = NewCard(BuildInstrument);
  auto b = NewCard(BuildInstrument);
  const fs::path soA = Export(*a, "a.so"), soB = Export(*b, "b.so");
  TVSTPlugin pa, pb;
  pa.SetFormat(kRate, kBlock);
  pb.SetFormat(kRate, kBlock);
  ASSERT_TRUE(pa.LoadPlugin(soA.string())) << pa.LoadError();
  ASSERT_TRUE(pb.LoadPlugin(soB.string())) << pb.LoadError();
  ASSERT_TRUE(pa.SetParameter(0, 0.1f));
  float v = 0;
  ASSERT_TRUE(pb.GetParameter(0, v));
  EXPECT_FLOAT_EQ(v, 0.75f);
  pa.SendMidi(0x90, 69, 100);
  const std::vector<float> playing = RenderPlugin(pa, 100);
  const std::vector<float> quiet = RenderPlugin(pb, 100);
  EXPECT_GT(Rms(playing), 0.01);
  // Exactly zero, not just quiet: this instance never got a note, so any other value would have
  // come from its neighbour.
  EXPECT_EQ(Rms(quiet), 0.0);
}

TEST_F(DesignExportHostTest, TheCoreShowsOnlyItsEntryAndNeedsNoWindowOrDeviceLibrary) {
  const std::string core = ZARVO_DESIGN_CORE_FILE;
  const std::string symbols = CommandOutput("nm -D --defined-only '" + core + "'");
  // The blank before and the line end after make this match the whole symbol name and not a part
  // of a longer one.
  EXPECT_NE(symbols.find(" VSTPluginMain\n"), std::string::npos) << symbols;
  size_t lines = 0;
  for (char c : symbols) lines += c == '\n';
  // nm prints one line per exported symbol, so a second line means something else has become
  // visible.
  EXPECT_EQ(lines, 1u) << symbols;
  const std::string needed = CommandOutput("readelf -d '" + core + "'");
  EXPECT_NE(needed.find("NEEDED"), std::string::npos);
  // Matched as substrings, so "Qt" stands for every library with Qt in its name.
  for (const char* lib : {"Qt", "asound", "jack", "rtaudio", "rtmidi", "pulse", "sndfile", "zarvo"})
    EXPECT_EQ(needed.find(lib), std::string::npos) << lib << "\n" << needed;
}

TEST_F(DesignExportHostTest, DamagedExportsAndTheBareCoreGiveNoPlugin) {
  auto card = NewCard(BuildInstrument);
  const fs::path goodPath = Export(*card, "good.so");
  const std::vector<uint8_t> good = ReadExported(goodPath);
  ASSERT_GT(good.size(), 8u) << goodPath;
  fs::remove(goodPath);
  uint32_t n = 0;
  // The last four bytes hold the length n of the data in front of them. The check that follows
  // keeps the byte changed for kind 1 inside the file.
  std::memcpy(&n, good.data() + good.size() - 4, 4);
  ASSERT_LT(n / 2 + 4, good.size());
  // One damaged copy at a time: the core is large in checking builds, and CI disks can be small.
  const auto damaged = [&](int kind) {
    std::vector<uint8_t> bytes = good;
    if (kind == 0) bytes.resize(bytes.size() - 7);
    if (kind == 1) bytes[bytes.size() - 4 - n / 2] ^= 0x11;
    if (kind == 2) {
      const uint32_t big = 0x7fffffff;
      std::memcpy(bytes.data() + bytes.size() - 4, &big, 4);
    }
    return bytes;
  };
  for (int kind = 0; kind <= 3; ++kind) {
    // Kind 3 is the core itself with no design added. It is the shared build file, so it must be
    // neither written nor removed here.
    const bool bare = kind == 3;
    const fs::path path = bare ? fs::path(ZARVO_DESIGN_CORE_FILE) : Folder / ("bad" + std::to_string(kind) + ".so");
    if (!bare) WriteExported(path, damaged(kind));
    SCOPED_TRACE(path.string());
    {
      // The inner scope ends the plug-in object's life before its file is deleted.
      TVSTPlugin p;
      EXPECT_FALSE(p.LoadPlugin(path.string()));
    }
    if (!bare) fs::remove(path);
  }
}

TEST_F(DesignExportHostTest, APlainLoaderRunsAnExportForASecond) {
  auto card = NewCard(BuildInstrument);
  const fs::path so = Export(*card, "loader.so");
  // Leak checks on, whatever the test program runs with: the library must leave nothing behind once unloaded.
  const std::string out =
      CommandOutput("ASAN_OPTIONS=detect_leaks=1 " + std::string(ZARVO_DESIGN_LOADER) + " '" + so.string() + "' 2>&1; echo rc=$?");
  // The shell echoes the exit code because CommandOutput returns text alone.
  EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
  EXPECT_NE(out.find("sounding"), std::string::npos) << out;
}

}  // namespace
