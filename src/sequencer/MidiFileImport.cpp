#include "sequencer/MidiFileImport.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>

#include "base/MidiStatus.h"
#include "base/UiServices.h"
#include "audio/cmpMidiData.h"
#include "sequencer/MidiMessageHandler.h"
#include "song/SongCommon.h"
#include "song/xsStreamUtils.h"

namespace {

struct TMeterAt {
  int32_t Tick;
  int8_t Numerator, Denominator, Key;
};

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

std::string MetaText(const TMidiEvent& e) {
  std::string s(reinterpret_cast<const char*>(e.Payload()), e.PayloadLength());
  return Cp1252ToUtf8(s);
}

std::unique_ptr<TSongFileTrack> NewImportTrack() {
  auto t = std::make_unique<TSongFileTrack>();
  t->Clips.emplace_back();
  return t;
}

// Gives every note-on the length up to the note-off that closes it: a
// note-off closes the oldest open note of its key and channel, one begun at
// the same tick included (drum tracks write such pairs), so overlapping notes
// of a key keep their own lengths. One closer serves every list of an import.
class TNoteCloser {
 public:
  void SetNoteLengths(TEventList& list) {
    TRawItems raw = list.Raw();
    auto byTime = [](void* a, void* b) {
      return static_cast<TEventRecord*>(a)->Time < static_cast<TEventRecord*>(b)->Time;
    };
    // One MIDI track's events come in time order; several tracks of a format 0 channel may not.
    if (!std::is_sorted(raw.begin(), raw.end(), byTime)) std::stable_sort(raw.begin(), raw.end(), byTime);
    for (void* p : raw) {
      auto* e = static_cast<TEventRecord*>(p);
      if (e->Data1 < 0 || e->Data1 > 127) continue;
      if (e->EventType != midi::kNoteOn && e->EventType != midi::kNoteOff) continue;
      if (Open_.empty()) Open_.resize(16 * 128);
      const size_t key = static_cast<size_t>((e->Channel & 0x0F) * 128 + e->Data1);
      TOpenNotes& pending = Open_[key];
      if (e->EventType == midi::kNoteOn) {
        if (pending.Notes.empty()) Used_.push_back(key);
        pending.Notes.push_back(e);
      } else if (pending.Oldest < pending.Notes.size()) {
        TEventRecord* on = pending.Notes[pending.Oldest++];
        on->Length = std::max(e->Time - on->Time, 1);
        if (pending.Oldest == pending.Notes.size()) {
          pending.Notes.clear();
          pending.Oldest = 0;
        }
      }
    }
    // Notes never closed keep their length; the next list starts with none open.
    for (size_t key : Used_) {
      Open_[key].Notes.clear();
      Open_[key].Oldest = 0;
    }
    Used_.clear();
  }

 private:
  struct TOpenNotes {
    std::vector<TEventRecord*> Notes;
    size_t Oldest = 0;
  };
  std::vector<TOpenNotes> Open_;  // by channel and key, made at the first note
  std::vector<size_t> Used_;      // keys with notes of the current list
};

// The channels (bit per channel) of a track's channel messages.
uint16_t ChannelsUsed(TMidiTrackStream& trk) {
  uint16_t used = 0;
  for (int32_t i = 0; i < trk.EventCount; ++i) {
    const uint8_t status = trk.GetEvent(i)->Status;
    if (status < midi::kSysEx) used = static_cast<uint16_t>(used | (1u << (status & 0x0F)));
  }
  return used;
}

// The first program change of a channel in a track, 0 when there is none.
int32_t FirstProgram(TMidiTrackStream& trk, int channel) {
  for (int32_t i = 0; i < trk.EventCount; ++i) {
    const TMidiEvent& e = *trk.GetEvent(i);
    if (e.Status == (midi::kProgramChange | channel)) return e.Data[0];
  }
  return 0;
}

// Tracks made for the channels of some MTrks.
struct TChannelTracks {
  std::map<int, TSongFileTrack*> ByChannel;
  TSongFileTrack* First = nullptr;  // the first made
};

// One track per channel met in the channel messages of MTrks from..to-1, in
// the order met; make(channel) gives each its settings.
TChannelTracks SplitByChannel(TMidiData& midi, int32_t from, int32_t to, TSongFileData& song,
                              const std::function<std::unique_ptr<TSongFileTrack>(int)>& make) {
  TChannelTracks made;
  for (int32_t t = from; t < to; ++t) {
    TMidiTrackStream* trk = midi.GetTrack(t);
    for (int32_t i = 0; i < trk->EventCount; ++i) {
      const TMidiEvent& e = *trk->GetEvent(i);
      if (e.Status >= midi::kSysEx) continue;
      const int ch = e.Status & 0x0F;
      if (made.ByChannel.count(ch)) continue;
      auto nt = make(ch);
      made.ByChannel[ch] = nt.get();
      if (!made.First) made.First = nt.get();
      song.Tracks.push_back(std::move(nt));
    }
  }
  return made;
}

void BuildMeterKeys(TSongFileData& song, std::vector<TMeterAt> meters, std::vector<TMeterAt> keys) {
  auto byTick = [](const TMeterAt& a, const TMeterAt& b) { return a.Tick < b.Tick; };
  std::stable_sort(meters.begin(), meters.end(), byTick);
  std::stable_sort(keys.begin(), keys.end(), byTick);
  if (meters.empty()) meters.push_back({0, 4, 4, 0});
  // Each entry takes the meter or key in force at its tick.
  for (auto& k : keys) {
    const TMeterAt* m = &meters.front();
    for (const auto& x : meters)
      if (x.Tick <= k.Tick) m = &x;
    k.Numerator = m->Numerator;
    k.Denominator = m->Denominator;
  }
  for (auto& m : meters) {
    for (const auto& k : keys)
      if (k.Tick <= m.Tick) m.Key = k.Key;
  }
  std::vector<TMeterAt> all = meters;
  all.insert(all.end(), keys.begin(), keys.end());
  std::stable_sort(all.begin(), all.end(), byTick);
  std::vector<TMeterAt> unique;
  for (const auto& e : all)
    if (unique.empty() || unique.back().Tick != e.Tick) unique.push_back(e);
  // Bar numbers: whole bars of the running length until the entry's tick. The
  // length is the one the song's meter list gives a bar (quarter notes x 4
  // divided first), so an entry lands back on its tick when the song places it;
  // multiplied first it differs for a denominator that does not divide them.
  auto barLength = [&](const TMeterAt& m) {
    return std::max<int64_t>(int64_t{song.Tpqn} * 4 / std::max<int64_t>(m.Denominator, 1) * m.Numerator, 1);
  };
  int64_t tick = 0, bar = 1;
  int64_t perBar = barLength(unique.front());
  song.MeterKeys.BeginUpdate();
  for (const auto& e : unique) {
    if (e.Tick > tick) {
      int64_t bars = (e.Tick - tick + perBar - 1) / perBar;
      bar += bars;
      tick += bars * perBar;
    }
    if (bar > INT32_MAX) break;
    auto* entry = new TMeterKeyEntry{};
    entry->Bar = static_cast<int32_t>(bar);
    entry->Numerator = e.Numerator;
    entry->Denominator = e.Denominator;
    entry->Key = e.Key;
    if (!song.MeterKeys.Raw().empty() && static_cast<TMeterKeyEntry*>(song.MeterKeys.Raw().back())->Bar == entry->Bar) {
      delete static_cast<TMeterKeyEntry*>(song.MeterKeys.Raw().back());
      song.MeterKeys.Raw().back() = entry;
    } else {
      song.MeterKeys.Raw().push_back(entry);
    }
    perBar = barLength(e);
  }
  song.MeterKeys.Changed();
  song.MeterKeys.EndUpdate();
}

void ReadSong(TMidiData& midi, TSongFileData& song) {
  uint16_t division = midi.GetPPQN();
  if (division == 0 || (division & 0x8000))
    throw EMidiData("Unsupported time division " + std::to_string(division) + " (only ticks per quarter note)");
  song.Tpqn = division;
  const int32_t count = midi.TrackCount();
  const uint16_t format = midi.FileFormat();

  // Meter, key and tempo from every track.
  std::vector<TMeterAt> meters, keys;
  song.Tempos.BeginUpdate();
  for (int32_t t = 0; t < count; ++t) {
    TMidiTrackStream* trk = midi.GetTrack(t);
    for (int32_t i = 0; i < trk->EventCount; ++i) {
      const TMidiEvent& e = *trk->GetEvent(i);
      if (!e.IsMeta()) continue;
      const uint8_t* d = e.Payload();
      size_t n = e.PayloadLength();
      switch (e.MetaType()) {
        case midi::kMetaTimeSignature:
          if (n >= 2 && d[0] > 0 && d[0] <= 127 && d[1] <= 6)
            meters.push_back({e.Time, static_cast<int8_t>(d[0]), static_cast<int8_t>(1 << d[1]), 0});
          break;
        case midi::kMetaKeySignature:
          if (n >= 1) keys.push_back({e.Time, 4, 4, static_cast<int8_t>(d[0])});
          break;
        case midi::kMetaTempo:
          if (n >= 3) {
            int64_t us = (int64_t{d[0]} << 16) | (int64_t{d[1]} << 8) | d[2];
            if (us == 0) us = 500000;
            auto* te = NewEvent();
            te->EventType = kEventTempo;
            te->Time = e.Time;
            // Beats per minute x 100, fraction kept.
            te->Data1 = static_cast<int32_t>(std::min<int64_t>(SongRoundToInt(6.0e9 / static_cast<double>(us)), INT32_MAX));
            te->Length = 0;
            song.Tempos.Raw().push_back(te);
          }
          break;
        default:
          break;
      }
    }
  }
  std::stable_sort(song.Tempos.Raw().begin(), song.Tempos.Raw().end(), [](void* a, void* b) {
    return static_cast<TEventRecord*>(a)->Time < static_cast<TEventRecord*>(b)->Time;
  });
  song.Tempos.Normalize();
  song.Tempos.EndUpdate();
  BuildMeterKeys(song, meters, keys);

  // Tracks: one per MTrk (the first only when it carries channel data) for
  // formats 1 and 2, split by channel when its channel messages use several;
  // one per channel met for format 0.
  std::vector<TSongFileTrack*> trackOfMtrk(static_cast<size_t>(count), nullptr);
  std::map<int32_t, TChannelTracks> splits;  // by first MTrk
  std::vector<const TChannelTracks*> splitOfMtrk(static_cast<size_t>(count), nullptr);
  if (format == 1 || format == 2) {
    for (int32_t t = 0; t < count; ++t) {
      TMidiTrackStream* trk = midi.GetTrack(t);
      const uint16_t channels = ChannelsUsed(*trk);
      if (t == 0 && channels == 0) continue;
      auto nt = NewImportTrack();
      nt->Bank = trk->Bank;
      nt->Port = trk->Port + 1;
      nt->Patch = trk->Program;
      nt->MIDIChannel = trk->Channel;
      nt->DrumTrack = trk->Channel == 9;
      nt->Name = Trim(trk->GetTrackName());
      if (nt->Name.empty()) nt->Name = "Track " + std::to_string(t);
      nt->Number = t;
      if (std::popcount(channels) > 1) {
        // Each channel its own track, so every note keeps its channel on playback and export.
        const TSongFileTrack& base = *nt;
        splits[t] = SplitByChannel(midi, t, t + 1, song, [&](int ch) {
          auto part = NewImportTrack();
          part->Bank = base.Bank;
          part->Port = base.Port;
          part->Patch = FirstProgram(*trk, ch);
          part->MIDIChannel = static_cast<int16_t>(ch);
          part->DrumTrack = ch == 9;
          part->Name = base.Name + " (Channel " + std::to_string(ch + 1) + ")";
          part->Number = t;
          return part;
        });
        splitOfMtrk[static_cast<size_t>(t)] = &splits[t];
        continue;
      }
      trackOfMtrk[static_cast<size_t>(t)] = nt.get();
      song.Tracks.push_back(std::move(nt));
    }
  } else if (format == 0) {
    splits[0] = SplitByChannel(midi, 0, count, song, [&](int ch) {
      auto nt = NewImportTrack();
      nt->Bank = 0;
      nt->Port = 1;
      nt->Patch = 0;
      nt->MIDIChannel = static_cast<int16_t>(ch);
      nt->Name = "Channel " + std::to_string(ch + 1);
      nt->Number = static_cast<int32_t>(song.Tracks.size()) + 1;
      return nt;
    });
    std::fill(splitOfMtrk.begin(), splitOfMtrk.end(), &splits[0]);
  }

  // Events.
  TMidiMessageHandler handler;
  TEventRecord passed;
  bool havePassed = false;
  handler.OnOutput = [&](TEventRecord& e, int32_t) {
    passed = e;
    havePassed = true;
  };
  for (int32_t t = 0; t < count; ++t) {
    TMidiTrackStream* trk = midi.GetTrack(t);
    handler.ResetAllChannels();
    TSongFileTrack* own = trackOfMtrk[static_cast<size_t>(t)];
    const TChannelTracks* split = splitOfMtrk[static_cast<size_t>(t)];
    // Events of no channel of their own (15) go to the split's first track unless channel 16 has one.
    auto target = [&](int channel) -> TSongFileTrack* {
      if (own || !split) return own;
      auto it = split->ByChannel.find(channel);
      return it != split->ByChannel.end() ? it->second : split->First;
    };
    for (int32_t i = 0; i < trk->EventCount; ++i) {
      const TMidiEvent& e = *trk->GetEvent(i);
      TEventRecord* kept = nullptr;
      int channel = 15;
      if (e.Status >= midi::kNoteOff && e.Status < midi::kSysEx) {
        havePassed = false;
        TMidiInRecord in;
        in.Message = e.Status | (uint32_t{e.Data[0]} << 8) | (uint32_t{e.Data[1]} << 16);
        handler.HandleShortMsg(in);
        if (havePassed && !(passed.EventType == midi::kControlChange && (passed.Data1 == midi::kCcBankSelectMsb || passed.Data1 == midi::kCcBankSelectLsb))) {
          kept = CloneEvent(passed);
          channel = e.Status & 0x0F;
        }
      } else if (e.IsSysEx()) {
        kept = NewEvent();
        kept->EventType = e.Status;
        kept->Data.assign(e.Block, e.Block + e.Length);
      } else if (e.IsMeta()) {
        uint8_t type = e.MetaType();
        if (type == midi::kMetaMarker) {
          AddMarker(e.Time, Trim(MetaText(e)), song.Markers);
          continue;
        }
        if (type == midi::kMetaText || type == midi::kMetaSmpteOffset) {
          kept = NewEvent();
          kept->EventType = type;
          kept->Data.assign(e.Payload(), e.Payload() + e.PayloadLength());
        }
      }
      if (!kept) continue;
      kept->Time = e.Time;
      kept->Channel = static_cast<int16_t>(channel);
      kept->Length = 20;
      TSongFileTrack* dest = target(channel);
      if (!dest) {
        FreeEvent(kept);
        continue;
      }
      TRawItems raw = dest->Clips.front().Events->Raw();
      // The data entry MSB and LSB of one (N)RPN each give an event; the
      // export writes one event as both, so only the last value is kept.
      if ((kept->EventType == kEventRpn || kept->EventType == kEventNrpn) && !raw.empty()) {
        auto* prev = static_cast<TEventRecord*>(raw.back());
        if (prev->EventType == kept->EventType && prev->Time == kept->Time && prev->Channel == kept->Channel &&
            prev->Data1 == kept->Data1) {
          prev->Data2 = kept->Data2;
          FreeEvent(kept);
          continue;
        }
      }
      raw.push_back(kept);
    }
  }

  // Note lengths, empty clips, patterns starting at their first event.
  TNoteCloser closer;
  for (auto& tr : song.Tracks) {
    for (auto& clip : tr->Clips) {
      TEventList& list = *clip.Events;
      closer.SetNoteLengths(list);
      list.NotesChanged();  // drops the note-offs and rebuilds them from the lengths, sorted
      int32_t first = list.FirstTime();
      if (!list.IsEmpty() && first > 0) {
        list.ShiftTimes(-first);
        clip.PatternStart = first;
      }
    }
    tr->Clips.erase(std::remove_if(tr->Clips.begin(), tr->Clips.end(),
                                   [](const TSongFileClip& c) { return c.Events->IsEmpty(); }),
                    tr->Clips.end());
  }
  SortMarkers(song.Markers);
}

}  // namespace

void LoadMidiFile(const std::string& fileName, TSongFileData& song) {
  TSongFileData fresh;
  try {
    TMidiData midi;
    midi.FileName = fileName;
    midi.SetActive(true);
    ReadSong(midi, fresh);
  } catch (const std::exception& e) {
    throw EMidiData("\"" + fileName + "\": " + e.what());
  }
  fresh.Modified = true;
  fresh.FileName = std::filesystem::path(fileName).stem().string() + ".cmc";
  TakeSongFileData(song, fresh);
}

bool ImportMidiFile(const std::string& fileName, TSongFileData& song) {
  ShowProgress(0, "Import MIDI", "Initializing", "", 0);
  try {
    LoadMidiFile(fileName, song);
    SetProgressText(100, "Done Importing File");
  } catch (const std::exception& e) {
    HideProgress();
    ShowErrorMessage(std::string("Error opening midi file!\n") + e.what());
    return true;
  }
  HideProgress();
  return true;
}
