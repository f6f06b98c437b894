// The builder of the card editors and the body the editor panel hosts.
#include "plugin/gui/CardEditorBuilder.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

#include "base/MenuModel.h"
#include "base/UiServices.h"
#include "dsp/gui/SPThemeGUIEnvelope.h"
#include "dsp/gui/SPThemeGUIValueArray.h"
#include "plugin/CardEditorData.h"
#include "plugin/DSPPluginX.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/PluginMenus.h"
#include "plugin/SubPresetMenu.h"
#include "plugin/gui/DSPEditorPanel.h"
#include "ui/gui/SPThemeGUIControls.h"
#include "ui/gui/SPThemeGUILabels.h"
#include "ui/gui/SPThemeGUIPad.h"
#include "ui/gui/SPThemeGUIValue.h"

namespace {

constexpr int kMenuButtonTop = 13;
constexpr int kMenuButtonLeftEffect = 269;
constexpr int kMenuButtonLeftOther = 209;

// The card's drawn editor: the control tree under its body, the host
// panel's view of it and the card's view of it in one.
class TCardEditorTree final : public TCardEditorBody, public TCardEditorView {
 public:
  explicit TCardEditorTree(TDSPPLuginX& card) : Card_(card) {}
  ~TCardEditorTree() override {
    if (Card_.EditorView == this) Card_.EditorView = nullptr;
    for (int32_t i = 0; i < static_cast<int32_t>(Card_.GlobalValues.size()); ++i)
      if (Card_.GlobalValues[static_cast<size_t>(i)].Control) Card_.GlobalValues[static_cast<size_t>(i)].Control = nullptr;
    Body.reset();
  }

  // ---- the host's side ----
  QSize EditorSize() const override { return Body->EditorSize(); }
  void BlitTo(QPainter& painter) override {
    SyncHost();
    Body->BlitTo(painter);
  }
  bool MouseDown(QMouseEvent& e) override { return Dispatch(e, 0); }
  bool MouseMove(QMouseEvent& e) override { return Dispatch(e, 1); }
  bool MouseUp(QMouseEvent& e) override { return Dispatch(e, 2); }
  void MouseLost() override { Body->CancelMouse(); }

  // ---- the card's side ----
  void RedrawParam(int32_t index) override {
    SyncHost();
    if (index < 0 || static_cast<size_t>(index) >= Card_.GlobalValues.size()) return;
    if (auto* c = static_cast<TSPThemeGUIControl*>(Card_.GlobalValues[static_cast<size_t>(index)].Control))
      c->Redraw(false);
  }
  void RefreshAll() override {
    Body->Invalidate();
    Body->Refresh(true, true, nullptr, false);
  }
  void Retheme(int32_t themeIndex) override {
    Body->SetThemeIndex(static_cast<int16_t>(themeIndex));
    FitCaptions();
    RefreshAll();
  }
  // The captions of the placed controls fitted to their room in the theme's fonts.
  void FitCaptions();
  // Areas of the layout's FollowGroups as tall as their page shown, what lies
  // below in its place under them, the body as tall as that; tells the host
  // when the editor's size changed.
  void Reflow();
  void SetLearning(bool on) override { Body->PickMode = on; }

  std::unique_ptr<TSPThemeGUIBody> Body;
  std::vector<TSPThemeGUIPanel*> Panels;
  std::vector<TSPThemeGUIControl*> Placed;  // the parameters' controls

  // ---- what Reflow starts from: the tree as built ----
  struct TFollowArea {
    int32_t Group, Bottom;
  };
  std::vector<TFollowArea> FollowAreas;  // top to bottom
  std::map<TSPThemeGUIPanel*, int32_t> OwnHeights;
  std::vector<int16_t> BuiltHeights;  // by Panels index
  std::vector<std::pair<TSPThemeGUIControl*, int16_t>> BuiltTops;  // the body's children
  std::vector<TSPThemeGUIBody::TArea> BuiltAreas;
  int16_t BuiltBodyHeight = 0;

 private:
  // The host's hooks onto the body (the panel sets Repaint and HostWindow on Attach).
  void SyncHost() {
    Body->Attached = Attached;
    Body->HostWindow = HostWindow;
    if (!Body->OnRepaint) {
      Body->OnRepaint = [this](TSPThemeGUIControl*) {
        if (Repaint) Repaint();
      };
      Body->OnRepaintRect = [this](const QRect& r) {
        if (HostWindow) HostWindow->update(r);
        else if (Repaint) Repaint();
      };
      Body->OnGetWindowHandle = [this](TSPThemeGUIControl*, QWidget*& handle) { handle = HostWindow; };
    }
  }
  bool Dispatch(QMouseEvent& e, int what) {
    SyncHost();
    const int x = static_cast<int>(e.position().x()), y = static_cast<int>(e.position().y());
    bool handled = false;
    try {
      switch (what) {
        case 0:
          Body->MouseDown(e.button(), e.modifiers(), x, y, handled);
          if (!handled) CapturedControl = nullptr;
          break;
        case 1: Body->MouseMove(e.modifiers(), x, y, handled); break;
        default: Body->MouseUp(e.button(), e.modifiers(), x, y, handled); break;
      }
    } catch (const std::exception& ex) {
      Body->CancelMouse();
      ShowErrorMessage(std::string("EXCEPTION in TDSPEditorPanel mouse - ") + ex.what());
      handled = true;
    }
    return handled;
  }

  TDSPPLuginX& Card_;
};

// The sub-preset group menu's entries as a menu model.
void AddSubPresetItems(TDSPPLuginX& card, int32_t group, const std::vector<TSubPresetMenuItem>& entries,
                       TMenuModel& items) {
  for (const TSubPresetMenuItem& e : entries) {
    if (e.Action == TSubPresetAction::Separator) {
      items.AddSeparator();
    } else if (e.Action == TSubPresetAction::Submenu) {
      TMenuModel sub;
      AddSubPresetItems(card, group, e.Children, sub);
      items.AddSub(e.Caption, std::move(sub), e.Enabled);
    } else {
      items.Add(e.Caption, [&card, group, e] { RunSubPresetMenuItem(card, group, e); }).Enabled = e.Enabled;
    }
  }
}

// The control of a descriptor's kind (the kinds' classes: ControlClassOf).
TSPThemeGUIControl* MakeControl(const TParamDescriptor& d, int32_t pageCount, TSPThemeGUIPanel* panel) {
  const int32_t kind = d.ControlKind;
  switch (ControlClassOf(d, pageCount)) {
    case TControlClass::Fader: {
      auto* f = new TSPThemeGUIFader(panel);
      f->IsBar = kind == 4 || kind == 7;
      f->Horizontal = kind == 7;
      f->AsValueEdit = kind >= 23;  // a value box used as a button
      f->ClickOpensList = ControlOpensValueList(kind);
      f->ListInDialog = kind == 27;
      return f;
    }
    case TControlClass::VuMeter: {
      auto* m = new TSPThemeGUIVUMeter(panel);
      m->IsBar = kind != 19;
      m->Horizontal = kind == 16;
      return m;
    }
    case TControlClass::Switch: {
      auto* s = new TSPThemeGUISwitch(panel);
      s->AsValueEdit = kind != 22;
      s->ClickOpensList = ControlOpensValueList(kind);
      return s;
    }
    case TControlClass::None: break;
  }
  return nullptr;
}

// The editor of a layout control that shows the card's data; null for the others.
TSPThemeGUIControl* MakeDataEditor(TDSPPLuginX& card, const TEditorControl& k, TSPThemeGUIPanel* panel) {
  TSPThemeGUIControl* made = nullptr;
  if (k.Kind == TEditorControlKind::EnvelopeEditor && k.GetEnvelope) {
    auto* e = new TSPThemeGUIEnvelopeEditor(panel);
    e->OnGetEnvelope = [f = k.GetEnvelope](TSPThemeGUIControl*, bool create) { return f(create); };
    made = e;
  } else if (k.Kind == TEditorControlKind::ValueArrayEditor && k.GetMap) {
    auto* e = new TSPThemeGUIValueArrayEditor(panel);
    e->OnGetMap = [f = k.GetMap](TSPThemeGUIControl*, bool create) { return f(create); };
    made = e;
  } else if (k.Kind == TEditorControlKind::TextEditor && k.GetText) {
    auto* e = new TSPThemeGUITextEditor(panel);
    e->OnGetText = [f = k.GetText](TSPThemeGUIControl*, bool create) { return f(create); };
    made = e;
  } else if (auto* data = dynamic_cast<TCardEditorData*>(&card); data && k.Kind == TEditorControlKind::OscImageEditor) {
    auto* e = new TSPThemeGUIOscImageEditor(panel);
    e->OnGetImage = [data, tag = k.Tag](TSPThemeGUIControl*, bool) { return data->EditorImage(tag); };
    made = e;
  } else if (data && k.Kind == TEditorControlKind::MultiController) {
    auto* e = new TSPThemeGUIMultiController(panel);
    e->PadMode = k.Mode;
    e->OnGetValues = [data, tag = k.Tag](TSPThemeGUIControl*, TSPPadValues& v, bool) {
      double values[4] = {v.XValue, v.YValue, v.Reserve[0], v.Reserve[1]};
      if (!data->EditorPadValues(tag, values)) return;
      v.XValue = values[0], v.YValue = values[1], v.Reserve[0] = values[2], v.Reserve[1] = values[3];
    };
    e->OnChange = [data, tag = k.Tag, e](TSPThemeGUIControl*) {
      data->EditorPadChanged(tag, e->Values.XValue, e->Values.YValue);
    };
    made = e;
  }
  if (made) {
    // A change of the card's data that a drag does not make in place runs under the card's lock.
    made->OnBeginEdit = k.OnBeginEdit ? k.OnBeginEdit : std::function<void()>([&card] { card.Lock(); });
    made->OnEndEdit = k.OnEndEdit ? k.OnEndEdit : std::function<void()>([&card] { card.Unlock(); });
  }
  return made;
}

void BindParameter(TDSPPLuginX& card, TSPThemeGUIControl& c, int32_t index) {
  const TParamDescriptor& d = card.Descriptor(index);
  c.ParamIndex = static_cast<int16_t>(index);
  c.Id = static_cast<int16_t>(index);
  const double range = static_cast<double>(d.MaxValue) - d.MinValue;
  // With equal bounds the control is inert (a zero range); the controls
  // themselves drag a step <= 0 by range / 255.
  c.MinValue = 0.0f;
  c.MaxValue = range == 0.0 || !std::isfinite(range) ? 0.0f : 1.0f;
  c.Step = range == 0.0 || !std::isfinite(range) ? 0.0f : static_cast<float>(d.Step / range);
  c.OnGetValue = [&card, index](TSPThemeGUIControl*, float& v) { v = card.GetParamNormalized(index); };
  c.OnSetValue = [&card, index](TSPThemeGUIControl* s, float& v) {
    card.ControlValueChanged(index, s->IsUpdating() ? 1 : 0, v);
  };
  c.OnGetValueText = [&card, index](TSPThemeGUIControl*, float v, std::string& text) {
    const TParamDescriptor& desc = card.Descriptor(index);
    const double value = desc.MinValue + static_cast<double>(v) * (desc.MaxValue - desc.MinValue);
    if (!card.GetParamDisplay(TDSPPLuginX::kLookupDirect, index, value, text))
      text = std::to_string(static_cast<int>(std::lround(value)));
  };
  c.OnGetCaption = [&card, index](TSPThemeGUIControl*, std::string& text) { text = card.Descriptor(index).Caption; };
  c.OnGetHint = [&card, index](TSPThemeGUIControl*, std::string& text) {
    const TParamDescriptor& desc = card.Descriptor(index);
    text = desc.Description.empty() ? desc.ShortName : desc.Description;
  };
  c.OnGetValueList = [&card, index](TSPThemeGUIControl*, std::vector<std::string>& list) {
    const TParamDescriptor& desc = card.Descriptor(index);
    const int32_t n = std::min(ValueListSize(desc), 4096);
    const long lo = std::lround(desc.MinValue);
    list.clear();
    for (int32_t i = 0; i < n; ++i) {
      std::string t;
      card.GetParamDisplay(TDSPPLuginX::kLookupDirect, index, static_cast<double>(lo + i), t);
      list.push_back(t);
    }
  };
  c.OnChange = [&card, index](TSPThemeGUIControl* s) {
    // A click while learning reports the control's parameter.
    if (TSPThemeGUIBody* body = s->Body(); body && body->Picking) card.ControlClicked(index);
  };
  c.StyleIndex = static_cast<int16_t>(d.StyleIndex);
  switch (HorizontalAlignment(d.GuiFlags)) {
    case THorzAlign::Left: c.HAlign = 0; break;
    case THorzAlign::Right: c.HAlign = 2; break;
    case THorzAlign::Theme: break;
  }
  if (VerticallyCentred(d.GuiFlags)) c.VAlign = 1;
  if (!ShowsValueText(d.GuiFlags)) c.ShowValue = false;
}

// A caption may take the room between its control and the nearest one in
// the same row of its panel; a longer one is shortened there (whole in the
// hint). A control alone in its row takes the panel's column step (the
// nearest one in any row), so a long caption there does not run past the
// panel's edge.
void FitCaptionsToNeighbours(const std::vector<TSPThemeGUIControl*>& controls) {
  constexpr int kSameRow = 16, kGap = 2;
  for (TSPThemeGUIControl* c : controls) {
    int room = 0, column = 0;
    for (const TSPThemeGUIControl* o : controls) {
      if (o == c || o->Parent != c->Parent) continue;
      const int apart = std::abs(o->RelLeft - c->RelLeft);
      if (apart <= 0) continue;
      if (std::abs(o->RelTop - c->RelTop) < kSameRow) {
        if (room == 0 || apart < room) room = apart;
      } else if (column == 0 || apart < column) {
        column = apart;
      }
    }
    if (room == 0) room = column;
    c->CaptionRoom = static_cast<int16_t>(room > kGap ? room - kGap : 0);
  }
}

// The room above cannot tell a short caption beside from a long one, nor a
// control a row down from one beside: a shortened caption that, drawn whole,
// stays inside its panel and kGap clear of everything else drawn there is
// shown whole. Each control is drawn aside (every page at once) to learn
// what it covers; the captions are taken in order, each against the others
// as they stand by then.
void WidenCaptionsThatFit(TSPThemeGUIBody& body, const std::vector<TSPThemeGUIPanel*>& panels,
                          const std::vector<TSPThemeGUIControl*>& controls) {
  constexpr int kGap = 2;
  std::vector<TSPThemeGUIControl*> cut;
  for (TSPThemeGUIControl* c : controls)
    if (c->ShowCaption && c->CaptionRoom > 0 && c->fSPThemeControl && c->ShownCaption() != c->CaptionText())
      cut.push_back(c);
  if (cut.empty()) return;
  const bool attached = body.Attached;
  body.Attached = true;
  std::vector<int16_t> pages;
  for (TSPThemeGUIPanel* p : panels) {
    pages.push_back(p->CurrentPage);
    p->CurrentPage = p->PageNo;
  }
  QImage scratch(std::max<int>(body.Width, 1), std::max<int>(body.Height, 1), QImage::Format_RGB32);
  QPainter dc(&scratch);
  std::map<TSPThemeGUIControl*, QRect> covers;
  auto draw = [&dc](TSPThemeGUIControl& c) {
    const QRect painted = c.PaintedRect, thumb = c.ThumbRect;
    c.Paint(dc);
    const QRect r = c.HasPainted() ? c.PaintedRect : c.BoundsRect();
    c.PaintedRect = painted;
    c.ThumbRect = thumb;
    return r;
  };
  auto cover = [&](TSPThemeGUIControl* c) {
    if (dynamic_cast<TSPThemeGUIPanel*>(c)) return c->BoundsRect();
    auto it = covers.find(c);
    return it != covers.end() ? it->second : covers.emplace(c, draw(*c)).first->second;
  };
  for (TSPThemeGUIControl* c : cut) {
    auto* parent = dynamic_cast<TSPThemeGUIPanel*>(c->Parent);
    if (!parent) continue;
    const int16_t fitted = c->CaptionRoom;
    c->CaptionRoom = 0;
    const QRect whole = draw(*c);
    bool clear = parent->BoundsRect().contains(whole);
    const QRect apart = whole.adjusted(-kGap, 0, kGap, 0);
    for (TSPThemeGUIControl* o : parent->Children)
      if (clear && o != c) clear = !apart.intersects(cover(o));
    if (clear)
      covers[c] = whole;
    else
      c->CaptionRoom = fitted;
  }
  dc.end();
  for (size_t i = 0; i < panels.size(); ++i) panels[i]->CurrentPage = pages[i];
  body.Attached = attached;
}
}  // namespace

namespace {
// A control moved with its panel: its place, and what the editors of a
// card's data keep of it (their drawing areas).
void PlaceSubtree(TSPThemeGUIControl& c) {
  c.UpdatePosition();
  c.SPUpdate();
  if (auto* p = dynamic_cast<TSPThemeGUIPanel*>(&c))
    for (TSPThemeGUIControl* k : p->Children) PlaceSubtree(*k);
}
bool ShownPage(const TSPThemeGUIPanel& p) { return p.PageGroup > 0 && p.PageNo == p.CurrentPage; }
}  // namespace

void TCardEditorTree::Reflow() {
  if (FollowAreas.empty()) return;
  TSPThemeGUIBody& body = *Body;
  const QSize before = body.EditorSize();
  for (size_t i = 1; i < Panels.size(); ++i) Panels[i]->Height = BuiltHeights[i];
  // A page shown with pages of its own is as tall as it needs with the one it shows.
  std::function<int32_t(TSPThemeGUIPanel&)> fit = [&](TSPThemeGUIPanel& p) -> int32_t {
    const auto it = OwnHeights.find(&p);
    if (it == OwnHeights.end()) return p.Height;
    int32_t h = it->second;
    for (TSPThemeGUIControl* k : p.Children)
      if (auto* c = dynamic_cast<TSPThemeGUIPanel*>(k); c && ShownPage(*c)) h = std::max(h, c->Top - p.Top + fit(*c) + 2);
    p.Height = static_cast<int16_t>(h);
    return h;
  };
  std::vector<int32_t> deltas(FollowAreas.size(), 0);
  for (size_t a = 0; a < FollowAreas.size(); ++a)
    for (const auto& [c, top] : BuiltTops)
      if (auto* p = dynamic_cast<TSPThemeGUIPanel*>(c); p && p->PageGroup == FollowAreas[a].Group && ShownPage(*p))
        deltas[a] = top + fit(*p) - FollowAreas[a].Bottom;
  // What was built at or below an area's bottom moves with it.
  auto shiftAt = [&](int32_t y) {
    int32_t shift = 0;
    for (size_t a = 0; a < FollowAreas.size(); ++a)
      if (y >= FollowAreas[a].Bottom) shift += deltas[a];
    return shift;
  };
  for (const auto& [c, top] : BuiltTops) {
    const auto target = static_cast<int16_t>(top + shiftAt(top));
    if (c->RelTop == target) continue;
    c->RelTop = target;
    PlaceSubtree(*c);
  }
  body.Areas = BuiltAreas;
  for (TSPThemeGUIBody::TArea& r : body.Areas) {
    const int32_t bottom = r.Rect.bottom() + 1;
    r.Rect.translate(0, shiftAt(r.Rect.top()));
    for (size_t a = 0; a < FollowAreas.size(); ++a)
      if (r.Id == FollowAreas[a].Group && bottom >= FollowAreas[a].Bottom) r.Rect.setBottom(r.Rect.bottom() + deltas[a]);
  }
  int32_t total = 0;
  for (int32_t d : deltas) total += d;
  body.Height = static_cast<int16_t>(BuiltBodyHeight + total);
  body.Refresh(true, true, nullptr, false);
  if (body.EditorSize() != before && Resized) Resized();
}

void TCardEditorTree::FitCaptions() {
  FitCaptionsToNeighbours(Placed);
  WidenCaptionsThatFit(*Body, Panels, Placed);
}

namespace {

// Sizes the body to hold every panel.
void SizeEditorBody(TSPThemeGUIBody& body, const TEffectEditorLayout& layout, int16_t theme) {
  // A card whose panels reach beyond its editor size gets a body that holds
  // them, so nothing is drawn outside the host.
  int32_t width = layout.Width, height = layout.Height;
  for (size_t i = 1; i < layout.Panels.size(); ++i) {
    width = std::max(width, layout.Panels[i].Right() + 2);
    height = std::max(height, layout.Panels[i].Bottom() + 2);
  }
  body.Width = static_cast<int16_t>(width);
  body.Height = static_cast<int16_t>(height);
  body.StyleIndex = 5;
  body.ThemeIndex = theme;
  body.SPUpdate();
}

// The layout's panels with each page button's panel bound to its group and page.
std::vector<TEditorPanel> PanelsWithPages(const TEffectEditorLayout& layout) {
  // A page button binds the panel it shows to its group and page (unless
  // the layout bound it already).
  std::vector<TEditorPanel> panels = layout.Panels;
  for (const TEditorPageButton& b : layout.PageButtons)
    if (b.Panel > 0 && static_cast<size_t>(b.Panel) < panels.size() && panels[static_cast<size_t>(b.Panel)].PageGroup == 0) {
      panels[static_cast<size_t>(b.Panel)].PageGroup = b.Group;
      panels[static_cast<size_t>(b.Panel)].PageNo = b.Page;
    }
  return panels;
}

void BuildPanels(TCardEditorTree& tree, const std::vector<TEditorPanel>& panels, const TEffectEditorLayout& layout,
                 int16_t theme) {
  TSPThemeGUIBody& body = *tree.Body;
  // The panels in order; a page group starts on its lowest page.
  std::vector<int32_t> firstPage;
  for (size_t i = 1; i < panels.size(); ++i) {
    const TEditorPanel& p = panels[i];
    TSPThemeGUIPanel* parent = p.Parent >= 0 && static_cast<size_t>(p.Parent) < tree.Panels.size()
                                   ? tree.Panels[static_cast<size_t>(p.Parent)]
                                   : &body;
    auto* panel = new TSPThemeGUIPanel(parent, i == 1 ? std::string() : p.Caption);
    panel->Left = static_cast<int16_t>(p.Left);
    panel->Top = static_cast<int16_t>(p.Top);
    panel->Width = static_cast<int16_t>(p.Width);
    panel->Height = static_cast<int16_t>(p.Height);
    panel->RelLeft = static_cast<int16_t>(p.Left - parent->Left);
    panel->RelTop = static_cast<int16_t>(p.Top - parent->Top);
    panel->ThemeIndex = theme;
    panel->StyleIndex = static_cast<int16_t>(i == 1 ? 0 : p.Style >= 0 ? p.Style : 1);
    panel->ShowCaption = i != 1 && !p.Caption.empty();
    panel->PageGroup = static_cast<int16_t>(p.PageGroup);
    panel->PageNo = static_cast<int16_t>(p.PageNo);
    panel->SPUpdate();
    tree.Panels.push_back(panel);
    if (p.PageGroup > 0) {
      if (firstPage.size() <= static_cast<size_t>(p.PageGroup)) firstPage.resize(static_cast<size_t>(p.PageGroup) + 1, -1);
      int32_t& f = firstPage[static_cast<size_t>(p.PageGroup)];
      if (f < 0 || p.PageNo < f) f = p.PageNo;
    }
  }
  for (TSPThemeGUIPanel* panel : tree.Panels)
    if (panel->PageGroup > 0) panel->CurrentPage = static_cast<int16_t>(firstPage[static_cast<size_t>(panel->PageGroup)]);
  for (const TEditorArea& a : layout.Areas) body.SetArea(a.Index, a.Left, a.Top, a.Right, a.Bottom);
}

TSPThemeGUIPanel* PanelAt(TCardEditorTree& tree, int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < tree.Panels.size() ? tree.Panels[static_cast<size_t>(index)]
                                                                      : nullptr;
}

void BuildTitle(TCardEditorTree& tree, TDSPPLuginX& card, const TEffectEditorLayout& layout, int16_t theme) {
  // The title label and the menu button on the title panel.
  TSPThemeGUIPanel* title = tree.Panels[1];
  auto* label = new TSPThemeGUILabel(title);
  label->Caption = layout.Title;
  const int titleWidth = std::clamp(layout.TitleWidth > 0 ? layout.TitleWidth : 160, 8, std::max(8, title->Width - 4));
  int titleLeft = layout.TitleLeft < 0 ? title->Width - titleWidth - 2 : layout.TitleLeft;
  titleLeft = std::clamp(titleLeft, 2, std::max(2, title->Width - titleWidth - 2));
  label->RelLeft = static_cast<int16_t>(titleLeft);
  label->RelTop = static_cast<int16_t>(layout.TitleTop);
  label->Width = static_cast<int16_t>(titleWidth);
  label->Height = static_cast<int16_t>(std::max(8, title->Height - 2 * layout.TitleTop));
  label->ThemeIndex = theme;
  label->SPUpdate();

  auto* menu = new TSPThemeGUIPopupButton(title);
  menu->Caption = "Menu...";
  menu->RelTop = kMenuButtonTop;
  menu->RelLeft = static_cast<int16_t>(card.GetCategory() == kCategoryEffect ? kMenuButtonLeftEffect
                                                                              : kMenuButtonLeftOther);
  menu->Width = 52;
  menu->Height = 16;
  menu->StyleIndex = 0;
  menu->ThemeIndex = theme;
  menu->OnBuildMenu = [&card](TSPThemeGUIControl*, TMenuModel& items, bool) { card.BuildPopupMenu(items, 0); };
  menu->SPUpdate();

  // "Preset", "Auto" and "KBChn": each at the top of the control before it, just right of it
  // (a full button's width between them would put them over the title or off a narrow panel).
  TSPThemeGUIControl* previous = menu;
  for (const TEffectEditorLayout::TTitleSelector kind : layout.TitleSelectors) {
    using TKind = TEffectEditorLayout::TTitleSelector;
    if (kind == TKind::Auto && !(card.PresetCategoryFlags & kPresetCategoryMenu)) continue;
    auto* b = new TSPThemeGUIPopupButton(title);
    b->Caption = kind == TKind::Preset ? "Preset" : kind == TKind::Auto ? "Auto" : "KBChn";
    b->RelTop = previous->RelTop;
    b->RelLeft = static_cast<int16_t>(previous->RelLeft + previous->Width + 4);
    b->Width = 52;
    b->Height = 16;
    b->StyleIndex = 0;
    b->ThemeIndex = theme;
    if (kind == TKind::Preset)
      b->OnBuildMenu = [&card](TSPThemeGUIControl*, TMenuModel& items, bool) { card.BuildBankMenu(items, 0); };
    else if (kind == TKind::Auto)
      b->OnBuildMenu = [&card](TSPThemeGUIControl*, TMenuModel& items, bool) { card.BuildPresetCategoryMenu(items, 0); };
    else
      b->OnBuildMenu = [](TSPThemeGUIControl*, TMenuModel& items, bool) {
        const TKeyboardChannelLink& link = KeyboardChannelLink();
        const int32_t current = link.Get ? link.Get() : -1;
        for (int32_t channel = 0; channel < 16; ++channel) {
          TMenuModelItem& it = items.Add(std::to_string(channel + 1), [channel] {
            if (KeyboardChannelLink().Set) KeyboardChannelLink().Set(channel);
          });
          it.Checkable = true;
          it.Checked = channel == current;
          it.RadioGroup = 1;
        }
      };
    b->SPUpdate();
    previous = b;
  }

}

// The selectors, page buttons and sub-preset buttons of the layout.
void BuildMenuButtons(TCardEditorTree& tree, TDSPPLuginX& card, const TEffectEditorLayout& layout, int16_t theme) {
  TSPThemeGUIBody& body = *tree.Body;
  for (const TEditorSelector& s : layout.Selectors) {
    TSPThemeGUIPanel* panel = PanelAt(tree, s.Panel);
    if (!panel) continue;
    auto* b = new TSPThemeGUIPopupButton(panel);
    b->Caption = s.Caption;
    b->Width = 52;
    b->Height = 16;
    b->RelLeft = static_cast<int16_t>(s.Left);
    b->RelTop = static_cast<int16_t>(s.Top);
    b->ThemeIndex = theme;
    b->OnBuildMenu = [s](TSPThemeGUIControl*, TMenuModel& items, bool) {
      for (size_t i = 0; i < s.Items.size(); ++i) {
        const int32_t tag = i < s.Tags.size() ? s.Tags[i] : static_cast<int32_t>(i);
        std::function<void()> run;
        if (s.OnChoose) run = [f = s.OnChoose, tag] { f(tag); };
        items.Add(s.Items[i], std::move(run));
      }
      if (s.BuildMenu)
        for (TMenuModelItem& item : s.BuildMenu().Items) items.Items.push_back(std::move(item));
    };
    b->SPUpdate();
  }
  // A page button sits beside the pages of its group (body pixels in the layout).
  for (const TEditorPageButton& p : layout.PageButtons) {
    TSPThemeGUIPanel* target = PanelAt(tree, p.Panel);
    if (!target || p.Panel == 0) continue;
    auto* panel = static_cast<TSPThemeGUIPanel*>(target->Parent ? target->Parent : &body);
    auto* b = new TSPThemeGUINotebookButton(panel);
    b->Caption = p.Caption;
    b->Width = 58;
    b->Height = 16;
    b->PageGroup = static_cast<int16_t>(p.Group);
    b->PageNo = static_cast<int16_t>(p.Page);
    b->CurrentPage = target->CurrentPage;
    b->AreaId = body.FindArea(p.Group) ? p.Group : -1;
    b->RelLeft = static_cast<int16_t>(p.Left - panel->Left);
    b->RelTop = static_cast<int16_t>(p.Top - panel->Top);
    b->ThemeIndex = theme;
    b->SPUpdate();
  }
  for (const TEditorSubPresetButton& g : layout.SubPresetButtons) {
    TSPThemeGUIPanel* panel = PanelAt(tree, g.Panel);
    if (!panel) continue;
    auto* b = new TSPThemeGUISubPresetsButton(panel);
    b->Caption = g.Caption;
    b->Width = 52;
    b->Height = 16;
    b->Id = static_cast<int16_t>(g.Group);
    b->RelLeft = static_cast<int16_t>(g.Left);
    b->RelTop = static_cast<int16_t>(g.Top);
    b->ThemeIndex = theme;
    const int32_t group = g.Group;
    b->OnBuildMenu = [&card, group](TSPThemeGUIControl*, TMenuModel& items, bool) {
      AddSubPresetItems(card, group, BuildSubPresetMenu(card, group), items);
    };
    b->SPUpdate();
  }

}

void BuildCardControls(TCardEditorTree& tree, TDSPPLuginX& card, const TEffectEditorLayout& layout, int16_t theme) {
  // The card's own buttons, and the editors of the card's data (envelopes,
  // value arrays, texts, pictures, pads).
  for (const TEditorControl& k : layout.Controls) {
    TSPThemeGUIPanel* panel = PanelAt(tree, k.Panel);
    if (!panel) continue;
    if (TSPThemeGUIControl* e = MakeDataEditor(card, k, panel)) {
      e->Id = static_cast<int16_t>(k.Tag);
      e->Caption = k.Caption;
      e->RelLeft = static_cast<int16_t>(k.Left);
      e->RelTop = static_cast<int16_t>(k.Top);
      e->Width = static_cast<int16_t>(k.Width);
      e->Height = static_cast<int16_t>(k.Height);
      e->ThemeIndex = theme;
      if (k.OnChange) e->OnChange = [f = k.OnChange, tag = k.Tag](TSPThemeGUIControl*) { f(tag); };
      e->SPUpdate();
      continue;
    }
    if (k.Kind != TEditorControlKind::Button) continue;
    auto* b = new TSPThemeGUIButton(panel);
    b->Caption = k.Caption;
    b->Id = static_cast<int16_t>(k.Tag);
    b->Width = 52;
    b->Height = 16;
    b->RelLeft = static_cast<int16_t>(k.Left);
    b->RelTop = static_cast<int16_t>(k.Top);
    b->ThemeIndex = theme;
    if (k.OnClick) b->OnClick = [f = k.OnClick, tag = k.Tag](TSPThemeGUIControl*) { f(tag); };
    b->SPUpdate();
  }

}

std::vector<TSPThemeGUIControl*> PlaceParameters(TCardEditorTree& tree, TDSPPLuginX& card, int16_t theme) {
  // One control per placed parameter.
  const int32_t count = card.ParamCount();
  std::vector<TSPThemeGUIControl*> placed;
  for (int32_t i = 0; i < count && card.IsParamIndex(i); ++i) {
    const TParamDescriptor& d = card.Descriptor(i);
    TSPThemeGUIPanel* panel = PanelAt(tree, d.Page);
    if (!panel) continue;
    TSPThemeGUIControl* c = MakeControl(d, static_cast<int32_t>(tree.Panels.size()), panel);
    if (!c) continue;
    BindParameter(card, *c, i);
    c->RelLeft = static_cast<int16_t>(d.Left);
    c->RelTop = static_cast<int16_t>(d.Top);
    c->ThemeIndex = theme;
    c->Caption = d.Caption;
    c->SPUpdate();
    c->ReportChanges = true;
    if (static_cast<size_t>(i) < card.GlobalValues.size()) card.GlobalValues[static_cast<size_t>(i)].Control = c;
    placed.push_back(c);
  }
  return placed;
}

// Notes what the groups that follow their shown page are built at, then flows them once.
void FollowPageGroups(TCardEditorTree& t, const std::vector<TEditorPanel>& panels, const TEffectEditorLayout& layout) {
  TSPThemeGUIBody& body = *t.Body;
  for (size_t i = 0; i < t.Panels.size(); ++i) {
    t.BuiltHeights.push_back(t.Panels[i]->Height);
    if (i > 0 && i < panels.size() && panels[i].OwnHeight > 0) t.OwnHeights[t.Panels[i]] = panels[i].OwnHeight;
  }
  for (TSPThemeGUIControl* c : body.Children) t.BuiltTops.emplace_back(c, c->RelTop);
  for (int32_t g : layout.FollowGroups) {
    int32_t top = -1, bottom = -1;
    for (TSPThemeGUIControl* c : body.Children)
      if (auto* p = dynamic_cast<TSPThemeGUIPanel*>(c); p && p->PageGroup == g) {
        top = top < 0 ? p->Top : std::min<int32_t>(top, p->Top);
        bottom = std::max<int32_t>(bottom, p->Bottom());
      }
    if (top >= 0) t.FollowAreas.push_back({g, bottom});
  }
  std::sort(t.FollowAreas.begin(), t.FollowAreas.end(),
            [](const TCardEditorTree::TFollowArea& a, const TCardEditorTree::TFollowArea& b) { return a.Bottom < b.Bottom; });
  t.BuiltAreas = body.Areas;
  t.BuiltBodyHeight = body.Height;
  t.Reflow();
  body.OnPageShown = [&t](int, int) { t.Reflow(); };
}

}  // namespace

std::unique_ptr<TCardEditorBody> BuildCardEditor(TDSPPLuginX& card) {
  auto* source = dynamic_cast<TEffectEditorSource*>(&card);
  if (!source || !source->HasEditor) return nullptr;
  const TEffectEditorLayout layout = source->BuildEditorLayout();
  if (layout.Panels.size() < 2) return nullptr;

  card.RethemeEditor();
  const auto theme = static_cast<int16_t>(card.EditorThemeIndex);
  auto tree = std::make_unique<TCardEditorTree>(card);
  tree->Body = std::make_unique<TSPThemeGUIBody>();
  TSPThemeGUIBody& body = *tree->Body;
  SizeEditorBody(body, layout, theme);
  tree->Panels.push_back(&body);
  const std::vector<TEditorPanel> panels = PanelsWithPages(layout);
  BuildPanels(*tree, panels, layout, theme);
  BuildTitle(*tree, card, layout, theme);
  BuildMenuButtons(*tree, card, layout, theme);
  BuildCardControls(*tree, card, layout, theme);
  std::vector<TSPThemeGUIControl*> placed = PlaceParameters(*tree, card, theme);
  body.SetThemeIndex(theme);
  tree->Placed = std::move(placed);
  tree->FitCaptions();
  if (!layout.FollowGroups.empty()) FollowPageGroups(*tree, panels, layout);
  card.EditorView = tree.get();
  return tree;
}

TSPThemeGUIBody* CardEditorTree(TCardEditorBody& editor) {
  auto* tree = dynamic_cast<TCardEditorTree*>(&editor);
  return tree ? tree->Body.get() : nullptr;
}
