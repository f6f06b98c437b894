#include "cards/instruments/wuxen1.h"

namespace wuxen1 {

std::unique_ptr<TDSPPLuginX> TWuxen1::Create(TDSPRateContext* context) {
  auto card = std::make_unique<TWuxen1>();
  card->Initialize();
  if (context) card->SetRateContext(context);
  card->ApplyAllParameters();
  card->RebuildPool();
  return card;
}

void TWuxen1::InitControllerMap(TParamCtrlMap& map) {
  TMonoFMCard::InitControllerMap(map);
  for (int32_t p : {61, 62, 63, 64, 66, 67, 68, 70, 71, 72, 75, 77, 78, 79, 80, 81, 82})
    AddMappings(map, ctrlkind::kNRPN, kTargetParameter, p, p + 1);
}

}  // namespace wuxen1
