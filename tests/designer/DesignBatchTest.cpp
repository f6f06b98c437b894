/*
 * Runs batch commands on design files and checks the exit code, the output text and the error
 * text. A design is built in memory, written to a temporary directory and passed by path, so the
 * command sees no more than the bytes on disk. The directory name carries the process id, which
 * keeps parallel runs apart, and it is removed at the end of the test.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "designer/CustomProcessor.h"
#include "designer/DesignFile.h"
#include "support/BatchRun.h"

namespace fs = std::filesystem;

namespace {

using batchrun::Batch;
using batchrun::TRun;

// Writes the first size bytes of b, which lets a test cut a file short. The size must not exceed
// b.size().
void WriteFile(const fs::path& path, const std::vector<uint8_t>& b, size_t size) {
  TFileStream f(path.string(), TFileMode::Create);
  f.WriteBuffer(b.data(), size);
  f.Close();
}

TEST(DesignBatch, InfoSummarisesADesignAndRefusesADamagedOne) {
  const fs::path dir = fs::temp_directory_path() / ("zarvo_design_batch_" + std::to_string(::getpid()));
  fs::create_directories(dir / "home");
  TSPList l;
  l.SetTopLevel(true);
  l.CaptionText = "Batch Design";
  l.SetVoiceCount(5);
  // The id equals the type code, so FindProcessor(170) below finds the module of type 170.
  for (int32_t code : {1, 2, 170, 25}) {
    TProcessorInfo info;
    info.TypeCode = code;
    info.Id = code;
    l.CreateProcessor(info);
  }
  l.FindProcessor(1)->ConnectInput(0, 0, l.FindProcessor(170));
  TMemoryStream s;
  WriteDesignFile(s, l);
  WriteFile(dir / "good.scd", s.Bytes(), s.Bytes().size());
  // Drops the last 40 bytes to damage the file. The subtraction is unsigned, so the design must be
  // longer than that.
  WriteFile(dir / "cut.scd", s.Bytes(), s.Bytes().size() - 40);

  TRun good = Batch(dir, "info '" + (dir / "good.scd").string() + "'");
  EXPECT_EQ(good.Code, 0) << good.Err;
  EXPECT_NE(good.Out.find("Design file, written by version 3.03"), std::string::npos) << good.Out;
  EXPECT_NE(good.Out.find("Caption: Batch Design"), std::string::npos);
  EXPECT_NE(good.Out.find("Voices: 5"), std::string::npos);
  EXPECT_NE(good.Out.find("Processors: 4"), std::string::npos);
  EXPECT_NE(good.Out.find("Wires: 1"), std::string::npos);

  TRun cut = Batch(dir, "info '" + (dir / "cut.scd").string() + "'");
  EXPECT_NE(cut.Code, 0);
  // A damaged file gives no partial summary, just a single error line that names the file.
  EXPECT_TRUE(cut.Out.empty());
  EXPECT_EQ(std::count(cut.Err.begin(), cut.Err.end(), '\n'), 1) << cut.Err;
  EXPECT_NE(cut.Err.find("cut.scd"), std::string::npos);
  fs::remove_all(dir);
}

TEST(DesignBatch, ExportDesignWritesAPluginOrFailsNamingTheMissingCore) {
  const fs::path dir = fs::temp_directory_path() / ("zarvo_design_export_batch_" + std::to_string(::getpid()));
  fs::create_directories(dir / "home");
  TSPList l;
  l.SetTopLevel(true);
  TProcessorInfo info;
  info.TypeCode = 1;
  info.Id = 1;
  l.CreateProcessor(info);
  TMemoryStream s;
  WriteDesignFile(s, l);
  WriteFile(dir / "d.scd", s.Bytes(), s.Bytes().size());
  // Filler bytes are enough for a core here, because the exported file is measured and never
  // loaded.
  const std::vector<uint8_t> core(300, 0x5c);
  WriteFile(dir / "core.so", core, core.size());
  // Both runs use this same command; what differs is the core path in the environment.
  const std::string args = "export-design '" + (dir / "d.scd").string() + "' '" + (dir / "out.so").string() + "'";
  ::setenv("ZARVO_DESIGN_CORE", (dir / "core.so").c_str(), 1);
  TRun made = Batch(dir, args);
  EXPECT_EQ(made.Code, 0) << made.Err;
  // Copying the 300 core bytes alone would not pass.
  EXPECT_GT(fs::file_size(dir / "out.so"), core.size() + 4);
  // Removed so that the check after the refused run cannot see the output of the first.
  fs::remove(dir / "out.so");
  ::setenv("ZARVO_DESIGN_CORE", (dir / "no-core.so").c_str(), 1);
  TRun refused = Batch(dir, args);
  ::unsetenv("ZARVO_DESIGN_CORE");
  EXPECT_NE(refused.Code, 0);
  // The message must hold this file name, which differs from the no-core.so path set above.
  EXPECT_NE(refused.Err.find("zarvo-design-core.so"), std::string::npos) << refused.Err;
  EXPECT_FALSE(fs::exists(dir / "out.so"));
  fs::remove_all(dir);
}

}  // namespace
