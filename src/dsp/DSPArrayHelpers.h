// In-place helpers the wave generators share.
#pragma once

#include <cstdint>

// Scales count values so that the largest absolute value becomes 1 (no change
// when all are 0).
void NormalizeTable(double* values, int32_t count);
// Runs passes circular smoothing sweeps over one period of count values.
void SmoothTable(double* values, int32_t count, int32_t passes);
// Triangle of a phase: 0 at 0, +1 at 0.25, -1 at 0.75 (single precision).
float TrianglePhase(float p);
