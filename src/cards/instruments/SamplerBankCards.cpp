#include "cards/instruments/SamplerBankCards.h"

#include "cards/voices/PooledCardMaker.h"
#include "plugin/ParamDescriptor.h"
#include "sampler/SamplerEngine.h"

TJorvex2::TJorvex2() {
  OwnBankMode = true;
  NamesFromOwnBank = true;
  CardEngine = Engine = ProgramSamplerEngine();
}

std::unique_ptr<TDSPPLuginX> TJorvex2::Create(TDSPRateContext* context) { return CreateJorvex2Card(context); }
std::unique_ptr<TDSPPLuginX> CreateJorvex2Card(TDSPRateContext* context) { return MakePooledCard<TJorvex2>(context); }

namespace InstrSampler21Instr {
std::unique_ptr<TDSPPLuginX> TSynthCardInstrument::Create(TDSPRateContext* context) {
  return CreateSampler2Card(context);
}
}  // namespace InstrSampler21Instr
std::unique_ptr<TDSPPLuginX> CreateSampler2Card(TDSPRateContext* context) {
  return MakePooledCard<InstrSampler21Instr::TSynthCardInstrument>(context);
}

namespace InstrSampler21Sample {
TSynthCardInstrument::TSynthCardInstrument() { ShowEnvelopeSwitches = false; }

std::unique_ptr<TDSPPLuginX> TSynthCardInstrument::Create(TDSPRateContext* context) {
  return CreateWaveSynthCard(context);
}

void TSynthCardInstrument::DeclareParams() {
  TSCSamplerCard2Base::DeclareParams();
  TParamDescriptor& d = Descriptor(Layout().Patch[0]);
  DeclareParam(kKindSamplerSample, d, "OSC1 Sample", 0, 0, 0, 512, "Sample from bank samples table.");
  int32_t page = -1;
  for (size_t i = 0; i < SPPages.size(); ++i)
    if (SPPages[i].Caption == "Osc1") page = static_cast<int32_t>(i);
  PlaceControl(d, 27, page, 140, 4, 36, "Wave", 1);
}
}  // namespace InstrSampler21Sample
std::unique_ptr<TDSPPLuginX> CreateWaveSynthCard(TDSPRateContext* context) {
  return MakePooledCard<InstrSampler21Sample::TSynthCardInstrument>(context);
}
