#pragma once
// Clipping kernels: a threshold distortion mixed with the dry signal by a
// gain, and soft clippers with a parabolic knee (a positive and a negative
// stage, and the parabolic saturator that chains both with an asymmetry).
// Stateless apart from their parameters; real-time safe throughout.

#include <memory>

#include "engine/DSPBase.h"

class TDSPDistortion1 : public TDSPControl {
 public:
  void SetPositiveThreshold(double x) { PositiveThreshold = x; }
  void SetNegativeThreshold(double x) { NegativeThreshold = x; }
  void SetPositiveClamp(double x) { PositiveClamp = x; }
  void SetNegativeClamp(double x) { NegativeClamp = x; }
  void SetGain(double x) { Gain = x; }

  void ProcessSample() override;
  // Thresholds, clamps and gain from ports 1-5 at every sample.
  void ProcessBlockFrom() override;
  void ProcessVoiceSample() override;

  double PositiveThreshold = 0.0;
  double NegativeThreshold = 0.0;
  double PositiveClamp = 0.0;
  double NegativeClamp = 0.0;
  double Gain = 0.0;

 private:
  double PortSample(int32_t i) const;
};

// Positive soft clipper: linear up to k L, a parabola up to (2 - k) L, then L.
class TDSPSaturator : public TDSPControl {
 public:
  void SetKnee(double k);
  void SetLevel(double level);
  void ProcessSample() override;
  void Recalculate() override;

  double TwoMinusKnee = 0.0;
  double KneeStart = 0.0;
  double Knee = 0.0;
  double Level = 0.0;

 protected:
  double Parabola(double x) const;
};

class TDSPPositiveSaturator : public TDSPSaturator {};

// The mirror stage for a negative level.
class TDSPNegativeSaturator : public TDSPSaturator {
 public:
  void ProcessSample() override;
};

class TDSPParabolicSaturator : public TDSPControl {
 public:
  TDSPParabolicSaturator();
  ~TDSPParabolicSaturator() override;

  void SetLevel(double x);  // 0.1..4
  void SetKnee(double x);   // 0..1
  void SetBias(double x);   // -1..1
  void ProcessSample() override;
  void Recalculate() override;

  TDSPPositiveSaturator& Positive() { return *Positive_; }
  TDSPNegativeSaturator& Negative() { return *Negative_; }

  double Bias = 0.0;
  double Knee = 0.0;
  double Level = 0.0;

 private:
  std::unique_ptr<TDSPPositiveSaturator> Positive_;
  std::unique_ptr<TDSPNegativeSaturator> Negative_;
};
