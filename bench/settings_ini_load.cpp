// Settings files of many sections: a file of 50,000 sections of four keys each
// read from disk, then every key looked up once; and the same file saved.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/IniFile.h"

namespace fs = std::filesystem;

namespace {

// ZARVO_BENCH_SECTIONS sets a smaller count, to time the slow path of an older build.
int Sections() {
  const char* v = std::getenv("ZARVO_BENCH_SECTIONS");
  return v && std::atoi(v) > 0 ? std::atoi(v) : 50000;
}

struct TIniFixture {
  fs::path Folder, File;
  TIniFixture() {
    Folder = fs::temp_directory_path() / ("zarvo-bench-ini-" + std::to_string(::getpid()));
    fs::create_directories(Folder);
    File = Folder / "many.ini";
    std::ofstream out(File, std::ios::binary);
    for (int s = 0; s < Sections(); ++s) {
      out << "[Section" << s << "]\n";
      for (int k = 0; k < 4; ++k) out << "Key" << k << "=" << s * 4 + k << "\n";
      out << "\n";
    }
  }
  ~TIniFixture() {
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }
};

const TIniFixture& Fixture() {
  static const TIniFixture f;
  return f;
}

void BM_IniLoadManySections(benchmark::State& state) {
  const std::string file = Fixture().File.string();
  for (auto _ : state) {
    TIniFile ini(file);
    benchmark::DoNotOptimize(ini.SectionExists("Section0"));
  }
  state.counters["sections"] = Sections();
}
BENCHMARK(BM_IniLoadManySections)->Unit(benchmark::kMillisecond);

void BM_IniReadEveryKey(benchmark::State& state) {
  const TIniFile ini(Fixture().File.string());
  const int n = Sections();
  for (auto _ : state) {
    int64_t sum = 0;
    for (int s = 0; s < n; ++s) {
      const std::string section = "SECTION" + std::to_string(s);  // names compare without case
      for (int k = 0; k < 4; ++k) sum += ini.ReadInteger(section, "key" + std::to_string(k), 0);
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_IniReadEveryKey)->Unit(benchmark::kMillisecond);

void BM_IniSaveToText(benchmark::State& state) {
  const TIniFile ini(Fixture().File.string());
  for (auto _ : state) benchmark::DoNotOptimize(ini.SaveToText());
}
BENCHMARK(BM_IniSaveToText)->Unit(benchmark::kMillisecond);

}  // namespace
