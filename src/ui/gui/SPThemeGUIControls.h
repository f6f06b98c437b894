#pragma once
// The drawn controls of the card editors: plain objects (no widgets) in a tree
// under one body, each with a rectangle in body pixels, drawn with a skin
// style (ui/SkinThemes.h, ui/gui/SkinDraw.h) into the body's two images. One
// host widget shows the body's work image and hands it its mouse events.
//
// Threads: everything belongs to the GUI thread except PostRedraw and
// ForcePostRedraw, which any thread may call (they never allocate). The
// captured control, the hint flag and the drag state of the value controls
// are program-wide: one gesture and one hint at a time.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/MenuModel.h"
#include "ui/SkinThemes.h"
#include "ui/gui/SkinDraw.h"

class QMouseEvent;
class QPainter;
class QWidget;
class TSPThemeGUIControl;
class TSPThemeGUIPanel;
class TSPThemeGUIBody;

// The binding methods a card sets on its controls.
using TSPNotifyEvent = std::function<void(TSPThemeGUIControl* sender)>;
using TSPValueEvent = std::function<void(TSPThemeGUIControl* sender, float& value)>;
using TSPTextEvent = std::function<void(TSPThemeGUIControl* sender, std::string& text)>;
using TSPValueTextEvent = std::function<void(TSPThemeGUIControl* sender, float value, std::string& text)>;
// Fills the display texts of every value of a stepped value, lowest first;
// the list's size is the count.
using TSPValueListEvent = std::function<void(TSPThemeGUIControl* sender, std::vector<std::string>& list)>;
using TSPDataEvent = std::function<void(TSPThemeGUIControl* sender, void*& data, bool create)>;
using TSPEditEvent = std::function<void()>;

// Message ids of the redraw hand-off.
constexpr int32_t kSPRedrawMessage = 1000;
constexpr int32_t kSPHintMessage = 1001;

// The pointer and the clock the drags use. The program uses the screen
// cursor and steady_clock; tests install their own.
class TSPPointerServices {
 public:
  virtual ~TSPPointerServices() = default;
  // The pointer's screen position.
  virtual QPoint Pos();
  // Moves the pointer (refused on some desktops: Pos() then tells).
  virtual void SetPos(const QPoint& p);
  // Hides the cursor over the whole program; idempotent.
  virtual void HideCursor();
  // The default cursor again; idempotent.
  virtual void RestoreCursor();
  // Milliseconds of a steady clock.
  virtual uint32_t NowMs();
};
// Null restores the program's own. Not owned.
void InstallSPPointerServices(TSPPointerServices* services);
TSPPointerServices& SPPointer();

// The one control that holds the mouse, or null.
extern TSPThemeGUIControl* CapturedControl;
// The lock every paint into a body's images and every blit of them holds.
std::recursive_mutex& SPThemeGUILock();

// The base of every drawn control.
class TSPThemeGUIControl {
 public:
  explicit TSPThemeGUIControl(TSPThemeGUIControl* AParent);
  // Withdraws waiting redraw requests, drops the capture and leaves the
  // parent's list unless the parent itself is being freed.
  virtual ~TSPThemeGUIControl();
  TSPThemeGUIControl(const TSPThemeGUIControl&) = delete;
  TSPThemeGUIControl& operator=(const TSPThemeGUIControl&) = delete;

  TSPValueListEvent OnGetValueList;
  TSPTextEvent OnGetHint;
  TSPDataEvent OnGetData;
  TSPEditEvent OnEndEdit;
  TSPEditEvent OnBeginEdit;
  TSPTextEvent OnGetCaption;
  int16_t DragRefY = 0;  // screen Y of the last processed drag step
  int16_t DragRefX = 0;
  int16_t DownY = 0;  // body coordinates of the last press
  int16_t DownX = 0;
  QPoint PressScreenPoint{-1, -1};
  bool MouseIsDown = false;
  bool Dragged = false;
  bool HideCursorOnDrag = false;
  int16_t UpdateCount = 0;
  QRect PaintedRect{-1, -1, 0, 0};  // Left = Right = -1: nothing painted yet
  QRect ThumbRect;
  std::atomic<bool> RedrawIdle{true};  // no redraw request of this control waits
  TSPThemeGUIControl* Root = nullptr;
  TSPThemeGUIControl* Parent = nullptr;
  TSPThemeControl* fSPThemeControl = nullptr;
  TSPValueEvent OnSetValue;
  TSPValueEvent OnGetValue;
  TSPNotifyEvent OnChange;
  TSPValueTextEvent OnGetValueText;
  float MaxValue = 1.0f;
  float MinValue = 0.0f;
  float Step = 0.1f;
  bool ReportChanges = false;
  bool Visible = true;
  bool Highlight = false;
  int16_t Layer = 0;  // -1 panels, 0 plain, 1 labels and buttons, 2 value controls and meters
  int16_t Width = 8;
  int16_t Height = 8;
  int16_t Top = 0;  // body coordinates
  int16_t Left = 0;
  int16_t RelTop = 0;  // inside the parent
  int16_t RelLeft = 0;
  int16_t ThemeIndex = 0;
  int16_t StyleIndex = 1;
  bool AsValueEdit = false;
  bool IsBar = false;
  bool Horizontal = false;
  std::string Caption;
  bool ShowCaption = false;
  int16_t CaptionRoom = 0;  // pixels the caption may take across; 0: any
  bool ShowValue = false;
  bool UseStylePicture = false;
  bool ClickOpensList = false;
  bool ListInDialog = false;
  int16_t ParamIndex = -1;
  int16_t PageGroup = 0;
  int16_t PageNo = 0;
  int16_t CurrentPage = 0;
  int32_t HAlign = 3;  // 3: the style's own
  int32_t VAlign = 3;
  int16_t Id = 0;

  // Virtual operations.
  virtual void SetParentPanel(TSPThemeGUIControl* APanel);
  virtual void AddChild(TSPThemeGUIControl* AControl);
  virtual void RemoveChild(TSPThemeGUIControl* AControl);
  virtual void Paint(QPainter& dc);
  virtual void SPUpdate();
  virtual void Click(Qt::MouseButton button, Qt::KeyboardModifiers shift);
  virtual void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y, bool& handled);
  virtual void MouseMove(Qt::KeyboardModifiers shift, int x, int y, bool& handled);
  virtual void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y, bool& handled);
  virtual bool IsActive();
  virtual void SetSPThemeControlIndex(int16_t index);
  virtual void SetPanelStyleIndex(int16_t index);
  virtual void RefreshData();
  virtual void DoChange();
  virtual void Invalidate();
  virtual void SetThemeIndex(int16_t index);
  // A gesture that ends without its release (focus lost, grab broken, the
  // host hidden): drops it without a click; the cursor comes back and the
  // control reports changes again.
  virtual void CancelGesture();

  float GetValue();
  void SetValue(float value);
  float GetValuePercent();
  void BeginUpdate();
  void EndUpdate();
  bool IsUpdating() const { return UpdateCount != 0; }
  void BeginEdit();
  void EndEdit();
  void GetCaptionText(std::string& text);
  std::string CaptionText();
  // The caption as painted: fitted to CaptionRoom in the style's caption font.
  std::string ShownCaption();
  QRect GetClientRect() const { return QRect(0, 0, Width, Height); }
  QRect BoundsRect() const { return QRect(Left, Top, Width, Height); }
  int Right() const { return Left + Width; }
  int Bottom() const { return Top + Height; }
  bool HitTest(int x, int y) const { return x >= Left && x < Left + Width && y >= Top && y < Top + Height; }
  void UpdatePosition();
  // Any thread: one waiting request per control.
  void PostRedraw(bool full);
  void ForcePostRedraw(bool full);
  // GUI thread: one control again into the work image and onto the host.
  void Redraw(bool full);
  void ShowHint();
  void SetHintText(const std::string& text);

  // The body at the top, or null when the tree has none.
  TSPThemeGUIBody* Body() const;
  // The theme of ThemeIndex, or null.
  TSPTheme* Theme() const;
  // The handler of the hand-off (GUI thread).
  void HandlePost(int32_t messageId, float value1, float value2);
  // True when the control's rectangle has been painted at least once.
  bool HasPainted() const { return !(PaintedRect.left() == -1 && PaintedRect.x() + PaintedRect.width() == -1); }
  // Expires when the control is freed: for handlers that run later (menus)
  // or after calls that may free the tree.
  std::weak_ptr<int> LifeToken() const { return Life_; }
  // Tests: the program-wide hint-shown flag.
  static void SetHintShownForTest(bool shown);
  static bool HintShown();

 protected:
  // The placeholder in the control's rectangle.
  void PaintNoTheme(QPainter& dc);
  // SetValue with ReportChanges on for its duration only.
  void ReportValue(float value);
  // Set by a panel while it frees its children.
  bool Destroying = false;
  std::shared_ptr<int> Life_ = std::make_shared<int>(0);
  friend class TSPThemeGUIPanel;
};

// The children of a panel in the order they were added; the panel owns them.
class TGUIControlsList {
 public:
  int Count() const { return static_cast<int>(Items_.size()); }
  TSPThemeGUIControl* operator[](int i) const { return Items_[static_cast<size_t>(i)]; }
  void Add(TSPThemeGUIControl* c) { Items_.push_back(c); }
  // Removes the first occurrence.
  void Remove(TSPThemeGUIControl* c);
  int IndexOf(const TSPThemeGUIControl* c) const;
  std::vector<TSPThemeGUIControl*>::const_iterator begin() const { return Items_.begin(); }
  std::vector<TSPThemeGUIControl*>::const_iterator end() const { return Items_.end(); }
  std::vector<TSPThemeGUIControl*> Snapshot() const { return Items_; }
  void Clear() { Items_.clear(); }

 private:
  std::vector<TSPThemeGUIControl*> Items_;
};

// A container with a surface style.
class TSPThemeGUIPanel : public TSPThemeGUIControl {
 public:
  TSPThemeGUIPanel(TSPThemeGUIControl* AParent, const std::string& ACaption);
  // Frees every child.
  ~TSPThemeGUIPanel() override;

  TGUIControlsList Children;

  void AddChild(TSPThemeGUIControl* AControl) override;
  void RemoveChild(TSPThemeGUIControl* AControl) override;
  void Paint(QPainter& dc) override;
  void SPUpdate() override;
  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y, bool& handled) override;
  void MouseMove(Qt::KeyboardModifiers shift, int x, int y, bool& handled) override;
  void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y, bool& handled) override;
  bool IsActive() override;
  void SetSPThemeControlIndex(int16_t index) override;
  void SetPanelStyleIndex(int16_t index) override;
  void Invalidate() override;
  void SetThemeIndex(int16_t index) override;

  // The first control of the parameter, depth first (a child panel's
  // children before the panel itself); null when none.
  TSPThemeGUIControl* FindControlByParam(int index);
  void SetPageOfGroup(int group, int page);
  void SelectPage(int group, int page);
  // The static part: surfaces, captions, layers 0 and 1. clip may be null.
  void PaintAll(QPainter& dc, const QRect* clip);

 protected:
  // Frees every child (they do not leave the list one by one).
  void FreeChildren();
};

// The root of a card editor's tree: owns the two images and the popup menu.
class TSPThemeGUIBody : public TSPThemeGUIPanel {
 public:
  TSPThemeGUIBody();
  ~TSPThemeGUIBody() override;

  struct TArea {
    int32_t Id = 0;
    QRect Rect;
  };

  // The host widget (its mapping to the screen places menus); null without one.
  std::function<void(TSPThemeGUIControl* sender, QWidget*& handle)> OnGetWindowHandle;
  // Asks the host to repaint; hosts only schedule it (update()), never run events.
  TSPNotifyEvent OnRepaint;
  // Asks the host to repaint one rectangle (body pixels) after a single
  // control's redraw; without it OnRepaint is used.
  std::function<void(const QRect& rect)> OnRepaintRect;
  bool NeedsRebuild = true;
  TSkinSurface WorkBitmap;
  TSkinSurface BackgroundBitmap;
  std::vector<TArea> Areas;
  bool PickMode = false;
  bool Picking = false;
  const QRect* ClipRect = nullptr;  // only during a partial Render
  QWidget* HostWindow = nullptr;    // whose tool tip carries the hints
  std::unique_ptr<TMenuModel> PopupMenu;
  int PopupMenuTag = 0;
  bool Attached = false;
  // A page button showed its page (group, page); the tree may change its
  // layout then. May free nothing.
  std::function<void(int group, int page)> OnPageShown;

  void MouseMove(Qt::KeyboardModifiers shift, int x, int y, bool& handled) override;

  // The images, rendered first when needed.
  QImage& GetBackgroundDC();
  QImage& GetWorkDC();
  void Render(const QRect* rect);
  void Refresh(bool repaint, bool rebuild, const QRect* rect, bool renderNow);
  // The whole work image at (0, 0), rendered first when needed.
  void BlitTo(QPainter& dc);
  QWidget* GetWindowHandle();
  void SetArea(int32_t id, int left, int top, int right, int bottom);
  // (-1, -1, -1, -1) as left, top, right, bottom when unknown.
  QRect GetArea(int32_t id) const;
  // Null when no area has the id.
  const QRect* FindArea(int32_t id) const;
  // A fresh, empty popup menu.
  TMenuModel& NewPopupMenu();
  // Pops PopupMenu up at a screen point; returns when it has closed.
  void PopupMenuAt(const QPoint& screenPoint);
  // A body point on the screen, through the host (unchanged without one).
  QPoint ClientToScreen(const QPoint& p);

  // What a host offers (its panel adapts this to its own interface).
  QSize EditorSize() const { return QSize(Width, Height); }
  // A lost release: the captured control drops its gesture, the capture is
  // cleared. Hosts call it on ungrab, focus-out and hide.
  void CancelMouse();
  // A host's mouse events (its client coordinates are body pixels): true
  // when the body took the event; one it did not take clears the capture.
  // A failing card handler ends the gesture and is reported (Ui()).
  bool HostMouseDown(QMouseEvent& event);
  bool HostMouseMove(QMouseEvent& event);
  bool HostMouseUp(QMouseEvent& event);

  // Tests: called instead of running the popup menu.
  static std::function<void(TSPThemeGUIBody& body, const QPoint& screenPoint)> MenuShown;

 private:
  template <class F>
  bool Guarded(const char* routine, F&& f);
};
