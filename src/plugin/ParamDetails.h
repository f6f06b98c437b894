#pragma once
// What the three small parameter dialogs show and hand back, as model code
// reaches them through UiServices::Ask: the scale dialog (names,
// selection, percentage), the details of one parameter with the controllers
// mapped to it, and the quick help page's address. GUI thread.

#include <cstdint>
#include <string>
#include <vector>

#include "base/UiServices.h"

class TDSPBasePlugin;

// The scale dialog: the parameters' names, the selected row (-1 for none) and
// the percentage edit's text, in and out.
struct TScaleParameterFields {
  std::vector<std::string> Names;
  int32_t Index = -1;
  std::string Percent = "100";
};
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
// The details dialog's texts; all empty when not filled.
struct TParameterDetailsFields {
  std::string Name, Caption, Details, Index;
  std::vector<std::string> Mapped;
};
TParameterDetailsFields ParameterDetailsFields(const TParamDetailsText& text);

// The quick help dialog: the card's web address, empty when it has none.
struct TQuickHelpFields {
  std::string Address;
};

// The details dialog of one parameter (an index out of range shows the designed texts).
void ShowParameterDetails(TDSPBasePlugin& plugin, int32_t index);
// The quick help dialog with the plug-in's own web address, or none.
void ShowQuickHelp(TDSPBasePlugin& plugin);
