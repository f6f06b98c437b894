// A project body read through the inflating stream: any zlib stream gives the
// body's bytes, also to a reader that steps back, far back past what went back
// to the system; damaged and cut bodies are refused up front.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "sequencer/ProjectInflateStream.h"
#include "support/ProjectLikeBytes.h"

namespace {

// The body as zlib deflates it at `level`, flushed to a byte boundary every
// `flushEvery` bytes (0: never), after a 17-byte head as in a project file,
// with `tail` bytes after the stream.
std::vector<uint8_t> FileOf(const std::vector<uint8_t>& body, int level, size_t flushEvery, size_t* packed,
                            size_t tail = 0) {
  z_stream z{};
  EXPECT_EQ(deflateInit(&z, level), Z_OK);
  std::vector<uint8_t> out(deflateBound(&z, body.size()) + 64 * (body.size() / std::max<size_t>(flushEvery, 1) + 1));
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const size_t step = flushEvery ? flushEvery : body.size() + 1;
  for (size_t at = 0;; at += step) {
    const size_t n = std::min(step, body.size() - std::min(at, body.size()));
    z.next_in = const_cast<Bytef*>(body.data() + std::min(at, body.size()));
    z.avail_in = static_cast<uInt>(n);
    const bool last = at + n >= body.size();
    EXPECT_EQ(deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH), last ? Z_STREAM_END : Z_OK);
    if (last) break;
  }
  *packed = z.total_out;
  deflateEnd(&z);
  std::vector<uint8_t> file(17, 0xAB);
  file.insert(file.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(*packed));
  file.insert(file.end(), tail, 0x5C);
  return file;
}

}  // namespace

// Streams zlib itself made at other levels, in pieces flushed to byte
// boundaries (as older saves stored a large body), or followed by other bytes.
TEST(ProjectInflateStream, AnyZlibStreamGivesTheBody) {
  const std::vector<uint8_t> body = ProjectLikeBytes(1'500'000);
  struct TRow {
    int Level;
    size_t FlushEvery, Tail;
  };
  for (const TRow r : {TRow{0, 0, 0}, TRow{1, 0, 0}, TRow{9, 0, 0}, TRow{3, size_t{1} << 20, 0}, TRow{6, 0, 100}}) {
    SCOPED_TRACE(testing::Message() << "level " << r.Level << " flush " << r.FlushEvery << " tail " << r.Tail);
    size_t packed = 0;
    TMemoryStream file(FileOf(body, r.Level, r.FlushEvery, &packed, r.Tail));
    TProjectInflateStream s(file, 17, static_cast<int64_t>(packed + r.Tail));
    ASSERT_EQ(s.GetSize(), static_cast<int64_t>(body.size()));
    std::vector<uint8_t> got(body.size());
    size_t at = 0;
    for (size_t step = 1; at < got.size(); step = step * 3 % 70001 + 1) {
      // A little back now and then, as the chunk readers do.
      if (at > 16 && step % 5 == 0) {
        at -= 16;
        s.SetPosition(static_cast<int64_t>(at));
      }
      at += s.Read(got.data() + at, std::min(step, got.size() - at));
    }
    EXPECT_TRUE(got == body);
    s.SetPosition(s.GetSize());
    uint8_t four[4];
    EXPECT_EQ(s.Read(four, 4), 0u);
  }
}

// What the reader has passed goes back to the system; a reader that then
// steps back to it gets the body's bytes all the same.
TEST(ProjectInflateStream, AStepBackPastWhatWentBackReadsTheBody) {
  const std::vector<uint8_t> body = ProjectLikeBytes(5'000'000);
  size_t packed = 0;
  TMemoryStream file(FileOf(body, 3, 0, &packed));
  TProjectInflateStream s(file, 17, static_cast<int64_t>(packed));
  std::vector<uint8_t> got(body.size());
  ASSERT_EQ(s.Read(got.data(), 4'000'000), 4'000'000u);
  ASSERT_EQ(s.Read(got.data() + 4'000'000, body.size()), body.size() - 4'000'000);
  EXPECT_TRUE(got == body);
  EXPECT_GE(s.GivenBack(), 3'000'000);
  for (const int64_t at : {int64_t{7}, int64_t{2'500'000}, int64_t{4'999'000}}) {
    s.SetPosition(at);
    std::vector<uint8_t> piece(1000);
    ASSERT_EQ(s.Read(piece.data(), piece.size()), piece.size());
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), body.begin() + at)) << at;
  }
}

TEST(ProjectInflateStream, DamagedOrCutBodiesAreRefusedBeforeAnyRead) {
  const std::vector<uint8_t> body = ProjectLikeBytes(300'000);
  size_t packed = 0;
  const std::vector<uint8_t> good = FileOf(body, 3, 0, &packed);
  struct Row {
    const char* what;
    size_t flipAt;  // 0: none
    int64_t length;
  };
  const Row rows[] = {
      {"a flipped byte", 17 + packed / 2, static_cast<int64_t>(packed)},
      {"a flipped checksum", 17 + packed - 1, static_cast<int64_t>(packed)},
      {"cut short", 0, static_cast<int64_t>(packed) - 40},
      {"the head only", 0, 2},
      {"nothing", 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<uint8_t> bytes = good;
    if (r.flipAt) bytes[r.flipAt] ^= 0x5A;
    TMemoryStream file(bytes);
    EXPECT_THROW(TProjectInflateStream(file, 17, r.length), EStreamError);
  }
}
