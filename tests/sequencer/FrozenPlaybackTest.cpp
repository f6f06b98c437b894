// Frozen tracks during playback: a track frozen to a file sounds from it on
// the rack's audio-channel card, in step with how it sounded live.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "arrangement/FrozenTrack.h"
#include "cards/hosts/AudioChannelCard.h"
#include "engine/AudioLock.h"
#include "rack/MasterCard.h"
#include "rack/Synth.h"
#include "sequencer/SeqTestSupport.h"
#include "support/TestInstrument.h"

namespace fs = std::filesystem;

namespace {

const char* const kClickCardId = "FROZENPLAYCLICK.DLL";


class FrozenPlayback : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitAudioLocks();
    InitPostToGui();
    InitRateContexts();
    RegisterRackCard(kClickCardId, [](TDSPRateContext* c) -> std::unique_ptr<TDSPPLuginX> {
      return std::make_unique<TTestInstrument>(c);
    });
  }
  static void TearDownTestSuite() { UnregisterRackCard(kClickCardId); }
  void SetUp() override {
    char tmpl[] = "/tmp/zarvo-frozenplay-XXXXXX";
    Dir = std::string(::mkdtemp(tmpl)) + "/";
    Song = std::make_unique<TSongHarness>();
    Rack = std::make_unique<TSynth>();
    Rack->Init();
    Song->Seq->RemoveClock();
    Song->Seq->Synth = Rack.get();
    Rack->SetSequencer(Song->Seq.get());
    Song->Seq->InstallClock();
    CardId = AddCard(kClickCardId);
    AudioId = AddCard(kAudioChannelModuleId);
  }
  void TearDown() override {
    Song->Seq->Stop();
    Song->Seq->RemoveClock();
    Rack->SetSequencer(nullptr);
    Song.reset();
    Rack.reset();
    fs::remove_all(Dir);
  }
  int32_t AddCard(const char* module) {
    const int32_t id = Rack->NewCardId();
    EXPECT_TRUE(Rack->AddSynthCard(module, 1, 1, id, false)) << module;
    Rack->ConnectCards(id, 0, Rack->MasterSlot->Id, 0, 0, false);
    return id;
  }
  // A note per beat (120 BPM, 100 ms each).
  TSequencerTrack* ClickTrack(int beats) {
    TSequencerTrack* t = Song->AddTrack(ttSynth, static_cast<int16_t>(CardId), 0);
    TPattern* p = Song->Seq->TrackMaster->Patterns.NewPattern(-1);
    const int32_t tpqn = Song->Seq->TPQN;
    for (int b = 0; b < beats; ++b) {
      TEventRecord* e = NewEvent();
      e->Time = b * tpqn;
      e->EventType = 0x90;
      e->Data1 = 81;
      e->Data2 = 110;
      e->Length = tpqn / 5;
      p->AddSorted(e);
    }
    p->NotesChanged();
    TTrackClip* c = t->AddClip();
    c->SetPattern(p);
    c->SetPatternStart(0);
    return t;
  }
  // Plays the song from its start for ms milliseconds at the device rate; the left channel.
  std::vector<float> Play(int ms, int32_t rate) {
    Rack->SetRates(rate, rate);
    Song->Seq->SetPosition(false, 0);
    EXPECT_TRUE(Song->Seq->Play());
    std::vector<float> slice(static_cast<size_t>(2 * (rate / 1000))), left;
    left.reserve(static_cast<size_t>(ms) * (rate / 1000));
    for (int i = 0; i < ms; ++i) {
      // Faster than real time: the frozen files' read-ahead is waited for, as
      // the engine's real-time pace gives it time.
      if (Song->Seq->FrozenTracks) Song->Seq->FrozenTracks->WaitReady();
      {
        TAudioLockGuard lock;
        Rack->RenderAudio(slice.data(), static_cast<int32_t>(slice.size()));
      }
      for (size_t k = 0; k < slice.size(); k += 2) left.push_back(slice[k]);
    }
    Song->Seq->Stop();
    return left;
  }
  std::string Dir;
  std::unique_ptr<TSongHarness> Song;
  std::unique_ptr<TSynth> Rack;
  int32_t CardId = 0, AudioId = 0;
};

// Ten minutes of clicks, frozen at 44.1 kHz and played at 48 kHz: every click
// of the frozen track sounds within a millisecond of where the live track
// sounded it, to the end.
TEST_F(FrozenPlayback, AFrozenClickTrackStaysInStepWithTheLiveOne) {
  const int beats = 1200;
  TSequencerTrack* track = ClickTrack(beats);
  TRenderResult r;
  r.SampleRate = 44100;
  r.Folder = Dir;
  ASSERT_TRUE(Song->Seq->FreezeTracks(r));
  ASSERT_EQ(r.Entries.size(), 1u);

  const int32_t rate = 48000;
  const int ms = beats * 500 + 300;
  const std::vector<float> live = Play(ms, rate);

  Song->Seq->FrozenTracks = std::make_shared<TOfflineTracks>();
  TOfflineTrack* frozen = Song->Seq->FrozenTracks->AddTrack();
  ASSERT_TRUE(frozen->AddClip(r.Entries[0])->WaveValid());
  track->OfflineTrack = frozen;
  track->OfflineTrackId = frozen->Id;
  const std::vector<float> played = Play(ms, rate);

  const std::vector<size_t> a = Onsets(live, rate), b = Onsets(played, rate);
  ASSERT_EQ(a.size(), static_cast<size_t>(beats));
  ASSERT_EQ(b.size(), static_cast<size_t>(beats));
  double worst = 0;
  for (size_t k = 0; k < a.size(); ++k)
    worst = std::max(worst, std::fabs(static_cast<double>(b[k]) - static_cast<double>(a[k])) * 1000.0 / rate);
  EXPECT_LE(worst, 1.0);
  // The frozen track's card heard nothing: the sound came from the file.
  EXPECT_EQ(Rack->FrozenAudioCard(), Rack->CardById(AudioId));
  fs::remove(r.Entries[0].FileName);
}

// A frozen track is silent while muted, and two tracks frozen into one entry
// play it once, not twice as loud.
TEST_F(FrozenPlayback, SharedEntriesPlayOnceAndMutedTracksAreSilent) {
  TSequencerTrack* track = ClickTrack(8);
  TRenderResult r;
  r.SampleRate = 48000;
  r.Folder = Dir;
  ASSERT_TRUE(Song->Seq->FreezeTracks(r));
  ASSERT_EQ(r.Entries.size(), 1u);
  Song->Seq->FrozenTracks = std::make_shared<TOfflineTracks>();
  TOfflineTrack* frozen = Song->Seq->FrozenTracks->AddTrack();
  frozen->AddClip(r.Entries[0]);
  track->OfflineTrack = frozen;
  track->OfflineTrackId = frozen->Id;
  auto peak = [](const std::vector<float>& v) {
    float p = 0;
    for (float x : v) p = std::max(p, std::fabs(x));
    return p;
  };
  // A new master ramps to its volume over its first blocks (the freeze's
  // render passed them through): the level is taken once it stands.
  Play(100, 48000);
  const float one = peak(Play(4000, 48000));
  ASSERT_GT(one, 0.05f);
  TSequencerTrack* twin = ClickTrack(8);
  twin->OfflineTrack = frozen;
  twin->OfflineTrackId = frozen->Id;
  EXPECT_NEAR(peak(Play(4000, 48000)), one, one * 0.02);
  track->SetMute(true);
  twin->SetMute(true);
  EXPECT_LT(peak(Play(4000, 48000)), 1e-4f);
  fs::remove(r.Entries[0].FileName);
}

}  // namespace
