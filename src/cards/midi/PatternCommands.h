#pragma once
// The pattern commands of the MIDI Mod and MIDI Riff editors as plain card
// operations: the button block (compose, alter, swap, shift, ranges, lane
// switches), the "Func..." menu (compose one lane, transpose, "Beat") and the
// "Reset" menu. Every command first needs the card's "Compose Enabled"; off,
// it shows the refusal and changes nothing. Changes go through the card's
// parameter setters, so they reach the sequencers and the current program.
//
// Threads: GUI thread.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/MenuModel.h"
#include "cards/midi/RiffComposer.h"

struct TEffectEditorLayout;
class TInstrumentCardBase;

struct TPatternCommandLayout {
  TRiffComposeLayout Compose;
  int32_t Enabled = 0, Unit = 0, Length = 0;
  std::vector<std::pair<int32_t, int32_t>> Ranges;       // (min, max) parameter pairs the range buttons set
  std::vector<std::pair<const char*, int32_t>> SingleLanes;  // "Compose Pitch" .. and the lane switch each turns on
  const char* WhatsCompose = "";
  std::vector<const char*> ResetItems;                   // "All steps", then one per lane
};

// What the two pattern cards name alike: their lanes (TCard::Lane, the lane
// switches from kComposeLevel) and compose, step and unit parameters.
// Ranges, chord search, menus and texts are each card's own.
template <class TCard>
TPatternCommandLayout PatternLayoutOf(int32_t lanes) {
  TPatternCommandLayout l;
  TRiffComposeLayout& c = l.Compose;
  c.Lanes = lanes;
  for (int32_t lane = 0; lane < lanes; ++lane) {
    c.LaneFirst[static_cast<size_t>(lane)] = TCard::Lane(lane, 0);
    c.LaneSwitch[static_cast<size_t>(lane)] = TCard::kComposeLevel + lane;
  }
  c.Chance = TCard::kComposeChance;
  c.Alter = TCard::kComposeAlter;
  c.Chord = TCard::kComposeChord;
  c.ChordChance = TCard::kComposeChordChance;
  c.OffChance = TCard::kOffChance;
  c.TieChance = TCard::kTieChance;
  c.Voices = TCard::kVoices;
  c.Steps = TCard::kSteps;
  l.Enabled = TCard::kComposeEnabled;
  l.Unit = TCard::kUnit;
  l.Length = TCard::kLen;
  return l;
}

// The refusal texts of the buttons and of the menu items.
inline constexpr const char* kComposerOffButton = "Composer is not enabled. Set composer enabled to use the composer.";
inline constexpr const char* kComposerOffMenu =
    "Composer is not enabled. Set composer enabled on to use the composer.";

class TPatternCommands {
 public:
  TPatternCommands(TDSPBasePlugin& card, const TPatternCommandLayout& layout);

  // The button tags (the editor layout carries them).
  enum TButtonTag : int32_t {
    kCompose = 1, kShiftBack, kShiftOn, kShiftBack4, kShiftOn4,
    kTransposeUp, kTransposeDown, kTransposeUp12, kTransposeDown12,
    kLanesNone = 10, kLanesAll,
    kAlter = 20, kSwap,
    kRangesFine = 40, kRangesMedium, kRangesCoarse, kRangesVeryFine,
  };
  // The button handler by tag; false (and the refusal shown) while compose is off.
  bool Button(int32_t tag);
  TMenuModel FunctionMenu();
  TMenuModel ResetMenu();
  // The button block on the compose page (panel), with the two popups.
  void AddButtons(TInstrumentCardBase& host, TEffectEditorLayout& layout, int32_t panel);

  void ShiftSteps(int32_t amount);
  void TransposePitchLane(int32_t d);
  void SetComposeLanes(bool on);
  void SetRanges(int32_t n);
  // -1 every lane, else one.
  void ResetLanes(int32_t lane);
  void SetStepLengthPreset(int32_t n);
  TRiffComposer Composer;

 private:
  bool Enabled(const char* refusal);
  // A menu item that needs compose enabled.
  std::function<void()> Guarded(std::function<void()> action);

  TDSPBasePlugin& Card;
  TPatternCommandLayout L;
};
