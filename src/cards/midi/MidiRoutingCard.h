#pragma once
// TMidiRoutingCard: what the four routing cards (channel split, key split,
// router, MIDI input) share. They keep no voices; each card says where a note
// goes (Destinations) and the base sends it.
//
// A note off follows its note on: for every input channel and key the card
// remembers the outputs and sent keys of the note ons it forwarded, and the
// note off goes exactly there, also after Tune, the split key or a send
// switch changed, and also while the card is muted or solo'd away. Only a
// note off with nothing remembered is routed by the settings in force.
// All-notes-off and all-sound-off send the remembered note offs of their
// channel. Note ons are routed as before.
//
// Threads: the event paths run on the audio thread under the audio lock (or
// on the sender's thread for an inactive card, under the lock the sender
// holds); no allocation.

#include <array>
#include <cstdint>

#include "cards/midi/SynthcardMidiBase.h"

// Where the forwarded note ons of each input channel and key went.
class TMidiNoteRoutes {
 public:
  static constexpr int kSlots = 4;
  struct TSent {
    int8_t Port = 0;
    int8_t Key = 0;
  };
  static bool Remembers(int channel) { return channel >= 0 && channel < 16; }
  // Records a note on sent to port as key. When the key's slots are full the
  // oldest is handed to evicted first (its note off is due now).
  template <class F>
  void Add(int channel, int key, int port, int sentKey, F&& evicted) {
    if (!Remembers(channel) || key < 0 || key > 127) return;
    TEntry& e = Entries_[static_cast<size_t>(channel * 128 + key)];
    for (int i = 0; i < e.Count; ++i)
      if (e.Sent[static_cast<size_t>(i)].Port == port && e.Sent[static_cast<size_t>(i)].Key == sentKey) return;
    if (e.Count == kSlots) {
      evicted(e.Sent[0]);
      for (int i = 1; i < kSlots; ++i) e.Sent[static_cast<size_t>(i - 1)] = e.Sent[static_cast<size_t>(i)];
      --e.Count;
    }
    e.Sent[e.Count++] = TSent{static_cast<int8_t>(port), static_cast<int8_t>(sentKey)};
  }
  // Hands every remembered destination of the key to f and forgets them;
  // false when none was remembered.
  template <class F>
  bool Take(int channel, int key, F&& f) {
    if (!Remembers(channel) || key < 0 || key > 127) return false;
    TEntry& e = Entries_[static_cast<size_t>(channel * 128 + key)];
    if (e.Count == 0) return false;
    const TEntry copy = e;
    e.Count = 0;
    for (int i = 0; i < copy.Count; ++i) f(copy.Sent[static_cast<size_t>(i)]);
    return true;
  }
  // Every remembered note of a channel (all channels for one outside 0..15):
  // f(channel, key, sent), then forgotten.
  template <class F>
  void TakeChannel(int channel, F&& f) {
    for (int c = 0; c < 16; ++c) {
      if (Remembers(channel) && c != channel) continue;
      for (int k = 0; k < 128; ++k)
        Take(c, k, [&](const TSent& s) { f(c, k, s); });
    }
  }
  int32_t Count() const {
    int32_t n = 0;
    for (const TEntry& e : Entries_) n += e.Count;
    return n;
  }

 private:
  struct TEntry {
    uint8_t Count = 0;
    std::array<TSent, kSlots> Sent{};
  };
  std::array<TEntry, 16 * 128> Entries_{};
};

class TMidiRoutingCard : public TSynthcardMidiBase {
 public:
  TMidiRoutingCard();
  const char* ClassName() const override { return "TMidiRoutingCard"; }

  // Routing cards keep no voices.
  void NoteOn(const TSynthCardEventData& event) override { (void)event; }
  void NoteOff(const TSynthCardEventData& event) override { (void)event; }
  void AllNotesOff(int channel) override;
  void Reset(int channel) override;
  void CtrlChanged(int32_t index) override;

  TMidiNoteRoutes Routes;

 protected:
  // The value boxes' rows: a box with its caption above is 24 pixels tall,
  // so the first row leaves the caption room and the rows stand a pixel apart.
  static constexpr int32_t kBoxTop = 14, kBoxPitch = 25;
  // A note on or off (velocity 0 counts as off) sent where the card's
  // settings say (Destinations) or, for an off, where its note on went.
  void RouteNote(const TSynthCardEventData& event);
  // Where a note goes under the settings in force: up to two outputs, each
  // with the copy as it leaves; answers how many.
  struct TRouted {
    int32_t Port = 0;
    TSynthCardEventData Event;
  };
  virtual int32_t Destinations(const TSynthCardEventData& event, std::array<TRouted, 2>& out) = 0;
  // The remembered note offs of a channel (all for one outside 0..15).
  void SendRememberedOffs(int channel);
  // 10 "Gain" (0..1000, 100) and 11 "Tune" (-36..36, 0), their controls on
  // panel `page` (none below 0).
  void DeclareGainTune(int32_t page);
  // Tune, parameter 11, as it stands when the event is handled (kept by CtrlChanged).
  int32_t Tune() const { return TuneValue_; }
 private:
  int32_t TuneValue_ = 0;
};
