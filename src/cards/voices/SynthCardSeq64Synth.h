#pragma once
// TSynthCardSeq64Synth: the layer that gives an instrument card up to four
// 64-step sequencers per voice (Seq64x1..4, voice slots 2..5) and the Marp
// MIDI arpeggiator. A card maps the blocks it carries (MapParamKinds: the
// Marp's 487 kinds and 369 per sequencer, 1963 kinds in all); an unmapped
// layer declares nothing and passes every event on unchanged.
//
// The Marp: while it is on, the card's notes and bend start and stop Marp
// voices (a pool of their own, each with a MIDI step sequencer and an
// envelope); once per block RunMarp advances them and turns what they report
// into note, bend and controller events that play the card's own voices.
// Each Marp voice keeps fixed rings for its strum queue and its pending
// note-offs (when the note-offs are full, the oldest is sent at once so none
// is ever dropped; a strum note that finds its queue full is not played). Switching the Marp off sends every pending note-off
// and frees the Marp voices, so no arpeggio outlives its keys.
//
// The voice level routine: with a Seq64 sequencer powered the layer installs
// one of its three routines, summing Seq1, then the Seq64 sequencers, then
// Seq2 into the voice's gain curve; otherwise the parent's routine stays.
//
// Step edits (compose, shift, transpose, lanes, copy/paste, reset) act on one
// target (the Marp or one Seq64 sequencer) and are undo steps of that
// target's own history. Commands read and compute aside and write their
// values in one pass under the audio lock.
//
// Threads: parameter changes, MIDI and RunMarp run under the audio lock and
// allocate nothing; the Marp pool is built on the GUI thread (RebuildPool)
// and swapped in under the lock; step edits run on the GUI thread.

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/MenuModel.h"
#include "cards/voices/DSPStepSequencerVoice.h"
#include "cards/voices/SynthCardArpSynth.h"
#include "plugin/CardEditorLayout.h"

class TDSPSequencer64;
class TUndoManager;
class TUndoRedo;
struct TMarpComposeSettings;
struct TSeq64ComposeSettings;
struct TComposeSteps;

class TSynthCardSeq64Synth : public TSynthCardArpSynth {
 public:
  static constexpr int32_t kMarpUndoValues = stepseq::kMarpLanes * stepseq::kSteps64;    // 448
  static constexpr int32_t kSeq64UndoValues = stepseq::kSeq64Lanes * stepseq::kSteps64;  // 320
  static constexpr int32_t kMarpSubPresetGroup = 39;
  static constexpr int32_t kSeq64SubPresetGroup = 42;
  static constexpr int32_t kMarpTarget = -1;  // a step-edit target: the Marp, else sequencer 0..3

  TSynthCardSeq64Synth();
  ~TSynthCardSeq64Synth() override;
  const char* ClassName() const override { return "TSynthCardSeq64Synth"; }

  // ---- layout (construction, GUI thread) ----
  // Marp kind k -> firstMarp + k (none when firstMarp < 0); sequencer i's
  // kind 487 + 369 i + j -> firstSeq64 + 369 i + j for i below Seq64Count.
  void MapParamKinds(int32_t firstMarp, int32_t firstSeq64);
  void BuildParamIndexMap() override;
  int32_t KindParam(int32_t kind) const;
  int32_t ParamKind(int32_t param) const;
  // The parameter of a target's step 0, lane 0; -1 when the target is not mapped.
  int32_t FirstStepParam(int32_t target) const;
  // The parameter of a target's setting j; -1 when not mapped.
  int32_t SettingParam(int32_t target, int32_t j) const;

  // ---- overrides ----
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void ResetControllers(int channel) override;
  void Resume(bool flag) override;
  void SelectVoiceLevelRoutine() override;
  void InitControllerMap(TParamCtrlMap& map) override;
  void UpdateDependentParams(int32_t program, int32_t version) override;
  void VoiceCreated(TVoiceBase& voice) override;
  void SetRateContext(TDSPRateContext* given) override;
  void ProcessMidiEvent(const TSynthCardEventData& event) override;
  void PlayStateChanged() override;
  void TempoChanged() override;
  void KillAllVoices() override;
  // A running arpeggio keeps the card awake.
  bool MaySleep() const override;
  // Whether the Marp pool must be rebuilt: a pure query (any thread).
  bool NeedsVoiceRebuild() override;
  // GUI thread, from RebuildPool: builds the Marp pool aside and swaps it in under the lock.
  void RebuildOwnPools() override;

  // ---- Marp engine (audio thread, audio lock held) ----
  void RunMarp();
  void MarpNoteOn(const TSynthCardEventData& event);
  void MarpNoteOff(const TSynthCardEventData& event);
  void StopMarpNotes();
  void UpdateStrumPattern();
  // One event to the card's own MIDI handling (never the Marp's input).
  virtual void SendMarpEvent(const TSynthCardEventData& event);
  void SendModulation(int32_t type, int32_t number, int16_t channel, double value, TDSPStepSequencerVoice& voice);
  void PassRateContextToMarpVoices();
  void PassTempoToMarpVoices();
  void PassPlayStateToMarpVoices();

  // ---- step edits (GUI thread) ----
  // The step values of a target in parameter order (448 or 320), as integers.
  std::vector<int32_t> StepValues(int32_t target);
  // Writes values (parameter order from the target's first step parameter) in one locked pass.
  void WriteStepValues(int32_t target, const std::vector<double>& values, bool normalised);
  // Runs edit under one undo step of the target named name (the before and
  // after snapshots of its step values); edit writes through WriteStepValues.
  template <class F>
  void WithUndo(int32_t target, const std::string& name, F&& edit) {
    TUndoRedo* step = BeginUndo(target, name);
    edit();
    StoreUndoAfter(target, step);
  }
  TUndoRedo* BeginUndo(int32_t target, const std::string& name);
  void StoreUndoAfter(int32_t target, TUndoRedo* step);
  TUndoManager* UndoManagerOf(int32_t target) const;
  bool UndoStep(int32_t target);
  bool RedoStep(int32_t target);
  // Edit operations (each one undo step; nothing for a target not mapped).
  void ShiftSteps(int32_t target, int32_t n, int32_t stepCount);
  void TransposeSteps(int32_t target, int32_t n, bool withUndo);
  void AlterSeq64Steps(int32_t target, bool withUndo);
  void SetLane(int32_t target, int32_t lane, double value, bool withUndo);
  void Seq64LaneFromList(int32_t target, int32_t lane, const std::vector<int32_t>& values);
  void Seq64ScaleLaneByList(int32_t target, int32_t lane, const std::vector<double>& factors);
  void RandomSeq64Groove(int32_t target, int32_t lane);
  void RandomSeq64GrooveFactors(int32_t target, int32_t lane);
  void ResetTargetKinds(int32_t target, int32_t firstKind, int32_t count);
  void CopySteps(int32_t target);
  bool PasteSteps(int32_t target);
  static bool ClipboardFilled(bool marp);
  // Menu commands: Marp command numbers, Seq64 tags (sequencer x 65536 + command).
  // The marp menus' commands; a run's first names its n = 0.
  enum TMarpCommand : int32_t {
    kMarpCmdCompose = 1, kMarpCmdShiftBack, kMarpCmdShiftOn, kMarpCmdShiftBack4, kMarpCmdShiftOn4,
    kMarpCmdTransposeUp, kMarpCmdTransposeDown, kMarpCmdTransposeUp12, kMarpCmdTransposeDown12,
    kMarpCmdCopySteps = 13, kMarpCmdPasteSteps,
    kMarpCmdBeatFirst = 31,  // .. 39: the step length presets
    kMarpCmdSettings = 44, kMarpCmdResetSequencer, kMarpCmdResetSteps, kMarpCmdResetSettings,
    kMarpCmdResetLaneFirst,  // .. 54
    kMarpCmdUndo = 55, kMarpCmdRedo, kMarpCmdLegacyCompose, kMarpCmdRandom,
  };
  // The step sequencers' menu commands (a tag is sequencer * 65536 + command).
  enum TSeq64Command : int32_t {
    kSeqCmdCompose = 1, kSeqCmdSettings, kSeqCmdShiftBack, kSeqCmdShiftBack4, kSeqCmdShiftOn, kSeqCmdShiftOn4,
    kSeqCmdTransposeUp, kSeqCmdTransposeDown, kSeqCmdTransposeUp12, kSeqCmdTransposeDown12, kSeqCmdAlter,
    kSeqCmdAllZero, kSeqCmdAllOff,
    kSeqCmdSpeedPresetFirst = 14,  // .. 19
    kSeqCmdBeatFirst = 20,         // .. 28: the step length presets
    kSeqCmdSpeedPresetInfo = 29, kSeqCmdRoutePitchGate, kSeqCmdRouteLevelGate, kSeqCmdRoutePitch,
    kSeqCmdResetSequencer, kSeqCmdResetSteps, kSeqCmdResetSettings,
    kSeqCmdResetLaneFirst = 36,    // .. 40
    kSeqCmdGrooveFirst = 41,       // .. 45
    kSeqCmdXGrooveFirst = 46,      // .. 50
    kSeqCmdUndo = 51, kSeqCmdRedo,
    kSeqCmdComposeLaneFirst = 53,  // .. 57: one lane each
    kSeqCmdComposeOffsetLenX = 58, kSeqCmdComposeCurveMid, kSeqCmdComposeLenXAmp, kSeqCmdComposeSeparated,
    kSeqCmdCopySteps, kSeqCmdPasteSteps, kSeqCmdRouteLevel, kSeqCmdRouteGate, kSeqCmdRouteNone, kSeqCmdRandom,
  };
  void MarpCommand(int32_t command);
  void Seq64Command(int32_t tag);
  // Compose (the composer works aside; its values are written in one locked
  // pass): the Marp (legacy: the old composer), sequencer target, or with
  // only the lanes of mask composed.
  void ComposeMarp(bool withUndo, bool legacy);
  void ComposeSeq64(int32_t target, bool withUndo);
  void ComposeSeq64WithLanes(int32_t target, uint32_t mask, bool withUndo);
  // Reads a ".marp"/".seq64" preset into the target's compose settings
  // (false, nothing changed, for a bad file) and composes when asked.
  bool ComposeFromPreset(int32_t target, const std::string& path, bool compose);
  // A random preset of the target's folder tree, read and composed; false when there is none.
  bool RandomCompose(int32_t target);
  // A chord item of a compose menu.
  void ChooseComposeChord(int32_t target, int32_t chord);
  void ApplyComposed(int32_t target, const TComposeSteps& steps, const std::string& undoName);
  // The target's compose settings dialog (commands 44 and 2), asked with the
  // fields of SynthCardSeq64Compose.h; OK puts the edited settings back. False when cancelled.
  bool EditComposeSettings(int32_t target);
  // Tests fix the composer's seed; 0 draws one from the clock.
  uint64_t FixedComposeSeed = 0;
  uint64_t ComposeSeed();
  // The compose settings records, kept outside the programs.
  struct TComposeRecords {
    TComposeRecords();
    ~TComposeRecords();
    std::unique_ptr<TMarpComposeSettings> Marp;
    std::unique_ptr<TSeq64ComposeSettings> Seq64;
  } Compose;

  // The five step-sequencer menus (GUI thread); the Seq64 ones act on CurrentSeq64.
  TMenuModel BuildMarpComposeMenu();
  TMenuModel BuildMarpSequencerMenu();
  TMenuModel BuildSeq64ComposeMenu();
  TMenuModel BuildSeq64GrooveMenu();
  TMenuModel BuildSeq64SequencerMenu();
  // The ".marp"/".seq64" files of folder and its subfolders (never through a
  // symlinked folder; hidden names skipped) as items that read the preset
  // into the target's settings and, with compose, compose.
  void AddPresetItems(TMenuModel& parent, const std::string& folder, const std::string& extension, int32_t target,
                      bool compose);
  bool UndoStepAvailable(int32_t target, bool undo) const;

  // ---- editor pages (layout data, GUI thread) ----
  // The page group of the Marp and Seq pages, and the id of the area their switch buttons redraw.
  static constexpr int32_t kStepPageGroup = 2833;
  // Adds under the card's main page the "Marp" page (with its "Arp" and
  // "Strum" sub-pages) and one "Seq" page per sequencer, their switch
  // buttons "Marp" and "Seq64x1".."Seq64x4" in a row on the main page, the
  // menu and "Preset" buttons, and places every parameter of those blocks
  // on its page. A page is as large as its controls need; the main page and
  // the editor grow to hold the pages. Nothing for a card without the blocks.
  void AddStepSequencerPages(TEffectEditorLayout& layout, int32_t mainPage);
  int32_t MarpPage = -1, ArpPage = -1, StrumPage = -1;  // panels of the last layout; -1 none
  std::array<int32_t, stepseq::kMaxSeq64> Seq64Page{-1, -1, -1, -1};
  // One folder of a preset tree: its visible subfolders (not symlinked ones:
  // a link back up would never end) and its files whose extension is
  // exactly "." + extension, each sorted; false when it is no folder.
  static bool ListPresetFolder(const std::string& dir, const std::string& extension,
                               std::vector<std::string>& subfolders, std::vector<std::string>& files);

  // A random file with that extension (case-sensitive) in folder or any
  // subfolder, never following symlinked folders; empty when there is none.
  std::string PickRandomFile(const std::string& folder, const std::string& extension);
  // The generator of the step edits, seeded from the steady clock (tests seed it).
  std::mt19937_64 EditRandom{TSeqRandom::ClockSeed()};
  double NextRandom();

  // ---- fields ----
  int32_t Seq64Count = 0;  // 0..4, set by the card before MapParamKinds
  std::array<bool, stepseq::kMaxSeq64> Seq64Enabled{};
  std::array<bool, stepseq::kMaxSeq64> Seq64Powered{};
  int32_t PoweredSeq64 = 0;
  std::array<double, stepseq::kMaxSeq64> Seq64ToPitch{};
  std::array<int16_t, stepseq::kSeq64KindCount> KindToParam;
  std::vector<int16_t> ParamToKind;
  int32_t CurrentSeq64 = 0;

  bool MarpPresent = false, MarpOn = false;
  bool TakesMidi = false, TakesNotes = false, TakesBend = false;
  std::vector<std::unique_ptr<TDSPStepSequencerVoice>> MarpVoices;
  TDSPStepSequencerVoice* LastStartedVoice = nullptr;
  int32_t MarpPoolSize = -1, MarpVoiceCount = -1;
  int32_t WantedMarpVoices = 1;
  int32_t HighestUsed = 0;
  int32_t LastMarpNote = -1000;
  int32_t LastMarpKey = 60, LastMarpVelocity = 100;
  bool MarpCountChanged = false, MarpForcedRebuild = false, MarpRebuilding = false;
  float IncomingBend = 0.0f;
  bool BendSent = false;
  float VelocityScale = 1.0f;
  int16_t MarpTranspose = 0;
  bool MarpLegato = true;
  bool SendNotes = true, SendBend = true, SendMods = true;
  int16_t Mod1Type = 0, Mod2Type = 0;
  int32_t Mod1Number = 0, Mod2Number = 0;
  bool SmartMod = true;
  int32_t ControllerPeriod = 30;
  int32_t StrumChord = 0;
  bool StrumDiatonic = false;
  float StrumSpacing = 0.0f;
  int32_t StrumMode = 0;
  int32_t StrumPatternLength = 1;
  std::array<int32_t, 101> StrumPattern{};
  double EnvelopeMix = 0.0;

 protected:
  bool AnySequencerPowered() const override { return TSynthCardArpSynth::AnySequencerPowered() || PoweredSeq64 > 0; }

 private:
  bool Seq64KindSplit(int32_t kind, int32_t& seq, int32_t& j) const;
  void ApplyMarpKind(int32_t kind);
  void ApplySeq64Kind(int32_t seq, int32_t j);
  void SetMarpOn(bool on);
  void QueueStrumNote(TDSPStepSequencerVoice& v, int32_t member, int32_t velocity, float& delay);
  void FlushStrumQueue(TDSPStepSequencerVoice& v);
  enum class TRelease { All, Untied, Due };
  void ReleasePendingNotes(TDSPStepSequencerVoice& v, TRelease mode);
  void AddPendingNoteOff(TDSPStepSequencerVoice& v, const TDelayEvent& e);
  int32_t TargetValueCount(int32_t target) const;
  // A new undo step of the target with no snapshot yet; null for a target not mapped.
  TUndoRedo* NewUndoStep(int32_t target, const std::string& name);
  // The target's step values into values (as many as both hold); the caller holds the audio lock.
  void ReadStepValues(int32_t target, std::vector<int32_t>& values);
  int32_t TargetLanes(int32_t target) const;

  std::unique_ptr<TUndoManager> MarpUndo;
  std::array<std::unique_ptr<TUndoManager>, stepseq::kMaxSeq64> Seq64Undo;
};
