#pragma once
// Shared set-up of the mono-synth family's tests: a card made as the rack
// makes it, notes, block runs and the left channel collected, and a pitch
// read from rising zero crossings.
#include <cmath>
#include <memory>
#include <vector>

#include "cards/support/CardTestSupport.h"
#include "cards/voices/MonoSynthVEBase.h"

namespace monotest {

// The card's factory at 44.1 kHz, its volume at unity.
template <class TCard>
std::unique_ptr<TCard> Make(TCardRate& rate) {
  InitCardTestServices();
  std::unique_ptr<TDSPPLuginX> made = TCard::Create(&rate.Context);
  std::unique_ptr<TCard> card(static_cast<TCard*>(made.release()));
  SetParam(*card, 0, 127);
  return card;
}

inline void Note(TDSPPLuginX& card, int key, int velocity = 127) {
  card.MidiIn(TSynthCardEventData{static_cast<int16_t>(velocity > 0 ? 0x90 : 0x80), static_cast<int16_t>(key),
                                  static_cast<int16_t>(velocity), 0});
}

// Runs n blocks; the left channel of each is appended to out (when given).
inline void Run(TDSPPLuginX& card, int n, std::vector<double>* out = nullptr) {
  for (int i = 0; i < n; ++i) {
    {
      TAudioLockGuard lock;
      card.Process();
    }
    if (!out) continue;
    const double* b = card.AudioOutputs[0]->OutputSum->OutputBlock();
    for (int32_t f = 0; f < card.BlockFrames(); ++f) out->push_back(b[2 * f]);
  }
}

// Frequency from the rising zero crossings (linearly interpolated) of s.
inline double ZeroCrossingHz(const std::vector<double>& s, double rate) {
  double first = -1, last = -1;
  int count = 0;
  for (size_t i = 1; i < s.size(); ++i)
    if (s[i - 1] < 0 && s[i] >= 0) {
      const double t = (i - 1) + s[i - 1] / (s[i - 1] - s[i]);
      if (first < 0) first = t;
      last = t;
      ++count;
    }
  return count > 1 ? (count - 1) * rate / (last - first) : 0.0;
}

inline double Cents(double hz, double expected) { return 1200.0 * std::log2(hz / expected); }

inline double Rms(const std::vector<double>& s, size_t from = 0) {
  double e = 0;
  for (size_t i = from; i < s.size(); ++i) e += s[i] * s[i];
  return s.size() > from ? std::sqrt(e / static_cast<double>(s.size() - from)) : 0.0;
}

}  // namespace monotest
