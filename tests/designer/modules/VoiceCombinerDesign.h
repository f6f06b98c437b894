#pragma once
// The polyphonic test design: note pitch into a sine, times an ADSR gated by
// the note gate, summed over the voices by a combiner into the design output,
// with a voice reducer watching the envelope. Used by tests and benchmarks.

#include <memory>
#include <string>

#include "designer/CardSums.h"
#include "designer/DesignMaster.h"
#include "designer/modules/DesignerModules.h"
#include "designer/modules/MathModules.h"
#include "designer/modules/VoiceCombiner.h"

namespace modules_test {

struct TVoiceDesign {
  TOutputChannelSum* Out = nullptr;
  TSPBase* Pitch = nullptr;
  TSPBase* Gate = nullptr;
  TSPBase* Sine = nullptr;
  TSPBase* Envelope = nullptr;
  TSPBase* Mul = nullptr;
  TSPVoiceCombiner* Combiner = nullptr;
  TSPBase* Reducer = nullptr;
};

// Times in milliseconds; maxVoices empty: "Max" left unconnected.
inline TVoiceDesign BuildVoiceDesign(TSPList& l, int voices, double attackMs, double decayMs, double sustain,
                                     double releaseMs, const std::string& maxVoices = "") {
  RegisterDesignerModules();
  auto add = [&](int32_t code) {
    TProcessorInfo info;
    info.TypeCode = code;
    info.New = true;
    l.CreateProcessor(info);
    return info.Processor;
  };
  auto constant = [&](double v) {
    auto* c = static_cast<TSPConstant*>(add(TSPConstant::kModule.Code));
    c->SetValueText(std::to_string(v));
    return c;
  };
  l.SetVoiceCount(voices);
  TVoiceDesign d;
  d.Out = static_cast<TOutputChannelSum*>(add(1));
  d.Pitch = add(58);
  d.Gate = add(54);
  d.Sine = add(92);
  d.Envelope = add(65);
  d.Mul = add(27);
  d.Combiner = static_cast<TSPVoiceCombiner*>(add(TSPVoiceCombiner::kModule.Code));
  d.Reducer = add(105);
  d.Sine->ConnectInput(0, 0, d.Pitch);
  d.Envelope->ConnectInput(0, 0, d.Gate);
  d.Envelope->ConnectInput(1, 0, constant(attackMs));
  d.Envelope->ConnectInput(2, 0, constant(decayMs));
  d.Envelope->ConnectInput(3, 0, constant(sustain));
  d.Envelope->ConnectInput(4, 0, constant(releaseMs));
  d.Mul->ConnectInput(0, 0, d.Sine);
  d.Mul->ConnectInput(1, 0, d.Envelope);
  d.Combiner->ConnectInput(0, 0, d.Mul);
  if (!maxVoices.empty()) {
    auto* c = static_cast<TSPConstant*>(add(TSPConstant::kModule.Code));
    c->SetValueText(maxVoices);
    d.Combiner->ConnectInput(1, 0, c);
  }
  d.Reducer->ConnectInput(0, 0, d.Envelope);
  d.Out->ConnectInput(0, 0, d.Combiner);
  d.Out->ConnectInput(1, 0, d.Combiner);
  return d;
}

}  // namespace modules_test
