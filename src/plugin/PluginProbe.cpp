#include "plugin/PluginProbe.h"

#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/FileUtils.h"

namespace {

// The head of the published effect record as far as a probe reads it
// (64-bit layout: pointer-sized dispatcher arguments and result).
struct TProbeEffect;
using TProbeCallback = intptr_t (*)(TProbeEffect*, int32_t, int32_t, intptr_t, void*, float);
using TProbeDispatcher = intptr_t (*)(TProbeEffect*, int32_t, int32_t, intptr_t, void*, float);
using TProbeEntry = TProbeEffect* (*)(TProbeCallback);

struct TProbeEffect {
  int32_t Magic;
  TProbeDispatcher Dispatcher;
  void* Process;
  void* SetParameter;
  void* GetParameter;
  int32_t NumPrograms;
  int32_t NumParams;
  int32_t NumInputs;
  int32_t NumOutputs;
  int32_t Flags;
};
static_assert(offsetof(TProbeEffect, Dispatcher) == 8);
static_assert(offsetof(TProbeEffect, Flags) == 56);

constexpr int32_t kEffectMagic = ('V' << 24) | ('s' << 16) | ('t' << 8) | 'P';
constexpr int32_t kFlagIsSynth = 1 << 8;
constexpr int32_t kOpOpen = 0;
constexpr int32_t kOpClose = 1;
constexpr int32_t kOpGetProductString = 48;
constexpr int32_t kHostVersion = 1;
constexpr int32_t kHostGetVendorString = 32;
constexpr int32_t kHostGetProductString = 33;

// Enough of a host for a plug-in's start-up: version, names, nothing else.
intptr_t ProbeHostCallback(TProbeEffect*, int32_t opcode, int32_t, intptr_t, void* ptr, float) {
  switch (opcode) {
    case kHostVersion:
      return 2400;
    case kHostGetVendorString:
    case kHostGetProductString:
      if (ptr) std::strcpy(static_cast<char*>(ptr), "Zarvo");
      return 1;
    default:
      return 0;
  }
}

std::string Trimmed(const char* text) {
  std::string s(text);
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

TPluginProbeAnswer ProbePluginHere(const std::string& fileName, TProbeMode mode) {
  TPluginProbeAnswer answer;
  void* handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return answer;
  answer.Loaded = true;
  if (mode == TProbeMode::Card) {
    answer.CardEntry = dlsym(handle, "issynthcard") != nullptr;
    return answer;
  }
  void* entry = dlsym(handle, "VSTPluginMain");
  if (!entry) entry = dlsym(handle, "main");
  if (!entry) return answer;
  TProbeEffect* effect = reinterpret_cast<TProbeEntry>(entry)(ProbeHostCallback);
  if (!effect || effect->Magic != kEffectMagic || !effect->Dispatcher) return answer;
  answer.IsVST = true;
  answer.IsSynth = (effect->Flags & kFlagIsSynth) != 0;
  effect->Dispatcher(effect, kOpOpen, 0, 0, nullptr, 0.0f);
  char name[256 + 64] = {};
  const intptr_t got = effect->Dispatcher(effect, kOpGetProductString, 0, 0, name, 0.0f);
  name[255] = 0;
  answer.Name = got ? Trimmed(name) : std::string();
  if (answer.Name.empty()) answer.Name = Trimmed(ExtractFileTitle(fileName).c_str());
  if (answer.Name.empty()) answer.Name = "VSTPlugin";
  effect->Dispatcher(effect, kOpClose, 0, 0, nullptr, 0.0f);
  return answer;
}
