#pragma once
// What every fuzz target shares: quiet UI services, a per-process temporary
// folder, file helpers, a byte reader for choosing modes, the song object
// readers load into, and the check that a second write equals the first.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Streams.h"

class TSequencer;

using TFuzzBytes = std::vector<uint8_t>;

// Once per process: the temporary folder (also the program folder, so undo
// work files and settings stay inside it), the UI services, no MIDI output.
void FuzzSetUp();

// A file in the per-process temporary folder.
std::string FuzzPath(const std::string& name);
void FuzzWriteFile(const std::string& path, const uint8_t* data, size_t size);
void FuzzWriteFile(const std::string& path, const TFuzzBytes& bytes);
// The audio pool targets' fixed folder (their seeds name it): a.wav (100
// frames) and b.wav (3 frames), the same bytes from every target, made once
// (a run never replaces a right file another run may be reading) and never
// seen half written.
extern const char* const kFuzzPoolFolder;
void FuzzMakePoolFolder();
TFuzzBytes FuzzReadFile(const std::string& path);

// Aborts (a finding for libFuzzer) when a format that should reproduce its
// own output does not.
void FuzzExpectSameBytes(const char* what, const TFuzzBytes& first, const TFuzzBytes& second);

// Aborts with the reason: what a reader wrote, it refuses to read back.
[[noreturn]] void FuzzOwnOutputRefused(const char* what, const std::string& reason);

// The input seen as a mode byte followed by the payload.
struct TFuzzInput {
  const uint8_t* Data;
  size_t Size;
  uint8_t TakeByte() {
    if (Size == 0) return 0;
    --Size;
    return *Data++;
  }
  TFuzzBytes Rest() const { return TFuzzBytes(Data, Data + Size); }
};

// A song object as the program makes one, torn down with its posted messages.
class TFuzzSong {
 public:
  TFuzzSong();
  ~TFuzzSong();
  TFuzzSong(const TFuzzSong&) = delete;
  TFuzzSong& operator=(const TFuzzSong&) = delete;
  TSequencer& operator*() { return *Seq; }
  TSequencer* operator->() { return Seq.get(); }
  // Two MIDI tracks with a clip each, a tempo change, a meter change and a marker.
  void FillSmallSong();
  // The whole-sequence chunk of the song.
  TFuzzBytes Sequence();
  std::unique_ptr<TSequencer> Seq;
};
