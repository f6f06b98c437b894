/*
 * Wraps a hosted VST plug-in as a card: the card's own parameters stay with the base class, while
 * those from kFirstPluginParam up are read from and written to the plug-in. PrepareInitialize
 * loads the plug-in and takes its ports, counts and names, which DeclareParams then describes.
 * Each block, ProcessAudio copies the input sums into the plug-in's buffers, runs it and writes
 * its scaled output. Bank and program files are read in full before they are applied. Automation
 * and channel changes noticed while audio runs are posted to AutomatedOnGui, which handles them on
 * the GUI thread.
 */
#include "cards/hosts/VstHostCard.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>

#include "base/MidiStatus.h"
#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "designer/CardSums.h"
#include "engine/AudioLock.h"
#include "plugin/VstEditorHook.h"
#include "base/FileSearch.h"
#include "base/FileUtils.h"
#include "base/DataFolderTree.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamRow.h"
#include "plugin/SubPresets.h"
#include "plugin/HostMessages.h"
#include "sequencer/Sequencer.h"
#include "song/MidiHelpers.h"
#include "song/xsStreamUtils.h"

const char* const kVstHostModuleId = "INSTRVSTMASTER1.DLL";
// Null until the editor's side sets it; ShowEditor tests it and answers false while it is null.
bool (*TInstrVSTMaster1::OpenEditorHook)(TInstrVSTMaster1& card) = nullptr;

namespace {

// Strips spaces and tabs at both ends; a string of nothing else becomes empty. The lambda takes an
// unsigned char because std::tolower is undefined for negative values, which a plain char above
// 127 can be.
std::string TrimLower(std::string s, bool lower) {
  size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  s = b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
  if (lower) std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

}  // namespace

// Makes a card with no plug-in in it. Its identity, category and parameter count are placeholders
// that PrepareInitialize replaces once a plug-in has loaded.
TInstrVSTMaster1::TInstrVSTMaster1() {
  DisplayName = kIdentity.DisplayName;
  Author = "Tallowmarsh";
  Description = kIdentity.Description;
  Category = kCategoryEffect;
  HelpContext = kIdentity.HelpContext;
  SetUniqueId('V', 's', 'T', 'm');
  SetParameterCount(kIdentity.ParamCount);
  UseParamPagesEditor(*this);
}

TInstrVSTMaster1::~TInstrVSTMaster1() {
  Destroying = true;  // the window closing now posts nothing for this card
  // An open editor window must not outlive the wrapper it draws.
  CloseVstPluginEditor(Plugin);
  // The handler goes before the posts are cancelled: in the other order the plug-in could queue
  // another post after the cancel, and that post would reach a destroyed card.
  Plugin.SetAutomateHandler(nullptr, nullptr);
  CancelPostsOf(MakePostHandler<TInstrVSTMaster1, &TInstrVSTMaster1::AutomatedOnGui>(this));
}

// Joins name and label unless they say the same thing, ignoring case and outer blanks: "Cutoff"
// with "Hz" gives "Cutoff:Hz", while "Gain" with " gain " stays "Gain".
std::string TInstrVSTMaster1::ParamCaption(const std::string& name, const std::string& label) {
  if (TrimLower(label, true) == TrimLower(name, true)) return name;
  return name + ":" + label;
}

void TInstrVSTMaster1::PrepareInitialize() {
  // The format is set before loading, so the plug-in starts with the rack's rate and block size if
  // a context is already there.
  if (Context) Plugin.SetFormat(Context->SampleRate, Context->BlockSize);
  // Each hosted plug-in has a table of its own.
  static std::mt19937 random{std::random_device{}()};
  // The card's address keeps the keys of two living cards apart even when their random parts, 1000
  // to 1999, are equal.
  TableKey = "vstm" + std::to_string(1000 + random() % 1000) + std::to_string(reinterpret_cast<uintptr_t>(this));
  // With no path, or when the load fails, the card keeps what the constructor gave it. Everything
  // below reads Plugin.Effect and so needs a loaded plug-in.
  if (PluginPath.empty() || !Plugin.LoadPlugin(PluginPath)) return;
  // The port counts must be known before BuildPorts makes the ports from them.
  SetPortCounts();
  BuildPorts();
  Plugin.VstVersion = Plugin.GetVstVersion();
  UniqueId = Plugin.Effect->uniqueID;
  Version = Plugin.Version;
  PluginHasEditor = Plugin.HasEditor;
  // A plug-in may report no programs; the card still keeps one. PluginPrograms is therefore
  // checked separately wherever the plug-in's own programs are touched.
  ProgramCount = std::max(Plugin.Effect->numPrograms, 1);
  FirstStoredParam = kFirstPluginParam;
  Plugin.SetAutomateHandler(&TInstrVSTMaster1::Automated, this);
  Category = Plugin.IsSynth ? kCategoryInstrument : kCategoryEffect;
  // The table grows by one entry per plug-in parameter: plug-in parameter p is card parameter
  // kFirstPluginParam + p, and conversions in this class add or subtract that offset.
  SetParameterCount(kFirstPluginParam + Plugin.NumParams);
  DisplayName = Plugin.PluginName;
  Description = "VST Plugin - " + Plugin.PluginName + " by " + Plugin.VendorName + " . Version " +
                std::to_string(Plugin.Version);
  ProgramChunks = Plugin.ProgramChunks;
  ChunkBanks = ProgramChunks;
}

void TInstrVSTMaster1::DeclareParams() {
  TDSPPLuginX::DeclareParams();
  // A table without room for the card's own parameters gets only the base ones; the descriptors
  // written below would not exist.
  if (ParamInfoCount() < kFirstPluginParam) return;
  DeclareParamRow(Descriptor(kGain), {.Name = "Gain", .Description = "Master gain", .Kind = TParamKind::FaderGain,
                                      .Max = 2000, .Default = 1000, .OwnValueRange = true, .ValueMax = 1502.0f,
                                      .Legacy = kLegacyGainHundredths});
  Descriptor(kGain).Caption = "Gain";
  // The indexes between the gain and the first plug-in parameter are filled with reserved rows, so
  // that plug-in parameters start at a fixed index.
  const TParamRow reserved{.Name = "Reserved", .Description = "Do Not use", .Kind = TParamKind::Reserved, .Max = 1};
  for (int32_t i = 11; i < kFirstPluginParam; ++i) DeclareParamRow(Descriptor(i), reserved);
  for (int32_t i = kFirstPluginParam; i < ParamInfoCount(); ++i) {
    const int p = i - kFirstPluginParam;
    const std::string caption = ParamCaption(Plugin.GetParamName(p), Plugin.GetParamLabel(p));
    const std::string name = caption.substr(0, 24), text = caption.substr(0, 96);
    float v = 0.0f;
    // Whatever the plug-in holds at this moment becomes the default: a value of 0.25 is declared
    // as 25000000 of 100000000.
    Plugin.GetParameter(p, v);
    // The plug-in's value in hundred-millionths; the default is its value as it is.
    DeclareParamRow(Descriptor(i), {.Name = name.c_str(), .Description = text.c_str(), .Kind = TParamKind::PluginParam,
                                    .Max = 100000000, .Default = static_cast<int32_t>(std::lround(v * 1e8)),
                                    .Randomisable = true, .OwnValueRange = true, .ValueMax = 1.0f, .Step = 0.0f});
    // Replaces the default derived from the whole-number row with the exact float, free of
    // rounding.
    Descriptor(i).DefaultNorm = v;
  }
  for (int32_t i = kGain; i < ParamInfoCount(); ++i) Descriptor(i).IsGlobal = true;
  PlaceParamPages(EditorPages(), kParamPagesFirstPanel, ParamPagesWidth(),
                  [this](int32_t i) -> TParamDescriptor& { return Descriptor(i); });
}

// Builds a "Host" page with the gain, then as many pages of plug-in parameters as fit. With 40 to
// a page, 100 parameters give pages of 40, 40 and 20. At most kGenericPages pages follow the
// first; parameters past them get no control here but stay in the table.
std::vector<TParamPage> TInstrVSTMaster1::EditorPages() const {
  std::vector<TParamPage> pages = {ParamRangePage("Host", {{kGain, kGain}})};
  const int32_t perPage = ParamPageColumns(ParamPagesWidth()) * kGenericPageRows;
  for (int32_t first = kFirstPluginParam; first < ParamInfoCount() && pages.size() <= kGenericPages;
       first += perPage) {
    const int32_t last = std::min(first + perPage, ParamInfoCount()) - 1;
    // "Host" already takes entry 0, so the size before the push is the page's number, starting
    // from "Page 1".
    pages.push_back(ParamRangePage("Page " + std::to_string(pages.size()), {{first, last}}));
  }
  return pages;
}

TEffectEditorLayout TInstrVSTMaster1::BuildEditorLayout() {
  return ParamPagesLayout(*this, GetDisplayName(), EditorPages());
}

void TInstrVSTMaster1::SetRateContext(TDSPRateContext* given) {
  TDSPPLuginX::SetRateContext(given);
  // The plug-in is told after the base class has taken the context, since the rate and block size
  // are read from Context.
  if (Context) Plugin.SetFormat(Context->SampleRate, Context->BlockSize);
}

void TInstrVSTMaster1::CtrlChanged(int32_t index) {
  TDSPPLuginX::CtrlChanged(index);
  // The gain is worked out here, when the fader moves, and ProcessAudio only multiplies by it. A
  // fader of 1000 is handed on as 1.0.
  if (index == kGain) MasterGain = FaderToGain(TDSPPLuginX::GetParamInt(kGain) * 0.001);
}

// Plug-in parameters have no copy in the card: each read asks the plug-in, so a change made in its
// own window shows up without any syncing.
float TInstrVSTMaster1::GetParamValue(int32_t i) {
  if (i < kFirstPluginParam) return TDSPPLuginX::GetParamValue(i);
  float v = 0.0f;
  Plugin.GetParameter(i - kFirstPluginParam, v);
  return v;
}

int32_t TInstrVSTMaster1::GetParamInt(int32_t i) {
  if (i < kFirstPluginParam) return TDSPPLuginX::GetParamInt(i);
  // Plug-in values run from 0 to 1, so this gives just 0 or 1: 0.4 becomes 0 and 0.7 becomes 1.
  // Use GetParamValue where the fraction matters.
  return static_cast<int32_t>(std::lround(GetParamValue(i)));
}

float TInstrVSTMaster1::GetParamNormalized(int32_t i) {
  if (i < kFirstPluginParam) return TDSPPLuginX::GetParamNormalized(i);
  return GetParamValue(i);
}

void TInstrVSTMaster1::SetParamValue(int32_t i, double x) {
  if (i < kFirstPluginParam) TDSPPLuginX::SetParamValue(i, x);
  else SetParamNormalized(i, x);
}

void TInstrVSTMaster1::SetParamNormalized(int32_t i, double x) {
  if (i < kFirstPluginParam) {
    TDSPPLuginX::SetParamNormalized(i, x);
    return;
  }
  // Keeps the change from landing in the middle of a block. LoadPluginChunk calls this with the
  // lock already held, so the lock has to allow the same thread to take it again.
  TAudioLockGuard lock;
  Plugin.SetParameter(i - kFirstPluginParam, static_cast<float>(std::clamp(x, 0.0, 1.0)));
}

void TInstrVSTMaster1::Automated(void* card, int32_t index, float value) {
  // On the plug-in's thread, often inside the block: no allocation, no lock.
  auto* self = static_cast<TInstrVSTMaster1*>(card);
  self->LastAutomatedIndex.store(index + kFirstPluginParam, std::memory_order_relaxed);
  self->LastAutomatedValue.store(value, std::memory_order_relaxed);
  // The count is raised last, with release order: a reader that loads it with acquire order and
  // sees the new count also sees the index and value stored before it.
  self->AutomationCount.fetch_add(1, std::memory_order_release);
  // Index and value ride in the post's two values: nothing to allocate.
  PostToGui(MakePostHandler<TInstrVSTMaster1, &TInstrVSTMaster1::AutomatedOnGui>(self), kAutomatedMessage, nullptr,
            static_cast<float>(index + kFirstPluginParam), value);
}

void TInstrVSTMaster1::NoteOn(const TSynthCardEventData& event) {
  // Builds the status byte from the note-on code and the channel's low four bits: channel 2 gives
  // 0x92. Masking the data with 127 keeps it from being read as a status byte.
  Plugin.SendMidi(static_cast<uint8_t>(0x90 + (event.Channel & 15)), static_cast<uint8_t>(event.Data1 & 127),
                  static_cast<uint8_t>(event.Data2 & 127));
}

void TInstrVSTMaster1::NoteOff(const TSynthCardEventData& event) {
  // The release velocity is always sent as 0, whatever the event carries.
  Plugin.SendMidi(static_cast<uint8_t>(0x80 + (event.Channel & 15)), static_cast<uint8_t>(event.Data1 & 127), 0);
}

// Runs one block in one of three ways: an inactive card clears its outputs, a bypassed one passes
// its input on, and otherwise the plug-in runs. Output gain is applied only to a sounding plug-in
// block. BeginProcess and EndProcess bracket all three, so no branch may return early.
bool TInstrVSTMaster1::Process() {
  ZARVO_REALTIME_SCOPE();
  BeginProcess();
  bool result = false;
  // Instruments have no input to gather; effects are processed whether or not
  // anything arrives, so that tails ring out.
  if (Category != kCategoryInstrument) GatherInputs();
  if (!Active) {
    ClearAudioOutputs();
  } else if (Bypass) {
    result = PassInputToOutput();
  } else {
    ProcessAudio();
    result = OutputSounding;
    if (result) ApplyOutputGain();
  }
  Sounding = result;
  EndProcess();
  return result;
}

void TInstrVSTMaster1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  OutputSounding = false;
  if (!Plugin.Loaded) return;
  // The card's block and the plug-in's buffers can differ in length, so the shorter one bounds the
  // copies below.
  const int32_t frames = std::min(BlockFrames(), Plugin.BlockLength());
  if (!Plugin.IsSynth) {
    const int chans = Plugin.Effect->numInputs;
    float* const* in = Plugin.Inputs();
    // Cleared first because the ports may not cover every input channel; an unfed channel must
    // hear silence, not the last block.
    for (int c = 0; c < chans && c < Plugin.NumInputs(); ++c) std::fill(in[c], in[c] + frames, 0.0f);
    if (chans == 1) {
      const double* s = AudioInputs[0]->InputSum->MixBlock();
      // A mono input gets the average of both sides, so equal sides keep their level: 0.6 and 0.2
      // become 0.4. Port 0 exists here because SetPortCounts gives at least one input port.
      for (int32_t i = 0; i < frames; ++i) in[0][i] = static_cast<float>((s[2 * i] + s[2 * i + 1]) * 0.5);
    } else {
      // Port j feeds channels 2j and 2j + 1. With five inputs there are three ports: the first two
      // fill channels 0 to 3, and the third has only channel 4 left and is folded to mono.
      for (size_t j = 0; j < AudioInputs.size() && static_cast<int>(2 * j) < chans; ++j) {
        const double* s = AudioInputs[j]->InputSum->MixBlock();
        const int l = static_cast<int>(2 * j);
        if (l + 1 < chans) {
          for (int32_t i = 0; i < frames; ++i) in[l][i] = static_cast<float>(s[2 * i]), in[l + 1][i] = static_cast<float>(s[2 * i + 1]);
        } else {
          for (int32_t i = 0; i < frames; ++i) in[l][i] = static_cast<float>((s[2 * i] + s[2 * i + 1]) * 0.5);
        }
      }
    }
  }
  // A program that found the plug-in busy is tried again before the block, so that the block
  // already plays it if the lock is free. A value below 0 means none is waiting.
  if (const int32_t p = PendingPluginProgram.load(std::memory_order_relaxed); p >= 0) TrySetPluginProgram(p);
  const bool ran = Plugin.Process();
  // The exchange lets only the first block that notices the change post it; later blocks find the
  // flag set until ApplyIoChange clears it. Without it, each block would queue another post.
  if (!ran && Plugin.IoChangePending() && !IoChangePosted.exchange(true))
    PostToGui(MakePostHandler<TInstrVSTMaster1, &TInstrVSTMaster1::AutomatedOnGui>(this), kIoChangedMessage, nullptr,
              0.0f, 0.0f);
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
      double a = 0, b = 0;
      // When the plug-in did not run, none of these cases holds and zeros are written over the old
      // output. A single output channel goes to both sides at full level.
      if (ran && chans == 1) {
        a = b = out[0][i] * g;
      } else if (ran && l + 1 < chans) {
        a = out[l][i] * g;
        b = out[l + 1][i] * g;
      } else if (ran && l < chans) {
        // The last channel of an odd count has no partner, so it is shared between the sides at
        // half level: 0.8 at gain 1 gives 0.4 left and 0.4 right.
        a = b = 0.5 * out[l][i] * g;
      }
      d[2 * i] = a;
      d[2 * i + 1] = b;
      // One non-zero sample on any port marks the whole block as sounding. A NaN counts as sound
      // too.
      if (a != 0 || b != 0 || std::isnan(a) || std::isnan(b)) sounding = true;
    }
  }
  OutputSounding = sounding;
}


// ---- MIDI ----------------------------------------------------------------------------------

int VstBankSelectMessages(int32_t method, int32_t bank, int32_t channel, TVstMidiMessage out[2]) {
  // Splits the bank into two 7-bit halves: bank 300 gives msb 2 and lsb 44. Methods 0 and 3 send
  // both, as controllers 0 and 32. The others send only the low half, so 300 acts like 44 there.
  // Method 4 uses a program change from 100 up: bank 5 becomes program 105, and anything from 27
  // on stops at 127. The return value says how many entries of out were filled; the rest are
  // untouched.
  bank = std::clamp(bank, 0, 16383);
  const auto cc = static_cast<uint8_t>(0xB0 + (channel & 15));
  const auto lsb = static_cast<uint8_t>(bank & 127), msb = static_cast<uint8_t>(bank >> 7);
  switch (method) {
    case 0:
    case 3:
      out[0] = {cc, 0, msb};
      out[1] = {cc, 32, lsb};
      return 2;
    case 2: out[0] = {cc, 32, lsb}; return 1;
    case 4:
      out[0] = {static_cast<uint8_t>(0xC0 + (channel & 15)), static_cast<uint8_t>(std::min(100 + lsb, 127)), 0};
      return 1;
    default: out[0] = {cc, 0, lsb}; return 1;
  }
}

void TInstrVSTMaster1::SendToPlugin(int status, int data1, int data2) {
  // Only the data bytes are masked to seven bits; the status is passed as given, so callers must
  // already have added a channel of 0 to 15.
  Plugin.SendMidi(static_cast<uint8_t>(status), static_cast<uint8_t>(data1 & 127), static_cast<uint8_t>(data2 & 127));
}

// With MidiProgramChange on, program changes and the channel mix controllers go straight to the
// plug-in, bypassing the card's own handling. Everything else, and everything with the option off,
// takes the base class's route.
void TInstrVSTMaster1::ProcessMidiEvent(const TSynthCardEventData& event) {
  if (MidiProgramChange) {
    const int ch = event.Channel & 15;
    if (event.Status == midi::kControlChange) {
      if (midi::IsChannelMixController(event.Data1)) {
        SendToPlugin(midi::kControlChange + ch, event.Data1, event.Data2);
        return;
      }
    } else if (event.Status == midi::kProgramChange) {
      TVstMidiMessage bank[2];
      // In a program change event Data1 is the bank and Data2 the program. The bank messages go
      // first because a bank select takes effect with the program change that follows it.
      const int n = VstBankSelectMessages(GlobalBankSelectMethod, event.Data1, ch, bank);
      for (int i = 0; i < n; ++i) SendToPlugin(bank[i].Status, bank[i].Data1, bank[i].Data2);
      SendToPlugin(midi::kProgramChange + ch, event.Data2, 0);
      return;
    }
  }
  TDSPPLuginX::ProcessMidiEvent(event);
}

void TInstrVSTMaster1::EventControllerIndex(const TSynthCardEventData& event) {
  const int ch = event.Channel & 15;
  switch (event.Status) {
    case midi::kCardRpn:
    case midi::kCardNrpn: {
      const int number = std::clamp<int>(event.Data1, 0, 16383), value = std::clamp<int>(event.Data2, 0, 16383);
      const bool rpn = event.Status == midi::kCardRpn;
      const int cc = midi::kControlChange + ch;
      // The number has to be selected before its value is sent, since data entry acts on the last
      // number chosen. Number 1 with value 8192 goes out as 0, 1, 64, 0: each 14-bit quantity as
      // its high seven bits, then its low seven.
      SendToPlugin(cc, rpn ? midi::kCcRpnMsb : midi::kCcNrpnMsb, number >> 7);
      SendToPlugin(cc, rpn ? midi::kCcRpnLsb : midi::kCcNrpnLsb, number & 127);
      SendToPlugin(cc, midi::kCcDataEntryMsb, value >> 7);
      SendToPlugin(cc, midi::kCcDataEntryLsb, value & 127);
      break;
    }
    case midi::kKeyPressure: SendToPlugin(midi::kKeyPressure + ch, event.Data1, event.Data2); break;
    case midi::kControlChange: SendToPlugin(midi::kControlChange + ch, event.Data1, event.Data2); break;
    case midi::kChannelPressure: SendToPlugin(midi::kChannelPressure + ch, event.Data1, 0); break;
    case midi::kPitchBend: {
      uint8_t lsb, msb;
      // The bend arrives as a signed offset from the centre and leaves as two 7-bit bytes.
      // Clamping first keeps the narrowing to 16 bits from wrapping a larger value round to the
      // other side.
      SplitPitchBend(static_cast<int16_t>(std::clamp<int>(event.Data2, -8192, 8191)), lsb, msb);
      SendToPlugin(midi::kPitchBend + ch, lsb, msb);
      break;
    }
    default: break;
  }
}

void TInstrVSTMaster1::ResetControllers(int channel) {
  TDSPPLuginX::ResetControllers(channel);
  // Channel 0 means all sixteen channels. The message is controller 121, reset all controllers, on
  // status 176 plus the channel.
  if (channel == 0)
    for (int c = 0; c < 16; ++c) SendToPlugin(176 + c, 121, 0);
  else
    SendToPlugin(176 + (channel & 15), 121, 0);
}

void TInstrVSTMaster1::AllNotesOff(int channel) {
  TDSPPLuginX::AllNotesOff(channel);
  Plugin.ReleaseNotes(channel);
}

void TInstrVSTMaster1::Reset(int channel) {
  TDSPPLuginX::Reset(channel);
  // Reset silences the sound as well as releasing the notes, where AllNotesOff only releases them
  // and lets their tails fade.
  Plugin.AllSoundOff(channel);
  Plugin.ReleaseNotes(channel);
}

void TInstrVSTMaster1::InitControllerMap(TParamCtrlMap& map) {
  // The aliases 128 to 130 lie just past the controller numbers 0 to 127, so pressure and pitch
  // bend cannot collide with the controller aliases made below.
  map.AddMapping(ctrlkind::kChannelPressure, kTargetAlias, 128, 0);
  map.AddMapping(ctrlkind::kKeyPressure, kTargetAlias, 129, 0);
  map.AddMapping(ctrlkind::kPitchWheel, kTargetAlias, 130, 0);
  for (int c = 0; c < 128; ++c) {
    switch (c) {
      case midi::kCcAllSoundOff: case midi::kCcResetAllControllers: case midi::kCcAllNotesOff:
        // The three channel mode messages and the mix controllers are mapped as internal targets
        // instead of aliases. The continue belongs to the loop, so these numbers skip the alias
        // mapping after the switch.
        map.AddMapping(ctrlkind::kCC, kTargetInternal, c, c);
        continue;
      default:
        if (midi::IsChannelMixController(c)) {
          map.AddMapping(ctrlkind::kCC, kTargetInternal, c, c);
          continue;
        }
        break;
    }
    const std::string name = ControllerName(c);
    // Controllers without a name get no mapping at all.
    if (name.empty()) continue;
    map.AddMapping(ctrlkind::kCC, kTargetAlias, c, c);
    map.GetMappings(ctrlkind::kCC, c)->Label = name.substr(0, 64);
  }
}

// For a controller mapped to a plug-in parameter the text comes from the plug-in, cut to 20
// characters. It describes the parameter's value at this moment: the value passed in serves only
// to look the mapping up. All other cases fall to the base class.
bool TInstrVSTMaster1::GetParamDisplay(int32_t type, int32_t number, double value, std::string& text) const {
  int32_t index = 0;
  double v = 0;
  if (type != 2 && Plugin.Loaded && LookupControllerParam(type, number, value, index, v) &&
      index >= kFirstPluginParam && index - kFirstPluginParam < Plugin.NumParams && Descriptor(index).Kind == 35) {
    text = Plugin.GetParamDisplay(index - kFirstPluginParam);
    if (text.size() > 20) text.resize(20);
    return true;
  }
  return TDSPPLuginX::GetParamDisplay(type, number, value, text);
}

// ---- programs ----------------------------------------------------------------------------------

void TInstrVSTMaster1::TrySetPluginProgram(int32_t index) {
  // Never waits: on the audio thread a busy plug-in takes it at a later block.
  std::unique_lock lock(VstMutex(), std::try_to_lock);
  if (!lock.owns_lock()) {
    // There is a single slot, so a newer request replaces one still waiting, and only the latest
    // program is selected in the end.
    PendingPluginProgram.store(index, std::memory_order_relaxed);
    return;
  }
  // Cleared under the lock, so an older waiting request cannot later undo the program being set
  // now.
  PendingPluginProgram.store(-1, std::memory_order_relaxed);
  // Maybe on the audio thread: what the plug-in allocates there is its affair.
  TRealTimeAllocationPermit foreignCode;
  Plugin.SetProgram(index);
}

void TInstrVSTMaster1::SetProgram(int32_t index) {
  TDSPPLuginX::SetProgram(index);
  if (!Plugin.Loaded) return;
  // The program change is stamped and held notes are released before the switch, so that no note
  // started under the old program keeps hanging in the new one.
  Plugin.StampProgramChange();
  Plugin.ReleaseNotes(0);
  // Uses CurrentProgram, as the base class left it, rather than the index passed in. The test also
  // covers a plug-in with no programs, for which the card still has one.
  if (CurrentProgram < PluginPrograms()) TrySetPluginProgram(CurrentProgram);
}

std::string TInstrVSTMaster1::GetProgramName(int32_t index) const {
  std::string name;
  // A failed read and the plug-in's own "Unnamed" both come out as "Empty", so lists show a single
  // word for unused slots.
  if (Plugin.Loaded && Plugin.GetProgramName(index, name) && name != "Unnamed") return name;
  return "Empty";
}

void TInstrVSTMaster1::SetProgramName(int32_t index, const std::string& name) {
  (void)index;  // the plug-in names its current program
  Plugin.SetProgramName(name.substr(0, 255));
}

void TInstrVSTMaster1::FillProgramList(int32_t bank, std::vector<std::string>& list) {
  if (!MidiProgramChange) {
    TDSPPLuginX::FillProgramList(bank, list);
    return;
  }
  list.clear();
  // In this mode the plug-in's program names do not apply, so the list is simply "0-MIDI" to
  // "127-MIDI".
  for (int i = 0; i < 128; ++i) list.push_back(std::to_string(i) + "-MIDI");
}

void TInstrVSTMaster1::FillBankList(std::vector<std::string>& list) {
  if (MidiProgramChange) list.push_back("0-");
  else TDSPPLuginX::FillBankList(list);
}

// Copies the current program to the target, which is selected afterwards either way. True means
// the plug-in copied it itself; false means that it was copied by hand here, or that no plug-in is
// loaded.
bool TInstrVSTMaster1::CopyProgramTo(int32_t target) {
  if (!Plugin.Loaded) return false;
  if (Plugin.Dispatch(vst::effCopyProgram, target) != 0) {
    SetProgram(target);
    return true;
  }
  // Read before the switch, because only the current program's values can be read.
  const TStoredProgram kept = ReadPluginProgram();
  SetProgram(target);
  ApplyPluginProgram(kept);
  return false;
}

void TInstrVSTMaster1::ParamsRefreshed() {
  TDSPPLuginX::ParamsRefreshed();
  if (!Plugin.EditorOpen || !VstEditorHook().ProgramsChanged) return;
  TAudioLockGuard lock;
  VstEditorHook().ProgramsChanged(Plugin, false);
}

void TInstrVSTMaster1::ProgramsRefreshed() {
  TDSPPLuginX::ProgramsRefreshed();
  if (Plugin.EditorOpen && VstEditorHook().ProgramsChanged) VstEditorHook().ProgramsChanged(Plugin, true);
}

// Takes the values and name of the plug-in's current program. To get another one, select it first,
// as SaveBank does. The name stays empty for a plug-in without programs.
TInstrVSTMaster1::TStoredProgram TInstrVSTMaster1::ReadPluginProgram() {
  TStoredProgram p;
  p.Values.resize(static_cast<size_t>(Plugin.NumParams));
  for (int i = 0; i < Plugin.NumParams; ++i) Plugin.GetParameter(i, p.Values[static_cast<size_t>(i)]);
  if (PluginPrograms() > 0) Plugin.GetProgramName(Plugin.GetProgram(), p.Name);
  return p;
}

void TInstrVSTMaster1::ApplyPluginProgram(const TStoredProgram& p) {
  // A record shorter than the plug-in's parameter list changes only the values it has; a longer
  // one is cut off.
  const int n = std::min(Plugin.NumParams, static_cast<int>(p.Values.size()));
  {
    // Held over the whole loop, so no block plays a half-applied program.
    TAudioLockGuard lock;
    for (int i = 0; i < n; ++i) Plugin.SetParameter(i, p.Values[static_cast<size_t>(i)]);
  }
  if (PluginPrograms() > 0) Plugin.SetProgramName(p.Name);
}

// ---- state: banks, presets and the card chunk ------------------------------------------------

namespace {

// Eight 4-byte fields, 124 reserved bytes and the chunk's size field: 32 + 124 + 4 = 160.
constexpr int64_t kChunkBankHeader = 160;     // "FBCh" up to its chunk
// Seven 4-byte fields, a 28-byte name and the size field: 28 + 28 + 4 = 60. The parameter form has
// no size field and so ends at 56.
constexpr int64_t kChunkPresetHeader = 60;    // "FPCh" up to its chunk
constexpr int64_t kParamPresetHeader = 56;    // "FxCk" up to its values

// Bytes of a stream put aside before anything is applied.
struct TVstImage {
  bool ChunkForm = false;
  std::vector<uint8_t> Chunk;
  struct TProgram {
    std::string Name;
    std::vector<float> Values;
  };
  std::vector<TProgram> Programs;
};

// Throws unless a plug-in is loaded and its id equals the stored one. The loaded test comes first
// because without a plug-in the id comparison would mean nothing.
void CheckPluginId(uint32_t id, int32_t own, bool loaded, const char* what) {
  if (!loaded) throw EStreamError(std::string("no plug-in is loaded to take the ") + what);
  if (static_cast<int32_t>(id) != own)
    throw EStreamError(std::string("the ") + what + " is for another plug-in (id " + std::to_string(static_cast<int32_t>(id)) +
                       ", this one has " + std::to_string(own) + ")");
}

// At most size bytes from the position, never more than remain.
std::vector<uint8_t> TakeChunk(TStream& s, int64_t size) {
  // The size comes from the stream, so it is limited to what is left before memory is allocated
  // for it. A chunk cut short therefore comes back shorter; it does not throw here.
  size = std::clamp<int64_t>(size, 0, s.Remaining());
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (size > 0) s.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

// One "FxCk" record from the position: name and values (a NaN keeps the plug-in's value).
TVstImage::TProgram ReadParamRecord(TStream& s, int32_t own, bool loaded, size_t maxValues) {
  const int64_t start = s.GetPosition();
  if (s.Remaining() < kParamPresetHeader) throw EStreamError("program record cut short");
  if (ReadBE32(s) != FourCC("CcnK")) throw EStreamError("program record without \"CcnK\"");
  const uint32_t byteSize = ReadBE32(s);
  if (ReadBE32(s) != FourCC("FxCk")) throw EStreamError("program record without \"FxCk\"");
  ReadBE32(s);
  CheckPluginId(ReadBE32(s), own, loaded, "program");
  ReadBE32(s);
  const uint32_t count = ReadBE32(s);
  TVstImage::TProgram p;
  p.Name = ReadVstName(s);
  // The size field counts what follows its first 8 bytes: 10 values make 48 + 40 = 88. Testing
  // against 48 first keeps the unsigned subtraction from wrapping to a huge number.
  if (byteSize < kParamPresetHeader - 8 || static_cast<uint64_t>(byteSize - (kParamPresetHeader - 8)) > static_cast<uint64_t>(s.Remaining()))
    throw EStreamError("program record size " + std::to_string(byteSize) + " does not fit");
  const uint32_t room = (byteSize - (kParamPresetHeader - 8)) / 4;
  // A size of 88 leaves room for (88 - 48) / 4 = 10 values; a count above that contradicts the
  // record's own size.
  if (count > room) throw EStreamError("program record holds " + std::to_string(count) + " values in room for " + std::to_string(room));
  p.Values.resize(std::min<size_t>(count, maxValues));
  for (auto& v : p.Values) v = ReadBEFloat(s);
  // Jumps to the end the size field gives, so the next record is found even when this one holds
  // more values than were read.
  s.SetPosition(start + 8 + byteSize);
  return p;
}

void WriteParamRecord(TStream& s, int32_t id, int32_t version, const std::string& name, const std::vector<float>& values) {
  const auto n = static_cast<uint32_t>(values.size());
  WriteBE32(s, FourCC("CcnK"));
  WriteBE32(s, static_cast<uint32_t>(kParamPresetHeader - 8) + 4 * n);
  WriteBE32(s, FourCC("FxCk"));
  WriteBE32(s, 1);
  WriteBE32(s, static_cast<uint32_t>(id));
  WriteBE32(s, static_cast<uint32_t>(version));
  WriteBE32(s, n);
  WriteVstName(s, name);
  for (float v : values) WriteBEFloat(s, v);
}

// A NaN leaves the current value in place; anything else is limited to 0 to 1, so 1.3 becomes 1.
float StoredValue(float v, float current) { return std::isnan(v) ? current : std::clamp(v, 0.0f, 1.0f); }

}  // namespace

int64_t TInstrVSTMaster1::SavePluginState(TStream& s, bool isPreset) {
  const std::vector<uint8_t> bytes = Plugin.GetChunk(isPreset);
  if (!bytes.empty()) s.WriteBuffer(bytes.data(), bytes.size());
  return static_cast<int64_t>(bytes.size());
}

bool TInstrVSTMaster1::LoadPluginState(TStream& s, int64_t size, bool isPreset) {
  const std::vector<uint8_t> bytes = TakeChunk(s, size);
  // An empty chunk is never handed to the plug-in and counts as a failure, which the loaders turn
  // into an error.
  return !bytes.empty() && Plugin.SetChunk(bytes.data(), bytes.size(), isPreset);
}

void TInstrVSTMaster1::SaveBank(TStream& s) {
  const int32_t programs = PluginPrograms();
  if (ProgramChunks) {
    TMemoryStream chunk;
    // Goes to a memory stream first because the header, written before the chunk, must already
    // state its size: 1000 bytes give a size field of 152 + 1000 = 1152.
    SavePluginState(chunk, false);
    const auto size = static_cast<uint32_t>(chunk.GetSize());
    WriteBE32(s, FourCC("CcnK"));
    WriteBE32(s, static_cast<uint32_t>(kChunkBankHeader - 8) + size);
    WriteBE32(s, FourCC("FBCh"));
    WriteBE32(s, 2);
    WriteBE32(s, static_cast<uint32_t>(UniqueId));
    WriteBE32(s, static_cast<uint32_t>(Version));
    WriteBE32(s, static_cast<uint32_t>(programs));
    WriteBE32(s, static_cast<uint32_t>(Plugin.GetProgram()));
    const uint8_t zero[124] = {};
    s.WriteBuffer(zero, sizeof zero);
    WriteBE32(s, size);
    s.WriteBuffer(chunk.Bytes().data(), chunk.Bytes().size());
    return;
  }
  // Every program of the plug-in: the current one as it is now, the others
  // read after selecting them; the current one comes back with its values.
  const int32_t count = std::max(programs, 1);
  const int32_t current = programs > 0 ? std::clamp(Plugin.GetProgram(), 0, programs - 1) : 0;
  std::vector<TStoredProgram> all(static_cast<size_t>(count));
  // Read before any switching, since selecting another program may lose edits made to this one.
  all[static_cast<size_t>(current)] = ReadPluginProgram();
  if (count > 1) {
    for (int32_t i = 0; i < count; ++i) {
      if (i == current) continue;
      Plugin.SetProgram(i);
      all[static_cast<size_t>(i)] = ReadPluginProgram();
    }
    Plugin.SetProgram(current);
    ApplyPluginProgram(all[static_cast<size_t>(current)]);
  }
  // All records have the same length, 56 bytes plus 4 per parameter: 10 parameters give 96, and 16
  // such programs 1536 bytes after the header.
  const int64_t each = kParamPresetHeader + 4 * static_cast<int64_t>(Plugin.NumParams);
  WriteBE32(s, FourCC("CcnK"));
  WriteBE32(s, static_cast<uint32_t>(kVstBankHeaderSize - 8 + each * count));
  WriteBE32(s, FourCC("FxBk"));
  WriteBE32(s, 2);
  WriteBE32(s, static_cast<uint32_t>(UniqueId));
  WriteBE32(s, static_cast<uint32_t>(Version));
  WriteBE32(s, static_cast<uint32_t>(count));
  WriteBE32(s, static_cast<uint32_t>(current));
  const uint8_t zero[124] = {};
  s.WriteBuffer(zero, sizeof zero);
  for (const auto& p : all) WriteParamRecord(s, UniqueId, Version, p.Name, p.Values);
}

namespace {

// A bank (.fxb) read aside from the position; the stream ends after it.
TVstImage ReadBankImage(TStream& s, int32_t own, bool loaded, bool chunks, size_t maxValues, int32_t& current) {
  const int64_t start = s.GetPosition();
  if (s.Remaining() < kVstBankHeaderSize) throw EStreamError("bank header cut short");
  if (ReadBE32(s) != FourCC("CcnK")) throw EStreamError("not a bank (no \"CcnK\" magic)");
  ReadBE32(s);
  const uint32_t magic = ReadBE32(s);
  if (magic != FourCC("FBCh") && magic != FourCC("FxBk")) throw EStreamError("not a bank (no \"FxBk\" or \"FBCh\" magic)");
  const uint32_t format = ReadBE32(s);
  CheckPluginId(ReadBE32(s), own, loaded, "bank");
  ReadBE32(s);
  const auto count = static_cast<int32_t>(ReadBE32(s));
  // Only format 2 and later store the current program. For older banks -1 tells the caller to
  // choose one.
  current = format >= 2 ? static_cast<int32_t>(ReadBE32(s)) : -1;
  TVstImage image;
  if (magic == FourCC("FBCh")) {
    if (!chunks) throw EStreamError("the bank holds a chunk, and this plug-in keeps none");
    if (s.GetSize() - start < kChunkBankHeader) throw EStreamError("bank header cut short");
    // Goes straight to the size field in the last 4 bytes of the header, past the reserved bytes.
    s.SetPosition(start + kChunkBankHeader - 4);
    image.ChunkForm = true;
    image.Chunk = TakeChunk(s, ReadBE32(s));
    return image;
  }
  if (count < 0) throw EStreamError("negative program count");
  s.SetPosition(start + kVstBankHeaderSize);
  // The count is checked against the smallest possible record before memory is reserved for it.
  CheckCount(s, count, kParamPresetHeader, "program count");
  image.Programs.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) image.Programs.push_back(ReadParamRecord(s, own, loaded, maxValues));
  return image;
}

}  // namespace

// The whole bank is read into an image first, so a damaged file throws before the plug-in has
// changed. A chunk goes to the plug-in in one piece; parameter programs are applied one at a time.
void TInstrVSTMaster1::LoadBank(TStream& s, int16_t) {
  int32_t current = -1;
  TVstImage image =
      ReadBankImage(s, UniqueId, Plugin.Loaded, ProgramChunks, static_cast<size_t>(Plugin.NumParams), current);
  if (image.ChunkForm) {
    TMemoryStream chunk(std::move(image.Chunk));
    if (!LoadPluginState(chunk, chunk.GetSize(), false)) throw EStreamError("the plug-in did not take the bank");
    PostRefresh2();
    return;
  }
  const int32_t programs = PluginPrograms();
  // Surplus programs in the file are ignored: 16 programs for a plug-in with 8 load the first 8. A
  // plug-in without programs takes one.
  const int32_t count = std::min<int32_t>(static_cast<int32_t>(image.Programs.size()), std::max(programs, 1));
  if (count == 0) return;
  if (current < 0 || current >= count) current = programs > 0 ? std::clamp(Plugin.GetProgram(), 0, count - 1) : 0;
  // Fills gaps, meaning NaNs and values the file lacks, from the plug-in's current program. It
  // must therefore be called after that program has been selected, as both callers below do.
  auto stored = [&](int32_t i) {
    TStoredProgram p;
    p.Name = image.Programs[static_cast<size_t>(i)].Name;
    p.Values.resize(static_cast<size_t>(Plugin.NumParams));
    for (int j = 0; j < Plugin.NumParams; ++j) {
      float now = 0.0f;
      Plugin.GetParameter(j, now);
      const auto& v = image.Programs[static_cast<size_t>(i)].Values;
      p.Values[static_cast<size_t>(j)] = static_cast<size_t>(j) < v.size() ? StoredValue(v[static_cast<size_t>(j)], now) : now;
    }
    return p;
  };
  for (int32_t i = 0; i < count && programs > 1; ++i) {
    if (i == current) continue;
    Plugin.SetProgram(i);
    ApplyPluginProgram(stored(i));
  }
  // The current program is done last, so the plug-in ends on it with its values just applied.
  if (programs > 0) Plugin.SetProgram(current);
  ApplyPluginProgram(stored(current));
  // The base version is named explicitly: it moves the card to the program without this class's
  // override selecting it in the plug-in again.
  if (programs > 0) TDSPPLuginX::SetProgram(current);
  PostRefresh2();
}

void TInstrVSTMaster1::SaveProgramFile(TStream& s) {
  std::string name;
  if (PluginPrograms() > 0) Plugin.GetProgramName(Plugin.GetProgram(), name);
  // Writes either the plug-in's own chunk or a plain list of values. LoadProgramFile tells the two
  // apart by the third field.
  if (ProgramChunks) {
    TMemoryStream chunk;
    SavePluginState(chunk, true);
    const auto size = static_cast<uint32_t>(chunk.GetSize());
    WriteBE32(s, FourCC("CcnK"));
    WriteBE32(s, static_cast<uint32_t>(kChunkPresetHeader - 8) + size);
    WriteBE32(s, FourCC("FPCh"));
    WriteBE32(s, 1);
    WriteBE32(s, static_cast<uint32_t>(UniqueId));
    WriteBE32(s, static_cast<uint32_t>(Version));
    WriteBE32(s, static_cast<uint32_t>(Plugin.NumParams));
    WriteVstName(s, name);
    WriteBE32(s, size);
    s.WriteBuffer(chunk.Bytes().data(), chunk.Bytes().size());
    return;
  }
  TStoredProgram p = ReadPluginProgram();
  WriteParamRecord(s, UniqueId, Version, name, p.Values);
}

void TInstrVSTMaster1::LoadProgramFile(TStream& s) {
  const int64_t start = s.GetPosition();
  if (s.Remaining() < kParamPresetHeader) throw EStreamError("program file cut short");
  if (ReadBE32(s) != FourCC("CcnK")) throw EStreamError("not a program file (no \"CcnK\" magic)");
  ReadBE32(s);
  const uint32_t magic = ReadBE32(s);
  if (magic == FourCC("FxCk")) {
    // ReadParamRecord checks the record from its first byte, so the header fields read so far are
    // given back.
    s.SetPosition(start);
    const TVstImage::TProgram rec = ReadParamRecord(s, UniqueId, Plugin.Loaded, static_cast<size_t>(Plugin.NumParams));
    TStoredProgram p;
    p.Name = rec.Name;
    p.Values.resize(static_cast<size_t>(Plugin.NumParams));
    for (int j = 0; j < Plugin.NumParams; ++j) {
      float now = 0.0f;
      Plugin.GetParameter(j, now);
      // Same rule as in LoadBank: a value the file lacks, or a NaN, keeps what the plug-in has
      // now.
      p.Values[static_cast<size_t>(j)] = static_cast<size_t>(j) < rec.Values.size() ? StoredValue(rec.Values[static_cast<size_t>(j)], now) : now;
    }
    ApplyPluginProgram(p);
    PostRefresh2();
    return;
  }
  if (magic != FourCC("FPCh")) throw EStreamError("not a program file (no \"FxCk\" or \"FPCh\" magic)");
  ReadBE32(s);
  CheckPluginId(ReadBE32(s), UniqueId, Plugin.Loaded, "program file");
  if (!ProgramChunks) throw EStreamError("the program file holds a chunk, and this plug-in keeps none");
  if (s.GetSize() - start < kChunkPresetHeader) throw EStreamError("program file cut short");
  // Offset 28 is where the name starts, after seven 4-byte fields. The stored parameter count
  // before it is skipped, because the chunk alone defines the contents.
  s.SetPosition(start + 28);
  const std::string name = ReadVstName(s);
  const int64_t size = ReadBE32(s);
  if (!LoadPluginState(s, size, true)) throw EStreamError("the plug-in did not take the program");
  if (PluginPrograms() > 0 && !name.empty()) Plugin.SetProgramName(name);
  PostRefresh2();
}

int64_t TInstrVSTMaster1::SavePluginChunk(TStream& s) {
  const int64_t n = TDSPPLuginX::SavePluginChunk(s);
  // Plug-ins without chunks keep their settings in the parameter block only.
  SaveParamBlock(s, ProgramChunks ? kBaseParamCount : ParamCount());
  // LoadPluginChunk reads the parts in this order, so the controller map has to stay between the
  // parameter block and the tagged tail.
  ControllerMap().WriteToStream(s);
  WriteTag(s, "vXpS");
  // The tag, this 2-byte number and the flag byte make the 7 bytes the loader asks for before it
  // looks for the tail.
  WriteInt16(s, 1);
  WriteByte(s, MidiProgramChange ? 1 : 0);
  return n;
}

int64_t TInstrVSTMaster1::LoadPluginChunk(TStream& s) {
  const int64_t start = s.GetPosition();
  if (s.Remaining() < 8) return TDSPPLuginX::LoadPluginChunk(s);
  char tag[8];
  s.ReadBuffer(tag, 8);
  if (std::memcmp(tag, "FxPlUgIn", 8) != 0) {
    // Without the tag the stream goes back to where it started, and the base class reads the chunk
    // from its first byte.
    s.SetPosition(start);
    return TDSPPLuginX::LoadPluginChunk(s);
  }
  // Everything is read aside first; nothing is applied from a damaged chunk.
  ReadInt16(s);
  const int16_t current = ReadInt16(s);
  std::string bankName;
  ReadAnsiStrFromStream(s, bankName);
  int32_t bankCurrent = -1;
  const int64_t bankStart = s.GetPosition();
  // The result is dropped on purpose: this pass checks the bank, throwing if it is damaged, and
  // moves the stream to its end. LoadBank reads it again from bankStart once the rest has been
  // read.
  ReadBankImage(s, UniqueId, Plugin.Loaded, ProgramChunks, static_cast<size_t>(Plugin.NumParams), bankCurrent);
  const int64_t bankEnd = s.GetPosition();
  int32_t stayOnTop = StayOnTop;
  if (s.Remaining() >= 7 && ReadTag(s, "dXPx")) {
    ReadInt16(s);
    stayOnTop = ReadByte(s);
  }
  std::vector<float> params;
  if (ReadTag(s, "BpRm")) {
    ReadInt16(s);
    const int32_t c = ReadInt32(s);
    CheckCount(s, c, 4, "parameter count");
    params.resize(static_cast<size_t>(c));
    // These values are copied byte for byte, unlike the bank's, which are stored big-endian.
    for (auto& v : params) s.ReadBuffer(&v, 4);
  }
  std::unique_ptr<TParamCtrlMap> map;
  if (s.Remaining() >= 4) {
    auto read = std::make_unique<TParamCtrlMap>(this);
    const int64_t at = s.GetPosition();
    if (read->ReadFromStream(s) > 0) {
      if (!read->ReadProblem().empty()) throw EStreamError("controller map: " + read->ReadProblem());
      map = std::move(read);
    } else {
      // No map was found here, so the bytes are given back for the tail that may follow. The card
      // then keeps the map it has.
      s.SetPosition(at);
    }
  }
  // A chunk without the tail leaves the present setting as it is.
  bool midiProgramChange = MidiProgramChange;
  const int64_t tail = s.GetPosition();
  if (s.Remaining() >= 7 && ReadTag(s, "vXpS")) {
    ReadInt16(s);
    midiProgramChange = ReadByte(s) != 0;
  } else {
    s.SetPosition(tail);
  }
  const int64_t end = s.GetPosition();
  // Now apply: the plug-in's bank, then the card's values over it.
  s.SetPosition(bankStart);
  // Goes before the parameters because loading a bank overwrites the plug-in's values; in the
  // other order the stored parameters would be lost.
  LoadBank(s);
  s.SetPosition(end);
  (void)bankEnd;
  {
    TAudioLockGuard lock;
    BankName = bankName;
    StayOnTop = stayOnTop;
    MidiProgramChange = midiProgramChange;
    // An index outside the card's programs is ignored, leaving the program LoadBank chose.
    if (current >= 0 && current < static_cast<int32_t>(Programs.size())) CurrentProgram = current;
    for (size_t i = 0; i < params.size(); ++i) {
      const auto k = static_cast<int32_t>(i);
      if (k >= kFirstPluginParam) {
        float now = 0.0f;
        Plugin.GetParameter(k - kFirstPluginParam, now);
        // A NaN keeps the plug-in's value for its parameters, while the card's own parameters are
        // given their default to fall back on. For plug-ins with chunks, SavePluginChunk stores
        // only the card's own, so the chunk's settings are not written over.
        SetParamNormalized(k, StoredValue(params[i], now));
      } else if (IsParamIndex(k)) {
        SetParamNormalized(k, ClampStoredValue(params[i], Descriptor(k).DefaultNorm));
      }
    }
  }
  if (map) InstallControllerMap(std::move(map));
  PostRefresh2();
  return end - start;
}

// The folder is named after the plug-in file without its extension: "Echo.dll" gives "Echo/" below
// the plug-ins folder. Asking for the path also creates the folder. An empty result means no
// plug-ins folder is set, and callers have to test for it.
std::string TInstrVSTMaster1::GetDataFolder() const {
  std::string root = TrimControl(DataFolders().PluginsFolder);
  if (root.empty()) return {};
  if (root.back() != '/') root += '/';
  const std::string stem = std::filesystem::path(Plugin.FileName.empty() ? PluginPath : Plugin.FileName).stem().string();
  const std::string folder = root + (stem.empty() ? std::string("VSTPlugin") : stem) + "/";
  ForceFolderPath(folder);
  return folder;
}

std::string TInstrVSTMaster1::FileSafeName() const {
  std::string name = TrimLower(Plugin.PluginName, false);
  for (char& c : name)
    if (std::strchr("?\\/:*\"", c)) c = '_';
  return name;
}

std::string TInstrVSTMaster1::GetFactoryBankFile() {
  const std::string folder = GetDataFolder();
  return folder.empty() ? std::string() : folder + FileSafeName() + " QARN Factory Bank.fxb";
}

// ---- host messages, editor, idle -----------------------------------------------------------------

bool TInstrVSTMaster1::ShowEditor() {
  // Evaluated from left to right, so the hook is called only for a loaded plug-in that has an
  // editor.
  return PluginHasEditor && Plugin.Loaded && OpenEditorHook && OpenEditorHook(*this);
}

int32_t TInstrVSTMaster1::HostMessage(int32_t message, void* object, double x, double y, double z) {
  switch (message) {
    case kEditorCommand:
      ShowEditor();
      // Answers 1 whether or not a window opened: the message was handled, and the result of
      // ShowEditor is not passed on.
      return 1;
    case kEditorOpenQuery: return Plugin.EditorOpen ? 1 : 0;
    case kPluginQuery:
      // Hands out a pointer to the card's own member; the caller must not delete it or keep it
      // beyond the card's life.
      if (object) *static_cast<TVSTPlugin**>(object) = &Plugin;
      return 1;
    case kBankNameQuery:
    case kProgramNameQuery:
      if (!MidiProgramChange) break;
      // The bank number arrives in x and the program number in y. With MidiProgramChange off,
      // these queries fall to the base class.
      if (object) *static_cast<std::string*>(object) = std::to_string(RoundToInt(message == kBankNameQuery ? x : y));
      return 1;
    case kBankListQuery:
      if (!MidiProgramChange) break;
      if (object) FillBankList(*static_cast<std::vector<std::string>*>(object));
      return 1;
    case kProgramListQuery:
      if (!MidiProgramChange) break;
      if (object) FillProgramList(RoundToInt(x), *static_cast<std::vector<std::string>*>(object));
      return 1;
    case kHardResetMessage: {
      TAudioLockGuard lock;
      Plugin.Restart();
      // Leaving the braces releases the lock before the base class handles the same message.
      break;
    }
    default: break;
  }
  return TDSPPLuginX::HostMessage(message, object, x, y, z);
}

void TInstrVSTMaster1::AutomatedOnGui(const TPostBackRecord* r) {
  if (r->MessageId == kIoChangedMessage) {
    ApplyIoChange();
    return;
  }
  // The index travels as a float, which holds whole numbers exactly up to 16777216.
  const auto index = static_cast<int32_t>(r->Value1);
  // The post may be handled well after it was sent, so the index is checked against the parameters
  // that exist now.
  if (index < 0 || index >= ParamCount() || index >= kFirstPluginParam + Plugin.NumParams) return;
  TAudioLockGuard lock;
  // The value is only reported, not set: the plug-in already holds it, and setting it again could
  // overwrite a newer one.
  if (OnParamChanged) OnParamChanged(OnParamChangedData, *this, index, r->Value2);
  Notify(kNotifyParamSet, index);
  TDSPPLuginX::HostMessage(2071, nullptr, index, r->Value2, 0);
}

void TInstrVSTMaster1::Idle() {
  TDSPPLuginX::Idle();
  // ProcessAudio posts a change only when a block runs, so checking here as well picks it up while
  // no audio is processed.
  ApplyIoChange();
}

void TInstrVSTMaster1::SetPortCounts() {
  if (!Plugin.Effect) return;
  const int ins = Plugin.Effect->numInputs, outs = Plugin.Effect->numOutputs;
  // Each port carries two channels, and an odd last channel gets a port of its own. A synth with 5
  // outputs has 3 output ports. An effect gets further output ports only if it has more than two
  // inputs: 6 in and 8 out give 3 and 4 ports, but 2 in and 8 out give 1 and 1.
  AudioInputCount = AudioOutputCount = 1;
  if (Plugin.IsSynth) {
    if (outs > 2) AudioOutputCount = (outs + 1) / 2;
  } else if (ins > 2) {
    AudioInputCount = (ins + 1) / 2;
    AudioOutputCount = outs > 2 ? (outs + 1) / 2 : 1;
  }
}

// Returns true only when a waiting change has been fully taken; false means there was none or one
// is still waiting.
bool TInstrVSTMaster1::ApplyIoChange() {
  if (!Plugin.IoChangePending()) return false;
  {
    // The audio thread copies into the wrapper's buffers under this lock.
    TAudioLockGuard lock;
    // The order matters: the plug-in's new channel counts must be in force before the port counts
    // are derived, and those before the ports are rebuilt.
    Plugin.ApplyIoChange();
    SetPortCounts();
    BuildPorts();
    // Lets the next change noticed by ProcessAudio be posted again.
    IoChangePosted.store(false);
  }
  ConnectionsChanged();
  return !Plugin.IoChangePending();
}

std::unique_ptr<TDSPPLuginX> TInstrVSTMaster1::Create(TDSPRateContext* context) {
  (void)context;
  // An empty path gives a card without a plug-in, because PrepareInitialize stops before loading.
  return CreateVstHostCard(std::string());
}

std::unique_ptr<TDSPPLuginX> CreateVstHostCard(const std::string& path) {
  auto card = std::make_unique<TInstrVSTMaster1>();
  card->OpenPlugin(path);
  return card;
}
