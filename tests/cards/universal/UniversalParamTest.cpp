// The universal card's parameter handlers: what a changed value becomes in the
// oscillator records, the voice-effect settings and the card-wide values, the
// order swaps, the routing updates, and the work a mapped controller leaves
// for the GUI thread (filters, FFT blocks and sources are never built on the
// audio thread).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "base/RealTime.h"
#include "cards/support/CardTestSupport.h"
#include "cards/registry/CardRegistry.h"
#include "cards/universal/UniversalSynth.h"
#include "cards/voices/DSPPAMVoice3.h"
#include "engine/AudioLock.h"
#include "plugin/ParamDescriptor.h"

namespace {

using namespace universal;

// Oscillator n's (1..8) index of a local.
constexpr int32_t Osc(int32_t n, int32_t local) { return OscParamIndex(n, local); }

// A registered card made ready for the tests. Context stands before Made, so it is destroyed after
// the card that was given its address. Card is a second view of the object Made owns and must not
// be deleted.
struct TCard {
  TDSPRateContext Context;
  std::unique_ptr<TDSPPLuginX> Made;
  TPAMSynth2* Card = nullptr;

  // The order matters: services first, then the rate context, then the card that is made from it.
  // Samples per millisecond come from a whole-number division, 48 at 48000.
  explicit TCard(int32_t rate = 48000) {
    InitCardTestServices();
    UpdateRateContext(Context, rate, rate / 1000);
    Made = FindRegisteredCard("PAMSynth2")->Make(&Context);
    Card = dynamic_cast<TPAMSynth2*>(Made.get());
    // Every voice is prepared up front, since the tests reach straight into the filters, FFT
    // blocks and oscillators of a voice.
    for (auto& v : Card->Voices) Card->PrepareVoice(static_cast<TDSPPAMVoice3&>(*v));
  }
  // The change is made under the audio lock, as a change from outside the audio thread, and
  // without the real-time mark. Work that allocates may therefore happen directly.
  void Set(int32_t index, double value) {
    TAudioLockGuard lock;
    Card->SetParamValue(index, value);
  }
  // A change as a mapped controller makes it: on the audio thread, under the lock.
  void SetOnAudioThread(int32_t index, double value) {
    TAudioLockGuard lock;
    // Declared after the lock, so the marked scope ends before the lock is released.
    ZARVO_REALTIME_SCOPE();
    Card->SetParamValue(index, value);
  }
  int32_t Int(int32_t index) { return Card->GetParamInt(index); }
  TDSPPAMVoice3& Voice(size_t i = 0) { return static_cast<TDSPPAMVoice3&>(*Card->Voices.at(i)); }
  // The five order values occupy parameters 163 to 167 in a row, and position k of the result is
  // parameter 163 + k.
  std::array<int32_t, 5> CardOrder() {
    std::array<int32_t, 5> a{};
    for (int32_t k = 0; k < 5; ++k) a[static_cast<size_t>(k)] = Int(163 + k);
    return a;
  }
};

// Works on a sorted copy, in which place i has to hold i. {2, 1, 0} passes, while {3, 4, 0, 3, 1}
// sorts to 0, 1, 3, 3, 4 and fails at place 2. An empty list passes.
bool IsPermutation(std::vector<int32_t> v) {
  std::sort(v.begin(), v.end());
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i] != static_cast<int32_t>(i)) return false;
  return true;
}

// Every voice's copy of oscillator o has no change pending.
void ClearRequests(TPAMSynth2& card, int32_t o) {
  for (auto& p : card.Voices) {
    TDSPPAMOsc& osc = *static_cast<TDSPPAMVoice3&>(*p).Osc[static_cast<size_t>(o)];
    osc.SourceSetup = osc.ChainRebuild = false;
  }
}
// One voice with a pending flag is enough for true. Oscillators are counted from 0 here, unlike in
// Osc().
bool AnyRequest(TPAMSynth2& card, int32_t o) {
  for (auto& p : card.Voices) {
    const TDSPPAMOsc& osc = *static_cast<TDSPPAMVoice3&>(*p).Osc[static_cast<size_t>(o)];
    if (osc.SourceSetup || osc.ChainRebuild) return true;
  }
  return false;
}

TEST(UniversalParams, TheCardHasVoicesToReach) {
  TCard c;
  // Many tests below loop over the voices or use the first one. With an empty pool the loops would
  // pass without checking anything.
  ASSERT_GE(c.Card->Voices.size(), 2u);
}

// ---- card-level changes ------------------------------------------------------------------------

TEST(UniversalParams, FFTFilterSizeIsAPowerOfTwoFrom16To4096) {
  TCard c;
  struct TCase {
    int32_t Index, Value, Size;
    // Points into the live card, so the expectation reads the setting as it stands after the
    // change.
    const TFFTFilterSettings* Settings;
  };
  // The value is an exponent of two held to 4 through 12: 9 gives 512, 3 is raised to 4 and gives
  // 16, and 20 is lowered to 12 and gives 4096. Parameters 89 and 90 reach the card's two FFT
  // settings, and local 301 reaches an oscillator's own.
  const TCase cases[] = {
      {89, 3, 16, &c.Card->Fx.FFT[0]},   {89, 4, 16, &c.Card->Fx.FFT[0]},
      {89, 12, 4096, &c.Card->Fx.FFT[0]}, {89, 13, 4096, &c.Card->Fx.FFT[0]},
      {90, 3, 16, &c.Card->Fx.FFT[1]},   {90, 13, 4096, &c.Card->Fx.FFT[1]},
      {Osc(3, 301), 0, 16, &c.Card->OscSettings[2].FFT}, {Osc(3, 301), 20, 4096, &c.Card->OscSettings[2].FFT},
      {Osc(3, 301), 9, 512, &c.Card->OscSettings[2].FFT},
  };
  for (const TCase& t : cases) {
    c.Set(t.Index, t.Value);
    EXPECT_EQ(t.Settings->FrameSize, t.Size) << "index " << t.Index << " value " << t.Value;
  }
}

TEST(UniversalParams, FFTChannelModeOneGivesBothBlocksTheLeftSettings) {
  TCard c;
  TDSPPAMVoice3& v = c.Voice();
  const struct {
    int32_t Mode;
    const TFFTFilterSettings* Right;
  } cases[] = {{1, &c.Card->Fx.FFT[0]}, {0, &c.Card->Fx.FFT[1]}, {8, &c.Card->Fx.FFT[0]}};
  // The modes run 1, 0, 8, so the right block has to switch to the shared settings, back to its
  // own and over again.
  for (const auto& t : cases) {
    c.Set(84, t.Mode);  // "FFT Filter Channels", held to at most 1
    // Addresses are compared: in mode 1 the right block must use the left settings object itself,
    // so later changes to it reach both blocks without copying.
    EXPECT_EQ(&v.FFTFilters[0]->ActiveSettings(), &c.Card->Fx.FFT[0]) << t.Mode;
    EXPECT_EQ(&v.FFTFilters[1]->ActiveSettings(), t.Right) << t.Mode;
  }
  // The last mode set was 8, and what is stored is the limited value.
  EXPECT_EQ(c.Card->Fx.FFTChannels, 1);
}

TEST(UniversalParams, AnOrderSwapKeepsThePermutationAndNoneIsMadeWhileSuspended) {
  TCard c;
  ASSERT_EQ(c.CardOrder(), (std::array<int32_t, 5>{0, 1, 2, 3, 4}));
  // Parameter 165 takes 0, which 163 held, and 163 receives the 2 that 165 gives up. No value is
  // lost or doubled.
  c.Set(165, c.Int(163));  // "Flt3 Order" takes "Dist Order"'s place
  EXPECT_EQ(c.CardOrder(), (std::array<int32_t, 5>{2, 1, 0, 3, 4}));
  // The parameter values and the order the effects use are separate copies, and a swap has to
  // update both.
  EXPECT_EQ(c.Card->Fx.Order, (std::array<int32_t, 5>{2, 1, 0, 3, 4}));
  // Value 1 was held by parameter 164, which gets the old 4 of parameter 167 in exchange.
  c.Set(167, 1);
  EXPECT_EQ(c.Card->Fx.Order, (std::array<int32_t, 5>{2, 4, 0, 3, 1}));
  EXPECT_TRUE(IsPermutation({c.Card->Fx.Order.begin(), c.Card->Fx.Order.end()}));

  // While a program is applied (suspended) the values are taken as they come.
  c.Card->Suspend(true);
  // Parameter 166 already holds 3, so 3 now stands twice. Swapping here would move values of the
  // program that were already set, and resuming must not rearrange them either.
  c.Set(163, 3);
  c.Card->Resume(true);
  EXPECT_EQ(c.CardOrder(), (std::array<int32_t, 5>{3, 4, 0, 3, 1}));
  EXPECT_EQ(c.Card->Fx.Order[0], 3);
}

// A swap needs to know who held the value before. Two cards changed in turn show that this
// knowledge is kept per card and not shared.
TEST(UniversalParams, EachCardSwapsItsOwnOrder) {
  TCard a, b;
  a.Set(166, 0);
  b.Set(164, 3);
  EXPECT_EQ(a.CardOrder(), (std::array<int32_t, 5>{3, 1, 2, 0, 4}));
  EXPECT_EQ(b.CardOrder(), (std::array<int32_t, 5>{0, 3, 2, 1, 4}));
}

TEST(UniversalParams, FMEnabledSetToItsOwnValueRunsNoRoutingUpdate) {
  TCard c;
  // At 48000 there are 48 samples per millisecond, so the expected last sample is 47. An
  // oscillator with no modulation route keeps 0.
  const int32_t word = c.Context.SamplesPerMs - 1;
  c.Set(6286, 1000);  // "FM 2->1": carrier 1, modulator 2
  EXPECT_GT(c.Card->OscSettings[0].FMAmount[1], 0.9);
  EXPECT_EQ(c.Card->OscSettings[0].LastSample[1], word);
  EXPECT_EQ(c.Card->OscSettings[0].LastSample[2], 0);
  c.Set(6265, 1);
  EXPECT_TRUE(c.Card->OscSettings[0].FMActive);
  EXPECT_FALSE(c.Card->OscSettings[1].FMActive);  // no route into oscillator 2

  // The changes above have left requests behind. They are cleared so that a flag seen below comes
  // from the repeated value alone.
  ClearRequests(*c.Card, 0);
  // Setting the value it already has must leave no rebuild behind. Setting 0 afterwards is a real
  // change and must ask for one.
  c.Set(6265, 1);
  EXPECT_FALSE(AnyRequest(*c.Card, 0));
  c.Set(6265, 0);
  EXPECT_TRUE(AnyRequest(*c.Card, 0));
  EXPECT_FALSE(c.Card->OscSettings[0].FMActive);
}

TEST(UniversalParams, FilterLfoDepthsAreTenTimesTheLayersOwn) {
  TCard c;
  struct TCase {
    int32_t Index;
    const double* Depth;
  };
  const TCase cases[] = {{41, &c.Card->Filter1CutoffLfo[0]}, {42, &c.Card->Filter1CutoffLfo[1]},
                         {53, &c.Card->Filter2CutoffLfo[2]}, {6499, &c.Card->Filter1RLfo[1]},
                         {6508, &c.Card->Filter2RLfo[0]}};
  // The expected depth is 10 * 30 * 2 = 600. The second identical change has to start again from
  // the parameter's value, as multiplying the stored depth would give 6000.
  for (const TCase& t : cases) {
    c.Set(t.Index, 30);
    EXPECT_DOUBLE_EQ(*t.Depth, 10 * 30 * 2.0) << t.Index;
    c.Set(t.Index, 30);  // applied again, not multiplied again
    EXPECT_DOUBLE_EQ(*t.Depth, 10 * 30 * 2.0) << t.Index;
  }
}

TEST(UniversalParams, IndexOneSixtyEightChangesNothing) {
  TCard c;
  // Room for the raw bytes of three blocks of settings. The sizeof of OscPlay covers its elements
  // just as long as it holds them in itself; a container that allocates would break this
  // comparison.
  std::vector<uint8_t> before(sizeof(TVoiceEffects) + sizeof(TCardPlay) + sizeof(c.Card->OscPlay));
  const auto snap = [&](std::vector<uint8_t>& out) {
    std::memcpy(out.data(), &c.Card->Fx, sizeof(TVoiceEffects));
    std::memcpy(out.data() + sizeof(TVoiceEffects), &c.Card->Play, sizeof(TCardPlay));
    std::memcpy(out.data() + sizeof(TVoiceEffects) + sizeof(TCardPlay), c.Card->OscPlay.data(),
                sizeof(c.Card->OscPlay));
  };
  snap(before);
  // Flags left over from making the card are cleared first, so one found at the end would have to
  // come from parameter 168.
  for (int32_t o = 0; o < kOscillators; ++o) ClearRequests(*c.Card, o);
  c.Set(168, c.Card->Descriptor(168).MaxValue);
  std::vector<uint8_t> after(before.size());
  snap(after);
  EXPECT_EQ(before, after);
  for (int32_t o = 0; o < kOscillators; ++o) EXPECT_FALSE(AnyRequest(*c.Card, o));
}

TEST(UniversalParams, TheRightFilterCarriesItsOwnTypeInModeZeroAndTheLeftsInModeOne) {
  TCard c;
  TDSPPAMVoice3& v = c.Voice();
  // Places 0 and 1 of OwnFilters are the left and right filter of Flt3, and 2 and 3 those of Flt4.
  // In mode 0 the right one follows its own type parameter.
  c.Set(54, 0);  // "Flt3 Channel Mode" "Left/Right"
  c.Set(69, 0);
  c.Set(56, 3);  // "Flt3 Type"
  c.Set(63, 7);  // "Flt3R Type"
  EXPECT_EQ(v.OwnFilters[0]->FilterType, 3);
  EXPECT_EQ(v.OwnFilters[1]->FilterType, 7);
  c.Set(54, 1);  // "Flt3 Channel Mode" "Left"
  EXPECT_EQ(v.OwnFilters[1]->FilterType, 3);
  // In mode 1 the right type is remembered but not used. Going back to mode 0 below must bring out
  // this 9, not the 7 set before it.
  c.Set(63, 9);
  EXPECT_EQ(v.OwnFilters[1]->FilterType, 3);
  // In mode 1 a new left type must reach both filters, not just the left one.
  c.Set(56, 5);
  EXPECT_EQ(v.OwnFilters[1]->FilterType, 5);
  c.Set(54, 0);
  EXPECT_EQ(v.OwnFilters[1]->FilterType, 9);
  c.Set(78, 4);  // "Flt4R Type" reaches only Flt4's right filter
  EXPECT_EQ(v.OwnFilters[3]->FilterType, 4);
  EXPECT_EQ(v.OwnFilters[1]->FilterType, 9);
}

TEST(UniversalParams, FilterTypesAndFFTBlocksChangedOnTheAudioThreadAreBuiltOnTheGuiThread) {
  TCard c;
  TDSPPAMVoice3& v = c.Voice();
  // The filter is enabled outside the marked scope, so its buffers may be allocated at once. The
  // later size change can then be checked against a block that is already running.
  c.Set(85, 1);  // "FFT Filter Enabled"
  ASSERT_TRUE(v.FFTFilters[0]->HasBuffers());
  // Posts left by the setup are delivered now, so the ones counted below belong to the two
  // audio-thread changes.
  DeliverPostsToGui();
  // In checking builds an allocation inside the marked scope aborts the test.
  c.SetOnAudioThread(71, 6);  // "Flt4 Type"
  c.SetOnAudioThread(89, 10);
  // The old type must still be in place: the parameter is stored, but the new filter waits for the
  // GUI thread.
  EXPECT_NE(v.OwnFilters[2]->FilterType, 6);
  EXPECT_GE(DeliverPostsToGui(), 1);
  for (auto& p : c.Card->Voices) EXPECT_EQ(static_cast<TDSPPAMVoice3&>(*p).OwnFilters[2]->FilterType, 6);
  EXPECT_TRUE(v.FFTFilters[0]->HasBuffers());
  // The exponent 10 gives a frame of 1024, and the block must still have its buffers after the
  // rebuild.
  EXPECT_EQ(c.Card->Fx.FFT[0].FrameSize, 1024);

  // A source chosen on the audio thread is set up by the GUI thread too.
  c.SetOnAudioThread(Osc(2, 358), kPAMSamplerZIV);
  TDSPPAMOsc& osc = *v.Osc[1];
  {
    TAudioLockGuard lock;
    ZARVO_REALTIME_SCOPE();
    // Run as the audio thread would, under the lock and the real-time mark. The inner block ends
    // both before the posts are delivered, because building a source inside the marked scope would
    // abort.
    osc.ApplyPendingChanges();
  }
  DeliverPostsToGui();
  EXPECT_TRUE(osc.SourcesMatchSettings());
  EXPECT_EQ(c.Card->OscSettings[1].Source, kPAMSamplerZIV);
}

TEST(UniversalParams, EveryParameterChangedOnTheAudioThreadAllocatesNothing) {
  // With the checks on, an allocation in the marked scope aborts.
  if (!RealTimeChecksEnabled()) GTEST_SKIP() << "checks are off in this build";
  TCard c;
  // A fixed seed gives the same run of random numbers each time, so a failing value can be found
  // again.
  std::mt19937 random(78);
  // The second pass starts from the values the first one left, so it meets settings in states that
  // the defaults do not reach.
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t i = 0; i < c.Card->ParamCount(); ++i) {
      if (i == 14) continue;  // the voice count: the pool is rebuilt on the GUI thread
      const TParamDescriptor& d = c.Card->Descriptor(i);
      c.SetOnAudioThread(i, std::uniform_real_distribution<double>(d.MinValue, d.MaxValue)(random));
    }
    // Delivered after the whole pass, so the posted work is done against the final values,
    // whatever was asked for in between.
    DeliverPostsToGui();
  }
  const TFilterPairFx& f = c.Card->Fx.Flt4;
  for (auto& p : c.Card->Voices) {
    auto& v = static_cast<TDSPPAMVoice3&>(*p);
    // The built filters must match the last stored type, held to 0 through 50. The right one uses
    // the left type in channel mode 1 and its own otherwise.
    EXPECT_EQ(v.OwnFilters[2]->FilterType, std::clamp(f.Type, 0, 50));
    EXPECT_EQ(v.OwnFilters[3]->FilterType, std::clamp(f.ChannelMode == 1 ? f.Type : f.RType, 0, 50));
  }
  // Random values may meet in odd pairs, so each derived play value is checked for a division by
  // zero or a similar slip, which would leave an infinity or not-a-number.
  for (const TOscPlay& o : c.Card->OscPlay)
    for (double x : {o.Volume, o.Pan, o.Out, o.AttackSamples, o.ReleaseSamples, o.GlideTime, o.FxLevel, o.DryLevel})
      EXPECT_TRUE(std::isfinite(x));
  for (const TPAMOscSettings& s : c.Card->OscSettings) EXPECT_TRUE(std::isfinite(s.StringLength));
}

// ---- oscillator settings -----------------------------------------------------------------------

TEST(UniversalParams, DetuneCountsFollowTheCoarseValues) {
  TCard c;
  struct TCase {
    int32_t Coarse1, Coarse2, Count;
  };
  // A coarse value of -37 means off, and -36 is the lowest one in use. Counting stops at the first
  // that is off, so {-37, 5} gives 0 although the second is on.
  const TCase cases[] = {{-37, 5, 0}, {0, -37, 1}, {0, 5, 2}, {-36, -37, 1}, {-37, -37, 0}};
  for (const TCase& t : cases) {
    c.Set(Osc(1, 198), t.Coarse1);
    c.Set(Osc(1, 200), t.Coarse2);
    EXPECT_EQ(c.Card->OscSettings[0].DetuneCount, t.Count) << t.Coarse1 << " " << t.Coarse2;
  }
  c.Set(Osc(1, 197), 500);  // the fine half joins its pair
  // The fine value is in thousandths and is added to the coarse one: -37 + 500 / 1000 = -36.5.
  // Changing either half has to compute the pair again.
  EXPECT_DOUBLE_EQ(c.Card->OscSettings[0].DetuneOffset[0], -37 + 0.5);
}

TEST(UniversalParams, TheActiveCountIsOneMoreThanTheHighestEnabledOscillator) {
  TCard c;
  c.Set(Osc(3, 176), 1);
  c.Set(Osc(8, 176), 1);
  // Each oscillator's record carries the count. It covers the gaps as well: with the eighth
  // enabled it is 8, however many below it are off.
  for (const auto& s : c.Card->OscSettings) EXPECT_EQ(s.OscCount, 8);
  c.Set(Osc(8, 176), 0);
  for (const auto& s : c.Card->OscSettings) EXPECT_EQ(s.OscCount, 3);
  c.Set(Osc(1, 176), 0);
  c.Set(Osc(3, 176), 0);
  for (const auto& s : c.Card->OscSettings) EXPECT_EQ(s.OscCount, 0);
}

TEST(UniversalParams, GlideAmountScalesTheCardsGlideTime) {
  TCard c;
  c.Set(15, 20);  // the card's glide, ms
  const double time = c.Card->GlideSamples;
  // With a glide time of zero the scaled comparisons below would pass without proving anything.
  ASSERT_GT(time, 0.0);
  c.Set(Osc(2, 497), 100);
  EXPECT_EQ(c.Card->OscPlay[1].GlideTime, time);
  EXPECT_EQ(c.Card->OscPlay[1].GlideStep, c.Card->GlideStep);
  // The amount is a percentage: 200 doubles the time and so halves the step, from 1 / time to 0.5
  // / time. Both have to change together.
  c.Set(Osc(2, 497), 200);
  EXPECT_DOUBLE_EQ(c.Card->OscPlay[1].GlideTime, 2 * time);
  EXPECT_DOUBLE_EQ(c.Card->OscPlay[1].GlideStep, 0.5 / time);
  EXPECT_EQ(c.Card->OscPlay[0].GlideTime, time);
  c.Set(15, 40);  // a new card glide reaches the scaled oscillator
  EXPECT_DOUBLE_EQ(c.Card->OscPlay[1].GlideTime, 2 * c.Card->GlideSamples);
}

TEST(UniversalParams, VocoderBandFrequenciesStayBetweenTenHertzAndAnEighthOfTheRate) {
  TCard c;
  const double factor = c.Card->AngularStep, top = c.Card->EighthRate;
  c.Set(Osc(1, 238), 0);
  // Value 0 is raised to 10 Hz. The factor turns hertz into the coefficient.
  EXPECT_DOUBLE_EQ(c.Card->OscSettings[0].BandCoef[0], 10 * factor);
  c.Set(Osc(1, 240), 500);
  // The value is in thousandths of the top frequency. At 48000 the top is 6000 Hz, so 500 stands
  // for 3000 Hz.
  EXPECT_DOUBLE_EQ(c.Card->OscSettings[0].BandCoef[1], 0.5 * top * factor);
  c.Set(Osc(1, 260), c.Card->Descriptor(Osc(1, 260)).MaxValue);
  // Local 260 is the twelfth band's frequency, since these locals go up in twos from 238. The
  // small margin allows for rounding at the limit.
  EXPECT_LE(c.Card->OscSettings[0].BandCoef[11], top * factor + 1e-12);
}

TEST(UniversalParams, AnOscillatorOrderSwapStaysInsideItsOscillator) {
  TCard c;
  const int32_t pipe = Osc(3, 392), flt2 = Osc(3, 394);
  ASSERT_EQ(c.Int(pipe), 2);
  ASSERT_EQ(c.Int(flt2), 4);
  // Local 394 takes the 2 that local 392 held, and 392 gets the 4 in return. The swap must search
  // this oscillator's own values, since each of the others holds a 2 and a 4 of its own.
  c.Set(flt2, 2);
  EXPECT_EQ(c.Int(flt2), 2);
  EXPECT_EQ(c.Int(pipe), 4);
  const auto& order = c.Card->OscSettings[2].Order;
  EXPECT_TRUE(IsPermutation({order.begin(), order.end()}));
  EXPECT_EQ(order[2], 4);
  EXPECT_EQ(order[4], 2);
  for (int32_t n : {1, 2, 4, 8}) {
    EXPECT_EQ(c.Int(Osc(n, 392)), 2) << n;
    EXPECT_EQ(c.Int(Osc(n, 394)), 4) << n;
  }
}

// ---- sources and envelopes ---------------------------------------------------------------------

TEST(UniversalParams, StringLengthIsInSamplesAt44100) {
  TCard c(48000);
  c.Set(Osc(1, 508), 256);
  // The length is given for 44100 and stretched to the card's rate: 256 * 48000 / 44100 = 278.64.
  EXPECT_NEAR(c.Card->OscSettings[0].StringLength, 278.6, 0.05);
}

TEST(UniversalParams, ARateChangeCooksTheRateDependentValuesAgain) {
  TCard c(96000);
  c.Set(Osc(1, 508), 256);   // "String Length"
  c.Set(Osc(1, 551), 500);   // "PipeA FrqAdjust"
  c.Set(Osc(1, 187), 1200);  // "PATT TIME"
  c.Set(Osc(1, 196), 1200);  // "Delay"
  c.Set(Osc(1, 240), 500);   // a vocoder band's frequency
  c.Set(6286, 1000);         // "FM 2->1"
  // The context is changed in place and then handed over by the same address. The card must
  // compute again even though the pointer is not new.
  UpdateRateContext(c.Context, 44100, 44);
  c.Card->SetRateContext(&c.Context);
  const TPAMOscSettings& s = c.Card->OscSettings[0];
  EXPECT_DOUBLE_EQ(s.StringLength, 256);
  // The value 500 becomes 0.5 and is divided by the new rate, so a result left from 96000 would be
  // too small.
  EXPECT_DOUBLE_EQ(s.PipeAFrqAdjust, 0.5 / 44100);
  // At 44100 a millisecond counts as 44 whole samples, so dividing by 44 gives the time back in
  // milliseconds.
  const double ms = c.Card->OscPlay[0].AttackSamples / 44;
  EXPECT_GT(ms, 0);
  EXPECT_DOUBLE_EQ(ms, std::round(ms));  // whole milliseconds of 44 samples
  // "PATT TIME" and "Delay" were set to the same value, so both must come out as the same number
  // of milliseconds, each counted in 44 samples.
  EXPECT_EQ(c.Card->OscPlay[0].StartDelay, static_cast<int32_t>(ms) * 44);
  // Half of an eighth of the new rate is 2756.25 Hz. The constant is written with the digits the
  // card uses, as a more exact one would fail this comparison.
  EXPECT_DOUBLE_EQ(s.BandCoef[1], 0.5 * 44100 * 0.125 * 6.28319 / 44100);
  EXPECT_EQ(s.LastSample[1], 43);
}

TEST(UniversalParams, PeakFrequencyOffsetsSpanTheByte) {
  TCard c;
  const struct {
    int32_t Value;
    double Offset;
  } cases[] = {{-200, 108}, {-1280, 0}, {1270, 255}};
  // The offset is the value divided by 10, plus 128: -200 gives -20 + 128 = 108. The two outer
  // cases land exactly on 0 and 255.
  for (const auto& t : cases) {
    c.Set(Osc(1, 651), t.Value);  // "PAM1 Frq"
    EXPECT_NEAR(c.Card->OscSettings[0].Peaks[0].PitchOffset, t.Offset, 1e-9) << t.Value;
  }
  c.Set(Osc(4, 658), 0);  // "PAM8 Frq" of oscillator 4
  // Local 658 is seven after 651, so it reaches peak 7 counted from 0. A value of 0 sits at the
  // centre, 128.
  EXPECT_DOUBLE_EQ(c.Card->OscSettings[3].Peaks[7].PitchOffset, 128);
}

TEST(UniversalParams, APipeClipBelowTheSmallestThresholdKeepsIt) {
  TCard c;
  c.Set(Osc(1, 564), 500);
  // The parameter is in thousandths, so 500 gives 0.5 and the lowest value, 1, gives 0.001. That
  // is still above the record's own limit and stays as it is.
  EXPECT_DOUBLE_EQ(c.Card->OscSettings[0].PipeClip.Threshold, 0.5);
  c.Set(Osc(1, 564), 1);  // the parameter's lowest value
  EXPECT_DOUBLE_EQ(c.Card->OscSettings[0].PipeClip.Threshold, 0.001);
  // A threshold of 0 (below the parameter's range, as a damaged program may
  // hold) becomes the record's smallest.
  TPAMClipRecord r;
  TDSPPAMOsc::InitSmoother(r, 0.0, 0.7, 0.9);
  EXPECT_DOUBLE_EQ(r.Threshold, 0.00001);
}

TEST(UniversalParams, AModulationEnvelopesPowerLandsInItsOwnSlot) {
  TCard c;
  c.Set(1602, 1);  // oscillator 2's FXSendEnv power (modulation envelope 7)
  // Modulation envelopes come after three other slots, so envelope 7 is slot 9 and not slot 6. The
  // checks that follow make sure slot 6 and the first oscillator's slot 9 stay off.
  EXPECT_EQ(c.Card->SlotPlay[1][9].Power, 1);
  EXPECT_EQ(c.Card->OscEnv[1][9].Settings.Enabled, 1);
  EXPECT_EQ(c.Card->SlotPlay[1][6].Power, 0);
  EXPECT_EQ(c.Card->SlotPlay[0][9].Power, 0);
  // The oscillator envelopes' seventeen fields: "Sustain" and "New Note Reset" of the pitch envelope.
  c.Set(Osc(1, 738 + 17 + 5), 250);
  // The pitch envelope's fields start 17 after the amplitude envelope's 738. Field 5 is in
  // thousandths, so 250 gives a level of 0.25.
  EXPECT_FLOAT_EQ(c.Card->OscEnv[0][1].Settings.LevelScale, 0.25f);
  c.Set(Osc(1, 738 + 17 + 7), 2);
  // One parameter feeds two settings: the value 2 is kept as the trigger mode and also turns on
  // ResetMode2.
  EXPECT_EQ(c.Card->OscEnv[0][1].ResetMode2, 1);
  EXPECT_EQ(c.Card->OscEnv[0][1].Settings.TriggerMode, 2);
}

TEST(UniversalParams, FormantRangeIsKeptUnscaledAndTheBaseInThousandths) {
  TCard c;
  c.Set(Osc(1, 719), 1200);
  c.Set(Osc(1, 718), 250);
  // The two neighbouring parameters are scaled differently. 1200 is stored as it is, while 250
  // becomes 0.25.
  EXPECT_FLOAT_EQ(c.Card->OscSettings[0].FormantRange, 1200.0f);
  EXPECT_DOUBLE_EQ(c.Card->OscSettings[0].FormantBase, 0.25);
  c.Set(Osc(1, 725), 3);  // "Formant1 Wave": saw
  // Two entries fix the shape and phase of the wave: it starts at its lowest point, -1, and
  // reaches zero at entry 128.
  EXPECT_DOUBLE_EQ(c.Card->OscSettings[0].Formant1Table[0], -1.0);
  EXPECT_DOUBLE_EQ(c.Card->OscSettings[0].Formant1Table[128], 0.0);
}

}  // namespace
