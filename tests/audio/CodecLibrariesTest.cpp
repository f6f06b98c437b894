/*
 * Drives the Ogg Vorbis encoder and decoder bindings directly through their vbEnc and vbDec calls.
 * Encode turns a config record and 16-bit values into Ogg bytes; the tests write these to a
 * temporary folder and read them back through DecodeOwn, and in one test also through libsndfile
 * and oggdec. An encoder stream is opened, written and then closed repeatedly until the close
 * stops answering kVorbisEncMoreOutput. The library switch and the floating-point state outlive a
 * single test, so a test that changes either puts it back.
 */
#include "audio/CodecLibraries.h"

#include <gtest/gtest.h>

#include <array>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <random>

#include "AudioTestSupport.h"

using namespace audiotest;

namespace {

using TConfig = std::array<uint8_t, 260>;

// Copies each field to its byte offset in host byte order: channels in bytes 12 to 15, rate in 16
// to 19, quality in 36 to 39. The empty braces leave the other bytes zero.
TConfig VorbisConfig(int32_t channels, int32_t rate, float quality) {
  TConfig c{};
  const int32_t four = 4;
  std::memcpy(c.data() + 8, &four, 4);
  std::memcpy(c.data() + 12, &channels, 4);
  std::memcpy(c.data() + 16, &rate, 4);
  std::memcpy(c.data() + 36, &quality, 4);
  return c;
}

// LargestOutput is the biggest byte count one call gave back, to be held against the BufferSize
// promised at open. MoreOutputCalls counts the closes that had still more to deliver.
struct TEncoded {
  std::vector<uint8_t> Bytes;
  int32_t BufferSize = 0;
  int32_t LargestOutput = 0;
  int MoreOutputCalls = 0;
};

// Encodes interleaved values in writes of the given frame counts (cycled; 0
// writes nothing); every call must succeed.
TEncoded Encode(const TConfig& config, const std::vector<int16_t>& pcm, int channels,
                const std::vector<int32_t>& writeFrames, const std::vector<std::string>* comments = nullptr) {
  TEncoded r;
  int32_t samples = 0;
  TVbStream stream = nullptr;
  EXPECT_EQ(vbEncOpen(config.data(), comments, samples, r.BufferSize, stream), 0);
  if (!stream) return r;
  EXPECT_EQ(samples % channels, 0);
  // Calls reuse this buffer from its start, so take has to append the bytes before the next call
  // overwrites them.
  std::vector<uint8_t> out(static_cast<size_t>(r.BufferSize));
  auto take = [&](int32_t written) {
    r.LargestOutput = std::max(r.LargestOutput, written);
    r.Bytes.insert(r.Bytes.end(), out.begin(), out.begin() + written);
  };
  size_t at = 0;
  // Frame counts become value counts, cut to what is left. Stereo with {1024, 1, 0, 333, 5000}
  // writes 2048, 2, 0, 666 and 10000 values, then starts over. At least one count must be above
  // zero, or the loop never advances.
  for (size_t w = 0; at < pcm.size(); ++w) {
    const size_t n = std::min(pcm.size() - at, static_cast<size_t>(writeFrames[w % writeFrames.size()]) * channels);
    int32_t written = -1;
    EXPECT_EQ(vbEncWrite(stream, static_cast<int32_t>(n), pcm.data() + at, out.data(), written), 0);
    take(written);
    at += n;
  }
  // The bound turns a close that never finishes into an end of the loop instead of a hang. The
  // output is taken before the code is looked at, because the close that returns 0 can carry bytes
  // too.
  for (int guard = 0; guard < 10000; ++guard) {
    int32_t written = -1;
    const int32_t code = vbEncClose(stream, out.data(), written);
    take(written);
    if (code == 0) break;
    EXPECT_EQ(code, kVorbisEncMoreOutput);
    ++r.MoreOutputCalls;
  }
  return r;
}

struct TDecoded {
  TVorbisInfo Info;
  std::vector<float> Samples;
};

// Reads blocks until vbDecRead answers with a nonzero code and scales each 16-bit value by
// 1/32768, so 16384 becomes 0.5. If the open fails, the result has no samples and the caller's
// size checks fail.
TDecoded DecodeOwn(const std::string& path) {
  TDecoded d;
  TVorbisDecoder* dec = nullptr;
  EXPECT_EQ(vbDecOpen(dec, d.Info, path.c_str()), 0);
  if (!dec) return d;
  std::vector<uint8_t> buf(8192);
  int32_t bytes = 0;
  while (vbDecRead(dec, buf.data(), static_cast<int32_t>(buf.size()), bytes) == 0)
    for (int32_t i = 0; i + 1 < bytes; i += 2) {
      int16_t v;
      std::memcpy(&v, buf.data() + i, 2);
      d.Samples.push_back(v / 32768.0f);
    }
  vbDecClose(dec);
  return d;
}

// Uses the same scale as DecodeOwn, so that the levels of source and decoded sound can be
// compared.
std::vector<float> ToFloat(const std::vector<int16_t>& s) {
  std::vector<float> f(s.size());
  for (size_t i = 0; i < s.size(); ++i) f[i] = s[i] / 32768.0f;
  return f;
}

}  // namespace

// A 1 kHz sine through the encoder comes back from our decoder, libsndfile and
// oggdec with its length, channels, rate, pitch and level; small writes, empty
// writes and one huge write (output queued over several calls) alike.
TEST(CodecLibraries, VorbisEncoderMakesAStreamEveryReaderTakes) {
  InitCodecLibraries();
  ASSERT_TRUE(VorbisLoaded());
  REQUIRE_TOOL("oggdec");
  struct TCase {
    int32_t Channels, Rate;
    float Quality;
    int32_t Frames;
    std::vector<int32_t> Writes;  // frames per write, cycled
    bool Queues;                  // one write makes more than a buffer
  };
  // The first case ends in a partial write: ten cycles of 6358 frames and the next four writes
  // cover 64938 of 66157 frames, so the last write is cut from 5000 to 1219. The third asks for
  // far more frames than exist and gets all 1920056 values in one write.
  const TCase cases[] = {
      {2, 44100, 0.4f, 66157, {1024, 1, 0, 333, 5000}, false},
      {1, 22050, 0.2f, 33075, {1024}, false},
      {8, 48000, 1.0f, 240007, {1 << 30}, true},
  };
  TTempDir dir;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Channels);
    const int32_t frames = c.Frames;
    const std::vector<int16_t> pcm = Sine16(frames, c.Channels, 1000, c.Rate, 0.5);
    // The last entry is not a NAME=value pair; encoding must succeed with it and still deliver the
    // title and artist.
    const std::vector<std::string> tags = {"TITLE=Sine", "ARTIST=Zarvo", "no equals sign"};
    const TEncoded e = Encode(VorbisConfig(c.Channels, c.Rate, c.Quality), pcm, c.Channels, c.Writes, &tags);
    EXPECT_LE(e.LargestOutput, e.BufferSize);
    EXPECT_EQ(e.MoreOutputCalls > 0, c.Queues);
    const std::string path = dir / ("s" + std::to_string(c.Channels) + ".ogg");
    WriteBytes(path, e.Bytes);

    const TDecoded d = DecodeOwn(path);
    EXPECT_EQ(d.Info.Channels, c.Channels);
    EXPECT_EQ(d.Info.Rate, c.Rate);
    EXPECT_EQ(d.Info.TotalFrames, frames);
    EXPECT_EQ(d.Info.Title, "Sine");
    EXPECT_EQ(d.Info.Artist, "Zarvo");
    ASSERT_EQ(d.Samples.size(), pcm.size());
    // Checking the first and last channel catches a wrong channel count or interleaving; for mono
    // both are channel 0.
    for (int ch : {0, c.Channels - 1})
      EXPECT_NEAR(ZeroCrossFrequency(d.Samples, c.Channels, ch, c.Rate, 2000), 1000.0, 1.0) << ch;
    EXPECT_NEAR(RmsDb(d.Samples), RmsDb(ToFloat(pcm)), 1.0);

    sndfile::SF_INFO info;
    sndfile::SNDFILE* f = sndfile::sf_open(path.c_str(), sndfile::SFM_READ, &info);
    ASSERT_NE(f, nullptr) << sndfile::sf_strerror(nullptr);
    EXPECT_EQ(info.frames, frames);
    EXPECT_EQ(info.channels, c.Channels);
    EXPECT_EQ(info.samplerate, c.Rate);
    sndfile::sf_close(f);

    int status = -1;
    Shell("oggdec -Q -R -o " + (dir / "raw") + " " + path, &status);
    EXPECT_EQ(status, 0);
    // Raw output has no header, so its size is exactly two bytes per value.
    EXPECT_EQ(ReadBytes(dir / "raw").size(), pcm.size() * 2);
  }
}

// The quality of the record decides the size: higher quality, more bytes; a
// quality above 1 is taken as 1.
TEST(CodecLibraries, VorbisQualityComesFromTheConfig) {
  InitCodecLibraries();
  ASSERT_TRUE(VorbisLoaded());
  std::vector<int16_t> pcm = Sine16(88200, 2, 440, 44100, 0.3);
  // The fixed seed repeats the same noise, which gives the encoder something costly to store. The
  // sine peaks near 9830 and the noise at 3000, so the sum stays within 16 bits.
  std::mt19937 noise(7);
  std::uniform_int_distribution<int> n(-3000, 3000);
  for (int16_t& v : pcm) v = static_cast<int16_t>(v + n(noise));
  size_t last = 0;
  // The qualities must stay in rising order, since each size has to beat the previous one by more
  // than a quarter: after 40000 bytes, 50000 is not enough. Afterwards last holds the size for
  // 1.0, which the check for 7.0 needs.
  for (float q : {-0.1f, 0.2f, 0.6f, 1.0f}) {
    const size_t size = Encode(VorbisConfig(2, 44100, q), pcm, 2, {1024}).Bytes.size();
    EXPECT_GT(size, last * 5 / 4) << q;
    last = size;
  }
  EXPECT_EQ(Encode(VorbisConfig(2, 44100, 7.0f), pcm, 2, {1024}).Bytes.size(), last);
}

// Records the encoder cannot take and calls without a stream or with part of a
// frame get their codes; a refused write leaves the stream as it was.
TEST(CodecLibraries, VorbisEncoderRefusesBadInput) {
  InitCodecLibraries();
  ASSERT_TRUE(VorbisLoaded());
  // Each record spoils one field of the config that is accepted further down: channels at zero,
  // negative or past 255, rate at zero or far too high, quality not a finite number.
  const TConfig bad[] = {VorbisConfig(0, 44100, 0.4f),      VorbisConfig(-1, 44100, 0.4f),
                         VorbisConfig(256, 44100, 0.4f),    VorbisConfig(2, 0, 0.4f),
                         VorbisConfig(2, 2000000, 0.4f),    VorbisConfig(2, 44100, std::nanf("")),
                         VorbisConfig(2, 44100, INFINITY)};
  for (const TConfig& c : bad) {
    // The outputs start with wrong values, so the checks prove that a refusal resets the stream to
    // null and samples to 0 instead of leaving them alone.
    int32_t samples = -1, bufferSize = -1;
    TVbStream stream = reinterpret_cast<TVbStream>(1);
    EXPECT_EQ(vbEncOpen(c.data(), nullptr, samples, bufferSize, stream), kVorbisEncBadConfig);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(samples, 0);
  }
  int32_t samples = 0, bufferSize = 0, written = -1;
  TVbStream stream = nullptr;
  EXPECT_EQ(vbEncOpen(nullptr, nullptr, samples, bufferSize, stream), kVorbisEncBadArgument);
  std::vector<uint8_t> out(65536);
  const std::vector<int16_t> pcm = Sine16(4410, 2, 1000, 44100);
  EXPECT_EQ(vbEncWrite(nullptr, 2, pcm.data(), out.data(), written), kVorbisEncBadArgument);
  EXPECT_EQ(vbEncClose(nullptr, out.data(), written), kVorbisEncBadArgument);

  const TConfig good = VorbisConfig(2, 44100, 0.4f);
  ASSERT_EQ(vbEncOpen(good.data(), nullptr, samples, bufferSize, stream), 0);
  // The output buffer was sized before the open, so its promise is checked here, before a call
  // writes into it.
  ASSERT_LE(static_cast<size_t>(bufferSize), out.size());
  std::vector<uint8_t> bytes;
  // Three values are one and a half stereo frames.
  EXPECT_EQ(vbEncWrite(stream, 3, pcm.data(), out.data(), written), kVorbisEncBadArgument);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(vbEncWrite(stream, -2, pcm.data(), out.data(), written), kVorbisEncBadArgument);
  EXPECT_EQ(vbEncWrite(stream, 2, nullptr, out.data(), written), kVorbisEncBadArgument);
  EXPECT_EQ(vbEncWrite(stream, 2, pcm.data(), nullptr, written), kVorbisEncBadArgument);
  ASSERT_EQ(vbEncWrite(stream, static_cast<int32_t>(pcm.size()), pcm.data(), out.data(), written), 0);
  bytes.insert(bytes.end(), out.begin(), out.begin() + written);
  ASSERT_EQ(vbEncClose(stream, out.data(), written), 0);
  bytes.insert(bytes.end(), out.begin(), out.begin() + written);
  TTempDir dir;
  WriteBytes(dir / "a.ogg", bytes);
  // An exact match of 8820 values shows that none of the four refused writes added sound to the
  // stream.
  EXPECT_EQ(DecodeOwn(dir / "a.ogg").Samples.size(), pcm.size());

  // A null buffer abandons an open stream (the leak check sees it freed).
  ASSERT_EQ(vbEncOpen(good.data(), nullptr, samples, bufferSize, stream), 0);
  ASSERT_EQ(vbEncWrite(stream, static_cast<int32_t>(pcm.size()), pcm.data(), out.data(), written), 0);
  EXPECT_EQ(vbEncClose(stream, nullptr, written), 0);
}

// Switched off, the binding answers with error codes and calls nothing; a
// stream opened before still finishes.
TEST(CodecLibraries, VorbisSwitchedOffGivesErrorCodes) {
  InitCodecLibraries();
  ASSERT_TRUE(VorbisLoaded());
  const TConfig config = VorbisConfig(1, 44100, 0.4f);
  int32_t samples = 0, bufferSize = 0, written = 0;
  TVbStream early = nullptr;
  // This stream has to be opened while the library is still on; it is the one that must finish
  // later.
  ASSERT_EQ(vbEncOpen(config.data(), nullptr, samples, bufferSize, early), 0);

  SetCodecLibraryEnabled(TCodecLibrary::Vorbis, false);
  EXPECT_FALSE(VorbisLoaded());
  EXPECT_EQ(VorbisVersionText(), "");
  TVbStream stream = nullptr;
  EXPECT_EQ(vbEncOpen(config.data(), nullptr, samples, bufferSize, stream), kVorbisEncAbsent);
  EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(samples, 0);
  EXPECT_EQ(bufferSize, 0);
  TVorbisDecoder* dec = nullptr;
  TVorbisInfo info;
  EXPECT_EQ(vbDecOpen(dec, info, "/nonexistent.ogg"), kVorbisError);
  EXPECT_EQ(dec, nullptr);

  std::vector<uint8_t> out(65536);
  const std::vector<int16_t> pcm = Sine16(1000, 1, 1000, 44100);
  EXPECT_EQ(vbEncWrite(early, 1000, pcm.data(), out.data(), written), 0);
  int32_t code;
  // Only the codes matter here, so each close may overwrite the bytes of the one before.
  while ((code = vbEncClose(early, out.data(), written)) == kVorbisEncMoreOutput) {
  }
  EXPECT_EQ(code, 0);
  // Other tests require VorbisLoaded, so the switch goes back on. The checks since it went off are
  // EXPECTs; an ASSERT there could return early and leave it off.
  SetCodecLibraryEnabled(TCodecLibrary::Vorbis, true);
  EXPECT_TRUE(VorbisLoaded());
}

// Whatever the library does to rounding and exception flags, the caller's
// floating-point environment is back after every call.
TEST(CodecLibraries, VorbisCallsKeepTheCallersFloatingPointEnvironment) {
  InitCodecLibraries();
  ASSERT_TRUE(VorbisLoaded());
  const TConfig config = VorbisConfig(2, 44100, 0.4f);
  const std::vector<int16_t> pcm = Sine16(44100, 2, 1000, 44100);
  std::vector<uint8_t> out(65536);
  int32_t samples = 0, bufferSize = 0, written = 0;
  TVbStream stream = nullptr;
  // Clears the flags after checking, so that one call's leftovers are not blamed on the next.
  auto expectKept = [](const char* call) {
    EXPECT_EQ(std::fegetround(), FE_TOWARDZERO) << call;
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0) << call;
    std::feclearexcept(FE_ALL_EXCEPT);
  };
  // Rounding toward zero is not the default, so a call that merely resets the mode to nearest is
  // noticed. The flags are cleared after the sine is made, because that arithmetic can raise them
  // itself.
  ASSERT_EQ(std::fesetround(FE_TOWARDZERO), 0);
  std::feclearexcept(FE_ALL_EXCEPT);
  EXPECT_EQ(vbEncOpen(config.data(), nullptr, samples, bufferSize, stream), 0);
  expectKept("open");
  EXPECT_EQ(vbEncWrite(stream, static_cast<int32_t>(pcm.size()), pcm.data(), out.data(), written), 0);
  expectKept("write");
  int32_t code;
  while ((code = vbEncClose(stream, out.data(), written)) == kVorbisEncMoreOutput) {
  }
  EXPECT_EQ(code, 0);
  expectKept("close");
  // The rounding mode belongs to the thread and would otherwise carry over into later tests.
  std::fesetround(FE_TONEAREST);
}
