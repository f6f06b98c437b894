/*
 * Builds the twenty-oscillator organ card, resets one parameter in old programs and rounds off the
 * peaks of each rendered block.
 */
#include "cards/instruments/Pellomar20.h"

#include "base/RealTime.h"
#include "cards/instruments/MonoCardSupport.h"
#include "cards/voices/PooledCardMaker.h"
namespace Pellomar20 {

std::unique_ptr<TDSPPLuginX> TPellomar20::Create(TDSPRateContext* context) { return MakePooledCard<TPellomar20>(context); }

void TPellomar20::UpdateDependentParams(int32_t program, int32_t version) {
  TMonoOrganCard::UpdateDependentParams(program, version);
  if (version <= 26) ResetInProgram(program, {165});
}

void TPellomar20::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  TMonoOrganCard::ProcessAudio();
  // Runs after the base has filled the sum. Two samples per frame: 64 frames make 128 values.
  monocard::SoftKnee(AudioOutputs[0]->OutputSum->OutputBlock(), 2 * BlockFrames(), 0.6, 0.97);
}

}  // namespace Pellomar20
