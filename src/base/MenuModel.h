#pragma once
// A menu as plain data with its handlers: model code builds it, a window turns it
// into real menus (ui/gui/MenuModelQt.h), and headless tests read and trigger the
// items directly. Built fresh each time the menu is about to show, so captions,
// enabled states and checks always follow the current state.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TMenuModelItem {
  std::string Caption;      // empty with Separator; "&" marks the accelerator letter
  std::string Hint;         // the status tip
  std::string Key;          // the shortcut as portable text ("Ctrl+A", "Del"); empty for none
  bool Enabled = true;
  bool Checked = false;
  bool Checkable = false;
  int32_t RadioGroup = 0;   // items of one submenu sharing a non-zero group show radio marks
  bool Separator = false;
  std::function<void()> OnClick;
  std::vector<TMenuModelItem> SubItems;  // a submenu when not empty

  bool IsSubmenu() const { return !SubItems.empty(); }
};

class TMenuModel {
 public:
  std::vector<TMenuModelItem> Items;

  TMenuModelItem& Add(std::string caption, std::function<void()> onClick, std::string key = {},
                      std::string hint = {}) {
    TMenuModelItem it;
    it.Caption = std::move(caption);
    it.OnClick = std::move(onClick);
    it.Key = std::move(key);
    it.Hint = std::move(hint);
    Items.push_back(std::move(it));
    return Items.back();
  }
  // A checkable item; radioGroup > 0 makes it one of a set of radio items.
  TMenuModelItem& AddCheck(std::string caption, bool checked, std::function<void()> onClick,
                           int32_t radioGroup = 0) {
    TMenuModelItem& it = Add(std::move(caption), std::move(onClick));
    it.Checkable = true;
    it.Checked = checked;
    it.RadioGroup = radioGroup;
    return it;
  }
  void AddSeparator() {
    TMenuModelItem it;
    it.Separator = true;
    Items.push_back(std::move(it));
  }
  // A submenu filled from the given model (an empty one shows as a disabled item).
  TMenuModelItem& AddSub(std::string caption, TMenuModel sub, bool enabled = true) {
    TMenuModelItem it;
    it.Caption = std::move(caption);
    it.Enabled = enabled && !sub.Items.empty();
    it.SubItems = std::move(sub.Items);
    Items.push_back(std::move(it));
    return Items.back();
  }
  bool Empty() const { return Items.empty(); }

  // The item by its caption path, e.g. {"Speed"} or {"Channels", "Left"}; the "&"
  // accelerator marks are ignored. nullptr when none.
  const TMenuModelItem* Find(const std::vector<std::string>& path) const;
  // Runs the item's handler as a click would: false when it is missing, disabled,
  // a submenu or has no handler.
  bool Trigger(const std::vector<std::string>& path) const;
  // Captions in order ("-" for separators, "caption>" then the items of a submenu
  // indented by two spaces, "[x] " before checked items); for tests and logs.
  std::vector<std::string> Outline() const;
};
