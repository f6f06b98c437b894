#pragma once
// The program's own code and read-only data mapped in at once: every page
// of their segments is read once, so that the audio thread's first call into
// a routine (a song's first notes, a card's first block) does not stop on a
// page fault while the system maps it. A few milliseconds at start-up; the
// pages are the file's own, shared with every other process that maps it.
//
// GUI thread, once the sound engine is about to run.
void MapProgramCode();
