#pragma once
// The depth limit of the three sine stages that bend an oscillator's phase
// before it reads its wave: w := w x sin(2 pi w) x k, three times (or the
// stage's absolute value). Each stage multiplies the phase by a sine of the
// phase itself, so a depth of 2 already lets the bent phase run over a
// thousand times faster than the plain one at its steepest point: the wave
// it reads sounds partials far past the band the rate carries, and they fold
// back as tones between the harmonics. The limit scales the three depths of
// a chain by one factor, so their proportions stay, just enough that a bound
// on the bent phase's slope keeps its fastest partial within a share of the
// rate; a chain within the limit is untouched.
//
// The bound: a stage of depth k whose input stays within M (in cycles) and
// moves by at most S a cycle moves by at most |k| (1 + 2 pi M) S, and its
// output stays within |k| M. It holds for the absolute stages as well.
//
// The stages run at twice the rate (TTwiceRate): even within the limit the
// bent wave's partials thin out slowly past the share, and at the top keys
// the tail past half the rate folded back 45 dB under the note; a low-pass
// takes the tail off before the rate is halved again.
//
// Threads: any; the limit keeps no state; a TTwiceRate is one voice's
// oscillator's, allocating nothing.

#include <cmath>
#include <cstring>

namespace stagelimit {

// The steepest slope of the three stages' output against their input, at
// most, for an input within range of 0 (cycles).
inline double SlopeBound(const double* k, double range) {
  constexpr double kTurn = 6.283185307179586;
  double slope = 1.0, m = std::fabs(range);
  for (int j = 0; j < 3; ++j) {
    const double d = std::fabs(k[j]);
    slope *= d * (1.0 + kTurn * m);
    m *= d;
  }
  return slope;
}

// The fastest partial kept, as a share of the rate the stages run at, by the
// bound. The bound lies well above the slope the stages reach (ten times and
// more at depths near 2), so a quarter of the rate still keeps much of the
// bend, while at twice the rate what folds back stays more than 60 dB down
// at the cards' defaults up to C7.
constexpr double kTopShare = 0.25;

// The factor (0..1] on the three depths that holds the bound's fastest
// partial at or below kTopShare of the rate; range is how far the input phase
// reaches from 0 and step its change a sample (cycles). 1 when the depths are
// within the limit already.
inline double DepthScale(const double* k, double range, double step) {
  step = std::fabs(step);
  if (!(step > 0.0) || !std::isfinite(range)) return 1.0;
  const double top = kTopShare / step;
  if (SlopeBound(k, range) <= top) return 1.0;
  double lo = 0.0, hi = 1.0;
  for (int i = 0; i < 24; ++i) {
    const double mid = 0.5 * (lo + hi);
    const double held[3] = {mid * k[0], mid * k[1], mid * k[2]};
    if (SlopeBound(held, range) <= top) lo = mid;
    else hi = mid;
  }
  return lo;
}

// How many times the rate the stages run at: the phase steps by half a
// sample's step between the two readings of each sample.
constexpr int kOversample = 2;

// The decimating low-pass of the twice-rate bent wave: 48 taps, a Kaiser
// window (beta 6) on a sinc. Its edge (at 44.1 kHz) lies at 19 kHz, flat to
// 16 kHz, 40 dB down at half the rate and 67 dB from 24 kHz on; SetEdge moves
// it toward 14.5 kHz (flat to 12 kHz, 56 dB down from 18 kHz on), for
// the top keys, where a detuned pair's few partials past 16 kHz beat
// against each other as tones between the harmonics.
class TTwiceRate {
 public:
  static constexpr int kTaps = 48;
  TTwiceRate() { std::memcpy(Half, kWide, sizeof Half); }
  // The two readings of one sample, oldest first; returns the sample.
  double Take(double first, double second) {
    At = At >= 2 ? At - 2 : kTaps - 2;
    Line[At] = Line[At + kTaps] = second;
    Line[At + 1] = Line[At + 1 + kTaps] = first;
    const double* x = Line + At;
    double y = 0.0;
    for (int i = 0; i < kTaps / 2; ++i) y += Half[i] * (x[i] + x[kTaps - 1 - i]);
    return y;
  }
  // toward: 0 the 19 kHz edge, 1 the 14.5 kHz one, between them the taps
  // blended (both have a gain of 1 at 0 Hz, and so has the blend).
  void SetEdge(double toward) {
    toward = toward > 0.0 ? (toward < 1.0 ? toward : 1.0) : 0.0;
    if (toward == Toward) return;
    Toward = toward;
    for (int i = 0; i < kTaps / 2; ++i) Half[i] = kWide[i] + toward * (kNarrow[i] - kWide[i]);
  }
  void Reset() {
    std::memset(Line, 0, sizeof Line);
    At = 0;
  }

 private:
  // The first halves; the taps are symmetric.
  static constexpr double kWide[kTaps / 2] = {
      7.6944016118439185e-05, -0.00032837360032308071, -0.00050225862430990412, 0.00053747080990264675,
      0.0015030718274607732, -0.00020683079140173874, -0.0030462492052309611, -0.0013777552904112593,
      0.0045663018469137787, 0.0048660750190855579, -0.0048150805841180042, -0.010381941920026278,
      0.0019614694684502261, 0.017040338426773525, 0.0060608346447449911, -0.022603528506095025,
      -0.021197519065499631, 0.023217811785305381, 0.045617560266845977, -0.012222458317945856,
      -0.085551197705861545, -0.029609954175532971, 0.18812000742596705, 0.39827526224918797};
  static constexpr double kNarrow[kTaps / 2] = {
      -0.00015247907602254925, -0.00037993467637151409, -0.00014719910971573128, 0.00077788255380471967,
      0.0015175649284071588, 0.00057495637942363645, -0.0021434128970789748, -0.0039953724749138995,
      -0.0016059669138680714, 0.0046310802084227227, 0.0086626655438583541, 0.0037561414848431784,
      -0.0087647794532858814, -0.016895472339729253, -0.0079675654434779569, 0.015557226113437355,
      0.03172169965875439, 0.016532815707225795, -0.028158075239609004, -0.063800706011204467,
      -0.039037372302370955, 0.065487841572559657, 0.20981936877293478, 0.3140090930139765};
  double Half[kTaps / 2];
  double Toward = 0.0;
  // Newest first from At, twice over so a window never wraps.
  double Line[2 * kTaps] = {};
  int At = 0;
};

}  // namespace stagelimit
