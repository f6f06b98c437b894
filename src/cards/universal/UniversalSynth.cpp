// The universal card: identity, construction, the sampler bank it holds.
#include "cards/universal/UniversalSynth.h"

#include "base/ResourceRegistry.h"
#include "base/UiServices.h"
#include "cards/voices/DSPPAMVoice3.h"
#include "cards/voices/PooledCardMaker.h"
#include "sampler/SamplerEngine.h"

using namespace universal;

namespace {
// The factory bank's resource name; none is shipped, so a card finds none and
// loads nothing (no message).
const char* const kFactoryBankResource = "SAMPLERBANKFX";
}  // namespace

std::unique_ptr<TDSPPLuginX> TPAMSynth2::Create(TDSPRateContext* context) { return MakePooledCard<TPAMSynth2>(context); }

TPAMSynth2::TPAMSynth2() {
  Engine = ProgramSamplerEngine();
  ImagePositions.fill(-1);
  for (int32_t i = 0; i < 6; ++i) {
    auto image = std::make_unique<TOscillatorImage>();
    image->OnBeforeChange = [this] { Lock(); };
    image->OnChanged = [this] { Unlock(); };
    Images.push_back(std::move(image));
  }
  ImageCount = 6;
  for (int32_t o = 0; o < kOscillators; ++o) {
    TPAMOscSettings& s = OscSettings[static_cast<size_t>(o)];
    s.ImgCount = ImageCount;
    s.ImageWave = [this, o](double* wave, int32_t count, double& scan, bool fromStart, double speedMod,
                            double readMod) { RenderOscImage(o, wave, count, scan, fromStart, speedMod, readMod); };
  }
  if (Engine && Engine->Banks.Count() == 0) {
    if (auto stream = LoadResourceStream(kFactoryBankResource)) Engine->LoadFactoryBank(stream->Bytes());
    // Without the factory bank an empty one stands in: the first place is the
    // default, never shared, and loaded banks are numbered after it.
    else Engine->Banks.NewBank(0, 0);
  }
  static const char* const kNames[] = {"Amp", "Pan", "Pitch", "Cutoff", "Flt3", "Flt4",
                                       "ModIn", "FXSend", "DrySend", "FM", "RM/AM", "Synch"};
  for (size_t e = 0; e < VoiceEnvelopeNames.size(); ++e)
    VoiceEnvelopeNames[e] = e < std::size(kNames) ? kNames[e] : "Env" + std::to_string(e);
  for (size_t e : {0u, 6u, 7u, 8u, 9u, 10u, 11u}) VoiceEnvelopeLevels[e] = 1.0;
  AddModTargets();
  InitOscRecords();
  HasEditor = true;
  EditorWidth = kIdentity.EditorWidth;
  EditorHeight = kIdentity.EditorHeight;
}

TPAMSynth2::~TPAMSynth2() {
  CancelPostsOf(MakePostHandler<TPAMSynth2, &TPAMSynth2::OnBankPost>(this));
  if (LoadedBank > 0 && Engine) Engine->Banks.ReleaseBank(LoadedBank);
  LoadedBank = 0;
}

void TPAMSynth2::Initialize() {
  TSynthCardXSPSynth::Initialize();
  AudioInputCount = 2;
  AudioOutputCount = 1;
  BuildPorts();
}
