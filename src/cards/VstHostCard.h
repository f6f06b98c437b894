#pragma once
// TVSTPluginMaster: the rack card around one hosted VST 2 plug-in. Turns the
// rack's stereo 64-bit ports, card parameters and MIDI into the wrapper's
// float channel buffers, plug-in parameters and raw MIDI.
//
// Parameters 0-9 are the card base's, 10 the master gain, 11-14 reserved,
// 15.. the plug-in's own (all global: the plug-in keeps its programs).

#include <memory>
#include <string>

#include "plugin/DSPPluginX.h"
#include "plugin/VstPlugin.h"

class TVSTPluginMaster : public TDSPPLuginX {
 public:
  static constexpr int32_t kGain = 10;
  static constexpr int32_t kFirstPluginParam = 15;

  TVSTPluginMaster();
  ~TVSTPluginMaster() override;
  const char* ClassName() const override { return "TVSTPluginMaster"; }

  // The library the card opens at Initialize.
  void OpenPlugin(const std::string& path) { PluginPath = path; }
  bool PluginLoaded() const { return Plugin.Loaded; }
  TVSTPlugin& Wrapper() { return Plugin; }

  void PrepareInitialize() override;
  void DeclareParams() override;
  void SetRateContext(TDSPRateContext* given) override;
  void CtrlChanged(int32_t index) override;
  float GetParamValue(int32_t i) override;
  int32_t GetParamInt(int32_t i) override;
  float GetParamNormalized(int32_t i) override;
  void SetParamValue(int32_t i, double x) override;
  void SetParamValueAutomated(int32_t i, double x) override { SetParamValue(i, x); }
  void SetParamNormalized(int32_t i, double x) override;
  void NoteOn(const TSynthCardEventData& event) override;
  void NoteOff(const TSynthCardEventData& event) override;
  void ProcessAudio() override;

  // The caption of a plug-in parameter: its name, then ":" and its unit label
  // unless the label repeats the name.
  static std::string ParamCaption(const std::string& name, const std::string& label);

  // Automation reported by the plug-in, newest index and value (any thread).
  std::atomic<int32_t> LastAutomatedIndex{-1};
  std::atomic<float> LastAutomatedValue{0.0f};
  std::atomic<uint32_t> AutomationCount{0};

  double MasterGain = 1.0;
  bool ProgramChunks = false;

 private:
  static void Automated(void* card, int32_t index, float value);
  TVSTPlugin Plugin;
  std::string PluginPath;
};

std::unique_ptr<TDSPPLuginX> CreateVstHostCard(const std::string& path);
