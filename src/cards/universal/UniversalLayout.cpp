// Where the layers' parameters go on the universal card: the gaps around the
// card's own fixed indices. Each group is placed once per card; a second
// layout pass keeps the first assignment.
#include "cards/universal/UniversalSynth.h"

using namespace xsp;

namespace {

// The effect chain's 317 slots: 292 in a run, the limiter and output group,
// the input amounts and reverb depths, the distortion volume tracking.
int32_t ChainIndexOfSlot(int32_t s) {
  if (s < 292) return 6854 + s;
  if (s < 303) return 7168 + (s - 292);
  if (s < 315) return 8029 + (s - 303);
  return 8044 + (s - 315);
}

}  // namespace

void TPAMSynth2::AssignParamIndices() {
  if (XspParam(kLfo1) < 0) {
    for (int32_t l = 0; l < 3; ++l) {
      PlaceKinds(kLfo1 + 4 * l, 4, 134 + 4 * l);
      PlaceKinds(kLfoExtras + 5 * l, 5, 6477 + 5 * l);
    }
  }
  if (XspParam(kEnv1Attack) < 0) {
    PlaceKinds(kEnv1Attack, 8, 17);
    PlaceKind(kEnv1Speed, 7146);
  }
  if (XspParam(kEnv2Attack) < 0) {
    PlaceKinds(kEnv2Attack, 8, 26);
    PlaceKind(kEnv2Delay, 25);
    PlaceKind(kEnv2Speed, 7147);
  }
  if (XspParam(kFilter1) < 0) {
    PlaceKinds(kFilter1, 10, 34);
    PlaceKinds(kFilter1Page2, 10, 6492);
  }
  if (XspParam(kFilter2) < 0) {
    PlaceKinds(kFilter2, 10, 44);
    PlaceKinds(kFilter2Page2, 10, 6502);
  }
  if (XspParam(kShapeOn) < 0) {
    PlaceKinds(kShapeOn, 4, 146);
    PlaceKinds(kRShapeAmount, 4, 6512);
  }
  if (XspParam(kMatrixRowsOn) < 0) PlaceKinds(kMatrixRowsOn, 67, 6516);
  if (XspParam(kMatrix2) < 0) PlaceKinds(kMatrix2, 133, 6583);
  if (XspParam(kGain) < 0) {
    PlaceKinds(kGain, 7, 10);
    PlaceKind(kPmMethod, 150);
    PlaceKinds(kKeyVol, 3, 8041);
  }
  if (XspParam(kModEnv) < 0) {
    PlaceKinds(kModEnv, kModEnvs * kEnvEntries, 7479);
    PlaceKinds(kMap, 2 * kMaps, 7989);
    PlaceKinds(kXY, kVoiceEnv - kXY, 7179);
  }
  if (XspParam(kVoiceEnv) < 0) PlaceKinds(kVoiceEnv, kVoiceEnvs * kEnvEntries, 7224);
  PlaceKinds(kXnn, kStage2End - kXnn, 8046);

  if (!UsesEffectChain) {
    UsesEffectChain = true;
    for (int32_t s = 0; s < kChainSlotCount; ++s) ChainSlotMap[static_cast<size_t>(s)] = static_cast<int16_t>(ChainIndexOfSlot(s));
    RegisterShortNames();
  }
  MapSeqKinds(6716, 7148);
  Seq64Count = 4;
  MapParamKinds(8087, 8574);
  BuildParamIndexMap();
}
