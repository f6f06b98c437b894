// The universal card's drawn amplitude envelope in the running program:
// Track › Universal makes the card, the rack window's "Panel" opens its
// editor, and the mouse draws oscillator 1's "Env"/"Amp" envelope flat at 0,
// which silences the next note; the editor's Compose › Riff opens the riff
// window and composes the envelope on OK.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "MainWindowTestSupport.h"
#include "app/MenuCommands.h"
#include "cards/universal/UniversalSynth.h"
#include "dsp/gui/MPERiffDialog.h"
#include "dsp/gui/SPThemeGUIEnvelope.h"
#include "engine/AudioLock.h"
#include "plugin/gui/CardEditorBuilder.h"
#include "plugin/gui/DSPEditorPanel.h"
#include "plugin/gui/InternalPluginWindow.h"
#include "rack/Synth.h"
#include "rack/gui/RackWindow.h"
#include "sequencer/Sequencer.h"
#include "song/SequencerTrack.h"
#include "song/TrackList.h"
#include "ui/gui/SPThemeGUIControls.h"
#include "ui/gui/SPThemeGUILabels.h"

namespace {


// The shown controls of a kind (with the caption, when given).
template <class T>
std::vector<T*> ShownControls(TSPThemeGUIControl* root, const char* caption = nullptr) {
  std::vector<T*> out;
  std::function<void(TSPThemeGUIControl*)> walk = [&](TSPThemeGUIControl* c) {
    if (!c->IsActive()) return;
    if (auto* t = dynamic_cast<T*>(c); t && (!caption || c->Caption == caption)) out.push_back(t);
    if (auto* p = dynamic_cast<TSPThemeGUIPanel*>(c))
      for (int i = 0; i < p->Children.Count(); ++i) walk(p->Children[i]);
  };
  walk(root);
  return out;
}

// A mouse event of the editor's panel at a point of its body.
void SendMouse(QWidget* panel, QEvent::Type type, QPoint at) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, QPointF(at), panel->mapToGlobal(QPointF(at)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                held, Qt::NoModifier);
  QApplication::sendEvent(panel, &e);
}

// The loudest sample of a held note (key 60) over 60 blocks; the note is
// then released and the card played until it is silent again.
double NotePeak(TDSPPLuginX& card) {
  auto block = [&card] {
    TAudioLockGuard lock;
    card.Process();
    double peak = 0;
    const double* out = card.AudioOutputs[0]->OutputSum->OutputBlock();
    for (int32_t f = 0; f < 2 * card.BlockFrames(); ++f) peak = std::max(peak, std::fabs(out[f]));
    return peak;
  };
  card.MidiIn(TSynthCardEventData{0x90, 60, 120, 0});
  double peak = 0;
  for (int b = 0; b < 60; ++b) peak = std::max(peak, block());
  card.MidiIn(TSynthCardEventData{0x80, 60, 0, 0});
  int quiet = 0;
  for (int b = 0; b < 4000 && quiet < 20; ++b) quiet = block() < 1e-9 ? quiet + 1 : 0;
  EXPECT_EQ(quiet, 20) << "the released note did not end";
  return peak;
}

// A main window whose Track › Universal card has its editor open at
// oscillator 1's "Env"/"Amp" page, the envelope switched on.
template <class TBase>
class TAmpEnvelopeTest : public TBase {
 protected:
  void OpenAmpEnvelope() {
    TSynth* synth = CurrentProjectSynth();
    ASSERT_NE(synth, nullptr);
    this->Trigger("Track/Universal");
    int32_t id = -1;
    for (int32_t k = 0; k < synth->CardCount(); ++k)
      if (auto* c = dynamic_cast<TPAMSynth2*>(synth->SlotAt(k).Card())) Card = c, id = synth->SlotAt(k).Id;
    ASSERT_NE(Card, nullptr);
    EXPECT_GT(NotePeak(*Card), 0.001);

    TAForm_Synth* rack = this->ShowRackWindow();
    ASSERT_NE(rack, nullptr);
    rack->PrepareCardMenu(id);
    for (QAction* a : rack->pmSynthCards->actions())
      if (a->objectName() == "miSynthCardPanel") a->trigger();
    QApplication::processEvents();
    Window = CardWindowOf(*Card);
    ASSERT_NE(Window, nullptr);
    Panel = Window->EditorPanel();
    Body = CardEditorTree(*Window->EditorPanel()->Body());
    ASSERT_NE(Body, nullptr);
    auto press = [&](const char* caption) {
      const auto b = ShownControls<TSPThemeGUINotebookButton>(Body, caption);
      ASSERT_EQ(b.size(), 1u) << caption;
      b[0]->Click(Qt::LeftButton, Qt::NoModifier);
    };
    press("Osc1");
    press("Env");
    press("Amp");
    const auto editors = ShownControls<TSPThemeGUIEnvelopeEditor>(Body);
    ASSERT_EQ(editors.size(), 1u);
    Editor = editors[0];
    EXPECT_EQ(Editor->Id, TPAMSynth2::EditorTag(0, 0));
    // The envelope's "On" as the user picks it from its list.
    const int32_t power = universal::OscParamIndex(1, 738);
    TSPThemeGUIControl* on = nullptr;
    for (auto* c : ShownControls<TSPThemeGUIControl>(Body))
      if (c->ParamIndex == power) on = c;
    ASSERT_NE(on, nullptr);
    float one = 1.0f;
    on->OnSetValue(on, one);
    EXPECT_EQ(Card->GetParamInt(power), 1);
  }
  void CloseCard() {
    Window->close();
    QApplication::processEvents();
    this->Seq->Modified = 0;
    this->Trigger("File/New");
  }
  TPAMSynth2* Card = nullptr;
  TAAForm_InternalPlugin* Window = nullptr;
  QWidget* Panel = nullptr;
  TSPThemeGUIBody* Body = nullptr;
  TSPThemeGUIEnvelopeEditor* Editor = nullptr;
};

class MainWindowUniversalEnvelope : public TAmpEnvelopeTest<mainwindowtest::TMainWindowTestOf<HeadlessUiServices>> {};

TEST_F(MainWindowUniversalEnvelope, DrawingTheAmpEnvelopeFlatAtZeroSilencesTheNextNote) {
  ASSERT_NO_FATAL_FAILURE(OpenAmpEnvelope());
  TPAMSynth2* card = Card;
  TSPThemeGUIEnvelopeEditor* e = Editor;
  QWidget* panel = Panel;

  // A click on the empty editor makes the envelope; then every point above
  // the floor is dragged down to it.
  panel->grab();  // the editor lays out its graph when drawn
  const TEdgeRect g = e->GraphRect;
  SendMouse(panel, QEvent::MouseButtonPress, QPoint(g.L + g.Width() / 4, g.T + g.Height() / 2));
  SendMouse(panel, QEvent::MouseButtonRelease, QPoint(g.L + g.Width() / 4, g.T + g.Height() / 2));
  TMultiPointEnvelopeData* drawn = card->OscEnvelope(card->CurrentProgram, 0, false, 0);
  ASSERT_NE(drawn, nullptr);
  for (int pass = 0; pass < 8; ++pass) {
    int i = 0;
    while (i < drawn->Count() && drawn->GetPoint(i)->Y <= 0.0f) ++i;
    if (i == drawn->Count()) break;
    panel->grab();  // the view's scale as the user sees it
    const TMultiPointBreakPoint* p = drawn->GetPoint(i);
    const int x = g.L + static_cast<int>(std::lround((p->X - e->ViewStart) * e->PixelsPerUnit));
    const int y = g.B - static_cast<int>(std::lround(g.Height() * p->Y));
    ASSERT_LT(x, g.R) << "point " << i << " is outside the view";
    SendMouse(panel, QEvent::MouseButtonPress, QPoint(x, y));
    SendMouse(panel, QEvent::MouseMove, QPoint(x, g.B + 20));
    SendMouse(panel, QEvent::MouseButtonRelease, QPoint(x, g.B + 20));
  }
  ASSERT_GE(drawn->Count(), 2);
  for (int i = 0; i < drawn->Count(); ++i) EXPECT_EQ(drawn->GetPoint(i)->Y, 0.0f) << i;
  mainwindowtest::Screenshot(*Window, "universal-editor-amp-flat.png");

  EXPECT_LT(NotePeak(*card), 1e-6);
  CloseCard();
}

// The editor's context menu as the right button opens it: Compose › Riff asks
// the riff window (the program's own, through its dialog road); Cancel leaves
// the envelope as it was, OK composes it from the window's settings.
class MainWindowEnvelopeRiff : public TAmpEnvelopeTest<mainwindowtest::TMainWindowTest> {
 protected:
  void TearDown() override {
    TSPThemeGUIBody::MenuShown = nullptr;
    TAmpEnvelopeTest<mainwindowtest::TMainWindowTest>::TearDown();
  }
  // Right-clicks the editor's graph, chooses Compose › Riff and answers the
  // riff window; answers whether the window was shown.
  bool ComposeRiff(bool ok) {
    bool shown = false;
    QTimer::singleShot(0, [&shown, ok] {
      QWidget* modal = QApplication::activeModalWidget();
      auto* dlg = qobject_cast<TfrmMPERiff*>(modal);
      if (!dlg) {
        // Another box (a missing window's error): closed, so the test fails rather than waits.
        if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
        return;
      }
      shown = true;
      if (ok) dlg->accept();
      else dlg->reject();
    });
    TSPThemeGUIBody::MenuShown = [](TSPThemeGUIBody& b, const QPoint&) {
      EXPECT_TRUE(b.PopupMenu->Trigger({"Compose", "Riff"}));
    };
    Panel->grab();  // the editor lays out its graph when drawn
    const TEdgeRect g = Editor->GraphRect;
    const QPoint at(g.L + g.Width() / 2, g.T + g.Height() / 2);
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(t, QPointF(at), Panel->mapToGlobal(QPointF(at)), Qt::RightButton,
                    t == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(Panel, &e);
    }
    QApplication::processEvents();
    TSPThemeGUIBody::MenuShown = nullptr;
    return shown;
  }
  // The envelope's points as (time, level) pairs; none while it has none.
  std::vector<std::pair<int32_t, float>> Points() {
    std::vector<std::pair<int32_t, float>> out;
    if (TMultiPointEnvelopeData* e = Card->OscEnvelope(Card->CurrentProgram, 0, false, 0))
      for (int i = 0; i < e->Count(); ++i) out.emplace_back(e->GetPoint(i)->X, e->GetPoint(i)->Y);
    return out;
  }
};

TEST_F(MainWindowEnvelopeRiff, ComposeRiffFromTheEditorsMenuAsksTheRiffWindowAndComposesOnOk) {
  ASSERT_NO_FATAL_FAILURE(OpenAmpEnvelope());
  // The editor makes the envelope it edits; the riff then replaces its points.
  ASSERT_NE(Card->GetOrCreateOscEnvelope(Card->CurrentProgram, 0, 0), nullptr);
  const auto before = Points();
  ASSERT_TRUE(ComposeRiff(false)) << "Compose › Riff showed no riff window";
  EXPECT_EQ(Points(), before);
  ASSERT_TRUE(ComposeRiff(true));
  const auto composed = Points();
  EXPECT_GT(composed.size(), 2u);
  EXPECT_NE(composed, before);
  CloseCard();
}

}  // namespace
