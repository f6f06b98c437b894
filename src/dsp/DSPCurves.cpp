/*
 * Maps values through numbered curves that are sampled into tables once and then only looked up.
 * CurveShape holds the formulas, FillCurveTable samples them, and BuildCurveTable takes a prebuilt
 * table if the program has one or fills its own. Callers use a table by type number, by pointer or
 * through a routine bound to one type. InitSharedDspTables prepares all curves together with the
 * other shared tables and should run before audio work; after FreeCurveTables, table pointers and
 * routines obtained earlier must not be used until the tables are built again.
 */
#include "dsp/DSPCurves.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "dsp/DSPMathControls.h"
#include "dsp/DSPMathUtils.h"
#include "dsp/DSPWaveTables.h"
#include "dsp/PrebuiltDspTables.h"
#include "dsp/SignalTables.h"
#include "dsp/StartupSpread.h"
#include "dsp/envelopes/DSPMultiStageEnv.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// Both arrays are indexed by type, so entry 0 stays null. A slot owns its memory, while
// gCurveTables only points to it or to prebuilt data; a non-null pointer there marks the type as
// ready.
std::unique_ptr<double[]> gCurveSlots[kCurveTypeCount + 1];  // tables built here
const double* gCurveTables[kCurveTypeCount + 1] = {};         // a slot's or the program's prebuilt one
bool gSharedReady = false;

inline double Tri(double x) { return x < 0.5 ? 2.0 * x : 2.0 * (1.0 - x); }

double S31(double x) {
  const double c = Tri(x);
  return x * x * (x + 0.2 * c * (0.9 * std::exp(x) * c * c + std::sin(40.0 * x) - 0.25 * std::cos(10.0 * x)));
}

double Shape22(double x, double k) {
  const double a = 0.955 * x;
  return a + 0.06 * std::sin(kTwoPi * (1.0 - a)) + k * std::sin(20.0 * a);
}

inline int32_t CurveIndex(double x) { return CurveTableIndex(x); }

// Reads the table without a null test to stay short, so the table of type K must exist first.
// GetCurveRoutine sees to that by building before it hands out the routine.
template <int K>
void CurveRoutineK(double& value) {
  value = gCurveTables[K][CurveIndex(value)];
}

// Turns a run-time type into a routine whose type is fixed at compile time. The pack counts from
// 0, hence K + 1; identity at index 0 lets k index the array directly.
template <int... K>
constexpr TCurveRoutine MakeRoutine(int k, std::integer_sequence<int, K...>) {
  constexpr TCurveRoutine table[] = {&CurveIdentity, &CurveRoutineK<K + 1>...};
  return table[k];
}

// The curve type whose routine r is; 0 for any other routine.
template <int... K>
int32_t TypeOfRoutineIn(TCurveRoutine r, std::integer_sequence<int, K...>) {
  static constexpr TCurveRoutine kRoutines[] = {&CurveRoutineK<K + 1>...};
  for (int32_t k = 0; k < static_cast<int32_t>(sizeof...(K)); ++k)
    if (kRoutines[k] == r) return k + 1;
  return 0;
}

int32_t TypeOfRoutine(TCurveRoutine r) {
  return TypeOfRoutineIn(r, std::make_integer_sequence<int, kCurveTypeCount>{});
}

TCurveRoutine RoutineOf(int32_t type) {
  if (type < 1 || type > kCurveTypeCount) return &CurveIdentity;
  return MakeRoutine(type, std::make_integer_sequence<int, kCurveTypeCount>{});
}

// Binds the type into a plain function, since FillCurveTable takes a pointer that accepts only x.
template <int K>
double ShapeK(double x) {
  return CurveShape(K, x);
}

template <int... K>
double (*ShapeOf(int k, std::integer_sequence<int, K...>))(double) {
  constexpr double (*table[])(double) = {&ShapeK<K + 1>...};
  return table[k - 1];
}

}  // namespace

double CurveShape(int32_t type, double x) {
  switch (type) {
    case 1: {
      // Linear in decibels: x = 0 gives -60 dB, 0.5 gives -30 dB and 1 gives 0 dB.
      const float g = static_cast<float>((1.0 - x) * -60.0);
      return dsp::DbToAmp(g);
    }
    case 2: return 1.0 - std::pow(1.0 - x, 2);
    case 3: return 1.0 - std::pow(1.0 - x, 3);
    case 4: return 1.0 - std::pow(1.0 - x, 4);
    case 5: return 1.0 - std::pow(1.0 - x, 5);
    case 6: return 1.0 - std::pow(1.0 - x, 6);
    case 7: return x * x;
    case 8: return x * x * x;
    case 9: return std::pow(x, 4);
    case 10: return std::pow(x, 5);
    case 11: return std::pow(x, 6);
    case 12: return 2.0 * std::cos(x) * std::sin(x);
    case 13: return 1.0 - (1.0 - std::sin(kTwoPi * (0.25 * x)));
    case 14: {
      const double a = 0.25 * x;
      return a * std::exp(kTwoPi * a) * 0.83;
    }
    case 15: return x + 0.075 * std::sin(kTwoPi * (1.0 - x));
    case 16: return x + 0.1 * std::sin(kTwoPi * (1.0 - x));
    case 17: return x + 0.15 * std::sin(kTwoPi * (1.0 - x));
    case 18: return x + 0.2 * std::sin(kTwoPi * x);
    case 19: return x + 0.4 * std::sin(kTwoPi * x);
    case 20: return x + 0.6 * std::sin(kTwoPi * x);
    // The product 2 cos x sin x is sin 2x, about 0.909 at x = 1; the factor 1.0995 brings the end
    // of the curve back to nearly 1.
    case 21: return 2.0 * std::cos(x) * std::sin(x) * x * x * 1.0995;
    case 22: return Shape22(x, 0.045);
    case 23: return Shape22(x, 0.075);
    case 24: return Shape22(x, 0.102);
    case 25: return x + 0.05 * std::sin(50.0 * x);
    case 26: return x + 0.07 * std::sin(50.0 * x);
    case 27: return x + 0.17 * Tri(x) * std::sin(50.0 * x);
    case 28: return x + 0.4 * Tri(x) * std::sin(50.0 * x);
    case 29: return x + 0.2 * Tri(x) * (0.35 * std::cos(60.0 * x) + std::sin(30.0 * x));
    case 30: {
      const double c = Tri(x);
      return x + 0.2 * c * (0.25 * std::cos(50.0 * x) + std::sin(70.0 * x) - std::exp(x * x) * c);
    }
    case 31: return S31(x);
    // Curve 31 turned by half a circle about the point (0.5, 0.5).
    case 32: return 1.0 - S31(1.0 - x);
    default: return x;
  }
}

// The table needs room for 17184 values. Points are 1/16384 apart, so point 8192 holds shape(0.5).
// The entries before kCurveHeadGuard stay 0, and those from 16784 to 17182 repeat entry 16783;
// that copy must follow the sampling loop.
void FillCurveTable(double* table, double (*shape)(double)) {
  for (int32_t i = 0; i < 17184; ++i) table[i] = 0.0;
  for (int32_t i = 0; i < kCurvePoints; ++i) table[kCurveHeadGuard + i] = shape(i / 16384.0);
  for (int32_t i = 16784; i <= 17182; ++i) table[i] = table[16783];
}

// Returns the existing table on a repeated call and null for a type out of range. Nothing is
// locked, so two threads must not request the same unbuilt type at once. In prebuilt data type 3
// starts at 2 * kCurveTableStride.
const double* BuildCurveTable(int32_t type) {
  if (type > kCurveTypeCount) type = 0;
  if (type < 1) return nullptr;
  if (gCurveTables[type]) return gCurveTables[type];
  if (const TPrebuiltDspTables* prebuilt = PrebuiltDspTables()) {
    gCurveTables[type] = prebuilt->Curves + static_cast<size_t>(type - 1) * kCurveTableStride;
  } else {
    gCurveSlots[type].reset(new double[kCurveTableStride]());  // + the allocator's 32 spare bytes
    FillCurveTable(gCurveSlots[type].get(),
                   ShapeOf(type, std::make_integer_sequence<int, kCurveTypeCount>{}));
    gCurveTables[type] = gCurveSlots[type].get();
  }
  return gCurveTables[type];
}

void PrepareCurveTables() {
  for (int32_t type = 1; type <= kCurveTypeCount; ++type) BuildCurveTable(type);
}

void GetCurveRoutine(int32_t type, TCurveRoutine& routine) {
  BuildCurveTable(type);
  routine = RoutineOf(type);
}

void CurveIdentity(double&) {}

// Never builds: an unknown type or an unbuilt table returns x unchanged.
double CurveLookup(int32_t type, double x) {
  if (type < 1 || type > kCurveTypeCount || !gCurveTables[type]) return x;
  return gCurveTables[type][CurveIndex(x)];
}

// Multiplies each value by its curve value instead of replacing it: with curve 7, 0.5 becomes
// about 0.125. A null table leaves the values as they are.
void ApplyCurveTable(double* values, const double* table, int32_t count) {
  if (!table) return;
  for (int32_t i = 0; i < count; ++i) {
    const double v = values[i];
    values[i] = table[CurveIndex(v)] * v;
  }
}

const double* CurveTableOf(TCurveRoutine r) {
  const int32_t type = TypeOfRoutine(r);
  return type > 0 ? gCurveTables[type] : nullptr;
}

void CurveValues(TCurveRoutine r, const double* in, double* out, int32_t count) {
  const double* table = CurveTableOf(r);
  // CurveIdentity and routines from elsewhere have no table here, so they are called value by
  // value.
  if (!table) {
    for (int32_t i = 0; i < count; ++i) {
      double v = in[i];
      r(v);
      out[i] = v;
    }
    return;
  }
  // A held envelope gives the same value throughout: one lookup.
  int32_t same = 1;
  while (same < count && std::memcmp(in + same, in, sizeof(double)) == 0) ++same;
  // The comparison is bitwise, so a mix of 0.0 and -0.0 just takes the general loop below. The
  // lookup is done before out is written, which lets in and out be the same array.
  if (same == count && count > 0) {
    const double v = table[CurveIndex(in[0])];
    for (int32_t i = 0; i < count; ++i) out[i] = v;
    return;
  }
  for (int32_t i = 0; i < count; ++i) out[i] = table[CurveIndex(in[i])];
}

double ApplyCurve1(double x) {
  BuildCurveTable(1);
  CurveRoutineK<1>(x);
  return x;
}

double InverseCurve1(double x) {
  // The first point at or above x; the curve rises, so a binary search finds it
  // (note starts ask for it once per zone that sets a volume).
  if (x != x) return x;
  const double* t = BuildCurveTable(1) + kCurveHeadGuard;
  const double* at = std::lower_bound(t, t + kCurvePoints, x);
  // Point 8192 gives 0.5. A value above the last point has no match and is returned unchanged.
  return at == t + kCurvePoints ? x : static_cast<double>(at - t) / 16384.0;
}

void FreeCurveTables() {
  for (int32_t k = 0; k <= kCurveTypeCount; ++k) {
    gCurveTables[k] = nullptr;
    gCurveSlots[k].reset();
  }
}

bool CurveTableBuilt(int32_t type) {
  return type >= 1 && type <= kCurveTypeCount && gCurveTables[type] != nullptr;
}

void InitSharedDspTables() {
  if (gSharedReady) return;
  InitSignalTables();
  SharedOnesBuffer();
  // Memory is taken here, on this thread; the tables are filled on a few.
  std::vector<int32_t> curves;
  const TPrebuiltDspTables* prebuilt = PrebuiltDspTables();
  for (int32_t k = 1; k <= kCurveTypeCount; ++k)
    if (gCurveTables[k]) {
      continue;
    } else if (prebuilt) {
      gCurveTables[k] = prebuilt->Curves + static_cast<size_t>(k - 1) * kCurveTableStride;
    } else {
      // Left unfilled here, since the worker that gets this type clears and fills it.
      gCurveSlots[k].reset(new double[kCurveTableStride]);
      curves.push_back(k);
    }
  RunSpreadOverThreads(
      static_cast<int32_t>(curves.size()), [] {},
      [&](int32_t i) {
        // Each job touches only its own type's slot and pointer, so the jobs need no lock. The
        // pointer is set after the table is filled.
        const int32_t type = curves[static_cast<size_t>(i)];
        double* t = gCurveSlots[type].get();
        std::fill(t, t + kCurveTableStride, 0.0);
        FillCurveTable(t, ShapeOf(type, std::make_integer_sequence<int, kCurveTypeCount>{}));
        gCurveTables[type] = t;
      });
  // Every wave is built here, never lazily on the audio thread.
  BuildAllWaveTables();
  InitEnvCurveTables();  // never built on first request by a voice
  gSharedReady = true;
}

// Clearing the flag lets a later InitSharedDspTables do its work again; the null curve pointers
// make it rebuild every curve.
void FreeSharedDspTables() {
  FreeCurveTables();
  FreeWaveTables();
  gSharedReady = false;
}

bool SharedDspTablesReady() { return gSharedReady; }
