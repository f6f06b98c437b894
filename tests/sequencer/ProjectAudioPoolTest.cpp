// The project's audio pool and audio repository through the sequencer's save
// and open: pool ids and the clips that use them, the pool bytes of files
// written by the previous build, and the oldest layout's repository.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "../audio/AudioTestSupport.h"
#include "SeqTestSupport.h"
#include "arrangement/ArrangerDialogs.h"
#include "song/LegacyAudioRepository.h"
#include "song/SongAudioPool.h"
#include "base/UndoManager.h"
#include "engine/ZlibWrappers.h"
#include "sequencer/ProjectFile.h"
#include "sequencer/SequencerSongFile.h"
#include "song/SongTestSupport.h"

namespace fs = std::filesystem;

namespace {

// A song harness with its own folder for wave files. Kept is handed to both the load and the save
// of the project, so one object serves a whole round trip.
struct TPoolProject : TSongHarness {
  audiotest::TTempDir Dir;
  TSongFileData Kept;
  std::string Wave(const std::string& name) {
    const std::string path = Dir / name;
    // 4410 frames at 44100 Hz make a mono tone of exactly 100 ms.
    audiotest::WriteBytes(path, audiotest::PcmWave16(audiotest::Sine16(4410, 1, 440, 44100), 1, 44100));
    return path;
  }
};

// One pool entry as it stands in the saved chunk. Only the id and the file name vary, so the chunk
// test can compare whole byte strings.
Bytes WaveRecord(int32_t id, const std::string& name) {
  return Cat({Tag("WAVE"), I16(2), I32(id), B({0}), LStr(name)});
}

}  // namespace

TEST(ProjectAudioPool, PoolEntriesAndTheirClipsReopenWithTheirIds) {
  TPoolProject p;
  const int32_t idA = p.Seq->AudioFiles->AddFile(p.Wave("a.wav"));
  const int32_t idB = p.Seq->AudioFiles->AddFile(p.Wave("b.wav"));
  TSequencerTrack* t = p.AddTrack(ttSynth, 1, 0);
  // The clip uses the second file, so a link restored to the first entry by mistake would be
  // noticed.
  t->AddTakeClip(480, idB);
  const std::string file = p.Dir / "song.cmc";
  SaveSequencerProject(*p.Seq, p.Kept, file, true);
  p.Seq->AudioFiles->Clear();  // one project at a time holds its files

  // A second, empty song opens the file. The waves still lie in p's folder, so p has to stay alive
  // until the end.
  TPoolProject q;
  LoadSequencerProject(file, *q.Seq, q.Kept);
  ASSERT_EQ(q.Seq->AudioFiles->Count(), 2);
  EXPECT_EQ(q.Seq->AudioFiles->FindFile(p.Dir / "a.wav"), idA);
  EXPECT_EQ(q.Seq->AudioFiles->FindFile(p.Dir / "b.wav"), idB);
  TSequencerTrack* reopened = q.Seq->Tracks->GetTrack(0);
  ASSERT_NE(reopened, nullptr);
  ASSERT_EQ(reopened->ClipList.Count(), 1);
  TTrackClip* clip = reopened->ClipList.GetClip(0);
  ASSERT_TRUE(clip->Pattern && clip->Pattern->IsAudioPattern());
  auto* pattern = static_cast<TAudioPattern*>(clip->Pattern);
  EXPECT_EQ(pattern->AudioFileId, idB);
  // The id alone is not enough: after loading, the pattern must also point at the entry in the new
  // song's own pool.
  EXPECT_EQ(pattern->AudioFile, q.Seq->AudioFiles->WaveByID(idB));
  EXPECT_EQ(q.Ui->Count(HeadlessUiServices::TCallKind::Error), 0u);
}

TEST(ProjectAudioPool, APoolWrittenByThePreviousBuildKeepsItsBytes) {
  TPoolProject p;
  // The previous build carried the chunk as bytes; its entries are sorted by file name.
  const Bytes chunk = Cat({Tag("SqWv"), I16(1), I32(2), WaveRecord(1234, p.Wave("Bass.wav")),
                           WaveRecord(99, p.Wave("drums.wav"))});
  TSongFileData old;
  // SaveProjectFile is given the chunk directly, without a sequencer, so the pool's own writer has
  // no part in making the input.
  old.Project.AudioPool = chunk;
  const std::string file = p.Dir / "old.cmc";
  SaveProjectFile(old, file, true);

  LoadSequencerProject(file, *p.Seq, p.Kept);
  EXPECT_EQ(p.Seq->AudioFiles->Count(), 2);
  const std::string again = p.Dir / "again.cmc";
  SaveSequencerProject(*p.Seq, p.Kept, again, true);
  TSongFileData back;
  LoadProjectFile(again, back);
  // The chunk has been parsed into pool entries and written anew by the second save, so equality
  // covers both the reader and the writer.
  EXPECT_EQ(back.Project.AudioPool, chunk);
}

TEST(ProjectAudioPool, AFailedOpenKeepsThePoolAsItWas) {
  TPoolProject p;
  const int32_t id = p.Seq->AudioFiles->AddFile(p.Wave("mine.wav"));
  TPoolProject other;
  other.Seq->AudioFiles->AddFile(other.Wave("theirs.wav"));
  const std::string file = p.Dir / "other.cmc";
  SaveSequencerProject(*other.Seq, other.Kept, file, true);
  other.Seq->AudioFiles->Clear();
  // Cut the file: its sequence chunk no longer reads.
  Bytes bytes = audiotest::ReadBytes(file);
  bytes.resize(bytes.size() - 40);
  audiotest::WriteBytes(file, bytes);
  // The file comes from a song with a different pool entry. If loading replaced the pool before
  // the whole file had been read, the checks below would find that entry or none.
  EXPECT_ANY_THROW(LoadSequencerProject(file, *p.Seq, p.Kept));
  ASSERT_EQ(p.Seq->AudioFiles->Count(), 1);
  EXPECT_EQ(p.Seq->AudioFiles->GetWave(0)->Id, id);
}

TEST(ProjectAudioPool, ANewSongOffersUnusedTakesAndEmptiesThePool) {
  TPoolProject p;
  const std::string take = p.Wave("Take1.wav");
  p.Seq->AudioFiles->WaveByID(p.Seq->AudioFiles->AddFile(take))->FromRecording = true;
  p.Seq->AudioFiles->AddFile(p.Wave("imported.wav"));
  // The answer has to be queued before NewSong, which asks its question during the call.
  p.Ui->QueueYesNo(true);
  p.Seq->NewSong(false);
  EXPECT_EQ(p.Ui->Count(HeadlessUiServices::TCallKind::Confirm), 1u);
  EXPECT_FALSE(fs::exists(take));
  // Both files are unused, but only the one marked FromRecording is deleted from disk. The
  // imported one merely leaves the pool.
  EXPECT_TRUE(fs::exists(p.Dir / "imported.wav"));
  EXPECT_EQ(p.Seq->AudioFiles->Count(), 0);
}

TEST(ProjectAudioPool, InsertAudioClipPlacesTheSelectionOnTheCurrentTrack) {
  TPoolProject p;
  TSongAudioFile* e = p.Seq->AudioFiles->WaveByID(p.Seq->AudioFiles->AddFile(p.Wave("a.wav")));
  // No track yet: refused with the message.
  EXPECT_FALSE(p.Seq->TrackMaster->InsertAudioClip(*e, 0, 100));
  EXPECT_EQ(p.Ui->Texts(HeadlessUiServices::TCallKind::Error),
            std::vector<std::string>{"No tracks! Add an Audio Channel plugin in the synth first..."});
  TSequencerTrack* t = p.AddTrack(ttSynth, 1, 0);
  // The installed function stands in for the dialog. The choice arrives with the current track
  // already filled in, and the time it sets decides where the clip starts.
  p.Seq->TrackMaster->InsertAudioClipDialog = [&](TInsertAudioClipChoice& c) {
    EXPECT_EQ(c.Track, t);
    c.Time = 960;
    return true;
  };
  // The ends of the selection are passed in reverse, 2205 before 441; the pattern must still get
  // the range 441 to 2205.
  EXPECT_TRUE(p.Seq->TrackMaster->InsertAudioClip(*e, 2205, 441));
  ASSERT_EQ(t->ClipList.Count(), 1);
  TTrackClip* clip = t->ClipList.GetClip(0);
  EXPECT_EQ(clip->Start, 960);
  auto* pattern = static_cast<TAudioPattern*>(clip->Pattern);
  EXPECT_EQ(pattern->AudioFileId, e->Id);
  EXPECT_TRUE(pattern->UseRange);
  EXPECT_EQ(pattern->RangeStart, 441u);
  EXPECT_EQ(pattern->RangeEnd, 2205u);
  EXPECT_TRUE(p.Seq->CanUndo());
  p.Seq->Undo();
  // The track is looked up again because undo reads the song back, and t may no longer be the
  // track in the list.
  EXPECT_EQ(p.Seq->Tracks->GetTrack(0)->ClipList.Count(), 0);
}

// Without an installed dialog the choice comes from the insert dialog's
// fields: the chosen track and time; "Advance Position" moves the song
// position by the clip's length, snapped (a snap of 0 is 1, none).
TEST(ProjectAudioPool, InsertAudioClipTakesTheDialogRecord) {
  struct TCase {
    int32_t SnapTo;
    int32_t Grid;
  } cases[] = {{0, 1}, {1, 1}, {480, 480}};
  for (const TCase& c : cases) {
    TPoolProject p;
    TSongAudioFile* e = p.Seq->AudioFiles->WaveByID(p.Seq->AudioFiles->AddFile(p.Wave("a.wav")));
    p.AddTrack(ttSynth, 1, 0);
    p.AddTrack(ttSynth, 2, 0);
    TSequencerTrack* second = p.Seq->Tracks->GetTrack(1);
    // A cancelled dialog must leave no undo step; the count of 1 checked at the end belongs to the
    // second call.
    p.Ui->QueueDialogCancel<TInsertAudioClipFields>();
    EXPECT_FALSE(p.Seq->TrackMaster->InsertAudioClip(*e, 0, 4410));
    p.Ui->QueueDialogEdit<TInsertAudioClipFields>([&](TInsertAudioClipFields& f) {
      // Track numbers in the dialog record start at 1, so 2 means GetTrack(1).
      f.Track = 2, f.Time = 960, f.AdvancePosition = true, f.SnapTo = c.SnapTo;
    });
    ASSERT_TRUE(p.Seq->TrackMaster->InsertAudioClip(*e, 0, 4410)) << c.SnapTo;
    ASSERT_EQ(second->ClipList.Count(), 1);
    TTrackClip* clip = second->ClipList.GetClip(0);
    EXPECT_EQ(clip->Start, 960);
    const int64_t length = clip->EndTime - clip->Start;
    ASSERT_GT(length, 0);
    // Rounds the length to the nearest multiple of the grid. A length of 24 gives 24 with a grid
    // of 1, but (24 + 240) / 480 = 0 with a grid of 480. The clip's start of 960 does not enter
    // into it.
    const int64_t expected = (length + c.Grid / 2) / c.Grid * c.Grid;
    EXPECT_EQ(p.Seq->SongPosition(), expected) << c.SnapTo;
    ASSERT_EQ(p.Seq->UndoManager->Count(), 1);
    EXPECT_EQ(p.Seq->UndoManager->GetStep(0)->Caption, "Insert Audio Clip");
  }
}

TEST(ProjectAudioPool, TheOldestLayoutFillsTheRepository) {
  TPoolProject p;
  const std::string present = p.Wave("old.wav");
  // The repository record: one file that exists, one that does not.
  auto item = [](int32_t id, const std::string& name) {
    // The name is stored as a length byte and its letters, preceded by a 16-bit size that counts
    // the length byte too: a name of 10 letters has size 11. The three empty strings after it
    // therefore have size 1 and a single zero byte.
    Bytes b = Cat({I32(id), I16(0), I16(0), I32(0), I32(0), I32(48), I16(static_cast<int>(name.size()) + 1),
                   B({static_cast<int>(name.size())})});
    b.insert(b.end(), name.begin(), name.end());
    return Cat({b, I16(1), B({0}), I16(1), B({0}), I16(1), B({0}), Bytes(24, 0)});
  };
  const Bytes record = Cat({I32(2), item(3, present), item(4, p.Dir / "lost.wav")});
  TMemoryStream body;
  // The first byte is the length of the 8-letter text after it. Bytes not set here or by the
  // copies below stay zero.
  uint8_t header[136] = {8, 'K', 'V', 'R', 'M', 'S', 'O', 'N', 'G'};
  const uint16_t tpqn = 96;
  std::memcpy(header + 10, &tpqn, 2);
  const uint16_t hundred = 100;  // tempo and velocity scale
  std::memcpy(header + 60, &hundred, 2);
  std::memcpy(header + 68, &hundred, 2);
  body.WriteBuffer(header, sizeof header);
  for (int i = 0; i < 16; ++i) WriteShortStrToStream(body, "");
  WriteAudioStrToStream(body, {});
  TProjectSettings settings;
  InitProjectSettings(settings);
  WriteProjectSettings(body, settings);
  // The stored size counts its own 4 bytes as well as the record and the 3 spare bytes. The reader
  // must go on from the end of the block, not from the end of the record, or it would take the
  // spare bytes for the track count.
  WriteInt32(body, static_cast<int32_t>(record.size()) + 4 + 3);  // the block holds 3 bytes the record leaves
  body.WriteBuffer(record.data(), record.size());
  body.WriteBuffer("\1\2\3", 3);
  // One old audio track: a note at tick 480 that names repository file 3.
  WriteInt32(body, 1);
  WriteInt16(body, 1);
  WriteShortStrToStream(body, "Audio");
  WriteByte(body, 1);
  for (int16_t v : {1, 0, 0, 1, 100, 64, 0}) WriteInt16(body, v);
  WriteInt32(body, 0);
  WriteInt16(body, 0);
  for (int i = 0; i < 4; ++i) WriteByte(body, 0);
  WriteInt32(body, 0);
  WriteByte(body, 0);
  WriteInt16(body, 0);
  for (int i = 0; i < 11; ++i) WriteByte(body, 0);
  WriteInt32(body, 1);
  // The event's values in order: note-on status, tick 480, key 60, velocity 100, length 24, a
  // zero, and repository file 3. Each is written as a byte of 4 and then its four bytes.
  for (int32_t v : {0x90, 480, 60, 100, 24, 0, 3}) {
    WriteByte(body, 4);
    WriteInt32(body, v);
  }
  WriteByte(body, 0);
  WriteInt32(body, 0);
  for (int i = 0; i < 4; ++i) WriteInt32(body, 0);  // tempo, meters, markers, SysEx banks
  for (int i = 0; i < 8; ++i) WriteByte(body, 0);   // empty rack sections
  std::vector<uint8_t> packed;
  size_t length = 0;
  // CompressBuffer returns 0 on success and reports the packed size in length; that size, not the
  // size of the vector, is what goes into the file.
  ASSERT_EQ(CompressBuffer(body.Bytes().data(), body.Bytes().size(), packed, 3, length), 0);
  const std::string file = p.Dir / "old.cmc";
  {
    std::ofstream f(file, std::ios::binary);
    // The signature and version stay uncompressed, followed by one byte, the packed size and the
    // packed body.
    f.write("KVRMSONG1.50", 12);
    f.put(1);
    const int32_t n = static_cast<int32_t>(length);
    f.write(reinterpret_cast<const char*>(&n), 4);
    f.write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(length));
  }
  p.Ui->QueueYesNo(false);  // the missing file: not searched, removed
  ASSERT_TRUE(OpenSequencerProjectCommand(file, *p.Seq, p.Kept));
  TAudioFilesList& repo = *p.Seq->AudioRepository;
  // Item 4 is gone because its file is missing; item 3 keeps its id, which the note refers to.
  ASSERT_EQ(repo.Count(), 1);
  ASSERT_NE(repo.ItemByID(3), nullptr);
  EXPECT_TRUE(repo.ItemByID(3)->FilesOpen);
  EXPECT_EQ(p.Seq->AudioFiles->Count(), 0);
  // The note lasts as long as the file (100 ms), not the stored 24 ticks.
  TSequencerTrack* track = nullptr;
  // Takes the first track that exists, without relying on its index.
  for (int i = 0; i < p.Seq->Tracks->Count() && !track; ++i) track = p.Seq->Tracks->GetTrack(i);
  ASSERT_NE(track, nullptr);
  ASSERT_EQ(track->ClipList.Count(), 1);
  const TTrackClip* clip = track->ClipList.GetClip(0);
  const TEventRecord* note = clip->Pattern->GetEvent(0);
  ASSERT_NE(note, nullptr);
  // Event times count from the start of the pattern, so the clip's PatternStart is added to get
  // the song tick.
  const int64_t at = clip->PatternStart + note->Time;
  EXPECT_EQ(at, 480);
  // The end is found by turning the start into milliseconds, adding 100 and converting back to
  // ticks, so the length follows the song's tempo at that place.
  EXPECT_EQ(note->Length, p.Seq->TempoTimeToTicks(p.Seq->TicksToTempoTime(at) + 100) - at);
  EXPECT_NE(note->Length, 24);
  // Dropping the missing file and changing the note's length while opening must not mark the song
  // as modified.
  EXPECT_EQ(p.Seq->Modified, 0);
  p.Seq->NewSong(false);
  EXPECT_EQ(repo.Count(), 0);
}

// ---- unused takes when a project opens and when the song goes ----------------------------------

TEST(ProjectAudioPool, OpeningAProjectOffersTheOldSongsUnusedTakesOnceItIsIn) {
  TPoolProject other;  // made first: the song that opens answers the questions
  TPoolProject p;
  const std::string take = p.Wave("Take1.wav");
  TSongAudioFile* entry = p.Seq->AudioFiles->WaveByID(p.Seq->AudioFiles->AddFile(take));
  entry->FromRecording = true;
  entry->SavedWithProject = false;
  other.Seq->AudioFiles->AddFile(other.Wave("theirs.wav"));
  const std::string file = p.Dir / "other.cmc";
  SaveSequencerProject(*other.Seq, other.Kept, file, true);
  other.Seq->AudioFiles->Clear();

  // A file that does not read asks nothing and deletes nothing.
  const std::string cut = p.Dir / "cut.cmc";
  Bytes bytes = audiotest::ReadBytes(file);
  bytes.resize(bytes.size() - 40);
  audiotest::WriteBytes(cut, bytes);
  // Queued before the failing load, which must not use it up: the answer is still waiting when the
  // good file is opened below.
  p.Ui->QueueYesNo(true);
  EXPECT_ANY_THROW(LoadSequencerProject(cut, *p.Seq, p.Kept));
  EXPECT_EQ(p.Ui->Count(HeadlessUiServices::TCallKind::Confirm), 0u);
  EXPECT_TRUE(fs::exists(take));

  LoadSequencerProject(file, *p.Seq, p.Kept);
  EXPECT_EQ(p.Ui->Count(HeadlessUiServices::TCallKind::Confirm), 1u);
  EXPECT_FALSE(fs::exists(take));
  EXPECT_TRUE(fs::exists(other.Dir / "theirs.wav"));
}

TEST(ProjectAudioPool, TheSongGoingAsksOnceAndTheHeadlessNoKeepsTheFiles) {
  audiotest::TTempDir dir;
  const std::string take = dir / "Take1.wav", imported = dir / "imported.wav";
  for (const auto& name : {take, imported})
    audiotest::WriteBytes(name, audiotest::PcmWave16(audiotest::Sine16(4410, 1, 440, 44100), 1, 44100));
  // The order matters: "no" runs first and leaves the take on disk for the second round, where
  // "yes" deletes it.
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    TSongHarness h;
    h.Seq->AudioFiles->WaveByID(h.Seq->AudioFiles->AddFile(take))->FromRecording = true;
    h.Seq->AudioFiles->AddFile(imported);
    if (yes) h.Ui->QueueYesNo(true);
    // Only the sequencer is destroyed. The UI object has to outlive it, since it answers the
    // question and is then asked how often it was called.
    h.Seq.reset();
    EXPECT_EQ(h.Ui->Count(HeadlessUiServices::TCallKind::Confirm), 1u);
    EXPECT_EQ(fs::exists(take), !yes);
    EXPECT_TRUE(fs::exists(imported));
  }
}

// ---- the pool in the undo steps ----------------------------------------------------------------

TEST(ProjectAudioPool, UndoingAnImportTakesTheFilesOutAndRedoBringsThemBackUnderTheirIds) {
  TPoolProject p;
  p.Seq->UndoManager->SetFolder(p.Dir / "");
  const std::string a = p.Wave("a.wav"), b = p.Wave("b.wav");
  // Two files in one call make a single undo step.
  ASSERT_TRUE(p.Seq->AudioFiles->ImportFiles({a, b}, true, false));
  ASSERT_EQ(p.Seq->UndoManager->Count(), 1);
  const int32_t idA = p.Seq->AudioFiles->FindFile(a), idB = p.Seq->AudioFiles->FindFile(b);
  // Importing a file the pool has is no step.
  EXPECT_TRUE(p.Seq->AudioFiles->ImportFiles({a}, true, false));
  EXPECT_EQ(p.Seq->UndoManager->Count(), 1);

  ASSERT_TRUE(p.Seq->Undo());
  EXPECT_EQ(p.Seq->AudioFiles->Count(), 0);
  // Undo takes the entries out of the pool but leaves the files on disk, which redo needs.
  EXPECT_TRUE(fs::exists(a));
  ASSERT_TRUE(p.Seq->Redo());
  ASSERT_EQ(p.Seq->AudioFiles->Count(), 2);
  EXPECT_EQ(p.Seq->AudioFiles->FindFile(a), idA);
  EXPECT_EQ(p.Seq->AudioFiles->FindFile(b), idB);
  // Dir is a member of the derived struct and is destroyed before the harness's sequencer, so the
  // steps are dropped while their folder still exists.
  p.Seq->UndoManager->Clear();
}
