// The engine input that tracks route to a card: each selected input pair once.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "SynthTestSupport.h"
#include "cards/hosts/AudioInputCard.h"
#include "engine/EngineClient.h"
#include "engine/SPDriver.h"
#include "engine/SoundEngine.h"
#include "arrangement/TrackMaster.h"
#include "sequencer/Sequencer.h"
#include "song/SequencerTrack.h"
#include "song/TrackList.h"

namespace {

// A rack with two stereo input pairs holding steady values: pair 1 at 0.25, pair 2 at -0.125.
class SynthRoutedInputTest : public RackTest {
 protected:
  void SetUp() override {
    ProcessLog().clear();
    InputTable.Count = 2;
    Tables[kAudioInTable] = &InputTable;
    Client.DeviceTables = Tables;
    Rack = std::make_unique<TSynth>(&Client);
    Rack->Init();
    Seq = std::make_unique<TSequencer>();
    Rack->SetSequencer(Seq.get());
    Rack->SetPortBuffersOn(true);
    ASSERT_NE(Rack->PortBuffers(), nullptr);
    ASSERT_EQ(Rack->PortBuffers()->PortCount, 2);
    Id = Add(kAudioInputModuleId);
    Wire(Id, MasterId());
    SetParam(0, 127);  // the card at unity
  }
  void TearDown() override {
    Rack.reset();
    Seq.reset();
  }
  void SetParam(int32_t index, double value) {
    TAudioLockGuard lock;
    Input().SetParamValue(index, value);
    Input().CtrlChanged(index);
  }
  TAudioCard1& Input() { return Card<TAudioCard1>(Id); }
  TSequencerTrack* Route(int16_t selection) {
    TSequencerTrack* t = Seq->TrackMaster->InsertTrackAt(Seq->TrackMaster.get());
    t->TrackType = ttSynth;
    t->OutputCard = &Rack->SlotById(Id)->Link;
    t->SetInputSource(selection);
    return t;
  }
  // Feeds both pairs one block ahead and renders it; the input card's first left and right value.
  std::pair<double, double> Block() {
    const TSPWaveFormat format = MakePCMWaveFormat(2, 44100, 32);
    for (int32_t p = 0; p < 2; ++p) {
      std::vector<float> v(2 * 44, p == 0 ? 0.25f : -0.125f);
      Rack->WritePortBuffer(TSPInputBlock{v.data(), 88, 88 * 4, &format, p});
    }
    Render(1);
    const double* out = Input().AudioOutputs[0]->OutputSum->OutputBlock();
    return {out[0], out[1]};
  }
  std::pair<double, double> Settled() {
    std::pair<double, double> v;
    for (int i = 0; i < 8; ++i) v = Block();
    return v;
  }

  TDeviceInfoTable InputTable;
  TDeviceInfoTable* Tables[4] = {};
  TSoundEngineClient Client;
  std::unique_ptr<TSequencer> Seq;
  int32_t Id = 0;
};

TEST_F(SynthRoutedInputTest, TheSelectedPairReachesTheInputCardOnce) {
  EXPECT_EQ(Settled().first, 0.0);  // no track routes input yet
  EXPECT_TRUE(Rack->SlotById(Id)->Link.IsAudioTrackCard());
  Route(2);
  auto v = Settled();
  EXPECT_NEAR(v.first, -0.125, 1e-6);
  EXPECT_NEAR(v.second, -0.125, 1e-6);
  Route(2);  // a second track on the same pair: still once
  EXPECT_NEAR(Settled().first, -0.125, 1e-6);
  Route(0);  // every pair
  EXPECT_NEAR(Settled().first, 0.25 - 0.125, 1e-6);
}

TEST_F(SynthRoutedInputTest, TracksOfOtherCardsAndMidiTracksBringNothing) {
  TSequencerTrack* t = Route(1);
  t->TrackType = ttMidi;
  EXPECT_EQ(Settled().first, 0.0);
  t->TrackType = ttSynth;
  EXPECT_NEAR(Settled().first, 0.25, 1e-6);
  Rack->SetPortBuffersOn(false);  // the engine's input off
  EXPECT_EQ(Settled().first, 0.0);
}

}  // namespace
