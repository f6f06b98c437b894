/*
 * Builds Standard MIDI File bytes by hand, runs them through the track stream, the file container
 * and the RIFF reader, and compares events, saved bytes or exceptions with worked-out values.
 * Track, Header and Cat assemble chunks in memory; ReadOne and WriteOne exercise the track parser
 * and writer alone, without a file header. Tests that depend on a file name or on saving work in a
 * TempDir, the others load from a memory stream. Broken input has to end in an exception and leave
 * the container closed and without tracks.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/cmpMidiData.h"
#include "audio/cmpRiffStream.h"
#include "audio/unitMidiTrackStream.h"
#include "audio/unitVirtualMemory.h"
#include "AudioTestSupport.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Only the low two bytes of the big-endian length are filled in, so data must stay below 65536
// bytes. For 300 bytes they become 0x01 and 0x2C. The long-track test builds its own chunk header
// for this reason.
Bytes Track(const Bytes& data) {
  Bytes b = {'M', 'T', 'r', 'k', 0, 0, 0, static_cast<uint8_t>(data.size())};
  b[6] = static_cast<uint8_t>(data.size() >> 8);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// The body is always six bytes, with each field high byte first: a division of 480 becomes 0x01,
// 0xE0. The track count is written as given, so a test can declare more tracks than it supplies.
Bytes Header(uint16_t format, uint16_t tracks, uint16_t division) {
  return {'M', 'T', 'h', 'd', 0, 0, 0, 6, static_cast<uint8_t>(format >> 8), static_cast<uint8_t>(format),
          static_cast<uint8_t>(tracks >> 8), static_cast<uint8_t>(tracks), static_cast<uint8_t>(division >> 8),
          static_cast<uint8_t>(division)};
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes r;
  for (const auto& p : parts) r.insert(r.end(), p.begin(), p.end());
  return r;
}

// Wraps bare event bytes in a track chunk and parses them with room for 1000 events. Exceptions
// from ReadTrack pass through to the caller, which the EXPECT_THROW checks need.
std::unique_ptr<TMidiTrackStream> ReadOne(const Bytes& data) {
  auto t = std::make_unique<TMidiTrackStream>(1000);
  TMemoryStream ms(Track(data));
  t->ReadTrack(ms);
  return t;
}

Bytes WriteOne(TMidiTrackStream& t) {
  TMemoryStream ms;
  t.WriteTrack(ms);
  // Drops the chunk id and the length, four bytes each, so the result can be compared with bare
  // events or passed straight back to ReadOne.
  return Bytes(ms.Bytes().begin() + 8, ms.Bytes().end());
}

class TempDir {
 public:
  // The process id keeps test programs that run side by side apart. Within one process the path is
  // the same each time, so two live objects would share the directory and the first one destroyed
  // would delete it for both.
  TempDir() : Path(fs::temp_directory_path() / ("zarvo_midi_" + std::to_string(::getpid()))) { fs::create_directories(Path); }
  ~TempDir() { fs::remove_all(Path); }
  std::string File(const std::string& name) const { return (Path / name).string(); }
  fs::path Path;
};

using audiotest::ReadBytes;
using audiotest::WriteBytes;

}  // namespace

TEST(VirtualMemoryStream, GrowsByGranularityAndStopsAtCapacity) {
  TVirtualMemoryStream s(1500000, 0);
  s.SetSize(15);
  // Growing rounds up to a step of 1024, so asking for 15 bytes gives 1024.
  EXPECT_EQ(s.GetSize(), 1024);
  uint8_t* base = s.Memory();
  s.SetSize(1500000);
  EXPECT_EQ(base, s.Memory());  // never moves
  // One byte past the reservation throws, and the size set before the failed call stays.
  EXPECT_THROW(s.SetSize(1500001), EVirtualMemory);
  EXPECT_EQ(s.GetSize(), 1500000);
  s.SetSize(1500000 - 100);
  // Shrinking took the size to exactly 1499900. Growing by ten bytes would then step past the end,
  // whether counted from there (1500924) or to the next multiple of 1024 (1500160).
  s.SetSize(1500000 - 90);
  EXPECT_EQ(s.GetSize(), 1500000);  // step cut at the reservation's end
  s.SetSize(10);
  EXPECT_EQ(s.GetSize(), 10);

  TVirtualMemoryStream w(4096, 0);
  uint32_t v = 0xDEADBEEF;
  w.Write(&v, 4);
  // The size includes the whole growth step, so only the position tells how many bytes were
  // written.
  EXPECT_EQ(w.GetSize(), 1024);
  EXPECT_EQ(w.GetPosition(), 4);
}

TEST(MidiTrackStream, RunningStatusPairsAndMetaKeepsRunningStatus) {
  // The second event has no status byte and takes over 0x90. Its velocity 0 makes it the end of
  // the first note, which is why the two must link to each other.
  auto t = ReadOne({0x00, 0x90, 0x3C, 0x40, 0x10, 0x3C, 0x00});
  ASSERT_EQ(t->EventCount, 3);  // two notes and the added End of Track
  EXPECT_EQ(t->GetEvent(1)->Status, 0x90);
  // Event times are absolute: the delta 0x10 after time 0 gives 16. The added End of Track takes
  // the time of the last event.
  EXPECT_EQ(t->GetEvent(1)->Time, 16);
  EXPECT_EQ(t->GetEvent(0)->Link, t->GetEvent(1));
  EXPECT_EQ(t->GetEvent(1)->Link, t->GetEvent(0));
  EXPECT_EQ(t->GetEvent(2)->MetaType(), 0x2F);
  EXPECT_EQ(t->GetEvent(2)->Time, 16);

  // A text event stands between two notes, and the second note, 0x3E, comes without a status byte.
  // The reader has to carry 0x90 across the meta event.
  auto m = ReadOne({0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x01, 0x01, 0x41, 0x00, 0x3E, 0x40, 0x00, 0xFF, 0x2F, 0x00});
  EXPECT_EQ(m->GetEvent(2)->Status, 0x90);
  EXPECT_EQ(m->GetEvent(2)->Data[0], 0x3E);
  // Writing restates the status after the meta event.
  EXPECT_EQ(WriteOne(*m), (Bytes{0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x01, 0x01, 0x41, 0x00, 0x90, 0x3E, 0x40, 0x00,
                                 0xFF, 0x2F, 0x00}));
}

TEST(MidiTrackStream, SysExPacketsAndNames) {
  // A packet without F7 continued by an F7 packet reads; anything else fails.
  auto t = ReadOne({0x00, 0xF0, 0x02, 0x43, 0x12, 0x05, 0xF7, 0x02, 0x00, 0xF7, 0x00, 0xFF, 0x03, 0x03, 'A', 0, 'B'});
  // The length counts the payload 0x43, 0x12 only, not the status or the length byte.
  EXPECT_EQ(t->GetEvent(0)->Length, 2);
  EXPECT_EQ(t->GetEvent(1)->Status, 0xF7);
  // The name event holds three bytes, 'A', 0, 'B'; the name ends at the zero.
  EXPECT_EQ(t->GetTrackName(), "A");
  // The SysEx packet has no closing F7 and a note follows where only an F7 packet may continue it.
  EXPECT_THROW(ReadOne({0x00, 0xF0, 0x01, 0x43, 0x00, 0x90, 0x3C, 0x40}), EMidiTrackStream);
  t->SetTrackName("Bass");
  EXPECT_EQ(t->GetTrackName(), "Bass");
  Bytes out = WriteOne(*t);
  auto back = ReadOne(out);
  EXPECT_EQ(back->GetTrackName(), "Bass");
  // Equal counts show that a track which already ends in End of Track doesn't get a second one
  // when read.
  EXPECT_EQ(back->EventCount, t->EventCount);
}

TEST(MidiTrackStream, VariableLengthDeltas) {
  // Each delta byte carries seven bits, and a set high bit means more follow. 127 fits in one
  // byte, 128 is 1 * 128 + 0 and so 0x81, 0x00, and 0x0FFFFFFF fills all 28 bits of the four bytes
  // allowed.
  struct Case {
    int32_t time;
    Bytes bytes;
  } cases[] = {{127, {0x7F}}, {128, {0x81, 0x00}}, {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}}};
  for (const auto& c : cases) {
    TMidiTrackStream t(10);
    t.InitTrack();
    t.AddShortMessage(c.time, 0x90, 60, 1);
    Bytes out = WriteOne(t);
    Bytes expect = c.bytes;
    // End of Track follows with delta 0, because inserting the note moved it along to the note's
    // time.
    expect.insert(expect.end(), {0x90, 60, 1, 0x00, 0xFF, 0x2F, 0x00});
    EXPECT_EQ(out, expect) << c.time;
  }
}

TEST(MidiTrackStream, InsertKeepsEndOfTrackLastAndProgram) {
  TMidiTrackStream t(100);
  t.InitTrack();
  t.BeginUpdate();
  t.AddShortMessage(0, 0x90, 60, 100);
  // End of Track has to stay last even between BeginUpdate and EndUpdate; the links are checked
  // only after EndUpdate.
  EXPECT_EQ(t.GetEvent(1)->MetaType(), 0x2F);
  t.AddShortMessage(50, 0x80, 60, 0);
  t.EndUpdate();
  EXPECT_EQ(t.GetEvent(2)->MetaType(), 0x2F);
  EXPECT_EQ(t.GetEvent(2)->Time, 50);
  EXPECT_EQ(t.GetEvent(0)->Link, t.GetEvent(1));
  // The last event is at 50, so a search from 51 finds nothing and reports -1.
  EXPECT_EQ(t.FindEvent(51, 0), -1);
  t.SetProgram(7);  // first note before any program change: one is inserted at 0
  bool found = false;
  // Searches the whole track, so the test doesn't depend on where the program change lands among
  // the events at time 0.
  for (int i = 0; i < t.EventCount; ++i)
    if (t.GetEvent(i)->Status == 0xC0 && t.GetEvent(i)->Time == 0 && t.GetEvent(i)->Data[0] == 7) found = true;
  EXPECT_TRUE(found);
  t.SetChannel(3);
  // The low four bits of the status hold the channel, counted from 0.
  EXPECT_EQ(t.GetEvent(0)->Status & 0x0F, 3);

  // A track that lost its End of Track refuses later insertions.
  TMidiTrackStream bad(10);
  uint8_t note[5] = {0x90, 60, 1, 0, 0};
  // InitTrack was not called here, so this first insertion goes into an empty track and leaves a
  // note as the last event. The next insertion then finds no End of Track at the end and throws.
  bad.InsertEvent(0, note, 0);
  EXPECT_THROW(bad.InsertEvent(10, note, 0), EMidiTrackStream);
}

TEST(MidiTrackStream, CapacityError) {
  // Of the two slots End of Track takes one and the first note the other. The second note has to
  // fail without changing the count.
  TMidiTrackStream t(2);
  t.InitTrack();
  t.AddShortMessage(0, 0x90, 60, 1);
  EXPECT_THROW(t.AddShortMessage(0, 0x90, 61, 1), EVirtualMemory);
  EXPECT_EQ(t.EventCount, 2);
}

TEST(MidiData, DefaultsTracksAndHeaderBytes) {
  TempDir dir;
  TMidiData d;
  d.SetActive(true);
  EXPECT_TRUE(d.Active());
  EXPECT_EQ(d.FileFormat(), 1);
  EXPECT_EQ(d.TrackCount(), 0);
  EXPECT_EQ(d.GetPPQN(), 180);
  // Setting the value it already has must not mark the data as modified.
  d.SetPPQN(180);
  EXPECT_FALSE(d.Modified);
  EXPECT_TRUE(d.AddTrack(3));
  // One call on empty data raises the count from 0 to 2; repeating it with the same argument
  // returns false.
  EXPECT_EQ(d.TrackCount(), 2);
  EXPECT_FALSE(d.AddTrack(3));
  // An index one past the last track gives null instead of an exception.
  EXPECT_EQ(d.GetTrack(d.TrackCount()), nullptr);

  // A header of length 10 keeps its extra bytes.
  Bytes file = Cat({{'M', 'T', 'h', 'd', 0, 0, 0, 10, 0, 0, 0, 1, 0x01, 0xE0, 1, 2, 3, 4}, Track({0x00, 0xFF, 0x2F, 0x00})});
  std::string name = dir.File("h10.mid");
  WriteBytes(name, file);
  TMidiData r;
  r.FileName = name;
  r.SetActive(true);
  EXPECT_EQ(r.GetPPQN(), 480);
  EXPECT_EQ(r.FileName, name);
  r.SaveToFile();
  // Loading and saving without a change must reproduce the file byte for byte, including the four
  // bytes behind the standard header fields.
  EXPECT_EQ(ReadBytes(name), file);
}

TEST(MidiData, SkipsUnknownChunksAndReadsRmi) {
  TempDir dir;
  // The header announces two tracks, and the chunk between them must not count as one of them. The
  // second track's status 0x91 supplies the channel 1 expected below.
  Bytes smf = Cat({Header(1, 2, 96), Track({0x00, 0xFF, 0x2F, 0x00}), {'X', 'F', 'I', 'H', 0, 0, 0, 2, 9, 9},
                   Track({0x00, 0x91, 0x40, 0x50, 0x60, 0x40, 0x00, 0x00, 0xFF, 0x2F, 0x00})});
  TMidiData d;
  TMemoryStream ms(smf);
  d.LoadFromStream(ms);
  ASSERT_EQ(d.TrackCount(), 2);
  EXPECT_EQ(d.GetTrack(1)->Channel, 1);

  // RIFF wrapper: RIFF size RMID data size smf
  Bytes riff = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 'd', 'a', 't', 'a', 0, 0, 0, 0};
  uint32_t n = static_cast<uint32_t>(smf.size());
  // RIFF sizes are little-endian, unlike the MIDI chunk lengths. Two bytes are enough here: smf
  // has 55 bytes, and the outer size is 20 + 55 - 8 = 67.
  riff[16] = n & 0xFF, riff[17] = (n >> 8) & 0xFF;
  riff.insert(riff.end(), smf.begin(), smf.end());
  uint32_t total = static_cast<uint32_t>(riff.size() - 8);
  riff[4] = total & 0xFF, riff[5] = (total >> 8) & 0xFF;
  std::string name = dir.File("My.Song.rmi");
  WriteBytes(name, riff);
  TMidiData r;
  r.FileName = name;
  r.LoadFromFile();
  EXPECT_TRUE(r.RiffFile);
  EXPECT_EQ(r.TrackCount(), 2);
  // Loading from a RIFF file changes the name, but only the last extension; the dot inside the
  // name stays.
  EXPECT_EQ(r.FileName, dir.File("My.Song.MID"));

  TRiffFileStream rs(name, kFmOpenRead | kFmShareDenyWrite);
  EXPECT_EQ(rs.OpenFlags(), 0x20u);
  // Chunk ids have four characters, so a name of three must throw even though a data chunk exists.
  EXPECT_THROW(rs.Descend("dat", kFindChunk), ERiffStream);
  // The search goes by the form type RMID, while the entry it adds is named after the chunk id,
  // RIFF.
  rs.Descend("RMID", kFindRiff);
  EXPECT_EQ(rs.Chunks().back()->Name, "RIFF");
  EXPECT_THROW(rs.Descend("junk", kFindChunk), ERiffStream);
}

TEST(MidiData, HostileFilesGiveClearErrors) {
  // Each entry breaks one rule of the format. The endless delta, for example, has five bytes with
  // the high bit set where at most four bytes are allowed.
  struct Case {
    const char* what;
    Bytes file;
  } cases[] = {
      {"empty", {}},
      {"wrong id", {'R', 'I', 'F', 'X', 0, 0, 0, 6, 0, 0, 0, 0, 0, 96}},
      {"header size 5", {'M', 'T', 'h', 'd', 0, 0, 0, 5, 0, 0, 0, 0, 0}},
      {"header size beyond file", {'M', 'T', 'h', 'd', 0x7F, 0, 0, 6, 0, 0, 0, 0, 0, 96}},
      {"missing track", Header(1, 3, 96)},
      {"track length beyond file", Cat({Header(0, 1, 96), {'M', 'T', 'r', 'k', 0x7F, 0xFF, 0xFF, 0xFF, 0x00}})},
      {"running status at start", Cat({Header(0, 1, 96), Track({0x00, 0x3C, 0x40})})},
      {"cut data byte", Cat({Header(0, 1, 96), Track({0x00, 0x90, 0x3C})})},
      {"meta length beyond track", Cat({Header(0, 1, 96), Track({0x00, 0xFF, 0x01, 0x40, 0x41})})},
      {"endless delta", Cat({Header(0, 1, 96), Track({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F})})},
      {"garbage chunk", Cat({Header(0, 1, 96), {0x01, 0x02, 0x03, 0x04, 0, 0, 0, 0}})},
  };
  for (const auto& c : cases) {
    TMidiData d;
    TMemoryStream ms(c.file);
    // Different layers refuse these files, so any exception type will do; what counts is that the
    // object is closed and empty afterwards.
    EXPECT_ANY_THROW(d.LoadFromStream(ms)) << c.what;
    EXPECT_FALSE(d.Active()) << c.what;
    EXPECT_EQ(d.TrackCount(), 0) << c.what;
  }
  // A zero-length track reads as a track holding only End of Track.
  TMidiData d;
  TMemoryStream ms(Cat({Header(0, 1, 96), Track({})}));
  d.LoadFromStream(ms);
  ASSERT_EQ(d.TrackCount(), 1);
  EXPECT_EQ(d.GetTrack(0)->EventCount, 1);
}

TEST(MidiData, TracksLongerThanTheDefaultCapacityRead) {
  Bytes data;
  // Each pass adds a four-byte controller event. With End of Track the total is the default limit
  // plus 11, so the reader must make room for what the chunk holds.
  for (uint32_t i = 0; i < kMidiTrackMaxEvents + 10; ++i) data.insert(data.end(), {0x00, 0xB0, 0x07, 0x40});
  data.insert(data.end(), {0x00, 0xFF, 0x2F, 0x00});
  Bytes trk = {'M', 'T', 'r', 'k', static_cast<uint8_t>(data.size() >> 24), static_cast<uint8_t>(data.size() >> 16),
               static_cast<uint8_t>(data.size() >> 8), static_cast<uint8_t>(data.size())};
  trk.insert(trk.end(), data.begin(), data.end());
  TMidiData d;
  TMemoryStream ms(Cat({Header(0, 1, 96), trk}));
  d.LoadFromStream(ms);
  EXPECT_EQ(d.GetTrack(0)->EventCount, static_cast<int32_t>(kMidiTrackMaxEvents + 11));
}

// Found by fuzzing: a track ending inside a SysEx (no closing F7) was read, and
// the End of Track added after it made the saved file unreadable.
TEST(MidiFileContainer, TrackEndingInsideASysExIsRefused) {
  std::ifstream f(std::string(ZARVO_TEST_DATA) + "/fuzz/sysex-unterminated-at-track-end.mid", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // A file that couldn't be opened gives an empty vector. Stopping here keeps missing test data
  // from being mistaken for a refused track.
  ASSERT_FALSE(bytes.empty());
  TMidiData d;
  TMemoryStream s(bytes);
  EXPECT_THROW(d.LoadFromStream(s), EMidiTrackStream);
  EXPECT_EQ(d.TrackCount(), 0);
}
