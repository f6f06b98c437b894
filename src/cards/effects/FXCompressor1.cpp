/*
 * Distorts interleaved stereo audio and then gates it. CtrlChanged turns parameter values into the
 * fields the audio code uses, and PrepareBlock derives per-block constants from them. ShapeBlock
 * picks a loop compiled for the chosen function and writes shaped values in 16-bit range to the
 * output; GateBlock works on those values in place and brings them back to +-1. Shaping must come
 * first, since the gate measures shaped values. The gate's state, counter and gain live on in
 * fields between blocks, and Step moves the same gate one value at a time.
 */
#include "cards/effects/FXCompressor1.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"

namespace FXCompressor1 {

void TFXCompressor1::DeclareParams() {
  TSynthcardFX::DeclareParams();
  const int32_t p = kPanel;
  const TParamRow rows[] = {
      {.Index = kLevel, .Name = "Level", .Description = "Level applied to the compression function",
       .Kind = TParamKind::Thousandths, .Unit = TParamUnit::PerMille, .Min = 0, .Max = 1000, .Default = 64,
       .Control = kControlKnob, .Panel = p, .X = 160, .Y = 32, .Caption = "Lvl"},
      {.Index = kGain, .Name = "Gain", .Description = "Output gain", .Kind = TParamKind::FaderGain, .Max = 1502,
       .Default = 1000, .Control = kControlKnob, .Panel = p, .X = 116, .Y = 32, .Caption = "Gain"},
      {.Index = kFactor, .Name = "Factor", .Description = "Amplification Factor",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 1, .Max = 8192, .Default = 128,
       .Control = kControlKnob, .Panel = p, .X = 204, .Y = 32, .Caption = "Factor"},
      {.Index = kFunction, .Name = "Function", .Description = "Input Sample Modifier Function",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Steps, .Min = 0, .Max = 5, .Default = 0,
       .Control = kControlValueList, .Panel = p, .X = 38, .Y = 32, .Caption = "Func", .Options = kTextLeftMiddle},
      {.Index = kInvert, .Name = "Invert", .Description = "Invert the function result",
       .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0,
       .Control = kControlValueList, .Panel = p, .X = 38, .Y = 54, .Caption = "Invert", .Options = kTextLeftMiddle},
      {.Index = kHold, .Name = "Hold", .Description = "Hold Below Threshold Till gate",
       .Kind = TParamKind::Milliseconds, .Unit = TParamUnit::Ms, .Min = 1, .Max = 2048, .Default = 512,
       .Control = kControlKnob, .Panel = p, .X = 380, .Y = 32, .Caption = "Hold"},
      {.Index = kRelease, .Name = "Release", .Description = "Fade into the gate . (Milliseconds)",
       .Kind = TParamKind::Milliseconds, .Unit = TParamUnit::Ms, .Min = 1, .Max = 2048, .Default = 2000,
       .Control = kControlKnob, .Panel = p, .X = 424, .Y = 32, .Caption = "Release"},
      {.Index = kAttack, .Name = "Attack", .Description = "Fade out of the gate . (Milliseconds)",
       .Kind = TParamKind::Milliseconds, .Unit = TParamUnit::Ms, .Min = 1, .Max = 2048, .Default = 440,
       .Control = kControlKnob, .Panel = p, .X = 336, .Y = 32, .Caption = "Attack"},
      {.Index = kOnThreshold, .Name = "On Threshold", .Description = "Threshold to turn the gate back on",
       .Kind = TParamKind::Hundredths, .Unit = TParamUnit::Hundredths, .Min = 1, .Max = 1000, .Default = 32,
       .Control = kControlKnob, .Panel = p, .X = 248, .Y = 32, .Caption = "OnT+"},
      {.Index = kOffThreshold, .Name = "Off Threshold", .Description = "Threshold to turn the gate off",
       .Kind = TParamKind::Hundredths, .Unit = TParamUnit::Hundredths, .Min = 1, .Max = 1000, .Default = 16,
       .Control = kControlKnob, .Panel = p, .X = 292, .Y = 32, .Caption = "OffT+"},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TFXCompressor1::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  if (index < kBaseParamCount) return;
  const int32_t v = GetParamInt(index);
  // Float constants widened to double: Level 1000 becomes about 1.00000005, so the exponent 1 -
  // Level ends just below zero. On Threshold 32 becomes about 0.32, a level on the 16-bit scale
  // and not a share of full scale.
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
    // Gain carries both the fader and the sign, so a change to either parameter rebuilds it from
    // both. Negating the stored gain alone would flip the sign again at each call.
    case kInvert:
    case kGain:
      Gain = FaderToGain(GetParamValue(kGain) * thousandth);
      if (GetParamInt(kInvert) == 1) Gain = -Gain;
      break;
    default: break;
  }
}

// Numbers outside 0 to 5 read as None, which matches ShapeBlock, where the default case passes the
// sample through unbent.
const char* TFXCompressor1::FunctionName(int32_t function) {
  static const char* const kNames[] = {"Sin", "SinH", "Tan", "Arctan", "Invert", "None"};
  return function >= 0 && function < 6 ? kNames[function] : "None";
}

bool TFXCompressor1::GetParamDisplay(int32_t type, int32_t number, double value, std::string& text) const {
  int32_t index = 0;
  double v = 0;
  if (LookupControllerParam(type, number, value, index, v) && index == kFunction) {
    text = FunctionName(std::isnan(v) ? 0 : RoundToInt(v));
    return true;
  }
  return TSynthcardFX::GetParamDisplay(type, number, value, text);
}

void TFXCompressor1::ArrangeEditor(TEffectEditorLayout& layout) { ArrangeOnePanel(layout, "CDistortion", 80); }

namespace {

// The functions run in single precision: they are the cost of the card, and
// audio needs no more. Far outside audio range (tiny, huge, or sinh past
// float overflow) the double functions take over, so results stay finite and
// as close as before.
template <int F>
inline double Shape(double x) {
  if constexpr (F >= 4) {
    return F == 4 ? -x : x;
  } else {
    // x already carries the factor 32768, so the float limit of 64 is an input of about 0.002.
    // Sinh may go to 80 because sinh(80), about 2.8e34, still fits a float. NaN fails both
    // comparisons and goes through the double functions to ShapeRun's check.
    constexpr double kLow = 1e-9, kHigh = F == 1 ? 80.0 : 64.0;
    const double ax = std::fabs(x);
    if (ax >= kLow && ax <= kHigh) {
      const float xf = static_cast<float>(x);
      if constexpr (F == 0) return std::sin(xf);
      else if constexpr (F == 1) return std::sinh(xf);
      else if constexpr (F == 2) return std::tan(xf);
      else return std::atan(xf);
    }
    if constexpr (F == 0) return std::sin(x);
    else if constexpr (F == 1) return std::sinh(x);
    else if constexpr (F == 2) return std::tan(x);
    else return std::atan(x);
  }
}

// |x / Factor| ^ e. A zero sample gives 0 (Level 1000 makes e slightly
// negative, and 0 to a negative power is not wanted). Ratios outside float
// range take the double path.
inline double Power(double x, double invFactor, float e, double eD) {
  if (x == 0.0) return 0.0;
  const double a = std::fabs(x) * invFactor;
  if (a >= static_cast<double>(FLT_MIN) && a <= static_cast<double>(FLT_MAX))
    return std::exp2(e * std::log2(static_cast<float>(a)));
  return std::exp2(eD * std::log2(a));
}

// The shaping and the gate's thresholds were made for samples of 16-bit
// range: on float samples within +-1 the functions barely bend them and the
// gate (thresholds of a few hundredths) stays shut. Samples are taken to
// that range for the shaping and the gate, and the result, held to it as a
// 16-bit path would hold it, back to +-1.
constexpr double kSampleRange = 32768.0, kInvSampleRange = 1.0 / kSampleRange;

}  // namespace

// The divisions rely on Factor, Attack and Release being at least 1, which is both their parameter
// minimum and their start value. Attack and Release become gain steps per interleaved value:
// Attack 440 gives 1/440, so a full fade takes about 440 values, or 220 stereo frames.
void TFXCompressor1::PrepareBlock(TShapeParams& k) const {
  k.E = 1.0 - Level;
  k.InvFactor = 1.0 / Factor;
  k.FactorGain = Factor * Gain;
  k.Attack = 1.0 / Attack;
  k.Release = 1.0 / Release;
}

// Each value becomes Shape(x) * Factor * Gain * |x / Factor|^E. With None, Factor 4, Gain 1 and
// Level 0.5, x = 64 gives a ratio of 16, a power of 4 and 64 * 4 * 4 = 1024. F and UsePower are
// template arguments, so the loop does not test them per sample.
template <int F, bool UsePower>
void TFXCompressor1::ShapeRun(const double* in, double* c, int32_t n, const TShapeParams& k) {
  const float e = static_cast<float>(k.E);
  for (int32_t i = 0; i < n; ++i) {
    const double x = in[i] * kSampleRange;
    double v = Shape<F>(x) * k.FactorGain;
    if constexpr (UsePower) v *= Power(x, k.InvFactor, e, k.E);
    // An overflow (sinh) held to full scale; one silenced by a zero gain is 0.
    c[i] = std::isnan(v) ? 0.0 : std::clamp(v, -kSampleRange, kSampleRange);
  }
}

template <int F>
void TFXCompressor1::ShapeRunF(const double* in, double* c, int32_t n, const TShapeParams& k) {
  // An exponent of exactly 0 makes the power 1, so the costly log2 and exp2 are left out. Level's
  // start value of 1.0 gives this.
  if (k.E == 0.0) ShapeRun<F, false>(in, c, n, k);
  else ShapeRun<F, true>(in, c, n, k);
}

void TFXCompressor1::ShapeBlock(const double* in, double* c, int32_t n, const TShapeParams& k) const {
  switch (Function) {
    case 0: ShapeRunF<0>(in, c, n, k); break;
    case 1: ShapeRunF<1>(in, c, n, k); break;
    case 2: ShapeRunF<2>(in, c, n, k); break;
    case 3: ShapeRunF<3>(in, c, n, k); break;
    case 4: ShapeRunF<4>(in, c, n, k); break;
    default: ShapeRunF<5>(in, c, n, k); break;
  }
}

// The gate over shaped values c (in place, 16-bit range in, +-1 out): four
// states, the state kept in locals across the run.
void TFXCompressor1::GateBlock(double* c, int32_t n, const TShapeParams& k) {
  // A value beyond OffThreshold counts towards opening the gate, and one within OnThreshold
  // towards closing it. Hold is compared with a count of interleaved values, so 512 is 256 stereo
  // frames.
  const double off = OffThreshold, on = OnThreshold, attack = k.Attack, release = k.Release;
  const int32_t hold = Hold;
  uint8_t state = GateState;
  int32_t counter = GateCounter;
  double s = GateGain;
  for (int32_t i = 0; i < n; ++i) {
    const double v = c[i];
    const bool outsideOff = v > off || v < -off;
    const bool insideOn = v >= -on && v <= on;
    switch (state) {
      case kClosed:
        s = 0;
        // It takes 21 values in a row beyond the threshold, so a shorter click does not open the
        // gate. The value that completes the count already gets the first fade step.
        if (outsideOff) {
          if (++counter > 20) {
            state = kFadingIn;
            s = attack;
          }
        } else {
          counter = 0;
        }
        break;
      case kOpen:
        s = 1;
        // One value beyond OnThreshold clears the count, so the zero crossings of a loud wave do
        // not close the gate; an unbroken quiet run longer than Hold does.
        if (insideOn) {
          if (++counter > hold) {
            counter = 0;
            state = kFadingOut;
            s = 1.0 - release;
          }
        } else {
          counter = 0;
        }
        break;
      case kFadingOut:
        s -= release;
        if (outsideOff) {
          if (++counter > 2) {
            state = kFadingIn;
            s += attack;
          }
        } else {
          counter = 0;
          // Only quiet values reach this test. If a louder one passes while the gain is at its
          // floor, the limit below puts s back to 0 and the next subtraction takes it under 0
          // again, so the gate can still close.
          if (s < 0) state = kClosed;
        }
        break;
      default:  // fading in
        s += attack;
        if (insideOn) {
          if (++counter > 2) {
            s -= release;
            state = kFadingOut;
          }
        } else {
          counter = 0;
          if (s > 1) state = kOpen;
        }
        break;
    }
    if (s < 0) s = 0;
    else if (s > 1) s = 1;
    c[i] = v * s * kInvSampleRange;
  }
  GateState = state;
  GateCounter = counter;
  GateGain = s;
}

// Takes x in +-1. A stereo frame needs two calls, left then right, because the gate counts the
// values of both channels.
double TFXCompressor1::Step(double x) {
  TShapeParams k;
  PrepareBlock(k);
  double c;
  ShapeBlock(&x, &c, 1, k);
  GateBlock(&c, 1, k);
  return c;
}

void TFXCompressor1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t n = 2 * BlockFrames();
  if (!Sounding) {  // no wired source reported output: the gate keeps its state
    std::memset(out, 0, static_cast<size_t>(n) * sizeof(double));
    return;
  }
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  TShapeParams k;
  PrepareBlock(k);
  // out holds 16-bit range values until GateBlock has run. Gain is already in them, so a larger
  // gain also makes the gate open more easily.
  ShapeBlock(in, out, n, k);
  GateBlock(out, n, k);
}

}  // namespace FXCompressor1
