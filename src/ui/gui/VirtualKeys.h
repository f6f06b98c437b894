#pragma once
// Qt key codes as the virtual-key codes the PC keyboard maps and the key
// routing use: letters, digits and the keys of the maps; 0 for the rest.

#include <cstdint>

uint16_t VirtualKey(int qtKey);
