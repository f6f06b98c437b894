#pragma once
// A real song with a recording arrangement window, for the menu and command
// tests: menus are read by caption path and chosen through their tags.

#include <unistd.h>

#include <deque>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "../sequencer/SeqTestSupport.h"
#include "arrangement/ArrangerWindow.h"
#include "arrangement/SelectionClipboard.h"
#include "arrangement/WholeSequence.h"
#include "base/UndoManager.h"
#include "sequencer/ArrangerLink.h"
#include "sequencer/EditCommands.h"

// Records popups and answers each with a tag chosen by the test (-1: dismissed).
class TMenuTestWindow : public TArrangerWindow {
 public:
  std::vector<TMenuData> Popups;
  std::vector<TArrPoint> PopupPoints;
  std::function<int32_t(const TMenuData&)> Choose;
  TArrPoint Origin{100, 50};
  void SetStatusText(const std::string&) override {}
  void SetCursor(TArrCursor) override {}
  int32_t PopupMenu(const TMenuData& menu, TArrPoint p) override {
    Popups.push_back(menu);
    PopupPoints.push_back(p);
    return Choose ? Choose(menu) : -1;
  }
  TArrPoint ClientToScreen(TArrPoint p) override { return {p.X + Origin.X, p.Y + Origin.Y}; }
  void StartTimer(TArrTimer, int32_t) override {}
  void StopTimer(TArrTimer) override {}
  void Invalidate(const TArrRect&) override {}
};

// The item at a caption path ({"Clip", "Split"}), null when absent.
inline const TMenuItem* MenuItemAt(const std::vector<TMenuItem>& items, std::initializer_list<std::string> path) {
  const std::vector<TMenuItem>* level = &items;
  const TMenuItem* found = nullptr;
  for (const std::string& caption : path) {
    if (!level) return nullptr;
    found = nullptr;
    for (const TMenuItem& it : *level)
      if (!it.Separator && it.Caption == caption) {
        found = &it;
        break;
      }
    if (!found) return nullptr;
    level = &found->SubItems;
  }
  return found;
}

class TArrangerMenuSong : public TSongHarness {
 public:
  TArrangerMenuSong() {
    char tmpl[] = "/tmp/zarvo-arrmenu-XXXXXX";
    Dir = ::mkdtemp(tmpl);
    Seq->UndoManager->SetFolder(Dir);
    Master().ArrangerWindow = &Window;
    Link().EditCommandsSource = [this] { return &Edit; };
    Edit.Clipboard().ClipboardFile = Dir + "/seqClipboard";
  }
  ~TArrangerMenuSong() {
    Seq->UndoManager->Clear();
    std::filesystem::remove_all(Dir);
  }
  TTrackMaster& Master() { return *Seq->TrackMaster; }
  TSequencerArrangerCommands& Link() { return *Seq->ArrangerCommands; }
  std::vector<uint8_t> Bytes() {
    TMemoryStream m;
    SaveWholeSequence(*Seq->TrackMaster, *Seq, m);
    return m.Bytes();
  }
  int Steps() const { return Seq->UndoManager->Count(); }
  // The popup over a row and clip (the timeline row when onTimeline).
  void Popup(TTrackObject* track, TTrackClip* clip, bool onTimeline = false) {
    TPopupTarget t;
    t.HoverTrack = track;
    t.OverTrack = track != nullptr;
    t.HoverClip = clip;
    t.OverClip = clip != nullptr;
    t.OnTimeline = onTimeline;
    Master().BuildPopupMenu(t, kPopupFull);
  }
  const TMenuItem* Item(std::initializer_list<std::string> path) {
    return MenuItemAt(Master().PopupMenu.Menu.Items, path);
  }
  // Chooses the item at the path of the menu last built; false when it is missing.
  bool Choose(std::initializer_list<std::string> path) {
    const TMenuItem* it = Item(path);
    return it && Master().MenuClick(it->Tag);
  }
  HeadlessUiServices& ui() { return *Ui; }

  std::string Dir;
  TMenuTestWindow Window;
  TEditCommands Edit{*Seq};
};
