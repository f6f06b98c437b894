/*
 * Wraps a hosted plug-in so that the rack can treat it as a card. PrepareInitialize loads the
 * library and takes the port counts, parameter count, category and names from it, and
 * DeclareParams then builds descriptors from the plug-in's own parameters. Indexes below
 * kFirstPluginParam are handled by the card base, while higher ones are read from and written to
 * the plug-in directly. Each block is converted to float, processed, and converted back with the
 * master gain. Automation travels the other way, through three atomics.
 */
#include "cards/VstHostCard.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "designer/CardSums.h"
#include "engine/AudioLock.h"
#include "plugin/ParamDescriptor.h"

namespace {

// Strips spaces and tabs from both ends, and optionally lowers the case. A string of blanks alone
// has no first character to find and becomes empty. The lambda takes unsigned char because tolower
// is undefined for negative values other than EOF.
std::string TrimLower(std::string s, bool lower) {
  size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  s = b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
  if (lower) std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

}  // namespace

TVSTPluginMaster::TVSTPluginMaster() {
  DisplayName = "VSTPlugin";
  Author = "Tallowmarsh";
  Description = "VST Plugin Host - Handles the interface to a VST plugin.";
  Category = kCategoryEffect;
  HelpContext = 1307;
  SetUniqueId('V', 's', 'T', 'm');
  SetParameterCount(kFirstPluginParam);
}

// The plug-in holds a pointer to this card, so the callback is removed before the members are
// destroyed; a late report would otherwise reach a dying object.
TVSTPluginMaster::~TVSTPluginMaster() { Plugin.SetAutomateHandler(nullptr, nullptr); }

std::string TVSTPluginMaster::ParamCaption(const std::string& name, const std::string& label) {
  // Compared without case or outer blanks: "Gain" with the label " gain " stays "Gain", while
  // "Cutoff" with "Hz" becomes "Cutoff:Hz".
  if (TrimLower(label, true) == TrimLower(name, true)) return name;
  return name + ":" + label;
}

void TVSTPluginMaster::PrepareInitialize() {
  if (Context) Plugin.SetFormat(Context->SampleRate, Context->BlockSize);
  // Each hosted plug-in has a table of its own.
  static std::mt19937 random{std::random_device{}()};
  // The random part always has four digits, 1000 to 1999, and the address follows it, so two cards
  // alive at the same time differ even when they draw the same number.
  TableKey = "vstm" + std::to_string(1000 + random() % 1000) + std::to_string(reinterpret_cast<uintptr_t>(this));
  // With no path or a failed load, the card keeps the constructor's name, category and 15
  // parameters.
  if (PluginPath.empty() || !Plugin.LoadPlugin(PluginPath)) return;
  const int ins = Plugin.Effect->numInputs, outs = Plugin.Effect->numOutputs;
  if (Plugin.IsSynth) {
    // Ports are stereo, so channels are paired and rounded up: 5 outputs need (5 + 1) / 2 = 3
    // ports, the last carrying a single channel.
    if (outs > 2) AudioOutputCount = (outs + 1) / 2;
  } else if (ins > 2) {
    AudioInputCount = (ins + 1) / 2;
    AudioOutputCount = outs > 2 ? (outs + 1) / 2 : 1;
  }
  // The port counts must be settled before this call.
  BuildPorts();
  Plugin.VstVersion = Plugin.GetVstVersion();
  UniqueId = Plugin.Effect->uniqueID;
  // A plug-in that reports no programs still counts as having one.
  ProgramCount = std::max(Plugin.Effect->numPrograms, 1);
  Plugin.SetAutomateHandler(&TVSTPluginMaster::Automated, this);
  Category = Plugin.IsSynth ? kCategoryInstrument : kCategoryEffect;
  // Eight plug-in parameters make 23 in all, with the plug-in's own at 15 to 22.
  SetParameterCount(kFirstPluginParam + Plugin.NumParams);
  DisplayName = Plugin.PluginName;
  Description = "VST Plugin - " + Plugin.PluginName + " by " + Plugin.VendorName + " . Version " +
                std::to_string(Plugin.Version);
  ProgramChunks = Plugin.ProgramChunks;
}

void TVSTPluginMaster::DeclareParams() {
  TDSPPLuginX::DeclareParams();
  if (ParamInfoCount() < kFirstPluginParam) return;
  DeclareParamFloat(75, Descriptor(kGain), "Gain", 0, 1000, 0, 2000, 0.0f, 1502.0f, 1.0f, 3, "Master gain");
  Descriptor(kGain).Caption = "Gain";
  for (int32_t i = 11; i < kFirstPluginParam; ++i) DeclareParam(54, Descriptor(i), "Reserved", 0, 0, 0, 1, "Do Not use");
  for (int32_t i = kFirstPluginParam; i < ParamInfoCount(); ++i) {
    const int p = i - kFirstPluginParam;
    const std::string caption = ParamCaption(Plugin.GetParamName(p), Plugin.GetParamLabel(p));
    float v = 0.0f;
    Plugin.GetParameter(p, v);
    // The plug-in's present value becomes the default, as a whole number of steps of 1e-8: 0.25 is
    // stored as 25000000. DefaultNorm below keeps the float itself. The caption is cut to 24 bytes
    // and the longer text to 96.
    DeclareParamFloat(35, Descriptor(i), caption.substr(0, 24), 1, static_cast<int32_t>(std::lround(v * 1e8)), 0,
                      100000000, 0.0f, 1.0f, 0.0f, 0, caption.substr(0, 96));
    Descriptor(i).DefaultNorm = v;
  }
  for (int32_t i = kGain; i < ParamInfoCount(); ++i) Descriptor(i).IsGlobal = true;
}

void TVSTPluginMaster::SetRateContext(TDSPRateContext* given) {
  TDSPPLuginX::SetRateContext(given);
  if (Context) Plugin.SetFormat(Context->SampleRate, Context->BlockSize);
}

void TVSTPluginMaster::CtrlChanged(int32_t index) {
  TDSPPLuginX::CtrlChanged(index);
  // MasterGain is kept ready for ProcessAudio, so the fader curve is not evaluated for each block.
  if (index == kGain) MasterGain = FaderToGain(TDSPPLuginX::GetParamInt(kGain) * 0.001);
}

float TVSTPluginMaster::GetParamValue(int32_t i) {
  if (i < kFirstPluginParam) return TDSPPLuginX::GetParamValue(i);
  // Starts at zero, which is what the caller gets if the wrapper leaves v unwritten.
  float v = 0.0f;
  Plugin.GetParameter(i - kFirstPluginParam, v);
  return v;
}

int32_t TVSTPluginMaster::GetParamInt(int32_t i) {
  if (i < kFirstPluginParam) return TDSPPLuginX::GetParamInt(i);
  return static_cast<int32_t>(std::lround(GetParamValue(i)));
}

float TVSTPluginMaster::GetParamNormalized(int32_t i) {
  if (i < kFirstPluginParam) return TDSPPLuginX::GetParamNormalized(i);
  return GetParamValue(i);
}

// For the plug-in's parameters the plain and the normalized value are the same 0 to 1 number, so
// both setters end in SetParamNormalized.
void TVSTPluginMaster::SetParamValue(int32_t i, double x) {
  if (i < kFirstPluginParam) TDSPPLuginX::SetParamValue(i, x);
  else SetParamNormalized(i, x);
}

void TVSTPluginMaster::SetParamNormalized(int32_t i, double x) {
  if (i < kFirstPluginParam) {
    TDSPPLuginX::SetParamNormalized(i, x);
    return;
  }
  // Keeps the change from falling into a block being processed under the same lock. Values outside
  // the range are clamped, so 1.2 arrives as 1.0.
  TAudioLockGuard lock;
  Plugin.SetParameter(i - kFirstPluginParam, static_cast<float>(std::clamp(x, 0.0, 1.0)));
}

void TVSTPluginMaster::Automated(void* card, int32_t index, float value) {
  // On the plug-in's thread, often inside the block: no allocation, no lock.
  auto* self = static_cast<TVSTPluginMaster*>(card);
  // Stored as a card index: the plug-in's parameter 3 is reported as 18.
  self->LastAutomatedIndex.store(index + kFirstPluginParam, std::memory_order_relaxed);
  self->LastAutomatedValue.store(value, std::memory_order_relaxed);
  // The count goes up last, with release order: a reader that loads it with acquire and sees the
  // new count also sees this index and value, or newer ones. Reports that arrive between two reads
  // overwrite each other, so only the count tells how many there were.
  self->AutomationCount.fetch_add(1, std::memory_order_release);
}

void TVSTPluginMaster::NoteOn(const TSynthCardEventData& event) {
  // The masks keep the bytes within MIDI's ranges, 16 channels and 7-bit data: channel 2 gives
  // status 0x92. NoteOff uses 0x80 in the same way, with velocity 0.
  Plugin.SendMidi(static_cast<uint8_t>(0x90 + (event.Channel & 15)), static_cast<uint8_t>(event.Data1 & 127),
                  static_cast<uint8_t>(event.Data2 & 127));
}

void TVSTPluginMaster::NoteOff(const TSynthCardEventData& event) {
  Plugin.SendMidi(static_cast<uint8_t>(0x80 + (event.Channel & 15)), static_cast<uint8_t>(event.Data1 & 127), 0);
}

void TVSTPluginMaster::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  OutputSounding = false;
  if (!Plugin.Loaded) return;
  // The smaller of the two block lengths, so neither the card's nor the wrapper's buffers are
  // overrun.
  const int32_t frames = std::min(BlockFrames(), Plugin.BlockLength());
  if (!Plugin.IsSynth) {
    const int chans = Plugin.Effect->numInputs;
    float* const* in = Plugin.Inputs();
    // Cleared first because a plug-in may have more inputs than the ports below can fill; those
    // channels then get silence, not samples from an earlier block.
    for (int c = 0; c < chans && c < Plugin.NumInputs(); ++c) std::fill(in[c], in[c] + frames, 0.0f);
    if (chans == 1) {
      const double* s = AudioInputs[0]->InputSum->MixBlock();
      // A single input gets the average of both sides: 0.8 and 0.4 give 0.6.
      for (int32_t i = 0; i < frames; ++i) in[0][i] = static_cast<float>((s[2 * i] + s[2 * i + 1]) * 0.5);
    } else {
      for (size_t j = 0; j < AudioInputs.size() && static_cast<int>(2 * j) < chans; ++j) {
        const double* s = AudioInputs[j]->InputSum->MixBlock();
        const int l = static_cast<int>(2 * j);
        // Port j feeds channels 2j and 2j + 1. With an odd count the last port has one channel
        // left, which gets the average: of 3 inputs, port 1 fills channel 2.
        if (l + 1 < chans) {
          for (int32_t i = 0; i < frames; ++i) in[l][i] = static_cast<float>(s[2 * i]), in[l + 1][i] = static_cast<float>(s[2 * i + 1]);
        } else {
          for (int32_t i = 0; i < frames; ++i) in[l][i] = static_cast<float>((s[2 * i] + s[2 * i + 1]) * 0.5);
        }
      }
    }
  }
  const bool ran = Plugin.Process();
  bool sounding = false;
  const int chans = std::min(Plugin.Effect->numOutputs, Plugin.NumOutputs());
  float* const* out = Plugin.Outputs();
  const double g = MasterGain;
  // Only into ports that exist: an effect keeps one output port whatever its
  // channel count, so channels past that port are dropped.
  for (size_t j = 0; j < AudioOutputs.size(); ++j) {
    double* d = AudioOutputs[j]->OutputSum->OutputBlock();
    const int l = static_cast<int>(2 * j);
    for (int32_t i = 0; i < frames; ++i) {
      // The zeros remain when the plug-in did not run or the port has no channel, so the output is
      // overwritten with silence.
      double a = 0, b = 0;
      if (ran && chans == 1) {
        // A lone output channel goes to both sides at full level.
        a = b = out[0][i] * g;
      } else if (ran && l + 1 < chans) {
        a = out[l][i] * g;
        b = out[l + 1][i] * g;
      } else if (ran && l < chans) {
        // The unpaired last channel of an odd count goes to both sides at half level: a sample of
        // 0.8 gives 0.4 on each with a gain of 1.
        a = b = 0.5 * out[l][i] * g;
      }
      d[2 * i] = a;
      d[2 * i + 1] = b;
      // There is no threshold: one nonzero sample in any port, or a NaN, marks the block as
      // sounding.
      if (a != 0 || b != 0 || std::isnan(a) || std::isnan(b)) sounding = true;
    }
  }
  OutputSounding = sounding;
}

std::unique_ptr<TDSPPLuginX> CreateVstHostCard(const std::string& path) {
  auto card = std::make_unique<TVSTPluginMaster>();
  // Only stores the path, so the caller still has to initialize the card before a plug-in is
  // there.
  card->OpenPlugin(path);
  return card;
}
