#include "plugin/ParamRow.h"

#include "plugin/DSPBasePlugin.h"

void DeclareParamRow(TParamDescriptor& desc, const TParamRow& row) {
  const uint8_t flags = row.Randomisable ? 1 : 0;
  const int16_t kind = KindNumber(row.Kind);
  if (row.OwnValueRange)
    DeclareParamFloat(kind, desc, row.Name, flags, row.Default, row.Min, row.Max, row.ValueMin, row.ValueMax, row.Step,
                      row.Legacy, row.Description);
  else
    DeclareParamStepped(kind, desc, row.Name, flags, row.Default, row.Min, row.Max, row.Step, row.Description);
  if (row.Control != -1)
    PlaceControl(desc, row.Control, row.Panel, row.X, row.Y, row.Style, row.Caption ? row.Caption : "", row.Options);
}

void DeclareParamRows(TDSPBasePlugin& card, std::span<const TParamRow> rows) {
  for (const TParamRow& r : rows)
    if (card.IsParamIndex(r.Index)) DeclareParamRow(card.Descriptor(r.Index), r);
}
