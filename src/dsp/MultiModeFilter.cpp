/*
 * Wraps one exchangeable filter and hands settings and samples on to it. Both type setters build
 * and prepare the new filter first; InstallFilter then swaps it in under the lock and lets the old
 * one go afterwards. When building fails, the wrapper is left without a filter: ProcessBlock then
 * leaves the output buffer alone, while ProcessSample copies its input.
 */
#include "dsp/MultiModeFilter.h"

#include <cmath>

#include "dsp/FilterTypeIndex.h"
#include "engine/AudioLock.h"
#include "engine/BuildAside.h"

TDSPMultiFilter::TDSPMultiFilter() {
  FilterOption = 0;
  Ready = false;
  TDSPControl::SetUseBuffers(false);
  // 123 lies outside 0..50, so the call below is not mistaken for a repeat and builds type 0.
  FilterTypeValue = 123.0;
  SetFilterType(0.0);
  ForwardBuffers = true;
}

TDSPMultiFilter::~TDSPMultiFilter() { Filter.reset(); }

// The filter points at our context record (shared or owned alike): told only
// the rate, a filter would write it into whatever record it refers to.
void TDSPMultiFilter::SetupFilter(TDSPCustomFilter& filter) {
  if (ShareContext || OwnContext) filter.ShareRateContext();
  filter.SetUseBuffers(UseBuffers);
  filter.SetRateContext(Context);
  // Recalculate comes through here too, so it also clears the filter's buffers.
  filter.ClearBuffers();
  filter.Recalculate();
}

void TFilterRelease::operator()(TDSPCustomFilter* f) const {
  // Memory inside an owner's storage never came from new, so delete on it would corrupt the heap.
  if (InPlace)
    f->~TDSPCustomFilter();
  else
    delete f;
}

namespace {

// NaN fails both comparisons and comes out unchanged, so callers must turn it away before the
// integer conversion.
double ClampFilterType(double value) { return value < 0.0 ? 0.0 : value > kFilterTypeMax ? kFilterTypeMax : value; }

}  // namespace

void TDSPMultiFilter::SetFilterType(double value) {
  if (std::isnan(value) || value == FilterTypeValue) return;
  const double clamped = ClampFilterType(value);
  const auto type = static_cast<int16_t>(std::nearbyint(clamped));

  // Built completely before the audio thread can see it.
  TFilterPtr fresh;
  try {
    fresh = TFilterPtr(CreateFilterOfType(type).release());
    if (fresh) {
      fresh->SetFilterOption(FilterOption != 0);
      SetupFilter(*fresh);
    }
  } catch (...) {
    // The empty pointer is still installed, so a failed change removes the previous filter instead
    // of keeping it.
    fresh.reset();
  }
  InstallFilter(std::move(fresh), clamped, type, true);
}

// storage must not be the memory of the current filter, which is still alive while the new one is
// constructed.
void TDSPMultiFilter::SetFilterTypeIn(double value, void* storage) {
  if (std::isnan(value)) return;
  const double clamped = ClampFilterType(value);
  const auto type = static_cast<int16_t>(std::nearbyint(clamped));
  // The releaser is set before there is a filter, so a failure during setup also destroys without
  // deleting.
  TFilterPtr fresh(nullptr, TFilterRelease{true});
  try {
    fresh.reset(BuildFilterOfType(type, storage));
    if (fresh) {
      fresh->SetFilterOption(FilterOption != 0);
      SetupFilter(*fresh);
    }
  } catch (...) {
    fresh.reset();
  }
  // A filter of the same type kept its own settings: so does its replacement.
  InstallFilter(std::move(fresh), clamped, type, value != FilterTypeValue);
}

void TDSPMultiFilter::InstallFilter(TFilterPtr fresh, double clamped, int16_t type, bool keepSettings) {
  TFilterPtr old;
  {
    TAudioLockUnlessAside lock;
    Ready = false;
    FilterTypeValue = clamped;
    FilterType = type;
    if (fresh && Filter && keepSettings) {
      // Setters may have run on the audio thread: read them under the lock.
      try {
        fresh->SetCutoff(Filter->Cutoff);
        fresh->SetResonance(Filter->Resonance);
        fresh->SetBandwidth(Filter->Bandwidth);
      } catch (...) {
        fresh.reset();
      }
    }
    // The releaser moves along with the pointer, so heap and in-place filters can replace each
    // other.
    old = std::move(Filter);
    Filter = std::move(fresh);
    Ready = Filter != nullptr;
  }
  // old is freed here, outside the lock.
}

void TDSPMultiFilter::SetFilterOption(uint8_t option) {
  // Remembered so that filters built later start with the same option.
  FilterOption = option;
  if (Filter) Filter->SetFilterOption(option != 0);
}

void TDSPMultiFilter::SetUseBuffers(bool on) {
  TDSPControl::SetUseBuffers(on);
  if (Filter) Filter->SetUseBuffers(on);
}

void TDSPMultiFilter::SetRateContext(TDSPRateContext* given) {
  TDSPControl::SetRateContext(given);
  if (Filter) {
    if (ShareContext || OwnContext) Filter->ShareRateContext();
    Filter->SetUseBuffers(UseBuffers);
    Filter->SetRateContext(Context);
  }
}

void TDSPMultiFilter::ClearBuffers() {
  TDSPControl::ClearBuffers();
  if (Filter) Filter->ClearBuffers();
}

void TDSPMultiFilter::ProcessBlock() {
  TDSPCustomFilter* f = Filter.get();
  if (!Ready || !f || !InputBuffer || !OutputBuffer) return;
  const int32_t n = Context->BlockSize;
  for (int32_t i = 0; i < n; ++i) {
    // Each input is read before its output is written, so both buffers may be the same.
    f->Input = InputBuffer[i];
    f->ProcessSample();
    OutputBuffer[i] = f->Output;
  }
  f->FlushDenormalState();
}

void TDSPMultiFilter::Recalculate() {
  if (Filter) SetupFilter(*Filter);
}

void TDSPMultiFilter::ProcessBuffer(double* values) {
  if (ForwardBuffers && Filter) Filter->ProcessBuffer(values);
}
