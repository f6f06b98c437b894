#include "audio/WaveEffectLink.h"

#include "audio/WaveEditModes.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <vector>

#include "audio/AudioFilesHistory.h"
#include "audio/WaveEditModes.h"
#include "audio/WavePlaybackState.h"
#include "base/DataFolderTree.h"
#include "base/GlobalSettings.h"
#include "base/TextTrim.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "engine/AudioLockIfAny.h"

namespace fs = std::filesystem;

namespace {

TWaveEffectHostMaker& Maker() {
  static TWaveEffectHostMaker maker;
  return maker;
}

TWaveEffectTimerMaker& TimerMaker() {
  static TWaveEffectTimerMaker maker;
  return maker;
}

// A wave's loaded effect: its host and the preview timer that lives as long.
// The timer is declared last, so it goes first.
struct TEffectSlot {
  std::shared_ptr<IWaveEffectHost> Host;
  std::unique_ptr<IWaveEffectTimer> Timer;
};

// The effect of each wave. The playback's effect function owns the slot, so
// it goes with the wave's playback state when the wave is destroyed; an entry
// of a destroyed wave has expired and is dropped when found.
std::map<const TWaveFileObject*, std::weak_ptr<TEffectSlot>>& Slots() {
  static std::map<const TWaveFileObject*, std::weak_ptr<TEffectSlot>> slots;
  return slots;
}

std::shared_ptr<TEffectSlot> SlotOf(const TWaveFileObject& wave) {
  auto& slots = Slots();
  const auto it = slots.find(&wave);
  if (it == slots.end()) return nullptr;
  std::shared_ptr<TEffectSlot> slot = it->second.lock();
  if (!slot) slots.erase(it);
  return slot;
}

std::shared_ptr<IWaveEffectHost> HostOf(const TWaveFileObject& wave) {
  const std::shared_ptr<TEffectSlot> slot = SlotOf(wave);
  return slot ? slot->Host : nullptr;
}

// Puts the slot's preview into the playback (null takes it out). The function
// is made before and the old one released after the audio lock.
void InstallPreview(TWaveFileObject& wave, const std::shared_ptr<TEffectSlot>& slot) {
  std::function<void(float*, int32_t)> effect;
  if (slot) effect = [slot](float* stereo, int32_t frames) { slot->Host->Preview(stereo, frames); };
  TWavePlaybackState* state = slot ? &PlaybackStateOf(wave) : FindPlaybackState(&wave);
  if (!state) return;
  TAudioLockIfAny lock;
  state->Effect.swap(effect);
}

bool Idle(const TWaveFileObject& wave) { return !wave.PlayingOn && !wave.RecordingOn; }

std::string FolderOf(const std::string& file) {
  const fs::path parent = fs::path(file).parent_path();
  return parent.empty() ? std::string() : parent.string() + "/";
}

}  // namespace

void SetWaveEffectHostMaker(TWaveEffectHostMaker maker) { Maker() = std::move(maker); }

void SetWaveEffectTimerMaker(TWaveEffectTimerMaker maker) { TimerMaker() = std::move(maker); }

bool EffectPreviewTimerRuns(const TWaveFileObject& wave) {
  const std::shared_ptr<TEffectSlot> slot = SlotOf(wave);
  return slot && slot->Timer && slot->Timer->Enabled();
}

void EffectPreviewTick(TWaveFileObject& wave) {
  const std::shared_ptr<IWaveEffectHost> host = HostOf(wave);
  if (!host) return;
  TAudioLockIfAny lock;
  // While the wave plays, its playback runs the card.
  if (wave.PlayingOn || !host->HasCard()) return;
  host->IdleTick();
}

std::string EffectPresetFolder() {
  std::string presets = DataFolders().PresetsFolder;
  while (!presets.empty() && presets.back() == '/') presets.pop_back();
  // Without a data root the folder text is relative: there is no presets folder then.
  if (DataFolders().DataRoot.empty() || presets.empty() || presets.front() != '/') return {};
  return presets + "/OndrixFX/";
}

IWaveEffectHost* WaveEffectOf(const TWaveFileObject& wave) {
  const std::shared_ptr<IWaveEffectHost> host = HostOf(wave);
  return host && host->HasCard() ? host.get() : nullptr;
}

bool LoadWaveEffect(TWaveFileObject& wave, const std::string& name) {
  const std::string effect = TrimText(name);
  if (effect.empty()) return false;
  if (!Maker()) {
    ShowErrorMessage("Effects cannot be loaded here: \"" + effect + "\" was not loaded.");
    return false;
  }
  std::shared_ptr<IWaveEffectHost> host = HostOf(wave);
  const bool fresh = !host;
  if (fresh) host = Maker()();
  if (!host) return false;
  host->SetSampleRate(PlaybackStateOf(wave).OutputRate);
  // A refused load keeps the card the host had.
  if (!host->Load(effect)) return false;
  WriteGlobalString(kFxLastEffectSection, kFxLastEffectKey, effect);
  if (!host->BuiltIn() && !host->HasEditor()) {
    ShowInfoMessage("That plugin has no editor window. Only plugins with editor windows are supported.");
    if (!fresh) FreeWaveEffect(wave);
    return false;
  }
  if (fresh) {
    auto slot = std::make_shared<TEffectSlot>();
    slot->Host = host;
    // The tick finds the wave's effect anew each time; the timer never outlives the wave.
    TWaveFileObject* const target = &wave;
    if (TimerMaker()) slot->Timer = TimerMaker()(kEffectPreviewIntervalMs, [target] { EffectPreviewTick(*target); });
    Slots()[&wave] = slot;
    InstallPreview(wave, slot);
  }
  if (host->HasEditor()) host->ShowEditor();
  return true;
}

void FreeWaveEffect(TWaveFileObject& wave) {
  if (wave.ModeSwitchDepth > 0) return;
  const std::shared_ptr<TEffectSlot> slot = SlotOf(wave);
  Slots().erase(&wave);
  InstallPreview(wave, nullptr);
  // The last owner: the timer and then the card are freed here, outside the audio lock.
}

bool LoadWaveEffectFromDialog(TWaveFileObject& wave) {
  std::string file = ReadGlobalString("PATHS", "BROWSEVSTPLUGINPATH", DataFolders().PluginsFolder);
  if (!Ui().OpenFileDialog("Open Plugin...", "VST Plugin Files (*.so)", file) || file.empty()) return false;
  if (!DataFolders().VstFxHistoryFile.empty()) AddToAudioHistory(file, DataFolders().VstFxHistoryFile);
  WriteGlobalString("PATHS", "BROWSEVSTPLUGINPATH", FolderOf(file));
  return LoadWaveEffect(wave, file);
}

bool ApplyWaveEffect(TWaveFileObject& wave) {
  const std::shared_ptr<TEffectSlot> slot = SlotOf(wave);
  IWaveEffectHost* host = slot ? slot->Host.get() : nullptr;
  if (!host || !host->HasCard() || !Idle(wave)) return false;
  if (wave.SelEnd <= wave.SelStart) {
    ShowInfoMessage("Select the part of the file the effect is applied to first.");
    return false;
  }
  if (wave.BitsPerSample() != 32 || wave.Info.Format.FormatTag != kWaveFormatFloat) {
    const TUiAnswer answer =
        Ui().AskYesNoCancel("That command works best when the file is edited in 32 bit float format. Convert now?");
    if (answer == TUiAnswer::Cancel) return false;
    if (answer == TUiAnswer::Yes) {
      const uint32_t start = wave.SelStart, end = wave.SelEnd;
      ++wave.ModeSwitchDepth;
      const bool converted = SwitchWaveEditMode(wave, 32);
      --wave.ModeSwitchDepth;
      wave.SetSelection(start, end);
      if (!converted) return false;
    }
  }
  TWaveEffectFields fields{LoadEffectPassSettings()};
  if (!Ui().Ask(fields)) return false;
  const TEffectPassSettings settings = HeldEffectPass(fields.Settings);
  SaveEffectPassSettings(settings);
  // The pass owns the card from here: neither the playback nor the preview timer runs it.
  InstallPreview(wave, nullptr);
  if (slot->Timer) slot->Timer->SetEnabled(false);
  host->SaveRememberedProgram();
  const bool ok = wave.ApplyEffectOffline(*host, settings);
  FreeWaveEffect(wave);
  return ok;
}

bool ClearSavedEffectPresets() {
  const std::string folder = EffectPresetFolder();
  if (folder.empty()) {
    ShowInfoMessage("There is no presets folder, so there are no saved FX presets to clear.");
    return false;
  }
  if (!ConfirmYesNo("Clear saved FX presets?")) return false;
  std::error_code ec;
  std::vector<fs::path> doomed;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string name = it->path().filename().string();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    const bool preset = name.size() > 4 && name.compare(name.size() - 4, 4, ".fxp") == 0;
    if (preset || name == "idx.ini") doomed.push_back(it->path());
  }
  bool all = true;
  for (const fs::path& p : doomed) {
    std::error_code rm;
    if (!fs::remove(p, rm) && rm) {
      ShowErrorMessage("Could not delete " + p.string() + ": " + rm.message());
      all = false;
    }
  }
  return all && !doomed.empty();
}

TEffectPassSettings LoadEffectPassSettings() {
  TEffectPassSettings s;
  s.MatchAmplitude = ReadGlobalBool(kFxDialogSection, "MATCHAMP", false);
  s.FadeInOut = ReadGlobalBool(kFxDialogSection, "FADE", false);
  s.FadeInPercent = std::clamp(ReadGlobalInt(kFxDialogSection, "FADEIN", 0), 0, 100);
  s.FadeOutPercent = std::clamp(ReadGlobalInt(kFxDialogSection, "FADEOUT", 0), 0, 100);
  return s;
}

void SaveEffectPassSettings(const TEffectPassSettings& s) {
  WriteGlobalBool(kFxDialogSection, "MATCHAMP", s.MatchAmplitude);
  WriteGlobalBool(kFxDialogSection, "FADE", s.FadeInOut);
  WriteGlobalInt(kFxDialogSection, "FADEIN", s.FadeInPercent);
  WriteGlobalInt(kFxDialogSection, "FADEOUT", s.FadeOutPercent);
}

TEffectPassSettings HeldEffectPass(TEffectPassSettings s) {
  s.FadeInPercent = std::clamp(s.FadeInPercent, 0, 100);
  s.FadeOutPercent = std::clamp(s.FadeOutPercent, 0, 100);
  return s;
}
