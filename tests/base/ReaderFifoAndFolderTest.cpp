// Every file reader `zarvo-batch info` reaches, given a FIFO or a folder under
// its extension: each fails at once with one line naming the file and why.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/FileFaults.h"

using namespace filefaults;

namespace {

struct TReaderFifoAndFolderRun {
  int Code = -1;
  std::string Err;
};

std::string Slurped(const std::string& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), {}};
}

// zarvo-batch info FILE for every file at once, each in a child that `timeout`
// kills if its reader waits: a hang is a failed case, not a hung test.
std::vector<TReaderFifoAndFolderRun> InfoOfEach(const TScratchDir& dir, const std::vector<std::string>& files) {
  std::string script;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string out = dir / ("run" + std::to_string(i));
    script += "(ZARVO_HOME='" + out + ".home' timeout -s KILL 60 " + ZARVO_BATCH_EXE + " info '" + files[i] +
              "' >/dev/null 2>'" + out + ".err'; echo $? >'" + out + ".code') &\n";
  }
  script += "wait\n";
  std::ofstream(dir / "run.sh") << script;
  EXPECT_EQ(std::system(("sh '" + (dir / "run.sh") + "'").c_str()), 0);
  std::vector<TReaderFifoAndFolderRun> runs(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string out = dir / ("run" + std::to_string(i));
    const std::string code = Slurped(out + ".code");
    runs[i].Code = code.empty() ? -1 : std::stoi(code);
    runs[i].Err = Slurped(out + ".err");
  }
  return runs;
}

}  // namespace

TEST(ReaderFifoAndFolder, FifosAndFoldersFailAtOnceNamingTheFile) {
  TScratchDir dir;
  std::vector<std::string> files, whys;
  for (const std::string ext : {"sf2", "dls", "mf2", "mid", "rmi", "cmc", "dsc", "scd", "sci", "fxp", "fxb"}) {
    files.push_back(dir / ("pipe." + ext));
    whys.push_back("is not a regular file");
    ASSERT_EQ(::mkfifo(files.back().c_str(), 0600), 0);
    files.push_back(dir / ("folder." + ext));
    whys.push_back("is a directory");
    ASSERT_EQ(::mkdir(files.back().c_str(), 0700), 0);
  }
  const std::vector<TReaderFifoAndFolderRun> runs = InfoOfEach(dir, files);
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(runs[i].Code, 1) << files[i] << " (137: killed while waiting)\n" << runs[i].Err;
    EXPECT_NE(runs[i].Err.find(files[i]), std::string::npos) << runs[i].Err;
    EXPECT_NE(runs[i].Err.find(whys[i]), std::string::npos) << runs[i].Err;
  }
}
