#pragma once
// TDistortion: the distortion block of the effect chain. Per channel a
// drive gain, optional volume tracking, clipping before or after shaping, one
// of seventeen shaping curves with the drive as its parameter, up to two
// filters before or after shaping, and a surround crossing of the channels.
// ShapeBuffer is the curve dispatcher; every curve stays finite for any
// parameter (NaN counts as 0, magnitudes are held at 1000).

#include <cstdint>
#include <memory>

#include "dsp/MultiModeFilter.h"
#include "dsp/effects/StereoEffect.h"

// Maps count samples of source into destination (they may be the same) by
// curve 1..16; 0 and 17..255 select the default curve.
void ShapeBuffer(int32_t count, const double* source, double* destination, uint8_t curve, double x);

class TDistortion : public TDSPStereoEffect {
 public:
  TDistortion();
  ~TDistortion() override;

  void SetRateContext(TDSPRateContext* given) override;
  void ProcessStereo(double* left, double* right) override;

  void SetSurround(double x);           // 0..1
  void SetDriveLeft(double x);          // 0..1
  void SetDriveRight(double x);         // 0..1
  void SetVolumeTrackAmount(double x);  // 0..1
  void SetVolumeTrackType(int32_t type);
  void SetFlip(bool on) { Flip = on; }
  void SetPreFilter(bool on) { PreFilter = on; }
  void SetTypeLeft(int32_t type);  // 0 becomes 1
  void SetTypeRight(int32_t type);
  void SetClipThreshold(double x);
  void SetClipLevel(double x);
  void SetClipMode(uint8_t mode) { ClipMode = mode; }
  void SetClipType(uint8_t type) { ClipType = type; }
  void SetLeftFilter1On(bool on) { LeftFilter1On = on; }
  void SetLeftFilter2On(bool on) { LeftFilter2On = on; }
  void SetRightFilter1On(bool on) { RightFilter1On = on; }
  void SetRightFilter2On(bool on) { RightFilter2On = on; }

  double Surround = 0.4;
  double DriveLeft = 0.0001223;
  double DriveRight = 0.0600121;
  double ClipLevel = 0.5;
  double ClipThreshold = 10.0;
  double LevelLeft = 0.0;
  double LevelRight = 0.0;
  double VolumeTrackAmount = 0.0;
  uint8_t VolumeTrackType = 0;
  uint8_t ClipMode = 0;
  uint8_t ClipType = 0;
  uint8_t TypeLeft = 1;
  uint8_t TypeRight = 1;
  bool PreFilter = false;
  bool Flip = false;
  bool LeftFilter1On = false;
  bool LeftFilter2On = false;
  bool RightFilter1On = false;
  bool RightFilter2On = false;
  std::unique_ptr<TDSPMultiFilter> FilterLeft1, FilterLeft2, FilterRight1, FilterRight2;

 private:
  void FilterStep();
  void Clip(bool afterShaping);
};
