#pragma once
// TStereoDelay: the stereo echo of the effect chain. Each channel has a circular
// line whose length is set in milliseconds or ticks; what is written back is
// the input plus the line's output, times the channel's feedback, optionally
// filtered, plus a share of the other channel's feedback signal. The lines are
// allocated with the buffers, or with lines on demand once the block is first
// switched on, at the longest delay the rate allows, so ProcessStereo never
// allocates (without lines it passes the dry signal); what re-enters a line is bounded far above
// full scale, so feedback plus cross feedback above 1 stays finite.

#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/MultiModeFilter.h"
#include "dsp/effects/StereoEffect.h"

class TStereoDelay : public TDSPStereoEffect {
 public:
  TStereoDelay();
  ~TStereoDelay() override;

  void SetRateContext(TDSPRateContext* given) override;
  void AllocateBuffers() override;
  void FreeBuffers() override;
  void Recalculate() override;
  void TempoChanged() override;
  void ClearState() override;
  void ProcessStereo(double* left, double* right) override;

  void SetLengthLeft(int32_t length);  // milliseconds or ticks
  void SetLengthRight(int32_t length);
  void SetFeedbackLeft(float x);
  void SetFeedbackRight(float x);
  void SetLeftFilterOn(bool on) { LeftFilterOn = on; }
  void SetRightFilterOn(bool on) { RightFilterOn = on; }
  void SetCrossLeftRight(float x);
  void SetCrossRightLeft(float x);
  bool HasLines() const { return !LineLeft.empty(); }

  double CrossLeftRight = 0.0;
  double CrossRightLeft = 0.0;
  bool RightFilterOn = false;
  bool LeftFilterOn = false;
  int32_t MaxLength = 0;
  int32_t LineLengthLeft = 1;
  int32_t LineLengthRight = 1;
  int32_t DelayLeft = 100;
  int32_t DelayRight = 100;
  int32_t PositionLeft = 0;
  int32_t PositionRight = 0;
  double FeedbackLeft = 0.1;
  double FeedbackRight = 0.1;
  std::unique_ptr<TDSPMultiFilter> FilterLeft, FilterRight;
  int32_t LongestDelayMs = 0;

 private:
  void BuildLines() override;
  void SizeLines();
  void ComputeLengths();
  std::vector<double> LineLeft, LineRight, FeedbackBufferLeft, FeedbackBufferRight;
  // Whether the lines may hold anything but zeros (ClearState skips clean lines).
  bool LinesDirty_ = false;
};
