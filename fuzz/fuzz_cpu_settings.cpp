// The CPU usage window's settings file ("Config/CPUDlg.Set") as the window
// reads it when it opens; the period it would show (held to 200..32767) is
// written back, read again and written again: the two writes match.
#include <algorithm>

#include "FuzzSupport.h"
#include "rack/CpuUsage.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = FuzzPath("CPUDlg.Set");
  FuzzWriteFile(file, data, size);
  int32_t period = kCpuPeriodMin;
  std::string error;
  const bool read = LoadCpuSettings(file, period, &error);
  if (!read && size >= kCpuSettingsBytes) FuzzOwnOutputRefused("CPU settings", "a whole period was not read");
  if (read && !error.empty()) FuzzOwnOutputRefused("CPU settings", "an error with a period read");
  period = std::clamp(period, kCpuPeriodMin, kCpuPeriodMax);
  const std::string once = FuzzPath("once.set"), twice = FuzzPath("twice.set");
  if (!SaveCpuSettings(once, period)) FuzzOwnOutputRefused("CPU settings", "the first write failed");
  int32_t again = 0;
  if (!LoadCpuSettings(once, again) || again != period)
    FuzzOwnOutputRefused("CPU settings", "its own file gave another period");
  if (!SaveCpuSettings(twice, again)) FuzzOwnOutputRefused("CPU settings", "the second write failed");
  FuzzExpectSameBytes("CPU settings", FuzzReadFile(once), FuzzReadFile(twice));
  return 0;
}
