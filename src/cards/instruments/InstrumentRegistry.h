#pragma once
// The instrument wing's cards: one line each in InstrumentRegistry.cpp.

#include "cards/base/CardRegistrar.h"

void RegisterInstrumentCards(TCardRegistrar& r);
