/*
 * Turns one of a zone's two envelopes into numbers for drawing. EnvGraphStagesOf reads the stage
 * values, EnvGraphBoundsOf lays the nine lengths side by side over the pixel width, and
 * EnvGraphLevelAt gives the height at a column. The bounds passed to EnvGraphLevelAt must have
 * been made from the same stages, as it does not compare them. Nothing is cached, so changed
 * values need new stages and new bounds.
 */
#include "sampler/EnvGraphModel.h"

#include <algorithm>

#include "base/NumberHelpers.h"

namespace {

// 2147483647 is the mark NotSetGenerators gives to Int32 fields; taken as a length it would dwarf
// every other stage.
int32_t Ms(int32_t v) { return v == 2147483647 ? 0 : std::max(0, v); }

// Squares level power times, which gives level^(2^power): 0.5 with power 2 becomes 0.25, then
// 0.0625.
double Powered(double level, uint8_t power) {
  for (uint8_t i = 0; i < power; ++i) level *= level;
  return level;
}

}  // namespace

void TEnvGraphStages::Clear() {
  DelayTime = AttackTime = PeakHoldTime = DecayTime = SustainHoldTime = Attack2Time = Decay2Time = ReleaseTime = 0;
  SustainLevel = 0;
  CurvePower = 0;
  ShowReleaseMarker = false;
}

TEnvGraphStages EnvGraphStagesOf(const TSBZoneGenerators& g, int envelope) {
  TEnvGraphStages s;
  const bool two = envelope == 2;
  s.DelayTime = Ms(two ? g.Env2Delay : g.Env1Delay);
  s.AttackTime = Ms(two ? g.Env2Attack : g.Env1Attack);
  s.PeakHoldTime = Ms(two ? g.Env2Hold : g.Env1Hold);
  s.DecayTime = Ms(two ? g.Env2Decay : g.Env1Decay);
  s.SustainHoldTime = Ms(two ? g.Env2Hold2 : g.Env1Hold2);
  s.Attack2Time = Ms(two ? g.Env2Attack2 : g.Env1Attack2);
  s.Decay2Time = Ms(two ? g.Env2Decay2 : g.Env1Decay2);
  s.SustainHold2Time = Ms(two ? g.Env2Hold3 : g.Env1Hold3);
  s.ReleaseTime = Ms(two ? g.Env2Release : g.Env1Release);
  const float sustain = two ? g.Env2Sustain : g.Env1Sustain;
  // A NaN fails both comparisons and ends as 0.
  s.SustainLevel = sustain >= 0 && sustain <= 1 ? sustain : (sustain > 1 ? 1.0f : 0.0f);
  s.DbLog = (two ? g.Env2DbLog : g.Env1DbLog) == 1;
  return s;
}

TEnvGraphBounds EnvGraphBoundsOf(const TEnvGraphStages& s, int width) {
  const double lengths[9] = {double(s.DelayTime),       double(s.AttackTime), double(s.PeakHoldTime),
                             double(s.DecayTime),       double(s.SustainHoldTime), double(s.Attack2Time),
                             double(s.Decay2Time),      double(s.SustainHold2Time), double(s.ReleaseTime)};
  double total = 0;
  for (double l : lengths) total += l;
  const double scale = total > 0 ? width / total : 0.0;
  TEnvGraphBounds b;
  double at = 0;
  // A running sum, so the boundaries never decrease: 100 ms of attack and 300 ms of release alone,
  // over 200 pixels, give b[1] to b[7] = 50 and Release = 150.
  for (int i = 0; i < 8; ++i) b.B[i] = at += lengths[i] * scale;
  b.Release = lengths[8] * scale;
  return b;
}

double EnvGraphLevelAt(const TEnvGraphStages& s, const TEnvGraphBounds& bd, double x) {
  const double S = s.SustainLevel;
  const double* b = bd.B;
  auto frac = [](double from, double to, double at) { return to - from > 0 ? (at - from) / (to - from) : 0.0; };
  double level;
  if (x < b[0])
    level = 0;
  else if (x < b[1])
    level = frac(b[0], b[1], x);
  else if (x < b[2])
    level = 1;
  else if (x < b[3])
    level = 1 - (1 - S) * frac(b[2], b[3], x);
  else if (x < b[4])
    level = S;
  else if (x < b[5])
    level = S + frac(b[4], b[5], x) * (1 - S);
  else if (x < b[6])
    level = 1 - (1 - S) * frac(b[5], b[6], x);
  else if (x < b[7])
    level = S;
  else if (bd.Release <= 0 || x >= b[7] + bd.Release)
    level = 0;
  else
    level = (1 - (x - b[7]) / bd.Release) * S;
  // Level 1 stays at 0 dB, 0.5 becomes -30 dB and 0 becomes -60 dB; the curve power then works on
  // the result.
  if (s.DbLog) level = DbToAmp(static_cast<float>(-(1 - level) * 60));
  return Powered(level, s.CurvePower);
}

double EnvGraphSustainLine(const TEnvGraphStages& s) { return Powered(s.SustainLevel, s.CurvePower); }
