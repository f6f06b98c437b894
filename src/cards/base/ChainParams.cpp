// The chain's parameter declarations, value texts and modulation targets.
#include <cstdio>

#include "cards/base/InstrumentCardBase.h"

#include "plugin/ParamRow.h"

namespace {

// Each of these five shared texts stands in several rows, so a change here shows at every
// parameter that uses it. This one goes to the cutoffs in kFilters and to those of the XFilter
// stages, but not to the EQ's centre frequency, which has its own description.
const char* const kCutoffText = "Filter cutoff frequency in hertz, or scaled to\r1/4 samplerate, depending on filter type";
// The slots with this text hold 0 or 1. ChooseDelayBeat writes 1 together with lengths counted in
// ticks, so 1 means ticks and 0 means milliseconds. The delay and the XFilter start at 1, the
// chorus at 0.
const char* const kUnitText =
    "Determines the length unit to use. Either length in milliseconds or Length * milliseconds per tick";
// The waveform rows in kSingles and those made in the FX LFO loop all run from 0 to 127 and start
// at 30, so the phaser, the chorus and the FX LFOs offer the same choice.
const char* const kWaveText = "Selects which Waveform to generate.";
// Rows with this text are of the LfoNote kind and carry a value range of their own, -128 to 60 in
// steps of 0.1, so they can be set between the whole numbers of Min and Max.
const char* const kLfoText = "Frequency of the LFO";
const char* const kBandText = "Filter Bandwidth - for bandpass and notch filters";

// Slots with a row of their own (the regular strips, filters and stages are
// generated below).
const TParamRow kSingles[] = {
    {.Index = kSlotFxPower, .Name = "FxPower", .Description = "On/Off for all effects", .Kind = TParamKind::OnOff,
     .Min = 0, .Max = 1, .Default = 0},
    {.Index = kSlotPreShift, .Name = "FX Pre-Shift",
     .Description = "Left/Right delay amount before FX. Greater than zero is to right and less than zero to left.",
     .Kind = TParamKind::Bipolar, .Min = -2550, .Max = 2550, .Default = 0},
    {.Index = kSlotPostShift, .Name = "FX Post-Shift",
     .Description = "Left/Right delay amount after FX. Greater than zero is to right and less than zero to left.",
     .Kind = TParamKind::Bipolar, .Min = -2550, .Max = 2550, .Default = 0},
    {.Index = kSlotOrderReverb, .Name = "Reverb Index", .Description = "Order Reverb is processed. 0..6",
     .Kind = TParamKind::Number, .Min = 0, .Max = 12, .Default = 5},
    {.Index = kSlotOrderDistortion, .Name = "Distortion Index", .Description = "Order Distortion is processed. 0..6",
     .Kind = TParamKind::Number, .Min = 0, .Max = 12, .Default = 0},
    {.Index = kSlotOrderPhaser, .Name = "Phaser Index", .Description = "Order Phaser is processed. 0..6",
     .Kind = TParamKind::Number, .Min = 0, .Max = 12, .Default = 2},
    {.Index = kSlotOrderDelay, .Name = "Delay Index", .Description = "Order Delay is processed. 0..6",
     .Kind = TParamKind::Number, .Min = 0, .Max = 12, .Default = 4},
    {.Index = kSlotOrderChorus, .Name = "Chorus Index", .Description = "Order Chorus is processed. 0..6",
     .Kind = TParamKind::Number, .Min = 0, .Max = 12, .Default = 3},
    {.Index = kSlotOrderXFilter, .Name = "XFilter Index", .Description = "Order XFilter is processed. 0..6",
     .Kind = TParamKind::Number, .Min = 0, .Max = 12, .Default = 1},
    {.Index = kSlotOrderEq, .Name = "EQ Index", .Description = "Order EQ is processed. 0..6",
     .Kind = TParamKind::Number, .Min = 0, .Max = 12, .Default = 6},
    {.Index = kSlotPreAmp, .Name = "FX Pre-Amp", .Description = "Amplification for signal before FX.",
     .Kind = TParamKind::FaderGain, .Min = -1502, .Max = 1502, .Default = 1000},
    {.Index = kSlotPostAmp, .Name = "FX Post-Amp", .Description = "Amplification for signal after FX.",
     .Kind = TParamKind::FaderGain, .Min = -1502, .Max = 1502, .Default = 1000},
    {.Index = kSlotProcessType, .Name = "FX Process Type", .Description = "Series or parallel. 0=Series,1=Parallel",
     .Kind = TParamKind::Number, .Min = 0, .Max = 32, .Default = 0},
    {.Index = kSlotFxReset, .Name = "FX Reset", .Description = "Resets effects when greater than 0.5",
     .Kind = TParamKind::Normalised, .Min = 0, .Max = 100, .Default = 0},
    {.Index = kSlotOutputGain, .Name = "Output Gain", .Description = "Final output gain before vol/pan",
     .Kind = TParamKind::FaderGain, .Min = -1502, .Max = 1502, .Default = 1000},
    {.Index = kSlotFxInAmt, .Name = "FX In Amt", .Description = "Input amount of all effects",
     .Kind = TParamKind::FaderGain, .Min = 0, .Max = 1502, .Default = 1000},
    {.Index = kSlotModCcMode, .Name = "MIDIModCCMode",
     .Description = "MIDI ModCC Mode. eg: Mod Wheel, Breath, ChanAft etc...", .Kind = TParamKind::NoneOrDefault,
     .Min = 0, .Max = 128, .Default = 1},
    {.Index = kSlotModCcAmount, .Name = "MIDIModCCAmt", .Description = "MIDI ModCC Amt",
     .Kind = TParamKind::Thousandths, .Min = 0, .Max = 4000, .Default = 1000},
    {.Index = kSlotLimThreshold, .Name = "Limiter Threshold", .Description = "Limiter threshold",
     .Kind = TParamKind::Thousandths, .Min = 0, .Max = 8192, .Default = 750},
    {.Index = kSlotLimAmount, .Name = "Limiter Amount", .Description = "Limiter dry/wet",
     .Kind = TParamKind::Thousandths, .Min = 0, .Max = 1000, .Default = 1000},
    {.Index = kSlotLimAttack, .Name = "Limiter Attack", .Description = "Limiter attack time(ms)",
     .Kind = TParamKind::Timecents, .Min = -13160, .Max = 4000, .Default = -7657},
    {.Index = kSlotLimRelease, .Name = "Limiter Release", .Description = "Limiter release time(ms)",
     .Kind = TParamKind::Timecents, .Min = -13160, .Max = 4000, .Default = -2332},
    {.Index = kSlotLimOn, .Name = "Limiter Enabled", .Description = "Limiter on/off switch",
     .Kind = TParamKind::OnOff, .Min = 0, .Max = 1, .Default = 0},
    // reverb
    {.Index = kSlotReverbTime, .Name = "Reverb Time", .Description = "Time", .Kind = TParamKind::Normalised, .Min = 0,
     .Max = 1270, .Default = 1000},
    {.Index = kSlotReverbDamp, .Name = "Reverb Damp", .Description = "Damping of high frequencies for reverb loop.",
     .Kind = TParamKind::Normalised, .Min = 0, .Max = 1270, .Default = 800},
    {.Index = kSlotReverbPreDelay, .Name = "Reverb Delay", .Description = "A pre-delay for the reverb input signal.",
     .Kind = TParamKind::Normalised, .Min = 0, .Max = 1270, .Default = 50},
    {.Index = kSlotReverbFeedback, .Name = "Reverb Feedback", .Description = "The feedback for the reverb delay.",
     .Kind = TParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 500},
    {.Index = kSlotReverbMode, .Name = "Reverb Mode", .Description = "Type of reverb.",
     .Kind = TParamKind::ReverbMode, .Min = 0, .Max = 64, .Default = 0},
    {.Index = kSlotReverbSize, .Name = "Reverb Size", .Description = "Size", .Kind = TParamKind::Normalised, .Min = 0,
     .Max = 1270, .Default = 1000},
    {.Index = kSlotReverbDepth1, .Name = "Reverb Depth 1", .Description = "Depth of reverb",
     .Kind = TParamKind::Number, .Min = 0, .Max = 128, .Default = 8},
    {.Index = kSlotReverbDepth2, .Name = "Reverb Depth 2", .Description = "Depth of reverb",
     .Kind = TParamKind::Number, .Min = 0, .Max = 128, .Default = 4},
    // distortion
    {.Index = kSlotDistDriveL, .Name = "Dist Drv Left", .Description = "Distortion input gain",
     .Kind = TParamKind::Normalised, .Min = 0, .Max = 1000, .Default = 200},
    {.Index = kSlotDistDriveR, .Name = "Dist Drv Right", .Description = "Distortion input gain",
     .Kind = TParamKind::Normalised, .Min = 0, .Max = 1000, .Default = 200},
    {.Index = kSlotDistSurround, .Name = "DstSr", .Description = "Distortion Surround",
     .Kind = TParamKind::Normalised, .Min = 0, .Max = 1000, .Default = 100},
    {.Index = kSlotDistFlip, .Name = "DistIAdj", .Description = "Adjust", .Kind = TParamKind::OnOff, .Min = 0,
     .Max = 1, .Default = 0},
    {.Index = kSlotDistTypeL, .Name = "Dist Type Left", .Description = "Type of distortion",
     .Kind = TParamKind::DistortionType, .Min = 1, .Max = 64, .Default = 1},
    {.Index = kSlotDistTypeR, .Name = "Dist Type Right", .Description = "Type of distortion",
     .Kind = TParamKind::DistortionType, .Min = 1, .Max = 64, .Default = 1},
    {.Index = kSlotDistPreFilter, .Name = "DistPFlt", .Description = "Pre-filtering on", .Kind = TParamKind::OnOff,
     .Min = 0, .Max = 1, .Default = 0},
    {.Index = kSlotDistClipMode, .Name = "DistClpMode", .Description = "Clipping mode.", .Kind = TParamKind::Number,
     .Min = 0, .Max = 6, .Default = 0},
    {.Index = kSlotDistClipThreshold, .Name = "DistClpT", .Description = "Clip threshold for distortion.",
     .Kind = TParamKind::FaderGain, .Min = 0, .Max = 1502, .Default = 1000},
    {.Index = kSlotDistClipLevel, .Name = "DistClpL", .Description = "Clip to of distortion.",
     .Kind = TParamKind::FaderGain, .Min = -1502, .Max = 1502, .Default = 1000},
    {.Index = kSlotDistClipType, .Name = "DistClpType", .Description = "Clipping type.", .Kind = TParamKind::Number,
     .Min = 0, .Max = 15, .Default = 0},
    {.Index = kSlotDistVolTrackAmount, .Name = "DistVolTrackAmt", .Description = "Dist Vol Track",
     .Kind = TParamKind::Normalised, .Min = 0, .Max = 1000, .Default = 0},
    {.Index = kSlotDistVolTrackType, .Name = "DistVolTrackType", .Description = "Dist Vol Track Type",
     .Kind = TParamKind::AmpMode, .Min = 0, .Max = 32, .Default = 0},
    // phaser
    {.Index = kSlotPhaserPhaseL, .Name = "PhsL", .Description = "Left Phase", .Kind = TParamKind::Normalised,
     .Min = 0, .Max = 1000, .Default = 900},
    {.Index = kSlotPhaserPhaseR, .Name = "PhsR", .Description = "Right Phase", .Kind = TParamKind::Normalised,
     .Min = 0, .Max = 1000, .Default = 910},
    {.Index = kSlotPhaserDepthL, .Name = "PhsDpthL", .Description = "Left Depth", .Kind = TParamKind::Normalised,
     .Min = 0, .Max = 1000, .Default = 900},
    {.Index = kSlotPhaserDepthR, .Name = "PhsPpthR", .Description = "Right Depth", .Kind = TParamKind::Normalised,
     .Min = 0, .Max = 1000, .Default = 904},
    {.Index = kSlotPhaserFeedbackL, .Name = "PhsFBL", .Description = "Left feedback", .Kind = TParamKind::Bipolar,
     .Min = -200, .Max = 200, .Default = 95},
    {.Index = kSlotPhaserFeedbackR, .Name = "PhsFBR", .Description = "Right feedback", .Kind = TParamKind::Bipolar,
     .Min = -200, .Max = 200, .Default = 95},
    {.Index = kSlotPhaserCrossLR, .Name = "PhsLR", .Description = "Left Right", .Kind = TParamKind::Bipolar,
     .Min = -200, .Max = 200, .Default = 45},
    {.Index = kSlotPhaserCrossRL, .Name = "PhsRL", .Description = "Right Left", .Kind = TParamKind::Bipolar,
     .Min = -200, .Max = 200, .Default = 45},
    {.Index = kSlotPhaserWaveL, .Name = "PhsLWave", .Description = kWaveText, .Kind = TParamKind::Waveform, .Min = 0,
     .Max = 127, .Default = 30},
    {.Index = kSlotPhaserWaveR, .Name = "PhsRWave", .Description = kWaveText, .Kind = TParamKind::Waveform, .Min = 0,
     .Max = 127, .Default = 30},
    {.Index = kSlotPhaserLfoAmpL, .Name = "PhsModLAmp", .Description = "", .Kind = TParamKind::FaderGain,
     .Min = -1502, .Max = 1502, .Default = 1000},
    {.Index = kSlotPhaserLfoAmpR, .Name = "PhsModRAmp", .Description = "", .Kind = TParamKind::FaderGain,
     .Min = -1502, .Max = 1502, .Default = 1000},
    {.Index = kSlotPhaserLfoFreqL, .Name = "PhsModLFrq", .Description = kLfoText, .Kind = TParamKind::LfoNote,
     .Min = -128, .Max = 60, .Default = -90, .OwnValueRange = true, .ValueMin = -128.0f, .ValueMax = 60.0f,
     .Step = 0.1f},
    {.Index = kSlotPhaserLfoFreqR, .Name = "PhsModRFrq", .Description = kLfoText, .Kind = TParamKind::LfoNote,
     .Min = -128, .Max = 60, .Default = -87, .OwnValueRange = true, .ValueMin = -128.0f, .ValueMax = 60.0f,
     .Step = 0.1f},
    {.Index = kSlotPhaserStagesL, .Name = "PhsStrL", .Description = "StrengthL", .Kind = TParamKind::Number, .Min = 1,
     .Max = 100, .Default = 6},
    {.Index = kSlotPhaserStagesR, .Name = "PhsStrR", .Description = "StrengthR", .Kind = TParamKind::Number, .Min = 1,
     .Max = 100, .Default = 6},
    {.Index = kSlotPhaserShift, .Name = "PhsRShft", .Description = "Shift", .Kind = TParamKind::Hundredths,
     .Min = -2550, .Max = 2550, .Default = 0},
    // delay
    {.Index = kSlotDelayTimeUnit, .Name = "DlyTimeUnit", .Description = kUnitText, .Kind = TParamKind::LengthUnit,
     .Min = 0, .Max = 1, .Default = 1},
    {.Index = kSlotDelayLengthL, .Name = "DlyL", .Description = "Delay left length", .Kind = TParamKind::Number,
     .Min = 1, .Max = 2048, .Default = 90},
    {.Index = kSlotDelayLengthR, .Name = "DlyR", .Description = "Delay right length", .Kind = TParamKind::Number,
     .Min = 1, .Max = 2048, .Default = 90},
    {.Index = kSlotDelayCrossLR, .Name = "DlyLR", .Description = "Left to right amount", .Kind = TParamKind::Bipolar,
     .Min = -200, .Max = 200, .Default = 0},
    {.Index = kSlotDelayCrossRL, .Name = "DlyRL", .Description = "Right to left amount", .Kind = TParamKind::Bipolar,
     .Min = -200, .Max = 200, .Default = 0},
    {.Index = kSlotDelayFeedbackL, .Name = "DlyLFBK", .Description = "Left feedback", .Kind = TParamKind::Bipolar,
     .Min = -200, .Max = 200, .Default = 90},
    {.Index = kSlotDelayFeedbackR, .Name = "DlyRFBK", .Description = "Right feedback", .Kind = TParamKind::Bipolar,
     .Min = -200, .Max = 200, .Default = 90},
    // chorus
    {.Index = kSlotChorusTimeUnit, .Name = "ChrsTimeUnit", .Description = kUnitText, .Kind = TParamKind::LengthUnit,
     .Min = 0, .Max = 1, .Default = 0},
    {.Index = kSlotChorusLengthL, .Name = "ChrsLenL", .Description = "", .Kind = TParamKind::Number, .Min = 1,
     .Max = 1024, .Default = 100},
    {.Index = kSlotChorusLengthR, .Name = "ChrsLenR", .Description = "", .Kind = TParamKind::Number, .Min = 1,
     .Max = 1024, .Default = 100},
    {.Index = kSlotChorusFeedbackL, .Name = "ChrsLFB", .Description = "Feedback for left channel",
     .Kind = TParamKind::Bipolar, .Min = -200, .Max = 200, .Default = 0},
    {.Index = kSlotChorusFeedbackR, .Name = "ChrsRFB", .Description = "Feedback for right channel",
     .Kind = TParamKind::Bipolar, .Min = -200, .Max = 200, .Default = 0},
    {.Index = kSlotChorusCrossLR, .Name = "ChrsLR", .Description = "Left to right amount",
     .Kind = TParamKind::Bipolar, .Min = -200, .Max = 200, .Default = 0},
    {.Index = kSlotChorusCrossRL, .Name = "ChrsRL", .Description = "Right to left amount",
     .Kind = TParamKind::Bipolar, .Min = -200, .Max = 200, .Default = 0},
    {.Index = kSlotChorusLfo1WaveL, .Name = "ChrsMod1LWave", .Description = kWaveText, .Kind = TParamKind::Waveform,
     .Min = 0, .Max = 127, .Default = 30},
    {.Index = kSlotChorusLfo2WaveL, .Name = "ChrsMod2LWave", .Description = kWaveText, .Kind = TParamKind::Waveform,
     .Min = 0, .Max = 127, .Default = 30},
    {.Index = kSlotChorusLfo1WaveR, .Name = "ChrsMod1RWave", .Description = kWaveText, .Kind = TParamKind::Waveform,
     .Min = 0, .Max = 127, .Default = 30},
    {.Index = kSlotChorusLfo2WaveR, .Name = "ChrsMod2RWave", .Description = kWaveText, .Kind = TParamKind::Waveform,
     .Min = 0, .Max = 127, .Default = 30},
    {.Index = kSlotChorusLfo1AmpL, .Name = "ChrsMod1LAmp", .Description = "", .Kind = TParamKind::FaderGain,
     .Min = -1502, .Max = 1502, .Default = 1000},
    {.Index = kSlotChorusLfo2AmpL, .Name = "ChrsMod2LAmp", .Description = "", .Kind = TParamKind::FaderGain,
     .Min = -1502, .Max = 1502, .Default = 1000},
    {.Index = kSlotChorusLfo1AmpR, .Name = "ChrsMod1RAmp", .Description = "", .Kind = TParamKind::FaderGain,
     .Min = -1502, .Max = 1502, .Default = 1000},
    {.Index = kSlotChorusLfo2AmpR, .Name = "ChrsMod2RAmp", .Description = "", .Kind = TParamKind::FaderGain,
     .Min = -1502, .Max = 1502, .Default = 1000},
    {.Index = kSlotChorusLfo1FreqL, .Name = "ChrsMod2LFrq", .Description = kLfoText, .Kind = TParamKind::LfoNote,
     .Min = -128, .Max = 60, .Default = -14, .OwnValueRange = true, .ValueMin = -128.0f, .ValueMax = 60.0f,
     .Step = 0.1f},
    {.Index = kSlotChorusLfo2FreqL, .Name = "ChrsMod2LFrq", .Description = kLfoText, .Kind = TParamKind::LfoNote,
     .Min = -128, .Max = 60, .Default = -14, .OwnValueRange = true, .ValueMin = -128.0f, .ValueMax = 60.0f,
     .Step = 0.1f},
    {.Index = kSlotChorusLfo1FreqR, .Name = "ChrsMod1RFrq", .Description = kLfoText, .Kind = TParamKind::LfoNote,
     .Min = -128, .Max = 60, .Default = -14, .OwnValueRange = true, .ValueMin = -128.0f, .ValueMax = 60.0f,
     .Step = 0.1f},
    {.Index = kSlotChorusLfo2FreqR, .Name = "ChrsMod2RFrq", .Description = kLfoText, .Kind = TParamKind::LfoNote,
     .Min = -128, .Max = 60, .Default = -14, .OwnValueRange = true, .ValueMin = -128.0f, .ValueMax = 60.0f,
     .Step = 0.1f},
    {.Index = kSlotChorusSizeL, .Name = "ChrsSizeL", .Description = "Left size", .Kind = TParamKind::Number, .Min = 0,
     .Max = 512, .Default = 6, .Step = 0.1f},
    {.Index = kSlotChorusSizeR, .Name = "ChrsSizeR", .Description = "Right size", .Kind = TParamKind::Number,
     .Min = 0, .Max = 512, .Default = 6, .Step = 0.1f},
    // XFilter
    {.Index = kSlotXFilterCount, .Name = "XFilter Count", .Description = "Number of filters in a series. 1..4",
     .Kind = TParamKind::Number, .Min = 1, .Max = 8, .Default = 2},
    {.Index = kSlotXFilterTimeUnit, .Name = "XFilter Time Unit", .Description = kUnitText,
     .Kind = TParamKind::LengthUnit, .Min = 0, .Max = 1, .Default = 1},
    {.Index = kSlotXFilterShift, .Name = "XFilter RShift", .Description = "", .Kind = TParamKind::Number,
     .Min = -2550, .Max = 2550, .Default = 0},
    {.Index = kSlotXFilterInterpolation, .Name = "XFilterInterp", .Description = "Interpolation",
     .Kind = TParamKind::CurveMode, .Min = 0, .Max = 16, .Default = 1},
    // FX modulation switch
    {.Index = kSlotFxModOn, .Name = "FXMod On/Off", .Description = "Power switch for fx-modulation.",
     .Kind = TParamKind::OnOff, .Min = 0, .Max = 1, .Default = 0},
};

// The controls that the effects have in common, one record for each effect: slots first, then
// names, then descriptions. The rows in kStrips are filled by position, so a new field must go
// into every row at the same place, and two swapped texts would still compile. InAmt has a name
// but no description here, since DeclareParams gives all effects the same one. Chn is -1 for an
// effect without a channel mode.
struct TStrip {
  int16_t Power, Wet, Dry, Pan, Mix, InvL, InvR, Chn, InAmt;
  const char *NPower, *NWet, *NDry, *NPan, *NMix, *NInvL, *NInvR, *NChn, *NInAmt;
  const char *DPower, *DWet, *DDry, *DPan, *DMix, *DInvL, *DInvR, *DChn;
  int32_t MixDefault;
};
// Seven effects, of which only the reverb has no channel mode: its Chn is -1 and both texts for it
// are empty. DeclareParams makes nine parameters from a row and eight for the reverb, 62 in all.
// The last number is the Mix default within 0 to 200: 100 puts six effects in the middle, 200 puts
// the XFilter at the top end.
const TStrip kStrips[] = {
    {kSlotReverbOn, kSlotReverbWet, kSlotReverbDry, kSlotReverbPan, kSlotReverbMix, kSlotReverbInvL, kSlotReverbInvR,
     -1, kSlotReverbInAmt, "Reverb On", "Reverb Wet Gain", "Reverb Dry Gain", "Reverb Pan",
     "Reverb Mix", "Reverb InvL", "Reverb InvR", "", "Reverb In Amt", "Reverb Power Switch", "Reverb gain amount",
     "Reverb dry gain amount", "Pan for reverb", "Dry Wet Balance", "Invert left channel", "Invert right channel", "",
     100},
    {kSlotDistOn, kSlotDistWet, kSlotDistDry, kSlotDistPan, kSlotDistMix, kSlotDistInvL, kSlotDistInvR,
     kSlotDistChannels, kSlotDistInAmt, "Dist Power Switch", "Dist Wet Gain", "Dist Dry Gain", "Dist Pan",
     "Dist Mix", "Dist InvL", "Dist InvR", "DistChnMode", "Dist In Amt", "Distortion enabled",
     "Distortion gain amount", "Distortion gain amount", "Pan", "Dry Wet Balance", "Invert left channel",
     "Invert right channel", "Channel mode. Left uses left channel settings for right channel.", 100},
    {kSlotPhaserOn, kSlotPhaserWet, kSlotPhaserDry, kSlotPhaserPan, kSlotPhaserMix, kSlotPhaserInvL, kSlotPhaserInvR,
     kSlotPhaserChannels, kSlotPhaserInAmt, "PhsOn", "PhsWetGain", "PhsDryGain", "PhsPan", "PhsMix", "PhsInvL",
     "PhsInvR", "PhsChnMode", "Phaser In Amt", "Phaser enabled", "Phaser wet gain amount", "Phaser dry gain amount",
     "Phaser Pan", "Phaser Dry/Wet Balance", "Phaser Invert left channel", "Phaser Invert right channel",
     "Phaser channel mode. Left uses left channel settings for right channel.", 100},
    {kSlotDelayOn, kSlotDelayWet, kSlotDelayDry, kSlotDelayPan, kSlotDelayMix, kSlotDelayInvL, kSlotDelayInvR,
     kSlotDelayChannels, kSlotDelayInAmt, "DlyOn", "DlyWetGain", "DlyDryGain", "DlyPan", "DlyMix", "DlyInvL",
     "DlyInvR", "DlyChnMode", "Delay In Amt", "Delay Power switch.", "Delay gain amount", "Delay gain amount", "Pan",
     "Dry Wet Balance", "Invert left channel", "Invert right channel",
     "Delay channel mode. Left uses left channel settings for both channels.", 100},
    {kSlotChorusOn, kSlotChorusWet, kSlotChorusDry, kSlotChorusPan, kSlotChorusMix, kSlotChorusInvL, kSlotChorusInvR,
     kSlotChorusChannels, kSlotChorusInAmt, "ChrsOn", "ChrsGain", "ChrsDry", "ChrsPan", "ChrsMix", "ChrsInvL",
     "ChrsInvR", "ChrsChnMode", "Chorus In Amt", "Chorus enabled", "Chorus gain amount", "Chorus gain amount", "Pan",
     "Dry Wet Balance", "Invert left channel", "Invert right channel",
     "Channel mode for chorus. Left uses left channel settings for both channels.", 100},
    {kSlotXFilterOn, kSlotXFilterWet, kSlotXFilterDry, kSlotXFilterPan, kSlotXFilterMix, kSlotXFilterInvL,
     kSlotXFilterInvR, kSlotXFilterChannels, kSlotXFilterInAmt, "XFilter On/Off", "XFilterWetGain", "XFilterDryGain",
     "XFilterPan",
     "XFilter Wet/Dry", "XFilter InvL", "XFilter InvR", "XFltChnMode", "XFilter In Amt", "XFilter Power Switch", "",
     "", "", "", "Invert the signal. Multiplies by -1.", "Invert the signal. Multiplies by -1.",
     "XFilter channel mode. Left uses left channel settings for both channels.", 200},
    {kSlotEqOn, kSlotEqWet, kSlotEqDry, kSlotEqPan, kSlotEqMix, kSlotEqInvL, kSlotEqInvR, kSlotEqChannels,
     kSlotEqInAmt, "EQ Power Switch", "EQ Wet Gain", "EQ Dry Gain", "EQ Pan",
     "EQ Mix", "EQ InvL", "EQ InvR", "EQ Channel Mode", "EQ In Amt", "Turns EQ on or off.",
     "Gain for the wet or affected signal.", "Dry signal gain amount", "Pan", "Dry Wet Balance",
     "Invert left channel", "Invert right channel",
     "Channel mode. Either Left or Left/Right. Left uses Left channel settings for both channels.", 100},
};

// A filter as its five slots, its names and the values that differ from one filter to another. The
// ranges and defaults of cutoff, Q and bandwidth are the same for all and stand in DeclareParams.
// The rows are filled by position: after DSwitch come the default type, the highest type number
// and then the type's description.
struct TFilterRow {
  int16_t Switch, Type, Cutoff, Q, Band;
  const char *NSwitch, *NType, *NCutoff, *NQ, *NBand, *DSwitch;
  int32_t TypeDefault, TypeMax;
  const char* DType;
};
// Nine filters, each giving five parameters. The second distortion filter on either side starts
// with type 1, the other seven with type 0. The output filter accepts type numbers up to 256,
// where the others stop at 50. The XFilter's stages are not in this table, because they have a
// length in place of a switch and get their slots from XStageSlot.
const TFilterRow kFilters[] = {
    {kSlotReverbF1On, kSlotReverbF1Type, kSlotReverbF1Cutoff, kSlotReverbF1Q, kSlotReverbF1Band,
     "Reverb Filter1 Power", "Reverb Filter1 Type", "Reverb Filter1 Cutoff", "Reverb Filter1 Q",
     "Reverb Filter1 Bandwidth", "Power switch for reverb filter1.", 0, 50, "Type of filter. LP,HP etc..."},
    {kSlotReverbF2On, kSlotReverbF2Type, kSlotReverbF2Cutoff, kSlotReverbF2Q, kSlotReverbF2Band,
     "Reverb Filter2 Power", "Reverb Filter2 Type", "Reverb Filter2 Cutoff", "Reverb Filter2 Q",
     "Reverb Filter2 Bandwidth", "Power switch for second reverb filter.", 0, 50, "Filter type"},
    {kSlotDistL1On, kSlotDistL1Type, kSlotDistL1Cutoff, kSlotDistL1Q, kSlotDistL1Band, "DstLF1On", "DstLF1Typ",
     "DstLF1Cutoff", "DstLF1Q", "DstLF1Band",
     "Power switch for first left channel filter.", 0, 50, "Filter type"},
    {kSlotDistL2On, kSlotDistL2Type, kSlotDistL2Cutoff, kSlotDistL2Q, kSlotDistL2Band, "DstLF2On", "DstLF2Typ",
     "DstLF2Cutoff", "DstLF2B", "DstLF2Q",
     "Power switch for second left channel filter.", 1, 50, "Filter type"},
    {kSlotDistR1On, kSlotDistR1Type, kSlotDistR1Cutoff, kSlotDistR1Q, kSlotDistR1Band, "DstRF1On", "DstRF1Typ",
     "DstRF1Cutoff", "DstRF1Q", "DstRF1Band",
     "Power switch for first right channel filter.", 0, 50, "Filter type"},
    {kSlotDistR2On, kSlotDistR2Type, kSlotDistR2Cutoff, kSlotDistR2Q, kSlotDistR2Band, "DstRF2On", "DstRF2Typ",
     "DstRF2C", "DstRF2Q", "DstRF2B",
     "Power switch for second rght channel filter.", 1, 50, "Filter type"},
    {kSlotDelayFilterLOn, kSlotDelayFilterLType, kSlotDelayFilterLCutoff, kSlotDelayFilterLQ, kSlotDelayFilterLBand,
     "DlyLFlt", "DlyFltLTyp", "DlyFltLCutoff", "DlyFltLQ", "DlyFltLBand",
     "Left channel filter enabled", 0, 50, "Filter type"},
    {kSlotDelayFilterROn, kSlotDelayFilterRType, kSlotDelayFilterRCutoff, kSlotDelayFilterRQ, kSlotDelayFilterRBand,
     "DlyRFlt", "DlyFltRTyp", "DlyFltRCutoff", "DlyFltRQ", "DlyFltRBand",
     "Right channel filter enabled", 0, 50, "Filter type"},
    {kSlotOutFilterOn, kSlotOutFilterType, kSlotOutFilterCutoff, kSlotOutFilterQ, kSlotOutFilterBand, "Out Filter On",
     "Out Filter Type", "Out Filter Cutoff", "Out Filter Q",
     "Out Filter Bandwidth", "Output filter enabled.", 0, 256, "Type of filter. LP,HP etc..."},
};

// The row is side * kXStagesPerSide + stage, with the four left stages before the four right ones;
// the columns are length, type, cutoff, Q and bandwidth. The third right stage is side 1 and stage
// 2, so row 1 * 4 + 2 = 6, the "XFltR3" names. The formula fits this table only while a side has
// four stages.
const char* const kXStageNames[8][5] = {
    {"XFltL1Len", "XFltL1Type", "XFltL1Cutoff", "XFltL1Q", "XFltL1B"},
    {"XFltL2Len", "XFltL2Type", "XFltL2Cutoff", "XFltL2Q", "XFltL2B"},
    {"XFltL3Len", "XFltL3Type", "XFltL3Cutoff", "XFltL3Q", "XFltL3Band"},
    {"XFltL4Len", "XFltL4Type", "XFltL4Cutoff", "XFltL4Q", "XFltL4Band"},
    {"XFltR1Len", "XFltR1Type", "XFltR1Cutoff", "XFltR1Q", "XFltR1Band"},
    {"XFltR2Len", "XFltR2Type", "XFltR2Cutoff", "XFltR2Q", "XFltR2Band"},
    {"XFltR3Len", "XFltR3Type", "XFltR3Cutoff", "XFltR3Q", "XFltR3Band"},
    {"XFltR4Len", "XFltR4Type", "XFltR4Cutoff", "XFltR4Q", "XFltR4Band"},
};

// Row 0 is the left side, row 1 the right. The columns follow the slots that DeclareParams counts
// from each side's Low slot: +0 low, +1 mid, +2 high, +3 frequency, +4 power. Column and slot
// offset are the same number, so neither can be reordered alone.
const char* const kEqNames[2][5] = {
    {"EQ Left-Low", "EQ Left-Mid", "EQ Left-High", "EQ Left-Frequency", "EQ Left-Power"},
    {"EQ Right-Low", "EQ Right-Mid", "EQ Right-High", "EQ Right-Frequency", "EQ Right-Power"},
};

// Where each chain control sits: slot, page, control kind, caption, top, left, field, text options.
// Moved from the stored table so no caption is cut at its page's edge or
// covers a page's title or another control: the "Order" captions stand right
// of their boxes, "FX Out Enabled" and "FX Mod On" right of their page's
// title, "Pre-Gain" and the FX LFO's first column further in, its columns a
// field's width apart, the limiter's switch inside its page.
const TChainPlacement kPlacements[] = {
    {kSlotFxPower, kChainPageFxOut, 22, "FX Out Enabled", 4, 60, 0, 36},
    {kSlotPreShift, kChainPageFxOut, 1, "Pre-Shift", 44, 148, 2, 0},
    {kSlotPostShift, kChainPageFxOut, 1, "Post-Shift", 44, 210, 2, 0},
    {kSlotOrderReverb, kChainPageReverb, 25, "Order", 110, 2, 1, 36},
    {kSlotOrderDistortion, kChainPageDistortion, 25, "Order", 110, 2, 1, 36},
    {kSlotOrderPhaser, kChainPagePhaser, 25, "Order", 110, 2, 1, 36},
    {kSlotOrderDelay, kChainPageDelay, 25, "Order", 110, 2, 1, 36},
    {kSlotOrderChorus, kChainPageChorus, 25, "Order", 110, 2, 1, 36},
    {kSlotOrderXFilter, kChainPageXFilter, 25, "Order", 110, 2, 1, 36},
    {kSlotOrderEq, kChainPageEq, 25, "Order", 110, 2, 1, 36},
    {kSlotPreAmp, kChainPageFxOut, 1, "Pre-Gain", 44, 20, 2, 0},
    {kSlotPostAmp, kChainPageFxOut, 1, "Post-Gain", 44, 78, 2, 0},
    {kSlotReverbOn, kChainPageReverb, 22, "", 2, 76, 0, 0},
    {kSlotReverbTime, kChainPageReverb, 1, "Time", 48, 90, 2, 0},
    {kSlotReverbDamp, kChainPageReverb, 1, "Damp", 48, 258, 2, 0},
    {kSlotReverbPreDelay, kChainPageReverb, 1, "Dly", 48, 146, 2, 0},
    {kSlotReverbFeedback, kChainPageReverb, 1, "FBK", 48, 314, 2, 0},
    {kSlotReverbMode, kChainPageReverb, 25, "Type", 2, 132, 1, 34},
    {kSlotReverbSize, kChainPageReverb, 1, "Size", 48, 202, 2, 0},
    {kSlotReverbWet, kChainPageReverb, 23, "Wet", 2, 312, 1, 34},
    {kSlotReverbPan, kChainPageReverb, 23, "Pan", 2, 492, 1, 34},
    {kSlotReverbMix, kChainPageReverb, 23, "Mix", 2, 222, 1, 34},
    {kSlotReverbInvL, kChainPageReverb, 25, "InvL", 2, 672, 1, 34},
    {kSlotReverbInvR, kChainPageReverb, 25, "InvR", 2, 582, 1, 34},
    {kSlotReverbF1On, kChainPageReverb, 25, "FLT1", 36, 396, 1, 0},
    {kSlotReverbF1Type, kChainPageReverb, 25, "", 54, 396, 1, 36},
    {kSlotReverbF1Cutoff, kChainPageReverb, 23, "C", 72, 396, 1, 36},
    {kSlotReverbF1Q, kChainPageReverb, 23, "Q", 90, 396, 1, 36},
    {kSlotReverbF1Band, kChainPageReverb, 23, "B", 108, 396, 1, 36},
    {kSlotReverbF2On, kChainPageReverb, 25, "FLT2", 36, 476, 1, 0},
    {kSlotReverbF2Type, kChainPageReverb, 25, "", 54, 476, 1, 36},
    {kSlotReverbF2Cutoff, kChainPageReverb, 23, "C", 72, 476, 1, 36},
    {kSlotReverbF2Q, kChainPageReverb, 23, "Q", 90, 476, 1, 36},
    {kSlotReverbF2Band, kChainPageReverb, 23, "B", 108, 476, 1, 36},
    {kSlotReverbDry, kChainPageReverb, 23, "Dry", 2, 402, 1, 34},
    {kSlotDistOn, kChainPageDistortion, 22, "", 2, 76, 0, 0},
    {kSlotDistWet, kChainPageDistortion, 23, "Wet", 2, 222, 1, 34},
    {kSlotDistPan, kChainPageDistortion, 23, "Pan", 2, 402, 1, 34},
    {kSlotDistMix, kChainPageDistortion, 23, "Mix", 2, 132, 1, 34},
    {kSlotDistInvL, kChainPageDistortion, 25, "InvL", 2, 492, 1, 34},
    {kSlotDistInvR, kChainPageDistortion, 25, "InvR", 2, 582, 1, 34},
    {kSlotDistDriveL, kChainPageDistortion, 1, "PreAmpL", 59, 122, 2, 0},
    {kSlotDistDriveR, kChainPageDistortion, 1, "PreAmpR", 59, 178, 2, 0},
    {kSlotDistL1On, kChainPageDistortion, 25, "Flt1-L", 36, 414, 1, 0},
    {kSlotDistL1Type, kChainPageDistortion, 25, "", 54, 414, 1, 36},
    {kSlotDistL1Cutoff, kChainPageDistortion, 23, "C", 72, 414, 1, 36},
    {kSlotDistL1Q, kChainPageDistortion, 23, "Q", 90, 414, 1, 36},
    {kSlotDistL1Band, kChainPageDistortion, 23, "B", 108, 414, 1, 36},
    {kSlotDistL2On, kChainPageDistortion, 25, "Flt2-L", 36, 494, 1, 0},
    {kSlotDistL2Type, kChainPageDistortion, 25, "", 54, 494, 1, 36},
    {kSlotDistL2Cutoff, kChainPageDistortion, 23, "C", 72, 494, 1, 36},
    {kSlotDistL2Q, kChainPageDistortion, 23, "Q", 90, 494, 1, 36},
    {kSlotDistL2Band, kChainPageDistortion, 23, "B", 108, 494, 1, 36},
    {kSlotDistR1On, kChainPageDistortion, 25, "Flt1-R", 36, 574, 1, 0},
    {kSlotDistR1Type, kChainPageDistortion, 25, "", 54, 574, 1, 36},
    {kSlotDistR1Cutoff, kChainPageDistortion, 23, "C", 72, 574, 1, 36},
    {kSlotDistR1Q, kChainPageDistortion, 23, "Q", 90, 574, 1, 36},
    {kSlotDistR1Band, kChainPageDistortion, 23, "B", 108, 574, 1, 36},
    {kSlotDistR2On, kChainPageDistortion, 25, "Flt2-R", 36, 654, 1, 0},
    {kSlotDistR2Type, kChainPageDistortion, 25, "", 54, 654, 1, 36},
    {kSlotDistR2Cutoff, kChainPageDistortion, 23, "C", 72, 654, 1, 36},
    {kSlotDistR2Q, kChainPageDistortion, 23, "Q", 90, 654, 1, 36},
    {kSlotDistR2Band, kChainPageDistortion, 23, "B", 108, 654, 1, 36},
    {kSlotDistSurround, kChainPageDistortion, 1, "Srnd", 59, 346, 2, 0},
    {kSlotDistFlip, kChainPageDistortion, 25, "Flip", 58, 2, 1, 36},
    {kSlotDistTypeL, kChainPageDistortion, 25, "TypeL", 22, 2, 1, 36},
    {kSlotDistTypeR, kChainPageDistortion, 25, "TypeR", 40, 2, 1, 36},
    {kSlotDistPreFilter, kChainPageDistortion, 25, "Pre-Flt", 76, 2, 1, 36},
    {kSlotDistClipMode, kChainPageDistortion, 25, "Clip Mode", 24, 160, 1, 36},
    {kSlotDistClipThreshold, kChainPageDistortion, 1, "Clip", 59, 234, 2, 0},
    {kSlotDistClipLevel, kChainPageDistortion, 1, "ClipTo", 59, 290, 2, 0},
    {kSlotDistClipType, kChainPageDistortion, 25, "Clip Type", 24, 280, 1, 36},
    {kSlotDistChannels, kChainPageDistortion, 25, "Chn", 2, 672, 1, 34},
    {kSlotDistDry, kChainPageDistortion, 23, "Dry", 2, 312, 1, 34},
    {kSlotPhaserOn, kChainPagePhaser, 22, "", 2, 76, 0, 0},
    {kSlotPhaserWet, kChainPagePhaser, 23, "Wet", 2, 222, 1, 34},
    {kSlotPhaserPan, kChainPagePhaser, 23, "Pan", 2, 402, 1, 34},
    {kSlotPhaserMix, kChainPagePhaser, 23, "Mix", 2, 132, 1, 34},
    {kSlotPhaserInvL, kChainPagePhaser, 25, "InvL", 2, 492, 1, 34},
    {kSlotPhaserInvR, kChainPagePhaser, 25, "InvR", 2, 582, 1, 34},
    {kSlotPhaserPhaseL, kChainPagePhaser, 1, "PhsL", 54, 198, 1, 0},
    {kSlotPhaserPhaseR, kChainPagePhaser, 1, "PhsR", 54, 510, 1, 0},
    {kSlotPhaserDepthL, kChainPagePhaser, 1, "DpthL", 54, 237, 1, 0},
    {kSlotPhaserDepthR, kChainPagePhaser, 1, "DpthR", 54, 549, 1, 0},
    {kSlotPhaserFeedbackL, kChainPagePhaser, 1, "FBL", 54, 276, 1, 0},
    {kSlotPhaserFeedbackR, kChainPagePhaser, 1, "FBR", 54, 588, 1, 0},
    {kSlotPhaserCrossLR, kChainPagePhaser, 1, "LR", 54, 315, 1, 0},
    {kSlotPhaserCrossRL, kChainPagePhaser, 1, "RL", 54, 627, 1, 0},
    {kSlotPhaserWaveL, kChainPagePhaser, 25, "WaveL", 34, 4, 1, 36},
    {kSlotPhaserWaveR, kChainPagePhaser, 25, "WaveR", 52, 4, 1, 36},
    {kSlotPhaserLfoAmpL, kChainPagePhaser, 1, "AmpL", 54, 159, 1, 0},
    {kSlotPhaserLfoAmpR, kChainPagePhaser, 1, "AmpR", 54, 471, 1, 0},
    {kSlotPhaserLfoFreqL, kChainPagePhaser, 1, "FrqL", 54, 120, 1, 0},
    {kSlotPhaserLfoFreqR, kChainPagePhaser, 1, "FrqR", 54, 432, 1, 0},
    {kSlotPhaserStagesL, kChainPagePhaser, 1, "StrL", 54, 354, 1, 0},
    {kSlotPhaserStagesR, kChainPagePhaser, 1, "StrR", 54, 666, 1, 0},
    {kSlotPhaserShift, kChainPagePhaser, 23, "Shift", 110, 120, 1, 34},
    {kSlotPhaserChannels, kChainPagePhaser, 25, "Chn", 2, 672, 1, 34},
    {kSlotPhaserDry, kChainPagePhaser, 23, "Dry", 2, 312, 1, 34},
    {kSlotDelayOn, kChainPageDelay, 22, "", 2, 76, 0, 0},
    {kSlotDelayTimeUnit, kChainPageDelay, 25, "Unit", 2, 132, 1, 34},
    {kSlotDelayMix, kChainPageDelay, 23, "Mix", 2, 222, 1, 34},
    {kSlotDelayWet, kChainPageDelay, 23, "Wet", 2, 312, 1, 34},
    {kSlotDelayLengthL, kChainPageDelay, 23, "LenL", 25, 132, 1, 34},
    {kSlotDelayLengthR, kChainPageDelay, 23, "LenR", 25, 222, 1, 34},
    {kSlotDelayInvR, kChainPageDelay, 25, "InvR", 2, 582, 1, 34},
    {kSlotDelayInvL, kChainPageDelay, 25, "InvL", 2, 492, 1, 34},
    {kSlotDelayCrossLR, kChainPageDelay, 1, "LR", 66, 276, 1, 0},
    {kSlotDelayCrossRL, kChainPageDelay, 1, "RL", 66, 511, 1, 0},
    {kSlotDelayFeedbackL, kChainPageDelay, 1, "Fbk-L", 66, 237, 1, 0},
    {kSlotDelayFeedbackR, kChainPageDelay, 1, "Fbk-R", 66, 472, 1, 0},
    {kSlotDelayFilterLOn, kChainPageDelay, 25, "Flt L", 26, 2, 1, 36},
    {kSlotDelayFilterLCutoff, kChainPageDelay, 1, "Frq-L", 66, 120, 1, 0},
    {kSlotDelayFilterLQ, kChainPageDelay, 1, "Q-L", 66, 159, 1, 0},
    {kSlotDelayFilterLBand, kChainPageDelay, 1, "B-L", 66, 198, 1, 0},
    {kSlotDelayFilterROn, kChainPageDelay, 25, "Flt R", 62, 2, 1, 36},
    {kSlotDelayFilterRCutoff, kChainPageDelay, 1, "Frq-R", 66, 355, 1, 0},
    {kSlotDelayFilterRQ, kChainPageDelay, 1, "Q-R", 66, 394, 1, 0},
    {kSlotDelayFilterRBand, kChainPageDelay, 1, "B-R", 66, 433, 1, 0},
    {kSlotDelayFilterLType, kChainPageDelay, 25, "Type", 44, 2, 1, 36},
    {kSlotDelayFilterRType, kChainPageDelay, 25, "Type", 80, 2, 1, 36},
    {kSlotDelayPan, kChainPageDelay, 23, "Pan", 25, 312, 1, 34},
    {kSlotDelayChannels, kChainPageDelay, 25, "Chn", 2, 672, 1, 34},
    {kSlotDelayDry, kChainPageDelay, 23, "Dry", 2, 402, 1, 34},
    {kSlotChorusOn, kChainPageChorus, 22, "", 2, 76, 0, 0},
    {kSlotChorusWet, kChainPageChorus, 23, "Wet", 2, 222, 1, 34},
    {kSlotChorusPan, kChainPageChorus, 23, "Pan", 2, 402, 1, 34},
    {kSlotChorusMix, kChainPageChorus, 23, "Mix", 2, 132, 1, 34},
    {kSlotChorusInvL, kChainPageChorus, 25, "InvL", 2, 492, 1, 34},
    {kSlotChorusInvR, kChainPageChorus, 25, "InvR", 2, 582, 1, 34},
    {kSlotChorusTimeUnit, kChainPageChorus, 25, "Unit", 119, 320, 1, 34},
    {kSlotChorusLengthL, kChainPageChorus, 1, "LenL", 34, 122, 1, 0},
    {kSlotChorusLengthR, kChainPageChorus, 1, "LenR", 96, 122, 1, 0},
    {kSlotChorusFeedbackL, kChainPageChorus, 1, "FBL", 34, 161, 1, 0},
    {kSlotChorusFeedbackR, kChainPageChorus, 1, "FBR", 96, 161, 1, 0},
    {kSlotChorusCrossLR, kChainPageChorus, 1, "LR", 34, 200, 1, 0},
    {kSlotChorusCrossRL, kChainPageChorus, 1, "RL", 96, 200, 1, 0},
    {kSlotChorusLfo1WaveL, kChainPageChorus, 25, "M1LWave", 25, 56, 1, 34},
    {kSlotChorusLfo2WaveL, kChainPageChorus, 25, "M2LWave", 43, 56, 1, 34},
    {kSlotChorusLfo1WaveR, kChainPageChorus, 25, "M1RWave", 61, 56, 1, 34},
    {kSlotChorusLfo2WaveR, kChainPageChorus, 25, "M2RWave", 79, 56, 1, 34},
    {kSlotChorusLfo1AmpL, kChainPageChorus, 1, "M1LAmp", 49, 346, 2, 0},
    {kSlotChorusLfo2AmpL, kChainPageChorus, 1, "M2LAmp", 49, 458, 2, 0},
    {kSlotChorusLfo1AmpR, kChainPageChorus, 1, "M1RAmp", 49, 570, 2, 0},
    {kSlotChorusLfo2AmpR, kChainPageChorus, 1, "M2RAmp", 49, 682, 2, 0},
    {kSlotChorusLfo1FreqL, kChainPageChorus, 1, "M1LFrq", 49, 290, 2, 0},
    {kSlotChorusLfo2FreqL, kChainPageChorus, 1, "M2LFrq", 49, 402, 2, 0},
    {kSlotChorusLfo1FreqR, kChainPageChorus, 1, "M1RFrq", 49, 514, 2, 0},
    {kSlotChorusLfo2FreqR, kChainPageChorus, 1, "M2RFrq", 49, 626, 2, 0},
    {kSlotChorusSizeL, kChainPageChorus, 1, "SizeL", 34, 239, 1, 0},
    {kSlotChorusSizeR, kChainPageChorus, 1, "SizeR", 96, 239, 1, 0},
    {kSlotChorusChannels, kChainPageChorus, 25, "Chn", 2, 672, 1, 34},
    {kSlotChorusDry, kChainPageChorus, 23, "Dry", 2, 312, 1, 34},
    {kSlotXFilterOn, kChainPageXFilter, 22, "", 2, 76, 0, 0},
    {kSlotXFilterCount, kChainPageXFilter, 25, "Count", 2, 132, 1, 34},
    {kSlotXFilterTimeUnit, kChainPageXFilter, 25, "Unit", 2, 222, 1, 34},
    {kSlotXStageFirst, kChainPageXFilter, 23, "L", 54, 94, 1, 36},
    {kSlotXStageFirst + 1, kChainPageXFilter, 25, "Flt1L", 36, 94, 1, 0},
    {kSlotXStageFirst + 2, kChainPageXFilter, 23, "C", 72, 94, 1, 36},
    {kSlotXStageFirst + 3, kChainPageXFilter, 23, "Q", 90, 94, 1, 36},
    {kSlotXStageFirst + 4, kChainPageXFilter, 23, "B", 108, 94, 1, 36},
    {kSlotXStageFirst + 5, kChainPageXFilter, 23, "L", 54, 172, 1, 36},
    {kSlotXStageFirst + 6, kChainPageXFilter, 25, "Flt2L", 36, 172, 1, 0},
    {kSlotXStageFirst + 7, kChainPageXFilter, 23, "C", 72, 172, 1, 36},
    {kSlotXStageFirst + 8, kChainPageXFilter, 23, "Q", 90, 172, 1, 36},
    {kSlotXStageFirst + 9, kChainPageXFilter, 23, "B", 108, 172, 1, 36},
    {kSlotXStageFirst + 10, kChainPageXFilter, 23, "L", 54, 250, 1, 36},
    {kSlotXStageFirst + 11, kChainPageXFilter, 25, "Flt3L", 36, 250, 1, 0},
    {kSlotXStageFirst + 12, kChainPageXFilter, 23, "C", 72, 250, 1, 36},
    {kSlotXStageFirst + 13, kChainPageXFilter, 23, "Q", 90, 250, 1, 36},
    {kSlotXStageFirst + 14, kChainPageXFilter, 23, "B", 108, 250, 1, 36},
    {kSlotXStageFirst + 15, kChainPageXFilter, 23, "L", 54, 328, 1, 36},
    {kSlotXStageFirst + 16, kChainPageXFilter, 25, "Flt4L", 36, 328, 1, 0},
    {kSlotXStageFirst + 17, kChainPageXFilter, 23, "C", 72, 328, 1, 36},
    {kSlotXStageFirst + 18, kChainPageXFilter, 23, "Q", 90, 328, 1, 36},
    {kSlotXStageFirst + 19, kChainPageXFilter, 23, "B", 108, 328, 1, 36},
    {kSlotXStageFirst + 20, kChainPageXFilter, 23, "L", 54, 434, 1, 36},
    {kSlotXStageFirst + 21, kChainPageXFilter, 25, "Flt1R", 36, 434, 1, 0},
    {kSlotXStageFirst + 22, kChainPageXFilter, 23, "C", 72, 434, 1, 36},
    {kSlotXStageFirst + 23, kChainPageXFilter, 23, "Q", 90, 434, 1, 36},
    {kSlotXStageFirst + 24, kChainPageXFilter, 23, "B", 108, 434, 1, 36},
    {kSlotXStageFirst + 25, kChainPageXFilter, 23, "L", 54, 512, 1, 36},
    {kSlotXStageFirst + 26, kChainPageXFilter, 25, "Flt2R", 36, 512, 1, 0},
    {kSlotXStageFirst + 27, kChainPageXFilter, 23, "C", 72, 512, 1, 36},
    {kSlotXStageFirst + 28, kChainPageXFilter, 23, "Q", 90, 512, 1, 36},
    {kSlotXStageFirst + 29, kChainPageXFilter, 23, "B", 108, 512, 1, 36},
    {kSlotXStageFirst + 30, kChainPageXFilter, 23, "L", 54, 590, 1, 36},
    {kSlotXStageFirst + 31, kChainPageXFilter, 25, "Flt3R", 36, 590, 1, 0},
    {kSlotXStageFirst + 32, kChainPageXFilter, 23, "C", 72, 590, 1, 36},
    {kSlotXStageFirst + 33, kChainPageXFilter, 23, "Q", 90, 590, 1, 36},
    {kSlotXStageFirst + 34, kChainPageXFilter, 23, "B", 108, 590, 1, 36},
    {kSlotXStageFirst + 35, kChainPageXFilter, 23, "L", 54, 668, 1, 36},
    {kSlotXStageFirst + 36, kChainPageXFilter, 25, "Flt4R", 36, 668, 1, 0},
    {kSlotXStageFirst + 37, kChainPageXFilter, 23, "C", 72, 668, 1, 36},
    {kSlotXStageFirst + 38, kChainPageXFilter, 23, "Q", 90, 668, 1, 36},
    {kSlotXStageFirst + 39, kChainPageXFilter, 23, "B", 108, 668, 1, 36},
    {kSlotXFilterMix, kChainPageXFilter, 23, "Mix", 2, 312, 1, 34},
    {kSlotXFilterInvR, kChainPageXFilter, 25, "InvR", 72, 2, 1, 36},
    {kSlotXFilterInvL, kChainPageXFilter, 25, "InvL", 54, 2, 1, 36},
    {kSlotXFilterShift, kChainPageXFilter, 23, "Shift", 126, 124, 1, 34},
    {kSlotXFilterWet, kChainPageXFilter, 23, "Wet", 2, 402, 1, 34},
    {kSlotXFilterPan, kChainPageXFilter, 23, "Pan", 2, 582, 1, 34},
    {kSlotXFilterInterpolation, kChainPageXFilter, 25, "Interp", 36, 2, 1, 36},
    {kSlotXFilterChannels, kChainPageXFilter, 25, "Chn", 2, 672, 1, 34},
    {kSlotXFilterDry, kChainPageXFilter, 23, "Dry", 2, 492, 1, 34},
    {kSlotEqOn, kChainPageEq, 22, "", 2, 76, 0, 0},
    {kSlotEqWet, kChainPageEq, 23, "Wet", 2, 222, 1, 34},
    {kSlotEqPan, kChainPageEq, 23, "Pan", 2, 402, 1, 34},
    {kSlotEqMix, kChainPageEq, 23, "Mix", 2, 132, 1, 34},
    {kSlotEqInvL, kChainPageEq, 25, "InvL", 2, 582, 1, 34},
    {kSlotEqInvR, kChainPageEq, 25, "InvR", 2, 492, 1, 34},
    {kSlotEqLeftLow, kChainPageEq, 1, "Low-L", 46, 230, 2, 0},
    {kSlotEqLeftMid, kChainPageEq, 1, "Mid-L", 46, 286, 2, 0},
    {kSlotEqLeftHigh, kChainPageEq, 1, "Hi-L", 46, 342, 2, 0},
    {kSlotEqLeftFreq, kChainPageEq, 1, "Frq-L", 46, 118, 2, 0},
    {kSlotEqLeftPower, kChainPageEq, 1, "Powr-L", 46, 174, 2, 0},
    {kSlotEqRightLow, kChainPageEq, 1, "Low-R", 46, 542, 2, 0},
    {kSlotEqRightMid, kChainPageEq, 1, "Mid-R", 46, 598, 2, 0},
    {kSlotEqRightHigh, kChainPageEq, 1, "Hi-R", 46, 654, 2, 0},
    {kSlotEqRightFreq, kChainPageEq, 1, "Frq-R", 46, 430, 2, 0},
    {kSlotEqRightPower, kChainPageEq, 1, "Powr-R", 46, 486, 2, 0},
    {kSlotEqChannels, kChainPageEq, 25, "Chn", 2, 672, 1, 34},
    {kSlotEqDry, kChainPageEq, 23, "Dry", 2, 312, 1, 34},
    {kSlotFxModOn, kChainPageFxMod, 22, "FX Mod On", 2, 60, 0, 36},
    {kSlotFxLfoFreqFirst, kChainPageFxMod, 23, "", 52, 20, 1, 36},
    {kSlotFxLfoFreqFirst + 1, kChainPageFxMod, 23, "", 52, 83, 1, 36},
    {kSlotFxLfoFreqFirst + 2, kChainPageFxMod, 23, "", 52, 146, 1, 36},
    {kSlotFxLfoFreqFirst + 3, kChainPageFxMod, 23, "", 114, 20, 1, 36},
    {kSlotFxLfoFreqFirst + 4, kChainPageFxMod, 23, "", 114, 83, 1, 36},
    {kSlotFxLfoFreqFirst + 5, kChainPageFxMod, 23, "", 114, 146, 1, 36},
    {kSlotFxLfoAmpFirst, kChainPageFxMod, 23, "", 68, 20, 1, 36},
    {kSlotFxLfoAmpFirst + 1, kChainPageFxMod, 23, "", 68, 83, 1, 36},
    {kSlotFxLfoAmpFirst + 2, kChainPageFxMod, 23, "", 68, 146, 1, 36},
    {kSlotFxLfoAmpFirst + 3, kChainPageFxMod, 23, "", 130, 20, 1, 36},
    {kSlotFxLfoAmpFirst + 4, kChainPageFxMod, 23, "", 130, 83, 1, 36},
    {kSlotFxLfoAmpFirst + 5, kChainPageFxMod, 23, "", 130, 146, 1, 36},
    {kSlotFxLfoWaveFirst, kChainPageFxMod, 25, "FXLFO1", 36, 20, 1, 0},
    {kSlotFxLfoWaveFirst + 1, kChainPageFxMod, 25, "FXLFO2", 36, 83, 1, 0},
    {kSlotFxLfoWaveFirst + 2, kChainPageFxMod, 25, "FXLFO3", 36, 146, 1, 0},
    {kSlotFxLfoWaveFirst + 3, kChainPageFxMod, 25, "FXLFO4", 98, 20, 1, 0},
    {kSlotFxLfoWaveFirst + 4, kChainPageFxMod, 25, "FXLFO5", 98, 83, 1, 0},
    {kSlotFxLfoWaveFirst + 5, kChainPageFxMod, 25, "FXLFO6", 98, 146, 1, 0},
    {kSlotProcessType, kChainPageFxOut, 25, "FX Process Type", 4, 148, 1, 36},
    {kSlotLimThreshold, kChainPageLimiter, 1, "Max", 34, 8, 1, 0},
    {kSlotLimAmount, kChainPageLimiter, 1, "Amt", 34, 48, 1, 0},
    {kSlotLimAttack, kChainPageLimiter, 1, "Atk", 95, 8, 1, 0},
    {kSlotLimRelease, kChainPageLimiter, 1, "Rls", 95, 48, 1, 0},
    {kSlotLimOn, kChainPageLimiter, 25, "", 4, 46, 0, 36},
    {kSlotOutputGain, kChainPageFxOut, 1, "Final Gain", 44, 292, 2, 0},
    {kSlotOutFilterOn, kChainPageOutFilter, 25, "", 20, 4, 1, 0},
    {kSlotOutFilterType, kChainPageOutFilter, 25, "", 38, 4, 1, 36},
    {kSlotOutFilterCutoff, kChainPageOutFilter, 23, "C", 56, 4, 1, 36},
    {kSlotOutFilterQ, kChainPageOutFilter, 23, "Q", 74, 4, 1, 36},
    {kSlotOutFilterBand, kChainPageOutFilter, 23, "B", 92, 4, 1, 36},
    {kSlotReverbInAmt, kChainPageReverb, 23, "Input Vol", 126, 120, 1, 36},
    {kSlotDistInAmt, kChainPageDistortion, 23, "Input Vol", 126, 146, 0, 34},
    {kSlotPhaserInAmt, kChainPagePhaser, 23, "Input Vol", 110, 220, 1, 36},
    {kSlotDelayInAmt, kChainPageDelay, 23, "Input Vol", 126, 120, 1, 36},
    {kSlotChorusInAmt, kChainPageChorus, 23, "Input Vol", 119, 420, 1, 36},
    {kSlotXFilterInAmt, kChainPageXFilter, 23, "Input Vol", 126, 220, 1, 36},
    {kSlotEqInAmt, kChainPageEq, 23, "Input Vol", 126, 120, 1, 36},
    {kSlotFxInAmt, kChainPageFxOut, 23, "FX Input Amt", 4, 313, 1, 36},
    {kSlotReverbDepth1, kChainPageReverb, 25, "Depth 1", 126, 250, 1, 36},
    {kSlotReverbDepth2, kChainPageReverb, 25, "Depth 2", 126, 380, 1, 36},
    {kSlotModCcMode, kChainPageFxOut, 25, "ModCC Mode", 124, 76, 0, 34},
    {kSlotModCcAmount, kChainPageFxOut, 23, "ModCC Amt", 124, 196, 0, 34},
    {kSlotDistVolTrackAmount, kChainPageDistortion, 23, "ATrk", 126, 242, 0, 34},
    {kSlotDistVolTrackType, kChainPageDistortion, 25, "ATrk-T", 126, 338, 0, 34},
};

// A parameter that a modulation route of the effects can have as its destination: its chain slot,
// and the short name shown for it when the route's setting is displayed.
struct TTargetRow {
  int16_t Slot;
  const char* Name;
};
// RegisterShortNames adds the rows in this order, and a route's destination number counts in that
// order: with no targets added earlier, 0 is "---" and 1 is the reverb's wet gain. Inserting or
// moving a row would make numbers already stored mean other parameters, so a new row belongs at
// the end. The slot in the "---" row is a filler, which IsModTargetSlot skips.
const TTargetRow kTargets[] = {
    {kSlotFxPower, "---"}, {kSlotReverbWet, "RvbGain"}, {kSlotReverbDry, "RvbDry"}, {kSlotReverbMix, "RvbMix"},
    {kSlotReverbPan, "RvbPan"}, {kSlotReverbF1Cutoff, "RvbF1-C"}, {kSlotReverbF1Q, "RvbF1-Q"},
    {kSlotReverbF1Band, "RvbF1-B"}, {kSlotReverbF2Cutoff, "RvbF2-C"}, {kSlotReverbF2Q, "RvbF2-Q"},
    {kSlotReverbF2Band, "RvbF2-B"}, {kSlotReverbFeedback, "RvbFbk"}, {kSlotDistWet, "DstGain"},
    {kSlotDistDry, "DstDry"}, {kSlotDistPan, "DstPan"}, {kSlotDistMix, "DstMix"}, {kSlotDistDriveL, "DstPre"},
    {kSlotDistDriveR, "DstPre"}, {kSlotDistL1Cutoff, "DstLF1C"}, {kSlotDistL1Q, "DstLF1Q"},
    {kSlotDistL1Band, "DstLF1B"}, {kSlotDistL2Cutoff, "DstLF2C"}, {kSlotDistL2Q, "DstLF2Q"},
    {kSlotDistL2Band, "DstLF2B"}, {kSlotDistR1Cutoff, "DstRF1C"}, {kSlotDistR1Q, "DstRF1Q"},
    {kSlotDistR1Band, "DstRF1B"}, {kSlotDistR2Cutoff, "DstRF2C"}, {kSlotDistR2Q, "DstRF2Q"},
    {kSlotDistR2Band, "DstRF2B"}, {kSlotDistSurround, "DstSrnd"}, {kSlotDistClipThreshold, "DstClipT"},
    {kSlotDistClipLevel, "DstClipL"}, {kSlotPhaserWet, "PhsGain"}, {kSlotPhaserDry, "PhsDryGain"},
    {kSlotPhaserPan, "PhsPan"}, {kSlotPhaserMix, "PhsMix"}, {kSlotPhaserPhaseL, "PhsPhsL"},
    {kSlotPhaserPhaseR, "PhsPhsR"}, {kSlotPhaserDepthL, "PhsDpthL"}, {kSlotPhaserDepthR, "PhsDpthR"},
    {kSlotPhaserFeedbackL, "PhsFBL"}, {kSlotPhaserFeedbackR, "PhsFBR"}, {kSlotPhaserCrossLR, "PhsLR"},
    {kSlotPhaserCrossRL, "PhsRL"}, {kSlotPhaserShift, "PhsShft"}, {kSlotPhaserLfoFreqL, "PhsMLFrq"},
    {kSlotPhaserLfoAmpL, "PhsMLAmp"}, {kSlotPhaserLfoFreqR, "PhsMRFrq"}, {kSlotPhaserLfoAmpR, "PhsMRAmp"},
    {kSlotDelayWet, "DlyGain"}, {kSlotDelayDry, "DlyDry"}, {kSlotDelayPan, "DlyPan"}, {kSlotDelayMix, "DlyMix"},
    {kSlotDelayCrossLR, "DlyLR"}, {kSlotDelayCrossRL, "DlyRL"}, {kSlotDelayFeedbackL, "DlyLFBK"},
    {kSlotDelayFeedbackR, "DlyRFBK"}, {kSlotDelayFilterLBand, "DlyLFB"}, {kSlotDelayFilterLQ, "DlyLFQ"},
    {kSlotDelayFilterLCutoff, "DlyLFC"}, {kSlotDelayFilterRBand, "DlyRFB"}, {kSlotDelayFilterRQ, "DlyRFQ"},
    {kSlotDelayFilterRCutoff, "DlyRFC"}, {kSlotChorusWet, "CrsGain"}, {kSlotChorusDry, "CrsDryGain"},
    {kSlotChorusPan, "CrsPan"}, {kSlotChorusMix, "CrsMix"}, {kSlotChorusFeedbackL, "CrsFBL"},
    {kSlotChorusFeedbackR, "CrsFBR"}, {kSlotChorusCrossLR, "CrsLR"}, {kSlotChorusCrossRL, "CrsRL"},
    {kSlotChorusLfo1FreqL, "CrsLM1Frq"}, {kSlotChorusLfo1AmpL, "CrsLM1Amp"}, {kSlotChorusLfo2FreqL, "CrsLM2Frq"},
    {kSlotChorusLfo2AmpL, "CrsLM2Amp"}, {kSlotChorusLfo1FreqR, "CrsRM1Frq"}, {kSlotChorusLfo1AmpR, "CrsRM1Amp"},
    {kSlotChorusLfo2FreqR, "CrsRM2Frq"}, {kSlotChorusLfo2AmpR, "CrsRM2Amp"}, {kSlotXFilterWet, "XFltGain"},
    {kSlotXFilterDry, "XFltDry"}, {kSlotXFilterPan, "XFltPan"}, {kSlotXFilterMix, "XFltMix"},
    {kSlotXStageFirst + 4, "XFltL1B"}, {kSlotXStageFirst + 3, "XFltL1Q"}, {kSlotXStageFirst + 2, "XFltL1C"},
    {kSlotXStageFirst + 9, "XFltL2B"}, {kSlotXStageFirst + 8, "XFltL2Q"}, {kSlotXStageFirst + 7, "XFltL2C"},
    {kSlotXStageFirst + 14, "XFltL3B"}, {kSlotXStageFirst + 13, "XFltL3Q"}, {kSlotXStageFirst + 12, "XFltL3C"},
    {kSlotXStageFirst + 19, "XFltL4B"}, {kSlotXStageFirst + 18, "XFltL4Q"}, {kSlotXStageFirst + 17, "XFltL4C"},
    {kSlotXStageFirst + 24, "XFltR1B"}, {kSlotXStageFirst + 23, "XFltR1Q"}, {kSlotXStageFirst + 22, "XFltR1C"},
    {kSlotXStageFirst + 29, "XFltR2B"}, {kSlotXStageFirst + 28, "XFltR2Q"}, {kSlotXStageFirst + 27, "XFltR2C"},
    {kSlotXStageFirst + 34, "XFltR3B"}, {kSlotXStageFirst + 33, "XFltR3Q"}, {kSlotXStageFirst + 32, "XFltR3C"},
    {kSlotXStageFirst + 39, "XFltR4B"}, {kSlotXStageFirst + 38, "XFltR4Q"}, {kSlotXStageFirst + 37, "XFltR4C"},
    {kSlotEqWet, "EQ-Gain"}, {kSlotEqDry, "EQ-Dry"}, {kSlotEqPan, "EQ-Pan"}, {kSlotEqMix, "EQ-Mix"},
    {kSlotEqLeftLow, "EQL-Low"}, {kSlotEqLeftMid, "EQL-Mid"}, {kSlotEqLeftHigh, "EQL-High"},
    {kSlotEqLeftFreq, "EQL-Frq"}, {kSlotEqLeftPower, "EQL-Pow"}, {kSlotEqRightLow, "EQR-Low"},
    {kSlotEqRightMid, "EQR-Mid"}, {kSlotEqRightHigh, "EQR-High"}, {kSlotEqRightFreq, "EQR-Frq"},
    {kSlotEqRightPower, "EQR-Pow"}, {kSlotFxLfoFreqFirst, "LFO1Frq"}, {kSlotFxLfoAmpFirst, "LFO1Amp"},
    {kSlotFxLfoFreqFirst + 1, "LFO2Frq"}, {kSlotFxLfoAmpFirst + 1, "LFO2Amp"}, {kSlotFxLfoFreqFirst + 2, "LFO3Frq"},
    {kSlotFxLfoAmpFirst + 2, "LFO3Amp"}, {kSlotFxLfoFreqFirst + 3, "LFO4Frq"}, {kSlotFxLfoAmpFirst + 3, "LFO4Amp"},
    {kSlotFxLfoFreqFirst + 4, "LFO5Frq"}, {kSlotFxLfoAmpFirst + 4, "LFO5Amp"}, {kSlotFxLfoFreqFirst + 5, "LFO6Frq"},
    {kSlotFxLfoAmpFirst + 5, "LFO6Amp"},
};
// Ties the table to its declared count: a row added or removed without a change to kModTargetCount
// stops the build. RegisterShortNames reserves room by the same count.
static_assert(sizeof(kTargets) / sizeof(kTargets[0]) == kModTargetCount);

}  // namespace

// Answers from a table with one flag per slot, made from kTargets on the first call and shared by
// all cards afterwards. A slot below zero or past the last gives false. Targets that a card adds
// itself through AddModTarget do not count here, as only kTargets is read.
bool IsModTargetSlot(int32_t slot) {
  // A static inside a function is initialised once, even if two threads make the first call
  // together, so the table needs no lock.
  static const std::array<bool, kChainSlotCount> table = [] {
    std::array<bool, kChainSlotCount> t{};
    // Starts at 1 to leave out the "---" row; from 0, the effects' power switch, whose slot fills
    // that row, would count as a target. The slots index the array unchecked, so each row must
    // hold one from 0 to kChainSlotCount - 1.
    for (size_t i = 1; i < std::size(kTargets); ++i) t[static_cast<size_t>(kTargets[i].Slot)] = true;
    return t;
  }();
  // The range tests stand first, so that && stops before a bad slot reaches the array.
  return slot >= 0 && slot < kChainSlotCount && table[static_cast<size_t>(slot)];
}

// Searches kPlacements from the top and returns the first row for the slot. It gives nullptr for a
// slot without a row, such as kSlotFxReset, which is declared but not placed there, or a route,
// whose controls DeclareParams lays out by formula. The row is in static storage, so the pointer
// stays valid while the program runs and must not be freed.
const TChainPlacement* ChainPlacement(int32_t slot) {
  for (const TChainPlacement& c : kPlacements)
    if (c.Slot == slot) return &c;
  return nullptr;
}

// Adds one entry to each of three vectors that are read by the same index, so they must grow
// together. That index is the number a route holds as its destination: a new target gets the next
// one, and the earlier numbers keep their meaning.
void TInstrumentCardBase::AddModTarget(int16_t slot, const char* name) {
  TargetSlot.push_back(slot);
  TargetName.emplace_back(name);
  TargetTouched.push_back(0);
}

// Builds the way back from parameter to chain slot, which GetChainParamDisplay needs, and then
// appends the rows of kTargets. ChainSlotMap must be filled and the parameter count settled before
// the call, since both are read here. A second call would rebuild the first part but append the
// targets again; MapChainSlotsFrom avoids that with its early return.
void TInstrumentCardBase::RegisterShortNames() {
  // Every parameter starts as -1, no chain slot, and keeps it if the loop finds none. With the
  // slots mapped from parameter 20 on, entries 0 to 19 stay -1 and entry 20 becomes slot 0.
  ParamToChainSlot.assign(static_cast<size_t>(ParamCount()), -1);
  for (int s = 0; s < kChainSlotCount; ++s) {
    const int32_t p = ChainSlotMap[static_cast<size_t>(s)];
    // A slot may be unmapped or point past the parameters this card has; both are skipped, for
    // either would write outside the vector. If two slots share a parameter, the one with the
    // higher number wins.
    if (p >= 0 && p < ParamCount()) ParamToChainSlot[static_cast<size_t>(p)] = static_cast<int16_t>(s);
  }
  // Counts the targets already present as well, since a card may have added some before this call.
  TargetSlot.reserve(TargetSlot.size() + kModTargetCount);
  // Table order must be kept, because the order of adding gives each target its number.
  for (const TTargetRow& t : kTargets) AddModTarget(t.Slot, t.Name);
}

// A row whose Index is a chain slot, declared on the parameter the slot maps to.
void TInstrumentCardBase::DeclareChainRow(const TParamRow& row) {
  // Up to here Index is a chain slot; p is the parameter it maps to. The row still carries the
  // slot, so it has to go to DeclareParamRow together with the descriptor of p, and not to
  // DeclareParamRows, which the routes use with real parameter indices.
  const int32_t p = ChainParam(row.Index);
  // The volume tracking slots came late: a card that maps them onto index 0 has none.
  if ((row.Index == kSlotDistVolTrackAmount || row.Index == kSlotDistVolTrackType) && p <= 0) return;
  // A slot that this card does not map gives no valid index and is passed over silently, so a card
  // may have only part of the chain.
  if (IsParamIndex(p)) DeclareParamRow(Descriptor(p), row);
}

// Declares the base class's parameters and then, for a card with the chain, the chain's: first the
// rows, then the limiter's global flags, the placing of the controls and the modulation routes,
// last the defaults. ChainSlotMap must have been filled before, for instance by MapChainSlotsFrom,
// as every chain row is looked up through it. A card without the chain leaves after the base's
// part and does not reach LoadDefaults here.
void TInstrumentCardBase::DeclareParams() {
  TDSPPLuginX::DeclareParams();
  if (!UsesEffectChain) return;
  using K = TParamKind;
  for (const TParamRow& r : kSingles) DeclareChainRow(r);
  // Builds a row from the values that vary. The first argument is a chain slot, so the result is
  // meant for DeclareChainRow. randomisable is false unless asked for: the calls below ask for it
  // at filter types, cutoffs, Q, bandwidths and the EQ's three levels, and leave it off at
  // switches, gains and lengths.
  auto row = [](int32_t slot, K kind, int32_t min, int32_t max, int32_t def, const char* name, const char* description,
                bool randomisable = false) {
    // Fields not named here keep the defaults of TParamRow. The named ones have to follow the
    // order in which TParamRow declares them, or this does not compile.
    return TParamRow{.Index = slot, .Name = name, .Description = description, .Kind = kind, .Min = min, .Max = max,
                     .Default = def, .Randomisable = randomisable};
  };
  for (const TStrip& s : kStrips) {
    // Every effect starts switched off, as does the chain's own power switch in kSingles, so both
    // have to be turned on before an effect counts as enabled.
    DeclareChainRow(row(s.Power, K::OnOff, 0, 1, 0, s.NPower, s.DPower));
    // The wet and dry gains may go below zero, unlike the input amount at the end of the strip,
    // whose range starts at 0.
    DeclareChainRow(row(s.Wet, K::FaderGain, -1502, 1502, 1000, s.NWet, s.DWet));
    DeclareChainRow(row(s.Dry, K::FaderGain, -1502, 1502, 1000, s.NDry, s.DDry));
    // 100 is the middle of 0 to 200, so every effect starts with its pan centred.
    DeclareChainRow(row(s.Pan, K::Normalised, 0, 200, 100, s.NPan, s.DPan));
    // Mix is the one default in a strip that the table decides; the others are the same for all
    // effects and stand in these calls.
    DeclareChainRow(row(s.Mix, K::Normalised, 0, 200, s.MixDefault, s.NMix, s.DMix));
    DeclareChainRow(row(s.InvL, K::OnOff, 0, 1, 0, s.NInvL, s.DInvL));
    DeclareChainRow(row(s.InvR, K::OnOff, 0, 1, 0, s.NInvR, s.DInvR));
    // The reverb's -1 must not reach DeclareChainRow, where it would be looked up as a slot. Of
    // the eight numbers allowed, GetChainParamDisplay names 0 "LeftRight" and 1 "Left" and shows
    // the rest as blank.
    if (s.Chn >= 0) DeclareChainRow(row(s.Chn, K::Number, 0, 7, 0, s.NChn, s.DChn));
    DeclareChainRow(row(s.InAmt, K::FaderGain, 0, 1502, 1000, s.NInAmt, "Input amount of effect"));
  }
  for (const TFilterRow& f : kFilters) {
    // The switch is the one part of a filter without the randomisable mark; the four settings
    // after it all carry it.
    DeclareChainRow(row(f.Switch, K::OnOff, 0, 1, 0, f.NSwitch, f.DSwitch));
    DeclareChainRow(row(f.Type, K::FilterType, 0, f.TypeMax, f.TypeDefault, f.NType, f.DType, true));
    // All cutoffs share the stored range of 10 to 16384 with 4096 as the default, and the XFilter
    // stages below repeat the same three numbers.
    DeclareChainRow(row(f.Cutoff, K::CutoffKhz, 10, 16384, 4096, f.NCutoff, kCutoffText, true));
    // Q and bandwidth both start at the bottom of their range, which is 1 and not 0, so the stored
    // number is at no setting zero.
    DeclareChainRow(row(f.Q, K::Normalised, 1, 1000, 1, f.NQ, "Filter Resonance or Q", true));
    DeclareChainRow(row(f.Band, K::Normalised, 1, 1000, 1, f.NBand, kBandText, true));
  }
  // Two sides with kXStagesPerSide stages each and five parameters to a stage: with four stages
  // that is 2 * 4 * 5 = 40, the span that kPlacements covers from kSlotXStageFirst to
  // kSlotXStageFirst + 39. The outer loop has no braces, so the inner one is its whole body.
  for (int side = 0; side < 2; ++side)
    for (int k = 0; k < kXStagesPerSide; ++k) {
      // Points at this stage's row of five names, which the calls below use as n[0] to n[4] in the
      // order of the table's columns.
      const char* const* n = kXStageNames[side * kXStagesPerSide + k];
      // Captures side and k by reference, so the calls only have to name the part, and the
      // numbering of the stage slots stays in XStageSlot alone.
      auto slot = [&](int part) { return XStageSlot(side, k, part); };
      // The length stands where the filters of kFilters have their switch, and it is not marked
      // randomisable. Its default of 90 is also that of the delay lengths, and like the delay the
      // XFilter starts with ticks as its unit.
      DeclareChainRow(row(slot(kXStageLength), K::Number, 1, 8096, 90, n[0],
                          "Length of a filter in the loop. Expressed as ticks or ms depends on unit."));
      DeclareChainRow(row(slot(kXStageType), K::FilterType, 0, 50, 0, n[1], "Filter type", true));
      DeclareChainRow(row(slot(kXStageCutoff), K::CutoffKhz, 10, 16384, 4096, n[2], kCutoffText, true));
      // The numbers are those of the other filters' Q and bandwidth, but the kind is
      // PercentOfRange where the kFilters loop uses Normalised, so the two loops cannot share
      // these calls as they stand.
      DeclareChainRow(row(slot(kXStageQ), K::PercentOfRange, 1, 1000, 1, n[3], "Filter Resonance or Q", true));
      DeclareChainRow(row(slot(kXStageBand), K::PercentOfRange, 1, 1000, 1, n[4], kBandText, true));
    }
  for (int side = 0; side < 2; ++side) {
    // The calls count from b to b + 4, so the five slots of a side must be numbered without gaps
    // in the order low, mid, high, frequency, power. On the right side b + 3 is then the right
    // centre frequency.
    const int32_t b = side == 0 ? kSlotEqLeftLow : kSlotEqRightLow;
    // The three levels reach equally far to both sides of 0, their default, so each band starts in
    // the middle of its range.
    DeclareChainRow(row(b, K::PercentOfRange200, -1024, 1024, 0, kEqNames[side][0], "Level for low frequencies", true));
    DeclareChainRow(
        row(b + 1, K::PercentOfRange200, -1024, 1024, 0, kEqNames[side][1], "Level for middle frequencies", true));
    DeclareChainRow(
        row(b + 2, K::PercentOfRange200, -1024, 1024, 0, kEqNames[side][2], "Level for high frequencies", true));
    // Uses the same kind as the filter cutoffs but a wider range, 1 to 32767, and a default of
    // 1000. The frequency and the power below it are not marked randomisable, so of the EQ's
    // settings only the three levels are.
    DeclareChainRow(row(b + 3, K::CutoffKhz, 1, 32767, 1000, kEqNames[side][3], "Center Frequency of the equalizer"));
    // The range is that of the stages' Q and bandwidth, but the power starts at 100 and not at the
    // bottom.
    DeclareChainRow(row(b + 4, K::PercentOfRange, 1, 1000, 100, kEqNames[side][4], "EQ Power"));
  }
  // The slots are grouped by quantity and not by LFO: the frequencies, the amplitudes and the
  // waveforms each lie in a run of their own, and k is the offset in all three. For the third LFO
  // k is 2, and its names begin with "FXMod LFO3". kPlacements counts the slots in the same way.
  for (int k = 0; k < kFxLfoCount; ++k) {
    const std::string n = std::to_string(k + 1);
    // The rows take pointers from c_str(), so the strings are kept in variables that last until
    // the calls below have returned. A temporary in the call that builds f would be gone before f
    // is declared.
    const std::string freq = "FXMod LFO" + n + "Frq", amp = "FXMod LFO" + n + "Amp", wave = "FXMod LFO" + n + "Wave";
    // Kept in a variable because the row helper has no arguments for a value range or a step;
    // these are set on the copy before it is declared.
    TParamRow f = row(kSlotFxLfoFreqFirst + k, K::LfoNote, -128, 60, -14, freq.c_str(), kLfoText);
    // The range and the step are those of the phaser's and the chorus's LFO rows in kSingles, so
    // all LFO frequencies can be set in tenths from -128 to 60.
    f.OwnValueRange = true;
    f.ValueMin = -128.0f;
    f.ValueMax = 60.0f;
    f.Step = 0.1f;
    DeclareChainRow(f);
    DeclareChainRow(row(kSlotFxLfoAmpFirst + k, K::FaderGain, -1502, 1502, 1000, amp.c_str(), ""));
    DeclareChainRow(row(kSlotFxLfoWaveFirst + k, K::Waveform, 0, 127, 30, wave.c_str(), kWaveText));
  }
  // Walks from the threshold to the switch, which relies on the limiter's slots being numbered in
  // one run with those two at its ends. The flag goes straight onto the descriptor, after the rows
  // have been declared, because the limiter's rows in kSingles do not set it. Slots that the card
  // does not map are skipped.
  for (int s = kSlotLimThreshold; s <= kSlotLimOn; ++s)
    if (IsParamIndex(ChainParam(s))) Descriptor(ChainParam(s)).IsGlobal = true;
  // Works on the descriptors that the rows above have filled in. A slot that is declared but has
  // no row in kPlacements gets no control from this loop.
  for (const TChainPlacement& c : kPlacements) {
    const int32_t p = ChainParam(c.Slot);
    // The same exception as in DeclareChainRow: on a card that maps these two slots onto index 0,
    // the control would otherwise land on the card's first parameter.
    if ((c.Slot == kSlotDistVolTrackAmount || c.Slot == kSlotDistVolTrackType) && p <= 0) continue;
    // Page numbers in the table are relative to the chain's pages, and ChainPageBase shifts them
    // to where those begin on this card. The table holds top before left while PlaceControl takes
    // left first, so the two change places here.
    if (IsParamIndex(p))
      PlaceControl(Descriptor(p), c.Control, ChainPageBase + c.Page, c.Left, c.Top, c.Field, c.Caption,
                   static_cast<uint32_t>(c.Options));
  }
  // Only the first route slot is looked up; all the others are counted on from its parameter. The
  // route slots must therefore map to consecutive parameters, as MapChainSlotsFrom lays them out.
  // If the slot is not mapped, the negative index ends the loop before its first pass.
  const int32_t first = ChainParam(kSlotRouteFirst);
  for (int n = 1; n <= kRouteCount && first >= 0; ++n) {
    // n counts from 1 for the names, so the offset uses n - 1: route 1 starts at first, route 3 at
    // first + 2 * kRoutePartCount.
    const int32_t j = first + kRoutePartCount * (n - 1);
    const std::string num = std::to_string(n);
    // Kept as variables because the rows hold pointers into them, which DeclareParamRows reads
    // further down.
    const std::string src = "FXMod Src" + num, dst = "FX Mod Dst" + num, amt = "FXMod Amt" + num;
    // Index is already a parameter index here and not a slot, so these rows do not go through
    // DeclareChainRow, which would map them a second time. Source 0 shows as "---", so a new route
    // has no source. The upper limits of 12 and 256 go beyond the lists of names;
    // GetChainParamDisplay shows a number past the end of its list as empty text.
    const TParamRow rows[] = {
        {.Index = j + kRouteSource, .Name = src.c_str(), .Description = "Source modulator signal...",
         .Kind = K::ModSource, .Min = 0, .Max = 12, .Default = 0},
        {.Index = j + kRouteTarget, .Name = dst.c_str(), .Description = "Destination of source modulator.",
         .Kind = K::ModDestination, .Min = 0, .Max = 256, .Default = 0},
        {.Index = j + kRouteAmount, .Name = amt.c_str(), .Description = "Amount of modulator.",
         .Kind = K::FaderGain, .Min = -1502, .Max = 1502, .Default = 1000},
    };
    DeclareParamRows(*this, rows);
    // Two rows of eight: k % 8 picks the column, and from the ninth route on everything moves down
    // by 62. Route 10 has k = 9, so it stands in column 1 with its controls at 16 + 62 = 78, 31 +
    // 62 = 93 and 46 + 62 = 108. The layout holds 16 routes; a 17th would cover the ninth.
    const int32_t k = n - 1, left = kFxModMatrixLeft + kFxModMatrixStep * (k % 8), top = k < 8 ? 0 : 62;
    const int32_t page = ChainPageBase + kChainPageFxMod;
    // Only the first control has a caption, "M1" for route 1, which serves for the three below
    // each other. Each index is tested by itself, so the controls stop where the card's parameters
    // end.
    if (IsParamIndex(j)) PlaceControl(Descriptor(j), 25, page, left, 16 + top, 1, "M" + num, 0);
    // The offsets 1 and 2 are written out here, while the rows above use kRouteTarget and
    // kRouteAmount. They must agree, or a control would be placed on the wrong part of the route.
    if (IsParamIndex(j + 1)) PlaceControl(Descriptor(j + 1), 25, page, left, 31 + top, 1, "", 0);
    if (IsParamIndex(j + 2)) PlaceControl(Descriptor(j + 2), 23, page, left, 46 + top, 1, "", 0);
  }
  // Comes last, when the defaults of all chain rows and routes have been declared. A row declared
  // below this call would come too late for it.
  LoadDefaults();
}

// Gives the card the whole chain as one block of parameters and sets up the lists that go with it.
// Call it before DeclareParams, which leaves the chain out while UsesEffectChain is false, and
// after the parameter count is set, because RegisterShortNames sizes its table by that count. If
// the card already uses the chain, it changes nothing and returns false.
bool TInstrumentCardBase::MapChainSlotsFrom(int32_t first) {
  if (UsesEffectChain) return false;
  UsesEffectChain = true;
  // With first = 10, slot 0 goes to parameter 10 and slot 25 to parameter 35. The map holds
  // int16_t, so first + kChainSlotCount - 1 must not go above 32767.
  for (int32_t s = 0; s < kChainSlotCount; ++s) ChainSlotMap[static_cast<size_t>(s)] = static_cast<int16_t>(first + s);
  // Has to follow the loop, since it reads the finished map.
  RegisterShortNames();
  return true;
}

// Puts the chain's power switch, its gains and shifts, and the switch and order of all seven
// effects together on one panel. They are the same parameters that kPlacements puts on the chain's
// pages, not copies. panel is used as it is, without ChainPageBase, so the caller gives the final
// page number. Slots that the card does not map are left out.
void TInstrumentCardBase::PlaceChainMainControls(int32_t panel) {
  // Much like a row of kPlacements but without a page, since all rows go to the one panel. The
  // options are written in hex here: 0x24 and 0x22 are the 36 and 34 of that table.
  struct TRow {
    int16_t Slot, Kind;
    const char* Caption;
    int16_t Top, Left, Field, Options;
  };
  // Each effect's switch with its order list 30 pixels to the right; the
  // power switch, gains and shifts at the left ("Post-Gain" a knob's width
  // and caption clear of "Pre-Gain").
  static const TRow kRows[] = {
      {kSlotFxPower, 22, "FX Enabled", 2, 148, 0, 0x24}, {kSlotPreAmp, 1, "Pre-Gain", 40, 20, 2, 0},
      {kSlotPostAmp, 1, "Post-Gain", 40, 74, 2, 0}, {kSlotPreShift, 1, "Pre-Shift", 40, 128, 2, 0},
      {kSlotPostShift, 1, "Post-Shift", 40, 188, 2, 0}, {kSlotOutputGain, 1, "Out-Gain", 40, 248, 2, 0},
      {kSlotReverbOn, 22, "Reverb", 10, 365, 0, 0x22}, {kSlotOrderReverb, 25, "", 10, 395, 0, 0},
      {kSlotChorusOn, 22, "Chorus", 10, 505, 0, 0x22}, {kSlotOrderChorus, 25, "", 10, 535, 0, 0},
      {kSlotDistOn, 22, "Distortion", 35, 365, 0, 0x22}, {kSlotOrderDistortion, 25, "", 35, 395, 0, 0},
      {kSlotXFilterOn, 22, "XFilter", 35, 505, 0, 0x22}, {kSlotOrderXFilter, 25, "", 35, 535, 0, 0},
      {kSlotDelayOn, 22, "Delay", 60, 365, 0, 0x22}, {kSlotOrderDelay, 25, "", 60, 395, 0, 0},
      {kSlotPhaserOn, 22, "Phaser", 60, 505, 0, 0x22}, {kSlotOrderPhaser, 25, "", 60, 535, 0, 0},
      {kSlotEqOn, 22, "EQ", 85, 365, 0, 0x22}, {kSlotOrderEq, 25, "", 85, 395, 0, 0},
  };
  // As with kPlacements, the rows hold top before left and the call turns them round. The reverb's
  // switch is placed at left 365 and top 10, its order list at left 395 on the same line.
  for (const TRow& r : kRows)
    if (IsParamIndex(ChainParam(r.Slot)))
      PlaceControl(Descriptor(ChainParam(r.Slot)), r.Kind, panel, r.Left, r.Top, r.Field, r.Caption,
                   static_cast<uint32_t>(r.Options));
}

// Finds the text to show for a controller's value. The controller is first resolved to a parameter
// and its value; then the chain's list-like parameters are tested in turn, routes first, then the
// effect order, then single slots. Everything else goes to GetParamDisplay with the original
// arguments. A number outside its list gives an empty text and still returns true, so an empty
// text does not mean failure.
bool TInstrumentCardBase::GetChainParamDisplay(int32_t type, int32_t number, double value, std::string& text) const {
  int32_t index = -1;
  double v = 0.0;
  // A controller with no parameter behind it is not treated as an error: it shows "---" and
  // returns true. index and v are used only once the lookup has succeeded.
  if (!LookupControllerParam(type, number, value, index, v)) {
    text = "---";
    return true;
  }
  // Without the chain there are no slots to tell apart, so the general text is the answer.
  if (!UsesEffectChain) return GetParamDisplay(type, number, value, text);
  // The lists are indexed by whole numbers, so the value is rounded: 1.7 picks entry 2. In the
  // default rounding mode a half goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
  const int32_t i = static_cast<int32_t>(std::nearbyint(v));
  const int32_t kind = IsParamIndex(index) ? Descriptor(index).Kind : 0;
  // -1 marks a parameter that is no part of the chain. The test against the vector's own size
  // matters because RegisterShortNames sized it by the parameter count at the time it ran.
  const int16_t slot = index >= 0 && static_cast<size_t>(index) < ParamToChainSlot.size()
                           ? ParamToChainSlot[static_cast<size_t>(index)]
                           : int16_t{-1};
  // Sets the text from a short list by the rounded value, or to an empty one outside the list.
  // With the five clip modes, 4 gives "Post-+", while 5, which the row still allows, gives no
  // text.
  auto pick = [&](std::initializer_list<const char*> names) {
    text = i >= 0 && i < static_cast<int32_t>(names.size()) ? *(names.begin() + i) : "";
  };
  // The route slots hold sources, targets and amounts in turn, so this range alone does not say
  // which of them it is; the kind decides that in the two tests below. An amount matches neither
  // and ends up with the general text.
  const bool routing = slot >= kSlotRouteFirst && slot <= kSlotRouteLast;
  if (kind == KindNumber(TParamKind::ModDestination) && routing) {
    // The names are in the order of the AddModTarget calls, so targets that a card adds itself
    // show their names too. ModTargetCount() has to bound the index, because the parameter's own
    // range goes up to 256.
    text = i >= 0 && i < ModTargetCount() ? TargetName[static_cast<size_t>(i)] : "";
    return true;
  }
  if (kind == KindNumber(TParamKind::ModSource) && routing) {
    // The position is the stored source number: 0 is no source, 1 to 6 are the FX LFOs. The row
    // allows up to 12, and 7 to 12 show as blank.
    pick({"---", "FXLFO1", "FXLFO2", "FXLFO3", "FXLFO4", "FXLFO5", "FXLFO6"});
    return true;
  }
  // Compares parameter indices and not slots, so the order slots have to map to one ascending run
  // of parameters. The last test rules out a card that does not map the first of them, where a
  // negative lower end would let through every index up to the upper one.
  if (index >= ChainParam(kSlotOrderFirst) && index <= ChainParam(kSlotOrderLast) && ChainParam(kSlotOrderFirst) >= 0) {
    // Seven effects take the positions 0 to 6. The rows allow numbers up to 12, and those above 6
    // show as blank.
    text = i >= 0 && i <= 6 ? std::to_string(i) : "";
    return true;
  }
  // A parameter outside the chain arrives here with slot -1, matches no case and takes the default
  // branch.
  switch (slot) {
    case kSlotDistClipMode: pick({"No Clip", "Pre", "Post", "Pre-+", "Post-+"}); return true;
    case kSlotProcessType: pick({"Series", "Parallel"}); return true;
    // The list has a single entry, so only 0 has a name and the other numbers the row allows, 1 to
    // 15, show as blank.
    case kSlotDistClipType: pick({"Linear"}); return true;
    // The six effects with a channel mode share one list. The reverb is not among them, as its Chn
    // in kStrips is -1.
    case kSlotDistChannels: case kSlotPhaserChannels: case kSlotDelayChannels: case kSlotChorusChannels:
    case kSlotXFilterChannels: case kSlotEqChannels: pick({"LeftRight", "Left"}); return true;
    // Numbers are shown up to 8, which is also this row's default, although the row allows 128.
    // The second depth below works the same way with 4 as its default and last shown number.
    case kSlotReverbDepth1: text = i >= 0 && i <= 8 ? std::to_string(i) : ""; return true;
    case kSlotReverbDepth2: text = i >= 0 && i <= 4 ? std::to_string(i) : ""; return true;
    // Hands on the original type, number and value and not the rounded i, so a setting with a
    // fraction loses nothing.
    default: return GetParamDisplay(type, number, value, text);
  }
}

// Adds NRPN numbers for the listed chain parameters to the base class's mappings. The base runs
// first, so its numbers are taken before the chain asks for free ones. The order of kNrpnSlots
// decides which slot asks first, so a slot put in the middle can change the numbers of those after
// it, and with them what a controller already set up will move. A new slot therefore belongs at
// the end.
void TInstrumentCardBase::InitControllerMap(TParamCtrlMap& map) {
  TDSPPLuginX::InitControllerMap(map);
  if (!UsesEffectChain) return;
  static const int16_t kNrpnSlots[] = {
      kSlotFxPower, kSlotReverbOn, kSlotReverbWet, kSlotReverbPan, kSlotReverbMix, kSlotDistOn,
      kSlotDistWet, kSlotDistPan, kSlotDistMix, kSlotDistDry, kSlotPhaserOn, kSlotPhaserWet,
      kSlotPhaserPan, kSlotPhaserMix, kSlotPhaserLfoAmpL, kSlotPhaserLfoAmpR, kSlotPhaserLfoFreqL, kSlotPhaserLfoFreqR,
      kSlotPhaserDry, kSlotDelayOn, kSlotDelayMix, kSlotDelayWet, kSlotDelayFilterLOn, kSlotDelayFilterLCutoff,
      kSlotDelayFilterLQ, kSlotDelayFilterLBand, kSlotDelayPan, kSlotDelayDry, kSlotChorusOn, kSlotChorusWet,
      kSlotChorusPan, kSlotChorusMix, kSlotChorusDry, kSlotXFilterOn, kSlotXFilterMix, kSlotXFilterWet,
      kSlotXFilterPan, kSlotXFilterDry, kSlotEqOn, kSlotEqWet, kSlotEqPan, kSlotEqMix,
      kSlotEqLeftLow, kSlotEqLeftMid, kSlotEqLeftHigh, kSlotEqLeftFreq, kSlotEqLeftPower, kSlotEqDry,
      kSlotFxReset, kSlotOutputGain, kSlotOutFilterOn, kSlotOutFilterType, kSlotOutFilterCutoff, kSlotOutFilterQ,
      kSlotOutFilterBand, kSlotReverbInAmt, kSlotDistInAmt, kSlotPhaserInAmt, kSlotDelayInAmt, kSlotChorusInAmt,
      kSlotXFilterInAmt, kSlotEqInAmt, kSlotFxInAmt};
  // Stops the build when a slot is added or dropped, since either can shift the numbers behind it.
  // A deliberate change has to update the count as well.
  static_assert(sizeof(kNrpnSlots) / sizeof(kNrpnSlots[0]) == 63);
  for (int16_t s : kNrpnSlots) {
    const int32_t p = ChainParam(s);
    // Asked for anew on each pass, because the mapping added by the pass before has used up its
    // number.
    const int32_t number = map.NextFreeNumber(ctrlkind::kNRPN);
    // Skips a slot that the card does not map, and also one for which no NRPN number is left. The
    // loop goes on in both cases, and nothing is reported.
    if (p >= 0 && number >= 0) map.AddMapping(ctrlkind::kNRPN, kTargetParameter, p, number);
  }
}

// Sets both sides of the delay to a length counted in quarter beats of 120 ticks. Item 1 gives 30
// ticks, item 3 gives 90, the default of the length rows, and item 24 gives 720, all within their
// range of 1 to 2048. An item outside 1 to 24 is ignored, with no change and no refresh.
void TInstrumentCardBase::ChooseDelayBeat(int32_t item) {
  if (item < 1 || item > 24) return;
  {
    // The unit and both lengths change under one lock, so code that takes the same lock cannot
    // meet the new unit with the old lengths and read 500 milliseconds as 500 ticks. The inner
    // braces end the lock before the editor is told to refresh.
    TAudioLockGuard lock;
    // item * 250 is in thousandths of a beat, 0.001 turns that into beats and 120 into ticks: item
    // 6 gives 1500, then 1.5 beats, then 180 ticks. The product is worked out in float and only
    // then widened to double.
    const double ticks = static_cast<float>(item * 250) * 0.001f * 120.0f;
    // Makes the two lengths below count as ticks. On a delay set to milliseconds, 120 would
    // otherwise mean 120 ms and not one beat.
    SetParamValue(ChainParam(kSlotDelayTimeUnit), 1);
    SetParamValue(ChainParam(kSlotDelayLengthL), ticks);
    SetParamValue(ChainParam(kSlotDelayLengthR), ticks);
  }
  // Stands outside the braces, so the refresh is not asked for while the lock is held.
  PostEditorRefresh();
}
