// The design's front panel drawn offscreen: every kind of control in two
// built-in skins and an own skin (screenshots at 1x and 2x), nested panels,
// snapping, and a value change that touches only its control's rectangle.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <memory>

#include "base/MenuModel.h"
#include "base/UiServices.h"
#include "designer/CardSums.h"
#include "designer/CustomProcessor.h"
#include "designer/DesignMaster.h"
#include "designer/SPSwitches.h"
#include "designer/SPVUMeter.h"
#include "designer/gui/DesignPanel.h"
#include "designer/gui/PanelImage.h"
#include "designer/modules/DesignerModules.h"
#include "designer/support/RecordingHost.h"
#include "engine/AudioLock.h"
#include "ui/SkinBuiltInThemes.h"
#include "ui/gui/PictureDecoderQt.h"

using namespace designer_test;

namespace {

// The master is declared last and so destroyed first, while the host and the rate context it was
// given still exist.
struct TPanelRig {
  TDSPRateContext Context;
  TRecordingHost Host;
  std::unique_ptr<TSPMaster> Master;

  // The shared parts are set up before the master is built: locks, posts to the GUI, picture
  // decoder, themes and module types. The host gets its context first too, so the master never
  // sees a host without one.
  TPanelRig() {
    InitAudioLocks();
    InitPostToGui();
    InstallQtPictureDecoder();
    InitSPThemeUnit();
    RegisterDesignerModules();
    UpdateRateContext(Context, 44100, 44);
    Host.Context = &Context;
    Master = std::make_unique<TSPMaster>(&Host);
  }
  TSPList& List() { return *Master->List(); }
  template <class T>
  T* Add(TSPList& l, int32_t code, int x, int y) {
    // T must be the class made for the code, as the cast below gives null for any other. The place
    // is written once more after creation, so it is exact whatever the list chose for a new
    // processor.
    TProcessorInfo info;
    info.TypeCode = code;
    info.New = true;
    info.PanelX = x;
    info.PanelY = y;
    l.CreateProcessor(info);
    auto* p = dynamic_cast<T*>(info.Processor);
    p->PanelX = x;
    p->PanelY = y;
    return p;
  }
  // One of every kind, spread over the panel.
  void AddEveryKind() {
    List().PanelWidth = 560;
    List().PanelHeight = 260;
    // The knob comes first and covers the point 20, 20. Other tests find it there or as the first
    // fader in the list, so moving it or adding one before it breaks them.
    auto* knob = Add<TSPFader>(List(), mcFader, 10, 10);
    knob->MakeKnob();
    knob->Values = {0.3f};
    auto* slider = Add<TSPFader>(List(), mcFader, 90, 10);
    slider->MakeSlider();
    slider->Values = {0.7f};
    auto* sw = Add<TSPSwitch>(List(), mcSwitch, 160, 10);
    sw->Horizontal = true;
    Add<TSPMultiSwitch>(List(), mcMultiSwitch, 240, 10);
    auto* label = Add<TSPLabel>(List(), mcLabel, 330, 10);
    label->Caption = "Front";
    Add<TSPOutline>(List(), mcOutline, 330, 60);
    Add<TSPShape>(List(), mcShape, 380, 60);
    Add<TSPPicture>(List(), mcPicture, 420, 100);
    auto* meter = Add<TSPVUMeter>(List(), mcVUMeter, 10, 120);
    meter->Shown = 0.6;
    Master->Recompile();
  }
};

// The pictures are there to be looked at; the test checks that they could be written, not what
// they show.
void Save(const QImage& image, const QString& name) {
  const QString dir = QString(ZARVO_TEST_OUTPUT) + "/designer-panels";
  QDir().mkpath(dir);
  EXPECT_TRUE(image.save(dir + "/" + name)) << name.toStdString();
}

// Counts the pixels that differ, leaving out those inside the rectangle. An empty QRect contains
// no point, so passing one compares the whole picture. The loops run over a, so b must be at least
// as large.
int DifferingPixels(const QImage& a, const QImage& b, const QRect& outside) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (!outside.contains(x, y) && a.pixel(x, y) != b.pixel(x, y)) ++n;
  return n;
}

TEST(DesignPanel, EveryKindDrawsInTwoSystemSkinsAndAnOwnSkinAtOneAndTwoTimes) {
  TPanelRig rig;
  rig.AddEveryKind();
  QImage first;
  // 0 and 3 are built-in skins, while -1 stands for an own skin. Skin 0 has to come first, since
  // its picture is what the others are compared with.
  for (int skin : {0, 3, -1}) {
    if (skin >= 0) {
      rig.List().SetSkinIndex(skin);
    } else {
      // The own skin starts as a copy of a built-in one under another name, and the list takes
      // over ownership of it.
      auto own = std::make_unique<TSPTheme>();
      own->Assign(*Themes->GetAItem(1));
      own->SetName("Own");
      rig.List().SetOwnSkin(std::move(own));
      ASSERT_TRUE(rig.List().UsesOwnSkin());
    }
    TDesignPanel panel(rig.List());
    const QImage image = PanelCacheOf(rig.List()).Image;
    ASSERT_EQ(image.size(), QSize(560, 260));
    // Every control was drawn somewhere.
    rig.List().ForEachProcessor([&](TSPBase* p) {
      // The list may also hold processors without a face on the panel; those have no drawn
      // rectangle and are passed over.
      if (auto* c = dynamic_cast<TSPGuiControl*>(p)) {
        EXPECT_FALSE(c->DrawnRect.IsUnset()) << c->Caption;
      }
    });
    if (skin == 0) first = image;
    else EXPECT_GT(DifferingPixels(first, image, QRect()), 1000) << "skin " << skin;
    for (qreal ratio : {1.0, 2.0}) {
      // At ratio 2 the picture has twice as many pixels each way. Setting the same ratio on it
      // keeps the drawing in panel units, so the panel fills it instead of a quarter.
      QImage shot(panel.size() * ratio, QImage::Format_ARGB32_Premultiplied);
      shot.setDevicePixelRatio(ratio);
      panel.render(&shot);
      Save(shot, QString("panel-skin%1-%2x.png").arg(skin).arg(ratio));
    }
  }
}

TEST(DesignPanel, AValueChangeTouchesOnlyItsControlsRectangle) {
  TPanelRig rig;
  rig.AddEveryKind();
  TDesignPanel panel(rig.List());
  // A deep copy, so that redrawing into the cache later can't touch the picture taken before.
  const QImage before = PanelCacheOf(rig.List()).Image.copy();
  TSPFader* knob = nullptr;
  rig.List().ForEachProcessor([&](TSPBase* p) {
    if (auto* f = dynamic_cast<TSPFader*>(p); f && !knob) knob = f;
  });
  ASSERT_NE(knob, nullptr);
  knob->SetNormalizedValue(-1, 0.9f);
  // The redraw is posted to the GUI thread, and no event loop is running here, so it has to be
  // delivered by hand before the cache is read.
  DeliverPostsToGui();
  const QImage after = PanelCacheOf(rig.List()).Image;
  const QRect touched = panel.LastRedrawn;
  ASSERT_FALSE(touched.isEmpty());
  // The two checks belong together: nothing changed outside the redrawn rectangle, and something
  // did change. Without the second, a redraw that drew nothing would pass.
  EXPECT_EQ(DifferingPixels(before, after, touched), 0);
  EXPECT_GT(DifferingPixels(before, after, QRect()), 0);
}

TEST(DesignPanel, NestedListsFrameOnlyWithCaptionAndNoneWhenEmpty) {
  TPanelRig rig;
  TSPList& top = rig.List();
  top.PanelWidth = 300;
  top.PanelHeight = 200;
  auto* inner = rig.Add<TSignalProcessorContainer>(top, mcCustomProcessor, 0, 0);
  TSPList& nested = *inner->InnerList;
  inner->Caption = "Inner";
  nested.PanelLeft = 40;
  nested.PanelTop = 40;
  nested.PanelWidth = 120;
  nested.PanelHeight = 80;
  nested.FrameOnly = true;
  nested.ShowCaption = true;
  // No visible control: nothing drawn, not even the frame.
  const QImage empty = PanelCacheOf(top).Image.copy();
  auto* f = rig.Add<TSPFader>(nested, mcFader, 10, 20);
  f->MakeKnob();
  // Asks for the panel to be drawn anew before its cached picture is read again, now that the
  // nested list has a control.
  top.Modified(false, true);
  const QImage drawn = PanelCacheOf(top).Image.copy();
  EXPECT_GT(DifferingPixels(empty, drawn, QRect()), 0);
  EXPECT_EQ(DifferingPixels(empty, drawn, QRect(40, 40, 120, 80)), 0);  // only inside the nested area
  int ox = 0, oy = 0;
  // The offset is added to what the variables hold, so they start at 0 to give the nested area's
  // own place, 40, 40.
  nested.AddPanelOffset(ox, oy);
  EXPECT_EQ(QPoint(ox, oy), QPoint(40, 40));
  EXPECT_FALSE(nested.HasOwnPanel());
  // A nested list out of the parent panel gets no panel of its own inside it and keeps its own cache.
  inner->InParentPanel = false;
  EXPECT_TRUE(nested.HasOwnPanel());
  top.Modified(false, true);
  // With the nested list out of the parent panel, the parent must look exactly as it did when that
  // list was empty.
  EXPECT_EQ(DifferingPixels(empty, PanelCacheOf(top).Image, QRect()), 0);
  EXPECT_NE(&PanelCacheOf(nested), &PanelCacheOf(top));
}

// A nested list shown in its parent's panel gets a child panel at its place
// that shows the parent's pixels there and follows value changes; a list out
// of the parent panel or without a visible control gets none.
TEST(DesignPanel, AttachingAPanelMakesChildPanelsForNestedListsInTheParent) {
  TPanelRig rig;
  TSPList& top = rig.List();
  top.PanelWidth = 300;
  top.PanelHeight = 200;
  auto* shown = rig.Add<TSignalProcessorContainer>(top, mcCustomProcessor, 0, 0);
  auto* apart = rig.Add<TSignalProcessorContainer>(top, mcCustomProcessor, 0, 0);
  auto* blank = rig.Add<TSignalProcessorContainer>(top, mcCustomProcessor, 0, 0);
  // Each of the two lists that get no panel fails on one condition alone: this one has a visible
  // knob but is out of the parent panel, the blank one is in it but has no control.
  apart->InParentPanel = false;
  TSPList& nested = *shown->InnerList;
  nested.PanelLeft = 40;
  nested.PanelTop = 48;
  nested.PanelWidth = 120;
  nested.PanelHeight = 80;
  auto* knob = rig.Add<TSPFader>(nested, mcFader, 10, 10);
  knob->MakeKnob();
  knob->Values = {0.2f};
  rig.Add<TSPFader>(*apart->InnerList, mcFader, 10, 10)->MakeKnob();
  (void)blank;
  rig.Master->Recompile();

  TDesignPanel panel(top);
  panel.Locked = false;
  top.AttachPanel(&panel, true);
  // Direct children are enough here, as the nested list itself holds no further list.
  const auto children = panel.findChildren<TDesignPanel*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_EQ(children.size(), 1);
  TDesignPanel* child = children.front();
  EXPECT_EQ(&child->List(), &nested);
  EXPECT_EQ(child->geometry(), QRect(40, 48, 120, 80));
  // The child takes over the unlocked state that was set on the parent before attaching.
  EXPECT_FALSE(child->Locked);
  EXPECT_TRUE(apart->InnerList->Panels.empty());
  EXPECT_TRUE(blank->InnerList->Panels.empty());
  EXPECT_EQ(nested.Panels, std::vector<TPanelView*>{child});

  // The child shows exactly the parent's pixels at its place, before and after a value change.
  auto same = [&] {
    // Both grabs are brought to one pixel format, as the comparison is pixel by pixel, and the
    // parent's is cut to the child's place.
    const QImage whole = panel.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage part = child->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    return DifferingPixels(whole.copy(child->geometry()), part, QRect()) == 0;
  };
  EXPECT_TRUE(same());
  const QImage before = child->grab().toImage();
  knob->SetValue(-1, 0.9);
  // Redraws at once on each attached panel, so no posted message has to be delivered before the
  // checks.
  knob->RedrawOnPanels(false);
  // Each panel records the redrawn area in its own coordinates. The child sits at 40, 48, so a
  // parent x of 50 is 10 in the child.
  EXPECT_EQ(child->LastRedrawn, panel.LastRedrawn.translated(-40, -48));
  EXPECT_TRUE(QRect(0, 0, 120, 80).intersects(child->LastRedrawn));
  EXPECT_NE(child->grab().toImage(), before);
  EXPECT_TRUE(same());

  // The nested list goes with its processor: its child panel lets go.
  top.DeleteProcessor(shown->Id, true);
  // Qt runs a deferred delete from the event loop, which isn't running here, so these events are
  // sent by hand before the children are counted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(panel.findChildren<TDesignPanel*>().isEmpty());
}

TEST(DesignPanel, SnapsToTheGrid) {
  TPanelRig rig;
  TSPList& l = rig.List();
  l.PanelLeft = 3;
  l.PanelTop = 16;
  l.PanelWidth = 500;
  l.PanelHeight = 250;
  // Values go up to the next multiple of 8, not to the nearest: 3 becomes 8, 500 becomes 504 and
  // 250 becomes 256, although 248 would be nearer. 16 is a multiple already and stays.
  l.SnapAllToGrid(8);
  EXPECT_EQ(l.PanelLeft, 8);
  EXPECT_EQ(l.PanelTop, 16);
  EXPECT_EQ(l.PanelWidth, 504);
  EXPECT_EQ(l.PanelHeight, 256);
}

// The limit holds for the drawn picture alone. The stored width must survive, or just showing a
// design would change it.
TEST(DesignPanel, AHugeStoredSizeIsDrawnCappedAndKept) {
  TPanelRig rig;
  rig.List().PanelWidth = 2000000000;
  rig.List().PanelHeight = 40;
  const QImage& image = PanelCacheOf(rig.List()).Image;
  EXPECT_EQ(image.width(), kMaxPanelImageSide);
  EXPECT_EQ(rig.List().PanelWidth, 2000000000);
}

TEST(DesignPanel, AnEmptyPictureShowsTheHatchAndAPictureTakesItsSize) {
  TPanelRig rig;
  rig.List().PanelWidth = 400;
  rig.List().PanelHeight = 200;
  auto* p = rig.Add<TSPPicture>(rig.List(), mcPicture, 0, 0);
  QImage probe = PanelCacheOf(rig.List()).Image;
  EXPECT_EQ(probe.pixelColor(1, 1), QColor(Qt::black));  // the caption strip
  QImage pic(200, 50, QImage::Format_RGB32);
  pic.fill(Qt::red);
  // A real PNG is made in memory, so the picture goes through the decoder as a loaded file would.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  pic.save(&buffer, "PNG");
  p->SetPicture(TPictureData{std::vector<uint8_t>(bytes.begin(), bytes.end())}, "red.png");
  rig.List().Modified(false, true);
  probe = PanelCacheOf(rig.List()).Image;
  EXPECT_EQ(p->Width, 200);
  EXPECT_EQ(p->Height, 50);
  // The centre of the 200 by 50 picture, well away from its edges.
  EXPECT_EQ(probe.pixelColor(100, 25), QColor(Qt::red));
}

TEST(DesignPanel, LockedMouseDragMovesTheFaderThroughTheWidget) {
  TPanelRig rig;
  rig.AddEveryKind();
  TDesignPanel panel(rig.List());
  // Locked is the state in which the mouse works the controls.
  panel.Locked = true;
  TSPGuiControl* c = panel.ControlAt(20, 20);
  ASSERT_NE(c, nullptr);
  const float before = c->GetValue(-1);
  panel.show();
  // Each event is made just before it is sent: Qt keeps one pointer state per device.
  {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20), QPointF(20, 20), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&panel, &press);
  }
  ASSERT_TRUE(c->Dragging);
  {
    // Ten pixels up with the left button held. A move names no button of its own; the held one is
    // passed in the button state, as Qt does it.
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 10), QPointF(20, 10), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&panel, &move);
  }
  EXPECT_TRUE(c->DragMoved);
  {
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(20, 10), QPointF(20, 10), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&panel, &release);
  }
  // The knob starts at 0.3, so there is room for the upward drag to raise it.
  EXPECT_GT(c->GetValue(-1), before);
  EXPECT_FALSE(c->Dragging);
}

TEST(DesignPanel, TheControlMenuOffersPropertiesStylesAndDelete) {
  TPanelRig rig;
  rig.AddEveryKind();
  TDesignPanel panel(rig.List());
  TSPGuiControl* knob = panel.ControlAt(20, 20);
  ASSERT_NE(knob, nullptr);
  // The caller owns the menu. The submenus read below belong to it and go with it.
  std::unique_ptr<QMenu> menu(panel.BuildControlMenu(*knob));
  QStringList captions;
  for (QAction* a : menu->actions()) captions << a->text();
  EXPECT_EQ(captions, (QStringList{"Properties", "Skin Control", "Auto-caption", "Delete"}));
  QMenu* styles = menu->actions()[1]->menu();
  ASSERT_NE(styles, nullptr);
  ASSERT_GT(styles->actions().size(), 1);
  // The position in the submenu is the style's index, so the action at 1 must set StyleIndex to 1.
  styles->actions()[1]->trigger();
  EXPECT_EQ(knob->StyleIndex, 1);
  QMenu* autoCaption = menu->actions()[2]->menu();
  ASSERT_NE(autoCaption, nullptr);
  ASSERT_EQ(autoCaption->actions().size(), 24);
  EXPECT_EQ(autoCaption->actions().front()->text(), "Amount");
  EXPECT_EQ(autoCaption->actions().back()->text(), "Wet");
  // Earlier steps may have set the flag, so it is cleared to show that choosing a caption marks
  // the design as changed.
  rig.Master->Modified = false;
  autoCaption->actions()[4]->trigger();
  EXPECT_EQ(knob->Caption, "Cutoff");
  EXPECT_TRUE(rig.Master->Modified);
  const int before = rig.List().ProcessorCount();
  // Delete comes last because the knob pointer must not be used after it; the checks go by the
  // count and the empty place instead.
  menu->actions()[3]->trigger();
  EXPECT_EQ(rig.List().ProcessorCount(), before - 1);
  EXPECT_EQ(panel.ControlAt(20, 20), nullptr);
}

TEST(DesignPanel, ThePanelMenuChoosesSkinsPresetsAndTheWebAddress) {
  TPanelRig rig;
  ScopedHeadlessUi ui;
  rig.AddEveryKind();
  TDesignPanel panel(rig.List());
  TMenuModel none = panel.PanelMenuModel();
  const TMenuModelItem* empty = none.Find({"Panel Presets", "No Presets Defined"});
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->Hint, "No presets defined for this panel");
  // Without presets the entry is there to inform, and triggering it must report that nothing was
  // done.
  EXPECT_FALSE(none.Trigger({"Panel Presets", "No Presets Defined"}));

  // Two presets: choosing the second applies its values.
  auto* knob = static_cast<TSPFader*>(panel.ControlAt(20, 20));
  // Marks the knob as part of the presets before they are saved, so that they carry its value.
  knob->InPresets = true;
  knob->SetValue(-1, 0.2);
  rig.List().SavePreset(-1, "Soft", true);
  knob->SetValue(-1, 0.9);
  rig.List().SavePreset(-1, "Loud", true);
  // A value that neither preset holds, so 0.9 afterwards can only come from the chosen one.
  knob->SetValue(-1, 0.5);
  TMenuModel menu = panel.PanelMenuModel();
  // The captions count from 0, so the second preset is 1. This model was built after saving; the
  // one from before still has the placeholder.
  EXPECT_TRUE(menu.Trigger({"Panel Presets", "  1-Loud"}));
  // The value passes through a float on its way, so it is compared with a small tolerance.
  EXPECT_NEAR(knob->GetValue(-1), 0.9, 1e-6);
  EXPECT_EQ(rig.List().CurrentPreset, 1);

  // System skins, the current one ticked; choosing one selects it.
  const TMenuModelItem* system = menu.Find({"Skin", "System Skin"});
  ASSERT_NE(system, nullptr);
  ASSERT_GT(system->SubItems.size(), 1u);
  EXPECT_TRUE(system->SubItems[0].Checked);
  system->SubItems[1].OnClick();
  EXPECT_EQ(rig.List().SkinIndex, 1);

  // The web address: asked, stored and shown in the item's caption.
  (*ui).QueueText("www.example.org");
  EXPECT_TRUE(menu.Trigger({"Web Address"}));
  EXPECT_EQ(rig.List().WebSite, "www.example.org");
  // The model is built again because the address is part of the caption, which the older model
  // can't show.
  EXPECT_NE(panel.PanelMenuModel().Find({"Web Address : \"www.example.org\""}), nullptr);
}

// An address without a scheme gets the http one, and blanks around it are dropped. A colon
// followed by a port, as in host:8080/x, does not count as a scheme. http and https pass as
// written, capitals included. Other schemes, a blank inside, a missing host or stray characters
// give an empty result.
TEST(DesignPanel, OnlyHttpWebAddressesOpen) {
  const std::pair<const char*, const char*> cases[] = {
      {"www.example.org", "http://www.example.org"}, {" https://a.b/c ", "https://a.b/c"},
      {"HTTP://A.B", "HTTP://A.B"}, {"host:8080/x", "http://host:8080/x"}, {"file:///etc/passwd", ""},
      {"javascript:alert(1)", ""}, {"mailto:a@b.c", ""}, {"a b.com", ""}, {"http://", ""}, {"", ""},
      {"`rm -rf ~`", ""}};
  for (const auto& [address, url] : cases) EXPECT_EQ(WebAddressUrl(address), url) << address;
}

TEST(DesignPanel, ALabelClickOpensItsWebAddress) {
  TPanelRig rig;
  ScopedHeadlessUi ui;
  auto* label = rig.Add<TSPLabel>(rig.List(), mcLabel, 10, 10);
  label->Caption = "Site";
  (*ui).QueueText("example.org/help");
  ASSERT_TRUE(label->EditWebAddress());
  TDesignPanel panel(rig.List());
  // Two pixels inside the label's corner, so the click lands on it whatever size it was given.
  const QPointF at(label->PanelX + 2, label->PanelY + 2);
  QMouseEvent press(QEvent::MouseButtonPress, at, panel.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, panel.mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&panel, &press);
  QCoreApplication::sendEvent(&panel, &release);
  // The address was entered without a scheme and is completed by the time it is opened.
  EXPECT_EQ((*ui).Texts(HeadlessUiServices::TCallKind::Url), std::vector<std::string>{"http://example.org/help"});
  label->SetWebAddress("file:///etc/passwd");
  QCoreApplication::sendEvent(&panel, &press);
  QCoreApplication::sendEvent(&panel, &release);
  // The count is still 1 from the first click: the second, on an address with a file scheme,
  // opened nothing.
  EXPECT_EQ((*ui).Count(HeadlessUiServices::TCallKind::Url), 1u);
}

}  // namespace
