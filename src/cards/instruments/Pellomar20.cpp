#include "cards/instruments/Pellomar20.h"

#include "cards/voices/PooledCardMaker.h"
namespace Pellomar20 {

std::unique_ptr<TDSPPLuginX> TPellomar20::Create(TDSPRateContext* context) { return MakePooledCard<TPellomar20>(context); }

void TPellomar20::UpdateDependentParams(int32_t program, int32_t version) {
  TMonoOrganCard::UpdateDependentParams(program, version);
  if (version <= 26) ResetInProgram(program, {165});
}

}  // namespace Pellomar20
