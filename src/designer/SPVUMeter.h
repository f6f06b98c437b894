#pragma once
// The meter panel control: shows the level of one signal of the design. The
// master binds it after each compile and updates it after each block on the
// audio thread (no allocation: it reads a block and posts a redraw).

#include "designer/SPFader.h"

class TSPVUMeter : public TSPGuiControl {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcVUMeter);
  TSPVUMeter();
  void CheckMidiMapping() override;
  void LoadFromStream(TStream& s, const std::string& designVersion) override;
  void SaveToStream(TStream& s) const override;
  const TSPThemeControl* GetSkinStyle(const TSPTheme& skin) const override;
  // After a compile: the block of the connected signal; false leaves the meter unbound.
  bool BindInput();
  void Unbind();
  bool Bound() const { return InputBlock != ZeroBlock(); }
  // Once per processed block (audio thread).
  void UpdateLevel(int32_t samples);
  void SetAveraging(bool on) { Averaging = on; }
  static const double* ZeroBlock();

  double Level = 0.0;
  double Peak = 0.0;
  double Shown = 0.0;
  double Decay = 0.9;
  bool Averaging = false;
  const double* InputBlock = nullptr;
  double Running = 0.0;
  int16_t SourceOutput = 0;

 protected:
  bool HasValueBlock() const override { return true; }
};
