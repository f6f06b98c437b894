#pragma once
// A small family on one shared pole: one-pole low- and high-pass, four equal
// one-pole low-passes folded into one recurrence, and a two-pole band-pass and
// band-reject whose pole radius comes from the bandwidth.

#include "dsp/filters/DSPFilters1.h"

class TDSPOnePoleFilter : public TDSPCustomFilter {
 public:
  void ClearBuffers() override;
  void Recalculate() override;
  void FlushDenormalState() override;

  double y1 = 0.0, y2 = 0.0, y3 = 0.0, y4 = 0.0;
  double x1 = 0.0, x2 = 0.0;
  double c0 = 0.0, c1 = 0.0, c2 = 0.0, d1 = 0.0, d2 = 0.0, d3 = 0.0, d4 = 0.0;
};

class TDSPOnePoleFilterLP : public TDSPOnePoleFilter {
 public:
  void ProcessSample() override;
  void Recalculate() override;
  void ProcessBuffer(double* values) override;
};

class TDSPOnePoleFilterHP : public TDSPOnePoleFilter {
 public:
  void ProcessSample() override;
  void Recalculate() override;
  void ProcessBuffer(double* values) override;
};

class TDSPOnePoleFilterLP4 : public TDSPOnePoleFilter {
 public:
  void ProcessSample() override;
  void Recalculate() override;
  void ProcessBuffer(double* values) override;
};

class TDSPOnePoleFilterB : public TDSPOnePoleFilter {
 public:
  void ProcessSample() override;
  void Recalculate() override;
  void ProcessBuffer(double* values) override;
  double K = 0.0, R = 0.0;

 protected:
  double CosTheta = 0.0;
};

class TDSPOnePoleFilterBP : public TDSPOnePoleFilterB {
 public:
  void Recalculate() override;
};

class TDSPOnePoleFilterBR : public TDSPOnePoleFilterB {
 public:
  void Recalculate() override;
};
