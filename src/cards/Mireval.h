#pragma once
// The "Mireval" card: a one-channel sampler card that plays its own bank file
// (or, without one, the program-wide engine's banks). TMirevalBase holds its
// bank, program and percussion choice, its voices and their render;
// TMireval adds the card's identity and starts in own bank mode.
//
// Threads: as the sampler card base. Notes and blocks run on the audio
// thread under the audio lock and allocate nothing.

#include <cstdint>
#include <memory>

#include "cards/MIDIMultiChannelSynth.h"
#include "cards/SCSamplerBase.h"

class TDSPPLuginX;

class TMirevalBase : public TSCSamplerBase {
 public:
  enum : int32_t { kBank = 10, kProgram, kPercussion, kVoices, kGain, kQuality, kParamCount };

  TMirevalBase();
  ~TMirevalBase() override;
  const char* ClassName() const override { return "TMirevalBase"; }

  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void ReadProgramParams() override;
  void ProgramApplied() override;
  std::unique_ptr<TQARNVoice> CreateVoice(int16_t index) override;
  TDSPSamplerControl* VoiceSampler(int32_t i) override;
  void StartVoice(TVoiceNoteStart& note) override;
  void ProcessAudio() override;
  void SetRateContext(TDSPRateContext* given) override;

  double Gain = 1.0;
};

class TMireval : public TMirevalBase {
 public:
  TMireval();
  ~TMireval() override;
  const char* ClassName() const override { return "TMireval"; }
  void Initialize() override { TMirevalBase::Initialize(); }
};

// The factory the rack's built-in card table calls.
std::unique_ptr<TDSPPLuginX> CreateMirevalCard(TDSPRateContext* context);
