#pragma once
// TSynthLayerCard: the synth layer over the voice pool that the one-unit mono
// cards and the synthesizer layer stand on. It adds portamento (controllers 5,
// with 37 as its fine half, and 65 set the glide a new note takes from the
// previous one), the per-card hooks the levels above call after their own
// parameter change and declaration, and the filter, shaper and envelope
// fields the mono and ladder cards read and write.
//
// The glide pair is GlideSamples/GlideStep; its unit is whatever the card
// writes (samples for the mono cards, milliseconds for the sampler card, which
// knows them as GlideTime/GlideRate). The layer itself only ever writes its
// own portamento time there, which no card sets, so after controller 5, 37 or
// 65 the glide is off until the card applies its own glide parameter again.
//
// Threads: as the pool: controller handling runs on the audio thread under
// the audio lock and allocates nothing.

#include <array>
#include <cstdint>

#include "cards/voices/VoicePoolCardBase.h"

// 1 - (1 - x) a: x moved towards 1 by the share 1 - a.
inline double ScaleTowardOne(double x, double a) { return 1.0 - (1.0 - x) * a; }

class TSynthLayerCard : public TVoicePoolCardBase {
 public:
  TSynthLayerCard();
  ~TSynthLayerCard() override;
  const char* ClassName() const override { return "TSynthcardSynth"; }

  // Called by the level below after its own parameter change; this layer
  // never calls it itself.
  virtual void CardCtrlChanged(int32_t index) { (void)index; }
  // Called by the level below after its own declaration.
  virtual bool DeclareCardParams() { return true; }
  // Glide length = PortaTime, times the time controller (5 + 37/127) while
  // the switch (65) is on; the step is its safe reciprocal.
  virtual void UpdatePortamento();

  // The inherited handling, then portamento for 5, 37 and 65.
  void ControllerChanged(int channel, int index) override;
  void AllocateBuffers() override;
  void FreeBuffers() override;
  void InitBufferRefs() override;

  // ---- portamento ----
  double PortaTime = 0.0;  // the card's own portamento time; 0 in every card here
  double GlideSamples = 0.0;
  double GlideStep = 0.0;  // 1 / GlideSamples, 0 for no glide
  double& GlideTime = GlideSamples;
  double& GlideRate = GlideStep;
  bool PortamentoOn = false;

  // ---- filter, shaper and envelope fields of the cards above ----
  double FilterCutoff = 0.0;  // Hz
  double Damping = 0.0;
  double EnvAmount = 0.0;
  bool Filter1On = false, Filter2On = false, ShapeOn = false;
  int32_t ModType = 0, ShapeRoute = 0;
  double Filter1Cutoff = 0.0, Filter2Cutoff = 0.0;
  double Filter1CutoffEnv1 = 0.0, Filter1CutoffEnv2 = 0.0, Filter2CutoffEnv1 = 0.0, Filter2CutoffEnv2 = 0.0;
  std::array<double, 3> Filter1CutoffLfo{}, Filter2CutoffLfo{};
  double AmpEnv1 = 0.0, AmpEnv2 = 0.0;
};
