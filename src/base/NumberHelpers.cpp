/*
 * Rounds and converts numbers, maps between pitch, time and level scales, does small screen
 * geometry, and handles random draws, zeroed buffers and the FPU control word. Conversions to
 * 32-bit integers pass through one saturating helper, so NaN and huge values have a defined
 * result. Most functions keep no state; the random engine is shared behind a mutex, and the two
 * control words are plain globals that InitFastListUnit fills without a lock.
 */
#include "base/NumberHelpers.h"

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <numbers>
#include <new>
#include <random>

namespace {

// Casting a NaN or an out-of-range double to int32_t is undefined in C++, so these cases are
// answered before the cast. The cast itself drops the fraction; callers round first.
int32_t SaturateToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

constexpr double kLog10Of2 = 0.30102999566398119521;

uint16_t g_savedControlWord = 0x037F;
uint16_t g_codecControlWord = 0x033F;

std::mutex g_randomLock;
// Seeded at first use. The engine is not thread-safe, so g_randomLock must be held while it is
// used.
std::mt19937& RandomEngine() {
  static std::mt19937 engine{std::random_device{}()};
  return engine;
}

}  // namespace

// nearbyint follows the current rounding mode; in the default one ties go to the even number, so
// 2.5 gives 2 and 3.5 gives 4.
int32_t RoundToInt(double x) { return SaturateToInt(std::nearbyint(x)); }
int32_t TruncToInt(double x) { return SaturateToInt(std::trunc(x)); }
int32_t TruncToIntB(double x) { return SaturateToInt(std::trunc(x)); }
int32_t TruncHalf(double x) { return SaturateToInt(std::trunc(x)); }
// The fraction keeps the sign of x: -1.25 gives -0.25.
double FracDouble(double x) { return x - std::trunc(x); }

int32_t RoundToMultiple(int32_t n, int32_t step) {
  if (step == 0) return 0;
  // With step 5, 7 gives 5 and 8 gives 10. The product is formed in double, so it saturates
  // instead of overflowing.
  return SaturateToInt(static_cast<double>(step) * RoundToInt(static_cast<double>(n) / step));
}

double LogNSingle(double base, double x) { return std::log2(x) / std::log2(base); }
double LogNDouble(double base, double x) { return std::log2(x) / std::log2(base); }
double Log2Single(double x) { return std::log2(x); }
double Log10Single(double x) { return std::log2(x) * kLog10Of2; }
double Log10Double(double x) { return std::log2(x) * kLog10Of2; }

double IntPowerDouble(double base, int32_t n) {
  if (n == 0) return 1.0;
  // Negated as unsigned, because the magnitude of the lowest int32_t does not fit a signed one.
  uint32_t e = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  double result = 1.0;
  double b = base;
  // Squares b once per bit of e and multiplies in those that are set: for n = 5 the result takes
  // b, then b^4.
  while (e) {
    if (e & 1u) result *= b;
    b *= b;
    e >>= 1;
  }
  return n < 0 ? 1.0 / result : result;
}

double PowerDouble(double base, double exponent) {
  if (exponent == 0.0) return 1.0;
  if (base == 0.0 && exponent > 0.0) return 0.0;
  // Whole exponents go through multiplication, which also serves negative bases: (-2)^3 is -8,
  // while the logarithm below would give NaN.
  if (FracDouble(exponent) == 0.0 && std::fabs(exponent) <= 2147483647.0)
    return IntPowerDouble(base, TruncHalf(exponent));
  return std::exp(exponent * std::log(base));
}

void SinCosExt(double angle, double& sine, double& cosine) {
  sine = std::sin(angle);
  cosine = std::cos(angle);
}
double TanExt(double angle) { return std::tan(angle); }
double TanDouble(double angle) { return std::tan(angle); }

double SinhDouble(double x) {
  double h = std::exp(x) / 2.0;
  if (h == 0.0) return 0.0;
  // h is e^x / 2, so 0.25 / h is e^-x / 2 and one exp call is enough.
  return h - 0.25 / h;
}
// An x outside -1..1 makes the square root, and so the result, NaN.
double ArcSinDouble(double x) { return ArcTan2Double(x, std::sqrt(1.0 - x * x)); }
double ArcCosDouble(double x) { return ArcTan2Double(std::sqrt(1.0 - x * x), x); }
double ArcTan2Double(double y, double x) { return std::atan2(y, x); }

float NoteToFreqSingle(float note) {
  return static_cast<float>(6.875 * std::exp((static_cast<double>(note) + 3.0) * 0.0577622652053833));
}
// The exponent factor is ln 2 / 12, one semitone. Note 69 lies 72 semitones above the 6.875 Hz
// base, six octaves, which gives 440 Hz.
double NoteToFreq(double note) { return 6.875 * std::exp((note + 3.0) * 0.0577622652053833); }
double NoteToFreqScaled(double note, double factor) { return factor * NoteToFreq(note); }
float FreqToNoteSingle(float hz) {
  return static_cast<float>(LogNSingle(1.0594631433486938, static_cast<double>(hz) * 0.145454540848732) - 3.0);
}
// The inverse of NoteToFreq: 440 Hz over 6.875 is 64, which is 72 semitones, less 3 is note 69.
double FreqToNote(double hz) { return LogNDouble(1.0594631433486938, hz * 0.145454540848732) - 3.0; }
double NoteRatioForFreq(int32_t n, double note, double div) {
  // The factor from the frequency n / div to that of note: n = 440, div = 1 and note 81 give 2.
  return std::pow(2.0, (note - FreqToNote(n / div)) / 12.0);
}
float AbsCentsToHz(float cents) { return static_cast<float>(8.176 * PowerDouble(2.0, cents / 1200.0)); }
float HzToAbsCents(float hz) { return static_cast<float>(1200.0 * std::log2(hz / 8.176)); }
float SecToTimecents(float s) {
  // Zero has no logarithm, so it gets a fixed floor, about half a millisecond when converted back.
  if (s <= 0.0f) return -13160.0f;
  return static_cast<float>(1200.0 * std::log2(static_cast<double>(s)));
}
float MsToTimecents(float ms) {
  if (ms <= 0.0f) return -13160.0f;
  return SecToTimecents(ms / 1000.0f);
}
float TimecentsToSec(float tc) { return static_cast<float>(PowerDouble(2.0, tc * 0.0008333333535119891)); }
float TimecentsToMs(float tc) { return 1000.0f * TimecentsToSec(tc); }
int32_t RoundMsToTimecents(float ms) { return RoundToInt(MsToTimecents(ms)); }
int32_t RoundTimecentsToMs(float tc) { return RoundToInt(TimecentsToMs(tc)); }

float AmpToDbSingle(float amplitude) {
  // 0.001 is -60 dB, so the floor joins the curve without a step and zero never reaches the
  // logarithm.
  if (amplitude < 0.000999999814666808f) return -60.0f;
  return static_cast<float>(20.0 * std::log10(static_cast<double>(amplitude)));
}
float DbToAmp(float db) { return static_cast<float>(std::exp(0.05 * db * 2.3025851249694824)); }
float CentibelToAmp(float cb) { return DbToAmp(0.1f * cb); }

// Position 1 is 0 dB and 0.5 is -30 dB, a gain of about 0.032. A negative position gives the same
// gain with its sign turned.
double FaderToGain(double position) {
  if (std::fabs(position) < 0.000999) return 0.0;
  double sign = 1.0;
  if (position < 0) {
    sign = -1.0;
    position = -position;
  }
  float level = static_cast<float>(position * 60.0 - 60.0);
  return sign * DbToAmp(level);
}

int32_t GainToFader(double gain) {
  if (std::fabs(gain) < 0.0000999) return 0;
  int32_t sign = gain < 0 ? -1 : 1;
  return sign * RoundToInt((AmpToDbSingle(static_cast<float>(std::fabs(gain))) + 60.0) / 60.0 * 1000.0);
}

void ClampSmallInt(int16_t& v, int16_t lo, int16_t hi) {
  if (v < lo)
    v = lo;
  else if (v > hi)
    v = hi;
}

void ClampDouble(double& v, double lo, double hi) {
  // An ordered comparison with NaN raises the invalid exception, so trapping is switched off
  // before the tests. A NaN then passes both and stays.
  MaskFPUExceptions();
  if (v < lo)
    v = lo;
  else if (v > hi)
    v = hi;
}

// Zero counts as negative here and gives -1.
int8_t SignShortInt(double x) { return x > 0 ? 1 : -1; }
int16_t SignSmallInt(double x) { return x > 0 ? 1 : -1; }

void KillDenormal(double& x) {
  uint64_t bits = std::bit_cast<uint64_t>(x);
  // Tests the top 8 of the 11 exponent bits, so besides zeros and denormals it also clears normal
  // numbers below 2^-1015.
  if (((bits >> 55) & 0xFF) == 0) x = 0.0;
}

double SafeReciprocal(double x) { return x == 0.0 ? 0.0 : 1.0 / x; }

double MapRange(double v, double inLo, double inHi, double outLo, double outHi) {
  if (inHi == inLo) return outLo;
  // Not clamped: with 0..10 mapped to 100..200, 5 gives 150 and 20 gives 300.
  return outLo + (outHi - outLo) * (v - inLo) / (inHi - inLo);
}

double PointDistance(TIntPoint p1, TIntPoint p2) {
  double dx = static_cast<double>(p2.X) - p1.X;
  double dy = static_cast<double>(p2.Y) - p1.Y;
  return std::sqrt(dx * dx + dy * dy);
}

double PointAngle(TIntPoint p1, TIntPoint p2) {
  double dx = static_cast<double>(p2.X) - p1.X;
  double dy = static_cast<double>(p1.Y) - p2.Y;  // screen y points down
  double a = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
  if (a < 0) a += 360.0;
  // A tiny negative angle plus 360 can round to exactly 360, which has to wrap to 0.
  if (a >= 360.0) a -= 360.0;
  return a;
}

void NormalizeRect(TIntRect& r) {
  if (r.Left > r.Right) std::swap(r.Left, r.Right);
  if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
}

void InflateNormRect(TIntRect& r, int32_t n) {
  r.Left -= n;
  r.Top -= n;
  r.Right += n;
  r.Bottom += n;
  // A negative n can push the edges past each other: 0..4 with n = -3 becomes 3..1, swapped to
  // 1..3.
  NormalizeRect(r);
}

// Builds a closed outline around the line, its first point repeated last. p is the left end, so h
// comes out as 1 for lines steeper than 45 degrees and 0 otherwise. The shift gives steep lines
// width: (5,0) to (5,10) yields (6,-1), (4,1), (4,11), (6,9), (6,-1), where without it all x would
// be 5.
void LineHitPolygon(TIntPoint a, TIntPoint b, TIntPoint (&pts)[5]) {
  TIntPoint p = a, q = b;
  if (b.X < a.X) std::swap(p, q);
  pts[0] = {p.X, p.Y - 1};
  pts[1] = {p.X, p.Y + 1};
  pts[2] = {q.X, q.Y + 1};
  pts[3] = {q.X, q.Y - 1};
  pts[4] = {p.X, p.Y - 1};
  int32_t h = 0;
  int outerShift = 0;  // shift applied to P1, P4, P5; P2 and P3 move the other way
  if (q.Y < p.Y) {
    h = std::max(0, RoundToInt(PointAngle(p, q) / 360.0 * 4.0));
    outerShift = -h;
  } else if (q.Y > p.Y) {
    h = std::max(0, RoundToInt((90.0 - (PointAngle(p, q) - 270.0)) / 360.0 * 4.0));
    outerShift = h;
  }
  if (outerShift != 0) {
    pts[0].X += outerShift;
    pts[3].X += outerShift;
    pts[4].X += outerShift;
    pts[1].X -= outerShift;
    pts[2].X -= outerShift;
  }
}

int32_t RandomInRange(int32_t a, int32_t b) {
  if (a == b) return b;
  int32_t lo = std::min(a, b), hi = std::max(a, b);
  if (hi <= 0) return lo;  // no draw 0 <= r < hi exists
  // The upper bound is excluded and negative values are never drawn: (3, 6) gives 3 to 5, and (-2,
  // 4) gives 0 to 3.
  int32_t from = std::max(lo, 0);
  std::lock_guard<std::mutex> g(g_randomLock);
  std::uniform_int_distribution<int32_t> d(from, hi - 1);
  return d(RandomEngine());
}

void SeedRandomInRange(uint32_t seed) {
  std::lock_guard<std::mutex> g(g_randomLock);
  RandomEngine().seed(seed);
}

// Both pointers receive the same block, and what they held before is overwritten without being
// freed. A negative size counts as 0, and the 32 extra bytes keep the request above zero.
void AllocZeroedBuffer(void*& raw, void*& typed, int32_t size) {
  size_t n = static_cast<size_t>(std::max(size, 0)) + 32;
  void* p = std::calloc(n, 1);
  if (!p) throw std::bad_alloc();
  raw = p;
  typed = p;
}

void FreeZeroedBuffer(void*& raw, void*& typed) {
  // typed is only a second name for the block, so raw alone is freed. Clearing both makes a
  // repeated call harmless.
  typed = nullptr;
  if (raw) {
    std::free(raw);
    raw = nullptr;
  }
}

void MaskFPUExceptions() {
#if defined(__GLIBC__)
  fedisableexcept(FE_ALL_EXCEPT);
#endif
}

void DoNothingProc(void*) {}

void InitFastListUnit() {
#if defined(__x86_64__) || defined(__i386__)
  uint16_t cw = 0;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  g_savedControlWord = cw;
#endif
  // Bits 0-5 (all exceptions masked) and bits 8-9 (64-bit precision).
  static const uint16_t kPowersOfTwo[16] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768};
  uint16_t w = 0;
  // Bits 0 to 5 add up to 63 and bits 8 and 9 to 768, together 0x033F, the value the global starts
  // with.
  for (int i = 0; i <= 5; ++i) w |= kPowersOfTwo[i];
  w |= kPowersOfTwo[8] | kPowersOfTwo[9];
  g_codecControlWord = w;
}

uint16_t SavedFpuControlWord() { return g_savedControlWord; }
uint16_t CodecFpuControlWord() { return g_codecControlWord; }

void LoadFpuControlWord(uint16_t word) {
#if defined(__x86_64__) || defined(__i386__)
  __asm__ volatile("fldcw %0" : : "m"(word));
  uint32_t mxcsr = 0;
  __asm__ volatile("stmxcsr %0" : "=m"(mxcsr));
  // SSE keeps its six exception masks in bits 7 to 12 of MXCSR, in the same order as bits 0 to 5
  // of the x87 word. The old masks are cleared first; the precision and rounding bits of word
  // reach only the x87 unit.
  mxcsr = (mxcsr & ~(0x3Fu << 7)) | (static_cast<uint32_t>(word & 0x3F) << 7);
  __asm__ volatile("ldmxcsr %0" : : "m"(mxcsr));
#else
  (void)word;
#endif
}
