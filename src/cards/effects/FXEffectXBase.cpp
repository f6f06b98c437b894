/*
 * Runs one wrapped stereo effect between the card's input mix and its output. AdoptEffect has to
 * hand the effect over before anything can sound; after that, rate context and tempo changes go to
 * the card base first and to the effect second. ProcessAudio feeds the effect whole millisecond
 * slices and keeps SilentBlocks, the counter that decides whether the effect runs at all.
 */
#include "cards/effects/FXEffectXBase.h"

#include <cmath>
#include <cstring>

#include "base/RealTime.h"

TEffectXBase::TEffectXBase() {
  Author = "Tallowmarsh";
  HasEditor = true;
  EditorWidth = 772;
  EditorHeight = 188;
  FollowsSong = true;
}

TEffectXBase::~TEffectXBase() = default;

void TEffectXBase::AdoptEffect(std::unique_ptr<TDSPStereoEffect> effect) {
  Effect_ = std::move(effect);
  Effect_->ShareRateContext();
  Effect_->SetInterleaveBuffers(true);
  Effect_->SetRateContext(Context);
  Effect_->SetTempo(SongTempo());
}

// The effect gets Context, the pointer the card base holds after its own call, and not the
// argument, so the base call has to come first.
void TEffectXBase::SetRateContext(TDSPRateContext* given) {
  TSynthcardFX::SetRateContext(given);
  if (!Effect_) return;
  Effect_->SetRateContext(Context);
  Effect_->SetTempo(SongTempo());
}

void TEffectXBase::TempoChanged() {
  TSynthcardFX::TempoChanged();
  if (Effect_) Effect_->SetTempo(SongTempo());
}

void TEffectXBase::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  const int32_t slice = Context->SamplesPerMs;
  bool audible = false;
  // A slice of 0 would keep the loop below from ever advancing, hence the test. A sounding block
  // leaves the counter at 1, so 374 quiet blocks still run the effect before the counter reaches
  // 375.
  if (Effect_ && slice > 0 && SilentBlocks < kSilenceLimit) {
    // The block covers one slice per call: every whole slice of ours in turn.
    int32_t done = 0;
    for (; done + slice <= frames; done += slice) Effect_->ProcessInterleaved(in + 2 * done, out + 2 * done);
    // With 48 frames per slice and a block of 100, slices start at 0 and 48, and the last 4 frames
    // (8 doubles) are cleared.
    if (done < frames) std::memset(out + 2 * done, 0, static_cast<size_t>(2 * (frames - done)) * sizeof(double));
    for (int32_t i = 0; i < 2 * frames && !audible; ++i) audible = std::fabs(out[i]) > kAudibleLevel;
  }
  if (audible) {
    SilentBlocks = 0;
    OutputSounding = true;
  } else {
    std::memset(out, 0, static_cast<size_t>(2 * frames) * sizeof(double));
  }
  ++SilentBlocks;
}

void TEffectXBase::ArrangeEditor(TEffectEditorLayout& layout) {
  const int32_t i = layout.AddPanel(GetDisplayName());
  const TEditorPanel& t = layout.TitlePanel();
  layout.SetPanelRect(i, t.Left, t.Bottom() + 2, t.Width, 150);
  layout.TitleLeft = 336;
  layout.TitleWidth = 120;
}

bool TEffectXBase::ChannelModeDisplay(int32_t type, int32_t number, double value, std::string& text,
                                      int32_t modeParam) const {
  int32_t index = -1;
  double v = 0.0;
  if (!LookupControllerParam(type, number, value, index, v)) {
    text = "---";
    return true;
  }
  if (index != modeParam) return TSynthcardFX::GetParamDisplay(type, number, value, text);
  const double r = std::nearbyint(v);
  text = r == 0.0 ? "LeftRight" : (r == 1.0 ? "Left" : "");
  return true;
}
