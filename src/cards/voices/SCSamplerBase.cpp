/*
 * Feeds a card's sampler voices from either the project's banks or one bank file loaded into the
 * program-wide engine. A bank or program choice is stored and flagged with ProgramChangePending,
 * and the next MIDI event hands it to every voice's sampler object. When banks change, the voices
 * are stopped and the samplers drop their pointers into the banks under the audio lock. New lists
 * and zones are then built with the lock free and swapped in under it. A bank file named in saved
 * data takes a detour: reading records the name, and a post to the GUI thread does the loading.
 */
#include "cards/voices/SCSamplerBase.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/FileUtils.h"
#include "base/GlobalSettings.h"
#include "base/MenuModel.h"
#include "base/NumberHelpers.h"
#include "base/Paths.h"
#include "base/SafeFileWrite.h"
#include "base/TextTrim.h"
#include "base/UiServices.h"
#include "dsp/FilterTypeIndex.h"
#include "engine/BuildAside.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerPlayback.h"

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Limits display text to n bytes; shorter text comes back unchanged.
std::string Cut(std::string s, size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

// The error_code form keeps a failing lookup from throwing, so an unreadable path simply counts as
// not there. Folders and the empty name answer false too.
bool Exists(const std::string& name) {
  std::error_code ec;
  return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

// Both slash kinds separate folders, so "a/b\c.sf2" gives "c.sf2". A name without a folder comes
// back whole.
std::string FileNameOnly(const std::string& path) {
  const size_t p = path.find_last_of("/\\");
  return p == std::string::npos ? path : path.substr(p + 1);
}

// The recent sampler bank list, one file name a line.
std::string RecentListFile() {
  // Without a configured folder the answer is an empty name, which the reading and the writing
  // side both take as "keep no list".
  std::string folder = ReadGlobalString("PATHS", "SamplerConfig", "");
  if (folder.empty()) return {};
  if (folder.back() != '/') folder += '/';
  return folder + "SamplerFiles.txt";
}

// Reads at most 16 names. Blank lines are skipped and do not count towards the limit, and a file
// that cannot be opened gives an empty list.
std::vector<std::string> ReadRecentList() {
  std::vector<std::string> list;
  const std::string file = RecentListFile();
  if (file.empty()) return list;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line) && list.size() < 16) {
    line = TrimText(line);
    if (!line.empty()) list.push_back(line);
  }
  return list;
}

// Moves name to the front and keeps the rest in order. An earlier entry that differs only in
// letter case is dropped first, so reopening a file does not list it twice. With 16 other names
// already stored the list grows to 17 and the last one falls off.
void AddToRecentList(const std::string& name) {
  const std::string file = RecentListFile();
  if (file.empty()) return;
  std::vector<std::string> list = ReadRecentList();
  list.erase(std::remove_if(list.begin(), list.end(), [&](const std::string& s) { return Lower(s) == Lower(name); }),
             list.end());
  list.insert(list.begin(), name);
  if (list.size() > 16) list.resize(16);
  std::string text;
  for (const auto& s : list) text += s + '\n';
  // A failed write keeps the old list: the menu only misses the newest name.
  TryWriteFileSafely(file, text);
}

// Block tags are four raw bytes without a terminating zero, so they are written and compared by
// length (memcmp), not as C strings.
constexpr char kChunkTag[4] = {'s', 'm', 'p', 'B'};
constexpr char kBankTag[4] = {'J', 'r', 'V', 'x'};

// What a program's "JrVx" block holds, read aside.
struct TOwnBankExtra : TProgramExtra {
  // What the base class read for the same program; ApplyProgramExtra hands it back to the base
  // unchanged.
  std::unique_ptr<TProgramExtra> Parent;
  // Tells data without a block, which leaves BankFileName alone, from a block with an empty name,
  // which clears it.
  bool HasBlock = false;
  std::string Name;
};

}  // namespace

// ---- life ---------------------------------------------------------------------------------------------

TSCSamplerBase::TSCSamplerBase() : BanksWork_(std::make_unique<TBanksChangedWork>([this] {
                                     // The bank routine's callback and the posted message both
                                     // lead to the same preparation. Whichever comes first clears
                                     // SamplersDue_, and the other then finds nothing to do.
                                     if (SamplersDue_) PrepareSamplersAside();
                                   })) {
  InitVoiceParams(VoiceParams);
  // The engine is shared by the whole program, so it is made here only when no earlier user has
  // made it.
  if (!ProgramSamplerEngine()) InitSamplerEngine();
  // The factory bank would come from the program's resources; this build
  // carries none, so an empty bank stands in for it: the first place of the
  // registry is never shared, and own banks are numbered after it.
  TSamplerEngine* engine = ProgramSamplerEngine();
  if (engine && engine->Banks.Count() == 0) engine->Banks.NewBank(0, 0);
}

// The title is there for every card; pages and preset controls are added only when the card has an
// editor.
TEffectEditorLayout TSCSamplerBase::BuildEditorLayout() {
  TEffectEditorLayout layout = StartLayout(GetDisplayName(), EditorWidth, EditorHeight);
  if (HasEditor) {
    ArrangeEditor(layout);
    layout.AddPresetControls();
  }
  return layout;
}

// Posts and the pending bank work are withdrawn first, so that neither calls into a card that is
// being taken down. The voices are then stopped under the audio lock, and the bank's use count is
// given back after the lock is released.
TSCSamplerBase::~TSCSamplerBase() {
  CancelPostsOf(GuiHandler());
  BanksWork_->Withdraw();
  SamplersDue_ = false;
  if (OwnBankMode && OwnBankLoaded) {
    // Kept aside because OwnBankId is cleared under the lock, while the release after it still
    // needs the number.
    const int32_t id = OwnBankId;
    {
      TAudioLockGuard lock;
      Reset(0);
      OwnBankId = 0;
      OwnBankLoaded = false;
    }
    if (TSamplerEngine* e = ProgramSamplerEngine()) e->Banks.ReleaseBank(id);
  }
  BanksWork_->Withdraw();
}

void TSCSamplerBase::Initialize() {
  TSynthCardXSPSynth::Initialize();
  if (OwnBankMode) CardEngine = ProgramSamplerEngine();
  VoiceKind = 2;
  Engine = CardEngine;
}

void TSCSamplerBase::SetRateContext(TDSPRateContext* given) {
  if (OwnBankMode) Engine = CardEngine = ProgramSamplerEngine();
  TSynthCardXSPSynth::SetRateContext(given);
}

// In own bank mode the given engine is ignored in favour of the program-wide one. Unlike
// PrepareSamplersAside, this prepares the samplers in place with the audio lock held throughout.
void TSCSamplerBase::SetCardEngine(TSamplerEngine* engine) {
  TAudioLockGuard lock;
  CardEngine = OwnBankMode ? ProgramSamplerEngine() : engine;
  Engine = CardEngine;
  const TSamplerSizingPass pass;
  for (int32_t i = 0; i < static_cast<int32_t>(Voices.size()); ++i)
    if (TDSPSamplerControl* s = VoiceSampler(i)) {
      s->Engine = Engine;
      s->PrepareForBanks();
    }
  // The samplers now look at another engine, so the current selection has to be sent to them again
  // at the next MIDI event.
  ProgramChangePending = true;
}

// May answer null when neither engine is set; the text methods then return empty strings.
TSamplerEngine* TSCSamplerBase::NamingEngine() const {
  return OwnBankMode ? ProgramSamplerEngine() : (Engine ? Engine : CardEngine);
}

TPostHandler TSCSamplerBase::GuiHandler() { return MakePostHandler<TSCSamplerBase, &TSCSamplerBase::OnGuiPost>(this); }

void TSCSamplerBase::OnGuiPost(const TPostBackRecord* record) {
  if (!record) return;
  // The load uses BankFileName as it stands when the post arrives, not a name carried by the
  // record. If two names are recorded before the first post runs, the later one is loaded.
  if (record->MessageId == kPostLoadOwnBank && !TrimText(BankFileName).empty()) LoadBankFile(BankFileName);
  if (record->MessageId == kPostPrepareSamplers && SamplersDue_) PrepareSamplersAside();
}

// Voices without a sampler object are left out, so a position in this list need not be the voice's
// number.
std::vector<TDSPSamplerControl*> TSCSamplerBase::Samplers() {
  std::vector<TDSPSamplerControl*> players;
  players.reserve(Voices.size());
  for (int32_t i = 0; i < static_cast<int32_t>(Voices.size()); ++i)
    if (TDSPSamplerControl* s = VoiceSampler(i)) players.push_back(s);
  return players;
}

namespace {

// What a preparation for new banks first does to an instrument player: its
// selection and sounding zones point into the banks. Other players are
// prepared in place.
void ForgetBanks(TDSPSamplerControl& s) {
  if (!dynamic_cast<TDSPSamplerInstr*>(&s)) {
    s.PrepareForBanks();
    return;
  }
  // Noted before the clearing below, which wipes the very fields that show whether anything was
  // selected.
  const bool hadSelection = s.HasZones || s.CurrentPreset || s.CurrentInstrument;
  s.ClearZones();
  s.HasZones = false;
  s.CurrentPreset = nullptr;
  s.CurrentInstrument = nullptr;
  // The dropped selection is queued to be made again in the new banks: with bank 2, program 5
  // selected, those become the pending numbers. A change that was already pending is kept, since
  // overwriting it would bring back the selection it was to replace.
  if (hadSelection && !s.ProgramPending) {
    s.PendingBank = s.SelectedBank;
    s.PendingProgram = s.SelectedProgram;
    s.ProgramPending = true;
  }
}

// Keeps the read-ahead from being left out by the optimiser.
void KeepValue(unsigned v) { asm volatile("" : : "r"(v)); }

}  // namespace

void TSCSamplerBase::ForgetBanksInSamplers() {
  ZARVO_ASSERT_AUDIO_LOCK_HELD();
  for (TDSPSamplerControl* s : Samplers()) ForgetBanks(*s);
}

void TSCSamplerBase::PrepareSamplersForNewBanks() {
  SamplersDue_ = true;
  if (!AudioLockHeldByThisThread()) {
    PrepareSamplersAside();
    return;
  }
  // Told before the change, under the routine's hold: the banks are not yet
  // what the samplers are to be sized for.
  if (Engine) BanksWork_->LeaveWith(*Engine);
  // The fallback in case the bank routine never runs the work. If it does, SamplersDue_ is already
  // clear when the post arrives and the post does nothing.
  PostPrepareSamplers();
}

void TSCSamplerBase::PrepareSamplersAside() {
  // Cleared before the building starts, so a request made after this point sets it again and is
  // not lost.
  SamplersDue_ = false;
  BanksWork_->Withdraw();
  // The voices change on this thread only, and a preparation is seen by the
  // audio thread only once taken in.
  const std::vector<TDSPSamplerControl*> players = Samplers();
  // made[i] belongs to players[i]; both loops below rely on the two lists having the same order
  // and length. It is declared outside the locked block so that its contents outlive the hold.
  std::vector<std::unique_ptr<TSamplerPreparation>> made;
  made.reserve(players.size());
  {
    // The zones a preparation builds are its own until taken in.
    TBuildingAside aside;
    const TSamplerSizingPass pass;
    for (TDSPSamplerControl* s : players) made.push_back(s->PrepareAside());
  }
  // What the swap reads of the players and their preparations, read just
  // before the hold: otherwise the hold waits for each voice's memory in turn.
  unsigned touched = 0;
  // The sum has no meaning of its own and may wrap. It exists so that the reads have a result to
  // keep.
  for (size_t i = 0; i < players.size(); ++i) touched += players[i]->ReadAheadForTake(made[i].get());
  KeepValue(touched);
  {
    TAudioLockGuard lock;
    for (size_t i = 0; i < players.size(); ++i) players[i]->TakePrepared(made[i]);
  }
  // What the players gave up goes with `made`, the lock free.
}

// ---- program selection ---------------------------------------------------------------------------

void TSCSamplerBase::RefreshBank() {
  // One hold covers both hooks, so the audio thread cannot apply a program between the reading of
  // the parameters and what a descendant derives from them.
  TAudioLockGuard lock;
  ReadProgramParams();
  AfterBankRefresh();
}

// Does its work once per change: the flag is consumed first, and without it neither the voices nor
// ProgramApplied are touched. It has to run under the audio lock.
void TSCSamplerBase::ApplyProgram() {
  if (!ProgramChangePending) return;
  ProgramChangePending = false;
  for (int32_t i = 0; i < static_cast<int32_t>(Voices.size()); ++i) {
    // Reset for every voice, including those that have no sampler object.
    Voices[static_cast<size_t>(i)]->FirstUpdateDone = false;
    if (TDSPSamplerControl* s = VoiceSampler(i))
      s->SetPendingProgram(CurrentBank, CurrentProgramNumber, SamplerBankId(), Percussion);
  }
  ProgramApplied();
}

void TSCSamplerBase::PassToSamplers(float fraction) {
  for (int32_t i = 0; i < static_cast<int32_t>(Voices.size()); ++i)
    if (TDSPSamplerControl* s = VoiceSampler(i)) s->SetPlayPosition(fraction);
}

// A value meant for another bank or program than the selected one is dropped, since the samplers
// hold zones of the current selection.
void TSCSamplerBase::SetZoneValue(int32_t bank, int32_t program, int32_t value) {
  if (bank != CurrentBank || program != CurrentProgramNumber) return;
  for (int32_t i = 0; i < static_cast<int32_t>(Voices.size()); ++i)
    if (TDSPSamplerControl* s = VoiceSampler(i)) s->SetZoneValue(value);
}

void TSCSamplerBase::ProcessMidiEvent(const TSynthCardEventData& event) {
  {
    TAudioLockGuard lock;
    // The voice count is settled before the program is applied, because ApplyProgram clears the
    // pending flag and a voice added after it would miss the selection.
    UpdateVoiceCount();
    ApplyProgram();
  }
  TSynthCardXSPSynth::ProcessMidiEvent(event);
}

// ---- controllers ----------------------------------------------------------------------------------

void TSCSamplerBase::ControllerChanged(int channel, int index) {
  TSynthCardXSPSynth::ControllerChanged(channel, index);
  // A descendant that handles the controllers itself gets the base class's part only; VoiceParams
  // is then its own to fill.
  if (ControllersByDescendant) return;
  const auto& raw = MidiState.ControllerValues;
  const auto& mapped = MidiState.ControllerFactors;
  switch (index) {
    case kCtlModWheel: case kCtlBreath: case kCtlModWheel + kCtlFine: case kCtlBreath + kCtlFine:
    case kCtlChannelAftertouch:
      // The fine controller adds at most 1/127 to the coarse one: 0.5 with fine at 1 gives about
      // 0.508. Both at 1 would give 1.008, hence the clamp.
      VoiceParams.ModPitch =
          static_cast<float>(std::clamp(raw[kCtlModWheel] + raw[kCtlModWheel + kCtlFine] / 127, 0.0, 1.0));
      break;
    case kCtlTremoloLevel: VoiceParams.ModVolume = static_cast<float>(raw[kCtlTremoloLevel]); break;
    case kCtlSoundVariation: case kCtlSoundBrightness:
      // Sound variation scales the mapped brightness by 1 to 11 as its raw value goes from 0 to 1:
      // raw 0.5 with a mapped brightness of 1 gives 6. As both enter the product, a change of
      // either one recomputes it.
      VoiceParams.CutoffFactor = static_cast<float>((1 + 10 * raw[kCtlSoundVariation]) * mapped[kCtlSoundBrightness]);
      VoiceParams.QOffset = mapped[kCtlSoundVariation] + mapped[kCtlSoundControl8];
      break;
    default: break;
  }
}

void TSCSamplerBase::ResetControllers(int channel) {
  // The defaults go in before the base's reset, so whatever that reset writes into the record is
  // not overwritten here.
  InitVoiceParams(VoiceParams);
  TSynthCardXSPSynth::ResetControllers(channel);
}

// ---- texts -----------------------------------------------------------------------------------------

std::string TSCSamplerBase::ParamValueText(int32_t index, double value) const {
  // An index that is no parameter has no descriptor to ask for a kind, so the value is shown as a
  // plain number.
  if (!IsParamIndex(index)) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    return TrimNumberText(buf);
  }
  // NaN has no integer to round to, so it is shown as value 0.
  const int32_t v = std::isnan(value) ? 0 : RoundToInt(value);
  switch (Descriptor(index).Kind) {
    case kKindSamplerBank: return Cut(BankText(v), 20);
    case kKindSamplerProgram: return Cut(PresetText(CurrentBank, v, Percussion), 20);
    case kKindSamplerSample: return Cut(SampleText(v), 20);
    default: return TSynthCardXSPSynth::ParamValueText(index, value);
  }
}

// Global banks read as number and name, such as "3-Strings", and a bank without a name gives an
// empty text. An own bank's text comes ready from the engine.
std::string TSCSamplerBase::BankText(int32_t bank) const {
  TSamplerEngine* e = NamingEngine();
  if (!e) return {};
  if (NamesFromOwnBank) return e->Banks.GetMidiBankText(OwnBankId, bank);
  const std::string name = TrimText(e->Banks.GetGlobalMidiBankName(bank));
  return name.empty() ? std::string() : std::to_string(bank) + "-" + name;
}

std::string TSCSamplerBase::PresetText(int32_t bank, int32_t program, bool percussion) const {
  TSamplerEngine* e = NamingEngine();
  if (!e) return {};
  std::string name = NamesFromOwnBank ? e->Banks.GetPresetName(OwnBankId, bank, percussion, program)
                                      : e->Banks.GetGlobalPresetName(bank, program, percussion);
  name = TrimText(name);
  // A preset named "empty", in any letter case, counts as having no name.
  return Lower(name) == "empty" ? std::string() : name;
}

std::string TSCSamplerBase::SampleText(int32_t index) const {
  TSamplerEngine* e = NamingEngine();
  if (!e) return {};
  const std::string name = e->Banks.GetSampleName(CurrentBank, index);
  return Lower(TrimText(name)) == "empty" ? std::string() : name;
}

// Value 0 stands before the real filter types, so these are shifted by one: value 1 shows
// FilterTypeName(0).
std::string TSCSamplerBase::FilterTypeText(int32_t value) {
  return value == 0 ? std::string("PreDef") : FilterTypeName(value - 1);
}

// ---- host messages --------------------------------------------------------------------------------

int32_t TSCSamplerBase::HostMessage(int32_t message, void* object, double x, double y, double z) {
  switch (message) {
    case kHostMessageZoneValue:
      // The project's banks do not concern a card playing its own file, so the message goes on to
      // the base class.
      if (OwnBankMode) break;
      SetZoneValue(RoundToInt(x), RoundToInt(y), RoundToInt(z));
      return 1;
    case kHostMessageBanksChanged:
      if (OwnBankMode) break;
      {
        TAudioLockGuard lock;
        // The voices must be silent before the samplers let go of their zones, because a sounding
        // voice still plays from them.
        Reset(0);
        ForgetBanksInSamplers();
        ReadProgramParams();
        AfterBankRefresh();
        ProgramChangePending = true;
      }
      // Outside this block's own hold, but the sender may hold the audio lock as well; the call
      // handles both cases.
      PrepareSamplersForNewBanks();
      if (HostNotification.Routine) Notify(kHostMessageRefreshPanel, 0);
      return 1;
    case kHostMessageBankName: case kHostMessageProgramName: case kHostMessageBankNames:
    case kHostMessageProgramNames: {
      if (!ProgramChangeToPresets || OwnBankMode) break;
      TSamplerEngine* e = NamingEngine();
      // The question is answered with 1 even when there is nowhere to put the names or no engine
      // to take them from; nothing is written then.
      if (!object || !e) return 1;
      // The message number decides the type behind object: a std::string for one name, a vector of
      // strings for the list messages. The casts are unchecked, so the sender has to pass the
      // matching type.
      if (message == kHostMessageBankName)
        *static_cast<std::string*>(object) = e->Banks.GetGlobalMidiBankName(RoundToInt(x));
      else if (message == kHostMessageProgramName)
        *static_cast<std::string*>(object) = PresetText(RoundToInt(x), RoundToInt(y), Percussion);
      else if (message == kHostMessageBankNames) e->FillMidiBankNames(static_cast<std::vector<std::string>*>(object));
      else e->FillPresetNames(RoundToInt(x), static_cast<std::vector<std::string>*>(object), Percussion);
      return 1;
    }
    default: break;
  }
  return TSynthCardXSPSynth::HostMessage(message, object, x, y, z);
}

// ---- persistence ------------------------------------------------------------------------------------

int64_t TSCSamplerBase::SavePluginChunk(TStream& stream) {
  const int64_t n = TSynthCardXSPSynth::SavePluginChunk(stream);
  const int16_t version = 1;
  const uint8_t flag = ProgramChangeToPresets ? 1 : 0;
  stream.WriteBuffer(kChunkTag, 4);
  stream.WriteBuffer(&version, 2);
  stream.WriteBuffer(&flag, 1);
  return n;
}

int64_t TSCSamplerBase::LoadPluginChunk(TStream& stream) {
  const int64_t n = TSynthCardXSPSynth::LoadPluginChunk(stream);
  // The block is optional. If the tag is missing or the block is cut short, the stream goes back
  // to this position for the next reader and ProgramChangeToPresets keeps its value.
  const int64_t start = stream.GetPosition();
  char tag[4];
  if (stream.Read(tag, 4) == 4 && std::memcmp(tag, kChunkTag, 4) == 0) {
    int16_t version = 0;
    uint8_t flag = 0;
    if (stream.Read(&version, 2) == 2 && stream.Read(&flag, 1) == 1) {
      ProgramChangeToPresets = flag != 0;
      return n;
    }
  }
  stream.SetPosition(start);
  return n;
}

// Layout: four tag bytes, a 32-bit length, then the name without a terminating zero. A 12-byte
// name makes 20 bytes; an empty one still writes the 8-byte head.
int64_t TSCSamplerBase::SaveOwnBankBlock(TStream& stream) const {
  const std::string name = TrimText(BankFileName);
  const int32_t length = static_cast<int32_t>(name.size());
  stream.WriteBuffer(kBankTag, 4);
  stream.WriteBuffer(&length, 4);
  if (length > 0) stream.WriteBuffer(name.data(), name.size());
  return 8 + length;
}

int64_t TSCSamplerBase::LoadOwnBankBlock(TStream& stream, std::string& name) const {
  const int64_t start = stream.GetPosition();
  char tag[4];
  if (stream.Read(tag, 4) != 4 || std::memcmp(tag, kBankTag, 4) != 0) {
    stream.SetPosition(start);
    return 0;
  }
  int32_t length = 0;
  // The length is checked against what the stream still holds before a string of that size is
  // made, so a damaged value cannot ask for a huge allocation.
  if (stream.Read(&length, 4) != 4 || length < 0 || length > stream.Remaining()) {
    stream.SetPosition(start);
    throw EStreamError("the own bank block names a file longer than its data");
  }
  // Read into a local string first: if ReadBuffer throws, the caller's name is unchanged.
  std::string read(static_cast<size_t>(length), '\0');
  if (length > 0) stream.ReadBuffer(read.data(), read.size());
  name = std::move(read);
  return 8 + length;
}

void TSCSamplerBase::UseOwnBankFile(const std::string& name) {
  BankFileName = name;
  PostToGui(GuiHandler(), kPostLoadOwnBank, nullptr, 0, 0);
}

int64_t TSCSamplerBase::WriteProgramExtra(int32_t program, TStream& stream, bool programOnly) {
  const int64_t n = TSynthCardXSPSynth::WriteProgramExtra(program, stream, programOnly);
  // ReadProgramExtra tests the same condition and also takes the base's part first. The two must
  // stay in step, or the reader loses its place in the stream.
  if (programOnly || !OwnBankMode) return n;
  return n + SaveOwnBankBlock(stream);
}

std::unique_ptr<TProgramExtra> TSCSamplerBase::ReadProgramExtra(TStream& stream, bool programOnly) {
  auto extra = std::make_unique<TOwnBankExtra>();
  extra->Parent = TSynthCardXSPSynth::ReadProgramExtra(stream, programOnly);
  if (programOnly || !OwnBankMode) return extra;
  extra->HasBlock = LoadOwnBankBlock(stream, extra->Name) > 0;
  return extra;
}

void TSCSamplerBase::ApplyProgramExtra(int32_t program, TProgramExtra& extra) {
  // An extra of another type did not come from this class's ReadProgramExtra and belongs whole to
  // the base class.
  auto* e = dynamic_cast<TOwnBankExtra*>(&extra);
  if (!e) {
    TSynthCardXSPSynth::ApplyProgramExtra(program, extra);
    return;
  }
  if (e->Parent) TSynthCardXSPSynth::ApplyProgramExtra(program, *e->Parent);
  if (e->HasBlock) UseOwnBankFile(e->Name);
}

// ---- own bank (GUI thread) -----------------------------------------------------------------------------

std::string TSCSamplerBase::LocateBankFile(const std::string& name) {
  // Places are tried from the most exact to the least: the name as given, the configured sampler
  // folder, then each bank search path. The user is asked only when all of them fail.
  if (Exists(name)) return name;
  const std::string folder = ReadGlobalString("PATHS", "SAMPLER", "");
  if (!folder.empty()) {
    const std::string found = LocateFile(name, folder);
    if (Exists(found)) return found;
  }
  // The search paths are tried with the bare file name, so a bank stored under a folder that does
  // not exist here can still be found.
  const std::string bare = FileNameOnly(name);
  if (const TPaths* paths = GlobalPaths())
    if (const std::vector<std::string>* list = paths->GetList(pkSamplerBank))
      for (std::string dir : *list) {
        if (dir.empty()) continue;
        if (dir.back() != '/') dir += '/';
        if (Exists(dir + bare)) return dir + bare;
      }
  if (!Ui().ConfirmYesNo("Samplerbank \"" + bare + "\" cannot be found . Either you do not have it on your disk, "
                         "or it is not in a path specified in your paths setup . Would you like to try to find it "
                         "yourself ?"))
    return {};
  std::string chosen;
  return BrowseBankFile(chosen) && Exists(chosen) ? chosen : std::string();
}

bool TSCSamplerBase::LoadBankFile(const std::string& given) {
  std::string name = TrimText(given);
  if (name.empty()) return false;
  // A located file replaces the given name, so BankFileName later holds the path that was really
  // opened.
  if (!Exists(name)) {
    name = LocateBankFile(name);
    if (!Exists(name)) return false;
  }
  TSamplerEngine* engine = ProgramSamplerEngine();
  if (!engine) return false;
  // The file is read with the audio lock free: the rack plays on meanwhile.
  // Sharing or loading raises the new bank's use count before the old one is
  // released, so loading the file the card already plays keeps it loaded.
  int32_t id = -1;
  try {
    id = engine->Banks.AcquireBank(name);
  } catch (...) {
    // An exception while opening is treated like a refused file: the swap below still runs and
    // leaves the card without an own bank.
    id = -1;
  }
  int32_t old = -1;
  {
    TAudioLockGuard lock;
    Reset(0);
    // Only a bank the card holds a use count on may be released later; otherwise old stays -1.
    if (OwnBankLoaded) old = OwnBankId;
    OwnBankLoaded = id >= 0;
    // After a failure the number falls back to 0, and OwnBankLoaded being false says that it is
    // not held.
    OwnBankId = std::max(id, 0);
    if (OwnBankLoaded) BankFileName = name;
    else BankFileName.clear();
    ForgetBanksInSamplers();
    ReadProgramParams();
    AfterBankRefresh();
    ProgramChangePending = true;
  }
  // Released once the voices are stopped and the samplers have let go of it. Loading the file
  // already in use takes its count from 1 to 2 and back to 1 here.
  if (old >= 0) engine->Banks.ReleaseBank(old);
  // Needed after a failed load as well, because the samplers have already forgotten the previous
  // bank.
  PrepareSamplersAside();
  if (id < 0) {
    Ui().ShowErrorMessage("There was some problem opening the sampler bank: " + name);
    return false;
  }
  return true;
}

void TSCSamplerBase::ClearBank() {
  if (!OwnBankLoaded) {
    Ui().ShowInfoMessage("Cannot clear default bank.");
    return;
  }
  if (!Ui().ConfirmYesNo("Clear loaded bank?")) return;
  int32_t old = 0;
  {
    TAudioLockGuard lock;
    Reset(0);
    old = OwnBankId;
    OwnBankId = 0;
    OwnBankLoaded = false;
    BankFileName.clear();
    ReadProgramParams();
    AfterBankRefresh();
    ProgramChangePending = true;
  }
  if (TSamplerEngine* e = ProgramSamplerEngine()) e->Banks.ReleaseBank(old);
}

std::vector<TSamplerMenuItem> TSCSamplerBase::BuildPopupMenu() const {
  std::vector<TSamplerMenuItem> items;
  if (!OwnBankMode) return items;
  items.push_back({"Load Soundfont...", kMenuLoadBank, true, {}});
  TSamplerMenuItem reopen{"Re-Open", kMenuReopen, true, ReadRecentList()};
  // With no recent files the entry stays visible but cannot be opened.
  reopen.Enabled = !reopen.SubItems.empty();
  items.push_back(std::move(reopen));
  items.push_back({"Clear SoundFont", kMenuClearBank, true, {}});
  items.push_back({OwnBankLoaded && !BankFileName.empty() ? "Current Bank: " + FileNameOnly(BankFileName)
                                                          : std::string("Current Bank: Default Bank"),
                   kMenuShowBank, true, {}});
  items.push_back({"Load Soundfont - WARNING", kMenuLoadWarning, true, {}});
  return items;
}

void TSCSamplerBase::BuildPopupMenu(TMenuModel& menu, uint8_t flag) {
  for (const TSamplerMenuItem& item : BuildPopupMenu()) {
    if (item.Command == kMenuReopen) {
      TMenuModel recent;
      for (int32_t i = 0; i < static_cast<int32_t>(item.SubItems.size()); ++i)
        recent.Add(item.SubItems[static_cast<size_t>(i)], [this, i] { RunMenuCommand(kMenuReopen, i); });
      menu.AddSub(item.Caption, std::move(recent), item.Enabled);
    } else {
      // The entry runs after this loop and its temporary item list are gone, so the command number
      // is copied into it rather than reached through item.
      const int32_t command = item.Command;
      menu.Add(item.Caption, [this, command] { RunMenuCommand(command); }).Enabled = item.Enabled;
    }
  }
  TSynthCardXSPSynth::BuildPopupMenu(menu, flag);
}

void TSCSamplerBase::RunMenuCommand(int32_t command, int32_t sub) {
  switch (command) {
    case kMenuLoadBank: {
      std::string chosen;
      // A cancelled dialog or a name that is no regular file leaves both the recent list and the
      // current bank as they are.
      if (BrowseBankFile(chosen) && Exists(chosen)) {
        AddToRecentList(chosen);
        LoadBankFile(chosen);
      }
      break;
    }
    case kMenuReopen: {
      const std::vector<std::string> list = ReadRecentList();
      // The list is read afresh here and may be shorter than when the menu was built. The default
      // sub of -1 also ends here.
      if (sub < 0 || sub >= static_cast<int32_t>(list.size())) break;
      const std::string chosen = list[static_cast<size_t>(sub)];
      if (!Exists(chosen)) break;
      AddToRecentList(chosen);
      LoadBankFile(chosen);
      break;
    }
    case kMenuClearBank: ClearBank(); break;
    case kMenuShowBank:
      Ui().ShowInfoMessage(OwnBankLoaded && !BankFileName.empty()
                               ? BankFileName
                               : std::string("Currently using default built in bank. Click load bank  to load a "
                                             "Zarvo sampler bank into the plugin."));
      break;
    case kMenuLoadWarning:
      Ui().ShowInfoMessage("Try load SoundFonts only when all instances of the plugin are not playing any notes. A "
                           "large SoundFont being loaded while playing could cause unpredictable results.");
      break;
    default: break;
  }
}
