#pragma once
// Memory for the state of sampler voices. A block of many voices reads a few
// lines of each voice's player, zones, envelopes and filters: spread over the
// heap those lie on pages of their own, and at hundreds of voices the page
// walks cost more than the reading. Here they are carved voice after voice
// from large regions that the system may back with huge pages.
//
// Threads: Allocate and Release take a lock and may map memory: GUI thread
// only (voices are built and sized there), never the audio thread.

#include <cstddef>
#include <utility>

namespace voicearena {

// 64-byte aligned room for `bytes` (rounded up to whole lines); never null
// (std::bad_alloc when the system has no memory).
void* Allocate(std::size_t bytes);
// Gives back what Allocate answered for the same `bytes`; null does nothing.
void Release(void* p, std::size_t bytes);
// Bytes the arena holds from the system (test hook).
std::size_t MappedBytes();

}  // namespace voicearena

// One allocation from the arena, given back when it goes.
class TVoiceArenaBlock {
 public:
  TVoiceArenaBlock() = default;
  explicit TVoiceArenaBlock(std::size_t bytes) : Data_(static_cast<char*>(voicearena::Allocate(bytes))), Size_(bytes) {}
  ~TVoiceArenaBlock() { voicearena::Release(Data_, Size_); }
  TVoiceArenaBlock(TVoiceArenaBlock&& o) noexcept
      : Data_(std::exchange(o.Data_, nullptr)), Size_(std::exchange(o.Size_, 0)) {}
  TVoiceArenaBlock& operator=(TVoiceArenaBlock&& o) noexcept {
    if (this != &o) {
      voicearena::Release(Data_, Size_);
      Data_ = std::exchange(o.Data_, nullptr);
      Size_ = std::exchange(o.Size_, 0);
    }
    return *this;
  }
  char* Data() const { return Data_; }
  std::size_t Size() const { return Size_; }

 private:
  char* Data_ = nullptr;
  std::size_t Size_ = 0;
};
