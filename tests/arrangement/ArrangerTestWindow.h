/*
 * Lets tests steer a track master with mouse coordinates and read back the texts, cursors, timers
 * and menus it asked its window for. SetUp hooks the recording window into the sequencer's own
 * track master, so gestures act on the same song that undo restores. Rows come from the layout, so
 * a test that adds a track calls Relayout before it asks for Row or clicks. Bytes and Steps then
 * show what a gesture did to the song and to the undo list.
 */
#pragma once
// The arrangement window double: records what the track master asks of its
// window, and a fixture with a real sequencer laid out in a 1200 x 700 view.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../sequencer/SeqTestSupport.h"
#include "arrangement/ArrangerWindow.h"
#include "arrangement/WholeSequence.h"
#include "base/UndoManager.h"
#include "song/MeterKeys.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"

class TRecordingArrangerWindow : public TArrangerWindow {
 public:
  std::vector<std::string> Texts;
  std::vector<TArrCursor> Cursors;
  std::vector<std::pair<TArrTimer, bool>> Timers;  // started (true) or stopped
  int32_t Invalidates = 0;
  // PopupMenu returns this at once, so a test sets it before the gesture that opens the menu.
  int32_t Chosen = -1;
  std::vector<TMenuData> Menus;
  void SetStatusText(const std::string& text) override { Texts.push_back(text); }
  void SetCursor(TArrCursor kind) override { Cursors.push_back(kind); }
  int32_t PopupMenu(const TMenuData& menu, TArrPoint) override {
    Menus.push_back(menu);
    return Chosen;
  }
  // A fixed shift keeps the two coordinate systems apart: client (10, 20) becomes screen (110,
  // 70).
  TArrPoint ClientToScreen(TArrPoint p) override { return {p.X + 100, p.Y + 50}; }
  void StartTimer(TArrTimer kind, int32_t) override { Timers.emplace_back(kind, true); }
  void StopTimer(TArrTimer kind) override { Timers.emplace_back(kind, false); }
  void Invalidate(const TArrRect&) override { ++Invalidates; }
  std::string Text() const { return Texts.empty() ? std::string() : Texts.back(); }
  TArrCursor Cursor() const { return Cursors.empty() ? TArrCursor::Default : Cursors.back(); }
};

class ArrangerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/zarvo-arrlay-XXXXXX";
    Dir = ::mkdtemp(tmpl);
    Song.Seq->UndoManager->SetFolder(Dir);
    Tm = Song.Seq->TrackMaster.get();
    Tm->ArrangerWindow = &Win;
    Tm->SetBounds({0, 0, 1200, 700});
  }
  void TearDown() override {
    // Win is declared after Song and so destroyed before it; the track master must not keep a
    // pointer to it.
    Tm->ArrangerWindow = nullptr;
    Song.Seq->UndoManager->Clear();
    std::filesystem::remove_all(Dir);
  }
  std::vector<uint8_t> Bytes() {
    TMemoryStream m;
    SaveWholeSequence(*Tm, *Song.Seq, m);
    return m.Bytes();
  }
  int Steps() { return Song.Seq->UndoManager->Count(); }
  void Relayout() {
    DeliverPostsToGui();
    Tm->Layout();
  }
  int32_t BarTicks() { return Song.Seq->TPQN * 4; }
  TArrPoint Centre(const TArrRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }
  const TArrRow& Row(const TTrackObject* obj) {
    const TArrRow* r = Tm->RowOf(obj);
    EXPECT_NE(r, nullptr);
    // A missing row fails the test without ending it, so the caller still needs a row to read.
    static TArrRow none;
    return r ? *r : none;
  }
  // Press, move in steps, release (left button).
  void Drag(TArrPoint from, TArrPoint to, uint32_t shift = 0) {
    Tm->MouseMove(0, from.X, from.Y);
    // Only the press adds ssLeft; the moves and the release pass on the caller's shift alone.
    Tm->MouseDown(0, shift | TTrackMaster::ssLeft, from.X, from.Y);
    Tm->MouseMove(shift, (from.X + to.X) / 2, (from.Y + to.Y) / 2);
    Tm->MouseMove(shift, to.X, to.Y);
    Tm->MouseUp(0, shift, to.X, to.Y);
  }
  void Click(TArrPoint p, uint32_t shift = 0) {
    Tm->MouseMove(0, p.X, p.Y);
    Tm->MouseDown(0, shift | TTrackMaster::ssLeft, p.X, p.Y);
    Tm->MouseUp(0, shift, p.X, p.Y);
  }

  TSongHarness Song;
  TRecordingArrangerWindow Win;
  TTrackMaster* Tm = nullptr;
  std::string Dir;
};
