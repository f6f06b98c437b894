/*
 * Runs one effect card outside the rack, either a registered built-in effect or a plug-in file.
 * Load makes the card, prepares it and restores its remembered program while the previous card
 * stays in place, then swaps it in under the audio lock. Preview delays playback by one card block
 * so that it can take any number of frames, while Process works in place on a whole selection. The
 * rate context, the preview buffers and the card belong together and are exchanged under the lock,
 * because the card is given a pointer to Context_.
 */
#include "rack/WaveEffectHost.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "base/FileSearch.h"
#include "base/FileUtils.h"
#include "base/GlobalSettings.h"
#include "base/SafeFileWrite.h"
#include "base/Streams.h"
#include "base/UiServices.h"
#include "cards/hosts/VstHostCard.h"
#include "cards/registry/CardRegistry.h"
#include "engine/AudioLock.h"
#include "engine/AudioLockIfAny.h"
#include "plugin/DSPPluginX.h"
#include "plugin/PluginScan.h"
#include "plugin/HostMessages.h"

namespace fs = std::filesystem;

namespace {

// Both separators count on every platform: "fx/Echo.dll" and "fx\Echo.dll" give "Echo.dll". Text
// without a separator comes back whole.
std::string FileNameOf(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

constexpr int32_t kHostedOverloadLimit = 125;

}  // namespace

TWaveEffectHost::TWaveEffectHost() {
  UpdateRateContext(Context_, Rate_, Rate_ / 1000);
  // Two floats per frame, the channels interleaved. At 44100 the context is asked for 44 frames a
  // block, which makes 88 floats.
  const size_t n = 2 * static_cast<size_t>(Context_.BlockSize);
  PreviewIn_.assign(n, 0.0f);
  PreviewOut_.assign(n, 0.0f);
  Block_.assign(n, 0.0f);
}

TWaveEffectHost::~TWaveEffectHost() { FreeCard(); }

void TWaveEffectHost::FreeCard() {
  std::unique_ptr<TDSPPLuginX> old;
  {
    TAudioLockIfAny lock;
    old.swap(Card_);
  }
  PresetFile_.clear();
  Title_.clear();
  BuiltIn_ = false;
  // A plug-in's library is closed here, outside the lock.
  old.reset();
}

std::unique_ptr<TDSPPLuginX> TWaveEffectHost::MakeCard(const std::string& name, bool& builtIn) {
  // The built-in effect units, by unit name or module id in any case.
  if (const TCardEntry* e = FindRegisteredCard(FileNameOf(name))) {
    // A registered card of another kind, or one without a maker, falls through and is tried as a
    // file path.
    if (e->Identity && e->Identity->Kind == TCardKind::Effect && e->Make) {
      builtIn = true;
      return e->Make(&Context_);
    }
  }
  std::error_code ec;
  // The error_code form does not throw, so a path that cannot be examined ends in the same message
  // as a file that is not there.
  if (!fs::is_regular_file(name, ec)) {
    ShowErrorMessage("The effect \"" + name + "\" was not found: it is neither a built-in effect nor a plug-in file.");
    return nullptr;
  }
  const TPluginFileKind kind = ClassifyPluginFile(name);
  // Card libraries and designs are not hosted here and are passed over silently.
  if (!kind.Recognised || kind.Kind != 1) return nullptr;
  if (kind.IsSynth) {
    ShowInfoMessage("That plugin is a synth or instrument. Please load an effect plugin.");
    return nullptr;
  }
  builtIn = false;
  return CreateVstHostCard(name.substr(0, 255));
}

// Works on a card nobody else can reach yet, so it takes no lock. The notification, the rate
// context and the rack id are set before Initialize, so the card has them from its first real work
// on.
void TWaveEffectHost::Prepare(TDSPPLuginX& card, const std::string& name) {
  card.HostNotification = THostNotify{&TWaveEffectHost::CardEventThunk, this};
  card.ModuleFileName = name;
  card.RackId = 1;
  card.SetRateContext(&Context_);
  card.OverloadLimit = kHostedOverloadLimit;
  card.HostMessage(kHostIdle, nullptr, 0, 0, 0);
  if (!card.Initialised()) card.Initialize();
  std::error_code ec;
  if (const std::string bank = card.GetFactoryBankFile(); !bank.empty() && fs::is_regular_file(bank, ec))
    card.LoadBankFile(bank, false);
  // The parameters are applied while the card is suspended. The catch resumes it before passing
  // the exception on, so the two calls stay paired.
  card.Suspend(true);
  try {
    card.ApplyParams(false);
  } catch (...) {
    card.Resume(true);
    throw;
  }
  card.Resume(true);
  card.RackLink = nullptr;
}

// The program number is set first and the preset file loaded after it, so the file has the last
// word. Each half has its own option, and both count as on when the setting is absent.
void TWaveEffectHost::LoadRememberedProgram(TDSPPLuginX& card, const std::string& title,
                                            const std::string& preset) const {
  const std::string folder = EffectPresetFolder();
  if (folder.empty()) return;
  if (ReadGlobalBool(kFxOptionsSection, kFxRememberProgramKey, true)) {
    const int program = ReadIniFileInt(folder + "idx.ini", "files", title, 0);
    // A number from a damaged or foreign idx.ini is not the card's: ignored.
    if (program >= 0 && program < card.ProgramCount) card.SetProgram(program);
  }
  std::error_code ec;
  if (ReadGlobalBool(kFxOptionsSection, kFxRememberPresetKey, true) && !preset.empty() &&
      fs::is_regular_file(preset, ec))
    card.LoadProgramFileFrom(preset);  // a bad file is reported and nothing of it applied
}

bool TWaveEffectHost::Load(const std::string& name) {
  bool builtIn = false;
  std::unique_ptr<TDSPPLuginX> card = MakeCard(name, builtIn);
  if (!card) return false;
  // A built-in effect keeps one preset file however its name was spelt.
  const TCardEntry* entry = builtIn ? FindRegisteredCard(FileNameOf(name)) : nullptr;
  std::string title = ExtractFileTitle(entry ? entry->ModuleId : name);
  const std::string folder = EffectPresetFolder();
  std::string preset;
  if (!folder.empty()) {
    ForceFolderPath(folder);
    preset = folder + title + ".fxp";
  }
  // A throw here leaves the running card, its title and its preset file untouched, since no member
  // has changed yet.
  try {
    Prepare(*card, name);
    LoadRememberedProgram(*card, title, preset);
  } catch (const std::exception& e) {
    ShowErrorMessage("The effect \"" + FileNameOf(name) + "\" could not be started: " + e.what());
    return false;
  }
  {
    TAudioLockIfAny lock;
    card.swap(Card_);
    PresetFile_.swap(preset);
    Title_.swap(title);
    BuiltIn_ = builtIn;
    // The new card starts with one silent block instead of the last output of the previous card.
    // PreviewIn_ needs no clearing, as it is filled completely before it is processed.
    PreviewPos_ = 0;
    std::fill(PreviewOut_.begin(), PreviewOut_.end(), 0.0f);
  }
  // The previous card, freed outside the lock.
  card.reset();
  return true;
}

bool TWaveEffectHost::HasEditor() const {
  if (!Card_) return false;
  if (auto* vst = dynamic_cast<TInstrVSTMaster1*>(Card_.get())) return vst->PluginHasEditor;
  // ModuleFileName is the name Load was given, so this finds the same registry entry as MakeCard
  // did.
  const TCardEntry* e = FindRegisteredCard(FileNameOf(Card_->ModuleFileName));
  return e && e->Identity && e->Identity->EditorWidth > 0;
}

void TWaveEffectHost::ShowEditor() {
  if (!Card_) return;
  if (auto* vst = dynamic_cast<TInstrVSTMaster1*>(Card_.get())) {
    vst->ShowEditor();
    return;
  }
  // A built-in effect shows its drawn editor, the one the rack's "Panel" opens.
  Card_->ShowEditor();
}

std::string TWaveEffectHost::CardName() const { return Card_ ? Card_->GetDisplayName() : std::string(); }

void TWaveEffectHost::SetSampleRate(double rate) {
  const int32_t r = static_cast<int32_t>(rate);
  // The rate is cut to whole hertz, so 44100.7 changes nothing at 44100. Below 1000 the division
  // for the block size would give 0 frames.
  if (r == Rate_ || r < 1000) return;
  TDSPRateContext context{};
  UpdateRateContext(context, r, r / 1000);
  const size_t n = 2 * static_cast<size_t>(context.BlockSize);
  std::vector<float> in(n, 0.0f), out(n, 0.0f), block(n, 0.0f);
  // Declared after the buffers, the lock is released before they are destroyed, so the old memory
  // is freed outside it.
  TAudioLockIfAny lock;
  Rate_ = r;
  Context_ = context;
  PreviewIn_.swap(in);
  PreviewOut_.swap(out);
  Block_.swap(block);
  PreviewPos_ = 0;
  if (Card_) Card_->SetRateContext(&Context_);
}

// Each frame swaps places with the one stored a block earlier: the caller gets finished output and
// leaves its input behind. With a block of 44 frames the sound comes out 44 frames late, however
// the caller cuts its calls.
void TWaveEffectHost::Preview(float* stereo, int32_t frames) {
  if (!Card_ || !stereo) return;
  const int32_t b = Context_.BlockSize;
  for (int32_t i = 0; i < frames; ++i) {
    const size_t k = 2 * static_cast<size_t>(PreviewPos_);
    for (size_t c = 0; c < 2; ++c) {
      const float x = stereo[2 * static_cast<size_t>(i) + c];
      stereo[2 * static_cast<size_t>(i) + c] = PreviewOut_[k + c];
      PreviewIn_[k + c] = x;
    }
    // The card has processed the full block in place, so swapping turns it into the next output.
    // The buffer that has just been played out becomes the next input.
    if (++PreviewPos_ == b) {
      Card_->ProcessBuffer(PreviewIn_.data());
      PreviewIn_.swap(PreviewOut_);
      PreviewPos_ = 0;
    }
  }
}

// No delay here, unlike Preview. With a block of 44, 100 frames run as 44, 44 and 12; the last 12
// go through Block_ with 32 silent frames behind them, and 12 are copied back.
void TWaveEffectHost::Process(float* stereo, int32_t frames) {
  if (!Card_ || !stereo) return;
  const int32_t b = Context_.BlockSize;
  for (int32_t done = 0; done < frames; done += b) {
    const int32_t n = std::min(b, frames - done);
    float* at = stereo + 2 * static_cast<size_t>(done);
    if (n == b) {
      Card_->ProcessBuffer(at);
    } else {
      std::fill(Block_.begin(), Block_.end(), 0.0f);
      std::copy(at, at + 2 * n, Block_.begin());
      Card_->ProcessBuffer(Block_.data());
      std::copy(Block_.begin(), Block_.begin() + 2 * n, at);
    }
  }
}

// The caller must already hold the audio lock. No buffer is processed between the begin and end
// calls.
void TWaveEffectHost::IdleTick() {
  ZARVO_ASSERT_AUDIO_LOCK_HELD();
  if (!Card_) return;
  Card_->BeginProcess();
  Card_->EndProcess();
  Card_->Idle();
}

// Does nothing without a presets folder, because Load then left the preset path empty. The options
// are read before the lock and the files written after it, so no disk work holds up the audio
// thread.
void TWaveEffectHost::SaveRememberedProgram() {
  if (!Card_ || PresetFile_.empty()) return;
  const bool program = ReadGlobalBool(kFxOptionsSection, kFxRememberProgramKey, true);
  const bool preset = ReadGlobalBool(kFxOptionsSection, kFxRememberPresetKey, true);
  int32_t number = 0;
  TMemoryStream bytes;
  {
    TAudioLockIfAny lock;
    number = Card_->GetCurrentProgram();
    if (preset) Card_->SaveProgramFile(bytes);
  }
  const std::string folder = EffectPresetFolder();
  if (program && !folder.empty()) WriteIniFileInt(folder + "idx.ini", "files", Title_, static_cast<int16_t>(number));
  if (preset) {
    std::string error;
    const std::vector<uint8_t>& data = bytes.Bytes();
    if (!TryWriteFileSafely(PresetFile_, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()),
                            &error))
      ShowErrorMessage("The effect's settings could not be saved: " + error);
  }
}

// A static function because the card stores a plain function pointer; data is the host that
// Prepare passed in. An event raised during preparation arrives while Card_ still holds the
// previous card or none.
void TWaveEffectHost::CardEventThunk(void* data, TDSPPLuginX*, int32_t, int32_t, double, double, double) {
  auto* host = static_cast<TWaveEffectHost*>(data);
  if (host && host->OnCardEvent) host->OnCardEvent(*host);
}

void InstallWaveEffectHosts() {
  SetWaveEffectHostMaker([] { return std::make_unique<TWaveEffectHost>(); });
}
