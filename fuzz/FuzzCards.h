#pragma once
// The built-in cards whose chunks fuzz_program_files reads, picked by a byte;
// the seed corpus writes one chunk of each. New cards go at the end, so the
// picks of kept inputs stay on their cards.
#include <cstddef>

inline constexpr const char* kFuzzChunkCards[] = {
    "MonoSynth1Osc", "MonoFMSynth1Osc", "MonoKick1Osc", "MonoPerc1Osc", "MonoNoise2", "Instr1OscHiHat1",
    "InstrDrumTamdor1", "InstrFMTobrinSuper", "KT719", "Fenwald1", "Pellomar", "Pellomar20",
    "Trevanik", "Trevanik2", "wuxen1", "Wuxen2", "Wuxen3",
    "InstrBasicKPS1", "InstrBasicTube1", "InstrKPSSynthMulti1",
    "InstrTemplate1Osc", "InstrTemplate2OSC", "InstrTemplate3OSC", "InstrTemplate6OSC", "InstrZOVEzede2",
    "InstrVUZErizu3", "InstrVAZOzevo6", "InstrLiteSynth1Osc", "INSTRZEviva2",
    "InstrRUVEZorud6", "InstrXSFM2Osc2", "InstrFMXS2OSC",
    "SeqTestCard",
    "Sorvane1", "Sorvane2", "Sorvane3", "Sorvane6", "instrXSPSynthDist1", "InstrXDegreeSynth3",
    "InstrMidiChanSplit", "InstrMIDIKeySplit", "InstrMidiRouter", "InstrMidiIn", "InstrArpeggiator",
    "instrMidiArpGen", "InstrMidiArpeggiator", "instrMidiArpX",
    "KeltridA",
    "InstrFlute1", "InstrWoodWind1", "InstrStifKarp1", "InstrPlucked1", "InstrRhodes1", "InstrWurlitzer1",
    "InstrPercFlut1", "InstrHevyMetl1", "InstrBowed1", "InstrBlowBotl1", "InstrBeeThree1", "InstrTubeBell1",
    "InstrBrass1", "InstrShakers1", "InstrFMVoices1", "InstrSitar1", "InstrSaxofony1", "InstrBlowHole1",
    "InstrMesh2D1", "InstrBandedWG1", "InstrModalbar1",
    "OstrelFM6", "Brunox",
    "InstrSamplerJorvex2", "InstrSampler21Instr", "InstrSampler21Sample",
    "PAMSynth2"};
inline constexpr size_t kFuzzChunkCardCount = sizeof(kFuzzChunkCards) / sizeof(kFuzzChunkCards[0]);
