#pragma once
// The plug-in chooser's model: the tree of cards built from the rack's add
// menus, and where each inserted card is placed. The dialog (Qt) shows it.

#include <functional>
#include <string>
#include <vector>

// One item of a source menu as the chooser reads it.
struct TChooserMenuItem {
  std::string Caption;
  bool Visible = true;
  bool Enabled = true;
  bool HasClick = false;  // a click handler: a card to insert
  int Tag = 0;            // below 2: a built-in card found by caption; else Hint is the reference
  std::string Hint;
  std::vector<TChooserMenuItem> Children;
};

struct TChooserNode {
  std::string Text;
  bool Selectable = false;  // carries a card reference
  std::string Reference;    // built-in card's module id or a plug-in file path
  std::vector<TChooserNode> Children;
};

// Each menu's root becomes a top-level node; hidden or disabled items are left
// out with all below them; "&" is removed from captions. moduleIdOf answers a
// built-in card's module id by caption.
std::vector<TChooserNode> BuildChooserTree(const std::vector<const TChooserMenuItem*>& menus,
                                           const std::function<std::string(const std::string&)>& moduleIdOf);

// The message for Insert on a node that is no card.
inline constexpr const char* kChooserNotAPlugin = "The item selected is not a plugin.";

// Where the next card goes: 32 right and down after each insert, wrapping
// inside the rack window's client area.
struct TChooserPlacement {
  int Left = 0;
  int Top = 0;
  void Advance(int clientWidth, int clientHeight);
};
