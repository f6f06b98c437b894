#pragma once
// TModTapReverb: what "XVerb" and "ModVerb" share — one stereo line read at
// the write position and four taps, the recirculating value scaled by the
// feedback and run through a two-pole low- or high-pass whose cutoff a sine
// sweeps. The filter and the taps are updated once per millisecond of samples
// (the control update); the cards differ in where the taps sit.
//
// Kept safe: tap indices are brought into [0, L) by one modulo, values written
// back into the line (and the filter's output state) are held to ±88, and the
// sines' phases wrap at 2π.

#include <cstdint>

#include "cards/base/SynthCardDelayBase1.h"

constexpr int32_t kModTapCount = 4;

// Phase increment per control update for an oscillator speed value (0..212).
double ModTapSpeedIncrement(int32_t v);
// Adds an increment to a sine phase, wrapped at 2π.
double AdvanceSinePhase(double phase, double inc);

class TModTapReverb : public TSynthcardReverb {
 public:
  static constexpr int32_t kDry = 10, kWet = 11, kUnit = 12, kLength = 13, kFeedback = 14, kFilterType = 15,
                           kCutoff = 16, kQ = 17;

  struct TBiquad {
    double B0 = 0, B1 = 0, B2 = 0, A1 = 0, A2 = 0;
  };
  struct TFilterState {
    double X1 = 0, X2 = 0, Y1 = 0, Y2 = 0;
  };

  TModTapReverb();
  void CtrlChanged(int32_t index) override;
  void SetRateContext(TDSPRateContext* given) override;
  void UpdateTimedParams() override;
  void ConvertProgram(int32_t program, int32_t version) override;
  // The base's resize; after it (or a new tap fraction) the taps are placed again.
  void ResizeDelayBuffers() override;
  void ProcessAudio() override;

  // The coefficients for cutoff fc of a filter type and damping r at a rate.
  static TBiquad Coefficients(int32_t type, double fc, double r, const TDSPRateContext& context);

  int32_t FilterType = 0;
  double Cutoff = 522.0, Damping = 1.2;
  TBiquad Coef;
  TFilterState State[2];
  double CutDepth = 0.0, CutInc = 0.0, CutPhase = 0.0;
  double Fractions[kModTapCount] = {0.2, 0.4, 0.6, 0.8};
  // Frames since the last control update; -1: one runs before the next frame.
  int32_t ControlCounter = -1;

 protected:
  // Rows 10-17: levels, length, feedback on the first panel, filter on the second.
  void DeclareCommonRows(int32_t main, int32_t filter, const char* unitCaption, TParamKind feedbackKind,
                         TParamKind qKind);
  // The cutoff oscillator steps and the coefficients are recomputed.
  void UpdateFilter();
  // Once per millisecond of samples (and at the first frame after a rate
  // change); true when it moved the read indices (the loop reloads them).
  virtual bool ControlUpdate() = 0;
  // The taps go to their places in a line of length n after a resize.
  virtual void PlaceTaps(int64_t n) = 0;
  // The read indices the next frames use (advanced by the loop).
  virtual void LoadReadIndices(int64_t* read) = 0;
  // The loop's indices after a block (kept or dropped by the card).
  virtual void StoreReadIndices(const int64_t* read) = 0;
};
