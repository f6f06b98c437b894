#pragma once
// The zone parameter panel of the sampler window as data: one row per control
// (tag, range, block field, conversion, what it shows when a preset zone leaves
// the field not set), the conversions between a control position and a stored
// value at both levels, and the two routines the window runs: show the current
// zone and write an edited control into the selected zones. No Qt; the window
// only lays out widgets from the rows and fills them from a TZonePanelView.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "sampler/SamplerBank.h"

// How a position maps to a stored value (see ZoneValueFromPosition).
enum class TZoneKind : uint8_t {
  L,      // level: p/1000; preset (p-500)/500
  M1000,  // p/1000; preset p/500
  M100,   // p/100; preset p/50
  F100,   // p/100 at both levels
  F1000,  // p/1000 at both levels
  A,      // amount: p/1000; preset (p-Max/2)/500
  C,      // cutoff: Hz; preset cents (2p/Max-1) x 7973
  T,      // time cents to whole ms in a 32-bit field
  Tf,     // the same into a float field
  Q,      // LFO rate: a note number of a squared position
  I       // the integer as it is
};
enum class TZoneWidget : uint8_t { TrackBar, Edit, Check, Combo };
// What a preset zone shows for a not-set field.
enum class TZoneUnset : uint8_t { Default, Value, HalfMax, DefaultTimes1000 };

struct TZoneControlRow {
  const char* Name;     // the control's name, also its object name in the window
  const char* Page;     // "Main", "Env1", ... "Pitch"
  const char* Caption;
  int Tag;              // shared with the rack's sampler cards
  TZoneWidget Widget;
  int Min;
  int Max;
  uint16_t Offset;      // in TSBZoneGenerators
  TSBFieldType Type;
  TZoneKind Kind;
  TZoneUnset Unset;
  int UnsetValue;       // with TZoneUnset::Value
};

// Every control in page order, and the eleven page names in order.
std::span<const TZoneControlRow> ZoneControlRows();
std::span<const char* const> ZonePanelPages();
const TZoneControlRow* FindZoneControl(int tag);
// The items of a combo box row; empty for other rows.
std::vector<std::string> ZoneComboItems(const TZoneControlRow& row);

// Tags that are no block field.
constexpr int kZoneNameTag = 163;
constexpr int kPresetBankTag = 261;
constexpr int kPresetProgramTag = 262;

// Position p of a control to the stored value, and back (the shown position,
// rounded half to even, not yet clamped to the control's range).
double ZoneValueFromPosition(const TZoneControlRow& row, int position, bool presetLevel);
int ZonePositionFromValue(const TZoneControlRow& row, double value, bool presetLevel);

// A field of a block as a number, and written from one (rounded into integer widths).
double ReadZoneField(const TSBZoneGenerators& block, uint16_t offset, TSBFieldType type);
void WriteZoneField(TSBZoneGenerators& block, uint16_t offset, TSBFieldType type, double value);
// True when a preset zone's field holds its not-set value.
bool ZoneFieldNotSet(const TSBZoneGenerators& block, uint16_t offset, TSBFieldType type);

// What the window has chosen: bank, level, owner (index of the instrument or
// preset), current zone (the list's item index, -1 for none) and the selected indexes.
struct TZoneSelection {
  TSamplerBank* Bank = nullptr;
  bool PresetLevel = false;
  int Owner = -1;
  int Current = -1;
  std::vector<int> Selected;

  TSBInstrument* Instrument() const;
  TSBPreset* Preset() const;
  int ZoneCount() const;  // of the owner; 0 without one
  TSBZone* Zone(int index) const;
};

// The current zone copied out of the bank (under the audio lock).
struct TZoneSnapshot {
  bool Valid = false;
  bool PresetLevel = false;
  TSBZoneGenerators Block{};
  std::string Name;
  std::string Using;  // "Sample -> ..." / "Instr -> ..." / the global-zone texts
  int PresetBank = 0;
  int PresetProgram = 0;
  bool SampleSelected = true;  // the read-outs need a sample chosen on the samples page
};
TZoneSnapshot CopyZoneSnapshot(const TZoneSelection& selection);

struct TZoneShown {
  int Position = 0;  // clamped to the row's range
  bool Indeterminate = false;
};
// What every control shows: one entry per row of ZoneControlRows().
struct TZonePanelView {
  bool HasZone = false;  // false: the reset state
  bool PresetLevel = false;
  std::vector<TZoneShown> Controls;
  std::string Name;
  std::string Using;
  int PresetBank = 0;
  int PresetProgram = 0;
  // The "Main" page read-outs (empty without a zone or at preset level).
  std::string VolumeText, PanText, FineTuneText, KeyMinText, KeyMaxText, VelMinText, VelMaxText, KeyToVolText,
      ReverbText, ChorusText;
};
// The reset state the window shows without a zone.
TZonePanelView ResetZonePanelView();
TZonePanelView ZonePanelViewOf(const TZoneSnapshot& snapshot);

// ShowZoneValues: copies the current zone under the audio lock, then hands the
// view to `fill` with the lock left. Without a valid current zone (an empty list,
// no selection, an index past the end) `fill` gets the reset state.
void ShowZoneValues(const TZoneSelection& selection, const std::function<void(const TZonePanelView&)>& fill);

// One edit of a control: the new position (track bar, edit value, check 0/1, combo index).
struct TZoneEditResult {
  bool Applied = false;
  std::vector<int> Zones;         // the zone indexes written
  bool BankNumbersChanged = false;  // a preset's bank or program moved
};
// tbiVolChange for the block fields and the preset's bank and program: writes
// into every selected zone, or into every zone of the owner when the only
// selected zone is the owner's global zone. Under the audio lock; marks the bank modified.
TZoneEditResult ApplyZoneControl(const TZoneSelection& selection, int tag, int position);
// The name edit: only the selected zones take the name (never apply-to-all).
TZoneEditResult ApplyZoneName(const TZoneSelection& selection, const std::string& name);
