#pragma once
// A card's own random-patch generator. Every card made starts from a seed of
// its own; a test fixes it with Seed. While a TCardRandom::TUse is open on a
// thread, the program-wide draws of ParamRandomizers.h (RandomUnit,
// RandomInt and the Randomize* routines) come from this generator instead,
// so a card's patch routine uses them unchanged and draws nothing from the
// program-wide generator.
//
// Threads: the thread of the random-patch command (the GUI thread); the
// redirection is per thread, one card at a time.

#include <cstdint>
#include <random>

class TCardRandom {
 public:
  TCardRandom();
  explicit TCardRandom(uint32_t seed) : Engine_(seed) {}
  void Seed(uint32_t seed) { Engine_.seed(seed); }
  std::mt19937& Engine() { return Engine_; }
  // Uniform in [0, 1); 0..n-1; in [lo, hi); true with probability p.
  double Unit();
  int32_t Int(int32_t n);
  double Between(double lo, double hi) { return lo + Unit() * (hi - lo); }
  bool With(double p) { return Unit() < p; }

  // Routes the program-wide draws of this thread to the generator while alive.
  class TUse {
   public:
    explicit TUse(TCardRandom& random);
    ~TUse();
    TUse(const TUse&) = delete;
    TUse& operator=(const TUse&) = delete;

   private:
    std::mt19937* Previous_;
  };

 private:
  std::mt19937 Engine_;
};
