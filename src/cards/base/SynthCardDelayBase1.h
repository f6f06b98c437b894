#pragma once
// TSynthCardDelay: the effect base with stereo delay lines sized for the
// sample rate (span in ms × samples per ms until the card asks for its own
// length), and TDelayLineBank, the line store behind it and the cards with
// more lines of their own.
//
// Lines are never allocated on the audio thread. A length the lines' buffers
// cannot hold is built aside (at once off the audio thread, by post from it)
// and taken over at the next block start; a shorter or equal length reuses
// the buffers in place. A failed allocation keeps the old lines.
//
// Threads: requests (RequestLength, Want) from any thread; Build off the audio
// thread; SetLength and the block on the audio thread under the audio lock.

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "cards/base/SynthcardEffectBase1.h"
#include "dsp/MultiModeFilter.h"

constexpr int32_t kDelayTimeout = 14000;
constexpr int32_t kMaxBankLines = 4;

class TDelayLineBank {
 public:
  struct TLine {
    std::vector<double> L, R;  // capacity: their size
    uint32_t N = 0;            // length in use
    // Past N every sample is 0 but those in [N, Dirty), left by a shorter
    // length; a longer length zeroes only what is left of them.
    uint32_t Dirty = 0;
  };

  explicit TDelayLineBank(int32_t lines) : Count_(lines) {}
  ~TDelayLineBank() = default;
  TDelayLineBank(const TDelayLineBank&) = delete;
  TDelayLineBank& operator=(const TDelayLineBank&) = delete;

  int32_t Count() const { return Count_; }
  TLine& Line(int32_t k) { return Lines_[static_cast<size_t>(k)]; }
  const TLine& Line(int32_t k) const { return Lines_[static_cast<size_t>(k)]; }
  uint32_t Capacity(int32_t k) const { return Capacity_[static_cast<size_t>(k)].load(std::memory_order_acquire); }

  // Any thread: notes that line k needs length samples. True when its buffers
  // hold them already; false when a build is needed (and not known to fail).
  bool Want(int32_t k, uint32_t length);
  // Off the audio thread: builds zeroed buffers for every line wanted longer
  // than it holds, and frees buffers given back. False when an allocation failed.
  bool Build();
  // Audio thread: line k to length n (at least 1). keep: the first values stay
  // and new positions read 0; else a line whose length changes is cleared.
  // False (the line unchanged) when the buffers are not built yet.
  bool SetLength(int32_t k, uint32_t n, bool keep);
  // Audio thread, each block: zeroes up to budget of the samples a shorter
  // length left past the end of each line, so that a longer length later
  // finds them zero (and need not zero a whole stretch in one block).
  void ZeroSome(uint32_t budget);
  static constexpr uint32_t kZeroPerBlock = 4096;
  // Empties every line (GUI thread, the audio thread not inside the card).
  void Free();
  // Failed builds so far.
  int32_t Failures() const { return Failures_.load(); }
  // The longest line built (samples per channel); a longer one is refused as
  // a failed allocation would be.
  std::atomic<uint32_t> MaxSamples{1u << 27};

 private:
  enum : int { kFree = 0, kBuilding = 1, kReady = 2, kTaking = 3 };
  int32_t Count_;
  std::array<TLine, kMaxBankLines> Lines_;
  std::array<std::vector<double>, kMaxBankLines> SpareL_, SpareR_;  // built aside or given back
  std::array<std::atomic<uint32_t>, kMaxBankLines> Capacity_{};
  std::array<std::atomic<uint32_t>, kMaxBankLines> Wanted_{};
  std::array<std::atomic<uint32_t>, kMaxBankLines> Failed_{};
  std::atomic<int> State_{kFree};
  std::atomic<int32_t> Failures_{0};
};

// A left and right filter a card runs per sample. A type change raised on the
// audio thread (it builds a new filter) waits for the card's rebuild off it.
class TFilterPair {
 public:
  TDSPMultiFilter L, R;
  // True when applied now; false when it waits for ApplyPending.
  bool SetType(int32_t type);
  void ApplyPending();
  void SetCutoff(double hz);
  void SetResonance(double q);
  void SetBandwidth(double b);
  void SetRateContext(TDSPRateContext* context);
  static double Run(TDSPMultiFilter& f, double x) {
    f.Input = x;
    f.ProcessSample();
    return f.Output;
  }

 private:
  std::atomic<int32_t> Pending_{-1};
};

class TSynthCardDelay : public TSynthcardFX {
 public:
  explicit TSynthCardDelay(int32_t lineCount = 1);
  ~TSynthCardDelay() override;
  const char* ClassName() const override { return "TSynthCardDelay"; }

  // The card base's, then requested length := span × samples per ms and a
  // resize pending; an initialised card then recomputes its own lengths for
  // the new rate (the rack does not re-apply parameters after a rate change).
  void SetRateContext(TDSPRateContext* given) override;
  // Block start, audio thread: applies a pending length (at least one ms),
  // keeping the first values of both lines; sets Resized when it changed.
  virtual void ResizeDelayBuffers();
  virtual void FreeDelayBuffers();

  int32_t Span = 512;  // ms
  bool Resized = false;
  bool FilterSwitch = false;
  std::atomic<bool> ResizePending{true};
  std::atomic<bool> ResizedFlag{false};  // set by parameter changes of cards that recompute at a block start
  uint32_t LineLength = 0, Mask = 0, Half = 0;  // N, N − 1, N div 2
  int32_t WritePos = 0;
  std::atomic<int32_t> RequestedLength{512};

  double* DelayL() { return Lines.Line(0).L.data(); }
  double* DelayR() { return Lines.Line(0).R.data(); }

  // The pre- or in-line filter of the cards with a filter panel: it follows
  // the card's rate, and a type change seen on the audio thread is built by
  // the card's rebuild off it.
  TFilterPair Filters;

 protected:
  // A card's filter panel: the indices of its switch, type, cutoff, Q and
  // bandwidth parameters (-1 for one it lacks).
  struct TFilterParams {
    int32_t Switch = -1, Type = -1, Cutoff = -1, Q = -1, Bandwidth = -1;
  };
  // When index is one of the panel's: switch > 0 to FilterSwitch, the type to
  // Filters (or a rebuild), cutoff in Hz, Q and bandwidth in thousandths. True
  // when it was one of them.
  bool ApplyFilterParam(const TFilterParams& panel, int32_t index, int32_t value);
  // Any thread: a new length for line 0 (samples), pending for the next block.
  void RequestLength(int64_t samples);
  // Any thread: makes sure line k can hold n samples (builds or posts).
  void EnsureLine(int32_t k, int64_t n);
  // The least length a line gets: one millisecond of samples.
  uint32_t MinLength() const { return static_cast<uint32_t>(Context->SamplesPerMs > 0 ? Context->SamplesPerMs : 1); }
  void RebuildOffThread() override;
  // A block without lines yet: out = dry × in.
  void DryOnly(const double* in, double* out, double dry) const;
  // A block's stereo buffers and mix levels.
  struct TDelayBlock {
    const double* In;
    double* Out;
    int32_t Frames;
    double Wet, Dry, Feedback;
  };
  // Block start after the lengths are applied: the card sounds, and while one
  // of the first `lines` lines has no length yet the block is dry only (false).
  bool BeginDelayBlock(TDelayBlock& b, int32_t lines = 1);

  TDelayLineBank Lines;
  bool UsesBaseLine = true;  // false: the card keeps its lines itself
};

constexpr int32_t kReverbTimeout = 12000;

class TSynthcardReverb : public TSynthCardDelay {
 public:
  explicit TSynthcardReverb(int32_t lineCount = 1);
  ~TSynthcardReverb() override;
  const char* ClassName() const override { return "TSynthcardReverb"; }
};

// Clamp for values written back into recirculating lines.
constexpr double kLineValueLimit = 88.0;
inline double ClampLineValue(double v) {
  return v > kLineValueLimit ? kLineValueLimit : (v < -kLineValueLimit ? -kLineValueLimit : (v == v ? v : 0.0));
}

// The write-back of one stereo frame at the end of a sample step: both lines
// at w take their values (clamped), then w moves on, wrapping at n.
template <typename I>
inline void WriteLineFrame(double* dl, double* dr, I& w, I n, double l, double r) {
  dl[w] = ClampLineValue(l);
  dr[w] = ClampLineValue(r);
  if (++w >= n) w = 0;
}
// A length in samples for a line: at least 1, at most what fits 32 bits.
uint32_t LineSamples(int64_t n);

// What the single-line delay cards share: Dry Out (10), Wet Out (11), Length
// Unit (12), Length (13) and Feedback (14) on their first panel, the length
// from those, and old programs' tick lengths rounded to whole numbers.
class TSingleLineDelayBase : public TSynthCardDelay {
 public:
  static constexpr int32_t kDry = 10, kWet = 11, kUnit = 12, kLength = 13, kFeedback = 14;
  TSingleLineDelayBase() = default;
  void CtrlChanged(int32_t index) override;
  void UpdateTimedParams() override;
  void ConvertProgram(int32_t program, int32_t version) override;

 protected:
  // dryDefault, wetDefault: the percent of the input and of the delayed signal in the output of a new card.
  void DeclareCommonParams(int32_t panel, TParamKind feedbackKind, int32_t dryDefault = 35, int32_t wetDefault = 65);
  std::vector<int32_t> LengthParams{kLength};
};
