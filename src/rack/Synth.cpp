/*
 * Keeps the rack's list of cards and what hangs on it: making and freeing cards, wiring their
 * ports, and passing MIDI and routed input to them. A card is built and initialised before it is
 * listed, then published under the audio lock, after which the channel tables are rebuilt. Removal
 * unhooks wires, tables and tracks before the card is freed. Changes to the wires or the listed
 * cards set RoutingDirty. The audition sampler has a slot of its own outside the list, so lookups
 * by id do not find it. Methods that hold the audio lock call others that take it again, so the
 * lock has to be re-entrant.
 */
#include "rack/Synth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

#include "arrangement/FrozenTrack.h"
#include "base/DataFolderTree.h"
#include "base/GlobalSettings.h"
#include "base/RealTime.h"
#include "base/Streams.h"
#include "base/UiServices.h"
#include "base/WorkerPool.h"
#include "cards/hosts/AudioChannelCard.h"
#include "cards/hosts/AudioInputCard.h"
#include "cards/hosts/AudioThrummerCard.h"
#include "cards/hosts/DesignHostCard.h"
#include "cards/registry/CardRegistry.h"
#include "cards/instruments/InstrSamplerCard1.h"
#include "cards/instruments/Mireval.h"
#include "cards/instruments/MusicThrummer.h"
#include "cards/voices/SCSamplerBase.h"
#include "cards/hosts/VstHostCard.h"
#include "plugin/PluginScan.h"
#include "plugin/HostMessages.h"
#include "cards/hosts/SoundInCard.h"
#include "engine/AudioLock.h"
#include "engine/EngineClient.h"
#include "rack/MasterCard.h"
#include "rack/OnScreenKeyboard.h"
#include "rack/RackCardList.h"
#include "rack/RackViewLink.h"
#include "sampler/SamplerEngine.h"
#include "sequencer/PluginTrack.h"
#include "sequencer/Sequencer.h"
#include "song/EventRecord.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "song/TrackList.h"
#include "song/xsStreamUtils.h"

const char* const kMasterModuleId = "MASTERFX.DLL";
const char* const kSoundInModuleId = "INSTRSOUNDIN1.DLL";
const char* const kMusicThrummerModuleId = "SOUNDTHRUMMERSYNTH1.DLL";
const char* const kMirevalModuleId = "INSTRSAMPLERMIREVAL.DLL";

namespace {

struct TCardTableEntry {
  std::string Id;  // upper case
  std::function<std::unique_ptr<TDSPPLuginX>(TDSPRateContext*)> Factory;
};

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Accepts both slash styles, so "C:\cards\masterfx.dll" and "cards/masterfx.dll" both give
// "masterfx.dll".
std::string FilePart(const std::string& module) {
  const size_t p = module.find_last_of("/\\");
  return p == std::string::npos ? module : module.substr(p + 1);
}

// The master card, which is the rack's own, and every card the wings register.
std::vector<TCardTableEntry>& CardTable() {
  // Filled from RegisteredCards once, on the first call. Later additions and removals go through
  // RegisterRackCard and UnregisterRackCard, which change this same table.
  static std::vector<TCardTableEntry> table = [] {
    std::vector<TCardTableEntry> t{{kMasterModuleId, &CreateMasterFXpluginCard}};
    for (const TCardEntry& e : RegisteredCards()) t.push_back({e.ModuleId, e.Make});
    return t;
  }();
  return table;
}

// Matches on the file part alone, in upper case, so a path whose file name equals a table id gets
// the table's card. The factory is returned by value and stays usable if its entry is replaced or
// erased.
std::function<std::unique_ptr<TDSPPLuginX>(TDSPRateContext*)> FindFactory(const std::string& module) {
  const std::string key = Upper(FilePart(module));
  for (const auto& e : CardTable())
    if (e.Id == key) return e.Factory;
  return nullptr;
}

// Rack-side lock scope that also keeps the engine from calling the rack.
class TRackEdit {
 public:
  // The lock comes first and the engine is suspended inside it; the destructor undoes this in
  // reverse. Both ends test Client_->Engine, so the engine must not change during an edit or
  // Suspend and Resume no longer pair up. With no client or engine only the lock is held.
  explicit TRackEdit(TSoundEngineClient* client) : Client_(client) {
    EnterAudioLock();
    if (Client_ && Client_->Engine) Client_->Suspend();
  }
  ~TRackEdit() {
    if (Client_ && Client_->Engine) Client_->Resume();
    LeaveAudioLock();
  }
  TRackEdit(const TRackEdit&) = delete;
  TRackEdit& operator=(const TRackEdit&) = delete;

 private:
  TSoundEngineClient* Client_;
};

constexpr size_t kOutputListCapacity = 4096;
constexpr size_t kPortScratchValues = 16384;

}  // namespace

// Registering an id that is already there replaces its factory in place, so ids stay unique and
// the list order holds. Cards already made are not touched.
void RegisterRackCard(const std::string& moduleId, TCardFactory factory) {
  const std::string key = Upper(FilePart(moduleId));
  for (auto& e : CardTable())
    if (e.Id == key) {
      e.Factory = factory;
      return;
    }
  CardTable().push_back({key, factory});
}

void UnregisterRackCard(const std::string& moduleId) {
  const std::string key = Upper(FilePart(moduleId));
  auto& t = CardTable();
  t.erase(std::remove_if(t.begin(), t.end(), [&](const TCardTableEntry& e) { return e.Id == key; }), t.end());
}

std::vector<TRackCardInfo> RackCardList() {
  std::vector<TRackCardInfo> list;
  for (const TCardTableEntry& e : CardTable()) {
    TRackCardInfo info;
    info.ModuleId = e.Id;
    // A card in the registry is described from its identity record, with no instance made.
    if (const TCardEntry* r = FindRegisteredCard(e.Id)) {
      const TCardIdentity& id = *r->Identity;
      info.Unit = id.Unit;
      info.Kind = CardKindName(id.Kind);
      info.DisplayName = id.DisplayName;
      info.ParamCount = id.ParamCount;
    } else {
      // The master card and cards added at run time say it themselves.
      const std::unique_ptr<TDSPPLuginX> card = e.Factory ? e.Factory(nullptr) : nullptr;
      if (!card) continue;
      const size_t dot = e.Id.rfind('.');
      // The unit is the id without its extension: "ABC.DLL" gives "ABC". With no dot, rfind gives
      // npos and substr returns the whole id.
      info.Unit = e.Id == kMasterModuleId ? "MasterFX" : e.Id.substr(0, dot);
      const int32_t category = card->GetCategory();
      info.Kind = category == kCategoryInstrument ? "instrument" : category == kCategoryEffect ? "effect" : "master";
      info.DisplayName = card->GetDisplayName();
      info.ParamCount = card->ParamCount();
    }
    list.push_back(std::move(info));
  }
  return list;
}

// ---- card link --------------------------------------------------------------------------

void TRackCardLink::MidiIn(const TSynthCardEventData* event) {
  // The link asks its slot for the card on each call, so a slot without a card turns the call into
  // a no-op.
  if (TDSPPLuginX* c = Slot_.Card(); c && event) c->MidiIn(*event);
}
void TRackCardLink::Reset(int channel) {
  if (TDSPPLuginX* c = Slot_.Card()) c->Reset(channel);
}
int32_t TRackCardLink::CardId() const { return Slot_.Id; }
// The slot's caption, which may carry a number, goes before the card's own name.
std::string TRackCardLink::DisplayName() const {
  if (!Slot_.Caption.empty()) return Slot_.Caption;
  const TDSPPLuginX* c = Slot_.Card();
  return c ? c->GetDisplayName() : std::string();
}

bool TRackCardLink::ShowEditor(std::string& problem) {
  TDSPPLuginX* c = Slot_.Card();
  if (!c) {
    problem = "Track is not connected to a plugin";
    return false;
  }
  return c->ShowEditor(problem);
}

bool TSynth::RethemeCards() {
  for (const auto& slot : CardList)
    if (TDSPPLuginX* c = slot->Card()) c->RethemeEditor();
  return true;
}

int32_t TSynth::KeyboardChannel() const { return ::PCKeyboardChannel(); }

void TSynth::SetKeyboardChannel(int32_t channel) {
  WritePCKeyboardChannel(static_cast<int16_t>(channel));
  // Read back after the write, so the member holds what the setting now reports and not the raw
  // argument.
  PCKeyboardChannel = ::PCKeyboardChannel();
}

bool TRackCardLink::IsAudioTrackCard() const { return dynamic_cast<const TAudioCard1*>(Slot_.Card()) != nullptr; }
bool TRackCardLink::IsAudioChannelCard() const {
  return dynamic_cast<const TAudioChannelBase*>(Slot_.Card()) != nullptr;
}
bool TRackCardLink::StartClipPlayer(TWavePlayBuffer* player, int channel, float level) {
  auto* c = dynamic_cast<TAudioChannelBase*>(Slot_.Card());
  return c && c->StartClipPlayer(player, channel, level);
}
void TRackCardLink::StopClipPlayer(TWavePlayBuffer* player) {
  if (auto* c = dynamic_cast<TAudioChannelBase*>(Slot_.Card())) c->StopClipPlayer(player);
}

// ---- master view -------------------------------------------------------------------------

TDSPPLuginX* TRackMasterView::CardById(int32_t id) { return Synth_.CardObject(id); }
TSynthCardSlot* TRackMasterView::CardEntryById(int32_t id) { return Synth_.SlotById(id); }
bool TRackMasterView::HasCard(int32_t id) { return Synth_.SlotById(id) != nullptr; }
void TRackMasterView::CardName(std::vector<std::string>& list) { Synth_.CardName(list); }
void TRackMasterView::CardNames(int32_t id, std::string& text, bool& done) {
  text = Synth_.CardNames(id);
  done = true;
}
bool TRackMasterView::CanStop() { return Synth_.CanStop(); }

namespace {
// The rack's answer to a freeze: an Audio Channel card into the master when it has none.
bool MakeFrozenAudioCardIn(TSynthRackLink& link) {
  auto* rack = dynamic_cast<TSynth*>(&link);
  if (!rack) return false;
  {
    TAudioLockGuard lock;
    if (rack->FrozenAudioCard()) return true;
  }
  // No track is made for it: the frozen tracks are its tracks.
  const bool autoTracks = rack->AutoCreateTracks;
  rack->AutoCreateTracks = false;
  const int32_t id = rack->NewCardId();
  // Moves each new panel along the diagonal: with two cards in the rack it goes to 201, 201.
  const int32_t place = 1 + 100 * rack->CardCount();
  const bool added = rack->AddSynthCard(kAudioChannelModuleId, place, place, id, false);
  // Restored before the result is tested, so a failed add leaves the user's choice as it was.
  rack->AutoCreateTracks = autoTracks;
  if (!added) return false;
  // At full volume: the frozen file already holds the tracks' own levels.
  if (TSynthCardSlot* slot = rack->SlotById(id); slot && slot->Card()) slot->Card()->SetParamFromWindow(0, 1.0);
  TAudioLockGuard lock;
  // The card was added as not interactive, and AddSynthCard wires only interactive instruments by
  // itself, so the audio wire from port 0 to port 0 is made here.
  if (rack->MasterSlot) rack->ConnectCards(id, 0, rack->MasterSlot->Id, 0, 0, false);
  return rack->FrozenAudioCard() != nullptr;
}
}  // namespace

// ---- life ---------------------------------------------------------------------------------

TSynth::TSynth(TSoundEngineClient* client) : Client_(client) {
  MakeFrozenAudioCardHook() = &MakeFrozenAudioCardIn;
  UpdateRateContext(Context_, 44100, 44);
  TapScratch_.assign(2 * 1024, 0.0f);
  PortScratch_.assign(kPortScratchValues, 0.0f);
  OutputList_.reserve(kOutputListCapacity);
  CpuGuard.SetOnOverload(&TSynth::CpuGuardTripped, this);
  SetRates(44100, 44100);
  InstallRackHooks();
}

// The render ran over budget for too long: every card stops its sound and hears why.
void TSynth::CpuGuardTripped(void* data, TCPUGuard&) {
  auto* self = static_cast<TSynth*>(data);
  self->ResetAllCards();
  self->BroadcastHostMessage(kHostIdle, 0, 0, 0);
}

void TSynth::ReloadClick() {
  Click.Load(Sequencer && Sequencer->Metronome ? Sequencer->Metronome->WaveFile : std::string());
}

void TSynth::ApplyClickSettings(int32_t waveSpeed, int32_t waveVolume) { Click.ApplySettings(waveSpeed, waveVolume); }

TSynth::~TSynth() {
  RackGoing(*this);
  {
    TAudioLockGuard lock;
    // Set under the lock, so a MIDI call already delivering under it ends first. Later calls to
    // the port and active card senders see the flag and return.
    Destroying = true;
  }
  // A project frees its sequencer first: the tracks are gone with it.
  Sequencer = nullptr;
  SetAudioSourceOn(false);
  RemoveRackHooks();
  DeleteAllCards();
  ClearPortRouting();
  // A missing settings file is made with what the rack ran with.
  if (DiagFileMissing_) Diagnostics.Write();
  TAudioLockGuard lock;
  TapCount_ = 0;
  PortBuffers_.reset();
}

void TSynth::Init() {
  NewConfig();
  InstallTapHooksFor(this);
  // The rack renders at the device's rate until a project rate is chosen.
  ApplySampleRate();
  SetAudioSourceOn(true);
  // Without a configuration folder (tools, tests) there is no file to keep.
  DiagFileMissing_ = !DataFolders().ConfigFolder.empty() && !Diagnostics.Read() &&
                     !std::filesystem::exists(DiagSettingsPath());
  CardOverloadLimit = Diagnostics.DiagSettings.CardOverloadLimit;
  PCKeyboardChannel = ::PCKeyboardChannel();
}

void TSynth::SetSequencer(TSequencer* sequencer) { Sequencer = sequencer; }

// Empties the rack and gives it back its two fixed cards, the audition sampler and the master. It
// does nothing while CanStop says no. Each card has its own try block, so a failure of the first
// does not keep the second from being made.
void TSynth::NewConfig() {
  if (!CanStop()) return;
  TAudioLockGuard lock;
  DeleteAllCards();
  try {
    SetSamplerCard();
  } catch (const std::exception&) {
    ShowErrorMessage("DEBUG STOP - EXSCEPTION in TSynth.NewConfig() - 1 calling SetSamplerCard()");
  }
  try {
    SetMasterCard();
  } catch (const std::exception&) {
    ShowErrorMessage("DEBUG STOP - ESCEPTION in TSynth.NewConfig() - 2 calling SetMasterCard()");
  }
}

void TSynth::SetSamplerCard() {
  // Tells AddSynthCard to put the card in the sampler slot and not in the list. The empty catch
  // lets the flag be cleared after an exception; left set, it would send the next card added there
  // too.
  CreatingSampler = true;
  try {
    AddSynthCard(kSamplerCardModuleId, 1, 1, NewCardId(), true);
  } catch (const std::exception&) {
  }
  CreatingSampler = false;
}

bool TSynth::SetAuditionTarget(int32_t kind, int32_t bank, bool presets, int32_t index) {
  auto* card = SamplerSlot ? dynamic_cast<smpcard1::TMirevalBase*>(SamplerSlot->Card()) : nullptr;
  if (!card) return false;
  // The project may have set its engine after the rack built the card.
  auto* engine = dynamic_cast<TSamplerEngine*>(SamplerEngine);
  if (engine && card->Engine != engine) card->SetCardEngine(engine);
  card->SetAuditionTarget(kind, bank, presets, index);
  return true;
}

void TSynth::AuditionNote(int16_t key, int16_t velocity) {
  if (SamplerSlot && SamplerSlot->Card())
    SamplerSlot->Card()->MidiIn(TSynthCardEventData{static_cast<int16_t>(velocity > 0 ? 144 : 128), key, velocity, 0});
}

void TSynth::ResetAuditionCard() {
  if (!SamplerSlot || !SamplerSlot->Card()) return;
  TAudioLockGuard lock;
  SamplerSlot->Card()->Reset(0);
}

bool TSynth::SetMasterCard() { return AddSynthCard(kMasterModuleId, 250, 350, NewCardId(), true); }

// ---- lookups ----------------------------------------------------------------------------

TSynthCardSlot* TSynth::SlotById(int32_t id) const {
  for (const auto& s : CardList)
    if (s->Card() && s->Id == id) return s.get();
  return nullptr;
}

TDSPPLuginX* TSynth::CardObject(int32_t id) const {
  TSynthCardSlot* s = SlotById(id);
  return s ? s->Card() : nullptr;
}

TSynthCardSlot* TSynth::SlotOf(const TDSPPLuginX* card) const {
  for (const auto& s : CardList)
    if (card && s->Card() == card) return s.get();
  return nullptr;
}

TSynthCardLink* TSynth::CardById(int32_t id) {
  TSynthCardSlot* s = SlotById(id);
  return s ? &s->Link : nullptr;
}

// Compares addresses only and never reads through the pointer, so a link whose card may have been
// deleted can be tested here.
bool TSynth::HasCard(const TSynthCardLink* card) {
  for (const auto& s : CardList)
    if (&s->Link == card) return true;
  return false;
}

TSynthCardLink* TSynth::FrozenAudioCard() {
  for (const auto& s : CardList)
    if (s && s->Link.IsAudioChannelCard()) return &s->Link;
  return nullptr;
}

// Gives the lowest id free in the list, so ids are reused: with 1, 2 and 4 taken the answer is 3.
// Slots without a card still hold their id. The audition card is not in the list, so its id is not
// counted.
int32_t TSynth::NewCardId() const {
  for (int32_t id = 1;; ++id) {
    bool used = false;
    for (const auto& s : CardList) used = used || s->Id == id;
    if (!used) return id;
  }
}

void TSynth::CardName(std::vector<std::string>& list) const {
  for (const auto& s : CardList) {
    std::string caption = TrimControl(s->Caption);
    // An empty caption falls back to the card's name, so a card with id 3 shows as "3-", its name
    // and " : unNamed".
    if (caption.empty()) caption = (s->Card() ? s->Card()->GetName() : std::string()) + " : unNamed";
    list.push_back(std::to_string(s->Id) + "-" + caption);
  }
}

std::string TSynth::CardNames(int32_t id) const {
  if (CardList.empty()) return "No Synthcards";
  const TSynthCardSlot* s = SlotById(id);
  return s ? std::to_string(s->Id) + "-" + s->Caption : "Not Specified";
}

// ---- creation and removal -------------------------------------------------------------------

bool TSynth::AddSynthCard(const std::string& module, int32_t top, int32_t left, int32_t cardId, bool interactive) {
  LastAddedSlot = nullptr;
  LastRefusal.clear();
  // A top and left of -1000 ask for the next free place on a grid. From left 0 the columns are 0,
  // 130, 260, 390 and 520; the next would be 650, and 650 + 65 passes 600, so a new row starts 80
  // lower. Rows run from 0 to 320 and then start again at 0.
  if (top == -1000 && left == -1000) {
    top = NextPanelTop;
    left = NextPanelLeft;
    NextPanelLeft += 130;
    if (NextPanelLeft + 65 > 600) {
      NextPanelLeft = 0;
      NextPanelTop += 80;
      if (NextPanelTop + 40 > 400) NextPanelTop = 0;
    }
  }
  const bool isMaster = Upper(FilePart(module)) == kMasterModuleId;
  if (isMaster && MasterCard) {
    ShowErrorMessage("Cannot load master twice!");
    return false;
  }
  auto factory = FindFactory(module);
  if (!factory && !isMaster) {
    // A plug-in file: classified by a probe child, never loaded here first.
    const TPluginFileKind kind = ClassifyPluginFile(module, &LastRefusal);
    // The lambdas copy the module path, so the factory does not depend on the caller's string.
    if (kind.Recognised && kind.Kind == 1)
      factory = [module](TDSPRateContext*) { return CreateVstHostCard(module); };
    else if (kind.Recognised && kind.Kind == 5)
      factory = [module](TDSPRateContext* context) { return CreateDesignCardForFile(context, module); };
  }
  if (!factory) return false;

  auto slot = std::make_unique<TSynthCardSlot>();
  slot->ModuleName = module;
  slot->Id = cardId;
  slot->PanelTop = top;
  slot->PanelLeft = left;
  std::unique_ptr<TDSPPLuginX> card;
  try {
    card = factory(&Context_);
    if (!card) return false;
    // Identity, notification and rack link are set before Initialize, so they are in place if the
    // card calls back while it starts.
    card->RackId = static_cast<int16_t>(cardId);
    card->HostNotification = THostNotify{&TSynth::NotifyThunk, this};
    card->RackLink = this;
    card->OverloadLimit = CardOverloadLimit;
    {
      TAudioLockGuard lock;
      card->SetRateContext(&Context_);
    }
    card->HostMessage(kHostIdle, nullptr, 0, 0, 0);
    if (!card->Initialised()) card->Initialize();
    if (auto* sampler = dynamic_cast<TSCSamplerBase*>(card.get()))
      sampler->SetCardEngine(dynamic_cast<TSamplerEngine*>(SamplerEngine));
    // Parameters are applied between Suspend and Resume, while the card is held, and before it is
    // listed.
    card->Suspend(true);
    card->ApplyParams(false);
    card->Resume(true);
  } catch (const std::exception& e) {
    // A card that failed to start is not listed: it would render half-made.
    ShowErrorMessage("The card \"" + FilePart(module) + "\" could not be started: " + e.what());
    TAudioLockGuard lock;
    card.reset();
    return false;
  }
  slot->Caption = card->GetDisplayName();
  slot->Handle = card->GetCardHandle();
  slot->Owned = std::move(card);
  TDSPPLuginX* c = slot->Card();
  if (interactive && !isMaster && ReadGlobalBool("SYNTH", "AUTONUMBERPLUGCAPS", true)) {
    // Takes the lowest number not in use: with "Organ 1" and "Organ 3" listed, a new Organ becomes
    // "Organ 2". Captions are compared exactly, and the first card of a kind gets a number as
    // well.
    const std::string base = slot->Caption;
    for (int n = 1;; ++n) {
      const std::string name = base + " " + std::to_string(n);
      bool used = false;
      for (const auto& s : CardList) used = used || s->Caption == name;
      if (!used) {
        slot->Caption = name;
        break;
      }
    }
  }
  // Kept because slot is moved from below; the slot object itself stays at the same address.
  TSynthCardSlot* raw = slot.get();
  if (CreatingSampler) {
    // The audition card lives outside the list: no caption number, no wires.
    std::unique_ptr<TSynthCardSlot> old;
    {
      TAudioLockGuard lock;
      // The old card is only swapped out under the lock and is freed after it, so the audio side
      // does not wait for a destructor. On the first call old is null, which FreeSlot accepts.
      old = std::move(SamplerSlotOwned);
      SamplerSlotOwned = std::move(slot);
      SamplerSlot = raw;
      if (MasterCard) MasterCard->SamplerCard = c;
    }
    FreeSlot(std::move(old));
    return true;
  }
  {
    TAudioLockGuard lock;
    CardList.push_back(std::move(slot));
    if (isMaster) {
      MasterSlot = raw;
      MasterCard = static_cast<TSynthCardMaster*>(c);
      // Works in either order of creation: a master made later picks up the sampler here, and a
      // sampler made later sets itself on the master in the branch above.
      MasterCard->SamplerCard = SamplerSlot ? SamplerSlot->Card() : nullptr;
    }
    ReserveRenderLists();
    RoutingDirty = true;
  }
  LastAddedSlot = raw;
  ShareLivePool(*c);
  RebuildPortRouting();
  if (interactive && !isMaster && MasterCard && c->GetCategory() == kCategoryInstrument &&
      ReadGlobalBool("NEWPLUGINS", "AUTOCONNECT", true))
    ConnectCards(cardId, 0, MasterSlot->Id, 0, 0, true);
  if (isMaster && ActiveCardId < 0) SetActiveCard(-1);
  // A card the user adds is offered a track of its own.
  if (interactive && !isMaster && AutoCreateTracks && Sequencer) NewPluginTrack(*Sequencer, CardById(cardId), false);
  return true;
}

// Makes room ahead for the current cards and eight more. RebuildPortRouting puts a card into at
// most one table, and once, so its push_back calls stay within this capacity and do not allocate.
void TSynth::ReserveRenderLists() {
  const size_t n = CardList.size() + 8;
  if (MasterCard) MasterCard->ReserveProcessList(n);
  for (auto& t : ChannelTables_) t.reserve(n);
}

// Destroys the card first and clears the slot's handle after that. The slot goes at the end, when
// the parameter leaves scope. A null slot is allowed.
void TSynth::FreeSlot(std::unique_ptr<TSynthCardSlot> slot) {
  if (!slot) return;
  slot->Owned.reset();
  slot->Handle = nullptr;
}

bool TSynth::DeleteCard(int32_t id) {
  // Set before waiting for the lock. Each way out has to clear it, the early return for an unknown
  // id included.
  RenderPaused = true;
  std::unique_ptr<TSynthCardSlot> gone;
  {
    TRackEdit edit(Client_);
    auto it = std::find_if(CardList.begin(), CardList.end(), [&](const auto& s) { return s->Card() && s->Id == id; });
    if (it == CardList.end()) {
      RenderPaused = false;
      return false;
    }
    TDSPPLuginX* card = (*it)->Card();
    // Wires go first, while the card is still whole and listed.
    card->DisconnectAll();
    if (it->get() == MasterSlot) {
      MasterSlot = nullptr;
      MasterCard = nullptr;
    }
    if (ActiveCard == card) ActiveCard = nullptr;
    // Holds the slot beyond the erase, because the loop over the tracks still compares against the
    // address of its Link.
    gone = std::move(*it);
    CardList.erase(it);
    for (auto& t : ChannelTables_) t.erase(std::remove(t.begin(), t.end(), card), t.end());
    // The process list may still name the card about to be freed. RoutingDirty, set next, marks
    // the routing as out of date.
    if (MasterCard) MasterCard->ProcessList.clear();
    RoutingDirty = true;
    // The tracks that played the card let go of it before it is freed.
    if (Sequencer && Sequencer->Tracks)
      for (int i = 0; i < Sequencer->Tracks->Count(); ++i)
        if (TSequencerTrack* t = Sequencer->Tracks->GetTrack(i); t && t->OutputCard == &gone->Link) {
          t->OutputCard = nullptr;
          t->RefreshOutput();
        }
    FreeSlot(std::move(gone));
    RenderPaused = false;
  }
  RebuildPortRouting();
  // ActiveCard may just have become null, so the same id is chosen again against the remaining
  // cards.
  SetActiveCard(ActiveCardId);
  return true;
}

void TSynth::DeleteAllCards() {
  TRackEdit edit(Client_);
  std::vector<std::unique_ptr<TSynthCardSlot>> old;
  // Emptying the list first means that lookups made while the cards are being freed find nothing,
  // not a half-destroyed card.
  old.swap(CardList);
  MasterSlot = nullptr;
  MasterCard = nullptr;
  ActiveCard = nullptr;
  for (auto& t : ChannelTables_) t.clear();
  RoutingDirty = true;
  for (auto& s : old)
    if (TDSPPLuginX* c = s->Card()) c->Destroying = true;  // no notifications while the rack comes apart
  // Frees the newest card first. Each card was marked in the loop above before the first one goes,
  // so no card in the list is destroyed while another is unmarked.
  for (auto it = old.rbegin(); it != old.rend(); ++it) FreeSlot(std::move(*it));
  SamplerSlot = nullptr;
  if (SamplerSlotOwned && SamplerSlotOwned->Card()) SamplerSlotOwned->Card()->Destroying = true;
  FreeSlot(std::move(SamplerSlotOwned));
  // The tracks let go of their cards but keep the ids: a rack loaded next
  // (the same one again, or a project's) gives them their cards back.
  if (Sequencer && Sequencer->Tracks)
    for (int i = 0; i < Sequencer->Tracks->Count(); ++i)
      if (TSequencerTrack* t = Sequencer->Tracks->GetTrack(i)) t->OutputCard = nullptr;
  ActiveCardId = -1;
  if (OnActiveCardChanged) OnActiveCardChanged();
}

void TSynth::ResetAllCards() {
  RenderPaused = true;
  TAudioLockGuard lock;
  for (auto& s : CardList)
    if (TDSPPLuginX* c = s->Card()) c->Reset(0);
  RenderPaused = false;
}

// ---- wiring ---------------------------------------------------------------------------------

bool TSynth::ConnectChecked(TDSPPLuginX* from, int32_t fromPort, TDSPPLuginX* to, int32_t toPort, bool midi,
                            double gain) {
  if (!from || !to) return false;
  const TInputOutPutArray& outs = midi ? from->MidiOutputs : from->AudioOutputs;
  const TInputOutPutArray& ins = midi ? to->MidiInputs : to->AudioInputs;
  if (fromPort < 0 || fromPort >= static_cast<int32_t>(outs.size()) || !outs[static_cast<size_t>(fromPort)]->Valid)
    return false;
  if (toPort < 0 || toPort >= static_cast<int32_t>(ins.size()) || !ins[static_cast<size_t>(toPort)]->Valid) return false;
  if (from->HasOutputWire(fromPort, toPort, midi, to->RackId) || to->HasInputWire(toPort, fromPort, midi, from->RackId))
    return false;
  TAudioLockGuard lock;
  // The output side goes first because it can refuse; the input is added only after it succeeds,
  // so a refusal leaves no half wire.
  if (!from->ConnectOutput(fromPort, toPort, midi, gain, to->GetCardHandle())) return false;
  to->ConnectInput(fromPort, toPort, midi, gain, from->GetCardHandle());
  RoutingDirty = true;
  return true;
}

void TSynth::ConnectCards(int32_t fromId, int32_t fromPort, int32_t toId, int32_t toPort, int32_t kind,
                          bool showMessages) {
  // Collected under the lock and shown after it is released, so an open message box does not hold
  // up the audio side.
  std::string message;
  {
    TAudioLockGuard lock;
    TDSPPLuginX* from = CardObject(fromId);
    TDSPPLuginX* to = CardObject(toId);
    const bool midi = kind == 1;
    if (!from || !to) {
      message = "Invalid bank when trying to connect synthcards. If this repeats contact developer with error "
                "message please.";
    } else {
      const TInputOutPutArray& outs = midi ? from->MidiOutputs : from->AudioOutputs;
      const TInputOutPutArray& ins = midi ? to->MidiInputs : to->AudioInputs;
      const bool portsOk = fromPort >= 0 && fromPort < static_cast<int32_t>(outs.size()) &&
                           outs[static_cast<size_t>(fromPort)]->Valid && toPort >= 0 &&
                           toPort < static_cast<int32_t>(ins.size()) && ins[static_cast<size_t>(toPort)]->Valid;
      // A port that is missing or not valid ends the call without a message, whatever showMessages
      // says.
      if (!portsOk) return;
      // ConnectChecked would refuse a duplicate too, but only with false. Testing here tells it
      // apart from a real failure, which is reported even when showMessages is off.
      if (from->HasOutputWire(fromPort, toPort, midi, to->RackId)) {
        if (showMessages) message = midi ? "Already connected !" : "Already connected!";
      } else if (to->HasInputWire(toPort, fromPort, midi, from->RackId)) {
        if (showMessages) message = "Already connected !";
      } else if (!ConnectChecked(from, fromPort, to, toPort, midi, 1.0)) {
        message = "Error creating output !";
      }
    }
  }
  if (!message.empty()) ShowInfoMessage(message);
}

bool TSynth::DisconnectCards(int32_t fromId, int32_t fromPort, int32_t toId, int32_t toPort, int32_t kind) {
  TRackEdit edit(Client_);
  TDSPPLuginX* from = CardObject(fromId);
  TDSPPLuginX* to = CardObject(toId);
  if (!from || !to) return false;
  const bool midi = kind == 1;
  // Both ends are cut before the results are joined. Written as one || expression, a success on
  // the input side would skip the output side and leave its wire.
  const bool a = to->DisconnectInput(toPort, fromPort, midi, from->RackId);
  const bool b = from->DisconnectOutput(fromPort, toPort, midi, to->RackId);
  RoutingDirty = true;
  return a || b;
}

void TSynth::CopyInputWires(TDSPPLuginX& from, TDSPPLuginX& to) {
  TAudioLockGuard lock;
  for (bool midi : {false, true}) {
    const TInputOutPutArray& oldIns = midi ? from.MidiInputs : from.AudioInputs;
    // Ports are paired by index up to the shorter list: from four inputs to two, the wires of
    // inputs 2 and 3 are not copied. The old card keeps its own wires.
    const size_t n = std::min(oldIns.size(), (midi ? to.MidiInputs : to.AudioInputs).size());
    for (size_t i = 0; i < n; ++i)
      for (const auto& w : oldIns[i]->Wires)
        if (TDSPPLuginX* src = w->Remote()) ConnectChecked(src, w->RemotePort, &to, static_cast<int32_t>(i), midi, 1.0);
  }
}

void TSynth::CopyOutputWires(TDSPPLuginX& from, TDSPPLuginX& to) {
  TAudioLockGuard lock;
  for (bool midi : {false, true}) {
    const TInputOutPutArray& oldOuts = midi ? from.MidiOutputs : from.AudioOutputs;
    const size_t n = std::min(oldOuts.size(), (midi ? to.MidiOutputs : to.AudioOutputs).size());
    for (size_t i = 0; i < n; ++i)
      for (const auto& w : oldOuts[i]->Wires)
        if (TDSPPLuginX* dst = w->Remote()) ConnectChecked(&to, static_cast<int32_t>(i), dst, w->RemotePort, midi, 1.0);
  }
}

// ---- MIDI routing ---------------------------------------------------------------------------

void TSynth::ClearPortRouting() {
  TAudioLockGuard lock;
  for (auto& t : ChannelTables_) t.clear();
}

// Rebuilds the tables from the cards' stored properties, so it has to run after a card is added or
// removed and after a MIDI channel property changes. Cards land in list order, which is also the
// order in which they get events.
void TSynth::RebuildPortRouting() {
  TAudioLockGuard lock;
  for (auto& t : ChannelTables_) t.clear();
  for (const auto& s : CardList) {
    TDSPPLuginX* c = s->Card();
    if (!c) continue;
    for (const TCardProperty& p : s->Properties)
      if (Upper(TrimControl(p.Name)) == "MIDI CHANNEL") {
        // The property counts channels from 1 and the tables from 0, so channel 10 goes to table
        // 9. A value outside 1 to 16 puts the card in no table. The break lets only the first
        // property of this name count.
        if (p.IntValue >= 1 && p.IntValue <= 16) ChannelTables_[static_cast<size_t>(p.IntValue - 1)].push_back(c);
        break;
      }
  }
}

// Sends the event to the cards whose property names this channel. The lock is held for the whole
// walk, so the table cannot be rebuilt under it.
void TSynth::SendMidiToPortCards(const TSynthCardEventData& event) {
  if (Destroying) return;
  if (event.Channel < 0 || event.Channel > 15) return;  // no channel table
  TAudioLockGuard lock;
  for (TDSPPLuginX* c : ChannelTables_[static_cast<size_t>(event.Channel)]) c->MidiIn(event);
}

void TSynth::SendMidiToActiveCard(const TSynthCardEventData& event) {
  if (Destroying) return;
  TAudioLockGuard lock;
  if (ActiveCard) ActiveCard->MidiIn(event);
}

void TSynth::KeyboardNoteOn(int key, int velocity) {
  if (Destroying || key < 0 || key > 127) return;
  // Held over both calls, so the active card cannot change between the MIDI event and the host
  // message that follows. The event passes through SendMidiToActiveCard, which takes the lock
  // again.
  TAudioLockGuard lock;
  TSynthCardEventData e{0x90, static_cast<int16_t>(key), static_cast<int16_t>(std::clamp(velocity, 0, 127)),
                        static_cast<int16_t>(PCKeyboardChannel)};
  SendMidiToActiveCard(e);
  if (ActiveCard) ActiveCard->HostMessage(2073, &e, 0, 0, 0);
}

void TSynth::KeyboardNoteOff(int key) {
  if (key < 0 || key > 127) return;
  TAudioLockGuard lock;
  TSynthCardEventData e{0x80, static_cast<int16_t>(key), 0, static_cast<int16_t>(PCKeyboardChannel)};
  SendMidiToActiveCard(e);
  if (ActiveCard) ActiveCard->HostMessage(2073, &e, 0, 0, 0);
}

// Mixes device inputs into a card's buffer for the audio tracks that play into that card. It first
// collects the wanted input pairs as bits, then reads each pair once and adds it, so what the
// buffer already holds is kept. Without port buffers, a sequencer or a listed slot for the card,
// nothing is added.
void TSynth::AddRoutedInput(const TSPPortReadRequest& request, const TDSPPLuginX& card) {
  TCustomPortBuffers* pb = PortBuffers_.get();
  const TSynthCardSlot* slot = SlotOf(&card);
  if (!request.Buffer || request.ValueCount <= 0 || !pb || pb->PortCount <= 0 || !slot || !Sequencer ||
      !Sequencer->Tracks)
    return;
  // Each input pair once, however many tracks select it.
  uint64_t pairs = 0;
  // The mask has 64 bits, so at most 64 pairs can be chosen.
  const int32_t ports = std::min<int32_t>(pb->PortCount, 64);
  for (int i = 0; i < Sequencer->Tracks->Count(); ++i) {
    const TSequencerTrack* t = Sequencer->Tracks->GetTrack(i);
    if (!t || t->OutputCard != &slot->Link || !t->IsAudioTrack()) continue;
    // An index of 0 or less selects every pair. Others count from 1 and wrap: with 4 pairs, index
    // 6 gives (6 - 1) % 4 = 1, the second pair.
    if (t->InputSourceIndex <= 0) pairs = ~uint64_t{0};
    else pairs |= uint64_t{1} << ((t->InputSourceIndex - 1) % ports);
  }
  // Limited to the scratch buffer: of a longer request only the first 16384 values get input
  // added, and the rest stay as they are.
  const size_t m = std::min(static_cast<size_t>(request.ValueCount), PortScratch_.size());
  float* scratch = PortScratch_.data();
  for (int32_t p = 0; p < ports; ++p) {
    if (!(pairs & (uint64_t{1} << p))) continue;
    TSPPortReadRequest r{scratch, static_cast<int32_t>(m), static_cast<int32_t>(m * sizeof(float)), p};
    pb->ReadPort(r);
    for (size_t j = 0; j < m; ++j) request.Buffer[j] += scratch[j];
  }
}
