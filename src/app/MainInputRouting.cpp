/*
 * Routes live MIDI, computer-keyboard keys and audio input blocks to the song, the rack or the
 * sampler. A port message goes from TMainMidiInput::Received through a ring to Deliver, which
 * assembles it and hands the event to TMainInputRouter::MidiEventReceived; keys enter the router
 * at KeyMessage. The router reaches its destinations through TMainInputHost, whose sequencer calls
 * do nothing or return a fallback value while there is no sequencer. Step entry shares
 * PendingStepKey: it is set to -1000 before a note is passed on, and another value afterwards
 * means the clip editor has a step to take.
 */
#include "app/MainInputRouting.h"

#include "base/MidiStatus.h"
#include "base/RealTime.h"
#include "base/RealTimeLockWait.h"
#include "base/UiServices.h"
#include "engine/EngineClient.h"
#include "engine/MidiDevices.h"
#include "engine/SPDriver.h"
#include "engine/SoundEngine.h"
#include "app/EngineLink.h"
#include "rack/MidiKeyboard.h"
#include "rack/Synth.h"
#include "sampler/SamplerEngine.h"
#include "song/TrackAudioInput.h"
#include <cstring>
#include "sequencer/Sequencer.h"
#include "song/EventRecord.h"
#include "song/RackLinks.h"
#include "song/SequencerTrack.h"
#include "song/SongServices.h"
#include "song/TrackList.h"
#include "song/xsStreamUtils.h"

// ---- host: the sequencer's calls ------------------------------------------------------

int32_t TMainInputHost::MidiInMode() {
  TSequencer* s = Sequencer();
  // The fallback is not used for routing, because MidiEventReceived returns at once when there is
  // no sequencer.
  return s ? s->ProjectSettings.Byte(psMidiInMode) : kMidiInToTracks;
}
int32_t TMainInputHost::SyncMode() {
  TSequencer* s = Sequencer();
  return s ? s->SyncMode() : 0;
}
// While this is true MidiEventReceived drops ordinary events, but the external start, stop and
// position messages before that test still get through.
bool TMainInputHost::HoldsRefreshes() {
  TSequencer* s = Sequencer();
  return s && s->RecordStartPending != 0;
}
int32_t TMainInputHost::PlayTick() {
  TSequencer* s = Sequencer();
  return s ? s->SongPosition() : 0;
}
int32_t TMainInputHost::LiveInputTick(uint32_t arrivalUs) {
  TSequencer* s = Sequencer();
  return s ? s->LiveInputTick(arrivalUs) : 0;
}
bool TMainInputHost::Rolling() {
  TSequencer* s = Sequencer();
  return s && (s->Playing || s->Recording);
}
int32_t TMainInputHost::SnapLength() {
  TSequencer* s = Sequencer();
  return s ? s->SnapLength(s->Snap) : 0;
}
void TMainInputHost::Locate(int32_t tick) {
  // A step back near the start may ask for a negative tick: position 100 less a snap of 240 gives
  // -140, which lands on 0.
  if (TSequencer* s = Sequencer()) s->SetPosition(true, static_cast<double>(tick < 0 ? 0 : tick));
}
void TMainInputHost::MidiThru(TSequencerTrack* track, const TEventRecord& event) {
  if (TSequencer* s = Sequencer()) s->MidiThru(track, event);
}
void TMainInputHost::MidiInput(const TEventRecord& event, bool stepAllowed) {
  if (TSequencer* s = Sequencer()) s->MidiInput(event, stepAllowed);
}
void TMainInputHost::SongPositionReceived(int32_t value) {
  if (TSequencer* s = Sequencer()) s->SongPositionReceived(value);
}
void TMainInputHost::MidiClockReceived() {
  if (TSequencer* s = Sequencer()) s->MidiClockReceived();
}
void TMainInputHost::SyncStartReceived() {
  if (TSequencer* s = Sequencer()) s->SyncStartReceived();
}
void TMainInputHost::SyncContinueReceived() {
  if (TSequencer* s = Sequencer()) s->SyncContinueReceived();
}
void TMainInputHost::SyncStopOrWait() {
  if (TSequencer* s = Sequencer()) s->SyncStopOrWait();
}
void TMainInputHost::PcKeyNoteOn(int note, int velocity) {
  if (TSequencer* s = Sequencer()) s->PcKeyNoteOn(note, velocity);
}
void TMainInputHost::PcKeyNoteOff(int note) {
  if (TSequencer* s = Sequencer()) s->PcKeyNoteOff(note);
}

// Keys are copied field by field from TInputKey to TKeyMessage without translation, so flags and
// codes must have the same numbers on both sides.
static_assert(kInputShift == kKeyShift && kInputCtrl == kKeyCtrl && kInputAlt == kKeyAlt, "one set of key flags");
static_assert(kInputKeyBack == vk::Back && kInputKeyReturn == vk::Return && kInputKeyLeft == vk::Left &&
                  kInputKeyDown == vk::Down && kInputKeyDelete == vk::Delete,
              "one set of key codes");

namespace {
// The song's notes while a key plays into it.
class TSequencerKeySink final : public TMidiKeyboardSink {
 public:
  explicit TSequencerKeySink(TMainInputHost& host) : Host_(host) {}
  void KeyboardNoteOn(int16_t note, int16_t velocity) override { Host_.PcKeyNoteOn(note, velocity); }
  void KeyboardNoteOff(int16_t note) override { Host_.PcKeyNoteOff(note); }

 private:
  TMainInputHost& Host_;
};
}  // namespace

bool PlayKeyIntoSong(TauMidiKeyboard& keyboard, TMidiKeyboardSink* own, TMainInputHost& host, bool down,
                     const TInputKey& input) {
  const TKeyMessage key{input.Key, input.Modifiers};
  TSequencerKeySink song(host);
  // The keyboard holds one sink at a time, so the song's sink replaces the rack's own for the
  // length of this call.
  keyboard.SetSink(&song);
  // Declared after the sink it replaces, so it is destroyed first: the keyboard has its own sink
  // back before the local one goes, also when the key call throws.
  struct TPutBack {
    TauMidiKeyboard& K;
    TMidiKeyboardSink* Own;
    ~TPutBack() { K.SetSink(Own); }
  } putBack{keyboard, own};
  return down ? keyboard.KeyDown(key) : keyboard.KeyUp(key);
}

// ---- MIDI routing -------------------------------------------------------------------

namespace {

TSynthCardEventData CardEvent(const TEventRecord& e) {
  return TSynthCardEventData{static_cast<int16_t>(e.EventType), static_cast<int16_t>(e.Data1),
                             static_cast<int16_t>(e.Data2), static_cast<int16_t>(e.Channel)};
}

// In MIDI a note-on with velocity 0 is a release, so it must not count as a second press of a step
// key.
bool IsNoteOn(const TEventRecord& e) { return e.EventType == midi::kNoteOn && e.Data2 > 0; }

bool IsPluginWindow(TInputWindow w) {
  return w == TInputWindow::Synth || w == TInputWindow::PluginStructure || w == TInputWindow::PluginPanel ||
         w == TInputWindow::InternalPlugin || w == TInputWindow::VstPlugin;
}

bool IsDigit(uint16_t key) { return key >= '0' && key <= '9'; }
// Relies on the four arrow codes being consecutive, 37 to 40.
bool IsArrow(uint16_t key) { return key >= kInputKeyLeft && key <= kInputKeyDown; }

}  // namespace

TMainInputRouter::TMainInputRouter(TMainInputHost& host) : Host_(host) {}

void TMainInputRouter::MidiEventReceived(TEventRecord& event, int32_t port, int32_t tick, TInputWindow active) {
  if (!Host_.Sequencer()) return;
  // The key-record dialog learns its two notes from the keyboard.
  if (event.EventType == midi::kNoteOn && (KeyRecord.LearnForward || KeyRecord.LearnBack) &&
      active == TInputWindow::KeyRecordDialog) {
    // Forward wins if both learn flags are set.
    if (KeyRecord.LearnForward)
      KeyRecord.Forward = event.Data1;
    else
      KeyRecord.Back = event.Data1;
    Host_.RefreshKeyRecordDialog();
  }
  // Messages handled here return and never reach a track or card. SysEx and the statuses the
  // switch doesn't name go on to the normal routing.
  if (Host_.SyncMode() == 1 && event.EventType >= midi::kSongPosition && event.EventType != midi::kSysEx) {
    switch (event.EventType) {
      case midi::kSongPosition:
        Host_.SongPositionReceived(event.Data2);
        return;
      // Received already handles clocks in sync mode 1, so one gets here when, for example, it was
      // queued before the mode changed. The host's clock call needs the audio lock held.
      case midi::kClock: {
        TAudioLockGuard lock;
        Host_.MidiClockReceived();
        return;
      }
      case midi::kStart:
        Host_.SyncStartReceived();
        Host_.RefreshDisplays();
        return;
      case midi::kContinue:
        Host_.SyncContinueReceived();
        Host_.RepaintMain();
        return;
      case midi::kStop:
        Host_.SyncStopOrWait();
        return;
      default:
        break;
    }
  }
  if (Host_.HoldsRefreshes()) return;
  // The tick was taken on arrival, so a busy GUI thread delays the routing but doesn't shift the
  // event in the song.
  event.Time = tick;
  switch (Host_.MidiInMode()) {
    case kMidiInToTracks: {
      TSequencer* seq = Host_.Sequencer();
      if (!seq->Tracks) return;
      // There is no stop at the first match: one event plays on each track whose filters accept
      // it.
      for (int i = 0; i < seq->Tracks->Count(); ++i) {
        TSequencerTrack* t = seq->Tracks->GetTrack(i);
        if (!t || !t->CanMidiIn()) continue;
        // InChannel counts from 1 with 0 for any channel, while the event counts from 0: an event
        // on channel 0 passes a track set to 0 or 1.
        if (t->InChannel != 0 && t->InChannel != event.Channel + 1) continue;
        // An event with the unknown port 0 reaches only tracks that accept any port.
        if (t->InPort != 0 && t->InPort != port) continue;
        Host_.MidiThru(t, event);
      }
      break;
    }
    case kMidiInToPortCards:
      if (Host_.HasSynth()) Host_.SendToPortCards(CardEvent(event));
      break;
    case kMidiInToActiveCard:
      if (Host_.HasSynth()) Host_.SendToActiveCard(CardEvent(event));
      break;
    case kMidiInAuto:
      RouteMidiAuto(event, port, active);
      break;
    default:
      break;
  }
}

void TMainInputRouter::StepBy(int32_t direction) {
  // At tick 960 with a snap length of 240, direction -1 locates to 720. A snap length of 0 leaves
  // the position where it is.
  Host_.Locate(Host_.PlayTick() + direction * Host_.SnapLength());
  Host_.ClipEditorFollow();
}

void TMainInputRouter::RouteMidiAuto(TEventRecord& event, int32_t port, TInputWindow active) {
  (void)port;
  // All three must exist, even though each branch below uses only one of them.
  if (!Host_.HasSynth() || !Host_.Sequencer() || !Host_.HasSampler()) return;
  if (IsPluginWindow(active)) {
    Host_.SendToActiveCard(CardEvent(event));
  } else if (active == TInputWindow::ClipEditor) {
    // The step keys move the song position, so while the song rolls they are ordinary notes again.
    const bool stepping = StepInputSettings().Enabled && !Host_.Rolling();
    if (stepping && IsNoteOn(event) && event.Data1 == KeyRecord.Forward) {
      StepBy(1);
    } else if (stepping && IsNoteOn(event) && event.Data1 == KeyRecord.Back) {
      StepBy(-1);
    } else {
      // Cleared first, so that a value found after the call comes from this event and not from an
      // earlier one.
      PendingStepKey = -1000;
      Host_.MidiInput(event, true);
      if (PendingStepKey != -1000) {
        Host_.ClipEditorTakeStep();
        PendingStepKey = -1000;
      }
    }
  } else if (active == TInputWindow::Sequencer) {
    // The sequencer window takes the notes without step entry.
    Host_.MidiInput(event, false);
  } else if (active == TInputWindow::Sampler) {
    Host_.NotifySamplerEditor(event.EventType, event.Data1, event.Data2);
  }
}

// ---- keys --------------------------------------------------------------------------------

TKeyOutcome TMainInputRouter::KeyMessage(const TKeyInput& in) {
  TKeyOutcome out;
  const uint16_t key = in.Key.Key;
  // Shortcuts are the menus': a modifier keeps the key from the keyboard.
  if (in.Key.Modifiers & (kInputShift | kInputCtrl | kInputAlt)) return out;
  TInputWindow target = in.Active;
  if (target == TInputWindow::Main) {
    // A focused number edit keeps the keys it needs for typing. Other keys take the focus away and
    // go to the active child window, so notes can be played straight after editing a value.
    if (in.MainFocusIsEdit && (IsDigit(key) || IsArrow(key) || key == kInputKeyBack || key == kInputKeyDelete)) return out;
    out.ClearMainFocus = true;
    target = in.Child;
  }
  switch (target) {
    case TInputWindow::Synth:
    case TInputWindow::PluginStructure:
      out.Handled = Host_.PcKey(in.Down, in.Key);
      break;
    case TInputWindow::PluginPanel:
    case TInputWindow::VstPlugin:
      if (in.PanelKeyboardOn) out.Handled = Host_.PcKey(in.Down, in.Key);
      break;
    case TInputWindow::InternalPlugin:
      if (in.InternalPluginKeyboardOn) out.Handled = Host_.PcKey(in.Down, in.Key);
      break;
    case TInputWindow::Sampler:
      out.Handled = Host_.PcKeyToSampler(in.Down, in.Key);
      break;
    case TInputWindow::Mixer:
      // M works as a switch between two windows: it opens the mixer from the sequencer and closes
      // it from here.
      if (in.Down && key == kInputKeyM) Host_.CloseMixer();
      break;
    case TInputWindow::ClipEditor: {
      if (in.ClipEditorFocusIsCombo && (IsDigit(key) || IsArrow(key) || key == kInputKeyReturn || key == kInputKeyBack))
        return out;
      out.ClearClipEditorFocus = true;
      // Tab and Return step forward, Back steps backward. The break keeps the key from the
      // keyboard as well; with step input off or the song rolling, these keys go on to
      // PcKeyToSong.
      if (in.Down && StepInputSettings().Enabled && !Host_.Rolling() &&
          (key == kInputKeyTab || key == kInputKeyReturn || key == kInputKeyBack)) {
        TAudioLockGuard lock;
        StepBy(key == kInputKeyBack ? -1 : 1);
        out.Handled = true;
        break;
      }
      PendingStepKey = -1000;
      out.Handled = Host_.PcKeyToSong(in.Down, in.Key);
      if (PendingStepKey != -1000) {
        Host_.ClipEditorTakeStep();
        PendingStepKey = -1000;
      }
      break;
    }
    case TInputWindow::Sequencer:
      out.Handled = Host_.PcKeyToSong(in.Down, in.Key);
      // The keyboard gets M first, and the key counts as handled even if the keyboard had no use
      // for it.
      if (in.Down && key == kInputKeyM) {
        Host_.ShowMixer();
        out.Handled = true;
      }
      break;
    default:
      break;
  }
  return out;
}

// ---- the ports' messages ------------------------------------------------------------------

TMainMidiInput::TMainMidiInput(TMainInputHost& host, TMainInputRouter& router) : Host_(host), Router_(router) {
  // Runs inside HandleShortMsg while Deliver has set Current_, which supplies the port and arrival
  // tick the event lacks. Output at any other time has no item to belong to and is dropped.
  Assembler_.OnOutput = [this](TEventRecord& e, int32_t) {
    if (!Current_) return;
    Router_.MidiEventReceived(e, Current_->Port, Current_->Tick, Host_.ActiveWindow());
  };
  Flag_.Handler = TPostHandler{&TMainMidiInput::FlagRaised, this};
}

// Closing comes first so that no further messages are taken; unwatching then ends the flag's calls
// into this object, whose plain pointer the handler holds.
TMainMidiInput::~TMainMidiInput() {
  Close();
  SetWatching(false);
}

void TMainMidiInput::SetWatching(bool on) {
  // Watched_ keeps the answer, so a refused registration can be tried again and is never
  // unregistered.
  if (on && !Watched_) Watched_ = WatchGuiFlag(&Flag_);
  if (!on && Watched_) {
    UnwatchGuiFlag(&Flag_);
    Watched_ = false;
  }
}

void TMainMidiInput::Received(const TSPMidiInRecord& record) {
  ZARVO_REALTIME_SCOPE();
  if (Closed_.load(std::memory_order_acquire)) return;
  // The status is the low byte of the packed message: 0x643C90 has status 0x90, then data bytes
  // 0x3C and 0x64.
  const uint8_t status = static_cast<uint8_t>(record.Message & 0xFF);
  if (!midi::IsLiveInputStatus(status)) return;
  Seen.store(true, std::memory_order_relaxed);
  // An input thread, not the audio callback: it may wait for the lock rather
  // than lose a message (the arrival time is already taken).
  TRealTimeLockWaitPermit mayWait;
  // LiveInputTick and MidiClockReceived need this lock. It also lets only one input thread at a
  // time write to the ring, which allows a single producer.
  TAudioLockGuard lock;
  if (status == midi::kClock && Host_.SyncMode() == 1) {
    // The external clock moves the song here, as the tick does; it never reaches the routing.
    Host_.MidiClockReceived();
    return;
  }
  TItem* slot = Ring_.Reserve();
  // A full ring loses the message, since waiting for the GUI thread here would hold up the audio
  // lock.
  if (!slot) return;
  TItem& item = *slot;
  item.Message = record.Message;
  // The table index counts from 0 and ports from 1, which leaves 0 free for an unknown port.
  item.Port = record.TableIndex + 1;
  item.Tick = Host_.LiveInputTick(record.ArrivalUs);
  // Published after all fields are written and before the flag is raised, so the GUI thread finds
  // a complete item when it wakes.
  Ring_.Publish();
  RaiseGuiFlag(Flag_);
}

void TMainMidiInput::FlagRaised(void* object, const TPostBackRecord*) { static_cast<TMainMidiInput*>(object)->Deliver(); }

// Counts port messages, not assembled events, and leaves out those a nested call delivered.
int TMainMidiInput::Deliver() {
  int n = 0;
  // The read position is taken again each round: a routed stop may wait for
  // the master in a modal loop that delivers the items after it itself.
  for (;; ++n) {
    // Tested each round, because an event just routed may have led to the window being closed.
    if (Closed_.load(std::memory_order_acquire)) break;
    TItem item;
    if (!Ring_.Pop(item)) break;
    Current_ = &item;
    TMidiInRecord in;
    in.Message = item.Message;
    in.Time = item.Tick;
    Assembler_.HandleShortMsg(in);
    Current_ = nullptr;
  }
  return n;
}

// ---- Audio In ----------------------------------------------------------------------------

bool TAudioInSwitch::Toggle(bool hasInput) {
  if (!hasInput) {
    ShowInfoMessage(kNoAudioInputText);
    return false;
  }
  On_ = !On_;
  Set(On_);
  return true;
}

// Unlike Toggle it never switches off: with the switch already on it only answers true.
bool TAudioInSwitch::Needed(bool hasInput) {
  if (!hasInput) {
    ShowInfoMessage(kNoAudioInputText);
    return false;
  }
  if (On_) return true;
  On_ = true;
  // Applies off before on, so the callback goes through a full restart even if it was left in some
  // other state.
  Set(false);
  Set(true);
  return true;
}

// ---- the program's host ---------------------------------------------------------------------

TSequencer* TProgramInputHost::Sequencer() { return Fixed ? Fixed : CurrentSequencer; }
TSynth* TProgramInputHost::Rack() {
  TSequencer* s = Sequencer();
  // A sequencer whose synth is of another type counts as having no rack, and the calls below then
  // do nothing or answer false.
  return s ? dynamic_cast<TSynth*>(s->Synth) : nullptr;
}
bool TProgramInputHost::HasSynth() { return Rack() != nullptr; }
bool TProgramInputHost::HasSampler() {
  TSequencer* s = Sequencer();
  return s && s->SamplerEngine;
}
void TProgramInputHost::SendToPortCards(const TSynthCardEventData& e) {
  if (TSynth* r = Rack()) r->SendMidiToPortCards(e);
}
void TProgramInputHost::SendToActiveCard(const TSynthCardEventData& e) {
  if (TSynth* r = Rack()) r->SendMidiToActiveCard(e);
}
void TProgramInputHost::NotifySamplerEditor(int32_t type, int32_t note, int32_t value) {
  TSequencer* s = Sequencer();
  if (auto* engine = s ? dynamic_cast<TSamplerEngine*>(s->SamplerEngine) : nullptr)
    engine->NotifyEditor(type, note, value);
}
bool TProgramInputHost::PcKey(bool down, const TInputKey& key) {
  TSynth* r = Rack();
  if (!r) return false;
  const TKeyMessage k{key.Key, key.Modifiers};
  return down ? r->Keyboard.KeyDown(k) : r->Keyboard.KeyUp(k);
}
bool TProgramInputHost::PcKeyToSong(bool down, const TInputKey& key) {
  TSynth* r = Rack();
  return r && PlayKeyIntoSong(r->Keyboard, r, *this, down, key);
}
bool TProgramInputHost::PcKeyToSampler(bool down, const TInputKey& key) {
  TSynth* r = Rack();
  if (!r) return false;
  // The sampler window's notes, as a MIDI keyboard's reach it.
  class TSamplerKeySink final : public TMidiKeyboardSink {
   public:
    explicit TSamplerKeySink(TMainInputHost& host) : Host_(host) {}
    void KeyboardNoteOn(int16_t note, int16_t velocity) override { Host_.NotifySamplerEditor(midi::kNoteOn, note, velocity); }
    void KeyboardNoteOff(int16_t note) override { Host_.NotifySamplerEditor(midi::kNoteOff, note, 0); }

   private:
    TMainInputHost& Host_;
  } sampler(*this);
  // The same exchange as in PlayKeyIntoSong: the sink lasts for one key, and the guard, declared
  // after it, restores the rack as the sink before it goes.
  r->Keyboard.SetSink(&sampler);
  struct TPutBack {
    TauMidiKeyboard& K;
    TMidiKeyboardSink* Own;
    ~TPutBack() { K.SetSink(Own); }
  } putBack{r->Keyboard, r};
  const TKeyMessage k{key.Key, key.Modifiers};
  return down ? r->Keyboard.KeyDown(k) : r->Keyboard.KeyUp(k);
}
void TProgramInputHost::ResetPcKeyboard() {
  if (TSynth* r = Rack()) r->Keyboard.ResetRootKey();
}
bool TProgramInputHost::HasAudioInput() {
  TSoundEngineClient& c = ProgramEngineClient();
  if (!c.Engine || !c.Engine->AudioDriver) return false;
  TSPAudioDriver& d = *c.Engine->AudioDriver;
  // Either is enough: an input running now, or inputs listed in the driver's table.
  return d.HasActiveInput() || d.InputTable.Count > 0;
}
void TProgramInputHost::SetRackSoundInput(bool on) {
  if (TSynth* r = Rack()) r->SetPortBuffersOn(on);
}
void TProgramInputHost::AudioInputBlock(const TSPInputBlock& block) {
  ZARVO_REALTIME_SCOPE();
  TAudioLockGuard lock;
  TSequencer* seq = Sequencer();
  if (!seq) return;
  if (TSynth* r = Rack())
    if (r->PortBuffers()) r->WritePortBuffer(block);
  // The rack has its block by now; only the song needs the format, so a block without one ends
  // here.
  if (!block.Format) return;
  TAudioInputBlock in;
  in.Data = block.Data;
  in.Bytes = static_cast<size_t>(block.ByteCount);
  // The input's format record begins with the wave format the song reads.
  std::memcpy(static_cast<void*>(&in.Format), block.Format, sizeof in.Format);
  in.Input = block.PortIndex;
  seq->AudioInputReceived(in);
}
