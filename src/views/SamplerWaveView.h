#pragma once
// The sampler window's wave view as lines: the whole sample across the view's
// width, one column per step of frames, full scale 40 pixels (mono) or 12
// pixels (stereo, two traces) to each side of its centre line, and the loop
// markers placed by frame.

#include <cstdint>
#include <vector>

struct TWaveViewLine {
  int X1, Y1, X2, Y2;
};

struct TWaveViewPicture {
  std::vector<int> CentreLines;        // y of each trace's centre line
  std::vector<TWaveViewLine> Wave;     // the traces
  int LoopStartX = -1, LoopEndX = -1;  // -1: not shown
  int FirstFrame = 0;                  // the number written at the top left
  int Columns = 0;
};

// values: Length 16-bit values, interleaved for stereo; loop points in frames.
// An empty sample or view gives an empty picture.
TWaveViewPicture LayOutSampleWave(const int16_t* values, uint32_t length, int channels, uint32_t loopStart,
                                  uint32_t loopEnd, int width, int height);
