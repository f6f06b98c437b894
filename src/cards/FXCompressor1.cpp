/*
 * Shapes each input value with a chosen function and a power-law gain, then sends it through a
 * noise gate. CtrlChanged turns the integer parameters into the factors that Step reads, and
 * ProcessAudio calls Step for each value of the block in order. The gate's state, counter and gain
 * live in the card and carry over from block to block, so Step must see each value once and in
 * sequence.
 */
#include "cards/FXCompressor1.h"

#include <cmath>
#include <cstring>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"

namespace FXCompressor1 {

TSynthCardEffect::TSynthCardEffect() {
  TakeIdentity("FXCompressor1", "Distortion FX using functions. Use the noise gate to remove unwanted clicks.");
}

void TSynthCardEffect::DeclareParams() {
  TSynthcardFX::DeclareParams();
  const int32_t p = kPanel;
  // The lower bound of 1 on Factor, Attack and Release matters: Step divides by all three.
  const TEffectParamRow rows[] = {
      {kLevel, "Level", "Level applied to the compression function", 83, 0, 1000, 64, 0, 1, p, 160, 32, "Lvl", 0},
      {kFactor, "Factor", "Amplification Factor", 59, 1, 8192, 128, 0, 1, p, 204, 32, "Factor", 0},
      {kFunction, "Function", "Input Sample Modifier Function", 8, 0, 5, 0, 0, 25, p, 38, 32, "Func", 34},
      {kInvert, "Invert", "Invert the function result", 11, 0, 1, 0, 0, 25, p, 38, 54, "Invert", 34},
      {kHold, "Hold", "Hold Below Threshold Till gate", 40, 1, 2048, 512, 0, 1, p, 380, 32, "Hold", 0},
      {kRelease, "Release", "Fade into the gate . (Milliseconds)", 40, 1, 2048, 2000, 0, 1, p, 424, 32, "Release", 0},
      {kAttack, "Attack", "Fade out of the gate . (Milliseconds)", 40, 1, 2048, 440, 0, 1, p, 336, 32, "Attack", 0},
      {kOnThreshold, "On Threshold", "Threshold to turn the gate back on", 46, 1, 1000, 32, 0, 1, p, 248, 32, "OnT+",
       0},
      {kOffThreshold, "Off Threshold", "Threshold to turn the gate off", 46, 1, 1000, 16, 0, 1, p, 292, 32, "OffT+",
       0},
  };
  // Gain first, as the card has always declared it.
  TParamDescriptor& g = Descriptor(kGain);
  DeclareParam(75, g, "Gain", 0, 1000, 0, 1502, "Output gain");
  PlaceControl(g, 1, p, 116, 32, 1, "Gain", 0);
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TSynthCardEffect::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  if (index < kBaseParamCount) return;
  const int32_t v = GetParamInt(index);
  // The float constants are widened, not written as doubles, so 1000 * thousandth comes out
  // slightly above 1; Step allows for that.
  const double thousandth = static_cast<double>(0.001f), hundredth = static_cast<double>(0.01f);
  switch (index) {
    case kLevel: Level = v * thousandth; break;
    case kFactor: Factor = v; break;
    case kFunction: Function = static_cast<uint8_t>(v); break;
    case kHold: Hold = static_cast<int16_t>(v); break;
    case kRelease: Release = static_cast<int16_t>(v); break;
    case kAttack: Attack = static_cast<int16_t>(v); break;
    case kOnThreshold: OnThreshold = v * hundredth; break;
    case kOffThreshold: OffThreshold = v * hundredth; break;
    // Both parameters rebuild Gain from the fader before the sign is applied, so repeated changes
    // never flip it twice.
    case kInvert:
    case kGain:
      Gain = FaderToGain(GetParamValue(kGain) * thousandth);
      if (GetParamInt(kInvert) == 1) Gain = -Gain;
      break;
    default: break;
  }
}

const char* TSynthCardEffect::FunctionName(int32_t function) {
  static const char* const kNames[] = {"Sin", "SinH", "Tan", "Arctan", "Invert", "None"};
  // An unknown number reads "None", matching Step, whose default case passes the value through
  // unshaped.
  return function >= 0 && function < 6 ? kNames[function] : "None";
}

bool TSynthCardEffect::GetParamDisplay(int32_t type, int32_t number, double value, std::string& text) const {
  int32_t index = 0;
  double v = 0;
  if (LookupControllerParam(type, number, value, index, v) && index == kFunction) {
    // RoundToInt is kept from seeing a NaN, which shows as function 0, "Sin".
    text = FunctionName(std::isnan(v) ? 0 : RoundToInt(v));
    return true;
  }
  return TSynthcardFX::GetParamDisplay(type, number, value, text);
}

void TSynthCardEffect::ArrangeEditor(TEffectEditorLayout& layout) { ArrangeOnePanel(layout, "CDistortion", 80); }

double TSynthCardEffect::Step(double x) {
  double f;
  switch (Function) {
    case 0: f = std::sin(x); break;
    case 1: f = std::sinh(x); break;
    case 2: f = std::tan(x); break;
    case 3: f = std::atan(x); break;
    // This is separate from the Invert parameter, which negates Gain; with both on, the two signs
    // cancel.
    case 4: f = -x; break;
    default: f = x; break;
  }
  const double e = 1.0 - Level;
  // Level 1000 makes the exponent slightly negative: a zero sample stays 0
  // rather than asking for 0 to a negative power.
  const double p = e == 0.0 ? 1.0 : (x == 0.0 ? 0.0 : std::exp2(e * std::log2(std::fabs(x) / Factor)));
  const double c = f * Factor * p * Gain;
  // The tests look at c before the gate's gain, so a shut gate can still notice that the signal is
  // back.
  const bool outsideOff = c > OffThreshold || c < -OffThreshold;
  const bool insideOn = c >= -OnThreshold && c <= OnThreshold;
  double& s = GateGain;
  switch (GateState) {
    case kClosed:
      s = 0;
      if (outsideOff) {
        // Opening takes 21 values in a row beyond OffThreshold; a single one within it starts the
        // count again, so a lone click does not open the gate.
        if (++GateCounter > 20) {
          GateState = kFadingIn;
          s = 1.0 / Attack;
        }
      } else {
        GateCounter = 0;
      }
      break;
    case kOpen:
      s = 1;
      if (insideOn) {
        // With Hold at 512 the fade begins on the 513th value in a row within OnThreshold.
        if (++GateCounter > Hold) {
          GateCounter = 0;
          GateState = kFadingOut;
          s = 1.0 - 1.0 / Release;
        }
      } else {
        GateCounter = 0;
      }
      break;
    case kFadingOut:
      s -= 1.0 / Release;
      if (outsideOff) {
        if (++GateCounter > 2) {
          GateState = kFadingIn;
          s += 1.0 / Attack;
        }
      } else {
        GateCounter = 0;
        if (s < 0) GateState = kClosed;
      }
      break;
    default:  // fading in
      s += 1.0 / Attack;
      if (insideOn) {
        if (++GateCounter > 2) {
          s -= 1.0 / Release;
          GateState = kFadingOut;
        }
      } else {
        GateCounter = 0;
        if (s > 1) GateState = kOpen;
      }
      break;
  }
  // Clamped only after the switch, because the fades recognise their end by s passing 0 or 1.
  if (s < 0) s = 0;
  else if (s > 1) s = 1;
  return c * s;
}

void TSynthCardEffect::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  // Two values per frame share one gate, so its counters and fade steps advance twice per frame.
  const int32_t n = 2 * BlockFrames();
  if (!Sounding) {  // no wired source reported output: the gate keeps its state
    std::memset(out, 0, static_cast<size_t>(n) * sizeof(double));
    return;
  }
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  // Runs strictly forwards, since each Step depends on the gate left by the one before.
  for (int32_t i = 0; i < n; ++i) out[i] = Step(in[i]);
}

std::unique_ptr<TDSPPLuginX> CreateCard() { return std::make_unique<TSynthCardEffect>(); }

}  // namespace FXCompressor1
