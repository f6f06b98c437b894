/*
 * Saves and exports waves to real files and checks what is on disk afterwards, with external tools
 * or libsndfile where the format is not plain WAVE. The recurring rule is that a target holds
 * either its complete old contents or the complete new ones, whether a save is refused, cancelled,
 * out of space or killed. Temporary files whose names start with ".zarvo" show how far a save has
 * come, and the tests look for leftovers of them. Tests that kill a save run it in a forked child,
 * so the parent can inspect the folder.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

#include "WaveFileTestSupport.h"
#include "audio/ACMConvertor.h"
#include "audio/CodecLibraries.h"
#include "audio/WaveCommands.h"
#include "audio/WaveFile.h"
#include "audio/WaveSaveTypes.h"
#include "support/FileFaults.h"
#include "support/WaitFor.h"

using namespace audiotest;
using namespace wavetest;
namespace fs = std::filesystem;

namespace {

// A request of the given kind; the fields not named keep their defaults.
TWaveExportRequest Request(const std::string& file, int32_t kind, const TWaveFormatEx& pcm = {},
                           int32_t sndFileFormat = 0, int32_t sndFileChannels = 0, int32_t sndFileRate = 0) {
  TWaveExportRequest r;
  r.FileName = file;
  // The kinds used in these tests are 0 for a WAVE file in PcmFormat, 1 for a WAVE codec, 3 for
  // MP3, 4 for Vorbis and 5 for a libsndfile format.
  r.Kind = kind;
  r.PcmFormat = pcm;
  r.SndFileFormat = sndFileFormat;
  r.SndFileChannels = sndFileChannels;
  r.SndFileRate = sndFileRate;
  return r;
}

// fmt, data, smpl with one loop, LIST: the layout a save writes back.
std::vector<uint8_t> RichWave(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> chunks, data(samples.size() * 2), smpl;
  std::memcpy(data.data(), samples.data(), data.size());
  PutChunk(chunks, "fmt ", FmtBody(1, 2, 44100, 16));
  PutChunk(chunks, "data", data);
  // Nine header words, the eighth being the loop count of 1, then the six words of that loop. It
  // ends at 900, so the samples passed in should cover more frames than that; the caller passes
  // 3000.
  for (uint32_t v : {0u, 0u, 22675u, 60u, 0u, 0u, 0u, 1u, 0u, 7u, 0u, 100u, 900u, 0u, 0u}) Put32(smpl, v);
  PutChunk(chunks, "smpl", smpl);
  PutChunk(chunks, "LIST", {'I', 'N', 'F', 'O', 'I', 'C', 'M', 'T', 4, 0, 0, 0, 'a', 'b', 'c', 0});
  return Riff(chunks);
}

int SoxiInt(const std::string& flag, const std::string& file) {
  // When soxi fails it prints nothing to standard output, and atoi turns that into 0, which none
  // of the expected values is.
  return std::atoi(Shell("soxi " + flag + " " + file + " 2>/dev/null").c_str());
}

}  // namespace

TEST(WaveFileSave, OpenThenSaveKeepsTheBytes) {
  TWaveFixture fx;
  const auto bytes = RichWave(Sine16(3000, 2, 440, 44100));
  WriteBytes(fx.Dir / "rich.wav", bytes);
  TWaveFileObject w;
  ASSERT_TRUE(w.OpenFile(fx.Dir / "rich.wav"));
  // Nothing was edited, yet the save still has to carry over the smpl and LIST chunks along with
  // the samples.
  ASSERT_TRUE(w.Save());
  EXPECT_EQ(ReadBytes(fx.Dir / "rich.wav"), bytes);
  EXPECT_FALSE(w.Modified);
}

TEST(WaveFileSave, FloatWorkCopySavesInTheFilesOwnWidth) {
  TWaveFixture fx;
  WriteBytes(fx.Dir / "in.wav", PcmWave16(Sine16(1000, 2, 440, 44100), 2, 44100));
  TWaveFileObject w;
  // Has to be set before OpenFile, which builds the work copy in this width.
  w.WorkBits = 32;
  ASSERT_TRUE(w.OpenFile(fx.Dir / "in.wav"));
  ASSERT_EQ(w.BitsPerSample(), 32);
  ASSERT_TRUE(w.SaveToFile(fx.Dir / "out.wav"));
  // A 32-bit float holds any 16-bit sample exactly, so the way there and back may not change a
  // single byte.
  EXPECT_EQ(ReadBytes(fx.Dir / "out.wav"), ReadBytes(fx.Dir / "in.wav"));
}

TEST(WaveFileSave, FullDiskOrCancelKeepsTheOldFile) {
  TWaveFixture fx;
  WriteBytes(fx.Dir / "in.wav", PcmWave16(Sine16(40000, 2, 440, 44100), 2, 44100));
  const auto old = ReadBytes(fx.Dir / "in.wav");
  auto w = std::make_unique<TWaveFileObject>();
  ASSERT_TRUE(w->OpenFile(fx.Dir / "in.wav"));
  // The edit makes the new contents differ from the old ones, so a partly or fully replaced file
  // would be noticed.
  ASSERT_TRUE(w->Invert(0, 40000));
  w->CloseStream();
  // 40000 stereo frames of 16 bits take 160000 bytes, so the save is bound to hit the limit of
  // 100000 part of the way through.
  const std::string answer = filefaults::RunWithFileSizeLimit(100000, [&] {
    w->OpenStream(false);
    return std::string(w->SaveToFile(fx.Dir / "in.wav") ? "saved" : "refused");
  });
  EXPECT_EQ(answer, "refused");
  EXPECT_EQ(ReadBytes(fx.Dir / "in.wav"), old);
  w->OpenStream(false);
  // From here on the saves and exports are told that the user cancelled, and they must give up
  // without touching the target.
  fx.Ui->Cancelled = true;
  EXPECT_FALSE(w->SaveToFile(fx.Dir / "in.wav"));
  EXPECT_FALSE(w->ExportTo(Request(fx.Dir / "in.wav", 0, TWaveFormatEx{1, 2, 44100, 176400, 4, 16, 0})));
  EXPECT_EQ(ReadBytes(fx.Dir / "in.wav"), old);
  // Refused saves leave the wave marked as modified, so the user is still asked about the edit
  // later.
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
  // Inverting makes the old and new contents different, which lets the checks below tell the two
  // outcomes apart.
  ASSERT_TRUE(w->Invert(0, 400000));
  ASSERT_TRUE(w->SaveToFile(fx.Dir / "new.wav"));
  // A finished save of the same edit serves as the reference for what a completed save has to
  // produce.
  const auto fresh = ReadBytes(fx.Dir / "new.wav");
  // Closed before the fork, because a descriptor inherited by the child would share its file
  // position with the parent. The child opens its own stream.
  w->CloseStream();
  // The bytes of the save's work file so far (-1: none yet).
  const auto working = [&] {
    int64_t size = -1;
    for (auto& e : fs::directory_iterator(fx.Dir.Path()))
      if (e.path().filename().string().starts_with(".zarvo")) {
        // The save may rename the file between listing it and asking for its size. The error is
        // then ignored and the size found so far is kept.
        std::error_code gone;
        const auto n = e.file_size(gone);
        if (!gone) size = static_cast<int64_t>(n);
      }
    return size;
  };
  const int64_t total = static_cast<int64_t>(fresh.size());
  int olds = 0, news = 0;
  // Killed at once, once the work file is there, a quarter, half and all of it
  // written, and after the save.
  for (int64_t stage : {int64_t{-1}, int64_t{0}, total / 4, total / 2, total, total + 1}) {
    WriteBytes(fx.Dir / "in.wav", old);
    // The names are collected first and removed afterwards, so the folder does not change while it
    // is being listed.
    std::vector<fs::path> leftovers;  // the last killed save's work file
    for (auto& e : fs::directory_iterator(fx.Dir.Path()))
      if (e.path().filename().string().starts_with(".zarvo")) leftovers.push_back(e.path());
    for (const auto& p : leftovers) fs::remove(p);
    const pid_t pid = fork();
    if (pid == 0) {
      w->OpenStream(false);
      w->SaveToFile(fx.Dir / "in.wav");
      // Leaves the copied process at once, without running the destructors of objects the parent
      // still uses or the rest of the test program.
      _exit(0);
    }
    bool ended = false;
    if (stage >= 0) {
      EXPECT_TRUE(WaitFor([&] {
        // A child can be waited for only once, so a success is remembered and waitpid is not
        // called again after it.
        ended = ended || waitpid(pid, nullptr, WNOHANG) == pid;
        return ended || (stage <= total && working() >= stage);
      })) << stage;
    }
    // A child already waited for must not be signalled, since its process id may have been given
    // to another process.
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    const auto now = ReadBytes(fx.Dir / "in.wav");
    EXPECT_TRUE(now == old || now == fresh) << stage;
    olds += now == old;
    news += now == fresh;
  }
  // Both outcomes have to occur over the six stages; otherwise the kills all came too early or too
  // late and the test would show nothing.
  EXPECT_GT(olds, 0);
  EXPECT_GT(news, 0);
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
  // The source lasts one second, so the expected number of frames equals the target rate: 22050
  // for the first case.
  std::vector<TCase> cases = {
      {"pcm.wav", Request("", 0, mono22), 22050, 22050, 1},
      {"float.wav", Request("", 0, float48), 48000, 48000, 2},
      {"out.flac", Request("", 5, {}, 0x170002, 2, 44100), 44100, 44100, 2},
      {"out.aiff", Request("", 5, {}, 0x020002, 1, 44100), 44100, 44100, 1},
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
  // An MP3 request whose encoder settings were left at their defaults is refused, and no file may
  // be created for it.
  EXPECT_FALSE(w.ExportTo(Request(fx.Dir / "x.mp3", 3)));
  EXPECT_FALSE(fs::exists(fx.Dir / "x.mp3"));
}

namespace {

TWaveExportRequest LameRequest(int32_t rate, int32_t mode) {
  TWaveExportRequest r;
  r.Kind = 3;
  // The encoder settings are a block of bytes, so a value is copied to its byte offset instead of
  // being assigned through a pointer of another type.
  auto put = [&](int at, int32_t v) { std::memcpy(r.LameConfig.data() + at, &v, 4); };
  put(12, rate);
  put(20, mode);  // 3: mono
  put(24, 128);
  return r;
}

TWaveExportRequest VorbisRequest(int32_t channels, int32_t rate) {
  TWaveExportRequest r;
  r.Kind = 4;
  const float quality = 0.4f;
  // As with the MP3 settings, the values go to fixed byte offsets: channels at 12, rate at 16,
  // quality at 36.
  std::memcpy(r.VorbisConfig.data() + 12, &channels, 4);
  std::memcpy(r.VorbisConfig.data() + 16, &rate, 4);
  std::memcpy(r.VorbisConfig.data() + 36, &quality, 4);
  return r;
}

TWaveExportRequest AcmRequest(uint16_t tag, uint16_t channels, uint32_t rate) {
  TWaveExportRequest r;
  r.Kind = 1;
  r.AcmFormat = MakeCodecFormat(tag, channels, rate);
  return r;
}

}  // namespace

// Each encoded kind reads back with the rate and channels asked for and at least
// the source's length: exactly for Vorbis at the source rate, up to a codec block more for the WAVE
// codecs, and for MP3 (no gapless tag) up to the encoder delay and two frames more.
TEST(WaveFileSave, EncodedExportsReadBackWithTheirShape) {
  REQUIRE_TOOL("soxi");
  REQUIRE_TOOL("sndfile-info");
  REQUIRE_TOOL("mpg123");
  InitCodecLibraries();
  // Stops here when a library is absent, because the exports below would then fail for a reason
  // this test is not about.
  ASSERT_TRUE(LameLoaded() && VorbisLoaded() && ACMAvailable());
  struct TCase {
    const char* Name;
    TWaveExportRequest Request;
    int Frames, Rate, Channels, Tolerance;
  };
  // The last number is how many frames more than the source are allowed. For stereo.mp3 it is 1105
  // + 2 * 1152 = 3409, so 44100 to 47509 frames pass.
  std::vector<TCase> cases = {
      {"stereo.mp3", LameRequest(44100, 0), 44100, 44100, 2, 1105 + 2 * 1152},
      {"mono.mp3", LameRequest(22050, 3), 22050, 22050, 1, 1105 + 2 * 576},
      {"stereo.ogg", VorbisRequest(2, 44100), 44100, 44100, 2, 0},
      {"mono.ogg", VorbisRequest(1, 32000), 32000, 32000, 1, 0},
      {"ima.wav", AcmRequest(kWaveFormatImaAdpcm, 2, 44100), 44100, 44100, 2, 1017},
      {"msadpcm.wav", AcmRequest(kWaveFormatAdpcm, 1, 22050), 22050, 22050, 1, 1017},
      {"gsm.wav", AcmRequest(kWaveFormatGsm610, 1, 8000), 8000, 8000, 1, 320},
      {"ulaw.wav", AcmRequest(kWaveFormatMuLaw, 2, 8000), 8000, 8000, 2, 1},  // rate change: a frame either way
  };
  TWaveFixture fx;
  WriteBytes(fx.Dir / "in.wav", PcmWave16(Sine16(44100, 2, 440, 44100), 2, 44100));
  TWaveFileObject w;
  ASSERT_TRUE(w.OpenFile(fx.Dir / "in.wav"));
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Request.FileName = fx.Dir / c.Name;
    ASSERT_TRUE(w.ExportTo(c.Request));
    // sox reads no MP3 here: mpg123 decodes it to a WAVE file first.
    std::string readable = c.Request.FileName;
    if (readable.ends_with(".mp3")) {
      readable += ".decoded.wav";
      Shell("mpg123 -q -w " + readable + " " + c.Request.FileName + " 2>/dev/null");
    }
    const int frames = SoxiInt("-s", readable);
    // No tolerance downwards: an encoder that drops the last partly filled block would fail here.
    EXPECT_GE(frames, c.Frames);
    EXPECT_LE(frames, c.Frames + c.Tolerance);
    EXPECT_EQ(SoxiInt("-r", readable), c.Rate);
    EXPECT_EQ(SoxiInt("-c", readable), c.Channels);
    if (std::string(c.Name).ends_with(".wav")) {
      // The search leaves out the first letter to match both "Error" and "error", and standard
      // error is merged into the text being searched.
      EXPECT_EQ(Shell("sndfile-info " + c.Request.FileName + " 2>&1").find("rror"), std::string::npos);
    }
  }
  // No file is left beside them.
  for (const auto& e : fs::directory_iterator(fs::path(fx.Dir / "in.wav").parent_path()))
    EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();
}

// An encoder whose library is missing refuses with a message; the file there stays.
TEST(WaveFileSave, MissingEncoderKeepsTheOldFile) {
  InitCodecLibraries();
  TWaveFixture fx;
  WriteBytes(fx.Dir / "in.wav", PcmWave16(Sine16(4410, 2, 440, 44100), 2, 44100));
  TWaveFileObject w;
  ASSERT_TRUE(w.OpenFile(fx.Dir / "in.wav"));
  // These bytes are no audio file, so anything an encoder wrote over them would be seen.
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  struct TCase {
    TCodecLibrary Library;
    TWaveExportRequest Request;
    const char* Name;
  } cases[] = {{TCodecLibrary::Lame, LameRequest(44100, 0), "x.mp3"},
               {TCodecLibrary::Vorbis, VorbisRequest(2, 44100), "x.ogg"},
               {TCodecLibrary::SndFile, AcmRequest(kWaveFormatImaAdpcm, 2, 44100), "x.wav"}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Request.FileName = fx.Dir / c.Name;
    WriteBytes(c.Request.FileName, old);
    SetCodecLibraryEnabled(c.Library, false);
    // The result is kept so that the library can be switched on again before the checks; the
    // switch would otherwise affect the cases that follow.
    const bool ok = w.ExportTo(c.Request);
    SetCodecLibraryEnabled(c.Library, true);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ReadBytes(c.Request.FileName), old);
  }
  // A sample rate the encoder refuses is an error too.
  TWaveExportRequest bad = VorbisRequest(2, 0);
  bad.FileName = fx.Dir / "x.ogg";
  EXPECT_FALSE(w.ExportTo(bad));
  // The file still holds the old bytes that the Vorbis case of the loop put there.
  EXPECT_EQ(ReadBytes(bad.FileName), old);
}

TEST(WaveFileSave, NormalizedExportOfSilenceIsSilent) {
  TWaveFixture fx;
  WriteBytes(fx.Dir / "in.wav", PcmWave16(std::vector<int16_t>(2000, 0), 2, 44100));
  TWaveFileObject w;
  ASSERT_TRUE(w.OpenFile(fx.Dir / "in.wav"));
  TWaveExportRequest r = Request(fx.Dir / "out.wav", 0, TWaveFormatEx{1, 2, 44100, 176400, 4, 16, 0});
  // Silence has a peak of 0, from which no gain can be worked out, so the samples have to come
  // through as zeros.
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
  // The conversion has reached the work copy alone; the file follows with the Save below.
  EXPECT_EQ(ReadBytes(fx.Dir / "in.wav"), old);
  ASSERT_TRUE(w.Save());
  // 1000 mono frames of 2 bytes after a header of 44 bytes, where the stereo file had 4044 bytes
  // in all.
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
  // "No" returns true because the caller may go on without saving, while "Cancel" returns false
  // and the caller has to stop. An unmodified wave is not asked about at all.
  for (const TCase& c : {TCase{false, TUiAnswer::Yes, true, 0, false}, TCase{true, TUiAnswer::Yes, true, 1, true},
                         TCase{true, TUiAnswer::No, true, 1, false}, TCase{true, TUiAnswer::Cancel, false, 1, false}}) {
    TWaveFixture fx;
    WriteBytes(fx.Dir / "in.wav", PcmWave16({1, 2, 3, 4}, 1, 44100));
    const auto old = ReadBytes(fx.Dir / "in.wav");
    TWaveFileObject w;
    ASSERT_TRUE(w.OpenFile(fx.Dir / "in.wav"));
    if (c.Modified) {
      ASSERT_TRUE(w.Invert(0, 4));
    }
    // Queued for the unmodified case too, where the question count of 0 shows that the answer was
    // not used.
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
  // Copied now, because the save replaces Filename and the old path is needed to check that its
  // file is gone.
  const std::string untitled = w.Filename;
  ASSERT_TRUE(w.IsDirect());
  fx.Ui->QueueText(fx.Dir / "named.wav");
  ASSERT_TRUE(w.Save());
  EXPECT_FALSE(fs::exists(untitled));
  EXPECT_EQ(w.Filename, fx.Dir / "named.wav");
  EXPECT_FALSE(w.IsNewFile);
  // The new file has no samples yet, so the moved file consists of the header alone.
  EXPECT_EQ(fs::file_size(fx.Dir / "named.wav"), 44u);
}

namespace {

mode_t ModeOf(const std::string& f) {
  // Zeroed first, so a path that cannot be read gives mode 0 instead of leftover memory.
  struct stat st {};
  ::stat(f.c_str(), &st);
  return st.st_mode & 07777;
}

int64_t SndFileFrames(const std::string& f) {
  sndfile::SF_INFO info;
  sndfile::SNDFILE* file = sndfile::sf_open(f.c_str(), sndfile::SFM_READ, &info);
  // -1 sets an unreadable file apart from a readable one with 0 frames.
  if (!file) return -1;
  sndfile::sf_close(file);
  return info.frames;
}

std::vector<std::string> SaveTemps(const std::string& folder) {
  std::vector<std::string> r;
  // Looks at the folder itself and not into its subfolders, so callers check each folder in
  // question separately.
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().starts_with(".zarvo")) r.push_back(e.path());
  return r;
}

// Once a save's temporary file is in the folder, tells the parent and waits to be killed.
class TStallingUi : public HeadlessUiServices {
 public:
  TStallingUi(std::string folder, int fd) : Folder_(std::move(folder)), Fd_(fd) {}
  // Called by the running save. Until the temporary file appears it answers that nothing was
  // cancelled, so the save goes on normally up to that moment.
  bool ProgressCancelled() override {
    if (!SaveTemps(Folder_).empty()) {
      ssize_t ignored = ::write(Fd_, "!", 1);
      (void)ignored;
      // pause returns when a signal handler has run, so it is repeated; the child leaves this loop
      // only by being killed.
      for (;;) ::pause();
    }
    return false;
  }

 private:
  std::string Folder_;
  int Fd_;
};

}  // namespace

// Saves in libsndfile's formats replace the file as every other save does: a
// write-protected file is refused (root too), the mode stays, links are followed.
TEST(WaveFileSave, LibsndfileSavesKeepModeAndLinkAndRefuseProtectedFiles) {
  InitCodecLibraries();
  ASSERT_TRUE(SndFileLoaded());
  TWaveFixture fx;
  WriteBytes(fx.Dir / "in.wav", PcmWave16(Sine16(4410, 2, 440, 44100), 2, 44100));
  TWaveFileObject w;
  ASSERT_TRUE(w.OpenFile(fx.Dir / "in.wav"));
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  struct TCase {
    const char* Name;
    mode_t Mode;
    bool Linked, Saved;
  } cases[] = {
      {"protected.aiff", 0444, false, false},
      {"private.flac", 0600, false, true},
      {"linked.aiff", 0640, true, true},
  };
  fs::create_directories(fx.Dir / "real");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The real file lies one folder below the link, so the checks at the end can look for
    // leftovers in both places.
    const std::string real = fx.Dir / ("real/" + std::string(c.Name));
    const std::string name = c.Linked ? fx.Dir / c.Name : real;
    // Written before the mode is set, because an ordinary user could not write to a file of mode
    // 0444.
    WriteBytes(real, old);
    ::chmod(real.c_str(), c.Mode);
    if (c.Linked) fs::create_symlink(real, name);
    fx.Ui->Clear();
    EXPECT_EQ(w.SaveToFile(name), c.Saved);
    // The mode is read from the real file after the save. A replacement that took the default mode
    // would show up for the 0600 and 0640 cases.
    EXPECT_EQ(ModeOf(real), c.Mode);
    EXPECT_EQ(fs::is_symlink(name), c.Linked);
    if (c.Saved) {
      EXPECT_EQ(SndFileFrames(real), 4410);
    } else {
      EXPECT_EQ(ReadBytes(real), old);
      const auto errors = fx.Ui->Texts(HeadlessUiServices::TCallKind::Error);
      ASSERT_EQ(errors.size(), 1u);
      // The message has to contain the name the user gave, so it is clear which file was refused.
      EXPECT_NE(errors[0].find(name), std::string::npos) << errors[0];
      EXPECT_NE(errors[0].find("write protected"), std::string::npos) << errors[0];
    }
  }
  EXPECT_TRUE(SaveTemps(fx.Dir.Path()).empty());
  EXPECT_TRUE(SaveTemps(fx.Dir / "real").empty());
}

// A save killed half way keeps the old file; its temporary file goes with a later save there.
TEST(WaveFileSave, KilledLibsndfileSaveLeavesNothingAfterTheNextSave) {
  InitCodecLibraries();
  ASSERT_TRUE(SndFileLoaded());
  TWaveFixture fx;
  WriteBytes(fx.Dir / "in.wav", PcmWave16(Sine16(44100, 2, 440, 44100), 2, 44100));
  TWaveFileObject w;
  ASSERT_TRUE(w.OpenFile(fx.Dir / "in.wav"));
  const std::string target = fx.Dir / "out.aiff";
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  WriteBytes(target, old);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    TStallingUi ui(fx.Dir.Path(), fds[1]);
    // Installed in the child alone; the parent keeps the fixture's services for the second save.
    InstallUiServices(&ui);
    w.SaveToFile(target);
    ::_exit(0);
  }
  ::close(fds[1]);
  char c = 0;
  // Blocks until the child reports its temporary file. The parent has closed its own writing end,
  // so a child that ends without stalling gives a result of 0 here instead of waiting forever.
  const ssize_t got = ::read(fds[0], &c, 1);
  ::close(fds[0]);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  // Checked only after the child has been killed and waited for, so a failure leaves no paused
  // process behind.
  ASSERT_EQ(got, 1) << "the save should stall with its temporary file in the folder";
  EXPECT_EQ(ReadBytes(target), old);

  // Aged past the point where it could belong to a running save.
  const auto left = SaveTemps(fx.Dir.Path());
  ASSERT_FALSE(left.empty());
  for (const auto& f : left) {
    // Two minutes are taken off both the access and the modification time. A fresh temporary file
    // may belong to a save still running, and the later save must not remove that.
    const timespec t[2] = {{std::time(nullptr) - 120, 0}, {std::time(nullptr) - 120, 0}};
    ::utimensat(AT_FDCWD, f.c_str(), t, AT_SYMLINK_NOFOLLOW);
  }
  ASSERT_TRUE(w.SaveToFile(target));
  EXPECT_EQ(SndFileFrames(target), 44100);
  EXPECT_TRUE(SaveTemps(fx.Dir.Path()).empty());
}

// Every type Save As offers is written as that type (read back by libsndfile,
// MP3 by mpg123); a type it does not offer is refused and writes nothing.
TEST(WaveFileSave, EveryOfferedTypeIsWrittenAsThatType) {
  REQUIRE_TOOL("mpg123");
  InitCodecLibraries();
  ASSERT_TRUE(SndFileLoaded() && LameLoaded());
  TWaveFixture fx;
  auto w = fx.Open16(Sine16(4410, 2, 440, 44100), 2);
  std::vector<std::string> offered;
  const std::string filter = kWaveSaveTypesFilter;
  // Takes each pattern from its dot up to the next blank or closing bracket, so "*.wav)" gives
  // ".wav".
  for (size_t at = filter.find("*."); at != std::string::npos; at = filter.find("*.", at + 1))
    offered.push_back(filter.substr(at + 1, filter.find_first_of(" )", at) - at - 1));
  ASSERT_GE(offered.size(), 11u);
  for (const std::string& ext : offered) {
    SCOPED_TRACE(ext);
    const std::string name = fx.Dir / ("out" + ext);
    ASSERT_TRUE(w->SaveToFile(name));
    if (ext == ".mp3") {
      const auto b = ReadBytes(name);
      ASSERT_GE(b.size(), 4u);
      // An MP3 file begins either with an ID3 tag or directly with a frame, whose first 11 bits
      // are all set.
      EXPECT_TRUE((b[0] == 'I' && b[1] == 'D' && b[2] == '3') || (b[0] == 0xFF && (b[1] & 0xE0) == 0xE0));
      Shell("mpg123 -q -w " + name + ".wav " + name + " 2>/dev/null");
      EXPECT_GE(SndFileFrames(name + ".wav"), 4410);
      continue;
    }
    sndfile::SF_INFO info;
    sndfile::SNDFILE* f = sndfile::sf_open(name.c_str(), sndfile::SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    sndfile::sf_close(f);
    // The mask keeps the container part of the format number and drops the sample type, which may
    // differ between formats.
    const int32_t major = ext == ".wav" ? 0x010000 : SndFileFormatForName(name) & 0xFF0000;
    EXPECT_EQ(info.format & 0xFF0000, major);
    EXPECT_EQ(info.frames, 4410);
    EXPECT_EQ(info.channels, 2);
  }
  fx.Ui->Clear();
  EXPECT_FALSE(w->SaveToFile(fx.Dir / "out.xyz"));
  EXPECT_FALSE(fs::exists(fx.Dir / "out.xyz"));
  const auto errors = fx.Ui->Texts(HeadlessUiServices::TCallKind::Error);
  ASSERT_EQ(errors.size(), 1u);
  // The refusal has to tell the user which types can be written, so the text is searched for one
  // of them.
  EXPECT_NE(errors[0].find(".mp3"), std::string::npos) << errors[0];
  // Copy To File offers WAVE alone: a name of another type is refused, not filled with WAVE bytes.
  fx.Ui->Clear();
  fx.Ui->QueueText(fx.Dir / "clip.mp3");
  w->SetSelection(0, 4410);
  // Unlike the save above, this command refuses even a type that Save As offers; .mp3 was written
  // successfully in the loop.
  EXPECT_FALSE(HandlePostedWaveCommand(*w, kWavePostCopyToFile));
  EXPECT_FALSE(fs::exists(fx.Dir / "clip.mp3"));
  const auto copyErrors = fx.Ui->Texts(HeadlessUiServices::TCallKind::Error);
  ASSERT_EQ(copyErrors.size(), 1u);
  EXPECT_NE(copyErrors[0].find("writes .wav files"), std::string::npos) << copyErrors[0];
}

// The editor's writers of a user's file while it edits in place (Copy To
// File, Save As, a range edit of the file itself) go through the safe write,
// for the test's own user and an ordinary one (root ignores permission bits,
// the safe write does not): a write-protected file or folder is refused with
// the old file and its mode kept, a link is written through and stays a link,
// and a kill at the rename leaves the old file whole beside the killed
// write's temporary (a later save there removes it).
TEST(WaveFileSave, EditorWritersRefuseProtectedTargetsAndFollowLinks) {
  InitCodecLibraries();
  ASSERT_TRUE(SndFileLoaded());
  enum TWriter { kCopyToFile, kSaveAs, kRangeEdit };
  enum TTarget { kReadOnlyFile, kReadOnlyFolder, kLink, kKillAtRename };
  const char* writerNames[] = {"Copy To File", "Save As in place", "range edit in place"};
  const auto wave = PcmWave16(Sine16(4410, 2, 440, 44100), 2, 44100);
  for (bool ordinary : {false, true})
    for (TWriter writer : {kCopyToFile, kSaveAs, kRangeEdit})
      for (TTarget t : {kReadOnlyFile, kReadOnlyFolder, kLink, kKillAtRename}) {
        // Giving the files to another user takes root. Without it the ordinary round would only
        // repeat the first one.
        if (ordinary && !filefaults::RunningAsRoot()) continue;  // the same runs as above
        SCOPED_TRACE(std::string(writerNames[writer]) + (ordinary ? ", ordinary user, case " : ", own user, case ") +
                     std::to_string(t));
        TWaveFixture fx;
        WaveEditOptions().PCMDirect = true;
        fs::create_directories(fx.Dir / "real");
        const std::string real = fx.Dir / "real/target.wav";
        // A range edit changes the file it edits; the others write a file of old bytes.
        const std::vector<uint8_t> old = writer == kRangeEdit ? wave : std::vector<uint8_t>{'o', 'l', 'd'};
        WriteBytes(real, old);
        ::chmod(real.c_str(), 0640);
        const std::string name = t == kLink ? fx.Dir / "link.wav" : real;
        if (t == kLink) fs::create_symlink(real, name);
        std::unique_ptr<TWaveFileObject> w;
        if (writer == kRangeEdit) {
          w = std::make_unique<TWaveFileObject>();
          // Opened by the name of the link in the link case, so the edit has to find its way to
          // the real file.
          ASSERT_TRUE(w->OpenFile(name));
        } else {
          w = fx.Open16(Sine16(4410, 2, 440, 44100), 2);
        }
        // The cases are about editing in place; a wave on a work copy would take another path and
        // prove nothing here.
        ASSERT_TRUE(w->IsDirect());
        if (ordinary) filefaults::GiveToOrdinaryUser({fx.Dir.Path()});
        // Made write-protected after the file was opened for editing in place.
        if (t == kReadOnlyFile) ::chmod(real.c_str(), 0444);
        if (t == kReadOnlyFolder) ::chmod((fx.Dir / "real").c_str(), 0555);
        // Read after the protection is set, so the later comparison expects 0444 for the read-only
        // file and 0640 for the others.
        const mode_t modeBefore = ModeOf(real);
        fx.Ui->Clear();
        // Answers the file name question of Copy To File and Save As; the range edit works on the
        // file already open.
        fx.Ui->QueueText(name);
        const auto write = [&]() -> std::string {
          bool ok = false;
          if (writer == kCopyToFile) {
            w->SetSelection(0, 4410);
            ok = HandlePostedWaveCommand(*w, kWavePostCopyToFile);
          } else if (writer == kSaveAs) {
            ok = w->SaveAs();
          } else {
            ok = w->Delete(0, 1000, false);
          }
          const auto errors = fx.Ui->Texts(HeadlessUiServices::TCallKind::Error);
          // Outcome and first error are joined in one text, with the outcome before the line
          // break, so the checks below can cut it off and also search the message.
          return std::string(ok ? "written" : "refused") + "\n" + (errors.empty() ? "" : errors[0]);
        };
        // The folder is passed only in the kill case; the empty text asks for an ordinary run.
        const std::string answer = filefaults::RunScenario(write, ordinary, t == kKillAtRename ? fx.Dir / "real" : "");
        ::chmod((fx.Dir / "real").c_str(), 0755);
        EXPECT_EQ(ModeOf(real), modeBefore);
        EXPECT_EQ(fs::is_symlink(name), t == kLink);
        if (writer != kRangeEdit) {
          EXPECT_TRUE(fs::exists(fx.Dir / "in.wav")) << "the edited file stays";
        }
        const size_t temps = SaveTemps(fx.Dir / "real").size();
        EXPECT_EQ(temps, t == kKillAtRename ? 1u : 0u);
        // The folder holds the target and, after a kill, one temporary file: 1 or 2 entries. The
        // link lies outside it and is not counted.
        EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(fx.Dir / "real"), {})), 1 + temps);
        if (t == kLink) {
          EXPECT_EQ(answer.substr(0, answer.find('\n')), "written") << answer;
          // The range edit deletes the first 1000 of 4410 frames and leaves 3410; the other
          // writers put out the whole selection or wave.
          EXPECT_EQ(SndFileFrames(real), writer == kRangeEdit ? 4410 - 1000 : 4410);
        } else if (t == kKillAtRename) {
          EXPECT_EQ(answer, filefaults::kKilledAtRename);
          EXPECT_EQ(ReadBytes(real), old);
        } else {
          EXPECT_EQ(answer.substr(0, answer.find('\n')), "refused") << answer;
          EXPECT_NE(answer.find("write protected"), std::string::npos) << answer;
          EXPECT_EQ(ReadBytes(real), old);
        }
      }
}

// A write-protected file is not edited in place (its save is refused then);
// a format change of a file edited in place through a link keeps the link and
// the file's mode.
TEST(WaveFileSave, InPlaceEditingKeepsProtectionLinkAndMode) {
  InitCodecLibraries();
  ASSERT_TRUE(SndFileLoaded());
  TWaveFixture fx;
  WaveEditOptions().PCMDirect = true;
  const auto bytes = PcmWave16(Sine16(4410, 2, 440, 44100), 2, 44100);
  WriteBytes(fx.Dir / "ro.wav", bytes);
  ::chmod((fx.Dir / "ro.wav").c_str(), 0444);
  {
    TWaveFileObject w;
    ASSERT_TRUE(w.OpenFile(fx.Dir / "ro.wav"));
    // The file is opened all the same, but on a work copy, so the edit below succeeds and just the
    // save is refused.
    EXPECT_FALSE(w.IsDirect());
    ASSERT_TRUE(w.Invert(0, 4410));
    EXPECT_FALSE(w.Save());
    EXPECT_EQ(ReadBytes(fx.Dir / "ro.wav"), bytes);
  }
  fs::create_directories(fx.Dir / "real");
  WriteBytes(fx.Dir / "real/song.wav", bytes);
  ::chmod((fx.Dir / "real/song.wav").c_str(), 0640);
  fs::create_symlink(fx.Dir / "real/song.wav", fx.Dir / "link.wav");
  TWaveFileObject w;
  ASSERT_TRUE(w.OpenFile(fx.Dir / "link.wav"));
  ASSERT_TRUE(w.IsDirect());
  TWaveFormatEx mono;
  MakePCMWaveFormat(1, 44100, 16, mono);
  // In direct mode the conversion changes the file itself: the single channel is read back below
  // without a Save in between.
  ASSERT_TRUE(w.ConvertFormat(mono));
  // The conversion has to replace the file behind the link. Replacing the name it was opened by
  // would turn the link into a plain file and leave song.wav in stereo.
  EXPECT_TRUE(fs::is_symlink(fx.Dir / "link.wav"));
  EXPECT_EQ(ModeOf(fx.Dir / "real/song.wav"), 0640u);
  sndfile::SF_INFO info;
  sndfile::SNDFILE* f = sndfile::sf_open((fx.Dir / "real/song.wav").c_str(), sndfile::SFM_READ, &info);
  ASSERT_NE(f, nullptr);
  sndfile::sf_close(f);
  EXPECT_EQ(info.channels, 1);
}
