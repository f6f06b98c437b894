#pragma once
// "Wuxen3": the four-operator FM card. A table-sine carrier and three
// table-sine modulators per voice, each modulator with its own envelope; a
// 4 x 4 routing matrix lets the Algo modes feed any operator into any other.
// The "Cmd" menu resets and randomizes the operators and their envelopes.
//
// Threads: as TMonoSynthModBase; the menu is built and run on the GUI thread.

#include <cstdint>
#include <memory>
#include <string>

#include "base/MenuModel.h"
#include "cards/base/CardIdentity.h"
#include "cards/voices/MonoSynthVEBase.h"

namespace Wuxen3 {

// The names of the FM modes 0..11 ("Fixed1+" .. "Algo3*"); empty for any other.
std::string ModeName(int32_t mode);

class TWuxen3 : public TIdentifiedCard<TWuxen3, TMonoSynthVEBase> {
 public:
  enum : int32_t {
    kModEnvToModFM = 61, kModLfoToModFM, kVolEnvToModFM, kMasterModFM, kFMMode, kCarrierCoarse, kCarrierFine,
    kCarrierAmp, kCToC, kUndeclared = 94, kParamCount = 133
  };
  static constexpr TEnvContGroup kEnvCont{125, 126, 127, 128, 129, 130, 131, 132};
  // The commands of the "Cmd" menu by their tags.
  enum TCommand : int32_t {
    kResetModulators, kResetEnvelopes, kResetAlgorithm, kRandomAlgorithmCoarse, kRandomAlgorithmFine,
    kAlterAlgorithm, kRandomModulatorsFine, kFullRandom1, kFullRandom2, kRandomEnvelopes, kFullRandomLogical,
    kRandomTuningLogical
  };
  static constexpr TCardIdentity kIdentity{
      .Unit = "Wuxen3", .ClassName = "Wuxen3.TWuxen3", .Kind = TCardKind::Instrument, .DisplayName = "Wuxen3",
      .Description = "Small FM synth", .HelpContext = 4130, .UniqueId = "Wux3", .ParamCount = kParamCount,
      .EditorWidth = 670, .EditorHeight = 514};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);

  // Operator k: 0 the carrier, 1-3 the modulators.
  static int32_t CoarseParam(int32_t k) { return k == 0 ? kCarrierCoarse : 73 + 7 * (k - 1); }
  static int32_t FineParam(int32_t k) { return CoarseParam(k) + 1; }
  static int32_t LevelParam(int32_t k) { return CoarseParam(k) + 2; }
  // The routing cell from operator source into operator dest.
  static int32_t RouteParam(int32_t source, int32_t dest) { return (dest == 0 ? kCToC : 76 + 7 * (dest - 1)) + source; }
  // The first of modulator m's (1-3) ten envelope settings.
  static int32_t EnvParam(int32_t m) { return 95 + 10 * (m - 1); }
  enum : int32_t { kEnvCurve, kEnvDelay, kEnvAttack, kEnvHold, kEnvDecay, kEnvSustain, kEnvRelease, kEnvSpeed,
                   kEnvToModFM, kEnvToPitch };

  TWuxen3();
  void CreatePages(TEffectEditorLayout& layout) override;
  void ArrangePages(TEffectEditorLayout& layout) override;
  void DeclareParams() override;
  void InitControllerMap(TParamCtrlMap& map) override;
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t index) override;
  void CtrlChanged(int32_t index) override;
  bool GetParamDisplay(int32_t type, int32_t number, double value, std::string& text) const override;
  void ProcessAudio() override;
  void UpdateDependentParams(int32_t program, int32_t version) override;
  void ApplyRandomProfile(TRandomProfile& profile) override;

  TMenuModel BuildCommandMenu();
  void RunCommand(TCommand command);

  double CarrierTuning = 0.0, EnvToFM = 0.0, LfoToFM = 0.0, VolEnvToFM = 0.0, MasterFM = 1.0;
  double ModTuning[3] = {0, 0, 0};
  int32_t OpPages[4] = {-1, -1, -1, -1};
};

}  // namespace Wuxen3
