/*
 * Routes notes and controller messages from the on-screen keyboard to the current track, the
 * sampler editor or the rack's active card, and computes the values and labels its controls show.
 * A call may name its destination; a negative one is replaced by the program-wide destination at
 * that moment. Sequencer and rack are looked up anew on each call unless they were fixed at
 * construction, and an event whose target is absent is dropped. Controller assignments live in the
 * global settings as a type and a number, and are turned into a status and a range when read.
 */
#include "rack/OnScreenKeyboard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "arrangement/TrackMaster.h"
#include "base/GlobalSettings.h"
#include "base/MidiStatus.h"
#include "engine/AudioLock.h"
#include "rack/MidiKeyboard.h"
#include "rack/Synth.h"
#include "sampler/SamplerEngine.h"
#include "sequencer/Sequencer.h"
#include "song/MidiHelpers.h"
#include "song/SequencerTrack.h"

namespace {

constexpr const char* kKeyboardSection = "KEYBOARD";
int32_t gDestination = kKeyboardToTrack;

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2, 3.5 gives 4.
int32_t RoundHalfEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

std::string ThreeDigits(int32_t n) {
  char b[16];
  std::snprintf(b, sizeof b, "%.3d", n);
  return b;
}

}  // namespace

int32_t& KeyboardDestination() { return gDestination; }
bool KeyboardOutputAuto() { return ReadGlobalBool(kKeyboardSection, "OUTPUTAUTO", true); }
void SetKeyboardOutputAuto(bool on) { WriteGlobalBool(kKeyboardSection, "OUTPUTAUTO", on); }

std::function<void()>& KeyboardDestinationChanged() {
  static std::function<void()> f;
  return f;
}

void SetKeyboardAutoDestination(int32_t destination) {
  if (!KeyboardOutputAuto()) return;
  gDestination = destination;
  // The callback is tested first because calling an empty std::function throws.
  if (KeyboardDestinationChanged()) KeyboardDestinationChanged()();
}

TKbdController KbdControllerOf(int32_t type, int32_t number) {
  TKbdController c;
  c.Number = number;
  switch (type) {
    case 1: c.Status = midi::kCardRpn; c.Range = 16383; break;
    case 2: c.Status = midi::kCardNrpn; c.Range = 16383; break;
    case 3: c.Status = midi::kChannelPressure; break;
    // Controllers and channel pressure keep the struct's range of 127; an unknown type such as 9
    // ends up here as a controller.
    default: c.Status = midi::kControlChange; break;
  }
  return c;
}

std::array<TKbdController, 4> ReadKbdAssignments() {
  std::array<TKbdController, 4> a;
  for (size_t i = 0; i < a.size(); ++i) {
    const TKbdAssignKeys& k = kKbdAssignKeys[i];
    a[i] = KbdControllerOf(ReadGlobalInt(kKbdSection, k.TypeKey, 0),
                           ReadGlobalInt(kKbdSection, k.NumberKey, k.DefaultNumber));
  }
  return a;
}

void StoreKbdAssignment(int32_t which, int32_t type, int32_t number) {
  if (which < 0 || which > 3) return;
  WriteGlobalInt(kKbdSection, kKbdAssignKeys[which].TypeKey, type);
  WriteGlobalInt(kKbdSection, kKbdAssignKeys[which].NumberKey, number);
}

std::string UtilityLabel(const TKbdController& c) {
  if (c.Status == midi::kCardRpn) return "RPN - " + std::to_string(c.Number);
  if (c.Status == midi::kCardNrpn) return "NRPN - " + std::to_string(c.Number);
  if (c.Status == midi::kChannelPressure) return "ChanAft";
  const std::string name = ControllerName(c.Number);
  return name.empty() ? "CC-" + ThreeDigits(c.Number) : name;
}

std::string AxisLabel(char axis, const TKbdController& c) {
  if (c.Status != midi::kControlChange) return UtilityLabel(c);
  const std::string name = ControllerName(c.Number);
  return std::string(1, axis) + (name.empty() ? ":CC - " + ThreeDigits(c.Number) : ":" + name);
}

// At range 127 a position maps to itself; at 16383 position 64 gives 64 / 127 x 16383 = 8256.
int32_t KbdControllerValue(int32_t position, int32_t range) { return RoundHalfEven(position / 127.0 * range); }

void PadFractions(int x, int y, int width, double& xFraction, double& yFraction) {
  // A width of 0 counts as 1, which avoids a division by zero. At width 100, y = 40 gives a
  // yFraction of 0.6, and x = 150 is cut to 1.
  const double w = width > 0 ? width : 1;
  // Both divided by the width, as the pad always did: its lowest row is not 0.
  xFraction = std::clamp(x / w, 0.0, 1.0);
  yFraction = std::clamp(1.0 - y / w, 0.0, 1.0);
}

std::string DestinationLabel(int32_t destination) {
  if (destination >= 2 && destination <= 4) return "Dest: Sampler Section";
  if (destination == kKeyboardToSynth) return "Dest: Active Plugin";
  return "Dest: Sequencer Track";
}

// ---- routes ------------------------------------------------------------------------------

TSequencer* TKeyboardRoute::Sequencer() const { return Fixed_ ? Fixed_ : CurrentSequencer; }

TSynth* TKeyboardRoute::Rack() const {
  if (FixedRack_) return FixedRack_;
  TSequencer* s = Sequencer();
  return s ? dynamic_cast<TSynth*>(s->Synth) : nullptr;
}

void TKeyboardRoute::ToTrack(int32_t status, int32_t data1, int32_t data2) {
  TSequencer* seq = Sequencer();
  if (!seq) return;
  // Held from the track lookup to the recording, so the message is sent to and recorded for the
  // same track.
  TAudioLockGuard lock;
  TSequencerTrack* track = seq->TrackMaster ? seq->TrackMaster->GetCurrentTrack() : nullptr;
  if (!track) return;
  if (track->TrackType == ttMidi) {
    // A port takes plain MIDI bytes: the card statuses are spelled out.
    if (status == midi::kCardRpn || status == midi::kCardNrpn) {
      // The parameter number must go out before the value, since data entry applies to the
      // parameter last selected. Each 14-bit number is split into two 7-bit halves: parameter 300
      // goes out as 2 and 44, as 2 x 128 + 44 = 300.
      const bool rpn = status == midi::kCardRpn;
      track->SendMidi(midi::kControlChange, rpn ? midi::kCcRpnMsb : midi::kCcNrpnMsb, data1 >> 7 & 0x7F);
      track->SendMidi(midi::kControlChange, rpn ? midi::kCcRpnLsb : midi::kCcNrpnLsb, data1 & 0x7F);
      track->SendMidi(midi::kControlChange, midi::kCcDataEntryMsb, data2 >> 7 & 0x7F);
      track->SendMidi(midi::kControlChange, midi::kCcDataEntryLsb, data2 & 0x7F);
    } else if (status == midi::kPitchBend) {
      // The signed bend is shifted to MIDI's 0..16383 with 8192 as its centre: 0 goes out as low
      // byte 0 and high byte 64. The clamp keeps the high byte within 7 bits.
      const int32_t v = std::clamp(data2 + 8192, 0, 16383);
      track->SendMidi(status, v & 0x7F, v >> 7);
    } else {
      track->SendMidi(status, data1, data2);
    }
  } else {
    // Other track types get the message unchanged, with card statuses and a signed bend.
    track->SendMidi(status, data1, data2);
  }
  // Recording takes the message as it came in: an RPN is one event here even where the port got
  // four controllers.
  seq->RecordMidiEvent(track->TrackId(), status, data2, data1);
}

void TKeyboardRoute::SendMessage(int32_t status, int32_t data1, int32_t data2, int32_t destination) {
  const int32_t d = destination < 0 ? KeyboardDestination() : destination;
  TSequencer* seq = Sequencer();
  if (d == kKeyboardToTrack) {
    ToTrack(status, data1, data2);
  } else if (d >= 2 && d <= 4) {
    if (auto* engine = seq ? dynamic_cast<TSamplerEngine*>(seq->SamplerEngine) : nullptr)
      engine->NotifyEditor(status, data1, data2);
  } else if (d == kKeyboardToSynth) {
    if (TSynth* rack = Rack()) {
      // The channel is a shared variable that callers can set by reference, so a negative one is
      // raised to 0.
      const int16_t channel = std::max<int16_t>(PCKeyboardChannel(), 0);
      rack->SendMidiToActiveCard(TSynthCardEventData{static_cast<int16_t>(status), static_cast<int16_t>(data1),
                                                     static_cast<int16_t>(data2), channel});
    }
  }
}

void TKeyboardRoute::NoteOn(int32_t note, int32_t velocity, int32_t destination) {
  if (note < 0 || note > 127) return;
  const int32_t d = destination < 0 ? KeyboardDestination() : destination;
  TSequencer* seq = Sequencer();
  if (d >= 2 && d <= 4) {
    if (auto* engine = seq ? dynamic_cast<TSamplerEngine*>(seq->SamplerEngine) : nullptr)
      engine->NotifyEditor(midi::kNoteOn, note, velocity);
  } else if (d == kKeyboardToSynth) {
    // The resolved destination is passed on, so SendMessage doesn't look it up a second time.
    SendMessage(midi::kNoteOn, note, velocity, d);
  } else if (seq) {
    // Unlike SendMessage, which drops unknown destinations, notes for any other destination go to
    // the sequencer.
    seq->PcKeyNoteOn(note, velocity);
  }
}

void TKeyboardRoute::NoteOff(int32_t note, int32_t destination) {
  if (note < 0 || note > 127) return;
  const int32_t d = destination < 0 ? KeyboardDestination() : destination;
  TSequencer* seq = Sequencer();
  if (d >= 2 && d <= 4) {
    // A note-on with velocity 0 is MIDI's other form of note-off, so the editor gets a single
    // status for both ends of a note.
    if (auto* engine = seq ? dynamic_cast<TSamplerEngine*>(seq->SamplerEngine) : nullptr)
      engine->NotifyEditor(midi::kNoteOn, note, 0);
  } else if (d == kKeyboardToSynth) {
    SendMessage(midi::kNoteOff, note, 0, d);
  } else if (seq) {
    seq->PcKeyNoteOff(note);
  }
}
