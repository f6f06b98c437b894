#include "sequencer/ProjectFile.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>
#include <stdexcept>

#include "base/MidiStatus.h"
#include "base/ReservedBytes.h"
#include "base/UiServices.h"
#include "base/SafeFileWrite.h"
#include "arrangement/FrozenTrack.h"
#include "arrangement/TrackMaster.h"
#include "arrangement/WholeSequence.h"
#include "engine/WholeDeflate.h"
#include "engine/ZlibWrappers.h"
#include "sequencer/ProjectInflateStream.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SequencerSongFile.h"
#include "song/EventRecord.h"
#include "song/NearlySorted.h"
#include "song/Pattern.h"
#include "song/SongCommon.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "song/TrackList.h"
#include "song/xsStreamUtils.h"

namespace {

constexpr char kSignature[] = "KVRMSONG";
constexpr int kHeaderSize = 136;

class EProjectFile : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---- the whole-sequence chunk of a song held only in song-file form ----------------------

// A sequencer of its own that the song-file form is converted through, so that
// the chunk is the arrangement's own. The song that was current stays current.
class TScratchSong {
 public:
  TScratchSong() : PreviousContext_(CurrentSongContext()), PreviousSequencer_(CurrentSequencer) {
    Seq = std::make_unique<TSequencer>();
  }
  ~TScratchSong() {
    Seq.reset();
    SetCurrentSongContext(PreviousContext_);
    CurrentSequencer = PreviousSequencer_;
  }
  TScratchSong(const TScratchSong&) = delete;
  TScratchSong& operator=(const TScratchSong&) = delete;
  std::unique_ptr<TSequencer> Seq;

 private:
  TSongContext* PreviousContext_;
  TSequencer* PreviousSequencer_;
};

template <class L>
void CopyListThrough(L& from, L& to) {
  TMemoryStream m;
  from.SaveToStream(m);
  m.SetPosition(0);
  TChunkReadScope scope;
  to.LoadFromStream(m);
}

// Pattern and clip ids in song order: the song-file form keeps no ids, and
// the same song must give the same bytes on every save.
void NumberIds(TTrackMaster& master) {
  std::vector<std::pair<TPattern*, int32_t>> patterns;
  int32_t id = 0;
  for (void* p : master.Patterns.Raw())
    if (p) patterns.emplace_back(static_cast<TPattern*>(p), ++id);
  for (auto& [pattern, newId] : patterns) pattern->SetPatternId(newId);
  int32_t clipId = 0;
  auto numberClips = [&](auto& self, TTrackFolder& folder) -> void {
    for (int i = 0; i < folder.Children.Count(); ++i) {
      TTrackObject* child = folder.GetChild(i);
      if (auto* f = dynamic_cast<TTrackFolder*>(child)) {
        self(self, *f);
      } else if (auto* t = dynamic_cast<TSequencerTrack*>(child)) {
        for (int c = 0; c < t->ClipList.Count(); ++c) {
          TTrackClip* clip = t->ClipList.GetClip(c);
          if (!clip) continue;
          clip->ClipId = ++clipId;
          if (clip->Pattern) clip->PatternId = clip->Pattern->PatternId;
        }
      }
    }
  };
  numberClips(numberClips, master);
}

// ---- the body as it is written ------------------------------------------------------------

// The body made whole in memory before it is compressed in one call: written
// into address space reserved for the largest body a reader takes, so it is
// never moved nor copied as it grows. Writers may go back and fill in counts.
class TBodyStream final : public TStream {
 public:
  TBodyStream() : Bytes_(kMaxDecompressedSize + 1) {}
  size_t Read(void*, size_t) override { return 0; }
  size_t Write(const void* buffer, size_t count) override {
    const auto at = static_cast<size_t>(Position_);
    if (count > Bytes_.Reserved() - at) throw EStreamError("the project is too large to be stored");
    std::memcpy(Bytes_.Data() + at, buffer, count);
    Position_ += static_cast<int64_t>(count);
    Size_ = std::max(Size_, Position_);
    return count;
  }
  int64_t GetPosition() const override { return Position_; }
  void SetPosition(int64_t position) override { Position_ = std::clamp<int64_t>(position, 0, Size_); }
  int64_t GetSize() const override { return Size_; }
  const uint8_t* Data() const { return Bytes_.Data(); }

 private:
  TReservedBytes Bytes_;
  int64_t Position_ = 0, Size_ = 0;
};

// A clip's events as a pattern holds them once its note-offs are rebuilt, in
// the pattern's own "EvtL" form: the other events in order, then the note-offs
// the note-ons make merged in after the events they do not come before. The
// song's own lists are only read.
class TEventWriter {
 public:
  void Write(TStream& s, const TCustomEventList& list) {
    const int64_t start = s.GetPosition();
    if (WriteInOrder(s, list)) return;
    s.SetPosition(start);
    WriteSorted(s, list);
  }

 private:
  struct TOff {
    int32_t Time, Key;
    int16_t Channel;
  };

  // Up to the event count, which follows.
  static void WriteHead(TStream& s) {
    WriteTag(s, "EvtL");
    WriteInt16(s, 1);
    WriteTag(s, "EvtS");
    WriteInt16(s, 3);
  }
  void PutOff(TEventBytesOut& out, const TOff& o) {
    Off_.Time = o.Time;
    Off_.Data1 = o.Key;
    Off_.Channel = o.Channel;
    out.Write(Off_);
  }

  static constexpr size_t kPrefetchAhead = 16;
  // The common case in one pass over the events and no copy of them: a list
  // in order whose notes all end after they start. Each event is preceded by
  // the note-offs of earlier notes that sort before it, which are then all
  // known. False (the stream's bytes past the start undefined) for any other list.
  bool WriteInOrder(TStream& s, const TCustomEventList& list) {
    WriteHead(s);
    const int64_t countAt = s.GetPosition();
    WriteInt32(s, 0);
    Pending_.clear();
    const int offRank = EventSortRank(midi::kNoteOff);
    TEventBytesOut out(s);
    const TEventRecord* previous = nullptr;
    int32_t n = 0;
    void** const items = list.Raw().begin();
    const size_t count = list.Raw().size();
    for (size_t i = 0; i < count; ++i) {
      // A song's events lie all over the pool: ask for later ones while this is written.
      if (i + kPrefetchAhead < count) __builtin_prefetch(items[i + kPrefetchAhead]);
      auto* e = static_cast<const TEventRecord*>(items[i]);
      if (!e || e->EventType == midi::kNoteOff) continue;
      if (previous && e->Time <= previous->Time && (e->Time < previous->Time || EventSortLess(e, previous)))
        return false;
      previous = e;
      // A note-off sorts before an event of its time by their kinds' ranks.
      while (!Pending_.empty() && (Pending_.back().Time < e->Time ||
                                   (Pending_.back().Time == e->Time && EventSortRank(e->EventType) > offRank))) {
        PutOff(out, Pending_.back());
        Pending_.pop_back();
        ++n;
      }
      out.Write(*e);
      ++n;
      if (e->EventType != midi::kNoteOn) continue;
      const int32_t end = SatAdd(e->Time, e->Length);
      if (end <= e->Time) return false;
      // Behind the note-offs of its time and key that are already waiting: theirs go first.
      const TOff off{end, e->Data1, e->Channel};
      Pending_.push_back(off);
      auto at = Pending_.end() - 1;
      for (; at != Pending_.begin() && (at[-1].Time < end || (at[-1].Time == end && at[-1].Key <= off.Key)); --at)
        *at = at[-1];
      *at = off;
    }
    for (; !Pending_.empty(); ++n) {
      PutOff(out, Pending_.back());
      Pending_.pop_back();
    }
    out.Flush();
    const int64_t end = s.GetPosition();
    s.SetPosition(countAt);
    WriteInt32(s, n);
    s.SetPosition(end);
    return true;
  }

  // Any list: the events sorted, the note-offs sorted, and the two merged.
  void WriteSorted(TStream& s, const TCustomEventList& list) {
    Events_.clear();
    Offs_.clear();
    for (void* p : list.Raw()) {
      auto* e = static_cast<const TEventRecord*>(p);
      if (e && e->EventType != midi::kNoteOff) Events_.push_back(e);
    }
    StableSortNearlySorted(Events_.begin(), Events_.end(), EventSortLess);
    for (const TEventRecord* e : Events_)
      if (e->EventType == midi::kNoteOn) Offs_.push_back({SatAdd(e->Time, e->Length), e->Data1, e->Channel});
    // Note-offs order by time and key (their other fields are all alike).
    auto offLess = [](const TOff& a, const TOff& b) { return a.Time != b.Time ? a.Time < b.Time : a.Key < b.Key; };
    StableSortNearlySorted(Offs_.begin(), Offs_.end(), offLess);
    WriteHead(s);
    WriteInt32(s, static_cast<int32_t>(Events_.size() + Offs_.size()));
    TEventBytesOut out(s);
    size_t i = 0, j = 0;
    while (i < Events_.size() || j < Offs_.size()) {
      if (j < Offs_.size()) {
        Off_.Time = Offs_[j].Time;
        Off_.Data1 = Offs_[j].Key;
        Off_.Channel = Offs_[j].Channel;
        if (i == Events_.size() || EventSortLess(&Off_, Events_[i])) {
          out.Write(Off_);
          ++j;
          continue;
        }
      }
      out.Write(*Events_[i++]);
    }
    out.Flush();
  }

  TEventRecord Off_ = [] {
    TEventRecord off;
    off.EventType = midi::kNoteOff;
    return off;
  }();
  std::vector<const TEventRecord*> Events_;
  std::vector<TOff> Offs_;
  // The note-offs of WriteInOrder not written yet, the latest first: the next one is at the back.
  std::vector<TOff> Pending_;
};

class TSongFileSequenceChunk : public TProjectSequenceChunk {
 public:
  // The arrangement's chunk as a scratch sequencer of this song would write
  // it, without copying the events into it: the sequencer holds the tracks,
  // clips and lists, and each pattern's events are written from the song's list.
  void Save(TStream& s, const TSongFileData& song) override {
    TScratchSong scratch;
    TSequencer& seq = *scratch.Seq;
    std::vector<std::pair<TPattern*, const TCustomEventList*>> standIns;
    SequencerFromSongFileDataLayout(song, seq, standIns);
    TTrackMaster& m = *seq.TrackMaster;
    NumberIds(m);
    SaveHeaderOnly(m, seq, s);
    seq.SongTempoList().SaveToStream(s);
    seq.SongMeterKeys().SaveToStream(s);
    seq.SongMarkers().SaveToStream(s);
    WriteTag(s, "PTNs");
    WriteInt16(s, 1);
    int32_t n = 0;
    for (void* p : m.Patterns.Raw()) n += p ? 1 : 0;
    WriteInt32(s, n);
    std::unordered_map<const TPattern*, const TCustomEventList*> listOf(standIns.begin(), standIns.end());
    TEventWriter events;
    for (void* p : m.Patterns.Raw()) {
      auto* pt = static_cast<TPattern*>(p);
      if (!pt) continue;
      WriteByte(s, pt->IsAudioPattern() ? 1 : 0);
      auto it = listOf.find(pt);
      if (it == listOf.end() || !pt->WithEvents) {
        pt->SaveToStream(s);
        continue;
      }
      events.Write(s, *it->second);
      pt->WithEvents = false;
      pt->SaveToStream(s);
      pt->WithEvents = true;
    }
    m.TTrackFolder::SaveToStream(s);
  }

  void Load(TStream& s, TSongFileData& song) override {
    TScratchSong scratch;
    TSequencer& seq = *scratch.Seq;
    {
      // The project file reports the failure once, naming the file.
      struct TQuiet {
        UiServices* Previous = &Ui();
        HeadlessUiServices Quiet;
        TQuiet() { InstallUiServices(&Quiet); }
        ~TQuiet() { InstallUiServices(Previous); }
      } quiet;
      if (LoadWholeSequence(*seq.TrackMaster, seq, s) == 0) throw EStreamError("the sequence chunk is damaged");
    }
    TSongFileData lists;
    SequencerIntoSongFileData(seq, lists);
    CopyListThrough(lists.Tempos, song.Tempos);
    CopyListThrough(lists.MeterKeys, song.MeterKeys);
    CopyListThrough(lists.Markers, song.Markers);
    song.Tracks.swap(lists.Tracks);
  }
};

TSongFileSequenceChunk gBuiltInSequenceChunk;
TProjectSequenceChunk* gSequenceChunk = &gBuiltInSequenceChunk;

// ---- sections kept as bytes: their extent is found from their structure ------------------

void CopyRange(TStream& s, int64_t from, std::vector<uint8_t>& out) {
  int64_t end = s.GetPosition();
  out.resize(static_cast<size_t>(end - from));
  s.SetPosition(from);
  s.ReadBuffer(out.data(), out.size());
}

void SkipBytes(TStream& s, int64_t n, const char* what) {
  if (n < 0 || n > s.Remaining()) throw EStreamError(std::string("damaged ") + what);
  s.Seek(n);
}

void SkipAnsi(TStream& s, const char* what) { SkipBytes(s, ReadInt32(s), what); }

// "OffL": count, "OffT" (id, clip count, "OffC" start, end, gain, file name).
void ReadOfflineTracksBytes(TStream& s, std::vector<uint8_t>& out) {
  int64_t start = s.GetPosition();
  out.clear();
  if (!ReadTag(s, "OffL")) return;
  ReadInt16(s);
  int32_t n = ReadInt32(s);
  CheckCount(s, n, 14, "offline track count");
  for (int32_t i = 0; i < n; ++i) {
    if (!ReadTag(s, "OffT")) throw EStreamError("damaged offline track list");
    ReadInt16(s);
    ReadInt32(s);
    int32_t clips = ReadInt32(s);
    CheckCount(s, clips, 22, "offline clip count");
    for (int32_t c = 0; c < clips; ++c) {
      if (!ReadTag(s, "OffC")) throw EStreamError("damaged offline clip");
      SkipBytes(s, 2 + 4 + 4 + 4, "offline clip");
      SkipAnsi(s, "offline clip");
    }
  }
  CopyRange(s, start, out);
}

// "SqWv": count, "WAVE" records (id, temporary flag from version 2, file name).
void ReadAudioPoolBytes(TStream& s, std::vector<uint8_t>& out) {
  int64_t start = s.GetPosition();
  out.clear();
  if (!ReadTag(s, "SqWv")) return;
  ReadInt16(s);
  int32_t n = ReadInt32(s);
  CheckCount(s, n, 14, "audio pool count");
  for (int32_t i = 0; i < n; ++i) {
    if (!ReadTag(s, "WAVE")) throw EStreamError("damaged audio pool");
    int16_t version = ReadInt16(s);
    ReadInt32(s);
    if (version > 1) ReadByte(s);
    SkipAnsi(s, "audio pool entry");
  }
  CopyRange(s, start, out);
}

void WriteEmptyList(TStream& s, const char* tag) {
  WriteTag(s, tag);
  WriteInt16(s, 1);
  WriteInt32(s, 0);
}

// ---- header -------------------------------------------------------------------------

void PutU16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
void PutI32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }
void PutF64(uint8_t* p, double v) { std::memcpy(p, &v, 8); }
uint16_t GetU16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
int32_t GetI32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
double GetF64(const uint8_t* p) {
  double v;
  std::memcpy(&v, p, 8);
  return v;
}

double VersionNumber(const std::string& v) {
  try {
    return std::stod(v);
  } catch (...) {
    return 0;
  }
}

// ---- legacy layout (version "1.73" and older) -----------------------------------------

std::string TrimBlanks(const std::string& v) {
  size_t a = v.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return v.substr(a, v.find_last_not_of(' ') - a + 1);
}

void ReadOldEvents(TStream& s, TCustomEventList& list) {
  int32_t n = ReadInt32(s);
  CheckCount(s, n, 8, "event count");
  TRawItems raw = list.Raw();
  raw.reserve(raw.size() + static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    auto* e = NewEvent();
    try {
      ReadOldEvent(s, *e);
    } catch (...) {
      FreeEvent(e);
      throw;
    }
    raw.push_back(e);
  }
}

void ReadLegacySections(TStream& s, TSongFileData& song, const std::string& version) {
  const double number = VersionNumber(version);
  // The audio repository: its record is read by the sequencer after the song.
  int64_t repoStart = s.GetPosition();
  int32_t repoSize = ReadInt32(s);
  song.Project.AudioRepository.clear();
  if (repoSize != 0) {
    if (repoSize < 4 || repoSize - 4 > s.Remaining()) throw EStreamError("damaged audio repository");
    song.Project.AudioRepository.resize(static_cast<size_t>(repoSize - 4));
    s.ReadBuffer(song.Project.AudioRepository.data(), song.Project.AudioRepository.size());
    s.SetPosition(repoStart + repoSize);
  }
  bool transposeSynthTracks = false;
  if (number <= 1.01)
    transposeSynthTracks = ConfirmYesNo(
        "The note pitches of projects created with version 1.01 or earlier are transposed by 12 on synth tracks.\n"
        "Cancel leaves them as they are. Make a backup when unsure.");
  int32_t count = ReadInt32(s);
  CheckCount(s, count, 60, "track count");
  for (int32_t i = 0; i < count; ++i) {
    auto t = std::make_unique<TSongFileTrack>();
    int16_t trackNumber = ReadInt16(s);
    int16_t m = ReadInt16(s);
    if (m < 0 || m > s.Remaining()) throw EStreamError("damaged track name");
    std::string raw(static_cast<size_t>(m), '\0');
    s.ReadBuffer(raw.data(), raw.size());
    if (!raw.empty()) {
      size_t len = std::min<size_t>(static_cast<uint8_t>(raw[0]), raw.size() - 1);
      t->Name = TrimBlanks(Cp1252ToUtf8(raw.substr(1, len)));
    }
    t->TrackType = ReadByte(s);
    t->Port = ReadInt16(s);
    t->Bank = ReadInt16(s);
    t->Patch = ReadInt16(s);
    t->MIDIChannel = static_cast<int16_t>(std::clamp<int>(ReadInt16(s) - 1, 0, 15));
    t->TrackVolume = ReadInt16(s);
    t->Pan = ReadInt16(s);
    t->Transpose = ReadInt16(s);
    t->TimeAdd = ReadInt32(s);
    t->VelAdd = ReadInt16(s);
    t->Mute = ReadByte(s) != 0;
    t->Solo = ReadByte(s) != 0;
    t->DrumTrack = ReadByte(s) != 0;
    ReadByte(s);
    t->InPort = ReadInt32(s);
    t->Record = ReadByte(s) != 0;
    t->InChannel = ReadInt16(s);
    SkipBytes(s, 11, "track record");
    if (version < "1.56" && t->TrackType == 1) t->Patch = t->Bank = -1;
    // The input settings of the oldest files meant something else.
    if (number <= 1.11) {
      t->InPort = 0;
      t->Record = false;
      t->InChannel = 0;
    }
    TSongFileClip clip;
    ReadOldEvents(s, *clip.Events);
    SkipBytes(s, ReadInt32(s), "track record");
    if (trackNumber < 1) continue;
    for (void* p : clip.Events->Raw()) {
      auto* e = static_cast<TEventRecord*>(p);
      if (transposeSynthTracks && t->TrackType == 1 && (e->EventType == midi::kNoteOn || e->EventType == midi::kNoteOff))
        e->Data1 += 12;
    }
    clip.Events->NotesChanged();
    if (!clip.Events->IsEmpty()) {
      int32_t first = clip.Events->FirstTime();
      clip.Events->ShiftTimes(-first);
      clip.PatternStart = first;
      t->Clips.push_back(std::move(clip));
    }
    t->Number = static_cast<int32_t>(song.Tracks.size()) + 1;
    song.Tracks.push_back(std::move(t));
  }
  song.TracksInFolder = true;
  ReadOldEvents(s, song.Tempos);
  song.Tempos.NotesChanged();
  song.Tempos.Normalize();
  int32_t meters = ReadInt32(s);
  CheckCount(s, meters, 20, "meter count");
  for (int32_t i = 0; i < meters; ++i) {
    auto* m = new TMeterKeyEntry{};
    m->Bar = ReadInt32(s);
    m->Numerator = static_cast<int8_t>(ReadByte(s));
    m->Denominator = static_cast<int8_t>(ReadByte(s));
    m->Key = static_cast<int8_t>(ReadByte(s));
    song.MeterKeys.Raw().push_back(m);
    if (m->Numerator <= 0 || m->Denominator <= 0 || m->Bar < 1) throw EStreamError("damaged meter entry");
    SkipBytes(s, 13, "meter entry");
  }
  song.MeterKeys.Changed();
  int32_t markers = ReadInt32(s);
  CheckCount(s, markers, 18, "marker count");
  for (int32_t i = 0; i < markers; ++i) {
    std::string name;
    ReadShortStrFromStream(s, name);
    int32_t time = ReadInt32(s);
    SkipBytes(s, 12, "marker");
    AddMarker(time, name, song.Markers);
  }
  int32_t banks = ReadInt32(s);
  CheckCount(s, banks, 24, "SysEx bank count");
  for (int32_t i = 0; i < banks; ++i) {
    auto b = std::make_unique<TSysXBank>();
    ReadShortStrFromStream(s, b->Name);
    b->BankNumber = ReadInt16(s);
    b->Auto = ReadByte(s);
    b->Port = static_cast<int8_t>(ReadByte(s));
    ReadByteArray(s, b->Data);
    SkipBytes(s, 12, "SysEx bank");
    song.SysXBanks.Raw().push_back(b.release());
  }
}

// The sampler bank list (16-bit count; per bank a 16-bit number and a short
// text), then the synth configuration and SoundFont list, kept as bytes for
// the rack. A first section that is no such list is kept as bytes too.
void ReadRackSections(TStream& s, TProjectFileState& p) {
  p.SamplerBanks.clear();
  p.HasSamplerBankList = false;
  const int64_t at = s.GetPosition();
  try {
    if (s.Remaining() >= 2) {
      int16_t count = ReadInt16(s);
      if (count < 0) throw EStreamError("negative bank count");
      CheckCount(s, count, 4, "sampler bank");
      std::vector<TProjectBankEntry> list(static_cast<size_t>(count));
      for (auto& entry : list) {
        if (s.Remaining() < 4) throw EStreamError("bank list cut short");
        entry.Number = ReadInt16(s);
        ReadShortStrFromStream(s, entry.FileName);
      }
      p.SamplerBanks = std::move(list);
      p.HasSamplerBankList = true;
    }
  } catch (const EStreamError&) {
    s.SetPosition(at);
  }
  p.RackSections.resize(static_cast<size_t>(s.Remaining()));
  s.ReadBuffer(p.RackSections.data(), p.RackSections.size());
}

void WriteBankList(TStream& s, const std::vector<TProjectBankEntry>& list) {
  WriteInt16(s, static_cast<int16_t>(list.size()));
  for (const auto& entry : list) {
    WriteInt16(s, entry.Number);
    WriteShortStrToStream(s, entry.FileName);
  }
}

void ReadBody(TStream& s, TSongFileData& song, const std::string& version, double now, bool bundle) {
  uint8_t h[kHeaderSize];
  if (s.Read(h, kHeaderSize) != kHeaderSize || h[0] != 8 || std::memcmp(h + 1, kSignature, 8) != 0)
    throw EProjectFile("This is not a valid project file !");
  song.Tpqn = GetU16(h + 10);
  // The song keeps its TPQN in 16 signed bits.
  if (song.Tpqn == 0 || song.Tpqn > 32767)
    throw EProjectFile("This is not a valid project file ! (TPQN " + std::to_string(song.Tpqn) + ")");
  song.LoopStart = GetI32(h + 12);
  song.LoopEnd = GetI32(h + 16);
  song.Project.EditingTime = GetF64(h + 32);
  song.Project.CreationTime = GetF64(h + 40);
  song.Project.SaveTime = GetF64(h + 48);
  song.TempoScale = GetU16(h + 60);
  song.LoopOn = h[62] != 0;
  std::memcpy(&song.GlobalTranspose, h + 64, 2);
  song.ExcludeDrumsFromTranspose = h[66] != 0;
  song.VelocityScale = GetU16(h + 68);
  song.Project.OpenTime = now;

  for (auto& info : song.Project.Info) ReadShortStrFromStream(s, info);
  ReadByteArray(s, song.Project.Notes);
  ReadProjectSettings(s, song.Project.Settings);
  if (VersionNumber(version) < 1.11) {
    TProjectSettings& p = song.Project.Settings;
    p.SetByte(psClockSource, 0);
    p.SetByte(psSmpteFormat, 3);
    p.SetInt32At(psSmpteOffset, 0);
    p.SetInt16At(psThruPort, 0);
    p.SetByte(psThruMode, 2);
    p.SetByte(psThruChannel, 0);
    p.SetByte(psThruTranspose, 0);
    p.SetByte(psThruVelocity, 0);
    p.SetInt16At(psReserved52, 16);
  }
  if (version <= "1.73") {
    ReadLegacySections(s, song, version);
    // A bundle's sampler section is not the bank list this build writes: the
    // rack and sampler convert it once they exist; until then it is not kept.
    if (bundle) return;
    ReadRackSections(s, song.Project);
    return;
  }
  // The frozen tracks come first: the tracks of the sequence chunk link to them.
  song.Project.Frozen = std::make_shared<TOfflineTracks>();
  if (version >= "1.78") {
    ReadOfflineTracksBytes(s, song.Project.OfflineTracks);
    if (!song.Project.OfflineTracks.empty()) {
      TMemoryStream m(song.Project.OfflineTracks);
      song.Project.Frozen->LoadFromStream(m);
    }
  }
  ReadAudioPoolBytes(s, song.Project.AudioPool);
  {
    TScopedFrozenTrackStore frozen(song.Project.Frozen.get());
    gSequenceChunk->Load(s, song);
  }
  {
    TChunkReadScope scope;
    song.SysXBanks.LoadFromStream(s);
  }
  gSequenceChunk->RenewClipIds(version < "2.00");
  ReadRackSections(s, song.Project);
}

}  // namespace

class TScopedFrozenTrackStore::TLookup : public TFrozenTrackLookup {
 public:
  explicit TLookup(TOfflineTracks* store) : Store(store) {}
  void* FindFrozenTrack(int32_t id) override { return Store ? Store->FindById(id) : nullptr; }
  TOfflineTracks* Store;
  TFrozenTrackLookup* Previous = nullptr;
};

TScopedFrozenTrackStore::TScopedFrozenTrackStore(TOfflineTracks* store) : Lookup_(std::make_unique<TLookup>(store)) {
  Lookup_->Previous = SetFrozenTrackLookup(Lookup_.get());
}

TScopedFrozenTrackStore::~TScopedFrozenTrackStore() { SetFrozenTrackLookup(Lookup_->Previous); }

void SetProjectSequenceChunk(TProjectSequenceChunk* chunk) {
  gSequenceChunk = chunk ? chunk : &gBuiltInSequenceChunk;
}

double NowAsDateTime() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  double secs = static_cast<double>(t) + static_cast<double>(local.tm_gmtoff);
  return secs / 86400.0 + 25569.0;
}

void WriteProjectBody(TStream& s, TSongFileData& song, double now) {
  if (song.Tpqn <= 0 || song.Tpqn > 0xFFFF) throw EProjectFile("TPQN " + std::to_string(song.Tpqn) + " cannot be stored");
  uint8_t h[kHeaderSize] = {};
  h[0] = 8;
  std::memcpy(h + 1, kSignature, 8);
  PutU16(h + 10, static_cast<uint16_t>(song.Tpqn));
  PutI32(h + 12, song.LoopStart);
  PutI32(h + 16, song.LoopEnd);
  double editing = (song.Project.OpenTime > 0 ? now - song.Project.OpenTime : 0) + song.Project.EditingTime;
  PutF64(h + 32, editing);
  PutF64(h + 40, song.Project.CreationTime);
  PutF64(h + 48, now);
  std::memcpy(h + 56, kProjectFileVersion, 4);
  PutU16(h + 60, song.TempoScale);
  h[62] = song.LoopOn ? 1 : 0;
  std::memcpy(h + 64, &song.GlobalTranspose, 2);
  h[66] = song.ExcludeDrumsFromTranspose ? 1 : 0;
  PutU16(h + 68, song.VelocityScale);
  s.WriteBuffer(h, kHeaderSize);
  for (const auto& info : song.Project.Info) WriteShortStrToStream(s, info);
  WriteAudioStrToStream(s, song.Project.Notes);
  WriteProjectSettings(s, song.Project.Settings);
  if (song.Project.OfflineTracks.empty())
    WriteEmptyList(s, "OffL");
  else
    s.WriteBuffer(song.Project.OfflineTracks.data(), song.Project.OfflineTracks.size());
  if (song.Project.AudioPool.empty())
    WriteEmptyList(s, "SqWv");
  else
    s.WriteBuffer(song.Project.AudioPool.data(), song.Project.AudioPool.size());
  gSequenceChunk->Save(s, song);
  song.SysXBanks.SaveToStream(s);
  const TProjectFileState& p = song.Project;
  const bool ownList = p.HasSamplerBankList || !p.SamplerBanks.empty();
  if (ownList) WriteBankList(s, p.SamplerBanks);
  if (!p.RackSections.empty()) {
    s.WriteBuffer(p.RackSections.data(), p.RackSections.size());
    return;
  }
  if (p.HasSamplerBankList) return;  // the opened file ended with its bank list
  // Nothing kept from an opened file: the empty forms, so the body always ends
  // with the three sections in their order.
  if (!ownList) WriteInt16(s, 0);  // sampler bank list: no bank
  WriteInt16(s, 0);  // synth configuration: no card record
  WriteInt32(s, 0);  // SoundFont list: no occupied slot
}

void SaveProjectFile(TSongFileData& song, const std::string& fileName, bool commit) {
  ShowProgress(0, "Saving", "SAVING PROJECT FILE", "", 0);
  struct THide {
    ~THide() { HideProgress(); }
  } hide;
  double now = NowAsDateTime();
  // The body is made whole in memory and compressed in one call (libdeflate:
  // several times as fast as zlib at its size); its packed length goes into
  // the head.
  WriteFileSafely(fileName, [&](TStream& f) {
    f.WriteBuffer(kSignature, 8);
    f.WriteBuffer(kProjectFileVersion, 4);
    WriteByte(f, 1);
    TDeflated packed;
    {
      TBodyStream body;
      WriteProjectBody(body, song, now);
      // A body the reader would refuse is never written.
      const auto size = static_cast<size_t>(body.GetSize());
      if (size > kMaxDecompressedSize)
        throw EProjectFile("\"" + fileName + "\": the project is too large to be stored");
      SetProgressText(85, "Compressing Data");
      packed = DeflateWhole(body.Data(), size, kProjectBodyLevel);
    }
    WriteInt32(f, static_cast<int32_t>(packed.Size));
    SetProgressText(95, "Saving To Disk");
    f.WriteBuffer(packed.Data(), packed.Size);
  });
  if (commit) {
    song.Project.EditingTime = (song.Project.OpenTime > 0 ? now - song.Project.OpenTime : 0) + song.Project.EditingTime;
    song.Project.OpenTime = now;
    song.Project.SaveTime = now;
    song.FileName = fileName;
    song.Modified = false;
  }
  SetProgressText(100, "Done");
}

void LoadProjectFile(const std::string& fileName, TSongFileData& song) {
  ShowProgress(0, "Loading", "READING PROJECT FILE", "", 0);
  struct THide {
    ~THide() { HideProgress(); }
  } hide;
  std::unique_ptr<TFileStream> f;
  uint8_t head[17] = {};
  size_t headBytes = 0;
  try {
    f = std::make_unique<TFileStream>(fileName, TFileMode::OpenRead);
    headBytes = f->Read(head, sizeof head);
  } catch (const std::exception& e) {
    throw EProjectFile("\"" + fileName + "\": " + e.what());
  }
  if (headBytes < 8 || std::memcmp(head, kSignature, 8) != 0) throw EProjectFile(fileName + " is an invalid cm* file");
  if (headBytes < 17) throw EProjectFile("\"" + fileName + "\": the file is truncated");
  std::string version(reinterpret_cast<const char*>(head + 8), 4);
  if (version > kProjectFileVersion &&
      !ConfirmYesNo("The file you are trying to load is from version " + version + "\nThis is version " +
                    kProjectFileVersion + "\nThe file might not load correctly , do you want to try anyway ?"))
    throw EProjectFile("\"" + fileName + "\": version " + version + " not loaded");
  int32_t n;
  std::memcpy(&n, head + 13, 4);
  const int64_t available = f->GetSize() - 17;
  if (n < 0 || n > available)
    throw EProjectFile("\"" + fileName + "\": the file is truncated (body of " + std::to_string(n) + " bytes, " +
                       std::to_string(available) + " present)");
  TSongFileData fresh;
  try {
    TProjectInflateStream body(*f, 17, n);
    std::string ext = fileName.size() >= 4 ? fileName.substr(fileName.size() - 4) : "";
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ReadBody(body, fresh, version, NowAsDateTime(), ext == ".cmw");
  } catch (const std::exception& e) {
    throw EProjectFile("\"" + fileName + "\": " + e.what());
  }
  fresh.FileName = fileName;
  fresh.Modified = false;
  TakeSongFileData(song, fresh);
}

std::string ProjectSaveErrorText(const std::string& fileName, const std::exception& e) {
  if (dynamic_cast<const EFileWriteProtected*>(&e))
    return std::string("EFOpenError - probably this file is write protected ?\n") + e.what();
  std::string what = e.what();
  // Writer errors name the file already; a bare reason gets the name.
  if (what.find(fileName) == std::string::npos) what = "\"" + fileName + "\": " + what;
  return "The project could not be saved.\n" + what;
}

void SaveAsProjectName(std::string& name, bool& toMidi) {
  std::string ext = std::filesystem::path(name).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  toMidi = ext == ".mid" || ext == ".midi";
  if (toMidi || ext == ".cmc") return;
  if (ext == ".cmw")
    name.resize(name.size() - ext.size());
  name += ".cmc";
}

bool SaveProject(TSongFileData& song, const std::string& fileName, bool commit) {
  try {
    SaveProjectFile(song, fileName, commit);
    return true;
  } catch (const std::exception& e) {
    ShowErrorMessage(ProjectSaveErrorText(fileName, e));
    return false;
  }
}

bool LoadProject(const std::string& fileName, TSongFileData& song) {
  try {
    LoadProjectFile(fileName, song);
    return true;
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what());
    return false;
  }
}
