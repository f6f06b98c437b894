// The rack's cards as the musician meets them in the real main window: wires
// drawn from port to port, the card menu, the card panels' titles, selectors
// and captions, and the tracks a card is given.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/gui/MainWindowTestSupport.h"
#include "arrangement/TrackMaster.h"
#include "arrangement/gui/ArrangementPainter.h"
#include "base/GlobalSettings.h"
#include "rack/MasterCard.h"
#include "song/SequencerTrack.h"
#include "song/TrackList.h"
#include "rack/Synth.h"
#include "rack/gui/RackView.h"
#include "rack/gui/RackWindow.h"
#include "ui/CardColors.h"
#include "ui/gui/GraphicsX.h"
#include "ui/gui/SPThemeGUILabels.h"
#include "ui/gui/SPThemeGUIValue.h"
#include "ui/gui/SkinDraw.h"
#include "plugin/gui/CardEditorBuilder.h"
#include "plugin/gui/DSPEditorPanel.h"
#include "plugin/gui/InternalPluginWindow.h"
#include "support/CardEditorWindows.h"
#include <map>
#include <set>

namespace {

// A device that keeps the texts drawn on it, to read what a window shows.
class TTextDevice : public QPaintDevice {
 public:
  explicit TTextDevice(QSize size) : Size_(size) {}
  QPaintEngine* paintEngine() const override { return &Engine_; }
  QStringList Texts() const { return Engine_.Texts; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return Size_.width();
      case PdmHeight: return Size_.height();
      case PdmDepth: return 32;
      case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
      default: return QPaintDevice::metric(m);
    }
  }

 private:
  struct TEngine : QPaintEngine {
    TEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override { Texts << item.text(); }
    Type type() const override { return QPaintEngine::User; }
    QStringList Texts;
  };
  QSize Size_;
  mutable TEngine Engine_;
};

class MainWindowRackCards : public mainwindowtest::TMainWindowTestOf<HeadlessUiServices> {
 protected:
  void SetUp() override {
    TMainWindowTestOf<HeadlessUiServices>::SetUp();
    Synth = dynamic_cast<TSynth*>(Seq->Synth);
    ASSERT_NE(Synth, nullptr);
    Rack = ShowRackWindow();
    ASSERT_NE(Rack, nullptr);
    Rack->resize(760, 520);
    QApplication::processEvents();
  }
  TRackView& View() { return *Rack->View(); }
  // The rack's right-click menu at the place, walked along the captions.
  void ChooseAt(QPoint at, const QStringList& path) {
    QString seen;
    ASSERT_TRUE(mainwindowtest::ChooseFromPopup(&View(), at, path, seen)) << seen.toStdString();
  }
  // A card added from the rack's menu at an empty place; its id.
  int32_t AddCard(QPoint at, const QStringList& path) {
    const int before = Synth->CardCount();
    ChooseAt(at, path);
    EXPECT_EQ(Synth->CardCount(), before + 1);
    return Synth->CardCount() > before ? Synth->SlotAt(before).Id : -1;
  }
  QPoint Anchor(int32_t id, int32_t port, bool input) {
    View().Refresh();
    QPoint p;
    EXPECT_TRUE(View().PanelOfCard(id)->PortAnchor(port, input, 0, p));
    return p;
  }
  // A drag with the mouse from an output port to an input port.
  void Wire(int32_t from, int32_t to) {
    const QPoint a = Anchor(from, 0, false) + QPoint(-3, 0), b = Anchor(to, 0, true) + QPoint(3, 0);
    QTest::mousePress(&View(), Qt::LeftButton, {}, a);
    QMouseEvent move(QEvent::MouseMove, QPointF(b), QPointF(View().mapToGlobal(b)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&View(), &move);
    QTest::mouseRelease(&View(), Qt::LeftButton, {}, b);
    View().Refresh();
  }

  // The items of the menu a right click at the place pops up, as shown: the
  // visible ones by text, a separator as "-".
  QStringList PopupItems(QPoint at) {
    QStringList items;
    bool done = false;
    std::function<void()> read = [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) {
        QTimer::singleShot(1, read);
        return;
      }
      for (QAction* a : menu->actions())
        if (a->isVisible()) items << (a->isSeparator() ? QString("-") : a->text());
      menu->close();
      done = true;
    };
    QTimer::singleShot(0, read);
    QTest::mouseClick(&View(), Qt::RightButton, {}, at);
    for (int i = 0; i < 2000 && !done; ++i) QTest::qWait(1);
    EXPECT_TRUE(done) << "no menu popped up";
    return items;
  }

  TSynth* Synth = nullptr;
  TAForm_Synth* Rack = nullptr;
};

// What the view shows: each wire leaves its output port and reaches its input
// port level, in sight beside both, also where the cards are stacked (as new
// cards land) and a straight line would slip under the lower card and seem to
// end at its top edge.
TEST_F(MainWindowRackCards, WiresAreDrawnFromPortToPort) {
  Synth->AutoCreateTracks = false;
  Synth->MasterSlot->PanelLeft = 420;
  Synth->MasterSlot->PanelTop = 120;
  const int32_t synth = AddCard({40, 40}, {"Standard", "Synths", "MonoSynth"});
  const int32_t effect = AddCard({40, 160}, {"Standard", "Effects", "Delay"});
  ASSERT_GE(synth, 0);
  ASSERT_GE(effect, 0);
  Synth->DisconnectCards(synth, 0, Synth->MasterSlot->Id, 0, 0);
  Wire(synth, effect);
  Wire(effect, Synth->MasterSlot->Id);
  ASSERT_TRUE(Synth->CardObject(synth)->HasOutputWire(0, 0, false, Synth->CardObject(effect)->RackId));
  ASSERT_TRUE(Synth->CardObject(effect)->HasOutputWire(0, 0, false, Synth->MasterCard->RackId));
  ASSERT_EQ(View().Snapshot().Wires.size(), 2u);
  const QImage shot = View().grab(QRect(0, 0, 700, 400)).toImage();
  const QRgb line = ToQColor(QCSynthPanelLine).rgb();
  for (const TRackWire& w : View().Snapshot().Wires) {
    SCOPED_TRACE(std::to_string(w.FromId) + " to " + std::to_string(w.ToId));
    EXPECT_EQ(w.Start, Anchor(w.FromId, w.FromPort, false));
    EXPECT_EQ(w.End, Anchor(w.ToId, w.ToPort, true));
    for (int dx : {2, 5}) {
      EXPECT_EQ(shot.pixel(w.Start + QPoint(dx, 0)), line) << "the wire does not leave its output port";
      EXPECT_EQ(shot.pixel(w.End - QPoint(dx, 0)), line) << "the wire does not reach its input port";
    }
    // Between its level ends it runs under no panel, its source's own included.
    for (int i = 1; i + 2 < w.PathCount; ++i)
      for (int step = 0; step <= 20; ++step) {
        const QPoint q = w.Path[i] + (w.Path[i + 1] - w.Path[i]) * step / 20;
        for (const TSynthCardPanel& p : View().Snapshot().Panels)
          EXPECT_FALSE(p.Contains(q.x(), q.y())) << "runs under card " << p.Id << " at " << q.x() << "," << q.y();
      }
  }
  mainwindowtest::Screenshot(*Rack, "rack-three-cards.png");
}

// A card added from the rack gets its track: the track's header names the
// card, and its output box the card as the rack lists it ("id-name"), as the
// arrangement window draws them.
TEST_F(MainWindowRackCards, ACardsTrackIsNamedAfterItsCard) {
  WriteGlobalBool("NEWPLUGINTRACKSDLG", "SHOWEVERYTIME", false);  // the track comes unasked
  Synth->AutoCreateTracks = true;
  const int before = Seq->Tracks->Count();
  const int32_t id = AddCard({40, 40}, {"Standard", "Synths", "MonoSynth"});
  ASSERT_GE(id, 0);
  ASSERT_EQ(Seq->Tracks->Count(), before + 1);
  const TSequencerTrack* track = nullptr;
  for (int i = 0; i < Seq->Tracks->Count(); ++i)
    if (const TSequencerTrack* t = Seq->Tracks->GetTrack(i); t->TrackType == ttSynth && t->Port == id) track = t;
  ASSERT_NE(track, nullptr);
  const std::string caption = Synth->SlotById(id)->Caption;
  QWidget* area = ShowArrangement();
  ASSERT_NE(area, nullptr);
  // The window draws into a picture first: its painter draws the same rows here, texts kept.
  TTextDevice device(area->size());
  {
    TArrangementPainter painter(*Seq->TrackMaster);
    QPainter p(&device);
    painter.Paint(p);
  }
  const QStringList shown = device.Texts();
  EXPECT_TRUE(shown.contains(QString::fromStdString(std::to_string(track->TrackId()) + ": " + caption)))
      << shown.join(" | ").toStdString();
  EXPECT_TRUE(shown.contains(QString::fromStdString(std::to_string(id) + "-" + caption))) << shown.join(" | ").toStdString();
}

// A card's right-click menu goes from "Controllers" over one separator to
// "Delete": nothing blank between them, whatever the card.
TEST_F(MainWindowRackCards, TheCardMenuHasNoBlankItemBeforeDelete) {
  Synth->AutoCreateTracks = false;
  const int32_t synth = AddCard({40, 40}, {"Standard", "Synths", "MonoSynth"});
  const int32_t effect = AddCard({40, 160}, {"Standard", "Effects", "Delay"});
  for (const int32_t id : {synth, effect, Synth->MasterSlot->Id}) {
    SCOPED_TRACE(id);
    View().Refresh();
    const TSynthCardPanel* panel = View().PanelOfCard(id);
    ASSERT_NE(panel, nullptr);
    const QStringList items = PopupItems(QPoint(panel->Left + 10, panel->Top + 10));
    const qsizetype from = items.indexOf("Controllers"), to = items.indexOf("&Delete");
    ASSERT_TRUE(from >= 0 && to > from) << items.join(", ").toStdString();
    EXPECT_EQ(items.mid(from, to - from + 1), (QStringList{"Controllers", "-", "&Delete"}));
  }
}

// A card's panel as "Panel" in its right-click menu opens it: the title names
// the card whole, a "Preset" selector chooses its presets, and no two knobs of
// a page show the same caption.
TEST_F(MainWindowRackCards, CardPanelsNameTheCardOfferPresetsAndTellKnobsApart) {
  Synth->AutoCreateTracks = false;
  const QStringList kCards[] = {{"Standard", "Synths", "MonoSynth"},
                                {"Standard", "Synths", "FMSynth"},
                                {"Standard", "MIDI", "MIDIArp"}};
  int place = 0;
  for (const QStringList& path : kCards) {
    SCOPED_TRACE(path.last().toStdString());
    const QPoint at(40, 40 + 80 * place++);
    const int32_t id = AddCard(at, path);
    ASSERT_GE(id, 0);
    TDSPPLuginX* card = Synth->CardObject(id);
    View().Refresh();
    const TSynthCardPanel* panel = View().PanelOfCard(id);
    ChooseAt(QPoint(panel->Left + 10, panel->Top + 10), {"Panel"});
    TAAForm_InternalPlugin* window = CardWindowOf(*card);
    ASSERT_NE(window, nullptr);
    window->EditorPanel()->grab();  // drawn once, as on screen
    TSPThemeGUIBody* body = CardEditorTree(*window->EditorPanel()->Body());
    ASSERT_NE(body, nullptr);

    const std::string name = card->GetDisplayName();
    TSPThemeGUILabel* title = OneControl<TSPThemeGUILabel>(body, name.c_str());
    ASSERT_NE(title, nullptr);
    ASSERT_NE(title->fSPThemeControl, nullptr);
    EXPECT_LE(CaptionWidth(title->fSPThemeControl->Foreground, name), title->Width - 6) << "the title is cut";
    EXPECT_NE(OneControl<TSPThemeGUIPopupButton>(body, "Preset"), nullptr);

    std::map<TSPThemeGUIControl*, std::multiset<std::string>> pages;
    for (TSPThemeGUIFader* knob : AllControls<TSPThemeGUIFader>(body))
      if (knob->fSPThemeControl) pages[knob->Parent].insert(knob->ShownCaption());
    for (const auto& [page, captions] : pages)
      for (const std::string& c : captions)
        EXPECT_EQ(captions.count(c), 1u) << "knobs captioned \"" << c << "\" on the page \"" << page->Caption << "\"";
    mainwindowtest::Screenshot(*window, ("card-panel-" + path.last().toStdString() + ".png").c_str());
    window->close();
  }
}

}  // namespace
