/*
 * Gives the MIDI cards their common behaviour: ports, controller mapping, re-sent volume and pan,
 * settling of voices and block timing. A parameter change enters through CtrlChanged, where the
 * instrument base acts first and the card's CardCtrlChanged follows; the two Apply helpers here
 * serve that override and report whether they took the parameter. Received controllers and bend
 * also go through the instrument base first, so what is sent on is the updated state. Wherever a
 * voice is taken away, FlushVoice runs while the voice still knows what it owes. Ports are changed
 * under the audio lock.
 */
#include "cards/midi/SynthcardMidiBase.h"

#include <algorithm>
#include <cmath>

#include "base/MidiStatus.h"
#include "base/NumberHelpers.h"
#include "plugin/ParamCtrlMap.h"
#include "song/MidiHelpers.h"

TSynthcardMidiBase::TSynthcardMidiBase() {
  Category = kCategoryInstrument;
  FollowsSong = true;  // the card's tempo is the song's
  SharedBlock = &Shared;
  RequestedPolyphony = 0;
  MarkedBend_ = BendValue;  // the reset state is no news
}

void TSynthcardMidiBase::Initialize() {
  TSynthLayerCard::Initialize();
  TAudioLockGuard lock;
  if (!AudioOutputs.empty()) AudioOutputs[0]->Valid = false;
  for (auto& p : MidiOutputs) p->Valid = true;
}

// Can be called again to change the number of ports: a port that stays keeps its object and wires
// and only gets its name anew. Going from 4 ports to 2 clears ports 2 and 3 before the resize
// destroys them.
void TSynthcardMidiBase::SetMidiOutputs(int32_t count, std::initializer_list<const char*> names) {
  TAudioLockGuard lock;
  // Wires of ports that go are dropped from this side.
  for (size_t i = static_cast<size_t>(std::max(count, 0)); i < MidiOutputs.size(); ++i) {
    MidiOutputs[i]->Wires.clear();
    MidiOutputs[i]->WireCount = 0;
  }
  MidiOutputs.resize(static_cast<size_t>(std::max(count, 0)));
  MidiOutputCount = count;
  auto name = names.begin();
  for (auto& p : MidiOutputs) {
    // The resize leaves null pointers in added slots, so only these get a new port and channel
    // sum.
    if (!p) {
      p = std::make_unique<TInputOutputs>();
      p->OutputSum = new TOutputChannelSum();
      p->OutputSum->SetRateContext(Context);
    }
    p->Valid = true;
    p->Name = name != names.end() ? *name++ : "MIDI";
  }
}

void TSynthcardMidiBase::NameOutputsByNumber() {
  TAudioLockGuard lock;
  for (size_t i = 0; i < MidiOutputs.size(); ++i) MidiOutputs[i]->Name = std::to_string(i + 1);
}

void TSynthcardMidiBase::ProcessMidiEvent(const TSynthCardEventData& event) {
  TSynthLayerCard::ProcessMidiEvent(event);
  // Kept for the volume and pan sends, which have no event of their own to take a channel from. A
  // channel of 0x0105 is stored as 5.
  LastChannel = static_cast<uint8_t>(event.Channel & 0xFF);
}

// Calls the map of TDSPBasePlugin directly, so the instrument layer's own mappings are not added.
// An alias mapping passes a controller through under its own number; an internal one leaves it to
// the card.
void TSynthcardMidiBase::InitControllerMap(TParamCtrlMap& map) {
  TDSPBasePlugin::InitControllerMap(map);
  auto pass = [&](int kind, int number, const std::string& label) {
    if (TParamCtrl* t = map.AddMapping(kind, kTargetAlias, number, number); t)
      map.GetMappings(kind, number)->Label = label;
  };
  if (ResendControllers) {
    for (int c : {7, 10, 39, 42}) map.AddMapping(ctrlkind::kCC, kTargetInternal, c, c);
  } else {
    pass(ctrlkind::kCC, 7, "Volume");
    pass(ctrlkind::kCC, 10, "Pan");
  }
  pass(ctrlkind::kChannelPressure, 0, "ChanAft");
  pass(ctrlkind::kKeyPressure, 0, "KeyAft");
  if (OwnPitchBend) {
    map.AddMapping(ctrlkind::kPitchWheel, kTargetInternal, 130, 0);
    map.GetMappings(ctrlkind::kPitchWheel, 0)->Label = "PitchBend";
  } else {
    pass(ctrlkind::kPitchWheel, 0, "PitchBend");
  }
  pass(ctrlkind::kCC, 118, "Plugin Program");
  for (int c : {120, 121, 123}) map.AddMapping(ctrlkind::kCC, kTargetInternal, c, c);
  for (int c = 0; c < 128; ++c) {
    // These numbers are dealt with above; mapping them again here would add a pass-through beside
    // the card's own handling. Controllers without a name get no mapping from this loop.
    if (c == 7 || c == 10 || c == 39 || c == 42 || c == 118 || c == 120 || c == 121 || c == 123) continue;
    if (const std::string n = ControllerName(c); !n.empty()) pass(ctrlkind::kCC, c, n);
  }
}

// The base call comes first so that Volume and Pan hold the new value before it is sent.
// Expression has no message of its own: a change of it goes out as controller 7, like a change of
// volume.
void TSynthcardMidiBase::ControllerChanged(int channel, int index) {
  TSynthLayerCard::ControllerChanged(channel, index);
  if (!ResendControllers) return;
  switch (index) {
    case kCtlVolume: case kCtlExpression: case kCtlVolume + kCtlFine: case kCtlExpression + kCtlFine:
      if (UseVolume) SendVolumeController();
      break;
    case kCtlPan: case kCtlPan + kCtlFine:
      if (UsePan) SendPanController();
      break;
    default: break;
  }
}

int16_t TSynthcardMidiBase::Clamp7(double v) {
  return static_cast<int16_t>(std::clamp(RoundToInt(v), 0, 127));
}

TSynthCardEventData TSynthcardMidiBase::Event(int32_t status, int32_t data1, int32_t data2, int32_t channel) {
  TSynthCardEventData e;
  e.Status = static_cast<int16_t>(status);
  e.Data1 = static_cast<int16_t>(data1);
  e.Data2 = static_cast<int16_t>(data2);
  e.Channel = static_cast<int16_t>(channel);
  return e;
}

// Does not look at UseVolume; callers test the switch. A Volume of 0.5 gives 63.5, which is sent
// as 64.
void TSynthcardMidiBase::SendVolumeController() {
  SendMidiToOutput(Event(midi::kControlChange, 7, Clamp7(Volume * 127), LastChannel), 0);
}

void TSynthcardMidiBase::SendPanController() {
  SendMidiToOutput(Event(midi::kControlChange, 10, Clamp7(Pan * 127), LastChannel), 0);
}

// BendSent is only raised here. The card that sends the bend lowers it, so several changes between
// two sends lead to one message with the latest value.
void TSynthcardMidiBase::UpdatePitchBend() {
  TSynthLayerCard::UpdatePitchBend();
  // Only a change of the received bend is news to pass on.
  if (BendValue != MarkedBend_) BendSent = true;
  MarkedBend_ = BendValue;
}

void TSynthcardMidiBase::CtrlChanged(int32_t index) {
  TSynthLayerCard::CtrlChanged(index);
  CardCtrlChanged(index);
}

bool TSynthcardMidiBase::Process() {
  ZARVO_REALTIME_SCOPE();
  BeginProcess();
  try {
    if (Active) ProcessAudio();
  } catch (...) {
    // The block must be closed on the error path too, so that every BeginProcess has its
    // EndProcess before the exception travels on.
    EndProcess();
    throw;
  }
  OutputSounding = Sounding = false;
  EndProcess();
  return false;
}

// The flush has to come before the base call, which gives the voice to the new note; afterwards
// the keys of the old note could no longer be released. Without a target voice there is nothing to
// settle.
void TSynthcardMidiBase::StartVoice(TVoiceNoteStart& note) {
  if (note.TargetVoice) FlushVoice(*note.TargetVoice);
  TSynthLayerCard::StartVoice(note);
}

void TSynthcardMidiBase::KillAllVoices() {
  for (auto& v : Voices) FlushVoice(*v);
  TSynthLayerCard::KillAllVoices();
}

// With an empty pool there are no voices to settle or replace, so a waiting request alone does not
// ask for a rebuild.
bool TSynthcardMidiBase::NeedsVoiceRebuild() {
  return PolyphonyChanged.load() && RequestedPolyphony.load() != Polyphony && !Voices.empty();
}

// Only settles the old voices; the pool itself is not resized here.
void TSynthcardMidiBase::RebuildOwnPools() {
  TAudioLockGuard lock;
  for (auto& v : Voices) FlushVoice(*v);
}

// Works in whole samples, so no time is lost to rounding. With 44 samples a millisecond and blocks
// of 64, the first call returns 1 and carries 20, the second returns 1 and carries 40, the third
// has 104 and returns 2, carrying 16. The lower limit of 1 keeps the division valid.
int32_t TSynthcardMidiBase::TakeMilliseconds() {
  const int32_t perMs = std::max(Context->SamplesPerMs, 1);
  FrameCarry_ += std::max(BlockFrames(), 0);
  const int32_t n = FrameCarry_ / perMs;
  FrameCarry_ -= n * perMs;
  return n;
}

void TSynthcardMidiBase::UpdateSongClock() {
  // Without a tempo from the song: 100 BPM (5 ms a tick).
  SetSongClockTempo(Shared.SongClock, Tempo > 0 ? Tempo : 100.0);
  Shared.SongClock.Running = 0;
}

void TSynthcardMidiBase::ConvertLegacyLanes(int32_t program, int32_t version, int32_t stepsParam,
                                            int32_t firstLenScale, int32_t lastLevel, int32_t firstLevel) {
  (void)stepsParam;
  // The conversion must run just once for a program: a second pass would squeeze a Tie of 100 down
  // to 98, and its level, by then 0, would no longer restore it.
  if (version > 11) return;
  if (program < 0 || program >= static_cast<int32_t>(Programs.size())) return;
  const int32_t steps = lastLevel - firstLevel + 1;
  for (int32_t s = 0; s < steps; ++s) {
    const int32_t len = firstLenScale + s;
    if (!IsParamIndex(len) || !IsParamIndex(firstLevel + s)) continue;
    const double old = GetProgramParamInt(program, len);
    // Amounts to old x 0.99: -100 becomes -99, 0 stays 0, and 100 becomes 99 and is clamped to 98.
    // This keeps 100 and -100 free for Tie and Off.
    const int32_t v = std::clamp(RoundToInt(((old / 100.0 + 1.0) / 2.0) * 198.0 - 99.0), -99, 98);
    SetProgramParamValue(program, len, v);
    const int32_t level = GetProgramParamInt(program, firstLevel + s);
    // Runs after the scaling because it overwrites the length just stored: level 64 with length 50
    // ends as length 100 and level 0.
    if (level == 64 || level == -64) {
      SetProgramParamValue(program, len, level == 64 ? 100 : -100);
      SetProgramParamValue(program, firstLevel + s, 0);
    }
  }
}

TEffectEditorLayout TSynthcardMidiBase::BuildEditorLayout() {
  return StartLayout(GetDisplayName(), EditorWidth, EditorHeight);
}

int32_t TSynthcardMidiBase::AddPanelUnderTitle(TEffectEditorLayout& layout, const std::string& caption,
                                               int32_t height, int32_t titleWidth) {
  const TEditorPanel title = layout.TitlePanel();
  const int32_t page = layout.AddPanel(caption);
  layout.SetPanelRect(page, title.Left, title.Bottom() + 1, title.Width, height);
  layout.TitleWidth = titleWidth;
  // Two pixels stay free at the right: a title panel 440 wide with a titleWidth of 56 puts the
  // text at 382.
  layout.TitleLeft = title.Width - titleWidth - 2;
  return page;
}

bool TSynthcardMidiBase::ApplySharedParam(int32_t index, int32_t gain, int32_t tune, int32_t voices,
                                          int32_t legato) {
  // Base parameters are left to the caller. This also makes -1 work for a setting the card lacks,
  // since no index that gets past here can equal it.
  if (index < kBaseParamCount) return false;
  const int32_t v = GetParamInt(index);
  if (index == gain) {
    Gain = static_cast<float>(v * 0.01);
    NotifyVoices();
  } else if (index == tune) {
    CardTune = v;
    UpdateTuning();
  } else if (index == voices) {
    RequestVoices();
  } else if (index == legato) {
    LegatoOn = v > 0;
  } else {
    return false;
  }
  return true;
}

// Volume and pan count as handled even while their switch is off, so the caller stops looking. A
// switch sends only when it goes from off to on; switching it off, or setting it on again, sends
// nothing.
bool TSynthcardMidiBase::ApplyVolumePanParam(int32_t index, int32_t useVolume, int32_t usePan) {
  if (index == 0) {
    if (UseVolume) SendVolumeController();
  } else if (index == 1) {
    if (UsePan) SendPanController();
  } else if (index == useVolume || index == usePan) {
    const bool volume = index == useVolume;
    bool& flag = volume ? UseVolume : UsePan;
    const bool was = flag;
    flag = GetParamInt(index) != 0;
    if (flag && !was) {
      if (volume) SendVolumeController();
      else SendPanController();
    }
  } else {
    return false;
  }
  return true;
}

void TSynthcardMidiBase::RequestVoices() {
  const int32_t n = GetPolyphony();
  // The second test lets a waiting request be taken back: with 8 voices and a request for 4
  // pending, a return to 8 must still replace the 4. The count is stored before the flag, so a
  // reader that sees the flag finds the new count.
  if (n == Polyphony && !PolyphonyChanged) return;
  RequestedPolyphony = n;
  PolyphonyChanged = true;
}

void TSynthcardMidiBase::UpdateTuning() {
  TSynthLayerCard::UpdateTuning();
  TuneTotal = CardTune + TuningOffset;
}

bool TSynthcardMidiBase::UpdateActive() {
  const bool was = Active;
  const bool now = TSynthLayerCard::UpdateActive();
  // Only the change from active to inactive stops the voices. The lock is needed because stopping
  // them sends their note offs through the outputs.
  if (was && !now) {
    TAudioLockGuard lock;
    KillAllVoices();
  }
  return now;
}
