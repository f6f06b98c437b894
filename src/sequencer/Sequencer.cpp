/*
 * Builds a song's lists, arrangement tree, undo machinery and audio pool, keeps them consistent
 * while they change, and takes them apart again. Values the clock's thread also reads, such as the
 * loop range, the scales and the tempo map, are written under the audio lock, and notices and
 * callbacks go out once it is released. Changes to the tempo or meter list lead back to one tempo
 * map calculation, which moves the play positions along with it. Messages to views are queued for
 * the GUI and handed out from there. Construction and destruction follow a fixed order, because
 * later objects hold pointers or references to earlier ones.
 */
#include "sequencer/Sequencer.h"
#include "song/RecordSettings.h"
#include "song/Pattern.h"
#include "song/TrackClip.h"

#include "sequencer/ArrangerLink.h"
#include "sequencer/SequencerGone.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <utility>

#include "base/GlobalSettings.h"
#include "base/UndoManager.h"
#include "base/NumberHelpers.h"
#include "base/UiServices.h"
#include "base/Streams.h"
#include "arrangement/TrackMaster.h"
#include "song/LegacyAudioRepository.h"
#include "song/SongAudioPool.h"
#include "song/Markers.h"
#include "song/MeterKeys.h"
#include "song/SequencerTrack.h"
#include "song/SysXBanks.h"
#include "song/TempoList.h"
#include "song/TrackList.h"
#include "arrangement/FrozenTrack.h"
#include "arrangement/EditGuard.h"
#include "sequencer/EditGuardSnapshots.h"
#include "sequencer/ProjectFile.h"

// Set early in the constructor; the destructor clears it only if it still points at the song being
// destroyed, so a newer song stays current.
TSequencer* CurrentSequencer = nullptr;
// Used for songs whose own BankSelectMethod is 0. The constructor reads it from the settings, with
// the present value as the fallback.
int32_t GlobalBankSelectMethod = 0;

namespace {
// Swallows whatever f throws. The destructor wraps each teardown stage in its own call, so a
// failing stage neither escapes the destructor nor keeps the later ones from running.
template <class F>
void Guarded(F&& f) {
  try {
    f();
  } catch (...) {
  }
}
}  // namespace

// ---- edit parameters --------------------------------------------------------------------

int32_t TEditParams::Int32At(int offset) const {
  // Copied byte by byte because an offset need not be aligned for an int32. There is no range
  // check: offset + 4 must stay within Bytes.
  int32_t v;
  std::memcpy(&v, Bytes.data() + offset, 4);
  return v;
}
void TEditParams::SetInt32At(int offset, int32_t v) { std::memcpy(Bytes.data() + offset, &v, 4); }

// Zeroes the whole record first, so a field not named here starts at 0 whatever the record held
// before.
void DefaultEditParams(TEditParams& p) {
  p.Bytes.fill(0);
  p.SetInt32At(epVelocityEnd, 100);
  p.SetInt32At(epFixedLength, 15);
  p.SetInt32At(epLengthPercent, 100);
  p.Bytes[epLengthDurations] = 1;
  p.Bytes[epReserved44] = 1;
  p.Bytes[epReserved49] = 1;
  p.SetInt32At(epThinEvery, 8);
  p.SetInt32At(epReserved60, 100);
  p.SetInt32At(epReserved64, 30);
}

// ---- construction -----------------------------------------------------------------------

TSequencer::TSequencer(void* owner) {
  (void)owner;
  InitAudioLocks();
  InitPostToGui();
  GlobalBankSelectMethod = ReadGlobalInt("MIDI", "GBANKSELECTMETHOD", GlobalBankSelectMethod);
  // The song object is current from here on, so that the lists and the tree it makes find it.
  SetCurrentSongContext(this);
  CurrentSequencer = this;
  MaxPosition = kMaxSongTick;
  Snap = 30;
  TPQN = 120;
  LoopStart = 0;
  LoopEnd = 1;
  // The metronome and both positions are made before the tempo list: RecalcTempoMap gives up while
  // TempoList is null, but uses the positions unchecked once it exists.
  Metronome = std::make_unique<TMetronome>(this);
  LoadRecordSettings();
  PlayPosition = std::make_unique<TSequencerPosition>(this);
  PlayPosition->OnChange = [this](TSequencerPosition&) { PositionChanged(); };
  SecondPosition = std::make_unique<TSequencerPosition>(this);
  DefaultEditParams(EditParams);
  SetQuantizeDefaults(QuantizeParams);
  SetBetweenTimesDefaults(BetweenTimesParams);
  SetHarmonyDefaults(HarmonyParams);
  SetRandomizerDefaults(RandomizerParams);
  SetInsertControllerDefaults(InsertControllerParams);
  InitProjectSettings(ProjectSettings);
  FileName = "Untitled1.cmc";
  StampNewSongTimes();
  SetVelocityScale(100);
  ExcludeDrumTracks = 1;
  SetGlobalTranspose(0);
  BankSelectMethod = 0;
  MeterKeys = std::make_unique<TMeterKeys>();
  TempoList = std::make_unique<TTempoList>(this);
  Tracks = std::make_unique<TSequencerTrackList>();
  // The track list gets its owner before the tree is built on it; the tree keeps working on this
  // list, so the destructor frees the tree first.
  Tracks->OwnerSequencer = this;
  TrackMaster = std::make_unique<TTrackMaster>(this, Tracks.get());
  ArrangerCommands = std::make_unique<TSequencerArrangerCommands>(*this);
  TrackMaster->Commands = ArrangerCommands.get();
  TrackMaster->InstallMenuHandlers();
  // A double click opens the first selected clip: audio in its audio-file window, notes in the clip editor.
  TrackMaster->OnOpenClipEditor = [this](TTrackClip& clip) {
    if (clip.Pattern && clip.Pattern->IsAudioPattern())
      clip.ShowAudioFile();
    else
      ArrangerCommands->OpenClipEditor(clip.ClipId);
  };
  InstallArrangementMenus();
  Markers = std::make_unique<TMarkers>();
  SysXBanks = std::make_unique<TSysXBanks>();
  // While NotificationsHeld is set, list changes do not rebuild the tempo map; code that holds
  // notifications has to call RecalcTempoMap itself afterwards.
  MeterKeys->OnChange = [this](TCustomSequencerList*) {
    if (!NotificationsHeld) RecalcTempoMap();
  };
  TempoList->OnChange = [this](TCustomSequencerList*) {
    if (!NotificationsHeld) RecalcTempoMap();
  };
  Tracks->OnChange = [this](TCustomSequencerList*) {
    if (OnTracksChange) OnTracksChange(this);
  };
  MeterKeys->Changed();
  TempoList->Normalize();
  RecalcTempoMap();
  ApplySettings();
  UndoManager = std::make_unique<TUndoManager>();
  // A configured depth of zero or less leaves the undo manager's own depth in place.
  if (ConfiguredUndoDepth() > 0) UndoManager->Depth = ConfiguredUndoDepth();
  EditHost = std::make_unique<TSequencerEditHost>(*this);
  // Built from references to the edit host and the undo manager, so both must exist first and
  // outlive it; the destructor resets the three in the reverse order.
  EditGuard = std::make_unique<TEditGuard>(*EditHost, *UndoManager);
  AudioFiles = std::make_unique<TSongAudioPool>(this);
  // The pool reaches the song through these callbacks. They capture this and read the members when
  // called, so a later change of FileName, for instance, is seen without telling the pool.
  AudioFiles->Host.ProjectFileName = [this] { return FileName; };
  AudioFiles->Host.Changed = [this] { SetModified(); };
  AudioFiles->Host.CheckNotSyncOrRecording = [this] { return CheckNotSyncOrRecording(); };
  AudioFiles->Host.HistoryFiles = [this] { return PoolFilesOfUndoSteps(*UndoManager, *AudioFiles); };
  AudioFiles->Host.InsertAudioClip = [this](TSongAudioFile& entry, uint32_t from, uint32_t to) {
    TrackMaster->InsertAudioClip(entry, from, to);
  };
  // A second, non-owning pointer to the pool. It must be set to null before AudioFiles is freed.
  Pool = AudioFiles.get();
  AudioRepository = std::make_unique<TAudioFilesList>();
  AudioRepository->Sequencer = this;
}

// Each stage relies on the one before: views let go, the clock stops, files are tidied while pool
// and tracks still exist, and only then are the objects freed.
TSequencer::~TSequencer() {
  // Views still attached (windows whose deletion is pending) let go of the song before any of it goes.
  Guarded([&] {
    std::vector<TSequencerView*> views;
    // Taking the list away first lets a view detach itself while handling the message without
    // disturbing this loop.
    views.swap(Views_);
    for (TSequencerView* v : views) v->SequencerMessage(WM_SEQ_GONE, 0);
  });
  // The clock's tick stays out from here on (the engine's timer may still call it until RemoveClock).
  Guarded([&] { HoldClockForLoad(); });
  Guarded([&] {
    // Keeps data-changed notices quiet during the shutdown. Posts are cancelled after Stop, so
    // those that stopping queues are dropped as well.
    NotificationsHeld = 1;
    Stop();
    CancelPostsOf(ViewHandler());
    RemoveClock();
  });
  // Takes and new waves the song leaves behind: asked about once, before the song goes.
  Guarded([&] {
    if (AudioFiles) AudioFiles->DeleteUnusedFiles(true, true);
  });
  Guarded([&] {
    // Compares the frozen tracks with the track list, so it has to run before Tracks is reset
    // below.
    if (FrozenTracks && Tracks) RemoveUnusedOfflineTracks(*FrozenTracks, *Tracks);
  });
  Guarded([&] {
    // A step begun but never ended belongs to the song and is released through the guard, so this
    // must come before the guard goes.
    if (EditGuard) EditGuard->FreeUndoStep(PendingUndo_);
    EditGuard.reset();
    EditHost.reset();
    UndoManager.reset();
  });
  Guarded([&] {
    SaveEditParams();
    // The tree goes first: tracks leave the track list as they are freed.
    ArrangerCommands.reset();
    TrackMaster.reset();
    Tracks.reset();
    // After the clips: their players read the pool's wave objects.
    Pool = nullptr;
    AudioFiles.reset();
    AudioRepository.reset();
    SysXBanks.reset();
    Markers.reset();
    TempoList.reset();
    MeterKeys.reset();
    PlayPosition.reset();
    SecondPosition.reset();
    Metronome.reset();
    Views_.clear();
  });
  if (CurrentSongContext() == this) SetCurrentSongContext(nullptr);
  if (CurrentSequencer == this) CurrentSequencer = nullptr;
}

// ---- settings ---------------------------------------------------------------------------

std::string TSequencer::ConfigFile(const std::string& name) const {
  // An empty result means no settings folder is set; the load and save methods take it as "no
  // file" and skip their work. The slash is added only when missing: "/cfg" and "/cfg/" give the
  // same path.
  if (ConfigFolder.empty()) return {};
  std::string f = ConfigFolder;
  if (f.back() != '/') f += '/';
  return f + name;
}

void TSequencer::LoadSettings() {
  SafeLoop = ReadGlobalBool("SEQX", "SAFELOOP", true);
  // Keeps the shortest loop between 1 and 64 quarter notes whatever the settings hold: 0 becomes
  // 1, 100 becomes 64.
  MinLoopQN = std::clamp(ReadGlobalInt("SEQX", "MINLOOPQN", 4), 1, 64);
  std::string f = ConfigFile("envXMetronome.env");
  if (!f.empty()) Metronome->LoadFromFile(f);
  LoadEditParams();
  // The song can run without a synth. The metronome file is read first, because the click takes
  // its speed and volume from it.
  if (Synth) {
    Synth->ReloadClick();
    Synth->ApplyClickSettings(Metronome->WaveSpeed, Metronome->WaveVolume);
  }
  InstallClock();
}

void TSequencer::ApplySettings() {
  MinLoopQN = std::clamp(ReadGlobalInt("SEQX", "MINLOOPQN", 4), 1, 64);
  PostToAll(WM_SEQ_SETTINGS, 0);
}

void TSequencer::SaveMetronome() {
  // A batch run leaves the settings to the program.
  if (IsBatchRun()) return;
  std::string f = ConfigFile("envXMetronome.env");
  if (Metronome && !f.empty()) Metronome->SaveToFile(f);
}

void TSequencer::LoadEditParams() {
  // Defaults go in first, so each early return below leaves a complete record.
  DefaultEditParams(EditParams);
  std::string f = ConfigFile("envSongEditparams.env");
  if (!RememberEditParams || f.empty()) return;
  std::string body;
  if (!ReadSettingsRecordFile(f, "KVRMEPRM", body)) return;
  // Four characters of version text and 68 bytes of parameters: a body under 72 bytes is refused.
  if (body.size() < 4 + 68) return;  // a short file keeps the defaults
  std::string version = body.substr(0, 4);
  EditParams.Bytes.fill(0);
  std::memcpy(EditParams.Bytes.data(), body.data() + 4, 68);
  // A text comparison, which orders versions of this fixed "d.dd" form correctly: "1.42" sorts
  // before "1.43". For such files the two values read from the record are replaced.
  if (version < "1.43") {
    EditParams.SetInt32At(epReserved60, 100);
    EditParams.SetInt32At(epReserved64, 100);
  }
}

void TSequencer::SaveEditParams() {
  std::string f = ConfigFile("envSongEditparams.env");
  if (!RememberEditParams || f.empty()) return;
  // LoadEditParams takes the first four characters as the version and the parameters from the
  // fifth on, so the version text must stay four characters long.
  std::string body = kSettingsVersionText;
  body.append(reinterpret_cast<const char*>(EditParams.Bytes.data()), EditParams.Bytes.size());
  WriteSettingsRecordFile(f, "KVRMEPRM", body);
}

void TSequencer::LoadDefaultProjectSettings(TProjectSettings& record) {
  InitProjectSettings(record);
  std::string f = ConfigFile("envProjSettings.env");
  std::string body;
  if (f.empty() || !ReadSettingsRecordFile(f, "DEFPSETT", body)) return;
  TMemoryStream m;
  m.Write(body.data(), body.size());
  m.SetPosition(0);
  // Reading goes into a copy that replaces the record only on success, so a file that breaks off
  // halfway cannot leave a mixture of defaults and stored values.
  TProjectSettings read = record;
  try {
    ReadProjectSettings(m, read);
    record = read;
  } catch (const std::exception&) {
    // A damaged file keeps the defaults.
  }
}

void TSequencer::SaveDefaultProjectSettings(const TProjectSettings& record) {
  std::string f = ConfigFile("envProjSettings.env");
  if (f.empty()) return;
  TMemoryStream m;
  WriteProjectSettings(m, record);
  std::string body(static_cast<size_t>(m.GetSize()), '\0');
  // Writing left the stream at its end; without the rewind the read would find nothing and the
  // body would stay zero bytes.
  m.SetPosition(0);
  m.Read(body.data(), body.size());
  WriteSettingsRecordFile(f, "DEFPSETT", body);
}

void TSequencer::LoadAuthorDefaults() {
  std::string f = ConfigFile("envAuthor.env");
  std::string body;
  if (f.empty() || !ReadSettingsRecordFile(f, "DEFAUTHR", body)) return;
  TMemoryStream m;
  m.Write(body.data(), body.size());
  m.SetPosition(0);
  // A shorter file leaves the remaining texts as they were.
  for (std::string& text : InfoTexts) {
    try {
      // Each text is read into a temporary, so the one on which the file ends keeps its old value
      // while those before it are already replaced.
      std::string t;
      ReadShortStrFromStream(m, t);
      text = t;
    } catch (const std::exception&) {
      break;
    }
  }
}

void TSequencer::SaveAuthorDefaults() {
  std::string f = ConfigFile("envAuthor.env");
  if (f.empty()) return;
  TMemoryStream m;
  // The texts carry no keys: their order is the file format, and LoadAuthorDefaults reads them
  // back in the same order.
  for (size_t i = 0; i < 12; ++i) WriteShortStrToStream(m, InfoTexts[i]);
  std::string body(static_cast<size_t>(m.GetSize()), '\0');
  m.SetPosition(0);
  m.Read(body.data(), body.size());
  WriteSettingsRecordFile(f, "DEFAUTHR", body);
}

void TSequencer::SetTempoScale(int16_t percent) {
  if (percent == TempoScale) return;
  {
    // Percent and factor change under one lock, so the clock's thread cannot see one without the
    // other: 50 gives 0.5. The block ends before RecalcTempoMap, which takes the lock itself and
    // reads the new scale.
    TAudioLockGuard lock;
    TempoScale = percent;
    TempoScaleFactor = static_cast<float>(percent * 0.01);
  }
  RecalcTempoMap();
  UpdateTimeInfo();
}

// The dispatch reads the scale and the transpose on the clock's thread.
void TSequencer::SetVelocityScale(int16_t percent) {
  // The factor is compared too, so a call with an unchanged percentage still goes through when the
  // factor does not match it yet.
  if (percent == VelocityScale && VelocityScaleFactor == percent / 100.0) return;
  TAudioLockGuard lock;
  VelocityScale = percent;
  VelocityScaleFactor = percent / 100.0;
}

void TSequencer::SetGlobalTranspose(int16_t semitones) {
  {
    // Held just for the assignment; the callback below runs outside it, so a handler cannot hold
    // up the clock.
    TAudioLockGuard lock;
    GlobalTranspose = semitones;
  }
  if (OnGlobalTransposeChange) OnGlobalTransposeChange(this);
}

void TSequencer::SetBankSelectMethod(uint8_t method) {
  if (method == BankSelectMethod) return;
  BankSelectMethod = method;
  // Tracks that follow the song's method have to be applied again for the new one to take effect.
  // The list is null before the constructor makes it.
  if (Tracks) Tracks->ApplyAll();
}

void TSequencer::SetLoopOn(bool flag) {
  TAudioLockGuard lock;
  LoopOn = flag ? 1 : 0;
}

void TSequencer::SetGrooveTable(int index, int32_t value) {
  // The table is addressed by 0 to 20; other indices are ignored.
  if (index < 0 || index > 20) return;
  GrooveTable[static_cast<size_t>(index)] = value;
}

// ---- songs -------------------------------------------------------------------------------

bool TSequencer::NewSong(bool fromTemplate) {
  (void)fromTemplate;
  Stop();
  // Keeps the clock's tick out until the method returns, so it does not run over a half-cleared
  // song.
  TSongClockHold hold(*this);
  // Both clean-ups need the old song's tracks and pool, so they come before anything is cleared.
  AudioFiles->DeleteUnusedFiles(true, false);
  if (FrozenTracks && Tracks) RemoveUnusedOfflineTracks(*FrozenTracks, *Tracks);
  {
    TAudioLockGuard lock;
    TrackMaster->Clear();
    // The new song loops its first bar, whatever the last one looped.
    LoopStart = 0;
    // The end is the bar's last tick: with 120 ticks per quarter note, four quarters give 0 to
    // 479.
    LoopEnd = 4 * TPQN - 1;
  }
  // After the tree: the players of the old clips read the pool's wave objects.
  AudioFiles->Clear();
  AudioRepository->Clear();
  DefaultTempoValue = 10000;
  TempoList->Normalize();
  MeterKeys->Changed();
  RecalcTempoMap();
  SetPosition(false, 0);
  FileName = "Untitled1.cmc";
  StampNewSongTimes();
  Untitled = 1;
  // Reset after the steps above, since clearing the pool or the lists may have marked the song as
  // modified; the callback then meets a finished, unmodified song.
  Modified = 0;
  if (OnNewSong) OnNewSong(this);
  return true;
}

void TSequencer::StampNewSongTimes() {
  // One clock reading for all three, so a new song's times are exactly equal.
  CreationTime = SaveTime = OpenTime = NowAsDateTime();
  EditingTime = 0;
}

// ---- notifications ------------------------------------------------------------------------

void TSequencer::AttachView(TSequencerView* view) {
  // Null and already attached views are ignored, so a view receives each message once and one
  // DetachView is enough.
  if (view && std::find(Views_.begin(), Views_.end(), view) == Views_.end()) Views_.push_back(view);
}

void TSequencer::DetachView(TSequencerView* view) {
  Views_.erase(std::remove(Views_.begin(), Views_.end(), view), Views_.end());
}

void TSequencer::PostToAll(int32_t message, int32_t lParam) {
  // Every message travels through the GUI hand-off, so the tick's thread never touches a view.
  PostToGui(ViewHandler(), message, nullptr, static_cast<float>(lParam), 0.0f);
}

void TSequencer::DeliverViewMessage(const TPostBackRecord* record) {
  // Handlers may attach or detach views, so the loop runs over a copy. Each pointer is looked up
  // in the live list before it is used: a view removed by an earlier handler is skipped without
  // being touched, and one added meanwhile waits for the next message.
  std::vector<TSequencerView*> views = Views_;
  for (TSequencerView* v : views)
    if (std::find(Views_.begin(), Views_.end(), v) != Views_.end() && v->AcceptsMessages())
      v->SequencerMessage(record->MessageId, static_cast<int32_t>(record->Value1));
}

void TSequencer::LoopChanged() { PostToAll(WM_SEQ_LOOP, 0); }

void TSequencer::PostDataChanged() {
  if (!NotificationsHeld) PostToAll(WM_SEQ_DATA, 0);
}

void TSequencer::NotifyDataChanged() {
  PostDataChanged();
  // The selection is collected before OnChange, so its handlers see the clips as they are after
  // the edit. The tree may be missing during construction and teardown.
  if (TrackMaster) TrackMaster->CollectSelectedClips(TrackMaster->SelectedClips);
  if (OnChange) OnChange(this);
}

// Marks the song as modified and refreshes the display and the synth; NotifyDataChanged alone
// leaves the modified flag as it is.
void TSequencer::Changed() {
  Modified = 1;
  NotifyDataChanged();
  if (TrackMaster) TrackMaster->Refresh(false);
  if (Synth) Synth->RefreshAfterEdit();
}

void TSequencer::TracksChanged() {
  PostToAll(WM_SEQ_TRACKS, 0);
  if (OnTrackListChanged) OnTrackListChanged(this);
}

void TSequencer::PostTransport() { PostToAll(WM_SEQ_TRANSPORT, 0); }

void TSequencer::NotifyAudioInputNeeded() {
  if (OnAudioInputNeeded) OnAudioInputNeeded(this);
}

// ---- state checks ---------------------------------------------------------------------------

bool TSequencer::CheckStopped() {
  if (Playing || Recording || WaitingForSync) {
    ShowInfoMessage("That command is not available during playback, sync or recording ...");
    return false;
  }
  // When the song itself is idle the synth still has the last word; without one the answer is yes.
  return Synth ? Synth->CanStop() : true;
}

// Looser than CheckStopped: plain playback is allowed, while recording and waiting for sync are
// refused.
bool TSequencer::CheckRecord() {
  if (Recording || WaitingForSync) {
    ShowInfoMessage("That command is not available during sync or recording ...");
    return false;
  }
  return Synth ? Synth->CanStop() : true;
}

bool TSequencer::CheckNotSyncOrRecording() {
  if (Recording || WaitingForSync) {
    ShowInfoMessage("Not during sync or recording ...");
    return false;
  }
  return true;
}

bool TSequencer::CheckNotRecording() {
  if (Recording) {
    ShowInfoMessage("NOT WHILE RECORDING .");
    return false;
  }
  return true;
}

// ---- song context ----------------------------------------------------------------------------

TPatternList* TSequencer::Patterns() { return TrackMaster ? &TrackMaster->Patterns : nullptr; }
TArrangementRoot* TSequencer::Arrangement() { return TrackMaster.get(); }

bool TSequencer::SoloActive() const { return TrackMaster && TrackMaster->AnySoloBelow; }

int32_t TSequencer::DefaultBankSelectMethod() const {
  // 0 means the song has no choice of its own and follows the program-wide method.
  return BankSelectMethod != 0 ? BankSelectMethod : GlobalBankSelectMethod;
}

void TSequencer::HoldArrangementRepaint(bool hold) {
  if (!TrackMaster) return;
  if (hold)
    TrackMaster->BeginRepaintHold();
  else
    TrackMaster->EndRepaintHold();
}

int32_t TSequencer::NextTakeNumber() {
  if (!TrackMaster) return 0;
  // Returns the number before counting on: at 5 the caller gets 5 and the next take gets 6.
  // Without a tree the answer is 0 and nothing is counted.
  const int32_t take = TrackMaster->TakeCounter;
  TrackMaster->SetTakeCounter(take + 1);
  return take;
}

void TSequencer::SendSysXBank(int32_t bank) {
  if (SysXBanks) SysXBanks->SendBank(bank);
}

void TSequencer::LoopWrapHandled() {
  LoopWrapAcknowledged = 1;
  // The flag is cleared before the notice, so a lengthened loop is announced once, at the wrap,
  // and not on later wraps.
  if (LoopLengthened) {
    LoopLengthened = 0;
    LoopChanged();
  }
}

// ---- tempo map, conversions, loop range and snap ----------------------------------------------

void TSequencer::RecalcTempoMap() {
  // The flag stops a list or position handler from starting a second calculation inside this one.
  // It also returns early during construction, before the tempo list exists.
  if (InTempoMap_ || !TempoList) return;
  InTempoMap_ = true;
  {
    TAudioLockGuard lock;
    RecalcTempoMapOf(*TempoList, TPQN, TempoScale);
    // The position is kept in ticks: setting the same tick again after the rebuild holds the
    // musical place while its time follows the new map. The second position is brought to the same
    // tick.
    int32_t at = PlayPosition->Ticks;
    // A failure here is swallowed so that the second position and both tempo updates below still
    // run.
    Guarded([&] { PlayPosition->SetTicks(at); });
    SecondPosition->SetTicks(at);
    PlayPosition->RecalcTempo();
    SecondPosition->RecalcTempo();
  }
  // Audio clips last a time rather than a number of ticks, so their tracks are told about the new
  // map, after the lock is released.
  if (Tracks) Tracks->AudioPatternsChanged();
  InTempoMap_ = false;
}

double TSequencer::TicksToTempoTime(int64_t ticks) { return TempoMapTicksToMs(*TempoList, ticks); }
int64_t TSequencer::TempoTimeToTicks(double ms) { return TempoMapMsToTicks(*TempoList, ms); }

void TSequencer::TicksToBarBeatTick(int32_t ticks, TBarBeatTick& rec) { TicksToBarBeatTickOf(*MeterKeys, ticks, rec); }

int64_t TSequencer::BarBeatTickToTicks(int32_t bar, int32_t beat, int32_t tick) {
  return BarBeatTickToTicksOf(*MeterKeys, bar, beat, tick);
}

double TSequencer::CurrentTempo() {
  switch (SyncMode()) {
    case 0: {
      int i = PlayPosition->TempoIndex;
      // Tempo events hold hundredths: 12000 gives 120.0. If the position points at no event, 120
      // is the answer.
      if (i >= 0 && i < TempoList->Count() && TempoList->GetEvent(i)) return TempoList->GetEvent(i)->Data1 * 0.01;
      return 120.0;
    }
    case 1:
      return MeasuredExternalTempo;
    default:
      return 120.0;
  }
}

int32_t TSequencer::TicksToSampleSpan(int32_t fromTicks, int32_t toTicks, int32_t sampleRate) {
  // Frames follow the true rate (the song clock counts real milliseconds of audio).
  double ms = TicksToTempoTime(toTicks) - TicksToTempoTime(fromTicks);
  return RoundToInt(sampleRate / 1000.0 * ms);
}

void TSequencer::SetLoopRange(int32_t start, int32_t end) {
  // An unchanged range sends no notice; ApplyLoopRange applies and announces it regardless.
  if (start == LoopStart && end == LoopEnd) return;
  ApplyLoopRange(start, end);
}

void TSequencer::ApplyLoopRange(int32_t start, int32_t end) {
  // The shortest loop is one quarter note when stopped and four during playback: 120 or 480 ticks
  // at 120 per quarter.
  int32_t m = Playing ? 4 * TPQN : TPQN;
  if (end < start) std::swap(start, end);
  {
    TAudioLockGuard lock;
    // A negative start discards the given end too and gives the shortest loop from 0. Otherwise a
    // short range is stretched at its end: stopped, 480 to 500 becomes 480 to 600.
    if (start < 0) {
      LoopStart = 0;
      LoopEnd = m;
    } else {
      LoopStart = start;
      LoopEnd = static_cast<int32_t>(std::max<int64_t>(end, static_cast<int64_t>(start) + m));
    }
  }
  LoopChanged();
}

void TSequencer::SetLoopStart(int32_t start) {
  if (start == LoopStart) return;
  int32_t m = Playing ? 4 * TPQN : TPQN;
  // Holds the start back so that the shortest loop fits, both ends counted: with the end at 479
  // and a minimum of 120, the start is at most 360. If the end lies too early for that, the result
  // is negative and the loop becomes 0 to 119.
  start = std::min(start, LoopEnd - m + 1);
  {
    TAudioLockGuard lock;
    if (start < 0) {
      LoopStart = 0;
      LoopEnd = m - 1;
    } else {
      LoopStart = start;
    }
  }
  LoopChanged();
}

void TSequencer::SetLoopEnd(int32_t end) {
  if (end == LoopEnd) return;
  int32_t m = Playing ? 4 * TPQN : TPQN;
  int32_t s = LoopStart;
  {
    TAudioLockGuard lock;
    if (s < 0) {
      LoopStart = 0;
      LoopEnd = m - 1;
    } else {
      // The start stays put and the end gives way: with the start at 480 and a minimum of 120, the
      // end is at least 599.
      LoopEnd = std::max(end, s + m - 1);
    }
  }
  LoopChanged();
}

int32_t TSequencer::SnapTicks(int32_t ticks) {
  int32_t r = RoundToMultiple(ticks, Snap);
  // Rounding can reach the end of the song; one step back keeps the result on the grid and below
  // the limit.
  if (r >= kMaxSongTick) r -= Snap;
  return r;
}

int32_t TSequencer::SnapLength(int32_t length) {
  // Zero or negative lengths count as one snap step, and short ones are raised to it: with a snap
  // of 30, a length of 10 gives 30. The last line keeps the result at 1 or more even if Snap is
  // not positive.
  if (length <= 0) length = Snap;
  int32_t r = std::max(SnapTicks(length), Snap);
  return r <= 0 ? 1 : r;
}

// With 120 ticks per quarter, tags 0 to 8 give 480, 240, 120, 60, 40, 30, 20, 15 and 10; the
// divisions by 3, 6 and 12 are the triplets. Tags above 50000 carry the ticks themselves, 50007
// meaning 7, and others give 0 for "no fixed value".
int32_t TSequencer::SnapForMenuTag(int32_t tag) const {
  switch (tag) {
    case 0: return 4 * TPQN;
    case 1: return 2 * TPQN;
    case 2: return TPQN;
    case 3: return 4 * TPQN / 8;
    case 4: return TPQN / 3;
    case 5: return 4 * TPQN / 16;
    case 6: return TPQN / 6;
    case 7: return 4 * TPQN / 32;
    case 8: return TPQN / 12;
    default: return tag > 50000 ? tag - 50000 : 0;
  }
}

bool TSequencer::SnapMenuClick(int32_t tag) {
  int32_t v = SnapForMenuTag(tag);
  if (v <= 0) return false;  // the snap dialog belongs to the windows
  Snap = v;
  return true;
}

// ---- edits and undo ---------------------------------------------------------------------

namespace {
// Steps that snapshot one clip need the clip; begun through the song they keep the whole song.
bool NeedsClip(int kind) {
  return kind == ukNoteChange || kind == ukNoteInsert || kind == ukNoteErase || kind == ukControllerLane ||
         kind == ukEditEvent || kind == ukDeleteEvent;
}
}  // namespace

// False without a guard or when the guard refuses; EndEdit is the counterpart of a successful
// call.
bool TSequencer::BeginEdit() { return EditGuard && EditGuard->BeginEdit(); }

void TSequencer::EndEdit() {
  if (EditGuard) EditGuard->EndEdit();
}

bool TSequencer::BeginUndo(const std::string& caption, int kind) {
  if (!EditGuard) return false;
  // One step at most is pending. Beginning another before EndUndo releases the earlier one, so it
  // never reaches the undo list.
  EditGuard->FreeUndoStep(PendingUndo_);
  // The song passes no clip along, so kinds that snapshot a single clip are widened to the whole
  // song; other kinds go through unchanged.
  PendingUndo_ = EditGuard->BeginUndo(caption, NeedsClip(kind) ? int16_t{ukWholeSong} : static_cast<int16_t>(kind));
  return PendingUndo_ != nullptr;
}

void TSequencer::EndUndo() {
  // The member is emptied before the guard takes the step over, so a repeated EndUndo or a later
  // CancelUndo cannot touch it again.
  if (EditGuard && PendingUndo_) EditGuard->EndUndo(std::exchange(PendingUndo_, nullptr));
}

void TSequencer::CancelUndo() {
  if (EditGuard) EditGuard->FreeUndoStep(PendingUndo_);
}

bool TSequencer::Undo() { return EditGuard && EditGuard->Undo(); }
bool TSequencer::Redo() { return EditGuard && EditGuard->Redo(); }
bool TSequencer::CanUndo() const { return UndoManager && UndoManager->CanUndo(); }
bool TSequencer::CanRedo() const { return UndoManager && UndoManager->CanRedo(); }
