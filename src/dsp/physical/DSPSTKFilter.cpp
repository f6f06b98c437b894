/*
 * Sizes the filter family's coefficient and history arrays and runs the integer and allpass delay
 * lines. SetDelay turns a delay into a read position relative to WritePos in the circular buffer.
 * ProcessSample then moves both positions by one, so their distance holds until the next SetDelay.
 */
#include "dsp/physical/DSPSTKFilter.h"

#include <algorithm>
#include <cmath>

TDSPSTK_Filter::TDSPSTK_Filter() : A(1, 1.0), B(1, 1.0), Inputs(1, 0.0), Outputs(1, 0.0) { Clear(); }

void TDSPSTK_Filter::Clear() {
  std::fill(Inputs.begin(), Inputs.end(), 0.0);
  std::fill(Outputs.begin(), Outputs.end(), 0.0);
  AllpassInput = 0.0;
  Output = 0.0;
}

void TDSPSTK_Filter::Reserve(int32_t maximum) {
  // The 101 mirrors SetMaxDelay: one slot for Length = maximum + 1, plus its 100 spare.
  Inputs.reserve(static_cast<size_t>(std::max(maximum, 0)) + 101);
}

void TDSPSTK_Filter::SetMaxDelay(int32_t maximum, double delay) {
  if (maximum < 0) maximum = 0;
  Length = maximum + 1;
  // Within the reserved room this only re-lengths; Clear zeroes what stays.
  Inputs.resize(static_cast<size_t>(Length) + 100);
  Clear();
  WritePos = 0;
  SetDelay(delay);
}

void TDSPSTK_Filter::SetCoefficients(int32_t nb, const double* b, int32_t na, const double* a) {
  nb = std::max(nb, 1);
  na = std::max(na, 1);
  // History is emptied only when a count changes, so new coefficients of the same order keep the
  // filter's memory running.
  if (nb != NB) {
    B.assign(static_cast<size_t>(nb), 0.0);
    Inputs.assign(static_cast<size_t>(nb), 0.0);
    NB = nb;
  }
  if (na != NA) {
    A.assign(static_cast<size_t>(na), 0.0);
    Outputs.assign(static_cast<size_t>(na), 0.0);
    NA = na;
  }
  std::copy(b, b + nb, B.begin());
  std::copy(a, a + na, A.begin());
  const double a0 = a[0];
  if (a0 != 1.0 && a0 != 0.0) {
    for (double& x : B) x /= a0;
    for (double& x : A) x /= a0;
  }
}

TDSPSTK_DElay::TDSPSTK_DElay() { SetMaxDelay(4096, 2000.0); }

void TDSPSTK_DElay::SetDelay(double delay) {
  double p;
  if (delay > Length - 1) {
    p = WritePos + 1.0;
    Delay = Length - 1;
  } else if (delay < 0.0) {
    p = WritePos;
    Delay = 0.0;
  } else {
    // Halves round to even by default: 2.5 reads 2 samples back, while Delay keeps 2.5.
    p = WritePos - std::nearbyint(delay);
    Delay = delay;
  }
  ReadPos = static_cast<int32_t>(WrapPosition(p));
}

void TDSPSTK_DElay::ProcessSample() {
  if (++WritePos >= Length) WritePos = 0;
  Inputs[WritePos] = Input;
  if (++ReadPos >= Length) ReadPos = 0;
  Output = Inputs[ReadPos];
}

TDSPSTK_DElayA::TDSPSTK_DElayA() { SetMaxDelay(200, 100.0); }

void TDSPSTK_DElayA::SetDelay(double delay) {
  double p;
  if (delay > Length - 1) {
    p = WritePos + 1.0;
    Delay = Length - 1;
  } else if (delay < 0.5) {
    p = WritePos + 0.499;
    Delay = 0.5;
  } else {
    p = WritePos - delay + 1.0;
    Delay = delay;
  }
  p = WrapPosition(p);
  ReadPos = static_cast<int32_t>(p);
  Alpha = 1.0 + ReadPos - p;
  // Moving one sample on keeps Alpha in 0.5..1.5. With WritePos 10 and delay 3.3, p is 7.7 and
  // Alpha 0.3, which becomes ReadPos 8 and Alpha 1.3: two whole samples plus 1.3.
  if (Alpha < 0.5) {
    ReadPos += 1;
    Alpha += 1.0;
  }
  if (ReadPos >= Length) ReadPos -= Length;
  AllpassCoeff = (1.0 - Alpha) / (1.0 + Alpha);
}

void TDSPSTK_DElayA::ProcessSample() {
  Inputs[WritePos] = Input;
  if (++WritePos >= Length) WritePos = 0;
  const double t = Inputs[ReadPos];
  if (++ReadPos >= Length) ReadPos = 0;
  Output = -AllpassCoeff * Output + AllpassInput + AllpassCoeff * t;
  AllpassInput = t;
}
