// The design card in the rack: a design built in code plays through it; its
// faders are card parameters that automation, controllers and programs
// reach; its programs and banks come back equal; hostile chunks and odd
// stored values give clear errors.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/RealTime.h"
#include "base/UiServices.h"
#include "cards/hosts/DesignHostCard.h"
#include "designer/CardSums.h"
#include "designer/CustomProcessor.h"
#include "designer/modules/DesignerModules.h"
#include "designer/modules/MathModules.h"
#include "designer/modules/VoiceCombiner.h"
#include "rack/Synth.h"
#include "rack/SynthTestSupport.h"
#include "song/xsStreamUtils.h"
#include "support/WaitFor.h"
#include "ui/SkinThemes.h"

namespace {

enum class TParamControlKind { Fader, Switch, MultiSwitch };

// One control of a test design. The tables fill the fields by position, so their order matters.
// Type becomes the control's DisplayKind, MidiKind and MidiNumber its controller assignment, and
// Inputs is read for a Switch alone.
struct TFaderSetup {
  float Min = 0.0f, Max = 1.0f, Step = 0.01f;
  int16_t Type = 8;
  int32_t MidiKind = 0, MidiNumber = 0;
  TParamControlKind Kind = TParamControlKind::Fader;
  int32_t Inputs = 2;
};

// A creation request for one module type. CreateProcessor puts the module it made into the
// Processor field of the same struct, so callers keep the struct and read the pointer from it
// afterwards.
TProcessorInfo Info(int32_t code) {
  TProcessorInfo info;
  info.TypeCode = code;
  info.New = true;
  return info;
}

// Note pitch into a sine, times the first fader, over the voices into the
// design output; the other faders feed nothing. Opened as a load would.
std::vector<TSPGuiController*> BuildSineDesign(TPBPlugin& card, const std::vector<TFaderSetup>& setups) {
  RegisterDesignerModules();
  TSPMaster& m = card.Master();
  TSPList& l = *m.List();
  std::vector<TSPGuiController*> faders;
  l.SeedIds(7);  // every card gets the same ids, as when they open one design file
  // The modules are added and connected between BeginUpdate and EndUpdate, with Reinitialize as
  // the last step inside, so the card gets the finished graph and not each step of it.
  m.BeginUpdate();
  auto add = [&](int32_t code) {
    TProcessorInfo info = Info(code);
    l.CreateProcessor(info);
    return info.Processor;
  };
  auto* out = static_cast<TOutputChannelSum*>(add(1));
  TSPBase* pitch = add(58);
  TSPBase* sine = add(92);
  TSPBase* mul = add(27);
  TSPBase* voices = add(TSPVoiceCombiner::kModule.Code);
  // The vector returned has the same order as the setups, so faders[i] belongs to setups[i] and,
  // as the tests check, to card parameter 10 + i.
  for (size_t i = 0; i < setups.size(); ++i) {
    std::unique_ptr<TSPGuiController> c;
    int32_t code = mcFader;
    switch (setups[i].Kind) {
      case TParamControlKind::Fader: c = std::make_unique<TSPFader>(); break;
      case TParamControlKind::Switch: c = std::make_unique<TSPSwitch>(); code = mcSwitch; break;
      case TParamControlKind::MultiSwitch: c = std::make_unique<TSPMultiSwitch>(); code = mcMultiSwitch; break;
    }
    // The range is passed as text, through the same setters for all three control classes, before
    // the list adopts the control.
    c->SetMinText(RangeNumberText(setups[i].Min));
    c->SetMaxText(RangeNumberText(setups[i].Max));
    c->SetStepText(RangeNumberText(setups[i].Step));
    c->DisplayKind = setups[i].Type;
    c->MidiKind = setups[i].MidiKind;
    c->MidiNumber = setups[i].MidiNumber;
    if (setups[i].Kind == TParamControlKind::Switch)
      while (c->InputCount() < setups[i].Inputs) c->AppendInput(c->NewPort(true));
    c->Caption = "Fader " + std::to_string(i);
    c->Description = "fader number " + std::to_string(i);
    // Values holds normalised positions. The first control starts at the top so that the sine is
    // heard; the others start at their minimum, which is -5 for a range of -5 to 5.
    c->Values = {i == 0 ? 1.0f : 0.0f};
    TProcessorInfo info = Info(code);
    // The list takes over ownership here. The plain pointer kept in faders is valid as long as the
    // card and this design exist.
    faders.push_back(static_cast<TSPGuiController*>(l.AdoptProcessor(std::move(c), info)));
  }
  sine->ConnectInput(0, 0, pitch);
  mul->ConnectInput(0, 0, sine);
  // With no setups there is no fader to connect, and the multiplier's second input stays open.
  // Tests that just need a card to load into use that form.
  if (!faders.empty()) mul->ConnectInput(1, 0, faders[0]);
  voices->ConnectInput(0, 0, mul);
  // The same mono voice sum feeds both inputs of the output module, so left and right are equal
  // and the tests can measure the left side alone.
  out->ConnectInput(0, 0, voices);
  out->ConnectInput(1, 0, voices);
  m.Reinitialize();
  m.EndUpdate();
  return faders;
}

// The kinds 176 and 20 lead to controller 74 and RPN 300 in the card's map. The ranges differ on
// purpose, so that one normalised value gives a different plain value on each fader: 0.75 is 0.75,
// 2.5 and 1.5.
const std::vector<TFaderSetup> kThreeFaders = {
    {0.0f, 1.0f, 0.01f, 8, 176, 74},
    {-5.0f, 5.0f, 1.0f, 8, 20, 300},
    {0.0f, 2.0f, 0.5f, 8, 176, 74},  // the same controller as the first
};

std::vector<uint8_t> Bytes(TMemoryStream& s) { return s.Bytes(); }

class DesignCardTest : public RackTest {
 protected:
  // Ids collects each card made through this method, but Faders is replaced by every call and then
  // belongs to the newest card. A test with two cards has to use or copy the first card's faders
  // before it makes the second.
  TPBPlugin& NewCard(const std::vector<TFaderSetup>& setups = kThreeFaders) {
    const int32_t id = Add(kDesignCardModuleId);
    Ids.push_back(id);
    TPBPlugin& card = Card<TPBPlugin>(id);
    Faders = BuildSineDesign(card, setups);
    return card;
  }
  // One rack block straight into a buffer made beforehand (nothing allocates).
  void RenderInto(std::vector<float>& slice) {
    // RenderAudio runs under the audio lock. The slice holds interleaved stereo, so its size is
    // twice the number of frames.
    TAudioLockGuard lock;
    Rack->RenderAudio(slice.data(), static_cast<int32_t>(slice.size()));
  }
  std::vector<int32_t> Ids;
  std::vector<TSPGuiController*> Faders;
};

// Note 69 is A4, 440 Hz, and the tolerance of 0.005 allows 2.2 Hz either way. After the card is
// deleted the level must be exactly 0, since nothing is wired to the master any more.
TEST_F(DesignCardTest, SineDesignPlaysNote69At440HzAndStopsWhenRemoved) {
  TPBPlugin& card = NewCard();
  Wire(Ids[0], MasterId());
  card.MidiIn({144, 69, 100, 0});
  std::vector<float> out;
  Render(400, &out);
  const double rate = Rack->RateContext().SampleRate;
  const std::vector<double> left = LeftOf(out, static_cast<size_t>(rate / 10));
  EXPECT_NEAR(ZeroCrossingHz(left, rate), 440.0, 440.0 * 0.005);
  EXPECT_GT(Rms(left, 0, left.size()), 0.05);

  ASSERT_TRUE(Rack->DeleteCard(Ids[0]));
  out.clear();
  Render(50, &out);
  const std::vector<double> after = LeftOf(out, static_cast<size_t>(rate / 100));
  EXPECT_EQ(Rms(after, 0, after.size()), 0.0);
}

// A design of input sums, the first wired straight to the output.
std::vector<TSPBase*> BuildPassDesign(TPBPlugin& card, int32_t inputs) {
  // At least one input is needed because sums[0] is connected without a check. Further sums are
  // created but left unconnected, so a test can show that sound arriving there goes nowhere.
  RegisterDesignerModules();
  TSPMaster& m = card.Master();
  TSPList& l = *m.List();
  m.BeginUpdate();
  TProcessorInfo outInfo = Info(1);
  l.CreateProcessor(outInfo);
  std::vector<TSPBase*> sums;
  for (int32_t i = 0; i < inputs; ++i) {
    TProcessorInfo info = Info(2);
    l.CreateProcessor(info);
    sums.push_back(info.Processor);
  }
  // Input 0 of the output takes output 0 of the sum and input 1 takes output 1, which keeps the
  // two sides apart. In the sine design both inputs take output 0.
  outInfo.Processor->ConnectInput(0, 0, sums[0]);
  outInfo.Processor->ConnectInput(1, 1, sums[0]);
  m.Reinitialize();
  m.EndUpdate();
  return sums;
}

// An effect design hears the rack: its input sums are the card's input
// ports, and a removed sum takes its port and wires with it.
TEST_F(DesignCardTest, InputSumsAreTheCardsInputPortsAndCarryTheRacksAudio) {
  // Follows one wire through two removals. It starts at port 1, moves to port 0 when the sum
  // before it is deleted, and vanishes from the source when its own sum goes. The sound proves
  // that the moved wire still carries audio.
  TPBPlugin& source = NewCard();
  const int32_t fxId = Add(kDesignCardModuleId);
  TPBPlugin& fx = Card<TPBPlugin>(fxId);
  EXPECT_EQ(fx.AudioInputs.size(), 0u);
  std::vector<TSPBase*> sums = BuildPassDesign(fx, 2);
  ASSERT_EQ(fx.AudioInputs.size(), 2u);
  EXPECT_EQ(static_cast<TSPBase*>(fx.AudioInputs[1]->InputSum), sums[1]);

  Wire(Ids[0], fxId, 1);  // into the second sum, which feeds nothing yet
  Wire(fxId, MasterId());
  source.MidiIn({144, 69, 100, 0});
  std::vector<float> out;
  Render(200, &out);
  const double rate = Rack->RateContext().SampleRate;
  // Exactly 0 is expected: the sine does reach the card, but the second sum is not connected to
  // the output yet.
  EXPECT_EQ(Rms(LeftOf(out, static_cast<size_t>(rate / 10)), 0, static_cast<size_t>(rate / 10)), 0.0);

  // The first sum goes: the second moves down to port 0 with its wire.
  fx.Master().List()->DeleteProcessor(sums[0]->Id, true);
  ASSERT_EQ(fx.AudioInputs.size(), 1u);
  ASSERT_EQ(fx.AudioInputs[0]->WireCount, 1);
  ASSERT_EQ(source.AudioOutputs[0]->Wires.size(), 1u);
  // The source's record of the wire has to be renumbered along with the ports. If it still said 1,
  // it would point past the one port that is left.
  EXPECT_EQ(source.AudioOutputs[0]->Wires[0]->RemotePort, 0);
  TOutputChannelSum* design = fx.Master().Outputs[0];
  // Deleting the first sum took away the output's source, so the second sum is connected in its
  // place before the design is compiled and rendered again.
  design->ConnectInput(0, 0, sums[1]);
  design->ConnectInput(1, 1, sums[1]);
  fx.Master().Compile();
  out.clear();
  Render(300, &out);
  const std::vector<double> left = LeftOf(out, static_cast<size_t>(rate / 10));
  EXPECT_NEAR(ZeroCrossingHz(left, rate), 440.0, 440.0 * 0.005);
  EXPECT_GT(Rms(left, 0, left.size()), 0.05);

  // The last sum goes: no port, no wire left at the source.
  fx.Master().List()->DeleteProcessor(sums[1]->Id, true);
  EXPECT_EQ(fx.AudioInputs.size(), 0u);
  EXPECT_TRUE(source.AudioOutputs[0]->Wires.empty());
  Render(5);
}

// Opening another design keeps the wires into the card's inputs by number.
TEST_F(DesignCardTest, OpeningADesignKeepsTheWiresIntoItsInputs) {
  // The wire is made after the design is saved and before it is opened again, so it can survive
  // only if the card matches it to the new input by port number; the file knows nothing of the
  // rack's wires.
  TPBPlugin& source = NewCard();
  const int32_t fxId = Add(kDesignCardModuleId);
  TPBPlugin& fx = Card<TPBPlugin>(fxId);
  BuildPassDesign(fx, 1);
  const std::string file = ::testing::TempDir() + "zarvo-pass-design.scd";
  std::string why;
  ASSERT_TRUE(fx.Master().SaveDesign(file, false, &why)) << why;
  Wire(Ids[0], fxId, 0);
  Wire(fxId, MasterId());
  ASSERT_TRUE(fx.Master().OpenDesign(file, &why)) << why;
  std::remove(file.c_str());
  ASSERT_EQ(fx.AudioInputs.size(), 1u);
  EXPECT_EQ(fx.AudioInputs[0]->WireCount, 1);
  ASSERT_EQ(source.AudioOutputs[0]->Wires.size(), 1u);
  source.MidiIn({144, 69, 100, 0});
  std::vector<float> out;
  Render(300, &out);
  const double rate = Rack->RateContext().SampleRate;
  const std::vector<double> left = LeftOf(out, static_cast<size_t>(rate / 10));
  EXPECT_NEAR(ZeroCrossingHz(left, rate), 440.0, 440.0 * 0.005);
}

TEST_F(DesignCardTest, FadersBecomeParametersAfterTheCardsOwnWithTheirNrpnNumbers) {
  TPBPlugin& card = NewCard();
  // Ten parameters of the card's own come first, then the three faders at 10, 11 and 12. Their
  // NRPN numbers run beside them from 16, so fader 2 is parameter 12 and NRPN 18.
  ASSERT_EQ(card.ParamCount(), 13);
  for (int32_t d = 0; d < 3; ++d) {
    EXPECT_EQ(Faders[static_cast<size_t>(d)]->Index, 10 + d);
    EXPECT_EQ(card.ParamControl(10 + d), Faders[static_cast<size_t>(d)]);
    EXPECT_EQ(card.Descriptor(10 + d).ShortName, "Fader " + std::to_string(d));
    EXPECT_TRUE(card.Descriptor(10 + d).IsGlobal);
    const TParamCtrl* t = card.ControllerMap().GetMapping(ctrlkind::kNRPN, 16 + d, 0);
    ASSERT_NE(t, nullptr) << d;
    EXPECT_EQ(t->TargetKind, kTargetParameter);
    EXPECT_EQ(t->TargetIndex, 10 + d);
  }
  // Two faders on controller 74: the first keeps it.
  const TCCMapping* cc = card.ControllerMap().GetMappings(ctrlkind::kCC, 74);
  ASSERT_NE(cc, nullptr);
  // The third fader asks for controller 74 as well and does not get it. It can still be reached as
  // parameter 12 and through NRPN 18.
  ASSERT_EQ(cc->Targets.size(), 1u);
  EXPECT_EQ(cc->Targets[0].TargetIndex, 10);
  const TParamCtrl* rpn = card.ControllerMap().GetMapping(ctrlkind::kRPN, 300, 0);
  ASSERT_NE(rpn, nullptr);
  EXPECT_EQ(rpn->TargetIndex, 11);
  EXPECT_EQ(card.ParamControl(9), nullptr);
  EXPECT_EQ(card.GetParamValue(13), 0.0f);  // no such control
}

// A control's setup and the descriptor it should give. MinValue and MaxValue repeat the setup's
// range, while the integer range and the Kind are worked out from the control, its step and its
// display kind.
struct TRangeCase {
  const char* Name;
  TFaderSetup Setup;
  int32_t IntMin, IntMax;
  int16_t Kind;
};

// Each case builds a card with a single control, which makes the parameter count 11 and puts the
// control at index 10.
class DesignCardRanges : public DesignCardTest, public ::testing::WithParamInterface<TRangeCase> {};

TEST_P(DesignCardRanges, IntegerRangeFollowsControlAndDataType) {
  const TRangeCase& c = GetParam();
  TPBPlugin& card = NewCard({c.Setup});
  ASSERT_EQ(card.ParamCount(), 11);
  const TParamDescriptor& d = card.Descriptor(10);
  EXPECT_EQ(d.IntMin, c.IntMin);
  EXPECT_EQ(d.IntMax, c.IntMax);
  EXPECT_EQ(d.Kind, c.Kind);
  EXPECT_EQ(d.MinValue, c.Setup.Min);
  EXPECT_EQ(d.MaxValue, c.Setup.Max);
}

// With a positive step the integer range is the plain range divided by it: 1 / 0.01 gives 100 and
// -0.5 / 0.01 gives -50. A step of 0 or below counts as 1, so -3 to 3 with step -2 stays -3 to 3.
// Kind 12 gives 0 to 127 whatever the range is. A switch counts its inputs, so three inputs give 0
// to 2, and both switch classes report Kind 8 although the setup says 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, DesignCardRanges,
    ::testing::Values(TRangeCase{"Hundredths", {0.0f, 1.0f, 0.01f, 8}, 0, 100, 8},
                      TRangeCase{"WholeSteps", {-5.0f, 5.0f, 1.0f, 8}, -5, 5, 8},
                      TRangeCase{"StepZero", {0.0f, 10.0f, 0.0f, 8}, 0, 10, 8},
                      TRangeCase{"StepNegative", {-3.0f, 3.0f, -2.0f, 25}, -3, 3, 25},
                      TRangeCase{"Waveform", {0.0f, 5.0f, 1.0f, 12}, 0, 127, 12},
                      TRangeCase{"Finetune", {-0.5f, 0.5f, 0.01f, 26}, -50, 50, 26},
                      TRangeCase{"OnOff", {0.0f, 1.0f, 1.0f, 11}, 0, 1, 11},
                      TRangeCase{"ThreeWaySwitch", {0.0f, 1.0f, 1.0f, 5, 0, 0, TParamControlKind::Switch, 3}, 0, 2, 8},
                      TRangeCase{"MultiSwitch", {0.0f, 6.0f, 1.0f, 5, 0, 0, TParamControlKind::MultiSwitch}, 0, 6, 8}),
    [](const auto& info) { return std::string(info.param.Name); });

// SetParamValue takes 0.6 to the nearest whole number, 1, whereas the automated call keeps 0.6.
// The integer view of that value is still 1, and its normalised form is 0.6 / 2 = 0.3. Index -1
// reads the current value instead of a stored program's.
TEST_F(DesignCardTest, SetValueRoundsAutomationDoesNot) {
  TPBPlugin& card = NewCard({{0.0f, 2.0f, 0.1f, 8}});
  card.SetParamValue(10, 0.6);
  EXPECT_FLOAT_EQ(Faders[0]->GetValue(-1), 1.0f);
  card.SetParamValueAutomated(10, 0.6);
  EXPECT_FLOAT_EQ(Faders[0]->GetValue(-1), 0.6f);
  EXPECT_FLOAT_EQ(card.GetParamValue(10), 0.6f);
  EXPECT_EQ(card.GetParamInt(10), 1);
  EXPECT_FLOAT_EQ(card.GetParamNormalized(10), 0.3f);
}

// A turn of a design's own control, from its panel or from the card editor's
// knob, is posted as any editor turn is: it returns while another thread
// holds the audio lock, the control shows it at once, and the card's next
// block sets it with what the control pushes into the design.
TEST_F(DesignCardTest, AControlTurnReturnsWhileTheAudioLockIsHeldAndShowsAtOnce) {
  TPBPlugin& card = NewCard({{0.0f, 2.0f, 0.1f, 8}, {0.0f, 1.0f, 0.01f, 8}});
  Wire(Ids[0], MasterId());
  std::vector<float> slice(static_cast<size_t>(2 * (Rack->RateContext().SampleRate / 1000)));
  // One block runs first so that the design has been given the start values. The next check makes
  // sure that the pushed value is not 1.5 already, or the last comparison would prove nothing.
  RenderInto(slice);
  auto* fader = dynamic_cast<TSPFader*>(Faders[0]);
  ASSERT_NE(fader, nullptr);
  const double pushedBefore = fader->PushedValue();
  ASSERT_NE(pushedBefore, 1.5);
  std::atomic<bool> held{false}, done{false}, released{false};
  std::thread holder([&] {
    TAudioLockGuard lock;  // a long block
    held = true;
    WaitFor([&] { return done.load(); });
    // Set while the lock is still held. A turn that had to wait for the lock could not return
    // before this is true, so reading false afterwards shows that it did not wait.
    released = true;
  });
  ASSERT_TRUE(WaitFor([&] { return held.load(); }));
  Faders[0]->SetValueFromPanel(1.5f);     // the design's panel
  card.ControlValueChanged(11, 0, 0.25);  // the card editor's knob
  const bool returnedWhileHeld = !released;
  const float shownPanel = card.GetParamValue(10), shownEditor = card.GetParamNormalized(11);
  // The values are read before done is set, while the other thread still holds the lock, and are
  // compared after the join. No block can run in between, so the pushed value has to be the old
  // one.
  const double pushedWhileHeld = fader->PushedValue();
  done = true;
  holder.join();
  EXPECT_TRUE(returnedWhileHeld);
  EXPECT_FLOAT_EQ(shownPanel, 1.5f);
  EXPECT_FLOAT_EQ(shownEditor, 0.25f);
  EXPECT_EQ(pushedWhileHeld, pushedBefore);  // the design hears it from the block
  // The holder has finished, so this block can take the lock. It applies both posted turns, and
  // the values shown must not change when it does.
  RenderInto(slice);
  EXPECT_DOUBLE_EQ(fader->PushedValue(), 1.5);
  EXPECT_FLOAT_EQ(card.GetParamValue(10), 1.5f);
  EXPECT_FLOAT_EQ(card.GetParamNormalized(11), 0.25f);
}

// Sends one fader change by each route and counts the allocations across all of them. The results
// are kept in plain floats and compared after the second count, because a check between the two
// counts might allocate itself.
TEST_F(DesignCardTest, AutomationControllersAndProgramsReachFadersWithoutAllocating) {
  TPBPlugin& card = NewCard();
  Wire(Ids[0], MasterId());
  std::vector<float> slice(static_cast<size_t>(2 * (Rack->RateContext().SampleRate / 1000)));
  card.Programs[3].Name = "Three";
  // Sets what program 3 holds for this fader while another program is current. It takes effect
  // when the program change arrives, and 0.75 of -5 to 5 is then 2.5.
  Faders[1]->SetNormalizedValue(3, 0.75f);  // program 3's own value
  RenderInto(slice);

  const uint64_t before = ThreadAllocationCount();
  card.SetParamValueAutomated(10, 0.25);
  const float automated = Faders[0]->GetValue(-1);
  card.MidiIn({176, 74, 127, 0});  // controller 74 -> fader 0
  RenderInto(slice);
  const float byController = Faders[0]->GetValue(-1);
  // 16383 is the top of the 14-bit range, so fader 2, which runs from 0 to 2, has to reach 2.0.
  card.MidiIn({21, 18, 16383, 0});  // NRPN 18 -> fader 2
  RenderInto(slice);
  const float byNrpn = Faders[2]->GetValue(-1);
  card.MidiIn({192, 0, 3, 0});  // program 3
  RenderInto(slice);
  const uint64_t after = ThreadAllocationCount();

  EXPECT_EQ(after, before);
  EXPECT_FLOAT_EQ(automated, 0.25f);
  EXPECT_FLOAT_EQ(byController, 1.0f);
  EXPECT_FLOAT_EQ(byNrpn, 2.0f);
  EXPECT_EQ(card.GetCurrentProgram(), 3);
  EXPECT_FLOAT_EQ(card.GetParamValue(11), 2.5f);  // -5 + 10 x 0.75
}

// Controller numbers are passed from 0 to 127 and RPN and NRPN numbers from 0 to 16383. Anything
// outside is dropped before it reaches the design, and the counter has to stand still for it.
TEST_F(DesignCardTest, ControllerAndNrpnNumbersOutsideTheirRangesNeverReachTheDesign) {
  TPBPlugin& card = NewCard();
  struct TCase {
    TSynthCardEventData Event;
    bool Passed;
  };
  const TCase cases[] = {
      {{176, 74, 100, 0}, true},  {{176, 127, 5, 0}, true},    {{176, 200, 5, 0}, false},
      {{176, -1, 5, 0}, false},   {{21, 16383, 1, 0}, true},   {{21, 20000, 1, 0}, false},
      {{20, -3, 1, 0}, false},    {{20, 16384, 1, 0}, false},  {{224, 0, 4000, 0}, true},
  };
  for (const TCase& c : cases) {
    const int32_t passed = card.DesignEventsPassed;
    EXPECT_EQ(card.PassThroughEvent(c.Event), c.Passed) << c.Event.Status << " " << c.Event.Data1;
    EXPECT_EQ(card.DesignEventsPassed - passed, c.Passed ? 1 : 0);
  }
  // Controller 74 was sent once, with 100, and the pitch bend once, with 4000. The refused events
  // in between must not have disturbed either of them.
  EXPECT_EQ(card.Master().ControllerValue(74), 100);
  EXPECT_DOUBLE_EQ(card.Master().PitchBend, 4000.0);
  // Through the card's queue as a file would send them.
  Wire(Ids[0], MasterId());
  card.MidiIn({176, 200, 5, 0});
  card.MidiIn({21, 20000, 1, 0});
  // A valid controller after two refused events shows that the queue goes on past them.
  card.MidiIn({176, 7, 64, 0});
  Render(2);
  EXPECT_EQ(card.Master().ControllerValue(7), 64);
}

// ---- programs and banks ------------------------------------------------------------------------

void NamePrograms(TPBPlugin& card, const std::vector<TSPGuiController*>& faders) {
  // Fills programs 0 to 4 so that fader f in program p holds 0.1p + 0.05f, for example 0.25 for
  // fader 1 in program 2. The tests work out the expected values from the same formula.
  for (int32_t p = 0; p < 5; ++p) {
    card.Programs[static_cast<size_t>(p)].Name = "Program " + std::to_string(p);
    for (size_t f = 0; f < faders.size(); ++f) faders[f]->SetNormalizedValue(p, 0.1f * p + 0.05f * f);
  }
}

TEST_F(DesignCardTest, BanksProgramListsAndProgramFilesComeBackEqualInAFreshCard) {
  TPBPlugin& a = NewCard();
  // This has to come before the second NewCard, which replaces Faders with the faders of card b.
  NamePrograms(a, Faders);
  TPBPlugin& b = NewCard();
  const auto bFaders = Faders;

  TMemoryStream bank;
  a.SaveBank(bank);
  bank.SetPosition(0);
  b.LoadDesignBank(bank);
  TMemoryStream again;
  b.SaveBank(again);
  // Saving again and comparing the bytes also covers stored fields that the checks below do not
  // read one by one.
  EXPECT_EQ(Bytes(bank), Bytes(again));
  for (int32_t p = 0; p < 5; ++p) {
    EXPECT_EQ(b.GetProgramName(p), "Program " + std::to_string(p));
    for (size_t f = 0; f < bFaders.size(); ++f)
      EXPECT_NEAR(bFaders[f]->GetNormalizedValue(p), 0.1f * p + 0.05f * f, 1e-6) << p << " " << f;
  }

  // With false, SaveProgram writes the list of programs; with true, as other tests use it, the
  // current program alone.
  TMemoryStream list, list2;
  a.SaveProgram(list, false);
  list.SetPosition(0);
  b.LoadProgram(list, false);
  b.SaveProgram(list2, false);
  EXPECT_EQ(Bytes(list), Bytes(list2));

  // The file holds program 2 of card a and is loaded into program 4 of card b. Fader 1 must then
  // have 0.1 x 2 + 0.05 = 0.25 there, which shows that the current program of the loading card is
  // the target.
  a.SetProgram(2);
  b.SetProgram(4);
  TMemoryStream file, file2;
  a.SaveProgramFile(file);
  file.SetPosition(0);
  b.LoadDesignProgramFile(file);
  EXPECT_NEAR(bFaders[1]->GetNormalizedValue(4), 0.25f, 1e-6);
  // Card b already has the same program 2 from the bank, so both program files have to be equal
  // byte for byte.
  b.SetProgram(2);
  b.SaveProgramFile(file2);
  EXPECT_EQ(Bytes(file), Bytes(file2));
}

// The rack file keeps the design itself: a reopened rack plays the same
// design with the same parameters, and saves the same bytes again.
TEST_F(DesignCardTest, ARackFileKeepsTheDesignAndPlaysItAgain) {
  TPBPlugin& card = NewCard();
  Wire(Ids[0], MasterId());
  card.Master().FileName = "sine.scd";
  NamePrograms(card, Faders);
  card.SetParamValueAutomated(TPBPlugin::BaseParamCount(), 0.5);
  const std::string path = ::testing::TempDir() + "design-card.dsc";
  ASSERT_TRUE(Rack->SaveConfigFile(path));
  TMemoryStream first;
  card.SavePluginChunk(first);
  // Read now because replacing Rack below destroys the card; neither card nor Faders may be used
  // after that.
  const float level = card.GetParamNormalized(TPBPlugin::BaseParamCount());

  ScopedHeadlessUi ui;
  Rack = std::make_unique<TSynth>();
  Rack->Init();
  ASSERT_TRUE(Rack->LoadConfigFile(path));
  // The first error text is fetched only when this check fails, and in that case there is one to
  // fetch.
  EXPECT_EQ((*ui).Count(HeadlessUiServices::TCallKind::Error), 0u) << (*ui).Texts(HeadlessUiServices::TCallKind::Error)[0];
  TPBPlugin* again = nullptr;
  for (int32_t i = 0; i < Rack->CardCount() && !again; ++i) again = dynamic_cast<TPBPlugin*>(Rack->SlotAt(i).Card());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->DesignParamCount(), 3);
  EXPECT_EQ(again->Master().FileName, "sine.scd");
  // Loading fills the design in, but it must not count as an edit by the user.
  EXPECT_FALSE(again->Master().Modified);
  EXPECT_EQ(again->GetProgramName(2), "Program 2");
  EXPECT_NEAR(again->GetParamNormalized(TPBPlugin::BaseParamCount()), level, 1e-6);
  TMemoryStream second;
  again->SavePluginChunk(second);
  // Both chunks are taken before any note is played, so the comparison covers what was stored and
  // loaded.
  EXPECT_EQ(Bytes(first), Bytes(second));

  again->MidiIn({144, 69, 100, 0});
  std::vector<float> out;
  Render(300, &out);
  const double rate = Rack->RateContext().SampleRate;
  const std::vector<double> left = LeftOf(out, static_cast<size_t>(rate / 10));
  EXPECT_NEAR(ZeroCrossingHz(left, rate), 440.0, 440.0 * 0.005);
  std::remove(path.c_str());
}

// A design with its own skin: the skin record has no length of its own, and
// in a card's chunk the card's parameters and programs follow it.
TEST_F(DesignCardTest, ADesignsOwnSkinInTheChunkLeavesTheCardsProgramsToTheCard) {
  // If the skin reader took too many or too few bytes, the parameters and programs after the skin
  // would be read from the wrong place. The program name and the fader value are checked for that
  // reason, and so is the end of the stream.
  TPBPlugin& card = NewCard();
  auto skin = std::make_unique<TSPTheme>();
  skin->SetName("Own");
  card.Master().List()->SetOwnSkin(std::move(skin));
  NamePrograms(card, Faders);
  // Set after NamePrograms, which had put this fader to 0 in program 0, so 0.25 is a value that
  // only this call can have left.
  card.SetParamValueAutomated(TPBPlugin::BaseParamCount(), 0.25);
  TMemoryStream first;
  card.SavePluginChunk(first);

  TPBPlugin& again = NewCard();
  first.SetPosition(0);
  again.LoadPluginChunk(first);
  EXPECT_EQ(first.Remaining(), 0);
  ASSERT_NE(again.Master().List()->OwnSkin(), nullptr);
  EXPECT_EQ(again.Master().List()->OwnSkin()->Name, "Own");
  EXPECT_EQ(again.GetProgramName(2), "Program 2");
  EXPECT_NEAR(again.GetParamNormalized(TPBPlugin::BaseParamCount()), 0.25, 1e-6);
  TMemoryStream second;
  again.SavePluginChunk(second);
  EXPECT_EQ(Bytes(second), Bytes(first));

  // A record the skin reader does not take has no end: refused, the design stays.
  std::vector<uint8_t> damaged = Bytes(first);
  const std::string tag = "INLSPTSPTT";
  const auto at = std::search(damaged.begin(), damaged.end(), tag.begin(), tag.end());
  ASSERT_NE(at, damaged.end());
  // Changes the seventh character of the tag, so the reader no longer knows the record. The rest
  // of the chunk is unchanged, and the refusal can come from nothing else.
  at[6] = 'X';
  TMemoryStream bad;
  bad.WriteBuffer(damaged.data(), damaged.size());
  bad.SetPosition(0);
  // The processor count and the skin's name are compared around the failed load, to show that the
  // design in place was not replaced before the error was found.
  const int32_t processors = again.Master().List()->ProcessorCount();
  EXPECT_THROW(again.LoadPluginChunk(bad), EStreamError);
  EXPECT_EQ(again.Master().List()->ProcessorCount(), processors);
  EXPECT_EQ(again.Master().List()->OwnSkin()->Name, "Own");
}

// The receiving card has a design without faders. If part of the damaged design had been taken
// over, either its parameter count or its processors would show it.
TEST_F(DesignCardTest, AChunkWithADamagedDesignIsRefusedAndTheDesignStays) {
  TPBPlugin& card = NewCard();
  TMemoryStream s;
  card.SavePluginChunk(s);
  std::vector<uint8_t> b = Bytes(s);
  TPBPlugin& other = NewCard({});
  // Cut inside the design stream.
  b.resize(40);
  TMemoryStream cut;
  cut.WriteBuffer(b.data(), b.size());
  cut.SetPosition(0);
  EXPECT_THROW(other.LoadPluginChunk(cut), EStreamError);
  EXPECT_EQ(other.DesignParamCount(), 0);
  EXPECT_GT(other.Master().List()->ProcessorCount(), 0);
}

TEST_F(DesignCardTest, ALinkedDesignFileThatIsGoneIsReportedAndItsNameKept) {
  TPBPlugin& card = NewCard();
  const std::string path = ::testing::TempDir() + "linked-design.scd";
  ASSERT_TRUE(card.Master().SaveDesign(path));
  card.Master().FileName = path;
  // With SaveInSong off, the chunk refers to the design by its file name. The same chunk is then
  // loaded twice, once with the file in place and once after it has been removed.
  card.SaveInSong = false;
  TMemoryStream s;
  card.SavePluginChunk(s);
  TPBPlugin& found = NewCard({});
  s.SetPosition(0);
  found.LoadPluginChunk(s);
  EXPECT_EQ(found.DesignParamCount(), 3);
  EXPECT_FALSE(found.SaveInSong);
  std::remove(path.c_str());
  TPBPlugin& lost = NewCard({});
  s.SetPosition(0);
  // The test needs the error's text as well as its type, so it catches the error itself.
  // ADD_FAILURE marks the case where the load returns normally.
  try {
    lost.LoadPluginChunk(s);
    ADD_FAILURE() << "no error";
  } catch (const EStreamError& e) {
    EXPECT_NE(std::string(e.what()).find("A linked Vevave Vivezed plugin file was not found"), std::string::npos);
  }
  // The name must survive the failed load, since it is the only trace of which file the card
  // belongs to.
  EXPECT_EQ(lost.Master().FileName, path);
}

// The faders of a single program are stored in a panel record tagged PcCk, and a program without a
// name is saved without it. Loading such a program leaves the faders alone: 0.4 was current at the
// save, 0.9 at the load, and 0.9 stays.
TEST_F(DesignCardTest, AProgramWithoutNameCarriesNoPanelRecordAndLeavesTheFaders) {
  TPBPlugin& card = NewCard();
  card.Programs[0].Name = "";
  Faders[0]->SetNormalizedValue(0, 0.4f);
  TMemoryStream s;
  card.SaveProgram(s, true);
  const std::vector<uint8_t> b = Bytes(s);
  EXPECT_EQ(std::search(b.begin(), b.end(), std::begin("PcCk"), std::begin("PcCk") + 4), b.end());
  Faders[0]->SetNormalizedValue(0, 0.9f);
  s.SetPosition(0);
  card.LoadProgram(s, true);
  EXPECT_FLOAT_EQ(Faders[0]->GetNormalizedValue(0), 0.9f);
}

// A named single-program chunk with one panel record after it; at names the
// offset of its first entry's length field.
std::vector<uint8_t> NamedProgram(TPBPlugin& card, size_t& recordAt) {
  // The current program needs a name, or no panel record is written. recordAt is the position of
  // the record's tag, to which a test adds its own distance; if the tag is not found it equals the
  // size of the chunk.
  card.Programs[static_cast<size_t>(card.GetCurrentProgram())].Name = "Hostile";
  TMemoryStream s;
  card.SaveProgram(s, true);
  std::vector<uint8_t> b = Bytes(s);
  const char tag[] = "PcCk";
  recordAt = static_cast<size_t>(std::search(b.begin(), b.end(), tag, tag + 4) - b.begin());
  return b;
}

// Overwrites four bytes in the machine's own byte order and checks no bounds, so the position has
// to be at least four bytes before the end.
void Put32(std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }

// One number to overwrite in a valid record. Entries start at 6 and take 12 bytes: an id, a length
// and a four-byte value. The first length is therefore at 10, the second at 22, and the end marker
// after three entries at 6 + 36 = 42.
struct THostileCase {
  const char* Name;
  size_t Offset;  // from the record's tag
  int32_t Value;
};

class DesignCardHostileChunks : public DesignCardTest, public ::testing::WithParamInterface<THostileCase> {};

TEST_P(DesignCardHostileChunks, RefusedWithAClearErrorAndNothingChanged) {
  TPBPlugin& card = NewCard();
  Faders[0]->SetNormalizedValue(0, 0.3f);
  size_t record = 0;
  std::vector<uint8_t> b = NamedProgram(card, record);
  // Stops here if the chunk holds no panel record, since the write below would otherwise land
  // outside the bytes.
  ASSERT_LT(record, b.size());
  Put32(b, record + GetParam().Offset, GetParam().Value);
  Faders[0]->SetNormalizedValue(0, 0.8f);
  card.Programs[0].Name = "Kept";
  TMemoryStream s;
  s.WriteBuffer(b.data(), b.size());
  s.SetPosition(0);
  EXPECT_THROW(card.LoadProgram(s, true), EStreamError);
  EXPECT_FLOAT_EQ(Faders[0]->GetNormalizedValue(0), 0.8f);
  EXPECT_EQ(card.GetProgramName(0), "Kept");
}

// Record layout without name: tag 4, version 2, then id 4 and length 4 per entry.
INSTANTIATE_TEST_SUITE_P(Cases, DesignCardHostileChunks,
                         ::testing::Values(THostileCase{"EntryLengthNegative", 10, -8},
                                           THostileCase{"EntryLengthMinusOne", 10, -1},
                                           THostileCase{"EntryLengthHuge", 10, 0x7fffffff},
                                           THostileCase{"SecondEntryLengthNegative", 10 + 12, -12},
                                           THostileCase{"EndMarkerMissing", 6 + 3 * 12, 77}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DesignCardTest, ProgramNameLengthsBeyondTheChunkAreRefused) {
  TPBPlugin& card = NewCard();
  for (const int32_t length : {-4, -1, 0x7ffffff0}) {
    size_t record = 0;
    std::vector<uint8_t> b = NamedProgram(card, record);
    // The tag takes four bytes and the version two, so the name's length is at offset 6. A
    // negative length and one far beyond the chunk must both be refused before a name is read.
    Put32(b, 6, length);  // "PgCn", version, then the name's length
    card.Programs[0].Name = "Kept";
    TMemoryStream s;
    s.WriteBuffer(b.data(), b.size());
    s.SetPosition(0);
    EXPECT_THROW(card.LoadProgram(s, true), EStreamError) << length;
    EXPECT_EQ(card.GetProgramName(0), "Kept");
  }
}

// ---- old panel presets ---------------------------------------------------------------------------

std::vector<uint8_t> PresetRecord(const std::string& name, const std::vector<std::pair<int32_t, float>>& items) {
  // Builds a preset by hand in the layout of a named panel record: tag, version, name, then an id,
  // a length of 4 and a float for each item, closed by the end marker. The floats are plain
  // control values, not normalised ones.
  TMemoryStream s;
  WriteTag(s, "PcCk");
  WriteInt16(s, 2);
  WriteAnsiStrToStream(s, name);
  for (const auto& [id, v] : items) {
    WriteInt32(s, id);
    WriteInt32(s, 4);
    s.WriteBuffer(&v, 4);
  }
  WriteInt32(s, static_cast<int32_t>(TSPList::kPresetEndMarker));
  return s.Bytes();
}

// Preset i goes to program i and holds the value i - 2, so programs 0, 2 and 3 get -2, 0 and 1.
// The second name is blank: that preset is skipped and program 1 keeps its name and its 0.9, but
// the later presets do not move up.
TEST_F(DesignCardTest, PresetsWithNamesBecomeProgramsAndTheCurrentProgramStays) {
  TPBPlugin& card = NewCard();
  TSPList& l = *card.Master().List();
  const int32_t id = Faders[1]->Id;
  const char* names[] = {"First", "  ", "Third", "Fourth"};
  for (int i = 0; i < 4; ++i)
    l.Presets.push_back({names[i], PresetRecord(names[i], {{id, static_cast<float>(i) - 2.0f}})});
  card.Programs[1].Name = "Untouched";
  Faders[1]->SetNormalizedValue(1, 0.9f);
  // Converting has to store values in several programs, so a current program beyond all the
  // presets shows whether the selection is put back.
  card.SetProgram(5);
  card.ConvertPresetsToPrograms();
  EXPECT_TRUE(card.PresetsConverted);
  EXPECT_EQ(card.GetCurrentProgram(), 5);
  EXPECT_EQ(card.GetProgramName(0), "First");
  EXPECT_EQ(card.GetProgramName(1), "Untouched");
  EXPECT_EQ(card.GetProgramName(2), "Third");
  EXPECT_EQ(card.GetProgramName(3), "Fourth");
  EXPECT_FLOAT_EQ(Faders[1]->GetValue(0), -2.0f);
  EXPECT_FLOAT_EQ(Faders[1]->GetNormalizedValue(1), 0.9f);
  EXPECT_FLOAT_EQ(Faders[1]->GetValue(2), 0.0f);
  EXPECT_FLOAT_EQ(Faders[1]->GetValue(3), 1.0f);
}

// There are 200 presets and 128 programs. Preset 127 fills the last program, presets 128 to 199
// are dropped, and the table must not grow.
TEST_F(DesignCardTest, PresetsBeyondTheProgramTableAreNotConverted) {
  TPBPlugin& card = NewCard();
  TSPList& l = *card.Master().List();
  const int32_t id = Faders[0]->Id;
  for (int i = 0; i < 200; ++i) {
    const std::string name = "P" + std::to_string(i);
    l.Presets.push_back({name, PresetRecord(name, {{id, 0.5f}})});
  }
  ASSERT_EQ(card.Programs.size(), 128u);
  card.ConvertPresetsToPrograms();
  EXPECT_EQ(card.Programs.size(), 128u);
  EXPECT_EQ(card.GetProgramName(127), "P127");
  EXPECT_FLOAT_EQ(Faders[0]->GetNormalizedValue(127), 0.5f);
}

TEST_F(DesignCardTest, ADamagedPresetKeepsItsProgramsValues) {
  TPBPlugin& card = NewCard();
  TSPList& l = *card.Master().List();
  std::vector<uint8_t> bad = PresetRecord("Bad", {{Faders[0]->Id, 0.5f}});
  // The length sits after the tag (4), the version (2), the name's length (4), the name Bad (3)
  // and the id (4), which is offset 17. The bad length stops the value from being read, yet the
  // program still gets the preset's name.
  Put32(bad, 4 + 2 + 4 + 3 + 4, -8);  // the entry's length
  l.Presets.push_back({"Bad", bad});
  Faders[0]->SetNormalizedValue(0, 0.2f);
  card.ConvertPresetsToPrograms();
  EXPECT_FLOAT_EQ(Faders[0]->GetNormalizedValue(0), 0.2f);
  EXPECT_EQ(card.GetProgramName(0), "Bad");
}

}  // namespace

namespace {

// Saving a chunk can have an effect outside the card: with a linked design it may also write the
// design's file. Tests that need that file to be missing remove it again after calling this.
std::vector<uint8_t> ChunkOf(TPBPlugin& card) {
  TMemoryStream s;
  card.SavePluginChunk(s);
  return s.Bytes();
}

// A refused chunk raises EStreamError, which passes through here to the test.
void LoadChunk(TPBPlugin& card, const std::vector<uint8_t>& bytes) {
  TMemoryStream s(bytes);
  card.LoadPluginChunk(s);
}

// The earlier layout: tag, version, in-song flag, name, then per version.
std::vector<uint8_t> OldChunk(TPBPlugin& from, int16_t version, bool inSong, const std::string& name,
                              const std::vector<float>& normalised, const std::vector<std::pair<int32_t, float>>& pairs) {
  TMemoryStream s;
  // The tag is written as 15 plain characters, with neither a length before it nor a zero after
  // it.
  s.WriteBuffer("FxPluginBuilder", 15);
  WriteInt16(s, version);
  WriteByte(s, inSong ? 1 : 0);
  WriteAnsiStrToStream(s, name);
  // With the design in the song, its stream is the last thing in the chunk. The values in
  // normalised and pairs are written for a linked design alone.
  if (inSong) {
    from.Master().WriteDesignStream(s);
    return s.Bytes();
  }
  // Version 4 stores one normalised value per card parameter, in index order. Versions 2 and 3
  // store pairs of control id and plain value instead.
  if (version >= 4) {
    WriteInt32(s, static_cast<int32_t>(normalised.size()));
    for (float v : normalised) s.WriteBuffer(&v, 4);
  } else if (version >= 2) {
    WriteInt32(s, static_cast<int32_t>(pairs.size()));
    for (const auto& [id, v] : pairs) {
      WriteInt32(s, id);
      s.WriteBuffer(&v, 4);
    }
  }
  if (version >= 3)
    for (int32_t v : {300, 20, 200, 10}) WriteInt32(s, v);
  return s.Bytes();
}

}  // namespace

// Each chunk is loaded into a fresh card, saved, loaded into a second one and saved again. The old
// layouts need not come back as they were, but from the first save on the bytes must stay the
// same.
TEST_F(DesignCardTest, OldAndCurrentChunksReadAndWriteTheSameBytesAgain) {
  TPBPlugin& card = NewCard();
  const std::string path = ::testing::TempDir() + "old-chunk-design.scd";
  ASSERT_TRUE(card.Master().SaveDesign(path));
  const int32_t k = TPBPlugin::BaseParamCount();
  // The list starts with the card's own parameters, so the first fader is at position k, the last
  // of the k + 1 entries.
  std::vector<float> normalised(static_cast<size_t>(k + 1), 0.0f);
  normalised[static_cast<size_t>(k)] = 0.5f;
  struct TCase {
    const char* what;
    std::vector<uint8_t> chunk;
    float level;  // the first fader afterwards (normalised); < 0: not checked
  };
  std::vector<TCase> cases;
  for (int16_t v : {2, 3, 4}) {
    cases.push_back({"old in song", OldChunk(card, v, true, "in-song.scd", {}, {}), 1.0f});
    // The two sources carry different values so that the test can tell which one was read: 0.5
    // from the version 4 list and 0.25 from the pairs. The fader runs from 0 to 1, so its plain
    // 0.25 is also 0.25 normalised.
    cases.push_back({"old linked", OldChunk(card, v, false, path, normalised, {{Faders[0]->Id, 0.25f}}),
                     v >= 4 ? 0.5f : 0.25f});
  }
  cases.push_back({"current in song", ChunkOf(card), 1.0f});
  card.SaveInSong = false;
  card.Master().FileName = path;
  cases.push_back({"current linked", ChunkOf(card), 1.0f});
  // The link was needed for one chunk only. The file itself has to stay until the loop ends,
  // because the linked cases open it again.
  card.SaveInSong = true;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TPBPlugin& first = NewCard({});
    LoadChunk(first, c.chunk);
    ASSERT_EQ(first.DesignParamCount(), 3);
    EXPECT_NEAR(first.GetParamNormalized(k), c.level, 1e-6);
    const std::vector<uint8_t> once = ChunkOf(first);
    TPBPlugin& second = NewCard({});
    LoadChunk(second, once);
    EXPECT_EQ(ChunkOf(second), once);
  }
  std::remove(path.c_str());
}

// Ids are unique per list only: a custom processor's inner fader may carry
// an outer fader's id. Each keeps its own value in every program.
TEST_F(DesignCardTest, AnInnerFaderSharingAnOuterFadersIdKeepsItsOwnProgramValues) {
  TPBPlugin& card = NewCard();
  TSPMaster& m = card.Master();
  m.BeginUpdate();
  TProcessorInfo box = Info(mcCustomProcessor);
  m.List()->CreateProcessor(box);
  TProcessorInfo inner;
  inner.TypeCode = mcFader;
  // Takes the outer fader's id on purpose. The adoption goes into the custom processor's inner
  // list, where the id is still free.
  inner.Id = Faders[0]->Id;
  auto* twin = static_cast<TSPGuiController*>(
      static_cast<TSignalProcessorContainer*>(box.Processor)->InnerList->AdoptProcessor(std::make_unique<TSPFader>(), inner));
  m.EndUpdate();
  // The control was added behind the card's back, so the card is told that the structure has
  // changed before the programs are filled.
  card.HostMessage(kHostStructureChanged, nullptr, 0, 0, 0);
  std::vector<TSPGuiController*> all = Faders;
  // The twin comes last, as it does in the loaded design. As fader 3 it holds 0.1p + 0.15 against
  // 0.1p for the fader with the same id, so mixing the two up would be off by 0.15.
  all.push_back(twin);
  NamePrograms(card, all);
  const std::vector<uint8_t> once = ChunkOf(card);

  TPBPlugin& again = NewCard({});
  LoadChunk(again, once);
  std::vector<TSPGuiController*> loaded;
  again.Master().List()->ForEachProcessor([&](TSPBase* p) {
    if (auto* c = dynamic_cast<TSPGuiController*>(p)) loaded.push_back(c);
  });
  ASSERT_EQ(loaded.size(), 4u);
  ASSERT_EQ(loaded[0]->Id, loaded[3]->Id);
  for (int32_t p = 0; p < 5; ++p)
    for (size_t f = 0; f < loaded.size(); ++f)
      EXPECT_NEAR(loaded[f]->GetNormalizedValue(p), all[f]->GetNormalizedValue(p), 1e-6) << "program " << p << ", fader " << f;
  EXPECT_EQ(ChunkOf(again), once);
}

// The card that failed to load has some other design in it. Writing that under the missing file's
// name would put a wrong design where the song expects its own, so a save leaves the file alone
// until the user has edited the design.
TEST_F(DesignCardTest, AMissingLinkedDesignIsNotWrittenBySongSavesUntilEdited) {
  TPBPlugin& card = NewCard();
  const std::string path = ::testing::TempDir() + "missing-link.scd";
  std::remove(path.c_str());
  card.Master().FileName = path;
  card.SaveInSong = false;
  // The first save writes the design; take the file away again before loading.
  const std::vector<uint8_t> chunk = ChunkOf(card);
  std::remove(path.c_str());
  TPBPlugin& lost = NewCard({});
  EXPECT_THROW(LoadChunk(lost, chunk), EStreamError);
  EXPECT_TRUE(lost.LinkedDesignMissing());
  ChunkOf(lost);  // a song save
  // Opening the file for reading serves as the test of whether it exists.
  EXPECT_FALSE(std::ifstream(path).good());
  lost.Master().Modified = true;  // edited in the card: its design is the user's now
  ChunkOf(lost);
  EXPECT_TRUE(std::ifstream(path).good());
  std::remove(path.c_str());
}

TEST_F(DesignCardTest, AHeldNoteBelowTheThresholdKeepsTheInstrumentAwake) {
  // The level stays at zero past the silence limit, as a slow attack from
  // zero does, then rises while the note is still held.
  TPBPlugin& card = NewCard();
  Wire(Ids[0], MasterId());
  card.SetParamNormalized(TPBPlugin::BaseParamCount(), 0.0);
  // The limit is 20 blocks and the silent stretch below lasts 60, so a card that went by level
  // alone would be asleep when the fader comes up.
  card.Timeout = 20;
  card.MidiIn({144, 69, 100, 0});
  std::vector<float> out;
  Render(60, &out);
  card.SetParamNormalized(TPBPlugin::BaseParamCount(), 1.0);
  out.clear();
  Render(100, &out);
  const std::vector<double> left = LeftOf(out, 0);
  EXPECT_GT(Rms(left, left.size() / 2, left.size()), 0.05);
  // Released and quiet: after the limit it sleeps again.
  card.MidiIn({128, 69, 0, 0});
  card.SetParamNormalized(TPBPlugin::BaseParamCount(), 0.0);
  Render(200, &out);
  EXPECT_GE(card.SilentBlocks, card.Timeout);
}

// The path of a design file is given in place of a card's module id. The card gets its name from
// the file name, without folder or extension, and must count as unmodified straight after loading.
TEST_F(DesignCardTest, TheRackMakesADesignCardForADesignFile) {
  TPBPlugin& card = NewCard();
  const std::string path = ::testing::TempDir() + "Rack Design.scd";
  ASSERT_TRUE(card.Master().SaveDesign(path));
  const int32_t id = Rack->NewCardId();
  ASSERT_TRUE(Rack->AddSynthCard(path, 0, 0, id, false));
  auto* made = dynamic_cast<TPBPlugin*>(Rack->CardObject(id));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->DesignParamCount(), 3);
  EXPECT_EQ(made->DisplayName, "Rack Design");
  EXPECT_EQ(made->Master().FileName, path);
  EXPECT_FALSE(made->Master().Modified);
  std::remove(path.c_str());
}

TEST_F(DesignCardTest, ANewCardForADesignFileTakesTheDesignsDescriptionAuthorAndVersion) {
  TPBPlugin& card = NewCard();
  EXPECT_EQ(card.Author, "Tallowmarsh");
  EXPECT_EQ(card.HelpContext, 1205);
  TSPList& design = *card.Master().List();
  design.Info = "A sine";
  design.Author = "Someone";
  const std::string path = ::testing::TempDir() + "identity.scd";
  struct TCase {
    const char* Version;
    int32_t Expected;
  };
  // The version is a text in the design and a number in the card. "7" becomes 7, while "1.2" and
  // "abc" both give 1.
  for (const TCase& c : {TCase{"7", 7}, TCase{"1.2", 1}, TCase{"abc", 1}, TCase{"", 1}}) {
    design.VersionNumber = c.Version;
    ASSERT_TRUE(card.Master().SaveDesign(path));
    const int32_t id = Rack->NewCardId();
    ASSERT_TRUE(Rack->AddSynthCard(path, 0, 0, id, false));
    auto* made = dynamic_cast<TPBPlugin*>(Rack->CardObject(id));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Description, "A sine");
    EXPECT_EQ(made->Author, "Someone");
    EXPECT_EQ(made->Version, c.Expected) << c.Version;
    // Each round removes its card, so the next one starts from a rack without it.
    Rack->DeleteCard(id);
  }
  std::remove(path.c_str());
}

// Taking the design out of the song needs a file name. A cancelled dialog leaves the setting as it
// was, and a chosen name is taken over at once. The file itself appears only with the next save of
// the chunk.
TEST_F(DesignCardTest, LeavingTheSongAsksForTheDesignsFileAndCancelKeepsIt) {
  TPBPlugin& card = NewCard();
  card.Master().FileName = ::testing::TempDir() + "in-song.scd";
  {
    ScopedHeadlessUi ui;
    (*ui).QueueText("");  // the save dialog cancelled
    card.SetSaveInSong(false);
    EXPECT_TRUE(card.SaveInSong);
    EXPECT_EQ((*ui).Count(HeadlessUiServices::TCallKind::SaveFile), 1u);
  }
  const std::string chosen = ::testing::TempDir() + "un-linked.scd";
  {
    ScopedHeadlessUi ui;
    (*ui).QueueText(chosen);
    card.SetSaveInSong(false);
    EXPECT_FALSE(card.SaveInSong);
    EXPECT_EQ(card.Master().FileName, chosen);
    const auto infos = (*ui).Texts(HeadlessUiServices::TCallKind::Info);
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[1], "The file will only be saved when you save the project.");
  }
  // The song save writes the design to its file; back into the song asks nothing.
  TMemoryStream chunk;
  card.SavePluginChunk(chunk);
  EXPECT_TRUE(std::ifstream(chosen).good());
  ScopedHeadlessUi ui;
  card.SetSaveInSong(true);
  EXPECT_TRUE(card.SaveInSong);
  EXPECT_EQ((*ui).Count(HeadlessUiServices::TCallKind::Info), 0u);
  std::remove(chosen.c_str());
}

// Plays the host's part: the card's fields are filled in first and the matching notification is
// called afterwards, which hands the values on to the design. At 150 beats per minute a beat lasts
// 400 ms, so a tick of 1/120 beat is 3.33 ms.
TEST_F(DesignCardTest, SongTimeAndHostMessagesReachTheDesign) {
  TPBPlugin& card = NewCard();
  TSPMaster& m = card.Master();
  card.Tempo = 150.0;
  card.TempoScale = 50.0;
  card.TempoFactor = 60000.0 / 150.0 / 120.0;
  card.TempoChanged();
  EXPECT_EQ(m.Tempo, 150.0);
  EXPECT_EQ(m.TempoPercent, 50.0);
  EXPECT_DOUBLE_EQ(m.TickLength, 60000.0 / 150.0 / 120.0);
  card.TimeSignature[0] = 7;
  card.TimeSignature[1] = 8;
  card.MeterChanged();
  EXPECT_EQ(m.BeatsPerMeasure, 7.0);
  EXPECT_EQ(m.BeatValue, 8.0);
  card.PlayState = 1;
  card.PlayStateChanged();
  EXPECT_EQ(m.PlayState, 1.0);
  card.BendValue = -4096.0;
  EXPECT_EQ(card.HostMessage(kHostPitchBend, nullptr, 0, 0, 0), 1);
  EXPECT_EQ(m.PitchBend, -4096.0);
  EXPECT_EQ(card.HostMessage(kHostCanStop, nullptr, 0, 0, 0), 1);
  // The saved query answers 0 while the design is modified. It answers 1 once the design is
  // neither modified nor untitled, so both flags are cleared together.
  m.Modified = true;
  EXPECT_EQ(card.HostMessage(kHostDesignSaved, nullptr, 0, 0, 0), 0);
  m.Modified = m.Untitled = false;
  EXPECT_EQ(card.HostMessage(kHostDesignSaved, nullptr, 0, 0, 0), 1);
}

TEST_F(DesignCardTest, TheWindowsLinkClearsProgramsAndMakesTheCardActive) {
  NewCard();  // another card, active first
  TPBPlugin& card = NewCard();
  NamePrograms(card, Faders);
  // The link is a set of functions for the design window, which can act on the card through them.
  // Both must be present before either is called.
  const TDesignCardLink link = card.WindowLink();
  ASSERT_TRUE(link.ClearPrograms && link.Activate);
  {
    ScopedHeadlessUi ui;
    (*ui).QueueYesNo(false);
    // The first answer is no and must leave the programs as they are. After a yes, program 0 is
    // called Default and the name of program 2 is gone.
    link.ClearPrograms();
    EXPECT_EQ(card.GetProgramName(2), "Program 2");
    (*ui).QueueYesNo(true);
    link.ClearPrograms();
    EXPECT_EQ(card.GetProgramName(0), "Default");
    EXPECT_EQ(card.GetProgramName(2), "");
  }
  // Makes the other card active first, so that the change made by Activate can be seen.
  Rack->SetActiveCard(Ids[0]);
  link.Activate();
  EXPECT_EQ(Rack->ActiveCardId, Ids[1]);
}

// Measures the level at three points of a slow attack. The silence limit of 20 blocks passes long
// before the note is loud, so a card that fell asleep in between would stop the envelope and the
// later points would not rise.
TEST_F(DesignCardTest, ATwoSecondAttackHeldThreeSecondsSoundsToItsEnd) {
  // Note pitch into a sine times a gated ADSR whose attack is 2000 ms.
  const int32_t id = Add(kDesignCardModuleId);
  Ids.push_back(id);
  TPBPlugin& card = Card<TPBPlugin>(id);
  RegisterDesignerModules();
  TSPMaster& m = card.Master();
  TSPList& l = *m.List();
  m.BeginUpdate();
  auto add = [&](int32_t code) {
    TProcessorInfo info = Info(code);
    l.CreateProcessor(info);
    return info.Processor;
  };
  TSPBase* out = add(1);
  TSPBase* pitch = add(58);
  TSPBase* sine = add(92);
  TSPBase* gate = add(54);
  TSPBase* adsr = add(65);
  TSPBase* mul = add(27);
  TSPBase* voices = add(TSPVoiceCombiner::kModule.Code);
  auto attack = std::make_unique<TSPFader>();
  attack->SetMinText("0");
  attack->SetMaxText("4000");
  attack->SetStepText("1");
  attack->Caption = "Attack";
  // Half of the range 0 to 4000 is 2000, the attack in milliseconds.
  attack->Values = {0.5f};
  TProcessorInfo info = Info(mcFader);
  TSPBase* attackFader = l.AdoptProcessor(std::move(attack), info);
  sine->ConnectInput(0, 0, pitch);
  adsr->ConnectInput(0, 0, gate);
  adsr->ConnectInput(1, 0, attackFader);
  mul->ConnectInput(0, 0, sine);
  mul->ConnectInput(1, 0, adsr);
  voices->ConnectInput(0, 0, mul);
  out->ConnectInput(0, 0, voices);
  out->ConnectInput(1, 0, voices);
  m.Reinitialize();
  m.EndUpdate();
  Wire(id, MasterId());
  card.Timeout = 20;  // blocks: far shorter than the attack
  card.MidiIn({144, 69, 100, 0});
  std::vector<float> out1;
  Render(3000, &out1);
  const double rate = Rack->RateContext().SampleRate;
  const std::vector<double> left = LeftOf(out1, 0);
  const size_t tenth = static_cast<size_t>(rate / 10);
  // Each window is a tenth of a second long. At 0.4 s the attack is 20 percent through and at 1.8
  // s it is 90 percent through, which for a straight ramp is a ratio of 4.5, so asking for 3
  // leaves room for a curved one. At 2.8 s the attack is over and the note still held.
  const double early = Rms(left, static_cast<size_t>(0.4 * rate), static_cast<size_t>(0.4 * rate) + tenth);
  const double late = Rms(left, static_cast<size_t>(1.8 * rate), static_cast<size_t>(1.8 * rate) + tenth);
  const double held = Rms(left, static_cast<size_t>(2.8 * rate), static_cast<size_t>(2.8 * rate) + tenth);
  EXPECT_GT(early, 0.0);
  EXPECT_GT(late, 3 * early);  // still rising, not frozen
  EXPECT_GT(held, 0.05);       // the attack reached its top and the note still sounds
  EXPECT_LT(card.SilentBlocks, card.Timeout);
}
