#pragma once
// TInstrSoundIn1: brings the sound card's input into the rack. Each block it
// asks the rack for one input port of the audio driver (or the sum of all),
// scales it by its gain and offers it on its output, from where it can be
// wired to the master or to effects. It takes no audio from other cards.
//
// Threads: made, wired and destroyed on the GUI thread; Process runs on the
// audio thread under the rack's audio lock and allocates nothing (the
// scratch buffer is sized by SetRateContext); CtrlChanged only stores the gain.

#include <memory>
#include <string>
#include <vector>

#include "cards/base/CardIdentity.h"
#include "plugin/CardEditorLayout.h"
#include "plugin/DSPPluginX.h"

// The names the rack's catalogue shows.
constexpr const char* kSoundInCardName = "SoundIn";
constexpr const char* kSoundInCardHint = "Audio input router";
constexpr const char* kSoundInModuleName = "InstrSoundIn1";

class TInstrSoundIn1 : public TDSPPLuginX, public TEffectEditorSource {
 public:
  static constexpr int32_t kGain = 10, kPort = 11, kParamCount = 12;
  static constexpr int32_t kSoundInPage = 2;  // the "Sound-In" panel after the card's main panel

  static constexpr TCardIdentity kIdentity{
      .Unit = kSoundInModuleName, .ClassName = "TSoundInCard", .Kind = TCardKind::Host,
      .DisplayName = kSoundInCardName,
      .Description = "Sound in from soundcard/s. Plug this into the master, then turn audio input on. The input from "
                     "the soundcard(ie line in), will play through the synth. Try playing a guitar or mic through it.",
      .UniqueId = "SniD", .ParamCount = kParamCount};

  TInstrSoundIn1();
  const char* ClassName() const override { return kIdentity.ClassName; }

  void DeclareParams() override;
  // The "Sound-In" panel under the title panel, the title at the right.
  TEffectEditorLayout BuildEditorLayout() override;
  void CtrlChanged(int32_t index) override;
  void SetRateContext(TDSPRateContext* given) override;
  // Empties the MIDI queue, reads and scales the input when active, applies
  // volume and pan. Sounds in every active block, silent input included.
  bool Process() override;
  void ProcessAudio() override;
  // The value text of a parameter: for "Port" the driver's input port name.
  std::string ParamText(int32_t index, double value) const;

  double InputGain = 1.0;  // linear

 private:
  std::vector<float> Scratch_;  // 2B interleaved input values
};

// The rack's built-in table makes the card through this; the rack then
// links and initialises it like any card (GUI thread).
std::unique_ptr<TDSPPLuginX> CreateInstrSoundIn1Card();
