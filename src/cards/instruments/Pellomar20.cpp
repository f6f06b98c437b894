#include "cards/instruments/Pellomar20.h"

namespace Pellomar20 {

std::unique_ptr<TDSPPLuginX> TPellomar20::Create(TDSPRateContext* context) {
  auto card = std::make_unique<TPellomar20>();
  card->Initialize();
  if (context) card->SetRateContext(context);
  card->ApplyAllParameters();
  card->RebuildPool();
  return card;
}

void TPellomar20::UpdateDependentParams(int32_t program, int32_t version) {
  TMonoOrganCard::UpdateDependentParams(program, version);
  if (version <= 26) ResetInProgram(program, {165});
}

}  // namespace Pellomar20
