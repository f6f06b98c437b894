/*
 * Runs audio devices through RtAudio and passes samples between their stream callbacks and the
 * engine's driver. A driver's Open creates an input and an output list, which hold the devices,
 * the wave format and the buffer settings kept in the settings file. Starting a device goes
 * through OpenStream, after which StreamCallback hands each block to Process: output pulls
 * rendered slices through a ring, input gathers captured bytes into locks. Playing is the flag
 * between the controlling thread and the callback, set once the buffers are ready and cleared
 * before the stream is closed.
 */
#include "engine/RtAudioDevices.h"

#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>

#include "base/IniFile.h"
#include "base/CodePages.h"
#include "base/RealTime.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "engine/SoundEngine.h"

namespace {

std::function<bool(TSPDirectSoundDriver&)> g_dsDialog;
std::function<bool(TSPDirectSoundDriver&)> g_defaultDialog;

RtAudio::Api ToRtApi(TRtAudioApi api) {
  switch (api) {
    case TRtAudioApi::Alsa: return RtAudio::LINUX_ALSA;
    case TRtAudioApi::Pulse: return RtAudio::LINUX_PULSE;
    case TRtAudioApi::Jack: return RtAudio::UNIX_JACK;
  }
  return RtAudio::RTAUDIO_DUMMY;
}

// The index is padded to three digits, so 7 with "_NAME" gives DEV007_NAME. Reading, writing and
// SettingsMatch all build their keys here and so stay in step.
std::string DevKey(int i, const char* suffix) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "DEV%03d", i);
  return std::string(buf) + suffix;
}

// A stable version number for a device: a hash of its name.
uint32_t NameVersion(const std::string& name) {
  uint32_t h = 2166136261u;
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  // The mask keeps the value non-negative when it is stored as a signed integer. The low bit makes
  // it nonzero, so it differs from the 0 that SettingsMatch reads for a missing key.
  return (h & 0x7fffffffu) | 1u;
}

// RtAudio's error callback has no context: remember that some stream failed
// and let the GUI thread look at every open device.
std::atomic<bool> g_streamErrorPosted{false};
void StreamLostOnGui(void*, const TPostBackRecord*) {
  // Cleared before the devices are checked, so an error that arrives during the check posts
  // another one instead of being lost.
  g_streamErrorPosted.store(false);
  if (SoundEngine && SoundEngine->AudioDriver)
    if (auto* d = dynamic_cast<TSPDirectSoundDriver*>(SoundEngine->AudioDriver.get())) d->CheckLostDevices();
}
void RtErrorCallback(RtAudioError::Type type, const std::string&) {
  if (type == RtAudioError::WARNING || type == RtAudioError::DEBUG_WARNING) return;
  // The exchange lets one post wait at a time: a burst of errors from several streams leads to a
  // single check. Closing the stream and showing the message are left to the GUI thread, because
  // this callback may run on an audio thread.
  if (!g_streamErrorPosted.exchange(true)) PostToGui(TPostHandler{&StreamLostOnGui, nullptr}, 0, nullptr, 0, 0);
}

}  // namespace

bool RtAudioApiCompiled(TRtAudioApi api) {
  std::vector<RtAudio::Api> apis;
  RtAudio::getCompiledApi(apis);
  return std::find(apis.begin(), apis.end(), ToRtApi(api)) != apis.end();
}

void SetDirectSoundSetupDialog(std::function<bool(TSPDirectSoundDriver&)> d) { g_dsDialog = std::move(d); }
void SetDefaultSoundSetupDialog(std::function<bool(TSPDirectSoundDriver&)> d) { g_defaultDialog = std::move(d); }

int32_t LocksToMs(int64_t locks, int64_t lockLength, int32_t rate, int32_t channels) {
  return BytesToMs(static_cast<double>(locks), lockLength, rate, channels);
}

// Returns the lock count of the buffer and the latency in locks of 6 samples. The latency counts
// down from an even start in steps of two and stops at the first value whose time is below ms, so
// it ends under the request, or at 0 if no value qualifies. Requests above 3000 ms start from the
// larger pair.
std::pair<uint32_t, uint32_t> ComputeBufferForLatency(int32_t ms, int32_t rate) {
  uint32_t count = 52000;
  int64_t locks = 50000;
  if (ms > 3000) {
    count = 62000;
    locks = 60000;
  }
  while (locks > 0 && LocksToMs(locks, 6, rate, 2) >= ms) locks -= 2;
  return {count, static_cast<uint32_t>(std::max<int64_t>(locks, 0))};
}

float TOutputDither::NextUniform() {
  // The multiplication wraps modulo 2^32 by design. The upper 24 bits are kept, which a float
  // holds exactly, and the scale of 2^-24 puts the result in the range from 0 up to but not
  // including 1.
  Seed = Seed * 1664525u + 1013904223u;
  return static_cast<float>(Seed >> 8) * (1.0f / 16777216.0f);
}

// Writes signed 16-bit values, with dither noise of up to Depth steps either way when Dither is
// on. The Quantize path works on stereo pairs and needs an even count, which the output device's
// slices have; the other path takes any count.
void ConvertTo16(const float* src, int16_t* dst, int32_t count, TOutputDither& dither) {
  auto clamp16 = [](int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); };
  if (dither.Quantize) {
    for (int32_t i = 0; i + 1 < count; i += 2) {
      // One noise value serves both channels of the pair, while the plain path below draws a new
      // one for each value.
      const double d = dither.Dither ? (dither.NextUniform() * 2.0 - 1.0) * dither.Depth : 0.0;
      // Round by the 1.5 x 2^52 trick and take the low 32 bits.
      const auto quant = [&](double x) {
        // The large constant pushes the fraction out of the double's mantissa, leaving the rounded
        // integer in the low bits; ties go to even, so 2.5 gives 2 and 3.5 gives 4. For -3 the low
        // 32 bits read as a signed number are again -3. This holds only while x fits a signed
        // 32-bit integer.
        double t = x + 6755399441055744.0;
        int64_t bits;
        std::memcpy(&bits, &t, sizeof bits);
        return static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(bits)));
      };
      // Full scale is not symmetric: 1.0 becomes 32768 and is clamped to 32767, while -1.0 reaches
      // -32768 exactly.
      dst[i] = clamp16(quant(src[i] * 32768.0 + d));
      dst[i + 1] = clamp16(quant(src[i + 1] * 32768.0 + d));
    }
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    const double d = dither.Dither ? (dither.NextUniform() * 2.0 - 1.0) * dither.Depth : 0.0;
    dst[i] = clamp16(static_cast<int64_t>(std::nearbyint(src[i] * 32768.0 + d)));
  }
}

void ConvertTo8(const float* src, uint8_t* dst, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const auto v = std::clamp<int64_t>(static_cast<int64_t>(std::nearbyint(src[i] * 128.0)), -128, 127);
    dst[i] = static_cast<uint8_t>(v + 128);
  }
}

// ---- TSPAudioDevices ------------------------------------------------------------

TSPAudioDevices::TSPAudioDevices(TCustomSPDriver* driver) : TSPDevices(driver) {
  WaveFormat = MakePCMWaveFormat(2, 44100, 16);
  auto [count, locks] = ComputeBufferForLatency(400, 44100);
  LockCount = count;
  LatencyLocks = locks;
}

int32_t TSPAudioDevices::LatencyMs() const {
  return LocksToMs(LatencyLocks, LockLength, SampleRate(), WaveFormat.Channels);
}

// Rebuilds the fields that depend on the rate: 2 channels of 16 bits give a BlockAlign of 4, and
// at 44100 that makes 176400 bytes per second. It reads the rate from Context, so both setters
// below call it after the base class has done its part.
void TSPAudioDevices::UpdateFormatRate() {
  WaveFormat.SamplesPerSec = static_cast<uint32_t>(Context->SampleRate);
  WaveFormat.BlockAlign = static_cast<uint16_t>(WaveFormat.Channels * WaveFormat.BitsPerSample / 8);
  WaveFormat.AvgBytesPerSec = WaveFormat.BlockAlign * WaveFormat.SamplesPerSec;
}

void TSPAudioDevices::SetRateContext(TDSPRateContext* given) {
  TSPDevices::SetRateContext(given);
  UpdateFormatRate();
}

void TSPAudioDevices::SetSampleRate(int32_t rate, int32_t block) {
  TSPDevices::SetSampleRate(rate, block);
  UpdateFormatRate();
}

void TSPAudioDevices::FillDeviceInfo(TDeviceInfoTable& table) {
  TSPDevices::FillDeviceInfo(table);
  // The table gets the address of the format, so it follows later changes and is valid only while
  // this list exists. The three lock values are copies and stay as they are until the table is
  // filled again.
  table.Format = &WaveFormat;
  table.LockCount = static_cast<int32_t>(LockCount);
  table.LockLength = static_cast<int32_t>(LockLength);
  table.LatencyLocks = static_cast<int32_t>(LatencyLocks);
}

// ---- TDSoundDevices -------------------------------------------------------------

TDSoundDevices::TDSoundDevices(TCustomSPDriver* driver, bool output, TRtAudioApi api)
    : TSPAudioDevices(driver), IsOutput(output), Api(api) {
  // Input starts with 80 ms of latency in place of the 400 ms set by the base constructor.
  // LockCount needs no change, since it is the same for every latency up to 3000 ms.
  if (!output) LatencyLocks = ComputeBufferForLatency(80, 44100).second;
}

// Fills out with the devices that have channels in this list's direction. False means that the
// service could not be asked, with the reason in why; a service without fitting devices gives true
// and an empty list.
bool TDSoundDevices::ListSystemDevices(std::vector<TRtDeviceEntry>& out, std::string& why) {
  out.clear();
  if (!RtAudioApiCompiled(Api)) {
    why = "the sound service is not built into RtAudio";
    return false;
  }
  try {
    RtAudio audio(ToRtApi(Api));
    audio.showWarnings(false);
    const unsigned n = audio.getDeviceCount();
    for (unsigned i = 0; i < n; ++i) {
      RtAudio::DeviceInfo info = audio.getDeviceInfo(i);
      const unsigned ch = IsOutput ? info.outputChannels : info.inputChannels;
      if (!info.probed || ch == 0) continue;
      // The stored id is RtAudio's own index, not the position in out: if device 0 only plays and
      // device 1 records, the input list holds id 1 at position 0. The name is cut to 255 bytes,
      // but the version is hashed from the full name.
      out.push_back(TRtDeviceEntry{i, info.name.substr(0, 255), NameVersion(info.name), ch});
    }
  } catch (const std::exception& e) {
    why = e.what();
    return false;
  }
  return true;
}

void TDSoundDevices::Enumerate() {
  FreeDevices();
  std::string why;
  // A failed query and an empty result are kept apart: only the first sets EnumerationFailed,
  // which ProbeOutput later uses to choose its reason.
  EnumerationFailed = !ListSystemDevices(Present, why);
  if (EnumerationFailed) {
    if (IsOutput)
      ShowInfoMessage("Error creating the PulseAudio driver. Maybe PulseAudio is not running.");
    else
      ShowErrorMessage("Error creating the PulseAudio recording device.");
    return;
  }
  if (Present.empty()) {
    if (IsOutput)
      ShowInfoMessage(
          "PulseAudio shows no valid audio out devices for use\r\nby the PulseAudio driver.\r\n"
          "Either PulseAudio is not running or there is no sound card or onboard sound active in your "
          "system.");
    else
      ShowErrorMessage(
          "PulseAudio shows no devices for use by the audio input driver .\r\nThere may be a problem with the "
          "PulseAudio server or no sound card is enabled in the system's sound settings .");
    return;
  }
  int16_t index = 0;
  for (const auto& e : Present) {
    std::unique_ptr<TDSoundDevice> dev;
    if (IsOutput)
      dev = std::make_unique<TDSoundOutDevice>(this, &e);
    else
      dev = std::make_unique<TDSoundInDevice>(this, &e);
    // The index is the position in this list. The settings keys are numbered by position too, so
    // the order of Present decides which stored entry a device gets.
    dev->SetDeviceIndex(index++);
    Devices.push_back(std::move(dev));
  }
  DeviceCount = static_cast<int16_t>(Devices.size());
}

void TDSoundDevices::SetExclusive(bool on) {
  if (on == Exclusive) return;
  Exclusive = on;
  for (auto& d : Devices) static_cast<TDSoundDevice*>(d.get())->Exclusive = on;
}

// Loads the format, buffer and timer values, and with withDevices also the per-device choices and
// the exclusive flag. Unusable values are replaced, so a damaged entry cannot leave a zero lock
// length or an unknown sample width.
void TDSoundDevices::ReadBody(TIniFile& f, bool withDevices) {
  const std::string s = Section();
  // With nothing stored, only the first device becomes active.
  if (withDevices)
    for (size_t i = 0; i < Devices.size(); ++i)
      Devices[i]->Active = f.ReadBool(s, DevKey(static_cast<int>(i), "_ACTIVE"), i == 0);
  WaveFormat.FormatTag = static_cast<uint16_t>(f.ReadInteger(s, "_FORMAT TAG", 1));
  WaveFormat.Channels = static_cast<uint16_t>(std::clamp(f.ReadInteger(s, "_CHANNELS", 2), 1, 2));
  int rate = f.ReadInteger(s, "_SAMPLESPERSEC", 44100);
  // A rate out of range falls back to the default instead of the nearest limit: 500 becomes 44100,
  // not 1000.
  if (rate < 1000 || rate > 384000) rate = 44100;
  int bits = f.ReadInteger(s, "_BITSPERSAMPLE", 16);
  if (bits != 8 && bits != 16 && bits != 32) bits = 16;
  WaveFormat.BitsPerSample = static_cast<uint16_t>(bits);
  WaveFormat.BlockAlign = static_cast<uint16_t>(WaveFormat.Channels * bits / 8);
  WaveFormat.AvgBytesPerSec = WaveFormat.BlockAlign * static_cast<uint32_t>(rate);
  // Comes after channels and bits are set, because the setter recomputes BlockAlign and the byte
  // rate from them.
  SetSampleRate(rate, -1);
  // The default latency in locks depends on the rate, so it is computed only once the stored rate
  // is known.
  const auto defaults = ComputeBufferForLatency(IsOutput ? 400 : 80, rate);
  SetLockLength(static_cast<uint32_t>(std::max(1, f.ReadInteger(s, IsOutput ? "BUFFERSIZE" : "BUFFERLENGTH", 6))));
  LockCount = static_cast<uint32_t>(std::max(1, f.ReadInteger(s, "BUFFERCOUNT", static_cast<int>(defaults.first))));
  LatencyLocks =
      static_cast<uint32_t>(std::max(1, f.ReadInteger(s, "LATENCYBUFFERS", static_cast<int>(defaults.second))));
  if (withDevices) SetExclusive(f.ReadBool(s, "EXCLUSIVE", false));
  // Crossed on purpose: stored files rely on this assignment.
  TimerResolution = f.ReadInteger(s, "TIMER_INTERVAL", 3);
  TimerPeriod = f.ReadInteger(s, "TIMER_RESOLUTION", 3);
}

void TDSoundDevices::WriteBody(TIniFile& f, bool withDevices) {
  const std::string s = Section();
  if (withDevices) {
    // The count, names and versions written here are what SettingsMatch compares with the devices
    // found later.
    f.WriteInteger(s, "DEVICECOUNT", static_cast<int>(Devices.size()));
    for (size_t i = 0; i < Devices.size(); ++i) {
      f.WriteString(s, DevKey(static_cast<int>(i), "_NAME"), Devices[i]->GetName());
      f.WriteBool(s, DevKey(static_cast<int>(i), "_ACTIVE"), Devices[i]->Active);
      f.WriteInteger(s, DevKey(static_cast<int>(i), "_DRIVER_VER"), static_cast<int>(Devices[i]->GetDriverVersion()));
    }
  }
  f.WriteInteger(s, "_FORMAT TAG", WaveFormat.FormatTag);
  f.WriteInteger(s, "_CHANNELS", WaveFormat.Channels);
  f.WriteInteger(s, "_SAMPLESPERSEC", static_cast<int>(WaveFormat.SamplesPerSec));
  f.WriteInteger(s, "_BITSPERSAMPLE", WaveFormat.BitsPerSample);
  // The minimum is applied to the list itself, not only to the stored value: an output list with
  // LockLength 1 writes 3 and goes on with 3. ReadBody accepts anything from 1 up.
  LockLength = std::max<uint32_t>(LockLength, IsOutput ? 3 : 2);
  f.WriteInteger(s, IsOutput ? "BUFFERSIZE" : "BUFFERLENGTH", static_cast<int>(LockLength));
  LockCount = std::max<uint32_t>(LockCount, IsOutput ? 4 : 2);
  f.WriteInteger(s, "BUFFERCOUNT", static_cast<int>(LockCount));
  f.WriteInteger(s, "LATENCYBUFFERS", static_cast<int>(LatencyLocks));
  if (withDevices) f.WriteBool(s, "EXCLUSIVE", Exclusive);
  // Crossed in the same way as in ReadBody, so each field gets its own value back.
  f.WriteInteger(s, "TIMER_INTERVAL", TimerResolution);
  f.WriteInteger(s, "TIMER_RESOLUTION", TimerPeriod);
}

void TDSoundDevices::ReadSettings() {
  TIniFile f(SoundEngineSettingsFileName());
  ReadBody(f, true);
}

void TDSoundDevices::WriteSettings() {
  if (!SoundEngineSystemFolderExists()) return;
  std::error_code ec;
  // The error_code overload reports a failure without throwing.
  std::filesystem::create_directories(SoundEngineSystemFolder() + "Config", ec);
  TIniFile f(SoundEngineSettingsFileName());
  WriteBody(f, true);
  f.UpdateFile();
}

// Compares position by position, so the same devices in another order count as a mismatch. With
// nothing stored the count reads as 0, which matches only an empty list.
bool TDSoundDevices::SettingsMatch() {
  TIniFile f(SoundEngineSettingsFileName());
  const std::string s = Section();
  if (f.ReadInteger(s, "DEVICECOUNT", 0) != static_cast<int>(Devices.size())) return false;
  for (size_t i = 0; i < Devices.size(); ++i) {
    if (f.ReadString(s, DevKey(static_cast<int>(i), "_NAME"), "") != Devices[i]->GetName()) return false;
    if (f.ReadInteger(s, DevKey(static_cast<int>(i), "_DRIVER_VER"), 0) !=
        static_cast<int>(Devices[i]->GetDriverVersion()))
      return false;
  }
  return true;
}

bool TDSoundOutDevices::IsRateSupported(int32_t rate) {
  // Ask the default device for its rates; fall back to the classic range.
  for (const auto& e : Present) {
    try {
      RtAudio audio(ToRtApi(Api));
      audio.showWarnings(false);
      const auto info = audio.getDeviceInfo(e.Id);
      if (info.probed && !info.sampleRates.empty()) {
        // Only the ends of the list are compared: a device that names 44100 and 96000 also accepts
        // 50000.
        const auto [lo, hi] = std::minmax_element(info.sampleRates.begin(), info.sampleRates.end());
        if (rate >= static_cast<int32_t>(*lo) && rate <= static_cast<int32_t>(*hi)) return true;
      }
    } catch (const std::exception&) {
    }
    // Ends the loop after the first entry of Present. If that device cannot be queried or does not
    // cover the rate, the base class decides.
    break;
  }
  return TSPAudioDevices::IsRateSupported(rate);
}

void TDefaultOutDevices::Enumerate() {
  FreeDevices();
  if (!RtAudioApiCompiled(Api)) {
    EnumerationFailed = true;
    ShowInfoMessage("Error creating the ALSA driver: this build has no ALSA support.");
    return;
  }
  // The null entry stands for the service's default device, which OpenStream looks up when the
  // stream is opened, so nothing is enumerated here.
  auto dev = std::make_unique<TDSoundOutDevice>(this, nullptr);
  dev->SetDeviceIndex(0);
  dev->Active = true;
  Devices.push_back(std::move(dev));
  DeviceCount = 1;
}

void TDefaultInDevices::Enumerate() {
  FreeDevices();
  WaveFormat = MakePCMWaveFormat(2, 22050, 16);
  // Recording through the default device starts at 22050 Hz; ReadSettings falls back to the same
  // rate.
  SetSampleRate(22050, -1);
  if (!RtAudioApiCompiled(Api)) {
    EnumerationFailed = true;
    ShowErrorMessage("Error creating the ALSA recording device: this build has no ALSA support.");
    return;
  }
  auto dev = std::make_unique<TDSoundInDevice>(this, nullptr);
  dev->SetDeviceIndex(0);
  Devices.push_back(std::move(dev));
  DeviceCount = 1;
}

void TDefaultOutDevices::ReadSettings() {
  TIniFile f(SoundEngineSettingsFileName());
  ReadBody(f, false);
  // The device choice is not stored for this list, so its device is switched on after each read.
  for (auto& d : Devices) d->Active = true;
}

void TDefaultOutDevices::WriteSettings() {
  if (!SoundEngineSettingsFileExists()) return;
  TIniFile f(SoundEngineSettingsFileName());
  WriteBody(f, false);
  f.UpdateFile();
}

void TDefaultInDevices::ReadSettings() {
  // Without a settings file the values set at construction and in Enumerate stay, and the Active
  // flags are not touched.
  if (!SoundEngineSettingsFileExists()) return;
  TIniFile f(SoundEngineSettingsFileName());
  const std::string s = Section();
  for (auto& d : Devices) d->Active = true;
  SetLockLength(static_cast<uint32_t>(std::max(1, f.ReadInteger(s, "BUFFERLENGTH", 6))));
  // The fallbacks are fixed numbers, unlike in ReadBody, which derives them from the rate. With 6
  // samples per lock, 1000 locks are 6000 samples.
  LockCount = static_cast<uint32_t>(std::max(1, f.ReadInteger(s, "BUFFERCOUNT", 2000)));
  LatencyLocks = static_cast<uint32_t>(std::max(1, f.ReadInteger(s, "LATENCYBUFFERS", 1000)));
  WaveFormat.FormatTag = static_cast<uint16_t>(f.ReadInteger(s, "_FORMAT TAG", 1));
  WaveFormat.Channels = static_cast<uint16_t>(std::clamp(f.ReadInteger(s, "_CHANNELS", 2), 1, 2));
  int rate = f.ReadInteger(s, "_SAMPLESPERSEC", 22050);
  if (rate < 1000 || rate > 384000) rate = 22050;
  int bits = f.ReadInteger(s, "_BITSPERSAMPLE", 16);
  if (bits != 8 && bits != 16 && bits != 32) bits = 16;
  WaveFormat.BitsPerSample = static_cast<uint16_t>(bits);
  // Also brings BlockAlign and the byte rate up to date, which Process relies on to turn frames
  // into bytes.
  SetSampleRate(rate, -1);
  TimerResolution = f.ReadInteger(s, "TIMER_INTERVAL", 3);
  TimerPeriod = f.ReadInteger(s, "TIMER_RESOLUTION", 3);
}

void TDefaultInDevices::WriteSettings() {
  if (!SoundEngineSettingsFileExists()) return;
  TIniFile f(SoundEngineSettingsFileName());
  WriteBody(f, false);
  f.UpdateFile();
}

// ---- devices ---------------------------------------------------------------------

TDSoundDevice::TDSoundDevice(TSPDevices* owner, const TRtDeviceEntry* entry) : TAudioDevice(owner) {
  // The entry is copied, so the list can refill Present while the device keeps its own data.
  // Without an entry HasEntry is not set here, and OpenStream takes the default device.
  if (entry) {
    HasEntry = true;
    Entry = *entry;
  }
}

TDSoundDevice::~TDSoundDevice() { TDSoundDevice::Stop(); }

TSPDirectSoundDriver* TDSoundDevice::SoundDriver() const {
  return static_cast<TSPDirectSoundDriver*>(OwnerList->Driver);
}

int TDSoundDevice::StreamCallback(void* out, void* in, unsigned int frames, double, unsigned int, void* self) {
  ZARVO_REALTIME_SCOPE();
  // ALSA's and PulseAudio's stream threads start at normal priority.
  RaiseDeviceThreadPriority();
  MapThreadStack();
  auto* dev = static_cast<TDSoundDevice*>(self);
  // The acquire load pairs with the release store in OpenStream: a callback that sees Playing set
  // also sees the buffers that PrepareBuffers made.
  if (!dev->Playing.load(std::memory_order_acquire)) {
    // Stop clears Playing before the stream ends: silence the buffer's own size.
    if (out) std::memset(out, 0, static_cast<size_t>(frames) * dev->OutputFrameBytes_);
    return 0;
  }
  dev->Process(out, in, frames);
  return 0;
}

// Opens and starts the stream for this device. Any exception on the way ends in the one handler
// below, which clears Playing, drops the RtAudio object and returns its text in why. Started is
// left to the caller.
bool TDSoundDevice::OpenStream(std::string& why) {
  TDSoundDevices* list = SoundList();
  const bool output = list->IsOutput;
  try {
    Audio_ = std::make_unique<RtAudio>(ToRtApi(list->Api));
    Audio_->showWarnings(false);
    RtAudio::StreamParameters params;
    if (HasEntry) {
      params.deviceId = Entry.Id;
    } else {
      if (Audio_->getDeviceCount() == 0) throw std::runtime_error("no sound device is present");
      params.deviceId = output ? Audio_->getDefaultOutputDevice() : Audio_->getDefaultInputDevice();
    }
    // Output is opened in stereo whatever the stored channel count is, because Process writes
    // pairs. Input uses the stored count, which BlockAlign also reflects.
    params.nChannels = output ? 2 : list->WaveFormat.Channels;
    RtAudioFormat fmt = RTAUDIO_SINT16;
    uint32_t sampleBytes = 2;
    if (list->WaveFormat.BitsPerSample == 8) {
      fmt = RTAUDIO_SINT8;
      sampleBytes = 1;
    }
    if (list->WaveFormat.BitsPerSample == 32) {
      fmt = RTAUDIO_FLOAT32;
      sampleBytes = 4;
    }
    // Set before the stream's thread exists; the callback only reads it.
    OutputFrameBytes_ = output ? params.nChannels * sampleBytes : 0;
    // The latency setting chooses the device's buffer: N locks of L samples.
    const int64_t latencySamples = static_cast<int64_t>(list->LatencyLocks) * list->LockLength;
    // Half for the two channels and half again for the two buffers requested below: 1000 locks of
    // 6 samples are 6000 samples, so 1500 frames are asked for. The limits keep extreme settings
    // within 32 to 65536 frames.
    unsigned int frames = static_cast<unsigned int>(std::clamp<int64_t>(latencySamples / 4, 32, 65536));
    RtAudio::StreamOptions options;
    options.numberOfBuffers = 2;
    options.streamName = "zarvo";
    // With this flag RtAudio opens ALSA's "default" device instead of the hardware device behind
    // deviceId.
    if (!HasEntry && list->Api == TRtAudioApi::Alsa) options.flags |= RTAUDIO_ALSA_USE_DEFAULT;
    Audio_->openStream(output ? &params : nullptr, output ? nullptr : &params, fmt,
                       static_cast<unsigned>(list->SampleRate()), &frames, &TDSoundDevice::StreamCallback, this,
                       &options, &RtErrorCallback);
    // openStream may have changed frames to the size the device grants, so the buffers are sized
    // after it. They must exist before startStream, since callbacks can begin at once.
    PrepareBuffers(frames);
    // Set before the stream starts, so that the first callback already does real work instead of
    // returning silence.
    Playing.store(true, std::memory_order_release);
    Audio_->startStream();
  } catch (const std::exception& e) {
    why = e.what();
    Playing.store(false);
    Audio_.reset();
    return false;
  }
  Lost.store(false);
  return true;
}

void TDSoundDevice::Stop() {
  // Cleared first, so callbacks that begin while the stream is being closed return without calling
  // Process.
  Playing.store(false, std::memory_order_release);
  if (Audio_) {
    try {
      // Aborting drops the output still queued, where a normal stop would play it out first. An
      // exception from either call is swallowed so that the RtAudio object is released anyway. A
      // second Stop finds no object and does nothing more.
      if (Audio_->isStreamRunning()) Audio_->abortStream();
      if (Audio_->isStreamOpen()) Audio_->closeStream();
    } catch (const std::exception&) {
    }
    Audio_.reset();
  }
  Started = false;
}

void TDSoundDevice::CheckLost() {
  if (!Started || !Audio_) return;
  // Stays false if the query throws, so a stream that cannot answer counts as lost. Stop then
  // clears Started, which keeps the same loss from being reported twice.
  bool running = false;
  try {
    running = Audio_->isStreamRunning();
  } catch (const std::exception&) {
  }
  if (running) return;
  const std::string name = GetName();
  Stop();
  ShowErrorMessage("The audio device \"" + name + "\" stopped working and was closed.");
}

void TDSoundOutDevice::PrepareBuffers(uint32_t frames) {
  TSPAudioDevices* list = AudioList();
  UpdateRateContext(*Context, list->SampleRate(), list->SampleRate() / 1000);
  BytesPerSample = std::max(1, list->WaveFormat.BitsPerSample / 8);
  // Values in one slice of about 1 ms, both channels together. The division drops the remainder:
  // 44100 gives 44 frames, or 88 values.
  const int32_t v = 2 * (list->SampleRate() / 1000);
  Slice_.assign(static_cast<size_t>(v), 0.0f);
  // Four bytes per value fit the widest format, 32-bit float.
  Converted_.assign(static_cast<size_t>(v) * 4, 0);
  // Counted in values, not bytes: one stereo block, one slice of surplus and 512 spare. A block of
  // 1500 frames at 44100 gives 3000 + 88 + 512 = 3600. If frames were larger than the size given
  // here, unread values could be overwritten.
  RingSamples_ = static_cast<int64_t>(frames) * 2 + v + 512;
  Ring_.assign(static_cast<size_t>(RingSamples_ * BytesPerSample), 0);
  RingWrite_ = RingRead_ = 0;
  Pending_ = 0;
  // The dither choices are copied when the stream opens, so a change in the engine reaches this
  // device at its next start. Without an engine both options are off.
  auto* engine = SoundEngine;
  Dither_.Dither = engine && engine->DitherData;
  Dither_.Quantize = engine && engine->QuantizeData;
  Dither_.Depth = engine ? engine->DitherScale : 1.0f;
}

void TDSoundOutDevice::Start() {
  // Starting a running device restarts it with the current settings. An inactive device is
  // therefore stopped and stays closed.
  if (Started) Stop();
  if (!Active) return;
  std::string why;
  Started = OpenStream(why);
  if (!Started) ShowErrorMessage("Could not open the audio output device \"" + GetName() + "\": " + why);
}

void TDSoundOutDevice::Process(void* out, void*, uint32_t frames) {
  ZARVO_REALTIME_SCOPE();
  const int32_t v = static_cast<int32_t>(Slice_.size());
  // A rate below 1000 gives an empty slice, and the render loop would never finish because
  // Pending_ would not shrink.
  if (v <= 0) return;
  TSPDirectSoundDriver* driver = SoundDriver();
  TSPOutputRequest request;
  request.Buffer = Slice_.data();
  request.ValuesPerSlice = v;
  request.SliceCount = 1;
  request.Format = driver->GetWaveFormat();
  // Pending_ counts the frames still owed and goes below zero when slices overshoot. With 44-frame
  // slices a block of 100 renders three, or 132 frames, and leaves -32; the next block of 100 then
  // owes 68, renders two and leaves -20.
  Pending_ += frames;
  // Render whole 1-ms slices until the block is covered; the surplus waits in the ring.
  request.PeriodSlices = PeriodSlicesFor(Pending_, v / 2);
  request.PeriodSlice = 0;
  while (Pending_ > 0) {
    // Cleared each time, so a request that writes nothing gives silence and not the previous slice
    // again.
    std::fill(Slice_.begin(), Slice_.end(), 0.0f);
    driver->RequestOutput(&request);
    ++request.PeriodSlice;
    // The tone replaces the slice only after the driver has rendered it, so the engine keeps
    // moving at its normal pace while the tone plays.
    const bool tone = TestTone.ToneOnOutput.load(std::memory_order_relaxed);
    if (tone)
      for (int32_t i = 0; i + 1 < v; i += 2)
        Slice_[static_cast<size_t>(i)] = Slice_[static_cast<size_t>(i) + 1] = TestTone.NextSample();
    if (BytesPerSample == 2)
      ConvertTo16(Slice_.data(), reinterpret_cast<int16_t*>(Converted_.data()), v, Dither_);
    else if (BytesPerSample == 1)
      ConvertTo8(Slice_.data(), Converted_.data(), v);
    else
      std::memcpy(Converted_.data(), Slice_.data(), static_cast<size_t>(v) * 4);
    // Copied value by value, because a slice can cross the end of the ring at any point.
    int64_t pos = RingWrite_;
    for (int32_t i = 0; i < v; ++i) {
      std::memcpy(Ring_.data() + pos * BytesPerSample, Converted_.data() + static_cast<size_t>(i) * BytesPerSample,
                  static_cast<size_t>(BytesPerSample));
      if (++pos >= RingSamples_) pos = 0;
    }
    RingWrite_ = pos;
    Pending_ -= v / 2;
  }
  uint8_t* dst = static_cast<uint8_t*>(out);
  // The loop above has made sure that at least this many values are waiting, so the read position
  // cannot pass the write position.
  const int64_t n = static_cast<int64_t>(frames) * 2;
  for (int64_t i = 0; i < n; ++i) {
    std::memcpy(dst + i * BytesPerSample, Ring_.data() + RingRead_ * BytesPerSample, static_cast<size_t>(BytesPerSample));
    if (++RingRead_ >= RingSamples_) RingRead_ = 0;
  }
}

void TDSoundInDevice::PrepareBuffers(uint32_t) {
  TSPAudioDevices* list = AudioList();
  const int32_t bps = std::max(1, list->WaveFormat.BitsPerSample / 8);
  // A lock is counted in single values, not frames: 6 values of 16 bits make 12 bytes.
  LockBytes_ = static_cast<size_t>(list->LockLength) * static_cast<size_t>(bps);
  Chunk_.assign(std::max<size_t>(LockBytes_, 1), 0);
  // A partly filled lock from an earlier stream is discarded, since its format may have been
  // different.
  ChunkFill_ = 0;
}

void TDSoundInDevice::Start() {
  Stop();
  if (!Active) return;
  std::string why;
  Started = OpenStream(why);
  if (!Started) ShowErrorMessage("Could not open the audio input device \"" + GetName() + "\": " + why);
}

void TDSoundInDevice::Process(void*, void* in, uint32_t frames) {
  ZARVO_REALTIME_SCOPE();
  // An empty lock would make take 0 below, and the loop would never end.
  if (!in || LockBytes_ == 0) return;
  TSPAudioDevices* list = AudioList();
  const auto* src = static_cast<const uint8_t*>(in);
  size_t bytes = static_cast<size_t>(frames) * list->WaveFormat.BlockAlign;
  // Every whole lock of captured bytes goes to the driver in the device's format.
  while (bytes > 0) {
    // Takes no more than the current lock still needs. With 12-byte locks, 32 captured bytes give
    // two full locks and leave 8 bytes in Chunk_ for the next callback.
    const size_t take = std::min(bytes, LockBytes_ - ChunkFill_);
    std::memcpy(Chunk_.data() + ChunkFill_, src, take);
    ChunkFill_ += take;
    src += take;
    bytes -= take;
    if (ChunkFill_ == LockBytes_) {
      TSPInputBlock block;
      // The block only points at Chunk_, which the next bytes overwrite, so a receiver that needs
      // the data after DeliverInput returns has to copy it.
      block.Data = Chunk_.data();
      block.ValueCount = static_cast<int32_t>(list->LockLength);
      block.ByteCount = static_cast<int32_t>(LockBytes_);
      block.Format = &list->WaveFormat;
      block.PortIndex = TableIndex.load(std::memory_order_relaxed);
      SoundDriver()->DeliverInput(&block);
      ChunkFill_ = 0;
    }
  }
}

// ---- drivers ---------------------------------------------------------------------

TSPDirectSoundDriver::TSPDirectSoundDriver(TSPSoundEngine* owner, TRtAudioApi api)
    : TSPAudioDriver(owner), Api(api) {
  WaveFormat = MakePCMWaveFormat(2, 44100, 16);
}

TSPDirectSoundDriver::~TSPDirectSoundDriver() { TSPDirectSoundDriver::Close(); }

void TSPDirectSoundDriver::SetRateContext(TDSPRateContext* given) {
  TSPAudioDriver::SetRateContext(given);
  WaveFormat.SamplesPerSec = static_cast<uint32_t>(Context->SampleRate);
  // Four bytes per frame, from the 16-bit stereo format set in the constructor: 44100 gives
  // 176400.
  WaveFormat.AvgBytesPerSec = 4 * WaveFormat.SamplesPerSec;
}

void TSPDirectSoundDriver::CreateDevices() {
  In = std::make_unique<TDSoundInDevices>(this, Api);
  In->Initialize();
  Out = std::make_unique<TDSoundOutDevices>(this, Api);
  Out->Initialize();
}

// Builds the lists that hold just the default device of each direction, in place of the enumerated
// ones.
void TSPDefaultSoundDriver::CreateDevices() {
  In = std::make_unique<TDefaultInDevices>(this, Api);
  In->Initialize();
  Out = std::make_unique<TDefaultOutDevices>(this, Api);
  Out->Initialize();
}

// Opening again first discards the old lists, so device pointers taken earlier are no longer
// valid. Opened becomes true even if a list found no devices; ProbeOutput tells that case apart.
void TSPDirectSoundDriver::Open() {
  if (Opened) Close();
  CreateDevices();
  Opened = true;
}

void TSPDirectSoundDriver::Close() {
  if (!Opened) return;
  In.reset();
  Out.reset();
  InputRunning = OutputRunning = false;
  Opened = false;
}

void TSPDirectSoundDriver::ReadSettings() {
  if (In) In->ReadSettings();
  if (Out) Out->ReadSettings();
}

void TSPDirectSoundDriver::WriteSettings() {
  if (In) In->WriteSettings();
  if (Out) Out->WriteSettings();
}

// A list that does not exist counts as matching, so a closed driver gives true.
bool TSPDirectSoundDriver::SettingsMatchDevices() {
  if (In && !In->SettingsMatch()) return false;
  return !Out || Out->SettingsMatch();
}

// The dialog comes from outside through the setter above; until one is set the answer is false.
bool TSPDirectSoundDriver::ShowSetupDialog() { return g_dsDialog ? g_dsDialog(*this) : false; }
bool TSPDefaultSoundDriver::ShowSetupDialog() { return g_defaultDialog ? g_defaultDialog(*this) : false; }

bool TSPDirectSoundDriver::HasActiveInput() { return In && In->ActiveCount() > 0; }
bool TSPDirectSoundDriver::HasActiveOutput() { return Out && Out->ActiveCount() > 0; }

void TSPDirectSoundDriver::StartInput() {
  if (InputActive && In) {
    In->OpenAll();
    InputRunning = In->OpenedAll;
  } else {
    InputRunning = false;
  }
}

void TSPDirectSoundDriver::StopInput() {
  if (!InputRunning) return;
  if (In) In->CloseAll();
  InputRunning = false;
}

void TSPDirectSoundDriver::StartOutput() {
  if (OutputActive && Out) {
    Out->OpenAll();
    OutputRunning = Out->OpenedAll;
  } else {
    OutputRunning = false;
  }
}

void TSPDirectSoundDriver::StopOutput() {
  if (!OutputRunning) return;
  if (Out) Out->CloseAll();
  OutputRunning = false;
}

void TSPDirectSoundDriver::AttachDevices() {
  FreeTableBuffers();
  if (In) In->FillDeviceInfo(InputTable);
  if (Out) Out->FillDeviceInfo(OutputTable);
  // Raised last, when both tables have been filled from the lists that exist.
  TablesValid = true;
}

// An unsupported rate returns false and leaves the current one in place. The new rate reaches the
// device when its stream is next opened.
bool TSPDirectSoundDriver::SetOutputSampleRate(int32_t rate) {
  if (!Out || !Out->IsRateSupported(rate)) return false;
  Out->SetSampleRate(rate, -1);
  return true;
}

bool TSPDirectSoundDriver::SetInputSampleRate(int32_t rate) {
  if (!In || !In->IsRateSupported(rate)) return false;
  In->SetSampleRate(rate, -1);
  return true;
}

bool TSPDirectSoundDriver::SetOutputLatency(int32_t ms) {
  if (!Out) return false;
  const auto [count, locks] = ComputeBufferForLatency(ms, Out->SampleRate());
  // Must be 6, the lock length with which ComputeBufferForLatency calculates; any other value
  // would make its lock count stand for a different time. A running stream keeps its buffers,
  // since OpenStream reads these fields only when opening.
  Out->LockLength = 6;
  Out->LockCount = count;
  Out->LatencyLocks = locks;
  return true;
}

bool TSPDirectSoundDriver::SetInputLatency(int32_t ms) {
  if (!In) return false;
  const auto [count, locks] = ComputeBufferForLatency(ms, In->SampleRate());
  In->LockLength = 6;
  In->LockCount = count;
  In->LatencyLocks = locks;
  return true;
}

// Tests the first active output device by really opening and starting its stream, then closing it.
// This replaces any stream the device already has, so it belongs before output is started. On
// failure deviceName and why describe the problem.
bool TSPDirectSoundDriver::ProbeOutput(std::string& deviceName, std::string& why) {
  if (!Out || Out->Devices.empty()) {
    deviceName = KindName();
    why = Out && Out->EnumerationFailed ? "the sound service is not available" : "no output device is present";
    return false;
  }
  for (auto& d : Out->Devices) {
    if (!d->Active) continue;
    auto* dev = static_cast<TDSoundDevice*>(d.get());
    deviceName = dev->GetName();
    if (!dev->OpenStream(why)) return false;
    dev->Stop();
    return true;
  }
  // With devices present but none active there is nothing to test; this counts as success and
  // leaves deviceName unchanged.
  return true;
}

// Reached through the post made by RtErrorCallback. The error does not say which stream failed, so
// the devices of both directions are checked; either list may be missing.
void TSPDirectSoundDriver::CheckLostDevices() {
  for (auto* list : {In.get(), Out.get()}) {
    if (!list) continue;
    for (auto& d : list->Devices) static_cast<TDSoundDevice*>(d.get())->CheckLost();
  }
}
