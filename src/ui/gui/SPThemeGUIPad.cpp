/*
 * Three small editors that share the same press helpers: TakePress claims the mouse capture and
 * EndPress gives it up. The vector pad turns drag positions into two fractions and reports them on
 * each move, while the picture and text editors do their work inside the press itself, through a
 * menu or a modal dialog. SPUpdate must run before painting or dragging, because it derives the
 * rectangles that both use. Menu commands and dialogs can outlive their editor, so they hold a
 * life token and ask the owner for its data again when they run.
 */
#include "ui/gui/SPThemeGUIPad.h"

#include <QGuiApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "base/NumberHelpers.h"
#include "ui/gui/GetTextDlg.h"
#include "ui/gui/SPThemeGUIValue.h"

namespace {
void DefaultCursor(TSPThemeGUIControl& c) {
  TSPThemeGUIBody* body = c.Body();
  if (body && body->HostWindow) body->HostWindow->unsetCursor();
}

// The base press: capture and press state; false when the press is not ours.
bool TakePress(TSPThemeGUIControl& c, int x, int y, bool& handled) {
  // A second button pressed while this control already has the capture is marked handled but
  // returns false, so the running gesture is not restarted. On an inactive control or a miss,
  // handled stays as it was and others can take the press.
  if (!c.IsActive()) return false;
  if (CapturedControl == &c) {
    handled = true;
    return false;
  }
  if (!c.HitTest(x, y)) return false;
  CapturedControl = &c;
  handled = true;
  c.DownX = static_cast<int16_t>(x);
  c.DownY = static_cast<int16_t>(y);
  c.MouseIsDown = true;
  c.Dragged = false;
  return true;
}

void EndPress(TSPThemeGUIControl& c) {
  // Only the control's own capture is dropped; another control may have taken it in the meantime.
  if (CapturedControl == &c) CapturedControl = nullptr;
  c.MouseIsDown = false;
  c.Dragged = false;
}

void PopUpAt(TSPThemeGUIControl& c, int x, int y) {
  // x and y are client coordinates of the body. Without a body nothing opens.
  if (TSPThemeGUIBody* body = c.Body()) body->PopupMenuAt(body->ClientToScreen(QPoint(x, y)));
}

TEdgeRect AreaOf(const TSPThemeGUIControl& c) { return {c.Left, c.Top, c.Left + c.Width, c.Top + c.Height}; }
}  // namespace

// ---- vector pad -----------------------------------------------------------------------------

TSPThemeGUIMultiController::TSPThemeGUIMultiController(TSPThemeGUIControl* AParent) : TSPThemeGUIControl(AParent) {
  Layer = 2;
  PadMode = 2;
  Values = TSPPadValues{};
}

void TSPThemeGUIMultiController::SPUpdate() {
  TSPThemeGUIControl::SPUpdate();
  // The position has to be settled before AreaOf reads Left, Top, Width and Height. InnerRect lies
  // 2 pixels inside on each side, and it is the part that stands for the range 0 to 1.
  UpdatePosition();
  AreaRect = AreaOf(*this);
  InnerRect = {AreaRect.L + 2, AreaRect.T + 2, AreaRect.R - 2, AreaRect.B - 2};
}

void TSPThemeGUIMultiController::Paint(QPainter& dc) {
  PaintedRect = AreaRect.ToQRect();
  // The owner's values are fetched on each paint, so a change made elsewhere appears with the next
  // redraw. Without a handler the pad shows the values of its last drag.
  if (OnGetValues) OnGetValues(this, Values, false);
  dc.save();
  dc.fillRect(AreaRect.ToQRect(), QColor(144, 144, 164));
  const int w = InnerRect.Width(), h = InnerRect.Height();
  dc.setPen(Qt::black);
  dc.setBrush(Qt::NoBrush);
  // The circle is 50 pixels smaller than InnerRect: an inner width of 150 gives 100. At 50 or less
  // nothing would remain, hence the test below.
  const QRect circle(InnerRect.L + 24, InnerRect.T + 24, InnerRect.Width() - 49 - 1, InnerRect.Height() - 49 - 1);
  if (circle.width() > 0 && circle.height() > 0) dc.drawEllipse(circle);
  const int cx = InnerRect.L + RoundToInt(w * 0.5), cy = InnerRect.B - RoundToInt(h * 0.5);
  EditorLine(dc, Qt::black, cx, InnerRect.T, cx, InnerRect.B - 1);
  EditorLine(dc, Qt::black, InnerRect.L, cy, InnerRect.R - 1, cy);
  dc.setFont(EditorFont(8));
  const int th = TextHeight(dc);
  if (PadMode == 2) {
    TextAt(dc, AreaRect.L + AreaRect.Width() / 2 + 4, AreaRect.T + 2, "Y", Qt::white);
    TextAt(dc, AreaRect.R - 4 - TextWidth(dc, "X"), (AreaRect.T + AreaRect.B) / 2 - 2 - th, "X", Qt::white);
  } else {
    TextAt(dc, AreaRect.L + 1, AreaRect.T + 1, "A", Qt::white);
    TextAt(dc, AreaRect.R - 2 - TextWidth(dc, "B"), AreaRect.T + 1, "B", Qt::white);
    TextAt(dc, AreaRect.L + 1, AreaRect.B - 1 - th, "C", Qt::white);
    TextAt(dc, AreaRect.R - 2 - TextWidth(dc, "D"), AreaRect.B - 1 - th, "D", Qt::white);
  }
  const int x = InnerRect.L + RoundToInt(w * Values.XValue);
  const int y = InnerRect.B - RoundToInt(h * Values.YValue);
  EditorLine(dc, Qt::white, x, InnerRect.T, x, InnerRect.B);
  EditorLine(dc, Qt::white, InnerRect.L, y, InnerRect.R, y);
  dc.restore();
}

void TSPThemeGUIMultiController::SetFromPoint(int x, int y) {
  const int w = InnerRect.Width(), h = InnerRect.Height();
  // A drag may leave the pad, so the point is held to the edges. The inner max keeps the upper
  // bound from falling below the lower one on a pad narrower than its 4 pixels of inset, which
  // std::clamp does not allow.
  const int cx = std::clamp(x, InnerRect.L, std::max(InnerRect.L, InnerRect.R));
  const int cy = std::clamp(y, InnerRect.T, std::max(InnerRect.T, InnerRect.B));
  // With w at 96, a point 24 pixels right of the left edge gives 0.25. An empty rectangle gives 0
  // instead of a division by zero.
  Values.XValue = w > 0 ? static_cast<double>(cx - InnerRect.L) / w : 0.0;
  Values.YValue = h > 0 ? static_cast<double>(InnerRect.B - cy) / h : 0.0;
  DoChange();
  PostRedraw(false);
}

void TSPThemeGUIMultiController::MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y, bool& handled) {
  if (!TakePress(*this, x, y, handled)) return;
  // A count left over from a gesture that never ended is dropped, so that the single EndUpdate on
  // release matches the BeginUpdate below. The press alone changes no value; the first move does.
  if (IsUpdating()) UpdateCount = 0;
  BeginUpdate();
  // Kept in screen coordinates for MouseUp, which puts the pointer back there if the cursor is
  // hidden during drags.
  PressScreenPoint = SPPointer().Pos();
}

void TSPThemeGUIMultiController::MouseMove(Qt::KeyboardModifiers, int x, int y, bool& handled) {
  if (!IsActive()) return;
  if (MouseIsDown) {
    Dragged = true;
    if (HideCursorOnDrag) SPPointer().HideCursor();
    // Changes are reported only for the length of this one step. The catch lowers the flag before
    // passing the exception on, so a failing handler cannot leave it raised for the rest of the
    // gesture.
    ReportChanges = true;
    try {
      SetFromPoint(x, y);
    } catch (...) {
      ReportChanges = false;
      throw;
    }
    ReportChanges = false;
    PostRedraw(false);
    return;  // handled stays unset: the panel's other children hear the move too
  }
  // Hovering resets the cursor only while no control holds the capture, so another control's drag
  // keeps its own cursor.
  if (!CapturedControl && HitTest(x, y)) {
    handled = true;
    DefaultCursor(*this);
  }
}

void TSPThemeGUIMultiController::MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int, bool& handled) {
  if (CapturedControl == this) CapturedControl = nullptr;
  handled = true;
  // EndUpdate may run only when a press began here, since only then was BeginUpdate called.
  if (MouseIsDown) {
    SPValueDragState().FineCounter = 0;
    EndUpdate();
  }
  ForcePostRedraw(false);
  SPPointer().RestoreCursor();
  DefaultCursor(*this);
  // MouseIsDown is still needed here to tell a real gesture from a stray release, so it is cleared
  // afterwards.
  if (HideCursorOnDrag && MouseIsDown) SPPointer().SetPos(PressScreenPoint);
  MouseIsDown = false;
  Dragged = false;
}

void TSPThemeGUIMultiController::CancelGesture() {
  // Closes the update that the press opened. Unlike a release, this neither moves the pointer back
  // nor takes back the values already set.
  if (MouseIsDown) EndUpdate();
  SPPointer().RestoreCursor();
  MouseIsDown = false;
  Dragged = false;
}

// ---- image editor ---------------------------------------------------------------------------

TSPThemeGUIOscImageEditor::TSPThemeGUIOscImageEditor(TSPThemeGUIControl* AParent) : TSPThemeGUIControl(AParent) {
  Layer = 2;
}

void TSPThemeGUIOscImageEditor::SPUpdate() {
  TSPThemeGUIControl::SPUpdate();
  UpdatePosition();
  AreaRect = AreaOf(*this);
  ImageRect = AreaRect;
}

void TSPThemeGUIOscImageEditor::Paint(QPainter& dc) {
  PaintedRect = AreaRect.ToQRect();
  // Only looks: showing the editor never makes the owner's image.
  const TSPImageSource* image = GetImage(false);
  // No handler, no source, no image and an empty picture all end in the same plain white area.
  if (!image || !image->HasImage() || image->Picture().Empty()) {
    dc.fillRect(AreaRect.ToQRect(), Qt::white);
    return;
  }
  const TPicture& p = image->Picture();
  // QImage does not copy this buffer, so the owner's pixels must stay unchanged until drawImage
  // returns. A row is Width times 4 bytes without padding, and Format_RGB32 ignores the alpha
  // byte.
  const QImage q(reinterpret_cast<const uchar*>(p.Pixels.data()), p.Width, p.Height, p.Width * 4,
                 QImage::Format_RGB32);
  dc.drawImage(ImageRect.ToQRect(), q);
}

void TSPThemeGUIOscImageEditor::MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y, bool& handled) {
  if (!TakePress(*this, x, y, handled)) return;
  // A press, unlike a paint, asks the owner to create its image.
  if (!GetImage(true)) return;  // the capture ends with the release
  std::weak_ptr<int> alive = Life_;
  BuildImageMenu(x, y);
  PopUpAt(*this, x, y);
  // The press is finished here and does not wait for the release. EndPress writes to this control,
  // so the token is tested first.
  if (alive.expired()) return;
  EndPress(*this);
}

void TSPThemeGUIOscImageEditor::BuildImageMenu(int, int) {
  TSPThemeGUIBody* body = Body();
  if (!body) return;
  TMenuModel& menu = body->NewPopupMenu();
  TSPImageSource* image = GetImage(true);
  if (!image) return;
  std::weak_ptr<int> alive = Life_;
  // Wraps each menu command in the same steps. The image is asked for when the command runs, as
  // the pointer from menu building may be stale by then. The token is tested again after f,
  // because a file dialog can run long enough for the editor to go. When f returns false, DoChange
  // is skipped and only the redraw follows.
  auto command = [this, alive](std::function<bool(TSPImageSource&)> f) {
    return [this, alive, f]() {
      if (alive.expired()) return;
      TSPImageSource* img = GetImage(true);
      if (!img) return;
      const bool changed = f(*img);
      if (alive.expired()) return;
      if (changed) DoChange();
      ForcePostRedraw(false);
    };
  };
  // The check mark is fixed when the menu is built, while the command inverts the setting found at
  // the time of the click.
  menu.AddCheck("Store in file", image->StoreInFile(), command([](TSPImageSource& i) {
                  i.SetStoreInFile(!i.StoreInFile());
                  return true;
                }));
  menu.AddSeparator();
  menu.Add("Load", command([](TSPImageSource& i) { return i.LoadDialog(); }));
  menu.Add("Save", command([](TSPImageSource& i) { return i.SaveDialog(); }));
  menu.Add("Clear", command([](TSPImageSource& i) {
             i.Clear();
             return true;
           }));
}

void TSPThemeGUIOscImageEditor::MouseMove(Qt::KeyboardModifiers, int, int, bool& handled) {
  // A move is claimed only during this control's own press, so plain hovering stays free for
  // others.
  if (IsActive() && MouseIsDown) {
    handled = true;
    Dragged = true;
  }
}

void TSPThemeGUIOscImageEditor::MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int, bool& handled) {
  if (!IsActive()) return;
  handled = true;
  EndPress(*this);
  DefaultCursor(*this);
}

// ---- text editor ----------------------------------------------------------------------------

std::function<void(TfrmGetText*)> TSPThemeGUITextEditor::TextDialogOpened;

TSPThemeGUITextEditor::TSPThemeGUITextEditor(TSPThemeGUIControl* AParent) : TSPThemeGUIControl(AParent) {
  Layer = 2;
}

void TSPThemeGUITextEditor::SPUpdate() {
  TSPThemeGUIControl::SPUpdate();
  UpdatePosition();
  AreaRect = AreaOf(*this);
  // The text uses the whole area without an inset and wraps at its right edge.
  TextRect = AreaRect;
}

void TSPThemeGUITextEditor::Paint(QPainter& dc) {
  PaintedRect = AreaRect.ToQRect();
  dc.save();
  dc.setFont(EditorFont(8));
  DrawShade(dc, AreaRect, QColor(44, 44, 88), 1, 0.8);
  // Only looks: showing the editor never makes the owner's text.
  const std::string* text = GetText(false);
  if (text && !text->empty()) {
    dc.setPen(QColor(238, 255, 238));
    dc.drawText(TextRect.ToQRect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                QString::fromStdString(*text));
  }
  dc.restore();
}

// The right button opens the menu and every other button starts the dialog at once. The dialog is
// modal, so EditText returns only after it closes, and the press is ended here if the editor still
// exists.
void TSPThemeGUITextEditor::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y, bool& handled) {
  if (!TakePress(*this, x, y, handled)) return;
  std::weak_ptr<int> alive = Life_;
  if (button == Qt::RightButton) {
    BuildTextMenu(x, y);
    PopUpAt(*this, x, y);
  } else {
    EditText();
  }
  if (alive.expired()) return;
  EndPress(*this);
}

void TSPThemeGUITextEditor::BuildTextMenu(int, int) {
  TSPThemeGUIBody* body = Body();
  if (!body) return;
  TMenuModel& menu = body->NewPopupMenu();
  if (!GetText(true)) return;
  std::weak_ptr<int> alive = Life_;
  menu.Add("Clear", [this, alive]() {
    if (alive.expired()) return;
    // Asked for again, since the owner may have replaced or dropped its text while the menu was
    // open.
    std::string* text = GetText(true);
    if (!text) return;
    text->clear();
    DoChange();
    ForcePostRedraw(false);
  });
  menu.Add("Edit", [this, alive]() {
    if (!alive.expired()) EditText();
  });
}

// A 100 pixel high dialog at top 700 on an area 768 high has its bottom at 799 and the area's at
// 767, so it moves up 8 steps to top 668. A step that would cross the area's top or left edge is
// not taken, so a dialog larger than the area keeps its start visible and hangs over at the far
// side.
QRect TSPThemeGUITextEditor::PlaceDialog(const QPoint& topLeft, const QSize& size, const QRect& area) {
  QRect r(topLeft, size);
  while (r.bottom() > area.bottom() && r.top() - 4 >= area.top()) r.translate(0, -4);
  while (r.right() > area.right() && r.left() - 4 >= area.left()) r.translate(-4, 0);
  return r;
}

void TSPThemeGUITextEditor::EditText() {
  if (!GetText(true)) return;
  TSPThemeGUIBody* body = Body();
  TfrmGetText dialog(body ? body->GetWindowHandle() : nullptr);
  const QPoint topLeft = body ? body->ClientToScreen(QPoint(Left, Top)) : QPoint(Left, Top);
  QScreen* screen = QGuiApplication::screenAt(topLeft);
  // A point outside every screen falls back to the primary one. With no screen at all, the area
  // equals the dialog's own rectangle and nothing moves.
  if (!screen) screen = QGuiApplication::primaryScreen();
  // Inside the usable part of the control's screen (panels left out).
  const QRect area = screen ? screen->availableGeometry() : QRect(topLeft, dialog.size());
  dialog.setGeometry(PlaceDialog(topLeft, dialog.size(), area));
  if (std::string* text = GetText(true)) dialog.moText->setPlainText(QString::fromStdString(*text));
  if (TextDialogOpened) TextDialogOpened(&dialog);
  std::weak_ptr<int> alive = Life_;
  const int result = dialog.exec();
  // Any result other than 1 leaves the owner's string as it was. The dialog is a local object and
  // stays readable, but the editor may have been destroyed during exec, so its token comes first.
  if (alive.expired() || result != 1) return;
  std::string* text = GetText(true);  // asked again: the dialog ran the event loop
  if (!text) return;
  *text = dialog.moText->toPlainText().toStdString();
  DoChange();
  ForcePostRedraw(false);
}

void TSPThemeGUITextEditor::MouseMove(Qt::KeyboardModifiers, int, int, bool& handled) {
  if (IsActive() && MouseIsDown) {
    handled = true;
    Dragged = true;
  }
}

void TSPThemeGUITextEditor::MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int, bool& handled) {
  // A release on an inactive editor is left unhandled. Otherwise EndPress may run a second time
  // after the press handler, which does no harm as it only clears state.
  if (!IsActive()) return;
  handled = true;
  EndPress(*this);
  DefaultCursor(*this);
}
