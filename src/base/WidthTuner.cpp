#include "base/WidthTuner.h"

#include <algorithm>

namespace {
// A quarter of the width (one thread at least): a step the runs' noise does not hide.
int32_t FirstStep(int32_t width) { return std::max(width / 4, 1); }
}  // namespace

TWidthTuner::TWidthTuner(int32_t most) : Most_(std::max(most, 1)), Width_(Most_), By_(FirstStep(Most_)) {}

int32_t TWidthTuner::Next(int32_t wanted) {
  Counted_ = 0;
  if (Most_ < 3 || wanted <= 2) return std::clamp(wanted, 1, Most_);
  // A B B A: runs 1 and 2 of each quad are the neighbour's.
  const bool neighbour = Trying_ > 0 && (Runs_ % 4 == 1 || Runs_ % 4 == 2);
  const int32_t width = neighbour ? Trying_ : Width_;
  if (wanted < std::max(width, Trying_)) return std::min(wanted, width);
  Counted_ = width;
  return width;
}

void TWidthTuner::Took(double seconds, double work) {
  const int32_t width = Counted_;
  Counted_ = 0;
  if (width == 0 || !(seconds > 0) || !(work > 0)) return;
  ++Runs_;
  if (Trying_ == 0) {
    if (Runs_ < kRunsBetween) return;
    Runs_ = 0;
    int32_t next = std::clamp(Width_ + Step_ * By_, 2, Most_);
    if (next == Width_) {
      Step_ = -Step_;
      next = std::clamp(Width_ + Step_ * By_, 2, Most_);
    }
    if (next != Width_) Trying_ = next;
    return;
  }
  const int side = width == Trying_ ? 1 : 0;
  Seconds_[side] += seconds;
  Work_[side] += work;
  if (Runs_ >= kTrialRuns) EndTrial();
}

void TWidthTuner::EndTrial() {
  const double here = Seconds_[0] / Work_[0], there = Seconds_[1] / Work_[1];
  if (there < here * (1.0 - kBetter)) {
    Step_ = Trying_ > Width_ ? 1 : -1;
    Width_ = Trying_;
    By_ = FirstStep(Width_);
    Fails_ = 0;
  } else {
    // Worse both ways at this step: the best lies nearer.
    if (++Fails_ % 2 == 0) By_ = std::max(By_ / 2, 1);
    Step_ = -Step_;
  }
  Trying_ = Runs_ = 0;
  Seconds_[0] = Seconds_[1] = Work_[0] = Work_[1] = 0;
}
