#pragma once
// The colour scheme editor's model: every entry the editor shows, bound to
// one value of the sequencer theme, the border-option and pen-mode lists, and
// the named theme presets ("*.sqt" in the theme folder).

#include <cstdint>
#include <string>
#include <vector>

#include "ui/SeqTheme.h"

enum class TSeqColorKind { Color, FontColor, Flag, Amount, BorderOpt, BorderWidth, PenMode, Font };

struct TSeqColorEntry {
  int Page = 1;  // 1..7
  std::string Group;
  std::string Caption;
  std::string Name;        // the control's object name
  std::string ButtonName;  // font entries: the "..." button
  TSeqColorKind Kind = TSeqColorKind::Color;
  TColor TSeqTheme::*Color = nullptr;
  bool TSeqTheme::*Flag = nullptr;
  int TSeqTheme::*Int = nullptr;  // amounts, border options and widths, ClipsLinkBorder
  uint8_t TSeqTheme::*Byte = nullptr;  // SelMode
  TThemeFont TSeqTheme::*Font = nullptr;  // fonts and font colours
  bool Inverted = false;  // a flag box that shows the opposite of the value
};

// Every entry, page by page, group by group.
const std::vector<TSeqColorEntry>& SeqColorEntries();
const TSeqColorEntry* FindSeqColorEntry(const std::string& name);

// The integer an entry holds in the theme (colour as RGB, flag 0/1, font colour).
int32_t SeqColorEntryValue(const TSeqTheme& theme, const TSeqColorEntry& e);
// Stores without applying (the caller brackets an update). Fonts are not set here.
void SetSeqColorEntryValue(TSeqTheme& theme, const TSeqColorEntry& e, int32_t value);

// The 31 border options: "Use Colors", "0.05" .. "0.75", "-0.05" .. "-0.75".
const std::vector<std::string>& BorderOptionItems();
// A stored percentage as its list text (an unlisted one shows "Use Colors").
std::string BorderOptionText(int percent);
// The list text back to the stored percentage (unknown text: 0).
int BorderOptionPercent(const std::string& text);
// A stored border width as its list index 0..5.
int BorderWidthIndex(int width);

// The 17 pen modes by raster operation code (item n = code n).
std::vector<std::string> PenModeItems();

// Theme presets. The name is trimmed and made a valid file name; "" when
// nothing is left (such a name is refused).
std::string SeqThemePresetFile(const std::string& folder, const std::string& name);
// The preset names (file names without folder and ".sqt"), sorted.
std::vector<std::string> ListSeqThemePresets(const std::string& folder);
// Saves the theme as a preset; false with the reason in error.
bool SaveSeqThemePreset(const TSeqTheme& theme, const std::string& folder, const std::string& name,
                        std::string& error);
// Deletes the preset file when it exists inside the folder; false when nothing was deleted.
bool DeleteSeqThemePreset(const std::string& folder, const std::string& name);
