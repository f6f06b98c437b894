#pragma once
// What the wave view shows while its file records: a text, a running sine
// trace whose speed wanders at random, a two-picture blinker and the byte
// count of the take. One step per repaint (the 25 ms playback tick).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TRecordingPicture {
  struct TPoint {
    int32_t X, Y;
  };
  std::vector<TPoint> Trace;  // the sine's pixels
  int32_t TraceY = 0;         // the trace's centre line
  int32_t PictureY = 0;       // top of the blinker picture, at x = 138
  bool FirstPicture = false;  // odd frames show the first picture
  int32_t TextY = 0;          // the byte-count line
};

class TRecordingAnimation {
 public:
  // A uniform random number in [0, 1); tests give their own.
  std::function<double()> Random;
  TRecordingAnimation();
  // Advances (unless paused) and lays out one picture below a text line of textHeight.
  TRecordingPicture Step(int32_t textHeight, bool paused);

  int64_t Frame = 0;
  float Phase = 0, Speed = 0;
};

// "Port [0] :- 1,234 bytes done".
std::string RecordingBytesText(int64_t bytes);
