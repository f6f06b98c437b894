/*
 * Maps the settings dialog's controls to bytes in the project settings record through one table.
 * Show functions read each field by its width and sign and clamp it; store functions clamp and
 * write it back at the same offset. A values array has one entry per table row, in table order, so
 * showing and storing match by index alone. The default functions run the same conversion on a
 * temporary record. The time base is handled apart, as a choice from a list.
 */
#include "dialogs/ProjectSettingsModel.h"

#include <algorithm>

#include "sequencer/Sequencer.h"

namespace {

using K = TProjFieldKind;
// Each row gives control name, byte offset, width, signedness, kind and the allowed range. Row
// order is the index into TProjSettingsValues, so moving a row changes what every stored index
// means. The limits must fit the width and sign, because the store casts rely on it.
constexpr std::array<TProjSettingsField, kProjSettingsFieldCount> kFields{{
    {"cbxMidiInMode", psMidiInMode, 1, false, K::Index, 0, 3},
    {"cbxTransmitStart", psSendSync, 1, false, K::Flag, 0, 1},
    {"cbxSendStart", psSendStart, 1, false, K::Flag, 0, 1},
    {"cbxBroadcastSPP", psSendSppWithDelay, 1, false, K::Flag, 0, 1},
    {"aeLocalDElay", psSppDelay, 2, true, K::Number, 0, 1024},
    {"aeOutputPort", psSyncPort, 2, true, K::Number, 1, 16},
    {"cbxChaseEverything", psChaseEverything, 1, false, K::Flag, 0, 1},
    {"cbxChaseMIDITracks", psChaseMidiTracks, 1, false, K::Flag, 0, 1},
    {"cbxChaseMIDIVolume", psChaseMidiTracks + 1, 1, false, K::Flag, 0, 1},
    {"cbxChaseMIDIPan", psChaseMidiTracks + 2, 1, false, K::Flag, 0, 1},
    {"cbxChaseMIDIPC", psChaseMidiTracks + 3, 1, false, K::Flag, 0, 1},
    {"cbxChaseSynthTracks", psChaseSynthTracks, 1, false, K::Flag, 0, 1},
    {"cbxChaseSynthVolume", psChaseSynthTracks + 1, 1, false, K::Flag, 0, 1},
    {"cbxChaseSynthPan", psChaseSynthTracks + 2, 1, false, K::Flag, 0, 1},
    {"cbxChaseSynthPC", psChaseSynthTracks + 3, 1, false, K::Flag, 0, 1},
    {"cbxResetControllers", psResetControllersAfter, 1, false, K::Flag, 0, 1},
    {"cbxbroadcastMMC", psBroadcastMmc, 1, false, K::Flag, 0, 1},
    // The unit id is a signed 16-bit field: 32768 would come back negative.
    {"aeMMCUnitID", psMmcUnitId, 2, true, K::Number, 0, INT16_MAX},
    {"cbxClockSource", psClockSource, 1, false, K::Index, 0, 1},
    {"cbxSMPTEFormat", psSmpteFormat, 1, false, K::Index, 0, 3},
    {"aeSMPTEOffset", psSmpteOffset, 4, true, K::Number, -100000000, 100000000},
    {"aeSPPOffset", psSppOffset, 2, true, K::Number, INT16_MIN, INT16_MAX},
    {"aeManualEchoPort", psThruPort, 2, true, K::Number, 1, 16},
    {"cbxMidiThru", psThruMode, 1, false, K::Index, 0, 2},
    {"aeManualEchoChannel", psThruChannel, 1, false, K::Number, 1, 16},
    // Transpose and velocity offset are read back as signed bytes.
    {"aeManualEchoTranspose", psThruTranspose, 1, true, K::Number, INT8_MIN, INT8_MAX},
    {"aeManualEchoVelocity", psThruVelocity, 1, true, K::Number, INT8_MIN, INT8_MAX},
}};

// Signedness matters for the narrow widths: byte 0xFF reads as -1 in a signed field and 255 in an
// unsigned one.
int32_t RawValue(const TProjectSettings& r, const TProjSettingsField& f) {
  switch (f.Width) {
    case 4:
      return r.Int32At(f.Offset);
    case 2:
      return f.Signed ? r.Int16At(f.Offset) : static_cast<uint16_t>(r.Int16At(f.Offset));
    default:
      return f.Signed ? static_cast<int8_t>(r.Byte(f.Offset)) : r.Byte(f.Offset);
  }
}

}  // namespace

const std::array<TProjSettingsField, kProjSettingsFieldCount>& ProjSettingsFields() { return kFields; }

// Matches the exact name, case included, and returns null for an unknown one. The pointer leads
// into the constant table and stays valid.
const TProjSettingsField* FindProjSettingsField(const std::string& name) {
  for (const TProjSettingsField& f : kFields)
    if (name == f.Name) return &f;
  return nullptr;
}

// A record value outside the range shows as the nearest limit: a port of 0 appears as 1, and
// storing the shown values then writes that 1.
int32_t ProjSettingsShowValue(const TProjectSettings& record, const TProjSettingsField& field) {
  return std::clamp(RawValue(record, field), field.Min, field.Max);
}

void ProjSettingsStoreValue(TProjectSettings& record, const TProjSettingsField& field, int64_t value) {
  // Clamped in 64 bits before narrowing; otherwise 4294967297 would wrap to 1 instead of stopping
  // at the maximum.
  const auto v = static_cast<int32_t>(std::clamp<int64_t>(value, field.Min, field.Max));
  switch (field.Width) {
    case 4:
      record.SetInt32At(field.Offset, v);
      break;
    case 2:
      record.SetInt16At(field.Offset, static_cast<int16_t>(v));
      break;
    default:
      // A transpose of -5 is stored as 251 and comes back as -5 through the signed read in
      // RawValue.
      record.SetByte(field.Offset, static_cast<uint8_t>(v));
  }
}

TProjSettingsValues ShowProjSettings(const TProjectSettings& record) {
  TProjSettingsValues v{};
  for (size_t i = 0; i < kFields.size(); ++i) v[i] = ProjSettingsShowValue(record, kFields[i]);
  return v;
}

// Writes only the fields in the table; the rest of the record keeps its contents.
void StoreProjSettings(const TProjSettingsValues& values, TProjectSettings& record) {
  for (size_t i = 0; i < kFields.size(); ++i) ProjSettingsStoreValue(record, kFields[i], values[i]);
}

// The coded defaults, in contrast to LoadDefaultProjSettings, which asks the sequencer for its
// default settings.
TProjSettingsValues OriginalProjSettings() {
  TProjectSettings r;
  InitProjectSettings(r);
  return ShowProjSettings(r);
}

TProjSettingsValues LoadDefaultProjSettings(TSequencer& seq) {
  TProjectSettings r;
  seq.LoadDefaultProjectSettings(r);
  return ShowProjSettings(r);
}

void SaveProjSettingsAsDefault(TSequencer& seq, const TProjSettingsValues& values) {
  // Fields the dialog does not show start new songs at their coded values.
  TProjectSettings r;
  // Has to run before the values are stored, or it would overwrite them.
  InitProjectSettings(r);
  StoreProjSettings(values, r);
  seq.SaveDefaultProjectSettings(r);
}

int TimeBaseIndexOf(int32_t tpqn) {
  for (size_t i = 0; i < kTimeBaseChoices.size(); ++i)
    if (kTimeBaseChoices[i] == tpqn) return static_cast<int>(i);
  // No list entry matches; TimeBaseChoice takes this -1 as no choice.
  return -1;
}

// Returns a value only when the time base has to change; no selection and the current value both
// give nothing.
std::optional<int16_t> TimeBaseChoice(int index, int32_t current) {
  if (index < 0 || index >= static_cast<int>(kTimeBaseChoices.size())) return std::nullopt;
  const int16_t chosen = kTimeBaseChoices[static_cast<size_t>(index)];
  if (chosen == current) return std::nullopt;
  return chosen;
}
