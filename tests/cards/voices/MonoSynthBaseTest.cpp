// The mono-synth bases through a small test card on each: the volume-envelope
// parameters' texts, times and their reach into rebuilt voices, the release
// coupling, the voice gain ramp and the pitch UpdateModEnvelope leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "base/NumberHelpers.h"
#include "cards/support/MonoCardSupport.h"

namespace {

// One sine oscillator per voice on the given base.
template <class TBase, int32_t N>
class TMonoTestCard : public TBase {
 public:
  // N serves as the parameter count and as the switch between the two bases: 61 gives a unique id
  // ending in 'v', another count one ending in 'm', so the two test cards do not share an id.
  TMonoTestCard() {
    this->DisplayName = "MonoTest";
    this->SetUniqueId('M', 'n', 'T', N == 61 ? 'v' : 'm');
    this->SetParameterCount(N);
  }
  const char* ClassName() const override { return N == 61 ? "TMonoTestVE" : "TMonoTestMod"; }
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context) {
    auto card = std::make_unique<TMonoTestCard>();
    card->Initialize();
    card->SetRateContext(context);
    card->ApplyAllParameters();
    card->RebuildPool();
    return card;
  }
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t) override {
    auto v = std::make_unique<TDSPMonoSynthVoice1Osc>();
    v->Osc2.SetWave(kWaveSineComputed);
    v->Osc2.SetAmplitude(1.0);
    // The card without the 61 parameters gets a fixed volume envelope: length 4 for stage 1 and a
    // level scale of 1. Recalculate follows once both values are in.
    if (N != 61) {
      v->AmpEnv.Stage(1).SetLength(4);
      v->AmpEnv.SetLevelScale(1.0f);
      v->AmpEnv.Recalculate();
    }
    return v;
  }
  // The voices render one after another into the same scratch block, so each has to be mixed into
  // the output before the next overwrites it. The first one rendered goes through
  // OutputFirstVoice, later ones through OutputNextVoice, and FinishBlock is told whether there
  // was one at all.
  void ProcessAudio() override {
    this->UpdateVoiceCount();
    bool rendered = false;
    double* b = this->Scratch(0);
    for (int32_t i = 0; i < this->VoicesInUse; ++i) {
      auto* v = static_cast<TDSPMonoSynthVoice1Osc*>(this->Voices[static_cast<size_t>(i)].get());
      if (v->State == kVoiceFree) continue;
      // This leaves the voice's pitch in the card's VoicePitch, so it must run before SetPitch.
      // The clamp limits what the oscillator gets; VoicePitch itself keeps the unclamped value of
      // the last voice rendered, which MonoPitch reads.
      this->UpdateModEnvelope(*v);
      v->Osc2.SetPitch(std::clamp(this->VoicePitch, 0.0, 120.0));
      v->Osc2.ProcessBuffer(b);
      if (rendered) this->OutputNextVoice(*v, b);
      else this->OutputFirstVoice(*v, b);
      rendered = true;
    }
    this->FinishBlock(rendered);
  }
  TDSPMonoSynthVoice1Osc& Voice(size_t i) { return static_cast<TDSPMonoSynthVoice1Osc&>(*this->Voices.at(i)); }
  // The voice the last note started (the pool may start any free one).
  TDSPMonoSynthVoice1Osc& Sounding() {
    for (auto& v : this->Voices)
      if (v->State == kVoiceSounding) return static_cast<TDSPMonoSynthVoice1Osc&>(*v);
    return Voice(0);
  }
};
using TVECard = TMonoTestCard<TMonoSynthVEBase, 61>;
using TModCard = TMonoTestCard<TMonoSynthModBase, 54>;

std::string Text(const TDSPPLuginX& card, int32_t index, double value) {
  std::string t;
  card.GetParamDisplay(2, index, value, t);
  return t;
}

TEST(MonoSynthVEBase, NewCardShowsTheDefaultTexts) {
  TCardRate rate(44100);
  auto card = monotest::Make<TVECard>(rate);
  // One text per parameter in index order from kVeAttack to kVeCurve. A parameter added inside
  // that range needs an entry here, or the loop reads past the array.
  const char* const expected[] = {"0.003", "0.000", "1.000", "1.000", "0.256", "1.000", "DBScale"};
  for (int32_t i = kVeAttack; i <= kVeCurve; ++i)
    EXPECT_EQ(Text(*card, i, card->GetParamValue(i)), expected[i - kVeAttack]) << i;
  EXPECT_EQ(Text(*card, kVeCurve, 0), "Linear");
  EXPECT_EQ(Text(*card, kVeCurve, 10), "x10");
}

// The stage lengths a note runs with, by the speed parameter: at 0 the 2-ms minima.
TEST(MonoSynthVEBase, SpeedScalesAttackDecayAndReleaseDownToTheirMinima) {
  struct TCase {
    int32_t Speed;
    int32_t Expected;
  };
  for (const TCase c : {TCase{0, 2}, TCase{1000, 100}}) {
    TCardRate rate(44100);
    auto card = monotest::Make<TVECard>(rate);
    for (int32_t i : {kVeAttack, kVeDecay, kVeRelease}) ::SetParam(*card, i, RoundMsToTimecents(100));
    ::SetParam(*card, kVeHold, RoundMsToTimecents(0));
    ::SetParam(*card, kVeSpeed, c.Speed);
    monotest::Note(*card, 60);
    // One block has to run before the Counts are read: they hold the scaled lengths of the started
    // note, while Length holds the time as set.
    monotest::Run(*card, 1);
    TEnvStages& e = card->Sounding().AmpEnv;
    EXPECT_EQ(e.Stage(1).Count, c.Expected) << c.Speed;
    EXPECT_EQ(e.Stage(3).Count, c.Expected) << c.Speed;
    EXPECT_EQ(e.Stage(5).Count, c.Expected) << c.Speed;
    // The hold time has no 2-ms minimum: 0 ms stays 0 at both speeds.
    EXPECT_EQ(e.Stage(2).Count, 0);
  }
}

TEST(MonoSynthVEBase, VoicesOfARebuiltPoolCarryTheEnvelopeSettings) {
  TCardRate rate(44100);
  auto card = monotest::Make<TVECard>(rate);
  ::SetParam(*card, kVeAttack, RoundMsToTimecents(20));
  ::SetParam(*card, kVeHold, RoundMsToTimecents(30));
  ::SetParam(*card, kVeDecay, RoundMsToTimecents(40));
  ::SetParam(*card, kVeSustain, 64);
  ::SetParam(*card, kVeRelease, RoundMsToTimecents(50));
  ::SetParam(*card, kVeSpeed, 500);
  ::SetParam(*card, kVeCurve, 4);
  ::SetParam(*card, kMsNumVoices, 3);
  // The rebuild replaces the voices after the parameters were set, so the new ones can have these
  // values only if the card hands its settings on to them.
  card->RebuildPool();
  ASSERT_EQ(card->Polyphony, 3);
  for (size_t i = 0; i < card->Voices.size(); ++i) {
    TDSPMonoSynthVoice1Osc& v = card->Voice(i);
    EXPECT_EQ(v.AmpEnv.Stage(1).Length, 20);
    EXPECT_EQ(v.AmpEnv.Stage(2).Length, 30);
    EXPECT_EQ(v.AmpEnv.Stage(3).Length, 40);
    // Sustain 64 of 127 gives a level of about 0.504.
    EXPECT_FLOAT_EQ(v.AmpEnv.LevelScale, 64 * 0.007874016f);
    EXPECT_EQ(v.AmpEnv.Stage(5).Length, 50);
    // Speed 500 of 1000 is fader position 0.5; the scale is the gain for that position, not 0.5
    // itself.
    EXPECT_FLOAT_EQ(v.AmpEnvScale, static_cast<float>(FaderToGain(0.5)));
    EXPECT_EQ(v.AmpEnv.CurveOrder, 3);
  }
}

// The modulation envelope's release reaches the volume release only without a volume envelope of its own.
TEST(MonoSynthBases, ModulationReleaseCouplesOnlyWithoutAVolumeEnvelope) {
  TCardRate rate(44100);
  auto ve = monotest::Make<TVECard>(rate);
  auto mod = monotest::Make<TModCard>(rate);
  mod->VolumeReleaseFactor = 2.5;
  for (TMonoSynthModBase* c : std::initializer_list<TMonoSynthModBase*>{ve.get(), mod.get()})
    ::SetParam(*c, kMsModEnvRelease, RoundMsToTimecents(100));
  // 256 is the default release, shown as "0.256" in the texts test, so the modulation release of
  // 100 ms did not touch it. On the other card the factor applies: 100 x 2.5 = 250.
  EXPECT_EQ(ve->Voice(0).AmpEnv.Stage(5).Length, 256);
  EXPECT_EQ(mod->Voice(0).AmpEnv.Stage(5).Length, 250);
  EXPECT_EQ(ve->Voice(0).FilterEnv.Stage(5).Length, 100);
}

TEST(MonoSynthBases, GainRampFollowsTheSizeOfTheChange) {
  struct TCase {
    double Last, Target, Expected;
    bool Constant;
  } const cases[] = {
      {0.5, 0.5005, 0.5005, true},                // below 0.001: constant block
      {0.5, 0.505, 0.505, false},                 // below 0.01: the whole way, ramped
      {0.0, 0.5, 0.25, false},                    // up to 0.8: last + diff x (1 - |diff|)
      {1.0, 0.2, 1.0 - 0.8 * 0.2, false},         // exactly 0.8
      {0.0, 1.0, 0.2, false},                     // beyond: a fifth of the way
      {2.0, 0.0, 1.6, false},
  };
  // The two rules for large changes meet at 0.8, where 1 - |diff| is a fifth as well. Beyond a
  // change of 1 the first rule would turn round: from 2 to 0 its factor would be -1, whereas a
  // fifth of the way gives 2 - 0.4 = 1.6.
  for (const TCase& c : cases) {
    // Starts as the opposite of the expected flag, so the check fails if MonoGainStep leaves it
    // unwritten.
    bool constant = !c.Constant;
    EXPECT_NEAR(MonoGainStep(c.Last, c.Target, constant), c.Expected, 1e-12) << c.Last << " -> " << c.Target;
    EXPECT_EQ(constant, c.Constant) << c.Last << " -> " << c.Target;
  }
}

struct TMonoSynthBasePitchCase {
  const char* Name;
  std::function<void(TVECard&)> Setup;
  int32_t Blocks;
  // Evaluated after the blocks have run, because some cases compute the pitch from the card's
  // current LFO, envelope or bend value. A result of -1 marks a modulation that did not reach its
  // expected state and cannot match the pitch.
  std::function<double(TVECard&)> Expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const TMonoSynthBasePitchCase& c, std::ostream* os) { *os << c.Name; }

class MonoPitch : public ::testing::TestWithParam<TMonoSynthBasePitchCase> {};

// Note 60 after note 48; the pitch the last block rendered with.
TEST_P(MonoPitch, CombinesGlideLfoEnvelopeAndBend) {
  TCardRate rate(44100);
  auto card = monotest::Make<TVECard>(rate);
  ::SetParam(*card, kMsNumVoices, 1);
  // With a single voice, VoicePitch can only come from the voice that plays note 60. Setup runs
  // after the rebuild, so its parameters have to reach a voice that already exists.
  card->RebuildPool();
  GetParam().Setup(*card);
  monotest::Note(*card, 48);
  monotest::Run(*card, 1);
  // Note 48 has sounded for one block and ends here, which gives the glide its starting pitch.
  monotest::Note(*card, 48, 0);
  monotest::Note(*card, 60);
  monotest::Run(*card, GetParam().Blocks);
  EXPECT_NEAR(card->VoicePitch, GetParam().Expected(*card), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MonoPitch,
    ::testing::Values(
        TMonoSynthBasePitchCase{"Plain", [](TVECard&) {}, 5, [](TVECard&) { return 60.0; }},
        // 100 ms glide: after 50 blocks the voice is 49 ms old (its age counts rendered blocks).
        TMonoSynthBasePitchCase{"GlideHalfWay", [](TVECard& c) { SetParam(c, kMsGlideTime, RoundMsToTimecents(100)); }, 50,
                   [](TVECard&) { return 48.0 + 12.0 * 49.0 / 100.0; }},
        TMonoSynthBasePitchCase{"GlideOver", [](TVECard& c) { SetParam(c, kMsGlideTime, RoundMsToTimecents(100)); }, 120,
                   [](TVECard&) { return 60.0; }},
        TMonoSynthBasePitchCase{"EnvelopeAtSustain",
                   [](TVECard& c) {
                     // No attack time, so 20 blocks are enough to bring the envelope near 1. Depth
                     // 500 of 1000 over a range of 12 is 6 semitones at full envelope.
                     SetParam(c, kMsModEnvAttack, RoundMsToTimecents(0));
                     SetParam(c, kMsModEnvToPitch, 500);
                     SetParam(c, kMsModEnvToPitchRange, 12);
                   },
                   20, [](TVECard& c) { return c.ModEnvValue > 0.99 ? 60.0 + 6.0 * c.ModEnvValue : -1.0; }},
        TMonoSynthBasePitchCase{"Lfo",
                   [](TVECard& c) {
                     // Full depth, so the LFO value is multiplied by the whole range of 3
                     // semitones.
                     SetParam(c, kMsLfoToPitch, 1000);
                     SetParam(c, kMsLfoToPitchRange, 3);
                   },
                   37, [](TVECard& c) { return 60.0 + 3.0 * c.LFOValue; }},
        TMonoSynthBasePitchCase{"BendAndTune",
                   [](TVECard& c) {
                     // Coarse counts semitones and fine hundredths of one: 60 - 2 + 0.5 = 58.5
                     // before the bend is added.
                     SetParam(c, kMsTuneCoarse, -2);
                     SetParam(c, kMsTuneFine, 50);
                     c.MidiIn(TSynthCardEventData{0xE0, 127, 127, 0});  // full bend up
                   },
                   3, [](TVECard& c) { return c.BendSemitones > 0.0 ? 60.0 - 2.0 + 0.5 + c.BendSemitones : -1.0; }}),
    [](const ::testing::TestParamInfo<TMonoSynthBasePitchCase>& p) { return std::string(p.param.Name); });

}  // namespace
