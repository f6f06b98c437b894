#pragma once
// The frequency-modulation engines of the mono FM voices and the FM cards.
// One engine renders one voice: a table-sine carrier whose phase up to three
// modulating operators drive, each with its own pitch, envelope and a
// modulation amplitude ramped across the slice.
//   TDSPFMXBase  common fields, pitch handling, three operator envelopes
//   TDSPFMX      three table-sine operators, 12 algorithms (three methods on a
//                parallel stack or on a 4x4 routing matrix with feedback)
//   TDSPFMX1     one TDSPOscillator modulator, three methods
//   TDSPFMX2     two TDSPOscillator modulators, three methods
// Phases and increments count sine-table entries: a cycle is 65536.
// Operator k (1..3) lives at index k - 1 of the per-operator arrays.
//
// Threads: built and given a rate context on the GUI thread (SetRateContext
// sizes buffers); the owner writes the public fields between slices; Reset,
// CopyStateFrom and ProcessBuffer run on the audio thread and allocate nothing.

#include <array>
#include <cstdint>
#include <vector>

#include "dsp/DSPMathUtils.h"
#include "dsp/envelopes/DSPMultiStageEnv.h"
#include "dsp/oscillators/DSPOscillator.h"
#include "engine/DSPBase.h"

inline constexpr int32_t kFMSineTableLength = 65536;

// The shared sine table: one period, largest magnitude exactly 1. Built on the
// first call (any thread; the program calls it at start-up through the first
// engine), static storage.
const double* GetFMSineTable();
void FreeFMSineTable();

// The stage layout of an operator envelope (7 stages, release 5, sustain 4).
void InitOpEnvelope(TEnvStages& env);

class TDSPFMXBase : public TDSPControl {
 public:
  // The render routine an algorithm selects: method on the parallel stack
  // (or the oscillator modulators) or on the routing matrix.
  enum TKernel : uint8_t {
    kParallelPM, kParallelIntegrating, kParallelLinear, kMatrixPM, kMatrixIntegrating, kMatrixLinear
  };

  TDSPFMXBase();
  ~TDSPFMXBase() override;

  void SetRateContext(TDSPRateContext* given) override;
  // Note numbers; a changed value marks the increments for recomputation.
  void SetCarrierPitch(double note);
  void SetOp1Pitch(double note) { SetOpPitch(0, note); }
  void SetOp2Pitch(double note) { SetOpPitch(1, note); }
  void SetOp3Pitch(double note) { SetOpPitch(2, note); }
  // Reselects the kernel only when n changes; values outside 0..11 render as 0 or 1.
  virtual void SetAlgorithm(int32_t n);
  virtual void Reset() {}
  virtual void SelectKernel();

  // Phase step (table entries per sample) of a note clamped to 0..120.
  double IncrementOf(double note) const;

  static constexpr double kPitchUnset = -200000.0;

  std::array<double, 3> OpPitchCache{kPitchUnset, kPitchUnset, kPitchUnset};
  std::array<double, 3> OpPitch{};
  double SliceFactor = 1.0 / 44.0;  // 1 / samples per slice
  double CarrierPhase = 0.0, CarrierInc = 0.0;
  double Feedback = 0.0;
  const double* SineTable;
  int32_t Algorithm = 0;
  TKernel Kernel = kParallelPM;
  double CarrierPitch = 0.0;
  bool Dirty = true;
  bool MultiplyMode = false;  // odd algorithm: the envelope multiplies the index
  std::array<TEnvStages, 3> OpEnv;
  // Written by the owner between slices.
  std::array<double, 3> EnvDepth{};        // share of envelope k in the modulation amplitude
  std::array<double, 3> PitchEnvAmount{};  // semitones of envelope k added to the operator pitch
  double ModIndex = 0.0;
  double ModScale = 0.0;
  double Amplitude = 0.0;
  std::array<double, 3> IndexOffset{};
  // Envelope levels read at the start of the current slice.
  std::array<double, 3> EnvLevel{};

 protected:
  void SetOpPitch(int k, double note);
  // Steps 1-2 of a slice: envelopes advanced, the carrier step refreshed when dirty.
  void BeginSlice();
  // True when operator k's envelope-moved pitch changed; note gets it clamped to 0..120.
  bool OperatorPitchChanged(int k, double& note);
  // Modulation amplitude of operator k at the end of this slice.
  double TargetAmplitude(int k, double kernelScale) const;
  double Lookup(double x) const { return SineTable[static_cast<uint32_t>(dsp::RoundToInt(x)) & 0xFFFFu]; }
  static void WrapPhase(double& phase);
};

class TDSPFMX : public TDSPFMXBase {
 public:
  TDSPFMX();

  void SelectKernel() override;
  void Reset() override;
  void ClearState();
  // Carrier phase, operator phases and amplitudes of another engine (legato).
  void CopyStateFrom(const TDSPFMX* source);
  void ProcessBuffer(double* buffer) override;
  // a.ProcessBuffer(bufferA) then b.ProcessBuffer(bufferB), the same numbers:
  // two matrix kernels run sample by sample side by side, so that one
  // voice's long per-sample chain overlaps the other's.
  static void ProcessPair(TDSPFMX& a, double* bufferA, TDSPFMX& b, double* bufferB);

  std::array<double, 3> OpOut{};
  std::array<double, 3> OpPhase{};
  std::array<double, 3> OpInc{};
  std::array<double, 3> OpAmp{};  // amplitudes reached at the end of the last slice
  // Element (source s, destination d) at 4 s + d; source 0 the carrier
  // feedback, 1-3 the operators; destination 0 the carrier, 1-3 the operators.
  std::array<double, 16> RouteMatrix{};

 private:
  template <int Method>
  void RenderParallel(double* buffer, int32_t n);
  template <int Method>
  void RenderMatrix(double* buffer, int32_t n);
  template <int Method>
  struct TMatrixRun;
  // Envelopes and operator steps of a slice, before its kernel.
  void PrepareSlice();
  void RenderKernel(double* buffer, int32_t n);
  double KernelScale = 0.02;
};

class TDSPFMX1 : public TDSPFMXBase {
 public:
  TDSPFMX1();

  void SetRateContext(TDSPRateContext* given) override;
  void SelectKernel() override;
  void Reset() override;
  void ProcessBuffer(double* buffer) override;

  double Mod1Amp = 0.0;
  TDSPOscillator Mod1Osc;
  // A reset also starts the carrier at phase 0, with the modulators: at a
  // whole-number ratio their phase difference is the timbre.
  bool ResetsCarrier = false;
  // KeepsBand: the depths held, by one factor for the whole envelope, so the
  // carrier's sidebands stay under half the rate. BlocksDC: the offset a phase
  // held to one side of the sine leaves (the modulator-driven mode, a carrier
  // kept from the last note) taken off the output.
  bool KeepsBand = false;
  bool BlocksDC = false;

 protected:
  virtual int ModulatorCount() const { return 1; }
  TDSPOscillator* Modulator(int k) { return k == 0 ? &Mod1Osc : ModulatorExtra(k); }
  virtual TDSPOscillator* ModulatorExtra(int) { return nullptr; }
  double* ModAmp(int k) { return k == 0 ? &Mod1Amp : ModAmpExtra(k); }
  virtual double* ModAmpExtra(int) { return nullptr; }

 private:
  template <int Method>
  void RenderOscillators(double* buffer, int32_t n);
  // The depth of modulator k at its envelope's peak (or floor, whichever is larger).
  double PeakAmplitude(int k) const;
  // The factor (0..1] on the modulators' depths that keeps the carrier's
  // highest sideband under the share of the rate KeepsBand allows.
  double BandScale() const;
  double KernelScale = 1.0;
  std::vector<double> ModBuffers[2];  // one slice per modulator
  std::array<double, 2> ModStep{};    // the modulators' steps, cycles per sample
  double DCLevel = 0.0, DCFactor = 0.0;
};

class TDSPFMX2 : public TDSPFMX1 {
 public:
  TDSPFMX2();

  void Reset() override;

  double Mod2Amp = 0.0;
  TDSPOscillator Mod2Osc;

 protected:
  int ModulatorCount() const override { return 2; }
  TDSPOscillator* ModulatorExtra(int k) override { return k == 1 ? &Mod2Osc : nullptr; }
  double* ModAmpExtra(int k) override { return k == 1 ? &Mod2Amp : nullptr; }
};
