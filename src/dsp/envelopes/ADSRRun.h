#pragma once
// An ADSR stepped for a run of samples at once: the same steps as calling
// ProcessSample once per sample, with one call for the run.

#include <cstdint>

class TDSPADSR;

// count steps of e; values[k] is the envelope's Level after step k when
// levels is true, else its Output.
void StepADSRRun(TDSPADSR& e, double* values, int32_t count, bool levels);
