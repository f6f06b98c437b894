#include "sequencer/AudioExport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "audio/SongAudioPool.h"
#include "audio/WavePlayBuffer.h"
#include "base/FileUtils.h"
#include "base/SafeFileWrite.h"
#include "base/Streams.h"
#include "base/UiServices.h"
#include "sequencer/ExportWriter.h"
#include "sequencer/OfflineRender.h"
#include "sequencer/Sequencer.h"
#include "ui/xsMusic.h"

namespace {

std::function<std::unique_ptr<TStream>(TStream&)> g_streamWrapper;
TSampleModeSink g_sampleSink;

// The temporary file of interleaved stereo floats, written through a buffer.
class TFloatSpool {
 public:
  explicit TFloatSpool(const std::string& folder) {
    const std::string dir = folder.empty() ? std::filesystem::temp_directory_path().string() : folder;
    Path_ = UniqueFileName("exporter", dir, ".raw");
    File_ = std::make_unique<TFileStream>(Path_, TFileMode::Create);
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

// The stage reports: the caller's callback, else the progress window.
class TExportProgress {
 public:
  explicit TExportProgress(const TExportSettings& s) : Settings_(s) {}
  ~TExportProgress() {
    if (Shown_) HideProgress();
  }
  // False when Stop was pressed.
  bool Report(const std::string& stage, int percent, double seconds) {
    percent = std::clamp(percent, 0, 100);
    if (Settings_.Progress) return Settings_.Progress(stage, percent, seconds);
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

 private:
  const TExportSettings& Settings_;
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
  bool Stopped = false;
};

// One render and encode into fileName.
TPassResult RenderPass(TSequencer& seq, TOfflineRender& render, TExportWriter& writer, const TExportSettings& s,
                       const std::string& fileName, TExportProgress& progress) {
  TPassResult result;
  const size_t n = render.SliceValues();
  const double sliceSeconds = render.SliceMs() / 1000.0;
  progress.Report("flush", 0, 0);
  render.Flush([&](int32_t slices) { return progress.Report("flush", slices / 300, 0); });
  progress.Report("flush", 100, 0);

  const int32_t start = std::max(0, s.StartTick), end = std::max(start, s.EndTick);
  if (!s.SkipSilence && s.PrePlay) {
    const int32_t from =
        std::max(start, end - static_cast<int32_t>(std::nearbyint((end - start) * double(s.PrePlayFraction))));
    render.Locate(from);
    while (render.PositionTicks() < end) render.Step();
    seq.AllNotesOff();
  }

  render.Locate(start);
  TFloatSpool spool(s.TempFolder);
  bool writing = !s.SkipSilence, past = false;
  int32_t tailCount = 0;
  uint64_t slices = 0, lastAudibleEnd = 0;
  double peak = 0, monoPeak = 0;
  const bool mono = writer.Channels() != 2;
  for (;;) {
    const float* v;
    if (render.PositionTicks() > end) {
      if (!past) seq.AllNotesOff();
      past = true;
      {
        TOfflineClipQualityScope quality;
        v = render.Hold();
      }
      if (s.Tail < 1) v = nullptr;
    } else {
      TOfflineClipQualityScope quality;
      v = render.Step();
    }
    static const std::vector<float> kSilence(4096, 0.0f);
    const float* slice = v ? v : kSilence.data();
    if (!writing && TOfflineRender::Audible(slice, n, 0.0001f)) writing = true;
    if (writing) {
      spool.Append(slice, n);
      for (size_t i = 0; i < n; i += 2) {
        peak = std::max({peak, double(std::fabs(slice[i])), double(std::fabs(slice[i + 1]))});
        monoPeak = std::max(monoPeak, std::fabs(0.5 * (double(slice[i]) + slice[i + 1])));
      }
      if (s.SkipSilence && TOfflineRender::Audible(slice, n, 0.00025f)) lastAudibleEnd = spool.Count();
    }
    ++slices;
    if (past && ++tailCount > s.Tail) break;
    if (slices % 250 == 0) {
      const int pct = end > start ? static_cast<int>((render.PositionTicks() - start) * 100.0 / (end - start)) : 100;
      if (!progress.Report("render", pct, slices * sliceSeconds)) {
        result.Stopped = true;
        break;
      }
    }
  }
  if (s.SkipSilence && lastAudibleEnd + n < spool.Count()) spool.Cut(lastAudibleEnd);
  progress.Report("render", 100, slices * sliceSeconds);

  const double usedPeak = mono ? monoPeak : peak;
  const float gain = s.Normalise && usedPeak > 0 ? static_cast<float>(1.0 / usedPeak) : 1.0f;
  if (s.Normalise) progress.Report("normalise", 100, slices * sliceSeconds);

  spool.Rewind();
  const uint64_t total = std::max<uint64_t>(1, spool.Count());
  std::vector<float> block(n), out(n);
  auto Encode = [&](TStream& o) {
    writer.Begin(o);
    uint64_t rounds = 0;
    for (;;) {
      const size_t got = spool.Read(block.data(), n);
      if (got == 0) break;
      size_t m = 0;
      if (mono) {
        for (size_t i = 0; i + 1 < got; i += 2) out[m++] = 0.5f * (block[i] + block[i + 1]) * gain;
      } else {
        for (size_t i = 0; i < got; ++i) out[i] = block[i] * gain;
        m = got;
      }
      writer.Write(out.data(), m, o);
      if (++rounds % 1001 == 0 &&
          !progress.Report("encode", static_cast<int>(spool.ReadSoFar() * 100 / total), rounds * sliceSeconds)) {
        result.Stopped = true;
        break;
      }
    }
    writer.Finish(o);
  };
  WriteFileSafely(fileName, [&](TStream& target) {
    std::unique_ptr<TStream> wrapped = g_streamWrapper ? g_streamWrapper(target) : nullptr;
    TStream& o = wrapped ? *wrapped : target;
    try {
      Encode(o);
    } catch (...) {
      writer.Abandon();
      throw;
    }
  });
  progress.Report("encode", 100, slices * sliceSeconds);
  return result;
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
  TExportProgress progress(s);
  std::unique_ptr<TOfflineRender> render;
  const int16_t transpose = seq.GlobalTranspose;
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
      if (!render) render = std::make_unique<TOfflineRender>(seq, writer->Rate());
      const TPassResult r = RenderPass(seq, *render, *writer, s, pass.FileName, progress);
      seq.AllNotesOff();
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
      if (r.Stopped) break;
    }
  } catch (const std::exception& e) {
    render.reset();
    ShowErrorMessage(std::string("TSequencer - Write Error: ") + e.what());
    return false;
  }
  render.reset();
  if (!s.SampleMode && s.Import && seq.AudioFiles && std::filesystem::is_regular_file(s.FileName)) {
    if (seq.AudioFiles->FindFile(s.FileName) >= 0)
      ShowInfoMessage(
          "The audio you exported is already in the audio files. You might need to re-open the file for the "
          "changes to take effect. Use Undo/Revert.");
    seq.AudioFiles->ImportFile(s.FileName, true, false);
  }
  return true;
}
