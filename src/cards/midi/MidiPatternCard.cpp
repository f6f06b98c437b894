/*
 * Runs one step sequencer per voice and keeps track of every note off still owed for the notes it
 * starts. ProcessAudio advances the sequencers and hands each tick to the derived card's
 * TickVoice, which can use StartedKey and SendStartedNote to turn a step into MIDI. The offs wait
 * in the voice's ring, and ReleaseNotes decides by their RecordIndex when they leave. Notes passed
 * straight through are tracked separately in Routes, which the two reset methods empty as well.
 */
#include "cards/midi/MidiPatternCard.h"

#include <algorithm>
#include <cmath>

#include "base/MidiStatus.h"
#include "base/NumberHelpers.h"
#include "base/RealTime.h"

TMidiPatternCard::TMidiPatternCard() {
  RequestedPolyphony = 1;
  PolyphonyChanged = true;
}

std::unique_ptr<TVoiceBase> TMidiPatternCard::CreateVoice(int16_t) {
  auto v = std::make_unique<TDSPStepSequencerVoice>();
  if (PassFilterOption) v->SetFilterOption(FilterOption);
  // SetSequencerOn reaches only voices that exist, so a voice created later has to pick up the
  // switch here.
  v->Sequencer.SetEnabled(SequencerOn);
  return v;
}

void TMidiPatternCard::AddPendingOff(TDSPStepSequencerVoice& v, const TDelayEvent& e) {
  // Making room by sending the oldest off early cuts that note short, but no off is lost and no
  // note is left hanging.
  if (v.PendingOffs.Full()) SendMidiToOutput(v.PendingOffs.PopOldest().Event, 0);
  v.PendingOffs.Push(e);
}

// RecordIndex says what an off waits for: 0 or above is a slot in StepRecords, -1 the end of the
// running note, and -2 means it is due and waits for the next note end. Once marked -2, an off is
// passed over by modes 0 and 1 and leaves through mode 3, mode 2 or a full ring.
void TMidiPatternCard::ReleaseNotes(TDSPStepSequencerVoice& v, int32_t mode) {
  const TDSPMIDIStepSequencer& s = v.Sequencer;
  const float tick = static_cast<float>(s.TickPosition);
  const bool noteEnds = s.GateEnd == 0;
  switch (mode) {
    case 0:
      v.PendingOffs.TakeIf([&](TDelayEvent& e) {
        if (e.RecordIndex < 0 || e.RecordIndex >= static_cast<int32_t>(v.StepRecords.size())) return false;
        const TMarpStepRecord& r = v.StepRecords[static_cast<size_t>(e.RecordIndex)];
        // The slot must have ended before its Length counts. An off stamped at tick 480 with a
        // Length of 120 becomes due at tick 600.
        if (!r.Ended || tick - e.Time < r.Length) return false;
        if (!noteEnds) {
          e.RecordIndex = -2;  // due: waits for the next note end
          return false;
        }
        SendMidiToOutput(e.Event, 0);
        return true;
      });
      break;
    case 1:
      v.PendingOffs.TakeIf([&](TDelayEvent& e) {
        if (e.RecordIndex != -1) return false;
        if (!noteEnds) {
          e.RecordIndex = -2;
          return false;
        }
        SendMidiToOutput(e.Event, 0);
        return true;
      });
      break;
    case 3:
      // Mode 3 does not test for a note end itself, so the caller has to choose the moment.
      v.PendingOffs.TakeIf([&](const TDelayEvent& e) {
        if (e.RecordIndex != -2) return false;
        SendMidiToOutput(e.Event, 0);
        return true;
      });
      break;
    default:
      while (!v.PendingOffs.Empty()) SendMidiToOutput(v.PendingOffs.PopOldest().Event, 0);
      break;
  }
}

void TMidiPatternCard::FlushVoice(TVoiceBase& voice) {
  auto& v = static_cast<TDSPStepSequencerVoice&>(voice);
  ReleaseNotes(v, 2);
  v.StrumQueue.Clear();
}

void TMidiPatternCard::EndPatternVoice(TDSPStepSequencerVoice& v) {
  // The strum queue is emptied too, so no queued note can start after the offs have gone out.
  v.StrumQueue.Clear();
  ReleaseNotes(v, 2);
  EndVoice(v);
}

int16_t TMidiPatternCard::StartedKey(TDSPStepSequencerVoice& v, double extra) {
  // The sum is clamped to a MIDI key, and LastNote holds the clamped result: key 60 with offset 7
  // gives 67, while 120 with offset 12 gives 127.
  const int16_t key = Clamp7(v.Sequencer.NoteValue + v.Note + TuneTotal + extra);
  v.Sequencer.LastNote = key;
  return key;
}

void TMidiPatternCard::SendStartedNote(TDSPStepSequencerVoice& v, int16_t key, int16_t velocity) {
  const TDSPMIDIStepSequencer& s = v.Sequencer;
  SendMidiToOutput(Event(midi::kNoteOn, key, velocity, v.Channel), 0);
  // This must run before the new note's own off is queued, since mode 2 empties the whole ring and
  // would end the new note at once.
  if (s.GlideMark != -1 || s.Cut != -1) ReleaseNotes(v, 2);
  TDelayEvent off;
  off.Time = static_cast<float>(s.TickPosition);
  off.Event = Event(midi::kNoteOff, key, 0, v.Channel);
  off.RecordIndex = -1;
  AddPendingOff(v, off);
}

void TMidiPatternCard::PassNote(const TSynthCardEventData& e, bool passOn, double gain) {
  // A note on with velocity 0 counts as a note off, as MIDI defines it.
  const bool on = e.Status == midi::kNoteOn && e.Data2 > 0;
  if (!on) {
    // The off takes the key its on was sent with, not one computed from the present tune: if key
    // 60 left as 72, its off leaves as 72 even after Tune has changed. This happens before passOn
    // and Active are tested, so a remembered note is still released when either has gone false.
    const bool remembered = Routes.Take(e.Channel, e.Data1, [&](const TMidiNoteRoutes::TSent& s) {
      TSynthCardEventData c = e;
      c.Data1 = s.Key;
      SendMidiToOutput(c, s.Port);
    });
    if (remembered || !passOn || !Active) return;
  } else if (!passOn || !Active) {
    return;
  }
  TSynthCardEventData c = e;
  if (e.Status == midi::kNoteOn) c.Data2 = Clamp7(c.Data2 * gain);
  c.Data1 = Clamp7(c.Data1 + TuneTotal);
  if (on)
    Routes.Add(e.Channel, e.Data1, 0, c.Data1, [&](const TMidiNoteRoutes::TSent& old) {
      SendMidiToOutput(Event(midi::kNoteOff, old.Key, 0, e.Channel), old.Port);
    });
  SendMidiToOutput(c, 0);
}

void TMidiPatternCard::AllNotesOff(int channel) {
  TSynthcardMidiBase::AllNotesOff(channel);
  Routes.TakeChannel(channel, [&](int c, int, const TMidiNoteRoutes::TSent& s) {
    SendMidiToOutput(Event(midi::kNoteOff, s.Key, 0, c), s.Port);
  });
}

void TMidiPatternCard::Reset(int channel) {
  TSynthcardMidiBase::Reset(channel);
  // The remembered notes are taken with -1 instead of the given channel, so SetSequencerOn's
  // Reset(0) is not limited to channel 0.
  Routes.TakeChannel(-1, [&](int c, int, const TMidiNoteRoutes::TSent& s) {
    SendMidiToOutput(Event(midi::kNoteOff, s.Key, 0, c), s.Port);
  });
}

void TMidiPatternCard::SetSequencerOn(bool on) {
  const bool was = SequencerOn;
  SequencerOn = on;
  ForEachVoice([&](TDSPStepSequencerVoice& v) { v.Sequencer.SetEnabled(on); });
  // Only a change from on to off resets; repeating the same setting leaves sounding notes alone.
  if (was && !on) {
    TAudioLockGuard lock;
    Reset(0);
  }
}

void TMidiPatternCard::ApplySetting(TSetting kind, int32_t value, double real) {
  auto each = [&](auto&& f) { ForEachVoice([&](TDSPStepSequencerVoice& v) { f(v.Sequencer); }); };
  auto envelope = [&](auto&& f) { ForEachVoice([&](TDSPStepSequencerVoice& v) { f(v.Env1); }); };
  auto ms = [&] {
    const double t = TimecentsToMs(static_cast<float>(value));
    // Envelope times under one millisecond, the length of a tick, become 0.
    return t < 1.0 ? 0.0 : t;
  };
  switch (kind) {
    case TSetting::Steps: each([&](auto& s) { s.SetSteps(value); }); break;
    case TSetting::Length: each([&](auto& s) { s.SetStepLength(real); }); break;
    // Percentages become fractions here, so 50 reaches the sequencer as 0.5.
    case TSetting::LengthFine: each([&](auto& s) { s.SetLengthFine(real * 0.01); }); break;
    case TSetting::Swing: each([&](auto& s) { s.SetSwing(real * 0.01); }); break;
    case TSetting::Glide: each([&](auto& s) { s.SetGlide(real * 0.01); }); break;
    case TSetting::Octaves: each([&](auto& s) { s.SetOctaves(value); }); break;
    case TSetting::Unit: each([&](auto& s) { s.SetLengthUnit(value); }); break;
    case TSetting::Mode: each([&](auto& s) { s.SetMode(value); }); break;
    case TSetting::PitchMode: each([&](auto& s) { s.SetPitchMode(value); }); break;
    case TSetting::ArpChord: each([&](auto& s) { s.SetArpChord(value); }); break;
    case TSetting::ArpMode: each([&](auto& s) { s.SetArpMode(value); }); break;
    case TSetting::ArpChance: each([&](auto& s) { s.SetArpChance(value * 0.01); }); break;
    case TSetting::Diatonic: each([&](auto& s) { s.SetDiatonic(value == 1); }); break;
    case TSetting::DiatonicChance: each([&](auto& s) { s.SetDiatonicChance(value * 0.01); }); break;
    case TSetting::KeySignature: each([&](auto& s) { s.SetKeySignature(value); }); break;
    case TSetting::ArpOffset: each([&](auto& s) { s.SetArpOffset(value); }); break;
    case TSetting::DiatonicMode: each([&](auto& s) { s.SetDiatonicMode(value); }); break;
    case TSetting::Overlap: each([&](auto& s) { s.SetOverlapMode(value); }); break;
    case TSetting::EnvAttack: envelope([&](TDSPADSR& e) { e.SetAttack(ms()); }); break;
    case TSetting::EnvDecay: envelope([&](TDSPADSR& e) { e.SetDecay(ms()); }); break;
    case TSetting::EnvRelease: envelope([&](TDSPADSR& e) { e.SetRelease(ms()); }); break;
    case TSetting::EnvSustain: envelope([&](TDSPADSR& e) { e.SetSustain(value * (1.0 / 127)); }); break;
  }
}

void TMidiPatternCard::ApplyLane(int32_t lane, int32_t step, int32_t value) {
  // Bend steps arrive as percentages and are stored in pitch bend units: 50 becomes 4096 and -100
  // becomes -8192. Other lanes pass unscaled.
  if (lane == kBend) value = RoundToInt(value * 0.01 * 8192);
  ForEachVoice([&](TDSPStepSequencerVoice& v) { v.Sequencer.SetLane(lane, step, value); });
}

void TMidiPatternCard::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  UpdateVoiceCount();
  UpdateSongClock();
  const int32_t ms = TakeMilliseconds();
  if (!SequencerOn) return;
  ForEachVoice([&](TDSPStepSequencerVoice& v) {
    // The state is tested again for every millisecond because TickVoice may end the voice partway
    // through the block.
    for (int32_t k = 0; k < ms && v.State != kVoiceFree; ++k) {
      const double env = MixVoiceEnvelope(v, EnvelopeMix);
      // SoundingKey is set before the sequencer step, and TickVoice comes last because it reads
      // what that step produced.
      v.Sequencer.SoundingKey = v.Note;
      v.Sequencer.ProcessSample();
      TickVoice(v, env);
    }
  });
}
