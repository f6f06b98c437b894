// The Marp note engine on the test card, with the MIDI it sends captured:
// note input, voice reuse, sending choices, bend hand-back, strums, smart
// modulation, no stuck notes under toggles and kills, and no allocation or
// lock wait on the audio thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "base/MidiStatus.h"
#include "base/NumberHelpers.h"
#include "cards/support/CardTestSupport.h"
#include "cards/voices/SeqTestCard.h"
#include "support/RealTimeBlock.h"

using namespace stepseq;

namespace {

// The song's clock at 120 BPM, stopped.
struct TSongAt120 : TCardTimeSource {
  // Fills in the tempo only; the caller's other fields stay as they were. At 120 BPM a beat lasts
  // 500 ms, and as 30 ticks make 125 ms, a tick is about 4.17 ms.
  bool ReadTimeInfo(TCardTimeInfo& info) override {
    info.Tempo = 120.0;
    return true;
  }
};

// Time is counted in blocks of one millisecond: Run(600) is 600 ms, and differences between
// SentBlock entries read as milliseconds.
struct TMarpTest : ::testing::Test {
  TCardRate Rate{44100};
  TSongAt120 Song;
  std::unique_ptr<TSeqTestCard> Card;
  void SetUp() override {
    InitCardTestServices();
    Card = std::make_unique<TSeqTestCard>(&Rate.Context, 0, true);
    Card->SequencerLink = &Song;
    Card->Set(TSeqTestCard::MarpParam(kMarpOn), 1);
    Card->Run(2);
  }
  // The card goes while the rate context and song it points to still exist; posts left for the GUI
  // thread are then delivered here instead of during the next test.
  void TearDown() override {
    Card.reset();
    DeliverPostsToGui();
  }
  void Marp(int32_t kind, double value) { Card->Set(TSeqTestCard::MarpParam(kind), value); }
  // Compares the whole status byte, so events on another channel are left out, while note-ons with
  // velocity 0 are included, unlike in NoteOnBlocks.
  std::vector<TSynthCardEventData> Events(int16_t status) const {
    std::vector<TSynthCardEventData> out;
    for (const auto& e : Card->Sent)
      if (e.Status == status) out.push_back(e);
    return out;
  }
  // Pairs Sent and SentBlock by index. Clearing Sent alone, as some tests do, breaks the pairing,
  // so those tests must not ask for blocks.
  std::vector<int32_t> NoteOnBlocks() const {
    std::vector<int32_t> out;
    for (size_t i = 0; i < Card->Sent.size(); ++i)
      if (Card->Sent[i].Status == midi::kNoteOn && Card->Sent[i].Data2 > 0) out.push_back(Card->SentBlock[i]);
    return out;
  }
  // Counts every voice that is not free, so one still in its release is busy too.
  int32_t BusyMarpVoices() const {
    int32_t n = 0;
    for (const auto& v : Card->MarpVoices) n += v->State != kVoiceFree;
    return n;
  }
};

// Answers -1 for an unknown name. Callers that require more than 0 therefore also catch a missing
// chord.
int32_t ChordIndex(const char* name) {
  for (size_t i = 0; i < ChordTable.size(); ++i)
    if (ChordTable[i].Name == name) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace

TEST_F(TMarpTest, AHeldKeyArpeggiatesAndVelocityZeroReleasesItsVoice) {
  Card->Note(60, 100);
  Card->Run(600);
  const auto ons = Events(midi::kNoteOn);
  ASSERT_GE(ons.size(), 3u);
  EXPECT_EQ(ons[0].Data1, 60);
  // 30 ticks at 120 BPM: a sixteenth, 125 ms apart.
  const auto blocks = NoteOnBlocks();
  EXPECT_NEAR(blocks[1] - blocks[0], 125, 2);
  Card->Note(60, 0);
  Card->Run(1);
  EXPECT_EQ(Card->MarpVoices[0]->State, kVoiceReleasing);
}

TEST_F(TMarpTest, ARepeatedKeyReusesItsVoice) {
  Marp(kMarpVoices, 4);
  // Asking changes nothing: the pool is built on the GUI thread.
  EXPECT_TRUE(Card->NeedsVoiceRebuild());
  EXPECT_TRUE(Card->NeedsVoiceRebuild());
  EXPECT_EQ(Card->MarpVoices.size(), 1u);
  // Gives the rebuild time to happen; until then the pool keeps its single voice.
  Card->Run(3);
  ASSERT_EQ(Card->MarpVoices.size(), 4u);
  EXPECT_FALSE(Card->NeedsVoiceRebuild());
  Card->Note(64, 100);
  Card->Run(5);
  // Key 64 comes again without a release, so the same voice must take it: one of the four is busy,
  // and only key 67 takes a second.
  Card->Note(64, 90);
  Card->Run(5);
  EXPECT_EQ(BusyMarpVoices(), 1);
  Card->Note(67, 90);
  Card->Run(5);
  EXPECT_EQ(BusyMarpVoices(), 2);
}

TEST_F(TMarpTest, SendingChoicesKeepNotesBendAndModulationApart) {
  Marp(kMarpMod1Type, 1);
  Marp(kMarpMod1Number, 7);
  // Each step has seven parameters, so this sets numbers 44, 51 and so on up to 485. The values
  // cycle through 300, 310 and 320 because a lane that never changes is sent only once.
  for (int32_t k = 0; k < 64; ++k) Card->Set(TSeqTestCard::MarpParam(39 + 7 * k + 5), 300 + 10 * (k % 3));
  Marp(kMarpSendWhat, 3);  // "Bend"
  Card->Note(60, 100);
  Card->Run(500);
  EXPECT_TRUE(Events(midi::kNoteOn).empty());
  EXPECT_FALSE(Events(midi::kPitchBend).empty());
  EXPECT_TRUE(Events(midi::kControlChange).empty());
  // The key is still down, so the arpeggio runs on and whatever arrives from here on belongs to
  // the new choice.
  Card->Sent.clear();
  Marp(kMarpSendWhat, 1);  // "Note"
  Card->Run(500);
  EXPECT_FALSE(Events(midi::kNoteOn).empty());
  // Bend had been sent: one bend with the player's own bend hands it back, then none.
  ASSERT_EQ(Events(midi::kPitchBend).size(), 1u);
  EXPECT_EQ(Events(midi::kPitchBend)[0].Data2, 0);
  EXPECT_TRUE(Events(midi::kControlChange).empty());
}

TEST_F(TMarpTest, TheBendHandedBackIsThePlayersOwn) {
  // The incoming bend maps -8192..8191 onto -1..1, so 4096 comes back as 4097.
  const int16_t players = static_cast<int16_t>(RoundToInt(((4096 + 8192) / 16383.0 * 2 - 1) * 8192));
  Card->MidiIn(TSynthCardEventData{midi::kPitchBend, 0, 4096, 0});
  Card->Note(60, 100);
  Card->Run(200);
  ASSERT_FALSE(Events(midi::kPitchBend).empty());
  EXPECT_EQ(Events(midi::kPitchBend).back().Data2, players);
  Marp(kMarpSendWhat, 1);
  // Cleared after the choice is set, so the bend handed back has to come from the blocks that
  // follow.
  Card->Sent.clear();
  Card->Run(300);
  const auto bends = Events(midi::kPitchBend);
  ASSERT_EQ(bends.size(), 1u);
  EXPECT_EQ(bends[0].Data2, players);
}

TEST_F(TMarpTest, SmartModulationSendsAConstantLaneOnce) {
  Marp(kMarpMod1Type, 1);
  Marp(kMarpMod1Number, 7);
  for (int32_t k = 0; k < 64; ++k) Card->Set(TSeqTestCard::MarpParam(39 + 7 * k + 5), 500);
  Card->Note(60, 100);
  Card->Run(1000);
  const auto cc = Events(midi::kControlChange);
  ASSERT_EQ(cc.size(), 1u);
  EXPECT_EQ(cc[0].Data1, 7);
  EXPECT_EQ(cc[0].Data2, 64);
  Card->Sent.clear();
  Marp(kMarpSmartMod, 0);
  Card->Run(300);
  // A step lasts 125 ms, so 300 ms touch at most three or four steps; five events mean that the
  // unchanged value is repeated within a step.
  EXPECT_GE(Events(midi::kControlChange).size(), 5u);
}

TEST_F(TMarpTest, AStrumSpreadsItsNotesBySpacingTicksAndEachHoldsItsGate) {
  const int32_t major = ChordIndex("major");
  ASSERT_GT(major, 0);
  Marp(kMarpStrumChord, major);
  Marp(kMarpStrumSpacing, 48);  // 4.8 ticks = 20 ms at 120 BPM
  Marp(kMarpLen, 120);
  Card->Note(60, 100);
  Card->Run(800);
  std::vector<int32_t> on, off;
  // Stops at three note-ons, the first chord, so that later steps of the arpeggio do not mix in.
  for (size_t i = 0; i < Card->Sent.size() && on.size() < 3; ++i)
    if (Card->Sent[i].Status == midi::kNoteOn) on.push_back(Card->SentBlock[i]);
  for (size_t i = 0; i < Card->Sent.size() && off.size() < 3; ++i)
    if (Card->Sent[i].Status == midi::kNoteOff) off.push_back(Card->SentBlock[i]);
  ASSERT_EQ(on.size(), 3u);
  ASSERT_EQ(off.size(), 3u);
  for (int k = 1; k < 3; ++k) {
    EXPECT_NEAR(on[static_cast<size_t>(k)] - on[0], 20 * k, 1.5) << k;
    // If the chord's notes all ended together, the second would be 20 ms shorter than the first
    // and the third 40 ms shorter.
    EXPECT_NEAR(off[static_cast<size_t>(k)] - on[static_cast<size_t>(k)], off[0] - on[0], 1.5) << k;
  }
}

TEST_F(TMarpTest, DownUpStrumsTheChordDownThenUp) {
  const int32_t major = ChordIndex("major");
  ASSERT_GT(major, 0);
  const auto& offsets = ChordTable[static_cast<size_t>(major)].Offsets;
  ASSERT_EQ(offsets.size(), 3u);
  Marp(kMarpStrumChord, major);
  Marp(kMarpStrumMode, 3);  // "DownUp"
  Card->Note(60, 100);
  // Strums start about 125 ms apart, so this covers the down strum and the up strum; notes of a
  // third are ignored by comparing only the first six.
  Card->Run(300);
  std::vector<int16_t> notes;
  for (const auto& e : Events(midi::kNoteOn)) notes.push_back(e.Data1);
  ASSERT_GE(notes.size(), 6u);
  const std::vector<int16_t> expected = {
      static_cast<int16_t>(60 + offsets[2]), static_cast<int16_t>(60 + offsets[1]), static_cast<int16_t>(60 + offsets[0]),
      static_cast<int16_t>(60 + offsets[0]), static_cast<int16_t>(60 + offsets[1]), static_cast<int16_t>(60 + offsets[2])};
  EXPECT_EQ(std::vector<int16_t>(notes.begin(), notes.begin() + 6), expected);
}

TEST_F(TMarpTest, SwitchingTheMarpOffEndsEveryNoteItStartedAndForgetsTheArpeggio) {
  Card->Note(60, 100);
  Card->Run(60);
  Marp(kMarpOn, 2);  // only 1 is on
  EXPECT_FALSE(Card->MarpOn);
  // No Run comes between the switch and this count, so the note-offs must already have been sent
  // when the switch returns.
  int32_t balance = 0;
  for (const auto& e : Card->Sent) {
    if (e.Status == midi::kNoteOn && e.Data2 > 0) ++balance;
    else if (e.Status == midi::kNoteOff) --balance;
  }
  EXPECT_EQ(balance, 0);
  EXPECT_EQ(BusyMarpVoices(), 0);
  Card->Sent.clear();
  Marp(kMarpOn, 1);
  // Key 60 was never released, yet nothing may sound: switching on again does not bring back keys
  // held before.
  Card->Run(500);
  EXPECT_TRUE(Events(midi::kNoteOn).empty());
}

// Random notes for a minute with the Marp, its sending and its voice count
// switched and the card killed meanwhile: once the keys are up and the Marp
// envelopes have ended, every note sent has been ended.
TEST_F(TMarpTest, NoNoteStaysOnUnderToggleAndKills) {
  const int32_t major = ChordIndex("major");
  std::mt19937 random(1234);
  std::vector<int> held;
  for (int ms = 0; ms < 60000; ms += 10) {
    // Of 1000 values, 60 press a key and 60 release one; the rarer changes share the next 19. With
    // no key held, 60 to 119 fall through to the Marp switch.
    const int r = static_cast<int>(random() % 1000);
    if (r < 60) {
      const int key = 48 + static_cast<int>(random() % 24);
      Card->Note(key, 1 + static_cast<int>(random() % 127));
      // A key pressed twice is listed twice and gets a release for each press.
      held.push_back(key);
    } else if (r < 120 && !held.empty()) {
      const size_t i = random() % held.size();
      Card->Note(held[i], 0);
      held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (r < 125) {
      Marp(kMarpOn, random() % 3 == 0 ? 0 : 1);
    } else if (r < 130) {
      Marp(kMarpSendWhat, random() % 8);
    } else if (r < 134) {
      Marp(kMarpVoices, 1 + random() % 6);
    } else if (r < 137) {
      Marp(kMarpStrumChord, random() % 2 ? major : 0);
      Marp(kMarpStrumSpacing, random() % 200);
    } else if (r < 139) {
      // Controller 123 is MIDI's All Notes Off. The held list is kept, so later releases also
      // reach keys that were already killed.
      Card->MidiIn(TSynthCardEventData{midi::kControlChange, 123, 0, 0});
    }
    Card->Run(10);
  }
  for (int key : held) Card->Note(key, 0);
  Card->Run(3000);
  std::map<int, int> open;
  for (const auto& e : Card->Sent) {
    if (e.Status == midi::kNoteOn && e.Data2 > 0) ++open[e.Data1];
    else if (e.Status == midi::kNoteOff || e.Status == midi::kNoteOn) --open[e.Data1];
  }
  int32_t notes = 0;
  for (const auto& e : Card->Sent) notes += e.Status == midi::kNoteOn;
  EXPECT_GT(notes, 200);
  // More ends than starts are allowed; only a positive count means a note was left sounding. The
  // minimum of 200 notes above keeps a nearly silent run from passing.
  for (const auto& [key, n] : open) EXPECT_LE(n, 0) << "note " << key << " stays on";
  EXPECT_EQ(BusyMarpVoices(), 0);
}

TEST_F(TMarpTest, TheAudioThreadNeitherAllocatesNorWaitsWhileTheMarpPlaysAndChanges) {
  Marp(kMarpVoices, 32);
  // The pool grows to 32, one voice for each key from 40 to 71, before the checked blocks begin.
  Card->Run(3);
  ASSERT_EQ(Card->MarpVoices.size(), 32u);
  Marp(kMarpStrumChord, ChordIndex("major"));
  Marp(kMarpStrumSpacing, 30);
  Marp(kMarpMod1Type, 1);
  for (int key = 40; key < 72; ++key) Card->Note(key, 100);
  for (int b = 0; b < 2000; ++b) {
    TRealTimeBlock block;
    ASSERT_TRUE(block.Held());
    // Asks for 10, 9 and 8 voices in turn (blocks 50, 250, 450), so each request differs from the
    // one before.
    if (b % 200 == 50) Card->SetParamValue(TSeqTestCard::MarpParam(kMarpVoices), 8 + b % 3);
    if (b % 400 == 100) Card->SetParamValue(TSeqTestCard::MarpParam(kMarpOn), 0);
    if (b % 400 == 110) Card->SetParamValue(TSeqTestCard::MarpParam(kMarpOn), 1);
    Card->SetParamValue(TSeqTestCard::MarpParam(kMarpGain), 50 + b % 100);
    Card->Process();
  }
}
