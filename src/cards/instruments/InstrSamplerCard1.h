#pragma once
// TMirevalBase: "Zozizaz1", the rack's one-channel sampler instrument. It
// plays an instrument or preset of the sampler banks (instrument mode) or one
// bank sample (sample mode) the way a sound card's synthesizer plays one MIDI
// channel, through the effect chain and output stage of every instrument
// card; the "Mireval" card (Mireval.h) is this class with its own identity
// and bank file. A program change picks bank and program; the sampler window picks
// what to audition with SelectDirect and the master card plays it through
// ProcessDirect. The card computes its players' modulation record itself
// from its parameters and controllers.
//
// Threads: built, declared and rebuilt (voices) on the GUI thread. MIDI,
// controller changes and the block render run on the audio thread under the
// audio lock and allocate nothing; a voice-count or voice-kind change found
// there is rebuilt on the GUI thread. SelectDirect runs on the GUI thread
// holding the card's lock.

#include <cstdint>
#include <memory>
#include <string>

#include "cards/base/CardIdentity.h"
#include "cards/instruments/InstrSamplerCard1Params.h"
#include "cards/voices/SCSamplerBase.h"
#include "plugin/HostMessages.h"

class TDSPSamplerVoice1;

// The module name the rack builds the card from, and its display name.
constexpr const char* kSamplerCardModuleId = "INSTRSAMPLERCARD1.DLL";
constexpr const char* kSamplerCardName = "Zozizaz1";

// Voice kinds.
constexpr uint8_t kSamplerSampleVoices = 1;
constexpr uint8_t kSamplerInstrVoices = 2;
// The voice-kind event: data1 is the kind.
constexpr int16_t kVoiceKindEvent = 110;

namespace smpcard1 {

class TMirevalBase : public TSCSamplerBase {
 public:
  static constexpr TCardIdentity kIdentity{
      .Unit = "InstrSamplerCard1", .ClassName = "TMirevalBase", .Kind = TCardKind::Instrument,
      .DisplayName = kSamplerCardName,
      .Description = "Similar to a soundcard with SoundFont synth, but just one channel with more effects and options.",
      .HelpContext = 1273, .UniqueId = "SMPC", .ParamCount = kParamCount, .BankTuning = true};
  TMirevalBase();
  ~TMirevalBase() override;
  const char* ClassName() const override { return kIdentity.ClassName; }

  // ---- life and parameters (GUI thread) ----
  void PrepareInitialize() override;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void InitControllerMap(TParamCtrlMap& map) override;
  void UpdateDependentParams(int32_t program, int32_t version) override;
  std::string ParamValueText(int32_t index, double value) const override;
  // The "Cmd" selector's menu: one item, "Reset Modulator Offsets" (tag 1).
  struct TCmdItem {
    const char* Caption;
    int32_t Tag;
  };
  static TCmdItem CmdMenuItem() { return {"Reset Modulator Offsets", 1}; }
  void RunCmd(int32_t tag);
  // Editor panels: 2 the "Sampler" page, 3 the chain's output page, from 4
  // the chain's pages.
  static constexpr int32_t kSamplerPage = 2, kFirstChainPage = 4;

  // ---- voices ----
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t index) override;
  TDSPSamplerControl* VoiceSampler(int32_t i) override;

  // ---- selection ----
  void ReadProgramParams() override;
  void UpdateSelection();
  void ProgramApplied() override;
  // Auditions a bank sample (kind 1, program = the sample's index), an
  // instrument (kind 2, presets false) or a preset (kind 2, presets true)
  // of the bank numbered `bank`. From then on parameters and program changes
  // no longer change what the card plays. GUI thread, card lock held.
  void SelectDirect(uint8_t kind, int32_t bank, int32_t program, bool usePresets);
  // The sampler window's entry: SelectDirect under the card's lock, a pool
  // of another kind of voice made first with the lock free.
  void SetAuditionTarget(int32_t kind, int32_t bank, bool presets, int32_t index);
  // What a direct choice sets first: the voices' kind and how players look up.
  void TakeDirectKind(uint8_t kind, bool usePresets);

  // ---- audio thread ----
  void ProcessMidiEvent(const TSynthCardEventData& event) override;
  void ControllerChanged(int channel, int index) override;
  void RecomputeModulation(int32_t controller);
  void ProcessAudio() override;
  bool ProcessDirect() override;

  // ---- fields ----
  smpcard1::TModScales Scales;
  int32_t SamplerPanelIndex = -1;
  int32_t FilterTypeOverride = 0;
  // Parameter changes of bank, program and percussion re-read the selection
  // (cleared while the card writes those parameters itself).
  bool FollowBankParams = true;
  // Set by SelectDirect for the card's life.
  bool DirectSelection = false;
  // Instrument players look up presets (true) or instruments.
  bool UsePresets = true;
  bool SampleMode() const { return VoiceKind == kSamplerSampleVoices; }

 protected:
  // The "Sampler" page under the title, the chain's pages under it and the "Cmd" selector.
  void ArrangeEditor(TEffectEditorLayout& layout) override;

 private:
  TDSPSamplerVoice1* SamplerVoice(int32_t i) const;
  bool DirectIdle() const;
  void SetInterpolation(int32_t quality);
};

}  // namespace smpcard1

// The rack's built-in table makes the card through this (GUI thread).
std::unique_ptr<TDSPPLuginX> CreateSamplerCard();
