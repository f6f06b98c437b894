#pragma once
// TDSPMultiFilter: the filter that cards, voices and effect blocks own when the
// user may choose the kind of filter. It holds one concrete filter chosen by
// the filter-type index 0..50 and replaces it, keeping cutoff, resonance and
// bandwidth, when the type changes.
//
// Threads: a type change builds the new filter completely on the calling
// thread, swaps it in under the audio lock and frees the old one after
// leaving the lock, so the audio thread (which processes under that lock)
// never sees a half-built or freed filter. Every other call comes from a
// thread that holds the audio lock or is the audio thread.

#include <cstdint>
#include <memory>

#include "dsp/filters/DSPFilters1.h"
#include "engine/DSPBase.h"

// Frees a filter of its own; one built in an owner's storage is only destroyed.
struct TFilterRelease {
  bool InPlace = false;
  void operator()(TDSPCustomFilter* f) const;
};

class TDSPMultiFilter : public TDSPControl {
 public:
  TDSPMultiFilter();
  ~TDSPMultiFilter() override;

  // Clamped to 0..50 and rounded half to even; the same value twice does nothing.
  void SetFilterType(double value);
  // As SetFilterType, but the filter is built in `storage` (FilterBytesOfType
  // of the type, kept by the caller for as long as this object), even for
  // the type in use: the owner keeps its voices' objects together. GUI thread.
  void SetFilterTypeIn(double value, void* storage);
  // The entry point of the designer's filter module; same effect.
  void SetFilterTypeForModule(double value) { SetFilterType(value); }
  void SetFilterOption(uint8_t option);

  void SetUseBuffers(bool on) override;
  void SetRateContext(TDSPRateContext* given) override;
  void ClearBuffers() override;
  void ProcessBlock() override;
  void ProcessSample() override {
    if (TDSPCustomFilter* f = Filter.get()) {
      f->Input = Input;
      f->ProcessSample();
      Output = f->Output;
    } else {
      Output = Input;
    }
  }
  void Recalculate() override;
  void ProcessBuffer(double* values) override;

  TDSPCustomFilter* GetFilter() const { return Filter.get(); }

  bool ForwardBuffers = false;
  double FilterTypeValue = 123.0;
  int16_t FilterType = 0;
  bool Ready = false;
  uint8_t FilterOption = 0;

 private:
  // Rate context, buffers, cleared state and coefficients for a filter.
  void SetupFilter(TDSPCustomFilter& filter);

  using TFilterPtr = std::unique_ptr<TDSPCustomFilter, TFilterRelease>;
  void InstallFilter(TFilterPtr fresh, double clamped, int16_t type, bool keepSettings);

  TFilterPtr Filter;
};
