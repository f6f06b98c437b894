/*
 * Tests composing notes into a pattern, from single settings up to the undoable compose command on
 * a song. Table rows set up a composer, run it with a fixed seed and check its notes; some rows
 * then compose again from the last groove, which a composition leaves in the parts. A golden text
 * pins the first events of one seed and so depends on the order of the random draws. Further tests
 * feed in stored values outside the usual ranges and expect bounded results. The command tests
 * compare the saved bytes of a whole song around undo and refusals.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include "ClipCompositionTestSupport.h"
#include "SeqTestSupport.h"
#include "arrangement/EditGuard.h"
#include "arrangement/WholeSequence.h"
#include "base/GlobalSettings.h"
#include "base/UndoManager.h"

namespace {

// The key is a count of sharps, with flats negative: 3 is A major, -7 is seven flats. An empty
// list passes, so a count has to be checked separately.
bool AllInKey(const std::vector<TEv>& notes, int key) {
  for (const TEv& n : notes)
    if (!PitchInKey(n.Data1, key)) return false;
  return true;
}

// ---- composition edge cases --------------------------------------------------------------

struct TCompositionCase {
  const char* Name;
  std::function<void(TComposer&)> Setup;
  std::function<void(TComposer&, const std::vector<TEv>& notes)> Check;
};

// A song whose every bar is in A major (three sharps).
TMeterKeys* KeysInA() {
  // Built on first use and kept until the program ends, so the plain pointer handed to composers
  // stays valid.
  static TMeterKeys* keys = [] {
    auto* k = new TMeterKeys;
    k->EnsureDefault();
    k->GetEntry(0)->Key = 3;
    k->Changed();
    return k;
  }();
  return keys;
}

// The song is in A, so the key of the result tells which rule chose it. Signatures are offset by
// 8: 8 gives 0 and 1 gives -7, while 0 and values above 15 fall back to the song. Many steps over
// a wide range give a wrong key more chances to show.
void KeyRow(TComposer& c, int keySignature) {
  c.Keys = KeysInA();
  c.Part().KeyRange = 24;
  c.Part().StepCount = 64;
  c.Parts.KeySignature = static_cast<uint8_t>(keySignature);
}

// Off, tie, humanized and velocity-spread steps: a rhythm worth following.
void VariedRhythm(TComposePart& p) {
  p.OffChance = 30;
  p.TieChance = 20;
  p.HumanizeChance = 100;
  p.HumanizeRange = 40;
  p.VelRange = 40;
}

const TCompositionCase kCompositionCases[] = {
    {"DefaultsGiveSixteenSixteenthsInKey", [](TComposer&) {},
     [](TComposer&, const std::vector<TEv>& notes) {
       ASSERT_EQ(notes.size(), 16u);
       for (size_t k = 0; k < notes.size(); ++k) {
         EXPECT_EQ(notes[k].Time, static_cast<int32_t>(30 * k));
         // 15 to 27 ticks are 50 to 90 percent of a 30 tick step.
         EXPECT_GE(notes[k].Length, 15);
         EXPECT_LE(notes[k].Length, 27);
         EXPECT_GE(notes[k].Data1, 60);
         EXPECT_LE(notes[k].Data1, 72);
         EXPECT_EQ(notes[k].Data2, 100);
       }
       EXPECT_TRUE(AllInKey(notes, 0));
     }},
    {"LateStartIsHeldTwoTicksBeforeTheStepEnd",
     [](TComposer& c) {
       c.UseGroove = true;
       c.Groove.Items = {GrooveItem(false, false, 0.9f, 1.0f, 90)};  // a quarter note late
     },
     [](TComposer&, const std::vector<TEv>& notes) {
       ASSERT_EQ(notes.size(), 16u);
       for (size_t k = 0; k < notes.size(); ++k) {
         // A quarter note is 120 ticks, far beyond the 30 tick step, so the start is held at 30 -
         // 2 = 28 and the length of 0.9 steps, 27 ticks, is cut to 1.
         EXPECT_EQ(notes[k].Time, static_cast<int32_t>(30 * k + 28));
         EXPECT_EQ(notes[k].Length, 1);
         EXPECT_EQ(notes[k].Data2, 90);
       }
     }},
    {"TieFirstOrAfterARestMakesANote",
     [](TComposer& c) {
       c.UseGroove = true;
       // Tie, rest, tie, plain, then the same again. Step 0 has no note to extend and step 2
       // follows a rest, so both sound, at 0 and 60. Step 4 is a tie after a plain step and
       // extends that note.
       c.Groove.Items = {GrooveItem(false, true, 0.5f, 0, 100), GrooveItem(true, false, 0.5f, 0, 100),
                         GrooveItem(false, true, 0.5f, 0, 100), GrooveItem(false, false, 0.5f, 0, 100)};
     },
     [](TComposer&, const std::vector<TEv>& notes) {
       std::vector<int32_t> starts;
       for (const TEv& n : notes) starts.push_back(n.Time);
       // Later ties extend the note before them: 90 lasts into step 4 (120 + 15).
       EXPECT_EQ(starts, (std::vector<int32_t>{0, 60, 90, 180, 210, 300, 330, 420, 450}));
       ASSERT_GE(notes.size(), 3u);
       EXPECT_EQ(notes[2].Length, 45);
     }},
    {"KeySignatureEightIsC", [](TComposer& c) { KeyRow(c, 8); },
     [](TComposer&, const std::vector<TEv>& notes) { EXPECT_TRUE(AllInKey(notes, 0)); }},
    {"KeySignatureOneIsSevenFlats", [](TComposer& c) { KeyRow(c, 1); },
     [](TComposer&, const std::vector<TEv>& notes) { EXPECT_TRUE(AllInKey(notes, -7)); }},
    {"KeySignatureZeroIsTheSongsKey", [](TComposer& c) { KeyRow(c, 0); },
     [](TComposer&, const std::vector<TEv>& notes) { EXPECT_TRUE(AllInKey(notes, 3)); }},
    {"KeySignatureAboveFifteenIsTheSongsKey", [](TComposer& c) { KeyRow(c, 200); },
     [](TComposer&, const std::vector<TEv>& notes) { EXPECT_TRUE(AllInKey(notes, 3)); }},
    {"PitchesAbove120AreWrittenAs120",
     [](TComposer& c) {
       c.Part().RootKey = 127;
       c.Part().KeyRange = 0;
       c.Part().Diatonic = false;
     },
     [](TComposer&, const std::vector<TEv>& notes) {
       ASSERT_EQ(notes.size(), 16u);
       for (const TEv& n : notes) EXPECT_EQ(n.Data1, 120);
     }},
    {"FullGrooveChanceReproducesTheGroove",
     [](TComposer& c) { VariedRhythm(c.Part()); },
     [](TComposer& c, const std::vector<TEv>& notes) {
       // A copy, because composing again replaces LastGroove.
       const TComposeGroove first = c.Parts.LastGroove;
       c.Part().SetDefaults();  // different settings: only the groove carries over
       c.Part().KeyRange = 30;
       c.UseGroove = true;
       c.Groove = first;
       // Seed and settings differ from the first run, so equal times, lengths and velocities have
       // to come from the groove. Pitches are free to differ and are not compared.
       const std::vector<TEv> again = c.Notes(99);
       ASSERT_EQ(again.size(), notes.size());
       for (size_t k = 0; k < notes.size(); ++k) {
         EXPECT_EQ(again[k].Time, notes[k].Time);
         EXPECT_EQ(again[k].Length, notes[k].Length);
         EXPECT_EQ(again[k].Data2, notes[k].Data2);
       }
       ASSERT_EQ(c.Parts.LastGroove.Count(), first.Count());
       for (int k = 0; k < first.Count(); ++k) {
         const auto &a = c.Parts.LastGroove.Items[static_cast<size_t>(k)], &b = first.Items[static_cast<size_t>(k)];
         EXPECT_EQ(std::tie(a.IsOff, a.IsTie, a.Velocity, a.Offset), std::tie(b.IsOff, b.IsTie, b.Velocity, b.Offset))
             << "step " << k;
       }
     }},
    {"SecondPartFollowsTheFirstFromItsFirstStep",
     [](TComposer& c) {
       VariedRhythm(c.Part());
       c.Part().TieChance = 0;  // a tied model step would tie the follower to the first part's last note
       TComposePart& follower = *c.Parts.AddPart();
       follower.Assign(c.Part());
       follower.HumanizeChance = 0;  // unshifted models keep the follower's own start
       follower.FollowChance = follower.FollowHumanizeChance = 100;  // the others default to 100
       follower.FollowFromStep = 0;
       follower.FollowAll = true;
     },
     [](TComposer&, const std::vector<TEv>& notes) {
       std::vector<TEv> first, second;
       for (TEv n : notes) {
         if (n.Time < 480) {
           first.push_back(n);
         } else {
           // Moved back by one part of 480 ticks, so whole events can be compared, time included.
           n.Time -= 480;
           second.push_back(n);
         }
       }
       ASSERT_GE(first.size(), 4u);
       EXPECT_EQ(second, first);
     }},
    {"LastGrooveTwiceFollowsTheGrooveInBetween",
     [](TComposer& c) { VariedRhythm(c.Part()); },
     [](TComposer& c, const std::vector<TEv>&) {
       const TComposeGroove g1 = c.Parts.LastGroove;
       TComposeOptions o;
       o.Seed = 2;
       c.Parts.GrooveChance = 50;
       // LastGroove is both the groove to follow and the place where the new rhythm ends up, so it
       // must be read completely before it is replaced. At a chance of 50 some steps are drawn
       // anew, which makes g2 differ from g1.
       ComposeIntoPattern(c.Parts, c.Pattern, 0, 0, &c.Parts.LastGroove, o);
       const TComposeGroove g2 = c.Parts.LastGroove;
       c.Parts.GrooveChance = 100;
       o.Seed = 3;
       ComposeIntoPattern(c.Parts, c.Pattern, 0, 0, &c.Parts.LastGroove, o);
       auto rhythm = [](const TComposeGroove& g) {
         std::vector<std::tuple<bool, bool, int16_t, float>> r;
         for (const auto& i : g.Items) r.emplace_back(i.IsOff, i.IsTie, i.Velocity, i.Offset);
         return r;
       };
       EXPECT_NE(rhythm(g2), rhythm(g1));
       EXPECT_EQ(rhythm(c.Parts.LastGroove), rhythm(g2));
     }},
};

class CompositionCases : public ::testing::TestWithParam<TCompositionCase> {};

TEST_P(CompositionCases, WithAFixedSeed) {
  TComposer c;
  GetParam().Setup(c);
  const std::vector<TEv> notes = c.Notes(1234);
  GetParam().Check(c, notes);
}

INSTANTIATE_TEST_SUITE_P(Compose, CompositionCases, ::testing::ValuesIn(kCompositionCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Compose, SameSeedSameEventsAndTheRhythmBecomesTheLastGroove) {
  TComposer a, b;
  VariedRhythm(a.Part());
  VariedRhythm(b.Part());
  const auto first = a.Run(77);
  EXPECT_EQ(b.Run(77), first);
  EXPECT_NE(b.Run(78), first);
  // One groove item per step, silent and tied steps included.
  ASSERT_EQ(a.Parts.LastGroove.Count(), 16);
  // Steps that are neither rest nor tie give a lower bound for the notes, as a tie at the start or
  // after a rest sounds too. The upper bound is one note per step.
  size_t sounding = 0;
  for (const auto& g : a.Parts.LastGroove.Items) sounding += (!g.IsOff && !g.IsTie) ? 1 : 0;
  EXPECT_LE(OfType(first, midi::kNoteOn).size(), 16u);
  EXPECT_GE(OfType(first, midi::kNoteOn).size(), sounding);
}

// ---- golden fixture: any change of the draw order changes these events ------------------

TEST(Compose, GoldenFirstEventsOfAFixedSeed) {
  TComposer c;
  TComposePart& a = c.Part();
  VariedRhythm(a);
  a.ChordIndex = 3;
  a.ChordChance = 70;
  a.StrumChord = 1;
  a.StrumChance = 40;
  a.StrumItems = 2;
  a.StrumItemsRange = 2;
  a.StrumSpace = 3;
  a.StrumSpaceRange = 4;
  a.StrumDownChance = 50;
  a.Lanes[0].CCKind = 3, a.Lanes[0].CCNumber = 74, a.Lanes[0].StepMode = 0, a.Lanes[0].ModChance = 50;
  a.Lanes[1].CCKind = 1, a.Lanes[1].CCMode = 0, a.Lanes[1].StepMode = 1;
  TComposePart& b = *c.Parts.AddPart();
  // Reads a after AddPart, so adding a part must leave the earlier ones in place.
  b.Assign(a);
  b.RootKey = 48;
  b.FollowChance = 80;
  b.FollowCCChance = 100;
  c.Parts.Repeats = 2;
  const std::vector<TEv> events = c.Run(20261215);
  ASSERT_GE(events.size(), 64u);
  std::ostringstream text;
  for (size_t k = 0; k < 64; ++k) {
    const TEv& e = events[k];
    text << e.Time << ' ' << e.Type << ' ' << e.Data1 << ' ' << e.Data2 << ' ' << e.Length << '\n';
  }
  const std::string path = std::string(ZARVO_TEST_DATA) + "/sequencer/compose-golden.txt";
  // With the variable set, the fixture is rewritten from the present output and the comparison
  // below then passes by construction, so look at the changed events before keeping them. The
  // temporary stream closes at the end of the statement, which lets the reader see the full text.
  if (std::getenv("ZARVO_WRITE_GOLDEN")) std::ofstream(path) << text.str();
  std::ifstream in(path);
  ASSERT_TRUE(in) << path;
  std::stringstream stored;
  stored << in.rdbuf();
  EXPECT_EQ(text.str(), stored.str());
}

// ---- stored values beyond the window's ranges ---------------------------------------------

TEST(ComposeStored, StepCountsBeyondTheWindowAreHeldToItsRange) {
  // Negative counts compose nothing and large ones stop at 4096 steps.
  struct {
    int32_t Stored;
    size_t Notes;
  } rows[] = {{INT32_MIN, 0}, {-1, 0}, {INT32_MAX, 4096}};
  for (const auto& r : rows) {
    TComposer c;
    c.Part().StepCount = r.Stored;
    c.Part().StepLength = 8;  // 10 ticks
    EXPECT_EQ(c.Notes(5).size(), r.Notes) << r.Stored;
    EXPECT_EQ(c.Part().StepCount, r.Stored) << "the stored value is kept";
  }
}

TEST(ComposeStored, ChordIndexesBeyondTheTableUseItsLastEntry) {
  TComposer a, b;
  a.Part().ChordIndex = 30000;
  a.Part().StrumChord = 255;
  // ChordIndex counts from 0, StrumChord from 1 with 0 for none, so the last entry is size() - 1
  // for the one and size() for the other.
  b.Part().ChordIndex = static_cast<int16_t>(ChordTable.size() - 1);
  b.Part().StrumChord = static_cast<uint8_t>(ChordTable.size());
  EXPECT_EQ(a.Run(8), b.Run(8));
  EXPECT_GT(OfType(a.Run(8), midi::kNoteOn).size(), 16u) << "the strums sound";
}

TEST(ComposeStored, EmptyGrooveComposesANewRhythm) {
  TComposer a, b;
  a.UseGroove = true;  // no items
  // Equal events for equal seeds also mean that an empty groove takes no random draws of its own.
  EXPECT_EQ(a.Run(11), b.Run(11));
  EXPECT_EQ(OfType(a.Run(11), midi::kNoteOn).size(), 16u);
}

TEST(ComposeStored, NegativeStrumSpacingStaysAtOrAfterTheClipStart) {
  TComposer c;
  c.Part().StrumChord = 2;
  c.Part().StrumChance = 100;
  c.Part().StrumItems = 3;
  // A negative spacing puts strummed notes ahead of their step. The first step starts at tick 0,
  // so its strums would get negative times if they were not held.
  c.Part().StrumSpace = -100;
  c.Part().StrumSpaceRange = 0;
  const auto notes = c.Notes(3);
  ASSERT_GT(notes.size(), 16u);
  for (const TEv& e : c.Run(3)) EXPECT_GE(e.Time, 0);
}

TEST(ComposeStored, GrooveValuesFromAFileAreBounded) {
  TComposer c;
  c.UseGroove = true;
  c.Part().AllowOverlap = true;
  c.Lane(0).CCKind = 3, c.Lane(0).StepMode = 0, c.Lane(0).CCChance = 100, c.Lane(0).LenAmount = 100;
  c.Lane(0).LenRange = 0;
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // A length of 3e9 steps does not fit a 32-bit tick count, and converting NaN or infinity to an
  // integer is undefined in C++, so these values have to be bounded before they become ticks.
  c.Groove.Items = {GrooveItem(false, false, 3e9f, nan, 100), GrooveItem(false, false, nan, -inf, 100),
                    GrooveItem(false, false, -5, inf, 100)};
  const auto events = c.Run(4);
  ASSERT_EQ(OfType(events, midi::kNoteOn).size(), 16u);
  for (const TEv& e : events) EXPECT_GE(e.Time, 0);
  // The longest note lasts 64 whole notes at most, so its curve is bounded too.
  EXPECT_LE(events.size(), 2 * 16 + 16 * (256 * 120 / 4 + 1));
}

// The settings file's values: CC precision 0 and -1 (255 as stored), 32767 repeats.
TEST(ComposeStored, SettingsFileValuesBeyondTheWindowFinish) {
  char tmpl[] = "/tmp/zarvo-compose-ini-XXXXXX";
  const std::string dir = ::mkdtemp(tmpl);
  // The rows show precision held to 1 to 24 and repeats to 128: 0 writes 1 tick apart, -1 is
  // stored as 255 and writes 24 apart, and 32767 repeats of 16 steps give 2048 notes.
  struct {
    int Precision, Repeats;
    int32_t Spacing;
    size_t Notes;
  } rows[] = {{0, 1, 1, 16}, {-1, 1, 24, 16}, {4, 32767, 4, 128 * 16}};
  for (const auto& r : rows) {
    OpenGlobalIni(dir + "/Zarvo_L.ini");
    WriteGlobalInt("SEQUENCERCOMPOSE", "GCCPRECISION", r.Precision);
    WriteGlobalInt("SEQUENCERCOMPOSE", "GREPEAT", r.Repeats);
    {
      if (ChordTable.empty()) BuildChordTable();
      // Built after the two values are written, as nothing else hands them over, and destroyed
      // before the settings file is closed.
      TComposeParts parts("");
      TComposePart& p = *parts.AddPart();
      p.AllowOverlap = true;
      p.LenPercent = 100, p.LenRange = 0;
      // A note of 120 ticks has room for a second write even at the widest spacing of 24.
      p.StepLength = 2;  // quarter notes: 120 ticks
      p.Lanes[0].CCKind = 3, p.Lanes[0].CCMode = 3, p.Lanes[0].StepMode = 0, p.Lanes[0].CCChance = 100;
      p.Lanes[0].LenAmount = 100, p.Lanes[0].LenRange = 0;
      TPattern pattern;
      TComposeOptions o;
      o.Seed = 6;
      ComposeIntoPattern(parts, pattern, 0, 0, nullptr, o);
      const auto events = EventsOf(pattern);
      EXPECT_EQ(OfType(events, midi::kNoteOn).size(), r.Notes) << r.Precision << " " << r.Repeats;
      const auto cc = OfType(events, midi::kControlChange);
      ASSERT_GE(cc.size(), 2u);
      EXPECT_EQ(cc[1].Time - cc[0].Time, r.Spacing) << r.Precision;
    }
    CloseGlobalIni();
  }
  std::filesystem::remove_all(dir);
}

// ---- the compose command: edit guard and one undo step ------------------------------------

class ComposeCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    if (ChordTable.empty()) BuildChordTable();
    char tmpl[] = "/tmp/zarvo-compose-undo-XXXXXX";
    Dir = ::mkdtemp(tmpl);
    Song.Seq->UndoManager->SetFolder(Dir);
    Track = Song.AddTrack(TTrackType{}, 1, 5);
    // Pitches 40 and 41 lie below the composed range of 60 to 72, so old notes can be told from
    // new ones.
    Song.AddClip(Track, 960, {{0, 40, 90, 48}, {96, 41, 90, 48}});
    Parts.AddPart();
    Parts.Part(0)->Lanes[0].CCKind = 3;
    Parts.Part(0)->Lanes[0].StepMode = 0;
    Options = ComposeOptionsOf(*Song.Seq);
    Options.Seed = 42;
  }
  void TearDown() override {
    // The undo steps are dropped before the folder given to them is removed.
    Song.Seq->UndoManager->Clear();
    std::filesystem::remove_all(Dir);
  }
  // The song is read anew by undo and redo: the clip is looked up each time.
  TTrackClip* Clip(int track = 0) { return Song.Seq->Tracks->GetTrack(track)->ClipList.GetClip(0); }
  // Saves the entire song to memory, so comparing the bytes also finds changes outside the clip.
  std::vector<uint8_t> SongBytes() {
    TMemoryStream m;
    SaveWholeSequence(*Song.Seq->TrackMaster, *Song.Seq, m);
    return m.Bytes();
  }
  TSongHarness Song;
  std::string Dir;
  TSequencerTrack* Track = nullptr;
  TComposeParts Parts{""};
  TComposeOptions Options;
};

TEST_F(ComposeCommand, UndoGivesTheOldPatternAndRedoTheSameNewEvents) {
  const auto before = SongBytes();
  const auto oldEvents = EventsOf(*Clip()->Pattern);
  ASSERT_TRUE(ComposeClipCommand(*Song.Seq, Parts, Clip(), "", Options));
  const auto composed = EventsOf(*Clip()->Pattern);
  ASSERT_EQ(OfType(composed, midi::kNoteOn).size(), 16u);
  EXPECT_EQ(Clip()->Pattern->GetEvent(0)->Channel, 5) << "the track's channel";
  ASSERT_EQ(Song.Seq->UndoManager->Count(), 1);
  EXPECT_EQ(Song.Seq->UndoManager->GetStep(0)->Caption, "Compose Clip");

  ASSERT_TRUE(Song.Seq->Undo());
  EXPECT_EQ(EventsOf(*Clip()->Pattern), oldEvents);
  EXPECT_EQ(SongBytes(), before);
  ASSERT_TRUE(Song.Seq->Redo());
  // Redo has to bring back these very events, not a fresh draw.
  EXPECT_EQ(EventsOf(*Clip()->Pattern), composed);
  EXPECT_EQ(Parts.LastGroove.Count(), 16);
}

// Composing while the song plays: what plays afterwards is the new pattern.
TEST_F(ComposeCommand, ThePlayingSongGoesOnWithTheComposedNotes) {
  ASSERT_TRUE(Song.Play());
  Song.Synth.Render(3500, Song.Engine);  // 840 ticks: the clip starts at 960
  ASSERT_TRUE(ComposeClipCommand(*Song.Seq, Parts, Clip(), "", Options));
  EXPECT_TRUE(Song.Seq->Playing.load());
  Song.Engine.Sent.clear();
  // At the rate of the first call this is 624 ticks more, up to 1464, which covers the clip from
  // 960 to 1440.
  Song.Synth.Render(2600, Song.Engine);
  // 0x90 is note-on and the low digit is the track's channel, 5. The old pattern would send two
  // notes here, both below 60.
  const auto ons = Song.Engine.WithStatus(0x95);
  ASSERT_EQ(ons.size(), 16u);
  for (const auto& m : ons) {
    EXPECT_GE(m.Data1(), 60);
    EXPECT_LE(m.Data1(), 72);
  }
}

TEST_F(ComposeCommand, RefusalsLeaveTheSongAndTheHistoryAlone) {
  const auto before = SongBytes();
  // Nothing has been composed yet, so LastGroove is empty and the source "last" is refused just
  // like a missing file or clip.
  struct {
    std::string Source;
    bool WithClip;
    const char* Message;
  } rows[] = {{"", false, kClipNotAssignedMessage},
              {"last", true, kEmptyLastGrooveMessage},
              {Dir + "/missing.cgv", true, kEmptyGroovePresetMessage}};
  for (const auto& r : rows) {
    Song.Ui->Clear();
    EXPECT_FALSE(ComposeClipCommand(*Song.Seq, Parts, r.WithClip ? Clip() : nullptr, r.Source, Options));
    // Comparing the full list demands exactly one message, which is why the recorded calls are
    // cleared for each row.
    EXPECT_EQ(Song.Ui->Texts(HeadlessUiServices::TCallKind::Info), std::vector<std::string>{r.Message});
    EXPECT_EQ(Song.Seq->UndoManager->Count(), 0);
    EXPECT_EQ(SongBytes(), before);
  }
}

TEST_F(ComposeCommand, PreviousGrooveGivesASecondClipTheSameRhythm) {
  Parts.Part(0)->OffChance = 25;
  Parts.Part(0)->HumanizeChance = 100;
  ASSERT_TRUE(ComposeClipCommand(*Song.Seq, Parts, Clip(), "", Options));
  const auto first = OfType(EventsOf(*Clip()->Pattern), midi::kNoteOn);
  Song.AddClip(Song.AddTrack(TTrackType{}, 1, 1), 0, {});
  TTrackClip* second = Clip(1);
  Parts.Part(0)->RootKey = 36;
  // With the old seed, equal times could come from equal draws; a new one leaves the groove as
  // their source.
  Options.Seed = 43;
  ASSERT_TRUE(ComposeClipCommand(*Song.Seq, Parts, second, "last", Options));
  const auto counter = OfType(EventsOf(*second->Pattern), midi::kNoteOn);
  ASSERT_EQ(counter.size(), first.size());
  for (size_t k = 0; k < first.size(); ++k) {
    EXPECT_EQ(counter[k].Time, first[k].Time);
    // Root key 36 keeps the second clip below 60, the lowest pitch a default part gives, so only
    // the rhythm is shared.
    EXPECT_LT(counter[k].Data1, 60);
  }
  EXPECT_EQ(Song.Seq->UndoManager->Count(), 2);
}

}  // namespace
