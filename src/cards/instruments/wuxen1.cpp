/*
 * Creates the pooled card and extends the FM base's controller map with NRPN entries.
 */
#include "cards/instruments/wuxen1.h"

#include "cards/voices/PooledCardMaker.h"
namespace wuxen1 {

std::unique_ptr<TDSPPLuginX> TWuxen1::Create(TDSPRateContext* context) { return MakePooledCard<TWuxen1>(context); }

void TWuxen1::InitControllerMap(TParamCtrlMap& map) {
  TMonoFMCard::InitControllerMap(map);
  // Parameter p is paired with number p + 1, as 61 with 62.
  for (int32_t p : {61, 62, 63, 64, 66, 67, 68, 70, 71, 72, 75, 77, 78, 79, 80, 81, 82})
    AddMappings(map, ctrlkind::kNRPN, kTargetParameter, p, p + 1);
}

}  // namespace wuxen1
