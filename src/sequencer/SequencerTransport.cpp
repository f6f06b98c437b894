// Transport and the song clock of TSequencer.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "base/MidiStatus.h"
#include "base/NumberHelpers.h"
#include "arrangement/TrackMaster.h"
#include "engine/AudioLock.h"
#include "engine/MidiInputQueue.h"
#include "arrangement/FrozenTrack.h"
#include "sequencer/Sequencer.h"
#include "song/DeferredCardResets.h"
#include "song/MeterKeys.h"
#include "song/SequencerTrack.h"
#include "song/TempoList.h"
#include "song/TrackList.h"
#include "song/TrackOutput.h"

namespace {
uint32_t SystemMs() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
}  // namespace

// ---- transport commands -----------------------------------------------------------------

bool TSequencer::Play() {
  TTrackMaster& tm = *TrackMaster;
  tm.BeginRepaintHold();
  bool result = false;
  // A song without tracks plays too: its clock runs (the metronome, a count-in,
  // the position moving) until the song end rule stops it.
  if (Playing) {
    Stop();
  } else {
    LoopLengthened = 0;
    LoopWrapAcknowledged = 1;
    EventsMuted = 0;
    switch (SyncMode()) {
      case 0: {
        PrepareTransport();
        AlignToNextBeat = 0;
        result = true;
        int beats = 0;
        if (RecordStartPending && Metronome->CountInRecord && Metronome->CountInRecordBeats > 0)
          beats = Metronome->CountInRecordBeats;
        else if (Metronome->CountInPlay && Metronome->CountInPlayBeats > 0)
          beats = Metronome->CountInPlayBeats;
        if (beats > 0) {
          result = CountIn(beats);
          if (result) {
            AlignToNextBeat = 1;
            tm.Refresh(false);
          }
        }
        if (result) {
          TAudioLockGuard lock;
          PositionJumped = 1;
          Playing = 1;
          Stopped = 0;
        }
        break;
      }
      case 1:
        {
          TAudioLockGuard lock;
          StartPrepared = 0;
          SyncRunning = 0;
        }
        if (WaitForMaster()) {
          if (!StartPrepared) PrepareTransport();
          TAudioLockGuard lock;
          Playing = 1;
          Stopped = 0;
          SyncRunning = 1;
          result = true;
        }
        break;
      default:
        result = false;
    }
  }
  PostTransport();
  tm.EndRepaintHold();
  return result;
}

void TSequencer::PrepareTransport() {
  if (LoopEnd < LoopStart + 4 * TPQN) SetLoopRange(LoopStart, LoopStart + 4 * TPQN);
  Tracks->ApplyOutputs();
  PlayPosition->StartDelayMs = 0;
  bool anySynth = false;
  for (int i = 0; i < Tracks->Count(); ++i)
    if (TSequencerTrack* t = Tracks->GetTrack(i); t && t->TrackType == ttSynth) anySynth = true;
  SecondPosition->StartDelayMs = anySynth ? SequencerEngine().OutputLatencyMs() : 0;
  RecalcTempoMap();
  for (int i = 0; i < Tracks->Count(); ++i)
    if (TSequencerTrack* t = Tracks->GetTrack(i)) {
      t->ApplyTrackChannel();
      t->SongVolume.store(-1, std::memory_order_relaxed);  // each play starts from the song's own levels
    }
  Tracks->SendAllPrograms();
  SendVolumeAndPanToTracks(*Tracks);
  ChaseState();
  // Frozen tracks play from their files: the players exist before the clock runs.
  if (FrozenTracks) FrozenTracks->PreparePlayback();
}

bool TSequencer::Stop() {
  bool result = false;
  if (Playing) {
    bool stopStep = false;
    int mode = SyncMode();
    if (mode == 0) {
      AllNotesOff();
      stopStep = true;
    } else if (mode == 1 && (SyncRunning || SyncCancelled)) {
      SyncRunning = 0;
      SendControllerToAll(midi::kCcAllNotesOff);
      SendControllerToAll(midi::kCcAllSoundOff);
      stopStep = true;
    }
    if (stopStep) {
      if (ProjectSettings.Byte(psResetControllersAfter)) SendControllerToAll(midi::kCcResetAllControllers);
      {
        TAudioLockGuard lock;
        if (TrackMaster) TrackMaster->StopClipAudio();
        Playing = 0;
        Paused = 0;
        Stopped = 1;
      }
      result = true;
      if (Recording) StopRecording();
    }
  }
  LoopLengthened = 0;
  LoopWrapAcknowledged = 1;
  EventsMuted = 0;
  PostTransport();
  return result;
}

bool TSequencer::StopAndLocate() {
  bool r = Stop();
  SetPosition(false, LoopOn ? LoopStart : 0);
  PostTransport();
  return r;
}

bool TSequencer::Rewind() {
  int64_t target = std::max<int64_t>(0, static_cast<int64_t>(PlayPosition->Ticks) - 8 * TPQN);
  if (LoopOn) target = std::max<int64_t>(target, LoopStart);
  SetPosition(true, static_cast<double>(target));
  AllNotesOff();
  return true;
}

bool TSequencer::FastForward() {
  int64_t target = static_cast<int64_t>(PlayPosition->Ticks) + 8 * TPQN;
  if (target > MaxPosition) target = static_cast<int64_t>(MaxPosition) - 16 * TPQN;
  if (LoopOn) target = std::min<int64_t>(target, LoopEnd);
  SetPosition(true, static_cast<double>(target));
  AllNotesOff();
  return true;
}

void TSequencer::SetPosition(bool hold, double ticks) {
  if (std::isnan(ticks) || ticks < 0) ticks = 0;
  if (ticks > MaxPosition) ticks = MaxPosition;
  if (hold) {
    {
      TAudioLockGuard lock;
      HoldClock = 1;
    }
    WaitTimerStopped();
  }
  {
    TAudioLockGuard lock;
    PlayPosition->SetTicks(static_cast<int32_t>(std::nearbyint(ticks)));
    SecondPosition->SetTicks(PlayPosition->Ticks);
  }
  if (hold) {
    TAudioLockGuard lock;
    HoldClock = 0;
  }
}

void TSequencer::PositionChanged() {
  if (TrackMaster) TrackMaster->RebuildClips();
  PositionJumped = 1;
  AlignToNextBeat = 1;
  if (Synth) Synth->BroadcastHostMessage(2060, PlayPosition->Ticks, 0, 0);
  PostToAll(WM_SEQ_POSITION, 0);
}

bool TSequencer::WaitTimerStopped() {
  // The tick runs under the audio lock, so holding the lock is itself the wait;
  // the busy flag only matters to a tick that another thread is running.
  auto start = std::chrono::steady_clock::now();
  while (ClockBusy.load()) {
    std::this_thread::yield();
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(300)) {
      ClockBusy = 0;
      break;
    }
  }
  return true;
}

// ---- controller broadcasts ------------------------------------------------------------------

void TSequencer::SendControllerToTrack(TSequencerTrack& track, int controller) {
  if (track.TrackType == ttMidi) {
    SendTrackController(track, 0, controller);
  } else if (track.TrackType == ttSynth && (controller == 120 || controller == 123)) {
    if (track.OutputCard) track.OutputCard->Reset(track.MIDIChannel);
  }
}

void TSequencer::SendControllerToAll(int controller) {
  for (int i = 0; i < Tracks->Count(); ++i)
    if (TSequencerTrack* t = Tracks->GetTrack(i); t && t->TrackType == ttMidi) SendControllerToTrack(*t, controller);
  if ((controller == 120 || controller == 123) && Synth && !DeferResetAllCards(*Synth)) Synth->ResetAllCards();
}

void TSequencer::AllNotesOff() {
  SendControllerToAll(midi::kCcAllNotesOff);
  SendControllerToAll(midi::kCcAllSoundOff);
}

void TSequencer::ResetControllers() {
  Tracks->ApplyOutputs();
  SendControllerToAll(midi::kCcAllSoundOff);
  SendControllerToAll(midi::kCcResetAllControllers);
}

void TSequencer::SyncStart() {
  if (SyncMode() != 0 || !ProjectSettings.Byte(psSendSync)) return;
  int32_t port = ProjectSettings.Int16At(psSyncPort);
  bool fromStart = PlayPosition->Ticks == 0 || ProjectSettings.Byte(psSendStart);
  uint32_t message = fromStart ? midi::kStart : midi::kContinue;
  if (ProjectSettings.Byte(psSendSppWithDelay)) {
    SendSongPosition();
    int32_t delay = static_cast<uint16_t>(ProjectSettings.Int16At(psSppDelay));
    if (delay >= 1 && delay <= 1999) {
      // Counted down by the following ticks (never waited out inside this one).
      SyncDelayLeftMs_ = delay;
      SyncHeldMessage_ = message;
      return;
    }
  }
  SequencerSendMidi(port, message);
}

void TSequencer::SyncStop() {
  if (SyncMode() != 0 || !ProjectSettings.Byte(psSendSync)) return;
  SequencerSendMidi(ProjectSettings.Int16At(psSyncPort), midi::kStop);
}

// ---- the clock -------------------------------------------------------------------------------

void TSequencer::TimerCallback(void* object, uint32_t ms) { static_cast<TSequencer*>(object)->TimerTick(ms); }

void TSequencer::InstallClock() {
  TAudioLockGuard lock;
  if (SequencerEngine().AudioEnabled() && Synth) {
    ClockRegistrationId = 0;
    ClockFrames_ = 0;
    ClockRate_ = 0;
    Synth->SetClockHook(TClockHook{[](void* o, uint32_t frames, uint32_t rate) {
                                     static_cast<TSequencer*>(o)->ClockHookAdapter(frames, rate);
                                   },
                                   this});
  } else {
    ClockRegistrationId = SequencerEngine().AddTimerCallback(&TSequencer::TimerCallback, this);
  }
}

void TSequencer::RemoveClock() {
  TAudioLockGuard lock;
  if (ClockRegistrationId == 0) {
    if (Synth) Synth->ClearClockHook();
  } else {
    SequencerEngine().RemoveTimerCallback(ClockRegistrationId);
    ClockRegistrationId = 0;
  }
}

void TSequencer::HoldClockForLoad() {
  TAudioLockGuard lock;
  ++LoadHolds_;
}

void TSequencer::ReleaseClockForLoad() {
  TAudioLockGuard lock;
  if (LoadHolds_ > 0) --LoadHolds_;
}

void TSequencer::ClockHookAdapter(uint32_t frames, uint32_t sampleRate) {
  if (sampleRate == 0) return;
  if (sampleRate != ClockRate_) {
    ClockRate_ = sampleRate;
    ClockFrames_ = 0;
  }
  // Milliseconds of the audio clock from the running frame count, so that
  // slices of (rate div 1000) frames add up to the true time of the audio.
  double before = static_cast<double>(ClockFrames_) * 1000.0 / sampleRate;
  ClockFrames_ += frames;
  double after = static_cast<double>(ClockFrames_) * 1000.0 / sampleRate;
  TimerTick(after - before);
}

void TSequencer::TimerTick(double elapsedMs) {
  ZARVO_ASSERT_AUDIO_LOCK_HELD();
  TAudioLockGuard lock;
  // The song is being replaced on the GUI thread: nothing to read yet.
  if (LoadHolds_ > 0) return;
  if (SyncMode() != 0) return;
  if (Playing) {
    if (!WasPlaying) {
      MidiClockLastTick = 0;
      MidiClockAccumulator24 = 0;
      SyncStart();
    } else if (SyncDelayLeftMs_ > 0.0) {
      SyncDelayLeftMs_ -= elapsedMs;
      if (SyncDelayLeftMs_ <= 0.0) {
        SyncDelayLeftMs_ = 0.0;
        SequencerSendMidi(ProjectSettings.Int16At(psSyncPort), SyncHeldMessage_);
      }
    }
    // The transport holds still while the start message waits out its delay;
    // the tick returns at once, so the audio keeps rendering meanwhile.
    if (SyncDelayLeftMs_ > 0.0) {
      WasPlaying = 1;
      ClockBusy = 0;
      return;
    }
    if (PositionJumped) {
      PositionJumped = 0;
      ChordExpectedAt_ = -1.0;  // a chord met again after the jump is told of again
      int32_t b = (PlayPosition->Ticks / TPQN) * TPQN;
      if (AlignToNextBeat) b += TPQN;
      Metronome->Reset(b);
      if (AlignToNextBeat) Metronome->BeatCounter = 1;
      AlignToNextBeat = 0;
    }
    if (!Paused && !HoldClock && !ClockBusy) {
      ClockBusy = 1;
      Advance(elapsedMs);
    }
    SendMidiClock(PlayPosition->Ticks);
    WasPlaying = 1;
    Metronome->Tick(PlayPosition->Ticks);
  } else {
    if (WasPlaying) {
      SyncDelayLeftMs_ = 0.0;
      MidiClockLastTick = 0;
      MidiClockAccumulator24 = 0;
      PlayPosition->ResetIdleClock();
      SyncStop();
      Metronome->Reset(0);
    }
    PlayPosition->AdvanceIdleMs(elapsedMs);
    SendMidiClock(PlayPosition->IdleTicks);
    Metronome->Tick(PlayPosition->IdleTicks);
    UpdateTimeInfo();
    WasPlaying = 0;
  }
  ClockBusy = 0;
}

void TSequencer::OfflineTick(double ms) {
  PlayPosition->AdvanceMs(ms);
  SecondPosition->AdvanceMs(ms);
  UpdateTimeInfo();
  TrackMaster->PlayDueEvents();
}

namespace {
// How far ahead live play looks for a chord, and the note-ons that make one:
// a sleeping thread of the rack's pool takes up to a few hundred
// microseconds to get its core back, so it is woken a callback or two early.
constexpr double kChordLookAheadMs = 3.0;
constexpr int32_t kChordNoteOns = 4;
}  // namespace

void TSequencer::Advance(double ms) {
  Advances_[AdvanceCount_++ % Advances_.size()] = {MidiInputClockUs(), PlayPosition->Ticks + PlayPosition->TickFraction};
  PlayPosition->AdvanceMs(ms);
  SecondPosition->AdvanceMs(ms);
  {
    TAudioLockGuard lock;
    CheckLoop();
  }
  UpdateTimeInfo();
  if (!EventsMuted) {
    const double now = PlayPosition->Ticks + PlayPosition->TickFraction;
    const double msPerTick = PlayPosition->MsPerTick;
    TrackMaster->PlayDueEvents(Synth && msPerTick > 0.0 ? now + kChordLookAheadMs / msPerTick : 0.0);
    const double at = TrackMaster->SoonestNoteOn;
    if (Synth && TrackMaster->NoteOnsSoon >= kChordNoteOns && at != ChordExpectedAt_) {
      ChordExpectedAt_ = at;
      Synth->ExpectChord(std::max(0.0, (at - now) * msPerTick));
    }
  }
  PlayPosition->PostPosition();
}

void TSequencer::CheckLoop() {
  if (!LoopOn) return;
  // The exact position: the loop wraps in the step that crosses its end, not one step early.
  double t = PlayPosition->Ticks + PlayPosition->TickFraction;
  if (t < LoopStart || t > LoopEnd + 1e-6) {
    // The time that ran past the loop's end is carried over, so that a looped song keeps time.
    double overshootMs = t >= LoopStart ? (t - LoopEnd) * PlayPosition->MsPerTick : 0.0;
    SetPosition(false, LoopStart);
    if (overshootMs > 0.0) {
      PlayPosition->AdvanceMs(overshootMs);
      SecondPosition->AdvanceMs(overshootMs);
    }
    AllNotesOff();
    LoopWrapped();
  }
}

void TSequencer::LoopWrapped() {
  uint32_t d = SystemMs() - VstLastAutomationTime;
  if (VstLastAutomationTime == 0) d = UINT32_MAX;
  if (LoopWrapAcknowledged == 0 && d > 20000) {
    if (SafeLoop) {
      EventsMuted = 1;
      AllNotesOff();
      if (TrackMaster) TrackMaster->PostCall(kPostSafeLoopStop);
    } else {
      int32_t n = TPQN * MinLoopQN;
      if (PlayPosition->EffectiveBpm > 140) n *= 2;
      if (LoopEnd - LoopStart < n) LoopEnd = LoopStart + n;
      LoopLengthened = 1;
    }
  }
  LoopWrapAcknowledged = 0;
  // Only posted: the GUI thread handles the wrap when it gets to it.
  if (TrackMaster) TrackMaster->PostCall(kPostLoopWrapped);
}

void TSequencer::SendMidiClock(double ticks) {
  if (SyncMode() != 0 || !ProjectSettings.Byte(psSendSync) || TPQN <= 0) return;
  // Counted in 24ths of a tick, so that 24 clocks per quarter note hold at any TPQN.
  if (MidiClockLastTick != 0) MidiClockAccumulator24 += static_cast<int64_t>(std::llround((ticks - MidiClockLastTick) * 24));
  MidiClockLastTick = ticks;
  int32_t port = ProjectSettings.Int16At(psSyncPort);
  while (MidiClockAccumulator24 > TPQN) {
    SequencerSendMidi(port, midi::kClock);
    MidiClockAccumulator24 -= TPQN;
  }
}

void TSequencer::UpdateTimeInfo() {
  if (NotificationsHeld || !PlayPosition || !MeterKeys) return;
  TimeInfoBpm = PlayPosition->EffectiveBpm;
  TimeInfoMsPerTick120 = TimeInfoBpm > 0 ? 60000.0 / TimeInfoBpm / 120.0 : 0.0;
  TimeInfoScale = TempoScale;
  TBarRecord bar;
  // Only reads: the clock's thread never delivers a list's pending change (the GUI thread does).
  MeterKeys->ReadBarAtTime(PlayPosition->Ticks, bar);
  TimeInfoNumerator = static_cast<uint8_t>(bar.Numerator);
  TimeInfoDenominator = static_cast<uint8_t>(bar.Denominator);
  TimeInfoKey = static_cast<uint8_t>(bar.Key);
  THostTimeInfo& ti = TimeInfo;
  ti.Flags = 0x200 | 0x400 | 0x2000 | (Playing ? 2 : 0) | (LoopOn ? 4 : 0);
  // The position's tempo already carries the tempo scale.
  ti.Tempo = PlayPosition->EffectiveBpm;
  ti.TimeSigNumerator = bar.Numerator;
  ti.TimeSigDenominator = bar.Denominator;
  if (Synth) {
    ti.SampleRate = Synth->SampleRate();
    double samplesPerMs = ti.SampleRate / 1000.0;
    ti.SamplePos = samplesPerMs * (Playing ? PlayPosition->MsExact : PlayPosition->IdleMsExact);
  } else {
    ti.SampleRate = 44100.0;
    ti.SamplePos = 0.0;
  }
  ti.PpqPos = (Playing && TPQN != 0) ? static_cast<double>(PlayPosition->Ticks) / TPQN : 0.0;
}

bool TSequencer::MetronomeActive() {
  if (Playing && !Paused) return Recording ? Metronome->OnForRecording : Metronome->OnForPlayback;
  return CountingIn || Metronome->AlwaysOn;
}

void TSequencer::StopAtSongEnd() {
  if (Recording || LoopOn || !TrackMaster) return;
  if (static_cast<int64_t>(PlayPosition->Ticks) > static_cast<int64_t>(TrackMaster->SongEndTick()) + 32 * TPQN) {
    // Stopping sends controllers from this thread (the GUI hears of it by the transport message).
    Stop();
  }
}
