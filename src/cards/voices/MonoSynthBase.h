#pragma once
// TMonoSynthBase and TMonoSynthModBase: the bases of the mono-synth card
// family (the one-oscillator, organ, plucked-string and FM cards). They own
// parameters 10-53 (gain, tuning, legato, voices, glide, bend range, key and
// velocity scaling; the modulation envelope; the modulation LFO; the voice
// filter; the drives around it), the editor pages "Main", "Modulation
// Envelope", "Modulation LFO", "Overdrive" and "Filter" as layout data, and
// the per-voice stages every card of the family runs: UpdateModEnvelope
// (pitch, modulation values and filter cutoff of one voice for one block)
// and OutputFirstVoice/OutputNextVoice (drive, filter, drive, volume
// envelope and the ramped voice gain into the card's work buffers).
//
// A card derives, creates TDSPMonoSynthVoice descendants and renders them:
//   for each sounding voice: UpdateModEnvelope(v); fill a block from
//   VoicePitch/ModEnvValue/LFOValue; OutputFirstVoice or OutputNextVoice.
//
// Threads: declared and laid out on the GUI thread. Parameter changes run on
// the thread that makes them, under the audio lock; the render runs on the
// audio thread under the audio lock and neither allocates nor waits: a
// control refresh it asks for is only posted (RefreshParamControls).

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/MenuModel.h"
#include "cards/base/SynthcardEffectBase1.h"
#include "cards/voices/DSPMonoSynthVoice.h"
#include "cards/voices/VoicePoolCardBase.h"
#include "plugin/ParamRandomizers.h"
#include "plugin/ParamRow.h"

// The family's parameters 10-53.
enum TMonoSynthParam : int32_t {
  kMsGain = 10, kMsTuneCoarse, kMsTuneFine, kMsLegato, kMsNumVoices, kMsGlideTime, kMsBendRange, kMsKeyVol,
  kMsKeySpd, kMsVelSpd,
  kMsModEnvDelay = 20, kMsModEnvAttack, kMsModEnvHold, kMsModEnvDecay, kMsModEnvSustain, kMsModEnvRelease,
  kMsModEnvSpeed, kMsModEnvCurve, kMsModEnvToPitch, kMsModEnvToCutoff, kMsModEnvToCutoffRange,
  kMsModEnvToPitchRange,
  kMsLfoDelay = 32, kMsLfoWave, kMsLfoNNRst, kMsLfoFrq, kMsLfoAmp, kMsLfoAbs, kMsLfoToPitch, kMsLfoToCutoff,
  kMsLfoToVolume, kMsLfoToCutoffRange, kMsLfoToPitchRange,
  kMsFilterType = 43, kMsCutoff, kMsCutoffFine, kMsQ, kMsBandwidth,
  kMsDistPre = 48, kMsPreDrive, kMsDistPost, kMsPostDrive, kMsClip, kMsClipScale,
  kMsFirstCardParam = 54,
};

// The curve names of the family's envelope curve parameters.
std::string EnvCurveName(int32_t curve);
// The family's drive shapes: 0 off, 1 soft (tanh), 2 hard clip, 3 fold.
std::string DriveModeName(int32_t mode);
double DriveSample(int32_t mode, double x);
// The voice gain at the end of a block that started at last and aims at
// target: a change under 0.001 is taken at once as a constant (constant set),
// under 0.01 in full, up to 0.8 as last + diff x (1 - |diff|), beyond by a fifth.
double MonoGainStep(double last, double target, bool& constant);

// The envelope-continue and legato group every card of the family declares
// at its own indices (amount, velocity, key, mod wheel, cross-fade, pattern,
// mode, wave reset mode).
struct TEnvContGroup {
  int32_t Amount, Vel, Key, ModWheel, XFade, Pattern, Mode, XNN;
};

// A random-patch request: which menu entry asked, the FM style, the two
// envelope kinds and the settings the framework's randomizers read. Cards
// write the envelope kind and the wave family back into Settings.
struct TRandomProfile {
  int32_t Entry = -1;     // 0..3 "Instr1".."Instr4", 4 "Env", 5.. the oscillator entries
  int32_t FMStyle = -1;   // 0 "FM-M", 1 "FM-M2"
  int32_t ModEnvKind = -1, VolEnvKind = -1;
  TRandomizerSettings Settings;
};

class TMonoSynthBase : public TVoicePoolCardBase, public TEffectEditorSource {
 public:
  TMonoSynthBase();
  const char* ClassName() const override { return "TMonoSynthBase"; }

  bool SeparateVolumeEnvelope = false;
  double VolumeReleaseFactor = 1.0;
  TMonoVoiceCardData CardData;
};

class TMonoSynthModBase : public TMonoSynthBase {
 public:
  TMonoSynthModBase();
  const char* ClassName() const override { return "TMonoSynthModBase"; }

  // ---- life (GUI thread) ----
  void PrepareInitialize() override;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  bool GetParamDisplay(int32_t type, int32_t number, double value, std::string& text) const override;
  void InitControllerMap(TParamCtrlMap& map) override;
  void SetRateContext(TDSPRateContext* given) override;
  void VoiceCreated(TVoiceBase& voice) override;
  // With VersionedEnvCont set: old programs get their wave banks (before
  // version 12), that envelope-continue group (before 19) and its cross-fade
  // length (before 27) back at their defaults.
  void UpdateDependentParams(int32_t program, int32_t version) override;
  std::optional<TEnvContGroup> VersionedEnvCont;
  // Parameters the card maps to NRPNs besides the family's own.
  std::vector<int32_t> CardNrpnParams;
  // The card's pages, then the framework's "Preset" (and "Auto") selectors.
  TEffectEditorLayout BuildEditorLayout() override {
    TEffectEditorLayout layout = Layout;
    if (HasEditor) layout.AddPresetControls();
    return layout;
  }

  // ---- editor pages (layout data) ----
  // Pages of a level between this base and the cards ("Volume Envelope").
  virtual void AddLevelPages(TEffectEditorLayout& layout) { (void)layout; }
  // Adds the card's pages after the base's (called once, before the declaration).
  virtual void CreatePages(TEffectEditorLayout& layout) { (void)layout; }
  // Places the pages; a card calls the base's first.
  virtual void ArrangePages(TEffectEditorLayout& layout);
  // The filter page at (left, top), the LFO page right of it lfoWidth wide,
  // both height high.
  void ArrangeFilterAndLfo(TEffectEditorLayout& layout, int32_t left, int32_t top, int32_t height, int32_t lfoWidth);
  int32_t PageContainer = -1, MainPage = -1, ModEnvPage = -1, LfoPage = -1, DrivePage = -1, FilterPage = -1;
  TEffectEditorLayout Layout;

  // ---- wave parameters (TParamKind::XspWaveform) ----
  // The text of a wave parameter: the wave's name in the bank its pair names,
  // "Undefined!" for a parameter of that kind outside the pairs.
  virtual std::string WaveParamText(int32_t index, int32_t wave) const;
  // (wave parameter, bank parameter) pairs of the card.
  std::vector<std::pair<int32_t, int32_t>> WavePairs;

  // ---- per voice and block (audio thread) ----
  void UpdateModEnvelope(TDSPMonoSynthVoice& voice);
  void OutputFirstVoice(TDSPMonoSynthVoice& voice, double* block) { OutputVoice(voice, block, false); }
  void OutputNextVoice(TDSPMonoSynthVoice& voice, double* block) { OutputVoice(voice, block, true); }
  // Posts a refresh of up to three parameters' controls (index < 0 skipped); never waits.
  void RefreshParamControls(int32_t a, int32_t b = -1, int32_t c = -1);
  // target += (source - target) x factor over one block.
  void SmoothBlock(double* target, const double* source, double factor) const;
  // Clears the work buffers when no voice was rendered, then runs the chain.
  void FinishBlock(bool rendered);
  // A block of the card: the voice count brought up to date, the wave
  // controls refreshed after a bank change, then each sounding voice of type
  // TVoice rendered by render(voice), which returns its block (null: none),
  // through the family's chain.
  template <class TVoice, class F>
  void RenderVoices(F&& render) {
    UpdateVoiceCount();
    if (WaveRefresh) {
      WaveRefresh = false;
      for (const auto& pair : WavePairs) RefreshParamDisplay(pair.first, false);
    }
    bool rendered = false;
    for (int32_t i = 0; i < VoicesInUse && i < static_cast<int32_t>(Voices.size()); ++i) {
      auto* v = static_cast<TVoice*>(Voices[static_cast<size_t>(i)].get());
      if (v->State == kVoiceFree) continue;
      double* block = render(*v);
      if (!block) continue;
      if (rendered) OutputNextVoice(*v, block);
      else OutputFirstVoice(*v, block);
      rendered = true;
    }
    FinishBlock(rendered);
  }
  // Two sources cross-faded: a into Scratch(0), b into Scratch(1), then the
  // first moved towards the second by mix (clamped to 0..1). Returns Scratch(0).
  template <class A, class B>
  double* CrossfadeBlocks(A& a, B& b, double mix) {
    double* first = Scratch(0);
    double* second = Scratch(1);
    a.ProcessBuffer(first);
    b.ProcessBuffer(second);
    SmoothBlock(first, second, std::clamp(mix, 0.0, 1.0));
    return first;
  }
  // The two-source mix of a voice: level, moved by the modulation envelope,
  // the LFO and controller 70.
  double SourceMix(double level, double envAmount, double lfoAmount) {
    return (CcValue(70) + lfoAmount) * LFOValue + level + envAmount * ModEnvValue;
  }
  // Scratch blocks the cards render a voice into (one block plus padding each).
  double* Scratch(int k) { return Scratch_[static_cast<size_t>(k)].data(); }

  // ---- shared card chores ----
  void DeclareEnvContGroup(const TEnvContGroup& g);
  // A modulation amount's value field (a fader position, -1000..1000) at (x, y) of page.
  static TParamRow ModAmountRow(int32_t index, const char* name, int32_t page, int32_t x, int32_t y,
                                const char* caption);
  // A two-source card's mix knob on "Main" and its envelope and LFO amounts.
  void DeclareSourceMixRows(int32_t mix, int32_t envToMix, int32_t lfoToMix);
  // For a card whose LFO page's right column runs below "To Volume": the
  // page's bottom row (wave, "NNRst", "Abs") leaves the column's rows, to
  // its right on a wide page, else under it on a page kLfoTallPage high.
  void PlaceLfoRowClearOfColumn(bool widePage);
  static constexpr int32_t kLfoTallPage = 108;
  // True when index belonged to the group and was applied.
  bool ApplyEnvContGroup(const TEnvContGroup& g, int32_t index);
  // Resets to default the listed indices of a program.
  void ResetInProgram(int32_t program, std::initializer_list<int32_t> indices);
  // Sets the bank of one oscillator of every voice without holding the audio
  // lock across the loop (each oscillator swaps its wave under the lock itself).
  template <class F>
  void SetBankOnVoices(F&& oscillatorOf, int32_t bank) {
    for (auto& v : Voices)
      if (TDSPOscillator* o = oscillatorOf(*v)) o->SetBank(bank);
    WaveRefresh = true;
  }
  // The random-patch hook: randomizes the card's groups through the framework's routines.
  virtual void ApplyRandomProfile(TRandomProfile& profile) { (void)profile; }
  // The preset categories' random patch ("Auto" on the panel): the chosen entry,
  // FM style and envelope kinds reach the card's random profile.
  void GeneratePreset(TRandomizerSettings& settings) override {
    TRandomProfile profile;
    profile.Entry = settings.Type;
    if (settings.Type == 38 || settings.Type == 39) profile.FMStyle = settings.Type - 38;
    profile.ModEnvKind = settings.EnvelopeKindA;
    profile.VolEnvKind = settings.EnvelopeKindB;
    profile.Settings = settings;
    ApplyRandomProfile(profile);
    settings = profile.Settings;
  }
  // The envelope randomizer for (attack, decay, release, sustain) with the given kind.
  void RandomizeEnvelopeOf(TRandomProfile& p, int32_t kind, int32_t attack, int32_t decay, int32_t release,
                           int32_t sustain);

  // ---- values the render reads ----
  double VoicePitch = 0.0, ModEnvValue = 0.0, LFOValue = 0.0;
  bool WaveRefresh = false;
  double MasterTuneValue = 0.0;
  double GlideMs = 0.0;
  double ModEnvToPitch = 0.0, ModEnvToCutoff = 0.0;  // semitones per unit
  double LfoToPitch = 0.0, LfoToCutoff = 0.0, LfoToVolume = 0.0;
  int32_t LfoDelayMs = 0;
  bool LfoAbs = false;
  double CutoffNote = 135.0;
  bool FilterOn = false;
  int32_t PreMode = 0, PostMode = 0;
  double PreDrive = 1.0, PostDrive = 1.0, ClipLevel = 1.0;
  bool ClipOn = false;

 protected:
  // Applies a modulation-envelope parameter to one voice.
  void ApplyModEnvParam(TDSPMonoSynthVoice& v, int32_t index, int32_t value);
  void ApplyFilterParam(TDSPMonoSynthVoice& v, int32_t index);
  void UpdateDerived();

 private:
  void OutputVoice(TDSPMonoSynthVoice& voice, double* block, bool add);
  void SizeScratch();
  void RunDrive(int32_t mode, double gain, double* block, int32_t n) const;
  std::array<std::vector<double>, 3> Scratch_;
  std::vector<double> LfoScratch_;
};
