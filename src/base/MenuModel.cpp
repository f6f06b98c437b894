/*
 * Finds, triggers and lists the items of a menu tree by their visible captions. Find descends one
 * level per path element, Trigger runs the handler of what Find returns, and Outline walks the
 * whole tree. Both sides of a caption comparison lose their accelerator marks first, so a path may
 * be written with or without them.
 */
#include "base/MenuModel.h"

namespace {

std::string Plain(const std::string& caption) {
  std::string out;
  out.reserve(caption.size());
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      // A doubled "&" stands for a literal one: "Cut && &Paste" becomes "Cut & Paste".
      if (i + 1 < caption.size() && caption[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += caption[i];
  }
  return out;
}

const TMenuModelItem* FindIn(const std::vector<TMenuModelItem>& items, const std::vector<std::string>& path,
                             size_t depth) {
  if (depth >= path.size()) return nullptr;
  for (const TMenuModelItem& it : items) {
    if (it.Separator || Plain(it.Caption) != Plain(path[depth])) continue;
    if (depth + 1 == path.size()) return &it;
    // The first item with a matching caption decides; later siblings of the same caption are not
    // tried.
    return FindIn(it.SubItems, path, depth + 1);
  }
  return nullptr;
}

void OutlineOf(const std::vector<TMenuModelItem>& items, const std::string& indent, std::vector<std::string>& out) {
  for (const TMenuModelItem& it : items) {
    if (it.Separator) {
      out.push_back(indent + "-");
    } else if (it.IsSubmenu()) {
      out.push_back(indent + Plain(it.Caption) + ">");
      OutlineOf(it.SubItems, indent + "  ", out);
    } else {
      out.push_back(indent + (it.Checked ? "[x] " : "") + Plain(it.Caption));
    }
  }
}

}  // namespace

const TMenuModelItem* TMenuModel::Find(const std::vector<std::string>& path) const {
  return FindIn(Items, path, 0);
}

bool TMenuModel::Trigger(const std::vector<std::string>& path) const {
  const TMenuModelItem* it = Find(path);
  if (!it || !it->Enabled || it->IsSubmenu() || !it->OnClick) return false;
  it->OnClick();
  return true;
}

std::vector<std::string> TMenuModel::Outline() const {
  std::vector<std::string> out;
  OutlineOf(Items, "", out);
  return out;
}
