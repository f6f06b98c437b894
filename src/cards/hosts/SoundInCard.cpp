/*
 * Copies one input port of the rack into the card's output each block. SetRateContext sizes the
 * scratch buffer, Process drains MIDI and calls ProcessAudio, which has the rack fill the scratch
 * with floats and writes them, scaled by InputGain, to the output sum as doubles. CtrlChanged
 * keeps InputGain in step with the gain parameter, so the audio path never converts the fader
 * itself.
 */
#include "cards/hosts/SoundInCard.h"

#include <cmath>
#include <cstring>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "engine/InputPortBuffers.h"
#include "plugin/ParamRow.h"
#include "plugin/ParamValueText.h"

TInstrSoundIn1::TInstrSoundIn1() {
  DisplayName = kIdentity.DisplayName;
  SecondName = kIdentity.DisplayName;
  Description = kIdentity.Description;
  Author = "Tallowmarsh";
  ModuleFileName = kIdentity.Unit;
  Category = kCategoryInstrument;
  Version = 1;
  SetUniqueId('S', 'n', 'i', 'D');
  SetParameterCount(kIdentity.ParamCount);
  DefaultNrpnMaps = true;
  HasEditor = true;
  EditorWidth = 467;
  EditorHeight = 116;
  Scratch_.assign(2 * static_cast<size_t>(BlockFrames()), 0.0f);
}

void TInstrSoundIn1::DeclareParams() {
  TDSPPLuginX::DeclareParams();
  // With a parameter table too short to hold kPort the rows below would have no descriptors to
  // fill, so only the base parameters are declared.
  if (!IsParamIndex(kPort)) return;
  static constexpr TParamRow kRows[] = {
      {.Index = kGain, .Name = "Gain", .Description = "Master Gain", .Kind = TParamKind::FaderGain, .Max = 1000,
       .Default = 1000, .OwnValueRange = true, .ValueMax = 1502.0f, .Legacy = kLegacyGainHundredths,
       .Control = kControlKnob, .Panel = kSoundInPage, .X = 144, .Y = 26, .Caption = "Gain"},
      {.Index = kPort, .Name = "Port", .Description = "Source Port", .Kind = TParamKind::Number, .Max = 64,
       .Control = kControlValueList, .Panel = kSoundInPage, .X = 66, .Y = 30, .Caption = "Input Port",
       .Options = kTextLeftMiddle},
  };
  DeclareParamRows(*this, kRows);
  LoadDefaults();
}

TEffectEditorLayout TInstrSoundIn1::BuildEditorLayout() {
  TEffectEditorLayout layout = StartLayout(GetDisplayName(), EditorWidth, EditorHeight);
  const TEditorPanel title = layout.TitlePanel();
  const int32_t panel = layout.AddPanel("Sound-In");
  layout.SetPanelRect(panel, title.Left, title.Bottom() + 1, title.Width, 80);
  layout.TitleWidth = 120;
  layout.TitleLeft = title.Width - layout.TitleWidth - 2;
  return layout;
}

void TInstrSoundIn1::CtrlChanged(int32_t index) {
  TDSPPLuginX::CtrlChanged(index);
  // The factor 0.001 turns the stored fader value into the unit FaderToGain is given: 1000 becomes
  // 1.0 and 500 becomes 0.5.
  if (index == kGain) InputGain = FaderToGain(GetParamValue(kGain) * 0.001f);
}

void TInstrSoundIn1::SetRateContext(TDSPRateContext* given) {
  TDSPPLuginX::SetRateContext(given);
  Scratch_.assign(2 * static_cast<size_t>(BlockFrames()), 0.0f);
}

bool TInstrSoundIn1::Process() {
  ZARVO_REALTIME_SCOPE();
  // Drained before the Active test, so events do not pile up in a card that is switched off.
  FlushMidiQueue();
  StartCpuTiming();
  bool produced = false;
  if (Active) {
    ProcessAudio();
    if (OutputSounding) ApplyOutputGain();
    produced = OutputSounding;
  }
  Sounding = produced;
  StopCpuTiming();
  return produced;
}

void TInstrSoundIn1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  OutputSounding = false;
  if (AudioOutputs.empty()) return;
  // Counts values, not frames: 256 stereo frames make 512 interleaved values.
  const int32_t n = 2 * BlockFrames();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  // Cleared before the early return below, which would otherwise leave the previous block's audio
  // in the output.
  std::memset(out, 0, static_cast<size_t>(n) * sizeof(double));
  if (static_cast<int32_t>(Scratch_.size()) < n) return;  // no rate context yet: silence
  // Without a rack link nothing fills the scratch, and the zeros make the result silence instead
  // of a repeat of the last block.
  std::memset(Scratch_.data(), 0, static_cast<size_t>(n) * sizeof(float));
  if (RackLink) {
    TSPPortReadRequest request;
    request.Buffer = Scratch_.data();
    request.ValueCount = n;
    request.ByteCount = n * static_cast<int32_t>(sizeof(float));
    request.PortIndex = GetParamInt(kPort);
    RackLink->ReadInputPort(request);
  }
  const double g = InputGain;
  for (int32_t i = 0; i < n; ++i) out[i] = Scratch_[static_cast<size_t>(i)] * g;
  OutputSounding = true;
}

std::string TInstrSoundIn1::ParamText(int32_t index, double value) const {
  if (index == kPort) {
    // A NaN is taken as port 0, since it has no whole number to round to. A port without a name
    // shows its number.
    const int32_t port = std::isnan(value) ? 0 : RoundToInt(value);
    std::string name = RackLink ? RackLink->InputPortName(port) : std::string();
    return name.empty() ? std::to_string(port) : name;
  }
  if (!IsParamIndex(index)) return "0.00";
  const TParamDescriptor& d = Descriptor(index);
  std::string text;
  FormatParamValue(d.Kind, text, value, d.MinValue, d.MaxValue);
  return text;
}

std::unique_ptr<TDSPPLuginX> CreateInstrSoundIn1Card() {
  return std::make_unique<TInstrSoundIn1>();
}
