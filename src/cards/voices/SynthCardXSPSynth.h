#pragma once
// TSynthCardXSPSynth: the synthesizer layer of the second-generation cards
// and the base of the sampler cards. Its parameters are roles ("kinds",
// XSPKinds.h) that a card places at its own indices in its layout hook
// (AssignParamIndices): PlaceKind/PlaceKinds mark the kind's group present;
// a group no card marks stays unmapped (-1) and is neither declared,
// handled nor modulated, so a card that places nothing (the sampler cards)
// behaves exactly as the layers below. Besides the kinds the card may place
// the four oscillator-envelope entries and one voice-modulation block per
// oscillator.
//
// Modulation: the card registers its targets (AddNamedModTarget fills
// "VMod", AddNamedModTarget2 "VMod2", each opening with "---"). For each
// voice and control update VoiceModulate sums every source into M, one
// card-level value per parameter, valid for that voice until the next
// voice's update: the voice-modulation blocks (velocity and key into each
// oscillator's amount, pitch and pan), the matrix rows (source x amount into
// the row's chosen VMod target) and the step sequencers' pitch into the
// sequencer pitch target. The layer only sums; each consumer applies M as it
// says (the layer's own consumers: the filter cutoffs and Q, LFO frequency
// and amplitude, the oscillator-envelope depths).
//
// Per voice and render pass the block routines render the envelopes, run the
// filters and shapers on the voice's stereo pass, and write or add it times
// its amplitude into the work buffers at the pass's offset in the block.
//
// Threads: layout, declarations and editor data on the GUI thread. Parameter
// changes under the audio lock on either thread; modulation and block
// routines on the audio thread; none allocates.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "cards/voices/SynthCardSeq64Synth.h"
#include "cards/voices/XSPKinds.h"
#include "cards/voices/XSPVoice.h"
#include "dsp/envelopes/ValueMap.h"
#include "plugin/CardEditorLayout.h"
#include "plugin/CardRandom.h"

// One page of the layer's editor data.
struct TXSPPage {
  std::string Caption;
  int32_t Left = 0, Top = 0;
  bool Visible = true;
  std::vector<int32_t> Params;  // parameter indices whose controls sit on the page
};

class TSynthCardXSPSynth : public TSynthCardSeq64Synth {
 public:
  struct TModTarget {
    int32_t Index = -1;
    std::string Name;  // at most 24 characters
  };
  // What VoiceModulate leaves for the card about the voice just modulated.
  struct TModOut {
    std::array<double, 3> L{};  // L1..L3
    double XF1 = 1.0, XF2 = 1.0;
    std::array<double, xsp::kMaxOscs> OeAmp{}, OeScale{}, OePitch{}, OePan{}, Oe{};
    std::array<bool, xsp::kMaxOscs> OeOpen{};  // the oscillator envelope's delay is over
  };

  static constexpr int32_t kFilterTypePost = 23073;

  TSynthCardXSPSynth();
  ~TSynthCardXSPSynth() override;
  const char* ClassName() const override { return "TSynthCardXSPSynth"; }

  // The text of parameter index at value (in the parameter's own units),
  // cut to 20 characters; "---" when there is no such parameter.
  virtual std::string ParamValueText(int32_t index, double value) const;

  // ---- (a) layout: GUI thread, from the card's layout hook ----
  // The card's one layout hook; runs first in Initialize (PrepareInitialize).
  virtual void AssignParamIndices() {}
  void PrepareInitialize() override;
  // Places kind at index unless its group was marked by an earlier layout
  // pass; marks the group. PlaceKinds places count kinds from firstKind.
  void PlaceKind(int32_t kind, int32_t index);
  void PlaceKinds(int32_t firstKind, int32_t count, int32_t firstIndex);
  bool GroupPresent(xsp::TGroup g) const { return Present[static_cast<size_t>(g)]; }
  void PlaceOscEnvEntry(int32_t entry, int32_t index);
  // Voice-modulation block of oscillator n (1..6): entries 0..14 from first.
  void PlaceVModBlock(int32_t n, int32_t first);
  // The oscillator parameters the modulation reads: amount, pan and tune of
  // oscillator n (1..N) are first + field * N + n - 1 for field 0, 1, 3.
  void SetOscillatorBlock(int32_t first, int32_t count);
  // Parameter index to kind (-1 none; a later kind wins) and the target
  // tables; marks the step layers' index maps too.
  void BuildParamIndexMap() override;
  int32_t XspParam(int32_t kind) const {
    return kind >= 0 && kind < xsp::kKindCount ? KindIndex[static_cast<size_t>(kind)] : -1;
  }
  int32_t XspKind(int32_t index) const {
    return index >= 0 && index < static_cast<int32_t>(IndexToKind.size()) ? IndexToKind[static_cast<size_t>(index)] : -1;
  }
  int32_t OscEnvParam(int32_t e) const { return OscEnvIndex[static_cast<size_t>(e)]; }
  int32_t VModParam(int32_t n, int32_t e) const {
    const int32_t f = VModFirst[static_cast<size_t>(n - 1)];
    return f < 0 ? -1 : f + e;
  }
  int32_t OscParam(int32_t n, int32_t field) const {
    return OscBlockFirst < 0 ? -1 : OscBlockFirst + field * OscCount + n - 1;
  }

  // ---- (b) modulation targets ----
  void AddNamedModTarget(int32_t index, const std::string& name);
  void AddNamedModTarget2(int32_t index, const std::string& name);

  // ---- (c) declarations and handling ----
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  bool GetParamDisplay(int32_t type, int32_t number, double value, std::string& text) const override;
  void InitControllerMap(TParamCtrlMap& map) override;
  void UpdateDependentParams(int32_t program, int32_t version) override;
  // Group 1 envelopes, 2 filters, 3 LFOs, 4 shaper, 5 modulation, 6 the
  // rest of the layer's kinds; group 0 is the card's.
  void ResetParamGroup(int32_t group) override;
  void Resume(bool flag) override;

  // ---- (d) per voice (audio thread) ----
  void VoiceModulate(TDSPSynthVoice& v, xsp::TXSPVoiceState& x);
  // One control step of the voice's envelope n (0-based) with its depths
  // into Mod (VoiceModulate steps one per oscillator).
  void StepOscEnvelope(TDSPSynthVoice& v, xsp::TXSPVoiceState& x, int32_t n);
  void VoiceRenderEnvelopes(TDSPSynthVoice& v, xsp::TXSPVoiceState& x, int32_t pass);
  void VoiceFilter1Mod(TDSPSynthVoice& v, xsp::TXSPVoiceState& x);
  void VoiceFilter2Mod(TDSPSynthVoice& v, xsp::TXSPVoiceState& x);
  // Shaper before filter 1, filter 1, shaper after filter 1, filter 2 (the
  // first three stages and filter 2 are also there on their own).
  void VoiceApplyFilters(TDSPSynthVoice& v, xsp::TXSPVoiceState& x, int32_t pass);
  void VoiceApplyFirstStages(TDSPSynthVoice& v, xsp::TXSPVoiceState& x, int32_t pass);
  void VoiceApplyFilter2(TDSPSynthVoice& v, xsp::TXSPVoiceState& x, int32_t pass);
  // Writes (Set) or adds (Add) the voice's pass times its amplitude into the
  // work buffers from offset on.
  void VoiceMixSet(TDSPSynthVoice& v, xsp::TXSPVoiceState& x, int32_t offset, int32_t pass);
  void VoiceMixAdd(TDSPSynthVoice& v, xsp::TXSPVoiceState& x, int32_t offset, int32_t pass);
  // Stacked oscillators, resonance and the shaper can pass +24 dBFS: a card
  // ends its block by stopping its output just below it (times the card's
  // gain when that boosts); a NaN sample becomes silence.
  static constexpr double kOutputLimit = 15.8;
  void LimitOutput();
  // The tail of a voice's control step: release age, filter modulation, the
  // step sequencers and the layers' level routine, the counters.
  void EndVoiceUpdate(TDSPSynthVoice& v, xsp::TXSPVoiceState& x);
  // Around a block's voices: the output cleared first; after them silence in
  // the work buffers when no voice played, the block's chain, the output
  // stage and the limit.
  void StartVoiceBlock();
  void FinishVoiceBlock(bool voicePlayed);
  // The pitch offset of every powered step sequencer of the voice, semitones.
  double SequencerPitch(TDSPSynthVoice& v) const;

  // ---- random patches (GUI thread) ----
  // The random-patch command: the card's GenerateRandomPatch runs with every
  // draw (the Randomize* routines included) taken from PatchRandom, the
  // card's own generator; tests seed it (PatchRandom.Seed).
  void GeneratePreset(TRandomizerSettings& settings) final;
  virtual void GenerateRandomPatch(TRandomizerSettings& settings) { (void)settings; }
  TCardRandom PatchRandom;

  // ---- (e) editor: layout data ----
  virtual void CreateSPGUIBackground();
  virtual void ArrangeSPGui();
  virtual void BuildSPGuiControls();
  // Puts a parameter's control on the page of that caption (made when missing).
  void PlaceSubPanel(const std::string& caption, int32_t param);
  void HideSynthPages();
  std::vector<TXSPPage> SPPages;

  // ---- (e') the drawn editor (XSPEditorPages.cpp) ----
  // A control a card adds to the drawn editor: on the page of that caption
  // (the layer's "Master", "Env", "Filter1", "Filter2", "LFO1", "Shaper",
  // "VMod", "Osc1".."Osc6", or a page of the card's own, made when missing),
  // in the page's next grid cell, or at Left/Top when both are 0 or more.
  struct TEditorItem {
    int32_t Param = -1;
    std::string Page;
    int32_t Kind = 23;  // control kind: 1 knob, 23 value box, 25 value box with its list
    std::string Caption;
    int32_t Left = -1, Top = -1;
  };
  // The card's part of its drawn editor, after the layer's controls of each page.
  virtual void AddEditorItems(std::vector<TEditorItem>& items) { (void)items; }
  // The drawn editor: the title panel, the layer's pages with their page
  // buttons (the Marp and Seq64 pages on the last, "Seq"), then the effect
  // chain's pages under them; every placed parameter gets its control.
  TEffectEditorLayout BuildXspEditorLayout(int32_t width, int32_t height);
  // Page group of the layer's pages; the chain's first page in the layout.
  static constexpr int32_t kXspPageGroup = 11, kXspChainPageBase = 3;

  // ---- fields ----
  std::array<int16_t, xsp::kKindCount> KindIndex;
  std::vector<int16_t> IndexToKind;
  std::array<bool, xsp::kGroupCount> Present{};
  std::array<int32_t, xsp::kOscEnvEntries> OscEnvIndex;
  std::array<int32_t, xsp::kMaxOscs> VModFirst;
  int32_t OscBlockFirst = -1, OscCount = 0;
  int32_t SeqPitchTarget = -1;
  std::vector<TModTarget> VMod, VMod2;
  // Row -> parameter index, per matrix (the second matrix is the universal card's).
  std::array<std::array<int32_t, xsp::kMatrixRows>, 2> MatrixTargets;
  // The modulation sums, one per parameter; valid right after VoiceModulate.
  std::vector<double> M;
  TModOut Mod;

  // Settings the handler keeps.
  double CardGain = 1.0;
  double A1 = 1.0, A2 = 0.0;  // "Amp->Env1", "Amp->Env2" x 0.01
  bool OneEnvelope = false;
  int32_t PmMethod = 1;
  double XFade = 0.0;
  bool ShapeLinked = true, Filter1Linked = true, Filter2Linked = true;
  double RShapeRouteValue = 0;
  std::array<double, 3> Filter1RLfo{}, Filter2RLfo{};
  double Filter1RCutoff = 0, Filter2RCutoff = 0, Filter1REnv1 = 0, Filter1REnv2 = 0, Filter2REnv1 = 0,
         Filter2REnv2 = 0;
  double Filter1Q = 0.001, Filter2Q = 0.001, Filter1RQ = 0.001, Filter2RQ = 0.001;
  std::array<double, 3> LfoAmp{1, 1, 1}, LfoFreq{};
  std::array<int32_t, 3> LfoDelay{}, LfoAttack{}, LfoRelease{};
  std::array<double, 3> LfoCurve{};
  std::array<int32_t, 3> LfoCycles{};
  int32_t Env2DelaySamples = 0;
  double Env1Speed = 1.0, Env2Speed = 1.0, EnvSpeedAll = 1.0;
  double Hold2Amount = 1.0;
  // Envelope scaling: the source (0 none, 1 key, 2 velocity, 3 key x
  // velocity, 4 1 - key, 5 1 - velocity, 6 key above 60, 7 key below 60,
  // 8 |LFO1|, 9 XFade) and how far it shortens envelope 1 and 2 (0..1).
  std::array<int32_t, 2> EnvScaleBy{};
  std::array<double, 2> EnvScaleTo{};
  // The time scale of envelope e (0, 1) of a voice: its speeds, the scale
  // source shortening it, the hold-2 pedal lengthening its release.
  double EnvelopeTimeScale(const TDSPSynthVoice& v, int32_t e) const;
  // The glide length of a voice in samples: the glide time tracked by key and velocity.
  double VoiceGlideSamples(const TVoiceBase& v) const;
  int32_t UpdateCounterLimit = 1, TickDivider = 1;
  double PortaKey = 0, PortaVel = 0;
  bool MatrixOn = false;
  // The first stage's matrix sources, in the order their names list them.
  enum TMatrixSource : int32_t {
    kSrcNone, kSrcLfo1, kSrcLfo2, kSrcLfo3, kSrcEnv1, kSrcEnv2, kSrcVelocity, kSrcKey, kSrcModWheel, kSrcBreath,
    kSrcXFade
  };
  std::array<int32_t, xsp::kMatrixRows> MatrixSource{};
  std::array<double, xsp::kMatrixRows> MatrixAmount{};
  std::array<double, xsp::kOscEnvEntries> OscEnvDepth{};
  std::array<std::array<double, xsp::kVModEntries>, xsp::kMaxOscs> VModValue{};
  // The card's shared voice data (song clock of the sequencers).
  TSynthVoiceShared Shared;

  // ---- second stage: voice and modulation envelopes, maps, pads, "VMod2" (XSPStage2.cpp) ----
  // Present when the card places any of the second stage's groups; the
  // voices then get their second-stage state (VoiceCreated, GUI thread).
  bool Stage2Present() const;
  void VoiceCreated(TVoiceBase& voice) override;
  // The base's start, then the second stage of the starting voice only (a
  // legato start from a sounding voice continues its envelopes).
  void StartVoice(TVoiceNoteStart& note) override;
  // Audio thread, right after VoiceModulate(v, x): tracking source `source`
  // (TTrackSource numbering) of that voice; 0 outside the list.
  double TrackSourceValue(const TDSPSynthVoice& v, const xsp::TXSPVoiceState& x, int32_t source) const;
  // Voice envelope n (0..14) of the voice as its last update left it.
  static double VoiceEnvelopeValue(const xsp::TXSPVoiceState& x, int32_t n);
  // The drawn shapes and maps of the current program (GUI thread): id 0..14
  // are VEnv1-15's, 15..29 MEnv1-15's (MEnv16-30 use MEnv1-15's); maps 0..19.
  // With create, a missing one is made, stored and handed to the voices.
  static constexpr int32_t kDrawnEnvelopes = 30;
  static int32_t DrawnEnvelopeOf(int32_t envelope) {
    return envelope < kVoiceEnvsShown ? envelope : kVoiceEnvsShown + (envelope - kVoiceEnvsShown) % 15;
  }
  TMultiPointEnvelopeData* XspEnvelope(int32_t id, bool create);
  TValueMap* XspMap(int32_t n, bool create);
  // Unbinds under the audio lock, then frees.
  void FreeXspEnvelope(int32_t id);
  void FreeXspMap(int32_t n);
  // Rebinds the current program's shapes and maps under the audio lock.
  void ParamsApplied() override;
  void ClearProgramData(int32_t program) override;
  bool CopyProgramTo(int32_t target) override;
  // The "GXsP" block after the inherited program data, for a named program
  // or one holding shapes or maps, of a card with the second stage: version
  // 1, which shapes and maps the program has (two bit masks), then each as
  // its own record. A stream without the tag keeps the program's shapes and
  // maps; a damaged block throws EStreamError before anything changes.
  int64_t WriteProgramExtra(int32_t program, TStream& stream, bool programOnly) override;
  std::unique_ptr<TProgramExtra> ReadProgramExtra(TStream& stream, bool programOnly) override;
  void ApplyProgramExtra(int32_t program, TProgramExtra& extra) override;

  struct TStage2EnvSettings {
    bool On = false, DB = false, Loop = false, Multi = false;
    double DelayMs = 0, AttackMs = 1, DecayMs = 256, Sustain = 110.0 / 127.0, ReleaseMs = 512;
    double Level = 1.0, ScaleTo = 0.0, Speed = 1.0, KeySpeed = 0.0, VelSpeed = 0.0, TrackAmount = 1.0;
    int32_t ScaleBy = 0, TrackSource = 0;
  };
  struct TStage2Pad {
    bool On = false;
    int32_t Mode = 0, XSource = 0, YSource = 0;
    double X = 0.5, Y = 0.5, XAmount = 1.0, YAmount = 1.0;
    int32_t XParam = -1, YParam = -1;
  };
  static constexpr int32_t kVoiceEnvsShown = xsp::kVoiceEnvs;
  std::array<TStage2EnvSettings, xsp::kVoiceEnvs + xsp::kModEnvs> Stage2Envs;
  std::array<int32_t, xsp::kMaps> MapSource{};
  std::array<double, xsp::kMaps> MapAmount{};
  std::array<TStage2Pad, 6> Pads;  // XY1-3, ABCD1-3
  bool Matrix2On = false;
  std::array<int32_t, xsp::kMatrix2Rows> Matrix2Source{}, Matrix2Target{};
  std::array<double, xsp::kMatrix2Rows> Matrix2Amount{};
  // The settings records the drawn shapes play with (one per id).
  std::array<TMultiPointEnvSettings, kDrawnEnvelopes> DrawnSettings;

 protected:
  // Every voice of the card as the layer's voice state (null for other voices).
  virtual xsp::TXSPVoiceState* XspState(TVoiceBase& voice) { (void)voice; return nullptr; }
  template <class F>
  void ForEachXspVoice(F&& f) {
    for (auto& p : Voices)
      if (xsp::TXSPVoiceState* x = XspState(*p)) f(static_cast<TDSPSynthVoice&>(*p), *x);
  }
  void ApplyKind(int32_t kind);
  // Parts of ApplyKind: the shaper pair, the matrix, LFO and filter blocks
  // (value v of the kind's parameter).
  void ApplyShapeKind(int32_t kind, int32_t v);
  void ApplyBlockKind(int32_t kind, int32_t v);
  void ApplyLfoKind(int32_t kind, int32_t v);
  void ApplyFilterKind(int32_t kind, int32_t v);
  void ApplyVModEntry(int32_t n, int32_t e);
  void RefreshMatrixTargets();
  // Filter f's setting entry for one side (the right side reads the left's
  // while the filter's channel mode links them).
  int32_t FilterSetting(int32_t f, bool right, int32_t entry);
  void ApplyBandwidth(int32_t f);
  void ApplyFilterTypes(int32_t f);
  // On the audio thread a type change is posted to the GUI thread, which
  // builds the filters and swaps them in under the audio lock.
  void RequestFilterType(int32_t f);
  // The value of an envelope-scaling source (ScaleBy 1..9) for a voice.
  double ScaleSource(const TDSPSynthVoice& v, int32_t by) const;
  void ApplyStage2Kind(int32_t kind);
  // After the first stage's sums: envelopes, maps, "VMod2", pads.
  void ModulateStage2(TDSPSynthVoice& v, xsp::TXSPVoiceState& x);

 private:
  void ResetKinds(int32_t group);
  void FilterMod(TDSPSynthVoice& v, int32_t f);
  void MixVoice(TDSPSynthVoice& v, xsp::TXSPVoiceState& x, int32_t offset, int32_t pass, bool add);
  void OnFilterTypePost(const TPostBackRecord* record);
  std::vector<int32_t> ModIndices;  // every index VoiceModulate may write
  // The indices the last modulation run added to (a run writes at most one
  // sum per oscillator field, sequencer, matrix row and "VMod2" row), so that
  // the next run clears only those; on overflow it clears ModIndices.
  static constexpr size_t kMaxModSums = 3 * xsp::kMaxOscs + 1 + xsp::kMatrixRows + xsp::kMatrix2Rows;
  std::array<int32_t, kMaxModSums> ModSumIndex_{};
  size_t ModSumCount_ = 0;
  bool ModSumsOverflow_ = false;
  double& ModSum(size_t index) {
    if (ModSumCount_ < kMaxModSums) ModSumIndex_[ModSumCount_++] = static_cast<int32_t>(index);
    else ModSumsOverflow_ = true;
    return M[index];
  }
  void ClearModSums();
  // Second stage: the note and controller sources (1..12) of a voice, one or all into src[1..12].
  double NoteSource(const TDSPSynthVoice& v, int32_t source) const;
  void NoteSources(const TDSPSynthVoice& v, double* src) const;
  // Bit e: second-stage envelope e is on (kept by the parameter handler).
  uint64_t Stage2EnvsOn_ = 0;
  void StepStage2Envelope(const TDSPSynthVoice& v, xsp::TXSPStage2Voice& s, int32_t e);
  void BindStage2Voice(xsp::TXSPVoiceState& x) const;
  void BindStage2();
  template <class T>
  using TProgramObjects = std::vector<std::unique_ptr<T>>;
  // Per program: kDrawnEnvelopes shapes and kMaps maps (null: none drawn).
  std::vector<TProgramObjects<TMultiPointEnvelopeData>> ProgramEnvelopes_;
  std::vector<TProgramObjects<TValueMap>> ProgramMaps_;
  // The current program's, as the voices see them (written under the audio lock).
  std::array<TMultiPointEnvelopeData*, kDrawnEnvelopes> BoundEnvelopes_{};
  std::array<const TValueMap*, xsp::kMaps> BoundMaps_{};
  std::atomic<uint32_t> PendingFilterTypes_{0};
  std::atomic<bool> FilterPostQueued_{false};
};

// A card on the layer that draws its editor derives from this as well (next
// to its layer class) and gives its own controls through AddEditorItems;
// the layer lays out the rest. Cards without it keep their editor as data.
class TXSPDrawnEditor : public TEffectEditorSource {
 public:
  TEffectEditorLayout BuildEditorLayout() override;
};
