/*
 * Checks how the mono synth voices start, continue, release and fade their notes, envelope by
 * envelope. A rig supplies one rate context, one card data block and a fixed envelope shape, and a
 * table of named cases runs against it through one parameterized test. Each case prepares its
 * voices, starts a note from a hand-built note description, advances an envelope by whole steps
 * and then reads the voice's state. Preparing has to come before the first start, because the
 * voices work from the rig's context and card data. A last test plays the voice kinds on a second
 * thread and counts the memory allocations made there.
 */
#include "cards/voices/DSPMonoSynthVoice.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/RealTime.h"

namespace {

// The voices are given the addresses of Ctx and Card, and cases change both after Prepare
// (EnvFactor, BlockSize). The rig therefore has to outlive its voices, which holds because each
// case declares them inside its own function.
struct TMonoRig {
  TDSPRateContext Ctx;
  TMonoVoiceCardData Card;
  // 44 frames at 44100 Hz is just under one millisecond, so one envelope step stands for 1 ms
  // throughout the cases.
  TMonoRig() { UpdateRateContext(Ctx, 44100, 44); }

  template <class V>
  void Prepare(V& v) {
    v.SetRateContext(&Ctx);
    v.SetParamBlock(&Card);
    for (TEnvStages* e : {&v.AmpEnv, &v.FilterEnv}) {
      // The stages end at running totals that the cases count on: the attack (stage 1) at step 10,
      // the hold (2) at 15, the decay (3) at 35. Stage 5 is the release. Changing a length here
      // shifts the stage and counter values expected below.
      const int32_t lengths[] = {0, 10, 5, 20, 0, 30, 0};
      for (int i = 0; i < 7; ++i) e->Stage(i).SetLength(lengths[i]);
      e->SetLevelScale(0.5f);
      e->Recalculate();
    }
  }

  // Every retrigger byte except the envelope mode is 0; a case that needs another one sets it on
  // the result. Legato follows from the source alone, so Note(1) asks for continuing envelopes
  // while Legato stays false.
  static TVoiceNoteStart Note(uint8_t envMode, TVoiceBase* source = nullptr, int32_t previous = kVoiceFree) {
    TVoiceNoteStart n;
    n.Retrigger.fill(0);
    n.Retrigger[kMonoEnvLegatoByte] = envMode;
    n.SourceVoice = source;
    n.PreviousState = previous;
    n.Legato = source != nullptr;
    return n;
  }

  template <class V>
  static void Start(V& v, TVoiceNoteStart n, int16_t key = 60) {
    v.Note = key;
    v.Velocity = 0.8;
    v.NoteOn(n);
    v.InitNoteValues();
  }

  // Steps one envelope and nothing else. The voice's Age does not move with it, so cases that
  // continue a note by position set Age themselves.
  static void Run(TEnvStages& e, int ms) {
    for (int i = 0; i < ms; ++i) e.ProcessMono(nullptr);
  }
};

struct TVoiceCase {
  // Also becomes the test's name through the generator at the end of the table, so it must be
  // unique and made of letters, digits and underscores.
  std::string Name;
  std::function<void(TMonoRig&)> Run;
};

// GoogleTest finds this by argument type and prints the case's name instead of its raw bytes; it
// has to stay in the namespace of TVoiceCase.
void PrintTo(const TVoiceCase& c, std::ostream* os) { *os << c.Name; }

class MonoVoiceCases : public ::testing::TestWithParam<TVoiceCase> {};

}  // namespace

TEST_P(MonoVoiceCases, Behave) {
  // A fresh rig for each case keeps changed factors and block sizes from reaching the next one.
  TMonoRig rig;
  GetParam().Run(rig);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MonoVoiceCases,
    ::testing::Values(
        TVoiceCase{"FreshNoteStartsBothEnvelopesWithTheirTimeFactors",
                   [](TMonoRig& rig) {
                     TDSPMonoSynthVoice v;
                     rig.Prepare(v);
                     // Both factors are set before the start because the note start is what puts
                     // them into the stages. The filter envelope's own scale is left alone, so its
                     // attack shows the card factor of 2 by itself.
                     rig.Card.EnvFactor = 2.0f;
                     v.AmpEnvScale = 0.5f;
                     TMonoRig::Start(v, TMonoRig::Note(0));
                     EXPECT_FALSE(v.FreshStart);
                     EXPECT_EQ(v.AmpEnv.State, TEnvStages::esRunning);
                     EXPECT_EQ(v.FilterEnv.State, TEnvStages::esRunning);
                     // k = 2, s = 1: attack and release x k, hold and decay x s.
                     EXPECT_FLOAT_EQ(v.AmpEnv.Stage(1).TimeScale, 0.5f * 2.0f);
                     EXPECT_FLOAT_EQ(v.AmpEnv.Stage(2).TimeScale, 0.5f);
                     EXPECT_FLOAT_EQ(v.AmpEnv.Stage(3).TimeScale, 0.5f);
                     EXPECT_FLOAT_EQ(v.AmpEnv.Stage(5).TimeScale, 0.5f * 2.0f);
                     EXPECT_FLOAT_EQ(v.FilterEnv.Stage(1).TimeScale, 2.0f);
                     EXPECT_EQ(v.AmpEnv.Stage(1).Count, 10);
                   }},
        TVoiceCase{"LegatoWithoutSourceContinuesTheOwnEnvelopes",
                   [](TMonoRig& rig) {
                     TDSPMonoSynthVoice v;
                     rig.Prepare(v);
                     TMonoRig::Start(v, TMonoRig::Note(0));
                     TMonoRig::Run(v.AmpEnv, 12);
                     // 528 frames at 44 per block are 12 blocks, matching the 12 steps just run.
                     // Ten of them fill the attack, which leaves the counter at 2 in the hold.
                     v.Age = 12 * 44;
                     TMonoRig::Start(v, TMonoRig::Note(1));
                     // Twelve blocks in: past the 10-ms attack, in the hold.
                     EXPECT_EQ(v.AmpEnv.State, TEnvStages::esRunning);
                     EXPECT_EQ(v.AmpEnv.CurrentStage, 2);
                     EXPECT_EQ(v.AmpEnv.Stage(2).Counter, 2);
                   }},
        TVoiceCase{"LegatoOnAnIdleVoiceStartsItsEnvelopes",
                   [](TMonoRig& rig) {
                     TDSPMonoSynthVoice v;
                     rig.Prepare(v);
                     // There is no course to continue here, so mode 1 has to begin one; the
                     // zero-length stage 0 is passed and the attack is current.
                     TMonoRig::Start(v, TMonoRig::Note(1));
                     EXPECT_EQ(v.AmpEnv.State, TEnvStages::esRunning);
                     EXPECT_EQ(v.FilterEnv.State, TEnvStages::esRunning);
                     EXPECT_EQ(v.AmpEnv.CurrentStage, 1);
                   }},
        TVoiceCase{"EnvelopeModeThreeLeavesThemRunning",
                   [](TMonoRig& rig) {
                     TDSPMonoSynthVoice v;
                     rig.Prepare(v);
                     TMonoRig::Start(v, TMonoRig::Note(0));
                     // Step 17 is two steps into the decay, where the gain is moving. A restart
                     // would show as another stage, and the gain is compared exactly because mode
                     // 3 must not touch it.
                     TMonoRig::Run(v.AmpEnv, 17);
                     const int32_t stage = v.AmpEnv.CurrentStage;
                     const double gain = v.AmpEnv.Gain;
                     TMonoRig::Start(v, TMonoRig::Note(3));
                     EXPECT_EQ(v.AmpEnv.CurrentStage, stage);
                     EXPECT_EQ(v.AmpEnv.Gain, gain);
                   }},
        TVoiceCase{"BlockSizeZeroContinuesAtBlockZero",
                   [](TMonoRig& rig) {
                     TDSPMonoSynthVoice v;
                     rig.Prepare(v);
                     TMonoRig::Start(v, TMonoRig::Note(0));
                     TMonoRig::Run(v.AmpEnv, 12);
                     v.Age = 12 * 44;
                     // Without a block size, Age cannot be turned into a number of blocks. The
                     // mark must then fall back to position 0 and still ask to continue.
                     rig.Ctx.BlockSize = 0;
                     // NoteOn is called alone, without InitNoteValues, so the mark is read as
                     // NoteOn left it.
                     v.NoteOn(*std::make_unique<TVoiceNoteStart>(TMonoRig::Note(1)));
                     EXPECT_EQ(v.AmpMark.Position, 0);
                     EXPECT_TRUE(v.AmpMark.Continue);
                   }},
        TVoiceCase{"LegatoFromASourceTakesItsCourse",
                   [](TMonoRig& rig) {
                     TDSPMonoSynthVoice a, b;
                     rig.Prepare(a);
                     rig.Prepare(b);
                     TMonoRig::Start(a, TMonoRig::Note(0));
                     TMonoRig::Run(a.AmpEnv, 25);
                     // 25 steps are 10 past the end of the hold at 15, so the source is in the
                     // decay. The second voice has never run and can only reach stage 3 by way of
                     // the source.
                     a.Age = 25 * 44;
                     TMonoRig::Start(b, TMonoRig::Note(1, &a, kVoiceSounding), 64);
                     EXPECT_EQ(b.AmpEnv.CurrentStage, a.AmpEnv.CurrentStage);
                     EXPECT_EQ(b.AmpEnv.CurrentStage, 3);
                   }},
        TVoiceCase{"TakingLevelsGlidesFromTheSource",
                   [](TMonoRig& rig) {
                     TDSPMonoSynthVoice a, b;
                     rig.Prepare(a);
                     rig.Prepare(b);
                     TMonoRig::Start(a, TMonoRig::Note(0));
                     TMonoRig::Run(a.AmpEnv, 14);
                     TVoiceNoteStart n = TMonoRig::Note(2, &a, kVoiceSounding);
                     // With mode 2 the new voice takes over the source's level rather than its
                     // position: its gain starts equal to the source's, and a glide is still
                     // pending.
                     n.ContinueLevel = 1.0f;
                     TMonoRig::Start(b, n, 64);
                     EXPECT_EQ(b.AmpEnv.State, TEnvStages::esRunning);
                     EXPECT_DOUBLE_EQ(b.AmpEnv.Gain, a.AmpEnv.Gain);
                     EXPECT_GT(b.AmpEnv.GlideCounter, 0);
                   }},
        TVoiceCase{"FreeVoiceClearsRunValuesAndReleaseAndFadeAct",
                   [](TMonoRig& rig) {
                     TDSPMonoSynthVoice v;
                     rig.Prepare(v);
                     v.RunValues = {3.0, 4.0};
                     // Neither start has a source, so the previous state alone decides: a sounding
                     // voice keeps its run values, a free one has them zeroed.
                     TMonoRig::Start(v, TMonoRig::Note(0, nullptr, kVoiceSounding));
                     EXPECT_EQ(v.RunValues[0], 3.0);
                     TMonoRig::Start(v, TMonoRig::Note(0, nullptr, kVoiceFree));
                     EXPECT_EQ(v.RunValues[0], 0.0);
                     TMonoRig::Run(v.AmpEnv, 20);
                     TMonoRig::Run(v.FilterEnv, 20);
                     v.NoteOff();
                     EXPECT_EQ(v.AmpEnv.State, TEnvStages::esReleasing);
                     EXPECT_EQ(v.FilterEnv.State, TEnvStages::esReleasing);
                     // Starts again because the envelope is already releasing; the fade is to act
                     // on a running one.
                     TMonoRig::Start(v, TMonoRig::Note(0));
                     TMonoRig::Run(v.AmpEnv, 20);
                     v.State = kVoiceSounding;
                     v.FadeOut();
                     // A fade shows in the step routine the envelope has been switched to, so the
                     // member pointer is compared.
                     EXPECT_EQ(v.AmpEnv.MonoRoutine, &TEnvStages::FadeMono);
                   }},
        TVoiceCase{"FMVoicesWithUnsetScalesGiveZeroStageFactors",
                   [](TMonoRig& rig) {
                     TDSPMonoVoiceFM1 one;
                     TDSPMonoVoiceFM2 two;
                     TDSPMonoVoiceFM3 three;
                     rig.Prepare(one);
                     rig.Prepare(two);
                     rig.Prepare(three);
                     // Prepare sets no operator scales, so the starts use the initial ones: 0 for
                     // the operators of the first two voices, 1.0 for all three of the last.
                     TMonoRig::Start(one, TMonoRig::Note(0));
                     TMonoRig::Start(two, TMonoRig::Note(0));
                     TMonoRig::Start(three, TMonoRig::Note(0));
                     EXPECT_EQ(one.FMEngine.OpEnv[0].Stage(1).TimeScale, 0.0f);
                     EXPECT_EQ(one.FMEngine.OpEnv[1].Stage(1).TimeScale, 1.0f);  // a second operator it has not
                     EXPECT_EQ(two.FMEngine.OpEnv[1].Stage(3).TimeScale, 0.0f);
                     EXPECT_EQ(three.OpEnvScale, (std::array<double, 3>{1.0, 1.0, 1.0}));
                     EXPECT_EQ(three.FMEngine.OpEnv[2].Stage(5).TimeScale, 1.0f);
                     three.NoteOff();
                     EXPECT_NE(three.FMEngine.OpEnv[2].State, TEnvStages::esRunning);
                   }},
        TVoiceCase{"FMLegatoTakesTheSourceEngineState",
                   [](TMonoRig& rig) {
                     TDSPMonoVoiceFM3 a, b;
                     rig.Prepare(a);
                     rig.Prepare(b);
                     a.FMEngine.Amplitude = 1.0;
                     a.FMEngine.SetCarrierPitch(60.0);
                     std::vector<double> slice(64);
                     // Moves the source's carrier away from its starting phase, so that a copied
                     // phase can be told from a reset one.
                     for (int i = 0; i < 5; ++i) a.FMEngine.ProcessBuffer(slice.data());
                     TVoiceNoteStart n = TMonoRig::Note(1, &a, kVoiceSounding);
                     // The engine has its own legato byte, separate from the envelope mode. The
                     // later start with neither byte nor source must put the phase back to 0.
                     n.Retrigger[kMonoFM3LegatoByte] = 1;
                     TMonoRig::Start(b, n);
                     EXPECT_EQ(b.FMEngine.CarrierPhase, a.FMEngine.CarrierPhase);
                     n = TMonoRig::Note(0);
                     TMonoRig::Start(b, n);
                     EXPECT_EQ(b.FMEngine.CarrierPhase, 0.0);
                   }},
        TVoiceCase{"PluckVoicesPluckOrTakeTheSourceString",
                   [](TMonoRig& rig) {
                     TDSPMonoPluckVoice2 a, b;
                     rig.Prepare(a);
                     rig.Prepare(b);
                     // The exciter and length must be set before the start, since the string is
                     // plucked during it.
                     a.PluckString.Exciter.SetWave(kWaveNoise);
                     a.PluckString.RequestedLength = 100;
                     TMonoRig::Start(a, TMonoRig::Note(0));
                     EXPECT_NE(a.PluckString.DelayLine[5], 0.0);
                     TVoiceNoteStart n = TMonoRig::Note(0, &a, kVoiceSounding);
                     // The envelope mode stays 0, so only this byte makes the second voice take
                     // over both strings.
                     n.Retrigger[kMonoPluckLegatoByte] = 2;
                     TMonoRig::Start(b, n);
                     EXPECT_EQ(b.PluckString.DelayLine, a.PluckString.DelayLine);
                     EXPECT_EQ(b.PluckString2.DelayLine, a.PluckString2.DelayLine);
                   }},
        TVoiceCase{"OrganVoicesHoldOneToThirtyThreeOscillators",
                   [](TMonoRig& rig) {
                     TDSPMonoSynthVoiceXOsc v;
                     EXPECT_EQ(v.OscCount, 1);
                     // The requests run 20, 0, 50 on the same voice: 0 is raised to 1, which also
                     // has to empty the slots filled for 20, and 50 is cut to 33.
                     for (auto [given, count] : {std::pair{20, 20}, std::pair{0, 1}, std::pair{50, 33}}) {
                       v.SetOscillatorCount(given);
                       EXPECT_EQ(v.OscCount, count);
                       EXPECT_NE(v.Oscillators[static_cast<size_t>(count - 1)], nullptr);
                       // At the full 33 there is no next slot to look at.
                       if (count < 33) {
                         EXPECT_EQ(v.Oscillators[static_cast<size_t>(count)], nullptr);
                       }
                     }
                     rig.Prepare(v);
                     TMonoRig::Start(v, TMonoRig::Note(0));
                   }}),
    [](const ::testing::TestParamInfo<TVoiceCase>& info) { return info.param.Name; });

TEST(MonoSynthVoice, NoteEventsAllocateNothing) {
  TMonoRig rig;
  TDSPMonoSynthVoice2Osc osc;
  TDSPMonoPluckVoice2 pluck;
  TDSPMonoVoiceFM1 fm1;
  TDSPMonoVoiceFM2 fm2;
  TDSPMonoVoiceFM3 fm3;
  TDSPMonoSynthVoiceXOsc organ;
  // The oscillators are set up here, outside the measured stretch.
  organ.SetOscillatorCount(10);
  std::vector<TDSPMonoSynthVoice*> voices{&osc, &pluck, &fm1, &fm2, &fm3, &organ};
  for (auto* v : voices) rig.Prepare(*v);
  uint64_t allocated = 0;
  // The count belongs to the calling thread, so both readings are taken inside it.
  std::thread audio([&] {
    ZARVO_REALTIME_SCOPE();
    const uint64_t before = ThreadAllocationCount();
    for (uint8_t mode : {0, 1, 2})
      for (auto* v : voices) {
        // The first voice is the source for all six, itself included, so the others take over from
        // a voice of a different kind. Building and copying the note description is measured too.
        TMonoRig::Start(*v, TMonoRig::Note(mode, voices[0], kVoiceSounding));
        TMonoRig::Run(v->AmpEnv, 5);
        v->NoteOff();
        v->FadeOut();
        v->ResetVoice();
      }
    allocated = ThreadAllocationCount() - before;
  });
  // The join must come before the comparison, as the thread writes the result just before it ends.
  audio.join();
  EXPECT_EQ(allocated, 0u);
}
