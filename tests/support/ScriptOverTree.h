#pragma once
// A checking script under scripts/ run over a small source tree the test
// writes into a temporary folder of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

struct TScriptRun {
  int Code = -1;
  std::string Output;
};

class TScriptOverTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zarvo-script-tree-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    Root = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(Root); }

  // scripts/<script> with the tree's root as its argument; its exit code and all it printed.
  TScriptRun RunScript(const std::string& script) const {
    const std::filesystem::path path = std::filesystem::path(ZARVO_TEST_DATA) / ".." / ".." / "scripts" / script;
    const std::string out = (Root / "report.txt").string();
    const std::string cmd = "bash '" + path.string() + "' '" + Root.string() + "' > '" + out + "' 2>&1";
    TScriptRun r;
    const int status = std::system(cmd.c_str());
    r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream f(out);
    r.Output.assign(std::istreambuf_iterator<char>(f), {});
    return r;
  }

  std::filesystem::path Root;
};
