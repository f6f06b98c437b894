/*
 * Carries recorded blocks from the audio thread to a wave file through a ring of fixed slots. Push
 * fills slots and publishes them by advancing Head_; the writer thread empties them in Drain and
 * hands them back by advancing Tail_. WriteBlock creates the file on the first block, then brings
 * each block to the take's channels and sample type and appends it. Name and options must be set
 * before Start, and Stop must have joined the thread before another thread touches the stream.
 * RecoverTakes reuses the closing steps for takes left behind, through OpenExisting and Finish.
 */
#include "audio/WaveTakeWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "audio/SampleConvert.h"
#include "audio/WaveFile.h"
#include "audio/WaveSaveTypes.h"
#include "base/FileUtils.h"
#include "base/RealTime.h"
#include "base/SafeFileWrite.h"
#include "base/Streams.h"
#include "base/TextTrim.h"

namespace {

// 12 bytes of RIFF and WAVE, a 24-byte fmt chunk and the 8-byte head of the data chunk;
// OpenExisting accepts only this layout.
constexpr size_t kHeaderBytes = 44;
constexpr size_t kSlotDataBytes = 16384;

// The top byte is widened to unsigned before the shift, since a value of 128 or more would
// otherwise run into the sign bit of an int.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// True when another open file description holds a lock on the file.
bool InUse(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  // A file that cannot be opened counts as in use, so the caller leaves it alone.
  if (fd < 0) return true;
  struct flock fl;
  // Zeroed start and length make the query cover the whole file, and the OFD lock commands require
  // a zero l_pid.
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  // The query asks whether a write lock would fit, which conflicts with shared and exclusive locks
  // alike. The kernel answers F_UNLCK when nothing is in the way; a failed query counts as busy.
  const bool busy = ::fcntl(fd, F_OFD_GETLK, &fl) != 0 || fl.l_type != F_UNLCK;
  ::close(fd);
  return busy;
}

}  // namespace

TWaveFormatEx TakeFormatFromOptions(int16_t channelsOption, uint8_t monoSource, const TWaveFormatEx& block,
                                    int16_t sampleTypeOption) {
  uint16_t channels = 1;
  if (channelsOption == 0)
    channels = (block.Channels == 2 && monoSource != 0) ? 1 : block.Channels;
  else if (channelsOption == 2)
    channels = 2;
  uint16_t bits = 16, tag = kWaveFormatPcm;
  switch (sampleTypeOption) {
    case 0:
      bits = block.BitsPerSample;
      // Of the sample sizes here, 32 bits can be integer or float, so the input's tag is kept for
      // that size and replaced by PCM for the others.
      tag = block.BitsPerSample == 32 ? block.FormatTag : kWaveFormatPcm;
      break;
    case 1: bits = 8; break;
    case 3: bits = 32; break;
    case 4: bits = 32; tag = kWaveFormatFloat; break;
    default: break;  // negative, 2 and 5+: 16-bit
  }
  if (bits != 32) tag = kWaveFormatPcm;
  TWaveFormatEx f;
  MakeWaveFormat(tag, channels, block.SamplesPerSec, bits, f);
  return f;
}

TWaveTakeWriter::TWaveTakeWriter() { MakePCMWaveFormat(2, 44100, 16, Format_); }

TWaveTakeWriter::~TWaveTakeWriter() {
  // The writer thread uses Stream_, so it has to be joined before the stream is examined or
  // closed.
  Stop();
  ReleaseReservedName();
  CloseStream();
}

void TWaveTakeWriter::SetTakeFolder(const std::string& folder) {
  std::string f = folder;
  if (!f.empty() && f.back() != '/') f += '/';
  // The earlier claim is dropped first, or changing folders would leave its empty file behind.
  ReleaseReservedName();
  // The name is claimed now: the song's other recording tracks (or another
  // instance) pick theirs before any take writes its first block.
  for (long n = 1; n < 100000; ++n) {
    const std::string candidate = f + "RecordTake" + std::to_string(n) + ".wav";
    // A take of the takes' temporary folder, made new (never an existing file).
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      FileName_ = candidate;
      Reserved_ = true;
      return;
    }
    // Only a taken name is worth another number. An error such as a missing folder would repeat
    // for each candidate.
    if (errno != EEXIST) break;
  }
  // Reached when the folder refuses the file or all 99999 numbers are taken. This name is not
  // claimed, so Reserved_ stays false.
  FileName_ = UniqueFileName("RecordTake", f, ".wav");
}

void TWaveTakeWriter::ReleaseReservedName() {
  // A claimed name whose take never started leaves no empty file behind.
  if (Reserved_ && !Stream_ && !FileName_.empty()) {
    std::error_code ec;
    // The size test spares a file that has gained content under the claimed name since it was
    // made.
    if (std::filesystem::is_regular_file(FileName_, ec) && std::filesystem::file_size(FileName_, ec) == 0)
      std::filesystem::remove(FileName_, ec);
  }
  Reserved_ = false;
}

void TWaveTakeWriter::SetOptions(int16_t channelsOption, uint8_t monoSource, int16_t sampleTypeOption) {
  ChannelsOption_ = channelsOption;
  MonoSource_ = monoSource;
  SampleTypeOption_ = sampleTypeOption;
}

void TWaveTakeWriter::Fail(const std::string& message) {
  // The exchange lets the first failure through alone; later ones neither replace its message nor
  // call OnFailure again.
  if (Failed_.exchange(true)) return;
  Failure_ = message;
  if (OnFailure) OnFailure(message);
}

void TWaveTakeWriter::CloseStream() { Stream_.reset(); }

void TWaveTakeWriter::CreateFile(const TWaveFormatEx& blockFormat) {
  // The options are turned into a format here, at the first block, and the result then holds for
  // the whole file.
  Format_ = TakeFormatFromOptions(ChannelsOption_, MonoSource_, blockFormat, SampleTypeOption_);
  CloseStream();
  try {
    Stream_ = std::make_unique<TWaveFileStream>(FileName_, wfmCreate);
    // From here the file is a real take. If opening throws, the claim stands and
    // ReleaseReservedName can still remove the empty placeholder.
    Reserved_ = false;
  } catch (const EStreamError& e) {
    Fail(std::string("The recording could not be started: ") + e.what());
    return;
  }
  TWaveHeader header;
  MakeWaveHeader(Format_, header);
  if (Stream_->Write(header.data(), header.size()) != header.size())
    Fail("The recording stopped: the take " + FileName_ + " could not be written (disk full?).");
}

bool TWaveTakeWriter::WriteBlock(const uint8_t* data, size_t bytes, const TWaveFormatEx& blockFormat) {
  if (Failed_.load()) return false;
  if (!Stream_) {
    CreateFile(blockFormat);
    if (Failed_.load()) return false;
  }
  const int blockBytesPerSample = BytesPerSample(blockFormat.BitsPerSample);
  // A block whose format cannot be converted is dropped without ending the take.
  if (blockBytesPerSample == 0 || blockFormat.Channels == 0) return true;
  // Room for the largest growth: mono to stereo and 8 to 32 bits.
  if (BufferA_.size() < 18 * bytes) {
    // Mono 8-bit to stereo 32-bit grows eightfold, well within this size. The buffers are never
    // shrunk, so blocks no larger than the biggest so far need no allocation.
    BufferA_.assign(18 * bytes, 0);
    BufferB_.assign(18 * bytes, 0);
  }
  size_t n = bytes;
  std::memcpy(BufferA_.data(), data, n);
  const int bits = blockFormat.BitsPerSample;
  // The picked side is copied over the other, so both channels are equal before any mixdown, and a
  // stereo take holds that side twice. With 16-bit samples and MonoSource_ 1, bytes 0-1 of each
  // 4-byte frame overwrite bytes 2-3.
  if (blockFormat.Channels == 2 && (MonoSource_ == 1 || MonoSource_ == 2) && (bits == 8 || bits == 16 || bits == 32)) {
    const size_t s = static_cast<size_t>(blockBytesPerSample);
    const size_t frames = n / (2 * s);
    for (size_t f = 0; f < frames; ++f) {
      uint8_t* frame = BufferA_.data() + f * 2 * s;
      if (MonoSource_ == 1)
        std::memcpy(frame + s, frame, s);
      else
        std::memcpy(frame, frame + s, s);
    }
  }
  TWaveFormatEx middle = blockFormat;
  if (Format_.Channels == 1 && blockFormat.Channels == 2) {
    StereoToMono(BufferA_.data(), bits, blockFormat.FormatTag, n);
    n /= 2;
    middle.Channels = 1;
  } else if (Format_.Channels == 2 && blockFormat.Channels == 1) {
    MonoToStereo(BufferA_.data(), BufferB_.data(), bits, n, blockFormat.FormatTag);
    n *= 2;
    middle.Channels = 2;
  }
  // The sizes copied from the input are stale once the channel count changes. 16-bit mono made
  // stereo goes from 2 to 4 bytes a frame, or 176400 bytes a second at 44100 Hz.
  middle.BlockAlign = static_cast<uint16_t>(middle.Channels * blockBytesPerSample);
  middle.AvgBytesPerSec = middle.BlockAlign * middle.SamplesPerSec;
  const size_t m = ConvertSampleBits(BufferA_.data(), BufferB_.data(), middle, n, Format_);
  size_t done = 0;
  // A short write is continued from where it ended; a write of 0 bytes means no progress and ends
  // the loop.
  while (done < m) {
    const size_t w = Stream_->Write(BufferB_.data() + done, m - done);
    if (w == 0) break;
    done += w;
  }
  // After a short write this count can include part of a frame that UpdateHeaderSizes then cuts
  // from the file.
  BytesWritten_.fetch_add(done);
  if (done < m) {
    // Keep whole frames only, with sizes to match: the take stays a valid file.
    UpdateHeaderSizes();
    // Reported after the sizes are set, so OnFailure finds a file that is already consistent.
    Fail("The recording stopped: the disk is full. The take " + FileName_ + " keeps what was recorded until then.");
    return false;
  }
  return true;
}

bool TWaveTakeWriter::UpdateHeaderSizes() {
  if (!Stream_) return false;
  const int64_t size = Stream_->GetSize();
  const uint16_t blockAlign = Format_.BlockAlign;
  const uint64_t align = blockAlign > 0 ? blockAlign : 1;
  // Rounds the data down to whole frames. With 4-byte frames a 1047-byte file has 1003 data bytes,
  // of which 1000 are kept, and the file is cut to 1044.
  const uint64_t data = size > static_cast<int64_t>(kHeaderBytes) ? (size - kHeaderBytes) / align * align : 0;
  const int64_t end = static_cast<int64_t>(kHeaderBytes + data);
  if (size > end) Stream_->SetSize(end);
  TWaveHeader header;
  MakeWaveHeader(Format_, header, static_cast<uint32_t>(data));
  // The RIFF size counts everything after its own first 8 bytes, so 1000 data bytes give 1036.
  const uint32_t riff = static_cast<uint32_t>(data + kHeaderBytes - 8);
  std::memcpy(header.data() + 4, &riff, 4);
  // The write position is restored after the header is rewritten, so the next block still appends.
  // It is held between the end of the header and the new end of the file.
  const int64_t keep = std::min(Stream_->GetPosition(), end);
  Stream_->SetPosition(0);
  const bool ok = Stream_->Write(header.data(), header.size()) == header.size();
  Stream_->SetPosition(std::max<int64_t>(keep, static_cast<int64_t>(kHeaderBytes)));
  return ok;
}

// ---- ring and writer thread -----------------------------------------------------------

void TWaveTakeWriter::Start(size_t ringBytes) {
  // A running writer must be gone before the ring is reallocated and its counters are reset.
  Stop();
  SlotBytes_ = kSlotDataBytes;
  // The default of 4 MiB gives 256 slots; small requests still get 4.
  SlotCount_ = std::max<size_t>(4, ringBytes / SlotBytes_);
  Ring_.assign(SlotCount_ * (sizeof(TSlotHead) + SlotBytes_), 0);
  Head_.store(0);
  Tail_.store(0);
  Stopping_.store(false);
  Thread_ = std::thread([this] { WriterLoop(); });
}

bool TWaveTakeWriter::Push(const void* data, size_t bytes, const TWaveFormatEx& format) {
  ZARVO_REALTIME_SCOPE();
  if (Failed_.load(std::memory_order_relaxed) || SlotCount_ == 0) return false;
  const size_t blockAlign = format.BlockAlign;
  const size_t align = blockAlign > 0 ? blockAlign : 1;
  // Slots are filled with whole frames so that each can be converted by itself. For 6-byte frames
  // the chunk is 16380 bytes, not 16384; a frame larger than a slot gives 0 and is refused.
  const size_t chunk = SlotBytes_ / align * align;
  if (chunk == 0) return false;
  // Rounded up: 40000 bytes of 4-byte frames need 3 slots, holding 16384, 16384 and 7232 bytes. An
  // empty block needs none and succeeds.
  const size_t needed = (bytes + chunk - 1) / chunk;
  const uint64_t head = Head_.load(std::memory_order_relaxed);
  // The acquire pairs with the release in Drain: a slot seen as free has been fully read and may
  // be overwritten.
  const uint64_t tail = Tail_.load(std::memory_order_acquire);
  // Head_ and Tail_ count upwards and are wrapped only when indexing, so their difference is the
  // number of slots in use. A block that does not fit is refused whole, never stored in part.
  if (SlotCount_ - (head - tail) < needed) {
    LostBlocks_.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  const uint8_t* src = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < needed; ++i) {
    const size_t part = std::min(chunk, bytes - i * chunk);
    uint8_t* slot = Ring_.data() + ((head + i) % SlotCount_) * (sizeof(TSlotHead) + SlotBytes_);
    const TSlotHead h{static_cast<uint32_t>(part), format};
    std::memcpy(slot, &h, sizeof h);
    std::memcpy(slot + sizeof h, src + i * chunk, part);
  }
  // Head_ moves once, after all the slots are filled, and the release makes their contents visible
  // to the writer thread before the new count.
  Head_.store(head + needed, std::memory_order_release);
  Wake_.fetch_add(1, std::memory_order_release);
  Wake_.notify_one();
  return true;
}

bool TWaveTakeWriter::Drain() {
  bool any = false;
  for (;;) {
    const uint64_t tail = Tail_.load(std::memory_order_relaxed);
    if (tail == Head_.load(std::memory_order_acquire)) return any;
    const uint8_t* slot = Ring_.data() + (tail % SlotCount_) * (sizeof(TSlotHead) + SlotBytes_);
    TSlotHead h;
    std::memcpy(&h, slot, sizeof h);
    // With OnBlock set, WriteBlock is not reached from here, so no file is created by draining.
    if (OnBlock)
      OnBlock(slot + sizeof h, h.Bytes, h.Format);
    else
      WriteBlock(slot + sizeof h, h.Bytes, h.Format);
    // The slot is handed back only after its data has been used; earlier, Push could overwrite it.
    // Slots are freed after a failed take too, since WriteBlock then just returns false.
    Tail_.store(tail + 1, std::memory_order_release);
    any = true;
  }
}

void TWaveTakeWriter::WriterLoop() {
  using Clock = std::chrono::steady_clock;
  auto lastRefresh = Clock::now();
  uint32_t seen = Wake_.load();
  for (;;) {
    // Read before draining, so the pass that ends the loop still takes the blocks pushed before
    // the stop was seen.
    const bool stopping = Stopping_.load();
    Drain();
    // The interval is checked only after a wake-up, so the header is not refreshed while no blocks
    // arrive.
    if (Stream_ && !Failed_.load() &&
        std::chrono::duration<double>(Clock::now() - lastRefresh).count() >= RefreshSeconds_) {
      UpdateHeaderSizes();
      lastRefresh = Clock::now();
    }
    if (stopping) break;
    // Returns at once if Wake_ has changed since seen was read, so a push during Drain or the
    // refresh is not slept through.
    Wake_.wait(seen);
    seen = Wake_.load();
  }
}

void TWaveTakeWriter::Stop() {
  if (Thread_.joinable()) {
    // The flag is set before Wake_ changes, so the woken thread finds it and leaves its loop.
    Stopping_.store(true);
    Wake_.fetch_add(1);
    Wake_.notify_one();
    Thread_.join();
  }
  // The thread is joined, so the caller is now the ring's one consumer and takes anything left.
  // Any OnBlock call made here runs on the calling thread.
  if (!Ring_.empty()) Drain();
  if (Stream_) {
    UpdateHeaderSizes();
    Stream_->Flush();
  }
}

// ---- the file --------------------------------------------------------------------------

bool TWaveTakeWriter::OpenExisting(const std::string& name) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(name, ec) || InUse(name)) return false;
  // Held in a local until all checks pass, so a rejected file leaves this writer's name, format
  // and stream as they were.
  auto stream = std::make_unique<TWaveFileStream>(name, wfmOpenReadWrite | wfmShareExclusive);
  if (!stream->Valid()) return false;
  uint8_t h[kHeaderBytes];
  stream->SetPosition(0);
  if (stream->Read(h, sizeof h) != sizeof h) return false;
  if (std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WAVEfmt ", 8) != 0 || Le32(h + 16) != 16 ||
      std::memcmp(h + 36, "data", 4) != 0)
    return false;
  TWaveFormatEx f;
  f.FormatTag = Le16(h + 20);
  f.Channels = Le16(h + 22);
  f.SamplesPerSec = Le32(h + 24);
  f.AvgBytesPerSec = Le32(h + 28);
  f.BlockAlign = Le16(h + 32);
  f.BitsPerSample = Le16(h + 34);
  // The frame size must agree with the format, since UpdateHeaderSizes trims by it: 16-bit stereo
  // must say 4.
  if (f.Channels == 0 || f.BlockAlign == 0 || BytesPerSample(f.BitsPerSample) * f.Channels != f.BlockAlign)
    return false;
  Format_ = f;
  FileName_ = name;
  Stream_ = std::move(stream);
  Reserved_ = false;
  // Placed at the end so that a later WriteBlock appends; with Stream_ set it does not create the
  // file anew.
  Stream_->SetPosition(Stream_->GetSize());
  return true;
}

bool TWaveTakeWriter::Finish(const std::string& finalName) {
  const std::string target = TrimText(finalName);
  if (target.empty()) return false;
  if (Stream_) {
    // The sizes need an open stream, so they are patched and flushed before the file is closed and
    // moved.
    UpdateHeaderSizes();
    Stream_->Flush();
    CloseStream();
  }
  if (target == FileName_) return true;
  std::error_code ec;
  // The take under its new, free name in one step (the callers pick a name no file has).
  std::filesystem::rename(FileName_, target, ec);
  if (ec) {
    // Another file system: copied through the safe write, so a kill never
    // leaves part of the take under that name; the take goes once the copy is whole.
    try {
      CopyFileThroughSafeWrite(FileName_, target);
    } catch (const EStreamError&) {
      return false;
    }
    std::filesystem::remove(FileName_, ec);
  }
  FileName_ = target;
  return true;
}

void TWaveTakeWriter::Discard() {
  // The thread is joined first even though its data is about to be deleted, because it may still
  // be writing to the stream.
  Stop();
  CloseStream();
  std::error_code ec;
  if (!FileName_.empty()) std::filesystem::remove(FileName_, ec);
  // With the name cleared, a second Discard or the destructor has no file to remove.
  FileName_.clear();
}

std::vector<std::string> RecoverTakes(const std::string& tempFolder, const std::string& recordFolder) {
  std::vector<std::string> recovered;
  std::error_code ec;
  std::vector<std::filesystem::path> takes;
  // The names are gathered before any file moves, so the folder does not change while it is being
  // listed. An unreadable folder simply yields no takes.
  for (auto& e : std::filesystem::directory_iterator(tempFolder, ec)) {
    const std::string name = e.path().filename().string();
    // The prefix and extension make 14 characters, so at least one more must stand between them. A
    // file of 44 bytes or less has a header at most and is passed over.
    if (name.rfind("RecordTake", 0) == 0 && name.size() > 14 && name.compare(name.size() - 4, 4, ".wav") == 0 &&
        e.is_regular_file(ec) && e.file_size(ec) > kHeaderBytes)
      takes.push_back(e.path());
  }
  // The order is by text, so RecordTake10 comes before RecordTake2.
  std::sort(takes.begin(), takes.end());
  if (takes.empty()) return recovered;
  std::filesystem::create_directories(recordFolder, ec);
  for (const auto& path : takes) {
    TWaveTakeWriter take;
    // A take in use or with another header layout is skipped and stays where it is.
    if (!take.OpenExisting(path.string())) continue;
    std::string target = (std::filesystem::path(recordFolder) / path.filename()).string();
    if (std::filesystem::exists(target, ec)) target = UniqueFileName("RecordTake", recordFolder + "/", ".wav");
    if (take.Finish(target)) recovered.push_back(target);
  }
  return recovered;
}

std::string RecoveredTakesMessage(const std::vector<std::string>& names) {
  if (names.empty()) return {};
  std::string m = names.size() == 1 ? "A recording cut off by a crash was recovered:"
                                    : std::to_string(names.size()) + " recordings cut off by a crash were recovered:";
  for (const auto& n : names) m += "\n" + n;
  return m;
}

std::string TakeWorkFolder() { return WaveFileFolders().TempFolder; }
std::string DefaultAudioFolder() { return WaveFileFolders().WorkFolder; }
void SetTakeFolders(const std::string& tempFolder, const std::string& workFolder) {
  // Starts from the current folders so that setting these two leaves any other fields unchanged.
  TWaveFileFolders f = WaveFileFolders();
  f.TempFolder = tempFolder;
  f.WorkFolder = workFolder;
  SetWaveFileFolders(f);
}
