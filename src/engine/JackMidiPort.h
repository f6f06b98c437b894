#pragma once
// One JACK client with one MIDI port: the MIDI devices' link to JACK.
// A client is deactivated before its port goes: libjack walks a client's
// port list on its notification thread (the latency callbacks every graph
// change sends) while an unregister on another thread edits that list, so
// a port closed under an active client can crash the process.

#include <jack/ringbuffer.h>
#include <jack/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#if defined(__SANITIZE_THREAD__)
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
#endif

// Two clients of one process meet in a JACK port buffer: one client's process
// thread writes it, the next one's reads it, handed over by the server through
// shared memory that ThreadSanitizer cannot see. A reader holds one of these,
// so the handover is not taken for a race (each suppressed report would cost
// milliseconds of the period).
class TJackSharedBufferReads {
 public:
  TJackSharedBufferReads() {
#if defined(__SANITIZE_THREAD__)
    AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
#endif
  }
  ~TJackSharedBufferReads() {
#if defined(__SANITIZE_THREAD__)
    AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
#endif
  }
  TJackSharedBufferReads(const TJackSharedBufferReads&) = delete;
  TJackSharedBufferReads& operator=(const TJackSharedBufferReads&) = delete;
};

// The MIDI ports of the running JACK server, full names ("client:port"):
// sources (ports that send, read by an input device) or destinations. False
// when no server answers (none is started for this).
bool JackMidiPortNames(const std::string& clientName, bool sources, std::vector<std::string>& names);

// Joins one port's events into whole messages. A SysEx message may come in
// several events until its end byte; real-time messages may come between
// them and pass at once; any other status ends an unfinished SysEx, which is
// lost (counted), as are one longer than the buffer and the parts that come
// after a lost start.
class TMidiEventJoiner {
 public:
  static constexpr size_t kLongestSysEx = 16384;
  TMidiEventJoiner() : Buffer_(std::make_unique<uint8_t[]>(kLongestSysEx)) {}
  // deliver(data, n) for each whole message this event completes.
  template <class F>
  void Take(const uint8_t* data, size_t n, F&& deliver);
  uint64_t Dropped() const { return Dropped_.load(std::memory_order_relaxed); }

 private:
  void Lose() { Dropped_.fetch_add(1, std::memory_order_relaxed); }
  std::unique_ptr<uint8_t[]> Buffer_;
  size_t Length_ = 0;
  bool InSysEx_ = false;
  bool Overflow_ = false;
  std::atomic<uint64_t> Dropped_{0};
};

template <class F>
void TMidiEventJoiner::Take(const uint8_t* data, size_t n, F&& deliver) {
  if (n == 0) return;
  const uint8_t first = data[0];
  if (InSysEx_) {
    if (first >= 0xF8) {
      deliver(data, n);
      return;
    }
    if (first >= 0x80 && first != 0xF7) {
      InSysEx_ = false;
      Lose();
    }
  }
  if (!InSysEx_) {
    if (first < 0x80 || first == 0xF7) {
      Lose();  // the rest of a SysEx whose start was lost
      return;
    }
    if (first != 0xF0) {
      deliver(data, n);
      return;
    }
    InSysEx_ = true;
    Length_ = 0;
    Overflow_ = false;
  }
  if (!Overflow_ && Length_ + n <= kLongestSysEx) {
    std::memcpy(Buffer_.get() + Length_, data, n);
    Length_ += n;
  } else {
    Overflow_ = true;
  }
  if (data[n - 1] != 0xF7) return;
  InSysEx_ = false;
  if (Overflow_)
    Lose();
  else
    deliver(Buffer_.get(), Length_);
}

class TJackMidiPort {
 public:
  // JACK's process thread hands each whole message here: it must queue and return.
  using TReceive = void (*)(const uint8_t* data, size_t n, void* arg);

  TJackMidiPort() = default;
  ~TJackMidiPort();
  TJackMidiPort(const TJackMidiPort&) = delete;
  TJackMidiPort& operator=(const TJackMidiPort&) = delete;

  // A port that receives; connected from `source` unless it is empty (then
  // other clients connect to it). False when the client, the port or the
  // connection cannot be made; nothing is left open then.
  bool OpenInput(const std::string& clientName, const std::string& portName, const std::string& source,
                 TReceive receive, void* arg);
  // A port that sends, connected to `destination` unless it is empty.
  bool OpenOutput(const std::string& clientName, const std::string& portName, const std::string& destination);
  void Close();
  bool IsOpen() const { return Client_ != nullptr; }

  // Queues a whole message for the next period. False when it does not fit
  // in what is queued (nothing queued then). One sending thread at a time.
  bool Send(const uint8_t* data, size_t n);
  // Messages the port could not hand on: an input's SysEx left unfinished
  // or longer than the joiner takes, an output's larger than a period's port
  // buffer.
  uint64_t Dropped() const;

  static constexpr size_t kQueueBytes = 16384;

 private:
  bool Open(const std::string& clientName, const std::string& portName, bool input);
  static int Process(uint32_t frames, void* self);
  void Receive(uint32_t frames);
  void Transmit(uint32_t frames);

  jack_client_t* Client_ = nullptr;
  jack_port_t* Port_ = nullptr;
  bool Input_ = false;
  TReceive ReceiveFn_ = nullptr;
  void* ReceiveArg_ = nullptr;
  jack_ringbuffer_t* Queue_ = nullptr;
  std::unique_ptr<TMidiEventJoiner> Joiner_;
  std::atomic<uint64_t> Dropped_{0};
};
