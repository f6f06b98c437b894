// The plug-in core: a Linux VST 2 library that runs the design appended to
// its own file (see designer/DesignExportFormat.h). Each exported .so is a
// copy of this library with its design, so it carries its own copy of the
// designer's engine; only VSTPluginMain is exported (exports.map).
//
// Threads: VSTPluginMain and the dispatcher run on the host's main thread
// (which this copy takes as its GUI thread); process and the parameter calls
// may come from the host's audio thread and take this copy's audio lock.

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/MidiStatus.h"
#include "base/Streams.h"
#include "base/TextTrim.h"
#include "cards/hosts/DesignHostCard.h"
#include "designer/CardSums.h"
#include "designer/DesignExport.h"
#include "designer/modules/DesignerModules.h"
#include "engine/AudioLock.h"
#include "engine/DSPBase.h"
#include "engine/EngineMessages.h"
#include "plugin/VstAbi.h"

using namespace vst;

namespace {

constexpr int32_t kMaxBlock = 8192;
constexpr int32_t kDefaultBlock = 44;
constexpr int32_t kMaxQueuedEvents = 1024;

// The design card the library runs: host audio goes straight into the
// design's input sums instead of coming over rack wires.
class TCoreCard final : public TPBPlugin {
 public:
  const float* const* HostInputs = nullptr;  // the block's first frame, per channel
  int32_t HostInputCount = 0;

  bool GatherInputs() override {
    Sounding = false;
    OutputSounding = false;
    const int32_t frames = BlockFrames();
    for (size_t p = 0; p < AudioInputs.size(); ++p) {
      TInputChannelSum* sum = AudioInputs[p]->InputSum;
      sum->ClearMix();
      if (!HostInputs || HostInputCount == 0) continue;
      const int32_t c = static_cast<int32_t>(2 * p);
      const float* l = HostInputs[std::min(c, HostInputCount - 1)];
      const float* r = HostInputs[std::min(c + 1, HostInputCount - 1)];
      double* mix = sum->MixBlock();
      for (int32_t k = 0; k < frames; ++k) {
        mix[2 * k] = l[k];
        mix[2 * k + 1] = r[k];
        if (l[k] != 0.0f || r[k] != 0.0f) Sounding = true;
      }
    }
    if (Sounding) SilentBlocks = 0;
    else if (SilentBlocks < INT32_MAX) ++SilentBlocks;
    return Sounding;
  }
};

struct TQueuedEvent {
  int64_t Frame = 0;
  TSynthCardEventData Event;
};

struct TCorePlugin {
  AEffect Effect{};
  HostCallback Host = nullptr;
  std::unique_ptr<TCoreCard> Card;
  TDSPRateContext Context{};
  int32_t Rate = 44100;
  int32_t Block = kDefaultBlock;
  std::string FileName;
  std::vector<uint8_t> Chunk;  // the last chunk handed to the host
  // Block-wise running for host calls of other lengths: the input and output
  // waiting, per channel; once entered, output lags by one block.
  bool Buffered = false;
  int32_t InChannels = 0, OutChannels = 2;
  std::vector<std::vector<float>> InFifo, OutFifo;
  int32_t InFill = 0, OutFill = 0;
  std::vector<std::vector<float>> BlockIn;
  std::vector<const float*> BlockInPointers;
  int64_t FramesRun = 0;  // frames taken from the host so far
  TQueuedEvent Events[kMaxQueuedEvents];
  int32_t EventCount = 0;
};

TCorePlugin* Of(AEffect* e) { return e ? static_cast<TCorePlugin*>(e->object) : nullptr; }

void InitLibraryOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    InitAudioLocks();
    InitRateContexts();
    InitPostToGui();
    RegisterDesignerModules();
  });
}

// What the first entry made on the heap goes when the host unloads the
// library: its globals, the only holders, go with it, and hosts that scan
// plug-ins load and unload a library many times. The host has closed every
// instance by then.
struct TUnloadCleanup {
  ~TUnloadCleanup() {
    FreePostToGui();
    FreeAudioLocks();
  }
} g_unloadCleanup;

// The library's own file: the exported .so the host loaded.
std::string OwnFile() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&InitLibraryOnce), &info) || !info.dli_fname) return {};
  return info.dli_fname;
}

void CopyText(void* ptr, const std::string& text, size_t room) {
  if (!ptr || room == 0) return;
  const size_t n = std::min(text.size(), room - 1);
  std::memcpy(ptr, text.data(), n);
  static_cast<char*>(ptr)[n] = 0;
}

void SizeBuffers(TCorePlugin& p) {
  const size_t room = static_cast<size_t>(2 * std::max(p.Block, kMaxBlock) + 2 * p.Block);
  p.InFifo.assign(static_cast<size_t>(p.InChannels), std::vector<float>(room, 0.0f));
  p.OutFifo.assign(static_cast<size_t>(p.OutChannels), std::vector<float>(room, 0.0f));
  p.BlockIn.assign(static_cast<size_t>(p.InChannels), std::vector<float>(static_cast<size_t>(p.Block), 0.0f));
  p.BlockInPointers.assign(static_cast<size_t>(p.InChannels), nullptr);
  p.InFill = p.OutFill = 0;
  p.Buffered = false;
}

// Rate and block into the card (GUI thread; the card takes the audio lock).
// The card runs in blocks of one millisecond, as in the rack.
void ApplyRate(TCorePlugin& p) {
  p.Block = std::max(1, p.Rate / 1000);
  UpdateRateContext(p.Context, p.Rate, p.Block);
  p.Card->SetRateContext(&p.Context);
  SizeBuffers(p);
}

void ReadTime(TCorePlugin& p) {
  if (!p.Host) return;
  const auto flags = kVstTempoValid | kVstTimeSigValid;
  auto* time = reinterpret_cast<VstTimeInfo*>(p.Host(&p.Effect, audioMasterGetTime, 0, flags, nullptr, 0.0f));
  if (!time) return;
  TSPMaster& m = p.Card->Master();
  if ((time->flags & kVstTempoValid) && time->tempo > 0.0) m.SetTempo(time->tempo);
  if ((time->flags & kVstTimeSigValid) && time->timeSigNumerator > 0 && time->timeSigDenominator > 0) {
    m.SetBeatsPerMeasure(time->timeSigNumerator);
    m.SetBeatValue(time->timeSigDenominator);
  }
}

// One block of the card: queued events due before its end, then the design.
void RunBlock(TCorePlugin& p, const float* const* in, float* const* out, int32_t outOffset) {
  const int64_t end = p.FramesRun + p.Block;
  int32_t kept = 0;
  for (int32_t i = 0; i < p.EventCount; ++i) {
    if (p.Events[i].Frame < end) p.Card->MidiIn(p.Events[i].Event);
    else p.Events[kept++] = p.Events[i];
  }
  p.EventCount = kept;
  p.Card->HostInputs = in;
  p.Card->HostInputCount = p.InChannels;
  p.Card->Process();
  p.Card->HostInputs = nullptr;
  const double* block = p.Card->AudioOutputs.empty() ? nullptr : p.Card->AudioOutputs[0]->OutputSum->OutputBlock();
  for (int32_t c = 0; c < p.OutChannels; ++c)
    for (int32_t k = 0; k < p.Block; ++k)
      out[c][outOffset + k] = block ? static_cast<float>(block[2 * k + (c & 1)]) : 0.0f;
  p.FramesRun = end;
}

void ProcessReplacing(AEffect* e, float** inputs, float** outputs, VstInt32 frames) {
  TCorePlugin* p = Of(e);
  if (!p || frames <= 0) return;
  TAudioLockGuard lock;
  ReadTime(*p);
  const int32_t b = p->Block;
  if (!p->Buffered && frames % b == 0) {
    // Whole blocks: straight through, no delay.
    for (int32_t at = 0; at < frames; at += b) {
      for (int32_t c = 0; c < p->InChannels; ++c) p->BlockInPointers[static_cast<size_t>(c)] = inputs[c] + at;
      RunBlock(*p, p->BlockInPointers.data(), outputs, at);
    }
    return;
  }
  if (!p->Buffered) {
    // From here on the output lags one block: a block of silence goes first.
    p->Buffered = true;
    for (auto& ch : p->OutFifo) std::fill(ch.begin(), ch.begin() + b, 0.0f);
    p->OutFill = b;
    p->InFill = 0;
  }
  for (int32_t done = 0; done < frames;) {
    const int32_t take = std::min(frames - done, b - p->InFill);
    for (int32_t c = 0; c < p->InChannels; ++c)
      std::memcpy(p->InFifo[static_cast<size_t>(c)].data() + p->InFill, inputs[c] + done, sizeof(float) * static_cast<size_t>(take));
    p->InFill += take;
    // The output waiting covers at least what is asked: one block ahead.
    for (int32_t c = 0; c < p->OutChannels; ++c) {
      float* src = p->OutFifo[static_cast<size_t>(c)].data();
      std::memcpy(outputs[c] + done, src, sizeof(float) * static_cast<size_t>(take));
      std::memmove(src, src + take, sizeof(float) * static_cast<size_t>(p->OutFill - take));
    }
    p->OutFill -= take;
    done += take;
    if (p->InFill == b) {
      for (int32_t c = 0; c < p->InChannels; ++c) p->BlockInPointers[static_cast<size_t>(c)] = p->InFifo[static_cast<size_t>(c)].data();
      float* outPointers[2];
      for (int32_t c = 0; c < p->OutChannels; ++c) outPointers[c] = p->OutFifo[static_cast<size_t>(c)].data();
      RunBlock(*p, p->BlockInPointers.data(), outPointers, p->OutFill);
      p->OutFill += b;
      p->InFill = 0;
    }
  }
}

void ProcessAccumulating(AEffect* e, float** inputs, float** outputs, VstInt32 frames) {
  TCorePlugin* p = Of(e);
  if (!p || frames <= 0 || frames > kMaxBlock) return;
  float left[kMaxBlock], right[kMaxBlock];
  float* mine[2] = {left, right};
  ProcessReplacing(e, inputs, mine, frames);
  for (int32_t c = 0; c < p->OutChannels; ++c)
    for (int32_t k = 0; k < frames; ++k) outputs[c][k] += mine[c][k];
}

TSPGuiController* ParamControl(TCorePlugin& p, VstInt32 index) {
  return index >= 0 ? p.Card->ParamControl(TPBPlugin::BaseParamCount() + index) : nullptr;
}

void SetParameter(AEffect* e, VstInt32 index, float value) {
  TCorePlugin* p = Of(e);
  if (!p || !ParamControl(*p, index) || !std::isfinite(value)) return;
  TAudioLockGuard lock;
  p->Card->SetParamNormalized(TPBPlugin::BaseParamCount() + index, std::clamp(value, 0.0f, 1.0f));
}

float GetParameter(AEffect* e, VstInt32 index) {
  TCorePlugin* p = Of(e);
  if (!p || !ParamControl(*p, index)) return 0.0f;
  return p->Card->GetParamNormalized(TPBPlugin::BaseParamCount() + index);
}

void QueueEvents(TCorePlugin& p, const VstEvents* events) {
  if (!events) return;
  for (VstInt32 i = 0; i < events->numEvents && p.EventCount < kMaxQueuedEvents; ++i) {
    const VstEvent* ev = events->events[i];
    if (!ev || ev->type != kVstMidiType) continue;
    const auto* m = reinterpret_cast<const VstMidiEvent*>(ev);
    const auto status = static_cast<uint8_t>(m->midiData[0]);
    if (status < 0x80 || status >= 0xF0) continue;
    TQueuedEvent q;
    q.Frame = p.FramesRun + std::max<VstInt32>(0, m->deltaFrames) + (p.Buffered ? p.InFill : 0);
    q.Event.Status = static_cast<int16_t>(status & 0xF0);
    q.Event.Channel = static_cast<int16_t>(status & 0x0F);
    q.Event.Data1 = static_cast<int16_t>(m->midiData[1] & 0x7F);
    q.Event.Data2 = static_cast<int16_t>(m->midiData[2] & 0x7F);
    if (q.Event.Status == midi::kPitchBend) {
      q.Event.Data2 = static_cast<int16_t>((q.Event.Data2 << 7 | q.Event.Data1) - 8192);
      q.Event.Data1 = 0;
    }
    // A note-on of velocity 0 is a note-off.
    if (q.Event.Status == midi::kNoteOn && q.Event.Data2 == 0) q.Event.Status = midi::kNoteOff;
    p.Events[p.EventCount++] = q;
  }
}

std::string ControlText(TCorePlugin& p, VstInt32 index) {
  TSPGuiController* c = ParamControl(p, index);
  return c ? c->GetValueText(c->GetValue(-1)) : std::string();
}

VstIntPtr GetChunk(TCorePlugin& p, bool program, void* ptr) {
  if (!ptr) return 0;
  TMemoryStream s;
  try {
    p.Card->SaveProgram(s, program);
  } catch (const std::exception&) {
    return 0;
  }
  p.Chunk = std::move(s.Bytes());
  *static_cast<void**>(ptr) = p.Chunk.data();
  return static_cast<VstIntPtr>(p.Chunk.size());
}

VstIntPtr SetChunk(TCorePlugin& p, bool program, void* ptr, VstIntPtr size) {
  if (!ptr || size <= 0) return 0;
  const auto* bytes = static_cast<const uint8_t*>(ptr);
  TMemoryStream s(std::vector<uint8_t>(bytes, bytes + size));
  try {
    p.Card->LoadProgram(s, program);
  } catch (const std::exception&) {
    return 0;
  }
  return 1;
}

VstIntPtr Dispatcher(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  TCorePlugin* p = Of(e);
  if (!p) return 0;
  if (IsGuiThread()) DeliverPostsToGui();
  TPBPlugin& card = *p->Card;
  switch (opcode) {
    case effOpen: return 0;
    case effClose:
      e->object = nullptr;
      delete p;
      return 1;
    case effSetProgram:
      if (value >= 0 && value < card.ProgramCount) card.SetProgram(static_cast<int32_t>(value));
      return 0;
    case effGetProgram: return card.CurrentProgram;
    case effSetProgramName:
      if (ptr && card.CurrentProgram >= 0 && card.CurrentProgram < static_cast<int32_t>(card.Programs.size()))
        card.Programs[static_cast<size_t>(card.CurrentProgram)].Name = std::string(static_cast<const char*>(ptr)).substr(0, kVstMaxProgNameLen);
      return 0;
    case effGetProgramName:
      if (card.CurrentProgram >= 0 && card.CurrentProgram < static_cast<int32_t>(card.Programs.size()))
        CopyText(ptr, card.Programs[static_cast<size_t>(card.CurrentProgram)].Name, kVstMaxProgNameLen + 1);
      return 0;
    case effGetProgramNameIndexed:
      if (index < 0 || index >= static_cast<VstInt32>(card.Programs.size())) return 0;
      CopyText(ptr, card.Programs[static_cast<size_t>(index)].Name, kVstMaxProgNameLen + 1);
      return 1;
    case effGetParamLabel: CopyText(ptr, "", kVstMaxParamStrLen + 1); return 0;
    case effGetParamDisplay: CopyText(ptr, ControlText(*p, index), 24); return 0;
    case effGetParamName: {
      TSPGuiController* c = ParamControl(*p, index);
      CopyText(ptr, c ? c->Caption : std::string(), 32);
      return 0;
    }
    case effCanBeAutomated: return ParamControl(*p, index) ? 1 : 0;
    case effSetSampleRate:
      if (opt >= 1000.0f && opt <= 768000.0f) {
        p->Rate = static_cast<int32_t>(std::lround(opt));
        ApplyRate(*p);
      }
      return 0;
    case effSetBlockSize: return 0;  // any host block runs in the card's own blocks
    case effMainsChanged:
      if (value) {
        TAudioLockGuard lock;
        card.Master().AllNotesOff(false);
        p->EventCount = 0;
      }
      return 0;
    case effGetChunk: return GetChunk(*p, index != 0, ptr);
    case effSetChunk: return SetChunk(*p, index != 0, ptr, value);
    case effProcessEvents: {
      TAudioLockGuard lock;
      QueueEvents(*p, static_cast<const VstEvents*>(ptr));
      return 1;
    }
    case effGetPlugCategory: return p->Effect.flags & effFlagsIsSynth ? 2 : 1;
    case effGetEffectName: CopyText(ptr, card.DisplayName, kVstMaxEffectNameLen + 1); return 1;
    case effGetVendorString: CopyText(ptr, card.Master().List()->Author, kVstMaxVendorStrLen); return 1;
    case effGetProductString: CopyText(ptr, card.DisplayName, kVstMaxProductStrLen); return 1;
    case effGetVendorVersion: return 1;
    case effGetVstVersion: return 2400;
    case effCanDo: {
      if (!ptr) return 0;
      const std::string what = static_cast<const char*>(ptr);
      if (what == "receiveVstEvents" || what == "receiveVstMidiEvent" || what == "receiveVstTimeInfo") return 1;
      return -1;
    }
    case effGetTailSize: return 0;
    case effEditGetRect: case effEditOpen: return 0;  // no editor: hosts show the parameters
    default: return 0;
  }
}

VstInt32 IdOf(const std::string& text) {
  char c[4] = {' ', ' ', ' ', ' '};
  for (size_t i = 0; i < 4 && i < text.size(); ++i) c[i] = text[i];
  return FourCC(c[0], c[1], c[2], c[3]);
}

std::unique_ptr<TCorePlugin> Open(HostCallback host) {
  InitLibraryOnce();
  auto p = std::make_unique<TCorePlugin>();
  p->Host = host;
  p->FileName = OwnFile();
  std::vector<uint8_t> bytes;
  {
    std::ifstream f(p->FileName, std::ios::binary);
    if (!f) return nullptr;
    bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  p->Card = std::make_unique<TCoreCard>();
  TSPMaster& master = p->Card->Master();
  auto list = std::make_unique<TSPList>();
  list->Master = &master;
  list->SetTopLevel(true);
  std::string version, error;
  if (!ReadExportedDesign(bytes.data(), bytes.size(), *list, version, &error)) return nullptr;
  const bool hasPresets = !list->Presets.empty();
  master.AdoptDesign(std::move(list), p->FileName, version);
  if (hasPresets && !p->Card->PresetsConverted) p->Card->ConvertPresetsToPrograms();
  // Named as the design calls itself, else after its file ("MySaw.so" plays as "MySaw").
  if (!p->Card->Master().List()->CaptionText.empty())
    p->Card->DisplayName = p->Card->Master().List()->CaptionText;
  else if (const std::string stem = std::filesystem::path(p->FileName).stem().string(); !stem.empty())
    p->Card->DisplayName = stem;
  // The card's volume and pan are no parameters of the plug-in: its output
  // stage stays at unity, so the design's output is the plug-in's.
  for (auto& program : p->Card->Programs)
    if (!program.Values.empty()) program.Values[0] = 1.0f;
  p->Card->SetParamNormalized(0, 1.0f);
  p->InChannels = 2 * static_cast<int32_t>(p->Card->AudioInputs.size());
  p->OutChannels = 2;
  ApplyRate(*p);
  AEffect& e = p->Effect;
  e.magic = kEffectMagic;
  e.dispatcher = &Dispatcher;
  e.process = &ProcessAccumulating;
  e.processReplacing = &ProcessReplacing;
  e.setParameter = &SetParameter;
  e.getParameter = &GetParameter;
  e.numPrograms = p->Card->ProgramCount;
  e.numParams = p->Card->DesignParamCount();
  e.numInputs = p->InChannels;
  e.numOutputs = p->OutChannels;
  e.flags = effFlagsCanReplacing | effFlagsProgramChunks | (p->InChannels == 0 ? effFlagsIsSynth : 0);
  e.ioRatio = 1.0f;
  e.object = p.get();
  e.uniqueID = IdOf(p->Card->Master().List()->PluginId);
  e.version = 1;
  return p;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(HostCallback host) {
  try {
    std::unique_ptr<TCorePlugin> p = Open(host);
    if (!p) return nullptr;
    return &p.release()->Effect;
  } catch (...) {
    return nullptr;
  }
}
