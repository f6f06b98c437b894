/*
 * Runs a user-built synth design as one card: the design's controls become card parameters
 * numbered from kBaseParamCount, its input sums become audio ports, and its first output fills the
 * card's output. The master holding the design reports back through THostLink, and a structure
 * change leads to BuildDesignParams, which collects the controls, declares them and resets the
 * programs. Loading therefore has a fixed order: design, then parameters, then stored values and
 * programs. Bulk changes hold the master's compile lock and let a pending compile run afterwards.
 * Controls_ holds raw pointers into the design, so it must be collected again after a structure
 * change.
 */
#include "cards/hosts/DesignHostCard.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

#include "base/DataFolderTree.h"
#include "base/MidiStatus.h"
#include "base/NumberHelpers.h"
#include "base/PictureFontBlocks.h"
#include "base/RealTime.h"
#include "base/Streams.h"
#include "base/TextTrim.h"
#include "base/UiServices.h"
#include "plugin/ParamValueText.h"
#include "plugin/HostMessages.h"
#include "designer/CardSums.h"
#include "engine/AudioLock.h"
#include "song/xsStreamUtils.h"

namespace {

// Only ever counts up, so a number is not used again after its card is gone; atomic, so cards made
// on different threads still get different numbers.
std::atomic<int64_t> gDesignCardsMade{0};

// Nearest integer (halves to even), held inside the 32-bit range; a NaN gives 0.
int32_t RoundClamped(double v) {
  if (std::isnan(v)) return 0;
  // The limits are tested before rounding, so 3e9 gives 2147483647 and an infinity lands on the
  // matching end.
  if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return RoundToInt(v);
}

// The panel records read after the programs of a chunk, kept beside the card's own part.
struct TDesignProgramExtra : TProgramExtra {
  // What the base class read for the same program; it is handed back to the base when the record
  // is applied, and may be empty.
  std::unique_ptr<TProgramExtra> Parent;
  // Stays false when the stream held no panel record, as for a program saved without a name;
  // Record is then not applied.
  bool HasRecord = false;
  TPanelRecord Record;
};

}  // namespace

// What the master asks of the card (kept apart: the card's own names differ).
class TPBPlugin::THostLink : public TDesignHost {
 public:
  explicit THostLink(TPBPlugin& card) : Card_(card) {}
  void Lock() override { Card_.Lock(); }
  void Unlock() override { Card_.Unlock(); }
  void HostMessage(int32_t code) override {
    // Comes back into the card whenever the design's structure changes, so parameters, programs
    // and controller map are rebuilt from here as well as after a load.
    if (code == kHostStructureChanged) Card_.BuildDesignParams();
    else if (code == kHostPortsChanged) Card_.NotifyHost();
  }
  // The design's output sum feeds the card's own output port (ProcessAudio);
  // its input sums are the card's input ports.
  void AddDesignOutputPort(TOutputChannelSum*) override {}
  void AddDesignInputPort(TInputChannelSum* sum) override { Card_.AdoptInputPort(sum); }
  void RemoveDesignPort(TSPBase* sum) override {
    // Ports are matched by the address of their sum. The loop returns right after a removal,
    // because the list it walks has just changed; an unknown sum removes nothing.
    for (size_t i = 0; i < Card_.AudioInputs.size(); ++i)
      if (static_cast<TSPBase*>(Card_.AudioInputs[i]->InputSum) == sum) return Card_.RemoveInputPort(i);
  }
  void ClearDesignPorts() override {
    while (!Card_.AudioInputs.empty()) Card_.RemoveInputPort(Card_.AudioInputs.size() - 1);
  }
  // Called as a design replaces the card's: a link not found is no longer the card's design.
  void SaveConnections() override {
    Card_.MissingDesign_ = nullptr;
    Card_.SaveInputWires();
  }
  void LoadConnections() override { Card_.RestoreInputWires(); }
  int16_t CurrentProgram() const override { return Card_.TDSPBasePlugin::CurrentProgram; }
  bool SetParamFromPanel(int32_t index, bool flag, double value) override {
    // Refuses an index with no design control behind it, which includes the card's own base
    // parameters; false tells the master that the card did not take the value.
    if (!Card_.ParamControl(index)) return false;
    Card_.SetParamFromPanel(index, flag, value);
    return true;
  }
  std::string FormatParamText(int32_t kind, double value, double min, double max) override {
    std::string text;
    FormatParamValue(static_cast<int>(kind), text, value, min, max);
    return text;
  }
  TDSPRateContext* RateContext() override { return Card_.Context; }

 private:
  TPBPlugin& Card_;
};

// The link is made first because the master is built on a pointer to it. Both design callbacks are
// set before Initialize, so a design that arrives from then on has its presets turned into
// programs.
TPBPlugin::TPBPlugin() : Link_(std::make_unique<THostLink>(*this)), Instance_(++gDesignCardsMade) {
  DetectRouting = false;
  DisplayName = SecondName = kIdentity.DisplayName;
  Description =
      "Design and use custom plugins. For multi-voice instruments, you must remember the voice controller";
  Author = "Tallowmarsh";
  HelpContext = 1205;
  Version = 1;
  AudioInputCount = 0;  // the design's input sums become the input ports
  AudioOutputCount = 1;
  SetUniqueId('P', 'b', 'P', 'g');
  SetParameterCount(kIdentity.ParamCount);
  HasEditor = true;
  CardCommands.push_back({"Vevave Vivezed", kDesignOpenStructure});
  CardCommands.push_back({"Show Plugin Panel", kDesignOpenPanel});
  EditorWidth = 774;
  // The same sum as at the end of DeclareParams, here for a design with no controls yet; the two
  // must stay in step.
  EditorHeight = 36 + DesignPanelHeight(0) + 2;
  BuildPorts();
  Master_ = std::make_unique<TSPMaster>(Link_.get());
  Master_->OnDesignLoaded = [this](TSPMaster&) { ConvertPresetsToPrograms(); };
  Master_->OnPresetsToPrograms = [this](TSPMaster&) { ConvertPresetsToPrograms(); };
  Initialize();
}

// Two cards of this type can hold different designs and so different parameters. The suffix keeps
// their keys apart: the first card made in a run ends in "#1", the second in "#2".
void TPBPlugin::UpdateIdText() {
  TPBPluginBase::UpdateIdText();
  TableKey += "#" + std::to_string(Instance_);
}

TPBPlugin::~TPBPlugin() {
  // Wires into the design's sums are let go while the sums still exist.
  DisconnectAll();
  // From here BuildDesignParams returns at once, so structure news sent while the design is torn
  // down cannot rebuild parameters on a half-destroyed card.
  Destroying = true;
  // Windows are closed while the master they were opened on still exists; resetting the master
  // first would leave them with a dangling reference.
  if (DesignWindowHooks().CloseWindows) DesignWindowHooks().CloseWindows(*Master_);
  Master_.reset();
}

// Replacing a design removes the input ports and their wires with them. The wires are noted here
// beforehand, and RestoreInputWires puts them back on the new design's ports. An earlier list is
// dropped first.
void TPBPlugin::SaveInputWires() {
  SavedInputWires_.clear();
  TSynthCardConnections all;
  SaveConnections(all);
  // Keeps just the audio wires on the side numbered -2; MIDI wires and the other sides are not
  // tied to the design's input sums.
  for (const TSynthConfigIOS& c : all)
    if (c.Side == -2 && !c.IsMidi) SavedInputWires_.push_back(c);
}

void TPBPlugin::RestoreInputWires() {
  for (const TSynthConfigIOS& c : SavedInputWires_) {
    // A wire is dropped when its other card is gone or the new design has too few inputs: with one
    // input, a wire saved for port 1 is skipped while port 0 is joined again.
    if (!c.Remote || !*c.Remote || c.Port >= static_cast<int32_t>(AudioInputs.size())) continue;
    // Stored gain is a whole number with 8191 as unity, so 8191 becomes 1.0 and 0 becomes silence.
    const double gain = c.Gain / 8191.0;
    (*c.Remote)->ConnectOutput(c.RemotePort, c.Port, false, gain, GetCardHandle());
    // A wire is recorded at both ends, so the remote card's output and this card's input are each
    // told, with the same ports and gain.
    ConnectInput(c.RemotePort, c.Port, false, gain, c.Remote);
  }
  SavedInputWires_.clear();
}

// Maps a card parameter number to the design's control: kBaseParamCount + 2 is the third control.
// Base parameters give a negative offset and numbers past the end fail the size test; both return
// null, which callers must expect.
TSPGuiController* TPBPlugin::ParamControl(int32_t k) const {
  const int32_t d = k - kBaseParamCount;
  return d >= 0 && d < static_cast<int32_t>(Controls_.size()) ? Controls_[static_cast<size_t>(d)] : nullptr;
}

// ---- parameters ------------------------------------------------------------------------------

float TPBPlugin::GetParamValue(int32_t k) {
  if (k < kBaseParamCount) return TPBPluginBase::GetParamValue(k);
  const TSPGuiController* c = ParamControl(k);
  // A number with no control reads as 0, so a host still using an old, longer parameter list gets
  // a harmless value.
  return c ? c->GetValue(-1) : 0.0f;
}

int32_t TPBPlugin::GetParamInt(int32_t k) { return RoundClamped(GetParamValue(k)); }

float TPBPlugin::GetParamNormalized(int32_t k) {
  if (k < kBaseParamCount) return TPBPluginBase::GetParamNormalized(k);
  const TSPGuiController* c = ParamControl(k);
  return c ? c->GetNormalizedValue(-1) : 0.0f;
}

void TPBPlugin::SetParamValue(int32_t k, double x) {
  if (k < kBaseParamCount) return TPBPluginBase::SetParamValue(k, x);
  // A NaN is ignored and the control keeps its value, whereas RoundClamped alone would have turned
  // it into 0.
  if (std::isnan(x)) return;
  // Values set this way are whole numbers: 2.4 is stored as 2, and 2.5 also as 2 because halves go
  // to even. SetParamValueAutomated keeps the fraction.
  if (TSPGuiController* c = ParamControl(k)) c->SetValue(-1, static_cast<float>(RoundClamped(x)));
}

void TPBPlugin::SetParamValueAutomated(int32_t k, double x) {
  if (k < kBaseParamCount) return TPBPluginBase::SetParamValueAutomated(k, x);
  if (std::isnan(x)) return;
  if (TSPGuiController* c = ParamControl(k)) c->SetValue(-1, static_cast<float>(x));
}

void TPBPlugin::SetParamNormalized(int32_t k, double x) {
  if (k < kBaseParamCount) return TPBPluginBase::SetParamNormalized(k, x);
  if (std::isnan(x)) return;
  if (TSPGuiController* c = ParamControl(k)) c->SetNormalizedValue(-1, static_cast<float>(x));
}

void TPBPlugin::CtrlChanged(int32_t k) {
  if (k < kBaseParamCount) return TPBPluginBase::CtrlChanged(k);
  if (TSPGuiController* c = ParamControl(k)) c->ValueChanged();
}

// Shows a normalized value for the given program; ApplyPostedValue is the one that stores it.
// False means there was no control to show it on, or the control declined.
bool TPBPlugin::ShowPostedValue(int32_t k, int32_t program, float x) {
  if (k < kBaseParamCount) return TPBPluginBase::ShowPostedValue(k, program, x);
  TSPGuiController* c = ParamControl(k);
  return c && c->ShowNormalizedValue(program, x);
}

void TPBPlugin::ApplyPostedValue(int32_t k, int32_t program, float x) {
  if (k < kBaseParamCount) return TPBPluginBase::ApplyPostedValue(k, program, x);
  // The control keeps a value per program: the turn goes to the program it was made on.
  if (TSPGuiController* c = ParamControl(k)) c->SetNormalizedValue(program, x);
}

// A design parameter is posted rather than set directly, and the host is told if it has given a
// routine. The link turns base parameters away before calling, so the first branch serves other
// callers.
void TPBPlugin::SetParamFromPanel(int32_t k, bool flag, double value) {
  (void)flag;
  if (k < kBaseParamCount) {
    ControlValueChanged(k, 0, value);
    return;
  }
  PostParamChange(k, value);
  if (HostNotification.Routine) Notify(kNotifyParam, k);
}

// ---- design parameters ------------------------------------------------------------------------

void TPBPlugin::CollectControls() {
  Controls_.clear();
  // May run before the master exists or has a list; the card then simply has no design parameters.
  if (Master_ && Master_->List()) CollectParamControls(*Master_->List(), Controls_);
}

// Describes base parameters first, then one per entry in Controls_, which must be current. The
// total is set before the base call, and the loop also stops at ParamInfoCount so that it cannot
// write past the descriptors.
void TPBPlugin::DeclareParams() {
  const int32_t n = static_cast<int32_t>(Controls_.size());
  SetParameterCount(kBaseParamCount + n);
  TPBPluginBase::DeclareParams();
  for (int32_t d = 0; d < n && kBaseParamCount + d < ParamInfoCount(); ++d) {
    const int32_t k = kBaseParamCount + d;
    TSPGuiController& c = *Controls_[static_cast<size_t>(d)];
    // The control learns its card parameter number here; it is the same number the link later
    // checks in SetParamFromPanel.
    c.Index = k;
    TParamDescriptor& p = Descriptor(k);
    ClearParamDescriptor(p);
    p.MinValue = c.Min;
    p.MaxValue = c.Max;
    p.Scale = c.Step;
    p.Step = 1.0f;
    // BuildDesignParams copies this into every program, so a design parameter starts at the bottom
    // of its range.
    p.DefaultNorm = 0.0f;
    p.Flags = 0;
    p.ShortName = c.Caption.substr(0, kParamShortNameLength);
    p.Description = c.Description.substr(0, kParamDescriptionLength);
    p.IsGlobal = true;
    // A knob for a fader, a value list for the switches, in rows on the design's panel.
    const bool fader = dynamic_cast<const TSPFader*>(&c) != nullptr;
    // Fills the panel row by row: the remainder of d gives the column and the quotient the row. A
    // fader's knob sits 24 further right within its cell.
    PlaceControl(p, fader ? 1 : 25, kDesignPanel, 8 + kCellWidth * (d % kCellsPerRow) + (fader ? 24 : 0),
                 6 + kCellHeight * (d / kCellsPerRow), 1, c.Caption, 0);
    if (fader) {
      p.Kind = static_cast<int16_t>(c.DisplayKind);
      // A stored step of 0 or less would make the scale infinite.
      const double step = c.Step;
      // Turns the fader's range into whole display steps. Min 0, Max 1 and Step 0.25 give r = 4
      // and a display of 0 to 4; a step of exactly 1 leaves the range as it is.
      const double r = step == 1.0 || !(step > 0.0) ? 1.0 : (static_cast<double>(c.Max) - c.Min) / step;
      const int32_t iMin = RoundClamped(r * c.Min), iMax = RoundClamped(r * c.Max);
      switch (c.DisplayKind) {
        case KindNumber(TParamKind::Number): case KindNumber(TParamKind::TwoDecimals):
          p.IntMin = iMin;
          p.IntMax = iMax;
          break;
        case KindNumber(TParamKind::Waveform): p.IntMin = 0; p.IntMax = 127; break;
        case KindNumber(TParamKind::FineTune):
          // Shown in hundredths: a range of -0.5 to 0.5 becomes -50 to 50.
          p.IntMin = RoundClamped(c.Min * 100.0);
          p.IntMax = RoundClamped(c.Max * 100.0);
          break;
        default: p.IntMin = 0; p.IntMax = 1; break;
      }
    } else if (dynamic_cast<const TSPMultiSwitch*>(&c)) {
      p.Kind = KindNumber(TParamKind::Number);
      p.IntMin = 0;
      p.IntMax = RoundClamped(c.Max);
    } else {
      p.Kind = KindNumber(TParamKind::Number);
      p.IntMin = 0;
      // One position per input, counted from 0: four inputs give 0 to 3. A switch without inputs
      // gives 0 instead of -1.
      p.IntMax = std::max(0, c.InputCount() - 1);
    }
  }
  EditorHeight = 36 + DesignPanelHeight(n) + 2;
}

void TPBPlugin::ArrangeEditor(TEffectEditorLayout& layout) {
  AddPanelBelowTitle(layout, "Design", DesignPanelHeight(DesignParamCount()));
  layout.TitleWidth = 200;
  // The title is 200 wide and ends 2 short of the panel's right edge; a panel 774 wide puts it at
  // 572.
  layout.TitleLeft = layout.TitlePanel().Width - 202;
}

// Gives each control an NRPN of its own and, if the design names one, an RPN or CC as well. It
// relies on Controls_ being in the order DeclareParams numbered.
void TPBPlugin::AddDesignMappings(TParamCtrlMap& map) {
  for (int32_t d = 0; d < static_cast<int32_t>(Controls_.size()); ++d) {
    const int32_t k = kBaseParamCount + d;
    const TSPGuiController& c = *Controls_[static_cast<size_t>(d)];
    // The offset keeps the design's numbers clear of the lowest NRPNs; numbers outside the 14-bit
    // range get no mapping.
    const int32_t nrpn = k + (kBaseParamCount != 0 ? 6 : 16);
    if (nrpn >= 0 && nrpn < 16384)
      if (TParamCtrl* t = map.AddMapping(ctrlkind::kNRPN, kTargetParameter, k, nrpn)) t->DisplayMark = 1;
    const int32_t m = c.MidiNumber;
    // Tells whether a number already drives a parameter. If two controls ask for CC 74, the first
    // in order gets it and the second keeps just its NRPN. Targets of other kinds do not count and
    // are cleared before the new mapping goes in.
    auto hasParamTarget = [&](int kind) {
      const TCCMapping* slot = map.GetMappings(kind, m);
      if (!slot) return false;
      return std::any_of(slot->Targets.begin(), slot->Targets.end(),
                         [](const TParamCtrl& t) { return t.TargetKind == kTargetParameter; });
    };
    if (c.MidiKind == ctrlkind::kRPN && m >= 0 && m < 16384 && !hasParamTarget(ctrlkind::kRPN)) {
      map.ClearMappings(ctrlkind::kRPN, m);
      if (TParamCtrl* t = map.AddMapping(ctrlkind::kRPN, kTargetParameter, k, m)) t->DisplayMark = 1;
    } else if (c.MidiKind == ctrlkind::kCC && m >= 0 && m < 128 && !hasParamTarget(ctrlkind::kCC)) {
      map.ClearMappings(ctrlkind::kCC, m);
      if (TParamCtrl* t = map.AddMapping(ctrlkind::kCC, kTargetParameter, k, m)) t->DisplayMark = 1;
    }
  }
}

void TPBPlugin::InitControllerMap(TParamCtrlMap& map) {
  TPBPluginBase::InitControllerMap(map);
  AddDesignMappings(map);
}

// Brings the card in line with the current design. Every program goes back to defaults, so stored
// values must be loaded after this call, never before. The audio lock covers the steps in which
// controls, descriptors and program values disagree.
void TPBPlugin::BuildDesignParams() {
  if (Destroying) return;
  {
    TAudioLockGuard lock;
    CollectControls();
    DeclareParams();
    LoadDefaults();
    // Every program starts from the defaults again; names stay.
    SetProgramCount(false);
    for (auto& p : Programs)
      for (int32_t i = 0; i < ParameterCount && i < static_cast<int32_t>(p.Values.size()); ++i)
        p.Values[static_cast<size_t>(i)] = i < ParamInfoCount() ? Descriptor(i).DefaultNorm : 0.0f;
    // Programs beyond a control's values are written on the audio thread: make room now.
    for (TSPGuiController* c : Controls_)
      if (c->InPresets && static_cast<int32_t>(c->Values.size()) < ProgramCount)
        c->Values.resize(static_cast<size_t>(ProgramCount), c->Values.empty() ? 0.0f : c->Values[0]);
  }
  // Comes after the rebuild because AddDesignMappings reads the new Controls_ and their numbering.
  ResetControllerMap();
  DesignParamsBuilt();
}

// Copies each named design preset into the program with the same number. Presets "Lead", "" and
// "Pad" replace programs 0 and 2 and leave 1 alone. The compile lock is released on both ways out,
// but a pending compile runs only after success.
void TPBPlugin::ConvertPresetsToPrograms() {
  TSPList* list = Master_->List();
  Master_->LockCompile();
  const int16_t remembered = TDSPBasePlugin::CurrentProgram;
  try {
    TAudioLockGuard lock;
    // Presets past the program table have no program to become.
    const int32_t count = std::min(static_cast<int32_t>(list->Presets.size()), static_cast<int32_t>(Programs.size()));
    for (int32_t i = 0; i < count; ++i) {
      const TSPXPreset& preset = list->Presets[static_cast<size_t>(i)];
      const std::string name = TrimControl(preset.Name);
      if (name.empty()) continue;
      // The link reports this field to the master as the current program, so it follows the preset
      // being applied; both exits put the remembered number back.
      TDSPBasePlugin::CurrentProgram = static_cast<int16_t>(i);
      TMemoryStream s;
      s.WriteBuffer(preset.Record.data(), preset.Record.size());
      // Writing left the position at the end; without the rewind the parser would find nothing to
      // read.
      s.SetPosition(0);
      TPanelRecord record;
      try {
        if (ParsePanelRecord(s, record, true)) ApplyPanelRecord(*list, record, i);
      } catch (const EStreamError&) {
        // A damaged stored preset keeps the program's values; its name still comes over.
      }
      Programs[static_cast<size_t>(i)].Name = name;
    }
  } catch (...) {
    TDSPBasePlugin::CurrentProgram = remembered;
    Master_->UnlockCompile();
    throw;
  }
  TDSPBasePlugin::CurrentProgram = remembered;
  Master_->UnlockCompile();
  Master_->CompileIfPending();
  PresetsConverted = true;
}

// ---- MIDI ------------------------------------------------------------------------------------

void TPBPlugin::ProcessMidiEvent(const TSynthCardEventData& event) {
  TPBPluginBase::ProcessMidiEvent(event);
  switch (event.Status) {
    case midi::kCardRpn:
    case midi::kCardNrpn:
    case midi::kControlChange:
    case midi::kPitchBend: PassThroughEvent(event); break;
    default: break;
  }
}

// Returns true, and counts the event, only when it reached the design. Controller 128 or RPN 16384
// is refused, as is any other kind of event.
bool TPBPlugin::PassThroughEvent(const TSynthCardEventData& event) {
  ZARVO_REALTIME_SCOPE();
  // Events from files may carry any number: the design's tables hold 0..127 and 0..16383.
  const int32_t n = event.Data1;
  switch (event.Status) {
    case midi::kCardRpn:
      if (n < 0 || n >= 16384) return false;
      Master_->RpnChanged(n, event.Data2);
      break;
    case midi::kCardNrpn:
      if (n < 0 || n >= 16384) return false;
      Master_->NrpnChanged(n, event.Data2);
      break;
    case midi::kControlChange:
      if (n < 0 || n >= 128) return false;
      Master_->ControllerChanged(n, event.Data2);
      break;
    case midi::kPitchBend: Master_->SetPitchBend(event.Data2); break;
    default: return false;
  }
  ++DesignEventsPassed;
  return true;
}

void TPBPlugin::NoteOn(const TSynthCardEventData& event) {
  // Restarts the count of silent blocks, so a card about to fall asleep stays awake for the new
  // note.
  SilentBlocks = 0;
  Master_->NoteOn(event.Data1, event.Data2, static_cast<uint8_t>(event.Channel));
}

void TPBPlugin::NoteOff(const TSynthCardEventData& event) { Master_->NoteOff(event.Data1, event.Data2); }

void TPBPlugin::AllNotesOff(int channel) {
  (void)channel;
  Master_->AllNotesOff(false);
}

// ---- programs and banks ------------------------------------------------------------------------

int64_t TPBPlugin::WriteProgramExtra(int32_t program, TStream& s, bool programOnly) {
  int64_t n = TPBPluginBase::WriteProgramExtra(program, s, programOnly);
  const bool named = program >= 0 && program < static_cast<int32_t>(Programs.size()) &&
                     !TrimControl(Programs[static_cast<size_t>(program)].Name).empty();
  if (named) n += WritePanelRecord(*Master_->List(), s, program, nullptr);
  return n;
}

// Only parses; nothing in the design changes until ApplyProgramExtra. The base part must be read
// first, as it was written first.
std::unique_ptr<TProgramExtra> TPBPlugin::ReadProgramExtra(TStream& s, bool programOnly) {
  auto extra = std::make_unique<TDesignProgramExtra>();
  extra->Parent = TPBPluginBase::ReadProgramExtra(s, programOnly);
  extra->HasRecord = ParsePanelRecord(s, extra->Record, false);
  return extra;
}

void TPBPlugin::ApplyProgramExtra(int32_t program, TProgramExtra& extra) {
  auto* e = dynamic_cast<TDesignProgramExtra*>(&extra);
  // An extra of another type was not made by ReadProgramExtra here, so it is left alone.
  if (!e) return;
  if (e->Parent) TPBPluginBase::ApplyProgramExtra(program, *e->Parent);
  if (e->HasRecord) ApplyPanelRecord(*Master_->List(), e->Record, program);
}

template <class F>
void TPBPlugin::WithCompileHeld(F&& body) {
  Master_->LockCompile();
  try {
    body();
  } catch (...) {
    Master_->UnlockCompile();
    throw;
  }
  Master_->UnlockCompile();
  Master_->CompileIfPending();
}

namespace {
// LoadPluginChunk reads this number without acting on it, so a change of layout needs a branch
// there as well as a new value here.
constexpr int16_t kDesignChunkVersion = 4;
}  // namespace

// Writes tag, version, in-song flag and file name, then either the whole design or four window
// numbers, then the base parameters and the base class's chunk. LoadPluginChunk reads in exactly
// this order. The result is the number of bytes written.
int64_t TPBPlugin::SavePluginChunk(TStream& s) {
  const int64_t start = s.GetPosition();
  WriteTag(s, "plBd");
  WriteInt16(s, kDesignChunkVersion);
  WriteByte(s, SaveInSong ? 1 : 0);
  WriteAnsiStrToStream(s, TrimText(Master_->FileName));
  if (SaveInSong) {
    Master_->WriteDesignStream(s);
  } else {
    std::string error;
    // A linked design that was not found is an empty stand-in: writing it
    // would overwrite the real file once it is back (an unmounted disk).
    if (!Master_->FileName.empty() && !LinkedDesignMissing() &&
        !Master_->SaveDesign(Master_->FileName, false, &error))
      Ui().ShowErrorMessage(error);
    const TSPList& l = *Master_->List();
    // The loader takes these back in the same order: width, top, height, left. They are written
    // just for a linked design.
    for (int32_t v : {l.PanelWindowWidth, l.PanelWindowTop, l.PanelWindowHeight, l.PanelWindowLeft}) WriteInt32(s, v);
  }
  SaveParamBlock(s, kBaseParamCount);
  TPBPluginBase::SavePluginChunk(s);
  return s.GetPosition() - start;
}

namespace {
constexpr char kOldChunkTag[] = "FxPluginBuilder";
// Leaves out the terminating zero: the stored tag is the 15 letters alone.
constexpr size_t kOldChunkTagLength = sizeof kOldChunkTag - 1;
float ReadStoredFloat(TStream& s) {
  float v = 0.0f;
  s.ReadBuffer(&v, 4);
  return v;
}
}  // namespace

// The older layout: the tag, version, the in-song flag, the file name; then
// the design (in the song) or, from version 2, the stored values and, from
// version 3, the panel window.
int64_t TPBPlugin::LoadOldPluginChunk(TStream& s) {
  const int64_t start = s.GetPosition();
  // Steps over the tag from the chunk's start, where LoadPluginChunk has put the position back.
  s.Seek(static_cast<int64_t>(kOldChunkTagLength));
  std::string missing;
  WithCompileHeld([&] {
    ReadInt16(s);  // the version: what follows the name depends on it (below)
    SaveInSong = ReadByte(s) != 0;
    std::string name;
    ReadAnsiStrFromStream(s, name);
    MissingDesign_ = nullptr;
    if (SaveInSong) {
      Master_->ReadDesignStream(s, name);
      // Leaves only the lambda; BuildDesignParams and the rest of the load still run.
      return;
    }
    std::string error;
    if (!Master_->OpenDesign(name, &error)) {
      Master_->FileName = name;
      MissingDesign_ = Master_->List();
      missing = "Error while loading! A linked Vevave Vivezed plugin file was not found. The file was :\n" + name;
    }
  });
  BuildDesignParams();
  if (!SaveInSong) {
    s.SetPosition(start + static_cast<int64_t>(kOldChunkTagLength));
    const int16_t version = ReadInt16(s);
    ReadByte(s);
    std::string name;
    ReadAnsiStrFromStream(s, name);
    WithCompileHeld([&] {
      if (version >= 2) {
        const int32_t count = ReadInt32(s);
        // From version 4 an entry is one float in parameter order; before that it is a processor
        // id and a float. Ten values at version 3 thus need 80 bytes, and the 64-bit product
        // cannot overflow for a huge count.
        const int64_t each = version >= 4 ? 4 : 8;
        if (count < 0 || static_cast<int64_t>(count) * each > s.Remaining())
          throw EStreamError("the stored value count runs past the chunk");
        for (int32_t i = 0; i < count; ++i) {
          if (version >= 4) {
            const float v = ReadStoredFloat(s);
            // Every value is read even when it is dropped for being past the last parameter or not
            // finite; otherwise the window numbers after it would be read from the wrong place.
            if (i < ParamCount() && std::isfinite(v)) SetParamNormalized(i, v);
          } else {
            const int32_t id = ReadInt32(s);
            const float v = ReadStoredFloat(s);
            auto* c = dynamic_cast<TSPGuiController*>(Master_->List()->FindProcessor(id));
            if (c && std::isfinite(v)) c->SetValue(-1, v);
          }
        }
      }
      if (version >= 3) {
        TSPList& l = *Master_->List();
        l.PanelWindowWidth = ReadInt32(s);
        l.PanelWindowTop = ReadInt32(s);
        l.PanelWindowHeight = ReadInt32(s);
        l.PanelWindowLeft = ReadInt32(s);
      }
    });
  }
  Master_->Modified = false;
  if (!missing.empty()) throw EStreamError(missing);
  return s.GetPosition() - start;
}

int64_t TPBPlugin::LoadPluginChunk(TStream& s) {
  const int64_t start = s.GetPosition();
  // Looks ahead for the older tag and goes back to the start, so whichever loader is chosen sees
  // the chunk from its first byte.
  if (s.Remaining() >= static_cast<int64_t>(kOldChunkTagLength)) {
    char tag[kOldChunkTagLength];
    s.ReadBuffer(tag, sizeof tag);
    s.SetPosition(start);
    if (std::memcmp(tag, kOldChunkTag, sizeof tag) == 0) return LoadOldPluginChunk(s);
  }
  if (s.Remaining() < 4 || !ReadTag(s, "plBd")) {
    int64_t n = 0;
    // Neither tag was found, so the data is taken as a plain base chunk; the design stays as it
    // is.
    WithCompileHeld([&] { n = TPBPluginBase::LoadPluginChunk(s); });
    return n;
  }
  std::string missing;
  MissingDesign_ = nullptr;
  // The design first, compiled with its parameters built; then the card's programs over them.
  WithCompileHeld([&] {
    ReadInt16(s);  // the version: one layout so far
    SaveInSong = ReadByte(s) != 0;
    std::string name;
    ReadAnsiStrFromStream(s, name);
    if (SaveInSong) {
      Master_->ReadDesignStream(s, name, true);
    } else {
      std::string error;
      if (!Master_->OpenDesign(name, &error)) {
        // The name is kept; song saves store only it until a design is opened or edited here.
        Master_->FileName = name;
        // Remembers which list stands in for the missing file. LinkedDesignMissing compares this
        // address, so opening another design ends the state.
        MissingDesign_ = Master_->List();
        missing = "Error while loading! A linked Vevave Vivezed plugin file was not found. The file was :\n" + name;
      }
      TSPList& l = *Master_->List();
      l.PanelWindowWidth = ReadInt32(s);
      l.PanelWindowTop = ReadInt32(s);
      l.PanelWindowHeight = ReadInt32(s);
      l.PanelWindowLeft = ReadInt32(s);
    }
  });
  // The held compile kept the design's structure news back: its parameters now.
  BuildDesignParams();
  WithCompileHeld([&] {
    LoadParamBlock(s);
    TPBPluginBase::LoadPluginChunk(s);
  });
  Master_->Modified = false;
  // Reported once everything else was read (the rack shows it after the load).
  if (!missing.empty()) throw EStreamError(missing);
  return s.GetPosition() - start;
}

bool TPBPlugin::LinkedDesignMissing() const {
  return MissingDesign_ && MissingDesign_ == Master_->List() && !Master_->Modified;
}

void TPBPlugin::LoadDesignBank(TStream& s) {
  // Each program read may apply a panel record to the design; the hold folds the resulting
  // compiles into one.
  WithCompileHeld([&] { LoadBank(s); });
}

void TPBPlugin::LoadDesignProgramFile(TStream& s) {
  WithCompileHeld([&] { LoadProgramFile(s); });
}

void TPBPlugin::Suspend(bool flag) {
  TPBPluginBase::Suspend(flag);
  // Held until Resume, so each Suspend needs its Resume or the design never compiles again.
  Master_->LockCompile();
}

void TPBPlugin::Resume(bool flag) {
  Master_->UnlockCompile();
  // Another hold may still be open, in which case its owner runs the compile. The compile comes
  // before the base class resumes, so processing starts on the finished design.
  if (!Master_->IsCompileLocked()) Master_->CompileIfPending();
  TPBPluginBase::Resume(flag);
}

// ---- blocks ----------------------------------------------------------------------------------

void TPBPlugin::SetRateContext(TDSPRateContext* given) {
  TPBPluginBase::SetRateContext(given);
  // The master gets Context, the one the base class settled on, rather than the argument. The test
  // allows calls made while there is no master.
  if (Master_) Master_->SetRateContext(Context);
}

void TPBPlugin::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  // Two channels per frame: 64 frames make 128 doubles.
  const size_t n = 2 * static_cast<size_t>(BlockFrames());
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  // Runs before the output is read, as it fills the sums copied below. A held master or a design
  // without outputs gives a cleared block instead of stale samples.
  const bool sound = Master_->ProcessBlock(BlockFrames());
  const TOutputChannelSum* design = Master_->Outputs.empty() ? nullptr : Master_->Outputs[0];
  if (design && !Master_->Held()) design->CopyOutputTo(out);
  else std::memset(out, 0, n * sizeof(double));
  if (sound) {
    // A sounding design keeps the card awake however quiet its input.
    SilentBlocks = 0;
    OutputSounding = true;
  } else if (Master_->AnyVoiceHeld(static_cast<int32_t>(std::min<int64_t>(
                 INT32_MAX, static_cast<int64_t>(Timeout) * BlockFrames())))) {
    // A held note (a slow attack still below the threshold, a long release)
    // counts no silence: the card must not sleep in the middle of it.
    SilentBlocks = 0;
  }
}

void TPBPlugin::MeterChanged() {
  TPBPluginBase::MeterChanged();
  // The time signature's first number is the beats per measure and the second the beat value, so
  // 3/4 passes 3 and then 4.
  Master_->SetBeatsPerMeasure(TimeSignature[0]);
  Master_->SetBeatValue(TimeSignature[1]);
}

void TPBPlugin::TempoChanged() {
  TPBPluginBase::TempoChanged();
  Master_->SetTempoPercent(TempoScale);
  Master_->SetTempo(Tempo);
  Master_->SetTickLength(TempoFactor);
}

void TPBPlugin::PlayStateChanged() {
  TPBPluginBase::PlayStateChanged();
  Master_->SetPlayState(PlayState);
}

int32_t TPBPlugin::HostMessage(int32_t message, void* object, double x, double y, double z) {
  switch (message) {
    case kHostStructureChanged: BuildDesignParams(); return 1;
    // The bend is taken from the card's BendValue, not from the message's arguments.
    case kHostPitchBend: Master_->SetPitchBend(BendValue); return 1;
    case kHostCanStop: return 1;
    // Answers 0 while the design has unsaved edits.
    case kHostDesignSaved: return Master_->IsModified() ? 0 : 1;
    case kDesignOpenStructure:
    case kDesignOpenPanel: return OpenDesignWindow(message) ? 1 : 0;
    default: return TPBPluginBase::HostMessage(message, object, x, y, z);
  }
}

// Gives the designer's windows a set of callbacks instead of the card itself. They capture this,
// so no window may outlive the card; the destructor closes them first. Each looks up its answer
// when called, so a renamed program or card shows at once.
TDesignCardLink TPBPlugin::WindowLink() {
  TDesignCardLink link;
  link.Name = [this] { return SecondName.empty() ? GetDisplayName() : SecondName; };
  link.ProgramNames = [this] {
    std::vector<std::string> names;
    FillProgramList(-1, names);
    return names;
  };
  link.CurrentProgram = [this] { return GetCurrentProgram(); };
  link.SelectProgram = [this](int32_t index) {
    // The window calls from outside audio processing, so the switch of program is made under the
    // audio lock.
    EnterAudioLock();
    SetProgram(index);
    LeaveAudioLock();
  };
  link.RenameProgram = [this] { RenameProgram(-1); };
  link.ClearPrograms = [this] { ClearPresets(); };
  link.Activate = [this] { Notify(kNotifyMakeActive, 0); };
  return link;
}

bool TPBPlugin::OpenDesignWindow(int32_t message) {
  const TDesignWindowHooks& hooks = DesignWindowHooks();
  const auto& open = message == kDesignOpenStructure ? hooks.OpenStructure : hooks.OpenPanel;
  if (!open) {
    ShowInfoMessage("The designer's windows are not part of this run.");
    return false;
  }
  std::string problem;
  // A refusal with no text returns false silently; one with a text shows it to the user.
  if (open(*Master_, WindowLink(), problem)) return true;
  if (!problem.empty()) ShowInfoMessage(problem);
  return false;
}

std::unique_ptr<TDSPPLuginX> TPBPlugin::Create(TDSPRateContext* context) { return CreateDesignCard(context); }

// Makes a ready card from a design file, or throws with the reason, or with the file name if none
// was given. The rate context is set before the design is opened.
std::unique_ptr<TDSPPLuginX> CreateDesignCardForFile(TDSPRateContext* context, const std::string& designFile) {
  auto card = std::make_unique<TPBPlugin>();
  if (context) card->SetRateContext(context);
  std::string error;
  if (!card->Master().OpenDesign(designFile, &error)) throw EStreamError(error.empty() ? designFile : error);
  card->TakeDesignIdentity(designFile);
  // The design is stored inside the song from now on, so saving the song does not write to the
  // file it came from.
  card->SaveInSong = true;
  card->Master().Modified = false;
  return card;
}

void TPBPlugin::TakeDesignIdentity(const std::string& designFile) {
  // With no slash, find_last_of gives npos and adding 1 wraps to 0, so the whole text is the name.
  // "Big.Lead.scd" becomes "Big.Lead", while ".scd" is kept whole because its dot comes first. A
  // caption in the design replaces the result.
  std::string name = designFile.substr(designFile.find_last_of('/') + 1);
  if (const size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  const TSPList& design = *Master_->List();
  if (!TrimText(design.CaptionText).empty()) name = TrimText(design.CaptionText);
  DisplayName = SecondName = name;
  if (!TrimText(design.Info).empty()) Description = TrimText(design.Info);
  if (!TrimText(design.Author).empty()) Author = TrimText(design.Author);
  // A version text that is not a whole number makes version 1.
  const std::string version = TrimText(design.VersionNumber);
  char* end = nullptr;
  const long v = version.empty() ? 0 : std::strtol(version.c_str(), &end, 10);
  // The whole text must be used up by the number: "12" gives 12, but "1.2" stops at the dot and
  // gives 1, as do "0" and an empty text.
  Version = !version.empty() && end && *end == '\0' && v > 0 && v <= INT32_MAX ? static_cast<int32_t>(v) : 1;
}

void TPBPlugin::SetSaveInSong(bool value) {
  // Only going from in-song to linked needs a file name, so every other call just stores the
  // value.
  if (!(SaveInSong && !value)) {
    SaveInSong = value;
    return;
  }
  ShowInfoMessage(
      "When you un-link a plugin design like this, you must choose a filename where the plugin can be saved each "
      "time the project is saved. Click OK to proceed.");
  // The dialog starts in the design file's folder when it exists, else in the data root.
  namespace fs = std::filesystem;
  const std::string current = Master_->FileName.empty() ? std::string("Untitled.scd") : Master_->FileName;
  std::error_code ec;
  const fs::path path(current);
  // The error-code form of is_directory returns false for a folder it cannot examine instead of
  // throwing.
  const fs::path folder = path.has_parent_path() && fs::is_directory(path.parent_path(), ec)
                              ? path.parent_path()
                              : fs::path(DataFolders().DataRoot);
  std::string name = (folder / path.filename()).string();
  // Cancelling leaves the design in the song with its old file name; the fields below change only
  // after a name was chosen.
  if (!Ui().SaveFileDialog("Filename for un-linked plugin", "Vevave Vivezed Files|*.scd", name)) return;
  // Nothing is written here: SavePluginChunk saves the design to this name the next time the song
  // is saved.
  Master_->FileName = name;
  Master_->Untitled = false;
  ShowInfoMessage("The file will only be saved when you save the project.");
  SaveInSong = false;
}

std::unique_ptr<TDSPPLuginX> CreateDesignCard(TDSPRateContext* context) {
  auto card = std::make_unique<TPBPlugin>();
  if (context) card->SetRateContext(context);
  return card;
}
