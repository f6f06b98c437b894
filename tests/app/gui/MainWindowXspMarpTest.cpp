// A Sorvane card put on a track from the real main window steps through a held
// chord once its Marp is switched on: its voices keep starting notes of the
// chord while the keys stay down; without the Marp the chord starts once.
// With its chord chosen, the Marp walks a held key through the chord's notes.
#include <gtest/gtest.h>

#include "app/MenuCommands.h"
#include "app/gui/MainWindowTestSupport.h"
#include "cards/voices/StepSeqTables.h"
#include "cards/voices/SynthCardSeq64Synth.h"
#include "engine/AudioLock.h"
#include "rack/Synth.h"
#include "sequencer/Sequencer.h"
#include "song/SequencerTrack.h"
#include "song/TrackList.h"

namespace mainwindowtest {
namespace {

// Notes started by the card's voices while keys are held for two seconds (block, key).
std::vector<std::pair<int, int>> HeldChordStarts(TDSPPLuginX& card, std::initializer_list<int> keys = {60, 64, 67}) {
  for (int key : keys) card.MidiIn(TSynthCardEventData{0x90, static_cast<int16_t>(key), 110, 0});
  auto& pool = dynamic_cast<TSynthCardSynthBase&>(card);
  std::vector<std::pair<int, int>> starts;
  std::vector<int32_t> lastAge(pool.Voices.size(), -1);
  for (int b = 0; b < 2000; ++b) {
    TAudioLockGuard lock;
    card.Process();
    for (size_t i = 0; i < pool.Voices.size(); ++i) {
      auto* v = dynamic_cast<TDSPSynthVoice*>(pool.Voices[i].get());
      if (!v || v->State == kVoiceFree) continue;
      if (v->Age < lastAge[i] || (lastAge[i] < 0 && v->Age >= 0)) starts.emplace_back(b, v->Note);
      lastAge[i] = v->Age;
    }
    for (size_t i = 0; i < pool.Voices.size(); ++i)
      if (auto* v = dynamic_cast<TDSPSynthVoice*>(pool.Voices[i].get()); v && v->State == kVoiceFree) lastAge[i] = -1;
  }
  return starts;
}

class MainWindowXspMarp : public TMainWindowTest {
 protected:
  // Track -> "Sorvane6" in the window: the new track's card.
  TDSPPLuginX* NewSorvaneTrackCard() {
    TSynth* synth = CurrentProjectSynth();
    if (!synth) return nullptr;
    const int tracks = Seq->Tracks->Count();
    Trigger("Track/Sorvane6");
    if (Seq->Tracks->Count() != tracks + 1) return nullptr;
    const int32_t port = Seq->Tracks->GetTrack(Seq->Tracks->Count() - 1)->Port;
    for (int32_t k = 0; k < synth->CardCount(); ++k)
      if (synth->SlotAt(k).Id == port) return synth->SlotAt(k).Card();
    return nullptr;
  }
};

TEST_F(MainWindowXspMarp, TheMarpOfASorvaneCardKeepsPlayingAHeldChord) {
  TDSPPLuginX* card = NewSorvaneTrackCard();
  ASSERT_NE(card, nullptr);
  auto* layer = dynamic_cast<TSynthCardSeq64Synth*>(card);
  ASSERT_NE(layer, nullptr);
  {
    TAudioLockGuard lock;
    card->SetParamValue(layer->KindParam(stepseq::kMarpOn), 1);
  }
  layer->RebuildPool();
  const auto starts = HeldChordStarts(*card);
  // Notes of the chord keep starting after the first half second.
  int late = 0;
  for (const auto& [block, key] : starts) {
    if (block <= 500) continue;
    ++late;
    EXPECT_TRUE(key == 60 || key == 64 || key == 67) << key;
  }
  EXPECT_GE(late, 4);
  // Without the Marp the same chord starts three notes at once and no more.
  {
    TAudioLockGuard lock;
    card->SetParamValue(layer->KindParam(stepseq::kMarpOn), 0);
    for (int key : {60, 64, 67}) card->MidiIn(TSynthCardEventData{0x80, static_cast<int16_t>(key), 0, 0});
    for (int b = 0; b < 3000; ++b) card->Process();
  }
  int plainLate = 0;
  for (const auto& [block, key] : HeldChordStarts(*card)) plainLate += block > 500;
  EXPECT_EQ(plainLate, 0);
}

TEST_F(MainWindowXspMarp, TheMarpsStepsWalkThroughItsChordInOrder) {
  // Chord "major", arp mode "Up", pitch from the chord and the step lane:
  // six steps, the last three an octave up. A held key plays its chord
  // upwards, then again an octave higher, and starts over.
  TDSPPLuginX* card = NewSorvaneTrackCard();
  ASSERT_NE(card, nullptr);
  auto* layer = dynamic_cast<TSynthCardSeq64Synth*>(card);
  ASSERT_NE(layer, nullptr);
  {
    TAudioLockGuard lock;
    card->SetParamValue(layer->KindParam(stepseq::kMarpArp), 1);
    card->SetParamValue(layer->KindParam(stepseq::kMarpArpMode), 1);
    card->SetParamValue(layer->KindParam(stepseq::kMarpPitchMode), 2);
    card->SetParamValue(layer->KindParam(stepseq::kMarpSteps), 6);
    for (int32_t step = 3; step < 6; ++step)
      card->SetParamValue(layer->KindParam(stepseq::kMarpSettings + step * stepseq::kMarpLanes + 1), 12);
    card->SetParamValue(layer->KindParam(stepseq::kMarpOn), 1);
  }
  layer->RebuildPool();
  const auto starts = HeldChordStarts(*card, {60});
  ASSERT_GE(starts.size(), 8u);
  constexpr int kWalk[] = {60, 64, 67, 72, 76, 79};
  for (size_t i = 0; i < starts.size(); ++i) EXPECT_EQ(starts[i].second, kWalk[i % 6]) << "note " << i;
}

}  // namespace
}  // namespace mainwindowtest
