#include "engine/CardLevels.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace {
// Card ids are 16-bit in the rack.
constexpr uint32_t kSlots = 1u << 16;
std::atomic<uint64_t> gLevels[kSlots];
std::atomic<bool> gOwn[kSlots];
// Channel pairs as two 16-bit levels a word (the levels are whole tenths of a
// decibel): untouched pages of a card id that never publishes them cost nothing.
std::atomic<uint32_t> gChannelLevels[kSlots][kCardLevelChannels];
// Whether the card's last block published channel pairs, and whether this
// block's did yet (taken by the card's own pair, which comes after them).
std::atomic<bool> gHasChannels[kSlots];
std::atomic<bool> gChannelsFresh[kSlots];

uint32_t SlotOf(int32_t id) { return static_cast<uint32_t>(id) & (kSlots - 1); }

void Store(int32_t cardId, float left, float right) {
  uint32_t l, r;
  std::memcpy(&l, &left, sizeof l);
  std::memcpy(&r, &right, sizeof r);
  gLevels[SlotOf(cardId)].store(uint64_t{l} | uint64_t{r} << 32, std::memory_order_relaxed);
}

uint32_t Level16(float v) { return v > 0 ? static_cast<uint32_t>(std::min(std::nearbyint(v), 65535.0f)) : 0u; }
}  // namespace

void PublishCardLevels(int32_t cardId, float left, float right) {
  const uint32_t slot = SlotOf(cardId);
  gOwn[slot].store(true, std::memory_order_relaxed);
  if (!gChannelsFresh[slot].exchange(false, std::memory_order_relaxed))
    gHasChannels[slot].store(false, std::memory_order_relaxed);
  Store(cardId, left, right);
}

// A card's own publish stands for the block it was made in: the flag is taken
// with it, so a card made later under the same id is measured again.
void PublishMeasuredCardLevels(int32_t cardId, float left, float right) {
  const uint32_t slot = SlotOf(cardId);
  if (gOwn[slot].exchange(false, std::memory_order_relaxed)) return;
  gHasChannels[slot].store(false, std::memory_order_relaxed);
  Store(cardId, left, right);
}

void ReadCardLevels(int32_t cardId, float& left, float& right) {
  const uint64_t v = gLevels[SlotOf(cardId)].load(std::memory_order_relaxed);
  const auto l = static_cast<uint32_t>(v), r = static_cast<uint32_t>(v >> 32);
  std::memcpy(&left, &l, sizeof left);
  std::memcpy(&right, &r, sizeof right);
}

void PublishCardChannelLevels(int32_t cardId, const float* left, const float* right) {
  const uint32_t slot = SlotOf(cardId);
  for (int32_t c = 0; c < kCardLevelChannels; ++c)
    gChannelLevels[slot][c].store(Level16(left[c]) | Level16(right[c]) << 16, std::memory_order_relaxed);
  gChannelsFresh[slot].store(true, std::memory_order_relaxed);
  gHasChannels[slot].store(true, std::memory_order_relaxed);
}

void PublishCardChannelSquares(int32_t cardId, const double* left, const double* right, double gain, int32_t frames) {
  float l[kCardLevelChannels], r[kCardLevelChannels];
  for (int32_t c = 0; c < kCardLevelChannels; ++c) {
    l[c] = CardMeterLevel(left[c] * gain * gain, frames);
    r[c] = CardMeterLevel(right[c] * gain * gain, frames);
  }
  PublishCardChannelLevels(cardId, l, r);
}

bool ReadCardChannelLevels(int32_t cardId, int32_t channel, float& left, float& right) {
  left = right = 0;
  const uint32_t slot = SlotOf(cardId);
  if (channel < 0 || channel >= kCardLevelChannels || !gHasChannels[slot].load(std::memory_order_relaxed))
    return false;
  const uint32_t v = gChannelLevels[slot][channel].load(std::memory_order_relaxed);
  left = static_cast<float>(v & 0xFFFFu);
  right = static_cast<float>(v >> 16);
  return true;
}

float CardMeterLevel(double sumOfSquares, int32_t frames) {
  if (frames <= 0 || !(sumOfSquares > 0)) return 0.0f;
  // 65536 steps to full scale, 200 tenths of a decibel a decade of twice the steps.
  const double n = std::nearbyint(65536.0 * std::sqrt(sumOfSquares / frames));
  return n > 0 ? static_cast<float>(std::nearbyint(200.0 * std::log10(2.0 * std::min(n, 1e9)))) : 0.0f;
}
