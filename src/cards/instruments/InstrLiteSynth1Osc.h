#pragma once
// "RAruvu": a light polyphonic one-oscillator subtractive card. It keeps
// twelve voice records of its own (oscillator, diatonic tuner, ADSR, filter,
// shaper each) instead of the pool's voices, renders each record a block at
// a time and sums them in mono into both channels. Times are stored in
// timecents; "Voices" picks how many of the twelve records play.
//
// Threads: records are built with the card (GUI thread); note on and off and
// the render run on the audio thread under the audio lock and allocate
// nothing. A filter-type change that arrives there is posted to the GUI
// thread, which builds the filters and swaps them in under the lock.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "cards/base/CardIdentity.h"
#include "plugin/CardEditorPages.h"
#include "cards/voices/SynthLayerCard.h"
#include "dsp/DSPShaper.h"
#include "dsp/DSPTune.h"
#include "dsp/MultiModeFilter.h"
#include "dsp/envelopes/DSPEnvelopes.h"
#include "dsp/oscillators/DSPOscillator.h"
#include "engine/AudioLock.h"

namespace InstrLiteSynth1Osc {

struct TLiteVoiceRecord {
  TLiteVoiceRecord();
  int32_t VoiceState = 2;  // 0 sounding, 1 released, 2 free
  int32_t VoiceAge = 0;
  double VelocityGain = 0;
  int32_t Note = 48;
  double GlideStart = 48.0;
  double CurrentPitch = 48.0;
  int16_t VoiceIndex = 0;
  int32_t ReleaseAge = 0;
  TDSPOscillator Osc1;
  TDSPDiatonicTune1 Osc1Tune;
  TDSPADSR Env1;
  TDSPMultiFilter Filter1;
  TDSPMultiShaper1 Shaper;
  int32_t ControlCounter = -1;
};

class TInstrLiteSynth1Osc : public TIdentifiedCard<TInstrLiteSynth1Osc, TSynthLayerCard>,
                             public TEffectEditorSource {
 public:
  static constexpr int32_t kRecords = 12;
  static constexpr TCardIdentity kIdentity{
      .Unit = "InstrLiteSynth1Osc", .ClassName = "InstrLiteSynth1Osc.TSynthCardInstrument",
      .Kind = TCardKind::Instrument, .DisplayName = "RAruvu",
      .Description = "Subtractive Synthesis Synthesizer - less parameters than other synths but faster .",
      .HelpContext = 1319, .UniqueId = "BsYn", .ParamCount = 41};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TInstrLiteSynth1Osc();
  ~TInstrLiteSynth1Osc() override;

  void DeclareParams() override;
  // The editor: the parameters on switched pages.
  static std::vector<TParamPage> EditorPages();
  TEffectEditorLayout BuildEditorLayout() override;
  void CtrlChanged(int32_t index) override;
  void PlayStateChanged() override;
  void SetRateContext(TDSPRateContext* given) override;
  // The card keeps no pool voices.
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t) override { return nullptr; }
  void NoteOn(const TSynthCardEventData& event) override;
  void NoteOff(const TSynthCardEventData& event) override;
  void KillAllVoices() override;
  void ProcessAudio() override;
  // A record may sound through a silent block: no sleep while one is busy.
  bool MaySleep() const override;

  std::array<TLiteVoiceRecord, kRecords> VoiceRecords;
  TLiteVoiceRecord* LastVoice = nullptr;
  // Records in use, 1..12.
  int32_t VoicePoolSize = 4;
  int32_t ActiveVoiceCount = 0;
  int32_t LongestVoice = 0;
  int8_t KeySignature = 0;
  bool FirstNoteEnvelope = false;
  double PitchAttackStart = 0, PitchAttackEnd = 0, PitchAttackSamples = 0, PitchAttackStep = 0;
  double PitchReleaseEnd = 0, PitchReleaseSamples = 0, PitchReleaseStep = 0;
  double PitchEnvAmount = 0, Osc1Pitch = 0, LiteCutoff = 0;
  float CardGain = 1.0f;

 private:
  void LiteVoiceControl(TLiteVoiceRecord& r);
  void ApplyTuning();
  void ApplyFilterType();
  void OnFilterTypePost(const TPostBackRecord* record);
  std::vector<double> WorkBuffer, EnvBuffer;
  std::atomic<bool> FilterPostQueued_{false};
};

}  // namespace InstrLiteSynth1Osc
