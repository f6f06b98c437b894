/*
 * Implements one song track: its MIDI or plugin output, its clips and the takes recorded into it.
 * Setters store a value and then notify; Update turns the change flags into derived state such as
 * gain, output card and clip end time. Playback uses PlayClips, which RebuildClips fills for the
 * song position. PreparePlayState can work out that list and the output beforehand; once armed,
 * RefreshOutput and RebuildClips take the results if their inputs still match and otherwise
 * compute them on the spot. Recording draws on prepared clips, which EndRecording closes and
 * frees.
 */
#include "song/SequencerTrack.h"

#include <algorithm>

#include "base/GlobalSettings.h"
#include "base/MidiStatus.h"
#include "base/NumberHelpers.h"
#include "base/UiServices.h"
#include "audio/WaveTakeWriter.h"
#include "engine/AudioLock.h"
#include "engine/EngineClient.h"
#include "song/DeferredCardResets.h"
#include "song/Pattern.h"
#include "song/SongServices.h"
#include "song/TrackClip.h"
#include "song/TrackList.h"
#include "song/TrackOutput.h"
#include "song/xsStreamUtils.h"
#include "ui/TextFormatting.h"

namespace {
TSynthRackLink* SynthOf() { return CurrentSongContext() ? CurrentSongContext()->SynthRack() : nullptr; }

// Card events go under the card's lock, which is the program-wide audio lock.
void CardMidiIn(TSynthCardLink* card, int status, int data1, int data2, int channel) {
  TSynthCardEventData e;
  e.Status = static_cast<int16_t>(status);
  e.Data1 = static_cast<int16_t>(data1);
  e.Data2 = static_cast<int16_t>(data2);
  e.Channel = static_cast<int16_t>(channel);
  TAudioLockGuard lock;
  card->MidiIn(&e);
}

// The status goes in the low byte, then the two data bytes: status 0x92, note 0x3C and velocity
// 0x64 give 0x643C92. Higher bits of each argument are masked off, so an oversized value cannot
// spill into its neighbour.
uint32_t Pack(int status, int data1, int data2) {
  return static_cast<uint32_t>(status & 0xFF) | static_cast<uint32_t>(data1 & 0xFF) << 8 |
         static_cast<uint32_t>(data2 & 0xFF) << 16;
}
}  // namespace

// The playing clips and the output worked out ahead of the hold that ends an
// edit, with what each was made from: the hold takes them only when that is
// unchanged.
struct TSequencerTrack::TPreparedPlayState {
  // Set as the last step of preparing the clips and cleared when they are swapped in, so one
  // preparation serves at most one swap.
  bool ClipsReady = false;
  int64_t At = 0;
  // The clip list as its sort will leave it, with each clip's times.
  struct TClipTimes {
    const void* Clip;
    int64_t Start;
    int32_t EndTime;
  };
  std::vector<TClipTimes> Order;
  // The playing clips (room for every clip, as RebuildClips keeps), each one's
  // cursor and what the cursor was searched in.
  TSongPointerList Clips;
  // Runs parallel to Clips: Cursors[i] belongs to item i. The other fields record what Index was
  // searched in, and a difference in one of them means the index can no longer be used.
  struct TCursor {
    int32_t Index;
    const TPattern* Pattern;
    int64_t PatternStart;
    int Events;
  };
  std::vector<TCursor> Cursors;
  int32_t NextClipIndex = 0;

  bool OutputReady = false;
  TTrackType Type = ttSynth;
  int16_t Port = 0;
  uint8_t BankSelectMethod = 0;
  TSynthRackLink* Synth = nullptr;
  TResolvedOutput Output;
};

namespace {
TFrozenTrackLookup* gFrozenTrackLookup = nullptr;
}  // namespace

TFrozenTrackLookup* FrozenTrackLookup() { return gFrozenTrackLookup; }

// Hands back the previous lookup so that a caller can restore it afterwards.
TFrozenTrackLookup* SetFrozenTrackLookup(TFrozenTrackLookup* lookup) {
  TFrozenTrackLookup* previous = gFrozenTrackLookup;
  gFrozenTrackLookup = lookup;
  return previous;
}

void TSequencerTrack::SetOfflineTrackId(int32_t id) {
  // The search runs before the lock is taken, which keeps the hold down to two stores. An id that
  // finds no frozen track is not remembered: both fields then read as "none" (null and -1).
  void* frozen = id >= 0 && gFrozenTrackLookup ? gFrozenTrackLookup->FindFrozenTrack(id) : nullptr;
  TAudioLockGuard lock;
  OfflineTrack = frozen;
  OfflineTrackId = frozen ? id : -1;
}

void RegisterSequencerTrackFactory() {
  SetSequencerTrackFactory([](TCustomSequencerList* owner) -> std::unique_ptr<TTrackObject> {
    return std::make_unique<TSequencerTrack>(owner);
  });
}

// ---- lifetime -----------------------------------------------------------------------------

TSequencerTrack::TSequencerTrack(TCustomSequencerList* ownerList) : TSequencerTrackBase(ownerList) {
  // A change in the clip list affects both the selection and the sorted order, so both flags are
  // raised before the update check. NextDue drops to -1e300, lower than any tick position, so that
  // no due time worked out from the old clips survives. Update, SetTimeAdd, SetTrackType and the
  // clip rebuilds reset it the same way.
  ClipList.OnChange = [this](TCustomSequencerList*) {
    NextDue = -1e300;
    ClipListChanged = true;
    ClipDataChanged = true;
    CheckUpdate();
  };
  if (ownerList) ownerList->Add(this);
}

TSequencerTrack::~TSequencerTrack() {
  // Set first because FreeRecordClips and Update test it: the former then leaves its clips in
  // ClipList instead of removing them one by one, and the latter does nothing.
  Destroying = true;
  if (OwnerList) {
    TAudioLockGuard lock;
    OwnerList->Remove(this);
  }
  // The listener captures this track, so it is detached before the list is cleared below.
  // PlayClips points at clips that are also in ClipList and is emptied ahead of it for the same
  // reason.
  ClipList.OnChange = nullptr;
  EndTapListening();
  FreeRecordClips();
  PlayClips.Clear();
  ClipList.Clear();
}

void TSequencerTrack::RemovePlayClip(TTrackClip* clip) {
  TAudioLockGuard lock;
  int i = PlayClips.IndexOf(clip);
  // The slot is set to nil rather than deleted, so the other playing clips keep their indices.
  // Code that walks PlayClips must therefore expect nil entries.
  if (i >= 0) PlayClips.Put(i, nullptr);
  if (CurrentRecordClip == clip) CurrentRecordClip = nullptr;
}

// ---- setters ------------------------------------------------------------------------------

void TSequencerTrack::Store16(int16_t& field, int16_t v, bool output) {
  // An unchanged value ends here without a lock or a notification. Otherwise the lock covers just
  // the store and is released before the notification runs.
  if (field == v) return;
  {
    TAudioLockGuard lock;
    field = v;
  }
  if (output)
    NotifyOutputChanged();
  else
    NotifyMixChanged();
}

void TSequencerTrack::SetMIDIChannel(int16_t v) { Store16(MIDIChannel, v, true); }
void TSequencerTrack::SetPort(int16_t v) { Store16(Port, v, true); }
void TSequencerTrack::SetInChannel(int16_t v) { Store16(InChannel, v, true); }
void TSequencerTrack::SetInPort(int32_t v) {
  if (InPort == v) return;
  {
    TAudioLockGuard lock;  // the MIDI input routing reads it
    InPort = v;
  }
  NotifyOutputChanged();
}
void TSequencerTrack::SetBankSelectMethod(uint8_t v) {
  if (BankSelectMethod == v) return;
  {
    TAudioLockGuard lock;
    BankSelectMethod = v;
  }
  NotifyOutputChanged();
}
void TSequencerTrack::SetInPortType(uint8_t v) {
  if (InPortType == v) return;
  InPortType = v;
  NotifyOutputChanged();
}
// For bank and patch, -1 is a value of its own: SendProgram sends nothing for patch -1 and uses
// bank 0 for bank -1. ClampMidiOutput raises both to 0 when the track is a MIDI track.
void TSequencerTrack::SetBank(int16_t v) { Store16(Bank, std::clamp<int16_t>(v, -1, 16383), true); }
void TSequencerTrack::SetPatch(int16_t v) { Store16(Patch, std::clamp<int16_t>(v, -1, 127), true); }
void TSequencerTrack::SetPan(int16_t v) { Store16(Pan, v, false); }
void TSequencerTrack::SetTrackVolume(int16_t v) { Store16(TrackVolume, v, false); }
void TSequencerTrack::SetTrackAmp(int16_t v) { Store16(TrackAmp, v, false); }
void TSequencerTrack::SetTranspose(int16_t v) { Store16(Transpose, v, false); }
void TSequencerTrack::SetVelAdd(int16_t v) { Store16(VelAdd, v, false); }
void TSequencerTrack::SetTimeAdd(int32_t v) {
  if (TimeAdd == v) return;
  {
    TAudioLockGuard lock;
    TimeAdd = v;
    NextDue = -1e300;
  }
  NotifyMixChanged();
}
void TSequencerTrack::SetDrumTrack(uint8_t v) {
  if (DrumTrack == v) return;
  {
    TAudioLockGuard lock;  // the dispatch reads it for the global transpose
    DrumTrack = v;
  }
  NotifyMixChanged();
}

void TSequencerTrack::SetTrackType(TTrackType v) {
  if (TrackType == v) return;
  {
    TAudioLockGuard lock;
    TrackType = v;
    NextDue = -1e300;
  }
  // Must follow the store, since it returns at once unless the type is already ttMidi. A port left
  // over from a plugin output is forced into 1 to 16 there: card 40 becomes port 16, and -1
  // becomes port 1.
  ClampMidiOutput();
  MarkAllDirty();
}

void TSequencerTrack::ClampMidiOutput() {
  if (TrackType != ttMidi) return;
  TAudioLockGuard lock;
  Port = std::clamp<int16_t>(Port, 1, 16);
  if (Bank < 0) Bank = 0;
  if (Patch < 0) Patch = 0;
}

// ---- queries ------------------------------------------------------------------------------

bool TSequencerTrack::IsAudioTrack() const { return TrackType == ttSynth && OutputCard && OutputCard->IsAudioTrackCard(); }

bool TSequencerTrack::IsAudioChannelTrack() const {
  return TrackType == ttSynth && OutputCard && OutputCard->IsAudioChannelCard();
}

// Reading can change the track: a nonzero InPortType is reset together with InPort, and the result
// is then 0. The update bracket groups the two stores.
int32_t TSequencerTrack::GetInPort() {
  BeginUpdate();
  if (InPortType != 0) {
    InPortType = 0;
    InPort = 0;
  }
  EndUpdate();
  return InPort;
}

// Channels are stored from 0 and shown from 1: an unnamed MIDI track with MIDIChannel 9 reads
// "MIDI Chn 10". On a multitimbral card the channel follows the name, as in "Bass (3)" for channel
// 2; without a track name the card's channel name is used, then the card's display name.
std::string TSequencerTrack::GetName() const {
  std::string name = TrimControl(Name);
  if (TrackType == ttMidi) return name.empty() ? "MIDI Chn " + std::to_string(MIDIChannel + 1) : name;
  if (TrackType == ttSynth && OutputCard) {
    std::string ch = " (" + std::to_string(MIDIChannel + 1) + ")";
    if (OutputCard->IsMultitimbral()) {
      if (!name.empty()) return name + ch;
      std::string cn = OutputCard->GetChannelName(MIDIChannel);
      return (cn.empty() ? OutputCard->DisplayName() : cn) + ch;
    }
    return name.empty() ? OutputCard->DisplayName() : name;
  }
  return name;
}

TTrackClip* TSequencerTrack::GetClipById(int32_t id) { return ClipList.FindById(id); }
bool TSequencerTrack::IsClipIdFree(int32_t id) { return ClipList.IsIdFree(id); }

// ---- derived state --------------------------------------------------------------------------

void TSequencerTrack::Update() {
  if (Destroying) return;
  TAudioLockGuard lock;
  NextDue = -1e300;
  // Up to 1000 the amp value is a linear gain in thousandths, so 500 gives 0.5 and 1000 gives 1.0.
  // Above that the fader curve applies. ReadTrackSettings converts older files to this scale.
  TrackGain = TrackAmp <= 1000 ? static_cast<float>(TrackAmp * 0.001)
                               : static_cast<float>(FaderToGain(TrackAmp * 0.001));
  if (OutputChanged) RefreshOutput();
  if (ClipListChanged) HasSelectedClips = ClipList.AnySelected();
  if (ClipDataChanged) {
    // Sorting has to come before a clip rebuild: SwapInPreparedClips compares the list slot by
    // slot with the sorted order that PreparePlayState predicted, and NextClipIndex counts from
    // the front of that order.
    ClipList.Sort();
    ClipsEndTime = ClipList.LastEndTime();
  }
  // The base passes the remaining flags up to the parent folder and clears them.
  TSequencerTrackBase::Update();
}

namespace {
// A synth track's card is kept only while its rack holds it; a port no card
// answers to is cleared, except while the song loads.
void ValidateSynthOutput(TSynthRackLink* synth, TSynthCardLink*& card, int16_t& port) {
  if (card && (!synth || !synth->HasCard(card))) card = nullptr;
  if (!card && synth && CurrentSongContext() && !CurrentSongContext()->IsLoading() && !synth->CardById(port))
    port = -1;
}

// Translates the stored method into the code kept in EffectiveBankSelect: 1 and 2 stay, 3 becomes
// 0 and 4 becomes 3. Method 0 takes the song's default first. With method 5 and default 4 the
// result is 3; with default 0 or 5 it is 1.
uint8_t EffectiveBankSelectOf(uint8_t bankSelectMethod) {
  if (!CurrentSongContext()) return 1;
  int def = CurrentSongContext()->DefaultBankSelectMethod();
  int method = bankSelectMethod != 0 ? bankSelectMethod : def;
  switch (method) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 0;
    case 4: return 3;
    case 5:
      // No instrument definition answers here: the song's or global default, else 1.
      return (def != 0 && def != 5 && def >= 1 && def <= 4) ? static_cast<uint8_t>(def == 3 ? 0 : def == 4 ? 3 : def) : 1;
    default: return 1;
  }
}
}  // namespace

// Works out the output without storing anything in the track, which lets PreparePlayState call it
// ahead of time and RefreshOutput call it when nothing usable was prepared. The returned port may
// differ from the track's, because validation can turn it into -1.
TSequencerTrack::TResolvedOutput TSequencerTrack::ResolveOutput() const {
  TResolvedOutput r;
  r.Port = Port;
  if (TrackType == ttSynth) {
    TSynthRackLink* synth = SynthOf();
    r.Card = synth ? synth->CardById(Port) : nullptr;
    ValidateSynthOutput(synth, r.Card, r.Port);
  }
  r.BankSelect = EffectiveBankSelectOf(BankSelectMethod);
  return r;
}

void TSequencerTrack::RefreshOutput() {
  TAudioLockGuard lock;
  const TPreparedPlayState* p = PreparedArmed_ ? Prepared_.get() : nullptr;
  // The prepared output is taken when type, port, bank select method and rack are the four inputs
  // it was resolved from. If one differs, the output is resolved here, under the lock.
  const bool prepared = p && p->OutputReady && p->Type == TrackType && p->Port == Port &&
                        p->BankSelectMethod == BankSelectMethod && p->Synth == SynthOf();
  const TResolvedOutput r = prepared ? p->Output : ResolveOutput();
  if (prepared) ++OutputsSwappedIn;
  OutputCard = r.Card;
  Port = r.Port;
  EffectiveBankSelect = r.BankSelect;
}

void TSequencerTrack::ValidateOutput() {
  if (TrackType == ttSynth) ValidateSynthOutput(SynthOf(), OutputCard, Port);
  else OutputCard = nullptr;
}

void TSequencerTrack::ResolveBankSelect() { EffectiveBankSelect = EffectiveBankSelectOf(BankSelectMethod); }

void TSequencerTrack::ApplyTrackChannel() {
  for (void* p : Events.Raw())
    if (p) static_cast<TEventRecord*>(p)->Channel = MIDIChannel;
}

// ---- copy, tree, clips ------------------------------------------------------------------------

void TSequencerTrack::AssignTrack(const TSequencerTrack& source, bool copyEvents, bool copyInfo) {
  (void)copyInfo;
  // Happens whether or not events are copied, so with copyEvents false the track ends up without
  // events.
  Events.Clear();
  TrackIdValue = source.TrackIdValue;
  // Takes the display name, not the stored one: a copy of an unnamed MIDI track on channel 0 is
  // really named "MIDI Chn 1" and keeps that text if its channel changes later.
  Name = source.GetName();
  TrackType = source.TrackType;
  Port = source.Port;
  Bank = source.Bank;
  Patch = source.Patch;
  MIDIChannel = source.MIDIChannel;
  TrackVolume = source.TrackVolume;
  Pan = source.Pan;
  Transpose = source.Transpose;
  TimeAdd = source.TimeAdd;
  VelAdd = source.VelAdd;
  Mute = source.Mute;
  Solo = source.Solo;
  DrumTrack = source.DrumTrack;
  Edited = source.Edited;
  OutputCard = source.OutputCard;
  InPort = source.InPort;
  Record = source.Record;
  InChannel = source.InChannel;
  if (copyEvents) CopyListItems(source.Events, Events, 0);
}

void TSequencerTrack::InsertHere(TTrackObject* node) {
  if (!node || node == this || !Parent) return;
  // A folder cannot be placed inside itself or inside something it contains, as that would make a
  // loop in the tree.
  if (!node->IsSequencerTrack() && (node == Parent || node->Contains(this))) return;
  int index = Parent->Children.IndexOf(this);
  Parent->InsertChild(node, index < 0 ? 0 : index);
}

TTrackClip* TSequencerTrack::AddClip() {
  auto* c = new TTrackClip(this);
  ClipList.Add(c);
  return c;
}

// The clip is given its pattern and start while its own update bracket is open, and joins ClipList
// after that, so the list's listener first sees it complete. Without a song or a pattern pool the
// clip has no pattern, which callers must check.
TTrackClip* TSequencerTrack::AddTakeClip(int64_t start, int32_t audioFileId) {
  BeginUpdate();
  auto* c = new TTrackClip(this);
  c->BeginUpdate();
  if (TPatternList* pool = CurrentSongContext() ? CurrentSongContext()->Patterns() : nullptr) {
    c->SetPattern(pool->NewPattern(audioFileId));
    c->SetPatternStart(start);
  }
  c->EndUpdate();
  ClipList.Add(c);
  EndUpdate();
  return c;
}

void TSequencerTrack::RemoveClip(TTrackClip* clip) {
  if (!clip) return;
  BeginUpdate();
  {
    // Both lists let go of the clip under one hold, so playback cannot meet it half removed. The
    // delete follows once the lock is free, which keeps destruction out of the hold.
    TAudioLockGuard lock;
    int i = PlayClips.IndexOf(clip);
    if (i >= 0) PlayClips.Put(i, nullptr);
    ClipList.Remove(clip);
  }
  delete clip;
  EndUpdate();
}

void TSequencerTrack::Clear() {
  if (!OwnsContent) return;
  TAudioLockGuard lock;
  PlayClips.Clear();
  NextClipIndex = 0;
  CurrentRecordClip = nullptr;
  ClipList.Clear();
  ClipsEndTime = 0;
}

void TSequencerTrack::SelectAllClips(bool flag) { ClipList.SelectAll(flag); }
void TSequencerTrack::SelectClips(int32_t from, int32_t to, int mode, bool flag) {
  ClipList.SelectClipsInRange(from, to, mode, flag);
}

void TSequencerTrack::FreeCaches() {
  for (void* p : ClipList.Raw())
    if (p) static_cast<TTrackClip*>(p)->FreeEventTable();
}

void TSequencerTrack::ShowPlugin() {
  if (TrackType != ttSynth) {
    ShowInfoMessage("Track is not connected to a plugin");
    return;
  }
  // Gives the output one more chance to resolve before reporting that there is no plugin. If the
  // editor then fails to open, a message appears only when the card supplied a reason.
  if (!OutputCard) RefreshOutput();
  if (!OutputCard) {
    ShowInfoMessage("Track is not connected to a plugin");
    return;
  }
  std::string problem;
  if (!OutputCard->ShowEditor(problem) && !problem.empty()) ShowInfoMessage(problem);
}

int32_t TSequencerTrack::SongIndex() const {
  TSequencerTrackList* tracks = CurrentSongContext() ? CurrentSongContext()->TrackList() : nullptr;
  if (!tracks) return 0;
  int i = tracks->IndexOf(this);
  // A track missing from the list gives 0, the same as the first track, so 0 does not prove
  // membership.
  return i < 0 ? 0 : i;
}

// ---- streaming ----------------------------------------------------------------------------------

int64_t TSequencerTrack::SaveToStream(TStream& s) {
  int64_t start = s.GetPosition();
  WriteTrackObjectChunk(s);
  WriteTag(s, "TrkS");
  // The block version. ReadTrackSettings reads the fields in exactly this order, so a new field
  // belongs after the last one, with a higher version here and a matching version test in the
  // reader.
  WriteInt16(s, 6);
  WriteByte(s, TrackType);
  WriteInt16(s, Port);
  WriteInt16(s, Bank);
  WriteInt16(s, Patch);
  WriteInt16(s, MIDIChannel);
  WriteInt16(s, TrackVolume);
  WriteInt16(s, TrackAmp);
  WriteInt16(s, Pan);
  WriteInt16(s, Transpose);
  WriteInt32(s, TimeAdd);
  WriteInt16(s, VelAdd);
  WriteByte(s, Mute ? 1 : 0);
  WriteByte(s, Solo ? 1 : 0);
  WriteByte(s, DrumTrack);
  WriteInt32(s, InPort);
  WriteByte(s, InPortType);
  WriteByte(s, Record ? 1 : 0);
  WriteInt16(s, InChannel);
  WriteInt16(s, TrackIdValue);
  WriteInt32(s, OfflineTrackId);
  WriteByte(s, BankSelectMethod);
  WriteInt16(s, InputSourceIndex);
  ClipList.SaveToStream(s);
  return s.GetPosition() - start;
}

int64_t TSequencerTrack::LoadFromStream(TStream& s) {
  return GuardedChunkRead(s, "TSequencerTrack.LoadFromStream", [&]() -> int64_t {
    int64_t start = s.GetPosition();
    // A chunk that breaks off leaves the track as it was, "TrkO" fields included.
    const std::string oldName = Name;
    const bool oldActive = Active, oldMute = Mute, oldRecord = Record, oldSolo = Solo;
    const int32_t oldRowHeight = RowHeight;
    // The counter is raised directly because EndUpdate could start an update with half the chunk
    // read. Both ways out lower it again; on success MarkAllDirty then requests the full refresh.
    ++UpdateCount;  // no update runs while the chunk is read
    try {
      bool found = false;
      ReadTrackObjectChunk(s, found);
      if (ReadTag(s, "TrkS")) ReadTrackSettings(s);
    } catch (...) {
      --UpdateCount;
      Name = oldName;
      Active = oldActive;
      Mute = oldMute;
      Record = oldRecord;
      Solo = oldSolo;
      RowHeight = oldRowHeight;
      throw;
    }
    --UpdateCount;
    MarkAllDirty();
    return s.GetPosition() - start;
  });
}

void TSequencerTrack::ReadTrackSettings(TStream& s) {
  int16_t version = ReadInt16(s);
  // The block is read whole before anything is stored: a short chunk changes nothing.
  uint8_t type = ReadByte(s);
  // Each declarator is initialized before the next one, so these reads follow the stream from left
  // to right. Reordering the names would assign the wrong fields.
  int16_t port = ReadInt16(s), bank = ReadInt16(s), patch = ReadInt16(s), channel = ReadInt16(s),
          volume = ReadInt16(s), amp = ReadInt16(s), pan = ReadInt16(s), transpose = ReadInt16(s);
  int32_t timeAdd = ReadInt32(s);
  int16_t velAdd = ReadInt16(s);
  uint8_t mute = ReadByte(s), solo = ReadByte(s), drum = ReadByte(s);
  int32_t inPort = ReadInt32(s);
  uint8_t inPortType = ReadByte(s), record = ReadByte(s);
  int16_t inChannel = ReadInt16(s), trackId = ReadInt16(s);
  // Fields added by later versions are read only when present. An older block gives no offline id,
  // and leaves the bank select method and input source index at the track's current values.
  int32_t offlineId = version >= 2 ? ReadInt32(s) : -1;
  uint8_t bsm = version >= 4 ? ReadByte(s) : BankSelectMethod;
  int16_t inputIndex = version >= 5 ? ReadInt16(s) : InputSourceIndex;
  // Versions 1 and 2 counted channels from 1: a stored 10 becomes 9, and a stored 0 stays 0
  // instead of going negative.
  if (version < 3) channel = static_cast<int16_t>(std::max(channel - 1, 0));
  // Before version 6 the amp was a fader position throughout. Where the curve gives a gain of at
  // most 1, that gain is stored in thousandths, so a position that yields 0.25 becomes 250 and
  // sounds the same through Update's linear branch. Larger values stay, since Update still applies
  // the curve to them.
  if (version < 6) {
    float x = static_cast<float>(FaderToGain(amp * 0.001));
    if (x <= 1.0f) amp = static_cast<int16_t>(RoundToInt(x * 1000.0));
  }
  {
    TAudioLockGuard lock;
    // An unknown type byte is loaded as a synth track, which keeps the enum within its known
    // values.
    TrackType = type <= ttMixer ? static_cast<TTrackType>(type) : ttSynth;
    Port = port;
    Bank = bank;
    Patch = patch;
    MIDIChannel = channel;
    TrackVolume = volume;
    TrackAmp = amp;
    Pan = pan;
    Transpose = transpose;
    TimeAdd = timeAdd;
    VelAdd = velAdd;
    Mute = mute != 0;
    Solo = solo != 0;
    DrumTrack = drum;
    InPort = inPort;
    InPortType = inPortType;
    Record = record != 0;
    InChannel = inChannel;
    TrackIdValue = trackId;
    BankSelectMethod = bsm;
    InputSourceIndex = inputIndex;
  }
  if (version >= 2) SetOfflineTrackId(offlineId);
  ClipList.LoadFromStream(s, this);
}

// ---- sending --------------------------------------------------------------------------------------

void TSequencerTrack::SendMidi(int status, int data1, int data2) {
  // Callers pass the status without a channel. A card receives the channel as a separate field,
  // while a MIDI port needs it added into the status byte: 0x90 on channel 2 goes out as 0x92.
  if (TrackType == ttSynth && OutputCard)
    CardMidiIn(OutputCard, status, data1, data2, MIDIChannel);
  else if (TrackType == ttMidi)
    SequencerSendMidi(Port, Pack(status + MIDIChannel, data1, data2));
}

void TSequencerTrack::NoteOn(int note, int velocity, int extra) {
  if (TrackType == ttSynth && OutputCard) {
    // For an audio track card the channel field carries extra instead of the channel; ChaseNotes
    // passes the event's AudioId this way. The note range is checked on the MIDI branch, where a
    // data byte has seven bits.
    CardMidiIn(OutputCard, midi::kNoteOn, note, velocity, IsAudioTrack() ? extra : MIDIChannel);
  } else if (TrackType == ttMidi && note >= 0 && note <= 127) {
    SequencerSendMidi(Port, Pack(midi::kNoteOn + MIDIChannel, note, velocity));
  }
}

void TSequencerTrack::NoteOff(int note) {
  if (TrackType == ttSynth && OutputCard) {
    CardMidiIn(OutputCard, midi::kNoteOff, note, 0, MIDIChannel);
  } else if (TrackType == ttMidi && note >= 0 && note <= 127) {
    SequencerSendMidi(Port, Pack(midi::kNoteOff + MIDIChannel, note, 0));
  }
}

void TSequencerTrack::SendProgram() {
  if (Patch < 0) return;
  // Patch is already known to be 0 or more, but the bank may still be -1, which is sent as 0.
  int bank = std::clamp<int>(Bank, 0, 16383);
  int program = std::clamp<int>(Patch, 0, 127);
  TAudioLockGuard lock;
  if (TrackType == ttMidi) {
    SendProgramChange(Port, program, bank, EffectiveBankSelect, MIDIChannel);
  } else if (TrackType == ttSynth && OutputCard) {
    TSynthCardEventData e{midi::kProgramChange, static_cast<int16_t>(bank), static_cast<int16_t>(program), MIDIChannel};
    OutputCard->MidiIn(&e);
  }
}

void TSequencerTrack::AllNotesOff() {
  if (TrackType == ttMidi) {
    SendTrackController(*this, 0, midi::kCcAllNotesOff);
  } else if (TrackType == ttSynth && OutputCard) {
    TAudioLockGuard lock;  // the card renders under it
    // The card is reset here only if DeferCardReset did not take the request over.
    if (!DeferCardReset(*OutputCard, MIDIChannel & 0xFF)) OutputCard->Reset(MIDIChannel & 0xFF);
  }
}

// ---- playback and takes ------------------------------------------------------------------------------

void TSequencerTrack::RebuildClips() {
  AllNotesOff();
  int32_t position = CurrentSongContext() ? CurrentSongContext()->SongPosition() : 0;
  // TimeAdd shifts the track against the song, so the position is converted to clip time: at song
  // tick 1920 with TimeAdd 120, at is 1800. A clip's end is exclusive, so one ending at 1800 is
  // left out and one starting there is playing.
  const int64_t at = static_cast<int64_t>(position) - TimeAdd;
  TAudioLockGuard lock;
  if (SwapInPreparedClips(at)) return;
  ++PlayClipsRebuiltInLock;
  NextDue = -1e300;
  for (void* p : PlayClips.Raw())
    if (p) static_cast<TTrackClip*>(p)->StopAudioPlayer();
  // The loop rule runs this on the clock's thread: the list is emptied in place
  // and keeps room for every clip, so nothing is allocated there.
  PlayClips.Raw().resize(0);
  if (PlayClips.Capacity() < ClipList.Count()) PlayClips.SetCapacity(ClipList.Count());
  for (void* p : ClipList.Raw()) {
    auto* c = static_cast<TTrackClip*>(p);
    if (c && c->Start <= at && at < c->EndTime) PlayClips.Add(c);
  }
  NextClipIndex = ClipList.CountStartingUpTo(at);
  for (void* p : PlayClips.Raw())
    if (p) static_cast<TTrackClip*>(p)->Locate(static_cast<int32_t>(at));
}

// Does the searching, sorting and allocating before the lock is held, and records the inputs
// beside each result. Nothing made here takes effect until ArmPreparedPlayState is called and the
// swap finds those inputs unchanged.
void TSequencerTrack::PreparePlayState() {
  if (!Prepared_) Prepared_ = std::make_unique<TPreparedPlayState>();
  TPreparedPlayState& p = *Prepared_;
  // The output as RefreshOutput would resolve it now.
  p.Type = TrackType;
  p.Port = Port;
  p.BankSelectMethod = BankSelectMethod;
  p.Synth = SynthOf();
  p.Output = ResolveOutput();
  p.OutputReady = true;
  // The playing clips as RebuildClips would find them at the song position,
  // in the order the update's sort will leave the clip list.
  int32_t position = CurrentSongContext() ? CurrentSongContext()->SongPosition() : 0;
  p.At = static_cast<int64_t>(position) - TimeAdd;
  // Sorts a copy, since the live list must keep its order until Update sorts it.
  std::vector<void*> order = ClipList.Raw();
  std::stable_sort(order.begin(), order.end(), &TTrackClipList::SortsBefore);
  p.Order.clear();
  p.Order.reserve(order.size());
  p.Clips.Clear();
  p.Clips.SetCapacity(ClipList.Count());
  p.Cursors.clear();
  p.NextClipIndex = 0;
  bool counting = true;
  for (void* item : order) {
    auto* c = static_cast<TTrackClip*>(item);
    p.Order.push_back({item, c ? c->Start : 0, c ? c->EndTime : 0});
    // Counts the leading clips that have started and stops at the first nil or later one. With
    // starts 0, 960 and 1920 and At 960 the result is 2, the index of the next clip to begin.
    if (counting && (!c || c->Start > p.At)) counting = false;
    if (counting) ++p.NextClipIndex;
    if (c && c->Start <= p.At && p.At < c->EndTime) {
      // A clip and its cursor are added together, which keeps the two lists in step for the swap.
      p.Clips.Add(c);
      p.Cursors.push_back({c->LocateIndex(static_cast<int32_t>(p.At)), c->Pattern, c->PatternStart,
                           c->Pattern ? c->Pattern->Count() : 0});
    }
  }
  p.ClipsReady = true;
}

void TSequencerTrack::ArmPreparedPlayState(bool armed) {
  ZARVO_ASSERT_AUDIO_LOCK_HELD();
  // Arming without a prepared state leaves the flag false, so the readers fall back to computing.
  PreparedArmed_ = armed && Prepared_;
}

void TSequencerTrack::DropPreparedPlayState() {
  // Disarmed under the lock first, so no reader can still be using the state when it is freed
  // after the hold.
  if (PreparedArmed_) {
    TAudioLockGuard lock;
    PreparedArmed_ = false;
  }
  Prepared_.reset();
}

// Under the audio lock: what PreparePlayState made, when the clip list, the
// clips' times, the cursors' patterns and the position are as it found them.
bool TSequencerTrack::SwapInPreparedClips(int64_t at) {
  TPreparedPlayState* p = PreparedArmed_ ? Prepared_.get() : nullptr;
  // The cheap tests come first: a different position or clip count rejects the preparation before
  // the lists are compared.
  if (!p || !p->ClipsReady || p->At != at || p->Order.size() != static_cast<size_t>(ClipList.Count())) return false;
  const TRawItems clips = ClipList.Raw();
  for (size_t i = 0; i < p->Order.size(); ++i) {
    const auto* c = static_cast<const TTrackClip*>(clips[i]);
    if (clips[i] != p->Order[i].Clip || (c && (c->Start != p->Order[i].Start || c->EndTime != p->Order[i].EndTime)))
      return false;
  }
  // These clips are known to be non-nil, because preparation adds nothing else. A cursor is an
  // index into the pattern's events, so it holds only for the same pattern, start and event count.
  for (int i = 0; i < p->Clips.Count(); ++i) {
    const auto* c = static_cast<const TTrackClip*>(p->Clips.Get(i));
    const TPreparedPlayState::TCursor& k = p->Cursors[static_cast<size_t>(i)];
    if (c->Pattern != k.Pattern || c->PatternStart != k.PatternStart || (c->Pattern ? c->Pattern->Count() : 0) != k.Events)
      return false;
  }
  // After the swap below, p->Clips holds the old playing list, so the preparation must not be used
  // a second time.
  p->ClipsReady = false;
  ++PlayClipsSwappedIn;
  NextDue = -1e300;
  for (void* c : PlayClips.Raw())
    if (c) static_cast<TTrackClip*>(c)->StopAudioPlayer();
  // The old list goes with the prepared state, after the hold.
  PlayClips.SwapItems(p->Clips);
  NextClipIndex = p->NextClipIndex;
  // Places each clip at its stored index, which avoids a cursor search while the lock is held.
  for (int i = 0; i < PlayClips.Count(); ++i)
    static_cast<TTrackClip*>(PlayClips.Get(i))->LocateAt(p->Cursors[static_cast<size_t>(i)].Index);
  return true;
}

void TSequencerTrack::ChaseNotes() {
  TSongContext* song = CurrentSongContext();
  if (!IsAudioTrack() || !song) return;
  int32_t position = song->SongPosition();
  for (void* p : Events.Raw()) {
    auto* e = static_cast<TEventRecord*>(p);
    if (!e || e->EventType != midi::kNoteOn || !IsAudioTrack()) continue;
    // Restarts notes that began before the position and are still sounding. A note at 960 with
    // length 480 qualifies at 1000 but not at 960, its own start, nor at 1440, its end. The sum is
    // widened to 64 bits so a long note cannot overflow it.
    if (e->Time < position && position < static_cast<int64_t>(e->Time) + e->Length) {
      NoteOn(e->Data1, e->Data2, e->AudioId);
      // Both positions are converted before subtracting, so tempo changes inside the note count
      // towards the offset into the audio.
      double offset = song->TicksToTempoTime(position) - song->TicksToTempoTime(e->Time);
      OutputCard->SeekAudio(e->AudioId, offset);
    }
  }
}

// Makes a hidden clip with a named pattern and deliberately returns with the pattern's update
// bracket open. EndRecording closes it for the clip being recorded and FreeRecordClips for those
// left over. Returns null without a song or an arrangement.
TTrackClip* TSequencerTrack::NewTakeClip() {
  TSongContext* song = CurrentSongContext();
  TArrangementRoot* root = song ? song->Arrangement() : nullptr;
  if (!root) return nullptr;
  song->HoldArrangementRepaint(true);
  root->BeginUpdate();
  TTrackClip* c = AddTakeClip(song->SongPosition(), -1);
  c->Visible = 0;
  const int32_t take = song->NextTakeNumber();
  if (c->Pattern) {
    c->Pattern->BeginUpdate();
    c->Pattern->SetName("Take " + std::to_string(take));
  }
  c->Marked = 1;
  root->EndUpdate();
  song->HoldArrangementRepaint(false);
  return c;
}

void TSequencerTrack::PrepareRecordClips() {
  FreeRecordClips();
  for (auto& slot : PreparedRecordClips) slot = NewTakeClip();
}

void TSequencerTrack::FreeRecordClips() {
  for (auto& slot : PreparedRecordClips) {
    if (!slot) continue;
    TTrackClip* c = slot;
    slot = nullptr;
    if (c->Pattern && c->Pattern->UpdateCount > 0) c->Pattern->EndUpdate();
    // During destruction the clip stays in ClipList, which the destructor clears afterwards.
    if (!Destroying) {
      RemoveClip(c);
    }
  }
}

// Repeated calls return the same clip until EndRecording lets it go. A new take uses the first
// filled slot and creates a clip only when the slots are empty, so callers must still handle null.
TTrackClip* TSequencerTrack::RecordClip() {
  if (CurrentRecordClip) return CurrentRecordClip;
  TTrackClip* c = nullptr;
  for (auto& slot : PreparedRecordClips)
    if (slot) {
      c = slot;
      slot = nullptr;
      break;
    }
  if (!c) c = NewTakeClip();
  if (!c) return nullptr;
  // A prepared clip was placed at the position where preparation ran, so its start is moved to
  // where recording really begins.
  if (CurrentSongContext()) c->SetPatternStart(CurrentSongContext()->SongPosition());
  c->Visible = 1;
  CurrentRecordClip = c;
  return c;
}

void TSequencerTrack::EndRecording(bool stop) {
  if (CurrentRecordClip) {
    CurrentRecordClip->Visible = 1;
    if (CurrentRecordClip->Pattern && CurrentRecordClip->Pattern->UpdateCount > 0) CurrentRecordClip->Pattern->EndUpdate();
    CurrentRecordClip = nullptr;
  }
  // With stop false just the current take is closed; the remaining slots stay filled, and the next
  // RecordClip call starts another take from them.
  if (!stop) return;
  FreeRecordClips();
  EndTapListening();
  if (Recorder) FinishAudioTake();
}

// ---- output and input choice lists --------------------------------------------------------

namespace {
const TSoundEngineClient& PortClient() {
  // Static, so the reference returned when there is no rack or engine client stays valid.
  static const TSoundEngineClient none;  // no device tables: the "no port" lines
  const TSynthRackLink* synth = SynthOf();
  const TSoundEngineClient* c = synth ? synth->EngineClient() : nullptr;
  return c ? *c : none;
}
}  // namespace

void TSequencerTrack::ListInputs(std::vector<std::string>& list) const { ListMidiInPortNames(PortClient(), list); }

void TSequencerTrack::ListOutputs(std::vector<std::string>& list) const {
  list.clear();
  ListMidiOutPortNames(PortClient(), list);
  if (const TSynthRackLink* synth = SynthOf()) synth->CardName(list);
}

void TSequencerTrack::SetInputIndex(int32_t index) {
  BeginUpdate();
  InPortType = 0;
  // Indices above 16 select input 0: 16 is kept and 17 becomes 0.
  SetInPort(index > 16 ? 0 : index);
  EndUpdate();
}

void TSequencerTrack::SetOutputIndex(int32_t index) {
  BeginUpdate();
  // The first 16 entries are MIDI ports counted from 1, so index 0 selects port 1. From 16 on, the
  // entry's text begins with the card's number, which becomes the port. An index past the end of
  // the list changes nothing.
  if (index >= 0 && index <= 15) {
    SetPort(static_cast<int16_t>(index + 1));
    SetTrackType(ttMidi);
  } else if (index > 15) {
    std::vector<std::string> list;
    ListOutputs(list);
    if (static_cast<size_t>(index) < list.size()) {
      // The card first, so the type change resolves the new card.
      SetPort(static_cast<int16_t>(LeadingIntOfText(list[static_cast<size_t>(index)], '-')));
      SetTrackType(ttSynth);
    }
  }
  EndUpdate();
}

int32_t TSequencerTrack::GetOutputIndex() const {
  if (TrackType == ttMidi) return Port - 1;
  std::vector<std::string> list;
  ListOutputs(list);
  // Skips the 16 MIDI entries, whose leading text could otherwise be taken for a card number. A
  // port with no entry gives 0.
  for (size_t i = 16; i < list.size(); ++i)
    if (LeadingIntOfText(list[i], '-') == Port) return static_cast<int32_t>(i);
  return 0;
}
