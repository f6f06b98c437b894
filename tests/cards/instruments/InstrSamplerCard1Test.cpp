// The one-channel sampler card: its parameters and texts, program changes,
// the two voice kinds and their pitch, the upgrade of older programs, the
// sampler window's audition through SelectDirect and ProcessDirect, a render
// path that allocates nothing, and its default program's level across the range.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/WaveFrames.h"
#include "base/RealTime.h"
#include "base/Streams.h"
#include "base/UiServices.h"
#include "cards/registry/CardAudition.h"
#include "cards/support/CardTestSupport.h"
#include "cards/support/GMRenderSupport.h"
#include "cards/voices/SamplerCardVoices.h"
#include "cards/instruments/InstrSamplerCard1.h"
#include "cards/support/SamplerCardTestSupport.h"
#include "dsp/FilterTypeIndex.h"
#include "sampler/SamplerEngine.h"
#include "support/BatchRun.h"
#include "plugin/HostMessages.h"

using namespace smpcard1;

namespace {

constexpr int32_t kBankNumber = 1;

// One notification from the card. Param is the second of the callback's three doubles, which holds
// the parameter index for kNotifyParamSet.
struct THostCall {
  int32_t Message;
  double Param;
};

// Gives each case a card at 44.1 kHz on an engine with one sine bank, and plays the host's part:
// it sends events, renders blocks and delivers what the card posts to the GUI.
class SamplerCard1Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitCardTestServices(); }

  void SetUp() override {
    Engine.Banks.InstallBank(MakeSineBank(kBankNumber));
    Engine.Banks.RebuildGlobalMidiBanks();
    // Room for 256 calls up front, so that recording one during a render doesn't normally grow the
    // list.
    Calls.reserve(256);
    Card = MakeCard(Rate.Context);
  }
  void TearDown() override {
    // The card goes first, while the call list its callback writes to still exists; its remaining
    // posts are delivered after that.
    Card.reset();
    DeliverPostsToGui();
  }

  // The card keeps a pointer to the rate context, so the context has to outlive it. Assigning the
  // result to Card destroys the previous card only after the new one is complete.
  std::unique_ptr<TMirevalBase> MakeCard(TDSPRateContext& context) {
    auto c = std::make_unique<TMirevalBase>();
    c->SetCardEngine(&Engine);
    c->HostNotification = THostNotify{&SamplerCard1Test::Record, this};
    // The rack's order: the rate first, then the initialisation.
    {
      // The lock covers the rate change alone and is free again before Initialize.
      TAudioLockGuard lock;
      c->SetRateContext(&context);
    }
    c->Initialize();
    c->ApplyParams(false);
    c->UpdateSelection();
    DeliverPostsToGui();
    return c;
  }
  static void Record(void* data, TDSPPLuginX*, int32_t message, int32_t, double, double b, double) {
    // Notifications can arrive from inside a real-time scope, where an allocation would abort the
    // run.
    TRealTimeAllocationPermit permit;  // the recorder's own list
    static_cast<SamplerCard1Test*>(data)->Calls.push_back({message, b});
  }

  // Status is the MIDI status byte without a channel: 144 note-on, 128 note-off, 176 controller,
  // 192 program change, 224 pitch bend. The data is wider than MIDI's seven bits: a program change
  // carries the bank in d1 and the program in d2, and a bend is one signed number in d2.
  void Send(int16_t status, int16_t d1, int16_t d2, int16_t channel = 0) {
    Card->MidiIn(TSynthCardEventData{status, d1, d2, channel});
  }
  // Setting the value and telling the card of it happen under one hold of the lock, so no block
  // can run between them.
  void Param(int32_t index, double value) {
    TAudioLockGuard lock;
    Card->SetParamValue(index, value);
    Card->CtrlChanged(index);
  }
  // Renders blocks as the rack's list does (or as the master plays the
  // audition card); answers the left channel.
  std::vector<double> Render(int blocks, bool direct = false) {
    std::vector<double> left;
    // A block is one millisecond, 44 frames at 44.1 kHz, so block counts in these cases read as
    // milliseconds.
    const int32_t n = Card->Context->SamplesPerMs;
    for (int i = 0; i < blocks; ++i) {
      {
        // The lock ends with this scope, before the posts are delivered, as GUI work may need to
        // take it or must run without it.
        TAudioLockGuard lock;
        if (direct) LastDirect = Card->ProcessDirect();
        else Card->Process();
      }
      DeliverPostsToGui();
      const double* out = Card->AudioOutputs[0]->OutputSum->OutputBlock();
      // The output is interleaved stereo, and the even samples are the left channel.
      for (int32_t f = 0; f < n; ++f) left.push_back(out[2 * f]);
    }
    return left;
  }
  // A voice in its release still counts as busy, so 0 means that the tails have ended too.
  int32_t BusyVoices() const {
    int32_t n = 0;
    for (const auto& v : Card->Voices) n += v->State != kVoiceFree;
    return n;
  }

  ScopedHeadlessUi Ui;
  TCardRate Rate{44100};
  TSamplerEngine Engine;
  std::unique_ptr<TMirevalBase> Card;
  std::vector<THostCall> Calls;
  bool LastDirect = false;
};

TEST_F(SamplerCard1Test, IdentityAndDeclarations) {
  EXPECT_EQ(Card->GetDisplayName(), "Zozizaz1");
  EXPECT_EQ(Card->UniqueId, 0x534D5043);
  EXPECT_EQ(Card->GetCategory(), kCategoryInstrument);
  EXPECT_EQ(Card->ParamCount(), 363);
  // The card declines program changes in the general sense, yet handles the event itself by
  // setting its bank and instrument parameters, as ProgramChanges shows.
  EXPECT_FALSE(Card->AcceptsProgramChange());
  EXPECT_EQ(Card->PolyphonyParam, kVoices);
  const std::pair<int32_t, float> defaults[] = {
      {kVoices, 4.0f}, {kGlideTime, -13160.0f}, {kGain, 1000.0f}, {kModToPitch, 900.0f}, {kKeyToVolume, 20.0f}};
  for (const auto& [index, value] : defaults) EXPECT_NEAR(Card->GetParamValue(index), value, 0.01) << index;
  EXPECT_EQ(Card->Descriptor(kSampleStart).Caption, "Sample+");
  EXPECT_EQ(Card->Descriptor(kBank).Kind, 42);
  // The chain sits at 20.. and its last two slots at the end.
  EXPECT_EQ(Card->ChainParam(0), 20);
  // The last of the 317 slots is also the last parameter, 363 - 1.
  EXPECT_EQ(Card->ChainParam(316), 362);
  EXPECT_GT(Card->PoolSize, 4);  // instrument mode keeps extra voices to fade stolen notes
}

TEST_F(SamplerCard1Test, ValueTexts) {
  const std::pair<double, std::string> cases[] = {
      {0.0, "PreDef"}, {9.0, FilterTypeName(8).substr(0, 20)}, {60.0, ""}};
  for (const auto& [value, text] : cases) EXPECT_EQ(Card->ParamValueText(kFilterOverride, value), text) << value;
}

struct TProgramChangeCase {
  const char* What;
  bool SampleMode;
  int16_t Bank, Program;
  int32_t ExpectBank, ExpectProgram;
  std::vector<int32_t> Messages;  // parameter indexes announced
};

// A new card for each case starts at bank 0 and instrument 0, so an ignored event shows as 0, 0. A
// change of both bank and program is announced once, for the instrument only.
TEST_F(SamplerCard1Test, ProgramChanges) {
  const TProgramChangeCase cases[] = {
      {"bank above 127 wraps", false, 200, 5, 72, 5, {kInstrument}},
      {"plain change", false, 3, 9, 3, 9, {kInstrument}},
      {"negative bank is ignored", false, -1, 5, 0, 0, {}},
      {"negative program is ignored", false, 2, -1, 0, 0, {}},
      {"sample mode, same values: nothing changes, still announced", true, 0, 0, 0, 0, {kInstrument}},
  };
  for (const auto& c : cases) {
    Card = MakeCard(Rate.Context);
    if (c.SampleMode) {
      Send(kVoiceKindEvent, kSamplerSampleVoices, 0);
      Render(1);
    }
    // Building the card and switching its voice kind may notify the host too; those calls are
    // dropped here.
    Calls.clear();
    Send(192, c.Bank, c.Program, 7);
    // The event takes effect in the block that follows it.
    Render(1);
    EXPECT_EQ(Card->GetParamInt(kBank), c.ExpectBank) << c.What;
    EXPECT_EQ(Card->GetParamInt(kInstrument), c.ExpectProgram) << c.What;
    std::vector<int32_t> announced;
    for (const THostCall& h : Calls)
      if (h.Message == kNotifyParamSet) announced.push_back(static_cast<int32_t>(h.Param));
    EXPECT_EQ(announced, c.Messages) << c.What;
  }
  // After a direct selection program changes no longer select.
  Card->SelectDirect(kSamplerInstrVoices, kBankNumber, 0, true);
  Send(192, 4, 4);
  Render(1);
  EXPECT_EQ(Card->GetParamInt(kBank), 0);
}

// Kind 1 asks for sample voices and 2 for instrument voices; an unknown kind such as 9 ends with
// instrument voices.
TEST_F(SamplerCard1Test, VoiceKindEventRebuildsThePool) {
  const std::pair<int16_t, uint8_t> cases[] = {{1, kSamplerSampleVoices}, {2, kSamplerInstrVoices}, {9, kSamplerInstrVoices}};
  for (const auto& [kind, made] : cases) {
    Send(kVoiceKindEvent, kind, 0, 5);
    // Two blocks, so that whatever the first one posts to the GUI is delivered before the second
    // runs.
    Render(2);
    EXPECT_EQ(Card->VoiceKind, made) << kind;
    ASSERT_FALSE(Card->Voices.empty());
    // The class of the voice is checked as well as the card's field, which could change without
    // the pool being rebuilt.
    const bool sampleVoice = dynamic_cast<TDSPSamplerSampleVoice1*>(Card->Voices[0].get()) != nullptr;
    EXPECT_EQ(sampleVoice, made == kSamplerSampleVoices) << kind;
  }
}

struct TInstrSamplerCard1PitchCase {
  const char* What;
  uint8_t Kind;
  int32_t Tune;
  int16_t Bend;      // -8191..8191
  double Semitones;  // above key 69
};

// The sine bank sounds at its root frequency on key 60, so key 69 lies 9 semitones higher. Tune
// +12 makes that 21 semitones, a factor of 2^(21/12) or about 3.364; a full bend adds 2 semitones.
// The tolerance of 0.1 percent is about 1.7 cents.
TEST_F(SamplerCard1Test, PitchOfBothVoiceKinds) {
  const TInstrSamplerCard1PitchCase cases[] = {
      {"instrument, plain", kSamplerInstrVoices, 0, 0, 0},
      {"instrument, tune +12", kSamplerInstrVoices, 12, 0, 12},
      {"instrument, bend full up", kSamplerInstrVoices, 0, 8191, 2},
      {"sample mode ignores tune", kSamplerSampleVoices, 12, 0, 0},
      {"sample mode ignores bend", kSamplerSampleVoices, 0, 8191, 0},
  };
  for (const auto& c : cases) {
    Card = MakeCard(Rate.Context);
    {
      TAudioLockGuard lock;
      Card->SelectDirect(c.Kind, kBankNumber, 0, true);
    }
    DeliverPostsToGui();
    Param(kTune, c.Tune);
    Send(224, 0, c.Bend);
    Send(144, 69, 100);
    // The first 20 ms are left out of the measurement, so the note's start doesn't disturb the
    // count of crossings.
    Render(20, true);
    const std::vector<double> x = Render(200, true);
    const double expected = kSineRootHz * std::pow(2.0, (9.0 + c.Semitones) / 12.0);
    EXPECT_NEAR(CrossingHz(x, 44100.0), expected, expected * 0.001) << c.What;
  }
}

// Plays through Process, the rack's way, where PitchOfBothVoiceKinds uses ProcessDirect.
TEST_F(SamplerCard1Test, PitchHoldsAtEveryRateAndQuality) {
  for (int32_t rate : {44100, 48000}) {
    TCardRate r(rate);
    for (int32_t quality : {1, 2, 3, 4, 5, 6, 9}) {
      Card = MakeCard(r.Context);
      Param(kInterp, quality);
      {
        TAudioLockGuard lock;
        Card->SelectDirect(kSamplerInstrVoices, kBankNumber, 0, false);
      }
      DeliverPostsToGui();
      Send(144, 69, 100);
      Render(20);
      const std::vector<double> x = Render(300);
      const double expected = kSineRootHz * std::pow(2.0, 9.0 / 12.0);
      EXPECT_NEAR(CrossingHz(x, rate), expected, expected * 0.001) << rate << " Hz, quality " << quality;
      // The card points into r.Context, which ends with this pass of the outer loop, so it must be
      // gone before then.
      Card.reset();
    }
  }
}

struct TInstrSamplerCard1UpgradeCase {
  int16_t Version;
  float Interp;
  bool SlotsAtDefaults;
};

// The same upgrade rule as in the parameter tests, here through the real card and its full set of
// parameters.
TEST_F(SamplerCard1Test, OlderProgramsAreUpgraded) {
  const TInstrSamplerCard1UpgradeCase cases[] = {{6, 0.0f, true}, {11, 5.0f, true}, {12, 5.0f, false}};
  const float d361 = Card->Descriptor(kChainSlot315).DefaultNorm, d362 = Card->Descriptor(kChainSlot316).DefaultNorm;
  for (const auto& c : cases) {
    Card->SetProgramName(0, "stored");
    Card->SetParamValue(kInterp, 5);
    // Each slot is moved to the end of its range farther from its default, so it differs from the
    // default whatever that is: a default of 0.7 is stored as 0, one of 0.2 as 1.
    Card->SetParamNormalized(kChainSlot315, d361 > 0.5f ? 0.0 : 1.0);
    Card->SetParamNormalized(kChainSlot316, d362 > 0.5f ? 0.0 : 1.0);
    TMemoryStream s;
    Card->SaveProgramChunk(0, s);
    s.Bytes()[4] = static_cast<uint8_t>(c.Version & 0xff);
    s.Bytes()[5] = static_cast<uint8_t>(c.Version >> 8);
    auto reader = MakeCard(Rate.Context);
    s.SetPosition(0);
    reader->LoadProgram(s, true);
    EXPECT_FLOAT_EQ(reader->GetParamValue(kInterp), c.Interp) << c.Version;
    EXPECT_EQ(reader->GetParamNormalized(kChainSlot315) == d361, c.SlotsAtDefaults) << c.Version;
    EXPECT_EQ(reader->GetParamNormalized(kChainSlot316) == d362, c.SlotsAtDefaults) << c.Version;
  }
}

// The command puts the modulator offsets back to neutral, which for the attack is 1000, a scale of
// 1. Sample start and key add are not among them and keep their values.
TEST_F(SamplerCard1Test, ResetModulatorOffsetsKeepsSampleStart) {
  Param(kAttack, 1500);
  Param(kModToCutoff, -300);
  Param(kSampleStart, 400);
  Param(kKeyAdd, 7);
  Card->RunCmd(TMirevalBase::CmdMenuItem().Tag);
  EXPECT_FLOAT_EQ(Card->GetParamValue(kAttack), 1000.0f);
  EXPECT_FLOAT_EQ(Card->GetParamValue(kModToCutoff), 0.0f);
  EXPECT_FLOAT_EQ(Card->GetParamValue(kSampleStart), 400.0f);
  EXPECT_FLOAT_EQ(Card->GetParamValue(kKeyAdd), 7.0f);
  // The working scale must follow the parameter, or the card would go on playing with the old
  // attack.
  EXPECT_FLOAT_EQ(Card->Scales.AttackScale, 1.0f);
}

// Presets is the last argument of SelectDirect: true takes the number as a preset of the bank,
// false as an instrument.
struct TAuditionCase {
  const char* What;
  uint8_t Kind;
  bool Presets;
};

// ProcessDirect answers whether the card is sounding. It must be false before the note, true while
// it is held and false again once the release is over.
TEST_F(SamplerCard1Test, AuditionSoundsSampleInstrumentAndPreset) {
  const TAuditionCase cases[] = {{"sample", kSamplerSampleVoices, false},
                                 {"instrument", kSamplerInstrVoices, false},
                                 {"preset", kSamplerInstrVoices, true}};
  for (const auto& c : cases) {
    Card = MakeCard(Rate.Context);
    {
      TAudioLockGuard lock;
      Card->SelectDirect(c.Kind, kBankNumber, 0, c.Presets);
    }
    DeliverPostsToGui();
    Render(5, true);
    EXPECT_FALSE(LastDirect) << c.What << ": silent before a note";
    Send(144, 60, 110);
    const std::vector<double> x = Render(100, true);
    EXPECT_TRUE(LastDirect) << c.What;
    EXPECT_GT(RmsOf(x), 0.05) << c.What;
    EXPECT_NEAR(CrossingHz(x, 44100.0), kSineRootHz, kSineRootHz * 0.001) << c.What;
    Send(128, 60, 0);
    // Three seconds leave room for the whole release; LastDirect then holds the answer of the last
    // block.
    Render(3000, true);
    EXPECT_EQ(BusyVoices(), 0) << c.What << ": the note ends after note-off";
    EXPECT_FALSE(LastDirect) << c.What;
  }
}

// The sampler window chooses one thing after another on the same card: a
// choice of the voices' kind keeps them (making a pool under the audio lock
// held a playing song up), another kind makes new ones; each choice sounds.
TEST_F(SamplerCard1Test, AuditionChoicesOfOneKindKeepTheVoices) {
  const TAuditionCase steps[] = {{"instrument", kSamplerInstrVoices, false},
                                 {"preset after the instrument", kSamplerInstrVoices, true},
                                 {"sample", kSamplerSampleVoices, false},
                                 {"instrument after the sample", kSamplerInstrVoices, false}};
  // Holds the first voice of the step before and is only compared, never followed, as a rebuilt
  // pool has deleted that voice. Being null at first, it makes the first step count as a new pool.
  const TVoiceBase* last = nullptr;
  for (const auto& c : steps) {
    {
      TAudioLockGuard lock;
      Card->SelectDirect(c.Kind, kBankNumber, 0, c.Presets);
    }
    DeliverPostsToGui();
    ASSERT_FALSE(Card->Voices.empty()) << c.What;
    const TVoiceBase* first = Card->Voices[0].get();
    const bool kept = c.Kind == kSamplerInstrVoices && c.Presets;  // the one choice of the kind before it
    EXPECT_EQ(first == last, kept) << c.What;
    const bool sampleVoice = dynamic_cast<const TDSPSamplerSampleVoice1*>(first) != nullptr;
    EXPECT_EQ(sampleVoice, c.Kind == kSamplerSampleVoices) << c.What;
    for (int32_t i = 0; i < static_cast<int32_t>(Card->Voices.size()); ++i) {
      const TDSPSamplerControl* p = Card->VoiceSampler(i);
      ASSERT_NE(p, nullptr);
      EXPECT_TRUE(p->ByPresetIndex) << c.What;
      // The choice between presets and instruments is checked for instrument voices alone.
      if (c.Kind == kSamplerInstrVoices) {
        EXPECT_EQ(p->UsePresets, c.Presets) << c.What;
      }
    }
    last = first;
    Send(144, 60, 110);
    const std::vector<double> x = Render(100, true);
    EXPECT_GT(RmsOf(x), 0.05) << c.What;
    EXPECT_NEAR(CrossingHz(x, 44100.0), kSineRootHz, kSineRootHz * 0.001) << c.What;
    Send(128, 60, 0);
    // The note must end completely here, so that the next choice is made on a card with no busy
    // voice.
    Render(3000, true);
    EXPECT_EQ(BusyVoices(), 0) << c.What;
  }
}

// A card that tells whether its voices were made under the audio lock.
class TWatchedSamplerCard : public TMirevalBase {
 public:
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t index) override {
    // The flag stays set once a single voice is made under the lock, until the case clears it.
    MadeUnderLock |= AudioLockHeldByThisThread();
    ++Made;
    return TMirevalBase::CreateVoice(index);
  }
  bool MadeUnderLock = false;
  int Made = 0;
};

// The sampler window's choice of another kind of voice: the new pool's
// voices are made with the audio lock free (laid out under it, they held a
// playing song's sound up for milliseconds), and the choice sounds.
TEST_F(SamplerCard1Test, AWindowsChoiceOfAnotherKindMakesItsVoicesWithTheLockFree) {
  // Built by hand in MakeCard's order, since that function makes the plain card, whose CreateVoice
  // doesn't count.
  auto watched = std::make_unique<TWatchedSamplerCard>();
  TWatchedSamplerCard* card = watched.get();
  card->SetCardEngine(&Engine);
  {
    TAudioLockGuard lock;
    card->SetRateContext(&Rate.Context);
  }
  card->Initialize();
  card->ApplyParams(false);
  card->UpdateSelection();
  DeliverPostsToGui();
  // Card takes ownership, so the helpers of the fixture work on this card, while the raw pointer
  // still reaches the counters.
  Card = std::move(watched);
  // Sample voices come first and instrument voices second, so the second choice is certain to
  // change the kind.
  for (const uint8_t kind : {kSamplerSampleVoices, kSamplerInstrVoices}) {
    card->MadeUnderLock = false;
    card->Made = 0;
    // Called without the audio lock, unlike SelectDirect. The presets flag comes before the number
    // here, the other way round from SelectDirect.
    card->SetAuditionTarget(kind, kBankNumber, false, 0);
    DeliverPostsToGui();
    // The count proves that a pool was made at all; otherwise the flag below would be false for
    // want of any voice.
    EXPECT_GT(card->Made, 0) << int{kind};
    EXPECT_FALSE(card->MadeUnderLock) << int{kind};
    ASSERT_FALSE(card->Voices.empty());
    EXPECT_EQ(dynamic_cast<const TDSPSamplerSampleVoice1*>(card->Voices[0].get()) != nullptr,
              kind == kSamplerSampleVoices);
    Send(144, 60, 110);
    const std::vector<double> x = Render(100, true);
    EXPECT_GT(RmsOf(x), 0.05) << int{kind};
    EXPECT_NEAR(CrossingHz(x, 44100.0), kSineRootHz, kSineRootHz * 0.001) << int{kind};
    Send(128, 60, 0);
    Render(3000, true);
    EXPECT_EQ(BusyVoices(), 0) << int{kind};
  }
}

// A selection that finds nothing still takes a voice for the note. It has no release to play out,
// so three blocks after the note-off are enough to free it.
TEST_F(SamplerCard1Test, ANoteOfAnEmptySelectionEndsAtNoteOff) {
  {
    TAudioLockGuard lock;
    Card->SelectDirect(kSamplerInstrVoices, kBankNumber, 9, true);  // the bank has one preset
  }
  DeliverPostsToGui();
  Send(144, 60, 100);
  Render(20);
  EXPECT_EQ(BusyVoices(), 1);
  Send(128, 60, 0);
  Render(3);
  EXPECT_EQ(BusyVoices(), 0);
}

// Channel 9 stands for the channels other than 0 that the remaining cases mostly use; the card
// doesn't filter by channel.
TEST_F(SamplerCard1Test, EventsOnAnyChannelPlay) {
  Send(144, 60, 100, 9);
  const std::vector<double> x = Render(50);
  EXPECT_GT(RmsOf(x), 0.05);
}

// The card at its default program of the General MIDI bank, rendered in the
// rack and measured as the audition hears its range (here every twelfth key):
// the piano's top keys are quiet in their samples, and key 96 at velocity 64
// sounded under -45 dBFS in its first half second.
TEST(SamplerCard1Range, TheDefaultProgramKeepsTheRangesLimits) {
  constexpr const char* kGMBank = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
  if (!std::filesystem::exists(kGMBank)) GTEST_SKIP() << kGMBank << " is not installed";
  constexpr int32_t kKeyStep = 12;
  TGMTempDir dir;
  // The song and the measurement must use the same key step, or the notes would be looked for in
  // the wrong places.
  const std::vector<uint8_t> song = audition::RangeSong(kKeyStep);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the render reads it.
  std::ofstream(dir.Path("range.mid"), std::ios::binary)
      .write(reinterpret_cast<const char*>(song.data()), static_cast<std::streamsize>(song.size()));
  const batchrun::TRun r = batchrun::Batch(
      dir.Path(""), "render '" + dir.Path("range.mid") + "' '" + dir.Path("range.wav") + "' --card " +
                        TMirevalBase::kIdentity.Unit + " --soundfont '" + kGMBank + "' --rate " +
                        std::to_string(audition::kRate) + " --threads 1");
  ASSERT_EQ(r.Code, 0) << r.Err;
  int32_t rate = 0;
  const std::vector<float> frames = ReadWaveFrames(dir.Path("range.wav"), rate);
  ASSERT_EQ(rate, audition::kRate);
  const audition::TRangeResult range = audition::MeasureRange(TMirevalBase::kIdentity, frames, kKeyStep);
  // Without a measurement the list of faults would be empty too and look like a good result.
  ASSERT_TRUE(range.Measured);
  for (const audition::TRangeFinding& f : range.Faults) ADD_FAILURE() << f.Text();
}

// Four rounds put the render path under load: 12 notes for 4 voices force note stealing, while
// program changes, controllers and note-offs arrive in between.
TEST_F(SamplerCard1Test, RenderingAllocatesNothing) {
  // The first blocks are not counted, so work done once at the start stays out of the figure.
  Render(5);
  uint64_t allocations = 0;
  auto blocks = [&](int n) {
    for (int i = 0; i < n; ++i) {
      TAudioLockGuard lock;
      // The count is this thread's own and is read around Process alone, so events queued by Send
      // and allocations of other threads don't enter it.
      const uint64_t before = ThreadAllocationCount();
      TRealTimeScope scope("render");  // as the rack's pass: an allocation aborts with its stack
      Card->Process();
      allocations += ThreadAllocationCount() - before;
    }
  };
  for (int round = 0; round < 4; ++round) {
    // The keys move up by one in each round, from 48..59 to 51..62, and the program alternates
    // between 0 and 1, so the rounds don't repeat the same selection.
    for (int key = 48; key < 60; ++key) Send(144, static_cast<int16_t>(key + round), 100);
    Send(192, 0, static_cast<int16_t>(round % 2));
    Send(176, 1, static_cast<int16_t>(30 * round));
    Send(176, 74, 64);
    blocks(30);
    for (int key = 48; key < 60; ++key) Send(128, static_cast<int16_t>(key + round), 0);
    blocks(30);
  }
  EXPECT_EQ(allocations, 0u);
}

}  // namespace
