/*
 * Turns a parameter's number into the short text shown for it, by display kind. FormatParamValue
 * first derives two readings of the value, its position n within min..max and its rounded whole
 * number r. The switch then builds the text from v, n or r, and the result is cut to length and
 * stored in one place at the end. The helpers above it do the rounding, the decimals and the
 * bounds checks for lists of names.
 */
#include "plugin/ParamValueText.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "base/NumberHelpers.h"
#include "dsp/ValueNames.h"
#include "ui/xsMusic.h"

namespace {

// Rounds like the rest of the program (ties to even); NaN reads as 0.
int32_t R(double x) { return std::isnan(x) ? 0 : RoundToInt(x); }

std::string Fixed(double x, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
  std::string s = buf;
  if (s == "-0" || s.rfind("-0.", 0) == 0) {
    // A negative value that rounds to zero shows without its sign.
    bool allZero = true;
    for (char c : s.substr(1))
      if (c != '0' && c != '.') allZero = false;
    // -0.001 at two decimals prints as -0.00 and becomes 0.00, while -0.05 keeps its sign.
    if (allZero) s.erase(0, 1);
  }
  return s;
}
std::string F2(double x) { return Fixed(x, 2); }
std::string F3(double x) { return Fixed(x, 3); }
std::string I(double x) { return std::to_string(R(x)); }

std::string T3(double x) {
  std::string s = F3(x);
  if (s.find('.') != std::string::npos) {
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s.empty() ? "0" : s;
}

// Returns null outside the list, and a std::string can't be assigned from null, so a result must
// pass through a check such as name or nameOrEmpty, or r must be limited beforehand.
const char* Pick(int r, std::initializer_list<const char*> names) {
  if (r < 0 || r >= static_cast<int>(names.size())) return nullptr;
  return names.begin()[r];
}

// Texts for r from a list starting at `first`; nullptr outside.
const char* PickFrom(int r, int first, std::initializer_list<const char*> names) { return Pick(r - first, names); }

constexpr float kMilli = 0.001f;
constexpr float kCenti = 0.01f;
constexpr float kDeci = 0.1f;

}  // namespace

std::string FormatTwoDecimalsTrimmed(double x) {
  std::string s = F2(x);
  while (!s.empty()) {
    // Stopping at the point protects the zeros before it: 10.00 loses two zeros and the point and
    // ends as 10, not 1.
    if (s.back() == '.') {
      s.pop_back();
      break;
    }
    if (s.back() != '0') break;
    s.pop_back();
  }
  return s;
}

void FormatParamValue(int kind, std::string& text, double v, double min, double max) {
  // Kinds live in 16 bits: a wider number names none.
  if (kind < INT16_MIN || kind > INT16_MAX) return;
  FormatParamValue(static_cast<TParamKind>(kind), text, v, min, max);
}

void FormatParamValue(TParamKind kind, std::string& text, double v, double min, double max) {
  using enum TParamKind;
  // A zero-width or infinite range gives 0 instead of a division by zero or NaN. n isn't clamped:
  // a v above max gives more than 1.
  const double n = (max - min) == 0.0 || !std::isfinite(max - min) ? 0.0 : (v - min) / (max - min);
  // Choices are looked up by the rounded value, so 1.9998 still finds entry 2.
  const int r = R(v);
  std::string out;
  bool write = true;
  // A named choice: writes the name, or nothing when the table has none.
  auto name = [&](const char* s) {
    if (s) out = s;
    else write = false;
  };
  // A named choice whose text is empty outside the table.
  auto nameOrEmpty = [&](const char* s) { out = s ? s : ""; };
  switch (kind) {
    case YesNo: out = r == 1 ? "Yes" : "No"; break;
    case Number: {
      const int t = v >= 0 ? R(v - 0.5) : R(v + 0.5);
      out = (v - t < 0.01) ? I(v) : FormatTwoDecimalsTrimmed(v);
      break;
    }
    case Integer: case CoarseTune: case Milliseconds: case FineTune: out = I(v); break;
    case OnOff: name(Pick(r, {"Off", "On"})); break;
    case Waveform: out = valuenames::WaveformName(0, r); break;
    case LowHigh: name(Pick(r, {"LP", "HP"})); break;
    case FilterOrder: name(Pick(r, {"VCF->LP/HP", "LP/HP->VCF"})); break;
    case BiquadType:
      name(PickFrom(r, 1, {"LPF", "HPF", "BPF Skirt Gain", "BPF Peak Gain", "Notch", "APF", "Peaking EQ",
                           "Low Shelf", "High Shelf"}));
      break;
    case LengthUnit: name(Pick(r, {"ms", "Tick"})); break;
    case InvertMode: name(PickFrom(r, 1, {"Off", "Wet", "Dry", "Both"})); break;
    case ManualAuto: name(PickFrom(r, 1, {"Manual", "Auto"})); break;
    case MinusSixteenths: out = "-" + I(v) + "/16"; break;
    case Sixteenths: out = I(v) + "/16"; break;
    case TenthMs: out = F2(v / 10) + " ms"; break;
    case FilterMode: name(PickFrom(r, 1, {"Lowpass", "Highpass", "Bandpass", "Notch"})); break;
    case Inertia: out = v == 0.0 ? "Inertia Off" : F2(v); break;
    case Semitones: out = FormatTwoDecimalsTrimmed(v) + " semiTones"; break;
    case TwoDecimals: out = FormatTwoDecimalsTrimmed(v); break;
    case PercentOfRange200: out = F2(n * 200.0) + "%"; break;
    case LfoNote: {
      // Twelve steps double the frequency: v = 69 gives 6.875 * 2^(72/12), which reads 440.00 Hz.
      const double q = std::pow(2.0, static_cast<double>(1.0f / 12.0f));
      out = F2(6.875 * std::pow(q, v + 3)) + " Hz";
      break;
    }
    // The value is mapped to -1..1 and the left side keeps its minus sign, so 0 reads -1.00 L and
    // 127 reads 1.00 R.
    case Pan127: out = F2(2 * v / 127 - 1) + (v > 64 ? " R" : " L"); break;
    case Pan32767: out = F2(2 * v / 32767 - 1) + (v > 16383 ? " R" : " L"); break;
    // The factor 0.015625 is 1/64, so 32 reads 50.00%.
    case PercentOf64: out = F2(v * 100 * 0.015625) + "%"; break;
    case PercentOfRange: out = F2(n * 100) + "%"; break;
    case Fixed2: out = F2(v); break;
    case ShapeType: out = valuenames::ShapeTypeName(r); break;
    case FilterType: out = valuenames::FilterTypeName(r); break;
    case KeySignature: out = KeySignatureName(r); break;
    case Hertz: out = F2(v) + " Hz"; break;
    case Hundredths: out = F2(v * static_cast<double>(kCenti)); break;
    case MilliHertz: out = F2(v / 1000) + " Hz"; break;
    case CutoffKhz: out = F2(v / 1000) + " khz"; break;
    case FreqOrPitch: out = r == 0 ? "Frq" : r == 1 ? "Pitch" : "???"; break;
    case Interpolation: out = valuenames::InterpolationName(r); break;
    case FmAlgorithm: out = valuenames::FMAlgorithmName(r); break;
    case SignedPercentOfMax: {
      // s is -1 for v = 0 too, which makes a negative zero when max is positive; Fixed drops that
      // sign and the text is 0.00%. With max = 64, -32 reads -50.00%.
      const double s = v > 0 ? 1.0 : -1.0;
      out = F2(max == 0.0 ? 0.0 : s * std::fabs(v) * 100 / max) + "%";
      break;
    }
    case Reserved: out = "Do Not Use"; break;
    case FilterPlacement: nameOrEmpty(Pick(r, {"Pre-Filter", "Post-Filter"})); break;
    // The power is rounded to a whole number before the two decimals are added: 3 reads 8.00.
    case PowerOfTwo: out = F2(static_cast<double>(R(std::pow(2.0, v)))); break;
    // The range is tested first because PickFrom returns null for other values, which out can't
    // take.
    case FftFilterMode: out = r >= 1 && r <= 4 ? PickFrom(r, 1, {"LP", "HP", "BP", "BR"}) : "RND"; break;
    case Normalised: out = F3(n); break;
    case Bipolar: out = F3(2 * n - 1); break;
    case NormalisedTimesTwo: out = F3(2 * n); break;
    case ArpDirection: out = valuenames::ArpDirectionName(r); break;
    case OffTieNumber: out = r == -64 ? "Off" : r == 64 ? "Tie" : I(v); break;
    case PitchMode: out = valuenames::PitchModeName(r); break;
    case ReverbMode: out = valuenames::ReverbModeName(r); break;
    case CurveMode: out = valuenames::CurveModeName(r); break;
    case DistortionType: out = valuenames::DistortionTypeName(r); break;
    case Timecents: {
      const double s = TimecentsToSec(static_cast<float>(v));
      out = v < 9.99 ? F3(s) : Fixed(s, 1);
      break;
    }
    case Curve: out = valuenames::CurveName(r); break;
    case ModTarget: out = valuenames::ModTargetName(r); break;
    case FaderGain: out = F3(FaderToGain(v * static_cast<double>(kMilli))); break;
    case Chord:
      out = r >= 0 && r < static_cast<int>(ChordTable.size()) ? ChordTable[static_cast<size_t>(r)].Name : "";
      break;
    case ArpDirectionAlt: out = ::ArpDirectionName(r); break;
    case KeySignatureOrDefault: out = r < -7 ? "Default" : KeySignatureName(r); break;
    case DefaultAlwaysGlobalNever: nameOrEmpty(Pick(r, {"Default", "Always", "Global", "Never"})); break;
    case AbsF1F2: nameOrEmpty(Pick(r, {"Abs", "F1", "F2"})); break;
    case MulAddSub: nameOrEmpty(Pick(r, {"Mul", "Add", "Sub"})); break;
    case FreqOrKey: nameOrEmpty(Pick(r, {"Freq", "MIDIKey"})); break;
    case Thousandths: out = F3(v * static_cast<double>(kMilli)); break;
    // r is the power of two: 4 reads 16 and 11 reads 2048.
    case FftBlockSize: nameOrEmpty(PickFrom(r, 4, {"16", "32", "64", "128", "256", "512", "1024", "2048"})); break;
    case FilterShape: nameOrEmpty(Pick(r, {"LP", "HP", "BP", "BR/Notch", "EQ"})); break;
    case Tenths: out = F3(v * static_cast<double>(kDeci)); break;
    case NoneOrDefault: nameOrEmpty(Pick(r, {"None", "Default"})); break;
    // The position is bent and then mapped back to the range: over 0..10, v = 5 has n = 0.5 and
    // reads 2.5, 1.25 or 0.625 for the three powers.
    case CurveSquare: case CurveCube: case CurveFourth: {
      const int p = kind == CurveSquare ? 2 : kind == CurveCube ? 3 : 4;
      out = T3(min + (max - min) * std::pow(n, p));
      break;
    }
    case CurveInvSquare: case CurveInvCube: case CurveInvFourth: {
      const int p = kind == CurveInvSquare ? 2 : kind == CurveInvCube ? 3 : 4;
      double y = 1 - std::pow(1 - n, p);
      // Only the cube can pass 1: with v above max, say n = 1.2, the cube of 1 - n is negative and
      // y comes to 1.008. The even powers stay at 1 or below.
      if (y > 1) y = 1;
      out = T3(min + (max - min) * y);
      break;
    }
    case BipolarSquare: case BipolarCube: case BipolarInvSquare: case BipolarInvCube: {
      // Works from the centre c outwards, with b running from -1 to 1 across the range. A
      // zero-width range gives b = 0 and the text of c.
      const double h = (max - min) / 2, c = min + h;
      const double b = h == 0 ? 0.0 : (v - c) / h;
      const double s = b > 0 ? 1.0 : -1.0;
      // Squaring loses the sign, so s restores it: over -10..10, v = -5 has b = -0.5 and reads
      // -2.5.
      if (kind == BipolarSquare) out = T3(c + s * b * b * h);
      else if (kind == BipolarCube) out = T3(c + s * b * b * b * h);
      else {
        // The inverse kinds bend the distance left to the edge: the same -5 has m = 0.5, so the
        // inverse square takes 1 - 0.25 and reads -7.5.
        const double m = 1 - std::fabs(b);
        out = T3(c + s * (1 - std::pow(m, kind == BipolarInvSquare ? 2 : 3)) * h);
      }
      break;
    }
    case SpeedFactor:
      // 1000 has to be tested before the last branch, which would turn it into a number. From 9 up
      // the scale is linear: 9 reads 0, 504 reads 1 and 999 reads 2.
      if (r == 1000) out = "Tie";
      else if (r >= 0 && r <= 8) out = Pick(r, {"Off", "x0.25", "x0.5", "x0.75", "x1.0", "x1.25", "x1.5", "x1.75", "x2.0"});
      else out = T3((r - 9) * 2.0 / 990);
      break;
    case TimingMode:
      nameOrEmpty(Pick(r, {"Normal", "Beat", "Max1", "Max2", "ToGlide", "Half", "HalfBeat", "HalfMax1", "HalfMax2"}));
      break;
    case NormalLegacyAlt: nameOrEmpty(Pick(r, {"Normal", "Legacy", "Alt1", "Alt2"})); break;
    case ControllerKind: nameOrEmpty(Pick(r, {"---", "Ctrl", "RPN", "NRPN", "Param"})); break;
    case ArpPattern:
      nameOrEmpty(Pick(r, {"Default", "Up", "UpDown", "DownUp", "UpDownUp", "DownUpDown", "UpUpDown", "DownDownUp",
                           "UpUpDownDown", "DownDownUpUp"}));
      break;
    case Strictness: nameOrEmpty(Pick(r, {"Loose", "Strict", "Legacy"})); break;
    case MessageFilter:
      nameOrEmpty(Pick(r, {"All", "Note", "Mod", "Bend", "Bend+Note", "Mod+Note", "Bend+Mod"}));
      break;
    case InstrumentClass: nameOrEmpty(Pick(r, {"Default", "Instr1", "Instr2", "Perc", "FX"})); break;
    case OffOrNumber: out = r == -1 ? "Off" : I(v); break;
    case OffOverTieNumber: out = r == -100 ? "Off" : r == 99 ? "Over" : r == 100 ? "Tie" : I(v); break;
    case NoneOrIndex14: out = r == 0 ? "None" : (r >= 1 && r <= 14) ? std::to_string(r) : ""; break;
    case RepeatCount: {
      static const char* const kHead[] = {"Off", "Inf", "Inf.Atk", "Inf.Hold", "Inf.Decay"};
      static const int kCounts[] = {1, 2, 3, 4, 8, 16, 32};
      static const char* const kTail[] = {".Atk", ".Hold", ".Decay"};
      // Codes 5 to 25 combine seven counts with three endings: 12 gives (12 - 5) / 3 = 2 and a
      // remainder of 1, so 3.Hold. From 26 on the text is r - 26, so 30 reads 4; the 64-bit
      // subtraction can't overflow for a very negative r.
      if (r >= 0 && r <= 4) out = kHead[r];
      else if (r >= 5 && r <= 25) out = std::to_string(kCounts[(r - 5) / 3]) + kTail[(r - 5) % 3];
      else out = std::to_string(static_cast<int64_t>(r) - 26);
      break;
    }
    case ModeM1M3: case ModeM1M3Alt: nameOrEmpty(Pick(r, {"Default", "M1", "M2", "M3"})); break;
    case OneToFour: nameOrEmpty(Pick(r, {"1", "2", "3", "4"})); break;
    case TickDivision:
      nameOrEmpty(Pick(r, {"Ms", "Tick", "Tick.2", "Tick.3", "Tick.4", "Tick.5", "Tick.6", "Tick.7", "Tick.8",
                           "Tick.16", "Tick.32", "Tick.64", "Tick.128", "Tick.256", "Tick.512", "Tick.1024",
                           "Tick.2048", "Tick.4096"}));
      break;
    case GateMode: nameOrEmpty(Pick(r, {"Off", "On", "Legacy", "NoGtOut", "NoGtLcy"})); break;
    case RestartMode:
      nameOrEmpty(Pick(r, {"Default", "RstPlay", "RstRls", "RstOffs", "RstNone", "Off/1Sh", "MarpX", "MarpAny", "Any",
                           "Rls2"}));
      break;
    case OffOnOrEmpty: nameOrEmpty(Pick(r, {"Off", "On"})); break;
    case OffOnNoGate: nameOrEmpty(Pick(r, {"Off", "On", "NoGtOut"})); break;
    case GrooveMode:
      nameOrEmpty(Pick(r, {"Off", "(B/2)", "(B/2)4", "(B/2)2+4", "(B/2)3+4", "(B/2)(Q4)", "Quarter"}));
      break;
    case SignedSquareThousandths: {
      // Squares after scaling and keeps the sign: -500 becomes -0.5 and reads -0.250.
      const double x = v * static_cast<double>(kMilli);
      out = F3(x < 0 ? -x * x : x * x);
      break;
    }
    case AmpMode: nameOrEmpty(Pick(r, {"Off", "2Amp", "MOpt1", "2Amp2x"})); break;
    case AltIndex: nameOrEmpty(Pick(r, {"None", "Alt 2", "Alt 3", "Alt 4", "Alt 5", "Alt 6", "Alt 7", "Alt 8"})); break;
    case TransformMode:
      nameOrEmpty(Pick(r, {"None", "TransX", "ContX", "PTrans", "PCont", "Trans", "Cont", "PTransX", "PContX",
                           "TransXY", "ContXY", "PTransXY", "PContXY", "TransXYZ", "ContXYZ", "PTransXYZ",
                           "PContXYZ"}));
      break;
    default: write = false; break;
  }
  // Returns before text is touched, so a choice that name rejected keeps what the caller had.
  if (!write) return;
  // The size test matters because resize would pad a shorter text with null characters.
  if (out.size() > kParamValueTextLength) out.resize(kParamValueTextLength);
  text = out;
}
