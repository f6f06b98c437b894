// The one-channel sampler card's declarations, page controls and value rules.
#include "cards/instruments/InstrSamplerCard1Params.h"

#include <algorithm>

#include "dsp/FilterTypeIndex.h"
#include "plugin/DSPBasePlugin.h"

namespace smpcard1 {

namespace {
using K = TParamKind;

// Builds a row whose range is integer only: FloatForm is false and the float range and form are
// zeroed, so a reader must test FloatForm before it uses those fields.
constexpr TSamplerParamRow Plain(int16_t index, TParamKind kind, int32_t min, int32_t max, int32_t def, const char* name,
                          const char* description) {
  return {index, kind, min, max, def, false, 0.0f, 0.0f, 0, name, description};
}
// Builds a row with both ranges. The default belongs to the float range, not the integer one:
// Glide Time has integers 0..800 but a default of -13160, the bottom of its float range. The
// default comes after the form here, whereas in Plain it follows the integer maximum directly.
constexpr TSamplerParamRow Float(int16_t index, TParamKind kind, int32_t min, int32_t max, float fmin, float fmax, uint8_t form,
                          int32_t def, const char* name, const char* description) {
  return {index, kind, min, max, def, true, fmin, fmax, form, name, description};
}
}  // namespace

// Rows stand in declaration order, so a position is not a parameter index: the first row is
// kKeyAdd, which is 360. Look rows up through FindParamRow. The array size is fixed at
// kOwnParamCount; a row removed without lowering that count would leave a zeroed row with index 0
// and a null name at the end.
const std::array<TSamplerParamRow, kOwnParamCount> kParams = {{
    Plain(kKeyAdd, K::Number, -60, 60, 0, "KeyAdd", ""),
    Plain(kFilterOverride, K::Number, 0, 255, 0, "FilterTypeOverride", ""),
    Plain(kPercussion, K::OnOff, 0, 1, 0, "Percussion Banks", ""),
    Plain(kKeyToVolume, K::Bipolar, -1000, 1000, 20, "KeyToVolume", ""),
    Plain(kKeyToSpeed, K::Bipolar, -1000, 1000, 0, "KeyToSpeed", ""),
    Plain(kVelToSpeed, K::Bipolar, -1000, 1000, 0, "VelToSpeed", ""),
    Plain(kBank, K::SamplerBank, 0, 127, 0, "Bank", "Bank number"),
    Plain(kInstrument, K::SamplerProgram, 0, 127, 0, "Instrument", "Instrument in selected bank"),
    Float(kVoices, K::Number, 1, 12, 1.0f, 36.0f, 2, 4, "Voices", "Maximum Number of Voices"),
    Plain(kBendRange, K::CoarseTune, 1, 36, 2, "Pitchbend Range", "Pitchbend Range in semi-tones. Half up, half down"),
    Plain(kLegato, K::OnOff, 0, 1, 0, "Use 1st Env",
          "If this is on , then a new note on will take the envelope parameters of the longest note on , otherwise "
          "the default envelope for the note will be used . Nice for glide ."),
    Float(kGlideTime, K::Timecents, 0, 800, -13160.0f, 12000.0f, 1, -13160, "Glide Time",
          "Pitch glide in milliseconds from start of note ."),
    Float(kGain, K::FaderGain, 0, 1000, 0.0f, 1502.0f, 3, 1000, "Gain", "Master Gain"),
    Plain(kTune, K::TwoDecimals, -36, 36, 0, "Tune", "Number of semi-tones by which to adjust the pitch."),
    Plain(kFine, K::FineTune, -100, 100, 0, "Fine", "Finetune in cents. ( A cent is 1 hundredth of a semi-tone )"),
    Plain(kInterp, K::Interpolation, 0, 16, 0, "Interp Quality", "Sets the interpolation method used when reading samples"),
    Plain(kAttack, K::FaderGain, 0, 2000, 1000, "Attack", "VolEnv Attack Scale"),
    Plain(kDecay, K::FaderGain, 0, 2000, 1000, "Decay", "VolEnv Decay Scale"),
    Plain(kSustain, K::Bipolar, -1000, 1000, 0, "Sustain", "VolEnv Sustain Scale"),
    Plain(kRelease, K::FaderGain, 0, 2000, 1000, "Release", "VolEnv Release Scale"),
    Plain(kModEnvAttack, K::FaderGain, 0, 2000, 1000, "ModEAttack", "ModEnv Attack Scale"),
    Plain(kModEnvDecay, K::FaderGain, 0, 2000, 1000, "ModEDecay", "ModEnv Decay Scale"),
    Plain(kModEnvSustain, K::Bipolar, -1000, 1000, 0, "ModESustain", "ModEnv Sustain Scale"),
    Plain(kModEnvRelease, K::FaderGain, 0, 2000, 1000, "ModERelease", "ModEnv Release Scale"),
    Plain(kCutoff, K::FaderGain, 0, 2000, 1000, "Cutoff", "Cutoff Adjust"),
    Plain(kQ, K::Bipolar, -1000, 1000, 0, "Q", "Q Adjust"),
    Plain(kFltEnv, K::Bipolar, -1000, 1000, 0, "FltEnv", "ModEnv->Filter Cutoff Adjust"),
    Plain(kModAmt, K::Bipolar, -1000, 1000, 0, "ModAmt", "Mod LFO Amt Adjust"),
    Plain(kModFrq, K::FaderGain, 0, 1667, 1000, "ModFrq", "Mod LFO Frq Adjust"),
    Plain(kModHold, K::FaderGain, 0, 2000, 1000, "ModHold", "Mod LFO Hold Adjust"),
    Plain(kSampleStart, K::Normalised, 0, 1000, 0, "Sample+", "Sample Start Offset"),
    Plain(kModDepth, K::FaderGain, 0, 1667, 1000, "ModModDepth", "Depth of modulation wheel and modamt"),
    // 900 is the fader position of half gain.
    Plain(kModToPitch, K::FaderGain, -1667, 1667, 900, "ModModPitch", "Mod->Pitch"),
    Plain(kModToPan, K::Bipolar, -1000, 1000, 0, "ModModPan", "Mod->Pan"),
    Plain(kModToVolume, K::Bipolar, -1000, 1000, 0, "ModModVol", "Mod->Volume"),
    Plain(kModToCutoff, K::FaderGain, -1667, 1667, 0, "ModModCutoff", "Mod->Cutoff"),
}};

// Each of the 36 own parameters has one control here. The position is top before left. The first
// twenty form a grid of four rows 16 pixels apart (96, 112, 128, 144) in five columns, so a new
// control there has to fit that spacing.
const std::array<TControlRow, kOwnParamCount> kControls = {{
    {kAttack, 23, "Atk", 96, 32, 0, 34},
    {kDecay, 23, "Dcy", 112, 32, 0, 34},
    {kSustain, 23, "Sus", 128, 32, 0, 34},
    {kRelease, 23, "Rls", 144, 32, 0, 34},
    {kModEnvAttack, 23, "MAtk", 96, 132, 0, 34},
    {kModEnvDecay, 23, "MDcy", 112, 132, 0, 34},
    {kModEnvSustain, 23, "MSus", 128, 132, 0, 34},
    {kModEnvRelease, 23, "MRls", 144, 132, 0, 34},
    {kCutoff, 23, "Frq", 96, 232, 0, 34},
    {kQ, 23, "Q", 112, 232, 0, 34},
    {kFltEnv, 23, "FltEnv", 128, 232, 0, 34},
    {kSampleStart, 23, "Sample+", 144, 232, 0, 34},
    {kModAmt, 23, "Mod+", 96, 332, 0, 34},
    {kModFrq, 23, "ModFrq+", 112, 332, 0, 34},
    {kModHold, 23, "ModHold", 128, 332, 0, 34},
    {kModDepth, 23, "ModDepth", 144, 332, 0, 34},
    {kModToPitch, 23, "ModPitch*", 96, 442, 0, 34},
    {kModToVolume, 23, "ModVol*", 112, 442, 0, 34},
    {kModToCutoff, 23, "ModCutoff*", 128, 442, 0, 34},
    {kModToPan, 23, "ModPan*", 144, 442, 0, 34},
    {kBank, 25, "Bank", 6, 96, 1, 34},
    {kInstrument, 25, "Patch", 6, 202, 1, 34},
    {kPercussion, 25, "Perc", 6, 308, 1, 34},
    {kVoices, 25, "Voices", 6, 414, 1, 34},
    {kBendRange, 25, "Bend", 6, 530, 1, 34},
    {kLegato, 25, "Legato", 23, 530, 1, 34},
    {kInterp, 25, "Interp", 40, 530, 1, 34},
    {kFilterOverride, 25, "Filter?", 57, 530, 1, 34},
    {kKeyAdd, 23, "Key+", 74, 530, 1, 34},
    {kGain, 1, "Gain", 42, 8, 1, 0},
    {kTune, 1, "Tune", 42, 58, 1, 0},
    {kFine, 1, "Fine", 42, 108, 1, 0},
    {kGlideTime, 1, "Glide", 42, 158, 1, 0},
    {kKeyToVolume, 1, "Key->Vol", 42, 208, 1, 0},
    {kKeyToSpeed, 1, "Key->Spd", 42, 258, 1, 0},
    {kVelToSpeed, 1, "Vel->Spd", 42, 308, 1, 0},
}};

// Entry i names controller 70 + i, so the order is fixed: "Cutoff" at position 4 is controller 74.
// The last one, 79, is refused by RecomputeModulation and left to the card.
const std::array<const char*, 10> kControllerNames = {"Variation", "FltEnvAmt", "Release", "Attack", "Cutoff",
                                                      "Decay",     "Sustain",   "Q",       "StartSample",
                                                      "ResetSamplePos"};

// The first 315 slots run on from kFirstChainParam, so slot 314 lands on 334. Index 335 already
// belongs to kPercussion, which is why slots 315 and 316 jump to 361 and 362. Callers must check
// for -1 before they use the result as an index.
int32_t ChainSlotParam(int32_t slot) {
  if (slot >= 0 && slot <= 314) return kFirstChainParam + slot;
  if (slot == 315) return kChainSlot315;
  if (slot == 316) return kChainSlot316;
  return -1;
}

// Scans the table by Index, because its order follows no index order. Chain parameters have no row
// here and give null, as does any other unknown index. The pointer refers to the static table and
// is not the caller's to free.
const TSamplerParamRow* FindParamRow(int32_t index) {
  for (const TSamplerParamRow& r : kParams)
    if (r.Index == index) return &r;
  return nullptr;
}

// The version tests are independent, so the steps add up: a version 5 program gets both, a version
// 9 program only the chain slots, and version 12 or later is left alone.
void UpgradeProgram(TDSPBasePlugin& card, int32_t program, int32_t version) {
  if (version < 7) card.SetProgramParamValue(program, kInterp, 0.0);
  if (version < 12) {
    card.ResetParamToDefault(program, kChainSlot315);
    card.ResetParamToDefault(program, kChainSlot316);
  }
}

// The stored number is one above the filter type, since 0 is taken by "PreDef": 3 shows the name
// of type 2. Negative numbers skip the lookup and give an empty text.
std::string FilterOverrideText(int32_t n) {
  if (n == 0) return "PreDef";
  std::string name = n > 0 ? FilterTypeName(n - 1) : std::string();
  // The length test matters, because resize alone would pad a shorter name with null characters up
  // to 20.
  if (name.size() > 20) name.resize(20);
  return name;
}

// For example -3 gives 0, 127 stays 127 and 130 gives 2.
int32_t ProgramChangeBank(int32_t data1) { return data1 < 0 ? 0 : data1 > 127 ? data1 % 128 : data1; }

// Outputs are computed afresh from the scales and the current inputs, never added to the old
// value, so repeated calls do no harm. Controllers that share an output share a case, and that
// case rewrites its whole group. On false, mod is untouched.
bool RecomputeModulation(TVoiceParams& mod, const TModScales& c, const TModInputs& in, int32_t controller) {
  auto put = [&](float TVoiceParams::*field, float x) { mod.*field = x; };
  switch (controller) {
    // The fine halves of wheel and breath land here too, because in.Modulation and in.Breath are
    // combined values that change with either half.
    case kCtlModWheel: case kCtlBreath: case kCtlModWheel + kCtlFine: case kCtlBreath + kCtlFine:
    case kCtlTremoloLevel: case kCtlChannelAftertouch: {
      const float m = static_cast<float>(in.Modulation), b = static_cast<float>(in.Breath);
      put(&TVoiceParams::ModPan, c.ModDepth * c.ModToPan * (m + c.ModAmount));
      put(&TVoiceParams::ModCutoff, c.ModDepth * c.ModToCutoff * (m + c.ModAmount));
      // Breath and channel aftertouch reach the pitch only, not pan, cutoff or volume. With the
      // default depth 1 and pitch scale 0.5, a full wheel alone gives 0.5.
      put(&TVoiceParams::ModPitch, (m + in.V(kCtlChannelAftertouch) + b + c.ModAmount) * c.ModDepth * c.ModToPitch);
      // Tremolo is added outside the product, so ModDepth does not scale it.
      put(&TVoiceParams::ModVolume, c.ModDepth * c.ModToVolume * (m + c.ModAmount) + in.V(kCtlTremoloLevel));
      return true;
    }
    case kCtlSoundVariation: case kCtlSoundTimbre: case kCtlSoundBrightness: case kCtlSoundControl8:
      put(&TVoiceParams::FilterEnvAmount,
          120.0f * c.FltEnvAdjust + 30.0f * in.S(kCtlSoundVariation) + 120.0f * in.S(kCtlSoundTimbre));
      // Sound variation feeds both this and the envelope amount above, so the two must be
      // refreshed together.
      put(&TVoiceParams::QOffset, c.QAdjust + in.S(kCtlSoundVariation) + in.S(kCtlSoundControl8));
      put(&TVoiceParams::CutoffFactor, c.CutoffAdjust * in.S(kCtlSoundBrightness));
      return true;
    // Release, attack and decay are products, so a zero factor makes them zero; sustain is an
    // offset and takes a sum.
    case kCtlSoundRelease: put(&TVoiceParams::ReleaseFactor, c.ReleaseScale * in.S(kCtlSoundRelease)); return true;
    case kCtlSoundAttack: put(&TVoiceParams::AttackFactor, c.AttackScale * in.S(kCtlSoundAttack)); return true;
    case kCtlSoundControl6: put(&TVoiceParams::DecayFactor, c.DecayScale * in.S(kCtlSoundControl6)); return true;
    case kCtlSoundControl7: put(&TVoiceParams::SustainOffset, c.SustainScale + in.S(kCtlSoundControl7)); return true;
    case kCtlSoundControl9:
      // Only the top is capped: offset 0.7 plus controller 0.5 gives 1.0.
      put(&TVoiceParams::SampleStart, std::min(1.0f, c.SampleStartOffset + in.V(kCtlSoundControl9)));
      return true;
    default: return false;
  }
}

double PlayerNote(bool sampleMode, int32_t note, double glideFrom, int32_t elapsedBlocks, double glideTime,
                  double glideRate, double tuning, double bendSemitones) {
  // Sample mode ignores glide, tuning and bend.
  if (sampleMode) return note;
  const double e = elapsedBlocks;
  // From 60 to 64 over 100 blocks at rate 0.01, block 25 gives 60 + 25 * 0.01 * 4 = 61. The rate
  // has to be the reciprocal of the time for the glide to arrive without a jump. A glide time of 0
  // goes straight to the note.
  const double n = glideTime > e ? glideFrom + e * glideRate * (note - glideFrom) : static_cast<double>(note);
  return n + tuning + bendSemitones;
}

}  // namespace smpcard1
