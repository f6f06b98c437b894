#pragma once
// The layout record of a card's drawn editor: the body, the title panel, the
// card's panels (with their page groups), the selectors, page buttons,
// sub-preset buttons and numbered areas. Every card with an editor answers
// one (TEffectEditorSource); the GUI library's builder turns it and the
// parameter descriptors into the control tree. Plain data, any thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/MenuModel.h"

class TMultiPointEnvelopeData;
class TValueMap;

// One panel of a card editor. Rectangles are in body pixels; Parent is the
// index of the panel it sits in (0: the body, -1 for the body itself).
struct TEditorPanel {
  std::string Caption;
  int32_t Parent = 0;
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  // A page of a page group: shown while the group's current page is PageNo
  // (group 0: always shown).
  int32_t PageGroup = 0, PageNo = 0;
  int32_t Style = -1;  // panel style index; -1 the kind's default
  // In a layout with FollowGroups: the height the panel needs for what it
  // shows besides its own pages (0: its Height, which then stays).
  int32_t OwnHeight = 0;
  int32_t Right() const { return Left + Width; }
  int32_t Bottom() const { return Top + Height; }
};

// A menu selector on a panel (items carry a tag).
struct TEditorSelector {
  std::string Caption;
  int32_t Panel = 0;
  int32_t Left = 0, Top = 0;
  std::vector<std::string> Items;
  std::vector<int32_t> Tags;
  std::function<void(int32_t tag)> OnChoose;  // the card's handler of a chosen item (GUI thread)
  std::function<TMenuModel()> BuildMenu;       // a whole menu of the card's, after the items (GUI thread)
};

// A page button: shows its panel and hides the others of its group.
struct TEditorPageButton {
  std::string Caption;
  int32_t Group = 0, Page = 0, Panel = 0;
  int32_t Left = 0, Top = 0;
};

// The button of a sub-preset group: its click opens the group's menu.
struct TEditorSubPresetButton {
  std::string Caption;
  int32_t Panel = 0;
  int32_t Group = 0;
  int32_t Left = 0, Top = 0;
};

// A numbered area of the body (the region a page group switches).
struct TEditorArea {
  int32_t Index = 0;
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// A control a card puts on one of its panels besides its parameters': a
// button, or an editor of a value table, a text, an envelope, an X/Y pad or
// an oscillator image. Tag identifies it to the handlers.
enum class TEditorControlKind { Button, ValueArrayEditor, TextEditor, EnvelopeEditor, MultiController, OscImageEditor };
struct TEditorControl {
  TEditorControlKind Kind = TEditorControlKind::Button;
  int32_t Panel = 0;
  std::string Caption;
  int32_t Tag = 0;
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;  // a button takes its size from the theme
  std::function<void(int32_t tag)> OnClick;         // a button's click (GUI thread)
  std::function<void(int32_t tag)> OnChange;        // an editor's change (GUI thread)
  std::function<void(int32_t tag)> OnEvent;         // an editor's second handler (GUI thread)
  std::function<void()> OnBeginEdit, OnEndEdit;     // the envelope editor's lock pair
  int32_t Count = 0;                                // the envelope editor's count; 0 for none
  uint8_t Mode = 0;                                 // the pad's mode
  // The data the envelope, value-array and text editors show, the card's
  // (create true when the user starts drawing); an editor without one gets no control.
  std::function<TMultiPointEnvelopeData*(bool create)> GetEnvelope;
  std::function<TValueMap*(bool create)> GetMap;
  std::function<std::string*(bool create)> GetText;
};

// What a card editor shows: the body, the title panel (index 1) and the
// card's panels (2 on, in the order the card adds them), the title text's
// place and the selectors. Parameter controls sit on panels through their
// descriptors (Page = panel index, Left/Top inside the panel).
struct TEffectEditorLayout {
  int32_t Width = 0, Height = 0;
  std::vector<TEditorPanel> Panels;  // [0] body, [1] title panel
  int32_t TitleLeft = 550, TitleTop = 2, TitleWidth = 0;
  std::string Title;
  std::vector<TEditorSelector> Selectors;
  std::vector<TEditorPageButton> PageButtons;
  std::vector<TEditorSubPresetButton> SubPresetButtons;
  std::vector<TEditorArea> Areas;
  std::vector<TEditorControl> Controls;
  // Page groups of pages under the body whose area is as tall as the page
  // shown (what lies below it moves up or down with it; the editor's height
  // follows), so a short page leaves no empty band under it. Each page shown
  // takes its OwnHeight or, with pages of its own, what its page shown needs.
  std::vector<int32_t> FollowGroups;
  // The framework's selectors on the title panel, in the order added, each
  // placed after the one before (the first after the menu button): "Preset"
  // (the card's bank menu), "Auto" (its preset categories, shown only when
  // the card offers them) and "KBChn" (the PC keyboard's channel).
  enum class TTitleSelector { Preset, Auto, KeyboardChannel };
  std::vector<TTitleSelector> TitleSelectors;
  // Each adds its selectors once.
  void AddPresetControls();
  void AddKeyboardChannelControl();

  int32_t AddPanel(const std::string& caption, int32_t parent = 0);
  void SetPanelRect(int32_t index, int32_t left, int32_t top, int32_t width, int32_t height);
  // Binds a panel to page `page` of page group `group`.
  void SetPanelPage(int32_t index, int32_t group, int32_t page);
  const TEditorPanel& Panel(int32_t index) const { return Panels.at(static_cast<size_t>(index)); }
  const TEditorPanel& TitlePanel() const { return Panels.at(1); }
  bool ValidPanel(int32_t index) const { return index >= 0 && static_cast<size_t>(index) < Panels.size(); }
};

// The program-wide PC keyboard channel (0..15) that "KBChn" shows and sets;
// the application installs both (GUI thread).
struct TKeyboardChannelLink {
  std::function<int32_t()> Get;
  std::function<void(int32_t)> Set;
};
TKeyboardChannelLink& KeyboardChannelLink();

// A card whose editor is drawn from a layout record.
class TEffectEditorSource {
 public:
  virtual ~TEffectEditorSource() = default;
  // The editor: body and title panel, then the card's panels and title place.
  virtual TEffectEditorLayout BuildEditorLayout() = 0;

  bool HasEditor = false;
  int32_t EditorWidth = 400, EditorHeight = 400;

  // The body (index 0) and the title panel (index 1) every editor starts with.
  static TEffectEditorLayout StartLayout(const std::string& title, int32_t width, int32_t height);
};
