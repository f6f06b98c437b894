#pragma once
// The host wing's cards: one line each in HostRegistry.cpp.

#include "cards/base/CardRegistrar.h"

void RegisterHostCards(TCardRegistrar& r);
