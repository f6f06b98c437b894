#include "dsp/FilterTypeIndex.h"

#include "dsp/filters/DSPFiltersAll.h"

namespace {

template <class T>
std::unique_ptr<TDSPCustomFilter> Make() {
  return std::make_unique<T>();
}

struct TFilterTypeEntry {
  const char* Name;
  std::unique_ptr<TDSPCustomFilter> (*Create)();
};

// The order is the stored numbering: never reorder, only append.
const TFilterTypeEntry kFilterTypes[kFilterTypeCount] = {
    {"BW LP", Make<TButterworthFilterLP>},
    {"BW HP", Make<TButterworthFilterHP>},
    {"BW LP2", Make<TButterworthFilterLP2>},
    {"BW HP2", Make<TButterworthFilterHP2>},
    {"BW BP2", Make<TButterworthFilterBP2>},
    {"BW BR2", Make<TButterworthFilterBR2>},
    {"12DB LP", Make<TDSPOnePoleFilterLP>},
    {"24DB LP", Make<T24DBResonantFilterLP>},
    {"24DB LP2", Make<T24DBResonantFilter3>},
    {"24DB LP3", Make<T24DBResonantFilterLP2>},
    {"24DB HP", Make<T24DBResonantFilterHP2>},
    {"24DB BP", Make<T24DBResonantFilterBP2>},
    {"LP1", Make<TXResonantFilter1>},
    {"MINI LP", Make<TStateVariableFilterLP>},
    {"MINI HP", Make<TStateVariableFilterHP>},
    {"MINI BP", Make<TStateVariableFilterBP>},
    {"MINI NOTCH", Make<TStateVariableFilterNOTCH>},
    {"PEAKING", Make<TStateVariableFilterPEAKING>},
    {"IIR NOTCH", Make<TIIRNotchFilter>},
    {"RES", Make<TResonatorFilter2>},
    {"XX LP", Make<TRBJFilterLP>},
    {"XX HP", Make<TRBJFilterHP>},
    {"XX BPFS", Make<TRBJFilterBPFS>},
    {"XX BPFP", Make<TRBJFilterBPFP>},
    {"XX NOTCH", Make<TRBJFilterNotch>},
    {"XX APF", Make<TRBJFilterAPF>},
    {"PEAK-EQ", Make<TRBJFilterPeakIngEQ>},
    {"LOWSHELF", Make<TRBJFilterLowShelf>},
    {"HIGHSHELF", Make<TRBJFilterHighShelf>},
    {"Bandpass", Make<TCFilterXBP>},
    {"Scream", Make<TCFilterXPhaser>},
    {"4PoleEQ1", Make<TBiquadFilter14PoleEQ1>},
    {"4PoleEQ2", Make<TBiquadFilter14PoleEQ2>},
    {"4PoleLP", Make<TBiquadFilter14PoleLP>},
    {"Vocal1", Make<TBiquadFilter1Vocal1>},
    {"Vocal2", Make<TBiquadFilter1Vocal2>},
    {"RND1", Make<TPinkNoiseFilter>},
    {"RND2", Make<TPinkNoiseFilter>},
    {"Dummy", Make<TDummyFilter>},
    {"LP-Simple", Make<TSimpleLP>},
    {"HP-Simple", Make<TSimpleHP>},
    {"DCBlock", Make<TPoleDCBlockFilter>},
    {"Allpass", Make<TPoleAllpassFilter>},
    {"1/f", Make<TSimple1F2Pole>},
    {"LPx8", Make<TMoogFilter>},
    {"LPx4", Make<T303Filter>},
    {"2PoleLP", Make<TSimpleLP2Pole>},
    {"LPLow1", Make<TLowLP1>},
    {"LPLow2", Make<TLowLP2>},
    {"LPLow3", Make<TLowLP3>},
    {"LPLow4", Make<TLowLP4>},
};

}  // namespace

std::string FilterTypeName(int n) {
  if (n < 0 || n > kFilterTypeMax) return {};
  return kFilterTypes[n].Name;
}

std::unique_ptr<TDSPCustomFilter> CreateFilterOfType(int n) {
  if (n < 0 || n > kFilterTypeMax) return nullptr;
  return kFilterTypes[n].Create();
}
