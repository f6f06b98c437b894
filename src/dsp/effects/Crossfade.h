#pragma once
// TCrossfade: a linear crossfade out = (1 - x) A + x B, per sample or per
// block; input 0 carries the amount x, input 1 A and input 2 B. The amount is
// not clamped, so values outside 0..1 extrapolate. Real-time safe apart from
// the buffer allocation (GUI thread).

#include <vector>

#include "engine/DSPBase.h"

class TCrossfade : public TDSPControl {
 public:
  void AllocateBuffers() override;
  void FreeBuffers() override;
  void InitBufferRefs() override;
  void ProcessBlock() override;
  void ProcessSample() override { Output = (1.0 - Amount) * A + Amount * B; }
  void ProcessBlockFrom() override;
  void ProcessVoiceSample() override;

  void SetValueA(double x) { A = x; }
  void SetValueB(double x) { B = x; }
  virtual void SetValueAAll(double x);
  virtual void SetValueBAll(double x);
  virtual void SetValueAAt(const double& x, const int32_t& index);
  virtual void SetValueBAt(const double& x, const int32_t& index);

  double* FadeBuffer = nullptr;
  double* ABuffer = nullptr;
  double* BBuffer = nullptr;
  double A = 0.0;
  double B = 0.0;
  double Amount = 0.0;

 private:
  std::vector<double> FadeStore, AStore, BStore;
};
