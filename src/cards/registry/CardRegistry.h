#pragma once
// Every registered card of the wings, in the wings' order (effects,
// instruments, hosts), each registered in one line of its wing's registry
// file. The rack's card table and the suites over every card read this list.

#include <vector>

#include "cards/base/CardRegistrar.h"

const std::vector<TCardEntry>& RegisteredCards();
// The entry of a unit name or module id (any case, with or without ".DLL"); nullptr when none.
const TCardEntry* FindRegisteredCard(const std::string& unitOrModuleId);
