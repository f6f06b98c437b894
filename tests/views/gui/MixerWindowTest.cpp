// The mixer window on a song with a synth track and a MIDI-port track.
#include "views/gui/MixerWindow.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>

#include "arrangement/TrackMaster.h"
#include "base/GlobalSettings.h"
#include "engine/CallbackLists.h"
#include "engine/CardLevels.h"
#include "sequencer/SeqTestSupport.h"
#include "ui/gui/AudioFader.h"
#include "ui/gui/AudioMeters.h"
#include "ui/gui/QuickButtons.h"
#include "ui/gui/StaticText.h"

namespace {
QString OutputPath(const char* name) {
  QDir().mkpath(ZARVO_TEST_OUTPUT);
  return QString(ZARVO_TEST_OUTPUT) + "/" + name;
}

class MixerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zarvo-mixer-XXXXXX";
    Root = mkdtemp(pattern);
    OpenGlobalIni(Root + "/Zarvo_L.ini");
    SynthTrack = H.AddTrack(ttSynth, 7, 2);
    Card = H.Synth.AddCard(7);
    SynthTrack->OutputCard = Card;
    PortTrack = H.AddTrack(ttMidi, 1, 1);
    Mixer.SetSequencer(H.Seq.get());
    Mixer.InitWindow();
    Mixer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Mixer));
  }
  void TearDown() override {
    PublishCardLevels(7, 0, 0);
    MasterGain.store(1.0f);
    CloseGlobalIni();
    std::filesystem::remove_all(Root);
  }
  const TAAForm_Mixer::TStrip* StripOf(const TSequencerTrack* t) const {
    for (const auto& s : Mixer.Strips())
      if (s.Track == t) return &s;
    return nullptr;
  }

  std::string Root;
  TSongHarness H;
  TSequencerTrack *SynthTrack = nullptr, *PortTrack = nullptr;
  TRecordingCard* Card = nullptr;
  TAAForm_Mixer Mixer;
};
}  // namespace

TEST_F(MixerWindowTest, StripsShowTheirTracksAndAFaderDrivesItsOwnTrack) {
  ASSERT_EQ(Mixer.Strips().size(), 2u);
  const auto* port = StripOf(PortTrack);
  const auto* synth = StripOf(SynthTrack);
  ASSERT_TRUE(port && synth);
  EXPECT_EQ(port->CardButton->Caption(), "- N/A -");
  EXPECT_FALSE(port->CardButton->isEnabled());
  EXPECT_EQ(synth->CardButton->Caption(), "-- EQ --");
  // The card button opens the editor of the strip's own card.
  ASSERT_TRUE(synth->CardButton->isEnabled());
  QTest::mouseClick(synth->CardButton, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(Card->EditorsShown, 1);
  EXPECT_EQ(synth->Fader->Position(), SynthTrack->TrackVolume);
  Card->Events.clear();
  synth->Fader->SetPosition(100);
  EXPECT_EQ(SynthTrack->TrackVolume, 100);
  ASSERT_EQ(Card->Events.size(), 1u);
  EXPECT_EQ(Card->Events[0].Status, 0xB0);
  EXPECT_EQ(Card->Events[0].Data1, 7);
  EXPECT_EQ(Card->Events[0].Data2, 100);
  EXPECT_EQ(Card->Events[0].Channel, 2);
  EXPECT_EQ(synth->Edit->text(), "100");
  Mixer.grab().save(OutputPath("views-mixer-window.png"));
}

TEST_F(MixerWindowTest, MasterFaderSetsTheGainBothEditsAndTheSettingOnChange) {
  Mixer.MasterFaderLeft()->SetPosition(50);
  EXPECT_FLOAT_EQ(MasterGain.load(), 0.5f);
  EXPECT_EQ(Mixer.MasterFaderRight()->Position(), 50);
  EXPECT_EQ(Mixer.MasterEditLeft()->text(), "50");
  EXPECT_EQ(Mixer.MasterEditRight()->text(), "50");
  EXPECT_EQ(ReadGlobalInt("GLOBAL", "MASTEROUTPUTAMP", -1), 50);
  // The next showing starts from the stored value.
  Mixer.hide();
  EXPECT_TRUE(Mixer.Strips().empty());
  Mixer.show();
  EXPECT_EQ(Mixer.MasterFaderLeft()->Position(), 50);
  EXPECT_EQ(Mixer.Strips().size(), 2u);
  Mixer.MasterFaderLeft()->SetPosition(100);
}

TEST_F(MixerWindowTest, CardLevelsFeedThePeakHoldWhichClearsWithinTwoSeconds) {
  PublishCardLevels(7, 960, 480);
  Mixer.RefreshLevels();
  const auto* synth = StripOf(SynthTrack);
  const auto* port = StripOf(PortTrack);
  EXPECT_EQ(synth->PeakLeft, 1.0f);
  // In decibels, as the master reads.
  EXPECT_EQ(synth->Top->text(), "0,0");
  EXPECT_EQ(synth->Bottom->text(), "-24,0");
  EXPECT_TRUE(port->Top->text().isEmpty()) << "no card to meter";
  EXPECT_TRUE(port->Bottom->text().isEmpty());
  PublishCardLevels(7, 0, 0);
  Mixer.RefreshLevels();
  EXPECT_EQ(synth->Top->text(), "0,0") << "held";
  EXPECT_LE(Mixer.PeakTimer().interval(), 2000);
  EXPECT_TRUE(Mixer.PeakTimer().isActive());
  Mixer.ClearPeakHolds();
  Mixer.RefreshLevels();
  EXPECT_EQ(synth->Top->text(), "-96,0");
  EXPECT_EQ(Mixer.RefreshTimer().interval(), 10);
}

TEST_F(MixerWindowTest, DeletingATrackNeverMovesAnotherTracksVolume) {
  H.AddTrack(ttSynth, 7, 3);
  H.Seq->TracksChanged();
  DeliverPostsToGui();
  ASSERT_EQ(Mixer.Strips().size(), 3u);
  // The first track goes, so every later track moves up one place.
  TSequencerTrack* gone = H.Seq->Tracks->GetTrack(0);
  TAudioFader* stale = StripOf(gone)->Fader;
  std::map<TSequencerTrack*, int16_t> volumes;
  for (int i = 1; i < 3; ++i) {
    TSequencerTrack* t = H.Seq->Tracks->GetTrack(i);
    t->SetTrackVolume(static_cast<int16_t>(60 + 10 * i));
    volumes[t] = t->TrackVolume;
  }
  // Track ids follow the list order: the next track takes the id of the one that went.
  auto unchanged = [&] {
    for (const auto& [t, volume] : volumes) EXPECT_EQ(t->TrackVolume, volume) << t->TrackId();
  };
  H.Seq->TrackMaster->FreeTrackObject(gone);
  // Before the list's message arrives the strip still shows, but drives nothing.
  stale->SetPosition(20);
  unchanged();
  H.Seq->TracksChanged();
  DeliverPostsToGui();
  ASSERT_EQ(Mixer.Strips().size(), 2u);
  // The strips show the remaining tracks (the gone strip's fader may be
  // freed and its memory hold a new strip's: its address tells nothing).
  for (const auto& s : Mixer.Strips())
    EXPECT_TRUE(volumes.count(const_cast<TSequencerTrack*>(s.Track)) == 1) << s.ShownName;
  unchanged();
}

TEST_F(MixerWindowTest, SitsInTheAvailableAreaAtItsBottomLeft) {
  Mixer.PlaceOnScreen();
  const QRect area = Mixer.screen()->availableGeometry();
  const QRect frame = Mixer.frameGeometry();
  EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
  EXPECT_EQ(frame.left(), area.left());
  EXPECT_EQ(frame.bottom(), area.bottom());
  EXPECT_EQ(Mixer.minimumHeight(), Mixer.maximumHeight());
  EXPECT_TRUE(Mixer.isWindow());
}

// Each strip names its track (cut to the strip, whole in its tip) and shows its
// pan on a slider that drives the track; every control shows whole, also with
// the strips' scroll bar up.
TEST_F(MixerWindowTest, StripsShowTheTracksNameAndPanWhole) {
  SynthTrack->Name = "Warm pad with the long name";
  H.Seq->TracksChanged();
  DeliverPostsToGui();
  const auto* synth = StripOf(SynthTrack);
  const auto* port = StripOf(PortTrack);
  ASSERT_TRUE(synth && synth->Name && synth->Pan && port && port->Name);
  EXPECT_EQ(port->Name->toolTip(), "MIDI Chn 2");
  EXPECT_EQ(synth->Name->toolTip(), "Warm pad with the long name");
  EXPECT_TRUE(synth->Name->text().startsWith("Warm")) << synth->Name->text().toStdString();
  EXPECT_LE(synth->Name->fontMetrics().horizontalAdvance(synth->Name->text()), synth->Name->width());
  // Renamed elsewhere: the strip follows.
  PortTrack->Name = "Bass";
  Mixer.RefreshLevels();
  EXPECT_EQ(port->Name->text(), "Bass");

  EXPECT_EQ(synth->Pan->value(), 64);
  Card->Events.clear();
  synth->Pan->setValue(20);
  EXPECT_EQ(SynthTrack->Pan, 20);
  ASSERT_EQ(Card->Events.size(), 1u);
  EXPECT_EQ(Card->Events[0].Status, 0xB0);
  EXPECT_EQ(Card->Events[0].Data1, 10);
  EXPECT_EQ(Card->Events[0].Data2, 20);
  // Panned elsewhere: the slider follows without sending.
  Card->Events.clear();
  SynthTrack->SetPan(100);
  Mixer.RefreshLevels();
  EXPECT_EQ(synth->Pan->value(), 100);
  EXPECT_TRUE(Card->Events.empty());

  Mixer.resize(200, Mixer.height());
  QApplication::processEvents();
  ASSERT_TRUE(Mixer.StripArea()->horizontalScrollBar()->isVisible());
  const QRect seen = Mixer.StripArea()->viewport()->rect();
  for (const auto& s : Mixer.Strips())
    for (const QWidget* w : std::initializer_list<const QWidget*>{s.Name, s.Top, s.Fader, s.Meter, s.Edit,
                                                                   s.CardButton, s.Bottom, s.Pan}) {
      const QRect r = w->geometry();
      EXPECT_GE(r.top(), seen.top()) << w->metaObject()->className();
      EXPECT_LE(r.bottom(), seen.bottom()) << w->metaObject()->className();
    }
  Mixer.grab().save(OutputPath("views-mixer-names-pan.png"));
}

TEST(MixerWindow, ASongWithoutTracksHasNoStrips) {
  TSongHarness h;
  TAAForm_Mixer m;
  m.SetSequencer(h.Seq.get());
  m.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&m));
  EXPECT_TRUE(m.Strips().empty());
  m.RefreshLevels();
}
