#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "SeqTestSupport.h"
#include "arrangement/WholeSequence.h"
#include "engine/ZlibWrappers.h"
#include "sequencer/MidiFileImport.h"
#include "sequencer/SequencerSongFile.h"
#include "sequencer/SongFileCommands.h"
#include "song/Markers.h"
#include "song/MeterKeys.h"

namespace fs = std::filesystem;

namespace {

struct TTempDir {
  fs::path Dir = fs::temp_directory_path() / ("zarvo_seqsong_" + std::to_string(::getpid()));
  TTempDir() { fs::create_directories(Dir); }
  ~TTempDir() { fs::remove_all(Dir); }
  std::string Path(const std::string& n) const { return (Dir / n).string(); }
};

// Two tracks with notes, a tempo change, 6/8 from bar 2 and a marker.
void FillSong(TSongHarness& h) {
  TSequencerTrack* a = h.AddTrack(ttMidi, 1, 0);
  a->SetName("Lead");
  TSequencerTrack* b = h.AddTrack(ttMidi, 1, 9);
  b->SetName("Drums");
  h.AddClip(a, 0, {{0, 60, 100, 48}, {120, 64, 90, 60}});
  h.AddClip(b, 480, {{0, 36, 110, 30}, {240, 38, 80, 30}});
  h.AddTempo(960, 9000);
  h.Seq->MeterKeys->Add(new TMeterKeyEntry{2, 6, 8, 0});
  h.Seq->MeterKeys->Changed();
  h.Seq->Markers->Add(new TMarkerRecord{"Chorus", 1920});
  h.Seq->LoopStart = 480;
  h.Seq->LoopEnd = 1920;
  h.Seq->InfoTexts[0] = "A title";
}

std::vector<uint8_t> Tmst(TSongHarness& h) {
  TMemoryStream m;
  SaveWholeSequence(*h.Seq->TrackMaster, *h.Seq, m);
  return m.Bytes();
}

// Every event of every track at its song time, beside the summary.
std::string Dump(const TSongFileData& d) {
  std::string out = SongSummary(d);
  for (const auto& t : d.Tracks)
    for (const auto& c : t->Clips)
      for (int i = 0; i < c.Events->Count(); ++i) {
        const TEventRecord* e = c.Events->GetEvent(i);
        out += std::to_string(c.PatternStart + e->Time) + " " + std::to_string(e->EventType) + " " +
               std::to_string(e->Data1) + " " + std::to_string(e->Data2) + " " + std::to_string(e->Length) + "\n";
      }
  return out;
}

std::string Summary(TSongHarness& h) {
  TSongFileData d;
  SequencerToSongFileData(*h.Seq, d);
  return Dump(d);
}

TEST(SequencerSongFile, ProjectSaveOpenKeepsTheSong) {
  TTempDir dir;
  TSongHarness song;
  FillSong(song);
  TSongFileData kept;
  const std::string file = dir.Path("song.cmc");
  ASSERT_TRUE(SaveSequencerProjectCommand(*song.Seq, kept, file, true));
  EXPECT_EQ(song.Seq->FileName, file);

  TSongHarness other;
  TSongFileData otherKept;
  ASSERT_TRUE(OpenSequencerProjectCommand(file, *other.Seq, otherKept));
  EXPECT_EQ(Tmst(other), Tmst(song));
  EXPECT_EQ(Summary(other), Summary(song));
  EXPECT_NE(Summary(other).find("6/8"), std::string::npos) << Summary(other);
  EXPECT_EQ(other.Seq->TrackMaster->Children.Count(), 2);
  EXPECT_EQ(other.Seq->LoopStart, 480);
  EXPECT_EQ(other.Seq->LoopEnd, 1920);
  EXPECT_EQ(other.Seq->InfoTexts[0], "A title");
  EXPECT_EQ(other.Ui->Count(HeadlessUiServices::TCallKind::Error), 0u);

}

// A project file whose valid zlib stream holds the first `keep` bytes of body.
void WriteCutProject(const std::vector<uint8_t>& body, size_t keep, const std::string& file) {
  std::vector<uint8_t> packed;
  size_t plen = 0;
  ASSERT_EQ(CompressBuffer(body.data(), keep, packed, 3, plen), 0);
  std::ofstream f(file, std::ios::binary);
  f.write("KVRMSONG", 8);
  f.write(kProjectFileVersion, 4);
  f.put(1);
  int32_t n = static_cast<int32_t>(plen);
  f.write(reinterpret_cast<const char*>(&n), 4);
  f.write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(plen));
}

TEST(SequencerSongFile, CorruptProjectLeavesTheSong) {
  TTempDir dir;
  TSongHarness source;
  FillSong(source);
  std::vector<uint8_t> body;
  {
    TSongFileData kept;
    SettingsToSongFileData(*source.Seq, kept);
    TScopedSequenceChunk chunk(*source.Seq);
    TMemoryStream m;
    WriteProjectBody(m, kept, 0);
    body = m.Bytes();
  }
  const size_t tmst = static_cast<size_t>(
      std::search(body.begin(), body.end(), std::begin("TMst"), std::begin("TMst") + 4) - body.begin());
  ASSERT_LT(tmst, body.size());

  TSongHarness song;
  TSequencerTrack* t = song.AddTrack(ttMidi, 1, 0);
  song.AddClip(t, 96, {{0, 70, 100, 10}});
  // A non-empty selection: the arrangement's restore turns an empty one into a beat.
  song.Seq->TrackMaster->SetTimeSelection(0, 384);
  song.Seq->FileName = "mine.cmc";
  const auto before = Tmst(song);
  TSongFileData mine;
  mine.Project.Info[1] = "kept";
  // Cut inside the header, inside the arrangement chunk, and in the SysEx
  // section that follows it (the chunk was read by then).
  for (size_t keep : {size_t{100}, tmst + (body.size() - tmst) / 2, body.size() - 2}) {
    const std::string bad = dir.Path("bad" + std::to_string(keep) + ".cmc");
    WriteCutProject(body, keep, bad);
    EXPECT_FALSE(OpenSequencerProjectCommand(bad, *song.Seq, mine)) << keep;
    EXPECT_EQ(Tmst(song), before) << keep;
    EXPECT_EQ(song.Seq->FileName, "mine.cmc");
    EXPECT_EQ(mine.Project.Info[1], "kept");
    const auto errors = song.Ui->Texts(HeadlessUiServices::TCallKind::Error);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find(bad), std::string::npos) << errors.back();
  }
}

TEST(SequencerSongFile, MidiImportExportKeepsTheEvents) {
  TTempDir dir;
  const std::string mid = dir.Path("made.mid");
  const std::string csv = std::string(ZARVO_TEST_DATA) + "/midi/twotracks.csv";
  ASSERT_EQ(std::system(("csvmidi '" + csv + "' '" + mid + "'").c_str()), 0) << "csvmidi (package midicsv) is needed";
  TSongFileData direct;
  LoadMidiFile(mid, direct);

  TSongHarness song;
  ImportMidiIntoSequencer(mid, *song.Seq);
  EXPECT_EQ(song.Seq->TPQN, 480);
  EXPECT_EQ(Summary(song), Dump(direct));
  const std::string back = dir.Path("back.mid");
  ExportSequencerMidi(*song.Seq, back);
  TSongFileData reread;
  LoadMidiFile(back, reread);
  EXPECT_EQ(Dump(reread), Dump(direct));

  // A file that is no MIDI file leaves the song as it was.
  const auto before = Tmst(song);
  std::ofstream(dir.Path("junk.mid"), std::ios::binary) << "MThd junk";
  EXPECT_THROW(ImportMidiIntoSequencer(dir.Path("junk.mid"), *song.Seq), std::exception);
  EXPECT_EQ(Tmst(song), before);
}

TEST(SequencerSongFile, SaveHandlerAsksForANameWhileUntitled) {
  TTempDir dir;
  TSongHarness song;
  FillSong(song);
  InstallSequencerSaveHandler(*song.Seq);
  song.Seq->Untitled = 1;
  song.Ui->QueueText(dir.Path("named"));
  ASSERT_TRUE(song.Seq->SaveTo(false));
  EXPECT_TRUE(fs::exists(dir.Path("named.cmc")));
  EXPECT_EQ(song.Seq->Untitled, 0);
  EXPECT_EQ(song.Seq->Modified, 0);
}

}  // namespace

// Found by fuzzing: a header TPQN above 32767 was read, turned negative in
// the song and then the song could not be saved.
TEST(SequencerSongFile, ProjectWithTpqnBeyondSixteenBitsIsRefused) {
  TSongHarness song;
  FillSong(song);
  const auto before = Tmst(song);
  TSongFileData kept;
  EXPECT_THROW(LoadSequencerProject(std::string(ZARVO_TEST_DATA) + "/fuzz/tpqn-beyond-16-bits.cmc", *song.Seq, kept),
               std::exception);
  EXPECT_EQ(song.Seq->TPQN, 120);
  EXPECT_EQ(Tmst(song), before);
}

// Found by fuzzing: two channel pressures at one tick are equal in the event
// order, and an unstable sort swapped them on every import and export.
TEST(SequencerSongFile, MidiImportExportKeepsEqualEventsInOrder) {
  TTempDir dir;
  auto bytes = [](const std::string& f) {
    std::ifstream in(f, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  std::string from = std::string(ZARVO_TEST_DATA) + "/fuzz/channel-pressure-same-tick.mid";
  for (const char* name : {"a.mid", "b.mid", "c.mid"}) {
    TSongHarness song;
    ImportMidiIntoSequencer(from, *song.Seq);
    from = dir.Path(name);
    ExportSequencerMidi(*song.Seq, from);
  }
  EXPECT_EQ(bytes(dir.Path("c.mid")), bytes(dir.Path("b.mid")));
}
