#pragma once
// Shared pieces of the audio tests: a private temporary folder, WAVE bytes made
// in code, and the command-line audio tools that make real-world fixtures.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace audiotest {

class TTempDir {
 public:
  TTempDir() {
    char pattern[] = "/tmp/zarvo-audio-XXXXXX";
    Root_ = mkdtemp(pattern);
  }
  ~TTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(Root_, ec);
  }
  std::string operator/(const std::string& name) const { return Root_ + "/" + name; }
  const std::string& Path() const { return Root_; }

 private:
  std::string Root_;
};

inline void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void PutId(std::vector<uint8_t>& b, const char* id) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(id[i]));
}

// A chunk with its size field; odd bodies get their pad byte unless told not to.
inline void PutChunk(std::vector<uint8_t>& b, const char* id, const std::vector<uint8_t>& body, bool pad = true,
                     int64_t sizeOverride = -1) {
  PutId(b, id);
  Put32(b, static_cast<uint32_t>(sizeOverride >= 0 ? sizeOverride : static_cast<int64_t>(body.size())));
  b.insert(b.end(), body.begin(), body.end());
  if (pad && (body.size() & 1)) b.push_back(0);
}

inline std::vector<uint8_t> FmtBody(uint16_t tag, uint16_t ch, uint32_t rate, uint16_t bits) {
  std::vector<uint8_t> f;
  const uint16_t align = static_cast<uint16_t>(ch * bits / 8);
  Put16(f, tag);
  Put16(f, ch);
  Put32(f, rate);
  Put32(f, align * rate);
  Put16(f, align);
  Put16(f, bits);
  return f;
}

// RIFF WAVE from chunks (the RIFF size is patched).
inline std::vector<uint8_t> Riff(const std::vector<uint8_t>& chunks) {
  std::vector<uint8_t> b;
  PutId(b, "RIFF");
  Put32(b, static_cast<uint32_t>(chunks.size() + 4));
  PutId(b, "WAVE");
  b.insert(b.end(), chunks.begin(), chunks.end());
  return b;
}

inline std::vector<int16_t> Sine16(int frames, int channels, double freq, double rate, double amp = 0.5) {
  std::vector<int16_t> s(static_cast<size_t>(frames * channels));
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      s[static_cast<size_t>(i * channels + c)] =
          static_cast<int16_t>(std::lround(amp * 32767 * std::sin(2 * M_PI * freq * i / rate + c * 0.3)));
  return s;
}

inline std::vector<uint8_t> PcmWave16(const std::vector<int16_t>& samples, uint16_t ch, uint32_t rate) {
  std::vector<uint8_t> chunks;
  PutChunk(chunks, "fmt ", FmtBody(1, ch, rate, 16));
  std::vector<uint8_t> data(samples.size() * 2);
  std::memcpy(data.data(), samples.data(), data.size());
  PutChunk(chunks, "data", data);
  return Riff(chunks);
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& b) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Runs a shell command; its standard output.
inline std::string Shell(const std::string& cmd, int* status = nullptr) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int st = pclose(p);
  if (status) *status = st;
  return out;
}

// A suite whose fixtures the command-line tools make once per run, in a
// folder of its own (one per Suite).
template <typename Suite>
class TToolFixtures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Dir = new TTempDir; }
  static void TearDownTestSuite() {
    delete Dir;
    Dir = nullptr;
  }
  // Runs `command` in the folder unless `name` is there already; the file's path.
  static std::string Make(const std::string& name, const std::string& command) {
    const std::string path = *Dir / name;
    if (!std::filesystem::exists(path)) {
      int st = 0;
      Shell("cd '" + Dir->Path() + "' && " + command + " 2>&1", &st);
      EXPECT_EQ(st, 0) << command;
    }
    return path;
  }
  static inline TTempDir* Dir = nullptr;
};

// The fixture tools come with scripts/setup; a missing one fails the test clearly.
inline bool HaveTool(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}
#define REQUIRE_TOOL(tool) \
  ASSERT_TRUE(audiotest::HaveTool(tool)) << "the audio tool '" << tool << "' is missing: run scripts/setup"

// Frequency from interpolated rising zero crossings of one channel; a crossing
// counts only after the signal went below -threshold (codec noise near zero
// makes no extra crossings).
inline double ZeroCrossFrequency(const std::vector<float>& s, int channels, int channel, double rate, size_t skip = 0,
                                 float threshold = 0.1f) {
  double first = -1, last = -1;
  int count = 0;
  bool armed = false;
  const size_t frames = s.size() / static_cast<size_t>(channels);
  for (size_t i = skip; i + 1 < frames; ++i) {
    const float a = s[i * channels + channel], b = s[(i + 1) * channels + channel];
    if (a < -threshold) armed = true;
    if (armed && a < 0 && b >= 0) {
      armed = false;
      const double t = static_cast<double>(i) + a / (a - b);
      if (first < 0) first = t;
      else ++count;
      last = t;
    }
  }
  return count > 0 ? count / ((last - first) / rate) : 0;
}

inline double RmsDb(const std::vector<float>& s) {
  double acc = 0;
  for (float v : s) acc += static_cast<double>(v) * v;
  return 10 * std::log10(acc / static_cast<double>(s.size()) + 1e-30);
}

}  // namespace audiotest
