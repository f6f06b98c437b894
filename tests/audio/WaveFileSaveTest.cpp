#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "WaveFileTestSupport.h"
#include "audio/CodecLibraries.h"
#include "audio/WaveFile.h"
#include "support/FileFaults.h"

using namespace audiotest;
using namespace wavetest;
namespace fs = std::filesystem;

namespace {

// fmt, data, smpl with one loop, LIST: the layout a save writes back.
std::vector<uint8_t> RichWave(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> chunks, data(samples.size() * 2), smpl;
  std::memcpy(data.data(), samples.data(), data.size());
  PutChunk(chunks, "fmt ", FmtBody(1, 2, 44100, 16));
  PutChunk(chunks, "data", data);
  for (uint32_t v : {0u, 0u, 22675u, 60u, 0u, 0u, 0u, 1u, 0u, 7u, 0u, 100u, 900u, 0u, 0u}) Put32(smpl, v);
  PutChunk(chunks, "smpl", smpl);
  PutChunk(chunks, "LIST", {'I', 'N', 'F', 'O', 'I', 'C', 'M', 'T', 4, 0, 0, 0, 'a', 'b', 'c', 0});
  return Riff(chunks);
}

int SoxiInt(const std::string& flag, const std::string& file) {
  return std::atoi(Shell("soxi " + flag + " " + file + " 2>/dev/null").c_str());
}

}  // namespace

TEST(WaveFileSave, OpenThenSaveKeepsTheBytes) {
  TWaveFixture fx;
  const auto bytes = RichWave(Sine16(3000, 2, 440, 44100));
  WriteBytes(fx.Dir / "rich.wav", bytes);
  TWaveFileObject w;
  ASSERT_TRUE(w.OpenFile(fx.Dir / "rich.wav"));
  ASSERT_TRUE(w.Save());
  EXPECT_EQ(ReadBytes(fx.Dir / "rich.wav"), bytes);
  EXPECT_FALSE(w.Modified);
}

TEST(WaveFileSave, FloatWorkCopySavesInTheFilesOwnWidth) {
  TWaveFixture fx;
  WriteBytes(fx.Dir / "in.wav", PcmWave16(Sine16(1000, 2, 440, 44100), 2, 44100));
  TWaveFileObject w;
  w.WorkBits = 32;
  ASSERT_TRUE(w.OpenFile(fx.Dir / "in.wav"));
  ASSERT_EQ(w.BitsPerSample(), 32);
  ASSERT_TRUE(w.SaveToFile(fx.Dir / "out.wav"));
  EXPECT_EQ(ReadBytes(fx.Dir / "out.wav"), ReadBytes(fx.Dir / "in.wav"));
}

TEST(WaveFileSave, FullDiskOrCancelKeepsTheOldFile) {
  TWaveFixture fx;
  WriteBytes(fx.Dir / "in.wav", PcmWave16(Sine16(40000, 2, 440, 44100), 2, 44100));
  const auto old = ReadBytes(fx.Dir / "in.wav");
  auto w = std::make_unique<TWaveFileObject>();
  ASSERT_TRUE(w->OpenFile(fx.Dir / "in.wav"));
  ASSERT_TRUE(w->Invert(0, 40000));
  w->CloseStream();
  const std::string answer = filefaults::RunWithFileSizeLimit(100000, [&] {
    w->OpenStream(false);
    return std::string(w->SaveToFile(fx.Dir / "in.wav") ? "saved" : "refused");
  });
  EXPECT_EQ(answer, "refused");
  EXPECT_EQ(ReadBytes(fx.Dir / "in.wav"), old);
  w->OpenStream(false);
  fx.Ui->Cancelled = true;
  EXPECT_FALSE(w->SaveToFile(fx.Dir / "in.wav"));
  EXPECT_FALSE(w->ExportTo({fx.Dir / "in.wav", 0, TWaveFormatEx{1, 2, 44100, 176400, 4, 16, 0}}));
  EXPECT_EQ(ReadBytes(fx.Dir / "in.wav"), old);
  EXPECT_TRUE(w->Modified);
  for (auto& e : fs::directory_iterator(fx.Dir.Path()))
    EXPECT_FALSE(e.path().filename().string().starts_with(".zarvo")) << e.path();
}

TEST(WaveFileSave, KilledSaveLeavesTheOldOrTheNewFile) {
  TWaveFixture fx;
  WriteBytes(fx.Dir / "in.wav", PcmWave16(Sine16(400000, 2, 440, 44100), 2, 44100));
  const auto old = ReadBytes(fx.Dir / "in.wav");
  auto w = std::make_unique<TWaveFileObject>();
  ASSERT_TRUE(w->OpenFile(fx.Dir / "in.wav"));
  ASSERT_TRUE(w->Invert(0, 400000));
  ASSERT_TRUE(w->SaveToFile(fx.Dir / "new.wav"));
  const auto fresh = ReadBytes(fx.Dir / "new.wav");
  w->CloseStream();
  int olds = 0, news = 0;
  for (int delayUs : {0, 500, 2000, 5000, 10000, 20000, 40000, 80000}) {
    WriteBytes(fx.Dir / "in.wav", old);
    const pid_t pid = fork();
    if (pid == 0) {
      w->OpenStream(false);
      w->SaveToFile(fx.Dir / "in.wav");
      _exit(0);
    }
    usleep(static_cast<useconds_t>(delayUs));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    const auto now = ReadBytes(fx.Dir / "in.wav");
    EXPECT_TRUE(now == old || now == fresh) << delayUs;
    olds += now == old;
    news += now == fresh;
  }
  EXPECT_GT(olds, 0);
}

TEST(WaveFileSave, ExportsReadBackWithTheirShape) {
  REQUIRE_TOOL("soxi");
  InitCodecLibraries();
  struct TCase {
    const char* Name;
    TWaveExportRequest Request;
    int Frames, Rate, Channels;
  };
  TWaveFormatEx mono22, float48;
  MakePCMWaveFormat(1, 22050, 16, mono22);
  MakeFloatWaveFormat(2, 48000, float48);
  std::vector<TCase> cases = {
      {"pcm.wav", {"", 0, mono22}, 22050, 22050, 1},
      {"float.wav", {"", 0, float48}, 48000, 48000, 2},
      {"out.flac", {"", 5, {}, 0x170002, 2, 44100}, 44100, 44100, 2},
      {"out.aiff", {"", 5, {}, 0x020002, 1, 44100}, 44100, 44100, 1},
  };
  TWaveFixture fx;
  WriteBytes(fx.Dir / "in.wav", PcmWave16(Sine16(44100, 2, 440, 44100), 2, 44100));
  TWaveFileObject w;
  ASSERT_TRUE(w.OpenFile(fx.Dir / "in.wav"));
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Request.FileName = fx.Dir / c.Name;
    ASSERT_TRUE(w.ExportTo(c.Request));
    EXPECT_NEAR(SoxiInt("-s", c.Request.FileName), c.Frames, 1);
    EXPECT_EQ(SoxiInt("-r", c.Request.FileName), c.Rate);
    EXPECT_EQ(SoxiInt("-c", c.Request.FileName), c.Channels);
  }
  EXPECT_FALSE(w.ExportTo({fx.Dir / "x.mp3", 3}));
  EXPECT_FALSE(fs::exists(fx.Dir / "x.mp3"));
}

TEST(WaveFileSave, NormalizedExportOfSilenceIsSilent) {
  TWaveFixture fx;
  WriteBytes(fx.Dir / "in.wav", PcmWave16(std::vector<int16_t>(2000, 0), 2, 44100));
  TWaveFileObject w;
  ASSERT_TRUE(w.OpenFile(fx.Dir / "in.wav"));
  TWaveExportRequest r{fx.Dir / "out.wav", 0, TWaveFormatEx{1, 2, 44100, 176400, 4, 16, 0}};
  r.Normalize = true;
  ASSERT_TRUE(w.ExportTo(r));
  EXPECT_EQ(ReadBytes(fx.Dir / "out.wav"), ReadBytes(fx.Dir / "in.wav"));
}

TEST(WaveFileSave, ConvertFormatChangesTheWorkCopyNotTheFile) {
  TWaveFixture fx;
  WriteBytes(fx.Dir / "in.wav", PcmWave16(Sine16(1000, 2, 440, 44100), 2, 44100));
  const auto old = ReadBytes(fx.Dir / "in.wav");
  TWaveFileObject w;
  ASSERT_TRUE(w.OpenFile(fx.Dir / "in.wav"));
  TWaveFormatEx mono;
  MakePCMWaveFormat(1, 44100, 16, mono);
  ASSERT_TRUE(w.ConvertFormat(mono));
  EXPECT_EQ(w.Channels(), 1);
  EXPECT_EQ(w.FrameCount(), 1000u);
  EXPECT_EQ(ReadBytes(fx.Dir / "in.wav"), old);
  ASSERT_TRUE(w.Save());
  EXPECT_EQ(fs::file_size(fx.Dir / "in.wav"), 44u + 2000u);
}

TEST(WaveFileSave, SaveQuestionsTable) {
  struct TCase {
    bool Modified;
    TUiAnswer Answer;
    bool Result;
    size_t Questions;
    bool Saved;
  };
  for (const TCase& c : {TCase{false, TUiAnswer::Yes, true, 0, false}, TCase{true, TUiAnswer::Yes, true, 1, true},
                         TCase{true, TUiAnswer::No, true, 1, false}, TCase{true, TUiAnswer::Cancel, false, 1, false}}) {
    TWaveFixture fx;
    WriteBytes(fx.Dir / "in.wav", PcmWave16({1, 2, 3, 4}, 1, 44100));
    const auto old = ReadBytes(fx.Dir / "in.wav");
    TWaveFileObject w;
    ASSERT_TRUE(w.OpenFile(fx.Dir / "in.wav"));
    if (c.Modified) ASSERT_TRUE(w.Invert(0, 4));
    fx.Ui->QueueYesNoCancel(c.Answer);
    EXPECT_EQ(w.SaveModified(), c.Result);
    EXPECT_EQ(fx.Ui->Count(HeadlessUiServices::TCallKind::YesNoCancel), c.Questions);
    EXPECT_EQ(ReadBytes(fx.Dir / "in.wav") != old, c.Saved);
  }
}

TEST(WaveFileSave, SaveAsOfADirectlyEditedNewFileMovesIt) {
  TWaveFixture fx;
  WaveEditOptions().PCMDirect = true;
  TWaveFileObject w;
  ASSERT_TRUE(w.NewUntitledFile(nullptr));
  const std::string untitled = w.Filename;
  ASSERT_TRUE(w.IsDirect());
  fx.Ui->QueueText(fx.Dir / "named.wav");
  ASSERT_TRUE(w.Save());
  EXPECT_FALSE(fs::exists(untitled));
  EXPECT_EQ(w.Filename, fx.Dir / "named.wav");
  EXPECT_FALSE(w.IsNewFile);
  EXPECT_EQ(fs::file_size(fx.Dir / "named.wav"), 44u);
}
