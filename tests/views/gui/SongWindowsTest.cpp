// The sequencer and clip-editor windows as the song opens, messages and closes them.
#include <QCloseEvent>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPainter>

#include "SongWindowsFixture.h"
#include "engine/AudioLock.h"
#include "song/TrackClip.h"
#include "song/TrackList.h"
#include "views/gui/SequencerViewPort.h"
#include "views/gui/SequencerWindows.h"
#include "views/gui/TrackEditor.h"

using SongWindows = SongWindowsFixture;

// Editors are looked up by song and clip id. A second open of clip A must therefore hand back the
// same window, while clip B gets one of its own and the list counts two.
TEST_F(SongWindows, OpenClipEditorGivesOneWindowPerClip) {
  ASSERT_TRUE(Song.Seq->Tracks->OpenClipEditor(ClipA->ClipId));
  TAForm_ClipEditor* a = Windows->FindClipEditor(*Song.Seq, ClipA->ClipId);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->isVisible());
  EXPECT_EQ(a->GetClipNumber(), ClipA->ClipId);
  EXPECT_EQ(a->Clip(), ClipA);
  // The toolbar titles the window after the clip and its track.
  EXPECT_TRUE(a->windowTitle().startsWith("Piano Roll Editor")) << a->windowTitle().toStdString();
  EXPECT_TRUE(ClipA->Selected == 0) << "the editor takes the selection flag off its clip";

  ASSERT_TRUE(Song.Seq->Tracks->OpenClipEditor(ClipA->ClipId));
  EXPECT_EQ(Windows->FindClipEditor(*Song.Seq, ClipA->ClipId), a);
  ASSERT_TRUE(Song.Seq->Tracks->OpenClipEditor(ClipB->ClipId));
  TAForm_ClipEditor* b = Windows->FindClipEditor(*Song.Seq, ClipB->ClipId);
  EXPECT_NE(b, a);
  EXPECT_EQ(Windows->ClipEditors().size(), 2u);

  // Closing frees the editor; the same clip then opens a new one.
  a->close();
  // The freeing is a deferred delete that no running event loop carries out here, so Pump has to
  // deliver it before the list is checked.
  Pump();
  EXPECT_EQ(Windows->FindClipEditor(*Song.Seq, ClipA->ClipId), nullptr);
  EXPECT_EQ(Windows->ClipEditors().size(), 1u);
  ASSERT_TRUE(Song.Seq->Tracks->OpenClipEditor(ClipA->ClipId));
  // Checked against null and not against a: that editor is freed, and a new one may land at the
  // same address.
  EXPECT_NE(Windows->FindClipEditor(*Song.Seq, ClipA->ClipId), nullptr);
  EXPECT_EQ(Windows->ClipEditors().size(), 2u);
}

// A window is built with the audio lock free: laying out a clip's notes under
// it held a playing song's sound up for milliseconds. Opening the editor
// takes the lock only as selecting its clip does.
TEST_F(SongWindows, ClipEditorIsBuiltWithTheAudioLockFree) {
  // Clip B is selected first so that selecting A is a real change; the lock holds counted for that
  // one call become the baseline.
  ClipB->SelectOnly();
  ResetThisThreadAudioLockHolds();
  ClipA->SelectOnly();
  const uint64_t selecting = ThisThreadAudioLockHolds().Holds;
  // Goes back to the state the baseline was measured from, with the count at zero again, so both
  // figures cover the same change of selection.
  ClipB->SelectOnly();
  ResetThisThreadAudioLockHolds();
  ASSERT_TRUE(Song.Seq->Tracks->OpenClipEditor(ClipA->ClipId));
  // Equality is the point, not zero: opening also selects the clip, and any hold added by building
  // the window would push the count above the baseline.
  EXPECT_EQ(ThisThreadAudioLockHolds().Holds, selecting);
  TAForm_ClipEditor* editor = Windows->FindClipEditor(*Song.Seq, ClipA->ClipId);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->Clip(), ClipA);
}

TEST_F(SongWindows, OpeningAClipThatIsNotThereOpensNothing) {
  EXPECT_FALSE(Song.Seq->Tracks->OpenClipEditor(987654));
  EXPECT_TRUE(Windows->ClipEditors().empty());
  // Without a window link even an existing clip opens nothing, and the call reports it by
  // returning false. Tear-down clears the link anyway, so it need not be put back.
  SetSongWindowLink(nullptr);
  EXPECT_FALSE(Song.Seq->Tracks->OpenClipEditor(ClipA->ClipId));
  EXPECT_TRUE(Windows->ClipEditors().empty());
}

TEST_F(SongWindows, ClearedSongClosesClipEditorsButNotTheSequencerWindow) {
  Windows->ShowSequencerWindow(*Song.Seq);
  // A QPointer turns null when its object is destroyed, so the checks below can tell a freed
  // window from a hidden one without touching freed memory.
  QPointer<TAForm_Sequencer> seqWindow = Windows->SequencerWindow(*Song.Seq);
  ASSERT_TRUE(Song.Seq->Tracks->OpenClipEditor(ClipA->ClipId));
  QPointer<TAForm_ClipEditor> editor = Windows->FindClipEditor(*Song.Seq, ClipA->ClipId);
  Pump();

  // Posting only queues the message. Pump first delivers it, which closes the editor, and then
  // runs the delete that this closing deferred; the other order would leave the editor alive at
  // the check.
  Song.Seq->PostToAll(WM_SEQ_CLEARED, 0);
  Pump();
  EXPECT_TRUE(editor.isNull());
  EXPECT_TRUE(Windows->ClipEditors().empty());
  ASSERT_FALSE(seqWindow.isNull());
  EXPECT_TRUE(seqWindow->isVisible());
  EXPECT_EQ(Windows->SequencerWindow(*Song.Seq), seqWindow.data());

  // The user cannot close it either.
  seqWindow->close();
  // Had close() scheduled a delete, it would run here, so a pointer that is still set shows that
  // the window really refused.
  Pump();
  ASSERT_FALSE(seqWindow.isNull());
  EXPECT_TRUE(seqWindow->isVisible());
}

// A view port that counts the track messages it turns into calls.
class TCountingPort : public TSequencerViewPort {
 public:
  int Tracks = 0;
  // Counts and then passes the call on, so the port still does what the base class does.
  void TracksChanged() override {
    ++Tracks;
    TSequencerViewPort::TracksChanged();
  }
};

TEST_F(SongWindows, AttachingTwiceDeliversEachMessageOnce) {
  TCountingPort port;
  port.SetSequencer(Song.Seq.get());
  // Setting the same song again must not register the port a second time; if it did, one post
  // would count twice below.
  port.SetSequencer(Song.Seq.get());
  ASSERT_TRUE(Song.Seq->Tracks->OpenClipEditor(ClipA->ClipId));
  TAForm_ClipEditor* editor = Windows->FindClipEditor(*Song.Seq, ClipA->ClipId);
  editor->SetSequencer(Song.Seq.get());
  Pump();
  // Zeroed only after Pump, so messages left over from attaching and from opening the editor are
  // not counted.
  port.Tracks = 0;

  Song.Seq->PostToAll(WM_SEQ_TRACKS, 0);
  Pump();
  EXPECT_EQ(port.Tracks, 1);
  Song.Seq->PostToAll(WM_SEQ_DATA, 0);
  Pump();
  // A data message ends in the same call as a tracks message, so the count goes from 1 to 2.
  EXPECT_EQ(port.Tracks, 2);
}

TEST_F(SongWindows, FrontClipEditorClipIsTheClipOfTheFrontEditor) {
  EXPECT_EQ(Windows->FrontClipEditorClip(), nullptr);
  ASSERT_TRUE(Song.Seq->Tracks->OpenClipEditor(ClipB->ClipId));
  TAForm_ClipEditor* editor = Windows->FindClipEditor(*Song.Seq, ClipB->ClipId);
  // Activation is sent by hand, so the result does not depend on the platform bringing the window
  // to the front.
  QEvent activate(QEvent::WindowActivate);
  QCoreApplication::sendEvent(editor, &activate);
  EXPECT_EQ(Windows->FrontClipEditorClip(), ClipB);
  // The front window answers the edit messages first; a clip editor leaves them to the song.
  EXPECT_EQ(Windows->FrontEditMessage(0x300), 0);

  Windows->ShowSequencerWindow(*Song.Seq);
  QCoreApplication::sendEvent(Windows->SequencerWindow(*Song.Seq), &activate);
  // The editor for clip B is still open, but it is no longer the front window, and that alone
  // makes the answer null.
  EXPECT_EQ(Windows->FrontClipEditorClip(), nullptr);
}

TEST_F(SongWindows, ClipsMenuListsTheOpenEditorsOfTheSong) {
  std::unique_ptr<QMenu> none(Windows->BuildClipEditorsMenu(Song.Seq.get(), nullptr));
  // With no editor open the menu is not empty: it holds a single disabled entry that serves as a
  // hint.
  ASSERT_EQ(none->actions().size(), 1);
  EXPECT_EQ(none->actions()[0]->text(), "No Clip Editors - Right Click Sequencer And Clips For Commands");
  EXPECT_FALSE(none->actions()[0]->isEnabled());

  ASSERT_TRUE(Song.Seq->Tracks->OpenClipEditor(ClipA->ClipId));
  ASSERT_TRUE(Song.Seq->Tracks->OpenClipEditor(ClipB->ClipId));
  std::unique_ptr<QMenu> two(Windows->BuildClipEditorsMenu(Song.Seq.get(), nullptr));
  ASSERT_EQ(two->actions().size(), 2);
  EXPECT_EQ(two->actions()[0]->text(), Windows->FindClipEditor(*Song.Seq, ClipA->ClipId)->windowTitle().trimmed());
  // An entry carries its clip id as data, which ties it to a clip even if two titles read the
  // same.
  EXPECT_EQ(two->actions()[0]->data().toInt(), ClipA->ClipId);
  EXPECT_EQ(two->actions()[1]->data().toInt(), ClipB->ClipId);
}

TEST_F(SongWindows, WindowStateIsReadAndWrittenOnlyWithRememberLayout) {
  struct Case {
    bool Remember;
    const char* Stored;
    bool Maximised;
  };
  // A stored "2" maximises the window only with the option on; "9" and "x" are not usable states
  // and leave it normal.
  for (const Case& c : {Case{false, "2", false}, Case{true, "2", true}, Case{true, "9", false},
                        Case{true, "x", false}}) {
    WriteGlobalString("TRACKEDITOR", "WINDOWSTATE", c.Stored);
    // The dash is a marker that no real width would produce: if it is still there after closing,
    // nothing was written.
    WriteGlobalString("TRACKEDITOR", "FORMWIDTH", "-");
    SetRemember(c.Remember);
    ASSERT_TRUE(Song.Seq->Tracks->OpenClipEditor(ClipA->ClipId));
    TAForm_ClipEditor* editor = Windows->FindClipEditor(*Song.Seq, ClipA->ClipId);
    EXPECT_EQ(bool(editor->windowState() & Qt::WindowMaximized), c.Maximised) << c.Remember << c.Stored;
    editor->close();
    // Frees the editor, so the next row builds a new one that reads the stored state instead of
    // getting this one back.
    Pump();
    // Only with the option on is the layout written back.
    EXPECT_EQ(ReadGlobalString("TRACKEDITOR", "FORMWIDTH", "") != "-", c.Remember) << c.Remember << c.Stored;
  }
}

TEST_F(SongWindows, SequencerWindowPaintsThroughTheArrangementHooksAndSkipsTheCursorMeanwhile) {
  // The hooks are shared by the whole program, and the ones set below capture locals by reference,
  // so the saved set has to be back before this test returns.
  TSequencerWindowHooks saved = SequencerWindowHooks();
  int paints = 0, cursors = 0, attached = 0, detached = 0;
  TAForm_Sequencer* window = nullptr;
  SequencerWindowHooks().Attach = [&](TAForm_Sequencer&, TSequencer&) { ++attached; };
  SequencerWindowHooks().Detach = [&](TAForm_Sequencer&, TSequencer&) { ++detached; };
  SequencerWindowHooks().DrawPositionCursor = [&](TAForm_Sequencer&, TSequencer&) { ++cursors; };
  SequencerWindowHooks().Paint = [&](TAForm_Sequencer& w, TSequencer&, QPainter& p) {
    ++paints;
    EXPECT_TRUE(w.Painting());
    // A position message handled during the paint draws no cursor.
    w.PositionChanged();
    p.fillRect(w.ClientArea()->rect(), Qt::darkCyan);
  };
  // The first request creates the window and attaches it, but leaves it hidden.
  window = Windows->SequencerWindow(*Song.Seq);
  EXPECT_EQ(attached, 1);
  // Hidden: a position message draws nothing.
  window->PositionChanged();
  EXPECT_EQ(cursors, 0);
  window->show();
  window->PositionChanged();
  EXPECT_EQ(cursors, 1);
  // grab() paints at once, so the counters can be read on the next line. The cursor count staying
  // at 1 shows that the PositionChanged call inside the paint was skipped.
  QImage img = window->ClientArea()->grab().toImage();
  EXPECT_GE(paints, 1);
  EXPECT_EQ(cursors, 1);
  EXPECT_FALSE(window->Painting());
  EXPECT_EQ(img.pixelColor(img.width() / 2, img.height() / 2), QColor(Qt::darkCyan));
  // The track master's repaint request reaches the window.
  ASSERT_TRUE(Song.Seq->TrackMaster->OnRepaint);
  // Called while the counting hooks are still installed, so the detach is seen. Tear-down calls it
  // again for the same song.
  Windows->SequencerGoing(*Song.Seq);
  EXPECT_EQ(detached, 1);
  EXPECT_FALSE(Song.Seq->TrackMaster->OnRepaint);
  SequencerWindowHooks() = saved;
}

TEST_F(SongWindows, ScreenshotsOfBothWindows) {
  QDir().mkpath(ZARVO_TEST_OUTPUT);
  Windows->ShowSequencerWindow(*Song.Seq);
  TAForm_Sequencer* seqWindow = Windows->SequencerWindow(*Song.Seq);
  seqWindow->resize(800, 400);
  ASSERT_TRUE(Song.Seq->Tracks->OpenClipEditor(ClipA->ClipId));
  TAForm_ClipEditor* editor = Windows->FindClipEditor(*Song.Seq, ClipA->ClipId);
  editor->resize(900, 600);
  Pump();
  for (QWidget* w : {static_cast<QWidget*>(seqWindow), static_cast<QWidget*>(editor)}) {
    QImage shot = w->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // A grab is sized in device pixels, so this holds at a device pixel ratio of 1.
    EXPECT_EQ(shot.size(), w->size());
    QString file = QString(ZARVO_TEST_OUTPUT) + "/" + w->objectName() + ".png";
    ASSERT_TRUE(shot.save(file)) << file.toStdString();
    EXPECT_FALSE(QImage(file).isNull());
  }
}

TEST_F(SongWindows, EditorsOutlivingTheListCloseSafely) {
  ASSERT_TRUE(Song.Seq->Tracks->OpenClipEditor(ClipA->ClipId));
  QPointer<TAForm_ClipEditor> editor = Windows->FindClipEditor(*Song.Seq, ClipA->ClipId);
  // The owner frees the list first, as the main window frees its children in order.
  delete Windows;
  // Tear-down needs a list to call. The new one does not know the editor, which must now close
  // without reaching back to the list that is gone.
  Windows = new TSongWindows(Owner.get());
  ASSERT_FALSE(editor.isNull());
  editor->close();
  Pump();
  EXPECT_TRUE(editor.isNull());
}

TEST_F(SongWindows, EditorsFreedAfterTheirSongTouchNothingOfIt) {
  ASSERT_TRUE(Song.Seq->Tracks->OpenClipEditor(ClipA->ClipId));
  ASSERT_TRUE(Song.Seq->Tracks->OpenClipEditor(ClipB->ClipId));
  QPointer<TAForm_ClipEditor> closed = Windows->FindClipEditor(*Song.Seq, ClipA->ClipId);
  QPointer<TAForm_ClipEditor> open = Windows->FindClipEditor(*Song.Seq, ClipB->ClipId);
  ASSERT_FALSE(closed.isNull());
  ASSERT_FALSE(open.isNull());
  // One editor closed (its delete deferred), one outside any list, as at shut-down.
  closed->close();
  delete Windows;
  Windows = new TSongWindows(Owner.get());
  // The song goes while one editor awaits its delete and the other is still open. Both must have
  // let go of it by then, as the null Sequencer() shows for the open one.
  Song.Seq.reset();
  EXPECT_EQ(open->Sequencer(), nullptr);
  Pump();
  EXPECT_TRUE(closed.isNull());
  delete open.data();
  EXPECT_TRUE(open.isNull());
  // The fixture's tear-down goes through a song.
  Song.Seq = std::make_unique<TSequencer>();
  // Tear-down passes the song by reference, so the pointer must not stay empty.
  Song.Seq->Synth = &Song.Synth;
}
