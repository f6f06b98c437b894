/*
 * Gives the song tests byte builders for writing expected or damaged chunks by hand, and doubles
 * for the parts a song model talks to. The builders nest: small pieces are joined into a chunk,
 * which is then compared with saved bytes or fed to a loader. The context double registers itself
 * globally for its lifetime and logs the requests it gets, while the track and pool doubles supply
 * just enough behaviour for clips to be stored and resolved.
 */
#pragma once
// Shared helpers of the song tests: byte building and a recording song context.

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "song/SongServices.h"
#include "base/Streams.h"

using Bytes = std::vector<uint8_t>;

// Takes ints so that calls need no casts; each keeps its low 8 bits, so -1 becomes 0xFF.
inline Bytes B(std::initializer_list<int> v) {
  Bytes out;
  for (int x : v) out.push_back(static_cast<uint8_t>(x));
  return out;
}
// Copies exactly four characters without the terminator; the text must not be shorter than that.
inline Bytes Tag(const char* t) { return Bytes(t, t + 4); }
inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// Low byte first: 480 is 0x01E0 and gives E0 01.
inline Bytes I16(int v) { return B({v & 0xFF, (v >> 8) & 0xFF}); }
// Takes 64 bits so that sizes fit, then keeps the low 32. Negative values come out in two's
// complement: -4 gives FC FF FF FF.
inline Bytes I32(int64_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  return B({static_cast<int>(u & 0xFF), static_cast<int>((u >> 8) & 0xFF), static_cast<int>((u >> 16) & 0xFF),
            static_cast<int>(u >> 24)});
}
// Length first, no terminator: "Verse" gives 05 00 00 00 and five letters.
inline Bytes LStr(const std::string& s) {
  Bytes out = I32(static_cast<int64_t>(s.size()));
  out.insert(out.end(), s.begin(), s.end());
  return out;
}

// Every prefix of a valid chunk shorter than the whole, for truncation tables.
inline std::vector<Bytes> Truncations(const Bytes& whole) {
  std::vector<Bytes> out;
  // Starts at 5 bytes, a whole tag and one byte more, so the tag is intact in each prefix. A
  // 10-byte chunk gives five of them, 5 to 9 bytes long.
  for (size_t n = 5; n < whole.size(); ++n) out.emplace_back(whole.begin(), whole.begin() + static_cast<long>(n));
  return out;
}

// A song context that records what the song model asks of it.
class TRecordingSongContext : public TSongContext, public TSongWindowOpeners {
 public:
  // The newest context becomes the current one, and the destructor sets null instead of restoring
  // an earlier one. Create it before the objects that look it up.
  TRecordingSongContext() { SetCurrentSongContext(this); }
  ~TRecordingSongContext() override { SetCurrentSongContext(nullptr); }

  int32_t TpqnValue = 120;
  int32_t DefaultTempoValue = 10000;
  // These three are borrowed: the test sets them and keeps the objects alive.
  TPatternList* PatternsPtr = nullptr;
  TArrangementRoot* ArrangementPtr = nullptr;
  TAudioPool* Pool = nullptr;
  double MsPerTick = 1.0;  // a flat tempo map
  int32_t LoopFrom = 0, LoopTo = 0;
  bool DialogAnswer = true;
  bool Playing = false;
  int MissingAudio = 0;
  std::vector<std::string> Log;

  int32_t Tpqn() const override { return TpqnValue; }
  int32_t DefaultTempo() const override { return DefaultTempoValue; }
  void SetDefaultTempo(int32_t t) override { DefaultTempoValue = t; }
  TPatternList* Patterns() override { return PatternsPtr; }
  TArrangementRoot* Arrangement() override { return ArrangementPtr; }
  TAudioPool* AudioPool() override { return Pool; }
  TSongWindowOpeners* WindowOpeners() override { return this; }
  double TicksToTempoTime(int64_t ticks) override { return static_cast<double>(ticks) * MsPerTick; }
  // Rounds to the nearest tick rather than cutting off, so a time a hair under a tick still finds
  // it: 479.9999 ms gives 480 at 1 ms per tick.
  int64_t TempoTimeToTicks(double ms) override { return static_cast<int64_t>(std::nearbyint(ms / MsPerTick)); }
  void RecalcTempoMap() override { Log.push_back("RecalcTempoMap"); }
  void GetLoopRange(int32_t& f, int32_t& t) override { f = LoopFrom, t = LoopTo; }
  void SetLoopRange(int32_t f, int32_t t) override { LoopFrom = f, LoopTo = t; }
  bool BeginUndo(const std::string& caption, int kind) override {
    // Caption and kind form one log line, so tests can compare the whole call sequence as strings.
    Log.push_back("BeginUndo " + caption + " " + std::to_string(kind));
    return true;
  }
  void EndUndo() override { Log.push_back("EndUndo"); }
  void CancelUndo() override { Log.push_back("CancelUndo"); }
  void SetModified() override { Log.push_back("Modified"); }
  bool IsPlaying() const override { return Playing; }
  void RaiseMissingAudio() override { ++MissingAudio; }

  void ShowTempoEditor() override { Log.push_back("TempoEditor"); }
  bool ShowClipEventTable(TTrackClip&) override { return true; }
  void CloseClipEventTable(TTrackClip&) override {}
};

#include "song/TrackClip.h"
#include "song/TrackClipList.h"
#include "song/TrackObject.h"
#include "song/xsStreamUtils.h"

// A sequencer track double: the track object chunk followed by its clip list.
class TTestTrack : public TSequencerTrackBase {
 public:
  explicit TTestTrack(TCustomSequencerList* owner = nullptr) : TSequencerTrackBase(owner) {}
  ~TTestTrack() override {
    // The flag is set before the clips go, so that code run by their removal can see that the
    // track is on its way out.
    Destroying = true;
    ClipList.Clear();
  }
  TTrackClipList ClipList;
  int16_t Channel = 0;
  int32_t Id = 0;
  TTrackClipList& Clips() override { return ClipList; }
  int16_t MidiChannel() const override { return Channel; }
  int32_t TrackId() const override { return Id; }
  void SetTrackId(int32_t id) override { Id = id; }
  int64_t SaveToStream(TStream& s) override {
    int64_t n = TTrackObject::SaveToStream(s);
    return n + ClipList.SaveToStream(s);
  }
  int64_t LoadFromStream(TStream& s) override {
    int64_t n = TTrackObject::LoadFromStream(s);
    // Zero means the track chunk was not read, so the clip list is not tried.
    if (n == 0) return 0;
    int64_t c = ClipList.LoadFromStream(s, this);
    // A clip list that reads nothing is accepted if at least a 4-byte tag follows, since that may
    // be another chunk. With less left the data was cut off, and that is an error.
    if (c == 0 && s.Remaining() < 4) throw EStreamError("unexpected end of data");
    return n + c;
  }
};

// A pool double holding entries by id.
class TTestAudioPool : public TAudioPool {
 public:
  std::vector<TAudioPoolEntry> Entries;
  std::vector<std::string> Added;
  // The pointer leads into the vector, so an AddFile that makes it grow leaves it dangling. Fetch
  // it again after adding.
  TAudioPoolEntry* WaveByID(int32_t id) override {
    for (auto& e : Entries)
      if (e.Id == id) return &e;
    return nullptr;
  }
  int32_t FindFile(const std::string& name) override {
    for (auto& e : Entries)
      if (e.FileName == name) return e.Id;
    return -1;
  }
  int32_t AddFile(const std::string& name) override {
    // Logged before the lookup, so repeated requests for the same file show up too.
    Added.push_back(name);
    int32_t id = FindFile(name);
    if (id >= 0) return id;
    TAudioPoolEntry e;
    // Ids count up from 100 in order of arrival: the first entry gets 100, the second 101.
    e.Id = static_cast<int32_t>(Entries.size()) + 100;
    e.FileName = name;
    Entries.push_back(e);
    return e.Id;
  }
  // No play buffer is offered, so code using this pool has to cope with null.
  std::unique_ptr<TAudioPlayBuffer> CreatePlayBuffer(TAudioPoolEntry&) override { return nullptr; }
};
