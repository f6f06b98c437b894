#pragma once
// One record per card parameter: how its value is shown, its range, default
// and step, its names, whether it lives outside the programs, and where its
// control sits on the card's editor. Cards fill their table from rows
// (ParamRow.h) over the declaration routines here; editors, automation,
// controller maps and streaming read it.

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/ParamKind.h"

// Panel control kinds (ControlKind, a row's Control).
enum TParamControl : int32_t {
  kControlNone = -1,
  kControlKnob = 1,
  kControlBar = 4,            // a vertical bar fader
  kControlHorzBar = 7,
  kControlMeter = 13,         // a vertical bar meter
  kControlHorzMeter = 16,
  kControlNeedleMeter = 19,
  kControlSwitch = 22,
  kControlValueBox = 23,      // a value box used as a button
  kControlSwitchBox = 24,
  kControlValueList = 25,     // a value box whose click opens the value list
  kControlSwitchList = 26,
  kControlListDialog = 27,    // ... the list in a dialog
};

// Text alignment bits of a control (GuiFlags, a row's Options).
enum TParamTextFlags : uint32_t {
  kTextLeft = 0x02,
  kTextRight = 0x04,
  kTextMiddle = 0x20,         // centred vertically
  kTextNoValue = 0x80,        // the value text is not shown
  kTextLeftMiddle = kTextLeft | kTextMiddle,
  kTextRightMiddle = kTextRight | kTextMiddle,
};

// How old preset imports convert a stored value (LegacyConversion, a row's Legacy).
enum TParamLegacy : uint8_t {
  kLegacyIntRange = 0,        // over the integer range
  kLegacyMsToTimecents = 1,
  kLegacyValueRange = 2,      // over the value range
  kLegacyGainHundredths = 3,  // 3..7: a gain as fader thousandths, the stored value times
  kLegacyGain64ths = 4,       // 1/100, 1/64, 1/1000, 1/127 or 2
  kLegacyGainThousandths = 5,
  kLegacyGain127ths = 6,
  kLegacyGainDoubled = 7,
};

struct TParamDescriptor {
  int16_t Kind = 0;         // display kind: selects the value text
  int32_t IntMin = 0;       // as declared; only old preset imports read these
  int32_t IntMax = 0;
  float MinValue = 0.0f;    // value range in the parameter's own units
  float MaxValue = 0.0f;
  float Scale = 1.0f;       // increment unit of the parameter window
  float Step = 1.0f;        // step in the parameter's own units
  float DefaultNorm = 0.0f; // 0..1
  uint8_t Flags = 0;        // 1: the parameter window's "Random" may change it
  std::string ShortName;    // up to 24 characters
  std::string Description;  // up to 96
  bool IsGlobal = false;    // stored once per card, outside the programs
  uint8_t LegacyConversion = 0;  // 0..7, read only by old preset imports
  int32_t Top = -1;         // pixels relative to the page; -1 none
  int32_t Left = -1;
  int32_t ControlKind = -1; // panel control kind; -1 none
  int32_t Page = -1;        // editor page index; -1 none
  int32_t StyleIndex = 0;
  std::string Caption;      // up to 32
  uint32_t GuiFlags = 0;    // text alignment bits of the control
};

constexpr size_t kParamShortNameLength = 24;
constexpr size_t kParamDescriptionLength = 96;
constexpr size_t kParamCaptionLength = 32;

// The state of an entry before the card declares it.
void ClearParamDescriptor(TParamDescriptor& desc);

// Normalised position of v in min..max; a zero-width range gives 0 (a design
// may declare one), and so does a NaN.
double NormalisedInRange(double v, double min, double max);

// Integer declaration: float range = integer range, step and scale 1.
void DeclareParam(int32_t kind, TParamDescriptor& desc, const std::string& shortName, uint8_t flags,
                  int32_t defaultValue, int32_t min, int32_t max, const std::string& description);
void DeclareParamStepped(int32_t kind, TParamDescriptor& desc, const std::string& shortName, uint8_t flags,
                         int32_t defaultValue, int32_t min, int32_t max, float step,
                         const std::string& description);
void DeclareParamFloat(int32_t kind, TParamDescriptor& desc, const std::string& shortName, uint8_t flags,
                       int32_t defaultValue, int32_t intMin, int32_t intMax, float minValue, float maxValue,
                       float step, uint8_t legacyConversion, const std::string& description);
// The same by kind name.
inline void DeclareParam(TParamKind kind, TParamDescriptor& desc, const std::string& shortName, uint8_t flags,
                         int32_t defaultValue, int32_t min, int32_t max, const std::string& description) {
  DeclareParam(KindNumber(kind), desc, shortName, flags, defaultValue, min, max, description);
}
// Sets the control side only.
void PlaceControl(TParamDescriptor& desc, int32_t controlKind, int32_t page, int32_t left, int32_t top,
                  int32_t styleIndex, const std::string& caption, uint32_t guiFlags);

// 128 lines "0-empty" .. "127-empty" appended (the list is not cleared).
void FillPlaceholderProgramNames(std::vector<std::string>* list);

// ---- what the editor builder reads ------------------------------------------------
enum class TControlClass { None, Fader, VuMeter, Switch };
// The control a descriptor makes on a card with pageCount pages.
TControlClass ControlClassOf(const TParamDescriptor& desc, int32_t pageCount);
// kControlValueList..kControlListDialog open the parameter's value list.
bool ControlOpensValueList(int32_t controlKind);

enum class THorzAlign { Theme, Left, Right };
THorzAlign HorizontalAlignment(uint32_t guiFlags);
bool VerticallyCentred(uint32_t guiFlags);
bool ShowsValueText(uint32_t guiFlags);

// A value list of n entries: the entry marked for a normalised value, and the
// normalised value that choosing entry k sets (0 when n is 1 or less).
int32_t ValueListMarkedEntry(int32_t n, double normalised);
double ValueListChoice(int32_t n, int32_t k);
// n for a descriptor: one entry per integer from MinValue to MaxValue, rounded.
int32_t ValueListSize(const TParamDescriptor& desc);
