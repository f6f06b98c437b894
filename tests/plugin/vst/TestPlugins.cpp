// Test plug-ins for the VST 2 host, built from this one source on our own
// interface header; ZT_KIND picks the variant (see CMakeLists.txt).
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "TestPluginRequests.h"
#include "plugin/VstAbi.h"

using namespace vst;

// The numbers also go into each variant's identity: ZT_GROW gets the ID "ZTg4" and version 1004.
// Only one digit is reserved for them in the ID.
#define ZT_GAIN 1
#define ZT_SYNTH 2
#define ZT_MANY 3
#define ZT_GROW 4
#define ZT_NOENTRY 5
#define ZT_BADMAGIC 6
#define ZT_CRASH 7
#define ZT_HANG 8

namespace {

// One plug-in instance. The effect handed to the host is a member, and its object field points
// back to the whole, so the instance must stay at one address from Create to effClose.
struct TTestPlugin {
  AEffect effect{};
  HostCallback host = nullptr;
  std::vector<float> params;
  // Keeps the bytes given out by effGetChunk alive after the call; the next effGetChunk overwrites
  // them.
  std::vector<uint8_t> chunk;
  double lastTempo = 0.0;
  double phase = 0.0;
  double rate = 44100.0;
  // The key that sounds, or -1 for none. There is one voice, so a new note replaces the old one.
  int note = -1;
  int program = 0;
  std::vector<int> midiLog;
};

TTestPlugin* Self(AEffect* e) { return static_cast<TTestPlugin*>(e->object); }

void CopyText(void* ptr, const char* text) { std::strcpy(static_cast<char*>(ptr), text); }

// Answers with 0 whatever it does not know or refuses, which the host reads as "not supported".
intptr_t Dispatcher(AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  TTestPlugin* p = Self(e);
  switch (opcode) {
    // The effect lives inside the deleted object, so e is dangling from here on and the host must
    // not touch it again.
    case effClose: delete p; return 1;
    case effSetSampleRate: p->rate = opt; return 1;
    case effSetProgram: p->program = static_cast<int>(value); return 1;
    case effGetProgram: return p->program;
    case effGetProgramNameIndexed:
      CopyText(ptr, index == 0 ? "First" : "Second");
      return 1;
    case effGetParamName:
      if (ZT_KIND == ZT_MANY) return 0;  // unnamed
      CopyText(ptr, "Gain");
      return 1;
    case effGetParamLabel: CopyText(ptr, ZT_KIND == ZT_MANY ? "" : "dB"); return 1;
    case effGetParamDisplay:
      if (ZT_KIND != ZT_GAIN || index < 0 || index >= static_cast<int32_t>(p->params.size())) return 0;
      // Deliberately long: "0.250 units of loudness" has 23 characters, which lets the card tests
      // see where the host cuts a text.
      std::snprintf(static_cast<char*>(ptr), 64, "%.3f units of loudness", p->params[static_cast<size_t>(index)]);
      return 1;
    case effGetEffectName:
    case effGetProductString:
      CopyText(ptr, ZT_KIND == ZT_SYNTH ? "ZT Synth" : ZT_KIND == ZT_MANY ? "" : "ZT Gain");
      return 1;
    case effGetVendorString: CopyText(ptr, ZT_KIND == ZT_MANY ? "" : "Zarvo Tests"); return 1;
    case effGetVstVersion: return 2400;
    case effCanDo:
      return std::strcmp(static_cast<char*>(ptr), "receiveVstMidiEvent") == 0 ? 1 : 0;
    case effProcessEvents: {
      auto* ev = static_cast<VstEvents*>(ptr);
      VstEvent* const* slots = ev->events;  // as many as numEvents, whatever the declaration says
      for (int i = 0; i < ev->numEvents; ++i) {
        auto* m = reinterpret_cast<VstMidiEvent*>(slots[i]);
        if (m->type != kVstMidiType) continue;
        // Room made at creation: logging must not allocate inside a block.
        if (p->midiLog.size() < p->midiLog.capacity())
          p->midiLog.push_back(static_cast<uint8_t>(m->midiData[0]) | static_cast<uint8_t>(m->midiData[1]) << 8 |
                             static_cast<uint8_t>(m->midiData[2]) << 16);
        // Drops the channel: 0x92, a note-on for channel 2, becomes 0x90.
        const int status = static_cast<uint8_t>(m->midiData[0]) & 0xF0;
        const int key = m->midiData[1];
        // A note-on with velocity 0 counts as a release, as MIDI has it. Only the sounding key can
        // be released: after 60 and then 64, letting go of 60 leaves 64 playing.
        if (status == 0x90 && m->midiData[2] > 0) p->note = key;
        else if ((status == 0x80 || status == 0x90) && key == p->note) p->note = -1;
      }
      return 1;
    }
    case effGetChunk:
      // A copy of the raw floats, so later parameter changes do not alter a chunk the host is
      // still reading.
      p->chunk.assign(reinterpret_cast<uint8_t*>(p->params.data()),
                      reinterpret_cast<uint8_t*>(p->params.data() + p->params.size()));
      *static_cast<void**>(ptr) = p->chunk.data();
      return static_cast<intptr_t>(p->chunk.size());
    case effSetChunk:
      // Only the exact size is taken, four bytes for one parameter. Any other size leaves the
      // values as they were.
      if (static_cast<size_t>(value) != p->params.size() * sizeof(float)) return 0;
      std::memcpy(p->params.data(), ptr, static_cast<size_t>(value));
      return 1;
    case effVendorSpecific:
      // Keeps the calling thread inside the plug-in until the flag is set or the limit has passed,
      // so a test can catch the host with a busy plug-in. Without a flag it returns at once.
      if (index == kZtHold) {
        auto* release = static_cast<std::atomic<bool>*>(ptr);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(value);
        while (release && !release->load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
      }
      // 120 bpm comes back as 120000. If the host gave no valid tempo, the stored -1 comes back as
      // -1000.
      if (index == kZtLastTempo) return static_cast<intptr_t>(p->lastTempo * 1000.0);
      if (index == kZtMidiLog) {
        if (value < 0) return static_cast<intptr_t>(p->midiLog.size());
        return value < static_cast<intptr_t>(p->midiLog.size()) ? p->midiLog[static_cast<size_t>(value)] : -1;
      }
      if (index == kZtGrow) {
        // The count changes before the host is told, so a host that reads the effect during the
        // callback already sees the new number. The host's answer is passed back to the test.
        e->numOutputs = static_cast<int32_t>(value);
        return p->host(e, audioMasterIOChanged, 0, 0, nullptr, 0.0f);
      }
      return 1;
    default: return 0;
  }
}

void SetParameter(AEffect* e, int32_t index, float v) {
  if (index >= 0 && index < static_cast<int32_t>(Self(e)->params.size())) Self(e)->params[index] = v;
}
float GetParameter(AEffect* e, int32_t index) {
  return index >= 0 && index < static_cast<int32_t>(Self(e)->params.size()) ? Self(e)->params[index] : 0.0f;
}

// The deprecated accumulating entry, left empty as some instruments do.
void EmptyProcess(AEffect*, float**, float**, int32_t) {}

void ProcessReplacing(AEffect* e, float** in, float** out, int32_t frames) {
  TTestPlugin* p = Self(e);
  if (ZT_KIND == ZT_SYNTH) {
    // The phase step per frame in radians. Note 69 gives 440 Hz, about 0.0627 at 44.1 kHz; twelve
    // keys higher doubles it. The phase is kept between blocks so that the sine runs on without a
    // jump.
    const double step = p->note >= 0 ? 2.0 * M_PI * 440.0 * std::pow(2.0, (p->note - 69) / 12.0) / p->rate : 0.0;
    for (int i = 0; i < frames; ++i) {
      const float s = p->note >= 0 ? static_cast<float>(0.5 * std::sin(p->phase)) : 0.0f;
      p->phase += step;
      for (int c = 0; c < e->numOutputs; ++c) out[c][i] = s;
    }
    return;
  }
  // Reads the transport and automates its own parameter every block.
  auto* time = reinterpret_cast<VstTimeInfo*>(p->host(e, audioMasterGetTime, 0, kVstTempoValid, nullptr, 0.0f));
  p->lastTempo = time && (time->flags & kVstTempoValid) ? time->tempo : -1.0;
  // The host is called back from inside its own block call, once per block, which is what the
  // allocation and automation tests rely on.
  p->host(e, audioMasterAutomate, 0, 0, nullptr, p->params[0]);
  // The starting value 0.5 passes the input unchanged, and 0.25 halves it.
  const float gain = p->params[0] * 2.0f;
  // The inputs repeat over the outputs: after growing to six outputs, output 5 reads input 5 % 2 =
  // 1. The variant with no inputs has returned above, so the divisor is not zero.
  for (int c = 0; c < e->numOutputs; ++c)
    for (int i = 0; i < frames; ++i) out[c][i] = in[c % e->numInputs][i] * gain;
}

// Shared by both entry points and called by neither in the variant without an entry, hence the
// attribute. The crash and the hang come before the first call to the host.
[[maybe_unused]] AEffect* Create(HostCallback host) {
  if (ZT_KIND == ZT_CRASH) std::raise(SIGSEGV);
  if (ZT_KIND == ZT_HANG)
    for (;;) pause();  // never answers
  // A host that does not state its version gets no plug-in, so no instance is made that nobody
  // would close.
  if (!host || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
  auto* p = new TTestPlugin;
  AEffect& e = p->effect;
  e.magic = ZT_KIND == ZT_BADMAGIC ? FourCC('N', 'o', 'p', 'e') : kEffectMagic;
  e.object = p;
  e.dispatcher = Dispatcher;
  e.setParameter = SetParameter;
  e.getParameter = GetParameter;
  e.processReplacing = ProcessReplacing;
  e.process = EmptyProcess;
  e.numPrograms = 2;
  // 3001 is far more than the card's drawn pages can show, so the tests can tell hidden parameters
  // from lost ones.
  e.numParams = ZT_KIND == ZT_MANY ? 3001 : 1;
  e.numInputs = ZT_KIND == ZT_SYNTH ? 0 : 2;
  e.numOutputs = 2;
  // Only the gain variant offers chunks. The others make the host save parameter by parameter,
  // which covers the second file form.
  e.flags = effFlagsCanReplacing | (ZT_KIND == ZT_GAIN ? effFlagsProgramChunks : 0) |
            (ZT_KIND == ZT_SYNTH ? effFlagsIsSynth : 0);
  e.uniqueID = FourCC('Z', 'T', 'g', static_cast<char>('0' + ZT_KIND));
  e.version = 1000 + ZT_KIND;
  e.ioRatio = 1.0f;
  p->host = host;
  p->params.assign(e.numParams, 0.5f);
  // Messages past 4096 are dropped, since the log never grows beyond this.
  p->midiLog.reserve(4096);
  return &e;
}

}  // namespace

#if ZT_KIND == ZT_SYNTH
// Older libraries export only "main".
extern "C" __attribute__((visibility("default"))) AEffect* ZtMain(HostCallback host) __asm__("main");
extern "C" AEffect* ZtMain(HostCallback host) { return Create(host); }
#elif ZT_KIND != ZT_NOENTRY
extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(HostCallback host) { return Create(host); }
#endif
