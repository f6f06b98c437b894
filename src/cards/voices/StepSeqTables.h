#pragma once
// The parameter rows of the step-sequencer layers: the two 32-step
// sequencers (Seq1, Seq2) of the arpeggiator layer with their shared extra
// settings, the Marp arpeggiator's settings and step lanes, and one 64-step
// sequencer's settings and step lanes. Each row gives the parameter's name
// part, description, display kind, range, default and step; the layers
// declare their parameters from these rows and nothing else.
//
// The Seq1/Seq2 rows are this program's own: stored programs mean what they
// say, so a row's place, range and default never change once programs hold
// them (a golden test keeps them).
//
// Threads: constant data.

#include <cstdint>
#include <span>
#include <string>

#include "plugin/ParamKind.h"

class TDSPBasePlugin;

struct TStepSeqRow {
  const char* Name;         // suffix or lane word
  const char* Description;  // empty: none
  TParamKind Kind;          // display kind
  int32_t Min, Max, Default;
  float Step = 1.0f;  // 0.1 for the step lengths
};

namespace stepseq {

// ---- Seq1/Seq2 of the arpeggiator layer: 158 kinds ----
constexpr int32_t kSeqSettings = 37;
constexpr int32_t kSeqSteps = 32;
constexpr int32_t kSeqBlock = kSeqSettings + kSeqSteps;  // 69
constexpr int32_t kSeqExtras = 20;
constexpr int32_t kSeqKinds = 2 * kSeqBlock + kSeqExtras;  // 158
constexpr int32_t kSeqExtraFirst = 2 * kSeqBlock;           // 138

// Setting rows j of one 32-step sequencer (kind = 69 s + j).
enum TSeqSetting : int32_t {
  kSeqPower, kSeqStepCount, kSeqLen, kSeqLenF, kSeqSwing, kSeqGate, kSeqLvl, kSeqOct, kSeqPitch, kSeqGlide,
  kSeqMode, kSeqPitchMode, kSeqLevelMode, kSeqUnit, kSeqRstNew, kSeqRtrg, kSeqDly, kSeqAtk, kSeqPeak,
  kSeqStepLevel, kSeqGateOff, kSeqRls, kSeqGateOn, kSeqSpace, kSeqSpaceRandom, kSeqCycles, kSeqEnvType,
  kSeqGtEnvAmt, kSeqGtEnvBase, kSeqLvlEAmt, kSeqLvlEBase, kSeqPtchEAmt, kSeqPtchEBase, kSeqArp, kSeqArpMode,
  kSeqArpChance, kSeqDiatonic
};
// Extra kinds 138..157: per sequencer its diatonic chance and key signature,
// then the settings kept for a composer of the 32-step patterns.
enum TSeqExtra : int32_t {
  kSeq1DiatChance = 138, kSeq1KeySig, kSeq2DiatChance, kSeq2KeySig, kSeqComposeFirst
};

std::span<const TStepSeqRow> SeqSettingRows();  // 37
const TStepSeqRow& SeqStepRow();                // the 32 step rows' common row
std::span<const TStepSeqRow> SeqExtraRows();    // 20
// Short name of Seq kind k (0..157): "Seq1Len", "Seq2Step7", "SeqComposeMin", ...
std::string SeqKindName(int32_t kind);
const TStepSeqRow& SeqKindRow(int32_t kind);

// ---- Marp and the 64-step sequencers of the Seq64 layer ----
constexpr int32_t kMarpSettings = 39;
constexpr int32_t kMarpLanes = 7;
constexpr int32_t kSteps64 = 64;
constexpr int32_t kMarpKinds = kMarpSettings + kMarpLanes * kSteps64;  // 487
constexpr int32_t kSeq64Settings = 49;
constexpr int32_t kSeq64Lanes = 5;
constexpr int32_t kSeq64Kinds = kSeq64Settings + kSeq64Lanes * kSteps64;  // 369
constexpr int32_t kMaxSeq64 = 4;
constexpr int32_t kSeq64KindCount = kMarpKinds + kMaxSeq64 * kSeq64Kinds;  // 1963

enum TMarpSetting : int32_t {
  kMarpOn, kMarpGain, kMarpTune, kMarpVoices, kMarpFirstEnv, kMarpSendWhat, kMarpSteps, kMarpLen, kMarpLenF,
  kMarpSwing, kMarpGlide, kMarpOct, kMarpUnit, kMarpMode, kMarpPitchMode, kMarpMod1Type, kMarpMod1Number,
  kMarpMod2Type, kMarpMod2Number, kMarpArp, kMarpArpMode, kMarpArpChance, kMarpArpOffset, kMarpStrumChord,
  kMarpStrumDiatonic, kMarpStrumSpacing, kMarpStrumMode, kMarpKeySig, kMarpDiatonic, kMarpDiatChance,
  kMarpDiatonicMode, kMarpSmartMod, kMarpCtrlPrec, kMarpOverlapMode, kMarpEnvMix, kMarpEnvAttack, kMarpEnvDecay,
  kMarpEnvSustain, kMarpEnvRelease
};
enum TSeq64Setting : int32_t {
  kS64Power, kS64XMode, kS64Steps, kS64Len, kS64LenF, kS64Swing, kS64Gate, kS64GateOff, kS64Mode, kS64Oct,
  kS64Glide, kS64PtchM, kS64LevlM, kS64GateAmt, kS64LvlAmt, kS64StpOffGate, kS64RstNew, kS64Rtrg, kS64Unit,
  kS64ToPitch, kS64ArpChord, kS64ArpMode, kS64ArpChance, kS64Diatonic, kS64DiatChance, kS64KeySig, kS64SeToGate,
  kS64SeToPitch, kS64SeToLevel, kS64SeToPitchAdd, kS64SeToLenMode, kS64SeLenXMul, kS64SeCurveMul, kS64SeCenterMul,
  kS64SeAmpMul, kS64Dly, kS64Atk, kS64Space, kS64SpaceRandom, kS64Cycles, kS64Peak, kS64Rls, kS64EnvType,
  kS64GtEnvAmt, kS64GtEnvBase, kS64LvlEAmt, kS64LvlEBase, kS64PtchEAmt, kS64PtchEBase
};

std::span<const TStepSeqRow> MarpSettingRows();   // 39
std::span<const TStepSeqRow> MarpLaneRows();      // 7
std::span<const TStepSeqRow> Seq64SettingRows();  // 49
std::span<const TStepSeqRow> Seq64LaneRows();     // 5
// Short name and description of Seq64-layer kind k (0..1962); the row it declares with.
std::string Seq64KindName(int32_t kind);
std::string Seq64KindDescription(int32_t kind);
const TStepSeqRow& Seq64KindRow(int32_t kind);

// Declares parameter index from a row with the given names.
void DeclareRow(TDSPBasePlugin& card, int32_t index, const TStepSeqRow& row, const std::string& name,
                const std::string& description);

}  // namespace stepseq
