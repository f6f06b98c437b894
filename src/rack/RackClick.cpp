/*
 * Decodes the metronome click to mono 16-bit samples and mixes it into the rack's output at an
 * adjustable step. Files and memory bytes share one frame reader, and a built-in wave stands in
 * when the named file is unusable. Loading decodes outside the audio lock and swaps the result in
 * under it, together with length, rate and position. Each change of rate or settings recomputes
 * the step, which Mix uses to walk the samples from the last trigger on.
 */
#include "rack/RackClick.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <utility>

#include "audio/CodecLibraries.h"
#include "base/DataFolderTree.h"
#include "base/RealTime.h"
#include "base/SafeFileWrite.h"
#include "base/TextTrim.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"

namespace {

// Bytes in memory as libsndfile's virtual file.
struct TMemSource {
  // Borrowed bytes: they must outlive the libsndfile handle that reads them.
  const uint8_t* Data;
  int64_t Size;
  int64_t Pos = 0;
};
// The order is libsndfile's: length, seek, read, write, tell. Writing reports 0 bytes, since the
// source is read only.
const sndfile::SF_VIRTUAL_IO kMemIo = {
    [](void* u) -> int64_t { return static_cast<TMemSource*>(u)->Size; },
    [](int64_t offset, int whence, void* u) -> int64_t {
      auto* m = static_cast<TMemSource*>(u);
      const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->Pos : m->Size;
      const int64_t to = base + offset;
      // A position equal to Size is allowed, as seeking to the end is legal. Keeping Pos within
      // 0..Size also keeps the remainder in the read callback from going negative.
      if (to < 0 || to > m->Size) return -1;
      m->Pos = to;
      return to;
    },
    [](void* ptr, int64_t count, void* u) -> int64_t {
      auto* m = static_cast<TMemSource*>(u);
      const int64_t n = count < 0 ? 0 : std::min(count, m->Size - m->Pos);
      if (n > 0) std::memcpy(ptr, m->Data + m->Pos, static_cast<size_t>(n));
      m->Pos += n;
      return n;
    },
    [](const void*, int64_t, void*) -> int64_t { return 0; },
    [](void* u) -> int64_t { return static_cast<TMemSource*>(u)->Pos; },
};

// Reads every frame of an open file, averaging its channels; the sample data
// only, whatever headers the file carries.
bool ReadOpenFile(sndfile::SNDFILE* f, const sndfile::SF_INFO& info, TClickSound& sound, std::string* error) {
  sound.Samples.clear();
  // Checked before the channel count sizes the buffer and divides the samples.
  if (info.channels < 1 || info.channels > 256 || info.samplerate < 1) {
    sndfile::sf_close(f);
    if (error) *error = "the file gives " + std::to_string(info.channels) + " channels at " +
                        std::to_string(info.samplerate) + " Hz";
    return false;
  }
  const int64_t channels = info.channels;
  // Floats, so float files keep their level (libsndfile reads them as shorts unscaled).
  std::vector<float> chunk(static_cast<size_t>(1024 * channels));
  for (;;) {
    // sf_read_float counts single values, not frames. The buffer holds 1024 whole frames, so a
    // stereo read of 500 values gives 250 frames, and being short of 2048 it ends the loop.
    const int64_t got = sndfile::sf_read_float(f, chunk.data(), static_cast<int64_t>(chunk.size()));
    const int64_t frames = got / channels;
    for (int64_t i = 0; i < frames && static_cast<int64_t>(sound.Samples.size()) < kMaxClickSamples; ++i) {
      double sum = 0.0;
      for (int64_t c = 0; c < channels; ++c) sum += chunk[static_cast<size_t>(i * channels + c)];
      // Stereo values 0.5 and 0.25 average to 0.375 and give 12288. Full scale 1.0 gives 32768,
      // which the clamp lowers to 32767. NaN becomes 0 first, because clamp would let it through
      // and its conversion to an integer is undefined.
      const double v = std::nearbyint(sum / static_cast<double>(channels) * 32768.0);
      sound.Samples.push_back(static_cast<int16_t>(std::clamp(std::isnan(v) ? 0.0 : v, -32768.0, 32767.0)));
    }
    if (got < static_cast<int64_t>(chunk.size()) || static_cast<int64_t>(sound.Samples.size()) >= kMaxClickSamples) break;
  }
  sndfile::sf_close(f);
  sound.Rate = info.samplerate;
  return true;
}

int64_t FileSize(const std::string& path) {
  struct stat st {};
  // Folders and devices count as missing (-1), just like a path that does not exist.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_size;
}

// Low byte first whatever the host's byte order, as RIFF wants it: 0x1234 is stored as 34 12.
void Put16(std::string& b, uint16_t v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
}

// Writes the default click; false (nothing written) when it cannot.
bool WriteDefaultClick(const std::string& path) {
  std::error_code ec;
  // The error code is ignored here; if the folder is still missing, the write below fails and
  // reports it.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  return TryWriteFileSafely(path, DefaultClickWave());
}

}  // namespace

bool DecodeClickFile(const std::string& path, TClickSound& sound, std::string* error) {
  sound.Samples.clear();
  InitCodecLibraries();
  if (!SndFileLoaded()) {
    if (error) *error = "libsndfile is not installed";
    return false;
  }
  sndfile::SF_INFO info;
  sndfile::SNDFILE* f = sndfile::sf_open(path.c_str(), sndfile::SFM_READ, &info);
  if (!f) {
    // With no handle to ask, a null argument fetches the reason for the last failed open.
    if (error) *error = "\"" + path + "\": " + sndfile::sf_strerror(nullptr);
    return false;
  }
  const bool ok = ReadOpenFile(f, info, sound, error);
  if (!ok && error) *error = "\"" + path + "\": " + *error;
  return ok;
}

bool DecodeClickBytes(const uint8_t* data, size_t size, TClickSound& sound, std::string* error) {
  sound.Samples.clear();
  InitCodecLibraries();
  if (!SndFileLoaded()) {
    if (error) *error = "libsndfile is not installed";
    return false;
  }
  // A local is enough, because ReadOpenFile closes the handle before this function returns.
  TMemSource source{data, static_cast<int64_t>(size)};
  sndfile::SF_VIRTUAL_IO io = kMemIo;
  sndfile::SF_INFO info;
  sndfile::SNDFILE* f = sndfile::sf_open_virtual(&io, sndfile::SFM_READ, &info, &source);
  if (!f) {
    if (error) *error = sndfile::sf_strerror(nullptr);
    return false;
  }
  return ReadOpenFile(f, info, sound, error);
}

std::string DefaultClickWave() {
  // 30 ms at 22050 Hz: a 2.2 kHz tone over a 1.1 kHz body, struck and
  // decaying fast, with a 1 ms rise so the start makes no step.
  constexpr int32_t kRate = 22050, kFrames = kRate * 30 / 1000;
  constexpr double kPi = 3.14159265358979323846;
  std::string data;
  for (int32_t i = 0; i < kFrames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double rise = std::min(1.0, t / 0.001);
    const double v = rise * std::exp(-t / 0.006) *
                     (0.6 * std::sin(2 * kPi * 2200 * t) + 0.4 * std::sin(2 * kPi * 1100 * t));
    // The two tone weights add up to 1.0 and the envelope never exceeds 1, so values stay within
    // 30000 and fit 16 bits.
    Put16(data, static_cast<uint16_t>(static_cast<int16_t>(std::nearbyint(v * 30000.0))));
  }
  std::string b = "RIFF";
  // The RIFF size leaves out the first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for
  // the data chunk's header make 36. Here the total is 1358.
  Put32(b, static_cast<uint32_t>(36 + data.size()));
  b += "WAVEfmt ";
  Put32(b, 16);
  Put16(b, 1);  // PCM
  Put16(b, 1);  // mono
  Put32(b, kRate);
  Put32(b, kRate * 2);
  Put16(b, 2);
  Put16(b, 16);
  b += "data";
  Put32(b, static_cast<uint32_t>(data.size()));
  return b + data;
}

std::string DefaultClickPath() {
  // Without a program folder the folder texts are relative: the click would land in the working folder.
  if (DataFolders().DataRoot.empty()) return {};
  return (std::filesystem::path(DataFolders().WavesFolder) / "SystemMetronomeClick.wav").string();
}

// ---- TRackClick --------------------------------------------------------------------

TRackClick::TRackClick() : DefaultPath(DefaultClickPath()) {}

bool TRackClick::Load(const std::string& fileName) {
  const std::string name = TrimText(fileName);
  std::string path;
  // A missing name or file gives -1 and takes the same path to the default click as an oversized
  // one.
  const int64_t size = name.empty() ? -1 : FileSize(name);
  if (size >= 0 && size <= kMaxClickFileBytes) {
    path = name;
  } else {
    path = DefaultPath;
    if (!path.empty()) WriteDefaultClick(path);
  }
  // Decoded aside; the render never sees a half-made click.
  TClickSound sound;
  // Tested again rather than trusting the write: a default click left from earlier serves even
  // when writing it now fails.
  bool found = !path.empty() && FileSize(path) >= 0;
  if (found) {
    DecodeClickFile(path, sound);
  } else if (path == DefaultPath) {
    // A data folder we cannot write still gets the click the program carries.
    const std::string wave = DefaultClickWave();
    found = DecodeClickBytes(reinterpret_cast<const uint8_t*>(wave.data()), wave.size(), sound);
  }
  {
    TAudioLockGuard lock;
    // Samples, length, rate and step change in one hold, so Mix cannot pair a new length with old
    // samples. A failed decode gives length 0 and keeps the previous rate.
    ClickSamples.swap(sound.Samples);
    ClickLength = static_cast<int32_t>(ClickSamples.size());
    if (ClickLength > 0) ClickRate = sound.Rate;
    // Far beyond the longest sound decoding allows, so the new click stays silent until Trigger.
    ClickPos = 90000000.0;
    UpdateClickStep();
  }
  // The old samples are freed here, outside the lock.
  if (!found) ShowErrorMessage("The metronome wave could not be loaded. Something is very wrong.");
  return found;
}

void TRackClick::SetRackRate(int32_t rate) {
  TAudioLockGuard lock;
  RackRate_ = rate;
  UpdateClickStep();
}

void TRackClick::ApplySettings(int32_t pitchPercent, int32_t volumePercent) {
  TAudioLockGuard lock;
  PitchPercent_ = pitchPercent;
  VolumePercent_ = volumePercent;
  HasSettings_ = true;
  UpdateClickStep();
}

// Callers hold the audio lock. A 22050 Hz click in a 44100 Hz rack gets step 0.5, and a pitch of
// 200 per cent makes it 1.0. Until ApplySettings has run, pitch is left out and the volume keeps
// its initial value.
void TRackClick::UpdateClickStep() {
  ClickStep = RackRate_ > 0 ? static_cast<double>(ClickRate) / RackRate_ : 0.0;
  if (HasSettings_) {
    ClickStep = PitchPercent_ * 0.01 * ClickStep;
    ClickVolume = VolumePercent_ * 0.01;
  }
}

void TRackClick::Mix(double* stereo, int32_t frames) {
  ZARVO_REALTIME_SCOPE();
  ZARVO_ASSERT_AUDIO_LOCK_HELD();
  // A step of 0 or less would hold one sample for ever.
  if (ClickStep <= 0.0 || ClickLength <= 0) return;
  const double gain = ClickLevel * ClickVolume / 32768.0;
  const int16_t* s = ClickSamples.data();
  for (int32_t k = 0; k < frames && ClickPos < ClickLength; ++k) {
    // The loop condition keeps ClickPos below ClickLength, so the index is in range. At position
    // 10.25 the output is sample 10 plus a quarter of the way to sample 11; the last sample has no
    // successor and blends towards sample 0.
    const int32_t i = static_cast<int32_t>(ClickPos);
    const double frac = ClickPos - i;
    const int32_t next = i + 1 < ClickLength ? i + 1 : 0;
    const double v = (s[i] + (s[next] - s[i]) * frac) * gain;
    stereo[2 * k] += v;
    stereo[2 * k + 1] += v;
    ClickPos += ClickStep;
  }
}

void TRackClick::Free() {
  // Declared outside the block so the samples are freed after the lock is released, not while the
  // render waits.
  std::vector<int16_t> old;
  {
    TAudioLockGuard lock;
    ClickSamples.swap(old);
    ClickLength = 0;
    ClickPos = 90000000.0;
  }
}
