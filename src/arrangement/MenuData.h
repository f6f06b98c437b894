#pragma once
// A popup menu as plain data: the model builds it, the window turns it into
// real menus and hands back the tag of the item chosen. Headless tests read
// the items directly.

#include <cstdint>
#include <string>
#include <vector>

struct TMenuItem {
  std::string Caption;  // already translated; empty with Separator
  int32_t Tag = 0;      // what PopupMenu returns when the item is chosen
  bool Enabled = true;
  bool Checked = false;
  bool RadioItem = false;  // shows its check as a radio mark
  bool Separator = false;
  std::vector<TMenuItem> SubItems;  // a submenu when not empty (its own Tag is never returned)

  static TMenuItem Item(std::string caption, int32_t tag, bool enabled = true, bool checked = false) {
    TMenuItem it;
    it.Caption = std::move(caption);
    it.Tag = tag;
    it.Enabled = enabled;
    it.Checked = checked;
    return it;
  }
  static TMenuItem Line() {
    TMenuItem it;
    it.Separator = true;
    return it;
  }
  static TMenuItem Sub(std::string caption, std::vector<TMenuItem> items, bool enabled = true) {
    TMenuItem it;
    it.Caption = std::move(caption);
    it.Tag = -1;
    it.Enabled = enabled;
    it.SubItems = std::move(items);
    return it;
  }
};

struct TMenuData {
  std::vector<TMenuItem> Items;

  TMenuItem& Add(std::string caption, int32_t tag, bool enabled = true, bool checked = false) {
    Items.push_back(TMenuItem::Item(std::move(caption), tag, enabled, checked));
    return Items.back();
  }
  void AddSeparator() { Items.push_back(TMenuItem::Line()); }
  TMenuItem& AddSub(std::string caption, std::vector<TMenuItem> items, bool enabled = true) {
    Items.push_back(TMenuItem::Sub(std::move(caption), std::move(items), enabled));
    return Items.back();
  }
  bool Empty() const { return Items.empty(); }

  // The item with the tag, searched through the submenus; nullptr when none.
  const TMenuItem* Find(int32_t tag) const { return FindIn(Items, tag); }
  // Captions in order, separators as "-", submenus as "caption>" followed by their
  // items indented by two spaces; for tests and logs.
  std::vector<std::string> Outline() const {
    std::vector<std::string> out;
    OutlineOf(Items, "", out);
    return out;
  }

 private:
  static const TMenuItem* FindIn(const std::vector<TMenuItem>& items, int32_t tag) {
    for (const TMenuItem& it : items) {
      if (it.Separator) continue;
      if (!it.SubItems.empty()) {
        if (const TMenuItem* f = FindIn(it.SubItems, tag)) return f;
      } else if (it.Tag == tag) {
        return &it;
      }
    }
    return nullptr;
  }
  static void OutlineOf(const std::vector<TMenuItem>& items, const std::string& indent,
                        std::vector<std::string>& out) {
    for (const TMenuItem& it : items) {
      if (it.Separator) {
        out.push_back(indent + "-");
      } else if (!it.SubItems.empty()) {
        out.push_back(indent + it.Caption + ">");
        OutlineOf(it.SubItems, indent + "  ", out);
      } else {
        out.push_back(indent + it.Caption);
      }
    }
  }
};
