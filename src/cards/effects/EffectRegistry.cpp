/*
 * Hands the effect card classes to the registrar it is given, one template call per class in a
 * fixed sequence. The calls pass nothing but the type, so what tells one card from another has to
 * come from the class itself, as with the static kIdentity of the cards. The function keeps no
 * state and looks at no result. Each class named in a call needs its header among the includes
 * above.
 */
#include "cards/effects/EffectRegistry.h"

#include "cards/effects/FX16BandVocoder1.h"
#include "cards/effects/FX5BandGraphicEQ1.h"
#include "cards/effects/FXAmpMod1.h"
#include "cards/effects/FXButterworthFilter1.h"
#include "cards/effects/FXChlanger1.h"
#include "cards/effects/FXChorus1.h"
#include "cards/effects/FXChorus3.h"
#include "cards/effects/FXChorusX.h"
#include "cards/effects/FXCompressor1.h"
#include "cards/effects/FXConvolver1.h"
#include "cards/effects/FXDelay1.h"
#include "cards/effects/FXDelay2.h"
#include "cards/effects/FXDelay4Tap1.h"
#include "cards/effects/FXDistortion1.h"
#include "cards/effects/FXDistortionFilterClip.h"
#include "cards/effects/FXDlyPitchScale11.h"
#include "cards/effects/FXEQVocoder1.h"
#include "cards/effects/FXEchoDelay1.h"
#include "cards/effects/FXEqualizer1.h"
#include "cards/effects/FXFFT16BandEQ1.h"
#include "cards/effects/FXFFTFilter1.h"
#include "cards/effects/FXFFTVocoder1.h"
#include "cards/effects/FXFlanger1.h"
#include "cards/effects/FXFlanger2.h"
#include "cards/effects/FXFreeverb1.h"
#include "cards/effects/FXMultiDelay1.h"
#include "cards/effects/FXMultiFilter1.h"
#include "cards/effects/FXMultiPlexer1.h"
#include "cards/effects/FXMultiShaper1.h"
#include "cards/effects/FXPan1.h"
#include "cards/effects/FXPhaser1.h"
#include "cards/effects/FXPhaserX.h"
#include "cards/effects/FXPitchscale3.h"
#include "cards/effects/FXRKFilter1.h"
#include "cards/effects/FXReverb.h"
#include "cards/effects/FXReverb2.h"
#include "cards/effects/FXReverb3.h"
#include "cards/effects/FXReverb4.h"
#include "cards/effects/FXReverbX.h"
#include "cards/effects/FXSTKChorus.h"
#include "cards/effects/FXSTKNrev.h"
#include "cards/effects/FXSTKPRCRev.h"
#include "cards/effects/FXSTKPitShift.h"
#include "cards/effects/FXShift1.h"
#include "cards/effects/FXSurround1.h"
#include "cards/effects/FXVuskFilter1.h"
#include "cards/effects/FXVuskFilter2.h"
#include "cards/effects/FXXSReverb1.h"
#include "cards/effects/FXXScreamer1.h"
#include "cards/effects/UniversalFX1.h"

// In the order the rack and the suites have always listed them.
void RegisterEffectCards(TCardRegistrar& r) {
  // The class is written with its namespace because each card has a namespace of its own, spelled
  // like its header and, in cards such as FXAmpMod1, like the Unit string of its identity.
  r.Register<UniversalFX1::TUniversalFX1>();
  // The calls don't follow the alphabet as the includes do. Sorting them the same way would change
  // the sequence in which the registrar receives the cards.
  r.Register<FXEchoDelay1::TFXEchoDelay1>();
  r.Register<FXMultiDelay1::TFXMultiDelay1>();
  r.Register<FXDelay1::TFXDelay1>();
  r.Register<FXSurround1::TFXSurround1>();
  r.Register<FXDelay2::TFXDelay2>();
  r.Register<FXDelay4Tap1::TFXDelay4Tap1>();
  r.Register<FXShift1::TFXShift1>();
  r.Register<FXFreeverb1::TFXFreeverb1>();
  r.Register<FXSTKPRCRev::TFXSTKPRCRev>();
  r.Register<FXReverb::TFXReverb>();
  r.Register<FXReverb2::TFXReverb2>();
  r.Register<FXReverb3::TFXReverb3>();
  r.Register<FXReverb4::TFXReverb4>();
  r.Register<FXXSReverb1::TFXXSReverb1>();
  r.Register<FXSTKNrev::TFXSTKNrev>();
  r.Register<FXFlanger1::TFXFlanger1>();
  r.Register<FXFlanger2::TFXFlanger2>();
  r.Register<FXChlanger1::TFXChlanger1>();
  r.Register<FXChorus1::TFXChorus1>();
  r.Register<FXPan1::TFXPan1>();
  // A card's identity is static constexpr, so it can be read from the type without a card object.
  // This one carries UniqueId "AmOd" and a parameter count of 14.
  r.Register<FXAmpMod1::TFXAmpMod1>();
  r.Register<FXChorus3::TFXChorus3>();
  r.Register<FXSTKChorus::TFXSTKChorus>();
  r.Register<FXFFT16BandEQ1::TFXFFT16BandEQ1>();
  r.Register<FXFFTFilter1::TFXFFTFilter1>();
  r.Register<FXFFTVocoder1::TFXFFTVocoder1>();
  r.Register<FXConvolver1::TFXConvolver1>();
  r.Register<FXDlyPitchScale11::TFXDlyPitchScale11>();
  r.Register<FXSTKPitShift::TFXSTKPitShift>();
  r.Register<FXMultiFilter1::TFXMultiFilter1>();
  r.Register<FXMultiShaper1::TFXMultiShaper1>();
  r.Register<FXDistortion1::TFXDistortion1>();
  r.Register<FXDistortionFilterClip::TFXDistortionFilterClip>();
  r.Register<FXRKFilter1::TFXRKFilter1>();
  r.Register<FXEqualizer1::TFXEqualizer1>();
  // Shown to the user as "5BandEQ": the display name comes from the identity, so renaming the C++
  // class leaves it alone.
  r.Register<FX5BandGraphicEQ1::TFX5BandGraphicEQ1>();
  // The ClassName string in this card's identity ends in TSCReverb3, so a search for that string
  // and one for the C++ class lead to different places.
  r.Register<FXButterworthFilter1::TFXButterworthFilter1>();
  r.Register<FXVuskFilter1::TFXVuskFilter1>();
  r.Register<FXVuskFilter2::TFXVuskFilter2>();
  r.Register<FXXScreamer1::TFXXScreamer1>();
  r.Register<FXCompressor1::TFXCompressor1>();
  r.Register<FXPitchscale3::TFXPitchscale3>();
  r.Register<FXReverbX::TFXReverbX>();
  r.Register<FXChorusX::TFXChorusX>();
  r.Register<FXPhaserX::TFXPhaserX>();
  r.Register<FXPhaser1::TFXPhaser1>();
  r.Register<FXMultiPlexer1::TFXMultiPlexer1>();
  // This identity sets NeedsInput, which the amplitude modulator, the graphic equaliser and the
  // Butterworth filter leave at its default.
  r.Register<FX16BandVocoder1::TFX16BandVocoder1>();
  // A line added after this one leaves the earlier cards in their places; one put higher up moves
  // each card below it by one.
  r.Register<FXEQVocoder1::TFXEQVocoder1>();
}
