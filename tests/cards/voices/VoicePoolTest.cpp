// The voice pool: sizes, voice choice, stealing, pedals, legato starts and
// the polyphony rebuild that never runs on the audio thread.
#include <gtest/gtest.h>

#include "base/RealTime.h"
#include "cards/support/CardTestSupport.h"

namespace {

// Keeps the note-start record of every start.
class TRecordingInstrument : public TTestInstrument {
 public:
  // The arguments go on to the base unchanged. Room for 4096 starts keeps the recording from
  // allocating while blocks run.
  template <class... A>
  explicit TRecordingInstrument(A... a) : TTestInstrument(a...) {
    Starts.reserve(4096);
  }
  void StartVoice(TVoiceNoteStart& note) override {
    // Copied before the base call, so the record shows the start as the pool handed it over.
    Starts.push_back(note);
    TTestInstrument::StartVoice(note);
  }
  std::vector<TVoiceNoteStart> Starts;
};

class VoicePoolTest : public ::testing::Test {
 protected:
  void SetUp() override { InitCardTestServices(); }
  TCardRate Rate{44100};
};

// Finds a voice by the key received, not by the transposed Note. A releasing voice still counts,
// while a fading one is passed over, so a key whose voice was stolen gives -1 even as its old
// sound dies away.
int VoicePoolVoiceOf(const TTestInstrument& card, int key) {
  for (auto& v : card.Voices)
    if (v->State != kVoiceFree && v->SearchNote == key && !v->Fading) return v->Index;
  return -1;
}

struct TSizeCase {
  int32_t Polyphony;
  bool Extra;
  int32_t Size;
};
// VoicePoolTest is a plain fixture, so the parameter interface is added beside it rather than
// through TestWithParam.
class PoolSizeTest : public VoicePoolTest, public ::testing::WithParamInterface<TSizeCase> {};

TEST_P(PoolSizeTest, PoolHoldsTheVoicesThePolyphonyAsks) {
  TTestInstrument card(&Rate.Context, GetParam().Polyphony, GetParam().Extra);
  EXPECT_EQ(card.PoolSize, GetParam().Size);
  EXPECT_EQ(static_cast<int32_t>(card.Voices.size()), GetParam().Size);
  EXPECT_EQ(card.Polyphony, GetParam().Polyphony);
}
// Without extra voices the pool equals the polyphony. With them the cases show three ranges: up to
// 10 it is twice the polyphony plus one (10 gives 21), from 11 to 20 one and a half times plus one
// (11 gives 11 + 5 + 1 = 17), and from 21 on just one more (21 gives 22). The values sit on both
// sides of each border.
INSTANTIATE_TEST_SUITE_P(Sizes, PoolSizeTest,
                         ::testing::Values(TSizeCase{4, false, 4}, TSizeCase{4, true, 9}, TSizeCase{10, true, 21},
                                           TSizeCase{11, true, 17}, TSizeCase{16, true, 25}, TSizeCase{20, true, 31},
                                           TSizeCase{21, true, 22}, TSizeCase{32, true, 33}, TSizeCase{1, false, 1}));

// The restart takes a voice that is already counted, so ActiveVoices must stay at 1.
TEST_F(VoicePoolTest, SameKeySoundingRestartsTheSameVoiceWithItsStateInTheRecord) {
  TRecordingInstrument card(&Rate.Context, 4);
  card.Note(60, 100);
  RunBlocks(card, 3);
  const int first = VoicePoolVoiceOf(card, 60);
  card.Note(60, 90);
  RunBlocks(card, 1);
  EXPECT_EQ(VoicePoolVoiceOf(card, 60), first);
  ASSERT_EQ(card.Starts.size(), 2u);
  EXPECT_EQ(card.Starts[1].PreviousState, kVoiceSounding);
  EXPECT_EQ(card.ActiveVoices, 1);
}

TEST_F(VoicePoolTest, AReleasingVoiceOfTheKeyIsReusedBeforeAFreeOne) {
  TRecordingInstrument card(&Rate.Context, 4);
  // A long release keeps the voice releasing when the key is struck again; otherwise it could
  // already be free and the test would show nothing.
  SetParam(card, TTestInstrument::kRelease, 500);
  card.Note(60, 100);
  RunBlocks(card, 3);
  const int first = VoicePoolVoiceOf(card, 60);
  card.Note(60, 0);
  RunBlocks(card, 2);
  ASSERT_EQ(card.Voices[static_cast<size_t>(first)]->State, kVoiceReleasing);
  card.Note(60, 100);
  RunBlocks(card, 1);
  EXPECT_EQ(VoicePoolVoiceOf(card, 60), first);
  EXPECT_EQ(card.Starts.back().PreviousState, kVoiceReleasing);
  EXPECT_EQ(card.ActiveVoices, 1);
}

// When 62 arrives, the voice of 60 has aged four blocks and that of 61 two, so 60 goes. In the
// second part both notes start in the same block and have equal ages, so voice 0 is taken.
TEST_F(VoicePoolTest, AFullPoolStealsTheOldestAndTheLowerIndexOnATie) {
  TTestInstrument card(&Rate.Context, 2);
  card.Note(60, 100);
  RunBlocks(card, 2);
  card.Note(61, 100);
  RunBlocks(card, 2);
  card.Note(62, 100);
  RunBlocks(card, 1);
  EXPECT_EQ(VoicePoolVoiceOf(card, 60), -1);
  EXPECT_NE(VoicePoolVoiceOf(card, 61), -1);
  EXPECT_NE(VoicePoolVoiceOf(card, 62), -1);

  TTestInstrument tie(&Rate.Context, 2);
  tie.Note(70, 100);
  tie.Note(71, 100);
  RunBlocks(tie, 2);
  ASSERT_EQ(tie.Voices[0]->Age, tie.Voices[1]->Age);
  tie.Note(72, 100);
  RunBlocks(tie, 1);
  EXPECT_EQ(VoicePoolVoiceOf(tie, 72), 0);
}

// With spare voices the victim fades on its own voice while the new note starts on another, hence
// three busy voices at polyphony 2. A victim from the same block has not sounded yet, so
// restarting it cuts nothing off and the count stays at 2.
TEST_F(VoicePoolTest, ExtraVoicesFadeTheVictimAndReuseOneStartedInTheSameBlock) {
  TTestInstrument card(&Rate.Context, 2, true);
  card.Note(60, 100);
  card.Note(61, 100);
  RunBlocks(card, 2);
  card.Note(62, 100);
  RunBlocks(card, 1);
  int fading = 0;
  for (auto& v : card.Voices) fading += v->Fading;
  EXPECT_EQ(fading, 1);
  EXPECT_EQ(card.BusyVoices(), 3);
  EXPECT_EQ(card.ActiveVoices, 3);

  TTestInstrument same(&Rate.Context, 2, true);
  same.Note(60, 100);
  same.Note(61, 100);
  same.Note(62, 100);  // the victim started in this block: restarted, no fade
  RunBlocks(same, 1);
  int fades = 0;
  for (auto& v : same.Voices) fades += v->Fading;
  EXPECT_EQ(fades, 0);
  EXPECT_EQ(same.BusyVoices(), 2);
  EXPECT_EQ(same.ActiveVoices, 2);
}

TEST_F(VoicePoolTest, SustainAndSostenutoDeferTheNoteOffAndHoldNewNotes) {
  for (int pedal : {64, 66}) {
    TTestInstrument card(&Rate.Context, 4);
    card.Note(60, 100);
    RunBlocks(card, 1);
    card.Controller(pedal, 127);
    card.Note(60, 0);
    card.Note(62, 100);
    RunBlocks(card, 1);
    auto& v = *card.Voices[static_cast<size_t>(VoicePoolVoiceOf(card, 60))];
    EXPECT_EQ(v.State, kVoiceSounding) << pedal;
    EXPECT_TRUE(v.NoteOffPending) << pedal;
    // Key 62 is struck after the pedal went down. Sostenuto holds just the keys that were down
    // when it was pressed, so Held is asked of the sustain pedal alone.
    if (pedal == 64) {
      EXPECT_TRUE(card.Voices[static_cast<size_t>(VoicePoolVoiceOf(card, 62))]->Held);
    }
    card.Controller(pedal, 0);
    RunBlocks(card, 1);
    EXPECT_EQ(v.State, kVoiceReleasing) << pedal;
  }
}

// The note-off is deferred under sustain and sostenuto is pressed before sustain is let go. If the
// second pedal dropped the pending note-off, the voice would sound on after both are up.
TEST_F(VoicePoolTest, TheSecondPedalKeepsTheDeferredNoteOffOfTheFirst) {
  TTestInstrument card(&Rate.Context, 4);
  card.Note(60, 100);
  card.Controller(64, 127);
  card.Note(60, 0);
  RunBlocks(card, 1);
  card.Controller(66, 127);
  RunBlocks(card, 1);
  card.Controller(64, 0);
  card.Controller(66, 0);
  RunBlocks(card, 40);
  EXPECT_EQ(card.BusyVoices(), 0);
  EXPECT_EQ(card.ActiveVoices, 0);
}

TEST_F(VoicePoolTest, AllNotesOffSparesHeldVoicesAndKeepsTheCount) {
  TTestInstrument card(&Rate.Context, 4);
  card.Note(60, 100);
  RunBlocks(card, 1);
  card.Controller(64, 127);
  card.Note(62, 100);
  RunBlocks(card, 1);
  card.Controller(64, 0);
  card.Note(64, 100);
  RunBlocks(card, 1);
  card.Controller(64, 127);
  RunBlocks(card, 1);
  {
    TAudioLockGuard lock;
    // Clearing Held by hand gives one voice that is not held while the pedal is down. No block
    // runs before the checks, so AllNotesOff itself must free that voice and lower the count from
    // 3 to 2.
    card.Voices[static_cast<size_t>(VoicePoolVoiceOf(card, 64))]->Held = false;
    card.AllNotesOff(0);
  }
  EXPECT_EQ(card.BusyVoices(), 2);
  EXPECT_EQ(card.ActiveVoices, 2);
}

TEST_F(VoicePoolTest, LegatoPedalGivesASourceAndALegatoStartCase) {
  TRecordingInstrument card(&Rate.Context, 4);
  card.LegatoMode = 1;
  card.Note(60, 100);
  RunBlocks(card, 2);
  // Controller 68 is the MIDI legato footswitch; key 60 is still down and serves as the source for
  // 64.
  card.Controller(68, 127);
  card.Note(64, 100);
  RunBlocks(card, 1);
  const TVoiceNoteStart& r = card.Starts.back();
  EXPECT_TRUE(r.Legato);
  EXPECT_EQ(r.LegatoModeIndex, 1);
  EXPECT_NE(r.SourceVoice, nullptr);
  EXPECT_EQ(r.StartCase, 8);  // source sounding, the new voice was free
}

TEST_F(VoicePoolTest, LegatoPatternRaisesModeZeroByTwo) {
  TRecordingInstrument card(&Rate.Context, 4);
  card.LegatoOn = true;
  card.LegatoMode = 0;
  card.LegatoPattern = 3;
  card.Note(60, 100);
  RunBlocks(card, 1);
  card.Note(62, 100);
  RunBlocks(card, 1);
  EXPECT_FALSE(card.Starts[0].Legato);  // no busy voice: no legato
  EXPECT_TRUE(card.Starts[1].Legato);
  // Mode 0 with pattern 3 is recorded as 0 + 2 = 2.
  EXPECT_EQ(card.Starts[1].LegatoModeIndex, 2);
}

TEST_F(VoicePoolTest, GlideStartsAtTheOwnNoteThenAtThePrevious) {
  TTestInstrument card(&Rate.Context, 4);
  card.Note(60, 100);
  RunBlocks(card, 1);
  card.Note(67, 100);
  RunBlocks(card, 1);
  // The first note has no predecessor, so it glides from itself, which is no glide at all.
  EXPECT_EQ(card.Voices[static_cast<size_t>(VoicePoolVoiceOf(card, 60))]->GlideFrom, 60.0);
  EXPECT_EQ(card.Voices[static_cast<size_t>(VoicePoolVoiceOf(card, 67))]->GlideFrom, 60.0);
  EXPECT_EQ(card.LastNote, 67);
}

// 120 + 12 = 132 is limited to 127. Taking 12 off again would give 115, so the note-off can find
// its voice only through the key kept in SearchNote.
TEST_F(VoicePoolTest, TransposedExtraVoiceIsFoundByTheReceivedKey) {
  TTestInstrument card(&Rate.Context, 4, true);
  card.Transpose = 12;
  card.Note(120, 100);
  RunBlocks(card, 1);
  const int i = VoicePoolVoiceOf(card, 120);
  ASSERT_GE(i, 0);
  EXPECT_EQ(card.Voices[static_cast<size_t>(i)]->Note, 127);
  card.Note(120, 0);
  RunBlocks(card, 1);
  EXPECT_EQ(card.Voices[static_cast<size_t>(i)]->State, kVoiceReleasing);
}

TEST_F(VoicePoolTest, RestartingBusyVoicesNeverRaisesTheCountAboveTheBusyVoices) {
  TTestInstrument card(&Rate.Context, 2);
  for (int k = 0; k < 6; ++k) {
    card.Note(60 + k, 100);
    RunBlocks(card, 1);
  }
  EXPECT_EQ(card.BusyVoices(), 2);
  EXPECT_EQ(card.ActiveVoices, 2);
  // Keys 60 to 63 have lost their voices by now; their note-offs must not lower the count for
  // voices that play other keys.
  for (int k = 0; k < 6; ++k) card.Note(60 + k, 0);
  RunBlocks(card, 100);
  EXPECT_EQ(card.BusyVoices(), 0);
  EXPECT_EQ(card.ActiveVoices, 0);
}

TEST_F(VoicePoolTest, AStolenSustainedVoiceStillEnds) {
  TTestInstrument card(&Rate.Context, 1, true);
  // At full sustain the envelope does not decay to silence by itself, so the stolen voice must end
  // through its fade and the new one through its release.
  SetParam(card, TTestInstrument::kSustain, 1000);
  card.Controller(64, 127);
  card.Note(60, 100);
  RunBlocks(card, 5);
  card.Note(61, 100);
  RunBlocks(card, 1);
  card.Note(60, 0);
  card.Note(61, 0);
  card.Controller(64, 0);
  RunBlocks(card, 100);
  EXPECT_EQ(card.BusyVoices(), 0);
  EXPECT_EQ(card.ActiveVoices, 0);
}

TEST_F(VoicePoolTest, APolyphonyChangeOnTheAudioThreadIsRebuiltOnTheGuiThread) {
  TTestInstrument card(&Rate.Context, 8);
  // Delivers what construction left waiting, so that the posts counted later come from the change.
  DeliverPostsToGui();
  card.Note(60, 100);
  RunBlocks(card, 2);
  {
    TAudioLockGuard lock;
    card.MidiIn(TSynthCardEventData{0x90, 62, 100, 0});
    card.SetParamValue(TTestInstrument::kVoices, 3);
    card.CtrlChanged(TTestInstrument::kVoices);
    // Only Process is measured, as the part that stands for the audio thread; the lines above it
    // may allocate.
    const uint64_t before = ThreadAllocationCount();
    card.Process();
    EXPECT_EQ(ThreadAllocationCount() - before, 0u);
  }
  // The block leaves the old pool in place and just posts the rebuild. Delivering the post makes
  // the new pool of 3, and the notes that were sounding are gone with the old one.
  EXPECT_EQ(card.PoolSize, 8);
  EXPECT_TRUE(card.RebuildPosted());
  EXPECT_GE(DeliverPostsToGui(), 1);
  EXPECT_EQ(card.PoolSize, 3);
  EXPECT_EQ(card.ActiveVoices, 0);
  RunBlocks(card, 1);
  EXPECT_EQ(card.BusyVoices(), 0);
}

}  // namespace

namespace {

TEST(InstrumentSoundTest, ANoteFedThroughTheQueueSoundsAtItsPitchAtBothRates) {
  InitCardTestServices();
  for (int rate : {44100, 48000}) {
    TCardRate r(rate);
    TTestInstrument card(&r.Context);
    card.Note(69, 127);
    std::vector<double> left;
    for (int b = 0; b < 500; ++b) {
      RunBlocks(card, 1);
      for (int i = 0; i < card.BlockFrames(); ++i) left.push_back(card.Output()[2 * i]);
    }
    int up = 0;
    // Counts upward zero crossings, one per cycle: half a second of 440 Hz gives about 220 at
    // either rate. The tolerance of 1.5 covers the cut cycles at both ends.
    for (size_t i = 1; i < left.size(); ++i) up += left[i - 1] < 0.0 && left[i] >= 0.0;
    EXPECT_NEAR(up, 440.0 * static_cast<double>(left.size()) / rate, 1.5) << rate;
    card.Note(69, 0);
    RunBlocks(card, 40);
    EXPECT_EQ(card.BusyVoices(), 0);
    // These blocks come after the voice has ended, so the output compared holds nothing of its
    // release and must be exactly zero.
    RunBlocks(card, 2);
    for (int i = 0; i < 2 * card.BlockFrames(); ++i) EXPECT_EQ(card.Output()[i], 0.0);
  }
}

}  // namespace
