/*
 * Links one MIDI port to JACK, as receiver or sender. Incoming events pass from the process
 * callback through the joiner to the receive routine. Outgoing messages go through a ring buffer,
 * filled by the sending thread and emptied by the callback into the port's buffer each period.
 * Opening prepares all of this before activation, and closing stops the callback before releasing
 * it.
 */
#include "engine/JackMidiPort.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include "base/RealTime.h"

namespace {

// Each queued message: its length, then its bytes.
using TLength = uint32_t;

}  // namespace

// Opens a client just for the query. Directions are seen from JACK: a port that sends is an output
// port. With a server but no matching ports, the answer is true and the list empty.
bool JackMidiPortNames(const std::string& clientName, bool sources, std::vector<std::string>& names) {
  names.clear();
  jack_status_t status{};
  jack_client_t* c = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
  if (!c) return false;
  if (const char** ports =
          jack_get_ports(c, nullptr, JACK_DEFAULT_MIDI_TYPE, sources ? JackPortIsOutput : JackPortIsInput)) {
    for (const char** p = ports; *p; ++p) names.emplace_back(*p);
    jack_free(ports);
  }
  jack_client_close(c);
  return true;
}

TJackMidiPort::~TJackMidiPort() { Close(); }

bool TJackMidiPort::Open(const std::string& clientName, const std::string& portName, bool input) {
  Close();
  jack_status_t status{};
  Client_ = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
  if (!Client_) return false;
  // Input_, the port and the queue or joiner must be set before jack_activate, as the callback may
  // run at once and uses them unchecked.
  Input_ = input;
  Port_ = jack_port_register(Client_, portName.c_str(), JACK_DEFAULT_MIDI_TYPE,
                             input ? JackPortIsInput : JackPortIsOutput, 0);
  if (input)
    Joiner_ = std::make_unique<TMidiEventJoiner>();
  else
    Queue_ = jack_ringbuffer_create(kQueueBytes);
  if (!Port_ || (!input && !Queue_) || jack_set_process_callback(Client_, &TJackMidiPort::Process, this) != 0 ||
      jack_activate(Client_) != 0) {
    Close();
    return false;
  }
  return true;
}

bool TJackMidiPort::OpenInput(const std::string& clientName, const std::string& portName, const std::string& source,
                              TReceive receive, void* arg) {
  // Stored before Open, which activates the client: an event may arrive before Open returns. The
  // routine must not be null, since Receive calls it without a test.
  ReceiveFn_ = receive;
  ReceiveArg_ = arg;
  if (!Open(clientName, portName, true)) return false;
  // Connecting needs an active client, so it comes after Open. JACK takes the sending port first,
  // hence the reversed arguments in OpenOutput.
  if (!source.empty() && jack_connect(Client_, source.c_str(), jack_port_name(Port_)) != 0) {
    Close();
    return false;
  }
  return true;
}

bool TJackMidiPort::OpenOutput(const std::string& clientName, const std::string& portName,
                               const std::string& destination) {
  if (!Open(clientName, portName, false)) return false;
  if (!destination.empty() && jack_connect(Client_, jack_port_name(Port_), destination.c_str()) != 0) {
    Close();
    return false;
  }
  return true;
}

void TJackMidiPort::Close() {
  if (Client_) {
    // Deactivated first: no process call and no notification runs once this
    // returns, so the close below unregisters the port safely.
    jack_deactivate(Client_);
    jack_client_close(Client_);
    Client_ = nullptr;
  }
  Port_ = nullptr;
  // The queue and the joiner go only after the client, because the callback works on them.
  if (Queue_) jack_ringbuffer_free(Queue_);
  Queue_ = nullptr;
  Joiner_.reset();
}

uint64_t TJackMidiPort::Dropped() const {
  // Close discards the joiner and its count with it, while the port's own count carries on.
  return Dropped_.load(std::memory_order_relaxed) + (Joiner_ ? Joiner_->Dropped() : 0);
}

bool TJackMidiPort::Send(const uint8_t* data, size_t n) {
  if (!Queue_ || !data || n == 0) return false;
  const TLength length = static_cast<TLength>(n);
  // Room for both parts is checked before either is written, so no half message is queued. A
  // 3-byte note needs 7 bytes.
  if (jack_ringbuffer_write_space(Queue_) < sizeof length + n) return false;
  // The length goes first: the process thread takes a message only once all
  // its bytes are there.
  jack_ringbuffer_write(Queue_, reinterpret_cast<const char*>(&length), sizeof length);
  jack_ringbuffer_write(Queue_, reinterpret_cast<const char*>(data), n);
  return true;
}

int TJackMidiPort::Process(uint32_t frames, void* self) {
  ZARVO_REALTIME_SCOPE();
  auto* p = static_cast<TJackMidiPort*>(self);
  if (p->Input_)
    p->Receive(frames);
  else
    p->Transmit(frames);
  // A nonzero answer would tell JACK that processing failed.
  return 0;
}

void TJackMidiPort::Receive(uint32_t frames) {
  const TJackSharedBufferReads shared;
  void* buffer = jack_port_get_buffer(Port_, frames);
  const uint32_t count = jack_midi_get_event_count(buffer);
  for (uint32_t i = 0; i < count; ++i) {
    jack_midi_event_t e{};
    if (jack_midi_event_get(&e, buffer, i) != 0) continue;
    Joiner_->Take(e.buffer, e.size, [this](const uint8_t* data, size_t n) { ReceiveFn_(data, n, ReceiveArg_); });
  }
}

void TJackMidiPort::Transmit(uint32_t frames) {
  void* buffer = jack_port_get_buffer(Port_, frames);
  // Needed each period, even with nothing to send; otherwise the buffer could still hold earlier
  // events.
  jack_midi_clear_buffer(buffer);
  bool wrote = false;
  for (;;) {
    TLength length = 0;
    const size_t queued = jack_ringbuffer_read_space(Queue_);
    if (queued < sizeof length) return;
    // Only peeked, so a message that has to wait keeps its length in the queue for the next
    // period.
    jack_ringbuffer_peek(Queue_, reinterpret_cast<char*>(&length), sizeof length);
    if (queued < sizeof length + length) return;  // its bytes are still being written
    // Messages all get frame offset 0 and leave in queue order.
    jack_midi_data_t* out = jack_midi_event_reserve(buffer, 0, length);
    if (!out) {
      // The rest waits for the next period, unless even an empty buffer
      // cannot hold this one.
      if (wrote) return;
      jack_ringbuffer_read_advance(Queue_, sizeof length + length);
      Dropped_.fetch_add(1, std::memory_order_relaxed);
      continue;
    }
    // Consumed only now that space is reserved; the bytes then go straight from the queue into the
    // port buffer.
    jack_ringbuffer_read_advance(Queue_, sizeof length);
    jack_ringbuffer_read(Queue_, reinterpret_cast<char*>(out), length);
    wrote = true;
  }
}
