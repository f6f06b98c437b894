#include "sequencer/AudioExport.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cfenv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "song/SongAudioPool.h"
#include "audio/WavePlayBuffer.h"
#include "base/FileUtils.h"
#include "base/SafeFileWrite.h"
#include "base/SafeFileWriteCheck.h"
#include "base/Streams.h"
#include "base/UiServices.h"
#include "sequencer/ExportDiskSpace.h"
#include "sequencer/ExportWriter.h"
#include "sequencer/OfflineRender.h"
#include "sequencer/Sequencer.h"
#include "ui/xsMusic.h"

namespace {

std::function<std::unique_ptr<TStream>(TStream&)> g_streamWrapper;
TSampleModeSink g_sampleSink;
std::function<int64_t(const std::string&)> g_freeSpaceProbe;

// With its closing slash: a spool's name is made by adding to it.
std::string SpoolFolder(const std::string& folder) {
  std::string f = folder.empty() ? std::filesystem::temp_directory_path().string() : folder;
  if (f.empty() || f.back() != '/') f += '/';
  return f;
}

// The folders an export fills, asked for room now and then: a render that
// outgrows the disk ends (and its partial files go) before the disk is full.
class TDiskWatch {
 public:
  explicit TDiskWatch(const TExportSettings& s) {
    const std::string target = std::filesystem::path(s.FileName).parent_path().string();
    Folders_.push_back(target.empty() ? "." : target);
    Folders_.push_back(SpoolFolder(s.TempFolder));
  }
  void Check() const {
    for (const std::string& f : Folders_) {
      const int64_t free = g_freeSpaceProbe ? g_freeSpaceProbe(f) : FreeDiskBytes(f);
      if (free >= 0 && free < kExportMinFreeBytes)
        throw std::runtime_error("the disk holding \"" + f + "\" is nearly full (" + std::to_string(free >> 20) +
                                 " MB free); the export stopped and wrote nothing");
    }
  }

 private:
  std::vector<std::string> Folders_;
};

// The temporary file of interleaved stereo floats, written through a buffer.
class TFloatSpool {
 public:
  explicit TFloatSpool(const std::string& folder) {
    // Made at once under a name no other export can take meanwhile: exports
    // running side by side (two programs in the shared temporary folder)
    // never write into one spool.
    const std::string in = SpoolFolder(folder);
    Path_ = NewTemporaryFile(in, "exporter", ".raw");
    if (Path_.empty()) throw std::runtime_error("Cannot create a temporary file in \"" + in + "\"");
    try {
      File_ = std::make_unique<TFileStream>(Path_, TFileMode::Create);  // the spool: a temporary file
    } catch (...) {
      std::error_code ec;
      std::filesystem::remove(Path_, ec);  // made above: it goes with the spool
      throw;
    }
    Buffer_.reserve(kBuffer);
  }
  ~TFloatSpool() {
    File_.reset();
    std::error_code ec;
    std::filesystem::remove(Path_, ec);
  }
  void Append(const float* v, size_t n) {
    Buffer_.insert(Buffer_.end(), v, v + n);
    Count_ += n;
    if (Buffer_.size() >= kBuffer) FlushBuffer();
  }
  void FlushBuffer() {
    if (!Buffer_.empty()) File_->WriteBuffer(Buffer_.data(), Buffer_.size() * sizeof(float));
    Buffer_.clear();
  }
  // Values kept (a cut shortens the file's logical end).
  uint64_t Count() const { return Count_; }
  void Cut(uint64_t values) { Count_ = std::min(Count_, values); }
  void Rewind() {
    FlushBuffer();
    File_->SetPosition(0);
    Read_ = 0;
  }
  // Reads up to n values; answers how many.
  size_t Read(float* v, size_t n) {
    n = static_cast<size_t>(std::min<uint64_t>(n, Count_ - Read_));
    if (n) File_->ReadBuffer(v, n * sizeof(float));
    Read_ += n;
    return n;
  }
  uint64_t ReadSoFar() const { return Read_; }

 private:
  static constexpr size_t kBuffer = 1 << 16;
  std::string Path_;
  std::unique_ptr<TFileStream> File_;
  std::vector<float> Buffer_;
  uint64_t Count_ = 0, Read_ = 0;
};

// Bytes in the outputs so far, counted where the writers put them.
class TByteCount {
 public:
  void Grow(int64_t bytes) { Done_.fetch_add(bytes, std::memory_order_relaxed); }
  int64_t Done() const { return Done_.load(std::memory_order_relaxed); }

 private:
  std::atomic<int64_t> Done_{0};
};

// A target stream that counts the bytes it ends up holding (headers patched
// in place count once).
class TCountingStream final : public TStream {
 public:
  TCountingStream(TStream& inner, TByteCount& count) : Inner_(inner), Count_(count), End_(inner.GetSize()) {}
  size_t Read(void* buffer, size_t count) override { return Inner_.Read(buffer, count); }
  size_t Write(const void* buffer, size_t count) override {
    const size_t n = Inner_.Write(buffer, count);
    const int64_t end = Inner_.GetPosition();
    if (end > End_) {
      Count_.Grow(end - End_);
      End_ = end;
    }
    return n;
  }
  int64_t GetPosition() const override { return Inner_.GetPosition(); }
  void SetPosition(int64_t position) override { Inner_.SetPosition(position); }
  int64_t GetSize() const override { return Inner_.GetSize(); }
  std::string Name() const override { return Inner_.Name(); }

 private:
  TStream& Inner_;
  TByteCount& Count_;
  int64_t End_;
};

TExportProgressViewMaker g_progressView;

// The stage reports: the caller's callback, else the export's window, else
// the general progress window.
class TExportProgress {
 public:
  explicit TExportProgress(const TExportSettings& s) : Settings_(s), Began_(std::chrono::steady_clock::now()) {}
  ~TExportProgress() {
    if (Shown_) HideProgress();
  }
  // False when Stop was pressed.
  bool Report(const std::string& stage, int percent, double seconds) {
    percent = std::clamp(percent, 0, 100);
    if (Settings_.Progress) return Settings_.Progress(stage, percent, seconds);
    if (g_progressView) {
      if (!View_) View_ = g_progressView(Settings_.Format ? Settings_.Format->FormatSummary() : std::string());
      if (View_) {
        if (View_->Stopped()) return false;
        TExportProgressState state;
        state.Fraction = static_cast<float>(percent) / 100.0f;
        state.SongTimeMs = static_cast<int64_t>(std::llround(std::max(0.0, seconds) * 1000.0));
        state.BytesDone = std::max(Bytes.Done(), HeldBytes);
        state.ElapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Began_).count();
        state.Stage = stage;
        View_->Update(state);
        return !View_->Stopped();
      }
    }
    if (!Shown_ || stage != Stage_) {
      if (Shown_) HideProgress();
      ShowProgress(percent, "Export To Audio File", "Exporting Audio - Please Hold", stage, 250);
      Shown_ = true;
      Stage_ = stage;
    } else {
      SetProgressText(percent, stage);
    }
    return !ProgressCancelled();
  }
  TByteCount Bytes;
  // A render held aside until its peak is known: the bytes it will make in the
  // target so far, shown until the target itself holds more.
  int64_t HeldBytes = 0;

 private:
  const TExportSettings& Settings_;
  std::chrono::steady_clock::time_point Began_;
  std::unique_ptr<TExportProgressView> View_;
  bool Shown_ = false;
  std::string Stage_;
};

// The folder part with its separator, the title and the extension of a path.
void SplitTarget(const std::string& target, std::string& folder, std::string& title, std::string& ext) {
  const size_t slash = target.find_last_of('/');
  folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = target.substr(folder.size());
  const size_t dot = name.find_last_of('.');
  title = dot == std::string::npos ? name : name.substr(0, dot);
  ext = dot == std::string::npos ? std::string() : name.substr(dot);
}

struct TPassResult {
  bool Ok = true;
  bool Stopped = false;  // by the user: the target was not written
};

// Thrown into the encoder when the render failed or was stopped: the target
// stays as it was.
struct EEncodeAbandoned : std::runtime_error {
  EEncodeAbandoned() : std::runtime_error("export abandoned") {}
};

// One slice as the writer takes it: mixed to mono when the writer is mono,
// times gain. Answers the values in out.
size_t MixSlice(const float* in, size_t count, bool mono, float gain, float* out) {
  size_t m = 0;
  if (mono) {
    for (size_t i = 0; i + 1 < count; i += 2) out[m++] = 0.5f * (in[i] + in[i + 1]) * gain;
  } else {
    for (size_t i = 0; i < count; ++i) out[i] = in[i] * gain;
    m = count;
  }
  return m;
}

// The render of the range and its tail. Each slice from the first written
// one (skip silence: the first audible one) goes to take(slice); stop() is
// asked after each slice and ends the render early when true. Past the end
// tick the notes are released and the song stands while they ring out; the
// quiet run counts from before the end, so a song that fell silent in time
// ends after Tail.
template <class Take, class Stop>
uint64_t RenderSlices(TOfflineRender& render, const TExportSettings& s, TExportProgress& progress,
                      const TDiskWatch& disk, TPassResult& result, Take&& take, Stop&& stop) {
  const size_t n = render.SliceValues();
  const double sliceSeconds = render.SliceMs() / 1000.0;
  const int32_t start = std::max(0, s.StartTick), end = std::max(start, s.EndTick);
  const int64_t tailMin = std::max(0, s.Tail);
  const int64_t tailMax =
      std::max<int64_t>(tailMin, static_cast<int64_t>(std::ceil(std::max(0, s.TailLimit) / render.SliceMs())));
  const int32_t quietNeeded = render.QuietSlices();
  render.Locate(start);
  // Past end the notes are released; until then only Step moves the song.
  render.SetInputFreeUntil(end);
  bool writing = !s.SkipSilence, past = false;
  int64_t tailCount = 0;
  int32_t quiet = 0;
  uint64_t slices = 0;
  for (;;) {
    const float* slice;
    if (render.PositionTicks() > end) {
      if (!past) render.ReleaseNotes();
      past = true;
      TOfflineClipQualityScope quality;
      slice = render.Hold();
    } else {
      TOfflineClipQualityScope quality;
      slice = render.Step();
    }
    quiet = TOfflineRender::Audible(slice, n, TOfflineRender::kQuietLevel) ? 0 : quiet + 1;
    if (!writing && TOfflineRender::Audible(slice, n, 0.0001f)) writing = true;
    if (writing) take(slice);
    ++slices;
    if (stop()) break;
    if (past && ++tailCount > tailMin && (quiet >= quietNeeded || tailCount > tailMax)) break;
    if (slices % 1000 == 0) disk.Check();
    if (slices % 250 == 0) {
      const int pct = end > start ? static_cast<int>((render.PositionTicks() - start) * 100.0 / (end - start)) : 100;
      if (!progress.Report("render", pct, slices * sliceSeconds)) {
        result.Stopped = true;
        break;
      }
    }
  }
  return slices;
}

// Opens fileName through the safe write (and the test wrapper) and runs
// encode on the stream; the writer lets go of the stream when encode throws.
template <class Encode>
void WriteTarget(const std::string& fileName, TExportWriter& writer, TByteCount& bytes, Encode&& encode) {
  WriteFileSafely(fileName, [&](TStream& target) {
    std::unique_ptr<TStream> wrapped = g_streamWrapper ? g_streamWrapper(target) : nullptr;
    TCountingStream o(wrapped ? *wrapped : target, bytes);
    try {
      encode(o);
    } catch (...) {
      writer.Abandon();
      throw;
    }
  });
}

// Normalise needs the peak of the whole render before the first value is
// written: the render goes to the spool file, then the spool is encoded.
TPassResult SpooledPass(TOfflineRender& render, TExportWriter& writer, const TExportSettings& s,
                        const std::string& fileName, TExportProgress& progress) {
  TPassResult result;
  const size_t n = render.SliceValues();
  const double sliceSeconds = render.SliceMs() / 1000.0;
  const TDiskWatch disk(s);
  disk.Check();
  TFloatSpool spool(s.TempFolder);
  uint64_t lastAudibleEnd = 0;
  double peak = 0, monoPeak = 0;
  const bool mono = writer.Channels() != 2;
  // The target's bytes per second over the render's values per second (both channels).
  const double valuesPerSecond = double(n) * 1000.0 / render.SliceMs();
  const double bytesPerValue = s.Format ? double(s.Format->GetWaveFormat().AvgBytesPerSec) / valuesPerSecond : 0.0;
  const uint64_t slices = RenderSlices(
      render, s, progress, disk, result,
      [&](const float* slice) {
        spool.Append(slice, n);
        progress.HeldBytes = static_cast<int64_t>(double(spool.Count()) * bytesPerValue);
        for (size_t i = 0; i < n; i += 2) {
          peak = std::max({peak, double(std::fabs(slice[i])), double(std::fabs(slice[i + 1]))});
          monoPeak = std::max(monoPeak, std::fabs(0.5 * (double(slice[i]) + slice[i + 1])));
        }
        if (s.SkipSilence && TOfflineRender::Audible(slice, n, 0.00025f)) lastAudibleEnd = spool.Count();
      },
      [] { return false; });
  if (result.Stopped) return result;  // nothing written: a cut file would pass for the song
  if (s.SkipSilence && lastAudibleEnd + n < spool.Count()) spool.Cut(lastAudibleEnd);
  progress.Report("render", 100, slices * sliceSeconds);

  const double usedPeak = mono ? monoPeak : peak;
  const float gain = s.Normalise && usedPeak > 0 ? static_cast<float>(1.0 / usedPeak) : 1.0f;
  if (s.Normalise) progress.Report("normalise", 100, slices * sliceSeconds);

  spool.Rewind();
  const uint64_t total = std::max<uint64_t>(1, spool.Count());
  std::vector<float> block(n), out(n);
  try {
    WriteTarget(fileName, writer, progress.Bytes, [&](TStream& o) {
      writer.Begin(o);
      uint64_t rounds = 0;
      for (;;) {
        const size_t got = spool.Read(block.data(), n);
        if (got == 0) break;
        writer.Write(out.data(), MixSlice(block.data(), got, mono, gain, out.data()), o);
        if (++rounds % 1000 == 0) disk.Check();
        if (rounds % 1001 == 0 &&
            !progress.Report("encode", static_cast<int>(spool.ReadSoFar() * 100 / total), rounds * sliceSeconds)) {
          result.Stopped = true;
          throw EEncodeAbandoned();
        }
      }
      writer.Finish(o);
    });
  } catch (const EEncodeAbandoned&) {
    if (!result.Stopped) throw;
    return result;
  }
  progress.Report("encode", 100, slices * sliceSeconds);
  return result;
}

// Batches of slices from the render to the encoder thread: a few buffers,
// allocated before the render, passed round under one mutex. A batch holds
// many slices, so the handoff costs little next to the render.
class TSliceQueue {
 public:
  static constexpr size_t kBatch = 128, kRing = 4;
  explicit TSliceQueue(size_t sliceValues) : N_(sliceValues) {
    for (TBatch& b : Ring_) b.Values.resize(kBatch * N_);
  }

  // Render side. Does nothing once the encoder has ended (it failed).
  void Push(const float* slice) {
    if (Ended()) return;
    TBatch& b = Ring_[Produced_ % kRing];
    std::copy(slice, slice + N_, b.Values.begin() + static_cast<ptrdiff_t>(b.Slices * N_));
    if (++b.Slices == kBatch) Hand();
  }
  // The encoder ended before the input did: the render need not go on.
  bool Ended() const { return Ended_.load(std::memory_order_relaxed); }
  // No more input: the encoder writes what it has and finishes. abandon:
  // it throws instead, so the target is left alone.
  void Close(bool abandon) {
    if (!abandon && !Ended() && Ring_[Produced_ % kRing].Slices) Hand();
    std::lock_guard lock(Mutex_);
    Closed_ = true;
    Abandoned_ = Abandoned_ || abandon;
    Cv_.notify_all();
  }
  // Stop while the encoder catches up: it abandons the target at its next
  // batch (a finished file stays whole).
  void Stop() {
    std::lock_guard lock(Mutex_);
    Stopped_ = true;
    Abandoned_ = true;
    Cv_.notify_all();
  }
  // Waits until the encoder has taken another batch or is done; false when done.
  bool WaitEncoder(uint64_t& encoded, uint64_t& handed) {
    std::unique_lock lock(Mutex_);
    Cv_.wait(lock, [&] { return Done_ || Consumed_ != Seen_; });
    Seen_ = Consumed_;
    encoded = EncodedSlices_;
    handed = HandedSlices_;
    return !Done_;
  }

  // Encoder side: the next batch and its slice count; null at the end.
  const float* Take(size_t& slices) {
    std::unique_lock lock(Mutex_);
    Cv_.wait(lock, [&] { return Consumed_ < Produced_ || Closed_ || Stopped_; });
    if (Abandoned_) throw EEncodeAbandoned();
    if (Stopped_ || Consumed_ == Produced_) return nullptr;
    const TBatch& b = Ring_[Consumed_ % kRing];
    slices = b.Slices;
    return b.Values.data();
  }
  // The batch of the last Take is written; its buffer goes back to the render.
  void Release() {
    std::lock_guard lock(Mutex_);
    TBatch& b = Ring_[Consumed_ % kRing];
    EncodedSlices_ += b.Slices;
    b.Slices = 0;
    ++Consumed_;
    Cv_.notify_all();
  }
  // The encoder thread's end, with its failure if any.
  void Done(std::exception_ptr error) {
    std::lock_guard lock(Mutex_);
    Error_ = std::move(error);
    Ended_.store(true, std::memory_order_relaxed);
    Done_ = true;
    Cv_.notify_all();
  }
  std::exception_ptr Error() {
    std::lock_guard lock(Mutex_);
    return Error_;
  }

 private:
  struct TBatch {
    std::vector<float> Values;
    size_t Slices = 0;
  };
  // Hands the filling batch over and waits for a free one.
  void Hand() {
    std::unique_lock lock(Mutex_);
    HandedSlices_ += Ring_[Produced_ % kRing].Slices;
    ++Produced_;
    Cv_.notify_all();
    Cv_.wait(lock, [&] { return Produced_ - Consumed_ < kRing || Done_; });
  }

  const size_t N_;
  std::array<TBatch, kRing> Ring_;
  std::mutex Mutex_;
  std::condition_variable Cv_;
  // Batches handed over and written; the render fills Ring_[Produced_ % kRing].
  uint64_t Produced_ = 0, Consumed_ = 0, Seen_ = 0;
  uint64_t HandedSlices_ = 0, EncodedSlices_ = 0;
  bool Closed_ = false, Abandoned_ = false, Stopped_ = false, Done_ = false;
  std::atomic<bool> Ended_{false};
  std::exception_ptr Error_;
};

// Silent slices after the last audible one (skip silence), held back until
// sound follows or the render ends. Past a bound they wait in a spool file,
// so a long quiet stretch costs no memory.
class THeldSilence {
 public:
  THeldSilence(std::string folder, size_t sliceValues) : Folder_(std::move(folder)), Slice_(sliceValues) {}
  void Append(const float* v, size_t n) {
    if (!Spill_ && Memory_.size() + n <= kMemory) {
      Memory_.insert(Memory_.end(), v, v + n);
      return;
    }
    if (!Spill_) Spill_ = std::make_unique<TFloatSpool>(Folder_);
    Spill_->Append(v, n);
  }
  uint64_t Count() const { return Memory_.size() + (Spill_ ? Spill_->Count() : 0); }
  // Hands every held slice on in order, then holds none.
  template <class Give>
  void Release(Give&& give) {
    const size_t n = Slice_.size();
    for (size_t i = 0; i < Memory_.size(); i += n) give(Memory_.data() + i);
    Memory_.clear();
    if (!Spill_) return;
    Spill_->Rewind();
    while (Spill_->Read(Slice_.data(), n) == n) give(Slice_.data());
    Spill_.reset();
  }

 private:
  static constexpr size_t kMemory = 1 << 16;
  std::string Folder_;
  std::vector<float> Memory_, Slice_;
  std::unique_ptr<TFloatSpool> Spill_;
};

// Without Normalise nothing waits for the end of the render: slices go in
// batches to an encoder thread that writes the target while the render goes on.
TPassResult StreamedPass(TOfflineRender& render, TExportWriter& writer, const TExportSettings& s,
                         const std::string& fileName, TExportProgress& progress) {
  TPassResult result;
  const size_t n = render.SliceValues();
  const double sliceSeconds = render.SliceMs() / 1000.0;
  const bool mono = writer.Channels() != 2;
  const TDiskWatch disk(s);
  disk.Check();
  TSliceQueue queue(n);
  // The codecs compute under the caller's floating-point settings, as before.
  fenv_t env;
  std::fegetenv(&env);
  std::thread encoder([&] {
    std::exception_ptr error;
    try {
      std::fesetenv(&env);
      std::vector<float> out(n);
      WriteTarget(fileName, writer, progress.Bytes, [&](TStream& o) {
        writer.Begin(o);
        size_t count = 0;
        while (const float* batch = queue.Take(count)) {
          for (size_t k = 0; k < count; ++k) writer.Write(out.data(), MixSlice(batch + k * n, n, mono, 1.0f, out.data()), o);
          queue.Release();
        }
        writer.Finish(o);
      });
    } catch (...) {
      error = std::current_exception();
    }
    queue.Done(std::move(error));
  });
  // Joined on every way out; a render that throws leaves the target alone.
  struct TJoin {
    TSliceQueue& Queue;
    std::thread& Thread;
    bool Closed = false;
    ~TJoin() {
      if (!Closed) Queue.Close(true);
      Thread.join();
    }
  } join{queue, encoder};

  THeldSilence held(s.TempFolder, n);
  auto push = [&](const float* slice) { queue.Push(slice); };
  const uint64_t slices = RenderSlices(
      render, s, progress, disk, result,
      [&](const float* slice) {
        if (!s.SkipSilence) {
          queue.Push(slice);
        } else if (TOfflineRender::Audible(slice, n, 0.00025f)) {
          held.Release(push);
          queue.Push(slice);
        } else {
          held.Append(slice, n);
        }
      },
      [&] { return queue.Ended(); });
  // Before the close the encoder only ends by failing.
  const bool failed = queue.Ended();
  // The trailing silence is cut when it is longer than one slice.
  if (held.Count() <= n && !failed && !result.Stopped) held.Release(push);
  queue.Close(result.Stopped);
  join.Closed = true;
  if (!failed && !result.Stopped) progress.Report("render", 100, slices * sliceSeconds);

  uint64_t encoded = 0, handed = 0;
  bool stopped = false;
  while (queue.WaitEncoder(encoded, handed)) {
    if (!stopped && !progress.Report("encode", static_cast<int>(encoded * 100 / std::max<uint64_t>(1, handed)),
                                     encoded * sliceSeconds)) {
      stopped = result.Stopped = true;
      queue.Stop();
    }
  }
  bool abandoned = false;
  if (std::exception_ptr e = queue.Error()) {
    try {
      std::rethrow_exception(e);
    } catch (const EEncodeAbandoned&) {
      if (!result.Stopped) throw;
      abandoned = true;
    }
  }
  // A stop that came after the encoder had finished leaves a whole file.
  result.Stopped = result.Stopped && abandoned;
  if (result.Stopped) return result;
  progress.Report("encode", 100, slices * sliceSeconds);
  return result;
}

// One render and encode into fileName.
TPassResult RenderPass(TSequencer& seq, TOfflineRender& render, TExportWriter& writer, const TExportSettings& s,
                       const std::string& fileName, TExportProgress& progress) {
  progress.Report("flush", 0, 0);
  render.Flush([&](int32_t slices) { return progress.Report("flush", slices / 300, 0); });
  progress.Report("flush", 100, 0);

  const int32_t start = std::max(0, s.StartTick), end = std::max(start, s.EndTick);
  if (!s.SkipSilence && s.PrePlay) {
    const int32_t from =
        std::max(start, end - static_cast<int32_t>(std::nearbyint((end - start) * double(s.PrePlayFraction))));
    render.Locate(from);
    render.SetInputFreeUntil(end);
    while (render.PositionTicks() < end) render.Step();
    seq.AllNotesOff();
  }
  return s.Normalise ? SpooledPass(render, writer, s, fileName, progress)
                     : StreamedPass(render, writer, s, fileName, progress);
}

}  // namespace

std::vector<TSampleModePass> SampleModePasses(const std::string& target, int32_t keyMin, int32_t keyMax,
                                              int32_t spacing) {
  spacing = std::clamp(spacing, 1, 24);
  keyMin = std::clamp(keyMin, 0, 127);
  keyMax = std::clamp(keyMax, keyMin, 127);
  std::string folder, title, ext;
  SplitTarget(target, folder, title, ext);
  std::vector<TSampleModePass> passes;
  int32_t low = 0;
  for (int32_t key = keyMin; key <= keyMax; key += spacing) {
    TSampleModePass p;
    p.Key = key;
    p.FileName = folder + title + "_" + NoteNumberToName(key) + ext;
    p.LowKey = low;
    p.HighKey = key + spacing > keyMax ? 127 : std::min(127, key + spacing / 2);
    low = p.HighKey + 1;
    passes.push_back(p);
  }
  return passes;
}

void SetSampleModeSink(TSampleModeSink sink) { g_sampleSink = std::move(sink); }
void SetExportProgressView(TExportProgressViewMaker maker) { g_progressView = std::move(maker); }
void SetExportFreeSpaceProbe(std::function<int64_t(const std::string&)> probe) { g_freeSpaceProbe = std::move(probe); }

double ExportRenderLengthMs(TSequencer& seq, const TExportSettings& s) {
  const int32_t start = std::max(0, s.StartTick), end = std::max(start, s.EndTick);
  const double range = std::max(0.0, seq.TicksToTempoTime(end) - seq.TicksToTempoTime(start));
  const size_t passes = s.SampleMode ? SampleModePasses(s.FileName, s.KeyMin, s.KeyMax, s.Spacing).size() : 1;
  return (range + std::max(0, s.Tail)) * static_cast<double>(passes);
}

std::string RenderLengthText(double ms) {
  char text[64];
  const double seconds = std::max(0.0, ms) / 1000.0;
  if (seconds < 60) {
    std::snprintf(text, sizeof text, "%.1f s", seconds);
  } else if (seconds < 3600) {
    const auto whole = static_cast<int64_t>(seconds);
    std::snprintf(text, sizeof text, "%lld min %lld s", static_cast<long long>(whole / 60),
                  static_cast<long long>(whole % 60));
  } else {
    const auto minutes = static_cast<int64_t>(seconds / 60);
    std::snprintf(text, sizeof text, "%lld h %lld min", static_cast<long long>(minutes / 60),
                  static_cast<long long>(minutes % 60));
  }
  return text;
}
void SetExportStreamWrapper(std::function<std::unique_ptr<TStream>(TStream&)> wrapper) {
  g_streamWrapper = std::move(wrapper);
}

bool ExportSequencerAudio(TSequencer& seq, const TExportSettings& s) {
  if (s.FileName.empty() || !s.Format) return false;
  if (seq.IsPlaying()) {
    ShowInfoMessage("Cannot export Audio during playback. Stop first.");
    return false;
  }
  std::vector<TSampleModePass> passes;
  if (s.SampleMode) {
    passes = SampleModePasses(s.FileName, s.KeyMin, s.KeyMax, s.Spacing);
  } else {
    passes.push_back({0, s.FileName, 0, 127});
  }
  // A target folder that is not there fails before the render, not after it.
  {
    const std::filesystem::path folder = std::filesystem::path(s.FileName).parent_path();
    std::error_code ec;
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
      ShowErrorMessage("TSequencer - Write Error: cannot write \"" + s.FileName + "\": the folder \"" +
                       folder.string() + "\" does not exist");
      return false;
    }
  }
  // A target that may not be written (write-protected, or in such a folder) fails before the render too.
  for (const TSampleModePass& pass : passes) {
    try {
      CheckFileWritable(pass.FileName);
    } catch (const EStreamError& e) {
      ShowErrorMessage(std::string("TSequencer - Write Error: ") + e.what());
      return false;
    }
  }
  // A song whose last note never ends would fill the disk: refused up front.
  if (s.MaxLengthMs > 0) {
    const double ms = ExportRenderLengthMs(seq, s);
    if (ms > static_cast<double>(s.MaxLengthMs)) {
      ShowErrorMessage("\"" + s.FileName + "\" was not written: the render would last " + RenderLengthText(ms) +
                       ", longer than the limit of " + RenderLengthText(static_cast<double>(s.MaxLengthMs)));
      return false;
    }
  }
  TExportProgress progress(s);
  std::unique_ptr<TOfflineRender> render;
  const int16_t transpose = seq.GlobalTranspose;
  std::string stoppedFile;
  try {
    for (size_t i = 0; i < passes.size(); ++i) {
      const TSampleModePass& pass = passes[i];
      std::unique_ptr<TExportWriter> writer;
      try {
        writer = OpenExportWriter(*s.Format, s.Comments);
      } catch (const EExportWriterOpen& e) {
        ShowInfoMessage(e.what());
        return false;
      }
      if (s.SampleMode) {
        writer->UnityNote = pass.Key;
        seq.SetGlobalTranspose(static_cast<int16_t>(s.Transpose + transpose + (pass.Key - passes[0].Key)));
      }
      if (!render) render = std::make_unique<TOfflineRender>(seq, writer->Rate(), s.Threads);
      const TPassResult r = RenderPass(seq, *render, *writer, s, pass.FileName, progress);
      seq.AllNotesOff();
      if (r.Stopped) {
        stoppedFile = pass.FileName;
        break;
      }
      if (s.SampleMode && s.SamplerBank > 0 && (g_sampleSink || seq.SamplerEngine)) {
        if (g_sampleSink)
          g_sampleSink(s.SamplerBank, pass, i == 0);
        else
          seq.SamplerEngine->AddExportedSample(s.SamplerBank - 1, pass.FileName, pass.LowKey, pass.HighKey, i == 0);
        if (s.DeleteAfterImport) {
          std::error_code ec;
          std::filesystem::remove(pass.FileName, ec);
        }
      }
    }
  } catch (const std::exception& e) {
    render.reset();
    ShowErrorMessage(std::string("TSequencer - Write Error: ") + e.what());
    return false;
  }
  render.reset();
  if (!stoppedFile.empty()) {
    std::error_code ec;
    ShowInfoMessage("The export was stopped: \"" + stoppedFile + "\" was not written" +
                    (std::filesystem::exists(stoppedFile, ec) ? " (the file that was there is kept)." : "."));
    return false;
  }
  if (!s.SampleMode && s.Import && seq.AudioFiles && std::filesystem::is_regular_file(s.FileName)) {
    if (seq.AudioFiles->FindFile(s.FileName) >= 0)
      ShowInfoMessage(
          "The audio you exported is already in the audio files. You might need to re-open the file for the "
          "changes to take effect. Use Undo/Revert.");
    seq.AudioFiles->ImportFile(s.FileName, true, false);
    // "Open in editor after import".
    if (s.Edit) seq.AudioFiles->EditWaveByID(seq.AudioFiles->FindFile(s.FileName));
  }
  return true;
}
