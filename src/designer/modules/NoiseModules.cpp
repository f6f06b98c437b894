#include "designer/modules/NoiseModules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "designer/VersionText.h"
#include "song/xsStreamUtils.h"
#include "ui/TextFormatting.h"

namespace {

std::string GeneralFloatText(float x) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(x));
  return std::string(buf).substr(0, TSPAAOscillator::kTextLimit);
}

float ReadSingle(TStream& s) {
  float f = 0.0f;
  s.ReadBuffer(&f, 4);
  return f;
}

}  // namespace

// ---- noise ------------------------------------------------------------------------------

TSPNoiseOscillator::TSPNoiseOscillator() {
  TypeLabel = Caption = "Noise";
  Description.clear();
  HelpNumber = 1090;
  ApplyPortTables(*this, {{"Sync", "S", "Sync signal", -256, 256, 0, 8, 0.1}},
                  {{"Noise Out", "Out", "Noise", -32, 32, 0, 8, 0.1}});
}

void TSPNoiseOscillator::UpdateKernelInputFlags() {
  TCuSignalProcessor::UpdateKernelInputFlags();
  const bool sync = InputHasActiveSource(*this, 0);
  for (int v = 0; v < VoiceCount; ++v)
    if (TDSPControl* k = Kernel(v)) {
      k->BlockRoutine = sync ? static_cast<TDSPBlockRoutine>(&TNoiseOscillator::ProcessBlockNoiseReset)
                             : &TDSPControl::ProcessBlockFrom;
      k->VoiceRoutine = sync ? static_cast<TDSPBlockRoutine>(&TNoiseOscillator::ProcessSampleNoiseReset)
                             : &TDSPControl::ProcessVoiceSample;
    }
}

TSPWhiteNoiseOscillator::TSPWhiteNoiseOscillator() {
  TypeLabel = Caption = "WhiteNoise";
  Description = "White noise , random amplitudes between -1 , and 1";
  HelpNumber = 1092;
}

void TSPWhiteNoiseOscillator::CreateVoiceKernel(int voice) {
  auto k = std::make_unique<TNoiseOscillator>();
  k->Inputs[0] = const_cast<double*>(ConstantSignal(0.0));
  Kernels[voice] = std::move(k);
}

void TSPWhiteNoiseOscillator::ConfigureVoiceKernel(int voice) {
  TNoiseOscillator* k = NoiseKernel(voice);
  if (!k) return;
  k->SetNoiseSumCount(std::clamp(NoiseAverage, 1, kMaxNoiseAverage));
  k->SetNoiseSeed(static_cast<uint32_t>(RandomSeed));
  k->SetNoiseUseRuntime(PureRandom);
  k->GenerateNoiseTable();
}

void TSPWhiteNoiseOscillator::LoadFromStream(TStream& s, const std::string& designVersion) {
  if (VersionBefore(designVersion, "1.63")) return;
  NoiseAverage = std::min(ReadInt32(s), kMaxNoiseAverage);
  RandomSeed = ReadInt32(s);
  PureRandom = ReadByte(s) != 0;
}

void TSPWhiteNoiseOscillator::SaveToStream(TStream& s) const {
  WriteInt32(s, NoiseAverage);
  WriteInt32(s, RandomSeed);
  WriteByte(s, PureRandom ? 1 : 0);
}

// ---- antialiased sawtooth --------------------------------------------------------------

TSPAAOscillator::TSPAAOscillator(TInnerOscFactory factory) : TSPXOscillator(factory, TOscInputMode::Plain) {}

void TSPAAOscillator::SetNyquistText(const std::string& text) {
  NyquistText = text.substr(0, kTextLimit);
  NyquistAttenuation = SafeStrToFloat(NyquistText);
}

void TSPAAOscillator::SetCutoffText(const std::string& text) {
  CutoffText = text.substr(0, kTextLimit);
  IntegratorCutoff = SafeStrToFloat(CutoffText);
}

void TSPAAOscillator::ForwardRefresh() {
  TSPXOscillator::ForwardRefresh();
  if (!(NyquistAttenuation >= 0.001f)) NyquistAttenuation = 0.001f, NyquistText = "0.001";
  else if (NyquistAttenuation > 0.5f) NyquistAttenuation = 0.5f, NyquistText = "0.5";
  if (!(IntegratorCutoff >= 0.001f)) IntegratorCutoff = 0.001f, CutoffText = "0.001";
  else if (IntegratorCutoff > 0.999f) IntegratorCutoff = 0.999f, CutoffText = "0.999";
  SetVoiceCount(VoiceCount);
}

void TSPAAOscillator::ConfigureVoiceKernel(int voice) {
  auto* k = dynamic_cast<TBlitSawOsc1*>(Kernel(voice));
  if (!k) return;
  // The texts stay as stored; the kernel only ever sees values inside the ranges.
  const double n = std::isfinite(NyquistAttenuation) ? std::clamp(NyquistAttenuation, 0.001f, 0.5f) : 0.5;
  const double c = std::isfinite(IntegratorCutoff) ? std::clamp(IntegratorCutoff, 0.0001f, 0.999f) : 0.0001;
  k->SetBlitRollOff(n);
  k->SetBlitCutoff(c);
}

void TSPAAOscillator::LoadFromStream(TStream& s, const std::string& designVersion) {
  if (VersionBefore(designVersion, "1.63")) return;
  if (VersionBefore(designVersion, "1.72")) {
    NyquistAttenuation = ReadSingle(s);
    IntegratorCutoff = ReadSingle(s);
    NyquistText = GeneralFloatText(NyquistAttenuation);
    CutoffText = GeneralFloatText(IntegratorCutoff);
    return;
  }
  std::string a, b;
  ReadByteStrFromStream(s, a);
  ReadByteStrFromStream(s, b);
  SetNyquistText(a);
  SetCutoffText(b);
}

void TSPAAOscillator::SaveToStream(TStream& s) const {
  WriteByteStrToStream(s, NyquistText);
  WriteByteStrToStream(s, CutoffText);
}

TSPSawAAOscillator::TSPSawAAOscillator()
    : TSPAAOscillator([]() -> std::unique_ptr<TDSPBaseOscillator> { return std::make_unique<TBlitSawOsc1>(); }) {
  TypeLabel = Caption = "SawtoothAA";
  Description =
      "Sawtooth wave generation by BLIT integration , the output is antialiased . Only use when you need clean "
      "sawtooth waves at high frequencies , because this Oscillator uses lots of CPU time.";
  HelpNumber = 1098;
}
