#pragma once
// The program's name tables: the MIDI instrument definitions and the port map
// of the configuration folder, read on first use, and the legend's names taken from them.

// Installs the names the piano roll's legend and toolbar show; the files are read when first asked.
void InstallSongNameTables();
// Reads the files now unless they were read (nothing without a configuration folder).
void EnsureSongNameTables();
