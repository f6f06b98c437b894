/*
 * Builds the texts of the parameter dialogs from a plug-in's descriptor and controller map, and
 * passes them to the user interface through Ui().Ask. For the details dialog, ParameterDetailsText
 * collects, ParameterDetailsFields copies and ShowParameterDetails asks.
 */
#include "plugin/ParamDetails.h"

#include <charconv>

#include "plugin/DSPBasePlugin.h"

int32_t ScalePercentValue(const std::string& text) {
  int32_t v = -1;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, v);
  // The whole text must be consumed: "50%" stops at the percent sign and gives -1, as do a leading
  // space or plus. "-5" parses as -5, which ScaleChoiceAccepted turns down.
  if (ec != std::errc() || ptr != end || text.empty()) return -1;
  return v;
}

bool ScaleChoiceAccepted(int32_t index, int32_t percent) {
  // percent / 100 must lie in 0 <= f < 10.
  return index >= 0 && percent >= 0 && percent < 1000;
}

TParamDetailsText ParameterDetailsText(const TDSPBasePlugin& plugin, int32_t index) {
  TParamDetailsText t;
  // Descriptor is reached only once the index is known to lie inside an existing table; otherwise
  // Filled stays false.
  if (!plugin.IsParamIndex(index) || !plugin.SharedTable() || index >= plugin.SharedTable()->Count()) return t;
  const TParamDescriptor& d = plugin.Descriptor(index);
  t.Filled = true;
  t.Name = "Parameter Name: " + d.ShortName;
  t.Caption = "GUI Caption: " + d.Caption;
  t.Details = "Details: " + d.Description;
  t.Index = "Parameter Index: " + std::to_string(index);
  const TParamCtrlMap& map = plugin.ControllerMap();
  // Adds one line per matching target, so a controller that holds this parameter twice is listed
  // twice. Other target kinds are passed over even when their index is equal.
  auto add = [&](int kind, int32_t number, const std::string& text) {
    const TCCMapping* slot = map.GetMappings(kind, number);
    if (!slot) return;
    for (const TParamCtrl& target : slot->Targets)
      if (target.TargetKind == kTargetParameter && target.TargetIndex == index)
        t.Mapped.push_back(text + (target.MapAsInteger ? " (Int)" : ""));
  };
  static constexpr struct {
    int Kind;
    const char* Prefix;
  } kLists[] = {{ctrlkind::kCC, "Controller - "}, {ctrlkind::kRPN, "RPN - "}, {ctrlkind::kNRPN, "NRPN - "}};
  for (const auto& list : kLists)
    for (int32_t n = 0; n <= TParamCtrlMap::MaxNumber(list.Kind); ++n)
      add(list.Kind, n, list.Prefix + std::to_string(n));
  // The single kinds have one slot each, so the number is just 0.
  add(ctrlkind::kPitchWheel, 0, "Pitchbend");
  add(ctrlkind::kKeyPressure, 0, "KeyAft");
  add(ctrlkind::kChannelPressure, 0, "ChanAft");
  if (t.Mapped.empty()) t.Mapped.push_back("No controllers currently mapped for parameter");
  return t;
}

TParameterDetailsFields ParameterDetailsFields(const TParamDetailsText& text) {
  if (!text.Filled) return {};
  return {text.Name, text.Caption, text.Details, text.Index, text.Mapped};
}

void ShowParameterDetails(TDSPBasePlugin& plugin, int32_t index) {
  // An index out of range still reaches Ask, with every field empty.
  TParameterDetailsFields fields = ParameterDetailsFields(ParameterDetailsText(plugin, index));
  Ui().Ask(fields);
}

void ShowQuickHelp(TDSPBasePlugin& plugin) {
  TQuickHelpFields fields{plugin.WebAddress};
  Ui().Ask(fields);
}
