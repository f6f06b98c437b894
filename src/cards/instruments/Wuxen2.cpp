#include "cards/instruments/Wuxen2.h"

#include "cards/voices/PooledCardMaker.h"
namespace Wuxen2 {

std::unique_ptr<TDSPPLuginX> TWuxen2::Create(TDSPRateContext* context) { return MakePooledCard<TWuxen2>(context); }

void TWuxen2::InitControllerMap(TParamCtrlMap& map) {
  TMonoFMCard::InitControllerMap(map);
  for (int32_t p : {61, 62, 64, 66, 67, 68, 70, 71, 72, 74, 75, 76, 79, 81, 82, 83, 84, 85, 86, 89, 91, 92, 93, 94,
                    95, 96})
    AddMappings(map, ctrlkind::kNRPN, kTargetParameter, p, p + 1);
}

}  // namespace Wuxen2
