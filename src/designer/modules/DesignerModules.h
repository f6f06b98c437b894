#pragma once
// The module palette: every family registers its classes with the processor
// factory under their type codes. The factory calls this once, on first use.

void RegisterDesignerModules();

// One entry per group of families (each in its own file of this folder).
void RegisterMathAndControlModules();
void RegisterSourceAndFilterModules();
void RegisterEnvelopeAndEffectModules();
