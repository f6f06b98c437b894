/*
 * Turns stored choice numbers into display texts by indexing constant tables, one table per kind
 * of choice. A call picks its table, most of them directly and the wave calls through a switch on
 * the set, and Lookup then checks the number and copies out the text. The position of a text in
 * its table is its number, so the tables are the data format as much as the wording. There is no
 * shared changing state and no call order to respect.
 */
#include "dsp/ValueNames.h"

#include <cstdint>
#include <iterator>

namespace valuenames {
namespace {

// The order is the stored numbering: never reorder.
const char* const kWaveSet0[] = {
    "Saw", "SoftSaw", "XSaw", "Triangle", "Triangle2", "Square", "Sine", "Smooth",
    "Glass", "Glass2", "Glass3", "Glass4", "SquareGls", "Mixed", "Mixed2", "X-Mix",
    "SinExp", "SinCos", "SinCosTan", "SinCosTan2", "SinCosSqrt", "CosExp", "CosSqrtTan",
    "SqrtExp", "SqrtTan", "Exp", "TanExp", "CotanExp", "Noise", "Gaussian", "Cosine",
    "PNoise1", "SawSin", "Impulse2", "Impulse", "HalfSin", "Sine2", "1/2 Wave", "Saw AA",
    "Mix", "Mix2", "Mix3", "PNoise2", "Noise4", "Noise5", "ParaSine", "Sine3", "Cosine2",
    "X-Curve", "HarmSaw1", "HarmSaw2", "HarmSaw3", "HarmSaw4", "HarmTri1", "HarmTri2",
    "HarmTri3", "HarmTri4", "HarmTri5", "HarmTri6", "Curved1", "Curved2", "Curved3",
    "Curved4", "Curved5", "GlisHarm", "Bass1", "Bass2", "Bass3", "Bass4", "Bass5",
    "Bass6", "Bass7", "Bass8", "SmoothSqr1", "SmoothSqr2", "SmoothSqr3", "SmoothSqr4",
    "SmoothSqr5", "SmoothSqr6", "SmoothSqr7", "SmoothSqr8", "SawOrgan1", "SawOrgan2",
    "SawOrgan3", "SawOrgan4", "SmRND1", "SmRND2", "SmRND3", "SmRND4", "SmRND5", "SmRND6",
    "SmRND7", "SmRND8", "DTuneSaw1", "DTuneSaw2", "DTuneSaw3", "DTuneSaw4", "DTuneSin1",
    "DTuneSin2", "DTuneSin3", "DTuneTri1", "DTuneTri2", "DTuneTri3", "DTuneSqr1",
    "DTuneSqr2", "DTuneSqr3", "SinHrm+", "TriHrm+", "SqrHrm+", "SawHrm+", "SawMulti1",
    "SawMulti2", "SawMulti3", "SawMulti4", "SawMulti5", "SawMulti6", "SawMulti7",
    "SawMulti8", "SinMulti1", "SinMulti2",
};

// The header has these sampled-wave names looked up in the sound banks, so each text serves as a
// key as well as a label. Spelling, case, blanks and the mix of "_C 3" and "-C4" endings belong to
// the key and should stay exactly as they are, however odd they look.
const char* const kWaveSet1[] = {
    "Bass_Synth4_C 3", "BassX10_C 3", "BassX11_C 3", "BassX14_C 3", "BassX15_C 3",
    "JungBass1 C", "SynXBassA4", "SynXbass2-C", "Synth Bass 2-F1", "XBassG", "ResSynC4",
    "SynTwang C", "DistBassE4", "MixedXDt1_C 4", "SynthPad_C 3", "SynthPad2_C 3",
    "SynthPad3_C 3", "SynthPad4_C 3", "SawXDt1_C 4", "BSawtoothWaveA3",
    "Saw Incline-93.75Hz", "AnalogSaw C", "AnaloogSaw2-C", "SynthBassLoop", "sawwave_C 3",
    "sawwave_C 4", "sawwave_C 5", "sawwave_C 6", "sawwave_C 7", "sawwave_C 8",
    "sawwave_C 9", "Pulse 2-93.75Hz", "squarewave_C 3", "squarewave_C 4",
    "squarewave_C 5", "squarewave_C 6", "squarewave_C 7", "sine_C 8", "sinewave_C 6",
    "SynthKey1 F", "SynthKey C4", "DX7 Wave", "DX A0", "SynXBass3-E4", "SinBass2 C",
    "XOrg A5", "Harmonica_C 5", "Harmonica-A3", "Accordion_C 5", "TangoAccordion_C 5",
    "ChurchOrgan_C 5", "DrawbarOrgan_C 5", "PercussiveOrgan_C 4", "PercussiveOrgan_C 6",
    "ReedOrgan_C 5", "RockOrgan_C 4", "RockOrgan_C 6", "Hammond Organ-1 B2",
    "Organ Slow-C4", "organfastc5", "overtones 11", "CP-80 EP-C4", "KPianoB4",
    "ElectricPiano1_C 4", "ElectricPiano2_C 4", "Glockenspiel_C 4", "GrandPiano2_C 3",
    "GrandPiano2_C 4", "GrandPiano2_C 5", "GrandPiano2_C 6", "GrandPiano2_C 7",
    "GrandPiano2_C 8", "Rhodes-Eb6 P", "WurlitzerA2", "Clav_C 4", "Dulcimer_C 5",
    "Harpsichord_C 3", "Harpsichord-F5", "MusicBox_C 5", "Vibraphone_C 5",
    "Vibraphone-F3", "AcousticBass_C 3", "AcousticBass_C 4", "Acoustic Bass-C5",
    "FingerBass_C 3", "Finger Bass-A0", "FretlessBass_C 3", "PickBass_C 3",
    "Pick Bass-D1", "SlapBass1_C 3", "SlapBass2_C 3", "AcousticX A1", "Banjo_C 5",
    "Banjo_C 6", "Banjo-F4", "CleanGuitar_C 4", "distgtr2_C 3", "distgtr2_C 6", "DistG1",
    "GuitarHarmonics_C 4", "Guitar Harmonics-C6", "JazzGuitar_C 4", "JazzGuitar_C 5",
    "MutedGuitar_C 4", "Muted Guitar-B2", "NylonGuitar_C 4", "NylonGuitar_C 5",
    "OverdrivenGuitar_C 3", "OverdrivenGuitar_C 5", "Overdrive Guitar-E3", "Shamisen_C 3",
    "Shamisen_C 6", "Sitar_C 5", "SteelGuitar_C 4", "SteelGuitar_C 5", "Carillon",
    "Celesta_C 5", "Celeste-D#7", "ColdGlass7Wave", "ColdGlass12Wave", "Crystal-C5",
    "Goblin Loop-Eb3", "Triangle6_A 6", "TinkleBell_C 6", "TubularBells_C 5",
};

// Numbers start again at 0 in each set, so a wave number means nothing without its set: 0 is
// "Cello_C 4" here but "Bass_Synth4_C 3" in set 1.
const char* const kWaveSet2[] = {
    "Cello_C 4", "Cello_C 5", "Contrabass_C 4", "Contrabass_C 5", "Fiddle_C 5",
    "Fiddle_C 6", "OrchHarp_C 5", "PizzicatoStr_C 4", "PizzicatoStr_C 6",
    "PizzicatoStr_C 7", "Pizz. Strings-F#4", "StringEnsemble1_C 4", "StringEnsemble1_C 6",
    "StringOct1_C 4", "StringX1_C 3", "StringX1_C 5", "StringX1_C 7", "SynthStringsC4",
    "Viola_C 4", "Viola_C 6", "Violin1_C 5", "Violin1_C 6", "Violin1_C 7",
    "ChoirAahs_C 4", "ChoirAahs_C 5", "chor_voice_41", "Concert Choir-C6", "OohVoiceC3",
    "Solo Vox-G4", "SynthVoice4_C 5", "Voice Loop-F4", "Voice Oohs-B4", "VoiceOohs3_C 5",
    "VoiceOohs3_C 6", "VoiceOohs3_C 7", "vox_3", "vox_douoh2", "vox_eah", "vox_moah",
    "vox_music", "vox_musiclow", "vox_ooh2", "vox_thea", "voxAccordion", "voxnah1",
    "AltoSax_C 4", "AltoSax_C 6", "AltoSax_C 7", "BaritoneSax_C 4", "Brass1_C 4",
    "Brass1_C 5", "Brass1_C 6", "FrenchHorn1_C 5", "FrenchHorn1_C 6", "FrenchHorn1_C 7",
    "French Horn F3", "Fr Horn mf G2", "MuteTrumpet1_C 5", "MuteTrumpet1_C 6",
    "MuteTrumpet1_C 7", "SopranoSax_C 4", "SopranoSax_C 6", "SopranoSax_C 7",
    "SynthBrass1_C 5", "SynthBrass1_C 6", "TenorSax_C 4", "TenorSax_C 6", "Trombone-G3",
    "Trumpet1_C 5", "Trumpet1_C 6", "Trumpet1_C 7", "Tuba1_C 5", "Tuba1_C 7", "Tuba-A#1",
    "Bagpipe_BK", "Bagpipe_C 5", "ChanterAx1", "Shanai_C 4", "Shanai_C 6", "Bassoon_C 5",
    "Bassoon_C 6", "Bassoon_C 7", "BlownBottle_C 5", "Breath Noise-2", "Chiff Flute",
    "Clarinet_C 5", "Clarinet_C 7", "Clarinet-E4", "EnglishHorn_C 5", "EnglishHorn_C 6",
    "EnglishHorn_C 7", "Flute_C 5", "Flute_C 6", "Flute_C 7", "Oboe_C 5", "Oboe_C 6",
    "Oboe_C 7", "Ocarina_C 5", "Pan Flute_1", "PanFlute_C 5", "PanFlute_C 7",
    "Piccolo_C 5", "Piccolo_C 6", "Piccolo_C 7", "Recorder_C 5", "Recorder_C 6",
    "Recorder_C 7", "Shakuhachi_C 5", "Shakuhachi_C 7", "ShakuLoop1_C 5", "Shenai-D3",
    "Whistle-A4",
};

// A new name can only go at the end, where it takes the next number and WaveSetSize(3) grows by
// itself. Put in front, it would take 0 from "AcousticSnare1_D 3" and move all the others up by
// one. Mind the commas too: C++ joins neighbouring string literals, so a lost comma merges two
// names and shifts the rest down.
const char* const kWaveSet3[] = {
    "AcousticSnare1_D 3", "AcousticSnare2_D 3", "ElectricSnare1_E 3",
    "ElectricSnare2_E 3", "Snare5_D 3", "Snare6_E 3", "SnareX_C5", "Dance Snare",
    "HandClap1_D#3", "HandClap2_D#3", "HandClap5_D#3", "Hand Clap", "Agogo_C 5",
    "AgogoHi6_G 5", "AgogoLo6_G#5", "HiAgogo1_G 5", "LoAgogo1_G#5", "Cowbell3_G#4",
    "Cowbell6_G#4", "BassDrum1_C 3", "BassDrum10_C 3", "BassDrum3_C 3", "BassDrum4_C 3",
    "BassDrum8_C 3", "BassDrum9_C 3", "Electronic Kick", "BongoHi6_C 5", "BongoLo6_C#5",
    "HiBongo1_C 5", "LoBongo1_C#5", "Cabasa1_A 5", "Cabasa6_A 5", "Guiro1_C#6",
    "Guiro6_C#6", "ShortGuiro1_C#6", "MuteCuica1_F#6", "OpenCuica1_G 6", "Vibraslap3_A#4",
    "Vibraslap6_A#4", "Maracas", "OpenTriangle1_A 6", "Claves1_D#6", "Claves6_D#6",
    "HiWoodBlock1_E 6", "LoWoodBlock1_F 6", "Woodblock_C 4", "WoodblockHi6_E 6",
    "WoodblockLo6_F 6", "Wood Block Med", "SideStick1_C#3", "SideStick2_C#3",
    "SideStick5_C#3", "Tambourine3_F#4", "ClosedHat1_F#3", "ClosedHat5_F#3", "HatSlice",
    "OpenHat1_A#3", "OpenHat5_A#3", "PedalHat1_G#3", "PedalHat5_G#3",
    "Hi-Hat Closed Soft", "Hi-Hat Pedal", "conga1", "CongaHiMute6_D 5",
    "CongaHiOpen6_D#5", "CongaLow6_E 5", "LowConga1_E 5", "MuteHiConga1_D 5",
    "OpenHiConga1_D#5", "CrashCym6_C#4", "RideBell6_F 4", "RidePing6_D#4",
    "FloorTom1_F 3", "FloorTom5_F 3", "LoFloorTom3_F 3", "MelodicTom_C 5",
    "SynthDrum_C 5", "TaikoDrum_C 4", "Taiko Drum", "HiTimbale1_F 5", "LoTimbale1_F#5",
    "TimbaleHi6_F 5", "TimbaleLo6_F#5", "Timpani_C 5", "Kalimba_C 4", "Kalimba_C 6",
    "Kalimba-C3", "Marimba1_C 4", "Marimba1_C 5", "Marimba1_C 6", "Marimba-C4",
    "SteelDrums_C 5", "SteelDrums_C 6", "Xylophone_C 5", "Xylophone-C7",
};

// The xperco names stand in text order, not by their digits: "xperco1960" is 39 and "xperco2" is
// 40. Don't work out a position from the number within a name.
const char* const kWaveSet4[] = {
    "BirdsFX_C 5", "breathnoise31", "DogBark6_E 6", "fx_clapping", "fx_clikching1",
    "fx_doorCreak", "fx_horse", "fx_insect1", "fx_laugh", "fx_laugh1", "fx_manscream1",
    "fx_phone1", "fx_pop1", "fx_slam", "fx_speedmove", "fx_steelspin", "fx_stepgravel",
    "fx_thunder", "Gunshot_C 4", "HorseRun6_E 6", "LongWhistle1_C 6", "Noise_C 4",
    "NoiseHP_C 4", "talking2", "Telephone2_G 5", "Train6_G#5", "WindChimes6_C 7",
    "DanceHitX1_C 3", "HitVoiceHit", "hitxf03", "hitxf05", "hitxf08", "hitxf089",
    "OrchestraHit1_C 4", "xperco1", "xperco10", "xperco190", "xperco1930", "xperco1950",
    "xperco1960", "xperco2", "xperco3", "xperco7", "GuitarFretNoise_C 4",
};

// The digit in a name is not its index. "+Curve2" to "+Curve6" happen to sit at 2 to 6, but
// "-Curve2" is 7 and "LoHi1" is 15.
const char* const kCurveNames[] = {
    "Linear", "DB Log", "+Curve2", "+Curve3", "+Curve4", "+Curve5", "+Curve6", "-Curve2",
    "-Curve3", "-Curve4", "-Curve5", "-Curve6", "+CurveX", "+Grad", "-Grad", "LoHi1",
    "LoHi2", "LoHi3", "HiLo1", "HiLo2", "HiLo3", "LoHiFine", "3Phase1", "3Phase2",
    "3Phase3", "Ripple1", "Ripple2", "Ripple3", "Ripple4", "Ripple5", "Ripple6",
    "-Ripple", "+Ripple",
};

// Entry 0 holds a place so that the named types start at 1 with "OldValves" and end at 15 with
// "SynDist3". Removing it would shift every type by one.
const char* const kDistortionTypeNames[] = {
    "", "OldValves", "TubeScream1", "SynthValve", "Grunge", "FbkValve", "TubeScream2",
    "FbkScream", "Bass1", "Rain", "Bass2", "Bass3", "Rock", "SynDist", "SynDist2",
    "SynDist3",
};

// A name here can't be turned back into a number, since "PeakInv" stands at both 14 and 26. The
// entry between "Sqrt2" (28) and "Fuzz" (30) must keep its place, or the five Fuzz types would
// each move down by one.
const char* const kShapeTypeNames[] = {
    "Shape Off", "Pulsewidth", "EdgeCrush", "Square", "Square2", "Square3", "Square4",
    "Quantize", "Minimum", "Maximum", "EdgeCrush2", "Random", "Random2", "Random3",
    "PeakInv", "Sqrt1", "Square5", "Exp1", "Ln1", "Ln2", "Ln3", "Ln4", "Tan1", "Cotan1",
    "Power1", "Sin1", "PeakInv", "Exp2", "Sqrt2", "", "Fuzz", "Fuzz2", "Fuzz3", "Fuzz4",
    "Fuzz5",
};

// Seven modes, 0 to 6; the size groups are uneven, with two Big, four Medium and one Small.
const char* const kReverbModeNames[] = {
    "Big1", "Big2", "Medium1", "Medium2", "Medium3", "Medium4", "Small",
};

// "None" is a real choice here, number 0. A number outside the table gives an empty text instead,
// so callers can tell the two apart.
const char* const kCurveModeNames[] = {
    "None", "Default", "Linear",
};

// Just two choices: 0 is "To-Vel" and 1 is "To-1", and 2 is already outside.
const char* const kModTargetNames[] = {
    "To-Vel", "To-1",
};

// "None" comes last here, at 3, while in the curve modes it is 0. A zeroed parameter therefore
// reads as "Lvl", not as switched off.
const char* const kPitchModeNames[] = {
    "Lvl", "Oct", "Lvl+Oct", "None",
};

// Up-first and down-first forms alternate from 0 to 9, for instance "UpDown" 2 and "DownUp" 3, and
// "RND" closes the table at 10.
const char* const kArpDirectionNames[] = {
    "Up", "Down", "UpDown", "DownUp", "UpDownUp", "DwnUpDwn", "UpDown+", "DownUp+",
    "Up+Down+", "Down+Up+", "RND",
};

// FMAlgorithmName takes an empty text as a sign that the number was outside, so each entry here
// needs a text of its own.
const char* const kFMAlgorithmNames[] = {
    "O(M(M(M)))", "O(M(M+M))", "O(M+M+M)", "O(M+M(M))",
};

// From 3 on the digit in the name equals the index, "Point3" at 3 up to "Point6" at 6; the first
// three entries have no such link.
const char* const kInterpolationNames[] = {
    "Default", "Rough", "Linear", "Point3", "Point4", "Point5", "Point6",
};

// Taking the table by reference to an array lets the compiler supply its length N, so the bound
// follows the table when names are added. A plain pointer would not compile here, which rules out
// passing a table whose length is lost.
template <std::size_t N>
std::string Lookup(const char* const (&table)[N], int index) {
  // The sign is tested before the cast because size_t has no negative values: -1 would turn into a
  // huge number. For the four FM algorithms, indices 0 to 3 pass while -1 and 4 return an empty
  // string.
  if (index < 0 || static_cast<std::size_t>(index) >= N) return {};
  // Builds a new std::string, so the caller owns its text. The constructor needs a real C string,
  // so a table must never hold a null pointer.
  return table[index];
}

// Keeps the low eight bits and reads them as -128..127. So 2 stays 2, 258 becomes 2 as well, and
// 255 becomes -1, which Lookup then rejects. Numbers above 127 thus never reach a table entry by
// their plain value.
int AsSignedByte(int n) { return static_cast<std::int8_t>(static_cast<std::uint8_t>(n)); }

}  // namespace

// Each table is an array type of its own length, so a switch is needed rather than an array of
// tables. A further set needs a case here, one in WaveformName, and a higher kWaveSetCount in the
// header.
int WaveSetSize(int set) {
  switch (set) {
    // The size is one more than the last valid index: 120 for this set, whose waves run from 0 to
    // 119.
    case 0: return static_cast<int>(std::size(kWaveSet0));
    case 1: return static_cast<int>(std::size(kWaveSet1));
    case 2: return static_cast<int>(std::size(kWaveSet2));
    case 3: return static_cast<int>(std::size(kWaveSet3));
    case 4: return static_cast<int>(std::size(kWaveSet4));
    // With 0 for an unknown set, a loop from 0 up to the size simply does nothing.
    default: return 0;
  }
}

// An unknown set and an index outside a known set both give an empty text, so the result doesn't
// tell which of the two was wrong. For example, set 0 with index 6 gives "Sine", and set 4 with
// index 44 gives nothing because that set ends at 43.
std::string WaveformName(int set, int index) {
  switch (set) {
    case 0: return Lookup(kWaveSet0, index);
    case 1: return Lookup(kWaveSet1, index);
    case 2: return Lookup(kWaveSet2, index);
    case 3: return Lookup(kWaveSet3, index);
    case 4: return Lookup(kWaveSet4, index);
    default: return {};
  }
}

std::string CurveName(int index) { return Lookup(kCurveNames, index); }
std::string DistortionTypeName(int index) { return Lookup(kDistortionTypeNames, index); }
std::string ShapeTypeName(int index) { return Lookup(kShapeTypeNames, index); }
std::string ReverbModeName(int index) { return Lookup(kReverbModeNames, index); }
std::string CurveModeName(int index) { return Lookup(kCurveModeNames, index); }
std::string ModTargetName(int index) { return Lookup(kModTargetNames, index); }
// The number is cut to a signed byte before the range check, so 257 gives "Oct" here, where the
// calls without that step would return an empty text.
std::string PitchModeName(int index) { return Lookup(kPitchModeNames, AsSignedByte(index)); }
std::string ArpDirectionName(int index) { return Lookup(kArpDirectionNames, AsSignedByte(index)); }
std::string InterpolationName(int index) { return Lookup(kInterpolationNames, index); }

// Replaces the empty result of Lookup, so -1 and 4 both read "None" and a caller always gets
// something to show.
std::string FMAlgorithmName(int index) {
  std::string name = Lookup(kFMAlgorithmNames, index);
  return name.empty() ? "None" : name;
}

}  // namespace valuenames
