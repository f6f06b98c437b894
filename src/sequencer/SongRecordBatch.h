#pragma once
// Headless recording: a song with one armed audio track records a number of
// seconds of audio input through the sequencer's recording path, paced in
// real time, and the take is written to a named wave file.

#include <string>

struct TSongRecordBatchOptions {
  double Seconds = 1.0;
  // A sine of this pitch (Hz) stands in for the input; 0: the silent device's silence.
  double ToneHz = 0.0;
  int32_t SampleRate = 44100;
};

// Blocks for the recording's length. Throws std::runtime_error with a clear
// message; OUT is replaced only by a complete take.
void RecordSongAudio(const std::string& outFile, const TSongRecordBatchOptions& options);
