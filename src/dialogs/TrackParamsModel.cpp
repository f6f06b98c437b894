/*
 * Copies a track's or folder's settings into plain control values and carries each change back.
 * Load fills the values and lists; a change handler stores the new value, hands it to the track
 * and, where the choice affects the bank or program lists, fills those again. Load and these
 * refills raise Updating_, and the handlers return while it is above zero, so a control that
 * reports its own refill does not write to the track. A folder has no Track_, which turns the
 * handlers into no-ops.
 */
#include "dialogs/TrackParamsModel.h"

#include <algorithm>
#include <cstdio>

#include "base/MidiStatus.h"
#include "engine/AudioLock.h"
#include "engine/RecordSources.h"
#include "song/SequencerTrack.h"
#include "song/SequencerTrackNames.h"
#include "song/TrackObject.h"
#include "song/TrackOutput.h"
#include "song/xsStreamUtils.h"
#include "ui/TextFormatting.h"

namespace {

// Stands for "no bank" and "no program". IsNoEntry trims the blanks, so when this text comes back
// from a control it is read as -1.
const char* const kNoBank = "  ---  ";

// What the dispatch reads changes under the audio lock; the notifications run after it.
template <class F>
void Locked(TSequencerTrack& t, F&& change) {
  t.BeginUpdate();
  {
    TAudioLockGuard lock;
    change();
  }
  t.EndUpdate();
}

bool IsNoEntry(const std::string& text) { return TrimControl(text) == "---"; }

// Limits the value while it still has 32 bits: 70000 becomes hi, where a plain cast to 16 bits
// would give 4464. Both limits must themselves fit 16 bits.
int16_t Clamp16(int32_t v, int32_t lo, int32_t hi) { return static_cast<int16_t>(std::clamp(v, lo, hi)); }

}  // namespace

std::string CutUtf8ToBytes(const std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // text[n] is the first byte to be dropped. While it is a continuation byte the cut lies inside a
  // character and moves back: "aé" is 61 C3 A9, and a limit of 2 steps back from A9 to C3 and
  // leaves "a".
  size_t n = maxBytes;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

// The casts find out the kind of object: the pointer of the other kind stays null. The object is
// held by reference and must outlive the model.
TTrackParamsModel::TTrackParamsModel(TTrackObject& object)
    : Object_(object),
      Track_(dynamic_cast<TSequencerTrack*>(&object)),
      Folder_(dynamic_cast<TTrackFolder*>(&object)) {}

// An item's position is the very number given to SetBankSelectMethod, so the order is fixed, and
// the limits 0..5 in Load and BankSelectChanged must follow the length of the list.
const std::vector<std::string>& TTrackParamsModel::BankSelectItems() {
  static const std::vector<std::string> items = {
      "Default (Use Project Or Global Setting)", "Bank Select CC0", "Bank Select CC32", "Bank Select CC0 And CC32",
      "ProgChange 100..127", "As Defined In Instruments"};
  return items;
}

void TTrackParamsModel::Load() {
  ++Updating_;
  if (Track_) {
    TSequencerTrack& t = *Track_;
    Channels.clear();
    for (int i = 1; i <= 16; ++i) Channels.push_back(std::to_string(i));
    InChannels = {"All MIDI Channels"};
    for (int i = 1; i <= 16; ++i) InChannels.push_back(std::to_string(i));
    t.ListOutputs(Ports);
    t.ListInputs(InPorts);
    // Must be set before FillRecordSources runs below, which leaves its list empty when this is
    // false.
    RecordSourceVisible = t.TrackType == ttSynth && t.OutputCard != nullptr;
    VelAdd = t.VelAdd;
    Tune = t.Transpose;
    Vol = t.TrackVolume;
    Pan = t.Pan;
    TrackAmp = t.TrackAmp;
    Name = t.Name;
    if (Name.empty()) Name = t.GetName().empty() ? "Untitled" : t.GetName();
    // Filled only when the track has no name of its own; ApplyTextFields compares with it to tell
    // a borrowed name from a typed one.
    ShownName_ = t.Name.empty() ? Name : std::string();
    TimeAddText = std::to_string(t.TimeAdd);
    Drum = t.DrumTrack != 0;
    Enabled = t.Active;
    BankSelectIndex = std::clamp<int32_t>(t.BankSelectMethod, 0, 5);
    // The track counts channels from 0 and the list from 1, so channel 9 selects the entry "10". A
    // negative channel shows the first entry.
    ChannelIndex = t.MIDIChannel < 0 ? 0 : std::min<int32_t>(t.MIDIChannel, 15);
    // Entry 0 means all channels, so 1..16 match their positions here without the shift by one
    // that output channels need.
    InChannelIndex = std::clamp<int32_t>(t.InChannel, 0, 16);
    PortIndex = t.GetOutputIndex();
    InPortIndex = t.InPort;
    FillProgramList();
    FillBankList();
    FillRecordSources();
  } else {
    FolderName = Object_.Name;
  }
  --Updating_;
}

// Reads the track and not the model's own values, so a label shows what the setters really stored.
// For a folder the texts stay empty.
TTrackParamsModel::TLabels TTrackParamsModel::Labels() const {
  TLabels l;
  if (!Track_) return l;
  l.VelAdd = std::to_string(Track_->VelAdd);
  l.Tune = std::to_string(Track_->Transpose);
  l.Vol = std::to_string(Track_->TrackVolume);
  l.Pan = std::to_string(Track_->Pan);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(Track_->TrackGain));
  l.TrackAmp = buf;
  return l;
}

// When true, the number shown for a program is one above the stored patch; ProgramTextChanged
// takes that one off again.
bool TTrackParamsModel::ProgramsCountFromOne() {
  return Track_ && Track_->TrackType == ttMidi && TSequencerTrackNames(*Track_).ProgramListName() == "1..128";
}

// A mixer track, or a synth track without an output card, gets an empty list and an empty text
// rather than the "---" entry.
void TTrackParamsModel::FillBankList() {
  Banks.clear();
  BankText.clear();
  if (!Track_ || Track_->TrackType == ttMixer || (Track_->TrackType == ttSynth && !Track_->OutputCard)) return;
  Banks = TSequencerTrackNames(*Track_).BankItems();
  BankText = Track_->Bank < 0 ? kNoBank : std::to_string(Track_->Bank);
}

void TTrackParamsModel::FillProgramList() {
  Programs.clear();
  ProgramIndex = -1;
  ProgramText = kNoBank;
  if (!Track_) return;
  TSequencerTrack& t = *Track_;
  if (t.TrackType == ttMidi) {
    TSequencerTrackNames names(t);
    Programs = names.ProgramItems();
    // MIDI programs are found by the number in their text, not by position: patch 0 looks for 1 in
    // a "1..128" list and for 0 in others. Patch -1 would look for 0 in the first case, hence the
    // test for a negative patch in the loop.
    const int32_t wanted = names.ProgramListName() == "1..128" ? t.Patch + 1 : t.Patch;
    for (size_t i = 0; i < Programs.size(); ++i)
      if (t.Patch >= 0 && LeadingIntOfText(Programs[i], '-') == wanted) {
        ProgramIndex = static_cast<int32_t>(i);
        break;
      }
  } else if (t.TrackType == ttSynth && t.OutputCard) {
    Programs = TSequencerTrackNames(t).ProgramItems();
    // Synth programs go by position, one place on: patch -1 selects entry 0 and patch 4 selects
    // entry 5, provided the list is that long.
    if (t.Patch + 1 < static_cast<int32_t>(Programs.size())) ProgramIndex = t.Patch + 1;
  }
  if (ProgramIndex >= 0) ProgramText = Programs[static_cast<size_t>(ProgramIndex)];
}

void TTrackParamsModel::FillRecordSources() {
  RecordSources.clear();
  RecordSourceIndex = 0;
  if (!Track_ || !RecordSourceVisible) return;
  RefreshRecordSources();
  RecordSources.push_back("Use Default Audio Source");
  // The leading colons reach the global function, which the member of the same name hides. The
  // default entry comes first, so source 0 sits at index 1.
  for (const TXRecordSource& s : ::RecordSources()) RecordSources.push_back(s.Name);
  int32_t index = Track_->InputSourceIndex;
  // A stored index beyond the present list is reset on the track too, so merely loading can change
  // it: with two sources there are three entries, and index 3 becomes 0.
  if (index < 0 || index >= static_cast<int32_t>(RecordSources.size())) {
    index = 0;
    TSequencerTrack& t = *Track_;
    Locked(t, [&] { t.SetInputSource(0); });
  }
  RecordSourceIndex = index;
}

// ---- change handlers --------------------------------------------------------------------

void TTrackParamsModel::VelAddChanged(int32_t position) {
  if (Updating_ > 0 || !Track_) return;
  VelAdd = position;
  // The model keeps the position as given; only the track's copy is limited. The other slider
  // handlers work the same way.
  Track_->SetVelAdd(Clamp16(position, -128, 127));
}

void TTrackParamsModel::TuneChanged(int32_t position) {
  if (Updating_ > 0 || !Track_) return;
  Tune = position;
  TSequencerTrack& t = *Track_;
  // Silenced and moved in one hold of the lock: no note starts at the old pitch after the silence.
  Locked(t, [&] {
    t.AllNotesOff();
    t.SetTranspose(Clamp16(position, -128, 127));
  });
}

void TTrackParamsModel::TrackAmpChanged(int32_t position) {
  if (Updating_ > 0 || !Track_) return;
  TrackAmp = position;
  Track_->SetTrackAmp(Clamp16(position, 0, 1250));
}

void TTrackParamsModel::VolChanged(int32_t position) {
  if (Updating_ > 0 || !Track_) return;
  Vol = position;
  Track_->SetTrackVolume(Clamp16(position, 0, 127));
  // SendTrackVolume gets only the track, so the new volume must already be stored there.
  SendTrackVolume(*Track_);
}

void TTrackParamsModel::PanChanged(int32_t position) {
  if (Updating_ > 0 || !Track_) return;
  Pan = position;
  Track_->SetPan(Clamp16(position, 0, 127));
  // Sends the value the track now holds, not the raw position.
  SendTrackController(*Track_, Track_->Pan, midi::kCcPan);
}

void TTrackParamsModel::DrumChanged(bool checked) {
  if (Updating_ > 0 || !Track_) return;
  Drum = checked;
  Track_->SetDrumTrack(checked ? 1 : 0);
}

void TTrackParamsModel::PortChanged(int32_t index) {
  if (Updating_ > 0 || !Track_) return;
  PortIndex = index;
  // The output goes to the track first because both fills below build their lists from the track.
  Track_->SetOutputIndex(index);
  Track_->SendProgram();
  ++Updating_;
  FillBankList();
  FillProgramList();
  --Updating_;
}

void TTrackParamsModel::ChannelChanged(int32_t index) {
  if (Updating_ > 0 || !Track_ || index < 0 || index >= static_cast<int32_t>(Channels.size())) return;
  ChannelIndex = index;
  // Goes through the caption, which counts from 1: index 9 is "10" and is stored as 9.
  Track_->SetMIDIChannel(static_cast<int16_t>(SafeStrToInt(Channels[static_cast<size_t>(index)]) - 1));
  Track_->SendProgram();
  ++Updating_;
  FillBankList();
  FillProgramList();
  --Updating_;
}

void TTrackParamsModel::BankTextChanged(const std::string& text) {
  if (Updating_ > 0 || !Track_) return;
  BankText = text;
  // "---" stores -1, and so does a number below it; 20000 is stored as 16383.
  Track_->SetBank(IsNoEntry(text) ? int16_t{-1} : Clamp16(LeadingIntOfText(TrimControl(text), '-'), -1, 16383));
  Track_->SendProgram();
  ++Updating_;
  // Only the programs are filled again: FillBankList would replace the text just entered.
  FillProgramList();
  --Updating_;
}

void TTrackParamsModel::ProgramTextChanged(const std::string& text) {
  if (Updating_ > 0 || !Track_) return;
  ProgramText = text;
  int32_t program = -1;
  if (!IsNoEntry(text)) {
    program = LeadingIntOfText(TrimControl(text), '-');
    // In a list that counts from 1, entry 1 becomes patch 0, and a typed 0 becomes -1, no program.
    if (ProgramsCountFromOne()) --program;
  }
  Track_->SetPatch(Clamp16(program, -1, 127));
  Track_->SendProgram();
}

void TTrackParamsModel::BankSelectChanged(int32_t index) {
  if (Updating_ > 0 || !Track_ || index < 0 || index > 5) return;
  BankSelectIndex = index;
  Track_->SetBankSelectMethod(static_cast<uint8_t>(index));
  Track_->SendProgram();
  ++Updating_;
  FillProgramList();
  --Updating_;
}

void TTrackParamsModel::InPortChanged(int32_t index) {
  if (Updating_ > 0 || !Track_) return;
  InPortIndex = index;
  TSequencerTrack& t = *Track_;
  Locked(t, [&] { t.SetInputIndex(index); });
}

void TTrackParamsModel::InChannelChanged(int32_t index) {
  if (Updating_ > 0 || !Track_ || index < 0 || index > 16) return;
  InChannelIndex = index;
  Track_->SetInChannel(static_cast<int16_t>(index));
}

void TTrackParamsModel::RecordSourceChanged(int32_t index) {
  if (Updating_ > 0 || !Track_ || !RecordSourceVisible || index < 0) return;
  RecordSourceIndex = index;
  TSequencerTrack& t = *Track_;
  Locked(t, [&] { t.SetInputSource(static_cast<int16_t>(index)); });
}

// Runs each value through its change handler, so the track takes it, and sends it where the
// handler does, just as if the user had moved the control.
void TTrackParamsModel::Defaults() {
  if (!Track_) return;
  Pan = 64;
  Vol = 100;
  Tune = 0;
  VelAdd = 0;
  TimeAddText = "0";
  Drum = false;
  TrackAmp = 1000;
  PanChanged(Pan);
  VolChanged(Vol);
  TuneChanged(Tune);
  VelAddChanged(VelAdd);
  TrackAmpChanged(TrackAmp);
  DrumChanged(Drum);
  // The time offset has no change handler, so it is set directly and, unlike a typed one, does not
  // wait for OK.
  Track_->SetTimeAdd(0);
}

void TTrackParamsModel::ApplyTextFields() {
  if (Updating_ > 0) return;
  if (Track_) {
    TSequencerTrack& t = *Track_;
    t.AllNotesOff();
    const std::string name = CutUtf8ToBytes(TrimControl(Name), 255);
    // An empty ShownName_ means the track had its own name, and the text is always stored.
    // Otherwise an untouched "Untitled" is skipped, so the track stays unnamed and does not get
    // that word as its name.
    if (ShownName_.empty() || name != ShownName_) t.SetName(name);
    Locked(t, [&] { t.SetActive(Enabled); });
    t.SetTimeAdd(SafeStrToInt(TrimControl(TimeAddText)));
  } else {
    Object_.SetName(CutUtf8ToBytes(TrimControl(FolderName), 255));
  }
}
