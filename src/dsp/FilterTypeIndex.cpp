/*
 * Turns a filter number into a filter object, on the heap or in memory the caller supplies, by way
 * of one constant table. A row holds the display name, both ways to build one class and the size
 * of that class, so the four lookups at the end need just a range test and a table read. A caller
 * that builds in place asks for the size first, reserves aligned memory of that size and then
 * passes it to the builder. Nothing here changes at run time, so the lookups share no mutable
 * state.
 */
#include "dsp/FilterTypeIndex.h"

#include <new>

#include "dsp/filters/DSPFiltersAll.h"

namespace {

// Each instantiation is an ordinary function with the same signature, so its address fits the
// Create column whatever the class. The result is later deleted through the base pointer, which
// needs a virtual destructor in the base.
template <class T>
std::unique_ptr<TDSPCustomFilter> Make() {
  return std::make_unique<T>();
}

// Constructs the object in the caller's memory and allocates nothing for the object itself. The
// returned base pointer is the one to keep: where a base is not the first part of a class, its
// address differs from the start of the storage.
template <class T>
TDSPCustomFilter* Place(void* where) {
  // Checked while compiling: a class needing, say, 32-byte alignment stops the build instead of
  // landing on memory aligned to 16. The alignment of the pointer itself is left to the caller.
  static_assert(alignof(T) <= kFilterAlignment);
  return new (where) T();
}

// The position of a row is the filter number; no field repeats it. The last three fields must name
// the same class, since a size taken from a smaller class would let Build write past the caller's
// storage. An appended row also needs a larger kFilterTypeCount.
struct TFilterTypeEntry {
  const char* Name;
  std::unique_ptr<TDSPCustomFilter> (*Create)();
  // The result is not owned: whoever supplied the memory ends the object with a destructor call,
  // never with delete.
  TDSPCustomFilter* (*Build)(void*);
  // The size of the concrete class, which a caller that sees only the base type could not work
  // out.
  size_t Bytes;
};

// The order is the stored numbering: never reorder, only append.
const TFilterTypeEntry kFilterTypes[kFilterTypeCount] = {
    {"BW LP", Make<TButterworthFilterLP>, Place<TButterworthFilterLP>, sizeof(TButterworthFilterLP)},
    {"BW HP", Make<TButterworthFilterHP>, Place<TButterworthFilterHP>, sizeof(TButterworthFilterHP)},
    {"BW LP2", Make<TButterworthFilterLP2>, Place<TButterworthFilterLP2>, sizeof(TButterworthFilterLP2)},
    {"BW HP2", Make<TButterworthFilterHP2>, Place<TButterworthFilterHP2>, sizeof(TButterworthFilterHP2)},
    {"BW BP2", Make<TButterworthFilterBP2>, Place<TButterworthFilterBP2>, sizeof(TButterworthFilterBP2)},
    {"BW BR2", Make<TButterworthFilterBR2>, Place<TButterworthFilterBR2>, sizeof(TButterworthFilterBR2)},
    {"12DB LP", Make<TDSPOnePoleFilterLP>, Place<TDSPOnePoleFilterLP>, sizeof(TDSPOnePoleFilterLP)},
    {"24DB LP", Make<T24DBResonantFilterLP>, Place<T24DBResonantFilterLP>, sizeof(T24DBResonantFilterLP)},
    {"24DB LP2", Make<T24DBResonantFilter3>, Place<T24DBResonantFilter3>, sizeof(T24DBResonantFilter3)},
    {"24DB LP3", Make<T24DBResonantFilterLP2>, Place<T24DBResonantFilterLP2>, sizeof(T24DBResonantFilterLP2)},
    {"24DB HP", Make<T24DBResonantFilterHP2>, Place<T24DBResonantFilterHP2>, sizeof(T24DBResonantFilterHP2)},
    {"24DB BP", Make<T24DBResonantFilterBP2>, Place<T24DBResonantFilterBP2>, sizeof(T24DBResonantFilterBP2)},
    {"LP1", Make<TXResonantFilter1>, Place<TXResonantFilter1>, sizeof(TXResonantFilter1)},
    {"MINI LP", Make<TStateVariableFilterLP>, Place<TStateVariableFilterLP>, sizeof(TStateVariableFilterLP)},
    {"MINI HP", Make<TStateVariableFilterHP>, Place<TStateVariableFilterHP>, sizeof(TStateVariableFilterHP)},
    {"MINI BP", Make<TStateVariableFilterBP>, Place<TStateVariableFilterBP>, sizeof(TStateVariableFilterBP)},
    {"MINI NOTCH", Make<TStateVariableFilterNOTCH>, Place<TStateVariableFilterNOTCH>, sizeof(TStateVariableFilterNOTCH)},
    {"PEAKING", Make<TStateVariableFilterPEAKING>, Place<TStateVariableFilterPEAKING>, sizeof(TStateVariableFilterPEAKING)},
    {"IIR NOTCH", Make<TIIRNotchFilter>, Place<TIIRNotchFilter>, sizeof(TIIRNotchFilter)},
    {"RES", Make<TResonatorFilter2>, Place<TResonatorFilter2>, sizeof(TResonatorFilter2)},
    {"XX LP", Make<TRBJFilterLP>, Place<TRBJFilterLP>, sizeof(TRBJFilterLP)},
    {"XX HP", Make<TRBJFilterHP>, Place<TRBJFilterHP>, sizeof(TRBJFilterHP)},
    {"XX BPFS", Make<TRBJFilterBPFS>, Place<TRBJFilterBPFS>, sizeof(TRBJFilterBPFS)},
    {"XX BPFP", Make<TRBJFilterBPFP>, Place<TRBJFilterBPFP>, sizeof(TRBJFilterBPFP)},
    {"XX NOTCH", Make<TRBJFilterNotch>, Place<TRBJFilterNotch>, sizeof(TRBJFilterNotch)},
    {"XX APF", Make<TRBJFilterAPF>, Place<TRBJFilterAPF>, sizeof(TRBJFilterAPF)},
    {"PEAK-EQ", Make<TRBJFilterPeakIngEQ>, Place<TRBJFilterPeakIngEQ>, sizeof(TRBJFilterPeakIngEQ)},
    {"LOWSHELF", Make<TRBJFilterLowShelf>, Place<TRBJFilterLowShelf>, sizeof(TRBJFilterLowShelf)},
    {"HIGHSHELF", Make<TRBJFilterHighShelf>, Place<TRBJFilterHighShelf>, sizeof(TRBJFilterHighShelf)},
    {"Bandpass", Make<TCFilterXBP>, Place<TCFilterXBP>, sizeof(TCFilterXBP)},
    {"Scream", Make<TCFilterXPhaser>, Place<TCFilterXPhaser>, sizeof(TCFilterXPhaser)},
    {"4PoleEQ1", Make<TBiquadFilter14PoleEQ1>, Place<TBiquadFilter14PoleEQ1>, sizeof(TBiquadFilter14PoleEQ1)},
    {"4PoleEQ2", Make<TBiquadFilter14PoleEQ2>, Place<TBiquadFilter14PoleEQ2>, sizeof(TBiquadFilter14PoleEQ2)},
    {"4PoleLP", Make<TBiquadFilter14PoleLP>, Place<TBiquadFilter14PoleLP>, sizeof(TBiquadFilter14PoleLP)},
    {"Vocal1", Make<TBiquadFilter1Vocal1>, Place<TBiquadFilter1Vocal1>, sizeof(TBiquadFilter1Vocal1)},
    {"Vocal2", Make<TBiquadFilter1Vocal2>, Place<TBiquadFilter1Vocal2>, sizeof(TBiquadFilter1Vocal2)},
    {"RND1", Make<TPinkNoiseFilter>, Place<TPinkNoiseFilter>, sizeof(TPinkNoiseFilter)},
    {"RND2", Make<TPinkNoiseFilter>, Place<TPinkNoiseFilter>, sizeof(TPinkNoiseFilter)},
    {"Dummy", Make<TDummyFilter>, Place<TDummyFilter>, sizeof(TDummyFilter)},
    {"LP-Simple", Make<TSimpleLP>, Place<TSimpleLP>, sizeof(TSimpleLP)},
    {"HP-Simple", Make<TSimpleHP>, Place<TSimpleHP>, sizeof(TSimpleHP)},
    {"DCBlock", Make<TPoleDCBlockFilter>, Place<TPoleDCBlockFilter>, sizeof(TPoleDCBlockFilter)},
    {"Allpass", Make<TPoleAllpassFilter>, Place<TPoleAllpassFilter>, sizeof(TPoleAllpassFilter)},
    {"1/f", Make<TSimple1F2Pole>, Place<TSimple1F2Pole>, sizeof(TSimple1F2Pole)},
    {"LPx8", Make<TMoogFilter>, Place<TMoogFilter>, sizeof(TMoogFilter)},
    {"LPx4", Make<T303Filter>, Place<T303Filter>, sizeof(T303Filter)},
    {"2PoleLP", Make<TSimpleLP2Pole>, Place<TSimpleLP2Pole>, sizeof(TSimpleLP2Pole)},
    {"LPLow1", Make<TLowLP1>, Place<TLowLP1>, sizeof(TLowLP1)},
    {"LPLow2", Make<TLowLP2>, Place<TLowLP2>, sizeof(TLowLP2)},
    {"LPLow3", Make<TLowLP3>, Place<TLowLP3>, sizeof(TLowLP3)},
    {"LPLow4", Make<TLowLP4>, Place<TLowLP4>, sizeof(TLowLP4)},
};

}  // namespace

std::string FilterTypeName(int n) {
  // Both ends are tested because n indexes the table directly: 0 gives "BW LP", 50 gives "LPLow4",
  // while -1 and 51 give the empty text.
  if (n < 0 || n > kFilterTypeMax) return {};
  return kFilterTypes[n].Name;
}

std::unique_ptr<TDSPCustomFilter> CreateFilterOfType(int n) {
  if (n < 0 || n > kFilterTypeMax) return nullptr;
  // A failed allocation or a throwing constructor passes through to the caller; nullptr stands
  // only for a number out of range.
  return kFilterTypes[n].Create();
}

// No C++ object has size 0, so 0 clearly marks a bad number.
size_t FilterBytesOfType(int n) { return n < 0 || n > kFilterTypeMax ? 0 : kFilterTypes[n].Bytes; }

TDSPCustomFilter* BuildFilterOfType(int n, void* where) {
  // For a bad number the storage stays untouched, and there is nothing to destroy.
  if (n < 0 || n > kFilterTypeMax) return nullptr;
  return kFilterTypes[n].Build(where);
}
