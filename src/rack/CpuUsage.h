#pragma once
// What the CPU usage window shows: each card's share of a millisecond taken
// by its last processing call, the share left free, the master's and the
// rack's sampler card's; and the window's settings file ("Config/CPUDlg.Set":
// the update period in ms, one little-endian 32-bit integer).
//
// Threads: GUI thread. A card's time is written by the audio thread at the
// end of each processing call and read here as one relaxed 64-bit load, so a
// value may be one call old; the card list changes only on the GUI thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TDSPPLuginX;
class TSynth;

constexpr int32_t kCpuPeriodMin = 200, kCpuPeriodMax = 32767;
constexpr size_t kCpuSettingsBytes = 4;

// Ticks of CpuTicks() per millisecond, measured against the steady clock
// since the program started (never sleeps; spins at most 2 ms on the first call).
double CpuTicksPerMs();
// The card's last processing time as a share of one millisecond (1 ms: 100).
double CardCpuShare(const TDSPPLuginX& card, double ticksPerMs);
// Fixed point with two decimals; a negative value keeps its sign ("-3.25").
std::string FormatCpuShare(double share);

struct TCpuUsageRow {
  std::string Number;  // i + 1
  std::string Plugin;  // id "-" caption
  std::string Class;   // the card's display name
  std::string Share;   // "12.34%"
};
struct TCpuUsage {
  std::vector<TCpuUsageRow> Rows;  // one per card of the list, master included
  double Free = 100.0;             // 100 less every listed card's share (may be negative)
  double Master = 0.0;
  double Sampler = 0.0;
  bool HasSampler = false;
  std::string FreeText() const;     // "CPU % Free = 12.34"
  std::string MasterText() const;   // "Master process = 1.23"
  std::string SamplerText() const;  // "Internal Sampler:- 0.50%"
};
TCpuUsage MeasureCpuUsage(const TSynth& synth, double ticksPerMs);

// Empty before the program's folders are known (nothing is read or written then).
std::string CpuSettingsPath();
// The stored period as written (the window limits it); false when the bytes
// are too few to hold it (the caller keeps its defaults).
bool DecodeCpuSettings(const uint8_t* data, size_t size, int32_t& period);
std::string EncodeCpuSettings(int32_t period);
// True when a period was read; a missing file is not an error, a short or
// unreadable one leaves period alone and says why in *error.
bool LoadCpuSettings(const std::string& path, int32_t& period, std::string* error = nullptr);
// Through the safe writer: false with the reason in *error, the old file intact.
bool SaveCpuSettings(const std::string& path, int32_t period, std::string* error = nullptr);
