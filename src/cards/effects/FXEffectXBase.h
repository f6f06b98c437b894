#pragma once
// TEffectXBase: the effect base that wraps one stereo effect block. The card
// makes the block and hands it over; the base owns it, gives it the card's
// rate context and the song tempo, and runs it from the card's input to its
// output one millisecond slice at a time, so blocks of several milliseconds
// sound like 1-ms blocks. A wrapped block stops running 375 counts after its
// output fell below -90 dBFS (the silence rule below), on top of the Timeout.
//
// Threads as TSynthcardFX: the block is configured on the GUI thread (its
// buffers follow the rate context there) and runs on the audio thread.

#include <cstdint>
#include <memory>
#include <string>

#include "base/NumberHelpers.h"
#include "cards/base/SynthcardEffectBase1.h"
#include "dsp/effects/StereoEffect.h"
#include "plugin/TailFloor.h"

class TEffectXBase : public TSynthcardFX {
 public:
  // The count at which the wrapped block stops running.
  static constexpr int32_t kSilenceLimit = 375;
  // Output above this keeps the block running: the tail floor, so a tail
  // fades out instead of being cut while still audible.
  static constexpr double kAudibleLevel = kTailFloor;
  static constexpr int32_t kPanel = 2;

  TEffectXBase();
  ~TEffectXBase() override;
  const char* ClassName() const override { return "TEffectXBase"; }

  // The card base's, then the context (shared) and the tempo to the block.
  void SetRateContext(TDSPRateContext* given) override;
  void TempoChanged() override;
  // Each whole millisecond slice of the block through the wrapped block while
  // the silence counter is below the limit; output under the floor everywhere
  // (or not run) is cleared, output above it sets the counter to 0; then
  // the counter grows by one.
  void ProcessAudio() override;

  TDSPStereoEffect* Effect() const { return Effect_.get(); }

 protected:
  // The card's block: shares the card's context and gets its split buffers.
  void AdoptEffect(std::unique_ptr<TDSPStereoEffect> effect);
  void ArrangeEditor(TEffectEditorLayout& layout) override;
  // "---" for a controller no parameter answers; the channel mode's names
  // ("LeftRight", "Left", nothing for 2..7) for modeParam; the frame's texts else.
  bool ChannelModeDisplay(int32_t type, int32_t number, double value, std::string& text, int32_t modeParam) const;
  // Rounded switches and fader gains of the cards' parameters.
  bool On(int32_t index) { return GetParamInt(index) == 1; }
  double Fader(int32_t index) { return FaderToGain(GetParamValue(index) * 0.001); }
  float SongTempo() const { return Tempo > 0 ? static_cast<float>(Tempo) : 120.0f; }

 private:
  std::unique_ptr<TDSPStereoEffect> Effect_;
};
