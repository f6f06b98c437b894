#pragma once
// A wave object in a private folder: its work files and clipboard live there.

#include <filesystem>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "audio/WaveFile.h"
#include "base/UiServices.h"

namespace wavetest {

class TWaveFixture {
 public:
  TWaveFixture() {
    std::filesystem::create_directories(Dir / "temp");
    SetWaveFileFolders({Dir / "", Dir / "temp/", Dir / "clipbfile.wav"});
    Saved_ = WaveEditOptions();
    WaveEditOptions() = TWaveEditOptions{};
  }
  ~TWaveFixture() { WaveEditOptions() = Saved_; }

  // A 16-bit file of the given samples, opened as a work copy.
  std::unique_ptr<TWaveFileObject> Open16(const std::vector<int16_t>& samples, int channels,
                                          const std::string& name = "in.wav", uint32_t rate = 44100) {
    audiotest::WriteBytes(Dir / name, audiotest::PcmWave16(samples, static_cast<uint16_t>(channels), rate));
    auto w = std::make_unique<TWaveFileObject>();
    EXPECT_TRUE(w->OpenFile(Dir / name));
    return w;
  }
  static std::vector<uint8_t> Work(const TWaveFileObject& w) { return audiotest::ReadBytes(w.WorkFileName); }
  static std::vector<int16_t> Samples16(const TWaveFileObject& w) {
    const auto b = Work(w);
    std::vector<int16_t> s(b.size() / 2);
    if (!s.empty()) std::memcpy(s.data(), b.data(), s.size() * 2);
    return s;
  }

  audiotest::TTempDir Dir;
  ScopedHeadlessUi Ui;

 private:
  TWaveEditOptions Saved_;
};

}  // namespace wavetest
