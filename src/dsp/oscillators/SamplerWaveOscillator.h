#pragma once
// One mono 16-bit bank sample played as an oscillator: pitched from its root
// key, looped between its loop points or played once, linear interpolation.
// The phase counts sample frames. Threads as TDSPBaseOscillator; the sample
// data belongs to the bank and must outlive the oscillator.

#include "dsp/oscillators/DSPBaseOscillator.h"

class TDSPSamplerWaveOsc : public TDSPBaseOscillator {
 public:
  TDSPSamplerWaveOsc();

  // The wave's frames and recording rate in Hz (a rate of 0 or less counts as 44100).
  void SetSampleData(const int16_t* data, int32_t rate);
  // Loop set-up from the wave's length and loop points (frames). Both points
  // are kept inside the data; an empty loop plays the wave as if it had none.
  void SetSampleLoop(int32_t length, int32_t loopEnd, int32_t loopStart, bool loopFlag);

  void ProcessSample() override;
  void ProcessBlockFrom() override;
  void ProcessBuffer(double* values) override;
  void SetFrequency(double hz) override;
  void SetPitch(double note) override;
  void ResetPhase() override;
  void KeySync(const TVoiceNoteStart& noteStart) override;
  void Advance() override;
  double GetPhaseScale(bool /*unit*/) override { return static_cast<double>(PhaseScale); }
  double GetTableLength() override { return static_cast<double>(LoopEnd); }
  double GetLoopLength() override { return static_cast<double>(LoopEnd - LoopStart); }
  void ShiftPhase(double x) override;
  void SetStepOffset(double x) override;
  void TickAt(double x) override;
  void TickAtScaled(double x) override;
  void TickWithPhaseOffset(double x) override;
  void TickAndAdvance() override;

  // Loop wrap into [0, loop end); any value lands inside (NaN gives the loop start).
  double WrapLoop(double x) const;
  double ValueAt(double a) const;

  const int16_t* Data = nullptr;
  int32_t LoopStart = 0;
  int32_t LoopEnd = 0;
  int32_t WaveRate = 44100;
  int32_t PhaseScale = 0;
  uint8_t PlayMode = 0;
  uint8_t LoopAllowed = 0;
  int32_t SampleLength = 0;

 private:
  bool Playable() const { return Data && LoopEnd > LoopStart && LoopStart >= 0; }
  void AdvanceBy(double step);
};
