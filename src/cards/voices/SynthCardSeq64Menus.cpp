// The five step-sequencer menus of TSynthCardSeq64Synth as menu models: the
// Marp compose and sequencer menus and the Seq64 compose, groove and
// sequencer menus. Each item runs its command on the target whose button
// built the menu.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "base/MenuModel.h"
#include "base/NumberHelpers.h"
#include "cards/voices/SynthCardSeq64Synth.h"
#include "synthesis/StepComposer.h"
#include "ui/xsMusic.h"

namespace {

// Builds the menus as trees of captions, each item carrying a small function that runs when it is
// chosen. Most items pass a command code to MarpCommand or Seq64Command, while preset, chord and
// step value items call the card directly. Check marks and enabled states are read while a menu is
// built, so it has to be built anew to show later changes. The items keep a pointer or reference
// to the card, which must therefore outlive the menu.
std::string Fixed2(double x) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", x);
  return b;
}

}  // namespace

// Mirrors a preset folder as a menu, subfolders first and then files, calling itself for each
// subfolder. When compose is true, choosing a preset also composes with it; when false, it only
// takes over the parameters. An empty folder name or a failed listing adds nothing.
void TSynthCardSeq64Synth::AddPresetItems(TMenuModel& parent, const std::string& folder, const std::string& extension,
                                          int32_t target, bool compose) {
  if (folder.empty()) return;
  // Subfolders are passed down without a trailing slash, so it is added here at each level.
  const std::string dir = folder.back() == '/' ? folder : folder + "/";
  std::vector<std::string> subfolders, files;
  if (!ListPresetFolder(dir, extension, subfolders, files)) return;
  for (const std::string& s : subfolders) {
    TMenuModel sub;
    AddPresetItems(sub, dir + s, extension, target, compose);
    // Folders without a matching preset anywhere below them get no entry.
    if (!sub.Empty()) parent.AddSub(s, std::move(sub));
  }
  for (const std::string& f : files) {
    const std::string path = dir + f;
    // The caption drops the extension, so "Bass.marp" shows as "Bass". The full path goes where
    // other items put their hint text, and the item keeps its own copy, since the local strings
    // are gone by the time it is chosen.
    parent.Add(std::filesystem::path(f).stem().string(),
               [this, path, target, compose] { ComposeFromPreset(target, path, compose); }, {}, path);
  }
}

namespace {

// Each item's number is its index in ChordTable, which is also what ChooseComposeChord receives.
// If current matches no index, nothing is checked.
TMenuModel ChordMenu(TSynthCardSeq64Synth& card, int32_t target, int32_t current) {
  TMenuModel m;
  for (size_t i = 0; i < ChordTable.size(); ++i) {
    const auto c = static_cast<int32_t>(i);
    m.AddCheck(ChordTable[i].Name, c == current, [&card, target, c] { card.ChooseComposeChord(target, c); });
  }
  return m;
}

}  // namespace

TMenuModel TSynthCardSeq64Synth::BuildMarpComposeMenu() {
  TMenuModel m;
  // Returns a function for a given code. The code is copied into it, so items made in a loop each
  // keep their own.
  auto cmd = [this](int32_t c) { return [this, c] { MarpCommand(c); }; };
  const std::string folder = GetSubPresetFolder("ComposeMarp");
  m.Add("Compose", cmd(kMarpCmdCompose), {}, "Re-compose using the current compose parameters.");
  m.Add("Random", cmd(kMarpCmdRandom), {},
        "Pick random compose parameters from the preset parameter files, and then compose with the parameters.");
  TMenuModel params, change;
  // Both submenus list the same folder; only the last argument differs, which decides whether
  // choosing a preset composes at once.
  AddPresetItems(params, folder, "marp", kMarpTarget, true);
  AddPresetItems(change, folder, "marp", kMarpTarget, false);
  m.AddSub("Params", std::move(params)).Hint = "Choose preset parameters to use for the compose function.";
  m.AddSub("Change", std::move(change)).Hint =
      "Change the parameters to use for the compose function, but do not re-compose now.";
  // Reads the current chord through Compose.Marp, which must be set before this menu is built.
  m.AddSub("Chord", ChordMenu(*this, kMarpTarget, Compose.Marp->Common.Chord));
  m.Add("Settings", cmd(kMarpCmdSettings));
  const std::pair<const char*, int32_t> edits[] = {
      {"Shift -1", kMarpCmdShiftBack},          {"Shift 1", kMarpCmdShiftOn},
      {"Shift -4", kMarpCmdShiftBack4},         {"Shift 4", kMarpCmdShiftOn4},
      {"Transpose 1", kMarpCmdTransposeUp},     {"Transpose -1", kMarpCmdTransposeDown},
      {"Transpose 12", kMarpCmdTransposeUp12},  {"Transpose -12", kMarpCmdTransposeDown12},
      {"Legacy Compose", kMarpCmdLegacyCompose}};
  for (const auto& [caption, c] : edits) m.Add(caption, cmd(c));
  m.AddSeparator();
  TUndoManager* u = UndoManagerOf(kMarpTarget);
  // Without an undo manager both items are disabled, and UndoStepAvailable isn't asked. Its second
  // argument is true for undo and false for redo.
  m.Add("Undo", cmd(kMarpCmdUndo)).Enabled = u && UndoStepAvailable(kMarpTarget, true);
  m.Add("Redo", cmd(kMarpCmdRedo)).Enabled = u && UndoStepAvailable(kMarpTarget, false);
  return m;
}

namespace {

// The position in this table is added to the first beat command in both sequencer menus, so the
// order must match the command codes. "Sixteenth" at index 5 runs kMarpCmdBeatFirst + 5.
const char* const kBeatCaptions[9] = {"Whole",          "Half",      "Quarter",           "Eighth",
                                      "Eighth Triplet", "Sixteenth", "Sixteenth Triplet", "Thirty Second",
                                      "Thirty Second Triplet"};

}  // namespace

TMenuModel TSynthCardSeq64Synth::BuildMarpSequencerMenu() {
  TMenuModel m;
  auto cmd = [this](int32_t c) { return [this, c] { MarpCommand(c); }; };
  TMenuModel reset, beat;
  // The order matters here too: "Step Pitch" at index 4 runs kMarpCmdResetSequencer + 4. Adding a
  // caption also means raising the loop's limit.
  const char* const resets[] = {"Sequencer",  "Steps",      "Seq Not Steps", "Step Level", "Step Pitch",
                                "Step LenX",  "Step Glide", "Step Bend",     "Step Mod1",  "Step Mod2"};
  for (int32_t i = 0; i < 10; ++i) reset.Add(resets[i], cmd(kMarpCmdResetSequencer + i));
  for (int32_t i = 0; i < 9; ++i) beat.Add(kBeatCaptions[i], cmd(kMarpCmdBeatFirst + i));
  m.AddSub("Reset", std::move(reset));
  m.AddSub("Beat", std::move(beat));
  m.Add("Copy Steps", cmd(kMarpCmdCopySteps));
  // Passes true for the Marp's steps, where the Seq64 menu passes false. The item is enabled only
  // if there was something to paste when the menu was built.
  m.Add("Paste Steps", cmd(kMarpCmdPasteSteps)).Enabled = ClipboardFilled(true);
  return m;
}

TMenuModel TSynthCardSeq64Synth::BuildSeq64ComposeMenu() {
  TMenuModel m;
  // Copied now, so the items keep acting on the sequencer that was current when the menu was
  // built, even if another is selected later.
  const int32_t s = CurrentSeq64;
  // Packs the sequencer index and the command into one number: index 2 with command 5 gives
  // 131077. Commands must stay below 65536, or they would spill into the index.
  auto cmd = [this, s](int32_t c) { return [this, s, c] { Seq64Command(s * 65536 + c); }; };
  const std::string folder = GetSubPresetFolder("ComposeSeq64");
  m.Add("Compose", cmd(kSeqCmdCompose), {}, "Compose the steps using the current compose parameters.");
  m.Add("Random", cmd(kSeqCmdRandom), {},
        "Pick random compose parameters from the preset parameter files, and then compose with the parameters.");
  TMenuModel params, change, predef, other;
  AddPresetItems(params, folder, "seq64", s, true);
  AddPresetItems(change, folder, "seq64", s, false);
  m.AddSub("Params", std::move(params)).Hint = "Choose the parameters to use for the compose function.";
  m.AddSub("Change", std::move(change)).Hint =
      "Change the parameters to use for the compose function, but do not re-compose now.";
  // Six consecutive codes, each of which also selects its own caption, so codes and captions can't
  // drift apart.
  for (int32_t p = kSeqCmdSpeedPresetFirst; p < kSeqCmdSpeedPresetFirst + 6; ++p)
    predef.Add(Seq64SpeedPresetCaption(p), cmd(p));
  predef.Add("Whats this?", cmd(kSeqCmdSpeedPresetInfo), {}, kSeq64SpeedPresetInfo);
  m.AddSub("Predef", std::move(predef));
  m.AddSub("Chord", ChordMenu(*this, s, Compose.Seq64->Common.Chord));
  // The captions follow the order of the codes starting at kSeqCmdComposeLaneFirst, so "Center" at
  // index 3 runs that code plus 3.
  const char* const lanes[] = {"Offset", "LenX", "Curve", "Center", "Amp", "Offset And LenX", "Curve And Mid",
                               "LenX And Amp", "Separated"};
  for (int32_t i = 0; i < 9; ++i) other.Add(lanes[i], cmd(kSeqCmdComposeLaneFirst + i));
  m.AddSub("Other", std::move(other));
  m.Add("Settings", cmd(kSeqCmdSettings));
  m.AddSeparator();
  m.Add("Undo", cmd(kSeqCmdUndo)).Enabled = UndoStepAvailable(s, true);
  m.Add("Redo", cmd(kSeqCmdRedo)).Enabled = UndoStepAvailable(s, false);
  return m;
}

TMenuModel TSynthCardSeq64Synth::BuildSeq64GrooveMenu() {
  TMenuModel m;
  const int32_t s = CurrentSeq64;
  auto cmd = [this, s](int32_t c) { return [this, s, c] { Seq64Command(s * 65536 + c); }; };
  // Each row carries its own command, so rows can be reordered or added without changing what the
  // others do.
  const std::pair<const char*, int32_t> items[] = {{"Groove Level", kSeqCmdGrooveFirst + 0},
                                                   {"Groove LenX", kSeqCmdGrooveFirst + 1},
                                                   {"Groove Curve", kSeqCmdGrooveFirst + 2},
                                                   {"Groove Center", kSeqCmdGrooveFirst + 3},
                                                   {"Groove Amp", kSeqCmdGrooveFirst + 4},
                                                   {"Alter", kSeqCmdAlter},
                                                   {"XGroove Level", kSeqCmdXGrooveFirst + 0},
                                                   {"XGroove LenX", kSeqCmdXGrooveFirst + 1},
                                                   {"XGroove Curve", kSeqCmdXGrooveFirst + 2},
                                                   {"XGroove Center", kSeqCmdXGrooveFirst + 3},
                                                   {"XGroove Amp", kSeqCmdXGrooveFirst + 4},
                                                   {"Shift right 4", kSeqCmdShiftOn4},
                                                   {"Shift left 4", kSeqCmdShiftBack4},
                                                   {"Shift right", kSeqCmdShiftOn},
                                                   {"Shift left", kSeqCmdShiftBack},
                                                   {"Transpose Up", kSeqCmdTransposeUp},
                                                   {"Transpose Down", kSeqCmdTransposeDown},
                                                   {"Transpose Up 12", kSeqCmdTransposeUp12},
                                                   {"Transpose Down 12", kSeqCmdTransposeDown12}};
  for (const auto& [caption, c] : items) m.Add(caption, cmd(c));
  m.AddSeparator();
  m.Add("Undo", cmd(kSeqCmdUndo)).Enabled = UndoStepAvailable(s, true);
  m.Add("Redo", cmd(kSeqCmdRedo)).Enabled = UndoStepAvailable(s, false);
  return m;
}

TMenuModel TSynthCardSeq64Synth::BuildSeq64SequencerMenu() {
  TMenuModel m;
  const int32_t s = CurrentSeq64;
  auto cmd = [this, s](int32_t c) { return [this, s, c] { Seq64Command(s * 65536 + c); }; };
  // Writes the value v into lane l of sequencer s directly, without going through Seq64Command.
  auto lane = [this, s](int32_t l, int32_t v) { return [this, s, l, v] { SetLane(s, l, v, true); }; };
  TMenuModel route, reset, beat, lenx, curve, center, amp;
  const std::pair<const char*, int32_t> routes[] = {{"Pitch and gate", kSeqCmdRoutePitchGate},
                                                    {"Level and gate", kSeqCmdRouteLevelGate},
                                                    {"Pitch", kSeqCmdRoutePitch},
                                                    {"Level", kSeqCmdRouteLevel},
                                                    {"Gate", kSeqCmdRouteGate},
                                                    {"None(See VMod)", kSeqCmdRouteNone}};
  for (const auto& [caption, c] : routes) route.Add(caption, cmd(c));
  // This list has eight entries, without the Marp's pitch, glide, bend and modulation lanes, so an
  // index here doesn't mean the same as in the Marp's reset menu.
  const char* const resets[] = {"Sequencer", "Steps", "Seq Not Steps", "Step Level", "Step LenX",
                                "Step Curve", "Step Center", "Step Amp"};
  for (int32_t i = 0; i < 8; ++i) reset.Add(resets[i], cmd(kSeqCmdResetSequencer + i));
  for (int32_t i = 0; i < 9; ++i) beat.Add(kBeatCaptions[i], cmd(kSeqCmdBeatFirst + i));
  // The second number is the value written to lane 1. These fixed codes lie outside the 9 to 999
  // range that the next loop uses.
  const std::pair<const char*, int32_t> codes[] = {{"Off", 0}, {"Tie", 1000}, {"0x25", 1}, {"0x5", 2},
                                                   {"1x0", 4}, {"1x5", 6},    {"2x0", 8}};
  for (const auto& [caption, v] : codes) lenx.Add(caption, lane(1, v));
  // Spreads captions 0.00 to 2.00 over the values 9 to 999: i = 0 gives 9, i = 10 shows 1.00 and
  // gives 504, and i = 20 gives 999. Starting at 9 and ending at 999 avoids the fixed codes above.
  for (int32_t i = 0; i <= 20; ++i) lenx.Add(Fixed2(i / 10.0), lane(1, RoundToInt(i / 20.0 * 990 + 9)));
  // Both lanes store thousandths, so i = 10 shows 0.50 and writes 500.
  for (int32_t i = 0; i <= 20; ++i) {
    curve.Add(Fixed2(i / 20.0), lane(2, 50 * i));
    center.Add(Fixed2(i / 20.0), lane(3, 50 * i));
  }
  // The numbers are fader positions in thousandths, and they are what gets written to lane 4. The
  // caption shows the gain that FaderToGain derives from each, so it isn't simply the value
  // divided by 1000.
  for (int32_t v : {0, 450, 600, 750, 800, 900, 950, 1000, 1060, 1100, 1150, 1200, 600, 750, 800, 900, 950, 1000,
                    1060, 1100, 1150, 1200, 450})
    amp.Add(Fixed2(FaderToGain(v * 0.001)), lane(4, v));
  // The submenus are moved into the menu only after they have been filled; the local ones must not
  // be used after this.
  m.AddSub("Route", std::move(route));
  m.AddSub("Reset", std::move(reset));
  m.AddSub("Beat", std::move(beat));
  m.AddSub("LenX", std::move(lenx));
  m.AddSub("Curve", std::move(curve));
  m.AddSub("Center", std::move(center));
  m.AddSub("Amp", std::move(amp));
  m.Add("All Zero", cmd(kSeqCmdAllZero));
  m.Add("All Off", cmd(kSeqCmdAllOff));
  m.Add("Copy Steps", cmd(kSeqCmdCopySteps));
  m.Add("Paste Steps", cmd(kSeqCmdPasteSteps)).Enabled = ClipboardFilled(false);
  m.AddSeparator();
  m.Add("Undo", cmd(kSeqCmdUndo)).Enabled = UndoStepAvailable(s, true);
  m.Add("Redo", cmd(kSeqCmdRedo)).Enabled = UndoStepAvailable(s, false);
  return m;
}
