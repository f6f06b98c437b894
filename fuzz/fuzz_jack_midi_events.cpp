// The events a JACK MIDI input port receives from other clients, joined into
// whole messages (TMidiEventJoiner). The input is events, each a length byte
// and that many bytes (a length byte of 255 takes the next two bytes as a
// longer length, for SysEx over the joiner's buffer). Checks: a SysEx comes
// out whole (its start and end byte) and within the buffer, every other
// message is one event as it came in, and nothing starts with a data byte.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FuzzSupport.h"
#include "engine/JackMidiPort.h"

namespace {

[[noreturn]] void Fail(const char* why) {
  std::fprintf(stderr, "fuzz_jack_midi_events: %s\n", why);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TFuzzBytes padded;
  TMidiEventJoiner joiner;
  TFuzzInput in{data, size};
  while (in.Size > 0) {
    size_t n = in.TakeByte();
    if (n == 255) n = (static_cast<size_t>(in.TakeByte()) << 8 | in.TakeByte()) * 4;
    // An event longer than what is left repeats the rest (a long SysEx from a short input).
    padded.assign(n, 0);
    for (size_t i = 0; i < n && in.Size > 0; ++i) padded[i] = in.Data[i % in.Size];
    const size_t used = n < in.Size ? n : in.Size;
    in.Data += used;
    in.Size -= used;
    const uint8_t* event = padded.data();
    joiner.Take(event, n, [&](const uint8_t* d, size_t m) {
      if (m == 0) Fail("an empty message");
      if (d[0] < 0x80) Fail("a message that starts with a data byte");
      if (d[0] == 0xF0) {
        if (d[m - 1] != 0xF7) Fail("a SysEx without its end byte");
        if (m > TMidiEventJoiner::kLongestSysEx) Fail("a SysEx over the buffer");
      } else if (d != event || m != n) {
        Fail("a message that is not the event as it came in");
      }
    });
  }
  return 0;
}
