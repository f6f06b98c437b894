#include "designer/modules/DesignerModules.h"
#include "designer/modules/MathModules.h"
#include "designer/modules/MidiModules.h"
#include "designer/modules/UtilityModules.h"
#include "designer/modules/VoiceCombiner.h"
#include "designer/modules/VoiceReduction.h"
#include "designer/ProcessorList.h"

namespace {
template <int32_t Code>
std::unique_ptr<TSPBase> MathCreator() {
  return CreateMathModule(Code);
}
template <int32_t Code>
std::unique_ptr<TSPBase> MidiCreator() {
  return CreateMidiModule(Code);
}
template <int32_t Code>
std::unique_ptr<TSPBase> UtilityCreator() {
  return CreateUtilityModule(Code);
}
template <class T>
std::unique_ptr<TSPBase> Plain() {
  return std::make_unique<T>();
}
std::unique_ptr<TSPBase> MultiAdd() { return std::make_unique<TSPMultiOp>(false); }
std::unique_ptr<TSPBase> MultiMultiply() { return std::make_unique<TSPMultiOp>(true); }
}  // namespace

void RegisterMathAndControlModules() {
  // One- and two-input maths.
  RegisterProcessorClass(27, MathCreator<27>);
  RegisterProcessorClass(31, MathCreator<31>);
  RegisterProcessorClass(32, MathCreator<32>);
  RegisterProcessorClass(33, MathCreator<33>);
  RegisterProcessorClass(34, MathCreator<34>);
  RegisterProcessorClass(35, MathCreator<35>);
  RegisterProcessorClass(36, MathCreator<36>);
  RegisterProcessorClass(37, MathCreator<37>);
  RegisterProcessorClass(38, MathCreator<38>);
  RegisterProcessorClass(39, MathCreator<39>);
  RegisterProcessorClass(40, MathCreator<40>);
  RegisterProcessorClass(41, MathCreator<41>);
  RegisterProcessorClass(42, MathCreator<42>);
  RegisterProcessorClass(43, MathCreator<43>);
  RegisterProcessorClass(44, MathCreator<44>);
  RegisterProcessorClass(45, MathCreator<45>);
  RegisterProcessorClass(46, MathCreator<46>);
  RegisterProcessorClass(47, MathCreator<47>);
  RegisterProcessorClass(48, MathCreator<48>);
  RegisterProcessorClass(49, MathCreator<49>);
  RegisterProcessorClass(97, MathCreator<97>);
  RegisterProcessorClass(112, MathCreator<112>);
  RegisterProcessorClass(113, MathCreator<113>);
  RegisterProcessorClass(114, MathCreator<114>);
  RegisterProcessorClass(115, MathCreator<115>);
  RegisterProcessorClass(116, MathCreator<116>);
  RegisterProcessorClass(117, MathCreator<117>);
  RegisterProcessorClass(118, MathCreator<118>);
  RegisterProcessorClass(119, MathCreator<119>);
  RegisterProcessorClass(120, MathCreator<120>);
  RegisterProcessorClass(121, MathCreator<121>);
  RegisterProcessorClass(127, MathCreator<127>);
  RegisterProcessorClass(129, MathCreator<129>);
  RegisterProcessorClass(130, MathCreator<130>);
  RegisterProcessorClass(131, MathCreator<131>);
  RegisterProcessorClass(132, MathCreator<132>);
  RegisterProcessorClass(133, MathCreator<133>);
  RegisterProcessorClass(134, MathCreator<134>);
  RegisterProcessorClass(135, MathCreator<135>);
  RegisterProcessorClass(136, MathCreator<136>);
  RegisterProcessorClass(137, MathCreator<137>);
  RegisterProcessorClass(138, MathCreator<138>);
  RegisterProcessorClass(139, MathCreator<139>);
  RegisterProcessorClass(140, MathCreator<140>);
  RegisterProcessorClass(148, MathCreator<148>);
  RegisterProcessorClass(162, MathCreator<162>);
  RegisterProcessorClass(169, MathCreator<169>);
  // Constant and N-input maths.
  RegisterProcessorClass(28, Plain<TSPConstant>);
  RegisterProcessorClass(30, MultiAdd);
  RegisterProcessorClass(128, MultiMultiply);
  // Notes, controllers and host values.
  RegisterProcessorClass(54, MidiCreator<54>);
  RegisterProcessorClass(55, MidiCreator<55>);
  RegisterProcessorClass(56, MidiCreator<56>);
  RegisterProcessorClass(57, MidiCreator<57>);
  RegisterProcessorClass(58, MidiCreator<58>);
  RegisterProcessorClass(59, MidiCreator<59>);
  RegisterProcessorClass(60, MidiCreator<60>);
  RegisterProcessorClass(66, MidiCreator<66>);
  RegisterProcessorClass(67, MidiCreator<67>);
  RegisterProcessorClass(68, MidiCreator<68>);
  RegisterProcessorClass(69, MidiCreator<69>);
  RegisterProcessorClass(70, MidiCreator<70>);
  // Voices.
  RegisterProcessorClass(61, Plain<TSPVoiceCombiner>);
  RegisterProcessorClass(105, Plain<TSPVoiceReduction>);
  // Utilities.
  RegisterProcessorClass(79, UtilityCreator<79>);
  RegisterProcessorClass(80, UtilityCreator<80>);
  RegisterProcessorClass(81, UtilityCreator<81>);
  RegisterProcessorClass(82, UtilityCreator<82>);
  RegisterProcessorClass(84, UtilityCreator<84>);
  RegisterProcessorClass(85, UtilityCreator<85>);
  RegisterProcessorClass(87, UtilityCreator<87>);
  RegisterProcessorClass(90, UtilityCreator<90>);
  RegisterProcessorClass(94, UtilityCreator<94>);
}
