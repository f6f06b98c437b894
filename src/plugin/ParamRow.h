#pragma once
// One parameter as data: its index, names, display kind, unit, range, default
// and where its control sits. Every card declares its parameters from tables
// of these rows; DeclareParamRows fills the descriptors exactly as the three
// declaration routines of ParamDescriptor.h do.
//
// Two ranges: Min..Max is the integer range (the stored value's range, and
// what old preset imports read); a row with OwnValueRange runs its value over
// ValueMin..ValueMax instead, its default normalised in that range.

#include <cstddef>
#include <cstdint>
#include <span>

#include "plugin/ParamDescriptor.h"
#include "plugin/ParamKind.h"

class TDSPBasePlugin;

struct TParamRow {
  int32_t Index = 0;
  const char* Name = "";
  const char* Description = "";
  TParamKind Kind = TParamKind::None;
  TParamUnit Unit = TParamUnit::None;
  int32_t Min = 0, Max = 0, Default = 0;
  bool Randomisable = false;  // the parameter window's "Random" may change it
  bool OwnValueRange = false;
  float ValueMin = 0.0f, ValueMax = 0.0f;
  float Step = 1.0f;          // in the value's own units
  uint8_t Legacy = 0;         // old preset imports' conversion: a TParamLegacy
  int32_t Control = -1;       // a TParamControl; kControlNone leaves the control out
  int32_t Panel = 0;
  int32_t X = 0, Y = 0;
  const char* Caption = nullptr;
  uint32_t Options = 0;       // the control's TParamTextFlags
  int32_t Style = 1;
};

// Fills desc from row (and places its control when it has one).
void DeclareParamRow(TParamDescriptor& desc, const TParamRow& row);
// Declares each row whose index the card has; rows past its count are skipped.
void DeclareParamRows(TDSPBasePlugin& card, std::span<const TParamRow> rows);
// Declares count copies of row from row.Index on, named row.Name + "1", "2", ...
void DeclareNumberedRows(TDSPBasePlugin& card, TParamRow row, int32_t count);
