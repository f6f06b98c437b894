/*
 * Lists the effect cards that can be created, each row joining a card's names, numbers, code and
 * family to the function that builds it. The card headers are included for those functions alone;
 * each sits in its card's namespace, so the many called CreateCard do not clash. Nothing is
 * created here: a caller picks a row and calls its function when it wants a card.
 */
#include "cards/EffectCards.h"

#include "cards/FXAmpMod1.h"
#include "cards/FXDelay1.h"
#include "cards/FXDelay2.h"
#include "cards/FXDelay4Tap1.h"
#include "cards/FXChlanger1.h"
#include "cards/FXChorus1.h"
#include "cards/FXChorus3.h"
#include "cards/FXEchoDelay1.h"
#include "cards/FXFreeverb1.h"
#include "cards/FXReverb.h"
#include "cards/FXReverb2.h"
#include "cards/FXReverb3.h"
#include "cards/FXReverb4.h"
#include "cards/FXXSReverb1.h"
#include "cards/FXSTKNrev.h"
#include "cards/FXSTKPRCRev.h"
#include "cards/FXFlanger1.h"
#include "cards/FXFlanger2.h"
#include "cards/FXMultiDelay1.h"
#include "cards/FXPan1.h"
#include "cards/FXSTKChorus.h"
#include "cards/FXShift1.h"
#include "cards/FXSurround1.h"
#include "cards/UniversalFX1.h"

// The rows are filled by position, so a field added in the middle of TEffectCardInfo shifts what
// follows, and two neighbouring numbers swapped by mistake would still compile. The number after
// the display name does not identify a card: Surround and Shift both have 1046. The four-character
// codes do differ from row to row, and a new row needs one of its own. Display names do not follow
// module names either: FXDelay1 shows as UniversalDelay, FXDelay2 as Delay and FXChlanger1 as
// Flanger3. Rows are not grouped by family, so select by the family field.
const std::vector<TEffectCardInfo>& EffectCardTable() {
  static const std::vector<TEffectCardInfo> table{
      {"UNIVERSALFX1.DLL", "UniversalFX1", "Universal FX V 1.02", 4102, "UVFX", 327, 772, 314, TEffectFamily::Other,
       &UniversalFX1::CreateMultiEffectCard},
      {"FXECHODELAY1.DLL", "FXEchoDelay1", "EchoDelay", 1269, "eCDl", 24, 467, 186, TEffectFamily::Delay,
       &FXEchoDelay1::CreateCard},
      {"FXMULTIDELAY1.DLL", "FXMultiDelay1", "MultiDelay", 1268, "MdlY", 65, 667, 416, TEffectFamily::Delay,
       &FXMultiDelay1::CreateCard},
      {"FXDELAY1.DLL", "FXDelay1", "UniversalDelay", 1215, "DlY2", 20, 467, 140, TEffectFamily::Delay,
       &FXDelay1::CreateCard},
      {"FXSURROUND1.DLL", "FXSurround1", "Surround", 1046, "sTkS", 16, 467, 116, TEffectFamily::Modulation,
       &FXSurround1::CreateCard},
      {"FXDELAY2.DLL", "FXDelay2", "Delay", 1238, "DlY1", 15, 467, 116, TEffectFamily::Delay, &FXDelay2::CreateCard},
      {"FXDELAY4TAP1.DLL", "FXDelay4Tap1", "4TapDelay", 1239, "DlY4", 23, 467, 186, TEffectFamily::Delay,
       &FXDelay4Tap1::CreateCard},
      {"FXSHIFT1.DLL", "FXShift1", "Shift", 1046, "sHFt", 14, 467, 116, TEffectFamily::Modulation,
       &FXShift1::CreateCard},
      {"FXFREEVERB1.DLL", "FXFreeverb1", "FreeVerb", 1270, "frVb", 22, 540, 130, TEffectFamily::Reverb,
       &FXFreeverb1::CreateCard},
      {"FXSTKPRCREV.DLL", "FXSTKPRCRev", "PRCRev", 1330, "stKp", 12, 467, 116, TEffectFamily::Reverb,
       &FXSTKPRCRev::CreateCard},
      {"FXREVERB.DLL", "FXReverb", "Reverb", 1246, "rvTr", 28, 510, 200, TEffectFamily::Reverb, &FXReverb::CreateCard},
      {"FXREVERB2.DLL", "FXReverb2", "Reverb2", 1245, "rvb2", 26, 510, 200, TEffectFamily::Reverb,
       &FXReverb2::CreateCard},
      {"FXREVERB3.DLL", "FXReverb3", "XVerb", 1244, "xvbr", 24, 510, 200, TEffectFamily::Reverb,
       &FXReverb3::CreateCard},
      {"FXREVERB4.DLL", "FXReverb4", "ModVerb", 1259, "MVBR", 32, 540, 294, TEffectFamily::Reverb,
       &FXReverb4::CreateCard},
      {"FXXSREVERB1.DLL", "FXXSReverb1", "XSReverb", 1240, "xsRv", 21, 540, 116, TEffectFamily::Reverb,
       &FXXSReverb1::CreateCard},
      {"FXSTKNREV.DLL", "FXSTKNrev", "NRev", 1212, "stKR", 12, 467, 116, TEffectFamily::Reverb, &FXSTKNrev::CreateCard},
      {"FXFLANGER1.DLL", "FXFlanger1", "Flanger", 1241, "flnG", 19, 467, 116, TEffectFamily::Modulation,
       &FXFlanger1::CreateCard},
      {"FXFLANGER2.DLL", "FXFlanger2", "Flanger2", 1242, "fln2", 23, 467, 200, TEffectFamily::Modulation,
       &FXFlanger2::CreateCard},
      {"FXCHLANGER1.DLL", "FXChlanger1", "Flanger3", 1257, "ChlN", 19, 467, 116, TEffectFamily::Modulation,
       &FXChlanger1::CreateCard},
      {"FXCHORUS1.DLL", "FXChorus1", "Chorus", 1311, "CHrS", 28, 467, 200, TEffectFamily::Modulation,
       &FXChorus1::CreateCard},
      {"FXPAN1.DLL", "FXPan1", "PanMod", 1214, "pMOd", 14, 467, 116, TEffectFamily::Modulation, &FXPan1::CreateCard},
      {"FXAMPMOD1.DLL", "FXAmpMod1", "AmpMod", 1213, "AmOd", 14, 467, 116, TEffectFamily::Modulation,
       &FXAmpMod1::CreateCard},
      {"FXCHORUS3.DLL", "FXChorus3", "Chorus3", 1256, "Chr3", 19, 467, 116, TEffectFamily::Modulation,
       &FXChorus3::CreateCard},
      {"FXSTKCHORUS.DLL", "FXSTKChorus", "Chorus2", 1248, "stKC", 13, 467, 116, TEffectFamily::Modulation,
       &FXSTKChorus::CreateCard},
  };
  // The table is built on the first call, which allocates, so make that call before any real-time
  // work. Later calls return the same vector, and references to its rows stay valid until the
  // program ends.
  return table;
}
