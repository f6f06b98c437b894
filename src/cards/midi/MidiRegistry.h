#pragma once
// The MIDI wing's cards: one line each in MidiRegistry.cpp.

#include "cards/base/CardRegistrar.h"

void RegisterMidiCards(TCardRegistrar& r);
