/*
 * Builds wave files byte by byte in memory and checks what the chunk reader makes of them.
 * Well-formed input covers format helpers, the written header, sampler loops and the chunks
 * carried over to a new file. A table of damaged files then checks that a file can open yet still
 * report an error, and that sizes declared in a file never decide how much is kept. Chunk bodies
 * come from small helpers that can declare one size and supply another.
 */
#include "audio/WaveFormat.h"

#include <gtest/gtest.h>

#include "AudioTestSupport.h"

using namespace audiotest;

namespace {

// An empty vector is not written at all, since its data pointer may be null.
TWaveReadResult ReadBytesAsWave(const std::vector<uint8_t>& bytes) {
  TMemoryStream s;
  if (!bytes.empty()) s.WriteBuffer(bytes.data(), bytes.size());
  return ReadWaveChunks(s);
}

// Builds nine 32-bit words, then six words per loop, then filler. The declared loop count is
// separate from the loops really written, so a body can claim more than it holds. Two loops
// without extra give 36 + 2 * 24 = 84 bytes.
std::vector<uint8_t> SmplBody(uint32_t unity, uint32_t loopsDeclared, int loopsPresent, size_t extra = 0) {
  std::vector<uint8_t> b;
  for (int i = 0; i < 9; ++i) {
    uint32_t v = 0;
    if (i == 3) v = unity;
    if (i == 7) v = loopsDeclared;
    if (i == 8) v = static_cast<uint32_t>(extra);
    Put32(b, v);
  }
  // The third and fourth words are the loop's start and end: loop 0 runs from 100 to 200, loop 1
  // from 200 to 400.
  for (int l = 0; l < loopsPresent; ++l)
    for (uint32_t v : {static_cast<uint32_t>(l), 0u, 100u * (l + 1), 200u * (l + 1), 0u, 0u}) Put32(b, v);
  b.insert(b.end(), extra, 0xEE);
  return b;
}

}  // namespace

TEST(WaveFormat, FormatHelpers) {
  TWaveFormatEx f;
  MakeWaveFormat(3, 2, 44100, 24, f);
  // Tag 3 was asked for, but at 24 bits the result is 1; only the 32-bit call below keeps 3.
  EXPECT_EQ(f.FormatTag, 1);
  MakeWaveFormat(3, 2, 44100, 32, f);
  EXPECT_EQ(f.FormatTag, 3);
  // Two channels of 4 bytes make a frame of 8, and 44100 * 8 = 352800 bytes per second.
  EXPECT_EQ(f.BlockAlign, 8);
  EXPECT_EQ(f.AvgBytesPerSec, 352800u);
  TWaveFormatEx g = f;
  // Block align and extra size do not count in the comparison; the channel count does.
  g.BlockAlign = 1;
  g.ExtraSize = 22;
  EXPECT_TRUE(SameWaveFormat(f, g));
  g.Channels = 1;
  EXPECT_FALSE(SameWaveFormat(f, g));
  MakePCMWaveFormat(2, 44100, 16, f);
  EXPECT_EQ(FormatDescription(f), "16 bit stereo @ 44100 hz");
  // A depth outside the usual ones, here 12, comes out as 4 bytes.
  for (auto [bits, bytes] : std::vector<std::pair<int, int>>{{8, 1}, {16, 2}, {24, 3}, {32, 4}, {64, 8}, {12, 4}})
    EXPECT_EQ(BytesPerSample(bits), bytes) << bits;
}

TEST(WaveFormat, HeaderIsCanonical) {
  TWaveFormatEx f;
  MakePCMWaveFormat(2, 48000, 24, f);
  TMemoryStream s;
  WriteWaveHeader(s, f, 600);
  // 12 bytes of RIFF head, 8 + 16 for the format chunk and 8 for the data chunk's head make 44.
  // The 600 data bytes are declared but not written.
  ASSERT_EQ(s.GetSize(), 44);
  s.SetPosition(0);
  TWaveReadResult r = ReadWaveChunks(s);
  EXPECT_TRUE(r.Error.empty()) << r.Error;  // the data chunk runs past the end: trimmed, not refused
  EXPECT_EQ(r.Format().SamplesPerSec, 48000u);
  EXPECT_EQ(r.PlayableDataBytes(), 0u);
}

TEST(WaveFormat, ReadsChunksSamplerFactAndIdsInAnyCase) {
  std::vector<uint8_t> c;
  PutChunk(c, "FmT ", FmtBody(1, 1, 22050, 16));
  // Two bytes cannot fill the 32-bit fact value, so it reads as 0 and not as 7.
  PutChunk(c, "fact", {7, 0});
  // Taken as a chunk head, these zeros would swallow the next id as a size. The reader has to find
  // "LIST" behind them, and the filler must not show up in the count of five chunks.
  c.insert(c.end(), 4, 0);  // filler between chunks
  PutChunk(c, "LIST", {'I', 'N', 'F', 'O', 'x'});  // odd: padded
  PutChunk(c, "smpl", SmplBody(64, 2, 2));
  PutChunk(c, "data", std::vector<uint8_t>(10, 1));
  TWaveReadResult r = ReadBytesAsWave(Riff(c));
  ASSERT_TRUE(r.Opened);
  EXPECT_TRUE(r.Error.empty()) << r.Error;
  EXPECT_EQ(r.Format().SamplesPerSec, 22050u);
  EXPECT_EQ(r.FactValue, 0u);
  EXPECT_TRUE(r.HasSampler);
  EXPECT_EQ(r.Sampler.MidiUnityNote, 64u);
  ASSERT_EQ(r.Loops.size(), 2u);
  EXPECT_EQ(r.Loops[1].Start, 200u);
  ASSERT_NE(r.FindDataChunk(), nullptr);
  EXPECT_EQ(r.PlayableDataBytes(), 10u);
  EXPECT_EQ(r.Chunks.size(), 5u);
}

// Hostile files: each gives a clear result and never reads or allocates past the file.
TEST(WaveFormat, HostileFilesGiveClearResults) {
  // Opened and Error are separate results: a RIFF/WAVE file with a bad format still opens but
  // carries an error. DataBytes is compared only when there is no error.
  struct TCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    bool Opened;
    const char* Error;  // substring; "" = playable
    uint32_t DataBytes;
  };
  auto fmt = FmtBody(1, 2, 44100, 16);
  std::vector<TCase> cases;
  {
    std::vector<uint8_t> c;
    PutChunk(c, "fmt ", fmt);
    PutChunk(c, "data", std::vector<uint8_t>(40, 0));
    auto full = Riff(c);
    // The format body starts at byte 20 and the samples at 44. Cuts at 20 and 30 therefore leave
    // the format short, 44 leaves a data chunk without samples, and 60 leaves 60 - 44 = 16 bytes.
    const struct {
      size_t Cut;
      bool Opened;
      const char* Error;
      uint32_t DataBytes;
    } cuts[] = {{3, false, "not a RIFF", 0},       {8, false, "not a WAVE", 0}, {11, false, "not a WAVE", 0},
                {20, true, "short \"fmt \"", 0}, {30, true, "short \"fmt \"", 0}, {44, true, "", 0},
                {60, true, "", 16}};
    for (const auto& k : cuts)
      cases.push_back({"truncated", std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(k.Cut)),
                       k.Opened, k.Error, k.DataBytes});
  }
  {
    // An odd chunk without the pad byte a writer should have left; then data.
    std::vector<uint8_t> c;
    PutChunk(c, "fmt ", fmt);
    // The next id starts at an odd offset here. A reader that skips a pad byte blindly would land
    // on "ata" and lose the data chunk.
    PutChunk(c, "junk", {1, 2, 3}, false);
    PutChunk(c, "data", std::vector<uint8_t>(8, 0));
    cases.push_back({"odd chunk without pad", Riff(c), true, "", 8});
    std::vector<uint8_t> d;
    PutChunk(d, "fmt ", fmt);
    PutChunk(d, "junk", {1, 2, 3});
    PutChunk(d, "data", std::vector<uint8_t>(8, 0));
    cases.push_back({"odd chunk with pad", Riff(d), true, "", 8});
  }
  {
    std::vector<uint8_t> big = fmt;
    // 16 format bytes, the 2-byte size field and 182 extra bytes make the 200 of the resize below.
    Put16(big, 182);  // extra size beyond the format area
    big.resize(200, 0x55);
    std::vector<uint8_t> c;
    PutChunk(c, "fmt ", big);
    PutChunk(c, "data", std::vector<uint8_t>(8, 0));
    cases.push_back({"200-byte fmt", Riff(c), true, "", 8});
  }
  {
    std::vector<uint8_t> c;
    PutChunk(c, "fmt ", fmt);
    // A million loops are declared and one is present, so the loop list must follow the bytes, not
    // the count.
    PutChunk(c, "smpl", SmplBody(60, 1000000, 1));
    PutChunk(c, "data", std::vector<uint8_t>(8, 0));
    cases.push_back({"a million loops", Riff(c), true, "", 8});
  }
  {
    std::vector<uint8_t> c;
    PutChunk(c, "fmt ", fmt);
    // Ten bytes are present whatever the head claims. Frames are 4 bytes, so the 2 left over are
    // dropped and 8 are playable.
    PutChunk(c, "data", std::vector<uint8_t>(10, 0), true, 0x7FFFFFF0);
    cases.push_back({"data past the end", Riff(c), true, "", 8});
  }
  {
    std::vector<uint8_t> c;
    PutChunk(c, "fmt ", fmt);
    PutChunk(c, "LIST", std::vector<uint8_t>(4, 0));
    cases.push_back({"no data", Riff(c), true, "no \"data\"", 0});
  }
  {
    std::vector<uint8_t> c;
    // Zero channels or a zero rate would give divisors of 0 later on, so both must end in an error
    // even though data is present.
    PutChunk(c, "fmt ", FmtBody(1, 0, 44100, 16));
    PutChunk(c, "data", std::vector<uint8_t>(8, 0));
    cases.push_back({"0 channels", Riff(c), true, "0 channels", 0});
    std::vector<uint8_t> d;
    PutChunk(d, "fmt ", FmtBody(1, 2, 0, 16));
    PutChunk(d, "data", std::vector<uint8_t>(8, 0));
    cases.push_back({"0 rate", Riff(d), true, "0 bytes per second", 0});
  }
  {
    std::vector<uint8_t> c;
    PutChunk(c, "fmt ", fmt);
    // Added to a file position in 32 bits, this size would wrap round and point backwards. The
    // chunk must instead end the search, with no data found.
    PutChunk(c, "LIST", std::vector<uint8_t>(4, 0), true, 0xFFFFFFF0u);
    cases.push_back({"huge foreign chunk", Riff(c), true, "no \"data\"", 0});
  }
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.Name);
    TWaveReadResult r = ReadBytesAsWave(tc.Bytes);
    EXPECT_EQ(r.Opened, tc.Opened);
    if (std::string(tc.Error).empty()) {
      EXPECT_TRUE(r.Error.empty()) << r.Error;
    }
    else EXPECT_NE(r.Error.find(tc.Error), std::string::npos) << r.Error;
    if (r.Error.empty() && r.Opened) {
      EXPECT_EQ(r.PlayableDataBytes(), tc.DataBytes);
    }
    // These limits hold for failed reads too, so they stand outside the checks on Error.
    EXPECT_LE(r.Format().ExtraSize, kMaxFormatExtraSize);
    EXPECT_LE(r.Loops.size(), 1u);
    for (const auto& c : r.Chunks) EXPECT_LE(c.Data.size(), tc.Bytes.size());
  }
}

TEST(WaveFormat, SamplerExtraDataIsSkipped) {
  std::vector<uint8_t> c;
  PutChunk(c, "fmt ", FmtBody(1, 1, 8000, 8));
  // Twelve bytes follow the one loop. They must neither become loops nor hide the data chunk
  // behind them.
  PutChunk(c, "smpl", SmplBody(61, 1, 1, 12));
  PutChunk(c, "data", std::vector<uint8_t>(4, 0x80));
  TWaveReadResult r = ReadBytesAsWave(Riff(c));
  ASSERT_TRUE(r.Error.empty()) << r.Error;
  EXPECT_EQ(r.Loops.size(), 1u);
  EXPECT_EQ(r.PlayableDataBytes(), 4u);
}

TEST(WaveFormat, ExtraChunksCarryListButNotCoreChunks) {
  std::vector<uint8_t> c;
  PutChunk(c, "fmt ", FmtBody(1, 1, 8000, 8));
  // The body is 4 + 4 + 4 + 3 = 15 bytes, an odd size that forces a pad byte when it is written
  // out again.
  PutChunk(c, "LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 3, 0, 0, 0, 'a', 'b', 0});
  PutChunk(c, "PEAK", {1, 2, 3, 4});
  PutChunk(c, "fact", {1, 0, 0, 0});
  PutChunk(c, "data", std::vector<uint8_t>(4, 0x80));
  TWaveReadResult r = ReadBytesAsWave(Riff(c));
  TMemoryStream out;
  // Of the five chunks only LIST is written: an 8-byte head and 16 bytes of padded body. PEAK and
  // fact are left out along with the format and the data.
  WriteExtraChunks(r.Chunks, out);
  out.SetPosition(0);
  std::vector<uint8_t> b(static_cast<size_t>(out.GetSize()));
  out.ReadBuffer(b.data(), b.size());
  ASSERT_EQ(b.size(), 8u + 16u);  // 15-byte body and its pad
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "LIST");
  EXPECT_EQ(b[4], 15);
  EXPECT_EQ(b.back(), 0);
}
