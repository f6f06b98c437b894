/*
 * Enters the maths, note, controller, host value, voice and utility modules into a
 * TModuleRegistry, all in one function. Each call passes only a type, and that type carries the
 * module code: families such as TSPMath and TSPUtility are templates on the code, while
 * TSPConstant, TSPGate and the voice modules are classes of their own. Adding a module to one of
 * these groups therefore takes a new Register line with its type.
 */
#include "designer/ModuleRegistry.h"
#include "designer/modules/DesignerModules.h"
#include "designer/modules/MathModules.h"
#include "designer/modules/MidiModules.h"
#include "designer/modules/UtilityModules.h"
#include "designer/modules/VoiceCombiner.h"
#include "designer/modules/VoiceReduction.h"

void RegisterMathAndControlModules(TModuleRegistry& r) {
  // One- and two-input maths.
  r.Register<TSPMath<mcMultiply2>>();
  // Each code given to TSPMath here also has a row in the kMembers table of MathModules.cpp;
  // CreateMathModule returns null for a code without one.
  r.Register<TSPMath<mcDivide>>();
  r.Register<TSPMath<mcSubtract>>();
  r.Register<TSPMath<mcSine>>();
  r.Register<TSPMath<mcCosine>>();
  r.Register<TSPMath<mcArctan>>();
  r.Register<TSPMath<mcTan>>();
  r.Register<TSPMath<mcCotan>>();
  r.Register<TSPMath<mcPower>>();
  r.Register<TSPMath<mcSquareRoot>>();
  r.Register<TSPMath<mcSquare>>();
  r.Register<TSPMath<mcFloor>>();
  r.Register<TSPMath<mcCeil>>();
  r.Register<TSPMath<mcRound>>();
  r.Register<TSPMath<mcArcSine>>();
  r.Register<TSPMath<mcArcCos>>();
  r.Register<TSPMath<mcAbs>>();
  r.Register<TSPMath<mcLog2>>();
  r.Register<TSPMath<mcLog10>>();
  r.Register<TSPMath<mcSign>>();
  r.Register<TSPMath<mcInvert>>();
  r.Register<TSPMath<mcMin>>();
  r.Register<TSPMath<mcMax>>();
  r.Register<TSPMath<mcWrap>>();
  r.Register<TSPMath<mcPhase>>();
  r.Register<TSPMath<mcParabolicSine>>();
  r.Register<TSPMath<mcSine4thOrder>>();
  r.Register<TSPMath<mcSine6thOrder>>();
  r.Register<TSPMath<mcSine8thOrder>>();
  r.Register<TSPMath<mcFMOp>>();
  r.Register<TSPMath<mcFMOp6thOrder>>();
  r.Register<TSPMath<mcAdd2>>();
  r.Register<TSPMath<mcExp>>();
  r.Register<TSPMath<mcLn>>();
  r.Register<TSPMath<mcLogN>>();
  r.Register<TSPMath<mcFrac>>();
  r.Register<TSPMath<mcCycleToRad>>();
  r.Register<TSPMath<mcDegToRad>>();
  r.Register<TSPMath<mcGradToRad>>();
  r.Register<TSPMath<mcRadToCycle>>();
  r.Register<TSPMath<mcRadToDeg>>();
  r.Register<TSPMath<mcRadToGrad>>();
  r.Register<TSPMath<mcUnDenormalize>>();
  r.Register<TSPMath<mcUnDenormalize2>>();
  r.Register<TSPMath<mcSampleAndHold>>();
  r.Register<TSPMath<mcFMSineOp>>();
  // Carries the same label, Sub2, as mcSubtract, so the code is what tells the two modules apart.
  r.Register<TSPMath<mcSubtract2>>();
  // Constant and N-input maths.
  r.Register<TSPConstant>();
  // CreateMultiOpModule accepts just these two codes; another member of this family would need a
  // change there too.
  r.Register<TSPMultiOpMember<mcMultiAdd>>();
  r.Register<TSPMultiOpMember<mcMultiMultiply>>();
  // Notes, controllers and host values.
  r.Register<TSPGate>();
  r.Register<TSPNoteVelocity>();
  r.Register<TSPNotePitch>();
  // Sample rate, tempo and the measure values belong to the same family as the controllers and
  // differ from them by code.
  r.Register<TSPMidiMember<mcPitchBend>>();
  r.Register<TSPMidiMember<mcMidiController>>();
  r.Register<TSPMidiMember<mcMidiRpn>>();
  r.Register<TSPMidiMember<mcMidiNrpn>>();
  r.Register<TSPMidiMember<mcTickLength>>();
  r.Register<TSPMidiMember<mcBeatsPerMeasure>>();
  r.Register<TSPMidiMember<mcBeatValue>>();
  r.Register<TSPMidiMember<mcSampleRate>>();
  r.Register<TSPMidiMember<mcTempo>>();
  // Voices.
  r.Register<TSPVoiceCombiner>();
  r.Register<TSPVoiceReduction>();
  // Utilities.
  r.Register<TSPUtility<mcPitchToFrequency>>();
  r.Register<TSPUtility<mcFrequencyToPitch>>();
  r.Register<TSPUtility<mcClipper>>();
  r.Register<TSPUtility<mcQuantize>>();
  r.Register<TSPUtility<mcRelay1>>();
  r.Register<TSPUtility<mcRelay2>>();
  r.Register<TSPUtility<mcDiatonicTune1>>();
  r.Register<TSPUtility<mcMultiRelay>>();
  r.Register<TSPUtility<mcSyncRelay>>();
}
