/*
 * Drives a wave's effect menu without a window and judges the result by comparing the work file's
 * bytes before, after and after undo.
 */
#include "WaveEffectSteps.h"

#include "../../audio/AudioTestSupport.h"
#include "audio/WaveEffectLink.h"
#include "audio/WaveFile.h"
#include "audio/WaveMenus.h"

TWaveEffectRun RunMenuDelayOnWave(const std::string& file) {
  TWaveEffectRun run;
  TWaveFileObject wave;
  if (!wave.OpenFile(file)) return run;
  wave.SetSelection(100, 88000);
  const auto before = audiotest::ReadBytes(wave.WorkFileName);
  TMenuModel menu;
  BuildWaveEffectsMenu(wave, menu);
  run.Loaded = menu.Trigger({"Delay", "Delay"}) && WaveEffectOf(wave) != nullptr;
  if (!run.Loaded) return run;
  run.CardName = WaveEffectOf(wave)->CardName();
  // Built afresh, since the wave now holds an effect.
  menu = TMenuModel();
  BuildWaveEffectsMenu(wave, menu);
  run.Applied = menu.Trigger({"Apply Effect..."});
  run.Freed = WaveEffectOf(wave) == nullptr;
  run.Changed = audiotest::ReadBytes(wave.WorkFileName) != before;
  // Changed is read before this line, because the undo rewrites what it compares.
  run.UndoRestores = wave.UndoEdit() && audiotest::ReadBytes(wave.WorkFileName) == before;
  return run;
}
