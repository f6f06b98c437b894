/*
 * Runs the same checks on each processor code from 1 to 174 that has a class registered. A code
 * goes through three tests: ports and texts of a fresh module, a save and load round trip of its
 * own data, and playback in which each output sample must be finite. Playback feeds a sine into
 * the module's first input, wires the module's first output to both channels of the design output,
 * and plays two notes over 30 blocks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "base/Streams.h"
#include "designer/CardSums.h"
#include "designer/CuSignalProcessor.h"
#include "designer/DesignMaster.h"
#include "designer/VersionText.h"
#include "designer/modules/DesignerModules.h"
#include "designer/support/RecordingHost.h"

using namespace designer_test;

namespace {

// A sine around a centre, critical like any oscillator, to drive a module's first input.
class TFeedKernel : public TDSPControl {
 public:
  void ProcessBlockFrom() override {
    const double step = 2.0 * M_PI * 97.0 / Context->SampleRate;
    for (int32_t i = 0; i < Context->BlockSize; ++i) {
      OutputBuffer[i] = Centre + Amplitude * std::sin(Phase);
      Phase += step;
    }
  }
  // Writes one sample per call into the slot of the current voice, where the block path fills
  // BlockSize samples from index 0. Both advance the same Phase, so the sine runs on without a
  // jump from call to call.
  void ProcessVoiceSample() override {
    OutputBuffer[CurrentVoiceIndex] = Centre + Amplitude * std::sin(Phase);
    Phase += 2.0 * M_PI * 97.0 / Context->SampleRate;
  }
  double Centre = 0.0, Amplitude = 1.0, Phase = 0.0;
};

class TFeed : public TSPAlwaysCritical {
 public:
  TFeed(double centre, double amplitude) : Centre(centre), Amplitude(amplitude) { SetPortCounts(0, 1); }
  // Copies centre and amplitude into the kernel, which has no pointer back to this module. Each
  // voice gets its own kernel, and with it a Phase that starts at 0.
  void CreateVoiceKernel(int voice) override {
    auto k = std::make_unique<TFeedKernel>();
    k->Centre = Centre;
    k->Amplitude = Amplitude;
    Kernels[voice] = std::move(k);
  }
  double Centre, Amplitude;
};

// Inputs whose function is defined only for positive values or within -1..1.
bool WantsPositive(int32_t code) { return code == 39 || code == 47 || code == 48 || code == 130 || code == 131; }
bool WantsUnitRange(int32_t code) { return code == 44 || code == 45; }

std::vector<uint8_t> AllModulesOwnData(const TSPBase& p) {
  TMemoryStream s;
  p.SaveToStream(s);
  return s.Bytes();
}

class EveryModule : public ::testing::TestWithParam<int32_t> {
 protected:
  // A skip raised here also keeps the test body from running, so the bodies can assert that
  // creation succeeds.
  void SetUp() override {
    // Other suites of this program may have put stand-ins under some codes.
    RegisterDesignerModules();
    if (!IsProcessorCodeKnown(GetParam())) GTEST_SKIP() << "no class for code " << GetParam();
    TSPList list;
    TProcessorInfo info;
    info.TypeCode = GetParam();
    // typeid yields the dynamic class, and its name includes the enclosing namespace. A failed
    // creation is not skipped here; the ASSERT_TRUE in the test bodies reports it.
    if (list.CreateProcessor(info) && std::string(typeid(*info.Processor).name()).find("designer_test") != std::string::npos)
      GTEST_SKIP() << "only a test stand-in is registered under code " << GetParam();
  }
};

TEST_P(EveryModule, HasPortsAndTexts) {
  const int32_t code = GetParam();
  TSPList list;
  TProcessorInfo info;
  info.TypeCode = code;
  info.New = true;
  ASSERT_TRUE(list.CreateProcessor(info));
  TSPBase* p = info.Processor;
  ASSERT_NE(p, nullptr);
  // A new container is empty: its ports come from the custom inputs and outputs placed inside.
  // Labels, outlines, shapes and pictures only decorate the panel.
  const bool portless = code == 25 || code == 50 || code == 51 || code == 52 || code == 141;
  if (!portless) {
    EXPECT_GT(p->InputCount() + p->OutputCount(), 0) << code;
  }
  EXPECT_GT(p->HelpNumber, 0) << code;
  // Only the modules whose own texts are left empty on purpose may lack both.
  if (code != 134) {
    EXPECT_FALSE(p->TypeLabel.empty() && p->Caption.empty()) << code;
  }
  for (int i = 0; i < p->InputCount(); ++i) {
    EXPECT_FALSE(p->Input(i).Label.empty()) << code << " input " << i;
    // Equal bounds pass, only a reversed range fails. The playback test derives its sine from
    // these bounds.
    EXPECT_LE(p->Input(i).Min, p->Input(i).Max) << code << " input " << i;
  }
  for (int i = 0; i < p->OutputCount(); ++i) EXPECT_FALSE(p->Output(i).Label.empty()) << code << " output " << i;
}

TEST_P(EveryModule, OwnDataWritesBackWhatItRead) {
  TSPList list;
  TProcessorInfo a, b;
  a.TypeCode = b.TypeCode = GetParam();
  a.New = b.New = true;
  ASSERT_TRUE(list.CreateProcessor(a));
  const std::vector<uint8_t> first = AllModulesOwnData(*a.Processor);
  TSPList other;
  ASSERT_TRUE(other.CreateProcessor(b));
  TMemoryStream in(first);
  b.Processor->LoadFromStream(in, kDesignWriterVersion);
  // The reader must consume exactly what the writer produced; comparing the saved bytes alone
  // would not show that some were left unread.
  EXPECT_EQ(in.GetPosition(), static_cast<int64_t>(first.size()));
  EXPECT_EQ(AllModulesOwnData(*b.Processor), first);
}

struct TSetting {
  int32_t Rate;
  int32_t Block;
  int32_t Voices;
};

TEST_P(EveryModule, PlaysFiniteAtEveryRateBlockAndVoiceCount) {
  const int32_t code = GetParam();
  if (code == 1) GTEST_SKIP() << "the design output is the receiving end here";
  // Mixes three rates, one and eight voices, and blocks of 44 and 45 samples, so an even and an
  // odd length both occur.
  const TSetting settings[] = {{44100, 44, 1}, {48000, 45, 8}, {96000, 44, 8}, {44100, 45, 1}, {96000, 45, 1}};
  for (const TSetting& s : settings) {
    SCOPED_TRACE(testing::Message() << "code " << code << " rate " << s.Rate << " block " << s.Block << " voices "
                                    << s.Voices);
    TDSPRateContext context;
    UpdateRateContext(context, s.Rate, s.Block);
    TRecordingHost host;
    host.Context = &context;
    TSPMaster master(&host);
    TSPList& l = *master.List();
    l.SetVoiceCount(s.Voices);
    TProcessorInfo outInfo;
    outInfo.TypeCode = 1;
    ASSERT_TRUE(l.CreateProcessor(outInfo));
    auto* out = static_cast<TOutputChannelSum*>(outInfo.Processor);
    TProcessorInfo info;
    info.TypeCode = code;
    info.New = true;
    ASSERT_TRUE(l.CreateProcessor(info));
    TSPBase* p = info.Processor;
    if (p->InputCount() > 0) {
      const auto& port = p->Input(0);
      // Covers the middle half of the port's range: bounds 0 and 10 give centre 5 and amplitude
      // 2.5, so the sine stays within 2.5..7.5.
      double centre = 0.5 * (port.Min + port.Max), amplitude = 0.25 * (port.Max - port.Min);
      // Ignores Min, so a range reaching below zero still gives positive input: Max 100 yields
      // 25..75.
      if (WantsPositive(code)) centre = 0.5 * port.Max, amplitude = 0.25 * port.Max;
      if (WantsUnitRange(code)) centre = 0.0, amplitude = 0.5;
      TProcessorInfo feedInfo;
      TSPBase* feed = l.AdoptProcessor(std::make_unique<TFeed>(centre, amplitude), feedInfo);
      ASSERT_NE(feed, nullptr);
      ASSERT_TRUE(p->ConnectInput(0, 0, feed));
      // Starts at 1 because input 0 is driven by the feed.
      for (int i = 1; i < p->InputCount(); ++i) p->Input(i).Value = p->Input(i).Default;
    }
    if (p->OutputCount() > 0) {
      ASSERT_TRUE(out->ConnectInput(0, 0, p));
      ASSERT_TRUE(out->ConnectInput(1, 0, p));
    }
    // Comes after all connections are made, so that the compiled design includes the feed and both
    // output channels.
    master.Recompile();
    const int32_t n = context.BlockSize;
    // The notes overlap: 60 and 67 start one block apart, sound together, and are released at
    // blocks 15 and 16. The remaining blocks cover the release, and blocks 0 and 1 run before any
    // note.
    for (int b = 0; b < 30; ++b) {
      if (b == 2) master.NoteOn(60, 100, 0);
      if (b == 3) master.NoteOn(67, 90, 0);
      if (b == 15) master.NoteOff(60, 64);
      if (b == 16) master.NoteOff(67, 64);
      master.ProcessBlock(n);
      // The output block holds two channels of n samples, hence 2 * n.
      for (int32_t k = 0; k < 2 * n; ++k) ASSERT_TRUE(std::isfinite(out->OutputBlock()[k])) << "block " << b;
    }
  }
}

// Range leaves out its end, so 174 is the last code. The lambda names the cases by code, such as
// Code39, which makes a failing module easy to filter for.
INSTANTIATE_TEST_SUITE_P(Codes, EveryModule, ::testing::Range(1, 175),
                         [](const ::testing::TestParamInfo<int32_t>& i) { return "Code" + std::to_string(i.param); });

}  // namespace
