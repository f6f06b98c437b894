// A project body read through the inflating stream: the same bytes whether the
// body is held whole from the first pass or inflated again as it is read, also
// when the reader steps back; damaged and cut bodies are refused up front.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "sequencer/ProjectInflateStream.h"
#include "support/ProjectLikeBytes.h"

namespace {

// The compressed body after a 17-byte head, as in a project file.
std::vector<uint8_t> FileOf(const std::vector<uint8_t>& body, uLongf* packed) {
  std::vector<uint8_t> z(compressBound(body.size()));
  *packed = z.size();
  EXPECT_EQ(compress(z.data(), packed, body.data(), body.size()), Z_OK);
  std::vector<uint8_t> file(17, 0xAB);
  file.insert(file.end(), z.begin(), z.begin() + static_cast<std::ptrdiff_t>(*packed));
  return file;
}

}  // namespace

TEST(ProjectInflateStream, HeldWholeOrInflatedAgainGivesTheSameBytes) {
  const std::vector<uint8_t> body = ProjectLikeBytes(1'500'000);
  uLongf packed = 0;
  TMemoryStream file(FileOf(body, &packed));
  for (const size_t keepWhole : {TProjectInflateStream::kKeepWhole, size_t{100'000}}) {
    SCOPED_TRACE(keepWhole);
    TProjectInflateStream s(file, 17, static_cast<int64_t>(packed), keepWhole);
    EXPECT_EQ(s.HeldWhole(), keepWhole > body.size());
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
    EXPECT_EQ(got, body);
    s.SetPosition(3);  // far behind the kept stretch: starts over
    uint8_t four[4];
    ASSERT_EQ(s.Read(four, 4), 4u);
    EXPECT_EQ(std::vector<uint8_t>(four, four + 4), std::vector<uint8_t>(body.begin() + 3, body.begin() + 7));
    s.SetPosition(s.GetSize());
    EXPECT_EQ(s.Read(four, 4), 0u);
  }
}

TEST(ProjectInflateStream, DamagedOrCutBodiesAreRefusedBeforeAnyRead) {
  const std::vector<uint8_t> body = ProjectLikeBytes(300'000);
  uLongf packed = 0;
  const std::vector<uint8_t> good = FileOf(body, &packed);
  struct Row {
    const char* what;
    size_t flipAt;  // 0: none
    int64_t length;
  };
  const Row rows[] = {
      {"a flipped byte", 17 + packed / 2, static_cast<int64_t>(packed)},
      {"cut short", 0, static_cast<int64_t>(packed) - 40},
      {"the head only", 0, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<uint8_t> bytes = good;
    if (r.flipAt) bytes[r.flipAt] ^= 0x5A;
    TMemoryStream file(bytes);
    for (const size_t keepWhole : {TProjectInflateStream::kKeepWhole, size_t{100'000}})
      EXPECT_THROW(TProjectInflateStream(file, 17, r.length, keepWhole), EStreamError);
  }
}

// A body far longer than the second pass may run ahead: a reader that stops
// half-way, or steps back to the start, is neither kept waiting nor handed
// wrong bytes.
TEST(ProjectInflateStream, AReaderThatStopsOrStartsOverLeavesNoPassBehind) {
  const std::vector<uint8_t> body = ProjectLikeBytes(5'000'000);
  uLongf packed = 0;
  TMemoryStream file(FileOf(body, &packed));
  for (int stopAfter : {0, 1, 3}) {
    SCOPED_TRACE(stopAfter);
    TProjectInflateStream s(file, 17, static_cast<int64_t>(packed), 100'000);
    ASSERT_FALSE(s.HeldWhole());
    std::vector<uint8_t> got(4096);
    for (int round = 0; round < stopAfter; ++round) {
      const int64_t at = round % 2 ? 4'000'000 : 7;
      s.SetPosition(at);
      ASSERT_EQ(s.Read(got.data(), got.size()), got.size());
      EXPECT_TRUE(std::equal(got.begin(), got.end(), body.begin() + at)) << round;
    }
  }
}
