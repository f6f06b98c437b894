#pragma once
// The names the wave editor's effects share with the settings file and the
// dialog registry; light, so the GUI's registry can include it alone.

inline constexpr const char* kFxOptionsSection = "ONDRIXFXOPTIONS";
inline constexpr const char* kFxLastEffectSection = "OndrikOptionsFXOPTIONS";
inline constexpr const char* kFxLastEffectKey = "PREVEFFECT";
inline constexpr const char* kFxRememberPresetKey = "REMEMBERFXPRESET";
inline constexpr const char* kFxRememberProgramKey = "REMEMBERFXPROGRAM";
// The effect dialog's settings section.
inline constexpr const char* kFxDialogSection = "AUDIOFXDLG";
