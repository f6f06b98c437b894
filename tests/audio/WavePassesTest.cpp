/*
 * Runs the editing passes on small work copies and compares the resulting samples with values
 * known in advance. Most tests use 32-bit float files, so results can be compared exactly or
 * nearly so. The effect pass is checked against a second implementation in memory, including undo
 * and redo, and two passes are checked against sox. Each fixture has its own folder and resets the
 * edit options, so cases do not affect each other.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "WaveFileTestSupport.h"
#include "audio/WaveFile.h"

using namespace audiotest;
using namespace wavetest;
namespace fs = std::filesystem;

namespace {

// A float file of the given samples, so the passes' values show exactly.
std::unique_ptr<TWaveFileObject> OpenFloat(TWaveFixture& fx, const std::vector<float>& s, int channels,
                                           uint32_t rate = 44100) {
  std::vector<uint8_t> chunks, data(s.size() * 4);
  if (!s.empty()) std::memcpy(data.data(), s.data(), data.size());
  // Tag 3 with 32 bits stores the floats as they are, which the exact comparisons further down
  // rely on.
  PutChunk(chunks, "fmt ", FmtBody(3, static_cast<uint16_t>(channels), rate, 32));
  PutChunk(chunks, "data", data);
  WriteBytes(fx.Dir / "f.wav", Riff(chunks));
  auto w = std::make_unique<TWaveFileObject>();
  EXPECT_TRUE(w->OpenFile(fx.Dir / "f.wav"));
  return w;
}

// The work file holds bare samples without a head. The result makes sense only for a float work
// copy.
std::vector<float> Floats(const TWaveFileObject& w) {
  const auto b = TWaveFixture::Work(w);
  std::vector<float> f(b.size() / 4);
  if (!f.empty()) std::memcpy(f.data(), b.data(), b.size());
  return f;
}

}  // namespace

TEST(WavePasses, PointPassesTable) {
  struct TCase {
    const char* Name;
    int Channels;
    std::vector<float> In;
    std::function<bool(TWaveFileObject&)> Pass;
    bool Result;
    std::vector<float> Out;
  };
  // Some values need a word. Quantize with step 0.5 rounds halves to even: 0.25 is half a step and
  // goes to 0, 0.75 is one and a half and goes to 1. Normalize finds a peak per channel, so the
  // left is doubled and the right multiplied by 4. Fades divide by the frame count, not by one
  // less, so a fade in over 4 frames ends at 0.75. Fade takes both start levels, left then right,
  // and then both end levels.
  const std::vector<TCase> cases = {
      {"scale stereo right only", 2, {0.8f, 0.8f, -0.4f, -0.4f},
       [](auto& w) { return w.ScaleAmplitude(0, 2, 1.0f, 0.5f); }, true, {0.8f, 0.4f, -0.4f, -0.2f}},
      {"scale stereo by one changes nothing", 2, {0.8f, 0.8f},
       [](auto& w) { return w.ScaleAmplitude(0, 1, 1.0f, 1.0f); }, false, {0.8f, 0.8f}},
      {"scale mono by one runs", 1, {0.8f}, [](auto& w) { return w.ScaleAmplitude(0, 1, 1.0f, 9.0f); }, true, {0.8f}},
      {"quantize", 1, {0.3f, 0.25f, 0.75f}, [](auto& w) { return w.Quantize(0, 3, 0.5f, 0.5f); }, true,
       {0.5f, 0.0f, 1.0f}},
      {"normalize stereo channels apart", 2, {0.5f, 0.25f, -0.25f, -0.125f},
       [](auto& w) { return w.Normalize(0, 2); }, true, {1.0f, 1.0f, -0.5f, -0.5f}},
      {"normalize silence stays silent", 1, {0, 0, 0}, [](auto& w) { return w.Normalize(0, 3); }, true, {0, 0, 0}},
      {"invert", 1, {0.5f, -0.25f}, [](auto& w) { return w.Invert(0, 2); }, true, {-0.5f, 0.25f}},
      {"reverse 2", 1, {1, 2, 3}, [](auto& w) { return w.Reverse(0, 2); }, true, {2, 1, 3}},
      {"reverse 3 stereo", 2, {1, -1, 2, -2, 3, -3}, [](auto& w) { return w.Reverse(0, 3); }, true,
       {3, -3, 2, -2, 1, -1}},
      {"dc", 1, {0.25f, 0.25f, 0.25f}, [](auto& w) { return w.AdjustDC(0, 3); }, true, {0, 0, 0}},
      {"fade in", 1, {1, 1, 1, 1}, [](auto& w) { return w.FadeIn(0, 4); }, true, {0, 0.25f, 0.5f, 0.75f}},
      {"fade out", 1, {1, 1, 1, 1}, [](auto& w) { return w.FadeOut(0, 4); }, true, {1, 0.75f, 0.5f, 0.25f}},
      // Levels are gains, not a difference: 100 % to 100 % keeps the audio.
      {"fade 1 to 1", 1, {0.5f, 0.5f}, [](auto& w) { return w.Fade(0, 2, 1, 1, 1, 1); }, true, {0.5f, 0.5f}},
      {"fade 1 to 0.5", 2, {1, 1, 1, 1}, [](auto& w) { return w.Fade(0, 2, 1, 0.5f, 0.5f, 0.5f); }, true,
       {1, 0.5f, 0.75f, 0.5f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TWaveFixture fx;
    auto w = OpenFloat(fx, c.In, c.Channels);
    // A false result means the pass had nothing to do; the samples are compared in that case as
    // well.
    EXPECT_EQ(c.Pass(*w), c.Result);
    const auto out = Floats(*w);
    ASSERT_EQ(out.size(), c.Out.size());
    for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.Out[i], 1e-6) << i;
  }
}

TEST(WavePasses, ReverseAcrossBlocks) {
  TWaveFixture fx;
  std::vector<float> s(2 * 20000);
  // Dividing by a power of two keeps these values exact and distinct, so a frame swapped to the
  // wrong place cannot compare equal.
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<float>(i) / 65536.0f;
  auto w = OpenFloat(fx, s, 2);
  ASSERT_TRUE(w->Reverse(0, 20000));
  const auto out = Floats(*w);
  // The step of 997 samples the whole range without checking each frame: frame 0 must hold old
  // frame 19999, frame 997 old frame 19002.
  for (size_t f = 0; f < 20000; f += 997)
    for (size_t c = 0; c < 2; ++c) EXPECT_EQ(out[2 * f + c], s[2 * (19999 - f) + c]);
}

TEST(WavePasses, NormalizeCancelledInTheSearchChangesNothing) {
  TWaveFixture fx;
  std::vector<float> s(20000, 0.25f);
  auto w = OpenFloat(fx, s, 1);
  // Set before the pass starts, so the cancel is seen while the peak is still being searched and
  // nothing has been scaled.
  fx.Ui->Cancelled = true;
  EXPECT_FALSE(w->Normalize(0, 20000));
  EXPECT_EQ(Floats(*w), s);
}

TEST(WavePasses, TrimSilenceRecordsWhatItRemoves) {
  struct TCase {
    int Lead, Sound, Tail;
    std::vector<int32_t> Record;  // undo record after the head
  };
  // The record reads as two start and end pairs. In the first case the lead goes from 0 to 100;
  // after that the tail lies at 50 to 100, because its position counts from the shortened wave. A
  // wave of pure silence is removed as lead, and the second pair stays 0, 0.
  for (const TCase& c : {TCase{100, 50, 50, {0, 100, 50, 100}}, TCase{30, 0, 0, {0, 30, 0, 0}}}) {
    TWaveFixture fx;
    std::vector<float> s(static_cast<size_t>(c.Lead + c.Sound + c.Tail), 0.0f);
    for (int i = 0; i < c.Sound; ++i) s[static_cast<size_t>(c.Lead + i)] = 0.5f;
    if (c.Sound) s[static_cast<size_t>(c.Lead)] = 1e-9f;  // any non-zero sample is sound
    auto w = OpenFloat(fx, s, 1);
    TUndoRedo* step = w->BeginUndoStep("Trim Silence", wukTrim);
    ASSERT_TRUE(w->TrimSilence(step));
    EXPECT_EQ(w->FrameCount(), static_cast<uint32_t>(c.Sound));
    auto& rec = *step->UndoStream;
    // Skips the 10-byte head; four 32-bit numbers, 16 bytes, follow.
    rec.SetPosition(10);
    std::vector<int32_t> got(4);
    rec.ReadBuffer(got.data(), 16);
    EXPECT_EQ(got, c.Record);
    // Freed only after the record has been read, because rec refers to the stream inside the step.
    w->FreeUndoStep(step);
  }
}

TEST(WavePasses, ZeroCrossingsTable) {
  struct TCase {
    int Channels;
    std::vector<float> In;
    uint32_t From;
    bool Forward;
    uint32_t Expected;
  };
  // The result is the first frame whose sign differs from the one before it in search order. In
  // the first case frames 0 and 1 are positive and frame 2 is negative, giving 2. Without a
  // crossing the result is 0. In the last case the right channel changes sign at frame 2 but the
  // left never does, so the answer is still 0.
  const std::vector<TCase> cases = {
      {1, {0.5f, 0.4f, -0.1f, 0.2f}, 0, true, 2},
      {1, {0.0f, -0.4f, 0.3f, 0.2f}, 0, true, 2},  // zero counts as negative
      {1, {0.5f, 0.4f, -0.1f, 0.2f}, 3, false, 2},
      {1, {0.5f, 0.4f, 0.3f, 0.2f}, 4, true, 0},    // past the end: backwards from the last frame
      {1, {0.5f, 0.4f, 0.3f, -0.2f}, 4, false, 3},  // past the end: forwards from frame 0
      {2, {0.5f, -1, 0.4f, -1, -0.3f, 1}, 0, true, 2},  // the left channel decides
      {2, {0.5f, -1, 0.4f, -1, 0.3f, 1}, 3, true, 0},   // a stereo frame past the end
  };
  for (const auto& c : cases) {
    TWaveFixture fx;
    auto w = OpenFloat(fx, c.In, c.Channels);
    EXPECT_EQ(w->FindZeroCrossing(c.From, c.Forward), c.Expected) << c.From << " " << c.Forward;
  }
}

TEST(WavePasses, CrossFadeLoopCopiesTheLoopStartBehindTheEnd) {
  TWaveFixture fx;
  std::vector<float> s(400);
  for (size_t i = 0; i < s.size(); ++i) s[i] = std::sin(static_cast<float>(i) * 0.05f);
  auto w = OpenFloat(fx, s, 1);
  ASSERT_TRUE(w->CrossFadeLoop(100, 300, 1));
  const auto out = Floats(*w);
  // With a loop from 100 to 300, the blend covers the frames from 201 up to the loop end.
  EXPECT_EQ(out[201], s[201]);  // the first faded frame has weight 0
  // Frames 301 to 310 must equal old frames 101 to 110, so playback running a little past the end
  // hears what follows the loop start.
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(out[static_cast<size_t>(300 + i)], s[static_cast<size_t>(100 + i)]);
}

TEST(WavePasses, NormalizePartialBringsTheLevelToHalf) {
  TWaveFixture fx;
  std::vector<float> s(48000);
  // The sign alternates, so the size of each sample is the level: 0.1 in the first half and 0.4 in
  // the second. Reaching 0.5 takes a gain of 5 and then 1.25, which one gain for the whole wave
  // could not do.
  for (size_t i = 0; i < s.size(); ++i) s[i] = (i % 2 ? 0.1f : -0.1f) * (i < 24000 ? 1 : 4);
  auto w = OpenFloat(fx, s, 1, 48000);
  ASSERT_TRUE(w->NormalizePartial(0, 48000, 5));
  const auto out = Floats(*w);
  // Both probes lie far from the jump at frame 24000, where the gain has to change.
  EXPECT_NEAR(std::fabs(out[10000]), 0.5f, 1e-4);
  EXPECT_NEAR(std::fabs(out[40000]), 0.5f, 1e-4);
}

namespace {
// Process gets interleaved stereo, two floats per frame, even when the wave is mono.
struct TDoubler : IWaveEffect {
  void SetSampleRate(double) override {}
  void Process(float* s, int32_t frames) override {
    for (int32_t i = 0; i < 2 * frames; ++i) s[i] *= 2;
  }
};
}  // namespace

TEST(WavePasses, EffectPassWritesTheSelectionOnly) {
  TWaveFixture fx;
  // 44 frames per slice at 44.1 kHz: a selection of 50 ends inside the second slice.
  std::vector<float> s(200, 0.25f);
  auto w = OpenFloat(fx, s, 1);
  // The end is exclusive: frames 10 to 59 are doubled and frame 60 keeps 0.25. The padding of the
  // second slice must not reach the file.
  w->SelStart = 10;
  w->SelEnd = 60;
  TDoubler fx2;
  ASSERT_TRUE(w->ApplyEffectOffline(fx2, {}));
  const auto out = Floats(*w);
  ASSERT_EQ(out.size(), 200u);
  for (size_t i = 0; i < 200; ++i) EXPECT_EQ(out[i], (i >= 10 && i < 60) ? 0.5f : 0.25f) << i;
  ASSERT_TRUE(w->UndoEdit());
  EXPECT_EQ(Floats(*w), s);
}

namespace {

// An effect whose output hangs on its state and on the number of each call:
// a slice cut in the wrong place, or a call too many or too few, changes
// every later value.
struct TStatefulFx : IWaveEffect {
  void SetSampleRate(double) override {}
  void Process(float* s, int32_t frames) override {
    // The gain cycles through 1, 1.125, 1.25, 1.375 and 1.5 by call number, so one call too many
    // shifts the gain of each later slice.
    const float g = 1.0f + 0.125f * static_cast<float>(Calls++ % 5);
    for (int32_t i = 0; i < frames; ++i)
      for (int c = 0; c < 2; ++c) {
        const float x = s[2 * i + c];
        // Left and right get different factors, which shows up swapped channels. The tail is a
        // quarter of the previous frame's input and carries over from one slice to the next, so it
        // is used here before it is replaced.
        s[2 * i + c] = x * g * (c ? -0.5f : 0.75f) + Tail[c];
        Tail[c] = x * 0.25f;
      }
  }
  int Calls = 0;
  float Tail[2] = {0, 0};
};

// The effect pass done in memory the way its steps read: a flush of 3401
// silent slices, then the selection slice by slice (the last one padded),
// the running levels, the matching factor, the fades and a mono wave's mix.
std::vector<float> EffectPassInMemory(const std::vector<float>& wave, int ch, uint32_t start, uint32_t end,
                                      const TEffectPassSettings& st) {
  const uint32_t s = 44;
  TStatefulFx fx;
  std::vector<float> slice(2 * s);
  // Silence leaves the tail at 0 but still advances the call count. As 3401 % 5 is 1, the first
  // slice of the selection gets a gain of 1.125.
  for (int k = 0; k < 3401; ++k) {
    std::fill(slice.begin(), slice.end(), 0.0f);
    fx.Process(slice.data(), s);
  }
  // Mean absolute level over both channels. Only the first n frames count, so the padding of the
  // last slice does not pull the level down.
  auto mean = [&](uint32_t n) {
    double m = 0;
    for (uint32_t i = 0; i < n; ++i) m += (std::fabs(slice[2 * i]) + std::fabs(slice[2 * i + 1])) / 2;
    return m / n;
  };
  std::vector<float> wet;
  double in = 0, out = 0;
  for (uint32_t p = start; p < end; p += s) {
    const uint32_t n = std::min(s, end - p);
    // Clearing first leaves zeros behind a short last slice; Process is still given the full 44
    // frames.
    std::fill(slice.begin(), slice.end(), 0.0f);
    for (uint32_t i = 0; i < n; ++i)
      for (int c = 0; c < 2; ++c) slice[2 * i + c] = wave[(p + i) * ch + (ch == 2 ? c : 0)];
    in = p == start ? mean(n) : (in + mean(n)) / 2;
    fx.Process(slice.data(), s);
    // Each new slice weighs as much as everything before it: levels 0.2, 0.4 and 0.1 give 0.2, 0.3
    // and 0.2. The input level has to be taken before Process, which overwrites the slice.
    out = p == start ? mean(n) : (out + mean(n)) / 2;
    wet.insert(wet.end(), slice.begin(), slice.begin() + 2 * n);
  }
  const double ratio = st.MatchAmplitude ? in / out : 1.0;
  EXPECT_LT(ratio, 15.0) << "under the +24 dB cap";
  // For a selection of 1234 to 141235 with 25 and 40 percent, the fade in ends at 36234.25 and the
  // fade out starts at 85234.6. The max keeps the fade out from starting before the fade in has
  // ended.
  const double a = start + st.FadeInPercent / 100.0 * (end - start);
  const double f = std::max(a, end - st.FadeOutPercent / 100.0 * (end - start));
  std::vector<float> result = wave;
  for (uint32_t j = start; j < end; ++j) {
    double w = 1;
    // With 0 percent a equals start, so this branch is never taken and the division by zero cannot
    // happen. The same holds for f and end in the other branch.
    if (j < a) w = (j - start) / (a - start);
    else if (j >= f) w = 1 - (j - f) / (end - f);
    float v[2];
    for (int c = 0; c < 2; ++c) {
      v[c] = static_cast<float>(wet[2 * (j - start) + c] * ratio);
      // The weight blends from the dry sample to the wet one, so a faded edge meets the untouched
      // audio around it instead of silence.
      const float d = wave[j * ch + (ch == 2 ? c : 0)];
      if (st.FadeInOut) v[c] = static_cast<float>(d + (v[c] - d) * w);
    }
    // A mono wave was fed to both channels, so the two outputs are averaged back into one.
    if (ch == 1) result[j] = (v[0] + v[1]) * 0.5f;
    else for (int c = 0; c < 2; ++c) result[2 * j + c] = v[c];
  }
  return result;
}

std::vector<float> Noise(size_t n) {
  std::vector<float> v(n);
  uint32_t seed = 7;
  for (float& x : v) {
    // The unsigned product wraps by definition, so the same noise comes out on each run. The upper
    // 24 bits, shifted by 2^23 and divided by 2^24, give exact floats from -0.5 up to just below
    // 0.5.
    seed = seed * 1664525u + 1013904223u;
    x = static_cast<float>(static_cast<int32_t>(seed >> 8) - (1 << 23)) / static_cast<float>(1 << 24);
  }
  return v;
}

}  // namespace

// A selection over several of the pass's reads and writes, ending inside a
// slice: the wave equals the pass done in memory, Undo gives the bytes back
// and Redo the result again. 16-bit work copies are within one step.
TEST(WavePasses, EffectPassEqualsThePassDoneInMemoryAndUndoesAndRedoes) {
  struct TCase {
    const char* Name;
    int Channels;
    int Bits;
    TEffectPassSettings Settings;
  } cases[] = {
      {"stereo", 2, 32, {}},
      {"mono", 1, 32, {}},
      {"stereo faded", 2, 32, {true, 25, 40, false}},
      {"mono matched", 1, 32, {false, 0, 0, true}},
      {"stereo faded and matched", 2, 32, {true, 10, 60, true}},
      {"16-bit stereo faded and matched", 2, 16, {true, 30, 30, true}},
      {"16-bit mono", 1, 16, {}},
  };
  // The selection is 140001 frames long: 3181 slices of 44 and a last one with 37 real frames and
  // 7 of padding. Audio is left on both sides, so a write outside the selection would show.
  const uint32_t frames = 150000, start = 1234, end = 141235;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TWaveFixture fx;
    std::vector<float> dry = Noise(static_cast<size_t>(frames) * c.Channels);
    std::unique_ptr<TWaveFileObject> w;
    if (c.Bits == 16) {
      std::vector<int16_t> s(dry.size());
      for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(std::lround(dry[i] * 16000));
      // The dry values are taken again from the rounded integers, so the expected result starts
      // from what the file holds and not from the finer noise.
      for (size_t i = 0; i < s.size(); ++i) dry[i] = s[i] / 32767.0f;
      w = fx.Open16(s, c.Channels);
    } else {
      w = OpenFloat(fx, dry, c.Channels);
    }
    const auto before = TWaveFixture::Work(*w);
    w->SetSelection(start, end);
    TStatefulFx effect;
    ASSERT_TRUE(w->ApplyEffectOffline(effect, c.Settings));
    const std::vector<float> expected = EffectPassInMemory(dry, c.Channels, start, end, c.Settings);
    const auto after = TWaveFixture::Work(*w);
    if (c.Bits == 16) {
      const auto got = TWaveFixture::Samples16(*w);
      ASSERT_EQ(got.size(), expected.size());
      // The in-memory result may go beyond full scale, so it is clamped to -1 to 1 before scaling,
      // as 16 bits cannot hold more.
      for (size_t i = 0; i < got.size(); ++i)
        ASSERT_LE(std::fabs(got[i] - std::clamp(expected[i], -1.0f, 1.0f) * 32767.0f), 1.0f) << i;
    } else {
      const auto got = Floats(*w);
      ASSERT_EQ(got.size(), expected.size());
      // Exact equality works only while the in-memory pass rounds to float at the same points as
      // the real one; moving a cast there can break this.
      for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], expected[i]) << i;
    }
    // Undo must come first, as Redo needs an undone step. Raw bytes are compared, so even a change
    // in the last bit counts.
    ASSERT_TRUE(w->UndoEdit());
    EXPECT_EQ(TWaveFixture::Work(*w), before);
    ASSERT_TRUE(w->RedoEdit());
    EXPECT_EQ(TWaveFixture::Work(*w), after);
  }
}

// The same passes as sox on a mono 16-bit file, within one step of the last bit.
TEST(WavePasses, NormalizeAndReverseMatchSox) {
  REQUIRE_TOOL("sox");
  struct TCase {
    const char* Effect;
    std::function<bool(TWaveFileObject&)> Pass;
  };
  for (const TCase& c : {TCase{"gain -n", [](auto& w) { return w.Normalize(0, w.FrameCount()); }},
                         TCase{"reverse", [](auto& w) { return w.Reverse(0, w.FrameCount()); }}}) {
    SCOPED_TRACE(c.Effect);
    TWaveFixture fx;
    const std::string in = fx.Dir / "sox.wav", ref = fx.Dir / "ref.wav";
    // The -D switch turns off dither, whose noise would differ from the pass in the last bits. The
    // volume of 0.6 leaves room for the normalize to raise.
    Shell("sox -D -n -r 44100 -c 1 -b 16 " + in + " synth 0.7 sine 300 sine 1234 vol 0.6 2>&1");
    Shell("sox -D " + in + " " + ref + " " + c.Effect + " 2>&1");
    TWaveFileObject w;
    w.WorkBits = 16;
    ASSERT_TRUE(w.OpenFile(in));
    ASSERT_TRUE(c.Pass(w));
    TWaveFileObject r;
    ASSERT_TRUE(r.OpenFile(ref));
    const auto a = TWaveFixture::Samples16(w), b = TWaveFixture::Samples16(r);
    ASSERT_EQ(a.size(), b.size());
    int worst = 0;
    // Keeping only the largest difference gives one number on failure instead of a message per
    // sample.
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
    EXPECT_LE(worst, 1);
  }
}
