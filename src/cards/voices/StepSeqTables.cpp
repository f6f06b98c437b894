/*
 * Holds the constant parameter rows of the step-sequencer layers and turns a kind number into its
 * row, its name and its description. A kind is a position in a fixed layout: a block of settings
 * followed by step values, repeated for each sequencer, so division and remainder recover the
 * sequencer, the step and the row. The rows are found by position alone, which ties their order to
 * the enums and counts in the header. Names are put together from a prefix, the row's name part
 * and a number, and DeclareRow then writes a row with the finished texts into a card's descriptor.
 * Nothing here changes after the tables are set up.
 */
#include "cards/voices/StepSeqTables.h"

#include "base/NumberHelpers.h"
#include "plugin/DSPBasePlugin.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamRow.h"

namespace stepseq {

namespace {

// The texts from here to kToPitchText are each used by more than one table, so an edit shows up in
// several layers at once. By the scale given here a quarter note is 120 ticks, and the upper limit
// of 1024 in the rows is a little over two bars of 4/4 (960).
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
    {"", "Sequencer Power", TParamKind::GateMode, 0, 4, 0},
    {"Steps", "Number of stages for sequencer", TParamKind::Number, 1, 32, 8},
    {"Len", kLenText, TParamKind::Number, 0, 1024, 30, 0.1f},
    {"LenF", "Length of step item.", TParamKind::Normalised, 1, 100, 75},
    {"Swing", "Swing", TParamKind::Normalised, 1, 99, 50},
    {"Gate", "Gate to master gain", TParamKind::Bipolar, -200, 200, 100},
    {"Lvl", "Level to master gain", TParamKind::Bipolar, -200, 200, 100},
    {"Oct", "Octave Range", TParamKind::Number, 0, 6, 0},
    {"Pitch", kToPitchText, TParamKind::Hundredths, -400, 400, 0},
    {"Glide", "Glide as a factor of the step length", TParamKind::Normalised, 0, 100, 0},
    {"Mode", "Mode", TParamKind::ArpDirection, 0, 128, 0},
    {"PitchMode", kPitchModeText, TParamKind::PitchMode, 0, 3, 0},
    {"LevelMode", "How level is used when applying levels.", TParamKind::PitchMode, 0, 3, 0},
    {"Unit", "", TParamKind::LengthUnit, 0, 1, 1},
    {"RstNew", "Reset 4 new note", TParamKind::OnOff, 0, 1, 1},
    {"Rtrg", "", TParamKind::OnOff, 0, 1, 0},
    {"Dly", "Start delay", TParamKind::Number, 0, 16383, 0},
    {"Atk", "Attack", TParamKind::Number, 0, 16383, 0},
    {"Peak", "Peak Length", TParamKind::Number, 0, 16383, 0},
    {"StepLevel", "Gate when whole step is off", TParamKind::Bipolar, -200, 200, 0},
    {"GateOff", "Level when gate is off.  Normally 0.", TParamKind::Bipolar, -200, 200, 0},
    {"Rls", "Release", TParamKind::Number, 0, 16383, 0},
    {"GateOn", "Level when gate is on.", TParamKind::Bipolar, -200, 200, 100},
    {"Space", "Space", TParamKind::Number, 0, 16383, 0},
    {"SpaceRandom", "Random spacing", TParamKind::OnOff, 0, 1, 0},
    {"Cycles", "", TParamKind::Number, 0, 2048, 0},
    {"EnvType", kEnvTypeText, TParamKind::Curve, 0, 255, 1},
    {"GtEnvAmt", "", TParamKind::Hundredths, -400, 400, 0},
    {"GtEnvBase", "", TParamKind::Hundredths, -200, 200, 100},
    {"LvlEAmt", "", TParamKind::Hundredths, -400, 400, 0},
    {"LvlEBase", "", TParamKind::Hundredths, -200, 200, 100},
    {"PtchEAmt", "", TParamKind::Hundredths, -400, 400, 0},
    {"PtchEBase", "", TParamKind::Hundredths, -200, 200, 100},
    {"Arp", "Arp Chord, pitches are forced to nearest note in the chords.", TParamKind::Chord, 0, 256, 0},
    {"ArpMode", "Arp mode or pattern style", TParamKind::ArpDirectionAlt, 0, 256, 0},
    {"ArpChance", "Chance pitch is forced to arp chord", TParamKind::Normalised, 0, 100, 100},
    {"Diatonic", kDiatonicText, TParamKind::OnOff, 0, 1, 0},
};
// One row serves all 32 steps of both sequencers; only the number added by SeqKindName tells them
// apart. The range is one wider at each end than that of SeqComposeMin and SeqComposeMax, which
// stop at -63 and 63, because a step can also be Off or Tie.
const TStepSeqRow kSeqStep = {"Step", "Step value: Off, a pitch offset or Tie", TParamKind::OffTieNumber, -64, 64, 0};

// Kinds 138..157.
const TStepSeqRow kSeqExtraRows[kSeqExtras] = {
    {"Seq1DiatChance", kDiatChanceText, TParamKind::Normalised, 0, 100, 100},
    {"Seq1KeySig", kKeySigText, TParamKind::KeySignatureOrDefault, -8, 7, -8},
    {"Seq2DiatChance", kDiatChanceText, TParamKind::Normalised, 0, 100, 100},
    {"Seq2KeySig", kKeySigText, TParamKind::KeySignatureOrDefault, -8, 7, -8},
    {"SeqComposeStepChance", "Compose: chance a step takes a value", TParamKind::Number, 0, 100, 100},
    {"SeqComposeMin", "Compose: lowest step value", TParamKind::Number, -63, 63, -12},
    {"SeqComposeMax", "Compose: highest step value", TParamKind::Number, -63, 63, 12},
    {"SeqComposeTieChance", "Compose: chance of a tie step", TParamKind::Number, 0, 100, 10},
    {"SeqComposeOffChance", "Compose: chance of an off step", TParamKind::Number, 0, 100, 10},
    {"SeqComposeChord", "Compose: chord pitches are forced to", TParamKind::Chord, 0, 256, 0},
    {"SeqComposeChordChance", "Compose: chance a pitch is forced to the chord", TParamKind::Number, 0, 100, 100},
    {"SeqComposeRepeat", "Compose: chance a step repeats the one before", TParamKind::Number, 0, 100, 0},
    {"SeqComposeVary", "Compose: size of a variation", TParamKind::Number, 0, 100, 0},
    {"SeqComposeVaryChance", "Compose: chance a step varies", TParamKind::Number, 0, 100, 0},
    {"SeqComposeMinRiffLen", "Compose: shortest riff", TParamKind::Number, 1, 32, 4},
    {"SeqComposeMaxRiffLen", "Compose: longest riff", TParamKind::Number, 1, 32, 8},
    {"SeqComposeMinRiffs", "Compose: fewest riffs", TParamKind::Number, 1, 16, 1},
    {"SeqComposeMaxRiffs", "Compose: most riffs", TParamKind::Number, 1, 16, 4},
    {"SeqComposeRiffType", "Compose: riff type", TParamKind::Number, 0, 3, 0},
    {"SeqComposeMisses", "Compose: what a missed step gets", TParamKind::Number, 0, 3, 0},
};

// These names are already complete, and Seq64KindName returns them without a prefix. Row i is kind
// i, in the order of TMarpSetting. Leaving a row out would still compile: the array has a fixed
// size, so the later rows would move up by one and the last would be left with a null Name. The
// envelope times have their range in timecents, so their defaults are converted from milliseconds.
const TStepSeqRow kMarpRows[kMarpSettings] = {
    {"MarpOn", "MIDI Arp On/Off", TParamKind::OffOnOrEmpty, 0, 64, 0},
    {"MarpGain", "Marp Gain", TParamKind::Hundredths, 0, 1000, 100},
    {"MarpTune", "Marp tune", TParamKind::TwoDecimals, -36, 36, 0},
    {"MarpVoices", "Number of Marp voices", TParamKind::Number, 1, 32, 1},
    {"MarpFirstEnv", "Envelope is maintained over glided notes", TParamKind::OnOff, 0, 1, 1},
    {"MarpSendWhat", "Configure sending", TParamKind::MessageFilter, 0, 32, 0},
    {"MarpSteps", "MIDI Arp num steps", TParamKind::Number, 1, 64, 8},
    {"MarpLen", kLenText, TParamKind::Number, 0, 1024, 30, 0.1f},
    {"MarpLenF", "Length of step item.", TParamKind::Normalised, 1, 100, 75},
    {"MarpSwing", "Swing", TParamKind::Normalised, 1, 99, 50},
    {"MarpGlide", "Glide as a factor of the step length", TParamKind::Normalised, 0, 100, 0},
    {"MarpOct", "Octave Range", TParamKind::Number, 0, 6, 0},
    {"MarpUnit", "Marp sequencer length unit", TParamKind::TickDivision, 0, 64, 1},
    {"MarpMode", "Mode", TParamKind::ArpDirection, 0, 128, 0},
    {"MarpPitchMode", kPitchModeText, TParamKind::PitchMode, 0, 3, 0},
    {"MarpMod1Type", "Mod type - 0=off,1=param,2=controller,3=RPN", TParamKind::ControllerKind, 0, 32, 0},
    {"MarpMod1Number", "Number of modulator. Eg for controller 7 = volume normally", TParamKind::Number, 0, 16183, 0},
    {"MarpMod2Type", "Mod type - 0=off,1=param,2=controller,3=RPN", TParamKind::ControllerKind, 0, 32, 0},
    {"MarpMod2Number", "Number of modulator. Eg for controller 7 = volume normally", TParamKind::Number, 0, 16183, 0},
    {"MarpArp", "Arp Chord, pitches are forced to nearest note in the chords.", TParamKind::Chord, 0, 256, 0},
    {"MarpArpMode", "Arp mode or pattern style", TParamKind::ArpDirectionAlt, 0, 256, 0},
    {"MarpArpChance", "Chance pitch is forced to arp chord", TParamKind::Normalised, 0, 100, 100},
    {"MarpArpOffset", "Moves start position of arp generator to align groove.", TParamKind::Number, 0, 128, 0},
    {"MarpStrumChord", "Chord to strum", TParamKind::Chord, 0, 256, 0},
    {"MarpStrumDiatonic", "Forces notes in the strum chord to the current key signature.", TParamKind::OnOff, 0, 1, 0},
    {"MarpStrumSpacing", "Spacing for strum chord. 0 is all at once.", TParamKind::Number, 0, 8192, 0},
    {"MarpStrumMode", "Mode/Pattern for strum chord.", TParamKind::ArpPattern, 0, 256, 0},
    {"MarpKeySig", kKeySigText, TParamKind::KeySignatureOrDefault, -8, 7, -8},
    {"MarpDiatonic", kDiatonicText, TParamKind::OnOff, 0, 1, 0},
    {"MarpDiatChance", kDiatChanceText, TParamKind::Normalised, 0, 100, 100},
    {"MarpDiatonicMode", "Sequencer Diatonic mode", TParamKind::Strictness, 0, 16, 0},
    {"MarpSmartMod", "Prevents sending the same controller value twice during controller modulation.",
     TParamKind::OnOff, 0, 1, 1},
    {"MarpCtrlPrec", "Precision timing for controllers in milliseconds", TParamKind::Number, 1, 500, 30},
    {"MarpOverlapMode", "Overlap mode", TParamKind::NoneOrIndex14, 0, 256, 0},
    {"MarpEnvMix", "Env to arp level.", TParamKind::Normalised, 0, 1000, 0},
    {"MarpEnvAttack", "Env attack", TParamKind::Timecents, -13160, 12000, RoundMsToTimecents(0.0f)},
    {"MarpEnvDecay", "Env decay", TParamKind::Timecents, -13160, 12000, RoundMsToTimecents(256.0f)},
    {"MarpEnvSustain", "Env sustain", TParamKind::Normalised, 0, 127, 127},
    {"MarpEnvRelease", "Env release", TParamKind::Timecents, -13160, 12000, RoundMsToTimecents(48.0f)},
};
// The lanes are interleaved by step: kinds 39 to 45 are the seven lanes of step 0, kinds 46 to 52
// those of step 1. Adding a lane would therefore move the kinds of the later steps and of the
// 64-step sequencers behind them. Names and descriptions end ready for the step number to be
// appended.
const TStepSeqRow kMarpLaneRows[kMarpLanes] = {
    {"MarpLvlMod-", "Velocity ", TParamKind::Number, -64, 64, 0},
    {"MarpPchMod-", "Pitch - ", TParamKind::Number, -64, 64, 0},
    {"MarpLen%-", "Len scale - ", TParamKind::OffOverTieNumber, -100, 100, 0},
    {"MarpGlide%-", "Glide scale % - ", TParamKind::Bipolar, -100, 100, 0},
    {"MarpBend-", "Step Pitchbend - ", TParamKind::Bipolar, -100, 100, 0},
    {"MarpSM1-", "Step Mod 1 - ", TParamKind::OffOrNumber, -1, 1000, -1},
    {"MarpSM2-", "Step Mod 2 - ", TParamKind::OffOrNumber, -1, 1000, -1},
};
// One table for all four 64-step sequencers, in the order of TSeq64Setting. Seq64KindName picks a
// different prefix for the rows from PtchM to LvlAmt by their position, so moving a row can change
// names as well as kinds.
const TStepSeqRow kSeq64Rows[kSeq64Settings] = {
    {"", "Sequencer Power", TParamKind::OffOnNoGate, 0, 64, 0},
    {"XMode", "XMode", TParamKind::NormalLegacyAlt, 0, 128, 0},
    {"", "Number of stages for sequencer", TParamKind::Number, 1, 64, 4},
    {"Len", kLenText, TParamKind::Number, 0, 1024, 30, 0.1f},
    {"LenF", "Length of step item.", TParamKind::Normalised, 1, 100, 75},
    {"Swing", "Swing", TParamKind::Normalised, 1, 99, 50},
    {"Gate", "Level when gate is on.", TParamKind::Bipolar, -200, 200, 100},
    {"GateOff", "Level when gate is off.  Normally 0.", TParamKind::Bipolar, -200, 200, 0},
    {"Mode", "Mode", TParamKind::ArpDirection, 0, 128, 0},
    {"Oct", "Octave Range", TParamKind::Number, 0, 6, 0},
    {"Glide", "Glide Factor", TParamKind::Normalised, 0, 100, 0},
    {"PtchM", kPitchModeText, TParamKind::PitchMode, 0, 3, 0},
    {"LevlM", "How level is used when applying levels.", TParamKind::PitchMode, 0, 3, 0},
    {"GateAmt", "Gate to master gain", TParamKind::Bipolar, -200, 200, 100},
    {"LvlAmt", "Level to master gain", TParamKind::Bipolar, -200, 200, 100},
    {"StpOffGate", "Gate when whole step is off", TParamKind::Bipolar, -200, 200, 0},
    {"RstNew", "Reset 4 new note", TParamKind::OnOff, 0, 1, 1},
    {"Rtrg", "", TParamKind::OnOff, 0, 1, 0},
    {"Unit", "", TParamKind::TickDivision, 0, 64, 1},
    {"ToPitch", kToPitchText, TParamKind::Hundredths, -400, 400, 0},
    {"ArpChord", "Arp chord, pitches are forced to nearest note in the chords.", TParamKind::Chord, 0, 256, 0},
    {"ArpMode", "Arp Chord mode or pattern style", TParamKind::ArpDirectionAlt, 0, 256, 0},
    {"ArpChance", "Chance pitch is forced to the arp chord at each step.", TParamKind::Normalised, 0, 100, 100},
    {"Diatonic", kDiatonicText, TParamKind::OnOff, 0, 1, 0},
    {"DiatChance", kDiatChanceText, TParamKind::Normalised, 0, 100, 100},
    {"KeySig", kKeySigText, TParamKind::KeySignatureOrDefault, -8, 7, -8},
    {"SeToGate", "Step Env to gate", TParamKind::Normalised, 0, 1000, 0},
    {"SeToPitch", "Step Env to pitch", TParamKind::Normalised, 0, 1000, 0},
    {"SeToLevel", "Step Env to level", TParamKind::Normalised, 0, 1000, 0},
    {"SeToPitchAdd", "Step Env plus pitch", TParamKind::FaderGain, -1502, 1502, 0},
    {"SeToLenMode", "Step env len mode", TParamKind::TimingMode, 0, 64, 0},
    {"SeLenXMul", "Step env lenx mul", TParamKind::FaderGain, 0, 1502, 1000},
    {"SeCurveMul", "Step env curve mul", TParamKind::FaderGain, 0, 1502, 1000},
    {"SeCenterMul", "Step env center mul", TParamKind::FaderGain, 0, 1502, 1000},
    {"SeAmpMul", "Step env amp mul", TParamKind::FaderGain, 0, 1502, 1000},
    {"Dly", "Start delay", TParamKind::Number, 0, 16383, 0},
    {"Atk", "Attack", TParamKind::Number, 0, 16383, 0},
    {"Space", "Space", TParamKind::Number, 0, 16383, 0},
    {"SpaceRandom", "Random spacing", TParamKind::OnOff, 0, 1, 0},
    {"Cycles", "", TParamKind::Number, 0, 2048, 0},
    {"Peak", "Peak Length", TParamKind::Number, 0, 16383, 0},
    {"Rls", "Release", TParamKind::Number, 0, 16383, 0},
    {"EnvType", kEnvTypeText, TParamKind::Curve, 0, 255, 1},
    {"GtEnvAmt", "", TParamKind::Hundredths, -400, 400, 0},
    {"GtEnvBase", "", TParamKind::Hundredths, -200, 200, 100},
    {"LvlEAmt", "", TParamKind::Hundredths, -400, 400, 0},
    {"LvlEBase", "", TParamKind::Hundredths, -200, 200, 100},
    {"PtchEAmt", "", TParamKind::Hundredths, -400, 400, 0},
    {"PtchEBase", "", TParamKind::Hundredths, -200, 200, 100},
};
// Interleaved by step like the Marp lanes, with five values to a step, but the steps in these
// names count from 1.
const TStepSeqRow kSeq64LaneRows[kSeq64Lanes] = {
    {"Step", "Offset from center.", TParamKind::Number, -128, 128, 0},
    {"Len", "Fine adjust for step len.", TParamKind::SpeedFactor, 0, 1000, 4},
    {"Curve", "Curve of step env", TParamKind::Normalised, 0, 1000, 500},
    {"Center", "Center of step env", TParamKind::Normalised, 0, 1000, 500},
    {"Amp", "Amp of level", TParamKind::FaderGain, -1502, 1502, 1000},
};

}  // namespace

// The span takes its length from the array type and points at static data, so callers may keep it
// for the life of the program. The same holds for the other accessors below.
std::span<const TStepSeqRow> SeqSettingRows() { return kSeqRows; }
const TStepSeqRow& SeqStepRow() { return kSeqStep; }
std::span<const TStepSeqRow> SeqExtraRows() { return kSeqExtraRows; }
std::span<const TStepSeqRow> MarpSettingRows() { return kMarpRows; }
std::span<const TStepSeqRow> MarpLaneRows() { return kMarpLaneRows; }
std::span<const TStepSeqRow> Seq64SettingRows() { return kSeq64Rows; }
std::span<const TStepSeqRow> Seq64LaneRows() { return kSeq64LaneRows; }

// There is no range check: kind must be 0 to 157. A larger one would read past the extra rows, and
// a negative one could give a negative remainder and read before the table.
const TStepSeqRow& SeqKindRow(int32_t kind) {
  // Has to come before the remainder: 138 % 69 is 0, which would turn the first extra setting into
  // the power row.
  if (kind >= kSeqExtraFirst) return kSeqExtraRows[kind - kSeqExtraFirst];
  const int32_t j = kind % kSeqBlock;
  // Kind 75 gives j = 6, the Lvl row of the second sequencer; kind 112 gives j = 43, which is past
  // the 37 settings and so a step.
  return j < kSeqSettings ? kSeqRows[j] : kSeqStep;
}

std::string SeqKindName(int32_t kind) {
  // An unknown kind gives an empty name, so callers can ask without checking first.
  if (kind < 0 || kind >= kSeqKinds) return {};
  // The extra rows carry their full names, with Seq1 or Seq2 already in them where it applies.
  if (kind >= kSeqExtraFirst) return kSeqExtraRows[kind - kSeqExtraFirst].Name;
  const std::string seq = kind < kSeqBlock ? "Seq1" : "Seq2";
  const int32_t j = kind % kSeqBlock;
  // The power row has an empty name part, so kinds 0 and 69 are plain "Seq1" and "Seq2".
  if (j < kSeqSettings) return seq + kSeqRows[j].Name;
  // Steps count from 1: kind 112 has j = 43, and 43 - 37 + 1 makes "Seq2Step7".
  return seq + kSeqStep.Name + std::to_string(j - kSeqSettings + 1);
}

// Expects 0 to 1962, which the name and description functions check before they call it. A
// negative kind would index before the table. One above the range would still fold onto a valid
// row, as if there were a fifth sequencer, so the mistake would not show.
const TStepSeqRow& Seq64KindRow(int32_t kind) {
  if (kind < kMarpKinds) {
    if (kind < kMarpSettings) return kMarpRows[kind];
    // Kind 62 is 23 past the settings, and 23 % 7 = 2 selects the "MarpLen%-" lane.
    return kMarpLaneRows[(kind - kMarpSettings) % kMarpLanes];
  }
  // Takes off the 487 Marp kinds and folds the four sequencers onto one block of 369. Kind 1230
  // gives 743 % 369 = 5, the Swing row.
  const int32_t j = (kind - kMarpKinds) % kSeq64Kinds;
  if (j < kSeq64Settings) return kSeq64Rows[j];
  return kSeq64LaneRows[(j - kSeq64Settings) % kSeq64Lanes];
}

std::string Seq64KindName(int32_t kind) {
  if (kind < 0 || kind >= kSeq64KindCount) return {};
  const TStepSeqRow& row = Seq64KindRow(kind);
  if (kind < kMarpKinds) {
    if (kind < kMarpSettings) return row.Name;
    // Marp steps count from 0, unlike those of the other sequencers: kind 62 is 23 / 7 = 3, so
    // "MarpLen%-3", and the last one, kind 486, is "MarpSM2-63".
    return std::string(row.Name) + std::to_string((kind - kMarpSettings) / kMarpLanes);
  }
  // Sequencers count from 1: kind 1230 gives 743 / 369 + 1 = 3, so its name is "Seq64x3Swing".
  const int32_t n = (kind - kMarpKinds) / kSeq64Kinds + 1;
  const int32_t j = (kind - kMarpKinds) % kSeq64Kinds;
  // A lane name carries two numbers, first the sequencer and then the step. The last kind, 1962,
  // has n = 4 and j = 368; 319 / 5 + 1 = 64 makes it "Seq64x4Amp64".
  if (j >= kSeq64Settings)
    return "Seq64x" + std::to_string(n) + row.Name + std::to_string((j - kSeq64Settings) / kSeq64Lanes + 1);
  // PtchM, LevlM, GateAmt and LvlAmt take the shorter prefix, so kind 867 is "Sq64x2PtchM" while
  // its neighbour 866 is "Seq64x2Glide". Code that looks parameters up by name has to go through
  // this function and not build the prefix itself.
  const char* prefix = j >= kS64PtchM && j <= kS64LvlAmt ? "Sq64x" : "Seq64x";
  return prefix + std::to_string(n) + row.Name;
}

std::string Seq64KindDescription(int32_t kind) {
  if (kind < 0 || kind >= kSeq64KindCount) return {};
  const TStepSeqRow& row = Seq64KindRow(kind);
  // Only the Marp lanes get a step number, again from 0, so kind 62 reads "Len scale - 3". The
  // lanes of the 64-step sequencers return the row's text alone, the same for all 64 steps.
  if (kind >= kMarpSettings && kind < kMarpKinds)
    return std::string(row.Description) + std::to_string((kind - kMarpSettings) / kMarpLanes);
  return row.Description;
}

// The texts come in separately because row.Name is often only a part of the name, and one row can
// stand for many parameters. Kind, range, default and step are taken from the row unchanged.
void DeclareRow(TDSPBasePlugin& card, int32_t index, const TStepSeqRow& row, const std::string& name,
                const std::string& description) {
  // An index the card does not have is skipped without a report, and that parameter simply stays
  // undeclared.
  if (!card.IsParamIndex(index)) return;
  // The two pointers belong to the caller's strings. If those are temporaries they end with the
  // calling statement, so texts needed for longer must be copied during this call.
  DeclareParamRow(card.Descriptor(index), {.Name = name.c_str(), .Description = description.c_str(), .Kind = row.Kind,
                                            .Min = row.Min, .Max = row.Max, .Default = row.Default, .Step = row.Step});
}

}  // namespace stepseq
