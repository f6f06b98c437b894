/*
 * Carries a new sample rate through the rack and converts the diagnostics settings to and from a
 * fixed 12-byte record. A rate change suspends the engine client, decides between project and
 * driver rate, recomputes the shared rate context and hands it to the host. The host stores the
 * context and calls back into RateContextChanged, which refreshes formats, cards and ring. That
 * callback relies on the rates and the resampling flag the first half has just set, so the two
 * halves must run in this order.
 */
#include "rack/SynthDiagnostics.h"

#include <algorithm>
#include <cstring>

#include "base/DataFolderTree.h"
#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "engine/InputPortBuffers.h"
#include "plugin/CPUGuard.h"

namespace {

// Suspends the client for the length of a scope, so early returns and exceptions resume it too.
// Copying is barred because a copy would resume it a second time.
class TSuspendedClient {
 public:
  explicit TSuspendedClient(TSynthRateHost& host) : Host_(host) { Host_.SuspendEngineClient(); }
  ~TSuspendedClient() { Host_.ResumeEngineClient(); }
  TSuspendedClient(const TSuspendedClient&) = delete;
  TSuspendedClient& operator=(const TSuspendedClient&) = delete;

 private:
  TSynthRateHost& Host_;
};

// Low byte first, whatever the machine's own order: 700 is stored as BC 02.
int16_t Get16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }
void Put16(uint8_t* p, int16_t v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}

}  // namespace

void SetDefaultDiagSettings(TSynthDiagSettings& s) {
  s.Byte0 = 0;
  s.Byte1 = 2;
  s.Byte2 = 1;
  s.MasterValue = 700;
  s.RackValue = 434;
  s.CardOverloadLimit = 125;
  s.ConfigHostMessage = 0;
}

std::string EncodeDiagSettings(const TSynthDiagSettings& s) {
  uint8_t b[kDiagRecordBytes] = {s.Byte0, s.Byte1, s.Byte2, s.Pad3};
  Put16(b + 4, s.MasterValue);
  Put16(b + 6, s.RackValue);
  Put16(b + 8, s.CardOverloadLimit);
  b[10] = s.ConfigHostMessage;
  b[11] = s.Pad11;
  return std::string(reinterpret_cast<const char*>(b), sizeof b);
}

bool DecodeDiagSettings(const std::string& body, TSynthDiagSettings& s) {
  constexpr size_t kVersionBytes = 4;
  // The present settings are encoded first and the stored bytes laid over them, which is how a
  // short body keeps the rest. A body of 10 bytes has 6 after the version: they replace the first
  // four bytes and MasterValue, and RackValue onward stays.
  std::string record = EncodeDiagSettings(s);
  const size_t have = body.size() > kVersionBytes ? std::min(body.size() - kVersionBytes, kDiagRecordBytes) : 0;
  if (have > 0) record.replace(0, have, body, kVersionBytes, have);
  const auto* b = reinterpret_cast<const uint8_t*>(record.data());
  s.Byte0 = b[0];
  s.Byte1 = b[1];
  s.Byte2 = b[2];
  s.Pad3 = b[3];
  s.MasterValue = Get16(b + 4);
  s.RackValue = Get16(b + 6);
  s.CardOverloadLimit = Get16(b + 8);
  s.ConfigHostMessage = b[10];
  s.Pad11 = b[11];
  return have == kDiagRecordBytes;
}

std::string DiagSettingsPath() { return DataFolders().ConfigFolder + kDiagFileName; }

bool ReadDiagSettings(const std::string& path, TSynthDiagSettings& settings) {
  SetDefaultDiagSettings(settings);
  std::string body;
  if (!ReadSettingsRecordFile(path, kDiagSignature, body)) return false;
  return DecodeDiagSettings(body, settings);
}

bool WriteDiagSettings(const std::string& path, const TSynthDiagSettings& settings) {
  return WriteSettingsRecordFile(path, kDiagSignature, std::string(kSettingsVersionText) + EncodeDiagSettings(settings));
}

TSPWaveFormat CardWaveFormat(int32_t rate) { return MakePCMWaveFormat(2, rate, 16); }
TSPWaveFormat TapWaveFormat(int32_t rate) { return MakePCMWaveFormat(2, rate, 32); }

TRenderRing RenderRingFor(const TDSPRateContext& context, bool resampling, int32_t projectRate, int32_t driverRate) {
  TRenderRing r;
  r.Resampling = resampling;
  // A 48000 project on a 44100 driver steps about 1.088 project frames per driver frame.
  r.ReadStep = resampling && driverRate > 0 ? static_cast<double>(projectRate) / driverRate : 1.0;
  // At 44 samples per ms this is 352 doubles, or 176 stereo frames: four slices of 44.
  r.Length = 8 * context.SamplesPerMs;
  r.Frames = r.Length / 2;
  return r;
}

void ConfigureCpuGuard(TCPUGuard& guard, const TDSPRateContext& context, const TCpuGuardOptions& options) {
  // A block of 220 samples at 44 per ms is 5 ms. A context without a rate counts as 1 ms, which
  // also avoids dividing by zero.
  guard.Configure(options, context.SamplesPerMs > 0 ? context.BlockSize / context.SamplesPerMs : 1);
}

// ---- TSynthDiagnostics -------------------------------------------------------------

TSynthDiagnostics::TSynthDiagnostics() : CardFormat(CardWaveFormat(44100)), TapFormat(TapWaveFormat(44100)) {}

bool TSynthDiagnostics::ApplySampleRate(TSynthRateHost& host) {
  // Declared before the lock, so it is destroyed after it: the client resumes only once the audio
  // lock is free.
  TSuspendedClient suspended(host);
  TAudioLockGuard lock;
  if (!host.CurrentOutputFormat()) {
    ShowErrorMessage("Error adjusting samplerate , the format was nil \r\nYou may need to restart the program ...");
    return false;
  }
  ApplyRate(host);
  return true;
}

void TSynthDiagnostics::ApplyRate(TSynthRateHost& host) {
  const TSPWaveFormat* format = host.CurrentOutputFormat();
  DriverRate = format ? static_cast<int32_t>(format->SamplesPerSec) : 0;
  ProjectRate = host.ProjectSampleRate();
  // A project rate of 0 means the project sets none, and the driver's rate is then used without
  // resampling.
  Resampling = ProjectRate != 0 && DriverRate != ProjectRate;
  SetGlobalSampleRate(Resampling ? ProjectRate : DriverRate, host.OptionsBlockMs());
  {
    // ApplySampleRate already holds this lock, so the guard nests here; a direct call to ApplyRate
    // needs it.
    TAudioLockGuard lock;
    host.TakeRateContext(AudioRateContext);
  }
  host.ConfigureCpuGuard();
}

void TSynthDiagnostics::RateContextChanged(TSynthRateHost& host, const TDSPRateContext& context) {
  TAudioLockGuard lock;
  // The formats must be set before PassRateToCards, since the cards take CardFormat there.
  CardFormat = CardWaveFormat(context.SampleRate);
  TapFormat = TapWaveFormat(context.SampleRate);
  host.PassRateToCards();
  Ring = RenderRingFor(context, Resampling, ProjectRate, DriverRate);
  host.ResetRenderRing(Ring);
  host.RackRateChanged(context.SampleRate);
}

void TSynthDiagnostics::ApplyDiagSettings(TSynthRateHost& host) {
  TSuspendedClient suspended(host);
  host.SetMasterDiagValue(DiagSettings.MasterValue);
}
