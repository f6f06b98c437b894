#pragma once
// The "Mireval" card: the one-channel sampler card (smpcard1::TMirevalBase,
// "Zozizaz1") with its own bank file. It starts in own bank mode with no own
// bank, so it plays the program-wide engine's banks until a bank file is
// loaded through its menu or restored from a saved program; otherwise it
// behaves as its base.
//
// Threads: as its base.

#include <memory>

#include "cards/instruments/InstrSamplerCard1.h"

class TDSPPLuginX;

class TMireval : public smpcard1::TMirevalBase {
 public:
  static constexpr TCardIdentity kIdentity{
      .Unit = "InstrSamplerMireval", .ClassName = "TMireval", .Kind = TCardKind::Instrument,
      .DisplayName = "Mireval V 1.02", .SecondName = "Mireval",
      .Description = "Sampler Synthesizer. Plays Zarvo Samplerbanks and Soundfont Instruments.",
      .HelpContext = 4109, .UniqueId = "Mrvl", .ParamCount = smpcard1::kParamCount, .NeedsBank = true, .BankTuning = true};
  // Made, initialised at the rack's rate and its voices built.
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TMireval();
  ~TMireval() override;
  const char* ClassName() const override { return kIdentity.ClassName; }
  void Initialize() override { TMirevalBase::Initialize(); }
};

// The factory the rack's built-in card table calls.
std::unique_ptr<TDSPPLuginX> CreateMirevalCard(TDSPRateContext* context);
