/*
 * Streams the rack's output as 16-bit stereo into a wave file, directly or through memory blocks
 * written at the stop. The audio tap converts floats into a buffer, Flush pushes that buffer to
 * the writer's ring, and the writer thread passes it to disk or to RamAppend. Start prepares file,
 * writer and buffer before arming the tap; Stop flushes, disarms and then ends the writer. Atomics
 * carry counters, peaks and events between the threads.
 */
#include "rack/StreamToDisk.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>

#include "audio/Recorders.h"
#include "audio/WaveTakeWriter.h"
#include "base/RealTime.h"
#include "rack/DeviceOutputMute.h"
#include "rack/StreamToDiskSettings.h"
#include "rack/Synth.h"
#include "sequencer/Sequencer.h"

namespace {

constexpr size_t kStreamRingSlots = 1024;

// The context must be the TSynth that Attach passes along with this function.
bool RackPlaying(void* context) {
  const TSynth* synth = static_cast<const TSynth*>(context);
  return synth->Sequencer && synth->Sequencer->IsPlaying();
}

void RaisePeak(std::atomic<float>& peak, float level) {
  if (level > peak.load(std::memory_order_relaxed)) peak.store(level, std::memory_order_relaxed);
}

}  // namespace

TStreamToDisk::TStreamToDisk() {
  MakePCMWaveFormat(2, 44100, 16, Format_);
  SetMaxBlockValues(2 * 48);
}

TStreamToDisk::~TStreamToDisk() {
  // Detached first, so the tap is gone before the stream and its writer are torn down.
  Detach();
  Stop();
}

void TStreamToDisk::SetBufferValues(int64_t values) { Threshold_ = ClampStreamBufferValues(values); }

void TStreamToDisk::SetSampleRate(uint32_t rate) { MakePCMWaveFormat(2, rate > 0 ? rate : 44100, 16, Format_); }

// Rounded down to an even count of at least 2 (97 gives 96), so each pass holds whole stereo
// frames and the parity of the index tells left from right.
void TStreamToDisk::SetMaxBlockValues(int32_t values) { MaxBlock_ = std::max<int32_t>(2, values / 2 * 2); }

void TStreamToDisk::SetPlayingSource(bool (*playing)(void*), void* context) {
  Playing_ = playing;
  PlayingContext_ = context;
}

void TStreamToDisk::SetSilent(bool on) {
  Silent_ = on;
  // While no stream runs only the wish is stored; Start applies it.
  if (Active_) SetDeviceOutputMuted(on);
}

bool TStreamToDisk::Attach(TSynth& synth, int32_t source) {
  Detach();
  const TDSPRateContext& c = synth.RateContext();
  if (c.SampleRate > 0) SetSampleRate(static_cast<uint32_t>(c.SampleRate));
  // Two values per frame: 48 samples per ms give passes of 96 values. Rate, pass size and playing
  // source are set before the tap is added, since blocks may arrive from then on.
  if (c.SamplesPerMs > 0) SetMaxBlockValues(2 * c.SamplesPerMs);
  SetPlayingSource(&RackPlaying, &synth);
  TapId_ = synth.AddAudioTap(&TStreamToDisk::Tap, this, source);
  // Id 0 means no tap; Synth_ stays null then, so Detach has nothing to remove.
  if (TapId_ == 0) return false;
  Synth_ = &synth;
  Source_ = source;
  return true;
}

void TStreamToDisk::Detach() {
  if (Synth_ && TapId_ != 0) Synth_->RemoveAudioTap(TapId_);
  Synth_ = nullptr;
  TapId_ = 0;
}

void TStreamToDisk::Tap(void* context, const TSynthTapBlock& block) {
  static_cast<TStreamToDisk*>(context)->StreamBlock(block.Data, block.ValueCount);
}

// ---- GUI thread ------------------------------------------------------------------------

bool TStreamToDisk::Start(std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    Writer_.reset();
    Blocks_.clear();
    return false;
  };
  if (Active_) return fail("A stream is already running.");
  if (FileName_.empty()) return fail("The stream has no file name.");
  Writer_ = std::make_unique<TWaveTakeWriter>();
  Writer_->SetRefreshInterval(RefreshSeconds_);
  Writer_->SetOptions(0, 0, 2);
  std::error_code ec;
  const std::filesystem::path path(FileName_);
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  uint64_t existing = 0;
  if (!Overwrite_ && std::filesystem::exists(path, ec)) {
    std::ifstream in(FileName_, std::ios::binary);
    char head[44] = {};
    in.read(head, sizeof head);
    const uint64_t size = std::filesystem::file_size(path, ec);
    // Uses the count actually read, so a file shorter than 44 bytes is judged by what it has.
    const std::string why = CheckStreamAppendHeader(std::string_view(head, static_cast<size_t>(in.gcount())), size,
                                                    Format_.SamplesPerSec);
    if (!why.empty()) return fail("The stream cannot be added to " + FileName_ + ": " + why + ".");
    if (!Writer_->OpenExisting(FileName_))
      return fail("The stream cannot be added to " + FileName_ + ": it is in use or cannot be opened.");
    // Counts whole 4-byte frames after the 44-byte header: a file of 1046 bytes has 1002 of data,
    // taken as 1000.
    existing = (size - 44) / 4 * 4;
    if (existing >= Limit_) return fail("The stream cannot be added to " + FileName_ + ": the file is full.");
    Writer_->UpdateHeaderSizes();  // from here the header covers everything in the file
  } else {
    Writer_->SetFileName(FileName_);
    Writer_->CreateFile(Format_);
    if (Writer_->Failed()) {
      // The writer words its failures for recorded takes; keep only the reason.
      const std::string& m = Writer_->FailureMessage();
      // The prefix is cut only when the message starts with it; otherwise a general reason is
      // given.
      const std::string opening = "The recording could not be started: ";
      return fail("The stream could not be started: " +
                  (m.rfind(opening, 0) == 0 ? m.substr(opening.size()) : FileName_ + " could not be written."));
    }
  }
  Blocks_.clear();
  RamBlocksUsed_.store(0);
  if (Ram_) {
    Blocks_.reserve(64);
    // The first block is taken here so that a lack of memory fails the start instead of ending the
    // stream at its first data.
    if (!AddRamBlock()) return fail("There is not enough memory to stream to RAM.");
    Writer_->OnBlock = [this](const uint8_t* data, size_t bytes, const TWaveFormatEx&) { RamAppend(data, bytes); };
  }
  Writer_->OnFailure = [this](const std::string&) { Raise(kStreamWriteFailed); };
  // The ring's slots take one hand-over each: 1024 of them ride out a stall of
  // the disk of five seconds at the default buffer size.
  Writer_->Start(kStreamRingSlots * 16384);
  {
    TAudioLockGuard lock;
    // Room for a full threshold plus one pass. StreamBlock flushes before a pass would reach the
    // threshold, so its writes stay inside the buffer and it never has to grow on the audio
    // thread.
    Buffer_.assign(static_cast<size_t>(Threshold_ + MaxBlock_), 0);
    Fill_ = 0;
    WasPlaying_ = false;
    FramesSincePost_ = 0;
    // Includes what the file already held, because the limit applies to the whole file; Streamed_
    // counts this stream alone.
    DataBytes_.store(existing);
    Streamed_.store(0);
    Clipped_.store(0);
    Dropped_.store(0);
    Events_.store(0);
    Ended_.store(0);
    // With cueing on, collecting waits until playback starts.
    Collecting_.store(!Cue_);
    // Set last: StreamBlock tests this flag before anything else, so it finds the fields above
    // already reset.
    Armed_.store(true);
  }
  Active_ = true;
  if (Silent_) SetDeviceOutputMuted(true);
  return true;
}

bool TStreamToDisk::Stop(const std::function<void(int, int)>& progress, std::string* error) {
  if (!Active_) return true;
  {
    TAudioLockGuard lock;
    // Pushes the partly filled buffer, which would otherwise be lost. It has to happen before the
    // writer stops.
    if (Armed_.load() && Collecting_.load()) Flush();
    Armed_.store(false);
    Collecting_.store(false);
  }
  Active_ = false;
  SetDeviceOutputMuted(false);
  Writer_->Stop();
  if (Ram_) {
    // The hook is removed before the blocks are written back, so nothing can append to the list
    // while it is being emptied.
    Writer_->OnBlock = nullptr;
    const int n = static_cast<int>(Blocks_.size());
    for (int i = 0; i < n; ++i) {
      TRamBlock& b = Blocks_[static_cast<size_t>(i)];
      if (b.Used > 0 && !Writer_->Failed()) Writer_->WriteBlock(b.Data.get(), b.Used, Format_);
      // Freed as soon as it is written, so memory shrinks as the file grows. After a write failure
      // the remaining blocks are still freed and counted in the progress.
      b.Data.reset();
      if (progress) progress(i + 1, n);
    }
    Blocks_.clear();
  }
  const bool ok = !Writer_->Failed();
  // The message is taken before Finish, while the writer still holds its failure state.
  if (!ok && error) *error = FailureMessage();
  Writer_->Finish(Writer_->FileName());
  return ok;
}

std::string TStreamToDisk::FailureMessage() const {
  // The size limit is tested first, so it is the reason given when a write failure is present as
  // well.
  if (Ended_.load() & kStreamLimitReached)
    return "Streaming stopped: " + FileName_ + " reached the largest size a wave file can hold.";
  if (Writer_ && Writer_->Failed())
    return "Streaming stopped: the disk is full or " + FileName_ +
           " could not be written. The file keeps what was streamed until then.";
  return {};
}

void TStreamToDisk::TakePeaks(float& left, float& right) {
  // Reading and resetting are one atomic step, so each call gives the peaks since the call before.
  left = PeakL_.exchange(0.0f);
  right = PeakR_.exchange(0.0f);
}

// Reached from the writer thread (write failure, memory full) and from the audio side (limit
// reached), so it touches only atomics and posts. Clearing Armed_ makes the next StreamBlock
// return at once; Ended_ keeps the reason until the next Start.
void TStreamToDisk::Raise(uint32_t event) {
  Events_.fetch_or(event);
  Ended_.fetch_or(event);
  Armed_.store(false);
  if (Post_.Routine) PostToGui(Post_, kStreamRefreshMessage, nullptr, 0.0f, 0.0f);
}

// ---- writer thread: the memory blocks --------------------------------------------------------

bool TStreamToDisk::AddRamBlock() {
  if (Blocks_.size() >= RamBlockLimit_) return false;
  TRamBlock b;
  // The nothrow form gives null when memory runs out, so the caller can end the stream in order
  // rather than meet an exception on the writer thread.
  b.Data.reset(new (std::nothrow) uint8_t[kStreamRamBlockBytes]);
  if (!b.Data) return false;
  Blocks_.push_back(std::move(b));
  RamBlocksUsed_.store(Blocks_.size());
  return true;
}

void TStreamToDisk::RamAppend(const uint8_t* data, size_t bytes) {
  while (bytes > 0) {
    if (Blocks_.empty() || Blocks_.back().Used == kStreamRamBlockBytes) {
      if (!AddRamBlock()) {
        // What is collected stays and is written at the stop.
        Dropped_.fetch_add(bytes / 2);
        Raise(kStreamMemoryFull);
        return;
      }
    }
    TRamBlock& b = Blocks_.back();
    // Data may span blocks: with 100 bytes left and 300 coming, 100 fill this block and 200 open
    // the next.
    const size_t part = std::min(bytes, kStreamRamBlockBytes - b.Used);
    std::memcpy(b.Data.get() + b.Used, data, part);
    b.Used += part;
    data += part;
    bytes -= part;
  }
}

// ---- audio thread ----------------------------------------------------------------------

void TStreamToDisk::Flush() {
  if (Fill_ == 0) return;
  uint64_t bytes = 2 * static_cast<uint64_t>(Fill_);
  const uint64_t have = DataBytes_.load(std::memory_order_relaxed);
  const bool full = have + bytes > Limit_;
  if (full) bytes = Limit_ > have ? Limit_ - have : 0;
  if (bytes > 0) {
    if (Writer_->Push(Buffer_.data(), static_cast<size_t>(bytes), Format_)) {
      DataBytes_.store(have + bytes, std::memory_order_relaxed);
      Streamed_.fetch_add(bytes / 2, std::memory_order_relaxed);
    } else if (!Writer_->Failed()) {
      Dropped_.fetch_add(bytes / 2, std::memory_order_relaxed);
    }
  }
  // Emptied whether or not the push succeeded, so a stalled disk costs data but never overruns the
  // buffer.
  Fill_ = 0;
  if (full) {
    Collecting_.store(false, std::memory_order_relaxed);
    Raise(kStreamLimitReached);
  }
}

void TStreamToDisk::StreamBlock(const float* values, int32_t count) {
  ZARVO_REALTIME_SCOPE();
  if (!Armed_.load(std::memory_order_acquire) || !values || count <= 0) return;
  if (Cue_) {
    const bool playing = Playing_ && Playing_(PlayingContext_);
    // When playback stops, the rest of the take is flushed; when it starts, leftovers are
    // discarded so that the new take begins with this block.
    if (WasPlaying_ && !playing) {
      Flush();
      Collecting_.store(false, std::memory_order_relaxed);
    } else if (!WasPlaying_ && playing) {
      Fill_ = 0;
      Collecting_.store(true, std::memory_order_relaxed);
    }
    WasPlaying_ = playing;
  }
  if (!Collecting_.load(std::memory_order_relaxed)) return;
  const bool vu = VuOn_.load(std::memory_order_relaxed);
  uint32_t clipped = 0;
  int16_t peakL = 0, peakR = 0;
  for (int32_t at = 0; at < count;) {
    const int32_t n = std::min(MaxBlock_, count - at);
    // With a threshold of 1000, 960 values waiting and a pass of 96, the 960 are pushed first and
    // the 96 start the empty buffer.
    if (Fill_ + n >= Threshold_) {
      Flush();
      // Flush may just have reached the limit and disarmed the stream. Leaving the loop, not the
      // function, still records the clips and peaks counted so far.
      if (!Armed_.load(std::memory_order_relaxed)) break;
    }
    int16_t* out = Buffer_.data() + Fill_;
    const float* in = values + at;
    for (int32_t k = 0; k < n; ++k) {
      const float x = in[k];
      const double d = static_cast<double>(x) * 32768.0;
      int16_t v;
      if (!std::isfinite(x)) {
        v = 0;
        ++clipped;
      } else if (d >= 32767.5) {
        v = 32767;
        ++clipped;
      } else if (d < -32768.5) {
        v = -32768;
        ++clipped;
      } else {
        v = static_cast<int16_t>(std::lrint(d));
      }
      out[k] = v;
      if (vu) {
        // -32768 has no positive counterpart in 16 bits, so its magnitude is taken as 32767.
        const int16_t a = v == -32768 ? int16_t(32767) : static_cast<int16_t>(v < 0 ? -v : v);
        if ((k & 1) == 0)
          peakL = std::max(peakL, a);
        else
          peakR = std::max(peakR, a);
      }
    }
    Fill_ += n;
    at += n;
  }
  if (clipped) Clipped_.fetch_add(clipped, std::memory_order_relaxed);
  if (vu) {
    RaisePeak(PeakL_, peakL / 32767.0f);
    RaisePeak(PeakR_, peakR / 32767.0f);
  }
  FramesSincePost_ += count / 2;
  // About five posts per second: every 8820 frames at 44100 Hz. The peaks are only read here, so
  // TakePeaks still finds them.
  if (Post_.Routine && FramesSincePost_ >= static_cast<int64_t>(Format_.SamplesPerSec / 5)) {
    FramesSincePost_ = 0;
    PostToGui(Post_, kStreamRefreshMessage, nullptr, PeakL_.load(std::memory_order_relaxed),
              PeakR_.load(std::memory_order_relaxed));
  }
}
