#pragma once
// "ZEviva2": a simple polyphonic card of fourteen voice records of its own.
// Each record plays three oscillator groups (a main oscillator and two
// detunable boosts each, with a level, a pan and a sine vibrato) under one
// linear ADSR; the voices are summed, then pass an optional waveshaping
// stage ("Compression") and two optional output filters.
//
// Kept as stored programs were voiced: the envelope counts once per group
// pass, three counts per output frame, so its times run three times fast and
// the groups hear different levels.
//
// Threads: records are built with the card (GUI thread); note on and off and
// the render run on the audio thread under the audio lock and allocate
// nothing. An output filter-type change that arrives there is posted to the
// GUI thread, which builds the filters and swaps them in under the lock.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "cards/base/CardIdentity.h"
#include "plugin/CardEditorPages.h"
#include "cards/voices/VoicePoolCardBase.h"
#include "dsp/MultiModeFilter.h"
#include "dsp/oscillators/DSPOscillator.h"
#include "engine/AudioLock.h"

namespace INSTRZEviva2 {

struct TZEviva2Voice {
  TZEviva2Voice();
  int32_t VoiceState = 2;  // 0 sounding, 1 released, 2 free
  int32_t EnvCounter = 0;
  std::array<double, 3> ModPhase{};
  int32_t Note = 0;
  double EnvLevel = 0, ReleaseStart = 0;
  double VelocityGain = 1;  // velocity / 127: the card had no velocity of its own
  std::array<TDSPOscillator, 3> MainOsc, Boost1Osc, Boost2Osc;
  std::array<int32_t, 3> ControlCounter{-1, -1, -1};  // of each group's main oscillator
};

class TINSTRZEviva2 : public TIdentifiedCard<TINSTRZEviva2, TVoicePoolCardBase>,
                             public TEffectEditorSource {
 public:
  static constexpr int32_t kRecords = 14;
  static constexpr TCardIdentity kIdentity{
      .Unit = "INSTRZEviva2", .ClassName = "INSTRZEviva2.TSynthCardInstrument", .Kind = TCardKind::Instrument,
      .DisplayName = "ZEviva2", .Description = "HSYNTH - Simple subtractive synthesis", .Version = 2,
      .HelpContext = 1236, .UniqueId = "HsYn", .ParamCount = 74};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TINSTRZEviva2();
  ~TINSTRZEviva2() override;

  void DeclareParams() override;
  // The editor: the parameters on switched pages.
  static std::vector<TParamPage> EditorPages();
  TEffectEditorLayout BuildEditorLayout() override;
  void CtrlChanged(int32_t index) override;
  void SetRateContext(TDSPRateContext* given) override;
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t) override { return nullptr; }
  void NoteOn(const TSynthCardEventData& event) override;
  void NoteOff(const TSynthCardEventData& event) override;
  void KillAllVoices() override;
  void ProcessAudio() override;
  bool MaySleep() const override;

  float AttackStep = 1, DecayStep = 1, ReleaseStep = 1, EnvSustain = 0;
  int32_t AttackSamples = 1, ReleaseSamples = 1, DecaySamples = 1;
  double ModIncrement = 0, ModValue = 0, FineTune = 0, TuneTotal = 0, OutGain = 0;
  std::array<TZEviva2Voice, kRecords> VoiceRecords;
  TDSPMultiFilter FilterAL, FilterBL, FilterAR, FilterBR;
  // Pan gains of groups 1..3.
  std::array<double, 3> PanLeft{}, PanRight{};
  int32_t VoicePoolSize = 4;
  int32_t ActiveVoiceCount = 0;
  int32_t LongestVoice = 0;

 private:
  void Control(TZEviva2Voice& r, int32_t group);
  void Free(TZEviva2Voice& r);
  void ApplyFilterTypes(uint32_t which);
  void OnFilterTypePost(const TPostBackRecord* record);
  std::atomic<uint32_t> PendingFilterTypes_{0};
  std::atomic<bool> FilterPostQueued_{false};
};

}  // namespace INSTRZEviva2
