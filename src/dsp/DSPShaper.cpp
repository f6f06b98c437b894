/*
 * Turns one input sample at a time into a shaped output, with one small kernel class per formula.
 * SetShape stores the clamped amount S and the values derived from it, then calls Recalculate,
 * where kernels cache constants for ProcessSample; writing S directly would leave those stale. The
 * multi-shaper owns one kernel at a time and forwards samples and shape to it. A type change
 * builds and prepares the replacement in the spare slot before the old kernel is destroyed.
 */
#include "dsp/DSPShaper.h"

#include <cmath>
#include <new>

#include "base/RealTime.h"
#include "dsp/DSPMathUtils.h"
#include "engine/AudioLock.h"
#include "engine/BuildAside.h"

using dsp::kPiSingle;

// ---- base -----------------------------------------------------------------------------

void TDSPShaper::SetShape(double x) {
  if (x != x) return;
  S = x < 0.001 ? 0.001 : (x > 0.999 ? 0.999 : x);
  // A is the distance of S from the middle, scaled to 0..1: S = 0.25 and S = 0.75 both give 0.5.
  // Kernels that use A test S >= 0.5 to tell the two sides apart. The floor of 0.001 keeps the
  // divisions by a finite at S = 0.5.
  double a = S >= 0.5 ? (S - 0.5) * 2.0 : 1.0 - 2.0 * S;
  a = a < 0.001 ? 0.001 : (a > 0.999 ? 0.999 : a);
  A = a;
  InvA = 1.0 / a;
  HundredOverA = 100.0 / a;
  GainA = a * 0.25 * 0.01;
  Recalculate();
}

void TDSPShaper::SetType(double x) {
  TypeValue = x;
  // NaN selects type 0, while TypeValue keeps the raw number. Clamping comes before the cast
  // because converting an out-of-range double to int16_t is undefined.
  const double c = x != x ? 0.0 : (x < 0.0 ? 0.0 : (x > 50.0 ? 50.0 : x));
  TypeNumber = static_cast<int16_t>(std::nearbyint(c));
  Recalculate();
}

// ---- kernels -------------------------------------------------------------------------------

void TDSPPulseWidthShaper1::ProcessSample() {
  const double x = Input;
  // Sigma(0) is -1, so without this exit silence would come out as -A075 when S is below 0.5.
  if (x == 0.0) {
    Output = 0.0;
    return;
  }
  const double ax = std::fabs(x);
  if (ax < A) {
    const double r = Single(100.0 * ax / A);
    // r is the input as a percentage of A. On the low side the level rises from 0.75 A to A and
    // meets the untouched signal at the threshold: A = 0.5 and ax = 0.25 give 0.0625 + 0.375 =
    // 0.4375.
    Output = S >= 0.5 ? Sigma(x) * 0.01 * ax * std::sqrt(r) : Sigma(x) * (r * GainA + A075);
  } else {
    Output = x;
  }
}

void TDSPEdgeCrushShaper1::ProcessSample() {
  const double x = Input;
  if (x == 0.0) {
    Output = 0.0;
    return;
  }
  const double ax = std::fabs(x);
  if (ax < A) {
    const double r = Single(100.0 * ax / A);
    // The upper form equals 2 ax² / A, so an input at half of A keeps its level and smaller ones
    // shrink.
    Output = S >= 0.5 ? Sigma(x) * 0.01 * ax * 2.0 * r : Sigma(x) * (2.0 * r * GainA + A075);
  } else {
    Output = x;
  }
}

void TDSPEdgeCrushShaper2::Recalculate() {
  // The base call fills A075, which ProcessSample reads along with the three constants below.
  TDSPEdgeCrushShaper::Recalculate();
  A04 = 0.4 * A;
  A06By76 = 0.6 * A / 76.0;
  A075By100 = 0.75 * A / 100.0;
}

void TDSPEdgeCrushShaper2::ProcessSample() {
  const double x = Input;
  if (x == 0.0) {
    Output = 0.0;
    return;
  }
  const double ax = std::fabs(x);
  if (ax < A) {
    const double r = Single(100.0 * ax / A);
    Output = S >= 0.5 ? Sigma(x) * (r * A075By100 + A075) : 0.2 * Sigma(x) * (r * 4.3 * A06By76 + A04);
  } else {
    Output = x;
  }
}

namespace {
// Wraps by hand to stay inside 16 bits. Once the counter is negative, Phi in TDSPSquareShaper1
// runs backwards.
inline int16_t Wrap16(int16_t n) { return n == 32767 ? static_cast<int16_t>(-32768) : static_cast<int16_t>(n + 1); }
}  // namespace

void TDSPSquareShaper1::ProcessSample() {
  const double x = Input;
  // Counter grows by one per sample since the last level change, so the ripple speeds up while the
  // level holds: the phase steps are 0.01, 0.02, 0.03 and so on. A change of level starts the
  // sweep again.
  Phi += 0.01 * Counter;
  const double ripple = std::fabs(0.3 * std::sin(Phi));
  if (S > std::fabs(x)) {
    Output = ripple - 1.0;
    if (!Low) Counter = 0;
    Low = true;
  } else {
    Output = 1.0 - ripple;
    if (Low) Counter = 0;
    Low = false;
  }
  Counter = Wrap16(Counter);
}

void TDSPSquareShaper2::ProcessSample() {
  Phi += 0.03 * Counter;
  const double ripple = std::fabs(0.3 * std::sin(Phi));
  Output = S >= std::fabs(Input) ? ripple - 1.0 : 1.0 - ripple;
  // From the second call on, the phase advances by a fixed 0.03 per sample, so this ripple has a
  // constant pitch.
  Counter = 1;
}

void TDSPSquareShaper3::ProcessSample() {
  const double x = Input;
  Output = std::fabs(x) > S ? S075 * Sigma(x) : x;
}

void TDSPSquareShaper4::ProcessSample() {
  const double x = Input;
  Output = std::fabs(x) < S ? S075 * Sigma(x) : x;
}

void TDSPSquareShaper5::Recalculate() {
  const int32_t spmRaw = Context->SamplesPerMs;
  const double spm = spmRaw > 0 ? spmRaw : 1.0;
  B = 0.25 * (kPiSingle / spm + 0.01);
  // With 32 samples per ms and S = 0.5, l is 2 * log2(16) = 8, so E is 0.8 and C is 0.125. A
  // product of exactly 1 gives l = 0, hence the test before dividing.
  const double l = 2.0 * std::log2(spm * S);
  E = 0.1 * l;
  C = l != 0.0 ? 1.0 / l : 0.0;
}

void TDSPSquareShaper5::ProcessSample() {
  const double x = Input;
  if (x == 0.0) {
    Output = 0.0;
    return;
  }
  // Halving the sum with Previous makes this a one-pole smoother. An input of exactly 0 returns
  // earlier and leaves Previous as it was.
  double y = 0.5 * (Previous + C * B * x - Sigma(x) * E);
  if (!OscFinite(y)) y = 0.0;  // a NaN input must not stay in the smoother
  Previous = y;
  Output = y;
}

// S is the step size: 0.37 with S = 0.25 is 1.48 steps, which rounds to 1 and gives 0.25.
void TDSPQuantizeShaper1::ProcessSample() { Output = std::nearbyint(Input * InvS) * S; }

void TDSPMinimumShaper1::ProcessSample() {
  const double x = Input;
  Output = std::fabs(x) > S ? Sigma(x) * S : x;
}

void TDSPMaximumShaper1::ProcessSample() {
  const double x = Input;
  Output = std::fabs(x) < S ? Sigma(x) * S : x;
}

void TDSPRandomShaper1::ProcessSample() { Output = Input + S * (2.0 * Rng.Next() - 1.0); }

void TDSPRandomShaper2::ProcessSample() {
  const double x = Input;
  Output = std::fabs(x) > S ? Sigma(x) * S + 0.1 * (2.0 * Rng.Next() - 1.0) : x;
}

void TDSPPeakInvertShaper1::Recalculate() {
  Am02 = -0.2 * A;
  A04 = 0.4 * A;
  A0004 = 0.004 * A;
}

void TDSPPeakInvertShaper1::ProcessSample() {
  const double x = Input;
  if (x == 0.0) {
    Output = 0.0;
    return;
  }
  const double ax = std::fabs(x);
  Output = x;
  if (S >= 0.5) {
    // Both terms in the brackets are negative, so the sign flips: A = 0.5 and x = 0.25 give 0.1 *
    // (-0.1 - 3.0) = -0.31.
    if (ax < A) Output = 0.1 * Sigma(x) * (Am02 - 30.0 * Single(100.0 * ax / A) * A0004);
  } else if (ax > A) {
    Output = 0.001 * Sigma(x) * (Am02 - 30.0 * Single(100.0 * ax / A) * A04);
  }
}

void TDSPSqrtShaper1::Recalculate() { SqrtS = std::sqrt(S); }

void TDSPSqrtShaper1::ProcessSample() {
  const double x = Input;
  if (x == 0.0) {
    Output = 0.0;
    return;
  }
  Output = std::fabs(x) > S ? Sigma(x) * SqrtS + 0.5 * x : x;
}

void TDSPExpShaper1::ProcessSample() { Output = S * std::exp(Input) + 0.4 * Input; }

void TDSPLnShaper1::ProcessSample() {
  const double x = Input;
  // The logarithm of 0 is minus infinity, hence the zero case. Below magnitude 1 the logarithm is
  // negative and turns the sign over.
  Output = x == 0.0 ? 0.0 : Sigma(x) * S * std::log(std::fabs(x));
}

void TDSPLnShaper2::ProcessSample() {
  const double x = Input;
  Output = x == 0.0 ? 0.0 : x + 0.3 * Sigma(x) * S * std::log(std::fabs(x));
}

void TDSPLnShaper3::ProcessSample() {
  const double x = Input;
  Output = x == 0.0 ? 0.0 : x - 0.5 * Sigma(x) * S * std::log(std::fabs(x));
}

void TDSPLnShaper4::ProcessSample() {
  const double x = Input;
  Output = x == 0.0 ? 0.0 : x + 0.5 * Sigma(x) * S * std::log(std::fabs(x)) + std::fabs(x) * Single(1.0 / 44.0);
}

void TDSPTanShaper1::ProcessSample() {
  const double x = Input;
  Output = x == 0.0 ? 0.0 : x - S * std::tan(x);
}

void TDSPCoTanShaper1::ProcessSample() {
  const double x = Input;
  if (x == 0.0) {
    Output = 0.0;
    return;
  }
  double y = x - 0.1 * S * std::cos(x) / std::sin(x);
  // The cotangent grows without bound near 0: S = 0.5 and x = 0.01 give about -4.99, held at -3.
  Output = y < -3.0 ? -3.0 : (y > 3.0 ? 3.0 : y);
}

void TDSPPowerShaper1::ProcessSample() {
  const double x = Input;
  Output = x == 0.0 ? 0.0 : S3 * (std::pow(S, x) - 1.05);
}

void TDSPSinShaper1::ProcessSample() {
  const double x = Input;
  Output = x == 0.0 ? 0.0 : (1.0 + S) * (x - S * std::sin(x));
}

void TDSPPeakInvertShaper2::Recalculate() {
  // S = 0.75 gives factors of 2.5 below the threshold and -0.5 above it; louder samples are
  // inverted once S passes 0.5.
  S2 = 2.0 * S;
  OnePlus = 1.0 + S2;
  OneMinus = 1.0 - S2;
}

void TDSPPeakInvertShaper2::ProcessSample() {
  const double x = Input;
  Output = std::fabs(x) < S ? OnePlus * x : OneMinus * x;
}

void TDSPExpShaper2::ProcessSample() {
  const double x = Input;
  // g has the opposite sign to x, so the exponent is never positive and the exponential cannot
  // overflow. Output has inverted polarity and levels off at magnitude 1.
  const double g = x < 0.0 ? 1.0 : -1.0;
  Output = g * (1.0 - std::exp(g * (0.2 + S) * x));
}

void TDSPSqrtShaper2::ProcessSample() {
  const double x = Input;
  Output = Sigma(x) * S * std::sqrt(std::fabs(x));
}

void TDSPFuzzShaper1::ProcessSample() {
  const double x = Input;
  Output = Sigma(x) * S * (2.0 * x - x * x) + (1.0 - S) * x;
}

void TDSPFuzzShaper2::Recalculate() {
  S32 = 32.0 * S;
  K0 = 0.064 - 0.125 * S;
  K = 2.0 * K0 / (1.0 - K0);
  OnePlusK = 1.0 + K;
}

void TDSPFuzzShaper2::ProcessSample() {
  const double x = Input;
  double den = 1.0 + K * std::fabs(x);
  // At S = 0.999, K is about -0.115 and the denominator crosses 0 near |x| = 8.7.
  if (std::fabs(den) < 1e-3) den = den < 0.0 ? -1e-3 : 1e-3;
  Output = S32 * OnePlusK * x / den + (1.0 - S) * x;
}

void TDSPFuzzShaper3::Recalculate() {
  const double a = 100.0 * S;
  // S is at most 0.999, so the divisor stays at 0.1 or more. S = 0.5 gives K = 2, which maps 0.5
  // to 0.75 and leaves 1 at 1.
  K = 2.0 * a / (100.0 - a);
  OnePlusK = 1.0 + K;
}

void TDSPFuzzShaper3::ProcessSample() {
  const double x = Input;
  Output = OnePlusK * x / (1.0 + K * std::fabs(x));
}

void TDSPFuzzShaper4::Recalculate() {
  PiS = kPiSingle * S;
  // The clamp on S keeps it strictly between 0 and 1, where this sine is not 0.
  InvSinPiS = 1.0 / std::sin(PiS);
  InvS = 1.0 / S;
}

void TDSPFuzzShaper4::ProcessSample() {
  const double x = Input;
  Output = x > InvS ? 1.0 : std::sin(PiS * x) * InvSinPiS;
}

void TDSPFuzzShaper5::ProcessSample() {
  const double x = Input;
  if (x == 0.0) {
    Output = 0.0;
    return;
  }
  const double ax = std::fabs(x);
  // A10m1 is at least -0.99, so the denominator stays above 0.75 for every finite input.
  Output = x * (ax + A10) / (x * x + A10m1 * ax + 1.0);
}

void TDSPTestShaper1::ProcessSample() {
  AbsX = std::fabs(Input);
  SignX = Input > 0.0 ? 1 : -1;
  Output = 0.0;
}

// ---- multi-shaper ---------------------------------------------------------------------------

namespace {

// Constructs in caller-supplied storage without allocating. A kernel too large for a slot fails to
// compile; the object must be ended by an explicit destructor call, not delete.
template <class T>
TDSPShaper* Make(void* mem) {
  static_assert(sizeof(T) <= TDSPMultiShaper1::kSlotSize);
  return new (mem) T();
}

TDSPShaper* MakeShaper(void* mem, int type) {
  switch (type) {
    case 1: return Make<TDSPPulseWidthShaper1>(mem);
    case 2: return Make<TDSPEdgeCrushShaper1>(mem);
    case 3: return Make<TDSPSquareShaper1>(mem);
    case 4: return Make<TDSPSquareShaper2>(mem);
    case 5: return Make<TDSPSquareShaper3>(mem);
    case 6: return Make<TDSPSquareShaper4>(mem);
    case 7: return Make<TDSPQuantizeShaper1>(mem);
    case 8: return Make<TDSPMinimumShaper1>(mem);
    case 9: return Make<TDSPMaximumShaper1>(mem);
    case 10: return Make<TDSPEdgeCrushShaper2>(mem);
    case 11: return Make<TDSPRandomShaper1>(mem);
    case 12: return Make<TDSPRandomShaper2>(mem);
    case 14: return Make<TDSPPeakInvertShaper1>(mem);
    case 15: return Make<TDSPSqrtShaper1>(mem);
    case 16: return Make<TDSPSquareShaper5>(mem);
    case 17: return Make<TDSPExpShaper1>(mem);
    case 18: return Make<TDSPLnShaper1>(mem);
    case 19: return Make<TDSPLnShaper2>(mem);
    case 20: return Make<TDSPLnShaper3>(mem);
    case 21: return Make<TDSPLnShaper4>(mem);
    case 22: return Make<TDSPTanShaper1>(mem);
    case 23: return Make<TDSPCoTanShaper1>(mem);
    case 24: return Make<TDSPPowerShaper1>(mem);
    case 25: return Make<TDSPSinShaper1>(mem);
    case 26: return Make<TDSPPeakInvertShaper2>(mem);
    case 27: return Make<TDSPExpShaper2>(mem);
    case 28: return Make<TDSPSqrtShaper2>(mem);
    case 30: return Make<TDSPFuzzShaper1>(mem);
    case 31: return Make<TDSPFuzzShaper2>(mem);
    case 32: return Make<TDSPFuzzShaper3>(mem);
    case 33: return Make<TDSPFuzzShaper4>(mem);
    case 34: return Make<TDSPFuzzShaper5>(mem);
    case 50: return Make<TDSPTestShaper1>(mem);
    // Type 0 and the numbers without a case, 13, 29 and 35 to 49, pass the signal through, so the
    // result is never null.
    default: return Make<TDSPNullShaper>(mem);
  }
}

}  // namespace

TDSPMultiShaper1::TDSPMultiShaper1() {
  TOscRandom::PrimeSeedSource();
  Shaper = Make<TDSPNullShaper>(Slots[0]);
  ActiveSlot = 0;
}

TDSPMultiShaper1::~TDSPMultiShaper1() {
  if (Shaper) Shaper->~TDSPShaper();
  Shaper = nullptr;
}

void TDSPMultiShaper1::ProcessSample() {
  Shaper->Input = Input;
  Shaper->ProcessSample();
  Output = Shaper->Output;
}

void TDSPMultiShaper1::Recalculate() {
  // SetShape also runs the kernel's own Recalculate, so its cached constants follow S.
  if (Shaper) Shaper->SetShape(S);
}

void TDSPMultiShaper1::ProcessBuffer(double* values) { Shaper->ProcessBuffer(values); }

void TDSPMultiShaper1::SetType(double x) {
  // The base call must come first, since SelectType reads the TypeNumber it sets. Selecting the
  // same number again still rebuilds the kernel and resets its state.
  TDSPShaper::SetType(x);
  SelectType();
}

void TDSPMultiShaper1::SelectType() {
  auto swap = [this] {
    const int spare = 1 - ActiveSlot;
    TDSPShaper* next = MakeShaper(Slots[spare], TypeNumber);
    next->ShareRateContext();
    next->SetShape(S);
    next->SetRateContext(Context);
    // SetShape has already recalculated, but before this context was set; TDSPSquareShaper5
    // derives its constants from the context's SamplesPerMs.
    next->Recalculate();
    TDSPShaper* old = Shaper;
    Shaper = next;
    ActiveSlot = spare;
    old->~TDSPShaper();
  };
  if (IsRealTimeThread()) {
    swap();
  } else {
    TAudioLockUnlessAside lock;
    swap();
  }
}
