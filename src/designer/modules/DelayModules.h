#pragma once
// Delay-line modules (plain, looped, fractional, comb, all-pass, waveguide)
// and the Schroeder reverb: thin shells around the delay kernels, one per
// voice. The base owns the line properties and hands them to every kernel.

#include <cstdint>
#include <string>

#include "designer/CuSignalProcessor.h"
#include "designer/ModuleCodes.h"

class TDSPDelay;
class TDSPSchroederReverb;

// Longest line a module asks for, in ms: a stored value outside 1..this is held
// inside, so hostile data never asks the kernels for gigabytes per voice.
constexpr int32_t kMaxDelayMsCap = 60000;
int32_t CapMaxDelayMs(int32_t ms);

class TSPDelay : public TSPAlwaysCritical {
 public:
  TSPDelay();

  void UpdateKernelInputFlags() override;
  void SetInputValue(TSPStreamData& d) override;
  void ForwardRefresh() override;
  void ConfigureVoiceKernel(int voice) override;
  void SetRateContext(TDSPRateContext* given) override;
  void LoadFromStream(TStream& s, const std::string& designVersion) override;
  void SaveToStream(TStream& s) const override;

  virtual void ApplyMaxDelay(int voice);
  virtual void ApplyTimeUnit(int voice);

  // Properties dialog setters; ForwardRefresh applies them.
  void SetInterpolate(bool on) { Interpolate = on ? 1 : 0; }
  void SetLoop(bool on) { Loop = on ? 1 : 0; }
  void SetTimeUnit(uint8_t unit) { TimeUnit = unit == 1 ? 1 : 0; }
  void SetMaxDelayMs(int32_t ms) { MaxDelayMs = CapMaxDelayMs(ms); }

  TDSPDelay* DelayKernel(int voice) const;

  uint8_t Interpolate = 0;
  uint8_t Loop = 0;
  uint8_t TimeUnit = 0;  // 0 ms, 1 s
  int32_t MaxDelayMs = 2048;

 protected:
  // Port 3 feeds damping instead of pitch.
  bool DampingOnPort3 = false;
};

// Base ports plus "Damp".
class TSPCombFilter2Base : public TSPDelay {
 public:
  TSPCombFilter2Base();
};

#define ZARVO_DELAY_MEMBER(Class, Base, Code)   \
  class Class : public Base {                   \
   public:                                      \
    static constexpr TModuleIdentity kModule = ModuleIdentity(Code); \
    Class();                                    \
    void CreateVoiceKernel(int voice) override; \
  };

ZARVO_DELAY_MEMBER(TSPIntegerDelay, TSPDelay, mcIntegerDelay)
ZARVO_DELAY_MEMBER(TSPFractionalDelay, TSPDelay, mcFractionalDelay)
ZARVO_DELAY_MEMBER(TSPCombFilter, TSPDelay, mcCombFilter)
ZARVO_DELAY_MEMBER(TSPCombFilterFrac, TSPDelay, mcCombFilterFrac)
ZARVO_DELAY_MEMBER(TSPCombFilter2, TSPCombFilter2Base, mcCombFilter2)
ZARVO_DELAY_MEMBER(TSPCombFilter2Frac, TSPCombFilter2Base, mcCombFilter2Frac)
ZARVO_DELAY_MEMBER(TSPAllPassFilter, TSPDelay, mcAllPassFilter)
ZARVO_DELAY_MEMBER(TSPAllPassFilterFrac, TSPDelay, mcAllPassFilterFrac)
ZARVO_DELAY_MEMBER(TSPAllPassFilter2, TSPDelay, mcAllPassFilter2)
ZARVO_DELAY_MEMBER(TSPAllPassFilter2Frac, TSPDelay, mcAllPassFilter2Frac)
ZARVO_DELAY_MEMBER(TSPWaveGuideDelay, TSPDelay, mcWaveGuideDelay)
ZARVO_DELAY_MEMBER(TSPWaveGuideDelayFM1, TSPDelay, mcWaveGuideDelayFM1)
ZARVO_DELAY_MEMBER(TSPWaveGuideDelay2, TSPDelay, mcWaveGuideDelay2)
ZARVO_DELAY_MEMBER(TSPWaveGuideDelayFM2, TSPDelay, mcWaveGuideDelayFM2)
ZARVO_DELAY_MEMBER(TSPLoopDelay, TSPIntegerDelay, mcLoopDelay)
ZARVO_DELAY_MEMBER(TSPFractionalLoopDelay, TSPIntegerDelay, mcFractionalLoopDelay)
#undef ZARVO_DELAY_MEMBER

class TSPSchroederReverb : public TSPAlwaysCritical {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcSchroederReverb);
  TSPSchroederReverb();

  void UpdateKernelInputFlags() override;
  void SetInputValue(TSPStreamData& d) override;
  void CreateVoiceKernel(int voice) override;
  void ConfigureVoiceKernel(int voice) override;
  void SetRateContext(TDSPRateContext* given) override;
  void LoadFromStream(TStream& s, const std::string& designVersion) override;
  void SaveToStream(TStream& s) const override;

  virtual void ApplyMaxDelay(int voice);
  virtual void ApplyTimeUnit(int voice);

  // Take effect when the kernels are next made (the next compile).
  void SetMaxDelayMs(int32_t ms) { MaxDelayMs = CapMaxDelayMs(ms); }
  void SetTimeUnit(uint8_t unit) { TimeUnit = unit == 1 ? 1 : 0; }

  TDSPSchroederReverb* ReverbKernel(int voice) const;

  int32_t MaxDelayMs = 2048;
  uint8_t TimeUnit = 0;
};
