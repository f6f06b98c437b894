#pragma once
// TPBPlugin: the card that runs a design in the rack. It owns the design's
// master, makes the design's parameter controls card parameters after the
// card's own ten, routes MIDI controllers to the design, keeps the design's
// panel state with each program (a "PcCk" record after the program chunk)
// and holds compiles while programs and banks load. Its output port's sum
// carries the design's output; the design's input sums are its input ports.
//
// Threads: made, given a design and destroyed on the GUI thread. Process, the
// MIDI dispatch and the parameter setters that automation and controllers
// reach run on the audio thread under the audio lock and allocate nothing; a
// window's turn of a design control is posted (shown in the control at once)
// and never takes the lock.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cards/base/SynthcardEffectBase1.h"
#include "designer/DesignHost.h"
#include "designer/DesignMaster.h"
#include "designer/DesignWindows.h"
#include "designer/PanelRecord.h"
#include "designer/SPSwitches.h"

// The rack's module id of the design card.
inline constexpr const char* kDesignCardModuleId = "PBPLUGIN.DLL";

class TPBPluginBase : public TSynthcardFX {
 public:
  const char* ClassName() const override { return "TPBPluginBase"; }
};

class TPBPlugin : public TPBPluginBase {
 public:
  // The design's parameters follow the card's own ten.
  static constexpr TCardIdentity kIdentity{
      .Unit = "PBPlugin", .ClassName = "TPBPlugin", .Kind = TCardKind::Host, .DisplayName = "Design",
      .Description = "A card that plays a design.", .UniqueId = "PbPg", .ParamCount = kBaseParamCount};
  // Made at the rack's rate.
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TPBPlugin();
  ~TPBPlugin() override;
  const char* ClassName() const override { return kIdentity.ClassName; }
  // An instrument while the design has no input sums, else an effect.
  int32_t GetCategory() const override { return AudioInputs.empty() ? kCategoryInstrument : kCategoryEffect; }
  // Each design declares its own parameters: the card's table is never shared.
  void UpdateIdText() override;

  TSPMaster& Master() { return *Master_; }
  // B: the card's own parameters; design parameter d is card parameter B + d.
  static constexpr int32_t BaseParamCount() { return kBaseParamCount; }
  int32_t DesignParamCount() const { return static_cast<int32_t>(Controls_.size()); }
  // Null for a parameter that is not a design parameter.
  TSPGuiController* ParamControl(int32_t k) const;

  // ---- parameters (a design parameter lives in its control) ----
  float GetParamValue(int32_t k) override;
  int32_t GetParamInt(int32_t k) override;
  float GetParamNormalized(int32_t k) override;
  // A design's own values live in its controls: a posted turn shows there at
  // once and the block sets it, with what the control pushes.
  bool ShowPostedValue(int32_t k, int32_t program, float x) override;
  void ApplyPostedValue(int32_t k, int32_t program, float x) override;
  // A design parameter takes the value rounded to a whole number.
  void SetParamValue(int32_t k, double x) override;
  void SetParamValueAutomated(int32_t k, double x) override;
  void SetParamNormalized(int32_t k, double x) override;
  void CtrlChanged(int32_t k) override;
  // A panel gesture: posted as an editor control's turn is (shown at once,
  // set by the next block), then the rack hears of it (2070).
  void SetParamFromPanel(int32_t k, bool flag, double value);

  // ---- design parameters ----
  // Rebuilds the parameter table and controller map from the design's
  // controls and resets the programs' values (names kept).
  void BuildDesignParams();
  virtual void DesignParamsBuilt() {}
  // The design's named panel presets below the program count become programs.
  void ConvertPresetsToPrograms();
  bool PresetsConverted = false;

  // ---- MIDI ----
  void InitControllerMap(TParamCtrlMap& map) override;
  void ProcessMidiEvent(const TSynthCardEventData& event) override;
  // Hands a controller, RPN, NRPN or pitch-bend event to the design; false
  // when its number lies outside its kind's range (nothing is passed then).
  bool PassThroughEvent(const TSynthCardEventData& event);
  void NoteOn(const TSynthCardEventData& event) override;
  void NoteOff(const TSynthCardEventData& event) override;
  void AllNotesOff(int channel) override;
  void RestartPhases() override {}
  int32_t DesignEventsPassed = 0;  // events handed to the design (tests)

  // ---- programs and banks ----
  // After each named program: its "PcCk" record.
  int64_t WriteProgramExtra(int32_t program, TStream& stream, bool programOnly) override;
  std::unique_ptr<TProgramExtra> ReadProgramExtra(TStream& stream, bool programOnly) override;
  void ApplyProgramExtra(int32_t program, TProgramExtra& extra) override;
  // "plBd": the design itself (or, not in the song, its file name and panel
  // window), then the card's own parameters and programs. A chunk without
  // the tag is the card's programs alone.
  int64_t SavePluginChunk(TStream& stream) override;
  int64_t LoadPluginChunk(TStream& stream) override;
  // The earlier "FxPluginBuilder" layout (versions 1-4), read only.
  int64_t LoadOldPluginChunk(TStream& stream);
  // The design travels inside the rack file; else it is saved to its own file.
  bool SaveInSong = true;
  // The rack menu's "Save Plugin In Song": leaving the song asks for the file
  // the design is saved to with each song save (cancel: nothing changes).
  void SetSaveInSong(bool value);
  // A new card for a design file: named after the file (or the design's own
  // caption), with the design's description, author and version.
  void TakeDesignIdentity(const std::string& designFile);
  // The linked design file was not found at the last load and no design has
  // been opened or edited since: saves keep only its name.
  bool LinkedDesignMissing() const;
  // The bank and program-file loaders with compiles held until the end.
  void LoadDesignBank(TStream& stream);
  void LoadDesignProgramFile(TStream& stream);
  void Suspend(bool flag) override;
  void Resume(bool flag) override;

  // ---- blocks ----
  void SetRateContext(TDSPRateContext* given) override;
  // The song's meter, tempo and play state go on to the design. Audio thread.
  void MeterChanged() override;
  void TempoChanged() override;
  void PlayStateChanged() override;
  void ProcessAudio() override;
  int32_t HostMessage(int32_t message, void* object, double x, double y, double z) override;

  // The menu's "Vevave Vivezed" and "Show Plugin Panel": the design's windows
  // through the designer's hooks; a refusal is shown and answers false.
  bool OpenDesignWindow(int32_t message);
  TDesignCardLink WindowLink();

  // While a design is replaced the card keeps the wires into its inputs, by
  // port number. GUI thread.
  void SaveInputWires();
  void RestoreInputWires();

 protected:
  void DeclareParams() override;
  // One panel, "Design", holding a control per design parameter in rows.
  void ArrangeEditor(TEffectEditorLayout& layout) override;
  static constexpr int32_t kDesignPanel = 2, kCellWidth = 108, kCellHeight = 64, kCellsPerRow = 7;
  static int32_t DesignPanelHeight(int32_t params) {
    return 8 + kCellHeight * std::max(1, (params + kCellsPerRow - 1) / kCellsPerRow);
  }

 private:
  class THostLink;
  template <class F>
  void WithCompileHeld(F&& body);
  void CollectControls();
  void AddDesignMappings(TParamCtrlMap& map);
  std::unique_ptr<THostLink> Link_;
  std::unique_ptr<TSPMaster> Master_;
  std::vector<TSPGuiController*> Controls_;
  TSynthCardConnections SavedInputWires_;
  const TSPList* MissingDesign_ = nullptr;  // the stand-in list of a link not found
  int64_t Instance_ = 0;
};

// The rack's factory of the design card (an empty design).
std::unique_ptr<TDSPPLuginX> CreateDesignCard(TDSPRateContext* context);
// The card for a design file the rack was handed (a file of kind 5): the
// design opened, the card named after it. Throws EStreamError when the file
// does not read. GUI thread.
std::unique_ptr<TDSPPLuginX> CreateDesignCardForFile(TDSPRateContext* context, const std::string& designFile);
