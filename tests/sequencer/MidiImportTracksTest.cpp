// How the import lays MIDI tracks out and closes notes, on small files made here.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "base/UiServices.h"
#include "audio/cmpMidiData.h"
#include "sequencer/MidiFileExport.h"
#include "sequencer/MidiFileImport.h"

namespace fs = std::filesystem;

namespace {

// Scratch directory made on construction and removed with its contents on destruction, so it must
// outlive each use of its files. The process id in the name keeps test processes running side by
// side apart.
struct TMidiImportTracksTemp {
  fs::path Dir = fs::temp_directory_path() / ("zarvo_midi_tracks_" + std::to_string(::getpid()));
  TMidiImportTracksTemp() { fs::create_directories(Dir); }
  ~TMidiImportTracksTemp() { fs::remove_all(Dir); }
  std::string operator()(const std::string& n) const { return (Dir / n).string(); }
};

// One message at an absolute tick.
struct TMsg {
  // Counted from the start of the track. Track writes the distance from the message before, so a
  // list must be in ascending order; a step backwards would wrap to a huge delta.
  int32_t Tick;
  std::vector<uint8_t> Bytes;
};

// Writes the low n bytes of v, highest first, as MIDI files order their numbers: Be(96, 2) gives
// 00 60.
std::string Be(uint32_t v, int n) {
  std::string s;
  for (int i = n - 1; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// Variable-length number: seven bits a byte, highest group first, the top bit set on all bytes but
// the last. For 192 the last byte is 0x40 and the remaining 1 goes in front as 0x81, giving 81 40;
// zero still gives one byte.
std::string VarLen(uint32_t v) {
  std::string s(1, static_cast<char>(v & 0x7F));
  while (v >>= 7) s.insert(s.begin(), static_cast<char>(0x80 | (v & 0x7F)));
  return s;
}

std::string Track(const std::vector<TMsg>& msgs) {
  std::string body;
  int32_t at = 0;
  for (const auto& m : msgs) {
    body += VarLen(static_cast<uint32_t>(m.Tick - at));
    body.append(m.Bytes.begin(), m.Bytes.end());
    at = m.Tick;
  }
  // End-of-track event after a zero delta. The literal starts with a zero byte, so without the
  // explicit length it would add nothing. It joins the body before the size is taken, as the chunk
  // length must count it.
  body += std::string("\0\xFF\x2F\0", 4);
  return "MTrk" + Be(static_cast<uint32_t>(body.size()), 4) + body;
}

std::string Smf(int format, const std::vector<std::string>& tracks) {
  // The header's six bytes are the format, the track count and 96 ticks per quarter note.
  std::string s = "MThd" + Be(6, 4) + Be(static_cast<uint32_t>(format), 2) +
                  Be(static_cast<uint32_t>(tracks.size()), 2) + Be(96, 2);
  for (const auto& t : tracks) s += t;
  return s;
}

std::string Write(const TMidiImportTracksTemp& tmp, const std::string& name, const std::string& bytes) {
  // The unnamed stream closes at the end of this statement, so the bytes are written out before a
  // reader gets the path. A file of the same name is overwritten.
  std::ofstream(tmp(name), std::ios::binary) << bytes;
  return tmp(name);
}

// Track name meta event at tick 0. The length is one plain byte, so the text must stay under 128
// bytes.
TMsg Name(const std::string& text) {
  std::vector<uint8_t> b{0xFF, 0x03, static_cast<uint8_t>(text.size())};
  b.insert(b.end(), text.begin(), text.end());
  return {0, b};
}

// Note-ons of a track: channel, key, tick, length.
std::vector<std::vector<int>> MidiImportTracksNotes(const TSongFileTrack& t) {
  std::vector<std::vector<int>> out;
  for (const auto& c : t.Clips)
    for (void* p : c.Events->Raw()) {
      auto* e = static_cast<const TEventRecord*>(p);
      // Event times count from the start of their clip; adding the clip's position gives song
      // ticks.
      if (e->EventType == 0x90) out.push_back({e->Channel, e->Data1, c.PatternStart + e->Time, e->Length});
    }
  return out;
}

}  // namespace

// A format-1 track whose notes use channels 1 and 10 became one track on
// channel 1, and playback and export put the drums on channel 1 too.
TEST(MidiFileImport, TrackOfSeveralChannelsSplitsByChannelAndKeepsThemOverExport) {
  ScopedHeadlessUi ui;
  TMidiImportTracksTemp tmp;
  // Tempo only: 0x07A120 is 500000 microseconds a quarter note. With no notes it gets no song
  // track, so three file tracks still give three after the mixed one splits in two.
  const std::string conductor = Track({{0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}}});
  const std::string mixed = Track({Name("Band"),
                                   {0, {0xC0, 5}},
                                   {0, {0x90, 60, 100}},
                                   {0, {0x99, 36, 110}},
                                   {48, {0x89, 36, 0}},
                                   {96, {0x80, 60, 0}},
                                   {96, {0x99, 38, 90}},
                                   {144, {0x89, 38, 0}}});
  const std::string single = Track({Name("Bass"), {0, {0x92, 40, 80}}, {96, {0x82, 40, 0}}});
  TSongFileData song;
  LoadMidiFile(Write(tmp, "mixed.mid", Smf(1, {conductor, mixed, single})), song);

  ASSERT_EQ(song.Tracks.size(), 3u);
  const TSongFileTrack &piano = *song.Tracks[0], &drums = *song.Tracks[1], &bass = *song.Tracks[2];
  EXPECT_EQ(piano.Name, "Band (Channel 1)");
  EXPECT_EQ(piano.MIDIChannel, 0);
  EXPECT_EQ(piano.Patch, 5);
  EXPECT_FALSE(piano.DrumTrack);
  EXPECT_EQ(MidiImportTracksNotes(piano), (std::vector<std::vector<int>>{{0, 60, 0, 96}}));
  EXPECT_EQ(drums.Name, "Band (Channel 10)");
  EXPECT_EQ(drums.MIDIChannel, 9);
  // The program change went to channel 1 alone, so its 5 must not reach the drum half.
  EXPECT_EQ(drums.Patch, 0);
  EXPECT_TRUE(drums.DrumTrack);
  EXPECT_EQ(MidiImportTracksNotes(drums), (std::vector<std::vector<int>>{{9, 36, 0, 48}, {9, 38, 96, 48}}));
  EXPECT_EQ(bass.Name, "Bass");  // a track of one channel stays whole
  EXPECT_EQ(bass.MIDIChannel, 2);

  // Exported and imported again: every note on its channel, the same song, the same bytes.
  WriteMidiFile(song, tmp("a.mid"), TMidiExportLayout::TracksAsTheyAre);
  // Reads the exported events without the importer, so the channels are checked in the status
  // bytes themselves.
  TMidiData m;
  m.FileName = tmp("a.mid");
  m.LoadFromFile();
  std::vector<std::pair<int, int>> noteOns;  // status, key
  for (int32_t t = 1; t < m.TrackCount(); ++t)
    for (int32_t i = 0; i < m.GetTrack(t)->EventCount; ++i) {
      const TMidiEvent& e = *m.GetTrack(t)->GetEvent(i);
      if ((e.Status & 0xF0) == 0x90 && e.Data[1] > 0) noteOns.emplace_back(e.Status, e.Data[0]);
    }
  EXPECT_EQ(noteOns, (std::vector<std::pair<int, int>>{{0x90, 60}, {0x99, 36}, {0x99, 38}, {0x92, 40}}));
  TSongFileData again;
  LoadMidiFile(tmp("a.mid"), again);
  ASSERT_EQ(again.Tracks.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(again.Tracks[i]->Name, song.Tracks[i]->Name);
    EXPECT_EQ(again.Tracks[i]->MIDIChannel, song.Tracks[i]->MIDIChannel);
    EXPECT_EQ(MidiImportTracksNotes(*again.Tracks[i]), MidiImportTracksNotes(*song.Tracks[i])) << i;
  }
  WriteMidiFile(again, tmp("b.mid"), TMidiExportLayout::TracksAsTheyAre);
  auto bytes = [](const std::string& f) {
    std::ifstream in(f, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(bytes(tmp("b.mid")), bytes(tmp("a.mid")));
}

// A note-off closes the oldest open note of its key, one begun at the same
// tick too: before, a same-tick pair stayed open and took a later note's end.
TEST(MidiFileImport, NoteOffClosesTheOldestOpenNoteOfItsKey) {
  TMidiImportTracksTemp tmp;
  struct Case {
    const char* name;
    std::vector<TMsg> msgs;
    // A pair on one tick gets length 1. With overlapping notes the off at 20 ends the note from 0
    // and the off at 30 the one from 10, 20 ticks each; closing the newest first would give 30 and
    // 10.
    std::vector<std::vector<int>> notes;  // channel, key, tick, length
  } cases[] = {
      {"same-tick pair, then a note",
       {{0, {0x99, 36, 100}}, {0, {0x89, 36, 0}}, {96, {0x99, 36, 100}}, {192, {0x89, 36, 0}}},
       {{9, 36, 0, 1}, {9, 36, 96, 96}}},
      {"same-tick pair by velocity 0",
       {{0, {0x99, 36, 100}}, {0, {0x99, 36, 0}}, {96, {0x99, 36, 100}}, {96, {0x99, 36, 0}}},
       {{9, 36, 0, 1}, {9, 36, 96, 1}}},
      {"overlapping notes of a key",
       {{0, {0x90, 60, 100}}, {10, {0x90, 60, 100}}, {20, {0x80, 60, 0}}, {30, {0x80, 60, 0}}},
       {{0, 60, 0, 20}, {0, 60, 10, 20}}},
      {"note-off before the next note at its tick",
       {{0, {0x90, 60, 100}}, {96, {0x80, 60, 0}}, {96, {0x90, 60, 100}}, {192, {0x80, 60, 0}}},
       {{0, 60, 0, 96}, {0, 60, 96, 96}}},
      {"other keys untouched, stray note-off ignored",
       {{0, {0x80, 61, 0}}, {0, {0x90, 60, 100}}, {0, {0x90, 62, 100}}, {5, {0x80, 62, 0}}, {50, {0x80, 60, 0}}},
       {{0, 60, 0, 50}, {0, 62, 0, 5}}},
  };
  for (const auto& c : cases) {
    TSongFileData song;
    LoadMidiFile(Write(tmp, "notes.mid", Smf(1, {Track({}), Track(c.msgs)})), song);
    // The empty first track must add no song track, so Tracks[0] below is the one with the notes.
    ASSERT_EQ(song.Tracks.size(), 1u) << c.name;
    EXPECT_EQ(MidiImportTracksNotes(*song.Tracks[0]), c.notes) << c.name;
  }
}
