/*
 * Tests the store of frozen tracks: its stream format, the question asked before unfreezing, the
 * clearing out of unused tracks and, above all, which render files it may delete. Each test works
 * in a temporary folder of its own, with small wave files. The store owns its tracks and clips,
 * while song tracks refer to them by id and pointer; links carry the addresses of both fields, so
 * that unfreezing can reset them. Whether a file is deleted depends on where it lies, whether this
 * store rendered it and which projects it was saved to.
 */
#include "arrangement/FrozenTrack.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/UiServices.h"
#include "song/xsStreamUtils.h"

namespace fs = std::filesystem;

namespace {

class FrozenTrackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zarvo-frozen-XXXXXX";
    // Ends in a slash because the tests build paths by plain concatenation.
    Dir = std::string(::mkdtemp(tmpl)) + "/";
    Store.OfflineFolder = Dir;
  }
  void TearDown() override { fs::remove_all(Dir); }
  // A short 16-bit stereo wave file.
  std::string MakeFile(const std::string& name) {
    const uint8_t wav[] = {'R', 'I', 'F', 'F', 44, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                           1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0, 'd', 'a', 't', 'a',
                           8, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0};
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(Dir + name, std::ios::binary).write(reinterpret_cast<const char*>(wav), sizeof wav);
    return Dir + name;
  }
  // A frozen track with two rendered files.
  TOfflineTrack* Freeze(const std::string& a, const std::string& b) {
    TOfflineTrack* t = Store.AddTrack();
    // Marks a render not yet saved with a song. SaveToStream clears the mark, and
    // RemoveUnusedOfflineTracks drops tracks that still carry it, even referenced ones.
    t->Unsaved = 1;
    t->AddClip({MakeFile(a), 0, 960, 1.0f});
    t->AddClip({MakeFile(b), 1920, 3840, 0.5f});
    return t;
  }
  // Stands for a song track's two freeze fields; id -1 with a null reference means not frozen.
  struct TTrack {
    int32_t Id = -1;
    void* Ref = nullptr;
  };
  // The links point into the vector's elements, so the vector must outlive them and must not grow
  // while they are in use.
  std::vector<TFrozenTrackLink> Links(std::vector<TTrack>& tracks) {
    std::vector<TFrozenTrackLink> out;
    for (auto& t : tracks) out.push_back({&t.Id, &t.Ref});
    return out;
  }
  ScopedHeadlessUi Ui;
  std::string Dir;
  TOfflineTracks Store;
};

TEST_F(FrozenTrackTest, StoreRoundTripsByteForByte) {
  TOfflineTrack* t = Freeze("a.wav", "b.wav");
  Freeze("c.wav", "d.wav");
  TMemoryStream m;
  Store.SaveToStream(m);
  EXPECT_EQ(t->Unsaved, 0);  // written with the song
  TOfflineTracks back;
  m.SetPosition(0);
  // Loading returns the number of bytes it read, which here must be the whole stream.
  EXPECT_EQ(back.LoadFromStream(m), m.GetSize());
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.Get(0)->Id, t->Id);
  EXPECT_EQ(back.Get(0)->Clips[1]->StartTick, 1920);
  EXPECT_FLOAT_EQ(back.Get(0)->Clips[1]->Gain, 0.5f);
  TMemoryStream again;
  back.SaveToStream(again);
  EXPECT_EQ(again.Bytes(), m.Bytes());
}

TEST_F(FrozenTrackTest, DamagedChunksAddNothing) {
  Freeze("a.wav", "b.wav");
  TMemoryStream m;
  Store.SaveToStream(m);
  std::vector<std::vector<uint8_t>> bad;
  // Keeps only the first 8, 12, 20 or 40 bytes, so that the data breaks off at different depths of
  // the format.
  for (size_t cut : {8u, 12u, 20u, 40u}) bad.emplace_back(m.Bytes().begin(), m.Bytes().begin() + cut);
  auto garbled = m.Bytes();
  // Read low byte first, this is 0x0FFFFFFF, about 268 million tracks, far more than the remaining
  // bytes could hold.
  garbled[6] = 0xFF, garbled[7] = 0xFF, garbled[8] = 0xFF, garbled[9] = 0x0F;  // track count
  bad.push_back(garbled);
  for (const auto& bytes : bad) {
    TOfflineTracks store;
    // One track is already there, so the count of 1 below shows that a failed load neither adds
    // tracks nor removes old ones.
    store.AddTrack();
    TMemoryStream in(bytes);
    EXPECT_THROW(store.LoadFromStream(in), EStreamError) << bytes.size();
    EXPECT_EQ(store.Count(), 1);
    // A failed load also puts the stream back to where it began.
    EXPECT_EQ(in.GetPosition(), 0);
  }
  TOfflineTracks store;
  TMemoryStream other;
  WriteTag(other, "SqWv");
  other.SetPosition(0);
  // Another chunk's tag is not an error: loading returns 0 instead of throwing.
  EXPECT_EQ(store.LoadFromStream(other), 0);
}

TEST_F(FrozenTrackTest, UnfreezeAsksAndDeletesOnlyOnYes) {
  TOfflineTrack* shared = Freeze("a.wav", "b.wav");
  TOfflineTrack* other = Freeze("c.wav", "d.wav");
  std::vector<TTrack> tracks(3);
  // Two song tracks share one frozen track. Unfreezing through either must clear both, or the
  // other would keep a pointer to a deleted track.
  tracks[0] = {shared->Id, shared};
  tracks[1] = {shared->Id, shared};
  tracks[2] = {other->Id, other};
  auto links = Links(tracks);
  Ui->QueueYesNo(false);
  EXPECT_FALSE(UnfreezeClickedTrack(Store, links[1], links));
  EXPECT_TRUE(fs::exists(Dir + "a.wav"));
  EXPECT_EQ(tracks[0].Id, shared->Id);

  Ui->QueueYesNo(true);
  const int32_t otherId = other->Id;
  EXPECT_TRUE(UnfreezeClickedTrack(Store, links[1], links));
  EXPECT_EQ(tracks[0].Id, -1);
  EXPECT_EQ(tracks[1].Ref, nullptr);
  EXPECT_EQ(tracks[2].Id, otherId);
  EXPECT_FALSE(fs::exists(Dir + "a.wav"));
  EXPECT_FALSE(fs::exists(Dir + "b.wav"));
  EXPECT_TRUE(fs::exists(Dir + "c.wav"));
  EXPECT_EQ(Store.Count(), 1);
  // Each of the two calls asked once, whatever the answer was.
  EXPECT_EQ(Ui->Texts(HeadlessUiServices::TCallKind::Confirm), std::vector<std::string>(2, "No Undo. Continue?"));

  Ui->QueueYesNo(true);
  EXPECT_TRUE(UnfreezeAll(Store, links));
  EXPECT_EQ(Store.Count(), 0);
  EXPECT_FALSE(fs::exists(Dir + "d.wav"));
  EXPECT_EQ(tracks[2].Id, -1);
}

TEST_F(FrozenTrackTest, RemoveUnusedDropsUnsavedAndUnreferenced) {
  TOfflineTrack* unsaved = Freeze("a.wav", "b.wav");
  TOfflineTrack* used = Freeze("c.wav", "d.wav");
  TOfflineTrack* orphan = Freeze("e.wav", "f.wav");
  // Leaves each track one reason for its fate: the first is referenced but unsaved and goes, the
  // second is saved and referenced and stays, the third is saved but unreferenced and goes.
  used->Unsaved = orphan->Unsaved = 0;
  std::vector<TTrack> tracks(2);
  tracks[0] = {unsaved->Id, unsaved};
  tracks[1] = {used->Id, used};
  const int32_t usedId = used->Id;
  RemoveUnusedOfflineTracks(Store, Links(tracks));
  ASSERT_EQ(Store.Count(), 1);
  EXPECT_EQ(Store.Get(0)->Id, usedId);
  for (const char* f : {"a.wav", "b.wav", "e.wav", "f.wav"}) EXPECT_FALSE(fs::exists(Dir + f)) << f;
  EXPECT_TRUE(fs::exists(Dir + "c.wav"));

  // A file gone from the disk takes its clip, and an emptied track, out of the store.
  fs::remove(Dir + "c.wav");
  Store.Purge();
  // Only the clip whose file is missing goes; the track stays until its last clip has gone too.
  EXPECT_EQ(Store.Get(0)->Clips.size(), 1u);
  fs::remove(Dir + "d.wav");
  Store.Purge();
  EXPECT_EQ(Store.Count(), 0);

  // A render of ours that is no wave any more goes with its file.
  TOfflineTrack* broken = Freeze("g.wav", "h.wav");
  std::ofstream(Dir + "h.wav", std::ios::trunc) << "RIFF";
  // Opens the damaged file before Purge runs, which then drops the clip and its file but keeps the
  // intact one.
  broken->Clips[1]->OpenWave();
  Store.Purge();
  ASSERT_EQ(Store.Count(), 1);
  EXPECT_EQ(Store.Get(0)->Clips.size(), 1u);
  EXPECT_TRUE(Store.Get(0)->Clips[0]->WaveValid());
  EXPECT_FALSE(fs::exists(Dir + "h.wav"));
  EXPECT_TRUE(fs::exists(Dir + "g.wav"));
}

TEST_F(FrozenTrackTest, RatesAndIds) {
  TOfflineTrack* t = Freeze("a.wav", "b.wav");
  EXPECT_GE(t->Id, 1);
  EXPECT_LE(t->Id, 90000);
  // The callback supplies the rate of a clip's file. The factor is that rate over the output rate:
  // 96000 / 48000 = 2.0.
  Store.SetRateAll(48000, [](const TOfflineClip&) { return 96000; });
  EXPECT_DOUBLE_EQ(t->Clips[0]->RateFactor, 2.0);
  t->PlayedMark = 1;
  Store.MarkAllUnused();
  EXPECT_EQ(t->PlayedMark, 0);
}

}  // namespace

// The store deletes only render files it made for this song, below the
// offline folder: never a file a project names elsewhere, never one reached
// through a link or "..", never one read from a project, never one a Save As
// copy shares with its original.
TEST_F(FrozenTrackTest, DeletesOnlyItsOwnFilesInTheOfflineFolder) {
  const std::string outside = Dir + "outside/";
  fs::create_directory(outside);
  // A subfolder this time, so that the victim file lies outside the offline folder yet within the
  // temporary one that TearDown removes.
  Store.OfflineFolder = Dir + "offline/";
  fs::create_directory(Store.OfflineFolder);
  std::ofstream(outside + "victim.wav") << "user data";
  fs::create_symlink(outside + "victim.wav", Store.OfflineFolder + "link.wav");
  struct TCase {
    const char* what;
    std::string file;
  };
  for (const TCase& c : {TCase{"absolute path outside", outside + "victim.wav"},
                         TCase{"dot-dot out of the folder", Store.OfflineFolder + "../outside/victim.wav"},
                         TCase{"link inside the folder", Store.OfflineFolder + "link.wav"}}) {
    SCOPED_TRACE(c.what);
    TOfflineTrack* t = Store.AddTrack();
    // AddClip makes these look like the store's own renders, so only the check on the path can
    // keep the file from being deleted.
    t->AddClip({c.file, 0, 960, 1.0f});
    Store.DeleteTrack(t->Id);
    // The track goes in any case; refusing to delete a file does not keep its record.
    EXPECT_EQ(Store.Count(), 0);
    EXPECT_TRUE(fs::exists(outside + "victim.wav"));
    // is_symlink looks at the link itself, so this shows that the link was not deleted either.
    EXPECT_TRUE(fs::is_symlink(Store.OfflineFolder + "link.wav"));
  }

  // Read from a project: the files are not the store's to delete.
  TOfflineTracks saved;
  TOfflineTrack* own = saved.AddTrack();
  own->AddClip({MakeFile("offline/freeze_offline_1.wav"), 0, 960, 1.0f});
  TMemoryStream m;
  saved.SaveToStream(m);
  m.SetPosition(0);
  Store.LoadFromStream(m);
  std::vector<TTrack> none;
  // No song track refers to the loaded track, so it is dropped as unused. Its file stays although
  // it lies inside the offline folder.
  RemoveUnusedOfflineTracks(Store, Links(none));
  EXPECT_EQ(Store.Count(), 0);
  EXPECT_TRUE(fs::exists(Dir + "offline/freeze_offline_1.wav"));

  // Rendered here: deleted on unfreeze, unless a Save As copy shares it.
  for (bool saveAs : {false, true}) {
    SCOPED_TRACE(saveAs ? "after Save As" : "saved once");
    TOfflineTracks store;
    // Without a trailing slash, unlike the folder above; both spellings must work.
    store.OfflineFolder = Dir + "offline";
    TOfflineTrack* t = store.AddTrack();
    t->AddClip({MakeFile("offline/freeze_offline_2.wav"), 0, 960, 1.0f});
    TMemoryStream out;
    store.SaveToStream(out);
    store.NoteSavedTo(Dir + "song.cmc");
    // Saving to the same path again counts as the same project. Only a second, different path
    // makes the render shared.
    store.NoteSavedTo(Dir + "song.cmc");
    if (saveAs) store.NoteSavedTo(Dir + "copy.cmc");
    std::vector<TTrack> tracks(1);
    tracks[0] = {t->Id, t};
    auto links = Links(tracks);
    Ui->QueueYesNo(true);
    EXPECT_TRUE(UnfreezeAll(store, links));
    // The file must survive exactly when a copy shares it: gone after repeated saves to one path,
    // still there after Save As.
    EXPECT_EQ(fs::exists(Dir + "offline/freeze_offline_2.wav"), saveAs);
  }
}
