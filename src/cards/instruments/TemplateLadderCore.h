#pragma once
// The template subtractive ladder's shared body: the one-, two-, three- and
// six-oscillator template cards and the thin cards on them are this class with
// a different oscillator count, first parameter index and output stage.
//
// Every rung lays its parameters out the same way from its first index B and
// its oscillator count N: seven card-wide values (B..B+6), two envelopes,
// six per-oscillator groups of N, two filters of ten, three LFOs of four, the
// shaper and "MODTYPE", then fifteen per-oscillator modulation groups of N.
// Decode maps an index to its role; the declaration, the handler and the
// tests all go through it, so the tables cannot drift apart.
//
// The render runs each sounding voice with a control tick before its first
// frame and then once per millisecond of samples: LFOs, amplitude LFOs, glide,
// pitch attack and release, tuners, pitch and cutoff modulation. Per frame it
// mixes the oscillators by their envelope shares, pans them linearly, shapes
// and filters the pair and adds it with the card gain (or, on a thin card,
// with the amplitude-to-envelope stage and the voice's own gain).
//
// Threads: parameter changes arrive on the GUI thread (under the audio lock,
// from the framework) or on the audio thread from the card's MIDI queue. A
// filter-type change there would build a filter, so it is posted to the GUI
// thread, which builds the new filters and swaps them in under the audio
// lock. The render runs on the audio thread under the audio lock and
// allocates nothing.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "cards/voices/SynthLayerCard.h"
#include "cards/voices/TemplateVoice.h"
#include "engine/AudioLock.h"
#include "plugin/CardEditorPages.h"
#include "plugin/ParamRow.h"

namespace templateladder {

enum class TRole : uint8_t {
  None,
  Gain, Tune, Fine, FirstEnv, Voices, Glide, BendRange,
  EnvAttack, EnvDecay, EnvSustain, EnvRelease,  // A: envelope 0..1
  OscAmount, OscPan, OscWave, OscTune, OscFine, OscDiatonic,  // A: oscillator 0..N-1
  FilterOn, FilterType, Cutoff, Q, Bandwidth, CutoffEnv, CutoffLfo,  // A: filter 0..1, B: env or LFO
  LfoFrequency, LfoWave, LfoAmp, LfoReset,  // A: LFO 0..2
  Shape, ShapeAmount, ShapeType, ShapeRoute, ModType,
  PitchLfo, PitchEnv, AttackStart, AttackEnd, AttackTime, ReleaseEnd, ReleaseTime, AmpLfo, OscEnv,  // A osc, B m
  AmpEnv, EnvCurve, Reserved,  // the thin cards' ten; A: envelope 0..1
  Route,  // the routing matrix: A the modulating oscillator, B the modulated one
  FmRoute, FmDepth, FmEnv1, FmEnv2,  // the experimental FM card's; A: modulator 0..2
  // the alternative FM card's: A oscillator 0..1, B stage or LFO 0..2
  AltAmount, AltEnv1, AltEnv2, AltLfo, AltAbs, AltLfoAbs, MaxPhase, PhaseDiff
};

struct TRoleCell {
  TRole Role = TRole::None;
  int8_t A = 0;
  int8_t B = 0;
  bool operator==(const TRoleCell&) const = default;
};

// A parameter row whose texts the ladder composes (oscillator and stage
// numbers in the names): the row, and the texts it declares with.
struct TParamRowWithTexts {
  TParamRow Row;
  std::string Name, Description;
  // The row with its texts pointing at Name and Description (valid while this lives).
  TParamRow Declared() const {
    TParamRow r = Row;
    r.Name = Name.c_str();
    r.Description = Description.c_str();
    return r;
  }
};

// One oscillator's card-wide settings (Osc1Amount is Osc[0].Amount, ...).
struct TOscSettings {
  std::array<double, 3> AmpLfo{};
  double PitchAttackStart = 0, PitchAttackEnd = 0, PitchAttackRange = 0;
  double PitchAttackSamples = 0, PitchAttackStep = 0;
  double PitchReleaseEnd = 0, PitchReleaseSamples = 0, PitchReleaseStep = 0;
  double Env1Amount = 0, Env2Amount = 0;
  double PitchEnv1 = 0, PitchEnv2 = 0;
  std::array<double, 3> PitchLfo{};
  double Pitch = 0;  // scratch of the control tick
  double Amount = 0;
  double PanLeft = 0, PanRight = 0;
};

// What a thin card changes in the output stage.
struct TThinStage {
  bool On = false;
  bool RawLevels = false;          // mix and curves on the envelopes' raw levels, not their outputs
  bool ControllerOffsets = false;  // LFO 1 and 2 pitch depths take controller offsets
  // Every oscillator phase-modulates every oscillator through a 6 x 6 matrix and
  // only oscillator 1 is heard; the forty parameters are "Amp->Env1/2", the
  // matrix and "Env1DB"/"Env2DB".
  bool Routed = false;
  // Three modulators reading oscillator 2's wave bend oscillator 1's phase in
  // one of four routings; mono. Its fourteen parameters follow the rung's.
  bool ExperimentalFm = false;
  // Each oscillator's own running phase folded through three sine stages
  // whose depths follow the envelopes and LFOs. Thirty-four parameters.
  bool AlternativeFm = false;
};

constexpr int32_t kMaxOscillators = 6;
// Every rung's editor: its pages under the title panel (the body grows to hold them).
constexpr int32_t kEditorWidth = kParamPagesEditorWidth, kEditorHeight = kParamPagesEditorHeight;
constexpr int32_t kThinParams = 10;
constexpr int32_t kRoutedParams = 40;
constexpr int32_t kExperimentalFmParams = 14;
constexpr int32_t kAlternativeFmParams = 34;

class TTemplateSynthCore : public TSynthLayerCard, public TEffectEditorSource {
 public:
  TTemplateSynthCore();
  ~TTemplateSynthCore() override;
  const char* ClassName() const override { return "TTemplateSynthCore"; }

  // ---- the rung's shape (set by each rung's constructor) ----
  int32_t Oscs = 1;
  int32_t FirstIndex = 4;
  int32_t LevelNumber = 1;
  TThinStage Thin;
  // The output bends into a soft knee below full scale (after the trim): for
  // thin cards whose envelope dB curve takes the velocity in on top of the
  // voice gain, so a chord at full velocity stands some 40 dB over a note at 100.
  bool OutputKnee = false;
  // First index past the rung's own table; the thin cards' ten start there.
  int32_t LevelEnd() const { return ModTypeIndex() + 1 + 15 * Oscs; }
  // The card's parameters after its rung's.
  int32_t ExtraParams() const {
    if (Thin.AlternativeFm) return kAlternativeFmParams;
    return Thin.ExperimentalFm ? kExperimentalFmParams : Thin.Routed ? kRoutedParams : Thin.On ? kThinParams : 0;
  }
  int32_t FilterIndex(int32_t f) const { return FirstIndex + 15 + 6 * Oscs + 10 * f; }
  int32_t ModTypeIndex() const { return FilterIndex(0) + 36; }
  TRoleCell Decode(int32_t index) const;
  // The index of a role (the first of a group when a role spans several).
  int32_t IndexOf(TRole role, int32_t a = 0, int32_t b = 0) const;
  TParamRowWithTexts Describe(int32_t index) const;
  // The editor's pages: the card-wide values with the shaper, the
  // envelopes, the filters, the LFOs, one page per oscillator and the thin
  // card's own values. Reserved rows get no control.
  std::vector<TParamPage> EditorPages() const;
  TEffectEditorLayout BuildEditorLayout() override;

  // ---- card ----
  void DeclareParams() override;
  bool DeclareCardParams() override;
  void CtrlChanged(int32_t index) override;
  void CardCtrlChanged(int32_t index) override;
  void PlayStateChanged() override;
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t index) override;
  void InitVoiceNote(int16_t index) override;
  void ProcessAudio() override;

  // ---- fields ----
  std::array<TOscSettings, kMaxOscillators> Osc;
  // The song's key signature (sharps positive) that the diatonic tuners use.
  int8_t KeySignature = 0;
  int32_t LongestVoice = 0;
  // A new note takes the envelope of the longest-sounding one ("Use first note envelope").
  bool FirstNoteEnvelope = false;
  // Controller modulation offsets K0..K9 added to LFO depths; zero while the
  // framework keeps none.
  std::array<float, 10> ControllerModOffsets{};
  uint8_t FilterOption = 0;
  // Routing amounts, modulator a to modulated b at [6a + b] (oscillators from 0).
  std::array<double, 36> Route{};
  // The experimental FM card's routing (0..3, else none) and modulator depths.
  int8_t FmRoute = 0;
  std::array<double, 3> FmModDepth{}, FmModEnv1{}, FmModEnv2{};
  // The alternative FM card's stage scales and weights (oscillator k, stage or LFO j at [3k + j]).
  std::array<double, 6> ModAmt{}, ModEnv1{}, ModEnv2{}, ModLfo{};
  std::array<bool, 2> ModAbs{}, ModLfoAbs{};
  double MaxPhase = 1.0, PhaseDiff = 1.0;
  // Filter-type changes posted to the GUI thread and not yet built (bit f: filter f).
  bool FilterTypePending() const { return PendingFilterTypes_.load() != 0; }

 protected:
  template <class F>
  void ForEachVoice(F&& f);
  template <int32_t N>
  void Render();
  template <int32_t N>
  void ControlTick(TTemplateVoice<N>& v);
  template <int32_t N>
  void ShapeAndFilter(TTemplateVoice<N>& v, double& L, double& R);
  void RenderRouted();
  void RenderExperimentalFm();
  void RenderAlternativeFm();
  void ApplyFilterType(int32_t f);
  void ApplyTuning(int32_t n);
  void ThinCtrlChanged(int32_t index);

 private:
  void OnFilterTypePost(const TPostBackRecord* record);
  std::atomic<uint32_t> PendingFilterTypes_{0};
  std::atomic<bool> FilterPostQueued_{false};
};

}  // namespace templateladder
