// A Sorvane card put on a track from the real main window steps through a held
// chord once its Marp is switched on: its voices keep starting notes of the
// chord while the keys stay down; without the Marp the chord starts once.
// With its chord chosen, the Marp walks a held key through the chord's notes,
// and a powered Seq64 steps each held note's pitch through its chord.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include <QApplication>
#include <QSpinBox>
#include <QTimer>

#include "app/MenuCommands.h"
#include "app/gui/MainWindowTestSupport.h"
#include "base/MenuModel.h"
#include "cards/voices/StepSeqTables.h"
#include "cards/voices/SynthCardSeq64Synth.h"
#include "cards/voices/SynthCardXSPSynth.h"
#include "engine/AudioLock.h"
#include "rack/Synth.h"
#include "sequencer/Sequencer.h"
#include "song/SequencerTrack.h"
#include "song/TrackList.h"
#include "synthesis/StepComposer.h"
#include "synthesis/gui/ComposeDialogs.h"

namespace mainwindowtest {
namespace {

// Notes started by the card's voices while keys are held for two seconds (block, key).
std::vector<std::pair<int, int>> HeldChordStarts(TDSPPLuginX& card, std::initializer_list<int> keys = {60, 64, 67}) {
  for (int key : keys) card.MidiIn(TSynthCardEventData{0x90, static_cast<int16_t>(key), 110, 0});
  auto& pool = dynamic_cast<TVoicePoolCardBase&>(card);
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
  TSynthCardSeq64Synth* NewSorvaneTrackCard() {
    TSynth* synth = CurrentProjectSynth();
    if (!synth) return nullptr;
    const int tracks = Seq->Tracks->Count();
    Trigger("Track/Sorvane6");
    if (Seq->Tracks->Count() != tracks + 1) return nullptr;
    const int32_t port = Seq->Tracks->GetTrack(Seq->Tracks->Count() - 1)->Port;
    for (int32_t k = 0; k < synth->CardCount(); ++k)
      if (synth->SlotAt(k).Id == port) return dynamic_cast<TSynthCardSeq64Synth*>(synth->SlotAt(k).Card());
    return nullptr;
  }
  // Step-layer settings (kind, value) set as the audio thread sees them, then the pool rebuilt.
  static void SetKinds(TSynthCardSeq64Synth& card, std::initializer_list<std::pair<int32_t, double>> settings) {
    {
      TAudioLockGuard lock;
      for (const auto& [kind, value] : settings) card.SetParamValue(card.KindParam(kind), value);
    }
    card.RebuildPool();
  }
};

TEST_F(MainWindowXspMarp, TheMarpOfASorvaneCardKeepsPlayingAHeldChord) {
  TSynthCardSeq64Synth* card = NewSorvaneTrackCard();
  ASSERT_NE(card, nullptr);
  SetKinds(*card, {{stepseq::kMarpOn, 1}});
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
    card->SetParamValue(card->KindParam(stepseq::kMarpOn), 0);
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
  TSynthCardSeq64Synth* card = NewSorvaneTrackCard();
  ASSERT_NE(card, nullptr);
  const auto pitchLane = [](int32_t step) { return stepseq::kMarpSettings + step * stepseq::kMarpLanes + 1; };
  SetKinds(*card, {{stepseq::kMarpArp, 1}, {stepseq::kMarpArpMode, 1}, {stepseq::kMarpPitchMode, 2},
                  {stepseq::kMarpSteps, 6}, {pitchLane(3), 12}, {pitchLane(4), 12}, {pitchLane(5), 12},
                  {stepseq::kMarpOn, 1}});
  const auto starts = HeldChordStarts(*card, {60});
  ASSERT_GE(starts.size(), 8u);
  constexpr int kWalk[] = {60, 64, 67, 72, 76, 79};
  for (size_t i = 0; i < starts.size(); ++i) EXPECT_EQ(starts[i].second, kWalk[i % 6]) << "note " << i;
}

TEST_F(MainWindowXspMarp, TheSeq64StepsEachHeldNoteThroughItsChord) {
  // The first Seq64 powered with chord "major", mode "Up", pitch from the
  // chord at full depth: every voice of a held chord moves its pitch by 0, 4
  // and 7 semitones in turn.
  TSynthCardSeq64Synth* card = NewSorvaneTrackCard();
  ASSERT_NE(card, nullptr);
  ASSERT_GE(card->Seq64Count, 1);
  const auto seq64 = [](int32_t setting) { return stepseq::kMarpKinds + setting; };
  SetKinds(*card, {{seq64(stepseq::kS64ArpChord), 1}, {seq64(stepseq::kS64ArpMode), 1},
                   {seq64(stepseq::kS64PtchM), 1}, {seq64(stepseq::kS64ToPitch), 100},
                   {seq64(stepseq::kS64Power), 1}});
  auto& layer = dynamic_cast<TSynthCardXSPSynth&>(*card);
  for (int key : {60, 64, 67}) card->MidiIn(TSynthCardEventData{0x90, static_cast<int16_t>(key), 110, 0});
  std::map<int, std::vector<double>> walks;  // key -> the pitch offsets it took, in order
  for (int b = 0; b < 2000; ++b) {
    TAudioLockGuard lock;
    card->Process();
    for (auto& p : card->Voices) {
      auto* v = dynamic_cast<TDSPSynthVoice*>(p.get());
      if (!v || v->State != kVoiceSounding) continue;
      std::vector<double>& w = walks[v->Note];
      const double pitch = layer.SequencerPitch(*v);
      if (w.empty() || std::fabs(w.back() - pitch) > 1e-9) w.push_back(pitch);
    }
  }
  constexpr double kMajor[] = {0, 4, 7};
  ASSERT_EQ(walks.size(), 3u);
  for (const auto& [key, walk] : walks) {
    ASSERT_GE(walk.size(), 6u) << key;
    for (size_t i = 0; i < walk.size(); ++i) EXPECT_NEAR(walk[i], kMajor[i % 3], 1e-9) << key << " step " << i;
  }
}


// "Settings" of the Marp and Seq64 compose menus opens the settings dialog; OK
// puts the edit into the card's compose record, Cancel leaves it.
TEST_F(MainWindowXspMarp, ComposeSettingsOpenFromTheComposeMenusAndApplyOnOk) {
  TSynthCardSeq64Synth* card = NewSorvaneTrackCard();
  ASSERT_NE(card, nullptr);
  auto settingsOf = [](TMenuModel menu) -> std::function<void()> {
    for (const TMenuModelItem& it : menu.Items)
      if (it.Caption == "Settings") return it.Enabled ? it.OnClick : nullptr;
    return nullptr;
  };
  auto answer = [](bool ok, int chance) {
    QTimer::singleShot(0, [ok, chance] {
      auto* dlg = qobject_cast<TfrmComposeBase*>(QApplication::activeModalWidget());
      if (!dlg) return;
      dlg->Spin("Step Chance")->setValue(chance);
      if (ok) dlg->accept();
      else dlg->reject();
    });
  };
  std::function<void()> marp = settingsOf(card->BuildMarpComposeMenu());
  ASSERT_TRUE(marp) << "the Marp's Settings is disabled";
  answer(true, 41);
  marp();
  EXPECT_EQ(card->Compose.Marp->Common.StepChance, 41);
  answer(false, 7);
  marp();
  EXPECT_EQ(card->Compose.Marp->Common.StepChance, 41);
  std::function<void()> seq = settingsOf(card->BuildSeq64ComposeMenu());
  ASSERT_TRUE(seq) << "the Seq64's Settings is disabled";
  answer(true, 63);
  seq();
  EXPECT_EQ(card->Compose.Seq64->Common.StepChance, 63);
}

}  // namespace
}  // namespace mainwindowtest
