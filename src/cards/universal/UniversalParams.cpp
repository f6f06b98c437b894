// The universal card's own parameters: the three layer parameters it
// declares again, the eight oscillator blocks, the voice-effect chain, mix,
// tracking, pedal and speed settings, the MPE continuation and the FM, RM
// and Synch settings and matrices. Rows are data; the declaration order is
// the layers', then these.
#include "cards/universal/UniversalSynth.h"

#include "cards/universal/UniversalParamIndex.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamRow.h"

using namespace universal;
using namespace universal::card;

namespace {

// Value boxes and lists: their text left-aligned and centred (34); the knobs
// take the theme's (0) and the knob style.
constexpr uint32_t kBoxOptions = kTextLeftMiddle;
// Zero sets no text flag of the card's own. The FFT table picks between this and the box options
// by its Knob flag, while the matrix cells write the same zero literally where they have no row
// caption to align.
constexpr uint32_t kKnobOptions = 0;
// The style does not follow from the kind of control. The tracking source and amount of filters 3
// and 4 and of the FFT filter are lists or value boxes, yet they take the knob style together with
// the box options. Keep style and options as two separate choices when adding a row.
constexpr int32_t kBoxStyle = 0, kKnobStyle = 1;

// Takes a whole array as a span, so the one-row arrays built inside loops and the long constant
// tables go down the same path. The voices row and the oscillator blocks do not pass through here;
// DeclareParams hands them to their own functions.
void Declare(TPAMSynth2& c, std::span<const TParamRow> rows) { DeclareParamRows(c, rows); }

// Filters 3 and 4 (f 0, 1): channel mode, then a left and a right set of seven.
void DeclareVoiceFilter(TPAMSynth2& c, int32_t f) {
  // Filter 3 starts at 54 and filter 4 at 69, so the two blocks of fifteen fill 54 to 68 and 69 to
  // 83 and end just before the FFT channel mode at 84. Any f other than 0 is taken as filter 4, so
  // callers must keep to 0 and 1.
  const int32_t base = f == 0 ? kFlt3ChannelMode : kFlt4ChannelMode;
  const std::string n = f == 0 ? "Flt3" : "Flt4";
  // Serves as both the name and the caption of the channel row, such as "Flt3 Channel Mode". It is
  // a named local because the row holds a bare character pointer into it.
  const std::string mode = n + " Channel Mode";
  // The channel mode is the one entry of the block that is shared by left and right. It therefore
  // sits on the common voice filter page, filter 3 at x 100 and filter 4 at x 250, while the two
  // sets of seven go to pages of their own.
  const TParamRow channel[] = {
      {.Index = base, .Name = mode.c_str(), .Description = "Channel mode", .Kind = TParamKind::Number, .Min = 0,
       .Max = 8, .Default = 1, .Randomisable = true, .Control = kControlValueList, .Panel = kPageVoiceFilters,
       .X = f == 0 ? 100 : 250, .Y = 4, .Caption = mode.c_str(), .Options = kBoxOptions, .Style = kBoxStyle},
  };
  Declare(c, channel);
  for (int32_t side = 0; side < 2; ++side) {
    // The R is joined to the filter's name, not put at the end: the left switch is "Flt3 On" and
    // the right one "Flt3R On". The pitch shifter further down uses the other pattern, with the R
    // last.
    const std::string p = n + (side ? "R " : " ");
    // Four pages, one for each filter and side. Because left and right never share a page, both
    // sets can use the same coordinates in the rows below.
    const int32_t page = side ? (f == 0 ? kPageFlt3R : kPageFlt4R) : (f == 0 ? kPageFlt3L : kPageFlt4L);
    // Index of the side's first entry. For filter 3 this is 54 + 1 = 55 on the left and 54 + 8 =
    // 62 on the right; for filter 4 it is 70 and 77. The right set starts directly after the left
    // set's last entry, at base + 7.
    const int32_t i = base + (side ? kPairOnR : kPairOn);
    // These strings must be named locals. The rows store the result of c_str(), and a pointer into
    // a temporary string would already dangle once the array's initialiser had finished. They live
    // until the end of this pass of the loop, which covers the Declare call.
    const std::string on = p + "On", type = p + "Type", cut = p + "C", q = p + "Q", b = p + "B",
                      src = p + "TrackSrc", amt = p + "TrackAmt";
    // The offsets i to i + 6 repeat the order of TFilterPairEntry: on, type, cutoff, Q, bandwidth,
    // track source, track amount. For filter 4's right side that is 77 to 83. The static_assert on
    // the pair size does not see these literal offsets, so a change to the enum's order has to be
    // made here by hand as well. Q and bandwidth start at 1, not 0, and 1 is also their default.
    const TParamRow rows[] = {
        {.Index = i, .Name = on.c_str(), .Description = "Filter on/off", .Kind = TParamKind::OnOff,
         .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0, .Control = kControlValueList, .Panel = page, .X = 70, .Y = 5,
         .Caption = "On", .Options = kBoxOptions, .Style = kBoxStyle},
        {.Index = i + 1, .Name = type.c_str(), .Description = "Filter type. LP=lowpass,HP=highpass,BP=Bandpass etc...",
         .Kind = TParamKind::FilterType, .Unit = TParamUnit::Choice, .Min = 0, .Max = 256, .Default = 0,
         .Control = kControlValueList, .Panel = page, .X = 152, .Y = 5, .Caption = "Type", .Options = kBoxOptions,
         .Style = kBoxStyle},
        {.Index = i + 2, .Name = cut.c_str(), .Description = "Filter cutoff frequency", .Kind = TParamKind::CutoffKhz,
         .Unit = TParamUnit::Hz, .Min = 10, .Max = 16384, .Default = 4096, .Control = kControlKnob, .Panel = page, .X = 14,
         .Y = 45, .Caption = "Cutoff", .Options = kKnobOptions, .Style = kKnobStyle},
        {.Index = i + 3, .Name = q.c_str(), .Description = "Q", .Kind = TParamKind::Normalised,
         .Unit = TParamUnit::Steps, .Min = 1, .Max = 1000, .Default = 1, .Control = kControlKnob, .Panel = page, .X = 56,
         .Y = 45, .Caption = "Q", .Options = kKnobOptions, .Style = kKnobStyle},
        {.Index = i + 4, .Name = b.c_str(), .Description = "Bandwidth. Only applies if type is bandpass or notch",
         .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 1, .Max = 1000, .Default = 1,
         .Control = kControlKnob, .Panel = page, .X = 98, .Y = 45, .Caption = "BW", .Options = kKnobOptions,
         .Style = kKnobStyle},
        {.Index = i + 5, .Name = src.c_str(), .Description = "Tracking or modulation source",
         .Kind = TParamKind::TrackSource, .Unit = TParamUnit::Choice, .Min = 0, .Max = 2048, .Default = 0,
         .Control = kControlValueList, .Panel = page, .X = 178, .Y = 26, .Caption = "Trk1", .Options = kBoxOptions,
         .Style = kKnobStyle},
        {.Index = i + 6, .Name = amt.c_str(), .Description = "Amount of track/mod source to use",
         .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader, .Min = -1502, .Max = 1502, .Default = 1000,
         .Control = kControlValueBox, .Panel = page, .X = 178, .Y = 42, .Caption = "Trk1+", .Options = kBoxOptions,
         .Style = kKnobStyle},
    };
    // Has to stay inside the loop: the arrays and the strings they point into are built anew for
    // each side and are gone when the pass ends.
    Declare(c, rows);
  }
}

// The voice FFT filter: channel mode, then each setting left and right.
void DeclareVoiceFft(TPAMSynth2& c) {
  // Index 84, a single row for both channels. It goes on the parent FFT page, while the paired
  // settings below go on the left and right pages.
  const TParamRow channels[] = {
      {.Index = kFftChannels, .Name = "FFT Filter Channels", .Description = "Channel mode", .Kind = TParamKind::Number,
       .Min = 0, .Max = 8, .Default = 1, .Randomisable = true, .Control = kControlValueList, .Panel = kPageVoiceFft, .X = 100, .Y = 4,
       .Caption = "Channel Mode", .Options = kBoxOptions, .Style = kBoxStyle},
  };
  Declare(c, channels);
  // One entry describes two parameters. Range, default, control, caption and position are shared,
  // so the two sides cannot drift apart; what differs is the index, the page and, for some
  // entries, the name. The table fills this struct by position, without member names, so
  // reordering the members would silently change what its numbers mean wherever the types still
  // fit.
  struct TPair {
    // Both indices are written out because the distance between them varies. It is 1 for most
    // settings (cutoff 93 and 94), 5 for the bands (105 and 110) and 2 for the tracking settings
    // (115 and 117).
    int32_t Left, Right;
    const char* Name;
    // Null means that the right side carries the same name as the left. "FFT Cutoff" is thus the
    // name of both 93 and 94, and the index is what tells them apart. The five bands and the
    // smooth setting give a right name of their own.
    const char* RightName;
    TParamKind Kind;
    int32_t Min, Max, Default, Control;
    const char* Caption;
    // The vertical position comes first here, the reverse of the rows elsewhere in this file. The
    // first entry's 4, 120 therefore means y 4 and x 120.
    int32_t Top, X;
    // Chooses options and style in the loop below, not the control itself, which comes from the
    // Control member. The two must be kept in step by hand: in this table the entries with true
    // are those whose control is 1.
    bool Knob;
  };
  using K = TParamKind;
  // Twenty entries, which give forty parameters and fill 85 to 124 without a gap. The index header
  // pins the end of that run with its assertion that kFftSmoothR is 124. A new setting needs a
  // pair of indices there as well as an entry here, and anything put in the middle moves the
  // indices after it.
  static const TPair kPairs[] = {
      {card::kFftEnabled, kFftEnabledR, "FFT Filter Enabled", nullptr, K::OnOff, 0, 1, 0, 25, "Enabled", 4, 120, false},
      {card::kFftMode, kFftModeR, "FFT Filter Mode", nullptr, K::FilterShape, 0, 32, 0, 25, "Mode", 4, 220, false},
      {kFftSize, kFftSizeR, "FFT Filter Size", nullptr, K::FftBlockSize, 4, 16, 8, 25, "Size", 22, 40, false},
      {kFftWindow, kFftWindowR, "FFT Window Amt", nullptr, K::Thousandths, 0, 1000, 500, 23, "Window", 22, 140, false},
      {kFftCutoff, kFftCutoffR, "FFT Cutoff", nullptr, K::Thousandths, 0, 1000, 100, 1, "Cutoff", 62, 20, true},
      {kFftFine, kFftFineR, "FFT Fine", nullptr, K::Thousandths, -1000, 1000, 0, 1, "C-Fine", 62, 70, true},
      {kFftBandwidth, kFftBandwidthR, "FFT Bandwidth", nullptr, K::Thousandths, 0, 1000, 100, 1, "Bandwidth", 62, 120,
       true},
      {kFftBandwidthFine, kFftBandwidthFineR, "FFT Bandwidth Fine", nullptr, K::Thousandths, -1000, 1000, 0, 1,
       "BW-Fine", 62, 170, true},
      {kFftBase, kFftBaseR, "FFT Base", nullptr, K::Thousandths, 0, 1000, 0, 1, "Base", 62, 220, true},
      // The range bears the base's name, as stored programs know it.
      {kFftRange, kFftRangeR, "FFT Base", nullptr, K::Thousandths, 0, 1000, 1000, 1, "Range", 62, 270, true},
      {card::kFftBand1, kFftBand1R, "FFT Band1", "FFT Band1R", K::FaderGain, -1502, 1502, 1000, 1, "EQ1", 122, 20,
       true},
      {card::kFftBand1 + 1, kFftBand1R + 1, "FFT Band2", "FFT Band2R", K::FaderGain, -1502, 1502, 1000, 1, "EQ2", 122,
       70, true},
      {card::kFftBand1 + 2, kFftBand1R + 2, "FFT Band3", "FFT Band3R", K::FaderGain, -1502, 1502, 1000, 1, "EQ3", 122,
       120, true},
      {card::kFftBand1 + 3, kFftBand1R + 3, "FFT Band4", "FFT Band4R", K::FaderGain, -1502, 1502, 1000, 1, "EQ4", 122,
       170, true},
      {card::kFftBand1 + 4, kFftBand1R + 4, "FFT Band5", "FFT Band5R", K::FaderGain, -1502, 1502, 1000, 1, "EQ5", 122,
       220, true},
      {kFftCutoffTrackSrc, kFftCutoffTrackSrcR, "FFT Cutoff Track Src", nullptr, K::TrackSource, 0, 2048, 0, 25,
       "Cutoff Trk", 172, 80, false},
      {kFftCutoffTrackAmt, kFftCutoffTrackAmtR, "FFT Cutoff Track Amt", nullptr, K::FaderGain, -1502, 1502, 1000, 23,
       "Cutoff Trk+", 172, 226, false},
      {kFftBandwidthTrackSrc, kFftBandwidthTrackSrcR, "FFT Bandwidth Track Src", nullptr, K::TrackSource, 0, 2048, 0,
       25, "Bandwidth Trk", 188, 80, false},
      {kFftBandwidthTrackAmt, kFftBandwidthTrackAmtR, "FFT Bandwidth Track Amt", nullptr, K::FaderGain, -1502, 1502,
       1000, 23, "Bandwidth Trk+", 188, 226, false},
      {kFftSmooth, kFftSmoothR, "FFT Smooth", "FFT Smooth R", K::Thousandths, -1000, 1000, 0, 23, "Smooth", 22, 240,
       false},
  };
  // Declares the left and then the right parameter of each entry, so the rows do not come in index
  // order: the bands go 105, 110, 106, 111 and so on. The index in the row, not its turn in this
  // loop, says which parameter it is.
  for (const TPair& p : kPairs)
    for (int32_t side = 0; side < 2; ++side) {
      // The tracking pairs take the knob style in their value boxes.
      const bool tracking = p.Left >= kFftCutoffTrackSrc && p.Left <= kFftBandwidthTrackAmtR;
      // The tracking test looks at the left index alone. Its range is 115 to 122, and the left
      // indices 115, 116, 119 and 120 fall inside it, while Smooth at 123 falls outside and keeps
      // the box style. No description or unit is given here, so those members stay at the defaults
      // of TParamRow. The name falls back to the left's unless this is the right side and a right
      // name exists.
      const TParamRow row[] = {
          {.Index = side ? p.Right : p.Left, .Name = side && p.RightName ? p.RightName : p.Name, .Kind = p.Kind,
           .Min = p.Min, .Max = p.Max, .Default = p.Default, .Randomisable = true, .Control = p.Control,
           .Panel = side ? kPageFftRight : kPageFftLeft, .X = p.X, .Y = p.Top, .Caption = p.Caption,
           .Options = p.Knob ? kKnobOptions : kBoxOptions, .Style = p.Knob || tracking ? kKnobStyle : kBoxStyle},
      };
      Declare(c, row);
    }
}

// The pitch shifter takes 125 to 133: the shared channel mode first, then four settings for the
// left at 126 to 129 and the same four for the right at 130 to 133. Both sides come from one set
// of rows, so a changed range or default applies to both. The channel mode stays on the parent
// page and each side has a page to itself.
void DeclareVoicePitchShift(TPAMSynth2& c) {
  const TParamRow channel[] = {
      {.Index = kPitchShiftChannelMode, .Name = "PitchShift Chn Mode", .Kind = TParamKind::Number, .Min = 0, .Max = 8,
       .Default = 1, .Control = kControlValueList, .Panel = kPageVoicePitchShift, .X = 156, .Y = 4, .Caption = "Channel Mode",
       .Options = kBoxOptions, .Style = kBoxStyle},
  };
  Declare(c, channel);
  for (int32_t side = 0; side < 2; ++side) {
    // Start of the side's four indices, 126 or 130. The rows add 0 to 3 to it, in the order mode,
    // coarse, fine, shift speed, which has to match the order in the index enum.
    const int32_t i = side ? kPitchShiftModeR : card::kPitchShiftMode;
    const int32_t page = side ? kPagePitchShiftRight : kPagePitchShiftLeft;
    // An empty suffix on the left and " R" on the right give "PitchShift Mode" and "PitchShift
    // Mode R".
    const char* const r = side ? " R" : "";
    // The explicit std::string starts the concatenation, since a string literal and a character
    // pointer cannot be added. As with the filters, the strings are named so that the pointers in
    // the rows stay valid up to the Declare call.
    const std::string mode = std::string("PitchShift Mode") + r, coarse = std::string("PitchShift Coarse") + r,
                      fine = std::string("PitchShift Fine") + r, frq = std::string("PitchShift ShiftFrq") + r;
    // Coarse runs 48 semitones either way, which is four octaves up and four down. Fine and shift
    // speed are stored as whole thousandths, so fine spans -1000 to 1000 around a default of 0 and
    // shift speed starts at 400 out of 1000.
    const TParamRow rows[] = {
        {.Index = i, .Name = mode.c_str(), .Kind = TParamKind::Number, .Min = 0, .Max = 16, .Default = 0,
         .Control = kControlValueList, .Panel = page, .X = 156, .Y = 4, .Caption = "Mode", .Options = kBoxOptions,
         .Style = kBoxStyle},
        {.Index = i + 1, .Name = coarse.c_str(), .Kind = TParamKind::Number, .Unit = TParamUnit::Semitones, .Min = -48,
         .Max = 48, .Default = 0, .Control = kControlKnob, .Panel = page, .X = 30, .Y = 40, .Caption = "Coarse",
         .Options = kKnobOptions, .Style = kKnobStyle},
        {.Index = i + 2, .Name = fine.c_str(), .Kind = TParamKind::Thousandths, .Unit = TParamUnit::PerMille,
         .Min = -1000, .Max = 1000, .Default = 0, .Control = kControlKnob, .Panel = page, .X = 94, .Y = 40, .Caption = "Fine",
         .Options = kKnobOptions, .Style = kKnobStyle},
        {.Index = i + 3, .Name = frq.c_str(), .Kind = TParamKind::Thousandths, .Unit = TParamUnit::PerMille, .Min = 0,
         .Max = 1000, .Default = 400, .Control = kControlKnob, .Panel = page, .X = 158, .Y = 40, .Caption = "ShiftSpd",
         .Options = kKnobOptions, .Style = kKnobStyle},
    };
    Declare(c, rows);
  }
}

// Pages of the tables below.
constexpr int32_t D = kPageVoiceDistortion, G = kPageMiscGlobal, X = kPageOscMix, T = kPageTracking,
                  M = kPageMidi;

// Twenty-three rows, 151 to 173: twelve distortion settings, the five effect places and six
// reserved places. The place defaults run from 0 for distortion through FFT, filter 3 and filter 4
// to 4 for the pitch shifter, and the reserved rows go on from 5 to 10, so all eleven start out
// different. The literals 164 to 167 are kOrder1 + 1 to kOrder1 + 4 and must move with it. The
// reserved rows name no control, page or caption.
const TParamRow kDistortionRows[] = {
    {.Index = kDistMode, .Name = "Dist mode", .Description = "On/off for osc distortion.", .Kind = TParamKind::OnOff,
     .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0, .Control = kControlValueList, .Panel = D, .X = 238, .Y = 5,
     .Caption = "Enabled", .Options = kTextLeftMiddle, .Style = 0},
    {.Index = kDistType, .Name = "Dist type", .Description = "Distortion type.", .Kind = TParamKind::Number, .Min = 0,
     .Max = 64, .Default = 0, .Control = kControlValueList, .Panel = D, .X = 320, .Y = 5, .Caption = "Type", .Options = kTextLeftMiddle,
     .Style = 0},
    {.Index = kDistGain, .Name = "Dist gain", .Description = "Distortion gain", .Kind = TParamKind::Thousandths,
     .Unit = TParamUnit::PerMille, .Min = 0, .Max = 2000, .Default = 200, .Control = kControlKnob, .Panel = D, .X = 28,
     .Y = 45, .Caption = "Gain"},
    {.Index = kDistGainFine, .Name = "Dist gain fine", .Description = "Distortion gain fine",
     .Kind = TParamKind::Thousandths, .Unit = TParamUnit::PerMille, .Min = -1000, .Max = 1000, .Default = 0,
     .Control = kControlKnob, .Panel = D, .X = 80, .Y = 45, .Caption = "Gain Fine"},
    {.Index = kDistInpVol, .Name = "Dist InpVol", .Description = "Distortion input volume",
     .Kind = TParamKind::Thousandths, .Unit = TParamUnit::PerMille, .Min = -1000, .Max = 1000, .Default = 700,
     .Control = kControlKnob, .Panel = D, .X = 132, .Y = 45, .Caption = "InpVol"},
    {.Index = kDistClip, .Name = " Dist Clip", .Description = "Dist clip threshold", .Kind = TParamKind::FaderGain,
     .Unit = TParamUnit::Fader, .Min = 0, .Max = 1502, .Default = 1000, .Control = kControlKnob, .Panel = D, .X = 184, .Y = 45,
     .Caption = "Clip"},
    {.Index = kDistClipCenter, .Name = " Dist Clip Center", .Description = "Dist Clip Center",
     .Kind = TParamKind::Thousandths, .Unit = TParamUnit::PerMille, .Min = -1000, .Max = 1000, .Default = 0,
     .Control = kControlKnob, .Panel = D, .X = 236, .Y = 45, .Caption = "Center"},
    {.Index = kDistClipSmooth, .Name = " Dist Clip Smooth", .Description = "Dist Clip Smooth",
     .Kind = TParamKind::Thousandths, .Unit = TParamUnit::PerMille, .Min = 0, .Max = 1000, .Default = 500,
     .Control = kControlKnob, .Panel = D, .X = 288, .Y = 45, .Caption = "Smooth"},
    {.Index = kDistClipMode, .Name = "Dist Clip Mode", .Description = "Distortion clip", .Kind = TParamKind::Number,
     .Min = 0, .Max = 16, .Default = 1, .Control = kControlValueList, .Panel = D, .X = 402, .Y = 5, .Caption = "Clip?",
     .Options = kTextLeftMiddle, .Style = 0},
    {.Index = kDistDryWet, .Name = "Dist Dry Wet", .Description = "Dry Wet", .Kind = TParamKind::Thousandths,
     .Unit = TParamUnit::PerMille, .Min = 0, .Max = 1000, .Default = 500, .Control = kControlKnob, .Panel = D, .X = 340,
     .Y = 45, .Caption = "Dry/Wet"},
    {.Index = kDistTrackSrc, .Name = "Dist Track1Src", .Description = "Tracking or modulation source",
     .Kind = TParamKind::TrackSource, .Unit = TParamUnit::Choice, .Min = 0, .Max = 2048, .Default = 0,
     .Control = kControlValueList, .Panel = D, .X = 415, .Y = 26, .Caption = "Trk1", .Options = kTextLeftMiddle},
    {.Index = kDistTrackAmt, .Name = "Dist Track1Amt", .Description = "Amount of track/mod source to use",
     .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader, .Min = -1502, .Max = 1502, .Default = 1000,
     .Control = kControlValueBox, .Panel = D, .X = 415, .Y = 42, .Caption = "Trk1+", .Options = kTextLeftMiddle},
    {.Index = kOrder1, .Name = "Dist Order", .Description = "Voice Distortion Order", .Kind = TParamKind::Number,
     .Min = 0, .Max = 16, .Default = 0, .Control = kControlValueList, .Panel = G, .X = 582, .Y = 28, .Caption = "Voice Dist Order",
     .Options = kTextLeftMiddle, .Style = 0},
    {.Index = 164, .Name = "FFT Order", .Description = "Voice FFT Order", .Kind = TParamKind::Number, .Min = 0,
     .Max = 16, .Default = 1, .Control = kControlValueList, .Panel = G, .X = 582, .Y = 42, .Caption = "Voice FFT Order",
     .Options = kTextLeftMiddle, .Style = 0},
    {.Index = 165, .Name = "Flt3 Order", .Description = "Voice Flt3 Order", .Kind = TParamKind::Number, .Min = 0,
     .Max = 16, .Default = 2, .Control = kControlValueList, .Panel = G, .X = 582, .Y = 56, .Caption = "Voice Flt3 Order",
     .Options = kTextLeftMiddle, .Style = 0},
    {.Index = 166, .Name = "Flt4 Order", .Description = "Voice Flt4 Order", .Kind = TParamKind::Number, .Min = 0,
     .Max = 16, .Default = 3, .Control = kControlValueList, .Panel = G, .X = 582, .Y = 70, .Caption = "Voice Flt4 Order",
     .Options = kTextLeftMiddle, .Style = 0},
    {.Index = 167, .Name = "PitchShift Order", .Description = "Voice PitchShift Order", .Kind = TParamKind::Number,
     .Min = 0, .Max = 16, .Default = 4, .Control = kControlValueList, .Panel = G, .X = 582, .Y = 84,
     .Caption = "Voice PShift Order", .Options = kTextLeftMiddle, .Style = 0},
    {.Index = kReserved1, .Name = "Reserved1", .Description = "Reserved", .Kind = TParamKind::Number, .Min = 0,
     .Max = 16, .Default = 5},
    {.Index = kReserved1 + 1, .Name = "Reserved2", .Description = "Reserved", .Kind = TParamKind::Number, .Min = 0,
     .Max = 16, .Default = 6},
    {.Index = kReserved1 + 2, .Name = "Reserved3", .Description = "Reserved", .Kind = TParamKind::Number, .Min = 0,
     .Max = 16, .Default = 7},
    {.Index = kReserved1 + 3, .Name = "Reserved4", .Description = "Reserved", .Kind = TParamKind::Number, .Min = 0,
     .Max = 16, .Default = 8},
    {.Index = kReserved1 + 4, .Name = "Reserved5", .Description = "Reserved", .Kind = TParamKind::Number, .Min = 0,
     .Max = 16, .Default = 9},
    {.Index = kReserved1 + 5, .Name = "Reserved6", .Description = "Reserved", .Kind = TParamKind::Number, .Min = 0,
     .Max = 16, .Default = 10},
};

// Two index runs share this table: 6246 to 6264, then the MPE levels at 8054 to 8058. Layout
// crosses tables too. The global speed rows continue, at x 582 and from y 104, the column that the
// effect places begin in the table above, in steps of 14. The MPE rows continue the oscillator mix
// column at x 640 in steps of 13. Amp tracking starts with source 1 and amount -1000, while pan
// and pitch start with source 0 and amount 1000. The rows on the global page leave Randomisable
// unset; the others set it.
const TParamRow kMixRows[] = {
    {.Index = kSendMixOn, .Name = "FX/Dry Send Mix On",
     .Description = "Enables mixing of fx and dry amounts for each oscillator to out effects.",
     .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0, .Randomisable = true,
     .Control = kControlValueList, .Panel = X, .X = 640, .Y = 2, .Caption = "FX/Dry Send", .Options = kTextLeftMiddle, .Style = 0},
    {.Index = kDetune1Reverse, .Name = "Detune1Reverse", .Description = "Specifies to use reverse wave for detune1",
     .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0, .Randomisable = true,
     .Control = kControlValueList, .Panel = X, .X = 640, .Y = 15, .Caption = "DTune1 Reverse", .Options = kTextLeftMiddle, .Style = 0},
    {.Index = kDetune2Reverse, .Name = "Detune2Reverse", .Description = "Specifies to use reverse wave for detune2",
     .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0, .Randomisable = true,
     .Control = kControlValueList, .Panel = X, .X = 640, .Y = 28, .Caption = "DTune2 Reverse", .Options = kTextLeftMiddle, .Style = 0},
    {.Index = kAmpTrackSrc, .Name = "Amp Track Src", .Kind = TParamKind::TrackSource, .Unit = TParamUnit::Choice,
     .Min = 0, .Max = 2048, .Default = 1, .Randomisable = true, .Control = kControlValueList, .Panel = T, .X = 60, .Y = 20,
     .Caption = "Amp Trk", .Options = kTextLeftMiddle},
    {.Index = kAmpTrackAmt, .Name = "Amp Track Amt", .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader,
     .Min = -1502, .Max = 1502, .Default = -1000, .Randomisable = true, .Control = kControlValueBox, .Panel = T, .X = 60, .Y = 36,
     .Caption = "Amp Trk+", .Options = kTextLeftMiddle},
    {.Index = kPanTrackSrc, .Name = "Pan Track Src", .Kind = TParamKind::TrackSource, .Unit = TParamUnit::Choice,
     .Min = 0, .Max = 2048, .Default = 0, .Randomisable = true, .Control = kControlValueList, .Panel = T, .X = 60, .Y = 52,
     .Caption = "Pan Trk", .Options = kTextLeftMiddle},
    {.Index = kPanTrackAmt, .Name = "Pan Track Amt", .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader,
     .Min = -1502, .Max = 1502, .Default = 1000, .Randomisable = true, .Control = kControlValueBox, .Panel = T, .X = 60, .Y = 68,
     .Caption = "Pan Trk+", .Options = kTextLeftMiddle},
    {.Index = kPitchTrackSrc, .Name = "Pitch Track Src", .Kind = TParamKind::TrackSource, .Unit = TParamUnit::Choice,
     .Min = 0, .Max = 2048, .Default = 0, .Randomisable = true, .Control = kControlValueList, .Panel = T, .X = 60, .Y = 84,
     .Caption = "Pitch Trk", .Options = kTextLeftMiddle},
    {.Index = kPitchTrackAmt, .Name = "Pitch Track Amt", .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader,
     .Min = -1502, .Max = 1502, .Default = 1000, .Randomisable = true, .Control = kControlValueBox, .Panel = T, .X = 60, .Y = 100,
     .Caption = "Pitch Trk+", .Options = kTextLeftMiddle},
    {.Index = kSoftPedalVol, .Name = "Soft Pedal Vol", .Kind = TParamKind::Thousandths, .Unit = TParamUnit::PerMille,
     .Min = 0, .Max = 2000, .Default = 500, .Randomisable = true, .Control = kControlValueBox, .Panel = M, .X = 88, .Y = 28,
     .Caption = "Soft Pedal Vol", .Options = kTextLeftMiddle, .Style = 0},
    {.Index = kHold2PedalAmt, .Name = "Hold2PedalAmt", .Kind = TParamKind::Hundredths, .Unit = TParamUnit::Hundredths,
     .Min = 0, .Max = 2000, .Default = 400, .Randomisable = true, .Control = kControlValueBox, .Panel = M, .X = 88, .Y = 42,
     .Caption = "Hold2 Pedal Amt", .Options = kTextLeftMiddle, .Style = 0},
    {.Index = kGlobalSpeed, .Name = "Global Speed", .Description = "Global Speed", .Kind = TParamKind::Hundredths,
     .Unit = TParamUnit::Hundredths, .Min = 0, .Max = 2000, .Default = 100, .Control = kControlValueBox, .Panel = G, .X = 582,
     .Y = 104, .Caption = "Global Speed", .Options = kTextLeftMiddle, .Style = 0},
    {.Index = kGlobalSpeedMode, .Name = "Global Speed Mode", .Description = "Global Speed Mode",
     .Kind = TParamKind::Number, .Min = 0, .Max = 16, .Default = 0, .Control = kControlValueList, .Panel = G, .X = 582, .Y = 118,
     .Caption = "Global Speed Mode", .Options = kTextLeftMiddle, .Style = 0},
    {.Index = kGlobalSpeedSrc, .Name = "Global Speed TrkSrc", .Kind = TParamKind::TrackSource,
     .Unit = TParamUnit::Choice, .Min = 0, .Max = 2048, .Default = 0, .Control = kControlValueBox, .Panel = G, .X = 582, .Y = 132,
     .Caption = "Global Speed TrkSrc", .Options = kTextLeftMiddle, .Style = 0},
    {.Index = kGlobalSpeedAmt, .Name = "Global Speed TrkAmt", .Kind = TParamKind::FaderGain,
     .Unit = TParamUnit::Fader, .Min = -1502, .Max = 1502, .Default = 1000, .Control = kControlValueBox, .Panel = G, .X = 582,
     .Y = 146, .Caption = "Global Speed TrkAmt", .Options = kTextLeftMiddle, .Style = 0},
    {.Index = kPortaKeyAmt, .Name = "PortaKey Amt", .Kind = TParamKind::Hundredths, .Unit = TParamUnit::Hundredths,
     .Min = 0, .Max = 2000, .Default = 100, .Control = kControlValueBox, .Panel = G, .X = 582, .Y = 160,
     .Caption = "PortaKey Amt", .Options = kTextLeftMiddle, .Style = 0},
    {.Index = kPortaVelAmt, .Name = "PortaVel Amt", .Kind = TParamKind::Hundredths, .Unit = TParamUnit::Hundredths,
     .Min = 0, .Max = 2000, .Default = 100, .Control = kControlValueBox, .Panel = G, .X = 582, .Y = 174,
     .Caption = "PortaVel Amt", .Options = kTextLeftMiddle, .Style = 0},
    {.Index = kGlidePitchAmt, .Name = "GlidePitch Amt", .Kind = TParamKind::Hundredths,
     .Unit = TParamUnit::Hundredths, .Min = 0, .Max = 2000, .Default = 100, .Control = kControlValueBox, .Panel = G, .X = 582,
     .Y = 188, .Caption = "GlidePitch Amt", .Options = kTextLeftMiddle, .Style = 0},
    {.Index = kPitchBend2Pitch, .Name = "PitchBend 2 Pitch", .Kind = TParamKind::Hundredths,
     .Unit = TParamUnit::Hundredths, .Min = 0, .Max = 2000, .Default = 100, .Control = kControlValueBox, .Panel = G, .X = 582,
     .Y = 202, .Caption = "PitchBend Amt", .Options = kTextLeftMiddle, .Style = 0},
    {.Index = kMpeC1, .Name = "MPEc1", .Description = "MPE Continue level 1", .Kind = TParamKind::FaderGain,
     .Unit = TParamUnit::Fader, .Min = 0, .Max = 1502, .Default = 0, .Randomisable = true, .Control = kControlValueBox,
     .Panel = X, .X = 640, .Y = 41, .Caption = "MPEc1", .Options = kTextLeftMiddle, .Style = 0},
    {.Index = kMpeC2, .Name = "MPEc2", .Description = "MPE Continue Level 2", .Kind = TParamKind::FaderGain,
     .Unit = TParamUnit::Fader, .Min = 0, .Max = 1502, .Default = 0, .Randomisable = true, .Control = kControlValueBox,
     .Panel = X, .X = 640, .Y = 54, .Caption = "MPEc2", .Options = kTextLeftMiddle, .Style = 0},
    {.Index = kMpeVel, .Name = "MPEcVel", .Description = "Velocity to MPE-Cont", .Kind = TParamKind::FaderGain,
     .Unit = TParamUnit::Fader, .Min = 0, .Max = 1502, .Default = 0, .Randomisable = true, .Control = kControlValueBox,
     .Panel = X, .X = 640, .Y = 67, .Caption = "MPEcVel", .Options = kTextLeftMiddle, .Style = 0},
    {.Index = kMpeKey, .Name = "MPEcKey", .Description = "Key to MPE-Cont", .Kind = TParamKind::FaderGain,
     .Unit = TParamUnit::Fader, .Min = 0, .Max = 1502, .Default = 0, .Randomisable = true, .Control = kControlValueBox,
     .Panel = X, .X = 640, .Y = 80, .Caption = "MPEcKey", .Options = kTextLeftMiddle, .Style = 0},
    {.Index = kMpeModWheel, .Name = "MPEcMDW", .Description = "Mod Wheel to MPE-Cont", .Kind = TParamKind::FaderGain,
     .Unit = TParamUnit::Fader, .Min = 0, .Max = 1502, .Default = 0, .Randomisable = true, .Control = kControlValueBox,
     .Panel = X, .X = 640, .Y = 93, .Caption = "MPEcMDW", .Options = kTextLeftMiddle, .Style = 0},
};

// Page shorthands for the table below, whose nineteen rows take 6265 to 6283: six for FM, eight
// for RM, five for Synch. On each page they form one column at x 66, from y 34 in steps of 16, to
// the left of the matrix that starts at x 170. Index order is not screen order: FM Amp is the
// second FM index but stands last, at y 114. Check the whole column for a free place before moving
// a row.
constexpr int32_t F = kPageFM, R = kPageRM, S = kPageSynch;
// "RM Clip" keeps its place at 146 and "RM Clip To" its place at 130; each
// carries the caption that names it.
const TParamRow kCrossRows[] = {
    {.Index = kFmEnabled, .Name = "FM Enabled", .Description = "FM On/Off", .Kind = TParamKind::OnOff,
     .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0, .Randomisable = true, .Control = kControlValueList, .Panel = F,
     .X = 66, .Y = 34, .Caption = "Enabled", .Options = kTextLeftMiddle, .Style = 0},
    {.Index = kFmAmp, .Name = "FM Amp", .Description = "Global amplitude for all FM mod levels.",
     .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader, .Min = -1502, .Max = 1502, .Default = 1000,
     .Randomisable = true, .Control = kControlValueBox, .Panel = F, .X = 66, .Y = 114, .Caption = "FM Amp", .Options = kTextLeftMiddle,
     .Style = 0},
    {.Index = kFmMixMode, .Name = "FM Mix Mode", .Description = "Specifies how to mix the input modulation signals.",
     .Kind = TParamKind::Number, .Min = 0, .Max = 32, .Default = 0, .Randomisable = true, .Control = kControlValueList, .Panel = F,
     .X = 66, .Y = 50, .Caption = "Mix", .Options = kTextLeftMiddle, .Style = 0},
    {.Index = kFmMixClipMode, .Name = "FM Mix Clip Mode", .Description = "Specifies to clip offsets",
     .Kind = TParamKind::Number, .Min = 0, .Max = 16, .Default = 1, .Randomisable = true, .Control = kControlValueList, .Panel = F,
     .X = 66, .Y = 66, .Caption = "Clip?", .Options = kTextLeftMiddle, .Style = 0},
    {.Index = kFmMixClip, .Name = "FM Mix Clip", .Description = "Factor of wave length to clip",
     .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader, .Min = 0, .Max = 1502, .Default = 1000,
     .Randomisable = true, .Control = kControlValueBox, .Panel = F, .X = 66, .Y = 82, .Caption = "Clip%", .Options = kTextLeftMiddle,
     .Style = 0},
    {.Index = kFmFunction, .Name = "FM Function", .Description = "Specifies how to apply the fm.",
     .Kind = TParamKind::Number, .Min = 0, .Max = 32, .Default = 0, .Randomisable = true, .Control = kControlValueList, .Panel = F,
     .X = 66, .Y = 98, .Caption = "FM Func", .Options = kTextLeftMiddle, .Style = 0},
    {.Index = kRmEnabled, .Name = "RM Enabled", .Description = "RM On/Off", .Kind = TParamKind::OnOff,
     .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0, .Randomisable = true, .Control = kControlValueList, .Panel = R,
     .X = 66, .Y = 34, .Caption = "Enabled", .Options = kTextLeftMiddle, .Style = 0},
    {.Index = kRmAmp, .Name = "RM Amp", .Description = "Global amplitude for all RM mod levels.",
     .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader, .Min = -1502, .Max = 1502, .Default = 1000,
     .Randomisable = true, .Control = kControlValueBox, .Panel = R, .X = 66, .Y = 98, .Caption = "RM Amp", .Options = kTextLeftMiddle,
     .Style = 0},
    {.Index = kRmMode, .Name = "RM Mode", .Description = "Specifies how to apply the RM", .Kind = TParamKind::Number,
     .Min = 0, .Max = 32, .Default = 0, .Randomisable = true, .Control = kControlValueList, .Panel = R, .X = 66, .Y = 66,
     .Caption = "Func", .Options = kTextLeftMiddle, .Style = 0},
    {.Index = kRmDcOffset, .Name = "RM DCOffset", .Description = "Specifies DC offset for some RM functions.",
     .Kind = TParamKind::Thousandths, .Unit = TParamUnit::PerMille, .Min = -2000, .Max = 2000, .Default = 1000,
     .Randomisable = true, .Control = kControlValueBox, .Panel = R, .X = 66, .Y = 82, .Caption = "DCOffset", .Options = kTextLeftMiddle,
     .Style = 0},
    {.Index = kRmMixMode, .Name = "RM Mix Mode", .Description = "Specifies how to mix the input modulation signals.",
     .Kind = TParamKind::Number, .Min = 0, .Max = 32, .Default = 0, .Randomisable = true, .Control = kControlValueList, .Panel = R,
     .X = 66, .Y = 50, .Caption = "Mix", .Options = kTextLeftMiddle, .Style = 0},
    {.Index = kRmClipMode, .Name = "RM Clip Mode", .Description = "Clip mode", .Kind = TParamKind::Number, .Min = 0,
     .Max = 12, .Default = 0, .Randomisable = true, .Control = kControlValueList, .Panel = R, .X = 66, .Y = 114,
     .Caption = "Clip?", .Options = kTextLeftMiddle, .Style = 0},
    {.Index = kRmClip, .Name = "RM Clip", .Description = "Clip threshold", .Kind = TParamKind::Thousandths,
     .Unit = TParamUnit::PerMille, .Min = -4096, .Max = 4096, .Default = 1000, .Randomisable = true, .Control = kControlValueBox,
     .Panel = R, .X = 66, .Y = 146, .Caption = "Clip", .Options = kTextLeftMiddle, .Style = 0},
    {.Index = kRmClipTo, .Name = "RM Clip To", .Description = "Clip to", .Kind = TParamKind::Thousandths,
     .Unit = TParamUnit::PerMille, .Min = -4096, .Max = 4096, .Default = 1000, .Randomisable = true, .Control = kControlValueBox,
     .Panel = R, .X = 66, .Y = 130, .Caption = "ClipTo", .Options = kTextLeftMiddle, .Style = 0},
    {.Index = kSynchEnabled, .Name = "Synch Enabled", .Description = "Synch On/Off", .Kind = TParamKind::OnOff,
     .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0, .Randomisable = true, .Control = kControlValueList, .Panel = S,
     .X = 66, .Y = 34, .Caption = "Enabled", .Options = kTextLeftMiddle, .Style = 0},
    {.Index = kSynchAmp, .Name = "Synch Amp", .Description = "Global amplitude for all Synch mod levels.",
     .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader, .Min = -1502, .Max = 1502, .Default = 1000,
     .Randomisable = true, .Control = kControlValueBox, .Panel = S, .X = 66, .Y = 98, .Caption = "Synch Amp", .Options = kTextLeftMiddle,
     .Style = 0},
    {.Index = kSynchFunction, .Name = "Synch Function", .Description = "Specifies synch function",
     .Kind = TParamKind::Number, .Min = 0, .Max = 32, .Default = 0, .Randomisable = true, .Control = kControlValueList, .Panel = S,
     .X = 66, .Y = 50, .Caption = "Func", .Options = kTextLeftMiddle, .Style = 0},
    {.Index = kSynchDcThreshold, .Name = "Synch DC Threshhold",
     .Description = "Synch threshhold, positive synch slope crossing this level resets phase of target.",
     .Kind = TParamKind::Bipolar, .Unit = TParamUnit::Steps, .Min = -1000, .Max = 1000, .Default = 0,
     .Randomisable = true, .Control = kControlValueBox, .Panel = S, .X = 66, .Y = 82, .Caption = "DC", .Options = kTextLeftMiddle, .Style = 0},
    {.Index = kSynchMixMode, .Name = "Synch Mix Mode",
     .Description = "Specifies how to mix the synch input modulation signals.", .Kind = TParamKind::Number,
     .Min = 0, .Max = 32, .Default = 0, .Randomisable = true, .Control = kControlValueList, .Panel = S, .X = 66, .Y = 66,
     .Caption = "Mix", .Options = kTextLeftMiddle, .Style = 0},
};

}  // namespace

// Builds the full parameter set in layers: what the base class declares, the card's new version of
// a few of those rows, the oscillator blocks, and last the card's global and cross-modulation
// settings. The small local table restates indices 15, 19 and 23, and the voices row restates 14.
void TPAMSynth2::DeclareParams() {
  // Has to come first. The rows that follow declare places 14, 15, 19 and 23 a second time, and
  // the card's version is meant to be the later one.
  TSynthCardXSPSynth::DeclareParams();
  // The layer's three parameters under the card's texts; their places stay.
  static const TParamRow kLayerRows[] = {
      {.Index = kGlideTime, .Name = "Glide Time", .Description = "Pitch glide in milliseconds from start of note .",
       .Kind = TParamKind::Timecents, .Min = -13160, .Max = 12000, .Default = -13160},
      {.Index = kEnv1Sustain, .Name = "ENV1 Sustain",
       .Description = "ENVELOPE SUSTAIN LEVEL - Scales to between 0 and 1.", .Kind = TParamKind::Normalised,
       .Unit = TParamUnit::Steps, .Min = 0, .Max = 127, .Default = 127},
      {.Index = kEnv1ScaleBy, .Name = "Env1ScaleBy", .Description = "Scale Type", .Kind = TParamKind::ModTarget,
       .Unit = TParamUnit::Choice, .Min = 0, .Max = 9, .Default = 1},
  };
  // Glide time starts at its minimum. By the usual timecent rule, 1200 to a doubling counted from
  // one second, -13160 works out at about half a millisecond and the maximum of 12000 at 1024
  // seconds. The sustain default of 127 is the top of its range. None of the three rows names a
  // control, page or position.
  Declare(*this, kLayerRows);
  // The card starts with twelve voices; the layer's row otherwise.
  xsp::DeclareVoicesRow(*this, card::kVoices, 12);
  // Blocks are numbered from 1, so the loop includes kOscCount itself. The lambda gives the block
  // function access to this synth's descriptors by index. Its return type must stay spelled out:
  // without the reference, a lambda returns a copy, and whatever was written through it would be
  // lost.
  for (int32_t n = 1; n <= kOscCount; ++n)
    DeclareUniversalOscBlock(
        n, [this](int32_t index) -> TParamDescriptor& { return Descriptor(index); }, OscPage);
  DeclareGlobalParams();
  DeclareCrossModulation();
}

// The five effects' settings come first, then the mix table. The index ranges do not overlap: 54
// to 83 for the filters, 84 to 124 for the FFT, 125 to 133 for the pitch shifter, 151 to 173 for
// distortion and effect places, and the mix table's two runs from 6246 and 8054. Swapping calls
// would therefore change the declaration order but not which row describes which index.
void TPAMSynth2::DeclareGlobalParams() {
  // The argument counts the pair from zero: 0 is filter 3 and 1 is filter 4.
  DeclareVoiceFilter(*this, 0);
  DeclareVoiceFilter(*this, 1);
  DeclareVoiceFft(*this);
  DeclareVoicePitchShift(*this);
  Declare(*this, kDistortionRows);
  Declare(*this, kMixRows);
}

// Declares the nineteen settings, then 3 x 64 = 192 matrix cells. FM takes 6285 to 6348, RM 6349
// to 6412 and Synch 6413 to 6476, which ends just below kMatrixEnd at 6477.
void TPAMSynth2::DeclareCrossModulation() {
  Declare(*this, kCrossRows);
  // What sets one matrix apart from the others; all else about a cell is worked out from its
  // carrier and modulator. First is the index of cell 1->1.
  struct TMatrix {
    int32_t First;
    const char* Prefix;
    const char* DescriptionPrefix;
    int32_t Page;
  };
  // The prefixes end in a space because the cell text is appended directly, as in "RM 3->2". The
  // names are built from them, so a changed prefix renames sixty-four parameters at once.
  static const TMatrix kMatrices[] = {{kFmMatrix, "FM ", "FM Modulation of ", kPageFM},
                                      {kRmMatrix, "RM ", "RM Modulation of ", kPageRM},
                                      {kSynchMatrix, "Synch ", "Synch Modulation of ", kPageSynch}};
  // The matrices are the innermost loop, so the declaration order interleaves them: FM, RM and
  // Synch for 1->1, then the same three for 2->1, and so on through carrier 1 before carrier 2
  // begins.
  for (int32_t c = 1; c <= kOscCount; ++c)
    for (int32_t m = 1; m <= kOscCount; ++m)
      for (const TMatrix& x : kMatrices) {
        // Modulator first, then carrier: m = 3 and c = 2 gives "3->2". This is the reverse of the
        // index, where the carrier is the major term.
        const std::string cell = std::to_string(m) + "->" + std::to_string(c);
        const std::string name = x.Prefix + cell, description = x.DescriptionPrefix + cell;
        // Modulator 1's cells label the columns, carrier 1's the rows.
        const std::string caption = m == 1 ? std::to_string(c) : c == 1 ? std::to_string(m) : "";
        // For modulator 3 into carrier 2 the FM index is 6285 + 8 * 1 + 2 = 6295, drawn at x 170 +
        // 49 = 219 and y 38 + 30 = 68: carriers run across, modulators down. The stride of 8 is a
        // literal and the index header reserves 64 places a matrix, so a kOscCount above 8 would
        // make cells collide. Cell 1->1 takes the column label "1" and options 0; 3->1 is labelled
        // "3" with the box options; 3->2 has an empty caption.
        const TParamRow row[] = {
            {.Index = x.First + 8 * (c - 1) + (m - 1), .Name = name.c_str(), .Description = description.c_str(),
             .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader, .Min = -1502, .Max = 1502, .Default = 0,
             .Randomisable = true, .Control = kControlValueBox, .Panel = x.Page, .X = 170 + 49 * (c - 1), .Y = 38 + 15 * (m - 1),
             .Caption = caption.c_str(), .Options = m != 1 && c == 1 ? kBoxOptions : 0, .Style = kBoxStyle},
        };
        // One row at a time, because the name, description and caption strings behind its pointers
        // last for a single pass of the inner loop.
        Declare(*this, row);
      }
}
