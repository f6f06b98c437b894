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
  r.Register<UniversalFX1::TUniversalFX>();
  r.Register<FXEchoDelay1::TSynthCardEffect>();
  r.Register<FXMultiDelay1::TSynthCardEffect>();
  r.Register<FXDelay1::TUniversalDelay>();
  r.Register<FXSurround1::TSynthCardEffect>();
  r.Register<FXDelay2::TSynthCardEffect>();
  r.Register<FXDelay4Tap1::TSynthCardEffect>();
  r.Register<FXShift1::TSynthCardEffect>();
  r.Register<FXFreeverb1::TSCReverb3>();
  r.Register<FXSTKPRCRev::TSynthCardEffect>();
  r.Register<FXReverb::TSynthCardEffect>();
  r.Register<FXReverb2::TSCReverb2>();
  r.Register<FXReverb3::TSCReverb3>();
  r.Register<FXReverb4::TSCReverb3>();
  r.Register<FXXSReverb1::TSynthCardEffect>();
  r.Register<FXSTKNrev::TSynthCardEffect>();
  r.Register<FXFlanger1::TSynthCardEffect>();
  r.Register<FXFlanger2::TSynthCardEffect>();
  r.Register<FXChlanger1::TSynthCardEffect>();
  r.Register<FXChorus1::TSynthCardEffect>();
  r.Register<FXPan1::TSynthCardEffect>();
  r.Register<FXAmpMod1::TSynthCardEffect>();
  r.Register<FXChorus3::TSynthCardEffect>();
  r.Register<FXSTKChorus::TSynthCardEffect>();
  r.Register<FXFFT16BandEQ1::TSynthCardEffect>();
  r.Register<FXFFTFilter1::TUniversalFFT>();
  r.Register<FXFFTVocoder1::TFX_FFTVocoder1>();
  r.Register<FXConvolver1::TSynthCardEffect>();
  r.Register<FXDlyPitchScale11::TSynthCardEffect>();
  r.Register<FXSTKPitShift::TSynthCardEffect>();
  r.Register<FXMultiFilter1::TSynthCardEffect>();
  r.Register<FXMultiShaper1::TSynthCardEffect>();
  r.Register<FXDistortion1::TSynthCardEffect>();
  r.Register<FXDistortionFilterClip::TSynthCardEffect>();
  r.Register<FXRKFilter1::TSynthCardEffect>();
  r.Register<FXEqualizer1::TSynthCardEffect>();
  r.Register<FX5BandGraphicEQ1::TSynthCardEffect>();
  r.Register<FXButterworthFilter1::TSCReverb3>();
  r.Register<FXVuskFilter1::TSynthCardEffect>();
  r.Register<FXVuskFilter2::TSynthCardEffect>();
  r.Register<FXXScreamer1::TSynthCardEffect>();
  r.Register<FXCompressor1::TSynthCardEffect>();
  r.Register<FXPitchscale3::TSynthCardEffect>();
  r.Register<FXReverbX::TReverbX>();
  r.Register<FXChorusX::TChorusX>();
  r.Register<FXPhaserX::TPhaserX>();
  r.Register<FXPhaser1::TSynthCardEffect>();
  r.Register<FXMultiPlexer1::TSynthCardEffect>();
  r.Register<FX16BandVocoder1::TSynthCardEffect>();
  r.Register<FXEQVocoder1::TSynthCardEffect>();
}
