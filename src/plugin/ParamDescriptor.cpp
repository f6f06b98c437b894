/*
 * Fills parameter records and derives from them what an editor needs to build controls. The
 * declare routines write the value side of a record and PlaceControl the control side; neither
 * touches the other's fields, so the two may run in either order. The remaining functions keep no
 * state: they turn page, kind, flag bits and range into a control class, an alignment and value
 * list positions.
 */
#include "plugin/ParamDescriptor.h"

#include <algorithm>
#include <cmath>

#include "base/NumberHelpers.h"
#include "song/xsStreamUtils.h"

namespace {

std::string Cut(const std::string& text, size_t n) { return CutTo8BitLength(text, n); }

}  // namespace

// Resets just these fields. Names, caption, kind, range, default and StyleIndex keep what they
// held, so a reused record carries them until it is declared and placed again.
void ClearParamDescriptor(TParamDescriptor& desc) {
  desc.Flags = 0;
  desc.IsGlobal = false;
  desc.Step = 1.0f;
  desc.Top = desc.Left = desc.ControlKind = desc.Page = -1;
  desc.GuiFlags = 0;
}

// The result is not clamped: 5 in 0..10 gives 0.5, but 15 gives 1.5. Bounds that are infinite or
// NaN count as a zero width.
double NormalisedInRange(double v, double min, double max) {
  const double width = max - min;
  if (width == 0.0 || !std::isfinite(width)) return 0.0;
  const double n = (v - min) / width;
  return std::isnan(n) ? 0.0 : n;
}

void DeclareParam(int32_t kind, TParamDescriptor& desc, const std::string& shortName, uint8_t flags,
                  int32_t defaultValue, int32_t min, int32_t max, const std::string& description) {
  desc.Kind = static_cast<int16_t>(kind);
  desc.IntMin = min;
  desc.IntMax = max;
  desc.MinValue = static_cast<float>(min);
  desc.MaxValue = static_cast<float>(max);
  desc.Scale = 1.0f;
  desc.Step = 1.0f;
  // Taken in 64 bits because the span of two int32 values can exceed int32, as with
  // -2000000000..2000000000.
  const int64_t width = static_cast<int64_t>(max) - min;
  desc.DefaultNorm = width == 0 ? 0.0f
                                : static_cast<float>(static_cast<double>(static_cast<int64_t>(defaultValue) - min) /
                                                     static_cast<double>(width));
  desc.ShortName = Cut(shortName, kParamShortNameLength);
  desc.Description = Cut(description, kParamDescriptionLength);
  desc.Flags = flags;
  desc.LegacyConversion = 0;
}

void DeclareParamStepped(int32_t kind, TParamDescriptor& desc, const std::string& shortName, uint8_t flags,
                         int32_t defaultValue, int32_t min, int32_t max, float step,
                         const std::string& description) {
  // Must come before the Step assignment, since DeclareParam sets Step to 1.
  DeclareParam(kind, desc, shortName, flags, defaultValue, min, max, description);
  desc.Step = step;
}

void DeclareParamFloat(int32_t kind, TParamDescriptor& desc, const std::string& shortName, uint8_t flags,
                       int32_t defaultValue, int32_t intMin, int32_t intMax, float minValue, float maxValue,
                       float step, uint8_t legacyConversion, const std::string& description) {
  desc.Kind = static_cast<int16_t>(kind);
  desc.IntMin = intMin;
  desc.IntMax = intMax;
  desc.MinValue = minValue;
  desc.MaxValue = maxValue;
  desc.Scale = 1.0f;
  desc.Step = step;
  // The integer default is placed in the float range, not in intMin..intMax: 50 with 0..200 gives
  // 0.25 whatever the integer bounds are.
  desc.DefaultNorm = static_cast<float>(NormalisedInRange(static_cast<double>(defaultValue), minValue, maxValue));
  desc.ShortName = Cut(shortName, kParamShortNameLength);
  desc.Description = Cut(description, kParamDescriptionLength);
  desc.Flags = flags;
  desc.LegacyConversion = legacyConversion;
}

void PlaceControl(TParamDescriptor& desc, int32_t controlKind, int32_t page, int32_t left, int32_t top,
                  int32_t styleIndex, const std::string& caption, uint32_t guiFlags) {
  desc.ControlKind = controlKind;
  desc.Page = page;
  desc.Left = left;
  desc.Top = top;
  desc.StyleIndex = styleIndex;
  desc.Caption = Cut(caption, kParamCaptionLength);
  desc.GuiFlags = guiFlags;
}

void FillPlaceholderProgramNames(std::vector<std::string>* list) {
  if (!list) return;
  list->reserve(list->size() + 128);
  for (int i = 0; i < 128; ++i) list->push_back(std::to_string(i) + "-empty");
}

TControlClass ControlClassOf(const TParamDescriptor& desc, int32_t pageCount) {
  // Checked before the kind, so a control without a valid page makes nothing, whatever its
  // ControlKind.
  if (desc.Page < 0 || desc.Page >= pageCount) return TControlClass::None;
  switch (desc.ControlKind) {
    case kControlKnob: case kControlBar: case kControlHorzBar: case kControlValueBox: case kControlValueList:
    case kControlListDialog: return TControlClass::Fader;
    case kControlMeter: case kControlHorzMeter: case kControlNeedleMeter: return TControlClass::VuMeter;
    case kControlSwitch: case kControlSwitchBox: case kControlSwitchList: return TControlClass::Switch;
    default: return TControlClass::None;
  }
}

// A range test that relies on kinds 25..27 staying adjacent. It includes kControlSwitchList, which
// ControlClassOf makes a Switch.
bool ControlOpensValueList(int32_t controlKind) {
  return controlKind >= kControlValueList && controlKind <= kControlListDialog;
}

// Left wins when both bits are set; with neither, the theme decides.
THorzAlign HorizontalAlignment(uint32_t guiFlags) {
  if (guiFlags & kTextLeft) return THorzAlign::Left;
  if (guiFlags & kTextRight) return THorzAlign::Right;
  return THorzAlign::Theme;
}
bool VerticallyCentred(uint32_t guiFlags) { return (guiFlags & kTextMiddle) != 0; }
bool ShowsValueText(uint32_t guiFlags) { return (guiFlags & kTextNoValue) == 0; }

// Inverse of ValueListChoice: with n = 5, entry 3 sets 0.75, and 0.75 * 4 marks entry 3 again.
// Neither clamps, so 1.5 would mark entry 6.
int32_t ValueListMarkedEntry(int32_t n, double normalised) {
  if (n <= 1 || std::isnan(normalised)) return 0;
  return RoundToInt(normalised * (n - 1));
}

double ValueListChoice(int32_t n, int32_t k) { return n <= 1 ? 0.0 : static_cast<double>(k) / (n - 1); }

int32_t ValueListSize(const TParamDescriptor& desc) {
  // Each end is rounded before subtracting, in 64 bits against overflow. 0..127 gives 128 entries;
  // a reversed 10..0 gives -9, returned as 0, and huge ranges stop at 1048576.
  const int64_t n = static_cast<int64_t>(RoundToInt(desc.MaxValue)) - RoundToInt(desc.MinValue) + 1;
  return n < 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(n, 1 << 20));
}
