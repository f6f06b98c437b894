#pragma once
// The sampler frameworks on the synthesizer layer: each voice plays sampler
// players (a preset or one sample of the banks) in place of oscillators,
// through the layer's filters, shaper, envelopes, LFOs, modulation and step
// sequencers, with the arpeggiator and one 64-step sequencer. The plan is the
// two-model framework's (InstrXSeries.h): per-oscillator amount, pan, tuner,
// envelope and LFO gains, pitch attack and release, key scaling; here each
// oscillator also has its bank, patch and percussion selection.
//
// `TSamplerPlugin2` has two players per voice and keeps its layer kinds and
// own parameters at fixed indices (stored programs hold them).
// `TSCSamplerCard2Base` has one player; its layout is our own (the six
// selection indices 17, 32, 33, 636, 637 and 681 are fixed, the rest follows
// the two-player layout) and provisional.
//
// A program change under the card's switch selects bank and patch of
// oscillator 1 on the audio thread; the host notification and the control
// refreshes that follow are posted to the GUI thread.
//
// Threads: as the layer and TSCSamplerBase. Voices and their players are made
// in the pool rebuild on the GUI thread; parameter changes under the audio
// lock; rendering on the audio thread without allocation.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "cards/voices/SamplerCardVoices.h"
#include "cards/voices/SCSamplerBase.h"
#include "cards/voices/XSPOscLevels.h"
#include "cards/voices/XSPVoice.h"
#include "plugin/HostMessages.h"

namespace samplerx {

// A sampler voice with the layer's per-voice state.
template <class TBase>
class TXSPSamplerVoice : public TBase, public xsp::TXSPVoiceState {
 public:
  void NoteOn(TVoiceNoteStart& note) override {
    TBase::NoteOn(note);
    xsp::TXSPVoiceState::StartNote(note, this->Velocity);
  }
  void NoteOff() override {
    TBase::NoteOff();
    for (auto& e : OscEnv) e.Release();
  }
  void SetRateContext(TDSPRateContext* given) override {
    TBase::SetRateContext(given);
    xsp::TXSPVoiceState::SetRateContext(this->Context);
    ControlCounter = -1;
  }
  TDSPDiatonicTune1& Tuner(int32_t n) { return this->Slots[static_cast<size_t>(n)].Tune; }
};
using TInstrVoice2 = TXSPSamplerVoice<TDSPSamplerInstrVoice2>;
using TInstrVoice1 = TXSPSamplerVoice<TDSPSamplerInstrVoice1>;
using TSampleVoice1 = TXSPSamplerVoice<TDSPSamplerSampleVoice1>;

// Where a framework keeps its own parameters, per oscillator (-1: none).
struct TLayout {
  int32_t Oscs, ParamCount, Interp, UseEnv, NeverEnv;
  std::array<int32_t, 2> Bank, Patch, Perc, Amount, Pan, Tune, Fine, Diatonic, Env1Gain, Env2Gain;
  std::array<std::array<int32_t, 3>, 2> AmpLfo, PitchLfo;
  std::array<std::array<int32_t, 2>, 2> PitchEnv;
  std::array<int32_t, 2> AttackStart, AttackEnd, AttackTime, ReleaseEnd, ReleaseTime, Scale, Root, VModX;
};

constexpr TLayout kTwoPlayerLayout{2,          1616,       17,         668,        669,        {18, 19},
                                   {32, 53},   {713, 714}, {30, 51},   {31, 52},   {33, 54},   {34, 55},
                                   {35, 56},   {36, 57},   {37, 58},   {{{38, 49, 50}, {59, 60, 61}}},
                                   {{{99, 100, 101}, {104, 105, 106}}},  {{{102, 103}, {107, 108}}},
                                   {109, 114}, {110, 115}, {111, 116}, {112, 117}, {113, 118}, {124, 126},
                                   {125, 127}, {728, 729}};
// Provisional: oscillator 1's tune takes 18, freed by the bank at 32.
constexpr TLayout kOnePlayerLayout{1,          1616,       17,         636,        637,        {32, -1},
                                   {33, -1},   {681, -1},  {30, -1},   {31, -1},   {18, -1},   {34, -1},
                                   {35, -1},   {36, -1},   {37, -1},   {{{38, 49, 50}, {-1, -1, -1}}},
                                   {{{99, 100, 101}, {-1, -1, -1}}},     {{{102, 103}, {-1, -1}}},
                                   {109, -1},  {110, -1},  {111, -1},  {112, -1},  {113, -1},  {124, -1},
                                   {125, -1},  {728, -1}};

// Oscillator 2 plays while its gain is above this.
constexpr double kPlayer2Floor = 0.01;
constexpr int32_t kPostProgramParamSet = 182041;

class TSamplerCore : public TSCSamplerBase {
 public:
  explicit TSamplerCore(const TLayout& layout);
  ~TSamplerCore() override;

  const TLayout& Layout() const { return L; }
  static bool RendersPlayer2(double gain) { return gain > kPlayer2Floor || gain < -kPlayer2Floor; }
  // The note a player gets for a scaled pitch and a pitch-LFO amount in the
  // "PM METHOD" form (1: semitones, else 164 Hz per unit), held to low..high;
  // a sum at or below 0 Hz counts as 1 Hz.
  static double PlayerNote(double scaled, double amount, int32_t method, double low, double high);

  // ---- layout and declarations ----
  void AssignParamIndices() override;
  void DeclareParams() override;
  void UpdateDependentParams(int32_t program, int32_t version) override;

  // ---- parameter changes: the layer's kinds, then the framework's own ----
  void CtrlChanged(int32_t index) override;
  void SetRateContext(TDSPRateContext* given) override;
  void PlayStateChanged() override;
  void TempoChanged() override;
  void RefreshAllParams() override;

  // ---- selection ----
  void ProcessMidiEvent(const TSynthCardEventData& event) override;
  bool AcceptsProgramChange() const override { return !ProgramChangeToPresets; }
  void ReadProgramParams() override;
  void RefreshBank() override;
  void ApplyProgram() override;
  void ProgramApplied() override;
  void PassToSamplers(float fraction) override;
  void SetCardEngine(TSamplerEngine* engine) override;
  void RefreshOscProgram(int32_t n);
  TDSPSamplerControl* VoiceSampler(int32_t i) override { return VoicePlayer(i, 1); }
  TDSPSamplerControl* VoicePlayer(int32_t i, int32_t n) const;
  std::string ParamValueText(int32_t index, double value) const override;

  // ---- voices and render ----
  void ProcessAudio() override;
  void UpdateVoice(TDSPSynthVoice& voice);

  // ---- editor data ----
  TEffectEditorLayout BuildEditorLayout() override;
  void CreateSPGUIBackground() override;
  void BuildSPGuiControls() override;

  // What each oscillator plays (bank, patch, percussion) and its changed mark.
  struct TSelection {
    int32_t Bank = 0, Patch = 0;
    bool Percussion = false, Changed = true;
  };
  std::array<TSelection, 2> Selection;
  std::array<xsp::TOscSettings, 2> Osc;
  std::array<double, 2> AmpOut{}, RightWeight{0.5, 0.5};
  bool Osc2On = true;
  // Off while a program change sets the selection parameters itself.
  bool RefreshSwitch = true;
  bool InstrEnvelopesOff = false;
  // The players' gain into the voice (before the output ceiling).
  double PlayerGain = 1.0;
  int8_t KeySignature = 0;
  // The note each player was last given (tests read it).
  std::array<double, 2> LastNote{60.0, 60.0};
  int32_t OldestVoice = 0;

 protected:
  const TLayout L;
  // The voice class of the card (made on the GUI thread).
  virtual std::unique_ptr<TDSPSynthVoice> MakeVoice() = 0;
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t index) override;
  xsp::TXSPVoiceState* XspState(TVoiceBase& voice) override;
  // Both players of every voice.
  std::vector<TDSPSamplerControl*> Samplers() override;
  // The tuner of oscillator n of a voice (null when the voice has none).
  static TDSPDiatonicTune1* Tuner(TDSPSynthVoice& v, int32_t n);
  void ApplyTuner(int32_t n);
  void ApplyEnvelopeSwitch();
  bool PlaceOscControls(int32_t n) const { return n < L.Oscs; }
  // Whether the two instrument-envelope switches get controls.
  bool ShowEnvelopeSwitches = true;
  // Off: the voice envelopes open to full level whatever the velocity, which
  // the voice's amplitude curve then applies once (the envelopes enter the
  // render twice, as the players' gain and as the amplitude envelope).
  bool EnvelopesFollowVelocity = true;

 private:
  void OnNotifyPost(const TPostBackRecord* record);
  double LowNote = -36.0, HighNote = 135.0;
};

}  // namespace samplerx

namespace InstrSampler22osc {
// The two-player framework: its cards supply identity and voices.
class TSamplerPlugin2 : public samplerx::TSamplerCore {
 public:
  TSamplerPlugin2();
  const char* ClassName() const override { return "InstrSampler22osc.TSamplerPlugin2"; }

 protected:
  std::unique_ptr<TDSPSynthVoice> MakeVoice() override { return std::make_unique<samplerx::TInstrVoice2>(); }
};
}  // namespace InstrSampler22osc

namespace InstrSampler21Osc {
// The one-player card base (provisional layout, see above).
class TSCSamplerCard2Base : public samplerx::TSamplerCore {
 public:
  TSCSamplerCard2Base();
  const char* ClassName() const override { return "InstrSampler21Osc.TSCSamplerCard2Base"; }

 protected:
  std::unique_ptr<TDSPSynthVoice> MakeVoice() override { return std::make_unique<samplerx::TInstrVoice1>(); }
};
}  // namespace InstrSampler21Osc
