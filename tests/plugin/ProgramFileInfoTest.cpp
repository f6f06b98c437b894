/*
 * Saves one filled test card in each program file form and compares the text that
 * DescribeProgramFile makes of it. A second test runs the batch program's info command, which must
 * print the same text for a good file and fail with one line for a damaged one.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "ProgramTestCard.h"
#include "base/UiServices.h"
#include "plugin/ProgramFileInfo.h"
#include "support/BatchRun.h"

namespace fs = std::filesystem;

namespace {

using batchrun::Batch;
using batchrun::TRun;

// Returns the whole file as raw bytes. A file that cannot be opened gives an empty string.
std::string ProgramFileInfoRead(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

TEST(ProgramFileInfoTest, SummariesOfEveryKind) {
  TScopedProgramFolder folder;
  ScopedHeadlessUi ui;
  TProgramTestCard card(3);
  card.Fill();
  const fs::path d = folder.Root;
  // Switches the card between parameter records and chunks, so the same programs are saved in both
  // forms.
  card.ChunkBanks = false;
  ASSERT_TRUE(card.SaveBankFile((d / "p.fxb").string()));
  ASSERT_TRUE(card.SaveProgramFileTo((d / "p.fxp").string()));
  card.ChunkBanks = true;
  ASSERT_TRUE(card.SaveBankFile((d / "c.fxb").string()));
  ASSERT_TRUE(card.SaveSubPresetFile(1, 0, (d / "s.spi").string()));
  ASSERT_TRUE(card.SaveSubPresetBankFile(1, (d / "s.spf").string()));
  // The id 1349674836 is 0x50726754, the four letters PrgT read as a big-endian number. Parameter
  // records keep 26 characters of a name, so program 1 ends in "€ l", while the chunk bank below
  // shows it in full.
  EXPECT_EQ(DescribeProgramFile((d / "p.fxb").string()),
            "Form: FxBk (parameter bank)\nFormat version: 1\nPlug-in id: 'PrgT' (1349674836)\nPlug-in version: 7\n"
            "Programs: 3\nValues per program: 17\nNames:\n  0: Prog é0\n  1: Ärger über Öl – Straße € l\n"
            "  2: Prog é2\n");
  EXPECT_EQ(DescribeProgramFile((d / "p.fxp").string()),
            "Form: FxCk (parameter program)\nFormat version: 1\nPlug-in id: 'PrgT' (1349674836)\nPlug-in version: 7\n"
            "Values per program: 17\nNames:\n  0: Prog é0\n");
  const std::string chunk = DescribeProgramFile((d / "c.fxb").string());
  EXPECT_NE(chunk.find("Form: FBCh (chunk bank)\n"), std::string::npos) << chunk;
  EXPECT_NE(chunk.find("Programs: 3\nChunk size: "), std::string::npos) << chunk;
  EXPECT_NE(chunk.find("  1: Ärger über Öl – Straße € long name\n"), std::string::npos) << chunk;
  EXPECT_EQ(DescribeProgramFile((d / "s.spi").string()), "Form: sub-preset\nGroup id: 1\nName: Bright ü\nValues: 2\n");
  EXPECT_EQ(DescribeProgramFile((d / "s.spf").string()),
            "Form: sub-preset bank\nGroup id: 1\nSub-presets: 2\nNames:\n  0: Bright ü (2 values)\n"
            "  1: Dark (2 values)\n");
}

TEST(ProgramFileInfoTest, BatchInfoPrintsTheSummaryAndRefusesAMalformedFileInOneLine) {
  TScopedProgramFolder folder;
  ScopedHeadlessUi ui;
  const fs::path dir = folder.Root;
  fs::create_directories(dir / "home");
  TProgramTestCard card(2);
  card.Fill();
  const std::string good = (dir / "good.fxb").string();
  ASSERT_TRUE(card.SaveBankFile(good));
  // The path is quoted because the arguments are split like a command line.
  TRun r = Batch(dir, "info '" + good + "'");
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Out, DescribeProgramFile(good));
  const std::string bytes = ProgramFileInfoRead(good);
  for (const char* ext : {"fxb", "fxp", "pch", "spi", "spf"}) {
    SCOPED_TRACE(ext);
    const std::string bad = (dir / (std::string("bad.") + ext)).string();
    // Thirty bytes hold the 28-byte bank header and stop two bytes into the reserved area, so the
    // start looks right but the content is missing. Every extension except pch gets this same cut
    // bank.
    std::ofstream(bad, std::ios::binary) << (std::string(ext) == "pch" ? "KVRMSCPR\x03" : bytes.substr(0, 30));
    r = Batch(dir, "info '" + bad + "'");
    EXPECT_NE(r.Code, 0);
    // One line end means one message, with no second report from an outer level, and it has to
    // name the file.
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    EXPECT_NE(r.Err.find("bad."), std::string::npos) << r.Err;
  }
}

}  // namespace
