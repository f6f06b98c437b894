// The kit's small routines: the percentage scaling the song uses, the edit
// commands' default records, the track order by MIDI channel, and keeping
// the active window across a long operation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <cstring>
#include <string>
#include <vector>

#include "sequencer/EditDefaults.h"
#include "song/EventList.h"
#include "song/Markers.h"
#include "song/SequencerTrack.h"
#include "ui/PercentScale.h"
#include "ui/gui/ActiveWindowKeeper.h"

namespace {

template <class T> std::vector<uint8_t> BytesOf(const T& r, size_t n = sizeof(T)) {
  std::vector<uint8_t> b(n);
  std::memcpy(b.data(), &r, n);
  return b;
}

// Little-endian field lists as the defaults are written down.
struct TBytes {
  std::vector<uint8_t> v;
  TBytes& B(int x) { v.push_back(static_cast<uint8_t>(x)); return *this; }
  TBytes& W(int x) { B(x & 0xFF); return B((x >> 8) & 0xFF); }
  TBytes& D(int x) { W(x & 0xFFFF); return W((x >> 16) & 0xFFFF); }
};

}  // namespace

TEST(ScalePercent, ScalesThroughASinglePrecisionPercentage) {
  struct Row { int32_t a, b, c, want; };
  const Row rows[] = {
      {1, 3, 300, 100},      // 33.333332 x 3 = 99.99999..., rounds to 100
      {96, 120, 480, 384},   {120, 96, 480, 600},  {2, 4, 5, 2},  // 2.5: halves to even
      {-1, 3, 300, -100},    {7, 0, 1234, 1234},  // no ratio: c as it is
      {0, 0, 55, 55},
  };
  for (const Row& r : rows) EXPECT_EQ(ScalePercent(r.a, r.b, r.c), r.want) << r.a << "/" << r.b << " of " << r.c;
}

TEST(ScalePercent, MarkerTimesRescaleWithTheOneRoutine) {
  TMarkers markers;
  const int32_t times[] = {1, 7, 1000, 123457};
  for (int32_t t : times) AddMarker(t, "m" + std::to_string(t), markers);
  RescaleMarkerTimes(markers, 3, 300);
  ASSERT_EQ(markers.Count(), 4);
  for (int i = 0; i < markers.Count(); ++i) {
    const int32_t was = std::stoi(markers.GetMarker(i)->Name.substr(1));
    EXPECT_EQ(markers.GetMarker(i)->Time, ScalePercent(was, 3, 300)) << was;
  }
}

TEST(EditDefaults, RecordsHoldTheirDefaultBytes) {
  TQuantizeSettings q;
  q.Resolution = 1;
  SetQuantizeDefaults(q);
  EXPECT_EQ(BytesOf(q, 11), TBytes().W(30).B(100).B(50).B(100).B(0).W(0).B(1).B(1).B(0).v);

  TBetweenTimesParams b;
  b.Amounts[2] = 7;
  SetBetweenTimesDefaults(b);
  EXPECT_EQ(BytesOf(b), TBytes().W(30).B(0).B(100).B(100).B(100).B(100).B(0).D(0).D(0).v);

  THarmonyParams h;
  h.Intervals[6] = 0;
  SetHarmonyDefaults(h);
  EXPECT_EQ(BytesOf(h), (std::vector<uint8_t>{1, 1, 0, 3, 5, 7, 8, 10, 12, 15}));

  TRandomizerStruct r;
  r.Steps[10].On = 0;
  r.Rhythm.Pattern = {1, 2, 3};
  SetRandomizerDefaults(r);
  TBytes want;
  for (int i = 0; i < 64; ++i) want.B(1).B(0);
  want.W(8).W(30).B(0).B(0).B(0).B(0).D(0).W(30).W(120).B(90).B(0).B(0).B(0);
  EXPECT_EQ(BytesOf(r, kRandomizerStoredBytes), want.v);
  EXPECT_TRUE(r.Rhythm.Pattern.empty());

  TInsertControllerParams c;
  c.Number = 1;
  SetInsertControllerDefaults(c);
  EXPECT_EQ(BytesOf(c), TBytes().W(176).W(10).W(0).W(127).B(1).B(0).v);
}

TEST(KeepActiveWindow, OnlyTheOutermostEndRestores) {
  QWidget first, second;
  first.setWindowTitle("first");
  second.setWindowTitle("second");
  first.show();
  second.show();
  first.activateWindow();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::activeWindow(), &first);

  KeepActiveWindow(true, true);
  KeepActiveWindow(true, true);  // a nested bracket
  second.activateWindow();
  QApplication::processEvents();
  KeepActiveWindow(false, true);  // the inner end leaves the focus where it is
  QApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), &second);
  KeepActiveWindow(false, true);
  QApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), &first);
  EXPECT_EQ(KeepActiveWindowDepth(), 0);

  // Without restore the outermost end changes nothing.
  KeepActiveWindow(true, false);
  second.activateWindow();
  QApplication::processEvents();
  KeepActiveWindow(false, false);
  QApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), &second);
}
