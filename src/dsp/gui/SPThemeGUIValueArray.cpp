/*
 * Draws a value map as a row of bars beside a labelled scale, and lets the mouse and a popup menu
 * change it. SPUpdate turns the control's bounds into the rectangles and sizes that painting and
 * hit maths share, so it has to run before either gives useful results. Mouse presses and moves
 * end in SetBarFromPoint, which writes single bars, while most menu commands go through EditMap,
 * which brackets the change with BeginEdit and EndEdit. Paste and Open fill a separate copy first
 * and then assign it to the live map. The map is fetched through GetMap at each use and not kept,
 * because menus and dialogs can run other code in between.
 */
#include "dsp/gui/SPThemeGUIValueArray.h"

#include <QWidget>
#include <algorithm>
#include <atomic>

#include "base/NumberHelpers.h"
#include "base/UiServices.h"
#include "ui/xsMusic.h"

namespace {
const QColor kLineColour = BgrColor(0x222222);
const QColor kShadeColour = BgrColor(0x777744);
const QColor kLightText = BgrColor(0xEEEEEE);

// Two decimals, so half of a range of 5 reads "2.50". snprintf cuts the text at the buffer size
// instead of overrunning it.
std::string ScaleText(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// A fresh map of the same kind and settings, to load into aside.
std::unique_ptr<TValueMap> FreshLike(const TValueMap& map) {
  std::unique_ptr<TValueMap> fresh;
  // dynamic_cast also matches classes derived from the one tested, so the first branch that fits
  // decides the kind. A map that fits none of the three becomes a plain TValueMap.
  if (dynamic_cast<const THarmonicsValueMap*>(&map))
    fresh = std::make_unique<THarmonicsValueMap>();
  else if (dynamic_cast<const TSignedValueMap*>(&map))
    fresh = std::make_unique<TSignedValueMap>();
  else if (dynamic_cast<const TUnsignedValueMap*>(&map))
    fresh = std::make_unique<TUnsignedValueMap>();
  else
    fresh = std::make_unique<TValueMap>();
  // Loaders run as methods of the copy, so it must carry the live map's settings before they
  // start.
  fresh->AcceptSigned = map.AcceptSigned;
  fresh->AcceptRange = map.AcceptRange;
  fresh->DefaultValue = map.DefaultValue;
  fresh->DialogFilter = map.DialogFilter;
  fresh->DefaultExt = map.DefaultExt;
  fresh->Assign(&map);
  // LoadAside writes Caption and Interpolate back after a successful load, so a loader that leaves
  // them alone must find the live map's values here.
  fresh->Caption = map.Caption;
  fresh->Interpolate = map.Interpolate;
  return fresh;
}
}  // namespace

TSPThemeGUIValueArrayEditor::TSPThemeGUIValueArrayEditor(TSPThemeGUIControl* AParent) : TSPThemeGUIControl(AParent) {
  Layer = 2;
}

void TSPThemeGUIValueArrayEditor::SPUpdate() {
  TSPThemeGUIControl::SPUpdate();
  UpdatePosition();
  // The right-hand strip is reserved for the scale. With Left 0 and Width 200, the graph runs from
  // 1 to 150 and the side strip from 152 to 198.
  WholeRect = {Left, Top, Left + Width, Top + Height};
  GraphRect = {WholeRect.L + 1, WholeRect.T + 1, WholeRect.R - 50, WholeRect.B - 1};
  SideRect = {GraphRect.R + 2, WholeRect.T + 2, WholeRect.R - 2, WholeRect.B - 2};
  // Cached for the bar and column maths. Editable tests both for being above zero before they
  // serve as divisors.
  GraphHeight = static_cast<int16_t>(GraphRect.Height());
  GraphWidth = static_cast<int16_t>(GraphRect.Width());
}

void TSPThemeGUIValueArrayEditor::SetGridMode(uint8_t mode) {
  if (mode == GridMode) return;
  GridMode = mode;
  ForcePostRedraw(false);
}

// Accepts a null map and answers false. It also requires Values to hold at least Count entries,
// which is what lets callers index by column without a further check.
bool TSPThemeGUIValueArrayEditor::Editable(const TValueMap* map) const {
  // An empty map or a graph without room has no columns or rows to divide by.
  return map && map->Count > 0 && static_cast<int32_t>(map->Values.size()) >= map->Count && GraphHeight > 0 &&
         GraphWidth > 0;
}

// Centres each text across the side strip, with the first at its top edge, the second halfway down
// and the third resting on the bottom edge.
void TSPThemeGUIValueArrayEditor::PaintLabels(QPainter& dc, const std::string& top, const std::string& middle,
                                              const std::string& bottom) {
  const int cx = (SideRect.L + SideRect.R) / 2;
  const int h = TextHeight(dc);
  TextAt(dc, cx - TextWidth(dc, top) / 2, SideRect.T, top, kLineColour);
  TextAt(dc, cx - TextWidth(dc, middle) / 2, (SideRect.T + SideRect.B - h) / 2, middle, kLineColour);
  TextAt(dc, cx - TextWidth(dc, bottom) / 2, SideRect.B - h, bottom, kLineColour);
}

// Layers go down in order: background, shade, middle line, grid, bars, then the map's caption on
// top. Both exits after save() must call restore(), or the painter's state would leak into
// whatever is drawn next.
void TSPThemeGUIValueArrayEditor::Paint(QPainter& dc) {
  if (!IsActive()) return;
  PaintedRect = WholeRect.ToQRect();
  dc.save();
  dc.fillRect(WholeRect.ToQRect(), Qt::black);
  dc.fillRect(SideRect.ToQRect(), BgrColor(0x888888));
  dc.setFont(EditorFont(8));
  const std::string caption = CaptionText();
  if (!caption.empty())
    TextAt(dc, WholeRect.L - 2 - TextWidth(dc, caption), (WholeRect.T + WholeRect.B - TextHeight(dc)) / 2, caption,
           kLightText);
  const TValueMap* map = GetMap(false);
  const int m = RoundToInt(GraphRect.T + GraphHeight * 0.5);
  // Placeholder for a map that can't be drawn: no bars, and fixed labels, since there may be no
  // map to take a range from.
  if (!Editable(map)) {
    DrawShade(dc, GraphRect, kShadeColour, 1, 0.75);
    EditorLine(dc, kLineColour, GraphRect.L, m, GraphRect.R, m);
    TextAt(dc, GraphRect.L + 2, GraphRect.T + 2, "...", kLightText);
    PaintLabels(dc, "1", "0", "-1");
    dc.restore();
    return;
  }
  // A signed map still stores values from 0 to 1, with 0.5 as its zero line, so the labels run
  // from Range to -Range. An unsigned map puts zero at the bottom and half of Range in the middle.
  if (map->Signed) {
    DrawShade(dc, {GraphRect.L, GraphRect.T, GraphRect.R, GraphRect.T + GraphHeight / 2}, kShadeColour, 1, 0.75);
    DrawShade(dc, {GraphRect.L, GraphRect.T + GraphHeight / 2, GraphRect.R, GraphRect.B}, kShadeColour, 0, 0.75);
    PaintLabels(dc, std::to_string(map->Range), "0", std::to_string(-map->Range));
  } else {
    DrawShade(dc, GraphRect, kShadeColour, 1, 0.75);
    PaintLabels(dc, std::to_string(map->Range), ScaleText(map->Range * 0.5), "0");
  }
  EditorLine(dc, kLineColour, GraphRect.L, m, GraphRect.R, m);
  const int count = map->Count;
  // Each position is worked out from i itself, so rounding errors don't add up across the graph.
  // With a width of 300 and 128 values, columns 1, 2 and 64 start 2, 5 and 150 pixels in.
  auto column = [&](int i) { return RoundToInt(GraphRect.L + static_cast<double>(GraphWidth) * i / count); };
  auto gridLine = [&](int x) { EditorLine(dc, kLineColour, x, GraphRect.B - 1, x, GraphRect.T); };
  for (int i = 0; i < count; ++i) {
    // Mode 1 marks each twelfth column with a double line and the sixth after it with a single
    // one. Other modes mark each sixteenth, doubled at 64.
    if (GridMode == 1) {
      if (i % 12 == 0) {
        gridLine(column(i));
        gridLine(column(i) + 1);
      } else if (i % 12 == 6) {
        gridLine(column(i) + 1);
      }
    } else if (i % 16 == 0) {
      gridLine(column(i));
      if (i == 64) gridLine(column(i) + 1);
    }
  }
  // Leaves about two pixels between bars but never drops below one. At width 640 with 128 values
  // this is 5 - 2 = 3; at width 300 it is 2 - 2 = 0, raised to 1.
  const int w = std::max(1, RoundToInt(static_cast<double>(GraphWidth) / count) - 2);
  for (int i = 0; i < count; ++i) {
    const QColor colour = map->IsStepIndex(i) ? QColor(Qt::white) : BgrColor(0xAAAAAA);
    const double v = map->Values[static_cast<size_t>(i)];
    if (!map->Signed) {
      const int x = column(i) + 1;
      EditorLine(dc, colour, x, GraphRect.B - 1, x, RoundToInt(GraphRect.B - GraphHeight * v) - 1, w);
    } else {
      const int x = column(i);
      // Signed bars grow from the middle line. A value of 0.75 gives (0.5 - 0.75) * 2 = -0.5, so
      // the bar climbs half of the upper part; 0.25 drops by half of the lower part.
      const int to = v > 0.5 ? RoundToInt(m + (0.5 - v) * 2 * (m - WholeRect.T)) - 1
                             : RoundToInt(m - (v - 0.5) * 2 * (GraphRect.B - m)) - 1;
      EditorLine(dc, colour, x, m, x, to, w);
    }
  }
  if (!map->Caption.empty()) {
    TextAt(dc, GraphRect.L + 2, GraphRect.T + 2, map->Caption, Qt::black);
    TextAt(dc, GraphRect.L + 2, GraphRect.B - 2 - TextHeight(dc), map->Caption, Qt::black);
  }
  dc.restore();
}

// Runs a change between BeginEdit and EndEdit, and closes the bracket before passing on an
// exception. DoChange and the redraw come after EndEdit, so they run outside the bracket and are
// skipped if the change throws.
template <class F>
void TSPThemeGUIValueArrayEditor::EditMap(F&& edit, bool report) {
  TValueMap* map = GetMap(true);
  if (!map) return;
  BeginEdit();
  try {
    edit(*map);
  } catch (...) {
    EndEdit();
    throw;
  }
  EndEdit();
  if (report) DoChange();
  ForcePostRedraw(false);
}

void TSPThemeGUIValueArrayEditor::SetBarFromPoint(int x, int y) {
  TValueMap* map = GetMap(true);
  if (!Editable(map)) return;
  // Picks the column whose start is nearest to x. With 128 values over 640 pixels, an offset of 7
  // gives 1.4 and so bar 1, while 8 gives 1.6 and bar 2. Results outside 0 to Count - 1 are
  // dropped.
  const int index = RoundToInt(static_cast<double>(map->Count) * (x - GraphRect.L) / (GraphRect.R - GraphRect.L));
  if (index < 0 || index >= map->Count) return;
  // Clamping lets a drag run past the top or bottom and still set 1 or 0. In a graph 100 high, a
  // point 25 below the top stores 0.75.
  const int dy = std::clamp(y - GraphRect.T, 0, static_cast<int>(GraphHeight));
  const float value = static_cast<float>(static_cast<double>(GraphHeight - dy) / GraphHeight);
  // A bar is one value the voices read whole: stored at once, as a knob's turn
  // shows, so a drag never holds the lock their blocks need.
  std::atomic_ref<float>(map->Values[static_cast<size_t>(index)]).store(value, std::memory_order_relaxed);
  DoChange();
  PostRedraw(false);
}

void TSPThemeGUIValueArrayEditor::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y,
                                            bool& handled) {
  if (!IsActive()) return;
  // Another button pressed during a capture is swallowed, so it can't restart the drag or open the
  // menu.
  if (CapturedControl == this) {
    handled = true;
    return;
  }
  if (!HitTest(x, y)) return;
  CapturedControl = this;
  handled = true;
  DownX = static_cast<int16_t>(x);
  DownY = static_cast<int16_t>(y);
  MouseIsDown = true;
  Dragged = false;
  if (button == Qt::RightButton) {
    TSPThemeGUIBody* body = Body();
    if (GetMap(true) && body) {
      // The popup can lead to this editor being destroyed. The weak pointer is a local, so it can
      // still be tested when the members can't be touched.
      std::weak_ptr<int> alive = Life_;
      BuildMenu();
      body->PopupMenuAt(body->ClientToScreen(QPoint(x, y)));
      if (alive.expired()) return;
    }
    // The menu is finished, so the capture and press state are undone here instead of waiting for
    // a release.
    if (CapturedControl == this) CapturedControl = nullptr;
    MouseIsDown = false;
    Dragged = false;
    return;
  }
  DragRefX = static_cast<int16_t>(x);
  DragRefY = static_cast<int16_t>(y);
  // The graph was painted as a placeholder if GetMap(false) had no map. When GetMap(true) now
  // supplies one, a redraw shows it. No bar is written yet: that waits for a move or the release.
  if (!GetMap(false) && GetMap(true)) ForcePostRedraw(false);
}

void TSPThemeGUIValueArrayEditor::MouseMove(Qt::KeyboardModifiers, int x, int y, bool& handled) {
  if (!IsActive() || !MouseIsDown) return;
  handled = true;
  Dragged = true;
  const int lx = DragRefX, ly = DragRefY;
  // Moves can skip pixels, so the gap is filled along a straight line from the last point. From
  // (10, 20) to (14, 40), pixel 12 gets y = 20 + 20 * 2 / 4 = 30. Both branches need a gap of at
  // least two pixels, which keeps the divisor above zero.
  if (x > lx + 1) {
    for (int px = lx; px <= x; ++px)
      SetBarFromPoint(px, RoundToInt(ly + static_cast<double>(y - ly) * (px - lx) / (x - lx)));
  } else if (x < lx - 1) {
    for (int px = x; px <= lx; ++px)
      SetBarFromPoint(px, RoundToInt(ly + (y - ly) * (1.0 - static_cast<double>(px - x) / (lx - x))));
  } else {
    SetBarFromPoint(x, y);
  }
  DragRefX = static_cast<int16_t>(x);
  DragRefY = static_cast<int16_t>(y);
}

void TSPThemeGUIValueArrayEditor::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y,
                                          bool& handled) {
  if (!IsActive()) return;
  if (CapturedControl == this) CapturedControl = nullptr;
  handled = true;
  // A left click without movement sets its bar here. After a drag the moves have already written
  // the bars, so nothing is added.
  if (MouseIsDown && button == Qt::LeftButton && !Dragged) SetBarFromPoint(x, y);
  MouseIsDown = false;
  Dragged = false;
  if (TSPThemeGUIBody* body = Body())
    if (QWidget* host = body->HostWindow) host->unsetCursor();
}

// The loader works on a copy, so a failed or half-finished load leaves the live map as it was.
// BeginEdit comes only after the loader returns, so the edit bracket isn't held open while a
// dialog waits.
void TSPThemeGUIValueArrayEditor::LoadAside(const std::function<bool(TValueMap& fresh)>& load) {
  TValueMap* map = GetMap(true);
  if (!map) return;
  std::unique_ptr<TValueMap> fresh = FreshLike(*map);
  const bool loaded = load(*fresh);
  // The dialog may have run the event loop: ask again for the map.
  map = GetMap(true);
  if (loaded && map) {
    BeginEdit();
    map->Assign(fresh.get());
    map->Caption = fresh->Caption;
    map->Interpolate = fresh->Interpolate;
    EndEdit();
  }
  DoChange();
  ForcePostRedraw(false);
}

// Check marks and enabled states are taken from the map as it is now, so the menu must be rebuilt
// before each popup, as MouseDown does.
void TSPThemeGUIValueArrayEditor::BuildMenu() {
  TSPThemeGUIBody* body = Body();
  if (!body) return;
  TMenuModel& menu = body->NewPopupMenu();
  TValueMap* map = GetMap(true);
  if (!map) return;
  std::weak_ptr<int> alive = Life_;
  // Every handler runs later, from the menu: it checks that the editor lives.
  auto edit = [this, alive](std::function<void(TValueMap&)> f) {
    return [this, alive, f]() {
      if (alive.expired()) return;
      EditMap(f);
    };
  };
  menu.AddCheck("Signed", map->Signed != 0, edit([](TValueMap& v) { v.Signed = v.Signed ? 0 : 1; })).Enabled =
      map->AcceptSigned != 0;
  menu.AddCheck("Interpolated", map->Interpolate != 0,
                edit([](TValueMap& v) { v.Interpolate = v.Interpolate ? 0 : 1; }));
  TMenuModel range;
  // Without AcceptRange the submenu stays empty and its entry is disabled.
  if (map->AcceptRange)
    for (int n = 1; n <= 12; ++n)
      range.AddCheck(std::to_string(n), map->Range == n, edit([n](TValueMap& v) { v.Range = n; }), 1);
  menu.AddSub("Interpret Range", std::move(range), map->AcceptRange != 0);
  if (dynamic_cast<THarmonicsValueMap*>(map)) {
    // One builder serves several int32_t fields through a member pointer. Each handler keeps its
    // own copy of the tag and member pointer, since items is gone once radio returns.
    auto radio = [&](std::vector<std::pair<std::string, int>> items, int32_t current, int32_t TValueMap::*field) {
      TMenuModel sub;
      for (auto& [caption, tag] : items) {
        const int t = tag;
        sub.AddCheck(caption, current == t, edit([t, field](TValueMap& v) { v.*field = t; }), 1);
      }
      return sub;
    };
    // The tag is the number stored in Step, so "Every 5" stores 5.
    std::vector<std::pair<std::string, int>> use = {{"All Points", 0}, {"Odd", 1}, {"Even", 2}};
    for (int n = 3; n <= 12; ++n) use.push_back({"Every " + std::to_string(n), n});
    menu.AddSub("Use", radio(use, map->Step, &TValueMap::Step));
    menu.AddSub("Func", radio({{"None", 0}, {"Abs(x)*x", 1}, {"Sin(x*PI*2)", 2}, {"Sin(x)", 3}, {"x*x", 4},
                               {"x*x*x", 5}, {"x*x*x*x", 6}},
                              map->HarmonicFunc, &TValueMap::HarmonicFunc));
    menu.AddSub("Mode", radio({{"Octaves (0-12)", 0}, {"0-3", 1}, {"0-5", 2}, {"0-7", 3}, {"0-10", 4}, {"0-3-5", 5},
                               {"0-3-7", 6}, {"0-3-7-10", 7}},
                              map->HarmonicMode, &TValueMap::HarmonicMode));
    menu.AddSub("Scale High", radio({{"No Scale", 0}, {"Medium", 1}, {"Full Linear", 2}}, map->HarmonicScaleHigh,
                                    &TValueMap::HarmonicScaleHigh));
  }
  TMenuModel split;
  // Same idea as radio, for uint8_t fields with values 0 to 127. Only the key menus add note names
  // to the numbers.
  auto byteMenu = [&](bool notes, uint8_t current, uint8_t TValueMap::*field) {
    TMenuModel sub;
    for (int n = 0; n < 128; ++n) {
      const std::string caption = notes ? NoteNumberToName(n) + " - " + std::to_string(n) : std::to_string(n);
      const auto b = static_cast<uint8_t>(n);
      sub.AddCheck(caption, current == b, edit([b, field](TValueMap& v) { v.*field = b; }), 1);
    }
    return sub;
  };
  split.AddSub("Key Min", byteMenu(true, map->KeyMin, &TValueMap::KeyMin));
  split.AddSub("Key Max", byteMenu(true, map->KeyMax, &TValueMap::KeyMax));
  split.AddSub("Vel Min", byteMenu(false, map->VelMin, &TValueMap::VelMin));
  split.AddSub("Vel Max", byteMenu(false, map->VelMax, &TValueMap::VelMax));
  menu.AddSub("Split", std::move(split));
  menu.Add("Reset", edit([](TValueMap& v) { v.Clear(); }));
  // Smooth and Rough share one method and differ only in its first argument.
  menu.Add("Smooth", edit([](TValueMap& v) { v.Smooth(0, 1); }));
  menu.Add("Rough", edit([](TValueMap& v) { v.Smooth(1, 1); }));
  TMenuModel compose;
  const char* shapes[] = {"Sin",
                          "Sin 0.5",
                          "Sin 0.25",
                          "Sin 2",
                          "Linear Up",
                          "Linear Down",
                          "Negative Curve Up",
                          "Negative Curve Down",
                          "Negative Curve Up 2",
                          "Negative Curve Down 2",
                          "Positive Curve Up",
                          "Positive Curve Down",
                          "Positive Curve Up 2",
                          "Positive Curve Down 2",
                          "Random",
                          "Random Linear",
                          "Random Cubic",
                          "Alternating A",
                          "Alternating B"};
  // The position in shapes is the number passed to ApplyShape, so "Linear Up" sends 4. Reordering
  // the names would change what each entry does, and the limit of 19 must match the list's length.
  for (int i = 0; i < 19; ++i) compose.Add(shapes[i], edit([i](TValueMap& v) { v.ApplyShape(i); }));
  menu.AddSub("Compose", std::move(compose));
  menu.Add("Caption", [this, alive]() {
    if (alive.expired()) return;
    TValueMap* m = GetMap(true);
    if (!m) return;
    std::string text = m->Caption;
    const bool ok = Ui().InputQuery("Enter caption...", "New caption", text);
    // The editor or its map may have changed while the dialog was open, so both are checked again.
    // The edit bracket opens only after the user has finished typing.
    if (alive.expired()) return;
    m = GetMap(true);
    if (!m) return;
    if (ok) {
      BeginEdit();
      try {
        m->SetCaption(text);
      } catch (...) {
      }
      EndEdit();
    }
    DoChange();
    ForcePostRedraw(false);
  });
  menu.AddSeparator();
  menu.Add("Copy", [this, alive]() {
    if (alive.expired()) return;
    if (TValueMap* m = GetMap(true)) m->CopyToClipboard();
  });
  menu.Add("Paste", [this, alive]() {
        if (alive.expired()) return;
        // Enabled reflects the clipboard when the menu was built. By the time the entry is chosen
        // it may differ, so the result of PasteFromClipboard decides whether the live map changes.
        LoadAside([](TValueMap& fresh) { return fresh.PasteFromClipboard(); });
      }).Enabled = TValueMap::HasClipboard();
  menu.Add("Open", [this, alive]() {
    if (alive.expired()) return;
    LoadAside([](TValueMap& fresh) { return fresh.OpenDialog(nullptr); });
  });
  menu.Add("Save", [this, alive]() {
    if (alive.expired()) return;
    TValueMap* m = GetMap(true);
    if (!m) return;
    m->SaveDialog(nullptr);
    // The dialog may outlast the editor, so this check must come before the redraw touches it.
    if (alive.expired()) return;
    ForcePostRedraw(false);
  });
  // Captures nothing, so it needs no check that the editor still lives.
  menu.Add("Whats This?", []() {
    ShowInfoMessage(
        "Value array editor. Used for harmonics tables, maps and other standard value maps.\n"
        "See the help file for more details on the section you are working with.");
  });
}
