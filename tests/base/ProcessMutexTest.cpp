#include "base/ProcessMutex.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "base/DataFolderTree.h"
#include "support/FileFaults.h"

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for a scope and puts the old value back.
struct TEnv {
  std::string Name;
  std::string Old;
  bool Had;
  TEnv(const char* name, const std::string& value) : Name(name), Had(std::getenv(name) != nullptr) {
    if (Had) Old = std::getenv(name);
    ::setenv(name, value.c_str(), 1);
  }
  ~TEnv() {
    if (Had)
      ::setenv(Name.c_str(), Old.c_str(), 1);
    else
      ::unsetenv(Name.c_str());
  }
};

}  // namespace

// Flock conflicts between two opens of one file, even in one process: a second
// holder here stands for a second process on the same folder.
TEST(ProcessMutex, EverySpellingOfTheProgramFolderMeetsTheSameLock) {
  if (!DataFolders().ProgramFolder.empty()) GTEST_SKIP() << "the folders are set up already";
  filefaults::TScratchDir d;
  fs::create_directory(d / "gh");
  fs::create_directory_symlink(d / "gh", d / "link");
  TExclusiveProcessLock first;
  {
    TEnv home("ZARVO_HOME", d / "gh");
    ASSERT_TRUE(first.TryAcquire("INSTANCE"));
    EXPECT_EQ(fs::path(ProcessLockFileName("INSTANCE")).parent_path(), fs::canonical(d / "gh"));
  }
  struct TCase {
    const char* what;
    std::string home;
    std::string runtime;
  };
  for (const TCase& c : {TCase{"double slash", d.Path + "//gh", ""}, TCase{"trailing dot", d / "gh/.", ""},
                         TCase{"link", d / "link", ""}, TCase{"other runtime folder", d / "gh", d.Path}}) {
    SCOPED_TRACE(c.what);
    TEnv home("ZARVO_HOME", c.home);
    TEnv runtime("XDG_RUNTIME_DIR", c.runtime.empty() ? "/nonexistent-runtime" : c.runtime);
    EXPECT_TRUE(TExclusiveProcessLock::IsHeldElsewhere("INSTANCE"));
    TExclusiveProcessLock second;
    EXPECT_FALSE(second.TryAcquire("INSTANCE"));
    // The shared lock sees the other holder too: it must not empty what the other uses.
    TSharedProcessLock audio;
    bool emptied = false;
    TSharedProcessLock held;
    {
      TEnv again("ZARVO_HOME", d / "gh");
      held.Join("AUDIOPATH", nullptr);
    }
    audio.Join("AUDIOPATH", [&] { emptied = true; });
    EXPECT_FALSE(emptied);
    held.Leave(nullptr);
    audio.Leave(nullptr);
  }
  {
    TEnv other("ZARVO_HOME", d / "other");
    EXPECT_FALSE(TExclusiveProcessLock::IsHeldElsewhere("INSTANCE"));
  }
  // Nothing of the lock lives outside the program folder.
  first.Release();
  for (const auto& n : d.Names()) EXPECT_TRUE(n == "gh" || n == "link" || n == "other") << n;
}
