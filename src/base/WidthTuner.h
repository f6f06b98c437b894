#pragma once
// How many threads a run of shared work spreads over, learnt from what the
// runs took. Past some width more threads cost more than they bring: the
// hand-over grows, and on a loaded or virtual machine a thread that lost its
// core holds up the others that wait for it. Where that width lies depends
// on the machine and changes with its load.
//
// Now and then a neighbour of the width in force (a quarter of it fewer or
// more threads, one at least, nearer once both ways did worse) is tried: the runs of a trial go at the two widths in the order A B B A,
// over and over, so a load that rises or falls meanwhile, and runs of
// different kinds taking turns (a song's short and long stretches), weigh
// alike on both sides. The neighbour is kept when its runs did better by a
// margin, and the next trial goes the same way; else the trials turn. Runs
// between trials go at the width in force. Which width a run gets never
// changes what it computes.

#include <cstdint>

class TWidthTuner {
 public:
  // A trial's runs (whole A B B A quads) and the runs between two trials.
  static constexpr int32_t kTrialRuns = 16, kRunsBetween = 8;
  // A neighbour must cost this much less a unit of work to be kept.
  static constexpr double kBetter = 0.04;

  // Widths 2..most are tried (one thread is another kind of run); it starts
  // at most.
  explicit TWidthTuner(int32_t most = 1);

  // The width of a run whose work pays for `wanted` threads: the width in
  // force or the trial's, never more than wanted. A run narrower than the
  // tuner's widths (its work decides) is not counted.
  int32_t Next(int32_t wanted);
  // The run Next last answered took seconds for work units (any measure
  // proportional to what it computes).
  void Took(double seconds, double work);

  int32_t Width() const { return Width_; }

 private:
  void EndTrial();

  int32_t Most_;
  int32_t Width_;
  int32_t Trying_ = 0;   // the neighbour on trial (0: between trials)
  int32_t Step_ = -1;    // which way the next trial goes: -1 narrower, 1 wider
  int32_t By_;           // how far: halved when a trial each way failed
  int32_t Fails_ = 0;    // trials failed since the last kept one
  int32_t Counted_ = 0;  // the width the last Next answered, when counted (else 0)
  int32_t Runs_ = 0;     // counted runs of this trial, or since the last one
  double Seconds_[2] = {0, 0}, Work_[2] = {0, 0};  // this trial's, at the width in force and the neighbour
};
