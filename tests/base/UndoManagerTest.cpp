/*
 * Drives an undo manager through adding, undoing, redoing and dropping steps, and checks the
 * restored value, the current index and the work files on disk. A test fills a step's two streams
 * and hands it to AddStep, which stores them in files; Undo or Redo loads them again for the
 * step's callback. The fixture's callback writes the value it reads into State, so State tells
 * which snapshot was applied last.
 */
#include "base/UndoManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class UndoManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zarvo-undo-XXXXXX";
    // The slash matters: the tests expect file names formed as Dir plus "tempUndo1.tmp".
    Dir = std::string(::mkdtemp(tmpl)) + "/";
    Manager.SetFolder(Dir);
  }
  // Clear comes first, so the manager deletes its files while their folder still exists and has
  // nothing left to delete when it is destroyed.
  void TearDown() override {
    Manager.Clear();
    fs::remove_all(Dir);
  }
  int FileCount() const {
    return static_cast<int>(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()));
  }
  // A step whose snapshots hold one value each; restoring writes it to State.
  TUndoRedo* AddValueStep(int32_t before, int32_t after) {
    TUndoRedo* step = NewUndoStep(&Manager, "Edit", 5, [this](TUndoRedo& s, bool isUndo) {
      TStream& in = isUndo ? *s.UndoStream : *s.RedoStream;
      int32_t v = 0;
      in.ReadBuffer(&v, 4);
      State = v;
    }, nullptr);
    step->UndoStream->WriteBuffer(&before, 4);
    step->RedoStream->WriteBuffer(&after, 4);
    State = after;
    // Both streams must be filled before this call, which stores them and lets them go. At a small
    // Depth the manager may drop the step at once, so the returned pointer is not for use then.
    Manager.AddStep(step);
    return step;
  }
  std::string Dir;
  TUndoManager Manager;
  int32_t State = 0;
};

TEST_F(UndoManagerTest, FileStepsTakeNumberedWorkFiles) {
  TUndoRedo* a = AddValueStep(0, 1);
  EXPECT_EQ(a->UndoFile, Dir + "tempUndo1.tmp");
  EXPECT_EQ(a->RedoFile, Dir + "tempRedo1.tmp");
  EXPECT_EQ(a->ExtraUndoFiles[0], Dir + "tempUndo2.tmp");
  EXPECT_EQ(a->ExtraUndoFiles[1], Dir + "tempUndo3.tmp");
  EXPECT_EQ(a->ExtraRedoFiles[0], Dir + "tempRedo2.tmp");
  EXPECT_EQ(a->ExtraRedoFiles[1], Dir + "tempRedo3.tmp");
  EXPECT_EQ(a->UndoStream, nullptr);  // stored on disk, not in memory
  // Each step takes three undo and three redo files, so the second starts at number 4 and two
  // steps make 12.
  TUndoRedo* b = AddValueStep(1, 2);
  EXPECT_EQ(b->UndoFile, Dir + "tempUndo4.tmp");
  EXPECT_EQ(b->RedoFile, Dir + "tempRedo4.tmp");
  EXPECT_EQ(FileCount(), 12);
}

TEST_F(UndoManagerTest, DepthLimitFreesOldestAndItsFiles) {
  Manager.Depth = 3;
  TUndoRedo* first = AddValueStep(0, 1);
  std::string firstFile = first->UndoFile;
  // The fourth step exceeds the depth of 3: the oldest goes, the index stays at the last place, 2,
  // and 3 times 6 files remain.
  for (int i = 1; i < 4; ++i) AddValueStep(i, i + 1);
  EXPECT_EQ(Manager.Count(), 3);
  EXPECT_EQ(Manager.CurrentIndex, 2);
  EXPECT_FALSE(fs::exists(firstFile));
  EXPECT_EQ(FileCount(), 18);
  Manager.Clear();
  EXPECT_EQ(FileCount(), 0);
  EXPECT_EQ(Manager.CurrentIndex, -1);
}

TEST_F(UndoManagerTest, DepthZeroKeepsNothing) {
  Manager.Depth = 0;
  AddValueStep(0, 1);
  EXPECT_EQ(Manager.Count(), 0);
  EXPECT_EQ(Manager.CurrentIndex, -1);
  EXPECT_EQ(FileCount(), 0);
}

TEST_F(UndoManagerTest, UndoRedoRestoreAndNewStepDropsRedo) {
  EXPECT_FALSE(Manager.Undo());
  for (int i = 0; i < 3; ++i) AddValueStep(i, i + 1);
  EXPECT_FALSE(Manager.CanRedo());
  ASSERT_TRUE(Manager.Undo());
  EXPECT_EQ(State, 2);
  ASSERT_TRUE(Manager.Undo());
  EXPECT_EQ(State, 1);
  ASSERT_TRUE(Manager.Redo());
  EXPECT_EQ(State, 2);
  ASSERT_TRUE(Manager.Undo());
  EXPECT_TRUE(Manager.CanRedo());
  EXPECT_EQ(Manager.GetStep(1)->UndoStream, nullptr);  // stored again after use
  // After the undos only the first step is still applied. The new one replaces the two that could
  // be redone, which leaves 2 steps and 12 files.
  AddValueStep(1, 7);
  EXPECT_FALSE(Manager.CanRedo());
  EXPECT_EQ(Manager.Count(), 2);
  EXPECT_EQ(FileCount(), 12);
}

TEST_F(UndoManagerTest, DamagedWorkFileIsRefusedAndNothingChanges) {
  TUndoRedo* step = AddValueStep(10, 20);
  { std::ofstream(step->UndoFile, std::ios::binary | std::ios::trunc) << "x"; }
  State = 20;
  // The file now holds one byte. Undo must fail before the callback runs, so neither State nor the
  // index moves.
  EXPECT_THROW(Manager.Undo(), EStreamError);
  EXPECT_EQ(State, 20);
  EXPECT_EQ(Manager.CurrentIndex, 0);
  fs::remove(step->RedoFile);
  EXPECT_THROW(Manager.Undo(), EStreamError);
  EXPECT_EQ(Manager.CurrentIndex, 0);
}

TEST_F(UndoManagerTest, PlainAndMemorySteps) {
  Manager.SetPlainSteps(true);
  TUndoRedo* plain = AddValueStep(3, 4);
  EXPECT_TRUE(plain->ExtraUndoFiles[0].empty());
  EXPECT_EQ(FileCount(), 2);
  // A memory step writes no files, so the count stays at the plain step's two. State takes the
  // stream's size: 2 for undo, 3 for redo.
  TUndoRedo* mem = NewMemUndoStep(&Manager, "Mem", 1, [this](TUndoRedo& s, bool isUndo) {
    State = (isUndo ? s.UndoStream : s.RedoStream)->GetSize();
  }, nullptr);
  mem->UndoStream->WriteBuffer("ab", 2);
  mem->RedoStream->WriteBuffer("abc", 3);
  Manager.AddStep(mem);
  EXPECT_EQ(FileCount(), 2);
  ASSERT_TRUE(Manager.Undo());
  EXPECT_EQ(State, 2);
  ASSERT_TRUE(Manager.Redo());
  EXPECT_EQ(State, 3);
}

TEST_F(UndoManagerTest, StepWithoutCallbackIsNeverApplied) {
  TUndoRedo* step = NewUndoStep(&Manager, "x", 0, nullptr, nullptr);
  Manager.AddStep(step);
  // Without a callback the step is kept, but Undo reports false and the index stays on it.
  EXPECT_FALSE(Manager.Undo());
  EXPECT_EQ(Manager.CurrentIndex, 0);
}

TEST(UndoRedoCaption, TrimsAndDefaults) {
  // Control characters are trimmed like blanks, and a caption with nothing left becomes
  // "Untitled".
  const std::pair<std::string, std::string> cases[] = {
      {"  Split Clip \t", "Split Clip"}, {"\x01\n", "Untitled"}, {"", "Untitled"}, {"Paste", "Paste"}};
  TUndoRedo step(nullptr);
  for (const auto& [in, out] : cases) {
    step.SetCaption(in);
    EXPECT_EQ(step.Caption, out);
  }
}

TEST(UndoManagerFolder, DefaultFolderIsCreatedUnderDataRoot) {
  char tmpl[] = "/tmp/zarvo-home-XXXXXX";
  std::string home = ::mkdtemp(tmpl);
  ::setenv("ZARVO_HOME", home.c_str(), 1);
  {
    TUndoManager m;
    // The checks inside count only if the manager took its folder from the home set just above.
    if (m.GetFolder().rfind(home, 0) == 0) {
      EXPECT_TRUE(fs::is_directory(home + "/Work/UndoRedo"));
      TUndoRedo* step = NewUndoStep(&m, "a", 0, nullptr, nullptr);
      m.AddStep(step);
      EXPECT_TRUE(fs::exists(step->UndoFile));
    }
  }
  // The manager's end must delete its step's files but leave the folder itself.
  EXPECT_TRUE(fs::is_empty(home + "/Work/UndoRedo"));
  ::unsetenv("ZARVO_HOME");
  fs::remove_all(home);
}

}  // namespace
