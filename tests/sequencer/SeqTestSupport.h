/*
 * Plays a song without real engine or rack: two doubles stand in for the sequencer's links and
 * store whatever they are sent. TSongHarness wires them to a real TSequencer and offers helpers
 * that build tracks, clips and tempo events. Render then calls the clock hook slice by slice,
 * setting the engine's NowMs from the frames rendered so far, and SendMidi stamps each message
 * with that time. Onsets and LeftSamples read recorded sound instead, giving note starts and
 * sample values.
 */
#pragma once
// A song played headless: a recording engine (MIDI out), a recording synth
// rack that drives the song clock slice by slice, and recording cards.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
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

// The bytes are packed from the low end: 0x643C90 gives status 0x90, key 0x3C (60) and velocity
// 0x64 (100). Status keeps the channel in its low four bits.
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
  // Compares the whole status byte, channel bits included, so 0x90 finds note-ons of the first
  // channel only, and also those with velocity 0.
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
  int EditorsShown = 0;
  void MidiIn(const TSynthCardEventData* e) override { Events.push_back(*e); }
  bool ShowEditor(std::string&) override {
    ++EditorsShown;
    return true;
  }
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

  // The rack owns the card; the raw pointer is taken before the move empties c. Adding an id a
  // second time destroys the earlier card, and pointers to it dangle.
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
  // Compares addresses without looking into the card, so null simply answers false.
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
  // Each chord the sequencer announced: its lead in ms, and the note-ons the cards had by then.
  struct TChord {
    double Ms;
    size_t NoteOnsBefore;
  };
  std::vector<TChord> Chords;
  // Counts over all cards and channels since the cards were made. A note-on with velocity 0 is a
  // note-off and is left out.
  void ExpectChord(double ms) override {
    size_t ons = 0;
    for (const auto& c : Cards)
      for (const TSynthCardEventData& e : c.second->Events) ons += (e.Status & 0xF0) == 0x90 && e.Data2 > 0;
    Chords.push_back({ms, ons});
  }
  int32_t SampleRate() const override { return Rate; }
  void CardName(std::vector<std::string>& list) const override {
    for (const auto& c : Cards) list.push_back(std::to_string(c.first) + "-" + c.second->DisplayName());
  }

  // Renders n slices of (rate div 1000) frames, as the engine does; the
  // engine's clock reads the audio time at the start of each slice.
  void Render(int n, TRecordingEngine& engine) {
    // Integer division: 48000 gives 48 frames, exactly 1 ms, but 44100 gives 44 frames or 0.998
    // ms, so n slices then cover slightly less than n ms.
    uint32_t frames = static_cast<uint32_t>(Rate / 1000);
    for (int i = 0; i < n; ++i) {
      // Computed from the running total instead of adding up slice lengths, so rounding does not
      // pile up. At 44100 the slice after 1000 others starts at 997.7 ms.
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
  // Members are destroyed in reverse order, so the UI services and both doubles outlive the
  // sequencer that points at them.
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
    // Data1 holds hundredths of a BPM and was written straight into the event, so the list has to
    // be told about it.
    Seq->TempoList->Changed();
  }
  ~TSongHarness() {
    // The sequencer goes while its engine link still stands. Posts still queued for the GUI are
    // delivered last, with Ui alive, so they do not run into the next test.
    Seq.reset();
    SetSequencerEngine(nullptr);
    DeliverPostsToGui();
  }

  // portOrCard is a card id for a synth track and a port for a MIDI track. Without where, the
  // track goes directly under the track master.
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
  // Note ticks count from the pattern's start, and start places the pattern in the song. Notes may
  // come in any order, as AddSorted puts each in its place.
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
  // The tempo is in hundredths: 9050 means 90.5 BPM.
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
    // Only the engine's MIDI list is emptied; what the cards and the synth recorded during the
    // start stays.
    Engine.Sent.clear();
    return ok;
  }
};

// First frames above the threshold after at least gapMs of quiet.
inline std::vector<size_t> Onsets(const std::vector<float>& x, double rate, double gapMs = 200) {
  std::vector<size_t> out;
  const size_t gap = static_cast<size_t>(gapMs * rate / 1000);
  size_t lastLoud = 0;
  bool any = false;
  for (size_t i = 0; i < x.size(); ++i)
    if (std::fabs(x[i]) > 0.01f) {
      // The gap runs from the last loud sample, not the last onset, so a long note counts once and
      // its zero crossings do not split it. At 48000 the default gap is 9600 samples. The very
      // first loud sample counts without any quiet before it.
      if (!any || i - lastLoud > gap) out.push_back(i);
      lastLoud = i;
      any = true;
    }
  return out;
}

// The left channel of a wave file as floats (16-bit PCM or 32-bit float).
inline std::vector<float> LeftSamples(const std::string& name, uint32_t& rate) {
  std::ifstream f(name, std::ios::binary);
  std::vector<char> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<float> out;
  uint16_t tag = 0, bits = 0, channels = 0;
  rate = 0;
  // The chunks follow the 12-byte RIFF/WAVE header. A missing file leaves b empty, and the result
  // is no samples and rate 0.
  for (size_t at = 12; at + 8 <= b.size();) {
    uint32_t size;
    std::memcpy(&size, &b[at + 4], 4);
    if (std::memcmp(&b[at], "fmt ", 4) == 0) {
      std::memcpy(&tag, &b[at + 8], 2);
      std::memcpy(&channels, &b[at + 10], 2);
      std::memcpy(&rate, &b[at + 12], 4);
      std::memcpy(&bits, &b[at + 22], 2);
    }
    if (std::memcmp(&b[at], "data", 4) == 0) {
      const size_t frame = static_cast<size_t>(channels) * bits / 8;
      // A data chunk met before "fmt " has frame 0 and yields nothing rather than looping forever.
      // Reading stops at the declared size or the file's end, whichever comes first, and drops a
      // partial frame.
      for (size_t i = at + 8; frame && i + frame <= at + 8 + size && i + frame <= b.size(); i += frame) {
        float v = 0;
        // Sample formats other than these two give a zero per frame, so the length is still right.
        if (tag == 3 && bits == 32) {
          std::memcpy(&v, &b[i], 4);
        } else if (bits == 16) {
          int16_t x;
          std::memcpy(&x, &b[i], 2);
          v = x / 32768.0f;
        }
        out.push_back(v);
      }
      break;
    }
    // Chunks are padded to even length: a size of 5 moves on by 14 bytes, 8 of header, 5 of data
    // and 1 of padding.
    at += 8 + size + (size & 1);
  }
  return out;
}
