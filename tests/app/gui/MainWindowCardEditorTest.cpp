// A built-in card's editor reached in the running program: the arrangement
// track popup's "Plugin Editor" on a track that plays the card opens the
// plug-in window with the drawn editor; its "Menu..." opens the plug-in menu,
// whose "Theme" draws the editor anew in another theme.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QToolBar>
#include <functional>
#include <tuple>
#include <vector>

#include "MainWindowTestSupport.h"
#include "arrangement/TrackMaster.h"
#include "base/MenuModel.h"
#include "cards/registry/EffectCards.h"
#include "plugin/DSPPluginX.h"
#include "plugin/gui/CardEditorBuilder.h"
#include "plugin/gui/DSPEditorPanel.h"
#include "plugin/gui/InternalPluginWindow.h"
#include "rack/RackCardList.h"
#include "rack/Synth.h"
#include "song/SequencerTrack.h"
#include "ui/gui/SPThemeGUIControls.h"
#include "ui/gui/QuickButtons.h"
#include "ui/gui/SPThemeGUILabels.h"
#include "support/OneNoteClip.h"
#include "views/gui/NotationToolBar.h"
#include "views/gui/SequencerWindows.h"

namespace {

using mainwindowtest::TMainWindowTest;

class MainWindowCardEditor : public TMainWindowTest {
 protected:
  void TearDown() override {
    TSPThemeGUIBody::MenuShown = nullptr;
    TMainWindowTest::TearDown();
  }
  // A new synth track on the card's port; its arrangement popup's "Plugin
  // Editor" chosen. Answers the card's plug-in window, else null.
  TAAForm_InternalPlugin* OpenEditorFromTrack(TDSPPLuginX& card, int32_t id) {
    TSequencerTrack* track = Seq->TrackMaster->InsertTrackAt(Seq->TrackMaster.get());
    track->SetTrackType(ttSynth);
    track->SetPort(static_cast<int16_t>(id));
    track->RefreshOutput();
    EXPECT_NE(track->OutputCard, nullptr);
    QWidget* area = ShowArrangement();
    if (!area) return nullptr;
    TTrackMaster& tm = *Seq->TrackMaster;
    const TArrRow* row = tm.RowOf(track);
    if (!row) return nullptr;
    const QPoint at(tm.TickToX(2 * Seq->TPQN), (row->Lane.Top + row->Lane.Bottom) / 2);
    QString seen;
    bool chosen = mainwindowtest::ChooseFromPopup(area, at, {"Plugin Editor"}, seen);
    if (!chosen) chosen = mainwindowtest::ChooseFromPopup(area, at, {"Track", "Plugin Editor"}, seen);
    EXPECT_TRUE(chosen) << seen.toStdString();
    QApplication::processEvents();
    return CardWindowOf(card);
  }
};

void Click(QWidget& w, QPoint at) {
  for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(t, QPointF(at), QPointF(w.mapToGlobal(at)), Qt::LeftButton,
                  t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
  }
}

TEST_F(MainWindowCardEditor, PluginEditorOpensTheDrawnEditorWhoseMenuChangesItsTheme) {
  auto* synth = dynamic_cast<TSynth*>(Seq->Synth);
  ASSERT_NE(synth, nullptr);
  const TEffectCardInfo* info = nullptr;
  for (const TEffectCardInfo& i : EffectCardTable())
    if (i.EditorWidth > 0 && !info) info = &i;
  ASSERT_NE(info, nullptr);
  const int32_t id = synth->NewCardId();
  ASSERT_TRUE(synth->AddSynthCard(info->ModuleId, 0, 0, id, false));
  TDSPPLuginX* card = synth->CardObject(id);
  ASSERT_NE(card, nullptr);

  TAAForm_InternalPlugin* w = OpenEditorFromTrack(*card, id);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->isWindow());
  TDSPEditorPanel& panel = *w->EditorPanel();
  ASSERT_NE(panel.Body(), nullptr);
  const QImage first = panel.grab().toImage();
  mainwindowtest::Screenshot(*w, "card-editor-window.png");

  // "Menu..." on the title panel opens the plug-in menu.
  TSPThemeGUIBody* body = CardEditorTree(*panel.Body());
  ASSERT_NE(body, nullptr);
  TSPThemeGUIControl* menuButton = nullptr;
  for (TSPThemeGUIControl* c : static_cast<TSPThemeGUIPanel*>(body->Children[0])->Children)
    if (c->Caption == "Menu...") menuButton = c;
  ASSERT_NE(menuButton, nullptr);
  std::vector<std::string> outline;
  TSPThemeGUIBody::MenuShown = [&](TSPThemeGUIBody& b, const QPoint&) {
    outline = b.PopupMenu->Outline();
    b.PopupMenu->Trigger({"Theme", "Teal"});
  };
  Click(panel, menuButton->BoundsRect().center());
  QApplication::processEvents();
  ASSERT_FALSE(outline.empty());
  EXPECT_NE(std::find(outline.begin(), outline.end(), "Theme>"), outline.end());
  EXPECT_EQ(card->ThemeIndex, 5);
  EXPECT_EQ(card->EditorThemeIndex, 3);
  EXPECT_EQ(body->ThemeIndex, 3);
  const QImage teal = panel.grab().toImage();
  EXPECT_NE(first, teal);  // drawn anew in the other theme
  mainwindowtest::Screenshot(*w, "card-editor-window-teal.png");
  w->close();
  QApplication::processEvents();
  EXPECT_EQ(CardWindowOf(*card), nullptr);
}

// The cards whose editors are knob pages, the sound input's panel and the
// VST host's drawn view (no plug-in loaded) open from a track's "Plugin
// Editor" like every card: the window shows a drawn editor whose controls
// show the card's parameters.
TEST_F(MainWindowCardEditor, CardsWithPagedOrSmallEditorsOpenFromTheirTrack) {
  auto* synth = dynamic_cast<TSynth*>(Seq->Synth);
  ASSERT_NE(synth, nullptr);
  for (const char* unit : {"MonoSynth1Osc", "InstrFMTobrinSuper", "FXVuskFilter1", "FXEQVocoder1", "InstrSoundIn1",
                           "AudioCard1", "InstrVSTMaster1"}) {
    SCOPED_TRACE(unit);
    std::string module;
    for (const TRackCardInfo& info : RackCardList())
      if (info.Unit == unit) module = info.ModuleId;
    ASSERT_FALSE(module.empty());
    const int32_t id = synth->NewCardId();
    ASSERT_TRUE(synth->AddSynthCard(module, 0, 0, id, false));
    TDSPPLuginX* card = synth->CardObject(id);
    ASSERT_NE(card, nullptr);
    TAAForm_InternalPlugin* w = OpenEditorFromTrack(*card, id);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    ASSERT_NE(w->EditorPanel()->Body(), nullptr);
    TSPThemeGUIBody* body = CardEditorTree(*w->EditorPanel()->Body());
    ASSERT_NE(body, nullptr);
    int params = 0;
    std::function<void(TSPThemeGUIControl&)> count = [&](TSPThemeGUIControl& c) {
      params += c.ParamIndex >= 10 ? 1 : 0;
      if (auto* p = dynamic_cast<TSPThemeGUIPanel*>(&c))
        for (TSPThemeGUIControl* child : p->Children) count(*child);
    };
    count(*body);
    EXPECT_GT(params, 0);
    mainwindowtest::Screenshot(*w, (std::string("card-editor-window-") + unit + ".png").c_str());
    w->close();
    QApplication::processEvents();
    EXPECT_EQ(CardWindowOf(*card), nullptr);
  }
}

// Every control of a tree with the given caption, panels included.
void FindCaptioned(TSPThemeGUIControl& c, const std::string& caption, std::vector<TSPThemeGUIControl*>& found) {
  if (c.Caption == caption) found.push_back(&c);
  if (auto* p = dynamic_cast<TSPThemeGUIPanel*>(&c))
    for (TSPThemeGUIControl* child : p->Children) FindCaptioned(*child, caption, found);
}
// The one control of kind T with the caption, else null.
template <class T>
T* Captioned(TSPThemeGUIBody& body, const std::string& caption) {
  std::vector<TSPThemeGUIControl*> found;
  FindCaptioned(body, caption, found);
  T* one = nullptr;
  for (TSPThemeGUIControl* c : found)
    if (auto* t = dynamic_cast<T*>(c)) {
      if (one) return nullptr;
      one = t;
    }
  return one;
}

// The six-oscillator card of the synthesizer layer opens its drawn editor
// from its track; clicks on the window switch its pages (an oscillator, the
// step sequencers, the second sequencer), and none of it changes the saved rack.
TEST_F(MainWindowCardEditor, AnXspCardsEditorOpensFromItsTrackAndItsPagesSwitch) {
  auto* synth = dynamic_cast<TSynth*>(Seq->Synth);
  ASSERT_NE(synth, nullptr);
  std::string module;
  for (const TRackCardInfo& info : RackCardList())
    if (info.Unit == "Sorvane6") module = info.ModuleId;
  ASSERT_FALSE(module.empty());
  const int32_t id = synth->NewCardId();
  ASSERT_TRUE(synth->AddSynthCard(module, 0, 0, id, false));
  TDSPPLuginX* card = synth->CardObject(id);
  ASSERT_NE(card, nullptr);
  const std::vector<uint8_t> before = synth->SaveSynthStream();
  TAAForm_InternalPlugin* w = OpenEditorFromTrack(*card, id);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->EditorPanel()->Body(), nullptr);
  TSPThemeGUIBody* body = CardEditorTree(*w->EditorPanel()->Body());
  ASSERT_NE(body, nullptr);
  auto panel = [&](const std::string& caption, size_t k = 0) -> TSPThemeGUIPanel* {
    std::vector<TSPThemeGUIPanel*> found;
    std::function<void(TSPThemeGUIControl&)> walk = [&](TSPThemeGUIControl& c) {
      if (auto* p = dynamic_cast<TSPThemeGUIPanel*>(&c)) {
        if (p->Caption == caption) found.push_back(p);
        for (TSPThemeGUIControl* child : p->Children) walk(*child);
      }
    };
    walk(*body);
    return k < found.size() ? found[k] : nullptr;
  };
  for (const auto& [button, page, k] : std::vector<std::tuple<std::string, std::string, size_t>>{
           {"Osc3", "Osc3", 0}, {"Seq", "Marp", 0}, {"Seq64x2", "Seq", 2}}) {  // "Seq" 0 is the layer's page
    SCOPED_TRACE(button);
    auto* b = Captioned<TSPThemeGUINotebookButton>(*body, button);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(panel(page, k), nullptr);
    EXPECT_FALSE(panel(page, k)->IsActive());
    Click(*w->EditorPanel(), b->BoundsRect().center());
    QApplication::processEvents();
    EXPECT_TRUE(panel(page, k)->IsActive());
  }
  EXPECT_FALSE(panel("Osc3")->IsActive());
  mainwindowtest::Screenshot(*w, "card-editor-window-Sorvane6.png");
  w->close();
  QApplication::processEvents();
  DeliverPostsToGui();
  EXPECT_EQ(synth->SaveSynthStream(), before);
}

// The piano roll's plug-in button on a track that plays the drum card opens
// the card's drawn editor; its chain pages switch, and neither showing the
// editor nor switching pages changes the saved project.
TEST_F(MainWindowCardEditor, PianoRollPluginButtonOpensTheDrumCardsEditor) {
  auto* synth = dynamic_cast<TSynth*>(Seq->Synth);
  ASSERT_NE(synth, nullptr);
  const int32_t id = synth->NewCardId();
  ASSERT_TRUE(synth->AddSynthCard("INSTRDRUMTAMDOR1.DLL", 0, 0, id, false));
  TDSPPLuginX* card = synth->CardObject(id);
  ASSERT_NE(card, nullptr);
  TSequencerTrack* track = Seq->TrackMaster->InsertTrackAt(Seq->TrackMaster.get());
  track->SetTrackType(ttSynth);
  track->SetPort(static_cast<int16_t>(id));
  track->RefreshOutput();
  ASSERT_NE(track->OutputCard, nullptr);
  ASSERT_NE(AddOneNoteClip(*Seq, track, 36, Seq->TPQN), nullptr);
  const std::vector<uint8_t> saved = synth->SaveSynthStream();

  // "Clips" opens the piano roll of the only clip.
  auto* bar = Window->findChild<QToolBar*>("TransportBar");
  ASSERT_NE(bar, nullptr);
  QWidget* clips = bar->findChild<QWidget*>("btnEditTrack");
  ASSERT_NE(clips, nullptr);
  QTest::mouseClick(clips, Qt::LeftButton);
  QApplication::processEvents();
  TAForm_ClipEditor* editor = nullptr;
  for (TAForm_ClipEditor* e : Window->findChildren<TAForm_ClipEditor*>())
    if (e->isVisible()) editor = e;
  ASSERT_NE(editor, nullptr);
  auto* tools = editor->findChild<TNotationToolBar*>();
  ASSERT_NE(tools, nullptr);
  QWidget* plugin = tools->Control(notebar::tcPlugin);
  ASSERT_NE(plugin, nullptr);
  ASSERT_EQ(CardWindowOf(*card), nullptr);
  QTest::mouseClick(plugin, Qt::LeftButton);
  QApplication::processEvents();

  TAAForm_InternalPlugin* w = CardWindowOf(*card);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  TDSPEditorPanel& panel = *w->EditorPanel();
  ASSERT_NE(panel.Body(), nullptr);
  TSPThemeGUIBody* body = CardEditorTree(*panel.Body());
  ASSERT_NE(body, nullptr);

  // "FX Out" shows the output page; "FXMod" swaps the FX settings (with the
  // limiter) for their modulation.
  auto* fxOutButton = Captioned<TSPThemeGUINotebookButton>(*body, "FX Out");
  auto* modButton = Captioned<TSPThemeGUINotebookButton>(*body, "FXMod");
  auto* lfo = Captioned<TSPThemeGUIPanel>(*body, "FX LFO");
  auto* limiter = Captioned<TSPThemeGUIPanel>(*body, "Limiter");
  ASSERT_TRUE(fxOutButton && modButton && lfo && limiter);
  std::vector<TSPThemeGUIControl*> presets;
  FindCaptioned(*body, "Preset", presets);
  EXPECT_EQ(presets.size(), 8u);
  EXPECT_FALSE(limiter->IsActive());
  Click(panel, fxOutButton->BoundsRect().center());
  QApplication::processEvents();
  EXPECT_TRUE(limiter->IsActive());
  EXPECT_FALSE(lfo->IsActive());
  Click(panel, modButton->BoundsRect().center());
  QApplication::processEvents();
  EXPECT_TRUE(lfo->IsActive());
  EXPECT_FALSE(limiter->IsActive());
  mainwindowtest::Screenshot(*w, "drum-card-editor-fxmod.png");

  EXPECT_EQ(synth->SaveSynthStream(), saved);
  w->close();
  editor->close();
  QApplication::processEvents();
  ASSERT_TRUE(synth->LoadSynthStream(saved, "test"));
  EXPECT_EQ(synth->SaveSynthStream(), saved);
}

}  // namespace
