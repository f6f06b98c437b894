// The 32 shaping curves (types 1..32): lookup tables of 16384 points with head and
// tail guards, their in-place routines, and the decibel curve (type 1) helpers.
#pragma once

#include <cstdint>

#include "dsp/DSPMathUtils.h"

inline constexpr int32_t kCurveTypeCount = 32;
inline constexpr int32_t kCurvePoints = 16384;
inline constexpr int32_t kCurveHeadGuard = 400;         // entry of the point x = 0
inline constexpr int32_t kCurveTableEntries = 17216;    // whole block
inline constexpr int32_t kCurveTailEnd = 17183;         // first zero entry after the tail guard

// In-place routine applied to one value.
using TCurveRoutine = void (*)(double& value);

// The shaping function k at x (types 2..32; 1 is the decibel rule). Another type
// returns x unchanged.
double CurveShape(int32_t type, double x);

// Builds (once) and returns the table of type 1..32 (block start; x = 0 at entry
// 400); other types give nullptr.
const double* BuildCurveTable(int32_t type);
// Builds every table not built yet (off the audio thread, so that a curve
// chosen there later only looks its table up).
void PrepareCurveTables();
// Writes the guards and the 16384 points of shape into a 17216-entry table.
void FillCurveTable(double* table, double (*shape)(double));
// Builds the table and returns the curve's routine, or CurveIdentity for a type
// outside 1..32.
void GetCurveRoutine(int32_t type, TCurveRoutine& routine);
void CurveIdentity(double& value);
// Table read for type 1..32 (must be built). The index is clamped into the block,
// NaN reads the head guard.
double CurveLookup(int32_t type, double x);
// Guarded nearest-point index into a curve table: NaN and anything below
// reads the head guard, anything beyond the tail guard's copy of the last point.
inline int32_t CurveTableIndex(double x) {
  double t = x * 16384.0;
  t = t > -400.0 ? t : -400.0;  // NaN fails the test and lands here
  t = t < 16782.0 ? t : 16782.0;
  return kCurveHeadGuard + dsp::RoundToInt(t);
}
// The table routine r reads (table[CurveTableIndex(v)] is r applied to v), or
// null for CurveIdentity and any routine that is not a curve table's.
const double* CurveTableOf(TCurveRoutine r);
// values[i] := table[400 + round(16384 v)] * v for count values; a null table
// leaves the values unchanged.
void ApplyCurveTable(double* values, const double* table, int32_t count);
double ApplyCurve1(double x);
// out[i] = in[i] curved as routine r curves one value, for count values (in
// and out may be the same); a routine of the curve tables reads its table in
// one loop instead of a call per value.
void CurveValues(TCurveRoutine r, const double* in, double* out, int32_t count);
double InverseCurve1(double x);
void FreeCurveTables();
bool CurveTableBuilt(int32_t type);

// Start-up: sets up every curve and every wave table, after the signal tables
// (which it sets up itself when they are not yet there): the program's
// prebuilt ones (PrebuiltDspTables.h), else built here. Idempotent.
void InitSharedDspTables();
// Shut-down: frees the curve tables and the wave tables. Safe to call twice.
void FreeSharedDspTables();
// True once InitSharedDspTables has built every table.
bool SharedDspTablesReady();
