#pragma once
// A recorded take written to a wave file while it is recorded. The audio
// thread only copies each block into a ring allocated before the take starts;
// a writer thread creates the file from the first block's format, converts
// and appends the blocks, and refreshes the header's two sizes about once a
// second so that a take cut off by a crash is a readable file. A failed write
// ends the take: the file keeps the whole frames that reached the disk, with
// matching sizes, and the failure is reported once.
//
// Takes are made in a temporary folder as "RecordTake<n>.wav"; at start-up
// RecoverTakes moves those holding audio to the recording folder.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/WaveFileStream.h"
#include "audio/WaveFormat.h"

// The file format for a take from the recording options and the input format.
// channelsOption: <0 or other 1, 0 as the input (1 when monoSource picks a
// side of a stereo input), 1 mono, 2 stereo. sampleTypeOption: <0 16-bit,
// 0 as the input, 1 8-bit, 2 16-bit, 3 32-bit integer, 4 32-bit float, 5+ 16-bit.
TWaveFormatEx TakeFormatFromOptions(int16_t channelsOption, uint8_t monoSource, const TWaveFormatEx& block,
                                    int16_t sampleTypeOption);

class TWaveTakeWriter {
 public:
  TWaveTakeWriter();
  ~TWaveTakeWriter();
  TWaveTakeWriter(const TWaveTakeWriter&) = delete;
  TWaveTakeWriter& operator=(const TWaveTakeWriter&) = delete;

  // ---- set-up (GUI thread, before Start) ----
  // The take's name: the first free "RecordTake<n>.wav" in folder.
  void SetTakeFolder(const std::string& folder);
  void SetFileName(const std::string& name) { FileName_ = name; }
  void SetOptions(int16_t channelsOption, uint8_t monoSource, int16_t sampleTypeOption);
  // Seconds between size refreshes while recording (1 by default).
  void SetRefreshInterval(double seconds) { RefreshSeconds_ = seconds; }
  // Called once, on the writer thread, when a write failed and the take ended.
  std::function<void(const std::string& message)> OnFailure;
  // When set, the writer thread hands each block here instead of writing it
  // (a stream kept in memory until it ends).
  std::function<void(const uint8_t* data, size_t bytes, const TWaveFormatEx& format)> OnBlock;

  // Allocates the ring (ringBytes of audio) and starts the writer thread.
  void Start(size_t ringBytes = 4 << 20);
  // Audio thread: copies one block. False when the ring is full (the block is
  // counted as lost) or the take has ended.
  bool Push(const void* data, size_t bytes, const TWaveFormatEx& format);
  // GUI thread: writes what the ring holds, patches the sizes, ends the thread.
  void Stop();

  // ---- the file (GUI thread, writer stopped) ----
  const std::string& FileName() const { return FileName_; }
  const TWaveFormatEx& Format() const { return Format_; }
  bool HasFile() const { return Stream_ != nullptr; }
  bool Failed() const { return Failed_.load(); }
  const std::string& FailureMessage() const { return Failure_; }
  uint64_t BytesWritten() const { return BytesWritten_.load(); }
  uint64_t LostBlocks() const { return LostBlocks_.load(); }

  // Opens an existing take for reading and writing, exclusively; its format
  // comes from the file's header. False when it is missing, in use or not a
  // take this program wrote.
  bool OpenExisting(const std::string& name);
  // Writes both sizes from the file's length (whole frames only).
  bool UpdateHeaderSizes();
  // Patches the header, closes the file and, when finalName differs, moves it
  // there. False for a blank name (nothing done) or a failed move: the take
  // then stays under its old name, never deleted.
  bool Finish(const std::string& finalName);
  // Closes and deletes the take.
  void Discard();

  // Writer-thread work made callable for single-threaded use (tests, Stop).
  void CreateFile(const TWaveFormatEx& blockFormat);
  bool WriteBlock(const uint8_t* data, size_t bytes, const TWaveFormatEx& blockFormat);

 private:
  struct TSlotHead {
    uint32_t Bytes;
    TWaveFormatEx Format;
  };
  void WriterLoop();
  bool Drain();
  void Fail(const std::string& message);
  void CloseStream();

  std::string FileName_ = "Untitled.wav";
  bool Reserved_ = false;  // FileName_ was claimed as an empty file not yet written
  void ReleaseReservedName();
  int16_t ChannelsOption_ = 0, SampleTypeOption_ = 0;
  uint8_t MonoSource_ = 0;
  TWaveFormatEx Format_{};
  std::unique_ptr<TWaveFileStream> Stream_;
  std::vector<uint8_t> BufferA_, BufferB_;
  std::atomic<uint64_t> BytesWritten_{0};
  std::atomic<uint64_t> LostBlocks_{0};
  std::atomic<bool> Failed_{false};
  std::string Failure_;
  double RefreshSeconds_ = 1.0;

  // The ring: fixed slots of a head and SlotBytes_ data bytes; one producer
  // (the audio thread), one consumer (the writer thread).
  size_t SlotBytes_ = 0, SlotCount_ = 0;
  std::vector<uint8_t> Ring_;
  std::atomic<uint64_t> Head_{0}, Tail_{0};
  std::atomic<uint32_t> Wake_{0};
  std::atomic<bool> Stopping_{false};
  std::thread Thread_;
};

// The folder takes are made in, and the default audio folder recorded takes
// move to (both end with '/'): the wave files' temp and work folders.
std::string TakeWorkFolder();
std::string DefaultAudioFolder();
// Points both at the program's wave folders (each ending with '/'); GUI thread, before recording.
void SetTakeFolders(const std::string& tempFolder, const std::string& workFolder);

// Start-up: every "RecordTake*.wav" in tempFolder that holds audio and is not
// in use gets its sizes set and moves to recordFolder (a free name there).
// Answers the new names; a take that cannot be moved stays where it is.
std::vector<std::string> RecoverTakes(const std::string& tempFolder, const std::string& recordFolder);
// The one message that tells the user about recovered takes ("" for none).
std::string RecoveredTakesMessage(const std::vector<std::string>& names);
