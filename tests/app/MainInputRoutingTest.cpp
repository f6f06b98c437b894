// Live input of the main window: MIDI routing by mode, sync and window; keys
// by window; the Audio In switch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../sequencer/SeqTestSupport.h"
#include "app/MainInputRouting.h"
#include "base/MidiStatus.h"
#include "base/RealTime.h"
#include "engine/MidiDevices.h"
#include "rack/MidiKeyboard.h"
#include "song/RackLinks.h"
#include "song/SongServices.h"
#include "song/xsStreamUtils.h"

namespace {

// Records what the routing reaches; the song is a real sequencer.
class TStandInHost : public TMainInputHost {
 public:
  // The sequencer is borrowed. The fixture's harness owns it and has to outlive the host.
  explicit TStandInHost(TSequencer* seq) : Seq(seq) {}
  TSequencer* Sequencer() override { return Seq; }
  // Synth and sampler are both reported present, so the routes that lead to them stay open in each
  // test here.
  bool HasSynth() override { return true; }
  bool HasSampler() override { return true; }
  // Logs track id, first data byte and time: key 60 at tick 480 on track 3 gives "thru 3 60 @480".
  void MidiThru(TSequencerTrack* track, const TEventRecord& e) override {
    Log("thru " + std::to_string(track->TrackId()) + " " + std::to_string(e.Data1) + " @" + std::to_string(e.Time));
  }
  // A step call can leave a pending key behind, as step input that made a step would. The router's
  // reaction to that key is what the step tests look at.
  void MidiInput(const TEventRecord& e, bool step) override {
    Log(std::string(step ? "input step " : "input ") + std::to_string(e.Data1));
    if (step && StepResult >= 0) PendingStepKey = StepResult;
  }
  void SongPositionReceived(int32_t v) override { Log("spp " + std::to_string(v)); }
  // Besides logging, each clock checks that the delivering thread holds the audio lock, so a
  // caller that forgets the lock fails the test whichever way the clock came in.
  void MidiClockReceived() override {
    EXPECT_TRUE(AudioLockHeldByThisThread());
    Log("clock");
  }
  void SyncStartReceived() override { Log("start"); }
  void SyncContinueReceived() override { Log("continue"); }
  void SyncStopOrWait() override { Log("stop"); }
  void Locate(int32_t tick) override { Log("locate " + std::to_string(tick)); }
  void SendToPortCards(const TSynthCardEventData& e) override {
    Log("port cards " + std::to_string(e.Data1) + " ch" + std::to_string(e.Channel));
  }
  void SendToActiveCard(const TSynthCardEventData& e) override { Log("active card " + std::to_string(e.Data1)); }
  void NotifySamplerEditor(int32_t type, int32_t note, int32_t value) override {
    Log("sampler " + std::to_string(type) + " " + std::to_string(note) + " " + std::to_string(value));
  }
  bool PcKey(bool down, const TInputKey& k) override {
    Log(std::string(down ? "pc down " : "pc up ") + std::to_string(k.Key));
    return true;
  }
  // Carries no step flag, unlike MidiInput, so StepResult alone decides whether a pending key is
  // left.
  bool PcKeyToSong(bool down, const TInputKey& k) override {
    Log(std::string(down ? "song key down " : "song key up ") + std::to_string(k.Key));
    if (StepResult >= 0) PendingStepKey = StepResult;
    return true;
  }
  void RefreshDisplays() override { Log("refresh"); }
  void RepaintMain() override { Log("repaint"); }
  void RefreshKeyRecordDialog() override { Log("key dialog"); }
  void ClipEditorFollow() override { Log("follow"); }
  void ClipEditorTakeStep() override { Log("take step"); }
  void CloseMixer() override { Log("close mixer"); }
  void ShowMixer() override { Log("show mixer"); }

  void Log(const std::string& s) {
    TRealTimeAllocationPermit record;  // the stand-in's own list, also on the delivering thread
    Calls.push_back(s);
  }
  // Hands over the calls logged so far and leaves the list empty, so each expectation covers just
  // what happened since the previous Take.
  std::vector<std::string> Take() { return std::exchange(Calls, {}); }

  TSequencer* Seq;
  std::vector<std::string> Calls;
  int32_t StepResult = -1;  // the key a step-input call leaves pending, -1: none
};

using TCalls = std::vector<std::string>;

// The channel counts from 0 while a track's InChannel counts from 1: Note(60, 2) is what a track
// with InChannel 3 takes. The default velocity 100 turns up again in the sampler's log line.
TEventRecord Note(int key, int channel = 0, int velocity = 100) {
  TEventRecord e;
  e.EventType = midi::kNoteOn;
  e.Data1 = key;
  e.Data2 = velocity;
  e.Channel = static_cast<int16_t>(channel);
  return e;
}

// The value goes into Data2 and Data1 keeps its default, which is why a clock routed as a plain
// event is logged with 0.
TEventRecord System(uint8_t type, int value = 0) {
  TEventRecord e;
  e.EventType = type;
  e.Data2 = value;
  return e;
}

// Gives each test a real sequencer, a recording host and a router. PendingStepKey and the step
// input settings are program-wide, so they are reset both before and after a test; otherwise one
// test's step keys would change the routing in the next.
class MainInputRouting : public ::testing::Test {
 protected:
  void SetUp() override {
    InitPostToGui();
    // -1000 stands for no pending key. The step tests expect this value back once a step has been
    // handed on.
    PendingStepKey = -1000;
    StepInputSettings() = {};
  }
  void TearDown() override {
    StepInputSettings() = {};
    PendingStepKey = -1000;
  }
  // Writes both choices into the project settings, where the router finds them for the next event,
  // so a test can change mode between two events. In sync, 1 is MIDI sync and 0 the system clock.
  void SetMode(int mode, int sync = 0) {
    S.Seq->ProjectSettings.SetByte(psMidiInMode, static_cast<uint8_t>(mode));
    S.Seq->ProjectSettings.SetByte(psClockSource, static_cast<uint8_t>(sync));
  }
  // The order of these three members matters: Host takes its sequencer from S, and Router is built
  // on Host. They are destroyed the other way round.
  TSongHarness S;
  TStandInHost Host{S.Seq.get()};
  TMainInputRouter Router{Host};
};

}  // namespace

TEST_F(MainInputRouting, TracksTakeNotesByTheirInputChannelAndPort) {
  SetMode(kMidiInToTracks);
  TSequencerTrack* ch3 = S.AddTrack(ttMidi, 1, 0);  // channel 3 from every port
  ch3->InChannel = 3;
  TSequencerTrack* port2 = S.AddTrack(ttMidi, 1, 0);  // any channel from port 2
  port2->InPort = 2;
  TSequencerTrack* muted = S.AddTrack(ttMidi, 1, 0);
  // Would match by channel and port like the muted track, but is left without Record. Neither of
  // the two may show up in the expected calls.
  TSequencerTrack* notArmed = S.AddTrack(ttMidi, 1, 0);
  for (TSequencerTrack* t : {ch3, port2, muted}) t->Record = true;
  muted->Mute = true;
  (void)notArmed;
  const std::string a = std::to_string(ch3->TrackId()), b = std::to_string(port2->TrackId());
  // Channel is the event's own, counted from 0. Channel 2 on port 7 suits ch3 alone, channel 3 on
  // port 2 suits port2 alone, channel 2 on port 2 suits both, and channel 0 on port 1 suits
  // neither.
  const struct {
    int Channel, Port;
    TCalls Expected;
  } cases[] = {
      {2, 1, {"thru " + a + " 60 @480"}},
      {2, 7, {"thru " + a + " 60 @480"}},
      {2, 2, {"thru " + b + " 60 @480", "thru " + a + " 60 @480"}},  // list order: the later track stands first
      {3, 2, {"thru " + b + " 60 @480"}},
      {0, 1, {}},
  };
  for (const auto& c : cases) {
    TEventRecord e = Note(60, c.Channel);
    // The time is passed beside the event and comes back as @480, so the router stamps the event
    // before handing it to a track.
    Router.MidiEventReceived(e, c.Port, 480, TInputWindow::Sequencer);
    EXPECT_EQ(Host.Take(), c.Expected) << "channel " << c.Channel << " port " << c.Port;
  }
  // Nothing while a recording is being set up.
  S.Seq->RecordStartPending = 1;
  // The same channel and port reached ch3 in the first case, so an empty log here can come from
  // RecordStartPending alone.
  TEventRecord e = Note(60, 2);
  Router.MidiEventReceived(e, 1, 0, TInputWindow::Sequencer);
  EXPECT_EQ(Host.Take(), TCalls{});
  S.Seq->RecordStartPending = 0;
}

TEST_F(MainInputRouting, ModesAndWindowsChooseWhereAnEventGoes) {
  const struct {
    int Mode;
    TInputWindow Window;
    TCalls Expected;
  } cases[] = {
      {kMidiInToPortCards, TInputWindow::Other, {"port cards 64 ch5"}},
      {kMidiInToActiveCard, TInputWindow::Other, {"active card 64"}},
      {kMidiInAuto, TInputWindow::Synth, {"active card 64"}},
      {kMidiInAuto, TInputWindow::PluginPanel, {"active card 64"}},
      {kMidiInAuto, TInputWindow::VstPlugin, {"active card 64"}},
      {kMidiInAuto, TInputWindow::Sequencer, {"input 64"}},
      {kMidiInAuto, TInputWindow::ClipEditor, {"input step 64"}},
      {kMidiInAuto, TInputWindow::Sampler, {"sampler 144 64 100"}},
      {kMidiInAuto, TInputWindow::Mixer, {}},
      {kMidiInAuto, TInputWindow::Other, {}},
      {7, TInputWindow::Sequencer, {}},
  };
  for (const auto& c : cases) {
    SetMode(c.Mode);
    TEventRecord e = Note(64, 5);
    Router.MidiEventReceived(e, 1, 0, c.Window);
    EXPECT_EQ(Host.Take(), c.Expected) << "mode " << c.Mode << " window " << static_cast<int>(c.Window);
  }
}

TEST_F(MainInputRouting, ClipEditorStepsByTheKeyRecordNotesWhileStopped) {
  SetMode(kMidiInAuto);
  StepInputSettings().Enabled = true;
  S.Seq->Snap = 120;
  S.Seq->SetPosition(false, 960);
  Router.KeyRecord.Forward = 62;
  Router.KeyRecord.Back = 60;
  const int32_t snap = Host.SnapLength();
  // A snap of 0 would make both step targets equal to the current position, and the checks below
  // would no longer tell forward from back.
  ASSERT_GT(snap, 0);
  TEventRecord fwd = Note(62), back = Note(60), other = Note(67);
  Router.MidiEventReceived(fwd, 1, 0, TInputWindow::ClipEditor);
  Router.MidiEventReceived(back, 1, 0, TInputWindow::ClipEditor);
  EXPECT_EQ(Host.Take(),
            (TCalls{"locate " + std::to_string(960 + snap), "follow", "locate " + std::to_string(960 - snap), "follow"}));
  // Any other note is step input; a step it made goes to the clip editor once.
  Host.StepResult = 67;
  Router.MidiEventReceived(other, 1, 0, TInputWindow::ClipEditor);
  EXPECT_EQ(Host.Take(), (TCalls{"input step 67", "take step"}));
  // The router resets the key after passing the step on, so the next event does not hand over the
  // same step again.
  EXPECT_EQ(PendingStepKey, -1000);
  // Without key recording the step notes are input like any other.
  StepInputSettings().Enabled = false;
  // No pending key is left from here on, so "take step" must be missing from the log below.
  Host.StepResult = -1;
  Router.MidiEventReceived(fwd, 1, 0, TInputWindow::ClipEditor);
  EXPECT_EQ(Host.Take(), TCalls{"input step 62"});
}

TEST_F(MainInputRouting, TheKeyRecordDialogLearnsItsNotes) {
  SetMode(kMidiInAuto);
  Router.KeyRecord.LearnForward = true;
  TEventRecord e = Note(71);
  Router.MidiEventReceived(e, 1, 0, TInputWindow::KeyRecordDialog);
  EXPECT_EQ(Router.KeyRecord.Forward, 71);
  // One flag is switched off before the other goes on, so each note has a single place to land.
  Router.KeyRecord.LearnForward = false;
  Router.KeyRecord.LearnBack = true;
  e = Note(59);
  Router.MidiEventReceived(e, 1, 0, TInputWindow::KeyRecordDialog);
  EXPECT_EQ(Router.KeyRecord.Back, 59);
  EXPECT_EQ(Router.KeyRecord.Forward, 71);
  // Each learnt note refreshes the dialog and goes nowhere else: there is no "input" line for
  // either of them.
  EXPECT_EQ(Host.Take(), (TCalls{"key dialog", "key dialog"}));
  // Elsewhere nothing is learnt.
  e = Note(40);
  // LearnBack is still on, so it is the window that keeps note 40 from being learnt.
  Router.MidiEventReceived(e, 1, 0, TInputWindow::Sequencer);
  EXPECT_EQ(Router.KeyRecord.Back, 59);
}

TEST_F(MainInputRouting, ExternalClockMessagesGoToTheSyncHandlersOnlyInMidiSync) {
  // The armed track takes any channel and port, so a sync message that slipped through to the
  // tracks would show up as a "thru" line.
  S.AddTrack(ttMidi, 1, 0)->Record = true;
  const std::string id = std::to_string(S.Seq->Tracks->GetTrack(0)->TrackId());
  SetMode(kMidiInToTracks, 1);
  const struct {
    TEventRecord Event;
    TCalls Expected;
  } sync[] = {
      {System(midi::kSongPosition, 32), {"spp 32"}},
      {System(midi::kClock), {"clock"}},
      {System(midi::kStart), {"start", "refresh"}},
      {System(midi::kContinue), {"continue", "repaint"}},
      {System(midi::kStop), {"stop"}},
  };
  // Copied, because the table is const and the router is given an event it can write to.
  for (auto c : sync) {
    Router.MidiEventReceived(c.Event, 1, 0, TInputWindow::Other);
    EXPECT_EQ(Host.Take(), c.Expected) << int{c.Event.EventType};
  }
  // With the system clock they are events like any other.
  SetMode(kMidiInToTracks, 0);
  TEventRecord clock = System(midi::kClock);
  Router.MidiEventReceived(clock, 1, 0, TInputWindow::Other);
  EXPECT_EQ(Host.Take(), TCalls{"thru " + id + " 0 @0"});
}

// The ports' queue: clocks in MIDI sync move the song where they arrive and are
// never routed; the rest arrive on the GUI side in order, stamped and assembled.
TEST_F(MainInputRouting, ThePortQueueKeepsClocksFromTheRouting) {
  S.AddTrack(ttMidi, 1, 0)->Record = true;
  SetMode(kMidiInToTracks, 1);
  TMainMidiInput in(Host, Router);
  in.SetWatching(true);
  // Packs a short MIDI message with the status in the lowest byte: 0x643C90 is note on 0x90, key
  // 0x3C = 60, velocity 0x64 = 100. 0x003E80 is a note off for key 62.
  auto send = [&](uint32_t message, int32_t index = 0) {
    TSPMidiInRecord r;
    r.Message = message;
    r.TableIndex = index;
    in.Received(r);
  };
  send(0xF8);
  EXPECT_EQ(Host.Take(), TCalls{"clock"});  // at once, on the delivering thread
  send(0x643C90);
  send(0xF8);
  send(0x003E80, 1);
  send(0xFE);  // active sensing is no live input
  EXPECT_TRUE(in.Seen.load());
  // Just the second clock has arrived. Both notes wait in the queue until the posts are delivered
  // to the GUI side.
  EXPECT_EQ(Host.Take(), TCalls{"clock"});
  DeliverPostsToGui();
  const std::string id = std::to_string(S.Seq->Tracks->GetTrack(0)->TrackId());
  EXPECT_EQ(Host.Take(), (TCalls{"thru " + id + " 60 @0", "thru " + id + " 62 @0"}));
  // A full queue drops and counts; what was queued still arrives.
  for (size_t i = 0; i < TMainMidiInput::kCapacity + 3; ++i) send(0x643C90);
  // kCapacity + 3 notes were sent with no delivery in between, so exactly 3 found no room.
  EXPECT_EQ(in.Dropped(), 3u);
  // Deliver returns how many events it handed over, here one full queue.
  EXPECT_EQ(in.Deliver(), static_cast<int>(TMainMidiInput::kCapacity));
  // Once closed nothing is taken.
  in.Close();
  send(0x643C90);
  EXPECT_EQ(in.Deliver(), 0);
  Host.Take();
}

TEST_F(MainInputRouting, KeysGoByTheWindowInFrontAndNeverWithAModifier) {
  const auto key = [](uint16_t k, TInputWindow active, uint32_t mods = 0) {
    TKeyInput in;
    in.Key = {k, mods};
    in.Active = active;
    return in;
  };
  // The numbers in the log are key codes: 65 is A, 77 is M. M in the sequencer window is played
  // into the song and then opens the mixer; in the mixer window it closes the mixer and is still
  // reported as not handled.
  const struct {
    TKeyInput In;
    bool Handled;
    TCalls Expected;
  } cases[] = {
      {key('A', TInputWindow::Synth), true, {"pc down 65"}},
      {key('A', TInputWindow::PluginStructure), true, {"pc down 65"}},
      {key('A', TInputWindow::Synth, kInputCtrl), false, {}},
      {key('A', TInputWindow::Synth, kInputShift), false, {}},
      {key('A', TInputWindow::Synth, kInputAlt), false, {}},
      {key('A', TInputWindow::PluginPanel), false, {}},  // its keyboard flag is off
      {key('A', TInputWindow::InternalPlugin), false, {}},
      {key('A', TInputWindow::Sequencer), true, {"song key down 65"}},
      {key('M', TInputWindow::Sequencer), true, {"song key down 77", "show mixer"}},
      {key('M', TInputWindow::Mixer), false, {"close mixer"}},
      {key('A', TInputWindow::Mixer), false, {}},
      {key('A', TInputWindow::Other), false, {}},
  };
  for (const auto& c : cases) {
    TKeyOutcome out = Router.KeyMessage(c.In);
    EXPECT_EQ(out.Handled, c.Handled) << c.In.Key.Key << " in " << static_cast<int>(c.In.Active);
    EXPECT_EQ(Host.Take(), c.Expected) << c.In.Key.Key << " in " << static_cast<int>(c.In.Active);
  }
  TKeyInput panel = key('A', TInputWindow::PluginPanel);
  panel.PanelKeyboardOn = true;
  // A release takes the same route as a press, and the panel's keyboard flag is what opens it.
  panel.Down = false;
  EXPECT_TRUE(Router.KeyMessage(panel).Handled);
  EXPECT_EQ(Host.Take(), TCalls{"pc up 65"});
  // In the main window an edit keeps digits and arrows; other keys go to its active child.
  TKeyInput main = key('5', TInputWindow::Main);
  main.MainFocusIsEdit = true;
  main.Child = TInputWindow::Synth;
  TKeyOutcome out = Router.KeyMessage(main);
  // The digit is left to the edit: it is not handled and the focus stays. The Take further down
  // shows Q alone, so the 5 reached no one else.
  EXPECT_FALSE(out.Handled);
  EXPECT_FALSE(out.ClearMainFocus);
  main.Key.Key = 'Q';
  out = Router.KeyMessage(main);
  EXPECT_TRUE(out.Handled);
  EXPECT_TRUE(out.ClearMainFocus);
  EXPECT_EQ(Host.Take(), TCalls{"pc down 81"});
}

TEST_F(MainInputRouting, TabStepsInTheClipEditorOnlyWhileStopped) {
  StepInputSettings().Enabled = true;
  S.Seq->Snap = 120;
  // The logged Locate does not move the song, so Tab and Back are both measured from 480.
  S.Seq->SetPosition(false, 480);
  const int32_t snap = Host.SnapLength();
  TKeyInput tab;
  tab.Key.Key = 9;
  tab.Active = TInputWindow::ClipEditor;
  TKeyOutcome out = Router.KeyMessage(tab);
  EXPECT_TRUE(out.Handled);
  EXPECT_TRUE(out.ClearClipEditorFocus);
  EXPECT_EQ(Host.Take(), (TCalls{"locate " + std::to_string(480 + snap), "follow"}));
  TKeyInput back = tab;
  back.Key.Key = kInputKeyBack;
  Router.KeyMessage(back);
  EXPECT_EQ(Host.Take(), (TCalls{"locate " + std::to_string(480 - snap), "follow"}));
  // A combo box keeps its keys.
  back.ClipEditorFocusIsCombo = true;
  // The same key stepped back a moment ago; the combo flag alone makes the difference.
  EXPECT_FALSE(Router.KeyMessage(back).Handled);
  EXPECT_EQ(Host.Take(), TCalls{});
  // During playback Tab is played like any key; a step it made goes to the clip editor.
  S.Seq->Playing = 1;
  Host.StepResult = 64;
  EXPECT_TRUE(Router.KeyMessage(tab).Handled);
  EXPECT_EQ(Host.Take(), (TCalls{"song key down 9", "take step"}));
  EXPECT_EQ(PendingStepKey, -1000);
  S.Seq->Playing = 0;
}

// The keyboard plays into the song for one key and gets its own sink back.
TEST_F(MainInputRouting, AKeyPlayedIntoTheSongRestoresTheKeyboardsSink) {
  // Counts note-ons, to tell whether a key reached the keyboard's own sink or went to the song.
  struct TSink : TMidiKeyboardSink {
    int Notes = 0;
    void KeyboardNoteOn(int16_t, int16_t) override { ++Notes; }
    void KeyboardNoteOff(int16_t) override {}
  } own;
  struct TSongHost : TStandInHost {
    using TStandInHost::TStandInHost;
    void PcKeyNoteOn(int note, int velocity) override { Log("song note " + std::to_string(note) + " " + std::to_string(velocity)); }
  } host(S.Seq.get());
  TPCKeyMap map;
  SetDefaultPCKeyMap(map);
  TauMidiKeyboard keyboard(&own, &map);
  uint16_t playing = 0;
  // Looks for the first letter the default map plays, so the test does not depend on one
  // particular key. playing stays 0 if there is none.
  for (uint16_t k = 'A'; k <= 'Z' && !playing; ++k)
    if (PCKeyToMapIndex(k, map) != kNoMapIndex) playing = k;
  ASSERT_NE(playing, 0);
  EXPECT_TRUE(PlayKeyIntoSong(keyboard, &own, host, true, {playing, 0}));
  ASSERT_EQ(host.Calls.size(), 1u);
  // rfind with position 0 is a test for a prefix. Note and velocity follow from the key found
  // above and are left open.
  EXPECT_EQ(host.Calls[0].rfind("song note ", 0), 0u);
  EXPECT_EQ(own.Notes, 0);
  // Ends the first press, so the KeyDown after it is a new press and not a repeat of a held key.
  keyboard.KeyUp({playing, 0});
  EXPECT_TRUE(keyboard.KeyDown({playing, 0}));
  // The second press reached the keyboard's own sink, which shows that PlayKeyIntoSong put it
  // back.
  EXPECT_EQ(own.Notes, 1);
}

TEST(AudioInSwitch, WithoutAnInputItSaysSoAndChangesNothing) {
  ScopedHeadlessUi ui;
  std::vector<bool> applied;
  TAudioInSwitch s;
  s.Apply = [&](bool on) { applied.push_back(on); };
  // The argument tells whether there is an audio input. Without one, Toggle and Needed both
  // refuse, each with its own message, and Apply is not called.
  EXPECT_FALSE(s.Toggle(false));
  EXPECT_FALSE(s.Needed(false));
  EXPECT_FALSE(s.On());
  EXPECT_TRUE(applied.empty());
  EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Info),
            (std::vector<std::string>{kNoAudioInputText, kNoAudioInputText}));
  EXPECT_TRUE(s.Toggle(true));
  EXPECT_TRUE(s.On());
  EXPECT_TRUE(s.Needed(true));  // already on: nothing more
  EXPECT_TRUE(s.Toggle(true));
  EXPECT_FALSE(s.On());
  EXPECT_TRUE(s.Needed(true));  // off: off and on again
  EXPECT_TRUE(s.On());
  // The first two entries come from the two toggles. Needed while already on adds nothing, and
  // Needed from off adds the last two, false and then true.
  EXPECT_EQ(applied, (std::vector<bool>{true, false, false, true}));
}
