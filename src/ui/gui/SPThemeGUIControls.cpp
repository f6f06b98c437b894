/*
 * Runs a tree of themed controls that draw into two images and share one mouse capture. The host's
 * mouse events enter at the body, go down through the panels to a control, and value changes leave
 * through the control's callbacks. A change posts a redraw message, which later repaints that
 * control over the stored background or asks the body for a full rebuild. The body keeps the
 * background image, the work image laid over it and the flag that both are stale. Handlers may
 * free the tree, so code that continues after calling them first checks a life token.
 */
#include "ui/gui/SPThemeGUIControls.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWidget>
#include <chrono>
#include <cmath>

#include "base/TraceLog.h"
#include "base/UiServices.h"
#include "ui/PanelRedrawLink.h"
#include "ui/gui/GraphicsX.h"
#include "ui/gui/MenuModelQt.h"
#include "ui/gui/SkinDraw.h"

// The control that took the last press, one for all bodies in the program. It is a plain pointer,
// so a control clears it in its destructor.
TSPThemeGUIControl* CapturedControl = nullptr;

namespace {

// One hint for the whole program.
bool gHintShown = false;

class TQtPointerServices : public TSPPointerServices {};
TQtPointerServices gQtPointer;
TSPPointerServices* gPointer = nullptr;
// Qt keeps override cursors on a stack; this flag limits the pushes and pops made here to one open
// pair, however often hide or restore is called.
bool gCursorHidden = false;

// The cast back is valid because the posts are made from TSPThemeGUIControl's own methods with
// their this pointer, which has exactly this type.
void ReceiveRedraw(void* control, int32_t messageId, float value1, float value2) {
  static_cast<TSPThemeGUIControl*>(control)->HandlePost(messageId, value1, value2);
}

// Clears the clip pointer on every way out of the scope, exceptions included, because it points at
// a local variable of Render.
class TClipReset {
 public:
  explicit TClipReset(const QRect*& clip) : Clip_(clip) {}
  ~TClipReset() { Clip_ = nullptr; }
  TClipReset(const TClipReset&) = delete;
  TClipReset& operator=(const TClipReset&) = delete;

 private:
  const QRect*& Clip_;
};

bool Intersects(const QRect& a, const QRect& b) { return a.intersects(b); }

// The panel keeps its style when the theme is missing; said in the trace log,
// since a box would stop every editor build (and headless runs).
void ReportPanelStyleFault() {
  TraceLog("EXCEPTION in TSPThemeGUIPanel.SetSPThemeControlIndex() 1696 - fSPThemeControl:= ");
}

}  // namespace

// ---- pointer services -----------------------------------------------------------------------

QPoint TSPPointerServices::Pos() { return QCursor::pos(); }

void TSPPointerServices::SetPos(const QPoint& p) { QCursor::setPos(p); }

void TSPPointerServices::HideCursor() {
  if (gCursorHidden) return;
  gCursorHidden = true;
  QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
}

void TSPPointerServices::RestoreCursor() {
  if (!gCursorHidden) return;
  gCursorHidden = false;
  QGuiApplication::restoreOverrideCursor();
}

// The count wraps after about 49.7 days; unsigned subtraction of two readings still gives the
// right span across one wrap.
uint32_t TSPPointerServices::NowMs() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Keeps the bare pointer without owning it, so the object must live as long as it is installed.
// nullptr brings the Qt version back.
void InstallSPPointerServices(TSPPointerServices* services) { gPointer = services; }

TSPPointerServices& SPPointer() { return gPointer ? *gPointer : gQtPointer; }

// Recursive because the holders nest: BlitTo locks and calls Render, which locks again, as does
// every panel painted below it.
std::recursive_mutex& SPThemeGUILock() {
  static std::recursive_mutex lock;
  return lock;
}

// ---- control --------------------------------------------------------------------------------

TSPThemeGUIControl::TSPThemeGUIControl(TSPThemeGUIControl* AParent) {
  SetPanelRedrawReceiver(&ReceiveRedraw);
  Parent = AParent;
  // The derived part of this control does not exist yet, so AddChild may store the pointer but
  // must not call into the control.
  if (AParent) AParent->AddChild(this);
  Root = this;
  while (Root->Parent) Root = Root->Parent;
}

TSPThemeGUIControl::~TSPThemeGUIControl() {
  // Waiting messages carry this raw pointer, so they are withdrawn before the object goes.
  WithdrawPanelRedraws(this);
  if (CapturedControl == this) CapturedControl = nullptr;
  // A parent that is freeing its children has already emptied its list and needs no removal.
  if (Parent && !Parent->Destroying) Parent->RemoveChild(this);
}

void TSPThemeGUIControl::SetParentPanel(TSPThemeGUIControl* APanel) {
  if (Parent) Parent->RemoveChild(this);
  Parent = APanel;
  if (APanel) APanel->AddChild(this);
}

void TSPThemeGUIControl::AddChild(TSPThemeGUIControl*) {}
void TSPThemeGUIControl::RemoveChild(TSPThemeGUIControl*) {}
void TSPThemeGUIControl::Paint(QPainter&) {}
void TSPThemeGUIControl::SPUpdate() {}
void TSPThemeGUIControl::Click(Qt::MouseButton, Qt::KeyboardModifiers) {}

// A press inside the control captures the mouse; a further press during the capture is swallowed
// without a new hit test.
void TSPThemeGUIControl::MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y, bool& handled) {
  if (!IsActive()) return;
  if (CapturedControl == this) {
    handled = true;
  } else if (HitTest(x, y)) {
    CapturedControl = this;
    handled = true;
    MouseIsDown = true;
    Dragged = false;
  }
}

void TSPThemeGUIControl::MouseMove(Qt::KeyboardModifiers, int, int, bool&) {
  if (IsActive() && MouseIsDown) Dragged = true;
}

void TSPThemeGUIControl::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int, int, bool&) {
  if (!IsActive()) return;
  MouseIsDown = false;
  // The weak pointer is a local copy, so it can still be asked after Click has freed this control;
  // members may be touched only when it has not expired.
  std::weak_ptr<int> alive = Life_;
  Click(button, shift);  // may free the tree (a button that closes the editor)
  if (alive.expired()) return;
  Dragged = false;
  if (CapturedControl == this) CapturedControl = nullptr;
}

bool TSPThemeGUIControl::IsActive() { return Parent ? Parent->IsActive() : true; }

void TSPThemeGUIControl::SetSPThemeControlIndex(int16_t index) { StyleIndex = index; }
void TSPThemeGUIControl::SetPanelStyleIndex(int16_t) {}
void TSPThemeGUIControl::RefreshData() {}

void TSPThemeGUIControl::DoChange() {
  if (OnChange) OnChange(this);
}

// Marks that no redraw is waiting, so the next PostRedraw goes through.
void TSPThemeGUIControl::Invalidate() { RedrawIdle.store(true); }

void TSPThemeGUIControl::SetThemeIndex(int16_t index) {
  ThemeIndex = index;
  SPUpdate();
}

void TSPThemeGUIControl::CancelGesture() {
  MouseIsDown = false;
  Dragged = false;
}

float TSPThemeGUIControl::GetValue() {
  float v = 0.0f;
  if (OnGetValue) OnGetValue(this, v);
  return v;
}

// The control keeps no copy of the value: the old one is read through OnGetValue and the new one
// goes out through OnSetValue. With ReportChanges off, a differing value just causes a redraw.
void TSPThemeGUIControl::SetValue(float value) {
  // A value that is no number never reaches the card.
  if (!std::isfinite(value)) return;
  if (value == GetValue()) return;
  if (ReportChanges && OnSetValue) OnSetValue(this, value);
  PostRedraw(false);
}

float TSPThemeGUIControl::GetValuePercent() {
  // Guards the division. With a range of -10 to 10, a value of 5 gives 15 * 100 / 20 = 75.
  if (MaxValue == MinValue) return 0.0f;
  return (GetValue() - MinValue) * 100.0f / (MaxValue - MinValue);
}

// Calls may nest: reporting goes off at the first BeginUpdate and on again at the EndUpdate that
// matches it.
void TSPThemeGUIControl::BeginUpdate() {
  if (UpdateCount == 0) ReportChanges = false;
  ++UpdateCount;
}

void TSPThemeGUIControl::EndUpdate() {
  --UpdateCount;
  if (UpdateCount == 0) ReportChanges = true;
}

void TSPThemeGUIControl::BeginEdit() {
  if (OnBeginEdit) OnBeginEdit();
}

void TSPThemeGUIControl::EndEdit() {
  if (OnEndEdit) OnEndEdit();
}

void TSPThemeGUIControl::GetCaptionText(std::string& text) {
  if (OnGetCaption) {
    text.clear();
    OnGetCaption(this, text);
  } else {
    text = Caption;
  }
}

std::string TSPThemeGUIControl::CaptionText() {
  std::string text;
  GetCaptionText(text);
  return text;
}

std::string TSPThemeGUIControl::ShownCaption() {
  std::string text = CaptionText();
  if (CaptionRoom <= 0 || !fSPThemeControl) return text;
  return FitCaption(fSPThemeControl->Background, text, CaptionRoom);
}

// Reads the parent's absolute position, so parents have to be updated before their children.
void TSPThemeGUIControl::UpdatePosition() {
  if (Parent) {
    Top = static_cast<int16_t>(Parent->Top + RelTop);
    Left = static_cast<int16_t>(Parent->Left + RelLeft);
  } else {
    Top = RelTop;
    Left = RelLeft;
  }
}

void TSPThemeGUIControl::PostRedraw(bool full) {
  // The exchange tests and claims the slot in one step, so several changes before the message
  // arrives share one post. A failed post gives the slot back, or the control would stay silent.
  if (!RedrawIdle.exchange(false)) return;
  if (!PostPanelRedraw(this, kSPRedrawMessage, full ? 1.0f : 0.0f, 0.0f)) RedrawIdle.store(true);
}

void TSPThemeGUIControl::ForcePostRedraw(bool full) {
  PostPanelRedraw(this, kSPRedrawMessage, full ? 1.0f : 0.0f, 0.0f);
  RedrawIdle.store(false);
}

void TSPThemeGUIControl::HandlePost(int32_t messageId, float value1, float) {
  if (messageId == kSPRedrawMessage) {
    // Freed before painting, so that a change made while painting can post the next redraw.
    RedrawIdle.store(true);
    Redraw(std::nearbyint(value1) != 0.0f);
  } else if (messageId == kSPHintMessage) {
    QToolTip::hideText();
  }
}

// A partial redraw restores the control's old area from the background image and paints the
// control anew on top; a full one marks both images stale and leaves the drawing to the next blit.
void TSPThemeGUIControl::Redraw(bool full) {
  if (!IsActive()) return;
  TSPThemeGUIBody* body = Body();
  if (!body) return;
  if (full) {
    body->Refresh(true, true, nullptr, false);
    return;
  }
  if (!body->GetWindowHandle() && !body->OnRepaintRect) return;
  std::lock_guard<std::recursive_mutex> guard(SPThemeGUILock());
  // Without an earlier paint there is no area to restore.
  if (!HasPainted()) return;
  if (body->NeedsRebuild) {
    // Everything is drawn again at the next blit anyway.
    if (body->OnRepaint) body->OnRepaint(body);
    return;
  }
  // Copied because Paint may change PaintedRect, while the old area is still needed for the union
  // below.
  const QRect before = PaintedRect;
  {
    QPainter dc(&body->WorkBitmap.Image());
    // Source mode replaces the old pixels instead of blending the background over them.
    dc.setCompositionMode(QPainter::CompositionMode_Source);
    dc.drawImage(before.topLeft(), body->BackgroundBitmap.Image(), before);
    dc.setCompositionMode(QPainter::CompositionMode_SourceOver);
    Paint(dc);
  }
  // A paint that grew beyond its old area is shown whole.
  const QRect shown = HasPainted() ? before.united(PaintedRect) : before;
  if (body->OnRepaintRect)
    body->OnRepaintRect(shown);
  else if (body->OnRepaint)
    body->OnRepaint(body);
}

// The first caller after a reset wins. If the caption "Volume" is shortened on screen and the hint
// is "Output level", the text becomes "Volume: Output level"; a hint that already starts with
// "Volume" stays as it is.
void TSPThemeGUIControl::ShowHint() {
  if (gHintShown) return;
  gHintShown = true;
  std::string text;
  if (OnGetHint) OnGetHint(this, text);
  // A shortened caption is read whole in the hint.
  if (const std::string whole = CaptionText(); ShowCaption && ShownCaption() != whole && text.rfind(whole, 0) != 0)
    text = text.empty() ? whole : whole + ": " + text;
  SetHintText(text);
}

void TSPThemeGUIControl::SetHintText(const std::string& text) {
  TSPThemeGUIBody* body = Body();
  if (!body || !body->HostWindow) return;
  const QString hint = QString::fromStdString(text);
  // Moves over the same control stop here, so the visible tip is not hidden again and again.
  if (body->HostWindow->toolTip() == hint) return;
  body->HostWindow->setToolTip(hint);
  PostPanelRedraw(this, kSPHintMessage, 0.0f, 0.0f);
}

TSPThemeGUIBody* TSPThemeGUIControl::Body() const { return dynamic_cast<TSPThemeGUIBody*>(Root); }

TSPTheme* TSPThemeGUIControl::Theme() const { return Themes ? Themes->GetAItem(ThemeIndex) : nullptr; }

void TSPThemeGUIControl::PaintNoTheme(QPainter& dc) { DrawNoThemeControl(dc, BoundsRect()); }

// Opens reporting for this one SetValue call and leaves it off afterwards, also when the handler
// throws.
void TSPThemeGUIControl::ReportValue(float value) {
  ReportChanges = true;
  try {
    SetValue(value);
  } catch (...) {
    ReportChanges = false;
    throw;
  }
  ReportChanges = false;
}

void TSPThemeGUIControl::SetHintShownForTest(bool shown) { gHintShown = shown; }
bool TSPThemeGUIControl::HintShown() { return gHintShown; }

// ---- list -----------------------------------------------------------------------------------

void TGUIControlsList::Remove(TSPThemeGUIControl* c) {
  for (auto it = Items_.begin(); it != Items_.end(); ++it)
    if (*it == c) {
      Items_.erase(it);
      return;
    }
}

int TGUIControlsList::IndexOf(const TSPThemeGUIControl* c) const {
  for (size_t i = 0; i < Items_.size(); ++i)
    if (Items_[i] == c) return static_cast<int>(i);
  return -1;
}

// ---- panel ----------------------------------------------------------------------------------

TSPThemeGUIPanel::TSPThemeGUIPanel(TSPThemeGUIControl* AParent, const std::string& ACaption)
    : TSPThemeGUIControl(AParent) {
  Caption = ACaption;
  // Keeps panels out of the layer loops of PaintAll; they are reached by their type instead.
  Layer = -1;
  StyleIndex = 1;
  ShowCaption = true;
  UseStylePicture = false;
}

TSPThemeGUIPanel::~TSPThemeGUIPanel() { FreeChildren(); }

void TSPThemeGUIPanel::FreeChildren() {
  Destroying = true;
  // The list is copied and emptied first, and Destroying stops each child's destructor from
  // calling RemoveChild on it.
  const std::vector<TSPThemeGUIControl*> children = Children.Snapshot();
  Children.Clear();
  for (TSPThemeGUIControl* c : children) delete c;
  Destroying = false;
}

void TSPThemeGUIPanel::AddChild(TSPThemeGUIControl* AControl) { Children.Add(AControl); }

void TSPThemeGUIPanel::RemoveChild(TSPThemeGUIControl* AControl) { Children.Remove(AControl); }

// Draws what lies on the work image: nested panels first, then this panel's own controls of layer
// 2. Layers 0 and 1 belong to PaintAll.
void TSPThemeGUIPanel::Paint(QPainter& dc) {
  if (!IsActive()) return;
  TSPThemeGUIBody* body = Body();
  if (body && body->ClipRect && !Intersects(*body->ClipRect, BoundsRect())) return;
  std::lock_guard<std::recursive_mutex> guard(SPThemeGUILock());
  dc.save();
  for (TSPThemeGUIControl* c : Children)
    if (dynamic_cast<TSPThemeGUIPanel*>(c)) c->Paint(dc);
  for (TSPThemeGUIControl* c : Children)
    if (c->Layer == 2) c->Paint(dc);
  dc.restore();
}

// Draws the background: this panel's surface and caption, then layer 0, layer 1 and the nested
// panels. Without a resolved surface, only the children are drawn.
void TSPThemeGUIPanel::PaintAll(QPainter& dc, const QRect* clip) {
  if (!IsActive()) return;
  if (clip && !Intersects(*clip, BoundsRect())) return;
  std::lock_guard<std::recursive_mutex> guard(SPThemeGUILock());
  dc.save();
  if (fSPThemeControl) {
    if (!Parent || !UseStylePicture)
      DrawCaption(*fSPThemeControl, dc, BoundsRect(), std::string());
    else
      PaintBorder(fSPThemeControl->Background, dc, BoundsRect());
    if (Parent && ShowCaption) {
      QRect r = BoundsRect();
      DrawValueBox(*fSPThemeControl, dc, r, CaptionText());
    }
  }
  for (TSPThemeGUIControl* c : Children)
    if (c->Layer == 0) c->Paint(dc);
  for (TSPThemeGUIControl* c : Children)
    if (c->Layer == 1) c->Paint(dc);
  for (TSPThemeGUIControl* c : Children)
    if (auto* p = dynamic_cast<TSPThemeGUIPanel*>(c)) p->PaintAll(dc, clip);
  dc.restore();
}

void TSPThemeGUIPanel::SPUpdate() { SetSPThemeControlIndex(StyleIndex); }

void TSPThemeGUIPanel::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y,
                                 bool& handled) {
  if (CapturedControl) {
    handled = true;
    return;
  }
  std::weak_ptr<int> alive = Life_;
  // Walks a copy, since a handler may add or remove children. The copy lives until the loop ends,
  // even when this panel is freed.
  for (TSPThemeGUIControl* c : Children.Snapshot()) {
    if (!c->IsActive()) continue;
    // Controls of layer 0 get no mouse events unless they are panels, which must pass them on.
    if (c->Layer == 0 && !dynamic_cast<TSPThemeGUIPanel*>(c)) continue;
    c->MouseDown(button, shift, x, y, handled);
    if (handled || alive.expired()) return;
  }
}

void TSPThemeGUIPanel::MouseMove(Qt::KeyboardModifiers shift, int x, int y, bool& handled) {
  std::weak_ptr<int> alive = Life_;
  // The captured control hears the move once, from the top of the tree.
  if (!Parent && CapturedControl) {
    CapturedControl->MouseMove(shift, x, y, handled);
    if (alive.expired()) return;
  }
  if (handled) return;
  for (TSPThemeGUIControl* c : Children.Snapshot()) {
    if (!c->IsActive()) continue;
    if (c->Layer == 0 && !dynamic_cast<TSPThemeGUIPanel*>(c)) continue;
    c->MouseMove(shift, x, y, handled);
    if (alive.expired()) return;
    if (handled) {
      if (!MouseIsDown) c->ShowHint();
      return;
    }
  }
}

// The release goes straight to the captured control, wherever the pointer is, and counts as
// handled even when nothing was captured.
void TSPThemeGUIPanel::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y, bool& handled) {
  std::weak_ptr<int> alive = Life_;
  if (CapturedControl) CapturedControl->MouseUp(button, shift, x, y, handled);
  handled = true;
  if (alive.expired()) return;
  if (TSPThemeGUIBody* body = Body()) {
    body->PickMode = false;
    body->Picking = false;
  }
}

// Group 0 is on no page and a negative group is off. In group 2, a panel with PageNo 1 is active
// only while CurrentPage is 1. Hidden ancestors and an unattached body switch it off too.
bool TSPThemeGUIPanel::IsActive() {
  if (Parent && !Parent->IsActive()) return false;
  if (!Visible) return false;
  if (PageGroup < 0) return false;
  if (PageGroup > 0 && PageNo != CurrentPage) return false;
  TSPThemeGUIBody* body = Body();
  return body && body->Attached;
}

void TSPThemeGUIPanel::SetSPThemeControlIndex(int16_t index) {
  // Stored before the theme is looked up, so a later SPUpdate can resolve it once a theme is
  // there; until then the old surface stays.
  StyleIndex = index;
  TSPTheme* theme = Theme();
  if (!theme) {
    ReportPanelStyleFault();
    return;
  }
  fSPThemeControl = theme->Surfaces.GetWrapped(index);
}

void TSPThemeGUIPanel::SetPanelStyleIndex(int16_t index) {
  SetSPThemeControlIndex(index);
  for (TSPThemeGUIControl* c : Children) c->SetPanelStyleIndex(index);
}

void TSPThemeGUIPanel::Invalidate() {
  TSPThemeGUIControl::Invalidate();
  for (TSPThemeGUIControl* c : Children) c->Invalidate();
}

void TSPThemeGUIPanel::SetThemeIndex(int16_t index) {
  ThemeIndex = index;
  SPUpdate();
  for (TSPThemeGUIControl* c : Children) c->SetThemeIndex(index);
  SPUpdate();
}

// Searches depth first, so a match inside a nested panel comes before that panel itself. Gives
// nullptr when no control has the index.
TSPThemeGUIControl* TSPThemeGUIPanel::FindControlByParam(int index) {
  for (TSPThemeGUIControl* c : Children) {
    if (auto* p = dynamic_cast<TSPThemeGUIPanel*>(c))
      if (TSPThemeGUIControl* found = p->FindControlByParam(index)) return found;
    if (c->ParamIndex == index) return c;
  }
  return nullptr;
}

void TSPThemeGUIPanel::SetPageOfGroup(int group, int page) {
  for (TSPThemeGUIControl* c : Children)
    if (c->PageGroup == group) c->CurrentPage = static_cast<int16_t>(page);
}

void TSPThemeGUIPanel::SelectPage(int group, int page) {
  SetPageOfGroup(group, page);
  // The captured control may sit on the page that has just been hidden, where it would no longer
  // react to the release.
  CapturedControl = nullptr;
  // Renders just the group's area at once. If none is registered under this number, FindArea gives
  // nullptr and the whole body is rendered.
  if (TSPThemeGUIBody* body = Body()) body->Refresh(true, true, body->FindArea(group), true);
}

// ---- body -----------------------------------------------------------------------------------

std::function<void(TSPThemeGUIBody&, const QPoint&)> TSPThemeGUIBody::MenuShown;

TSPThemeGUIBody::TSPThemeGUIBody() : TSPThemeGUIPanel(nullptr, std::string()) {
  StyleIndex = 3;
  ShowCaption = false;
  UseStylePicture = false;
}

TSPThemeGUIBody::~TSPThemeGUIBody() {
  // The tree goes while the body is still whole, so its controls can find it.
  FreeChildren();
  if (CapturedControl == this) CapturedControl = nullptr;
}

void TSPThemeGUIBody::MouseMove(Qt::KeyboardModifiers shift, int x, int y, bool& handled) {
  // Opens one hint per move: a child reached by the move may claim it, otherwise the body sets its
  // own text, which also replaces a tip left by a control.
  gHintShown = false;
  std::weak_ptr<int> alive = Life_;
  TSPThemeGUIPanel::MouseMove(shift, x, y, handled);
  if (alive.expired()) return;
  if (!gHintShown) ShowHint();
}

QImage& TSPThemeGUIBody::GetBackgroundDC() {
  if (NeedsRebuild) Render(nullptr);
  return BackgroundBitmap.Image();
}

QImage& TSPThemeGUIBody::GetWorkDC() {
  if (NeedsRebuild) Render(nullptr);
  return WorkBitmap.Image();
}

// Brings both images up to date when they are stale: PaintAll fills the background, then a copy of
// it gets the Paint pass on top.
void TSPThemeGUIBody::Render(const QRect* rect) {
  if (!NeedsRebuild) return;
  std::lock_guard<std::recursive_mutex> guard(SPThemeGUILock());
  // Cleared before drawing, so a rebuild asked for during the drawing stays noted.
  NeedsRebuild = false;
  // An image needs at least one pixel, so a body without size gets 1 by 1.
  const QSize size(std::max<int>(Width, 1), std::max<int>(Height, 1));
  // A part alone is drawn only over images that hold a whole picture.
  if (WorkBitmap.Image().size() != size || BackgroundBitmap.Image().size() != size) rect = nullptr;
  BackgroundBitmap.Resize(size);
  WorkBitmap.Resize(size);
  if (!rect) {
    BackgroundBitmap.Image().fill(Qt::white);
    {
      QPainter bg(&BackgroundBitmap.Image());
      PaintAll(bg, nullptr);
    }
    WorkBitmap.Image() = BackgroundBitmap.Image().copy();
    QPainter work(&WorkBitmap.Image());
    Paint(work);
    return;
  }
  // A copy, because the pointer may lead into Areas, whose storage can move when an area is added.
  const QRect r = *rect;
  {
    QPainter bg(&BackgroundBitmap.Image());
    bg.setClipRect(r);
    bg.fillRect(r, Qt::white);
    PaintAll(bg, &r);
  }
  QPainter work(&WorkBitmap.Image());
  work.setCompositionMode(QPainter::CompositionMode_Source);
  work.drawImage(r.topLeft(), BackgroundBitmap.Image(), r);
  work.setCompositionMode(QPainter::CompositionMode_SourceOver);
  work.setClipRect(r);
  // Set up before the pointer is assigned, so that it is cleared even if Paint throws.
  TClipReset reset(ClipRect);
  ClipRect = &r;
  Paint(work);
}

// Without renderNow the images stay stale until the next blit or image request, which draws them
// whole; rect matters only together with renderNow.
void TSPThemeGUIBody::Refresh(bool repaint, bool rebuild, const QRect* rect, bool renderNow) {
  if (rebuild) NeedsRebuild = true;
  if (!repaint) return;
  if (renderNow) Render(rect);
  if (OnRepaint) OnRepaint(this);
}

void TSPThemeGUIBody::BlitTo(QPainter& dc) {
  std::lock_guard<std::recursive_mutex> guard(SPThemeGUILock());
  if (NeedsRebuild) Render(nullptr);
  WorkBitmap.PresentTo(dc);
}

QWidget* TSPThemeGUIBody::GetWindowHandle() {
  // An installed handler replaces HostWindow altogether, even when it leaves the handle null.
  if (!OnGetWindowHandle) return HostWindow;
  QWidget* handle = nullptr;
  OnGetWindowHandle(this, handle);
  return handle;
}

// Keeps one entry per id: a known id is overwritten in place. Appending a new one may invalidate
// pointers obtained from FindArea.
void TSPThemeGUIBody::SetArea(int32_t id, int left, int top, int right, int bottom) {
  const QRect r = RectLTRB(left, top, right, bottom);
  for (TArea& a : Areas)
    if (a.Id == id) {
      a.Rect = r;
      return;
    }
  Areas.push_back(TArea{id, r});
}

QRect TSPThemeGUIBody::GetArea(int32_t id) const {
  if (const QRect* r = FindArea(id)) return *r;
  return RectLTRB(-1, -1, -1, -1);
}

const QRect* TSPThemeGUIBody::FindArea(int32_t id) const {
  for (const TArea& a : Areas)
    if (a.Id == id) return &a.Rect;
  return nullptr;
}

TMenuModel& TSPThemeGUIBody::NewPopupMenu() {
  // Frees the previous model, so references from an earlier call end here.
  PopupMenu = std::make_unique<TMenuModel>();
  PopupMenuTag = 0;
  return *PopupMenu;
}

void TSPThemeGUIBody::PopupMenuAt(const QPoint& screenPoint) {
  if (!PopupMenu) return;
  // An installed hook takes the menu over, and no QMenu is built.
  if (MenuShown) {
    MenuShown(*this, screenPoint);
    return;
  }
  // Not modal: the handlers run later from the event loop, never inside
  // the mouse handler that opened the menu. The menu dies with its host.
  auto* menu = new QMenu(GetWindowHandle());
  menu->setAttribute(Qt::WA_DeleteOnClose);
  FillQMenu(*menu, *PopupMenu);
  menu->popup(screenPoint);
}

QPoint TSPThemeGUIBody::ClientToScreen(const QPoint& p) {
  QWidget* host = GetWindowHandle();
  return host ? host->mapToGlobal(p) : p;
}

// Ends a gesture without a Click, and only if the captured control belongs to this body's tree, as
// the capture is shared by all bodies.
void TSPThemeGUIBody::CancelMouse() {
  TSPThemeGUIControl* c = CapturedControl;
  if (!c || c->Body() != this) return;
  CapturedControl = nullptr;
  c->CancelGesture();
}

// A card handler that fails inside a gesture ends the gesture and is
// reported; nothing may leave a Qt event handler by an exception.
template <class F>
bool TSPThemeGUIBody::Guarded(const char* routine, F&& f) {
  // The handler may free the body and then throw, so CancelMouse is called only while the token
  // lives. The report uses locals alone, and true tells the host that the event is used up.
  std::weak_ptr<int> alive = Life_;
  std::string error;
  try {
    return f();
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "unknown error";
  }
  if (!alive.expired()) CancelMouse();
  const std::string text = std::string("EXCEPTION in TSPThemeGUIBody.") + routine + ": " + error;
  TraceLog(text);
  Ui().ShowErrorMessage(text);
  return true;
}

bool TSPThemeGUIBody::HostMouseDown(QMouseEvent& event) {
  const QPoint p = event.position().toPoint();
  return Guarded("MouseDown", [&] {
    bool handled = false;
    MouseDown(event.button(), event.modifiers(), p.x(), p.y(), handled);
    // A press that no control took must not leave an older capture behind.
    if (!handled) CapturedControl = nullptr;
    return handled;
  });
}

bool TSPThemeGUIBody::HostMouseMove(QMouseEvent& event) {
  const QPoint p = event.position().toPoint();
  return Guarded("MouseMove", [&] {
    bool handled = false;
    MouseMove(event.modifiers(), p.x(), p.y(), handled);
    return handled;
  });
}

bool TSPThemeGUIBody::HostMouseUp(QMouseEvent& event) {
  const QPoint p = event.position().toPoint();
  return Guarded("MouseUp", [&] {
    bool handled = false;
    MouseUp(event.button(), event.modifiers(), p.x(), p.y(), handled);
    return handled;
  });
}
