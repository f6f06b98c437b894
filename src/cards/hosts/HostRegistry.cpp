#include "cards/hosts/HostRegistry.h"

#include "cards/hosts/AudioChannelCard.h"
#include "cards/hosts/AudioInputCard.h"
#include "cards/hosts/AudioThrummerCard.h"
#include "cards/hosts/DesignHostCard.h"
#include "cards/hosts/SoundInCard.h"
#include "cards/hosts/VstHostCard.h"

void RegisterHostCards(TCardRegistrar& r) {
  r.Register<TSoundInCard>();
  r.Register<TAudioChannelX>();
  r.Register<TAudioThrummer>();
  r.Register<TAudioCard>();
  r.Register<TPBPlugin>();
  r.Register<TVSTPluginMaster>();
}
