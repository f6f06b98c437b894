#include "cards/voices/SynthCardXSPSynth.h"

#include <cmath>

#include "base/NumberHelpers.h"
#include "plugin/ParamValueText.h"

TSynthCardXSPSynth::TSynthCardXSPSynth() = default;
TSynthCardXSPSynth::~TSynthCardXSPSynth() = default;

std::string TSynthCardXSPSynth::ParamValueText(int32_t index, double value) const {
  if (!IsParamIndex(index)) return "---";
  const TParamDescriptor& d = Descriptor(index);
  std::string text;
  if (d.Kind == 108) text = WaveformDisplay(std::isnan(value) ? 0 : RoundToInt(value));
  else FormatParamValue(d.Kind, text, value, d.MinValue, d.MaxValue);
  if (text.size() > 20) text.resize(20);
  return text;
}
