#pragma once
// Wave shapers: small kernels that bend a signal through a fixed formula set
// by one shape amount, and TDSPMultiShaper1, which runs the one chosen by a
// shape-type number 0..50 (names: valuenames::ShapeTypeName).
//
// Threads: set up on the GUI thread; ProcessSample, ProcessBuffer, SetShape
// and SetType run on the audio thread too and never allocate: the multi-shaper
// keeps its shaper in one of two in-place slots and builds a new one in the other.

#include <cstddef>
#include <cstdint>

#include "dsp/oscillators/DSPBaseOscillator.h"
#include "engine/DSPBase.h"

class TDSPShaper : public TDSPControl {
 public:
  // s := x clamped to 0.001..0.999 (NaN ignored), then the asymmetry and Recalculate.
  void SetShape(double x);
  // Type number := nearest integer of x clamped to 0..50, then Recalculate.
  virtual void SetType(double x);
  void SetTypeRef(const double& x) { SetType(x); }

  double TypeValue = 0.0;
  double S = 0.5;
  double HundredOverA = 100000.0;
  double A = 0.001;
  double InvA = 1000.0;
  double GainA = 0.001 * 0.25 * 0.01;  // a / 400
  double AbsX = 0.0;
  int8_t SignX = 0;
  int16_t TypeNumber = 0;

 protected:
  static double Sigma(double x) { return x > 0.0 ? 1.0 : -1.0; }
  static double Single(double v) { return static_cast<double>(static_cast<float>(v)); }
};

class TDSPNullShaper : public TDSPShaper {
 public:
  void ProcessSample() override { Output = Input; }
};

class TDSPEdgeCrushShaper : public TDSPShaper {
 public:
  void Recalculate() override { A075 = 0.75 * A; }
  double A075 = 0.0;
};

class TDSPPulseWidthShaper1 : public TDSPEdgeCrushShaper {
 public:
  void ProcessSample() override;
};
class TDSPEdgeCrushShaper1 : public TDSPEdgeCrushShaper {
 public:
  void ProcessSample() override;
};
class TDSPEdgeCrushShaper2 : public TDSPEdgeCrushShaper {
 public:
  void Recalculate() override;
  void ProcessSample() override;
  double A04 = 0.0, A06By76 = 0.0, A075By100 = 0.0;
};

class TDSPSquareShaper : public TDSPShaper {
 public:
  void Recalculate() override { S075 = 0.75 * S; }
  double S075 = 0.0;
};
class TDSPSquareShaper1 : public TDSPShaper {
 public:
  void ProcessSample() override;
  int16_t Counter = 0;
  double Phi = 0.0;
  bool Low = false;
};
class TDSPSquareShaper2 : public TDSPShaper {
 public:
  void ProcessSample() override;
  int16_t Counter = 0;
  double Phi = 0.0;
};
class TDSPSquareShaper3 : public TDSPSquareShaper {
 public:
  void ProcessSample() override;
};
class TDSPSquareShaper4 : public TDSPSquareShaper {
 public:
  void ProcessSample() override;
};
class TDSPSquareShaper5 : public TDSPShaper {
 public:
  void Recalculate() override;
  void ProcessSample() override;
  double B = 0.0, E = 0.0, C = 0.0, Previous = 0.0;
};
class TDSPQuantizeShaper1 : public TDSPShaper {
 public:
  void Recalculate() override { InvS = S != 0.0 ? 1.0 / S : 0.0; }
  void ProcessSample() override;
  double InvS = 0.0;
};
class TDSPMinimumShaper1 : public TDSPShaper {
 public:
  void ProcessSample() override;
};
class TDSPMaximumShaper1 : public TDSPShaper {
 public:
  void ProcessSample() override;
};
class TDSPRandomShaper1 : public TDSPShaper {
 public:
  void ProcessSample() override;
  TOscRandom Rng;
};
class TDSPRandomShaper2 : public TDSPShaper {
 public:
  void ProcessSample() override;
  TOscRandom Rng;
};
class TDSPPeakInvertShaper1 : public TDSPShaper {
 public:
  void Recalculate() override;
  void ProcessSample() override;
  double Am02 = 0.0, A04 = 0.0, A0004 = 0.0;
};
class TDSPSqrtShaper1 : public TDSPShaper {
 public:
  void Recalculate() override;
  void ProcessSample() override;
  double SqrtS = 0.0;
};
class TDSPExpShaper1 : public TDSPShaper {
 public:
  void ProcessSample() override;
};
class TDSPLnShaper1 : public TDSPShaper {
 public:
  void ProcessSample() override;
};
class TDSPLnShaper2 : public TDSPShaper {
 public:
  void ProcessSample() override;
};
class TDSPLnShaper3 : public TDSPShaper {
 public:
  void ProcessSample() override;
};
class TDSPLnShaper4 : public TDSPShaper {
 public:
  void ProcessSample() override;
};
class TDSPTanShaper1 : public TDSPShaper {
 public:
  void ProcessSample() override;
};
class TDSPCoTanShaper1 : public TDSPShaper {
 public:
  void ProcessSample() override;
};
class TDSPPowerShaper1 : public TDSPShaper {
 public:
  void Recalculate() override { S3 = 3.0 * S; }
  void ProcessSample() override;
  double S3 = 0.0;
};
class TDSPSinShaper1 : public TDSPShaper {
 public:
  void ProcessSample() override;
};
class TDSPPeakInvertShaper2 : public TDSPShaper {
 public:
  void Recalculate() override;
  void ProcessSample() override;
  double S2 = 0.0, OnePlus = 1.0, OneMinus = 1.0;
};
class TDSPExpShaper2 : public TDSPShaper {
 public:
  void ProcessSample() override;
};
class TDSPSqrtShaper2 : public TDSPShaper {
 public:
  void ProcessSample() override;
};
class TDSPFuzzShaper1 : public TDSPShaper {
 public:
  void ProcessSample() override;
};
// Its denominator 1 + k|x| reaches 0 for k < 0 (s above 0.512): it is held
// at a magnitude of at least 1e-3, so the output stays finite.
class TDSPFuzzShaper2 : public TDSPShaper {
 public:
  void Recalculate() override;
  void ProcessSample() override;
  double S32 = 0.0, K0 = 0.0, K = 0.0, OnePlusK = 1.0;
};
class TDSPFuzzShaper3 : public TDSPShaper {
 public:
  void Recalculate() override;
  void ProcessSample() override;
  double K = 0.0, OnePlusK = 1.0;
};
class TDSPFuzzShaper4 : public TDSPShaper {
 public:
  void Recalculate() override;
  void ProcessSample() override;
  double PiS = 0.0, InvSinPiS = 0.0, InvS = 0.0;
};
class TDSPFuzzShaper5 : public TDSPShaper {
 public:
  void Recalculate() override {
    A10 = 10.0 * S;
    A10m1 = A10 - 1.0;
  }
  void ProcessSample() override;
  double A10 = 0.0, A10m1 = 0.0;
};
class TDSPTestShaper1 : public TDSPShaper {
 public:
  void ProcessSample() override;
};

class TDSPMultiShaper1 : public TDSPShaper {
 public:
  static constexpr int kTypeCount = 51;
  static constexpr std::size_t kSlotSize = 1024;
  TDSPMultiShaper1();
  ~TDSPMultiShaper1() override;
  void ProcessSample() override;
  void Recalculate() override;
  void ProcessBuffer(double* values) override;
  void SetType(double x) override;
  // Builds the shaper of the type number in the spare slot and swaps it in
  // (under the audio lock from other threads); the old one's state is dropped.
  virtual void SelectType();
  TDSPShaper* Current() const { return Shaper; }

 private:
  TDSPShaper* Shaper = nullptr;
  int ActiveSlot = 0;
  alignas(std::max_align_t) unsigned char Slots[2][kSlotSize];
};
