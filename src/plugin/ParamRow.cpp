/*
 * Turns table rows into parameter descriptors: each row goes through one of two declaration
 * routines, chosen by OwnValueRange, and then has its control placed if it names one.
 */
#include "plugin/ParamRow.h"

#include <string>

#include "plugin/DSPBasePlugin.h"

void DeclareParamRow(TParamDescriptor& desc, const TParamRow& row) {
  const uint8_t flags = row.Randomisable ? 1 : 0;
  const int16_t kind = KindNumber(row.Kind);
  if (row.OwnValueRange)
    DeclareParamFloat(kind, desc, row.Name, flags, row.Default, row.Min, row.Max, row.ValueMin, row.ValueMax, row.Step,
                      row.Legacy, row.Description);
  else
    DeclareParamStepped(kind, desc, row.Name, flags, row.Default, row.Min, row.Max, row.Step, row.Description);
  if (row.Control != kControlNone)
    PlaceControl(desc, row.Control, row.Panel, row.X, row.Y, row.Style, row.Caption ? row.Caption : "", row.Options);
}

void DeclareParamRows(TDSPBasePlugin& card, std::span<const TParamRow> rows) {
  for (const TParamRow& r : rows)
    if (card.IsParamIndex(r.Index)) DeclareParamRow(card.Descriptor(r.Index), r);
}

// Index 10, name "Osc" and count 3 give Osc1 to Osc3 at 10 to 12. The stem is copied first because
// row.Name is then pointed at a string that lives for one pass of the loop.
void DeclareNumberedRows(TDSPBasePlugin& card, TParamRow row, int32_t count) {
  const std::string stem = row.Name;
  const int32_t first = row.Index;
  for (int32_t k = 0; k < count; ++k) {
    const std::string name = stem + std::to_string(k + 1);
    row.Index = first + k;
    row.Name = name.c_str();
    if (card.IsParamIndex(row.Index)) DeclareParamRow(card.Descriptor(row.Index), row);
  }
}
