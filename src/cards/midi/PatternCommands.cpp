/*
 * Carries out the pattern editor's commands by reading and writing card parameters, whose numbers
 * all come from the layout. Buttons arrive as tags in Button and menu items as guarded closures;
 * both check the enable parameter and then call the same operations. Composing, altering and
 * swapping are passed to Composer, which reads the lane switches and ranges back from the card, so
 * a command that sets switches must do so before it composes. The public operations such as
 * ShiftSteps do not check the enable parameter themselves.
 */
#include "cards/midi/PatternCommands.h"

#include <algorithm>
#include <cstdlib>

#include "base/UiServices.h"
#include "cards/base/InstrumentCardBase.h"
#include "cards/midi/MidiPatternParams.h"
#include "plugin/CardEditorLayout.h"

// Composer is declared ahead of Card and L and is therefore constructed first, so it has to take
// the constructor's arguments and not those members.
TPatternCommands::TPatternCommands(TDSPBasePlugin& card, const TPatternCommandLayout& layout)
    : Composer(card, layout.Compose), Card(card), L(layout) {}

bool TPatternCommands::Enabled(const char* refusal) {
  if (Card.GetParamInt(L.Enabled) == 1) return true;
  Ui().ShowInfoMessage(refusal);
  return false;
}

// The result reports only whether compose was enabled: an unknown tag does nothing and still
// answers true.
bool TPatternCommands::Button(int32_t tag) {
  if (!Enabled(kComposerOffButton)) return false;
  switch (tag) {
    case kCompose: Composer.ComposeSteps(); break;
    case kShiftBack: ShiftSteps(-1); break;
    case kShiftOn: ShiftSteps(1); break;
    case kShiftBack4: ShiftSteps(-4); break;
    case kShiftOn4: ShiftSteps(4); break;
    case kTransposeUp: TransposePitchLane(1); break;
    case kTransposeDown: TransposePitchLane(-1); break;
    case kTransposeUp12: TransposePitchLane(12); break;
    case kTransposeDown12: TransposePitchLane(-12); break;
    case kLanesNone: SetComposeLanes(false); break;
    case kLanesAll: SetComposeLanes(true); break;
    case kAlter: Composer.AlterSteps(); break;
    case kSwap: Composer.SwapSteps(); break;
    case kRangesFine: SetRanges(12); break;
    case kRangesMedium: SetRanges(24); break;
    case kRangesCoarse: SetRanges(48); break;
    case kRangesVeryFine: SetRanges(5); break;
    default: break;
  }
  return true;
}

// The check runs when the item is clicked, not when the menu is built, so a change of the enable
// parameter in between counts. The closure holds `this`, so this object must outlive the menu.
std::function<void()> TPatternCommands::Guarded(std::function<void()> action) {
  return [this, action = std::move(action)] {
    if (Enabled(kComposerOffMenu)) action();
  };
}

TMenuModel TPatternCommands::FunctionMenu() {
  TMenuModel m;
  m.Add("Compose All", Guarded([this] {
          SetComposeLanes(true);
          Composer.ComposeSteps();
        }));
  for (const auto& [caption, lane] : L.SingleLanes)
    m.Add(caption, Guarded([this, lane = lane] {
            // All switches are cleared before the one is set, because ComposeSteps works on
            // whichever lanes are on. The switches stay that way afterwards.
            SetComposeLanes(false);
            Card.SetParamValue(lane, 1);
            Composer.ComposeSteps();
          }));
  m.Add("Whats Compose?", Guarded([this] { Ui().ShowInfoMessage(L.WhatsCompose); }));
  m.Add("Transpose Up", Guarded([this] { TransposePitchLane(1); }));
  m.Add("Transpose Down", Guarded([this] { TransposePitchLane(-1); }));
  m.Add("Transpose Up 12", Guarded([this] { TransposePitchLane(12); }));
  m.Add("Transpose Down 12", Guarded([this] { TransposePitchLane(-12); }));
  // The beat items pass a tag, so the check is written out here instead of using Guarded. Tags
  // 31..39 become presets 0..8.
  midipattern::AddBeatMenu(m, [this](int32_t tag) {
    if (Enabled(kComposerOffMenu)) SetStepLengthPreset(tag - 31);
  });
  return m;
}

TMenuModel TPatternCommands::ResetMenu() {
  TMenuModel m;
  // The first item becomes lane -1, which resets every lane; item 1 is lane 0 and so on, so the
  // captions must follow the lane order.
  for (size_t i = 0; i < L.ResetItems.size(); ++i)
    m.Add(L.ResetItems[i], Guarded([this, lane = static_cast<int32_t>(i) - 1] { ResetLanes(lane); }));
  return m;
}

void TPatternCommands::AddButtons(TInstrumentCardBase& host, TEffectEditorLayout& layout, int32_t panel) {
  // Columns are 61 pixels apart: 0 lies at 78 and 3 at 261.
  auto x = [](int32_t column) { return 78 + 61 * column; };
  auto button = [&](const char* caption, int32_t tag, int32_t column, int32_t top) {
    host.AddButtonControl(layout, panel, caption, tag, x(column), top, [this](int32_t t) { Button(t); });
  };
  // The rows from the page's bottom up, 18 pixels apart: the compose
  // page's boxes above them take six rows under its title.
  constexpr int32_t row[4] = {154, 136, 118, 100};
  button("<<", kShiftBack, 0, row[0]);
  button(">>", kShiftOn, 1, row[0]);
  button("Compose", kCompose, 2, row[0]);
  button("Alter", kAlter, 3, row[0]);
  button("Swap", kSwap, 3, row[1]);
  button("VFine", kRangesVeryFine, 0, row[2]);
  button("Fine", kRangesFine, 1, row[2]);
  button("Medium", kRangesMedium, 2, row[2]);
  button("Coarse", kRangesCoarse, 3, row[2]);
  button("All", kLanesAll, 0, row[3]);
  button("None", kLanesNone, 1, row[3]);
  // The popups sit in the row of "Swap", in columns 1 and 2. The selector is given a function that
  // builds the menu, not a finished menu.
  auto popup = [&](const char* caption, int32_t column, std::function<TMenuModel()> build) {
    TEditorSelector s;
    s.Caption = caption;
    s.Panel = panel;
    s.Left = x(column);
    s.Top = row[1];
    s.BuildMenu = std::move(build);
    layout.Selectors.push_back(std::move(s));
  };
  popup("Func...", 1, [this] { return FunctionMenu(); });
  popup("Reset", 2, [this] { return ResetMenu(); });
}

// Rotates the first n steps of every lane together, whatever the lane switches say; steps beyond
// the pattern length keep their values. With four steps a b c d, -1 gives b c d a and +1 gives d a
// b c.
void TPatternCommands::ShiftSteps(int32_t amount) {
  const int32_t n = Card.GetParamInt(L.Compose.Steps);
  if (n < 2 || amount == 0) return;
  // One place per pass, so an amount larger than the step count simply wraps round.
  for (int32_t k = 0; k < std::abs(amount); ++k)
    for (int32_t lane = 0; lane < L.Compose.Lanes; ++lane) {
      const int32_t first = L.Compose.LaneFirst[static_cast<size_t>(lane)];
      std::vector<float> v(static_cast<size_t>(n));
      for (int32_t i = 0; i < n; ++i) v[static_cast<size_t>(i)] = Card.GetParamNormalized(first + i);
      if (amount < 0) std::rotate(v.begin(), v.begin() + 1, v.end());
      else std::rotate(v.rbegin(), v.rbegin() + 1, v.rend());
      for (int32_t i = 0; i < n; ++i) Card.SetParamNormalized(first + i, v[static_cast<size_t>(i)]);
    }
}

// Moves all 32 steps, including those beyond the pattern length. Clamping loses the interval at
// the edges: 60 up 12 stops at 63, and down 12 again gives 51.
void TPatternCommands::TransposePitchLane(int32_t d) {
  const int32_t first = L.Compose.LaneFirst[TRiffComposer::kPitchLane];
  for (int32_t i = first; i < first + 32; ++i) Card.SetParamValue(i, std::clamp(Card.GetParamInt(i) + d, -64, 63));
}

void TPatternCommands::SetComposeLanes(bool on) {
  for (int32_t lane = 0; lane < L.Compose.Lanes; ++lane)
    Card.SetParamValue(L.Compose.LaneSwitch[static_cast<size_t>(lane)], on ? 1 : 0);
}

// Makes each range symmetric about 0: 24 stores -24 as minimum and 24 as maximum.
void TPatternCommands::SetRanges(int32_t n) {
  for (const auto& [lo, hi] : L.Ranges) {
    Card.SetParamValue(lo, -n);
    Card.SetParamValue(hi, n);
  }
}

// The whole 32-step block of a lane is reset, not just the steps in use.
void TPatternCommands::ResetLanes(int32_t lane) {
  for (int32_t l = 0; l < L.Compose.Lanes; ++l) {
    if (lane >= 0 && l != lane) continue;
    const int32_t first = L.Compose.LaneFirst[static_cast<size_t>(l)];
    for (int32_t i = first; i < first + 32; ++i) Card.ResetParam(i);
  }
}

void TPatternCommands::SetStepLengthPreset(int32_t n) { midipattern::ApplyStepLengthPreset(Card, L.Unit, L.Length, n); }
