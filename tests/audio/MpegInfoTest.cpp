/*
 * Checks the MPEG header decoder against a table of header words, and the file-level reader and
 * decoder against the command-line tools mp3info and mpg123 on freshly encoded files. The encoded
 * files are read once plain and once behind a large ID3v2 tag, and both readings must give the
 * same fields and samples. Two further tests use a tag that claims far more data than the stream
 * has, and a stored file whose frames hold no samples.
 */
#include "audio/MpegInfo.h"

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "audio/AudioStreams.h"

using namespace audiotest;

TEST(MpegInfo, HeaderTable) {
  struct TCase {
    uint32_t Header;
    bool Valid;
    int Version, Layer, Rate, BitRate, Mode, Length;
  } cases[] = {
      {0xFFFB9064, true, 1, 3, 44100, 128, 1, 417},
      {0xFFFB9264, true, 1, 3, 44100, 128, 1, 418},  // padding
      {0xFFF38064, true, 2, 3, 22050, 64, 1, 208},
      {0xFFFFC400, true, 1, 1, 48000, 384, 0, 384},
      {0xFFE38064, true, 3, 3, 11025, 64, 1, 417},
      {0xFFEB9064, false, 0, 0, 0, 0, 1, 0},          // reserved version
      {0xFFF99064, false, 1, 0, 44100, 0, 1, 0},      // reserved layer
      {0xFFFBF064, false, 1, 3, 44100, 0, 1, 0},      // bit rate index 15
      {0xFFDB9064, false, 0, 0, 0, 0, 0, 0},          // no sync
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Header));
    TMpegFrame f;
    EXPECT_EQ(DecodeMpegHeader(c.Header, f), c.Valid);
    // For a refused header only the return value is checked; the other columns of those rows
    // aren't compared.
    if (!c.Valid) continue;
    EXPECT_EQ(f.Version, c.Version);
    EXPECT_EQ(f.Layer, c.Layer);
    EXPECT_EQ(f.SampleRate, c.Rate);
    EXPECT_EQ(f.BitRate, c.BitRate);
    EXPECT_EQ(f.ChannelMode, c.Mode);
    EXPECT_EQ(f.FrameLength, c.Length);
  }
  // 80 is the last number the table covers and 81 the first beyond it.
  EXPECT_EQ(GenreName(80), "Unknown");
  EXPECT_EQ(GenreName(81), "Invalid Genre Number");
  EXPECT_EQ(GenreName(17), "Rock");
}

namespace {
// A 64 KB ID3v2 tag (with a cover-like body full of false frame syncs) in front of an MP3.
std::vector<uint8_t> WithId3v2(const std::vector<uint8_t>& mp3, uint32_t bodySize) {
  std::vector<uint8_t> b = {'I', 'D', '3', 3, 0, 0};
  // ID3v2 stores its size with seven bits per byte, high part first, so no size byte can look like
  // a frame sync. 65536 becomes 0, 4, 0, 0.
  b.push_back(static_cast<uint8_t>((bodySize >> 21) & 0x7F));
  b.push_back(static_cast<uint8_t>((bodySize >> 14) & 0x7F));
  b.push_back(static_cast<uint8_t>((bodySize >> 7) & 0x7F));
  b.push_back(static_cast<uint8_t>(bodySize & 0x7F));
  // Every seventh byte is 0xFF and the next lies between 0xE0 and 0xEC, which together look like
  // the eleven sync bits. A reader that scans the tag instead of skipping it would stop at one of
  // them.
  for (uint32_t i = 0; i < bodySize; ++i) b.push_back(i % 7 == 0 ? 0xFF : static_cast<uint8_t>(0xE0 + i % 13));
  b.insert(b.end(), mp3.begin(), mp3.end());
  return b;
}
}  // namespace

// Fields equal mp3info's on lame-made files, also behind a 64 KB ID3v2 tag.
TEST(MpegInfo, FieldsMatchMp3InfoAlsoBehindALargeId3v2Tag) {
  for (const char* t : {"sox", "lame", "mp3info", "mpg123"}) REQUIRE_TOOL(t);
  TTempDir dir;
  struct TCase {
    const char* Name;
    const char* SoxArgs;
    const char* LameArgs;
  } cases[] = {
      {"stereo 128", "-r 44100 -c 2", "-b 128 --tt Title1 --ta Artist1 --tl Album1 --ty 2001 --tg Rock"},
      {"mono 64 at 22050", "-r 22050 -c 1", "-b 64 -m m --tt Short"},
      {"48000 at 192", "-r 48000 -c 2", "-b 192 --tg Jazz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string wav = dir / "s.wav", mp3 = dir / "s.mp3", tagged = dir / "tagged.mp3";
    int st = 0;
    Shell(std::string("sox -n ") + c.SoxArgs + " -b 16 '" + wav + "' synth 1 sine 1000 gain -6", &st);
    ASSERT_EQ(st, 0);
    // The encoder writes only the ID3v1 tag at the end, so the sole ID3v2 tag is the one WithId3v2
    // puts in front.
    Shell(std::string("lame --quiet --id3v1-only ") + c.LameArgs + " '" + wav + "' '" + mp3 + "'", &st);
    ASSERT_EQ(st, 0);
    WriteBytes(tagged, WithId3v2(ReadBytes(mp3), 65536));
    // mp3info reads the untagged file; ours must give the same on both.
    const std::string fields = Shell("mp3info -p '%v|%L|%r|%Q|%o|%t|%a|%l|%y|%g' '" + mp3 + "'");
    for (const std::string& file : {mp3, tagged}) {
      SCOPED_TRACE(file);
      TMp3FileInfo info;
      bool found = false;
      ASSERT_TRUE(ReadMp3FileInfo(file, found, info));
      ASSERT_TRUE(found);
      // Without "|Variable|" in the text, find returns npos and substr gives back the whole
      // string, so the two are equal and the number is used. Otherwise the prefix is shorter and
      // the word "Variable" is expected.
      const std::string rate = fields.substr(0, fields.find("|Variable|")) == fields ? std::to_string(info.Frame.BitRate) : "Variable";
      static const char* kModes[] = {"stereo", "joint stereo", "dual channel", "mono"};
      static const char* kLayers[] = {"", "I", "II", "III"};
      char version[16];
      // Prints six decimals, such as 1.000000, to match mp3info's text; version 3 in the frame
      // stands for MPEG 2.5.
      std::snprintf(version, sizeof version, "%f", info.Frame.Version == 1 ? 1.0 : info.Frame.Version == 2 ? 2.0 : 2.5);
      const std::string mine = std::string(version) + "|" + kLayers[info.Frame.Layer] + "|" +
                               rate + "|" + std::to_string(info.Frame.SampleRate) + "|" +
                               kModes[info.Frame.ChannelMode] + "|" + info.Title + "|" + info.Artist + "|" +
                               info.Album + "|" + std::string(info.Year.c_str()) + "|" +
                               (info.HasTag ? GenreName(info.Genre) : "");
      // mp3info names a missing tag's genre differently; compare the fields both have.
      EXPECT_EQ(mine.substr(0, mine.rfind('|')), fields.substr(0, fields.rfind('|')));
      // From 81 on GenreName returns an error text, which has no counterpart to compare with.
      if (info.HasTag && info.Genre <= 80) {
        EXPECT_EQ(GenreName(info.Genre), fields.substr(fields.rfind('|') + 1));
      }
      // The decoder opens it and gives mpg123's samples.
      TMP3File s;
      ASSERT_GT(s.Open(file), 0);
      const auto expected = Shell("mpg123 -q -s '" + file + "'");
      std::string got;
      std::vector<int16_t> buf(4096);
      // Read returns a number of 16-bit samples, hence two bytes for each; zero or a negative
      // value ends the loop.
      for (int32_t n; (n = s.Read(buf.data(), 4096)) > 0;) got.append(reinterpret_cast<char*>(buf.data()), static_cast<size_t>(n) * 2);
      // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not the raw
      // samples.
      EXPECT_TRUE(got == expected) << got.size() << " vs " << expected.size();
    }
  }
}

TEST(MpegInfo, HostileId3v2SizeIsBounded) {
  TMemoryStream s;
  // The four size bytes claim 0x0FFFFFFF bytes, about 268 million, in a stream of 400. The filler
  // of 0xFF has sync bits everywhere but the refused bit rate index 15, so no frame may be found.
  std::vector<uint8_t> b = {'I', 'D', '3', 3, 0, 0x10, 0x7F, 0x7F, 0x7F, 0x7F};
  b.resize(400, 0xFF);
  s.WriteBuffer(b.data(), b.size());
  TMp3FileInfo info;
  // Starts as true so the check below proves that the call resets it.
  bool found = true;
  EXPECT_FALSE(ReadMp3Info(s, found, info));
  EXPECT_FALSE(found);
}

// Found by fuzzing: headers that open the reader but decode to no samples.
TEST(MpegInfo, FramesWithoutSamplesReadNothing) {
  InitCodecLibraries();
  TMP3File s;
  ASSERT_GT(s.Open(std::string(ZARVO_TEST_DATA) + "/fuzz/mp3-frames-without-samples.mp3"), 0);
  int16_t buf[4096];
  int64_t total = 0;
  // Later reads must give nothing either, not just the first.
  for (int i = 0; i < 10; ++i) total += s.Read(buf, 4096);
  EXPECT_EQ(total, 0);
}
