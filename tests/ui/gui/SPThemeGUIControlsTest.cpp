// The control tree of a card editor: redraw hand-off, capture and layers,
// page groups, the unattached body and freeing controls.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <atomic>
#include <stdexcept>
#include <limits>
#include <thread>

#include "SPThemeGUITestKit.h"
#include "base/RealTime.h"
#include "base/UiServices.h"
#include "ui/gui/GraphicsX.h"
#include "ui/gui/SPThemeGUILabels.h"

namespace {

// Pixels of a and b that differ, outside r.
int DiffersOutside(const QImage& a, const QImage& b, const QRect& r) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (!r.contains(x, y) && a.pixel(x, y) != b.pixel(x, y)) ++n;
  return n;
}

}  // namespace

// A value changed a thousand times on another thread before the GUI runs:
// one redraw of that control's area only, and posting allocates nothing.
TEST(SPThemeGUIControls, ManyChangesGiveOneRedrawOfTheControlOnly) {
  TPanelKit kit;
  auto* page = kit.AddPanel(kit.Body.get(), 0, 0, 400, 300);
  auto* knob = kit.Add<TSPThemeGUIFader>(page, 100, 100);
  kit.Add<TSPThemeGUIFader>(page, 200, 100);
  std::atomic<float> value{0.0f};
  knob->OnGetValue = [&](TSPThemeGUIControl*, float& v) { v = value.load(); };
  const QImage before = kit.Shown();
  ASSERT_TRUE(knob->HasPainted());

  uint64_t allocations = 1;
  std::thread audio([&] {
    ZARVO_REALTIME_SCOPE();
    const uint64_t start = ThreadAllocationCount();
    for (int i = 1; i <= 1000; ++i) {
      value.store(static_cast<float>(i) / 1000.0f);
      knob->PostRedraw(false);
    }
    allocations = ThreadAllocationCount() - start;
  });
  audio.join();
  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(PendingPostCount(), 1);
  EXPECT_EQ(DeliverPostsToGui(), 1);
  ASSERT_EQ(kit.RepaintedRects.size(), 1u);
  EXPECT_TRUE(kit.RepaintedRects[0].contains(knob->BoundsRect())) << "the knob's own area is shown again";
  const QImage after = kit.Shown();
  EXPECT_NE(before, after) << "the knob shows its new value";
  EXPECT_EQ(DiffersOutside(before, after, kit.RepaintedRects[0]), 0);

  knob->PostRedraw(false);
  EXPECT_EQ(PendingPostCount(), 1) << "the next change after the redraw queues again";
  DeliverPostsToGui();
}

TEST(SPThemeGUIControls, EqualValueAndEmptyRange) {
  TPanelKit kit;
  auto* knob = kit.Add<TSPThemeGUIFader>(kit.Body.get(), 10, 10);
  TValueSlot slot;
  slot.Value = 0.25f;
  slot.Bind(*knob);
  knob->ReportChanges = true;
  knob->SetValue(0.25f);
  EXPECT_TRUE(slot.Reports.empty());
  EXPECT_EQ(PendingPostCount(), 0);
  knob->SetValue(std::numeric_limits<float>::quiet_NaN());
  EXPECT_TRUE(slot.Reports.empty()) << "no NaN reaches the card";
  knob->MinValue = knob->MaxValue = 0.5f;
  EXPECT_EQ(knob->GetValuePercent(), 0.0f);
}

// Which controls take a press, and where the presses and releases go while
// one control holds the mouse.
TEST(SPThemeGUIControls, CaptureAndLayers) {
  TPanelKit kit;
  auto* page = kit.AddPanel(kit.Body.get(), 0, 0, 400, 300);
  auto* plain = kit.Add<TSPThemeGUIControl>(page, 10, 10);
  auto* label = kit.Add<TSPThemeGUILabel>(page, 60, 10, 40, 20);
  auto* knob = kit.Add<TSPThemeGUIFader>(page, 110, 10);
  auto* button = kit.Add<TSPThemeGUIButton>(page, 160, 10);
  int clicks = 0;
  button->OnClick = [&](TSPThemeGUIControl*) { ++clicks; };

  const struct {
    TSPThemeGUIControl* Target;
    bool Handled;
  } rows[] = {{plain, false}, {label, true}, {knob, true}, {button, true}};
  for (const auto& row : rows) {
    EXPECT_EQ(kit.Press(*row.Target), row.Handled) << row.Target->Layer;
    EXPECT_EQ(CapturedControl, row.Handled ? row.Target : nullptr);
    kit.Release();
    EXPECT_EQ(CapturedControl, nullptr);
  }
  EXPECT_EQ(clicks, 1) << "the release far outside the button still clicks it";

  kit.Press(*knob);
  EXPECT_TRUE(kit.Press(*button)) << "a press elsewhere is swallowed";
  EXPECT_EQ(CapturedControl, knob);
  EXPECT_FALSE(button->MouseIsDown);
  EXPECT_TRUE(kit.Release());
  EXPECT_EQ(CapturedControl, nullptr);
  EXPECT_FALSE(knob->MouseIsDown);
  EXPECT_EQ(clicks, 1);
}

// A page panel of a group paints and takes the mouse only on its page;
// SelectPage renders the group's area again, or everything without one.
TEST(SPThemeGUIControls, PageGroupsAndAreas) {
  TPanelKit kit;
  auto* holder = kit.AddPanel(kit.Body.get(), 0, 0, 400, 300);
  auto* page1 = kit.AddPanel(holder, 0, 0, 200, 150);
  auto* page2 = kit.AddPanel(holder, 0, 0, 200, 150);
  for (auto [p, no] : {std::pair{page1, 1}, std::pair{page2, 2}}) {
    p->PageGroup = 3;
    p->PageNo = static_cast<int16_t>(no);
  }
  holder->SetPageOfGroup(3, 1);
  auto* knob = kit.Add<TSPThemeGUIFader>(page2, 20, 20);
  auto* label = kit.Add<TSPThemeGUILabel>(holder, 250, 200, 100, 30);
  label->Caption = "Old";
  kit.Shown();
  EXPECT_FALSE(knob->HasPainted());
  EXPECT_FALSE(kit.Press(*knob));

  EXPECT_EQ(kit.Body->GetArea(3), RectLTRB(-1, -1, -1, -1));
  kit.Body->SetArea(3, 0, 0, 200, 150);
  label->Caption = "New";
  const QImage labelBefore = kit.Shown().copy(label->BoundsRect());
  holder->SelectPage(3, 2);
  EXPECT_TRUE(page2->IsActive());
  EXPECT_FALSE(page1->IsActive());
  EXPECT_TRUE(knob->HasPainted());
  EXPECT_EQ(kit.Repaints, 1);
  EXPECT_EQ(kit.Shown().copy(label->BoundsRect()), labelBefore) << "outside the area nothing is drawn again";
  EXPECT_TRUE(kit.Press(*knob));
  kit.Release();

  holder->SelectPage(4, 1);  // no area 4: the whole body again
  EXPECT_NE(kit.Shown().copy(label->BoundsRect()), labelBefore);
}

// While no host shows it, a body neither paints nor redraws nor takes the mouse.
TEST(SPThemeGUIControls, UnattachedBodyIsInert) {
  TPanelKit kit;
  auto* page = kit.AddPanel(kit.Body.get(), 0, 0, 400, 300);
  auto* knob = kit.Add<TSPThemeGUIFader>(page, 10, 10);
  kit.Body->Attached = false;
  kit.Shown();
  EXPECT_FALSE(knob->HasPainted());
  EXPECT_FALSE(kit.Press(*knob));
  EXPECT_EQ(CapturedControl, nullptr);
  knob->PostRedraw(false);
  DeliverPostsToGui();
  EXPECT_TRUE(kit.RepaintedRects.empty());
}

// A freed control leaves its parent, drops the capture and its waiting
// requests (the sanitizer catches a delivery to the freed control).
TEST(SPThemeGUIControls, FreedControlLeavesNoTrace) {
  TPanelKit kit;
  auto* page = kit.AddPanel(kit.Body.get(), 0, 0, 400, 300);
  auto* knob = kit.Add<TSPThemeGUIFader>(page, 10, 10);
  auto* other = kit.Add<TSPThemeGUIFader>(page, 60, 10);
  kit.Shown();
  ASSERT_TRUE(kit.Press(*knob));
  knob->PostRedraw(false);
  other->PostRedraw(false);
  delete knob;
  EXPECT_EQ(CapturedControl, nullptr);
  ASSERT_EQ(page->Children.Count(), 1);
  EXPECT_EQ(page->Children[0], other);
  EXPECT_EQ(DeliverPostsToGui(), 1);
  EXPECT_EQ(page->FindControlByParam(-1), other);
  other->PostRedraw(false);
  kit.Body.reset();  // the whole tree, with a request still waiting
  EXPECT_EQ(DeliverPostsToGui(), 0);
}

// The hint of the control under the pointer goes to the host; an empty spot clears it.
TEST(SPThemeGUIControls, HintFollowsThePointer) {
  TPanelKit kit;
  auto* page = kit.AddPanel(kit.Body.get(), 0, 0, 400, 300);
  auto* knob = kit.Add<TSPThemeGUIFader>(page, 10, 10);
  knob->OnGetHint = [](TSPThemeGUIControl*, std::string& t) { t = "Cutoff"; };
  EXPECT_TRUE(kit.Hover(20, 20));
  EXPECT_EQ(kit.Host.toolTip(), "Cutoff");
  EXPECT_FALSE(kit.Hover(300, 250));
  EXPECT_EQ(kit.Host.toolTip(), "");
  EXPECT_TRUE(kit.Hover(20, 20));
  EXPECT_FALSE(kit.Hover(21, 20, 30)) << "a move within 50 ms of the last step is not handled";
  EXPECT_EQ(kit.Host.toolTip(), "") << "and the body clears the hint";
  DeliverPostsToGui();
}

// The host hands its own mouse events over; a press nothing takes clears the capture.
TEST(SPThemeGUIControls, HostMouseEvents) {
  TPanelKit kit;
  auto* knob = kit.Add<TSPThemeGUIFader>(kit.Body.get(), 100, 100);
  TValueSlot slot;
  slot.Value = 0.5f;
  slot.Bind(*knob);
  auto event = [](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers mods = {}) {
    return QMouseEvent(type, QPointF(at), QPointF(at), button, button, mods);
  };
  const QPoint inside = knob->BoundsRect().center();
  QMouseEvent press = event(QEvent::MouseButtonPress, inside, Qt::LeftButton);
  EXPECT_TRUE(kit.Body->HostMouseDown(press));
  EXPECT_EQ(CapturedControl, knob);
  kit.Pointer.Now += 60;
  kit.Pointer.At.ry() -= 255;
  QMouseEvent move = event(QEvent::MouseMove, QPoint(0, 0), Qt::NoButton);
  kit.Body->HostMouseMove(move);
  EXPECT_EQ(slot.Value, 1.0f);
  QMouseEvent release = event(QEvent::MouseButtonRelease, QPoint(390, 290), Qt::LeftButton);
  EXPECT_TRUE(kit.Body->HostMouseUp(release));
  EXPECT_EQ(CapturedControl, nullptr);

  QMouseEvent stray = event(QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
  EXPECT_FALSE(kit.Body->HostMouseDown(stray));
  EXPECT_EQ(CapturedControl, nullptr);
  DeliverPostsToGui();
}

// "Everything changed": the body's full request rebuilds both images at the next blit.
TEST(SPThemeGUIControls, FullRedrawRebuildsAtTheNextBlit) {
  TPanelKit kit;
  auto* page = kit.AddPanel(kit.Body.get(), 0, 0, 400, 300);
  auto* label = kit.Add<TSPThemeGUILabel>(page, 10, 10, 100, 30);
  label->Caption = "Before";
  const QImage before = kit.Shown();
  label->Caption = "After";
  kit.Body->Invalidate();
  kit.Body->PostRedraw(true);
  EXPECT_EQ(DeliverPostsToGui(), 1);
  EXPECT_EQ(kit.Repaints, 1);
  EXPECT_TRUE(kit.RepaintedRects.empty());
  EXPECT_NE(kit.Shown(), before);
}

// A card handler that fails during a drag ends the gesture and is reported;
// the editor is not left dead.
TEST(SPThemeGUIControls, FailingCardHandlerEndsTheGesture) {
  TPanelKit kit;
  HeadlessUiServices ui;
  InstallUiServices(&ui);
  auto* knob = kit.Add<TSPThemeGUIFader>(kit.Body.get(), 100, 100);
  knob->OnSetValue = [](TSPThemeGUIControl*, float&) { throw std::runtime_error("card busy"); };
  const QPoint inside = knob->BoundsRect().center();
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(inside), QPointF(inside), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  ASSERT_TRUE(kit.Body->HostMouseDown(press));
  kit.Pointer.Now += 60;
  kit.Pointer.At.ry() -= 20;
  QMouseEvent move(QEvent::MouseMove, QPointF(inside), QPointF(inside), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  EXPECT_TRUE(kit.Body->HostMouseMove(move));
  EXPECT_EQ(CapturedControl, nullptr);
  EXPECT_FALSE(kit.Pointer.CursorHidden);
  EXPECT_EQ(knob->UpdateCount, 0);
  EXPECT_TRUE(knob->ReportChanges);
  ASSERT_EQ(ui.Count(HeadlessUiServices::TCallKind::Error), 1u);
  EXPECT_NE(ui.Texts(HeadlessUiServices::TCallKind::Error)[0].find("card busy"), std::string::npos);
  InstallUiServices(nullptr);
}

// A request lost to a full queue does not leave the control without redraws.
TEST(SPThemeGUIControls, DroppedRequestDoesNotBlockTheNext) {
  TPanelKit kit;
  auto* knob = kit.Add<TSPThemeGUIFader>(kit.Body.get(), 10, 10);
  kit.Shown();
  const TPostHandler filler{[](void*, const TPostBackRecord*) {}, nullptr};
  const uint64_t dropped = DroppedPostCount();
  while (DroppedPostCount() == dropped) PostToGui(filler, 0, nullptr, 0, 0);
  knob->PostRedraw(false);
  EXPECT_TRUE(knob->RedrawIdle.load());
  DeliverPostsToGui();
  knob->PostRedraw(false);
  EXPECT_EQ(PendingPostCount(), 1);
  DeliverPostsToGui();
  EXPECT_EQ(kit.RepaintedRects.size(), 1u);
}
