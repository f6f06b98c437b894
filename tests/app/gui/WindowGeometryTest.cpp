// The windows as a musician opens them, measured on the real widgets: a card
// editor window opens at its own editor's size (as far as the screen holds
// it) with no empty band around the editor, a knob-page editor is no taller
// than its pages, and the sampler sits inside its workspace frame. (Every
// card editor's pages drawn clear: tests/plugin/gui/CardEditorLayoutTest.)
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollArea>
#include <string>
#include <vector>

#include "MainWindowTestSupport.h"
#include "app/gui/WindowPlacement.h"
#include "cards/base/CardRegistrar.h"
#include "engine/AudioLock.h"
#include "plugin/DSPPluginX.h"
#include "plugin/gui/CardEditorBuilder.h"
#include "plugin/gui/CardEditorPictures.h"
#include "plugin/gui/DSPEditorPanel.h"
#include "plugin/gui/InternalPluginWindow.h"
#include "rack/Synth.h"
#include "song/SequencerTrack.h"
#include "song/TrackList.h"
#include "ui/gui/SPThemeGUIControls.h"
#include "views/gui/SamplerWindow.h"

namespace {

using namespace mainwindowtest;

std::string Where(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

class WindowGeometry : public TMainWindowTestOf<HeadlessUiServices> {
 protected:
  TSynth& Rack() { return *dynamic_cast<TSynth*>(Seq->Synth); }
  // The card of the newest track (a Track menu item makes one).
  TDSPPLuginX* LastTrackCard() {
    TSequencerTrack* track = Seq->Tracks->GetTrack(Seq->Tracks->Count() - 1);
    for (int32_t k = 0; track && k < Rack().CardCount(); ++k)
      if (const TSynthCardSlot& slot = Rack().SlotAt(k); slot.Id == track->Port && slot.Card()) return slot.Card();
    return nullptr;
  }
  TDSPPLuginX* AddCard(const char* unit) {
    const int32_t id = Rack().NewCardId();
    TAudioLockGuard lock;
    if (!Rack().AddSynthCard(CardModuleIdOf(unit), 0, 0, id, false)) return nullptr;
    return Rack().CardObject(id);
  }
  // The card's editor window as its Panel item opens it, shown and placed.
  TAAForm_InternalPlugin* OpenEditor(TDSPPLuginX& card) {
    std::string problem;
    EXPECT_TRUE(card.ShowEditor(problem)) << problem;
    QApplication::processEvents();
    QApplication::processEvents();
    return CardWindowOf(card);
  }
  static TSPThemeGUIBody* BodyOf(TAAForm_InternalPlugin& w) {
    return w.EditorPanel()->Body() ? CardEditorTree(*w.EditorPanel()->Body()) : nullptr;
  }
};

// Each card's window takes its own editor's size (the first one opened gave
// its size to every later one), fits it without an empty band beside or under
// it, and scrolls only where the screen is smaller than the editor.
TEST_F(WindowGeometry, ACardWindowOpensAtItsOwnEditorsSize) {
  TWindowPlacement* placement = nullptr;  // no meta-object of its own: found by its class
  for (QObject* o : Window->children())
    if (auto* p = dynamic_cast<TWindowPlacement*>(o)) placement = p;
  ASSERT_NE(placement, nullptr);
  struct TCase {
    const char* Open;  // a Track menu item, else a card unit put in the rack
    const char* Unit;
  };
  for (const TCase& c : {TCase{"Track/KT719", nullptr}, TCase{"Track/Universal", nullptr},
                         TCase{nullptr, "MonoSynth1Osc"}}) {
    SCOPED_TRACE(c.Open ? c.Open : c.Unit);
    TDSPPLuginX* card = nullptr;
    if (c.Open) {
      Trigger(c.Open);
      card = LastTrackCard();
    } else {
      card = AddCard(c.Unit);
    }
    ASSERT_NE(card, nullptr);
    TAAForm_InternalPlugin* w = OpenEditor(*card);
    ASSERT_NE(w, nullptr);
    auto* scroll = w->findChild<QScrollArea*>("sbEditor");
    ASSERT_NE(scroll, nullptr);
    const QSize panel = w->EditorPanel()->size();
    const QSize view = scroll->viewport()->size();
    EXPECT_LE(view.width(), panel.width()) << "an empty band beside the editor";
    EXPECT_LE(view.height(), panel.height()) << "an empty band under the editor";
    const QRect area = placement->WindowArea(w);
    const QSize screen = w->screen()->availableGeometry().size();
    const int wanted = panel.width() + 2 * scroll->frameWidth();
    const int wantedHeight = w->height() - view.height() + panel.height();
    // The desktop's frame counts where the window is fitted into the room left.
    const QSize outside = w->frameGeometry().size();
    EXPECT_GE(outside.width(), std::min({wanted, area.width(), screen.width() - 40}))
        << "panel " << panel.width() << " in " << w->width();
    EXPECT_GE(outside.height(), std::min({wantedHeight, area.height(), screen.height() - 20}))
        << "panel " << panel.height() << " in " << w->height();
    w->close();
    QApplication::processEvents();
  }
}

// A card that shows its parameters as pages of knobs gets an editor as tall
// as its pages, not a fixed height with an empty half under them.
TEST_F(WindowGeometry, AKnobPageEditorIsNoTallerThanItsPages) {
  for (const char* unit : {"MonoSynth1Osc", "InstrLiteSynth1Osc"}) {
    SCOPED_TRACE(unit);
    TDSPPLuginX* card = AddCard(unit);
    ASSERT_NE(card, nullptr);
    TAAForm_InternalPlugin* w = OpenEditor(*card);
    ASSERT_NE(w, nullptr);
    TSPThemeGUIBody* body = BodyOf(*w);
    ASSERT_NE(body, nullptr);
    int lowest = 0;
    card_editor_pictures::WalkShown(*body, [&](TSPThemeGUIControl& c, TSPThemeGUIPanel&) {
      if (dynamic_cast<TSPThemeGUIPanel*>(&c)) lowest = std::max(lowest, c.Bottom());
    });
    ASSERT_GT(lowest, 0);
    EXPECT_LE(body->Height, lowest + 4);
    w->close();
    QApplication::processEvents();
  }
}

// In the shared workspace the sampler's frame lies inside the workspace,
// whether the workspace was open before it or opens with it, and the sampler
// fills its frame: a frame wider than an open workspace sat off its left
// edge, the sampler's texts cut there.
TEST_F(WindowGeometry, TheSamplerSitsInsideTheWorkspace) {
  for (bool workspaceOpen : {false, true}) {
    SCOPED_TRACE(workspaceOpen ? "workspace open" : "workspace opened with it");
    if (workspaceOpen) {
      Trigger("File/New");
      ASSERT_NE(ShowArrangement(), nullptr);
    }
    Trigger("View/Sampler");
    QApplication::processEvents();
    QApplication::processEvents();
    TSamplerWindow* sampler = nullptr;
    for (TSamplerWindow* s : Window->findChildren<TSamplerWindow*>())
      if (s->isVisible()) sampler = s;
    ASSERT_NE(sampler, nullptr);
    auto* frame = qobject_cast<QMdiSubWindow*>(sampler->parentWidget());
    ASSERT_NE(frame, nullptr) << "the sampler opens in the shared workspace";
    ASSERT_NE(frame->mdiArea(), nullptr);
    const QRect room = frame->mdiArea()->viewport()->rect();
    EXPECT_TRUE(room.contains(frame->geometry())) << Where(frame->geometry()) << " in " << Where(room);
    EXPECT_TRUE(frame->contentsRect().contains(sampler->geometry()))
        << Where(sampler->geometry()) << " in " << Where(frame->contentsRect());
    EXPECT_GE(sampler->width(), frame->contentsRect().width() - 2);
  }
}

}  // namespace
