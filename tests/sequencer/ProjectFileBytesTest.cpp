// The project file's bytes: pinned for a song of every event shape (unsorted
// lists, missing and stale note-offs, data events, wide values, folders), and a
// large song that saves, opens and saves again to the same file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "SeqTestSupport.h"
#include "base/MidiStatus.h"
#include "base/UiServices.h"
#include "engine/WholeDeflate.h"
#include "engine/ZlibWrappers.h"
#include "sequencer/ProjectFile.h"
#include "sequencer/SequencerSongFile.h"
#include "sequencer/SongFileData.h"
#include "song/EventRecord.h"

namespace fs = std::filesystem;

namespace {

struct TProjectFileBytesTemp {
  fs::path Dir;
  TProjectFileBytesTemp() {
    std::string name = "zarvo_pfbytes_";
    name += std::to_string(::getpid());
    Dir = fs::temp_directory_path() / name;
    fs::create_directories(Dir);
  }
  ~TProjectFileBytesTemp() { fs::remove_all(Dir); }
  std::string operator()(const std::string& n) const { return (Dir / n).string(); }
};

TEventRecord* Event(uint8_t type, int32_t time, int32_t d1, int32_t d2, int32_t length = 0, int16_t ch = 0) {
  TEventRecord* e = NewEvent();
  e->EventType = type;
  e->Time = time;
  e->Data1 = d1;
  e->Data2 = d2;
  e->Length = length;
  e->Channel = ch;
  return e;
}

void Add(TSongFileClip& c, TEventRecord* e) { c.Events->Raw().push_back(e); }

// A song with every shape the writer has to put in order.
void MixedSong(TSongFileData& song, bool inFolder) {
  song.Tpqn = 480;
  song.TracksInFolder = inFolder;
  song.LoopStart = 960;
  song.LoopEnd = 7680;
  song.Project.CreationTime = 45000.25;
  song.Project.OpenTime = 0;  // no editing time from the clock
  song.Project.Info[0] = "title";
  TEventRecord* tempo = Event(kEventTempo, 1920, 9000, 0);
  song.Tempos.Raw().push_back(tempo);
  song.Tempos.Changed();
  AddMarker(3840, "verse", song.Markers);
  for (int t = 0; t < 3; ++t) {
    auto track = std::make_unique<TSongFileTrack>();
    track->Name = "track ";
    track->Name += std::to_string(t);
    track->Number = t + 1;
    track->MIDIChannel = static_cast<int16_t>(t);
    track->Patch = 10 * t;
    track->Transpose = t - 1;
    track->DrumTrack = t == 2;
    for (int k = 0; k < (t == 1 ? 2 : 1); ++k) {
      TSongFileClip c;
      c.PatternStart = 480 * (t + 4 * k);
      const auto ch = static_cast<int16_t>(t);
      if (t == 0) {
        // In order, note-offs as an import leaves them, and equal keys at one tick.
        for (int i = 0; i < 40; ++i) {
          Add(c, Event(midi::kNoteOn, 60 * i, 48 + i % 5, 100, 90 + 7 * (i % 3), ch));
          Add(c, Event(midi::kControlChange, 60 * i, 7, i, 0, ch));
        }
        for (int i = 0; i < 40; ++i) Add(c, Event(midi::kNoteOff, 60 * i + 90 + 7 * (i % 3), 48 + i % 5, 0, 0, ch));
      } else if (t == 1) {
        // Out of order, no note-offs, a stale one, pitch bends and data events.
        for (int i = 39; i >= 0; --i) {
          Add(c, Event(midi::kNoteOn, 45 * i + k, 30 + (i * 7) % 50, 64 + k, 120, static_cast<int16_t>(i % 3)));
          Add(c, Event(midi::kPitchBend, 45 * i, 0, -4096 + 200 * i, 0, ch));
        }
        Add(c, Event(midi::kNoteOff, 17, 44, 0, 0, ch));
        TEventRecord* sx = Event(midi::kSysEx, 30, 0, 0, 0, ch);
        sx->Data = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
        Add(c, sx);
        Add(c, Event(kEventRpn, 90, 40000, -70000, 5, ch));
        Add(c, Event(midi::kChannelPressure, 90, 0, 50, 0, ch));
        Add(c, Event(midi::kChannelPressure, 90, 0, 20, 0, ch));
      } else {
        // Wide values and two notes of one key at one tick on two channels.
        Add(c, Event(midi::kNoteOn, 0, 36, 127, 40000, 9));
        Add(c, Event(midi::kNoteOn, 0, 36, 100, 40000, 3));
        Add(c, Event(midi::kKeyPressure, 10, 36, 300, 0, 9));
        Add(c, Event(midi::kProgramChange, 0, 5, 0, 0, 9));
      }
      track->Clips.push_back(std::move(c));
    }
    song.Tracks.push_back(std::move(track));
  }
}

uint64_t Fnv(const std::vector<uint8_t>& b) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t x : b) h = (h ^ x) * 1099511628211ull;
  return h;
}

std::vector<uint8_t> ProjectFileBytesFileBytes(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The body as stored in a file: inflated from behind the 17-byte head.
std::vector<uint8_t> StoredBody(const std::vector<uint8_t>& file) {
  std::vector<uint8_t> body;
  size_t n = 0;
  EXPECT_EQ(DecompressBuffer(file.data() + 17, file.size() - 17, body, n), 0);
  return body;
}

TEST(ProjectFileBytes, BodyOfEveryEventShapeIsPinned) {
  ScopedHeadlessUi ui;
  struct TCase {
    bool InFolder;
    uint64_t Hash;
  };
  for (const TCase c : {TCase{false, 0x9b34995060e44022ull}, TCase{true, 0xbc15d88abb621825ull}}) {
    TSongFileData song;
    MixedSong(song, c.InFolder);
    TMemoryStream body;
    WriteProjectBody(body, song, 45001.5);
    EXPECT_EQ(Fnv(body.Bytes()), c.Hash) << "in folder " << c.InFolder;
    // The file holds that body.
    TProjectFileBytesTemp tmp;
    SaveProjectFile(song, tmp("mixed.cmc"), false);
    std::vector<uint8_t> file = ProjectFileBytesFileBytes(tmp("mixed.cmc"));
    std::vector<uint8_t> body2 = StoredBody(file);
    body.SetPosition(0);
    // Only the save time (header bytes 48..55) differs from the body above.
    ASSERT_EQ(body2.size(), body.Bytes().size());
    std::memcpy(body2.data() + 48, body.Bytes().data() + 48, 8);
    std::memcpy(body2.data() + 32, body.Bytes().data() + 32, 8);
    EXPECT_EQ(body2, body.Bytes());
  }
}

// Each clip's events go into the file as its pattern holds them once the
// pattern has rebuilt their note-offs: for lists in order, whose note-offs
// meet other events at one tick, and for the lists that need sorting first.
TEST(ProjectFileBytes, ClipEventsAreWrittenAsTheirPatternHoldsThem) {
  ScopedHeadlessUi ui;
  using TEvents = std::vector<TEventRecord*>;
  const auto on = [](int32_t time, int32_t key, int32_t length, int16_t ch = 0) {
    return Event(midi::kNoteOn, time, key, 100, length, ch);
  };
  const struct {
    const char* Name;
    std::function<TEvents()> Make;
  } cases[] = {
      // A note ends where the next of its key starts, beside a controller and a bend of that tick.
      {"offs meet note-ons",
       [&] {
         return TEvents{on(0, 60, 120), Event(midi::kControlChange, 120, 7, 90), Event(midi::kPitchBend, 120, 0, 300),
                        on(120, 60, 60), on(120, 62, 60), on(200, 60, 1)};
       }},
      // One key on four channels: note-offs of one tick and key keep their notes' order.
      {"one key on four channels",
       [&] { return TEvents{on(0, 36, 96, 9), on(0, 36, 96, 3), on(0, 36, 96, 5), on(0, 36, 96, 1), on(48, 35, 48),
                            on(48, 36, 48, 2)}; }},
      // Note-offs of the list are made again; wide values take the long form.
      {"stale offs and wide values",
       [&] {
         return TEvents{on(10, 70000, 40000), Event(midi::kNoteOff, 20, 70000, 0),
                        Event(kEventRpn, 30, 40000, -70000, 5), on(30, 61, 2, 400)};
       }},
      {"a data event beyond the write buffer",
       [&] {
         TEventRecord* sx = Event(midi::kSysEx, 50, 0, 0);
         sx->Data.assign(40000, 0x11);
         sx->Data.front() = 0xF0;
         sx->Data.back() = 0xF7;
         return TEvents{on(0, 60, 100), sx, on(60, 61, 10)};
       }},
      // Notes whose note-offs sort before them.
      {"a note of no length", [&] { return TEvents{on(0, 59, 30), on(10, 60, 0)}; }},
      {"a note that ends before it starts", [&] { return TEvents{on(0, 59, 30), on(10, 61, -5)}; }},
      {"a note at the last tick", [&] { return TEvents{on(0, 59, 30), on(INT32_MAX, 63, 1)}; }},
      // Lists the pattern puts in order first.
      {"an earlier event after a later", [&] { return TEvents{on(90, 60, 30), Event(midi::kProgramChange, 0, 5, 0)}; }},
      {"one tick out of order",
       [&] {
         return TEvents{on(60, 58, 30), on(90, 60, 30), on(90, 59, 30), Event(midi::kControlChange, 90, 7, 100)};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSongFileData song;
    song.Tpqn = 480;
    auto track = std::make_unique<TSongFileTrack>();
    track->Number = 1;
    TSongFileClip clip;
    TEventList held;
    for (TEventRecord* e : c.Make()) {
      clip.Events->Raw().push_back(e);
      held.Raw().push_back(CloneEvent(*e));
    }
    track->Clips.push_back(std::move(clip));
    song.Tracks.push_back(std::move(track));
    held.RebuildNoteOffs();
    TMemoryStream expected, body;
    held.SaveToStream(expected);
    WriteProjectBody(body, song, 45001.5);
    const std::vector<uint8_t>& b = body.Bytes();
    EXPECT_NE(std::search(b.begin(), b.end(), expected.Bytes().begin(), expected.Bytes().end()), b.end());
  }
}

// A large song: save, open and save again give the same file, and the file's
// compressed part is what one libdeflate call makes of its body.
TEST(ProjectFileBytes, LargeSongSavesOpensAndSavesTheSameBytes) {
  ScopedHeadlessUi ui;
  TProjectFileBytesTemp tmp;
  TSongFileData song;
  song.Tpqn = 480;
  uint32_t seed = 5;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int t = 0; t < 4; ++t) {
    auto track = std::make_unique<TSongFileTrack>();
    track->Number = t + 1;
    TSongFileClip c;
    c.PatternStart = 240 * t;
    int32_t time = 0;
    for (int i = 0; i < 30000; ++i) {
      time += static_cast<int32_t>(next() % 23);
      Add(c, Event(midi::kNoteOn, time, 24 + static_cast<int32_t>(next() % 80), 1 + static_cast<int32_t>(next() % 127),
                   1 + static_cast<int32_t>(next() % 200), static_cast<int16_t>(t)));
      if (i % 5 == 0) Add(c, Event(midi::kControlChange, time, 1, static_cast<int32_t>(next() % 128), 0, 0));
    }
    track->Clips.push_back(std::move(c));
    song.Tracks.push_back(std::move(track));
  }
  SaveProjectFile(song, tmp("a.cmc"), false);
  TSongFileData opened;
  LoadProjectFile(tmp("a.cmc"), opened);
  // 30000 notes and their note-offs plus 6000 controllers per track.
  EXPECT_EQ(opened.EventCount(), 4 * 66000);
  // Same save time, so the bytes compare whole.
  opened.Project.SaveTime = song.Project.SaveTime;
  SaveProjectFile(opened, tmp("b.cmc"), false);
  std::vector<uint8_t> a = ProjectFileBytesFileBytes(tmp("a.cmc")), b = ProjectFileBytesFileBytes(tmp("b.cmc"));
  std::vector<uint8_t> bodyA = StoredBody(a), bodyB = StoredBody(b);
  ASSERT_EQ(bodyA.size(), bodyB.size());
  // The header's editing and save times are the clock's; the rest is equal.
  for (size_t i = 32; i < 56; ++i) bodyB[i] = bodyA[i];
  EXPECT_TRUE(bodyA == bodyB);
  // The stored stream is the body as one libdeflate zlib stream.
  const TDeflated z = DeflateWhole(bodyA.data(), bodyA.size(), kProjectBodyLevel);
  const std::vector<uint8_t> packed(z.Data(), z.Data() + z.Size);
  ASSERT_EQ(a.size(), 17 + packed.size());
  EXPECT_TRUE(std::equal(packed.begin(), packed.end(), a.begin() + 17));
  int32_t stored = 0;
  std::memcpy(&stored, a.data() + 13, 4);
  EXPECT_EQ(static_cast<size_t>(stored), packed.size());
}

// A file the earlier writer made (zlib at level 3, its body of over a
// mebibyte deflated in two pieces joined by a flush) opens to its events:
// 200 notes and 200 volume changes, and 20 system exclusive messages of
// 60,003 bytes each. The same body packed by zlib at other levels opens to
// the same song.
TEST(ProjectFileBytes, AFileOfTheEarlierWriterOpensToItsEvents) {
  ScopedHeadlessUi ui;
  const std::string name = std::string(ZARVO_TEST_DATA) + "/sequencer/old-writer-sysex-song.cmc";
  const std::vector<uint8_t> file = ProjectFileBytesFileBytes(name);
  const std::vector<uint8_t> stored = StoredBody(file);
  ASSERT_GT(stored.size(), size_t{1} << 20);
  TSongFileData song;
  LoadProjectFile(name, song);
  std::vector<const TEventRecord*> notes, volumes, sysex;
  for (const auto& t : song.Tracks)
    for (const TSongFileClip& c : t->Clips)
      for (void* p : c.Events->Raw()) {
        const auto* e = static_cast<const TEventRecord*>(p);
        if (e->EventType == midi::kNoteOn) notes.push_back(e);
        if (e->EventType == midi::kControlChange && e->Data1 == 7) volumes.push_back(e);
        if (e->EventType == midi::kSysEx) sysex.push_back(e);
      }
  ASSERT_EQ(notes.size(), 200u);
  ASSERT_EQ(volumes.size(), 200u);
  ASSERT_EQ(sysex.size(), 20u);
  for (size_t i = 0; i < notes.size(); ++i) {
    EXPECT_EQ(notes[i]->Data1, 60 + static_cast<int32_t>(i % 12)) << i;
    EXPECT_EQ(volumes[i]->Data2, static_cast<int32_t>(i % 128)) << i;
  }
  for (size_t k = 0; k < sysex.size(); ++k) {
    const std::vector<uint8_t>& d = sysex[k]->Data;
    ASSERT_EQ(d.size(), 60003u) << k;
    EXPECT_EQ(d[1], 0x10 + k);
    size_t wrong = 0;
    for (size_t j = 0; j < 60000; ++j) wrong += d[2 + j] != ((j % 4000) * 7 + k) % 100;
    EXPECT_EQ(wrong, 0u) << k;
  }
  song.Project.OpenTime = 0;
  TMemoryStream once;
  WriteProjectBody(once, song, 45001.5);
  TProjectFileBytesTemp tmp;
  for (const int level : {1, 9}) {
    SCOPED_TRACE(level);
    std::vector<uint8_t> packed;
    size_t packedLength = 0;
    ASSERT_EQ(CompressBuffer(stored.data(), stored.size(), packed, level, packedLength), 0);
    std::vector<uint8_t> other(file.begin(), file.begin() + 17);
    const auto n = static_cast<int32_t>(packedLength);
    std::memcpy(other.data() + 13, &n, 4);
    other.insert(other.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packedLength));
    std::ofstream(tmp("other.cmc"), std::ios::binary).write(reinterpret_cast<const char*>(other.data()),
                                                             static_cast<std::streamsize>(other.size()));
    TSongFileData reopened;
    LoadProjectFile(tmp("other.cmc"), reopened);
    reopened.Project.OpenTime = 0;
    TMemoryStream again;
    WriteProjectBody(again, reopened, 45001.5);
    EXPECT_TRUE(again.Bytes() == once.Bytes());
  }
}

// Two clips of one pattern, saved from the sequencer and opened into the
// song-file form: each clip gets the pattern's events.
TEST(ProjectFileBytes, SharedPatternOpensIntoEveryClip) {
  TProjectFileBytesTemp tmp;
  TSongHarness h;
  TSequencerTrack* a = h.AddTrack(ttMidi, 1, 0);
  TSequencerTrack* b = h.AddTrack(ttMidi, 1, 1);
  TTrackClip* first = h.AddClip(a, 0, {{0, 60, 100, 48}, {120, 64, 90, 60}});
  TTrackClip* second = b->AddClip();
  second->SetPattern(first->Pattern);
  second->SetPatternStart(960);
  TSongFileData kept;
  SaveSequencerProject(*h.Seq, kept, tmp("shared.cmc"), false);
  TSongFileData song;
  LoadProjectFile(tmp("shared.cmc"), song);
  ASSERT_EQ(song.Tracks.size(), 2u);
  for (const auto& t : song.Tracks) {
    ASSERT_EQ(t->Clips.size(), 1u) << t->Name;
    // Two notes and their note-offs.
    EXPECT_EQ(t->Clips[0].Events->Count(), 4) << t->Name;
  }
}

}  // namespace
