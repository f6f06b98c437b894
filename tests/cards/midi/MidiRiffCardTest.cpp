// The MIDI Riff card with a sink on its output: pan from its lane as
// controller 10 (once while constant, 64 once when switched off, none from a
// new card), incoming bend passed with Send Bend off, and velocities that
// follow the card's volume.
#include <gtest/gtest.h>

#include "cards/midi/MidiCardTestSupport.h"
#include "cards/midi/instrMidiArpX.h"

using namespace miditest;

namespace {

using TRiff = instrMidiArpX::TinstrMidiArpX;

struct MidiRiffTest : ::testing::Test {
  TCardRate Rate{44100};
  TMidiRig Rig{"instrMidiArpX", &Rate.Context};
  TRiff& Card() { return static_cast<TRiff&>(*Rig.Card); }
  std::vector<TSynthCardEventData> Pans() const {
    std::vector<TSynthCardEventData> out;
    for (const auto& e : Rig.Sinks[0]->Of(kCC))
      if (e.Data1 == 10) out.push_back(e);
    return out;
  }
};

TEST_F(MidiRiffTest, ADefaultCardSendsNoPan) {
  Rig.Send(Ev(kOn, 60, 100));
  Rig.Run(500);
  EXPECT_FALSE(Rig.Out().NoteOns().empty());
  EXPECT_TRUE(Pans().empty());
}

TEST_F(MidiRiffTest, AConstantPanLaneSendsOnceAndOffSends64Once) {
  for (int s = 0; s < 32; ++s) Rig.Set(TRiff::Lane(5, s), 1000);
  Rig.Send(Ev(kOn, 60, 100));
  Rig.Run(500);
  auto pans = Pans();
  ASSERT_EQ(pans.size(), 1u);
  EXPECT_EQ(pans[0].Data2, 95);  // ((1 - 0.5) x 0.5 + 0.5) x 127 = 95.25
  {
    TAudioLockGuard lock;
    Card().SetParamNormalized(1, 0.25);  // the card's pan moves: sent again at the next tick
  }
  Rig.Run(40);
  pans = Pans();
  ASSERT_EQ(pans.size(), 2u);
  EXPECT_EQ(pans[1].Data2, 64);
  Rig.Set(TRiff::kSendPan, 0);
  for (int s = 0; s < 32; ++s) Rig.Set(TRiff::Lane(5, s), 600);
  Rig.Run(200);
  pans = Pans();
  ASSERT_EQ(pans.size(), 2u);  // 64 was the last value: the repeat check holds it
  Rig.Set(TRiff::kSendPan, 1);
  Rig.Run(40);
  Rig.Set(TRiff::kSendPan, 0);
  Rig.Run(200);
  pans = Pans();
  ASSERT_EQ(pans.size(), 4u);
  EXPECT_EQ(pans[3].Data2, 64);
}

TEST_F(MidiRiffTest, IncomingBendPassesWithSendBendOff) {
  Rig.Set(TRiff::kSendBend, 0);
  Rig.Send(Ev(kOn, 60, 100));
  Rig.Run(50);
  EXPECT_TRUE(Rig.Out().Of(midi::kPitchBend).empty());
  Rig.Send(Ev(midi::kPitchBend, 0, 4096));
  Rig.Run(50);
  const auto bends = Rig.Out().Of(midi::kPitchBend);
  ASSERT_EQ(bends.size(), 1u);
  EXPECT_NEAR(bends[0].Data2, 4096, 1);
}

TEST_F(MidiRiffTest, VelocityFollowsTheCardsVolume) {
  auto firstVelocity = [&](double volume) {
    {
      TAudioLockGuard lock;
      Card().SetParamNormalized(0, volume);
    }
    Rig.Out().Clear();
    Rig.Send(Ev(kOn, 60, 100));
    Rig.Run(5);
    Rig.Send(Ev(midi::kNoteOff, 60, 0));
    Rig.Run(200);
    const auto ons = Rig.Out().NoteOns();
    return ons.empty() ? -1 : ons[0].Event.Data2;
  };
  EXPECT_EQ(firstVelocity(1.0), 100);
  EXPECT_EQ(firstVelocity(0.5), 50);
}

}  // namespace
