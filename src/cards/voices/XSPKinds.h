#pragma once
// The synthesizer layer's parameter kinds: what each of the layer's roles is
// (its group, name, range, default and text), independent of where a card
// puts it. Kinds 0-180 are the layer's first stage; kinds 181-1268 (the
// universal card's groups) are reserved in the card's table and never mapped
// here. Besides the kinds, the layer has two small groups of its own: the
// four oscillator-envelope entries and one fifteen-entry voice-modulation
// block per oscillator.
//
// The rows are our own choices where nothing older fixes them: names and
// ranges follow the template ladder's declarations ("ENV1 Attack",
// "Amp->Env1"), the universal card's filter and LFO groups, and the
// two-model framework's per-oscillator table.
//
// Threads: constant tables; any thread.

#include <cstdint>
#include <string>

#include "plugin/ParamKind.h"
#include "plugin/ParamRow.h"

namespace xsp {

constexpr int32_t kKindCount = 1269;   // the card's kind table
constexpr int32_t kStage1Kinds = 181;  // 0..180
constexpr int32_t kMaxOscs = 6;
constexpr int32_t kVModEntries = 15;     // per oscillator
constexpr int32_t kOscEnvEntries = 4;    // amplitude depth, amplitude scale, pitch depth, pan depth
constexpr int32_t kMatrixRows = 17;

// Kinds by role.
enum TKind : int32_t {
  kGain = 0, kTune, kFine, kLegato, kVoices, kGlide, kBendRange,
  kEnv1Attack = 7, kEnv1Decay, kEnv1Sustain, kEnv1Release,
  kAmpEnv1 = 11, kEnv1DB, kEnv1ScaleBy, kEnv1ScaleTo,
  kEnv2Attack = 15, kEnv2Decay, kEnv2Sustain, kEnv2Release,
  kAmpEnv2 = 19, kEnv2DB, kEnv2ScaleBy, kEnv2ScaleTo, kEnv2Delay,
  kFilter1 = 24,  // on, type, C, Q, B, Env1, Env2, LFO1-3
  kFilter1Page2 = 34,  // channel mode, right C, Q, B, Env1, Env2, LFO1-3, right type
  kFilter2 = 44, kFilter2Page2 = 54,
  kLfo1 = 64,  // per LFO: frequency, wave, amplitude, reset
  kShapeOn = 76, kShapeAmount, kShapeType, kShapeRoute,
  kRShapeAmount = 80, kRShapeType, kRShapeRoute, kShapeLink,
  kPmMethod = 84,
  kLfoExtras = 85,  // per LFO: delay, attack, attack curve, release, cycles
  kXFade = 100,
  kSoftPedal = 101, kHold2, kModRes, kEnvSpeedAll, kTickDiv, kOneEnv, kPortaKey, kPortaVel,
  kMatrixRowsOn = 109, kMatrixSource = 110, kMatrixAmount = 127, kMatrixTarget = 144, kMatrixReserved = 161,
  kEnv1Speed = 176, kEnv2Speed,
  kKeyVol = 178, kKeySpd, kVelSpd,
  // Second stage.
  kXY = 181,            // three XY pads of 7 (on, X, X source, amount, Y, Y source, amount)
  kAbcd = 202,          // three ABCD pads of 8 (on, mode, X, X source, amount, Y, Y source, amount)
  kVoiceEnv = 226,      // 15 voice envelopes of kEnvEntries
  kModEnv = 481,        // 30 modulation envelopes of kEnvEntries
  kMap = 991,           // 20 maps: source, amount
  kMatrix2 = 1031,      // "VMod2": switch, 44 sources, 44 amounts, 44 targets
  kXnn = 1164,          // XNNMode, the envelope continuation (5), LegatoPattern, LegatoMode
  kStage2End = 1172,
};
constexpr int32_t kEnvEntries = 17;
constexpr int32_t kVoiceEnvs = 15, kModEnvs = 30, kMaps = 20, kMatrix2Rows = 44;
// Envelope entries (kEnvEntries per envelope).
constexpr int32_t kEOn = 0, kEDelay = 1, kEAttack = 2, kEDecay = 3, kESustain = 4, kERelease = 5, kELevel = 6,
                  kEDB = 7, kEScaleBy = 8, kEScaleTo = 9, kESpeed = 10, kEKeySpd = 11, kEVelSpd = 12,
                  kETrackSrc = 13, kETrackAmt = 14, kELoop = 15, kEMulti = 16;

// Filter page entries (offset from kFilter1/kFilter2 and their second pages).
constexpr int32_t kFOn = 0, kFType = 1, kFC = 2, kFQ = 3, kFB = 4, kFEnv1 = 5, kFEnv2 = 6, kFLfo1 = 7;
constexpr int32_t kFMode = 0, kFRC = 1, kFRQ = 2, kFRB = 3, kFREnv1 = 4, kFREnv2 = 5, kFRLfo1 = 6, kFRType = 9;
// LFO entries (4 per LFO from kLfo1) and LFO extras (5 per LFO from kLfoExtras).
constexpr int32_t kLFreq = 0, kLWave = 1, kLAmp = 2, kLReset = 3;
constexpr int32_t kLDelay = 0, kLAttack = 1, kLAttackCurve = 2, kLRelease = 3, kLCycles = 4;
// Voice-modulation block entries.
constexpr int32_t kVOeDelay = 0, kVOeAttack = 1, kVOeDecay = 2, kVOeSustain = 3, kVOeRelease = 4;
constexpr int32_t kVVelAmp = 5, kVKeyAmp = 6, kVVelPitch = 7, kVKeyPan = 8, kVVelPan = 9, kVVelOe = 10;
constexpr int32_t kVOeAmp = 11, kVOeScale = 12, kVOePitch = 13, kVOePan = 14;

// The tracking sources of the second stage's source parameters (envelope
// TrackSrc, map and pad sources, "VMod2" rows), numbered from 1 as the
// universal card lists them; 0 and numbers past the list read 0. The first
// stage's matrix keeps its own numbering (1 = LFO1).
enum TTrackSource : int32_t {
  kTsKeyScale = 1, kTsVelocity, kTsKey, kTsLfo1, kTsEnv1 = 7, kTsModWheel = 9, kTsBreath, kTsAftertouch,
  kTsPitchBend, kTsVEnv1 = 13, kTsMEnv1 = 28, kTsMap1 = 58, kTsX1 = 78, kTsY1 = 81, kTsADX1 = 84, kTsADY1 = 87,
  kTsCount = 90
};
int32_t TrackSourceCount();
std::string TrackSourceName(int32_t source);

// Presence groups: a card marks a group when it places it; the layer
// declares, handles and modulates only marked groups.
enum class TGroup : uint8_t {
  Master, Env1, Env1Extra, Env2, Env2Extra, Filter1, Filter1Page2, Filter2, Filter2Page2, Lfo, Shaper,
  ShaperPage2, PmMethod, LfoExtra, XFade, Options, Matrix, EnvSpeed, KeyVel,
  XYAbcd, VoiceEnvs, ModEnvs, Maps, Matrix2, NoteMode, Reserved, Count
};
constexpr int32_t kGroupCount = static_cast<int32_t>(TGroup::Count);

TGroup GroupOfKind(int32_t kind);

struct TKindRow {
  TParamKind Display = TParamKind::None;
  std::string Name;
  int32_t Default = 0, Min = 0, Max = 0;
  std::string Description;
};
// The row to declare r through (it points into r's strings: keep r alive).
TParamRow DeclarationRow(const TKindRow& r);
// The layer's voice count at index p (none below 0), starting at def.
void DeclareVoicesRow(TDSPBasePlugin& card, int32_t p, int32_t def);

TKindRow KindRow(int32_t kind);
// Oscillator-envelope entry e (0..3).
TKindRow OscEnvRow(int32_t e);
// Voice-modulation entry e (0..14) of oscillator n (1..6).
TKindRow VModRow(int32_t n, int32_t e);
// The editor group a kind belongs to for the group reset: 1 envelopes,
// 2 filters, 3 LFOs, 4 shaper, 5 modulation, 6 the rest.
int32_t ResetGroupOfKind(int32_t kind);

}  // namespace xsp
