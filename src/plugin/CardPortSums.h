#pragma once
// The stereo buffers behind a card's ports: an output sum holds the block a
// card renders, an input sum mixes the output blocks of the cards wired into
// it, each scaled by its wire's gain. Blocks are interleaved stereo doubles
// (left at even, right at odd indices) of the rate context's block length,
// followed by padding.
//
// Threads: made, sized and wired on the GUI thread under the audio lock
// (these allocate); ClearMix, AddSourceToMix and RenderBlock run on the audio
// thread under the audio lock and never allocate.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/DSPBase.h"

class TCardOutputSum {
 public:
  explicit TCardOutputSum(TDSPRateContext* context);
  // GUI thread; reallocates the block (zeroed).
  void SetRateContext(TDSPRateContext* context);
  double* OutputBlock() { return Block_.data(); }
  const double* OutputBlock() const { return Block_.data(); }
  int32_t Frames() const { return Context_->BlockSize; }
  // The mono blocks a design feeds the left and right channel from; the
  // shared silent block until set.
  void SetInputBuffer(const double* buffer, int input);
  // Interleaves the two inputs into the block; true when any sample is
  // non-zero (or NaN). Audio thread.
  bool RenderBlock();
  // Copies the block (stereo, block length) into dest. Audio thread.
  void CopyOutputTo(double* dest) const;
  std::string Name;

 private:
  TDSPRateContext* Context_;
  std::vector<double> Block_;
  const double* LeftIn_;
  const double* RightIn_;
};

class TCardInputSum {
 public:
  explicit TCardInputSum(TDSPRateContext* context);
  void SetRateContext(TDSPRateContext* context);
  // A wired source: the place where the source port keeps its output sum and
  // the wire's gain (both outlive the entry; the wire removes it first).
  bool AddSource(TCardOutputSum* const* source, const double* gain);
  // Removes source entry `index` (the wire of the same index). GUI thread.
  void RemoveSource(int32_t index);
  int32_t SourceCount() const { return static_cast<int32_t>(Sources_.size()); }
  // Audio thread.
  void ClearMix();
  void AddSourceToMix(int32_t index);
  double* MixBlock() { return Mix_.data(); }
  const double* MixBlock() const { return Mix_.data(); }
  int32_t Frames() const { return Context_->BlockSize; }
  std::string Name;

 private:
  struct TSource {
    TCardOutputSum* const* Source;
    const double* Gain;
  };
  TDSPRateContext* Context_;
  std::vector<TSource> Sources_;
  std::vector<double> Mix_;
};
