#pragma once
// The section envelope of the designer: straight-line on sections while the
// gate is positive, release sections after it falls, an anti-click ramp into
// the first on section when a note starts over a sounding envelope. Every
// section reads its start level, end level and length (ms) from input
// buffers; the block routine evaluates once per block and extrapolates.
//
// Threads: the count setters and RebuildSections allocate (GUI thread, under
// the audio lock while the kernel renders); the routines never do.

#include <cstdint>
#include <vector>

#include "engine/DSPBase.h"

// Most sections of either kind: input counts stay well inside 16 bits.
constexpr int32_t kMaxEnvGenSections = 256;

class TDSPEnvGen : public TDSPControl {
 public:
  struct TSection {
    const double* A;
    const double* B;
    const double* T;
  };

  TDSPEnvGen();

  void SetRateContext(TDSPRateContext* given) override;
  void ProcessBlockFrom() override;
  void ProcessVoiceSample() override;

  // 0 or below becomes 1; above kMaxEnvGenSections becomes that.
  void SetOnSectionCount(int32_t n);
  void SetReleaseSectionCount(int32_t n);
  void SetNaturalRelease(bool on) { NaturalRelease = on; }
  // Sizes both section lists to the counts, every reference at the zero buffer.
  void RebuildSections();
  // One section reference; false (nothing set) when the section does not exist.
  // which: 0 A, 1 B, 2 T.
  bool SetSectionInput(bool release, int32_t section, int which, const double* buffer);

  double AntiClickLength = 0.0;  // samples
  bool Idle = false;
  double PrevGate = 0.0;
  double Level = 0.0;
  bool OnPhase = false;
  bool AntiClickPhase = false;
  double ReleaseStartLevel = 0.0;
  double AntiClickStartLevel = 0.0;
  double Position = 0.0;  // ms in the sections, samples in the anti-click ramp
  int32_t OnSectionCount = 1;
  double Gate = 0.0;
  double Step = 0.0;         // ms per sample at the current speed
  double MsPerSample = 0.0;  // 1 / samples per ms
  int32_t ReleaseSectionCount = 1;
  bool NaturalRelease = false;
  std::vector<TSection> OnSections;
  std::vector<TSection> ReleaseSections;

 private:
  void Sample(int32_t i);
  void StartRelease();
};
