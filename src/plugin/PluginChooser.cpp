/*
 * Copies the source menus recursively into a tree of chooser nodes, resolving card references on
 * the way, and steps the position for inserted cards.
 */
#include "plugin/PluginChooser.h"

namespace {

std::string WithoutAmpersands(const std::string& caption) {
  std::string text;
  for (char c : caption)
    if (c != '&') text += c;
  return text;
}

void AddItem(const TChooserMenuItem& item, bool isRoot, std::vector<TChooserNode>& into,
             const std::function<std::string(const std::string&)>& moduleIdOf) {
  if (!item.Visible || !item.Enabled) return;
  TChooserNode node;
  node.Text = WithoutAmpersands(item.Caption);
  if (!isRoot && item.HasClick) {
    node.Selectable = true;
    // The lookup uses the caption already stripped of "&", so "&Delay" is asked for as "Delay".
    node.Reference = item.Tag < 2 ? moduleIdOf(node.Text) : item.Hint;
  }
  for (const TChooserMenuItem& child : item.Children) AddItem(child, false, node.Children, moduleIdOf);
  into.push_back(std::move(node));
}

// Wraps once, and only beyond size: with size 800, 800 stays and 810 becomes 42. A size of 0 or
// less turns wrapping off.
int Wrapped(int coordinate, int size) { return size > 0 && coordinate > size ? coordinate - size + 32 : coordinate; }

}  // namespace

std::vector<TChooserNode> BuildChooserTree(const std::vector<const TChooserMenuItem*>& menus,
                                           const std::function<std::string(const std::string&)>& moduleIdOf) {
  std::vector<TChooserNode> tree;
  for (const TChooserMenuItem* menu : menus)
    if (menu) AddItem(*menu, true, tree, moduleIdOf);
  return tree;
}

void TChooserPlacement::Advance(int clientWidth, int clientHeight) {
  Left = Wrapped(Left + 32, clientWidth);
  Top = Wrapped(Top + 32, clientHeight);
}
