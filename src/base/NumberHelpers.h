#pragma once
// Small numeric, geometric and memory helpers used everywhere.
// "Extended" results of the old x87 code are plain doubles here.

#include <cstdint>

struct TIntPoint {
  int32_t X = 0;
  int32_t Y = 0;
};
struct TIntRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
};

// Nearest integer, halves to even.
int32_t RoundToInt(double x);
int32_t TruncToInt(double x);
int32_t TruncToIntB(double x);
int32_t TruncHalf(double x);
double FracDouble(double x);
int32_t RoundToMultiple(int32_t n, int32_t step);

double LogNSingle(double base, double x);
double LogNDouble(double base, double x);
double Log2Single(double x);
double Log10Single(double x);
double Log10Double(double x);
double IntPowerDouble(double base, int32_t n);
double PowerDouble(double base, double exponent);
void SinCosExt(double angle, double& sine, double& cosine);
double TanExt(double angle);
double TanDouble(double angle);
double SinhDouble(double x);
double ArcSinDouble(double x);
double ArcCosDouble(double x);
double ArcTan2Double(double y, double x);

float NoteToFreqSingle(float note);
double NoteToFreq(double note);
double NoteToFreqScaled(double note, double factor);
float FreqToNoteSingle(float hz);
double FreqToNote(double hz);
double NoteRatioForFreq(int32_t n, double note, double div);
float AbsCentsToHz(float cents);
float HzToAbsCents(float hz);
float SecToTimecents(float s);
float MsToTimecents(float ms);
float TimecentsToSec(float tc);
float TimecentsToMs(float tc);
int32_t RoundMsToTimecents(float ms);
int32_t RoundTimecentsToMs(float tc);
float AmpToDbSingle(float amplitude);
float DbToAmp(float db);
float CentibelToAmp(float cb);
double FaderToGain(double position);
int32_t GainToFader(double gain);

void ClampSmallInt(int16_t& v, int16_t lo, int16_t hi);
void ClampDouble(double& v, double lo, double hi);
int8_t SignShortInt(double x);
int16_t SignSmallInt(double x);
void KillDenormal(double& x);
double SafeReciprocal(double x);
double MapRange(double v, double inLo, double inHi, double outLo, double outHi);
inline bool ByteToBool(uint8_t b) { return b != 0; }

inline int32_t RectHeight(const TIntRect& r) { return r.Bottom - r.Top; }
inline int32_t RectWidth(const TIntRect& r) { return r.Right - r.Left; }
double PointDistance(TIntPoint p1, TIntPoint p2);
double PointAngle(TIntPoint p1, TIntPoint p2);
void NormalizeRect(TIntRect& r);
void InflateNormRect(TIntRect& r, int32_t n);
void LineHitPolygon(TIntPoint a, TIntPoint b, TIntPoint (&points)[5]);

// A number in lo..hi-1 of the two bounds. Bounds that leave no such number
// (hi <= 0, or lo >= hi after ordering) answer lo instead of looping or dividing by zero.
int32_t RandomInRange(int32_t a, int32_t b);
void SeedRandomInRange(uint32_t seed);

// Allocates size + 32 zeroed bytes; raw and typed get the same address.
void AllocZeroedBuffer(void*& raw, void*& typed, int32_t size);
template <class T>
void AllocZeroedBuffer(void*& raw, T*& typed, int32_t size) {
  void* t = nullptr;
  AllocZeroedBuffer(raw, t, size);
  typed = static_cast<T*>(t);
}
void FreeZeroedBuffer(void*& raw, void*& typed);
template <class T>
void FreeZeroedBuffer(void*& raw, T*& typed) {
  void* t = typed;
  FreeZeroedBuffer(raw, t);
  typed = nullptr;
}

// Masks all six floating-point exceptions.
void MaskFPUExceptions();
void DoNothingProc(void*);

// Control words: the process's default one, saved at start-up, and the one
// loaded around calls into external codec libraries (0x033F: all exceptions
// masked, 64-bit precision, round to nearest).
void InitFastListUnit();
uint16_t SavedFpuControlWord();
uint16_t CodecFpuControlWord();
// Loads a control word (x87 and SSE masks); no-op on machines without them.
void LoadFpuControlWord(uint16_t word);
