// The shared offline render loop: slices keep the song in step with the audio
// over long renders, and the song and rack get their state back.
#include <gtest/gtest.h>

#include "ExportTestSupport.h"
#include "audio/WaveFormat.h"
#include "sequencer/AudioExport.h"
#include "sequencer/OfflineRender.h"

namespace {

class OfflineClickTrack : public ::testing::TestWithParam<int32_t> {};

// A note per beat at 120 BPM for ten minutes: every click starts at n x 500 ms
// within a millisecond, to the last one (a slice counted as a whole millisecond
// drifts by 1.4 s at 44.1 kHz).
TEST_P(OfflineClickTrack, OnsetsStayOnTheBeatToTheEnd) {
  const int32_t rate = GetParam();
  TExportHarness h;
  h.Tones.AddToneCard(1, TToneCard::TSound::Click);
  TSequencerTrack* t = h.AddTrack(ttSynth, 1, 0);
  const int beats = 1200;
  TPattern* p = h.Seq->TrackMaster->Patterns.NewPattern(-1);
  for (int n = 0; n < beats; ++n) {
    TEventRecord* e = NewEvent();
    e->Time = n * 120;
    e->EventType = 0x90;
    e->Data1 = 60;
    e->Data2 = 100;
    e->Length = 30;
    p->AddSorted(e);
  }
  p->NotesChanged();
  TTrackClip* c = t->AddClip();
  c->SetPattern(p);
  c->SetPatternStart(0);
  h.Seq->SetLoopOn(true);

  std::vector<double> onsetsMs;
  {
    TOfflineRender r(*h.Seq, rate);
    EXPECT_EQ(r.SliceFrames(), rate / 1000);
    EXPECT_EQ(h.Tones.OfflineRate, rate);
    EXPECT_EQ(h.Seq->LoopOn, 0);
    r.Locate(0);
    uint64_t frame = 0;
    float last = 0;
    while (r.PositionTicks() < beats * 120.0) {
      const float* v = r.Step();
      for (int32_t i = 0; i < r.SliceFrames(); ++i, ++frame) {
        if (last == 0.0f && v[2 * i] != 0.0f) onsetsMs.push_back(frame * 1000.0 / rate);
        last = v[2 * i];
      }
    }
  }
  ASSERT_EQ(onsetsMs.size(), static_cast<size_t>(beats));
  for (int n = 0; n < beats; ++n) ASSERT_NEAR(onsetsMs[static_cast<size_t>(n)], n * 500.0, 1.0) << "beat " << n;
  EXPECT_EQ(h.Tones.OfflineBegun, 1);
  EXPECT_EQ(h.Tones.OfflineEnded, 1);
  EXPECT_EQ(h.Seq->LoopOn, 1);
  EXPECT_EQ(h.Seq->PlayPosition->Ticks, 0);
}

INSTANTIATE_TEST_SUITE_P(Rates, OfflineClickTrack, ::testing::Values(44100, 48000));

TEST(OfflineRender, FlushEndsAfterThreeThousandMoreSilentSlices) {
  TExportHarness h;
  TToneCard* card = h.Tones.AddToneCard(1, TToneCard::TSound::Level);
  TOfflineRender r(*h.Seq, 44100);
  EXPECT_EQ(r.Flush(), 3001);
  // A card that never falls silent is cut off at 30000 slices.
  TSynthCardEventData on{0x90, 60, 100, 0};
  card->MidiIn(&on);
  EXPECT_EQ(r.Flush(), 30000);
}

TEST(OfflineRender, PutsBackPositionTransposeAndRate) {
  TExportHarness h;
  h.Seq->SetPosition(false, 480);
  h.Seq->SetGlobalTranspose(3);
  {
    TOfflineRender r(*h.Seq, 48000);
    h.Seq->SetGlobalTranspose(-5);
    r.Locate(0);
    for (int i = 0; i < 100; ++i) r.Step();
    EXPECT_GT(r.PositionTicks(), 0.0);
  }
  EXPECT_EQ(h.Seq->PlayPosition->Ticks, 480);
  EXPECT_EQ(h.Seq->GlobalTranspose, 3);
  EXPECT_EQ(h.Tones.OfflineEnded, 1);
}

// The tone rack keeping, for each slice, the quiet slices the render said it
// starts, and the input and tempo it was rendered with.
class TQuietLog : public TToneSynth {
 public:
  struct TSlice {
    int32_t Quiet;
    size_t Inputs;
    double Bpm;
  };
  TSequencer* Seq = nullptr;
  int32_t Said = 0;
  std::vector<TSlice> Slices;
  void SetOfflineQuietSlices(int32_t slices) override { Said = slices; }
  void RenderOfflineSlice(float* v, int32_t count) override {
    size_t inputs = 0;
    for (auto& [id, card] : Cards) inputs += card->Events.size() + card->Resets.size();
    Slices.push_back({Said, inputs, Seq->PlayPosition->Bpm});
    Said = 0;
    TToneSynth::RenderOfflineSlice(v, count);
  }
};

// The slices the render calls quiet bring the rack nothing new to the end of
// what it said: no track event, no tempo change, not the notes off past the
// song's end nor those after the play-in; between events it says much.
TEST(OfflineRender, QuietSlicesBringTheRackNoInput) {
  for (bool prePlay : {false, true}) {
    SCOPED_TRACE(prePlay ? "with the play-in" : "without");
    TExportHarness h;
    TQuietLog rack;
    rack.Seq = h.Seq.get();
    h.Seq->Synth = &rack;
    rack.AddToneCard(1, TToneCard::TSound::Level)->ReleaseMs = 300;
    rack.AddToneCard(2, TToneCard::TSound::Sine);
    // 120 BPM, 120 TPQN until the tempo change at tick 650; the last note is held past the end.
    h.AddClip(h.AddTrack(ttSynth, 1, 0), 0, {{0, 60, 100, 200}, {230, 62, 90, 7}, {470, 64, 80, 600}});
    h.AddClip(h.AddTrack(ttSynth, 2, 1), 120, {{100, 48, 70, 350}, {380, 50, 70, 300}});
    h.AddTempo(650, 9000);
    TExportSettings s;
    s.FileName = h.Path("quiet.wav");
    s.Format = std::make_shared<TAudioFormat>();
    MakePCMWaveFormat(2, 44100, 16, s.Format->PCMFormat);
    s.EndTick = 960;
    s.PrePlay = prePlay;
    s.PrePlayFraction = 0.5f;
    s.Progress = [](const std::string&, int, double) { return true; };
    ASSERT_TRUE(ExportSequencerAudio(*h.Seq, s));
    const std::vector<TQuietLog::TSlice>& log = rack.Slices;
    ASSERT_GT(log.size(), 2000u);
    ASSERT_GT(log.back().Inputs, log.front().Inputs);
    int32_t longest = 0;
    for (size_t i = 0; i < log.size(); ++i) {
      longest = std::max(longest, log[i].Quiet);
      for (size_t j = i + 1; j < i + static_cast<size_t>(std::max(0, log[i].Quiet)) && j < log.size(); ++j) {
        ASSERT_EQ(log[j].Inputs, log[i].Inputs) << "slice " << j << " within the " << log[i].Quiet << " from " << i;
        ASSERT_EQ(log[j].Bpm, log[i].Bpm) << "slice " << j << " within the " << log[i].Quiet << " from " << i;
      }
    }
    EXPECT_GT(longest, 300);
    h.Seq->Synth = &h.Tones;
  }
}

}  // namespace
