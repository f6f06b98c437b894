/*
 * Maps Input straight to Output through a clamped line or a clamped cubic, keeping nothing between
 * calls.
 */
#include "dsp/physical/DSPSTKBase.h"

void TDSPSTK_ReedTabl::ProcessSample() {
  double y = Input * Slope + Offset;
  if (y > 1.0) y = 1.0;
  if (y < -1.0) y = -1.0;
  Output = y;
}

void TDSPSTK_JetTabl::ProcessSample() {
  const double x = Input;
  double y = x * (x * x - 1.0);
  if (y > Limit) y = Limit;
  if (y < -Limit) y = -Limit;
  Output = y;
}
