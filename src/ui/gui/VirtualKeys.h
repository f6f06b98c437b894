#pragma once
// Qt key codes as the virtual-key codes the PC keyboard maps and the key
// routing use: letters, digits and the keys of the maps; 0 for the rest.
// One table serves both ways: the key map dialog labels a stored code with
// the key that sends it.

#include <QString>
#include <cstdint>

uint16_t VirtualKey(int qtKey);
// The Qt key that sends a virtual-key code, 0 when no key of the table does.
int QtKeyOfVirtualKey(uint16_t code);
// The label of the key that sends a code ("Z", "[", "Left"); empty when no key sends it.
QString VirtualKeyText(uint16_t code);
