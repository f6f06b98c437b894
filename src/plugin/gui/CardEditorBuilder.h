#pragma once
// Builds a built-in card's drawn editor: the card's layout record and its
// parameter descriptors become the skinned control tree (body, title panel
// and label, "Menu...", the card's panels, page buttons, selectors,
// sub-preset buttons and one control per placed parameter). GUI thread.

#include <memory>

class TCardEditorBody;
class TDSPPLuginX;
class TSPThemeGUIBody;

// The editor of a card with an editor, attached to the card as its
// EditorView for as long as it lives; null for a card without one.
std::unique_ptr<TCardEditorBody> BuildCardEditor(TDSPPLuginX& card);
// The control tree of an editor this builder made; null for another body.
TSPThemeGUIBody* CardEditorTree(TCardEditorBody& editor);
