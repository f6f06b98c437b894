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

std::string Fixed2(double x) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", x);
  return b;
}

}  // namespace

void TSynthCardSeq64Synth::AddPresetItems(TMenuModel& parent, const std::string& folder, const std::string& extension,
                                          int32_t target, bool compose) {
  if (folder.empty()) return;
  const std::string dir = folder.back() == '/' ? folder : folder + "/";
  std::vector<std::string> subfolders, files;
  if (!ListPresetFolder(dir, extension, subfolders, files)) return;
  for (const std::string& s : subfolders) {
    TMenuModel sub;
    AddPresetItems(sub, dir + s, extension, target, compose);
    if (!sub.Empty()) parent.AddSub(s, std::move(sub));
  }
  for (const std::string& f : files) {
    const std::string path = dir + f;
    parent.Add(std::filesystem::path(f).stem().string(),
               [this, path, target, compose] { ComposeFromPreset(target, path, compose); }, {}, path);
  }
}

namespace {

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
  auto cmd = [this](int32_t c) { return [this, c] { MarpCommand(c); }; };
  const std::string folder = GetSubPresetFolder("ComposeMarp");
  m.Add("Compose", cmd(1), {}, "Re-compose using the current compose parameters.");
  m.Add("Random", cmd(58), {},
        "Pick random compose parameters from the preset parameter files, and then compose with the parameters.");
  TMenuModel params, change;
  AddPresetItems(params, folder, "marp", kMarpTarget, true);
  AddPresetItems(change, folder, "marp", kMarpTarget, false);
  m.AddSub("Params", std::move(params)).Hint = "Choose preset parameters to use for the compose function.";
  m.AddSub("Change", std::move(change)).Hint =
      "Change the parameters to use for the compose function, but do not re-compose now.";
  m.AddSub("Chord", ChordMenu(*this, kMarpTarget, Compose.Marp->Common.Chord));
  m.Add("Settings", cmd(44)).Enabled = EditComposeSettings != nullptr;
  const std::pair<const char*, int32_t> edits[] = {{"Shift -1", 2},     {"Shift 1", 3},       {"Shift -4", 4},
                                                   {"Shift 4", 5},      {"Transpose 1", 6},   {"Transpose -1", 7},
                                                   {"Transpose 12", 8}, {"Transpose -12", 9}, {"Legacy Compose", 57}};
  for (const auto& [caption, c] : edits) m.Add(caption, cmd(c));
  m.AddSeparator();
  TUndoManager* u = UndoManagerOf(kMarpTarget);
  m.Add("Undo", cmd(55)).Enabled = u && UndoStepAvailable(kMarpTarget, true);
  m.Add("Redo", cmd(56)).Enabled = u && UndoStepAvailable(kMarpTarget, false);
  return m;
}

namespace {

const char* const kBeatCaptions[9] = {"Whole",          "Half",      "Quarter",           "Eighth",
                                      "Eighth Triplet", "Sixteenth", "Sixteenth Triplet", "Thirty Second",
                                      "Thirty Second Triplet"};

}  // namespace

TMenuModel TSynthCardSeq64Synth::BuildMarpSequencerMenu() {
  TMenuModel m;
  auto cmd = [this](int32_t c) { return [this, c] { MarpCommand(c); }; };
  TMenuModel reset, beat;
  const char* const resets[] = {"Sequencer",  "Steps",      "Seq Not Steps", "Step Level", "Step Pitch",
                                "Step LenX",  "Step Glide", "Step Bend",     "Step Mod1",  "Step Mod2"};
  for (int32_t i = 0; i < 10; ++i) reset.Add(resets[i], cmd(45 + i));
  for (int32_t i = 0; i < 9; ++i) beat.Add(kBeatCaptions[i], cmd(31 + i));
  m.AddSub("Reset", std::move(reset));
  m.AddSub("Beat", std::move(beat));
  m.Add("Copy Steps", cmd(13));
  m.Add("Paste Steps", cmd(14)).Enabled = ClipboardFilled(true);
  return m;
}

TMenuModel TSynthCardSeq64Synth::BuildSeq64ComposeMenu() {
  TMenuModel m;
  const int32_t s = CurrentSeq64;
  auto cmd = [this, s](int32_t c) { return [this, s, c] { Seq64Command(s * 65536 + c); }; };
  const std::string folder = GetSubPresetFolder("ComposeSeq64");
  m.Add("Compose", cmd(1), {}, "Compose the steps using the current compose parameters.");
  m.Add("Random", cmd(67), {},
        "Pick random compose parameters from the preset parameter files, and then compose with the parameters.");
  TMenuModel params, change, predef, other;
  AddPresetItems(params, folder, "seq64", s, true);
  AddPresetItems(change, folder, "seq64", s, false);
  m.AddSub("Params", std::move(params)).Hint = "Choose the parameters to use for the compose function.";
  m.AddSub("Change", std::move(change)).Hint =
      "Change the parameters to use for the compose function, but do not re-compose now.";
  for (int32_t p : {14, 15, 16, 17, 18, 19}) predef.Add(Seq64SpeedPresetCaption(p), cmd(p));
  predef.Add("Whats this?", cmd(29), {}, kSeq64SpeedPresetInfo);
  m.AddSub("Predef", std::move(predef));
  m.AddSub("Chord", ChordMenu(*this, s, Compose.Seq64->Common.Chord));
  const char* const lanes[] = {"Offset", "LenX", "Curve", "Center", "Amp", "Offset And LenX", "Curve And Mid",
                               "LenX And Amp", "Separated"};
  for (int32_t i = 0; i < 9; ++i) other.Add(lanes[i], cmd(53 + i));
  m.AddSub("Other", std::move(other));
  m.Add("Settings", cmd(2)).Enabled = EditComposeSettings != nullptr;
  m.AddSeparator();
  m.Add("Undo", cmd(51)).Enabled = UndoStepAvailable(s, true);
  m.Add("Redo", cmd(52)).Enabled = UndoStepAvailable(s, false);
  return m;
}

TMenuModel TSynthCardSeq64Synth::BuildSeq64GrooveMenu() {
  TMenuModel m;
  const int32_t s = CurrentSeq64;
  auto cmd = [this, s](int32_t c) { return [this, s, c] { Seq64Command(s * 65536 + c); }; };
  const std::pair<const char*, int32_t> items[] = {
      {"Groove Level", 41},    {"Groove LenX", 42},     {"Groove Curve", 43},       {"Groove Center", 44},
      {"Groove Amp", 45},      {"Alter", 11},           {"XGroove Level", 46},      {"XGroove LenX", 47},
      {"XGroove Curve", 48},   {"XGroove Center", 49},  {"XGroove Amp", 50},        {"Shift right 4", 6},
      {"Shift left 4", 4},     {"Shift right", 5},      {"Shift left", 3},          {"Transpose Up", 7},
      {"Transpose Down", 8},   {"Transpose Up 12", 9},  {"Transpose Down 12", 10}};
  for (const auto& [caption, c] : items) m.Add(caption, cmd(c));
  m.AddSeparator();
  m.Add("Undo", cmd(51)).Enabled = UndoStepAvailable(s, true);
  m.Add("Redo", cmd(52)).Enabled = UndoStepAvailable(s, false);
  return m;
}

TMenuModel TSynthCardSeq64Synth::BuildSeq64SequencerMenu() {
  TMenuModel m;
  const int32_t s = CurrentSeq64;
  auto cmd = [this, s](int32_t c) { return [this, s, c] { Seq64Command(s * 65536 + c); }; };
  auto lane = [this, s](int32_t l, int32_t v) { return [this, s, l, v] { SetLane(s, l, v, true); }; };
  TMenuModel route, reset, beat, lenx, curve, center, amp;
  const std::pair<const char*, int32_t> routes[] = {{"Pitch and gate", 30}, {"Level and gate", 31}, {"Pitch", 32},
                                                    {"Level", 64},          {"Gate", 65},           {"None(See VMod)", 66}};
  for (const auto& [caption, c] : routes) route.Add(caption, cmd(c));
  const char* const resets[] = {"Sequencer", "Steps", "Seq Not Steps", "Step Level", "Step LenX",
                                "Step Curve", "Step Center", "Step Amp"};
  for (int32_t i = 0; i < 8; ++i) reset.Add(resets[i], cmd(33 + i));
  for (int32_t i = 0; i < 9; ++i) beat.Add(kBeatCaptions[i], cmd(20 + i));
  const std::pair<const char*, int32_t> codes[] = {{"Off", 0}, {"Tie", 1000}, {"0x25", 1}, {"0x5", 2},
                                                   {"1x0", 4}, {"1x5", 6},    {"2x0", 8}};
  for (const auto& [caption, v] : codes) lenx.Add(caption, lane(1, v));
  for (int32_t i = 0; i <= 20; ++i) lenx.Add(Fixed2(i / 10.0), lane(1, RoundToInt(i / 20.0 * 990 + 9)));
  for (int32_t i = 0; i <= 20; ++i) {
    curve.Add(Fixed2(i / 20.0), lane(2, 50 * i));
    center.Add(Fixed2(i / 20.0), lane(3, 50 * i));
  }
  for (int32_t v : {0, 450, 600, 750, 800, 900, 950, 1000, 1060, 1100, 1150, 1200, 600, 750, 800, 900, 950, 1000,
                    1060, 1100, 1150, 1200, 450})
    amp.Add(Fixed2(FaderToGain(v * 0.001)), lane(4, v));
  m.AddSub("Route", std::move(route));
  m.AddSub("Reset", std::move(reset));
  m.AddSub("Beat", std::move(beat));
  m.AddSub("LenX", std::move(lenx));
  m.AddSub("Curve", std::move(curve));
  m.AddSub("Center", std::move(center));
  m.AddSub("Amp", std::move(amp));
  m.Add("All Zero", cmd(12));
  m.Add("All Off", cmd(13));
  m.Add("Copy Steps", cmd(62));
  m.Add("Paste Steps", cmd(63)).Enabled = ClipboardFilled(false);
  m.AddSeparator();
  m.Add("Undo", cmd(51)).Enabled = UndoStepAvailable(s, true);
  m.Add("Redo", cmd(52)).Enabled = UndoStepAvailable(s, false);
  return m;
}
