#pragma once
// The display kind of a card parameter (how its value text reads) and the
// unit its value holds. The kind numbers are stored in programs, designs and
// banks and read back by number: never renumber one.

#include <cstdint>

enum class TParamKind : int16_t {
  None = 0,                // no text of its own (0-4 too)
  YesNo = 5,               // "Yes" at 1, else "No"
  Number = 8,              // a whole number; a fraction shows two decimals
  Integer = 10,            // a whole number
  OnOff = 11,              // "Off", "On"
  Waveform = 12,           // an oscillator waveform name
  LowHigh = 13,            // "LP", "HP"
  FilterOrder = 14,        // VCF before or after the LP/HP stage
  BiquadType = 15,         // 1..9: "LPF" .. "High Shelf"
  LengthUnit = 16,         // "ms", "Tick"
  InvertMode = 17,         // 1..4: "Off", "Wet", "Dry", "Both"
  ManualAuto = 18,         // 1..2: "Manual", "Auto"
  MinusSixteenths = 19,    // "-n/16"
  Sixteenths = 20,         // "n/16"
  TenthMs = 21,            // tenths of a millisecond, shown in ms
  FilterMode = 22,         // 1..4: "Lowpass" .. "Notch"
  Inertia = 23,            // "Inertia Off" at 0, else two decimals
  Semitones = 24,          // "n semiTones"
  TwoDecimals = 25,        // two decimals, trailing zeros dropped
  FineTune = 26,           // a whole number (cents)
  PercentOfRange200 = 27,  // the position in the range as 0..200 %
  LfoNote = 28,            // a note number shown as its LFO frequency in Hz
  CoarseTune = 29,         // a whole number (semitones)
  Pan127 = 30,             // 0..127 as -1 L .. 1 R
  Pan32767 = 31,           // 0..32767 as -1 L .. 1 R
  PercentOf64 = 32,        // 64 reads 100 %
  PercentOfRange = 34,     // the position in the range as 0..100 %
  PluginParam = 35,        // a hosted plug-in's own parameter (the plug-in writes the text)
  Fixed2 = 37,             // two decimals
  ShapeType = 38,          // a wave shaper's function
  FilterType = 39,         // a filter type of the filter table
  Milliseconds = 40,       // a whole number of milliseconds
  SamplerBank = 42,        // a sampler bank of the card's list
  SamplerProgram = 43,     // a program of the chosen bank
  KeySignature = 44,       // a key signature
  Hertz = 45,              // "n Hz"
  Hundredths = 46,         // v / 100
  MilliHertz = 48,         // v / 1000 Hz
  CutoffKhz = 49,          // v / 1000 "khz" (a cutoff in Hz)
  FreqOrPitch = 50,        // "Frq", "Pitch"
  Interpolation = 51,      // an interpolation name
  FmAlgorithm = 52,        // an FM algorithm name
  SignedPercentOfMax = 53, // v * 100 / max %
  Reserved = 54,           // "Do Not Use"
  FilterPlacement = 55,    // "Pre-Filter", "Post-Filter"
  PowerOfTwo = 56,         // 2^v
  FftFilterMode = 57,      // 1..4: "LP", "HP", "BP", "BR", else "RND"
  SamplerSample = 58,      // a sample of the chosen bank
  Normalised = 59,         // the position in the range, 0..1
  Bipolar = 60,            // the position in the range, -1..1
  NormalisedTimesTwo = 61, // the position in the range, 0..2
  ArpDirection = 62,       // an arpeggio direction
  OffTieNumber = 63,       // -64 "Off", 64 "Tie", else the number
  PitchMode = 64,          // a pitch mode
  ReverbMode = 65,         // a reverb mode
  CurveMode = 66,          // a curve mode
  DistortionType = 67,     // a distortion type
  ModMatrix2Target = 69,   // a second-stage modulation target of the card's list (the card writes the text)
  ModSource = 70,          // a modulation source of the card's chain
  ModDestination = 71,     // a modulation destination of the card's chain
  Timecents = 72,          // time cents shown in seconds
  Curve = 73,              // a curve name
  ModTarget = 74,          // a modulation target name
  FaderGain = 75,          // a fader position in thousandths, shown as gain
  Chord = 76,              // a chord of the chord table
  ArpDirectionAlt = 77,    // an arpeggio direction of the song's list
  KeySignatureOrDefault = 78,  // below -7 "Default", else a key signature
  DefaultAlwaysGlobalNever = 79,
  AbsF1F2 = 80,            // "Abs", "F1", "F2"
  MulAddSub = 81,          // "Mul", "Add", "Sub"
  FreqOrKey = 82,          // "Freq", "MIDIKey"
  Thousandths = 83,        // v / 1000
  TrackSource = 84,        // a tracking or modulation source of the card's list (the card writes the text)
  ModMatrixTarget = 85,    // a modulation target of the card's list (the card writes the text)
  FftBlockSize = 86,       // 4..11: "16" .. "2048"
  FilterShape = 87,        // "LP", "HP", "BP", "BR/Notch", "EQ"
  Tenths = 88,             // v / 10
  NoneOrDefault = 89,      // "None", "Default"
  CurveSquare = 90,        // the range walked along n^2
  CurveCube = 91,          // n^3
  CurveFourth = 92,        // n^4
  CurveInvSquare = 93,     // 1 - (1 - n)^2
  CurveInvCube = 94,       // 1 - (1 - n)^3
  CurveInvFourth = 95,     // 1 - (1 - n)^4
  BipolarSquare = 96,      // from the centre, b^2
  BipolarCube = 97,        // b^3
  BipolarInvSquare = 98,   // 1 - (1 - |b|)^2
  BipolarInvCube = 99,     // 1 - (1 - |b|)^3
  SpeedFactor = 100,       // "Off", "x0.25" .. "x2.0", "Tie", then a factor
  TimingMode = 101,        // "Normal", "Beat", "Max1" ..
  NormalLegacyAlt = 102,   // "Normal", "Legacy", "Alt1", "Alt2"
  ControllerKind = 103,    // "---", "Ctrl", "RPN", "NRPN", "Param"
  ArpPattern = 104,        // "Default", "Up", "UpDown" ..
  Strictness = 105,        // "Loose", "Strict", "Legacy"
  MessageFilter = 106,     // "All", "Note", "Mod", "Bend" ..
  InstrumentClass = 107,   // "Default", "Instr1", "Instr2", "Perc", "FX"
  XspWaveform = 108,       // the XSP card's waveform (the card writes the text)
  OffOrNumber = 109,       // -1 "Off", else the number
  OffOverTieNumber = 110,  // -100 "Off", 99 "Over", 100 "Tie", else the number
  NoneOrIndex14 = 111,     // 0 "None", 1..14
  RepeatCount = 112,       // "Off", "Inf", "Inf.Atk" .., counts per stage, then a number
  ModeM1M3 = 113,          // "Default", "M1", "M2", "M3"
  ModeM1M3Alt = 114,       // the same names, another setting
  OneToFour = 115,         // "1" .. "4"
  TickDivision = 116,      // "Ms", "Tick", "Tick.2" .. "Tick.4096"
  GateMode = 117,          // "Off", "On", "Legacy", "NoGtOut", "NoGtLcy"
  RestartMode = 118,       // "Default", "RstPlay" ..
  OffOnOrEmpty = 119,      // "Off", "On"; empty outside
  OffOnNoGate = 120,       // "Off", "On", "NoGtOut"
  GrooveMode = 121,        // "Off", "(B/2)" .. "Quarter"
  SignedSquareThousandths = 122,  // (v / 1000)^2 with v's sign
  AmpMode = 123,           // "Off", "2Amp", "MOpt1", "2Amp2x"
  AltIndex = 124,          // "None", "Alt 2" .. "Alt 8"
  TransformMode = 125,     // "None", "TransX" .. "PContXYZ"
};

constexpr int16_t KindNumber(TParamKind k) { return static_cast<int16_t>(k); }

// What a parameter's stored value holds (documentation of the row; never stored).
enum class TParamUnit : uint8_t {
  None,        // a plain number
  Steps,       // a raw position in its range (shown as a fraction or percent of it)
  Choice,      // an entry of a named list or a switch
  Hz,
  Ms,
  MsOrTicks,   // milliseconds or ticks, as the card's length unit says
  TenthMs,     // tenths of a millisecond
  Cents,
  Semitones,
  Note,        // a note number (an LFO's rate by pitch)
  Percent,     // 100 is unity
  Hundredths,
  PerMille,
  Fader,       // a fader position in thousandths (1000: unity gain)
};
