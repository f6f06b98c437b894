/*
 * Names a wave's edit mode and switches it between in-place editing and a work copy.
 * ForceWaveOfflineEditMode asks the user and preserves the selection around SwitchWaveEditMode,
 * which converts an existing work copy or reopens the file to make one.
 */
#include "audio/WaveEditModes.h"

#include <algorithm>

#include "audio/WaveEditorOptions.h"
#include "audio/WaveFile.h"
#include "audio/WaveFormat.h"
#include "base/UiServices.h"

std::string WaveEditModeCaption(const TWaveFileObject& wave) {
  if (wave.IsDirect()) return wave.Filename + " ( Destructive Edit )";
  const TWaveFormatEx& f = wave.Info.Format;
  return wave.Filename + " ( Offline Edit " + std::to_string(f.BitsPerSample) + " bit " +
         (f.FormatTag == kWaveFormatFloat ? " float )" : " int )");
}

bool SwitchWaveEditMode(TWaveFileObject& wave, int32_t bits) {
  if (!wave.IsDirect()) {
    TWaveFormatEx target;
    if (bits == 32)
      MakeWaveFormat(kWaveFormatFloat, static_cast<uint16_t>(wave.Channels()), wave.Info.Format.SamplesPerSec, 32,
                     target);
    else
      MakePCMWaveFormat(static_cast<uint16_t>(wave.Channels()), wave.Info.Format.SamplesPerSec, 16, target);
    if (SameWaveFormat(wave.Info.Format, target)) return true;
    return wave.ConvertFormat(target);
  }
  // Cancelling here leaves the wave and the options untouched.
  if (!wave.AskSaveChanges()) return false;
  // An explicit size wins: 32 stays 32, while -1 with an option of 16 gives 16. A negative option
  // counts as 0.
  wave.WorkBits = bits > -1 ? bits : std::max(0, WaveEditOptions().OfflineBits);
  // Opened again with both in-place switches off, which makes the work copy.
  const bool pcmDirect = WaveEditOptions().PCMDirect, forceDirect = wave.ForceDirect;
  // Both switches are put back after opening, even when it failed, so later files still follow the
  // user's choice.
  WaveEditOptions().PCMDirect = false;
  wave.ForceDirect = false;
  const std::string file = wave.Filename;  // opening clears the object's own name first
  const bool ok = wave.OpenFile(file);
  WaveEditOptions().PCMDirect = pcmDirect;
  wave.ForceDirect = forceDirect;
  wave.SetPeaksDirty();
  wave.NotifyWaveData();
  return ok;
}

bool ForceWaveOfflineEditMode(TWaveFileObject& wave, int32_t bits) {
  if (wave.PlayingOn || wave.RecordingOn) return false;
  if (!Ui().ConfirmYesNo(bits == 32 ? "Go to offline 32 bit edit mode?" : "Go to offline edit mode?")) return false;
  const uint32_t start = wave.SelStart, end = wave.SelEnd;
  // A raised depth keeps the loaded effect through the reopening.
  ++wave.ModeSwitchDepth;
  const bool ok = SwitchWaveEditMode(wave, bits);
  --wave.ModeSwitchDepth;
  // Reopening may lose the selection, so it is set again whether or not the switch worked.
  wave.SetSelection(start, end);
  wave.NotifyWaveData();
  return ok;
}
