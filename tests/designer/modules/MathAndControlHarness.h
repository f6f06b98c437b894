#pragma once
// A design in memory for the module tests: a master on a recording host, the
// design output, and small critical sources whose samples the test chooses.

#include <memory>
#include <vector>

#include "designer/CardSums.h"
#include "designer/CuSignalProcessor.h"
#include "designer/DesignMaster.h"
#include "designer/modules/DesignerModules.h"
#include "designer/modules/MathModules.h"
#include "designer/support/RecordingHost.h"

namespace modules_test {

// Plays a list of samples per voice, repeating the last one; voice v adds v * VoiceStep.
class TSequenceKernel : public TDSPControl {
 public:
  void ProcessBlockFrom() override {
    for (int32_t i = 0; i < Context->BlockSize; ++i) OutputBuffer[i] = Next();
  }
  void ProcessVoiceSample() override { OutputBuffer[CurrentVoiceIndex] = Next(); }
  void ProcessSample() override { Output = Next(); }
  double Next() {
    const double v = Values->empty() ? 0.0 : (*Values)[Position < Values->size() ? Position : Values->size() - 1];
    ++Position;
    return v + Offset;
  }
  const std::vector<double>* Values = nullptr;
  size_t Position = 0;
  double Offset = 0.0;
};

class TSequenceSource : public TSPAlwaysCritical {
 public:
  explicit TSequenceSource(std::vector<double> values, double voiceStep = 0.0)
      : Values(std::move(values)), VoiceStep(voiceStep) {
    SetPortCounts(0, 1);
    TypeLabel = Caption = "Sequence";
  }
  void CreateVoiceKernel(int voice) override {
    auto k = std::make_unique<TSequenceKernel>();
    k->Values = &Values;
    k->Offset = voice * VoiceStep;
    Kernels[voice] = std::move(k);
  }
  std::vector<double> Values;
  double VoiceStep;
};

struct THarness {
  TDSPRateContext Context;
  designer_test::TRecordingHost Host;
  std::unique_ptr<TSPMaster> Master;
  TOutputChannelSum* Out = nullptr;

  explicit THarness(int voices = 1, int32_t rate = 44100, int32_t block = 44) {
    RegisterDesignerModules();
    UpdateRateContext(Context, rate, block);
    Host.Context = &Context;
    Master = std::make_unique<TSPMaster>(&Host);
    List().SetVoiceCount(voices);
    Out = Add<TOutputChannelSum>(1);
  }
  TSPList& List() { return *Master->List(); }
  template <class T = TSPBase>
  T* Add(int32_t code) {
    TProcessorInfo info;
    info.TypeCode = code;
    info.New = true;
    if (!List().CreateProcessor(info)) return nullptr;
    return dynamic_cast<T*>(info.Processor);
  }
  template <class T>
  T* Adopt(std::unique_ptr<T> p) {
    TProcessorInfo info;
    info.New = true;
    T* raw = p.get();
    return List().AdoptProcessor(std::move(p), info) ? raw : nullptr;
  }
  TSPConstant* Constant(const char* text) {
    auto* c = Add<TSPConstant>(TSPConstant::kModule.Code);
    c->SetValueText(text);
    return c;
  }
  void Listen(TSPBase* p, int output = 0) {
    Out->ConnectInput(0, output, p);
  }
  void Compile() { Master->Recompile(); }
  void Run(int blocks = 1) {
    for (int b = 0; b < blocks; ++b) Master->ProcessBlock(Context.BlockSize);
  }
  double Left(int sample = 0) const { return Out->OutputBlock()[2 * sample]; }
  // A module's output block as its consumers read it (the design output only
  // copies blocks when something critical feeds it).
  double Block(TSPBase* p, int sample = 0, int output = 0, int voice = 0) {
    double* b = nullptr;
    return p->GetOutputBuffer(b, output, voice) && b ? b[sample] : -12345.0;
  }
  bool InCallList(const TSPBase* p) const {
    for (const auto& e : Out->CallList)
      if (e.Processor == p) return true;
    return false;
  }
};

}  // namespace modules_test
