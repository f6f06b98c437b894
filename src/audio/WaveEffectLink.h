#pragma once
// The effect a wave file runs: heard through its playback while it plays and
// written into its selection by "Apply Effect...". The host that makes and
// runs the effect card needs the cards, which live above this layer: the
// program installs a maker of hosts at start-up (none: no effect loads).
//
// Threads: everything here runs on the GUI thread except IWaveEffectHost's
// Preview, which the audio thread calls from the wave's playback while it
// holds the audio lock. Files are read and cards are built outside the audio
// lock; only the swap of the finished card happens under it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/WaveEffectNames.h"
#include "audio/WaveFile.h"
#include "base/UiServices.h"


class IWaveEffectHost : public IWaveEffect {
 public:
  // Loads a built-in effect (its unit name or module id, any case) or a VST
  // effect plug-in file. True when the new card now runs; on false the
  // previous card stays and the user was told why where there is a reason.
  virtual bool Load(const std::string& name) = 0;
  virtual bool HasCard() const = 0;
  // A built-in card shows its drawn editor where it has one and runs without
  // one otherwise; a plug-in needs its own editor window.
  virtual bool BuiltIn() const = 0;
  virtual bool HasEditor() const = 0;
  // Opens the card's editor: a plug-in's window or a built-in card's panel.
  virtual void ShowEditor() = 0;
  virtual std::string CardName() const = 0;
  // Audio thread, audio lock held: runs stereo frames through the card in
  // place, one card block late.
  virtual void Preview(float* stereo, int32_t frames) = 0;
  // Keeps the card's program number and program for its next load, as the
  // remember switches say.
  virtual void SaveRememberedProgram() = 0;
  // Audio lock held, the wave not playing: the card's process bracket (so
  // program and parameter changes made in its editor take effect) and its idle work.
  virtual void IdleTick() = 0;
};

// The preview timer of a loaded effect, on the GUI thread. The program
// installs a maker of timers (none: no timer, and no idle ticks).
class IWaveEffectTimer {
 public:
  virtual ~IWaveEffectTimer() = default;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool Enabled() const = 0;
};
using TWaveEffectTimerMaker =
    std::function<std::unique_ptr<IWaveEffectTimer>(int intervalMs, std::function<void()> tick)>;
void SetWaveEffectTimerMaker(TWaveEffectTimerMaker maker);
constexpr int kEffectPreviewIntervalMs = 100;
// The timer's tick: under the audio lock, while the wave does not play and
// its effect holds a card, the card's IdleTick.
void EffectPreviewTick(TWaveFileObject& wave);
// True while the wave has an effect whose preview timer runs.
bool EffectPreviewTimerRuns(const TWaveFileObject& wave);

using TWaveEffectHostMaker = std::function<std::unique_ptr<IWaveEffectHost>()>;
void SetWaveEffectHostMaker(TWaveEffectHostMaker maker);

// The folder of remembered programs: the presets folder + "/OndrixFX/"; empty
// when there is no presets folder.
std::string EffectPresetFolder();

// The effect of a wave file; null when none is loaded.
IWaveEffectHost* WaveEffectOf(const TWaveFileObject& wave);
// Loads an effect into the wave's host (made when it has none) and puts it in
// the playback; a plug-in without an editor window is refused and the effect
// freed. True when an effect is loaded afterwards from this name.
bool LoadWaveEffect(TWaveFileObject& wave, const std::string& name);
// Takes the effect out of the playback under the audio lock and frees it
// outside; nothing while the wave's ModeSwitchDepth is above 0.
void FreeWaveEffect(TWaveFileObject& wave);
// "Load VST...": the file dialog, the history and the folder setting, then LoadWaveEffect.
bool LoadWaveEffectFromDialog(TWaveFileObject& wave);
// "Apply Effect...": the 32-bit question, the effect dialog, the offline pass,
// the remembered program, then the effect is freed. True when applied.
bool ApplyWaveEffect(TWaveFileObject& wave);
// "Clear Saved FX Presets...": asks, then deletes the .fxp files and idx.ini of
// the remembered-programs folder, nothing else. True when it deleted.
bool ClearSavedEffectPresets();

// The effect dialog's settings in the global settings file.
TEffectPassSettings LoadEffectPassSettings();
void SaveEffectPassSettings(const TEffectPassSettings& settings);
// The effect dialog's fields (UiServices::Ask): the pass settings as the user leaves them.
struct TWaveEffectFields {
  TEffectPassSettings Settings;
};
// The settings with the fade amounts held to 0..100 per cent.
TEffectPassSettings HeldEffectPass(TEffectPassSettings settings);

// The module id of a built-in effect as the Effects menu names it ("Delay" ->
// "FXDELAY2.DLL"); the caption is trimmed and its "&" marks dropped. Empty for none.
std::string WaveEffectModuleId(const std::string& caption);
// Every built-in effect caption of the Effects menu.
std::vector<std::string> WaveEffectCaptions();
