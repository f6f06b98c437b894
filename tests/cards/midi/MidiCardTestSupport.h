#pragma once
// What the MIDI card tests share: a sink card that records every event that
// reaches its MIDI input (with the block it came in), a song clock at a
// chosen tempo, and running blocks under the audio lock.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "base/MidiStatus.h"
#include "cards/support/CardTestSupport.h"
#include "cards/midi/SynthcardMidiBase.h"
#include "cards/registry/CardRegistry.h"

namespace miditest {

// The statuses the tests send and look for.
constexpr int kOn = midi::kNoteOn, kOff = midi::kNoteOff, kCC = midi::kControlChange, kPC = midi::kProgramChange;

struct TReceived {
  TSynthCardEventData Event;
  int32_t Block = 0;
};

class TMidiSink : public TDSPPLuginX {
 public:
  TMidiSink() {
    Received.reserve(1 << 16);
    Initialize();
  }
  const char* ClassName() const override { return "TMidiSink"; }
  void MidiIn(const TSynthCardEventData& e) override { Received.push_back({e, *BlockCounter}); }
  std::vector<TSynthCardEventData> Of(int16_t status) const {
    std::vector<TSynthCardEventData> out;
    for (const auto& r : Received)
      if (r.Event.Status == status) out.push_back(r.Event);
    return out;
  }
  // Note ons with a velocity above 0.
  std::vector<TReceived> NoteOns() const {
    std::vector<TReceived> out;
    for (const auto& r : Received)
      if (r.Event.Status == midi::kNoteOn && r.Event.Data2 > 0) out.push_back(r);
    return out;
  }
  // Sounding notes (channel, key) left after every on was matched by an off.
  std::map<std::pair<int, int>, int> Hanging() const {
    std::map<std::pair<int, int>, int> n;
    for (const auto& r : Received) {
      const auto k = std::make_pair<int, int>(r.Event.Channel, r.Event.Data1);
      if (r.Event.Status == midi::kNoteOn && r.Event.Data2 > 0) ++n[k];
      else if (r.Event.Status == midi::kNoteOff || r.Event.Status == midi::kNoteOn) n[k] = 0;
    }
    for (auto it = n.begin(); it != n.end();) it = it->second == 0 ? n.erase(it) : std::next(it);
    return n;
  }
  void Clear() { Received.clear(); }
  std::vector<TReceived> Received;
  int32_t OwnBlocks = 0;
  int32_t* BlockCounter = &OwnBlocks;
};

struct TSongAtTempo : TCardTimeSource {
  double Bpm = 120.0;
  bool ReadTimeInfo(TCardTimeInfo& info) override {
    info.Tempo = Bpm;
    return true;
  }
};

inline TSynthCardEventData Ev(int status, int d1, int d2, int channel = 0) {
  return TSynthcardMidiBase::Event(status, d1, d2, channel);
}

// A registered MIDI card made as the rack makes it, its outputs each wired
// to a sink of their own.
struct TMidiRig {
  explicit TMidiRig(const char* unit, TDSPRateContext* context = nullptr) {
    InitCardTestServices();
    const TCardEntry* e = FindRegisteredCard(unit);
    EXPECT_NE(e, nullptr) << unit;
    Card = e->Make(context);
    Card->SequencerLink = &Song;
    for (size_t i = 0; i < Card->MidiOutputs.size(); ++i) {
      Sinks.push_back(std::make_unique<TMidiSink>());
      Sinks.back()->BlockCounter = &Blocks;
      Card->ConnectOutput(static_cast<int32_t>(i), 0, true, 1.0, Sinks.back()->GetCardHandle());
    }
  }
  ~TMidiRig() {
    Card.reset();
    DeliverPostsToGui();
  }
  // Into the card's input as a wire from another card brings it.
  void Send(const TSynthCardEventData& e) { Card->MidiIn(e); }
  void Run(int n = 1) {
    for (int i = 0; i < n; ++i) {
      TAudioLockGuard lock;
      Card->Process();
      ++Blocks;
    }
  }
  void Set(int32_t index, double value) {
    TAudioLockGuard lock;
    Card->SetParamValue(index, value);
  }
  TMidiSink& Out(size_t i = 0) { return *Sinks.at(i); }
  size_t TotalReceived() const {
    size_t n = 0;
    for (const auto& s : Sinks) n += s->Received.size();
    return n;
  }
  TSongAtTempo Song;
  std::unique_ptr<TDSPPLuginX> Card;
  std::vector<std::unique_ptr<TMidiSink>> Sinks;
  int32_t Blocks = 0;
};

}  // namespace miditest
