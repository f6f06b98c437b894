/*
 * Builds small track trees and checks three things: the switches a folder derives from its
 * children, the saved chunk format with its handling of damaged or unknown data, and loading from
 * a write-protected file. Nodes are made with new and handed over through SetParent, and the tests
 * delete none of them. Loading a tree creates its tracks through a global factory, so those tests
 * install one that makes TTestTrack objects and set it back to null at the end.
 */
#include <gtest/gtest.h>

#include "SongTestSupport.h"
#include "base/UiServices.h"
#include "support/FileFaults.h"

namespace {
template <class T>
Bytes TrackTreeSaved(T& obj) {
  TMemoryStream m;
  obj.SaveToStream(m);
  return m.Bytes();
}
}  // namespace

TEST(TrackTreeTest, FolderDerivesItsSwitches) {
  TArrangementRoot root;
  auto* folder = new TTrackFolder();
  folder->SetParent(&root);
  EXPECT_TRUE(folder->Active);
  // An empty folder counts as not muted, although "all children are muted" would hold for it
  // trivially.
  EXPECT_FALSE(folder->Mute || folder->Solo || folder->Record);
  TTestTrack* t[3];
  for (auto*& x : t) {
    x = new TTestTrack();
    x->SetParent(folder);
  }
  t[0]->SetMute(true);
  t[1]->SetMute(true);
  // Two muted tracks out of three are not enough; the third mutes the folder, and through it the
  // root, whose only child is that folder.
  EXPECT_FALSE(folder->Mute);
  t[2]->SetMute(true);
  EXPECT_TRUE(folder->Mute);
  EXPECT_TRUE(root.Mute);

  t[1]->SetSolo(true);
  EXPECT_TRUE(root.AnySoloBelow);
  // Called on a track, yet it also clears the flag at the root.
  t[1]->UnsoloAll();
  EXPECT_FALSE(root.AnySoloBelow);
  EXPECT_FALSE(t[1]->Solo);
  int32_t counter = 1;
  root.NumberTracks(counter);
  // Numbering starts at the counter's 1 and the third track gets 3, so the folder above the tracks
  // takes no number.
  EXPECT_EQ(t[2]->Id, 3);
  EXPECT_TRUE(root.Contains(t[2]));
  EXPECT_FALSE(folder->Contains(&root));
  // Dropping a folder onto its own descendant does nothing.
  auto* inner = new TTrackFolder();
  inner->SetParent(folder);
  // Carrying this out would make folder a child of its own child, a loop cut off from the root.
  inner->InsertHere(folder);
  EXPECT_EQ(folder->Parent, &root);
}

TEST(TrackTreeTest, FolderChunkLayoutAndRoundTrip) {
  SetSequencerTrackFactory([](TCustomSequencerList* owner) { return std::make_unique<TTestTrack>(owner); });
  TTrackFolder folder;
  folder.Name = "  Drums";
  auto* sub = new TTrackFolder();
  sub->SetParent(&folder);
  auto* track = new TTestTrack();
  track->Name = "Kick";
  track->SetParent(&folder);
  Bytes all = TrackTreeSaved(folder);
  Bytes trkO = Cat({Tag("TrkO"), I16(1), LStr("Drums"), B({1, 0, 0, 0}), I32(22)});
  // This folder was never given a name, so the default "Folder" is saved.
  Bytes subBytes = Cat({Tag("TrkO"), I16(1), LStr("Folder"), B({1, 0, 0, 0}), I32(22), Tag("TrkF"), I16(1), I32(0)});
  Bytes trackBytes = Cat({Tag("TrkO"), I16(1), LStr("Kick"), B({1, 0, 0, 0}), I32(38), Tag("TClP"), I16(1), I32(0)});
  // After the folder's own TrkO part come the child count and, for each child, a kind byte (0
  // folder, 1 track) followed by that child's complete chunk. A nested folder repeats the same
  // layout.
  EXPECT_EQ(all, Cat({trkO, Tag("TrkF"), I16(1), I32(2), B({0}), subBytes, B({1}), trackBytes}));

  TTrackFolder back;
  TMemoryStream in(all);
  EXPECT_EQ(back.LoadFromStream(in), static_cast<int64_t>(all.size()));
  ASSERT_EQ(back.Children.Count(), 2);
  EXPECT_TRUE(back.GetChild(0)->IsFolder());
  EXPECT_EQ(back.GetChild(1)->Name, "Kick");
  // Loading must leave no update open, neither on the folder nor on the children it created.
  EXPECT_EQ(back.UpdateCount, 0);
  EXPECT_EQ(back.GetChild(1)->UpdateCount, 0);
  EXPECT_EQ(TrackTreeSaved(back), all);

  // A stored name longer than 255 characters is cut.
  TTrackObject node;
  Bytes longName = Cat({Tag("TrkO"), I16(1), LStr(std::string(300, 'n')), B({1, 0, 0, 0}), I32(38)});
  TMemoryStream ln(longName);
  node.LoadFromStream(ln);
  EXPECT_EQ(node.Name.size(), 255u);

  ScopedHeadlessUi ui;
  auto bad = Truncations(all);
  for (const auto& b : bad) {
    TTrackFolder f;
    // The folder already has a child, so a failed load is caught if it drops the old content
    // before the new has been read in full. Each shortened copy must return 0 and report exactly
    // one error.
    auto* keep = new TTestTrack();
    keep->SetParent(&f);
    TMemoryStream s(b);
    EXPECT_EQ(f.LoadFromStream(s), 0) << b.size();
    ASSERT_EQ(f.Children.Count(), 1);
    EXPECT_EQ(f.GetChild(0), keep);
  }
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), bad.size());
  SetSequencerTrackFactory(nullptr);
}

TEST(TrackTreeTest, UnknownChildKindCreatesNothingAndReadsOn) {
  SetSequencerTrackFactory([](TCustomSequencerList* owner) { return std::make_unique<TTestTrack>(owner); });
  ScopedHeadlessUi ui;
  Bytes trkO = Cat({Tag("TrkO"), I16(1), LStr("Drums"), B({1, 0, 0, 0}), I32(22)});
  Bytes sub = Cat({Tag("TrkO"), I16(1), LStr("Sub"), B({1, 0, 0, 0}), I32(22), Tag("TrkF"), I16(1), I32(0)});
  Bytes track = Cat({Tag("TrkO"), I16(1), LStr("Kick"), B({1, 0, 0, 0}), I32(38), Tag("TClP"), I16(1), I32(0)});
  // Five entries: two unknown kinds are lone bytes between the real children.
  Bytes all = Cat({trkO, Tag("TrkF"), I16(1), I32(5), B({7}), B({0}), sub, B({255}), B({1}), track, B({2})});
  TTrackFolder back;
  TMemoryStream in(all);
  // An unknown kind uses up one of the five entries but only its single byte. Kinds 7, 255 and 2
  // are passed over, the folder and the track still load, and the returned size covers the whole
  // stream, the last lone byte included.
  EXPECT_EQ(back.LoadFromStream(in), static_cast<int64_t>(all.size()));
  ASSERT_EQ(back.Children.Count(), 2);
  EXPECT_EQ(back.GetChild(0)->Name, "Sub");
  EXPECT_TRUE(back.GetChild(0)->IsFolder());
  EXPECT_EQ(back.GetChild(1)->Name, "Kick");
  EXPECT_EQ(back.GetChild(1)->Parent, &back);
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 0u);
  SetSequencerTrackFactory(nullptr);
}

TEST(TrackTreeTest, NewClipIdIsNeverZero) {
  TArrangementRoot root;
  for (int i = 0; i < 100; ++i) {
    int32_t id = root.NewClipId();
    EXPECT_GE(id, 1);
    EXPECT_LE(id, 20000000);
  }
}

// Reading a track file asks for reading only: a write-protected file reads
// for an ordinary user (root would open it for writing all the same).
TEST(TrackTreeTest, WriteProtectedTrackFileLoads) {
  ScopedHeadlessUi ui;
  filefaults::TScratchDir d;
  TTrackFolder folder;
  folder.Name = "Drums";
  const std::string file = d / "drums.trk";
  ASSERT_GT(folder.SaveToFile(file), 0);
  ::chmod(file.c_str(), 0444);
  // The scratch folder is handed to the ordinary user too, since mkdtemp makes it accessible to
  // its owner alone. The body may run in a forked child, where a failed expectation would not
  // reach this process, so it returns the size and name as text to compare here.
  const std::string answer = filefaults::RunAsOrdinaryUser({d.Path}, [&] {
    TTrackFolder back;
    return std::to_string(back.LoadFromFile(file)) + " " + back.Name;
  });
  EXPECT_EQ(answer, std::to_string(std::filesystem::file_size(file)) + " Drums");
}
