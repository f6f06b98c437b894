#pragma once
// TSCSamplerBase: the common base of the instrument cards whose voices play
// sampler banks through one sampler object each. It keeps where the sounds
// come from (the project's banks, or one bank file the card loads for itself
// into the program-wide engine), the bank/program selection and its hand-off
// to every voice's sampler object, the voice record (TVoiceParams) all the
// card's samplers read, the controller handling that fills part of it, bank
// and preset texts, the own-bank menu commands and the card's two blocks:
// "smpB" after the plug-in chunk and "JrVx" (own bank file) after a program.
//
// Threads: built, loaded and destroyed on the GUI thread. A bank file is
// opened and parsed with the audio lock free; only stopping the voices and
// the swap of the bank number happen under it. The preparation of the
// samplers for new banks is built with it free and swapped in under it. ProcessMidiEvent,
// ControllerChanged and ApplyProgram run on the audio thread under the audio
// lock and allocate nothing. LoadProgram (any thread) only records the file
// name; the file work is posted to the GUI thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cards/voices/SynthCardXSPSynth.h"
#include "engine/AudioLock.h"
#include "plugin/CardEditorLayout.h"
#include "song/MidiHelpers.h"

class TBanksChangedWork;
class TDSPSamplerControl;
class TSamplerEngine;

constexpr int32_t kHostMessageZoneValue = 2045;
constexpr int32_t kHostMessageRefreshPanel = 2034;
// A host's naming questions; the answer goes into `object`.
constexpr int32_t kHostMessageBankName = 2066;      // x: bank
constexpr int32_t kHostMessageProgramName = 2067;   // x: bank, y: program (z: channel)
constexpr int32_t kHostMessageBankNames = 2068;     // every bank's name
constexpr int32_t kHostMessageProgramNames = 2069;  // x: bank
constexpr int32_t kPostLoadOwnBank = 122210;
constexpr int32_t kPostPrepareSamplers = 122211;
// Display kinds the base names.
constexpr int32_t kKindSamplerBank = 42;
constexpr int32_t kKindSamplerProgram = 43;
constexpr int32_t kKindSamplerSample = 58;

// One command of the card's popup menu (placement data; the GUI builds the menu).
struct TSamplerMenuItem {
  std::string Caption;
  int32_t Command = 0;  // kMenu* below; 0 a plain text line
  bool Enabled = true;
  std::vector<std::string> SubItems;  // "Re-Open": the recent bank files
};
enum : int32_t { kMenuLoadBank = 1, kMenuReopen, kMenuClearBank, kMenuShowBank, kMenuLoadWarning };

class TSCSamplerBase : public TSynthCardXSPSynth, public TEffectEditorSource {
 public:
  TSCSamplerBase();
  ~TSCSamplerBase() override;
  const char* ClassName() const override { return "TSCSamplerBase"; }

  // ---- life and engine ----
  void Initialize() override;
  void SetRateContext(TDSPRateContext* given) override;
  // The project engine the rack gives the card (own bank mode uses the program-wide one).
  virtual void SetCardEngine(TSamplerEngine* engine);
  TSamplerEngine* CardEngine = nullptr;

  // ---- program selection ----
  virtual void RefreshBank();
  virtual void PassToSamplers(float fraction);
  virtual void SetZoneValue(int32_t bank, int32_t program, int32_t value);
  virtual void ReadProgramParams() {}
  virtual void AfterBankRefresh() {}
  virtual void ApplyProgram();
  virtual void ProgramApplied() {}
  // The sampler object of voice i of the pool; null when it has none.
  virtual TDSPSamplerControl* VoiceSampler(int32_t i) {
    (void)i;
    return nullptr;
  }
  // The own bank number handed to the samplers: OwnBankId in own bank mode, else -1.
  int32_t SamplerBankId() const { return OwnBankMode ? OwnBankId : -1; }

  // ---- overrides ----
  void ProcessMidiEvent(const TSynthCardEventData& event) override;
  bool AcceptsProgramChange() const override { return OwnBankMode || !ProgramChangeToPresets; }
  void ControllerChanged(int channel, int index) override;
  void ResetControllers(int channel) override;
  std::string ParamValueText(int32_t index, double value) const override;
  int32_t HostMessage(int32_t message, void* object, double x, double y, double z) override;
  int64_t SavePluginChunk(TStream& stream) override;
  int64_t LoadPluginChunk(TStream& stream) override;
  // The "JrVx" block follows a whole card's programs in own bank mode.
  int64_t WriteProgramExtra(int32_t program, TStream& stream, bool programOnly) override;
  std::unique_ptr<TProgramExtra> ReadProgramExtra(TStream& stream, bool programOnly) override;
  void ApplyProgramExtra(int32_t program, TProgramExtra& extra) override;
  // The block alone: writes it (answers its bytes) and reads it at the stream
  // position into name (answers the bytes read, 0 with the stream put back
  // when the next bytes are no block). A name length that is negative or
  // longer than the stream holds is refused: EStreamError, the stream put back.
  int64_t SaveOwnBankBlock(TStream& stream) const;
  int64_t LoadOwnBankBlock(TStream& stream, std::string& name) const;
  // Takes a read file name as the own bank file and posts its load to the GUI thread.
  void UseOwnBankFile(const std::string& name);

  // ---- editor ----
  // The title, then the card's own pages (ArrangeEditor) when it has an editor.
  TEffectEditorLayout BuildEditorLayout() override;

  // ---- texts ----
  std::string BankText(int32_t bank) const;
  std::string PresetText(int32_t bank, int32_t program, bool percussion) const;
  std::string SampleText(int32_t index) const;
  static std::string FilterTypeText(int32_t value);

  // ---- own bank (GUI thread) ----
  // Loads (or shares) the bank file in the program-wide engine: the file is
  // read with the audio lock free, the voices stop and the bank number is
  // swapped under it, the old bank released after. False and a message when
  // the file cannot be opened (the card then has no own bank).
  bool LoadBankFile(const std::string& name);
  // The name itself, or where the bank folders and search paths hold it; empty when not found.
  std::string LocateBankFile(const std::string& name);
  void ClearBank();
  // The own-bank items; the plug-in menu builders stay visible beside them.
  std::vector<TSamplerMenuItem> BuildPopupMenu() const;
  // The card's menu ("Menu..." of its editor): the own-bank items first, then the instrument base's.
  void BuildPopupMenu(TMenuModel& menu, uint8_t flag) override;
  // Runs a menu command (sub: the chosen "Re-Open" item).
  void RunMenuCommand(int32_t command, int32_t sub = -1);

  // ---- fields ----
  TVoiceParams VoiceParams{};
  std::string BankFileName;
  uint8_t VoiceKind = 2;
  int32_t OwnBankId = 0;
  // The card holds a use count on OwnBankId. Without a factory bank the first
  // bank loaded into the program-wide engine gets number 0, so the number
  // alone cannot tell.
  bool OwnBankLoaded = false;
  int32_t CurrentBank = 0;
  int32_t CurrentProgramNumber = 0;
  int32_t Reserved1 = -1, Reserved2 = -1;
  bool ControllersByDescendant = false;
  bool Percussion = false;
  uint8_t DescendantFlag1 = 0, DescendantFlag2 = 1;
  bool ProgramChangePending = false;
  bool NamesFromOwnBank = false;
  bool OwnBankMode = false;
  uint8_t VoiceFlag1 = 0, VoiceFlag2 = 1;
  bool ProgramChangeToPresets = false;
  TSamplerEngine* Engine = nullptr;

 protected:
  // The descendant's pages under the title.
  virtual void ArrangeEditor(TEffectEditorLayout& layout) { (void)layout; }
  // The engine whose banks name bank and presets: the program-wide one in own
  // bank mode, else the card's.
  TSamplerEngine* NamingEngine() const;
  TPostHandler GuiHandler();
  // Every voice's sampler players.
  virtual std::vector<TDSPSamplerControl*> Samplers();
  // The banks are changing: every voice's sampler lets go of what it
  // selected in them (under the audio lock; the voices are stopped). Its
  // lists and zones stay as they are until PrepareSamplersForNewBanks.
  void ForgetBanksInSamplers();
  // After ForgetBanksInSamplers, with the lock held or free: the samplers
  // are prepared for the engine's banks with the lock free, at once when it
  // is free, else once the bank routine that holds it has changed the banks
  // and left it (TBanksChangedWork), or from a post if none does.
  void PrepareSamplersForNewBanks();
  void PostPrepareSamplers() { PostToGui(GuiHandler(), kPostPrepareSamplers, nullptr, 0, 0); }
  // Sizes every voice's sampler for the engine's banks with the audio lock
  // free: the players' new lists and zones are built aside, the lock is held
  // only to swap them in, and what they replaced is freed after it (GUI
  // thread, the lock not held).
  void PrepareSamplersAside();
  void OnGuiPost(const TPostBackRecord* record);
  // A preparation for new banks is still to come.
  bool SamplersDue_ = false;
  std::unique_ptr<TBanksChangedWork> BanksWork_;
};
