#include "engine/CardLevels.h"

#include <atomic>
#include <cstring>

namespace {
// Card ids are 16-bit in the rack.
constexpr uint32_t kSlots = 1u << 16;
std::atomic<uint64_t> gLevels[kSlots];
std::atomic<bool> gOwn[kSlots];

uint32_t SlotOf(int32_t id) { return static_cast<uint32_t>(id) & (kSlots - 1); }

void Store(int32_t cardId, float left, float right) {
  uint32_t l, r;
  std::memcpy(&l, &left, sizeof l);
  std::memcpy(&r, &right, sizeof r);
  gLevels[SlotOf(cardId)].store(uint64_t{l} | uint64_t{r} << 32, std::memory_order_relaxed);
}
}  // namespace

void PublishCardLevels(int32_t cardId, float left, float right) {
  gOwn[SlotOf(cardId)].store(true, std::memory_order_relaxed);
  Store(cardId, left, right);
}

// A card's own publish stands for the block it was made in: the flag is taken
// with it, so a card made later under the same id is measured again.
void PublishMeasuredCardLevels(int32_t cardId, float left, float right) {
  if (!gOwn[SlotOf(cardId)].exchange(false, std::memory_order_relaxed)) Store(cardId, left, right);
}

void ReadCardLevels(int32_t cardId, float& left, float& right) {
  const uint64_t v = gLevels[SlotOf(cardId)].load(std::memory_order_relaxed);
  const auto l = static_cast<uint32_t>(v), r = static_cast<uint32_t>(v >> 32);
  std::memcpy(&left, &l, sizeof left);
  std::memcpy(&right, &r, sizeof right);
}
