// The fuzz targets without libFuzzer, in the sanitizer test build: every seed
// and fixed finding once with every check (as libFuzzer's -runs=0 does), then a
// fixed set of mutations of them. The mutations are the same on every run, so
// the test run never fails at random; finding new inputs is scripts/fuzz's job.
//   zarvo-fuzz-replay TARGET [--mutations N] [PATH...]
// PATH is a file or a folder of inputs (read in name order); without any, the
// changes start from an empty input.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ReplayTargets.h"

namespace fs = std::filesystem;

namespace {

using TBytes = std::vector<uint8_t>;

bool ReadAll(const fs::path& p, TBytes& out) {
  std::ifstream f(p, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

struct TRandom {
  uint64_t State;
  uint64_t Next() {
    State ^= State << 13;
    State ^= State >> 7;
    State ^= State << 17;
    return State;
  }
  size_t Below(size_t n) { return n ? static_cast<size_t>(Next() % n) : 0; }
};

// One to four of the usual byte-level changes: the ones that reach length and
// count checks (boundary numbers, cuts, repeats) more than random noise does.
TBytes Mutate(const TBytes& seed, TRandom& r, size_t maxLen) {
  TBytes b = seed;
  static const uint32_t kInteresting[] = {0, 1, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF,
                                          0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 0x10000};
  const int ops = 1 + static_cast<int>(r.Below(4));
  for (int i = 0; i < ops; ++i) {
    switch (r.Below(6)) {
      case 0:  // flip a bit
        if (!b.empty()) b[r.Below(b.size())] ^= static_cast<uint8_t>(1u << r.Below(8));
        break;
      case 1:  // a boundary byte
        if (!b.empty()) b[r.Below(b.size())] = static_cast<uint8_t>(kInteresting[r.Below(5)]);
        break;
      case 2: {  // a boundary 16- or 32-bit number, little-endian
        const uint32_t v = kInteresting[r.Below(std::size(kInteresting))];
        const size_t width = r.Below(2) ? 4 : 2;
        if (b.size() >= width) {
          const size_t at = r.Below(b.size() - width + 1);
          for (size_t k = 0; k < width; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
        }
        break;
      }
      case 3:  // cut the tail
        if (!b.empty()) b.resize(r.Below(b.size()));
        break;
      case 4: {  // repeat a piece
        if (b.empty()) break;
        const size_t from = r.Below(b.size());
        const size_t len = 1 + r.Below(std::min<size_t>(b.size() - from, 64));
        const TBytes piece(b.begin() + from, b.begin() + from + len);
        b.insert(b.begin() + r.Below(b.size() + 1), piece.begin(), piece.end());
        break;
      }
      default: {  // random bytes somewhere
        const size_t len = 1 + r.Below(8);
        const size_t at = r.Below(b.size() + 1);
        for (size_t k = 0; k < len; ++k) b.insert(b.begin() + at, static_cast<uint8_t>(r.Next()));
        break;
      }
    }
  }
  if (b.size() > maxLen) b.resize(maxLen);
  return b;
}

int Usage() {
  std::fprintf(stderr, "usage: zarvo-fuzz-replay TARGET [--mutations N] [PATH...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const TReplayTarget* target = FindReplayTarget(argv[1]);
  if (!target) {
    std::fprintf(stderr, "zarvo-fuzz-replay: no target %s\n", argv[1]);
    return 2;
  }
  long mutations = 300;
  std::vector<fs::path> files;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--mutations") == 0 && i + 1 < argc) {
      mutations = std::max(0L, std::strtol(argv[++i], nullptr, 10));
      continue;
    }
    std::error_code ec;
    if (fs::is_directory(argv[i], ec)) {
      for (const auto& e : fs::directory_iterator(argv[i], ec))
        if (e.is_regular_file()) files.push_back(e.path());
    } else if (fs::is_regular_file(argv[i], ec)) {
      files.push_back(argv[i]);
    } else {
      std::fprintf(stderr, "zarvo-fuzz-replay: %s: no such file or folder\n", argv[i]);
      return 2;
    }
  }
  std::sort(files.begin(), files.end());
  if (target->Init) target->Init(&argc, &argv);

  std::vector<TBytes> seeds;
  for (const fs::path& p : files) {
    TBytes b;
    if (!ReadAll(p, b)) {
      std::fprintf(stderr, "zarvo-fuzz-replay: %s: cannot be read\n", p.c_str());
      return 2;
    }
    std::fprintf(stderr, "replay %s\n", p.filename().c_str());
    target->Run(b.data(), b.size());
    seeds.push_back(std::move(b));
  }
  if (seeds.empty()) seeds.emplace_back();
  // Changed inputs need not reproduce themselves byte for byte: only crashes,
  // leaks and sanitizer reports count for them, as in the smoke run.
  setenv("ZARVO_FUZZ_NO_ROUNDTRIP", "1", 1);
  TRandom r{0x9E3779B97F4A7C15ull};
  for (long i = 0; i < mutations; ++i) {
    const TBytes m = Mutate(seeds[i % static_cast<long>(seeds.size())], r, target->MaxLen);
    target->Run(m.data(), m.size());
  }
  std::printf("%s: %zu inputs and %ld changed ones, no finding\n", target->Name, files.size(), mutations);
  return 0;
}
