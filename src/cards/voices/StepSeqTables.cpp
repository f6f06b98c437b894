#include "cards/voices/StepSeqTables.h"

#include "base/NumberHelpers.h"
#include "plugin/DSPBasePlugin.h"
#include "plugin/ParamDescriptor.h"

namespace stepseq {

namespace {

constexpr const char* kLenText = "Length of step in ticks. 30 = sixteenth, 90 = 3 sixteenths";
constexpr const char* kPitchModeText =
    "How to use the level output of the sequencer when applying it to pitch. Arp is only used with oct options.";
constexpr const char* kEnvTypeText =
    "Selects a curve to use for the envelope. Linear is straight line up or down, DB Log is DB scaled level. Use "
    "DBLog for more natural sounding instrument.";
constexpr const char* kKeySigText = "Key sig, default uses host key signature if available";
constexpr const char* kDiatonicText = "Sequencer Diatonic - forces pitch be in key signature";
constexpr const char* kDiatChanceText = "Chance pitch is diatonically forced";
constexpr const char* kToPitchText = "How much the pitch output affects the pitch of the the voice.";

// One 32-step sequencer's settings (kind = 69 s + j). Our own table; see the header.
const TStepSeqRow kSeqRows[kSeqSettings] = {
    {"", "Sequencer Power", 117, 0, 4, 0},
    {"Steps", "Number of stages for sequencer", 8, 1, 32, 8},
    {"Len", kLenText, 8, 0, 1024, 30, 0.1f},
    {"LenF", "Length of step item.", 59, 1, 100, 75},
    {"Swing", "Swing", 59, 1, 99, 50},
    {"Gate", "Gate to master gain", 60, -200, 200, 100},
    {"Lvl", "Level to master gain", 60, -200, 200, 100},
    {"Oct", "Octave Range", 8, 0, 6, 0},
    {"Pitch", kToPitchText, 46, -400, 400, 0},
    {"Glide", "Glide as a factor of the step length", 59, 0, 100, 0},
    {"Mode", "Mode", 62, 0, 128, 0},
    {"PitchMode", kPitchModeText, 64, 0, 3, 0},
    {"LevelMode", "How level is used when applying levels.", 64, 0, 3, 0},
    {"Unit", "", 16, 0, 1, 1},
    {"RstNew", "Reset 4 new note", 11, 0, 1, 1},
    {"Rtrg", "", 11, 0, 1, 0},
    {"Dly", "Start delay", 8, 0, 16383, 0},
    {"Atk", "Attack", 8, 0, 16383, 0},
    {"Peak", "Peak Length", 8, 0, 16383, 0},
    {"StepLevel", "Gate when whole step is off", 60, -200, 200, 0},
    {"GateOff", "Level when gate is off.  Normally 0.", 60, -200, 200, 0},
    {"Rls", "Release", 8, 0, 16383, 0},
    {"GateOn", "Level when gate is on.", 60, -200, 200, 100},
    {"Space", "Space", 8, 0, 16383, 0},
    {"SpaceRandom", "Random spacing", 11, 0, 1, 0},
    {"Cycles", "", 8, 0, 2048, 0},
    {"EnvType", kEnvTypeText, 73, 0, 255, 1},
    {"GtEnvAmt", "", 46, -400, 400, 0},
    {"GtEnvBase", "", 46, -200, 200, 100},
    {"LvlEAmt", "", 46, -400, 400, 0},
    {"LvlEBase", "", 46, -200, 200, 100},
    {"PtchEAmt", "", 46, -400, 400, 0},
    {"PtchEBase", "", 46, -200, 200, 100},
    {"Arp", "Arp Chord, pitches are forced to nearest note in the chords.", 76, 0, 256, 0},
    {"ArpMode", "Arp mode or pattern style", 77, 0, 256, 0},
    {"ArpChance", "Chance pitch is forced to arp chord", 59, 0, 100, 100},
    {"Diatonic", kDiatonicText, 11, 0, 1, 0},
};
const TStepSeqRow kSeqStep = {"Step", "Step value: Off, a pitch offset or Tie", 63, -64, 64, 0};

// Kinds 138..157.
const TStepSeqRow kSeqExtraRows[kSeqExtras] = {
    {"Seq1DiatChance", kDiatChanceText, 59, 0, 100, 100},
    {"Seq1KeySig", kKeySigText, 78, -8, 7, -8},
    {"Seq2DiatChance", kDiatChanceText, 59, 0, 100, 100},
    {"Seq2KeySig", kKeySigText, 78, -8, 7, -8},
    {"SeqComposeStepChance", "Compose: chance a step takes a value", 8, 0, 100, 100},
    {"SeqComposeMin", "Compose: lowest step value", 8, -63, 63, -12},
    {"SeqComposeMax", "Compose: highest step value", 8, -63, 63, 12},
    {"SeqComposeTieChance", "Compose: chance of a tie step", 8, 0, 100, 10},
    {"SeqComposeOffChance", "Compose: chance of an off step", 8, 0, 100, 10},
    {"SeqComposeChord", "Compose: chord pitches are forced to", 76, 0, 256, 0},
    {"SeqComposeChordChance", "Compose: chance a pitch is forced to the chord", 8, 0, 100, 100},
    {"SeqComposeRepeat", "Compose: chance a step repeats the one before", 8, 0, 100, 0},
    {"SeqComposeVary", "Compose: size of a variation", 8, 0, 100, 0},
    {"SeqComposeVaryChance", "Compose: chance a step varies", 8, 0, 100, 0},
    {"SeqComposeMinRiffLen", "Compose: shortest riff", 8, 1, 32, 4},
    {"SeqComposeMaxRiffLen", "Compose: longest riff", 8, 1, 32, 8},
    {"SeqComposeMinRiffs", "Compose: fewest riffs", 8, 1, 16, 1},
    {"SeqComposeMaxRiffs", "Compose: most riffs", 8, 1, 16, 4},
    {"SeqComposeRiffType", "Compose: riff type", 8, 0, 3, 0},
    {"SeqComposeMisses", "Compose: what a missed step gets", 8, 0, 3, 0},
};

const TStepSeqRow kMarpRows[kMarpSettings] = {
    {"MarpOn", "MIDI Arp On/Off", 119, 0, 64, 0},
    {"MarpGain", "Marp Gain", 46, 0, 1000, 100},
    {"MarpTune", "Marp tune", 25, -36, 36, 0},
    {"MarpVoices", "Number of Marp voices", 8, 1, 32, 1},
    {"MarpFirstEnv", "Envelope is maintained over glided notes", 11, 0, 1, 1},
    {"MarpSendWhat", "Configure sending", 106, 0, 32, 0},
    {"MarpSteps", "MIDI Arp num steps", 8, 1, 64, 8},
    {"MarpLen", kLenText, 8, 0, 1024, 30, 0.1f},
    {"MarpLenF", "Length of step item.", 59, 1, 100, 75},
    {"MarpSwing", "Swing", 59, 1, 99, 50},
    {"MarpGlide", "Glide as a factor of the step length", 59, 0, 100, 0},
    {"MarpOct", "Octave Range", 8, 0, 6, 0},
    {"MarpUnit", "Marp sequencer length unit", 116, 0, 64, 1},
    {"MarpMode", "Mode", 62, 0, 128, 0},
    {"MarpPitchMode", kPitchModeText, 64, 0, 3, 0},
    {"MarpMod1Type", "Mod type - 0=off,1=param,2=controller,3=RPN", 103, 0, 32, 0},
    {"MarpMod1Number", "Number of modulator. Eg for controller 7 = volume normally", 8, 0, 16183, 0},
    {"MarpMod2Type", "Mod type - 0=off,1=param,2=controller,3=RPN", 103, 0, 32, 0},
    {"MarpMod2Number", "Number of modulator. Eg for controller 7 = volume normally", 8, 0, 16183, 0},
    {"MarpArp", "Arp Chord, pitches are forced to nearest note in the chords.", 76, 0, 256, 0},
    {"MarpArpMode", "Arp mode or pattern style", 77, 0, 256, 0},
    {"MarpArpChance", "Chance pitch is forced to arp chord", 59, 0, 100, 100},
    {"MarpArpOffset", "Moves start position of arp generator to align groove.", 8, 0, 128, 0},
    {"MarpStrumChord", "Chord to strum", 76, 0, 256, 0},
    {"MarpStrumDiatonic", "Forces notes in the strum chord to the current key signature.", 11, 0, 1, 0},
    {"MarpStrumSpacing", "Spacing for strum chord. 0 is all at once.", 8, 0, 8192, 0},
    {"MarpStrumMode", "Mode/Pattern for strum chord.", 104, 0, 256, 0},
    {"MarpKeySig", kKeySigText, 78, -8, 7, -8},
    {"MarpDiatonic", kDiatonicText, 11, 0, 1, 0},
    {"MarpDiatChance", kDiatChanceText, 59, 0, 100, 100},
    {"MarpDiatonicMode", "Sequencer Diatonic mode", 105, 0, 16, 0},
    {"MarpSmartMod", "Prevents sending the same controller value twice during controller modulation.", 11, 0, 1, 1},
    {"MarpCtrlPrec", "Precision timing for controllers in milliseconds", 8, 1, 500, 30},
    {"MarpOverlapMode", "Overlap mode", 111, 0, 256, 0},
    {"MarpEnvMix", "Env to arp level.", 59, 0, 1000, 0},
    {"MarpEnvAttack", "Env attack", 72, -13160, 12000, RoundMsToTimecents(0.0f)},
    {"MarpEnvDecay", "Env decay", 72, -13160, 12000, RoundMsToTimecents(256.0f)},
    {"MarpEnvSustain", "Env sustain", 59, 0, 127, 127},
    {"MarpEnvRelease", "Env release", 72, -13160, 12000, RoundMsToTimecents(48.0f)},
};
const TStepSeqRow kMarpLaneRows[kMarpLanes] = {
    {"MarpLvlMod-", "Velocity ", 8, -64, 64, 0},       {"MarpPchMod-", "Pitch - ", 8, -64, 64, 0},
    {"MarpLen%-", "Len scale - ", 110, -100, 100, 0},  {"MarpGlide%-", "Glide scale % - ", 60, -100, 100, 0},
    {"MarpBend-", "Step Pitchbend - ", 60, -100, 100, 0}, {"MarpSM1-", "Step Mod 1 - ", 109, -1, 1000, -1},
    {"MarpSM2-", "Step Mod 2 - ", 109, -1, 1000, -1},
};
const TStepSeqRow kSeq64Rows[kSeq64Settings] = {
    {"", "Sequencer Power", 120, 0, 64, 0},
    {"XMode", "XMode", 102, 0, 128, 0},
    {"", "Number of stages for sequencer", 8, 1, 64, 4},
    {"Len", kLenText, 8, 0, 1024, 30, 0.1f},
    {"LenF", "Length of step item.", 59, 1, 100, 75},
    {"Swing", "Swing", 59, 1, 99, 50},
    {"Gate", "Level when gate is on.", 60, -200, 200, 100},
    {"GateOff", "Level when gate is off.  Normally 0.", 60, -200, 200, 0},
    {"Mode", "Mode", 62, 0, 128, 0},
    {"Oct", "Octave Range", 8, 0, 6, 0},
    {"Glide", "Glide Factor", 59, 0, 100, 0},
    {"PtchM", kPitchModeText, 64, 0, 3, 0},
    {"LevlM", "How level is used when applying levels.", 64, 0, 3, 0},
    {"GateAmt", "Gate to master gain", 60, -200, 200, 100},
    {"LvlAmt", "Level to master gain", 60, -200, 200, 100},
    {"StpOffGate", "Gate when whole step is off", 60, -200, 200, 0},
    {"RstNew", "Reset 4 new note", 11, 0, 1, 1},
    {"Rtrg", "", 11, 0, 1, 0},
    {"Unit", "", 116, 0, 64, 1},
    {"ToPitch", kToPitchText, 46, -400, 400, 0},
    {"ArpChord", "Arp chord, pitches are forced to nearest note in the chords.", 76, 0, 256, 0},
    {"ArpMode", "Arp Chord mode or pattern style", 77, 0, 256, 0},
    {"ArpChance", "Chance pitch is forced to the arp chord at each step.", 59, 0, 100, 100},
    {"Diatonic", kDiatonicText, 11, 0, 1, 0},
    {"DiatChance", kDiatChanceText, 59, 0, 100, 100},
    {"KeySig", kKeySigText, 78, -8, 7, -8},
    {"SeToGate", "Step Env to gate", 59, 0, 1000, 0},
    {"SeToPitch", "Step Env to pitch", 59, 0, 1000, 0},
    {"SeToLevel", "Step Env to level", 59, 0, 1000, 0},
    {"SeToPitchAdd", "Step Env plus pitch", 75, -1502, 1502, 0},
    {"SeToLenMode", "Step env len mode", 101, 0, 64, 0},
    {"SeLenXMul", "Step env lenx mul", 75, 0, 1502, 1000},
    {"SeCurveMul", "Step env curve mul", 75, 0, 1502, 1000},
    {"SeCenterMul", "Step env center mul", 75, 0, 1502, 1000},
    {"SeAmpMul", "Step env amp mul", 75, 0, 1502, 1000},
    {"Dly", "Start delay", 8, 0, 16383, 0},
    {"Atk", "Attack", 8, 0, 16383, 0},
    {"Space", "Space", 8, 0, 16383, 0},
    {"SpaceRandom", "Random spacing", 11, 0, 1, 0},
    {"Cycles", "", 8, 0, 2048, 0},
    {"Peak", "Peak Length", 8, 0, 16383, 0},
    {"Rls", "Release", 8, 0, 16383, 0},
    {"EnvType", kEnvTypeText, 73, 0, 255, 1},
    {"GtEnvAmt", "", 46, -400, 400, 0},
    {"GtEnvBase", "", 46, -200, 200, 100},
    {"LvlEAmt", "", 46, -400, 400, 0},
    {"LvlEBase", "", 46, -200, 200, 100},
    {"PtchEAmt", "", 46, -400, 400, 0},
    {"PtchEBase", "", 46, -200, 200, 100},
};
const TStepSeqRow kSeq64LaneRows[kSeq64Lanes] = {
    {"Step", "Offset from center.", 8, -128, 128, 0},
    {"Len", "Fine adjust for step len.", 100, 0, 1000, 4},
    {"Curve", "Curve of step env", 59, 0, 1000, 500},
    {"Center", "Center of step env", 59, 0, 1000, 500},
    {"Amp", "Amp of level", 75, -1502, 1502, 1000},
};

}  // namespace

std::span<const TStepSeqRow> SeqSettingRows() { return kSeqRows; }
const TStepSeqRow& SeqStepRow() { return kSeqStep; }
std::span<const TStepSeqRow> SeqExtraRows() { return kSeqExtraRows; }
std::span<const TStepSeqRow> MarpSettingRows() { return kMarpRows; }
std::span<const TStepSeqRow> MarpLaneRows() { return kMarpLaneRows; }
std::span<const TStepSeqRow> Seq64SettingRows() { return kSeq64Rows; }
std::span<const TStepSeqRow> Seq64LaneRows() { return kSeq64LaneRows; }

const TStepSeqRow& SeqKindRow(int32_t kind) {
  if (kind >= kSeqExtraFirst) return kSeqExtraRows[kind - kSeqExtraFirst];
  const int32_t j = kind % kSeqBlock;
  return j < kSeqSettings ? kSeqRows[j] : kSeqStep;
}

std::string SeqKindName(int32_t kind) {
  if (kind < 0 || kind >= kSeqKinds) return {};
  if (kind >= kSeqExtraFirst) return kSeqExtraRows[kind - kSeqExtraFirst].Name;
  const std::string seq = kind < kSeqBlock ? "Seq1" : "Seq2";
  const int32_t j = kind % kSeqBlock;
  if (j < kSeqSettings) return seq + kSeqRows[j].Name;
  return seq + kSeqStep.Name + std::to_string(j - kSeqSettings + 1);
}

const TStepSeqRow& Seq64KindRow(int32_t kind) {
  if (kind < kMarpKinds) {
    if (kind < kMarpSettings) return kMarpRows[kind];
    return kMarpLaneRows[(kind - kMarpSettings) % kMarpLanes];
  }
  const int32_t j = (kind - kMarpKinds) % kSeq64Kinds;
  if (j < kSeq64Settings) return kSeq64Rows[j];
  return kSeq64LaneRows[(j - kSeq64Settings) % kSeq64Lanes];
}

std::string Seq64KindName(int32_t kind) {
  if (kind < 0 || kind >= kSeq64KindCount) return {};
  const TStepSeqRow& row = Seq64KindRow(kind);
  if (kind < kMarpKinds) {
    if (kind < kMarpSettings) return row.Name;
    return std::string(row.Name) + std::to_string((kind - kMarpSettings) / kMarpLanes);
  }
  const int32_t n = (kind - kMarpKinds) / kSeq64Kinds + 1;
  const int32_t j = (kind - kMarpKinds) % kSeq64Kinds;
  if (j >= kSeq64Settings)
    return "Seq64x" + std::to_string(n) + row.Name + std::to_string((j - kSeq64Settings) / kSeq64Lanes + 1);
  const char* prefix = j >= kS64PtchM && j <= kS64LvlAmt ? "Sq64x" : "Seq64x";
  return prefix + std::to_string(n) + row.Name;
}

std::string Seq64KindDescription(int32_t kind) {
  if (kind < 0 || kind >= kSeq64KindCount) return {};
  const TStepSeqRow& row = Seq64KindRow(kind);
  if (kind >= kMarpSettings && kind < kMarpKinds)
    return std::string(row.Description) + std::to_string((kind - kMarpSettings) / kMarpLanes);
  return row.Description;
}

void DeclareRow(TDSPBasePlugin& card, int32_t index, const TStepSeqRow& row, const std::string& name,
                const std::string& description) {
  if (!card.IsParamIndex(index)) return;
  TParamDescriptor& d = card.Descriptor(index);
  if (row.Step != 1.0f)
    DeclareParamStepped(row.Display, d, name, 0, row.Default, row.Min, row.Max, row.Step, description);
  else
    DeclareParam(row.Display, d, name, 0, row.Default, row.Min, row.Max, description);
}

}  // namespace stepseq
