#pragma once
// TSynthcardFX: the base of every single effect card of the rack. It makes the
// card an effect (category 2: Bypass shown and honoured), keeps the three mix
// values the cards share (wet, dry, feedback in most cards), the card setting
// "Timeout" with the active time-out limit the framework's silence counter is
// compared with, the hook for values that follow the tempo, and the editor
// layout record the Qt editor draws.
//
// Threads: made, initialised and destroyed on the GUI thread. Process and the
// tempo hook run on the audio thread under the rack's audio lock. Work that
// must allocate (line buffers, filter rebuilds) is never done there: a request
// raised on the audio thread is posted to the GUI thread (RequestRebuild),
// which runs RebuildOffThread; the result is taken over at a block start.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "base/RealTime.h"
#include "cards/base/CardIdentity.h"
#include "engine/AudioLock.h"
#include "plugin/CardEditorLayout.h"
#include "plugin/CardEditorPages.h"
#include "plugin/ParamKind.h"
#include "plugin/ParamRow.h"
#include "plugin/DSPPluginX.h"
#include "plugin/HostMessages.h"

constexpr int32_t kEffectTimeout = 8192;

// A card setting shown in the card-properties dialog.
struct TCardSetting {
  std::string Name;
  std::string Description;
  int32_t Kind = 2;  // 2: integer
  int32_t Value = 0;
};

// The cards' own parameters are TParamRow tables, e.g.
//   {.Index = kFeedback, .Name = "Feedback", .Description = "Feedback amount",
//    .Kind = TParamKind::Bipolar, .Unit = TParamUnit::Steps, .Min = -127, .Max = 127, .Default = 64,
//    .Control = 1, .Panel = m, .X = 8, .Y = 36, .Caption = "Fbk"}

// The level rows most cards share: "Wet Out" and "Dry Out" in hundredths
// (0..200; bipolar: -200..200) with their knobs "Wet" and "Dry" at x, y on a panel.
TParamRow WetOutRow(int32_t index, int32_t panel, int32_t x, int32_t y, int32_t def, bool bipolar = false);
TParamRow DryOutRow(int32_t index, int32_t panel, int32_t x, int32_t y, int32_t def, bool bipolar = false);

// The modulator rows of the chorus and flanger cards: a waveform list
// (0..127) and a rate in notes (-128..60), their controls at x, y on a panel.
TParamRow LfoWaveRow(int32_t index, const char* name, const char* description, int32_t panel, int32_t x, int32_t y,
                     int32_t def = 6, const char* caption = "Wave");
TParamRow LfoFreqRow(int32_t index, const char* name, const char* description, int32_t panel, int32_t x, int32_t y,
                     int32_t def = -14, const char* caption = "Frq");
// The modulation depth of the delay-line modulators (1..256, knob "Amp" on the
// LFO panel): the modulated position is amplified by amount * 2.
TParamRow LfoAmountRow(int32_t index, int32_t panel);

// The filter panel of the delay, reverb and filter cards: power switch and
// type list on the left, cutoff, Q and bandwidth knobs beside them. An index
// of -1 leaves that control out; without a switch the type list moves up.
struct TFilterPanelRows {
  int32_t Panel = 0;
  int32_t Power = -1, Type = -1, Cutoff = -1, Q = -1, Bandwidth = -1;
  const char* PowerName = "Filter";
  const char* PowerDescription = "";
  int32_t PowerDefault = 0;
  bool PowerRandomisable = false;
  bool Randomisable = false;  // type, cutoff, Q and bandwidth
  const char* TypeDescription = "Filter type";
  int32_t TypeMax = 50;
  TParamKind CutoffKind = TParamKind::CutoffKhz;
  int32_t CutoffDefault = 4096;
  const char* QDescription = "Filter Resonance or Q";
  TParamKind QKind = TParamKind::Normalised;
  int32_t QMax = 1000, QDefault = 1;
  int32_t BandwidthDefault = 1;
};

// The slots of TSynthcardFX::MixValues.
constexpr size_t kMixWet = 0, kMixDry = 1, kMixFeedback = 2;

// The description the filter cutoff parameters share.
extern const char* const kCutoffDescription;

class TSynthcardFX : public TDSPPLuginX, public TEffectEditorSource {
 public:
  TSynthcardFX();
  ~TSynthcardFX() override;
  const char* ClassName() const override { return "TSynthcardFX"; }

  // kHostSettingsChanged: a negative "Timeout" becomes 1, then it becomes the
  // active limit; kHostConfigRead: "Timeout" becomes the active limit;
  // kHostIdle: the silence counter is set to the limit. Each answers 1; others go to the card base.
  int32_t HostMessage(int32_t message, void* object, double x, double y, double z) override;
  // The dry and wet level parameters named by UseMixParams set their mix
  // values here; cards handle their other parameters after calling this.
  void CtrlChanged(int32_t index) override;
  // Every effect card runs the timed block procedure.
  bool Process() override {
    ZARVO_REALTIME_SCOPE();
    return ProcessTimed();
  }
  void TempoChanged() override { UpdateTimedParams(); }
  // Recomputes values that follow time or tempo (lengths); empty here.
  virtual void UpdateTimedParams() {}
  // After a stored program was read: ConvertProgram, then a program read into
  // the current slot off the audio thread is applied at once, so what its
  // values need built (filters, longer lines) is ready for the next block.
  void UpdateDependentParams(int32_t program, int32_t version) override;
  // Rewrites values that programs of older chunk versions stored differently.
  virtual void ConvertProgram(int32_t program, int32_t version) { (void)program; (void)version; }

  // The "Timeout" setting (blocks).
  TCardSetting* FindSetting(const std::string& name);
  int32_t TimeoutSetting() const { return Settings.empty() ? kEffectTimeout : Settings[0].Value; }
  void SetTimeoutSetting(int32_t blocks);
  int32_t ActiveTimeout() const { return Timeout; }

  TEffectEditorLayout BuildEditorLayout() override;

  // Rounds a stored length parameter of old programs (unit Tick) to a whole number.
  void RoundProgramLengths(int32_t program, int32_t version, int32_t maxVersion, int32_t unitParam,
                           const std::vector<int32_t>& lengthParams);

  std::vector<TCardSetting> Settings;
  std::array<double, 3> MixValues{0.5, 0.5, 0.0};
  int32_t SkinStyle = 4;

 protected:
  // The card's own panels: add them (AddPanel), place them and move the title.
  virtual void ArrangeEditor(TEffectEditorLayout& layout) { (void)layout; }
  // The card's "Dry Out" and "Wet Out" parameters (hundredths): their values
  // become MixValues[kMixDry] and [kMixWet]. Call from DeclareParams.
  void UseMixParams(int32_t dryParam, int32_t wetParam) {
    DryParam_ = dryParam;
    WetParam_ = wetParam;
  }
  // Declares the rows (style 1 controls) after the base parameters.
  void DeclareParamRows(const TParamRow* rows, size_t count);
  // Declares the filter panel's rows.
  void DeclareFilterPanel(const TFilterPanelRows& f);
  // Asks for RebuildOffThread: at once off the audio thread, else by post.
  void RequestRebuild();
  // Builds what the audio thread may not (GUI or caller thread).
  virtual void RebuildOffThread() {}
  // One panel below the title panel, as wide as it (the usual one-panel editor).
  static int32_t AddPanelBelowTitle(TEffectEditorLayout& layout, const std::string& caption, int32_t height);
  // That panel with the title moved to the right (the small cards' editor).
  static void ArrangeOnePanel(TEffectEditorLayout& layout, const std::string& caption, int32_t height);
  // The one panel with a "Filter" panel (width × height) inside it at its
  // right edge, 2 pixels in; the title moved right. Returns the main panel.
  static int32_t ArrangeWithFilterPanel(TEffectEditorLayout& layout, const std::string& caption, int32_t height,
                                        int32_t filterWidth, int32_t filterHeight);
  // That, plus an "LFO" panel inside it on the right (the flanger and chorus cards).
  static void ArrangeWithLfoPanel(TEffectEditorLayout& layout, const std::string& caption, int32_t height);
  // The editor of a card that places no panels of its own: its parameters as
  // knobs on these pages under the title panel. Call from DeclareParams.
  void UseParamPages(std::vector<TParamPage> pages);

 private:
  void OnPost(const TPostBackRecord* record);
  std::atomic<bool> RebuildPosted_{false};
  int32_t DryParam_ = -1, WetParam_ = -1;
  std::vector<TParamPage> ParamPages_;  // empty: the card arranges its own panels
};
