#pragma once
// The wave editor window as the program's editor of audio files: the
// sampler's and the audio pool's editor, and the main window's commands.

class QWidget;
class TSequencer;

// Installs the window (owned by owner) and its engine and help hooks.
void InstallWaveEditor(QWidget* owner);
// Tools › "Ondrix": asks for an audio file and shows it in the editor.
void OpenAudioFileInWaveEditor(QWidget* owner);
// File › "New Audio File...": a new wave in the song's audio pool, shown in the editor.
bool NewAudioFileInWaveEditor(TSequencer* seq);
