// The sampler frameworks and their cards ("Jorvex2", "Sampler2",
// "WaveSynth"): layouts, pitch by spectral peak, two presets per note,
// program changes with their notification on the GUI thread, a bank file
// shared by two cards, the sample texts, the envelope switches, program
// conversion, save-load-save and the real-time guard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "base/RealTime.h"
#include "base/Streams.h"
#include "base/UiServices.h"
#include "cards/support/CardTestSupport.h"
#include "cards/support/MonoCardSupport.h"
#include "cards/support/SamplerCardTestSupport.h"
#include "cards/support/XSPCardRig.h"
#include "cards/instruments/SamplerBankCards.h"
#include "cards/registry/CardRegistry.h"
#include "sampler/SamplerEngine.h"
#include "support/FileFaults.h"
#include "plugin/HostMessages.h"

namespace samplercardtest {

using samplerx::TSamplerCore;

constexpr int32_t kBankNumber = 3;

// The sine bank with a second preset (program 1) one octave up.
std::unique_ptr<TSamplerBank> MakeTwoSineBank(int32_t number) {
  auto bank = MakeSineBank(number);
  TSBSample* s = bank->Samples.Add();
  const uint32_t period = kSinePeriod / 2, length = 40 * period;
  s->Header.Length = length;
  s->Header.SampleId = 2;
  s->Header.Scale = kUnitySampleScale;
  s->Header.RootKey = 60;
  s->Header.LoopStart = 20 * period;
  s->Header.LoopEnd = length;
  s->Header.LoopType = 1;
  s->SetName("Octave");
  s->SetFormat(1, kSineSampleRate);
  s->AllocateData();
  for (uint32_t i = 0; i < length; ++i)
    s->Data[i] = static_cast<int16_t>(std::lround(16000.0 * std::sin(2 * M_PI * i / period)));
  TSBInstrument* instrument = bank->Instruments.Add();
  instrument->Name = "Octave";
  instrument->AddZoneForSample(s);
  TSBPreset* preset = bank->Presets.Add();
  preset->Name = "Octave";
  preset->Program = 1;
  preset->AddZone()->SetInstrument(instrument);
  bank->Changed();
  return bank;
}

// The magnitude of s at hz (Goertzel).
double Magnitude(const std::vector<double>& s, double hz, double rate) {
  const double w = 2 * M_PI * hz / rate, c = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (double x : s) {
    const double s0 = x + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / static_cast<double>(s.size());
}

// The strongest frequency between lo and hi Hz (0.05 % steps).
double PeakHz(const std::vector<double>& s, double rate, double lo, double hi) {
  double best = 0, bestHz = 0;
  for (double f = lo; f <= hi; f *= 1.0005)
    if (const double m = Magnitude(s, f, rate); m > best) {
      best = m;
      bestHz = f;
    }
  return bestHz;
}

struct THostCall {
  int32_t Message;
  double Param;
  bool DuringRender;
};

class SamplerBankCards : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitCardTestServices();
    InitSamplerEngine();
  }
  void SetUp() override {
    Engine.Banks.InstallBank(MakeTwoSineBank(kBankNumber));
    Engine.Banks.RebuildGlobalMidiBanks();
    Calls.reserve(64);
  }
  void TearDown() override {
    DeliverPostsToGui();
    if (!BankFile.empty()) std::filesystem::remove(BankFile);
  }

  // The card the way the rack makes it, on the test's engine (own-bank cards
  // keep the program-wide one).
  std::unique_ptr<TSamplerCore> Make(const std::string& unit, int32_t rate = 44100) {
    UpdateRateContext(Context, rate, rate / 1000);
    std::unique_ptr<TDSPPLuginX> made = FindRegisteredCard(unit)->Make(&Context);
    std::unique_ptr<TSamplerCore> card(dynamic_cast<TSamplerCore*>(made.release()));
    card->SetCardEngine(&Engine);
    card->HostNotification = THostNotify{&SamplerBankCards::Record, this};
    card->RampCount = 0;
    card->GainL = card->TargetL;
    card->GainR = card->TargetR;
    DeliverPostsToGui();
    return card;
  }
  // The two-preset bank as a file, loaded by a card as its own bank.
  const std::string& WriteBankFile() {
    if (BankFile.empty()) {
      // In a folder of this test's own: shards run tests of this fixture side by side.
      BankFile = Scratch.Path + "/two-sines.mf2";
      EXPECT_EQ(MakeTwoSineBank(0)->SaveToFile(BankFile), 1);
    }
    return BankFile;
  }
  static void Record(void* data, TDSPPLuginX*, int32_t message, int32_t, double, double b, double) {
    TRealTimeAllocationPermit permit;  // the recorder's own list
    auto* self = static_cast<SamplerBankCards*>(data);
    self->Calls.push_back({message, b, self->Rendering});
  }
  static void Set(TSamplerCore& c, int32_t index, double value) {
    TAudioLockGuard lock;
    c.SetParamValue(index, value);
  }
  // Renders n samples of the left channel.
  std::vector<double> Render(TSamplerCore& c, size_t n, std::vector<double>* right = nullptr) {
    std::vector<double> l;
    while (l.size() < n) {
      {
        TAudioLockGuard lock;
        Rendering = true;
        c.Process();
        Rendering = false;
      }
      DeliverPostsToGui();
      const double* b = c.AudioOutputs[0]->OutputSum->OutputBlock();
      for (int32_t f = 0; f < c.BlockFrames(); ++f) {
        l.push_back(b[2 * f]);
        if (right) right->push_back(b[2 * f + 1]);
      }
    }
    return l;
  }
  // A held key from 50 ms on, over 0.3 s.
  std::vector<double> Held(TSamplerCore& c, int key, int velocity = 100) {
    monotest::Note(c, key, velocity);
    const auto rate = static_cast<size_t>(Context.SampleRate);
    std::vector<double> l = Render(c, rate * 35 / 100);
    monotest::Note(c, key, 0);
    return {l.begin() + static_cast<long>(rate / 20), l.end()};
  }

  TSamplerEngine Engine;
  TDSPRateContext Context;
  ScopedHeadlessUi Ui;
  std::vector<THostCall> Calls;
  bool Rendering = false;
  filefaults::TScratchDir Scratch;
  std::string BankFile;
};

// ---- layouts ----

TEST_F(SamplerBankCards, TheTwoPlayerLayoutKeepsItsIndices) {
  auto j = Make("InstrSamplerJorvex2");
  using namespace xsp;
  const std::tuple<int32_t, int32_t> kinds[] = {
      {kGain, 10},          {kBendRange, 16},      {kEnv1Attack, 20},   {kAmpEnv1, 28},      {kEnv1DB, 128},
      {kEnv1ScaleBy, 119},  {kEnv1ScaleTo, 122},   {kEnv2Attack, 24},   {kAmpEnv2, 29},      {kEnv2Delay, 121},
      {kFilter1 + kFC, 64}, {kFilter1 + kFEnv1, 67}, {kFilter1 + kFLfo1, 69}, {kFilter2 + kFC, 74},
      {kFilter1Page2 + kFRC, 146}, {kFilter2Page2 + kFRType, 164}, {kLfo1, 82}, {kLfo1 + 8 + kLAmp, 92},
      {kLfoExtras, 130},    {kLfoExtras + 14, 144}, {kShapeOn, 94},     {kRShapeAmount, 165}, {kPmMethod, 98},
      {kMatrixRowsOn, 169}, {kMatrixReserved + 14, 235}, {kEnv1Speed, 666}, {kKeyVol, 715}, {kVelSpd, 717},
      {kSoftPedal, 727},    {kHold2, 720},         {kPortaVel, 726},    {kXFade, -1}};
  for (const auto& [kind, index] : kinds) EXPECT_EQ(j->XspParam(kind), index) << "kind " << kind;
  EXPECT_EQ(j->ParamCount(), 1616);
  EXPECT_EQ(j->ChainSlotMap[0], 374);
  EXPECT_EQ(j->ChainSlotMap[291], 665);
  EXPECT_EQ(j->ChainSlotMap[292], 690);
  EXPECT_EQ(j->ChainSlotMap[314], 712);
  EXPECT_EQ(j->ChainSlotMap[315], 718);
  EXPECT_EQ(j->SeqKindToIndex[0], 236);
  EXPECT_EQ(j->SeqKindToIndex[stepseq::kSeqExtraFirst], 670);
  const std::tuple<int32_t, const char*, int32_t> own[] = {
      {17, "Interp Quality", 51}, {18, "Osc1 Bank", 42},   {19, "Osc2 Bank", 42},   {32, "OSC1 Patch", 43},
      {53, "OSC2 Patch", 43},     {713, "Osc1 Perc", 11},  {714, "Osc2 Perc", 11},  {668, "UseInstrEnv", 5},
      {669, "NeverUseInstEnv", 11}, {728, "Osc1VModX", 46}, {124, "Osc1ScaleTune", 8}, {127, "Osc2RootKey", 8},
      {30, "OSC1 Amount", 75},    {54, "OSC2 Tune", 25},   {116, "OSC2.PATT TIME", 72}};
  for (const auto& [index, name, kind] : own) {
    EXPECT_EQ(j->Descriptor(index).ShortName, name) << index;
    EXPECT_EQ(j->Descriptor(index).Kind, kind) << index;
  }
  EXPECT_TRUE(j->Descriptor(669).IsGlobal);
  // "---" and the 82 targets, in the framework's order.
  ASSERT_EQ(j->VMod.size(), 83u);
  EXPECT_EQ(j->VMod[1].Index, 11);
  EXPECT_EQ(j->VMod[2].Name, "Osc1Pitch");
  EXPECT_EQ(j->VMod[2].Index, 33);
  EXPECT_EQ(j->VMod[82].Name, "Env2Release");
  EXPECT_EQ(j->VMod[82].Index, 27);
  auto one = Make("InstrSampler21Instr");
  ASSERT_EQ(one->VMod.size(), 79u);  // oscillator 2's four left out
  EXPECT_EQ(one->VMod[2].Index, 18);
  EXPECT_EQ(std::lround(j->GetParamValue(14)), 16);
  // Jorvex2's id is its own among every registered card's.
  int same = 0;
  for (const TCardEntry& e : RegisteredCards()) same += std::string(e.Identity->UniqueId) == "Jrv2" ? 1 : 0;
  EXPECT_EQ(same, 1);
  EXPECT_EQ(std::string(TJorvex2::kIdentity.Description).find("http"), std::string::npos);
}

TEST_F(SamplerBankCards, TheOnePlayerCardsKeepTheirSelectionIndices) {
  for (const char* unit : {"InstrSampler21Instr", "InstrSampler21Sample"}) {
    auto c = Make(unit);
    const bool wave = std::string(unit) == "InstrSampler21Sample";
    const std::tuple<int32_t, const char*, int32_t> rows[] = {
        {32, "OSC1 Bank", 42}, {33, wave ? "OSC1 Sample" : "OSC1 Patch", wave ? 58 : 43}, {681, "Osc1 Perc", 11},
        {17, "Interp Quality", 51}, {636, "UseInstrEnv", 5}, {637, "NeverUseInstEnv", 11}};
    for (const auto& [index, name, kind] : rows) {
      EXPECT_EQ(c->Descriptor(index).ShortName, name) << unit << " " << index;
      EXPECT_EQ(c->Descriptor(index).Kind, kind) << unit << " " << index;
    }
    // The two chain slots and the sequencer setting those indices would hold moved aside.
    EXPECT_EQ(c->ChainSlotMap[262], 668);
    EXPECT_EQ(c->ChainSlotMap[263], 669);
    EXPECT_EQ(c->SeqKindToIndex[stepseq::kSeqExtraFirst + 11], 713);
    EXPECT_EQ(c->Layout().Tune[0], 18);
    EXPECT_EQ(c->Layout().Oscs, 1);
    if (wave) {
      EXPECT_EQ(c->Descriptor(33).MaxValue, 512);
      EXPECT_EQ(c->Descriptor(33).ControlKind, 27);
      EXPECT_EQ(c->Descriptor(33).Caption, "Wave");
    }
    // WaveSynth hides the two envelope switches.
    for (int32_t i : {636, 637}) {
      bool shown = false;
      for (const TXSPPage& p : c->SPPages) shown = shown || std::count(p.Params.begin(), p.Params.end(), i) > 0;
      EXPECT_EQ(shown, !wave) << unit << " " << i;
    }
  }
}

// ---- sound ----

TEST_F(SamplerBankCards, ANoteSoundsAtItsKey) {
  struct TCase {
    const char* Unit;
    int32_t Rate, Key;
  };
  for (const TCase& t : {TCase{"InstrSamplerJorvex2", 44100, 69}, TCase{"InstrSamplerJorvex2", 96000, 57},
                         TCase{"InstrSampler21Instr", 44100, 69}, TCase{"InstrSampler21Instr", 48000, 81},
                         TCase{"InstrSampler21Sample", 44100, 69}, TCase{"InstrSampler21Sample", 48000, 57}}) {
    auto c = Make(t.Unit, t.Rate);
    const std::string unit = t.Unit;
    if (unit == "InstrSamplerJorvex2") {
      ASSERT_TRUE(c->LoadBankFile(WriteBankFile()));
      Set(*c, 51, 0);  // oscillator 2 silent
    } else {
      Set(*c, 32, kBankNumber);
      if (unit == "InstrSampler21Sample") Set(*c, 33, 0);  // the bank's sine, not the card's own wave
    }
    const std::vector<double> l = Held(*c, t.Key);
    const double hz = NoteToFreq(t.Key);
    EXPECT_NEAR(PeakHz(l, t.Rate, hz / 1.1, hz * 1.1) / hz, 1.0, 0.003) << unit << " at " << t.Rate;
    EXPECT_GT(RmsOf(l), 0.01) << unit;
  }
}

// A new WaveSynth plays its own wave, whatever the banks hold and a track's
// program change: at its key across the range, and held for as long as the key is.
TEST_F(SamplerBankCards, ANewWaveSynthPlaysItsOwnWaveSustained) {
  auto c = Make("InstrSampler21Sample");
  EXPECT_EQ(c->GetParamInt(33), -1);
  EXPECT_EQ(c->ParamValueText(33, -1), "Own wave");
  c->MidiIn(TSynthCardEventData{192, 0, 0, 0});  // program 0
  Render(*c, 441);
  EXPECT_EQ(c->GetParamInt(33), -1);
  for (int key : {48, 69, 84}) {
    monotest::Note(*c, key, 100);
    const std::vector<double> l = Render(*c, 44100);
    monotest::Note(*c, key, 0);
    Render(*c, 44100);
    const std::vector<double> early(l.begin() + 4410, l.begin() + 13230), late(l.end() - 8820, l.end());
    const double hz = NoteToFreq(key);
    EXPECT_NEAR(PeakHz(late, 44100, hz / 1.1, hz * 1.1) / hz, 1.0, 0.003) << key;
    EXPECT_GT(RmsOf(late), 0.5 * RmsOf(early)) << key;
    EXPECT_GT(RmsOf(late), 0.01) << key;
  }
}

// The one-player cards sit at a player's level: a sine at -9 dBFS RMS held at
// velocity 100 comes out no more than 15 dB lower (it was 18 to 24 dB lower).
TEST_F(SamplerBankCards, TheOnePlayerCardsKeepTheirSamplesLevel) {
  for (const char* unit : {"InstrSampler21Instr", "InstrSampler21Sample"}) {
    auto c = Make(unit);
    Set(*c, 32, kBankNumber);
    Set(*c, 33, 0);
    const double db = 20 * std::log10(RmsOf(Held(*c, 60)) / (16000.0 / 32768.0 / std::sqrt(2.0)));
    EXPECT_GT(db, -15.0) << unit;
    EXPECT_LT(db, 0.0) << unit;
  }
}

// Velocity is taken once, by the voice's curve (8.4 dB from 127 down to 64):
// the envelopes no longer scale by it as well (it was 20 dB).
TEST_F(SamplerBankCards, AModerateTouchIsTakenOnceByTheVelocityCurve) {
  for (const char* unit : {"InstrSampler21Instr", "InstrSamplerJorvex2"}) {
    const auto level = [&](int velocity) {
      auto c = Make(unit);
      if (std::string(unit) == "InstrSamplerJorvex2") EXPECT_TRUE(c->LoadBankFile(WriteBankFile()));
      else Set(*c, 32, kBankNumber);
      return 20 * std::log10(RmsOf(Held(*c, 60, velocity)));
    };
    EXPECT_NEAR(level(127) - level(64), 8.4, 0.5) << unit;
  }
}

TEST_F(SamplerBankCards, Jorvex2PlaysTwoPresetsPerNote) {
  auto c = Make("InstrSamplerJorvex2");
  ASSERT_TRUE(c->LoadBankFile(WriteBankFile()));
  Set(*c, 53, 1);  // oscillator 2: the octave preset
  const double rate = Context.SampleRate, f = NoteToFreq(60);
  std::vector<double> both = Held(*c, 60);
  EXPECT_GT(Magnitude(both, f, rate), 0.002);
  EXPECT_GT(Magnitude(both, 2 * f, rate), 0.002);
  EXPECT_EQ(c->Selection[1].Patch, 1);
  // At a gain of 0.01 or less oscillator 2 is not rendered.
  Set(*c, 51, 0);
  Render(*c, 44100);
  const std::vector<double> one = Held(*c, 60);
  EXPECT_FALSE(c->Osc2On);
  EXPECT_GT(Magnitude(one, f, rate), 0.002);
  EXPECT_LT(Magnitude(one, 2 * f, rate), Magnitude(both, 2 * f, rate) / 20);
}

TEST_F(SamplerBankCards, AProgramChangeSelectsBankAndPatchAndTellsTheHostOnTheGuiThread) {
  auto c = Make("InstrSampler21Instr");
  Calls.clear();
  c->MidiIn(TSynthCardEventData{192, 130, 1, 0});
  Render(*c, 441);
  EXPECT_EQ(c->GetParamInt(32), 2);
  EXPECT_EQ(c->GetParamInt(33), 1);
  EXPECT_EQ(c->Selection[0].Bank, 2);
  EXPECT_EQ(c->Selection[0].Patch, 1);
  std::vector<double> sent;
  for (const THostCall& call : Calls)
    if (call.Message == kNotifyParamSet) {
      EXPECT_FALSE(call.DuringRender);
      sent.push_back(call.Param);
    }
  EXPECT_EQ(sent, (std::vector<double>{32, 33}));
  // The card's own programs stay where they were.
  EXPECT_EQ(c->CurrentProgram, 0);
  // A negative patch is ignored; this card takes a negative bank as 0.
  c->MidiIn(TSynthCardEventData{192, 4, -1, 0});
  Render(*c, 441);
  EXPECT_EQ(c->GetParamInt(32), 2);
  c->MidiIn(TSynthCardEventData{192, -1, 5, 0});
  Render(*c, 441);
  EXPECT_EQ(c->GetParamInt(32), 0);
  EXPECT_EQ(c->GetParamInt(33), 5);
  // The two-player card ignores a change with either word negative.
  auto j = Make("InstrSamplerJorvex2");
  j->MidiIn(TSynthCardEventData{192, 130, 1, 0});
  Render(*j, 441);
  EXPECT_EQ(j->GetParamInt(18), 2);
  EXPECT_EQ(j->GetParamInt(32), 1);
  Calls.clear();
  j->MidiIn(TSynthCardEventData{192, -1, 5, 0});
  j->MidiIn(TSynthCardEventData{192, 4, -1, 0});
  Render(*j, 441);
  EXPECT_EQ(j->GetParamInt(18), 2);
  EXPECT_EQ(j->GetParamInt(32), 1);
  EXPECT_TRUE(Calls.empty());
}

TEST_F(SamplerBankCards, TwoJorvex2ShareABankFileAndOneClearedLeavesTheOtherPlaying) {
  auto a = Make("InstrSamplerJorvex2"), b = Make("InstrSamplerJorvex2");
  ASSERT_TRUE(a->LoadBankFile(WriteBankFile()));
  ASSERT_TRUE(b->LoadBankFile(WriteBankFile()));
  ASSERT_EQ(a->OwnBankId, b->OwnBankId);
  const int32_t id = a->OwnBankId;
  EXPECT_EQ(ProgramSamplerEngine()->Banks.FindById(id)->UseCount, 2);
  Ui->QueueYesNo(true);
  a->ClearBank();
  ASSERT_NE(ProgramSamplerEngine()->Banks.FindById(id), nullptr);
  const std::vector<double> l = Held(*b, 60);
  EXPECT_GT(Magnitude(l, NoteToFreq(60), Context.SampleRate), 0.002);
  // The block names the file; a new card reading it shares the bank again.
  TMemoryStream s;
  b->SaveOwnBankBlock(s);
  s.SetPosition(0);
  std::string name;
  EXPECT_GT(b->LoadOwnBankBlock(s, name), 0);
  EXPECT_EQ(name, WriteBankFile());
}

TEST_F(SamplerBankCards, WaveSynthNamesTheSampleAndNothingPastTheBank) {
  auto c = Make("InstrSampler21Sample");
  Set(*c, 32, kBankNumber);
  EXPECT_EQ(c->ParamValueText(33, 0), "Sine");
  EXPECT_EQ(c->ParamValueText(33, 1), "Octave");
  EXPECT_EQ(c->ParamValueText(33, 2), "");
  EXPECT_EQ(c->ParamValueText(33, 512), "");
  auto s2 = Make("InstrSampler21Instr");
  Set(*s2, 32, kBankNumber);  // the bank's presets are global MIDI bank 3
  EXPECT_EQ(s2->ParamValueText(33, 1), "Octave");
  EXPECT_EQ(s2->ParamValueText(32, kBankNumber), "3-Sine");
}

TEST_F(SamplerBankCards, NeverUseInstEnvOverridesUseInstrEnv) {
  auto c = Make("InstrSamplerJorvex2");
  // UseInstrEnv, NeverUseInstEnv -> envelopes off
  for (const auto& [use, never, off] : {std::tuple{1, 0, false}, std::tuple{1, 1, true}, std::tuple{0, 0, true},
                                        std::tuple{0, 1, true}}) {
    Set(*c, 668, use);
    Set(*c, 669, never);
    for (int32_t n = 1; n <= 2; ++n) EXPECT_EQ(c->VoicePlayer(0, n)->IgnoreEnvelopes, off) << use << never << n;
  }
}

TEST_F(SamplerBankCards, PitchSumsAtOrBelowZeroHertzReachThePlayerAsOneHertz) {
  const double low = FreqToNote(1.0), high = FreqToNote(0.45 * 44100);
  // scaled pitch, LFO amount, method -> note
  const std::tuple<double, double, int32_t, double> rows[] = {
      {36, -1.0, 0, low},                                        // 65 Hz - 164 Hz
      {0, -1.0, 0, low},                                         // key 0, full negative LFO
      {69, 0.0, 0, 69},                                          // 440 Hz
      {57, 220.0 / 164.0, 0, 69},                                // 220 + 220 Hz
      {69, -12.0, 1, 57},                                        // semitones
      {12 * 1200.0, 0.0, 1, high},                               // ScaleTune 1200 far past the keyboard
      {-12 * 1200.0, 0.0, 0, low},
      {std::nan(""), 0.0, 1, 60}};
  for (const auto& [scaled, amount, method, note] : rows)
    EXPECT_NEAR(TSamplerCore::PlayerNote(scaled, amount, method, low, high), note, 1e-3) << scaled << " " << amount;
  // On the card: "PM METHOD" 0, a full pitch LFO and ScaleTune at its ends at key 0 stay finite.
  auto c = Make("InstrSampler21Instr");
  Set(*c, 98, 0);
  Set(*c, 99, 1502);
  for (int32_t scale : {1200, -1200}) {
    Set(*c, 124, scale);
    monotest::Note(*c, 0, 127);
    monotest::Note(*c, 127, 127);
    const std::vector<double> l = Render(*c, 4410);
    for (double x : l) ASSERT_TRUE(std::isfinite(x));
    EXPECT_GE(c->LastNote[0], low);
    EXPECT_LE(c->LastNote[0], high);
  }
}

// Random walks over every parameter (ScaleTune at its ends and "PM METHOD" 0
// included) while a chord plays: every sample finite and below +24 dBFS, every
// player note finite.
TEST_F(SamplerBankCards, RandomWalksStayFiniteAtEveryRate) {
  const std::tuple<const char*, int32_t> runs[] = {
      {"InstrSamplerJorvex2", 96000}, {"InstrSampler21Instr", 48000}, {"InstrSampler21Sample", 44100}};
  for (const auto& [unit, rate] : runs) {
    auto c = Make(unit, rate);
    if (std::string(unit) == "InstrSamplerJorvex2") ASSERT_TRUE(c->LoadBankFile(WriteBankFile()));
    else Set(*c, 32, kBankNumber);
    const int32_t voices = c->XspParam(xsp::kVoices);
    std::mt19937 random(11);
    std::uniform_int_distribution<int32_t> pick(10, c->ParamCount() - 1);
    std::uniform_real_distribution<double> unit01(0, 1);
    for (int step = 0; step < 30; ++step) {
      if (step % 6 == 0)
        for (int key : {0, 36, 60, 127}) monotest::Note(*c, key, step % 12 == 0 ? 100 : 0);
      for (int k = 0; k < 8; ++k) {
        const int32_t i = pick(random);
        const TParamDescriptor& d = c->Descriptor(i);
        if (i == voices || !(d.MaxValue > d.MinValue)) continue;
        const double u = unit01(random);
        Set(*c, i, u < 0.2 ? d.MinValue : u > 0.8 ? d.MaxValue : d.MinValue + (d.MaxValue - d.MinValue) * u);
      }
      if (step == 10) Set(*c, 98, 0);
      if (step == 20) Set(*c, c->Layout().Scale[0], -1200);
      for (double x : Render(*c, static_cast<size_t>(rate / 20))) {
        ASSERT_TRUE(std::isfinite(x)) << unit << " step " << step;
        ASSERT_LT(std::fabs(x), 15.85) << unit << " step " << step;
      }
      for (double n : c->LastNote) ASSERT_TRUE(std::isfinite(n)) << unit;
    }
  }
}

TEST_F(SamplerBankCards, OldProgramsConvert) {
  auto c = Make("InstrSamplerJorvex2");
  const int32_t p = c->CurrentProgram;
  c->SetProgramParamValue(p, 125, 2);
  c->SetProgramParamValue(p, 127, 70);
  c->SetProgramParamValue(p, 17, 5);
  c->SetProgramParamValue(p, 720, 0.25);
  c->SetProgramParamValue(p, 760, 0.75);
  c->UpdateDependentParams(p, 4);
  EXPECT_EQ(c->GetProgramParamInt(p, 125), 0);  // -4, held at 0
  EXPECT_EQ(c->GetProgramParamInt(p, 127), 66);
  EXPECT_EQ(c->GetProgramParamInt(p, 17), 0);
  // Version 18 moved the arpeggiator and sequencer 40 up and reset what is now 720-759.
  auto d = Make("InstrSamplerJorvex2");
  d->SetProgramParamValue(p, 720, 1);
  d->SetProgramParamValue(p, 725, 1);
  d->UpdateDependentParams(p, 18);
  EXPECT_EQ(d->GetProgramParamInt(p, 760), 1);
  EXPECT_EQ(d->GetProgramParamInt(p, 725), Make("InstrSamplerJorvex2")->GetParamInt(725));
}

// ---- files and the audio thread ----

TEST_F(SamplerBankCards, SaveLoadSaveIsByteIdentical) {
  for (const char* unit : {"InstrSamplerJorvex2", "InstrSampler21Instr", "InstrSampler21Sample"}) {
    const auto [first, second] = xsptest::RoundTrip(unit);
    EXPECT_GT(first.size(), 6000u) << unit;
    EXPECT_EQ(first, second) << unit;
  }
}

TEST_F(SamplerBankCards, AutomationAndPolyphonyWhileNotesPlayStayRealTimeSafe) {
  for (const char* unit : {"InstrSamplerJorvex2", "InstrSampler21Instr", "InstrSampler21Sample"}) {
    auto c = Make(unit);
    if (std::string(unit) == "InstrSamplerJorvex2") ASSERT_TRUE(c->LoadBankFile(WriteBankFile()));
    else Set(*c, 32, kBankNumber);
    for (int key : {48, 60, 64, 67}) monotest::Note(*c, key, 100);
    Render(*c, 2205);
    const int32_t voices = c->XspParam(xsp::kVoices);
    std::mt19937 random(7);
    const uint64_t before = ThreadAllocationCount();
    {
      TAudioLockGuard lock;
      TRealTimeScope scope("sampler card automation");
      for (int32_t i = 10; i < c->ParamCount(); ++i) {
        const TParamDescriptor& d = c->Descriptor(i);
        if (!(d.MaxValue > d.MinValue)) continue;
        const double u = std::uniform_real_distribution<double>(0, 1)(random);
        c->SetParamValue(i, i == voices ? 3.0 : d.MinValue + (d.MaxValue - d.MinValue) * u);
        if (i % 64 == 0) c->Process();
      }
      c->Process();
    }
    EXPECT_EQ(ThreadAllocationCount(), before) << unit;
    const std::vector<double> l = Render(*c, 8820);  // the posted rebuild ran between blocks
    for (double x : l) {
      ASSERT_TRUE(std::isfinite(x)) << unit;
      ASSERT_LT(std::fabs(x), 15.85) << unit;
    }
  }
}

}  // namespace samplercardtest
