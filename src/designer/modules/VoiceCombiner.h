#pragma once
// Runs the part of a design before its "In" input once per voice and sums the
// voices into one block; "Max" limits the voices processed and played. Voice
// lists are built at compile on the GUI thread; the block routine and the
// pulls run on the audio thread and allocate nothing.

#include <cstdint>
#include <memory>

#include "designer/CuSignalProcessor.h"
#include "designer/ModuleCodes.h"

class TSPVoiceCombiner;

// The kernel of one voice: the call list of the section upstream of "In".
class TDSPVoiceCombiner : public TDSPControl {
 public:
  TDSPVoiceCombiner();
  void ProcessBlockFrom() override;
  void RunOwner();  // the main list's entry (voice 0's kernel)
  TRTProcsList VoiceCallList;
  TSPVoiceCombiner* Owner = nullptr;
};

class TSPVoiceCombiner : public TCuSignalProcessor {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcVoiceCombiner);
  TSPVoiceCombiner();
  void CreateVoiceKernel(int voice) override;
  void KernelsCreated() override;
  void SetRateContext(TDSPRateContext* given) override;
  void GetValue(TSPStreamData& d) override;
  void GetData(TSPStreamData& d) override;
  void GetDataChunk(TSPStreamChunk& c) override;
  bool GetOutputBuffer(double*& buffer, int output, int voice) override;
  bool ResolveUpstream(int output, bool polyphonic) override;
  bool AddToCallList(TSPBase* root, int output, int& counter, TRTProcsList& list, int voice) override;
  void SetInputValue(TSPStreamData& d) override;
  void ClearInputValue(int input) override;
  bool UnwiredInputsPlayDefaults() const override { return false; }
  void SetMaxVoices(int32_t n);
  // Audio thread: the sum of the processed voices into the sum block.
  void ProcessVoices();
  TDSPVoiceCombiner* VoiceKernel(int voice) const { return static_cast<TDSPVoiceCombiner*>(Kernel(voice)); }
  const double* SumBlock() const { return SumBuffer_.get(); }

  int32_t MaxVoices = 1;
  double VoiceSum = 0.0;

 private:
  int32_t VoiceSetMaximum() const;
  void AllocateSums();
  std::unique_ptr<double[]> SumBuffer_;
  std::unique_ptr<double[]> PullBlock_;  // one voice's block in a block pull
  std::unique_ptr<double[]> PullSum_;
};
