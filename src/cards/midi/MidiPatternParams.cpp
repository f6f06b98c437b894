/*
 * Turns constexpr tables of parameter rows into declared parameters of whichever step-pattern card
 * is passed in. The tables hold no card's own numbering: a row's Index picks a slot in the
 * caller's index list, or an offset from the first envelope parameter, and the descriptor found
 * that way receives the row through DeclareParamRow. Step lanes are computed instead, 32
 * parameters per lane, with their names and positions derived from the step number. The beat
 * tables at the end serve both the menu and the presets, so a menu tag, a preset number and a tick
 * count stay tied by position.
 */
#include "cards/midi/MidiPatternParams.h"

#include <string>

#include "plugin/DSPBasePlugin.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamRow.h"

namespace midipattern {

namespace {
using K = TParamKind;
// Each row's Index is the slot of the card's index list it fills.
constexpr TParamRow kSequencerRows[] = {
    {.Index = 0, .Name = "Seq1Steps", .Description = "Number of stages for sequencer", .Kind = K::Number,
     .Min = 1, .Max = 32, .Default = 8},
    {.Index = 1, .Name = "Seq1Len", .Description = "Length of step in ticks. 30 = sixteenth, 90 = 3 sixteenths",
     .Kind = K::Number, .Unit = TParamUnit::MsOrTicks, .Min = 0, .Max = 1024, .Default = 30, .Step = 0.1f},
    {.Index = 2, .Name = "Seq1LenF", .Description = "Length of step item.", .Kind = K::Normalised,
     .Unit = TParamUnit::Steps, .Min = 1, .Max = 100, .Default = 75},
    {.Index = 3, .Name = "Seq1Swing", .Description = "Swing", .Kind = K::Normalised, .Unit = TParamUnit::Steps,
     .Min = 1, .Max = 99, .Default = 50},
    {.Index = 4, .Name = "Seq1Glide", .Description = "Glide as a factor of the step length", .Kind = K::Normalised,
     .Unit = TParamUnit::Steps, .Min = 0, .Max = 100, .Default = 0},
    {.Index = 5, .Name = "Seq1Oct", .Description = "Octave Range", .Kind = K::Number, .Min = 0, .Max = 6},
    {.Index = 6, .Name = "Seq1Unit", .Description = "", .Kind = K::LengthUnit, .Unit = TParamUnit::Choice,
     .Min = 0, .Max = 1, .Default = 1},
    {.Index = 7, .Name = "Seq1Mode", .Description = "Mode", .Kind = K::ArpDirection, .Unit = TParamUnit::Choice,
     .Min = 0, .Max = 128},
    {.Index = 8, .Name = "Seq1PitchMode",
     .Description = "How to use the level output of the sequencer when applying it to pitch. Arp is only used with "
                    "oct options.",
     .Kind = K::PitchMode, .Unit = TParamUnit::Choice, .Min = 0, .Max = 3},
};

// The three Index values address the three-slot array of DeclareMainRows through an unchecked
// operator[], so a further row also needs a larger array there and in each caller.
constexpr TParamRow kMainRows[] = {
    {.Index = 0, .Name = "Gain", .Description = "Master Gain", .Kind = K::Hundredths, .Min = 0, .Max = 1000,
     .Default = 100},
    {.Index = 1, .Name = "Tune", .Description = "Number of semi-tones by which to adjust the pitch.",
     .Kind = K::TwoDecimals, .Min = -36, .Max = 36},
    {.Index = 2, .Name = "Voices", .Description = "Number of voices", .Kind = K::Number, .Min = 1, .Max = 8,
     .Default = 1},
};

// The key signature's default of -8 is also its minimum, one below the -7..7 that remain for real
// signatures; it is the value that leaves the choice to the host. As in the other tables, a row's
// Index must stay below the size of the array its Declare function takes.
constexpr TParamRow kArpRows[] = {
    {.Index = 0, .Name = "Seq1Arp", .Description = "Arp Chord, pitches are forced to nearest note in the chords.",
     .Kind = K::Chord, .Unit = TParamUnit::Choice, .Min = 0, .Max = 256},
    {.Index = 1, .Name = "Seq1ArpMode", .Description = "Arp mode or pattern style", .Kind = K::ArpDirectionAlt,
     .Unit = TParamUnit::Choice, .Min = 0, .Max = 256},
    {.Index = 2, .Name = "Seq1ArpChance", .Description = "Chance pitch is forced to arp chord",
     .Kind = K::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 100, .Default = 100},
    {.Index = 3, .Name = "Seq1Diatonic", .Description = "Sequencer Diatonic - forces pitch be in key signature",
     .Kind = K::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1},
    {.Index = 4, .Name = "Seq1DiatChance", .Description = "Chance pitch is diatonically forced",
     .Kind = K::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 100, .Default = 100},
    {.Index = 5, .Name = "Seq1KeySig", .Description = "Key sig, default uses host key signature if available",
     .Kind = K::KeySignatureOrDefault, .Unit = TParamUnit::Choice, .Min = -8, .Max = 7, .Default = -8},
    {.Index = 6, .Name = "Seq1ArpOffset", .Description = "Moves start position of arp generator to align groove.",
     .Kind = K::Number, .Min = 0, .Max = 128},
    {.Index = 7, .Name = "Seq1DiatonicMode", .Description = "Sequencer Diatonic mode", .Kind = K::Strictness,
     .Unit = TParamUnit::Choice, .Min = 0, .Max = 16},
};

// Offsets from the card's first envelope parameter; names come from the card.
constexpr TParamRow kEnvelopeRows[] = {
    {.Index = 0, .Description = "Env to arp level.", .Kind = K::Normalised, .Unit = TParamUnit::Steps, .Min = 0,
     .Max = 1000},
    {.Index = 1, .Description = "Env attack", .Kind = K::Timecents, .Min = -13160, .Max = 12000, .Default = -13160},
    {.Index = 2, .Description = "Env decay", .Kind = K::Timecents, .Min = -13160, .Max = 12000, .Default = -2359},
    {.Index = 3, .Description = "Env sustain", .Kind = K::Normalised, .Unit = TParamUnit::Steps, .Min = 0,
     .Max = 127, .Default = 127},
    {.Index = 4, .Description = "Env release", .Kind = K::Timecents, .Min = -13160, .Max = 12000,
     .Default = -13160},
};
}  // namespace

// The most lenient of these functions: a slot is passed over when it is negative and also when the
// card has no parameter of that number, so one index list can serve cards with fewer parameters.
void DeclareMainRows(TDSPBasePlugin& card, const std::array<int32_t, 3>& i) {
  for (const TParamRow& r : kMainRows) {
    const int32_t index = i[static_cast<size_t>(r.Index)];
    // The sign is tested first, so IsParamIndex and Descriptor are not asked about a -1 slot.
    if (index >= 0 && card.IsParamIndex(index)) DeclareParamRow(card.Descriptor(index), r);
  }
}

// Any negative slot is skipped, not just the one for glide. Other values go to Descriptor without
// the IsParamIndex test of DeclareMainRows, so they must be parameters the card really has.
void DeclareSequencerRows(TDSPBasePlugin& card, const std::array<int32_t, 9>& i) {
  for (const TParamRow& r : kSequencerRows) {
    const int32_t index = i[static_cast<size_t>(r.Index)];
    if (index >= 0) DeclareParamRow(card.Descriptor(index), r);
  }
}

// No slot may be left out here: all eight go straight to Descriptor, and -1 does not mean "none"
// as it does in the two functions above.
void DeclareArpRows(TDSPBasePlugin& card, const std::array<int32_t, 8>& i) {
  for (const TParamRow& r : kArpRows) DeclareParamRow(card.Descriptor(i[static_cast<size_t>(r.Index)]), r);
}

// The five parameters must be consecutive, in the order of the table: with first = 40, attack is
// 41 and release is 44.
void DeclareEnvelopeRows(TDSPBasePlugin& card, int32_t first, const std::array<const char*, 5>& n) {
  // The row is taken by value because the table is constant and its Name is still empty; the
  // card's name is put into the copy.
  for (TParamRow r : kEnvelopeRows) {
    r.Name = n[static_cast<size_t>(r.Index)];
    DeclareParamRow(card.Descriptor(first + r.Index), r);
  }
}

// A lane's place in this table decides its parameter block and its row on the panel, so reordering
// entries would renumber parameters. The pitch limits -64..63 are repeated as clamps in
// TransposePitchLane and in the composer and have to change together with them.
const TLaneRow kStepLanes[8] = {
    {"LevelMod-", "Velocity ", TParamKind::Number, -64, 64, 0, ""},
    {"PitchMod-", "Pitch - ", TParamKind::Number, -64, 63, 0, "Pitch"},
    {"Len%-", "Len scale - ", TParamKind::OffOverTieNumber, -100, 100, 0, "Len%"},
    {"Glide%-", "Glide scale % - ", TParamKind::Bipolar, -100, 100, 0, "Glide%"},
    {"PitchBend-", "Step Pitchbend - ", TParamKind::Bipolar, -100, 100, 0, "Bend"},
    {"SM1-", "Step Mod 1 - ", TParamKind::OffOrNumber, -1, 1000, -1, "SM1"},
    {"SM2-", "Step Mod 2 - ", TParamKind::OffOrNumber, -1, 1000, -1, "SM2"},
    {"SM3-", "Step Mod 3 - ", TParamKind::OffOrNumber, -1, 1000, -1, "SM3"}};

void DeclareStepLanes(TDSPBasePlugin& card, int32_t first, const TLaneRow* rows, int32_t lanes, int32_t page,
                      int32_t drop, int32_t left) {
  // The x of the sixteenth column at the normal spacing, 33 + 705 = 738; it stays fixed while
  // `left` moves.
  constexpr int32_t kLastColumn = 33 + 15 * 47;
  for (int32_t lane = 0; lane < lanes; ++lane)
    for (int32_t s = 0; s < 32; ++s) {
      const TLaneRow& r = rows[lane];
      const std::string step = std::to_string(s + 1);
      const std::string name = r.Name + step, description = r.Description + step;
      // The level lane's boxes carry the step numbers above them; each other
      // lane's name stands left of its first box, in the row's own height.
      const std::string caption = lane == 0 ? step : (s % 16 == 0 ? r.Caption : "");
      // Spreads the columns evenly between `left` and 738; adding 7 before dividing by 15 rounds
      // to the nearest pixel. With left = 50 the span is 688, so column 1 lies at 50 + 695 / 15 =
      // 96 and column 15 at 50 + 688 = 738.
      const int32_t x = left + ((kLastColumn - left) * (s % 16) + 7) / 15;
      // Lane 2, step 17 (s = 16) becomes parameter first + 80, back in the first column at y = 231
      // + 32 + drop. The text pointers belong to strings of this iteration and are dead once it
      // ends.
      DeclareParamRow(card.Descriptor(first + 32 * lane + s),
                      {.Name = name.c_str(), .Description = description.c_str(), .Kind = r.Kind, .Min = r.Min,
                       .Max = r.Max, .Default = r.Default, .Control = kControlValueBox, .Panel = page, .X = x,
                       .Y = 231 + 16 * lane + (s >= 16 ? drop : 0), .Caption = caption.c_str(),
                       .Options = lane == 0 ? 0u : kCaptionLeft, .Style = 0});
    }
}

namespace {
constexpr const char* kBeatNames[] = {"Whole",     "Half",           "Quarter",
                                      "Eighth",    "Eighth Triplet", "Sixteenth",
                                      "Sixteenth Triplet", "Thirty Second", "Thirty Second Triplet"};
// Parallel to kBeatNames, entry for entry. A quarter is 120 ticks, and a triplet is two thirds of
// its plain value: 60 gives 40, 30 gives 20, 15 gives 10.
constexpr int32_t kBeatTicks[] = {480, 240, 120, 60, 40, 30, 20, 15, 10};
}  // namespace

void AddBeatMenu(TMenuModel& menu, const std::function<void(int32_t tag)>& onClick) {
  TMenuModel beat;
  // Each item holds its own copy of onClick and k, so it can still run after this function has
  // returned.
  for (int32_t k = 0; k < 9; ++k) beat.Add(kBeatNames[k], [onClick, k] { onClick(31 + k); });
  menu.AddSub("Beat", std::move(beat));
}

int32_t StepLengthPresetTicks(int32_t n) { return n >= 0 && n < 9 ? kBeatTicks[n] : 0; }

// Writing the unit as well makes the preset mean ticks whatever unit was set before: preset 3
// stores unit 1 and length 60. The range is tested here, not through StepLengthPresetTicks, whose
// 0 for a bad n would otherwise be written as a length.
void ApplyStepLengthPreset(TDSPBasePlugin& card, int32_t unitParam, int32_t lengthParam, int32_t n) {
  if (n < 0 || n > 8) return;
  card.SetParamValue(unitParam, 1);
  card.SetParamValue(lengthParam, kBeatTicks[n]);
}

}  // namespace midipattern
