// Song windows and bar views over a real sequencer: message delivery, the
// update counter, mouse flags, painting and the ruler's gestures.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTest>

#include "sequencer/SeqTestSupport.h"
#include "views/gui/BarView.h"
#include "views/gui/SequencerForm.h"

namespace {

class TTestPane : public TBarViewWindow {
 public:
  using TBarViewWindow::TBarViewWindow;
};

}  // namespace

TEST(SongWindowBase, PaneBuildsOverASequencer) {
  TSongHarness h;
  TTestPane pane;
  pane.resize(400, 100);
  pane.SetSequencer(h.Seq.get());
  EXPECT_EQ(pane.Sequencer(), h.Seq.get());
}
