#pragma once
// A window onto a design's front panel: shows the list's cached image,
// plays the controls with the mouse when locked and moves and sizes them
// when not, and redraws only a control's rectangle when its value changes.
// GUI thread.

#include <QWidget>

class QMenu;

#include "base/MenuModel.h"
#include "designer/ProcessorList.h"
#include "designer/SPFader.h"

// Opens the skin editor on a copy of the panel's skin; on OK the edited copy
// becomes the design's own skin. False on Cancel or without a skin.
bool EditPanelSkin(TSPList& list, QWidget* parent = nullptr);

class TDesignPanel : public QWidget, public TPanelView, public TPanelMouseHost {
  Q_OBJECT
 public:
  explicit TDesignPanel(TSPList& list, QWidget* parent = nullptr);
  ~TDesignPanel() override;

  TSPList& List() const { return List_; }
  bool Locked = true;
  int32_t Grid = 8;

  // The control under a panel point: the highest layer wins, then the later in the list.
  TSPGuiControl* ControlAt(int x, int y) const;

  // TPanelView
  void InvalidatePanel() override;
  void RefreshPanel() override;
  void ArrangePanel() override;
  void RedrawControl(TSPGuiControl& control) override;
  TPanelView* CreateChildPanel(TSPList& list) override;
  void ListGone() override;
  // Where this panel's pixels lie in the cache of the list that has the panel.
  QPoint CacheOffset() const;
  // TPanelMouseHost
  int32_t GridSize() const override { return Grid; }
  int32_t ClientOriginX() const override;
  int32_t ClientOriginY() const override;
  bool WarpPointer(int32_t screenX, int32_t screenY) override;
  void SetHint(const std::string& text) override;
  void SetCursorForEdge(int32_t edgeCode) override;
  void HideCursor() override;
  void RestoreCursor() override;
  void ControlsMoved() override;
  // The control's pop-up menu: properties, its skin style, its commands, delete.
  void OpenControlMenu(TSPGuiControl& control, int32_t screenX, int32_t screenY) override;
  QMenu* BuildControlMenu(TSPGuiControl& control);
  // The panel's own menu (a right click off the controls): web address, skins, presets.
  TMenuModel PanelMenuModel();
  QMenu* BuildPanelMenu();

  QRect LastRedrawn;  // the area the last control redraw asked to update

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TPanelPointer Pointer(QMouseEvent* event) const;
  TSPList& List_;
  TSPGuiControl* Captured_ = nullptr;
  bool Gone_ = false;
};
