/*
 * Plays the envelope modules inside a small design and compares levels, routines, ports and stored
 * bytes with worked values. TEnvRig wires a level module to each input it has a value for and
 * sends the envelope to the output sum; Run then pulls samples block by block, and SetLevel
 * changes a setting between runs. Changes to wiring, voice count or the logarithmic flag are
 * followed by a recompile, after which kernels are read. The last test leaves the rig out and
 * steps two bare kernels side by side.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "designer/CardSums.h"
#include "designer/DesignMaster.h"
#include "designer/modules/EnvelopeModules.h"
#include "dsp/envelopes/DSPEnvelopes.h"
#include "song/xsStreamUtils.h"
#include "designer/support/RecordingHost.h"
#include "designer/support/TestModules.h"

using namespace designer_test;

namespace {

// Casts a member function of a kernel class to the common routine type, so that it can be stored
// in the case table and compared with a kernel's routine.
template <class M>
TDSPBlockRoutine R(M m) {
  return static_cast<TDSPBlockRoutine>(m);
}

// An envelope whose inputs are levels (pushed values), played into the output sum.
struct TEnvRig {
  TRecordingHost Host;
  TDSPRateContext Context;
  // Declared after Host and Context, which it depends on, so it is destroyed before them.
  std::unique_ptr<TSPMaster> Master;
  TSPEnvelope* Env = nullptr;
  TOutputChannelSum* Out = nullptr;
  std::vector<TTestLevel*> Levels;

  TEnvRig(int32_t code, const std::vector<double>& values, int32_t rate = 44100) {
    RegisterTestModules();
    UpdateRateContext(Context, rate, 44);
    Host.Context = &Context;
    Master = std::make_unique<TSPMaster>(&Host);
    TSPList& l = *Master->List();
    Out = Add<TOutputChannelSum>(l, 1);
    Env = Add<TSPEnvelope>(l, code);
    for (size_t i = 0; i < values.size(); ++i) {
      auto* level = Add<TTestLevel>(l, kLevelCode);
      level->Value = values[i];
      Env->ConnectInput(static_cast<int>(i), 0, level);
      Levels.push_back(level);
    }
    Out->ConnectInput(0, 0, Env);
    Master->Recompile();
  }

  // Renders whole blocks and trims the result, so the envelope may have moved on further than the
  // caller sees: Run(200) renders five blocks of 44, and the next call starts at sample 220.
  std::vector<double> Run(int samples) {
    std::vector<double> y;
    const int32_t n = Context.BlockSize;
    while (static_cast<int>(y.size()) < samples) {
      Master->ProcessBlock(n);
      for (int32_t k = 0; k < n; ++k) y.push_back(Out->OutputBlock()[2 * k]);
    }
    y.resize(static_cast<size_t>(samples));
    return y;
  }
};

// Index of the first highest sample. An empty vector also gives 0, which must not be used as an
// index then.
size_t PeakAt(const std::vector<double>& y) {
  size_t at = 0;
  for (size_t i = 1; i < y.size(); ++i)
    if (y[i] > y[at]) at = i;
  return at;
}

}  // namespace

TEST(EnvelopeModules, AdsrKeepsItsTimesAtEveryRate) {
  for (int32_t rate : {44100, 48000, 96000}) {
    SCOPED_TRACE(rate);
    // gate, attack 10 ms, decay 20 ms, sustain 0.5, release 5 ms
    TEnvRig rig(TSPADSREnvelope::kModule.Code, {1.0, 10.0, 20.0, 0.5, 5.0}, rate);
    // Whole samples per millisecond: 44 at 44100, so 10 ms is looked for at 440 rather than 441,
    // well within the tolerance of 3.
    const int s = rate / 1000;
    const std::vector<double> y = rig.Run(60 * s);
    for (double v : y) ASSERT_TRUE(std::isfinite(v));
    const size_t peak = PeakAt(y);
    EXPECT_NEAR(static_cast<double>(peak), 10.0 * s, 3.0);
    EXPECT_NEAR(y[peak], 1.0, 0.01);
    EXPECT_NEAR(y[static_cast<size_t>(10 * s + 10 * s)], 0.75, 0.02);  // half way down the decay
    EXPECT_NEAR(y.back(), 0.5, 1e-9);
    // Release: the gate closes, the level falls to zero in 5 ms.
    rig.Levels[0]->SetLevel(0.0);
    const std::vector<double> r = rig.Run(8 * s);
    EXPECT_NEAR(r[static_cast<size_t>(2.5 * s)], 0.25, 0.02);
    EXPECT_EQ(r.back(), 0.0);
  }
}

TEST(EnvelopeModules, AGateThatStaysPositiveDoesNotRestart) {
  TEnvRig rig(TSPADEnvelope::kModule.Code, {1.0, 1.0, 2.0});
  // Attack and decay take 3 ms, about 132 samples, so the envelope is back at zero within the 200.
  const std::vector<double> first = rig.Run(200);
  EXPECT_GT(first[PeakAt(first)], 0.1);
  EXPECT_EQ(first.back(), 0.0);
  rig.Levels[0]->SetLevel(0.5);  // still open: no new attack
  const std::vector<double> second = rig.Run(200);
  for (double v : second) ASSERT_EQ(v, 0.0);
  rig.Levels[0]->SetLevel(0.0);
  rig.Run(44);
  rig.Levels[0]->SetLevel(1.0);  // closed to open: starts again
  const std::vector<double> again = rig.Run(200);
  EXPECT_GT(again[PeakAt(again)], 0.1);
}

TEST(EnvelopeModules, RoutinesFollowCriticalInputsAndTheLogarithmicFlag) {
  struct TCase {
    bool Oscillator;
    bool Log;
    TDSPBlockRoutine Block;
    TDSPBlockRoutine Voice;
  };
  const TCase cases[] = {
      {false, false, R(&TDSPEnvelope::ProcessBlockFrom), R(&TDSPEnvelope::ProcessVoiceSample)},
      {false, true, R(&TDSPEnvelope::ProcessBlockLog), R(&TDSPEnvelope::ProcessVoiceLog)},
      {true, false, R(&TDSPEnvelope::ProcessAllVoicesIn), R(&TDSPEnvelope::ProcessVoiceIn)},
      {true, true, R(&TDSPEnvelope::ProcessAllVoicesInLog), R(&TDSPEnvelope::ProcessVoiceInLog)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Oscillator * 2 + c.Log);
    TEnvRig rig(TSPADSREnvelope::kModule.Code, {1.0, 10.0, 10.0, 0.5, 10.0});
    rig.Master->List()->SetVoiceCount(3);
    rig.Env->SetLogarithmic(c.Log);
    // Input 1 is the attack time. A sine there is critical, so the kernel must read its inputs
    // itself instead of waiting for pushed values.
    if (c.Oscillator) rig.Env->ConnectInput(1, 0, Add(*rig.Master->List(), kSineCode));
    rig.Master->Recompile();
    EXPECT_EQ(rig.Env->ReadsInputs(), c.Oscillator);
    int kernels = 0;
    // Walks all voice slots, since those beyond the three in use must hold no kernel.
    for (int v = 0; v < kMaxDesignVoices; ++v)
      if (TDSPControl* k = rig.Env->Kernel(v)) {
        ++kernels;
        EXPECT_TRUE(k->BlockRoutine == c.Block);
        EXPECT_TRUE(k->VoiceRoutine == c.Voice);
      }
    EXPECT_EQ(kernels, 3);
    for (double v : rig.Run(441)) ASSERT_TRUE(std::isfinite(v));
  }
}

TEST(EnvelopeModules, AnOscillatorOnAttackIsReadOncePerBlock) {
  TEnvRig rig(TSPADSREnvelope::kModule.Code, {1.0, 10.0, 10.0, 0.5, 10.0});
  auto* sine = Add<TTestSine>(*rig.Master->List(), kSineCode);
  rig.Env->ConnectInput(1, 0, sine);
  rig.Master->Recompile();
  auto* k = static_cast<TDSPEnvelope*>(rig.Env->Kernel(0));
  std::vector<double> seen;
  for (int b = 0; b < 4; ++b) {
    rig.Master->ProcessBlock(44);
    seen.push_back(k->AttackTime);
    // The sine's buffer still holds the block just rendered, so its first sample is the value the
    // envelope must have taken.
    EXPECT_EQ(k->AttackTime, static_cast<TDSPControl*>(sine->Kernel(0))->OutputBuffer[0]);
  }
  EXPECT_NE(seen[1], seen[2]);
}

TEST(EnvelopeModules, MembersDeclareTheirPorts) {
  struct TCase {
    int32_t Code;
    int Inputs;
    int32_t Help;
    double GateMin, GateMax;
  };
  // Code 64 alone declares a gate from -32 to 32; the rest run from 0 to 1.
  const TCase cases[] = {{65, 5, 1101, 0, 1}, {63, 3, 1102, 0, 1},  {64, 4, 1103, -32, 32}, {62, 2, 1104, 0, 1},
                         {74, 4, 1105, 0, 1}, {75, 3, 1106, 0, 1},  {76, 2, 1107, 0, 1},    {166, 5, 1090, 0, 1}};
  TSPList list;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Code);
    auto* e = Add<TSPEnvelope>(list, c.Code);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->InputCount(), c.Inputs);
    EXPECT_EQ(e->OutputCount(), 1);
    EXPECT_EQ(e->HelpNumber, c.Help);
    EXPECT_EQ(e->Input(0).Min, c.GateMin);
    EXPECT_EQ(e->Input(0).Max, c.GateMax);
    EXPECT_EQ(e->Output(0).Name, "Envelope Level");
    EXPECT_TRUE(e->MultiVoiceCapable);
  }
}

TEST(EnvelopeModules, LogarithmicByteRoundTripsAndOldDesignsKeepTheDefault) {
  TSPADSREnvelope a;
  TMemoryStream s;
  // 7 reads as true yet must be saved as 7, so the module has to keep the byte itself and not just
  // a flag.
  WriteByte(s, 7);
  s.SetPosition(0);
  a.LoadFromStream(s, "2.10");
  EXPECT_TRUE(a.IsLogarithmic());
  TMemoryStream back;
  a.SaveToStream(back);
  EXPECT_EQ(back.Bytes(), std::vector<uint8_t>{7});

  TSPADSREnvelope old;
  TMemoryStream empty;
  old.LoadFromStream(empty, "1.62");
  EXPECT_FALSE(old.IsLogarithmic());
  EXPECT_EQ(empty.GetPosition(), 0);
}

// The module's ADSR kernel fills a held sustain at once; every segment, gate
// and setting change must still give the sample rule's values exactly.
TEST(EnvelopeModules, AdsrKernelBlocksEqualTheSampleRule) {
  struct TStep {
    int Block;
    void (*Apply)(TDSPEnvelope&);
  };
  // Block numbers are in units of 44 samples. The 4 ms release is about 176 samples, four such
  // blocks, so closing the gate at 30 and opening it at 33 catches the release part way.
  const TStep steps[] = {
      {0, [](TDSPEnvelope& e) { e.SetGate(0.8); }},
      {20, [](TDSPEnvelope& e) { e.SetSustain(0.3); }},  // while sustaining
      {30, [](TDSPEnvelope& e) { e.SetGate(0.0); }},
      {33, [](TDSPEnvelope& e) { e.SetGate(1.0); }},  // back in before the release ends
      {60, [](TDSPEnvelope& e) { e.SetDecay(0.0); }},
      {70, [](TDSPEnvelope& e) { e.SetGate(0.0); }},
      {110, [](TDSPEnvelope& e) { e.SetGate(0.5); }},
  };
  for (int32_t block : {44, 45, 1}) {
    SCOPED_TRACE(block);
    TDSPRateContext ctx;
    UpdateRateContext(ctx, 44100, block);
    TDSPADSR reference;
    TDesignADSRKernel kernel;
    std::vector<double> out(static_cast<size_t>(block));
    kernel.OutputBuffer = out.data();
    for (TDSPEnvelope* e : {static_cast<TDSPEnvelope*>(&reference), static_cast<TDSPEnvelope*>(&kernel)}) {
      e->Context = &ctx;
      e->SetAttack(3);
      e->SetDecay(5);
      e->SetSustain(0.6);
      e->SetRelease(4);
    }
    int sustainBlocks = 0;
    const int blocks = 140 * 44 / block;
    for (int b = 0; b < blocks; ++b) {
      // Rescales a step to the block size in use: step 20 falls at block 19 for 45 samples and at
      // block 880 for 1.
      for (const TStep& s : steps)
        if (s.Block * 44 / block == b) {
          s.Apply(reference);
          s.Apply(kernel);
        }
      kernel.ProcessBlock();
      for (int32_t i = 0; i < block; ++i) {
        reference.ProcessSample();
        ASSERT_EQ(out[static_cast<size_t>(i)], reference.Output) << "block " << b << " sample " << i;
      }
      // This level shapes a release, so a mismatch here might not show in the output until the
      // gate closes.
      ASSERT_EQ(kernel.ReleaseStartLevel, reference.ReleaseStartLevel) << b;
      // Counts blocks that stay flat above zero after attack and decay. With a block of 1, front
      // and back are the same sample, so the counter test does the telling.
      if (out.front() > 0 && out.front() == out.back() && kernel.Counter >= kernel.AttackCount + kernel.DecayCount)
        ++sustainBlocks;
    }
    // Guards against the comparison passing without the held sustain being reached.
    EXPECT_GT(sustainBlocks, 20);
  }
}
