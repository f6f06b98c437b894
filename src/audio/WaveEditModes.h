#pragma once
// How an open wave file is edited: in place (destructive) or through a work
// copy of 16-bit integers or 32-bit floats (offline), and the switches between.

#include <cstdint>
#include <string>

class TWaveFileObject;

// The file name followed by the edit mode: " ( Destructive Edit )" or
// " ( Offline Edit 16 bit  int )" / " ( Offline Edit 32 bit  float )".
std::string WaveEditModeCaption(const TWaveFileObject& wave);

// A file edited in place is opened again through a work copy of `bits` bits
// (-1: the options' safe-edit size), after "Save changes?" when it is modified;
// a work copy becomes 32-bit float (bits 32) or 16-bit PCM (any other), and one
// already in that format stays as it is. False when cancelled or it failed.
bool SwitchWaveEditMode(TWaveFileObject& wave, int32_t bits);

// "Force Offline Edit Mode" (bits -1) and "Force Offline 32 Bit Edit Mode"
// (32): asks first, keeps the selection and the loaded effect. True when switched.
bool ForceWaveOfflineEditMode(TWaveFileObject& wave, int32_t bits);
