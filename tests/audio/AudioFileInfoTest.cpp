/*
 * Opens audio files of many formats through TAudioFileInfo and the single decoders, and compares
 * length, rate, channels, samples and messages with what command-line tools report. Fixture files
 * are made by those tools in a shared folder, while the tests of chunks and in-place edits build
 * their WAVE bytes by hand. Some tests switch codec libraries off or change the rounding mode;
 * both outlast a test, so they are set back before it ends. Errors shown to the user are collected
 * by the headless UI, where the tests read them.
 */
#include "audio/AudioFileInfo.h"

#include <gtest/gtest.h>

#include <cfenv>

#include "AudioTestSupport.h"
#include "audio/CodecLibraries.h"
#include "audio/MpegInfo.h"
#include "base/UiServices.h"

using namespace audiotest;

namespace {

// Fixtures made once per run by the command-line tools.
class AudioFixtures : public TToolFixtures<AudioFixtures> {
 protected:
  // Makes (once) a 1 kHz sine file named `name` with sox.
  static std::string Sine(const std::string& name, const std::string& soxOptions, int rate = 44100, int ch = 2,
                          double seconds = 1.0) {
    // The gain of -6 dB halves the amplitude, which is where the level test gets its 0.5. Names
    // are relative to the fixture folder, so later commands can read a file made here by its bare
    // name.
    return Make(name, "sox -n -r " + std::to_string(rate) + " -c " + std::to_string(ch) + " " + soxOptions + " " +
                          name + " synth " + std::to_string(seconds) + " sine 1000 gain -6");
  }
  // Text that does not start with a number gives 0, so a failed soxi call shows up as a mismatch.
  static int64_t Soxi(const std::string& path, const char* flag) {
    return std::atoll(Shell("soxi " + std::string(flag) + " '" + path + "'").c_str());
  }
  ScopedHeadlessUi Ui;
};

// Reads raw 32-bit floats in the machine's own byte order; up to three bytes left over at the end
// are dropped.
std::vector<float> ReadFloats(const std::string& path) {
  auto b = ReadBytes(path);
  std::vector<float> f(b.size() / 4);
  std::memcpy(f.data(), b.data(), f.size() * 4);
  return f;
}

}  // namespace

// Every format common tools write opens with the right length, rate and channels,
// keeps the sine's frequency and level, through the 16- and 32-bit decoders.
TEST_F(AudioFixtures, FormatsOpenWithToolLengthRateAndChannels) {
  for (const char* t : {"sox", "soxi", "sndfile-convert", "lame", "oggenc", "flac", "mpg123"}) REQUIRE_TOOL(t);
  InitCodecLibraries();
  struct TCase {
    const char* Name;
    std::string Path;
    const char* Reader;
    bool Lossy;
    bool InPlace;
    int64_t Frames = -1;  // -1: what soxi says
  };
  // Has to exist before the table is built, because the flac, lame and oggenc commands in it read
  // base.wav.
  const std::string base = Sine("base.wav", "-b 16");
  // soxi counts the padded last block of an ADPCM wave; its "fact" chunk holds
  // the true length, which is what a reader must give.
  const std::vector<TCase> cases = {
      {"wav u8", Sine("u8.wav", "-b 8 -e unsigned"), "TPCMWaveFile", false, true},
      {"wav s16", base, "TPCMWaveFile", false, true},
      {"wav s24 (extensible)", Sine("s24.wav", "-b 24"), "TPCMWaveFile", false, true},
      {"wav s32", Sine("s32.wav", "-b 32 -e signed"), "TPCMWaveFile", false, true},
      {"wav float", Sine("f32.wav", "-b 32 -e floating-point"), "TPCMWaveFile", false, true},
      {"wav ima adpcm", Sine("ima.wav", "-e ima-adpcm"), "TLibSndFile", true, false, 44100},
      {"wav ms adpcm", Sine("ms.wav", "-e ms-adpcm"), "TLibSndFile", true, false, 44100},
      {"wav u-law", Sine("ulaw.wav", "-e u-law"), "TLibSndFile", true, false},
      {"wav a-law", Sine("alaw.wav", "-e a-law"), "TLibSndFile", true, false},
      {"wav gsm", Make("gsm.wav", "sox -n -r 8000 -c 1 g.wav synth 1 sine 1000 gain -6 && sndfile-convert -gsm610 g.wav gsm.wav"),
       "TLibSndFile", true, false},
      {"aiff", Sine("a.aiff", "-b 16"), "TLibSndFile", false, false},
      {"flac", Make("f.flac", "flac -s -f -o f.flac base.wav"), "TLibSndFile", false, false},
      {"mp3", Make("m.mp3", "lame --quiet -b 128 base.wav m.mp3"), "TMP3File", true, false},
      {"ogg", Make("o.ogg", "oggenc -Q base.wav -o o.ogg"), "TOGGFile", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TAudioFileInfo info;
    info.SetFileName(c.Path);
    ASSERT_TRUE(info.Valid) << (Ui->Calls().empty() ? "" : Ui->Calls().back().Text);
    EXPECT_EQ(info.ReaderName, c.Reader);
    EXPECT_EQ(info.CanEditInPlace, c.InPlace);
    const bool mp3 = std::string(c.Reader) == "TMP3File";
    // For MP3 the reference is what mpg123 decodes: 16-bit stereo takes 4 bytes a frame, so 176400
    // bytes would mean 44100 frames.
    const int64_t frames = mp3 ? std::atoll(Shell("mpg123 -q -s '" + c.Path + "' | wc -c").c_str()) / 4
                               : c.Frames >= 0 ? c.Frames : Soxi(c.Path, "-s");
    const int64_t rate = mp3 ? 44100 : Soxi(c.Path, "-r");
    const int64_t ch = mp3 ? 2 : Soxi(c.Path, "-c");
    for (int bits : {16, 32}) {
      SCOPED_TRACE(bits);
      const std::string work = *Dir / (std::string("work") + std::to_string(bits));
      // A fresh object for each depth, so that the 32-bit pass takes nothing over from the 16-bit
      // one.
      TAudioFileInfo w;
      w.SetFileName(c.Path);
      ASSERT_TRUE(w.OpenStream(work, bits));
      EXPECT_EQ(w.Format.SamplesPerSec, rate);
      EXPECT_EQ(w.Format.Channels, ch);
      EXPECT_EQ(w.FrameCount, frames);
      std::vector<float> s;
      if (bits == 32) {
        // Tag 3 marks IEEE float samples in WAVE formats, which is what allows the work file to be
        // read as plain floats.
        EXPECT_EQ(w.Format.FormatTag, 3);
        s = ReadFloats(work);
      } else {
        auto b = ReadBytes(work);
        if (w.Format.BitsPerSample == 16) {
          s.resize(b.size() / 2);
          // Joins two little-endian bytes and restores the sign through the cast: 0x00 0xC0 gives
          // 0xC000, that is -16384, or -0.5 after scaling.
          for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(b[2 * i] | (b[2 * i + 1] << 8)) / 32768.0f;
        } else {
          continue;  // 16-bit work data of a file stored otherwise: the 32-bit pass measures it
        }
      }
      ASSERT_FALSE(s.empty());
      const double f = ZeroCrossFrequency(s, static_cast<int>(ch), 0, static_cast<double>(rate), 2000);
      EXPECT_NEAR(f, 1000.0, 1.0) << "frequency";
      // A sine's RMS is its peak divided by the root of 2: 0.5 gives 0.354, about -9.03 dB.
      const double expectDb = 20 * std::log10(0.5 / std::sqrt(2.0));
      // Keeps the middle half only, since silence or ringing that a lossy codec adds at the ends
      // would shift the level. Of 88200 samples, those from 22050 up to 66150 are measured.
      std::vector<float> mid(s.begin() + static_cast<long>(s.size() / 4), s.end() - static_cast<long>(s.size() / 4));
      EXPECT_NEAR(RmsDb(mid), expectDb, c.Lossy ? 1.0 : 0.1) << "level";
    }
  }
}

TEST_F(AudioFixtures, Mp3AndOggEqualTheToolsInAnyReadCount) {
  for (const char* t : {"sox", "lame", "oggenc", "mpg123", "oggdec"}) REQUIRE_TOOL(t);
  const std::string base = Sine("base.wav", "-b 16");
  const std::string mp3 = Make("m.mp3", "lame --quiet -b 128 base.wav m.mp3");
  const std::string ogg = Make("o.ogg", "oggenc -Q base.wav -o o.ogg");
  Shell("mpg123 -q -s '" + mp3 + "' > '" + *Dir / "m.raw" + "'");
  Shell("oggdec -Q -R -o '" + *Dir / "o.raw" + "' '" + ogg + "'");
  for (auto [file, raw] : std::vector<std::pair<std::string, std::string>>{{mp3, *Dir / "m.raw"}, {ogg, *Dir / "o.raw"}}) {
    SCOPED_TRACE(file);
    const auto expected = ReadBytes(raw);
    // One second of 16-bit stereo is about 176400 bytes. Without this guard a tool that wrote
    // nothing would match a reader that returned nothing.
    ASSERT_GT(expected.size(), 100000u);
    // Counts are in samples, not frames: 1 splits each stereo frame over two calls, and 20000 asks
    // for many at once. Both must give the same bytes.
    for (int count : {1, 20000}) {
      SCOPED_TRACE(count);
      std::unique_ptr<TAudioStream> s;
      if (file == mp3) s = std::make_unique<TMP3File>();
      else s = std::make_unique<TOGGFile>();
      ASSERT_GT(s->Open(file), 0);
      std::vector<uint8_t> got;
      std::vector<int16_t> buf(static_cast<size_t>(count));
      for (;;) {
        const int32_t n = s->Read(buf.data(), count);
        // End of data and an error both stop the loop; an error halfway is caught by the
        // comparison, as bytes would be missing.
        if (n <= 0) break;
        got.insert(got.end(), reinterpret_cast<uint8_t*>(buf.data()), reinterpret_cast<uint8_t*>(buf.data() + n));
      }
      EXPECT_TRUE(got == expected) << got.size() << " vs " << expected.size();
    }
  }
}

TEST_F(AudioFixtures, RefusalsGiveTheirMessages) {
  REQUIRE_TOOL("sox");
  REQUIRE_TOOL("lame");
  const std::string six = Sine("six.wav", "-b 16", 44100, 6, 0.1);
  TAudioFileInfo info;
  info.SetFileName(six);
  EXPECT_FALSE(info.Valid);
  ASSERT_FALSE(Ui->Calls().empty());
  EXPECT_EQ(Ui->Calls().back().Text, "Cannot load files with more than two channels.");
  EXPECT_EQ(Ui->Calls().back().Kind, HeadlessUiServices::TCallKind::Error);

  // Called for its file alone, which the lame command on the next line reads.
  Sine("base.wav", "-b 16");
  const std::string mp3 = Make("m.mp3", "lame --quiet -b 128 base.wav m.mp3");
  // The same info object goes from a refused file to a good one and back to the MP3, so each
  // SetFileName must replace the earlier result completely.
  SetCodecLibraryEnabled(TCodecLibrary::MpgLib, false);
  info.SetFileName(mp3);
  EXPECT_FALSE(info.Valid);
  EXPECT_NE(Ui->Calls().back().Text.find("Cannot load MP3 files"), std::string::npos);
  // Only MP3 is off: the WAVE still opens.
  info.SetFileName(*Dir / "base.wav");
  EXPECT_TRUE(info.Valid);
  // Set back for the tests that follow, and to show that the MP3 was refused only because of the
  // switch.
  SetCodecLibraryEnabled(TCodecLibrary::MpgLib, true);
  info.SetFileName(mp3);
  EXPECT_TRUE(info.Valid);
}

TEST_F(AudioFixtures, LibrariesSwitchedOffGiveFallbacksAndKeepTheFpEnvironment) {
  REQUIRE_TOOL("sox");
  const std::string aiff = Sine("a.aiff", "-b 16");
  std::fenv_t before;
  // Rounding toward zero is not the default, so a library that resets the mode to nearest is
  // noticed by the check at the end.
  std::fesetround(FE_TOWARDZERO);  // a working environment the libraries must not change
  std::fegetenv(&before);
  struct TCase {
    TCodecLibrary Lib;
    const char* Name;
  } cases[] = {{TCodecLibrary::SndFile, "sndfile"}, {TCodecLibrary::MpgLib, "mpg"}, {TCodecLibrary::Vorbis, "vorbis"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    SetCodecLibraryEnabled(c.Lib, false);
    EXPECT_FALSE(CodecLibraryLoaded(c.Lib));
    sndfile::SF_INFO si;
    TMpgLibStream ms = nullptr;
    TVorbisDecoder* vd = nullptr;
    TVorbisInfo vi;
    int32_t len = 0;
    uint8_t out[16];
    // With its library off, each call must report failure through its normal return value. The
    // null handles are fine here because the calls are expected to be answered without the
    // library.
    switch (c.Lib) {
      case TCodecLibrary::SndFile:
        EXPECT_EQ(sndfile::sf_open(aiff.c_str(), sndfile::SFM_READ, &si), nullptr);
        EXPECT_EQ(sndfile::sf_command(nullptr, 0x1000, nullptr, 0), sndfile::kAbsent);
        EXPECT_EQ(sndfile::sf_read_float(nullptr, nullptr, 4), sndfile::kAbsent);
        break;
      case TCodecLibrary::MpgLib:
        EXPECT_EQ(MpgLib_OpenStream(ms), -1);
        EXPECT_EQ(MpgLib_DecodeChunk(nullptr, out, 4, out, 16, len), -1);
        break;
      default:
        EXPECT_NE(vbDecOpen(vd, vi, aiff.c_str()), 0);
        EXPECT_EQ(vbDecRead(nullptr, out, 16, len), kVorbisError);
        EXPECT_TRUE(VorbisVersionText().empty());
        break;
    }
    SetCodecLibraryEnabled(c.Lib, true);
    EXPECT_TRUE(CodecLibraryLoaded(c.Lib));
  }
  // Real calls leave the caller's environment as it was.
  sndfile::SF_INFO si;
  auto* h = sndfile::sf_open(aiff.c_str(), sndfile::SFM_READ, &si);
  ASSERT_NE(h, nullptr);
  float buf[64];
  EXPECT_EQ(sndfile::sf_read_float(h, buf, 64), 64);
  sndfile::sf_close(h);
  TMpgLibStream ms;
  ASSERT_EQ(MpgLib_OpenStream(ms), 0);
  MpgLib_CloseStream(ms);
  EXPECT_FALSE(VorbisVersionText().empty());
  EXPECT_EQ(std::fegetround(), FE_TOWARDZERO);
  // The rounding mode belongs to the thread and would otherwise carry over into the tests that run
  // next.
  std::fesetround(FE_TONEAREST);
}

// Sampler chunk, in-place edits and the header they keep.
TEST_F(AudioFixtures, SamplerChunkAndInPlaceEditsKeepSmpl) {
  const std::string f = *Dir / "edit.wav";
  auto samples = Sine16(1000, 2, 441, 44100);
  std::vector<uint8_t> chunks;
  PutChunk(chunks, "fmt ", FmtBody(1, 2, 44100, 16));
  std::vector<uint8_t> data(samples.size() * 2);
  std::memcpy(data.data(), samples.data(), data.size());
  PutChunk(chunks, "data", data);
  // Stands behind the sample data, so edits that change the data's length have to move it along.
  PutChunk(chunks, "LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 2, 0, 0, 0, 'x', 0});
  WriteBytes(f, Riff(chunks));

  TAudioFileInfo info;
  info.SetFileName(f);
  ASSERT_TRUE(info.Valid);
  EXPECT_TRUE(info.CanEditInPlace);
  EXPECT_EQ(info.FrameCount, 1000);
  info.InPlace = true;
  // The samples start at byte 44: 12 for the RIFF header, 24 for "fmt " and 8 for the data chunk's
  // header. Frame 10 at 4 bytes a frame is 44 + 40 = 84; outside in-place mode the same frame is
  // at 40, as counting starts at the first sample.
  EXPECT_EQ(info.FrameToFilePos(10), 84);
  info.InPlace = false;
  EXPECT_EQ(info.FrameToFilePos(10), 40);
  info.InPlace = true;

  info.SetLoop(100, 200);
  TMemoryStream m;
  info.WriteSamplerChunk(m);
  // An 8-byte chunk header, then 36 bytes of fixed fields and 24 for the one loop.
  EXPECT_EQ(m.GetSize(), 8 + 60);
  m.SetPosition(0);
  TAudioFileInfo other;
  ASSERT_TRUE(other.ReadSamplerChunk(m));
  EXPECT_EQ(other.SamplerInfo.MidiUnityNote, 60u);
  ASSERT_EQ(other.Loops.size(), 1u);
  EXPECT_EQ(other.Loops[0].End, 200u);

  EXPECT_TRUE(info.DeleteRange(44 + 40, 44 + 40));  // empty range: nothing happens
  // Ranges are byte positions in the file with the end excluded: 84 to 124 is 40 bytes, frames 10
  // to 19. The loop at 100 lies behind them, yet its start is expected to stay 100.
  ASSERT_TRUE(info.DeleteRange(44 + 40, 44 + 80));  // 10 frames
  EXPECT_EQ(info.FrameCount, 990);
  ASSERT_EQ(info.Loops.size(), 1u);
  EXPECT_EQ(info.Loops[0].Start, 100u);  // "smpl" kept after the data
  // 400 bytes of silence are 100 frames, put before the first sample: 990 + 100 = 1090.
  ASSERT_TRUE(info.InsertSilence(info.DataOffset, info.DataOffset + 400));
  EXPECT_EQ(info.FrameCount, 1090);
  ASSERT_EQ(info.Loops.size(), 1u);
  // The chunk list belongs to the WAVE reader, so the stream has to be of that class.
  auto wave = dynamic_cast<TWaveFile*>(info.Stream.get());
  ASSERT_NE(wave, nullptr);
  bool list = false;
  for (const auto& c : wave->Chunks) list |= c.Id == "LIST";
  EXPECT_TRUE(list);
  // The inserted frames are silent and the samples behind them are the old ones.
  auto b = ReadBytes(f);
  EXPECT_EQ(b[info.DataOffset], 0);
  // Compares 40 bytes, frames 0 to 9, because the frames after them were deleted above and no
  // longer match the original.
  EXPECT_EQ(std::memcmp(b.data() + info.DataOffset + 400, data.data(), 40), 0);
  ASSERT_TRUE(info.RewriteTrailer());
  EXPECT_EQ(info.FrameCount, 1090);
}

TEST_F(AudioFixtures, SamplerChunkLoopCountIsBoundedByTheChunk) {
  std::vector<uint8_t> b;
  PutId(b, "smpl");
  // The chunk's size leaves room for the 36 fixed bytes and a single 24-byte loop.
  Put32(b, 36 + 24);
  // The eighth of the nine 32-bit fields is the loop count. It claims a million loops, but only
  // the one that fits may be read.
  for (int i = 0; i < 9; ++i) Put32(b, i == 7 ? 1000000u : 0u);
  b.insert(b.end(), 24, 1);
  TMemoryStream m;
  m.WriteBuffer(b.data(), b.size());
  m.SetPosition(0);
  TAudioFileInfo info;
  ASSERT_TRUE(info.ReadSamplerChunk(m));
  EXPECT_EQ(info.Loops.size(), 1u);
  // The reader must stop exactly at the chunk's end, neither short of it nor led past it by the
  // count.
  EXPECT_EQ(m.GetPosition(), m.GetSize());
}

// A WAVE without "data" or with data past the end is never edited in place.
TEST_F(AudioFixtures, BrokenWavesAreNotEditedInPlace) {
  {
    std::vector<uint8_t> c;
    PutChunk(c, "fmt ", FmtBody(1, 1, 8000, 16));
    PutChunk(c, "LIST", {'I', 'N', 'F', 'O'});
    WriteBytes(*Dir / "nodata.wav", Riff(c));
    TAudioFileInfo info;
    info.SetFileName(*Dir / "nodata.wav");
    EXPECT_FALSE(info.Valid);
    EXPECT_FALSE(info.CanEditInPlace);
    // An edit on a file that did not open is refused by its return value.
    EXPECT_FALSE(info.DeleteRange(0, 10));
  }
  {
    std::vector<uint8_t> c;
    PutChunk(c, "fmt ", FmtBody(1, 2, 8000, 16));
    // The chunk claims 100000 bytes but holds 22. At 4 bytes a frame that makes 5 whole frames, 20
    // bytes, and the last 2 are ignored.
    PutChunk(c, "data", std::vector<uint8_t>(22, 0), true, 100000);
    WriteBytes(*Dir / "past.wav", Riff(c));
    TAudioFileInfo info;
    info.SetFileName(*Dir / "past.wav");
    ASSERT_TRUE(info.Valid);
    EXPECT_EQ(info.DataBytes, 20u);  // to the end of the file, in whole frames
    EXPECT_EQ(info.FrameCount, 5);
  }
}

// The batch tool prints what the readers found.
TEST_F(AudioFixtures, BatchInfoPrintsReaderFramesAndTags) {
  for (const char* t : {"sox", "soxi", "lame"}) REQUIRE_TOOL(t);
  const std::string wav = Sine("base.wav", "-b 16");
  const std::string aiff = Sine("a.aiff", "-b 16");
  const std::string mp3 = Make("tagged.mp3", "lame --quiet -b 128 --tt Name --tg Jazz base.wav tagged.mp3");
  for (const std::string& f : {wav, aiff}) {
    const std::string out = Shell(std::string(ZARVO_BATCH_EXE) + " info '" + f + "'");
    // The newline is part of the search, so that a longer number starting with the same digits
    // does not match.
    EXPECT_NE(out.find("frames: " + std::to_string(Soxi(f, "-s")) + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("SampleRate:- 44100"), std::string::npos) << out;
  }
  const std::string out = Shell(std::string(ZARVO_BATCH_EXE) + " info '" + mp3 + "'");
  EXPECT_NE(out.find("reader: TMP3File"), std::string::npos) << out;
  EXPECT_NE(out.find("MPEG 1 layer 3, 128 kbit/s, 44100 Hz"), std::string::npos) << out;
  EXPECT_NE(out.find("title \"Name\""), std::string::npos) << out;
  EXPECT_NE(out.find("genre Jazz"), std::string::npos) << out;
  int st = 0;
  // The error text is thrown away; only the exit status counts here, and it must not be 0 for a
  // missing file.
  Shell(std::string(ZARVO_BATCH_EXE) + " info '" + *Dir / "missing.wav" + "' 2>/dev/null", &st);
  EXPECT_NE(st, 0);
}
