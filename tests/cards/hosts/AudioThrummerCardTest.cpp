/*
 * Drives a sixteen-channel mixer card by delivering constant blocks into its channel buffers,
 * processing one block and reading the interleaved output ports, so the expected dry samples are
 * plain sums. The fixture starts the card, and Deliver, Run and Port form the path that audio
 * takes through a test. Deliver and Run each take the audio lock for themselves, so a test calls
 * them one after the other. Parameter limits come from a table whose entries each get their own
 * card, and further tests cover effect modes, controller numbers, the editor layout and
 * allocation.
 */
#include "cards/hosts/AudioThrummerCard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "cards/support/AudioClipSupport.h"
#include "cards/support/CardTestSupport.h"
#include "base/RealTime.h"

namespace {

using T = TInstrAudioThrummer1;

// The helpers and the card are public because the lambdas in kEdgeCases stand outside the class
// and reach both through a plain reference to the fixture.
class AudioThrummerTest : public ::testing::Test {
 public:
  AudioThrummerTest() : Rate(44100) {
    InitCardTestServices();
    // As the rack starts a card: rate, initialisation, every parameter applied.
    Card.SetRateContext(&Rate.Context);
    Card.Initialize();
    Card.Suspend(true);
    Card.ApplyParams(false);
    Card.Resume(true);
  }
  void Set(int32_t index, double value) { SetParam(Card, index, value); }
  // Delivers a constant block into a MIDI channel's buffers (written or added).
  bool Deliver(uint32_t tag, int channel, double left, double right) {
    TAudioLockGuard lock;
    double* l = nullptr;
    double* r = nullptr;
    // A true result means this is the first delivery under the tag, so the buffers may still hold
    // an earlier block and have to be overwritten. On false they already hold this block's sound,
    // and the new values are added to it.
    const bool first = Card.GetBuffers(tag, l, channel, r);
    for (int32_t i = 0; i < Card.BlockFrames(); ++i) {
      l[i] = (first ? 0.0 : l[i]) + left;
      r[i] = (first ? 0.0 : r[i]) + right;
    }
    return first;
  }
  bool Run() {
    TAudioLockGuard lock;
    return Card.Process();
  }
  // Samples are interleaved: index 2n is the left sample of frame n and 2n + 1 the right one, so
  // index 10 and 11 are both frame 5.
  const double* Port(int k) { return Card.AudioOutputs[static_cast<size_t>(k)]->OutputSum->OutputBlock(); }
  double PortPeak(int k) {
    double p = 0;
    for (int32_t i = 0; i < 2 * Card.BlockFrames(); ++i) p = std::max(p, std::fabs(Port(k)[i]));
    return p;
  }
  std::string Text(int32_t index, double value) { return Card.ParamDisplay(2, index, value); }

  TCardRate Rate;
  TInstrAudioThrummer1 Card;
};

// The chain's parameters are not numbered in one run. Chain number 314 is card parameter 338, but
// 315 is 636, after the last strip parameter checked here, 635. Code that needs a chain parameter
// therefore has to go through ChainParam instead of adding an offset.
TEST_F(AudioThrummerTest, Identity) {
  EXPECT_EQ(Card.GetDisplayName(), "AudioThrummer");
  EXPECT_EQ(Card.ParamCount(), 638);
  EXPECT_EQ(Card.AudioOutputs.size(), 6u);
  EXPECT_EQ(Card.ChainParam(314), 338);
  EXPECT_EQ(Card.ChainParam(315), 636);
  EXPECT_EQ(Card.Descriptor(T::ChannelParam(15, T::kChXFilter)).ShortName, "Ch16XFilterAmt");
  EXPECT_EQ(Card.Descriptor(T::ChannelParam(0, T::kChVol)).ShortName, "Ch1Vol");
  EXPECT_EQ(T::ChannelParam(15, T::kChXFilter), 635);
}

// The edge cases of the parameters, each from a freshly started card.
struct TEdgeCase {
  const char* Name;
  std::vector<std::pair<int32_t, double>> Params;
  std::function<void(AudioThrummerTest&, TInstrAudioThrummer1&)> Check;
};

class AudioThrummerEdgeTest : public AudioThrummerTest, public ::testing::WithParamInterface<TEdgeCase> {};

// The settings are applied in the order the table lists them, and the check sees the state after
// the last one.
TEST_P(AudioThrummerEdgeTest, Holds) {
  for (const auto& [index, value] : GetParam().Params) Set(index, value);
  GetParam().Check(*this, Card);
}

// Each entry has a name, the settings to apply and a check. Out-of-range values are kept, clamped
// or redirected depending on the parameter: output 9 falls back to port 0, mode 5 is stored as 5,
// and cutoffs stop at 1 and 22000. Levels are in thousandths and the global one is added to the
// channel's: 0 + 500 gives a send of 0.5, while 300 - 300 gives 0 and switches the send off. An
// output value v is shown as the pair 2v + 1 and 2v + 2, so 2 reads 5+6.
const TEdgeCase kEdgeCases[] = {
    {"OutputPastThePortsGoesToTheMainOutput",
     {{T::ChannelParam(1, T::kChOutput), 9}},
     [](AudioThrummerTest& t, TInstrAudioThrummer1& c) {
       EXPECT_EQ(c.Channel(1).OutputIndex, 0);
       EXPECT_EQ(t.Text(T::ChannelParam(1, T::kChOutput), 9), "");
     }},
    {"OutputTextsNamePortPairs",
     {{T::ChannelParam(4, T::kChOutput), 2}},
     [](AudioThrummerTest& t, TInstrAudioThrummer1& c) {
       EXPECT_EQ(c.Channel(4).OutputIndex, 2);
       const int32_t p = T::ChannelParam(4, T::kChOutput);
       EXPECT_EQ(t.Text(p, 0), "1+2");
       EXPECT_EQ(t.Text(p, 2), "5+6");
       EXPECT_EQ(t.Text(p, 5), "11+12");
       EXPECT_EQ(t.Text(p, 6), "");
     }},
    {"GlobalCutoffZeroClampsEveryChannelToOneHertz",
     {{T::kGlobalCutoff, 0}},
     [](AudioThrummerTest&, TInstrAudioThrummer1& c) {
       for (int ch = 0; ch < 16; ++ch) EXPECT_EQ(c.Channel(ch).Mix.Cutoff, 1.0f) << ch;
     }},
    {"CutoffAboveTheTopClampsTo22000",
     {{T::ChannelParam(0, T::kChFltCutoff), 1000}, {T::kGlobalCutoff, 2000}},
     [](AudioThrummerTest&, TInstrAudioThrummer1& c) {
       EXPECT_EQ(c.Channel(0).Mix.Cutoff, 22000.0f);
     }},
    {"ChanFXModeTexts",
     {{T::kChanFXMode, 5}},
     [](AudioThrummerTest& t, TInstrAudioThrummer1& c) {
       EXPECT_EQ(c.ChanFXMode, 5);
       EXPECT_EQ(t.Text(T::kChanFXMode, 5), "");
       EXPECT_EQ(t.Text(T::kChanFXMode, 0), "None");
       EXPECT_EQ(t.Text(T::kChanFXMode, 1), "Global");
       EXPECT_EQ(t.Text(T::kChanFXMode, 2), "PerChan");
     }},
    {"GlobalReverbLevelFillsAnEmptyAmount",
     {{T::kChanFXMode, 2}, {T::kReverbLevel, 500}, {T::ChannelParam(0, T::kChReverb), 0}},
     [](AudioThrummerTest&, TInstrAudioThrummer1& c) {
       EXPECT_NEAR(c.Channel(0).Mix.Send[kSendReverb], 0.5f, 1e-6);
       EXPECT_TRUE(c.Channel(0).SendActive[kSendReverb]);
     }},
    {"NegativeGlobalLevelCancelsASend",
     {{T::ChannelParam(3, T::kChDelay), 300}, {T::kDelayLevel, -300}},
     [](AudioThrummerTest&, TInstrAudioThrummer1& c) {
       EXPECT_EQ(c.Channel(3).Mix.Send[kSendDelay], 0.0f);
       EXPECT_FALSE(c.Channel(3).SendActive[kSendDelay]);
     }},
    {"ShifterModeFiveRunsWithAnEmptyText",
     {{T::ChannelParam(0, T::kChPitchMode), 5}},
     [](AudioThrummerTest& t, TInstrAudioThrummer1& c) {
       EXPECT_EQ(c.Channel(0).PitchMode, 5);
       EXPECT_EQ(t.Text(T::ChannelParam(0, T::kChPitchMode), 5), "");
       EXPECT_EQ(t.Text(T::ChannelParam(0, T::kChPitchMode), 1), "On");
     }},
    {"ChannelPanHardLeftDoublesTheLeftGain",
     {{T::ChannelParam(2, T::kChPan), 0}},
     [](AudioThrummerTest&, TInstrAudioThrummer1& c) {
       EXPECT_FLOAT_EQ(c.Channel(2).Mix.GainLeft, 2.0f);
       EXPECT_EQ(c.Channel(2).Mix.GainRight, 0.0f);
     }},
    {"NegativeChannelLevelInverts",
     {{T::ChannelParam(6, T::kChVol), -1000}},
     [](AudioThrummerTest&, TInstrAudioThrummer1& c) {
       EXPECT_FLOAT_EQ(c.Channel(6).Mix.GainLeft, -1.0f);
       EXPECT_FLOAT_EQ(c.Channel(6).Mix.GainRight, -1.0f);
     }},
};

// The entry's name becomes part of the test's name, so it has to be unique in the table and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, AudioThrummerEdgeTest, ::testing::ValuesIn(kEdgeCases),
                         [](const ::testing::TestParamInfo<TEdgeCase>& i) { return std::string(i.param.Name); });

// A number outside 0 to 15 goes to channel 0. It is neither clamped to the nearest end nor
// wrapped: 17 gives 0, where clamping would give 15 and wrapping 1.
TEST_F(AudioThrummerTest, ChannelsOutsideTheSixteenDeliverIntoTheFirst) {
  struct TCase {
    int Channel, Expected;
  } cases[] = {{5, 5}, {15, 15}, {16, 0}, {17, 0}, {100, 0}, {-1, 0}, {-100, 0}};
  for (const TCase& c : cases) {
    TAudioLockGuard lock;
    double* l = nullptr;
    double* r = nullptr;
    // Adding 200 keeps the sum positive before the cast, and each case gets its own tag: channel
    // -100 uses 1100 and channel 100 uses 1300.
    Card.GetBuffers(1000 + static_cast<uint32_t>(c.Channel + 200), l, c.Channel, r);
    EXPECT_EQ(l, Card.Channel(c.Expected).BufLeft) << c.Channel;
    EXPECT_EQ(r, Card.Channel(c.Expected).BufRight) << c.Channel;
    EXPECT_TRUE(Card.Channel(c.Expected).Delivered) << c.Channel;
  }
}

// Both first deliveries carry tag 1, so the second adds: 0.25 + 0.25 = 0.5 on the left and 0.125 +
// 0.125 = 0.25 on the right. Tag 2 starts afresh, which is why the left sample is then 0.1 and not
// 0.6.
TEST_F(AudioThrummerTest, TwoTracksOnOneChannelSum) {
  EXPECT_TRUE(Deliver(1, 3, 0.25, 0.125));
  EXPECT_FALSE(Deliver(1, 3, 0.25, 0.125));
  EXPECT_TRUE(Run());
  EXPECT_DOUBLE_EQ(Port(0)[10], 0.5);
  EXPECT_DOUBLE_EQ(Port(0)[11], 0.25);
  // The next block holds only what it receives.
  EXPECT_TRUE(Deliver(2, 3, 0.1, 0.1));
  Run();
  EXPECT_DOUBLE_EQ(Port(0)[10], 0.1);
}

TEST_F(AudioThrummerTest, ChannelOnAnExtraOutputReachesOnlyThatPort) {
  Set(T::ChannelParam(4, T::kChOutput), 2);
  for (uint32_t tag = 1; tag <= 3; ++tag) {
    Deliver(tag, 4, 0.5, -0.5);
    Run();
  }
  EXPECT_DOUBLE_EQ(Port(2)[0], 0.5);
  EXPECT_DOUBLE_EQ(Port(2)[1], -0.5);
  EXPECT_EQ(PortPeak(0), 0.0);
  EXPECT_EQ(PortPeak(1), 0.0);
  EXPECT_EQ(PortPeak(3), 0.0);
}

// Renders the same input in each mode and compares the results. Mode 0 has to stay dry, modes 1
// and 2 have to differ from it, and mode 2 with its send at 0 has to match the dry sound again.
TEST_F(AudioThrummerTest, ChanFXModeChoosesChainSendsOrNothing) {
  Set(Card.ChainParam(0), 1);   // the effects on
  Set(Card.ChainParam(12), 1);  // the reverb on
  Set(T::ChannelParam(0, T::kChReverb), 1000);
  auto render = [&](int mode) {
    Set(T::kChanFXMode, mode);
    // Clears what the effects still hold from the previous render; a leftover tail would make two
    // modes differ for the wrong reason.
    Card.ResetEffects(false);
    std::vector<double> out;
    for (uint32_t tag = 1; tag <= 300; ++tag) {
      // The offset gives the modes separate tags, 1 to 300, 1001 to 1300 and 2001 to 2300, so each
      // block starts with a first delivery. The left side changes sign from block to block,
      // starting at 0.5 for tag 1.
      Deliver(tag + 1000 * static_cast<uint32_t>(mode), 0, tag % 2 ? 0.5 : -0.5, 0.25);
      Run();
      out.insert(out.end(), Port(0), Port(0) + 2 * Card.BlockFrames());
    }
    return out;
  };
  ASSERT_TRUE(Card.Reverb->Enabled);
  const std::vector<double> none = render(0), chain = render(1), sends = render(2);
  Set(T::ChannelParam(0, T::kChReverb), 0);
  const std::vector<double> noSend = render(2);
  auto distance = [](const std::vector<double>& a, const std::vector<double>& b) {
    double d = 0;
    for (size_t i = 0; i < a.size(); ++i) d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
  };
  EXPECT_DOUBLE_EQ(none[0], 0.5);  // mode 0: dry
  EXPECT_GT(distance(none, chain), 1e-3);
  EXPECT_GT(distance(none, sends), 1e-3);
  EXPECT_LT(distance(none, noSend), 1e-9);  // a send of 0 adds nothing
}

// Both values are written first because untouched parameters could already hold their defaults,
// and the check would then pass without any reset.
TEST_F(AudioThrummerTest, OldProgramsResetTheLateChainParameters) {
  for (int32_t p : {636, 637}) Card.SetProgramParamValue(0, p, Card.Descriptor(p).MaxValue);
  Card.UpdateDependentParams(0, 11);
  for (int32_t p : {636, 637}) EXPECT_EQ(Card.GetProgramParamNormalized(0, p), Card.Descriptor(p).DefaultNorm) << p;
}

TEST_F(AudioThrummerTest, ChannelNrpnNumbersFollowTheStripParameters) {
  std::map<int32_t, int32_t> nrpn;  // parameter -> NRPN number
  const TParamCtrlMap& map = Card.ControllerMap();
  for (const TUsedCCIndex& a : map.ActiveList(ctrlkind::kNRPN)) {
    const TParamCtrl* t = map.GetMapping(ctrlkind::kNRPN, a.Number, a.Position);
    if (t && t->TargetKind == kTargetParameter) nrpn[t->TargetIndex] = a.Number;
  }
  // Checked before the lookups below, since operator[] on a map inserts a missing key with the
  // value 0 and would hide that the parameter has no number.
  ASSERT_TRUE(nrpn.count(TAudioChannelBase::kPitchSpeed));
  const int32_t last = nrpn[TAudioChannelBase::kPitchSpeed];
  EXPECT_EQ(nrpn[T::ChannelParam(0, T::kChFltOn)], last + 1);
  EXPECT_EQ(nrpn[T::ChannelParam(0, T::kChFltCutoff)], last + 2);
  // Each channel takes nine numbers, so the last one of channel 16 is 16 x 9 = 144 past the pitch
  // speed's number. The filter type and the volume get none.
  EXPECT_EQ(nrpn[T::ChannelParam(15, T::kChOutput)], last + 16 * 9);
  EXPECT_EQ(nrpn.count(T::ChannelParam(0, T::kChFltType)), 0u);
  EXPECT_EQ(nrpn.count(T::ChannelParam(0, T::kChVol)), 0u);
}

// Panels count from 0 and captions from 1: channel index 7 is Channel8 and is the lower strip of
// pair 3, 102 below the pair's top. The button for pair 7 stands at 61 + 59 x 7 = 474.
TEST_F(AudioThrummerTest, PanelsAndPageButtons) {
  const TEffectEditorLayout layout = Card.BuildEditorLayout();
  ASSERT_TRUE(layout.ValidPanel(T::PanelChanPitch(15)));
  const TEditorPanel& pair = layout.Panel(T::PanelPair(3));
  const TEditorPanel& second = layout.Panel(T::PanelChannel(7));
  EXPECT_EQ(second.Parent, T::PanelPair(3));
  EXPECT_EQ(second.Top, pair.Top + 102);
  EXPECT_EQ(second.Caption, "Channel8");
  const TEditorPanel& pitch = layout.Panel(T::PanelChanPitch(7));
  EXPECT_EQ(pitch.Caption, "PitchShift");
  EXPECT_EQ(pitch.Left, second.Left + 308 + 234 + 2);
  // The chain's pages lie under the strip, their controls on them.
  EXPECT_EQ(layout.Panel(Card.ChainPageBase + kChainPageReverb).Caption, "Reverb");
  int chButtons = 0;
  for (const TEditorPageButton& b : layout.PageButtons)
    if (b.Group == 11 && b.Caption == "Ch15+16") {
      EXPECT_EQ(b.Left, 61 + 59 * 7);
      EXPECT_EQ(b.Panel, T::PanelPair(7));
      ++chButtons;
    }
  EXPECT_EQ(chButtons, 1);
  EXPECT_EQ(layout.Panel(T::PanelFxMain).Caption, "");
  EXPECT_EQ(Card.Descriptor(T::kReverbLevel + 5).Top, 6 + 15 * 5);
  EXPECT_EQ(Card.Descriptor(T::ChannelParam(7, T::kChFltType)).Page, T::PanelChanFilter(7));
}

TEST_F(AudioThrummerTest, BlocksWithEveryChannelAllocateNothing) {
  Set(T::kChanFXMode, 2);
  Set(Card.ChainParam(0), 1);
  Set(Card.ChainParam(12), 1);
  Set(T::ChannelParam(0, T::kChReverb), 500);
  Set(T::ChannelParam(3, T::kChOutput), 3);
  Set(T::ChannelParam(5, T::kChFltOn), 1);
  Set(T::ChannelParam(6, T::kChPitchMode), 1);
  // Each clip is held by pointer because the card keeps the address of its player while the vector
  // grows; clips stored by value would move.
  std::vector<std::unique_ptr<TTestClip>> clips;
  for (int c = 0; c < 16; ++c) {
    clips.push_back(std::make_unique<TTestClip>(200 + 50 * c, 0.05));
    TAudioLockGuard lock;
    ASSERT_TRUE(Card.StartClipPlayer(&clips.back()->Player, c, 1.0f));
  }
  // One block runs before the count is taken, so work done once at the start is left out of the
  // measurement.
  Run();
  const uint64_t before = ThreadAllocationCount();
  for (int i = 0; i < 100; ++i) Run();
  EXPECT_EQ(ThreadAllocationCount(), before);
  EXPECT_GT(PortPeak(3), 0.0);
}

}  // namespace
