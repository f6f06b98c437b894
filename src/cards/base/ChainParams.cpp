// The chain's parameter declarations, value texts and modulation targets.
#include <cstdio>

#include "cards/base/InstrumentCardBase.h"

namespace {

struct TSlotDecl {
  int16_t Slot;
  int16_t Kind;
  int32_t Min, Max, Default;
  uint8_t Flags;
  const char* Name;
  const char* Description;
};

const char* const kCutoffText = "Filter cutoff frequency in hertz, or scaled to\r1/4 samplerate, depending on filter type";
const char* const kUnitText =
    "Determines the length unit to use. Either length in milliseconds or Length * milliseconds per tick";
const char* const kWaveText = "Selects which Waveform to generate.";
const char* const kLfoText = "Frequency of the LFO";

// Slots with a row of their own (the regular strips, filters and stages are
// generated below).
const TSlotDecl kSingles[] = {
    {0, 11, 0, 1, 0, 0, "FxPower", "On/Off for all effects"},
    {1, 60, -2550, 2550, 0, 0, "FX Pre-Shift",
     "Left/Right delay amount before FX. Greater than zero is to right and less than zero to left."},
    {2, 60, -2550, 2550, 0, 0, "FX Post-Shift",
     "Left/Right delay amount after FX. Greater than zero is to right and less than zero to left."},
    {3, 8, 0, 12, 5, 0, "Reverb Index", "Order Reverb is processed. 0..6"},
    {4, 8, 0, 12, 0, 0, "Distortion Index", "Order Distortion is processed. 0..6"},
    {5, 8, 0, 12, 2, 0, "Phaser Index", "Order Phaser is processed. 0..6"},
    {6, 8, 0, 12, 4, 0, "Delay Index", "Order Delay is processed. 0..6"},
    {7, 8, 0, 12, 3, 0, "Chorus Index", "Order Chorus is processed. 0..6"},
    {8, 8, 0, 12, 1, 0, "XFilter Index", "Order XFilter is processed. 0..6"},
    {9, 8, 0, 12, 6, 0, "EQ Index", "Order EQ is processed. 0..6"},
    {10, 75, -1502, 1502, 1000, 0, "FX Pre-Amp", "Amplification for signal before FX."},
    {11, 75, -1502, 1502, 1000, 0, "FX Post-Amp", "Amplification for signal after FX."},
    {290, 8, 0, 32, 0, 0, "FX Process Type", "Series or parallel. 0=Series,1=Parallel"},
    {291, 59, 0, 100, 0, 0, "FX Reset", "Resets effects when greater than 0.5"},
    {297, 75, -1502, 1502, 1000, 0, "Output Gain", "Final output gain before vol/pan"},
    {310, 75, 0, 1502, 1000, 0, "FX In Amt", "Input amount of all effects"},
    {313, 89, 0, 128, 1, 0, "MIDIModCCMode", "MIDI ModCC Mode. eg: Mod Wheel, Breath, ChanAft etc..."},
    {314, 83, 0, 4000, 1000, 0, "MIDIModCCAmt", "MIDI ModCC Amt"},
    {292, 83, 0, 8192, 750, 0, "Limiter Threshold", "Limiter threshold"},
    {293, 83, 0, 1000, 1000, 0, "Limiter Amount", "Limiter dry/wet"},
    {294, 72, -13160, 4000, -7657, 0, "Limiter Attack", "Limiter attack time(ms)"},
    {295, 72, -13160, 4000, -2332, 0, "Limiter Release", "Limiter release time(ms)"},
    {296, 11, 0, 1, 0, 0, "Limiter Enabled", "Limiter on/off switch"},
    // reverb
    {13, 59, 0, 1270, 1000, 0, "Reverb Time", "Time"},
    {14, 59, 0, 1270, 800, 0, "Reverb Damp", "Damping of high frequencies for reverb loop."},
    {15, 59, 0, 1270, 50, 0, "Reverb Delay", "A pre-delay for the reverb input signal."},
    {16, 60, -1000, 1000, 500, 0, "Reverb Feedback", "The feedback for the reverb delay."},
    {17, 65, 0, 64, 0, 0, "Reverb Mode", "Type of reverb."},
    {18, 59, 0, 1270, 1000, 0, "Reverb Size", "Size"},
    {311, 8, 0, 128, 8, 0, "Reverb Depth 1", "Depth of reverb"},
    {312, 8, 0, 128, 4, 0, "Reverb Depth 2", "Depth of reverb"},
    // distortion
    {41, 59, 0, 1000, 200, 0, "Dist Drv Left", "Distortion input gain"},
    {42, 59, 0, 1000, 200, 0, "Dist Drv Right", "Distortion input gain"},
    {63, 59, 0, 1000, 100, 0, "DstSr", "Distortion Surround"},
    {64, 11, 0, 1, 0, 0, "DistIAdj", "Adjust"},
    {65, 67, 1, 64, 1, 0, "Dist Type Left", "Type of distortion"},
    {66, 67, 1, 64, 1, 0, "Dist Type Right", "Type of distortion"},
    {67, 11, 0, 1, 0, 0, "DistPFlt", "Pre-filtering on"},
    {68, 8, 0, 6, 0, 0, "DistClpMode", "Clipping mode."},
    {69, 75, 0, 1502, 1000, 0, "DistClpT", "Clip threshold for distortion."},
    {70, 75, -1502, 1502, 1000, 0, "DistClpL", "Clip to of distortion."},
    {71, 8, 0, 15, 0, 0, "DistClpType", "Clipping type."},
    {315, 59, 0, 1000, 0, 0, "DistVolTrackAmt", "Dist Vol Track"},
    {316, 123, 0, 32, 0, 0, "DistVolTrackType", "Dist Vol Track Type"},
    // phaser
    {80, 59, 0, 1000, 900, 0, "PhsL", "Left Phase"},
    {81, 59, 0, 1000, 910, 0, "PhsR", "Right Phase"},
    {82, 59, 0, 1000, 900, 0, "PhsDpthL", "Left Depth"},
    {83, 59, 0, 1000, 904, 0, "PhsPpthR", "Right Depth"},
    {84, 60, -200, 200, 95, 0, "PhsFBL", "Left feedback"},
    {85, 60, -200, 200, 95, 0, "PhsFBR", "Right feedback"},
    {86, 60, -200, 200, 45, 0, "PhsLR", "Left Right"},
    {87, 60, -200, 200, 45, 0, "PhsRL", "Right Left"},
    {88, 12, 0, 127, 30, 0, "PhsLWave", kWaveText},
    {89, 12, 0, 127, 30, 0, "PhsRWave", kWaveText},
    {90, 75, -1502, 1502, 1000, 0, "PhsModLAmp", ""},
    {91, 75, -1502, 1502, 1000, 0, "PhsModRAmp", ""},
    {92, 28, -128, 60, -90, 0, "PhsModLFrq", kLfoText},
    {93, 28, -128, 60, -87, 0, "PhsModRFrq", kLfoText},
    {94, 8, 1, 100, 6, 0, "PhsStrL", "StrengthL"},
    {95, 8, 1, 100, 6, 0, "PhsStrR", "StrengthR"},
    {96, 46, -2550, 2550, 0, 0, "PhsRShft", "Shift"},
    // delay
    {100, 16, 0, 1, 1, 0, "DlyTimeUnit", kUnitText},
    {103, 8, 1, 2048, 90, 0, "DlyL", "Delay left length"},
    {104, 8, 1, 2048, 90, 0, "DlyR", "Delay right length"},
    {107, 60, -200, 200, 0, 0, "DlyLR", "Left to right amount"},
    {108, 60, -200, 200, 0, 0, "DlyRL", "Right to left amount"},
    {109, 60, -200, 200, 90, 0, "DlyLFBK", "Left feedback"},
    {110, 60, -200, 200, 90, 0, "DlyRFBK", "Right feedback"},
    // chorus
    {130, 16, 0, 1, 0, 0, "ChrsTimeUnit", kUnitText},
    {131, 8, 1, 1024, 100, 0, "ChrsLenL", ""},
    {132, 8, 1, 1024, 100, 0, "ChrsLenR", ""},
    {133, 60, -200, 200, 0, 0, "ChrsLFB", "Feedback for left channel"},
    {134, 60, -200, 200, 0, 0, "ChrsRFB", "Feedback for right channel"},
    {135, 60, -200, 200, 0, 0, "ChrsLR", "Left to right amount"},
    {136, 60, -200, 200, 0, 0, "ChrsRL", "Right to left amount"},
    {137, 12, 0, 127, 30, 0, "ChrsMod1LWave", kWaveText},
    {138, 12, 0, 127, 30, 0, "ChrsMod2LWave", kWaveText},
    {139, 12, 0, 127, 30, 0, "ChrsMod1RWave", kWaveText},
    {140, 12, 0, 127, 30, 0, "ChrsMod2RWave", kWaveText},
    {141, 75, -1502, 1502, 1000, 0, "ChrsMod1LAmp", ""},
    {142, 75, -1502, 1502, 1000, 0, "ChrsMod2LAmp", ""},
    {143, 75, -1502, 1502, 1000, 0, "ChrsMod1RAmp", ""},
    {144, 75, -1502, 1502, 1000, 0, "ChrsMod2RAmp", ""},
    {145, 28, -128, 60, -14, 0, "ChrsMod2LFrq", kLfoText},
    {146, 28, -128, 60, -14, 0, "ChrsMod2LFrq", kLfoText},
    {147, 28, -128, 60, -14, 0, "ChrsMod1RFrq", kLfoText},
    {148, 28, -128, 60, -14, 0, "ChrsMod2RFrq", kLfoText},
    {149, 8, 0, 512, 6, 0, "ChrsSizeL", "Left size"},
    {150, 8, 0, 512, 6, 0, "ChrsSizeR", "Right size"},
    // XFilter
    {154, 8, 1, 8, 2, 0, "XFilter Count", "Number of filters in a series. 1..4"},
    {155, 16, 0, 1, 1, 0, "XFilter Time Unit", kUnitText},
    {199, 8, -2550, 2550, 0, 0, "XFilter RShift", ""},
    {202, 66, 0, 16, 1, 0, "XFilterInterp", "Interpolation"},
    // FX modulation switch
    {223, 11, 0, 1, 0, 0, "FXMod On/Off", "Power switch for fx-modulation."},
};

struct TStrip {
  int16_t Power, Wet, Dry, Pan, Mix, InvL, InvR, Chn, InAmt;
  const char *NPower, *NWet, *NDry, *NPan, *NMix, *NInvL, *NInvR, *NChn, *NInAmt;
  const char *DPower, *DWet, *DDry, *DPan, *DMix, *DInvL, *DInvR, *DChn;
  int32_t MixDefault;
};
const TStrip kStrips[] = {
    {12, 19, 34, 20, 21, 22, 23, -1, 303, "Reverb On", "Reverb Wet Gain", "Reverb Dry Gain", "Reverb Pan",
     "Reverb Mix", "Reverb InvL", "Reverb InvR", "", "Reverb In Amt", "Reverb Power Switch", "Reverb gain amount",
     "Reverb dry gain amount", "Pan for reverb", "Dry Wet Balance", "Invert left channel", "Invert right channel", "",
     100},
    {35, 36, 73, 37, 38, 39, 40, 72, 304, "Dist Power Switch", "Dist Wet Gain", "Dist Dry Gain", "Dist Pan",
     "Dist Mix", "Dist InvL", "Dist InvR", "DistChnMode", "Dist In Amt", "Distortion enabled",
     "Distortion gain amount", "Distortion gain amount", "Pan", "Dry Wet Balance", "Invert left channel",
     "Invert right channel", "Channel mode. Left uses left channel settings for right channel.", 100},
    {74, 75, 98, 76, 77, 78, 79, 97, 305, "PhsOn", "PhsWetGain", "PhsDryGain", "PhsPan", "PhsMix", "PhsInvL",
     "PhsInvR", "PhsChnMode", "Phaser In Amt", "Phaser enabled", "Phaser wet gain amount", "Phaser dry gain amount",
     "Phaser Pan", "Phaser Dry/Wet Balance", "Phaser Invert left channel", "Phaser Invert right channel",
     "Phaser channel mode. Left uses left channel settings for right channel.", 100},
    {99, 102, 123, 121, 101, 106, 105, 122, 306, "DlyOn", "DlyWetGain", "DlyDryGain", "DlyPan", "DlyMix", "DlyInvL",
     "DlyInvR", "DlyChnMode", "Delay In Amt", "Delay Power switch.", "Delay gain amount", "Delay gain amount", "Pan",
     "Dry Wet Balance", "Invert left channel", "Invert right channel",
     "Delay channel mode. Left uses left channel settings for both channels.", 100},
    {124, 125, 152, 126, 127, 128, 129, 151, 307, "ChrsOn", "ChrsGain", "ChrsDry", "ChrsPan", "ChrsMix", "ChrsInvL",
     "ChrsInvR", "ChrsChnMode", "Chorus In Amt", "Chorus enabled", "Chorus gain amount", "Chorus gain amount", "Pan",
     "Dry Wet Balance", "Invert left channel", "Invert right channel",
     "Channel mode for chorus. Left uses left channel settings for both channels.", 100},
    {153, 200, 204, 201, 196, 198, 197, 203, 308, "XFilter On/Off", "XFilterWetGain", "XFilterDryGain", "XFilterPan",
     "XFilter Wet/Dry", "XFilter InvL", "XFilter InvR", "XFltChnMode", "XFilter In Amt", "XFilter Power Switch", "",
     "", "", "", "Invert the signal. Multiplies by -1.", "Invert the signal. Multiplies by -1.",
     "XFilter channel mode. Left uses left channel settings for both channels.", 200},
    {205, 206, 222, 207, 208, 209, 210, 221, 309, "EQ Power Switch", "EQ Wet Gain", "EQ Dry Gain", "EQ Pan",
     "EQ Mix", "EQ InvL", "EQ InvR", "EQ Channel Mode", "EQ In Amt", "Turns EQ on or off.",
     "Gain for the wet or affected signal.", "Dry signal gain amount", "Pan", "Dry Wet Balance",
     "Invert left channel", "Invert right channel",
     "Channel mode. Either Left or Left/Right. Left uses Left channel settings for both channels.", 100},
};

struct TFilterRow {
  int16_t Switch, Type, Cutoff, Q, Band;
  const char *NSwitch, *NType, *NCutoff, *NQ, *NBand, *DSwitch;
  int32_t TypeDefault, TypeMax, QKind;
  const char* DType;
};
const TFilterRow kFilters[] = {
    {24, 25, 26, 27, 28, "Reverb Filter1 Power", "Reverb Filter1 Type", "Reverb Filter1 Cutoff", "Reverb Filter1 Q",
     "Reverb Filter1 Bandwidth", "Power switch for reverb filter1.", 0, 50, 59, "Type of filter. LP,HP etc..."},
    {29, 30, 31, 32, 33, "Reverb Filter2 Power", "Reverb Filter2 Type", "Reverb Filter2 Cutoff", "Reverb Filter2 Q",
     "Reverb Filter2 Bandwidth", "Power switch for second reverb filter.", 0, 50, 59, "Filter type"},
    {43, 44, 45, 46, 47, "DstLF1On", "DstLF1Typ", "DstLF1Cutoff", "DstLF1Q", "DstLF1Band",
     "Power switch for first left channel filter.", 0, 50, 59, "Filter type"},
    {48, 49, 50, 51, 52, "DstLF2On", "DstLF2Typ", "DstLF2Cutoff", "DstLF2B", "DstLF2Q",
     "Power switch for second left channel filter.", 1, 50, 59, "Filter type"},
    {53, 54, 55, 56, 57, "DstRF1On", "DstRF1Typ", "DstRF1Cutoff", "DstRF1Q", "DstRF1Band",
     "Power switch for first right channel filter.", 0, 50, 59, "Filter type"},
    {58, 59, 60, 61, 62, "DstRF2On", "DstRF2Typ", "DstRF2C", "DstRF2Q", "DstRF2B",
     "Power switch for second rght channel filter.", 1, 50, 59, "Filter type"},
    {111, 119, 112, 113, 114, "DlyLFlt", "DlyFltLTyp", "DlyFltLCutoff", "DlyFltLQ", "DlyFltLBand",
     "Left channel filter enabled", 0, 50, 59, "Filter type"},
    {115, 120, 116, 117, 118, "DlyRFlt", "DlyFltRTyp", "DlyFltRCutoff", "DlyFltRQ", "DlyFltRBand",
     "Right channel filter enabled", 0, 50, 59, "Filter type"},
    {298, 299, 300, 301, 302, "Out Filter On", "Out Filter Type", "Out Filter Cutoff", "Out Filter Q",
     "Out Filter Bandwidth", "Output filter enabled.", 0, 256, 59, "Type of filter. LP,HP etc..."},
};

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
    {0, 0, 22, "FX Out Enabled", 4, 60, 0, 36},
    {1, 0, 1, "Pre-Shift", 44, 148, 2, 0},
    {2, 0, 1, "Post-Shift", 44, 210, 2, 0},
    {3, 3, 25, "Order", 110, 2, 1, 36},
    {4, 4, 25, "Order", 110, 2, 1, 36},
    {5, 5, 25, "Order", 110, 2, 1, 36},
    {6, 6, 25, "Order", 110, 2, 1, 36},
    {7, 7, 25, "Order", 110, 2, 1, 36},
    {8, 8, 25, "Order", 110, 2, 1, 36},
    {9, 9, 25, "Order", 110, 2, 1, 36},
    {10, 0, 1, "Pre-Gain", 44, 20, 2, 0},
    {11, 0, 1, "Post-Gain", 44, 78, 2, 0},
    {12, 3, 22, "", 2, 76, 0, 0},
    {13, 3, 1, "Time", 48, 90, 2, 0},
    {14, 3, 1, "Damp", 48, 258, 2, 0},
    {15, 3, 1, "Dly", 48, 146, 2, 0},
    {16, 3, 1, "FBK", 48, 314, 2, 0},
    {17, 3, 25, "Type", 2, 132, 1, 34},
    {18, 3, 1, "Size", 48, 202, 2, 0},
    {19, 3, 23, "Wet", 2, 312, 1, 34},
    {20, 3, 23, "Pan", 2, 492, 1, 34},
    {21, 3, 23, "Mix", 2, 222, 1, 34},
    {22, 3, 25, "InvL", 2, 672, 1, 34},
    {23, 3, 25, "InvR", 2, 582, 1, 34},
    {24, 3, 25, "FLT1", 36, 396, 1, 0},
    {25, 3, 25, "", 54, 396, 1, 36},
    {26, 3, 23, "C", 72, 396, 1, 36},
    {27, 3, 23, "Q", 90, 396, 1, 36},
    {28, 3, 23, "B", 108, 396, 1, 36},
    {29, 3, 25, "FLT2", 36, 476, 1, 0},
    {30, 3, 25, "", 54, 476, 1, 36},
    {31, 3, 23, "C", 72, 476, 1, 36},
    {32, 3, 23, "Q", 90, 476, 1, 36},
    {33, 3, 23, "B", 108, 476, 1, 36},
    {34, 3, 23, "Dry", 2, 402, 1, 34},
    {35, 4, 22, "", 2, 76, 0, 0},
    {36, 4, 23, "Wet", 2, 222, 1, 34},
    {37, 4, 23, "Pan", 2, 402, 1, 34},
    {38, 4, 23, "Mix", 2, 132, 1, 34},
    {39, 4, 25, "InvL", 2, 492, 1, 34},
    {40, 4, 25, "InvR", 2, 582, 1, 34},
    {41, 4, 1, "PreAmpL", 59, 122, 2, 0},
    {42, 4, 1, "PreAmpR", 59, 178, 2, 0},
    {43, 4, 25, "Flt1-L", 36, 414, 1, 0},
    {44, 4, 25, "", 54, 414, 1, 36},
    {45, 4, 23, "C", 72, 414, 1, 36},
    {46, 4, 23, "Q", 90, 414, 1, 36},
    {47, 4, 23, "B", 108, 414, 1, 36},
    {48, 4, 25, "Flt2-L", 36, 494, 1, 0},
    {49, 4, 25, "", 54, 494, 1, 36},
    {50, 4, 23, "C", 72, 494, 1, 36},
    {51, 4, 23, "Q", 90, 494, 1, 36},
    {52, 4, 23, "B", 108, 494, 1, 36},
    {53, 4, 25, "Flt1-R", 36, 574, 1, 0},
    {54, 4, 25, "", 54, 574, 1, 36},
    {55, 4, 23, "C", 72, 574, 1, 36},
    {56, 4, 23, "Q", 90, 574, 1, 36},
    {57, 4, 23, "B", 108, 574, 1, 36},
    {58, 4, 25, "Flt2-R", 36, 654, 1, 0},
    {59, 4, 25, "", 54, 654, 1, 36},
    {60, 4, 23, "C", 72, 654, 1, 36},
    {61, 4, 23, "Q", 90, 654, 1, 36},
    {62, 4, 23, "B", 108, 654, 1, 36},
    {63, 4, 1, "Srnd", 59, 346, 2, 0},
    {64, 4, 25, "Flip", 58, 2, 1, 36},
    {65, 4, 25, "TypeL", 22, 2, 1, 36},
    {66, 4, 25, "TypeR", 40, 2, 1, 36},
    {67, 4, 25, "Pre-Flt", 76, 2, 1, 36},
    {68, 4, 25, "Clip Mode", 24, 160, 1, 36},
    {69, 4, 1, "Clip", 59, 234, 2, 0},
    {70, 4, 1, "ClipTo", 59, 290, 2, 0},
    {71, 4, 25, "Clip Type", 24, 280, 1, 36},
    {72, 4, 25, "Chn", 2, 672, 1, 34},
    {73, 4, 23, "Dry", 2, 312, 1, 34},
    {74, 5, 22, "", 2, 76, 0, 0},
    {75, 5, 23, "Wet", 2, 222, 1, 34},
    {76, 5, 23, "Pan", 2, 402, 1, 34},
    {77, 5, 23, "Mix", 2, 132, 1, 34},
    {78, 5, 25, "InvL", 2, 492, 1, 34},
    {79, 5, 25, "InvR", 2, 582, 1, 34},
    {80, 5, 1, "PhsL", 54, 198, 1, 0},
    {81, 5, 1, "PhsR", 54, 510, 1, 0},
    {82, 5, 1, "DpthL", 54, 237, 1, 0},
    {83, 5, 1, "DpthR", 54, 549, 1, 0},
    {84, 5, 1, "FBL", 54, 276, 1, 0},
    {85, 5, 1, "FBR", 54, 588, 1, 0},
    {86, 5, 1, "LR", 54, 315, 1, 0},
    {87, 5, 1, "RL", 54, 627, 1, 0},
    {88, 5, 25, "WaveL", 34, 4, 1, 36},
    {89, 5, 25, "WaveR", 52, 4, 1, 36},
    {90, 5, 1, "AmpL", 54, 159, 1, 0},
    {91, 5, 1, "AmpR", 54, 471, 1, 0},
    {92, 5, 1, "FrqL", 54, 120, 1, 0},
    {93, 5, 1, "FrqR", 54, 432, 1, 0},
    {94, 5, 1, "StrL", 54, 354, 1, 0},
    {95, 5, 1, "StrR", 54, 666, 1, 0},
    {96, 5, 23, "Shift", 110, 120, 1, 34},
    {97, 5, 25, "Chn", 2, 672, 1, 34},
    {98, 5, 23, "Dry", 2, 312, 1, 34},
    {99, 6, 22, "", 2, 76, 0, 0},
    {100, 6, 25, "Unit", 2, 132, 1, 34},
    {101, 6, 23, "Mix", 2, 222, 1, 34},
    {102, 6, 23, "Wet", 2, 312, 1, 34},
    {103, 6, 23, "LenL", 25, 132, 1, 34},
    {104, 6, 23, "LenR", 25, 222, 1, 34},
    {105, 6, 25, "InvR", 2, 582, 1, 34},
    {106, 6, 25, "InvL", 2, 492, 1, 34},
    {107, 6, 1, "LR", 66, 276, 1, 0},
    {108, 6, 1, "RL", 66, 511, 1, 0},
    {109, 6, 1, "Fbk-L", 66, 237, 1, 0},
    {110, 6, 1, "Fbk-R", 66, 472, 1, 0},
    {111, 6, 25, "Flt L", 26, 2, 1, 36},
    {112, 6, 1, "Frq-L", 66, 120, 1, 0},
    {113, 6, 1, "Q-L", 66, 159, 1, 0},
    {114, 6, 1, "B-L", 66, 198, 1, 0},
    {115, 6, 25, "Flt R", 62, 2, 1, 36},
    {116, 6, 1, "Frq-R", 66, 355, 1, 0},
    {117, 6, 1, "Q-R", 66, 394, 1, 0},
    {118, 6, 1, "B-R", 66, 433, 1, 0},
    {119, 6, 25, "Type", 44, 2, 1, 36},
    {120, 6, 25, "Type", 80, 2, 1, 36},
    {121, 6, 23, "Pan", 25, 312, 1, 34},
    {122, 6, 25, "Chn", 2, 672, 1, 34},
    {123, 6, 23, "Dry", 2, 402, 1, 34},
    {124, 7, 22, "", 2, 76, 0, 0},
    {125, 7, 23, "Wet", 2, 222, 1, 34},
    {126, 7, 23, "Pan", 2, 402, 1, 34},
    {127, 7, 23, "Mix", 2, 132, 1, 34},
    {128, 7, 25, "InvL", 2, 492, 1, 34},
    {129, 7, 25, "InvR", 2, 582, 1, 34},
    {130, 7, 25, "Unit", 119, 320, 1, 34},
    {131, 7, 1, "LenL", 34, 122, 1, 0},
    {132, 7, 1, "LenR", 96, 122, 1, 0},
    {133, 7, 1, "FBL", 34, 161, 1, 0},
    {134, 7, 1, "FBR", 96, 161, 1, 0},
    {135, 7, 1, "LR", 34, 200, 1, 0},
    {136, 7, 1, "RL", 96, 200, 1, 0},
    {137, 7, 25, "M1LWave", 25, 56, 1, 34},
    {138, 7, 25, "M2LWave", 43, 56, 1, 34},
    {139, 7, 25, "M1RWave", 61, 56, 1, 34},
    {140, 7, 25, "M2RWave", 79, 56, 1, 34},
    {141, 7, 1, "M1LAmp", 49, 346, 2, 0},
    {142, 7, 1, "M2LAmp", 49, 458, 2, 0},
    {143, 7, 1, "M1RAmp", 49, 570, 2, 0},
    {144, 7, 1, "M2RAmp", 49, 682, 2, 0},
    {145, 7, 1, "M1LFrq", 49, 290, 2, 0},
    {146, 7, 1, "M2LFrq", 49, 402, 2, 0},
    {147, 7, 1, "M1RFrq", 49, 514, 2, 0},
    {148, 7, 1, "M2RFrq", 49, 626, 2, 0},
    {149, 7, 1, "SizeL", 34, 239, 1, 0},
    {150, 7, 1, "SizeR", 96, 239, 1, 0},
    {151, 7, 25, "Chn", 2, 672, 1, 34},
    {152, 7, 23, "Dry", 2, 312, 1, 34},
    {153, 8, 22, "", 2, 76, 0, 0},
    {154, 8, 25, "Count", 2, 132, 1, 34},
    {155, 8, 25, "Unit", 2, 222, 1, 34},
    {156, 8, 23, "L", 54, 94, 1, 36},
    {157, 8, 25, "Flt1L", 36, 94, 1, 0},
    {158, 8, 23, "C", 72, 94, 1, 36},
    {159, 8, 23, "Q", 90, 94, 1, 36},
    {160, 8, 23, "B", 108, 94, 1, 36},
    {161, 8, 23, "L", 54, 172, 1, 36},
    {162, 8, 25, "Flt2L", 36, 172, 1, 0},
    {163, 8, 23, "C", 72, 172, 1, 36},
    {164, 8, 23, "Q", 90, 172, 1, 36},
    {165, 8, 23, "B", 108, 172, 1, 36},
    {166, 8, 23, "L", 54, 250, 1, 36},
    {167, 8, 25, "Flt3L", 36, 250, 1, 0},
    {168, 8, 23, "C", 72, 250, 1, 36},
    {169, 8, 23, "Q", 90, 250, 1, 36},
    {170, 8, 23, "B", 108, 250, 1, 36},
    {171, 8, 23, "L", 54, 328, 1, 36},
    {172, 8, 25, "Flt4L", 36, 328, 1, 0},
    {173, 8, 23, "C", 72, 328, 1, 36},
    {174, 8, 23, "Q", 90, 328, 1, 36},
    {175, 8, 23, "B", 108, 328, 1, 36},
    {176, 8, 23, "L", 54, 434, 1, 36},
    {177, 8, 25, "Flt1R", 36, 434, 1, 0},
    {178, 8, 23, "C", 72, 434, 1, 36},
    {179, 8, 23, "Q", 90, 434, 1, 36},
    {180, 8, 23, "B", 108, 434, 1, 36},
    {181, 8, 23, "L", 54, 512, 1, 36},
    {182, 8, 25, "Flt2R", 36, 512, 1, 0},
    {183, 8, 23, "C", 72, 512, 1, 36},
    {184, 8, 23, "Q", 90, 512, 1, 36},
    {185, 8, 23, "B", 108, 512, 1, 36},
    {186, 8, 23, "L", 54, 590, 1, 36},
    {187, 8, 25, "Flt3R", 36, 590, 1, 0},
    {188, 8, 23, "C", 72, 590, 1, 36},
    {189, 8, 23, "Q", 90, 590, 1, 36},
    {190, 8, 23, "B", 108, 590, 1, 36},
    {191, 8, 23, "L", 54, 668, 1, 36},
    {192, 8, 25, "Flt4R", 36, 668, 1, 0},
    {193, 8, 23, "C", 72, 668, 1, 36},
    {194, 8, 23, "Q", 90, 668, 1, 36},
    {195, 8, 23, "B", 108, 668, 1, 36},
    {196, 8, 23, "Mix", 2, 312, 1, 34},
    {197, 8, 25, "InvR", 72, 2, 1, 36},
    {198, 8, 25, "InvL", 54, 2, 1, 36},
    {199, 8, 23, "Shift", 126, 124, 1, 34},
    {200, 8, 23, "Wet", 2, 402, 1, 34},
    {201, 8, 23, "Pan", 2, 582, 1, 34},
    {202, 8, 25, "Interp", 36, 2, 1, 36},
    {203, 8, 25, "Chn", 2, 672, 1, 34},
    {204, 8, 23, "Dry", 2, 492, 1, 34},
    {205, 9, 22, "", 2, 76, 0, 0},
    {206, 9, 23, "Wet", 2, 222, 1, 34},
    {207, 9, 23, "Pan", 2, 402, 1, 34},
    {208, 9, 23, "Mix", 2, 132, 1, 34},
    {209, 9, 25, "InvL", 2, 582, 1, 34},
    {210, 9, 25, "InvR", 2, 492, 1, 34},
    {211, 9, 1, "Low-L", 46, 230, 2, 0},
    {212, 9, 1, "Mid-L", 46, 286, 2, 0},
    {213, 9, 1, "Hi-L", 46, 342, 2, 0},
    {214, 9, 1, "Frq-L", 46, 118, 2, 0},
    {215, 9, 1, "Powr-L", 46, 174, 2, 0},
    {216, 9, 1, "Low-R", 46, 542, 2, 0},
    {217, 9, 1, "Mid-R", 46, 598, 2, 0},
    {218, 9, 1, "Hi-R", 46, 654, 2, 0},
    {219, 9, 1, "Frq-R", 46, 430, 2, 0},
    {220, 9, 1, "Powr-R", 46, 486, 2, 0},
    {221, 9, 25, "Chn", 2, 672, 1, 34},
    {222, 9, 23, "Dry", 2, 312, 1, 34},
    {223, 10, 22, "FX Mod On", 2, 60, 0, 36},
    {224, 10, 23, "", 52, 20, 1, 36},
    {225, 10, 23, "", 52, 83, 1, 36},
    {226, 10, 23, "", 52, 146, 1, 36},
    {227, 10, 23, "", 114, 20, 1, 36},
    {228, 10, 23, "", 114, 83, 1, 36},
    {229, 10, 23, "", 114, 146, 1, 36},
    {230, 10, 23, "", 68, 20, 1, 36},
    {231, 10, 23, "", 68, 83, 1, 36},
    {232, 10, 23, "", 68, 146, 1, 36},
    {233, 10, 23, "", 130, 20, 1, 36},
    {234, 10, 23, "", 130, 83, 1, 36},
    {235, 10, 23, "", 130, 146, 1, 36},
    {236, 10, 25, "FXLFO1", 36, 20, 1, 0},
    {237, 10, 25, "FXLFO2", 36, 83, 1, 0},
    {238, 10, 25, "FXLFO3", 36, 146, 1, 0},
    {239, 10, 25, "FXLFO4", 98, 20, 1, 0},
    {240, 10, 25, "FXLFO5", 98, 83, 1, 0},
    {241, 10, 25, "FXLFO6", 98, 146, 1, 0},
    {290, 0, 25, "FX Process Type", 4, 148, 1, 36},
    {292, 1, 1, "Max", 34, 8, 1, 0},
    {293, 1, 1, "Amt", 34, 48, 1, 0},
    {294, 1, 1, "Atk", 95, 8, 1, 0},
    {295, 1, 1, "Rls", 95, 48, 1, 0},
    {296, 1, 25, "", 4, 46, 0, 36},
    {297, 0, 1, "Final Gain", 44, 292, 2, 0},
    {298, 2, 25, "", 20, 4, 1, 0},
    {299, 2, 25, "", 38, 4, 1, 36},
    {300, 2, 23, "C", 56, 4, 1, 36},
    {301, 2, 23, "Q", 74, 4, 1, 36},
    {302, 2, 23, "B", 92, 4, 1, 36},
    {303, 3, 23, "Input Vol", 126, 120, 1, 36},
    {304, 4, 23, "Input Vol", 126, 146, 0, 34},
    {305, 5, 23, "Input Vol", 110, 220, 1, 36},
    {306, 6, 23, "Input Vol", 126, 120, 1, 36},
    {307, 7, 23, "Input Vol", 119, 420, 1, 36},
    {308, 8, 23, "Input Vol", 126, 220, 1, 36},
    {309, 9, 23, "Input Vol", 126, 120, 1, 36},
    {310, 0, 23, "FX Input Amt", 4, 313, 1, 36},
    {311, 3, 25, "Depth 1", 126, 250, 1, 36},
    {312, 3, 25, "Depth 2", 126, 380, 1, 36},
    {313, 0, 25, "ModCC Mode", 124, 76, 0, 34},
    {314, 0, 23, "ModCC Amt", 124, 196, 0, 34},
    {315, 4, 23, "ATrk", 126, 242, 0, 34},
    {316, 4, 25, "ATrk-T", 126, 338, 0, 34},
};

bool IsLfoFrequencySlot(int s) { return s == 92 || s == 93 || (s >= 145 && s <= 148) || (s >= 224 && s <= 229); }

struct TTargetRow {
  int16_t Slot;
  const char* Name;
};
const TTargetRow kTargets[] = {
    {0, "---"},        {19, "RvbGain"},   {34, "RvbDry"},     {21, "RvbMix"},    {20, "RvbPan"},
    {26, "RvbF1-C"},   {27, "RvbF1-Q"},   {28, "RvbF1-B"},    {31, "RvbF2-C"},   {32, "RvbF2-Q"},
    {33, "RvbF2-B"},   {16, "RvbFbk"},    {36, "DstGain"},    {73, "DstDry"},    {37, "DstPan"},
    {38, "DstMix"},    {41, "DstPre"},    {42, "DstPre"},     {45, "DstLF1C"},   {46, "DstLF1Q"},
    {47, "DstLF1B"},   {50, "DstLF2C"},   {51, "DstLF2Q"},    {52, "DstLF2B"},   {55, "DstRF1C"},
    {56, "DstRF1Q"},   {57, "DstRF1B"},   {60, "DstRF2C"},    {61, "DstRF2Q"},   {62, "DstRF2B"},
    {63, "DstSrnd"},   {69, "DstClipT"},  {70, "DstClipL"},   {75, "PhsGain"},   {98, "PhsDryGain"},
    {76, "PhsPan"},    {77, "PhsMix"},    {80, "PhsPhsL"},    {81, "PhsPhsR"},   {82, "PhsDpthL"},
    {83, "PhsDpthR"},  {84, "PhsFBL"},    {85, "PhsFBR"},     {86, "PhsLR"},     {87, "PhsRL"},
    {96, "PhsShft"},   {92, "PhsMLFrq"},  {90, "PhsMLAmp"},   {93, "PhsMRFrq"},  {91, "PhsMRAmp"},
    {102, "DlyGain"},  {123, "DlyDry"},   {121, "DlyPan"},    {101, "DlyMix"},   {107, "DlyLR"},
    {108, "DlyRL"},    {109, "DlyLFBK"},  {110, "DlyRFBK"},   {114, "DlyLFB"},   {113, "DlyLFQ"},
    {112, "DlyLFC"},   {118, "DlyRFB"},   {117, "DlyRFQ"},    {116, "DlyRFC"},   {125, "CrsGain"},
    {152, "CrsDryGain"}, {126, "CrsPan"}, {127, "CrsMix"},    {133, "CrsFBL"},   {134, "CrsFBR"},
    {135, "CrsLR"},    {136, "CrsRL"},    {145, "CrsLM1Frq"}, {141, "CrsLM1Amp"}, {146, "CrsLM2Frq"},
    {142, "CrsLM2Amp"}, {147, "CrsRM1Frq"}, {143, "CrsRM1Amp"}, {148, "CrsRM2Frq"}, {144, "CrsRM2Amp"},
    {200, "XFltGain"}, {204, "XFltDry"},  {201, "XFltPan"},   {196, "XFltMix"},  {160, "XFltL1B"},
    {159, "XFltL1Q"},  {158, "XFltL1C"},  {165, "XFltL2B"},   {164, "XFltL2Q"},  {163, "XFltL2C"},
    {170, "XFltL3B"},  {169, "XFltL3Q"},  {168, "XFltL3C"},   {175, "XFltL4B"},  {174, "XFltL4Q"},
    {173, "XFltL4C"},  {180, "XFltR1B"},  {179, "XFltR1Q"},   {178, "XFltR1C"},  {185, "XFltR2B"},
    {184, "XFltR2Q"},  {183, "XFltR2C"},  {190, "XFltR3B"},   {189, "XFltR3Q"},  {188, "XFltR3C"},
    {195, "XFltR4B"},  {194, "XFltR4Q"},  {193, "XFltR4C"},   {206, "EQ-Gain"},  {222, "EQ-Dry"},
    {207, "EQ-Pan"},   {208, "EQ-Mix"},   {211, "EQL-Low"},   {212, "EQL-Mid"},  {213, "EQL-High"},
    {214, "EQL-Frq"},  {215, "EQL-Pow"},  {216, "EQR-Low"},   {217, "EQR-Mid"},  {218, "EQR-High"},
    {219, "EQR-Frq"},  {220, "EQR-Pow"},  {224, "LFO1Frq"},   {230, "LFO1Amp"},  {225, "LFO2Frq"},
    {231, "LFO2Amp"},  {226, "LFO3Frq"},  {232, "LFO3Amp"},   {227, "LFO4Frq"},  {233, "LFO4Amp"},
    {228, "LFO5Frq"},  {234, "LFO5Amp"},  {229, "LFO6Frq"},   {235, "LFO6Amp"},
};
static_assert(sizeof(kTargets) / sizeof(kTargets[0]) == kModTargetCount);

}  // namespace

const TChainPlacement* ChainPlacement(int32_t slot) {
  for (const TChainPlacement& c : kPlacements)
    if (c.Slot == slot) return &c;
  return nullptr;
}

void TInstrumentCardBase::AddModTarget(int16_t slot, const char* name) {
  TargetSlot.push_back(slot);
  TargetName.emplace_back(name);
  TargetTouched.push_back(0);
}

void TInstrumentCardBase::RegisterShortNames() {
  ParamToChainSlot.assign(static_cast<size_t>(ParamCount()), -1);
  for (int s = 0; s < kChainSlotCount; ++s) {
    const int32_t p = ChainSlotMap[static_cast<size_t>(s)];
    if (p >= 0 && p < ParamCount()) ParamToChainSlot[static_cast<size_t>(p)] = static_cast<int16_t>(s);
  }
  TargetSlot.reserve(TargetSlot.size() + kModTargetCount);
  for (const TTargetRow& t : kTargets) AddModTarget(t.Slot, t.Name);
}

void TInstrumentCardBase::DeclareParams() {
  TDSPPLuginX::DeclareParams();
  if (!UsesEffectChain) return;
  auto declare = [&](int slot, int kind, int min, int max, int def, uint8_t flags, const std::string& name,
                     const std::string& description) {
    const int32_t p = ChainParam(slot);
    if ((slot == 315 || slot == 316) && p <= 0) return;
    if (!IsParamIndex(p)) return;
    TParamDescriptor& d = Descriptor(p);
    if (IsLfoFrequencySlot(slot))
      DeclareParamFloat(kind, d, name, flags, def, min, max, -128.0f, 60.0f, 0.1f, 0, description);
    else if (slot == 149 || slot == 150)
      DeclareParamStepped(kind, d, name, flags, def, min, max, 0.1f, description);
    else
      DeclareParam(kind, d, name, flags, def, min, max, description);
  };
  for (const TSlotDecl& s : kSingles) declare(s.Slot, s.Kind, s.Min, s.Max, s.Default, s.Flags, s.Name, s.Description);
  for (const TStrip& s : kStrips) {
    declare(s.Power, 11, 0, 1, 0, 0, s.NPower, s.DPower);
    declare(s.Wet, 75, -1502, 1502, 1000, 0, s.NWet, s.DWet);
    declare(s.Dry, 75, -1502, 1502, 1000, 0, s.NDry, s.DDry);
    declare(s.Pan, 59, 0, 200, 100, 0, s.NPan, s.DPan);
    declare(s.Mix, 59, 0, 200, s.MixDefault, 0, s.NMix, s.DMix);
    declare(s.InvL, 11, 0, 1, 0, 0, s.NInvL, s.DInvL);
    declare(s.InvR, 11, 0, 1, 0, 0, s.NInvR, s.DInvR);
    if (s.Chn >= 0) declare(s.Chn, 8, 0, 7, 0, 0, s.NChn, s.DChn);
    declare(s.InAmt, 75, 0, 1502, 1000, 0, s.NInAmt, "Input amount of effect");
  }
  for (const TFilterRow& f : kFilters) {
    declare(f.Switch, 11, 0, 1, 0, 0, f.NSwitch, f.DSwitch);
    declare(f.Type, 39, 0, f.TypeMax, f.TypeDefault, 1, f.NType, f.DType);
    declare(f.Cutoff, 49, 10, 16384, 4096, 1, f.NCutoff, kCutoffText);
    declare(f.Q, f.QKind, 1, 1000, 1, 1, f.NQ, "Filter Resonance or Q");
    declare(f.Band, f.QKind, 1, 1000, 1, 1, f.NBand, "Filter Bandwidth - for bandpass and notch filters");
  }
  for (int side = 0; side < 2; ++side)
    for (int k = 1; k <= 4; ++k) {
      const int base = 151 + 5 * k + 20 * side;
      const char* const* n = kXStageNames[side * 4 + k - 1];
      declare(base, 8, 1, 8096, 90, 0, n[0], "Length of a filter in the loop. Expressed as ticks or ms depends on unit.");
      declare(base + 1, 39, 0, 50, 0, 1, n[1], "Filter type");
      declare(base + 2, 49, 10, 16384, 4096, 1, n[2], kCutoffText);
      declare(base + 3, 34, 1, 1000, 1, 1, n[3], "Filter Resonance or Q");
      declare(base + 4, 34, 1, 1000, 1, 1, n[4], "Filter Bandwidth - for bandpass and notch filters");
    }
  for (int side = 0; side < 2; ++side) {
    const int b = 211 + 5 * side;
    declare(b, 27, -1024, 1024, 0, 1, kEqNames[side][0], "Level for low frequencies");
    declare(b + 1, 27, -1024, 1024, 0, 1, kEqNames[side][1], "Level for middle frequencies");
    declare(b + 2, 27, -1024, 1024, 0, 1, kEqNames[side][2], "Level for high frequencies");
    declare(b + 3, 49, 1, 32767, 1000, 0, kEqNames[side][3], "Center Frequency of the equalizer");
    declare(b + 4, 34, 1, 1000, 100, 0, kEqNames[side][4], "EQ Power");
  }
  for (int k = 0; k < 6; ++k) {
    const std::string n = std::to_string(k + 1);
    declare(224 + k, 28, -128, 60, -14, 0, "FXMod LFO" + n + "Frq", kLfoText);
    declare(230 + k, 75, -1502, 1502, 1000, 0, "FXMod LFO" + n + "Amp", "");
    declare(236 + k, 12, 0, 127, 30, 0, "FXMod LFO" + n + "Wave", kWaveText);
  }
  for (int s = 292; s <= 296; ++s)
    if (IsParamIndex(ChainParam(s))) Descriptor(ChainParam(s)).IsGlobal = true;
  for (const TChainPlacement& c : kPlacements) {
    const int32_t p = ChainParam(c.Slot);
    if ((c.Slot == 315 || c.Slot == 316) && p <= 0) continue;
    if (IsParamIndex(p))
      PlaceControl(Descriptor(p), c.Control, ChainPageBase + c.Page, c.Left, c.Top, c.Field, c.Caption,
                   static_cast<uint32_t>(c.Options));
  }
  const int32_t first = ChainParam(kSlotRouteFirst);
  for (int n = 1; n <= 16 && first >= 0; ++n) {
    const int32_t j = first + 3 * (n - 1);
    const std::string num = std::to_string(n);
    if (IsParamIndex(j))
      DeclareParam(TParamKind::ModSource, Descriptor(j), "FXMod Src" + num, 0, 0, 0, 12, "Source modulator signal...");
    if (IsParamIndex(j + 1))
      DeclareParam(TParamKind::ModDestination, Descriptor(j + 1), "FX Mod Dst" + num, 0, 0, 0, 256,
                   "Destination of source modulator.");
    if (IsParamIndex(j + 2))
      DeclareParam(TParamKind::FaderGain, Descriptor(j + 2), "FXMod Amt" + num, 0, 1000, -1502, 1502,
                   "Amount of modulator.");
    const int32_t k = n - 1, left = kFxModMatrixLeft + kFxModMatrixStep * (k % 8), row = k < 8 ? 0 : 62;
    const int32_t page = ChainPageBase + kChainPageFxMod;
    if (IsParamIndex(j)) PlaceControl(Descriptor(j), 25, page, left, 16 + row, 1, "M" + num, 0);
    if (IsParamIndex(j + 1)) PlaceControl(Descriptor(j + 1), 25, page, left, 31 + row, 1, "", 0);
    if (IsParamIndex(j + 2)) PlaceControl(Descriptor(j + 2), 23, page, left, 46 + row, 1, "", 0);
  }
  LoadDefaults();
}

bool TInstrumentCardBase::MapChainSlotsFrom(int32_t first) {
  if (UsesEffectChain) return false;
  UsesEffectChain = true;
  for (int32_t s = 0; s < kChainSlotCount; ++s) ChainSlotMap[static_cast<size_t>(s)] = static_cast<int16_t>(first + s);
  RegisterShortNames();
  return true;
}

void TInstrumentCardBase::PlaceChainMainControls(int32_t panel) {
  struct TRow {
    int16_t Slot, Kind;
    const char* Caption;
    int16_t Top, Left, Field, Options;
  };
  // Each effect's switch with its order list 30 pixels to the right; the
  // power switch, gains and shifts at the left ("Post-Gain" a knob's width
  // and caption clear of "Pre-Gain").
  static const TRow kRows[] = {
      {0, 22, "FX Enabled", 2, 148, 0, 0x24}, {10, 1, "Pre-Gain", 40, 20, 2, 0},    {11, 1, "Post-Gain", 40, 74, 2, 0},
      {1, 1, "Pre-Shift", 40, 128, 2, 0},     {2, 1, "Post-Shift", 40, 188, 2, 0}, {297, 1, "Out-Gain", 40, 248, 2, 0},
      {12, 22, "Reverb", 10, 365, 0, 0x22},   {3, 25, "", 10, 395, 0, 0},          {124, 22, "Chorus", 10, 505, 0, 0x22},
      {7, 25, "", 10, 535, 0, 0},             {35, 22, "Distortion", 35, 365, 0, 0x22}, {4, 25, "", 35, 395, 0, 0},
      {153, 22, "XFilter", 35, 505, 0, 0x22}, {8, 25, "", 35, 535, 0, 0},          {99, 22, "Delay", 60, 365, 0, 0x22},
      {6, 25, "", 60, 395, 0, 0},             {74, 22, "Phaser", 60, 505, 0, 0x22}, {5, 25, "", 60, 535, 0, 0},
      {205, 22, "EQ", 85, 365, 0, 0x22},      {9, 25, "", 85, 395, 0, 0},
  };
  for (const TRow& r : kRows)
    if (IsParamIndex(ChainParam(r.Slot)))
      PlaceControl(Descriptor(ChainParam(r.Slot)), r.Kind, panel, r.Left, r.Top, r.Field, r.Caption,
                   static_cast<uint32_t>(r.Options));
}

bool TInstrumentCardBase::GetChainParamDisplay(int32_t type, int32_t number, double value, std::string& text) const {
  int32_t index = -1;
  double v = 0.0;
  if (!LookupControllerParam(type, number, value, index, v)) {
    text = "---";
    return true;
  }
  if (!UsesEffectChain) return GetParamDisplay(type, number, value, text);
  const int32_t i = static_cast<int32_t>(std::nearbyint(v));
  const int32_t kind = IsParamIndex(index) ? Descriptor(index).Kind : 0;
  const int16_t slot = index >= 0 && static_cast<size_t>(index) < ParamToChainSlot.size()
                           ? ParamToChainSlot[static_cast<size_t>(index)]
                           : int16_t{-1};
  auto pick = [&](std::initializer_list<const char*> names) {
    text = i >= 0 && i < static_cast<int32_t>(names.size()) ? *(names.begin() + i) : "";
  };
  if (kind == 71 && slot >= kSlotRouteFirst && slot < kSlotRouteFirst + 48) {
    text = i >= 0 && i < ModTargetCount() ? TargetName[static_cast<size_t>(i)] : "";
    return true;
  }
  if (kind == 70 && slot >= kSlotRouteFirst && slot < kSlotRouteFirst + 48) {
    pick({"---", "FXLFO1", "FXLFO2", "FXLFO3", "FXLFO4", "FXLFO5", "FXLFO6"});
    return true;
  }
  if (index >= ChainParam(kSlotOrderFirst) && index <= ChainParam(kSlotOrderLast) && ChainParam(kSlotOrderFirst) >= 0) {
    text = i >= 0 && i <= 6 ? std::to_string(i) : "";
    return true;
  }
  switch (slot) {
    case 68: pick({"No Clip", "Pre", "Post", "Pre-+", "Post-+"}); return true;
    case 290: pick({"Series", "Parallel"}); return true;
    case 71: pick({"Linear"}); return true;
    case 72: case 97: case 122: case 151: case 203: case 221: pick({"LeftRight", "Left"}); return true;
    case 311: text = i >= 0 && i <= 8 ? std::to_string(i) : ""; return true;
    case 312: text = i >= 0 && i <= 4 ? std::to_string(i) : ""; return true;
    default: return GetParamDisplay(type, number, value, text);
  }
}

void TInstrumentCardBase::InitControllerMap(TParamCtrlMap& map) {
  TDSPPLuginX::InitControllerMap(map);
  if (!UsesEffectChain) return;
  static const int16_t kNrpnSlots[] = {0,   12,  19,  20,  21,  35,  36,  37,  38,  73,  74,  75,  76,
                                       77,  90,  91,  92,  93,  98,  99,  101, 102, 111, 112, 113, 114,
                                       121, 123, 124, 125, 126, 127, 152, 153, 196, 200, 201, 204, 205,
                                       206, 207, 208, 211, 212, 213, 214, 215, 222, 291, 297, 298, 299,
                                       300, 301, 302, 303, 304, 305, 306, 307, 308, 309, 310};
  static_assert(sizeof(kNrpnSlots) / sizeof(kNrpnSlots[0]) == 63);
  for (int16_t s : kNrpnSlots) {
    const int32_t p = ChainParam(s);
    const int32_t number = map.NextFreeNumber(ctrlkind::kNRPN);
    if (p >= 0 && number >= 0) map.AddMapping(ctrlkind::kNRPN, kTargetParameter, p, number);
  }
}

void TInstrumentCardBase::ChooseDelayBeat(int32_t item) {
  if (item < 1 || item > 24) return;
  {
    TAudioLockGuard lock;
    const double ticks = static_cast<float>(item * 250) * 0.001f * 120.0f;
    SetParamValue(ChainParam(100), 1);
    SetParamValue(ChainParam(103), ticks);
    SetParamValue(ChainParam(104), ticks);
  }
  PostEditorRefresh();
}
