// Recording, count-in, pause, external MIDI sync and live MIDI input of TSequencer.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <typeinfo>

#include "arrangement/TrackMaster.h"
#include "base/MidiStatus.h"
#include "base/UiServices.h"
#include "base/UndoManager.h"
#include "engine/AudioLock.h"
#include "engine/EngineClient.h"
#include "engine/RecordSources.h"
#include "engine/SPDriver.h"
#include "engine/SoundEngine.h"
#include "sequencer/AudioRecordPreparation.h"
#include "sequencer/Sequencer.h"
#include "song/EventRecord.h"
#include "song/MidiHelpers.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/TrackAudioInput.h"
#include "song/TrackClip.h"
#include "song/TrackList.h"
#include "song/TrackOutput.h"

namespace {
// A modal wait gives up when the song clock has not moved for this long.
constexpr auto kClockStallLimit = std::chrono::seconds(3);

// Cut to 32 bits, so it wraps after about 49.7 days. MidiClockReceived subtracts two readings as
// unsigned, which still gives the right interval across the wrap.
uint32_t SystemMs() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void PollPause() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
}  // namespace

// ---- recording ---------------------------------------------------------------------------

bool TSequencer::Record() {
  TTrackMaster& tm = *TrackMaster;
  tm.BeginRepaintHold();
  bool result = false;
  if (Tracks->Count() == 0) {
    ShowInfoMessage("No tracks. Create some tracks or a new file from template to begin recording.");
  } else if (Playing) {
    result = Recording ? StopRecording() : StartRecording();
  } else {
    result = StartRecording();
  }
  tm.EndRepaintHold();
  PostTransport();
  return result;
}

// Opens the undo step before the takes are prepared. StopRecording closes that step, while
// CancelRecording drops it together with the takes. When already recording it returns false and
// opens no second step.
bool TSequencer::StartRecording() {
  TrackMaster->BeginRepaintHold();
  RecordStartPending = 1;
  bool result = false;
  try {
    if (!Recording) {
      BeginUndo("Recording", ukRecording);
      PrepareRecordTakes();
      if (!PrepareAudioRecording(*this) || (OnRecordSetup && !OnRecordSetup(this))) {
        CancelRecording();
      } else if (Playing || Play()) {
        // If the song already plays, recording joins in where it is; Play() is called only from a
        // standstill, and its false takes the cancel branch.
        for (int i = 0; i < Tracks->Count(); ++i)
          if (TSequencerTrack* t = Tracks->GetTrack(i)) t->BeginAudioRecording(true);
        // Allocated before the lock is taken. After the swap this vector holds the old buffer, and
        // being declared before the guard it is freed after the lock is released.
        std::vector<double> inputs(static_cast<size_t>(std::max(0, SequencerEngine().AudioInputCount())), 0.0);
        TAudioLockGuard lock;
        InputReceivedMs.swap(inputs);
        RecordLatencyMs = SequencerEngine().InputLatencyMs() + SequencerEngine().OutputLatencyMs();
        // Set under the same lock as the input counters and the latency, so AudioInputReceived
        // cannot see Recording on with values left from an earlier run.
        Recording = 1;
        RecordStartTick = PlayPosition->Ticks;
        result = true;
      } else {
        // A cancelled count-in: nothing was recorded, so nothing is kept.
        CancelRecording();
      }
    }
  } catch (...) {
    RecordStartPending = 0;
    TrackMaster->EndRepaintHold();
    throw;
  }
  RecordStartPending = 0;
  TrackMaster->EndRepaintHold();
  return result;
}

bool TSequencer::StopRecording() {
  // Keeps EndUndo paired with the BeginUndo of StartRecording: a stop without a recording must not
  // close somebody else's undo step.
  if (!Recording) return false;
  {
    // Live input and audio input add to the takes only under this lock while
    // recording: once it is cleared here, nothing arrives half-way.
    TAudioLockGuard lock;
    Recording = 0;
  }
  for (int i = 0; i < Tracks->Count(); ++i)
    if (TSequencerTrack* t = Tracks->GetTrack(i)) t->EndRecording(true);
  NotifyDataChanged();
  PostTransport();
  EndUndo();
  return true;
}

void TSequencer::CancelRecording() {
  DropRecordUndo();
  FreeRecordTakes();
}

void TSequencer::DropRecordUndo() { CancelUndo(); }

void TSequencer::PrepareRecordTakes() {
  TrackMaster->BeginRepaintHold();
  {
    TAudioLockGuard lock;
    for (int i = 0; i < Tracks->Count(); ++i)
      if (TSequencerTrack* t = Tracks->GetTrack(i)) t->PrepareRecordClips();
  }
  TrackMaster->EndRepaintHold();
}

void TSequencer::FreeRecordTakes() {
  TAudioLockGuard lock;
  for (int i = 0; i < Tracks->Count(); ++i)
    if (TSequencerTrack* t = Tracks->GetTrack(i)) t->FreeRecordClips();
}

// Mind the order: data2 comes before data1, so a note passes velocity first, then key. PcKeyNoteOn
// and PcKeyNoteOff call this with the audio lock held, so the guard must be re-entrant.
void TSequencer::RecordMidiEvent(int32_t trackId, int kind, int data2, int data1) {
  TAudioLockGuard lock;
  if (!Recording || !Playing) return;
  TSequencerTrack* t = Tracks->FindById(trackId);
  if (!t) return;
  TTrackClip* clip = t->RecordClip();
  if (!clip || !clip->Pattern) return;
  TEventRecord* e = NewEvent();
  e->EventType = static_cast<uint8_t>(kind);
  // Pattern times count from the clip's start: at song tick 1920 in a clip that starts at 960, the
  // event is stored at 960.
  e->Time = static_cast<int32_t>(PlayPosition->Ticks - clip->PatternStart);
  e->Data1 = data1;
  e->Data2 = data2;
  e->Length = 30;
  e->Channel = t->MIDIChannel;
  clip->Pattern->AddRecorded(e);
}

// Runs in the real-time audio path with the lock already held by the caller. Each input counts its
// own skipped milliseconds, since blocks arrive per input.
void TSequencer::AudioInputReceived(const TAudioInputBlock& block) {
  ZARVO_ASSERT_AUDIO_LOCK_HELD();
  ZARVO_REALTIME_SCOPE();
  if (!Playing || !Recording || Paused) return;
  if (block.Input < 0 || block.Input >= static_cast<int32_t>(InputReceivedMs.size())) return;
  bool valid = true;
  double& received = InputReceivedMs[static_cast<size_t>(block.Input)];
  if (received < RecordLatencyMs) {
    // The first latency's worth of input was played before the song got there: skipped.
    const int32_t frameBytes = std::max<int32_t>(1, block.Format.BlockAlign);
    // With a latency of 22 ms, 48000 Hz and 4-byte frames, a 1024-byte block is 256 frames or 5.33
    // ms. Four blocks reach 21.33 and are not valid; the fifth reaches 26.67 and is passed on
    // whole as valid. Without a sample rate the count stands still and blocks stay invalid.
    if (block.Format.SamplesPerSec > 0)
      received += static_cast<double>(block.Bytes / frameBytes) * 1000.0 / block.Format.SamplesPerSec;
    valid = received >= RecordLatencyMs;
  }
  for (int i = 0; i < Tracks->Count(); ++i) {
    TSequencerTrack* t = Tracks->GetTrack(i);
    // A track listening to a synth output takes its blocks from the rack instead.
    if (!t || !t->Record || t->InputSource.Kind == kRecordSourceSynthOut || !t->IsAudioChannelTrack()) continue;
    // A driver input chosen as the source names its input; a track without one records input 0 and up by its index.
    const int32_t input = t->InputSource.Kind == kRecordSourceAudioIn ? t->InputSource.SourceId : t->InputSourceIndex;
    // Skipped blocks are handed over too, marked not valid, so the track decides what to do with
    // them.
    if (input == block.Input) t->WriteAudioInput(block, valid);
  }
}

// ---- count-in and pause --------------------------------------------------------------------

bool TSequencer::CountIn(int beats) {
  const int32_t tpqn = std::max<int32_t>(1, TPQN);
  // At least two beats are waited, even when fewer are asked for.
  const int32_t b = std::max(beats, 2);
  int32_t first = 0, end = 0;
  {
    TAudioLockGuard lock;
    if (MetronomeActive()) {
      // The metronome is already clicking on the idle clock, so the count starts at its next beat
      // instead of resetting it. With 480 ticks per quarter, idle tick 1000 and 4 beats: start
      // 1440, first 1920, end 3360.
      int32_t start = tpqn * (PlayPosition->IdleTicks / tpqn + 1);
      first = start + tpqn;
      end = start + tpqn * b;
    } else {
      // Ends in step with the song's beat grid: the phase of the position is added.
      int32_t phase = PlayPosition->Ticks % tpqn;
      PlayPosition->ResetIdleClock();
      Metronome->Reset(0);
      first = tpqn;
      // Picks the end nearest to b whole beats. With 480 ticks and 4 beats, phase 20 ends at 1940
      // and phase 400 at 1840, so the wait is at most half a beat off.
      end = phase < tpqn / 2 ? phase + tpqn * b : phase + tpqn * (b - 1);
    }
    // While this is set MidiThru drops live input, neither recording it nor passing it through.
    // The loop below leaves by break, not return, so that the flag is cleared on each of its
    // exits.
    CountingIn = 1;
  }
  ShowProgress(0, "Waiting", "", "...", 0);
  SetProgressText(0, "1");
  int beat = 1;
  bool result = true;
  int32_t seen = -1;
  auto moved = std::chrono::steady_clock::now();
  for (;;) {
    int32_t idle;
    {
      TAudioLockGuard lock;
      idle = PlayPosition->IdleTicks;
    }
    if (idle >= end) break;
    if (idle >= first) {
      ++beat;
      first += tpqn;
      if (beats > 0)
        SetProgressText(static_cast<int>(std::lround(beat * 100.0 / beats)), "Counting in beats " + std::to_string(beat));
    }
    // Messages are handled with the lock released: the song clock needs it to move, and a handler
    // may need it as well.
    Ui().ProcessMessages();
    if (ProgressCancelled()) {
      result = false;
      break;
    }
    auto now = std::chrono::steady_clock::now();
    // Any change of the idle clock restarts the stall timer. Starting seen at -1 makes the first
    // pass count as movement.
    if (idle != seen) {
      seen = idle;
      moved = now;
    } else if (now - moved > kClockStallLimit) {
      ShowErrorMessage("The song clock is not running: the count-in was cancelled.");
      result = false;
      break;
    }
    PollPause();
  }
  HideProgress();
  TAudioLockGuard lock;
  CountingIn = 0;
  return result;
}

bool TSequencer::TogglePause() {
  {
    TAudioLockGuard lock;
    Paused = Paused ? 0 : 1;
  }
  // Silenced only after Paused is set: an external clock arriving in between no longer advances
  // the song and starts new notes.
  if (Paused) AllNotesOff();
  PostTransport();
  return true;
}

// ---- incoming sync -------------------------------------------------------------------------

namespace {
// False when the song's engine has no MIDI input port; a song without an engine
// (tests, a render) cannot tell and is trusted.
bool EngineHasMidiInput(const TSynthRackLink* synth) {
  const TSoundEngineClient* client = synth ? synth->EngineClient() : nullptr;
  if (!client) return true;
  const TDeviceInfoTable* in = client->DeviceTables ? client->DeviceTables[kMidiInTable] : nullptr;
  return in && in->Count > 0;
}
}  // namespace

// Blocks the caller, still handling messages, until SyncStartReceived or SyncContinueReceived
// clears WaitingForSync. Returns true then, and false with SyncCancelled set when the wait is
// given up. Call it without the audio lock, or those handlers could never get in.
bool TSequencer::WaitForMaster() {
  {
    TAudioLockGuard lock;
    // Set before any window opens, because the sync handlers ignore start, continue and song
    // position unless this flag is on.
    WaitingForSync = 1;
    StartPrepared = 0;
    SyncCancelled = 0;
  }
  // Compares the exact type: a class derived from HeadlessUiServices does not match and would
  // wait.
  if (const auto& ui = Ui(); typeid(ui) == typeid(HeadlessUiServices)) {
    // A headless run has no window to wait in and nobody to press Escape: it never waits.
    ShowErrorMessage("Waiting for a MIDI sync master needs a window: the start was cancelled.");
    TAudioLockGuard lock;
    SyncCancelled = 1;
    WaitingForSync = 0;
    return false;
  }
  if (!EngineHasMidiInput(Synth)) {
    // No input port: no master's clock can ever arrive, and the wait would never end.
    ShowErrorMessage(
        "MIDI Sync waits for a master's clock, but there is no MIDI input port: the start was cancelled. "
        "Connect a MIDI input or choose the System Clock (Project > Midi Clock).");
    TAudioLockGuard lock;
    SyncCancelled = 1;
    WaitingForSync = 0;
    return false;
  }
  ShowProgress(0, "Waiting - ESC to cancel", "Press play on the master", "...", 0);
  int step = 0;
  auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  bool result = true;
  for (;;) {
    {
      TAudioLockGuard lock;
      if (!WaitingForSync) break;
    }
    if (std::chrono::steady_clock::now() >= next) {
      // The length of the wait is unknown, so the bar just runs from 0 to 100 and starts again,
      // one step per half second.
      step = (step + 1) % 101;
      SetProgressText(step, "Press play on the master");
      next += std::chrono::milliseconds(500);
    }
    Ui().ProcessMessages();
    if (ProgressCancelled()) {
      TAudioLockGuard lock;
      SyncCancelled = 1;
      WaitingForSync = 0;
      result = false;
      break;
    }
    PollPause();
  }
  HideProgress();
  return result;
}

void TSequencer::MidiClockReceived() { MidiClockReceived(SystemMs()); }

void TSequencer::MidiClockReceived(uint32_t nowMs) {
  // The MIDI input thread: the tick, the render and the GUI change this state under the same lock.
  TAudioLockGuard lock;
  if (SyncMode() != 1) return;
  // The first clock has nothing to be measured against and gives 0. That, like two clocks within
  // one millisecond, falls back to 600 ms per quarter, 100 BPM. An interval of 20 ms gives 480 ms
  // and 125 BPM.
  ClockIntervalMs = HaveClock ? nowMs - LastClockMs : 0;
  HaveClock = true;
  LastClockMs = nowMs;
  double q = static_cast<double>(ClockIntervalMs) * 24.0;
  if (q == 0.0) q = 600.0;
  MeasuredExternalTempo = 60000.0 / q;
  // The tempo is measured before this test, so it is already known while the song stands still;
  // only the advance depends on the transport.
  if (Paused || !Playing || !SyncRunning || LoadHolds_ > 0) return;
  SyncAdvanceOneClock();
}

void TSequencer::SyncAdvanceOneClock() {
  const int32_t tpqn = std::max<int32_t>(1, TPQN);
  const double tempo = MeasuredExternalTempo;
  const double msPerTick = 60000.0 / tempo / tpqn;
  MsPerExternalClock = msPerTick * tpqn / 24.0;
  // Exactly one clock of ticks: the song's own tempo list does not apply while synchronised.
  const double step = tpqn / 24.0;
  for (TSequencerPosition* p : {PlayPosition.get(), SecondPosition.get()}) {
    p->MsPerTick = msPerTick;
    p->EffectiveBpm = tempo;
    p->TickFraction += step;
    // At 100 ticks per quarter a clock is 4.1667 ticks: most clocks move 4 ticks, some 5, and 24
    // clocks make exactly 100. The small addition lets a sum just short of a whole tick count as
    // one; the clamp below removes the tiny negative rest this can leave.
    double whole = std::floor(p->TickFraction + 1e-9);
    p->TickFraction = std::max(0.0, p->TickFraction - whole);
    p->Ticks += static_cast<int32_t>(whole);
    p->ElapsedMs += MsPerExternalClock;
    p->MsExact += MsPerExternalClock;
    // Rounded afresh from the exact time on each clock, so rounding errors do not add up.
    p->Ms = static_cast<int32_t>(std::nearbyint(p->MsExact));
    p->Publish();
  }
  // Comes after both positions have moved and before events are played, so that playback and the
  // metronome use the ticks as CheckLoop leaves them.
  CheckLoop();
  UpdateTimeInfo();
  if (!EventsMuted && TrackMaster) TrackMaster->PlayDueEvents();
  PlayPosition->PostPosition();
  Metronome->Tick(PlayPosition->Ticks);
}

void TSequencer::SongPositionReceived(int32_t value) {
  TAudioLockGuard lock;
  if (!WaitingForSync) return;
  int32_t ticks = SongPosToTicks(value, TPQN);
  // Kept without the project's offset; only the position set below includes it.
  LastSongPositionTicks = ticks;
  ticks += ProjectSettings.Int16At(psSppOffset);
  SetPosition(false, ticks);
  PrepareTransport();
  // The wait goes on: a song position only says where to start. The continue message that follows
  // releases WaitForMaster and leaves this position alone, while a start message goes back to 0.
  StartPrepared = 1;
}

void TSequencer::SyncStartReceived() {
  TAudioLockGuard lock;
  if (!WaitingForSync) return;
  SetPosition(false, 0);
  PrepareTransport();
  StartPrepared = 1;
  WaitingForSync = 0;
}

void TSequencer::SyncContinueReceived() {
  TAudioLockGuard lock;
  if (WaitingForSync) WaitingForSync = 0;
}

// Returns true when the song was stopped, false when the master started again and the song runs
// on.
bool TSequencer::SyncStopOrWait() {
  bool result = true;
  bool running;
  {
    TAudioLockGuard lock;
    running = SyncRunning != 0;
    // Cleared before the wait, so that clocks the master keeps sending measure the tempo but do
    // not move the song.
    SyncRunning = 0;
  }
  if (running && WaitForMaster()) {
    TAudioLockGuard lock;
    SyncRunning = 1;
    result = false;
  }
  if (result) Stop();
  return result;
}

void TSequencer::SendSongPosition() {
  if (!ProjectSettings.Byte(psSendSppWithDelay)) return;
  // The position goes out as two 7-bit halves, low one first: 200 is sent as 72 and 1.
  int32_t v = TicksToSongPos(PlayPosition->Ticks, TPQN);
  SequencerSendMidi(ProjectSettings.Int16At(psSyncPort),
                    PackShortMessage(midi::kSongPosition, static_cast<uint8_t>(v & 0x7F),
                                     static_cast<uint8_t>((v >> 7) & 0x7F)));
}

// ---- live MIDI input -----------------------------------------------------------------------

void TSequencer::MidiInput(const TEventRecord& event, bool stepAllowed) {
  TSequencerTrack* track = TrackMaster ? TrackMaster->GetCurrentTrack() : nullptr;
  if (!track) return;
  MidiThru(track, event);
  if (StepInputSettings().Enabled && stepAllowed && !Playing && !Recording && event.EventType == midi::kNoteOn &&
      event.Data2 > 0 && OnStepInput)
    OnStepInput(track, event.Data1, event.Data2);
}

void TSequencer::MidiThru(TSequencerTrack* track, const TEventRecord& event) {
  // The MIDI input thread: the record clip and the outputs are shared with the tick and StopRecording.
  TAudioLockGuard lock;
  if (CountingIn) return;
  // MIDI allows a note-on with velocity 0 as a note-off; both forms are recorded and sent on as a
  // real note-off.
  const bool noteOff = event.EventType == midi::kNoteOff || (event.EventType == midi::kNoteOn && event.Data2 == 0);
  const uint8_t kind = noteOff ? midi::kNoteOff : event.EventType;
  if (Playing && Recording && !Paused && track) {
    TTrackClip* clip = track->RecordClip();
    if (clip && clip->Pattern) {
      // The pattern gets a copy of its own, since the caller's event is const and still needed for
      // the thru part below.
      TEventRecord* copy = CloneEvent(event);
      copy->EventType = kind;
      copy->Time = static_cast<int32_t>(event.Time - clip->PatternStart);
      clip->Pattern->AddRecorded(copy);
    }
  }
  switch (ProjectSettings.Byte(psThruMode)) {
    case 1: {
      const int thruChannel = ProjectSettings.Byte(psThruChannel);
      // The setting counts channels from 1, with 0 for the event's own channel: 10 becomes 9.
      const int channel = thruChannel != 0 ? thruChannel - 1 : event.Channel;
      int32_t port = ProjectSettings.Int16At(psThruPort);
      if (port == 0) {
        if (!track) return;
        port = track->Port;
      }
      if (kind == midi::kProgramChange) {
        SendProgramChange(port, event.Data2, event.Data1, track ? track->EffectiveBankSelect : 0, channel);
        return;
      }
      TEventRecord e;
      CopyEvent(event, e);
      e.EventType = kind;
      int count = 0;
      uint32_t messages[4];
      // Transpose and velocity are stored as bytes but hold signed values: 0xF4 is read as -12.
      EventToShortMsgs(e, channel & 0x0F, static_cast<int8_t>(ProjectSettings.Byte(psThruTranspose)), count, messages,
                       static_cast<int8_t>(ProjectSettings.Byte(psThruVelocity)));
      for (int i = 0; i < count; ++i) SequencerSendMidi(port, messages[i]);
      break;
    }
    case 2:
      if (track) {
        TEventRecord e;
        CopyEvent(event, e);
        e.EventType = kind;
        PlayTrackEvent(*track, e, *this);
      }
      break;
    default:
      break;
  }
}

void TSequencer::PcKeyNoteOn(int note, int velocity) {
  note = std::clamp(note, 0, 127);
  TSequencerTrack* track = nullptr;
  {
    TAudioLockGuard lock;
    track = TrackMaster ? TrackMaster->GetCurrentTrack() : nullptr;
    if (track) {
      track->NoteOn(note, velocity, -1);
      RecordMidiEvent(track->TrackId(), midi::kNoteOn, velocity, note);
    }
  }
  // Called after the lock is released, so the step input handler does not hold up the audio side.
  if (track && OnStepInput) OnStepInput(track, note, velocity);
}

void TSequencer::PcKeyNoteOff(int note) {
  // Clamped as in PcKeyNoteOn, so a key out of range releases the note it started: 130 is 127 both
  // times.
  note = std::clamp(note, 0, 127);
  TAudioLockGuard lock;
  TSequencerTrack* track = TrackMaster ? TrackMaster->GetCurrentTrack() : nullptr;
  if (!track) return;
  track->NoteOff(note);
  RecordMidiEvent(track->TrackId(), midi::kNoteOff, 0, note);
}

// Gives the song tick at which live input arrived, not the one at which it is handled. An arrival
// of 0 means no time stamp and yields the current tick.
int32_t TSequencer::LiveInputTick(uint32_t arrivalUs) const {
  ZARVO_ASSERT_AUDIO_LOCK_HELD();
  const TSequencerPosition& p = *PlayPosition;
  const double now = p.Ticks + p.TickFraction;
  if (!Playing || Paused || arrivalUs == 0 || AdvanceCount_ == 0 || p.MsPerTick <= 0.0) return p.Ticks;
  // The song moves in whole audio blocks. An arrival belongs to the last block
  // that began before it and sits that far past the block's start; input
  // handed on late still finds its block among the last few.
  const size_t n = Advances_.size();
  const TAdvanceMark* mark = nullptr;
  // Walks the ring from the newest mark back. If none began before the arrival, mark is left on
  // the oldest one looked at.
  for (uint32_t k = 0; k < std::min<uint32_t>(AdvanceCount_, static_cast<uint32_t>(n)); ++k) {
    const TAdvanceMark& m = Advances_[(AdvanceCount_ - 1 - k) % n];
    mark = &m;
    // The signed difference keeps the order right when the 32-bit microsecond counter wraps, about
    // every 71.6 minutes.
    if (static_cast<int32_t>(arrivalUs - m.Us) >= 0) break;
  }
  // A position moved since (locate, loop) is taken as it is.
  const TAdvanceMark& last = Advances_[(AdvanceCount_ - 1) % n];
  // Three signs of a moved position: it lies before the last block's start, more than a second
  // past it, or before the mark found.
  if (now < last.FromTicks || now - last.FromTicks > 1000.0 / p.MsPerTick || mark->FromTicks > now) return p.Ticks;
  const double sinceMs = static_cast<int32_t>(arrivalUs - mark->Us) / 1000.0;
  // At 120 BPM and 480 ticks per quarter a tick lasts 1.0417 ms: 5 ms after a block that began at
  // tick 960 gives 964.8, returned as 965. The clamp keeps input from landing ahead of the song.
  const double at = std::clamp(mark->FromTicks + sinceMs / p.MsPerTick, 0.0, now);
  return static_cast<int32_t>(std::floor(at + 0.5));
}
