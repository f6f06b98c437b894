// The universal card's own parameters: the three layer parameters it
// declares again, the eight oscillator blocks, the voice-effect chain, mix,
// tracking, pedal and speed settings, the MPE continuation and the FM, RM
// and Synch settings and matrices. Rows are data; the declaration order is
// the layers', then these.
#include "cards/universal/UniversalSynth.h"

#include "plugin/ParamDescriptor.h"

using namespace universal;

namespace {

// One global parameter: its declaration and its control (ControlKind -1:
// not placed). Options and style as the editor reads them.
struct TRow {
  int32_t Index;
  const char* Name;
  int16_t Kind;
  int32_t Min, Max, Default;
  uint8_t Rnd;
  const char* Description;
  int32_t Control = -1;
  const char* Caption = "";
  int32_t Top = 0, Left = 0;
  int32_t Page = -1;
  uint32_t Options = 34;
  int32_t Style = 0;
};

constexpr uint32_t kKnobOptions = 0;  // the knobs' "s0 g1"
constexpr int32_t kKnobStyle = 1;

void Declare(TPAMSynth& c, const TRow& r) {
  TParamDescriptor& d = c.Descriptor(r.Index);
  DeclareParam(r.Kind, d, r.Name, r.Rnd, r.Default, r.Min, r.Max, r.Description);
  if (r.Control >= 0) PlaceControl(d, r.Control, r.Page, r.Left, r.Top, r.Style, r.Caption, r.Options);
}

// Filters 3 and 4 (f 0, 1): channel mode, then a left and a right set of seven.
void DeclareVoiceFilter(TPAMSynth& c, int32_t f) {
  const int32_t base = 54 + 15 * f;
  const std::string n = f == 0 ? "Flt3" : "Flt4";
  const std::string mode = n + " Channel Mode";
  Declare(c, {base, mode.c_str(), 8, 0, 8, 1, 1, "Channel mode", 25, mode.c_str(), 4, f == 0 ? 100 : 250,
              kPageVoiceFilters});
  for (int32_t side = 0; side < 2; ++side) {
    const std::string p = n + (side ? "R " : " ");
    const int32_t page = side ? (f == 0 ? kPageFlt3R : kPageFlt4R) : (f == 0 ? kPageFlt3L : kPageFlt4L);
    const int32_t i = base + 1 + 7 * side;
    const std::string on = p + "On", type = p + "Type", cut = p + "C", q = p + "Q", b = p + "B",
                      src = p + "TrackSrc", amt = p + "TrackAmt";
    const TRow rows[] = {
        {i, on.c_str(), 11, 0, 1, 0, 0, "Filter on/off", 25, "On", 5, 70, page},
        {i + 1, type.c_str(), 39, 0, 256, 0, 0, "Filter type. LP=lowpass,HP=highpass,BP=Bandpass etc...", 25, "Type",
         5, 152, page},
        {i + 2, cut.c_str(), 49, 10, 16384, 4096, 0, "Filter cutoff frequency", 1, "Cutoff", 45, 14, page,
         kKnobOptions, kKnobStyle},
        {i + 3, q.c_str(), 59, 1, 1000, 1, 0, "Q", 1, "Q", 45, 56, page, kKnobOptions, kKnobStyle},
        {i + 4, b.c_str(), 59, 1, 1000, 1, 0, "Bandwidth. Only applies if type is bandpass or notch", 1, "BW", 45,
         98, page, kKnobOptions, kKnobStyle},
        {i + 5, src.c_str(), 84, 0, 2048, 0, 0, "Tracking or modulation source", 25, "Trk1", 26, 178, page, 34,
         kKnobStyle},
        {i + 6, amt.c_str(), 75, -1502, 1502, 1000, 0, "Amount of track/mod source to use", 23, "Trk1+", 42, 178,
         page, 34, kKnobStyle},
    };
    for (const TRow& r : rows) Declare(c, r);
  }
}

// The voice FFT filter: channel mode, then each setting left and right.
void DeclareVoiceFft(TPAMSynth& c) {
  Declare(c, {84, "FFT Filter Channels", 8, 0, 8, 1, 1, "Channel mode", 25, "Channel Mode", 4, 100, kPageVoiceFft});
  struct TPair {
    int32_t Left, Right;
    const char* Name;
    const char* RightName;
    int16_t Kind;
    int32_t Min, Max, Default, Control;
    const char* Caption;
    int32_t Top, Left_;
    bool Knob;
  };
  static const TPair kPairs[] = {
      {85, 86, "FFT Filter Enabled", nullptr, 11, 0, 1, 0, 25, "Enabled", 4, 120, false},
      {87, 88, "FFT Filter Mode", nullptr, 87, 0, 32, 0, 25, "Mode", 4, 220, false},
      {89, 90, "FFT Filter Size", nullptr, 86, 4, 16, 8, 25, "Size", 22, 40, false},
      {91, 92, "FFT Window Amt", nullptr, 83, 0, 1000, 500, 23, "Window", 22, 140, false},
      {93, 94, "FFT Cutoff", nullptr, 83, 0, 1000, 100, 1, "Cutoff", 62, 20, true},
      {95, 96, "FFT Fine", nullptr, 83, -1000, 1000, 0, 1, "C-Fine", 62, 70, true},
      {97, 98, "FFT Bandwidth", nullptr, 83, 0, 1000, 100, 1, "Bandwidth", 62, 120, true},
      {99, 100, "FFT Bandwidth Fine", nullptr, 83, -1000, 1000, 0, 1, "BW-Fine", 62, 170, true},
      {101, 102, "FFT Base", nullptr, 83, 0, 1000, 0, 1, "Base", 62, 220, true},
      {103, 104, "FFT Base", nullptr, 83, 0, 1000, 1000, 1, "Range", 62, 270, true},
      {105, 110, "FFT Band1", "FFT Band1R", 75, -1502, 1502, 1000, 1, "EQ1", 122, 20, true},
      {106, 111, "FFT Band2", "FFT Band2R", 75, -1502, 1502, 1000, 1, "EQ2", 122, 70, true},
      {107, 112, "FFT Band3", "FFT Band3R", 75, -1502, 1502, 1000, 1, "EQ3", 122, 120, true},
      {108, 113, "FFT Band4", "FFT Band4R", 75, -1502, 1502, 1000, 1, "EQ4", 122, 170, true},
      {109, 114, "FFT Band5", "FFT Band5R", 75, -1502, 1502, 1000, 1, "EQ5", 122, 220, true},
      {115, 117, "FFT Cutoff Track Src", nullptr, 84, 0, 2048, 0, 25, "Cutoff Trk", 172, 80, false},
      {116, 118, "FFT Cutoff Track Amt", nullptr, 75, -1502, 1502, 1000, 23, "Cutoff Trk+", 172, 226, false},
      {119, 121, "FFT Bandwidth Track Src", nullptr, 84, 0, 2048, 0, 25, "Bandwidth Trk", 188, 80, false},
      {120, 122, "FFT Bandwidth Track Amt", nullptr, 75, -1502, 1502, 1000, 23, "Bandwidth Trk+", 188, 226, false},
      {123, 124, "FFT Smooth", "FFT Smooth R", 83, -1000, 1000, 0, 23, "Smooth", 22, 240, false},
  };
  for (const TPair& p : kPairs)
    for (int32_t side = 0; side < 2; ++side) {
      const bool tracking = p.Kind == 84 || (p.Left >= 115 && p.Left <= 122);
      TRow r{side ? p.Right : p.Left, side && p.RightName ? p.RightName : p.Name, p.Kind, p.Min, p.Max, p.Default, 1,
             "", p.Control, p.Caption, p.Top, p.Left_, side ? kPageFftRight : kPageFftLeft};
      if (p.Knob) {
        r.Options = kKnobOptions;
        r.Style = kKnobStyle;
      } else if (tracking) {
        r.Style = kKnobStyle;
      }
      Declare(c, r);
    }
}

void DeclareVoicePitchShift(TPAMSynth& c) {
  Declare(c, {125, "PitchShift Chn Mode", 8, 0, 8, 1, 0, "", 25, "Channel Mode", 4, 156, kPageVoicePitchShift});
  for (int32_t side = 0; side < 2; ++side) {
    const int32_t i = 126 + 4 * side, page = side ? kPagePitchShiftRight : kPagePitchShiftLeft;
    const char* const r = side ? " R" : "";
    const std::string mode = std::string("PitchShift Mode") + r, coarse = std::string("PitchShift Coarse") + r,
                      fine = std::string("PitchShift Fine") + r, frq = std::string("PitchShift ShiftFrq") + r;
    const TRow rows[] = {
        {i, mode.c_str(), 8, 0, 16, 0, 0, "", 25, "Mode", 4, 156, page},
        {i + 1, coarse.c_str(), 8, -48, 48, 0, 0, "", 1, "Coarse", 40, 30, page, kKnobOptions, kKnobStyle},
        {i + 2, fine.c_str(), 83, -1000, 1000, 0, 0, "", 1, "Fine", 40, 94, page, kKnobOptions, kKnobStyle},
        {i + 3, frq.c_str(), 83, 0, 1000, 400, 0, "", 1, "ShiftSpd", 40, 158, page, kKnobOptions, kKnobStyle},
    };
    for (const TRow& row : rows) Declare(c, row);
  }
}

constexpr int32_t D = kPageVoiceDistortion, G = kPageMiscGlobal, X = kPageOscMix, T = kPageTracking,
                  M = kPageMidi;
constexpr uint32_t K = kKnobOptions;

const TRow kDistortionRows[] = {
    {151, "Dist mode", 11, 0, 1, 0, 0, "On/off for osc distortion.", 25, "Enabled", 5, 238, D},
    {152, "Dist type", 8, 0, 64, 0, 0, "Distortion type.", 25, "Type", 5, 320, D},
    {153, "Dist gain", 83, 0, 2000, 200, 0, "Distortion gain", 1, "Gain", 45, 28, D, K, 1},
    {154, "Dist gain fine", 83, -1000, 1000, 0, 0, "Distortion gain fine", 1, "Gain Fine", 45, 80, D, K, 1},
    {155, "Dist InpVol", 83, -1000, 1000, 700, 0, "Distortion input volume", 1, "InpVol", 45, 132, D, K, 1},
    {156, " Dist Clip", 75, 0, 1502, 1000, 0, "Dist clip threshold", 1, "Clip", 45, 184, D, K, 1},
    {157, " Dist Clip Center", 83, -1000, 1000, 0, 0, "Dist Clip Center", 1, "Center", 45, 236, D, K, 1},
    {158, " Dist Clip Smooth", 83, 0, 1000, 500, 0, "Dist Clip Smooth", 1, "Smooth", 45, 288, D, K, 1},
    {159, "Dist Clip Mode", 8, 0, 16, 1, 0, "Distortion clip", 25, "Clip?", 5, 402, D},
    {160, "Dist Dry Wet", 83, 0, 1000, 500, 0, "Dry Wet", 1, "Dry/Wet", 45, 340, D, K, 1},
    {161, "Dist Track1Src", 84, 0, 2048, 0, 0, "Tracking or modulation source", 25, "Trk1", 26, 415, D, 34, 1},
    {162, "Dist Track1Amt", 75, -1502, 1502, 1000, 0, "Amount of track/mod source to use", 23, "Trk1+", 42, 415, D,
     34, 1},
    {163, "Dist Order", 8, 0, 16, 0, 0, "Voice Distortion Order", 25, "Voice Dist Order", 28, 582, G},
    {164, "FFT Order", 8, 0, 16, 1, 0, "Voice FFT Order", 25, "Voice FFT Order", 42, 582, G},
    {165, "Flt3 Order", 8, 0, 16, 2, 0, "Voice Flt3 Order", 25, "Voice Flt3 Order", 56, 582, G},
    {166, "Flt4 Order", 8, 0, 16, 3, 0, "Voice Flt4 Order", 25, "Voice Flt4 Order", 70, 582, G},
    {167, "PitchShift Order", 8, 0, 16, 4, 0, "Voice PitchShift Order", 25, "Voice PShift Order", 84, 582, G},
    {168, "Reserved1", 8, 0, 16, 5, 0, "Reserved"},
    {169, "Reserved2", 8, 0, 16, 6, 0, "Reserved"},
    {170, "Reserved3", 8, 0, 16, 7, 0, "Reserved"},
    {171, "Reserved4", 8, 0, 16, 8, 0, "Reserved"},
    {172, "Reserved5", 8, 0, 16, 9, 0, "Reserved"},
    {173, "Reserved6", 8, 0, 16, 10, 0, "Reserved"},
};

const TRow kMixRows[] = {
    {6246, "FX/Dry Send Mix On", 11, 0, 1, 0, 1,
     "Enables mixing of fx and dry amounts for each oscillator to out effects.", 25, "FX/Dry Send", 2, 640, X},
    {6247, "Detune1Reverse", 11, 0, 1, 0, 1, "Specifies to use reverse wave for detune1", 25, "DTune1 Reverse", 15,
     640, X},
    {6248, "Detune2Reverse", 11, 0, 1, 0, 1, "Specifies to use reverse wave for detune2", 25, "DTune2 Reverse", 28,
     640, X},
    {6249, "Amp Track Src", 84, 0, 2048, 1, 1, "", 25, "Amp Trk", 20, 60, T, 34, 1},
    {6250, "Amp Track Amt", 75, -1502, 1502, -1000, 1, "", 23, "Amp Trk+", 36, 60, T, 34, 1},
    {6251, "Pan Track Src", 84, 0, 2048, 0, 1, "", 25, "Pan Trk", 52, 60, T, 34, 1},
    {6252, "Pan Track Amt", 75, -1502, 1502, 1000, 1, "", 23, "Pan Trk+", 68, 60, T, 34, 1},
    {6253, "Pitch Track Src", 84, 0, 2048, 0, 1, "", 25, "Pitch Trk", 84, 60, T, 34, 1},
    {6254, "Pitch Track Amt", 75, -1502, 1502, 1000, 1, "", 23, "Pitch Trk+", 100, 60, T, 34, 1},
    {6255, "Soft Pedal Vol", 83, 0, 2000, 500, 1, "", 23, "Soft Pedal Vol", 28, 88, M},
    {6256, "Hold2PedalAmt", 46, 0, 2000, 400, 1, "", 23, "Hold2 Pedal Amt", 42, 88, M},
    {6257, "Global Speed", 46, 0, 2000, 100, 0, "Global Speed", 23, "Global Speed", 104, 582, G},
    {6258, "Global Speed Mode", 8, 0, 16, 0, 0, "Global Speed Mode", 25, "Global Speed Mode", 118, 582, G},
    {6259, "Global Speed TrkSrc", 84, 0, 2048, 0, 0, "", 23, "Global Speed TrkSrc", 132, 582, G},
    {6260, "Global Speed TrkAmt", 75, -1502, 1502, 1000, 0, "", 23, "Global Speed TrkAmt", 146, 582, G},
    {6261, "PortaKey Amt", 46, 0, 2000, 100, 0, "", 23, "PortaKey Amt", 160, 582, G},
    {6262, "PortaVel Amt", 46, 0, 2000, 100, 0, "", 23, "PortaVel Amt", 174, 582, G},
    {6263, "GlidePitch Amt", 46, 0, 2000, 100, 0, "", 23, "GlidePitch Amt", 188, 582, G},
    {6264, "PitchBend 2 Pitch", 46, 0, 2000, 100, 0, "", 23, "PitchBend Amt", 202, 582, G},
    {8054, "MPEc1", 75, 0, 1502, 0, 1, "MPE Continue level 1", 23, "MPEc1", 41, 640, X},
    {8055, "MPEc2", 75, 0, 1502, 0, 1, "MPE Continue Level 2", 23, "MPEc2", 54, 640, X},
    {8056, "MPEcVel", 75, 0, 1502, 0, 1, "Velocity to MPE-Cont", 23, "MPEcVel", 67, 640, X},
    {8057, "MPEcKey", 75, 0, 1502, 0, 1, "Key to MPE-Cont", 23, "MPEcKey", 80, 640, X},
    {8058, "MPEcMDW", 75, 0, 1502, 0, 1, "Mod Wheel to MPE-Cont", 23, "MPEcMDW", 93, 640, X},
};

constexpr int32_t F = kPageFM, R = kPageRM, S = kPageSynch;
// "RM Clip" keeps its place at 146 and "RM Clip To" its place at 130; each
// carries the caption that names it.
const TRow kCrossRows[] = {
    {6265, "FM Enabled", 11, 0, 1, 0, 1, "FM On/Off", 25, "Enabled", 34, 66, F},
    {6266, "FM Amp", 75, -1502, 1502, 1000, 1, "Global amplitude for all FM mod levels.", 23, "FM Amp", 114, 66, F},
    {6267, "FM Mix Mode", 8, 0, 32, 0, 1, "Specifies how to mix the input modulation signals.", 25, "Mix", 50, 66, F},
    {6268, "FM Mix Clip Mode", 8, 0, 16, 1, 1, "Specifies to clip offsets", 25, "Clip?", 66, 66, F},
    {6269, "FM Mix Clip", 75, 0, 1502, 1000, 1, "Factor of wave length to clip", 23, "Clip%", 82, 66, F},
    {6270, "FM Function", 8, 0, 32, 0, 1, "Specifies how to apply the fm.", 25, "FM Func", 98, 66, F},
    {6271, "RM Enabled", 11, 0, 1, 0, 1, "RM On/Off", 25, "Enabled", 34, 66, R},
    {6272, "RM Amp", 75, -1502, 1502, 1000, 1, "Global amplitude for all RM mod levels.", 23, "RM Amp", 98, 66, R},
    {6273, "RM Mode", 8, 0, 32, 0, 1, "Specifies how to apply the RM", 25, "Func", 66, 66, R},
    {6274, "RM DCOffset", 83, -2000, 2000, 1000, 1, "Specifies DC offset for some RM functions.", 23, "DCOffset", 82,
     66, R},
    {6275, "RM Mix Mode", 8, 0, 32, 0, 1, "Specifies how to mix the input modulation signals.", 25, "Mix", 50, 66, R},
    {6276, "RM Clip Mode", 8, 0, 12, 0, 1, "Clip mode", 25, "Clip?", 114, 66, R},
    {6277, "RM Clip", 83, -4096, 4096, 1000, 1, "Clip threshold", 23, "Clip", 146, 66, R},
    {6278, "RM Clip To", 83, -4096, 4096, 1000, 1, "Clip to", 23, "ClipTo", 130, 66, R},
    {6279, "Synch Enabled", 11, 0, 1, 0, 1, "Synch On/Off", 25, "Enabled", 34, 66, S},
    {6280, "Synch Amp", 75, -1502, 1502, 1000, 1, "Global amplitude for all Synch mod levels.", 23, "Synch Amp", 98,
     66, S},
    {6281, "Synch Function", 8, 0, 32, 0, 1, "Specifies synch function", 25, "Func", 50, 66, S},
    {6282, "Synch DC Threshhold", 60, -1000, 1000, 0, 1,
     "Synch threshhold, positive synch slope crossing this level resets phase of target.", 23, "DC", 82, 66, S},
    {6283, "Synch Mix Mode", 8, 0, 32, 0, 1, "Specifies how to mix the synch input modulation signals.", 25, "Mix", 66,
     66, S},
};

}  // namespace

void TPAMSynth::DeclareParams() {
  TSynthCardXSPSynth::DeclareParams();
  // The layer's three parameters under the card's texts; their places stay.
  DeclareParam(72, Descriptor(15), "Glide Time", 0, -13160, -13160, 12000,
               "Pitch glide in milliseconds from start of note .");
  DeclareParam(59, Descriptor(19), "ENV1 Sustain", 0, 127, 0, 127, "ENVELOPE SUSTAIN LEVEL - Scales to between 0 and 1.");
  DeclareParam(74, Descriptor(23), "Env1ScaleBy", 0, 1, 0, 9, "Scale Type");
  // The card starts with twelve voices; the layer's row otherwise.
  const xsp::TKindRow voices = xsp::KindRow(xsp::kVoices);
  DeclareParam(voices.Display, Descriptor(14), voices.Name, voices.Flags, 12, voices.Min, voices.Max,
               voices.Description);
  for (int32_t n = 1; n <= kOscCount; ++n)
    DeclareUniversalOscBlock(
        n, [this](int32_t index) -> TParamDescriptor& { return Descriptor(index); }, OscPage);
  DeclareGlobalParams();
  DeclareCrossModulation();
}

void TPAMSynth::DeclareGlobalParams() {
  DeclareVoiceFilter(*this, 0);
  DeclareVoiceFilter(*this, 1);
  DeclareVoiceFft(*this);
  DeclareVoicePitchShift(*this);
  for (const TRow& r : kDistortionRows) Declare(*this, r);
  for (const TRow& r : kMixRows) Declare(*this, r);
}

void TPAMSynth::DeclareCrossModulation() {
  for (const TRow& r : kCrossRows) Declare(*this, r);
  struct TMatrix {
    int32_t First;
    const char* Prefix;
    const char* DescriptionPrefix;
    int32_t Page;
  };
  static const TMatrix kMatrices[] = {{6285, "FM ", "FM Modulation of ", kPageFM},
                                      {6349, "RM ", "RM Modulation of ", kPageRM},
                                      {6413, "Synch ", "Synch Modulation of ", kPageSynch}};
  for (int32_t c = 1; c <= kOscCount; ++c)
    for (int32_t m = 1; m <= kOscCount; ++m)
      for (const TMatrix& x : kMatrices) {
        const std::string cell = std::to_string(m) + "->" + std::to_string(c);
        TParamDescriptor& d = Descriptor(x.First + 8 * (c - 1) + (m - 1));
        DeclareParam(75, d, x.Prefix + cell, 1, 0, -1502, 1502, x.DescriptionPrefix + cell);
        // Modulator 1's cells label the columns, carrier 1's the rows.
        const std::string caption = m == 1 ? std::to_string(c) : c == 1 ? std::to_string(m) : "";
        const uint32_t options = m != 1 && c == 1 ? 34 : 0;
        PlaceControl(d, 23, x.Page, 170 + 49 * (c - 1), 38 + 15 * (m - 1), 0, caption, options);
      }
}
