#!/usr/bin/env python3
"""The instrument side in a musician's hands, on the real program, heard at its JACK output.

Run: python3 tests/journeys/instruments.py (after the build scripts/test makes).
ZARVO_JOURNEY_ON="step step" (or "all") turns on steps kept pending below.
"""
import glob
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from stage import Journey, StepFailed, note_hz, octave_cents, wait_for, pending_steps  # noqa: E402
import common  # noqa: E402

# Steps whose mends are still being made: printed as pending, never counted as passed.
PENDING = [
    'pc_keyboard_in_rack',         # a key in the rack reaches its keyboard but nothing sounds
    'wire_synth_through_effect',   # not written yet: the ports' places on the panels
    # Loading amsynth passed nine runs in ten; once, on a loaded machine, a message came instead of
    # the track question (its probe refused?): kept out of the default run until that is understood.
    'load_vst',
    'vst_plays_from_its_window',   # (needs load_vst) the PC keyboard in a plug-in's own window is silent
    'wave_editor_plays_selection',  # not written yet (the green Play plays the whole file)
    'design_plays_from_its_window',  # not written yet (its mend has landed)
]

# The rack window (at 0,110 without a window manager): an empty spot for its popup menu,
# and that menu's rows below the spot it opened at.
RACK_SPOT = (100, 290)
MENU_ROW = {'Plugin Explorer': 101, 'Open VST...': 121, 'New Plugin': 145}
# The plug-in chooser ("Select Plugin"): its buttons and a spot in its tree.
CHOOSER = {'Expand': (50, 457), 'tree': (180, 200), 'Insert': (222, 457)}
# The rack's view below its bar.
RACK_VIEW = (0, 30, 720, 440)
AMSYNTH = '/usr/lib/vst/amsynth_vst.so'
SOUNDFONT = '/usr/share/sounds/sf2/TimGM6mb.sf2'
# The sampler's page in the workspace (at 0,110): its button that opens a SoundFont.
OPEN_SOUNDFONT = (88, 122)


def main():
    j = Journey('instruments', pending_steps(PENDING))
    s = j.stage
    ctx = {}

    def rack():
        return s.wait_window('^Synth$', 30)

    def rack_menu(item):
        w = rack()
        s.click(w, RACK_SPOT[0], RACK_SPOT[1], button=3)
        # The popup opens at the pointer: its row is a fixed step below.
        wait_for('the rack\'s menu', lambda: common.popup_shown(s, w, RACK_SPOT), 10)
        s.click(w, RACK_SPOT[0] + 30, RACK_SPOT[1] + MENU_ROW[item])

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
        rack_menu('Plugin Explorer')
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
        j.note('%s: %.1f dB RMS, pitch %s Hz' % (what, rms, '%.1f' % f if f else 'none'))
        if rms < -50:
            raise StepFailed('%s: nothing heard (%.1f dB RMS)' % (what, rms))
        if not f or abs(octave_cents(f, pitch_class_hz)) > 50:
            raise StepFailed('%s: expected a %s, heard %s Hz' % (what, note_name, f))

    def pc_keyboard_in_rack():
        expect_note(hold_key(rack(), 'z'), 'Z in the rack', 'C', note_hz(60))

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

    def not_written():
        raise StepFailed('not written yet')

    def load_vst():
        if not os.path.exists(AMSYNTH):
            raise StepFailed('%s is missing (scripts/setup installs amsynth)' % AMSYNTH)
        before = rack_picture()
        rack_menu('Open VST...')
        dlg = wait_for('a file dialog', lambda: common.file_dialog(s), 30)
        j.note('file dialog "%s"' % s.window_name(dlg))
        s.type(dlg, AMSYNTH)
        s.key(dlg, 'Return')
        # The library is probed in a child process first: the track question comes after it.
        common.answer_new_track(s, 90)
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
        j.step('wire_synth_through_effect', not_written)
        j.step('pc_keyboard_in_card_editor', pc_keyboard_in_card_editor)
        j.step('load_vst', load_vst)
        j.step('vst_plays_from_its_window', vst_plays_from_its_window)
        j.step('non_plugin_library_refused', non_plugin_library_refused)
        j.step('sampler_soundfont_keyboard', sampler_soundfont_keyboard)
        j.step('wave_editor_plays_selection', not_written)
        j.step('design_plays_from_its_window', not_written)
    finally:
        rc = j.finish()
    return rc


if __name__ == '__main__':
    sys.exit(main())
