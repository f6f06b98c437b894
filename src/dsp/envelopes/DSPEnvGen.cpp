/*
 * Turns a gate signal into a level by interpolating through a list of on sections, then a list of
 * release sections. Sample is the state machine: OnPhase, AntiClickPhase and Idle choose the
 * branch, and Position says how far that branch has run. ProcessVoiceSample evaluates one index,
 * while ProcessBlockFrom evaluates index 0 and fills the rest along a straight line. Section
 * pointers set through SetSectionInput last until RebuildSections, which a new count needs before
 * it takes effect.
 */
#include "dsp/envelopes/DSPEnvGen.h"

#include <algorithm>
#include <cmath>

#include "base/RealTime.h"
#include "dsp/SignalTables.h"

namespace {

int32_t CountOf(int32_t n) { return std::clamp<int32_t>(n, 1, kMaxEnvGenSections); }
double Sign(double x) { return x > 0.0 ? 1.0 : -1.0; }
const double* Zeros() { return SilentBuffer(); }

}  // namespace

TDSPEnvGen::TDSPEnvGen() {
  InitSignalTables();
  Inputs[0] = const_cast<double*>(Zeros());
  Inputs[1] = const_cast<double*>(UnitSignal ? UnitSignal : Zeros());
  Inputs[2] = const_cast<double*>(TwoSignal ? TwoSignal : Zeros());
  RebuildSections();
}

void TDSPEnvGen::SetRateContext(TDSPRateContext* given) {
  TDSPControl::SetRateContext(given);
  const int32_t s = Context->SamplesPerMs;
  MsPerSample = s != 0 ? 1.0 / s : 0.0;
}

void TDSPEnvGen::SetOnSectionCount(int32_t n) { OnSectionCount = CountOf(n); }
void TDSPEnvGen::SetReleaseSectionCount(int32_t n) { ReleaseSectionCount = CountOf(n); }

void TDSPEnvGen::RebuildSections() {
  const TSection zero = {Zeros(), Zeros(), Zeros()};
  OnSections.assign(static_cast<size_t>(CountOf(OnSectionCount)), zero);
  ReleaseSections.assign(static_cast<size_t>(CountOf(ReleaseSectionCount)), zero);
}

bool TDSPEnvGen::SetSectionInput(bool release, int32_t section, int which, const double* buffer) {
  std::vector<TSection>& list = release ? ReleaseSections : OnSections;
  if (section < 0 || static_cast<size_t>(section) >= list.size() || which < 0 || which > 2) return false;
  const double* b = buffer ? buffer : Zeros();
  TSection& s = list[static_cast<size_t>(section)];
  (which == 0 ? s.A : which == 1 ? s.B : s.T) = b;
  return true;
}

void TDSPEnvGen::StartRelease() {
  OnPhase = false;
  AntiClickPhase = false;
  ReleaseStartLevel = Level;
  PrevGate = -1.0;
  Idle = false;
  Position = 0.0;
}

void TDSPEnvGen::Sample(int32_t i) {
  Gate = Inputs[0][i];
  // Only a change of sign counts as a gate edge, and zero counts as closed. A gate going from 0.5
  // to 0.8 restarts nothing.
  if (Sign(Gate) != Sign(PrevGate)) {
    PrevGate = Gate;
    if (Gate > 0.0) {
      OnPhase = true;
      if (Idle) {
        AntiClickPhase = false;
        AntiClickStartLevel = 0.0;
      } else {
        AntiClickPhase = true;
        AntiClickStartLevel = Level;
      }
      Position = 0.0;
      Idle = false;
    } else {
      StartRelease();
    }
  }
  Step = MsPerSample * Inputs[1][i];
  if (OnPhase && AntiClickPhase) {
    AntiClickLength = Context->SamplesPerMs * Inputs[2][0];
    if (AntiClickLength > 0.0) {
      // Position counts samples here. With a length of 4 the ramp covers positions 0 to 4 and
      // lands on the section's start level at 4; the step to 5 ends it.
      Level = AntiClickStartLevel + (OnSections[0].A[0] - AntiClickStartLevel) * Position / AntiClickLength;
      Position += 1.0;
    } else {
      // Puts Position past the end, so that the test below closes the ramp in this same sample.
      Position = AntiClickLength + 1.0;
      Level = 0.0;
    }
    if (Position > AntiClickLength) {
      AntiClickPhase = false;
      Position = 0.0;
    }
  } else if (OnPhase) {
    double start = 0.0;
    bool matched = false;
    for (const TSection& s : OnSections) {
      const double end = start + std::fabs(s.T[i]);
      if (Position < end) {
        const double span = end - start;
        const double f = span != 0.0 ? (Position - start) / span : 0.0;
        Level = s.A[i] + (s.B[i] - s.A[i]) * f;
        matched = true;
        break;
      }
      start = end;
    }
    Position += Step;
    // StartRelease sets PrevGate to -1, so a gate still positive at the next sample reads as a new
    // edge and runs the on sections again through the anti-click ramp.
    if (!matched) StartRelease();
  } else if (!Idle) {
    double start = 0.0;
    bool matched = false;
    for (size_t k = 0; k < ReleaseSections.size(); ++k) {
      const TSection& s = ReleaseSections[k];
      const double end = start + std::fabs(s.T[i]);
      if (Position < end) {
        const double span = end - start;
        const double f = span != 0.0 ? (Position - start) / span : 0.0;
        const double a = k == 0 && NaturalRelease ? ReleaseStartLevel : s.A[i];
        Level = a + (s.B[i] - a) * f;
        matched = true;
        break;
      }
      start = end;
    }
    Position += Step;
    Idle = !matched;
  } else {
    Level = 0.0;
  }
  Output = Level;
  if (OutputBuffer) OutputBuffer[i] = Level;
}

void TDSPEnvGen::ProcessVoiceSample() { Sample(CurrentVoiceIndex); }

void TDSPEnvGen::ProcessBlockFrom() {
  ZARVO_REALTIME_SCOPE();
  const int32_t n = Context->BlockSize;
  if (n < 1) return;
  const double l0 = Level;
  Sample(0);
  if (Idle) {
    Level = 0.0;
    if (OutputBuffer) std::fill(OutputBuffer, OutputBuffer + n, 0.0);
  } else {
    // Spreads the change since the last block over one millisecond: at 48 samples per ms a rise of
    // 0.048 gives 0.001 per sample.
    const double d = (Level - l0) * MsPerSample;
    for (int32_t i = 1; i < n; ++i) {
      Level += d;
      if (OutputBuffer) OutputBuffer[i] = Level;
    }
  }
  Output = Level;
  // Sample(0) has already moved Position by one sample, so only the rest of the millisecond is
  // added, in the unit of the phase now running.
  const double rest = Context->SamplesPerMs - 1;
  if (AntiClickPhase) Position += rest;
  else Position += rest * MsPerSample * Inputs[1][0];
}
