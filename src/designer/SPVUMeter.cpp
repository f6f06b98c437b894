/*
 * Shows the peak level of one connected signal as a fraction of Max. BindInput points InputBlock
 * at the source's output buffer, and UpdateLevel then reads that buffer for each block, passing
 * the value through Running, Level and Peak to Shown. Whenever no signal is bound, InputBlock
 * points at a shared block of zeros instead of null, so reading it needs no test.
 */
#include "designer/SPVUMeter.h"

#include <cmath>

#include "designer/VersionText.h"
#include "ui/SkinThemes.h"

// One static array serves all meters, and its address is also the mark for "not bound": Bound
// compares InputBlock with this pointer.
const double* TSPVUMeter::ZeroBlock() {
  static const double zeros[8192] = {};
  return zeros;
}

TSPVUMeter::TSPVUMeter() {
  Layer = 1;
  Height = 120;
  Width = 24;
  SetPortCounts(1, 0);
  TSPIOPort& in = Input(0);
  in.Name = "Input";
  in.Label = "In";
  in.Disabled = false;
  in.Description = "VU Input";
  in.IsInput = true;
  Caption = "VU";
  TypeLabel = "VUMeter";
  Description = "VU Meter : can be a meter or a LED type of indicator .";
  DrawStyle = 2;
  HelpNumber = 1;
  Horizontal = false;
  Slider = true;
  ShowCaption = true;
  Max = 1.0f;
  MaxText = "1";
  Min = 0.0f;
  MinText = "0";
  PictureKind = 7;
  InputBlock = ZeroBlock();
}

// Clearing Running keeps an average from before the check out of the next block's result.
void TSPVUMeter::CheckMidiMapping() {
  TSPGuiControl::CheckMidiMapping();
  Running = 0.0;
}

void TSPVUMeter::LoadFromStream(TStream& s, const std::string& version) {
  TSPGuiControl::LoadFromStream(s, version);
  // Streams before "1.63" hold no such byte. Reading one there would shift whatever follows, so
  // Averaging keeps its present value.
  if (VersionAtLeast(version, "1.63")) Averaging = ReadByte(s) != 0;
}

void TSPVUMeter::SaveToStream(TStream& s) const {
  TSPGuiControl::SaveToStream(s);
  WriteByte(s, Averaging);
}

const TSPThemeControl* TSPVUMeter::GetSkinStyle(const TSPTheme& skin) const {
  if (Slider) return Horizontal ? skin.HorzMeters.GetWrapped(StyleIndex) : skin.VertMeters.GetWrapped(StyleIndex);
  return skin.Leds.GetWrapped(StyleIndex);
}

void TSPVUMeter::Unbind() { InputBlock = ZeroBlock(); }

bool TSPVUMeter::BindInput() {
  // Unbinding first means that each early return below leaves the meter on the zero block, not on
  // a buffer from the previous compile.
  Unbind();
  TSPIOPort& in = Input(0);
  if (in.Disabled || in.Connections.empty() || !in.Connections.front().Processor) return false;
  TSPConnection& c = in.Connections.front();
  TSPBase* r = c.Processor;
  int port = c.Port;
  // Both r and port are passed by reference and may come back naming another processor and output,
  // so they are checked again before use.
  if (!c.Processor->GetResolvedSource(r, port, VoiceCount) || !r || port < 0 || port >= r->OutputCount())
    return false;
  double* block = nullptr;
  if (!r->GetOutputBuffer(block, port, 0) || !block) return false;
  in.Resolved = true;
  c.ResolvedSource = r;
  c.ResolvedSourcePort = static_cast<int16_t>(port);
  InputBlock = block;
  SourceOutput = static_cast<int16_t>(port);
  return true;
}

// With Averaging off, Running is the magnitude of the block's first sample. With it on, the
// block's mean magnitude is averaged with the previous Running: a mean of 0.8 after 0.4 gives 0.6.
void TSPVUMeter::UpdateLevel(int32_t samples) {
  if (!Averaging) {
    Running = std::abs(InputBlock[0]);
  } else if (samples > 0) {
    double sum = 0.0;
    for (int32_t i = 0; i < samples; ++i) sum += std::abs(InputBlock[i]);
    Running = (sum / samples + Running) * 0.5;
  }
  // A NaN would stay in the running average, and an infinite Peak would never decay, so either is
  // turned into 0 here.
  if (!std::isfinite(Running)) Running = 0.0;
  Level = std::abs(Running);
  // A rise shows at once and a fall is gradual: with Decay 0.9, silence after a peak of 1.0 gives
  // 0.9, then 0.81. Below 0.000001 the tail is cut to exactly 0.
  if (Level >= Peak) {
    Peak = Level;
  } else if (Peak > 0.0) {
    Peak *= Decay;
    if (Peak < 0.000001) Peak = 0.0;
  }
  // A Max of 0 or below (a damaged file) shows 0 rather than crossing the bounds.
  Shown = Max > 0.0f ? std::min(std::max(Peak, 0.0), static_cast<double>(Max)) / Max : 0.0;
  RequestRedraw(false);
}
