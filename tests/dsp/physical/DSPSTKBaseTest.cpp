/*
 * Pushes single inputs through the reed and jet excitation tables, a new table each time, and
 * checks that the base instrument's note and control hooks leave input and output as they were.
 */
#include <gtest/gtest.h>

#include <vector>

#include "dsp/physical/DSPSTKBase.h"

namespace {

double Reed(double x) {
  TDSPSTK_ReedTabl t;
  t.Input = x;
  t.ProcessSample();
  return t.Output;
}

// Without setLimit the limit argument is ignored and the table keeps its initial limit.
double Jet(double x, double limit, bool setLimit) {
  TDSPSTK_JetTabl t;
  if (setLimit) t.SetLimit(limit);
  t.Input = x;
  t.ProcessSample();
  return t.Output;
}

}  // namespace

TEST(DSPSTKBase, ExcitationTableEdgeCases) {
  struct TCase {
    const char* What;
    double Got;
    double Want;
  };
  // The reed rows follow 0.6 - 0.8 x held to -1..1; the jet rows follow x (x x - 1) held to the
  // limit, so 2 gives 6, held at 1.
  const TCase cases[] = {
      {"reed, input 0: the offset", Reed(0.0), 0.6},
      {"reed, input 2: exactly the lower bound", Reed(2.0), -1.0},
      {"reed, input 3: -1.8 held at -1", Reed(3.0), -1.0},
      {"reed, input -1: 1.4 held at 1", Reed(-1.0), 1.0},
      {"reed, input 0.5", Reed(0.5), 0.2},
      {"jet, limit never set", Jet(0.5, 0.0, false), 0.0},
      {"jet, limit never set, large input", Jet(-3.0, 0.0, false), 0.0},
      {"jet, inside the limit", Jet(0.5, 1.0, true), 0.5 * (0.25 - 1.0)},
      {"jet, above the limit", Jet(2.0, 1.0, true), 1.0},
      {"jet, below minus the limit", Jet(-2.0, 1.0, true), -1.0},
  };
  for (const TCase& c : cases) EXPECT_DOUBLE_EQ(c.Got, c.Want) << c.What;
}

TEST(DSPSTKBase, InstrumentHooksOfTheBaseChangeNothing) {
  TDSPSTK_Instrmnt i;
  EXPECT_EQ(i.Output, 0.0);
  // Nonzero, so that an input passed through would show in Output.
  i.Input = 0.75;
  i.NoteOn(440.0, 1.0);
  i.SetFrequency(220.0);
  i.ControlChange(2, 64.0);
  i.NoteOff(0.5);
  EXPECT_EQ(i.Output, 0.0);
  EXPECT_EQ(i.Input, 0.75);
  i.ProcessSample();
  EXPECT_EQ(i.Output, 0.0);
}
