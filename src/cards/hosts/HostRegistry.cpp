/*
 * Registers six card classes with the registrar it is given, one template call each, so a further
 * host card needs its include and a line here.
 */
#include "cards/hosts/HostRegistry.h"

#include "cards/hosts/AudioChannelCard.h"
#include "cards/hosts/AudioInputCard.h"
#include "cards/hosts/AudioThrummerCard.h"
#include "cards/hosts/DesignHostCard.h"
#include "cards/hosts/SoundInCard.h"
#include "cards/hosts/VstHostCard.h"

void RegisterHostCards(TCardRegistrar& r) {
  r.Register<TInstrSoundIn1>();
  r.Register<TInstrAudioChannel1>();
  r.Register<TInstrAudioThrummer1>();
  r.Register<TAudioCard1>();
  r.Register<TPBPlugin>();
  r.Register<TInstrVSTMaster1>();
}
