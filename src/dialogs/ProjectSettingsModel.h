#pragma once
// The project settings dialog without widgets: which record field each
// control edits, the range the control holds (the field's own width, so a
// value is never cut on store), the copy both ways, and the time base list.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "song/xsStreamUtils.h"

class TSequencer;

enum class TProjFieldKind { Flag, Index, Number };

struct TProjSettingsField {
  const char* Name;  // the control's object name
  int Offset;
  int Width;  // bytes in the record: 1, 2 or 4
  bool Signed;
  TProjFieldKind Kind;
  int32_t Min;
  int32_t Max;
};

constexpr size_t kProjSettingsFieldCount = 27;
const std::array<TProjSettingsField, kProjSettingsFieldCount>& ProjSettingsFields();
const TProjSettingsField* FindProjSettingsField(const std::string& name);

// What a control shows for the record's field: the stored value held in the control's range.
int32_t ProjSettingsShowValue(const TProjectSettings& record, const TProjSettingsField& field);
// Stores a control's value, held to the field's range first.
void ProjSettingsStoreValue(TProjectSettings& record, const TProjSettingsField& field, int64_t value);

// One value per field, in table order: what the dialog's controls hold.
using TProjSettingsValues = std::array<int32_t, kProjSettingsFieldCount>;
TProjSettingsValues ShowProjSettings(const TProjectSettings& record);
// Writes the dialog's fields only; every other byte of the record keeps its value.
void StoreProjSettings(const TProjSettingsValues& values, TProjectSettings& record);

// The buttons that change the controls only: "Original" (the coded
// defaults) and "Load Default" (the stored defaults, the coded ones when
// that file is missing or of another kind; the file is never removed).
TProjSettingsValues OriginalProjSettings();
TProjSettingsValues LoadDefaultProjSettings(TSequencer& seq);
// "Set As Default": the shown values over the coded defaults, written at once.
void SaveProjSettingsAsDefault(TSequencer& seq, const TProjSettingsValues& values);

// The time base list.
constexpr std::array<int16_t, 12> kTimeBaseChoices{48, 72, 96, 120, 144, 168, 192, 216, 240, 360, 384, 480};
// The first item equal to the TPQN, -1 when it is not in the list.
int TimeBaseIndexOf(int32_t tpqn);
// OK with this item: the new TPQN, nothing when no item is chosen or it equals the current one.
std::optional<int16_t> TimeBaseChoice(int index, int32_t current);
