#pragma once
// A card editor body shown by a plain host widget, with a pointer and clock
// under the test's control and the redraw hand-off pumped by hand.

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "engine/AudioLock.h"
#include "engine/PanelRedrawHandOff.h"
#include "ui/PictureDecoder.h"
#include "ui/SkinBuiltInThemes.h"
#include "ui/gui/PictureDecoderQt.h"
#include "ui/gui/SPThemeGUIControls.h"
#include "ui/gui/SPThemeGUIValue.h"

class TFakePointer : public TSPPointerServices {
 public:
  QPoint At{500, 400};
  bool RefuseWarp = false;  // as a desktop that does not let programs move the pointer
  bool CursorHidden = false;
  int Warps = 0;
  uint32_t Now = 100000;

  QPoint Pos() override { return At; }
  void SetPos(const QPoint& p) override {
    ++Warps;
    if (!RefuseWarp) At = p;
  }
  void HideCursor() override { CursorHidden = true; }
  void RestoreCursor() override { CursorHidden = false; }
  uint32_t NowMs() override { return Now; }
};

// The value a card keeps for one control, with every report it heard.
struct TValueSlot {
  float Value = 0.0f;
  std::vector<float> Reports;

  void Bind(TSPThemeGUIControl& c) {
    c.OnGetValue = [this](TSPThemeGUIControl*, float& v) { v = Value; };
    c.OnSetValue = [this](TSPThemeGUIControl*, float& v) {
      Value = v;
      Reports.push_back(v);
    };
  }
};

class TPanelKit {
 public:
  QWidget Host;
  TFakePointer Pointer;
  std::unique_ptr<TSPThemeGUIBody> Body;
  std::vector<QRect> RepaintedRects;
  int Repaints = 0;
  std::vector<std::string> MenusShown;  // the outline of each popup menu, joined by '|'

  TPanelKit() {
    InstallQtPictureDecoder();
    InitSPThemeUnit();
    InitPostToGui();
    InstallPanelRedrawHandOff();
    DeliverPostsToGui();
    InstallSPPointerServices(&Pointer);
    SPValueDragState() = TSPValueDragState{};
    CapturedControl = nullptr;
    Host.resize(400, 300);
    Body = std::make_unique<TSPThemeGUIBody>();
    Body->Width = 400;
    Body->Height = 300;
    Body->HostWindow = &Host;
    Body->Attached = true;
    Body->OnRepaint = [this](TSPThemeGUIControl*) { ++Repaints; };
    Body->OnRepaintRect = [this](const QRect& r) { RepaintedRects.push_back(r); };
    Body->SPUpdate();
    TSPThemeGUIBody::MenuShown = [this](TSPThemeGUIBody& b, const QPoint&) {
      std::string all;
      for (const std::string& line : b.PopupMenu->Outline()) all += line + "|";
      MenusShown.push_back(all);
      if (OnMenu) OnMenu(*b.PopupMenu);
    };
  }
  ~TPanelKit() {
    Body.reset();
    DeliverPostsToGui();
    TSPThemeGUIBody::MenuShown = nullptr;
    InstallSPPointerServices(nullptr);
    CapturedControl = nullptr;
    // Other tests start from no themes and no decoder.
    DoneSPThemeUnit();
    SetPictureDecoder(nullptr);
  }
  TPanelKit(const TPanelKit&) = delete;
  TPanelKit& operator=(const TPanelKit&) = delete;

  // What to do with a popup menu once it is shown (trigger an item).
  std::function<void(TMenuModel&)> OnMenu;

  // A page panel filling the body.
  TSPThemeGUIPanel* AddPanel(TSPThemeGUIControl* parent, int left, int top, int width, int height) {
    auto* p = new TSPThemeGUIPanel(parent, "Page");
    p->Left = static_cast<int16_t>(left);
    p->Top = static_cast<int16_t>(top);
    p->Width = static_cast<int16_t>(width);
    p->Height = static_cast<int16_t>(height);
    p->SPUpdate();
    return p;
  }
  template <class T>
  T* Add(TSPThemeGUIControl* parent, int relLeft, int relTop, int width = 40, int height = 40) {
    auto* c = new T(parent);
    c->RelLeft = static_cast<int16_t>(relLeft);
    c->RelTop = static_cast<int16_t>(relTop);
    c->Width = static_cast<int16_t>(width);
    c->Height = static_cast<int16_t>(height);
    c->SPUpdate();
    return c;
  }

  // What the host shows.
  QImage Shown() {
    QImage img(Body->Width, Body->Height, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    Body->BlitTo(p);
    return img;
  }

  bool Press(TSPThemeGUIControl& c, Qt::MouseButton button = Qt::LeftButton) {
    return Press(c.Left + c.Width / 2, c.Top + c.Height / 2, button);
  }
  bool Press(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
    bool handled = false;
    Body->MouseDown(button, Qt::NoModifier, x, y, handled);
    return handled;
  }
  // A move that the throttle lets through, the pointer `up` pixels above where it is.
  bool Drag(int up, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Pointer.Now += 60;
    Pointer.At.ry() -= up;
    bool handled = false;
    Body->MouseMove(mods, 10, 10, handled);
    return handled;
  }
  bool Hover(int x, int y, uint32_t afterMs = 60) {
    Pointer.Now += afterMs;
    bool handled = false;
    Body->MouseMove(Qt::NoModifier, x, y, handled);
    return handled;
  }
  bool Release(int x = 399, int y = 299, Qt::MouseButton button = Qt::LeftButton) {
    bool handled = false;
    Body->MouseUp(button, Qt::NoModifier, x, y, handled);
    return handled;
  }
};
