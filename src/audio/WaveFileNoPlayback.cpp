// Until the playback code is part of the build, the wave object plays nothing.
#if !__has_include("WavePlayback.cpp")
#include "audio/WaveFile.h"

__attribute__((weak)) void TWaveFileObject::MixPlayback(float*, int32_t) {}
__attribute__((weak)) void TWaveFileObject::StopPlayback() { PlayingOn = false; }
__attribute__((weak)) void TWaveFileObject::StopRecording() { RecordingOn = false; }
__attribute__((weak)) void TWaveFileObject::SetPlayPosition(double x) { PlayPosition = x; }
__attribute__((weak)) void TWaveFileObject::SetSelection(uint32_t start, uint32_t end) {
  if (start > end) std::swap(start, end);
  if (start == SelStart && end == SelEnd) return;
  SelStart = start;
  SelEnd = end;
  SelectionChanged();
}
#endif
