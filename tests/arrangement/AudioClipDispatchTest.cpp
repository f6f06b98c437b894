// Audio clips in the due-event dispatch: a playing song hands each clip's
// player to the track's channel card when the clip's time comes, from the
// right frame, and takes it back when the clip ends or the song stops.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "arrangement/TrackMaster.h"
#include "audio/AudioTestSupport.h"
#include "song/SongAudioPool.h"
#include "audio/WavePlayBuffer.h"
#include "cards/hosts/AudioChannelCard.h"
#include "rack/SynthTestSupport.h"
#include "sequencer/Sequencer.h"
#include "song/RackLinks.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/TempoList.h"
#include "song/TrackClip.h"
#include "song/TrackList.h"

namespace {

class TAudioOnlyEngine : public TSequencerEngineLink {
 public:
  void SendMidi(int32_t, uint32_t) override {}
  bool AudioEnabled() override { return true; }
};

// A song of audio tracks on one channel strip of a real rack; the rack's
// render drives the song clock one slice at a time.
class AudioClipDispatchTest : public RackTest {
 protected:
  void SetUp() override {
    RackTest::SetUp();
    SetSequencerEngine(&Engine);
    Strip = Add(kAudioChannelModuleId);
    Wire(Strip, MasterId());
    Seq = std::make_unique<TSequencer>();
    Seq->Synth = Rack.get();
    Rack->SetSequencer(Seq.get());
    Seq->InstallClock();
    Seq->TempoList->GetEvent(0)->Data1 = 12000;  // 120 beats per minute
    Seq->TempoList->Changed();
    // A 1 kHz tone of 100 ms: its first frames are already well above silence.
    Tone = Dir / "tone.wav";
    audiotest::WriteBytes(Tone, audiotest::PcmWave16(audiotest::Sine16(4410, 1, 1000, 44100, 0.9), 1, 44100));
    ToneId = Seq->AudioFiles->AddFile(Tone);
    ASSERT_GT(ToneId, 0);
  }
  void TearDown() override {
    Seq->Stop();
    Rack->SetSequencer(nullptr);
    Seq.reset();
    SetSequencerEngine(nullptr);
    DeliverPostsToGui();
    RackTest::TearDown();
  }
  TSequencerTrack* AddTrack(int16_t channel) {
    TSequencerTrack* t = Seq->TrackMaster->InsertTrackAt(Seq->TrackMaster.get());
    t->SetTrackType(ttSynth);
    t->SetPort(static_cast<int16_t>(Strip));
    t->SetMIDIChannel(channel);
    EXPECT_NE(t->OutputCard, nullptr);
    return t;
  }
  double TickMs(int64_t tick) { return Seq->TicksToTempoTime(tick); }
  // Milliseconds at which the left output first rises above silence after `from` ms.
  double OnsetMs(const std::vector<float>& out, double fromMs) {
    const double rate = Rack->RateContext().SampleRate;
    for (size_t f = static_cast<size_t>(fromMs * rate / 1000.0); 2 * f < out.size(); ++f)
      if (std::fabs(out[2 * f]) > 0.01) return static_cast<double>(f) * 1000.0 / rate;
    return -1;
  }
  TInstrAudioChannel1& Card() { return RackTest::Card<TInstrAudioChannel1>(Strip); }

  TAudioOnlyEngine Engine;
  audiotest::TTempDir Dir;
  std::unique_ptr<TSequencer> Seq;
  int32_t Strip = 0;
  std::string Tone;
  int32_t ToneId = -1;
};

}  // namespace

TEST_F(AudioClipDispatchTest, ClipsOfAPlayingSongStartWithinOneMillisecondOfTheirTime) {
  TSequencerTrack* a = AddTrack(0);
  TSequencerTrack* b = AddTrack(1);
  const int64_t starts[] = {240, 721, 1203};  // 1000 ms, about 3004 ms and 5012 ms at 120 ticks a beat
  a->AddTakeClip(starts[0], ToneId);
  b->AddTakeClip(starts[1], ToneId);
  a->AddTakeClip(starts[2], ToneId);
  ASSERT_EQ(a->ClipList.Count(), 2);
  ASSERT_NE(a->ClipList.GetClip(0)->PlayBuffer, nullptr);
  ASSERT_TRUE(Seq->Play());
  std::vector<float> out;
  Render(5300, &out);
  double previousEnd = 0;
  for (int64_t start : starts) {
    const double want = TickMs(start);
    // Silence up to the clip, then the clip within a millisecond of its time.
    EXPECT_EQ(OnsetMs(out, previousEnd), OnsetMs(out, want - 5)) << start;
    EXPECT_NEAR(OnsetMs(out, want - 5), want, 1.0) << start;
    previousEnd = want + 120;
  }
  // Each played out and left the card; nothing waited for the disk.
  EXPECT_EQ(Card().ClipPlayerCount(), 0);
  for (void* p : a->ClipList.Raw()) EXPECT_EQ(static_cast<TTrackClip*>(p)->PlayBuffer->Underruns(), 0u);
}

TEST_F(AudioClipDispatchTest, StartingInsideAClipPlaysFromThatPointAndStopTakesThePlayerBack) {
  TSequencerTrack* a = AddTrack(0);
  a->AddTakeClip(0, ToneId);
  Seq->SetPosition(true, 6);  // 25 ms into the tone
  ASSERT_TRUE(Seq->Play());
  std::vector<float> out;
  Render(10, &out);
  EXPECT_EQ(Card().ClipPlayerCount(), 1);
  TTrackClip* clip = a->ClipList.GetClip(0);
  // The player stands 25 ms plus the rendered time into the file.
  const double frames = clip->PlayBuffer->Player()->Position();
  EXPECT_NEAR(frames, 44.1 * (25 + 10), 44.1);
  Seq->Stop();
  EXPECT_EQ(Card().ClipPlayerCount(), 0);
  EXPECT_EQ(clip->PlayBuffer->Card, nullptr);
  // A muted track's clip does not sound, and takes the player back when muted mid-clip.
  Seq->SetPosition(true, 0);
  ASSERT_TRUE(Seq->Play());
  Render(5);
  EXPECT_EQ(Card().ClipPlayerCount(), 1);
  a->SetMute(true);
  Render(5);
  EXPECT_EQ(Card().ClipPlayerCount(), 0);
}

TEST_F(AudioClipDispatchTest, RemovingAPlayingClipTakesItsPlayerOffTheCard) {
  TSequencerTrack* a = AddTrack(0);
  TTrackClip* clip = a->AddTakeClip(0, ToneId);
  ASSERT_TRUE(Seq->Play());
  Render(5);
  ASSERT_EQ(Card().ClipPlayerCount(), 1);
  a->RemoveClip(clip);
  EXPECT_EQ(Card().ClipPlayerCount(), 0);
  Render(5);  // the card no longer reaches the freed player (the sanitizer build would abort)
}
