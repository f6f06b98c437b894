// Transport commands, loop range and snap, MIDI clock, time information.
#include <gtest/gtest.h>

#include "SeqTestSupport.h"

namespace {
// Compares the whole message value, so a message that carries further data bytes besides the
// status does not match a bare 0xF8.
int Count(const std::vector<TSentMidi>& v, uint32_t message) {
  int n = 0;
  for (const auto& m : v) n += m.Message == message;
  return n;
}
}  // namespace

TEST(Sequencer, FreshDefaults) {
  TSongHarness h;
  TSequencer& s = *h.Seq;
  EXPECT_EQ(s.TPQN, 120);
  EXPECT_EQ(s.Snap, 30);
  EXPECT_EQ(s.LoopStart, 0);
  EXPECT_EQ(s.LoopEnd, 1);
  EXPECT_EQ(s.LoopOn, 0);
  EXPECT_EQ(s.TempoScale, 100);
  EXPECT_EQ(s.VelocityScale, 100);
  EXPECT_EQ(s.FileName, "Untitled1.cmc");
  EXPECT_EQ(CurrentSequencer, &s);
  EXPECT_EQ(CurrentSongContext(), &s);
}

// Messages to views are queued and reach them when the posts are delivered. Both views are
// declared before the harness, so they outlive the sequencer they are attached to.
TEST(Sequencer, ViewsGetMessagesOnTheGuiThreadOnly) {
  struct TView : TSequencerView {
    std::vector<int32_t> got;
    bool accepts = true;
    void SequencerMessage(int32_t m, int32_t) override { got.push_back(m); }
    bool AcceptsMessages() const override { return accepts; }
  } view, closing;
  closing.accepts = false;
  TSongHarness h;
  // Delivers what the harness posted while it was built, before a view is attached that would
  // record it.
  DeliverPostsToGui();
  h.Seq->AttachView(&view);
  h.Seq->AttachView(&closing);
  h.Seq->ApplySettings();
  // A change posted while notifications are held is dropped, not put off: after the hold ends, the
  // delivery below brings the settings message alone.
  h.Seq->NotificationsHeld = 1;
  h.Seq->PostDataChanged();
  h.Seq->NotificationsHeld = 0;
  EXPECT_TRUE(view.got.empty());
  DeliverPostsToGui();
  EXPECT_EQ(view.got, (std::vector<int32_t>{WM_SEQ_SETTINGS}));
  EXPECT_TRUE(closing.got.empty());
  h.Seq->DetachView(&view);
  h.Seq->DetachView(&closing);
}

TEST(Sequencer, PlayWithoutTracksRunsTheClockAndShortLoopIsExtended) {
  TSongHarness h;
  ASSERT_TRUE(h.Seq->Play());
  EXPECT_EQ(h.Seq->Playing.load(), 1);
  h.Seq->Stop();
  h.AddTrack(ttMidi, 1, 0);
  // 479 ticks is one short of four quarter notes (4 * 120), the shortest loop for playing, so Play
  // moves the end to 480.
  h.Seq->SetLoopRange(0, 479);
  ASSERT_TRUE(h.Seq->Play());
  EXPECT_EQ(h.Seq->LoopEnd, 480);
  EXPECT_FALSE(h.Seq->Play());  // already playing: stops
  EXPECT_EQ(h.Seq->Playing.load(), 0);
}

TEST(Sequencer, PositionRewindAndFastForward) {
  TSongHarness h;
  TSequencer& s = *h.Seq;
  s.SetPosition(true, -5);
  EXPECT_EQ(s.PlayPosition->Ticks, 0);
  EXPECT_EQ(s.SecondPosition->Ticks, 0);
  s.SetPosition(false, 500);
  s.Rewind();
  EXPECT_EQ(s.PlayPosition->Ticks, 0);
  s.SetLoopRange(200, 1000);
  s.SetLoopOn(true);
  s.SetPosition(false, 500);
  // With the loop on, rewinding from inside it stops at the loop start instead of 0; in the same
  // way fast forward from 900 stops at the loop end.
  s.Rewind();
  EXPECT_EQ(s.PlayPosition->Ticks, 200);
  s.SetPosition(false, 900);
  s.FastForward();
  EXPECT_EQ(s.PlayPosition->Ticks, 1000);
  s.SetLoopOn(false);
  s.SetPosition(false, s.MaxPosition - 10);
  // Fast forward goes no further than 16 quarter notes before MaxPosition, so from 10 ticks short
  // of the maximum the position moves back to that limit.
  s.FastForward();
  EXPECT_EQ(s.PlayPosition->Ticks, s.MaxPosition - 16 * 120);
  // A value far beyond 32 bits must end at MaxPosition and not wrap round.
  s.SetPosition(false, 3e12);
  EXPECT_EQ(s.PlayPosition->Ticks, s.MaxPosition);
}

TEST(Sequencer, LoopRangeRules) {
  TSongHarness h;
  // Swapped ends are put in order, and a loop shorter than a quarter note is stretched to 120
  // ticks (100 to 150 becomes 100 to 220). A negative start gives 0 to 120, whatever end was asked
  // for.
  TSequencer& s = *h.Seq;
  struct Case {
    int32_t a, b, start, end;
  } ranges[] = {{500, 100, 100, 500}, {100, 150, 100, 220}, {-10, 1000, 0, 120}};
  for (const Case& c : ranges) {
    s.SetLoopRange(c.a, c.b);
    EXPECT_EQ(s.LoopStart, c.start) << c.a;
    EXPECT_EQ(s.LoopEnd, c.end) << c.a;
  }
  s.SetLoopRange(0, 479);
  // Moving one end keeps a quarter note counted with both end ticks: the start stops at 360 (360
  // to 479 is 120 ticks), and the end below stops at 119.
  s.SetLoopStart(1000);
  EXPECT_EQ(s.LoopStart, 360);
  s.SetLoopRange(0, 479);
  s.SetLoopEnd(10);
  EXPECT_EQ(s.LoopEnd, 119);
  // While playing the minimum is four quarter notes.
  h.AddTrack(ttMidi, 1, 0);
  h.Play();
  // The same stretching as when stopped, but to 4 * 120 ticks: 100 + 480 = 580.
  s.SetLoopRange(100, 150);
  EXPECT_EQ(s.LoopEnd, 580);
}

TEST(Sequencer, SnapAndSampleSpan) {
  TSongHarness h;
  TSequencer& s = *h.Seq;
  EXPECT_EQ(s.SnapTicks(44), 30);
  // A length is raised to at least one snap step, so even 0 gives 30.
  EXPECT_EQ(s.SnapLength(0), 30);
  EXPECT_EQ(s.SnapLength(10), 30);
  s.TPQN = 96;
  // At 96 ticks per quarter, tag 4 gives a third of a quarter (32) and tag 8 a twelfth (8). Tag
  // 50010 carries its tick count directly, as the part above 50000.
  EXPECT_EQ(s.SnapForMenuTag(4), 32);
  EXPECT_EQ(s.SnapForMenuTag(8), 8);
  EXPECT_EQ(s.SnapForMenuTag(50010), 10);
  s.TPQN = 120;
  // Frames follow the true rate: 2000 ms at 44.1 kHz.
  EXPECT_EQ(s.TicksToSampleSpan(0, 480, 44100), 88200);
}

// A clock is due every TPQN / 24 ticks, which is not whole for 100 (4.17) or 25 (1.04). The
// fraction has to be carried on: clocks spaced 4 ticks apart at 100 would give 250 over ten
// quarters, not 240.
TEST(Sequencer, MidiClockKeeps24PerQuarterAtAnyTpqn) {
  for (int tpqn : {120, 96, 100, 384, 25}) {
    TSongHarness h;
    TSequencer& s = *h.Seq;
    s.TPQN = static_cast<int16_t>(tpqn);
    s.ProjectSettings.SetByte(1, 1);
    // Drops whatever was sent during setup, so that only the clocks of the loop below are counted.
    h.Engine.Sent.clear();
    for (int t = 1; t <= tpqn * 10; ++t) s.SendMidiClock(t);
    int clocks = Count(h.Engine.Sent, 0xF8);
    // Ten quarter notes; the first step only sets the reference, and a full count waits one step.
    EXPECT_GE(clocks, 239) << tpqn;
    EXPECT_LE(clocks, 240) << tpqn;
  }
  TSongHarness h;
  h.Seq->ProjectSettings.SetByte(1, 1);
  // Tick 1 sets the reference, and tick 6 lies exactly 120 / 24 = 5 ticks after it.
  for (int t : {1, 6}) h.Seq->SendMidiClock(t);
  EXPECT_EQ(Count(h.Engine.Sent, 0xF8), 0);  // exactly 5 waits for the next step
  h.Seq->SendMidiClock(7);
  EXPECT_EQ(Count(h.Engine.Sent, 0xF8), 1);
}

TEST(Sequencer, TimeInfoReportsTheEffectiveTempoOnce) {
  TSongHarness h;
  TSequencer& s = *h.Seq;
  s.UpdateTimeInfo();
  EXPECT_EQ(s.TimeInfo.Flags, 0x2600);
  EXPECT_EQ(s.TimeInfo.PpqPos, 0.0);
  s.SetLoopOn(true);
  s.UpdateTimeInfo();
  EXPECT_EQ(s.TimeInfo.Flags, 0x2604);
  // No UpdateTimeInfo call follows, so the setter itself has to bring TimeInfo up to date. The
  // scale applies once: 120 * 50 / 100 is 60, where applying it twice would give 30.
  s.SetTempoScale(50);
  EXPECT_DOUBLE_EQ(s.PlayPosition->EffectiveBpm, 60.0);
  EXPECT_DOUBLE_EQ(s.TimeInfo.Tempo, 60.0);
  EXPECT_EQ(s.TimeInfo.TimeSigNumerator, 4);
  EXPECT_EQ(s.TimeInfo.SampleRate, 48000.0);
}

TEST(Sequencer, LoopWrapRulesWhenTheGuiLagsBehind) {
  struct Case {
    bool safeLoop;
    int32_t bpm100;
    // 0 stands for no automation at all: the global time stamp then stays 0.
    uint32_t automationAgoMs;
    int32_t loopEnd;
    uint8_t muted;
  } cases[] = {
      {false, 15000, 0, 960, 0},      // lengthened (doubled above 140 BPM)
      {false, 15000, 5000, 480, 0},   // automation less than 20 s ago: unchanged
      {true, 12000, 0, 480, 1},       // safe loop: events muted, stop posted
  };
  for (const Case& c : cases) {
    TSongHarness h;
    TSequencer& s = *h.Seq;
    s.SafeLoop = c.safeLoop;
    s.MinLoopQN = 4;
    s.TempoList->GetEvent(0)->Data1 = c.bpm100;
    s.TempoList->Changed();
    s.SetLoopRange(0, 480);
    VstLastAutomationTime = 0;
    if (c.automationAgoMs) {
      using namespace std::chrono;
      // The clock value is cut to 32 bits before the subtraction, which is unsigned and so wraps
      // without undefined behaviour.
      VstLastAutomationTime =
          static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count()) -
          c.automationAgoMs;
    }
    // Marks the wrap as not yet acknowledged by the GUI, the state in which LoopWrapped takes its
    // measures against lag.
    s.LoopWrapAcknowledged = 0;
    s.LoopWrapped();
    EXPECT_EQ(s.LoopEnd, c.loopEnd);
    EXPECT_EQ(s.EventsMuted, c.muted);
    // The time stamp is global and would otherwise carry over into the next case or test.
    VstLastAutomationTime = 0;
  }
}

TEST(Sequencer, StopsAtTheSongEndUnlessLooping) {
  TSongHarness h;
  TSequencerTrack* t = h.AddTrack(ttMidi, 1, 0);
  h.AddClip(t, 0, {{0, 60, 100, 10}});
  ASSERT_TRUE(h.Play());
  // 32 quarter notes are 3840 ticks, so 4800 leaves 960 for the clip itself.
  h.Synth.Render(20000, h.Engine);  // 4800 ticks: past the end + 32 quarter notes
  EXPECT_EQ(h.Seq->Playing.load(), 0);
}

TEST(Sequencer, MetronomeClicksWhilePlayingWhenOn) {
  TSongHarness h;
  h.AddTrack(ttMidi, 1, 0);
  h.Seq->Metronome->OnForPlayback = 1;
  ASSERT_TRUE(h.Play());
  h.Synth.Render(2001, h.Engine);
  int on = 0;
  // Adds up the first value of each pair, so entries where it is 0 are not counted as clicks.
  for (auto& c : h.Synth.Clicks) on += c.first;
  EXPECT_EQ(on, 4);  // one per quarter note
}

TEST(Sequencer, WithoutAudioTheEngineTimerDrivesTheClock) {
  // Stores the callback instead of running it, so the test decides when the clock ticks. The id it
  // returns is checked twice: as the sequencer's ClockRegistrationId and as the argument when the
  // clock is removed.
  struct TTimerEngine : TRecordingEngine {
    void (*Routine)(void*, uint32_t) = nullptr;
    void* Object = nullptr;
    int32_t Removed = 0;
    int32_t AddTimerCallback(void (*r)(void*, uint32_t), void* o) override {
      Routine = r;
      Object = o;
      return 5;
    }
    void RemoveTimerCallback(int32_t id) override { Removed = id; }
  };
  ScopedHeadlessUi ui;
  TTimerEngine engine;
  engine.Audio = false;
  SetSequencerEngine(&engine);
  {
    // The synth is declared before the sequencer that points to it and so outlives it; the block
    // ends both while the engine is still set.
    TRecordingSynth synth;
    TSequencer s;
    s.Synth = &synth;
    s.InstallClock();
    EXPECT_EQ(s.ClockRegistrationId, 5);
    // Without audio the clock hangs on the engine's timer alone, and the synth gets no hook.
    EXPECT_FALSE(synth.Hook);
    ASSERT_NE(engine.Routine, nullptr);
    s.TrackMaster->InsertTrackAt(s.TrackMaster.get())->SetTrackType(ttMidi);
    ASSERT_TRUE(s.Play());
    // 200 ticks of 5 ms make the 1000 ms expected below. The lock is taken anew for each tick, not
    // held over the whole run.
    for (int i = 0; i < 200; ++i) {
      TAudioLockGuard lock;  // the engine's timer ticks under the audio lock
      engine.Routine(engine.Object, 5);  // a 5-ms timer, 1 s
    }
    EXPECT_EQ(s.PlayPosition->Ms, 1000);
    s.RemoveClock();
    EXPECT_EQ(engine.Removed, 5);
  }
  SetSequencerEngine(nullptr);
  DeliverPostsToGui();
}
