// The fixed menus of the arrangement and the snap grid list, built as data.

#include "arrangement/ArrangerMenus.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "base/FileUtils.h"
#include "base/TextTrim.h"

namespace {
// Holds the one lookup that SetMenuTextLookup writes and MenuText reads. As a static inside a
// function it is built on first use, so it can be set even during static initialisation.
TMenuTextLookup& Lookup() {
  static TMenuTextLookup lookup;
  return lookup;
}

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// plain char can hold for bytes above 127.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// Installing an empty function takes the lookup away again, and MenuText then returns the
// defaults.
void SetMenuTextLookup(TMenuTextLookup lookup) { Lookup() = std::move(lookup); }

std::string MenuText(const std::string& section, const std::string& key, const std::string& def) {
  return Lookup() ? Lookup()(section, key, def) : def;
}

// Accepts the text only if all of it, apart from surrounding blanks, is a number. from_chars does
// not take a leading plus, so that is skipped by hand. "+12" gives 12, while "12a" and
// "99999999999", which overflows, give 0. A caller cannot tell a typed 0 from bad text.
int32_t MenuNumber(const std::string& text) {
  const std::string t = TrimText(text);
  int32_t v = 0;
  const char* first = t.data();
  if (!t.empty() && t[0] == '+') ++first;
  auto [end, ec] = std::from_chars(first, t.data() + t.size(), v);
  return ec == std::errc() && end == t.data() + t.size() && first != end ? v : 0;
}

// q is the length of a quarter note. With q = 480, tag 0 gives 1920, tag 3 gives 240, tag 4 gives
// 160 and tag 8 gives 40. The divisions drop remainders, so a q that is not a multiple of 24 loses
// precision in some grids.
int32_t SnapTagValue(int32_t tag, int32_t q) {
  switch (tag) {
    case 0: return 4 * q;
    case 1: return 2 * q;
    case 2: return q;
    case 3: return q * 4 / 8;
    case 4: return q / 3;
    case 5: return q * 4 / 16;
    case 6: return q / 6;
    case 7: return q * 4 / 32;
    case 8: return q / 12;
    case -1:
    case -2: return tag;
    // Lengths outside the note list travel as 50000 plus their ticks, which keeps 8 ticks (50008)
    // apart from tag 8. Other unknown tags, the custom one included, give 0.
    default: return tag > 50000 ? tag - 50000 : 0;
  }
}

std::vector<TMenuItem> BuildSnapMenu(TMenuBuild& b, TMenuHandler handler, int extras, bool withNearest,
                                     const std::string& title, int32_t current, int32_t q) {
  std::vector<TMenuItem> items;
  auto add = [&](const char* caption, int32_t tag, int32_t value) {
    // The check mark goes by value, not by tag, so items of equal length are both marked. With q =
    // 96, the thirty second triplet and "8 Ticks" are both 8.
    items.push_back(TMenuItem::Item(caption, b.Tag(handler, tag), true, value == current));
    items.back().RadioItem = true;
  };
  if (withNearest) {
    add("Nearest Bar", -1, -1);
    add("Nearest Beat", -2, -2);
    items.push_back(TMenuItem::Line());
  }
  static const char* const kNotes[] = {"Whole",     "Half",          "Quarter",           "Eighth",
                                       "Eight Triplet", "Sixteenth", "Sixteenth Triplet", "Thirty Second",
                                       "Thirty Second Triplet"};
  // The position in kNotes is the tag that SnapTagValue switches on, so the captions and its cases
  // must stay in the same order.
  for (int32_t tag = 0; tag <= 8; ++tag) add(kNotes[tag], tag, SnapTagValue(tag, q));
  if (extras != 0) items.push_back(TMenuItem::Line());
  // The extras are bits and can be combined; 6 adds both the beats and the ticks.
  if (extras & kSnapExtrasBeats) {
    for (int32_t beats : {32, 16, 8})
      add((std::to_string(beats) + " Beats").c_str(), beats * q + 50000, beats * q);
  }
  if (extras & kSnapExtrasTicks) {
    add("8 Ticks", 50008, 8);
    add("4 Ticks", 50004, 4);
    add("2 Ticks", 50002, 2);
    add("1 Tick", 50001, 1);
  }
  items.push_back(TMenuItem::Line());
  // Carries a tag with no tick value and is never marked as the current choice.
  items.push_back(TMenuItem::Item(title.empty() ? "Custom..." : "Custom " + title + "...",
                                  b.Tag(handler, kSnapCustomTag)));
  return items;
}

// The numbers in the rows must match kEditCommands in ArrangerCommands.cpp; 48, added at the end,
// is a case of TrackCommand instead. A row with a null caption becomes a separator.
std::vector<TMenuItem> BuildCommandMenu(TMenuBuild& b, int32_t q) {
  struct TRow {
    const char* Caption;
    int32_t Command;  // 0: separator
  };
  static const TRow kHead[] = {{"Cut", 42},        {"Copy", 43},          {"Paste", 44},
                               {"Delete Clips", 52}, {"Delete", 45},      {"Select All", 46},
                               {nullptr, 0},        {"Transpose", 33},    {"Scale Velocities", 34},
                               {"Quantize", 35},    {"Randomize", 36},    {"Length Percentage", 37},
                               {"Length Fixed", 38}, {"Interpolate", 39}, {"Thin Data", 40},
                               {"Force To Key", 41}, {"Harmonize", 55},   {"Note Delay", 57}};
  std::vector<TMenuItem> items;
  for (const TRow& r : kHead)
    items.push_back(r.Caption ? b.Item(r.Caption, TMenuHandler::Command, r.Command) : TMenuItem::Line());
  // The 0 passed as the current value matches no grid as long as q is at least 12, so the shift
  // menus show no check mark.
  items.push_back(TMenuItem::Sub("Shift Left", BuildSnapMenu(b, TMenuHandler::ShiftLeft, 0, false, "Shift", 0, q)));
  items.push_back(TMenuItem::Sub("Shift Right", BuildSnapMenu(b, TMenuHandler::ShiftRight, 0, false, "Shift", 0, q)));
  items.push_back(TMenuItem::Line());
  items.push_back(b.Item("Unlink Clips", TMenuHandler::Command, 48));
  return items;
}

std::vector<TMenuItem> BuildAlignSelectionMenu(TMenuBuild& b) {
  return {b.Item("Start And End", TMenuHandler::Command, 26), b.Item("Start", TMenuHandler::Command, 27),
          b.Item("End", TMenuHandler::Command, 28), b.Item("Bars/Beats", TMenuHandler::Command, 29)};
}

std::vector<TMenuItem> BuildZoomMenu(TMenuBuild& b) {
  std::vector<TMenuItem> items;
  // Only the first entry names std::pair; it fixes the element type of the list, and the others
  // convert to it.
  for (auto [caption, v] : {std::pair{"Zoom Fullest", 2000}, {"Zoom Bigger", 508}, {"Zoom Big", 289},
                            {"Zoom Medium", 129}, {"Zoom Smaller", 110}, {"Zoom Smallest", 10}})
    items.push_back(b.Item(caption, TMenuHandler::VZoom, v));
  return items;
}

std::vector<TMenuItem> BuildHZoomMenu(TMenuBuild& b) {
  std::vector<TMenuItem> items;
  for (auto [caption, v] :
       {std::pair{"Zoom Out Full", 100000}, {"Zoom 80 units", 16000}, {"Zoom 30 units", 6000},
        {"Zoom 10 units", 2000}, {"Zoom 5 units", 1000}, {"Zoom 2.5 units", 500}, {"Zoom 1 units", 250},
        {"Zoom 0.5 units", 100}, {"Zoom In Full", 1}})
    items.push_back(b.Item(caption, TMenuHandler::HZoom, v));
  return items;
}

std::vector<TMenuItem> BuildLocateMenu(TMenuBuild& b) {
  return {b.Item("Locate selection end", TMenuHandler::Locate, 2),
          b.Item("Locate selection start", TMenuHandler::Locate, 1),
          b.Item("Locate play position", TMenuHandler::Locate, 0)};
}

std::vector<TMenuItem> BuildHelpMenu(TMenuBuild& b) {
  std::vector<TMenuItem> items{b.Item("Sequencer", TMenuHandler::Help, 1002), TMenuItem::Line()};
  for (auto [caption, v] : {std::pair{"Arranging", 4137}, {"Clip Composer", 4136}, {"Mouse And Keyboard", 4030},
                            {"Sequencer Functions", 1016}, {"Track Freeze", 4116}})
    items.push_back(b.Item(caption, TMenuHandler::Help, v));
  return items;
}

// Calls itself for each subfolder and returns an empty list for a missing folder, which the caller
// uses to leave out branches with no clip files. The actions of all levels go into the same b, so
// the tags stay unique across the whole tree.
std::vector<TMenuItem> BuildClipFileMenu(TMenuBuild& b, const std::string& folderIn) {
  namespace fs = std::filesystem;
  std::vector<TMenuItem> items;
  if (folderIn.empty()) return items;
  const std::string folder = folderIn.back() == '/' ? folderIn : folderIn + "/";
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return items;
  std::vector<std::string> subs;
  ListSubFolders(subs, folder);
  std::sort(subs.begin(), subs.end());
  for (const std::string& raw : subs) {
    // The trimmed name is only the caption; the path below uses the raw one, so a folder with
    // blanks around its name still opens.
    const std::string name = TrimText(raw);
    if (name.empty()) continue;
    std::vector<TMenuItem> below = BuildClipFileMenu(b, folder + raw + "/");
    if (!below.empty()) items.push_back(TMenuItem::Sub(name, std::move(below)));
  }
  std::vector<std::string> files;
  // The error code makes a failing directory end the listing instead of throwing; files found up
  // to then stay in the menu.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    if (Lower(it->path().extension().string()) == ".xclip") files.push_back(name);
  }
  std::sort(files.begin(), files.end());
  for (const std::string& name : files) {
    // Six is the length of ".xclip", which the test above guarantees in either case: "Bass.XCLIP"
    // becomes "Bass".
    const std::string caption = name.substr(0, name.size() - 6);
    items.push_back(TMenuItem::Item(caption, b.Tag(TMenuHandler::ClipFile, 0, -1, folder + name)));
  }
  return items;
}
