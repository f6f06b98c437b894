/*
 * Checks the compression code against zlib and libdeflate themselves: what the engine packs must
 * inflate with zlib's own calls, and what zlib packs must inflate with the engine's.
 * CompressBuffer and DecompressBuffer work on growing vectors and report failures to the user,
 * while DeflateWhole and InflateWhole handle a complete body in memory and answer with a size or
 * an error value. Sizes are held against a reference made in the same test, so the limits follow
 * the data. The last test covers the texts for multimedia and DirectSound error codes.
 */
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/UiServices.h"
#include "engine/MMErrors.h"
#include "engine/WholeDeflate.h"
#include "engine/ZlibWrappers.h"
#include "support/ProjectLikeBytes.h"

namespace {

TEST(ZlibWrappers, CompressMatchesZlibLevel3) {
  ScopedHeadlessUi ui;
  const auto data = ProjectLikeBytes(200000);
  std::vector<uint8_t> dest;
  size_t destLength = 0;
  ASSERT_EQ(CompressBuffer(data.data(), data.size(), dest, 3, destLength), Z_OK);
  // The vector keeps the room it was given; the stream itself is only the first destLength bytes,
  // which is why the calls below pass destLength and not dest.size().
  EXPECT_EQ(dest.size(), 220160u);
  std::vector<uint8_t> ref(compressBound(data.size()));
  uLongf refLength = ref.size();
  ASSERT_EQ(compress2(ref.data(), &refLength, data.data(), data.size(), 3), Z_OK);
  ASSERT_EQ(destLength, refLength);
  EXPECT_EQ(0, std::memcmp(dest.data(), ref.data(), refLength));

  std::vector<uint8_t> back;
  size_t backLength = 0;
  ASSERT_EQ(DecompressBuffer(dest.data(), destLength, back, backLength), Z_OK);
  EXPECT_EQ(back, data);
  // Success is silent: a dialog or message here would mean that a good round trip was reported as
  // a failure.
  EXPECT_EQ(ui->Calls().size(), 0u);
}

// The project body's stream: one zlib stream that zlib inflates to the body,
// about as small as zlib's level 3 makes it.
TEST(WholeDeflate, IsAZlibStreamAboutAsSmallAsZlibsLevel3) {
  for (const size_t size : {size_t{0}, size_t{70000}, size_t{3} << 20}) {
    SCOPED_TRACE(size);
    const auto body = ProjectLikeBytes(size);
    const TDeflated z = DeflateWhole(body.data(), body.size(), kProjectBodyLevel);
    const std::vector<uint8_t> packed(z.Data(), z.Data() + z.Size);
    // The spare byte keeps the buffer from being empty for size 0. It also lets a stream that
    // inflates one byte too long show up as a wrong length.
    std::vector<uint8_t> back(body.size() + 1);
    uLongf backLength = back.size();
    ASSERT_EQ(uncompress(back.data(), &backLength, packed.data(), packed.size()), Z_OK);
    back.resize(backLength);
    EXPECT_TRUE(back == body);
    std::vector<uint8_t> ref(compressBound(body.size()));
    uLongf refLength = ref.size();
    ASSERT_EQ(compress2(ref.data(), &refLength, body.data(), body.size(), 3), Z_OK);
    // Allows a tenth more plus 16 bytes: a reference of 1000 bytes permits 1116. The fixed part
    // matters for the empty body, where a tenth of a few bytes rounds down to 0.
    EXPECT_LE(packed.size(), refLength + refLength / 10 + 16);
  }
}

// A large buffer is compressed in pieces joined into one stream: zlib's own
// inflate reads it whole, whatever blocks each piece ended with (stored ones
// for noise, fixed or dynamic ones for the rest), and it is about as small as
// one piece made it.
TEST(WholeDeflate, PiecesJoinIntoOneZlibStream) {
  // Enough for several pieces, with an uneven remainder so that the length is not a multiple of
  // the minimum piece.
  const size_t n = kDeflatePieceMin * 3 + 12345;
  const auto project = ProjectLikeBytes(n);
  // The mixed buffer is filled by quarters: project bytes, noise, zeros, noise. Any bytes left
  // after four full quarters are project bytes again.
  std::vector<uint8_t> noise(n), mixed(n), runs(n, 0);
  uint32_t x = 7;
  // A generator with a fixed start value, so each run compresses the same noise. The top 8 bits
  // are used because the low bits of such a generator repeat in short cycles.
  for (uint8_t& b : noise) b = static_cast<uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
  // Each piece a different kind, so pieces end on different kinds of block.
  for (size_t i = 0; i < n; ++i) mixed[i] = (i / (n / 4)) % 2 ? noise[i] : (i / (n / 4)) == 2 ? 0 : project[i];
  // One byte in each 4096 is set to its block number, cut to 8 bits: offset 8192 gets 2. The rest
  // stays zero, which makes long runs with small breaks.
  for (size_t i = 0; i < n; i += 4096) runs[i] = static_cast<uint8_t>(i >> 12);
  const struct {
    const char* Name;
    const std::vector<uint8_t>* Data;
  } cases[] = {{"project", &project}, {"noise", &noise}, {"mixed", &mixed}, {"runs", &runs}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<uint8_t>& body = *c.Data;
    const TDeflated z = DeflateWhole(body.data(), body.size(), kProjectBodyLevel);
    std::vector<uint8_t> back(body.size() + 1);
    uLongf backLength = back.size();
    ASSERT_EQ(uncompress(back.data(), &backLength, z.Data(), z.Size), Z_OK);
    back.resize(backLength);
    EXPECT_TRUE(back == body);
    std::vector<uint8_t> again(body.size());
    // The output buffer is exactly as large as the body, so this also shows that InflateWhole
    // needs no spare room.
    EXPECT_EQ(InflateWhole(z.Data(), z.Size, again.data(), again.size()), static_cast<int64_t>(body.size()));
    EXPECT_TRUE(again == body);
    // Against the whole in one call (the pieces lose their shared history).
    std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> one(
        libdeflate_alloc_compressor(kProjectBodyLevel), libdeflate_free_compressor);
    std::vector<uint8_t> ref(libdeflate_zlib_compress_bound(one.get(), body.size()));
    const size_t refLength = libdeflate_zlib_compress(one.get(), body.data(), body.size(), ref.data(), ref.size());
    // Allows one percent plus 64 bytes over the single call: a reference of 10000 bytes permits
    // 10164.
    EXPECT_LE(z.Size, refLength + refLength / 100 + 64);
  }
}

// Any zlib stream inflates whole; one that does not fit, or is damaged, says so.
TEST(WholeDeflate, InflateTakesAnyZlibStream) {
  const auto body = ProjectLikeBytes(200000);
  // Level 0 stores the data uncompressed, and 1 and 9 are zlib's fastest and strongest settings,
  // so the streams differ widely in form.
  for (const int level : {0, 1, 9}) {
    std::vector<uint8_t> packed(compressBound(body.size()));
    uLongf packedLength = packed.size();
    ASSERT_EQ(compress2(packed.data(), &packedLength, body.data(), body.size(), level), Z_OK);
    std::vector<uint8_t> out(body.size());
    ASSERT_EQ(InflateWhole(packed.data(), packedLength, out.data(), out.size()), static_cast<int64_t>(body.size()))
        << level;
    EXPECT_TRUE(out == body) << level;
    // One byte too little room must be reported as such and not as damage, so that a caller can
    // tell a small buffer from a bad stream. Half a stream, below, counts as damaged.
    EXPECT_EQ(InflateWhole(packed.data(), packedLength, out.data(), out.size() - 1), kInflateTooLarge) << level;
    EXPECT_EQ(InflateWhole(packed.data(), packedLength / 2, out.data(), out.size()), kInflateDamaged) << level;
  }
}

TEST(ZlibWrappers, DecompressesBeyondHundredToOne) {
  ScopedHeadlessUi ui;
  // The first guess is a little over a hundred times the packed size, so the data below, packed
  // more than 1000 to 1, cannot fit and the buffer has to grow.
  EXPECT_EQ(DecompressInitialSize(1000), 102400u);
  const std::vector<uint8_t> silence(4 * 1024 * 1024, 0);
  std::vector<uint8_t> packed(compressBound(silence.size()));
  uLongf packedSize = packed.size();
  ASSERT_EQ(compress2(packed.data(), &packedSize, silence.data(), silence.size(), 9), Z_OK);
  const size_t packedLength = packedSize;
  // Confirms that the test data really goes far beyond the first guess; otherwise the growing
  // would not be exercised.
  ASSERT_GT(silence.size() / packedLength, 1000u);
  std::vector<uint8_t> back;
  size_t backLength = 0;
  ASSERT_EQ(DecompressBuffer(packed.data(), packedLength, back, backLength), Z_OK);
  EXPECT_EQ(backLength, silence.size());
  EXPECT_EQ(back, silence);

  // Past the limit: a clear error, nothing returned.
  EXPECT_EQ(DecompressBuffer(packed.data(), packedLength, back, backLength, 1 << 20), Z_MEM_ERROR);
  // The vector still held 4194304 bytes from the call before, so finding it empty shows that a
  // failure clears it. The limit of 1048576 is a quarter of what the data needs.
  EXPECT_TRUE(back.empty());
  ASSERT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 1u);
  EXPECT_NE(ui->Texts(HeadlessUiServices::TCallKind::Error)[0].find("uncompress() failed"), std::string::npos);
}

TEST(ZlibWrappers, CorruptAndTruncatedInputReportErrors) {
  ScopedHeadlessUi ui;
  const auto data = ProjectLikeBytes(5000);
  std::vector<uint8_t> packed;
  size_t packedLength = 0;
  CompressBuffer(data.data(), data.size(), packed, 3, packedLength);
  std::vector<uint8_t> back;
  // Starts at a value other than 0, so the 0 expected below must have been written by the failed
  // call.
  size_t backLength = 7;
  EXPECT_EQ(DecompressBuffer(packed.data(), packedLength / 2, back, backLength), Z_BUF_ERROR);
  EXPECT_EQ(backLength, 0u);
  // A zlib header has 8 in the low four bits of its first byte; here they hold 1, so the data is
  // refused at the start.
  const uint8_t garbage[] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(DecompressBuffer(garbage, sizeof garbage, back, backLength), Z_DATA_ERROR);
  // One message for each failure, in order, with zlib's own numbers: -5 for the cut stream and -3
  // for the garbage.
  const auto errors = ui->Texts(HeadlessUiServices::TCallKind::Error);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "uncompress() failed with error -5");
  EXPECT_EQ(errors[1], "uncompress() failed with error -3");
}

TEST(MMErrors, Texts) {
  EXPECT_EQ(DirectSoundErrorText(0x88780096u), "Buffer lost");
  // A code that is not in the table gets a fixed text instead of an empty one.
  EXPECT_EQ(DirectSoundErrorText(0x12345u), "UnKnown");
  // Two different codes share this text, so it cannot be turned back into a code.
  EXPECT_EQ(MMErrorText(33), "Still something playing ...");
  EXPECT_EQ(MMErrorText(65), "Still something playing ...");
  EXPECT_EQ(MMErrorText(-1), " <<UNRESOLVED>> Invalid parameter passed to error translation routine !");
  ScopedHeadlessUi ui;
  // The message joins the caller's label, the text for the code and a fixed piece of advice on a
  // new line.
  ReportMMError("Wave out", 4);
  EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Error)[0],
            "Wave out: Device already allocated ...\r\nPlease check the audio settings, for example, make sure your "
            "hardware supports the samplerate and bit sizes you selected.");
}

}  // namespace
