#pragma once
// TInstrumentCardBase: the base of every built-in instrument card. A
// descendant renders into WorkLeft/WorkRight, sets BlockHasSound, then calls
// RenderBlock (FX modulation, the stage delays around the chain of seven
// stereo effects, the copy to the output port, silence detection, the tuner
// tone) and RenderOutputStage (output filters, limiter or gain, meters).
// The chain's 317 parameters are numbered by chain slot; a concrete card maps
// them onto its own indices through ChainSlotMap and calls RegisterShortNames.
//
// Threads: built, rate-set and destroyed on the GUI thread. RenderBlock,
// RenderOutputStage and the FX modulation run on the audio thread under the
// audio lock and allocate nothing. CtrlChanged runs on the thread that changed
// the value, under the audio lock (GUI edits take it through the framework);
// effects are reset in place, never replaced. The reverb's, the delay's and
// the chorus's lines are built when their power switch is first turned on, or with the
// rate when a stored program turns it on; a switch on the audio thread that
// would build them is handed to the GUI thread, as a new reverb mode is.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/Streams.h"
#include "dsp/MultiModeFilter.h"
#include "dsp/effects/Chorus.h"
#include "dsp/effects/DelayBlock.h"
#include "dsp/effects/Distortion.h"
#include "dsp/effects/Phaser.h"
#include "dsp/effects/ReverbBlock.h"
#include "dsp/effects/ThreeBandEQ.h"
#include "dsp/effects/XFilter.h"
#include "dsp/oscillators/DSPOscillator.h"
#include "engine/AudioLock.h"
#include "plugin/DSPPluginX.h"

constexpr int32_t kChainSlotCount = 317;
constexpr int32_t kModTargetCount = 134;
constexpr int32_t kSilenceLimit = 375;

// The chain's slots; a card maps each onto one of its parameter indices.
enum TChainSlot : int16_t {
  kSlotFxPower = 0,
  kSlotPreShift = 1,
  kSlotPostShift = 2,
  kSlotOrderReverb = 3,
  kSlotOrderDistortion = 4,
  kSlotOrderPhaser = 5,
  kSlotOrderDelay = 6,
  kSlotOrderChorus = 7,
  kSlotOrderXFilter = 8,
  kSlotOrderEq = 9,
  kSlotPreAmp = 10,
  kSlotPostAmp = 11,
  // reverb
  kSlotReverbOn = 12,
  kSlotReverbTime = 13,
  kSlotReverbDamp = 14,
  kSlotReverbPreDelay = 15,
  kSlotReverbFeedback = 16,
  kSlotReverbMode = 17,
  kSlotReverbSize = 18,
  kSlotReverbWet = 19,
  kSlotReverbPan = 20,
  kSlotReverbMix = 21,
  kSlotReverbInvL = 22,
  kSlotReverbInvR = 23,
  kSlotReverbF1On = 24,
  kSlotReverbF1Type = 25,
  kSlotReverbF1Cutoff = 26,
  kSlotReverbF1Q = 27,
  kSlotReverbF1Band = 28,
  kSlotReverbF2On = 29,
  kSlotReverbF2Type = 30,
  kSlotReverbF2Cutoff = 31,
  kSlotReverbF2Q = 32,
  kSlotReverbF2Band = 33,
  kSlotReverbDry = 34,
  // distortion
  kSlotDistOn = 35,
  kSlotDistWet = 36,
  kSlotDistPan = 37,
  kSlotDistMix = 38,
  kSlotDistInvL = 39,
  kSlotDistInvR = 40,
  kSlotDistDriveL = 41,
  kSlotDistDriveR = 42,
  kSlotDistL1On = 43,
  kSlotDistL1Type = 44,
  kSlotDistL1Cutoff = 45,
  kSlotDistL1Q = 46,
  kSlotDistL1Band = 47,
  kSlotDistL2On = 48,
  kSlotDistL2Type = 49,
  kSlotDistL2Cutoff = 50,
  kSlotDistL2Q = 51,
  kSlotDistL2Band = 52,
  kSlotDistR1On = 53,
  kSlotDistR1Type = 54,
  kSlotDistR1Cutoff = 55,
  kSlotDistR1Q = 56,
  kSlotDistR1Band = 57,
  kSlotDistR2On = 58,
  kSlotDistR2Type = 59,
  kSlotDistR2Cutoff = 60,
  kSlotDistR2Q = 61,
  kSlotDistR2Band = 62,
  kSlotDistSurround = 63,
  kSlotDistFlip = 64,
  kSlotDistTypeL = 65,
  kSlotDistTypeR = 66,
  kSlotDistPreFilter = 67,
  kSlotDistClipMode = 68,
  kSlotDistClipThreshold = 69,
  kSlotDistClipLevel = 70,
  kSlotDistClipType = 71,
  kSlotDistChannels = 72,
  kSlotDistDry = 73,
  // phaser
  kSlotPhaserOn = 74,
  kSlotPhaserWet = 75,
  kSlotPhaserPan = 76,
  kSlotPhaserMix = 77,
  kSlotPhaserInvL = 78,
  kSlotPhaserInvR = 79,
  kSlotPhaserPhaseL = 80,
  kSlotPhaserPhaseR = 81,
  kSlotPhaserDepthL = 82,
  kSlotPhaserDepthR = 83,
  kSlotPhaserFeedbackL = 84,
  kSlotPhaserFeedbackR = 85,
  kSlotPhaserCrossLR = 86,
  kSlotPhaserCrossRL = 87,
  kSlotPhaserWaveL = 88,
  kSlotPhaserWaveR = 89,
  kSlotPhaserLfoAmpL = 90,
  kSlotPhaserLfoAmpR = 91,
  kSlotPhaserLfoFreqL = 92,
  kSlotPhaserLfoFreqR = 93,
  kSlotPhaserStagesL = 94,
  kSlotPhaserStagesR = 95,
  kSlotPhaserShift = 96,
  kSlotPhaserChannels = 97,
  kSlotPhaserDry = 98,
  // delay
  kSlotDelayOn = 99,
  kSlotDelayTimeUnit = 100,
  kSlotDelayMix = 101,
  kSlotDelayWet = 102,
  kSlotDelayLengthL = 103,
  kSlotDelayLengthR = 104,
  kSlotDelayInvR = 105,
  kSlotDelayInvL = 106,
  kSlotDelayCrossLR = 107,
  kSlotDelayCrossRL = 108,
  kSlotDelayFeedbackL = 109,
  kSlotDelayFeedbackR = 110,
  kSlotDelayFilterLOn = 111,
  kSlotDelayFilterLCutoff = 112,
  kSlotDelayFilterLQ = 113,
  kSlotDelayFilterLBand = 114,
  kSlotDelayFilterROn = 115,
  kSlotDelayFilterRCutoff = 116,
  kSlotDelayFilterRQ = 117,
  kSlotDelayFilterRBand = 118,
  kSlotDelayFilterLType = 119,
  kSlotDelayFilterRType = 120,
  kSlotDelayPan = 121,
  kSlotDelayChannels = 122,
  kSlotDelayDry = 123,
  // chorus
  kSlotChorusOn = 124,
  kSlotChorusWet = 125,
  kSlotChorusPan = 126,
  kSlotChorusMix = 127,
  kSlotChorusInvL = 128,
  kSlotChorusInvR = 129,
  kSlotChorusTimeUnit = 130,
  kSlotChorusLengthL = 131,
  kSlotChorusLengthR = 132,
  kSlotChorusFeedbackL = 133,
  kSlotChorusFeedbackR = 134,
  kSlotChorusCrossLR = 135,
  kSlotChorusCrossRL = 136,
  kSlotChorusLfo1WaveL = 137,
  kSlotChorusLfo2WaveL = 138,
  kSlotChorusLfo1WaveR = 139,
  kSlotChorusLfo2WaveR = 140,
  kSlotChorusLfo1AmpL = 141,
  kSlotChorusLfo2AmpL = 142,
  kSlotChorusLfo1AmpR = 143,
  kSlotChorusLfo2AmpR = 144,
  kSlotChorusLfo1FreqL = 145,
  kSlotChorusLfo2FreqL = 146,
  kSlotChorusLfo1FreqR = 147,
  kSlotChorusLfo2FreqR = 148,
  kSlotChorusSizeL = 149,
  kSlotChorusSizeR = 150,
  kSlotChorusChannels = 151,
  kSlotChorusDry = 152,
  // XFilter
  kSlotXFilterOn = 153,
  kSlotXFilterCount = 154,
  kSlotXFilterTimeUnit = 155,
  kSlotXStageFirst = 156,  // .. 195: eight stages of five (XStageSlot)
  kSlotXFilterMix = 196,
  kSlotXFilterInvR = 197,
  kSlotXFilterInvL = 198,
  kSlotXFilterShift = 199,
  kSlotXFilterWet = 200,
  kSlotXFilterPan = 201,
  kSlotXFilterInterpolation = 202,
  kSlotXFilterChannels = 203,
  kSlotXFilterDry = 204,
  // EQ
  kSlotEqOn = 205,
  kSlotEqWet = 206,
  kSlotEqPan = 207,
  kSlotEqMix = 208,
  kSlotEqInvL = 209,
  kSlotEqInvR = 210,
  kSlotEqLeftLow = 211,
  kSlotEqLeftMid = 212,
  kSlotEqLeftHigh = 213,
  kSlotEqLeftFreq = 214,
  kSlotEqLeftPower = 215,
  kSlotEqRightLow = 216,
  kSlotEqRightMid = 217,
  kSlotEqRightHigh = 218,
  kSlotEqRightFreq = 219,
  kSlotEqRightPower = 220,
  kSlotEqChannels = 221,
  kSlotEqDry = 222,
  // FX modulation
  kSlotFxModOn = 223,
  kSlotFxLfoFreqFirst = 224,  // six LFOs' frequencies, then their amplitudes and waves
  kSlotFxLfoAmpFirst = 230,
  kSlotFxLfoWaveFirst = 236,
  kSlotRouteFirst = 242,  // .. 289: source, target, amount per routing
  // process, limiter, output
  kSlotProcessType = 290,
  kSlotFxReset = 291,
  kSlotLimThreshold = 292,
  kSlotLimAmount = 293,
  kSlotLimAttack = 294,
  kSlotLimRelease = 295,
  kSlotLimOn = 296,
  kSlotOutputGain = 297,
  kSlotOutFilterOn = 298,
  kSlotOutFilterType = 299,
  kSlotOutFilterCutoff = 300,
  kSlotOutFilterQ = 301,
  kSlotOutFilterBand = 302,
  // input amounts by effect (order of TChainEffect)
  kSlotReverbInAmt = 303,
  kSlotDistInAmt = 304,
  kSlotPhaserInAmt = 305,
  kSlotDelayInAmt = 306,
  kSlotChorusInAmt = 307,
  kSlotXFilterInAmt = 308,
  kSlotEqInAmt = 309,
  kSlotFxInAmt = 310,
  // late additions
  kSlotReverbDepth1 = 311,
  kSlotReverbDepth2 = 312,
  kSlotModCcMode = 313,
  kSlotModCcAmount = 314,
  kSlotDistVolTrackAmount = 315,
  kSlotDistVolTrackType = 316,
  kSlotOrderFirst = kSlotOrderReverb,  // reverb, distortion, phaser, delay, chorus, XFilter, EQ
  kSlotOrderLast = kSlotOrderEq,
  kSlotXStageLast = 195,
  kSlotInAmtFirst = kSlotReverbInAmt,
};

// The XFilter's stages: four a side, five slots each (left stages first).
enum TXStagePart : int16_t { kXStageLength, kXStageType, kXStageCutoff, kXStageQ, kXStageBand, kXStagePartCount };
constexpr int32_t kXStagesPerSide = 4, kXStageSideSlots = kXStagesPerSide * kXStagePartCount;
constexpr int32_t XStageSlot(int32_t side, int32_t stage, int32_t part) {
  return kSlotXStageFirst + side * kXStageSideSlots + stage * kXStagePartCount + part;
}
// The FX LFOs, and the FX modulation routings (source, target, amount each).
constexpr int32_t kFxLfoCount = 6;
enum TRoutePart : int16_t { kRouteSource, kRouteTarget, kRouteAmount, kRoutePartCount };
constexpr int32_t kRouteCount = 16, kSlotRouteLast = kSlotRouteFirst + kRouteCount * kRoutePartCount - 1;
static_assert(XStageSlot(1, kXStagesPerSide - 1, kXStageBand) == kSlotXStageLast);
static_assert(kSlotXStageLast + 1 == kSlotXFilterMix);
static_assert(kSlotFxLfoWaveFirst + kFxLfoCount == kSlotRouteFirst && kSlotRouteLast + 1 == kSlotProcessType);
static_assert(kSlotDistVolTrackType + 1 == kChainSlotCount);

// The effects by their order slot (3 + kind).
enum TChainEffect : int { kFxReverb, kFxDistortion, kFxPhaser, kFxDelay, kFxChorus, kFxXFilter, kFxEq, kFxCount };

// The chain's editor pages, counted from the card's ChainPageBase.
enum TChainPage : int32_t {
  kChainPageFxOut, kChainPageLimiter, kChainPageOutFilter, kChainPageReverb, kChainPageDistortion,
  kChainPagePhaser, kChainPageDelay, kChainPageChorus, kChainPageXFilter, kChainPageEq, kChainPageFxMod,
};
// The FX LFO page's modulation matrix: eight columns of fields from this
// left edge on, and the page width the last column needs.
constexpr int32_t kFxModMatrixLeft = 211, kFxModMatrixStep = 61, kFxModMatrixField = 60;
constexpr int32_t kFxModMatrixWidth = kFxModMatrixLeft + 7 * kFxModMatrixStep + kFxModMatrixField + 2;
// Where a chain slot's control sits (the routings are placed by rule); null for none.
// Options are the control's text options (0x22 left-aligned and vertically
// centred, 0x24 right-aligned and centred): a value field in the top row
// keeps its caption beside it, inside its page.
struct TChainPlacement {
  int16_t Slot, Page, Control;
  const char* Caption;
  int16_t Top, Left, Field, Options;
};
const TChainPlacement* ChainPlacement(int32_t slot);
// Whether a slot is one of the modulation targets (the "---" entry aside).
bool IsModTargetSlot(int32_t slot);

// The stored tuner block appended to program data.
struct TTunerBlock {
  int32_t Note = 72;
  int32_t Shape = 0;
};
constexpr int32_t kTunerBlockSize = 14;
// Writes the 14-byte block; false when the stream refused a byte.
bool WriteTunerBlock(TStream& stream, const TTunerBlock& block);
// Reads a block at the stream position: 14 when one was read into block, 0
// when the next bytes are no block (the stream is put back, block unchanged).
int32_t ReadTunerBlock(TStream& stream, TTunerBlock& block);

struct TEffectEditorLayout;
struct TParamRow;
struct TEditorControl;
class TMenuModel;

// The chain's sub-preset groups (group id, name) in the order the card adds them.
struct TChainPresetGroup {
  int32_t Id;
  const char* Name;
};
inline constexpr TChainPresetGroup kChainPresetGroups[] = {{10, "Reverb"}, {12, "Chorus"}, {11, "Distortion"},
                                                           {13, "XFilter"}, {15, "Phaser"}, {14, "Delay"},
                                                           {16, "Eq"},      {17, "Fx"}};
// Page groups of the chain's editor pages: the page row, and "FX"/"FXMod" on the output page.
constexpr int32_t kChainPageGroup = 10, kChainFxPageGroup = 19;

class TInstrumentCardBase : public TDSPPLuginX {
 public:
  TInstrumentCardBase();
  ~TInstrumentCardBase() override;
  const char* ClassName() const override { return "TSynthcardGFVUridu"; }

  // ---- life and rate (GUI thread) ----
  void Initialize() override;
  void SetRateContext(TDSPRateContext* given) override;
  void TempoChanged() override;
  void DeclareParams() override;
  void RegisterShortNames();
  // Cards that carry the chain from one index on: slot s at first + s, then
  // RegisterShortNames. Once per card; false when it was done already.
  bool MapChainSlotsFrom(int32_t first);
  // The chain's main switches, gains and order lists on one of the card's
  // panels (the multi-effect and audio-channel cards' "FX" panel).
  void PlaceChainMainControls(int32_t panel);
  void RestartPhases() override;

  // ---- blocks (audio thread) ----
  // Sets BlockHasSound when a work-buffer value of the first frames exceeds
  // the chain's input threshold (0.00001); never clears it.
  void NoteWorkSound(int32_t frames);
  void RenderBlock();
  // A silent card runs its chain for SilenceLimit blocks: the delay's longest
  // tail plus 100 ms, at least kSilenceLimit.
  void UpdateSilenceLimit();
  // Whether the chain of a card silent for SilentBlocks still runs.
  bool ChainRunsWhenSilent() const { return FxPowerOn && SilentBlocks < SilenceLimit; }
  void RenderOutputStage();
  virtual void ProcessEffectChain();
  void ProcessChainSerial();
  void ProcessChainParallel();
  void ProcessSendEffects();
  void ClearSendBuffers();
  void ApplyFXLFOs();
  void ApplyPortOutputGain(int32_t port);

  // ---- parameters ----
  void CtrlChanged(int32_t index) override;
  // Every dispatched event wakes a sleeping card.
  void ProcessMidiEvent(const TSynthCardEventData& event) override;
  bool GetChainParamDisplay(int32_t type, int32_t number, double value, std::string& text) const;
  void SetEffectPosition(TDSPStereoEffect* effect, int32_t position);
  void UpdateStageDelays();
  void PrepareProgramLines();
  // The effects with long lines and their power slots.
  std::array<std::pair<TDSPStereoEffect*, int32_t>, 3> LinePowers() const;
  // Clears states, restarts modulation and re-applies; never frees an effect.
  void ResetEffects(bool reapply);
  void ClearEffectStates();
  void ReapplyModTargets(int32_t first, int32_t last);
  int32_t ChainParam(int32_t slot) const {
    return slot >= 0 && slot < kChainSlotCount ? ChainSlotMap[static_cast<size_t>(slot)] : -1;
  }
  int32_t ModTargetCount() const { return static_cast<int32_t>(TargetSlot.size()); }
  const std::string& ModTargetName(int32_t i) const { return TargetName[static_cast<size_t>(i)]; }
  int16_t ModTargetSlot(int32_t i) const { return TargetSlot[static_cast<size_t>(i)]; }

  // ---- controller map and editor choices ----
  // The chain's 63 NRPN numbers follow the card's own mappings.
  void InitControllerMap(TParamCtrlMap& map) override;
  // The delay's "Beat" item i (1..24): tick lengths of i sixteenth notes.
  void ChooseDelayBeat(int32_t item);

  // ---- editor (InstrumentChainPages.cpp) ----
  // The chain's sub-preset groups; once, after the chain is mapped.
  void AddChainSubPresetGroups();
  // The chain's pages in the card's layout record, under panel `below`: the
  // output page at ChainPageBase - 1, the chain's eleven pages from
  // ChainPageBase on, the page row, "FX"/"FXMod", a "Preset" button per page
  // and the delay's "Beat". False, the layout unchanged, when the card has no
  // editor or chain, `below` is no panel, or the next panel is not
  // ChainPageBase - 1.
  bool AddChainPages(TEffectEditorLayout& layout, int32_t below);
  // The "Tuner" submenu (cards with the chain), then the framework's items.
  void BuildPopupMenu(TMenuModel& menu, uint8_t flag) override;
  void AddTunerMenu(TMenuModel& menu);
  // Controls a descendant puts on a panel of its layout besides its
  // parameters' (`onEvent` an editor's second handler); each returns its entry.
  using TControlHandler = std::function<void(int32_t tag)>;
  TEditorControl& AddButtonControl(TEffectEditorLayout& layout, int32_t panel, const std::string& caption, int32_t tag,
                                   int32_t left, int32_t top, TControlHandler onClick);
  TEditorControl& AddValueArrayEditor(TEffectEditorLayout& layout, int32_t panel, const std::string& caption,
                                      int32_t tag, int32_t left, int32_t top, int32_t width, int32_t height,
                                      TControlHandler onChange, TControlHandler onEvent);
  TEditorControl& AddTextEditor(TEffectEditorLayout& layout, int32_t panel, const std::string& caption, int32_t tag,
                                int32_t left, int32_t top, int32_t width, int32_t height, TControlHandler onChange,
                                TControlHandler onEvent);
  // The editor edits under the card's lock; count is kept only when above 0.
  TEditorControl& AddEnvelopeEditor(TEffectEditorLayout& layout, int32_t panel, const std::string& caption,
                                    int32_t tag, int32_t left, int32_t top, int32_t width, int32_t height,
                                    TControlHandler onChange, TControlHandler onEvent, int32_t count = 0);
  TEditorControl& AddMultiController(TEffectEditorLayout& layout, int32_t panel, const std::string& caption,
                                     int32_t tag, int32_t left, int32_t top, int32_t width, int32_t height,
                                     TControlHandler onChange, TControlHandler onEvent, uint8_t mode);
  TEditorControl& AddOscImageEditor(TEffectEditorLayout& layout, int32_t panel, const std::string& caption,
                                    int32_t tag, int32_t left, int32_t top, int32_t width, int32_t height,
                                    TControlHandler onChange, TControlHandler onEvent);

  // ---- program block ----
  bool SaveTuner(TStream& stream, bool skip) const;
  int32_t LoadTuner(TStream& stream, bool skip);
  // The tuner block follows the framework's data after each program, except
  // in program-only data (a single program's chunk).
  int64_t WriteProgramExtra(int32_t program, TStream& stream, bool programOnly) override;
  std::unique_ptr<TProgramExtra> ReadProgramExtra(TStream& stream, bool programOnly) override;
  void ApplyProgramExtra(int32_t program, TProgramExtra& extra) override;

  // ---- the effects ----
  TDSPStereoEffect* Effect(TChainEffect kind) const { return Effects[kind]; }
  std::array<TDSPStereoEffect*, kFxCount> ChainOrder{};

  std::unique_ptr<TDSPReverbX> Reverb;
  std::unique_ptr<TDistortion> Distortion;
  std::unique_ptr<TChorus> Chorus;
  std::unique_ptr<TRotatingFilterBank> XFilter;
  std::unique_ptr<TStereoDelay> Delay;
  std::unique_ptr<TPhaser> Phaser;
  std::unique_ptr<TThreeBandEq> Eq;
  std::array<std::unique_ptr<TDSPOscillator>, 6> FxLfo;
  TDSPMultiFilter OutFilterLeft, OutFilterRight;

  // ---- buffers (allocated with the rate context) ----
  double* WorkLeft = nullptr;
  double* WorkRight = nullptr;
  double* WorkAux1 = nullptr;
  double* WorkAux2 = nullptr;
  std::array<double*, 6> SendLeft{}, SendRight{};  // reverb, chorus, delay, distortion, phaser, XFilter

  // ---- state ----
  std::array<int16_t, kChainSlotCount> ChainSlotMap{};
  std::vector<int16_t> ParamToChainSlot;
  std::array<float, kChainSlotCount> ModSum{}, ModBaseValue{};
  std::array<int16_t, kChainSlotCount> RoutedTarget{};
  std::array<uint8_t, 6> LinkFlags{};  // distortion, chorus, XFilter, delay, phaser, EQ
  int32_t StageDelayCapacity = 5000;
  std::array<int32_t, 8> StageState{};  // pre L pos, post L pos, pre L len, post L len, then right
  double LimPeak = 0, LimEnvelope = 0, LimThreshold = 0.75, LimSlope = 0, LimAttack = 0, LimRelease = 0;
  double OutGain = 1.0, PreGain = 1.0, PostGain = 1.0;
  double TunerPhase = 0.0;
  int32_t TunerNote = 72, TunerShape = 0;
  bool TunerOn = false;
  int32_t ChainParallel = 0;
  bool MetersOn = true, ReorderGuard = false, FxModActive = false;
  bool OutFiltersOn = false, LimiterOn = false, OutGainOn = false, PreGainOn = false, PostGainOn = false;
  bool FxPowerOn = true, UsesEffectChain = false;
  bool BlockHasSound = false;
  int32_t SilenceLimit = kSilenceLimit;
  // The last RenderBlock found the chain's tails over (or the chain off).
  bool TailsOver = false;
  // The card's output is zero and stays so until a note, an event or a
  // parameter change wakes it: its blocks are skipped until then.
  bool Asleep = false;
  float RmsLeft = 0, RmsRight = 0;
  bool TestToneOn = false;
  // Page number of the first chain page in the card's editor.
  int32_t ChainPageBase = 100;

 protected:
  // The effect whose order slot is 3 + kind, and the kind of an effect.
  int EffectKind(const TDSPStereoEffect* e) const;
  void ProcessStage(bool post, bool withGain, double gain);
  void RenderTunerTone(double* out);
  void ApplySlot(int32_t slot, int32_t index);
  // Parts of ApplySlot; each true as described at its definition.
  bool ApplyChainWideSlot(int32_t slot, int32_t index);
  bool ApplyEffectSlot(int32_t slot, int32_t index);
  bool ApplyEffectRangeSlot(int32_t slot, int32_t index);
  void ApplyEffectSwitches(int32_t slot, int32_t v);
  // Hands (1 + x) x base of a modulation target slot to its setter.
  void SetTarget(int32_t slot, double x);
  float BaseOf(int32_t slot) const { return ModBaseValue[static_cast<size_t>(slot)]; }
  double SlotValue(int32_t slot);
  int32_t SlotInt(int32_t slot);
  void SetWaveIfChanged(TDSPOscillator& osc, int32_t wave);
  // Settings that build objects (filter types, the reverb's lines) are not
  // applied on the audio thread: they are handed to the GUI thread.
  bool DeferFromAudioThread(int32_t slot);
  void OnDeferredPost(const TPostBackRecord* record);

 private:
  void AllocateChainBuffers();
  // Declares row (its Index a chain slot) on the parameter the slot maps to.
  void DeclareChainRow(const TParamRow& row);
  void AddModTarget(int16_t slot, const char* name);
  std::array<TDSPStereoEffect*, kFxCount> Effects{};
  std::vector<double> Store_;
  std::vector<double> ParallelScratchL_, ParallelScratchR_, ParallelSumL_, ParallelSumR_;
  std::array<std::vector<double>, 4> StageLines_;  // pre L, post L, pre R, post R
  std::vector<int16_t> TargetSlot;
  std::vector<std::string> TargetName;
  std::vector<uint8_t> TargetTouched;
  std::array<bool, kChainSlotCount> Deferred_{};
  bool DeferPosted_ = false;

};
