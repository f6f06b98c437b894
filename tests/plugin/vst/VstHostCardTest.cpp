#include "cards/VstHostCard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "base/UiServices.h"
#include "designer/CardSums.h"
#include "engine/AudioLock.h"
#include "engine/DSPBase.h"
#include "rack/SynthTestSupport.h"

namespace {

std::string TestLib(const char* name) { return std::string(ZARVO_TEST_VST_DIR) + "/zt_" + name + ".so"; }

// One card run directly at 44.1 kHz in 1-ms blocks, fed a constant or an impulse.
class TVstCardRig {
 public:
  explicit TVstCardRig(const std::string& path) {
    static const bool init = [] {
      InitAudioLocks();
      InitPostToGui();
      InitRateContexts();
      InitVstHostUnit();
      return true;
    }();
    (void)init;
    UpdateRateContext(Context, 44100, 44);
    Card = std::make_unique<TVSTPluginMaster>();
    Card->OpenPlugin(path);
    Card->SetRateContext(&Context);
    Card->Initialize();
  }
  ~TVstCardRig() {
    TAudioLockGuard lock;
    Card.reset();
  }
  // Runs one block; input port p gets (l, r) on every frame.
  void Block(double l, double r, size_t port = 0) {
    TAudioLockGuard lock;
    for (size_t p = 0; p < Card->AudioInputs.size(); ++p) {
      double* in = Card->AudioInputs[p]->InputSum->MixBlock();
      for (int32_t i = 0; i < Card->BlockFrames(); ++i) {
        in[2 * i] = p == port ? l : 0.0;
        in[2 * i + 1] = p == port ? r : 0.0;
      }
    }
    Card->ProcessAudio();
  }
  const double* Out(size_t port = 0) { return Card->AudioOutputs[port]->OutputSum->OutputBlock(); }

  ScopedHeadlessUi Ui;
  TDSPRateContext Context{};
  std::unique_ptr<TVSTPluginMaster> Card;
};

TEST(VstHostCard, CaptionFollowsTheLabelRule) {
  EXPECT_EQ(TVSTPluginMaster::ParamCaption("Cutoff", "cutoff "), "Cutoff");
  EXPECT_EQ(TVSTPluginMaster::ParamCaption("Cutoff", "Hz"), "Cutoff:Hz");
  EXPECT_EQ(TVSTPluginMaster::ParamCaption("Cutoff", ""), "Cutoff:");
}

TEST(VstHostCard, GainPluginPlaysThroughTheCardAndReportsAutomation) {
  TVstCardRig rig(TestLib("gain"));
  ASSERT_TRUE(rig.Card->PluginLoaded());
  EXPECT_EQ(rig.Card->DisplayName, "ZT Gain");
  EXPECT_EQ(rig.Card->ParamCount(), 16);
  rig.Card->SetParamNormalized(15, 0.25);
  EXPECT_FLOAT_EQ(rig.Card->GetParamNormalized(15), 0.25f);
  rig.Block(1.0, -1.0);
  EXPECT_NEAR(rig.Out()[0], 0.5 * rig.Card->MasterGain, 1e-6);
  EXPECT_NEAR(rig.Out()[1], -0.5 * rig.Card->MasterGain, 1e-6);
  EXPECT_EQ(rig.Card->LastAutomatedIndex.load(), 15);
  EXPECT_FLOAT_EQ(rig.Card->LastAutomatedValue.load(), 0.25f);
}

TEST(VstHostCard, MissingLibraryLeavesAnEmptyCard) {
  TVstCardRig rig(TestLib("missing"));
  EXPECT_FALSE(rig.Card->PluginLoaded());
  EXPECT_EQ(rig.Card->ParamCount(), 15);
  rig.Block(1.0, 1.0);
  EXPECT_FALSE(rig.Card->OutputSounding);
}

const std::string kDebian = "/usr/lib/vst/";

TEST(VstHostCard, DebianEffectsGetPortsByTheirChannels) {
  struct Case {
    const char* file;
    size_t inPorts, outPorts;
  };
  for (const Case& c : {Case{"CycleShifter-vst.so", 1, 1}, Case{"AmplitudeImposer-vst.so", 2, 1},
                        Case{"3BandSplitter-vst.so", 1, 1}, Case{"lsp-plugins/art-delay-stereo.so", 1, 1}}) {
    SCOPED_TRACE(c.file);
    if (!std::filesystem::exists(kDebian + c.file)) GTEST_SKIP() << "not installed: " << c.file;
    TVstCardRig rig(kDebian + c.file);
    ASSERT_TRUE(rig.Card->PluginLoaded()) << rig.Card->Wrapper().LoadError();
    EXPECT_EQ(rig.Card->AudioInputs.size(), c.inPorts);
    EXPECT_EQ(rig.Card->AudioOutputs.size(), c.outPorts);
    for (int b = 0; b < 50; ++b) {
      rig.Block(0.25 * std::sin(b * 0.3), 0.25 * std::sin(b * 0.3));
      for (int i = 0; i < 2 * rig.Card->BlockFrames(); ++i) ASSERT_TRUE(std::isfinite(rig.Out()[i]));
    }
    if (std::string(c.file) == "CycleShifter-vst.so")
      for (int i = 0; i < rig.Card->BlockFrames(); ++i) EXPECT_EQ(rig.Out()[2 * i], rig.Out()[2 * i + 1]);
  }
}

TEST(VstHostCard, DragonflyHallTurnsAnImpulseIntoATail) {
  const std::string file = "/usr/lib/lxvst/DragonflyHallReverb-vst.so";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "not installed";
  TVstCardRig rig(file);
  ASSERT_TRUE(rig.Card->PluginLoaded());
  rig.Block(1.0, 1.0);
  double peakAt200 = 0;
  for (int ms = 1; ms <= 210; ++ms) {
    rig.Block(0, 0);
    if (ms >= 195)
      for (int i = 0; i < 2 * rig.Card->BlockFrames(); ++i) peakAt200 = std::max(peakAt200, std::abs(rig.Out()[i]));
  }
  EXPECT_GT(20 * std::log10(peakAt200 + 1e-30), -80.0);
}

TEST(VstHostCard, NekobiPlaysConcertA) {
  const std::string file = kDebian + "Nekobi-vst.so";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "not installed";
  TVstCardRig rig(file);
  ASSERT_TRUE(rig.Card->PluginLoaded());
  EXPECT_EQ(rig.Card->GetCategory(), kCategoryInstrument);
  rig.Card->NoteOn(TSynthCardEventData{0x90, 69, 100, 0});
  int crossings = 0;
  double prev = 0, peakAfter = 0;
  for (int ms = 0; ms < 1200; ++ms) {
    if (ms == 1100) rig.Card->NoteOff(TSynthCardEventData{0x80, 69, 0, 0});
    rig.Block(0, 0);
    for (int i = 0; i < rig.Card->BlockFrames(); ++i) {
      const double s = rig.Out()[2 * i];
      if (ms >= 100 && ms < 1100 && prev < 0 && s >= 0) ++crossings;
      prev = s;
    }
  }
  EXPECT_NEAR(crossings, 440, 2);
  (void)peakAfter;
}

}  // namespace
