// What the template ladder's cards sound like: pitch on every rung, the
// two-oscillator detune, glide, the two modulation types, diatonic tuning,
// the cutoff envelope, the pan law, the first control tick, the thin cards'
// output stage, and rendering while another thread turns type knobs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/support/MonoCardSupport.h"
#include "cards/instruments/OwnVoiceCardRig.h"
#include "cards/instruments/TemplateLadderCore.h"
#include "cards/registry/CardRegistry.h"

namespace {

using templateladder::TTemplateSynthCore;
using monotest::Cents;
using monotest::ZeroCrossingHz;

constexpr double kTemplateLadderSoundRate = 44100;

// Makes a card by its registered name. The name has to belong to a ladder card, since the downcast
// is unchecked; the static rate is shared by the cards and outlives them.
std::unique_ptr<TTemplateSynthCore> TemplateLadderSoundMakeCard(const std::string& unit) {
  static TCardRate rate(44100);
  InitCardTestServices();
  std::unique_ptr<TDSPPLuginX> made = FindRegisteredCard(unit)->Make(&rate.Context);
  return std::unique_ptr<TTemplateSynthCore>(static_cast<TTemplateSynthCore*>(made.release()));
}

void TemplateLadderSoundSet(TDSPPLuginX& card, int32_t index, double value) {
  TAudioLockGuard lock;
  card.SetParamValue(index, value);
}

// Runs n one-millisecond blocks; left and right appended.
void TemplateLadderSoundRender(TDSPPLuginX& card, int n, std::vector<double>& l, std::vector<double>* r = nullptr) {
  // The lock is held for Process alone and dropped between blocks.
  for (int i = 0; i < n; ++i) {
    {
      TAudioLockGuard lock;
      card.Process();
    }
    const double* b = card.AudioOutputs[0]->OutputSum->OutputBlock();
    // The output block is interleaved stereo: frame f has left at 2f and right at 2f + 1.
    for (int32_t f = 0; f < card.BlockFrames(); ++f) {
      l.push_back(b[2 * f]);
      if (r) r->push_back(b[2 * f + 1]);
    }
  }
}

// Copies samples from up to but not including to. The end is clamped to the length, the start is
// not, so from must lie within the data.
std::vector<double> Slice(const std::vector<double>& s, size_t from, size_t to) {
  return {s.begin() + static_cast<long>(from), s.begin() + static_cast<long>(std::min(to, s.size()))};
}

// Largest absolute sample; 0 for an empty vector.
double Peak(const std::vector<double>& s) {
  double p = 0;
  for (double x : s) p = std::max(p, std::fabs(x));
  return p;
}

// Pitch of a held key 69 from 20 ms on, over half a second.
double HeldPitch(TTemplateSynthCore& card, int key = 69) {
  monotest::Note(card, key);
  std::vector<double> l;
  TemplateLadderSoundRender(card, 520, l);
  // A block has 44 frames, so this drops 880 samples of onset. The 520 blocks leave 22000 samples
  // for the zero-crossing count.
  return ZeroCrossingHz(Slice(l, 20 * 44, l.size()), kTemplateLadderSoundRate);
}

class EveryRung : public ::testing::TestWithParam<const char*> {};

TEST_P(EveryRung, Key69SoundsAt440) {
  auto card = TemplateLadderSoundMakeCard(GetParam());
  // The margin of 0.88 Hz is about 3.5 cents.
  EXPECT_NEAR(HeldPitch(*card), 440.0, 440.0 * 0.002);
}

INSTANTIATE_TEST_SUITE_P(Cards, EveryRung,
                         ::testing::Values("InstrTemplate1Osc", "InstrTemplate2OSC", "InstrTemplate3OSC",
                                           "InstrTemplate6OSC", "InstrZOVEzede2", "InstrVUZErizu3", "InstrVAZOzevo6"));

// Both oscillators together would beat and blur the zero crossings, so each is measured alone on
// its own card with the other's amount at 0. The second must lie 4 cents above the first.
TEST(TemplateLadderSound, TwoOscillatorDefaultIsDetunedByFourCents) {
  auto first = TemplateLadderSoundMakeCard("InstrTemplate2OSC");
  TemplateLadderSoundSet(*first, 26, 0);  // oscillator 2 silent
  auto second = TemplateLadderSoundMakeCard("InstrTemplate2OSC");
  TemplateLadderSoundSet(*second, 25, 0);
  EXPECT_NEAR(Cents(HeldPitch(*second), HeldPitch(*first)), 4.0, 0.3);
}

// Relies on the card's default glide time. The first key sets the pitch from which the second one
// glides.
TEST(TemplateLadderSound, GlideOf100msIsHalfWayAt50ms) {
  auto card = TemplateLadderSoundMakeCard("InstrTemplate3OSC");
  // With both envelope releases at 0 the first note is gone before the second starts and cannot
  // disturb its pitch reading.
  for (int release : {20, 24}) TemplateLadderSoundSet(*card, release, 0);
  std::vector<double> l;
  monotest::Note(*card, 57);
  TemplateLadderSoundRender(*card, 5, l);
  // Velocity 0 ends the note.
  monotest::Note(*card, 57, 0);
  TemplateLadderSoundRender(*card, 20, l);
  // Drops the first note's samples, so the offsets below count from the start of the second.
  l.clear();
  monotest::Note(*card, 69);
  TemplateLadderSoundRender(*card, 120, l);
  // Turns the mean frequency between 40 and 60 ms into a key number. From 57 to 69 in 100 ms the
  // pitch passes from 61.8 to 64.2 in this window, about 63 on average.
  const double midpoint = 12.0 * std::log2(ZeroCrossingHz(Slice(l, 40 * 44, 60 * 44), kTemplateLadderSoundRate) / 440.0) + 69.0;
  EXPECT_NEAR(midpoint, 63.0, 0.5);
  // Measured from 105 ms, when the glide has ended and the pitch must rest on key 69.
  EXPECT_NEAR(ZeroCrossingHz(Slice(l, 105 * 44, l.size()), kTemplateLadderSoundRate), 440.0, 2.0);
}

struct TTemplateLadderSoundModCase {
  int ModType, Amount;
  double Hz;  // expected distance from 440 Hz, either way
};

class ModTypes : public ::testing::TestWithParam<TTemplateLadderSoundModCase> {};

// Because the LFO holds one sign throughout, the pitch shifts by a constant amount that a plain
// frequency reading can measure.
TEST_P(ModTypes, LfoMovesFrequencyOrPitch) {
  auto card = TemplateLadderSoundMakeCard("InstrTemplate1Osc");
  TemplateLadderSoundSet(*card, 45, -128);  // LFO 1 about 0.005 Hz: its square holds one sign for the test
  TemplateLadderSoundSet(*card, 46, 5);
  TemplateLadderSoundSet(*card, 61, GetParam().ModType);
  TemplateLadderSoundSet(*card, 62, GetParam().Amount);
  EXPECT_NEAR(std::fabs(HeldPitch(*card) - 440.0), GetParam().Hz, GetParam().Hz * 0.01);
}

// Type 0 shifts by a fixed number of hertz in proportion to the amount: 164 at 100, 82 at 50. Type
// 1 shifts in pitch: 100 is one semitone, which above 440 Hz is about 26.16 Hz.
INSTANTIATE_TEST_SUITE_P(Cases, ModTypes,
                         ::testing::Values(TTemplateLadderSoundModCase{0, 100, 164.0}, TTemplateLadderSoundModCase{0, 50, 82.0},
                                           TTemplateLadderSoundModCase{1, 100, 440.0 * (std::pow(2.0, 1.0 / 12) - 1.0)}));

struct TDiatonicCase {
  int Key, Steps, Diatonic;
  // Expected key number after tuning, starting from key 69.
  double Note;
};

class Diatonic : public ::testing::TestWithParam<TDiatonicCase> {};

TEST_P(Diatonic, TuneMovesByStepsOfTheKey) {
  const TDiatonicCase& c = GetParam();
  auto card = TemplateLadderSoundMakeCard("InstrTemplate1Osc");
  TemplateLadderSoundSet(*card, 22, c.Steps);
  TemplateLadderSoundSet(*card, 24, c.Diatonic);
  {
    // The signature is a plain field, so the card is told of the change afterwards; the lock
    // covers both steps as one.
    TAudioLockGuard lock;
    card->KeySignature = static_cast<int8_t>(c.Key);
    card->PlayStateChanged();
  }
  // Three cents is far below the 100 cents of a semitone, so a wrong scale step cannot pass.
  EXPECT_NEAR(Cents(HeldPitch(*card), NoteToFreq(c.Note)), 0.0, 3.0);
}

// Key counts sharps as positive and flats as negative. With diatonic off, 1 is a semitone: 69 to
// 70. With two sharps, A moves to B (71) and then C sharp (73). With none, two steps lead to C
// (72); with one flat, one step leads to B flat (70).
INSTANTIATE_TEST_SUITE_P(Keys, Diatonic,
                         ::testing::Values(TDiatonicCase{2, 1, 0, 70}, TDiatonicCase{2, 1, 1, 71},
                                           TDiatonicCase{2, 2, 1, 73}, TDiatonicCase{0, 2, 1, 72},
                                           TDiatonicCase{-1, 1, 1, 70}));

// At envelope level 0 the expected cutoff is 4096 * (1 - Amount / 200): 100 halves it to 2048.
struct TCutoffCase {
  int Amount;
  double Hz;
};

class CutoffEnvelope : public ::testing::TestWithParam<TCutoffCase> {};

// Envelope 1 decays to nothing at full gate; the level comes through envelope 2.
TEST_P(CutoffEnvelope, LowersTheCutoffByHalfTheAmountAtZeroLevel) {
  auto card = TemplateLadderSoundMakeCard("InstrTemplate1Osc");
  TemplateLadderSoundSet(*card, 25, 1);  // filter 1 on
  TemplateLadderSoundSet(*card, 30, GetParam().Amount);
  // Decay 1 and sustain 0 bring envelope 1 down to zero while the key is still held.
  TemplateLadderSoundSet(*card, 12, 1);
  TemplateLadderSoundSet(*card, 13, 0);
  // Moves the oscillator's level from envelope 1 to envelope 2, whose sustain is set to 127 below;
  // otherwise the note would fade along with envelope 1.
  TemplateLadderSoundSet(*card, 75, 0);
  TemplateLadderSoundSet(*card, 76, 100);
  TemplateLadderSoundSet(*card, 17, 127);
  monotest::Note(*card, 69);
  std::vector<double> l;
  // Fifty blocks let the decay finish, so the cutoff is read at rest.
  TemplateLadderSoundRender(*card, 50, l);
  for (auto& voice : card->Voices) {
    // The cast fits because this card's voices have one oscillator; the template argument has to
    // follow the card.
    auto& v = static_cast<TTemplateVoice<1>&>(*voice);
    // Free voices played no note, so their cutoff says nothing about the envelope.
    if (v.State == kVoiceFree) continue;
    ASSERT_NEAR(v.Env1.GateLevel, 1.0, 1e-6);
    for (int side : {0, 1}) EXPECT_NEAR(v.Filter(0, side).GetFilter()->Cutoff, GetParam().Hz, 0.01);
  }
}

// 200 closes it: the formula's 0 Hz meets the filter's floor.
INSTANTIATE_TEST_SUITE_P(Amounts, CutoffEnvelope,
                         ::testing::Values(TCutoffCase{0, 4096.0}, TCutoffCase{100, 2048.0}, TCutoffCase{200, 0.001}));

class PanLaw : public ::testing::TestWithParam<int> {};

TEST_P(PanLaw, RightShareIsPanOver127) {
  auto card = TemplateLadderSoundMakeCard("InstrTemplate1Osc");
  TemplateLadderSoundSet(*card, 20, GetParam());
  monotest::Note(*card, 69);
  std::vector<double> l, r;
  TemplateLadderSoundRender(*card, 60, l, &r);
  const double pl = Peak(Slice(l, 20 * 44, l.size())), pr = Peak(Slice(r, 20 * 44, r.size()));
  // Dividing by the sum of both sides cancels the note's level and leaves the share itself. Pan 64
  // gives 64 / 127, about 0.504, so it is slightly right of centre. The reciprocal is formed in
  // float to match the card's precision.
  EXPECT_NEAR(pr / (pl + pr), GetParam() * static_cast<double>(1.0f / 127.0f), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Pans, PanLaw, ::testing::Values(0, 64, 127));

// The first block must work with age 0, so that the pitch attack starts exactly at its start value
// and not one block into its course.
TEST(TemplateLadderSound, FirstControlTickSeesAgeZero) {
  auto card = TemplateLadderSoundMakeCard("InstrTemplate1Osc");
  TemplateLadderSoundSet(*card, 67, 12);  // pitch attack from an octave up
  monotest::Note(*card, 69);
  std::vector<double> l;
  TemplateLadderSoundRender(*card, 1, l);
  // One key was pressed, so the first voice that is not free is the one to examine.
  auto sounding = std::find_if(card->Voices.begin(), card->Voices.end(), [](auto& v) { return v->State != kVoiceFree; });
  ASSERT_NE(sounding, card->Voices.end());
  auto& v = static_cast<TTemplateVoice<1>&>(**sounding);
  EXPECT_EQ(v.Age, 0);
  EXPECT_NEAR(v.Osc(0).GetFrequency(), 880.0, 1e-6);
  TemplateLadderSoundRender(*card, 1, l);
  EXPECT_EQ(v.Age, 44);
  // The attack lasts 4400 samples and falls 12 semitones from key 81. After 44 samples it has
  // dropped 12 * 44 / 4400 = 0.12, giving key 80.88, about 873.9 Hz.
  EXPECT_NEAR(v.Osc(0).GetFrequency(), NoteToFreq(81.0 - 12.0 * 44 / 4400), 1e-4);
}

struct TStageCase {
  int AmpEnv1, Curve;
  double Gain;  // against "Amp->Env1" 0
};

class ThinStage : public ::testing::TestWithParam<TStageCase> {};

// Envelope 1 sits at a raw level of 0; the sound comes through envelope 2.
TEST_P(ThinStage, AmpToEnvelopeScalesTheLevel) {
  // Builds a fresh card for each measurement, so the two levels being compared differ in the
  // amount alone.
  const auto level = [](int ampEnv1, int curve) {
    auto card = TemplateLadderSoundMakeCard("InstrZOVEzede2");
    TemplateLadderSoundSet(*card, 18, 1);
    TemplateLadderSoundSet(*card, 19, 0);
    TemplateLadderSoundSet(*card, 100, 0);
    TemplateLadderSoundSet(*card, 102, 100);
    TemplateLadderSoundSet(*card, 23, 127);
    // Silences oscillator 2, so that its own envelope routing need not be changed as well.
    TemplateLadderSoundSet(*card, 26, 0);
    TemplateLadderSoundSet(*card, 104, ampEnv1);
    TemplateLadderSoundSet(*card, 106, curve);
    monotest::Note(*card, 69);
    std::vector<double> l;
    TemplateLadderSoundRender(*card, 80, l);
    return monotest::Rms(l, 40 * 44);
  };
  const TStageCase& c = GetParam();
  // The reference uses the same curve, which leaves the amount as the sole difference.
  const double reference = level(0, c.Curve);
  // Keeps the division below away from a silent reference.
  ASSERT_GT(reference, 0.01);
  EXPECT_NEAR(level(c.AmpEnv1, c.Curve) / reference, c.Gain, 1e-6);
}

// The gains follow 1 - a * (1 - e), where a is the amount over 100 and e is the envelope value.
// Curve 0 has e = 0, so 50 gives 0.5 and -100 gives 2. Curve 1 bottoms out at e = 0.001, so 100
// gives 0.001 and -100 gives 1.999.
INSTANTIATE_TEST_SUITE_P(Cases, ThinStage,
                         ::testing::Values(TStageCase{100, 1, 0.001}, TStageCase{-100, 1, 1.999},
                                           TStageCase{100, 0, 0.0}, TStageCase{-100, 0, 2.0},
                                           TStageCase{50, 0, 0.5}));

struct TReservedCase {
  const char* Unit;
  // First of six consecutive reserved parameters.
  int First;
};

class Reserved : public ::testing::TestWithParam<TReservedCase> {};

// Renders the same note on two fresh cards, the second with its six reserved parameters set to 1.
// The samples are compared exactly, so rendering has to be repeatable from a new card.
TEST_P(Reserved, ChangeNothing) {
  std::vector<double> out[2];
  for (int k = 0; k < 2; ++k) {
    auto card = TemplateLadderSoundMakeCard(GetParam().Unit);
    if (k)
      for (int i = GetParam().First; i < GetParam().First + 6; ++i) TemplateLadderSoundSet(*card, i, 1);
    monotest::Note(*card, 64);
    TemplateLadderSoundRender(*card, 40, out[k]);
  }
  // Two silent renders would be equal as well, so the first has to contain sound.
  EXPECT_GT(Peak(out[0]), 0.0);
  EXPECT_EQ(out[0], out[1]);
}

INSTANTIATE_TEST_SUITE_P(Cards, Reserved,
                         ::testing::Values(TReservedCase{"InstrZOVEzede2", 108}, TReservedCase{"InstrVUZErizu3", 129},
                                           TReservedCase{"InstrVAZOzevo6", 192}));

// Waves, filter and shape types turned while sixteen voices render 30 s of
// sound: from another thread (the GUI, under the lock as the framework does
// it) and as automation on the audio thread, which must not allocate.
TEST(TemplateLadderSound, TypeKnobsWhileChordsPlayNeverFault) {
  auto card = TemplateLadderSoundMakeCard("InstrZOVEzede2");
  TemplateLadderSoundSet(*card, 14, 16);
  // Puts the sixteen voices in place now, before the audio thread starts; a voice write alone
  // leaves the pool as it was.
  card->RebuildPool();
  // These three switch on both filters and the shaper, so the type changes act on stages that are
  // running.
  TemplateLadderSoundSet(*card, 37, 1);
  TemplateLadderSoundSet(*card, 47, 1);
  TemplateLadderSoundSet(*card, 69, 1);
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::atomic<uint64_t> allocations{0};
  std::atomic<bool> finite{true};
  for (int k = 0; k < 16; ++k) monotest::Note(*card, 40 + 3 * k);
  std::thread audio([&] {
    // Fixed seeds make the values repeat from run to run, although the interleaving of the threads
    // does not.
    uint32_t x = 11;
    while (!stop.load()) {
      // Held for the whole pass, writes, Process and the reading of the output included. The other
      // thread gets its turn between passes.
      TAudioLockGuard lock;
      ZARVO_REALTIME_SCOPE();
      // The count belongs to this thread, so what the GUI side allocates while building filters
      // does not enter it.
      const uint64_t before = ThreadAllocationCount();
      x = x * 1664525u + 1013904223u;
      // Picks 38 or 48, the type of filter 1 or filter 2, with a value from 0 to 50.
      if (x % 7 == 0) card->SetParamValue(38 + 10 * ((x >> 8) & 1), (x >> 12) % 51);  // automation
      // Picks 29 or 30, the two oscillators' waveforms, with a value from 0 to 127.
      if (x % 11 == 0) card->SetParamValue(29 + ((x >> 8) & 1), (x >> 12) % 128);
      if (x % 13 == 0) card->SetParamValue(71, (x >> 12) % 51);
      card->Process();
      allocations += ThreadAllocationCount() - before;
      const double* b = card->AudioOutputs[0]->OutputSum->OutputBlock();
      // Runs over both channels of the interleaved block. The flag is never set back to true, so
      // one bad sample is remembered to the end.
      for (int32_t f = 0; f < 2 * card->BlockFrames(); ++f)
        if (!std::isfinite(b[f])) finite = false;
      ++blocks;
    }
  });
  uint32_t y = 5;
  while (blocks.load() < 30000) {  // 30 s of 1-ms blocks
    y = y * 22695477u + 1u;
    TemplateLadderSoundSet(*card, 38 + 10 * ((y >> 8) & 1), (y >> 12) % 51);
    TemplateLadderSoundSet(*card, 29 + ((y >> 9) & 1), (y >> 13) % 128);
    TemplateLadderSoundSet(*card, 71, (y >> 14) % 51);
    // Builds the filters asked for by either thread while the audio thread goes on rendering.
    DeliverPostsToGui();
    std::this_thread::yield();
  }
  // Stop comes before join, or the join would never return. The last delivery follows it, so posts
  // still queued run while the card exists and no one is rendering.
  stop = true;
  audio.join();
  DeliverPostsToGui();
  EXPECT_TRUE(finite.load());
  EXPECT_EQ(allocations.load(), 0u);
}

// At their defaults: the six-oscillator card's chord at full velocity stays
// below full scale, the bent phases leave no DC; held notes at sane levels,
// louder with velocity.
TEST(TemplateLadderSound, DefaultsSoundAtSaneLevels) {
  for (const char* unit : {"InstrTemplate6OSC", "InstrFMXS2OSC", "InstrVAZOzevo6", "InstrVUZErizu3", "InstrRUVEZorud6"})
    ownvoice::ExpectSaneLevels(unit);
}

}  // namespace
