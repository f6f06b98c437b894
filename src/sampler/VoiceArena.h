#pragma once
// Memory for the state of sampler voices. A block of many voices reads a few
// lines of each voice's player, zones, envelopes and filters: spread over the
// heap those lie on pages of their own, and at hundreds of voices the page
// walks cost more than the reading. Here they are carved voice after voice
// from large regions that the system may back with huge pages.
//
// What a block seldom reads (a voice's own output buffer, which a card that
// renders its voices into one shared block never touches, and the room for
// zones beyond the first two) is asked for as cold: it comes from regions of
// its own, so that it does not lie between the voices' hot state and spread
// that over more of the cache.
//
// Threads: Allocate and Release take a lock and may map memory: GUI thread
// only (voices are built and sized there), never the audio thread.

#include <cstddef>
#include <utility>

namespace voicearena {

// 64-byte aligned room for `bytes` (rounded up to whole lines), its pages
// already faulted in so that the audio thread takes no fault in it; never null
// (std::bad_alloc when the system has no memory).
void* Allocate(std::size_t bytes, bool cold = false);
// Gives back what Allocate answered for the same `bytes` and `cold`; null does nothing.
void Release(void* p, std::size_t bytes, bool cold = false);
// Bytes the arena holds from the system (test hook).
std::size_t MappedBytes();

}  // namespace voicearena

// One allocation from the arena, given back when it goes.
class TVoiceArenaBlock {
 public:
  TVoiceArenaBlock() = default;
  explicit TVoiceArenaBlock(std::size_t bytes, bool cold = false)
      : Data_(static_cast<char*>(voicearena::Allocate(bytes, cold))), Size_(bytes), Cold_(cold) {}
  ~TVoiceArenaBlock() { voicearena::Release(Data_, Size_, Cold_); }
  TVoiceArenaBlock(TVoiceArenaBlock&& o) noexcept
      : Data_(std::exchange(o.Data_, nullptr)), Size_(std::exchange(o.Size_, 0)), Cold_(o.Cold_) {}
  TVoiceArenaBlock& operator=(TVoiceArenaBlock&& o) noexcept {
    if (this != &o) {
      voicearena::Release(Data_, Size_, Cold_);
      Data_ = std::exchange(o.Data_, nullptr);
      Size_ = std::exchange(o.Size_, 0);
      Cold_ = o.Cold_;
    }
    return *this;
  }
  char* Data() const { return Data_; }
  std::size_t Size() const { return Size_; }

 private:
  char* Data_ = nullptr;
  std::size_t Size_ = 0;
  bool Cold_ = false;
};
