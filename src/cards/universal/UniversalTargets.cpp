// The universal card's two modulation-target lists, as data. Both keep their
// duplicates ("-StrFlt1" and "-StrFlt1C" name one index; "FXSend" names two
// envelopes): a stored matrix row keeps its entry number.
#include "cards/universal/UniversalSynth.h"

using namespace universal;

namespace {

// Index is a global parameter index in the tables handed to AddAll, but an oscillator-local one in
// kOsc1 and kOscTargets2, whose rows must go through OscParamIndex first. Name points at a string
// literal, so the static tables own nothing.
struct TTarget {
  const char* Name;
  int32_t Index;
};

// The suffix brings its own hyphen or none: Num("O", 2, "-Delay") gives "O2-Delay", while "Pitch"
// gives "O2Pitch".
std::string Num(const char* prefix, int32_t n, const char* suffix) { return prefix + std::to_string(n) + suffix; }

// The voice filters' eight targets, by prefix, from the first index.
void AddFilterTargets(TPAMSynth2& c, bool second, const char* prefix, const char* bandName, int32_t first) {
  static const char* const kSuffix[] = {"C", "Q", "B", "Env1", "Env2", "LFO1", "LFO2", "LFO3"};
  for (int32_t e = 0; e < 8; ++e) {
    // The third target takes bandName whole, so it can carry a spelling the prefix would not give.
    // With "Flt1-", "F1t1-B" and first 36, the calls add "Flt1-C" at 36, "Flt1-Q" at 37, "F1t1-B"
    // at 38, "Flt1-Env1" at 39 and so on up to "Flt1-LFO3" at 43.
    const std::string name = e == 2 ? std::string(bandName) : std::string(prefix) + kSuffix[e];
    if (second) c.AddNamedModTarget2(first + e, name);
    else c.AddNamedModTarget(first + e, name);
  }
}

// Rows go in by table order, and that order decides the entry numbers, so inserting, removing or
// moving a row shifts what comes after it. n must not exceed the table's length; the callers pass
// std::size.
void AddAll(TPAMSynth2& c, bool second, const TTarget* rows, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (second) c.AddNamedModTarget2(rows[i].Index, rows[i].Name);
    else c.AddNamedModTarget(rows[i].Index, rows[i].Name);
}

// The filter, shaper, LFO, sequencer and envelope entries both lists share.
void AddFilters(TPAMSynth2& c, bool second) {
  // Each call covers eight consecutive indices: 36 to 43, 6493 to 6500, 46 to 53 and 6503 to 6510.
  // Together they add 32 entries.
  AddFilterTargets(c, second, "Flt1-", "F1t1-B", 36);
  AddFilterTargets(c, second, "RFlt1-", "RF1t1-B", 6493);
  AddFilterTargets(c, second, "Flt2-", "Flt2-B", 46);
  AddFilterTargets(c, second, "RFlt2-", "RFlt2-B", 6503);
}

// Adds 39 entries, in the same order for either list. A row added here lengthens both: in "VMod"
// this block comes last, but in "VMod2" the tail and the oscillators follow it and would move.
void AddLfoSeqEnv(TPAMSynth2& c, bool second) {
  static const TTarget kRows[] = {
      {"LFO1-FRQ", 134}, {"LFO1-Amp", 136}, {"LFO2-Frq", 138}, {"LFO2-Amp", 140}, {"LFO3-Frq", 142},
      {"LFO3-Amp", 144}, {"Seq1Gate", 6721}, {"Seq1Lvl", 6722}, {"Seq1Pitch", 6724}, {"Seq2Gate", 6790},
      {"Seq2Lvl", 6791}, {"Seq2Pitch", 6793}, {"Seq1Len", 6718}, {"Seq1LenF", 6719}, {"Seq1Swing", 6720},
      {"Seq1Glide", 6725}, {"Seq1GateOn", 6738}, {"Seq1GateOff", 6736}, {"Seq1StepLevel", 6735},
      {"Seq2Len", 6787}, {"Seq2LenF", 6788}, {"Seq2Swing", 6789}, {"Seq2Glide", 6794}, {"Seq2GateOn", 6807},
      {"Seq2GateOff", 6805}, {"Seq2StepLevel", 6804}, {"Env1ScaleTo", 24}, {"Env1Speed", 7146},
      {"Env1Attack", 17}, {"Env1Decay", 18}, {"Env1Sustain", 19}, {"Env1Release", 20}, {"Env2ScaleTo", 33},
      {"Env2Speed", 7147}, {"Env2Delay", 25}, {"Env2Attack", 26}, {"Env2Decay", 27}, {"Env2Sustain", 28},
      {"Env2Release", 29}};
  AddAll(c, second, kRows, std::size(kRows));
}

// "VMod2"'s 118 entries of one oscillator (local indices).
const TTarget kOscTargets2[] = {
    {"Pitch", 177}, {"Pan", 175}, {"Amt", 174}, {"Scale", 193}, {"ESpd", 213}, {"-Delay", 196},
    {"-Flt1C", 265}, {"-Flt1Q", 266}, {"-Flt1B", 267}, {"-Flt2C", 274}, {"-Flt2Q", 275}, {"-Flt2B", 276},
    {"-Flt3C", 283}, {"-Flt3Q", 284}, {"-Flt3B", 285}, {"-Flt4C", 292}, {"-Flt4Q", 293}, {"-Flt4B", 294},
    {"-SrcFltC", 404}, {"-SrcFltQ", 405}, {"-SrcFltB", 406}, {"-DstGain", 321}, {"-DstDryWet", 328},
    {"-ZIVSpeed", 370}, {"-ZIVReadSpeed", 372}, {"-ZIVWaveLen", 374}, {"-ZIVPitch", 375},
    {"-ImgSpeed", 603}, {"-ImgReadSpeed", 605}, {"-ImgWaveLen", 602}, {"-StrFlt1", 530}, {"-StrFlt2", 539},
    {"-StrDamp", 509}, {"-StrLen", 508}, {"-StrFlt1C", 530}, {"-StrFlt1Q", 531}, {"-StrFlt1B", 532},
    {"-StrFlt2C", 539}, {"-StrFlt2Q", 540}, {"-StrFlt2B", 541}, {"-AudInCrs", 222}, {"-AudInFrqT", 224},
    {"-AudInShft", 225}, {"-PShftCrs", 216}, {"-PShftFrq", 218}, {"-DynPW", 335}, {"-DynCurve", 336},
    {"-DynSkew", 337}, {"-DynSpeed", 339}, {"-DynLen", 341}, {"-DynPhase", 338}, {"-Formant1Tune", 722},
    {"-Formant2Tune", 726}, {"-Formant Base", 718}, {"-Formant Range", 719}, {"-Formant Track", 720},
    {"-PipeATune", 549}, {"-PipeBTune", 553}, {"-PipeDecay", 559}, {"-PipeDamp", 560},
    {"-PipeFbkAddOffset", 558}, {"-PipeFlt1C", 569}, {"-PipeFlt1Q", 570}, {"-PipeFlt1B", 571},
    {"-PipeFlt2C", 578}, {"-PipeFlt2Q", 579}, {"-PipeFlt2B", 580}, {"-PipeInFlt1C", 587},
    {"-PipeInFlt1Q", 588}, {"-PipeInFlt1B", 589}, {"-FFTSmooth", 318}, {"-FFTCutoff", 303},
    {"-FFTBandw", 305}, {"-FFTFrqBase", 307}, {"-FFTFrqRange", 308}, {"-FFTBand1", 309}, {"-FFTBand2", 310},
    {"-FFTBand3", 311}, {"-FFTBand4", 312}, {"-FFTBand5", 313}};

}  // namespace

void TPAMSynth2::AddModTargets() {
  // Oscillators count from 1 here, as they do in the names.
  const auto osc = [](int32_t n, int32_t local) { return OscParamIndex(n, local); };
  // "VMod": 124 entries after "---".
  AddNamedModTarget(11, "Tune");
  AddNamedModTarget(10, "Gain");
  AddNamedModTarget(1, "Pan");
  static const TTarget kOsc1[] = {{"Pitch", 177}, {"Pan", 175}, {"Amt", 174},
                                  {"Scale", 193}, {"Formant1", 722}, {"Formant2", 726}};
  // The oscillator is the outer loop, so "Osc1Pitch" to "Osc1Formant2" stand together before
  // "Osc2Pitch". The total of 124 is the 3 entries above, 6 for each of 8 oscillators, 32 from
  // AddFilters, 2 shaper entries and 39 from AddLfoSeqEnv.
  for (int32_t n = 1; n <= kOscCount; ++n)
    for (const TTarget& t : kOsc1) AddNamedModTarget(osc(n, t.Index), Num("Osc", n, t.Name));
  AddFilters(*this, false);
  AddNamedModTarget(147, "ShapeA");
  AddNamedModTarget(6512, "RShapeA");
  AddLfoSeqEnv(*this, false);

  // "VMod2": 1079 entries after "---".
  static const TTarget kHead[] = {{"Pitch", 11},  {"Gain", 10},   {"Glide", 15},  {"GlidePitchAmt", 6263},
                                  {"PortaKey", 6261}, {"PortaVel", 6262}, {"Pan", 1}, {"FMAmp", 6266},
                                  {"RMAmp", 6272}, {"SynchAmp", 6280}};
  // The blocks ahead of the oscillators add 10, 32, 19, 39 and 35 entries, 135 in all. The other
  // 944 come from the oscillator loop at the end.
  AddAll(*this, true, kHead, std::size(kHead));
  AddFilters(*this, true);
  static const TTarget kVoiceFx[] = {
      {"Flt3-C", 57}, {"Flt3-Q", 58}, {"Flt3-B", 59}, {"RFlt3-C", 64}, {"RFlt3-Q", 65}, {"RFlt3-B", 66},
      {"Flt4-C", 72}, {"Flt4-Q", 73}, {"Flt4-B", 74}, {"RFlt4-C", 79}, {"RFlt4-Q", 80}, {"RFlt4-B", 81},
      {"ShapeA", 147}, {"RShapeA", 6512}, {"PAM Freq", 640}, {"PShiftCrs", 127}, {"PShiftFrq", 129},
      {"PShiftCrsR", 131}, {"PShiftFrqR", 133}};
  AddAll(*this, true, kVoiceFx, std::size(kVoiceFx));
  AddLfoSeqEnv(*this, true);
  static const TTarget kTail[] = {
      {"GSpeed", 6257}, {"FFTFltSmooth", 123}, {"FFTFltSmoothR", 124}, {"FFTFltCutoff", 93},
      {"FFTFltCutoffR", 94}, {"FFTFltBandwidth", 97}, {"FFTFltBandwidthR", 98}, {"FFTFltFrqBase", 101},
      {"FFTFltFrqBaseR", 102}, {"FFTFltFrqRange", 103}, {"FFTFltFrqRangeR", 104}, {"FFTFltBand1", 105},
      {"FFTFltBand2", 106}, {"FFTFltBand3", 107}, {"FFTFltBand4", 108}, {"FFTFltBand5", 109},
      {"FFTFltBand1R", 110}, {"FFTFltBand2R", 111}, {"FFTFltBand3R", 112}, {"FFTFltBand4R", 113},
      {"FFTFltBand5R", 114}, {"DistGain", 153}, {"DistDryWet", 160}, {"X1", 7180}, {"Y1", 7183},
      {"X2", 7187}, {"Y2", 7190}, {"X3", 7194}, {"Y3", 7197}, {"ADX1", 7202}, {"ADY1", 7205},
      {"ADX2", 7210}, {"ADY2", 7213}, {"ADX3", 7218}, {"ADY3", 7221}};
  AddAll(*this, true, kTail, std::size(kTail));
  static const char* const kOscEnvWords[] = {"Amp", "Pitch", "Cutoff"};
  // A word's position fixes its index, so the words cannot be reordered, nor the repeated "FXSend"
  // dropped. It stands at 6 and 11, which gives local 844 and 889 for two entries that are both
  // named "O1FXSendEnv-Amp".
  static const char* const kModEnvWords[] = {"Flt2", "Flt3",  "Flt4",    "Pan",   "Mod",     "PAMAmp",
                                             "FXSend", "DrySend", "FmntFrq", "Fmnt1", "Fmnt2", "FXSend",
                                             "DistGain", "FFTFlt", "SrcFlt", "Pluck"};
  // kOscTargets2 supplies 80 rows for each oscillator; the two envelope loops add 3 x 2 and 16 x 2
  // more, which makes the 118.
  for (int32_t n = 1; n <= kOscCount; ++n) {
    for (const TTarget& t : kOscTargets2) AddNamedModTarget2(osc(n, t.Index), Num("O", n, t.Name));
    for (int32_t k = 0; k < 3; ++k) {
      const std::string p = Num("Osc", n, kOscEnvWords[k]) + "Env";
      // Blocks lie 17 local indices apart, with "-Spd" right after "-Amp": "AmpEnv" uses 739 and
      // 740, "PitchEnv" 756 and 757, "CutoffEnv" 773 and 774.
      AddNamedModTarget2(osc(n, 739 + 17 * k), p + "-Amp");
      AddNamedModTarget2(osc(n, 740 + 17 * k), p + "-Spd");
    }
    // The bound must match the length of kModEnvWords. With a stride of 9, "-Amp" runs from local
    // 790 to 925.
    for (int32_t k = 0; k < 16; ++k) {
      const std::string p = Num("O", n, kModEnvWords[k]) + "Env";
      AddNamedModTarget2(osc(n, 790 + 9 * k), p + "-Amp");
      AddNamedModTarget2(osc(n, 791 + 9 * k), p + "-Spd");
    }
  }
}
