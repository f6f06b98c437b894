#include "sequencer/MidiFileExport.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/MidiStatus.h"
#include "base/UiServices.h"
#include "audio/cmpMidiData.h"
#include "song/MidiHelpers.h"
#include "song/SongCommon.h"
#include "song/xsStreamUtils.h"

namespace {

constexpr uint8_t kEventMeter = 88;
constexpr uint8_t kEventKey = 89;

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

struct TTrackSettings {
  int Channel = 0;
  std::string Name;
  int Bank = -1, Program = -1, Port = -1;
};

// Owns the copies of the working list.
struct TWorkList {
  TEventList List;
  ~TWorkList() { List.Clear(); }
  void Add(TEventRecord* e) { List.Raw().push_back(e); }
  void Finish() { List.NotesChanged(); }  // sorts and rebuilds the note-offs
};

void CollectTrack(const TSongFileData& song, const TSongFileTrack& track, TWorkList& work) {
  const int transpose = (track.DrumTrack && song.ExcludeDrumsFromTranspose) ? 0 : song.GlobalTranspose;
  const double velFactor = song.VelocityScale / 100.0;
  for (const auto& clip : track.Clips) {
    for (void* p : clip.Events->Raw()) {
      auto* src = static_cast<const TEventRecord*>(p);
      if (!src) continue;
      TEventRecord* e = CloneEvent(*src);
      if (e->EventType == midi::kNoteOff || e->EventType == midi::kNoteOn)
        e->Data1 = std::clamp(track.Transpose + e->Data1 + transpose, 0, 127);
      if (e->EventType == midi::kNoteOn)
        e->Data2 = std::clamp(SongRoundToInt(e->Data2 * velFactor * track.AmpFactor + track.VelAdd), 0, 127);
      int64_t t = int64_t{e->Time} + clip.PatternStart + track.TimeAdd;
      e->Time = static_cast<int32_t>(std::clamp<int64_t>(t, 0, INT32_MAX));
      work.Add(e);
    }
  }
}

void PutMeta(TMidiTrackStream& t, int32_t time, uint8_t type, const std::vector<uint8_t>& bytes) {
  size_t n = std::min<size_t>(bytes.size(), 0xFFFE);
  t.AddMetaEvent(time, type, static_cast<uint16_t>(n), bytes.data());
}

void WriteMidiTrack(TMidiTrackStream& t, const TCustomEventList& list, const TTrackSettings& s, bool conductor,
                    const TSongFileData& song) {
  const uint8_t ch = static_cast<uint8_t>(s.Channel & 0x0F);
  t.BeginUpdate();
  // The name goes in first, so it leads the track's first tick whatever else
  // starts there (a program change kept as an event would otherwise come
  // before it on one export and after it on the next).
  if (!conductor) t.SetTrackName(s.Name.empty() ? "Channel " + std::to_string(s.Channel + 1) : s.Name);
  for (void* p : list.Raw()) {
    const auto* e = static_cast<const TEventRecord*>(p);
    if (!e) continue;
    const int32_t time = e->Time;
    auto b7 = [](int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 127)); };
    switch (e->EventType) {
      case midi::kNoteOff: t.AddShortMessage(time, midi::kNoteOff | ch, b7(e->Data1), 0); break;
      case midi::kNoteOn: t.AddShortMessage(time, midi::kNoteOn | ch, b7(e->Data1), b7(e->Data2)); break;
      case midi::kKeyPressure: t.AddShortMessage(time, midi::kKeyPressure | ch, b7(e->Data1), b7(e->Data2)); break;
      case midi::kControlChange: t.AddShortMessage(time, midi::kControlChange | ch, b7(e->Data1), b7(e->Data2)); break;
      case midi::kProgramChange: t.AddShortMessage(time, midi::kProgramChange | ch, b7(e->Data2), 0); break;
      // The pressure lives in Data2, where the event edit and the parser keep it.
      case midi::kChannelPressure: t.AddShortMessage(time, midi::kChannelPressure | ch, b7(e->Data2), 0); break;
      case midi::kPitchBend: {
        int v = std::clamp(e->Data2 + 8192, 0, 16383);
        t.AddShortMessage(time, midi::kPitchBend | ch, static_cast<uint8_t>(v & 0x7F), static_cast<uint8_t>(v >> 7));
        break;
      }
      case kEventRpn:
      case kEventNrpn: {
        bool rpn = e->EventType == kEventRpn;
        int num = std::clamp(e->Data1, 0, 16383), val = std::clamp(e->Data2, 0, 16383);
        t.AddShortMessage(time, midi::kControlChange | ch, rpn ? midi::kCcRpnMsb : midi::kCcNrpnMsb, static_cast<uint8_t>(num >> 7));
        t.AddShortMessage(time, midi::kControlChange | ch, rpn ? midi::kCcRpnLsb : midi::kCcNrpnLsb, static_cast<uint8_t>(num & 0x7F));
        t.AddShortMessage(time, midi::kControlChange | ch, midi::kCcDataEntryMsb, static_cast<uint8_t>(val >> 7));
        t.AddShortMessage(time, midi::kControlChange | ch, midi::kCcDataEntryLsb, static_cast<uint8_t>(val & 0x7F));
        break;
      }
      case kEventTempo: {
        double bpm = e->Data1 / 100.0;
        int64_t us = bpm <= 0 ? 1000000 : SongRoundToInt(1000000.0 / (bpm / 60.0));
        us = std::clamp<int64_t>(us, 1, 0xFFFFFF);
        uint8_t d[3] = {static_cast<uint8_t>(us >> 16), static_cast<uint8_t>(us >> 8), static_cast<uint8_t>(us)};
        t.AddMetaEvent(time, midi::kMetaTempo, 3, d);
        break;
      }
      case kEventMeter: {
        int p2 = 2, k = 0;
        while (e->Data2 >= p2 && k < 30) {
          p2 *= 2;
          ++k;
        }
        uint8_t d[4] = {static_cast<uint8_t>(e->Data1), static_cast<uint8_t>(k), 24, 8};
        t.AddMetaEvent(time, midi::kMetaTimeSignature, 4, d);
        break;
      }
      case kEventKey: {
        uint8_t d[2] = {static_cast<uint8_t>(e->Data1), 0};
        t.AddMetaEvent(time, midi::kMetaKeySignature, 2, d);
        break;
      }
      case midi::kSysEx:
      case midi::kEndOfSysEx: {
        // Longer than one record holds: continuation packets.
        size_t pos = 0, n = e->Data.size();
        uint8_t status = e->EventType;
        do {
          size_t part = std::min<size_t>(n - pos, 0xFFFF);
          t.AddSysExEvent(time, status, static_cast<uint16_t>(part), e->Data.data() + pos);
          pos += part;
          status = midi::kEndOfSysEx;
        } while (pos < n);
        break;
      }
      case midi::kMetaText:
      case midi::kMetaSmpteOffset:
        PutMeta(t, time, e->EventType, e->Data);
        break;
      default:
        break;
    }
  }
  if (conductor) {
    for (int i = 0; i < song.Markers.Count(); ++i) {
      const TMarkerRecord* m = song.Markers.GetMarker(i);
      if (!m) continue;
      std::string name = Utf8ToCp1252(Trim(m->Name));
      if (name.empty()) continue;
      PutMeta(t, m->Time, 6, std::vector<uint8_t>(name.begin(), name.end()));
    }
  } else {
    t.SetChannel(ch);
    t.SetProgram(static_cast<uint8_t>(s.Program < 0 ? 0 : s.Program & 0x7F));
    t.Bank = static_cast<uint8_t>(s.Bank < 0 ? 0 : s.Bank);
  }
  uint8_t port = static_cast<uint8_t>(s.Port < 0 ? 0 : s.Port);
  t.AddMetaEvent(0, 0x21, 1, &port);
  t.EndUpdate();
}

// Room for every record the list turns into (an RPN becomes four).
uint32_t RecordsFor(const TCustomEventList& list, size_t extra) {
  uint64_t n = static_cast<uint64_t>(list.Count()) * 4 + extra + 16;
  return static_cast<uint32_t>(std::min<uint64_t>(n, 0x7FFFFFF));
}

}  // namespace

void WriteMidiFile(const TSongFileData& song, const std::string& fileName, TMidiExportLayout layout) {
  if (song.Tpqn <= 0 || song.Tpqn > 0x7FFF) throw EMidiData("TPQN " + std::to_string(song.Tpqn) + " cannot be stored");
  TMidiData midi;
  midi.AddPortMeta = false;
  midi.NewFile();
  midi.SetPPQN(static_cast<uint16_t>(song.Tpqn));
  midi.FileName = fileName;

  {  // conductor
    TWorkList work;
    std::vector<int32_t> ticks = song.MeterKeyTicks();
    for (int i = 0; i < song.MeterKeys.Count() && i < static_cast<int>(ticks.size()); ++i) {
      const TMeterKeyEntry* m = song.MeterKeys.GetEntry(i);
      auto* me = NewEvent();
      me->EventType = kEventMeter;
      me->Time = ticks[static_cast<size_t>(i)];
      me->Data1 = m->Numerator;
      me->Data2 = m->Denominator;
      me->Length = 0;
      work.Add(me);
      auto* ke = NewEvent();
      ke->EventType = kEventKey;
      ke->Time = me->Time;
      ke->Data1 = m->Key;
      ke->Data2 = 0;
      ke->Length = 0;
      work.Add(ke);
    }
    for (void* p : song.Tempos.Raw())
      if (p) work.Add(CloneEvent(*static_cast<const TEventRecord*>(p)));
    work.Finish();
    midi.NewTrackMaxEvents = RecordsFor(work.List, static_cast<size_t>(song.Markers.Count()));
    midi.AddTrack(0);
    TTrackSettings s;
    s.Port = 0;
    WriteMidiTrack(*midi.GetTrack(0), work.List, s, true, song);
  }

  if (layout == TMidiExportLayout::TracksAsTheyAre) {
    for (size_t n = 0; n < song.Tracks.size(); ++n) {
      const TSongFileTrack& tr = *song.Tracks[n];
      TWorkList work;
      CollectTrack(song, tr, work);
      work.Finish();
      TTrackSettings s;
      s.Channel = tr.MIDIChannel;
      s.Name = Trim(tr.Name);
      if (s.Name.empty()) s.Name = "Track " + std::to_string(n + 1);
      s.Bank = tr.Bank;
      s.Program = tr.Patch;
      s.Port = tr.Port - 1;
      midi.NewTrackMaxEvents = RecordsFor(work.List, 0);
      midi.AddTrack(static_cast<int32_t>(n) + 1);
      WriteMidiTrack(*midi.GetTrack(midi.TrackCount() - 1), work.List, s, false, song);
    }
  } else {
    for (int c = 0; c < 16; ++c) {
      TWorkList work;
      TTrackSettings s;
      s.Channel = c;
      for (const auto& tr : song.Tracks) {
        if (tr->MIDIChannel != c) continue;
        CollectTrack(song, *tr, work);
        if (s.Name.empty()) s.Name = Trim(tr->Name);
        if (s.Bank == -1) s.Bank = tr->Bank;
        if (s.Program == -1) s.Program = tr->Patch;
        if (s.Port == -1) s.Port = tr->Port - 1;
      }
      work.Finish();
      midi.NewTrackMaxEvents = RecordsFor(work.List, 0);
      midi.AddTrack(c + 1);
      WriteMidiTrack(*midi.GetTrack(midi.TrackCount() - 1), work.List, s, false, song);
    }
  }
  midi.SaveToFile();
}

bool ExportMidiFile(const TSongFileData& song, const std::string& fileName, TMidiExportLayout layout) {
  try {
    WriteMidiFile(song, fileName, layout);
    return true;
  } catch (const std::exception& e) {
    std::string what = e.what();
    if (what.find(fileName) == std::string::npos) what = "\"" + fileName + "\": " + what;
    ShowErrorMessage("The MIDI file could not be written.\n" + what);
    return false;
  }
}
