/*
 * Drives TOscillatorImage through loading, rendering, chunk writing and chunk reading, with
 * pictures generated as 24-bit BMP files in a scratch folder. An image can be embedded or linked
 * to its file, and much of the testing concerns what happens to a linked file that has gone.
 * Dialogs go to a headless UI that counts them and supplies queued answers. The scratch folder and
 * the UI are set up before the image in each test, because paths and questions depend on them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "ProgramTestCard.h"
#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "plugin/PluginImage.h"

namespace fs = std::filesystem;

namespace {

// A w x h picture whose pixel k has blue 10 k + 5 (so a sample names its pixel) unless a colour is given.
TPicture MakePicture(int w, int h, uint32_t colour = 0) {
  TPicture p;
  p.Width = w;
  p.Height = h;
  // Colour 0 means numbered, so transparent black cannot be asked for. Numbers stay within the
  // blue byte up to pixel 25, whose value is 255; the largest picture used here ends at pixel 11
  // with 115.
  for (int k = 0; k < w * h; ++k) p.Pixels.push_back(colour ? colour : 0xFF000000u | static_cast<uint32_t>(10 * k + 5));
  return p;
}

TPictureData BmpOf(const TPicture& p) {
  const std::string bmp = EncodeBmp24(p);
  return TPictureData{std::vector<uint8_t>(bmp.begin(), bmp.end())};
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> PluginImageReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Not a pure read for a linked image: WriteChunk may save a missing file again and change
// FileName.
std::vector<uint8_t> ChunkOf(TOscillatorImage& image) {
  TMemoryStream m;
  image.WriteChunk(m);
  return m.Bytes();
}

// Reads from a fresh copy at position 0, so one chunk can be read repeatedly. The result is the
// number of bytes taken, or 0 when the chunk is refused.
int64_t ReadInto(TOscillatorImage& image, const std::vector<uint8_t>& bytes) {
  TMemoryStream m{std::vector<uint8_t>(bytes)};
  return image.ReadChunk(m);
}

// Pixel index read by a sample of a numbered picture in blue mode.
int PixelOf(double sample) { return static_cast<int>(std::lround(((sample + 1.0) / 2.0 - 5.0) / 10.0)); }

struct TWaveCase {
  const char* Name;
  uint32_t Colour;  // 0: the numbered picture
  TImageWaveRequest Request;
  std::vector<double> Samples;  // expected, or pixel numbers when Colour is 0
  // RenderWave writes the next start position back into the request. In the row-walking case that
  // is 2 plus the row step 5, so 7, regardless of the four samples rendered.
  double ScanAfter;
};

TEST(PluginImageTest, RenderWaveCases) {
  TScopedProgramFolder folder;
  ScopedHeadlessUi ui;
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // The column step moves between samples, and the row step moves the start once per call. A
  // column step of 4 on the 4-pixel-wide picture becomes 3.5, so the positions 0, 3.5, 7 and 10.5
  // read pixels 0, 3, 7 and 10.
  auto req = [](double scan, double colStep, int count, int mode, double red = 0, double blue = 0, double rowStep = 0) {
    TImageWaveRequest r;
    r.ScanPosition = scan;
    r.ColD = colStep;
    r.RowA = rowStep;
    r.Count = count;
    r.ColourMode = mode;
    r.RedWeight = red;
    r.BlueWeight = blue;
    return r;
  };
  // The numbered picture is 4 x 3 (pixels 0..11); blue mode with weight 256 reads the blue byte as the value.
  const std::vector<TWaveCase> cases = {
      {"white in mode 1 gives 0.9921875", 0xFFFFFFFF, req(0, 1, 3, 1), {0.9921875, 0.9921875, 0.9921875}, 0},
      {"pure red in mode 2 reads 255/256", 0xFFFF0000, req(0, 1, 1, 2, 1), {2.0 * 255 / 256 - 1}, 0},
      {"a step of 1 walks a row and wraps into the next", 0, req(2, 1, 4, 4, 0, 256, 5), {2, 3, 4, 5}, 7},
      {"a scan position of W x H + 3 reads pixel 3", 0, req(12 + 3, 0, 2, 4, 0, 256), {3, 3}, 3},
      {"a negative position wraps forward", 0, req(-2, 0, 1, 4, 0, 256), {10}, 10},
      {"a column step of W is lowered to W - 0.5", 0, req(0, 4, 4, 4, 0, 256), {0, 3, 7, 10}, 0},
      {"a negative step wraps to the previous row, row -1 to the last", 0, req(1, -1, 3, 4, 0, 256), {1, 0, 11}, 1},
      {"a NaN scan position reads from 0", 0, req(nan, 1, 2, 4, 0, 256, 2), {0, 1}, 2},
      {"an infinite scan position reads from 0", 0, req(-inf, 1, 1, 4, 0, 256), {0}, 0},
      {"a NaN column step stands still", 0, req(5, nan, 2, 4, 0, 256), {5, 5}, 5},
  };
  for (const TWaveCase& k : cases) {
    SCOPED_TRACE(k.Name);
    const fs::path file = folder.Root / "wave.bmp";
    WriteBytes(file, BmpOf(k.Colour ? MakePicture(2, 2, k.Colour) : MakePicture(4, 3)).Bytes);
    TOscillatorImage image;
    ASSERT_TRUE(image.LoadFromFile(file.string()));
    // A copy, because the call changes the scan position and the case table is const.
    TImageWaveRequest r = k.Request;
    // The filler decodes to pixel -5, which matches no expectation, so a sample left unwritten
    // fails the case.
    std::vector<double> out(static_cast<size_t>(r.Count), -99.0);
    image.RenderWave(r, out.data());
    for (size_t i = 0; i < out.size(); ++i) {
      // Numbered samples go back through PixelOf: pixel 3 has blue 35, which weight 256 turns into
      // the sample 2 * 35 - 1 = 69, and that decodes to 3. Solid colours are compared as plain
      // sample values.
      if (k.Colour) EXPECT_DOUBLE_EQ(out[i], k.Samples[i]) << i;
      else EXPECT_EQ(PixelOf(out[i]), static_cast<int>(k.Samples[i])) << i;
    }
    EXPECT_DOUBLE_EQ(r.ScanPosition, k.ScanAfter);
  }
  // No image: zeros.
  TOscillatorImage none;
  TImageWaveRequest r = req(0, 1, 3, 1);
  std::vector<double> out(3, 5.0);
  none.RenderWave(r, out.data());
  EXPECT_EQ(out, std::vector<double>(3, 0.0));
}

TEST(PluginImageTest, ChunkSaveLoadSaveIsByteIdentical) {
  TScopedProgramFolder folder;
  ScopedHeadlessUi ui;
  const fs::path file = folder.Root / "osc.bmp";
  WriteBytes(file, BmpOf(MakePicture(5, 2)).Bytes);
  for (const bool embedded : {true, false}) {
    SCOPED_TRACE(embedded ? "embedded" : "linked");
    TOscillatorImage image;
    ASSERT_TRUE(image.LoadFromFile(file.string()));
    image.SetEmbedded(embedded);
    const std::vector<uint8_t> first = ChunkOf(image);
    TOscillatorImage back;
    ASSERT_EQ(ReadInto(back, first), static_cast<int64_t>(first.size()));
    EXPECT_TRUE(back.HasImage);
    EXPECT_EQ(back.Embedded, embedded);
    EXPECT_EQ(back.FileName, file.string());
    // In the linked round the pixels depend on osc.bmp still being on disk, so the file must stay
    // in place until the read is done.
    EXPECT_EQ(back.WorkBitmap.Pixels, image.WorkBitmap.Pixels);
    EXPECT_EQ(ChunkOf(back), first);
  }
  // No image: the four fields only.
  TOscillatorImage none;
  EXPECT_EQ(ChunkOf(none), (std::vector<uint8_t>{'D', 's', 'I', 'g', 1, 0, 0, 1}));
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 0u);
}

TEST(PluginImageTest, LinkedFileIsWrittenOnlyWhenMissing) {
  TScopedProgramFolder folder;
  ScopedHeadlessUi ui;
  const fs::path gone = folder.Root / "gone";
  fs::create_directories(gone);
  const TPictureData original = BmpOf(MakePicture(3, 3));
  WriteBytes(gone / "wave.bmp", original.Bytes);
  TOscillatorImage image;
  ASSERT_TRUE(image.LoadFromFile((gone / "wave.bmp").string()));
  image.SetEmbedded(false);
  // Must follow the load: from here on the image can only write back the bytes it kept in memory.
  fs::remove_all(gone);
  // The folder is gone: the copy goes under the data root, from the original bytes.
  ChunkOf(image);
  const fs::path copy = fs::path(DataFolders().DataRoot) / "PluginImage" / "wave.bmp";
  // Saving also moves the link, so the chunk and later saves refer to the copy and not to the
  // vanished path.
  EXPECT_EQ(image.FileName, copy.string());
  EXPECT_EQ(PluginImageReadBytes(copy), original.Bytes);
  // An existing file is the user's: a later save leaves it as it is.
  const std::vector<uint8_t> edited = BmpOf(MakePicture(3, 3, 0xFF00FF00)).Bytes;
  // Solid green differs from the numbered original, so writing the kept bytes over it would show
  // in the comparison.
  WriteBytes(copy, edited);
  ChunkOf(image);
  EXPECT_EQ(PluginImageReadBytes(copy), edited);
}

TEST(PluginImageTest, AMissingLinkedFileIsAskedAboutAfterTheRead) {
  TScopedProgramFolder folder;
  ScopedHeadlessUi ui;
  const fs::path file = folder.Root / "lost.bmp";
  WriteBytes(file, BmpOf(MakePicture(2, 2)).Bytes);
  TOscillatorImage source;
  ASSERT_TRUE(source.LoadFromFile(file.string()));
  source.SetEmbedded(false);
  // Taken while the file still exists, since writing a chunk with its linked file missing would
  // save a copy and could change the stored name.
  const std::vector<uint8_t> chunk = ChunkOf(source);
  fs::remove(file);

  int before = 0, after = 0;
  TOscillatorImage image;
  image.OnBeforeChange = [&] { ++before; };
  image.OnChanged = [&] { ++after; };
  // A missing file is no read failure: the whole chunk is consumed, and the path is only
  // remembered for AskForMissingFile to deal with later.
  ASSERT_EQ(ReadInto(image, chunk), static_cast<int64_t>(chunk.size()));
  EXPECT_FALSE(image.HasImage);
  EXPECT_EQ(image.MissingFile(), file.string());
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Confirm), 0u);  // nothing asked inside the read
  EXPECT_GT(before, 0);
  // Each announced change must also be completed, so the two callbacks have to balance.
  EXPECT_EQ(before, after);

  // A batch run asks nothing and stays cleared.
  SetBatchRun(true);
  EXPECT_FALSE(image.AskForMissingFile());
  // The batch flag is program-wide, so it is reset before the questions below and before other
  // tests run.
  SetBatchRun(false);
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Confirm), 0u);
  EXPECT_TRUE(image.MissingFile().empty());

  // Asked: No clears; Yes with a file loads it.
  ASSERT_EQ(ReadInto(image, chunk), static_cast<int64_t>(chunk.size()));
  // No answer is queued here, and the headless UI then counts as having said No.
  EXPECT_FALSE(image.AskForMissingFile());
  EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Confirm).back(), MissingImageQuestion("lost.bmp"));
  EXPECT_FALSE(image.HasImage);
  const fs::path found = folder.Root / "found.bmp";
  WriteBytes(found, BmpOf(MakePicture(2, 2)).Bytes);
  ASSERT_EQ(ReadInto(image, chunk), static_cast<int64_t>(chunk.size()));
  // Queued in the order they are used: the yes for the question, then the path for the file
  // choice.
  ui->QueueYesNo(true);
  ui->QueueText(found.string());
  EXPECT_TRUE(image.AskForMissingFile());
  EXPECT_TRUE(image.HasImage);
  EXPECT_FALSE(image.Embedded);
  EXPECT_EQ(image.FileName, found.string());

  // A file in the program's "Images/ZIV/" folder tree is found without asking.
  const fs::path ziv = fs::path(DataFolders().ProgramFolder) / "Images" / "ZIV" / "deep";
  fs::create_directories(ziv);
  WriteBytes(ziv / "lost.bmp", BmpOf(MakePicture(2, 2)).Bytes);
  TOscillatorImage located;
  ASSERT_EQ(ReadInto(located, chunk), static_cast<int64_t>(chunk.size()));
  EXPECT_TRUE(located.HasImage);
  EXPECT_EQ(located.FileName, (ziv / "lost.bmp").string());
}

TEST(PluginImageTest, ForeignAndBrokenChunksChangeNothing) {
  TScopedProgramFolder folder;
  ScopedHeadlessUi ui;
  const fs::path file = folder.Root / "keep.bmp";
  WriteBytes(file, BmpOf(MakePicture(2, 2)).Bytes);
  TOscillatorImage image;
  ASSERT_TRUE(image.LoadFromFile(file.string()));
  const std::vector<uint8_t> good = ChunkOf(image);

  std::vector<uint8_t> foreign = good;
  foreign[0] = 'X';
  TMemoryStream m{std::vector<uint8_t>(foreign)};
  EXPECT_EQ(image.ReadChunk(m), 0);
  // The position must stay at the start, so that a caller can offer the same bytes to another
  // reader.
  EXPECT_EQ(m.GetPosition(), 0);

  std::vector<uint8_t> cut(good.begin(), good.end() - 5);
  EXPECT_EQ(ReadInto(image, cut), 0);
  // One error in total: the cut chunk reports itself, while the foreign one before it was turned
  // down silently.
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 1u);
  EXPECT_TRUE(image.HasImage);
  // Comparing complete chunks covers the stored state as a whole, not just the fields checked one
  // by one.
  EXPECT_EQ(ChunkOf(image), good);

  // A file that is no picture is refused and the image stays.
  WriteBytes(folder.Root / "text.bmp", {'n', 'o', 'p', 'e'});
  EXPECT_FALSE(image.LoadFromFile((folder.Root / "text.bmp").string()));
  EXPECT_EQ(image.FileName, file.string());
}

}  // namespace
