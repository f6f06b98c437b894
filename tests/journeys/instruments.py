#!/usr/bin/env python3
"""The instrument side in a musician's hands, on the real program, heard at its JACK output.

Run: python3 tests/journeys/instruments.py (after the build scripts/test makes).
ZARVO_JOURNEY_ON="step step" (or "all") turns on steps kept pending below.
"""
import glob
import math
import os
import struct
import sys
import time
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from stage import Journey, StepFailed, note_hz, octave_cents, wait_for, pending_steps  # noqa: E402
import common  # noqa: E402

# Steps whose mends are still being made: printed as pending, never counted as passed.
PENDING = []

# The rack window (at 0,110 without a window manager): empty spots for its popup menu (a new card
# lands where the menu opened), and that menu's rows below the spot it opened at ("Recent Plugin"
# shows, one row above "New Plugin", once a plug-in file was opened).
RACK_SPOT = (100, 290)
SPOTS = {'MonoSynth': RACK_SPOT, 'EchoDelay': (225, 150), 'amsynth': (100, 400), 'design': (500, 150)}
MENU_ROW = {'Plugin Explorer': 101, 'Open VST...': 121, 'New Plugin': 145}
# The master card's top left corner in the rack window (the rack places it there).
MASTER = (350, 276)
# A card's first audio ports from its top left corner: the input on its left edge, the output on its right.
AUDIO_IN, AUDIO_OUT = (3, 21), (88, 21)
# The active card's name on the rack's bar.
ACTIVE_LABEL = (0, 0, 300, 25)
# The plug-in chooser ("Select Plugin"): its buttons and a spot in its tree.
CHOOSER = {'Expand': (50, 457), 'tree': (180, 200), 'Insert': (222, 457)}
# The rack's view below its bar.
RACK_VIEW = (0, 30, 720, 440)
AMSYNTH = '/usr/lib/vst/amsynth_vst.so'
SOUNDFONT = '/usr/share/sounds/sf2/TimGM6mb.sf2'
# The sampler's page in the workspace (at 0,110): its button that opens a SoundFont.
OPEN_SOUNDFONT = (88, 122)
# The main window's Tools menu.
TOOLS_MENU = (432, 8)
# The wave editor: its green Play, the boxes showing the selection's ends, and a drag across its
# waveform (from x to x at height y) over the second half of a 2-second file.
WAVE_PLAY = (59, 32)
WAVE_SELECTION = (10, 52, 180, 16)
WAVE_DRAG = (290, 500, 160)
# A card's menu (a right click on its title): "Vevave Vivezed", from the click, opens a design's structure window.
CARD_MENU_STRUCTURE = (74, 278)
# The structure window's palette (a right click on its canvas) opens at the pointer: its rows, and a
# group's entries beside it, a row apart. Each module lands with its top left corner where the palette
# opened; its ports (from that corner) sit a row apart on its left (inputs) and right (outputs).
PALETTE_ROW, PALETTE_SUB_X = 22, 190
DESIGN = [  # (name, group row, entry row, where in the window)
    ('Note Pitch', 2, 1, (430, 150)), ('Gate', 2, 0, (50, 260)), ('Sine', 3, 1, (180, 220)),
    ('Voice Combiner', 7, 0, (280, 40)), ('Plugin Output', 8, 1, (320, 220))]
DESIGN_WIRES = [  # from an output to an input, window coordinates
    ((489, 176), (184, 247)), ((110, 287), (184, 259)), ((252, 247), (284, 66)),
    ((366, 66), (324, 247)), ((366, 66), (324, 259))]


def main():
    j = Journey('instruments', pending_steps(PENDING))
    s = j.stage
    ctx = {}

    def rack():
        return s.wait_window('^Synth$', 30)

    def rack_menu(item, spot=RACK_SPOT):
        w = rack()
        s.click(w, spot[0], spot[1], button=3)
        # The popup opens at the pointer: its row is a fixed step below.
        wait_for('the rack\'s menu', lambda: common.popup_shown(s, w, spot), 10)
        s.click(w, spot[0] + 30, spot[1] + MENU_ROW[item])

    def rack_picture():
        # Windows open over the rack (they open at its corner) would show in its picture.
        wait_for('the windows over the rack to close', lambda: not common.new_windows(s), 30)
        return s.pixels(rack(), *RACK_VIEW)

    def start_empty_folder():
        s.start()
        s.start_program()
        seen = common.settle(s)
        j.note('start-up messages answered: %s' % (', '.join(seen) or 'none'))

    def open_rack():
        s.key(s.main, 'ctrl+3')
        w = rack()
        j.note('rack window at %s' % (s.geometry(w),))

    def add_card(name):
        before = rack_picture()
        rack_menu('Plugin Explorer', SPOTS[name])
        chooser = s.wait_window('^Select Plugin$', 30)
        s.click(chooser, *CHOOSER['Expand'])
        s.click(chooser, *CHOOSER['tree'])
        # The tree finds a card by the first letters typed, as a list does.
        s.type(chooser, name)
        s.click(chooser, *CHOOSER['Insert'])
        common.answer_new_track(s)
        s.key(chooser, 'Escape')
        s.wait_window_gone(chooser, 30)
        ctx['card:' + name] = landed_card(before)

    def landed_card(before):
        """Waits for a new card in the rack; its place there (the rectangle the picture changed in)."""
        known = [b for k, b in ctx.items() if k.startswith('card:')]
        box = wait_for('a new card in the rack',
                       lambda: common.changed_box(before, rack_picture(), RACK_VIEW[2], known), 30)
        # Its wire to the master leaves from its right side: the card is what changed at the box's left.
        left = common.changed_box(before, rack_picture(), RACK_VIEW[2],
                                  known + [(box[0] + 60, 0, 1 << 20, 1 << 20)])
        box = (left[0], left[1], max(left[2], box[0] + 60), left[3]) if left else box
        j.note('a card landed at %s in the rack\'s view' % (box,))
        return box

    def add_synth():
        add_card('MonoSynth')

    def add_effect():
        add_card('EchoDelay')

    def hold_key(w, key, seconds=1.0):
        """Holds a key of the PC keyboard in window w while the output is recorded."""
        s.focus(w)

        def press():
            s.run(['xdotool', 'keydown', key])
            s.run(['sleep', str(seconds)])
            s.run(['xdotool', 'keyup', key])
        return s.record(seconds + 1.5, press)

    def expect_note(take, what, note_name, pitch_class_hz):
        rms = take.rms_db(0.2, 1.0)
        f = take.pitch(0.3, 0.5)
        if not f:
            # A chorused patch (amsynth's first) leaves YIN without an answer in some stretches:
            # the middle of those held that give one.
            found = sorted(p for p in (take.pitch(a / 10, 0.5) for a in range(2, 10)) if p)
            f = found[len(found) // 2] if found else None
        j.note('%s: %.1f dB RMS, pitch %s Hz' % (what, rms, '%.1f' % f if f else 'none'))
        if rms < -50:
            raise StepFailed('%s: nothing heard (%.1f dB RMS)' % (what, rms))
        if not f or abs(octave_cents(f, pitch_class_hz)) > 50:
            raise StepFailed('%s: expected a %s, heard %s Hz' % (what, note_name, f))

    def card_at(box, port):
        """A place on a card (from its top left corner) in the rack window."""
        return box[0] + port[0], RACK_VIEW[1] + box[1] + port[1]

    def make_active(box):
        """A click on a card's title makes it the one the keyboard plays; the rack's bar names it."""
        w = rack()
        label = s.pixels(w, *ACTIVE_LABEL)
        s.click(w, *card_at(box, (40, 6)))
        wait_for('the rack\'s bar to name the card', lambda: s.pixels(w, *ACTIVE_LABEL) != label, 10)

    def pc_keyboard_in_rack():
        # A new card leaves the master the active card ("Active Plugin: Master FX" on the bar):
        # the synth is clicked first, as the bar tells a user.
        make_active(ctx['card:MonoSynth'])
        take = hold_key(rack(), 'z')
        expect_note(take, 'Z in the rack', 'C', note_hz(60))
        ctx['dry tail'] = take.rms_db(1.6, 0.8)

    def wire_synth_through_effect():
        w = rack()
        synth, effect = ctx['card:MonoSynth'], ctx['card:EchoDelay']
        master = (MASTER[0], MASTER[1] - RACK_VIEW[1])
        for a, b, what in ((synth, effect, 'synth to effect'), (effect, master, 'effect to master')):
            before = s.pixels(w, *RACK_VIEW)
            x0, y0 = card_at(a, AUDIO_OUT)
            x1, y1 = card_at(b, AUDIO_IN)
            s.drag(w, x0, y0, x1, y1)
            # The new wire runs from one port to the other: the picture changes between them.
            box = wait_for('a wire from %s' % what, lambda: common.changed_box(
                before, s.pixels(w, *RACK_VIEW), RACK_VIEW[2]), 10)
            y0, y1 = y0 - RACK_VIEW[1], y1 - RACK_VIEW[1]
            j.note('wire %s: (%d, %d) to (%d, %d); the picture changed in %s' % (what, x0, y0, x1, y1, box))
            # (Its ends are hidden by the ports' own black for a few pixels.)
            if box[0] > min(x0, x1) + 16 or box[2] < max(x0, x1) - 16 or box[1] > min(y0, y1) + 16 or \
                    box[3] < max(y0, y1) - 16:
                raise StepFailed('the wire from %s is not drawn between its ports' % what)
        s.window_shot(w, 'rack-wires')
        take = hold_key(w, 'z')
        expect_note(take, 'Z through the effect', 'C', note_hz(60))
        # The echo rings on after the key is let go.
        tail = take.rms_db(1.6, 0.8)
        j.note('after the key: %.1f dB RMS, %.1f dB without the effect' % (tail, ctx['dry tail']))
        if tail < ctx['dry tail'] + 10:
            raise StepFailed('no echo after the key (%.1f dB, %.1f dB dry)' % (tail, ctx['dry tail']))

    def sampler_soundfont_keyboard():
        s.key(s.main, 'ctrl+2')
        # The sampler opens in the program's workspace, a window of its own below the main one.
        work = s.wait_window('^Zarvo$', 30, size=(800, 400))
        # With no bank loaded the sampler's page offers one: "Click here to open a Soundfont...".
        known = set(s.windows('.'))
        s.click(work, *OPEN_SOUNDFONT)
        dlg = wait_for('a file dialog', lambda: [w for w in s.windows('.') if w not in known], 30)[0]
        j.note('file dialog "%s"' % s.window_name(dlg))
        s.type(dlg, SOUNDFONT)
        s.key(dlg, 'Return')
        s.wait_window_gone(dlg)
        expect_note(hold_key(work, 'z'), 'Z in the sampler', 'C', note_hz(60))

    def palette_entry(w, spot, group, entry):
        """A module from the structure window's palette, placed at spot of window w."""
        wx, wy, _, _ = s.geometry(w)
        s.click(w, spot[0], spot[1], button=3)
        row = wy + spot[1] + 10 + PALETTE_ROW * group
        x = wx + spot[0]
        # Along the group's row into its entries, as a hand moves, so the group stays open.
        for dx in (50, 120, PALETTE_SUB_X):
            s.run(['xdotool', 'mousemove', '--sync', str(x + dx), str(row)])
            time.sleep(0.4)
        s.run(['xdotool', 'mousemove', '--sync', str(x + PALETTE_SUB_X), str(row + PALETTE_ROW * entry), 'click', '1'])

    def design_plays_from_its_window():
        # The sampler's workspace, left open over the rack, is closed first.
        for w in common.new_windows(s):
            s.close(w)
            s.wait_window_gone(w)
        before = rack_picture()
        spot = SPOTS['design']
        w = rack()
        s.click(w, spot[0], spot[1], button=3)
        wait_for('the rack\'s menu', lambda: common.popup_shown(s, w, spot), 10)
        # "Recent Plugin" shows once a plug-in file was opened: "New Plugin" is a row lower.
        s.click(w, spot[0] + 30, spot[1] + MENU_ROW['New Plugin'] + (22 if 'card:amsynth' in ctx else 0))
        common.answer_new_track(s)
        # It lands where the menu opened; its wire to the master runs left of it, past what landed_card reads.
        wait_for('a new card in the rack', lambda: rack_picture() != before, 30)
        box = ctx['card:design'] = (spot[0], spot[1] - RACK_VIEW[1], spot[0] + 60, spot[1] - RACK_VIEW[1] + 55)
        editor = open_card_window(box)
        # Opened over the rack's top left it shows all black under this stage, although the program
        # paints and flushes it (moved elsewhere it shows its bar and the empty panel): noted, not judged.
        drawn = s.window_shot(editor, 'design-window')
        j.note('the design\'s own window: %s' % (os.path.basename(drawn) if drawn else 'all black'))
        s.close(editor)
        s.wait_window_gone(editor)
        known = set(s.windows('.'))
        x, y = card_at(box, (40, 10))
        s.click(rack(), x, y, button=3)
        wait_for('the card\'s menu', lambda: common.popup_shown(s, rack(), (x, y)), 10)
        s.click(rack(), x + CARD_MENU_STRUCTURE[0], y + CARD_MENU_STRUCTURE[1])
        st = wait_for('the structure window', lambda: [v for v in s.windows('scd') if v not in known], 30)[0]
        j.note('window "%s" at %s' % (s.window_name(st), s.geometry(st)))
        for name, group, entry, at in DESIGN:
            before = s.pixels(st, at[0], at[1], 20, 20)
            palette_entry(st, at, group, entry)
            wait_for('the %s module' % name, lambda: s.pixels(st, at[0], at[1], 20, 20) != before, 10)
        for a, b in DESIGN_WIRES:
            s.drag(st, a[0], a[1], b[0], b[1])
        s.window_shot(st, 'design-structure')
        expect_note(hold_key(st, 'z'), 'Z in the structure window', 'C', note_hz(60))

    def wave_editor_plays_selection():
        # Two seconds: an A (440 Hz), then an E (660 Hz); most of the E is selected and played.
        path = os.path.join(s.tmp, 'a-then-e.wav')
        rate = 44100
        with wave.open(path, 'wb') as f:
            f.setnchannels(1)
            f.setsampwidth(2)
            f.setframerate(rate)
            f.writeframes(b''.join(struct.pack('<h', int(12000 * math.sin(2 * math.pi * (440 if i < rate else 660)
                                                                           * i / rate))) for i in range(2 * rate)))
        def shown():  # a menu's window has no name of its own: looked for by the program's class
            return set(s.run(['xdotool', 'search', '--onlyvisible', '--class', 'zarvo']).split())
        known, named = shown(), set(s.windows('.'))
        s.click(s.main, *TOOLS_MENU)
        wait_for('the Tools menu', lambda: shown() - known, 10)
        # Its last item opens a file in the wave editor.
        s.run(['xdotool', 'key', '--delay', '100', 'Up', 'Return'])
        dlg = s.wait_window('^Open Audio File$', 30)
        j.note('file dialog "%s"' % s.window_name(dlg))
        s.type(dlg, path)
        s.key(dlg, 'Return')
        s.wait_window_gone(dlg)
        editor = wait_for('the wave editor', lambda: [w for w in s.windows('a-then-e.wav') if w not in named], 30)[0]
        j.note('window "%s" at %s' % (s.window_name(editor), s.geometry(editor)))
        ends = s.pixels(editor, *WAVE_SELECTION)
        s.drag(editor, WAVE_DRAG[0], WAVE_DRAG[2], WAVE_DRAG[1], WAVE_DRAG[2])
        # The selection's start and end show in the boxes above the waveform.
        wait_for('the selection\'s ends shown', lambda: s.pixels(editor, *WAVE_SELECTION) != ends, 10)
        take = s.record(3.5, lambda: s.click(editor, *WAVE_PLAY))
        heard = [t / 10 for t in range(35) if take.rms_db(t / 10, 0.1) > -50]
        a, e = take.tone_db(440, 0, 3.5), take.tone_db(660, 0, 3.5)
        length = len(heard) / 10
        j.note('heard %.1f s (%s to %s s); 440 Hz at %.1f dB, 660 Hz at %.1f dB' % (
            length, heard and heard[0], heard and heard[-1], a, e))
        # About 0.8 s of the E, none of the A; the whole file would sound 2 s.
        if not 0.5 <= length <= 1.2 or e < -40 or a > e - 30:
            raise StepFailed('the selection did not play alone (%.1f s; A %.1f dB, E %.1f dB)' % (length, a, e))
        common.wait_silence(s)
        s.close(editor)
        s.wait_window_gone(editor)

    def load_vst():
        if not os.path.exists(AMSYNTH):
            raise StepFailed('%s is missing (scripts/setup installs amsynth)' % AMSYNTH)
        before = rack_picture()
        rack_menu('Open VST...', SPOTS['amsynth'])
        dlg = wait_for('a file dialog', lambda: common.file_dialog(s), 30)
        j.note('file dialog "%s"' % s.window_name(dlg))
        s.type(dlg, AMSYNTH)
        s.key(dlg, 'Return')
        s.wait_window_gone(dlg)
        t0 = time.monotonic()
        # The library is probed in a child process first: the track question comes after it. Any
        # other window (a message) is named, and its picture kept, rather than waited past.
        got = wait_for('the track question', lambda: common.new_windows(s), 90)[0]
        name = s.window_name(got)
        j.note('"%s" after %.1f s' % (name, time.monotonic() - t0))
        if not name.startswith('New Plugin Track'):
            shot = s.window_shot(got, 'load-vst-message')
            raise StepFailed('"%s" came instead of the track question (its picture: %s)' % (
                name, shot and os.path.basename(shot)))
        common.answer_new_track(s)
        ctx['card:amsynth'] = landed_card(before)

    def open_card_window(box):
        """Double-clicks a card's title, as a user opens its window; returns the window."""
        w = rack()
        known = set(s.windows('.'))
        s.click(w, box[0] + 40, RACK_VIEW[1] + box[1] + 6, double=True)
        new = wait_for('the card\'s window', lambda: [x for x in s.windows('.') if x not in known], 30)
        j.note('window "%s" at %s' % (s.window_name(new[0]), s.geometry(new[0])))
        return new[0]

    def pc_keyboard_in_card_editor():
        editor = open_card_window(ctx['card:MonoSynth'])
        expect_note(hold_key(editor, 'z'), 'Z in the card\'s editor', 'C', note_hz(60))
        s.close(editor)
        s.wait_window_gone(editor)

    def vst_plays_from_its_window():
        editor = open_card_window(ctx['card:amsynth'])
        expect_note(hold_key(editor, 'z'), 'Z in amsynth\'s window', 'C', note_hz(60))
        s.close(editor)
        s.wait_window_gone(editor)

    def non_plugin_library_refused():
        lib = sorted(glob.glob('/usr/lib/x86_64-linux-gnu/libz.so*') + glob.glob('/lib/x86_64-linux-gnu/libz.so*'))
        if not lib:
            raise StepFailed('no libz.so to offer')
        rack_menu('Open VST...')
        dlg = wait_for('a file dialog', lambda: common.file_dialog(s), 30)
        s.type(dlg, lib[0])
        s.key(dlg, 'Return')
        s.wait_window_gone(dlg)
        box = wait_for('a message naming the library', lambda: common.message_box(s), 30)
        shot = s.window_shot(box, 'message-non-plugin')
        j.note('message window "%s"; its picture: %s' % (s.window_name(box), shot and os.path.basename(shot)))
        s.key(box, 'Return')

    try:
        j.step('start_empty_folder', start_empty_folder)
        j.step('open_rack', open_rack)
        j.step('add_synth', add_synth)
        j.step('pc_keyboard_in_rack', pc_keyboard_in_rack)
        j.step('add_effect', add_effect)
        j.step('wire_synth_through_effect', wire_synth_through_effect)
        j.step('pc_keyboard_in_card_editor', pc_keyboard_in_card_editor)
        j.step('load_vst', load_vst)
        j.step('vst_plays_from_its_window', vst_plays_from_its_window)
        j.step('non_plugin_library_refused', non_plugin_library_refused)
        j.step('sampler_soundfont_keyboard', sampler_soundfont_keyboard)
        j.step('wave_editor_plays_selection', wave_editor_plays_selection)
        j.step('design_plays_from_its_window', design_plays_from_its_window)
    finally:
        rc = j.finish()
    return rc


if __name__ == '__main__':
    sys.exit(main())
