#pragma once
// What a card's drawn editor asks of the card for the controls that show the
// card's own objects rather than parameters: the pictures of its image
// editors and the values of its pads, each by the control's tag. A card with
// such controls in its layout derives from this as well; the editor builder
// finds it by type. GUI thread.

#include <cstdint>

class TSPImageSource;

class TCardEditorData {
 public:
  virtual ~TCardEditorData() = default;
  // The picture of the image editor of that tag; null: none (painted white).
  virtual TSPImageSource* EditorImage(int32_t tag) = 0;
  // The pad's values: X, Y (0..1) and two the card keeps for itself, written
  // into values; false when the card has none for the tag.
  virtual bool EditorPadValues(int32_t tag, double (&values)[4]) = 0;
  // The pad of that tag was moved to x, y.
  virtual void EditorPadChanged(int32_t tag, double x, double y) = 0;
};
