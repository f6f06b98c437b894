/*
 * Turns song events into output for a track: packed short messages to a MIDI port, or card events
 * handed to the synth card's MidiIn. PlayTrackEvent is the path for played events; it applies mute
 * and solo first, then branches on the track type. Volume ties the parts together: a played volume
 * controller leaves its unscaled value in SongVolume, and SendTrackVolume later reads it to send a
 * new fader level without waiting for another event.
 */
#include "song/TrackOutput.h"

#include <algorithm>

#include "base/MidiStatus.h"
#include "base/NumberHelpers.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "song/EventRecord.h"
#include "song/MidiHelpers.h"
#include "song/SequencerTrack.h"
#include "song/SongServices.h"
#include "song/TrackList.h"

namespace {
// The status takes bits 0-7 and the data bytes the next two, so Pack(0x90, 60, 100) gives
// 0x643C90. Masking stops a value spilling into its neighbour but does not limit it to 7 bits;
// callers do that.
uint32_t Pack(int status, int data1, int data2) {
  return static_cast<uint32_t>(status & 0xFF) | static_cast<uint32_t>(data1 & 0xFF) << 8 |
         static_cast<uint32_t>(data2 & 0xFF) << 16;
}

int Velocity(const TSequencerTrack& track, const TEventRecord& e, const TSongContext& seq) {
  // VelAdd is added after scaling and rounding, so it is not scaled itself: 100 with factor 1,
  // gain 0.5 and VelAdd 10 gives 60.
  int v = RoundToInt(e.Data2 * seq.VelocityFactor() * track.TrackGain) + track.VelAdd;
  return std::clamp(v, 0, 127);
}
// A controller's value as the track sends it: the song's volume is remembered
// and scaled by the track's fader.
int SongControllerValue(TSequencerTrack& track, const TEventRecord& e) {
  if (e.Data1 != midi::kCcVolume) return e.Data2;
  // The value is stored before the fader is applied; storing the scaled one would apply the fader
  // twice in SendTrackVolume.
  track.SongVolume.store(static_cast<int16_t>(std::clamp(e.Data2, 0, 127)), std::memory_order_relaxed);
  return FadedTrackVolume(track, e.Data2);
}
}  // namespace

int8_t ApplyDrumTranspose(const TSequencerTrack& track, TSongContext& song) {
  const int8_t transpose =
      (track.DrumTrack && song.ExcludesDrumTracks()) ? 0 : static_cast<int8_t>(song.GlobalTransposeValue() & 0xFF);
  // This is a side effect on the song: after each note it holds the transpose of the last note
  // handled.
  song.SetEffectiveTranspose(transpose);
  return transpose;
}

void SendProgramChange(int32_t port, int32_t program, int32_t bank, int32_t form, int32_t channel) {
  // The limit is 14 bits, which form 0 splits into two 7-bit halves: bank 300 becomes MSB 2 and
  // LSB 44. The other forms use just the low 7 bits.
  bank = std::clamp(bank, 0, 16383);
  int cc = midi::kControlChange + channel;
  switch (form) {
    case 0:
      SequencerSendMidi(port, Pack(cc, midi::kCcBankSelectMsb, bank >> 7));
      SequencerSendMidi(port, Pack(cc, midi::kCcBankSelectLsb, bank & 0x7F));
      break;
    case 2:
      SequencerSendMidi(port, Pack(cc, midi::kCcBankSelectLsb, bank & 0x7F));
      break;
    case 3:
      // The bank travels as a program change of its own: bank 5 sends program 105, and low parts
      // from 27 up end at 127.
      SequencerSendMidi(port, Pack(midi::kProgramChange + channel, std::min(100 + (bank & 0x7F), 127), 0));
      break;
    default:  // 1 and anything above 3
      SequencerSendMidi(port, Pack(cc, midi::kCcBankSelectMsb, bank & 0x7F));
  }
  // This must come last, since a MIDI receiver applies the selected bank at the next program
  // change.
  SequencerSendMidi(port, Pack(midi::kProgramChange + channel, program & 0xFF, 0));
}

void SendTrackController(TSequencerTrack& track, int32_t value, int32_t controller) {
  if (track.TrackType == ttMidi) {
    SequencerSendMidi(track.Port, Pack(midi::kControlChange + track.MIDIChannel, controller, value));
  } else if (track.TrackType == ttSynth && track.OutputCard) {
    TSynthCardEventData e{midi::kControlChange, static_cast<int16_t>(controller), static_cast<int16_t>(value),
                          track.MIDIChannel};
    // The guard holds the audio lock until the block ends, so it covers the MidiIn call.
    TAudioLockGuard lock;
    track.OutputCard->MidiIn(&e);
  }
}

int32_t FadedTrackVolume(const TSequencerTrack& track, int32_t songValue) {
  if (track.TrackVolume == 100) return songValue;
  // Adding 50 rounds to the nearest value: 101 at fader 50 gives 5100 / 100 = 51.
  return std::clamp((songValue * track.TrackVolume + 50) / 100, 0, 127);
}

void SendTrackVolume(TSequencerTrack& track) {
  const int16_t song = track.SongVolume.load(std::memory_order_relaxed);
  // Stored volumes are 0..127, so a negative one means none has been stored; 100 is used then, and
  // a fader of 50 sends 50.
  SendTrackController(track, FadedTrackVolume(track, song < 0 ? 100 : song), midi::kCcVolume);
}

void SendVolumeAndPanToTracks(TSequencerTrackList& tracks) {
  for (int i = 0; i < tracks.Count(); ++i) {
    TSequencerTrack* t = tracks.GetTrack(i);
    if (!t || t->TrackType != ttMidi) continue;
    SendTrackVolume(*t);
    SendTrackController(*t, t->Pan, midi::kCcPan);
  }
}

void EventToShortMsgs(const TEventRecord& e, int channel, int transpose, int& count, uint32_t m[4], int velocityAdd) {
  count = 0;
  // The clamped note is used by the two note cases alone; other kinds ignore the transpose.
  int note = std::clamp(e.Data1 + transpose, 0, 127);
  switch (e.EventType) {
    case midi::kNoteOn:
      m[0] = Pack(midi::kNoteOn + channel, note, std::clamp(e.Data2 + velocityAdd, 0, 127));
      count = 1;
      break;
    case midi::kNoteOff:
      m[0] = Pack(midi::kNoteOff + channel, note, 0);
      count = 1;
      break;
    case midi::kControlChange:
      m[0] = Pack(midi::kControlChange + channel, e.Data1, e.Data2);
      count = 1;
      break;
    case midi::kPitchBend: {
      uint8_t lsb, msb;
      SplitPitchBend(static_cast<int16_t>(e.Data2), lsb, msb);
      m[0] = Pack(midi::kPitchBend + channel, lsb, msb);
      count = 1;
      break;
    }
    case kEventRpn:
      MakeRpnMessages(e, channel, m[0], m[1], m[2], m[3]);
      count = 4;
      break;
    case kEventNrpn:
      MakeNrpnMessages(e, channel, m[0], m[1], m[2], m[3]);
      count = 4;
      break;
    case midi::kProgramChange:
      // Count stays 0 here; program changes go through SendProgramChange, which also needs the
      // bank form.
      ShowInfoMessage("EventToShortMsgs should not never get program change");
      break;
    default:
      break;
  }
}

void PlayTrackEvent(TSequencerTrack& track, const TEventRecord& e, TSongContext& seq) {
  // Mute wins over solo. An event dropped here also leaves SongVolume untouched, as that is
  // updated further down.
  if (track.Mute || (!track.Solo && seq.SoloActive())) return;
  if (track.TrackType == ttMidi) {
    int ch = track.MIDIChannel;
    int32_t port = track.Port;
    switch (e.EventType) {
      case midi::kNoteOn:
      case midi::kNoteOff: {
        // Note-offs use the same sum as note-ons, so they reach the same key as long as the
        // transposition stays unchanged.
        int note = std::clamp(track.Transpose + e.Data1 + ApplyDrumTranspose(track, seq), 0, 127);
        int vel = e.EventType == midi::kNoteOn ? Velocity(track, e, seq) : 0;
        SequencerSendMidi(port, Pack(e.EventType + ch, note, vel));
        break;
      }
      case midi::kControlChange:
        SequencerSendMidi(port, Pack(midi::kControlChange + ch, e.Data1, SongControllerValue(track, e)));
        break;
      case midi::kProgramChange:
        // In a program change event Data2 is the program and Data1 the bank.
        SendProgramChange(port, e.Data2, e.Data1, track.EffectiveBankSelect, ch);
        break;
      case midi::kPitchBend: {
        uint8_t lsb, msb;
        SplitPitchBend(static_cast<int16_t>(e.Data2), lsb, msb);
        SequencerSendMidi(port, Pack(midi::kPitchBend + ch, lsb, msb));
        break;
      }
      case kEventRpn:
      case kEventNrpn: {
        uint32_t m[4];
        if (e.EventType == kEventRpn)
          MakeRpnMessages(e, ch, m[0], m[1], m[2], m[3]);
        else
          MakeNrpnMessages(e, ch, m[0], m[1], m[2], m[3]);
        for (uint32_t x : m) SequencerSendMidi(port, x);
        break;
      }
      case midi::kSysEx:
        seq.SendSysXBank(e.Data1);
        break;
      default:
        break;
    }
    return;
  }
  if (track.TrackType == ttSynth && track.OutputCard) {
    TSynthCardEventData c;
    c.Status = e.EventType;
    // Card notes may go down to -24, where the MIDI branch stops at 0, and note-offs carry a
    // computed velocity instead of 0.
    if (e.EventType == midi::kNoteOn || e.EventType == midi::kNoteOff) {
      // A note that carries data bytes is sent as the plain note.
      c.Data1 = static_cast<int16_t>(std::clamp(track.Transpose + e.Data1 + ApplyDrumTranspose(track, seq), -24, 127));
      c.Data2 = static_cast<int16_t>(Velocity(track, e, seq));
      // For audio tracks the channel field carries the low 16 bits of the event's AudioId instead.
      c.Channel = track.IsAudioTrack() ? static_cast<int16_t>(e.AudioId & 0xFFFF) : track.MIDIChannel;
    } else {
      c.Data1 = static_cast<int16_t>(e.Data1 & 0xFFFF);
      c.Data2 = static_cast<int16_t>((e.EventType == midi::kControlChange ? SongControllerValue(track, e) : e.Data2) &
                                     0xFFFF);
      c.Channel = track.MIDIChannel;
    }
    track.OutputCard->MidiIn(&c);
  }
}
