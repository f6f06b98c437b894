// The card base: life, standard parameters and the card's controller map.
#include "plugin/DSPPluginX.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "base/FileSearch.h"
#include "base/GlobalSettings.h"
#include "base/NumberHelpers.h"
#include "dsp/ValueNames.h"
#include "plugin/CardProgramUndo.h"
#include "plugin/HostMessages.h"
#include "plugin/ParamRow.h"
#include "plugin/ParamValueText.h"

namespace {

std::atomic<int32_t> g_liveCards{0};
// Only ever raised, so a serial taken from it is never given twice, even when a new card is
// allocated at a freed card's address.
std::atomic<int64_t> g_cardsMade{0};
// Every live card's serial (CardSerial).
std::mutex g_serialsLock;
std::unordered_map<const TDSPPLuginX*, int64_t> g_serials;
// The first card made fills the folder strings below and the program-wide options; until then the
// folders are empty.
std::once_flag g_firstCard;
std::string g_dataFolder, g_mpenvFolder, g_mapsFolder, g_ccmapsFolder;

// The five standard parameters every card starts with, their knobs on page 1.
enum TStandardIndex : int32_t { kStdVolume, kStdPan, kStdMute, kStdSolo, kStdBypass };
constexpr TParamRow StandardRow(int32_t index, const char* name, const char* description, TParamKind kind, int32_t max,
                                int32_t def, const char* caption, int32_t left) {
  return {.Index = index, .Name = name, .Description = description, .Kind = kind, .Min = 0, .Max = max,
          .Default = def, .Control = 23, .Panel = 1, .X = left, .Y = 16, .Caption = caption, .Style = 0};
}
const TParamRow kStandardRows[] = {
    StandardRow(kStdVolume, "Volume", "Plugin output volume", TParamKind::Normalised, 127, 90, "VOL", 8),
    StandardRow(kStdPan, "Pan", "Stereo position of plugin output.", TParamKind::Pan127, 127, 0, "PAN", 58),
    StandardRow(kStdMute, "Mute", "Mute/disable plugin", TParamKind::OnOff, 1, 0, "MUTE", 108),
    StandardRow(kStdSolo, "Solo", "Solo plugin if instrument", TParamKind::OnOff, 1, 0, "SOLO", 158),
    StandardRow(kStdBypass, "Bypass", "Bypass process if effect", TParamKind::OnOff, 1, 0, "BYPASS", 208),
};
// The rest of the base block up to kBaseParamCount.
constexpr TParamRow kReservedRow{.Name = "Rsvd", .Description = "Reserved, do not use", .Kind = TParamKind::Number,
                                 .Min = 0, .Max = 1, .Default = 0};

}  // namespace

int64_t gCpuOverloadThreshold = int64_t{1} << 24;
int32_t gVoiceOverride = -1;

int64_t SteadyClockMs() {
  // The monotonic clock at its coarse resolution (a few ms): read per queued
  // event, it costs a memory read instead of a clock query.
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The sums are deleted only when this object owns them; otherwise the pointers belong to someone
// else and must be left alone.
TInputOutputs::~TInputOutputs() {
  if (!OwnsSums) return;
  delete InputSum;
  delete OutputSum;
}

// Sets up ports, counts and identity only. Parameters, programs and the controller map come from
// Initialize, because a virtual call made here cannot reach a descendant's override.
TDSPPLuginX::TDSPPLuginX() {
  LastFlushMs_ = Clock();
  ShareRateContext();
  // The card's own rate context wins over the shared one when it is set.
  SetRateContext(CardRateContext ? CardRateContext : Context);
  BuildPortArray(MidiInputs, MidiInputCount, true, "MIDI");
  BuildPortArray(MidiOutputs, MidiOutputCount, false, "MIDI");
  BuildPorts();
  SetParameterCount(kBaseParamCount);
  ModuleFileName = "Plugin";
  Description = "Base plugin class";
  HelpContext = 1046;
  g_liveCards.fetch_add(1);
  // fetch_add answers the old count, so the first serial is 1 and 0 stays free as CardSerial's
  // answer for an unknown card.
  const int64_t serial = g_cardsMade.fetch_add(1) + 1;
  {
    std::lock_guard<std::mutex> hold(g_serialsLock);
    g_serials[this] = serial;
  }
  // A card built at the same moment on another thread waits here until the folders and options are
  // ready. GetDataFolder cannot reach a descendant's override from a constructor.
  std::call_once(g_firstCard, [this] {
    g_dataFolder = GetDataFolder();
    // With no data folder the three strings stay empty, no folder is created and the default map
    // folder is not set.
    if (!g_dataFolder.empty()) {
      g_mpenvFolder = g_dataFolder + "mpenv/";
      g_mapsFolder = g_dataFolder + "maps/";
      g_ccmapsFolder = g_dataFolder + "ccmaps/";
      for (const auto* f : {&g_mpenvFolder, &g_mapsFolder, &g_ccmapsFolder}) ForceFolderPath(*f);
      SetDefaultControllerMapFolder(g_ccmapsFolder);
    }
    if (GlobalIniIsOpen()) {
      TAudioLockGuard lock;
      TPluginOptions& o = PluginOptions();
      o.ProcModRes = ReadGlobalInt("INTERNALPLUGS", "GPROCMODRES", o.ProcModRes);
      o.TempoSyncOpt = ReadGlobalInt("INTERNALPLUGS", "GTEMPOSYNCOPT", o.TempoSyncOpt);
      o.ResetCCXMode = ReadGlobalInt("INTERNALPLUGS", "RESETCCXMODE", o.ResetCCXMode);
      o.SpGuiTheme = ReadGlobalInt("INTERNALPLUGS", "SPGUITHEME", o.SpGuiTheme);
    }
  });
  // The controller values the card derives start from the reset state.
  TDSPPLuginX::ResetControllers(0);
}

// The order matters: first no new posts or notifications, then the pending posts are cancelled,
// then the windows close while the map and inputs they read still exist, and only then are the
// wires and ports taken down.
TDSPPLuginX::~TDSPPLuginX() {
  Destroying = true;
  CancelPostsOf(MakePostHandler<TDSPPLuginX, &TDSPPLuginX::OnDeferredGuiPost>(this));
  CancelPostsOf(MakePostHandler<TDSPPLuginX, &TDSPPLuginX::OnEditorPost>(this));
  if (CardEditorHook().Close) CardEditorHook().Close(*this);
  if (ControllerMapWindowClose) ControllerMapWindowClose(*this);  // it reads the card's inputs
  g_liveCards.fetch_sub(1);
  {
    std::lock_guard<std::mutex> hold(g_serialsLock);
    g_serials.erase(this);
  }
  DisconnectAll();
  {
    // The ports and the event queue are emptied under the audio lock, so a block holding it never
    // sees them half cleared.
    TAudioLockGuard lock;
    MidiInputs.clear();
    MidiOutputs.clear();
    QueueLength_ = 0;
  }
}

void TDSPPLuginX::PostDeferredGuiCall() {
  if (!Destroying) PostToGui(MakePostHandler<TDSPPLuginX, &TDSPPLuginX::OnDeferredGuiPost>(this), 10011, nullptr, 0.0f, 0.0f);
}

// Destroying is tested again here although the post was refused under the same flag: the card's
// state may have changed between posting and delivery.
void TDSPPLuginX::OnDeferredGuiPost(const TPostBackRecord* record) {
  if (record->MessageId == 10011 && !Destroying && DeferredGuiMethod.Code)
    DeferredGuiMethod.Code(DeferredGuiMethod.Data, *this);
}

int32_t TDSPPLuginX::LiveCardCount() { return g_liveCards.load(); }
int64_t TDSPPLuginX::CardsMade() { return g_cardsMade.load(); }

// The card's address serves only as a key; 0 means that it is not registered.
int64_t CardSerial(const TDSPPLuginX& card) {
  std::lock_guard<std::mutex> hold(g_serialsLock);
  const auto it = g_serials.find(&card);
  return it == g_serials.end() ? 0 : it->second;
}
const std::string& TDSPPLuginX::ControllerMapFolder() { return g_ccmapsFolder; }

// Call once construction is complete, so that overrides such as InitControllerMap are reached.
// Parameters are declared before the program table is sized, because its rows are filled with
// their defaults, and the map comes last because its entries refer to parameters.
void TDSPPLuginX::Initialize() {
  PrepareInitialize();
  DeclareParams();
  LoadDefaults();
  SetProgramCount(true);
  ResetControllerMap();
  Initialised_ = true;
}

void TDSPPLuginX::DeclareParams() {
  SetParamInfoCount(ParameterCount);
  // Both bounds are needed: a descriptor exists only below ParameterInfoCount, a value slot only
  // below ParameterCount.
  for (int32_t i = 0; i < ParameterCount && i < ParameterInfoCount; ++i) {
    ClearParamDescriptor(Descriptor(i));
    Descriptor(i).ControlKind = Descriptor(i).Page = Descriptor(i).Left = Descriptor(i).Top = -1;
    Descriptor(i).Caption.clear();
    // Descriptors are shared by all cards of a kind; the mapped numbers and the bound control
    // belong to this card alone.
    auto& x = GlobalValues[static_cast<size_t>(i)];
    x.Cc = x.Rpn = x.Nrpn = -1;
    x.Control = nullptr;
  }
  // A table too short for the base block gets no standard rows, since the indices below would run
  // past its end.
  if (ParameterInfoCount < kBaseParamCount) return;
  // Each row is copied, so hiding the bypass knob for this card leaves the constant table as it
  // is.
  for (TParamRow r : kStandardRows) {
    // Only an effect card shows the bypass knob.
    if (r.Index == kStdBypass && GetCategory() != kCategoryEffect) r.Control = -1;
    DeclareParamRow(Descriptor(r.Index), r);
  }
  // The exact fraction for the default of 90 in 0..127: 90 / 127 = 0.708661.
  Descriptor(kStdVolume).DefaultNorm = 0.70866144f;
  // The centre: CalcGainTargets turns 0.5 into a factor of 2 * 0.5 = 1 on both sides.
  Descriptor(kStdPan).DefaultNorm = 0.5f;
  for (int32_t i = kStdBypass + 1; i < kBaseParamCount; ++i) DeclareParamRow(Descriptor(i), kReservedRow);
  // Global parameters have one value per card instead of one per program, so choosing another
  // program leaves volume, pan, mute, solo and bypass as they are.
  for (int32_t i = 0; i < kBaseParamCount; ++i) Descriptor(i).IsGlobal = true;
  LoadDefaults();
}

// The type behind object depends on the message: a TStream for 2052 and 2053, a std::string for
// 2066 and 2067. The casts are unchecked, so the sender must match them. The answer is 1 even for
// a message that is not handled.
int32_t TDSPPLuginX::HostMessage(int32_t message, void* object, double x, double y, double z) {
  switch (message) {
    case 2044: NotifyHost(); break;
    case kHostSettingsChanged: Notify(kNotifyChanged, 0, x, y, z); break;
    case 2052:  // the rack saves the card's state
      if (object) SavePluginChunk(*static_cast<TStream*>(object));
      break;
    case 2053:  // ... and reads it back
      if (object) LoadPluginChunk(*static_cast<TStream*>(object));
      break;
    case 2055: ReloadProgram(); break;
    case 2066:
      // A nonzero x asks for the empty name, zero for the bank's name.
      if (AcceptsProgramChange() && object) *static_cast<std::string*>(object) = GetBankName(RoundToInt(x) != 0);
      break;
    case 2067:
      if (AcceptsProgramChange() && object) {
        // y carries the program index; one outside the table gives an empty string.
        const int32_t p = RoundToInt(y);
        *static_cast<std::string*>(object) =
            p >= 0 && p < static_cast<int32_t>(Programs.size()) ? Programs[static_cast<size_t>(p)].Name : "";
      }
      break;
    case 2071: Notify(kNotifyParam, 0, x, y, z); break;
    case 2073: Notify(kNotifyKey, 0, x, y, z); break;
    case 2074: ResetAllChannels(); break;
    case 2075:
      // Applies the stored polyphony again without changing it. CtrlChanged of this class ignores
      // indices above 4, so a higher one takes effect only through an override.
      if (PolyphonyParam >= 0) CtrlChanged(PolyphonyParam);
      break;
    default: break;
  }
  return 1;
}

// Silent once destruction has begun, so the host is never handed a card that is being taken apart.
void TDSPPLuginX::Notify(int32_t message, int32_t value, double x, double y, double z) {
  if (!Destroying && HostNotification.Routine)
    HostNotification.Routine(HostNotification.Data, this, message, value, x, y, z);
}
void TDSPPLuginX::NotifyHost() { Notify(kNotifyChanged, 0); }

// ---- parameters -----------------------------------------------------------------------

void TDSPPLuginX::ClearStoredParam(int32_t index) {
  // Writes the slot directly, without CtrlChanged, so CtrlChanged and UpdateActive can use it
  // without calling themselves again.
  if (float* v = ValueSlot(index)) *v = 0.0f;
}

// Derives the running state from a value that is already stored; it must run after the value is
// set. Indices above 4 leave through the default case without a display refresh.
void TDSPPLuginX::CtrlChanged(int32_t index) {
  switch (index) {
    case 0: {
      const double v = GetParamNormalized(0);
      // When CC 7 moves the parameter itself, the parameter is the channel volume and must not be
      // multiplied by it again. When CC 7 only scales, the two multiply: 0.8 with a channel volume
      // of 0.5 and full expression gives 0.4.
      if (Cc7DrivesVolume) {
        CombinedVolume = v;
        Volume = v * CombinedExpression;
      } else if (Cc7ScalesVolume) {
        Volume = v * CombinedVolume * CombinedExpression;
      } else {
        Volume = v;
      }
      CalcGainTargets();
      break;
    }
    case 1: {
      Pan = GetParamNormalized(1);
      if (Cc10DrivesPan) {
        CombinedPan = Pan;
        PanOffsetOn = false;
      } else if (Cc10OffsetsPan) {
        PanOffsetOn = true;
        const double p = CombinedPan;
        // The controller pushes the knob's position towards an edge by its distance from the
        // centre. With Pan 0.6, a controller at 0.75 gives 0.6 + 0.4 * 0.25 * 2 = 0.8, one at 0.25
        // gives 0.6 - 0.6 * 0.25 * 2 = 0.3, and 0.5 leaves 0.6.
        double a = p >= 0.5 ? Pan + (1 - Pan) * (p - 0.5) * 2 : Pan - Pan * (0.5 - p) * 2;
        AdjustedPan = a < 0 ? 0 : a > 1 ? 1 : a;
      } else {
        PanOffsetOn = false;
      }
      CalcGainTargets();
      break;
    }
    case 2:
      // A card that is always on refuses the mute, and its stored value is put back to 0 so that
      // the knob and a saved state agree.
      if (AlwaysOn) {
        Muted = false;
        ClearStoredParam(2);
      } else {
        Muted = GetParamNormalized(2) > 0;
      }
      UpdateActive();
      break;
    case 3: UpdateActive(); break;
    case 4: Bypass = GetCategory() == kCategoryEffect && GetParamInt(4) == 1; break;
    default: return;
  }
  if (!Suspended()) RefreshParamDisplay(index, false);
}

bool TDSPPLuginX::UpdateActive() {
  if (AlwaysOn) {
    ClearStoredParam(2);
    ClearStoredParam(3);
    Active = true;
  } else {
    // Mute wins over solo: a card with both set is inactive. Without mute, a card falls silent
    // only when another is soloed and it is not.
    Active = !(GetParamInt(2) == 1 || (GetParamInt(3) == 0 && SoloElsewhere));
  }
  return Active;
}

// Aims the gains at new targets without touching the current ones, so a change is heard as a ramp
// and not as a click.
void TDSPPLuginX::CalcGainTargets() {
  // Pan 0.5 gives 1 and 1, Pan 0.25 gives 1.5 left and 0.5 right.
  double l = 2 * (1 - Pan), r = 2 * Pan;
  if (PanOffsetOn) {
    l *= 2 * (1 - CombinedPan);
    r *= 2 * CombinedPan;
  }
  if (!PassThrough) {
    l *= BalanceLeft;
    r *= BalanceRight;
  }
  TargetL = l * Volume;
  TargetR = r * Volume;
  const int32_t n = BlockFrames();
  // The ramp spans three blocks, matching RampCount. From gain 0.4 to 1.0 with 48 frames, the step
  // is 0.6 / 144, about 0.0042 per frame. A block length of 0 gets a step of 0 instead of a
  // division by zero.
  IncL = n == 0 ? 0.0 : (TargetL - GainL) / (3.0 * n);
  IncR = n == 0 ? 0.0 : (TargetR - GainR) / (3.0 * n);
  RampCount = 3;
}

// The batch bracket holds back ParamBatchDone until the last parameter has been applied. With
// onlyBase just the base block is applied and ParamsApplied is not called.
void TDSPPLuginX::ApplyParams(bool onlyBase) {
  BeginParamBatch();
  const int32_t n = onlyBase ? std::min(kBaseParamCount, ParameterCount) : ParameterCount;
  for (int32_t i = 0; i < n; ++i) CtrlChanged(i);
  EndParamBatch();
  if (!onlyBase) ParamsApplied();
}

// Leaves out mute (2) and solo (3), so Muted and Active are not derived anew here.
void TDSPPLuginX::ApplyAllParameters() {
  BeginParamBatch();
  for (int32_t i = 0; i < ParameterCount; ++i)
    if (i != 2 && i != 3) CtrlChanged(i);
  EndParamBatch();
  ParamsApplied();
}

void TDSPPLuginX::EndParamBatch() {
  // Batches nest and only the outermost end runs ParamBatchDone; an end without a begin is
  // ignored.
  if (ParamBatchDepth > 0 && --ParamBatchDepth == 0) ParamBatchDone();
}

// An override of -1 means none. Otherwise it replaces the card's setting, up or down, within the
// parameter's maximum: an override of 32 with a maximum of 16 gives 16. A card set to one voice
// stays at one.
int32_t TDSPPLuginX::GetPolyphony() {
  if (gVoiceOverride == -1) return PolyphonyParam < 0 ? 1 : GetParamInt(PolyphonyParam);
  if (PolyphonyParam < 0) return gVoiceOverride;
  if (GetParamInt(PolyphonyParam) == 1) return 1;
  const int32_t max = IsParamIndex(PolyphonyParam) ? RoundToInt(Descriptor(PolyphonyParam).MaxValue) : gVoiceOverride;
  return std::min(gVoiceOverride, max);
}
bool TDSPPLuginX::LookupControllerParam(int32_t type, int32_t number, double value, int32_t& index,
                                        double& paramValue) const {
  // A direct lookup passes the value through unscaled; only the index is checked.
  if (type == kLookupDirect) {
    index = number;
    paramValue = value;
    return IsParamIndex(index);
  }
  int kind;
  double range;
  switch (type) {
    case kLookupCC: kind = ctrlkind::kCC; range = 127; break;
    case kLookupRPN: kind = ctrlkind::kRPN; range = 16383; break;
    case kLookupNRPN: kind = ctrlkind::kNRPN; range = 16383; break;
    default: return false;
  }
  // Only the controller's first target, position 0, is consulted, and it must be a parameter.
  const TParamCtrl* t = ControllerMap().GetMapping(kind, number, 0);
  if (!t || t->TargetKind != kTargetParameter || !IsParamIndex(t->TargetIndex)) return false;
  index = t->TargetIndex;
  const TParamDescriptor& d = Descriptor(index);
  // Spreads the controller's range over the parameter's and rounds to a whole step: CC value 64 on
  // a 0..10 parameter gives 10 * 64 / 127 = 5.04, hence 5.
  paramValue = RoundToInt(d.MinValue + (static_cast<double>(d.MaxValue) - d.MinValue) * value / range);
  return true;
}

bool TDSPPLuginX::GetParamDisplay(int32_t type, int32_t number, double value, std::string& text) const {
  int32_t index = 0;
  double v = 0;
  // A controller without a parameter behind it still gets a text, the bare number with two
  // decimals, so this method always answers true.
  if (!LookupControllerParam(type, number, value, index, v)) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    text = buf;
    return true;
  }
  const TParamDescriptor& d = Descriptor(index);
  if (d.Kind == 108) text = WaveformDisplay(std::isnan(v) ? 0 : RoundToInt(v));
  else FormatParamValue(d.Kind, text, v, d.MinValue, d.MaxValue);
  return true;
}

std::string TDSPPLuginX::WaveformDisplay(int32_t wave) const {
  std::string name = valuenames::WaveformName(0, wave);
  if (name.size() > 20) name.resize(20);
  return name;
}

// Sets param to its normalised maximum when the switch reads 0 or 1. The slot is written directly,
// so CtrlChanged does not run for it.
void TDSPPLuginX::SetProgramParamIfSwitch(int32_t program, int32_t a, int32_t param, int32_t switchParam) {
  if (a > 11 || param < 1 || switchParam < 1) return;
  const int32_t s = GetProgramParamInt(program, switchParam);
  if (s == 0 || s == 1) {
    if (float* v = ProgramValueSlot(program, param)) *v = 1.0f;
  }
}

void TDSPPLuginX::ControlValueChanged(int32_t index, int32_t flags, double value) {
  (void)flags;
  SetModified();
  if (index == kStdSolo) {
    // The rack's solo changes what every card plays: while blocks run, this
    // card's next block asks for it, so the click never holds their lock.
    if (BlocksRunning()) {
      // Only a flag is kept, so several clicks before the next block become one request.
      SoloAsked_.store(true, std::memory_order_release);
      return;
    }
    TAudioLockGuard lock;
    AskRackForSolo();
    return;
  }
  // A turn never waits for the block in progress: it is posted.
  PostParamChange(index, value);
  Notify(kNotifyParam, index);
}

bool TDSPPLuginX::ShowPostedValue(int32_t index, int32_t program, float value) {
  // Written atomically because another thread may be reading the slot. An index without a slot
  // still answers true: it is posted, and the setter ignores it later.
  if (float* slot = ProgramValueSlot(program, index))
    std::atomic_ref<float>(*slot).store(value, std::memory_order_relaxed);
  return true;
}

// A post for a program no longer current needs nothing more, as ShowPostedValue has already
// written the value into that program's row.
void TDSPPLuginX::ApplyPostedValue(int32_t index, int32_t program, float value) {
  // A program chosen since has its own values: the turn stays with the program it was made on.
  if (program != CurrentProgram && IsParamIndex(index) && !Descriptor(index).IsGlobal) return;
  SetParamNormalized(index, value);
}

// Puts the turn into a ring that a block empties. The mutex admits one writer at a time; the
// reader does not take it.
void TDSPPLuginX::PostParamChange(int32_t index, double value) {
  // A NaN is dropped here because std::clamp would let it through.
  if (std::isnan(value) || index < 0) return;
  value = std::clamp(value, 0.0, 1.0);
  std::unique_lock<std::mutex> writer(ParamPostWriters_);
  // Relaxed is enough: only writers move the tail, and this one holds their mutex.
  const uint32_t tail = ParamPostTail_.load(std::memory_order_relaxed);
  // What readers of the value (the window, a save, the rack's reports) see until the block sets it.
  const bool shown = ShowPostedValue(index, CurrentProgram, static_cast<float>(value));
  // The unsigned difference stays right when the counters wrap: tail 2 and head 4294967294 mean 4
  // waiting posts. The slot index stays continuous over the wrap only while the capacity divides
  // 2^32.
  bool full = tail - ParamPostHead_.load(std::memory_order_acquire) == kParamPostCapacity;
  // While blocks run the next one empties the posts: the window waits for it
  // rather than take the lock from the blocks (a caller holding it would wait in vain).
  while (shown && full && BlocksRunning() && !AudioLockHeldByThisThread()) {
    // The wait cannot last for ever: when blocks stop, BlocksRunning turns false and the loop
    // ends.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    full = tail - ParamPostHead_.load(std::memory_order_acquire) == kParamPostCapacity;
  }
  if (!shown || full) {
    // No block has run for all these turns (none is waiting on the lock), or
    // the value has nowhere to show until a block sets it.
    writer.unlock();
    TAudioLockGuard lock;
    // Older turns go first, or a later block would lay one of them over this newer value.
    ApplyPostedParams();
    SetParamNormalized(index, value);
    return;
  }
  ParamPosts_[tail % kParamPostCapacity] = {index, CurrentProgram, static_cast<float>(value)};
  // The release publishes the record written just above; a reader that sees the new tail also sees
  // the whole record.
  ParamPostTail_.store(tail + 1, std::memory_order_release);
}

namespace {
// Every card's block stamps it: the coarse clock (a few milliseconds fine,
// against the 100 ms asked) is read without the fine one's timer query,
// which costs a light song's export about 1 % of its time.
int64_t SteadyNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}
}  // namespace

bool TDSPPLuginX::BlocksRunning() const {
  // A judgement from the last stamp: it stays true for kBlocksRunningNs after the final block, so
  // a post made in that time may wait for a later call to apply it.
  return SteadyNs() - LastBlockNs_.load(std::memory_order_relaxed) < kBlocksRunningNs;
}

// Unlike PostParamChange this sets the value at once when no blocks run, so it is in force on
// return.
void TDSPPLuginX::SetParamFromWindow(int32_t index, double value) {
  if (BlocksRunning()) {
    PostParamChange(index, value);
    return;
  }
  TAudioLockGuard lock;
  // Turns posted before come first, as a block would apply them.
  ApplyPostedParams();
  SetParamNormalized(index, value);
}

void TDSPPLuginX::NoteBlockBegun() { LastBlockNs_.store(SteadyNs(), std::memory_order_relaxed); }

void TDSPPLuginX::AskRackForSolo() {
  // Without a rack, or while the rack is busy, the request is dropped and not kept for later.
  if (RackLink && !RackLink->Busy()) RackLink->Solo(RackId);
}

bool TDSPPLuginX::PostsPending() const {
  // A look that consumes nothing; the head never passes the tail, so any difference means waiting
  // posts.
  return ParamPostHead_.load(std::memory_order_relaxed) != ParamPostTail_.load(std::memory_order_acquire) ||
         SoloAsked_.load(std::memory_order_acquire);
}

// The caller holds the audio lock, which keeps the ring to one reader at a time.
void TDSPPLuginX::ApplyPostedParams() {
  // Reading and clearing in one step keeps a click that arrives just afterwards for the next call.
  if (SoloAsked_.exchange(false, std::memory_order_acq_rel)) AskRackForSolo();
  uint32_t head = ParamPostHead_.load(std::memory_order_relaxed);
  // The tail is read once, so posts added during the loop wait for the next call and the loop is
  // bounded.
  const uint32_t tail = ParamPostTail_.load(std::memory_order_acquire);
  for (; head != tail; ++head) {
    const TParamPost& p = ParamPosts_[head % kParamPostCapacity];
    ApplyPostedValue(p.Index, p.Program, p.Value);
  }
  // Moved only after the loop, so writers cannot reuse a slot that is still being read.
  ParamPostHead_.store(head, std::memory_order_release);
}

// ---- controller map ------------------------------------------------------------------------

void TDSPPLuginX::InitControllerMap(TParamCtrlMap& map) {
  TDSPBasePlugin::InitControllerMap(map);
  map.AddMapping(ctrlkind::kCC, kTargetInternal, 7, 7);
  map.AddMapping(ctrlkind::kCC, kTargetInternal, 10, 10);
  // Sources other than plain controllers get internal targets from 128 up, clear of the controller
  // numbers 0..127.
  map.AddMapping(ctrlkind::kChannelPressure, kTargetInternal, 128, 0);
  map.AddMapping(ctrlkind::kKeyPressure, kTargetInternal, 129, 0);
  map.AddMapping(ctrlkind::kPitchWheel, kTargetInternal, 130, 0);
  // RPN 0, 1 and 2 are MIDI's pitch bend range, fine tuning and coarse tuning.
  map.AddMapping(ctrlkind::kRPN, kTargetInternal, 131, 0);
  map.AddMapping(ctrlkind::kRPN, kTargetInternal, 132, 1);
  map.AddMapping(ctrlkind::kRPN, kTargetInternal, 133, 2);
  map.AddMapping(ctrlkind::kCC, kTargetAlias, 118, 118);
  map.GetMappings(ctrlkind::kCC, 118)->Label = "Plugin Program";
  map.AddMapping(ctrlkind::kCC, kTargetAlias, 119, 119);
  map.GetMappings(ctrlkind::kCC, 119)->Label = "Reset All LFO";
  for (int c = 0; c < 128; ++c) {
    // 7 and 10 were added above; 96 to 101 are MIDI's data increment, decrement and RPN/NRPN
    // selectors, which serve to address other parameters.
    if (c == 7 || c == 10 || (c >= 96 && c <= 101)) continue;
    if (!ControllerName(c).empty()) map.AddMapping(ctrlkind::kCC, kTargetInternal, c, c);
  }
}

// Brings what the card derives from its map up to date: how CC 7 and CC 10 act, and the controller
// numbers shown for each parameter.
void TDSPPLuginX::ControllerMapChanged() {
  const TParamCtrlMap& map = ControllerMap();
  auto hasParamEntry = [&](int32_t cc) {
    const TCCMapping* slot = map.GetMappings(ctrlkind::kCC, cc);
    if (!slot) return false;
    for (const auto& t : slot->Targets)
      if (t.TargetKind == kTargetParameter) return true;
    return false;
  };
  // A controller mapped to a parameter already moves the stored value, so it must not also scale
  // or offset the result. With DetectRouting off, the flags stay as they were set.
  if (DetectRouting) {
    if (hasParamEntry(7)) {
      Cc7DrivesVolume = true;
      Cc7ScalesVolume = false;
      PassThrough = false;
    } else {
      Cc7DrivesVolume = false;
      Cc7ScalesVolume = !PassThroughOption;
      PassThrough = PassThroughOption;
    }
    if (hasParamEntry(10)) {
      Cc10DrivesPan = true;
      Cc10OffsetsPan = false;
      PassThrough = false;
    } else {
      Cc10DrivesPan = false;
      Cc10OffsetsPan = !PassThroughOption;
      PassThrough = PassThroughOption;
    }
  }
  // Cleared first, so that the numbers of removed mappings disappear from the display.
  for (auto& x : GlobalValues) x.Cc = x.Rpn = x.Nrpn = -1;
  for (int kind : {ctrlkind::kCC, ctrlkind::kRPN, ctrlkind::kNRPN})
    for (const auto& a : map.ActiveList(kind)) {
      const TParamCtrl* t = map.GetMapping(kind, a.Number, a.Position);
      // Only marked parameter targets are shown; if several of one kind mark the same parameter,
      // the last one visited wins.
      if (!t || t->TargetKind != kTargetParameter || !t->DisplayMark) continue;
      if (t->TargetIndex < 0 || t->TargetIndex >= static_cast<int32_t>(GlobalValues.size())) continue;
      auto& x = GlobalValues[static_cast<size_t>(t->TargetIndex)];
      const auto n = static_cast<int16_t>(a.Number);
      (kind == ctrlkind::kCC ? x.Cc : kind == ctrlkind::kRPN ? x.Rpn : x.Nrpn) = n;
    }
}

// Adds the default mapping for a number that has none. Null means either that the number already
// has a target or that there is no default for it.
TParamCtrl* TDSPPLuginX::FindControllerMapping(int kind, int32_t number) {
  TAudioLockGuard lock;
  TParamCtrlMap& map = ControllerMap();
  if (const TCCMapping* slot = map.GetMappings(kind, number); slot && !slot->Targets.empty()) return nullptr;
  TParamCtrl* t = nullptr;
  if (kind == ctrlkind::kRPN) {
    // The inverse of the numbering in BuildDefaultControllerMap: RPN 0 is parameter 6.
    t = map.AddMapping(kind, kTargetParameter, number + 6, number);
  } else if (kind == ctrlkind::kNRPN) {
    // Counts down through the wires of all inputs in order. With ports of 2 and 3 wires, NRPN 3
    // lands on port 1, wire 1.
    int32_t n = number;
    for (size_t p = 0; p < AudioInputs.size() && !t; ++p)
      for (int32_t w = 0; w < AudioInputs[p]->WireCount && !t; ++w, --n)
        if (n == 0) t = map.AddMappingEx(kind, kTargetInput, static_cast<int32_t>(p), w, number);
  } else if (kind == ctrlkind::kCC) {
    // These assignments must match BuildDefaultControllerMap; 111 to 115 reach parameters 5 to 9.
    if (number == 7 || number == 10) t = map.AddMapping(kind, kTargetInternal, number, number);
    else if (number == 18) t = map.AddMapping(kind, kTargetParameter, 2, number);
    else if (number == 19) t = map.AddMapping(kind, kTargetParameter, 3, number);
    else if (number == 110) t = map.AddMapping(kind, kTargetParameter, 4, number);
    else if (number >= 111 && number <= 115) t = map.AddMapping(kind, kTargetParameter, number - 106, number);
  }
  if (t) t->DisplayMark = 1;
  return t;
}

// The map is built aside and swapped in at the end, so blocks are not held up while it is filled.
void TDSPPLuginX::BuildDefaultControllerMap() {
  auto map = std::make_unique<TParamCtrlMap>(nullptr);
  map->BeginUpdate();
  auto mark = [](TParamCtrl* t) {
    if (t) t->DisplayMark = 1;
  };
  for (int32_t i = kBaseParamCount; i < ParameterCount; ++i) mark(map->AddMapping(ctrlkind::kRPN, kTargetParameter, i, i - 6));
  mark(map->AddMapping(ctrlkind::kCC, kTargetInternal, 7, 7));
  mark(map->AddMapping(ctrlkind::kCC, kTargetInternal, 10, 10));
  mark(map->AddMapping(ctrlkind::kCC, kTargetParameter, 2, 18));
  mark(map->AddMapping(ctrlkind::kCC, kTargetParameter, 3, 19));
  mark(map->AddMapping(ctrlkind::kCC, kTargetParameter, 4, 110));
  mark(map->AddMapping(ctrlkind::kPitchWheel, kTargetInternal, 130, 0));
  mark(map->AddMapping(ctrlkind::kKeyPressure, kTargetInternal, 129, 0));
  mark(map->AddMapping(ctrlkind::kChannelPressure, kTargetInternal, 128, 0));
  for (int32_t c = 111; c <= 115; ++c) mark(map->AddMapping(ctrlkind::kCC, kTargetParameter, c - 106, c));
  // One running number across all ports, the same order that FindControllerMapping counts down.
  int32_t n = 0;
  for (size_t p = 0; p < AudioInputs.size(); ++p)
    for (int32_t w = 0; w < AudioInputs[p]->WireCount; ++w)
      mark(map->AddMappingEx(ctrlkind::kNRPN, kTargetInput, static_cast<int32_t>(p), w, n++));
  map->EndUpdate();
  InstallControllerMap(std::move(map));
}

// Edits the map in force, hence the lock throughout. All targets of CC 7 and 10 are removed,
// parameter ones included, before the internal ones return.
void TDSPPLuginX::ResetVolumePanMaps() {
  {
    TAudioLockGuard lock;
    TParamCtrlMap& map = ControllerMap();
    map.BeginUpdate();
    map.ClearMappings(ctrlkind::kCC, 7);
    map.ClearMappings(ctrlkind::kCC, 10);
    map.AddMapping(ctrlkind::kCC, kTargetInternal, 7, 7);
    map.AddMapping(ctrlkind::kCC, kTargetInternal, 10, 10);
    map.EndUpdate();
  }
}

// Gives for example "Input 0:1", followed by ".." and the connected card's name when that wire has
// one. Indices outside the inputs still give the plain text.
std::string TDSPPLuginX::GetInputName(int32_t port, int32_t wire) const {
  std::string text = "Input " + std::to_string(port) + ":" + std::to_string(wire);
  if (port >= 0 && port < static_cast<int32_t>(AudioInputs.size())) {
    const auto& p = *AudioInputs[static_cast<size_t>(port)];
    if (wire >= 0 && wire < p.WireCount)
      if (const TDSPPLuginX* remote = p.Wires[static_cast<size_t>(wire)]->Remote())
        text += ".." + remote->GetDisplayName();
  }
  return text;
}
