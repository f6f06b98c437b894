/*
 * Checks two helpers of the plugin host: a block-wise stream compressor and the mutexes shared
 * between threads. The compressor's output is taken apart by hand as a 4-byte total, then blocks
 * of a 4-byte length and zlib data, and decoded again with zlib. The mutex test plays owner and
 * competitor on separate threads, since the owning thread may enter again.
 */
#include "plugin/PluginHostAids.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  // Copied rather than cast, because a length after an odd-sized block can lie at an unaligned
  // offset.
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

std::vector<uint8_t> Compressed(const std::vector<uint8_t>& source, size_t lead) {
  TMemoryStream in, out;
  in.WriteBuffer(source.data(), source.size());
  in.SetPosition(0);
  std::vector<uint8_t> before(lead, 0xAB);
  out.WriteBuffer(before.data(), before.size());
  EXPECT_TRUE(CompressStreamBlocks(in, out));
  EXPECT_EQ(out.GetPosition(), out.GetSize());  // left at the end
  std::vector<uint8_t> bytes(static_cast<size_t>(out.GetSize()));
  out.SetPosition(0);
  out.ReadBuffer(bytes.data(), bytes.size());
  return std::vector<uint8_t>(bytes.begin() + static_cast<long>(lead), bytes.end());
}

TEST(CompressStreamBlocks, EmptySourceIsAZeroTotal) {
  EXPECT_EQ(Compressed({}, 0), std::vector<uint8_t>(4, 0));
}

TEST(CompressStreamBlocks, BlocksOf65536DecodeWithZlib) {
  struct TCase {
    size_t Size;
    std::vector<size_t> Blocks;
  };
  // 200000 bytes split into three full blocks of 65536, which make 196608, and a rest of 3392.
  const TCase cases[] = {{1, {1}}, {65536, {65536}}, {65537, {65536, 1}}, {200000, {65536, 65536, 65536, 3392}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Size);
    std::vector<uint8_t> source(c.Size);
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>((i * 7919u) >> 5);
    // Written after other bytes: the total is patched in at the routine's own start.
    const std::vector<uint8_t> stream = Compressed(source, 5);
    ASSERT_GE(stream.size(), 4u);
    EXPECT_EQ(U32(stream, 0), stream.size() - 4);
    std::vector<uint8_t> decoded;
    size_t at = 4;
    for (size_t expected : c.Blocks) {
      ASSERT_LE(at + 4, stream.size());
      const uint32_t length = U32(stream, at);
      ASSERT_LE(at + 4 + length, stream.size());
      // The spare byte lets a block that is one byte too long decode, so that the size check
      // reports it.
      std::vector<uint8_t> block(expected + 1);
      uLongf got = block.size();
      ASSERT_EQ(uncompress(block.data(), &got, stream.data() + at + 4, length), Z_OK);
      EXPECT_EQ(got, expected);
      decoded.insert(decoded.end(), block.begin(), block.begin() + static_cast<long>(got));
      at += 4 + length;
    }
    EXPECT_EQ(at, stream.size());
    EXPECT_EQ(decoded, source);
  }
}

TEST(PluginMutexes, HeldByAnotherThreadTheWaitTimesOutAndTheOwnerMayReenter) {
  ASSERT_TRUE(WaitPluginMutex(-1));
  ASSERT_TRUE(WaitPluginMutex(0));  // same thread again
  // Both start true, so a false afterwards can only have been written by the other thread. join()
  // makes them readable here.
  bool otherGot = true, otherTry = true;
  std::thread([&] {
    otherGot = WaitPluginMutex(50);
    otherTry = TryPluginMutex();
  }).join();
  EXPECT_FALSE(otherGot);
  EXPECT_FALSE(otherTry);
  // Two successful waits need two releases; after one alone the mutex would still be held.
  ReleasePluginMutex();
  ReleasePluginMutex();
  std::thread([&] {
    otherGot = WaitPluginMutex(50);
    if (otherGot) ReleasePluginMutex();
  }).join();
  EXPECT_TRUE(otherGot);

  ASSERT_TRUE(WaitIdleMutex(-1));
  std::thread([&] { otherGot = WaitIdleMutex(20); }).join();
  EXPECT_FALSE(otherGot);
  ReleaseIdleMutex();
}

}  // namespace
