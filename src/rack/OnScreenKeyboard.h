#pragma once
// The on-screen keyboard's model: where its events go (the active track, the
// sampler editor or the rack's active card), its four controller
// assignments (two utility sliders and the XY pad's axes, kept in the global
// settings' "KBDX" section) and their labels and values.
//
// Threads: GUI thread. The routes take the audio lock themselves.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class TSequencer;
class TSynth;

// Destinations: 1 the active track, 2..4 the sampler editor, 5 the rack's active card.
constexpr int32_t kKeyboardToTrack = 1, kKeyboardToSampler = 4, kKeyboardToSynth = 5;
// The program-wide destination (1 at program start, not stored).
int32_t& KeyboardDestination();
// "KEYBOARD"/"OUTPUTAUTO" (default true).
bool KeyboardOutputAuto();
void SetKeyboardOutputAuto(bool on);
// Sets the destination when "Auto" is on and tells the open window.
void SetKeyboardAutoDestination(int32_t destination);
// The open keyboard window's refresh, set while it exists.
std::function<void()>& KeyboardDestinationChanged();

// Controller assignments: status 176 controller, 20 RPN, 21 NRPN, 208 channel aftertouch.
struct TKbdController {
  int32_t Status = 176;
  int32_t Number = 0;
  int32_t Range = 127;  // 16383 for RPN and NRPN
};
enum TKbdAssign : int32_t { kAssignUtil1 = 0, kAssignUtil2 = 1, kAssignX = 2, kAssignY = 3 };
constexpr const char* kKbdSection = "KBDX";
struct TKbdAssignKeys {
  const char* TypeKey;
  const char* NumberKey;
  int32_t DefaultNumber;
};
constexpr TKbdAssignKeys kKbdAssignKeys[4] = {{"UTILCCTYPE", "UTILCCNUMB", 1},
                                              {"UTIL2CCTYPE", "UTIL2CCNUMB", 92},
                                              {"XCCTYPE", "XCCNUMB", 10},
                                              {"YCCTYPE", "YCCNUMB", 7}};
// Type 0..3 to the assignment (anything else counts as a controller).
TKbdController KbdControllerOf(int32_t type, int32_t number);
std::array<TKbdController, 4> ReadKbdAssignments();
void StoreKbdAssignment(int32_t which, int32_t type, int32_t number);
// "RPN - 5", "NRPN - 5", "ChanAft", a controller's name or "CC-007".
std::string UtilityLabel(const TKbdController& c);
// The same for an axis ('X' or 'Y'): "X:Pan" or "X:CC - 007".
std::string AxisLabel(char axis, const TKbdController& c);
// round(position / 127 x range).
int32_t KbdControllerValue(int32_t position, int32_t range);
// The pad's fractions (both divided by the width, y from the bottom), each in 0..1.
void PadFractions(int x, int y, int width, double& xFraction, double& yFraction);
// The destination's label: "Dest: Sampler Section", "Dest: Active Plugin" or "Dest: Sequencer Track".
std::string DestinationLabel(int32_t destination);

// Sends the keyboard's events to the destination of the moment.
class TKeyboardRoute {
 public:
  // sequencer null: the current project's, whichever it is at the time;
  // rack null: that sequencer's rack.
  explicit TKeyboardRoute(TSequencer* sequencer = nullptr, TSynth* rack = nullptr)
      : Fixed_(sequencer), FixedRack_(rack) {}
  TSequencer* Sequencer() const;
  // One message: status 176/20/21/208/224 (no channel), data1, data2 (a bend is signed).
  // destination -1: KeyboardDestination() of the moment.
  void SendMessage(int32_t status, int32_t data1, int32_t data2, int32_t destination = -1);
  // Notes outside 0..127 are not sent. A note is ended where it was started:
  // pass the destination its note-on went to.
  void NoteOn(int32_t note, int32_t velocity, int32_t destination = -1);
  void NoteOff(int32_t note, int32_t destination = -1);

 private:
  TSynth* Rack() const;
  void ToTrack(int32_t status, int32_t data1, int32_t data2);
  TSequencer* Fixed_;
  TSynth* FixedRack_;
};
