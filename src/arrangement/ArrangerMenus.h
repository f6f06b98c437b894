#pragma once
// The arrangement's menus as data: what each item does (an action indexed by
// the item's tag), the facts a popup is built from, and the links the menus
// reach above this layer (edit commands, snap dialogs, menu texts).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "arrangement/MenuData.h"

class TEditGuard;
class TTrackObject;
class TTrackClip;
class TOfflineTracks;
struct TRenderResult;

// What a chosen item does; Value is the item's own number (command number,
// snap tag, clip id, zoom value, list index ...).
enum class TMenuHandler : uint8_t {
  Command,
  SnapGrid,
  ClipOffsetSnap,
  DrawLength,
  SnapClipStart,
  ShiftLeft,
  ShiftRight,
  SelectClipWhole,
  SelectClipLogical,
  SelectClipBarsOrBeats,
  SelectClipAligned,
  VZoom,
  HZoom,
  Locate,
  Help,
  Channel,
  InChannel,
  Output,
  Input,
  RecordSource,
  ClipFile,  // Text: the file's path
  ToggleSelectMode,
  ToggleSnapPosToBeats,
  ExplainSnapGrid,
  ExplainClipOffsetSnap,
  ToggleAdjustDrawNoteLen,
  ToggleAdjustDrawNoteLenSnap,
  SixteenthDrawing,
  AskDrawVelocity,
  TrackSettings,
  SoloTrackOnly,
  SoloNoTracks,
  LocateEvent,  // the clip editor's locate handler, Value 0..4
};

struct TMenuAction {
  TMenuHandler Handler = TMenuHandler::Command;
  int32_t Value = 0;
  int32_t Track = -1;  // flat index of the track the item sets (track header menus)
  std::string Text;
};

// A menu being built: items whose tags index Actions (1-based; -1 stays "dismissed").
struct TMenuBuild {
  TMenuData Menu;
  std::vector<TMenuAction> Actions;
  // Set by the track header menus that show a message instead of items.
  std::string Message;

  int32_t Tag(TMenuHandler h, int32_t value, int32_t track = -1, std::string text = {}) {
    Actions.push_back({h, value, track, std::move(text)});
    return static_cast<int32_t>(Actions.size());
  }
  TMenuItem Item(std::string caption, TMenuHandler h, int32_t value, bool enabled = true, bool checked = false) {
    return TMenuItem::Item(std::move(caption), Tag(h, value), enabled, checked);
  }
  const TMenuAction* ActionOf(int32_t tag) const {
    return tag >= 1 && tag <= static_cast<int32_t>(Actions.size()) ? &Actions[static_cast<size_t>(tag - 1)] : nullptr;
  }
  void Reset() {
    Menu.Items.clear();
    Actions.clear();
    Message.clear();
  }
};

// What lay under the mouse when the popup was asked for.
struct TPopupTarget {
  TTrackObject* HoverTrack = nullptr;  // the row (the root for the timeline row), null over none
  TTrackClip* HoverClip = nullptr;
  bool OverTrack = false;
  bool OverClip = false;
  bool OnTimeline = false;
};

// Popup variants.
constexpr int kPopupFull = 0;
constexpr int kPopupSnap = 4;

// Bits of the snap menu's extras.
constexpr int kSnapExtrasBeats = 4;
constexpr int kSnapExtrasTicks = 2;
// The custom item's tag.
constexpr int32_t kSnapCustomTag = -1003;

// The edit commands of the song the arranger command menu runs.
enum class TArrangerEdit : uint8_t {
  Cut,
  Copy,
  Paste,
  Delete,
  SelectAll,
  DeleteClips,  // the clip sections inside the time selection
  Transpose,
  ScaleVelocities,
  Quantize,
  Randomize,
  ScaleLengths,
  FixedLengths,
  Interpolate,
  Thin,
  ForceToKey,
  Harmonize,
  MidiDelay,
};

// Which snap dialog a snap item opens.
enum class TSnapDialogKind : uint8_t { Snap, SequencerSnap };

// What the menus reach of the song object and the program above this layer.
// The song object installs one on its track master; without it those items do nothing.
class TArrangerCommands {
 public:
  virtual ~TArrangerCommands() = default;
  virtual TEditGuard* EditGuard() = 0;
  virtual bool Edit(TArrangerEdit what) = 0;
  virtual bool ShiftX(int32_t ticks) = 0;
  // The snap dialog starting at initial; false on Cancel (value unchanged).
  virtual bool SnapDialog(TSnapDialogKind kind, int32_t initial, int32_t& value) = 0;
  // The tool bar shows the snap item chosen.
  virtual void SnapGridChosen(int32_t tag) { (void)tag; }
  virtual bool OpenClipEditor(int32_t clipId) = 0;
  // The song's frozen-track store (made on first use); null without one.
  virtual TOfflineTracks* FrozenStore() { return nullptr; }
  // Renders the soloed tracks offline in result's format and fills its
  // entries; false when nothing was rendered (a failure has shown its message).
  virtual bool RenderFrozen(TRenderResult& result) {
    (void)result;
    return false;
  }
  // Unfreezes the track's frozen track (and the tracks sharing it); null: every frozen track.
  virtual bool Unfreeze(class TSequencerTrack* track) = 0;
  virtual bool SafeLoop() const = 0;
  virtual void SetSafeLoop(bool on) = 0;
  virtual void ShowHelp(int32_t context) { (void)context; }
};

// Translated text of a caption; without an installed lookup the default.
using TMenuTextLookup = std::function<std::string(const std::string& section, const std::string& key,
                                                  const std::string& def)>;
void SetMenuTextLookup(TMenuTextLookup lookup);
std::string MenuText(const std::string& section, const std::string& key, const std::string& def);

// The grid list of the snap menus (tags as the handlers read them).
std::vector<TMenuItem> BuildSnapMenu(TMenuBuild& b, TMenuHandler handler, int extras, bool withNearest,
                                     const std::string& title, int32_t current, int32_t tpqn);
// The value a snap tag stands for in ticks; -1 and -2 stay as they are; 0 for the custom item.
int32_t SnapTagValue(int32_t tag, int32_t tpqn);
// The arranger command menu.
std::vector<TMenuItem> BuildCommandMenu(TMenuBuild& b, int32_t tpqn);
std::vector<TMenuItem> BuildAlignSelectionMenu(TMenuBuild& b);
std::vector<TMenuItem> BuildZoomMenu(TMenuBuild& b);
std::vector<TMenuItem> BuildHZoomMenu(TMenuBuild& b);
std::vector<TMenuItem> BuildLocateMenu(TMenuBuild& b);
std::vector<TMenuItem> BuildHelpMenu(TMenuBuild& b);
// The clip files of folder as a menu tree (subfolders first, sorted; empty ones left out).
std::vector<TMenuItem> BuildClipFileMenu(TMenuBuild& b, const std::string& folder);
// The text as an integer, 0 when it is no number.
int32_t MenuNumber(const std::string& text);
