#pragma once
// TPhaser: the phaser block. Each channel runs through an even number of
// first-order all-pass stages sharing one coefficient, which an oscillator
// per channel sweeps once per slice (the coefficient glides across the
// slice). The all-pass output is fed back into its own channel and partly
// into the other, and one channel can be delayed against the other by up to
// 254.5 ms through two output lines (both channels are at least one sample
// late). The lines are allocated with the buffers; the fed-back signal is
// bounded far above full scale, so feedback plus cross feedback above 1 stays
// finite.

#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/effects/StereoEffect.h"
#include "dsp/oscillators/DSPOscillator.h"

class TPhaser : public TDSPStereoEffect {
 public:
  static constexpr int32_t kStateSlots = 100;

  TPhaser();
  ~TPhaser() override;

  void SetRateContext(TDSPRateContext* given) override;
  void AllocateBuffers() override;
  void FreeBuffers() override;
  void Recalculate() override;
  void ResetModulation() override;
  void ClearState() override;
  void ProcessStereo(double* left, double* right) override;

  void SetStagesLeft(uint8_t count);  // even, 2..64
  void SetStagesRight(uint8_t count);
  void SetFeedbackLeft(float x);  // -1..1
  void SetFeedbackRight(float x);
  void SetCrossLeftRight(float x);  // -1..1
  void SetCrossRightLeft(float x);
  void SetPhaseLeft(float x);  // 0..1
  void SetPhaseRight(float x);
  void SetDepthLeft(float x);  // 0..1
  void SetDepthRight(float x);
  void SetRightShift(float ms);  // -254.5..254.5

  TDSPOscillator& LfoLeft() { return *Lfos[0]; }
  TDSPOscillator& LfoRight() { return *Lfos[1]; }

  double PhaseLeft = 0.0, PhaseRight = 0.0;
  double DepthLeft = 0.0, DepthRight = 0.0;
  double PreviousCoefficientLeft = 0.0, PreviousCoefficientRight = 0.0;
  double FeedbackStateLeft = 0.0, FeedbackStateRight = 0.0;
  double CrossLeftRight = 0.1;
  double CrossRightLeft = 0.1;
  double FeedbackLeft = 0.1;
  double FeedbackRight = 0.1;
  int32_t MaxStages = 64;
  int32_t StagesLeft = 4, StagesRight = 4;
  double StageStateLeft[kStateSlots] = {};
  double StageStateRight[kStateSlots] = {};
  double RightShift = 0.0;
  double SweepScale = 0.15651764274966565;
  int32_t ShiftPositionRight = 0, ShiftLengthRight = 1, ShiftPositionLeft = 0, ShiftLengthLeft = 1;
  int32_t MaxShift = 1000;

 private:
  double Coefficient(TDSPOscillator& lfo, double phase, double depth, double previous) const;
  void ComputeShift();
  void SetStages(int32_t& field, uint8_t count);
  std::unique_ptr<TDSPOscillator> Lfos[2];
  std::vector<double> ShiftLineLeft, ShiftLineRight;
};
