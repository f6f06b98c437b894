#pragma once
// TRotatingFilterBank: the rotating filter bank. Per channel up to four filters run
// side by side on the same input, and a repeating cycle fades each in and out
// in turn: each filter owns a segment of the cycle (a length in milliseconds
// or ticks) and is loudest at its middle. One channel can be delayed against
// the other by up to 255 ms through two output lines, which also delay both
// channels by at least one sample. The lines are allocated with the buffers.

#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/MultiModeFilter.h"
#include "dsp/effects/StereoEffect.h"

struct TXFilterStage {
  std::unique_ptr<TDSPMultiFilter> Filter;
  float Share = 0.0f;
  int32_t LengthSamples = 0;
  float LengthMs = 0.0f;
  float Phase = 0.0f;
  float Centre = 0.0f;
  float Start = 0.0f;
  int32_t Length = 90;
};

class TRotatingFilterBank : public TDSPStereoEffect {
 public:
  static constexpr int32_t kCapacity = 4;

  TRotatingFilterBank();
  ~TRotatingFilterBank() override;

  void SetRateContext(TDSPRateContext* given) override;
  void AllocateBuffers() override;
  void FreeBuffers() override;
  void Recalculate() override;
  void TempoChanged() override;
  void ResetModulation() override;
  void ClearState() override;
  void ProcessStereo(double* left, double* right) override;

  void SetCount(int32_t count);
  // side 0 left, any other value right; an index outside 0..3 is ignored.
  void SetStageLength(int32_t side, int32_t index, int32_t length);
  void SetRightShift(double ms);
  void SetInterpolation(int32_t mode);

  // The shaped window: 7001 entries, 1 - (1 - j/4000)^5 from entry 1000.
  static const double* WindowTable();

  int32_t MaxShift = 0;
  int32_t Interpolation = 1;
  double RightShift = 0.0;
  int32_t StageCount = 4;
  float CycleMsLeft = 0.0f, CycleMsRight = 0.0f;
  int32_t CycleLengthLeft = 1, CycleLengthRight = 1;
  int32_t Capacity = kCapacity;
  double PhaseStepLeft = 1.0, PhaseStepRight = 1.0;
  int32_t ShiftPositionRight = 0, ShiftLengthRight = 1, ShiftPositionLeft = 0, ShiftLengthLeft = 1;
  TXFilterStage StageLeft[kCapacity];
  TXFilterStage StageRight[kCapacity];

 private:
  void SetUpCycle();
  void SetUpChannel(TXFilterStage* stages, float& cycleMs, int32_t& cycleLength, double& step);
  void ComputeShift();
  double RunStages(TXFilterStage* stages, double step, double input);
  std::vector<double> ShiftLineLeft, ShiftLineRight;
};
