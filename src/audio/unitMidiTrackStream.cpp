/*
 * Holds a track as an array of fixed-size event records with absolute times, kept in the memory of
 * the base stream. Meta and SysEx records own a malloc'd Block; paired notes point at each other
 * through Link. ReadTrack decodes a file chunk into records and WriteTrack encodes them back. The
 * Add methods go through InsertEvent, which picks the index, to InsertEventAt, which shifts the
 * records. Insertion expects records sorted by time with an End of Track last, and LinkNotes has
 * to renew the links once notes have moved.
 */
#include "audio/unitMidiTrackStream.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/Cp1252.h"
#include "base/MidiStatus.h"

namespace {

int gClipboardFormat = 0;

struct TParser {
  const uint8_t* p;
  uint32_t len;
  uint32_t pos = 0;

  uint8_t Byte() {
    if (pos >= len) throw EMidiTrackStream("Unexpected end of track data");
    return p[pos++];
  }
  // Seven bits per byte, high group first, top bit set on all but the last: 0x81 0x48 is 1 * 128 +
  // 72 = 200. The 64-bit sum is tested after each byte, before more shifts could lose bits.
  uint32_t Vlq() {
    uint64_t v = 0;
    for (;;) {
      uint8_t b = Byte();
      v = (v << 7) | (b & 0x7F);
      if (v > 0xFFFFFFFFull) throw EMidiTrackStream("Variable-length value too large");
      if (!(b & 0x80)) return static_cast<uint32_t>(v);
    }
  }
  const uint8_t* Take(uint32_t n) {
    // Written as a subtraction because pos + n could overflow; pos never exceeds len, so this side
    // can't wrap.
    if (n > len - pos) throw EMidiTrackStream("Unexpected end of track data");
    const uint8_t* r = p + pos;
    pos += n;
    return r;
  }
};

// Collects the groups lowest first and sends them out reversed: 200 is buffered as 0x48, 0x81 and
// written as 0x81, 0x48. Five bytes are enough for 32 bits.
void PutVlq(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t buf[5];
  int n = 0;
  buf[n++] = v & 0x7F;
  while (v >>= 7) buf[n++] = static_cast<uint8_t>((v & 0x7F) | 0x80);
  while (n > 0) out.push_back(buf[--n]);
}

uint8_t* NewBlock(size_t n) {
  // At least one byte is asked for, so null can only mean failure. Blocks are released with
  // std::free.
  uint8_t* b = static_cast<uint8_t*>(std::malloc(n == 0 ? 1 : n));
  if (!b) throw std::bad_alloc();
  return b;
}

}  // namespace

int ChannelMessageDataBytes(uint8_t status) {
  switch (status & 0xF0) {
    case midi::kNoteOff: case midi::kNoteOn: case midi::kKeyPressure: case midi::kControlChange:
    case midi::kPitchBend: return 2;
    case midi::kProgramChange: case midi::kChannelPressure: return 1;
    default: return 0;
  }
}

int InitMidiTrackStreamUnit() {
  if (gClipboardFormat == 0) gClipboardFormat = 0xC000 + 0x4D54;  // "CelmarchMidiTrackData"
  return gClipboardFormat;
}
// Answers 0 until InitMidiTrackStreamUnit has run.
int MidiTrackClipboardFormat() { return gClipboardFormat; }

TMidiTrackStream::TMidiTrackStream(uint32_t maxEvents)
    : TVirtualMemoryStream(static_cast<uint32_t>(std::min<uint64_t>(uint64_t{maxEvents} * sizeof(TMidiEvent), 0xFFFFFFE0u)), 0) {
  Granularity = 1024 * sizeof(TMidiEvent);
}

TMidiTrackStream::~TMidiTrackStream() { FreeBlocks(); }

void TMidiTrackStream::FreeBlocks() {
  TMidiEvent* r = Records();
  for (int32_t i = 0; i < EventCount; ++i)
    if (r[i].IsMeta() || r[i].IsSysEx()) {
      std::free(r[i].Block);
      r[i].Block = nullptr;
    }
}

void TMidiTrackStream::SetEventCount(int32_t count) {
  int64_t bytes = int64_t{count} * static_cast<int64_t>(sizeof(TMidiEvent));
  // Only grows the stream; a smaller count leaves its size. EventCount follows last, so it stays
  // true if SetSize throws.
  if (bytes > GetSize()) SetSize(bytes);  // may raise the capacity error
  EventCount = count;
}

TMidiEvent* TMidiTrackStream::GetEvent(int32_t index) const {
  if (index < 0 || index >= EventCount) return nullptr;
  return Records() + index;
}

void TMidiTrackStream::InitTrack() { AddMetaEvent(0, midi::kMetaEndOfTrack, 0, nullptr); }

void TMidiTrackStream::InitTrackWithPort() {
  // The End of Track goes in first. The next event, also at time 0, is then placed ahead of it by
  // InsertEvent.
  AddMetaEvent(0, midi::kMetaEndOfTrack, 0, nullptr);
  AddMetaEvent(0, 0x21, 0, nullptr);
}

void TMidiTrackStream::ReadTrack(TStream& source) {
  char id[4];
  if (source.Read(id, 4) != 4 || std::memcmp(id, "MTrk", 4) != 0) throw EMidiTrackStream("Invalid track start ID");
  uint8_t lb[4];
  if (source.Read(lb, 4) != 4) throw EMidiTrackStream("Unexpected end of file in track header");
  uint32_t len = (uint32_t{lb[0]} << 24) | (uint32_t{lb[1]} << 16) | (uint32_t{lb[2]} << 8) | lb[3];
  // Tested before the buffer is allocated, so a damaged length can't ask for memory the file
  // doesn't back.
  if (len > static_cast<uint64_t>(source.Remaining()))
    throw EMidiTrackStream("Track length " + std::to_string(len) + " exceeds the file");
  std::vector<uint8_t> buf(len);
  source.ReadBuffer(buf.data(), len);

  // Two passes: count (and validate), then fill records sized once.
  bool foundEnd = false;
  int32_t lastTime = 0;
  int64_t count = 0;
  for (int pass = 0; pass < 2; ++pass) {
    TParser ps{buf.data(), len};
    int64_t time = 0;
    uint8_t running = 0;
    bool expectCont = false;
    bool firstProgram = true, firstChannel = true;
    int32_t index = 0;
    // Fetched anew in each pass, since the end of pass 0 may reserve and size the memory again.
    TMidiEvent* rec = Records();
    while (ps.pos < len) {
      time += ps.Vlq();
      if (time > INT32_MAX) throw EMidiTrackStream("Event time beyond the range of a track");
      uint8_t b = ps.Byte();
      // A SysEx packet that doesn't close with 0xF7 must be followed by a 0xF7 continuation.
      if (expectCont && b != midi::kEndOfSysEx) throw EMidiTrackStream("Error in Sysex");
      uint8_t status;
      bool hadStatus = (b & 0x80) != 0;
      if (hadStatus)
        status = b;
      else {
        // Without a status byte the event reuses the last channel status, and b is already its
        // first data byte. Meta and SysEx events don't reset running here.
        if (running == 0) throw EMidiTrackStream("Error in Running Status");
        status = running;
      }
      TMidiEvent ev{};
      ev.Time = static_cast<int32_t>(time);
      ev.Status = status;
      if (status == midi::kSysEx || status == midi::kEndOfSysEx) {
        uint32_t n = ps.Vlq();
        if (n > 0xFFFF) throw EMidiTrackStream("Error in Sysex");
        const uint8_t* d = ps.Take(n);
        expectCont = n == 0 ? false : d[n - 1] != midi::kEndOfSysEx;
        if (n == 0) expectCont = false;
        ev.Length = static_cast<uint16_t>(n);
        if (pass == 1) {
          ev.Block = NewBlock(n);
          std::memcpy(ev.Block, d, n);
        }
      } else if (status == midi::kMeta) {
        uint8_t type = ps.Byte();
        uint32_t n = ps.Vlq();
        // One less than the SysEx limit, because the type byte is stored in the block and counted
        // in the 16-bit Length.
        if (n > 0xFFFE) throw EMidiTrackStream("Meta event too long");
        const uint8_t* d = ps.Take(n);
        ev.Length = static_cast<uint16_t>(n + 1);
        if (type == midi::kMetaEndOfTrack) foundEnd = true;
        if (pass == 1) {
          ev.Block = NewBlock(n + 1);
          ev.Block[0] = type;
          std::memcpy(ev.Block + 1, d, n);
          // The first text event serves as the name until a track name turns up; a later track
          // name replaces an earlier one. Text at index 0 and a name at 2 give 0, then 2.
          if (type == midi::kMetaTrackName || (type == midi::kMetaText && NameIndex_ < 0)) {
            if (type == midi::kMetaTrackName || NameIndex_ < 0) NameIndex_ = index;
          }
        }
      } else if (status >= midi::kMtcQuarterFrame) {
        // held without data
      } else {
        // The bytes 90 3C 40 10 3E 40 are a note-on, then a delta of 16 and a second note-on whose
        // first data byte 3E came in as b.
        uint8_t d1 = hadStatus ? ps.Byte() : b;
        if (hadStatus) running = status;
        uint8_t d2 = ChannelMessageDataBytes(status) == 2 ? ps.Byte() : 0;
        ev.Data[0] = d1;
        ev.Data[1] = d2;
        if (pass == 0) {
          if (firstChannel) {
            Channel = status & 0x0F;
            firstChannel = false;
          }
          if ((status & 0xF0) == midi::kProgramChange && firstProgram) {
            Program = d1;
            firstProgram = false;
          }
        }
      }
      if (pass == 0) {
        ++count;
        lastTime = ev.Time;
      } else {
        rec[index] = ev;
        EventCount = ++index;  // blocks so far are freed if a later step fails
      }
    }
    // A track may not end inside a SysEx: the End of Track added below would
    // follow it where only its continuation may.
    if (expectCont) throw EMidiTrackStream("Error in Sysex");
    if (pass == 0) {
      // The extra record leaves room for an End of Track that may have to be added.
      if (count + 1 > INT32_MAX / static_cast<int64_t>(sizeof(TMidiEvent)))
        throw EMidiTrackStream("Too many events in track");
      uint64_t need = static_cast<uint64_t>(count + 1) * sizeof(TMidiEvent);
      if (EventCount == 0 && need > Capacity()) Rereserve(static_cast<uint32_t>(need));
      SetSize(count * static_cast<int64_t>(sizeof(TMidiEvent)));  // capacity error when too many
      EventCount = 0;
      NameIndex_ = -1;
    }
  }
  (void)foundEnd;
  // The last record must be an End of Track.
  TMidiEvent* last = GetEvent(EventCount - 1);
  if (!last || last->MetaType() != midi::kMetaEndOfTrack) {
    int32_t t = last ? last->Time : 0;
    (void)lastTime;
    SetEventCount(EventCount + 1);
    TMidiEvent& ev = Records()[EventCount - 1];
    ev = TMidiEvent{};
    ev.Time = t;
    ev.Status = midi::kMeta;
    ev.Length = 1;
    // If this throws, the record is already counted but its Block is null, which FreeBlocks can
    // pass to free.
    ev.Block = NewBlock(1);
    ev.Block[0] = midi::kMetaEndOfTrack;
  }
  SetPosition(int64_t{EventCount} * static_cast<int64_t>(sizeof(TMidiEvent)));
  // Links are plain pointers into the records, so they are set once the records are in place.
  LinkNotes();
}

void TMidiTrackStream::WriteTrack(TStream& target) {
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(EventCount) * 4 + 16);
  int32_t prev = 0;
  uint8_t running = 0;
  const TMidiEvent* r = Records();
  for (int32_t i = 0; i < EventCount; ++i) {
    const TMidiEvent& e = r[i];
    // Times become gaps from the latest time so far, and a time that runs backwards gets a gap of
    // 0: times 0, 96, 90, 100 write 0, 96, 0, 4.
    int32_t delta = e.Time - prev;
    if (delta < 0) delta = 0;
    PutVlq(out, static_cast<uint32_t>(delta));
    prev = std::max(prev, e.Time);
    if (e.Status == midi::kMeta) {
      out.push_back(midi::kMeta);
      out.push_back(e.Block && e.Length > 0 ? e.Block[0] : 0);
      uint32_t n = e.Length > 0 ? e.Length - 1u : 0u;
      PutVlq(out, n);
      if (n) out.insert(out.end(), e.Block + 1, e.Block + 1 + n);
      // The next channel event has to write its status again, because a meta event ends running
      // status in the file.
      running = 0;
    } else if (e.Status >= midi::kSysEx) {
      out.push_back(e.Status);
      if (e.Status == midi::kSysEx || e.Status == midi::kEndOfSysEx) {
        PutVlq(out, e.Length);
        if (e.Length && e.Block) out.insert(out.end(), e.Block, e.Block + e.Length);
      }
      running = 0;
    } else {
      if (e.Status != running) {
        out.push_back(e.Status);
        running = e.Status;
      }
      // With its top bit set, a data byte would be read back as a status.
      out.push_back(e.Data[0] & 0x7F);
      if (ChannelMessageDataBytes(e.Status) == 2) out.push_back(e.Data[1] & 0x7F);
    }
  }
  uint32_t n = static_cast<uint32_t>(out.size());
  uint8_t hdr[8] = {'M', 'T', 'r', 'k', static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                    static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
  target.WriteBuffer(hdr, 8);
  target.WriteBuffer(out.data(), out.size());
  SetPosition(int64_t{EventCount} * static_cast<int64_t>(sizeof(TMidiEvent)));
}

// Binary search over records sorted by time. Gives the first event at the time, or the last one
// there with mode 1; failing that the next later event, or -1 past the end. With times 0, 10, 10,
// 20: 10 gives 1, or 2 in mode 1; 15 gives 3; 25 gives -1.
int32_t TMidiTrackStream::FindEvent(int32_t time, int mode) const {
  const TMidiEvent* r = Records();
  int32_t lo = 0, hi = EventCount;
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (r[mid].Time < time)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo >= EventCount) return -1;
  if (r[lo].Time > time) return lo;
  if (mode == 1) {
    while (lo + 1 < EventCount && r[lo + 1].Time == time) ++lo;
  }
  return lo;
}

TMidiEvent* TMidiTrackStream::InsertEvent(int32_t time, const uint8_t* templ, uint16_t length) {
  if (EventCount > 0) {
    TMidiEvent& last = Records()[EventCount - 1];
    // Moving the End of Track out to the new time keeps it last and gives FindEvent something to
    // find.
    if (last.MetaType() == midi::kMetaEndOfTrack && last.Time < time) last.Time = time;
  }
  int32_t index = 0;
  if (EventCount > 0) {
    int32_t i = FindEvent(time, 1);
    if (i < 0) throw EMidiTrackStream("System error inserting event");
    // The new event goes behind others of its tick but ahead of the last record. With times 0, 10,
    // 10 and an End of Track at 20, an event at 10 and one at 20 both get index 3.
    index = (i != EventCount - 1 && Records()[i].Time == time) ? i + 1 : i;
  }
  return InsertEventAt(index, time, templ, length);
}

// templ must hold five bytes: the status and four data bytes. A negative index inserts at the
// front, one past the end appends. The returned pointer holds until records move again, so callers
// use it at once.
TMidiEvent* TMidiTrackStream::InsertEventAt(int32_t index, int32_t time, const uint8_t* templ, uint16_t length) {
  index = std::clamp(index, 0, EventCount);
  int32_t old = EventCount;
  SetEventCount(EventCount + 1);
  TMidiEvent* r = Records();
  if (index < old) std::memmove(r + index + 1, r + index, static_cast<size_t>(old - index) * sizeof(TMidiEvent));
  TMidiEvent& e = r[index];
  e = TMidiEvent{};
  e.Time = time;
  e.Length = length;
  e.Status = templ[0];
  std::memcpy(e.Data, templ + 1, 4);
  if (NameIndex_ >= index) ++NameIndex_;
  // Shifted notes leave their partners' Link pointing at the wrong record. Inside an update the
  // relinking is left to EndUpdate, which does it once for the whole batch.
  if (index < old - 1 && UpdateDepth_ == 0) LinkNotes();
  Modified = true;
  return &e;
}

TMidiEvent* TMidiTrackStream::AddShortMessage(int32_t time, uint8_t status, uint8_t data1, uint8_t data2) {
  uint8_t t[5] = {status, data1, data2, 0, 0};
  return InsertEvent(time, t, 0);
}

TMidiEvent* TMidiTrackStream::AddMetaEvent(int32_t time, uint8_t metaType, uint16_t length, const void* data) {
  if (length > 0xFFFE) throw EMidiTrackStream("Meta event too long");
  uint8_t* block = NewBlock(size_t{length} + 1);
  block[0] = metaType;
  if (length) std::memcpy(block + 1, data, length);
  uint8_t t[5] = {midi::kMeta, 0, 0, 0, 0};
  TMidiEvent* e;
  try {
    // Until this returns the block belongs to no record, so a failure has to free it here.
    e = InsertEvent(time, t, static_cast<uint16_t>(length + 1));
  } catch (...) {
    std::free(block);
    throw;
  }
  e->Block = block;
  return e;
}

// The data is stored without the status byte and written as given, so a closing 0xF7 must be part
// of it.
TMidiEvent* TMidiTrackStream::AddSysExEvent(int32_t time, uint8_t status, uint16_t length, const void* data) {
  uint8_t* block = NewBlock(length);
  if (length) std::memcpy(block, data, length);
  uint8_t t[5] = {status, 0, 0, 0, 0};
  TMidiEvent* e;
  try {
    e = InsertEvent(time, t, length);
  } catch (...) {
    std::free(block);
    throw;
  }
  e->Block = block;
  return e;
}

void TMidiTrackStream::SetTrackName(const std::string& name) {
  std::string bytes = Utf8ToCp1252(name);
  if (bytes.size() > 0xFFFE) bytes.resize(0xFFFE);
  if (TMidiEvent* e = NameEvent()) {
    // The new block is complete before the old one is freed, so running out of memory leaves the
    // old name in place. Type 3 also turns a text event that stood in for the name into a track
    // name.
    uint8_t* block = NewBlock(bytes.size() + 1);
    block[0] = 3;
    std::memcpy(block + 1, bytes.data(), bytes.size());
    std::free(e->Block);
    e->Block = block;
    e->Length = static_cast<uint16_t>(bytes.size() + 1);
    Modified = true;
  } else {
    TMidiEvent* added = AddMetaEvent(0, 3, static_cast<uint16_t>(bytes.size()), bytes.data());
    NameIndex_ = static_cast<int32_t>(added - Records());
  }
}

std::string TMidiTrackStream::GetTrackName() const {
  const TMidiEvent* e = NameEvent();
  if (!e || e->Length == 0 || !e->Block) return {};
  std::string s(reinterpret_cast<const char*>(e->Block + 1), e->Length - 1u);
  size_t z = s.find('\0');
  if (z != std::string::npos) s.resize(z);
  return Cp1252ToUtf8(s);
}

void TMidiTrackStream::SetChannel(uint8_t channel) {
  if (channel == Channel) return;
  Channel = channel & 0x0F;
  TMidiEvent* r = Records();
  // Only the low four bits change: 0x93 moved to channel 5 becomes 0x95.
  for (int32_t i = 0; i < EventCount; ++i)
    if (r[i].Status >= midi::kNoteOff && r[i].Status < midi::kSysEx)
      r[i].Status = static_cast<uint8_t>((r[i].Status & 0xF0) | Channel);
  Modified = true;
}

void TMidiTrackStream::SetProgram(uint8_t program) {
  if (program == Program) return;
  Program = program;
  TMidiEvent* r = Records();
  bool found = false;
  for (int32_t i = 0; i < EventCount; ++i) {
    uint8_t hi = r[i].Status & 0xF0;
    // Program changes after the first note stay as they are.
    if (r[i].Status < midi::kSysEx && (hi == midi::kNoteOff || hi == midi::kNoteOn)) break;
    if (r[i].Status < midi::kSysEx && hi == midi::kProgramChange) {
      r[i].Data[0] = program;
      found = true;
    }
  }
  if (!found) {
    // Ahead of every channel message at tick 0: a note there sounds with the
    // track's program, not the one before it.
    int32_t at = 0;
    // Steps over meta and system events at tick 0, stopping at the End of Track so that it stays
    // last.
    while (at < EventCount && r[at].Time <= 0 && r[at].Status >= midi::kSysEx &&
           r[at].MetaType() != midi::kMetaEndOfTrack)
      ++at;
    uint8_t t[5] = {static_cast<uint8_t>(midi::kProgramChange + Channel), program, 0, 0, 0};
    InsertEventAt(at, 0, t, 0);
  }
}

// A note-off pairs with the latest open note-on of the same key, and a note-on with velocity 0
// counts as an off. Two note-ons followed by two offs link the second on to the first off. Up to
// five notes per key can be open; a sixth isn't put on the stack.
void TMidiTrackStream::LinkNotes() {
  struct TStack {
    TMidiEvent* open[5];
    int n = 0;
  };
  std::vector<TStack> stacks(128);
  TMidiEvent* r = Records();
  for (int32_t i = 0; i < EventCount; ++i) {
    TMidiEvent& e = r[i];
    if (e.Status >= midi::kSysEx) continue;
    uint8_t hi = e.Status & 0xF0;
    if ((hi != midi::kNoteOff && hi != midi::kNoteOn) || e.Data[0] > 127) continue;
    TStack& st = stacks[e.Data[0]];
    if (hi == midi::kNoteOn && e.Data[1] > 0) {
      if (st.n < 5) st.open[st.n++] = &e;
    } else if (st.n > 0) {
      TMidiEvent* on = st.open[--st.n];
      on->Link = &e;
      e.Link = on;
    }
  }
}

void TMidiTrackStream::EndUpdate() {
  // Nested updates relink once, when the outermost ends; a call with no update open does nothing.
  if (UpdateDepth_ > 0 && --UpdateDepth_ == 0) LinkNotes();
}
