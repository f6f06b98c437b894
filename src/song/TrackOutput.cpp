#include "song/TrackOutput.h"

#include <algorithm>

#include "base/NumberHelpers.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "song/EventRecord.h"
#include "song/MidiHelpers.h"
#include "song/SequencerTrack.h"
#include "song/SongServices.h"
#include "song/TrackList.h"

namespace {
uint32_t Pack(int status, int data1, int data2) {
  return static_cast<uint32_t>(status & 0xFF) | static_cast<uint32_t>(data1 & 0xFF) << 8 |
         static_cast<uint32_t>(data2 & 0xFF) << 16;
}

int Velocity(const TSequencerTrack& track, const TEventRecord& e, const TSongContext& seq) {
  int v = RoundToInt(e.Data2 * seq.VelocityFactor() * track.TrackGain) + track.VelAdd;
  return std::clamp(v, 0, 127);
}
}  // namespace

int8_t ApplyDrumTranspose(const TSequencerTrack& track, TSongContext& song) {
  const int8_t transpose =
      (track.DrumTrack && song.ExcludesDrumTracks()) ? 0 : static_cast<int8_t>(song.GlobalTransposeValue() & 0xFF);
  song.SetEffectiveTranspose(transpose);
  return transpose;
}

void SendProgramChange(int32_t port, int32_t program, int32_t bank, int32_t form, int32_t channel) {
  bank = std::clamp(bank, 0, 16383);
  int cc = 0xB0 + channel;
  switch (form) {
    case 0:
      SequencerSendMidi(port, Pack(cc, 0, bank >> 7));
      SequencerSendMidi(port, Pack(cc, 32, bank & 0x7F));
      break;
    case 2:
      SequencerSendMidi(port, Pack(cc, 32, bank & 0x7F));
      break;
    case 3:
      SequencerSendMidi(port, Pack(0xC0 + channel, std::min(100 + (bank & 0x7F), 127), 0));
      break;
    default:  // 1 and anything above 3
      SequencerSendMidi(port, Pack(cc, 0, bank & 0x7F));
  }
  SequencerSendMidi(port, Pack(0xC0 + channel, program & 0xFF, 0));
}

void SendTrackController(TSequencerTrack& track, int32_t value, int32_t controller) {
  if (track.TrackType == ttMidi) {
    SequencerSendMidi(track.Port, Pack(0xB0 + track.MIDIChannel, controller, value));
  } else if (track.TrackType == ttSynth && track.OutputCard) {
    TSynthCardEventData e{0xB0, static_cast<int16_t>(controller), static_cast<int16_t>(value), track.MIDIChannel};
    TAudioLockGuard lock;
    track.OutputCard->MidiIn(&e);
  }
}

void SendVolumeAndPanToTracks(TSequencerTrackList& tracks) {
  for (int i = 0; i < tracks.Count(); ++i) {
    TSequencerTrack* t = tracks.GetTrack(i);
    if (!t || t->TrackType != ttMidi) continue;
    SendTrackController(*t, t->TrackVolume, 7);
    SendTrackController(*t, t->Pan, 10);
  }
}

void EventToShortMsgs(const TEventRecord& e, int channel, int transpose, int& count, uint32_t m[4], int velocityAdd) {
  count = 0;
  int note = std::clamp(e.Data1 + transpose, 0, 127);
  switch (e.EventType) {
    case 0x90:
      m[0] = Pack(0x90 + channel, note, std::clamp(e.Data2 + velocityAdd, 0, 127));
      count = 1;
      break;
    case 0x80:
      m[0] = Pack(0x80 + channel, note, 0);
      count = 1;
      break;
    case 0xB0:
      m[0] = Pack(0xB0 + channel, e.Data1, e.Data2);
      count = 1;
      break;
    case 0xE0: {
      uint8_t lsb, msb;
      SplitPitchBend(static_cast<int16_t>(e.Data2), lsb, msb);
      m[0] = Pack(0xE0 + channel, lsb, msb);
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
    case 0xC0:
      ShowInfoMessage("EventToShortMsgs should not never get program change");
      break;
    default:
      break;
  }
}

void PlayTrackEvent(TSequencerTrack& track, const TEventRecord& e, TSongContext& seq) {
  if (track.Mute || (!track.Solo && seq.SoloActive())) return;
  if (track.TrackType == ttMidi) {
    int ch = track.MIDIChannel;
    int32_t port = track.Port;
    switch (e.EventType) {
      case 0x90:
      case 0x80: {
        int note = std::clamp(track.Transpose + e.Data1 + ApplyDrumTranspose(track, seq), 0, 127);
        int vel = e.EventType == 0x90 ? Velocity(track, e, seq) : 0;
        SequencerSendMidi(port, Pack(e.EventType + ch, note, vel));
        break;
      }
      case 0xB0:
        SequencerSendMidi(port, Pack(0xB0 + ch, e.Data1, e.Data2));
        break;
      case 0xC0:
        SendProgramChange(port, e.Data2, e.Data1, track.EffectiveBankSelect, ch);
        break;
      case 0xE0: {
        uint8_t lsb, msb;
        SplitPitchBend(static_cast<int16_t>(e.Data2), lsb, msb);
        SequencerSendMidi(port, Pack(0xE0 + ch, lsb, msb));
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
      case 0xF0:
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
    if (e.EventType == 0x90 || e.EventType == 0x80) {
      // A note that carries data bytes is sent as the plain note.
      c.Data1 = static_cast<int16_t>(std::clamp(track.Transpose + e.Data1 + ApplyDrumTranspose(track, seq), -24, 127));
      c.Data2 = static_cast<int16_t>(Velocity(track, e, seq));
      c.Channel = track.IsAudioTrack() ? static_cast<int16_t>(e.AudioId & 0xFFFF) : track.MIDIChannel;
    } else {
      c.Data1 = static_cast<int16_t>(e.Data1 & 0xFFFF);
      c.Data2 = static_cast<int16_t>(e.Data2 & 0xFFFF);
      c.Channel = track.MIDIChannel;
    }
    track.OutputCard->MidiIn(&c);
  }
}
