#pragma once
// The wave effect tests' setting: a private program folder (so the presets
// folder and the global settings file are the test's own) and float waves
// made in code.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/WaveFile.h"
#include "audio/WaveFileTestSupport.h"
#include "base/DataFolderTree.h"
#include "base/GlobalSettings.h"

namespace wavefxtest {

// Environment variables set for a scope and put back after.
class TScopedEnv {
 public:
  void Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    Saved_.push_back({name, old != nullptr, old ? old : ""});
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~TScopedEnv() {
    for (auto it = Saved_.rbegin(); it != Saved_.rend(); ++it) {
      if (it->Had) setenv(it->Name.c_str(), it->Value.c_str(), 1);
      else unsetenv(it->Name.c_str());
    }
  }

 private:
  struct TSaved {
    std::string Name;
    bool Had;
    std::string Value;
  };
  std::vector<TSaved> Saved_;
};

// A program folder of its own with an open global settings file.
class TFxHome {
 public:
  TFxHome() {
    Env.Set("ZARVO_HOME", (Waves.Dir.Path() + "/home/").c_str());
    DoneDataFolderTreeUnit();
    InitPaths();
    OpenGlobalIni(Waves.Dir / "Zarvo_L.ini");
  }
  ~TFxHome() {
    CloseGlobalIni();
    DoneDataFolderTreeUnit();
  }
  std::string PresetFolder() const { return DataFolders().PresetsFolder + "/OndrixFX/"; }

  wavetest::TWaveFixture Waves;
  TScopedEnv Env;
};

// A WAVE file of float samples, opened.
inline std::unique_ptr<TWaveFileObject> OpenFloatWave(wavetest::TWaveFixture& fx, const std::vector<float>& s,
                                                      int channels, uint32_t rate = 44100,
                                                      const std::string& name = "fx.wav") {
  std::vector<uint8_t> chunks, data(s.size() * 4);
  if (!s.empty()) std::memcpy(data.data(), s.data(), data.size());
  audiotest::PutChunk(chunks, "fmt ", audiotest::FmtBody(3, static_cast<uint16_t>(channels), rate, 32));
  audiotest::PutChunk(chunks, "data", data);
  audiotest::WriteBytes(fx.Dir / name, audiotest::Riff(chunks));
  auto w = std::make_unique<TWaveFileObject>();
  EXPECT_TRUE(w->OpenFile(fx.Dir / name));
  return w;
}

inline std::vector<float> WaveFloats(const TWaveFileObject& w) {
  const auto b = wavetest::TWaveFixture::Work(w);
  std::vector<float> f(b.size() / 4);
  if (!f.empty()) std::memcpy(f.data(), b.data(), f.size() * 4);
  return f;
}

}  // namespace wavefxtest
