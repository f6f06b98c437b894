#pragma once
// The effect wing's cards: one line each in EffectRegistry.cpp. A new effect
// card is its class (with its kIdentity) and a line there.

#include "cards/base/CardRegistrar.h"

void RegisterEffectCards(TCardRegistrar& r);
