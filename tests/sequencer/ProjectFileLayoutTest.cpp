#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SeqTestSupport.h"
#include "arrangement/EditGuard.h"
#include "arrangement/FrozenTrack.h"
#include "arrangement/WholeSequence.h"
#include "engine/ZlibWrappers.h"
#include "sequencer/SequencerSongFile.h"
#include "song/xsStreamUtils.h"

namespace fs = std::filesystem;

namespace {

struct TProjectFileLayoutTempDir {
  fs::path Dir = fs::temp_directory_path() / ("zarvo_layout_" + std::to_string(::getpid()));
  TProjectFileLayoutTempDir() { fs::create_directories(Dir); }
  ~TProjectFileLayoutTempDir() { fs::remove_all(Dir); }
  std::string Path(const std::string& n) const { return (Dir / n).string(); }
};

std::vector<uint8_t> ReadFile(const std::string& file) {
  std::ifstream f(file, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), {});
}

std::vector<uint8_t> BodyOf(const std::string& file) {
  std::vector<uint8_t> b = ReadFile(file);
  std::vector<uint8_t> body;
  size_t n = 0;
  EXPECT_EQ(DecompressBuffer(b.data() + 17, b.size() - 17, body, n), 0);
  body.resize(n);
  return body;
}

// A project file of the given version around a body.
void ProjectFileLayoutWriteProject(const std::vector<uint8_t>& body, const std::string& version, const std::string& file) {
  std::vector<uint8_t> packed;
  size_t plen = 0;
  ASSERT_EQ(CompressBuffer(body.data(), body.size(), packed, 3, plen), 0);
  std::ofstream f(file, std::ios::binary);
  f.write("KVRMSONG", 8);
  f.write(version.data(), 4);
  f.put(1);
  int32_t n = static_cast<int32_t>(plen);
  f.write(reinterpret_cast<const char*>(&n), 4);
  f.write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(plen));
}

size_t Find(const std::vector<uint8_t>& body, const char* tag, size_t from = 0) {
  auto at = std::search(body.begin() + static_cast<long>(from), body.end(), tag, tag + 4);
  return static_cast<size_t>(at - body.begin());
}

void Put32(std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }

// A sequencer's project body with one MIDI track.
std::vector<uint8_t> SavedBody(TProjectFileLayoutTempDir& dir) {
  TSongHarness song;
  TSequencerTrack* t = song.AddTrack(ttMidi, 1, 0);
  song.AddClip(t, 96, {{0, 60, 100, 10}});
  TSongFileData kept;
  SaveSequencerProject(*song.Seq, kept, dir.Path("saved.cmc"), true);
  return BodyOf(dir.Path("saved.cmc"));
}

}  // namespace

// The loop after an open is the arrangement chunk's selection: ordered, and an
// empty one a quarter note long, whatever the body header holds.
TEST(ProjectFileLayout, LoopIsTheChunksSelection) {
  TProjectFileLayoutTempDir dir;
  const std::vector<uint8_t> saved = SavedBody(dir);
  const size_t tmst = Find(saved, "TMst");
  ASSERT_LT(tmst, saved.size());
  // Selection start and end follow tag, version, two snaps, two bytes, zoom and scroll.
  const size_t selection = tmst + 4 + 2 + 4 + 4 + 1 + 1 + 16;
  struct TCase {
    int32_t From, To, WantFrom, WantLength;  // length in quarter notes when WantLength < 0
  } cases[] = {{1920, 480, 480, 1440}, {480, 480, 480, -1}, {0, 960, 0, 960}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.From) + ".." + std::to_string(c.To));
    std::vector<uint8_t> body = saved;
    Put32(body, 12, c.From);
    Put32(body, 16, c.To);
    Put32(body, selection, c.From);
    Put32(body, selection + 4, c.To);
    ProjectFileLayoutWriteProject(body, "3.03", dir.Path("loop.cmc"));
    TSongHarness other;
    TSongFileData kept;
    ASSERT_TRUE(OpenSequencerProjectCommand(dir.Path("loop.cmc"), *other.Seq, kept));
    EXPECT_EQ(other.Seq->LoopStart, c.WantFrom);
    EXPECT_EQ(other.Seq->LoopEnd - other.Seq->LoopStart, c.WantLength < 0 ? other.Seq->TPQN : c.WantLength);
  }
}

namespace {

// Every clip of the song in tree order.
std::vector<TTrackClip*> AllClips(TSequencer& seq) {
  std::vector<TTrackClip*> out;
  for (int i = 0; i < seq.Tracks->Count(); ++i) {
    TSequencerTrack* t = seq.Tracks->GetTrack(i);
    for (int c = 0; c < t->ClipList.Count(); ++c) out.push_back(t->ClipList.GetClip(c));
  }
  return out;
}

}  // namespace

// Two clips stored under one id: from version 2.00 on the second gets a new
// id and the first keeps it; older files renew every id.
TEST(ProjectFileLayout, ClipIdsAreRenewedOnOpen) {
  TProjectFileLayoutTempDir dir;
  std::vector<uint8_t> body;
  {
    TSongHarness song;
    TSequencerTrack* a = song.AddTrack(ttMidi, 1, 0);
    TSequencerTrack* b = song.AddTrack(ttMidi, 1, 1);
    song.AddClip(a, 0, {{0, 60, 100, 10}})->ClipId = 5;
    song.AddClip(b, 0, {{0, 62, 100, 10}})->ClipId = 5;
    song.AddClip(b, 480, {{0, 64, 100, 10}})->ClipId = 9;
    TSongFileData kept;
    SaveSequencerProject(*song.Seq, kept, dir.Path("ids.cmc"), true);
    body = BodyOf(dir.Path("ids.cmc"));
  }
  for (const std::string version : {"3.03", "2.00", "1.99"}) {
    SCOPED_TRACE(version);
    ProjectFileLayoutWriteProject(body, version, dir.Path("ids" + version + ".cmc"));
    TSongHarness other;
    TSongFileData kept;
    ASSERT_TRUE(OpenSequencerProjectCommand(dir.Path("ids" + version + ".cmc"), *other.Seq, kept));
    std::vector<TTrackClip*> clips = AllClips(*other.Seq);
    ASSERT_EQ(clips.size(), 3u);
    std::vector<int32_t> ids;
    for (TTrackClip* c : clips) {
      EXPECT_EQ(other.Seq->TrackMaster->GetClipById(c->ClipId), c);
      ids.push_back(c->ClipId);
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
    const int kept5 = static_cast<int>(std::count(ids.begin(), ids.end(), 5));
    const int kept9 = static_cast<int>(std::count(ids.begin(), ids.end(), 9));
    if (version >= "2.00") {
      EXPECT_EQ(kept5, 1);
      EXPECT_EQ(kept9, 1);
    } else {
      EXPECT_EQ(kept5 + kept9, 0);
    }
  }
}

namespace {

// Walks a body through its sections in their order; returns where the walk ended.
size_t WalkSections(const std::vector<uint8_t>& body) {
  TMemoryStream s(body);
  s.SetPosition(136);
  std::string info;
  for (int i = 0; i < 16; ++i) ReadShortStrFromStream(s, info);
  std::vector<uint8_t> notes;
  ReadByteArray(s, notes);
  TProjectSettings settings;
  ReadProjectSettings(s, settings);
  TOfflineTracks frozen;
  EXPECT_GT(frozen.LoadFromStream(s), 0) << "OffL";
  EXPECT_TRUE(ReadTag(s, "SqWv"));
  ReadInt16(s);
  EXPECT_EQ(ReadInt32(s), 0);  // no pool entry
  {
    TSongHarness scratch;
    EXPECT_GT(LoadWholeSequence(*scratch.Seq->TrackMaster, *scratch.Seq, s), 0) << "TMst";
  }
  TSysXBanks banks;
  EXPECT_GT(banks.LoadFromStream(s), 0) << "SYSx";
  EXPECT_EQ(ReadInt16(s), 0);  // sampler banks
  EXPECT_EQ(ReadInt16(s), 0);  // synth card records
  EXPECT_EQ(ReadInt32(s), 0);  // SoundFont slots
  return static_cast<size_t>(s.GetPosition());
}

std::vector<uint8_t> WithoutTimes(std::vector<uint8_t> body) {
  std::fill(body.begin() + 32, body.begin() + 56, 0);
  return body;
}

}  // namespace

// A song made here ends its body with the sampler, synth and SoundFont
// sections in their empty forms; reopened and saved it is the same file.
TEST(ProjectFileLayout, NewSongHasEverySection) {
  TProjectFileLayoutTempDir dir;
  TSongHarness song;
  ASSERT_TRUE(song.Seq->NewSong(false));
  TSongFileData kept;
  SaveSequencerProject(*song.Seq, kept, dir.Path("new.cmc"), true);
  const std::vector<uint8_t> first = BodyOf(dir.Path("new.cmc"));
  EXPECT_EQ(WalkSections(first), first.size());
  const std::vector<uint8_t> tail(first.end() - 8, first.end());
  EXPECT_EQ(tail, std::vector<uint8_t>(8, 0));

  TSongHarness other;
  TSongFileData otherKept;
  ASSERT_TRUE(OpenSequencerProjectCommand(dir.Path("new.cmc"), *other.Seq, otherKept));
  SaveSequencerProject(*other.Seq, otherKept, dir.Path("again.cmc"), true);
  const std::vector<uint8_t> second = BodyOf(dir.Path("again.cmc"));
  EXPECT_EQ(WithoutTimes(second), WithoutTimes(first));
  EXPECT_EQ(WalkSections(second), second.size());

  // The song-file form writes the same sections.
  TSongFileData form;
  TMemoryStream m;
  WriteProjectBody(m, form, 0);
  EXPECT_EQ(WalkSections(m.Bytes()), m.Bytes().size());
}

// A track's link to its frozen track is resolved through the frozen tracks
// read before the arrangement, and written back on the next save.
TEST(ProjectFileLayout, FrozenTrackLinksSurviveOpenAndSave) {
  TProjectFileLayoutTempDir dir;
  TMemoryStream off;
  {
    TOfflineTracks store;
    store.AddTrack()->Id = 7;
    store.SaveToStream(off);
  }
  TSongFileData kept;
  kept.Project.OfflineTracks = off.Bytes();
  std::vector<uint8_t> firstTmst;
  {
    TSongHarness song;
    TSequencerTrack* frozen = song.AddTrack(ttMidi, 1, 0);
    TSequencerTrack* dangling = song.AddTrack(ttMidi, 1, 1);
    frozen->SetName("frozen");
    dangling->SetName("dangling");
    frozen->OfflineTrackId = 7;
    dangling->OfflineTrackId = 8;  // no such frozen track
    SaveSequencerProject(*song.Seq, kept, dir.Path("frozen.cmc"), true);
  }
  auto check = [&](TSequencer& seq, TSongFileData& k) {
    ASSERT_TRUE(k.Project.Frozen);
    for (int i = 0; i < seq.Tracks->Count(); ++i) {
      TSequencerTrack* t = seq.Tracks->GetTrack(i);
      if (t->Name == "frozen") {
        EXPECT_EQ(t->OfflineTrackId, 7);
        EXPECT_EQ(t->OfflineTrack, k.Project.Frozen->FindById(7));
        EXPECT_NE(t->OfflineTrack, nullptr);
      } else {
        EXPECT_EQ(t->OfflineTrackId, -1);
        EXPECT_EQ(t->OfflineTrack, nullptr);
      }
    }
    EXPECT_TRUE(seq.Tracks->AnyFrozen());
  };
  TSongHarness other;
  TSongFileData otherKept;
  ASSERT_TRUE(OpenSequencerProjectCommand(dir.Path("frozen.cmc"), *other.Seq, otherKept));
  ASSERT_EQ(other.Seq->Tracks->Count(), 2);
  check(*other.Seq, otherKept);
  SaveSequencerProject(*other.Seq, otherKept, dir.Path("again.cmc"), true);
  TSongHarness third;
  TSongFileData thirdKept;
  ASSERT_TRUE(OpenSequencerProjectCommand(dir.Path("again.cmc"), *third.Seq, thirdKept));
  check(*third.Seq, thirdKept);

  // An undo step that reads the whole song back links the tracks again.
  TUndoRedo* step = third.Seq->EditGuard->BeginUndo("Transpose", ukWholeSong);
  ASSERT_NE(step, nullptr);
  third.Seq->Tracks->GetTrack(0)->SetTranspose(3);
  third.Seq->EditGuard->EndUndo(step);
  ASSERT_TRUE(third.Seq->Undo());
  check(*third.Seq, thirdKept);
  ASSERT_TRUE(third.Seq->Redo());
  check(*third.Seq, thirdKept);
}

namespace {

// The body header, info strings, notes and project settings, by hand.
void WriteBodyStart(TStream& s, uint16_t tpqn) {
  uint8_t h[136] = {8, 'K', 'V', 'R', 'M', 'S', 'O', 'N', 'G'};
  std::memcpy(h + 10, &tpqn, 2);
  s.WriteBuffer(h, 136);
  for (int i = 0; i < 16; ++i) WriteShortStrToStream(s, i == 0 ? "By hand" : "");
  WriteAudioStrToStream(s, {});
  TProjectSettings ps;
  InitProjectSettings(ps);
  WriteProjectSettings(s, ps);
}

struct TLegacyTrack {
  int16_t Number;
  std::string Name;
  uint8_t Type;
  int16_t Port, Bank, Patch, Channel1, Volume, Pan, Transpose;
  int32_t TimeAdd;
  int16_t VelAdd;
  uint8_t Mute, Solo, Drum;
  int32_t InPort;
  uint8_t Record;
  int16_t InChannel;
  int32_t NoteTime;
};

void WriteLegacyTrack(TStream& s, const TLegacyTrack& t) {
  WriteInt16(s, t.Number);
  WriteInt16(s, static_cast<int16_t>(t.Name.size() + 1));
  WriteByte(s, static_cast<uint8_t>(t.Name.size()));
  s.WriteBuffer(t.Name.data(), t.Name.size());
  WriteByte(s, t.Type);
  for (int16_t v : {t.Port, t.Bank, t.Patch, t.Channel1, t.Volume, t.Pan, t.Transpose}) WriteInt16(s, v);
  WriteInt32(s, t.TimeAdd);
  WriteInt16(s, t.VelAdd);
  for (uint8_t v : {t.Mute, t.Solo, t.Drum, uint8_t{0}}) WriteByte(s, v);
  WriteInt32(s, t.InPort);
  WriteByte(s, t.Record);
  WriteInt16(s, t.InChannel);
  for (int i = 0; i < 11; ++i) WriteByte(s, 0);
  WriteInt32(s, 1);  // one note in the packed old form: type, time, key, velocity, length, channel, audio id
  for (int32_t v : {0x90, t.NoteTime, 60, 100, 24, 0, 0}) {
    WriteByte(s, 4);
    WriteInt32(s, v);
  }
  WriteByte(s, 0);
  WriteInt32(s, 0);  // no unused bytes
}

std::vector<uint8_t> LegacyBody(const std::vector<TLegacyTrack>& tracks) {
  TMemoryStream s;
  WriteBodyStart(s, 96);
  WriteInt32(s, 0);  // no audio repository
  WriteInt32(s, static_cast<int32_t>(tracks.size()));
  for (const TLegacyTrack& t : tracks) WriteLegacyTrack(s, t);
  WriteInt32(s, 0);  // tempo events
  WriteInt32(s, 0);  // meter/keys
  WriteInt32(s, 0);  // markers
  WriteInt32(s, 0);  // SysEx banks
  for (int i = 0; i < 8; ++i) WriteByte(s, 0);  // empty sampler, synth and SoundFont sections
  return s.Bytes();
}

}  // namespace

// The old layout keeps every field of its track records: volume and pan, the
// synth type, and the MIDI input settings (zeroed only up to version 1.11);
// synth tracks before 1.56 lose bank and program;
// the tracks go into one new folder under the root, in the file's order.
TEST(ProjectFileLayout, LegacyTracksKeepTheirFields) {
  TProjectFileLayoutTempDir dir;
  const std::vector<TLegacyTrack> tracks = {
      {1, "Synth", 1, 5, 2, 7, 3, 90, 30, -2, 12, 4, 0, 1, 0, 3, 1, 6, 48},
      {2, "Port", 0, 2, 0, 9, 10, 110, 100, 0, 0, 0, 1, 0, 1, 7, 0, 2, 0}};
  const std::vector<uint8_t> body = LegacyBody(tracks);
  for (const std::string version : {"1.73", "1.12", "1.11"}) {
    SCOPED_TRACE(version);
    const bool inputsKept = version != "1.11";
    const std::string file = dir.Path("old" + version + ".cmc");
    ProjectFileLayoutWriteProject(body, version, file);
    TSongHarness song;
    TSongFileData kept;
    ASSERT_TRUE(OpenSequencerProjectCommand(file, *song.Seq, kept));
    TTrackMaster& m = *song.Seq->TrackMaster;
    ASSERT_EQ(m.Children.Count(), 1);
    auto* folder = dynamic_cast<TTrackFolder*>(m.GetChild(0));
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(folder->Children.Count(), 2);
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      const TLegacyTrack& want = tracks[static_cast<size_t>(i)];
      auto* t = dynamic_cast<TSequencerTrack*>(folder->GetChild(i));
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->Name, want.Name);
      EXPECT_EQ(t->TrackType, want.Type);
      EXPECT_EQ(t->Port, want.Port);
      // Synth tracks before 1.56 stored no program.
      const bool oldSynth = version < "1.56" && want.Type == 1;
      EXPECT_EQ(t->Bank, oldSynth ? -1 : want.Bank);
      EXPECT_EQ(t->Patch, oldSynth ? -1 : want.Patch);
      EXPECT_EQ(t->MIDIChannel, want.Channel1 - 1);
      EXPECT_EQ(t->TrackVolume, want.Volume);
      EXPECT_EQ(t->Pan, want.Pan);
      EXPECT_EQ(t->Transpose, want.Transpose);
      EXPECT_EQ(t->TimeAdd, want.TimeAdd);
      EXPECT_EQ(t->VelAdd, want.VelAdd);
      EXPECT_EQ(t->Mute, want.Mute != 0);
      EXPECT_EQ(t->Solo, want.Solo != 0);
      EXPECT_EQ(t->DrumTrack, want.Drum);
      EXPECT_EQ(t->InPort, inputsKept ? want.InPort : 0);
      EXPECT_EQ(t->Record, inputsKept && want.Record != 0);
      EXPECT_EQ(t->InChannel, inputsKept ? want.InChannel : 0);
      EXPECT_EQ(t->InPortType, 0);
      ASSERT_EQ(t->ClipList.Count(), 1);
      EXPECT_EQ(t->ClipList.GetClip(0)->PatternStart, want.NoteTime);
    }
  }
}

namespace {

void Put16(std::vector<uint8_t>& b, size_t at, int16_t v) { std::memcpy(b.data() + at, &v, 2); }

}  // namespace

// Chunked files of versions 1.99 and 2.02 made by hand: a frozen-track list,
// an empty pool, an arrangement whose one track carries a hand-written "TrkS"
// block, the SysEx banks and the rack sections. Every stored track field loads.
TEST(ProjectFileLayout, ChunkedTrackFieldsLoad) {
  TProjectFileLayoutTempDir dir;
  std::vector<uint8_t> tmst;
  int32_t clipId = 0;
  {
    TSongHarness song;
    TSequencerTrack* t = song.AddTrack(ttMidi, 1, 0);
    clipId = song.AddClip(t, 96, {{0, 60, 100, 10}})->ClipId;
    TMemoryStream m;
    SaveWholeSequence(*song.Seq->TrackMaster, *song.Seq, m);
    tmst = m.Bytes();
  }
  const size_t trks = Find(tmst, "TrkS");
  ASSERT_LT(trks, tmst.size());
  // Version 6, then the packed block, bank-select method and input source.
  size_t at = trks + 4;
  Put16(tmst, at, 6), at += 2;
  tmst[at++] = 1;  // synth
  for (int16_t v : {5, 300, 17, 3, 90, 800, 20, -3}) Put16(tmst, at, v), at += 2;  // port .. transpose
  Put32(tmst, at, -15), at += 4;                                                 // time add
  Put16(tmst, at, 7), at += 2;                                                   // velocity add
  for (uint8_t v : {1, 1, 1}) tmst[at++] = v;                                    // mute, solo, drum
  Put32(tmst, at, 4), at += 4;                                                   // input port
  tmst[at++] = 0;                                                                // input port kind
  tmst[at++] = 1;                                                                // record
  Put16(tmst, at, 9), at += 2;                                                   // input channel
  Put16(tmst, at, 12), at += 2;                                                  // track id
  Put32(tmst, at, 42), at += 4;                                                  // frozen track
  tmst[at++] = 3;                                                                // bank-select method
  Put16(tmst, at, 2), at += 2;                                                   // input source
  ASSERT_EQ(at, trks + 4 + 2 + 40 + 1 + 2);

  TMemoryStream body;
  WriteBodyStart(body, 120);
  WriteTag(body, "OffL"), WriteInt16(body, 1), WriteInt32(body, 1);
  WriteTag(body, "OffT"), WriteInt16(body, 1), WriteInt32(body, 42), WriteInt32(body, 0);
  WriteTag(body, "SqWv"), WriteInt16(body, 1), WriteInt32(body, 0);
  body.WriteBuffer(tmst.data(), tmst.size());
  TSysXBanks().SaveToStream(body);
  for (int i = 0; i < 8; ++i) WriteByte(body, 0);

  for (const std::string version : {"1.99", "2.02"}) {
    SCOPED_TRACE(version);
    const std::string file = dir.Path("chunked" + version + ".cmc");
    ProjectFileLayoutWriteProject(body.Bytes(), version, file);
    TSongHarness song;
    song.Synth.AddCard(5);
    TSongFileData kept;
    ASSERT_TRUE(OpenSequencerProjectCommand(file, *song.Seq, kept));
    ASSERT_EQ(song.Seq->Tracks->Count(), 1);
    TSequencerTrack* t = song.Seq->Tracks->GetTrack(0);
    EXPECT_EQ(t->TrackType, ttSynth);
    EXPECT_EQ(t->Port, 5);
    EXPECT_EQ(t->Bank, 300);
    EXPECT_EQ(t->Patch, 17);
    EXPECT_EQ(t->MIDIChannel, 3);
    EXPECT_EQ(t->TrackVolume, 90);
    EXPECT_EQ(t->TrackAmp, 800);
    EXPECT_EQ(t->Pan, 20);
    EXPECT_EQ(t->Transpose, -3);
    EXPECT_EQ(t->TimeAdd, -15);
    EXPECT_EQ(t->VelAdd, 7);
    EXPECT_TRUE(t->Mute);
    EXPECT_TRUE(t->Solo);
    EXPECT_EQ(t->DrumTrack, 1);
    EXPECT_EQ(t->InPort, 4);
    EXPECT_EQ(t->InPortType, 0);
    EXPECT_TRUE(t->Record);
    EXPECT_EQ(t->InChannel, 9);
    EXPECT_EQ(t->TrackIdValue, 1);  // the tree numbers its tracks in order
    EXPECT_EQ(t->OfflineTrackId, 42);
    EXPECT_NE(t->OfflineTrack, nullptr);
    EXPECT_EQ(t->BankSelectMethod, 3);
    EXPECT_EQ(t->InputSourceIndex, 2);
    ASSERT_EQ(t->ClipList.Count(), 1);
    EXPECT_EQ(t->ClipList.GetClip(0)->PatternStart, 96);
    // Files before 2.00 give every clip a new id.
    EXPECT_EQ(t->ClipList.GetClip(0)->ClipId == clipId, version >= "2.00");
    EXPECT_EQ(song.Seq->InfoTexts[0], "By hand");
  }
}

// A damaged file opened over a song with a frozen-track link leaves the link
// pointing into the song's own frozen tracks.
TEST(ProjectFileLayout, DamagedOpenKeepsFrozenTrackLinks) {
  TProjectFileLayoutTempDir dir;
  auto offL = [](int32_t id) {
    TMemoryStream off;
    TOfflineTracks store;
    store.AddTrack()->Id = id;
    store.SaveToStream(off);
    return off.Bytes();
  };
  auto savedWithLink = [&](int32_t id, const std::string& file) {
    TSongHarness song;
    TSequencerTrack* t = song.AddTrack(ttMidi, 1, 0);
    song.AddClip(t, 0, {{0, 60, 100, 10}});
    t->OfflineTrackId = id;
    TSongFileData kept;
    kept.Project.OfflineTracks = offL(id);
    SaveSequencerProject(*song.Seq, kept, file, true);
  };
  savedWithLink(7, dir.Path("mine.cmc"));
  savedWithLink(7, dir.Path("other.cmc"));
  // The other file's track list breaks off after its frozen tracks were read.
  std::vector<uint8_t> body = BodyOf(dir.Path("other.cmc"));
  const size_t trkf = Find(body, "TrkF");
  ASSERT_LT(trkf, body.size());
  body.resize(trkf + 10);
  ProjectFileLayoutWriteProject(body, "3.03", dir.Path("bad.cmc"));

  TSongHarness song;
  TSongFileData kept;
  ASSERT_TRUE(OpenSequencerProjectCommand(dir.Path("mine.cmc"), *song.Seq, kept));
  EXPECT_FALSE(OpenSequencerProjectCommand(dir.Path("bad.cmc"), *song.Seq, kept));
  ASSERT_EQ(song.Seq->Tracks->Count(), 1);
  TSequencerTrack* t = song.Seq->Tracks->GetTrack(0);
  EXPECT_EQ(t->OfflineTrackId, 7);
  EXPECT_EQ(t->OfflineTrack, kept.Project.Frozen->FindById(7));
}
