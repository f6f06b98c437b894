#pragma once
// The small data editors of the card panels: the vector pad (one drag sets
// X and Y, 0..1 each), the picture of an oscillator with its menu, and a
// free text edited in a small dialog. Each asks its owner for the data on
// every paint, press and command through a typed binding with a create
// flag; painting asks with create false, so merely showing an editor never
// makes the owner's data. None takes the card's lock itself: the pad's
// values are copied by the owner in OnChange, and the picture brackets its
// own changes. GUI thread.

#include <functional>
#include <string>

#include "ui/ImageEditorSource.h"
#include "ui/gui/SPThemeGUIControls.h"
#include "ui/gui/SPThemeGUIEditorKit.h"

class TfrmGetText;

// The pad's values: X and Y, then two the owner may keep for itself.
struct TSPPadValues {
  double XValue = 0.0;
  double YValue = 0.0;
  double Reserve[2] = {0.0, 0.0};
};

class TSPThemeGUIMultiController : public TSPThemeGUIControl {
 public:
  // The owner writes its values into `values` when it has them.
  using TGetValuesEvent = std::function<void(TSPThemeGUIControl* sender, TSPPadValues& values, bool create)>;

  explicit TSPThemeGUIMultiController(TSPThemeGUIControl* AParent);

  TGetValuesEvent OnGetValues;
  TEdgeRect InnerRect, AreaRect;
  TSPPadValues Values;
  uint8_t PadMode = 2;  // 2: axes "X" and "Y", else corners "A".."D"

  void Paint(QPainter& dc) override;
  void SPUpdate() override;
  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y, bool& handled) override;
  void MouseMove(Qt::KeyboardModifiers shift, int x, int y, bool& handled) override;
  void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y, bool& handled) override;
  void CancelGesture() override;

  void SetFromPoint(int x, int y);
};

class TSPThemeGUIOscImageEditor : public TSPThemeGUIControl {
 public:
  using TGetImageEvent = std::function<TSPImageSource*(TSPThemeGUIControl* sender, bool create)>;

  explicit TSPThemeGUIOscImageEditor(TSPThemeGUIControl* AParent);

  TGetImageEvent OnGetImage;
  TEdgeRect ImageRect, AreaRect;

  void Paint(QPainter& dc) override;
  void SPUpdate() override;
  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y, bool& handled) override;
  void MouseMove(Qt::KeyboardModifiers shift, int x, int y, bool& handled) override;
  void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y, bool& handled) override;

  void BuildImageMenu(int x, int y);

 private:
  TSPImageSource* GetImage(bool create) { return OnGetImage ? OnGetImage(this, create) : nullptr; }
};

class TSPThemeGUITextEditor : public TSPThemeGUIControl {
 public:
  // The owner's text, which the editor reads and replaces; null: none.
  using TGetTextEvent = std::function<std::string*(TSPThemeGUIControl* sender, bool create)>;

  explicit TSPThemeGUITextEditor(TSPThemeGUIControl* AParent);

  TGetTextEvent OnGetText;
  TEdgeRect TextRect, AreaRect;

  void Paint(QPainter& dc) override;
  void SPUpdate() override;
  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y, bool& handled) override;
  void MouseMove(Qt::KeyboardModifiers shift, int x, int y, bool& handled) override;
  void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y, bool& handled) override;

  void BuildTextMenu(int x, int y);
  void EditText();

  // Where the dialog of a given size goes: at topLeft, moved up and left in
  // steps of 4 pixels until it fits the area.
  static QRect PlaceDialog(const QPoint& topLeft, const QSize& size, const QRect& area);
  // Tests: called with the dialog before it runs.
  static std::function<void(TfrmGetText* dialog)> TextDialogOpened;

 private:
  std::string* GetText(bool create) { return OnGetText ? OnGetText(this, create) : nullptr; }
};
