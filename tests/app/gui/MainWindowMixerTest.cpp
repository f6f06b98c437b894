// The mixer window in the running program: the transport's "Mixer" button and
// the M key in the sequencer window open it on the song; M in the mixer frees it.
#include <gtest/gtest.h>

#include <cmath>

#include <QApplication>
#include <QPointer>
#include <QtTest/QTest>

#include "../../base/ProgramHome.h"
#include "../../audio/AudioTestSupport.h"
#include "app/DeltaApplication.h"
#include "app/MenuCommands.h"
#include "app/Project.h"
#include "app/ProjectList.h"
#include "app/StartupSequence.h"
#include "app/gui/MainWindow.h"
#include "app/gui/MainWindowMixer.h"
#include "arrangement/TrackMaster.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "sequencer/Sequencer.h"
#include "song/SequencerTrack.h"
#include "song/TrackList.h"
#include "ui/gui/QuickButtons.h"
#include "views/gui/MixerWindow.h"
#include "MainWindowTestSupport.h"
#include "cards/hosts/DesignHostCard.h"
#include "designer/CardSums.h"
#include "designer/DesignFile.h"
#include "designer/modules/DesignerModules.h"
#include "designer/modules/VoiceCombiner.h"
#include "engine/AudioLock.h"
#include "rack/MidiImportToCards.h"
#include <fstream>
#include "rack/Synth.h"
#include "sampler/SamplerEngine.h"
#include "song/EventRecord.h"
#include "song/Pattern.h"
#include "song/TrackClip.h"
#include "ui/gui/AudioFader.h"
#include "ui/gui/StaticText.h"

#include <QSlider>

TEST(MainWindowMixer, ButtonAndKeysOpenTheMixerOnTheSongAndMInTheMixerFreesIt) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  {
    TAAForm_Main w;
    ASSERT_TRUE(w.InitWholeSystem());
    auto* project = dynamic_cast<TCustomDeltaProject*>(GlobalProjects->Get(0));
    ASSERT_NE(project, nullptr);
    TSequencer* seq = project->Sequencer();
    TSequencerTrack* t = seq->TrackMaster->InsertTrackAt(seq->TrackMaster.get());
    t->SetTrackType(ttMidi);
    w.show();
    QApplication::processEvents();

    auto* button = w.findChild<TQuickButton*>("QuickButtonMixer");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    ASSERT_TRUE(button->OnClick);
    button->OnClick(button);
    QPointer<TAAForm_Mixer> mixer = MainMixer(w);
    ASSERT_FALSE(mixer.isNull());
    EXPECT_TRUE(mixer->isVisible());
    EXPECT_EQ(mixer->Sequencer(), seq);
    EXPECT_EQ(static_cast<int>(mixer->Strips().size()), seq->Tracks->Count());
    button->OnClick(button);
    EXPECT_EQ(MainMixer(w), mixer.data()) << "one mixer";

    // M in the mixer frees it.
    QApplication::setActiveWindow(mixer);
    ASSERT_EQ(QApplication::activeWindow(), mixer.data());
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : mixer.data(), Qt::Key_M);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(mixer.isNull());

    // M in the sequencer window opens it again.
    w.findChild<TQuickButton*>("btnViewSequencer")->OnClick(w.findChild<TQuickButton*>("btnViewSequencer"));
    QWidget* arrangement = w.findChild<QWidget*>("AForm_Sequencer");
    ASSERT_NE(arrangement, nullptr);
    QWidget* top = arrangement->window();
    top->show();
    QApplication::setActiveWindow(top);
    ASSERT_EQ(QApplication::activeWindow(), top);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : top, Qt::Key_M);
    QApplication::processEvents();
    ASSERT_NE(MainMixer(w), nullptr);
    EXPECT_TRUE(MainMixer(w)->isVisible());
    w.close();
  }
  ShutdownSequence();
  FinalizeUnits();
}

namespace {

const char* const kTestSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// A song as an imported MIDI file gives it: tracks on one General MIDI card,
// each setting its own volume at bar 1 and holding a note.
class MainWindowMixerSound : public mainwindowtest::TMainWindowTestOf<HeadlessUiServices> {
 protected:
  // Track i's note starts i x `beatsApart` beats in and holds `noteBeats` beats.
  void MakeSong(int tracks, int32_t noteBeats = 16, int32_t beatsApart = 0) {
    for (int i = 0; i < tracks; ++i) {
      TSequencerTrack* t = Seq->TrackMaster->InsertTrackAt(Seq->TrackMaster.get());
      t->SetTrackType(ttMidi);
      t->SetMIDIChannel(static_cast<int16_t>(i));
      TPattern* p = Seq->TrackMaster->Patterns.NewPattern(-1);
      TEventRecord* cc = NewEvent();
      cc->EventType = 0xB0;
      cc->Data1 = 7;
      cc->Data2 = 100;
      p->AddSorted(cc);
      TEventRecord* note = NewEvent();
      note->EventType = 0x90;
      note->Data1 = 48 + 12 * i;
      note->Data2 = 110;
      note->Time = i * beatsApart * Seq->TPQN;
      note->Length = noteBeats * Seq->TPQN;
      p->AddSorted(note);
      p->NotesChanged();
      TTrackClip* clip = t->AddClip();
      clip->SetPattern(p);
      clip->SetPatternStart(0);
    }
    auto* synth = dynamic_cast<TSynth*>(Seq->Synth);
    ASSERT_NE(synth, nullptr);
    PutTracksOnGmCard(*Seq, *synth, dynamic_cast<TSamplerEngine*>(Window->FileProject()->SamplerEngine()),
                      kTestSoundFont);
    for (int i = 0; i < tracks; ++i) ASSERT_NE(Seq->Tracks->GetTrack(i)->OutputCard, nullptr);
  }
  TAAForm_Mixer* OpenMixer() {
    auto* button = Window->findChild<TQuickButton*>("QuickButtonMixer");
    if (!button || !button->OnClick) return nullptr;
    button->OnClick(button);
    QApplication::processEvents();
    return MainMixer(*Window);
  }
  // The fader's thumb dragged with the mouse to the fader's foot.
  static void DragToFoot(TAudioFader& f) {
    f.grab();  // the thumb as drawn
    const TFaderRect& thumb = f.ThumbRect();
    const QPoint from((thumb.Left + thumb.Right) / 2, (thumb.Top + thumb.Bottom) / 2);
    QTest::mousePress(&f, Qt::LeftButton, {}, from);
    for (int y = from.y(); y <= f.height() + 20; y += 10) QTest::mouseMove(&f, QPoint(from.x(), y));
    QTest::mouseRelease(&f, Qt::LeftButton, {}, QPoint(from.x(), f.height() + 20));
    QApplication::processEvents();
  }
};

// A fader pulled down while stopped silences its track from the first block
// of every play, though the song sets the track's volume at bar 1.
TEST_F(MainWindowMixerSound, AFaderSetWhileStoppedIsTheTracksLevelInEveryPlay) {
  MakeSong(1);
  const mainwindowtest::TPlayed full = mainwindowtest::PlayFor(*Window, *Seq, 600);
  ASSERT_GT(full.RmsDb, -50.0);
  TAAForm_Mixer* mixer = OpenMixer();
  ASSERT_NE(mixer, nullptr);
  ASSERT_EQ(mixer->Strips().size(), 1u);
  TAudioFader& fader = *mixer->Strips()[0].Fader;
  for (int play = 0; play < 2; ++play) {
    SCOPED_TRACE(play);
    if (play == 0) DragToFoot(fader);
    ASSERT_EQ(fader.Position(), 0);
    Seq->SetSongPosition(0);
    const mainwindowtest::TPlayed faded = mainwindowtest::PlayFor(*Window, *Seq, 600);
    EXPECT_LT(faded.RmsDb, -90.0) << "full level " << full.RmsDb;
  }
}

// The strip's peak as its label reads it, in dB ("-12,5"); NaN when it is no dB text.
double ShownDb(const TStaticText& label) {
  const QString t = label.text();
  if (!t.contains(',')) return std::nan("");
  bool ok = false;
  const double v = QString(t).replace(',', '.').toDouble(&ok);
  return ok ? v : std::nan("");
}

// A card played live from the PC keyboard in the rack moves its own track's
// strip, whose peak reads in dB like the master's.
TEST_F(MainWindowMixerSound, ACardPlayedLiveMovesItsStripInDecibels) {
  TSynth* synth = dynamic_cast<TSynth*>(Seq->Synth);
  ASSERT_NE(synth, nullptr);
  Trigger("Track/KT719");
  TAAForm_Mixer* mixer = OpenMixer();
  ASSERT_NE(mixer, nullptr);
  ASSERT_EQ(mixer->Strips().size(), 1u);
  const TAAForm_Mixer::TStrip& strip = mixer->Strips()[0];
  synth->SetActiveCard(Seq->Tracks->GetTrack(0)->Port);
  TAForm_Synth* rack = ShowRackWindow();
  ASSERT_NE(rack, nullptr);
  QApplication::setActiveWindow(rack);
  QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : rack;
  QTest::keyPress(focus, Qt::Key_Q);
  mainwindowtest::TEnginePump pump;
  pump.Run(300, [](const float*, int32_t) {});
  mixer->RefreshLevels();
  QTest::keyRelease(focus, Qt::Key_Q);
  const double peak = ShownDb(*strip.Top);
  EXPECT_GT(peak, -60.0) << strip.Top->text().toStdString();
  EXPECT_LE(peak, 0.0) << strip.Top->text().toStdString();
}

// A card that meters nothing itself (a design) moves its strip too when played live.
TEST_F(MainWindowMixerSound, ADesignPlayedLiveMovesItsStrip) {
  RegisterDesignerModules();
  const std::string designFile = Home.Path + "sine.scd";
  {
    TSPList design;
    design.SetTopLevel(true);
    auto add = [&](int32_t code) { return design.AddNewProcessor(code, 0, 0); };
    TSPBase* out = add(mcOutputChannelSum);
    TSPBase* pitch = add(mcNotePitch);
    TSPBase* sine = add(92);
    TSPBase* voices = add(TSPVoiceCombiner::kModule.Code);
    sine->ConnectInput(0, 0, pitch);
    voices->ConnectInput(0, 0, sine);
    out->ConnectInput(0, 0, voices);
    out->ConnectInput(1, 0, voices);
    TMemoryStream bytes;
    WriteDesignFile(bytes, design);
    std::ofstream(designFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.Bytes().data()), static_cast<std::streamsize>(bytes.GetSize()));
  }
  auto* synth = dynamic_cast<TSynth*>(Seq->Synth);
  ASSERT_NE(synth, nullptr);
  Window->OpenFileByExtension(designFile);
  int32_t id = -1;
  for (int32_t i = 0; i < synth->CardCount(); ++i)
    if (dynamic_cast<TPBPlugin*>(synth->SlotAt(i).Card())) id = synth->SlotAt(i).Id;
  ASSERT_GE(id, 0);
  {
    TAudioLockGuard lock;
    synth->ConnectCards(id, 0, synth->MasterSlot->Id, 0, 0, false);
  }
  TSequencerTrack* track = Seq->TrackMaster->InsertTrackAt(Seq->TrackMaster.get());
  track->SetTrackType(ttSynth);
  track->SetPort(static_cast<int16_t>(id));
  track->RefreshOutput();
  Seq->TracksChanged();
  TAAForm_Mixer* mixer = OpenMixer();
  ASSERT_NE(mixer, nullptr);
  ASSERT_EQ(mixer->Strips().size(), 1u);
  const TAAForm_Mixer::TStrip& strip = mixer->Strips()[0];
  ASSERT_GE(strip.CardId, 0);
  synth->SetActiveCard(id);
  TAForm_Synth* rack = ShowRackWindow();
  ASSERT_NE(rack, nullptr);
  QApplication::setActiveWindow(rack);
  QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : rack;
  QTest::keyPress(focus, Qt::Key_Q);
  mainwindowtest::TEnginePump pump;
  pump.Run(300, [](const float*, int32_t) {});
  mixer->RefreshLevels();
  QTest::keyRelease(focus, Qt::Key_Q);
  EXPECT_GT(ShownDb(*strip.Top), -60.0) << strip.Top->text().toStdString();
}

// Two tracks on their own channels of one General MIDI card, one sounding at
// a time: the sounding track's strip moves, the other's stays at the floor.
TEST_F(MainWindowMixerSound, TracksSharingACardEachMeterTheirOwnChannel) {
  constexpr int32_t kApart = 16;
  MakeSong(2, 2, kApart);
  TAAForm_Mixer* mixer = OpenMixer();
  ASSERT_NE(mixer, nullptr);
  ASSERT_EQ(mixer->Strips().size(), 2u);
  ASSERT_GE(mixer->Strips()[0].CardId, 0);
  ASSERT_EQ(mixer->Strips()[0].CardId, mixer->Strips()[1].CardId);
  QWidget* play = mainwindowtest::TransportButton(*Window, "btnPlay");
  QWidget* stop = mainwindowtest::TransportButton(*Window, "btnStop");
  ASSERT_TRUE(play && stop);
  for (int sounding = 0; sounding < 2; ++sounding) {
    SCOPED_TRACE(sounding);
    Seq->SetSongPosition(sounding * kApart * Seq->TPQN);
    mixer->ClearPeakHolds();
    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_TRUE(Seq->Playing);
    {
      mainwindowtest::TEnginePump pump;
      for (int step = 0; step < 10; ++step) {
        pump.Run(40, [](const float*, int32_t) {});
        mixer->RefreshLevels();
      }
    }
    QTest::mouseClick(stop, Qt::LeftButton);
    // Track i plays on channel i; the list shows the tracks in another order.
    const bool firstSounds = mixer->Strips()[0].Track->MIDIChannel == sounding;
    const TAAForm_Mixer::TStrip& on = mixer->Strips()[firstSounds ? 0 : 1];
    const TAAForm_Mixer::TStrip& off = mixer->Strips()[firstSounds ? 1 : 0];
    EXPECT_GT(ShownDb(*on.Top), -60.0) << on.Top->text().toStdString();
    EXPECT_EQ(off.PeakLeft, 0.0f) << off.Top->text().toStdString();
    EXPECT_EQ(off.PeakRight, 0.0f);
    // The release dies away before the other track plays.
    mainwindowtest::TEnginePump pump;
    pump.Run(2000, [](const float*, int32_t) {});
  }
}

// Two audio tracks on their own channels of one Audio Channel card (the
// second put on the first's card, as its settings allow), each clip sounding
// alone: the sounding track's strip moves, the other's stays at the floor.
TEST_F(MainWindowMixerSound, AudioTracksSharingAChannelCardEachMeterTheirOwnChannel) {
  constexpr int32_t kApart = 16;
  auto* synth = dynamic_cast<TSynth*>(Seq->Synth);
  ASSERT_NE(synth, nullptr);
  ASSERT_TRUE(PutPluginsOnTracks(*Seq, *synth, TrackMenuModule("Audio Channel"), 1, true));
  TSequencerTrack* first = Seq->Tracks->GetTrack(0);
  ASSERT_TRUE(first && first->IsAudioChannelTrack());
  TSequencerTrack* second = Seq->TrackMaster->InsertTrackAt(Seq->TrackMaster.get());
  second->SetTrackType(ttSynth);
  second->SetPort(first->Port);
  second->SetMIDIChannel(1);
  ASSERT_EQ(second->OutputCard, first->OutputCard);
  audiotest::TTempDir dir;
  const std::string tone = dir / "tone.wav";
  audiotest::WriteBytes(tone, audiotest::PcmWave16(audiotest::Sine16(3 * 44100, 1, 440, 44100, 0.5), 1, 44100));
  const int32_t id = Seq->AudioFiles->AddFile(tone);
  ASSERT_GT(id, 0);
  ASSERT_NE(first->AddTakeClip(0, id), nullptr);
  ASSERT_NE(second->AddTakeClip(int64_t{kApart} * Seq->TPQN, id), nullptr);
  Seq->Tracks->ApplyOutputs();

  TAAForm_Mixer* mixer = OpenMixer();
  ASSERT_NE(mixer, nullptr);
  ASSERT_EQ(mixer->Strips().size(), 2u);
  ASSERT_GE(mixer->Strips()[0].CardId, 0);
  ASSERT_EQ(mixer->Strips()[0].CardId, mixer->Strips()[1].CardId);
  QWidget* play = mainwindowtest::TransportButton(*Window, "btnPlay");
  QWidget* stop = mainwindowtest::TransportButton(*Window, "btnStop");
  ASSERT_TRUE(play && stop);
  for (int sounding = 0; sounding < 2; ++sounding) {
    SCOPED_TRACE(sounding);
    Seq->SetSongPosition(sounding * kApart * Seq->TPQN);
    mixer->ClearPeakHolds();
    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_TRUE(Seq->Playing);
    {
      mainwindowtest::TEnginePump pump;
      pump.Paced = true;
      for (int step = 0; step < 10; ++step) {
        pump.Run(60, [](const float*, int32_t) {});
        mixer->RefreshLevels();
      }
    }
    QTest::mouseClick(stop, Qt::LeftButton);
    const bool firstSounds = mixer->Strips()[0].Track->MIDIChannel == sounding;
    const TAAForm_Mixer::TStrip& on = mixer->Strips()[firstSounds ? 0 : 1];
    const TAAForm_Mixer::TStrip& off = mixer->Strips()[firstSounds ? 1 : 0];
    EXPECT_GT(ShownDb(*on.Top), -60.0) << on.Top->text().toStdString();
    EXPECT_EQ(off.PeakLeft, 0.0f) << off.Top->text().toStdString();
    EXPECT_EQ(off.PeakRight, 0.0f);
  }
}

// The pan slider's value shows under it as it moves.
TEST_F(MainWindowMixerSound, PanningShowsThePanValue) {
  MakeSong(1);
  TAAForm_Mixer* mixer = OpenMixer();
  ASSERT_NE(mixer, nullptr);
  const TAAForm_Mixer::TStrip& strip = mixer->Strips()[0];
  ASSERT_NE(strip.PanValue, nullptr);
  EXPECT_EQ(strip.PanValue->text(), "C");
  static const struct {
    Qt::Key Key;
    int Presses;
    const char* Shown;
  } kCases[] = {
      {Qt::Key_Left, 4, "L 4"}, {Qt::Key_Right, 10, "R 6"}, {Qt::Key_Left, 80, "L 64"}, {Qt::Key_Right, 140, "R 63"}};
  strip.Pan->setFocus();
  for (const auto& c : kCases) {
    for (int i = 0; i < c.Presses; ++i) QTest::keyClick(strip.Pan, c.Key);
    EXPECT_EQ(strip.PanValue->text().toStdString(), c.Shown);
  }
  EXPECT_EQ(Seq->Tracks->GetTrack(0)->Pan, 127);
}

}  // namespace
