#pragma once
// What the three small parameter dialogs show and hand back, as model code
// reaches them through UiServices::ExecuteDialog: the scale dialog (names,
// selection, percentage), the details of one parameter with the controllers
// mapped to it, and the quick help page's address. GUI thread.

#include <cstdint>
#include <string>
#include <vector>

#include "base/UiServices.h"

class TDSPBasePlugin;

// Dialog names in the ExecuteDialog registry.
constexpr const char* kScaleParameterDialogName = "ScaleParameter";
constexpr const char* kParameterDetailsDialogName = "ParameterDetails";
constexpr const char* kQuickHelpDialogName = "QuickHelp";

// Scale fields: "Names" (one per line), "Index" (the selected row, -1 for
// none) and "Percent" (the edit's text) in and out.
constexpr const char* kScaleNamesField = "Names";
constexpr const char* kScaleIndexField = "Index";
constexpr const char* kScalePercentField = "Percent";
// The percentage text as the dialog reads it: the integer it holds, -1 for
// anything else; accepted when 0..999 with a row selected.
int32_t ScalePercentValue(const std::string& text);
bool ScaleChoiceAccepted(int32_t index, int32_t percent);

// The details of one parameter; Filled is false for an index out of range.
struct TParamDetailsText {
  bool Filled = false;
  std::string Name, Caption, Details, Index;
  std::vector<std::string> Mapped;  // never empty when Filled
};
TParamDetailsText ParameterDetailsText(const TDSPBasePlugin& plugin, int32_t index);
// As dialog fields: "Name", "Caption", "Details", "Index", "Mapped" (one per line); none when not filled.
TDialogFields ParameterDetailsFields(const TParamDetailsText& text);

// Quick help field: the card's web address, empty when it has none.
constexpr const char* kQuickHelpAddressField = "Address";

// The details dialog of one parameter (an index out of range shows the designed texts).
void ShowParameterDetails(TDSPBasePlugin& plugin, int32_t index);
// The quick help dialog with the plug-in's own web address, or none.
void ShowQuickHelp(TDSPBasePlugin& plugin);

// Joins with "\n" and splits again (an empty text is no line).
std::string JoinLines(const std::vector<std::string>& lines);
std::vector<std::string> SplitLines(const std::string& text);
