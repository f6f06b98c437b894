/*
 * Keeps one program-wide hook and runs it on a wave, reporting whether any was installed.
 */
#include "audio/WaveEditorLink.h"

std::function<void(TWaveFileObject&)>& WaveEditorOpenHook() {
  static std::function<void(TWaveFileObject&)> hook;
  return hook;
}

bool OpenWaveEditor(TWaveFileObject& wave) {
  if (!WaveEditorOpenHook()) return false;
  WaveEditorOpenHook()(wave);
  return true;
}
