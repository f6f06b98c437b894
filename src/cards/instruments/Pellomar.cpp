/*
 * Builds the ten-oscillator organ card and, after the base has upgraded an old program, resets the
 * parameters that its version number selects.
 */
#include "cards/instruments/Pellomar.h"

#include "cards/voices/PooledCardMaker.h"
namespace Pellomar {

std::unique_ptr<TDSPPLuginX> TPellomar::Create(TDSPRateContext* context) { return MakePooledCard<TPellomar>(context); }

void TPellomar::UpdateDependentParams(int32_t program, int32_t version) {
  TMonoOrganCard::UpdateDependentParams(program, version);
  if (version < 12) ResetInProgram(program, {101, 102, 103, 104, 105, 106, 107, 108, 109, 110});
  if (version < 19) ResetInProgram(program, {118, 111, 112, 113, 114, 115, 116, 117});
  // Versions 19 to 26 reset only 115 here; older ones have already done so above.
  if (version <= 26) ResetInProgram(program, {115});
}

}  // namespace Pellomar
