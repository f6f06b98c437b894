/*
 * Checks that songs come through MIDI import and export, and through project save and load, with
 * their events intact, and that bad files are refused without changing the song already held. A
 * song is loaded into a TSongFileData and turned into text by Dump, and the texts from before and
 * after a trip through a file are compared; project files are also compared by their unpacked
 * bodies. Bad input is made by patching good files, and projects in the old layout are written
 * field by field. A ScopedHeadlessUi stands in for the user where a question or report may come
 * up.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/UiServices.h"
#include "audio/cmpMidiData.h"
#include "engine/ZlibWrappers.h"
#include "sequencer/MidiFileExport.h"
#include "sequencer/MidiFileImport.h"
#include "sequencer/ProjectFile.h"
#include "sequencer/SongFileCommands.h"
#include "song/xsStreamUtils.h"

namespace fs = std::filesystem;

namespace {

const std::string kData = std::string(ZARVO_TEST_DATA) + "/midi/";

// A directory for one test's files, removed with everything in it when the object goes out of
// scope. The process id in the name keeps test programs running side by side apart, but two
// objects alive in one process would share the directory, and the first to go would delete the
// other's files.
struct TTemp {
  fs::path Dir = fs::temp_directory_path() / ("zarvo_song_" + std::to_string(::getpid()));
  TTemp() { fs::create_directories(Dir); }
  ~TTemp() { fs::remove_all(Dir); }
  std::string operator()(const std::string& n) const { return (Dir / n).string(); }
};

// Every event of every track, plus the song lists, as comparable text.
std::string Dump(const TSongFileData& song) {
  std::ostringstream o;
  o << "tpqn " << song.Tpqn << "\n";
  for (const auto& t : song.Tracks) {
    o << "track '" << t->Name << "' ch " << t->MIDIChannel << " patch " << t->Patch << " drum " << t->DrumTrack << "\n";
    for (const auto& c : t->Clips) {
      o << " clip at " << c.PatternStart << "\n";
      // Raw hands out untyped pointers, which are events in these lists. A line gives time, type,
      // channel, both data values and length, all in decimal: a note-on at tick 0 starts with "0
      // 144 c0", as 144 is 0x90.
      for (void* p : c.Events->Raw()) {
        auto* e = static_cast<const TEventRecord*>(p);
        o << "  " << e->Time << " " << int(e->EventType) << " c" << e->Channel << " " << e->Data1 << " " << e->Data2
          << " L" << e->Length;
        // Without the cast a uint8_t would be printed as a character and not as a number.
        for (uint8_t b : e->Data) o << " " << int(b);
        o << "\n";
      }
    }
  }
  for (void* p : song.Tempos.Raw())
    o << "tempo " << static_cast<TEventRecord*>(p)->Time << " " << static_cast<TEventRecord*>(p)->Data1 << "\n";
  for (int i = 0; i < song.MeterKeys.Count(); ++i) {
    auto* m = song.MeterKeys.GetEntry(i);
    o << "meter bar " << m->Bar << " " << int(m->Numerator) << "/" << int(m->Denominator) << " key " << int(m->Key) << "\n";
  }
  for (int i = 0; i < song.Markers.Count(); ++i)
    o << "marker " << song.Markers.GetMarker(i)->Time << " " << song.Markers.GetMarker(i)->Name << "\n";
  return o.str();
}

// Unpacks a project file's body for comparison. The 17 bytes skipped are the file header:
// signature (8), version (4), one more byte and the packed length (4). The file must exist and be
// longer than that, since the subtraction below is unsigned and would wrap.
std::vector<uint8_t> Body(const std::string& file) {
  std::ifstream f(file, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), {});
  std::vector<uint8_t> out;
  size_t n = 0;
  DecompressBuffer(b.data() + 17, b.size() - 17, out, n);
  // Editing and save times aside.
  std::fill(out.begin() + 32, out.begin() + 56, 0);
  return out;
}

}  // namespace

TEST(MidiFileImport, FormatOneFileFromAnotherProgram) {
  ScopedHeadlessUi ui;
  TSongFileData song;
  LoadMidiFile(kData + "twotracks.mid", song);
  EXPECT_EQ(song.Tpqn, 480);
  ASSERT_EQ(song.Tracks.size(), 2u);
  EXPECT_EQ(song.Tracks[0]->Name, "Piano");
  EXPECT_EQ(song.Tracks[0]->Patch, 5);
  EXPECT_EQ(song.Tracks[1]->Name, "Drums");
  EXPECT_TRUE(song.Tracks[1]->DrumTrack);
  EXPECT_EQ(song.FileName, "twotracks.cmc");
  // Tempo fraction and the conductor's marker are kept.
  ASSERT_EQ(song.Tempos.Count(), 2);
  // Tempos are held in hundredths of a beat per minute: 12000 is 120 BPM and 13050 is 130.5, so a
  // fraction survives without floating point.
  EXPECT_EQ(song.Tempos.GetEvent(0)->Data1, 12000);
  EXPECT_EQ(song.Tempos.GetEvent(1)->Data1, 13050);
  ASSERT_EQ(song.Markers.Count(), 1);
  EXPECT_EQ(song.Markers.GetMarker(0)->Name, "Verse");
  EXPECT_EQ(song.Markers.GetMarker(0)->Time, 1920);
  ASSERT_EQ(song.MeterKeys.Count(), 2);
  EXPECT_EQ(song.MeterKeys.GetEntry(1)->Bar, 2);
  EXPECT_EQ(song.MeterKeys.GetEntry(1)->Numerator, 6);
  EXPECT_EQ(song.MeterKeys.GetEntry(1)->Denominator, 8);
  EXPECT_EQ(song.MeterKeys.GetEntry(1)->Key, 2);
  std::string d = Dump(song);
  // Note length up to its note-off; pressure, SysEx and text survive.
  EXPECT_NE(d.find("  0 144 c0 60 90 L240"), std::string::npos) << d;
  // In decimal 208 is channel pressure, 160 key pressure, 240 SysEx and 224 pitch bend. The
  // newline is part of the searched text, so a line with extra data bytes at its end would not
  // match.
  EXPECT_NE(d.find("  480 208 c0 50 50 L20\n"), std::string::npos) << d;
  EXPECT_NE(d.find("  480 160 c0 60 40 L20\n"), std::string::npos) << d;
  EXPECT_NE(d.find("  480 240 c15 0 0 L20 65 16 66 18 247\n"), std::string::npos) << d;
  // Type 1 is a text event, and its data bytes spell "hello".
  EXPECT_NE(d.find("  600 1 c15 0 0 L20 104 101 108 108 111\n"), std::string::npos) << d;
  EXPECT_NE(d.find("  240 224 c0 0 808 L20\n"), std::string::npos) << d;
}

TEST(MidiFileImport, FormatZeroMakesOneTrackPerChannelInOrderMet) {
  TSongFileData song;
  LoadMidiFile(kData + "format0.mid", song);
  ASSERT_EQ(song.Tracks.size(), 2u);
  // Channel 10 comes first because its events are met first in the file; the tracks are not sorted
  // by number.
  EXPECT_EQ(song.Tracks[0]->Name, "Channel 10");
  EXPECT_EQ(song.Tracks[1]->Name, "Channel 1");
  // The clip begins at tick 10, not at the start of the song.
  EXPECT_EQ(song.Tracks[1]->Clips.at(0).PatternStart, 10);
  EXPECT_EQ(song.Tempos.GetEvent(0)->Data1, 10000);
}

TEST(MidiFileImport, BadFileLeavesTheSongAlone) {
  TTemp tmp;
  TSongFileData song;
  LoadMidiFile(kData + "twotracks.mid", song);
  std::string before = Dump(song);
  std::ifstream f(kData + "twotracks.mid", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(f)), {});
  // Bytes 12 and 13 of a MIDI file hold the time division. E7 28 has the top bit set, which means
  // SMPTE time, here 25 frames a second with 40 ticks each, and not ticks per quarter note. The
  // two zero bytes need an explicit length, as a plain literal would end at the first.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {{"cut", bytes.substr(0, bytes.size() - 20)},
               {"smpte", bytes.substr(0, 12) + std::string("\xE7\x28", 2) + bytes.substr(14)},
               {"zero tpqn", bytes.substr(0, 12) + std::string("\0\0", 2) + bytes.substr(14)}};
  for (const auto& c : cases) {
    std::string name = tmp(std::string(c.name) + ".mid");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is loaded.
    std::ofstream(name, std::ios::binary) << c.bytes;
    // Called directly, the import throws, and it must do so before anything in the song has been
    // replaced.
    EXPECT_THROW(LoadMidiFile(name, song), std::exception) << c.name;
    EXPECT_EQ(Dump(song), before) << c.name;
    ScopedHeadlessUi ui;
    EXPECT_TRUE(ImportMidiFile(name, song));  // the command reports and keeps the song
    EXPECT_EQ(Dump(song), before);
  }
}

TEST(MidiFileExport, TempoMeterAndLayouts) {
  TTemp tmp;
  TSongFileData song;
  song.Tpqn = 480;
  auto* t = NewEvent();
  t->EventType = kEventTempo;
  t->Data1 = 12000;
  song.Tempos.Raw().push_back(t);
  song.MeterKeys.Raw().push_back(new TMeterKeyEntry{1, 6, 8, 0});
  WriteMidiFile(song, tmp("a.mid"), TMidiExportLayout::TracksAsTheyAre);
  TMidiData m;
  m.FileName = tmp("a.mid");
  m.LoadFromFile();
  // A song without tracks still gives one: track 0 carries tempo and meter, and the song's own
  // tracks follow from 1.
  ASSERT_EQ(m.TrackCount(), 1);
  bool tempo = false, meter = false;
  for (int i = 0; i < m.GetTrack(0)->EventCount; ++i) {
    const TMidiEvent* e = m.GetTrack(0)->GetEvent(i);
    const uint8_t* d = e->Payload();
    if (e->MetaType() == 0x51) tempo = d[0] == 0x07 && d[1] == 0xA1 && d[2] == 0x20;  // 500000
    // The file stores the denominator as a power of two, so 8 is written as 3. The 24 is the
    // number of MIDI clocks per metronome click and the 8 the number of 32nd notes in a quarter.
    if (e->MetaType() == 0x58) meter = d[0] == 6 && d[1] == 3 && d[2] == 24 && d[3] == 8;
  }
  EXPECT_TRUE(tempo);
  EXPECT_TRUE(meter);

  WriteMidiFile(song, tmp("b.mid"), TMidiExportLayout::OneTrackPerChannel);
  TMidiData c;
  c.FileName = tmp("b.mid");
  c.LoadFromFile();
  // The tempo track and one for each of the 16 channels, though the song has no tracks at all.
  ASSERT_EQ(c.TrackCount(), 17);
  EXPECT_EQ(c.GetTrack(1)->GetTrackName(), "Channel 1");
  EXPECT_EQ(c.GetTrack(16)->GetTrackName(), "Channel 16");

  // Velocity scale, drum exclusion and the clip start.
  auto tr = std::make_unique<TSongFileTrack>();
  tr->DrumTrack = true;
  tr->TimeAdd = -30;
  tr->Clips.emplace_back();
  auto* n = NewEvent();
  n->EventType = 0x90;
  n->Time = 10;
  n->Data1 = 60;
  n->Data2 = 100;
  n->Length = 50;
  tr->Clips[0].Events->Raw().push_back(n);
  song.Tracks.push_back(std::move(tr));
  song.VelocityScale = 150;
  song.GlobalTranspose = 2;
  song.ExcludeDrumsFromTranspose = true;
  WriteMidiFile(song, tmp("c.mid"), TMidiExportLayout::TracksAsTheyAre);
  TMidiData v;
  v.FileName = tmp("c.mid");
  v.LoadFromFile();
  const TMidiEvent* on = nullptr;
  for (int i = 0; i < v.GetTrack(1)->EventCount; ++i)
    if ((v.GetTrack(1)->GetEvent(i)->Status & 0xF0) == 0x90) on = v.GetTrack(1)->GetEvent(i);
  ASSERT_NE(on, nullptr);
  // Time 10 with a TimeAdd of -30 is -20, before the start of the file, so the note goes to tick
  // 0. A drum track keeps key 60 despite the transpose of 2. Velocity 100 at a scale of 150
  // percent is 150, which is held to 127.
  EXPECT_EQ(on->Time, 0);
  EXPECT_EQ(on->Data[0], 60);
  EXPECT_EQ(on->Data[1], 127);
}

TEST(MidiFileExport, ChannelPressureKeepsItsValue) {
  TTemp tmp;
  // Pressures read from the bytes of a file (format 1, one track): 0x45 and 0x12.
  const std::string bytes("MThd\0\0\0\x06\0\x01\0\x01\0\x60"
                          "MTrk\0\0\0\x0A\0\xD3\x45\x10\xD3\x12\0\xFF\x2F\0",
                          32);
  std::ofstream(tmp("in.mid"), std::ios::binary) << bytes;
  TSongFileData song;
  LoadMidiFile(tmp("in.mid"), song);
  ASSERT_EQ(song.Tracks.size(), 1u);
  TEventList& list = *song.Tracks[0]->Clips.at(0).Events;
  ASSERT_EQ(list.Count(), 2);
  // The second pressure is then edited by hand: the edit clears Data1.
  TEventRecord* edited = list.GetEvent(1);
  // After this edit the value is found in Data2 alone, so the export has to read it from there;
  // Data1 would give 0 in place of 99.
  edited->Data2 = 99;
  ClampEditedEvent(*edited);
  ASSERT_EQ(edited->Data1, 0);

  WriteMidiFile(song, tmp("out.mid"), TMidiExportLayout::TracksAsTheyAre);
  TMidiData m;
  m.FileName = tmp("out.mid");
  m.LoadFromFile();
  // The imported file had a single track, but the export puts its tempo track in front, so the
  // pressures are now in track 1.
  ASSERT_EQ(m.TrackCount(), 2);
  std::vector<int> pressures;
  for (int i = 0; i < m.GetTrack(1)->EventCount; ++i) {
    const TMidiEvent* e = m.GetTrack(1)->GetEvent(i);
    if ((e->Status & 0xF0) == 0xD0) pressures.push_back(e->Data[0]);
  }
  EXPECT_EQ(pressures, (std::vector<int>{0x45, 99}));

  // Import -> export -> import gives the same pressures back.
  TSongFileData again;
  LoadMidiFile(tmp("out.mid"), again);
  TEventList& back = *again.Tracks.at(0)->Clips.at(0).Events;
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.GetEvent(0)->Data2, 0x45);
  EXPECT_EQ(back.GetEvent(1)->Data2, 99);
}

TEST(SongFiles, ImportSaveOpenExportKeepsEveryEvent) {
  ScopedHeadlessUi ui;
  TTemp tmp;
  TSongFileData imported;
  LoadMidiFile(kData + "twotracks.mid", imported);
  // Dump leaves the song's file name out, so the same text is expected of each copy although they
  // are read from different files.
  const std::string original = Dump(imported);

  SaveProjectFile(imported, tmp("song.cmc"), true);
  TSongFileData opened;
  LoadProjectFile(tmp("song.cmc"), opened);
  EXPECT_EQ(Dump(opened), original);

  // The song exported is the one read back from the project, so a loss on either way, through the
  // project or through the MIDI file, shows in the last dump.
  WriteMidiFile(opened, tmp("again.mid"), TMidiExportLayout::TracksAsTheyAre);
  TSongFileData reimported;
  LoadMidiFile(tmp("again.mid"), reimported);
  EXPECT_EQ(Dump(reimported), original);

  // save -> open -> save: the same body, dates aside.
  SaveProjectFile(opened, tmp("song2.cmc"), true);
  EXPECT_EQ(Body(tmp("song.cmc")), Body(tmp("song2.cmc")));
}

// The offline tracks, the audio pool and the rack are held by the song as plain bytes, so they
// must come back exactly as they were put in.
TEST(ProjectFile, KeepsSectionsOfLaterSubsystems) {
  ScopedHeadlessUi ui;
  TTemp tmp;
  TSongFileData song;
  song.Tpqn = 192;
  song.Project.Info[0] = "Title";
  song.Project.Notes = {1, 2, 3};
  // One offline track with one clip, one pool entry, and the rack's bytes.
  TMemoryStream off;
  WriteTag(off, "OffL"), WriteInt16(off, 1), WriteInt32(off, 1);
  WriteTag(off, "OffT"), WriteInt16(off, 1), WriteInt32(off, 7), WriteInt32(off, 1);
  WriteTag(off, "OffC"), WriteInt16(off, 1), WriteInt32(off, 0), WriteInt32(off, 10), WriteInt32(off, 0);
  WriteRawAnsiStr(off, "/x.wav");
  song.Project.OfflineTracks = off.Bytes();
  TMemoryStream pool;
  WriteTag(pool, "SqWv"), WriteInt16(pool, 1), WriteInt32(pool, 1);
  WriteTag(pool, "WAVE"), WriteInt16(pool, 2), WriteInt32(pool, 3), WriteByte(pool, 0);
  WriteRawAnsiStr(pool, "/y.wav");
  song.Project.AudioPool = pool.Bytes();
  song.Project.RackSections = {9, 8, 7, 6, 5};
  SaveProjectFile(song, tmp("p.cmc"), false);
  EXPECT_TRUE(song.FileName.empty());  // the autosave copy does not take the name
  TSongFileData back;
  LoadProjectFile(tmp("p.cmc"), back);
  // 192 is set by hand above, so the value read back has come from the file.
  EXPECT_EQ(back.Tpqn, 192);
  EXPECT_EQ(back.Project.Info[0], "Title");
  EXPECT_EQ(back.Project.Notes, song.Project.Notes);
  EXPECT_EQ(back.Project.OfflineTracks, song.Project.OfflineTracks);
  EXPECT_EQ(back.Project.AudioPool, song.Project.AudioPool);
  EXPECT_EQ(back.Project.RackSections, song.Project.RackSections);
  // Header bytes 20 to 31 stay zero.
  std::vector<uint8_t> body = Body(tmp("p.cmc"));
  for (int i = 20; i < 32; ++i) EXPECT_EQ(body[static_cast<size_t>(i)], 0) << i;
}

TEST(ProjectFile, BadFilesAreRefusedAndTheSongKept) {
  TTemp tmp;
  TSongFileData song;
  LoadMidiFile(kData + "twotracks.mid", song);
  {
    ScopedHeadlessUi ui;
    SaveProjectFile(song, tmp("good.cmc"), false);
  }
  const std::string before = Dump(song);
  std::ifstream f(tmp("good.cmc"), std::ios::binary);
  std::string good((std::istreambuf_iterator<char>(f)), {});
  // The cases below rely on the header's offsets: signature at 0, version at 8, one byte at 12,
  // the packed length at 13 to 16 with its low byte first, and the packed body from 17.
  std::string lying = good;
  lying[16] = '\x7F';  // body length beyond the file (its high byte)
  std::string garbled = good;
  // Starts past the header, so signature, version and length stay right and the damage has to be
  // noticed in the packed data itself.
  for (size_t i = 30; i < garbled.size(); i += 7) garbled[i] = static_cast<char>(garbled[i] ^ 0x5A);
  // A valid zlib stream holding a body cut short.
  std::vector<uint8_t> body;
  {
    TMemoryStream ms;
    WriteProjectBody(ms, song, 0);
    // Taken before packing, so that zlib unpacks the result without complaint and the refusal has
    // to come from the code that reads the body. The full body must have at least 200 bytes.
    body.assign(ms.Bytes().begin(), ms.Bytes().begin() + 200);
  }
  std::vector<uint8_t> packed;
  size_t plen = 0;
  CompressBuffer(body.data(), body.size(), packed, 3, plen);
  // Keeps signature, version and the byte after them, then adds the length of the new packed data,
  // so the header agrees with what follows.
  std::string cut = good.substr(0, 13);
  int32_t n = static_cast<int32_t>(plen);
  cut.append(reinterpret_cast<const char*>(&n), 4);
  cut.append(reinterpret_cast<const char*>(packed.data()), plen);
  // Each file carries one defect, and the message shows which check caught it. With 1.73 in the
  // version field, the reader takes a body in the current layout for one in the old layout.
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {{"signature", "KVRMSYCF" + good.substr(8), "is an invalid cm* file"},
               {"empty", "", "is an invalid cm* file"},
               {"header only", good.substr(0, 15), "truncated"},
               {"lying length", lying, "truncated"},
               {"garbled", garbled, "damaged"},
               {"cut body", cut, ""},
               {"legacy layout expected", good.substr(0, 8) + "1.73" + good.substr(12), "damaged"}};
  for (const auto& c : cases) {
    ScopedHeadlessUi ui;
    std::string name = tmp(std::string(c.name) + ".cmc");
    std::ofstream(name, std::ios::binary) << c.bytes;
    try {
      LoadProjectFile(name, song);
      // Records the failure without leaving the loop, so the song is still compared and the
      // remaining cases still run.
      ADD_FAILURE() << c.name << " loaded";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
    }
    EXPECT_EQ(Dump(song), before) << c.name;
  }
}

TEST(ProjectFile, NewerVersionAsksFirst) {
  TTemp tmp;
  TSongFileData song;
  {
    ScopedHeadlessUi ui;
    SaveProjectFile(song, tmp("v.cmc"), false);
  }
  // Opening for both reading and writing keeps the contents, so only the four version characters
  // at offset 8 are replaced. Opened for writing alone, the file would be emptied.
  std::fstream f(tmp("v.cmc"), std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(8);
  f.write("3.04", 4);
  // Closing writes the change out before the file is loaded below.
  f.close();
  ScopedHeadlessUi ui;
  EXPECT_THROW(LoadProjectFile(tmp("v.cmc"), song), std::exception);  // the headless answer is No
}

namespace {

// Writes one event in the old layout. Each number is preceded by a byte 4 and so takes five bytes;
// seven numbers and the closing zero make 36 bytes.
void OldEvent(TStream& s, std::initializer_list<int32_t> fields) {  // type, time, d1, d2, length, channel, audio id
  for (int32_t v : fields) {
    WriteByte(s, 4);
    WriteInt32(s, v);
  }
  WriteByte(s, 0);  // no data
}

// Writes one track in the old layout. The fields have no tags, so their order and widths are all
// the reader has to go by: one left out or of another width shifts everything after it.
void LegacyTrack(TStream& s, int16_t number, const std::string& name, uint8_t type, int16_t channel1,
                 std::initializer_list<std::initializer_list<int32_t>> events) {
  WriteInt16(s, number);
  // The name's length is written twice, first as 16 bits counting the length byte as well and then
  // as that byte: "  Lead  " gives 9 and 8. A name must therefore stay below 256 bytes.
  WriteInt16(s, static_cast<int16_t>(name.size() + 1));
  WriteByte(s, static_cast<uint8_t>(name.size()));
  s.WriteBuffer(name.data(), name.size());
  WriteByte(s, type);
  WriteInt16(s, 1), WriteInt16(s, 3), WriteInt16(s, 7), WriteInt16(s, channel1);
  WriteInt16(s, 100), WriteInt16(s, 64), WriteInt16(s, 0);
  WriteInt32(s, 0), WriteInt16(s, 0);
  WriteByte(s, 0), WriteByte(s, 0), WriteByte(s, 0), WriteByte(s, 0);
  WriteInt32(s, 0), WriteByte(s, 0), WriteInt16(s, 0);
  for (int i = 0; i < 11; ++i) WriteByte(s, 0);
  // The event count must match the events written, because the track's last fields follow them
  // directly.
  WriteInt32(s, static_cast<int32_t>(events.size()));
  for (const auto& e : events) OldEvent(s, e);
  WriteInt32(s, 2), WriteByte(s, 0), WriteByte(s, 0);
}

// Builds a whole project file in the old layout. Only the version in the header varies, and the
// body is the same for each, so differences in what is loaded come from how the reader treats that
// version.
std::string LegacyFile(const std::string& version) {
  TMemoryStream body;
  // The first byte is the length of the signature that follows it. Byte 10 holds the ticks per
  // quarter note, 96, and the rest of the 136 bytes stay zero.
  uint8_t h[136] = {8, 'K', 'V', 'R', 'M', 'S', 'O', 'N', 'G'};
  h[10] = 96;
  body.WriteBuffer(h, 136);
  for (int i = 0; i < 16; ++i) WriteShortStrToStream(body, i == 0 ? "Old Song" : "");
  WriteAudioStrToStream(body, {});
  TProjectSettings ps;
  InitProjectSettings(ps);
  WriteProjectSettings(body, ps);
  WriteInt32(body, 0);  // no audio repository
  // Two tracks follow, the second of them numbered 0.
  WriteInt32(body, 2);
  LegacyTrack(body, 1, "  Lead  ", 1, 0, {{0x90, 96, 60, 100, 48, 0, 0}, {0xB0, 200, 7, 90, 0, 0, 0}});
  LegacyTrack(body, 0, "gone", 0, 1, {{0x90, 0, 40, 100, 10, 0, 0}});
  WriteInt32(body, 1);
  // Type 81 is a tempo event, here 120 BPM.
  OldEvent(body, {81, 0, 12000, 0, 0, 0, 0});
  WriteInt32(body, 1);
  // One meter entry: bar 1, 3/4, key 0.
  WriteInt32(body, 1), WriteByte(body, 3), WriteByte(body, 4), WriteByte(body, 0);
  for (int i = 0; i < 13; ++i) WriteByte(body, 0);
  WriteInt32(body, 1);
  WriteShortStrToStream(body, "Intro");
  WriteInt32(body, 96);
  for (int i = 0; i < 12; ++i) WriteByte(body, 0);
  WriteInt32(body, 0);  // SysEx banks
  std::vector<uint8_t> packed;
  size_t n = 0;
  CompressBuffer(body.Bytes().data(), body.Bytes().size(), packed, 3, n);
  // The header is not packed. The version must have exactly four characters, since the length is
  // expected at offset 13.
  std::string file = "KVRMSONG" + version + "\x01";
  int32_t len = static_cast<int32_t>(n);
  file.append(reinterpret_cast<const char*>(&len), 4);
  file.append(reinterpret_cast<const char*>(packed.data()), n);
  return file;
}

}  // namespace

TEST(ProjectFile, ReadsTheLegacyLayout) {
  TTemp tmp;
  // The answer is queued before loading. For version 1.01 a Yes raises the notes by an octave,
  // from 60 to 72. The two older versions give a patch of -1 where 1.73 gives 7.
  struct Case {
    const char* version;
    bool answer;
    int key;
    int patch;
  } cases[] = {{"1.73", false, 60, 7}, {"1.50", false, 60, -1}, {"1.01", true, 72, -1}};
  for (const auto& c : cases) {
    ScopedHeadlessUi ui;
    ui->QueueYesNo(c.answer);
    std::string name = tmp(std::string("old") + c.version + ".cmc");
    std::ofstream(name, std::ios::binary) << LegacyFile(c.version);
    TSongFileData song;
    LoadProjectFile(name, song);
    ASSERT_EQ(song.Tracks.size(), 1u) << c.version;  // the track numbered 0 is dropped
    const TSongFileTrack& t = *song.Tracks[0];
    // The spaces around the stored name "  Lead  " are gone.
    EXPECT_EQ(t.Name, "Lead");
    EXPECT_EQ(t.Patch, c.patch) << c.version;
    ASSERT_EQ(t.Clips.size(), 1u);
    // The old layout has no clips. The first event, at tick 96, sets the start of the one clip
    // made, and event times count from there, so that event is now at 0.
    EXPECT_EQ(t.Clips[0].PatternStart, 96);
    EXPECT_EQ(t.Clips[0].Events->GetEvent(0)->Time, 0);
    EXPECT_EQ(t.Clips[0].Events->GetEvent(0)->Data1, c.key) << c.version;
    EXPECT_EQ(song.Tpqn, 96);
    EXPECT_EQ(song.Project.Info[0], "Old Song");
    EXPECT_EQ(song.MeterKeys.GetEntry(0)->Numerator, 3);
    EXPECT_EQ(song.Markers.GetMarker(0)->Name, "Intro");
    EXPECT_EQ(song.Tempos.GetEvent(0)->Data1, 12000);
    // Opened and saved again, it is a current project.
    SaveProjectFile(song, tmp("new.cmc"), true);
    TSongFileData again;
    LoadProjectFile(tmp("new.cmc"), again);
    EXPECT_EQ(Dump(again), Dump(song));
  }
}

// Found by fuzzing: the data entry MSB and LSB of one RPN each imported as an
// event and the export writes each event as a whole RPN, so the RPNs doubled
// with every import and export.
TEST(MidiFileRoundTrip, RpnDataEntryPairImportsAsOneEvent) {
  ScopedHeadlessUi ui;
  TTemp tmp;
  auto rpns = [](const TSongFileData& song) {
    int n = 0;
    for (const auto& t : song.Tracks)
      for (const auto& c : t->Clips)
        for (void* p : c.Events->Raw()) n += static_cast<const TEventRecord*>(p)->EventType == kEventRpn;
    return n;
  };
  TSongFileData first;
  LoadMidiFile(std::string(ZARVO_TEST_DATA) + "/fuzz/rpn-data-entry-pair.mid", first);
  // Without this, a file that gave no such events at all would pass the comparison below as 0
  // equal to 0.
  ASSERT_GT(rpns(first), 0);
  WriteMidiFile(first, tmp("a.mid"), TMidiExportLayout::TracksAsTheyAre);
  TSongFileData second;
  LoadMidiFile(tmp("a.mid"), second);
  EXPECT_EQ(rpns(second), rpns(first));
  // The exports compared are the second and the third. Both come from files this writer made, so
  // from there on another round must change nothing.
  WriteMidiFile(second, tmp("b.mid"), TMidiExportLayout::TracksAsTheyAre);
  TSongFileData third;
  LoadMidiFile(tmp("b.mid"), third);
  WriteMidiFile(third, tmp("c.mid"), TMidiExportLayout::TracksAsTheyAre);
  auto bytes = [](const std::string& f) {
    std::ifstream in(f, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(bytes(tmp("c.mid")), bytes(tmp("b.mid")));
}


// Found by fuzzing: a track whose program came from a change after its first
// note got its program change written after a note at tick 0, or after the
// track name on one export and before it on the next, so the bytes changed
// over import and export. The name leads the track and the program change
// comes before any note at tick 0.
TEST(MidiFileRoundTrip, TrackNameThenProgramLeadTheFirstTick) {
  ScopedHeadlessUi ui;
  TTemp tmp;
  auto bytes = [](const std::string& f) {
    std::ifstream in(f, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  for (const char* name : {"program-after-first-note.mid", "program-beside-note-at-tick-0.rmi"}) {
    std::string in = std::string(ZARVO_TEST_DATA) + "/fuzz/" + name;
    // Each export is the input of the next round, so three rounds show whether the bytes settle.
    for (const char* out : {"a.mid", "b.mid", "c.mid"}) {
      TSongFileData song;
      LoadMidiFile(in, song);
      WriteMidiFile(song, tmp(out), TMidiExportLayout::TracksAsTheyAre);
      in = tmp(out);
    }
    EXPECT_EQ(bytes(tmp("c.mid")), bytes(tmp("b.mid"))) << name;
    TMidiData m;
    m.FileName = tmp("b.mid");
    m.LoadFromFile();
    int programs = 0;
    // Track 0 is skipped, as it carries the tempo and meter and not a track of the song.
    for (int32_t t = 1; t < m.TrackCount(); ++t) {
      const TMidiTrackStream& track = *m.GetTrack(t);
      ASSERT_GT(track.EventCount, 0);
      // Meta type 3 is the track name.
      EXPECT_EQ(track.GetEvent(0)->MetaType(), 3) << name << " track " << t;
      for (int32_t i = 0; i < track.EventCount && track.GetEvent(i)->Time == 0; ++i) {
        const uint8_t kind = track.GetEvent(i)->Status & 0xF0;
        // Meta events, SysEx and controllers may come before the program change, so they are
        // passed over. The first other message at tick 0 is checked and ends the search, and a
        // track with none there is not checked.
        if (track.GetEvent(i)->Status >= 0xF0 || kind == 0xB0) continue;
        EXPECT_EQ(kind, 0xC0) << name << " track " << t << ": the first channel message at tick 0";
        programs += kind == 0xC0;
        break;
      }
    }
    // Makes sure that at least one program change was met; otherwise the loop could pass without
    // having compared anything.
    EXPECT_GT(programs, 0) << name;
  }
}

// Found by fuzzing: the import counted bars of a meter with the exact length
// (4/64 at 120 ticks a quarter: 30 ticks) while the song lays bars out with
// the quarter notes divided first (28 ticks), so a later meter change moved
// with every import and export. The import counts the bars the song lays out.
TEST(MidiFileRoundTrip, MeterChangesAfterAnOddBarLengthKeepTheirBar) {
  ScopedHeadlessUi ui;
  TTemp tmp;
  TSongFileData song;
  song.Tpqn = 120;
  song.MeterKeys.Raw().push_back(new TMeterKeyEntry{1, 4, 64, 0});
  // Bar 31 comes after 30 bars of 28 ticks, at tick 840. Counted with bars of 30 ticks, the same
  // tick would be the start of bar 29.
  song.MeterKeys.Raw().push_back(new TMeterKeyEntry{31, 3, 4, 0});
  // The entries went in through Raw and not through a method of the list, so the change is
  // announced by hand.
  song.MeterKeys.Changed();
  WriteMidiFile(song, tmp("a.mid"), TMidiExportLayout::TracksAsTheyAre);
  TSongFileData back;
  LoadMidiFile(tmp("a.mid"), back);
  ASSERT_EQ(back.MeterKeys.Count(), 2);
  EXPECT_EQ(back.MeterKeys.GetEntry(1)->Bar, 31);
  // Compares the positions in ticks as well, since the bar number alone would not show a
  // difference in the length of the bars before it.
  EXPECT_EQ(back.MeterKeyTicks(), song.MeterKeyTicks());
}
