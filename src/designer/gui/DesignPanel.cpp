/*
 * Shows a processor list's control panel in a Qt widget and passes mouse input to its controls.
 * Painting copies from an image cache, and a changed control is redrawn there before its rectangle
 * is sent to the screen. A press captures the control under the pointer in Captured_, which then
 * receives the moves and the release; code that opens a dialog or deletes a control must clear it.
 * The list can end before the widget: ListGone sets Gone_, and from then on the event handlers
 * leave List_ alone. The context menus are built here as well, and their actions act directly on
 * the list or control.
 */
#include "designer/gui/DesignPanel.h"

#include <QActionGroup>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "base/MenuModel.h"
#include "base/TextTrim.h"
#include "base/UiServices.h"
#include "designer/DesignMaster.h"
#include "designer/DesignerProperties.h"
#include "designer/SPSwitches.h"
#include "designer/SPVUMeter.h"
#include "designer/gui/PanelImage.h"
#include "ui/SkinThemes.h"
#include "ui/gui/MenuModelQt.h"
#include "ui/gui/SkinEditorDlg.h"

TDesignPanel::TDesignPanel(TSPList& list, QWidget* parent) : QWidget(parent), List_(list) {
  // paintEvent fills its whole rectangle from the cache, so Qt need not erase the background
  // first. Mouse tracking delivers moves with no button held, which hover feedback depends on.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  List_.AttachView(this);
  ArrangePanel();
}

TDesignPanel::~TDesignPanel() {
  // After ListGone the list must not be touched, so the panel takes itself off the list only while
  // that still exists.
  if (!Gone_) List_.RemovePanel(this);
}

void TDesignPanel::ArrangePanel() {
  if (Gone_) return;
  // The lower bound of 1 keeps a zero or negative stored size from giving an empty widget; the
  // upper bound is the largest side a panel image may have.
  setFixedSize(std::clamp(List_.PanelWidth, 1, kMaxPanelImageSide), std::clamp(List_.PanelHeight, 1, kMaxPanelImageSide));
  if (!List_.HasOwnPanel()) move(List_.PanelLeft, List_.PanelTop);
}

// The distance from a widget pixel to the same pixel in the cache. With a panel offset of 30 and
// an origin of 10 it is 20, so widget x 5 is read from cache x 25. Painting adds it, and
// RedrawControl subtracts it to get back.
QPoint TDesignPanel::CacheOffset() const {
  int32_t ox = 0, oy = 0, gx = 0, gy = 0;
  List_.AddPanelOffset(ox, oy);
  List_.PanelOrigin(gx, gy);
  return QPoint(ox - gx, oy - gy);
}

TPanelView* TDesignPanel::CreateChildPanel(TSPList& list) {
  // The new panel is a Qt child of this one, so it is destroyed with it unless its own list ends
  // first and ListGone removes it. It starts with this panel's Locked and Grid values.
  auto* child = new TDesignPanel(list, this);
  child->Locked = Locked;
  child->Grid = Grid;
  child->show();
  return child;
}

// Deletion is left to the event loop because this call may arrive while one of the widget's own
// handlers is running. Until then Gone_ turns the handlers into no-ops, and it also keeps the
// destructor from calling the list.
void TDesignPanel::ListGone() {
  Gone_ = true;
  Captured_ = nullptr;
  hide();
  deleteLater();
}

void TDesignPanel::InvalidatePanel() { update(); }

void TDesignPanel::RefreshPanel() {
  // Unlike InvalidatePanel, this takes over a changed panel size or position before repainting.
  ArrangePanel();
  update();
}

void TDesignPanel::RedrawControl(TSPGuiControl& control) {
  if (Gone_) return;
  // Only the control's rectangle goes to the screen (the cache is in the panel owner's pixels).
  LastRedrawn = RedrawControlInCache(control).translated(-CacheOffset());
  update(LastRedrawn);
}

void TDesignPanel::paintEvent(QPaintEvent* event) {
  if (Gone_) return;
  QPainter p(this);
  TPanelCache& cache = PanelCacheOf(List_);
  // Only the exposed rectangle is copied; the source is the same rectangle moved into cache
  // pixels.
  p.drawImage(event->rect().topLeft(), cache.Image, event->rect().translated(CacheOffset()));
}

// Finds the topmost visible control at a point. The comparison is >=, so of two controls on the
// same layer the one visited later wins.
TSPGuiControl* TDesignPanel::ControlAt(int x, int y) const {
  TSPGuiControl* best = nullptr;
  List_.ForEachProcessor([&](TSPBase* p) {
    auto* c = dynamic_cast<TSPGuiControl*>(p);
    if (!c || !c->ShownOnPanel || !c->List) return;
    int ox = 0, oy = 0;
    // A control from a nested list has coordinates relative to that list, so its panel offset is
    // taken off the point first. Nested lists with a panel of their own are skipped.
    if (c->List != &List_) c->List->AddPanelOffset(ox, oy);
    if (c->List != &List_ && c->List->HasOwnPanel()) return;
    if (c->ContainsPoint(x - ox, y - oy) && (!best || c->Layer >= best->Layer)) best = c;
  });
  return best;
}

TPanelPointer TDesignPanel::Pointer(QMouseEvent* event) const {
  TPanelPointer p;
  p.X = static_cast<int32_t>(event->position().x());
  p.Y = static_cast<int32_t>(event->position().y());
  p.ScreenX = static_cast<int32_t>(event->globalPosition().x());
  p.ScreenY = static_cast<int32_t>(event->globalPosition().y());
  p.Button = event->button() == Qt::RightButton ? 1 : event->button() == Qt::MiddleButton ? 2 : 0;
  // Qt reports NoButton for move events, so the button is taken from those held down. Right gives
  // 1 and middle 2; left, or none at all, gives 0.
  if (event->button() == Qt::NoButton)
    p.Button = event->buttons() & Qt::RightButton ? 1 : event->buttons() & Qt::MiddleButton ? 2 : 0;
  p.Shift = event->modifiers() & Qt::ShiftModifier;
  return p;
}

void TDesignPanel::mousePressEvent(QMouseEvent* event) {
  if (Gone_) return;
  TPanelPointer p = Pointer(event);
  // A control that already has the capture gets the press even when the pointer is outside it.
  TSPGuiControl* c = Captured_ ? Captured_ : ControlAt(p.X, p.Y);
  if (!c) {
    if (event->button() == Qt::RightButton) BuildPanelMenu()->popup(event->globalPosition().toPoint());
    return;
  }
  // Captured before the call, so that if the control opens its menu from there, OpenControlMenu
  // can clear the capture and it stays cleared.
  Captured_ = c;
  c->ControlMouseDown(*this, p, Locked);
}

void TDesignPanel::mouseMoveEvent(QMouseEvent* event) {
  if (Gone_) return;
  TPanelPointer p = Pointer(event);
  // During a drag the captured control goes on receiving moves beyond its own edges. Over empty
  // panel the cursor is reset, as a control may have changed it.
  if (TSPGuiControl* c = Captured_ ? Captured_ : ControlAt(p.X, p.Y)) c->ControlMouseMove(*this, p, Locked);
  else unsetCursor();
}

void TDesignPanel::mouseReleaseEvent(QMouseEvent* event) {
  if (Gone_) return;
  if (!Captured_) return;
  TSPGuiControl* c = Captured_;
  c->ControlMouseUp(*this, Pointer(event), Locked);
  // A control that still has Dragging set after the release keeps the capture, and so the moves
  // that follow.
  if (!c->Dragging) Captured_ = nullptr;
  // A played panel's label with a web address opens it (http and https only).
  if (Locked && event->button() == Qt::LeftButton && dynamic_cast<TSPLabel*>(c) && c->ContainsPoint(Pointer(event).X, Pointer(event).Y))
    if (const std::string url = WebAddressUrl(c->WebAddress); !url.empty()) Ui().OpenUrl(url);
}

TMenuModel TDesignPanel::PanelMenuModel() {
  TMenuModel m;
  TSPList* list = &List_;
  // The address is kept on the top list, so each nested panel shows and edits the same one.
  const std::string web = list->TopList()->WebSite;
  m.Add(web.empty() ? "Web Address" : "Web Address : \"" + web + "\"", [list] { list->TopList()->EditWebAddress(); }, {},
        "Set web address for web enabled labels");
  TMenuModel skins;
  list->BuildSkinMenu(skins, [list](int32_t index) { list->SetSkinIndex(index); });
  // A list with its own skin gets a checked, disabled entry that only shows the state; clearing
  // that skin is a separate command, offered under the same condition.
  if (list->UsesOwnSkin()) skins.AddCheck("Custom Skin", true, nullptr).Enabled = false;
  skins.AddSeparator();
  skins.Add("Load Custom Skin", [list] { list->OpenSkinFile(); });
  if (list->UsesOwnSkin())
    skins.Add("Clear Custom Skin", [list] {
      if (Ui().ConfirmYesNo("Clear custom skin? No undo...")) list->DropOwnSkin();
    });
  skins.Add("Save Current Skin To Disk", [list] { list->SaveSkinFile(); });
  skins.Add("Edit Skin", [this, list] { EditPanelSkin(*list, this); });
  m.AddSub("Skin", std::move(skins));
  TMenuModel presets;
  list->BuildPresetMenu(presets, [list](int32_t index) { list->SelectPreset(index); });
  m.AddSub("Panel Presets", std::move(presets)).Hint = "Presets for this panel";
  return m;
}

// The menu is shown with popup, which returns at once, so its actions run later. It deletes itself
// on closing, and callers need not keep the pointer.
QMenu* TDesignPanel::BuildPanelMenu() {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  FillQMenu(*menu, PanelMenuModel());
  return menu;
}

bool EditPanelSkin(TSPList& list, QWidget* parent) {
  const TSPTheme* current = list.CurrentSkin();
  if (!current) return false;
  // The editor works on a copy, so any result other than Ok leaves the current skin as it was. On
  // Ok the copy becomes the list's own skin, and ownership passes to the list.
  auto copy = std::make_unique<TSPTheme>();
  copy->Assign(*current);
  TAForm_SPThemeEditor editor(parent);
  editor.Theme = copy.get();
  editor.Start();
  if (editor.Exec() != kSkinEditorOk) return false;
  list.SetOwnSkin(std::move(copy));
  return true;
}

int32_t TDesignPanel::ClientOriginX() const { return mapToGlobal(QPoint(0, 0)).x(); }
int32_t TDesignPanel::ClientOriginY() const { return mapToGlobal(QPoint(0, 0)).y(); }

// The return value tells the caller whether the pointer really moved, and so which way of
// measuring a drag applies.
bool TDesignPanel::WarpPointer(int32_t screenX, int32_t screenY) {
  // Only X11 lets a program put the pointer back; elsewhere drags measure from the last position.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
  QCursor::setPos(screenX, screenY);
  return true;
}

void TDesignPanel::SetHint(const std::string& text) { setToolTip(QString::fromStdString(text)); }

void TDesignPanel::SetCursorForEdge(int32_t edgeCode) {
  switch (edgeCode) {
    case ecTop: case ecBottom: setCursor(Qt::SizeVerCursor); break;
    case ecTopRight: case ecBottomLeft: setCursor(Qt::SizeBDiagCursor); break;
    case ecLeft: case ecRight: setCursor(Qt::SizeHorCursor); break;
    case ecTopLeft: case ecBottomRight: setCursor(Qt::SizeFDiagCursor); break;
    default: setCursor(Qt::PointingHandCursor); break;
  }
}

void TDesignPanel::HideCursor() { setCursor(Qt::BlankCursor); }
void TDesignPanel::RestoreCursor() { unsetCursor(); }

void TDesignPanel::ControlsMoved() {
  // The panel grows to hold its controls.
  List_.ForEachProcessor([&](TSPBase* p) {
    // Only this list's own controls count, because the positions of nested ones are relative to
    // another panel. The size never shrinks here: a width of 300 with a control at 280 that is 60
    // wide becomes 340, and a control further left changes nothing.
    if (auto* c = dynamic_cast<TSPGuiControl*>(p); c && c->List == &List_) {
      List_.PanelWidth = std::max(List_.PanelWidth, c->PanelX + c->Width);
      List_.PanelHeight = std::max(List_.PanelHeight, c->PanelY + c->Height);
    }
  });
  ArrangePanel();
  List_.Modified(true, true);
}

namespace {

// The skin's list of styles the control chooses from; null for the kinds without one.
const TSPThemeControlList* StyleListOf(const TSPGuiControl& c, const TSPTheme& skin) {
  // This test must come first: a switch or other controller shown as a value edit takes its style
  // from ValueEdits, not from the list for its kind.
  if (c.ValueEdit && dynamic_cast<const TSPGuiController*>(&c)) return &skin.ValueEdits;
  if (dynamic_cast<const TSPFader*>(&c)) return c.Slider ? (c.Horizontal ? &skin.HorzSliders : &skin.VertSliders) : &skin.Knobs;
  if (dynamic_cast<const TSPSwitchBase*>(&c)) return &skin.Switches;
  if (dynamic_cast<const TSPLabel*>(&c)) return &skin.Labels;
  if (dynamic_cast<const TSPVUMeter*>(&c)) return c.Slider ? (c.Horizontal ? &skin.HorzMeters : &skin.VertMeters) : &skin.Leds;
  return nullptr;
}

}  // namespace

QMenu* TDesignPanel::BuildControlMenu(TSPGuiControl& control) {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  TSPGuiControl* c = &control;
  QAction* props = menu->addAction("Properties");
  props->setStatusTip("View the properties of this control");
  // The action holds a plain pointer to the control, so the control must outlive the menu. The
  // capture is dropped before the dialog opens, since the dialog takes the mouse.
  connect(props, &QAction::triggered, this, [this, c] {
    Captured_ = nullptr;
    if (EditProcessorProperties(*c)) {
      if (c->Master) c->Master->Modified = true;
      c->RequestRedraw(true);
    }
  });
  if (const TSPTheme* skin = List_.CurrentSkin())
    if (const TSPThemeControlList* styles = StyleListOf(control, *skin); styles && styles->Count() > 0) {
      QMenu* sub = menu->addMenu("Skin Control");
      sub->menuAction()->setStatusTip("Choose Skin Control");
      auto* group = new QActionGroup(sub);
      // Wraps a stored index into the list, negative values included, so that one entry is always
      // checked: with five styles, 7 gives 2 and -1 gives 4.
      const int current = ((control.StyleIndex % styles->Count()) + styles->Count()) % styles->Count();
      for (int i = 0; i < styles->Count(); ++i) {
        QAction* a = sub->addAction(QString::fromStdString(styles->Get(i)->Name));
        a->setCheckable(true);
        a->setChecked(i == current);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [c, i] { c->SetStyleIndex(i); });
      }
    }
  if (auto* picture = dynamic_cast<TSPPicture*>(c)) {
    struct TCommand {
      int32_t Code;
      const char* Caption;
      const char* Hint;
    } commands[] = {{kPictureLoadCommand, "Load Picture", "Load a picture"},
                    {kPictureSaveCommand, "Save Picture", "Save the picture to a file"},
                    {kPictureClearCommand, "Clear Picture", "Clear the loaded picture"}};
    for (const TCommand& cmd : commands) {
      QAction* a = menu->addAction(cmd.Caption);
      a->setStatusTip(cmd.Hint);
      const int32_t code = cmd.Code;
      // Whether saving is possible is decided once, as the menu is built, from the picture's bytes
      // and file name at that moment.
      if (code == kPictureSaveCommand) a->setEnabled(CanSavePicture(picture->Picture, picture->FileName));
      connect(a, &QAction::triggered, this, [this, c, code] {
        Captured_ = nullptr;
        c->Command(c->List, 16, 0.0, nullptr, 0, code);
        List_.Modified(true, true);
      });
    }
  }
  TMenuModel captions;
  TSPMaster::BuildAutoCaptionMenu(captions, [this, c](const std::string& caption) {
    Captured_ = nullptr;
    c->Caption = TrimText(caption);
    if (c->Master) c->Master->Modified = true;
    c->RequestRedraw(true);
  });
  FillQMenu(*menu, captions);
  QAction* del = menu->addAction("Delete");
  del->setStatusTip("Delete this SignalProcessor");
  connect(del, &QAction::triggered, this, [this, c] {
    Captured_ = nullptr;
    // The list and master are read from the control before the deletion, because c must not be
    // used after it. Dropping the capture keeps later mouse events from reaching the deleted
    // control.
    TSPList* owner = c->List;
    if (c->Master) c->Master->Modified = true;
    if (owner) owner->DeleteProcessor(c->Id, true);
    List_.Modified(true, true);
  });
  return menu;
}

void TDesignPanel::OpenControlMenu(TSPGuiControl& control, int32_t screenX, int32_t screenY) {
  // The menu takes the mouse: the control is released first.
  control.Dragging = false;
  Captured_ = nullptr;
  BuildControlMenu(control)->popup(QPoint(screenX, screenY));
}
