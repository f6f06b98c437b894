// How many errors ShowErrorMessage has said so far: a caller says nothing more
// when a step it ran already said why it failed.
#pragma once

#include <cstdint>

uint64_t ErrorMessagesShown();
