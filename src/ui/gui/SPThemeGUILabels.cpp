/*
 * Theme-drawn label, meter and buttons that share one pattern: SPUpdate looks the style up again
 * from the stored StyleIndex and then updates the position, and painting falls back to
 * PaintNoTheme while no style is found. A plain button forwards its click to OnClick, a notebook
 * button switches a page in its parent panel and in a panel further up, and the two menu buttons
 * have a handler fill the body's popup menu. Handlers may destroy the button that called them, so
 * the longer click paths copy what they need first and test a life token before touching the
 * button again.
 */
#include "ui/gui/SPThemeGUILabels.h"

#include <QPainter>

// ---- label ----------------------------------------------------------------------------------

TSPThemeGUILabel::TSPThemeGUILabel(TSPThemeGUIControl* AParent) : TSPThemeGUIControl(AParent) {
  StyleIndex = 0;
  Layer = 1;
  Width = 245;
  Height = 28;
}

void TSPThemeGUILabel::SetSPThemeControlIndex(int16_t index) {
  StyleIndex = index;
  // Without a theme the style becomes null, which Paint tests before it dereferences the pointer.
  TSPTheme* theme = Theme();
  fSPThemeControl = theme ? theme->Labels.GetWrapped(index) : nullptr;
}

void TSPThemeGUILabel::SPUpdate() {
  SetSPThemeControlIndex(StyleIndex);
  UpdatePosition();
}

void TSPThemeGUILabel::Paint(QPainter& dc) {
  if (!fSPThemeControl) {
    PaintNoTheme(dc);
    return;
  }
  QRect rect = BoundsRect();
  DrawButtonFace(*fSPThemeControl, dc, rect, CaptionText());
  PaintedRect = rect;
}

// ---- meter ----------------------------------------------------------------------------------

TSPThemeGUIVUMeter::TSPThemeGUIVUMeter(TSPThemeGUIControl* AParent) : TSPThemeGUIControl(AParent) {
  Layer = 2;
  StyleIndex = 1;
  IsBar = true;
  Horizontal = false;
}

// The flags are read only here, so a change of IsBar or Horizontal shows up after the next
// SPUpdate or style change. Horizontal counts only for a bar; the constructor's flags lead to
// VertMeters.
void TSPThemeGUIVUMeter::SetSPThemeControlIndex(int16_t index) {
  StyleIndex = index;
  TSPTheme* theme = Theme();
  if (!theme)
    fSPThemeControl = nullptr;
  else if (IsBar && Horizontal)
    fSPThemeControl = theme->HorzMeters.GetWrapped(index);
  else if (IsBar)
    fSPThemeControl = theme->VertMeters.GetWrapped(index);
  else
    fSPThemeControl = theme->Leds.GetWrapped(index);
}

void TSPThemeGUIVUMeter::SPUpdate() {
  SetSPThemeControlIndex(StyleIndex);
  UpdatePosition();
}

// A meter keeps its place and style and shows nothing.
void TSPThemeGUIVUMeter::Paint(QPainter&) {}

// ---- buttons --------------------------------------------------------------------------------

TSPThemeGUIButton::TSPThemeGUIButton(TSPThemeGUIControl* AParent) : TSPThemeGUIControl(AParent) {
  Lit = false;
  HideCursorOnDrag = false;
  Layer = 1;
}

void TSPThemeGUIButton::SetSPThemeControlIndex(int16_t index) {
  StyleIndex = index;
  TSPTheme* theme = Theme();
  fSPThemeControl = theme ? theme->Buttons.GetWrapped(index) : nullptr;
}

void TSPThemeGUIButton::SPUpdate() {
  SetSPThemeControlIndex(StyleIndex);
  UpdatePosition();
}

void TSPThemeGUIButton::Paint(QPainter& dc) {
  if (!fSPThemeControl) {
    PaintNoTheme(dc);
    return;
  }
  QRect rect = BoundsRect();
  // The rectangle is read back after drawing, so the button's Width and Height follow whatever
  // size DrawState leaves in it.
  DrawState(*fSPThemeControl, dc, rect, IsLitNow(), std::string(), CaptionText(), PaintedRect);
  Width = static_cast<int16_t>(rect.width());
  Height = static_cast<int16_t>(rect.height());
}

void TSPThemeGUIButton::Click(Qt::MouseButton, Qt::KeyboardModifiers) {
  if (OnClick) OnClick(this);
}

TSPThemeGUINotebookButton::TSPThemeGUINotebookButton(TSPThemeGUIControl* AParent) : TSPThemeGUIButton(AParent) {}

void TSPThemeGUINotebookButton::Paint(QPainter& dc) { TSPThemeGUIButton::Paint(dc); }

void TSPThemeGUINotebookButton::SPUpdate() { TSPThemeGUIButton::SPUpdate(); }

void TSPThemeGUINotebookButton::Click(Qt::MouseButton, Qt::KeyboardModifiers) {
  auto* parent = dynamic_cast<TSPThemeGUIPanel*>(Parent);
  if (!parent) return;
  // Body, token and numbers are copied before the first call that can run foreign code, because
  // the button may be gone when that call returns.
  TSPThemeGUIBody* body = Body();
  std::weak_ptr<int> alive = LifeToken();
  const int group = PageGroup;
  const int page = PageNo;
  const int areaId = AreaId;
  parent->SetPageOfGroup(group, page);
  TSPThemeGUIControl* target = parent;
  // Levels 0 stays at the direct parent, and Levels 2 ends at the parent's grandparent. A chain
  // that is too short ends in null, and the cast below then skips SelectPage.
  for (int i = 0; i < Levels && target; ++i) target = target->Parent;
  if (auto* panel = dynamic_cast<TSPThemeGUIPanel*>(target)) panel->SelectPage(group, page);
  // The token is tested before body is used, and once more afterwards, since OnPageShown can
  // itself remove the button.
  if (!alive.expired() && body && body->OnPageShown) body->OnPageShown(group, page);
  if (alive.expired() || areaId == -1 || !body) return;
  body->Refresh(true, true, body->FindArea(areaId), true);
}

namespace {

// Fills the body's popup menu through the button's handler and shows it at the button.
void OpenBuiltMenu(TSPThemeGUIControl& button, const TSPBuildMenuEvent& build, Qt::MouseButton pressed) {
  TSPThemeGUIBody* body = button.Body();
  if (!body) return;
  TMenuModel& menu = body->NewPopupMenu();
  std::weak_ptr<int> alive = button.LifeToken();
  build(&button, menu, pressed == Qt::LeftButton);
  // The position is read from the button below, so a handler that destroyed it ends the work here
  // and no menu opens.
  if (alive.expired()) return;
  body->PopupMenuAt(body->ClientToScreen(QPoint(button.Left, button.Top)));
}

}  // namespace

TSPThemeGUISubPresetsButton::TSPThemeGUISubPresetsButton(TSPThemeGUIControl* AParent)
    : TSPThemeGUIButton(AParent) {}

void TSPThemeGUISubPresetsButton::Click(Qt::MouseButton button, Qt::KeyboardModifiers) {
  // Without a handler the click leaves the body's popup menu untouched.
  if (!OnBuildMenu) return;
  OpenBuiltMenu(*this, OnBuildMenu, button);
}

TSPThemeGUIPopupButton::TSPThemeGUIPopupButton(TSPThemeGUIControl* AParent) : TSPThemeGUIButton(AParent) {
  Lit = true;
}

void TSPThemeGUIPopupButton::Click(Qt::MouseButton button, Qt::KeyboardModifiers) {
  if (!OnBuildMenu) return;
  try {
    OpenBuiltMenu(*this, OnBuildMenu, button);
  } catch (...) {
    // A menu that cannot be built is not shown.
  }
}
