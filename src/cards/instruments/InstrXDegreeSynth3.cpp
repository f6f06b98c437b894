/*
 * Adds five unit-circle parameters to the three-oscillator Sorvane card. Their rows are declared
 * after the family's, each change is turned into a plain number kept in a field, and the accessors
 * hand the amount and mode to a renderer. Programs stored by older versions are first moved to the
 * present layout and then given values for the parameters they lack.
 */
#include "cards/instruments/InstrXDegreeSynth3.h"

#include "base/NumberHelpers.h"
#include "cards/voices/PooledCardMaker.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamRow.h"

namespace InstrXDegreeSynth3 {

std::unique_ptr<TDSPPLuginX> TInstrXDegreeSynth3::Create(TDSPRateContext* context) { return MakePooledCard<TInstrXDegreeSynth3>(context); }

TInstrXDegreeSynth3::TInstrXDegreeSynth3() : TIdentifiedCard(3, true) {}

void TInstrXDegreeSynth3::AddEditorItems(std::vector<TEditorItem>& items) {
  TSorvaneCore::AddEditorItems(items);
  items.push_back({.Param = kUCAmt, .Page = "Osc1", .Caption = "UC-Amt"});
  items.push_back({.Param = kKeyToUC, .Page = "Osc1", .Caption = "Key->UC"});
  items.push_back({.Param = kUCMode, .Page = "Osc1", .Kind = 25, .Caption = "UC-Mode"});
  items.push_back({.Param = kUC2To3, .Page = "Osc1", .Caption = "2->3"});
  items.push_back({.Param = kUC3To2, .Page = "Osc1", .Caption = "3->2"});
}

bool TInstrXDegreeSynth3::DeclareCardParams() {
  TSorvaneCore::DeclareCardParams();
  const TParamRow rows[] = {
      {.Index = kKeyToUC, .Name = "KeyToUC", .Kind = TParamKind::Thousandths, .Min = -1000, .Max = 1000,
       .Default = -250},
      {.Index = kUCMode, .Name = "UCMode", .Kind = TParamKind::ModeM1M3, .Min = 0, .Max = 64, .Default = 0},
      {.Index = kUCAmt, .Name = "UCAmt", .Kind = TParamKind::FaderGain, .Min = -1502, .Max = 1502, .Default = 1000},
      {.Index = kUC2To3, .Name = "UC2To3", .Kind = TParamKind::FaderGain, .Min = -1502, .Max = 1502, .Default = 0},
      {.Index = kUC3To2, .Name = "UC3To2", .Kind = TParamKind::FaderGain, .Min = -1502, .Max = 1502, .Default = 0},
  };
  DeclareParamRows(*this, rows);
  return true;
}

// The family handles the index first; its own five are then converted. Stored integers are
// thousandths, so the KeyToUC default of -250 becomes -0.25, while the three amounts go through
// the fader curve after the same scaling.
void TInstrXDegreeSynth3::CtrlChanged(int32_t index) {
  TSorvaneCore::CtrlChanged(index);
  switch (index) {
    case kKeyToUC: KeyToUC = GetParamInt(index) * 0.001; break;
    case kUCMode: UCMode = GetParamInt(index); break;
    case kUCAmt: UCAmount = FaderToGain(GetParamInt(index) * 0.001); break;
    case kUC2To3: UC2To3 = FaderToGain(GetParamInt(index) * 0.001); break;
    case kUC3To2: UC3To2 = FaderToGain(GetParamInt(index) * 0.001); break;
    default: break;
  }
}

void TInstrXDegreeSynth3::UpdateDependentParams(int32_t program, int32_t version) {
  const int32_t F = L.Options();
  // This must come first: later steps address the present layout, in which 40 more places sit at
  // F.
  if (version < 19) ShiftParamValues(program, F, F + 40, ParameterCount - (F + 40));
  // Names the one-oscillator level's upgrade directly, so overrides in between do not run.
  xsp1osc::TXSPOneOscLevel::UpdateDependentParams(program, version);
  if (version < 5)
    for (int32_t n = 1; n <= 3; ++n) AddToProgramParam(program, RootParam(n), -4);
  const auto reset = [&](std::initializer_list<int32_t> indices) {
    for (int32_t i : indices) ResetParamToDefault(program, i);
  };
  const auto range = [&](int32_t first, int32_t last) {
    for (int32_t i = first; i <= last; ++i) ResetParamToDefault(program, i);
  };
  // These tests are cumulative, so a very old program passes through all of them.
  if (version < 12) {
    reset({L.Role101(), kUCAmt, kUCMode});
    // Set to 0 rather than reset, as the default of -250 would bring key tracking into an old
    // program.
    SetProgramParamValue(program, kKeyToUC, 0);
    reset({kUC2To3, kUC3To2, OscField(1, 1), OscField(2, 1), OscField(3, 1), L.XFade()});
    range(L.WaveBank(), L.WaveBank() + 2);
    reset({L.OscEnv23(), L.OscEnv23() + 1, L.Role101() + 1, L.Role101() + 2});
    range(L.VModBlocks(), L.VModBlocks() + 44);
  }
  if (version < 19) {
    range(F, F + 6);
    range(L.VModX() + 3, L.OscEnv23() - 1);
  }
  if (version < 26) range(L.VModX(), L.VModX() + 2);
  if (version < 27) reset({F + 4});
}

}  // namespace InstrXDegreeSynth3
