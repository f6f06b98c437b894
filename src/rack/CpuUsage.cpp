/*
 * Turns the tick counts left by the cards' processing calls into percentages of a millisecond and
 * builds the texts and rows the usage window shows. CpuTicksPerMs supplies the scale,
 * MeasureCpuUsage applies it to the cards of the rack, and FormatCpuShare prints the results. The
 * settings half stores one update period as four bytes.
 */
#include "rack/CpuUsage.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "base/DataFolderTree.h"
#include "base/SafeFileWrite.h"
#include "rack/Synth.h"

namespace {

using TClock = std::chrono::steady_clock;
constexpr int32_t kMasterCategory = 0;

struct TTickOrigin {
  int64_t Ticks;
  TClock::time_point Time;
};
// Taken at program start (static initialisation), so the first window finds
// a long measuring span already behind it.
const TTickOrigin& TickOrigin() {
  static const TTickOrigin origin{CpuTicks(), TClock::now()};
  return origin;
}
// Touching the origin here starts the measurement before main; the static inside TickOrigin makes
// later calls reuse the same pair.
[[maybe_unused]] const TTickOrigin& gOrigin = TickOrigin();

}  // namespace

double CpuTicksPerMs() {
  const TTickOrigin& o = TickOrigin();
  auto elapsed = [&] { return std::chrono::duration<double, std::milli>(TClock::now() - o.Time).count(); };
  // The wait keeps the divisor at 2 ms or more, so a very short span cannot distort the rate.
  double ms = elapsed();
  while (ms < 2.0) ms = elapsed();
  const double ticks = static_cast<double>(CpuTicks() - o.Ticks);
  // A tick counter that has not advanced gives a fixed positive rate, so callers can divide by it.
  return ticks > 0 ? ticks / ms : 1.0e6;
}

double CardCpuShare(const TDSPPLuginX& card, double ticksPerMs) {
  // The audio thread stores the time with a relaxed store of its own.
  const int64_t ticks =
      std::atomic_ref<int64_t>(const_cast<int64_t&>(card.ElapsedTicks)).load(std::memory_order_relaxed);
  if (ticksPerMs <= 0) return 0.0;
  // With 1000 ticks per ms, a call of 500 ticks gives 50; one of 2000 ticks gives 200, so a share
  // can exceed 100.
  return static_cast<double>(ticks) * (1.0 / ticksPerMs) * 100.0;
}

std::string FormatCpuShare(double share) {
  if (!std::isfinite(share)) share = 0.0;
  char b[48];
  std::snprintf(b, sizeof b, "%.2f", share);
  const std::string s = b;
  // A tiny negative such as -0.004 prints as "-0.00"; the sign is dropped only there.
  return s == "-0.00" ? "0.00" : s;
}

std::string TCpuUsage::FreeText() const { return "CPU % Free = " + FormatCpuShare(Free); }
std::string TCpuUsage::MasterText() const { return "Master process = " + FormatCpuShare(Master); }
std::string TCpuUsage::SamplerText() const {
  return "Internal Sampler:- " + (HasSampler ? FormatCpuShare(Sampler) + "%" : std::string("none"));
}

TCpuUsage MeasureCpuUsage(const TSynth& synth, double ticksPerMs) {
  TCpuUsage u;
  u.Rows.reserve(static_cast<size_t>(synth.CardCount()));
  for (int32_t i = 0; i < synth.CardCount(); ++i) {
    const TSynthCardSlot& slot = synth.SlotAt(i);
    const TDSPPLuginX* card = slot.Card();
    const double v = card ? CardCpuShare(*card, ticksPerMs) : 0.0;
    TCpuUsageRow row;
    row.Number = std::to_string(i + 1);
    row.Plugin = std::to_string(slot.Id) + "-" + slot.Caption;
    row.Class = card ? card->GetDisplayName() : std::string();
    row.Share = FormatCpuShare(v) + "%";
    u.Rows.push_back(std::move(row));
    if (card && card->GetCategory() == kMasterCategory) u.Master = v;
    // Empty slots subtract 0. The sampler measured below is not taken off Free.
    u.Free -= v;
  }
  if (const TDSPPLuginX* sampler = synth.SamplerSlot ? synth.SamplerSlot->Card() : nullptr) {
    u.HasSampler = true;
    u.Sampler = CardCpuShare(*sampler, ticksPerMs);
  }
  return u;
}

std::string CpuSettingsPath() {
  const std::string& folder = DataFolders().ConfigFolder;
  return folder.empty() ? std::string() : folder + "CPUDlg.Set";
}

bool DecodeCpuSettings(const uint8_t* data, size_t size, int32_t& period) {
  if (!data || size < kCpuSettingsBytes) return false;
  // Each byte is widened to unsigned before shifting, so a high top byte never shifts into a sign
  // bit. Bytes 44, 1, 0, 0 give 44 + 256 = 300.
  period = static_cast<int32_t>(static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                                static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24);
  return true;
}

std::string EncodeCpuSettings(int32_t period) {
  const auto v = static_cast<uint32_t>(period);
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF), static_cast<char>(v >> 16 & 0xFF),
                     static_cast<char>(v >> 24 & 0xFF)};
}

bool LoadCpuSettings(const std::string& path, int32_t& period, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // Only the first four bytes mean anything, however long the file.
  uint8_t bytes[kCpuSettingsBytes] = {};
  in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
  // A short read fails the stream, but gcount still tells how many bytes arrived, and that count
  // decides.
  const auto got = static_cast<size_t>(in.gcount());
  if (DecodeCpuSettings(bytes, got, period)) return true;
  if (error) *error = "\"" + path + "\" is " + std::to_string(got) + " bytes long, too short to hold the update period";
  return false;
}

bool SaveCpuSettings(const std::string& path, int32_t period, std::string* error) {
  return TryWriteFileSafely(path, EncodeCpuSettings(period), error);
}
