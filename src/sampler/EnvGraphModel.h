#pragma once
// The envelope picture of the zone panel as numbers: nine stage lengths, the
// sustain level, the curve power and the dB mapping, and the level drawn at a
// pixel column. The graphs are filled from the zone's envelope values, so the
// picture follows the sliders.

#include <cstdint>

#include "sampler/SamplerBank.h"

struct TEnvGraphStages {
  int32_t DelayTime = 0;
  int32_t AttackTime = 100;
  int32_t PeakHoldTime = 10;
  int32_t DecayTime = 100;
  int32_t SustainHoldTime = 100;
  int32_t Attack2Time = 0;
  int32_t Decay2Time = 0;
  int32_t SustainHold2Time = 0;
  int32_t ReleaseTime = 100;
  float SustainLevel = 0.5f;
  uint8_t CurvePower = 2;
  bool ShowReleaseMarker = true;
  bool DbLog = false;

  // Every length but the second sustain hold, the level and the power to 0; no marker.
  void Clear();
};

// Envelope 1 or 2 of a zone block: times (ms; negative or unset count as 0), sustain and dB log;
// the curve power keeps its default.
TEnvGraphStages EnvGraphStagesOf(const TSBZoneGenerators& block, int envelope);

// The stage boundaries in pixels for a width: b[0..7] (b[7] is the release start) and the release width.
struct TEnvGraphBounds {
  double B[8] = {};
  double Release = 0;
};
TEnvGraphBounds EnvGraphBoundsOf(const TEnvGraphStages& stages, int width);
// The level drawn at column x, after the dB mapping and the curve power (0..1).
double EnvGraphLevelAt(const TEnvGraphStages& stages, const TEnvGraphBounds& bounds, double x);
// The sustain line's level after the curve power.
double EnvGraphSustainLine(const TEnvGraphStages& stages);
