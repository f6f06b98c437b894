// Track settings moved while the song plays on its own thread: the values the
// dispatch reads change under the audio lock, and a transpose change silences
// the track in the same hold, so no note is left sounding at its old pitch.
// Built with -fsanitize=thread (scripts/tsan) an unlocked store shows as a data race.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "SeqTestSupport.h"
#include "dialogs/TrackParamsModel.h"
#include "engine/AudioLock.h"

namespace {

// A card that keeps its resets in line with its events.
class TResetMarkingCard : public TRecordingCard {
 public:
  using TRecordingCard::TRecordingCard;
  static constexpr int16_t kResetMark = -1;
  void Reset(int channel) override {
    TRecordingCard::Reset(channel);
    Events.push_back(TSynthCardEventData{kResetMark, 0, 0, static_cast<int16_t>(channel)});
  }
};

}  // namespace

TEST(TrackSettingsClock, MovedWhilePlayingLeavesNoNoteSounding) {
  TSongHarness song;
  auto owned = std::make_unique<TResetMarkingCard>(7);
  TResetMarkingCard* card = owned.get();
  song.Synth.Cards[7] = std::move(owned);
  TSequencerTrack* t = song.AddTrack(ttSynth, 7, 0);
  ASSERT_EQ(t->OutputCard, card);
  TPattern* p = song.Seq->TrackMaster->Patterns.NewPattern(-1);
  for (int i = 0; i < 2000; ++i) {
    TEventRecord* e = NewEvent();
    e->Time = i * 24;
    e->EventType = 0x90;
    e->Data1 = 60;
    e->Data2 = 100;
    e->Length = 20;
    p->AddSorted(e);
  }
  p->NotesChanged();
  TTrackClip* clip = t->AddClip();
  clip->SetPattern(p);
  clip->SetPatternStart(0);
  TTrackParamsModel m(*t);
  m.Load();
  ASSERT_TRUE(song.Play());

  std::atomic<bool> stop{false};
  std::atomic<int> slices{0};
  std::thread clock([&] {
    while (!stop.load()) {
      song.Synth.Render(1, song.Engine);
      slices.fetch_add(1);
    }
  });
  for (int i = 0; i < 300; ++i) {
    // Let the song move on between two changes.
    const int at = slices.load();
    while (slices.load() < at + 5) std::this_thread::yield();
    m.TuneChanged(i % 12);
    m.DrumChanged(i % 2 == 0);
    m.VelAddChanged(i % 10);
    m.TrackAmpChanged(900 + i % 100);
    m.VolChanged(i % 128);
    m.BankSelectChanged(i % 6);
  }
  stop = true;
  clock.join();
  // The notes started meanwhile end.
  song.Synth.Render(500, song.Engine);

  std::set<int> sounding;
  {
    TAudioLockGuard lock;
    for (const TSynthCardEventData& e : card->Events) {
      if (e.Status == TResetMarkingCard::kResetMark)
        sounding.clear();
      else if (e.Status == 0x90 && e.Data2 > 0)
        sounding.insert(e.Data1);
      else if (e.Status == 0x80 || e.Status == 0x90)
        sounding.erase(e.Data1);
    }
  }
  // At most the note now playing.
  EXPECT_LE(sounding.size(), 1u);
  song.Seq->Stop();
}
