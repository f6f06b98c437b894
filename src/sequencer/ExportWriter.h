#pragma once
// The six writer kinds of an audio export over one interface: each is opened
// before the render (so that its rate and channels are known and a missing
// codec fails early, before anything is written), then fed interleaved float
// blocks and finished into a stream. The codecs are those the wave file's
// export uses (audio/ExportWriters.h).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Streams.h"

class TAudioFormat;

// A writer that cannot be opened; what() is the message the user sees.
class EExportWriterOpen : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TExportWriter {
 public:
  virtual ~TExportWriter() = default;
  // Hz and 1 or 2.
  int32_t Rate() const { return Rate_; }
  int32_t Channels() const { return Channels_; }
  // Writes what precedes the audio.
  virtual void Begin(TStream& out) = 0;
  // count interleaved values (whole frames) in -1..1; throws EStreamError on a write error.
  virtual void Write(const float* values, size_t count, TStream& out) = 0;
  // Completes the file from what was written (also after Stop).
  virtual void Finish(TStream& out) = 0;
  // After a failed write: lets go of the stream without writing to it again.
  virtual void Abandon() {}
  // WAVE kinds: the MIDI unity note of a "smpl" chunk appended on Finish; -1 none.
  int32_t UnityNote = -1;

 protected:
  int32_t Rate_ = 44100;
  int32_t Channels_ = 2;
};

// Throws EExportWriterOpen with the kind's message. comments: Vorbis tags
// ("TITLE=..."), the other kinds ignore them.
std::unique_ptr<TExportWriter> OpenExportWriter(const TAudioFormat& format,
                                                const std::vector<std::string>& comments = {});

// Appends a "smpl" chunk with the unity note to a finished RIFF file at the
// stream's end and patches the RIFF size.
void AppendSamplerChunk(TStream& out, int32_t unityNote);
