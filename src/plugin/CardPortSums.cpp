/*
 * Interleaves two mono blocks into one stereo block, and mixes such blocks from several sources by
 * gain. An input sum keeps only pointers to its sources and gains, so AddSourceToMix picks up a
 * changed gain at the next block. ClearMix has to run before the first source of a block is added,
 * because adding accumulates. Buffers are sized in SetRateContext alone, so it must be called
 * again when the block length grows.
 */
#include "plugin/CardPortSums.h"

#include <algorithm>
#include <cmath>

namespace {
// The padded length must be at least twice BlockSize, since the loops below touch 2 * BlockSize
// doubles.
size_t StereoLength(const TDSPRateContext* c) { return static_cast<size_t>(c->DoublePaddedBlock); }

bool Sounds(const double* block, int32_t samples) {
  for (int32_t i = 0; i < samples; ++i)
    if (block[i] != 0.0) return true;  // NaN compares unequal: it counts as sound
  return false;
}
}  // namespace

TCardOutputSum::TCardOutputSum(TDSPRateContext* context)
    : Context_(context), LeftIn_(SilentBuffer()), RightIn_(SilentBuffer()) {
  SetRateContext(context);
}

void TCardOutputSum::SetRateContext(TDSPRateContext* context) {
  Context_ = context;
  Block_.assign(StereoLength(context), 0.0);
}

void TCardOutputSum::SetInputBuffer(const double* buffer, int input) {
  if (input == 0) LeftIn_ = buffer ? buffer : SilentBuffer();
  else if (input == 1) RightIn_ = buffer ? buffer : SilentBuffer();
}

bool TCardOutputSum::RenderBlock() {
  const int32_t n = Context_->BlockSize;
  double* out = Block_.data();
  for (int32_t k = 0; k < n; ++k) {
    out[2 * k] = LeftIn_[k];
    out[2 * k + 1] = RightIn_[k];
  }
  return Sounds(out, 2 * n);
}

void TCardOutputSum::CopyOutputTo(double* dest) const {
  std::copy_n(Block_.data(), 2 * static_cast<size_t>(Context_->BlockSize), dest);
}

TCardInputSum::TCardInputSum(TDSPRateContext* context) : Context_(context) { SetRateContext(context); }

void TCardInputSum::SetRateContext(TDSPRateContext* context) {
  Context_ = context;
  Mix_.assign(StereoLength(context), 0.0);
}

bool TCardInputSum::AddSource(TCardOutputSum* const* source, const double* gain) {
  Sources_.push_back({source, gain});
  return true;
}

void TCardInputSum::RemoveSource(int32_t index) {
  // Erasing moves later entries down one place, just as erasing the wire does, so both lists keep
  // the same indices.
  if (index >= 0 && index < SourceCount()) Sources_.erase(Sources_.begin() + index);
}

void TCardInputSum::ClearMix() { std::fill_n(Mix_.data(), 2 * static_cast<size_t>(Context_->BlockSize), 0.0); }

void TCardInputSum::AddSourceToMix(int32_t index) {
  if (index < 0 || index >= SourceCount()) return;
  const TSource& s = Sources_[static_cast<size_t>(index)];
  const TCardOutputSum* source = *s.Source;
  if (!source) return;
  const double g = *s.Gain;
  const double* in = source->OutputBlock();
  double* mix = Mix_.data();
  const int32_t n = 2 * Context_->BlockSize;
  for (int32_t i = 0; i < n; ++i) mix[i] += g * in[i];
}
