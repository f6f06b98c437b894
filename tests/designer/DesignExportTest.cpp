// A design exported as a plug-in library: the core's bytes, the scrambled
// block, the length; the block unpacks to the marked design image; damaged
// files are refused; without the core nothing is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "designer/DesignExport.h"
#include "designer/DesignExportFormat.h"
#include "designer/DesignFile.h"
#include "designer/DesignMaster.h"
#include "engine/ZlibWrappers.h"
#include "support/DesignBuilders.h"

namespace fs = std::filesystem;
using namespace designer_test;

namespace {

// Binary mode and raw stream-buffer iterators keep zero and whitespace bytes as they are. A file
// that can't be opened gives an empty vector.
std::vector<uint8_t> ExportFileBytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The search resumes one byte after the start of each match, not after its end, so overlapping
// occurrences count too.
size_t CountMarkers(const std::vector<uint8_t>& b, const char* what, size_t n) {
  size_t found = 0;
  for (auto it = b.begin(); (it = std::search(it, b.end(), what, what + n)) != b.end(); ++it) ++found;
  return found;
}

class DesignExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name in the folder name keep tests running in parallel from
    // deleting or overwriting each other's files.
    Folder = fs::temp_directory_path() / ("zarvo-export-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(Folder);
    Core = Folder / "core.so";
    CoreBytes.resize(5000);
    // A fixed pattern that runs 7, 38, 69 and so on and repeats after 256 bytes. The same core in
    // each run keeps the comparisons and the damage cases below repeatable.
    for (size_t i = 0; i < CoreBytes.size(); ++i) CoreBytes[i] = static_cast<uint8_t>(i * 31 + 7);
    std::ofstream(Core, std::ios::binary).write(reinterpret_cast<const char*>(CoreBytes.data()), CoreBytes.size());
    BuildRichDesign(*Master.List());
  }
  void TearDown() override { fs::remove_all(Folder); }
  // Exports the current state of Master, so a test that wants a different design has to change the
  // list before it calls this. A reported error is recorded without stopping the test, and the
  // file is read back either way.
  std::vector<uint8_t> Export(const std::string& name = "out.so") {
    const std::string error = ExportDesignAsPlugin(Master, (Folder / name).string(), Core.string());
    EXPECT_EQ(error, "");
    return ExportFileBytes(Folder / name);
  }
  // The block's bytes, unscrambled, between the core and the length.
  std::vector<uint8_t> Block(const std::vector<uint8_t>& file) {
    uint32_t n = 0;
    std::memcpy(&n, file.data() + file.size() - 4, 4);
    // The block is located from the end of the file: with n = 100 it runs from size - 104 up to
    // size - 4. The core's size isn't needed.
    std::vector<uint8_t> b(file.end() - 4 - n, file.end() - 4);
    // Unscrambling depends on the position, and that position counts from the start of the block,
    // not of the file.
    for (size_t j = 0; j < b.size(); ++j) b[j] = design_export::Unscramble(b[j], j);
    return b;
  }
  fs::path Folder, Core;
  std::vector<uint8_t> CoreBytes;
  TSPMaster Master;
};

TEST_F(DesignExportTest, TheFileIsTheCoreThenTheBlockThenItsLength) {
  const std::vector<uint8_t> file = Export();
  // The lower bound also protects the lines below: the comparison reads CoreBytes.size() bytes of
  // the file, and the unsigned subtraction for n would wrap on a shorter one.
  ASSERT_GT(file.size(), CoreBytes.size() + 4);
  EXPECT_TRUE(std::equal(CoreBytes.begin(), CoreBytes.end(), file.begin()));
  uint32_t n = 0;
  std::memcpy(&n, file.data() + file.size() - 4, 4);
  EXPECT_EQ(n, file.size() - CoreBytes.size() - 4);
  EXPECT_TRUE(IsPluginExportName("a/b.so"));
  EXPECT_FALSE(IsPluginExportName("a/b.scd"));
}

TEST_F(DesignExportTest, TheBlockUnpacksToTheHeadTheMarkersAndMarkedStreams) {
  const std::vector<uint8_t> file = Export();
  std::vector<uint8_t> image;
  // Each Block call returns its own temporary vector. Both live until the full expression ends, so
  // the pointer stays valid during the call.
  ASSERT_TRUE(DecompressStreamBlocks(Block(file).data(), Block(file).size(), image, size_t{1} << 30));
  ASSERT_GT(image.size(), 1032u);
  EXPECT_EQ(std::string(image.begin(), image.begin() + 12), "KVRMSCDM3.03");
  using design_export::kMarkerSize;
  // The head takes 1012 bytes, the first twelve of them the text checked above. The second marker
  // stands directly after it and the first marker follows, an order opposite to the names.
  EXPECT_EQ(std::memcmp(image.data() + 1012, design_export::kSecondMarker, kMarkerSize), 0);
  EXPECT_EQ(std::memcmp(image.data() + 1012 + kMarkerSize, design_export::kFirstMarker, kMarkerSize), 0);
  // The one before the stream, then one after each stream: the top list and its two nested ones.
  EXPECT_EQ(CountMarkers(image, design_export::kFirstMarker, kMarkerSize), 4u);
  EXPECT_EQ(std::memcmp(image.data() + image.size() - kMarkerSize, design_export::kFirstMarker, kMarkerSize), 0);
  // The core's road reads the same design back.
  TSPList back;
  back.SetTopLevel(true);
  std::string version, error;
  ASSERT_TRUE(ReadExportedDesign(file.data(), file.size(), back, version, &error)) << error;
  EXPECT_EQ(back.ProcessorCount(), Master.List()->ProcessorCount());
  EXPECT_EQ(back.PluginId, "abCD");
  ASSERT_EQ(back.Presets.size(), 2u);
  EXPECT_EQ(back.Presets[0].Record, Master.List()->Presets[0].Record);
  // A later design file carries no markers.
  TMemoryStream later;
  // Written from the same list after the export, so marking that stayed switched on would show up
  // here as a count above zero.
  WriteDesignFile(later, *Master.List());
  EXPECT_EQ(CountMarkers(later.Bytes(), design_export::kFirstMarker, kMarkerSize), 0u);
  EXPECT_EQ(CountMarkers(later.Bytes(), design_export::kSecondMarker, kMarkerSize), 0u);
}

TEST_F(DesignExportTest, AnImageOver64KiBTakesSeveralBlocks) {
  auto* box = dynamic_cast<TSignalProcessorContainer*>(Master.List()->FindProcessor(200));
  ASSERT_NE(box, nullptr);
  std::mt19937 rng(5);
  // Random bytes hardly compress, and the fixed seed makes them the same in each run. The picture
  // must grow before Export is called, because the block is built from the list at that moment.
  box->Picture.Bytes.resize(200000);
  for (auto& b : box->Picture.Bytes) b = static_cast<uint8_t>(rng());
  const std::vector<uint8_t> block = Block(Export());
  uint32_t total = 0;
  std::memcpy(&total, block.data(), 4);
  size_t sum = 0, blocks = 0;
  // The first four bytes hold the total, then each block has its own four-byte size. Blocks of 100
  // and 50 bytes give 104 + 54 = 158 as the total, in 162 bytes altogether.
  for (size_t at = 4; at < block.size(); ++blocks) {
    uint32_t c = 0;
    std::memcpy(&c, block.data() + at, 4);
    sum += 4 + c;
    at += 4 + c;
  }
  EXPECT_EQ(total, sum);
  EXPECT_EQ(total, block.size() - 4);
  EXPECT_GE(blocks, 4u);  // 200000 picture bytes: more than three blocks of 65536
}

TEST_F(DesignExportTest, WithoutTheCoreNothingIsWrittenAndTheErrorNamesIt) {
  const fs::path out = Folder / "none.so";
  const std::string error = ExportDesignAsPlugin(Master, out.string(), (Folder / "missing-core.so").string());
  // The path passed in ends in another name, so the message has to carry the core's fixed library
  // name and not just echo the argument.
  EXPECT_NE(error.find("zarvo-design-core.so"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(DesignExportTest, AWriteThatCannotBeDoneReportsAndLeavesWhatWasThere) {
  // The chosen name is taken by a folder: the write fails and the folder stays.
  const fs::path taken = Folder / "taken.so";
  // The inner folder makes the taken name a non-empty directory, which a plain remove or rename
  // can't replace.
  fs::create_directories(taken / "inside");
  EXPECT_NE(ExportDesignAsPlugin(Master, taken.string(), Core.string()), "");
  EXPECT_TRUE(fs::is_directory(taken / "inside"));
  EXPECT_NE(ExportDesignAsPlugin(Master, (Folder / "no-folder" / "x.so").string(), Core.string()), "");
  EXPECT_FALSE(fs::exists(Folder / "no-folder"));
}

TEST_F(DesignExportTest, DamagedFilesAreRefused) {
  const std::vector<uint8_t> good = Export();
  uint32_t n = 0;
  std::memcpy(&n, good.data() + good.size() - 4, 4);
  struct TCase {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<TCase> cases;
  // Cutting nine bytes removes the length and the last five bytes of the block, so scrambled block
  // bytes now stand where the length is read.
  cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.end() - 9)});
  cases.push_back({"too short", std::vector<uint8_t>(good.begin(), good.begin() + 3)});
  auto flipped = good;
  // Hits the middle of the block: with n = 1000 it is the byte 504 from the end. The length stays
  // right, so the damage has to be noticed in the block itself.
  flipped[good.size() - 4 - n / 2] ^= 0x40;
  cases.push_back({"flipped block byte", flipped});
  auto oversized = good;
  // A length equal to the whole file would put the start of the block four bytes before the file
  // begins.
  const uint32_t big = static_cast<uint32_t>(good.size());
  std::memcpy(oversized.data() + oversized.size() - 4, &big, 4);
  cases.push_back({"oversized length", oversized});
  // The pattern ends in the bytes 3, 34, 65, 96, which read as a little-endian length give over
  // 1.6 billion, far beyond the 5000 bytes present.
  auto plainCore = CoreBytes;
  cases.push_back({"no block at all", plainCore});
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TSPList back;
    back.SetTopLevel(true);
    std::string version, error;
    EXPECT_FALSE(ReadExportedDesign(c.bytes.data(), c.bytes.size(), back, version, &error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
