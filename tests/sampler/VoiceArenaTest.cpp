// The voice arena: aligned, separate blocks; a released block is taken again
// by the next request of its size and kind; large blocks are mapped and
// unmapped alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "sampler/VoiceArena.h"

TEST(VoiceArena, BlocksAreAlignedSeparateAndWholeLines) {
  const size_t sizes[] = {1, 63, 64, 65, 960, 13000, 700000};
  std::vector<TVoiceArenaBlock> blocks;
  for (size_t n : sizes) {
    blocks.emplace_back(n);
    TVoiceArenaBlock& b = blocks.back();
    ASSERT_NE(b.Data(), nullptr) << n;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.Data()) % 64, 0u) << n;
    std::memset(b.Data(), static_cast<int>(blocks.size()), (n + 63) & ~size_t{63});  // the whole last line is ours
  }
  for (size_t i = 0; i < blocks.size(); ++i) {
    const size_t n = (sizes[i] + 63) & ~size_t{63};
    for (size_t k = 0; k < n; k += 61)
      ASSERT_EQ(static_cast<unsigned char>(blocks[i].Data()[k]), i + 1) << "block " << i << " byte " << k;
  }
}

TEST(VoiceArena, AReleasedBlockIsTakenAgainByItsSize) {
  TVoiceArenaBlock a(5000);
  char* first = a.Data();
  a = TVoiceArenaBlock();
  TVoiceArenaBlock other(320);
  TVoiceArenaBlock again(5050);  // the same whole lines
  EXPECT_EQ(again.Data(), first);
  EXPECT_NE(other.Data(), first);
  TVoiceArenaBlock moved(std::move(again));
  EXPECT_EQ(moved.Data(), first);
  EXPECT_EQ(again.Data(), nullptr);
}

// Cold blocks come from regions of their own: hot ones asked for around them
// lie side by side, and a released cold block is taken again only as cold.
TEST(VoiceArena, ColdBlocksLieApartFromTheHotOnes) {
  constexpr size_t kBytes = 4416;  // a size no other test asks for
  TVoiceArenaBlock a(kBytes);
  TVoiceArenaBlock cold(kBytes, true);
  TVoiceArenaBlock b(kBytes);
  // Side by side, unless `a` ended a region and `b` starts the next one.
  if (b.Data() != a.Data() + kBytes) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.Data()) % (size_t{2} << 20), 0u);
  }
  EXPECT_FALSE(cold.Data() >= a.Data() && cold.Data() < b.Data() + kBytes);
  char* coldAt = cold.Data();
  cold = TVoiceArenaBlock();
  TVoiceArenaBlock hot(kBytes);
  EXPECT_NE(hot.Data(), coldAt);
  TVoiceArenaBlock again(kBytes, true);
  EXPECT_EQ(again.Data(), coldAt);
}

TEST(VoiceArena, LargeBlocksAreMappedAndGivenBackAlone) {
  const size_t before = voicearena::MappedBytes();
  {
    TVoiceArenaBlock big(5u << 20);
    std::memset(big.Data(), 1, 5u << 20);
    EXPECT_GE(voicearena::MappedBytes(), before + (5u << 20));
  }
  EXPECT_EQ(voicearena::MappedBytes(), before);
}

// A player's zone block released when its pool is rebuilt: its whole pages
// leave memory, and the block taken again by its size is usable.
TEST(VoiceArena, AReleasedLargeBlockGivesItsWholePagesBack) {
  constexpr size_t kBytes = 107520;
  TVoiceArenaBlock a(kBytes);
  char* data = a.Data();
  std::memset(data, 7, kBytes);
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t from = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(data) + kBytes) & ~(page - 1);
  ASSERT_GT(to, from);
  auto resident = [&] {
    std::vector<unsigned char> pages((to - from) / page);
    EXPECT_EQ(mincore(reinterpret_cast<void*>(from), to - from, pages.data()), 0);
    size_t n = 0;
    for (unsigned char p : pages) n += p & 1;
    return n;
  };
  EXPECT_EQ(resident(), (to - from) / page);
  a = TVoiceArenaBlock();
  EXPECT_EQ(resident(), 0u);
  TVoiceArenaBlock again(kBytes);
  ASSERT_EQ(again.Data(), data);
  std::memset(again.Data(), 9, kBytes);
  EXPECT_EQ(static_cast<unsigned char>(again.Data()[kBytes / 2]), 9);
}
