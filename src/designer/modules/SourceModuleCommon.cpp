/*
 * Shared helpers for setting up modules: port tables become ports, an input is tested for a live
 * source, and constant blocks are handed out by value.
 */
#include "designer/modules/SourceModuleCommon.h"

#include "dsp/SignalTables.h"

void ApplyPortTables(TSPBase& p, std::initializer_list<TPortSpec> inputs, std::initializer_list<TPortSpec> outputs) {
  p.SetPortCounts(static_cast<int>(inputs.size()), static_cast<int>(outputs.size()));
  auto fill = [](TSPIOPort& port, const TPortSpec& s) {
    port.Name = s.Name;
    port.Label = s.Label;
    port.Description = s.Description;
    port.Min = s.Min;
    port.Max = s.Max;
    port.Default = s.Default;
    // The current value starts at the default, so a port has a usable number before anything is
    // pushed.
    port.Value = s.Default;
    port.Kind = s.Kind;
    port.Step = s.Step;
  };
  int i = 0;
  for (const auto& s : inputs) fill(p.Input(i++), s);
  i = 0;
  for (const auto& s : outputs) fill(p.Output(i++), s);
}

bool InputHasActiveSource(const TSPBase& p, int input) {
  if (input < 0 || input >= p.InputCount()) return false;
  const TSPIOPort& port = p.Input(input);
  // The empty test must precede front() below, which looks at the first connection alone.
  if (port.Connections.empty() || !port.Resolved) return false;
  const TSPBase* s = port.Connections.front().ResolvedSource;
  return s && s->Active && !s->Muted;
}

const double* ConstantSignal(double value) {
  // The tables must be filled before their addresses are handed out. A value without a table falls
  // through to zeros: 0.5 gives HalfSignal, but 5.0 gives ZeroSignal.
  InitSignalTables();
  if (value == 0.5) return HalfSignal;
  if (value == 1.0) return UnitSignal;
  if (value == 2.0) return TwoSignal;
  if (value == 3.0) return ThreeSignal;
  if (value == 48.0) return FortyEightSignal;
  if (value == 64.0) return SixtyFourSignal;
  if (value == 100.0) return HundredSignal;
  return ZeroSignal;
}
