#pragma once
// The stereo sums on card ports and at a design's plug-in input and output.
// A wire from a card output to a card input adds the source's output sum,
// with the wire's gain, to the input sum; removing the wire removes that
// entry. Blocks are interleaved left, right. Wiring runs on the GUI thread
// under the audio lock; ClearMix, AddSourceToMix, RenderBlock, the call-list
// routines and RunCallList run on the audio thread and allocate nothing.

#include <cstdint>
#include <memory>
#include <vector>

#include "designer/ModuleCodes.h"
#include "designer/SPBase.h"

class TIOChannelSum : public TSPBase {};

class TOutputChannelSum;
class TInputChannelSum;

namespace designer_detail {
// The call-list routine of an output sum: interleaves its two input blocks.
class TInterleaveKernel : public TDSPControl {
 public:
  void ProcessBlockFrom() override;
  void ProcessVoiceSample() override;
  TOutputChannelSum* Owner = nullptr;
};
// The call-list routine of an input sum: splits its mix into left and right.
class TSplitKernel : public TDSPControl {
 public:
  void ProcessBlockFrom() override;
  void ProcessVoiceSample() override {}
  TInputChannelSum* Owner = nullptr;
};
}  // namespace designer_detail

class TOutputChannelSum : public TIOChannelSum {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcOutputChannelSum);
  TOutputChannelSum();
  ~TOutputChannelSum() override;

  void AllocateBuffers() override;
  void FreeBuffers() override;
  void ClearBuffers() override;

  // Pulls each input that has exactly one wire (block getter, voice 0) and
  // interleaves; true when the block holds a sample that is not 0.0.
  bool RenderBlock();
  // Copies the interleaved block (twice the block length) to dest.
  void CopyOutputTo(double* dest) const;
  double* OutputBlock() { return OutputBlock_.get(); }
  const double* OutputBlock() const { return OutputBlock_.get(); }
  // Output block = interleave of LeftIn and RightIn over the block length.
  void Interleave();

  bool GetRoutine(TRTProcData& entry, int voice) override;
  void SetInputBuffer(double* buffer, int input, int voice) override;
  bool RunCallList() override;
  bool Command(TSPList* sender, int32_t code, double value, void* data, int32_t reserved, int32_t arg) override;
  void DisconnectAll() override { DisconnectAllInputs(); }
  bool DependsOn(TSPBase*, int, int&) override { return false; }
  void GetData(TSPStreamData& d) override;
  void LinkInputBuffers() override;
  int LastInputIndex() const { return InputCount() - 1; }

  const double* LeftIn = nullptr;
  const double* RightIn = nullptr;

 private:
  bool BlockHasSound(const double* block, int32_t count) const;
  std::unique_ptr<double[]> OutputBlock_;
  std::unique_ptr<double[]> LeftWork_;
  std::unique_ptr<double[]> RightWork_;
  designer_detail::TInterleaveKernel Kernel_;
};

class TInputChannelSum : public TIOChannelSum {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcInputChannelSum);
  static constexpr int kReadVoices = 65;

  TInputChannelSum();
  ~TInputChannelSum() override;

  void AllocateBuffers() override;
  void FreeBuffers() override;
  void ClearBuffers() override;

  // A wire from a card output: sourceRef is where that card keeps its output
  // sum, gainRef the wire's gain; both must outlive the entry. GUI thread,
  // under the audio lock. Always true.
  bool AddSource(TOutputChannelSum* const* sourceRef, const double* gainRef);
  // The wire went: removes the first entry with these references (later
  // entries move down one place). False when there is none.
  bool RemoveSource(TOutputChannelSum* const* sourceRef, const double* gainRef);
  // Removes every entry of one source; answers how many went.
  int RemoveSourcesOf(TOutputChannelSum* const* sourceRef);
  void ClearSources() { Sources_.clear(); }
  int32_t SourceCount() const { return static_cast<int32_t>(Sources_.size()); }

  // Audio thread.
  void ClearMix();
  // Adds source index's output block times its gain to the mix.
  void AddSourceToMix(int index);
  void SplitMix();
  double* MixBlock() { return Mix_.get(); }
  const double* MixBlock() const { return Mix_.get(); }
  double* LeftBuffer() { return Left_.get(); }
  double* RightBuffer() { return Right_.get(); }

  bool GetRoutine(TRTProcData& entry, int voice) override;
  bool GetRoutine2(TRTProcData&, int) override { return false; }
  bool GetOutputBuffer(double*& buffer, int output, int voice) override;
  void GetDataChunk(TSPStreamChunk& c) override;
  void GetData(TSPStreamData& d) override;
  void SetVoiceCount(int count) override;
  bool ResolveUpstream(int output, bool polyphonic) override;
  bool DependsOn(TSPBase*, int, int&) override { return false; }
  void DisconnectAll() override { DisconnectAllOutputs(); }
  // Per-sample reads: reads per frame of one output and voice (0: every read advances).
  void SetReadsPerFrame(int output, int voice, int32_t reads);

 private:
  struct TSource {
    TOutputChannelSum* const* SourceRef;
    const double* GainRef;
  };
  struct TReadCounter {
    int32_t Reads = 0;
    int32_t ReadsPerFrame = 0;
    int32_t Position = 0;
  };
  std::vector<TSource> Sources_;
  TReadCounter Counters_[2][kReadVoices];
  std::unique_ptr<double[]> Work_;
  std::unique_ptr<double[]> Mix_;
  std::unique_ptr<double[]> Left_;
  std::unique_ptr<double[]> Right_;
  designer_detail::TSplitKernel Kernel_;
};
