#pragma once
// The rack's rate and diagnostics settings: the diagnostics record and its
// file "Config/envSynthDiags.env", the two wave-format records the rack
// publishes (16-bit PCM for its cards, float for its audio taps), and the
// sequence that takes a new sample rate, run over TSynthRateHost, which the
// rack implements.
//
// Threads: GUI thread. ApplySampleRate suspends the engine client and holds
// the audio lock while the rack rebuilds contexts, buffers and its ring.

#include <cstdint>
#include <string>

#include "engine/DSPBase.h"
#include "engine/SPDriver.h"

class TCPUGuard;
struct TCpuGuardOptions;

// The 12-byte diagnostics record as stored.
struct TSynthDiagSettings {
  uint8_t Byte0 = 0, Byte1 = 2, Byte2 = 1;  // kept and stored only
  uint8_t Pad3 = 0;
  int16_t MasterValue = 700;                // handed to the master card
  int16_t RackValue = 434;                  // kept by the rack
  int16_t CardOverloadLimit = 125;          // overloaded blocks a card tolerates before it stops
  uint8_t ConfigHostMessage = 0;            // nonzero: cards loaded from a configuration get kHostIdle
  uint8_t Pad11 = 0;
};
constexpr size_t kDiagRecordBytes = 12;
constexpr const char* kDiagSignature = "KVRMSPRS";
constexpr const char* kDiagFileName = "envSynthDiags.env";

// The defaults of every field but the padding.
void SetDefaultDiagSettings(TSynthDiagSettings& settings);
std::string EncodeDiagSettings(const TSynthDiagSettings& settings);  // the 12 bytes
// Reads the record behind the version text of a file body (the bytes after
// the signature). A body that ends early leaves the fields it does not reach
// as they were; false when it held no whole record.
bool DecodeDiagSettings(const std::string& body, TSynthDiagSettings& settings);
// "Config/envSynthDiags.env" in the system folder.
std::string DiagSettingsPath();
// Reads the file into settings. The defaults apply first: a missing file, a
// foreign signature (the file is deleted) or a short file keep them where the
// file has nothing. True when the file gave the whole record.
bool ReadDiagSettings(const std::string& path, TSynthDiagSettings& settings);
// Signature, "3.03" and the record, replacing the file; false when it cannot.
bool WriteDiagSettings(const std::string& path, const TSynthDiagSettings& settings);

// 16-bit PCM stereo at the rate (what every card points at).
TSPWaveFormat CardWaveFormat(int32_t rate);
// 32-bit float stereo at the rate (handed to the audio taps).
TSPWaveFormat TapWaveFormat(int32_t rate);

// The render road's output ring for a rate context: four stereo slices.
struct TRenderRing {
  bool Resampling = false;
  double ReadStep = 1.0;   // project frames per driver frame
  int32_t Length = 0;      // doubles: 8 x samples per ms
  int32_t Frames = 0;      // Length / 2
};
TRenderRing RenderRingFor(const TDSPRateContext& context, bool resampling, int32_t projectRate, int32_t driverRate);

// What the rate sequence asks of the rack. GUI thread; the sequence holds
// the audio lock around the calls marked so.
class TSynthRateHost {
 public:
  virtual ~TSynthRateHost() = default;
  virtual void SuspendEngineClient() = 0;
  virtual void ResumeEngineClient() = 0;
  // The engine's current output format; null when it has none.
  virtual const TSPWaveFormat* CurrentOutputFormat() = 0;
  // The project's rate; 0 without a sequencer or when the project sets none.
  virtual int32_t ProjectSampleRate() = 0;
  // The block length of the program options, in milliseconds (-1: one ms).
  virtual int32_t OptionsBlockMs() { return -1; }
  // The rack takes the context (its SetRateContext, which then calls
  // TSynthDiagnostics::RateContextChanged). Audio lock held.
  virtual void TakeRateContext(TDSPRateContext* context) = 0;
  // Every listed card and the default sampler card take CardFormat and the
  // rack's context (each suspended, its parameters applied, resumed). Audio lock held.
  virtual void PassRateToCards() = 0;
  // The output ring is made again, zero-filled, with its read and write
  // positions at 0. Audio lock held.
  virtual void ResetRenderRing(const TRenderRing& ring) = 0;
  // The click's step for the new rate (TRackClick::SetRackRate). Audio lock held.
  virtual void RackRateChanged(int32_t rate) = 0;
  // ConfigureCpuGuard with the rack's context.
  virtual void ConfigureCpuGuard() = 0;
  // ApplyDiagSettings: the master card takes the master value (none without a master).
  virtual void SetMasterDiagValue(int16_t value) { (void)value; }
};

class TSynthDiagnostics {
 public:
  TSynthDiagnostics();

  // The driver or project rate changed: false (and the error box) when the
  // engine has no output format; nothing changes then.
  bool ApplySampleRate(TSynthRateHost& host);
  // Resampling decided, the shared rate context recomputed and handed to the rack.
  void ApplyRate(TSynthRateHost& host);
  // Steps after the rack stored a new context: formats, cards, ring, click.
  void RateContextChanged(TSynthRateHost& host, const TDSPRateContext& context);
  // The master takes its value; the rack keeps RackValue.
  void ApplyDiagSettings(TSynthRateHost& host);
  bool Read(const std::string& path = DiagSettingsPath()) { return ReadDiagSettings(path, DiagSettings); }
  bool Write(const std::string& path = DiagSettingsPath()) const { return WriteDiagSettings(path, DiagSettings); }

  TSPWaveFormat CardFormat;
  TSPWaveFormat TapFormat;
  TSynthDiagSettings DiagSettings;
  TRenderRing Ring;
  bool Resampling = false;                  // the project rate differs from the driver's
  int32_t ProjectRate = 0, DriverRate = 0;  // as the last ApplyRate found them
};

// The guard's block length is the rack's whole milliseconds per block.
void ConfigureCpuGuard(TCPUGuard& guard, const TDSPRateContext& context, const TCpuGuardOptions& options);
