#pragma once
// The program's own code and read-only data mapped in at once: every page
// of their segments is read once, so that the audio thread's first call into
// a routine (a song's first notes, a card's first block) does not stop on a
// page fault while the system maps it. The maths library's code too: a
// filter's first design calls into it. A few milliseconds at start-up; the
// pages are the files' own, shared with every other process that maps them.
//
// GUI thread, once the sound engine is about to run.
void MapProgramCode();

// The calling thread's stack, kMappedStackBytes below the caller, written
// once so that its pages are mapped: a sound card's callback reaches deeper
// when a chord's notes start than in the calm blocks before, and would meet
// the fault there. Later calls on the same thread return at once. Audio
// threads, at their first callback (before the song plays, as the engine
// starts), or where their thread starts.
constexpr int kMappedStackBytes = 64 * 1024;
void MapThreadStack() noexcept;
