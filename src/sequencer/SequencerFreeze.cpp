// TSequencer::FreezeTracks: renders the playing tracks through the rack into
// one audio file, from the first audible slice to the last one.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "arrangement/FrozenTrack.h"
#include "audio/SampleConvert.h"
#include "audio/WaveFormat.h"
#include "base/FileUtils.h"
#include "base/UiServices.h"
#include "sequencer/OfflineRender.h"
#include "sequencer/Sequencer.h"
#include "song/SequencerTrack.h"
#include "song/TrackList.h"

namespace {

// The progress window is hidden on every way out.
class TProgressScope {
 public:
  TProgressScope(const std::string& caption, const std::string& text, int refreshMs) {
    ShowProgress(0, caption, text, "", refreshMs);
  }
  ~TProgressScope() { HideProgress(); }
  TProgressScope(const TProgressScope&) = delete;
  TProgressScope& operator=(const TProgressScope&) = delete;
};

// The partial file: removed unless it was renamed to its final name.
class TPartialFile {
 public:
  ~TPartialFile() {
    if (File) std::fclose(File);
    if (!Name.empty()) ::unlink(Name.c_str());
  }
  void Open(const std::string& name) {
    File = std::fopen(name.c_str(), "w+b");  // the render's partial file under a free name: temporary
    if (!File) throw std::runtime_error("Cannot create the file \"" + name + "\"");
    Name = name;
  }
  void Write(const void* data, size_t bytes) {
    if (bytes && std::fwrite(data, 1, bytes, File) != bytes)
      throw std::runtime_error("Cannot write the file \"" + Name + "\"");
  }
  // Cuts the file to size bytes, patches the header, closes it and renames it.
  void Finish(int64_t size, const TWaveFormatEx& format, const std::string& finalName) {
    if (std::fflush(File) != 0 || ::ftruncate(::fileno(File), static_cast<off_t>(size)) != 0)
      throw std::runtime_error("Cannot write the file \"" + Name + "\"");
    TWaveHeader header;
    MakeWaveHeader(format, header, static_cast<uint32_t>(size - 44));
    const uint32_t riff = static_cast<uint32_t>(size - 8);
    for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
    std::rewind(File);
    Write(header.data(), header.size());
    const int closed = std::fclose(File);
    File = nullptr;
    // A frozen track's audio under a new free name: the song's cache, made again by a new freeze.
    if (closed != 0 || std::rename(Name.c_str(), finalName.c_str()) != 0)
      throw std::runtime_error("Cannot write the file \"" + finalName + "\"");
    Name.clear();
  }
  std::FILE* File = nullptr;
  std::string Name;
};

std::string WithSlash(std::string folder) {
  if (folder.empty()) folder = std::filesystem::temp_directory_path().string();
  if (folder.back() != '/') folder += '/';
  return folder;
}

// "freeze_offline" + the system tick count, the whole days of now, the
// fraction of the day × 100000 and a random number 5000..54999.
std::string FreezeFileBase() {
  using namespace std::chrono;
  const uint64_t ticks = static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() & 0xFFFFFFFFu);
  const double days = duration_cast<duration<double>>(system_clock::now().time_since_epoch()).count() / 86400.0 +
                      25569.0;  // days since 30 Dec 1899
  const double whole = std::floor(days);
  std::random_device rd;
  std::uniform_int_distribution<int> pick(5000, 54999);
  return "freeze_offline" + std::to_string(ticks) + std::to_string(static_cast<int64_t>(whole)) +
         std::to_string(static_cast<int64_t>(std::nearbyint((days - whole) * 100000.0))) + std::to_string(pick(rd));
}

// Milliseconds of a song position with its fraction.
double MsAt(TSequencer& seq, double ticks) {
  const double whole = std::floor(ticks);
  const double a = seq.TicksToTempoTime(static_cast<int64_t>(whole));
  const double b = seq.TicksToTempoTime(static_cast<int64_t>(whole) + 1);
  return a + (ticks - whole) * (b - a);
}

}  // namespace

int32_t TSequencer::FreezeSongEnd() {
  int32_t end = 0;
  const bool solo = SoloActive();
  for (int i = 0; Tracks && i < Tracks->Count(); ++i) {
    TSequencerTrack* t = Tracks->GetTrack(i);
    if (!t || t->Mute || (solo && !t->Solo) || t->ClipList.Count() == 0) continue;
    end = std::max(end, t->ClipsEndTime + t->TimeAdd);
  }
  return end > 0 ? end + TPQN * 64 : 0;
}

bool TSequencer::FreezeTracks(TRenderResult& result) {
  if (IsPlaying()) {
    ShowInfoMessage("Not while playing. Stop first.");
    return false;
  }
  const int32_t songEnd = FreezeSongEnd();
  const bool pcm16 = result.FormatTag == kWaveFormatPcm;
  TWaveFormatEx source{}, target{};
  TOfflineRender render(*this, result.SampleRate);
  // The file holds what the tracks send the master: played back, it goes
  // through the master once, as the live tracks do.
  struct TMasterPassThrough {
    TSynthRackLink* Rack;
    explicit TMasterPassThrough(TSynthRackLink* rack) : Rack(rack) {
      if (Rack) Rack->SetMasterPassThrough(true);
    }
    ~TMasterPassThrough() {
      if (Rack) Rack->SetMasterPassThrough(false);
    }
    TMasterPassThrough(const TMasterPassThrough&) = delete;
    TMasterPassThrough& operator=(const TMasterPassThrough&) = delete;
  } passThrough(Synth);
  MakeFloatWaveFormat(2, static_cast<uint32_t>(render.Rate()), source);
  MakeWaveFormat(pcm16 ? kWaveFormatPcm : kWaveFormatFloat, 2, static_cast<uint32_t>(render.Rate()),
                 pcm16 ? 16 : 32, target);
  const int64_t bytesPerSample = pcm16 ? 2 : 4;
  const size_t n = render.SliceValues();
  {
    TProgressScope progress("Flushing", "Flushing audio", 1000);
    render.Flush([](int32_t) {
      SetProgressText(0, "...");
      return true;
    });
  }
  render.Locate(0);
  // The loop below only steps the song, to its end and past it.
  render.SetInputFreeUntil(std::numeric_limits<double>::infinity());
  TProgressScope progress("Freeze", "Synthesizing track/s to frozen tracks...", 1000);
  const std::string folder = WithSlash(result.Folder);
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec))
    throw std::runtime_error("Cannot create the file in \"" + folder + "\": no such folder");
  std::vector<uint8_t> converted(n * 4);
  TPartialFile file;
  int64_t written = 0, lastAudible = 0;
  int32_t startTick = 0;
  bool finishing = false;
  // The song runs on past its end, so notes release as in playback; a sound
  // still ringing there is waited for until it falls quiet, up to 30 s more.
  int32_t quiet = 0;
  int64_t overrun = 0;
  const int64_t overrunMax = static_cast<int64_t>(std::ceil(30000.0 / render.SliceMs()));
  for (int64_t round = 0;; ++round) {
    const float* slice = render.Step();
    const bool audible = TOfflineRender::Audible(slice, n, 0.001f);
    quiet = TOfflineRender::Audible(slice, n, TOfflineRender::kQuietLevel) ? 0 : quiet + 1;
    if (file.File && audible) lastAudible = written + static_cast<int64_t>(n);
    if (!file.File && audible && !finishing) {
      written = 0;
      lastAudible = static_cast<int64_t>(n);
      file.Open(UniqueFileName("exporter", folder, ".raw"));
      startTick = PlayPosition->Ticks - 1;
      TWaveHeader header;
      MakeWaveHeader(target, header, 0);
      file.Write(header.data(), header.size());
      // Frame 0 is the time of start tick + 1 exactly: the less than a tick
      // before this slice is written silent, so that playback can seek the
      // file by song time and stay in step with the live tracks.
      const double ms = MsAt(*this, render.PositionTicks()) - MsAt(*this, startTick + 1.0);
      const int64_t pad = std::max<int64_t>(0, std::llround(ms * render.Rate() / 1000.0));
      const std::vector<uint8_t> silence(static_cast<size_t>(pad) * 2 * bytesPerSample, 0);
      file.Write(silence.data(), silence.size());
      written = 2 * pad;
      lastAudible = written + static_cast<int64_t>(n);
    }
    if (file.File && finishing) {
      int64_t keep = written;
      if (written - static_cast<int64_t>(n) - 1 > lastAudible) keep = lastAudible;
      TRenderResultEntry entry;
      entry.FileName = UniqueFileName(FreezeFileBase(), folder, ".wav");
      entry.StartTick = startTick;
      entry.EndTick = PlayPosition->Ticks;
      entry.Gain = 1.0f;
      file.Finish(44 + keep * bytesPerSample, target, entry.FileName);
      result.Entries.push_back(entry);
      return true;
    }
    if (file.File) {
      const size_t bytes = ConvertSampleBits(slice, converted.data(), source, n * 4, target);
      file.Write(converted.data(), bytes);
      written += static_cast<int64_t>(n);
    }
    if (round % 1000 == 0 && songEnd > 0)
      SetProgressText(static_cast<int>(std::min<int64_t>(100, int64_t{PlayPosition->Ticks} * 100 / songEnd)),
                      "Playing Tracks");
    if (PlayPosition->Ticks > songEnd) {
      if (!file.File) return false;
      if (quiet >= render.QuietSlices() || ++overrun > overrunMax) finishing = true;
    }
  }
}
