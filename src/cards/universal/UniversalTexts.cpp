// The universal card's value texts: its own selectors by table, its tracking
// sources, the sampler bank's names; everything else as the layers show it.
#include <algorithm>
#include <cmath>

#include "base/NumberHelpers.h"
#include "base/TraceLog.h"
#include "cards/universal/UniversalSynth.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamValueText.h"
#include "sampler/SamplerEngine.h"
#include "ui/xsMusic.h"

using namespace universal;

namespace {

// The position in Names is the parameter's value: value 0 shows the first name. The pointers refer
// to string literals and are not owned.
struct TTexts {
  int32_t Index;  // global index, or oscillator 1's local
  std::vector<const char*> Names;
};

// Built on the first call and constant from then on, so pointers that Find returns into it stay
// valid. Row order carries no meaning, because the search goes by Index.
const std::vector<TTexts>& GlobalTexts() {
  static const std::vector<TTexts> t = {
      {54, {"Left/Right", "Left"}}, {69, {"Left/Right", "Left"}}, {84, {"Left/Right", "Left"}},
      {125, {"Left/Right", "Left"}}, {126, {"Off", "OddChn", "EvenChn"}}, {130, {"Off", "OddChn"}},
      {152, {"Gain+Clip", "Dist1", "Dist2", "Dist3", "Dist4"}}, {159, {"None", "Soft", "Hard"}},
      {6258, {"Default"}}, {6267, {"Add", "Sub", "Mul", "Sin"}}, {6283, {"Add", "Sub", "Mul", "Sin"}},
      {6268, {"None", "Hard"}}, {6270, {"Abs", "Signed", "*Abs", "*Signed"}},
      {6273, {"x*y", "x*abs(y)", "x*(x*y)"}}, {6275, {"None", "Add", "Sub", "Mul", "Sin"}},
      {6276, {"None", "Linear"}}, {6281, {"None", "x*Abs(x)"}},
  };
  return t;
}

// By offset r within the block; oscillator 1's local is 174 + r.
const std::vector<TTexts>& OscTexts() {
  // A lambda fills the table because some rows come from loops. Here Index holds an offset in the
  // oscillator block, so one row serves that parameter in each oscillator.
  static const std::vector<TTexts> t = [] {
    using namespace osc;
    std::vector<TTexts> v = {
        {kEnvelopeSpeedMode, {"Default"}}, {kPitchShiftMode, {"Off", "Default"}}, {kAudioInIndex, {"0", "1"}},
        {kAudioInMode, {"Flat", "Pitchshift"}}, {kAudioInChannel, {"Mono", "Left", "Right", "Stereo"}},
        {kSamplerChannel, {"Mono", "Left", "Right", "Stereo"}}, {kRmMode, {"RM/AM", "Vocode", "Convolve"}},
        {kRmFunc, {"Default", "LP(Abs)"}}, {kRmConvMode, {"Default"}}, {kVocodeMode, {"Default", "Rough"}},
        {kFunc1, {"None", "Abs", "Tan1"}}, {kFunc2, {"None", "Abs", "Tan1"}},
        {kDistType, {"Gain+Clip", "Dist1", "Dist2", "Dist3", "Dist4"}}, {kDistClipMode, {"None", "Soft", "Hard"}},
        {kSource, {"X-Static", "X-Free", "Shape", "PAM", "Dynamic", "Noise", "White", "Image", "Samplerbank",
                   "SamplerZIV", "AudioIn"}},
        {kZivInterp, {"Round", "Linear"}}, {kHarmonicsMode, {"Off", "Static", "Running"}},
        {kHarmonicsTrackMode, {"* x", "* (1+x)", "+ x", "- x"}}, {kHarmonicsNormalize, {"No", "Yes"}},
        {kNewNoteMode, {"Default", "RstPlay", "RstRls", "RstOff", "RstNone"}},
        {kWgFbkType, {"None", "Normal", "Signed", "Abs", "AbsSigned", "Sin(x2PI)*fb", "Sin(x)*fb", "x*fx"}},
        {kWgClipMode, {"Default", "Hard"}}, {kPipeInputMode, {"Flt", "PreFlt", "PostFlt", "PreX", "PostX"}},
        {kPipeBMode, {"Off", "Coarse", "Smooth"}}, {kImgMode, {"RGB", "Gray", "Red", "Green", "Blue"}},
        {kImgIndex, {"Img1", "Img2", "Img3", "Img4", "Img5", "Img6"}},
        {kImgFunc, {"Default", "Sine", "Square", "Triangle"}}, {kPamUpdMode, {"PhsRst", "Periodic"}},
        {kPamFunc, {"Default", "Ramp1", "Ramp2"}}, {kPamEnvFunc, {"AmpAdd", "AmpMul", "Len"}},
        {kPamForceLen256, {"Fast256", "Variable"}},
        {kFormant1Wave, {"User", "Sine", "Sqr", "Saw", "Tri", "Noise"}},
        {kFormant2Wave, {"User", "Sine", "Sqr", "Saw", "Tri", "Noise"}},
    };
    // The records repeat every kPamModFields offsets, and each gets its own wave and mode row
    // under its own key.
    for (int32_t m = 0; m < kPamModCount; ++m) {
      v.push_back({kPamMod1 + kPamModFields * m + kPamModWave, {"Tri", "Tri+", "Tri-"}});
      v.push_back({kPamMod1 + kPamModFields * m + kPamModMode,
                   {"Off", "Len", "DC", "Peak", "Len+DC", "Len+Peak", "DC+Peak", "All"}});
    }
    // The order slots are consecutive offsets that share one list; value 0 shows "1st" and value
    // 11 "12th".
    for (int32_t r = kOrder1; r < kOrder1 + kOrderSlots; ++r)
      v.push_back({r, {"1st", "2nd", "3rd", "4th", "5th", "6th", "7th", "8th", "9th", "10th", "11th", "12th"}});
    return v;
  }();
  return t;
}

// Null means that the parameter has no fixed list, which sends GetParamDisplay on to its other
// rules.
const TTexts* Find(const std::vector<TTexts>& table, int32_t key) {
  for (const TTexts& t : table)
    if (t.Index == key) return &t;
  return nullptr;
}

// A value outside the list, negative ones included, gives an empty text instead of reading past
// the names.
std::string Pick(const TTexts& t, int32_t v) {
  return v >= 0 && v < static_cast<int32_t>(t.Names.size()) ? t.Names[static_cast<size_t>(v)] : "";
}

// A bank or patch name; "empty" (any case, trimmed) shows nothing.
std::string ShownBankName(std::string name) {
  // Trimming and lower-casing serve the comparison only: " Empty " gives "", while any other name
  // comes back as it was, outer spaces included. A name made only of spaces has no first character
  // to find and is also returned unchanged.
  const auto b = name.find_first_not_of(' '), e = name.find_last_not_of(' ');
  std::string t = b == std::string::npos ? "" : name.substr(b, e - b + 1);
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return t == "empty" ? "" : name;
}

}  // namespace

// The numbering is the layer's: its second-stage sources read the same list.
int32_t universal::TrackSourceCount() { return xsp::TrackSourceCount(); }

std::string universal::TrackSourceName(int32_t source) { return xsp::TrackSourceName(source); }

// Source 1 is bipolar around key 60: key 28 gives -0.25, and key 127 would give about 0.523 but is
// held at 0.5. Sources 2 and 3 run from 0 to 1. Any other source gives 0, so it adds nothing to a
// sum.
double universal::TrackSourceNoteValue(int32_t source, int32_t key, int32_t velocity) {
  switch (source) {
    case 1: return std::clamp((key - 60) / 128.0, -0.5, 0.5);
    case 2: return std::clamp(velocity / 127.0, 0.0, 1.0);
    case 3: return std::clamp(key / 127.0, 0.0, 1.0);
    default: return 0.0;
  }
}

// With a source that yields 0 the factor is 1 and the level stays as it is. Source 2 at velocity
// 127 gives 1 plus the full gain of parameter 6250, which is stored in thousandths.
double TPAMSynth2::AmpTrackFactor(int32_t key, int32_t velocity) const {
  return 1.0 + TrackSourceNoteValue(ParamNow(6249), key, velocity) * FaderToGain(ParamNow(6250) * 0.001);
}

// The rules run from the most specific to the most general, and the first that applies returns:
// fixed lists, oscillator cases, parameter kinds, the layer's own texts, the effect chain, then
// plain formatting. Moving one changes which text wins. An empty text with a true result means
// that there is nothing to show, not a failure.
bool TPAMSynth2::GetParamDisplay(int32_t type, int32_t number, double value, std::string& text) const {
  int32_t index = -1;
  double pv = 0.0;
  // The layer asks by display kind and index (ParamValueText): a direct address.
  if (type != 0 && type != 1 && type != 2 && type != 4) type = 2;
  if (!LookupControllerParam(type, number, value, index, pv)) {
    text = "---";
    return true;
  }
  // NaN has no integer value, so it is taken as 0 before rounding.
  const int32_t v = std::isnan(pv) ? 0 : RoundToInt(pv);
  const TParamDescriptor& d = Descriptor(index);
  const bool inOsc = OscOfIndex(index) > 0;
  // Offset in the oscillator block, so local 177 gives 3; -1 marks a global parameter.
  const int32_t r = inOsc ? OscLocalOfIndex(index) - kOscBlockFirst : -1;
  text.clear();
  // A parameter with a list ends here even if its value is out of range and the text stays empty.
  if (const TTexts* t = inOsc ? Find(OscTexts(), r) : Find(GlobalTexts(), index)) {
    text = Pick(*t, v);
    return true;
  }
  if (inOsc) {
    switch (r) {
      case osc::kDetune1Coarse: case osc::kDetune2Coarse: text = v == -37 ? "Off" : std::to_string(v); return true;
      case osc::kVocodeBands: text = v <= 12 ? std::to_string(v) : ""; return true;
      case osc::kPamPeakCount: text = std::to_string(v); return true;
      case osc::kPamUpdateFreq: text = v == 0 ? "Static" : std::to_string(v); return true;
      case osc::kKeyMin: case osc::kKeyMax: case osc::kVelMin: case osc::kVelMax: text = NoteNumberToName(v); return true;
      case osc::kBank: case osc::kPatch: {
        // Without an engine, the bank and patch texts stay empty, except for "Percussion", which
        // needs no lookup.
        const TSamplerBanks* banks = Engine ? &Engine->Banks : nullptr;
        if (r == osc::kBank) {
          text = v > 127 ? "Percussion" : banks ? ShownBankName(banks->GetMidiBankText(LoadedBank, v)) : "";
        } else {
          // The patch needs its bank, read from the parameter just before it, so the two must stay
          // neighbours. Banks above 127 are percussion and are asked for as bank 0 with the
          // percussion flag set.
          const int32_t bank = ParamNow(index - 1);
          text = banks ? ShownBankName(banks->GetPresetName(LoadedBank, bank > 127 ? 0 : bank, bank > 127, v)) : "";
        }
        return true;
      }
      default: break;
    }
  }
  if (d.Kind == KindNumber(TParamKind::SamplerProgram)) {
    // Asked in loops (lists, hints, menus): no box, one log line.
    if (!PatchTextLogged_.exchange(true))
      TraceLog(inOsc ? "Universal: patch text asked of an oscillator parameter"
                     : "Universal: patch text asked of a global parameter");
    return true;
  }
  if (d.Kind == KindNumber(TParamKind::FftBlockSize)) {
    // 12..16 play as 4096.
    text = v >= 4 && v <= 11 ? std::to_string(1 << v) : v >= 12 && v <= 16 ? "4096" : "";
    return true;
  }
  if (d.Kind == KindNumber(TParamKind::TrackSource) && XspKind(index) < 0) {
    text = TrackSourceName(v);
    return true;
  }
  // The qualified call goes straight to the base's version; a plain call would enter this override
  // again.
  if (XspKind(index) >= 0 && (d.Kind == KindNumber(TParamKind::TrackSource) || d.Kind == 85 || d.Kind == 69))
    return TSynthCardXSPSynth::GetParamDisplay(d.Kind, index, pv, text);
  // The flag is up while the chain is asked, so a nested request for a chain parameter skips this
  // branch and is formatted below instead of recursing. The size check comes first because the map
  // may be shorter than the index range.
  if (!InChainText_ && index < static_cast<int32_t>(ParamToChainSlot.size()) &&
      ParamToChainSlot[static_cast<size_t>(index)] >= 0) {
    InChainText_ = true;
    const bool ok = GetChainParamDisplay(2, index, pv, text);
    InChainText_ = false;
    return ok;
  }
  if (d.Kind == KindNumber(TParamKind::XspWaveform)) text = WaveformDisplay(v);
  else FormatParamValue(d.Kind, text, pv, d.MinValue, d.MaxValue);
  // Only texts from this last step are cut to 20 bytes; the earlier branches have already
  // returned.
  if (text.size() > 20) text.resize(20);
  return true;
}
