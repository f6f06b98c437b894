// The oscilloscope opened from the master card's own "Oscilloscope" item, a
// note panned hard to one side playing through the silent device: the trace
// of that side moves and the other stays on its centre line, so each channel
// is drawn from its own samples.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <cmath>

#include "MainWindowTestSupport.h"
#include "base/MidiStatus.h"
#include "engine/AudioLock.h"
#include "plugin/DSPPluginX.h"
#include "rack/Synth.h"
#include "song/SequencerTrack.h"
#include "song/TrackList.h"
#include "views/gui/OscilloscopeWindow.h"

namespace {

using namespace mainwindowtest;
using ScopeChannels = TMainWindowTest;

void Send(TDSPPLuginX& card, int status, int data1, int data2) {
  card.MidiIn(TSynthCardEventData{static_cast<int16_t>(status), static_cast<int16_t>(data1),
                                  static_cast<int16_t>(data2), 0});
}

// How far each half's trace reaches from its centre line, right of the labels.
void TraceReach(const QImage& shot, int top, int reach[2]) {
  const int h = shot.height() - top;
  const QRgb background = shot.pixel(shot.width() - 2, top + 2);
  for (int c = 0; c < 2; ++c) {
    reach[c] = 0;
    const int centre = top + (c == 0 ? h / 4 : 3 * (h / 4));
    const int from = top + (c == 0 ? 0 : h / 2 + 2), to = top + (c == 0 ? h / 2 - 2 : h);
    for (int y = from; y < to; ++y)
      for (int x = shot.width() / 3; x < shot.width(); ++x)
        if (shot.pixel(x, y) != background) reach[c] = std::max(reach[c], std::abs(y - centre));
  }
}

}  // namespace

TEST_F(ScopeChannels, EachChannelsTraceFollowsItsOwnSide) {
  auto* rack = dynamic_cast<TSynth*>(Seq->Synth);
  ASSERT_NE(rack, nullptr);
  Trigger("Track/KT719");
  TSequencerTrack* track = Seq->Tracks->GetTrack(Seq->Tracks->Count() - 1);
  TDSPPLuginX* card = nullptr;
  for (int32_t k = 0; k < rack->CardCount() && !card; ++k)
    if (rack->SlotAt(k).Id == track->Port) card = rack->SlotAt(k).Card();
  ASSERT_NE(card, nullptr);
  TAForm_Synth* rackWindow = ShowRackWindow();
  ASSERT_NE(rackWindow, nullptr);
  ASSERT_NE(rack->MasterSlot, nullptr);
  // The master card's menu, as a right click on it prepares it.
  rackWindow->PrepareCardMenu(rack->MasterSlot->Id);
  QAction* item = rackWindow->pmSynthCards->findChild<QAction*>("miOscilloscope1");
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->isVisible() && item->isEnabled());
  item->trigger();
  TAAForm_Oscilloscope* scope = OscilloscopeWindow();
  ASSERT_NE(scope, nullptr);
  ASSERT_TRUE(scope->isVisible());
  scope->resize(600, 400);
  QApplication::processEvents();

  struct TCase {
    int Pan;    // controller 10
    int Heard;  // 0 left, 1 right
  };
  for (const TCase& c : {TCase{127, 1}, TCase{0, 0}}) {
    SCOPED_TRACE(c.Heard ? "panned right" : "panned left");
    Send(*card, midi::kControlChange, 10, c.Pan);
    Send(*card, midi::kNoteOn, 57, 100);
    double sum[2] = {0, 0};
    size_t n = 0;
    for (int i = 0; i < 20; ++i) {
      {
        TEnginePump pump;
        pump.Run(100, [&](const float* v, int32_t count) {
          for (int32_t k = 0; k + 1 < count; k += 2, ++n)
            for (int ch = 0; ch < 2; ++ch) sum[ch] += double(v[k + ch]) * v[k + ch];
        });
      }
      QTest::qWait(60);
      DeliverPostsToGui();
    }
    QApplication::processEvents();
    const double db[2] = {10 * std::log10(sum[0] / double(n) + 1e-24), 10 * std::log10(sum[1] / double(n) + 1e-24)};
    // The device carries the note on one side only.
    ASSERT_GT(db[c.Heard], -50.0);
    ASSERT_LT(db[1 - c.Heard], db[c.Heard] - 30.0);

    const int top = scope->findChild<QSlider*>("tbScale")->parentWidget()->geometry().bottom() + 1;
    int reach[2];
    TraceReach(scope->grab().toImage(), top, reach);
    EXPECT_GE(reach[c.Heard], 3) << "the sounding side's trace";
    EXPECT_LE(reach[1 - c.Heard], 1) << "the silent side's trace";

    Send(*card, midi::kNoteOff, 57, 0);
    PumpedRmsDb(1500);
  }
  scope->close();
  QApplication::processEvents();
}
