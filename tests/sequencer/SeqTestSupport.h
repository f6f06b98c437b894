#pragma once
// A song played headless: a recording engine (MIDI out), a recording synth
// rack that drives the song clock slice by slice, and recording cards.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/UiServices.h"
#include "arrangement/TrackMaster.h"
#include "engine/AudioLock.h"
#include "sequencer/Sequencer.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/TempoList.h"
#include "song/TrackClip.h"
#include "song/TrackList.h"

struct TSentMidi {
  int32_t Port;
  uint32_t Message;
  double AtMs;
  int Status() const { return static_cast<int>(Message & 0xFF); }
  int Data1() const { return static_cast<int>((Message >> 8) & 0xFF); }
  int Data2() const { return static_cast<int>((Message >> 16) & 0xFF); }
};

class TRecordingEngine : public TSequencerEngineLink {
 public:
  std::vector<TSentMidi> Sent;
  double NowMs = 0.0;
  int32_t Latency = 0;
  bool Audio = true;
  void SendMidi(int32_t port, uint32_t message) override { Sent.push_back({port, message, NowMs}); }
  int32_t OutputLatencyMs() override { return Latency; }
  int32_t InputLatency = 0, Inputs = 0;
  int32_t InputLatencyMs() override { return InputLatency; }
  int32_t AudioInputCount() override { return Inputs; }
  bool AudioEnabled() override { return Audio; }
  std::vector<TSentMidi> WithStatus(int status) const {
    std::vector<TSentMidi> out;
    for (const auto& m : Sent)
      if (m.Status() == status) out.push_back(m);
    return out;
  }
};

class TRecordingCard : public TSynthCardLink {
 public:
  explicit TRecordingCard(int32_t id) : Id(id) {}
  int32_t Id;
  std::vector<TSynthCardEventData> Events;
  std::vector<int> Resets;
  bool AudioCard = false, AudioChannelCard = false;
  void MidiIn(const TSynthCardEventData* e) override { Events.push_back(*e); }
  void Reset(int channel) override { Resets.push_back(channel); }
  int32_t CardId() const override { return Id; }
  std::string DisplayName() const override { return "Card " + std::to_string(Id); }
  bool IsAudioTrackCard() const override { return AudioCard; }
  bool IsAudioChannelCard() const override { return AudioChannelCard; }
};

class TRecordingSynth : public TSynthRackLink {
 public:
  std::map<int32_t, std::unique_ptr<TRecordingCard>> Cards;
  TClockHook Hook;
  int ResetAllCount = 0;
  std::vector<std::pair<bool, double>> Clicks;
  std::vector<int32_t> HostMessages;
  uint64_t Frames = 0;
  int32_t Rate = 48000;

  TRecordingCard* AddCard(int32_t id) {
    auto c = std::make_unique<TRecordingCard>(id);
    TRecordingCard* raw = c.get();
    Cards[id] = std::move(c);
    return raw;
  }
  TSynthCardLink* CardById(int32_t id) override {
    auto it = Cards.find(id);
    return it == Cards.end() ? nullptr : it->second.get();
  }
  bool HasCard(const TSynthCardLink* card) override {
    for (auto& c : Cards)
      if (c.second.get() == card) return true;
    return false;
  }
  void ResetAllCards() override { ++ResetAllCount; }
  void SetClockHook(TClockHook hook) override { Hook = hook; }
  void ClearClockHook() override { Hook = {}; }
  void BroadcastHostMessage(int32_t m, int32_t, int32_t, int32_t) override { HostMessages.push_back(m); }
  void TriggerClick(bool on, double gain) override { Clicks.emplace_back(on, gain); }
  int32_t SampleRate() const override { return Rate; }

  // Renders n slices of (rate div 1000) frames, as the engine does; the
  // engine's clock reads the audio time at the start of each slice.
  void Render(int n, TRecordingEngine& engine) {
    uint32_t frames = static_cast<uint32_t>(Rate / 1000);
    for (int i = 0; i < n; ++i) {
      engine.NowMs = static_cast<double>(Frames) * 1000.0 / Rate;
      if (Hook) {
        TAudioLockGuard lock;  // the engine renders under the audio lock
        Hook.Routine(Hook.Object, frames, static_cast<uint32_t>(Rate));
      }
      Frames += frames;
    }
  }
};

// A sequencer wired to the recording doubles.
class TSongHarness {
 public:
  ScopedHeadlessUi Ui;
  TRecordingEngine Engine;
  TRecordingSynth Synth;
  std::unique_ptr<TSequencer> Seq;

  TSongHarness() {
    SetSequencerEngine(&Engine);
    Seq = std::make_unique<TSequencer>();
    Seq->Synth = &Synth;
    Seq->InstallClock();
    // 120 BPM (a new song's default tempo is 100).
    Seq->TempoList->GetEvent(0)->Data1 = 12000;
    Seq->TempoList->Changed();
  }
  ~TSongHarness() {
    Seq.reset();
    SetSequencerEngine(nullptr);
    DeliverPostsToGui();
  }

  TSequencerTrack* AddTrack(TTrackType type, int16_t portOrCard, int16_t channel, TTrackObject* where = nullptr) {
    TSequencerTrack* t = Seq->TrackMaster->InsertTrackAt(where ? where : Seq->TrackMaster.get());
    t->SetTrackType(type);
    t->SetPort(portOrCard);
    t->SetMIDIChannel(channel);
    return t;
  }
  struct TNote {
    int32_t Tick, Key, Velocity, Length;
  };
  TTrackClip* AddClip(TSequencerTrack* t, int64_t start, std::initializer_list<TNote> notes) {
    TPattern* p = Seq->TrackMaster->Patterns.NewPattern(-1);
    for (const TNote& n : notes) {
      TEventRecord* e = NewEvent();
      e->Time = n.Tick;
      e->EventType = 0x90;
      e->Data1 = n.Key;
      e->Data2 = n.Velocity;
      e->Length = n.Length;
      p->AddSorted(e);
    }
    p->NotesChanged();
    TTrackClip* c = t->AddClip();
    c->SetPattern(p);
    c->SetPatternStart(start);
    return c;
  }
  void AddTempo(int32_t tick, int32_t bpm100) {
    TEventRecord* e = NewEvent();
    e->Time = tick;
    e->Data1 = bpm100;
    e->EventType = kEventTempo;
    Seq->TempoList->AddSorted(e);
    Seq->TempoList->Changed();
  }
  // Plays from the current position; forgets what the start sent.
  bool Play() {
    bool ok = Seq->Play();
    Engine.Sent.clear();
    return ok;
  }
};
