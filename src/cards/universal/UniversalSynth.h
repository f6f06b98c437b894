#pragma once
// TPAMSynth ("Uv88"): the universal synth card, eight oscillators per voice
// on the synthesizer layer. This stage gives the card its identity, its
// 10,050 parameters (the layers' groups placed around the card's own fixed
// indices, the eight oscillator blocks from one table, the global voice and
// cross-modulation parameters), the two modulation-target lists, the value
// texts and the sampler-bank bookkeeping; it stores and reopens every value
// through the programs. The voices are built but render nothing yet.
//
// Files: UniversalSynth.cpp (identity, life cycle, bank), UniversalLayout.cpp
// (where the layers' parameters go), UniversalParams.cpp (the card's own
// declarations), UniversalTargets.cpp (the "VMod"/"VMod2" lists),
// UniversalTexts.cpp (value texts and tracking sources).
//
// Threads: as the layer; declarations and texts on the GUI thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cards/base/CardIdentity.h"
#include "cards/universal/UniversalOscBlock.h"
#include "cards/universal/UniversalPages.h"
#include "cards/voices/SynthCardXSPSynth.h"
#include "dsp/envelopes/MPEnvelope.h"
#include "dsp/envelopes/ValueMap.h"
#include "plugin/CardEditorLayout.h"
#include "plugin/CardRandom.h"
#include "synthesis/DSPMultiSynthOsc.h"

class TSamplerEngine;
class TDSPPAMVoice3;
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

class TPAMSynth : public TIdentifiedCard<TPAMSynth, TSynthCardXSPSynth>, public TEffectEditorSource {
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

  TPAMSynth();
  ~TPAMSynth() override;

  void Initialize() override;
  void AssignParamIndices() override;
  void DeclareParams() override;
  bool GetParamDisplay(int32_t type, int32_t number, double value, std::string& text) const override;
  std::unique_ptr<TQARNVoice> CreateVoice(int16_t index) override;
  // Silent until the card plays: no voice renders.
  void ProcessAudio() override { OutputSounding = false; }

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
  std::array<float, 5> MpeContinue{};

  // ---- drawn envelopes and maps, sampler bank, menu (uvstore) ----
 public:
  static constexpr int32_t kPrograms = 128, kOscCount = 8, kEnvSlots = 23, kMapSlots = 4;
  static constexpr int32_t kFirstWaveSlot = 19;
  static constexpr int32_t kBankMessage = 122210;
  // Per program and oscillator: the drawn envelopes (slots 0..18) and wave
  // cycles (19..22), and the four harmonic maps; empty until drawn. The
  // voices hold plain references to the current program's objects; an object
  // leaves the voices under the card lock before it is freed.
  TMPEnvelopeData* OscEnvelope(int32_t program, int32_t osc, bool create, int32_t slot);
  TMPEnvelopeData* GetOrCreateOscEnvelope(int32_t program, int32_t osc, int32_t slot);
  void FreeOscEnvelope(int32_t program, int32_t osc, int32_t slot);
  // Any thread; takes the card lock (re-entrant): the voices' references of
  // the slot, its settings record and, for 19..22, the oscillator's wave table.
  void BindOscEnvelope(int32_t osc, int32_t slot);
  TValueMap* OscMap(int32_t program, int32_t osc, bool create, int32_t slot);
  TValueMap* GetOrCreateOscMap(int32_t program, int32_t osc, int32_t slot);
  void FreeOscMap(int32_t program, int32_t osc, int32_t slot);
  void BindOscMap(int32_t osc, int32_t slot);
  // The current program's objects (null when empty), for a voice the pool makes.
  TMPEnvelopeData* CurrentOscEnvelope(int32_t osc, int32_t slot) const;
  const TValueMap* CurrentOscMap(int32_t osc, int32_t slot) const;
  // One oscillator's drawn objects of one program as an "osCd" record. The
  // reader parses aside and swaps under the card lock; a foreign tag reads
  // nothing, a cut record throws EStreamError and changes nothing.
  int64_t SaveOscRecord(int32_t program, int32_t osc, TStream& stream) const;
  int64_t LoadOscRecord(int32_t program, int32_t osc, TStream& stream);
  void ParamsApplied() override;
  void ClearProgramData(int32_t program) override;
  // Editor callbacks: the get side never creates without the flag; the
  // changed side re-binds and asks for a full redraw.
  TMPEnvelopeData* EnvelopeEditorGet(int32_t osc, int32_t slot, bool create);
  void EnvelopeEditorChanged(int32_t osc, int32_t slot);
  TValueMap* MapEditorGet(int32_t osc, int32_t slot, bool create);
  void MapEditorChanged(int32_t osc, int32_t slot);
  std::string& ProgramNoteText(int32_t program) { return ProgramNotes[static_cast<size_t>(program & 127)]; }
  void ProgramNoteChanged() { PostEditorRefresh(); }
  // The editors register these to hear of a re-bound slot (GUI thread).
  std::function<void(int32_t osc, int32_t slot)> OnEnvelopeEditorRefresh, OnMapEditorRedraw;

  std::array<std::string, kPrograms> ProgramNotes;
  // TEMP until the parameter and play blocks merge: the records this block writes.
  std::array<std::array<TMPEnvSettings, kEnvSlots>, kOscCount> OscEnvSettings{};
  std::array<TPAMOscSettings, kOscCount> OscSettings;
  void MarkOscWaveOutdated(int32_t o);
  void MarkOscWaveRebuild(int32_t o);
  void SetAllOscBankSources();

  // Sampler bank (GUI thread): a file made the card's bank, its search, the
  // post the card-state reader sends, the return to the default bank.
  bool LoadSamplerBank(const std::string& fileName);
  std::string FindSamplerBank(const std::string& fileName);
  void PostBankLoad();
  // The popup menu's bank items, then the instrument base's menu.
  void BuildPopupMenu(TMenuModel& menu, uint8_t flag) override;
  void BuildBankMenu(TMenuModel& menu);

 private:
  // The card lock (the audio lock, re-entrant) for one scope.
  struct TLockScope {
    explicit TLockScope(TPAMSynth& card) : Card(card) { Card.Lock(); }
    ~TLockScope() { Card.Unlock(); }
    TLockScope(const TLockScope&) = delete;
    TLockScope& operator=(const TLockScope&) = delete;
    TPAMSynth& Card;
  };
  int32_t CurrentProgramIndex() const;
  void RefreshEnvelopeEditor(int32_t osc, int32_t slot);
  void RedrawMapEditor(int32_t osc, int32_t slot);
  // Under the card lock: drops every voice reference to these objects.
  void UnbindObjects(const std::vector<const void*>& gone);
  void RenderWaveSlot(int32_t osc, int32_t slot, const TMPEnvelopeData* drawn);
  void OnBankPost(const TPostBackRecord* record);
  // Under the card lock: the bank number into the oscillators' records, their samplers re-pick.
  void PointOscillatorsAtBank();
  std::array<std::array<std::array<std::unique_ptr<TMPEnvelopeData>, kEnvSlots>, kOscCount>, kPrograms> Envelopes_;
  std::array<std::array<std::array<std::unique_ptr<TValueMap>, kMapSlots>, kOscCount>, kPrograms> Maps_;
  // ---- end uvstore ----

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
 private:
  // The current program's value, for the const text and factor routines.
  int32_t ParamNow(int32_t index) const { return const_cast<TPAMSynth*>(this)->GetParamInt(index); }
  void AddModTargets();
  void DeclareGlobalParams();
  void DeclareCrossModulation();
  // The chain's text without coming back here (the chain falls back to GetParamDisplay).
  mutable bool InChainText_ = false;
  mutable std::atomic<bool> PatchTextLogged_{false};
};
