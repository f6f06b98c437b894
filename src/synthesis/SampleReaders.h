#pragma once
// Sample readers and interpolation kernels of the sampler voices: 16-bit data
// (interleaved when stereo) read at a fractional frame position that moves by
// a step per output sample, with the four loop modes. Output values stay in
// the data's integer scale; the caller scales them.
//
// Bounds: a reader only ever indexes frames 0..frames + 3, and the six-point
// window of the first two frames frames 0..5, so the data must hold at least
// kReaderGuardFrames frames after the last one and at least
// kReaderMinimumFrames in all (the bank model keeps 160 guard values behind
// every sample). Loop points and positions are
// clamped by PrepareBounds before a note plays, so that no combination of
// stored points, offsets or steps reaches outside that range.
//
// Threads: everything here runs on the audio thread and allocates nothing.

#include <atomic>
#include <cstdint>

constexpr int32_t kReaderGuardFrames = 4;
constexpr int32_t kReaderMinimumFrames = 6;

// Interpolation qualities 1..6 as the user picks them.
enum TSampleQuality : int32_t {
  sqRough = 1,
  sqLinear = 2,
  sqPoint3 = 3,
  sqPoint4 = 4,
  sqPoint5 = 5,
  sqPoint6 = 6,
};

// Program-wide default quality (setting SOUNDFONTINTERPX, section GLOBAL) and
// the counter that, while above 0, makes every sampler play at quality 6 (a
// sampler card's offline render raises it for its duration; an audio export's
// slices, counted by OfflineRenderCount, play at quality 6 as well).
inline std::atomic<int32_t> DefaultQuality{2};
// The counter has a cache line of its own: a card raises and lowers it every
// block while other threads render, reading what would share its line.
struct alignas(64) TForceBestQualityLine {
  std::atomic<int32_t> Count{0};
};
inline TForceBestQualityLine ForceBestQualityLine;
inline std::atomic<int32_t>& ForceBestQuality = ForceBestQualityLine.Count;
// The quality in force: 6 while ForceBestQuality or OfflineRenderCount is
// above 0, else `quality` when >= 1, else DefaultQuality; anything outside
// 1..6 becomes 2.
int32_t EffectiveQuality(int32_t quality);

// Interpolation polynomials. Nearest and Linear read 2 points, the 4-point
// kinds s[i-1..i+2], Osculating6 s[i-2..i+3]; window starts are raised to 0.
enum class TInterpolation : uint8_t { Nearest, Linear, Hermite4, CatmullRom, Osculating4, Osculating6 };
constexpr int kInterpolationCount = 6;

// y0..y3 = s[i-1..i+2], t in [0, 1).
double CatmullRom(double y0, double y1, double y2, double y3, double t);
double Hermite4(double y0, double y1, double y2, double y3, double t);
double Osculating4(double y0, double y1, double y2, double y3, double t);
// x[0..5] = s[i-2..i+3], whole 16-bit values: the steps with t run in single
// precision, as the readers run them (the whole-number coefficients stay exact).
double Osculating6(const double* x, double t);

// Loop modes: 0 none, 1 forward loop, 2 forward then backward, 3 ping-pong.
enum TLoopMode : int32_t { lmNone = 0, lmLoop = 1, lmForwardBackward = 2, lmPingPong = 3 };

// Where a zone reads, in frames: it starts at Start, stops at End (loop mode
// 0) or cycles within LoopStart..LoopEnd.
struct TSampleBounds {
  int32_t Start = 0;
  int32_t End = 0;
  int32_t LoopStart = 0;
  int32_t LoopEnd = 0;
  int32_t LoopMode = lmNone;
};

// Clamps the bounds into a sample of `frames` frames: 0 <= Start < End <=
// frames, LoopStart in Start..End - 1 and LoopEnd in LoopStart + 1..End. A
// loop that collapses (end at or before its start) or a mode outside 0..3
// plays unlooped. frames <= 0 gives an empty sample (End 0): the caller must
// not read it.
TSampleBounds PrepareBounds(TSampleBounds bounds, int32_t frames);

// Reader state of one zone or sample player.
struct TReaderState {
  double Position = 0.0;
  int32_t Direction = 1;  // +1 forward, -1 backward (modes 2 and 3)
  bool Ended = false;     // mode 0 passed the end: the rest reads silence
};

// One block of a mono sample into out[0..count), each value times gain.
// Answers the frames written before the sample ended (count when it did not).
using TMonoReader = int32_t (*)(const int16_t* data, const TSampleBounds& bounds, double step, TReaderState& state,
                                double* out, int32_t count, double gain);
// The same for a stereo sample into left and right.
using TStereoReader = int32_t (*)(const int16_t* data, const TSampleBounds& bounds, double step,
                                  TReaderState& state, double* left, double* right, int32_t count, double gain);
TMonoReader SelectMonoReader(TInterpolation kind, int32_t loopMode);

// Two mono samples of the same bounds read at the same positions: out and
// out2 as the mono reader gives each of them, from one state (which both
// reads would leave alike).
using TTwinReader = int32_t (*)(const int16_t* data, const int16_t* data2, const TSampleBounds& bounds, double step,
                                TReaderState& state, double* out, double* out2, int32_t count, double gain);
// The twin reader of a mono reader SelectMonoReader gave; null where there is none.
TTwinReader TwinReaderFor(TMonoReader mono);
TStereoReader SelectStereoReader(TInterpolation kind, int32_t loopMode);

// Moves a position that left the loop (or the sample) back inside it the way
// the loop mode plays, however far it went. Used by the readers at wraps and
// by callers that set positions from outside (start offsets, play position).
void WrapPosition(const TSampleBounds& bounds, TReaderState& state);

// One output sample's advance of a single-sample player, by the bounds' loop
// mode (the readers above do the same per block).
void AdvancePosition(const TSampleBounds& bounds, double step, TReaderState& state);

// Single-sample read kernels of the sample player, by quality and channels:
// quality 1 nearest (mono at x, stereo at x - 0.5), 2 linear, 3..6
// Catmull-Rom; `frames` bounds the window (frames + guard must be readable).
using TSampleReadKernel = void (*)(const int16_t* data, int32_t frames, double position, double& left,
                                   double& right);
// quality as stored (0 = default); channels 1 or 2 (others read as mono).
TSampleReadKernel SelectSampleReadKernel(int32_t quality, int32_t channels);
