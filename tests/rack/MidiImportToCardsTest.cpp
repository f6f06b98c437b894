// Putting an imported MIDI song on the rack's own cards.
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include "SynthTestSupport.h"
#include "cards/support/GMRenderSupport.h"
#include "cards/instruments/InstrSamplerCard1.h"
#include "cards/instruments/MusicThrummer.h"
#include "cards/voices/MIDIMultiChannelSynth.h"
#include "rack/MidiImportToCards.h"
#include "sampler/SamplerEngine.h"
#include "sequencer/SeqTestSupport.h"

namespace {

// Builds a small song on MIDI ports, converts it to rack cards and checks which cards exist, how
// they are wired and where the tracks now point. The fixture links song, rack and sampler engine
// to one another, and the tests enter through the dialog, the plain conversion or the two GM card
// helpers. The conversion has to leave the audio lock free, which a second thread checks. Later
// tests follow controllers, starting programs and voice counts through the conversion, and two
// render the result to hear it.
bool LockFreeForOthers() {
  return std::async(std::launch::async, [] {
           // Holds are counted per thread, so a try from the test's own thread could succeed while
           // it still had the lock. The helper thread gives back what it took.
           if (!TryEnterAudioLock()) return false;
           LeaveAudioLock();
           return true;
         }).get();
}

int32_t OutputWires(const TDSPPLuginX* card) {
  int32_t n = 0;
  // An empty output entry counts as no wires.
  for (const auto& p : card->AudioOutputs) n += p ? p->WireCount : 0;
  return n;
}

// The using lines make the base's members public, because the table's Prepare and Check functions
// reach them from outside through a reference to the fixture.
class MidiToCardsTest : public RackTest {
 public:
  using RackTest::Add;
  using RackTest::Rack;
  void SetUp() override {
    RackTest::SetUp();
    if (!std::filesystem::exists(kTimGM)) GTEST_SKIP() << "TimGM6mb (scripts/setup) is needed";
    Song = std::make_unique<TSongHarness>();
    Song->Seq->Synth = Rack.get();
    Rack->SetSequencer(Song->Seq.get());
    Engine = std::make_unique<TSamplerEngine>();
    Rack->SetSamplerEngine(Engine.get());
    Engine->SetSynth(Rack.get());
  }
  // Undoes the links before the objects go. The engine lets go of the rack and the rack of the
  // sequencer, then the song is freed, then the base cleans up the rack. The engine is freed last
  // because the rack was given its pointer and is not told to drop it. The null checks cover a
  // SetUp that skipped before song and engine were made.
  void TearDown() override {
    InstallMidiToCardsDialog(nullptr);
    if (Engine) Engine->SetSynth(nullptr);
    if (Rack) Rack->SetSequencer(nullptr);
    Song.reset();
    RackTest::TearDown();
    Engine.reset();
  }
  // A track on MIDI port 1 with one note (none when blank).
  TSequencerTrack* AddTrack(int16_t channel, const std::string& name = "", bool blank = false) {
    TSequencerTrack* t = Song->AddTrack(ttMidi, 1, channel);
    t->Name = name;
    // Time 0, key 60, velocity 100, length 120.
    if (!blank) Song->AddClip(t, 0, {{0, 60, 100, 120}});
    return t;
  }
  // Returns the slots in rack order; the mode 1 case relies on this to pair the first card with
  // the first track.
  std::vector<TSynthCardSlot*> SlotsOf(const std::string& module) {
    std::vector<TSynthCardSlot*> out;
    for (int32_t i = 0; i < Rack->CardCount(); ++i)
      if (Rack->SlotAt(i).ModuleName == module) out.push_back(&Rack->SlotAt(i));
    return out;
  }
  std::unique_ptr<TSongHarness> Song;
  std::unique_ptr<TSamplerEngine> Engine;
};

// Sets the mode and the SoundFont and leaves the other options at their defaults, which include
// connecting new cards and skipping blank tracks.
TMidiToCardsOptions Answer(int32_t how) {
  TMidiToCardsOptions o;
  o.How = how;
  o.InstrBank = kTimGM;
  return o;
}

struct TCase {
  const char* Name;
  bool Ok;                           // the dialog's OK
  TMidiToCardsOptions Options;
  std::function<void(MidiToCardsTest&)> Prepare;
  // Runs after the import; Prepare runs before it, on a fresh rack and song.
  std::function<void(MidiToCardsTest&)> Check;
};

TEST_F(MidiToCardsTest, DialogAnswersTable) {
  const std::vector<TCase> cases = {
      {"cancel changes nothing", false, Answer(0),
       [](MidiToCardsTest& t) {
         t.AddTrack(0);
         t.AddTrack(1);
       },
       [](MidiToCardsTest& t) {
         EXPECT_EQ(t.Rack->CardCount(), 1);  // the master only
         EXPECT_EQ(t.Engine->Banks.Count(), 0);
         for (int i = 0; i < 2; ++i) {
           // Type and port are both looked at, because a conversion changes the two together.
           EXPECT_EQ(t.Song->Seq->Tracks->GetTrack(i)->TrackType, ttMidi);
           EXPECT_EQ(t.Song->Seq->Tracks->GetTrack(i)->Port, 1);
         }
       }},
      {"mode 2 changes nothing", true, Answer(2),
       [](MidiToCardsTest& t) { t.AddTrack(0); },
       [](MidiToCardsTest& t) {
         EXPECT_EQ(t.Rack->CardCount(), 1);
         EXPECT_EQ(t.Engine->Banks.Count(), 0);
         EXPECT_EQ(t.Song->Seq->Tracks->GetTrack(0)->TrackType, ttMidi);
       }},
      {"mode 0: three tracks, one connected card", true, Answer(0),
       [](MidiToCardsTest& t) {
         t.AddTrack(0);
         t.AddTrack(1);
         // Channels count from 0 here, so 9 is MIDI channel 10, the drum channel.
         t.AddTrack(9);
       },
       [](MidiToCardsTest& t) {
         auto gm = t.SlotsOf(kMusicThrummerModuleId);
         ASSERT_EQ(gm.size(), 1u);
         EXPECT_EQ(gm[0]->PanelLeft, 1);
         EXPECT_EQ(gm[0]->PanelTop, 1);
         EXPECT_EQ(OutputWires(gm[0]->Card()), 1);
         ASSERT_NE(t.Engine->Banks.FindById(0), nullptr);
         for (int i = 0; i < 3; ++i) {
           TSequencerTrack* tr = t.Song->Seq->Tracks->GetTrack(i);
           EXPECT_EQ(tr->TrackType, ttSynth);
           // After a conversion Port holds the id of a card and no longer a MIDI port number, and
           // OutputCard points at the link inside that card's slot.
           EXPECT_EQ(tr->Port, gm[0]->Id);
           EXPECT_EQ(tr->OutputCard, &gm[0]->Link);
         }
       }},
      {"mode 0 reuses the card already loaded and connects nothing", true,
       [] {
         TMidiToCardsOptions o = Answer(0);
         o.NoRecreateMT = true;
         return o;
       }(),
       [](MidiToCardsTest& t) {
         t.Add(kMusicThrummerModuleId);  // not wired
         t.AddTrack(0);
         t.AddTrack(1);
       },
       [](MidiToCardsTest& t) {
         auto gm = t.SlotsOf(kMusicThrummerModuleId);
         ASSERT_EQ(gm.size(), 1u);
         // A reused card keeps the wiring it was found with, here none, although the default
         // options would connect a new one.
         EXPECT_EQ(OutputWires(gm[0]->Card()), 0);
         for (int i = 0; i < 2; ++i) EXPECT_EQ(t.Song->Seq->Tracks->GetTrack(i)->Port, gm[0]->Id);
       }},
      {"mode 1: seven cards in two columns", true, Answer(1),
       [](MidiToCardsTest& t) {
         for (int i = 0; i < 7; ++i) t.AddTrack(static_cast<int16_t>(i), i == 2 ? "  Bass  " : "");
       },
       [](MidiToCardsTest& t) {
         auto cards = t.SlotsOf(kSamplerCardModuleId);
         ASSERT_EQ(cards.size(), 7u);
         // Six cards fill a column in steps of 100: the sixth sits at 1 + 5 * 100 = 501, and the
         // seventh starts again at the top, one column to the right at 101.
         const int32_t tops[] = {1, 101, 201, 301, 401, 501, 1};
         for (size_t i = 0; i < 7; ++i) {
           EXPECT_EQ(cards[i]->PanelTop, tops[i]) << i;
           EXPECT_EQ(cards[i]->PanelLeft, i < 6 ? 1 : 101) << i;
           EXPECT_EQ(OutputWires(cards[i]->Card()), 1) << i;
           // Cards are made in track order, one for each track.
           EXPECT_EQ(t.Song->Seq->Tracks->GetTrack(static_cast<int>(i))->Port, cards[i]->Id);
         }
         // A card is named after its track (trimmed), or "Track-" and the track's index.
         for (int i = 0; i < 7; ++i) {
           TSequencerTrack* tr = t.Song->Seq->Tracks->GetTrack(i);
           EXPECT_EQ(t.Rack->SlotById(tr->Port)->Caption,
                     tr->MIDIChannel == 2 ? std::string("Bass") : "Track-" + std::to_string(i));
         }
       }},
      {"mode 1: the track on channel 10 gets a percussion card", true, Answer(1),
       [](MidiToCardsTest& t) {
         t.AddTrack(0);
         t.AddTrack(9);
       },
       [](MidiToCardsTest& t) {
         ASSERT_EQ(t.SlotsOf(kSamplerCardModuleId).size(), 2u);
         for (int i = 0; i < 2; ++i) {
           TSequencerTrack* tr = t.Song->Seq->Tracks->GetTrack(i);
           // The parameter is a float used as a switch.
           EXPECT_EQ(t.Rack->CardObject(tr->Port)->GetParamValue(smpcard1::kPercussion),
                     tr->MIDIChannel == 9 ? 1.0f : 0.0f);
         }
       }},
      {"blank tracks are skipped unless included", true, Answer(1),
       [](MidiToCardsTest& t) {
         // The third argument leaves the track without a clip, which is what makes it blank.
         t.AddTrack(0, "", true);
         t.AddTrack(1);
       },
       [](MidiToCardsTest& t) {
         EXPECT_EQ(t.SlotsOf(kSamplerCardModuleId).size(), 1u);
         for (int i = 0; i < 2; ++i) {
           TSequencerTrack* tr = t.Song->Seq->Tracks->GetTrack(i);
           // The skipped track keeps its MIDI port type and is not pointed at a card.
           EXPECT_EQ(tr->TrackType, tr->MIDIChannel == 0 ? ttMidi : ttSynth);
         }
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The framework calls SetUp once per test, so each row rebuilds the fixture by hand. The pair
    // stays balanced: this ends the previous set-up, and the framework's own TearDown ends the
    // last one.
    TearDown();
    SetUp();
    c.Prepare(*this);
    THeadlessMidiToCardsDialog dialog;
    dialog.Answer = c.Ok;
    dialog.Preset = c.Options;
    // Only a pointer is handed over to a dialog that lives for one row; the next TearDown takes it
    // out before another import can run.
    InstallMidiToCardsDialog(&dialog);
    ImportMidiToMultiCard(*Song->Seq, *Rack, Engine.get());
    // The dialog is asked exactly once, whether the answer is OK or Cancel.
    EXPECT_EQ(dialog.Calls, 1);
    // Balanced: not held, free for other threads, and this thread's count is back at zero.
    EXPECT_FALSE(AudioLockHeldByThisThread());
    EXPECT_TRUE(LockFreeForOthers());
    {
      TAudioLockGuard once;
      EXPECT_TRUE(AudioLockHeldByThisThread());
    }
    c.Check(*this);
  }
}

TEST_F(MidiToCardsTest, SystemControllersGoAndOthersStay) {
  TSequencerTrack* t = AddTrack(0);
  TPattern* p = t->ClipList.GetClip(0)->Pattern;
  // 120 to 123 are the channel mode messages all sound off, reset all controllers, local control
  // and all notes off. 7 (volume) and 64 (sustain) belong to the music and must survive.
  for (int cc : {7, 120, 121, 122, 123, 64}) {
    TEventRecord* e = NewEvent();
    e->Time = 10;
    e->EventType = midi::kControlChange;
    e->Data1 = cc;
    p->AddSorted(e);
  }
  TMidiToCardsOptions o = GmCardOptions(kTimGM);
  ConvertMidiTracksToCards(*Song->Seq, *Rack, Engine.get(), o);
  std::vector<int> left;
  for (int i = 0; i < p->Count(); ++i)
    if (p->GetEvent(i)->EventType == midi::kControlChange) left.push_back(p->GetEvent(i)->Data1);
  // The comparison includes the order, so the removal must not shuffle the events that stay.
  EXPECT_EQ(left, (std::vector<int>{7, 64}));
}

// A track on channel 3 that starts on program 24 before its first
// note and changes to program 40 later: the two options decide where the
// starting program lives after the conversion.
TEST_F(MidiToCardsTest, StartingProgramGoesIntoTheCardAndLeavesTheTrackWhenAsked) {
  struct TCase {
    int32_t How;
    bool Search, Remove;
    int32_t CardProgram;  // the program the card holds for the track
    // In time order, so {40} means that the first change was taken out and the later one kept.
    std::vector<int> Programs;  // the program changes left in the clip
    int16_t TrackPatch;
  };
  const TCase cases[] = {
      {0, false, false, 0, {24, 40}, 5},
      {0, false, true, 0, {24, 40}, 5},  // nothing searched, nothing removed
      {0, true, false, 24, {24, 40}, 24},
      {0, true, true, 24, {40}, -1},
      {1, false, false, 0, {24, 40}, 5},
      {1, true, true, 24, {40}, -1},
  };
  for (const TCase& c : cases) {
    TearDown();
    SetUp();
    TSequencerTrack* t = AddTrack(2, "Strings", true);
    // A value that neither program uses, so the check at the end can tell an untouched patch (5)
    // from a found one (24) and a cleared one (-1).
    t->Patch = 5;
    Song->AddClip(t, 0, {{10, 60, 100, 120}, {600, 62, 100, 120}});
    TPattern* p = t->ClipList.GetClip(0)->Pattern;
    // The program at 0 comes before the first note at 10, which makes it the starting one. The
    // program at 480 falls between the notes at 10 and 600, so it is a change within the song and
    // must stay in the clip.
    for (auto [time, program] : {std::pair{0, 24}, std::pair{480, 40}}) {
      TEventRecord* e = NewEvent();
      e->Time = time;
      e->EventType = midi::kProgramChange;
      e->Channel = 2;
      e->Data1 = 0;  // bank
      e->Data2 = program;
      p->AddSorted(e);
    }
    TMidiToCardsOptions o = Answer(c.How);
    o.SearchPatches = c.Search;
    o.RemoveProgramChange = c.Remove;
    ConvertMidiTracksToCards(*Song->Seq, *Rack, Engine.get(), o);
    ASSERT_NE(t->OutputCard, nullptr) << c.How;
    TDSPPLuginX* card = Rack->CardObject(t->OutputCard->CardId());
    // The GM card keeps a patch per channel, so the track's own channel 2 picks the parameter. A
    // sampler card serves one track and has a single instrument parameter.
    if (c.How == 0)
      EXPECT_EQ(card->GetParamInt(TMusicThrummer::ChannelParam(2, kChPatch)), c.CardProgram);
    else
      EXPECT_EQ(card->GetParamInt(smpcard1::kInstrument), c.CardProgram);
    std::vector<int> left;
    for (int i = 0; i < p->Count(); ++i)
      if (p->GetEvent(i)->EventType == midi::kProgramChange) left.push_back(p->GetEvent(i)->Data2);
    EXPECT_EQ(left, c.Programs) << c.How << c.Search << c.Remove;
    EXPECT_EQ(t->Patch, c.TrackPatch) << c.How << c.Search << c.Remove;
  }
}

TEST_F(MidiToCardsTest, TheSongPlaysOnTheGmCard) {
  // The batch answer: rack cleared, the SoundFont as bank 0, the card on the master.
  Add(kTestInstrumentId);
  TSequencerTrack* piano = AddTrack(0);
  TSequencerTrack* drums = AddTrack(9);
  Song->AddClip(drums, 0, {{0, 38, 110, 120}});
  PutTracksOnGmCard(*Song->Seq, *Rack, Engine.get(), kTimGM);
  EXPECT_TRUE(SlotsOf(kTestInstrumentId).empty());
  ASSERT_EQ(SlotsOf(kMusicThrummerModuleId).size(), 1u);
  // Both tracks share one card; the channel tells piano from drums.
  EXPECT_EQ(piano->OutputCard, drums->OutputCard);
  EXPECT_TRUE(LockFreeForOthers());
  Song->Seq->RemoveClock();
  Song->Seq->InstallClock();
  ASSERT_TRUE(Song->Seq->Play());
  std::vector<float> out;
  Render(400, &out);
  Song->Seq->Stop();
  EXPECT_GT(Rms(LeftOf(out), 0, out.size() / 2), 1e-3);
}

// The GM card a conversion makes holds every note the song sounds at once,
// releases counted, and never fewer than 256 voices; one added by hand keeps
// its own pool.
TEST_F(MidiToCardsTest, TheMadeGmCardHasTheVoicesTheSongNeeds) {
  const int32_t byHand = Add(kMusicThrummerModuleId);
  const auto pool = [](const TDSPPLuginX* card) {
    // The reference cast throws for a card of another type, so a wrong card fails the test and is
    // not misread.
    return static_cast<int32_t>(dynamic_cast<const TMIDIMultiChannelSynth&>(*card).Voices.size());
  };
  EXPECT_EQ(pool(Rack->CardObject(byHand)), 49);
  TSequencerTrack* t = AddTrack(0);
  // The single note needs far fewer voices than the floor, so the floor is the answer.
  EXPECT_EQ(SongVoiceNeed(*Song->Seq), kSongVoicesFloor);
  // 300 notes struck together, then one as they end: their releases still sound.
  TPattern* p = t->ClipList.GetClip(0)->Pattern;
  // Starts at 1 because AddTrack has already put one note in the clip: 1 + 299 = 300.
  for (int32_t n = 1; n < 300; ++n) {
    TEventRecord* e = NewEvent();
    e->EventType = midi::kNoteOn;
    // Keys run from 20 to 119 and repeat after 100 notes, so a key struck several times has to
    // count once per strike.
    e->Data1 = 20 + n % 100;
    e->Data2 = 90;
    e->Length = 120;
    p->AddSorted(e);
  }
  Song->AddClip(t, 121, {{0, 60, 100, 10}});
  // The late note starts at 121, after the others have ended at 120. Counting held notes alone
  // would give 300; with the releases it is 300 + 1 = 301, which is above the floor.
  EXPECT_EQ(SongVoiceNeed(*Song->Seq), 301);
  PutTracksOnGmCard(*Song->Seq, *Rack, Engine.get(), kTimGM);
  ASSERT_NE(t->OutputCard, nullptr);
  EXPECT_EQ(pool(Rack->CardObject(t->OutputCard->CardId())), 301);
}

// A project whose tracks all play on MIDI ports (a converted MIDI file) is
// heard through one GM card; the rest of the rack stays, and the master's
// watch tells silence from sound.
TEST_F(MidiToCardsTest, PortOnlySongPlaysThroughAGmCardAndKeepsTheRack) {
  const int32_t kept = Add(kTestInstrumentId);
  TSequencerTrack* piano = AddTrack(0);
  TSequencerTrack* drums = AddTrack(9);
  Song->AddClip(drums, 0, {{0, 38, 110, 120}});
  {
    // This watch lives in its own block, so it covers just the time before the conversion, when no
    // track reaches a card.
    TMasterSilenceWatch watch(*Rack);
    Render(50);
    EXPECT_TRUE(watch.Silent());
    EXPECT_NE(watch.Warning("x.wav").find("x.wav is silent throughout"), std::string::npos);
  }
  const std::string said = PlayPortTracksOnGmCard(*Song->Seq, *Rack, Engine.get(), kTimGM);
  EXPECT_NE(said.find("the 2 tracks on MIDI ports"), std::string::npos) << said;
  EXPECT_NE(said.find(kTimGM), std::string::npos) << said;
  EXPECT_EQ(piano->TrackType, ttSynth);
  ASSERT_NE(piano->OutputCard, nullptr);
  EXPECT_EQ(piano->OutputCard, drums->OutputCard);
  // This is the difference from PutTracksOnGmCard, which clears the rack first.
  EXPECT_NE(Rack->CardObject(kept), nullptr);
  EXPECT_EQ(SlotsOf(kMusicThrummerModuleId).size(), 1u);
  EXPECT_TRUE(Engine->Banks.IsBankNumberUsed(0));
  EXPECT_TRUE(LockFreeForOthers());
  // Once a track reaches a card there is nothing left to do.
  EXPECT_EQ(PlayPortTracksOnGmCard(*Song->Seq, *Rack, Engine.get(), kTimGM), "");
  EXPECT_EQ(SlotsOf(kMusicThrummerModuleId).size(), 1u);

  // A new watch, so the silence rendered earlier has no part in its verdict.
  TMasterSilenceWatch watch(*Rack);
  Song->Seq->RemoveClock();
  Song->Seq->InstallClock();
  ASSERT_TRUE(Song->Seq->Play());
  Render(400);
  Song->Seq->Stop();
  EXPECT_FALSE(watch.Silent());
  // An empty text means that there is nothing to warn about.
  EXPECT_EQ(watch.Warning("x.wav"), "");
}

}  // namespace
