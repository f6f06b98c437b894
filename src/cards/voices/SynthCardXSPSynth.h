#pragma once
// TSynthCardXSPSynth: the extended synth layer the sampler card bases stand
// on. It introduces the text of a parameter's value by index
// (ParamValueText), which the layers above extend with their own kinds.
//
// Threads: texts are asked for on the GUI thread.

#include <cstdint>
#include <string>

#include "cards/voices/SynthCardSeq64Synth.h"

class TSynthCardXSPSynth : public TSynthCardSeq64Synth {
 public:
  TSynthCardXSPSynth();
  ~TSynthCardXSPSynth() override;
  const char* ClassName() const override { return "TSynthCardXSPSynth"; }

  // The text of parameter index at value (in the parameter's own units),
  // cut to 20 characters; "---" when there is no such parameter.
  virtual std::string ParamValueText(int32_t index, double value) const;
};
