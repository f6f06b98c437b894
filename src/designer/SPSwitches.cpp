/*
 * Routes signals through panel switches in one of two ways and sets up the panel decorations.
 * Normally the selected input is resolved at compile time: consumers are handed the processor
 * behind it, so a new value needs a recompile. A multi-switch with FastUpdate runs kernels
 * instead, and a new value just changes their position. ValueChanged chooses between these paths
 * and posts the recompile when it is not on the GUI thread. The range checks turn Max and Step
 * into port counts, on which the mapping from position and section to input rests. Labels,
 * outlines, shapes and pictures have no ports.
 */
#include "designer/SPSwitches.h"

#include <algorithm>
#include <cmath>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "designer/DesignMaster.h"
#include "designer/ModuleRegistry.h"
#include "designer/ProcessorList.h"
#include "designer/SPVUMeter.h"
#include "designer/VersionText.h"
#include "dsp/DSPUtilityControls.h"
#include "engine/AudioLock.h"
#include "engine/EngineMessages.h"
#include "ui/SkinThemes.h"

namespace {
// Passed along with the posted recompile; the handler ignores its record, so nothing there depends
// on this number.
constexpr int32_t kRecompileMessage = 1001;
}

// ---- switch base ------------------------------------------------------------------------------

TSPSwitchBase::TSPSwitchBase() {
  MinText = "0";
  Min = 0.0f;
  MaxText = "2";
  // Max counts the positions rather than naming the highest value: with 2, the values in use are 0
  // and 1. In the multi-switch Step is the number of sections, not an increment.
  Max = 2.0f;
  StepText = "1";
  Step = 1.0f;
  InPresets = true;
  Horizontal = false;
  Layer = 2;
  // Both switches route at compile time: no kernel per voice.
  PerVoice = false;
  DisplayKind = 4;
  MidiNumber = -1;
  ShowCaption = ShowValue = true;
}

TSPSwitchBase::~TSPSwitchBase() {
  // A recompile posted from another thread may still be waiting. Its handler holds this pointer,
  // so it has to be cancelled before the object goes.
  CancelPostsOf(MakePostHandler<TSPSwitchBase, &TSPSwitchBase::OnRecompilePosted>(this));
}

int32_t TSPSwitchBase::Positions() const { return RoundToInt(Max); }

// Inputs are laid out position by position, with the sections of one position side by side. With 3
// sections, position 2 and section 1 give input 2 * 3 + 1 = 7. The result is not checked against
// the port count, so callers that index with it test the range first.
int32_t TSPSwitchBase::SelectedInput(int32_t section) const {
  return RoundToInt(GetValue(-1)) * Sections() + section;
}

std::unique_ptr<TSPIOPort> TSPSwitchBase::NewSwitchPort(TSPBase& owner, bool input, const std::string& label) {
  auto port = owner.NewPort(input);
  port->Label = label;
  port->Value = 0.0;
  port->Disabled = false;
  port->IsInput = input;
  port->Visible = true;
  port->Min = -32768;
  port->Max = 32767;
  port->Default = 0;
  port->Kind = 8;
  port->Step = 0.1;
  return port;
}

// On a plain switch this just stores the flag. A multi-switch must also swap its processing form:
// inside one master update the old kernels are freed, PerVoice changes, and SetVoiceCount is
// applied again with the unchanged count under the new setting. An equal value returns early,
// which LoadFromStream of the multi-switch has to work around.
void TSPSwitchBase::SetFastUpdate(bool on) {
  if (FastUpdate == on) return;
  FastUpdate = on;
  if (auto* multi = dynamic_cast<TSPMultiSwitch*>(this)) {
    if (Master) Master->BeginUpdate();
    FreeKernels();
    PerVoice = on;
    multi->SetVoiceCount(VoiceCount);
    if (Master) Master->EndUpdate();
  }
}

void TSPSwitchBase::ValueChanged() {
  TSPGuiControl::ValueChanged();
  if (auto* multi = dynamic_cast<TSPMultiSwitch*>(this); multi && SwitchesInKernels()) {
    // The kernels switch: no compile. Off the audio thread the kernels are changed under its lock.
    const bool lock = Master && !IsRealTimeThread() && IsGuiThread();
    if (lock) Master->BeginUpdate();
    multi->TakePosition();
    // A non-critical switch pushes its outputs at once, so consumers get the values of the newly
    // selected inputs without waiting for another input change.
    if (!Critical) multi->PrecomputeNonCritical();
    if (lock) Master->EndUpdate();
    return;
  }
  // The plain switch routes at compile time, so FastUpdate cannot spare it the compile.
  if (!Master) return;
  if (IsRealTimeThread() || !IsGuiThread()) {
    // The audio thread only asks: the GUI thread compiles, the old routing plays meanwhile.
    bool idle = false;
    // Just the change that flips the flag from false to true posts. Further changes before the
    // handler runs are covered by that one recompile, which reads the value current at that time.
    if (RecompilePending_.compare_exchange_strong(idle, true, std::memory_order_acq_rel))
      PostToGui(MakePostHandler<TSPSwitchBase, &TSPSwitchBase::OnRecompilePosted>(this), kRecompileMessage, nullptr,
                0.0f, 0.0f);
    return;
  }
  Master->Recompile();
}

void TSPSwitchBase::OnRecompilePosted(const TPostBackRecord*) {
  // The flag is cleared before compiling, not after: a value that changes during the compile can
  // then post again instead of being lost.
  RecompilePending_.store(false, std::memory_order_release);
  if (Master) Master->Recompile();
}

// Takes the switch out of the compiled routing: the question is passed on to whatever feeds the
// selected input, so the consumer connects straight to that source. On entry output is the section
// asked for, on success it is the source's port. False means the selected input is out of range,
// disabled, unconnected or itself unresolved.
bool TSPSwitchBase::GetResolvedSource(TSPBase*& source, int& output, int voice) {
  if (SwitchesInKernels()) return TSPBase::GetResolvedSource(source, output, voice);
  // Switches wired in a loop would ask each other forever; a second entry answers false and leaves
  // Active as it was.
  TSPReentryGuard guard(Forwarding);
  if (!guard.Entered()) return false;
  const int32_t section = output;
  const int32_t i = SelectedInput(section);
  bool answer = false;
  if (i >= 0 && i < InputCount() && VoiceCount >= voice) {
    TSPIOPort& in = Input(i);
    if (!in.Disabled && !in.Connections.empty() && in.Connections.front().Processor) {
      TSPConnection& c = in.Connections.front();
      // Working copies, so that a failed lookup further up leaves the caller's source and output
      // untouched.
      TSPBase* r = c.Processor;
      int port = c.Port;
      if (c.Processor->GetResolvedSource(r, port, VoiceCount)) {
        source = r;
        output = port;
        in.Reachable = true;
        answer = true;
      }
    }
  }
  Active = answer;
  return answer;
}

bool TSPSwitchBase::DependsOn(TSPBase* target, int output, int& depth) {
  if (SwitchesInKernels()) return TSPBase::DependsOn(target, output, depth);
  // Depth is 0 when the search starts at the target itself, so the switch does not count as
  // depending on itself until the walk comes back to it around a loop.
  if (this == target && depth > 0) return true;
  if (Visiting) return false;
  ++depth;
  const int32_t i = SelectedInput(output);
  if (i < 0 || i >= InputCount()) return false;
  TSPIOPort& in = Input(i);
  // Reachable is set by GetResolvedSource, so an input that was never resolved ends the walk here.
  if (!in.Reachable || in.Connections.empty() || !in.Connections.front().Processor) return false;
  Visiting = true;
  const TSPConnection& c = in.Connections.front();
  const bool answer = c.Processor->DependsOn(target, c.Port, depth);
  // The marks are set while the recursion unwinds, so they land on the inputs that lead to the
  // target and not on dead ends.
  if (answer) in.OnLoopPath = in.Upstream = true;
  Visiting = false;
  return answer;
}

// Follows the selected input alone; the inputs that are switched off get no mark from this walk.
// The guard ends it when a loop leads back to this switch.
void TSPSwitchBase::MarkUpstream(TSPBase* target, int output) {
  if (SwitchesInKernels()) return TSPBase::MarkUpstream(target, output);
  const int32_t i = SelectedInput(output);
  if (i < 0 || i >= InputCount()) return;
  TSPIOPort& in = Input(i);
  if (in.Connections.empty() || !in.Connections.front().Processor) return;
  TSPReentryGuard guard(Forwarding);
  if (!guard.Entered()) return;
  in.Upstream = true;
  in.Connections.front().Processor->MarkUpstream(target, in.Connections.front().Port);
}

void TSPSwitchBase::LoadFromStream(TStream& s, const std::string& version) {
  // For designs before 1.46 nothing is read from the stream here. The switch keeps its current
  // settings apart from the display kind and a shift of 12 pixels down.
  if (VersionBefore(version, "1.46")) {
    DisplayKind = 4;
    PanelY += 12;
    return;
  }
  TSPGuiControl::LoadFromStream(s, version);
  // This byte follows the base data, in the order SaveToStream writes it. Older designs lack it,
  // and reading it there would shift everything after it.
  if (VersionAtLeast(version, "1.63")) FastUpdate = ReadByte(s) != 0;
  MinText = "0";
  Min = 0.0f;
  // The stored Step is overruled for the plain switch alone, because in a multi-switch it holds
  // the section count.
  if (dynamic_cast<TSPSwitch*>(this)) {
    Step = 1.0f;
    StepText = "1";
  }
}

void TSPSwitchBase::SaveToStream(TStream& s) const {
  TSPGuiControl::SaveToStream(s);
  WriteByte(s, FastUpdate);
}

const TSPThemeControl* TSPSwitchBase::GetSkinStyle(const TSPTheme& skin) const {
  if (ValueEdit) return skin.ValueEdits.GetWrapped(StyleIndex);
  return skin.Switches.GetWrapped(StyleIndex);
}

std::string TSPSwitchBase::GetValueText(float value) const {
  const int32_t i = RoundToInt(value);
  if (i >= 0 && i < InputCount()) return Input(i).Label;
  return "Unknown";
}

// Each position is named after the input of its first section: with 3 sections, position 2 takes
// the label of input 6. A position without an input gets an empty label, so that list index and
// position stay equal.
std::vector<std::string> TSPSwitchBase::PositionLabels() const {
  std::vector<std::string> labels;
  const int32_t n = std::clamp(Positions(), 0, 1024);
  for (int32_t p = 0; p < n; ++p) {
    const int32_t i = p * Sections();
    labels.push_back(i < InputCount() ? Input(i).Label : std::string());
  }
  return labels;
}

void TSPSwitchBase::LockedMouseUp(TPanelMouseHost&, const TPanelPointer& p) {
  // A horizontal switch with two positions works as a toggle, wherever it is clicked: value 0 goes
  // to 1, and 1 goes back to 0.
  if (Horizontal && Max < 2.5f) {
    SetValueFromPanel(GetValue(-1) < 0.5f ? 1.0f : 0.0f);
    return;
  }
  if (Max == 0.0f) return;
  // The height of one position in pixels. A control 96 high with 3 positions gives 32, so a
  // release 70 pixels below its top lies at 70 / 32, about 2.19 positions down.
  const double c = Height / static_cast<double>(Max);
  if (c == 0.0) return;
  const int32_t down = TruncHalf(DownY / c), up = TruncHalf((p.Y - PanelY) / c);
  // Press and release must fall on the same position; sliding off to another one before letting go
  // cancels the click.
  if (down == up) SetValueFromPanel(static_cast<float>(down));
}

// Adds and removes ports at the end of the lists, so the ports that remain keep their index and
// with it their connections. Calling it with the present counts changes nothing.
void TSPSwitchBase::MatchPorts(int32_t inputs, int32_t outputs) {
  while (InputCount() > inputs) RemoveInput(InputCount() - 1);
  while (InputCount() < inputs) {
    const bool plain = dynamic_cast<TSPSwitch*>(this) != nullptr;
    auto port = NewSwitchPort(*this, true, plain ? "I" : "In");
    port->Name = plain ? "Input" : "";
    AppendInput(std::move(port));
  }
  while (OutputCount() > outputs) RemoveOutput(OutputCount() - 1);
  while (OutputCount() < outputs) {
    auto port = NewSwitchPort(*this, false, "O" + std::to_string(OutputCount() + 1));
    port->Name = "";
    AppendOutput(std::move(port));
  }
}

// ---- plain switch ----------------------------------------------------------------------------------

namespace {
void SetSwitchPorts(TSPSwitchBase& s, const char* outLabel) {
  s.SetPortCounts(2, 1);
  s.Output(0).Name = "Output";
  s.Output(0).Label = outLabel;
  s.Input(0).Name = s.Input(1).Name = "In";
  // Input 0 belongs to value 0, so a new switch at value 0 selects the input labelled "On".
  s.Input(0).Label = "On";
  s.Input(1).Label = "Off";
}
}  // namespace

TSPSwitch::TSPSwitch() {
  SetSwitchPorts(*this, "O");
  TypeLabel = "Switch Control";
  Caption = "Switch";
  Description =
      "Switches signals present at the inputs . All of the inputs must be connected . If the switch is set to a "
      "disconnected input , the switch will not evaluate , and the output will be undetermined .";
  MidiKind = 21;
  PictureKind = 9;
  HelpNumber = 1164;
}

// Passes on a value that arrives at the selected input and drops the rest. With 3 sections and
// position 2, port 7 is section 1 and goes to output 1; port 4 is also section 1, but the selected
// input is 7, so it goes nowhere.
void TSPSwitchBase::SetInputValue(TSPStreamData& d) {
  const int32_t section = d.Port % Sections();
  if (d.Voice < VoiceCount && d.Port == SelectedInput(section)) PushToConsumers(d, section);
}

// Positions above this are refused: each is an input port.
constexpr int32_t kMaxSwitchPositions = 1024;

// Holds Max to 2..1024 and keeps the text in step with the number whenever it corrects one. The
// ports are matched last, from the corrected Max, and FinishOptionCheck closes the update opened
// here.
void TSPSwitch::CheckMidiMapping() {
  if (Master) Master->BeginUpdate();
  TSPGuiControl::CheckMidiMapping();
  Min = 0.0f;
  MinText = "0";
  if (Max < 2.0f) {
    Max = 2.0f;
    MaxText = "2";
  }
  if (Max > kMaxSwitchPositions) {
    Max = kMaxSwitchPositions;
    MaxText = RangeNumberText(Max);
  }
  // Rounded up, so a fractional Max of 2.4 gives three inputs.
  MatchPorts(static_cast<int32_t>(std::ceil(Max)), 1);
  FinishOptionCheck();
}

// ---- multi-switch ------------------------------------------------------------------------------------

TSPMultiSwitch::TSPMultiSwitch() {
  SetSwitchPorts(*this, "Out");
  TypeLabel = "Multi-Switch";
  Caption = "MSwitch";
  Description = "Multiswitch object - Each switch position can have multiple sections .";
  MidiKind = 20;
  PictureKind = 11;
  HelpNumber = 1162;
}

// Never below 1, because SetInputValue divides by it.
int32_t TSPMultiSwitch::Sections() const { return std::max(1, RoundToInt(Step)); }

void TSPMultiSwitch::CheckMidiMapping() {
  if (Master) Master->BeginUpdate();
  TSPGuiControl::CheckMidiMapping();
  if (Max < 2.0f) {
    Max = 2.0f;
    MaxText = "2";
  }
  if (Step < 1.0f) {
    Step = 1.0f;
    StepText = "1";
  }
  // Each position times each section is an input port.
  if (RoundToInt(Max) * RoundToInt(Step) > kMaxSwitchPositions) {
    Max = 2.0f;
    MaxText = "2";
    Step = std::min(Step, static_cast<float>(kMaxSwitchPositions / 2));
    StepText = RangeNumberText(Step);
  }
  const int32_t p = RoundToInt(Max), s = RoundToInt(Step);
  MatchPorts(p * s, s);
  // Fewer positions can leave the value past the end. Program -1 is the current one, so values of
  // other programs are not corrected here.
  if (GetValue(-1) < 0.0f) SetValue(-1, 0.0f);
  if (GetValue(-1) >= p) SetValue(-1, static_cast<float>(p - 1));
  FinishOptionCheck();
}

// With FastUpdate the multi-switch is a real processing step in the signal path, so the call goes
// directly to TCuSignalProcessor, past any override in the classes between. AddToCallList makes
// the same choice, and the two have to agree.
bool TSPMultiSwitch::ResolveUpstream(int output, bool polyphonic) {
  if (!FastUpdate) return TSPSwitchBase::ResolveUpstream(output, polyphonic);
  return TCuSignalProcessor::ResolveUpstream(output, polyphonic);
}

bool TSPMultiSwitch::AddToCallList(TSPBase* root, int output, int& counter, TRTProcsList& list, int voice) {
  if (!FastUpdate) return TSPSwitchBase::AddToCallList(root, output, counter, list, voice);
  return TCuSignalProcessor::AddToCallList(root, output, counter, list, voice);
}

void TSPMultiSwitch::CreateVoiceKernel(int voice) { Kernels[voice] = std::make_unique<TDSPMultiSwitch>(); }

// New kernels know neither their size nor the position. The value is first brought below the
// position count, then the sizes are set, and TakePosition comes last so that it hands over the
// corrected value.
void TSPMultiSwitch::KernelsCreated() {
  const int32_t p = std::max(0, Positions()), s = Sections();
  if (p > 0 && GetValue(-1) >= static_cast<float>(p)) SetValue(-1, static_cast<float>(p - 1));
  for (auto& k : Kernels)
    if (k) static_cast<TDSPMultiSwitch*>(k.get())->SetSize(static_cast<int16_t>(p), static_cast<int16_t>(s));
  TakePosition();
}

void TSPMultiSwitch::UpdateKernelInputFlags() {
  // The base call has to come first, so that the routines assigned below replace whatever it
  // chose.
  TCuSignalProcessor::UpdateKernelInputFlags();
  for (auto& k : Kernels)
    if (k) {
      k->BlockRoutine = &TDSPControl::ProcessBlockFrom;
      k->VoiceRoutine = &TDSPControl::ProcessVoiceSample;
    }
}

void TSPMultiSwitch::TakePosition() {
  const auto position = static_cast<int16_t>(RoundToInt(GetValue(-1)));
  for (auto& k : Kernels)
    if (k) static_cast<TDSPMultiSwitch*>(k.get())->Position = position;
}

bool TSPMultiSwitch::GetOutputBuffer(double*& buffer, int output, int voice) {
  if (!FastUpdate) return TSPSwitchBase::GetOutputBuffer(buffer, output, voice);
  // A switch that is not polyphonic answers for every voice with the kernel of voice 0, as does a
  // negative voice number.
  const int v = Polyphonic && voice >= 0 ? voice : 0;
  if (v >= VoiceCount) return false;
  auto* k = static_cast<TDSPMultiSwitch*>(Kernel(v));
  if (!k) return false;
  if (output >= 0 && output < static_cast<int>(k->Outputs.size())) buffer = k->Outputs[static_cast<size_t>(output)].get();
  return true;
}

void TSPMultiSwitch::SetInputBuffer(double* buffer, int input, int voice) {
  if (!FastUpdate) return TSPSwitchBase::SetInputBuffer(buffer, input, voice);
  if (auto* k = static_cast<TDSPMultiSwitch*>(Kernel(voice))) k->LinkInput(input, buffer);
}

void TSPMultiSwitch::LinkInputBuffers() {
  if (!FastUpdate) return TSPSwitchBase::LinkInputBuffers();
  for (int v = 0; v < VoiceCount; ++v)
    for (int i = 0; i < InputCount(); ++i) LinkInputToSource(i, v);
}

void TSPMultiSwitch::RunAndPush(int voice) {
  auto* k = static_cast<TDSPMultiSwitch*>(Kernel(voice));
  if (!k) return;
  k->RunBlock();
  PushData.Voice = static_cast<int16_t>(voice);
  for (size_t o = 0; o < k->Outputs.size(); ++o) {
    // The kernel runs a whole block, but the first sample of each output stands for the value,
    // since values outside the audio path are pushed one at a time.
    PushData.Value = k->Outputs[o][0];
    PushToConsumers(PushData, static_cast<int>(o));
  }
}

void TSPMultiSwitch::PrecomputeNonCritical() {
  if (!FastUpdate) return TSPSwitchBase::PrecomputeNonCritical();
  if (Critical) return;
  for (int v = 0; v < VoiceCount; ++v) RunAndPush(v);
}

void TSPMultiSwitch::SetInputValue(TSPStreamData& d) {
  if (!FastUpdate) return TSPSwitchBase::SetInputValue(d);
  // The base takes the new value before the kernel runs. After that just the voice it arrived on
  // is computed and pushed again.
  TSPBase::SetInputValue(d);
  if (!Critical && d.Voice >= 0 && d.Voice < VoiceCount) RunAndPush(d.Voice);
}

void TSPMultiSwitch::LoadFromStream(TStream& s, const std::string& designVersion) {
  TSPSwitchBase::LoadFromStream(s, designVersion);
  // The stored choice decides whether the switch has kernels.
  if (FastUpdate != PerVoice) {
    const bool on = FastUpdate;
    // SetFastUpdate returns at once when the flag already has the wanted value, and loading has
    // just set it. Turning it back first makes the call do its work, so PerVoice and the kernels
    // follow the loaded choice.
    FastUpdate = !on;
    SetFastUpdate(on);
  }
}

// ---- decorations ---------------------------------------------------------------------------------------

TSPLabel::TSPLabel() {
  SetPortCounts(0, 0);
  TypeLabel = Caption = "Label";
  Description = "Label object - use it to put labels in panels";
  Layer = 1;
  DrawStyle = 2;
  HelpNumber = 1163;
}

const TSPThemeControl* TSPLabel::GetSkinStyle(const TSPTheme& skin) const {
  return skin.Labels.GetWrapped(StyleIndex);
}

TSPOutline::TSPOutline() {
  SetPortCounts(0, 0);
  TypeLabel = "Outline Control";
  Caption = "Outline";
  Description = "Outline object - Outline sections in panels";
}

TSPShape::TSPShape() {
  SetPortCounts(0, 0);
  TypeLabel = "Shape Control";
  Caption = "Shape";
  Description = "Shape object - Decorate panels";
}

TSPPicture::TSPPicture() {
  SetPortCounts(0, 0);
  TypeLabel = Caption = "Picture";
  Description = "Piture object - use to put pictures in panels , like studio logo's or custom synth graphics .";
  DrawStyle = 2;
  HelpNumber = 1206;
  PictureKind = 4;
  Height = Width = 128;
}

void TSPPicture::SetPicture(TPictureData picture, const std::string& fileName) {
  Picture = std::move(picture);
  FileName = fileName;
  // The size of the previous picture no longer holds; zero stands until SetDecodedSize reports the
  // new one.
  DecodedWidth = DecodedHeight = 0;
  RequestRedraw(true);
}

void TSPPicture::ClearPicture() { SetPicture({}, ""); }

void TSPPicture::SetDecodedSize(int32_t w, int32_t h) {
  DecodedWidth = w;
  DecodedHeight = h;
  // Completes the loading of a design before 1.46: in DrawMode 0 the control takes the size of its
  // picture, or 64 for a side that is not positive. The flag is cleared first, so later pictures
  // leave the control's size alone.
  if (LoadOld_) {
    LoadOld_ = false;
    if (DrawMode == 0) {
      Width = w > 0 ? w : 64;
      Height = h > 0 ? h : 64;
    }
  }
}

bool TSPPicture::Command(TSPList* sender, int32_t code, double value, void* data, int32_t reserved, int32_t arg) {
  if (code != 16) return TSPGuiControl::Command(sender, code, value, data, reserved, arg);
  switch (arg) {
    case kPictureLoadCommand: {
      TPictureData picture;
      std::string name;
      // Cancelling the dialog keeps the old picture and does not mark the design modified, yet the
      // command still counts as handled.
      if (LoadPictureThroughDialog(picture, name)) {
        SetPicture(std::move(picture), name);
        if (Master) Master->Modified = true;
      }
      return true;
    }
    case kPictureSaveCommand:
      if (SavePictureThroughDialog(Picture, FileName) && Master) Master->Modified = true;
      return true;
    case kPictureClearCommand:
      ClearPicture();
      if (Master) Master->Modified = true;
      return true;
    default: return TSPGuiControl::Command(sender, code, value, data, reserved, arg);
  }
}

void TSPPicture::LoadFromStream(TStream& s, const std::string& version) {
  if (VersionBefore(version, "1.46")) {
    LoadOld_ = true;
    // A provisional size for a control that has no picture yet; SetDecodedSize may replace it.
    if (DrawMode == 0 && Picture.Empty()) Width = Height = 64;
    return;
  }
  TSPGuiControl::LoadFromStream(s, version);
  if (VersionAtLeast(version, "1.63")) {
    Transparent = ReadByte(s) != 0;
    DrawMode = ReadInt16(s);
  }
}

// The order and widths must match LoadFromStream, which reads these two fields after the base
// data.
void TSPPicture::SaveToStream(TStream& s) const {
  TSPGuiControl::SaveToStream(s);
  WriteByte(s, Transparent);
  WriteInt16(s, DrawMode);
}

void TSPPicture::Assign(const TSPBase& source) {
  TSPGuiControl::Assign(source);
  if (const auto* p = dynamic_cast<const TSPPicture*>(&source)) {
    // SaveToStream above does not write the picture or its file name, so they are copied directly.
    // A source of another class leaves both as they were.
    Picture = p->Picture;
    FileName = p->FileName;
  }
}

// Makes the panel control classes known to the registry, including the meter, which is declared in
// its own header.
void RegisterPanelControls(TModuleRegistry& r) {
  r.Register<TSPFader>();
  r.Register<TSPSwitch>();
  r.Register<TSPMultiSwitch>();
  r.Register<TSPLabel>();
  r.Register<TSPOutline>();
  r.Register<TSPShape>();
  r.Register<TSPPicture>();
  r.Register<TSPVUMeter>();
}
