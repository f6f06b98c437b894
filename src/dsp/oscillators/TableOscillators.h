#pragma once
// Oscillators that read the shared wave tables: the table oscillator (linear
// interpolation, phase in table positions), the detuned five-voice stack and
// its three-voice lite form, and two fixed-table oscillators.
// Threads as TDSPBaseOscillator; a table oscillator built while every wave
// table exists (EnsureOscillatorWaveTables) allocates nothing.

#include "dsp/oscillators/DSPBaseOscillator.h"

// GUI thread: builds every shared wave table that is not built yet, so that
// oscillators made later (also on the audio thread) only read tables.
void EnsureOscillatorWaveTables();

class TDSPTableOscillator : public TDSPBaseOscillator {
 public:
  TDSPTableOscillator();

  void SetRateContext(TDSPRateContext* given) override;
  void ProcessSample() override;
  void ProcessBlockFrom() override;
  void ProcessBuffer(double* values) override;
  void SetFrequency(double hz) override;
  void SetPitch(double note) override;
  void ResetPhase() override;
  void Advance() override;
  double GetPhaseScale(bool unit) override { return unit ? 1.0 : static_cast<double>(PhaseScale); }
  double GetTableLength() override { return static_cast<double>(TableLength); }
  double GetLoopLength() override { return static_cast<double>(TableLength); }
  void ShiftPhase(double x) override;
  void SetStepOffset(double x) override;
  void TickAt(double x) override;
  void TickAtScaled(double x) override;
  void TickWithPhaseOffset(double x) override;
  void TickAndAdvance() override;
  virtual void TableHook() {}
  virtual void SetWaveNumber(int32_t n);
  virtual const double* GetTableData(int32_t n, int32_t& length);

  // Any value (NaN, infinite, huge, negative) into [0, length); 0 when it cannot be placed.
  double Wrap(double x) const;
  // Linear interpolation at a position in [0, length).
  double Interpolate(double a) const {
    const int32_t i = static_cast<int32_t>(a);
    const int32_t j = i + 1 < TableLength ? i + 1 : 0;
    const double t0 = Table[i];
    return t0 + (a - static_cast<double>(i)) * (Table[j] - t0);
  }

  int32_t TableLength = 0;
  int32_t PhaseScale = 0;
  double IncrementPerHz = 0.0;
  double InvLength = 0.0;
  double InvScale = 0.0;
  const double* Table = nullptr;

 protected:
  void ComputeIncrement();
  // Step of the slice renderer, kept inside (-length, length).
  double SliceStep() const;
};

// Four detuned copies of the table besides the main voice (waves 110-119).
class TDSPDetuneOsc : public TDSPTableOscillator {
 public:
  TDSPDetuneOsc();
  void ProcessSample() override;
  void ProcessBuffer(double* values) override;
  void SetFrequency(double hz) override;
  void SetPitch(double note) override;
  void ResetPhase() override;
  void Advance() override;
  void ShiftPhase(double x) override;
  void CopyPhaseFrom(const TDSPBaseOscillator* other) override;
  void SetWaveNumber(int32_t n) override;
  const double* GetTableData(int32_t n, int32_t& length) override;

  double VoiceIncrement[4] = {0, 0, 0, 0};
  double VoicePhase[4] = {0, 0, 0, 0};
  double Detune = 0.012;
  double Spread = 1.0;

 protected:
  void UpdateVoices();
  // Position nearest p, wrapped: the table end reads position 0, not the guard.
  int32_t Nearest(double p) const {
    const int32_t i = static_cast<int32_t>(p + 0.5);
    return i < TableLength ? i : 0;
  }
  void AddVoice(int v, double* out, int32_t n);
  void RenderMain(double* out, int32_t n);
};

// Voices 1 and 3 only (waves 115-117); all four phases keep moving.
class TDSPDetuneOscLite : public TDSPDetuneOsc {
 public:
  void ProcessSample() override;
  void ProcessBuffer(double* values) override;
};

class TSineOsc2 : public TDSPTableOscillator {
 public:
  TSineOsc2() { SetWaveNumber(36); }
};

class TWavBlnkOsc1 : public TDSPTableOscillator {
 public:
  TWavBlnkOsc1() { SetWaveNumber(37); }
};
