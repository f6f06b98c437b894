// The song's tempo track window and MIDI globals window: one of each per song,
// the tempo view's zoom kept across a close, the globals acting on the song at once.
#include <QDir>
#include <QPointer>

#include "SongWindowsFixture.h"
#include "sequencer/MidiGlobals.h"
#include "ui/gui/XPControls.h"
#include "views/gui/SeqGlobalsWindow.h"
#include "views/gui/SequencerViewPort.h"
#include "views/gui/TempoTrackEditor.h"

namespace {

void Screenshot(QWidget& w, const char* name) {
  // Saving an image does not create missing folders, so the output folder is made first.
  QDir().mkpath(ZARVO_TEST_OUTPUT);
  EXPECT_TRUE(w.grab().save(QString(ZARVO_TEST_OUTPUT) + "/" + name));
}

// Counts control changes with controller 123 on any channel: the mask drops the channel, so status
// 0xB3 becomes 0xB0 and matches.
int AllNotesOffSent(const TRecordingEngine& engine) {
  int n = 0;
  for (const TSentMidi& m : engine.Sent)
    if ((m.Status() & 0xF0) == 0xB0 && m.Data1() == 123) ++n;
  return n;
}

}  // namespace

using SongListWindows = SongWindowsFixture;

TEST_F(SongListWindows, TempoEditorOpensOncePerSongAndRestoresItsZoom) {
  SetRemember(true);
  QPointer<TAForm_TempoTrackEditor> e = ShowTempoTrackEditor(*Song.Seq, Owner.get());
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->isVisible());
  EXPECT_TRUE(e->isWindow());
  EXPECT_EQ(e->parentWidget(), Owner.get());  // its own task-bar window over the main window
  EXPECT_EQ(e->TempoView1->Sequencer(), Song.Seq.get());
  // A second call for the same song must return the open window and not build another.
  EXPECT_EQ(ShowTempoTrackEditor(*Song.Seq, Owner.get()), e.data());
  e->resize(640, 300);
  Screenshot(*e, "tempo-track-editor.png");

  e->TempoView1->SetHorzZoom(3.5);
  e->TempoView1->SetVertZoom(4.0);
  e->close();
  Pump();
  EXPECT_TRUE(e.isNull());
  // The lookup must forget the closed window, or the next call would hand out a freed one.
  EXPECT_EQ(FindTempoTrackEditor(*Song.Seq), nullptr);

  TAForm_TempoTrackEditor* again = ShowTempoTrackEditor(*Song.Seq, Owner.get());
  ASSERT_NE(again, nullptr);
  // The first window is gone, so these zooms can only come from the stored layout.
  EXPECT_FLOAT_EQ(again->TempoView1->HorzZoom(), 3.5f);
  EXPECT_FLOAT_EQ(again->TempoView1->VertZoom(), 4.0f);

  // Another song gets a window of its own.
  TSongHarness other;
  TAForm_TempoTrackEditor* second = ShowTempoTrackEditor(*other.Seq, Owner.get());
  EXPECT_NE(second, again);
  // Deleted by hand because its song is a local that ends with this test, while the window's owner
  // lives on.
  delete second;
}

TEST_F(SongListWindows, MidiGlobalsMoveTheTransposeAndScaleAtOnce) {
  QPointer<TAForm_SeqGlobals> g = ShowMidiGlobals(*Song.Seq, Owner.get(), nullptr);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(ShowMidiGlobals(*Song.Seq, Owner.get(), nullptr), g.data());
  EXPECT_EQ(g->windowTitle(), "Sequencer MIDI Globals");
  EXPECT_EQ(g->tbTranspose->minimum(), -36);
  EXPECT_EQ(g->tbTranspose->maximum(), 36);
  EXPECT_EQ(g->tbVelocity->value(), 100);

  Song.Engine.Sent.clear();
  g->tbTranspose->setValue(-5);
  EXPECT_EQ(Song.Seq->GlobalTranspose, -5);
  EXPECT_EQ(g->lblGlobalTranspose->text(), "-5 semi-tones");
  EXPECT_EQ(g->tbTranspose->toolTip(), "-5");
  EXPECT_EQ(AllNotesOffSent(Song.Engine), 0);  // stopped: nothing to silence

  g->tbVelocity->setValue(80);
  EXPECT_EQ(Song.Seq->VelocityScale, 80);
  // The factor is the percentage divided by 100, so 80 gives 0.8.
  EXPECT_DOUBLE_EQ(Song.Seq->VelocityScaleFactor, 0.8);
  EXPECT_EQ(g->lblGlobalVelScale->text(), "80%");

  // Toggling from the current state keeps the test independent of the box's default.
  g->cbxExcludeDrums->setChecked(!g->cbxExcludeDrums->isChecked());
  EXPECT_EQ(Song.Seq->ExcludeDrumTracks != 0, g->cbxExcludeDrums->isChecked());
  g->resize(g->sizeHint());
  Screenshot(*g, "midi-globals.png");

  // While playing, a transpose switches the sounding notes off.
  ASSERT_TRUE(Song.Play());
  // Cleared after the start, so that messages sent by starting playback are not counted.
  Song.Engine.Sent.clear();
  // The value must differ from the current -5, since a Qt slider signals no change when set to the
  // value it has.
  g->tbTranspose->setValue(7);
  EXPECT_EQ(Song.Seq->GlobalTranspose, 7);
  EXPECT_GT(AllNotesOffSent(Song.Engine), 0);
  Song.Seq->Stop();

  g->close();
  Pump();
  EXPECT_TRUE(g.isNull());
  EXPECT_EQ(FindMidiGlobals(*Song.Seq), nullptr);
}

TEST_F(SongListWindows, MidiTimeAdjustIsTheDispatchOffsetAndTheOption) {
  SetMidiTimeAdjust(*Song.Seq, 2.5f);
  // The callback writes to this local by reference, so the window has to be deleted before the
  // test returns.
  float option = 0;
  TAForm_SeqGlobals* g = ShowMidiGlobals(*Song.Seq, Owner.get(), [&](float v) { option = v; });
  // A fractional adjust shows as stored; the slider stands at the rounded place.
  EXPECT_EQ(g->lblMidiAdjust->text(), "2.5");
  // 2.5 lies halfway and ends at 2, so halves do not round up here. Placing the slider must not
  // feed back into the song either, or the label would have lost its fraction.
  EXPECT_EQ(g->tbiMidiAdjust->value(), 2);
  EXPECT_EQ(g->tbiMidiAdjust->minimum(), -512);
  EXPECT_EQ(g->tbiMidiAdjust->maximum(), 512);
  // One slider move has to reach the song's field, the offset used for the port, the option
  // callback and the label.
  g->tbiMidiAdjust->setValue(-40);
  EXPECT_FLOAT_EQ(Song.Seq->MidiTickOffset, -40.0f);
  EXPECT_DOUBLE_EQ(Song.Seq->MidiPortTickOffset(), -40.0);
  EXPECT_FLOAT_EQ(option, -40.0f);
  EXPECT_EQ(g->lblMidiAdjust->text(), "-40");
  delete g;
}
