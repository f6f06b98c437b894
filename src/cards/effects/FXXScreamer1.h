#pragma once
// "ScreamFilter" ("Scream1"): a resonant recursive filter over the
// channel's last four outputs in a longer expression, held to full scale. Its editor is one page of knobs.

#include <memory>

#include "cards/base/SynthcardEffectBase1.h"

namespace FXXScreamer1 {

class TFXXScreamer1 : public TIdentifiedCard<TFXXScreamer1, TSynthcardFX> {
 public:
  static constexpr int32_t kParamCount = 16;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXXScreamer1", .ClassName = "FXXScreamer1.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "ScreamFilter", .SecondName = "Scream1",
      .Description = "Adds a resonant scream to a signal . Useful for distortion effects .",
      .HelpContext = 1046, .ParamCount = kParamCount, .EditorWidth = 467, .EditorHeight = 100, .Family = TEffectFamily::Filter, .GainEffect = true};
  static constexpr int32_t kDry = 10, kWet = 11, kFirstWeight = 12;
  // The loop's bound. At the default weights the loop runs away, so its level
  // is this bound times the wet level: held at full scale, the scream clips
  // like a drive instead of sitting 50 dB above it. Below the bound nothing changes.
  static constexpr double kWindow = 1.0;
  // Within the full-scale bound the loop is held to kHeadroom times the
  // input's recent peak (a follower falling by kReleaseMs), so the scream
  // fades with the notes instead of holding full scale over their tails.
  static constexpr double kHeadroom = 2.0, kReleaseMs = 50.0;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void ProcessAudio() override;

  // n interleaved samples: a slice of exact zeros clears the history.
  void ProcessSlice(const double* in, double* out, int32_t n);

  double C[4] = {};
  double Y[4][2] = {};  // [k][channel]: the (k+1)-th most recent output
  double Peak[2] = {};  // the input's followed peak per channel
};

}  // namespace FXXScreamer1
