// The formant stage: two 256-point tables read at a formant frequency,
// restarted at each downward zero crossing of the carrier, combined with a
// window of the carrier by one of nine kernels.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/NumberHelpers.h"
#include "synthesis/DSPMultiSynthOsc.h"

namespace {
inline double ReadTable(const std::array<double, 256>& t, double phase) {
  const double fl = std::floor(phase);
  const int32_t k = static_cast<int32_t>(fl) & 255;
  return t[static_cast<size_t>(k)] + (phase - fl) * (t[static_cast<size_t>((k + 1) & 255)] - t[static_cast<size_t>(k)]);
}
double Limit(double v, double lo, double hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }
}  // namespace

template <int Row, int Col>
void TDSPPAMOsc::FormantKernel(double* slice, double inc1, double inc2) {
  const TPAMOscSettings& s = *Settings;
  const double start1 = s.Formant1Phase * 255.999, start2 = s.Formant2Phase * 255.999;
  double p1 = FormantPhase1, p2 = FormantPhase2, W = FormantW;
  double prev = -2 * FormantCarrier;  // the carrier term keeps -0.5 x of the last sample
  for (int32_t i = 0, n = SliceLength(); i < n; ++i) {
    const double x = slice[i];
    const double A = ReadTable(s.Formant1Table, p1), B = ReadTable(s.Formant2Table, p2);
    p1 += inc1;
    p2 += inc2;
    if (x < 0 && prev > 0) {
      p1 = start1;
      p2 = start2;
    } else {
      if (p1 >= 256) p1 -= 256;
      if (p2 >= 256) p2 -= 256;
    }
    double y;
    if constexpr (Row == 0 && Col == 0) y = W * A * std::abs(A) * B * std::abs(B);
    else if constexpr (Row == 0 && Col == 1) y = W * (A * std::abs(A) + B * std::abs(B));
    else if constexpr (Row == 0) y = W * (A * std::abs(A) - B * std::abs(B));
    else if constexpr (Row == 1 && Col == 0) y = W + A * B;
    else if constexpr (Row == 1 && Col == 1) y = W + A + B;
    else if constexpr (Row == 1) y = W + A - B;
    else if constexpr (Col == 0) y = W * A * B * B * B;
    else if constexpr (Col == 1) y = W * std::sin(2 * std::numbers::pi * A) * B * B;
    else y = W * std::abs(W) - A * std::cos(A) * B * std::abs(B);
    slice[i] = y;
    W = 0.5 - 0.5 * x;
    prev = x;
  }
  FormantPhase1 = std::isfinite(p1) ? p1 : 0.0;
  FormantPhase2 = std::isfinite(p2) ? p2 : 0.0;
  FormantW = std::isfinite(W) ? W : 0.0;
  FormantCarrier = std::isfinite(prev) ? -0.5 * prev : 0.0;
}

void TDSPPAMOsc::StageFormant(double* slice) {
  const TPAMOscSettings& s = *Settings;
  if (FormantFirst) {
    FormantPhase1 = s.Formant1Phase * 255.999;
    FormantPhase2 = s.Formant2Phase * 255.999;
    TrackedFreq = s.FormantPitchOption == 1 ? NoteToFreq(NoteRecord->Key) : Frequency;
    FormantFirst = false;
  } else if (s.FormantPitchOption != 1) {
    TrackedFreq = Frequency;
  }
  const int row = s.FormantFunc == 0 ? 0 : s.FormantFunc == 1 ? 1 : 2;
  const int col = s.FormantCombine;
  if (col > 2) return;
  const double b = Limit(Offset(kLocFormantPitch) + s.FormantPitch, 0, 1);
  const double d = Limit(EnvLevel(11) + Offset(kLocFormantBase) + s.FormantBase, 0, 1);
  const double r = Limit(s.FormantRange + Offset(kLocFormantRange), 1, 8192);
  const double h = Limit((1 - b) * (r * d) + b * TrackedFreq, 1, 8192);
  const double u = h * 255.999 / Rate();
  const double t1 = Limit(s.Formant1Tune + s.Formant1Fine + EnvLevel(12) + Offset(kLocFormant1Tune) +
                              Mod(s.Formant1Src[0], s.Formant1Amt[0]) + Mod(s.Formant1Src[1], s.Formant1Amt[1]),
                          0.5, 8);
  const double t2 = Limit(s.Formant2Tune + s.Formant2Fine + EnvLevel(13) + Offset(kLocFormant2Tune) +
                              Mod(s.Formant2Src[0], s.Formant2Amt[0]) + Mod(s.Formant2Src[1], s.Formant2Amt[1]),
                          0.5, 8);
  LastFormantFrequency = h;
  LastFormantTune[0] = t1;
  LastFormantTune[1] = t2;
  const double i1 = u * t1, i2 = u * t2;
  switch (row * 3 + col) {
    case 0: FormantKernel<0, 0>(slice, i1, i2); break;
    case 1: FormantKernel<0, 1>(slice, i1, i2); break;
    case 2: FormantKernel<0, 2>(slice, i1, i2); break;
    case 3: FormantKernel<1, 0>(slice, i1, i2); break;
    case 4: FormantKernel<1, 1>(slice, i1, i2); break;
    case 5: FormantKernel<1, 2>(slice, i1, i2); break;
    case 6: FormantKernel<2, 0>(slice, i1, i2); break;
    case 7: FormantKernel<2, 1>(slice, i1, i2); break;
    default: FormantKernel<2, 2>(slice, i1, i2); break;
  }
}
