#pragma once
// The module base: one DSP kernel per voice (at most ten), input blocks bound
// to the sources' output blocks at compile, pushes of values that change only
// when something moves, and fusion of runs of maths entries in a call list.
// Also the two criticality bases every module family derives from.

#include <memory>
#include <vector>

#include "designer/SPBase.h"

class TCuSignalProcessor : public TSPBase {
 public:
  TCuSignalProcessor();
  ~TCuSignalProcessor() override;

  // ---- kernels ----
  void SetVoiceCount(int count) override;  // clamped to 0..10
  virtual void CreateVoiceKernel(int /*voice*/) {}
  virtual void ConfigureVoiceKernel(int /*voice*/) {}
  virtual void KernelsCreated() {}
  virtual void FreeKernels();
  void ResetKernelCounters() override;
  TDSPControl* Kernel(int voice) const {
    return voice >= 0 && voice < kMaxDesignVoices ? Kernels[voice].get() : nullptr;
  }
  int VoiceKernelIndex(int voice) const { return VoiceIndexed && voice < VoiceCount ? voice : 0; }
  void SetRateContext(TDSPRateContext* given) override;

  // ---- compile ----
  bool GetOutputBuffer(double*& buffer, int output, int voice) override;
  void SetInputBuffer(double* buffer, int input, int voice) override;
  void LinkInputBuffers() override;
  void UpdateKernelInputFlags() override;
  bool GetRoutine(TRTProcData& entry, int voice) override;
  bool GetRoutine2(TRTProcData& entry, int voice) override;
  void OptimizeCallList(TRTProcsList& list, int voice, bool final) override;
  bool Command(TSPList* sender, int32_t code, double value, void* data, int32_t reserved, int32_t arg) override;

  // ---- inputs without a live source ----
  // Each such input plays the default its port shows: every voice kernel
  // reads a block of it and is handed it as a pushed value. Ports whose
  // default is 0 are left to the kernel (its rest value is what they show,
  // or a product's 1). Run at compile once the consumer lists stand.
  void PlayUnwiredDefaults();
  // False for processors with their own rule for a missing source (maths,
  // mixers, filters, oscillators ...) and for those that only pass signals on.
  virtual bool UnwiredInputsPlayDefaults() const { return true; }

  // ---- values ----
  void GetValue(TSPStreamData& d) override;
  void GetData(TSPStreamData& d) override;
  void GetDataChunk(TSPStreamChunk& c) override;
  void GetDataChunkLoop(TSPStreamChunk& c) override;
  void PrecomputeNonCritical() override;
  void SetInputValue(TSPStreamData& d) override;

  // The range of a MIDI mapping's number by its kind; a number outside
  // becomes the list's first free MIDI number. The kind is kept.
  void ValidateMidiMapping(int32_t& number, int32_t& kind) const;

  std::unique_ptr<TDSPControl> Kernels[kMaxDesignVoices];
  std::unique_ptr<double[]> OwnBuffers[2];
  bool MultiVoiceCapable = false;
  bool StateIcon = true;

 protected:
  void AllocateOwnBuffers();

 private:
  // A block of the port default of input i, sized for the current block length.
  const double* DefaultBlock(int input, double value);
  std::vector<std::unique_ptr<double[]>> DefaultBlocks_;
  int32_t DefaultBlockLength_ = 0;
};

// Critical unless muted: oscillators, envelopes, delays and the like.
class TSPAlwaysCritical : public TCuSignalProcessor {
 public:
  bool ResolveUpstream(int output, bool polyphonic) override;
  bool AddToCallList(TSPBase* root, int output, int& counter, TRTProcsList& list, int voice) override;
};

// Never critical and never listed: values computed when they change and pushed.
class TSPNeverCritical : public TCuSignalProcessor {
 public:
  bool ResolveUpstream(int output, bool polyphonic) override;
  bool AddToCallList(TSPBase*, int, int&, TRTProcsList&, int) override { return false; }
  bool GetOutputBuffer(double*& buffer, int output, int voice) override;
};
