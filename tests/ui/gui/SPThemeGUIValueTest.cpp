// Value controls by synthetic mouse events: drags, the throttle, fine mode,
// clicks, switches, the value menu and dialog, the zoom menu, a lost release.
#include <gtest/gtest.h>

#include <QTimer>
#include <cmath>
#include <limits>

#include "SPThemeGUITestKit.h"
#include "ui/gui/QuickCtrls1.h"
#include "ui/gui/QuickPopupDlg.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct TKnobKit : TPanelKit {
  TSPThemeGUIFader* Knob;
  TValueSlot Slot;
  TKnobKit() {
    TSPThemeGUIPanel* page = AddPanel(Body.get(), 0, 0, 400, 300);
    Knob = Add<TSPThemeGUIFader>(page, 100, 100);
    Slot.Bind(*Knob);
  }
};

}  // namespace

// One processed drag step: the value after it, the minimum of one step, 255
// pixels for the range; a step that is no step drags smoothly and a range
// that is empty does nothing.
TEST(SPThemeGUIValue, DragStep) {
  const struct {
    float Min, Max, Step, Start;
    int Up;
    float Expected;
  } rows[] = {
      {0, 1, 0.01f, 0.5f, 1, 0.51f},     // the minimum of one step
      {0, 1, 0.01f, 0.5f, -1, 0.49f},    //
      {0, 1, 0.01f, 0.5f, 255, 1.0f},    // the whole range, clamped
      {0, 1, 0.01f, 0.0f, -10, 0.0f},    // clamped at the bottom
      {0, 1, 0.0f, 0.5f, 51, 0.7f},      // zero step: range / 255 per pixel
      {0, 1, kNaN, 0.5f, -51, 0.3f},     // broken step: the same
      {0.5f, 0.5f, 0.1f, 0.5f, 40, 0.5f},  // empty range: inert
      {0, 10, 2.0f, 4.0f, 1, 6.0f},      // even whole steps: the distance rounded up, the sum half to even
  };
  for (const auto& row : rows) {
    TKnobKit kit;
    kit.Knob->MinValue = row.Min;
    kit.Knob->MaxValue = row.Max;
    kit.Knob->Step = row.Step;
    kit.Slot.Value = row.Start;
    ASSERT_TRUE(kit.Press(*kit.Knob));
    EXPECT_TRUE(kit.Knob->IsUpdating());
    EXPECT_FALSE(kit.Knob->ReportChanges);
    kit.Drag(row.Up);
    EXPECT_NEAR(kit.Slot.Value, row.Expected, 1e-5f) << row.Up << " px, step " << row.Step;
    for (float r : kit.Slot.Reports) EXPECT_TRUE(std::isfinite(r));
    EXPECT_TRUE(kit.Pointer.CursorHidden);
    EXPECT_EQ(kit.Pointer.At, QPoint(500, 400)) << "the pointer goes back to the press point";
    EXPECT_FALSE(kit.Knob->ReportChanges);
    kit.Release();
    EXPECT_FALSE(kit.Pointer.CursorHidden);
    EXPECT_TRUE(kit.Knob->ReportChanges);
    EXPECT_NEAR(kit.Slot.Value, row.Expected, 1e-5f) << "a dragged release does not step";
  }
}

// Moves within 50 ms of the last processed step are ignored.
TEST(SPThemeGUIValue, Throttle) {
  TKnobKit kit;
  kit.Knob->Step = 0.01f;
  kit.Slot.Value = 0.5f;
  kit.Press(*kit.Knob);
  kit.Drag(1);
  EXPECT_NEAR(kit.Slot.Value, 0.51f, 1e-5f);
  kit.Pointer.Now += 30 - 60;  // Drag adds 60: this one comes 30 ms after
  kit.Drag(10);
  EXPECT_NEAR(kit.Slot.Value, 0.51f, 1e-5f);
  kit.Release();
}

// Shift: four of five processed steps move by exactly one step.
TEST(SPThemeGUIValue, ShiftFineTunes) {
  TKnobKit kit;
  kit.Knob->Step = 0.01f;
  kit.Slot.Value = 0.5f;
  kit.Press(*kit.Knob);
  for (int i = 0; i < 5; ++i) kit.Drag(40, Qt::ShiftModifier);
  EXPECT_NEAR(kit.Slot.Value, 0.54f, 1e-5f);
  EXPECT_EQ(kit.Slot.Reports.size(), 4u);
  kit.Release();
}

// Clicks step up with the left button and down with any other, inside the range.
TEST(SPThemeGUIValue, ClickSteps) {
  const struct {
    Qt::MouseButton Button;
    float Start, Expected;
  } rows[] = {{Qt::LeftButton, 0.5f, 0.6f},
              {Qt::RightButton, 0.5f, 0.4f},
              {Qt::MiddleButton, 0.5f, 0.4f},
              {Qt::LeftButton, 0.95f, 1.0f},
              {Qt::RightButton, 0.05f, 0.0f}};
  for (const auto& row : rows) {
    TKnobKit kit;
    kit.Slot.Value = row.Start;
    kit.Press(*kit.Knob, row.Button);
    kit.Release(399, 299, row.Button);
    EXPECT_NEAR(kit.Slot.Value, row.Expected, 1e-6f) << row.Button << " from " << row.Start;
    EXPECT_EQ(kit.Slot.Reports.size(), 1u);
    EXPECT_EQ(kit.Knob->UpdateCount, 0);
  }
}

// A switch toggles on release, also after a drag.
TEST(SPThemeGUIValue, SwitchToggles) {
  const struct {
    float Start;
    int Drag;
    float Expected;
  } rows[] = {{0.3f, 0, 1.0f}, {0.5f, 0, 0.0f}, {1.0f, 0, 0.0f}, {0.0f, -30, 1.0f}};
  for (const auto& row : rows) {
    TPanelKit kit;
    auto* sw = kit.Add<TSPThemeGUISwitch>(kit.Body.get(), 20, 20);
    TValueSlot slot;
    slot.Value = row.Start;
    slot.Bind(*sw);
    kit.Press(*sw);
    if (row.Drag) kit.Drag(row.Drag);
    kit.Release();
    EXPECT_EQ(slot.Value, row.Expected) << row.Start << " dragged " << row.Drag;
    EXPECT_FALSE(kit.Pointer.CursorHidden);
  }
}

// The host reports a release that never came: the gesture ends without a
// click, the cursor comes back and the card hears changes again.
TEST(SPThemeGUIValue, LostReleaseRestoresTheEditor) {
  TKnobKit kit;
  kit.Slot.Value = 0.5f;
  kit.Press(*kit.Knob);
  kit.Drag(10);
  ASSERT_TRUE(kit.Pointer.CursorHidden);
  ASSERT_EQ(kit.Knob->UpdateCount, 1);
  const size_t reports = kit.Slot.Reports.size();
  kit.Body->CancelMouse();
  EXPECT_FALSE(kit.Pointer.CursorHidden);
  EXPECT_EQ(kit.Knob->UpdateCount, 0);
  EXPECT_TRUE(kit.Knob->ReportChanges);
  EXPECT_EQ(CapturedControl, nullptr);
  EXPECT_FALSE(kit.Knob->MouseIsDown);
  EXPECT_EQ(kit.Slot.Reports.size(), reports) << "no click step";
  EXPECT_TRUE(kit.Press(*kit.Knob)) << "the next press starts afresh";
  kit.Release();
}

// Where the pointer cannot be put back, each step measures from where it was last seen.
TEST(SPThemeGUIValue, RefusedWarpMeasuresFromTheLastPosition) {
  TKnobKit kit;
  kit.Knob->Step = 0.01f;
  kit.Slot.Value = 0.5f;
  kit.Pointer.RefuseWarp = true;
  kit.Press(*kit.Knob);
  kit.Drag(1);
  kit.Drag(1);
  kit.Drag(1);
  EXPECT_NEAR(kit.Slot.Value, 0.53f, 1e-5f) << "three one-pixel steps, not 1 + 2 + 3";
  kit.Release();
}

// The value menu: empty texts make no item but keep their index.
TEST(SPThemeGUIValue, ValueMenu) {
  const struct {
    std::vector<std::string> Texts;
    const char* Pick;
    float Start, Expected;
    const char* Outline;
  } rows[] = {
      {{"Saw", "Square", " ", "Noise", "Sine"}, "Noise", 0.25f, 0.75f, "Saw|[x] Square|Noise|Sine|"},
      {{"Only"}, "Only", 0.6f, 0.0f, "[x] Only|"},
  };
  for (const auto& row : rows) {
    TKnobKit kit;
    kit.Knob->ClickOpensList = true;
    kit.Slot.Value = row.Start;
    kit.Knob->OnGetValueList = [&](TSPThemeGUIControl*, std::vector<std::string>& l) { l = row.Texts; };
    std::string pick = row.Pick;
    kit.OnMenu = [&](TMenuModel& m) { EXPECT_TRUE(m.Trigger({pick})); };
    EXPECT_TRUE(kit.Press(*kit.Knob));
    ASSERT_EQ(kit.MenusShown.size(), 1u);
    EXPECT_EQ(kit.MenusShown[0], row.Outline);
    EXPECT_EQ(kit.Body->PopupMenuTag, static_cast<int>(row.Texts.size()) - 1);
    EXPECT_FLOAT_EQ(kit.Slot.Value, row.Expected);
    EXPECT_EQ(CapturedControl, nullptr);
    EXPECT_FALSE(kit.Knob->MouseIsDown);
    EXPECT_TRUE(kit.Knob->ReportChanges);
  }
}

// The value dialog: "X" changes nothing, a chosen line sets its value index.
TEST(SPThemeGUIValue, ValueDialog) {
  const struct {
    int Result;
    int Row;
    float Expected;
  } rows[] = {{2, 2, 0.25f}, {1, 2, 0.75f}, {1, 0, 0.0f}};
  for (const auto& row : rows) {
    TKnobKit kit;
    kit.Knob->ClickOpensList = true;
    kit.Knob->ListInDialog = true;
    kit.Slot.Value = 0.25f;
    kit.Knob->OnGetValueList = [](TSPThemeGUIControl*, std::vector<std::string>& l) {
      l = {"A", "B", "", "D", "E"};
    };
    int selectedOnOpen = -1;
    TSPThemeGUIController::ValueDialogOpened = [&](TAForm_QuickPopup* d) {
      selectedOnOpen = d->lbItems->currentRow();
      EXPECT_EQ(d->lbItems->count(), 4);
      EXPECT_EQ(d->height(), 286);
      QTimer::singleShot(0, d, [d, &row] {
        d->lbItems->setCurrentRow(row.Row);
        d->done(row.Result);
      });
    };
    kit.Press(*kit.Knob);
    TSPThemeGUIController::ValueDialogOpened = nullptr;
    EXPECT_EQ(selectedOnOpen, 1);
    EXPECT_FLOAT_EQ(kit.Slot.Value, row.Expected) << "result " << row.Result << " row " << row.Row;
    EXPECT_EQ(CapturedControl, nullptr);
  }
}

// The zoom knob's other buttons open the zoom menu; its left button drags.
TEST(SPThemeGUIValue, ZoomMenu) {
  TPanelKit kit;
  auto* zoom = kit.Add<TSPThemeGUIEZoom>(kit.Body.get(), 20, 20);
  TValueSlot slot;
  slot.Bind(*zoom);
  float chosen = 0.0f;
  zoom->OnGetZoom = [](TSPThemeGUIControl*, float& v) { v = 120.2f; };
  zoom->OnZoomSelected = [&](TSPThemeGUIControl*, float& v) { chosen = v; };
  kit.OnMenu = [](TMenuModel& m) { EXPECT_TRUE(m.Trigger({"Sixteenth Triplet"})); };
  EXPECT_TRUE(kit.Press(*zoom, Qt::RightButton));
  ASSERT_EQ(kit.MenusShown.size(), 1u);
  EXPECT_EQ(kit.MenusShown[0],
            "Whole|Half|[x] Quarter|Eighth|Eighth Triplet|Sixteenth|Sixteenth Triplet|Thirty Second|"
            "Thirty Second Triplet|-|Whole*8|Whole*4|Whole*2|-|1000|500|250|32|16|8|4|2|1|");
  EXPECT_EQ(chosen, 20.0f);
  EXPECT_EQ(CapturedControl, nullptr);
  EXPECT_FALSE(zoom->MouseIsDown);
  kit.Release(399, 299, Qt::RightButton);
  EXPECT_TRUE(slot.Reports.empty());

  kit.Press(*zoom);
  kit.Drag(255);
  kit.Release();
  EXPECT_EQ(slot.Value, 1.0f);
  DeliverPostsToGui();
}

// Each kind and flavour takes its style from its own list of the theme, and a
// theme change reaches every control of the tree.
TEST(SPThemeGUIValue, StyleListsFollowKindAndTheme) {
  TPanelKit kit;
  auto* page = kit.AddPanel(kit.Body.get(), 0, 0, 400, 300);
  struct TRow {
    TSPThemeGUIControl* Control;
    TSPThemeControlList& (*List)(TSPTheme&);
  };
  auto fader = [&](bool valueEdit, bool bar, bool horizontal) {
    auto* f = new TSPThemeGUIFader(page);
    f->AsValueEdit = valueEdit;
    f->IsBar = bar;
    f->Horizontal = horizontal;
    return f;
  };
  auto* boxSwitch = new TSPThemeGUISwitch(page);
  boxSwitch->AsValueEdit = true;
  const TRow rows[] = {
      {fader(true, true, true), [](TSPTheme& t) -> TSPThemeControlList& { return t.ValueEdits; }},
      {fader(false, true, true), [](TSPTheme& t) -> TSPThemeControlList& { return t.HorzSliders; }},
      {fader(false, true, false), [](TSPTheme& t) -> TSPThemeControlList& { return t.VertSliders; }},
      {fader(false, false, true), [](TSPTheme& t) -> TSPThemeControlList& { return t.Knobs; }},
      {new TSPThemeGUISwitch(page), [](TSPTheme& t) -> TSPThemeControlList& { return t.Switches; }},
      {boxSwitch, [](TSPTheme& t) -> TSPThemeControlList& { return t.ValueEdits; }},
      {page, [](TSPTheme& t) -> TSPThemeControlList& { return t.Surfaces; }},
  };
  for (int theme = 0; theme < Themes->Count(); ++theme) {
    kit.Body->SetThemeIndex(static_cast<int16_t>(theme));
    for (const TRow& row : rows) {
      EXPECT_EQ(row.Control->fSPThemeControl,
                row.List(*Themes->GetAItem(theme)).GetWrapped(row.Control->StyleIndex))
          << "theme " << theme << ", layer " << row.Control->Layer;
    }
  }
  EXPECT_TRUE(boxSwitch->ShowValue);
}

// A control whose theme does not exist shows the placeholder and still works.
TEST(SPThemeGUIValue, MissingStyleShowsPlaceholder) {
  TKnobKit kit;
  kit.Knob->SetThemeIndex(99);
  ASSERT_EQ(kit.Knob->fSPThemeControl, nullptr);
  const QImage shown = kit.Shown();
  const QRect r = kit.Knob->BoundsRect();
  EXPECT_EQ(shown.pixel(r.topLeft()), qRgb(0, 0, 0));
  EXPECT_EQ(shown.pixel(r.right() - 2, r.bottom() - 2), qRgb(255, 255, 255));
  kit.Press(*kit.Knob);
  kit.Release();
  EXPECT_FLOAT_EQ(kit.Slot.Value, 0.1f);
}

// In pick mode a press picks the control for its owner instead of changing it.
TEST(SPThemeGUIValue, PickModePicksInsteadOfChanging) {
  TKnobKit kit;
  kit.Slot.Value = 0.5f;
  bool pickedWhilePicking = false;
  kit.Knob->OnChange = [&](TSPThemeGUIControl*) { pickedWhilePicking = kit.Body->Picking; };
  kit.Body->PickMode = true;
  EXPECT_TRUE(kit.Press(*kit.Knob));
  EXPECT_TRUE(pickedWhilePicking);
  EXPECT_FALSE(kit.Body->PickMode);
  EXPECT_FALSE(kit.Body->Picking);
  EXPECT_EQ(CapturedControl, nullptr);
  kit.Release();
  EXPECT_TRUE(kit.Slot.Reports.empty());
}
