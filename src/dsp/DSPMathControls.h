// Per-sample arithmetic kernels of the DSP library. Each control computes its
// output from operand A (and B): as single values through the operand setters,
// whole blocks through ProcessBlock (own buffers) or ProcessBlockFrom (linked
// inputs), and one voice's sample through ProcessVoiceSample.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/DSPBase.h"

class TDSPMathControl;

// A read-only buffer of ones as long as the silent buffer: the default input of
// multiplying controls.
const double* SharedOnesBuffer();

// What the first control of a fused run remembers about the controls it covers.
struct TFusedMathContext {
  static constexpr int kMaxCovered = 8;
  static constexpr int kMaxConstant = 6;
  const double* In1[kMaxCovered] = {};
  const double* In2[kMaxCovered] = {};
  double* Out[kMaxCovered] = {};
  const double* Constant[kMaxConstant] = {};  // read once per block, at its first element
  const double* Signal[kMaxConstant] = {};
  bool ConstantIsB[kMaxConstant] = {};
  // Per covered control: 1 when its input A is the previous control's output,
  // 2 when its input B is, else 0 (lets block routines pass the value on in a register).
  uint8_t ChainMode[kMaxCovered] = {};
  int32_t Covered = 0;
};

// The fused block routines use 256-bit vectors where the processor has them;
// this switches them off or on again (for comparisons), returning the old state.
bool SetFusedMathWideVectors(bool on);

class TDSPMathControl : public TDSPControl {
 public:
  void Recalculate() override { State = 0.0; }
  // The math controls answer the generic query with "no routine": fusion needs
  // the run of following controls, which GetFusedRoutine receives.
  void QueryFusion(int32_t& kind, TDSPBlockRoutine& routine) override;

  // Offers one routine covering this control and some of those after it in run
  // (run[0] must be this control). absorbed: covered - 1, or -1 when nothing fits.
  void GetFusedRoutine(TDSPControl* const* run, int32_t runLength, int32_t& absorbed, bool queryOnly,
                       bool blockMode, TDSPBlockRoutine& routine);

  double State = 0.0;
  TFusedMathContext Fused;

  // The fused routines (called on the first control of the run).
  void FusedBlockAA();
  void FusedBlockAM();
  void FusedBlockAS();
  void FusedBlockAMAMAM();
  void FusedBlockMAMAMAMA();
  void FusedBlockMMAMAMAM();
  void FusedBlockMAbsAMAbs();
  void FusedVoiceAA();
  void FusedVoiceAM();
  void FusedVoiceAR();
  void FusedVoiceAS();
  void FusedVoiceMA();
  void FusedVoiceMM();
  void FusedVoiceMS();
  void FusedVoiceARA();
  void FusedVoiceARS();
  void FusedVoiceMAM();
  void FusedVoiceMMA();
  void FusedVoiceMMS();
  void FusedVoiceMASMAMA();
  void FusedMulAddConstants();
  void FusedMulThenAdd();
  void FusedMulThenMul();
  void FusedMulThenSub();
  void FusedAddThenAdd();
  void FusedAddThenMul();
  void FusedAddThenSub();

 private:
  template <int... Ops>
  void FusedBlock();
  template <int... Ops>
  void FusedVoice();
  // Two-control voice routines with the wiring between them fixed at compile time.
  template <int Mode, int O0, int O1>
  void FusedVoicePair();
  template <int O0, int O1>
  static TDSPBlockRoutine VoicePairRoutine(uint8_t mode);
  void FillFusedContext(TDSPControl* const* run, int32_t covered);
};

class TDSPMathControlOneOperand : public TDSPMathControl {
 public:
  void SetOperandA(double a) {
    OperandA = a;
    Recalculate();
  }
  void SetOperandAFilled(double a);
  virtual double* OperandABuffer() { return InputBuffer; }

  void ProcessBlock() override;
  void ProcessBlockFrom() override;
  void ProcessVoiceSample() override;

  double OperandA = 0.0;
};

class TDSPMathControlTwoOperands : public TDSPMathControlOneOperand {
 public:
  ~TDSPMathControlTwoOperands() override;
  virtual void SetOperandB(double b) {
    OperandB = b;
    Recalculate();
  }
  void SetOperandBFilled(double b);
  double* OperandBBuffer() { return BBuffer.get(); }

  void AllocateBuffers() override;
  void FreeBuffers() override;
  void ClearBuffers() override;
  void ProcessBlock() override;
  void ProcessBlockFrom() override;
  void ProcessVoiceSample() override;

  double OperandB = 0.0;

 protected:
  std::unique_ptr<double[]> BBuffer;
};

class TDSPOnlyPos1Op : public TDSPMathControlOneOperand {
 public:
  void Recalculate() override { Valid = OperandA > 0.0; }
  bool Valid = false;
};

class TDSPOnlyPos2Op : public TDSPMathControlTwoOperands {
 public:
  void Recalculate() override { Valid = OperandB > 0.0; }
  bool Valid = false;
};

// ---- two-operand members --------------------------------------------------------

class TDSPAdd2 : public TDSPMathControlTwoOperands {
 public:
  void ProcessSample() override { Output = OperandA + OperandB; }
  void ProcessBlock() override;
  void ProcessBlockFrom() override;
  void ProcessVoiceSample() override;
};

class TDSPMultiply2 : public TDSPMathControlTwoOperands {
 public:
  TDSPMultiply2();
  void ProcessSample() override { Output = OperandA * OperandB; }
  void ProcessBlock() override;
  void ProcessBlockFrom() override;
  void ProcessVoiceSample() override;
};

class TDSPSubtract : public TDSPMathControlTwoOperands {
 public:
  void ProcessSample() override { Output = OperandA - OperandB; }
  void ProcessBlockFrom() override;
  void ProcessVoiceSample() override;
};

// A - B in ProcessBlockFrom only; its single-sample step is the base's (output 0).
class TDSPSubtract2 : public TDSPMathControlTwoOperands {
 public:
  void ProcessSample() override { Output = 0.0; }
  void ProcessBlockFrom() override;
};

class TDSPDivide : public TDSPMathControlTwoOperands {
 public:
  void Recalculate() override;
  void ProcessSample() override;
  void ProcessBlock() override;
  void ProcessBlockFrom() override;
  void ProcessVoiceSample() override;
  bool Valid = false;
};

class TDSPMin : public TDSPMathControlTwoOperands {
 public:
  void ProcessSample() override { Output = OperandA < OperandB ? OperandA : OperandB; }
};

class TDSPMax : public TDSPMathControlTwoOperands {
 public:
  void ProcessSample() override { Output = OperandA > OperandB ? OperandA : OperandB; }
};

class TDSPPower : public TDSPMathControlTwoOperands {
 public:
  void ProcessSample() override;
};

class TDSPLogN : public TDSPOnlyPos2Op {
 public:
  void ProcessSample() override;
};

class TDSPFMOp : public TDSPMathControlTwoOperands {
 public:
  void ProcessSample() override;
};

class TDSPFMSineOp : public TDSPMathControlTwoOperands {
 public:
  void ProcessSample() override;
};

class TDSPFMOp6thOrder : public TDSPMathControlTwoOperands {
 public:
  void ProcessSample() override;
};

// Clamps the input value between the lower limit A and the upper limit B.
class TDSPClipper : public TDSPMathControlTwoOperands {
 public:
  ~TDSPClipper() override;
  void AllocateBuffers() override;
  void FreeBuffers() override;
  void ClearBuffers() override;
  void ProcessSample() override;
  void ProcessBlock() override;
  void ProcessBlockFrom() override;
  void ProcessVoiceSample() override;
  double* OperandABuffer() override { return ABuffer.get(); }

 private:
  std::unique_ptr<double[]> ABuffer;
};

class TDSPSampleAndHold : public TDSPMathControlTwoOperands {
 public:
  void ProcessSample() override;
  bool Armed = true;
};

// ---- one-operand members --------------------------------------------------------

#define ZARVO_DSP_ONE_OPERAND(Name, Expression)          \
  class Name : public TDSPMathControlOneOperand {        \
   public:                                               \
    void ProcessSample() override {                      \
      const double A = OperandA;                         \
      Output = (Expression);                             \
    }                                                    \
  };

double Dsp4thOrderSine(double a);
double Dsp6thOrderSine(double a);
double Dsp8thOrderSine(double a);

ZARVO_DSP_ONE_OPERAND(TDSPSquareRoot, __builtin_sqrt(A))
ZARVO_DSP_ONE_OPERAND(TDSPSquare, A * A)
ZARVO_DSP_ONE_OPERAND(TDSPInvert, A * (-1.0))
ZARVO_DSP_ONE_OPERAND(TDSPSign, A > 0.0 ? 1.0 : -1.0)
ZARVO_DSP_ONE_OPERAND(TDSPLog2, __builtin_log2(A))
ZARVO_DSP_ONE_OPERAND(TDSPLog10, __builtin_log10(A))
ZARVO_DSP_ONE_OPERAND(TDSPExp, __builtin_exp(A))
ZARVO_DSP_ONE_OPERAND(TDSPTan, __builtin_tan(A))
ZARVO_DSP_ONE_OPERAND(TDSPArctan, __builtin_atan2(A, 1.0))
ZARVO_DSP_ONE_OPERAND(TDSPArcCosine, __builtin_atan2(A, __builtin_sqrt(1.0 - A * A)))
ZARVO_DSP_ONE_OPERAND(TDSPArcSine, __builtin_atan2(__builtin_sqrt(1.0 - A * A), A))
ZARVO_DSP_ONE_OPERAND(TDSPFrac, A - __builtin_trunc(A))
ZARVO_DSP_ONE_OPERAND(TDSPWrap, A - __builtin_nearbyint(A))
ZARVO_DSP_ONE_OPERAND(TDSPCycleToRad, A * 6.2831854820251465)
ZARVO_DSP_ONE_OPERAND(TDSPDegToRad, A * 0.01745329238474369)
ZARVO_DSP_ONE_OPERAND(TDSPGradToRad, A * 0.015707964077591896)
ZARVO_DSP_ONE_OPERAND(TDSPRadToCycle, A * 0.15915493667125702)
ZARVO_DSP_ONE_OPERAND(TDSPRadToDeg, A * 57.295780181884766)
ZARVO_DSP_ONE_OPERAND(TDSPRadToGrad, A * 63.6619758605957)
ZARVO_DSP_ONE_OPERAND(TDSPParabolicSine, A * (8.0 - 16.0 * __builtin_fabs(A)))
ZARVO_DSP_ONE_OPERAND(TDSP4ThOrderSine, Dsp4thOrderSine(A))
ZARVO_DSP_ONE_OPERAND(TDSP6ThOrderSine, Dsp6thOrderSine(A))
ZARVO_DSP_ONE_OPERAND(TDSP8ThOrderSine, Dsp8thOrderSine(A))

#undef ZARVO_DSP_ONE_OPERAND

class TDSPAbs : public TDSPMathControlOneOperand {
 public:
  void ProcessSample() override { Output = __builtin_fabs(OperandA); }
  void ProcessBlockFrom() override;
};

class TDSPSine : public TDSPMathControlOneOperand {
 public:
  void ProcessSample() override { Output = __builtin_sin(OperandA); }
  void ProcessBlockFrom() override;
  void ProcessVoiceSample() override;
};

class TDSPCosine : public TDSPMathControlOneOperand {
 public:
  void ProcessSample() override { Output = __builtin_cos(OperandA); }
  void ProcessBlockFrom() override;
  void ProcessVoiceSample() override;
};

class TDSPCotan : public TDSPMathControlOneOperand {
 public:
  void Recalculate() override;
  void ProcessSample() override;
  bool Valid = false;
};

class TDSPLn : public TDSPOnlyPos1Op {
 public:
  void ProcessSample() override;
};

// Nearest integer, ties to even: through a 64-bit integer per value, through a
// 32-bit one per voice sample.
class TDSPRound : public TDSPMathControlOneOperand {
 public:
  void ProcessSample() override;
  void ProcessVoiceSample() override;
};

class TDSPFloor : public TDSPMathControlOneOperand {
 public:
  void ProcessSample() override;
};

class TDSPCeil : public TDSPMathControlOneOperand {
 public:
  void ProcessSample() override;
};

// Phase accumulator in cycles, kept within -0.5..0.5.
class TDSPPhase : public TDSPMathControlOneOperand {
 public:
  void ProcessSample() override;
};

class TDSPUnDenormalize : public TDSPMathControlOneOperand {
 public:
  void ProcessSample() override;
  void ProcessBlockFrom() override;
};

class TDSPUnDenormalize2 : public TDSPMathControlOneOperand {
 public:
  void ProcessSample() override {
    Output = OperandA + Offset;
    Offset = -Offset;
  }
  double Offset = 1e-25;
};

// ---- multi-input members --------------------------------------------------------

class TDSPMultiOp : public TDSPControl {
 public:
  TDSPMultiOp();
  ~TDSPMultiOp() override;
  void AllocateBuffers() override;
  void FreeBuffers() override;
  virtual void SetInputCount(int16_t n);
  // Connects per-voice input k (0-based) and rebinds the direct references.
  void ConnectInput(int32_t k, const double* buffer);
  void BindDirectInputs();
  virtual void ProcessBlock3() {}
  virtual void ProcessVoice3() {}

  int16_t InputCount = 0;
  std::vector<double> Values;
  std::vector<std::unique_ptr<double[]>> Buffers;
  std::vector<const double*> VoiceInputs;
  const double* Direct1;
  const double* Direct2;
  const double* Direct3;

 protected:
  virtual const double* UnconnectedInput() const;
};

class TDSPMultiAdd : public TDSPMultiOp {
 public:
  void ProcessSample() override;
  void ProcessBlock() override;
  void ProcessBlockFrom() override;
  void ProcessVoiceSample() override;
  void ProcessBlock3() override;
  void ProcessVoice3() override;
};

class TDSPMultiMultiply : public TDSPMultiOp {
 public:
  void ProcessSample() override;
  void ProcessBlock() override;
  void ProcessBlockFrom() override;
  void ProcessVoiceSample() override;
  void ProcessBlock3() override;
  void ProcessVoice3() override;

 protected:
  const double* UnconnectedInput() const override;
};
