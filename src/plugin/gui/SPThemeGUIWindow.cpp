/*
 * Hosts a drawn body in a Qt panel and makes faders whose positions live in the window. THost
 * stands between the two: painting and mouse events go down to the body, repaint requests come
 * back up as window updates. The owner sets the handlers before it adds controls, because each
 * fader takes copies of them when it is made.
 */
#include "plugin/gui/SPThemeGUIWindow.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "ui/gui/SPThemeGUIValue.h"

// The body as the editor panel hosts it.
class TSPThemeGUIWindow::THost final : public TCardEditorBody {
 public:
  THost(TSPThemeGUIWindow& window, TSPThemeGUIBody& body) : Window_(window), Body_(body) {}
  QSize EditorSize() const override { return Body_.EditorSize(); }
  void BlitTo(QPainter& painter) override {
    if (!Closing) Body_.BlitTo(painter);
  }
  bool MouseDown(QMouseEvent& e) override { return Body_.HostMouseDown(e); }
  bool MouseMove(QMouseEvent& e) override { return Body_.HostMouseMove(e); }
  bool MouseUp(QMouseEvent& e) override { return Body_.HostMouseUp(e); }
  void MouseLost() override { Body_.CancelMouse(); }
  // The callbacks hold pointers to this host and the window, so they must not be called after
  // either is gone; Closing turns them into no-ops during teardown.
  void Hook() {
    Body_.OnGetWindowHandle = [this](TSPThemeGUIControl*, QWidget*& handle) { handle = Closing ? nullptr : &Window_; };
    // Requests after the window started going are dropped.
    Body_.OnRepaint = [this](TSPThemeGUIControl*) {
      if (!Closing) Window_.update();
    };
    Body_.OnRepaintRect = [this](const QRect& r) {
      if (!Closing) Window_.update(r);
    };
  }
  bool Closing = false;

 private:
  TSPThemeGUIWindow& Window_;
  TSPThemeGUIBody& Body_;
};

TSPThemeGUIWindow::TSPThemeGUIWindow(QWidget* parent) : TDSPEditorPanel(parent) {
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::black);
  setPalette(p);
  // Qt does not erase the background first, so painting has to cover the whole area.
  setAttribute(Qt::WA_OpaquePaintEvent);
  Body_ = std::make_unique<TSPThemeGUIBody>();
  Body_->Left = 0;
  Body_->Top = 0;
  Body_->SPUpdate();
  Host_ = std::make_unique<THost>(*this, *Body_);
}

// Closing is set first, so that a repaint asked for while the body is being detached is dropped.
// Host_ outlives the body here, so a request for the window handle during the reset still finds it
// and gets null.
TSPThemeGUIWindow::~TSPThemeGUIWindow() {
  Host_->Closing = true;
  DetachBody();
  Body_->OnRepaint = nullptr;
  Body_->OnRepaintRect = nullptr;
  Body_->Attached = false;
  Body_.reset();
}

void TSPThemeGUIWindow::AttachBody() {
  // The size is taken at this moment, with at least 8 pixels each way: a window 0 wide gives a
  // body 8 wide.
  Body_->Width = static_cast<int16_t>(std::max(8, width()));
  Body_->Height = static_cast<int16_t>(std::max(8, height()));
  Body_->SPUpdate();
  Host_->Hook();
  Body_->Attached = true;
  Attach(*Host_);
}

TSPThemeGUIControl* TSPThemeGUIWindow::AddThemeControl(int kind, TSPThemeGUIControl* panel, double value,
                                                       double maximum, double minimum, const std::string& caption,
                                                       int options, int left, int top, int width, int height,
                                                       int style) {
  if (kind != kBoxFader) return nullptr;
  TSPThemeGUIControl* parent = panel ? panel : Body_.get();
  auto* f = new TSPThemeGUIFader(parent);
  f->AsValueEdit = true;  // drawn as a box with its text
  const double range = maximum - minimum;
  // A value of 30 between 20 and 60 gives (30 - 20) / 40 = 0.25.
  const double position = range != 0.0 ? (value - minimum) / range : 0.0;
  f->RelLeft = static_cast<int16_t>(left);
  f->RelTop = static_cast<int16_t>(top);
  f->Width = static_cast<int16_t>(width);
  f->Height = static_cast<int16_t>(height);
  f->StyleIndex = static_cast<int16_t>(style);
  f->Caption = caption;
  f->ShowCaption = (options & kShowCaption) != 0;
  f->ShowValue = (options & kShowValue) != 0;
  // The window keeps the position; the owner's handlers see it go by.
  Positions_[f] = static_cast<float>(position);
  // The handler is copied now, so one assigned to the window later reaches only later controls. It
  // gets the stored position and may replace v for this read without changing the map.
  f->OnGetValue = [this, get = OnGetValue](TSPThemeGUIControl* c, float& v) {
    v = Positions_[c];
    if (get) get(c, v);
  };
  // The position is stored before the handler runs, so Position already returns the new one inside
  // it.
  f->OnSetValue = [this, set = OnSetValue](TSPThemeGUIControl* c, float& v) {
    Positions_[c] = v;
    if (set) set(c, v);
  };
  f->OnChange = OnChange;
  f->OnGetValueText = OnGetValueText;
  f->OnGetHint = OnGetHint;
  f->SPUpdate();
  return f;
}

float TSPThemeGUIWindow::Position(const TSPThemeGUIControl* control) const {
  auto it = Positions_.find(control);
  return it == Positions_.end() ? 0.0f : it->second;
}

TSPThemeGUIControl* TSPThemeGUIWindow::FindControl(int index) {
  return index >= 0 && index < Body_->Children.Count() ? Body_->Children[index] : nullptr;
}
