// The MIDI cards' costs. Channel-split forwarding per event (queue, dispatch
// and send into a wired card's queue) against a hand-written loop that copies
// each event, applies gain and tune and sends it the same way (goal: at most
// twice it). MIDI Mod with eight held keys, step modulation and bend, per
// 1-ms block (goal: under 5 us).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "base/MidiStatus.h"
#include "cards/midi/InstrMidiArpeggiator.h"
#include "cards/registry/CardRegistry.h"
#include "engine/AudioLock.h"
#include "plugin/DSPPluginX.h"
#include "ui/xsMusic.h"

namespace {

// A receiver that only counts what arrives.
class TCountingCard : public TDSPPLuginX {
 public:
  TCountingCard() { Initialize(); }
  const char* ClassName() const override { return "TCountingCard"; }
  void MidiIn(const TSynthCardEventData& e) override { Sum += e.Data1 + e.Data2; }
  int64_t Sum = 0;
};

TSynthCardEventData Note(int status, int key, int velocity, int channel) {
  return TSynthcardMidiBase::Event(status, key, velocity, channel);
}

constexpr int kEventsPerBlock = 64;

void BM_ChanSplitForward(benchmark::State& state) {
  InitAudioLocks();
  InitPostToGui();
  TDSPRateContext context;
  UpdateRateContext(context, 44100, 44);
  std::vector<std::unique_ptr<TCountingCard>> sinks;  // made first, gone last
  std::unique_ptr<TDSPPLuginX> card = FindRegisteredCard("InstrMidiChanSplit")->Make(&context);
  for (int32_t o = 0; o < 16; ++o) {
    sinks.push_back(std::make_unique<TCountingCard>());
    card->ConnectOutput(o, 0, true, 1.0, sinks.back()->GetCardHandle());
  }
  card->SetParamValue(11, 3);
  TAudioLockGuard lock;
  int32_t n = 0;
  for (auto _ : state) {
    for (int i = 0; i < kEventsPerBlock; ++i, ++n)
      card->MidiIn(Note(n & 1 ? midi::kNoteOff : midi::kNoteOn, 30 + (n >> 1) % 60, 100, (n >> 1) % 16));
    card->Process();
  }
  state.SetItemsProcessed(state.iterations() * kEventsPerBlock);
}
BENCHMARK(BM_ChanSplitForward);

// The same events through the same card queue into a plain card whose event
// handler copies each note, applies gain and tune and sends it by hand.
class THandSplitCard : public TDSPPLuginX {
 public:
  THandSplitCard() {
    Initialize();
    MidiOutputs.clear();
    for (int32_t o = 0; o < 16; ++o) {
      auto port = std::make_unique<TInputOutputs>();
      port->Valid = true;
      MidiOutputs.push_back(std::move(port));
    }
  }
  const char* ClassName() const override { return "THandSplitCard"; }
  void ProcessMidiEvent(const TSynthCardEventData& e) override {
    TSynthCardEventData c = e;
    if (c.Status == midi::kNoteOn) c.Data2 = static_cast<int16_t>(std::clamp(static_cast<int>(c.Data2 * Gain + 0.5), 0, 127));
    c.Data1 = static_cast<int16_t>(std::clamp(c.Data1 + Tune, 0, 127));
    SendMidiToOutput(c, e.Channel);
  }
  double Gain = 1.0;
  int Tune = 3;
};

void BM_HandCopyAndSend(benchmark::State& state) {
  InitAudioLocks();
  InitPostToGui();
  std::vector<std::unique_ptr<TCountingCard>> sinks;
  auto card = std::make_unique<THandSplitCard>();
  for (int32_t o = 0; o < 16; ++o) {
    sinks.push_back(std::make_unique<TCountingCard>());
    card->ConnectOutput(o, 0, true, 1.0, sinks.back()->GetCardHandle());
  }
  TAudioLockGuard lock;
  int32_t n = 0;
  for (auto _ : state) {
    for (int i = 0; i < kEventsPerBlock; ++i, ++n)
      card->MidiIn(Note(n & 1 ? midi::kNoteOff : midi::kNoteOn, 30 + (n >> 1) % 60, 100, (n >> 1) % 16));
    card->FlushMidiQueue();
    benchmark::DoNotOptimize(sinks[0]->Sum);
  }
  state.SetItemsProcessed(state.iterations() * kEventsPerBlock);
}
BENCHMARK(BM_HandCopyAndSend);

void BM_MidiModEightVoices(benchmark::State& state) {
  InitAudioLocks();
  InitPostToGui();
  if (ChordTable.empty()) BuildChordTable();
  using TMod = InstrMidiArpeggiator::TInstrMidiArpeggiator;
  TDSPRateContext context;
  UpdateRateContext(context, 44100, 44);
  TCountingCard sink;
  std::unique_ptr<TDSPPLuginX> made = FindRegisteredCard("InstrMidiArpeggiator")->Make(&context);
  auto& card = static_cast<TMod&>(*made);
  card.ConnectOutput(0, 0, true, 1.0, sink.GetCardHandle());
  card.SetParamValue(TMod::kVoices, 8);
  DeliverPostsToGui();
  card.RebuildPool();
  card.SetParamValue(TMod::kMod1Type, 1);
  card.SetParamValue(TMod::kMod2Type, 2);
  card.SetParamValue(TMod::kSmartMod, 0);
  card.SetParamValue(TMod::kCtrlPrecision, 5);
  for (int s = 0; s < 32; ++s) {
    card.SetParamValue(TMod::Lane(TMod::kPitch, s), (s * 5) % 13 - 6);
    card.SetParamValue(TMod::Lane(TMod::kMod1, s), s * 30);
    card.SetParamValue(TMod::Lane(TMod::kMod2, s), 1000 - s * 30);
    card.SetParamValue(TMod::Lane(TMod::kBend, s), (s * 7) % 41 - 20);
  }
  for (int k = 0; k < 8; ++k) card.MidiIn(Note(midi::kNoteOn, 48 + 3 * k, 100, k % 4));
  TAudioLockGuard lock;
  card.Process();
  for (auto _ : state) card.Process();
  state.counters["busy"] = 0;
  for (const auto& v : card.Voices) state.counters["busy"] += v->State != kVoiceFree;
}
BENCHMARK(BM_MidiModEightVoices);

}  // namespace
