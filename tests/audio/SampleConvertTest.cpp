/*
 * Checks audio conversion from one sample up to whole WAV files. Fmt builds the formats and Conv
 * runs a single sample through ConvertSampleBits, so the table can compare plain integers or
 * floats. The channel and resampling tests work on small buffers in memory. The ConvertWaveFile
 * tests write a WAV into a temporary directory, convert it by byte range and judge the bytes read
 * back. Tests share no state, so they can run in any order.
 */
#include "audio/SampleConvert.h"

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "audio/WaveFormat.h"
#include "base/UiServices.h"

using namespace audiotest;

namespace {

// The argument order differs from MakeWaveFormat and FmtBody: bits come second here and last
// there. Fmt(1, 16, 2, 44100) is 16-bit stereo at 44100.
TWaveFormatEx Fmt(uint16_t tag, int bits, uint16_t ch = 1, uint32_t rate = 44100) {
  TWaveFormatEx f;
  MakeWaveFormat(tag, ch, rate, static_cast<uint16_t>(bits), f);
  return f;
}

// One sample converted; the destination bytes as a little-endian value (float bits for tag 3).
int64_t Conv(std::vector<uint8_t> src, const TWaveFormatEx& sf, const TWaveFormatEx& df) {
  uint8_t out[8] = {};
  const size_t n = ConvertSampleBits(src.data(), out, sf, src.size(), df);
  EXPECT_EQ(n, static_cast<size_t>(BytesPerSample(df.BitsPerSample)));
  int64_t v = 0;
  // The first byte is the lowest: 00 7F gives 0x7F00, which is 32512.
  for (size_t i = 0; i < n; ++i) v |= static_cast<int64_t>(out[i]) << (8 * i);
  if (df.BitsPerSample == 16) return static_cast<int16_t>(v);
  // Sign-extends 24 bits by flipping bit 23 and taking it off again: 0xFFFFFF becomes 0x7FFFFF -
  // 0x800000 = -1, while 0x000001 comes back as 1.
  if (df.BitsPerSample == 24) return (v ^ 0x800000) - 0x800000;
  // Eight and 32-bit results return unsigned, so a negative int32 would show up here as a large
  // positive number. A table row that expects one has to allow for that.
  return v;
}
// Reinterprets the low 32 bits instead of converting the number: 0x3F800000 gives 1.0. The memcpy
// keeps this within the aliasing rules.
float AsFloat(int64_t bits) {
  const uint32_t u = static_cast<uint32_t>(bits);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

}  // namespace

TEST(SampleConvert, BitConversionsTable) {
  const auto u8 = Fmt(1, 8), s16 = Fmt(1, 16), s24 = Fmt(1, 24), i32 = Fmt(1, 32), f32 = Fmt(3, 32);
  struct TCase {
    const char* Name;
    std::vector<uint8_t> Src;
    TWaveFormatEx From, To;
    int64_t Int;       // expected integer (ignored for float destinations)
    double Float;      // expected float
  };
  // Eight-bit samples are unsigned around 0x80. Going to 16 bits, 0xFF is 127 * 256 = 32512, but
  // going to float the divisor is 127, so 0x00 gives -128 / 127 = -1.007874, just below -1. A
  // 16-bit -1 becomes 128, where a plain shift right by 8 would give 127. Floats past full scale
  // are clamped and NaN becomes 0.
  const std::vector<TCase> cases = {
      {"8 0x80 -> 16", {0x80}, u8, s16, 0, 0},
      {"8 0xFF -> 16", {0xFF}, u8, s16, 32512, 0},
      {"8 0xFF -> float", {0xFF}, u8, f32, 0, 1.0},
      {"8 0x00 -> float", {0x00}, u8, f32, 0, -1.007874},
      {"8 0x80 -> 24", {0x80}, u8, s24, 0, 0},
      {"16 -32768 -> 8", {0x00, 0x80}, s16, u8, 0, 0},
      {"16 -1 -> 8", {0xFF, 0xFF}, s16, u8, 128, 0},
      {"24 max -> 16", {0xFF, 0xFF, 0x7F}, s24, s16, 32767, 0},
      {"24 max -> float", {0xFF, 0xFF, 0x7F}, s24, f32, 0, 0.99999988},
      {"float 1.5 -> 16", {0x00, 0x00, 0xC0, 0x3F}, f32, s16, 32767, 0},
      {"float 2.5/32768 -> 16 (a tie: to even)", {0x00, 0x00, 0xA0, 0x38}, f32, s16, 2, 0},
      {"float 3.5/32768 -> 16 (a tie: to even)", {0x00, 0x00, 0xE0, 0x38}, f32, s16, 4, 0},
      {"float -2.5/32768 -> 16", {0x00, 0x00, 0xA0, 0xB8}, f32, s16, -2, 0},
      {"float -1.0 -> 16", {0x00, 0x00, 0x80, 0xBF}, f32, s16, -32768, 0},
      {"float NaN -> 16", {0x00, 0x00, 0xC0, 0x7F}, f32, s16, 0, 0},
      {"float -1.0 -> 8", {0x00, 0x00, 0x80, 0xBF}, f32, u8, 0, 0},
      {"int32 half -> float", {0x00, 0x00, 0x00, 0x40}, i32, f32, 0, 0.5},
      {"float 0.5 -> int32", {0x00, 0x00, 0x00, 0x3F}, f32, i32, 0x40000000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const int64_t v = Conv(c.Src, c.From, c.To);
    if (c.To.FormatTag == 3) {
      EXPECT_NEAR(AsFloat(v), c.Float, 1e-6);
    }
    else EXPECT_EQ(v, c.Int);
  }
  // A 12-bit source is refused with a count of 0, which is how a caller tells an unsupported
  // format from a converted sample.
  uint8_t in[4] = {}, out[4];
  EXPECT_EQ(ConvertSampleBits(in, out, Fmt(1, 12), 4, s16), 0u);
}

TEST(SampleConvert, StereoToMonoRoundsHalfToEven) {
  // The exact means are 1.5, 3.5, -1.5 and 0. The negative pair matters: adding a half and
  // rounding down would turn -1.5 into -1, not -2.
  const struct {
    int16_t A, B, Mono;
  } cases[] = {{1, 2, 2}, {3, 4, 4}, {-1, -2, -2}, {100, -100, 0}};
  for (const auto& c : cases) {
    int16_t buf[2] = {c.A, c.B};
    StereoToMono(reinterpret_cast<uint8_t*>(buf), 16, 1, 4);
    EXPECT_EQ(buf[0], c.Mono) << c.A << "," << c.B;
  }
  // Two mono samples in an array with room for four: the expansion happens in place, so the buffer
  // must hold twice the mono data.
  int16_t m[4] = {5, -7};
  uint8_t scratch[16];
  MonoToStereo(reinterpret_cast<uint8_t*>(m), scratch, 16, 4, 1);
  EXPECT_EQ(m[0], 5);
  EXPECT_EQ(m[1], 5);
  EXPECT_EQ(m[2], -7);
  EXPECT_EQ(m[3], -7);
}

TEST(SampleConvert, ResampleAtEqualRatesReturnsTheInput) {
  const TWaveFormatEx f = Fmt(1, 16, 2, 44100);
  // The input carries kResampleLookAhead frames beyond the 300 to be converted, so that the
  // resampler has real samples to look at past the end of the block.
  std::vector<int16_t> in = Sine16(300 + static_cast<int>(kResampleLookAhead), 2, 440, 44100);
  std::vector<int16_t> out(700);
  TResampleState st;
  const size_t n = ResampleBlock(reinterpret_cast<uint8_t*>(in.data()), 300, 44100,
                                 reinterpret_cast<uint8_t*>(out.data()), out.size() * 2, st, f);
  // The count is in bytes: 300 stereo frames of 4 bytes each, which makes 600 values to compare.
  ASSERT_EQ(n, 300u * 4);
  for (size_t i = 0; i < 600; ++i) ASSERT_EQ(out[i], in[i]) << i;
}

TEST(SampleConvert, SampleRatesAndFilter) {
  std::vector<std::string> rates;
  FillSampleRates(rates);
  ASSERT_EQ(rates.size(), 17u);
  EXPECT_EQ(rates[4], "32075");
  EXPECT_EQ(rates[10], "66150");
  // The tail is exactly 20 characters long. If the filter were ever shorter, the subtraction would
  // wrap and substr would throw std::out_of_range.
  EXPECT_EQ(AudioFileFilter().substr(AudioFileFilter().size() - 20), "All Files (*.*)|*.*|");
}

// A stereo 1 kHz sine converted 44100 <-> 48000 keeps its frequency and stays
// close to the ideal sine across every block join.
TEST(SampleConvert, ConvertWaveFileResamplesCleanlyAcrossBlocks) {
  TTempDir dir;
  ScopedHeadlessUi ui;
  for (auto [from, to] : std::vector<std::pair<uint32_t, uint32_t>>{{44100, 48000}, {48000, 44100}}) {
    SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
    // Two seconds of sound: 88200 frames at 44100 should become 96000 at 48000, and the other way
    // round.
    const int frames = static_cast<int>(from) * 2;
    // Float source: the measure is the resampler, not 16-bit quantisation.
    std::vector<float> src(static_cast<size_t>(frames) * 2);
    // Adding c to the phase puts the second channel one radian ahead, so swapped or mixed channels
    // would show up in the error sum.
    for (int i = 0; i < frames; ++i)
      for (int c = 0; c < 2; ++c) src[static_cast<size_t>(i * 2 + c)] = static_cast<float>(0.5 * std::sin(2 * M_PI * 1000.0 * i / from + c));
    std::vector<uint8_t> chunks;
    PutChunk(chunks, "fmt ", FmtBody(3, 2, from, 32));
    std::vector<uint8_t> data(src.size() * 4);
    std::memcpy(data.data(), src.data(), data.size());
    PutChunk(chunks, "data", data);
    const std::string in = dir / "in.wav", out = dir / "out.wav";
    WriteBytes(in, Riff(chunks));
    // The data range is given as byte offsets with the end excluded. It starts at 44: 12 bytes of
    // RIFF header, 8 + 16 for the fmt chunk and 8 for the data chunk's own header.
    ASSERT_TRUE(ConvertWaveFile(in, out, 44, 44 + static_cast<int64_t>(data.size()), Fmt(3, 32, 2, from),
                                Fmt(3, 32, 2, to), false));
    auto bytes = ReadBytes(out);
    ASSERT_GT(bytes.size(), 44u);
    std::vector<float> res((bytes.size() - 44) / 4);
    std::memcpy(res.data(), bytes.data() + 44, res.size() * 4);
    const size_t outFrames = res.size() / 2;
    EXPECT_NEAR(static_cast<double>(outFrames), frames * static_cast<double>(to) / from, 2.0);
    for (int c = 0; c < 2; ++c) EXPECT_NEAR(ZeroCrossFrequency(res, 2, c, to), 1000.0, 0.1);
    // Error against the ideal sine, away from the two ends.
    double err = 0, sig = 0;
    // Written as i + 16 < outFrames because outFrames - 16 would wrap to a huge number for a very
    // short result.
    for (size_t i = 16; i + 16 < outFrames; ++i)
      for (int c = 0; c < 2; ++c) {
        // The reference is computed at the output rate from the output index, so a delay counts as
        // an error too: one frame late at 48000 is 0.13 radian, about -18 dB, far from passing.
        const double ideal = 0.5 * std::sin(2 * M_PI * 1000.0 * static_cast<double>(i) / to + c);
        const double e = res[i * 2 + c] - ideal;
        err += e * e;
        sig += ideal * ideal;
      }
    // -60 dB means the error holds less than a millionth of the signal's energy. A perfect result
    // gives minus infinity and passes as well.
    EXPECT_LT(10 * std::log10(err / sig), -60.0);
  }
}

TEST(SampleConvert, ConvertWaveFileInt32ToFloatAndKeepsTheSource) {
  TTempDir dir;
  ScopedHeadlessUi ui;
  std::vector<uint8_t> chunks;
  PutChunk(chunks, "fmt ", FmtBody(1, 1, 8000, 32));
  std::vector<uint8_t> data;
  Put32(data, 0x40000000u);  // 0.5
  Put32(data, 0xC0000000u);  // -0.5
  PutChunk(chunks, "data", data);
  const std::string in = dir / "user.wav", out = dir / "out.wav";
  WriteBytes(in, Riff(chunks));
  const auto before = ReadBytes(in);
  // Bytes 44 to 52 are the two samples. Full scale is 2^31, so 0x40000000 becomes 0.5.
  ASSERT_TRUE(ConvertWaveFile(in, out, 44, 52, Fmt(1, 32, 1, 8000), Fmt(3, 32, 1, 8000), false));
  auto b = ReadBytes(out);
  ASSERT_EQ(b.size(), 52u);
  float f[2];
  std::memcpy(f, b.data() + 44, 8);
  EXPECT_FLOAT_EQ(f[0], 0.5f);
  EXPECT_FLOAT_EQ(f[1], -0.5f);
  // Offset 20 is the low byte of the format tag: 12 bytes of RIFF header plus the 8-byte header of
  // the fmt chunk.
  EXPECT_EQ(b[20], 3);  // float tag in the header
  // Nothing to convert: the data is copied; the user's file stays where it is.
  const std::string same = dir / "same.wav";
  ASSERT_TRUE(ConvertWaveFile(in, same, 44, 52, Fmt(1, 32, 1, 8000), Fmt(1, 32, 1, 8000), false));
  EXPECT_EQ(ReadBytes(in), before);
  EXPECT_EQ(ReadBytes(same), before);
  // No temporary files are left behind.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.Path())) files += e.is_regular_file();
  // The three are user.wav, out.wav and same.wav.
  EXPECT_EQ(files, 3);
}

TEST(SampleConvert, ConvertWaveFileMonoToStereoAndRate) {
  TTempDir dir;
  ScopedHeadlessUi ui;
  auto mono = Sine16(22050, 1, 441, 22050);
  const std::string in = dir / "m.wav", out = dir / "s.wav";
  WriteBytes(in, PcmWave16(mono, 1, 22050));
  // One second of mono is 22050 samples, or 44100 bytes. Channels and rate both double, so the
  // result should hold about 44100 frames of 4 bytes.
  ASSERT_TRUE(ConvertWaveFile(in, out, 44, 44 + 44100, Fmt(1, 16, 1, 22050), Fmt(1, 16, 2, 44100), false));
  auto b = ReadBytes(out);
  TMemoryStream s;
  s.WriteBuffer(b.data(), b.size());
  TWaveReadResult r = ReadWaveChunks(s);
  ASSERT_TRUE(r.Error.empty()) << r.Error;
  EXPECT_EQ(r.Format().Channels, 2);
  EXPECT_EQ(r.Format().SamplesPerSec, 44100u);
  EXPECT_NEAR(r.PlayableDataBytes() / 4.0, 44100, 2);
}
