#include "plugin/gui/VstEditorKeys.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <map>

namespace {

xcb_connection_t* Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

class TEditorKeyRelay final : public QAbstractNativeEventFilter {
 public:
  void Watch(xcb_window_t panel) {
    xcb_connection_t* c = Connection();
    if (!c) return;
    if (!Installed_) {
      qGuiApp->installNativeEventFilter(this);
      Installed_ = true;
    }
    // The panel is the toolkit's window: its own events stay as they are, with the windows made in it added.
    xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, panel), nullptr);
    if (!a) return;
    const uint32_t mask = a->your_event_mask | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    std::free(a);
    xcb_change_window_attributes(c, panel, XCB_CW_EVENT_MASK, &mask);
    Panels_[panel] = true;
    ListenBelow(c, panel, panel);
    xcb_flush(c);
  }

  void Forget(xcb_window_t panel) {
    Panels_.erase(panel);
    for (auto it = Owner_.begin(); it != Owner_.end();) it = it->second == panel ? Owner_.erase(it) : std::next(it);
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t" || Panels_.empty()) return false;
    auto* e = static_cast<xcb_generic_event_t*>(message);
    switch (e->response_type & 0x7f) {
      case XCB_KEY_PRESS:
      case XCB_KEY_RELEASE: {
        auto* k = reinterpret_cast<xcb_key_press_event_t*>(e);
        if (auto it = Owner_.find(k->event); it != Owner_.end()) {
          // A release of a key never pressed here (the toolkit held the keyboard
          // at its press) would make the next press look repeated: dropped.
          const bool press = (e->response_type & 0x7f) == XCB_KEY_PRESS;
          if (!press && !Down_[k->detail]) return true;
          Down_[k->detail] = press;
          k->event = it->second;  // Qt takes it as typed in the panel
          k->child = XCB_NONE;
        }
        break;
      }
      case XCB_CREATE_NOTIFY: {
        auto* n = reinterpret_cast<xcb_create_notify_event_t*>(e);
        Adopt(n->parent, n->window);
        break;
      }
      case XCB_REPARENT_NOTIFY: {
        auto* n = reinterpret_cast<xcb_reparent_notify_event_t*>(e);
        Adopt(n->parent, n->window);
        break;
      }
      case XCB_DESTROY_NOTIFY:
        Owner_.erase(reinterpret_cast<xcb_destroy_notify_event_t*>(e)->window);
        break;
      default:
        break;
    }
    return false;
  }

 private:
  // A window made in (or moved into) the panel or one of the plug-in's windows there.
  void Adopt(xcb_window_t parent, xcb_window_t window) {
    xcb_window_t panel = XCB_NONE;
    if (Panels_.count(parent))
      panel = parent;
    else if (auto it = Owner_.find(parent); it != Owner_.end())
      panel = it->second;
    if (panel == XCB_NONE || Panels_.count(window)) return;
    if (xcb_connection_t* c = Connection()) {
      Listen(c, window, panel);
      ListenBelow(c, window, panel);
      xcb_flush(c);
    }
  }
  void Listen(xcb_connection_t* c, xcb_window_t window, xcb_window_t panel) {
    // Our own mask on the plug-in's window: the plug-in's own stays as it set it.
    const uint32_t mask = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
    Owner_[window] = panel;
  }
  void ListenBelow(xcb_connection_t* c, xcb_window_t parent, xcb_window_t panel) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr);
    if (!tree) return;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int n = xcb_query_tree_children_length(tree);
    for (int i = 0; i < n; ++i)
      if (!Panels_.count(children[i]) && !Owner_.count(children[i])) {
        Listen(c, children[i], panel);
        ListenBelow(c, children[i], panel);
      }
    std::free(tree);
  }

  bool Installed_ = false;
  std::map<xcb_window_t, bool> Panels_;
  std::map<xcb_window_t, xcb_window_t> Owner_;  // a plug-in's window: the panel it is in
  bool Down_[256] = {};                          // keys pressed over a plug-in's window
};

// Never freed: it may still be installed when the program ends.
TEditorKeyRelay& Relay() {
  static auto* relay = new TEditorKeyRelay;
  return *relay;
}

}  // namespace

void RelayEditorKeys(QWidget& panel) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  Relay().Watch(static_cast<xcb_window_t>(panel.winId()));
}

void ForgetEditorKeys(QWidget& panel) {
  if (QGuiApplication::platformName() == QLatin1String("xcb") && panel.internalWinId())
    Relay().Forget(static_cast<xcb_window_t>(panel.internalWinId()));
}
