#pragma once
// TPAMSynth2 ("Uv88"): the universal synth card, eight oscillators per voice
// on the synthesizer layer. This stage gives the card its identity, its
// 10,050 parameters (the layers' groups placed around the card's own fixed
// indices, the eight oscillator blocks from one table, the global voice and
// cross-modulation parameters), the two modulation-target lists, the value
// texts and the sampler-bank bookkeeping; it stores and reopens every value
// through the programs.
//
// Files: UniversalSynth.cpp (identity, life cycle, bank), UniversalLayout.cpp
// (where the layers' parameters go), UniversalParams.cpp (the card's own
// declarations), UniversalTargets.cpp (the "VMod"/"VMod2" lists),
// UniversalTexts.cpp (value texts and tracking sources), UniversalVoices.cpp
// (the oscillator records, voice creation and start, matrix routing),
// UniversalRender.cpp (the block render and the voice control update),
// UniversalLifecycle.cpp (rate, resume, process, the voice-effect chain).
//
// Threads: as the layer; declarations and texts on the GUI thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cards/base/CardIdentity.h"
#include "cards/universal/UniversalOscBlock.h"
#include "cards/universal/UniversalPages.h"
#include "cards/universal/UniversalPlay.h"
#include "cards/universal/UniversalSettings.h"
#include "cards/voices/DSPPAMVoice3.h"
#include "cards/voices/SynthCardXSPSynth.h"
#include "cards/voices/XSPStage2Editor.h"
#include "dsp/envelopes/MultiPointEnvelope.h"
#include "dsp/envelopes/ValueMap.h"
#include "plugin/CardEditorData.h"
#include "plugin/CardEditorLayout.h"
#include "plugin/CardRandom.h"
#include "plugin/OscillatorImageSource.h"
#include "synthesis/DSPMultiSynthOsc.h"

class TSamplerEngine;
class TMenuModel;
class TStream;
struct TPostBackRecord;

namespace universal {

constexpr int32_t kParamCount = 10050;
constexpr int32_t kEditorWidth = 800, kEditorHeight = 591;
constexpr int32_t kHelpContext = 4112;
// Indices the card never declares.
constexpr int32_t kGapIndex = 6284, kGapFirst = 8059, kGapLast = 8086;

// The tracking sources of the card's own source parameters (display kind 84):
// 0 none, 1 "KeyScale", a gentle key scaling around middle C within -0.5..0.5,
// so the default amplitude tracking (source 1, gain -1) keeps every key and
// velocity audible; then velocity, key, the LFOs, envelopes, controllers and
// the layer's envelopes, maps and pads. Numbers above the list read 0.
int32_t TrackSourceCount();
std::string TrackSourceName(int32_t source);
// The value of a key- or velocity-driven source for a note (key 0..127,
// velocity 1..127); the modulation-driven ones read 0 here (the voices give
// them their values).
double TrackSourceNoteValue(int32_t source, int32_t key, int32_t velocity);

}  // namespace universal

class TPAMSynth2 : public TIdentifiedCard<TPAMSynth2, TSynthCardXSPSynth>,
                   public TEffectEditorSource,
                   public TCardEditorData {
 public:
  static constexpr TCardIdentity kIdentity{
      .Unit = "PAMSynth2", .ClassName = "PAMSynth2.TPAMSynth", .Kind = TCardKind::Instrument,
      .DisplayName = "Ririrurid Erara Z 1.02", .SecondName = "Universal",
      .Description = "8 Oscillator multi-synthesis based synthesizer, featuring FM, RM, Synch, PAM, multi-point "
                     "envelopes and gate sequencers. Built for the Zarvo synth rack. The pipe model is a two-part "
                     "digital waveguide.",
      .Version = 1, .HelpContext = universal::kHelpContext, .UniqueId = "Uv88", .ParamCount = universal::kParamCount,
      .EditorWidth = universal::kEditorWidth, .EditorHeight = universal::kEditorHeight};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);

  TPAMSynth2();
  ~TPAMSynth2() override;

  void Initialize() override;
  void AssignParamIndices() override;
  void DeclareParams() override;
  bool GetParamDisplay(int32_t type, int32_t number, double value, std::string& text) const override;
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t index) override;

  // Returns the card to the engine's default bank: refused with a message
  // for the default bank, asked first otherwise.
  void ClearLoadedBank();

  // The default amplitude tracking factor for a note: 1 + source value x gain
  // of "Amp Track Src"/"Amp Track Amt" as the card stands.
  double AmpTrackFactor(int32_t key, int32_t velocity) const;

  // The voices' filter option.
  uint8_t FilterOption = 1;
  // Sampler bank: 0 the engine's default bank, above 0 a bank this card holds.
  int32_t LoadedBank = 0;
  std::string BankFileName;
  TSamplerEngine* Engine = nullptr;

  // The layer's first twelve voice envelopes under the card's names.
  std::array<std::string, 15> VoiceEnvelopeNames;
  std::array<double, 15> VoiceEnvelopeLevels{};
  // Six image positions (-1 none) and values; the MPE-continue amounts.
  std::array<int32_t, 6> ImagePositions{};
  std::array<int32_t, 6> ImageValues{};
  // The six pictures the oscillators read (card-wide, not per program); each
  // brackets its changes with the card's lock. ImageCount is 6 once made.
  std::vector<std::unique_ptr<TOscillatorImage>> Images;
  int16_t ImageCount = 0;
  // Picture i, null outside 0 .. ImageCount - 1.
  TOscillatorImage* Image(int32_t i) const {
    return i >= 0 && i < ImageCount && static_cast<size_t>(i) < Images.size() ? Images[static_cast<size_t>(i)].get()
                                                                               : nullptr;
  }
  // An oscillator's image source: count samples of oscillator o's picture,
  // read from the voice's place scan. Audio thread, lock held.
  void RenderOscImage(int32_t o, double* wave, int32_t count, double& scan, bool fromStart, double speedMod,
                      double readMod) const;
  std::array<float, 5> MpeContinue{};

  // ---- play path: oscillator records, voices, render, life cycle ----
  // Record n is what every voice's oscillator n reads; the FM, RM and Synch
  // matrices are the records' rows (carrier n, modulator m).
  std::array<TPAMOscSettings, universal::kOscillators> OscSettings;
  std::array<universal::TOscPlay, universal::kOscillators> OscPlay;
  std::array<std::array<universal::TSlotPlay, universal::kEnvelopeSlots>, universal::kOscillators> SlotPlay;
  // Bit s of oscillator o: SlotPlay[o][s].Power (the control update visits only those and the slots not yet idle).
  std::array<uint32_t, universal::kOscillators> PoweredSlots{};
  universal::TCardPlay Play;
  universal::TVoiceEffects Fx;
  void ProcessAudio() override;
  bool Process() override;
  void StartVoice(TVoiceNoteStart& note) override;
  void SetRateContext(TDSPRateContext* given) override;
  void PlayStateChanged() override;
  void Resume(bool flag) override;
  // Audio thread: one control update of a voice (before its chunk).
  void VoiceControlUpdate(TDSPPAMVoice3& v);
  void UpdateGlobalSpeed(TDSPPAMVoice3& v);
  // The value of tracking source s (1..) for the voice being updated; 0 for none.
  double SourceValue(TDSPPAMVoice3& v, int32_t source) const;
  // Routing of one carrier row (0..7) or of all rows; any thread that changes parameters.
  void UpdateFMRouting(int32_t carrier);
  void UpdateRMRouting(int32_t carrier);
  void UpdateSynchRouting(int32_t carrier);
  void UpdateAllFMRouting();
  void UpdateAllRMRouting();
  void UpdateAllSynchRouting();
  // What every voice's oscillator o must redo at its next slice; nothing while suspended.
  void MarkOscSourcesChanged(int32_t o);
  void MarkOscChainChanged(int32_t o);
  void MarkOscSourcesAndChainChanged(int32_t o);
  void MarkOscWaveOutdated(int32_t o);
  void MarkOscWaveRebuild(int32_t o);
  void MarkOscPipeRetune(int32_t o);
  void InvalidateOscFFT(int32_t o);
  void SetOscBankSource(int32_t o);
  void SetAllOscBankSources();
  // Oscillator o's filter n (1..4) takes its cutoff again when it is on.
  void RefreshOscFilter(int32_t o, int32_t n);
  // The voice-effect chain: the five places in order (-1 empty); nothing while suspended.
  void BuildVoiceEffectChain();
  void RunVoiceEffects(TDSPPAMVoice3& v, double* left, double* right, int32_t count);
  std::array<int32_t, universal::kVoiceEffects> ChainPlaces{-1, -1, -1, -1, -1};
  bool ChainActive = false;
  template <class F>
  void ForEachPAMVoice(F&& f) {
    for (auto& p : Voices) f(static_cast<TDSPPAMVoice3&>(*p));
  }
  // Oscillator o (0..7) of every voice.
  template <class F>
  void ForEachOsc(int32_t o, F&& f) {
    if (o < 0 || o >= universal::kOscillators || Suspended()) return;
    for (auto& p : Voices) f(*static_cast<TDSPPAMVoice3&>(*p).Osc[static_cast<size_t>(o)]);
  }
  // Derived rate values: 6.28319 / rate and rate x 0.125.
  double AngularStep = 6.28319 / 44100.0, EighthRate = 44100.0 * 0.125;
  int32_t OldestVoice = 0;
  double GlobalSpeedNow = 0;
  // The modulation sum of parameter i for the voice being updated (0 outside).
  double ModAt(int32_t i) const { return i >= 0 && i < static_cast<int32_t>(M.size()) ? M[static_cast<size_t>(i)] : 0.0; }
  // The current value of the layer's voice envelope e (0 "Amp" .. 11 "Synch") for a voice.
  double VoiceEnvValue(TDSPPAMVoice3& v, int32_t e) const;

 protected:
  xsp::TXSPVoiceState* XspState(TVoiceBase& voice) override { return static_cast<TDSPPAMVoice3*>(&voice); }

 public:
  // ---- parameter handlers (UniversalParamChange.cpp, UniversalOscParams.cpp, UniversalSourceParams.cpp) ----
  // Turns a changed parameter into the records and play values above; on the
  // thread that changes it (what allocates is posted from the audio thread).
  void CtrlChanged(int32_t index) override;
  void UpdatePortamento() override;
  std::array<universal::TOscParams, universal::kOscillators> OscParams;
  std::array<std::array<universal::TOscEnvSlot, universal::kEnvelopeSlots>, universal::kOscillators> OscEnv;
  // Some oscillator plays the audio input (source 10).
  bool AudioInSource = false;
  void UpdateActiveOscCount();
  // A new voice takes the card's settings: its FFT blocks read the card's FFT
  // settings, its filters and tuners take the card's types and tuning. GUI
  // thread (it builds filters).
  void PrepareVoice(TDSPPAMVoice3& voice);
  // The voices' FFT blocks (bit 0 left, 1 right) and oscillator o's (bit 2 + o)
  // rebuilt: at once off the audio thread, else marked and posted.
  void RequestVoiceFFTRebuild(uint32_t mask);
  static constexpr int32_t kParamPost = 23078;

 private:
  // Each by the parameter's field in its oscillator's block (osc::TField).
  void ApplyOscCommonParam(int32_t field, int32_t o, int32_t index);
  // Its parts by kind of field; each true when it took the field.
  struct TOscFieldValue;
  bool ApplyOscRangeField(const TOscFieldValue& p);
  bool ApplyOscPlayField(const TOscFieldValue& p);
  bool ApplyOscProcessField(const TOscFieldValue& p);
  bool ApplyOscWaveField(const TOscFieldValue& p);
  void ApplyOscTuning(int32_t tune, int32_t fine, int32_t o, int32_t diatonic);
  // Each oscillator's glide from the card's and its "GlideAmt".
  void UpdateOscGlide();
  void ApplyOscStringParam(int32_t field, int32_t o, int32_t index);
  void ApplyOscPipeParam(int32_t field, int32_t o, int32_t index);
  void ApplyOscImageParam(int32_t field, int32_t o, int32_t index);
  void ApplyOscPAMParam(int32_t field, int32_t o, int32_t index);
  void ApplyOscFormantParam(int32_t field, int32_t o, int32_t index);
  void ApplyOscEnvParam(int32_t field, int32_t o, int32_t index);
  void ApplyOscModEnvParam(int32_t field, int32_t o, int32_t index);
  void ApplyOscEnvField(int32_t o, int32_t slot, int32_t field, int32_t index);
  void CardCtrlChangedLevel(int32_t index);
  void ApplyFilterPair(int32_t pair, int32_t entry, int32_t index);
  void ApplyFFTParam(int32_t index);
  void ApplyFFTChannels();
  void InvalidateVoiceFFT(bool left, bool right);
  // Moves the order value v into slot s of count slots from first, swapping
  // with the slot that held it (not while suspended or inside a swap).
  void SwapOrder(int32_t first, int32_t count, int32_t s, int32_t v);
  // Filter types are built off the audio thread: from there the work is
  // posted and done on the GUI thread.
  void RequestVoiceFilterTypes(uint32_t mask);
  void ApplyVoiceFilterTypes(uint32_t mask);
  void PostParamWork();
  void OnParamPost(const TPostBackRecord* record);
  double Rate() const { return Context && Context->SampleRate > 0 ? Context->SampleRate : 44100.0; }
  bool SwapGuard_ = false;  // this card's order swap in progress
  std::atomic<uint32_t> PendingFilterTypes_{0}, PendingFFT_{0};
  std::atomic<bool> ParamPostQueued_{false};
  // Drops this card's pending posts when it goes.
  struct TParamPostOwner {
    TPAMSynth2* Card;
    ~TParamPostOwner();
  } ParamPostOwner_{this};
  // ---- end of parameter handlers ----

  // ---- drawn envelopes and maps, sampler bank, menu (uvstore) ----
 public:
  static constexpr int32_t kPrograms = 128, kOscCount = 8, kEnvSlots = 23, kMapSlots = 4;
  static constexpr int32_t kFirstWaveSlot = 19;
  static constexpr int32_t kFormant1WaveSlot = 21, kFormant2WaveSlot = 22;
  static constexpr int32_t kBankMessage = 122210;
  // Per program and oscillator: the drawn envelopes (slots 0..18) and wave
  // cycles (19..22), and the four harmonic maps; empty until drawn. The
  // voices hold plain references to the current program's objects; an object
  // leaves the voices under the card lock before it is freed.
  TMultiPointEnvelopeData* OscEnvelope(int32_t program, int32_t osc, bool create, int32_t slot);
  TMultiPointEnvelopeData* GetOrCreateOscEnvelope(int32_t program, int32_t osc, int32_t slot);
  void FreeOscEnvelope(int32_t program, int32_t osc, int32_t slot);
  // Any thread; takes the card lock (re-entrant): the voices' references of
  // the slot, its settings record and, for 19..22, the oscillator's wave table.
  void BindOscEnvelope(int32_t osc, int32_t slot);
  TValueMap* OscMap(int32_t program, int32_t osc, bool create, int32_t slot);
  TValueMap* GetOrCreateOscMap(int32_t program, int32_t osc, int32_t slot);
  void FreeOscMap(int32_t program, int32_t osc, int32_t slot);
  void BindOscMap(int32_t osc, int32_t slot);
  // The current program's objects (null when empty), for a voice the pool makes.
  TMultiPointEnvelopeData* CurrentOscEnvelope(int32_t osc, int32_t slot) const;
  const TValueMap* CurrentOscMap(int32_t osc, int32_t slot) const;
  // One oscillator's drawn objects of one program as an "osCd" record. The
  // reader parses aside and swaps under the card lock; a foreign tag reads
  // nothing, a cut record throws EStreamError and changes nothing.
  int64_t SaveOscRecord(int32_t program, int32_t osc, TStream& stream) const;
  int64_t LoadOscRecord(int32_t program, int32_t osc, TStream& stream);
  // The class a slot's number calls for.
  static std::unique_ptr<TMultiPointEnvelopeData> MakeOscSlotObject(int32_t slot);
  static std::unique_ptr<TValueMap> MakeOscMapObject(int32_t slot);
  // One oscillator's drawn objects held aside.
  struct TOscObjects {
    std::array<std::unique_ptr<TMultiPointEnvelopeData>, kEnvSlots> Envelopes;
    std::array<std::unique_ptr<TValueMap>, kMapSlots> Maps;
  };
  // Reads an "osCd" record into objects: false (stream put back) for a
  // foreign tag; EStreamError for a cut or damaged record. An entry outside
  // the slots is read and dropped (logged), so the stream stays aligned.
  static bool ReadOscObjects(TStream& stream, TOscObjects& objects);
  // Swaps objects into the slots under the card lock; the old objects come
  // back in objects, for the caller to free after the lock.
  void InstallOscObjects(int32_t program, int32_t osc, TOscObjects& objects);
  void ParamsApplied() override;
  void ClearProgramData(int32_t program) override;
  // Editor callbacks: the get side never creates without the flag; the
  // changed side re-binds and asks for a full redraw.
  TMultiPointEnvelopeData* EnvelopeEditorGet(int32_t osc, int32_t slot, bool create);
  void EnvelopeEditorChanged(int32_t osc, int32_t slot);
  TValueMap* MapEditorGet(int32_t osc, int32_t slot, bool create);
  void MapEditorChanged(int32_t osc, int32_t slot);
  std::string& ProgramNoteText(int32_t program) { return ProgramNotes[static_cast<size_t>(program & 127)]; }
  void ProgramNoteChanged() { PostEditorRefresh(); }
  // The editors register these to hear of a re-bound slot (GUI thread).
  std::function<void(int32_t osc, int32_t slot)> OnEnvelopeEditorRefresh, OnMapEditorRedraw;

  std::array<std::string, kPrograms> ProgramNotes;

  // Sampler bank (GUI thread): a file made the card's bank, its search, the
  // post the card-state reader sends, the return to the default bank.
  bool LoadSamplerBank(const std::string& fileName);
  std::string FindSamplerBank(const std::string& fileName);
  void PostBankLoad();
  // The popup menu: the five bank items (BuildRackMenu; the rack's card menu
  // shows them too), then the instrument base's items.
  void BuildPopupMenu(TMenuModel& menu, uint8_t flag) override;
  void BuildRackMenu(TMenuModel& menu);

 private:
  // The card lock (the audio lock, re-entrant) for one scope.
  struct TLockScope {
    explicit TLockScope(TPAMSynth2& card) : Card(card) { Card.Lock(); }
    ~TLockScope() { Card.Unlock(); }
    TLockScope(const TLockScope&) = delete;
    TLockScope& operator=(const TLockScope&) = delete;
    TPAMSynth2& Card;
  };
  int32_t CurrentProgramIndex() const;
  void RefreshEnvelopeEditor(int32_t osc, int32_t slot);
  void RedrawMapEditor(int32_t osc, int32_t slot);
  // Under the card lock: drops every voice reference to these objects.
  void UnbindObjects(const std::vector<const void*>& gone);
  void RenderWaveSlot(int32_t osc, int32_t slot, const TMultiPointEnvelopeData* drawn);
  void OnBankPost(const TPostBackRecord* record);
  // Under the card lock: the bank number into the oscillators' records, their samplers re-pick.
  void PointOscillatorsAtBank();
  std::array<std::array<std::array<std::unique_ptr<TMultiPointEnvelopeData>, kEnvSlots>, kOscCount>, kPrograms> Envelopes_;
  std::array<std::array<std::array<std::unique_ptr<TValueMap>, kMapSlots>, kOscCount>, kPrograms> Maps_;
  // ---- end uvstore ----

  // ---- patch storage (UniversalPatch.cpp) ----
 public:
  // "PamX" after the layer's program data (the note text and the eight
  // "osCd" records), written for a program with a name or with any note
  // text or drawn object; read aside, applied after the whole load.
  int64_t WriteProgramExtra(int32_t program, TStream& stream, bool programOnly) override;
  std::unique_ptr<TProgramExtra> ReadProgramExtra(TStream& stream, bool programOnly) override;
  void ApplyProgramExtra(int32_t program, TProgramExtra& extra) override;
  // "xcHk" after the whole program list: the six images and the sampler-bank
  // file name; the bank itself is loaded later on the GUI thread (PostBankLoad).
  int64_t WriteBankExtra(TStream& stream) override;
  std::unique_ptr<TProgramExtra> ReadBankExtra(TStream& stream) override;
  void ApplyBankExtra(TProgramExtra& extra) override;
  // Programs stored by older versions of the card, brought to the current layout.
  void UpdateDependentParams(int32_t program, int32_t version) override;
  // The layer's copy, then the note text and the drawn objects.
  bool CopyProgramTo(int32_t target) override;
  // Clears the six images, then every parameter.
  void ResetAllParams() override;
  // A note text or a drawn object not in its default state.
  bool ProgramHoldsData(int32_t program) const;
  // ---- end patch storage ----

 public:
  // ---- editor, oscillator presets and menus (UniversalEditor.cpp, UniversalOscPresets.cpp, UniversalMenus.cpp) ----
  // The drawn editor: the page tree and its controls from the card's tables.
  // Off (SkinnedEditor false) only the layer's pages are built.
  TEffectEditorLayout BuildEditorLayout() override;
  bool SkinnedEditor = true;
  // The panel of a page id of the last layout (-1 none); the page id of every placed parameter.
  std::vector<int32_t> PagePanels;
  std::vector<int32_t> ParamPageIds;
  // The random commands' generator, the card's own: seeded once when the
  // card is made (tests seed it again), never inside a command.
  TCardRandom MenuRandom;
  // The oscillator (0..7) and matrix (0..2) the last opened menu works on.
  int32_t MenuOsc = 0, MenuMatrix = 0;
  // The full redraw of the open editor (GUI thread).
  void RedrawEditor();
  // Matrix 0 FM, 1 RM, 2 Synch; modulator and carrier 1..8.
  static int32_t MatrixCell(int32_t matrix, int32_t modulator, int32_t carrier);
  TMenuModel BuildMatrixMenu(int32_t matrix);
  void MatrixCommand(int32_t matrix, int32_t command);
  void SetMatrixAlgorithm(int32_t matrix, int32_t n);
  // PAM peaks of oscillator osc (0..7): compose 1..20, reset 21..28, one wave for all.
  void PAMRandomize(int32_t osc, int32_t command);
  void PAMReset(int32_t osc, int32_t command);
  void PAMSetAllWaves(int32_t osc, int32_t wave);
  TMenuModel BuildPAMComposeMenu(int32_t osc);
  TMenuModel BuildPAMResetMenu(int32_t osc);
  TMenuModel BuildPAMWaveMenu(int32_t osc);
  static std::vector<std::pair<std::string, int32_t>> PAMButtons();
  // Oscillator presets (".mosc"): the oscillator's 759 values and its drawn curves.
  int64_t SaveOscPreset(int32_t osc, TStream& stream);
  // Reads a preset into oscillator osc: 0 and nothing changed for a foreign
  // tag; throws EStreamError for a damaged one (nothing changed either).
  int64_t LoadOscPreset(int32_t osc, TStream& stream);
  // Throws EStreamError when the file cannot be written (an old file stays).
  void SaveOscPresetFile(int32_t osc, const std::string& fileName);
  // The bytes read; 0 for a missing or foreign file; a damaged one says why.
  int64_t LoadOscPresetFile(int32_t osc, const std::string& fileName);
  // 0 load, 1 save (with dialogs), 2 copy, 3 paste.
  void OscPresetCommand(int32_t command, int32_t osc);
  TMenuModel BuildOscPresetMenu(int32_t osc);
  // The preset folder (made when missing) and the clipboard file; tests may
  // put the folder elsewhere (empty restores the data folder's).
  std::string OscPresetFolder() const;
  std::string OscClipboardFile() const;
  static void SetOscPresetFolder(const std::string& folder);
  // The panel of a page of oscillator osc0 (0..7; -1 for a card-wide page) in the last layout; -1 none.
  int32_t PanelOfPage(int32_t osc0, int32_t page) const;
  // The tag of a drawn-curve editor: oscillator and envelope slot (maps: slot + kMapTagOffset).
  static constexpr int32_t kMapTagOffset = 50;
  static constexpr int32_t EditorTag(int32_t osc0, int32_t slot) { return 100 * osc0 + slot; }
  void AddEditorControls(TEffectEditorLayout& layout);
  // Each panel's OwnHeight from what stands on it (panels from firstPanel on).
  void SetOwnHeights(TEffectEditorLayout& layout, size_t firstPanel) const;
  // The layer's pages under the page tree (BuildEditorLayout); their bottom and width.
  std::pair<int32_t, int32_t> PlaceLayerPages(TEffectEditorLayout& layout, int32_t envPanel, int32_t lfoPanel,
                                              int32_t left, int32_t width, int32_t buttonsTop);
  // A page of the layer's second stage on panel (top-left corner at left, top).
  void AddStage2Page(TEffectEditorLayout& layout, int32_t panel, const xsp::TStage2Page& page, int32_t left,
                     int32_t top, int32_t width);
  // The image editors show picture tag (null outside the pictures); the pads
  // are the layer's (tag 0..5).
  TSPImageSource* EditorImage(int32_t tag) override;
  bool EditorPadValues(int32_t tag, double (&values)[4]) override { return xsp::PadEditorValues(*this, tag, values); }
  void EditorPadChanged(int32_t tag, double x, double y) override { xsp::PadEditorChanged(*this, tag, x, y); }
 private:
  std::vector<std::unique_ptr<TOscillatorImageSource>> ImageSources_;
  void InitOscRecords();
  void UpdateRouting(int32_t matrix, int32_t carrier);
  void RenderOscillators(TDSPPAMVoice3& v, int32_t pass);
  void RenderVoiceChunk(TDSPPAMVoice3& v, int32_t offset, int32_t pass, bool first);
  void UpdateOscillator(TDSPPAMVoice3& v, int32_t o, double speed);
  TDSPPAMVoice3* CurrentVoice_ = nullptr;
  std::array<const double*, 2> InputBlocks_{};
  std::vector<double> DryBusL_, DryBusR_;
  // The current program's value, for the const text and factor routines.
  int32_t ParamNow(int32_t index) const { return const_cast<TPAMSynth2*>(this)->GetParamInt(index); }
  void AddModTargets();
  void DeclareGlobalParams();
  void DeclareCrossModulation();
  // The chain's text without coming back here (the chain falls back to GetParamDisplay).
  mutable bool InChainText_ = false;
  mutable std::atomic<bool> PatchTextLogged_{false};
};
