#include "sequencer/MidiFileImport.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <climits>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <vector>

#include "base/MidiStatus.h"
#include "base/TextTrim.h"
#include "base/UiServices.h"
#include "audio/cmpMidiData.h"
#include "audio/cmpRiffStream.h"
#include "base/Streams.h"
#include "sequencer/MidiMessageHandler.h"
#include "song/SongCommon.h"
#include "song/xsStreamUtils.h"

namespace {

struct TMeterAt {
  int32_t Tick;
  int8_t Numerator, Denominator, Key;
};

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
      if (e->EventType == midi::kNoteOn)
        Open(e);
      else if (e->EventType == midi::kNoteOff)
        Close(*e);
    }
    Reset();
  }

  void Open(TEventRecord* on) {
    if (on->Data1 < 0 || on->Data1 > 127) return;
    if (Open_.empty()) Open_.resize(16 * 128);
    const size_t key = Key(*on);
    TOpenNotes& pending = Open_[key];
    if (pending.Notes.empty()) Used_.push_back(key);
    pending.Notes.push_back(on);
  }

  void Close(const TEventRecord& off) {
    if (off.Data1 < 0 || off.Data1 > 127 || Open_.empty()) return;
    TOpenNotes& pending = Open_[Key(off)];
    if (pending.Oldest >= pending.Notes.size()) return;
    TEventRecord* on = pending.Notes[pending.Oldest++];
    on->Length = std::max(off.Time - on->Time, 1);
    if (pending.Oldest == pending.Notes.size()) {
      pending.Notes.clear();
      pending.Oldest = 0;
    }
  }

  // Notes never closed keep their length; the next list starts with none open.
  void Reset() {
    for (size_t key : Used_) {
      Open_[key].Notes.clear();
      Open_[key].Oldest = 0;
    }
    Used_.clear();
  }

 private:
  static size_t Key(const TEventRecord& e) { return static_cast<size_t>((e.Channel & 0x0F) * 128 + e.Data1); }
  struct TOpenNotes {
    std::vector<TEventRecord*> Notes;
    size_t Oldest = 0;
  };
  std::vector<TOpenNotes> Open_;  // by channel and key, made at the first note
  std::vector<size_t> Used_;      // keys with notes of the current list
};

// ---- the file's bytes ------------------------------------------------------------------

void CheckMidiFileSize(int64_t size) {
  if (size <= 0) throw EMidiData("The file is empty");
  if (size > kMaxMidiFileBytes)
    throw EMidiData("The file is too large for a MIDI file (" + std::to_string(size) + " bytes)");
}

// The whole Standard MIDI File in one buffer: a plain file read at once, an
// RMI file's "data" chunk.
std::vector<uint8_t> ReadMidiBytes(const std::string& fileName) {
  const std::string ext = UpperExtension(fileName);
  if (ext == ".RMI" || ext == ".RIFF") {
    TRiffFileStream rs(fileName, kFmOpenRead | kFmShareDenyWrite);
    rs.Descend("RMID", kFindRiff);
    rs.Descend("data", kFindChunk);
    const TRiffChunkInfo& data = *rs.Chunks().back();
    const int64_t start = data.Info.dwDataOffset;
    const int64_t len = std::min<int64_t>(data.Info.cksize, rs.GetSize() - start);
    CheckMidiFileSize(len);
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(len, 0)));
    rs.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
  }
  TFileStream fs(fileName, TFileMode::OpenRead);
  CheckMidiFileSize(fs.GetSize());
  std::vector<uint8_t> bytes(static_cast<size_t>(fs.GetSize()));
  fs.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

uint32_t Be32(const uint8_t* b) { return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3]; }

// One event of an MTrk as it stands in the buffer.
struct TRawEvent {
  int32_t Time;
  uint8_t Status;          // running status resolved
  uint8_t Data1, Data2;    // channel messages
  uint8_t MetaType;        // meta events
  const uint8_t* Payload;  // SysEx data, meta data after the type
  uint32_t PayloadLength;
  bool IsMeta() const { return Status == midi::kMeta; }
  bool IsSysEx() const { return Status == midi::kSysEx || Status == midi::kEndOfSysEx; }
  bool IsChannel() const { return Status < midi::kSysEx; }
};

// Walks the events of one MTrk's data, calling f(const TRawEvent&) for each;
// throws at the first fault, before any event after it.
template <class F>
void ForEachEvent(const uint8_t* p, uint32_t len, F&& f) {
  uint32_t pos = 0;
  auto byte = [&]() -> uint8_t {
    if (pos >= len) throw EMidiTrackStream("Unexpected end of track data");
    return p[pos++];
  };
  auto vlq = [&]() -> uint32_t {
    uint64_t v = 0;
    for (;;) {
      const uint8_t b = byte();
      v = (v << 7) | (b & 0x7F);
      if (v > 0xFFFFFFFFull) throw EMidiTrackStream("Variable-length value too large");
      if (!(b & 0x80)) return static_cast<uint32_t>(v);
    }
  };
  auto take = [&](uint32_t n) -> const uint8_t* {
    if (n > len - pos) throw EMidiTrackStream("Unexpected end of track data");
    const uint8_t* r = p + pos;
    pos += n;
    return r;
  };
  int64_t time = 0;
  uint8_t running = 0;
  bool expectCont = false;
  while (pos < len) {
    time += vlq();
    if (time > INT32_MAX) throw EMidiTrackStream("Event time beyond the range of a track");
    const uint8_t b = byte();
    if (expectCont && b != midi::kEndOfSysEx) throw EMidiTrackStream("Error in Sysex");
    const bool hadStatus = (b & 0x80) != 0;
    if (!hadStatus && running == 0) throw EMidiTrackStream("Error in Running Status");
    TRawEvent ev{static_cast<int32_t>(time), hadStatus ? b : running, 0, 0, 0, nullptr, 0};
    if (ev.IsSysEx()) {
      const uint32_t n = vlq();
      if (n > 0xFFFF) throw EMidiTrackStream("Error in Sysex");
      ev.Payload = take(n);
      ev.PayloadLength = n;
      expectCont = n != 0 && ev.Payload[n - 1] != midi::kEndOfSysEx;
    } else if (ev.IsMeta()) {
      ev.MetaType = byte();
      const uint32_t n = vlq();
      if (n > 0xFFFE) throw EMidiTrackStream("Meta event too long");
      ev.Payload = take(n);
      ev.PayloadLength = n;
    } else if (ev.Status < midi::kMtcQuarterFrame) {
      ev.Data1 = hadStatus ? byte() : b;
      if (hadStatus) running = ev.Status;
      if (ChannelMessageDataBytes(ev.Status) == 2) ev.Data2 = byte();
    }  // other system messages carry no data
    f(ev);
  }
  // A track may not end inside a SysEx.
  if (expectCont) throw EMidiTrackStream("Error in Sysex");
}

bool IsNoteOff(const TRawEvent& e) {
  const uint8_t hi = e.Status & 0xF0;
  return hi == midi::kNoteOff || (hi == midi::kNoteOn && e.Data2 == 0);
}

// What one MTrk holds, from a pass that also checks all of it.
struct TTrackScan {
  const uint8_t* Data = nullptr;
  uint32_t Length = 0;
  uint16_t Channels = 0;         // bit per channel of its channel messages
  uint8_t FirstChannel = 0;      // of the first channel message
  uint8_t FirstProgram = 0;      // of the first program change
  int16_t ProgramOf[16];         // first program change by channel, -1 none
  uint8_t Order[16];             // channels in the order first met
  int OrderCount = 0;
  uint32_t ChannelEvents[16]{};  // channel messages by channel
  uint32_t NoteOns[16]{};        // note-ons (velocity above 0) by channel
  uint32_t NoteOffs[16]{};
  uint32_t Others = 0;           // SysEx, text and SMPTE offset events
  const uint8_t* Name = nullptr;
  uint32_t NameLength = 0;
  bool HasName = false;

  std::string TrackName() const {
    std::string s(reinterpret_cast<const char*>(Name), Name ? NameLength : 0);
    const size_t z = s.find('\0');
    if (z != std::string::npos) s.resize(z);
    return Cp1252ToUtf8(s);
  }
};

struct TMeterAtLists {
  std::vector<TMeterAt> Meters, Keys;
};

// Checks one MTrk and notes what the song needs before its events are placed;
// the tempo, meter and key events are collected on the way.
TTrackScan ScanTrack(const uint8_t* data, uint32_t len, TSongFileData& song, TMeterAtLists& mk) {
  TTrackScan s;
  s.Data = data;
  s.Length = len;
  std::fill(std::begin(s.ProgramOf), std::end(s.ProgramOf), int16_t{-1});
  int64_t count = 0;
  bool firstProgram = true;
  ForEachEvent(data, len, [&](const TRawEvent& e) {
    ++count;
    if (e.IsChannel()) {
      const int ch = e.Status & 0x0F;
      if (!(s.Channels & (1u << ch))) {
        if (s.Channels == 0) s.FirstChannel = static_cast<uint8_t>(ch);
        s.Channels = static_cast<uint16_t>(s.Channels | (1u << ch));
        s.Order[s.OrderCount++] = static_cast<uint8_t>(ch);
      }
      ++s.ChannelEvents[ch];
      const uint8_t hi = e.Status & 0xF0;
      if (IsNoteOff(e))
        ++s.NoteOffs[ch];
      else if (hi == midi::kNoteOn)
        ++s.NoteOns[ch];
      if (hi == midi::kProgramChange) {
        if (firstProgram) s.FirstProgram = e.Data1;
        firstProgram = false;
        if (s.ProgramOf[ch] < 0) s.ProgramOf[ch] = e.Data1;
      }
      return;
    }
    if (e.IsSysEx()) {
      ++s.Others;
      return;
    }
    if (!e.IsMeta()) return;
    const uint8_t* d = e.Payload;
    const uint32_t n = e.PayloadLength;
    switch (e.MetaType) {
      case midi::kMetaTrackName:
      case midi::kMetaText:
        // The last track name, or the first text when there is none.
        if (e.MetaType == midi::kMetaTrackName || !s.HasName) {
          s.Name = d;
          s.NameLength = n;
          s.HasName = true;
        }
        if (e.MetaType == midi::kMetaText) ++s.Others;
        break;
      case midi::kMetaSmpteOffset:
        ++s.Others;
        break;
      case midi::kMetaTimeSignature:
        if (n >= 2 && d[0] > 0 && d[0] <= 127 && d[1] <= 6)
          mk.Meters.push_back({e.Time, static_cast<int8_t>(d[0]), static_cast<int8_t>(1 << d[1]), 0});
        break;
      case midi::kMetaKeySignature:
        if (n >= 1) mk.Keys.push_back({e.Time, 4, 4, static_cast<int8_t>(d[0])});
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
  });
  // The track's records, the End of Track the reader adds included, must be addressable.
  if (count + 1 > INT32_MAX / 32) throw EMidiTrackStream("Too many events in track");
  return s;
}

struct TMidiFileScan {
  uint16_t Format = 0;
  uint16_t Division = 0;
  std::vector<TTrackScan> Tracks;
};

// The header and every MTrk, checked; chunks of other kinds are skipped.
TMidiFileScan ScanFile(const std::vector<uint8_t>& bytes, TSongFileData& song, TMeterAtLists& mk) {
  const uint8_t* p = bytes.data();
  const size_t size = bytes.size();
  if (size < 4 || std::memcmp(p, "MThd", 4) != 0) throw EMidiData("Invalid MIDI file ID");
  if (size < 8) throw EMidiData("Invalid MIDI header size");
  const uint32_t n = Be32(p + 4);
  if (n < 6 || n > size - 8) throw EMidiData("Invalid MIDI header size");
  TMidiFileScan f;
  f.Format = static_cast<uint16_t>((p[8] << 8) | p[9]);
  const uint16_t count = static_cast<uint16_t>((p[10] << 8) | p[11]);
  f.Division = static_cast<uint16_t>((p[12] << 8) | p[13]);
  size_t pos = 8 + size_t{n};
  f.Tracks.reserve(count);
  for (uint16_t i = 0; i < count;) {
    if (size - pos < 8)
      throw EMidiData("The file ends before track " + std::to_string(i + 1) + " of " + std::to_string(count));
    const uint8_t* hdr = p + pos;
    const uint32_t len = Be32(hdr + 4);
    pos += 8;
    if (std::memcmp(hdr, "MTrk", 4) != 0) {
      // Unknown chunks between the tracks are skipped, as the file standard asks.
      const bool printable = std::all_of(hdr, hdr + 4, [](uint8_t c) { return c >= 0x20 && c < 0x7F; });
      if (!printable || len > size - pos) throw EMidiTrackStream("Invalid track start ID");
      pos += len;
      continue;
    }
    if (len > size - pos) throw EMidiTrackStream("Track length " + std::to_string(len) + " exceeds the file");
    f.Tracks.push_back(ScanTrack(p + pos, len, song, mk));
    pos += len;
    ++i;
  }
  return f;
}

// Tracks made for the channels of some MTrks.
struct TChannelTracks {
  std::map<int, TSongFileTrack*> ByChannel;
  TSongFileTrack* First = nullptr;  // the first made
};

// One track per channel met in the channel messages of the MTrks, in the
// order met; make(channel) gives each its settings.
TChannelTracks SplitByChannel(std::span<const TTrackScan> tracks, TSongFileData& song,
                              const std::function<std::unique_ptr<TSongFileTrack>(int)>& make) {
  TChannelTracks made;
  for (const TTrackScan& trk : tracks) {
    for (int i = 0; i < trk.OrderCount; ++i) {
      const int ch = trk.Order[i];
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

// Where the events of one MTrk go: a track per channel, and the last event
// each track was given (an RPN value merges into the one before it).
struct TDestinations {
  TSongFileTrack* Of[16]{};
  int Slot[16]{};
  TEventRecord* Last[16]{};
};

// Places the events of every MTrk in the tracks ReadSongTracks made; a note-off
// gives the note it closes its length as it comes, when each track is fed by
// one MTrk (always but in a format 0 file of several).
void ReadEvents(const TMidiFileScan& f, const std::vector<TSongFileTrack*>& trackOfMtrk,
                const std::vector<const TChannelTracks*>& splitOfMtrk, TSongFileData& song, bool closeAsRead) {
  TMidiMessageHandler handler;
  TEventRecord passed;
  bool havePassed = false;
  handler.OnOutput = [&](TEventRecord& e, int32_t) {
    passed = e;
    havePassed = true;
  };
  TNoteCloser closer;
  const int32_t count = static_cast<int32_t>(f.Tracks.size());
  for (int32_t t = 0; t < count; ++t) {
    const TTrackScan& trk = f.Tracks[static_cast<size_t>(t)];
    handler.ResetAllChannels();
    TSongFileTrack* own = trackOfMtrk[static_cast<size_t>(t)];
    const TChannelTracks* split = splitOfMtrk[static_cast<size_t>(t)];
    // Events of no channel of their own (15) go to the split's first track unless channel 16 has one.
    TDestinations dest;
    int slots = 0;
    for (int ch = 0; ch < 16; ++ch) {
      TSongFileTrack* d = own;
      if (!own && split) {
        auto it = split->ByChannel.find(ch);
        d = it != split->ByChannel.end() ? it->second : split->First;
      }
      dest.Of[ch] = d;
      int s = 0;
      while (s < ch && dest.Of[s] != d) ++s;
      dest.Slot[ch] = s < ch ? dest.Slot[s] : slots++;
    }
    ForEachEvent(trk.Data, trk.Length, [&](const TRawEvent& e) {
      TEventRecord* kept = nullptr;
      int channel = 15;
      if (e.IsChannel()) {
        havePassed = false;
        TMidiInRecord in;
        in.Message = e.Status | (uint32_t{e.Data1} << 8) | (uint32_t{e.Data2} << 16);
        // Notes leave the handler's state alone and come out as they went in.
        if ((e.Status & 0xE0) == midi::kNoteOff) {
          ShortMsgToEventRecord(in.Message, passed);
          havePassed = true;
        } else {
          handler.HandleShortMsg(in);
        }
        if (!havePassed || (passed.EventType == midi::kControlChange &&
                            (passed.Data1 == midi::kCcBankSelectMsb || passed.Data1 == midi::kCcBankSelectLsb)))
          return;
        channel = e.Status & 0x0F;
        if (closeAsRead && passed.EventType == midi::kNoteOff) {
          if (!dest.Of[channel]) return;
          passed.Time = e.Time;
          passed.Channel = static_cast<int16_t>(channel);
          closer.Close(passed);
          dest.Last[dest.Slot[channel]] = nullptr;
          return;
        }
        kept = CloneEvent(passed);
      } else if (e.IsSysEx()) {
        kept = NewEvent();
        kept->EventType = e.Status;
        kept->Data.assign(e.Payload, e.Payload + e.PayloadLength);
      } else if (e.IsMeta()) {
        if (e.MetaType == midi::kMetaMarker) {
          std::string s(reinterpret_cast<const char*>(e.Payload), e.PayloadLength);
          AddMarker(e.Time, TrimText(Cp1252ToUtf8(s)), song.Markers);
          return;
        }
        if (e.MetaType != midi::kMetaText && e.MetaType != midi::kMetaSmpteOffset) return;
        kept = NewEvent();
        kept->EventType = e.MetaType;
        kept->Data.assign(e.Payload, e.Payload + e.PayloadLength);
      } else {
        return;
      }
      kept->Time = e.Time;
      kept->Channel = static_cast<int16_t>(channel);
      kept->Length = 20;
      TSongFileTrack* to = dest.Of[channel];
      if (!to) {
        FreeEvent(kept);
        return;
      }
      TRawItems raw = to->Clips.front().Events->Raw();
      TEventRecord*& last = dest.Last[dest.Slot[channel]];
      // The data entry MSB and LSB of one (N)RPN each give an event; the
      // export writes one event as both, so only the last value is kept.
      TEventRecord* prev = closeAsRead ? last : (raw.empty() ? nullptr : static_cast<TEventRecord*>(raw.back()));
      if ((kept->EventType == kEventRpn || kept->EventType == kEventNrpn) && prev &&
          prev->EventType == kept->EventType && prev->Time == kept->Time && prev->Channel == kept->Channel &&
          prev->Data1 == kept->Data1) {
        prev->Data2 = kept->Data2;
        FreeEvent(kept);
        return;
      }
      if (closeAsRead && kept->EventType == midi::kNoteOn) closer.Open(kept);
      raw.push_back(kept);
      last = kept;
    });
    if (closeAsRead) closer.Reset();
  }
}

// Builds the song's tempo, meter/key lists and tracks from the scanned file,
// then places the events.
void ReadSong(const TMidiFileScan& f, TMeterAtLists& mk, TSongFileData& song) {
  const uint16_t division = f.Division;
  if (division == 0 || (division & 0x8000))
    throw EMidiData("Unsupported time division " + std::to_string(division) + " (only ticks per quarter note)");
  song.Tpqn = division;
  const int32_t count = static_cast<int32_t>(f.Tracks.size());
  const uint16_t format = f.Format;

  song.Tempos.BeginUpdate();
  std::stable_sort(song.Tempos.Raw().begin(), song.Tempos.Raw().end(), [](void* a, void* b) {
    return static_cast<TEventRecord*>(a)->Time < static_cast<TEventRecord*>(b)->Time;
  });
  song.Tempos.Normalize();
  song.Tempos.EndUpdate();
  BuildMeterKeys(song, std::move(mk.Meters), std::move(mk.Keys));

  // Tracks: one per MTrk (the first only when it carries channel data) for
  // formats 1 and 2, split by channel when its channel messages use several;
  // one per channel met for format 0.
  std::vector<TSongFileTrack*> trackOfMtrk(static_cast<size_t>(count), nullptr);
  std::map<int32_t, TChannelTracks> splits;  // by first MTrk
  std::vector<const TChannelTracks*> splitOfMtrk(static_cast<size_t>(count), nullptr);
  // Room in each track's list for its events and the note-offs rebuilt from its notes.
  std::map<TSongFileTrack*, size_t> room;
  auto roomFor = [&](const TTrackScan& s, int ch) {
    return size_t{s.ChannelEvents[ch]} + s.NoteOns[ch];
  };
  if (format == 1 || format == 2) {
    for (int32_t t = 0; t < count; ++t) {
      const TTrackScan& trk = f.Tracks[static_cast<size_t>(t)];
      const uint16_t channels = trk.Channels;
      if (t == 0 && channels == 0) continue;
      auto nt = NewImportTrack();
      nt->Bank = 0;
      nt->Port = 1;
      nt->Patch = trk.FirstProgram;
      nt->MIDIChannel = trk.FirstChannel;
      nt->DrumTrack = trk.FirstChannel == 9;
      nt->Name = TrimText(trk.TrackName());
      if (nt->Name.empty()) nt->Name = "Track " + std::to_string(t);
      nt->Number = t;
      if (std::popcount(channels) > 1) {
        // Each channel its own track, so every note keeps its channel on playback and export.
        const TSongFileTrack& base = *nt;
        splits[t] = SplitByChannel({&trk, 1}, song, [&](int ch) {
          auto part = NewImportTrack();
          part->Bank = base.Bank;
          part->Port = base.Port;
          part->Patch = trk.ProgramOf[ch] < 0 ? 0 : trk.ProgramOf[ch];
          part->MIDIChannel = static_cast<int16_t>(ch);
          part->DrumTrack = ch == 9;
          part->Name = base.Name + " (Channel " + std::to_string(ch + 1) + ")";
          part->Number = t;
          return part;
        });
        splitOfMtrk[static_cast<size_t>(t)] = &splits[t];
        for (const auto& [ch, dst] : splits[t].ByChannel) room[dst] += roomFor(trk, ch);
        room[splits[t].ByChannel.count(15) ? splits[t].ByChannel[15] : splits[t].First] += trk.Others;
        continue;
      }
      trackOfMtrk[static_cast<size_t>(t)] = nt.get();
      size_t& r = room[nt.get()];
      for (int ch = 0; ch < 16; ++ch) r += roomFor(trk, ch);
      r += trk.Others;
      song.Tracks.push_back(std::move(nt));
    }
  } else if (format == 0) {
    splits[0] = SplitByChannel(f.Tracks, song, [&](int ch) {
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
    for (const TTrackScan& trk : f.Tracks) {
      for (const auto& [ch, dst] : splits[0].ByChannel) room[dst] += roomFor(trk, ch);
      if (splits[0].First) room[splits[0].ByChannel.count(15) ? splits[0].ByChannel[15] : splits[0].First] += trk.Others;
    }
  }
  for (const auto& [track, n] : room) track->Clips.front().Events->Raw().reserve(n);

  const bool closeAsRead = format != 0 || count <= 1;
  ReadEvents(f, trackOfMtrk, splitOfMtrk, song, closeAsRead);
  if (!closeAsRead) {
    TNoteCloser closer;
    for (auto& tr : song.Tracks)
      for (auto& clip : tr->Clips) closer.SetNoteLengths(*clip.Events);
  }
}

// Note-offs rebuilt from the lengths, empty clips dropped, patterns starting at their first event.
void FinishTracks(TSongFileData& song) {
  for (auto& tr : song.Tracks) {
    for (auto& clip : tr->Clips) {
      TEventList& list = *clip.Events;
      list.NotesChanged();  // builds the note-offs from the lengths, sorted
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
    std::vector<uint8_t> bytes = ReadMidiBytes(fileName);
    TMeterAtLists mk;
    const TMidiFileScan scan = ScanFile(bytes, fresh, mk);
    ReadSong(scan, mk, fresh);
    // The file's bytes are done with before the note-offs take their room.
    std::vector<uint8_t>().swap(bytes);
    FinishTracks(fresh);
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
