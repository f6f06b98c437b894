/*
 * Owns the running design: compiles its processor list, runs it block by block and passes MIDI and
 * host values to the modules that listen for them. Compile is the hinge: it collects raw pointers
 * into the list (module lists, outputs, voice sets, meters), and the block and MIDI methods then
 * walk those without searching the design. Changes to the list sit between BeginUpdate and
 * EndUpdate, which take the audio lock and set Held_, so that ProcessBlock gives silence
 * meanwhile. Loading builds a separate list first and swaps it in through ReplaceList, which drops
 * the old pointers before the old list dies and ends in a fresh compile.
 */
#include "designer/DesignMaster.h"

#include <algorithm>
#include <cmath>

#include "base/MenuModel.h"
#include "base/PictureFontBlocks.h"
#include "base/Streams.h"
#include "base/RealTime.h"
#include "base/SafeFileWrite.h"
#include "base/UiServices.h"
#include "designer/CardSums.h"
#include "designer/DesignFile.h"
#include "designer/DesignHost.h"
#include "designer/SPVUMeter.h"

namespace {
std::chrono::steady_clock::time_point SystemNow() { return std::chrono::steady_clock::now(); }

// True whenever either value is NaN, since NaN compares unequal even to itself; a NaN is therefore
// passed on each time it is set.
bool Differs(double a, double b) { return a != b || a != a || b != b; }
}  // namespace

// A null clock falls back to the steady clock; another can be passed in to control the idle and
// meter intervals. The host's rate context, if it has one, replaces the shared one before
// NewDesign runs, because that sends Context to the new list. Ending in NewDesign means the other
// methods find a List_ to work on.
TSPMaster::TSPMaster(TDesignHost* host, TClock clock) : Host(host), Clock(clock ? clock : &SystemNow) {
  ShareRateContext();
  if (host && host->RateContext()) Context = host->RateContext();
  LastIdle_ = LastMeter_ = Now();
  for (auto* v : {&Gates, &NotePitches, &NoteVelocities, &TempoModules, &BeatsPerMeasureModules,
                  &BeatValueModules, &TickLengthModules, &SpareHostModules, &ControllerModules, &OneSampleDelays,
                  &RpnModules, &NrpnModules, &PitchBendModules, &IdleModules, &Meters})
    v->reserve(8);
  NewDesign();
}

// Destroying_ goes up first so that MeterUpdate and RefreshMeters return at once. Pending meter
// posts carry this object's address and have to be cancelled before it goes. Outputs and
// VoiceSets_ point into the list, so they are emptied before it is freed.
TSPMaster::~TSPMaster() {
  Destroying_ = true;
  if (OnListReplacing) OnListReplacing(true);
  CancelPostsOf(MakePostHandler<TSPMaster, &TSPMaster::RefreshMeters>(this));
  Outputs.clear();
  VoiceSets_.clear();
  List_.reset();
}

std::chrono::steady_clock::time_point TSPMaster::Now() const { return Clock(); }

// ---- updates -------------------------------------------------------------------------

void TSPMaster::BeginUpdate() {
  // Updates nest: each call enters the lock once more, and Held_ stays set until the last matching
  // EndUpdate.
  ++UpdateCount_;
  if (Host) Host->Lock();
  else EnterAudioLock();
  if (UpdateCount_ > 0) Held_ = true;
}

void TSPMaster::EndUpdate() {
  // A surplus call returns here, before it could leave a lock that was not entered.
  if (UpdateCount_ <= 0) return;
  --UpdateCount_;
  if (UpdateCount_ <= 0) Held_ = false;
  if (Host) Host->Unlock();
  else LeaveAudioLock();
}

// Every BeginEdit needs its EndEdit: the compile hangs on EditDepth_ coming back to exactly 0.
void TSPMaster::BeginEdit() {
  BeginUpdate();
  ++EditDepth_;
}

void TSPMaster::EndEdit() {
  --EditDepth_;
  EndUpdate();
  // Only the outermost edit compiles. With two nested edits the depth goes 2, 1, 0: the first
  // EndEdit leaves 1 and does nothing more, the second reaches 0 and compiles once for both.
  // Modified is set last, so a compile that throws does not set it.
  if (EditDepth_ == 0) {
    BeginUpdate();
    try {
      Compile();
      StructureChanged();
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
    Modified = true;
  }
}

void TSPMaster::StructureChanged() {
  if (IsCompileLocked()) return;
  if (Host) Host->HostMessage(kHostStructureChanged);
}

// Compiles under the update lock without setting Modified, for changes that are not edits of the
// design by the user.
void TSPMaster::Recompile() {
  BeginUpdate();
  try {
    Compile();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// PendingCompiles_ counts the requests that arrived under a compile lock; however many there were,
// one run serves them all.
void TSPMaster::CompileIfPending() {
  if (PendingCompiles_ > 0) Recompile();
}

// The caller holds BeginUpdate, as the collected lists are rebuilt in place while ProcessBlock
// would be reading them. Under a compile lock the call is only counted: three calls leave
// PendingCompiles_ at 3, and the next one after unlocking sets it to 0 and runs once.
void TSPMaster::Compile() {
  ++PendingCompiles_;
  if (CompileLock_ > 0) return;
  PendingCompiles_ = 0;
  ++CompileCount_;
  Ui().SetBusyCursor(true);
  // A destructor puts the cursor back, so it also happens when one of the passes below throws.
  struct TCursorBack {
    ~TCursorBack() { Ui().SetBusyCursor(false); }
  } cursorBack;
  MetersDirty = true;
  TSPList& list = *List_;
  // The order of the passes matters: each one goes through the list before the next begins, from
  // the reset through resolving outputs and linking buffers to the call lists and the final
  // precompute.
  list.Broadcast(spcReset, 0.0, nullptr, 0);
  CollectModules();
  list.NotifyAll(1999, 0.0, nullptr);
  list.ResolveOutputs();
  list.Broadcast(spcLinkBuffers, 0.0, nullptr, 0);
  list.Broadcast(spcBuildConsumers, 0.0, nullptr, 0);
  list.Broadcast(spcUnwiredDefaults, 0.0, nullptr, 0);
  list.CompileOutputs();
  // Marks for the structure editor: the wires that close loops.
  list.ForEachProcessor([](TSPBase* p) {
    p->FeedbackWalked = false;
    p->Visiting = false;
  });
  // A separate walk, after the marks of all processors are cleared: propagation spreads from an
  // output sum to other processors, and clearing in the same loop could wipe marks just set.
  list.ForEachProcessor([](TSPBase* p) {
    if (dynamic_cast<TOutputChannelSum*>(p)) p->PropagateFeedbackMarks();
  });
  list.Broadcast(spcPrecompute, 0.0, nullptr, 0);
  list.Broadcast(spcRefreshPanel, 0.0, nullptr, 0);
  VoiceSets_.clear();
  list.CollectVoices(VoiceSets_);
  // Has to follow CollectVoices, since it resets the reduction limits through VoiceSets_.
  CollectHooks();
}

// ---- module lists --------------------------------------------------------------------

void TSPMaster::CollectModules() {
  TSPList& list = *List_;
  struct TPick {
    int32_t Code;
    std::vector<TSPBase*>* Into;
  };
  const TPick picks[] = {{54, &Gates},           {58, &NotePitches},       {55, &NoteVelocities},
                         {70, &TempoModules},    {67, &BeatsPerMeasureModules}, {68, &BeatValueModules},
                         {66, &TickLengthModules}, {71, &SpareHostModules}, {57, &ControllerModules},
                         {170, &OneSampleDelays}, {59, &RpnModules},       {60, &NrpnModules},
                         {56, &PitchBendModules}};
  for (const auto& p : picks) {
    p.Into->clear();
    list.CollectByType(p.Code, *p.Into);
  }
  // These flags let ControllerChanged drop a controller nobody listens to without walking the
  // modules. A module with a number outside 0 to 127 gets no flag.
  std::fill(std::begin(ControllerListened_), std::end(ControllerListened_), false);
  for (TSPBase* m : ControllerModules) {
    const int32_t n = m->ListenedNumber();
    if (n >= 0 && n < 128) ControllerListened_[n] = true;
  }
  // Parameter numbers have 14 bits, hence 16384 entries (0 to 16383). Without modules both tables
  // are freed, which makes RpnValue and NrpnValue return -1. Otherwise the flags are rebuilt on
  // each compile, while existing values are kept, so a recompile does not lose what was received.
  auto table = [](const std::vector<TSPBase*>& modules, std::unique_ptr<bool[]>& listened,
                  std::unique_ptr<int16_t[]>& values) {
    if (modules.empty()) {
      listened.reset();
      values.reset();
      return;
    }
    if (!listened) listened.reset(new bool[16384]());
    if (!values) values.reset(new int16_t[16384]());
    std::fill(listened.get(), listened.get() + 16384, false);
    for (TSPBase* m : modules) {
      const int32_t n = m->ListenedNumber();
      if (n >= 0 && n < 16384) listened[n] = true;
    }
  };
  table(RpnModules, RpnListened_, RpnValues_);
  table(NrpnModules, NrpnListened_, NrpnValues_);
  // Only output sums directly in the top list are gathered here; those of nested designs are not
  // run by ProcessBlock itself.
  Outputs.clear();
  for (auto& p : list.Processors)
    if (auto* o = dynamic_cast<TOutputChannelSum*>(p.get())) Outputs.push_back(o);
}

void TSPMaster::CollectHooks() {
  // Each compile counts the reduction modules afresh.
  for (TSPVoices* set : VoiceSets_)
    for (int v = 0; v < TSPVoices::kVoices; ++v) set->Voice(v).ReductionLimit = 0;
  std::vector<TSPBase*> reducers;
  List_->CollectByType(105, reducers);
  IdleModules.clear();
  for (TSPBase* r : reducers)
    if (r->RegisterVoiceReduction()) IdleModules.push_back(r);
  // The hooks are member pointers, so ProcessBlock calls them without a test; NoHook stands in
  // when there is nothing to do.
  IdleHook_ = IdleModules.empty() ? &TSPMaster::NoHook : &TSPMaster::IdleUpdate;
  Meters.clear();
  List_->CollectByType(149, Meters);
  MeterHook_ = Meters.empty() ? &TSPMaster::NoHook : &TSPMaster::MeterUpdate;
  // Meters keeps all meter modules for the GUI refresh; BoundMeters keeps just those whose
  // BindInput succeeded, and only they get a level update per block.
  BoundMeters.clear();
  for (TSPBase* m : Meters)
    if (auto* meter = dynamic_cast<TSPVUMeter*>(m); meter && meter->BindInput()) BoundMeters.push_back(meter);
}

void TSPMaster::NotifyListeners(const std::vector<TSPBase*>& list) {
  for (TSPBase* m : list) m->PrecomputeNonCritical();
}

// ---- block run -------------------------------------------------------------------------

bool TSPMaster::ProcessBlock(int32_t samples) {
  ZARVO_REALTIME_SCOPE();
  // While the design is held the lists may be changing, so the outputs are cleared rather than
  // left with the previous block's sound, and voices do not age.
  if (Held_) {
    for (TOutputChannelSum* o : Outputs) o->ClearBuffers();
    return false;
  }
  bool sound = false;
  // RunCallList stands left of the || on purpose: the other way round, the first output with sound
  // would keep the remaining ones from running.
  for (TOutputChannelSum* o : Outputs) sound = o->RunCallList() || sound;
  // Voices advance after the outputs have run, so the whole block is computed with the ages from
  // its start. Meters also follow the outputs, to measure this block.
  AdvanceVoices(samples);
  for (TSPVUMeter* m : BoundMeters) m->UpdateLevel(samples);
  (this->*IdleHook_)();
  (this->*MeterHook_)();
  return sound;
}

void TSPMaster::IdleUpdate() {
  const auto now = Now();
  // Runs at most once per 41 ms. With a last run at 0, a block at 30 ms does nothing, one at 45 ms
  // runs, and the next can run from 86 ms. A clock reading earlier than the last run also does
  // nothing.
  if (now < LastIdle_ || now - LastIdle_ < std::chrono::milliseconds(41)) return;
  LastIdle_ = now;
  ++IdleRuns;
  for (TSPBase* m : IdleModules) m->CheckVoices();
}

void TSPMaster::MeterUpdate() {
  if (Destroying_) return;
  const auto now = Now();
  if (now < LastMeter_ || now - LastMeter_ < std::chrono::milliseconds(161)) return;
  LastMeter_ = now;
  // MetersDirty keeps posts from piling up: it is cleared when one is sent and set again by
  // RefreshMeters once the GUI has drawn. Compile and AllNotesOff set it too, so the meters follow
  // a new design or a sudden silence.
  if (!MetersDirty) return;
  MetersDirty = false;
  ++MeterPosts;
  PostToGui(MakePostHandler<TSPMaster, &TSPMaster::RefreshMeters>(this), 1000, nullptr, 0.0f, 0.0f);
}

void TSPMaster::RefreshMeters(const TPostBackRecord*) {
  if (Destroying_) return;
  for (TSPBase* m : Meters) m->RefreshMeter();
  MetersDirty = true;
}

// ---- MIDI and host values ----------------------------------------------------------------

void TSPMaster::NoteOn(int16_t note, int16_t velocity, uint8_t channel) {
  ZARVO_REALTIME_SCOPE();
  // The voices change first; the modules then recompute from the new voice state. NoteOff keeps
  // the same order but leaves pitches and one-sample delays alone.
  for (TSPVoices* v : VoiceSets_) v->NoteOn(note, velocity, channel);
  NotifyListeners(Gates);
  NotifyListeners(NotePitches);
  NotifyListeners(NoteVelocities);
  NotifyListeners(OneSampleDelays);
}

void TSPMaster::NoteOff(int16_t note, int16_t velocity) {
  ZARVO_REALTIME_SCOPE();
  for (TSPVoices* v : VoiceSets_) v->NoteOff(note, velocity);
  NotifyListeners(Gates);
  NotifyListeners(NoteVelocities);
}

void TSPMaster::AllNotesOff(bool finish) {
  ZARVO_REALTIME_SCOPE();
  MetersDirty = true;
  for (TSPVoices* v : VoiceSets_) v->AllNotesOff(finish);
  NotifyListeners(Gates);
  NotifyListeners(NotePitches);
  NotifyListeners(NoteVelocities);
}

void TSPMaster::AdvanceVoices(int32_t samples) {
  for (TSPVoices* v : VoiceSets_) v->AdvanceVoices(samples);
}

bool TSPMaster::AnyVoiceHeld(int32_t releaseSamples) const {
  for (const TSPVoices* set : VoiceSets_)
    for (int i = 0; i < set->VoiceCount(); ++i) {
      const TSPVoice& v = set->Voice(i);
      // A voice in state 144 counts at any age. Others count while unfinished and younger than
      // releaseSamples: with 4410, an unfinished voice of age 4000 gives true, one of age 5000
      // does not.
      if (v.State == 144) return true;
      if (!v.Finished && v.Age < releaseSamples) return true;
    }
  return false;
}

void TSPMaster::ControllerChanged(int32_t number, int32_t value) {
  ZARVO_REALTIME_SCOPE();
  if (number < 0 || number >= 128) return;
  // The value is stored even when nobody listens, so it is there for a module added later. The
  // table holds int8_t, so values are expected in 0 to 127.
  Controllers_[number] = static_cast<int8_t>(value);
  if (!ControllerListened_[number]) return;
  for (TSPBase* m : ControllerModules)
    if (m->ListenedNumber() == number) m->PrecomputeNonCritical();
}

void TSPMaster::RpnChanged(int32_t number, int32_t value) {
  ZARVO_REALTIME_SCOPE();
  // Without a value table, meaning no RPN module in the design, the message is dropped and not
  // remembered.
  if (number < 0 || number >= 16384 || !RpnValues_) return;
  RpnValues_[number] = static_cast<int16_t>(value);
  if (!RpnListened_[number]) return;
  for (TSPBase* m : RpnModules)
    if (m->ListenedNumber() == number) m->PrecomputeNonCritical();
}

void TSPMaster::NrpnChanged(int32_t number, int32_t value) {
  ZARVO_REALTIME_SCOPE();
  if (number < 0 || number >= 16384 || !NrpnValues_) return;
  NrpnValues_[number] = static_cast<int16_t>(value);
  if (!NrpnListened_[number]) return;
  for (TSPBase* m : NrpnModules)
    if (m->ListenedNumber() == number) m->PrecomputeNonCritical();
}

// -1 means a number out of range or a design without RPN modules; 0 can also mean that nothing has
// been received yet, as the table starts zeroed.
int32_t TSPMaster::RpnValue(int32_t number) const {
  return number >= 0 && number < 16384 && RpnValues_ ? RpnValues_[number] : -1;
}

int32_t TSPMaster::NrpnValue(int32_t number) const {
  return number >= 0 && number < 16384 && NrpnValues_ ? NrpnValues_[number] : -1;
}

void TSPMaster::SetPitchBend(double x) {
  ZARVO_REALTIME_SCOPE();
  // The range is that of a 14-bit bend around its centre, so it reaches one step further down than
  // up. Listeners are told even if the value is unchanged.
  PitchBend = x < -8192.0 ? -8192.0 : (x > 8191.0 ? 8191.0 : x);
  NotifyListeners(PitchBendModules);
}

// Each setter returns early on an unchanged value, so a host may repeat its values often without
// making the modules recompute.
#define ZARVO_HOST_VALUE(Setter, Field, List) \
  void TSPMaster::Setter(double x) {          \
    ZARVO_REALTIME_SCOPE();                   \
    if (!Differs(x, Field)) return;           \
    Field = x;                                \
    NotifyListeners(List);                    \
  }
ZARVO_HOST_VALUE(SetTempo, Tempo, TempoModules)
ZARVO_HOST_VALUE(SetTempoPercent, TempoPercent, TempoModules)
ZARVO_HOST_VALUE(SetTickLength, TickLength, TickLengthModules)
ZARVO_HOST_VALUE(SetBeatsPerMeasure, BeatsPerMeasure, BeatsPerMeasureModules)
ZARVO_HOST_VALUE(SetBeatValue, BeatValue, BeatValueModules)
ZARVO_HOST_VALUE(SetSpareHostValue, SpareHostValue, SpareHostModules)
#undef ZARVO_HOST_VALUE

// ---- design life ---------------------------------------------------------------------------

void TSPMaster::ReplaceList(std::unique_ptr<TSPList> list) {
  if (OnListReplacing) OnListReplacing(false);
  BeginUpdate();
  try {
    // These hold pointers into the old list and must be empty before it is freed.
    VoiceSets_.clear();
    Outputs.clear();
    for (auto* v : {&Gates, &NotePitches, &NoteVelocities, &TempoModules, &BeatsPerMeasureModules,
                    &BeatValueModules, &TickLengthModules, &SpareHostModules, &ControllerModules,
                    &OneSampleDelays, &RpnModules, &NrpnModules, &PitchBendModules, &IdleModules, &Meters})
      v->clear();
    List_.reset();
    if (Host) Host->ClearDesignPorts();
    List_ = std::move(list);
    List_->Master = this;
    List_->SetTopLevel(true, true);
    List_->Attached = true;
    List_->ForEachProcessor([&](TSPBase* p) {
      // A processor of a nested design keeps its own list as owner; one without a list gets the
      // top list.
      TSPList* owner = p->List ? p->List : List_.get();
      owner->Attached = true;
      p->SetOwner(this, owner);
      // Only sums of the top list become card ports; those inside nested designs stay internal.
      if (Host && owner == List_.get()) {
        if (auto* o = dynamic_cast<TOutputChannelSum*>(p)) Host->AddDesignOutputPort(o);
        if (auto* i = dynamic_cast<TInputChannelSum*>(p)) Host->AddDesignInputPort(i);
      }
    });
    Reinitialize();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TSPMaster::NewDesign() {
  auto list = std::make_unique<TSPList>();
  list->Master = this;
  list->SetTopLevel(true);
  ReplaceList(std::move(list));
  // Set after ReplaceList, because QuerySave asks for a file name only while Untitled is true.
  Untitled = true;
  Modified = false;
  FileName = "Untitled.scd";
}

void TSPMaster::Reinitialize() {
  // The lock makes compiles requested during these messages count as pending only; the single
  // Compile below then covers them, once the processors have been told the rate context.
  LockCompile();
  try {
    List_->Broadcast(spcForwardRefresh, 0.0, nullptr, 0);
    List_->NotifyAll(1999, 0.0, nullptr);
    List_->NotifyAll(2002, 0.0, Context);
  } catch (...) {
    UnlockCompile();
    throw;
  }
  UnlockCompile();
  VoiceSets_.clear();
  List_->CollectVoices(VoiceSets_);
  Compile();
  if (Host) Host->HostMessage(kHostPortsChanged);
  StructureChanged();
  Modified = false;
}

// Reads into a list of its own, so a missing or damaged file leaves the current design running and
// returns false with the reason. Exceptions thrown while the finished list is adopted are not
// caught here.
bool TSPMaster::OpenDesign(const std::string& fileName, std::string* error) {
  auto list = std::make_unique<TSPList>();
  list->Master = this;
  list->SetTopLevel(true);
  std::string version;
  std::string why;
  bool ok = false;
  try {
    TFileStream file(fileName, TFileMode::OpenRead);
    std::vector<uint8_t> bytes(static_cast<size_t>(file.GetSize()));
    file.ReadBuffer(bytes.data(), bytes.size());
    ok = ReadDesignFileBytes(bytes, *list, TDesignFileKind::Design, version, &why);
  } catch (const std::exception& e) {
    why = e.what();
  }
  if (!ok) {
    if (error) *error = "Cannot open \"" + fileName + "\": " + why;
    return false;
  }
  AdoptDesign(std::move(list), fileName, version);
  return true;
}

void TSPMaster::AdoptDesign(std::unique_ptr<TSPList> list, const std::string& fileName, const std::string& version) {
  // The card's wiring is saved before ReplaceList clears its ports, and restored once the new
  // design's ports exist.
  if (Host) Host->SaveConnections();
  ReplaceList(std::move(list));
  if (Host) Host->LoadConnections();
  FileName = fileName;
  Untitled = false;
  Modified = false;
  LoadedVersion = version;
  // The versions are compared as text, character by character: "2.01" and "2.02" make the call,
  // "2.03" and "2.1" do not.
  if (version.compare("2.02") <= 0 && OnDesignLoaded) OnDesignLoaded(*this);
}

// Unlike OpenDesign, this reports failure by exception. The list is adopted only after the last
// check, so a throw while reading leaves the current design as it was. Pass followed as true when
// the caller goes on reading its own data from the same stream.
void TSPMaster::ReadDesignStream(TStream& s, const std::string& fileName, bool followed) {
  auto list = std::make_unique<TSPList>();
  list->Master = this;
  list->SetTopLevel(true);
  std::string version;
  {
    TChunkReadScope nested;  // failures pass up to the caller
    ReadDesign(s, *list, version);
  }
  // A skin record the skin reader did not take was kept to the end of the
  // stream: what follows the design went with it.
  if (followed && list->HasSkinBlock && !list->OwnSkin())
    throw EStreamError("The design's skin record is damaged: the card's data after it cannot be found.");
  AdoptDesign(std::move(list), fileName, version);
}

void TSPMaster::WriteDesignStream(TStream& s) {
  BeginUpdate();
  try {
    WriteDesign(s, *List_);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

bool TSPMaster::SaveDesign(const std::string& fileName, bool asModule, std::string* error) {
  // The design is first written to memory under the lock, and the file is written after EndUpdate,
  // so a slow disk does not hold up the audio. If building the image fails, no file is touched.
  TMemoryStream stream;
  BeginUpdate();
  try {
    if (asModule) WriteModuleFile(stream, *List_);
    else WriteDesignFile(stream, *List_);
  } catch (const std::exception& e) {
    EndUpdate();
    if (error) *error = e.what();
    return false;
  }
  EndUpdate();
  const auto& b = stream.Bytes();
  std::string why;
  if (!TryWriteFileSafely(fileName, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()), &why)) {
    if (error) *error = why;
    return false;
  }
  // A module save leaves FileName alone, so that a later Save does not write the design over the
  // module file.
  if (!asModule) FileName = fileName;
  Modified = false;
  Untitled = false;
  return true;
}

bool TSPMaster::Save(std::string* error) { return SaveDesign(FileName, false, error); }

// True means the caller may go on and drop the design: nothing to save, saved, or declined.
// Cancelling the question or the file dialog, or a failed save, gives false.
bool TSPMaster::QuerySave() {
  if (!Modified) return true;
  switch (Ui().AskYesNoCancel("Save changes to Plugin - \"" + FileName + "\" ?")) {
    case TUiAnswer::Yes: {
      if (Untitled) {
        std::string name = FileName;
        if (!Ui().SaveFileDialog("Save Plugin As", "Designs (*.scd)|*.scd", name)) return false;
        return SaveDesign(name, false, nullptr);
      }
      return Save(nullptr);
    }
    case TUiAnswer::No: return true;
    default: return false;
  }
}

void TSPMaster::SetRateContext(TDSPRateContext* given) {
  BeginUpdate();
  try {
    // The base class takes the context first, as both messages below pass Context and not the
    // argument.
    TDSPBaseControl::SetRateContext(given);
    List_->NotifyAll(2002, 0.0, Context);
    List_->Broadcast(spcRateContext, 0.0, Context, 0);
    Compile();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Takes a processor out of the collected lists so that no block or MIDI call reaches it through
// them. Lists that lack it are unaffected.
void TSPMaster::ForgetProcessor(TSPBase* p) {
  for (auto* v : {&Gates, &NotePitches, &NoteVelocities, &TempoModules, &BeatsPerMeasureModules,
                  &BeatValueModules, &TickLengthModules, &SpareHostModules, &ControllerModules, &OneSampleDelays,
                  &RpnModules, &NrpnModules, &PitchBendModules, &IdleModules, &Meters})
    std::erase(*v, p);
  std::erase(Outputs, static_cast<TOutputChannelSum*>(dynamic_cast<TOutputChannelSum*>(p)));
  std::erase_if(BoundMeters, [p](TSPVUMeter* m) { return static_cast<TSPBase*>(m) == p; });
  // A hook goes back to NoHook when its last module is gone, and otherwise stays as it was.
  IdleHook_ = IdleModules.empty() ? &TSPMaster::NoHook : IdleHook_;
  MeterHook_ = Meters.empty() ? &TSPMaster::NoHook : MeterHook_;
}

void TSPMaster::BuildAutoCaptionMenu(TMenuModel& menu, const std::function<void(const std::string&)>& onPick) {
  static const char* const captions[] = {"Amount", "Amplitude", "Bandwidth", "Coarse",     "Cutoff", "Delay Length",
                                         "Dry",    "Filter Type", "Finetune", "Frequency", "FRQ",    "Length",
                                         "LFO",    "Mix",       "Modulation", "Pitch",     "Q",      "Resonance",
                                         "Speed",  "Tune",      "Type",      "Velocity",   "Volume", "Wet"};
  TMenuModel sub;
  for (const char* c : captions) {
    const std::string caption = c;
    // The callback and the caption are captured by copy, because the menu entry is picked after
    // this method has returned.
    sub.Add(caption, [onPick, caption] { if (onPick) onPick(caption); });
  }
  menu.AddSub("Auto-caption", std::move(sub)).Hint = "Select a caption from a list of captions";
}
