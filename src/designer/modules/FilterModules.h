#pragma once
// Filter modules: the multi-mode filter with its type input, and the
// fixed-type resonant, Butterworth and one-pole filters. One kernel per voice,
// no own data.

#include <atomic>
#include <cstdint>
#include <memory>

#include "designer/CuSignalProcessor.h"
#include "designer/ModuleRegistry.h"
#include "designer/modules/SourceModuleCommon.h"
#include "dsp/MultiModeFilter.h"
#include "engine/AudioLock.h"

// The multi-mode kernel reading its audio from the linked input block.
class TDesignMultiFilterKernel : public TDSPMultiFilter {
 public:
  void ProcessBlockFrom() override;
};

class TSPMultiFilter : public TSPAlwaysCritical {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcMultiFilter);
  TSPMultiFilter();
  ~TSPMultiFilter() override;
  void CreateVoiceKernel(int voice) override;
  void LinkInputBuffers() override;
  bool UnwiredInputsPlayDefaults() const override { return false; }
  void SetInputValue(TSPStreamData& d) override;
  void ClearInputValue(int input) override;
  const double* InputDefaultSignal(int) const { return ConstantSignal(0.0); }
  TDesignMultiFilterKernel* FilterKernel(int voice) const {
    return static_cast<TDesignMultiFilterKernel*>(Kernel(voice));
  }
  // GUI thread: applies filter types asked for on the audio thread.
  void ApplyPendingTypes(const TPostBackRecord* record = nullptr);

 private:
  void SetVoiceType(int voice, double value);
  // A type asked for on the audio thread waits here for the GUI thread,
  // which builds the new filter (it allocates) and swaps it in under the audio lock.
  std::atomic<double> PendingType_[kMaxDesignVoices];
  std::atomic<bool> Pending_[kMaxDesignVoices];
};

class TSPFilter : public TCuSignalProcessor {
 public:
  TSPFilter();
  virtual void BuildFilterPorts(int count, bool withResonance);
  void UpdateKernelInputFlags() override;
  void LinkInputBuffers() override;
  bool UnwiredInputsPlayDefaults() const override { return false; }
  void SetInputValue(TSPStreamData& d) override;
  void ClearInputValue(int input) override;
  const double* InputDefaultSignal(int input) const;
  TDSPCustomFilter* FilterKernel(int voice) const { return static_cast<TDSPCustomFilter*>(Kernel(voice)); }

  bool UsesBandwidth = false;
};

using TFilterKernelFactory = std::unique_ptr<TDSPCustomFilter> (*)();

// A fixed-type filter: C (audio, cutoff), Q (+ resonance) or B (+ bandwidth).
class TSPFixedFilter : public TSPFilter {
 public:
  enum TKind { C, Q, B };
  TSPFixedFilter(TKind kind, TFilterKernelFactory factory);
  void CreateVoiceKernel(int voice) override;

  TKind Kind;
  TFilterKernelFactory Factory;
};

// The fixed-type filters by type code; null for other codes.
std::unique_ptr<TSPBase> CreateFixedFilterModule(int32_t typeCode);
template <TModuleCode Code>
using TSPFixedFilterMember = TFamilyMember<&CreateFixedFilterModule, Code>;
