#pragma once
// Parameter rows the subtractive cards (the template ladder, "ZEviva2",
// "RAruvu", the numbered cards and frameworks on the synthesizer layer)
// declare alike, texts and ranges to the letter.

#include "plugin/DSPBasePlugin.h"
#include "plugin/ParamRow.h"

namespace subtractive {

constexpr const char* kTuneText = "Number of semi-tones by which to adjust the pitch.";
constexpr const char* kFineText = "Finetune in cents. ( A cent is 1 hundredth of a semi-tone )";
constexpr const char* kCutoffText =
    "Filter cutoff frequency in hertz, or scaled to \r1/4 samplerate, depending on filter type";

// A stored place the card keeps but does not use.
constexpr TParamRow kReservedRow{.Name = "Reserved", .Description = "Do not use", .Kind = TParamKind::Reserved,
                                 .Min = 0, .Max = 1, .Default = 0};

// One filter: on, type, cutoff, Q and bandwidth; Index is the offset from the
// filter's first parameter.
constexpr TParamRow kFilterRows[] = {
    {.Index = 0, .Name = "Filter1", .Description = "Turn filter on/off", .Kind = TParamKind::OnOff, .Min = 0,
     .Max = 1},
    {.Index = 1, .Name = "Filter Type", .Description = "Filter type", .Kind = TParamKind::FilterType, .Min = 0,
     .Max = 50},
    {.Index = 2, .Name = "Cutoff", .Description = kCutoffText, .Kind = TParamKind::CutoffKhz, .Min = 10, .Max = 16384,
     .Default = 4096},
    {.Index = 3, .Name = "Q", .Description = "Filter Resonance or Q", .Kind = TParamKind::PercentOfRange, .Min = 1,
     .Max = 1000, .Default = 1},
    {.Index = 4, .Name = "Bandwidth", .Description = "Filter Bandwidth - for bandpass and notch filters",
     .Kind = TParamKind::PercentOfRange, .Min = 1, .Max = 1000, .Default = 1},
};

// Declares rows at first + their Index.
inline void DeclareRowsAt(TDSPBasePlugin& card, int32_t first, std::span<const TParamRow> rows) {
  for (TParamRow r : rows) {
    r.Index += first;
    if (card.IsParamIndex(r.Index)) DeclareParamRow(card.Descriptor(r.Index), r);
  }
}

}  // namespace subtractive
