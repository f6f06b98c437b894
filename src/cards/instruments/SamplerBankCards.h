#pragma once
// The sampler cards on the sampler frameworks (InstrSampler2.h): "Jorvex2"
// (two presets per note, its own bank file), "Sampler2" (one preset of the
// project's banks) and "WaveSynth" (one sample of a bank). Each adds only its
// identity, its voices and a few settings to its base.
//
// Threads: as their bases.

#include <memory>
#include <string>

#include "cards/base/CardIdentity.h"
#include "cards/instruments/InstrSampler2.h"
#include "sampler/SamplerBank.h"

class TDSPPLuginX;

// Starts in own bank mode with no own bank: it plays the program-wide
// engine's banks until a bank file is loaded through its menu or restored
// from a saved program ("JrVx" block).
class TJorvex2 : public TIdentifiedCard<TJorvex2, InstrSampler22osc::TSamplerPlugin2> {
 public:
  static constexpr TCardIdentity kIdentity{
      .Unit = "InstrSamplerJorvex2", .ClassName = "TJorvex2", .Kind = TCardKind::Instrument,
      .DisplayName = "Jorvex2 V 1.02", .SecondName = "Jorvex2",
      .Description = "Double oscillator Samplerbank synth. Load a Samplerbank or make your own with the Zarvo "
                     "sampler.",
      .HelpContext = 4108, .UniqueId = "Jrv2", .ParamCount = 1616, .EditorWidth = 800, .EditorHeight = 591, .NeedsBank = true, .BankTuning = true};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TJorvex2();
  void Initialize() override { TSamplerPlugin2::Initialize(); }
};
std::unique_ptr<TDSPPLuginX> CreateJorvex2Card(TDSPRateContext* context);

namespace InstrSampler21Instr {
class TInstrSampler21Instr : public TIdentifiedCard<TInstrSampler21Instr, InstrSampler21Osc::TSCSamplerCard2Base> {
 public:
  static constexpr TCardIdentity kIdentity{
      .Unit = "InstrSampler21Instr", .ClassName = "InstrSampler21Instr.TSynthCardInstrument",
      .Kind = TCardKind::Instrument, .DisplayName = "Sampler2",
      .Description = "Uses an instrument from the Sampler as an oscillator, with adjustable Filter, LFO and Envelope "
                     "controls.",
      .HelpContext = 4100, .UniqueId = "SmP2", .ParamCount = 1616, .EditorWidth = 800, .EditorHeight = 591, .BankTuning = true};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TInstrSampler21Instr();
};
}  // namespace InstrSampler21Instr
std::unique_ptr<TDSPPLuginX> CreateSampler2Card(TDSPRateContext* context);

namespace InstrSampler21Sample {
class TInstrSampler21Sample : public TIdentifiedCard<TInstrSampler21Sample, InstrSampler21Osc::TSCSamplerCard2Base> {
 public:
  static constexpr TCardIdentity kIdentity{
      .Unit = "InstrSampler21Sample", .ClassName = "InstrSampler21Sample.TSynthCardInstrument",
      .Kind = TCardKind::Instrument, .DisplayName = "WaveSynth",
      .Description = "Uses a sample from a bank loaded in the sampler as an oscillator, then adds adjustable Filter, "
                     "LFO and Envelope controls.",
      .Version = 1, .HelpContext = 1279, .UniqueId = "SmPW", .ParamCount = 1616, .EditorWidth = 800,
      .EditorHeight = 591, .BankTuning = true};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TInstrSampler21Sample();
  // Parameter 33 picks a sample of the bank; -1 (a new card's) the card's own wave.
  void DeclareParams() override;
  std::string ParamValueText(int32_t index, double value) const override;
  // A program stored without the program-change switch had it on.
  int64_t LoadPluginChunk(TStream& stream) override;

  // The card's own wave: a looped tone of eight harmonics at middle C, so a
  // new card plays a pitched, sustained note whatever the banks hold.
  TSBSample OwnWave;

 protected:
  std::unique_ptr<TDSPSynthVoice> MakeVoice() override;
};
}  // namespace InstrSampler21Sample
std::unique_ptr<TDSPPLuginX> CreateWaveSynthCard(TDSPRateContext* context);
