// zarvo-batch info over the files only windows read otherwise: each kind is
// summarised, and a file that is no such file is refused with the reason,
// naming the file once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "../base/ProgramHome.h"
#include "support/BatchRun.h"

namespace fs = std::filesystem;

namespace {

const fs::path kInfoSeeds = fs::path(ZARVO_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "fuzz_file_info";

struct TInfoCase {
  const char* Seed;  // below fuzz/corpus/fuzz_file_info (its first byte picks the kind)
  const char* Name;
  const char* Summary;
  const char* Refusal;  // for a file of three bytes that is no such file
};

TEST(InfoBatch, EachFileOnlyWindowsReadIsSummarisedOrRefusedWithTheReason) {
  const TInfoCase cases[] = {
      {"parts", "Parts.ccm", "Clip-composer parts: ", "not a controller map"},
      {"groove", "Groove.cgv", "Clip-composer groove: 4 notes\n", "not a clip-composer groove"},
      {"skin", "Seed.pbs", "Skin: Seed", "not a skin"},
      {"mosc", "Osc.mosc", "Universal-card oscillator preset, ", "not a universal-card oscillator preset"},
      {"marp", "Riff.marp", "Step composer preset (Marp): 7 lanes", ""},
      {"seq64", "Riff.seq64", "Step composer preset (Seq64): 5 lanes", ""},
      {"theme", "Dark.sqt", "Sequencer theme, ", "not a sequencer theme"},
      {"peaks", "Take.wgxf", "Peak file: 300 frames", "not a peak file"},
      {"keymap", "DSKEYBOARDMAP.KBM", "PC key map: ", ""},
      {"language", "Zarvo_German.lng", "Language file: ", "not a language file"},
      {"instruments", "Synth.ins", "Instrument definitions: ", "not an instrument definitions file"},
      {"portmap", "envPortMap.env", "MIDI port map: ", "not a MIDI port map"},
  };
  TProgramHome home;
  for (const TInfoCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::ifstream in(kInfoSeeds / c.Seed, std::ios::binary);
    ASSERT_TRUE(in);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const fs::path good = fs::path(home.Path) / "good" / c.Name, bad = fs::path(home.Path) / "bad" / c.Name;
    fs::create_directories(good.parent_path());
    fs::create_directories(bad.parent_path());
    std::ofstream(good, std::ios::binary) << bytes.substr(1);
    std::ofstream(bad, std::ios::binary) << "no\n";
    const batchrun::TRun read = batchrun::Batch(home.Path, "info '" + good.string() + "'");
    EXPECT_EQ(read.Code, 0) << read.Err;
    EXPECT_EQ(read.Out.rfind(c.Summary, 0), 0u) << read.Out;
    const batchrun::TRun refused = batchrun::Batch(home.Path, "info '" + bad.string() + "'");
    EXPECT_EQ(refused.Code, 1) << refused.Out;
    EXPECT_EQ(refused.Err.rfind("zarvo-batch info: " + bad.string() + ": ", 0), 0u) << refused.Err;
    EXPECT_NE(refused.Err.find(c.Refusal), std::string::npos) << refused.Err;
    EXPECT_EQ(refused.Err.find(bad.string(), refused.Err.find(bad.string()) + 1), std::string::npos) << refused.Err;
  }
}

// Without a file, info lists the start-up units: each one runs ("ready") or
// says why this build has no need of it; none is left unbuilt.
TEST(InfoBatch, EveryStartUpUnitRunsOrSaysWhyItIsNotNeeded) {
  TProgramHome home;
  const batchrun::TRun run = batchrun::Batch(home.Path, "info");
  ASSERT_EQ(run.Code, 0) << run.Err;
  const size_t head = run.Out.find("Start-up units:\n");
  ASSERT_NE(head, std::string::npos) << run.Out;
  std::istringstream lines(run.Out.substr(head + 16));
  int units = 0;
  for (std::string line; std::getline(lines, line);) {
    ++units;
    const bool ready = line.size() > 6 && line.compare(line.size() - 6, 6, " ready") == 0;
    const bool explained = line.find(" not needed here: ") != std::string::npos;
    EXPECT_TRUE(ready || explained) << line;
    EXPECT_EQ(line.find("not built"), std::string::npos) << line;
  }
  EXPECT_GE(units, 30) << run.Out;
}

}  // namespace
