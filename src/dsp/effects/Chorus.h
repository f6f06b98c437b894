#pragma once
// TChorus: the chorus block. Each channel has a circular delay line with
// feedback; two taps read it at delays that four oscillators move slowly, the
// two taps of a channel are averaged, and the lines exchange part of their
// contents. The oscillators run on the control-rate context and advance once
// per slice; the tap delays glide linearly between slice ends.
//
// The lines are allocated with the buffers, or with lines on demand once the
// block is first switched on, at the longest length the rate allows;
// ProcessStereo never allocates (without lines it passes the dry signal). Line lengths are held at 1 or more,
// read positions are wrapped with a bounded rule, and what re-enters a line
// is bounded far above full scale, so no setting runs away.

#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/effects/StereoEffect.h"
#include "dsp/oscillators/DSPOscillator.h"

class TChorus : public TDSPStereoEffect {
 public:
  TChorus();
  ~TChorus() override;

  void SetRateContext(TDSPRateContext* given) override;
  void AllocateBuffers() override;
  void FreeBuffers() override;
  void Recalculate() override;
  void TempoChanged() override;
  void ResetModulation() override;
  void ClearState() override;
  void ProcessStereo(double* left, double* right) override;
  bool HasLines() const { return !LineLeft.empty(); }

  void SetLengthLeft(float x);  // milliseconds or ticks
  void SetLengthRight(float x);
  void SetSizeLeft(float x);  // base tap delay, milliseconds or ticks
  void SetSizeRight(float x);
  void SetFeedbackLeft(float x);  // -1..1
  void SetFeedbackRight(float x);
  void SetCrossFeedbackLR(float x);  // -1..1
  void SetCrossFeedbackRL(float x);

  // Tap order: left 1, left 2, right 1, right 2.
  TDSPOscillator& Lfo(int k) { return *Lfos[k]; }

  double TapTarget[4] = {};
  double CrossFeedbackLR = 0.1;
  double CrossFeedbackRL = 0.1;
  double FeedbackLeft = 0.1;
  double FeedbackRight = 0.1;
  double TapPrevious[4] = {};
  double LfoOutput[4] = {};
  float LengthLeft = 5.0f, LengthRight = 5.0f;
  int32_t LineLengthLeft = 1, LineLengthRight = 1;
  int32_t PositionLeft = 0, PositionRight = 0;
  int32_t MaxLength = 0;
  float TapBaseLeft = 0.0f, TapBaseRight = 0.0f;
  float SizeLeft = 0.0f, SizeRight = 0.0f;
  bool FirstSlice = true;

 private:
  void BuildLines() override;
  void SizeLines();
  void ComputeLengths();
  void StepOscillators();
  std::unique_ptr<TDSPOscillator> Lfos[4];
  std::vector<double> LineLeft, LineRight;
};
