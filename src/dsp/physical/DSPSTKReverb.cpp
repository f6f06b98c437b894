/*
 * Turns one input sample at a time into a left and a right output, mixing the dry signal with the
 * sound of recirculating delay lines. Constructors reserve the lines for the highest rate, then
 * SetT60 picks working lengths for the rate in force, derives the comb gains from them and empties
 * the lines. A new rate context runs SetT60 again with the T60 kept. ProcessSample then only steps
 * the lines, through the inline helpers below.
 */
#include "dsp/physical/DSPSTKReverb.h"

#include <cmath>

namespace {

constexpr int32_t kPrcLengths[4] = {353, 1097, 1777, 2137};  // allpasses, combs at 44100
constexpr int32_t kNRevCombs[6] = {1433, 1601, 1867, 2053, 2251, 2399};  // at 25641
constexpr int32_t kNRevAllpasses[6] = {347, 113, 37, 59, 53, 43};
constexpr double kPrcRate = 44100.0;
constexpr double kNRevRate = 25641.0;

// One trip round a loop of n samples must lose n / (t60 * rate) of 60 dB, so the trips made in t60
// seconds multiply to 0.001. For n = 1777, t60 = 1 and rate 44100 the gain is about 0.757. A
// negative t60 would give a gain above 1 and a growing loop.
double CombGain(int32_t n, double t60, int32_t rate) {
  return std::pow(10.0, -3.0 * n / (t60 * rate));
}

// The integer line's own step (TDSPSTK_DElay::ProcessSample, the lines are
// of exactly that class) where it can be inlined: a reverb runs a dozen lines
// per sample, and a call each through the table cost more than the lines.
inline double LineStep(TDSPSTK_DElay& line, double in) {
  int32_t w = line.WritePos + 1, r = line.ReadPos + 1;
  if (w >= line.Length) w = 0;
  if (r >= line.Length) r = 0;
  double* d = line.Inputs.data();
  d[w] = in;
  const double out = d[r];
  line.WritePos = w;
  line.ReadPos = r;
  line.Input = in;
  // Kept because the next comb or allpass step feeds this value back.
  line.Output = out;
  return out;
}

// Step of a Schroeder allpass built on an integer line.
inline double AllpassStep(TDSPSTK_DElay& line, double g, double x) {
  // The output of the previous step, read before LineStep replaces it.
  const double t = line.Output;
  const double u = g * t + x;
  LineStep(line, u);
  return t - g * u;
}

inline double CombStep(TDSPSTK_DElay& line, double c, double x) { return LineStep(line, x + c * line.Output); }

}  // namespace

bool TDSPSTK_Reverb::IsPrime(uint16_t n) {
  if (n == 2) return true;
  if (n % 2 == 0) return false;
  // The added 1 keeps the root itself among the divisors under the strict comparison: for 9 the
  // limit is 4, so 3 is tried.
  const double limit = std::sqrt(static_cast<double>(n)) + 1.0;
  for (int32_t d = 3; d < limit; ++d)
    if (n % d == 0) return false;
  return true;
}

// Truncates, makes the result odd, then climbs by twos to a prime, so the lines share no common
// period. At 44100, 1433 scales to 2464, becomes 2465 and ends at 2467. The cap keeps the value
// within 16 bits.
uint16_t TDSPSTK_Reverb::PrepareLength(double scaler, int32_t length) {
  int32_t d = static_cast<int32_t>(scaler * length);
  if (d % 2 == 0) ++d;
  if (d > 65535) d = 65535;
  while (!IsPrime(static_cast<uint16_t>(d)) && d + 2 <= 65535) d += 2;
  return static_cast<uint16_t>(d);
}

TDSPSTK_PRCRev::TDSPSTK_PRCRev() {
  const double top = kMaxReverbRate / kPrcRate;
  for (int i = 0; i < 2; ++i) {
    Allpass[i].ShareRateContext();
    Comb[i].ShareRateContext();
    Allpass[i].Reserve(PrepareLength(top, kPrcLengths[i]));
    Comb[i].Reserve(PrepareLength(top, kPrcLengths[2 + i]));
  }
  SetT60(0.05);
}

// Also empties the lines, so a new decay time cuts the sounding tail, and puts EffectMix back to
// 0.5: set the mix after this call or after a rate change.
void TDSPSTK_PRCRev::SetT60(double t60) {
  T60 = t60;
  const int32_t rate = Context->SampleRate > 0 ? Context->SampleRate : 44100;
  const double s = rate / kPrcRate;
  int32_t len[4];
  for (int i = 0; i < 4; ++i) len[i] = s == 1.0 ? kPrcLengths[i] : PrepareLength(s, kPrcLengths[i]);
  for (int i = 0; i < 2; ++i) {
    Allpass[i].SetRateContext(Context);
    Allpass[i].SetMaxDelay(len[i], len[i]);
  }
  for (int i = 0; i < 2; ++i) {
    Comb[i].SetRateContext(Context);
    Comb[i].SetMaxDelay(len[2 + i], len[2 + i]);
  }
  AllpassCoeff = 0.7;
  for (int i = 0; i < 2; ++i) CombCoeff[i] = CombGain(len[2 + i], T60, rate);
  EffectMix = 0.5;
  Clear();
}

void TDSPSTK_PRCRev::Clear() {
  for (auto& l : Allpass) l.Clear();
  for (auto& l : Comb) l.Clear();
  LeftOut = RightOut = 0.0;
}

void TDSPSTK_PRCRev::SetRateContext(TDSPRateContext* given) {
  // The base goes first, since SetT60 reads the rate from Context.
  TDSPSTK_Reverb::SetRateContext(given);
  SetT60(T60);
}

void TDSPSTK_PRCRev::ProcessSample() {
  const double x = Input;
  const double g = AllpassCoeff;
  const double m = EffectMix;
  double s = AllpassStep(Allpass[0], g, x);
  s = AllpassStep(Allpass[1], g, s);
  const double c0 = CombStep(Comb[0], CombCoeff[0], s);
  const double c1 = CombStep(Comb[1], CombCoeff[1], s);
  LeftOut = m * c0 + (1.0 - m) * x;
  RightOut = m * c1 + (1.0 - m) * x;
  Output = (LeftOut + RightOut) * 0.5;
}

TDSPSTK_NRev::TDSPSTK_NRev() {
  const double top = kMaxReverbRate / kNRevRate;
  for (int i = 0; i < 6; ++i) {
    Comb[i].ShareRateContext();
    Allpass[i].ShareRateContext();
    Comb[i].Reserve(PrepareLength(top, kNRevCombs[i]));
    Allpass[i].Reserve(PrepareLength(top, kNRevAllpasses[i]));
  }
  SetT60(0.05);
}

// Cuts the tail too, but leaves EffectMix as it stands.
void TDSPSTK_NRev::SetT60(double t60) {
  T60 = t60;
  const int32_t rate = Context->SampleRate > 0 ? Context->SampleRate : 44100;
  const double s = rate / kNRevRate;
  int32_t comb[6];
  for (int i = 0; i < 6; ++i) {
    comb[i] = PrepareLength(s, kNRevCombs[i]);
    Comb[i].SetRateContext(Context);
    Comb[i].SetMaxDelay(comb[i], comb[i]);
  }
  for (int i = 0; i < 6; ++i) {
    const int32_t n = PrepareLength(s, kNRevAllpasses[i]);
    Allpass[i].SetRateContext(Context);
    Allpass[i].SetMaxDelay(n, n);
  }
  AllpassCoeff = 0.7;
  for (int i = 0; i < 6; ++i) CombCoeff[i] = CombGain(comb[i], T60, rate);
  Clear();
}

void TDSPSTK_NRev::Clear() {
  for (auto& l : Allpass) l.Clear();
  for (auto& l : Comb) l.Clear();
  LeftOut = RightOut = 0.0;
  LowpassState = 0.0;
}

void TDSPSTK_NRev::SetRateContext(TDSPRateContext* given) {
  TDSPSTK_Reverb::SetRateContext(given);
  SetT60(T60);
}

void TDSPSTK_NRev::ProcessSample() {
  const double x = Input;
  const double g = AllpassCoeff;
  const double m = EffectMix;
  double s = 0.0;
  for (int i = 0; i < 6; ++i) s += CombStep(Comb[i], CombCoeff[i], x);
  for (int i = 0; i < 3; ++i) s = AllpassStep(Allpass[i], g, s);
  // The weights add up to 1, so steady levels pass unchanged while highs are dulled.
  LowpassState = 0.7 * LowpassState + 0.3 * s;
  s = AllpassStep(Allpass[3], g, LowpassState);
  // Left and right take the same signal through allpasses of different lengths, which sets the two
  // sides apart.
  LeftOut = m * AllpassStep(Allpass[4], g, s) + (1.0 - m) * x;
  RightOut = m * AllpassStep(Allpass[5], g, s) + (1.0 - m) * x;
  Output = (LeftOut + RightOut) * 0.5;
}
