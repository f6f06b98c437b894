"""Steps both journeys take: getting past the start-up, reading the transport, waiting for silence."""
import os
import time

from stage import StepFailed, wait_for

# Windows that only report something at start-up: each is answered with Return, as a user would.
STARTUP_MESSAGES = ('Sound and MIDI devices', 'Zarvo', 'Audio And Midi Setup', 'Audio and MIDI setup')
# Windows that go by themselves (a scan's progress).
PROGRESS = ('VST Plugins', 'Progress')
# The main window's two position displays (bars and time).
POSITION_AREA = (216, 26, 140, 22)


def settle(s, limit=300):
    """Waits until only the main window and the sequencer are shown, answering start-up messages."""
    answered = []
    calm_since = None
    end = time.monotonic() + limit
    while time.monotonic() < end:
        others = [w for w in s.windows('.') if w != s.main]
        names = {w: s.window_name(w) for w in others}
        names = {w: n for w, n in names.items() if n}  # gone meanwhile
        busy = [w for w, n in names.items() if n != 'Sequencer']
        if not busy:
            if calm_since is None:
                calm_since = time.monotonic()
            elif time.monotonic() - calm_since > 1.5:
                return answered
        else:
            calm_since = None
            for w in busy:
                if names[w] in STARTUP_MESSAGES:
                    answered.append(names[w])
                    try:
                        s.key(w, 'Return')
                    except StepFailed:
                        pass  # it closed by itself meanwhile
                    s.wait_window_gone(w, 30)
                elif names[w] not in PROGRESS:
                    raise StepFailed('an unexpected window at start-up: "%s"' % names[w])
        time.sleep(0.3)
    raise StepFailed('the start-up did not settle in %d s: %s' % (limit, s.visible_names()))


def position(s):
    return s.pixels(s.main, *POSITION_AREA)


def wait_position_still(s, limit=20):
    def still():
        a = position(s)
        time.sleep(0.6)
        return a == position(s)
    wait_for('the position display to stand still', still, limit, 0)


def wait_silence(s, limit=20, level=-70):
    """Records short stretches until one is silent (a release tail may ring on); returns its RMS."""
    last = [0.0]

    def quiet():
        last[0] = s.record(1).rms_db()
        return last[0] < level
    try:
        wait_for('silence at the output', quiet, limit, 0)
    except StepFailed as e:
        raise StepFailed('%s (the last second: %.1f dB RMS)' % (e, last[0]))
    return last[0]


def answer_save_dialog(s, path, limit=30):
    """After a save: a file dialog, if one asks for a name, gets `path`."""
    def either():
        if os.path.exists(path):
            return 'written'
        for w in s.windows('^Save'):
            return w
        return None
    got = wait_for('the save to write or ask for a name', either, limit)
    if got != 'written':
        s.type(got, path)
        s.key(got, 'Return')


# Windows a journey keeps open beside the main window.
STANDING = ('Sequencer', 'Synth')


def new_windows(s, skip=()):
    out = []
    for w in s.windows('.'):
        n = s.window_name(w)
        if w != s.main and n and n not in STANDING and n not in skip:
            out.append(w)
    return out


def file_dialog(s):
    """The file dialog a command opened (any new window: its title is the command's)."""
    ws = new_windows(s, ('Select Plugin',))
    return ws[0] if ws else None


def message_box(s):
    return file_dialog(s)


def root_pixel(s, x, y):
    import struct
    import subprocess
    d = subprocess.run(['xwd', '-root', '-silent'], env=s.env, capture_output=True, timeout=30).stdout
    h = struct.unpack('>25I', d[:100])
    # The root's pixels may be packed three bytes apiece (bits_per_pixel 24).
    size = max(1, h[11] // 8)
    at = h[0] + h[19] * 12 + y * h[12] + size * x
    v = int.from_bytes(d[at:at + size], 'little' if h[7] == 0 else 'big')
    return (v >> 16) & 255, (v >> 8) & 255, v & 255


def popup_shown(s, w, spot):
    """A popup menu drawn at spot of window w: its rows are lighter than the rack's grey."""
    wx, wy, _, _ = s.geometry(w)
    r, g, b = root_pixel(s, wx + spot[0] + 60, wy + spot[1] + 60)
    return r + g + b > 3 * 215


def changed_box(before, after, width, ignore=()):
    """The rectangle (x0, y0, x1, y1) where two pictures of one area (4 bytes a pixel) differ, or None;
    changes inside the rectangles `ignore` (a card that was there and only lit up) are left out."""
    if len(before) != len(after):
        return None
    row = 4 * width
    box = None
    for y in range(len(before) // row):
        a, b = before[y * row:(y + 1) * row], after[y * row:(y + 1) * row]
        if a == b:
            continue
        xs = [x for x in range(width) if a[4 * x:4 * x + 4] != b[4 * x:4 * x + 4]
              and not any(i[0] <= x <= i[2] and i[1] <= y <= i[3] for i in ignore)]
        if not xs:
            continue
        x0, x1 = xs[0], xs[-1]
        box = (x0, y, x1, y) if box is None else (min(box[0], x0), box[1], max(box[2], x1), y)
    return box


def answer_new_track(s, limit=60):
    """A new card asks for its track ("New Plugin Track..."): its defaults, as Return takes them."""
    w = s.wait_window('^New Plugin Track', limit)
    s.key(w, 'Return')
    s.wait_window_gone(w, 30)
