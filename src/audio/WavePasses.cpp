// The destructive signal passes of a wave file object. Each streams blocks of
// 8192 frames through the object's two process buffers; none holds a range in
// memory. A pass stops at the first block it cannot write and answers false;
// the command that opened an undo step then puts the range back from it.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>

#include "audio/WaveFile.h"
#include "base/SafeFileWrite.h"
#include "base/WorkerPool.h"
#include "base/UiServices.h"

namespace fs = std::filesystem;

namespace {

// +24 dB: the most the effect pass raises the wet signal to match the dry one.
constexpr double kMaxMatchGain = 15.848931924611133;

// The effect pass reads and writes about this many frames at a time.
constexpr uint32_t kEffectChunkFrames = 65536;

// All of count bytes at the stream's position; false when a write stores nothing.
bool WriteAll(TStream& out, const void* data, size_t count) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (count > 0) {
    const size_t n = out.Write(p, count);
    if (n == 0) return false;
    p += n;
    count -= n;
  }
  return true;
}

int RoundToInt(double x) { return static_cast<int>(std::nearbyint(x)); }

int Percent(double done, double total) { return total > 0 ? RoundToInt(done / total * 100) : 100; }

struct TProgress {
  explicit TProgress(const std::string& text, int intervalMs = 1000) { ShowProgress(0, text, text, "Working...", intervalMs); }
  ~TProgress() { HideProgress(); }
  void Set(int percent) { SetProgressText(percent, "Working..."); }
};

}  // namespace

bool TWaveFileObject::PassFrame(uint32_t start, uint32_t end,
                                const std::function<void(float*, uint32_t, uint32_t)>& change) {
  float* f = ProcessFloatBuffer.data();
  uint8_t* raw = ProcessRawBuffer.data();
  for (uint32_t p = start; p < end;) {
    const uint32_t n = std::min(kPassBlock, end - p);
    ReadFloatBlock(f, raw, n, p);
    change(f, n, p);
    if (!WriteFloatBlock(f, raw, n, p)) return false;
    p += n;
    SetProgressText(Percent(p - start, end - start), "Working...");
  }
  return true;
}

// Runs one edit inside an undo step when audio undo is on: committed on
// success; on failure the range the step kept is written back and the step freed.
bool TWaveFileObject::RunUndoable(const std::string& caption, int16_t kind, const std::function<void(TUndoRedo*)>& values,
                                  const std::function<bool()>& edit) {
  TUndoRedo* step = nullptr;
  if (WaveEditOptions().AudioUndoEnabled) {
    step = BeginUndoStep(caption, kind);
    if (!step) return false;
    if (values) values(step);
  }
  const uint32_t start = SelStart;
  const bool ok = edit();
  if (ok) {
    CommitUndoStep(step);
  } else if (step) {
    step->ExtraUndoStreams[0].reset();
    if (RestoreOverwrite(step->ExtraUndoFiles[0], start)) DataChanged(true);
    FreeUndoStep(step);
  }
  return ok;
}

bool TWaveFileObject::ScaleAmplitude(uint32_t start, uint32_t end, float left, float right) {
  BeginUpdate();
  bool ok = false;
  {
    TProgress progress("Scaling");
    if (Channels() == 1) {
      ok = PassFrame(start, end, [&](float* f, uint32_t n, uint32_t) { ScaleFloatBuffer(f, n, left); });
    } else if (Channels() == 2 && !(left == 1.0f && right == 1.0f)) {
      ok = PassFrame(start, end, [&](float* f, uint32_t n, uint32_t) {
        for (uint32_t i = 0; i < n; ++i) {
          f[2 * i] *= left;
          f[2 * i + 1] *= right;
        }
      });
    }
  }
  DataChanged(ok);
  EndUpdate(false);
  return ok;
}

bool TWaveFileObject::Quantize(uint32_t start, uint32_t end, float left, float right) {
  BeginUpdate();
  bool ok = false;
  auto q = [](float x, float step) { return step == 0 ? x : step * static_cast<float>(RoundToInt(x / step)); };
  {
    TProgress progress("Quantizing");
    const int ch = Channels();
    if (ch == 1 || ch == 2)
      ok = PassFrame(start, end, [&](float* f, uint32_t n, uint32_t) {
        for (uint32_t i = 0; i < n * ch; ++i) f[i] = q(f[i], (ch == 2 && (i & 1)) ? right : left);
      });
  }
  DataChanged(ok);
  EndUpdate(false);
  return ok;
}

bool TWaveFileObject::Normalize(uint32_t start, uint32_t end) {
  BeginUpdate();
  bool ok = false;
  const int ch = Channels();
  if (ch == 1 || ch == 2) {
    TProgress progress("Finding Amplitude");
    float peak[2] = {0, 0};
    bool cancelled = false;
    float* f = ProcessFloatBuffer.data();
    for (uint32_t p = start; p < end;) {
      const uint32_t n = std::min(kPassBlock, end - p);
      ReadFloatBlock(f, ProcessRawBuffer.data(), n, p);
      float l, r;
      PeakOfFloatBuffer(f, static_cast<size_t>(n) * ch, ch, l, r);
      peak[0] = std::max(peak[0], l);
      peak[1] = std::max(peak[1], r);
      p += n;
      progress.Set(Percent(p - start, end - start));
      if (ProgressCancelled()) {
        cancelled = true;
        break;
      }
    }
    // A cancelled search changes nothing.
    if (!cancelled) {
      const float gain[2] = {peak[0] > 0 ? 1.0f / peak[0] : 0.0f, peak[1] > 0 ? 1.0f / peak[1] : 0.0f};
      ok = PassFrame(start, end, [&](float* b, uint32_t n, uint32_t) {
        for (uint32_t i = 0; i < n * ch; ++i) b[i] *= gain[ch == 2 ? (i & 1) : 0];
      });
    }
  }
  DataChanged(ok);
  EndUpdate(false);
  return ok;
}

bool TWaveFileObject::TrimSilence(TUndoRedo* step) {
  const int ch = Channels();
  if (ch != 1 && ch != 2) return false;
  BeginUpdate();
  bool ok = true;
  {
    TProgress progress("Examining file");
    float* f = ProcessFloatBuffer.data();
    const uint32_t frames = FrameCount();
    auto silent = [&](uint32_t i) { return f[i * ch] == 0.0f && (ch == 1 || f[i * ch + 1] == 0.0f); };
    uint32_t n = 0;
    bool sound = false;
    for (uint32_t p = 0; p < frames && !sound;) {
      const uint32_t len = std::min(kPassBlock, frames - p);
      ReadFloatBlock(f, ProcessRawBuffer.data(), len, p);
      for (uint32_t i = 0; i < len; ++i) {
        if (!silent(i)) {
          sound = true;
          break;
        }
        ++n;
      }
      p += len;
      if (!sound) progress.Set(Percent(p, frames));
    }
    WriteStepValue(step, false, 0);
    WriteStepValue(step, false, static_cast<int32_t>(n));
    if (n > 0 && (ch == 1 || sound)) {
      if (step) ok = CopyRangeToStream(*step->ExtraUndoStreams[0], 0, n);
      ok = ok && DeleteRange(0, n, false);
    }
    const uint32_t count = FrameCount();
    uint32_t c = count;
    bool tailSound = false;
    for (uint32_t e = count; ok && e > 0 && !tailSound;) {
      const uint32_t b = e > kPassBlock ? e - kPassBlock : 0;
      ReadFloatBlock(f, ProcessRawBuffer.data(), e - b, b);
      for (uint32_t i = e - b; i-- > 0;) {
        if (!silent(i)) {
          tailSound = true;
          break;
        }
        --c;
      }
      e = b;
      if (!tailSound) {
        progress.Set(Percent(b, count));
        if (ProgressCancelled()) break;
      }
    }
    WriteStepValue(step, false, static_cast<int32_t>(tailSound ? c : count));
    WriteStepValue(step, false, static_cast<int32_t>(count));
    if (ok && tailSound && c < count) {
      if (step) ok = CopyRangeToStream(*step->ExtraUndoStreams[1], c, count);
      ok = ok && DeleteRange(c, count, false);
    }
  }
  DataChanged(true);
  EndUpdate(false);
  return ok;
}

bool TWaveFileObject::AddNoise(uint32_t start, uint32_t end, float left, float right, uint32_t seed) {
  BeginUpdate();
  bool ok = false;
  if (seed == 0) seed = static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()) | 1u;
  LastNoiseSeed = seed;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> r(0.0f, 1.0f);
  {
    TProgress progress("Adding Noise");
    const int ch = Channels();
    if (ch == 1 || ch == 2)
      ok = PassFrame(start, end, [&](float* f, uint32_t n, uint32_t) {
        for (uint32_t i = 0; i < n * ch; ++i) f[i] += ((ch == 2 && (i & 1)) ? right : left) * (2 * r(rng) - 1);
      });
  }
  DataChanged(ok);
  EndUpdate(false);
  return ok;
}

bool TWaveFileObject::Invert(uint32_t start, uint32_t end) {
  BeginUpdate();
  bool ok = false;
  {
    TProgress progress("Inverting");
    const int ch = Channels();
    if (ch == 1 || ch == 2)
      ok = PassFrame(start, end, [&](float* f, uint32_t n, uint32_t) {
        for (uint32_t i = 0; i < n * ch; ++i) f[i] = -f[i];
      });
  }
  DataChanged(ok);
  EndUpdate(false);
  return ok;
}

bool TWaveFileObject::Reverse(uint32_t start, uint32_t end) {
  const int ch = Channels();
  if (ch != 1 && ch != 2) return false;
  BeginUpdate();
  bool ok = true;
  {
    TProgress progress("Reversing");
    std::vector<float> g(static_cast<size_t>(kPassBlock) * 2);
    std::vector<uint8_t> graw(static_cast<size_t>(kPassBlock) * 2 * 8);
    float* f = ProcessFloatBuffer.data();
    auto flip = [ch](float* b, uint32_t n) {
      for (uint32_t i = 0, j = n - 1; i < j; ++i, --j)
        for (int c = 0; c < ch; ++c) std::swap(b[i * ch + c], b[j * ch + c]);
    };
    const uint32_t mid = start + (end - start) / 2;
    for (uint32_t p = start; ok && p < mid;) {
      const uint32_t n = std::min(kPassBlock, mid - p);
      const uint32_t q = start + end - p - n;
      ReadFloatBlock(f, ProcessRawBuffer.data(), n, p);
      ReadFloatBlock(g.data(), graw.data(), n, q);
      flip(f, n);
      flip(g.data(), n);
      ok = WriteFloatBlock(f, ProcessRawBuffer.data(), n, q) && WriteFloatBlock(g.data(), graw.data(), n, p);
      p += n;
      progress.Set(Percent(p - start, mid - start));
    }
  }
  DataChanged(ok);
  EndUpdate(false);
  return ok;
}

bool TWaveFileObject::CrossFadeLoop(uint32_t a, uint32_t b, int32_t smoothness) {
  const int ch = Channels();
  if ((ch != 1 && ch != 2) || b <= a) return false;
  BeginUpdate();
  bool ok = true;
  {
    TProgress progress("XFade Loop");
    const uint32_t len = std::min(a, b - a);
    const uint32_t first = b + 1 - len;
    const uint32_t shift = b - a;
    std::vector<float> g(static_cast<size_t>(kPassBlock) * 2);
    std::vector<uint8_t> graw(static_cast<size_t>(kPassBlock) * 2 * 8);
    float* f = ProcessFloatBuffer.data();
    for (uint32_t p = first; ok && p <= b;) {
      const uint32_t n = std::min(kPassBlock, b + 1 - p);
      ReadFloatBlock(f, ProcessRawBuffer.data(), n, p);
      ReadFloatBlock(g.data(), graw.data(), n, p - shift);
      for (uint32_t i = 0; i < n; ++i) {
        float w = static_cast<float>(p + i - first) / static_cast<float>(len);
        for (int s = 0; s < smoothness; ++s) w *= w;
        for (int c = 0; c < ch; ++c) {
          float& x = f[i * ch + c];
          x = (1 - w) * x + w * g[i * ch + c];
        }
      }
      ok = WriteFloatBlock(f, ProcessRawBuffer.data(), n, p);
      p += n;
      progress.Set(Percent(p - first, len));
    }
    if (ok) {
      ReadFloatBlock(f, ProcessRawBuffer.data(), 10, a + 1);
      ok = WriteFloatBlock(f, ProcessRawBuffer.data(), 10, b + 1);
    }
  }
  DataChanged(ok);
  EndUpdate(false);
  return ok;
}

bool TWaveFileObject::AdjustDC(uint32_t start, uint32_t end) {
  const int ch = Channels();
  BeginUpdate();
  bool ok = false;
  if ((ch == 1 || ch == 2) && start < end) {
    TProgress progress("Adjust DC");
    long double sum[2] = {0, 0};
    float* f = ProcessFloatBuffer.data();
    for (uint32_t p = start; p < end;) {
      const uint32_t n = std::min(kPassBlock, end - p);
      ReadFloatBlock(f, ProcessRawBuffer.data(), n, p);
      long double block[2] = {0, 0};
      for (uint32_t i = 0; i < n * ch; ++i) block[ch == 2 ? (i & 1) : 0] += f[i];
      sum[0] += block[0];
      sum[1] += block[1];
      p += n;
      progress.Set(Percent(p - start, end - start));
    }
    const float mean[2] = {static_cast<float>(sum[0] / (end - start)), static_cast<float>(sum[1] / (end - start))};
    ok = PassFrame(start, end, [&](float* b, uint32_t n, uint32_t) {
      for (uint32_t i = 0; i < n * ch; ++i) b[i] -= mean[ch == 2 ? (i & 1) : 0];
    });
  }
  DataChanged(ok);
  EndUpdate(false);
  return ok;
}

bool TWaveFileObject::NormalizePartial(uint32_t start, uint32_t end, int32_t windowMs) {
  const int ch = Channels();
  BeginUpdate();
  bool ok = false;
  if (ch == 1 || ch == 2) {
    TProgress progress("Normalize Partial");
    int w = RoundToInt(Info.Format.SamplesPerSec / 1000.0 * windowMs);
    w = std::clamp(w, 1, 16383);
    // Each channel keeps its own ring: a loud channel does not duck the other.
    std::vector<float> ring[2] = {std::vector<float>(16384, 0.5f), std::vector<float>(16384, 0.5f)};
    int j[2] = {0, 0};
    double total[2] = {0.5 * w, 0.5 * w};
    ok = PassFrame(start, end, [&](float* f, uint32_t n, uint32_t) {
      for (uint32_t i = 0; i < n * ch; ++i) {
        const int c = ch == 2 ? static_cast<int>(i & 1) : 0;
        auto& rg = ring[c];
        // Running sum of |ring| over the w newest slots.
        total[c] -= std::fabs(rg[j[c]]);
        rg[j[c]] = f[i];
        total[c] += std::fabs(f[i]);
        j[c] = (j[c] + 1) % w;
        const double m = total[c] / w;
        f[i] = m > 1e-12 ? static_cast<float>(f[i] * (0.5 / m)) : 0.0f;
      }
    });
  }
  DataChanged(ok);
  EndUpdate(false);
  return ok;
}

bool TWaveFileObject::Fade(uint32_t start, uint32_t end, float leftStart, float leftEnd, float rightStart,
                           float rightEnd) {
  const int ch = Channels();
  if (ch != 1 && ch != 2) return false;
  BeginUpdate();
  const double len = end - start;
  // The gain runs from each channel's start level to its end level.
  const bool ok = PassFrame(start, end, [&](float* f, uint32_t n, uint32_t p) {
    for (uint32_t i = 0; i < n; ++i) {
      const double t = (p + i - start) / len;
      f[i * ch] = static_cast<float>(f[i * ch] * (leftStart + (leftEnd - leftStart) * t));
      if (ch == 2) f[i * ch + 1] = static_cast<float>(f[i * ch + 1] * (rightStart + (rightEnd - rightStart) * t));
    }
  });
  EndUpdate(false);
  return ok;
}

bool TWaveFileObject::FadeIn(uint32_t start, uint32_t end) {
  BeginUpdate();
  const bool ok = Fade(start, end, 0, 1, 0, 1);
  DataChanged(ok);
  EndUpdate(false);
  return ok;
}

bool TWaveFileObject::FadeOut(uint32_t start, uint32_t end) {
  BeginUpdate();
  const bool ok = Fade(start, end, 1, 0, 1, 0);
  DataChanged(ok);
  EndUpdate(false);
  return ok;
}

uint32_t TWaveFileObject::FindZeroCrossing(uint32_t frame, bool forward) {
  const int ch = std::max(1, Channels());
  const uint32_t frames = FrameCount();
  if (frames == 0) return 0;
  const int64_t n = static_cast<int64_t>(frames) * ch;
  if (frame >= frames) {
    frame = forward ? frames - 1 : 0;
    forward = !forward;
  }
  auto sign = [](float x) { return x > 0 ? 1 : -1; };
  const int64_t i = static_cast<int64_t>(frame) * ch;
  const float r = SampleValue(static_cast<uint32_t>(i));
  int64_t k = i;
  if (forward) {
    for (;;) {
      const float c = SampleValue(static_cast<uint32_t>(k));
      if (k != i && (sign(c) != sign(r) || c == 0)) break;
      k += ch;
      if (k >= n) {
        k = n - ch;
        break;
      }
    }
  } else {
    for (;;) {
      if (k <= 0) {
        k = 0;
        break;
      }
      const float c = SampleValue(static_cast<uint32_t>(k));
      if (k != i && (sign(c) != sign(r) || c == 0)) break;
      k -= ch;
    }
  }
  return static_cast<uint32_t>(k / ch);
}

bool TWaveFileObject::CropSelection(uint32_t start, uint32_t end) { return Crop(start, end); }

bool TWaveFileObject::PasteWithOptions(uint32_t position, int32_t mode) {
  TUndoRedo* step = nullptr;
  if (WaveEditOptions().AudioUndoEnabled) {
    step = BeginUndoStep("Paste", wukPaste);
    if (!step) return false;
  }
  const bool ok = PasteFile(position, mode, false, nullptr, step, WaveFileFolders().ClipboardFile);
  if (ok)
    CommitUndoStep(step);
  else
    FreeUndoStep(step);
  return ok;
}

namespace {

// One run of an effect over the selection: its buffers, its outputs (the
// result file, or the wave itself and the step's redo audio) and its stages.
class TEffectPassRun {
 public:
  TEffectPassRun(TWaveFileObject& wave, IWaveEffect& effect, const TEffectPassSettings& settings, TUndoRedo* step)
      : W(wave), Effect(effect), Settings(settings) {
    const uint32_t rate = W.Info.Format.SamplesPerSec;
    Slice = std::max<uint32_t>(1, rate / 1000);
    Start = W.SelStart;
    End = W.SelEnd;
    Ch = W.Channels();
    Mono = Ch == 1;
    // A float work copy takes the result as it is: written over the selection
    // (and into the step's redo audio) in the same pass, with no result file,
    // paste and copies of the selection around it.
    Direct = W.Info.Format.FormatTag == kWaveFormatFloat && W.BitsPerSample() == 32 && Ch <= 2 && End <= W.FrameCount() &&
             W.Stream && W.StreamOpen;
    // Large reads and writes, whole slices each; the effect still gets one slice at a time.
    ChunkFrames = Slice * std::max<uint32_t>(1, kEffectChunkFrames / Slice);
    for (TChunk& c : Chunks) c.wet.resize(2 * static_cast<size_t>(ChunkFrames));
    // Scratch of the converting reads (not needed for float stereo).
    Frames.resize(Ch == 2 ? 0 : static_cast<size_t>(ChunkFrames) * Ch);
    Raw.resize(Ch == 2 && Direct ? 0 : static_cast<size_t>(ChunkFrames) * Ch * BytesPerSample(W.BitsPerSample()));
    Offline = W.UniqueTempName("fxfOffline", ".wav");
    Result = W.UniqueTempName("fxf", ".wav");
    Redo = Direct && step ? step->ExtraRedoStreams[0].get() : nullptr;
    RedoHead = Redo ? Redo->GetPosition() : 0;
    const double len = End - Start;
    FadeInEnd = Start + Settings.FadeInPercent / 100.0 * len;
    FadeOutStart = End - Settings.FadeOutPercent / 100.0 * len;
    if (FadeOutStart < FadeInEnd) FadeOutStart = FadeInEnd;
    Blend = Settings.FadeInOut && (Settings.FadeInPercent >= 1 || Settings.FadeOutPercent >= 1);
  }

  // The whole pass; false (after the message) when a stream failed.
  bool Run() {
    try {
      SetProgressText(20, "Silencing...");
      Silence();
      OpenOutputs();
      SetProgressText(40, "Save effect...");
      if (!Settings.MatchAmplitude)
        RenderStraight();
      else
        RenderMatched();
      CloseOutputs();
    } catch (const EStreamError& e) {
      ShowErrorMessage(std::string("The effect could not be applied: ") + e.what());
      return false;
    }
    return true;
  }

  void DropResultFile() { ResultFile.reset(); }
  void RemoveTempFiles() {
    std::error_code ec;
    fs::remove(Offline, ec);
    fs::remove(Result, ec);
  }

  bool Direct = false;
  bool Touched = false;  // the wave itself was written (direct)
  uint32_t Start = 0, End = 0;
  std::string Result;

 private:
  // Three chunks in work: one rendered in place on this thread while a worker
  // puts the one before away and reads the one after (the dry copy only for fades).
  struct TChunk {
    std::vector<float> wet, dry;
    uint32_t p = 0, n = 0;
  };

  // n frames at p as stereo floats (a mono wave in both channels); frames past the data are silent.
  void ReadStereo(float* dest, uint32_t n, uint32_t p) {
    if (Ch == 2 && Direct) {
      // Float stereo is read as it lies, with no conversion buffer.
      const size_t want = static_cast<size_t>(n) * 8;
      size_t got = 0;
      W.BeginFileAccess();
      W.Stream->SetPosition(W.FramePos(p));
      while (got < want) {
        const size_t r = W.Stream->Read(reinterpret_cast<uint8_t*>(dest) + got, want - got);
        if (r == 0) break;
        got += r;
      }
      W.EndFileAccess();
      std::fill(dest + got / 4, dest + 2 * static_cast<size_t>(n), 0.0f);
      return;
    }
    if (Ch == 2) {
      W.ReadFloatBlock(dest, Raw.data(), n, p);
      return;
    }
    W.ReadFloatBlock(Frames.data(), Raw.data(), n, p);
    for (uint32_t i = 0; i < n; ++i) {
      dest[2 * i] = Frames[static_cast<size_t>(i) * Ch];
      dest[2 * i + 1] = Ch >= 2 ? Frames[static_cast<size_t>(i) * Ch + 1] : Frames[i];
    }
  }

  static double Level(const float* b, uint32_t n) {
    double m = 0;
    for (uint32_t i = 0; i < n; ++i) m += (std::fabs(b[2 * i]) + std::fabs(b[2 * i + 1])) / 2;
    return n ? m / n : 0.0;
  }

  uint32_t Padded(uint32_t n) const { return (n + Slice - 1) / Slice * Slice; }

  // The chunk's frames, padded with silence to whole slices, and a dry copy when asked.
  void Load(TChunk& c, bool keepDry) {
    const uint32_t padded = Padded(c.n);
    std::fill(c.wet.begin() + 2 * static_cast<ptrdiff_t>(c.n), c.wet.begin() + 2 * static_cast<ptrdiff_t>(padded), 0.0f);
    ReadStereo(c.wet.data(), c.n, c.p);
    if (keepDry) c.dry.assign(c.wet.begin(), c.wet.begin() + 2 * static_cast<ptrdiff_t>(c.n));
  }

  // The loaded chunk through the effect, one slice per call.
  void Render(TChunk& c) {
    const uint32_t p = c.p, n = c.n, s = Slice;
    const uint32_t padded = Padded(n);
    for (uint32_t k = 0; k < padded; k += s) {
      float* slice = c.wet.data() + 2 * static_cast<size_t>(k);
      if (!Settings.MatchAmplitude) {
        Effect.Process(slice, static_cast<int32_t>(s));
        continue;
      }
      const uint32_t m = std::min(s, n - k);
      const double dryMean = Level(slice, m);
      InLevel = p + k == Start ? dryMean : (InLevel + dryMean) / 2;
      Effect.Process(slice, static_cast<int32_t>(s));
      const double wetMean = Level(slice, m);
      OutLevel = p + k == Start ? wetMean : (OutLevel + wetMean) / 2;
    }
  }

  // Each chunk in turn: loaded, through the effect, finished here, then put
  // away. The worker's reads and writes overlap the next chunk's render; the
  // effect still sees every slice in order, on this thread.
  void EachChunk(bool keepDry, const std::function<void(TChunk&)>& finish, const std::function<void(TChunk&)>& put) {
    TChunk *cur = &Chunks[0], *next = &Chunks[1], *done = &Chunks[2];
    auto place = [&](TChunk& c, uint32_t p) {
      c.p = p;
      c.n = p < End ? std::min(ChunkFrames, End - p) : 0;
    };
    place(*cur, Start);
    Load(*cur, keepDry);
    bool pending = false;
    while (cur->n) {
      place(*next, cur->p + cur->n);
      std::exception_ptr failed[2];
      auto job = [&](int32_t w, int32_t) {
        try {
          if (w == 0) {
            Render(*cur);
            finish(*cur);
          } else {
            if (pending) put(*done);
            if (next->n) Load(*next, keepDry);
          }
        } catch (...) {
          failed[w] = std::current_exception();
        }
      };
      Pool.Run(2, job);
      for (const std::exception_ptr& e : failed)
        if (e) std::rethrow_exception(e);
      pending = true;
      TChunk* spare = done;
      done = cur;
      cur = next;
      next = spare;
    }
    if (pending) put(*done);
  }

  // The dry audio blended in over the fades, frame by frame.
  void Fade(float* out, const float* d, uint32_t n, uint32_t p) const {
    const double fa = FadeInEnd, fo = FadeOutStart, start = Start, end = End;
    for (uint32_t i = 0; i < n; ++i) {
      const double j = p + i;
      double w = 1;
      if (j < fa) w = fa > start ? (j - start) / (fa - start) : 0;
      else if (j >= fo) w = end > fo ? 1 - (j - fo) / (end - fo) : 0;
      for (int c = 0; c < 2; ++c)
        out[2 * i + c] = static_cast<float>(d[2 * i + c] + (out[2 * i + c] - d[2 * i + c]) * w);
    }
  }

  // The finished frames at p: over the wave (direct) or onto the result file.
  void Emit(float* out, uint32_t n, uint32_t p) {
    if (Mono)
      for (uint32_t i = 0; i < n; ++i) out[i] = (out[2 * i] + out[2 * i + 1]) * 0.5f;
    const size_t size = static_cast<size_t>(n) * (Mono ? 4 : 8);
    Bytes += static_cast<uint32_t>(size);
    if (!Direct) {
      ResultFile->WriteBuffer(out, size);
      return;
    }
    Touched = true;
    W.BeginFileAccess();
    W.Stream->SetPosition(W.FramePos(p));
    const bool put = WriteAll(*W.Stream, out, size);
    W.EndFileAccess();
    if (!put) throw EStreamError("cannot write the effect into " + W.WorkFileName);
    if (Redo && !WriteAll(*Redo, out, size)) throw EStreamError("cannot keep the effect for redo");
  }

  // Silence through the effect until it has settled (or the count runs out).
  void Silence() {
    std::vector<float>& wet = Chunks[0].wet;
    const uint32_t s = Slice;
    int counter = 0;
    for (int k = 0; k < 12001 && counter >= -3400; ++k) {
      std::fill(wet.begin(), wet.begin() + 2 * static_cast<ptrdiff_t>(s), 0.0f);
      Effect.Process(wet.data(), static_cast<int32_t>(s));
      const bool quiet =
          std::all_of(wet.begin(), wet.begin() + 2 * static_cast<ptrdiff_t>(s), [](float x) { return std::fabs(x) <= 0.001f; });
      counter += quiet ? -1 : 1;
    }
  }

  // The result file's header (sizes follow at the end) and the redo audio's.
  void OpenOutputs() {
    MakeWaveFormat(kWaveFormatFloat, static_cast<uint16_t>(Mono ? 1 : 2), W.Info.Format.SamplesPerSec, 32, ResultFormat);
    if (!Direct) {
      ResultFile = std::make_unique<TFileStream>(Result, TFileMode::Create);  // a temporary file of the editor
      WriteWaveHeader(*ResultFile, ResultFormat, 0);
    }
    if (Redo) {
      TWaveHeader h;
      MakeWaveHeader(W.Info.Format, h, 0);
      if (!WriteAll(*Redo, h.data(), h.size())) throw EStreamError("cannot keep the effect for redo");
    }
  }

  // The wet level changes nothing: each chunk is faded and written as soon as it is rendered.
  void RenderStraight() {
    EachChunk(
        Blend, [&](TChunk& c) { if (Blend) Fade(c.wet.data(), c.dry.data(), c.n, c.p); },
        [&](TChunk& c) { Emit(c.wet.data(), c.n, c.p); });
  }

  // The wet signal rendered aside, then scaled to the dry level and written.
  void RenderMatched() {
    {
      TFileStream out(Offline, TFileMode::Create);  // a temporary file of the editor
      EachChunk(
          false, [](TChunk&) {},
          [&](TChunk& c) { out.WriteBuffer(c.wet.data(), static_cast<size_t>(Padded(c.n)) * 8); });
      out.Close();
    }
    SetProgressText(50, "Amplitude...");
    // A near-silent wet signal (a gate, a delay's first blocks) must not be raised
    // by thousands: the factor stops at +24 dB.
    const double ratio = OutLevel > 0 ? std::min(InLevel / OutLevel, kMaxMatchGain) : 0.0;
    SetProgressText(75, "Mixing...");
    std::vector<float>& wet = Chunks[0].wet;
    TFileStream in(Offline, TFileMode::OpenRead);
    for (uint32_t p = Start; p < End; p += std::min(ChunkFrames, End - p)) {
      const uint32_t n = std::min(ChunkFrames, End - p);
      in.ReadBuffer(wet.data(), static_cast<size_t>(Padded(n)) * 8);
      for (uint32_t i = 0; i < 2 * n; ++i) wet[i] = static_cast<float>(wet[i] * ratio);
      if (Blend) {
        Dry.resize(2 * static_cast<size_t>(n));
        ReadStereo(Dry.data(), n, p);
        Fade(wet.data(), Dry.data(), n, p);
      }
      Emit(wet.data(), n, p);
    }
  }

  // The sizes into the result file's header and the redo audio's.
  void CloseOutputs() {
    if (ResultFile) {
      TWaveHeader h;
      MakeWaveHeader(ResultFormat, h, Bytes);
      ResultFile->SetPosition(0);
      ResultFile->WriteBuffer(h.data(), h.size());
      ResultFile->Close();
      ResultFile.reset();
    }
    if (Redo) {
      // As a copy of the range writes it: the RIFF size from the stream's end.
      const int64_t tail = Redo->GetPosition();
      TWaveHeader h;
      MakeWaveHeader(W.Info.Format, h, Bytes);
      const uint32_t riff = static_cast<uint32_t>(Redo->GetSize() - RedoHead - 8);
      for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
      Redo->SetPosition(RedoHead);
      if (!WriteAll(*Redo, h.data(), h.size())) throw EStreamError("cannot keep the effect for redo");
      Redo->SetPosition(tail);
    }
  }

  TWaveFileObject& W;
  IWaveEffect& Effect;
  const TEffectPassSettings& Settings;
  uint32_t Slice = 1, ChunkFrames = 1;
  int Ch = 0;
  bool Mono = false, Blend = false;
  TChunk Chunks[3];
  std::vector<float> Dry, Frames;
  std::vector<uint8_t> Raw;
  std::string Offline;
  TStream* Redo = nullptr;
  int64_t RedoHead = 0;
  uint32_t Bytes = 0;
  // Each level halves the weight of all earlier slices at every slice; they
  // start at the first slice's. Only matching the amplitude reads them.
  double InLevel = 0, OutLevel = 0;
  double FadeInEnd = 0, FadeOutStart = 0;
  TWaveFormatEx ResultFormat;
  std::unique_ptr<TFileStream> ResultFile;
  TWorkerPool Pool{2};
};

}  // namespace

bool TWaveFileObject::ApplyEffectOffline(IWaveEffect& effect, const TEffectPassSettings& settings) {
  if (SelEnd <= SelStart || Channels() < 1) return false;
  BeginUpdate();
  TProgress progress("Effects", 250);
  TUndoRedo* step = nullptr;
  if (WaveEditOptions().AudioUndoEnabled) {
    step = BeginUndoStep("Effects", wukEffects);
    if (!step) {
      EndUpdate(false);
      return false;
    }
  }
  effect.SetSampleRate(Info.Format.SamplesPerSec);
  TEffectPassRun run(*this, effect, settings, step);
  const uint32_t start = run.Start, end = run.End;
  bool ok = run.Run();
  run.DropResultFile();
  if (run.Direct) {
    if (ok) {
      AfterEdit();
      DataChanged(true);
    } else if (run.Touched && step) {
      // The selection as it was, from the step.
      step->ExtraUndoStreams[0].reset();
      if (RestoreOverwrite(step->ExtraUndoFiles[0], start)) DataChanged(true);
    } else if (run.Touched) {
      DataChanged(true);
    }
  } else if (ok) {
    SetProgressText(90, "Inserting...");
    ok = PasteFile(start, 1, false, nullptr, nullptr, run.Result);
    if (ok) {
      DataChanged(true);
      AfterEdit();
    }
    if (ok && step) ok = CopyRangeToStream(*step->ExtraRedoStreams[0], start, end);
  }
  if (step) {
    if (ok)
      CommitUndoStep(step);
    else
      FreeUndoStep(step);
  }
  SetProgressText(100, "Complete...");
  run.RemoveTempFiles();
  EndUpdate(false);
  return ok;
}

bool NormalizeXWaveFile(const std::string& name) {
  std::error_code ec;
  if (!fs::exists(name, ec)) {
    ShowErrorMessage("File not found: " + name);
    return false;
  }
  TWaveFileObject w;
  w.ForceDirect = true;
  w.BeginUpdate();
  bool ok = w.OpenFile(name);
  if (ok) ok = w.Normalize(0, w.FrameCount()) && w.Save();
  w.EndUpdate();
  return ok;
}
