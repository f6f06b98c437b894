#pragma once
// What the source and filter module families share: port tables, the
// default input signals a kernel reads when nothing is wired.

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "designer/CuSignalProcessor.h"

struct TPortSpec {
  const char* Name;
  const char* Label;
  const char* Description;
  double Min, Max, Default;
  int16_t Kind;
  double Step;
};

// Builds the ports from the tables (GUI thread); each port's value starts at its default.
void ApplyPortTables(TSPBase& p, std::initializer_list<TPortSpec> inputs, std::initializer_list<TPortSpec> outputs);

// True when the input's first wire reaches a source that plays (resolved, active, not muted).
bool InputHasActiveSource(const TSPBase& p, int input);

// A read-only block of a constant the signal tables hold (0, 0.5, 1, 2, 3, 48, 64, 100);
// other values answer the zero block.
const double* ConstantSignal(double value);

// Points every voice kernel's inputs at their unwired defaults, links the wired
// ones, then calls ClearInputValue for each input without an active source.
// Run at compile (GUI thread, processing held), so a removed source leaves no stale block.
template <class Module>
void RelinkWithDefaults(Module& m) {
  for (int v = 0; v < m.VoiceCount && v < kMaxDesignVoices; ++v)
    if (TDSPControl* k = m.Kernels[v].get())
      for (int i = 0; i < m.InputCount() && i < TDSPControl::kInputCount; ++i)
        k->Inputs[i] = const_cast<double*>(m.InputDefaultSignal(i));
  m.TCuSignalProcessor::LinkInputBuffers();
  for (int i = 0; i < m.InputCount(); ++i)
    if (!InputHasActiveSource(m, i)) m.ClearInputValue(i);
}

// A new module of the group's own class for that code, even where a test put a
// stand-in under it in the factory; null for a code of another group.
std::unique_ptr<TSPBase> NewSourceAndFilterModule(int32_t code);
