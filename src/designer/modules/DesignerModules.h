#pragma once
// The module groups, each registering its classes in its own file of this
// folder, one line per class.

class TModuleRegistry;

// Every group into the registry given.
void RegisterDesignerModules(TModuleRegistry& r);
// Every group again into the factory's registry, replacing whatever was
// registered under their codes since.
void RegisterDesignerModules();

void RegisterMathAndControlModules(TModuleRegistry& r);
void RegisterSourceAndFilterModules(TModuleRegistry& r);
void RegisterEnvelopeAndEffectModules(TModuleRegistry& r);
