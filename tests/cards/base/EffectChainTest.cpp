// The effect chain of the instrument card: order, series, parallel and send
// processing, FX modulation, FX Reset, stage delays, tuner, limiter, meters
// and the silence limit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/NumberHelpers.h"
#include "cards/support/CardTestSupport.h"
#include "engine/CardLevels.h"

namespace {

class EffectChainTest : public ::testing::Test {
 protected:
  // Runs before each test body, so the services are there before the first card is built.
  void SetUp() override { InitCardTestServices(); }
  TCardRate Rate{44100};
};

// One letter for each effect, from the front of the chain to its end, found by comparing pointers.
// A pointer that is none of the card's seven effects adds no letter, so a damaged order shows as a
// shorter string.
std::string OrderOf(const TInstrumentCardBase& card) {
  std::string s;
  for (TDSPStereoEffect* e : card.ChainOrder) {
    if (e == card.Reverb.get()) s += "R";
    else if (e == card.Distortion.get()) s += "D";
    else if (e == card.Phaser.get()) s += "P";
    else if (e == card.Delay.get()) s += "L";
    else if (e == card.Chorus.get()) s += "C";
    else if (e == card.XFilter.get()) s += "X";
    else if (e == card.Eq.get()) s += "E";
  }
  return s;
}

// Sets the order to "RDCXLPE" directly and leaves the stored order values alone, so both halves of
// a test can start from the same chain.
void ConstructorOrder(TInstrumentCardBase& card) {
  card.ChainOrder = {card.Reverb.get(), card.Distortion.get(), card.Chorus.get(), card.XFilter.get(),
                     card.Delay.get(),  card.Phaser.get(),     card.Eq.get()};
}

// Each slot belongs to one effect and its value is that effect's position from 0: slot 3 puts the
// reverb at 5, slot 4 the distortion at 0, slot 9 the EQ at 6.
const int kDefaultOrder[7] = {5, 0, 2, 4, 3, 1, 6};  // slots 3..9

TEST_F(EffectChainTest, OrderValuesAppliedOneByOneOrAllStoredFirst) {
  TTestInstrument card(&Rate.Context);
  ConstructorOrder(card);
  // Each value swaps its effect with the one at the wanted place. From RDCXLPE, reverb to 5 gives
  // PDCXLRE, distortion to 0 gives DPCXLRE, phaser to 2 gives DCPXLRE, and chorus to 3 gives
  // DXPCLRE; the other values find their effects already in place.
  for (int s = 3; s <= 9; ++s) SetSlot(card, s, kDefaultOrder[s - 3]);
  EXPECT_EQ(OrderOf(card), "DXPCLRE");
  for (int s = 3; s <= 9; ++s) EXPECT_EQ(card.GetParamInt(card.SlotIndex(s)), kDefaultOrder[s - 3]) << s;

  ConstructorOrder(card);
  {
    TAudioLockGuard lock;
    // With all values stored beforehand the result differs, because a swap also rewrites the
    // stored value of the effect pushed aside. Moving the reverb to 5 sets the phaser's 2 to 0,
    // and the distortion's move to 0 then makes it 1. The chorus, going to 3, sets the XFilter's 1
    // to 2 in the same way. Both later apply the rewritten values, which gives DPXCLRE.
    for (int s = 3; s <= 9; ++s) card.SetProgramParamValue(card.GetCurrentProgram(), card.SlotIndex(s), kDefaultOrder[s - 3]);
    for (int s = 3; s <= 9; ++s) card.CtrlChanged(card.SlotIndex(s));
  }
  EXPECT_EQ(OrderOf(card), "DPXCLRE");
  // The stored values describe the order reached.
  EXPECT_EQ(card.GetParamInt(card.SlotIndex(5)), 1);  // phaser
  EXPECT_EQ(card.GetParamInt(card.SlotIndex(8)), 2);  // XFilter
}

TEST_F(EffectChainTest, MovingTheEqToTheFrontSwapsItWithTheDistortionOnly) {
  TTestInstrument card(&Rate.Context);
  ConstructorOrder(card);
  for (int s = 3; s <= 9; ++s) SetSlot(card, s, kDefaultOrder[s - 3]);
  SetSlot(card, 9, 0);
  EXPECT_EQ(OrderOf(card), "EXPCLRD");
  // The distortion was at the front, so it takes the EQ's old place, 6, and its stored value
  // follows.
  EXPECT_EQ(card.GetParamInt(card.SlotIndex(4)), 6);
  // Positions end at 6; larger values must leave the order alone.
  for (int v = 7; v <= 12; ++v) {
    SetSlot(card, 3, v);
    EXPECT_EQ(OrderOf(card), "EXPCLRD") << v;
  }
}

// Fills the work buffers with a known signal.
void Ramp(TInstrumentCardBase& card, int n) {
  // Left and right differ in sign and slope and no sample is zero, so swapped channels or a
  // cleared block would show.
  for (int i = 0; i < n; ++i) {
    card.WorkLeft[i] = 0.01 * (i + 1);
    card.WorkRight[i] = -0.02 * (i + 1);
  }
}

TEST_F(EffectChainTest, SeriesWithEveryEffectOffLeavesTheBlockAndParallelSumsTheEffects) {
  TTestInstrument card(&Rate.Context);
  const int n = Rate.Context.SamplesPerMs;
  TAudioLockGuard lock;
  for (TDSPStereoEffect* e : card.ChainOrder) e->SetEnabled(false);
  Ramp(card, n);
  card.ProcessChainSerial();
  for (int i = 0; i < n; ++i) ASSERT_DOUBLE_EQ(card.WorkLeft[i], 0.01 * (i + 1));
  // The parallel path gets the block the series path left. With no effect enabled it must hand the
  // input through, although there is nothing to sum.
  card.ProcessChainParallel();
  for (int i = 0; i < n; ++i) ASSERT_DOUBLE_EQ(card.WorkRight[i], -0.02 * (i + 1));

  // Two effects that pass only their dry signal: the parallel sum counts it twice.
  for (TDSPStereoEffect* e : {static_cast<TDSPStereoEffect*>(card.Eq.get()), static_cast<TDSPStereoEffect*>(card.Delay.get())}) {
    e->SetEnabled(true);
    // Mix 0 with dry gain 1 and wet gain 0 makes each effect return its input, so the first left
    // sample, 0.01, comes out as 0.02.
    e->SetMix(0.0);
    e->SetDryGain(1.0);
    e->SetWetGain(0.0);
  }
  Ramp(card, n);
  card.ProcessChainParallel();
  for (int i = 0; i < n; ++i) ASSERT_NEAR(card.WorkLeft[i], 2 * 0.01 * (i + 1), 1e-9) << i;
}

TEST_F(EffectChainTest, SendModeAddsOnlyTheEnabledEffectsSendPair) {
  TTestInstrument card(&Rate.Context);
  const int n = Rate.Context.SamplesPerMs;
  TAudioLockGuard lock;
  for (TDSPStereoEffect* e : card.ChainOrder) e->SetEnabled(false);
  card.Reverb->SetEnabled(true);
  card.Reverb->SetMix(0.0);
  card.Reverb->SetDryGain(1.0);
  Ramp(card, n);
  for (int k = 0; k < 6; ++k)
    for (int i = 0; i < n; ++i) {
      // The reverb's send is pair 0. The other pairs hold 9.0, far above the rest, so a send of a
      // disabled effect that leaked in could not be missed. The first left sample becomes 0.01 +
      // 0.5 = 0.51.
      card.SendLeft[static_cast<size_t>(k)][i] = k == 0 ? 0.5 : 9.0;
      card.SendRight[static_cast<size_t>(k)][i] = k == 0 ? -0.5 : 9.0;
    }
  card.ProcessSendEffects();
  for (int i = 0; i < n; ++i) {
    ASSERT_NEAR(card.WorkLeft[i], 0.01 * (i + 1) + 0.5, 1e-9);
    ASSERT_NEAR(card.WorkRight[i], -0.02 * (i + 1) - 0.5, 1e-9);
  }
}

TEST_F(EffectChainTest, ModulationScalesTheBaseAndALeavingTargetGetsItsOwnValueBack) {
  TTestInstrument card(&Rate.Context);
  // A routing is three parameters in a row: source, target and amount, where 1000 is a gain of 1.
  const int route = card.SlotIndex(kSlotRouteFirst);
  SetSlot(card, 230, 1000);  // LFO 1 depth 1.0
  SetSlot(card, 224, 20);    // a fast LFO
  SetParam(card, route, 1);
  SetParam(card, route + 1, 3);  // "RvbMix"
  SetParam(card, route + 2, 1000);
  SetSlot(card, kSlotFxModOn, 1);
  SetSlot(card, 21, 100);  // base mix 0.5
  double seen = 0.0;
  for (int b = 0; b < 50; ++b) {
    TAudioLockGuard lock;
    card.ApplyFXLFOs();
    const double m = card.FxLfo[0]->Output;
    // The LFO scales the base value and does not replace it: with a base of 0.5, an output of -0.4
    // gives 0.5 * 0.6 = 0.3. The result is held within 0 to 1.
    ASSERT_NEAR(card.Reverb->Mix, std::clamp(0.5 * (1.0 + m), 0.0, 1.0), 1e-6) << b;
    seen = std::max(seen, std::fabs(m));
  }
  // Without this the loop would also pass with an LFO that stands still, since an output of 0
  // leaves the mix at its base.
  EXPECT_GT(seen, 0.1);
  // No ApplyFXLFOs runs between this change and the check, so the change of target itself must
  // give the mix its base back.
  SetParam(card, route + 1, 12);  // to "DstGain"
  EXPECT_NEAR(card.Reverb->Mix, 0.5, 1e-9);
  EXPECT_EQ(card.ModTargetName(12), "DstGain");
}

TEST_F(EffectChainTest, OpposedRoutingsCancelAndModulationOffRestoresTheBase) {
  TTestInstrument card(&Rate.Context);
  const int route = card.SlotIndex(kSlotRouteFirst);
  SetSlot(card, 230, 1000);
  SetSlot(card, 224, 20);
  for (int n = 0; n < 2; ++n) {
    SetParam(card, route + 3 * n, 1);
    SetParam(card, route + 3 * n + 1, 3);
    // The two gains on one target are added before they scale the base. With an output of 0.5 the
    // sum gives 0.3 * (1 + 0.5 - 0.5) = 0.3; scaling twice in turn would give 0.3 * 1.5 * 0.5 =
    // 0.225.
    SetParam(card, route + 3 * n + 2, n == 0 ? 1000 : -1000);
  }
  SetSlot(card, kSlotFxModOn, 1);
  SetSlot(card, 21, 60);  // 0.3
  for (int b = 0; b < 20; ++b) {
    TAudioLockGuard lock;
    card.ApplyFXLFOs();
    ASSERT_NEAR(card.Reverb->Mix, 0.3, 1e-6);
  }
  SetParam(card, route + 2 * 3 + 0, 0);
  // Modulation has to be really at work before it is switched off, or the restored base would
  // prove nothing.
  SetParam(card, route + 3 + 2, 0);  // second routing amount -> gain 0: the first one drives
  for (int b = 0; b < 5; ++b) {
    TAudioLockGuard lock;
    card.ApplyFXLFOs();
  }
  SetSlot(card, kSlotFxModOn, 0);
  {
    TAudioLockGuard lock;
    card.ApplyFXLFOs();
  }
  EXPECT_NEAR(card.Reverb->Mix, 0.3, 1e-6);
  EXPECT_FALSE(card.FxModActive);
}

TEST_F(EffectChainTest, FxResetAtFiftyResetsInPlaceAndAtFortyNineDoesNothing) {
  TTestInstrument card(&Rate.Context);
  // The addresses are kept to show that the reset works on the existing objects. Replacing them
  // would also leave dangling pointers in ChainOrder.
  const TDSPStereoEffect* reverb = card.Reverb.get();
  const TDSPOscillator* lfo = card.FxLfo[0].get();
  const std::string before = OrderOf(card);
  SetSlot(card, 21, 40);
  SetSlot(card, kSlotFxReset, 49);
  EXPECT_EQ(card.GetParamInt(card.SlotIndex(kSlotFxReset)), 49);
  {
    TAudioLockGuard lock;
    card.SetParamValue(card.SlotIndex(kSlotFxReset), 50);
    // Read after the value is stored, so the count covers just the reset that CtrlChanged performs
    // under the audio lock.
    const uint64_t allocations = ThreadAllocationCount();
    card.CtrlChanged(card.SlotIndex(kSlotFxReset));
    EXPECT_EQ(ThreadAllocationCount() - allocations, 0u);
  }
  // The parameter acts as a trigger: once the reset has run it falls back to 0, whereas 49 above
  // stayed as set.
  EXPECT_EQ(card.GetParamInt(card.SlotIndex(kSlotFxReset)), 0);
  EXPECT_EQ(card.Reverb.get(), reverb);
  EXPECT_EQ(card.FxLfo[0].get(), lfo);
  EXPECT_EQ(OrderOf(card), before);
  EXPECT_NEAR(card.Reverb->Mix, 0.2, 1e-6);  // re-applied: same sound
}

TEST_F(EffectChainTest, StageDelayOfMinusFiveMsDelaysTheLeftBy220Samples) {
  TTestInstrument card(&Rate.Context);
  SetSlot(card, kSlotPreShift, -50);
  // The shift is given in tenths of a millisecond and a millisecond counts as 44 whole samples at
  // 44100 Hz: -50 is 5 ms, or 220 samples.
  EXPECT_EQ(card.StageState[2], 220);
  EXPECT_EQ(card.StageState[6], 1);
  SetSlot(card, kSlotPreShift, -1);
  // A tenth of a millisecond is less than one whole millisecond, and the delay then rests at its
  // smallest value, 1.
  EXPECT_EQ(card.StageState[2], 1);
  SetSlot(card, kSlotPostShift, 2550);
  // The longest shift, 255 ms, would be 255 * 44 = 11220 samples and is held one below that.
  EXPECT_EQ(card.StageState[7], 255 * 44 - 1);
}

TEST_F(EffectChainTest, ARateDropKeepsTheLongestShiftInsideTheLines) {
  // At 96 samples per millisecond a shift of 255 ms takes about 24480 samples, against 11220 at
  // 44100 Hz. The delays set at the high rate must therefore be brought down by the rate change
  // itself, before the next block runs.
  TCardRate high(96000);
  TTestInstrument card(&high.Context);
  SetSlot(card, kSlotFxPower, 1);
  SetSlot(card, kSlotPreShift, -2550);
  SetSlot(card, kSlotPostShift, 2550);
  card.Note(60, 100);
  RunBlocks(card, 300);
  card.SetRateContext(&Rate.Context);
  EXPECT_LT(card.StageState[2], card.StageDelayCapacity);
  EXPECT_LT(card.StageState[7], card.StageDelayCapacity);
  RunBlocks(card, 300);  // the sanitizer catches a step outside the lines
  // Setting the same shift again must give the figure for the new rate.
  SetSlot(card, kSlotPreShift, -2550);
  EXPECT_EQ(card.StageState[2], 255 * 44 - 1);
}

// The card's own render path without the framework's output level.
void RenderDirect(TTestInstrument& card, int blocks) {
  for (int b = 0; b < blocks; ++b) {
    TAudioLockGuard lock;
    for (int i = 0; i < card.BlockFrames(); ++i) card.WorkLeft[i] = card.WorkRight[i] = 0.0;
    // Cleared along with the buffers, so that just the render itself can report sound for this
    // block.
    card.BlockHasSound = false;
    card.RenderBlock();
    card.RenderOutputStage();
  }
}

int ZeroCrossingsUp(const std::vector<double>& s) {
  int n = 0;
  // Counts one crossing per cycle. A sample of exactly zero belongs to the upper side, so a wave
  // that touches zero on its way up is counted once.
  for (size_t i = 1; i < s.size(); ++i) n += s[i - 1] < 0.0 && s[i] >= 0.0;
  return n;
}

TEST_F(EffectChainTest, TunerPlays440HzAtNote69AndCountsAsSound) {
  // Two rates, because a pitch worked out for a fixed rate would be right at one of them and wrong
  // at the other.
  for (int rate : {44100, 48000}) {
    TCardRate r(rate);
    TTestInstrument card(&r.Context);
    card.TunerOn = true;
    card.TunerNote = 69;
    std::vector<double> left;
    for (int b = 0; b < 1000; ++b) {
      RunBlocks(card, 1);
      EXPECT_TRUE(card.BlockHasSound);
      for (int i = 0; i < card.BlockFrames(); ++i) left.push_back(card.Output()[2 * i]);
    }
    // The crossings expected are the frequency times the seconds played; 1.5 allows for the cycles
    // cut at both ends.
    EXPECT_NEAR(ZeroCrossingsUp(left), 440.0 * static_cast<double>(left.size()) / rate, 1.5) << rate;
  }
}

TEST_F(EffectChainTest, LimiterHoldsASteadyFullScaleAtTheThreshold) {
  TTestInstrument card(&Rate.Context);
  // A threshold of 750 stands for a level of 0.75.
  SetSlot(card, 292, 750);
  SetSlot(card, 293, 1000);
  SetSlot(card, 296, 1);
  card.TunerOn = true;
  card.TunerShape = 2;  // square: |L| + |R| stays 2
  // Rendered without the framework's output level, which would move the reading away from the
  // threshold. The 200 blocks let the limiter settle, since only the last one is measured.
  RenderDirect(card, 200);
  for (int i = 0; i < card.BlockFrames(); ++i) EXPECT_NEAR(std::fabs(card.Output()[2 * i]), 0.75, 1e-6);
}

TEST_F(EffectChainTest, MetersReadFullScaleSquareAs1024AndSilenceAs0) {
  TTestInstrument card(&Rate.Context);
  card.TunerOn = true;
  card.TunerShape = 2;
  RunBlocks(card, 2);
  EXPECT_EQ(card.RmsLeft, 1024);
  EXPECT_EQ(card.RmsRight, 1024);
  card.TunerOn = false;
  RunBlocks(card, 2);
  EXPECT_EQ(card.RmsLeft, 0);
}

TEST_F(EffectChainTest, MeterLevelsArePublishedUnderTheCardsIdForTheMixer) {
  TTestInstrument card(&Rate.Context);
  // The id under which the levels are published and read back below.
  card.RackId = 4321;
  card.TunerOn = true;
  card.TunerShape = 2;
  RunBlocks(card, 2);
  // Start values no meter gives, so a read that leaves them untouched fails.
  float left = -1, right = -1;
  ReadCardLevels(4321, left, right);
  EXPECT_EQ(left, 1024);
  EXPECT_EQ(right, 1024);
  card.TunerOn = false;
  RunBlocks(card, 2);
  ReadCardLevels(4321, left, right);
  EXPECT_EQ(left, 0);
}

TEST_F(EffectChainTest, ASilentCardStopsItsChainAfterTheSilenceLimit) {
  TTestInstrument card(&Rate.Context);
  SetSlot(card, kSlotFxPower, 1);
  // LFO 1 gets depth and a routing so that its output keeps moving for as long as the chain runs;
  // a standing output then means a stopped chain.
  SetSlot(card, 230, 1000);
  SetSlot(card, kSlotFxModOn, 1);
  SetParam(card, card.SlotIndex(kSlotRouteFirst), 1);
  SetParam(card, card.SlotIndex(kSlotRouteFirst) + 1, 3);
  // More blocks than the limit of 375, so the card is past it when the LFO's output is noted.
  RunBlocks(card, 400);
  EXPECT_EQ(card.SilenceLimit, 375);
  EXPECT_GE(card.SilentBlocks, 375);
  const double phase = card.FxLfo[0]->Output;
  RunBlocks(card, 10);
  EXPECT_EQ(card.FxLfo[0]->Output, phase);  // the LFOs stopped with the chain
  for (int i = 0; i < 2 * card.BlockFrames(); ++i) ASSERT_EQ(card.Output()[i], 0.0);

  card.Delay->SetEnabled(true);
  // The limit follows the longest delay plus 100, so that an echo is not cut off: 632 gives 732.
  // With 100 the sum is only 200, and the limit stays at its floor of 375. It is worked out anew
  // while a block runs, hence the RunBlocks before each check.
  card.Delay->LongestDelayMs = 632;
  RunBlocks(card, 1);
  EXPECT_EQ(card.SilenceLimit, 732);
  card.Delay->LongestDelayMs = 100;
  RunBlocks(card, 1);
  EXPECT_EQ(card.SilenceLimit, 375);
}

// The reverb's, the delay's and the chorus's lines wait for their power switches; one
// switched on from the audio thread is switched on by the GUI thread (the
// real-time checks stop the test if the audio thread allocates).
TEST_F(EffectChainTest, ReverbAndDelayLinesWaitForTheirPowerSwitches) {
  TTestInstrument card(&Rate.Context);
  SetSlot(card, kSlotFxPower, 1);
  // Power for the whole chain alone must build no lines; they come with the single effect's own
  // switch.
  RunBlocks(card, 1);
  EXPECT_FALSE(card.Reverb->HasLines());
  EXPECT_FALSE(card.Delay->HasLines());
  EXPECT_FALSE(card.Chorus->HasLines());
  SetSlot(card, 12, 1);
  SetSlot(card, 124, 1);
  EXPECT_TRUE(card.Reverb->Enabled);
  EXPECT_TRUE(card.Reverb->HasLines());
  EXPECT_TRUE(card.Chorus->HasLines());
  {
    TAudioLockGuard lock;
    // Makes this stretch count as audio thread work, where an allocation stops the test.
    ZARVO_REALTIME_SCOPE();
    card.SetProgramParamValue(card.GetCurrentProgram(), card.SlotIndex(99), 1);
    card.CtrlChanged(card.SlotIndex(99));
  }
  // The delay has no lines yet, so the switch has only been passed on: it stays off until the
  // GUI's posts are delivered, and never runs without its lines.
  EXPECT_FALSE(card.Delay->Enabled);
  EXPECT_FALSE(card.Delay->HasLines());
  DeliverPostsToGui();
  EXPECT_TRUE(card.Delay->Enabled);
  EXPECT_TRUE(card.Delay->HasLines());
  // Switched off and on again from the audio thread, at once: the lines stay.
  for (int on : {0, 1}) {
    TAudioLockGuard lock;
    ZARVO_REALTIME_SCOPE();
    card.SetProgramParamValue(card.GetCurrentProgram(), card.SlotIndex(12), on);
    card.CtrlChanged(card.SlotIndex(12));
    EXPECT_EQ(card.Reverb->Enabled, on == 1);
  }
  EXPECT_TRUE(card.Reverb->HasLines());
  RunBlocks(card, 2);
}

// In an offline render nothing turns the GUI loop between slices: a switch-on
// from the audio path, and a reverb size that needs new lines, take effect in
// place (a render would otherwise lose them).
TEST_F(EffectChainTest, AnOfflineRenderSwitchesEffectsOnInPlace) {
  TTestInstrument card(&Rate.Context);
  SetSlot(card, kSlotFxPower, 1);
  RunBlocks(card, 1);
  // Counts the offline render up and, at the end of the scope, down again, also when a failed
  // assertion leaves the test early. A count left standing would change how later tests switch
  // effects on.
  struct TOffline {
    TOffline() { CountOfflineRender(1); }
    ~TOffline() { CountOfflineRender(-1); }
  } offline;
  // The reverb is switched on by slot 12 before slot 18 changes its size, so the size change meets
  // lines already in use. A value of 200 is a size of 20.0.
  for (int32_t slot : {99, 12, 18}) {
    TAudioLockGuard lock;
    ZARVO_REALTIME_SCOPE();
    card.SetProgramParamValue(card.GetCurrentProgram(), card.SlotIndex(slot), slot == 18 ? 200 : 1);
    card.CtrlChanged(card.SlotIndex(slot));
  }
  // No posts are delivered before these checks, so the work must have been done inside
  // CtrlChanged.
  EXPECT_TRUE(card.Delay->Enabled);
  EXPECT_TRUE(card.Delay->HasLines());
  EXPECT_TRUE(card.Reverb->Enabled);
  EXPECT_TRUE(card.Reverb->HasLines());
  EXPECT_EQ(card.Reverb->SizeValue, 20.0);
  RunBlocks(card, 2);
}

// A stored program that switches the delay on gets its lines with the rate,
// so that a program change on the audio thread switches it on at once.
TEST_F(EffectChainTest, LinesOfAStoredProgramsEffectAreBuiltWithTheRate) {
  TTestInstrument card(&Rate.Context);
  const int32_t delayOn = card.SlotIndex(99);
  // Program 5 is not the current one, so this only stores the value and switches nothing on.
  card.SetProgramParamValue(5, delayOn, 1);
  // Setting the rate looks through the stored programs as well and builds lines for the delay. It
  // stays switched off, and the reverb still gets none.
  card.SetRateContext(&Rate.Context);
  EXPECT_TRUE(card.Delay->HasLines());
  EXPECT_FALSE(card.Delay->Enabled);
  EXPECT_FALSE(card.Reverb->HasLines());
  {
    TAudioLockGuard lock;
    ZARVO_REALTIME_SCOPE();
    card.SetProgramParamValue(card.GetCurrentProgram(), delayOn, 1);
    card.CtrlChanged(delayOn);
  }
  // With the lines in place the switch works at once, without a delivery to the GUI.
  EXPECT_TRUE(card.Delay->Enabled);
}

TEST_F(EffectChainTest, FilterSettingsReachEveryConcreteFilterAndNeverStopOtherSettings) {
  TTestInstrument card(&Rate.Context);
  // Cutoff slots of the seventeen filters and their filters.
  struct TCase {
    int Slot;
    TDSPMultiFilter* Filter;
  };
  const TCase cases[] = {{26, card.Reverb->Filter1.get()},      {31, card.Reverb->Filter2.get()},
                         {45, card.Distortion->FilterLeft1.get()}, {50, card.Distortion->FilterLeft2.get()},
                         {55, card.Distortion->FilterRight1.get()}, {60, card.Distortion->FilterRight2.get()},
                         {112, card.Delay->FilterLeft.get()},   {116, card.Delay->FilterRight.get()},
                         {158, card.XFilter->StageLeft[0].Filter.get()}, {193, card.XFilter->StageRight[3].Filter.get()},
                         {300, &card.OutFilterLeft}};
  for (const TCase& c : cases) {
    SetSlot(card, c.Slot, 1234);
    // The multi filter hands its settings to a concrete filter behind it; the check comes first
    // because the next line reads through that pointer.
    ASSERT_NE(c.Filter->GetFilter(), nullptr) << c.Slot;
    EXPECT_NEAR(c.Filter->GetFilter()->Cutoff, 1234.0, 1e-6) << c.Slot;
  }
  // Changing a filter type on the audio thread shows nothing and leaves the next setting working.
  {
    TAudioLockGuard lock;
    ZARVO_REALTIME_SCOPE();
    // Slot 19 is the reverb's wet gain, and 500 is a fader of 0.5.
    card.SetProgramParamValue(card.GetCurrentProgram(), card.SlotIndex(19), 500);
    card.CtrlChanged(card.SlotIndex(19));
  }
  EXPECT_NEAR(card.Reverb->WetGain, FaderToGain(0.5), 1e-6);
}

TEST_F(EffectChainTest, EveryEffectAtExtremesWithFullModulationStaysFinite) {
  TTestInstrument card(&Rate.Context);
  for (int s = 0; s < kChainSlotCount; ++s) {
    // The reset slot is left out because its maximum would trigger a reset in the middle of the
    // setup. The 48 routing parameters, 16 routings of three, get their values further down.
    if (s == kSlotFxReset || (s >= kSlotRouteFirst && s < kSlotRouteFirst + 48)) continue;
    const int32_t p = card.SlotIndex(s);
    // Odd slots go to their maximum and even ones to their minimum, which mixes extremes within
    // each effect.
    SetParam(card, p, (s % 2) ? card.Descriptor(p).MaxValue : card.Descriptor(p).MinValue);
  }
  // Has to follow the loop above, which put the even ones among these switches, such as 12 and 74,
  // at their minimum.
  for (int s : {12, 35, 74, 99, 124, 153, 205, int{kSlotFxPower}, int{kSlotFxModOn}}) SetSlot(card, s, 1);
  for (int n = 0; n < 16; ++n) {
    SetParam(card, card.SlotIndex(kSlotRouteFirst) + 3 * n, 1 + n % 6);
    // 37 and 133 share no factor, so the sixteen routings reach sixteen different targets between
    // 1 and 133: 1, 38, 75, 112, 16 and so on. Target 0, "---", is never chosen.
    SetParam(card, card.SlotIndex(kSlotRouteFirst) + 3 * n + 1, 1 + (n * 37) % 133);
    SetParam(card, card.SlotIndex(kSlotRouteFirst) + 3 * n + 2, 1502);
  }
  uint32_t x = 12345;
  for (int b = 0; b < 400; ++b) {
    TAudioLockGuard lock;
    for (int i = 0; i < card.BlockFrames(); ++i) {
      // A simple generator with a fixed start, so each run gets the same noise. It relies on
      // unsigned 32-bit wrap-around. The upper 24 bits divided by 2^23 lie from 0 to just under 2,
      // and minus 1 this fills the range from -1 up to 1.
      x = x * 1664525u + 1013904223u;
      card.WorkLeft[i] = (x >> 8) / 8388608.0 - 1.0;
      card.WorkRight[i] = -card.WorkLeft[i];
    }
    // The buffers are filled by hand here, so the block is marked as sounding by hand too.
    card.BlockHasSound = true;
    card.RenderBlock();
    card.RenderOutputStage();
    for (int i = 0; i < 2 * card.BlockFrames(); ++i) ASSERT_TRUE(std::isfinite(card.Output()[i])) << b;
  }
}

}  // namespace

// A soft note or a quiet tail (here -70 dBFS) passes and counts as sound; only
// what lies below a 16-bit step is cleared.
TEST_F(EffectChainTest, QuietBlocksPassAndOnlyNearSilenceIsCleared) {
  // One 16-bit step is 1 / 32768, about 3.05e-5: 4e-5 lies above it and passes, 2e-5 lies below
  // and is cleared.
  struct TCase {
    double Value;
    bool Sounds;
  } cases[] = {{0.0003, true}, {4e-5, true}, {2e-5, false}, {0.0, false}};
  for (const TCase& c : cases) {
    // A new card for each case, so no count of silent blocks carries over from the one before.
    TTestInstrument card(&Rate.Context);
    TAudioLockGuard lock;
    for (int i = 0; i < card.BlockFrames(); ++i) card.WorkLeft[i] = card.WorkRight[i] = c.Value;
    // The flag starts false, so RenderBlock has to find the sound from the level in the buffers.
    card.BlockHasSound = false;
    card.RenderBlock();
    EXPECT_EQ(card.BlockHasSound, c.Sounds) << c.Value;
    // The comparison is exact: a quiet block must come through unchanged, not merely close.
    EXPECT_EQ(card.Output()[0], c.Sounds ? c.Value : 0.0) << c.Value;
  }
}
