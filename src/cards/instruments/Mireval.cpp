#include "cards/instruments/Mireval.h"

#include "sampler/SamplerEngine.h"

TMireval::TMireval() {
  DisplayName = kIdentity.DisplayName;
  SecondName = kIdentity.SecondName;
  Description = kIdentity.Description;
  // Its presets keep the folder named after the card, apart from the base's.
  ModuleFileName.clear();
  HelpContext = kIdentity.HelpContext;
  SetUniqueId('M', 'r', 'v', 'l');
  OwnBankMode = true;
  NamesFromOwnBank = true;
  OutputTrim = 1.0;  // the base card's trim was set for that card's level alone
  CardEngine = Engine = ProgramSamplerEngine();
}

TMireval::~TMireval() = default;

std::unique_ptr<TDSPPLuginX> TMireval::Create(TDSPRateContext* context) { return CreateMirevalCard(context); }

std::unique_ptr<TDSPPLuginX> CreateMirevalCard(TDSPRateContext* context) {
  auto card = std::make_unique<TMireval>();
  card->Initialize();
  if (context) card->SetRateContext(context);
  card->ApplyAllParameters();
  card->RebuildPool();
  return card;
}
