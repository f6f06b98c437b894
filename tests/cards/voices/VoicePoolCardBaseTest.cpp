// An idle instrument card sleeps once its voices are free and its chain's
// tails are over, and wakes on a note, an event or a parameter change with
// the very output of a card that never slept.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "cards/support/CardTestSupport.h"

namespace {

// The reference: the same instrument, never sleeping.
class TWakefulInstrument : public TTestInstrument {
 public:
  using TTestInstrument::TTestInstrument;
  bool MaySleep() const override { return false; }
};

class SynthCardSleepTest : public ::testing::Test {
 protected:
  void SetUp() override { InitCardTestServices(); }
  TCardRate Rate{44100};
};

// Runs one block on both cards; false (with a message) at the first sample that differs.
::testing::AssertionResult SameBlock(TTestInstrument& a, TTestInstrument& b) {
  RunBlocks(a, 1);
  RunBlocks(b, 1);
  if (a.Sounding != b.Sounding) return ::testing::AssertionFailure() << "sounding differs";
  for (int i = 0; i < 2 * a.BlockFrames(); ++i)
    if (a.Output()[i] != b.Output()[i])
      return ::testing::AssertionFailure() << "sample " << i << ": " << a.Output()[i] << " vs " << b.Output()[i];
  return ::testing::AssertionSuccess();
}

bool AnySound(const TTestInstrument& card) {
  for (int i = 0; i < 2 * card.BlockFrames(); ++i)
    if (card.Output()[i] != 0.0) return true;
  return false;
}

// Both cards get the same settings.
using TSetup = std::function<void(TTestInstrument&)>;

// The chain on; one block applies the program, so that effect settings made after it stay.
void ChainOn(TTestInstrument& c) {
  SetSlot(c, kSlotFxPower, 1);
  RunBlocks(c, 1);
}
void ReverbOn(TTestInstrument& c) {
  ChainOn(c);
  TAudioLockGuard lock;
  c.Reverb->SetEnabled(true);
  c.Reverb->SetInputAmount(1.0);
  c.Reverb->SetWetGain(1.0);
  c.Reverb->SetDryGain(1.0);
  c.Reverb->SetMix(0.5);
  c.Reverb->SetTime(40);
}
void DelayOn(TTestInstrument& c) {
  ChainOn(c);
  TAudioLockGuard lock;
  c.Delay->SetEnabled(true);
  c.Delay->SetInputAmount(1.0);
  c.Delay->SetWetGain(1.0);
  c.Delay->SetDryGain(1.0);
  c.Delay->SetMix(0.5);
  c.Delay->SetLengthLeft(200);
  c.Delay->SetLengthRight(200);
  c.Delay->SetFeedbackLeft(0.2f);
  c.Delay->SetFeedbackRight(0.2f);
}

TEST_F(SynthCardSleepTest, AnIdleCardSleepsOnceItsChainStopsAndItsBlocksLeaveZeros) {
  struct TCase {
    bool Chain;
    int32_t SilentWhenAsleep;  // silent blocks counted when it falls asleep
  };
  // With the chain on, the chain runs to the silence limit; with it off, nothing is left to wait for.
  for (const TCase k : {TCase{false, 1}, TCase{true, kSilenceLimit + 1}}) {
    SCOPED_TRACE(k.Chain);
    TTestInstrument card(&Rate.Context);
    if (k.Chain) ChainOn(card);
    for (int b = 0; b < 2 * kSilenceLimit && !card.Asleep; ++b) RunBlocks(card, 1);
    ASSERT_TRUE(card.Asleep);
    EXPECT_EQ(card.SilentBlocks, k.SilentWhenAsleep);
    const int32_t silent = card.SilentBlocks;
    RunBlocks(card, 50);
    EXPECT_TRUE(card.Asleep);
    EXPECT_FALSE(card.Sounding);
    EXPECT_FALSE(AnySound(card));
    EXPECT_EQ(card.SilentBlocks, silent + 50);  // the count goes on
  }
}

// A card that slept wakes on the note in the very next block, sample for
// sample as one that never slept, through release, tail and sleep again.
TEST_F(SynthCardSleepTest, ASleepingCardWakesOnANoteWithTheOutputOfOneThatNeverSlept) {
  struct TCase {
    const char* Name;
    TSetup Setup;
    std::function<void(TTestInstrument&)> Wake;
  };
  const TCase cases[] = {
      {"queued note", ChainOn, [](TTestInstrument& c) { c.Note(69, 100); }},
      {"reverb", ReverbOn, [](TTestInstrument& c) { c.Note(60, 127); }},
      {"delay", DelayOn, [](TTestInstrument& c) { c.Note(72, 90); }},
      {"direct note", ChainOn,
       [](TTestInstrument& c) {
         TAudioLockGuard lock;
         c.NoteOn(TSynthCardEventData{0x90, 64, 100, 0});
       }},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    TTestInstrument sleeper(&Rate.Context);
    TWakefulInstrument awake(&Rate.Context);
    k.Setup(sleeper);
    k.Setup(awake);
    for (int b = 0; b < 3000; ++b) ASSERT_TRUE(SameBlock(sleeper, awake)) << "idle block " << b;
    ASSERT_TRUE(sleeper.Asleep);
    ASSERT_FALSE(awake.Asleep);
    k.Wake(sleeper);
    k.Wake(awake);
    ASSERT_TRUE(SameBlock(sleeper, awake));
    EXPECT_TRUE(sleeper.Sounding) << "the note sounds in the very next block";
    EXPECT_TRUE(AnySound(sleeper));
    for (int b = 0; b < 40; ++b) ASSERT_TRUE(SameBlock(sleeper, awake)) << "held block " << b;
    int key = -1;
    for (auto& v : sleeper.Voices)
      if (v->State == kVoiceSounding) key = v->SearchNote;
    ASSERT_GE(key, 0);
    sleeper.Note(key, 0);
    awake.Note(key, 0);
    int slept = -1;
    for (int b = 0; b < 30000; ++b) {
      ASSERT_TRUE(SameBlock(sleeper, awake)) << "release block " << b;
      if (slept < 0 && sleeper.Asleep) slept = b;
    }
    EXPECT_GE(slept, sleeper.SilenceLimit) << "it sleeps only after its tail";
    EXPECT_TRUE(sleeper.Asleep);
  }
}

// The tail of a reverb or delay is heard to its end: the card does not sleep
// while the chain still runs, and the last samples of the tail equal the
// never-sleeping card's.
TEST_F(SynthCardSleepTest, ReverbAndDelayTailsAreNotCut) {
  for (TSetup setup : {TSetup(ReverbOn), TSetup(DelayOn)}) {
    TTestInstrument sleeper(&Rate.Context);
    TWakefulInstrument awake(&Rate.Context);
    setup(sleeper);
    setup(awake);
    sleeper.Note(60, 127);
    awake.Note(60, 127);
    for (int b = 0; b < 30; ++b) ASSERT_TRUE(SameBlock(sleeper, awake));
    sleeper.Note(60, 0);
    awake.Note(60, 0);
    int lastSound = -1, firstSleep = -1;
    for (int b = 0; b < 30000; ++b) {
      ASSERT_TRUE(SameBlock(sleeper, awake)) << b;
      if (AnySound(awake)) lastSound = b;
      if (sleeper.Asleep && firstSleep < 0) firstSleep = b;
      if (sleeper.Asleep) {
        ASSERT_FALSE(AnySound(awake)) << "slept during the tail at " << b;
      }
    }
    EXPECT_GT(lastSound, 60) << "the tail outlasts the voice";
    EXPECT_GT(firstSleep, lastSound);
    EXPECT_GE(firstSleep - lastSound, sleeper.SilenceLimit - 1);
  }
}

// A change made while the card sleeps takes effect: a parameter, a tuner tone
// that sounds without a note, a controller, a polyphony change.
TEST_F(SynthCardSleepTest, AChangeWhileAsleepIsApplied) {
  struct TCase {
    const char* Name;
    std::function<void(TTestInstrument&)> Change;
    bool SoundsAlone;  // the change makes sound without a note
  };
  const TCase cases[] = {
      {"attack", [](TTestInstrument& c) { SetParam(c, TTestInstrument::kAttack, 300); }, false},
      {"output gain", [](TTestInstrument& c) { SetSlot(c, kSlotOutputGain, 400); }, false},
      {"tuner", [](TTestInstrument& c) { c.TunerOn = true; }, true},
      {"sustain pedal", [](TTestInstrument& c) { c.Controller(64, 127); }, false},
      {"polyphony", [](TTestInstrument& c) { SetParam(c, TTestInstrument::kVoices, 2); }, false},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    TTestInstrument sleeper(&Rate.Context);
    TWakefulInstrument awake(&Rate.Context);
    for (int b = 0; b < 500; ++b) ASSERT_TRUE(SameBlock(sleeper, awake));
    ASSERT_TRUE(sleeper.Asleep);
    k.Change(sleeper);
    k.Change(awake);
    ASSERT_TRUE(SameBlock(sleeper, awake));
    EXPECT_EQ(AnySound(sleeper), k.SoundsAlone);
    for (int b = 0; b < 5; ++b) ASSERT_TRUE(SameBlock(sleeper, awake));
    sleeper.Note(67, 110);
    awake.Note(67, 110);
    for (int b = 0; b < 400; ++b) ASSERT_TRUE(SameBlock(sleeper, awake)) << b;
    EXPECT_TRUE(AnySound(sleeper));
  }
}

}  // namespace
