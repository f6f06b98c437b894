#pragma once
// Every filter class.

#include "dsp/filters/ButterworthFilters.h"
#include "dsp/filters/DSPFilters1.h"
#include "dsp/filters/DSPFilters2.h"
#include "dsp/filters/DSPOnePoleFilter1.h"
#include "dsp/filters/LadderFilters.h"
#include "dsp/filters/RBJFilters.h"
#include "dsp/filters/ResonantFilters.h"
#include "dsp/filters/SimpleFilters.h"
#include "dsp/filters/StateVariableFilters.h"
