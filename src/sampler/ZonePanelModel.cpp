/*
 * Translates between the stored generators of a sampler zone and the controls of an editing panel.
 * A table ties each control to a byte offset, a field type, a value scale and a rule for unset
 * fields, and both directions of the translation run on it. For showing, the zone is copied under
 * the audio lock and the copy is then turned into positions and texts without it. For editing, a
 * control's position becomes a value that is written to all target zones under the lock, after
 * which the bank is told of the change. Preset zones use other scales than instrument zones and
 * may leave fields unset.
 */
#include "sampler/ZonePanelModel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>

#include "base/NumberHelpers.h"
#include "engine/AudioLock.h"
#include "sampler/SamplerEngine.h"

namespace {

// Picks the field type tag from the member's C++ type, so a table row cannot disagree with the
// struct about width or sign. Whatever is not listed ends up as Int8, so a field of a new type
// needs its own line here.
template <class T>
constexpr TSBFieldType TypeOf() {
  if constexpr (std::is_same_v<T, float>) return TSBFieldType::Float32;
  if constexpr (std::is_same_v<T, int32_t>) return TSBFieldType::Int32;
  if constexpr (std::is_same_v<T, uint16_t>) return TSBFieldType::UInt16;
  if constexpr (std::is_same_v<T, int16_t>) return TSBFieldType::Int16;
  if constexpr (std::is_same_v<T, uint8_t>) return TSBFieldType::UInt8;
  return TSBFieldType::Int8;
}

// Expands to two initialisers, the offset and the type, which fill two neighbouring members of a
// row.
#define ZF(field) \
  static_cast<uint16_t>(offsetof(TSBZoneGenerators, field)), TypeOf<decltype(TSBZoneGenerators::field)>()
// The values are positional and must follow the member order of TZoneControlRow.
#define ROW(name, page, caption, tag, widget, lo, hi, field, kind, unset, unsetValue)                      \
  TZoneControlRow {                                                                                       \
    name, page, caption, tag, TZoneWidget::widget, lo, hi, ZF(field), TZoneKind::kind, TZoneUnset::unset, \
        unsetValue                                                                                        \
  }
// Only track bars choose a kind, and so a scale. The other three widgets are fixed to kind I,
// where position and value are the same number.
#define TB(name, page, caption, tag, lo, hi, field, kind, unset, v) \
  ROW(name, page, caption, tag, TrackBar, lo, hi, field, kind, unset, v)
#define ED(name, page, caption, tag, lo, hi, field, unset, v) ROW(name, page, caption, tag, Edit, lo, hi, field, I, unset, v)
// Unset checks take their state from the instrument defaults, so the last argument, 0, is not used
// for them.
#define CK(name, page, caption, tag, field) ROW(name, page, caption, tag, Check, 0, 1, field, I, Default, 0)
// The lower limit is always 0, since the position is the index of the chosen item. The upper limit
// must be one less than the number of items ZoneComboItems returns for the row.
#define CB(name, page, caption, tag, hi, field) ROW(name, page, caption, tag, Combo, 0, hi, field, I, Default, 0)

// Slider limits for the rows of kind T and Tf, in the timecents that RoundTimecentsToMs takes.
constexpr int kTcLo = -13160, kTcHi = 12000;

// clang-format off
const TZoneControlRow kRows[] = {
  // Main
  TB("tbiVol", "Main", "Volume", 51, 0, 1000, Volume, L, Value, 500),
  TB("tbiPan", "Main", "Pan", 52, 0, 1000, Pan, L, Value, 500),
  TB("tbiFineTune", "Main", "Fine Tune", 53, -100, 100, FineTune, F100, Default, 0),
  ED("aeiTune", "Main", "Tune", 160, -128, 127, CoarseTune, Default, 0),
  ED("aeiRangeMin", "Main", "Key Min", 161, 0, 127, KeyLow, Default, 0),
  ED("aeiRangeMax", "Main", "Key Max", 162, 0, 127, KeyHigh, Default, 0),
  ED("aeiVelMin", "Main", "Vel Min", 263, 0, 127, VelocityLow, Default, 0),
  ED("aeiVelMax", "Main", "Vel Max", 264, 0, 127, VelocityHigh, Default, 0),
  ED("aeiForceMIDIKey", "Main", "Force Key", 265, 0, 128, ForceKey, Default, 0),
  ED("aeiForceMIDIVel", "Main", "Force Vel", 266, 0, 128, ForceVelocity, Default, 0),
  ED("aeiExclusiveClass", "Main", "Exclusive Class", 267, 0, 127, ExclusiveClass, Value, 0),
  ED("aeScaleTune", "Main", "Scale Tune", 249, 0, 1200, ScaleTuning, Value, 100),
  TB("tbiKeyToVol", "Main", "Key To Vol", 242, -1000, 1000, KeyToVolume, F1000, Default, 0),
  TB("tbiReverbSend", "Main", "Reverb Send", 259, 0, 1000, ReverbSend, L, Value, 0),
  TB("tbiChorusSend", "Main", "Chorus Send", 260, 0, 1000, ChorusSend, L, Value, 0),
  CK("cbxOwnLoopType", "Main", "Own Loop Type", 250, OwnLoopType),
  CB("cmbxILoopType", "Main", "Loop Type", 251, 3, ZoneLoopType),
  CK("cbxOwnLoopPoints", "Main", "Own Loop Points", 252, OwnLoopPoints),
  ED("aeILoopStart", "Main", "Loop Start", 253, 0, 2147483645, ZoneLoopStart, Default, 0),
  ED("aeILoopEnd", "Main", "Loop End", 254, 0, 2147483645, ZoneLoopEnd, Default, 0),
  CK("cbxOwnRootKey", "Main", "Own Root Key", 255, OwnRootKey),
  ED("aeIRootKey", "Main", "Root Key", 256, 0, 127, ZoneRootKey, Default, 0),
  // Env1
  TB("tbiEnv1Wait", "Env1", "Delay", 220, kTcLo, kTcHi, Env1Delay, T, Default, 0),
  TB("tbiHold0", "Env1", "Hold", 222, kTcLo, kTcHi, Env1Hold, T, Default, 0),
  TB("tbIAttack", "Env1", "Attack", 54, kTcLo, kTcHi, Env1Attack, T, Default, 0),
  TB("tbiHold", "Env1", "Hold2", 204, kTcLo, kTcHi, Env1Hold2, T, Default, 0),
  TB("tbIDecay", "Env1", "Decay", 55, kTcLo, kTcHi, Env1Decay, T, Default, 0),
  TB("tbISustain", "Env1", "Sustain", 56, 0, 1000, Env1Sustain, L, Value, 500),
  TB("tbiAttack2", "Env1", "Attack2", 206, kTcLo, kTcHi, Env1Attack2, T, Default, 0),
  TB("tbiHold2", "Env1", "Hold3", 205, kTcLo, kTcHi, Env1Hold3, T, Default, 0),
  TB("tbiDecay2", "Env1", "Decay2", 207, kTcLo, kTcHi, Env1Decay2, T, Default, 0),
  TB("tbIRelease", "Env1", "Release", 57, kTcLo, kTcHi, Env1Release, T, Default, 0),
  CK("cbxSustainOn", "Env1", "Sustain On", 58, Env1SustainOn),
  ED("aeEnv1Log", "Env1", "Log Amt", 218, 0, 8, Env1LogAmount, Default, 0),
  CK("cbxEnv1dBLog", "Env1", "dB Log", 257, Env1DbLog),
  TB("tbiEnv1ToPitch", "Env1", "To Pitch", 238, -12000, 12000, Env1ToPitch, M100, Value, 0),
  TB("tbiKeyToEnv1Hold", "Env1", "Key/Hold", 245, -1200, 1200, KeyToEnv1Hold, F100, Value, 0),
  TB("tbiKeyToEnv1Decay", "Env1", "Key/Decay", 246, -12000, 12000, KeyToEnv1Decay, F100, Value, 0),
  // Env2
  CK("cbxEnv2On", "Env2", "Envelope On", 202, Env2On),
  TB("tbiEnv2Wait", "Env2", "Delay", 221, kTcLo, kTcHi, Env2Delay, T, Default, 0),
  TB("tbiEnv2Hold0", "Env2", "Hold", 223, kTcLo, kTcHi, Env2Hold, T, Default, 0),
  TB("tbiEnv2Attack", "Env2", "Attack", 197, kTcLo, kTcHi, Env2Attack, T, Default, 0),
  TB("tbiEnv2Hold", "Env2", "Hold2", 208, kTcLo, kTcHi, Env2Hold2, T, Default, 0),
  TB("tbiEnv2Decay", "Env2", "Decay", 198, kTcLo, kTcHi, Env2Decay, T, Default, 0),
  TB("tbiEnv2Sustain", "Env2", "Sustain", 200, 0, 1000, Env2Sustain, L, Value, 500),
  TB("tbiEnv2Attack2", "Env2", "Attack2", 210, kTcLo, kTcHi, Env2Attack2, T, Default, 0),
  TB("tbiEnv2Hold2", "Env2", "Hold3", 209, kTcLo, kTcHi, Env2Hold3, T, Default, 0),
  TB("tbiEnv2Decay2", "Env2", "Decay2", 211, kTcLo, kTcHi, Env2Decay2, T, Default, 0),
  TB("tbiEnv2Release", "Env2", "Release", 199, kTcLo, kTcHi, Env2Release, T, Default, 0),
  CK("cbxEnv2SustainOn", "Env2", "Sustain On", 203, Env2SustainOn),
  ED("aeEnv2Log", "Env2", "Log Amt", 219, 0, 8, Env2LogAmount, Default, 0),
  CK("cbxEnv2dBLog", "Env2", "dB Log", 258, Env2DbLog),
  TB("tbiEnv2ToPitch", "Env2", "To Pitch", 240, -12000, 12000, Env2ToPitch, M100, Value, 0),
  TB("tbiKeyToEnv2Hold", "Env2", "Key/Hold", 247, -1200, 1200, KeyToEnv2Hold, F100, Value, 0),
  TB("tbiKeyToEnv2Decay", "Env2", "Key/Decay", 248, -1200, 1200, KeyToEnv2Decay, F100, Value, 0),
  TB("tbiVolEnv2", "Env2", "To Vol", 213, 0, 2000, Env2ToVolume, A, Value, 0),
  // Flt1
  CK("cbxFilter1On", "Flt1", "Filter On", 60, Filter1On),
  TB("tbiFilter1C", "Flt1", "Cutoff", 90, 0, 22050, Filter1Cutoff, C, HalfMax, 0),
  TB("tbiFilter1Q", "Flt1", "Q", 91, 0, 1000, Filter1Q, L, Value, 500),
  TB("tbiFilter1B", "Flt1", "Bandwidth", 155, 0, 1000, Filter1Bandwidth, L, DefaultTimes1000, 0),
  TB("tbiFilter1Type", "Flt1", "Type", 92, 0, 40, Filter1Type, I, Default, 0),
  TB("tbiFilter1CToLFO1", "Flt1", "LFO1 To Cutoff", 93, -12000, 12000, Filter1Lfo1ToCutoff, M100, Value, 0),
  TB("tbiFilter1CToLFO2", "Flt1", "LFO2 To Cutoff", 94, -12000, 12000, Filter1Lfo2ToCutoff, M100, Value, 0),
  TB("tbiFilter1CToLFO3", "Flt1", "LFO3 To Cutoff", 140, -12000, 12000, Filter1Lfo3ToCutoff, M100, Value, 0),
  TB("tbiFilter1CToEnv1", "Flt1", "Env1 To Cutoff", 214, -12000, 12000, Filter1Env1ToCutoff, M100, Value, 0),
  TB("tbiFilter1CToEnv2", "Flt1", "Env2 To Cutoff", 215, -12000, 12000, Filter1Env2ToCutoff, M100, Value, 0),
  CB("cmbxFlt1ModMode", "Flt1", "Cutoff Mod Mode", 236, 1, Filter1ModMode),
  TB("tbiKeyToFlt1Cutoff", "Flt1", "Key To Cutoff", 243, -12000, 12000, KeyToFilter1Cutoff, M100, Value, 0),
  // Flt2
  CK("cbxFilter2On", "Flt2", "Filter On", 106, Filter2On),
  TB("tbiFilter2Cutoff", "Flt2", "Cutoff", 120, 0, 22050, Filter2Cutoff, C, HalfMax, 0),
  TB("tbiFilter2Q", "Flt2", "Q", 121, 0, 1000, Filter2Q, L, Value, 500),
  TB("tbiFilter2B", "Flt2", "Bandwidth", 156, 0, 1000, Filter2Bandwidth, L, Value, 500),
  TB("tbiFilter2Type", "Flt2", "Type", 157, 0, 40, Filter2Type, I, Default, 0),
  TB("tbiFilter2CToLFO1", "Flt2", "LFO1 To Cutoff", 122, -12000, 12000, Filter2Lfo1ToCutoff, M100, Value, 0),
  TB("tbiFilter2CToLFO2", "Flt2", "LFO2 To Cutoff", 123, -12000, 12000, Filter2Lfo2ToCutoff, M100, Value, 0),
  TB("tbiFilter2CToLFO3", "Flt2", "LFO3 To Cutoff", 141, -12000, 12000, Filter2Lfo3ToCutoff, M100, Value, 0),
  TB("tbiFilter2CToEnv1", "Flt2", "Env1 To Cutoff", 216, -12000, 12000, Filter2Env1ToCutoff, M100, Value, 0),
  TB("tbiFilter2CToEnv2", "Flt2", "Env2 To Cutoff", 217, -12000, 12000, Filter2Env2ToCutoff, M100, Value, 0),
  CB("cmbxFlt2ModMode", "Flt2", "Cutoff Mod Mode", 237, 1, Filter2ModMode),
  TB("tbiKeyToFlt2Cutoff", "Flt2", "Key To Cutoff", 244, -12000, 12000, KeyToFilter2Cutoff, M100, Value, 0),
  // LFO1
  CK("cbxLFO1On", "LFO1", "LFO On", 102, Lfo1On),
  TB("tbiLFO1Wave", "LFO1", "Waveform", 100, 0, 64, Lfo1Wave, I, Default, 0),
  TB("tbiLFO1Frq", "LFO1", "Freq", 101, 1, 1000, Lfo1Rate, Q, Default, 0),
  TB("tbiLFO1Amp", "LFO1", "LFO Amp", 188, -1000, 1000, Lfo1Amount, M100, Value, 100),
  TB("tbiLFO1Hold", "LFO1", "Wait", 230, kTcLo, kTcHi, Lfo1Delay, Tf, Default, 0),
  TB("tbiEnv1LFO1", "LFO1", "Env1->Amp", 224, -1000, 1000, Lfo1Env1ToAmount, M1000, Value, 0),
  TB("tbiEnv2LFO1", "LFO1", "Env2->Amp", 225, -1000, 1000, Lfo1Env2ToAmount, M1000, Value, 0),
  TB("tbiVolToLFo1", "LFO1", "To Vol", 112, -1000, 1000, Lfo1ToVolume, M1000, Value, 0),
  TB("tbiPanToLfo1", "LFO1", "To Pan", 113, -1000, 1000, Lfo1ToPan, M1000, Value, 0),
  TB("tbiPitchToLFO1", "LFO1", "To Pitch", 114, -12000, 12000, Lfo1ToPitch, M100, Value, 0),
  CK("cbxLFO1Reset", "LFO1", "Reset For A New Note", 104, Lfo1Reset),
  CB("cmbxLFO1PitchMode", "LFO1", "To Pitch Mode", 233, 1, Lfo1PitchMode),
  // LFO2
  CK("cbxLFO2On", "LFO2", "LFO On", 103, Lfo2On),
  TB("tbiLFO2Wave", "LFO2", "Waveform", 115, 0, 64, Lfo2Wave, I, Default, 0),
  TB("tbiLFO2Frq", "LFO2", "Freq", 116, 1, 1000, Lfo2Rate, Q, Default, 0),
  TB("tbiLFO2Amp", "LFO2", "LFO Amp", 189, -1000, 1000, Lfo2Amount, M100, Value, 100),
  TB("tbiLFO2Hold", "LFO2", "Wait", 231, kTcLo, kTcHi, Lfo2Delay, Tf, Default, 0),
  TB("tbiEnv1LFO2", "LFO2", "Env1->Amp", 226, -1000, 1000, Lfo2Env1ToAmount, M1000, Value, 0),
  TB("tbiEnv2LFO2", "LFO2", "Env2->Amp", 227, -1000, 1000, Lfo2Env2ToAmount, M1000, Value, 0),
  TB("tbiVolToLFO2", "LFO2", "To Vol", 117, -1000, 1000, Lfo2ToVolume, M1000, Value, 500),
  TB("tbiPanToLFO2", "LFO2", "To Pan", 118, -1000, 1000, Lfo2ToPan, M1000, Value, 0),
  TB("tbiPitchToLFO2", "LFO2", "To Pitch", 119, -12000, 12000, Lfo2ToPitch, M100, Value, 0),
  CK("cbxLFO2Reset", "LFO2", "Reset For A New Note", 105, Lfo2Reset),
  CB("cmbxLFO2PitchMode", "LFO2", "To Pitch Mode", 234, 1, Lfo2PitchMode),
  // LFO3
  CK("cbxLFO3On", "LFO3", "LFO On", 111, Lfo3On),
  TB("tbiLFO3Wave", "LFO3", "Waveform", 135, 0, 64, Lfo3Wave, I, Default, 0),
  TB("tbiLFO3Frq", "LFO3", "Freq", 136, 1, 1000, Lfo3Rate, Q, Default, 0),
  TB("tbiLFO3Amp", "LFO3", "LFO Amp", 190, -1000, 1000, Lfo3Amount, M100, Value, 100),
  TB("tbiLFO3Hold", "LFO3", "Wait", 232, kTcLo, kTcHi, Lfo3Delay, Tf, Default, 0),
  TB("tbiEnv1LFO3", "LFO3", "Env1->Amp", 228, -1000, 1000, Lfo3Env1ToAmount, M1000, Value, 0),
  TB("tbiEnv2LFO3", "LFO3", "Env2->Amp", 229, -1000, 1000, Lfo3Env2ToAmount, M1000, Value, 0),
  TB("tbiVolToLFO3", "LFO3", "To Vol", 137, -1000, 1000, Lfo3ToVolume, M1000, Value, 500),
  TB("tbiPanToLFO3", "LFO3", "To Pan", 138, -1000, 1000, Lfo3ToPan, M1000, Value, 0),
  TB("tbiPitchToLFO3", "LFO3", "To Pitch", 139, -12000, 12000, Lfo3ToPitch, M100, Value, 0),
  CK("cbxLFO3Reset", "LFO3", "Reset For A New Note", 164, Lfo3Reset),
  CB("cmbxLFO3PitchMode", "LFO3", "To Pitch Mode", 235, 1, Lfo3PitchMode),
  // Shape
  CK("cbxShape1On", "Shape", "Shape 1 On", 108, Shape1On),
  TB("tbiShape1Amt", "Shape", "Shape 1 Amount", 129, 0, 1000, Shape1Amount, A, Value, 0),
  TB("tbiShape1Type", "Shape", "Shape 1 Type", 158, 0, 50, Shape1Type, I, Default, 0),
  CK("cbxShape2On", "Shape", "Shape 2 On", 109, Shape2On),
  TB("tbiShape2Amt", "Shape", "Shape 2 Amount", 130, 0, 1000, Shape2Amount, A, Value, 0),
  TB("tbiShape2Type", "Shape", "Shape 2 Type", 131, 0, 50, Shape2Type, I, Default, 0),
  // Dist
  CK("cbxDistOn", "Dist", "Distortion On", 107, DistOn),
  TB("tbiDistAmt", "Dist", "Amount", 124, 0, 1000, DistAmount, A, Value, 0),
  TB("tbiDistPosThresh", "Dist", "Pos Threshold", 125, -3000, 3000, DistPosThreshold, M1000, Value, 0),
  TB("tbiDistNegThresh", "Dist", "Neg Threshold", 126, -3000, 3000, DistNegThreshold, M1000, Value, 0),
  TB("tbiDistPosClamp", "Dist", "Pos Clamp", 127, -3000, 3000, DistPosClamp, M1000, Value, 0),
  TB("tbiDistNegClamp", "Dist", "Neg Clamp", 128, -3000, 3000, DistNegClamp, M1000, Value, 0),
  // Pitch
  CK("cbxPAttOn", "Pitch", "Pitch Attack", 179, PitchAttackOn),
  TB("tbiPAttStart", "Pitch", "Start", 180, -12000, 12000, PitchAttackStart, M100, Value, 0),
  TB("tbiPAttEnd", "Pitch", "End", 181, -12000, 12000, PitchAttackEnd, M100, Value, 0),
  TB("tbiPAttLength", "Pitch", "Length", 182, kTcLo, kTcHi, PitchAttackLength, Tf, Default, 0),
  CK("cbxPRelOn", "Pitch", "Pitch Release", 183, PitchReleaseOn),
  TB("tbiPRelEnd", "Pitch", "End", 184, -12000, 12000, PitchReleaseEnd, M100, Value, 0),
  TB("tbiPRelLength", "Pitch", "Length", 185, kTcLo, kTcHi, PitchReleaseLength, Tf, Default, 0),
  CK("cbxPGlideOn", "Pitch", "Pitch Glide", 186, GlideOn),
  TB("tbiPGlideLength", "Pitch", "Length", 187, kTcLo, kTcHi, GlideLength, Tf, Default, 0),
};
// clang-format on

const char* const kPages[] = {"Main", "Env1", "Env2", "Flt1", "Flt2", "LFO1", "LFO2", "LFO3", "Shape", "Dist", "Pitch"};

// Turns NaN and both infinities into 0, so that damaged float data in a zone cannot spread into
// the clamps, casts and texts that follow.
double Finite(double v) { return std::isfinite(v) ? v : 0.0; }

// Clamps while the number is still a double, because converting a double outside the int range is
// undefined. 3e9 becomes 2147483647 and NaN becomes 0.
int RoundClamped(double v) {
  v = Finite(v);
  v = std::clamp(v, static_cast<double>(std::numeric_limits<int32_t>::min()),
                 static_cast<double>(std::numeric_limits<int32_t>::max()));
  return RoundToInt(v);
}

// Fixed(0.126, 2) gives "0.13". snprintf limits the output to the buffer, so a huge double is cut
// short instead of running over.
std::string Fixed(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, Finite(v));
  return text;
}

}  // namespace

// The row order is part of the contract: both view builders push one entry per row, so entry k of
// a view's Controls belongs to row k here.
std::span<const TZoneControlRow> ZoneControlRows() { return kRows; }
std::span<const char* const> ZonePanelPages() { return kPages; }

// Linear search by tag. Returns null for an unknown tag, which callers have to test; the pointer
// refers to the static table and stays valid.
const TZoneControlRow* FindZoneControl(int tag) {
  for (const auto& row : kRows)
    if (row.Tag == tag) return &row;
  return nullptr;
}

// The item's index is the value stored in the field. Tag 251 is the loop type, with a limit of 3
// and so four items; the other combos have a limit of 1 and share the same two modes. Other
// widgets get an empty list.
std::vector<std::string> ZoneComboItems(const TZoneControlRow& row) {
  if (row.Widget != TZoneWidget::Combo) return {};
  if (row.Tag == 251) return {"None", "Forward", "Backward", "Ping-Pong"};
  return {"Add", "Scale"};
}

// Instrument zones hold absolute values, while preset zones hold offsets, so for several kinds the
// same slider has its neutral point elsewhere and another scale. ZonePositionFromValue is the
// inverse, and a change to a formula here must be mirrored there.
double ZoneValueFromPosition(const TZoneControlRow& row, int p, bool preset) {
  const double max = row.Max;
  switch (row.Kind) {
    // Position 750 is 0.75 in an instrument. In a preset it is (750 - 500) / 500 = 0.5, with 500
    // meaning no offset.
    case TZoneKind::L: return preset ? (p - 500) / 500.0 : p / 1000.0;
    // Already centred on 0, so a preset only doubles the reach: 250 is 0.25 in an instrument and
    // 0.5 in a preset.
    case TZoneKind::M1000: return preset ? p / 500.0 : p / 1000.0;
    case TZoneKind::M100: return preset ? p / 50.0 : p / 100.0;
    case TZoneKind::F100: return p / 100.0;
    case TZoneKind::F1000: return p * 0.001;
    // The neutral point follows the row's limit: with a maximum of 2000 a preset offset of 0 is at
    // position 1000, with a maximum of 1000 it is at 500.
    case TZoneKind::A: return preset ? (p - max / 2) / 500.0 : p / 1000.0;
    // In a preset the slider spans -7973 to 7973. With a maximum of 22050 the middle, 11025, gives
    // 0. In an instrument the position is the value itself.
    case TZoneKind::C: return preset ? (2.0 * p / max - 1.0) * 7973.0 : p;
    case TZoneKind::T:
    // Times use the same conversion at both levels, so the preset flag plays no part.
    case TZoneKind::Tf: return RoundTimecentsToMs(static_cast<float>(p));
    // The square gives finer steps at the low end. Position 500 in an instrument is 100 * 0.5 *
    // 0.5 = 25, in a preset 204.4, and that frequency is then stored as a note number.
    case TZoneKind::Q: {
      const double x = p / 1000.0;
      return FreqToNoteSingle(static_cast<float>((preset ? 817.6 : 100.0) * x * x));
    }
    case TZoneKind::I: return p;
  }
  // Reached only if Kind holds a value outside the enumeration.
  return p;
}

// Undoes ZoneValueFromPosition and rounds to a whole position. The result is not limited to the
// row's Min and Max; ZonePanelViewOf does that afterwards.
int ZonePositionFromValue(const TZoneControlRow& row, double v, bool preset) {
  const double max = row.Max;
  v = Finite(v);
  switch (row.Kind) {
    case TZoneKind::L: return RoundClamped(preset ? v * 500 + 500 : v * 1000);
    case TZoneKind::M1000: return RoundClamped(preset ? v * 500 : v * 1000);
    case TZoneKind::M100: return RoundClamped(preset ? v * 50 : v * 100);
    case TZoneKind::F100: return RoundClamped(v * 100);
    case TZoneKind::F1000: return RoundClamped(v * 1000);
    case TZoneKind::A: return RoundClamped(preset ? v * 500 + max / 2 : v * 1000);
    // Solves the preset formula for the position: 0 gives 1.0 * 22050 / 2 = 11025, and -7973 gives
    // 0.
    case TZoneKind::C: return RoundClamped(preset ? (v / 7973.0 + 1.0) * max / 2 : v);
    case TZoneKind::T:
    // The upper end is capped before the value is narrowed to float.
    case TZoneKind::Tf: return RoundMsToTimecents(static_cast<float>(std::min(v, 1.0e9)));
    case TZoneKind::Q: {
      // The note is bounded before it is converted to a frequency. Below, the frequency is held at
      // 0 or more because the root of a negative number is NaN. An instrument frequency of 25
      // gives 1000 * sqrt(25 / 100) = 500, the position it came from.
      const double f = NoteToFreqSingle(static_cast<float>(std::clamp(v, -1000.0, 1000.0)));
      return RoundClamped(1000.0 * std::sqrt(std::max(0.0, f) / (preset ? 817.6 : 100.0)));
    }
    case TZoneKind::I: return RoundClamped(v);
  }
  return 0;
}

// Copies the bytes with memcpy, which needs neither alignment nor a pointer of the field's type.
// The result is a double because that holds each of these types exactly, including the full int32
// range. Offset and type must come from the same table row.
double ReadZoneField(const TSBZoneGenerators& block, uint16_t offset, TSBFieldType type) {
  const auto* p = reinterpret_cast<const uint8_t*>(&block) + offset;
  switch (type) {
    case TSBFieldType::Float32: {
      float v;
      std::memcpy(&v, p, 4);
      return v;
    }
    case TSBFieldType::Int32: {
      int32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
    case TSBFieldType::UInt16: {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    case TSBFieldType::Int16: {
      int16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    case TSBFieldType::UInt8: return *p;
    // The cast restores the sign: byte 0xFF reads as -1 here but as 255 in the UInt8 case.
    case TSBFieldType::Int8: return static_cast<int8_t>(*p);
  }
  return 0;
}

// Counterpart of ReadZoneField. Integer fields get the rounded number, while a float field gets
// the value unrounded, with NaN and infinity replaced by 0.
void WriteZoneField(TSBZoneGenerators& block, uint16_t offset, TSBFieldType type, double value) {
  auto* p = reinterpret_cast<uint8_t*>(&block) + offset;
  const int32_t n = RoundClamped(value);
  switch (type) {
    case TSBFieldType::Float32: {
      const float v = static_cast<float>(Finite(value));
      std::memcpy(p, &v, 4);
      return;
    }
    case TSBFieldType::Int32: std::memcpy(p, &n, 4); return;
    case TSBFieldType::UInt16: {
      const auto v = static_cast<uint16_t>(n);
      std::memcpy(p, &v, 2);
      return;
    }
    case TSBFieldType::Int16: {
      const auto v = static_cast<int16_t>(n);
      std::memcpy(p, &v, 2);
      return;
    }
    case TSBFieldType::UInt8:
    // One store serves both byte types, since signed and unsigned have the same bits: -1 is
    // written as 0xFF and ReadZoneField gives it back as -1 for Int8.
    case TSBFieldType::Int8: *p = static_cast<uint8_t>(n); return;
  }
}

// Compares raw bytes with the block that marks unset fields, not numbers. This works for whatever
// marker a field uses, even a float NaN, which would never compare equal to itself. It also means
// that a field holding exactly the marker's bits counts as not set.
bool ZoneFieldNotSet(const TSBZoneGenerators& block, uint16_t offset, TSBFieldType type) {
  const size_t width = type == TSBFieldType::Float32 || type == TSBFieldType::Int32 ? 4
                       : type == TSBFieldType::UInt16 || type == TSBFieldType::Int16 ? 2
                                                                                      : 1;
  return std::memcmp(reinterpret_cast<const uint8_t*>(&block) + offset,
                     reinterpret_cast<const uint8_t*>(&NotSetGenerators()) + offset, width) == 0;
}

// ---- selection ----------------------------------------------------------------------
TSBInstrument* TZoneSelection::Instrument() const {
  return Bank && !PresetLevel ? Bank->Instruments.Get(Owner) : nullptr;
}
TSBPreset* TZoneSelection::Preset() const { return Bank && PresetLevel ? Bank->Presets.Get(Owner) : nullptr; }
// Also 0 when there is no bank or no owner, which lets the editing functions stop on a single
// test.
int TZoneSelection::ZoneCount() const {
  if (auto* i = Instrument()) return i->Count();
  if (auto* p = Preset()) return p->Count();
  return 0;
}
// The index is handed to the list as it is. TargetZones keeps only indices within ZoneCount, and
// CopyZoneSnapshot tests the result for null.
TSBZone* TZoneSelection::Zone(int index) const {
  if (auto* i = Instrument()) return i->Get(index);
  if (auto* p = Preset()) return p->Get(index);
  return nullptr;
}

// ---- showing ------------------------------------------------------------------------
TZoneSnapshot CopyZoneSnapshot(const TZoneSelection& sel) {
  TZoneSnapshot snap;
  // Taken before the zone is looked up, and held until return, so the zone and the sample or
  // instrument it names are read under a single lock.
  TAudioLockGuard lock;
  TSBZone* zone = sel.Zone(sel.Current);
  if (!zone) return snap;
  snap.Valid = true;
  snap.PresetLevel = sel.PresetLevel;
  snap.Block = zone->Generators;
  snap.Name = zone->Name;
  // The cast tells instrument zones from preset zones. Either kind counts as global when it refers
  // to nothing: no sample in the first case, no instrument in the second.
  if (auto* iz = dynamic_cast<TSBInstrumentZone*>(zone)) {
    snap.Using = iz->Sample ? "Sample -> " + iz->Sample->Name() : "Global Zone (No Sample)";
  } else if (auto* pz = dynamic_cast<TSBPresetZone*>(zone)) {
    snap.Using = pz->Instrument ? "Instr -> " + pz->Instrument->Name : "Global Zone (No Instr)";
    // The zone was reached through sel.Preset() under this same lock, so the preset is there.
    snap.PresetBank = sel.Preset()->MidiBank;
    snap.PresetProgram = sel.Preset()->Program;
  }
  return snap;
}

// The view for when no zone can be shown. It goes through the same table in the same order as
// ZonePanelViewOf, so the panel can fill its controls the same way in both cases.
TZonePanelView ResetZonePanelView() {
  TZonePanelView view;
  for (const auto& row : kRows) {
    int p = 0;
    switch (row.Tag) {
      case 162:
      case 264: p = 127; break;   // key and velocity ranges open
      case 51:
      case 52: p = 500; break;    // volume and pan in the middle
      // Gives 0 where the row allows it, otherwise the nearest limit: the LFO rate rows start at 1
      // and so show 1.
      default: p = std::clamp(0, row.Min, row.Max);
    }
    view.Controls.push_back({p, false});
  }
  return view;
}

// Works on the snapshot and the default generators alone, so it runs without the audio lock.
// Instrument zones show every field as set; in a preset zone an unset field is marked
// indeterminate and its position is only a stand-by for display.
TZonePanelView ZonePanelViewOf(const TZoneSnapshot& snap) {
  if (!snap.Valid) return ResetZonePanelView();
  TZonePanelView view;
  view.HasZone = true;
  view.PresetLevel = snap.PresetLevel;
  view.Name = snap.Name;
  view.Using = snap.Using;
  view.PresetBank = snap.PresetBank;
  view.PresetProgram = snap.PresetProgram;
  const bool preset = snap.PresetLevel;
  const TSBZoneGenerators& defaults = InstrumentDefaultGenerators();
  for (const auto& row : kRows) {
    TZoneShown shown;
    if (!preset || !ZoneFieldNotSet(snap.Block, row.Offset, row.Type)) {
      const double v = ReadZoneField(snap.Block, row.Offset, row.Type);
      // A check box is on only for exactly 1, the value ApplyZoneControl writes for a ticked box.
      shown.Position = row.Widget == TZoneWidget::Check ? (v == 1 ? 1 : 0) : ZonePositionFromValue(row, v, preset);
    } else {
      shown.Indeterminate = true;
      const double def = ReadZoneField(defaults, row.Offset, row.Type);
      switch (row.Unset) {
        // The row names the position itself. For Pan that is 500, which on the preset scale is an
        // offset of 0.
        case TZoneUnset::Value: shown.Position = row.UnsetValue; break;
        // Half of 22050 is 11025, again an offset of 0 for a preset cutoff.
        case TZoneUnset::HalfMax: shown.Position = row.Max / 2; break;
        // Uses the instrument default on the 0 to 1000 scale, without the preset formula: a
        // default of 0.5 would be shown at 500.
        case TZoneUnset::DefaultTimes1000: shown.Position = RoundClamped(def * 1000); break;
        case TZoneUnset::Default:
          // Unlike the case above, the default goes through the row's own conversion, with the
          // preset scale.
          shown.Position = row.Widget == TZoneWidget::Check ? (def == 1 ? 1 : 0) : ZonePositionFromValue(row, def, preset);
          break;
      }
    }
    // A stored value may lie beyond what the control can show. Only the shown position is limited;
    // the zone keeps its value until the control is edited.
    shown.Position = std::clamp(shown.Position, row.Min, row.Max);
    view.Controls.push_back(shown);
  }
  // The texts print the fields as absolute amounts, which fits instrument zones only. For a preset
  // zone they keep their initial state.
  if (!preset) {
    const TSBZoneGenerators& g = snap.Block;
    // The level is computed from the magnitude because a logarithm needs a positive number. A
    // negative volume is shown by negating the decibel figure.
    const double db = AmpToDbSingle(std::fabs(g.Volume));
    view.VolumeText = Fixed(g.Volume * 100.0, 2) + "% (" + Fixed(g.Volume < 0 ? -db : db, 2) + " db)";
    // Maps the stored 0 to 1 onto -1 to 1: 0.5 is shown as 0.000 and 0.75 as 0.500.
    view.PanText = Fixed(g.Pan * 2.0 - 1.0, 3);
    view.FineTuneText = Fixed(g.FineTune * 100.0, 2);
    view.KeyMinText = std::to_string(g.KeyLow);
    view.KeyMaxText = std::to_string(g.KeyHigh);
    view.VelMinText = std::to_string(g.VelocityLow);
    view.VelMaxText = std::to_string(g.VelocityHigh);
    view.KeyToVolText = Fixed(g.KeyToVolume * 100.0, 2);
    view.ReverbText = Fixed(g.ReverbSend * 100.0, 2) + " %";
    view.ChorusText = Fixed(g.ChorusSend * 100.0, 2) + " %";
  }
  return view;
}

// Calls fill exactly once, before returning. Without a zone it is handed the reset view, so the
// panel is still brought up to date.
void ShowZoneValues(const TZoneSelection& selection, const std::function<void(const TZonePanelView&)>& fill) {
  // Only the copy needs the lock: the controls are filled with it left, so a
  // large panel never keeps the audio thread waiting.
  const TZoneSnapshot snap = CopyZoneSnapshot(selection);
  fill(ZonePanelViewOf(snap));
}

// ---- editing ------------------------------------------------------------------------
namespace {

// Gives the zone indices an edit applies to, in ascending order and without duplicates. With four
// zones, a selection of {2, 0, 2, 9} gives {0, 2}. An empty result means there is nothing to edit.
std::vector<int> TargetZones(const TZoneSelection& sel, bool allowApplyToAll) {
  const int count = sel.ZoneCount();
  std::vector<int> zones;
  // With a single selection and a global current zone, the edit goes to every zone of the owner,
  // the global one included. The range test on Current comes first because the zone is
  // dereferenced right after it.
  if (allowApplyToAll && sel.Selected.size() == 1 && sel.Current >= 0 && sel.Current < count &&
      sel.Zone(sel.Current)->IsGlobal) {
    for (int i = 0; i < count; ++i) zones.push_back(i);
    return zones;
  }
  for (int i : sel.Selected)
    if (i >= 0 && i < count && std::find(zones.begin(), zones.end(), i) == zones.end()) zones.push_back(i);
  std::sort(zones.begin(), zones.end());
  return zones;
}

// Has to run after the zones have been written, and with the lock still held, as ApplyZoneControl
// does. Bank must not be null. Only one of the two notifications is sent: presets learn of a
// changed instrument, or the preset learns that its own items changed.
void ZonesEdited(const TZoneSelection& sel) {
  sel.Bank->SetModified(true);
  if (auto* i = sel.Instrument()) sel.Bank->Presets.InstrumentChanged(i);
  if (auto* p = sel.Preset()) p->ItemsChanged();
}

}  // namespace

// Writes one control's new position to all target zones. Whenever it returns early, Applied is not
// set, so the caller can tell that nothing was changed. The tag is either a table row or one of
// the two preset numbers, which belong to the preset and not to a zone.
TZoneEditResult ApplyZoneControl(const TZoneSelection& sel, int tag, int position) {
  TZoneEditResult result;
  if (!sel.Bank || sel.ZoneCount() == 0) return result;
  const TZoneControlRow* row = FindZoneControl(tag);
  const bool presetNumber = tag == kPresetBankTag || tag == kPresetProgramTag;
  if (!row && !presetNumber) return result;
  // Preset numbers pass through this as well, so they too need at least one target zone, although
  // no zone is written for them.
  const std::vector<int> zones = TargetZones(sel, true);
  if (zones.empty()) return result;
  {
    // Covers both the writes and the notifications that follow, so code that takes the same lock
    // never meets an edit applied to only some of the zones.
    TAudioLockGuard lock;
    if (presetNumber) {
      TSBPreset* preset = sel.Preset();
      if (!preset) return result;
      // The two limits differ: the bank may go up to 128, the program only to 127.
      if (tag == kPresetBankTag)
        preset->SetMidiBank(static_cast<int16_t>(std::clamp(position, 0, 128)));
      else
        preset->SetProgram(static_cast<uint16_t>(std::clamp(position, 0, 127)));
      result.BankNumbersChanged = true;
    } else {
      double value = 0;
      switch (row->Widget) {
        // Any non-zero position is stored as 1, the one value that ZonePanelViewOf shows as
        // ticked.
        case TZoneWidget::Check: value = position ? 1 : 0; break;
        case TZoneWidget::Combo:
        case TZoneWidget::Edit: value = position; break;
        // Only track bars are scaled. Position 750 of the volume bar is 0.75 for instrument zones
        // and 0.5 for preset zones.
        case TZoneWidget::TrackBar: value = ZoneValueFromPosition(*row, position, sel.PresetLevel); break;
      }
      // The value is worked out once, so all targets end up equal whatever they held before.
      for (int i : zones) WriteZoneField(sel.Zone(i)->Generators, row->Offset, row->Type, value);
    }
    ZonesEdited(sel);
    if (result.BankNumbersChanged) {
      // The MIDI bank table changes: nothing may play from the old one meanwhile.
      if (sel.Bank->Owner && sel.Bank->Owner->Engine) sel.Bank->Owner->Engine->StopVoices();
      sel.Bank->Changed();
    }
  }
  result.Applied = true;
  // Tells the caller which zones were touched, which can be more than the selection when a global
  // zone was edited.
  result.Zones = zones;
  return result;
}

// Follows the same steps as ApplyZoneControl, but each target gets the same text. Several selected
// zones are all renamed.
TZoneEditResult ApplyZoneName(const TZoneSelection& sel, const std::string& name) {
  TZoneEditResult result;
  if (!sel.Bank || sel.ZoneCount() == 0) return result;
  // A name belongs to one zone: even the global zone alone does not rename the others.
  const std::vector<int> zones = TargetZones(sel, false);
  if (zones.empty()) return result;
  // Keeps at most 48 bytes. A shorter name passes unchanged, and an empty one is passed on too.
  const std::string cut = name.substr(0, 48);
  {
    TAudioLockGuard lock;
    for (int i : zones) sel.Zone(i)->SetName(cut);
    // A name alters no generators, so the bank is only marked as modified and ZonesEdited is not
    // called.
    sel.Bank->SetModified(true);
  }
  result.Applied = true;
  result.Zones = zones;
  return result;
}
