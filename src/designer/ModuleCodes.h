#pragma once
// The processor type codes: the number a design file stores for each class,
// its name in code, the class-name text and the palette category. One row per
// assigned code; the numbers are stored in design files and never change.

#include <cstdint>

enum class TModuleCategory : uint8_t {
  Core, Panel, Math, Midi, HostValue, Voice, Utility, Oscillator, Noise, Filter, Mixer, Smoother, Signal,
  Envelope, Delay, Shaper, Equaliser, Table
};

// X(code, name, class-name text, category)
#define ZARVO_MODULE_CODES(X)                                               \
  X(1, OutputChannelSum, "TOutputChannelSum", Core)                         \
  X(2, InputChannelSum, "TInputChannelSum", Core)                           \
  X(3, CustomOutput, "TSPCustomOutput", Core)                               \
  X(4, CustomInput, "TSPCustomInput", Core)                                 \
  X(10, CombFilter, "TSPCombFilter", Delay)                                 \
  X(11, AllPassFilter, "TSPAllPassFilter", Delay)                           \
  X(12, SchroederReverb, "TSPSchroederReverb", Delay)                       \
  X(13, MultiFilter, "TSPMultiFilter", Filter)                              \
  X(25, CustomProcessor, "TSignalProcessorContainer", Core)                 \
  X(26, Fader, "TSPFader", Panel)                                           \
  X(27, Multiply2, "TSPMultiply2", Math)                                    \
  X(28, Constant, "TSPConstant", Math)                                      \
  X(29, Switch, "TSPSwitch", Panel)                                         \
  X(30, MultiAdd, "TSPMultiAdd", Math)                                      \
  X(31, Divide, "TSPDivide", Math)                                          \
  X(32, Subtract, "TSPSubtract", Math)                                      \
  X(33, Sine, "TSPSine", Math)                                              \
  X(34, Cosine, "TSPCosine", Math)                                          \
  X(35, Arctan, "TSPArctan", Math)                                          \
  X(36, Tan, "TSPTan", Math)                                                \
  X(37, Cotan, "TSPCotan", Math)                                            \
  X(38, Power, "TSPPower", Math)                                            \
  X(39, SquareRoot, "TSPSquareRoot", Math)                                  \
  X(40, Square, "TSPSquare", Math)                                          \
  X(41, Floor, "TSPFloor", Math)                                            \
  X(42, Ceil, "TSPCeil", Math)                                              \
  X(43, Round, "TSPRound", Math)                                            \
  X(44, ArcSine, "TSPArcSine", Math)                                        \
  X(45, ArcCos, "TSPArcCos", Math)                                          \
  X(46, Abs, "TSPAbs", Math)                                                \
  X(47, Log2, "TSPLog2", Math)                                              \
  X(48, Log10, "TSPLog10", Math)                                            \
  X(49, Sign, "TSPSign", Math)                                              \
  X(50, Label, "TSPLabel", Panel)                                           \
  X(51, Outline, "TSPOutline", Panel)                                       \
  X(52, Shape, "TSPShape", Panel)                                           \
  X(53, WaveNumberOscillator, "TSPZarodOviillator", Oscillator)             \
  X(54, Gate, "TSPGate", Midi)                                              \
  X(55, NoteVelocity, "TSPNoteVelocity", Midi)                              \
  X(56, PitchBend, "TSPPitchBend", Midi)                                    \
  X(57, MidiController, "TSPMidiController", Midi)                          \
  X(58, NotePitch, "TSPNotePitch", Midi)                                    \
  X(59, MidiRpn, "TSPMidiRPN", Midi)                                        \
  X(60, MidiNrpn, "TSPMidiNRPN", Midi)                                      \
  X(61, VoiceCombiner, "TSPVoiceCombiner", Voice)                           \
  X(62, AEnvelope, "TSPAEnvelope", Envelope)                                \
  X(63, ADEnvelope, "TSPADEnvelope", Envelope)                              \
  X(64, ADREnvelope, "TSPADREnvelope", Envelope)                            \
  X(65, ADSREnvelope, "TSPADSREnvelope", Envelope)                          \
  X(66, TickLength, "TSPTickLength", HostValue)                             \
  X(67, BeatsPerMeasure, "TSPBeatsPerMeasure", HostValue)                   \
  X(68, BeatValue, "TSPBeatValue", HostValue)                               \
  X(69, SampleRate, "TSPSampleRate", HostValue)                             \
  X(70, Tempo, "TSPTempo", HostValue)                                       \
  X(72, CombFilterFrac, "TSPCombFilterFrac", Delay)                         \
  X(73, AllPassFilterFrac, "TSPAllPassFilterFrac", Delay)                   \
  X(74, DSREnvelope, "TSPDSREnvelope", Envelope)                            \
  X(75, DREnvelope, "TSPDREnvelope", Envelope)                              \
  X(76, DEnvelope, "TSPDEnvelope", Envelope)                                \
  X(77, Smoother, "TSPSmoother", Smoother)                                  \
  X(78, Slide, "TSPSlide", Smoother)                                        \
  X(79, PitchToFrequency, "TSPPitchToFrequency", Utility)                   \
  X(80, FrequencyToPitch, "TSPFrequencyToPitch", Utility)                   \
  X(81, Clipper, "TSPClipper", Utility)                                     \
  X(82, Quantize, "TSPQuantize", Utility)                                   \
  X(84, Relay1, "TSPRelay1", Utility)                                       \
  X(85, Relay2, "TSPRelay2", Utility)                                       \
  X(86, MultiShaper1, "TSPMultiShaper1", Shaper)                            \
  X(87, DiatonicTune1, "TSPDiatonicTune1", Utility)                         \
  X(88, Distortion1, "TSPDistortion1", Shaper)                              \
  X(89, MultiSwitch, "TSPMultiSwitch", Panel)                               \
  X(90, MultiRelay, "TSPMultiRelay", Utility)                               \
  X(91, SetDelayOne, "TSPSetDelayOne", Shaper)                              \
  X(92, SineOscillator, "TSPSineOscillator", Oscillator)                    \
  X(93, WhiteNoiseOscillator, "TSPWhiteNoiseOscillator", Noise)             \
  X(94, SyncRelay, "TSPSyncRelay", Utility)                                 \
  X(95, IntegerDelay, "TSPIntegerDelay", Delay)                             \
  X(96, FractionalDelay, "TSPFractionalDelay", Delay)                       \
  X(97, Invert, "TSPInvert", Math)                                          \
  X(98, CompactWaveNumberOscillator, "TSPZarodOviillator2", Oscillator)     \
  X(99, Crossfade, "TSPCrossfade", Mixer)                                   \
  X(100, Mixer, "TSPMixer", Mixer)                                          \
  X(101, WaveGuideDelay, "TSPWaveGuideDelay", Delay)                        \
  X(102, WaveGuideDelay2, "TSPWaveGuideDelay2", Delay)                      \
  X(103, WaveGuideDelayFM1, "TSPWaveGuideDelayFM1", Delay)                  \
  X(104, WaveGuideDelayFM2, "TSPWaveGuideDelayFM2", Delay)                  \
  X(105, VoiceReduction, "TSPVoiceReduction", Voice)                        \
  X(106, SineFMOscillator1, "TSPSineFMOscillator1", Oscillator)             \
  X(107, TriangleFMOscillator1, "TSPTriangleFMOscillator1", Oscillator)     \
  X(108, Noise2Oscillator, "TSPNoise2Oscillator", Oscillator)               \
  X(109, LPFilter1, "TSPLPFilter1", Filter)                                 \
  X(110, HPFilter1, "TSPHPFilter1", Filter)                                 \
  X(111, BPFilter1, "TSPBPFilter1", Filter)                                 \
  X(112, Min, "TSPMin", Math)                                               \
  X(113, Max, "TSPMax", Math)                                               \
  X(114, Wrap, "TSPWrap", Math)                                             \
  X(115, Phase, "TSPPhase", Math)                                           \
  X(116, ParabolicSine, "TSPParabolicSine", Math)                           \
  X(117, Sine4thOrder, "TSP4ThOrderSine", Math)                             \
  X(118, Sine6thOrder, "TSP6ThOrderSine", Math)                             \
  X(119, Sine8thOrder, "TSP8ThOrderSine", Math)                             \
  X(120, FMOp, "TSPFMop", Math)                                             \
  X(121, FMOp6thOrder, "TSPFMop6ThOrder", Math)                             \
  X(122, SawAAOscillator, "TSPSawAAOscillator", Noise)                      \
  X(123, SquarePulseOscillator1, "TSPSquarePulseOsc1", Oscillator)          \
  X(124, TrianglePulseOscillator1, "TSPTrianglePulseOsc1", Oscillator)      \
  X(125, ParabolaOscillator, "TSPParabolaOscillator", Oscillator)           \
  X(126, SawOscillator, "TSPSawOscillator", Oscillator)                     \
  X(127, Add2, "TSPAdd2", Math)                                             \
  X(128, MultiMultiply, "TSPMultiMultiply", Math)                           \
  X(129, Exp, "TSPExp", Math)                                               \
  X(130, Ln, "TSPLn", Math)                                                 \
  X(131, LogN, "TSPLogN", Math)                                             \
  X(132, Frac, "TSPFrac", Math)                                             \
  X(133, CycleToRad, "TSPCycleToRad", Math)                                 \
  X(134, DegToRad, "TSPDegToRad", Math)                                     \
  X(135, GradToRad, "TSPGradToRad", Math)                                   \
  X(136, RadToCycle, "TSPRadToCycle", Math)                                 \
  X(137, RadToDeg, "TSPRadToDeg", Math)                                     \
  X(138, RadToGrad, "TSPRadToGrad", Math)                                   \
  X(139, UnDenormalize, "TSPUnDenormalize", Math)                           \
  X(140, UnDenormalize2, "TSPUnDenormalize2", Math)                         \
  X(141, Picture, "TSPPicture", Panel)                                      \
  X(142, ButterworthFilter1LP, "TSPButterworthFilter1LP", Filter)           \
  X(143, ButterworthFilter1HP, "TSPButterworthFilter1HP", Filter)           \
  X(144, ButterworthFilter2LP, "TSPButterworthFilter2LP", Filter)           \
  X(145, ButterworthFilter2HP, "TSPButterworthFilter2HP", Filter)           \
  X(146, ButterworthFilter2BP, "TSPButterworthFilter2BP", Filter)           \
  X(147, ButterworthFilter2BR, "TSPButterworthFilter2BR", Filter)           \
  X(148, SampleAndHold, "TSPSampleAndHold", Math)                           \
  X(149, VUMeter, "TSPVUMeter", Panel)                                      \
  X(150, ThreeBandEQ, "TSP3BandEQ", Equaliser)                              \
  X(151, OnePoleFilter1LP, "TSPOnePoleFilter1LP", Filter)                   \
  X(152, OnePoleFilter1HP, "TSPOnePoleFilter1HP", Filter)                   \
  X(153, OnePoleFilter1LP4, "TSPOnePoleFilter1LP4", Filter)                 \
  X(154, OnePoleFilter1BP, "TSPOnePoleFilter1BP", Filter)                   \
  X(155, OnePoleFilter1BR, "TSPOnePoleFilter1BR", Filter)                   \
  X(156, ReedTable, "TSPReedTable", Table)                                  \
  X(157, JetTable, "TSPJetTable", Table)                                    \
  X(158, AllPassFilter2, "TSPAllPassFilter2", Delay)                        \
  X(159, CombFilter2, "TSPCombFilter2", Delay)                              \
  X(160, AllPassFilter2Frac, "TSPAllPassFilter2Frac", Delay)                \
  X(161, CombFilter2Frac, "TSPCombFilter2Frac", Delay)                      \
  X(162, FMSineOp, "TSPFMSineop", Math)                                     \
  X(163, TriangleOscillator, "TSPTriangleOscillator", Oscillator)           \
  X(164, SawFMOscillator1, "TSPSawFMOscillator1", Oscillator)               \
  X(165, PulseFMOscillator1, "TSPPulseFMOscillator1", Oscillator)           \
  X(166, DBDREnvelope, "TSPDBDREnvelope", Envelope)                         \
  X(167, SampleSignal, "TSPSampleSignal", Signal)                           \
  X(168, BufferSignal, "TSPBufferSignal", Signal)                           \
  X(169, Subtract2, "TSPSubtract2", Math)                                   \
  X(170, OneSampleDelay, "TSPOneSampleDelay", Core)                         \
  X(171, LoopDelay, "TSPLoopDelay", Delay)                                  \
  X(172, FractionalLoopDelay, "TSPFractionalLoopDelay", Delay)              \
  X(173, EnvGen, "TSPEnvGen", Envelope)                                     \
  X(174, RampOscillator, "TSPRampOsc", Oscillator)

// A plain enumeration so a code compares with the stored int32 directly.
enum TModuleCode : int32_t {
#define ZARVO_MODULE_CODE_NAME(code, name, text, category) mc##name = code,
  ZARVO_MODULE_CODES(ZARVO_MODULE_CODE_NAME)
#undef ZARVO_MODULE_CODE_NAME
};

// What a module class carries as its identity.
struct TModuleIdentity {
  TModuleCode Code;
  const char* ClassName;
  TModuleCategory Category;
};

// The identity of an assigned code; a code outside the table gives class name null.
constexpr TModuleIdentity ModuleIdentity(TModuleCode code) {
  switch (code) {
#define ZARVO_MODULE_CODE_ROW(c, name, text, category) \
  case mc##name: return {mc##name, text, TModuleCategory::category};
    ZARVO_MODULE_CODES(ZARVO_MODULE_CODE_ROW)
#undef ZARVO_MODULE_CODE_ROW
  }
  return {code, nullptr, TModuleCategory::Core};
}

// True for a number the table assigns.
constexpr bool IsAssignedModuleCode(int32_t code) {
  return ModuleIdentity(static_cast<TModuleCode>(code)).ClassName != nullptr;
}

const char* ModuleCategoryName(TModuleCategory category);
