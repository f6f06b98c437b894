#pragma once
// The wave editor's effect host: one effect card outside the rack (a built-in
// effect or a VST effect plug-in), prepared the way the rack prepares a new
// card, run over the wave's playback for preview and over the selection by
// the offline effect pass, with its program number and program remembered
// per effect in the presets folder ("OndrixFX/idx.ini" and "<title>.fxp").
//
// Threads: GUI thread, except Preview (audio thread, audio lock held). A new
// card is made, opened and given its remembered program outside the audio
// lock and swapped in under it; the program to remember is copied under the
// lock and written after it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/WaveEffectLink.h"
#include "engine/DSPBase.h"

class TDSPPLuginX;

class TWaveEffectHost : public IWaveEffectHost {
 public:
  TWaveEffectHost();
  ~TWaveEffectHost() override;
  TWaveEffectHost(const TWaveEffectHost&) = delete;
  TWaveEffectHost& operator=(const TWaveEffectHost&) = delete;

  bool Load(const std::string& name) override;
  bool HasCard() const override { return Card_ != nullptr; }
  bool BuiltIn() const override { return BuiltIn_; }
  bool HasEditor() const override;
  void ShowEditor() override;
  std::string CardName() const override;
  void Preview(float* stereo, int32_t frames) override;
  void SaveRememberedProgram() override;
  void IdleTick() override;
  // Nothing when the rate is the host's; else the card gets it (block size kept at 1 ms).
  void SetSampleRate(double rate) override;
  // Frames are run in whole card blocks; a short last block is padded with silence.
  // GUI thread, without the audio lock: only while the card is out of the
  // playback (the offline pass takes it out first), so nothing else runs it.
  void Process(float* stereo, int32_t frames) override;

  void FreeCard();
  int32_t Rate() const { return Rate_; }
  TDSPPLuginX* Card() const { return Card_.get(); }
  // The remembered program's file; empty without a card or presets folder.
  const std::string& PresetFileName() const { return PresetFile_; }
  // Called when the card raises its host event.
  std::function<void(TWaveEffectHost&)> OnCardEvent;

 protected:
  // Makes the card for a name, unprepared; null (the user told why, where
  // there is a reason) when it is no effect this host runs. builtIn tells which kind.
  virtual std::unique_ptr<TDSPPLuginX> MakeCard(const std::string& name, bool& builtIn);

 private:
  void Prepare(TDSPPLuginX& card, const std::string& name);
  void LoadRememberedProgram(TDSPPLuginX& card, const std::string& title, const std::string& preset) const;
  static void CardEventThunk(void* data, TDSPPLuginX* card, int32_t message, int32_t value, double x, double y,
                             double z);

  int32_t Rate_ = 44100;
  TDSPRateContext Context_{};
  std::unique_ptr<TDSPPLuginX> Card_;
  std::string PresetFile_, Title_;
  bool BuiltIn_ = false;
  // The preview's block in and out, one card block each, and the place in them.
  std::vector<float> PreviewIn_, PreviewOut_, Block_;
  int32_t PreviewPos_ = 0;
};

// Installs TWaveEffectHost as the wave files' effect host.
void InstallWaveEffectHosts();
