#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <tuple>
#include <string>

#include "SeqTestSupport.h"
#include "audio/cmpMidiData.h"
#include "arrangement/WholeSequence.h"
#include "engine/ZlibWrappers.h"
#include "sequencer/MidiFileImport.h"
#include "sequencer/SequencerSongFile.h"
#include "sequencer/SongFileCommands.h"
#include "song/Markers.h"
#include "song/MeterKeys.h"

namespace fs = std::filesystem;

namespace {

struct TSequencerSongFileTempDir {
  fs::path Dir = fs::temp_directory_path() / ("zarvo_seqsong_" + std::to_string(::getpid()));
  TSequencerSongFileTempDir() { fs::create_directories(Dir); }
  ~TSequencerSongFileTempDir() { fs::remove_all(Dir); }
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
std::string SequencerSongFileDump(const TSongFileData& d) {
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
  return SequencerSongFileDump(d);
}

TEST(SequencerSongFile, ProjectSaveOpenKeepsTheSong) {
  TSequencerSongFileTempDir dir;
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

// Editing, creation and save time from the body header of a written project file.
struct THeaderTimes {
  double Editing, Creation, Save;
  bool ZeroGap;  // bytes 20..31
};
THeaderTimes ReadHeaderTimes(const std::string& file) {
  std::ifstream f(file, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), {});
  std::vector<uint8_t> body;
  size_t n = 0;
  EXPECT_EQ(DecompressBuffer(b.data() + 17, b.size() - 17, body, n), 0);
  THeaderTimes t{};
  if (n < 136) return t;
  std::memcpy(&t.Editing, body.data() + 32, 8);
  std::memcpy(&t.Creation, body.data() + 40, 8);
  std::memcpy(&t.Save, body.data() + 48, 8);
  t.ZeroGap = std::all_of(body.begin() + 20, body.begin() + 32, [](uint8_t x) { return x == 0; });
  return t;
}

TEST(SequencerSongFile, NewSongTimesAndSummedEditingTime) {
  TSequencerSongFileTempDir dir;
  const double minute = 1.0 / 1440;
  const double before = NowAsDateTime();
  TSongHarness song;
  TSequencer& seq = *song.Seq;
  EXPECT_GE(seq.CreationTime, before);
  EXPECT_LE(seq.CreationTime, NowAsDateTime());
  EXPECT_EQ(seq.OpenTime, seq.CreationTime);
  EXPECT_EQ(seq.SaveTime, seq.CreationTime);
  EXPECT_EQ(seq.EditingTime, 0.0);
  const double created = seq.CreationTime;

  // A first session of half a day, saved for good.
  seq.OpenTime -= 0.5;
  TSongFileData kept;
  const std::string file = dir.Path("times.cmc");
  ASSERT_TRUE(SaveSequencerProjectCommand(seq, kept, file, true));
  THeaderTimes h = ReadHeaderTimes(file);
  EXPECT_NEAR(h.Editing, 0.5, minute);
  EXPECT_EQ(h.Creation, created);
  EXPECT_NEAR(h.Save, NowAsDateTime(), minute);
  EXPECT_TRUE(h.ZeroGap);
  EXPECT_NEAR(seq.EditingTime, 0.5, minute);
  EXPECT_NEAR(seq.OpenTime, NowAsDateTime(), minute);

  // The autosave copy leaves the song's times alone.
  const double editing = seq.EditingTime, opened = seq.OpenTime;
  ASSERT_TRUE(SaveSequencerProjectCommand(seq, kept, dir.Path("copy.cmc"), false));
  EXPECT_EQ(seq.EditingTime, editing);
  EXPECT_EQ(seq.OpenTime, opened);

  // A second session of a quarter day adds to the first.
  TSongHarness other;
  TSongFileData otherKept;
  ASSERT_TRUE(OpenSequencerProjectCommand(file, *other.Seq, otherKept));
  EXPECT_EQ(other.Seq->CreationTime, created);
  EXPECT_NEAR(other.Seq->EditingTime, 0.5, minute);
  EXPECT_NEAR(other.Seq->OpenTime, NowAsDateTime(), minute);
  other.Seq->OpenTime -= 0.25;
  ASSERT_TRUE(SaveSequencerProjectCommand(*other.Seq, otherKept, dir.Path("again.cmc"), true));
  h = ReadHeaderTimes(dir.Path("again.cmc"));
  EXPECT_NEAR(h.Editing, 0.75, minute);
  EXPECT_EQ(h.Creation, created);

  // A new song starts its own times.
  other.Seq->CreationTime = 1.0;
  ASSERT_TRUE(other.Seq->NewSong(false));
  EXPECT_NEAR(other.Seq->CreationTime, NowAsDateTime(), minute);
  EXPECT_EQ(other.Seq->OpenTime, other.Seq->CreationTime);
  EXPECT_EQ(other.Seq->EditingTime, 0.0);
  // So does a song read from a MIDI file.
  TSongFileData fresh;
  EXPECT_NEAR(fresh.Project.CreationTime, NowAsDateTime(), minute);
  EXPECT_EQ(fresh.Project.OpenTime, fresh.Project.CreationTime);
}

TEST(SequencerSongFile, SongFileFormWritesTheArrangementChunk) {
  TSequencerSongFileTempDir dir;
  TSongHarness song;
  FillSong(song);
  TSongFileData form;
  SequencerToSongFileData(*song.Seq, form);
  // Saved with no sequencer's chunk installed.
  SaveProjectFile(form, dir.Path("form.cmc"), true);
  EXPECT_EQ(CurrentSequencer, song.Seq.get());
  EXPECT_EQ(CurrentSongContext(), song.Seq.get());
  std::ifstream f(dir.Path("form.cmc"), std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(f)), {});
  std::vector<uint8_t> body;
  size_t n = 0;
  ASSERT_EQ(DecompressBuffer(file.data() + 17, file.size() - 17, body, n), 0);
  auto at = std::search(body.begin(), body.end(), std::begin("TMst"), std::begin("TMst") + 4);
  ASSERT_NE(at, body.end());
  EXPECT_EQ(at[4] | at[5] << 8, kWholeSequenceVersion);

  // The sequencer reads it as its own.
  TSongHarness other;
  TSongFileData kept;
  ASSERT_TRUE(OpenSequencerProjectCommand(dir.Path("form.cmc"), *other.Seq, kept));
  EXPECT_EQ(Summary(other), Summary(song));
  EXPECT_EQ(other.Ui->Count(HeadlessUiServices::TCallKind::Error), 0u);

  // The song-file form reads what the sequencer wrote, and saves it again byte for byte.
  TSongFileData seqKept;
  ASSERT_TRUE(SaveSequencerProjectCommand(*song.Seq, seqKept, dir.Path("seq.cmc"), true));
  TSongFileData back;
  LoadProjectFile(dir.Path("seq.cmc"), back);
  EXPECT_EQ(SequencerSongFileDump(back), Summary(song));
  TMemoryStream once, twice;
  WriteProjectBody(once, form, 0);
  WriteProjectBody(twice, back, 0);
  EXPECT_EQ(std::vector<uint8_t>(once.Bytes().begin() + 136, once.Bytes().end()),
            std::vector<uint8_t>(twice.Bytes().begin() + 136, twice.Bytes().end()));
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
  TSequencerSongFileTempDir dir;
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
  // The SysEx section ends before the empty sampler, synth and SoundFont sections (8 bytes).
  for (size_t keep : {size_t{100}, tmst + (body.size() - tmst) / 2, body.size() - 8 - 2}) {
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

// A project body (header, sections and the arrangement chunk) of FillSong's song.
std::vector<uint8_t> ProjectBody() {
  TSongHarness source;
  FillSong(source);
  TSongFileData kept;
  SettingsToSongFileData(*source.Seq, kept);
  TScopedSequenceChunk chunk(*source.Seq);
  TMemoryStream m;
  WriteProjectBody(m, kept, 0);
  return m.Bytes();
}

// A damaged chunk tag, and a body that ends where the chunk would start:
// the open fails and the song stays exactly as it was, so a following Save
// writes the same song again.
TEST(SequencerSongFile, FailedOpenKeepsTheSongForTheNextSave) {
  TSequencerSongFileTempDir dir;
  const std::vector<uint8_t> body = ProjectBody();
  const size_t tmst = static_cast<size_t>(
      std::search(body.begin(), body.end(), std::begin("TMst"), std::begin("TMst") + 4) - body.begin());
  ASSERT_LT(tmst, body.size());
  struct TCase {
    const char* Name;
    std::vector<uint8_t> Body;
    size_t Keep;
  };
  std::vector<uint8_t> badTag = body;
  badTag[tmst + 3] = 'X';
  const std::vector<TCase> cases = {{"damaged tag", badTag, badTag.size()}, {"cut before the chunk", body, tmst}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSongHarness song;
    TSequencerTrack* t = song.AddTrack(ttMidi, 1, 0);
    song.AddClip(t, 96, {{0, 70, 100, 10}});
    song.Seq->TrackMaster->SetTimeSelection(0, 384);
    const std::string mine = dir.Path("mine.cmc");
    InstallSequencerSaveHandler(*song.Seq);
    TSongFileData kept;
    ASSERT_TRUE(SaveSequencerProjectCommand(*song.Seq, kept, mine, true));
    song.Seq->Modified = 1;
    const auto before = Tmst(song);
    const std::string summary = Summary(song);
    const int32_t tempo = song.Seq->TempoList->GetEvent(0)->Data1;

    const std::string bad = dir.Path("bad.cmc");
    WriteCutProject(c.Body, c.Keep, bad);
    EXPECT_THROW(OpenSequencerSongFile(bad, *song.Seq, kept), std::exception);
    EXPECT_EQ(Tmst(song), before);
    EXPECT_EQ(Summary(song), summary);
    EXPECT_EQ(song.Seq->TrackMaster->Children.Count(), 1);
    EXPECT_EQ(song.Seq->TempoList->GetEvent(0)->Data1, tempo);
    EXPECT_EQ(song.Seq->Modified, 1);
    EXPECT_EQ(song.Seq->FileName, mine);

    // A plain Save writes the song that is still there.
    ASSERT_TRUE(song.Seq->SaveTo(false));
    TSongHarness other;
    TSongFileData otherKept;
    ASSERT_TRUE(OpenSequencerProjectCommand(mine, *other.Seq, otherKept));
    EXPECT_EQ(Tmst(other), before);
  }
}

TEST(SequencerSongFile, MidiImportExportKeepsTheEvents) {
  TSequencerSongFileTempDir dir;
  const std::string mid = dir.Path("made.mid");
  const std::string csv = std::string(ZARVO_TEST_DATA) + "/midi/twotracks.csv";
  ASSERT_EQ(std::system(("csvmidi '" + csv + "' '" + mid + "'").c_str()), 0) << "csvmidi (package midicsv) is needed";
  TSongFileData direct;
  LoadMidiFile(mid, direct);

  TSongHarness song;
  ImportMidiIntoSequencer(mid, *song.Seq);
  EXPECT_EQ(song.Seq->TPQN, 480);
  EXPECT_EQ(Summary(song), SequencerSongFileDump(direct));
  const std::string back = dir.Path("back.mid");
  ExportSequencerMidi(*song.Seq, back);
  TSongFileData reread;
  LoadMidiFile(back, reread);
  EXPECT_EQ(SequencerSongFileDump(reread), SequencerSongFileDump(direct));

  // A file that is no MIDI file leaves the song as it was.
  const auto before = Tmst(song);
  std::ofstream(dir.Path("junk.mid"), std::ios::binary) << "MThd junk";
  EXPECT_THROW(ImportMidiIntoSequencer(dir.Path("junk.mid"), *song.Seq), std::exception);
  EXPECT_EQ(Tmst(song), before);
  // An empty file is said to be empty; one larger than any MIDI file is refused unread (sparse: no disk is used).
  std::ofstream(dir.Path("empty.mid")).flush();
  std::ofstream(dir.Path("huge.mid"), std::ios::binary) << "MThd";
  std::filesystem::resize_file(dir.Path("huge.mid"), uint64_t{4} << 30);
  for (const auto& [file, said] : {std::pair<const char*, const char*>{"empty.mid", "The file is empty"},
                                   {"huge.mid", "The file is too large for a MIDI file (4294967296 bytes)"}}) {
    TSongFileData read;
    try {
      LoadMidiFile(dir.Path(file), read);
      ADD_FAILURE() << file << " was read";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(said), std::string::npos) << e.what();
    }
  }
}

// One track of overlapping notes whose note-offs fall between later note-ons:
// the import keeps every note, with its length, and orders the events as the
// song lists do (at one time controllers, then note-offs, then note-ons by key).
TEST(SequencerSongFile, DenseOverlappingNotesImportWhole) {
  TSequencerSongFileTempDir dir;
  const std::string mid = dir.Path("dense.mid");
  struct TNote {
    int32_t On, Off, Key, Velocity;
  };
  std::vector<TNote> notes;
  {
    TMidiData m;
    m.AddPortMeta = false;
    m.NewFile();
    m.SetPPQN(96);
    m.FileName = mid;
    m.AddTrack(0);
    m.AddTrack(1);
    TMidiTrackStream& s = *m.GetTrack(1);
    uint32_t rnd = 7;
    auto next = [&] { return (rnd = rnd * 1664525u + 1013904223u) >> 8; };
    std::multimap<int32_t, int32_t> offs;  // time → key
    std::set<int32_t> sounding;
    int32_t time = 0;
    s.BeginUpdate();
    for (int i = 0; i < 3000; ++i) {
      time += static_cast<int32_t>(next() % 25);
      while (!offs.empty() && offs.begin()->first <= time) {
        s.AddShortMessage(offs.begin()->first, 0x82, static_cast<uint8_t>(offs.begin()->second), 0);
        sounding.erase(offs.begin()->second);
        offs.erase(offs.begin());
      }
      int32_t key;
      do key = 24 + static_cast<int32_t>(next() % 72);
      while (sounding.count(key));  // one sounding note per key: every off closes its own note
      const int32_t length = 1 + static_cast<int32_t>(next() % 120);
      const int32_t velocity = 1 + static_cast<int32_t>(next() % 127);
      s.AddShortMessage(time, 0x92, static_cast<uint8_t>(key), static_cast<uint8_t>(velocity));
      offs.emplace(time + length, key);
      sounding.insert(key);
      notes.push_back({time, time + length, key, velocity});
    }
    for (auto& [at, key] : offs) s.AddShortMessage(at, 0x82, static_cast<uint8_t>(key), 0);
    s.EndUpdate();
    m.SaveToFile();
  }
  // (time, rank, key, velocity, length); a note-off sorts before a note-on at the same time.
  using TRow = std::tuple<int32_t, int, int32_t, int32_t, int32_t>;
  std::vector<TRow> expected;
  for (const TNote& n : notes) {
    expected.emplace_back(n.On, 1, n.Key, n.Velocity, n.Off - n.On);
    expected.emplace_back(n.Off, 0, n.Key, 0, 0);
  }
  std::sort(expected.begin(), expected.end());

  TSongHarness song;
  ImportMidiIntoSequencer(mid, *song.Seq);
  ASSERT_EQ(song.Seq->Tracks->Count(), 1);
  TSequencerTrack* t = song.Seq->Tracks->GetTrack(0);
  ASSERT_EQ(t->ClipList.Count(), 1);
  TTrackClip* clip = t->ClipList.GetClip(0);
  ASSERT_TRUE(clip && clip->Pattern);
  std::vector<TRow> got;
  for (int i = 0; i < clip->Pattern->Count(); ++i) {
    const TEventRecord* e = clip->Pattern->GetEvent(i);
    ASSERT_TRUE(e->EventType == 0x90 || e->EventType == 0x80) << e->EventType;
    EXPECT_EQ(e->Channel, 2);
    const bool on = e->EventType == 0x90;
    got.emplace_back(static_cast<int32_t>(clip->PatternStart) + e->Time, on ? 1 : 0, e->Data1, on ? e->Data2 : 0,
                     on ? e->Length : 0);
  }
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], expected[i]) << "event " << i;
  EXPECT_EQ(clip->Pattern->EndTime + clip->PatternStart, std::get<0>(expected.back()));
}

TEST(SequencerSongFile, SaveHandlerAsksForANameWhileUntitled) {
  TSequencerSongFileTempDir dir;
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

// Found by fuzzing: an old-layout project with a loop starting before 0 kept
// the raw range, and saving it in the current layout loaded back another loop.
TEST(SequencerSongFile, LegacyProjectLoopFollowsTheLoopRules) {
  TSequencerSongFileTempDir dir;
  TSongHarness song;
  TSongFileData kept;
  LoadSequencerProject(std::string(ZARVO_TEST_DATA) + "/fuzz/legacy-loop-before-start.cmc", *song.Seq, kept);
  EXPECT_EQ(song.Seq->LoopStart, 0);
  EXPECT_EQ(song.Seq->LoopEnd, song.Seq->TPQN);
  const std::string file = dir.Path("again.cmc");
  SaveSequencerProject(*song.Seq, kept, file, false);
  TSongHarness other;
  TSongFileData otherKept;
  LoadSequencerProject(file, *other.Seq, otherKept);
  EXPECT_EQ(other.Seq->LoopStart, song.Seq->LoopStart);
  EXPECT_EQ(other.Seq->LoopEnd, song.Seq->LoopEnd);
}

// Found by fuzzing: two channel pressures at one tick are equal in the event
// order, and an unstable sort swapped them on every import and export.
TEST(SequencerSongFile, MidiImportExportKeepsEqualEventsInOrder) {
  TSequencerSongFileTempDir dir;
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
