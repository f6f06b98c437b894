// The render road: tracks playing cards, rate conversion, the clock hook,
// taps, record sources, port buffers, notifications and recording.
#include <algorithm>
#include <cmath>

#include "SynthTestSupport.h"
#include "base/RealTime.h"
#include "sequencer/SeqTestSupport.h"
#include "plugin/HostMessages.h"

namespace {

// A song whose clock is the rack's render road.
class RackSongTest : public RackTest {
 protected:
  // The harness's clock is removed first and installed again only when sequencer and rack know
  // each other, so that InstallClock finds the rack to hook into.
  void SetUp() override {
    RackTest::SetUp();
    Song = std::make_unique<TSongHarness>();
    Song->Engine.Audio = true;
    Song->Seq->RemoveClock();
    Song->Seq->Synth = Rack.get();
    Rack->SetSequencer(Song->Seq.get());
    Song->Seq->InstallClock();
  }
  // Takes the links down in reverse: the clock goes while both sides are alive, and the rack
  // forgets the sequencer before the song that owns it is destroyed.
  void TearDown() override {
    Song->Seq->Stop();
    Song->Seq->RemoveClock();
    Rack->SetSequencer(nullptr);
    Song.reset();
    RackTest::TearDown();
  }
  std::unique_ptr<TSongHarness> Song;
};

TEST_F(RackSongTest, TrackOnACardIdSoundsWhileTheNotePlays) {
  const int32_t id = Add(kTestInstrumentId);
  Wire(id, MasterId());
  TSequencerTrack* t = Song->AddTrack(ttSynth, static_cast<int16_t>(id), 0);
  ASSERT_EQ(t->OutputCard, Rack->CardById(id));
  // 240 ticks at 120 ticks a beat and 120 BPM last one second, so the 1500 ms rendered below leave
  // about half a second for the release and silence.
  Song->AddClip(t, 0, {{0, 69, 100, 240}});  // A 440
  ASSERT_TRUE(Song->Play());
  std::vector<float> out;
  Render(1500, &out);
  const std::vector<double> l = LeftOf(out);
  const double rate = Rack->RateContext().SampleRate;
  // Where the note sounds, and that it stops.
  size_t first = 0, last = 0;
  for (size_t i = 0; i < l.size(); ++i)
    if (std::fabs(l[i]) > 1e-3) {
      if (!first) first = i;
      last = i;
    }
  // Also protects the trimming below: 0.1 s is 4410 samples at 44100 Hz, more than the 2 x 2000
  // that are cut off.
  ASSERT_GT(last, first + static_cast<size_t>(0.1 * rate));
  // Attack and release are cut away so that only the steady tone is measured.
  std::vector<double> body(l.begin() + static_cast<long>(first + 2000), l.begin() + static_cast<long>(last - 2000));
  EXPECT_NEAR(ZeroCrossingHz(body, rate), 440.0, 440.0 * 0.005);
  EXPECT_LT(last + static_cast<size_t>(0.2 * rate), l.size());  // silent well before the end
  EXPECT_LT(Rms(l, l.size() - static_cast<size_t>(0.2 * rate), l.size()), 1e-6);
}

TEST_F(RackSongTest, DeletingTheCardClearsTheTrackOutput) {
  const int32_t id = Add(kTestInstrumentId);
  TSequencerTrack* t = Song->AddTrack(ttSynth, static_cast<int16_t>(id), 0);
  ASSERT_NE(t->OutputCard, nullptr);
  // Made active so that the deletion has to choose another active card, which must be the master.
  Rack->SetActiveCard(id);
  ASSERT_TRUE(Rack->DeleteCard(id));
  EXPECT_EQ(t->OutputCard, nullptr);
  EXPECT_EQ(Rack->ActiveCard, Rack->MasterCard);
}

TEST_F(RackSongTest, ClockHookTicksOncePerCallBeforeTheSlice) {
  // The note lasts 30000 / 120 = 250 beats, 125 s at 120 BPM, so the song cannot run out during
  // the render. The second half shows that rendering alone does not move the song once the hook is
  // gone.
  Song->AddClip(Song->AddTrack(ttMidi, 1, 0), 0, {{0, 60, 100, 30000}});
  ASSERT_TRUE(Song->Play());
  const int64_t before = Song->Seq->SongPosition();
  Render(1000);
  EXPECT_GT(Song->Seq->SongPosition(), before);
  Song->Seq->RemoveClock();
  const int64_t stopped = Song->Seq->SongPosition();
  Render(100);
  EXPECT_EQ(Song->Seq->SongPosition(), stopped);
}

TEST_F(RackTest, ChannelRoutedMidiSoundsAndStops) {
  const int32_t id = Add(kTestInstrumentId);
  Wire(id, MasterId());
  TCardProperty p;
  p.Name = "Midi Channel";
  // The property counts channels from 1 and the event's last field from 0, so 5 here matches the 4
  // sent below.
  p.IntValue = 5;
  Rack->SlotById(id)->Properties = {p};
  // The properties were written straight into the slot, so the routing has to be rebuilt before
  // the card can receive on that channel.
  Rack->RebuildPortRouting();
  Rack->SendMidiToPortCards(TSynthCardEventData{0x90, 69, 100, 4});
  std::vector<float> on, off;
  Render(200, &on);
  Rack->SendMidiToPortCards(TSynthCardEventData{0x80, 69, 0, 4});
  Render(400, &off);
  const double rate = Rack->RateContext().SampleRate;
  EXPECT_NEAR(ZeroCrossingHz(LeftOf(on, 2000), rate), 440.0, 2.2);
  // The buffer is interleaved, so the left channel has off.size() / 2 samples and this range is
  // its second half. The release has 200 ms to end, after which the output must be exactly zero.
  EXPECT_EQ(Rms(LeftOf(off), off.size() / 4, off.size() / 2), 0.0);
}

TEST_F(RackTest, PcKeyZSoundsTheActiveCardAndStopsOnRelease) {
  const int32_t id = Add(kTestInstrumentId);
  Wire(id, MasterId());
  Rack->SetActiveCard(id);
  ASSERT_TRUE(Rack->Keyboard.KeyDown(TKeyMessage{90, 0}));  // "Z": the root of the keyboard's octave
  std::vector<float> on, off;
  Render(200, &on);
  Rack->Keyboard.KeyUp(TKeyMessage{90, 0});
  Render(400, &off);
  const double rate = Rack->RateContext().SampleRate;
  // The root note is 12 x octave, turned into a frequency relative to A 440 (note 69). Octave 5
  // gives note 60: 440 x 2^(-9/12) = 261.6 Hz.
  const double hz = 440.0 * std::pow(2.0, (12.0 * Rack->Keyboard.Octave() - 69.0) / 12.0);
  EXPECT_NEAR(ZeroCrossingHz(LeftOf(on, 2000), rate), hz, hz * 0.005);
  EXPECT_EQ(Rms(LeftOf(off), off.size() / 4, off.size() / 2), 0.0);
}

TEST_F(RackTest, EqualRatesCopyOneSliceFromTheRingStart) {
  const int32_t s = Add(kSineCardId);
  Wire(s, MasterId());
  std::vector<float> out;
  Render(1, &out);
  const double* slice = Rack->MasterCard->Slice();
  ASSERT_EQ(out.size(), 88u);
  // Exact equality is intended: without resampling the only change is the cast from double to
  // float. One millisecond at 44100 Hz is 44 stereo frames, the 88 values checked above.
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], static_cast<float>(slice[i]));
}

struct TRateCase {
  int32_t Project, Device;
};

TEST_F(RackTest, ResampledSineKeepsPitchWithoutSteps) {
  for (const TRateCase c : {TRateCase{44100, 48000}, TRateCase{48000, 44100}}) {
    SCOPED_TRACE(std::to_string(c.Project) + " -> " + std::to_string(c.Device));
    // Drops the previous case's cards before the rates change, so only one sine reaches the
    // master.
    Rack->NewConfig();
    Rack->SetRates(c.Project, c.Device);
    ASSERT_TRUE(Rack->Resampling());
    const int32_t s = Add(kSineCardId);
    Wire(s, MasterId());
    std::vector<float> out;
    Render(2000, &out, c.Device);
    const std::vector<double> l = LeftOf(out, static_cast<size_t>(c.Device / 100));  // past the start-up
    EXPECT_NEAR(ZeroCrossingHz(l, c.Device), 1000.0, 0.5);
    double peak = 0, step = 0;
    for (size_t i = 1; i < l.size(); ++i) {
      peak = std::max(peak, std::fabs(l[i]));
      step = std::max(step, std::fabs(l[i] - l[i - 1]));
    }
    // The largest difference between neighbouring samples of a clean sine is 2 x peak x sin(pi x f
    // / rate). For 1000 Hz at 48000 Hz that is about 0.131 x peak. A jump at a ring or slice edge
    // would exceed it, and 5% is left for interpolation error.
    const double clean = 2 * peak * std::sin(M_PI * 1000.0 / c.Device);
    EXPECT_LT(step, clean * 1.05);
  }
}

TEST_F(RackTest, RenderAllocatesNothing) {
  const int32_t s = Add(kTestInstrumentId);
  Wire(s, MasterId());
  // Work done only on the first slices after wiring happens here, before allocations are counted.
  // The note, the output buffer and the lock are also set up ahead of the count.
  Render(2);
  Rack->CardObject(s)->MidiIn(TSynthCardEventData{0x90, 60, 100, 0});
  std::vector<float> slice(88);
  TAudioLockGuard lock;
  ZARVO_REALTIME_SCOPE();
  const uint64_t before = ThreadAllocationCount();
  for (int i = 0; i < 20; ++i) Rack->RenderAudio(slice.data(), 88);
  EXPECT_EQ(ThreadAllocationCount(), before);
}

// ---- notifications and recording -------------------------------------------------------------

TEST_F(RackTest, WiringNotificationMarksTheOrderDirtyHeadless) {
  const int32_t s = Add(kSineCardId);
  // Adding a card changes the wiring order, and one rendered slice brings it up to date. The flag
  // seen afterwards is then due to the notification alone.
  Render(1);
  ASSERT_FALSE(Rack->RoutingDirty);
  Rack->CardObject(s)->Notify(kNotifyWiring, 0);
  EXPECT_TRUE(Rack->RoutingDirty);
}

class RackRecordTest : public RackSongTest {
 protected:
  void SetUp() override {
    RackSongTest::SetUp();
    Id = Add(kTestInstrumentId);
    Rack->OnRecordEvent = [this](const TCardEventRecord& r) { Recorded.push_back(r); };
    // The flags are set directly instead of calling Play, so events count as recorded without a
    // running song.
    Song->Seq->Recording = 1;
    Song->Seq->Playing.store(1);
  }
  void TearDown() override {
    Song->Seq->Recording = 0;
    Song->Seq->Playing.store(0);
    RackSongTest::TearDown();
  }
  // The card reports a parameter change from the audio thread.
  void ReportFromAudioThread(int32_t param, double value) {
    TDSPPLuginX& c = *Rack->CardObject(Id);
    // Done before the count starts: only Notify has to be free of allocations. It queues the
    // event, and OnRecordEvent sees it later, when the test calls DeliverCardEvents.
    c.SetParamNormalized(param, value);
    TAudioLockGuard lock;
    ZARVO_REALTIME_SCOPE();
    const uint64_t before = ThreadAllocationCount();
    c.Notify(kNotifyParam, param);
    EXPECT_EQ(ThreadAllocationCount(), before);
  }
  int32_t Id = 0;
  std::vector<TCardEventRecord> Recorded;
};

TEST_F(RackRecordTest, MappedControllerRecordsItsValue) {
  TDSPPLuginX& c = *Rack->CardObject(Id);
  c.GlobalValues[TTestInstrument::kSustain].Cc = 74;
  ReportFromAudioThread(TTestInstrument::kSustain, 0.5);
  EXPECT_EQ(Rack->DeliverCardEvents(), 1);
  ASSERT_EQ(Recorded.size(), 1u);
  // 176 is 0xB0, the MIDI control change status.
  EXPECT_EQ(Recorded[0].Midi.Status, 176);
  EXPECT_EQ(Recorded[0].Midi.Data1, 74);
  EXPECT_EQ(Recorded[0].Midi.Data2, 64);  // 127 / 100 x 50 = 63.5
}

TEST_F(RackRecordTest, UnmappedParameterGetsOneNrpnNumber) {
  ReportFromAudioThread(TTestInstrument::kRelease, 0.25);
  ReportFromAudioThread(TTestInstrument::kRelease, 0.75);
  Rack->DeliverCardEvents();
  ASSERT_EQ(Recorded.size(), 2u);
  EXPECT_EQ(Recorded[0].Midi.Status, 21);
  EXPECT_EQ(Recorded[1].Midi.Status, 21);
  // The number given at the first report must be reused, otherwise two changes of one parameter
  // would look like two parameters.
  EXPECT_EQ(Recorded[0].Midi.Data1, Recorded[1].Midi.Data1);
}

TEST_F(RackRecordTest, ParamChangeRecordsOnlyWhenAsked) {
  TDSPPLuginX& c = *Rack->CardObject(Id);
  // Of these two notifications only the one with 1.0 asks for recording, so a single event is
  // delivered.
  c.Notify(kNotifyParamSet, 0, 0.0, TTestInstrument::kAttack);
  c.Notify(kNotifyParamSet, 0, 1.0, TTestInstrument::kAttack);
  EXPECT_EQ(Rack->DeliverCardEvents(), 1);
}

TEST_F(RackRecordTest, FullQueueDropsAndCounts) {
  TDSPPLuginX& c = *Rack->CardObject(Id);
  // Nothing is delivered during the loop, so the queue fills up and the last three events are
  // refused. The ones already queued must survive.
  for (int i = 0; i < kCardEventQueueCapacity + 3; ++i) c.Notify(kNotifyParam, TTestInstrument::kAttack);
  EXPECT_EQ(Rack->DroppedCardEvents(), 3u);
  EXPECT_EQ(Rack->DeliverCardEvents(), kCardEventQueueCapacity);
}

TEST_F(RackTest, CanStopAsksEveryCard) { EXPECT_TRUE(Rack->CanStop()); }

}  // namespace
