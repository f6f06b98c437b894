/*
 * Feeds the sound-in card known sample values through a small test rack and checks what comes out
 * of one block. The fixture sets parameters and runs the card under the audio lock; during Process
 * the card asks RackLink for samples, and the rack fills the buffer and records the request. The
 * tests compare the output with those values times input gain, volume and pan. They also pin the
 * card's identity, its parameter texts and the absence of allocations once it has run.
 */
#include "cards/hosts/SoundInCard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cards/support/CardTestSupport.h"
#include "base/RealTime.h"
#include "engine/InputPortBuffers.h"

namespace {

// A rack with input ports holding fixed values: port p's value i is
// (p + 1) * 1000 + i. Port 0 asks for the sum of all.
class TInputRack : public TCardRackLink {
 public:
  explicit TInputRack(int ports) : Ports(ports) {}
  void Solo(int16_t) override {}
  void ReadInputPort(const TSPPortReadRequest& r) override {
    ++Reads;
    LastPort = r.PortIndex;
    LastCount = r.ValueCount;
    LastBytes = r.ByteCount;
    // Without ports the request is recorded but the buffer stays as it came, so the silence
    // expected in that case depends on what the card put there beforehand.
    if (Ports == 0) return;
    for (int32_t i = 0; i < r.ValueCount; ++i) {
      float v = 0.0f;
      // Requests count ports from 1, Value from 0: port 3 on a two-port rack reads (3 - 1) % 2 =
      // 0, the values of port 1.
      if (r.PortIndex == 0)
        for (int p = 0; p < Ports; ++p) v += static_cast<float>(Value(p, i));
      else
        v = static_cast<float>(Value((r.PortIndex - 1) % Ports, i));
      r.Buffer[i] = v;
    }
  }
  std::string InputPortName(int32_t port) const override {
    return port >= 1 && port <= Ports ? "capture_" + std::to_string(port) : std::string();
  }
  static double Value(int port, int i) { return (port + 1) * 1000 + i; }
  int Ports;
  int Reads = 0;
  int32_t LastPort = -1, LastCount = 0, LastBytes = 0;
};

class SoundInCardTest : public ::testing::Test {
 protected:
  SoundInCardTest() : Rate(44100) {
    InitCardTestServices();
    Card.Initialize();
    Card.SetRateContext(&Rate.Context);
    Card.ApplyAllParameters();
  }
  // The value, its notification and the active state change under one lock, so a block cannot run
  // between them.
  void Set(int32_t index, double value) {
    TAudioLockGuard lock;
    Card.SetParamValue(index, value);
    Card.CtrlChanged(index);
    Card.UpdateActive();
  }
  bool Run() {
    TAudioLockGuard lock;
    return Card.Process();
  }
  const double* Out() { return Card.AudioOutputs[0]->OutputSum->OutputBlock(); }
  // Declared before Card, so it is built first and destroyed last; the card is given a pointer
  // into it.
  TCardRate Rate;
  TInstrSoundIn1 Card;
};

}  // namespace

TEST_F(SoundInCardTest, BringsTheChosenPortScaledByItsGain) {
  struct TCase {
    const char* Name;
    int Ports;
    int32_t Port;
    double Gain;  // parameter value
    bool Muted;
    bool Linked;
    double Factor;           // output / port value
    int ExpectPort;          // whose values arrive: -1 the sum of all, -2 silence
    bool Sounds;
    int Reads;
  } cases[] = {
      {"port 1", 2, 1, 1000, false, true, 1.0, 0, true, 1},
      {"port 2", 2, 2, 1000, false, true, 1.0, 1, true, 1},
      {"port 0 sums all ports", 3, 0, 1000, false, true, 1.0, -1, true, 1},
      {"a port past the last wraps in the rack", 2, 3, 1000, false, true, 1.0, 0, true, 1},
      {"+30 dB at the top", 1, 1, 1502, false, true, std::pow(10.0, 30.12 / 20.0), 0, true, 1},
      {"gain 0: silent but sounding", 1, 1, 0, false, true, 0.0, -2, true, 1},
      {"no ports: silence", 0, 1, 1000, false, true, 0.0, -2, true, 1},
      {"no rack: silence", 1, 1, 1000, false, false, 0.0, -2, true, 0},
      {"muted: nothing, input not read", 1, 1, 1000, true, true, 0.0, -2, false, 0},
  };
  for (const auto& c : cases) {
    TInputRack rack(c.Ports);
    Card.RackLink = c.Linked ? &rack : nullptr;
    Set(TInstrSoundIn1::kPort, c.Port);
    Set(TInstrSoundIn1::kGain, c.Gain);
    Set(2, c.Muted ? 1 : 0);
    // Volume and pan ramp to their targets after a change; measure after that.
    for (int i = 0; i < 1000 && Card.RampCount > 0; ++i) Run();
    // The ramp blocks above read the input too, so counting starts afresh for the single measured
    // block.
    rack.Reads = 0;
    {
      TAudioLockGuard lock;
      // Clearing the block ties the result to the next Run; a muted card that writes nothing then
      // leaves zeros.
      std::fill_n(Card.AudioOutputs[0]->OutputSum->OutputBlock(), 2 * Card.BlockFrames(), 0.0);
    }
    EXPECT_EQ(Run(), c.Sounds) << c.Name;
    EXPECT_EQ(Card.Sounding, c.Sounds) << c.Name;
    EXPECT_EQ(rack.Reads, c.Reads) << c.Name;
    const int32_t n = 2 * Card.BlockFrames();
    if (c.Reads) {
      EXPECT_EQ(rack.LastPort, c.Port) << c.Name;
      EXPECT_EQ(rack.LastCount, n) << c.Name;
      EXPECT_EQ(rack.LastBytes, 4 * n) << c.Name;
    }
    double worst = 0.0;
    for (int32_t i = 0; i < n; ++i) {
      double in = 0.0;
      if (c.ExpectPort == -1)
        for (int p = 0; p < c.Ports; ++p) in += TInputRack::Value(p, i);
      else if (c.ExpectPort >= 0)
        in = TInputRack::Value(c.ExpectPort, i);
      const double gain = i % 2 ? Card.GainR : Card.GainL;  // volume and pan
      const double want = in * c.Factor * gain;
      // The error is relative for large values and absolute below 1, which also avoids dividing by
      // zero where silence is wanted.
      worst = std::max(worst, std::fabs(Out()[i] - want) / std::max(1.0, std::fabs(want)));
    }
    EXPECT_LT(worst, 1e-3) << c.Name;
  }
}

TEST_F(SoundInCardTest, InputGainFollowsTheFader) {
  // The fader moves 0.06 dB per step around 1000: 500 gives -30 dB, or 10^-1.5, and 1502 gives
  // +30.12 dB. At 0 the gain is truly zero, not the -60 dB the slope would give.
  const std::pair<double, double> cases[] = {{1000, 1.0}, {1502, std::pow(10.0, 30.12 / 20.0)}, {0, 0.0}, {500, std::pow(10.0, -1.5)}};
  for (const auto& [value, gain] : cases) {
    Set(TInstrSoundIn1::kGain, value);
    EXPECT_NEAR(Card.InputGain, gain, gain * 1e-3 + 1e-9) << value;
  }
}

TEST_F(SoundInCardTest, IdentityParametersAndPortNames) {
  EXPECT_EQ(Card.GetDisplayName(), "SoundIn");
  EXPECT_EQ(Card.Author, "Tallowmarsh");
  EXPECT_EQ(Card.GetCategory(), kCategoryInstrument);
  EXPECT_EQ(std::string(Card.IdChars.data(), 4), "SniD");
  EXPECT_EQ(Card.ParamCount(), 12);
  const TParamDescriptor& gain = Card.Descriptor(TInstrSoundIn1::kGain);
  EXPECT_EQ(gain.ShortName, "Gain");
  EXPECT_EQ(gain.Kind, 75);
  EXPECT_FLOAT_EQ(gain.MaxValue, 1502.0f);
  EXPECT_FLOAT_EQ(gain.DefaultNorm, 1000.0f / 1502.0f);
  EXPECT_EQ(gain.Caption, "Gain");
  const TParamDescriptor& port = Card.Descriptor(TInstrSoundIn1::kPort);
  EXPECT_EQ(port.ShortName, "Port");
  EXPECT_FLOAT_EQ(port.MaxValue, 64.0f);
  EXPECT_EQ(port.ControlKind, 25);
  EXPECT_EQ(port.GuiFlags, 0x22u);
  TInputRack rack(2);
  Card.RackLink = &rack;
  // 1.8 must round to port 2; truncation would name port 1.
  EXPECT_EQ(Card.ParamText(TInstrSoundIn1::kPort, 1.8), "capture_2");
  // The rack has no name for port 9, so the text falls back to the number.
  EXPECT_EQ(Card.ParamText(TInstrSoundIn1::kPort, 9), "9");
  EXPECT_EQ(Card.ParamText(40, 1.0), "0.00");
  auto made = CreateInstrSoundIn1Card();
  EXPECT_STREQ(made->ClassName(), "TSoundInCard");
}

TEST_F(SoundInCardTest, BlocksAllocateNothing) {
  TInputRack rack(2);
  Card.RackLink = &rack;
  // The first block runs before the count is taken, so one-time setup is not charged to the later
  // ones.
  Run();
  const uint64_t before = ThreadAllocationCount();
  for (int i = 0; i < 10; ++i) Run();
  EXPECT_EQ(ThreadAllocationCount(), before);
}
