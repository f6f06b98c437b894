#include "cards/registry/EffectCards.h"

#include <cctype>
#include <iterator>
#include <string>

#include "cards/effects/FXAmpMod1.h"
#include "cards/effects/FXDelay1.h"
#include "cards/effects/FXDlyPitchScale11.h"
#include "cards/effects/FXDelay2.h"
#include "cards/effects/FXDelay4Tap1.h"
#include "cards/effects/FXChlanger1.h"
#include "cards/effects/FXChorus1.h"
#include "cards/effects/FXChorus3.h"
#include "cards/effects/FXConvolver1.h"
#include "cards/effects/FXEchoDelay1.h"
#include "cards/effects/FXFFT16BandEQ1.h"
#include "cards/effects/FXFFTFilter1.h"
#include "cards/effects/FXFFTVocoder1.h"
#include "cards/effects/FXFreeverb1.h"
#include "cards/effects/FXReverb.h"
#include "cards/effects/FXReverb2.h"
#include "cards/effects/FXReverb3.h"
#include "cards/effects/FXReverb4.h"
#include "cards/effects/FXXSReverb1.h"
#include "cards/effects/FXSTKNrev.h"
#include "cards/effects/FXSTKPRCRev.h"
#include "cards/effects/FXSTKPitShift.h"
#include "cards/effects/FXFlanger1.h"
#include "cards/effects/FXFlanger2.h"
#include "cards/effects/FXMultiDelay1.h"
#include "cards/effects/FXPan1.h"
#include "cards/effects/FXPitchscale3.h"
#include "cards/effects/FXSTKChorus.h"
#include "cards/effects/FXShift1.h"
#include "cards/effects/FXSurround1.h"
#include "cards/effects/FXMultiFilter1.h"
#include "cards/effects/FXMultiShaper1.h"
#include "cards/effects/FXDistortion1.h"
#include "cards/effects/FXDistortionFilterClip.h"
#include "cards/effects/FXRKFilter1.h"
#include "cards/effects/FXEqualizer1.h"
#include "cards/effects/FX5BandGraphicEQ1.h"
#include "cards/effects/FXButterworthFilter1.h"
#include "cards/effects/FXVuskFilter1.h"
#include "cards/effects/FXVuskFilter2.h"
#include "cards/effects/FXXScreamer1.h"
#include "cards/effects/FXCompressor1.h"
#include "cards/effects/UniversalFX1.h"
#include "cards/effects/FXChorusX.h"
#include "cards/effects/FX16BandVocoder1.h"
#include "cards/effects/FXEQVocoder1.h"
#include "cards/effects/FXMultiPlexer1.h"
#include "cards/effects/FXPhaser1.h"
#include "cards/effects/FXPhaserX.h"
#include "cards/effects/FXReverbX.h"

namespace {

// A card's row without its module identifier, which is its unit's name in
// capitals with ".DLL".
struct TRow {
  const char* Unit;
  const char* DisplayName;
  int32_t NumericId;
  const char* UniqueId;
  int32_t ParamCount, EditorWidth, EditorHeight;
  TEffectFamily Family;
  std::unique_ptr<TDSPPLuginX> (*Factory)();
};

using F = TEffectFamily;
const TRow kRows[] = {
    {"UniversalFX1", "Universal FX V 1.02", 4102, "UVFX", 327, 772, 314, F::Other, &UniversalFX1::CreateMultiEffectCard},
    {"FXEchoDelay1", "EchoDelay", 1269, "eCDl", 24, 467, 186, F::Delay, &FXEchoDelay1::CreateCard},
    {"FXMultiDelay1", "MultiDelay", 1268, "MdlY", 65, 667, 416, F::Delay, &FXMultiDelay1::CreateCard},
    {"FXDelay1", "UniversalDelay", 1215, "DlY2", 20, 467, 140, F::Delay, &FXDelay1::CreateCard},
    {"FXSurround1", "Surround", 1046, "sTkS", 16, 467, 116, F::Modulation, &FXSurround1::CreateCard},
    {"FXDelay2", "Delay", 1238, "DlY1", 15, 467, 116, F::Delay, &FXDelay2::CreateCard},
    {"FXDelay4Tap1", "4TapDelay", 1239, "DlY4", 23, 467, 186, F::Delay, &FXDelay4Tap1::CreateCard},
    {"FXShift1", "Shift", 1046, "sHFt", 14, 467, 116, F::Modulation, &FXShift1::CreateCard},
    {"FXFreeverb1", "FreeVerb", 1270, "frVb", 22, 540, 130, F::Reverb, &FXFreeverb1::CreateCard},
    {"FXSTKPRCRev", "PRCRev", 1330, "stKp", 12, 467, 116, F::Reverb, &FXSTKPRCRev::CreateCard},
    {"FXReverb", "Reverb", 1246, "rvTr", 28, 510, 200, F::Reverb, &FXReverb::CreateCard},
    {"FXReverb2", "Reverb2", 1245, "rvb2", 26, 510, 200, F::Reverb, &FXReverb2::CreateCard},
    {"FXReverb3", "XVerb", 1244, "xvbr", 24, 510, 200, F::Reverb, &FXReverb3::CreateCard},
    {"FXReverb4", "ModVerb", 1259, "MVBR", 32, 540, 294, F::Reverb, &FXReverb4::CreateCard},
    {"FXXSReverb1", "XSReverb", 1240, "xsRv", 21, 540, 116, F::Reverb, &FXXSReverb1::CreateCard},
    {"FXSTKNrev", "NRev", 1212, "stKR", 12, 467, 116, F::Reverb, &FXSTKNrev::CreateCard},
    {"FXFlanger1", "Flanger", 1241, "flnG", 19, 467, 116, F::Modulation, &FXFlanger1::CreateCard},
    {"FXFlanger2", "Flanger2", 1242, "fln2", 23, 467, 200, F::Modulation, &FXFlanger2::CreateCard},
    {"FXChlanger1", "Flanger3", 1257, "ChlN", 19, 467, 116, F::Modulation, &FXChlanger1::CreateCard},
    {"FXChorus1", "Chorus", 1311, "CHrS", 28, 467, 200, F::Modulation, &FXChorus1::CreateCard},
    {"FXPan1", "PanMod", 1214, "pMOd", 14, 467, 116, F::Modulation, &FXPan1::CreateCard},
    {"FXAmpMod1", "AmpMod", 1213, "AmOd", 14, 467, 116, F::Modulation, &FXAmpMod1::CreateCard},
    {"FXChorus3", "Chorus3", 1256, "Chr3", 19, 467, 116, F::Modulation, &FXChorus3::CreateCard},
    {"FXSTKChorus", "Chorus2", 1248, "stKC", 13, 467, 116, F::Modulation, &FXSTKChorus::CreateCard},
    {"FXFFT16BandEQ1", "16BandEQ", 1267, "16Eq", 71, 726, 370, F::Spectral, &FXFFT16BandEQ1::CreateCard},
    {"FXFFTFilter1", "Universal FFT V 1.02", 1267, "FFTL", 31, 522, 229, F::Spectral, &FXFFTFilter1::CreateCard},
    {"FXFFTVocoder1", "Vocoder", 1266, "FfVc", 31, 467, 198, F::Spectral, &FXFFTVocoder1::CreateCard},
    {"FXConvolver1", "Convolution", 1252, "ConV", 14, 467, 116, F::Spectral, &FXConvolver1::CreateCard},
    {"FXDlyPitchScale11", "PitchShift", 1312, "pCHs", 15, 467, 116, F::Modulation, &FXDlyPitchScale11::CreateCard},
    {"FXSTKPitShift", "PitchShift2", 1249, "stKP", 13, 467, 116, F::Modulation, &FXSTKPitShift::CreateCard},
    {"FXMultiFilter1", "MultiFilter", 1243, "MflT", 16, 467, 116, F::Filter, &FXMultiFilter1::CreateCard},
    {"FXMultiShaper1", "MultiShaper", 1250, "MshP", 14, 467, 116, F::Filter, &FXMultiShaper1::CreateCard},
    {"FXDistortion1", "Distortion", 1258, "Dsto", 17, 467, 116, F::Filter, &FXDistortion1::CreateCard},
    {"FXDistortionFilterClip", "Distortion2", 1251, "DsFL", 27, 467, 196, F::Filter, &FXDistortionFilterClip::CreateCard},
    {"FXRKFilter1", "AnalogFilter", 1046, "rkfl", 22, 577, 116, F::Filter, &FXRKFilter1::CreateCard},
    {"FXEqualizer1", "3BandEQ", 1216, "Eqlz", 17, 467, 126, F::Filter, &FXEqualizer1::CreateCard},
    {"FX5BandGraphicEQ1", "5BandEQ", 1247, "5bEq", 17, 467, 116, F::Filter, &FX5BandGraphicEQ1::CreateCard},
    {"FXButterworthFilter1", "BWFilter", 1237, "BwfL", 17, 467, 116, F::Filter, &FXButterworthFilter1::CreateCard},
    {"FXVuskFilter1", "RezFilter", 1046, "rzFL", 16, 0, 0, F::Filter, &FXVuskFilter1::CreateCard},
    {"FXVuskFilter2", "RezFilter2", 1046, "rzFL", 20, 0, 0, F::Filter, &FXVuskFilter2::CreateCard},
    {"FXXScreamer1", "TSCScreamFilter1", 1046, "", 16, 0, 0, F::Filter, &FXXScreamer1::CreateCard},
    {"FXCompressor1", "CDistortion", 1255, "CDSt", 20, 487, 116, F::Filter, &FXCompressor1::CreateCard},
    {"FXPitchscale3", "AmpMod", 1213, "pch3", 11, 0, 0, F::Modulation, &FXPitchscale3::CreateCard},
    {"FXReverbX", "ReverbX", 4121, "RvBX", 35, 772, 188, F::Reverb, &FXReverbX::CreateCard},
    {"FXChorusX", "ChorusX", 4122, "CrSX", 39, 772, 188, F::Modulation, &FXChorusX::CreateCard},
    {"FXPhaserX", "PhaserX", 4123, "PhrX", 35, 772, 188, F::Modulation, &FXPhaserX::CreateCard},
    {"FXPhaser1", "Phaser", 1253, "pHsr", 29, 467, 186, F::Modulation, &FXPhaser1::CreateCard},
    {"FXMultiPlexer1", "MultiPlexer", 1217, "MplX", 10, 467, 116, F::Other, &FXMultiPlexer1::CreateCard},
    {"FX16BandVocoder1", "Vocoder16", 1046, "16BE", 33, 0, 0, F::Filter, &FX16BandVocoder1::CreateCard},
    {"FXEQVocoder1", "Vocoder", 1046, "Voco", 28, 0, 0, F::Filter, &FXEQVocoder1::CreateCard},
};

}  // namespace

const std::vector<TEffectCardInfo>& EffectCardTable() {
  static std::vector<std::string> moduleIds;
  static const std::vector<TEffectCardInfo> table = [] {
    std::vector<TEffectCardInfo> t;
    moduleIds.reserve(std::size(kRows));  // the rows point into it: never reallocated
    for (const TRow& r : kRows) {
      std::string id = r.Unit;
      for (char& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      moduleIds.push_back(id + ".DLL");
      t.push_back({moduleIds.back().c_str(), r.Unit, r.DisplayName, r.NumericId, r.UniqueId, r.ParamCount,
                   r.EditorWidth, r.EditorHeight, r.Family, r.Factory});
    }
    return t;
  }();
  return table;
}
