/*
 * Checks that MIDI events split by the sender come out as whole messages, first in the joiner
 * alone and then through a real JACK server. The table test feeds events to a joiner and compares
 * both what it delivers and what it counts as dropped. In the server test one client writes a
 * split SysEx and a note in a single period, and the port under test hands what arrives to a fixed
 * buffer that the test thread polls.
 */
#include "engine/JackMidiPort.h"

#include <gtest/gtest.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "JackTestServer.h"

namespace {

using TBytes = std::vector<uint8_t>;

struct TJoinCase {
  const char* Name;
  std::vector<TBytes> Events;
  std::vector<TBytes> Delivered;
  uint64_t Dropped;
};

TEST(MidiEventJoinerTest, EventsBecomeWholeMessages) {
  // Fills the joiner's longest length without an end byte, so the F7 in the next event is one byte
  // too many.
  const TBytes longSysEx = [] {
    TBytes b(TMidiEventJoiner::kLongestSysEx, 0x11);
    b.front() = 0xF0;
    return b;
  }();
  // A drop is counted per lost piece, not per byte. When a note cuts off F0 7D, that start is one
  // drop and the later 01 F7, which has no start, is another, so 2. The clock byte F8 does not end
  // a SysEx: it is delivered at once, ahead of the message it interrupts.
  const std::vector<TJoinCase> cases = {
      {"short messages pass", {{0x90, 0x3C, 0x64}, {0xC0, 0x05}}, {{0x90, 0x3C, 0x64}, {0xC0, 0x05}}, 0},
      {"a whole SysEx", {{0xF0, 0x7D, 0x01, 0xF7}}, {{0xF0, 0x7D, 0x01, 0xF7}}, 0},
      {"a SysEx in three parts", {{0xF0, 0x7D}, {0x01, 0x02}, {0x03, 0xF7}}, {{0xF0, 0x7D, 0x01, 0x02, 0x03, 0xF7}}, 0},
      {"its end byte alone", {{0xF0, 0x7D, 0x01}, {0xF7}}, {{0xF0, 0x7D, 0x01, 0xF7}}, 0},
      {"a clock between the parts", {{0xF0, 0x7D}, {0xF8}, {0x01, 0xF7}}, {{0xF8}, {0xF0, 0x7D, 0x01, 0xF7}}, 0},
      {"a note ends an unfinished SysEx, its rest is lost", {{0xF0, 0x7D}, {0x90, 0x3C, 0x64}, {0x01, 0xF7}},
       {{0x90, 0x3C, 0x64}}, 2},
      {"a new SysEx ends an unfinished one", {{0xF0, 0x7D}, {0xF0, 0x01, 0xF7}}, {{0xF0, 0x01, 0xF7}}, 1},
      {"one longer than the buffer", {longSysEx, {0xF7}, {0xF0, 0x02, 0xF7}}, {{0xF0, 0x02, 0xF7}}, 1},
      {"an empty event", {{}, {0x80, 0x3C, 0x00}}, {{0x80, 0x3C, 0x00}}, 0},
  };
  for (const auto& c : cases) {
    // A new joiner for each case, so no unfinished SysEx or drop count carries over.
    TMidiEventJoiner joiner;
    std::vector<TBytes> got;
    for (const auto& e : c.Events)
      joiner.Take(e.data(), e.size(), [&](const uint8_t* d, size_t n) { got.emplace_back(d, d + n); });
    EXPECT_EQ(got, c.Delivered) << c.Name;
    EXPECT_EQ(joiner.Dropped(), c.Dropped) << c.Name;
  }
}

// A client that sends, once armed, a SysEx message in two events and a note
// after it, all in one period.
class TSysExInParts {
 public:
  bool Open() {
    jack_status_t st{};
    Client_ = jack_client_open("parts", JackNoStartServer, &st);
    if (!Client_) return false;
    Port_ = jack_port_register(Client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    // The callback is set and the port registered before activation, because Process may run as
    // soon as the client is active.
    jack_set_process_callback(Client_, &TSysExInParts::Process, this);
    return Port_ && jack_activate(Client_) == 0;
  }
  ~TSysExInParts() {
    if (Client_) {
      // Ends the calls to Process before the object they point to goes away.
      jack_deactivate(Client_);
      jack_client_close(Client_);
    }
  }
  std::atomic<bool> Armed{false};

 private:
  static int Process(jack_nframes_t n, void* self) {
    auto* p = static_cast<TSysExInParts*>(self);
    void* buffer = jack_port_get_buffer(p->Port_, n);
    // JACK does not empty an output MIDI buffer between periods, so it is cleared even when
    // nothing is sent.
    jack_midi_clear_buffer(buffer);
    // Takes the flag and resets it in one step: each arming sends one burst.
    if (!p->Armed.exchange(false)) return 0;
    const jack_midi_data_t head[] = {0xF0, 0x7D, 0x01}, tail[] = {0x02, 0x03, 0xF7}, note[] = {0x90, 0x3C, 0x64};
    // The events are written in time order, at frames 0, 1 and 2, as JACK requires.
    jack_midi_event_write(buffer, 0, head, sizeof head);
    jack_midi_event_write(buffer, 1, tail, sizeof tail);
    jack_midi_event_write(buffer, 2, note, sizeof note);
    return 0;
  }
  jack_client_t* Client_ = nullptr;
  jack_port_t* Port_ = nullptr;
};

// What a port received, kept without allocating (JACK's process thread).
struct TReceivedBytes {
  static void Keep(const uint8_t* data, size_t n, void* self) {
    auto* r = static_cast<TReceivedBytes*>(self);
    const int i = r->Count.load();
    // Room for four messages of up to 16 bytes; anything beyond that is ignored.
    if (i >= 4 || n > sizeof r->Bytes[0]) return;
    std::memcpy(r->Bytes[i], data, n);
    r->Lengths[i] = n;
    // Stored last, so a thread that sees the new count also sees the bytes and the length.
    r->Count.store(i + 1);
  }
  // Valid only for i below Count.
  std::vector<uint8_t> At(int i) const { return {Bytes[i], Bytes[i] + Lengths[i]}; }
  uint8_t Bytes[4][16] = {};
  size_t Lengths[4] = {};
  std::atomic<int> Count{0};
};

TEST(JackMidiPortTest, SysExInPartsArrivesWholeAndANoteAfterItAlone) {
  TJackTestServer server;
  std::string why;
  if (!server.Start(why)) GTEST_SKIP() << "jackd cannot start here: " << why;
  TSysExInParts parts;
  ASSERT_TRUE(parts.Open());
  std::vector<std::string> sources;
  ASSERT_TRUE(JackMidiPortNames("zarvo-test list", true, sources));
  EXPECT_NE(std::find(sources.begin(), sources.end(), "parts:out"), sources.end());
  // Declared before the port that writes into it, so it is destroyed after that port.
  TReceivedBytes got;
  TJackMidiPort in;
  ASSERT_TRUE(in.OpenInput("zarvo-test", "in", "parts:out", &TReceivedBytes::Keep, &got));
  // A source that does not exist leaves nothing open.
  TJackMidiPort none;
  EXPECT_FALSE(none.OpenInput("zarvo-test", "in", "nobody:out", &TReceivedBytes::Keep, &got));
  EXPECT_FALSE(none.IsOpen());
  // JACK connects at its own pace: send again until something arrives.
  ASSERT_TRUE(WaitFor([&] {
    // Bursts sent before the connection stands are lost. Arming stops at the first arrival, and
    // since one burst holds both messages the count still reaches 2.
    if (got.Count.load() == 0) parts.Armed = true;
    return got.Count.load() >= 2;
  }, 10000));
  EXPECT_EQ(got.At(0), (std::vector<uint8_t>{0xF0, 0x7D, 0x01, 0x02, 0x03, 0xF7}));
  EXPECT_EQ(got.At(1), (std::vector<uint8_t>{0x90, 0x3C, 0x64}));
  EXPECT_EQ(in.Dropped(), 0u);
}

}  // namespace
