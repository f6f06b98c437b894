/*
 * Turns a song in memory into the bytes of a MIDI file, track after track, in one growing buffer.
 * Events are first copied into a work list, where note keys, velocities and event times take the
 * song's, track's and clip's adjustments. Finish sorts that list and derives the note-offs from
 * the note lengths; a TWorkOrder may walk it only after that. WriteEvent turns each event walked
 * into records, to which TTrackWriter adds delta times and running status. Work events point into
 * the song's data, so the song must stay unchanged until its tracks are written. The file on disk
 * is touched only once the buffer is complete.
 */
#include "sequencer/MidiFileExport.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/Cp1252.h"
#include "base/MidiStatus.h"
#include "base/SafeFileWrite.h"
#include "base/TextTrim.h"
#include "base/UiServices.h"
#include "audio/cmpMidiData.h"
#include "song/MidiHelpers.h"
#include "song/SongCommon.h"
#include "song/xsStreamUtils.h"

namespace {

constexpr uint8_t kEventMeter = 88;
constexpr uint8_t kEventKey = 89;

struct TTrackSettings {
  int Channel = 0;
  std::string Name;
  // -1 means no value yet: the layout with one track per channel relies on it to take a value from
  // the first track that has one.
  int Bank = -1, Program = -1, Port = -1;
};

// One event of a track being written: the fields the file needs, in a record
// far smaller than the song's, so a whole track's worth costs little.
struct TWorkEvent {
  int32_t Time = 0, Data1 = 0, Data2 = 0, Length = 0;
  uint8_t Type = 0;
  const std::vector<uint8_t>* Data = nullptr;  // the song's bytes (SysEx, text)
};

// The song's event order (EventSortLess) over work events.
bool WorkLess(const TWorkEvent& a, const TWorkEvent& b) {
  if (a.Time != b.Time) return a.Time < b.Time;
  const int ra = EventSortRank(a.Type), rb = EventSortRank(b.Type);
  if (ra != rb) return ra < rb;
  // Unranked events of one tick count as equal, so the stable sort in Finish leaves them in the
  // order they were added.
  if (ra == kUnrankedEventSort) return false;
  // A channel pressure event keeps its value in Data2, so Data1 has no say in its order.
  if (a.Type == midi::kChannelPressure) return a.Data2 < b.Data2;
  if (a.Data1 != b.Data1) return a.Data1 < b.Data1;
  return a.Data2 < b.Data2;
}

// A note-off the export adds after a note: at its end, of its key; Seq keeps
// the notes' order among note-offs the song's order deems equal.
struct TWorkOff {
  int32_t Time, Data1;
  // The offs go through std::sort, which is not stable; without this last key, equal note-offs
  // could change places.
  uint32_t Seq;
};

// The events of a track in the song's order with a note-off after every note,
// as an event list orders and rebuilds them (note-offs given are dropped): the
// events sorted, the note-offs sorted apart and merged in as they are written.
struct TWorkList {
  std::vector<TWorkEvent> Events;
  std::vector<TWorkOff> Offs;
  void Add(const TEventRecord& e, int32_t time, int32_t data1, int32_t data2) {
    // Finish makes a note-off from each note's length, so keeping a given one as well would end
    // the note twice.
    if (e.EventType == midi::kNoteOff) return;
    // Only the address of the bytes is kept, so the record must outlive the list.
    Events.push_back({time, data1, data2, e.Length, e.EventType, e.Data.empty() ? nullptr : &e.Data});
  }
  // Call once, after the last Add: a second call would append another set of note-offs.
  void Finish() {
    auto& v = Events;
    // The check spares lists already in order the cost of a sort. The sort must be stable because
    // WorkLess deems some different events equal.
    if (!std::is_sorted(v.begin(), v.end(), WorkLess)) std::stable_sort(v.begin(), v.end(), WorkLess);
    size_t notes = 0;
    for (const TWorkEvent& e : v) notes += e.Type == midi::kNoteOn;
    Offs.reserve(notes);
    // The event's end is its start plus its length: a note at 480 with length 240 gets its
    // note-off at 720. The size of Offs before each push serves as the running Seq.
    for (const TWorkEvent& e : v)
      if (e.Type == midi::kNoteOn) Offs.push_back({SatAdd(e.Time, e.Length), e.Data1, static_cast<uint32_t>(Offs.size())});
    auto offLess = [](const TWorkOff& a, const TWorkOff& b) {
      if (a.Time != b.Time) return a.Time < b.Time;
      if (a.Data1 != b.Data1) return a.Data1 < b.Data1;
      return a.Seq < b.Seq;
    };
    if (!std::is_sorted(Offs.begin(), Offs.end(), offLess)) std::sort(Offs.begin(), Offs.end(), offLess);
  }
};

// Walks a finished work list in its final order: an added note-off goes ahead
// of an event only when it sorts before it (the events lead on equal terms).
class TWorkOrder {
 public:
  // Holds a reference to the list, which must be finished and must outlive the walk unchanged.
  explicit TWorkOrder(const TWorkList& w) : W_(w) { Load(); }
  bool Done() const { return I_ == W_.Events.size() && O_ == W_.Offs.size(); }
  // Valid only while Done is false. The reference lasts until Next, since every added note-off is
  // presented through the same Off_ record.
  const TWorkEvent& Get() const { return *Cur_; }
  void Next() {
    if (FromOffs_)
      ++O_;
    else
      ++I_;
    Load();
  }

 private:
  void Load() {
    if (Done()) return;
    // Once the events run out, the remaining note-offs follow without a comparison; indexing
    // Events there would read past its end.
    FromOffs_ = I_ == W_.Events.size();
    if (!FromOffs_ && O_ < W_.Offs.size()) {
      Off_.Time = W_.Offs[O_].Time;
      Off_.Data1 = W_.Offs[O_].Data1;
      // Off_ has been a note-off since its construction, so WorkLess ranks it as one. On equal
      // terms it answers false and the event goes first.
      FromOffs_ = WorkLess(Off_, W_.Events[I_]);
    }
    if (FromOffs_) {
      Off_.Type = midi::kNoteOff;
      Off_.Time = W_.Offs[O_].Time;
      Off_.Data1 = W_.Offs[O_].Data1;
      Cur_ = &Off_;
    } else {
      Cur_ = &W_.Events[I_];
    }
  }
  const TWorkList& W_;
  size_t I_ = 0, O_ = 0;
  bool FromOffs_ = false;
  TWorkEvent Off_{0, 0, 0, 0, midi::kNoteOff, nullptr};
  const TWorkEvent* Cur_ = nullptr;
};

// Appends to the list without sorting it, so several tracks can be gathered into one list before a
// single Finish.
void CollectTrack(const TSongFileData& song, const TSongFileTrack& track, TWorkList& work) {
  // The exemption for drum tracks covers the song's transposition only; the track's own Transpose
  // still applies to them.
  const int transpose = (track.DrumTrack && song.ExcludeDrumsFromTranspose) ? 0 : song.GlobalTranspose;
  const double velFactor = song.VelocityScale / 100.0;
  // Starts from what the list already holds, since the per-channel layout calls this once for each
  // track of a channel.
  size_t count = work.Events.size();
  for (const auto& clip : track.Clips) count += static_cast<size_t>(clip.Events->Count());
  work.Events.reserve(count);
  for (const auto& clip : track.Clips) {
    for (void* p : clip.Events->Raw()) {
      auto* e = static_cast<const TEventRecord*>(p);
      if (!e || e->EventType == midi::kNoteOff) continue;
      int32_t data1 = e->Data1, data2 = e->Data2;
      if (e->EventType == midi::kNoteOn) {
        // Keys moved out of range stop at the edge: key 120 with a total transposition of 12 gives
        // 132 and is written as 127.
        data1 = std::clamp(track.Transpose + e->Data1 + transpose, 0, 127);
        // The velocity is scaled first and then shifted: 100 at a VelocityScale of 50, an
        // AmpFactor of 1 and a VelAdd of 10 gives 60.
        data2 = std::clamp(SongRoundToInt(e->Data2 * velFactor * track.AmpFactor + track.VelAdd), 0, 127);
      }
      // Summed in 64 bits so that a late event in a late clip cannot wrap around. Times shifted
      // before the start land on tick 0: 100 with a TimeAdd of -150 gives -50, then 0.
      int64_t t = int64_t{e->Time} + clip.PatternStart + track.TimeAdd;
      work.Add(*e, static_cast<int32_t>(std::clamp<int64_t>(t, 0, INT32_MAX)), data1, data2);
    }
  }
}

// Writes one MTrk's events as the file stores them: delta times, running
// status for channel messages, an End of Track at the latest time.
class TTrackWriter {
 public:
  explicit TTrackWriter(std::vector<uint8_t>& out) : Out_(out) {
    const uint8_t hdr[8] = {'M', 'T', 'r', 'k', 0, 0, 0, 0};
    // An index rather than a pointer, because the buffer may move as it grows. The four zero bytes
    // of the length are filled in by Finish.
    Start_ = Out_.size();
    Out_.insert(Out_.end(), hdr, hdr + 8);
  }
  void Short(int32_t time, uint8_t status, uint8_t d1, uint8_t d2) {
    Delta(time);
    // A status equal to the previous one is left out; three note-ons in a row on one channel store
    // the status byte once.
    if (status != Running_) {
      Out_.push_back(status);
      Running_ = status;
    }
    Out_.push_back(d1 & 0x7F);
    if (ChannelMessageDataBytes(status) == 2) Out_.push_back(d2 & 0x7F);
  }
  void Meta(int32_t time, uint8_t type, const uint8_t* data, size_t n) {
    Delta(time);
    Out_.push_back(midi::kMeta);
    Out_.push_back(type);
    Vlq(static_cast<uint32_t>(n));
    Out_.insert(Out_.end(), data, data + n);
    // Meta and SysEx records end running status, so the next channel message must state its own.
    // Zero never equals a channel status.
    Running_ = 0;
  }
  void SysEx(int32_t time, uint8_t status, const uint8_t* data, size_t n) {
    Delta(time);
    Out_.push_back(status);
    Vlq(static_cast<uint32_t>(n));
    Out_.insert(Out_.end(), data, data + n);
    Running_ = 0;
  }
  void Finish() {
    // End of Track has to be written before the length is taken, because the length counts it.
    Meta(Latest_, midi::kMetaEndOfTrack, nullptr, 0);
    const uint32_t n = static_cast<uint32_t>(Out_.size() - Start_ - 8);
    // Most significant byte first: a length of 300 is stored as 0, 0, 1, 44.
    for (int i = 0; i < 4; ++i) Out_[Start_ + 4 + static_cast<size_t>(i)] = static_cast<uint8_t>(n >> (24 - 8 * i));
  }

 private:
  void Delta(int32_t time) {
    // An event earlier than the one before it gets a delta of 0, and Prev_ never moves back, so
    // the deltas after it still add up to the right times.
    Vlq(static_cast<uint32_t>(std::max(time - Prev_, 0)));
    Prev_ = std::max(Prev_, time);
    Latest_ = std::max(Latest_, time);
  }
  void Vlq(uint32_t v) {
    uint8_t buf[5];
    int n = 0;
    // Seven bits at a time are gathered from the low end and then written in reverse, with the
    // high bit set on all but the last byte: 200 becomes 0x81 0x48.
    buf[n++] = v & 0x7F;
    while (v >>= 7) buf[n++] = static_cast<uint8_t>((v & 0x7F) | 0x80);
    while (n > 0) Out_.push_back(buf[--n]);
  }
  std::vector<uint8_t>& Out_;
  size_t Start_ = 0;
  int32_t Prev_ = 0, Latest_ = 0;
  uint8_t Running_ = 0;
};

// Clamps where a mask would wrap: 200 becomes 127, not 72.
uint8_t B7(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 127)); }

// True when the event becomes channel messages.
bool WritesChannelRecords(uint8_t type) {
  // Keep this list in step with the channel cases of WriteEvent. WriteSongTrack uses it to decide
  // which events at tick 0 may stand ahead of the track's program.
  switch (type) {
    case midi::kNoteOff: case midi::kNoteOn: case midi::kKeyPressure: case midi::kControlChange:
    case midi::kProgramChange: case midi::kChannelPressure: case midi::kPitchBend: case kEventRpn: case kEventNrpn:
      return true;
    default:
      return false;
  }
}

// The records of one event; programOverride replaces a program change's value (-1: none).
void WriteEvent(TTrackWriter& w, const TWorkEvent& e, uint8_t ch, int programOverride) {
  const int32_t time = e.Time;
  switch (e.Type) {
    case midi::kNoteOff: w.Short(time, midi::kNoteOff | ch, B7(e.Data1), 0); break;
    case midi::kNoteOn: w.Short(time, midi::kNoteOn | ch, B7(e.Data1), B7(e.Data2)); break;
    case midi::kKeyPressure: w.Short(time, midi::kKeyPressure | ch, B7(e.Data1), B7(e.Data2)); break;
    case midi::kControlChange: w.Short(time, midi::kControlChange | ch, B7(e.Data1), B7(e.Data2)); break;
    case midi::kProgramChange:
      // A program change carries its value in Data2, like channel pressure.
      w.Short(time, midi::kProgramChange | ch, programOverride >= 0 ? static_cast<uint8_t>(programOverride) : B7(e.Data2), 0);
      break;
    // The pressure lives in Data2, where the event edit and the parser keep it.
    case midi::kChannelPressure: w.Short(time, midi::kChannelPressure | ch, B7(e.Data2), 0); break;
    case midi::kPitchBend: {
      // Data2 is a signed offset from the centre: 0 becomes 8192, which is sent as low byte 0 and
      // high byte 64.
      int v = std::clamp(e.Data2 + 8192, 0, 16383);
      w.Short(time, midi::kPitchBend | ch, static_cast<uint8_t>(v & 0x7F), static_cast<uint8_t>(v >> 7));
      break;
    }
    case kEventRpn:
    case kEventNrpn: {
      bool rpn = e.Type == kEventRpn;
      int num = std::clamp(e.Data1, 0, 16383), val = std::clamp(e.Data2, 0, 16383);
      // The parameter number must go out before its value, because data entry acts on the
      // parameter selected last. A value of 1000 is sent as 7 and 104.
      w.Short(time, midi::kControlChange | ch, rpn ? midi::kCcRpnMsb : midi::kCcNrpnMsb, static_cast<uint8_t>(num >> 7));
      w.Short(time, midi::kControlChange | ch, rpn ? midi::kCcRpnLsb : midi::kCcNrpnLsb, static_cast<uint8_t>(num & 0x7F));
      w.Short(time, midi::kControlChange | ch, midi::kCcDataEntryMsb, static_cast<uint8_t>(val >> 7));
      w.Short(time, midi::kControlChange | ch, midi::kCcDataEntryLsb, static_cast<uint8_t>(val & 0x7F));
      break;
    }
    case kEventTempo: {
      double bpm = e.Data1 / 100.0;
      // Data1 holds beats per minute times 100: 12000 is 120 bpm, or 500000 microseconds per
      // quarter note. A tempo of zero or below is written as 60 bpm.
      int64_t us = bpm <= 0 ? 1000000 : SongRoundToInt(1000000.0 / (bpm / 60.0));
      // The record has three bytes for the value, so very slow tempos stop at 0xFFFFFF: 3 bpm
      // would need 20000000.
      us = std::clamp<int64_t>(us, 1, 0xFFFFFF);
      uint8_t d[3] = {static_cast<uint8_t>(us >> 16), static_cast<uint8_t>(us >> 8), static_cast<uint8_t>(us)};
      w.Meta(time, midi::kMetaTempo, d, 3);
      break;
    }
    case kEventMeter: {
      int p2 = 2, k = 0;
      // The file stores the denominator as a power of two, and k ends as its exponent: 4 gives 2,
      // 8 gives 3. Other values round down, so 6 is also written as 2.
      while (e.Data2 >= p2 && k < 30) {
        p2 *= 2;
        ++k;
      }
      uint8_t d[4] = {static_cast<uint8_t>(e.Data1), static_cast<uint8_t>(k), 24, 8};
      w.Meta(time, midi::kMetaTimeSignature, d, 4);
      break;
    }
    case kEventKey: {
      uint8_t d[2] = {static_cast<uint8_t>(e.Data1), 0};
      w.Meta(time, midi::kMetaKeySignature, d, 2);
      break;
    }
    case midi::kSysEx:
    case midi::kEndOfSysEx: {
      // Longer than one record holds: continuation packets.
      static const std::vector<uint8_t> kNone;
      const std::vector<uint8_t>& data = e.Data ? *e.Data : kNone;
      size_t pos = 0, n = data.size();
      uint8_t status = e.Type;
      // The body runs at least once, so an event without data still gives one empty record. 70000
      // bytes become a record of 65535 and a continuation of 4465 at the same time.
      do {
        size_t part = std::min<size_t>(n - pos, 0xFFFF);
        w.SysEx(time, status, data.data() + pos, part);
        pos += part;
        status = midi::kEndOfSysEx;
      } while (pos < n);
      break;
    }
    case midi::kMetaText:
    case midi::kMetaSmpteOffset: {
      // The import in this program refuses meta events longer than 0xFFFE bytes, so longer data is
      // cut here; track and marker names keep to the same limit.
      const size_t n = e.Data ? std::min<size_t>(e.Data->size(), 0xFFFE) : 0;
      w.Meta(time, e.Type, e.Data ? e.Data->data() : nullptr, n);
      break;
    }
    default:
      // Other types leave no bytes. They do not move the writer's clock either, so the next
      // record's delta spans the gap.
      break;
  }
}

// A song track: its name first, the events, the track's program (when it has
// one) ahead of the channel messages at tick 0 unless a program change before
// the first note takes it, the port after everything else at tick 0.
void WriteSongTrack(std::vector<uint8_t>& out, const TWorkList& work, const TTrackSettings& s) {
  const uint8_t ch = static_cast<uint8_t>(s.Channel & 0x0F);
  // Program 0 is treated like no program at all: nothing is added and no program change is
  // replaced.
  const int program = s.Program < 0 ? 0 : s.Program & 0x7F;
  bool programFound = false;
  if (program != 0) {
    for (TWorkOrder o(work); !o.Done(); o.Next()) {
      const uint8_t type = o.Get().Type;
      // A program change after the first note comes too late to set the starting sound, so the
      // search ends here.
      if (type == midi::kNoteOn || type == midi::kNoteOff) break;
      if (type == midi::kProgramChange) {
        programFound = true;
        break;
      }
    }
  }
  TTrackWriter w(out);
  std::string name = Utf8ToCp1252(s.Name.empty() ? "Channel " + std::to_string(s.Channel + 1) : s.Name);
  if (name.size() > 0xFFFE) name.resize(0xFFFE);
  w.Meta(0, midi::kMetaTrackName, reinterpret_cast<const uint8_t*>(name.data()), name.size());
  TWorkOrder o(work);
  // Records at tick 0 that are not channel messages lead; the program follows them.
  for (; !o.Done() && o.Get().Time <= 0 && !WritesChannelRecords(o.Get().Type); o.Next()) WriteEvent(w, o.Get(), ch, -1);
  if (program != 0 && !programFound) w.Short(0, static_cast<uint8_t>(midi::kProgramChange + ch), static_cast<uint8_t>(program), 0);
  // Both loops below share this flag through put. Until the first note, program changes are
  // written with the track's program; later ones keep their own. With program 5, a change to 3
  // ahead of the first note goes out as 5.
  bool beforeNote = true;
  auto put = [&](const TWorkEvent& e) {
    if (e.Type == midi::kNoteOn || e.Type == midi::kNoteOff) beforeNote = false;
    WriteEvent(w, e, ch, program != 0 && beforeNote && e.Type == midi::kProgramChange ? program : -1);
  };
  for (; !o.Done() && o.Get().Time <= 0; o.Next()) put(o.Get());
  const uint8_t port = static_cast<uint8_t>(s.Port < 0 ? 0 : s.Port);
  w.Meta(0, 0x21, &port, 1);
  for (; !o.Done(); o.Next()) put(o.Get());
  w.Finish();
}

// The conductor: tempo, meter and key, the markers after the events of their tick.
void WriteConductor(std::vector<uint8_t>& out, const TWorkList& work, const TSongFileData& song) {
  struct TMarkerOut {
    int32_t Time;
    std::string Name;
  };
  std::vector<TMarkerOut> markers;
  for (int i = 0; i < song.Markers.Count(); ++i) {
    const TMarkerRecord* m = song.Markers.GetMarker(i);
    if (!m) continue;
    std::string name = Utf8ToCp1252(TrimText(m->Name));
    if (name.empty()) continue;
    if (name.size() > 0xFFFE) name.resize(0xFFFE);
    markers.push_back({m->Time, std::move(name)});
  }
  // Stable, so markers on the same tick keep the order of the song's list.
  std::stable_sort(markers.begin(), markers.end(), [](const TMarkerOut& a, const TMarkerOut& b) { return a.Time < b.Time; });
  TTrackWriter w(out);
  TWorkOrder o(work);
  size_t m = 0;
  bool portDone = false;
  const uint8_t port = 0;
  // Writes the port record once, just before the first record later than tick 0, which places it
  // after everything at tick 0.
  auto portBefore = [&](int32_t time) {
    if (!portDone && time > 0) {
      w.Meta(0, 0x21, &port, 1);
      portDone = true;
    }
  };
  while (!o.Done() || m < markers.size()) {
    // If the markers have run out, the loop condition guarantees an event is left, so Get is
    // valid. On equal times the event is written first.
    if (m == markers.size() || (!o.Done() && o.Get().Time <= markers[m].Time)) {
      portBefore(o.Get().Time);
      WriteEvent(w, o.Get(), 0, -1);
      o.Next();
    } else {
      portBefore(markers[m].Time);
      w.Meta(markers[m].Time, midi::kMetaMarker, reinterpret_cast<const uint8_t*>(markers[m].Name.data()),
             markers[m].Name.size());
      ++m;
    }
  }
  // A conductor with nothing after tick 0 has not written its port record yet; any time above 0
  // brings it out.
  portBefore(1);
  w.Finish();
}

}  // namespace

void WriteMidiFile(const TSongFileData& song, const std::string& fileName, TMidiExportLayout layout) {
  // The high bit of the division field marks a different time format, so only 15 bits are
  // available. The check comes before any output.
  if (song.Tpqn <= 0 || song.Tpqn > 0x7FFF) throw EMidiData("TPQN " + std::to_string(song.Tpqn) + " cannot be stored");
  // The whole file is built in one buffer and written once.
  std::vector<uint8_t> out;
  size_t events = 0;
  for (const auto& tr : song.Tracks)
    for (const auto& clip : tr->Clips) events += static_cast<size_t>(clip.Events->Count());
  // Only an estimate to avoid repeated growth; the buffer still grows when a song needs more.
  out.reserve(events * 4 + 1024);
  // The track count, in bytes 10 and 11, stays zero until all tracks are written.
  const uint8_t header[14] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 0,
                              static_cast<uint8_t>(song.Tpqn >> 8), static_cast<uint8_t>(song.Tpqn)};
  out.insert(out.end(), header, header + 14);
  uint32_t tracks = 0;

  {  // conductor
    TWorkList work;
    std::vector<int32_t> ticks = song.MeterKeyTicks();
    for (int i = 0; i < song.MeterKeys.Count() && i < static_cast<int>(ticks.size()); ++i) {
      const TMeterKeyEntry* m = song.MeterKeys.GetEntry(i);
      const int32_t at = ticks[static_cast<size_t>(i)];
      // Numerator and denominator go in Data1 and Data2, where the meter case of WriteEvent reads
      // them.
      work.Events.push_back({at, m->Numerator, m->Denominator, 0, kEventMeter, nullptr});
      work.Events.push_back({at, m->Key, 0, 0, kEventKey, nullptr});
    }
    for (void* p : song.Tempos.Raw()) {
      auto* e = static_cast<const TEventRecord*>(p);
      if (e) work.Add(*e, e->Time, e->Data1, e->Data2);
    }
    work.Finish();
    WriteConductor(out, work, song);
    ++tracks;
  }

  if (layout == TMidiExportLayout::TracksAsTheyAre) {
    for (size_t n = 0; n < song.Tracks.size(); ++n) {
      const TSongFileTrack& tr = *song.Tracks[n];
      TWorkList work;
      CollectTrack(song, tr, work);
      work.Finish();
      TTrackSettings s;
      s.Channel = tr.MIDIChannel;
      s.Name = TrimText(tr.Name);
      if (s.Name.empty()) s.Name = "Track " + std::to_string(n + 1);
      s.Bank = tr.Bank;
      s.Program = tr.Patch;
      // The song counts ports from 1 and the file from 0. A Port of 0 becomes -1, which
      // WriteSongTrack also writes as 0.
      s.Port = tr.Port - 1;
      WriteSongTrack(out, work, s);
      ++tracks;
    }
  } else {
    // All 16 channels get a track even when no song track uses them, so this layout gives 17
    // tracks with the conductor.
    for (int c = 0; c < 16; ++c) {
      TWorkList work;
      TTrackSettings s;
      s.Channel = c;
      for (const auto& tr : song.Tracks) {
        if (tr->MIDIChannel != c) continue;
        CollectTrack(song, *tr, work);
        // For each setting the first track of the channel that has a value wins; later tracks fill
        // only what is still unset.
        if (s.Name.empty()) s.Name = TrimText(tr->Name);
        if (s.Bank == -1) s.Bank = tr->Bank;
        if (s.Program == -1) s.Program = tr->Patch;
        if (s.Port == -1) s.Port = tr->Port - 1;
      }
      // Sorted only now, once all tracks of the channel are in, so that their events interleave by
      // time.
      work.Finish();
      WriteSongTrack(out, work, s);
      ++tracks;
    }
  }
  const uint16_t count = static_cast<uint16_t>(std::min<uint32_t>(tracks, 0xFFFF));
  out[10] = static_cast<uint8_t>(count >> 8);
  out[11] = static_cast<uint8_t>(count);
  WriteFileSafely(fileName, [&](TStream& f) { f.WriteBuffer(out.data(), out.size()); });
}
bool ExportMidiFile(const TSongFileData& song, const std::string& fileName, TMidiExportLayout layout) {
  try {
    WriteMidiFile(song, fileName, layout);
    return true;
  } catch (const std::exception& e) {
    std::string what = e.what();
    // The file name is added only when the message does not already contain it, so the user does
    // not read it twice.
    if (what.find(fileName) == std::string::npos) what = "\"" + fileName + "\": " + what;
    ShowErrorMessage("The MIDI file could not be written.\n" + what);
    return false;
  }
}
