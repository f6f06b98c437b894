// Live play: the program's engine, rack and sequencer playing the dense
// 16-channel song of bench/export_vs_fluidsynth (FluidR3_GM on the General
// MIDI card) through the callback a sound card drives (LiveCallbackBench.h;
// the song's clock in the callback, as on a sound card),
// at 64, 128 and 256 frames, 44.1 and 48 kHz, first the card alone, then with
// four effect cards on the way to the master (a reverb, a chorus, an
// equaliser, a delay). Each callback's time as a share of the buffer period
// (median, 99.9th percentile, worst, and the worst callback's CPU time),
// callbacks done after their period ended (late), slices rendered silent
// because the audio lock was busy, and what the audio-side threads did that
// they must not (allocations, lock waits, file opens; counted in this program).
// Then the machine's floor (a callback of fixed work on the same clock),
// and the goal's case, 64 frames at 44.1 kHz with the effects, for --long
// seconds twice: alone, and while this program's main thread does what the
// GUI thread does while a song plays: turns the effect cards' knobs (one step
// every 20 ms, as an editor knob does: posted to the card), drags a
// clip by a beat and back (every 2 s, through the sequencer's edit bracket)
// and hands on what the audio side posted. An edit's bracket sounds off every
// track, and the song's notes come back at their next starts: drags every
// 200 ms, as before December 20, left a third of the song's voices sounding
// (47 against 145), so the case with the edits was the lighter one. Before the grid: the GUI
// thread's holds of the audio lock when the card's samplers are prepared
// for changed banks, and when a second SoundFont is installed beside the
// song's.
// Goals (64 frames, 44.1 kHz, with the effects, 3 minutes: --long 180):
// 99.9th percentile <= 30 % of the period, worst <= 60 %, 0 late, with the
// edits the same. The machine's load average is printed with the figures: on
// a shared machine other programs take the cores, and a callback thread
// without real-time priority (said beside the figures) waits behind them.
// Beside each goal run, the CPU time a virtual machine's host took from its
// cores meanwhile (steal): there the callback's thread loses its core
// whatever its priority.
// Figures of December 2026, release build, 8 cores shared with other builds
// at load 8-16, the callback at real-time priority: 0 allocations, lock
// waits and file opens on the audio-side threads throughout. The grid (2 s
// each): median 5-10 %, 99.9th 37-160 % (64 frames 89-129 %), worst up to
// 180 % at 64 frames. The goal's case for 180 s: median 10.0 %, 99.9th
// 195.5 %, worst 650 % (CPU as much: the callback's own work, voice starts of
// the chords among it, not waiting), 1482 late of 122154, 0 silent slices;
// with the edits: median 2.6 % (an edit holds the song's clock), 99.9th
// 91.5 %, worst 596 %, 783 late, 227 silent slices (the knobs take the audio
// lock). On the silent device's own clock (the engine's timer thread runs the
// song under the audio lock) the callback found the lock busy 7 times a second.
// December 19, after the controller walk over busy voices only, the chord's
// note starts on the rack's live pool, the program's code mapped and bound at
// start-up and the panels and bars off the audio lock; release build, 15
// cores of a virtual machine shared with other builds, the goal's case for
// 8-30 s each, this build and the one before it in turn (13 and 8 runs):
// before, median 11.0-16.1 %, 99.9th 60.8-272 % (half the runs below 90 %),
// worst 75-814 %; after, median 12.3-18.6 %, 99.9th 55-281 % (half below
// 80 %; --one-thread 61-180 %), worst 72-491 %; page faults in the first
// callbacks 4-6 before, 0-2 after; with the edits, 99.9th 24-34 % after
// against 44 % before in the runs side by side. The goal is not met here:
// on this machine a real-time thread woke up to 17 ms late and a callback's
// CPU time counts the time the host took its core away (the worst callbacks
// come and go from run to run, in either build).
// December 19, later: the chord callbacks measured first (the callbacks' own
// times against perf samples of them; --one-thread): a step of the song's
// chords costs about 700 us over the calm callbacks, of which the note starts'
// set-up about 400 (the first writes of each zone's state: cache misses more
// than arithmetic), the search for voices about 50, the first blocks' filter
// designs about 45. Since then each zone pair's combination is copied from a
// record made with the key tables, a note-on walks the busy voices once, and
// twins' filter classes are not looked up anew: bench/sampler_note_start, a
// chord of 48 starts with their first blocks, 171-201 -> 136-150 us warm and
// 383-467 -> 336-434 us with the caches swept. Live, release build, 15 cores
// of a virtual machine whose host took cores away even at load 0.4-3 (the
// calm callbacks' 99.9th 62-207 %): the goal's case for 30 s, base and this
// build in turn (10 runs each), the chord callbacks' median 43-59 % before and
// 42-57 % after (the same within the noise), 99.9th 68-243 % before and
// 84-238 % after; for 180 s at load 8-12 (a tenth of the callbacks missed):
// before median 18.6 %, 99.9th 233 %, worst 1400 %, 14890 late; after 19.1 %,
// 319 %, 919 %, 14818 late. The goal is not met here.
// December 19, later: the callback met the edit thread's holds of the audio
// lock, never the timer's (in this program the song's clock runs in the
// callback, and the timer's tick, with nothing to do, no longer takes the
// lock); an edit made while playing rebuilds the playing clips once. Waiting
// out a GUI hold younger than 100 us was tried: silent slices with the edits
// 0-2 in 30-180 s (59 of 60 holds waited out, the longest 46-65 us) against 18
// in 30 s before; the callback now waits only behind an audio-side holder, as
// the house rule for the GUI's holds asks, and the edits leave 72 silent
// slices in 180 s. The goal's case at the final head, 180 s, quiet machine
// (load 6 -> 0.1), with the GUI wait: alone median 12.3 %, 99.9th 50.7 %,
// worst 133 %, 8 late; with the edits 2.6 %, 31.4 %, 64.9 %, 3 late. Without
// it (load 4 -> 0.03, the host's wake-ups up to 4.8 ms late): alone 14.3 %,
// 65.3 %, 265 %, 412 late; with the edits 3.3 %, 44.1 %, 210 %, 998 late.
// December 19, later still: each thread counts its own holds of the audio
// lock, and the GUI thread's are printed by kind of work. A clip drag while
// playing held it 71 times (per track: its output, its card's channel reset
// and its playing clips; and the bracket's own), 68-77 us in all, the longest
// 22-54 us; now once at each end of the edit bracket, 65-69 us in all, the
// end's hold 50-70 us (the cards' resets, 16 tracks' playing clips; a first
// pass over the clips' event searches with the lock free took about 15 us off
// it, within the noise, and was left out), the longest 96-111 us. The General MIDI card's preparation of its 256 voices'
// samplers posted after new banks held the lock 6.8-10.8 ms; built aside now,
// the hold only swaps them in: 21-48 us. The goal's case, 30 s each, base and
// this build in turn (load 3.5-8.5), with the edits: before 99.9th 34.0,
// 39.7, 51.9 and 33.5 %, worst 75, 314, 189 and 52 %, silent slices 7, 13, 7
// and 8; after 33.3 and 33.3 %, 73 and 75 %, silent slices 18 and 9 (as
// many drags meet a callback, but one long hold likely silences both 44-frame
// slices of a callback that asks for two, where the short ones left a gap for
// the second).
// December 19, later again: the note starts touch less of each zone (a slot's lines
// asked for at once, a mono zone's right filters and a twin's envelopes left
// alone, envelope stages whose times a start keeps not read, the pairs of a
// key asked for ahead: a quarter fewer cache misses, bench/sampler_note_start)
// and a note-on looks at its channel's voices only. Release build, 15 cores of
// a virtual machine at load 10-30 from other builds, the goal's case for 30 s,
// base and this build in turn (6 runs each): the chord callbacks' median
// 43-56 % before, 40-49 % after, over the calm callbacks' median by 29-40
// points (mean 32.9) before and 26-34 (mean 30.0) after; --one-thread 50-57 %
// and 51-54 % (37-41 and 36-37 points over the calm ones). For 180 s, base
// then this build: alone median 12.5 / 13.7 %, 99.9th 49.0 / 60.9 %, worst
// 175 / 259 %, 24 / 205 late (the calm callbacks' 99.9th 41 / 57 %: the host),
// the chord callbacks' median 39.9 / 40.0 %, 27.5 / 26.4 points over the calm
// ones; with the edits 2.5 / 3.2 %, 31.5 / 34.6 %, 219 / 86 %, 31 / 134 late.
// Within this machine's noise the chord steps cost about the same: the goal is
// not met here.
// December 19, the head after this round's four changes (note starts,
// straight span add, dense spans on every thread, the GUI's holds), release
// build, load 1.0 -> 0.03, 180 s each: alone median 15.9 %, 99.9th 67.5 %,
// worst 211 % (CPU 178 %), 65 late, the wake-ups up to 2.7 ms late; with the
// edits (8,731 knob steps, 873 clip drags, 2 GUI holds a drag, the longest
// 299 us) 3.1 %, 37.0 %, 209 % (CPU 75 %), 96 late, 55 silent slices. Not met.
// December 20: the cards' resets an edit made while playing asks for (the
// sound off at its start, the reset at its end, each synth track's channel as
// its playing clips are rebuilt) are left to the next holder of the audio
// lock, the callback before its next block, instead of being done in the
// GUI's holds; the start's wait for the end's. Timed in the GUI thread's two
// holds (instrumentation not kept): the start's 25 -> 6.6 us, the end's
// 74 -> 47 us, of it now the outputs' refresh 6.8 us and the track master's
// update 35 (the 16 tracks' playing clips rebuilt 28.6, their clips' locate
// 16.5 of that). Release build, 15 cores at load 27-36 from other builds,
// the goal's case for 30 s, base and this build in turn (2 runs each): with
// the edits, the GUI holds of a clip drag in all 86.9 and 117 us (one hold
// put off the core for 3.9 ms) -> 49.8 and 51.7 us, silent slices 19 and 15
// -> 13 and 12 (a 50 us hold still meets a callback about once in 30 drags
// here, and a GUI thread put off its core while it holds stretches the
// hold), 99.9th 32.9 / 34.1 % -> 32.2 / 33.2 %. 0 allocations, lock waits
// and file opens on the audio-side threads. Not met: no hold over ~20 us
// needs the playing clips' rebuild built aside.
// December 20, later: a second SoundFont (TimGM6mb) loaded while the card
// has FluidR3 (printed before the grid). The banks-changed notice, sent
// under the install's hold, prepared the 256 voices' samplers in place for
// the banks as they were before the change. Release build, 15 cores, base
// and this build in turn (4 installs a run, 3 runs each, load 11-13):
// before, the install held the lock once, the longest 20.4-21.0 ms (16.6-17.3
// ms an install on average), and the preparation posted after it 3 times
// more, the longest 55-104 us. Now the notice only stops the voices and
// marks their programs for reselection, and the install runs the card's
// preparation built aside as soon as it has left the lock: 4 holds, the
// longest 39-48 us, 52-61 us in all, nothing left for a post (at load 20:
// 42-46 and 54-56 us). Timed in each hold (instrumentation not kept): the
// install's own 36-39 us (the General MIDI card's notice 13-22, its reset
// walking the 256 voices; the rack's preview card's 10-16), the key tables'
// swap 5-9, the players' swap 5-12 (33-60 before its players were read just
// ahead of it). The zones a preparation builds no longer take holds of
// their own. Not met: the notice's reset walks every voice under the
// install's hold (its voices read just before the install took 5 us off).
// December 20, later: the end of an edit made while playing works out every
// track's playing clips, their cursors (the clips' event searches) and the
// tracks' outputs on the GUI thread before its hold, at the held position;
// the hold checks they still fit (the clip order and times, the cursors'
// patterns, the position) and swaps the lists in, and the old lists are
// freed after it. Each drag's longest hold (its end's) is printed now.
// Release build, 15 cores at load 5.5-6.8, the goal's case for 30 s, base
// and this build in turn (3 runs each), with the edits: a drag's longest
// hold median 39.9, 39.8, 38.6 us -> 21.2, 19.8, 20.1 us (90th 44.6-46.2 ->
// 23.0-24.7 us), a drag's holds in all 45.5-48.0 -> 25.4-27.9 us, silent
// slices 16, 4, 6 -> 6, 4, 5, 99.9th 31.2-40.9 % -> 32.0-34.4 %, late 37,
// 72, 39 -> 20, 31, 13. Of the end's hold now (timed, instrumentation not
// kept) the controllers and outputs 3.3 us, the tracks' updates about 6, the
// 16 tracks' swaps 9.8 (each track's sound off, its old clips' players
// stopped, the cursors put in place: cache lines the callback wrote last).
// 0 allocations, lock waits and file opens on the audio-side threads.
// December 20, later still: the General MIDI card marks each voice a note
// starts, and a reset visits only the voices marked since the last one (a
// new pool's all), the others being in their reset state already: the
// notice under the install's hold resets the voices that have sounded since
// the last reset instead of all 256. Release build, 15 cores at load 17-20,
// base and this build in turn (3 runs each): the install's longest hold
// 41.1-46.9 -> 31.6-34.9 us, 53.9-59.4 -> 43.8-46.5 us each in all. Timed
// in the install's hold (instrumentation not kept): the cards' notices
// 26-34 us, the General MIDI card's 7-9 of it (its reset 2-3), the rest the
// preview card's (its reset and its samplers' banks forgotten, over all its
// voices). Not met: no hold over ~20 us needs the preview card's notice
// made short as well.
// December 20: the chord callbacks found by their place in the song (a
// step every 22050 frames; LIVEBENCH_CALLBACK_TIMES), the threads' samples
// in them: the callback's thread made most of the starts itself, its pool's
// threads, asleep since the chord before, came late. Now the chord's fourth
// note-on rouses them (they spin up to 300 us for the starts), and the new
// voices' first blocks render on the pool too while the callback's thread
// renders the others. Release build, 15 cores at load 1 -> 0.05, the goal's
// case alone for 30 s, base and this build in turn (3 runs each): the chord
// callbacks' median 676, 705, 628 -> 612, 563, 555 us (the first blocks
// alone, before the rousing: 628, 663, 726 -> 599, 638, 610), 99.9th 83.1,
// 124.1, 98.3 % -> 78.7, 72.7, 55.9 %, late 78, 317, 122 -> 62, 56, 26; the
// calm callbacks' median 209-230 -> 194-213 us. 0 allocations, lock waits and
// file opens on the audio-side threads. Not met: even at load 0.3 about one
// calm callback in forty takes over 30 % here (the host's cores come and go;
// wake-ups up to 8 ms late), and a chord's callback is still about 40 % of
// the period.
// December 20, later: where a chord's block goes (timed in the card,
// instrumentation not kept; 15 cores at load 0.1-0.3, the goal's case):
// its note-ons and note-offs 75 us, the 47 starts 223 us, the voices' block
// 144 us against a calm block's 115. The pool's threads, roused at the
// fourth note-on, took their first start 94, 142 and 155 us after the run
// began (in a third of the chords not at all): the callback's thread made
// 29 of the 47 starts itself; a start took 8-9 us on any thread, against
// 1.7 us warm and 6 us cold in bench/sampler_note_start. The calm block's
// voices wait on memory: the zones' ask-ahead takes 10 % of the callback's
// thread here against 1 % in an offline render of the same song, with the
// callback pinned to one core as much. Tried and left out: the chord's
// starts' chains (the keys' tables, pairs, records, zones and the slots
// they take) asked for a step at a time over all its notes before the
// starts: cold starts in bench/sampler_note_start 15-20 % shorter in the
// card's order, the chord callbacks here no shorter (medians 601-745 us
// against 575-679 us, 4 runs each in turn).
// December 20, later still: the song's clock looks 3 ms ahead and tells the
// rack of a chord (four note-ons or more) before it comes; the rack wakes its
// live pool's threads to spin until then (0.5 ms longer), so they are awake
// for the chord's starts. The same build with and without the call, in turn
// (3 runs each, 20 s, load about 5): the chord callbacks' median 648, 582,
// 715 -> 551, 513, 534 us; 99.9th 110.2, 50.1, 110.5 % -> 72.9, 76.7,
// 67.3 %; late 328, 31, 299 -> 233, 50, 146. The spin costs each of the
// pool's threads about 3.5 ms a chord. The goal's case for 180 s at load
// 0.1-0.5: median 12.5 %, 99.9th 41.9 %, worst 262.6 % (CPU as much), 22
// late of 124026; with the edits median 8.0 %, 99.9th 37.9 %, worst 143.4 %,
// 79 late; the chord callbacks' median 441 us (calm 182). 30 s runs at the
// same time: 99.9th 38.1 and 38.8 %, worst 72.3 and 60.7 %, 0 late. Not met:
// the 99.9th over 30 % (a chord's callback is about 30 % of the period
// itself) and the worst.
// December 20, last: which callbacks are the slow ones (LIVEBENCH_CALLBACK_TIMES,
// each callback put at its place in the song's half-second step by its
// count). The goal's case for 30 s at load 0.3-0.9: the chords' own 60
// callbacks took 704 us at the median, the others 266 us; of the slowest
// 0.1 % (20 callbacks, 1.7 ms and more) one was within a callback of a
// chord, of the slowest 0.5 % (103, 0.97 ms and more) 19. In a 12 s run
// under perf (cpu-clock, 20 kHz) the slowest 1.5 % did the calm callbacks'
// work in the same shares, each part 4-6 times slower (the zones' ask-ahead
// first), and the chord's starts took 0.4 % of their samples: the host's
// slow stretches, more than the chords, set the 99.9th percentile that day.
// Runs that day: median 16.5-21.5 %, 99.9th 62.7-114.2 % alone (the day
// before 12.5 % and 41.9 %); fluidsynth's one-thread dense render took
// 23.8-27.0 s on one core (19.9-22.4 s the day before).
// December 20, evening: an effect card put into the master's chain and
// taken out again while the card has the song (printed before the grid, as
// the rack window does it, 4 times): the card's adding 9 GUI holds of the
// audio lock, the longest 18.8 us; wiring it in 3, the longest 2.5 us; its
// deletion with the wire put back 4, the longest 20.7 us. The goal's case for
// 180 s at load 0.6 -> 0.1 (the host's wake-ups up to 31 ms late): alone
// median 13.6 %, 99.9th 119.2 %, worst 352 %, 5039 late of 121695; with the
// edits 8.2 %, 69.8 %, 484 %, 3986 late, 1 silent slice. Not met. Page
// faults in the callbacks, always in the song's first one: a note start's
// stack a page deeper than the calm callbacks reach, and the maths library's
// code (a filter design's first tangent); with the device threads' stacks
// and that library mapped beforehand, six 2-second runs: 1-2 -> 0.
// December 20, night: the goal's case for 180 s in a quiet hour (load 0.3 ->
// 0.1, the wake-ups at most 0.63 ms late): alone median 11.1 %, 99.9th
// 37.8 %, worst 62.1 %, 0 late of 124034; with the edits 7.7 %, 29.2 %,
// 50.7 %, 2 late (wake-ups up to 2.3 ms late), 0 silent slices. Where the
// time goes (LIVEBENCH_CALLBACK_TIMES, 30 s): a 64-frame callback renders the
// rack's 1-ms slices it needs, one or two; the callbacks of one slice took
// 146 us at the median, those of two 266 us, and the chords' 412 us. Of the
// callbacks over 30 % of the period (0.44 ms) 35 were a chord's and 56 were
// not. A slice's voices find their state in memory, not in the cache:
// bench/sampler_live_blocks gives 145 voices' block 42-49 us with their
// state in the cache and about 150-200 us with it swept from the caches,
// as the host's other guests take them while the callback thread sleeps.
// Tried and left out: the voices of every dense block shared with the live
// pool's threads, kept spinning between callbacks (the callbacks' medians a
// third shorter, for three cores kept busy the whole time the song plays).
// December 21, small hours: where a chord's block goes (timed in the card,
// instrumentation not kept; the goal's case, 20 s runs at load 0.2-1): its
// note-ons 48-54 us, its 47 starts on the four threads 159-174 us (7-9 us a
// start; the callback's thread made 16 of them), then the block's render
// 107-126 us, in which the callback's thread renders the voices that sounded
// before while the pool's threads, done with the new voices' first blocks in
// about 30 us, wait. Now the starts wait for the render: the pool's threads
// start each new voice and render its first block, and the callback's thread
// renders the voices that sounded before meanwhile (ahead of the mix when a
// new voice is not ready, into their own buffers), then the new ones nobody
// took; the sums in the one-thread order. The chord's block: note-ons 51-56
// us, then render and starts together 192-230 us (about 315-350 -> 245-285 us
// in all). Base and this build in turn, 4 pairs of 20 s: the chord callbacks'
// median over the calm callbacks' 300, 369, 371, 302 us -> 248, 203, 304, 226
// us. Each thread's first start of a chord takes 30-45 us against 8 for its
// others; a start rehearsed on each of the pool's threads when the chord is
// expected (1-3 ms before it) did not make it shorter and was left out. The
// goal's case for 180 s in a noisy hour (the wake-ups up to 6.5 and, with the
// edits, 21.6 ms late): alone median 15.9 %, 99.9th 131.9 %, worst 357.8 %,
// 3352 late, 5 of the slowest 0.1 % near a chord; with the edits 8.5 %,
// 68.4 %, 231.3 %, 1075 late. Not met here.
// December 21, night: the callbacks about 94 ms after each chord, where 45
// notes end in one block, are the next heaviest: median 276 us against the
// calm 172 (30 s alone at load 0.5), 5 of the slowest 0.1 %. A note-off's
// release runs in its voice's next block, 1.0-1.1 us a voice (timed,
// instrumentation not kept); asking a voice ahead for its envelopes' stages
// did not make a release shorter, nor did sharing the step's releases with
// the pool as a chord's starts are make the step shorter (three 20 s pairs
// in turn: its median 348, 335, 377 -> 376, 399, 409 us). Where some ten
// releases run out together (36 ms after the chord's block) the card's
// block takes about 40 us longer, though the ending voices' own blocks take
// 0.8 us. Tried and left out too: the calm blocks' voices on the live pool, its threads roused
// as the rack's slice begins (medians no shorter, 99.9th 84-221 % against
// 59-75 %: a thread that took a voice and lost its core holds the callback
// up), and a chord's note-ons with their voices' lines asked for first (no
// shorter). In a 30 s run where the host took almost nothing (steal 0.003 of
// a core) the slowest 0.1 % still took 711 us and more, and ran all the
// while (the worst one's CPU time 106 % of the period), as a block runs
// whose voices' state has to come from memory.
// December 21: the bank's samples on huge pages (bench/sampler_live_blocks:
// a block of 145 voices with the caches swept 11 % shorter). The goal's case
// for 180 s, release build, 15 cores: at load 0.2 in a slow hour (the calm
// callbacks' median 43 %, wake-ups up to 11.6 ms late) alone 99.9th 215 %,
// 12818 late; in the quiet hour after (load 0.07, steal 0.000 of a core):
// alone median 9.3 %, 99.9th 29.1 %, worst 215.2 % (CPU 57.0 %: the
// callback put off its core once), 6 late; with the edits 4.8 %, 21.7 %,
// 45.3 %, 0 late, 5 silent slices (a drag's hold met a callback). Again
// (load 4.5 -> 0.07, steal 0.003): alone 10.6 %, 39.2 %, 140.6 % (CPU
// 73.4 %), 67 late; with the edits 6.5 %, 25.7 %, 57.3 %, 4 late. Every late
// callback of that run woke 0.7-2.7 ms after its time, and the slowest 0.1 %
// were calm callbacks, two thirds of them in one 10-second stretch (97-108 s
// in) where every callback ran three to four times slower: the host's.
// December 21, later: in the quiet 180 s runs the worst callback was the
// song's first (alone 64.4 %, with the edits 50.4 %, steal 0.000; 99.9th
// 34.3 and 27.0 %, 2 late each). Half its perf samples were the zones' LFOs
// rebuilt from the saw they were made with into the SoundFont's triangle
// (now made as the triangle), and its 48 note starts ran on the callback's
// thread three at a time: each channel's program and controllers came among
// the chord's notes and started the notes before them (now only those of
// their own channel). The first callback (printed since), 12 runs of 1 s
// each way, load 0.1-1.5: 41.8-76.4 % (median 55 %) -> 27.4-44.8 % (median
// 36 %). A 30 s run's chord callbacks after: median 20.7 %, 99th 50.2 %,
// the calm ones' median 14.4 %; of the 21 callbacks at or above the 99.9th
// (47.7 %) 17 were calm. With every idle core polling instead of halting
// (cpu_dma_latency held at 0) the wake-ups were still up to 4.5 ms late
// and the host took 0.043 of a core: a late wake-up is the host's.
// December 21, afternoon, a freshly started machine: each 180 s run had one
// callback of 6-18 ms whose CPU time was about its wall time (alone 737 and
// 956 %, with the edits 400 and 1272 %; steal 0.001-0.003 of a core). Under
// perf (cpu-clock at 5 kHz, 60 s) the worst callback, 12.1 ms, took no sample
// at all for 11.3 ms in the middle of a voice's block, and each of the ten
// slowest (3.0-12.1 ms) had such a stretch of 1.8-11.3 ms, while the thread
// was put off its core 3 times in the whole run: the virtual CPU stood still
// and its clocks ran on. Timed in the live pool's waits (instrumentation not
// kept): the callback's thread never waited for a job another thread held.
// December 21, evening: before the goal's runs, the machine's floor: a
// callback of fixed work (arithmetic on registers, 15 % of the period, the
// goal's clock and priority) for as long. Three 20-s runs, load 0.3, steal
// 0.004-0.005: median 14.4-15.4 %, 99.9th 24.8-34.4 %, worst 55-289 %,
// 9-18 late. No callback meets "0 late" here, and the worst is the host's.
// The program's runs beside them, alone: 99.9th 73-90 % (one thread and the
// pool alike), 9 of the 14 callbacks at or above it one-slice ones; under
// perf (--one-thread, 10 kHz) a callback over 40 % of the period took 720 us
// on its thread against 237 in a calm one, most of it the voices' blocks
// (interpolation 3x, filters 2.3x, the zones' state asked for 3.5x): the
// chord's new voices sounding beside the old ones' releases. With the pool
// the same: the old voices' blocks all render on the callback's thread (731
// us a slow callback), the pool's threads take the note starts (about 10 us
// each). For 180 s (load 0.4 -> 0.04): the floor median 14.1 %, 99.9th
// 20.3 %, worst 668.9 % (CPU as much), 19 late (steal 0.001); alone 17.8 %,
// 75.3 %, 1201 %, 330 late (steal 0.015); with the edits 11.0 %, 45.3 %,
// 627 %, 91 late, 4 silent slices. Not met.
// December 21, night: a second floor beside the first, the same 15 % made of
// a walk over 4,096 lines (256 KB, as many as a dense block's voices and
// effects touch; each read and written, their addresses known ahead) and the
// chain for the rest: the walk takes 12.5 us with its lines in the cache.
// For 180 s each at load 0.2-1.5 (steal 0.006 of a core): the chain alone
// median 12.9 %, 99.9th 28.8 %, worst 723 %, 302 late; the walk and chain
// 16.3 %, 80.7 %, 614 %, 1319 late; the program alone 18.6 %, 109.7 %,
// 1335 %, 1084 late; with the edits 10.4 %, 42.3 %, 608 %, 49 late. In
// that hour a callback that had to find a quarter of a megabyte in memory met
// a 99.9th near three times the goal's whatever it computed: between two
// callbacks the host's other guests take the caches (the slow ones' time
// over the median, spread over the walk's lines, is about 0.2 us a line).
// Not so an hour later (load 2 -> 0.2, steal 0.003-0.005): the chain 15.1 %,
// 32.0 %, 936 %, 145 late; the walk and chain 15.5 %, 31.3 %, 596 %, 69
// late; the program alone 18.8 %, 84.7 %, 1626 %, 556 late; with the edits
// 10.8 %, 48.0 %, 340 %, 159 late. The walk's size (LIVEBENCH_FLOOR_LINES),
// 45 s each beside the program's runs (alone 99.9th 80.6 and 58.9 %):
// 16,384 lines (1 MB, 54 us in the cache) median 18.7 %, 99.9th 35.2 %;
// 65,536 lines (4 MB, 214 us) 30.1 % and 103.5 %. The program's tail lies
// between the two: its block's state is more than a megabyte, or is found
// less well than a walk whose addresses are known ahead. Not met.
// December 21, late: where a callback finds its state (--state 2000: the
// goal's case on the main thread held to one core, 2 s into the song, release
// build, load 0.1-1). Back to back: median 95-103 us (6.5-7.1 % of the
// period), 99th 207-243 us. Each after a sleep of one period: median 193-267
// us, 99th 421-693 us (29-48 %). Each after 64 MB written: median 262-306
// us, 99th 556-623 us. A callback that sleeps between blocks, as the
// device's thread does, finds most of its state gone, and the goal case's
// median (15-19 %) is that of a callback after a sleep. /dev/cpu_dma_latency
// held at 0 changes nothing here: this guest has no idle driver, so a
// sleeping core halts and the host takes it. Under callgrind's cache
// simulator (a 32 MB last level; CallbackAfterSweep) a callback reads 4,571
// lines of data and 757 of code from memory, about 340 KB. 2,520 of the data
// lines are in the voices' arena; of the rest, the samples take about 280,
// the reverb 240, the chorus 100 and the tracks 80.
// The floor's walk after a sleep, by its size (LIVEBENCH_FLOOR_LINES, 15 s
// each): 256 KB costs what it costs in the cache, so that much survives the
// sleep here; 384 KB, 512 KB and 768 KB come back at about 6 ns a line (the
// walk's addresses are known ahead). The program's 5,300 lines come back at
// about 20 ns a line. In the quietest hour yet (180 s, load 0.4 -> 0.1,
// steal 0.000): the floors' 99.9th 21.3 and 22.6 %, worst 48.8 and 93.1 %,
// 1 and 2 late; the program alone median 14.3 %, 99.9th 42.9 %, worst
// 142.3 %, 4 late; with the edits 8.4 %, 31.3 %, 115.8 %, 2 late. In 60 s
// runs of that hour (LIVEBENCH_CALLBACK_TIMES), 13 of the slowest 41
// callbacks alone and 28 with the edits were a chord's own (median 24 and
// 20 % of the period), and the calm callbacks' own 99.9th was 36.6 and
// 27.3 %.
// Tried and left out (runs in turn, each within the noise):
// - every busy voice's player and zones asked for at once before the block:
//   back to back 98 -> 110-148 us, and no shorter after a sleep;
// - the voices' arena read back into the caches before each swept callback:
//   284-312 us against 322-352 (the misses elsewhere set the time);
// - the 244 functions a callback runs laid out together (a linker order
//   file), and those 130 KB of code asked for before each callback;
// - -O2 in place of -O3, and glibc's malloc on huge pages;
// - a live pool of 7 threads in place of 4 (three pairs of 30 s runs: a
//   chord's callback 22.7-25.4 % against 20.9-29.0 % at the median).
// December 22, small hours: a 64-frame callback renders one 1-ms slice or
// two (64 frames are 1.45 slices: nearly half the callbacks render two), and
// one of two takes twice one of one: the 99.9th percentile is the two-slice
// callbacks'. After a sleep a slice costs about twice what it costs back to
// back, and not for want of its state: the second slice of a callback costs
// as much as the first, and so does a callback right after one that followed
// a sleep, or one after 300 us of arithmetic (--state, those timed apart;
// instrumentation not kept). A walk of 256 KB held in the core's own cache
// takes 8.1-9.8 us in each of four turns after a sleep of a period, against
// 4.2-5.9 us back to back, while a chain of arithmetic takes as long either
// way: a core that has slept reads more slowly for a while here, and a
// smaller state would not make the callback shorter. Now each slice the
// device renders is told its place in the period, and the General MIDI card
// renders a dense block's voices on the live pool too (the sums in the
// one-thread order), whose threads the period's first slice wakes (they join
// the walk as they get their cores back and spin up to 300 us). A callback
// thread without real-time priority was first held up by such a wake-up
// for the rest of the threads' spin (--state, a two-slice callback after a
// sleep: 742-801 us): the system had put a spinning thread on the caller's
// core. The pool's threads now give their core back now and then while they
// spin. Base and this build in turn, five pairs of 30 s at load 0.1-3, with
// only a period's later slices shared (woken at the first slice, or after
// its voices): alone, 99.9th 41.8, 35.1, 38.0, 56.1, 43.8 % -> 35.8, 30.8,
// 29.0, 34.3, 37.6 %; with the edits 34.3, 29.4, 29.8, 35.5, 36.0 % ->
// 24.9, 23.8, 32.3, 29.0, 33.4 %; 0.44-0.45 of a core for this program's
// threads with the song alone, about 0.2 more than before. Every dense block
// shared, against the later slices only, two pairs: alone 56.3 and 33.9 % ->
// 37.4 and 28.9 % (median 15.0-16.0 -> 9.5-11.0 %, the calm callbacks'
// 99.9th 31.9-53.9 -> 23.8-26.3 %), with the edits 35.0 and 34.3 % -> 26.2
// and 25.7 %, for 0.23 of a core more. 180 s with the later slices only, in
// a noisier hour (the floors' 99.9th 22.0 and 32.8 %, worst 718.8 and
// 220.4 %, 9 late each): alone median 14.5 %, 99.9th 37.1 %, worst 340.9 %,
// 9 late; with the edits 10.1 %, 32.9 %, 517.9 %, 18 late, 3 silent slices.
// Not met.
// December 30: a chord's block kept the voices that sounded before on the
// callback's thread while the pool made the new ones (the block's render
// 200-222 us at the median, 295-324 us at the 90th, timed in the card,
// instrumentation not kept). Now a dense chord's block hands them to the
// pool as well, from the last one back once the new ones are taken: 199-222
// and 250-284 us. The live pool has up to eight threads (half the cores): a
// chord's starts and voices take all of them, a dense calm block's voices
// four, as before (their threads are woken every period). Base and this
// build in turn, three pairs of 30 s at load 0.1-0.9: alone, 99.9th 45.1,
// 48.7, 42.8 % -> 36.3, 36.3, 31.1 %, the chords' callbacks' 90th 43.7,
// 44.6, 41.5 % -> 34.9, 35.4, 29.9 %; with the edits 30.3, 31.3, 28.7 % ->
// 30.6, 29.3, 26.8 %; this program's threads 0.61 of a core either way (the
// block's render 158-180 us at the median). Eight threads for the calm
// blocks too gave a calm 99.9th of 22 against 27 % in one pair, for 0.4 of
// a core more: left out.
// December 30, later: the threads the period's first slice wakes spun 300
// us whatever the callback took; now they go back to sleep after the
// period's last slice (unless a chord is due, when they spin until it).
// Three pairs against the last build: this program's threads 0.62 -> 0.40-
// 0.44 of a core, the 99.9th the same within the noise (alone 25.7, 41.5,
// 46.0 -> 35.8, 42.3, 36.9 %; with the edits 34.1, 34.7, 31.7 -> 31.4,
// 32.6, 27.2 %; load 0.8-1.4). With the core so saved, a dense calm block's
// voices take every thread of the pool as well, three pairs against four
// threads: alone 33.0, 39.9, 57.3 -> 31.3, 33.4, 36.0 % (the chords'
// callbacks' 90th 33.0-34.9 -> 27.4-30.6 %), with the edits 25.7, 29.9,
// 31.3 -> 27.9, 30.4, 29.9 %, for 0.55-0.57 of a core (load 0.5-0.7).
// The goal's case for 180 s, twice (load 0.1-0.9): the floors' 99.9th 25.8
// and 29.6 %, worst 104.5 and 116.5 %, 16 and 24 late; alone median 11.6 %,
// 99.9th 33.7 %, worst 120.4 %, 28 late (22 of the 162 callbacks over 30 %
// a chord's); with the edits 9.0 %, 30.3 %, 126.0 %, 10 late. Half an hour
// later, the floors' 99.9th 56.2 and 58.8 %: alone 12.4 %, 38.6 %, 128.6 %,
// 20 late; with the edits 10.2 %, 32.5 %, 123.3 %, 23 late. Not met: the
// worst and the late callbacks are the host's (the floors miss them too).
// December 31: where a calm callback's time goes (timed in the card, the
// rack and the pool, instrumentation not kept; 20-30 s runs): of 176 us at
// the median the General MIDI card's walk over its voices took 133 (their
// mix in the one-thread order 39, the voices the callback's thread rendered
// itself 54, waits for a voice another thread held 1, the run's end under
// 1), the effect cards 17, the rest of the rack and the device 25. The
// pool's first thread took its first voice 29 us after the walk began (38
// at the 90th): the callback's thread rendered alone until then. The
// slowest 1 % did the same work at two to three times the time, the pool's
// threads there at once: the host's slow stretches. Now the threads, put to
// sleep after a period's last slice, wake by themselves 60 us before the
// next period is due (foreseen by the shortest of the last four gaps
// between the periods' first slices), and are spinning when it comes. Base
// and this build in turn, both with that timing, two pairs of 30 s at load
// 0.1-2.5: alone, median 13.1 and 14.6 -> 9.4 and 10.0 %, the voices the
// callback's thread rendered 66-87 -> 22-29 us, 99.9th 37.9 and 61.1 ->
// 35.1 and 51.3 %, the slowest 1 % 441 and 517 -> 389 and 416 us; with the
// edits, median 10.3 and 11.0 -> 7.0 and 7.4 %, 99.9th 30.9 and 32.1 ->
// 30.6 and 29.3 %; this program's threads 0.57-0.60 -> 0.84-0.86 of a core.
// Tried and left out, the same within the noise: the voices' states
// numbered by block instead of opened anew each block, the next voice's
// block asked for while the walk mixes one, and the threads put to sleep at
// once after a period's end instead of after their short spin (0.02-0.11 of
// a core less). The goal's case for 180 s, twice (load 0.1-2.4): the floors'
// 99.9th 31.5 and 41.4 %, 38.6 and 57.0 %, worst 101-120 %, 15-24 late;
// alone median 7.8 and 8.5 %, 99.9th 27.3 and 29.4 %, worst 103.9 and
// 121.2 %, 6 and 10 late (in the first, 83 callbacks over 30 %, 9 of them a
// chord's, against the fixed work's 130); with the edits 6.8 and 6.6 %,
// 27.5 and 26.4 %, 130.2 and 125.2 %, 7 and 8 late; 1.01-1.05 of a core
// alone, 0.81-0.83 with the edits. The 99.9th is met; the worst and the
// late callbacks are the host's (the floors miss more of them).
// The General MIDI card starts its notes on the rack's live pool (half the
// cores, up to eight threads), and renders a dense block's voices there too;
// with --one-thread all on the callback's thread alone.
// Usage: live_playback [--seconds S (each of the grid, 5; 0 leaves the grid out)] [--long S (10)] [--soundfont FILE]
//                      [--one-thread] [--state N (callbacks each way; 0, the default, leaves it out)]
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "LiveCallbackBench.h"
#include "app/Project.h"
#include "app/ProjectList.h"
#include "app/StartupSequence.h"
#include "arrangement/TrackMaster.h"
#include "base/Streams.h"
#include "base/UiServices.h"
#include "base/WorkerPool.h"
#include "cards/voices/MIDIMultiChannelSynth.h"
#include "cards/registry/CardRegistry.h"
#include "engine/AudioLock.h"
#include "plugin/DSPPluginX.h"
#include "rack/MidiImportToCards.h"
#include "rack/Synth.h"
#include "sampler/SamplerBank.h"
#include "sampler/SamplerEngine.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SequencerSongFile.h"
#include "song/SequencerList.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "song/TrackList.h"

namespace fs = std::filesystem;
using namespace livebench;

namespace {

// What the GUI thread does while the song plays, one step each call (every 5 ms).
class TGuiWork {
 public:
  TGuiWork(TSetup& s, bool edits) : S_(s), Edits_(edits) {}
  void operator()() {
    AddHolds(Posts, [] { DeliverPostsToGui(); });
    if (!Edits_) return;
    ++Tick_;
    if (Tick_ % 4 == 0) AddHolds(KnobHolds, [this] { TurnKnob(); });
    if (Tick_ % 400 == 0) DragLongest.push_back(AddHolds(DragHolds, [this] { DragClip(); }));
  }
  int Knobs = 0, Drags = 0;
  // The audio lock's GUI-thread holds of each kind of work: entries, the longest, in all.
  TAudioLockHolds Posts, KnobHolds, DragHolds;
  // Each clip drag's longest hold (the end of its edit bracket).
  std::vector<int64_t> DragLongest;

 private:
  void TurnKnob() {
    if (S_.Effects.empty()) return;
    TDSPPLuginX* card = S_.Rack->CardObject(S_.Effects[static_cast<size_t>(Knobs) % S_.Effects.size()]);
    if (!card || card->ParamCount() <= kBaseParamCount) return;
    const int32_t own = card->ParamCount() - kBaseParamCount;
    const int32_t index = kBaseParamCount + (Knobs / static_cast<int32_t>(S_.Effects.size())) % own;
    const double value = 0.35 + 0.3 * ((Knobs % 16) / 15.0);
    // As an editor's knob does: posted to the card, never waiting for the block.
    card->ControlValueChanged(index, 0, value);
    ++Knobs;
  }
  void DragClip() {
    TSequencerTrackList* tracks = S_.Seq->Tracks.get();
    if (!tracks || tracks->Count() == 0) return;
    TSequencerTrack* t = tracks->GetTrack(Drags % tracks->Count());
    if (!t || t->ClipList.Count() == 0) return;
    TTrackClip* c = t->ClipList.GetClip(0);
    const int64_t by = (Drags / tracks->Count()) % 2 == 0 ? 480 : -480;
    if (!S_.Seq->BeginEdit()) return;
    {
      TUpdateBracket<TTrackMaster> update(*S_.Seq->TrackMaster);
      c->BeginUpdate();
      c->SetPatternStart(c->GetStart() - c->StartOffset + by);
      c->EndUpdate();
    }
    S_.Seq->EndEdit();
    ++Drags;
  }
  TSetup& S_;
  bool Edits_;
  int Tick_ = 0;
};

// The silent device and the rack at `rate`.
void UseRate(TSetup& s, TSPSilentAudioDriver& device, int rate) {
  if (device.Rate == rate) return;
  device.SetOutputSampleRate(rate);
  s.Rack->SetRates(rate, rate);
}

TCallbackFigures Play(TSetup& s, int frames, int rate, double seconds, bool edits) {
  UseRate(s, *dynamic_cast<TSPSilentAudioDriver*>(SoundEngine->AudioDriver.get()), rate);
  s.Seq->Stop();
  s.Seq->SetSongPosition(0);
  TGuiWork quiet(s, false);
  TDeviceClock(frames, rate).Run(0.2, 5, quiet);  // the engine settles at the new rate, stopped
  s.Seq->Play();
  TGuiWork work(s, edits);
  work.DragLongest.reserve(static_cast<size_t>(seconds) + 16);
  TCallbackFigures f = TDeviceClock(frames, rate).Run(seconds, 5, work);
  s.Seq->Stop();
  if (edits) {
    std::printf("%-34s edits: %d knob steps, %d clip drags\n", "", work.Knobs, work.Drags);
    const auto line = [](const char* what, const TAudioLockHolds& h, int count) {
      std::printf("%-34s GUI holds of the audio lock, %s: %llu (%.1f each), longest %.1f us, %.1f us each in all\n", "",
                  what, static_cast<unsigned long long>(h.Holds),
                  count > 0 ? static_cast<double>(h.Holds) / count : 0.0, h.LongestNs / 1000.0,
                  count > 0 ? h.TotalNs / 1000.0 / count : 0.0);
    };
    line("clip drags", work.DragHolds, work.Drags);
    if (!work.DragLongest.empty()) {
      std::vector<int64_t> v = work.DragLongest;
      std::sort(v.begin(), v.end());
      const auto at = [&v](double q) { return v[std::min(v.size() - 1, static_cast<size_t>(q * v.size()))] / 1000.0; };
      std::printf("%-34s a clip drag's longest hold: median %.1f us, 90th %.1f us, 99th %.1f us\n", "", at(0.5), at(0.9),
                  at(0.99));
    }
    line("knob steps", work.KnobHolds, work.Knobs);
    line("posts handed on", work.Posts, 1);
  }
  return f;
}

// The card's samplers prepared for changed banks, as after a bank load: the
// banks-changed notice under the audio lock, then the preparation it posts to
// the GUI thread. What the posted part holds the lock for, a few times.
void PrintPreparationHolds(TMIDIMultiChannelSynth& gm) {
  int64_t longest = 0, least = -1;
  uint64_t entries = 0;
  constexpr int kTimes = 5;
  DeliverPostsToGui();  // what the song's start-up left
  for (int i = 0; i < kTimes; ++i) {
    {
      TAudioLockGuard lock;
      gm.HostMessage(kHostMessageBanksChanged, nullptr, 0, 0, 0);
    }
    ResetThisThreadAudioLockHolds();
    DeliverPostsToGui();
    const TAudioLockHolds h = ThisThreadAudioLockHolds();
    entries += h.Holds;
    longest = std::max(longest, h.LongestNs);
    least = least < 0 ? h.LongestNs : std::min(least, h.LongestNs);
  }
  std::printf("the card's posted sampler preparation (%zu voices): %.1f GUI holds of the audio lock each, the longest "
              "%.1f-%.1f us\n",
              gm.Voices.size(), static_cast<double>(entries) / kTimes, least / 1000.0, longest / 1000.0);
}

// A second SoundFont loaded while the card plays the first, as the sampler
// window's load does: the bank read with the lock free, then installed (the
// banks-changed notice under the install's hold), and what that leaves for
// the GUI thread. The GUI thread's holds of each part, a few times.
void PrintBankLoadHolds(TMIDIMultiChannelSynth& gm, const std::string& file) {
  if (!gm.Engine || !fs::is_regular_file(file)) return;
  constexpr int kTimes = 4;
  TAudioLockHolds install, after;
  DeliverPostsToGui();
  for (int i = 0; i < kTimes; ++i) {
    auto bank = std::make_unique<TSamplerBank>();
    bank->FileName = file;
    {
      TFileStream stream(file, TFileMode::OpenRead);
      if (bank->LoadFromStream(stream, file) <= 0) return;
    }
    bank->BankNumber = 7;
    AddHolds(install, [&] { gm.Engine->Banks.InstallBank(std::move(bank)); });
    AddHolds(after, [] { DeliverPostsToGui(); });
  }
  const auto line = [](const char* what, const TAudioLockHolds& h) {
    std::printf("  %-26s %.1f GUI holds of the audio lock each, the longest %.1f us, %.1f us each in all\n", what,
                static_cast<double>(h.Holds) / kTimes, h.LongestNs / 1000.0, h.TotalNs / 1000.0 / kTimes);
  };
  std::printf("a second SoundFont (%s) loaded while the card has the first, %d times:\n",
              fs::path(file).filename().c_str(), kTimes);
  line("the install:", install);
  line("what it posted:", after);
}

// An effect card put into the master's chain and taken out again, as the
// rack window does it: the card added from the chooser, the last effect's
// wire to the master moved onto it, then the card deleted and the wire put
// back. The GUI thread's holds of the audio lock for each step, a few times.
void PrintChainChangeHolds(TSetup& s) {
  if (s.Effects.empty() || !s.Rack->MasterSlot) return;
  const TCardEntry* e = FindRegisteredCard("FXDelay2");
  if (!e) return;
  TSynth& rack = *s.Rack;
  const int32_t last = s.Effects.back(), master = rack.MasterSlot->Id;
  constexpr int kTimes = 4;
  TAudioLockHolds add, wire, remove;
  DeliverPostsToGui();
  for (int i = 0; i < kTimes; ++i) {
    const int32_t id = rack.NewCardId();
    bool added = false;
    AddHolds(add, [&] { added = rack.AddSynthCard(e->ModuleId, 1, 400, id, true); });
    if (!added) return;
    AddHolds(wire, [&] {
      rack.DisconnectCards(last, 0, master, 0, 0);
      rack.ConnectCards(last, 0, id, 0, 0, true);
      rack.ConnectCards(id, 0, master, 0, 0, true);
    });
    AddHolds(remove, [&] {
      rack.DeleteCard(id);
      rack.ConnectCards(last, 0, master, 0, 0, true);
    });
    DeliverPostsToGui();
  }
  const auto line = [](const char* what, const TAudioLockHolds& h) {
    std::printf("  %-26s %.1f GUI holds of the audio lock each, the longest %.1f us, %.1f us each in all\n", what,
                static_cast<double>(h.Holds) / kTimes, h.LongestNs / 1000.0, h.TotalNs / 1000.0 / kTimes);
  };
  std::printf("a delay card put into the master's chain and taken out again, %d times:\n", kTimes);
  line("the card added:", add);
  line("wired in:", wire);
  line("deleted, the wire back:", remove);
}

// The machine's floor: a callback of fixed work on the goal's clock and
// priority, its share of the period the program's median: a dependent chain
// of arithmetic on registers, no memory, no locks, the same cost every time.
// What its slowest callbacks take beyond that median the machine took from
// any callback. With `reads`, the same share made of a fixed walk over as
// many lines as a dense block's voices and effects touch (4,096 lines spread
// over 16 MB on huge pages unless LIVEBENCH_FLOOR_LINES asks for another
// count, each read and written, in one shuffled order,
// the addresses known ahead as the voices' are) and the chain for the rest:
// what the machine takes from a callback that has to find its state in
// memory.
void PrintMachineFloor(double seconds, double share, bool reads) {
  constexpr int kFrames = 64, kRate = 44100;
  // LIVEBENCH_FLOOR_LINES: another count of lines to walk (1-262144).
  size_t lineCount = 4096;
  if (const char* v = std::getenv("LIVEBENCH_FLOOR_LINES"))
    lineCount = static_cast<size_t>(std::clamp(std::atol(v), 1L, 262144L));
  const size_t regionBytes = (lineCount > 65536 ? size_t{64} : size_t{16}) << 20;
  volatile double sink = 0;
  auto chain = [&sink](uint64_t steps) {
    double x = sink + 1.0;
    for (uint64_t i = 0; i < steps; ++i) x = x * 0.9999999 + 1e-7;
    sink = x;
  };
  std::unique_ptr<uint64_t[], decltype(&std::free)> region(nullptr, &std::free);
  std::vector<uint32_t> at;
  if (reads) {
    region.reset(static_cast<uint64_t*>(std::aligned_alloc(size_t{2} << 20, regionBytes)));
    if (!region) return;
    ::madvise(region.get(), regionBytes, MADV_HUGEPAGE);
    std::memset(region.get(), 1, regionBytes);
    // Distinct lines in a fixed shuffled order (a small LCG: the same walk every run).
    std::vector<uint32_t> all(regionBytes / 64);
    for (uint32_t i = 0; i < all.size(); ++i) all[i] = i;
    uint64_t r = 0x9E3779B97F4A7C15ull;
    for (size_t i = all.size() - 1; i > 0; --i) {
      r = r * 6364136223846793005ull + 1442695040888963407ull;
      std::swap(all[i], all[static_cast<size_t>((r >> 33) % (i + 1))]);
    }
    at.assign(all.begin(), all.begin() + lineCount);
  }
  uint64_t* const base = region.get();
  auto walk = [&at, base] {
    for (const uint32_t line : at) base[size_t{line} * 8] += 1;
  };
  constexpr uint64_t kProbe = 4'000'000;
  double best = 1e30, walkBest = reads ? 1e30 : 0;
  for (int i = 0; i < 5; ++i) {
    const double t = NowNs();
    chain(kProbe);
    best = std::min(best, NowNs() - t);
  }
  // The walk's time with its lines in this core's caches (the first walks
  // after the region was filled meet its writes on their way out).
  for (int i = 0; reads && i < 200; ++i) {
    const double t = NowNs();
    walk();
    if (i >= 100) walkBest = std::min(walkBest, NowNs() - t);
  }
  const double periodNs = 1e9 * kFrames / kRate;
  const auto steps = static_cast<uint64_t>(std::max(0.0, share * periodNs - walkBest) / (best / kProbe));
  const TStealMeter steal;
  TDeviceClock clock(kFrames, kRate, [&chain, &walk, steps, reads] {
    if (reads) walk();
    chain(steps);
  });
  const TCallbackFigures f = clock.Run(seconds, 100, [] {});
  if (f.Callbacks == 0) return;
  std::printf("%-34s %3d frames %5d Hz %6.1f s %7zu callbacks | median %5.1f %% 99.9th %5.1f %% worst %6.1f %% (CPU %5.1f %%) "
              "| late %llu%s\n",
              reads ? "the machine's floor: fixed reads" : "the machine's floor: fixed work", f.Frames, f.Rate, f.Seconds,
              f.Callbacks, 100 * f.Median, 100 * f.P999, 100 * f.Worst, 100 * f.WorstCpu,
              static_cast<unsigned long long>(f.Late), f.Fifo ? "" : " (normal priority)");
  if (reads)
    std::printf("                                   the walk over %zu lines took %.1f us with them in the cache\n", lineCount,
                walkBest / 1000);
  steal.Print();
}

// A callback after the caches were swept: apart, so that a cache simulator
// (valgrind --tool=callgrind --cache-sim=yes) counts its misses on their own.
__attribute__((noinline)) int CallbackAfterSweep(TSPSilentAudioDriver& device, TSPOutputRequest& request, int frames,
                                                 int64_t& pending) {
  return DeviceCallback(device, request, frames, pending);
}

// The callback's cost with its state where a callback finds it (--state N):
// the goal's case on this thread, held to the core it is on, N callbacks
// each way from the same point of the song (2 s in): back to back, its
// state in this core's caches; each after a sleep of one period, as the
// device's thread sleeps between callbacks; each after 64 MB were written
// (twice the last-level cache), its state in memory. The callbacks of one
// slice and of two are also told apart.
void PrintStateFigures(TSetup& s, int count) {
  constexpr int kFrames = 64, kRate = 44100;
  auto* device = dynamic_cast<TSPSilentAudioDriver*>(SoundEngine->AudioDriver.get());
  if (!device || count <= 0) return;
  device->StopOutput();
  UseRate(s, *device, kRate);  // the grid ends at another rate
  std::vector<float> slice(static_cast<size_t>(2 * (kRate / 1000)));
  TSPOutputRequest request;
  request.Buffer = slice.data();
  request.ValuesPerSlice = static_cast<int32_t>(slice.size());
  request.SliceCount = 1;
  request.Format = &device->Format;
  cpu_set_t before, one;
  const int cpu = sched_getcpu();
  const bool held = cpu >= 0 && pthread_getaffinity_np(pthread_self(), sizeof(before), &before) == 0;
  if (held) {
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    pthread_setaffinity_np(pthread_self(), sizeof(one), &one);
  }
  constexpr size_t kSweepBytes = size_t{64} << 20;
  std::vector<uint8_t> sweep(kSweepBytes, 1);
  const double periodNs = 1e9 * kFrames / kRate;
  const char* ways[] = {"back to back", "after a period's sleep", "after 64 MB written"};
  for (int way = 0; way < 3; ++way) {
    s.Seq->Stop();
    s.Seq->SetSongPosition(0);
    s.Seq->Play();
    int64_t pending = 0;
    for (int i = 0; i < 2 * kRate / kFrames; ++i) DeviceCallback(*device, request, kFrames, pending);
    std::vector<double> ns(static_cast<size_t>(count)), bySlices[2];
    for (double& t : ns) {
      if (way == 1) {
        const auto sleep = static_cast<long>(periodNs);
        timespec pause{0, sleep};
        nanosleep(&pause, nullptr);
      } else if (way == 2) {
        for (size_t b = 0; b < kSweepBytes; b += 64) sweep[b] = static_cast<uint8_t>(sweep[b] + 1);
      }
      const double from = NowNs();
      const int slices = way == 2 ? CallbackAfterSweep(*device, request, kFrames, pending)
                                  : DeviceCallback(*device, request, kFrames, pending);
      t = NowNs() - from;
      bySlices[slices > 1 ? 1 : 0].push_back(t);
    }
    std::sort(ns.begin(), ns.end());
    const auto at = [&ns](double q) { return ns[std::min(ns.size() - 1, static_cast<size_t>(q * ns.size()))]; };
    const auto medianUs = [](std::vector<double>& v) {
      std::sort(v.begin(), v.end());
      return v.empty() ? 0.0 : v[v.size() / 2] / 1e3;
    };
    std::printf("%-34s %-22s %5d callbacks | median %6.1f us (%4.1f %%) 90th %6.1f us 99th %6.1f us (%5.1f %%)"
                " | one slice %6.1f us, two %6.1f us\n",
                way == 0 ? "the callback's state:" : "", ways[way], count, at(0.5) / 1e3, 100 * at(0.5) / periodNs,
                at(0.9) / 1e3, at(0.99) / 1e3, 100 * at(0.99) / periodNs, medianUs(bySlices[0]), medianUs(bySlices[1]));
  }
  s.Seq->Stop();
  if (held) pthread_setaffinity_np(pthread_self(), sizeof(before), &before);
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 5, longSeconds = 10;
  bool oneThread = false;
  int stateCallbacks = 0;
  std::string soundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc) seconds = std::atof(argv[++i]);
    else if (a == "--long" && i + 1 < argc) longSeconds = std::atof(argv[++i]);
    else if (a == "--soundfont" && i + 1 < argc) soundFont = argv[++i];
    else if (a == "--one-thread") oneThread = true;
    else if (a == "--state" && i + 1 < argc) stateCallbacks = std::atoi(argv[++i]);
    else {
      std::fprintf(stderr, "usage: live_playback [--seconds S] [--long S] [--soundfont FILE] [--one-thread] [--state N]\n");
      return 2;
    }
  }
  if (!fs::is_regular_file(soundFont)) {
    std::fprintf(stderr, "live_playback: %s is needed (fluid-soundfont-gm)\n", soundFont.c_str());
    return 2;
  }
  // A program folder of its own, unless one is given.
  std::string home;
  if (const char* h = std::getenv("ZARVO_HOME"); !h || !*h) {
    char tmpl[] = "/tmp/zarvo-live-XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    home = tmpl;
    ::setenv("ZARVO_HOME", tmpl, 1);
  }
  HeadlessUiServices ui;
  ui.EchoToStderr = true;
  InstallUiServices(&ui);
  if (!InitWholeSystemHeadless()) {
    std::fprintf(stderr, "live_playback: start-up failed\n");
    return 1;
  }
  int rc = 1;
  {
    auto* project = GlobalProjects && GlobalProjects->Count() > 0 ? dynamic_cast<TCustomDeltaProject*>(GlobalProjects->Get(0)) : nullptr;
    TSetup s;
    if (!project || !SoundEngine || !dynamic_cast<TSPSilentAudioDriver*>(SoundEngine->AudioDriver.get())) {
      std::fprintf(stderr, "live_playback: no project on the silent device\n");
    } else if (!LoadDenseSong(*project, static_cast<int>(std::max(seconds, longSeconds)) + 10, soundFont, s)) {
      std::fprintf(stderr, "live_playback: the song did not reach a General MIDI card\n");
    } else {
      {
        const bool counted = CountersWork();
        std::printf("live_playback: dense song, FluidR3_GM, %s build, load %s, %u cores; audio-side counters %s\n",
                    RealTimeChecksEnabled() ? "checking" : "release",
                    LoadText().c_str(), std::thread::hardware_concurrency(),
                    !kCountersBuilt ? "left out (sanitizer build)" : counted ? "on" : "MISSING CALLS");
        const TSoundCardClock card(*s.Seq);
        auto* gm = dynamic_cast<TMIDIMultiChannelSynth*>(s.Rack->CardObject(s.Gm));
        if (oneThread && gm) gm->SetRenderPool(nullptr);
        std::printf("the General MIDI card starts its notes on %d thread(s)\n",
                    gm && gm->RenderPool() ? gm->RenderPool()->Threads() : 1);
        if (gm) PrintPreparationHolds(*gm);
        if (gm) PrintBankLoadHolds(*gm, "/usr/share/sounds/sf2/TimGM6mb.sf2");
        for (int withEffects = 0; withEffects < 2; ++withEffects) {
          if (withEffects && !AddMasterEffects(s)) break;
          if (withEffects) PrintChainChangeHolds(s);
          if (seconds > 0)
            for (int rate : {44100, 48000})
              for (int frames : {64, 128, 256})
                PrintFigures(withEffects ? "GM card + 4 master effects" : "GM card", Play(s, frames, rate, seconds, false));
        }
        if (s.Effects.size() == 4) {
          std::printf("load %s\n", LoadText().c_str());
          PrintStateFigures(s, stateCallbacks);
          for (const bool reads : {false, true}) {
            PrintMachineFloor(longSeconds, 0.15, reads);
            std::printf("load %s\n", LoadText().c_str());
          }
          for (const bool edits : {false, true}) {
            const TStealMeter steal;
            PrintFigures(edits ? "goal: GM + 4 effects, GUI edits" : "goal: GM + 4 effects",
                         Play(s, 64, 44100, longSeconds, edits));
            steal.Print();
            std::printf("load %s\n", LoadText().c_str());
          }
          rc = 0;
        }
      }
      g_counting = false;
      PrintFirstCalls();
    }
  }
  ShutdownWholeSystemHeadless();
  InstallUiServices(nullptr);
  if (!home.empty()) fs::remove_all(home);
  return rc;
}
