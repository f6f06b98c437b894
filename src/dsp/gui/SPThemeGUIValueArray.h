#pragma once
// The value-array editor of the card panels: a value map shown as bars that
// the mouse draws, with a context menu for the map's settings, shapes,
// clipboard and files. The editor owns nothing: it asks its owner for the
// map on every paint, edit and menu (create false only to look), and
// brackets every change of its settings with BeginEdit/EndEdit (the card's
// lock), since the voices read the map on the audio thread; a drawn bar is
// one value, stored without the lock, so drawing never silences a block.
// Files and the clipboard are read into a fresh map first; only the
// take-over runs under the lock.
//
// Names of the map as the editor uses them: Name -> Caption,
// SignSelectable -> AcceptSigned, RangeSelectable -> AcceptRange,
// Scale -> Range, UsePoints -> Step, Func -> HarmonicFunc,
// Mode -> HarmonicMode, ScaleHigh -> HarmonicScaleHigh,
// Compose -> ApplyShape, SetName -> SetCaption, CanPaste -> HasClipboard.
//
// GUI thread.

#include <functional>

#include "dsp/envelopes/ValueMap.h"
#include "ui/gui/SPThemeGUIControls.h"
#include "ui/gui/SPThemeGUIEditorKit.h"

class TSPThemeGUIValueArrayEditor : public TSPThemeGUIControl {
 public:
  // The owner's map; with create true it makes one when it has none. Null: no map.
  using TGetMapEvent = std::function<TValueMap*(TSPThemeGUIControl* sender, bool create)>;

  explicit TSPThemeGUIValueArrayEditor(TSPThemeGUIControl* AParent);

  TGetMapEvent OnGetMap;
  uint8_t GridMode = 0;  // 1: octave grid, else every 16 columns
  TEdgeRect GraphRect, WholeRect, SideRect;
  int16_t GraphHeight = 0, GraphWidth = 0;

  void Paint(QPainter& dc) override;
  void SPUpdate() override;
  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y, bool& handled) override;
  void MouseMove(Qt::KeyboardModifiers shift, int x, int y, bool& handled) override;
  void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y, bool& handled) override;
  void SetSPThemeControlIndex(int16_t index) override { StyleIndex = index; }

  void SetGridMode(uint8_t mode);
  // The bar under a body point takes the point's height.
  void SetBarFromPoint(int x, int y);
  // Fills the body's popup menu for the owner's map (empty without one).
  void BuildMenu();

 private:
  TValueMap* GetMap(bool create) { return OnGetMap ? OnGetMap(this, create) : nullptr; }
  // A map the editor can draw and edit: values and a graph with room.
  bool Editable(const TValueMap* map) const;
  // Runs an edit of the map under the owner's lock, then reports and redraws.
  template <class F>
  void EditMap(F&& edit, bool report = true);
  // Reads into a fresh copy of the map (outside the lock); takes it over under the lock.
  void LoadAside(const std::function<bool(TValueMap& fresh)>& load);
  void PaintLabels(QPainter& dc, const std::string& top, const std::string& middle, const std::string& bottom);
};
