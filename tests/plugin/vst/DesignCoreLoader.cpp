// A bare host for an exported design: dlopen and the VST 2 declarations only,
// nothing else of the program. Plays note 69 for one second in blocks of 512
// and prints "sounding" when the output carried sound. Exit 0 on success.
#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "plugin/VstAbi.h"

using namespace vst;

static VstIntPtr Host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    std::fprintf(stderr, "dlopen: %s\n", dlerror());
    return 3;
  }
  auto entry = reinterpret_cast<PluginEntryProc>(dlsym(lib, "VSTPluginMain"));
  AEffect* e = entry ? entry(&Host) : nullptr;
  if (!e || e->magic != kEffectMagic) {
    std::fprintf(stderr, "no plug-in\n");
    return 4;
  }
  constexpr int kFrames = 512;
  e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
  e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
  e->dispatcher(e, effSetBlockSize, 0, kFrames, nullptr, 0.0f);
  e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
  VstMidiEvent on{};
  on.type = kVstMidiType;
  on.byteSize = sizeof on;
  on.midiData[0] = static_cast<char>(0x90);
  on.midiData[1] = 69;
  on.midiData[2] = 100;
  VstEvents events{};
  events.numEvents = 1;
  events.events[0] = reinterpret_cast<VstEvent*>(&on);
  e->dispatcher(e, effProcessEvents, 0, 0, &events, 0.0f);
  static float in[2][kFrames], out[2][kFrames];
  float* ins[2] = {in[0], in[1]};
  float* outs[2] = {out[0], out[1]};
  double peak = 0;
  for (int done = 0; done < 44100; done += kFrames) {
    e->processReplacing(e, ins, outs, kFrames);
    for (int k = 0; k < kFrames; ++k) peak = std::fmax(peak, std::fabs(out[0][k]));
  }
  e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0.0f);
  e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
  dlclose(lib);
  if (peak > 0.01) std::printf("sounding\n");
  return peak > 0.01 ? 0 : 5;
}
