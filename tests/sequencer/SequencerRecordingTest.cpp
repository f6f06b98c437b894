// Recording, count-in, incoming and outgoing MIDI sync, live MIDI input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <chrono>
#include <filesystem>
#include <cstring>
#include <functional>
#include <thread>

#include "arrangement/TrackMaster.h"
#include "audio/Recorders.h"
#include "song/SongAudioPool.h"
#include "base/Streams.h"
#include "base/UndoManager.h"
#include "engine/EngineClient.h"
#include "song/RecordSettings.h"
#include "song/TrackAudioInput.h"
#include "song/TrackClipList.h"
#include "song/Pattern.h"
#include "SeqTestSupport.h"

namespace {

// Headless services whose message processing runs the test's pump: the modal
// waits (count-in, wait for the master) call it as the windows process events.
class TSequencerRecordingPumpUi : public HeadlessUiServices {
 public:
  // While this is empty, ProcessMessages does nothing, so song time stands still during a modal
  // wait unless a test sets it.
  std::function<void()> Pump;
  void ProcessMessages() override {
    if (Pump) Pump();
  }
};

// Fixture for every test here. Its helpers and members are public because the listed cases run as
// free lambdas that receive the fixture by reference.
class SequencerRecording : public ::testing::Test {
 public:
  void SetUp() override {
    // mkdtemp writes the unique suffix into this buffer, so it has to be a writable array and not
    // a string literal.
    char tmpl[] = "/tmp/zarvo-seqrec-XXXXXX";
    Dir = ::mkdtemp(tmpl);
    S.Seq->UndoManager->SetFolder(Dir);
    InstallUiServices(&Ui);
  }
  void TearDown() override {
    // Ui is declared after S and so is destroyed before it. The harness's own services go back in
    // first, so the Stop below and the teardown of S do not reach a dead object.
    InstallUiServices(&*S.Ui);
    S.Seq->Stop();
    // The undo manager was pointed at Dir, so its steps are dropped while the folder still exists.
    S.Seq->UndoManager->Clear();
    std::filesystem::remove_all(Dir);
  }
  TSequencer& Seq() { return *S.Seq; }
  // Clock source 1 makes Play and Record wait for an external master. A test has to deliver the
  // start from Ui.Pump, cancel the wait, or expect a refusal.
  void SyncMode1() { Seq().ProjectSettings.SetByte(psClockSource, 1); }
  // Renders ms slices of 1 ms through the clock hook.
  void Render(int ms) { S.Synth.Render(ms, S.Engine); }
  // Stamps the event with the song's present tick, counted from the start of the song. Build it
  // after the Render that leads up to it, or it carries an earlier time.
  TEventRecord Event(uint8_t kind, int d1, int d2, int channel = 0) {
    TEventRecord e;
    e.EventType = kind;
    e.Data1 = d1;
    e.Data2 = d2;
    e.Channel = static_cast<int16_t>(channel);
    e.Time = Seq().PlayPosition->Ticks;
    return e;
  }
  // Event times are relative to the clip, so callers add PatternStart to get song ticks. A null
  // clip or one without a pattern gives an empty list. The pointers go stale once the pattern
  // changes or is freed.
  std::vector<const TEventRecord*> Events(TTrackClip* clip) {
    std::vector<const TEventRecord*> out;
    for (int i = 0; clip && clip->Pattern && i < clip->Pattern->Count(); ++i) out.push_back(clip->Pattern->GetEvent(i));
    return out;
  }
  // The visible clips of a track that have a pattern (takes included).
  std::vector<TTrackClip*> VisibleClips(TSequencerTrack* t) {
    // Hidden clips are left out, because recording keeps hidden spare takes beside the real one
    // while it runs.
    std::vector<TTrackClip*> out;
    for (int i = 0; i < t->ClipList.Count(); ++i)
      if (TTrackClip* c = t->ClipList.GetClip(i); c && c->Visible) out.push_back(c);
    return out;
  }

  // Keep S first: members are destroyed in reverse order, so the sequencer outlives the services
  // and the folder name.
  TSongHarness S;
  TSequencerRecordingPumpUi Ui;
  std::string Dir;
};

// ---- the listed cases ----------------------------------------------------------------------

struct TRecordingCase {
  // Becomes the suffix of the gtest name, so it must be unique in the table and made of letters,
  // digits or underscores.
  const char* Name;
  // Returns void, which the ASSERT macros need. A failed ASSERT leaves just the lambda, and that
  // is enough because Behaves does nothing after the call.
  std::function<void(SequencerRecording&)> Check;
};

class SequencerRecordingCases : public SequencerRecording, public ::testing::WithParamInterface<TRecordingCase> {};

TEST_P(SequencerRecordingCases, Behaves) { GetParam().Check(*this); }

const TRecordingCase kSequencerRecordingCases[] = {
    {"CountInFromTick90EndsAfter450IdleTicks",
     [](SequencerRecording& f) {
       // Tick 90 lies inside a beat of 120 ticks. The count-in takes that phase in place of its
       // first full beat: 3 * 120 + 90 = 450, where a start on a beat would give 4 * 120 = 480.
       f.Seq().SetPosition(false, 90);
       // CountIn blocks until enough idle ticks have passed, and they pass only when something
       // renders. Each message pass therefore advances the clock by 4 ms.
       f.Ui.Pump = [&] { f.Render(4); };
       ASSERT_TRUE(f.Seq().CountIn(4));
       // Three full beats plus the phase, within one pump of slices (4 ms < 1 tick).
       EXPECT_GE(f.Seq().PlayPosition->IdleTicks, 450);
       EXPECT_LE(f.Seq().PlayPosition->IdleTicks, 451);
       EXPECT_EQ(f.Seq().CountingIn, 0);
       EXPECT_EQ(f.Ui.Texts(HeadlessUiServices::TCallKind::SetProgress).back(), "100|Counting in beats 4");
     }},
    {"CountInOfOneBeatCountsTwo",
     [](SequencerRecording& f) {
       f.Ui.Pump = [&] { f.Render(4); };
       ASSERT_TRUE(f.Seq().CountIn(1));
       // A request for one beat is raised to two: 2 * 120 = 240 ticks. The extra tick in the upper
       // bound allows for the pump's 4 ms step.
       EXPECT_GE(f.Seq().PlayPosition->IdleTicks, 240);
       EXPECT_LE(f.Seq().PlayPosition->IdleTicks, 241);
     }},
    {"TwentyFourClocks20MsApartMoveOneQuarterAt125Bpm",
     [](SequencerRecording& f) {
       f.S.AddTrack(ttMidi, 1, 0);
       f.SyncMode1();
       // Play blocks until the master starts, so the start has to come from inside the wait. Sent
       // before Play it would not answer this wait.
       f.Ui.Pump = [&] { f.Seq().SyncStartReceived(); };
       ASSERT_TRUE(f.Seq().Play());
       EXPECT_EQ(f.Seq().SyncRunning, 1);
       // MIDI sends 24 clocks per quarter, so each one moves the song 120 / 24 = 5 ticks and 24 of
       // them move it 120. At 20 ms apart a quarter lasts 480 ms, and 60000 / 480 = 125 BPM.
       for (int i = 0; i < 24; ++i) f.Seq().MidiClockReceived(1000u + 20u * i);
       EXPECT_EQ(f.Seq().PlayPosition->Ticks, f.Seq().TPQN);
       EXPECT_DOUBLE_EQ(f.Seq().MeasuredExternalTempo, 125.0);
     }},
    {"SongPosition16IsTick480",
     [](SequencerRecording& f) {
       f.S.AddTrack(ttMidi, 1, 0);
       f.SyncMode1();
       f.Ui.Pump = [&] {
         // Song position counts sixteenths, which are 120 / 4 = 30 ticks each, so 16 * 30 = 480.
         // It has to arrive before the continue, which starts the song from the position already
         // set.
         f.Seq().SongPositionReceived(16);
         f.Seq().SyncContinueReceived();
       };
       ASSERT_TRUE(f.Seq().Play());
       EXPECT_EQ(f.Seq().PlayPosition->Ticks, 480);
       EXPECT_EQ(f.Seq().LastSongPositionTicks, 480);
       EXPECT_EQ(f.Seq().StartPrepared, 1);
     }},
    {"OutgoingStartContinueAndSongPositionInOrder",
     [](SequencerRecording& f) {
       f.S.AddTrack(ttMidi, 1, 0);
       TProjectSettings& ps = f.Seq().ProjectSettings;
       ps.SetByte(psSendSync, 1);
       ps.SetInt16At(psSyncPort, 3);
       // Restarts the song from the given tick and returns the system messages sent on the sync
       // port. Clocks (0xF8) are filtered out because their number depends on the time rendered.
       // Each expected list covers one run, without the start or stop of the run before.
       auto syncFrom = [&](int tick) {
         f.Seq().Stop();
         f.Render(2);
         f.Seq().SetPosition(false, tick);
         f.S.Play();
         f.Render(2);
         std::vector<uint32_t> out;
         for (const TSentMidi& m : f.S.Engine.Sent)
           if (m.Port == 3 && m.Status() >= 0xF2 && m.Status() != 0xF8) out.push_back(m.Message);
         return out;
       };
       // From the top of the song a Start (0xFA) goes out; from any later tick tried here it is a
       // Continue (0xFB), since a Start would send the receiver back to the beginning.
       EXPECT_EQ(syncFrom(0), (std::vector<uint32_t>{0xFA}));
       EXPECT_EQ(syncFrom(480), (std::vector<uint32_t>{0xFB}));
       ps.SetByte(psSendSppWithDelay, 1);
       ps.SetInt16At(psSppDelay, 0);
       // The status byte is the lowest one: F2, then the low data byte 0x10 = 16 sixteenths, then
       // a high byte of 0. 480 ticks / 30 = 16. With a delay of 0 the Continue follows within the
       // same 2 ms.
       EXPECT_EQ(syncFrom(480), (std::vector<uint32_t>{0x0010F2, 0xFB}));
     }},
    {"VelocityZeroNoteOnIsRecordedAsNoteOff",
     [](SequencerRecording& f) {
       TSequencerTrack* t = f.S.AddTrack(ttMidi, 1, 0);
       // Record is a toggle: this call starts the recording and the second one below ends it and
       // leaves the take in the track.
       ASSERT_TRUE(f.Seq().Record());
       f.Render(100);
       f.Seq().MidiThru(t, f.Event(midi::kNoteOn, 60, 90));
       f.Render(250);
       // Kept in a variable because its Time is the release tick that the length is checked
       // against.
       TEventRecord off = f.Event(midi::kNoteOn, 60, 0);
       f.Seq().MidiThru(t, off);
       ASSERT_TRUE(f.Seq().Record());
       auto clips = f.VisibleClips(t);
       ASSERT_EQ(clips.size(), 1u);
       auto events = f.Events(clips[0]);
       ASSERT_EQ(events.size(), 2u);
       EXPECT_EQ(events[0]->EventType, midi::kNoteOn);
       EXPECT_EQ(events[1]->EventType, midi::kNoteOff);
       // The note-off closed the note: its length reaches the release.
       EXPECT_EQ(events[0]->Length, off.Time - (events[0]->Time + clips[0]->PatternStart));
       // 250 ms at 4.1667 ms per tick is about 60 ticks, so 30 is a loose floor that rules out a
       // note left at a token length.
       EXPECT_GT(events[0]->Length, 30);
     }},
    {"ManualThruKeepsTheChannelAndUsesTheTracksPort",
     [](SequencerRecording& f) {
       TSequencerTrack* t = f.S.AddTrack(ttMidi, 4, 0);
       TProjectSettings& ps = f.Seq().ProjectSettings;
       ps.SetByte(psThruMode, 1);
       // Channel 0 and port 0 stand for "no override" here: the event keeps its own channel 5
       // instead of the track's 0, and the port falls back to the track's 4.
       ps.SetByte(psThruChannel, 0);
       ps.SetInt16At(psThruPort, 0);
       f.S.Engine.Sent.clear();
       f.Seq().MidiThru(t, f.Event(midi::kNoteOn, 64, 100, 5));
       ASSERT_EQ(f.S.Engine.Sent.size(), 1u);
       EXPECT_EQ(f.S.Engine.Sent[0].Port, 4);
       // Read from the low byte: 0x95 is note-on 0x90 with channel 5, 0x40 is key 64 and 0x64 is
       // velocity 100.
       EXPECT_EQ(f.S.Engine.Sent[0].Message, 0x644095u);
     }},
};

INSTANTIATE_TEST_SUITE_P(Listed, SequencerRecordingCases, ::testing::ValuesIn(kSequencerRecordingCases),
                         [](const ::testing::TestParamInfo<TRecordingCase>& info) { return info.param.Name; });

// ---- outgoing sync: the delay after the song position ------------------------------------------

TEST_F(SequencerRecording, SongPositionDelayHoldsTheSongWhileEveryBlockRenders) {
  S.AddTrack(ttMidi, 1, 0);
  TProjectSettings& ps = Seq().ProjectSettings;
  ps.SetByte(psSendSync, 1);
  ps.SetByte(psSendSppWithDelay, 1);
  ps.SetInt16At(psSppDelay, 500);
  ps.SetInt16At(psSyncPort, 2);
  Seq().SetPosition(false, 480);
  ASSERT_TRUE(S.Play());
  double slowestMs = 0;
  // -1 means not seen yet. The checks for it below keep the first sighting, however often the sent
  // list is scanned.
  double startAt = -1, sppAt = -1;
  int32_t ticksAtStart = -1;
  // 700 blocks of 1 ms cover the 500 ms delay and leave about 200 ms in which the song must be
  // seen to move on.
  for (int i = 0; i < 700; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    Render(1);
    // Wall time of the Render call alone. A delay done by sleeping inside the render would show up
    // here as one block of about 500 ms.
    slowestMs = std::max(slowestMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    for (const TSentMidi& m : S.Engine.Sent) {
      if (m.Status() == midi::kSongPosition && sppAt < 0) sppAt = m.AtMs;
      if (m.Status() == midi::kContinue && startAt < 0) {
        startAt = m.AtMs;
        ticksAtStart = Seq().PlayPosition->Ticks;
      }
    }
  }
  ASSERT_GE(sppAt, 0);
  ASSERT_GE(startAt, 0);
  EXPECT_GE(startAt - sppAt, 500.0);
  // 2 ms of slack for the 1 ms slices in which the two messages are sent.
  EXPECT_LE(startAt - sppAt, 502.0);
  // The song waited at its position for the start to go out.
  EXPECT_EQ(ticksAtStart, 480);
  EXPECT_GT(Seq().PlayPosition->Ticks, 480);
  // No block waited out the delay: each one came back at once (generous for sanitizers).
  EXPECT_LT(slowestMs, 100.0);
  EXPECT_FALSE(Seq().SyncStartHeld());
}

// ---- incoming sync from the MIDI thread ----------------------------------------------------------

TEST_F(SequencerRecording, ClocksFromTheMidiThreadMoveTheSongOneClockEach) {
  // A card that notes every event handed over without the audio lock.
  struct TLockCheckingCard : TRecordingCard {
    using TRecordingCard::TRecordingCard;
    int Unlocked = 0;
    void MidiIn(const TSynthCardEventData* e) override {
      // Counts instead of asserting, because this runs on the MIDI thread as well. The total is
      // checked once both threads have ended.
      if (!AudioLockHeldByThisThread()) ++Unlocked;
      TRecordingCard::MidiIn(e);
    }
  };
  auto owned = std::make_unique<TLockCheckingCard>(7);
  // The synth takes ownership in the next line; this raw pointer stays valid as long as slot 7
  // keeps the card.
  TLockCheckingCard* card = owned.get();
  S.Synth.Cards[7] = std::move(owned);
  TSequencerTrack* t = S.AddTrack(ttSynth, 7, 0);
  // One note between each pair of clocks (5 ticks apart at TPQN 120).
  constexpr int kClocks = 240;
  TTrackClip* clip = S.AddClip(t, 0, {});
  for (int k = 0; k < kClocks; ++k) {
    TEventRecord* e = NewEvent();
    // Clock k carries the song from tick 5k to 5k + 5 and so passes exactly one note, at 5k + 2. A
    // skipped or repeated stretch of song would change the number of note-ons.
    e->Time = 2 + 5 * k;
    e->EventType = midi::kNoteOn;
    e->Data1 = 60;
    e->Data2 = 100;
    e->Length = 1;
    clip->Pattern->AddSorted(e);
  }
  clip->Pattern->NotesChanged();
  SyncMode1();
  Ui.Pump = [&] { Seq().SyncStartReceived(); };
  ASSERT_TRUE(Seq().Play());
  // The threads start after this, so the queue holds just what the clocks trigger.
  card->Events.clear();

  std::atomic<bool> done{false};
  std::atomic<int> blocks{0};
  std::atomic<int> clocksSent{0};
  std::vector<TSynthCardEventData> rendered;
  int movedUnderLock = 0;
  // The render stand-in: a block reads the song and takes the card's queue
  // under the audio lock, and the song must hold still meanwhile. Like the
  // audio thread it renders when there is something to render (here: a clock
  // was sent), so it does not take the lock back and back and starve the clocks.
  std::thread render([&] {
    int clocksSeen = 0;
    while (!done) {
      while (!done && clocksSent.load() == clocksSeen) std::this_thread::yield();
      if (done) break;
      clocksSeen = clocksSent.load();
      Render(1);
      // Held to the end of the loop body, so the position check and the emptying of the card's
      // queue are one step as seen from the clock thread.
      TAudioLockGuard lock;
      const int32_t ticks = Seq().PlayPosition->Ticks;
      const double fraction = Seq().PlayPosition->TickFraction;
      // Spins for 200 microseconds with the lock held, to give the clock thread a real chance to
      // move the song. Without this window the two reads would be so close that a missing lock
      // could go unnoticed.
      auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
      while (std::chrono::steady_clock::now() < until) {
      }
      if (Seq().PlayPosition->Ticks != ticks || Seq().PlayPosition->TickFraction != fraction) ++movedUnderLock;
      rendered.insert(rendered.end(), card->Events.begin(), card->Events.end());
      card->Events.clear();
      ++blocks;
    }
  });
  std::thread midiIn([&] {
    for (int i = 0; i < kClocks; ++i) {
      // Must be read before clocksSent goes up. Read afterwards, it could already include the
      // block for this clock, and the wait below would hang for one that is not coming.
      const int seen = blocks.load();
      // Raised before the clock is handed over, so the block it wakes competes with
      // MidiClockReceived for the lock. The block may therefore run before or after that clock
      // takes effect.
      ++clocksSent;
      Seq().MidiClockReceived(static_cast<uint32_t>(5000 + 20 * i));
      while (blocks.load() == seen) std::this_thread::yield();  // a block between clocks
    }
  });
  midiIn.join();
  // Set only after the MIDI thread has ended: that thread waits for a block after each clock and
  // would wait forever if rendering stopped first.
  done = true;
  render.join();
  // The last block may have run before the last clock was handled, so its events can still be in
  // the queue. Both threads have ended, so no lock is needed.
  rendered.insert(rendered.end(), card->Events.begin(), card->Events.end());
  // 240 clocks * 120 / 24 = 1200 ticks, just past the last note at 2 + 5 * 239 = 1197.
  EXPECT_EQ(Seq().PlayPosition->Ticks, kClocks * Seq().TPQN / 24);
  int ons = 0;
  for (const auto& e : rendered) ons += e.Status == midi::kNoteOn;
  EXPECT_EQ(ons, kClocks);
  EXPECT_EQ(card->Unlocked, 0);
  EXPECT_EQ(movedUnderLock, 0);
}

TEST_F(SequencerRecording, CancelledWaitForTheMasterLeavesTheSongStopped) {
  S.AddTrack(ttMidi, 1, 0);
  SyncMode1();
  // Set before Play, so the wait for the master finds itself cancelled at once and no pump is
  // needed.
  Ui.Cancelled = true;
  EXPECT_FALSE(Seq().Play());
  EXPECT_EQ(Seq().Playing.load(), 0);
  EXPECT_EQ(Seq().SyncCancelled, 1);
  EXPECT_EQ(Seq().WaitingForSync, 0);
}

TEST_F(SequencerRecording, HeadlessRunNeverWaitsForAMaster) {
  S.AddTrack(ttMidi, 1, 0);
  SyncMode1();
  // Swaps the pumping services for the harness's plain ones, with which Play has to report an
  // error and return instead of entering the wait.
  InstallUiServices(&*S.Ui);
  EXPECT_FALSE(Seq().Play());
  EXPECT_EQ(Seq().Playing.load(), 0);
  EXPECT_EQ(S.Ui->Count(HeadlessUiServices::TCallKind::Error), 1u);
}

// An engine whose MIDI input table is empty: no master's clock can arrive.
class TNoMidiInputSynth : public TRecordingSynth {
 public:
  TNoMidiInputSynth() {
    // The tables point into this object, so an instance must stay where it was built. The other
    // three entries stay null.
    Tables[kMidiInTable] = &NoPorts;
    Client.DeviceTables = Tables;
  }
  const TSoundEngineClient* EngineClient() const override { return &Client; }
  TDeviceInfoTable NoPorts;
  TDeviceInfoTable* Tables[4] = {};
  TSoundEngineClient Client;
};

TEST_F(SequencerRecording, MidiSyncWithoutAnInputPortRefusesInsteadOfWaiting) {
  TNoMidiInputSynth synth;
  Seq().Synth = &synth;
  S.AddTrack(ttMidi, 1, 0);
  SyncMode1();
  // A wait would run until cancelled; the first pump cancels it so a fault fails instead of hanging.
  int pumps = 0;
  Ui.Pump = [&] {
    ++pumps;
    // Runs only if a wait is entered after all, which the pump count of 0 below then reports.
    Ui.Cancelled = true;
  };
  for (bool record : {false, true}) {
    SCOPED_TRACE(record ? "Record" : "Play");
    EXPECT_FALSE(record ? Seq().Record() : Seq().Play());
    EXPECT_EQ(Seq().Playing.load(), 0);
    EXPECT_EQ(Seq().WaitingForSync, 0);
  }
  // Puts the harness's synth back before the local one goes out of scope, since TearDown still
  // stops the sequencer. The loop above uses only EXPECT, so no early return can skip this line.
  Seq().Synth = &S.Synth;
  EXPECT_EQ(pumps, 0);
  EXPECT_EQ(Ui.Count(HeadlessUiServices::TCallKind::ShowProgress), 0u);
  // One error for Play and one for Record.
  ASSERT_EQ(Ui.Count(HeadlessUiServices::TCallKind::Error), 2u);
  EXPECT_NE(Ui.Texts(HeadlessUiServices::TCallKind::Error).front().find("no MIDI input port"), std::string::npos);
}

// ---- recording with a count-in --------------------------------------------------------------------

TEST_F(SequencerRecording, RecordWhileStoppedCountsInThenRecordsOneUndoStep) {
  TSequencerTrack* t = S.AddTrack(ttMidi, 1, 0);
  Seq().Metronome->CountInRecord = 1;
  Seq().Metronome->CountInRecordBeats = 4;
  int pumped = 0;
  Ui.Pump = [&] {
    Render(10);
    ++pumped;
  };
  ASSERT_TRUE(Seq().Record());
  EXPECT_EQ(Seq().Recording, 1);
  EXPECT_EQ(Seq().Playing.load(), 1);
  // Four beats at 120 BPM: two seconds of count-in.
  EXPECT_GE(pumped * 10, 2000);
  EXPECT_LE(pumped * 10, 2020);
  std::vector<int32_t> played;
  for (int beat = 0; beat < 4; ++beat) {
    Render(250);
    // Read right before the note with no render between, so it is the very tick that Event stamps
    // on it.
    played.push_back(Seq().PlayPosition->Ticks);
    Seq().MidiThru(t, Event(midi::kNoteOn, 60 + beat, 100));
    Render(100);
    Seq().MidiThru(t, Event(midi::kNoteOff, 60 + beat, 0));
  }
  // Plays on after the last release, so the take ends in silence and not on a held note.
  Render(600);
  ASSERT_TRUE(Seq().Record());
  EXPECT_EQ(Seq().Recording, 0);
  // The take and its four notes have to be undone together, as one step.
  ASSERT_EQ(Seq().UndoManager->Count(), 1);
  EXPECT_EQ(Seq().UndoManager->GetStep(0)->Caption, "Recording");
  auto clips = VisibleClips(t);
  ASSERT_EQ(clips.size(), 1u);
  // The take starts where its first note arrived.
  EXPECT_EQ(clips[0]->PatternStart, played[0]);
  std::vector<const TEventRecord*> ons;
  for (const TEventRecord* e : Events(clips[0]))
    if (e->EventType == midi::kNoteOn) ons.push_back(e);
  ASSERT_EQ(ons.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ons[i]->Data1, 60 + i);
    // 1 ms is a quarter of a tick at 120 BPM: the note sits on the tick it arrived at.
    EXPECT_EQ(ons[i]->Time + clips[0]->PatternStart, played[i]);
    EXPECT_EQ(ons[i]->Length, 24);  // 100 ms at 4.1667 ms per tick
  }
  // The hidden spare takes are gone.
  EXPECT_EQ(t->ClipList.Count(), 1);
}

TEST_F(SequencerRecording, EscapeDuringTheCountInChangesNothing) {
  TSequencerTrack* t = S.AddTrack(ttMidi, 1, 0);
  Seq().Metronome->CountInRecord = 1;
  Seq().Metronome->CountInRecordBeats = 4;
  int pumped = 0;
  Ui.Pump = [&] {
    Render(10);
    // The 50th pass is 500 ms in, one beat of four, so the cancel lands in the middle of the
    // count-in.
    if (++pumped == 50) Ui.Cancelled = true;
  };
  EXPECT_FALSE(Seq().Record());
  EXPECT_EQ(Seq().Recording, 0);
  EXPECT_EQ(Seq().Playing.load(), 0);
  EXPECT_EQ(Seq().CountingIn, 0);
  EXPECT_EQ(Seq().UndoManager->Count(), 0);
  // Any take clips made ready for the recording must be gone too, hidden ones included.
  EXPECT_EQ(t->ClipList.Count(), 0);
  EXPECT_EQ(Ui.Count(HeadlessUiServices::TCallKind::HideProgress), 1u);
}

TEST_F(SequencerRecording, RecordWithoutTracksSaysSoAndDoesNotStart) {
  EXPECT_FALSE(Seq().Record());
  EXPECT_EQ(Seq().Playing.load(), 0);
  ASSERT_EQ(Ui.Count(HeadlessUiServices::TCallKind::Info), 1u);
  EXPECT_NE(Ui.Texts(HeadlessUiServices::TCallKind::Info)[0].find("No tracks."), std::string::npos);
}

TEST_F(SequencerRecording, CountInGivesUpWhenTheClockDoesNotRun) {
  // No pump is set, so idle ticks do not advance. CountIn has to notice this and report an error,
  // since its end condition can never be met.
  EXPECT_FALSE(Seq().CountIn(2));
  EXPECT_EQ(Ui.Count(HeadlessUiServices::TCallKind::Error), 1u);
  EXPECT_EQ(Seq().CountingIn, 0);
}

// ---- audio recording through fed input blocks ---------------------------------------------------

// The left channel of a 16-bit stereo wave file.
std::vector<int16_t> LeftChannel(const std::string& name, uint32_t& rate) {
  // A file that cannot be opened reads as zero bytes; the loop is then skipped and the result is
  // empty with a rate of 0.
  std::ifstream f(name, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<int16_t> out;
  rate = 0;
  // Skips the 12-byte RIFF/WAVE header and walks the chunks, each with a 4-byte name and a 4-byte
  // size. A fixed data offset would break on files with extra chunks.
  for (size_t at = 12; at + 8 <= bytes.size();) {
    uint32_t size;
    std::memcpy(&size, &bytes[at + 4], 4);
    // The rate sits 4 bytes into the format chunk's body, so 8 + 4 = 12 from its name.
    if (std::memcmp(&bytes[at], "fmt ", 4) == 0) std::memcpy(&rate, &bytes[at + 12], 4);
    if (std::memcmp(&bytes[at], "data", 4) == 0) {
      // A stereo frame is 4 bytes and its first two are the left sample. The second bound stops at
      // the real end of the file when the chunk size claims more.
      for (size_t i = at + 8; i + 4 <= at + 8 + size && i + 4 <= bytes.size(); i += 4) {
        int16_t v;
        std::memcpy(&v, &bytes[i], 2);
        out.push_back(v);
      }
      break;
    }
    // Chunks are padded to an even length: a body of 5 bytes takes 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  return out;
}

TEST_F(SequencerRecording, AudioTakeOfTwoSecondsLandsInThePoolAsOneUndoStep) {
  std::filesystem::create_directories(Dir + "/rec");
  SetAudioRecordFolder(Dir + "/rec");
  S.Engine.Inputs = 1;
  TRecordingCard* card = S.Synth.AddCard(5);
  card->AudioChannelCard = true;
  TSequencerTrack* audio = S.AddTrack(ttSynth, 5, 0);
  audio->Record = 1;
  audio->InputSourceIndex = 0;
  TSequencerTrack* keys = S.AddTrack(ttMidi, 1, 0);
  Seq().Metronome->CountInRecord = 1;
  Seq().Metronome->CountInRecordBeats = 4;

  // 10-ms blocks of a 440 Hz sine, 16-bit stereo at 48 kHz, fed as the engine's input.
  constexpr int kRate = 48000, kFrames = 480;
  std::vector<int16_t> block(2 * kFrames);
  TAudioInputBlock in;
  // PCM, 2 channels, rate, bytes per second (48000 * 4), 4 bytes per frame, 16 bits, no extra
  // bytes.
  in.Format = {1, 2, kRate, kRate * 4, 4, 16, 0};
  // The block struct only points at this buffer. feed refills it in place, and it must not be
  // resized.
  in.Data = block.data();
  in.Bytes = block.size() * 2;
  int64_t phase = 0;
  auto feed = [&] {
    // phase runs on across blocks, so the sine has no jump at a block edge that would add zero
    // crossings.
    for (int i = 0; i < kFrames; ++i, ++phase)
      block[2 * i] = block[2 * i + 1] =
          static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * 440.0 * phase / kRate)));
    TAudioLockGuard lock;
    Seq().AudioInputReceived(in);
  };
  Ui.Pump = [&] {
    Render(10);
    feed();  // ignored until recording runs
  };
  // Returns after the count-in, whose pump has fed input as well; that input must not end up in
  // the take, as the length check below shows.
  ASSERT_TRUE(Seq().Record());
  ASSERT_EQ(Seq().Recording, 1);
  phase = 0;
  const int32_t startTick = Seq().PlayPosition->Ticks;
  std::vector<int32_t> noteTicks;
  // Each period's input block comes with the render of that period.
  for (int i = 0; i < 200; ++i) {
    feed();
    Render(10);
    if (i == 50 || i == 120) {
      noteTicks.push_back(Seq().PlayPosition->Ticks);
      Seq().MidiThru(keys, Event(midi::kNoteOn, 64, 90));
    }
  }
  ASSERT_TRUE(Seq().Record());

  ASSERT_EQ(Seq().UndoManager->Count(), 1);
  EXPECT_EQ(Seq().UndoManager->GetStep(0)->Caption, "Recording");
  auto takes = VisibleClips(audio);
  ASSERT_EQ(takes.size(), 1u);
  auto* pattern = dynamic_cast<TAudioPattern*>(takes[0]->Pattern);
  ASSERT_NE(pattern, nullptr);
  EXPECT_EQ(takes[0]->PatternStart, startTick);
  TAudioPoolEntry* entry = Seq().Pool->WaveByID(pattern->AudioFileId);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(std::filesystem::path(entry->FileName).parent_path(), std::filesystem::path(Dir + "/rec"));
  uint32_t rate = 0;
  std::vector<int16_t> left = LeftChannel(entry->FileName, rate);
  EXPECT_EQ(rate, static_cast<uint32_t>(kRate));
  // 200 blocks * 480 frames = 96000 samples, give or take one block at the edges.
  EXPECT_NEAR(static_cast<double>(left.size()), 2.0 * kRate, kFrames);
  int crossings = 0;
  for (size_t i = 1; i < left.size(); ++i) crossings += (left[i - 1] < 0) != (left[i] < 0);
  // A sine crosses zero twice per period: about 1760 crossings in 2 s, halved and divided by 2 s,
  // give 440 Hz. Dropped or repeated blocks would shift the figure.
  EXPECT_NEAR(crossings / 2.0 / (static_cast<double>(left.size()) / kRate), 440.0, 1.0);
  // The notes sit on the ticks they arrived at (one tick is 4.2 ms here).
  auto midiTakes = VisibleClips(keys);
  ASSERT_EQ(midiTakes.size(), 1u);
  auto events = Events(midiTakes[0]);
  ASSERT_EQ(events.size(), 2u);
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(events[i]->Time + midiTakes[0]->PatternStart, noteTicks[i]);
  // The record folder is global, so it is reset before later tests run.
  SetAudioRecordFolder("");
}

// ---- recording a synth output ----------------------------------------------------------------

// The rack's tap hooks as a test sees them: one listener at a time.
struct TFakeTaps {
  // Static because the hooks are plain function pointers with no object of their own. The values
  // outlive a test, which is why SetUp resets Removed.
  static inline int32_t Source = -1, Removed = 0;
  static inline TSynthTapRoutine Routine = nullptr;
  static inline void* Context = nullptr;
  static constexpr int32_t kId = 77;
  static int32_t Add(int32_t source, TSynthTapRoutine routine, void* context) {
    Source = source;
    Routine = routine;
    Context = context;
    return kId;
  }
  static void Remove(int32_t id, TSynthTapRoutine, void*) {
    // A removal with a foreign id is ignored, so Removed counts only those for the id that Add
    // handed out.
    if (id != kId) return;
    ++Removed;
    Routine = nullptr;
    Context = nullptr;
  }
};


class SynthOutputRecording : public SequencerRecording {
 public:
  void SetUp() override {
    // The base goes first: it creates Dir, which the record folder below is built from.
    SequencerRecording::SetUp();
    std::filesystem::create_directories(Dir + "/rec");
    SetAudioRecordFolder(Dir + "/rec");
    SetSynthTapHooks({&TFakeTaps::Add, &TFakeTaps::Remove});
    TFakeTaps::Removed = 0;
    S.Engine.Inputs = 1;
    S.Synth.AddCard(5)->AudioChannelCard = true;
    Audio = S.AddTrack(ttSynth, 5, 0);
    Audio->Record = 1;
    // The track has both an engine input and a synth output set. The tests rely on the synth
    // output winning.
    Audio->InputSourceIndex = 0;
    Audio->InputSource = {3, "Card 3 out", 2};
    // The takes are compared with the tap's own level.
    Saved = RecordSettings();
    RecordSettings().Normalize = false;
  }
  void TearDown() override {
    RecordSettings() = Saved;
    ClearSynthTapHooks();
    SetAudioRecordFolder("");
    SequencerRecording::TearDown();
  }
  // Two seconds of 440 Hz through the tap, 10-ms blocks with the renders,
  // while the engine's input 0 carries 1 kHz. Answers the take's pool id.
  int32_t RecordTake() {
    const int rate = S.Synth.Rate, frames = rate / 100;
    std::vector<float> tap(2 * static_cast<size_t>(frames));
    std::vector<int16_t> input(2 * static_cast<size_t>(frames));
    TAudioInputBlock in;
    in.Format = {1, 2, static_cast<uint32_t>(rate), static_cast<uint32_t>(rate) * 4, 4, 16, 0};
    in.Data = input.data();
    in.Bytes = input.size() * 2;
    // ASSERT needs a void function, so failures are answered with -1 and the callers assert that
    // the id is above 0.
    if (!Seq().Record()) return -1;
    EXPECT_EQ(TFakeTaps::Source, 3);
    EXPECT_EQ(Audio->InputRegistration, 3);
    int64_t phase = 0;
    for (int i = 0; i < 200; ++i) {
      Render(10);
      for (int k = 0; k < frames; ++k, ++phase) {
        tap[2 * k] = tap[2 * k + 1] = static_cast<float>(0.5 * std::sin(2 * M_PI * 440.0 * phase / rate));
        // A different pitch from the tap's, so the frequency of the finished take tells which of
        // the two was recorded.
        input[2 * k] = input[2 * k + 1] = static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * 1000.0 * phase / rate)));
      }
      TAudioLockGuard lock;  // the rack renders under the audio lock
      // Empty when no listener is registered. The take then stays without tap data and the checks
      // in the tests fail, instead of the call crashing.
      if (TFakeTaps::Routine)
        TFakeTaps::Routine(TFakeTaps::Context, TSynthTapBlock{tap.data(), 2 * frames, TFakeTaps::kId, 3});
      Seq().AudioInputReceived(in);
    }
    if (!Seq().Record()) return -1;
    auto takes = VisibleClips(Audio);
    if (takes.size() != 1) return -1;
    auto* pattern = dynamic_cast<TAudioPattern*>(takes[0]->Pattern);
    return pattern ? pattern->AudioFileId : -1;
  }
  TSequencerTrack* Audio = nullptr;
  TRecordSettings Saved;
};

TEST_F(SynthOutputRecording, TheTakeHoldsTheTapNotTheEngineInputAndTheListenerGoesAtTheStop) {
  const int32_t id = RecordTake();
  ASSERT_GT(id, 0);
  EXPECT_EQ(TFakeTaps::Removed, 1);
  EXPECT_EQ(TFakeTaps::Routine, nullptr);
  EXPECT_EQ(Audio->InputRegistration, -1000);
  ASSERT_EQ(Seq().UndoManager->Count(), 1);
  EXPECT_EQ(Seq().UndoManager->GetStep(0)->Caption, "Recording");
  TAudioPoolEntry* entry = Seq().Pool->WaveByID(id);
  ASSERT_NE(entry, nullptr);
  uint32_t rate = 0;
  const std::vector<float> left = LeftSamples(entry->FileName, rate);
  EXPECT_EQ(rate, static_cast<uint32_t>(S.Synth.Rate));
  EXPECT_NEAR(static_cast<double>(left.size()), 2.0 * rate, rate / 100.0);
  int crossings = 0;
  float peak = 0;
  for (size_t i = 1; i < left.size(); ++i) {
    crossings += (left[i - 1] < 0) != (left[i] < 0);
    peak = std::max(peak, std::fabs(left[i]));
  }
  EXPECT_NEAR(crossings / 2.0 / (static_cast<double>(left.size()) / rate), 440.0, 1.0);
  // The tap peaks at 0.5. The engine input would give 12000 / 32768, about 0.37, so the level
  // tells the two sources apart as well as the pitch does.
  EXPECT_NEAR(peak, 0.5f, 0.01f);
}

// ---- the pool in the recording's undo step ----------------------------------------------------

TEST_F(SynthOutputRecording, UndoTakesTheTakeOutOfThePoolAndRedoBringsItBackUnderItsId) {
  const int32_t id = RecordTake();
  ASSERT_GT(id, 0);
  // Copied, because the pool entry it comes from is gone after the undo.
  const std::string file = Seq().Pool->WaveByID(id)->FileName;
  // Undo replaces the track objects, so Audio must not be used after it. From there on the track
  // is looked up by this id.
  const int32_t track = Audio->TrackId();
  ASSERT_TRUE(Seq().Undo());  // the song is read back: new track objects
  EXPECT_EQ(Seq().Pool->WaveByID(id), nullptr);
  ASSERT_NE(Seq().Tracks->FindById(track), nullptr);
  EXPECT_TRUE(VisibleClips(Seq().Tracks->FindById(track)).empty());
  EXPECT_TRUE(std::filesystem::exists(file));  // redo needs it
  ASSERT_TRUE(Seq().Redo());
  TSongAudioFile* entry = Seq().AudioFiles->WaveByID(id);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->FileName, file);
  EXPECT_TRUE(entry->FromRecording);  // still a take: offered for deletion when unused
  ASSERT_NE(Seq().Tracks->FindById(track), nullptr);
  auto takes = VisibleClips(Seq().Tracks->FindById(track));
  ASSERT_EQ(takes.size(), 1u);
  auto* pattern = dynamic_cast<TAudioPattern*>(takes[0]->Pattern);
  ASSERT_NE(pattern, nullptr);
  // The pattern has to be linked to the restored entry itself; a matching id alone would not be
  // enough to play it.
  EXPECT_EQ(pattern->AudioFile, entry);
  EXPECT_NE(takes[0]->PlayBuffer, nullptr);
}

TEST_F(SynthOutputRecording, ATakeUndoTookOutIsStillOfferedForDeletion) {
  const int32_t id = RecordTake();
  ASSERT_GT(id, 0);
  const std::string file = Seq().Pool->WaveByID(id)->FileName;
  ASSERT_TRUE(Seq().Undo());
  // The pool no longer lists the file, so the deletion below has to know of it from elsewhere.
  ASSERT_EQ(Seq().AudioFiles->Count(), 0);
  // Queued before the call, because DeleteUnusedFiles asks its question while it runs.
  Ui.QueueYesNo(true);
  Seq().AudioFiles->DeleteUnusedFiles(true, true);
  EXPECT_EQ(Ui.Count(HeadlessUiServices::TCallKind::Confirm), 1u);
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace

// The record options at work on a real take: the folder the song names, the
// source reset that lets a track on another input record the default one, the
// held source index and normalising after the take.
TEST_F(SequencerRecording, RecordOptionsShapeTheAudioTake) {
  struct TCase {
    bool Normalize, ResetSource, SongFolder;
    int16_t SourceIndex;
    int16_t PeakMin, PeakMax;
  };
  // The fed sine peaks at 12000, so an untouched take falls in 11500 to 12500 and a normalised one
  // near the 16-bit limit of 32767. The last case picks input 1 although the engine has only input
  // 0, which ResetSource must correct.
  const TCase cases[] = {
      {false, false, false, 0, 11500, 12500},
      {true, false, true, 0, 32000, 32767},
      {false, true, false, 1, 11500, 12500},
  };
  const TRecordSettings saved = RecordSettings();
  std::filesystem::create_directories(Dir + "/rec");
  std::filesystem::create_directories(Dir + "/song");
  S.Engine.Inputs = 1;
  S.Synth.AddCard(5)->AudioChannelCard = true;
  constexpr int kRate = 48000, kFrames = 480;
  std::vector<int16_t> block(2 * kFrames);
  TAudioInputBlock in;
  in.Format = {1, 2, kRate, kRate * 4, 4, 16, 0};
  in.Data = block.data();
  in.Bytes = block.size() * 2;
  int64_t phase = 0;
  auto feed = [&] {
    for (int i = 0; i < kFrames; ++i, ++phase)
      block[2 * i] = block[2 * i + 1] =
          static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * 440.0 * phase / kRate)));
    TAudioLockGuard lock;
    Seq().AudioInputReceived(in);
  };
  Ui.Pump = [&] {
    Render(10);
    feed();
  };
  Seq().Metronome->CountInRecord = 1;
  Seq().Metronome->CountInRecordBeats = 2;
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "normalize " << c.Normalize << " reset " << c.ResetSource);
    SetAudioRecordFolder(Dir + "/rec");
    Seq().TrackMaster->RecordFolder = c.SongFolder ? Dir + "/song" : "";
    RecordSettings().Normalize = c.Normalize;
    RecordSettings().ResetSource = c.ResetSource;
    // Out of range with a single input; recording has to bring it back to 0, as checked after the
    // take.
    RecordSettings().SourceIndex = 40;
    TSequencerTrack* audio = S.AddTrack(ttSynth, 5, 0);
    audio->Record = 1;
    audio->InputSourceIndex = c.SourceIndex;
    ASSERT_TRUE(Seq().Record());
    for (int i = 0; i < 100; ++i) {
      feed();
      Render(10);
    }
    ASSERT_TRUE(Seq().Record());
    // The next round should start from a stopped song, so that its Record counts in again.
    Seq().Stop();
    const std::string folder = Dir + (c.SongFolder ? "/song" : "/rec");
    EXPECT_EQ(RecordSettings().SourceIndex, 0);
    EXPECT_EQ(AudioRecordFolder(), folder);
    EXPECT_EQ(Seq().TrackMaster->RecordFolder, folder);
    EXPECT_EQ(audio->InputSourceIndex, 0);
    auto takes = VisibleClips(audio);
    ASSERT_EQ(takes.size(), 1u);
    auto* pattern = dynamic_cast<TAudioPattern*>(takes[0]->Pattern);
    ASSERT_NE(pattern, nullptr);
    TAudioPoolEntry* entry = Seq().Pool->WaveByID(pattern->AudioFileId);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(std::filesystem::path(entry->FileName).parent_path(), std::filesystem::path(folder));
    uint32_t rate = 0;
    int peak = 0;
    for (int16_t v : LeftChannel(entry->FileName, rate)) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_GE(peak, c.PeakMin);
    EXPECT_LE(peak, c.PeakMax);
    // Each round adds a track of its own. Disarming this one keeps it from recording along in the
    // next round.
    audio->Record = 0;
  }
  RecordSettings() = saved;
  SetAudioRecordFolder("");
}
