// The song's audio pool: ids that survive a save and open, files that went
// missing, damaged chunks and file tables, clean-up of takes and re-ids that
// keep the clips playing.
#include "song/SongAudioPool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "audio/WaveFileTestSupport.h"
#include "audio/WaveFile.h"
#include "song/Pattern.h"
#include "song/SongTestSupport.h"
#include "audio/WavePlayBuffer.h"
#include "song/TrackClip.h"
#include "song/TrackClipList.h"
#include "support/WaitFor.h"

namespace fs = std::filesystem;

namespace {

// Patterns keep pointers into the pool's entries, so the destructor empties the pattern list
// before the pool. The other way round, patterns would for a while point at entries that are gone.
// Members are also built in this order because the pool takes the song's address.
struct TPoolFixture : wavetest::TWaveFixture {
  TRecordingSongContext Song;
  TPatternList Patterns;
  TSongAudioPool Pool{&Song};
  TPoolFixture() {
    Song.PatternsPtr = &Patterns;
    Song.Pool = &Pool;
  }
  ~TPoolFixture() {
    Patterns.Clear();
    Pool.Clear();
  }
  // Writes a mono 16-bit 440 Hz sine and returns its full path. The default of 441 frames at 44100
  // Hz is 10 ms. A name with a subfolder needs that folder to exist already.
  std::string Wave(const std::string& name, int frames = 441) {
    const std::string path = Dir / name;
    audiotest::WriteBytes(path, audiotest::PcmWave16(audiotest::Sine16(frames, 1, 440, 44100), 1, 44100));
    return path;
  }
  Bytes Saved(TSongAudioPool& pool) {
    TMemoryStream m;
    pool.SaveToStream(m);
    return m.Bytes();
  }
  // The list keeps the pattern; tests just borrow the pointer, which is good until
  // Patterns.Clear() runs.
  TAudioPattern* PatternOf(int32_t id) {
    TAudioPattern* p = Patterns.NewAudioPattern();
    p->SetAudioFileId(id);
    return p;
  }
};

// The flag byte exists from version 2 on; for version 1 the flag argument is dropped. With a
// one-letter name, version 1 takes 4+2+4+4+1 = 15 bytes and version 2 takes 16.
Bytes WaveRecord(int version, int32_t id, int flag, const std::string& name) {
  Bytes r = Cat({Tag("WAVE"), I16(version), I32(id)});
  if (version > 1) r.push_back(static_cast<uint8_t>(flag));
  return Cat({r, LStr(name)});
}

// The count is written as given and not checked against the records, so a test can claim more
// records than it supplies. The header before the records is 4+2+4 = 10 bytes, which later
// position checks build on.
Bytes PoolChunk(int32_t count, const Bytes& records) { return Cat({Tag("SqWv"), I16(1), I32(count), records}); }

}  // namespace

TEST(SongAudioPool, EmptyPoolWritesTenBytesAndReadsBackNothing) {
  TPoolFixture f;
  const Bytes b = f.Saved(f.Pool);
  EXPECT_EQ(b, PoolChunk(0, {}));
  ASSERT_EQ(b.size(), 10u);
  TMemoryStream m(b);
  // The return value is the number of bytes consumed, so even a chunk without records reports its
  // header and not 0.
  EXPECT_EQ(f.Pool.LoadFromStream(m), 10);
  EXPECT_EQ(f.Pool.Count(), 0);
}

TEST(SongAudioPool, TwoImportedWavesAndATakeReopenWithTheirIds) {
  TPoolFixture f;
  const std::string a = f.Wave("drums.wav"), b = f.Wave("bass.wav"), take = f.Wave("Take1.wav");
  const int32_t idA = f.Pool.AddFile(a), idB = f.Pool.AddFile(b);
  ASSERT_TRUE(f.Pool.ImportFile(take, false, false));
  const int32_t idT = f.Pool.FindFile(take);
  // Set by hand because the file was written by the fixture, not recorded. Both flags are given
  // the values that saving and reopening must change.
  f.Pool.WaveByID(idT)->FromRecording = true;
  f.Pool.WaveByID(idT)->SavedWithProject = false;
  ASSERT_GT(idA, 0);
  ASSERT_GT(idB, 0);
  EXPECT_EQ(f.Pool.Count(), 3);

  const Bytes saved = f.Saved(f.Pool);
  // Saving is not a pure read of the pool: it marks the take as saved with the project, which
  // later shields a used take from the strict clean-up.
  EXPECT_TRUE(f.Pool.WaveByID(idT)->SavedWithProject);
  f.Pool.Clear();  // one project at a time holds its files

  // Constructing a second context also makes it the current one, so the reopened pool works
  // against a song that knows nothing of the first.
  TRecordingSongContext song2;
  TSongAudioPool reopened(&song2);
  TMemoryStream m(saved);
  EXPECT_EQ(reopened.LoadFromStream(m), static_cast<int64_t>(saved.size()));
  ASSERT_EQ(reopened.Count(), 3);
  EXPECT_EQ(reopened.FindFile(a), idA);
  EXPECT_EQ(reopened.FindFile(b), idB);
  EXPECT_EQ(reopened.FindFile(take), idT);
  // Sorted by file name, and the entries carry the wave's length and rate for the clips.
  EXPECT_EQ(reopened.GetWave(0)->GetFileName(), "Take1.wav");
  // Capitals sort before small letters here: 'T' is 84 and 'b' is 98, so Take1.wav comes ahead of
  // bass.wav.
  EXPECT_EQ(reopened.GetWave(1)->GetFileName(), "bass.wav");
  EXPECT_EQ(reopened.WaveByID(idA)->FrameCount, 441);
  EXPECT_EQ(reopened.WaveByID(idA)->SampleRate, 44100);
  // A read entry is not a recording any more, whatever its stored flag said.
  EXPECT_FALSE(reopened.WaveByID(idT)->FromRecording);
}

TEST(SongAudioPool, ImportingTheSameFileTwiceKeepsOneEntryAndCaseFoldedNamesMatch) {
  TPoolFixture f;
  const std::string a = f.Wave("Loop.wav");
  fs::create_directories(f.Dir / "other");
  const std::string twin = f.Wave("other/Loop.wav");
  const int32_t id = f.Pool.AddFile(a);
  // Importing a file that is already in the pool counts as success and leaves its entry alone.
  EXPECT_TRUE(f.Pool.ImportFile(a, false, false));
  // Blanks and tabs around a name are trimmed before the lookup, so this finds the existing entry
  // instead of adding a second one.
  EXPECT_EQ(f.Pool.AddFile("  " + a + "\t"), id);
  EXPECT_EQ(f.Pool.Count(), 1);
  EXPECT_NE(f.Pool.AddFile(twin), id);  // same name, other folder: its own entry
  EXPECT_EQ(f.Pool.Count(), 2);
  // The whole path is folded, folders included, not just the file name: 'a' (97) becomes 'A' (65).
  std::string upper = a;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  EXPECT_EQ(f.Pool.FindFile(upper), id);  // ASCII letters compare folded
  // A name one letter short must not match as a prefix; -1 is the answer for not found.
  EXPECT_EQ(f.Pool.FindFile(f.Dir / "Loop.wa"), -1);
}

TEST(SongAudioPool, AFileDeletedSinceSavingDropsItsEntry) {
  TPoolFixture f;
  const std::string a = f.Wave("keep.wav"), b = f.Wave("gone.wav");
  const int32_t idA = f.Pool.AddFile(a), idB = f.Pool.AddFile(b);
  const Bytes saved = f.Saved(f.Pool);
  // The saved bytes still list both files. The first pool lets go of them before one is deleted,
  // and the new pool then has to cope with a name that leads nowhere.
  f.Pool.Clear();
  fs::remove(b);
  TSongAudioPool reopened(&f.Song);
  TMemoryStream m(saved);
  reopened.LoadFromStream(m);
  ASSERT_EQ(reopened.Count(), 1);
  EXPECT_NE(reopened.WaveByID(idA), nullptr);
  EXPECT_EQ(reopened.WaveByID(idB), nullptr);
  // A missing imported file is searched for and the user is asked once.
  EXPECT_EQ(f.Ui->Count(HeadlessUiServices::TCallKind::Confirm), 1u);
}

TEST(SongAudioPool, RecordVersionsAndTheTemporaryFlagDecideWhetherAMissingFileIsSearched) {
  // Version 1 records carry no flag, and a missing file is treated as with flag 0: one question.
  // With flag 1 in version 2 the entry is dropped without asking.
  struct TCase {
    int version;
    int flag;
    size_t questions;
  } cases[] = {{1, 0, 1}, {2, 0, 1}, {2, 1, 0}};
  for (const auto& c : cases) {
    TPoolFixture f;
    // The first record's file exists, so a count of 1 shows that the missing one costs just its
    // own entry and not the load.
    const std::string present = f.Wave("here.wav");
    const Bytes chunk = PoolChunk(2, Cat({WaveRecord(c.version, 77, c.flag, present),
                                          WaveRecord(c.version, 78, c.flag, f.Dir / "missing.wav")}));
    TMemoryStream m(chunk);
    EXPECT_EQ(f.Pool.LoadFromStream(m), static_cast<int64_t>(chunk.size()));
    ASSERT_EQ(f.Pool.Count(), 1) << c.version;
    EXPECT_EQ(f.Pool.GetWave(0)->Id, 77);
    EXPECT_EQ(f.Ui->Count(HeadlessUiServices::TCallKind::Confirm), c.questions) << c.version << "/" << c.flag;
  }
}

TEST(SongAudioPool, DamagedChunksStopAtTheFirstRecordThatDoesNotRead) {
  TPoolFixture f;
  const std::string a = f.Wave("a.wav");
  const Bytes good = WaveRecord(2, 5, 0, a);
  // Each case begins with one whole record and then breaks in its own way, so all share one
  // expected result: a single entry with id 5. The huge counts and the name length of 1 << 30 must
  // neither throw nor be believed ahead of the bytes that are really there.
  struct TCase {
    const char* what;
    Bytes chunk;
  } cases[] = {
      // A huge count over one record and bytes that are no record.
      {"foreign tag", PoolChunk(0x7FFFFFFF, Cat({good, Tag("JUNK"), I32(0), I32(0), I32(0)}))},
      {"count beyond the data", PoolChunk(0x7FFFFFFF, good)},
      {"cut inside a name", PoolChunk(3, Cat({good, Bytes(good.begin(), good.end() - 2)}))},
      {"name length beyond the data", PoolChunk(2, Cat({good, Tag("WAVE"), I16(2), I32(9), B({0}), I32(1 << 30)}))},
  };
  for (const auto& c : cases) {
    TPoolFixture g;
    g.Wave("a.wav");
    TMemoryStream m(c.chunk);
    ASSERT_NO_THROW(g.Pool.LoadFromStream(m)) << c.what;
    ASSERT_EQ(g.Pool.Count(), 1) << c.what;
    EXPECT_EQ(g.Pool.GetWave(0)->Id, 5) << c.what;
    // The reader stands right after the last whole record.
    EXPECT_EQ(m.GetPosition(), static_cast<int64_t>(10 + good.size())) << c.what;
  }
  // A foreign chunk is not read at all.
  TMemoryStream other(Cat({Tag("TMst"), I32(0)}));
  // A chunk with another tag gives 0 and leaves the stream at its start, so whichever reader comes
  // next still sees the tag.
  EXPECT_EQ(f.Pool.LoadFromStream(other), 0);
  EXPECT_EQ(other.GetPosition(), 0);
}

TEST(SongAudioPool, FileTableRoundTripsAndADamagedCountStopsAtTheFirstPairThatDoesNotRead) {
  TPoolFixture f;
  const int32_t idA = f.Pool.AddFile(f.Wave("a.wav")), idB = f.Pool.AddFile(f.Wave("b.wav"));
  TMemoryStream m;
  f.Pool.WriteFileTable(m);
  m.SetPosition(0);
  TSeqWaveInfoArray infos;
  f.Pool.ReadFileTable(m, infos);
  ASSERT_EQ(infos.size(), 2u);
  EXPECT_EQ(infos[0].Id, idA);
  EXPECT_EQ(infos[1].Id, idB);
  EXPECT_EQ(infos[1].FileName, f.Dir / "b.wav");

  Bytes damaged = m.Bytes();
  // The table opens with a 32-bit little-endian count, so these four bytes read as 0x7FFFFFFF,
  // about two billion pairs where two are stored.
  damaged[0] = 0xFF, damaged[1] = 0xFF, damaged[2] = 0xFF, damaged[3] = 0x7F;
  damaged.insert(damaged.end(), {1, 2, 3});  // half a pair
  TMemoryStream d(damaged);
  // The array still holds the two entries of the first read. A size of 2 afterwards shows that
  // reading replaces its content and does not append.
  f.Pool.ReadFileTable(d, infos);
  EXPECT_EQ(infos.size(), 2u);

  // The undo form of the same table: remove, then add back under the stored ids.
  TMemoryStream u(damaged);
  // With true the listed files leave the pool, with false they come back. The damaged table is
  // used on purpose: both directions must act on the two whole pairs and ignore the rest.
  f.Pool.ApplyFileListUndo(u, true);
  EXPECT_EQ(f.Pool.Count(), 0);
  // The first pass consumed the stream, so the second has to start from the beginning again.
  u.SetPosition(0);
  f.Pool.ApplyFileListUndo(u, false);
  ASSERT_EQ(f.Pool.Count(), 2);
  EXPECT_NE(f.Pool.WaveByID(idA), nullptr);
  EXPECT_NE(f.Pool.WaveByID(idB), nullptr);
}

TEST(SongAudioPool, RestoreEntriesReIdsAnEntryAndMovesItsClipsAlong) {
  TPoolFixture f;
  const std::string a = f.Wave("a.wav");
  const int32_t old = f.Pool.AddFile(a);
  TAudioPattern* p = f.PatternOf(old);
  ASSERT_EQ(p->AudioFileId, old);
  // The stored id has to differ from the current one or nothing would be re-identified. The second
  // table row needs an id of its own too: if old is 4241, stored is 4242, old + 1 collides with
  // it, and the row takes 4243.
  const int32_t stored = old == 4242 ? 4243 : 4242;
  // The file a is already in the pool under another id, so its entry takes the stored one. The
  // second row names a file that does not exist and must add no entry.
  f.Pool.RestoreEntries({{stored, a}, {old + 1 == stored ? old + 2 : old + 1, f.Dir / "nowhere.wav"}});
  ASSERT_EQ(f.Pool.Count(), 1);
  EXPECT_EQ(f.Pool.GetWave(0)->Id, stored);
  EXPECT_EQ(p->AudioFileId, stored);
  // Besides the number, the pattern's direct pointer must lead to the re-identified entry, or its
  // clips would lose their audio.
  EXPECT_EQ(p->AudioFile, f.Pool.GetWave(0));
  EXPECT_EQ(f.Song.MissingAudio, 0);

  // Undo of the step: entries not in the table go.
  f.Pool.RemoveEntriesNotIn({});
  EXPECT_EQ(f.Pool.Count(), 0);
}

TEST(SongAudioPool, DeleteUnusedFilesAsksOnceAndDeletesOnlyUnusedTakesAndNewWaves) {
  for (bool answer : {true, false}) {
    TPoolFixture f;
    const std::string imported = f.Wave("imported.wav");
    const std::string take1 = f.Wave("Take1.wav"), take2 = f.Wave("Take2.wav"), used = f.Wave("Take3.wav");
    // Takes can have a companion file with the same base name; it has to go or stay together with
    // its wave.
    for (const auto& t : {take1, take2}) audiotest::WriteBytes(fs::path(t).replace_extension(".wgxf"), {1, 2, 3});
    f.Pool.AddFile(imported);
    // The imported wave is left out here. Not being a recording is what keeps it later, since no
    // pattern uses it either.
    for (const auto& t : {take1, take2, used}) f.Pool.WaveByID(f.Pool.AddFile(t))->FromRecording = true;
    f.PatternOf(f.Pool.FindFile(used));
    TSongAudioFile* fresh = f.Pool.NewWave();
    ASSERT_NE(fresh, nullptr);
    // The name is copied now because a yes below removes the entry, and fresh must not be touched
    // after that.
    const std::string freshName = fresh->Wave->Filename;
    ASSERT_TRUE(fs::exists(freshName));
    EXPECT_TRUE(f.Pool.HasUnused(false));

    // The answer is queued first because the question comes up inside the call.
    f.Ui->QueueYesNo(answer);
    f.Pool.DeleteUnusedFiles(true, false);
    EXPECT_EQ(f.Ui->Count(HeadlessUiServices::TCallKind::Confirm), 1u);
    EXPECT_EQ(fs::exists(take1), !answer);
    EXPECT_EQ(fs::exists(take2), !answer);
    EXPECT_EQ(fs::exists(fs::path(take1).replace_extension(".wgxf")), !answer);
    EXPECT_EQ(fs::exists(freshName), !answer);
    EXPECT_TRUE(fs::exists(imported));
    EXPECT_TRUE(fs::exists(used));
    // The pool starts with 5 entries: one import, three takes and the new wave. A yes removes
    // Take1, Take2 and the new wave and leaves 2.
    EXPECT_EQ(f.Pool.Count(), answer ? 2 : 5);
    EXPECT_GE(f.Pool.FindFile(imported), 0);
    EXPECT_GE(f.Pool.FindFile(used), 0);
  }
}

TEST(SongAudioPool, StrictCleanUpAlsoTakesUsedTakesNeverSavedWithTheProject) {
  TPoolFixture f;
  const std::string take = f.Wave("Take1.wav");
  TSongAudioFile* e = f.Pool.WaveByID(f.Pool.AddFile(take));
  e->FromRecording = true;
  // The take is in use but was never saved with the project. That combination is where the two
  // modes of IsUnused part: the plain one keeps it, the strict one lets it go.
  e->SavedWithProject = false;
  f.PatternOf(e->Id);
  EXPECT_FALSE(e->IsUnused(false));
  EXPECT_TRUE(e->IsUnused(true));
  // With false as the first argument no question is asked, as the zero confirmations below check.
  f.Pool.DeleteUnusedFiles(false, true);
  EXPECT_EQ(f.Pool.Count(), 0);
  EXPECT_FALSE(fs::exists(take));
  EXPECT_EQ(f.Ui->Count(HeadlessUiServices::TCallKind::Confirm), 0u);
}

TEST(SongAudioPool, RemovingAnEntryDetachesItsPatterns) {
  TPoolFixture f;
  const int32_t id = f.Pool.AddFile(f.Wave("a.wav"));
  TAudioPattern* p = f.PatternOf(id);
  // The id 999 belongs to no entry and is passed over without disturbing the removal of the other.
  f.Pool.RemoveWaves({id, 999}, true);
  EXPECT_EQ(f.Pool.Count(), 0);
  // The pattern itself survives; both its id and its pointer are reset, so it cannot reach the
  // removed entry.
  EXPECT_EQ(p->AudioFileId, -1);
  EXPECT_EQ(p->AudioFile, nullptr);
  EXPECT_FALSE(f.Pool.UsesAudioFile(id));
}

TEST(SongAudioPool, ClearAllWithCancelOnTheSecondModifiedWaveRemovesNothing) {
  TPoolFixture f;
  for (const char* n : {"a.wav", "b.wav", "c.wav"}) f.Pool.WaveByID(f.Pool.AddFile(f.Wave(n)))->Wave->Modified = true;
  // Answers are used in order: No for the first wave, Cancel for the second, and the third is not
  // asked about. The wave answered with No stays as well, so nothing may be removed until all
  // answers are in.
  f.Ui->QueueYesNoCancel(TUiAnswer::No);
  f.Ui->QueueYesNoCancel(TUiAnswer::Cancel);
  f.Pool.ClearAll(true);
  EXPECT_EQ(f.Pool.Count(), 3);
  EXPECT_EQ(f.Ui->Count(HeadlessUiServices::TCallKind::YesNoCancel), 2u);
}

// A stored name in the root or a top-level folder never makes the pool search
// a whole tree of the disk for a missing file (a fuzzed "/../x" did).
TEST(SongAudioPoolSearch, OwnFolderIsSearchedOnlyBelowTheTopLevel) {
  struct Case {
    const char* name;
    const char* folder;
  };
  // A folder needs at least two levels to be searched: /usr/share/ qualifies, /usr/ does not.
  // Dot-dot parts are resolved before counting, so /proc/../x.wav lies in the root and gives an
  // empty folder, as does a bare name.
  for (const Case& c : {Case{"/x.wav", ""}, Case{"//x.wav", ""}, Case{"/../x.wav", ""}, Case{"/usr/x.wav", ""},
                        Case{"/proc/../x.wav", ""}, Case{"/usr/share/x.wav", "/usr/share/"},
                        Case{"/home/me/songs/x.wav", "/home/me/songs/"}, Case{"x.wav", ""}})
    EXPECT_EQ(PoolSearchFolderOf(c.name), c.folder) << c.name;
}

// The fuzzed file table behind the case above: an entry named "/../vshm"
// is restored (missing) without walking the disk.
TEST(SongAudioPoolSearch, FuzzedTableNamingTheRootRestoresQuickly) {
  TPoolFixture f;
  std::ifstream file(std::string(ZARVO_TEST_DATA) + "/fuzz/pool-table-name-in-root.bin", std::ios::binary);
  Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 1u);
  TMemoryStream in(Bytes(bytes.begin() + 1, bytes.end()));  // the first byte picks the fuzz mode
  TSeqWaveInfoArray infos;
  f.Pool.ReadFileTable(in, infos);
  ASSERT_FALSE(infos.empty());
  EXPECT_EQ(PoolSearchFolderOf(infos[0].FileName), "");
  f.Pool.RestoreEntries(infos);
  // The files cannot be found, so restoring leaves the pool empty instead of keeping entries
  // without audio.
  EXPECT_EQ(f.Pool.Count(), 0);
}

// ---- an edited file and the clips playing it --------------------------------------------------

TEST(SongAudioPool, AClipsPlayerReadsItsFileAgainAfterAnEdit) {
  TPoolFixture f;
  const int32_t id = f.Pool.AddFile(f.Wave("edit.wav", 44100));
  TAudioPattern* pattern = f.PatternOf(id);
  TTrackClip clip(nullptr);
  clip.SetPattern(pattern);
  // The clip gets its play buffer here, from the pattern set just before; the player can be asked
  // for after that.
  clip.RefreshAudio();
  ASSERT_NE(clip.PlayBuffer, nullptr);
  TWavePlayBuffer* player = clip.PlayBuffer->Player();
  ASSERT_NE(player, nullptr);
  // At 44100 Hz a 440 Hz period is about 100.2 frames, so the first crest lies near frame 25.
  constexpr double kFrame = 25;  // near the sine's crest
  TStereoWindowCache& cache = player->Cache();
  // The window may not be loaded yet, so this polls until the cache has it. A timeout gives 0,
  // which the check on the first sample turns into a failure. Samples are interleaved stereo
  // counted from the window's start: with a window starting at 0, frame 25 is at index 50.
  auto sample = [&] {
    const float* w = nullptr;
    if (!WaitFor([&] { return (w = cache.Find(kFrame, 1)) != nullptr; }, 10000)) return 0.0f;
    const int64_t start = cache.WindowStartFrame(TStereoWindowCache::WindowOf(kFrame, cache.Length()));
    return w[2 * (static_cast<int64_t>(kFrame) - start)];
  };
  const float before = sample();
  // Near silence, inverted and original samples would look alike and the comparison below would
  // prove nothing.
  ASSERT_GT(std::fabs(before), 0.01f);
  // Cleared so that a 1 further down can come from the edit alone.
  clip.AudioLocatePending = 0;
  TSongAudioFile* entry = f.Pool.WaveByID(id);
  ASSERT_TRUE(entry->Wave->Invert(0, entry->Wave->FrameCount()));
  // Inverting flips the sign, so a cache still serving the old window would give +before and fail
  // here.
  EXPECT_NEAR(sample(), -before, 1e-3f);
  // A playing clip goes back to its place in the edited file.
  EXPECT_EQ(clip.AudioLocatePending, 1);
  // The clip lets go of the pattern while both still exist; the fixture clears the pattern list
  // later.
  clip.SetPattern(nullptr);
}
