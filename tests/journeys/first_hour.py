#!/usr/bin/env python3
"""A musician's first hour on the song side, on the real program, heard at its JACK output.

Run: python3 tests/journeys/first_hour.py (after the build scripts/test makes).
ZARVO_JOURNEY_ON="step step" (or "all") turns on steps kept pending below.
"""
import os
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from stage import Journey, StepFailed, Take, cents, note_hz, wait_for, pending_steps  # noqa: E402
import common  # noqa: E402

# Steps whose mends are still being made: printed as pending, never counted as passed.
PENDING = []

# Main window (it opens at 0,0 without a window manager): the transport's buttons.
PLAY = (52, 37)
STOP = (188, 37)
RECORD = (21, 38)
# Its menu bar: Track, then Audio Channel Tracks and its submenu's 1 Track (one row, left to right).
TRACK_MENU = {'track': (98, 8), 'audio': (170, 29), 'one': (410, 29)}
# Sequencer window (at 0,110): the first track header's volume fader.
LEAD_FADER = (68, 99)
# The fourth track's arm button (R): the audio track put after the song's three.
AUDIO_ARM = (170, 86 + 3 * 76)
# A row through its lane, from the song's start to the window's right edge: where the take's clip is drawn.
AUDIO_LANE = (AUDIO_ARM[1] + 30, 185, 610)
# The sine jack_simple_client plays: a table of 200 samples at 44.1 kHz (its second output, thrice that).
TONE_HZ = 44100 / 200.0
# The third track's clip (tracks stand 76 pixels apart).
SHORT_CLIP = (300, 265)
# The Quantize dialog: its Quantize To... field and OK.
QUANTIZE = {'to': (170, 49), 'ok': (90, 273)}
LEAD_NOTE, BASS_NOTE = 69, 50
# A third track of short notes (an eighth of a beat), shorter than the grid the quantize step uses.
SHORT_NOTE, SHORT_TICKS = 76, 60


def smf(path):
    """A song of three tracks: a loud lead on A4, a soft bass on D3 and short notes on E5, one note a
    beat for 64 bars.

    Every stretch of it sounds alike, so a play measures the same wherever it starts."""
    def var(n):
        out = [n & 0x7f]
        n >>= 7
        while n:
            out.insert(0, 0x80 | (n & 0x7f))
            n >>= 7
        return bytes(out)

    def track(events):
        body = b''.join(var(d) + e for d, e in events) + b'\x00\xff\x2f\x00'
        return b'MTrk' + struct.pack('>I', len(body)) + body

    def name(text):
        return (0, b'\xff\x03' + bytes([len(text)]) + text.encode())

    tempo = track([(0, b'\xff\x51\x03\x07\xa1\x20'), (0, b'\xff\x58\x04\x04\x02\x18\x08')])  # 120 BPM, 4/4

    def part(title, channel, program, note, velocity, length=460):
        ev = [name(title), (0, bytes([0xc0 | channel, program]))]
        for i in range(256):
            ev.append((0 if i == 0 else 480 - length, bytes([0x90 | channel, note, velocity])))
            ev.append((length, bytes([0x80 | channel, note, 0])))
        return track(ev)

    data = b'MThd' + struct.pack('>IHHH', 6, 1, 4, 480) + tempo
    data += part('Lead', 0, 80, LEAD_NOTE, 120) + part('Bass', 1, 32, BASS_NOTE, 50)
    data += part('Short', 2, 16, SHORT_NOTE, 100, SHORT_TICKS)  # an organ: its sound lasts as its note
    with open(path, 'wb') as f:
        f.write(data)


def main():
    j = Journey('first-hour', pending_steps(PENDING))
    s = j.stage
    song_mid = os.path.join(s.tmp, 'song.mid')
    heard = {}

    def start_empty_folder():
        if os.listdir(s.home):
            raise StepFailed('the program folder is not empty')
        s.start()
        s.start_program()
        seen = common.settle(s)
        j.note('start-up messages answered: %s' % (', '.join(seen) or 'none'))
        s.wait_window('^Sequencer$', 30)
        j.note('windows: %s' % ', '.join(s.visible_names()))
        # The position display at a song's start (the start-up song's), to know it again after Home.
        common.wait_position_still(s)
        heard['start'] = common.position(s)

    def space_plays_startup_song():
        seq = s.wait_window('^Sequencer$')
        still = common.position(s)
        s.key(seq, 'space')
        wait_for('the position display to move after Space', lambda: common.position(s) != still, 20)
        j.note('the position display moves')
        s.key(seq, 'space')
        common.wait_position_still(s)
        j.note('Space again: the position display stands')

    def open_mid():
        smf(song_mid)
        s.key(s.main, 'ctrl+o')
        dlg = s.wait_window('^Open Project$', 30)
        s.type(dlg, song_mid)
        s.key(dlg, 'Return')
        conv = s.wait_window('^Convert Midi File$', 60)
        s.key(conv, 'Return')
        wait_for('the main window to name the song', lambda: 'song' in s.window_name(s.main), 60)
        j.note('main window: "%s"' % s.window_name(s.main))

    def play(start_keys=None):
        # Started once the recording runs: a short clip at the song's start is heard from its start.
        def start():
            if start_keys:
                s.key(s.wait_window('^Sequencer$'), start_keys)
            else:
                s.click(s.main, *PLAY)
        return s.record(4, start)

    def stop(keys=None):
        if keys:
            s.key(s.wait_window('^Sequencer$'), keys)
        else:
            s.click(s.main, *STOP)
        rms = common.wait_silence(s)
        j.note('after Stop: %.1f dB RMS' % rms)

    def check_song(take, what):
        """The song's level and its two voices' partials: the lead's A4 and the bass's D3."""
        rms = take.rms_db(1.0, 2.5)
        lead, bass = take.tone_db(note_hz(LEAD_NOTE), 1.0, 2.0), take.tone_db(note_hz(BASS_NOTE), 1.0, 2.0)
        j.note('%s: %.1f dB RMS, %.1f dB peak; lead (%.0f Hz) %.1f dB, bass (%.0f Hz) %.1f dB' % (
            what, rms, take.peak_db(), note_hz(LEAD_NOTE), lead, note_hz(BASS_NOTE), bass))
        if rms < -45:
            raise StepFailed('%s: %.1f dB RMS, the song is not heard' % (what, rms))
        return rms, lead, bass

    def play_mid_and_stop():
        take = play()
        heard['first'] = check_song(take, 'played with the Play button')
        stop()

    def play_and_stop_with_space():
        take = play('space')
        check_song(take, 'played with Space')
        stop('space')

    def home_goes_to_start():
        if common.position(s) == heard['start']:
            raise StepFailed('the song stands at its start already: Home would show nothing')
        s.key(s.wait_window('^Sequencer$'), 'Home')
        wait_for('the position display to show the start again', lambda: common.position(s) == heard['start'], 20)
        j.note('Home: the position display shows the start')

    def fader_zero_while_stopped():
        seq = s.wait_window('^Sequencer$')
        # The fader follows the pointer along its row: its left end is 0.
        s.drag(seq, LEAD_FADER[0], LEAD_FADER[1], 0, LEAD_FADER[1])
        take = play()
        rms, lead, bass = check_song(take, 'lead fader at 0')
        stop()
        _, lead0, bass0 = heard['first']
        if lead > lead0 - 20:
            raise StepFailed('the lead still plays: its partial at %.1f dB against %.1f dB' % (lead, lead0))
        if bass < bass0 - 3:
            raise StepFailed('the bass went too: its partial at %.1f dB against %.1f dB' % (bass, bass0))
        # Back where it was for the steps after it.
        s.drag(seq, 10, LEAD_FADER[1], LEAD_FADER[0], LEAD_FADER[1])

    def short_notes(take, what):
        level = take.tone_db(note_hz(SHORT_NOTE), 1.0, 2.0)
        j.note('%s: short notes (%.0f Hz) %.1f dB' % (what, note_hz(SHORT_NOTE), level))
        return level

    def quantize_keeps_short_notes():
        before = short_notes(play(), 'before quantizing')
        stop()
        seq = s.wait_window('^Sequencer$')
        s.click(seq, *SHORT_CLIP, double=True)
        roll = s.wait_window('^Piano Roll Editor: .*Short', 30)
        s.key(roll, 'ctrl+a', 'F4')
        q = s.wait_window('^Quantize$', 30)
        # Escape answers as the dialog's Cancel button: it closes, the roll keeps its selection.
        s.key(q, 'Escape')
        s.wait_window_gone(q)
        s.key(roll, 'F4')
        q = s.wait_window('^Quantize$', 30)
        # A grid of a quarter beat, twice the notes' length.
        s.click(q, *QUANTIZE['to'])
        s.key(q, 'ctrl+a')
        s.type(q, '120')
        s.key(q, 'Tab')
        s.click(q, *QUANTIZE['ok'])
        s.wait_window_gone(q)
        s.close(roll)
        s.wait_window_gone(roll)
        s.key(seq, 'Home')
        common.wait_position_still(s)
        after = short_notes(play(), 'quantized to 120')
        stop()
        # Each now lasts a grid step: heard at least as strongly as before (shrunk to a tick they are gone).
        if after < before - 3:
            raise StepFailed('the short notes went: %.1f dB against %.1f dB before quantizing' % (after, before))

    def waves():
        out = set()
        for root in (s.home, s.tmp):
            for d, _, files in os.walk(root):
                out |= {os.path.join(d, f) for f in files if f.lower().endswith('.wav')}
        return out

    def popup_at(x, y):
        """A menu shown over the screen's point (x, y): a window the program opened besides its two."""
        # A menu has no name: it is found by the program's class.
        seq = s.wait_window('^Sequencer$')
        for w in map(int, s.run(['xdotool', 'search', '--onlyvisible', '--class', 'zarvo'], check=False).split()):
            if w in (s.main, seq):
                continue
            try:
                wx, wy, wd, ht = s.geometry(w)
            except StepFailed:
                continue  # closed meanwhile
            if wx <= x < wx + wd and wy <= y < wy + ht:
                return w
        return None

    def hover(x, y):
        s.run(['xdotool', 'mousemove', '--sync', str(x), str(y)])

    def clip_drawn(seq):
        """How wide the dark clip drawn on the audio track's light grey lane is (0: none; the
        position's line and the bar lines are a pixel or two)."""
        dark = sum(1 for c in s.row(seq, *AUDIO_LANE) if sum(c) < 3 * 128)
        return dark if dark > 20 else 0

    def record_tone_on_audio_track():
        seq = s.wait_window('^Sequencer$')
        before = waves()
        # Track > Audio Channel Tracks > 1 Track, as a user moves through the menus.
        s.click(s.main, *TRACK_MENU['track'])
        wait_for('the Track menu', lambda: popup_at(*TRACK_MENU['audio']), 10)
        hover(*TRACK_MENU['audio'])
        wait_for('the Audio Channel Tracks submenu', lambda: popup_at(*TRACK_MENU['one']), 10)
        # Along the item's row into the submenu, which stays open on the way.
        hover(TRACK_MENU['one'][0] - 20, TRACK_MENU['one'][1])
        s.click(s.main, *TRACK_MENU['one'])
        wait_for('the menus to close', lambda: not popup_at(*TRACK_MENU['audio']), 10)
        # The song alone near the tone's pitch, to hear the take against.
        song = play().tone_db(TONE_HZ, 1.0, 2.0)
        stop()
        s.key(seq, 'Home')
        common.wait_position_still(s)
        if clip_drawn(seq):
            raise StepFailed('the audio track\'s lane is dark before recording: no track added there?')
        s.click(seq, *AUDIO_ARM)
        tone = s.tone()
        for out, inp in (('tone:output1', 'zarvo:in 1'), ('tone:output2', 'zarvo:in 2')):
            s.run(['jack_connect', out, inp])
        s.click(s.main, *RECORD)
        wait_for('the position display to move while recording', lambda: common.position(s) != heard['start'], 20)
        time.sleep(7)  # the take's length, as the musician lets it run
        s.click(s.main, *STOP)
        common.wait_position_still(s)
        tone.terminate()
        tone.wait(10)
        new = wait_for('the take\'s WAV file', lambda: sorted(waves() - before), 30)
        j.note('take written: %s' % ', '.join(os.path.relpath(f, s.tmp) for f in new))
        # The take, as 16-bit for the stage's reader.
        take16 = os.path.join(s.out_dir, 'recorded-take.wav')
        s.run(['sox', new[-1], '-b', '16', '-e', 'signed-integer', take16])
        recorded = Take(take16)
        f = recorded.pitch(1.0)
        j.note('the take: %.1f s, %.1f dB RMS, pitch %s Hz' % (
            len(recorded.left) / recorded.rate, recorded.rms_db(1.0, 2.0), '%.1f' % f if f else 'none'))
        if recorded.rms_db(1.0, 2.0) < -40 or not f or abs(cents(f, TONE_HZ)) > 30:
            raise StepFailed('the take does not hold the tone (%.0f Hz)' % TONE_HZ)
        common.wait_silence(s)
        s.key(seq, 'Home')
        common.wait_position_still(s)
        # Back at the start the view shows the clip from its beginning.
        drawn = wait_for('the take\'s clip on the audio track', lambda: clip_drawn(seq), 10)
        j.note('the clip on the audio track: %d pixels of its lane' % drawn)
        take = play()
        stop()
        f = take.pitch(1.0)
        level = take.tone_db(TONE_HZ, 1.0, 2.0)
        j.note('played back: %.1f dB RMS, the tone (%.0f Hz) %.1f dB, pitch %s Hz' % (
            take.rms_db(1.0, 2.0), TONE_HZ, level, '%.1f' % f if f else 'none'))
        j.note('the song alone there: %.1f dB' % song)
        if level < song + 20:
            raise StepFailed('the recorded tone is not heard: %.1f dB at %.0f Hz, the song alone %.1f dB' % (
                level, TONE_HZ, song))
        # Far louder than the song's notes, the tone names the pitch heard.
        if not f or abs(cents(f, TONE_HZ)) > 30:
            raise StepFailed('played back, the pitch is %s Hz, not the tone\'s %.1f Hz' % (
                '%.1f' % f if f else 'none', TONE_HZ))
        heard['tone'] = level
        # The plays after it start where the take does.
        s.key(seq, 'Home')
        common.wait_position_still(s)

    def play_before_saving():
        take = play()
        heard['saved'] = check_song(take, 'played before saving')
        heard['saved tone'] = tone_level(take)
        stop()

    def save():
        s.key(s.main, 'ctrl+s')
        cmc = os.path.join(s.tmp, 'song.cmc')
        common.answer_save_dialog(s, cmc)
        size = wait_for('%s to be written' % cmc, lambda: os.path.exists(cmc) and os.path.getsize(cmc), 30)
        j.note('%s: %d bytes' % (os.path.basename(cmc), size))
        heard['cmc'] = cmc

    def quit_program():
        s.key(s.main, 'ctrl+q')
        rc = s.wait_program_gone(60)
        j.note('exit status %d' % rc)
        if rc != 0:
            raise StepFailed('the program ended with status %d' % rc)

    def start_again():
        s.start_program()
        seen = common.settle(s)
        j.note('start-up messages answered: %s' % (', '.join(seen) or 'none'))

    def reopen():
        s.key(s.main, 'ctrl+o')
        dlg = s.wait_window('^Open Project$', 30)
        s.type(dlg, heard['cmc'])
        s.key(dlg, 'Return')
        wait_for('the main window to name the song', lambda: 'song' in s.window_name(s.main), 60)
        j.note('main window: "%s"' % s.window_name(s.main))

    def tone_level(take):
        """The recorded tone's partial, when a take was recorded on the audio track."""
        if 'tone' not in heard:
            return None
        level = take.tone_db(TONE_HZ, 1.0, 2.0)
        j.note('the recorded tone (%.0f Hz): %.1f dB' % (TONE_HZ, level))
        return level

    def play_same_sound():
        take = play()
        rms, lead, bass = check_song(take, 'reopened and played')
        tone = tone_level(take)
        stop()
        if tone is not None and abs(tone - heard['saved tone']) > 2.5:
            raise StepFailed('the recorded tone differs: %.1f dB against %.1f dB before saving' % (
                tone, heard['saved tone']))
        before = heard['saved']
        j.note('before saving: %.1f dB RMS; lead %.1f dB, bass %.1f dB' % before)
        # Two plays of one song differ by a dB or so in a partial (where its notes fall in the
        # stretch measured); a voice restored differently moves it by far more.
        for name, now, then, limit in zip(('the level', 'the lead', 'the bass'), (rms, lead, bass), before,
                                          (1.0, 2.5, 2.5)):
            if abs(now - then) > limit:
                raise StepFailed('%s differs: %.1f dB against %.1f dB before saving' % (name, now, then))

    try:
        j.step('start_empty_folder', start_empty_folder)
        j.step('space_plays_startup_song', space_plays_startup_song)
        j.step('open_mid', open_mid)
        j.step('play_mid_and_stop', play_mid_and_stop)
        j.step('play_and_stop_with_space', play_and_stop_with_space)
        j.step('home_goes_to_start', home_goes_to_start)
        j.step('fader_zero_while_stopped', fader_zero_while_stopped)
        j.step('quantize_keeps_short_notes', quantize_keeps_short_notes)
        j.step('record_tone_on_audio_track', record_tone_on_audio_track)
        j.step('play_before_saving', play_before_saving)
        j.step('save', save)
        j.step('quit', quit_program)
        j.step('start_again', start_again)
        j.step('reopen', reopen)
        j.step('play_same_sound', play_same_sound)
    finally:
        rc = j.finish()
    return rc


if __name__ == '__main__':
    sys.exit(main())
