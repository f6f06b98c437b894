#pragma once
// An input or output as a module's constructor describes it.

#include <cstdint>

#include "designer/SPBase.h"

struct TPortText {
  const char* Name;
  const char* Label;
  const char* Description;
  double Min, Max, Default, Step;
  int16_t Kind;
};

inline void Describe(TSPIOPort& p, const TPortText& t) {
  p.Name = t.Name;
  p.Label = t.Label;
  p.Description = t.Description;
  p.Min = t.Min;
  p.Max = t.Max;
  p.Default = t.Default;
  p.Step = t.Step;
  p.Kind = t.Kind;
}
