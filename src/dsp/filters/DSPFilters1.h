#pragma once
// TDSPCustomFilter: the base of every filter. One input value becomes one
// output value per sample under three parameters (cutoff in Hz, resonance,
// bandwidth); each family maps them into its own working range and adds its
// own coefficients, state and recurrence.
//
// Families live in their own files; include DSPFiltersAll.h for all of them.

#include <cstdint>
#include <vector>

#include "engine/DSPBase.h"

class TDSPCustomFilter : public TDSPControl {
 public:
  TDSPCustomFilter();
  ~TDSPCustomFilter() override;

  // ---- overrides of TDSPControl ----
  void SetRateContext(TDSPRateContext* given) override;
  void AllocateBuffers() override;
  void FreeBuffers() override;
  void InitBufferRefs() override;
  void ProcessBlock() override;  // with the denormal flush
  void Recalculate() override;   // the base mapping; each class replaces it
  void ProcessBlockFrom() override;
  // One value at the current sample position, pin 0 to the output buffer.
  void ProcessVoiceSample() override;
  void ProcessSampleAt() { ProcessVoiceSample(); }

  // ---- added ----
  virtual void SetCutoff(double x);
  virtual void SetResonance(double x);
  // Both, as SetCutoff then SetResonance; a family whose design depends on
  // the settings alone designs once.
  virtual void SetCutoffAndResonance(double cutoff, double resonance);
  virtual void ProcessBlockCutoffIn();
  virtual void ProcessBlockResonanceIn();
  virtual void ProcessBlockCutoffResonanceIn();
  virtual void ProcessBlockBandwidthIn();
  virtual void ProcessBlockCutoffBandwidthIn();
  virtual void ProcessSampleCutoffIn();
  virtual void ProcessSampleResonanceIn();
  virtual void ProcessSampleCutoffResonanceIn();
  virtual void ProcessSampleBandwidthIn();
  virtual void ProcessSampleBandwidthCutoffIn();
  virtual void SetBandwidth(double x);
  // Zeroes state values in the denormal range; the block routines run it after
  // each block or slice, so a decaying tail never lingers in slow arithmetic.
  virtual void FlushDenormalState();

  void BeginUpdate() { ++UpdateCount; }
  void EndUpdate();
  void SetCutoffAll(double x);
  void SetFilterOption(bool flag) { FilterOption = flag; }

  void MapCutoff();
  void MapResonance();
  void MapBandwidth();
  // Cutoff taken as a frequency at 44100 Hz, moved to the actual rate.
  double RateScaledCutoff(double hz) const;

  double RateTimes024 = 0.0;
  double RateTimes001 = 0.0;
  double RateTimesPi = 0.0;
  double RateTimesTwoPi = 0.0;
  double PiOverRate = 0.0;
  double TwoPiOverRate = 0.0;
  double TwoOverRate = 0.0;
  double WorkA = 0.0;
  double WorkB = 0.0;
  double BandwidthMin = 0.001;
  double BandwidthMax = 22050.0;
  double Cutoff = 8000.0;
  double Resonance = 0.001;
  double Bandwidth = 0.5;
  double* CutoffBuffer = nullptr;
  double* ParamBufferB = nullptr;
  double* ParamBufferC = nullptr;
  int16_t MaxMode = 0;
  int16_t MinMode = 0;
  int16_t Mode = 0;
  bool FilterOption = false;
  double WorkCutoff = 0.0;
  double WorkResonance = 0.0;
  double WorkBandwidth = 0.0;
  double ResonanceMin = 0.001;
  double ResonanceMax = 0.999;
  double CutoffMin = 10.001;
  double CutoffMax = 16384.0;
  int32_t UpdateCount = 0;

 protected:
  // The seven rate constants from the context in force.
  void UpdateRateConstants();
  // Block size values from src through ProcessSample into dst; with flush,
  // outputs in the denormal range become 0.
  void ProcessRange(const double* src, double* dst, bool flush);
  void ProcessOneAt(int32_t i, bool flush);

 private:
  std::vector<double> ParamStore;  // backs the three parameter buffers
};
