// The universal card's drawn amplitude envelope in the running program:
// Track › Universal makes the card, the rack window's "Panel" opens its
// editor, and the mouse draws oscillator 1's "Env"/"Amp" envelope flat at 0,
// which silences the next note.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "MainWindowTestSupport.h"
#include "app/MenuCommands.h"
#include "cards/universal/UniversalSynth.h"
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

class MainWindowUniversalEnvelope : public mainwindowtest::TMainWindowTestOf<HeadlessUiServices> {};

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

TEST_F(MainWindowUniversalEnvelope, DrawingTheAmpEnvelopeFlatAtZeroSilencesTheNextNote) {
  TSynth* synth = CurrentProjectSynth();
  ASSERT_NE(synth, nullptr);
  Trigger("Track/Universal");
  TPAMSynth2* card = nullptr;
  int32_t id = -1;
  for (int32_t k = 0; k < synth->CardCount(); ++k)
    if (auto* c = dynamic_cast<TPAMSynth2*>(synth->SlotAt(k).Card())) card = c, id = synth->SlotAt(k).Id;
  ASSERT_NE(card, nullptr);
  EXPECT_GT(NotePeak(*card), 0.001);

  TAForm_Synth* rack = ShowRackWindow();
  ASSERT_NE(rack, nullptr);
  rack->PrepareCardMenu(id);
  for (QAction* a : rack->pmSynthCards->actions())
    if (a->objectName() == "miSynthCardPanel") a->trigger();
  QApplication::processEvents();
  TAAForm_InternalPlugin* w = CardWindowOf(*card);
  ASSERT_NE(w, nullptr);
  QWidget* panel = w->EditorPanel();
  TSPThemeGUIBody* body = CardEditorTree(*w->EditorPanel()->Body());
  ASSERT_NE(body, nullptr);
  auto press = [&](const char* caption) {
    const auto b = ShownControls<TSPThemeGUINotebookButton>(body, caption);
    ASSERT_EQ(b.size(), 1u) << caption;
    b[0]->Click(Qt::LeftButton, Qt::NoModifier);
  };
  press("Osc1");
  press("Env");
  press("Amp");
  const auto editors = ShownControls<TSPThemeGUIEnvelopeEditor>(body);
  ASSERT_EQ(editors.size(), 1u);
  TSPThemeGUIEnvelopeEditor* e = editors[0];
  EXPECT_EQ(e->Id, TPAMSynth2::EditorTag(0, 0));
  // The envelope's "On" as the user picks it from its list.
  const int32_t power = universal::OscParamIndex(1, 738);
  TSPThemeGUIControl* on = nullptr;
  for (auto* c : ShownControls<TSPThemeGUIControl>(body))
    if (c->ParamIndex == power) on = c;
  ASSERT_NE(on, nullptr);
  float one = 1.0f;
  on->OnSetValue(on, one);
  EXPECT_EQ(card->GetParamInt(power), 1);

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
  mainwindowtest::Screenshot(*w, "universal-editor-amp-flat.png");

  EXPECT_LT(NotePeak(*card), 1e-6);
  w->close();
  QApplication::processEvents();
  Seq->Modified = 0;
  Trigger("File/New");
}

}  // namespace
