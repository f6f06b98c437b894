#pragma once
// The panel controls other than the fader and the meter: switches that route
// signals by their value, and the decorations (label, picture, outline,
// shape). See SPFader.h for the common base.

#include <string>

#include "base/PictureFontBlocks.h"
#include "designer/PictureFiles.h"
#include "designer/SPFader.h"

class TSPSwitchBase : public TSPGuiController {
 public:
  TSPSwitchBase();
  ~TSPSwitchBase() override;
  // Stores and pushes like any control; unless FastUpdate the routing is
  // rebuilt: on the GUI thread at once, from the audio thread by a posted
  // request (the old routing plays until the GUI thread has compiled).
  void ValueChanged() override;
  bool GetResolvedSource(TSPBase*& source, int& output, int voice) override;
  // A pushed value passes on only from the selected input of its section.
  void SetInputValue(TSPStreamData& d) override;
  bool DependsOn(TSPBase* target, int output, int& depth) override;
  void MarkUpstream(TSPBase* target, int output) override;
  void LoadFromStream(TStream& s, const std::string& designVersion) override;
  void SaveToStream(TStream& s) const override;
  const TSPThemeControl* GetSkinStyle(const TSPTheme& skin) const override;
  std::string GetValueText(float value) const override;
  // Positions and sections taken from Max and Step.
  int32_t Positions() const;
  virtual int32_t Sections() const { return 1; }
  // The input the value selects for a section.
  int32_t SelectedInput(int32_t section) const;
  // The label shown for each position.
  std::vector<std::string> PositionLabels() const;
  // A multi-switch with FastUpdate switches in its kernels: the kernels are made again.
  void SetFastUpdate(bool on);
  // Whether the switch switches in per-voice kernels every sample instead of at compile time.
  virtual bool SwitchesInKernels() const { return false; }
  bool RecompileRequested() const { return RecompilePending_.load(std::memory_order_acquire); }

  bool FastUpdate = false;

 protected:
  void LockedMouseUp(TPanelMouseHost& panel, const TPanelPointer& p) override;
  // Adds or removes ports so the range and the ports agree, inside an update.
  void MatchPorts(int32_t inputs, int32_t outputs);
  static std::unique_ptr<TSPIOPort> NewSwitchPort(TSPBase& owner, bool input, const std::string& label);

 private:
  void OnRecompilePosted(const TPostBackRecord* record);
  std::atomic<bool> RecompilePending_{false};
};

class TSPSwitch : public TSPSwitchBase {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcSwitch);
  TSPSwitch();
  void ClearInputValue(int) override {}
  // The port check: Min 0, Max at least 2, one input per position.
  void CheckMidiMapping() override;
};

class TSPMultiSwitch : public TSPSwitchBase {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcMultiSwitch);
  TSPMultiSwitch();
  int32_t Sections() const override;
  // The port check: P x S inputs, S outputs, the value below P.
  void CheckMidiMapping() override;

  // With FastUpdate an ordinary processor: each voice's kernel copies the
  // selected position's inputs, so a new value needs no compile.
  bool SwitchesInKernels() const override { return FastUpdate; }
  bool ResolveUpstream(int output, bool polyphonic) override;
  bool AddToCallList(TSPBase* root, int output, int& counter, TRTProcsList& list, int voice) override;
  void CreateVoiceKernel(int voice) override;
  void KernelsCreated() override;
  void UpdateKernelInputFlags() override;
  bool GetOutputBuffer(double*& buffer, int output, int voice) override;
  void SetInputBuffer(double* buffer, int input, int voice) override;
  void LinkInputBuffers() override;
  void PrecomputeNonCritical() override;
  void SetInputValue(TSPStreamData& d) override;
  void LoadFromStream(TStream& s, const std::string& designVersion) override;
  // Every kernel takes the value's position (any thread: one small store each).
  void TakePosition();

 private:
  void RunAndPush(int voice);
};

class TSPLabel : public TSPGuiControl {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcLabel);
  TSPLabel();
  const TSPThemeControl* GetSkinStyle(const TSPTheme& skin) const override;
};

class TSPOutline : public TSPGuiControl {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcOutline);
  TSPOutline();
};

class TSPShape : public TSPGuiControl {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcShape);
  TSPShape();
};

class TSPPicture : public TSPGuiControl {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcPicture);
  TSPPicture();
  bool Command(TSPList* sender, int32_t code, double value, void* data, int32_t reserved, int32_t arg) override;
  void LoadFromStream(TStream& s, const std::string& designVersion) override;
  void SaveToStream(TStream& s) const override;
  void Assign(const TSPBase& source) override;
  void SetTransparent(bool on) { Transparent = on; }
  void SetDrawMode(int16_t mode) { DrawMode = mode; }
  // Takes a picture file's bytes (kept as stored; decoded only for display).
  void SetPicture(TPictureData picture, const std::string& fileName);
  void ClearPicture();
  bool HasPicture() const { return !Picture.Bytes.empty(); }
  // The picture's size when the drawing side decoded it (0 when empty or unreadable).
  void SetDecodedSize(int32_t w, int32_t h);

  bool Transparent = false;
  int16_t DrawMode = 0;  // 0 natural size, 1 tiled, 2 stretched
  std::string FileName;
  TPictureData Picture;
  int32_t DecodedWidth = 0, DecodedHeight = 0;

 private:
  bool LoadOld_ = false;  // a design below "1.46": size from the picture at its first decode
};

// Registers the panel controls on the one registration road.
class TModuleRegistry;
void RegisterPanelControls(TModuleRegistry& r);
