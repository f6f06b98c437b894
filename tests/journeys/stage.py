"""The stage a journey runs on: a virtual display, a private JACK server and the
real program, driven by X input as xdotool sends it and heard at its JACK ports.

Everything waits on a condition with a time limit; nothing waits on a fixed sleep
except the short polls between two looks. Only the standard library is used.
"""
import array
import ctypes
import ctypes.util
import math
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import wave
import zlib

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
# A loaded two-core machine runs the sanitizer build slowly: every limit is generous.
SLOW = float(os.environ.get('ZARVO_JOURNEY_SLOW', '1'))


class StepFailed(Exception):
    pass


LOG = []


def log(text):
    print(text, flush=True)
    for f in LOG:
        f.write(text + '\n')
        f.flush()


def wait_for(what, check, limit=30.0, poll=0.1):
    """Polls check() until it gives a true value, which is returned; fails naming what after limit s."""
    end = time.monotonic() + limit * SLOW
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > end:
            raise StepFailed('timed out after %.0f s waiting for %s' % (limit * SLOW, what))
        time.sleep(poll)


def db(x):
    return 20 * math.log10(x) if x > 1e-10 else -200.0


class Take:
    """A recording of the program's two outputs."""

    def __init__(self, path):
        with wave.open(path, 'rb') as w:
            self.rate = w.getframerate()
            channels = w.getnchannels()
            width = w.getsampwidth()
            frames = w.readframes(w.getnframes())
        if width != 2:
            raise StepFailed('%s: %d-byte samples, expected 16-bit' % (path, width))
        data = array.array('h', frames)
        if sys.byteorder != 'little':
            data.byteswap()
        self.left = [v / 32768.0 for v in data[0::channels]]
        self.right = [v / 32768.0 for v in data[1::channels]] if channels > 1 else self.left
        self.path = path

    def mono(self, start=0.0, length=None):
        a = int(start * self.rate)
        b = len(self.left) if length is None else min(len(self.left), a + int(length * self.rate))
        return [(l + r) * 0.5 for l, r in zip(self.left[a:b], self.right[a:b])]

    def rms_db(self, start=0.0, length=None):
        s = self.mono(start, length)
        return db(math.sqrt(sum(v * v for v in s) / len(s))) if s else -200.0

    def peak_db(self, start=0.0, length=None):
        s = self.mono(start, length)
        return db(max((abs(v) for v in s), default=0.0))

    def loudest(self, length=0.5):
        """The start of the loudest stretch of `length` s (in steps of a tenth of a second)."""
        best, at, t = -1.0, 0.0, 0.0
        total = len(self.left) / self.rate
        while t + length <= total:
            e = self.rms_db(t, length)
            if e > best:
                best, at = e, t
            t += 0.1
        return at

    def tone_db(self, f, start=0.0, length=1.0, piece=0.1):
        """The level near f Hz, in dB: which voices a mix holds. The mean power of a Goertzel
        filter over short Hann-windowed pieces, some 10 Hz wide, so a vibrato stays inside."""
        x = self.mono(start, length)
        n = int(piece * self.rate)
        if len(x) < n:
            return -200.0
        w = 2 * math.cos(2 * math.pi * f / self.rate)
        hann = [0.5 - 0.5 * math.cos(2 * math.pi * i / (n - 1)) for i in range(n)]
        total, count = 0.0, 0
        for at in range(0, len(x) - n + 1, n):
            s1 = s2 = 0.0
            for v, h in zip(x[at:at + n], hann):
                s0 = v * h + w * s1 - s2
                s2, s1 = s1, s0
            total += max(s1 * s1 + s2 * s2 - w * s1 * s2, 0.0)
            count += 1
        return db(2 * math.sqrt(total / count) / (n * 0.5))

    def pitch(self, start=None, length=0.5):
        """The fundamental over `length` s by YIN (its loudest stretch unless start is given), in Hz or None."""
        if start is None:
            start = self.loudest(length)
        s = self.mono(start, length)
        return yin(s, self.rate)


def yin(s, rate, fmin=50.0, fmax=2000.0, threshold=0.15):
    # Decimated to about 11 kHz: enough for these pitches and four times less work in Python.
    step = max(1, rate // 11025)
    s = s[::step]
    rate = rate / step
    window = min(len(s) // 2, 2048)
    if window < 64:
        return None
    tau_min, tau_max = int(rate / fmax), min(window, int(rate / fmin))
    x = s[:window + tau_max]
    d = [0.0] * (tau_max + 1)
    head = x[:window]
    for tau in range(1, tau_max + 1):
        d[tau] = sum((a - b) * (a - b) for a, b in zip(head, x[tau:tau + window]))
    cmnd, running = [1.0] * (tau_max + 1), 0.0
    for tau in range(1, tau_max + 1):
        running += d[tau]
        cmnd[tau] = d[tau] * tau / running if running > 0 else 1.0
    tau = tau_min
    while tau < tau_max:
        if cmnd[tau] < threshold:
            while tau + 1 < tau_max and cmnd[tau + 1] < cmnd[tau]:
                tau += 1
            break
        tau += 1
    else:
        return None
    # Parabolic interpolation between the neighbours.
    if 1 <= tau < tau_max:
        a, b, c = cmnd[tau - 1], cmnd[tau], cmnd[tau + 1]
        den = a - 2 * b + c
        shift = 0.5 * (a - c) / den if den else 0.0
    else:
        shift = 0.0
    return rate / (tau + shift)


def note_hz(midi_note):
    return 440.0 * 2 ** ((midi_note - 69) / 12.0)


def cents(f, ref):
    return 1200 * math.log2(f / ref)


def octave_cents(f, ref):
    """The distance of f from ref's pitch class: an estimate an octave off still names the note."""
    c = cents(f, ref) % 1200
    return c - 1200 if c > 600 else c


def xwd_to_png(data, out):
    h = struct.unpack('>25I', data[:100])
    header_size, width, height = h[0], h[4], h[5]
    byte_order, bpl = h[7], h[12]
    masks = h[14], h[15], h[16]
    off = header_size + h[19] * 12
    shifts = [(m & -m).bit_length() - 1 for m in masks]
    end = '<' if byte_order == 0 else '>'
    # Xvfb may keep 24-bit pixels packed three bytes apiece (bits_per_pixel 24): read them as they are.
    size = max(1, h[11] // 8)
    rows = []
    for y in range(height):
        at = off + y * bpl
        if size == 4:
            vals = struct.unpack_from(end + '%dI' % width, data, at)
        else:
            vals = [int.from_bytes(data[at + size * i:at + size * (i + 1)], 'little' if end == '<' else 'big')
                    for i in range(width)]
        line = bytearray(1 + 3 * width)
        for i, v in enumerate(vals):
            line[1 + 3 * i] = (v & masks[0]) >> shifts[0]
            line[2 + 3 * i] = (v & masks[1]) >> shifts[1]
            line[3 + 3 * i] = (v & masks[2]) >> shifts[2]
        rows.append(bytes(line))

    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)

    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(b''.join(rows), 6)) + chunk(b'IEND', b'')
    with open(out, 'wb') as f:
        f.write(png)


def free_display(first=70):
    for n in range(first, 300):
        if not os.path.exists('/tmp/.X11-unix/X%d' % n) and not os.path.exists('/tmp/.X%d-lock' % n):
            return n
    raise StepFailed('no free X display number')


class Stage:
    def __init__(self, name):
        self.name = name
        self.out_dir = os.path.join(os.environ.get('ZARVO_JOURNEY_OUT') or os.path.join(
            ROOT, os.environ.get('ZARVO_TEST_BUILD', 'build/test'), 'test-output'), 'journey-' + name)
        shutil.rmtree(self.out_dir, ignore_errors=True)
        os.makedirs(self.out_dir)
        LOG[:] = [open(os.path.join(self.out_dir, 'journey.log'), 'w')]
        self.binary = os.path.join(ROOT, os.environ.get('ZARVO_TEST_BUILD', 'build/test'), 'zarvo')
        self.tmp = tempfile.mkdtemp(prefix='zarvo-journey-')
        self.home = os.path.join(self.tmp, 'home')
        os.makedirs(self.home)
        self.procs = []
        self.prog = None
        self.display = free_display()
        self.server = None
        self.env = dict(os.environ)
        self.env.update(DISPLAY=':%d' % self.display, ZARVO_HOME=self.home,
                        XDG_RUNTIME_DIR=self.tmp)
        for k in ('QT_QPA_PLATFORM', 'WAYLAND_DISPLAY'):
            self.env.pop(k, None)
        # The program's own leaks are the unit tests' business; an exit report would only hide the journey's.
        self.env['ASAN_OPTIONS'] = 'detect_leaks=0:abort_on_error=0'
        self.env.setdefault('UBSAN_OPTIONS', 'print_stacktrace=1:halt_on_error=1')
        self.takes = 0

    # ---- processes
    def spawn(self, args, log_name, **kw):
        f = open(os.path.join(self.out_dir, log_name), 'ab')
        p = subprocess.Popen(args, env=self.env, stdout=f, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                             **kw)
        self.procs.append(p)
        return p

    def run(self, args, check=True, limit=30.0):
        r = subprocess.run(args, env=self.env, capture_output=True, text=True, timeout=limit * SLOW)
        if check and r.returncode != 0:
            raise StepFailed('%s failed (%d): %s' % (' '.join(args), r.returncode, r.stderr.strip()[-300:]))
        return r.stdout

    def start(self):
        # Another run may take the same free display number at the same moment: its Xvfb then
        # ends at once, and the next number is tried.
        for _ in range(20):
            xvfb = self.spawn(['Xvfb', ':%d' % self.display, '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'],
                              'xvfb.log')
            def ours():
                try:
                    with open('/tmp/.X%d-lock' % self.display) as f:
                        return int(f.read().strip() or 0) == xvfb.pid
                except (OSError, ValueError):
                    return False
            wait_for('the X display', lambda: xvfb.poll() is not None or (ours() and subprocess.run(
                ['xdotool', 'getmouselocation'], env=self.env, capture_output=True).returncode == 0), 30)
            if xvfb.poll() is None:
                break
            self.procs.remove(xvfb)
            self.display = free_display(self.display + 1)
            self.env['DISPLAY'] = ':%d' % self.display
        else:
            raise StepFailed('no X display could be started (xvfb.log)')
        # A long client time-out: a slow sanitizer build is not dropped by the server on a loaded machine.
        # One server name a display: a slot a killed run left in JACK's table is taken over, not added to.
        self.server = 'zarvo-journey%d' % self.display
        self.env['JACK_DEFAULT_SERVER'] = self.server
        # JACK keeps a short table of the servers running on the machine: while another session's
        # fill it, this one is refused ("Too many servers already active") and asks again.
        end = time.monotonic() + 120 * SLOW
        while True:
            jack = self.spawn(['jackd', '--no-realtime', '-t', '20000', '-d', 'dummy', '-r', '44100', '-p', '256'],
                              'jackd.log')
            up = wait_for('the JACK server', lambda: jack.poll() is not None or 'system:playback_1' in self.ports(),
                          30)
            if up and jack.poll() is None:
                break
            with open(os.path.join(self.out_dir, 'jackd.log'), errors='replace') as f:
                said = f.read()
            if 'Too many servers' not in said or time.monotonic() > end:
                raise StepFailed('jackd did not start: %s' % said.strip().splitlines()[:1])
            self.procs.remove(jack)
            time.sleep(2)

    def ports(self):
        r = subprocess.run(['jack_lsp'], env=self.env, capture_output=True, text=True)
        return r.stdout.splitlines() if r.returncode == 0 else []

    def start_program(self, *args):
        if self.prog and self.prog.poll() is None:
            raise StepFailed('the program still runs')
        self.prog = self.spawn([self.binary] + list(args), 'zarvo.log', cwd=self.tmp)
        wait_for('the program\'s JACK ports', lambda: 'zarvo:out 1' in self.ports(), 90)
        self.main = self.wait_window('^Zarvo', 60, size=(1000, 50))
        return self.prog

    def wait_program_gone(self, limit=60):
        wait_for('the program to end', lambda: self.prog.poll() is not None, limit)
        return self.prog.returncode

    def stop(self):
        # One at a time, the last started first: the program and JACK's clients leave the server
        # before it stops, so it takes its name out of JACK's table of servers (a server killed
        # while it waits for a client leaves its slot taken, and the table is short).
        for p in reversed(self.procs):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
            try:
                p.wait(30)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)

    # ---- windows
    def windows(self, pattern):
        r = subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', pattern], env=self.env,
                           capture_output=True, text=True)
        return [int(w) for w in r.stdout.split()]

    def geometry(self, w):
        out = self.run(['xdotool', 'getwindowgeometry', '--shell', str(w)])
        g = dict(line.split('=', 1) for line in out.split())
        return int(g['X']), int(g['Y']), int(g['WIDTH']), int(g['HEIGHT'])

    def window_name(self, w):
        r = subprocess.run(['xdotool', 'getwindowname', str(w)], env=self.env, capture_output=True, text=True)
        return r.stdout.strip()

    def wait_window(self, pattern, limit=30, size=None):
        """The visible window whose name matches pattern (a regular expression); size: the least width, height."""
        def look():
            for w in self.windows(pattern):
                if size is None:
                    return w
                try:
                    _, _, wd, ht = self.geometry(w)
                except StepFailed:
                    continue  # it closed between the search and the look
                if wd >= size[0] and ht >= size[1]:
                    return w
            return None
        return wait_for('a window named "%s"' % pattern, look, limit)

    def wait_window_gone(self, w, limit=30):
        def gone():
            r = subprocess.run(['xdotool', 'getwindowgeometry', str(w)], env=self.env, capture_output=True)
            return r.returncode != 0 or w not in self.windows('.')
        wait_for('window %d to close' % w, gone, limit)

    def visible_names(self):
        return [self.window_name(w) for w in self.windows('.')]

    def focus(self, w):
        self.run(['xdotool', 'windowfocus', '--sync', str(w)])

    def key(self, w, *keys):
        """Keys as a user presses them into window w (it gets the focus first)."""
        self.focus(w)
        self.run(['xdotool', 'key', '--delay', '60'] + list(keys))

    def type(self, w, text):
        self.focus(w)
        self.run(['xdotool', 'type', '--delay', '40', text])

    def click(self, w, x, y, button=1, double=False):
        """A click at (x, y) inside window w."""
        wx, wy, _, _ = self.geometry(w)
        args = ['xdotool', 'mousemove', '--sync', str(wx + x), str(wy + y), 'click']
        if double:
            args += ['--repeat', '2', '--delay', '80']
        self.run(args + [str(button)])

    def drag(self, w, x0, y0, x1, y1):
        wx, wy, _, _ = self.geometry(w)
        self.run(['xdotool', 'mousemove', '--sync', str(wx + x0), str(wy + y0), 'mousedown', '1'])
        for i in range(1, 9):
            self.run(['xdotool', 'mousemove', '--sync', str(wx + x0 + (x1 - x0) * i // 8),
                      str(wy + y0 + (y1 - y0) * i // 8)])
        self.run(['xdotool', 'mouseup', '1'])

    def close(self, w):
        """Asks window w to close as a window manager would: a WM_DELETE_WINDOW message."""
        x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library('X11'))
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x11.XFlush.argtypes = x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        d = x11.XOpenDisplay((':%d' % self.display).encode())
        if not d:
            raise StepFailed('cannot open the display to close window %d' % w)

        class ClientMessage(ctypes.Structure):
            _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                        ('display', ctypes.c_void_p), ('window', ctypes.c_ulong), ('message_type', ctypes.c_ulong),
                        ('format', ctypes.c_int), ('data', ctypes.c_long * 5), ('pad', ctypes.c_long * 12)]
        e = ClientMessage(type=33, window=w, format=32,
                          message_type=x11.XInternAtom(d, b'WM_PROTOCOLS', 0))
        e.data[0] = x11.XInternAtom(d, b'WM_DELETE_WINDOW', 0)
        x11.XSendEvent(d, w, 0, 0, ctypes.byref(e))
        x11.XFlush(d)
        x11.XCloseDisplay(d)

    def screenshot(self, name):
        out = os.path.join(self.out_dir, name + '.png')
        r = subprocess.run(['xwd', '-root', '-silent'], env=self.env, capture_output=True, timeout=30)
        if r.returncode == 0:
            xwd_to_png(r.stdout, out)
            return out
        return None

    def window_shot(self, w, name):
        """A picture of window w alone, once it is drawn (not all black), into the journey's folder;
        None when it stays undrawn (some message boxes are painted only once they are answered)."""
        def drawn():
            r = subprocess.run(['xwd', '-id', str(w), '-silent'], env=self.env, capture_output=True, timeout=30)
            h = struct.unpack('>25I', r.stdout[:100]) if len(r.stdout) >= 100 else None
            body = r.stdout[h[0] + h[19] * 12:] if h else b''
            return r.stdout if body and body.count(0) < len(body) * 0.9 else None
        # Without a window manager it may open under another window: bring it up first.
        self.run(['xdotool', 'windowraise', str(w)])
        self.focus(w)
        try:
            data = wait_for('window %d to be drawn' % w, drawn, 5, 0.2)
        except StepFailed:
            return None
        out = os.path.join(self.out_dir, name + '.png')
        xwd_to_png(data, out)
        return out

    def pixels(self, w, x, y, wd, ht):
        """The raw pixels of a rectangle of window w (to see a display change)."""
        r = subprocess.run(['xwd', '-id', str(w), '-silent'], env=self.env, capture_output=True, timeout=30)
        data = r.stdout
        h = struct.unpack('>25I', data[:100])
        off, bpl = h[0] + h[19] * 12, h[12]
        return b''.join(data[off + (y + j) * bpl + 4 * x: off + (y + j) * bpl + 4 * (x + wd)] for j in range(ht))

    def row(self, w, y, x0, x1):
        """The colours (r, g, b) from x0 to x1 on row y of window w, whatever the server's bits a pixel."""
        data = self.run_bytes(['xwd', '-id', str(w), '-silent'])
        h = struct.unpack('>25I', data[:100])
        size = max(1, h[11] // 8)
        start = h[0] + h[19] * 12 + y * h[12]
        out = []
        for x in range(x0, x1):
            v = int.from_bytes(data[start + size * x:start + size * (x + 1)], 'little' if h[7] == 0 else 'big')
            out.append(tuple((v & m) >> ((m & -m).bit_length() - 1) for m in h[14:17]))
        return out

    def run_bytes(self, args, limit=30.0):
        r = subprocess.run(args, env=self.env, capture_output=True, timeout=limit * SLOW)
        if r.returncode != 0:
            raise StepFailed('%s failed (%d)' % (' '.join(args), r.returncode))
        return r.stdout

    # ---- sound
    def record(self, seconds, during=None, ports=('zarvo:out 1', 'zarvo:out 2')):
        """Records the program's outputs for `seconds` s while during() runs; returns a Take."""
        self.takes += 1
        path = os.path.join(self.out_dir, 'take%02d.wav' % self.takes)
        if os.path.exists(path):
            os.remove(path)
        for _ in range(3):
            rec = self.spawn(['jack_rec', '-f', path, '-d', str(seconds), '-b', '16'] + list(ports),
                             'jack_rec.log')
            # jack_rec makes its ports and connects them before it writes: wait for the connection.
            wait_for('jack_rec to connect', lambda: rec.poll() is not None or any(
                p.startswith('jackrec') or p.startswith('jack_rec') for p in self.ports()), 20, 0.05)
            if rec.poll() is None:
                break
            # While the server reports xruns (a loaded machine) jack_lsp may see no ports for seconds:
            # a take that ended unseen had nothing played into it, and is taken again.
            log('    (jack_rec ended (%s) before its ports were seen; recording again)' % rec.returncode)
        else:
            raise StepFailed('jack_rec ended before its ports were seen, three times (jack_rec.log, jackd.log)')
        if during:
            during()
        wait_for('the recording of %g s' % seconds, lambda: rec.poll() is not None, seconds + 60)
        return Take(path)

    def tone(self):
        """Starts a sine from another JACK client; returns its process and its output port."""
        p = self.spawn(['jack_simple_client', 'tone'], 'tone.log')
        wait_for('the tone client', lambda: 'tone:output1' in self.ports(), 20)
        return p


class Journey:
    """Runs named steps in order; each prints its name and what it measured."""

    def __init__(self, name, pending=()):
        # A time-out's SIGTERM ends the journey through its finish, which ends what it started.
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
        self.name = name
        self.stage = Stage(name)
        self.pending = set(pending)
        self.failed = None
        self.passed = []
        self.skipped = []
        self.measured = []

    def note(self, text):
        log('    ' + text)

    def step(self, name, fn):
        if self.failed:
            return
        if name in self.pending:
            log('PENDING %s (left out of the default run, see the PENDING list for why; ZARVO_JOURNEY_ON=%s turns it on)' % (name, name))
            self.skipped.append(name)
            return
        log('STEP %s' % name)
        t0 = time.monotonic()
        try:
            fn()
        except (StepFailed, subprocess.TimeoutExpired, OSError, KeyError, ValueError) as e:
            self.failed = name
            log('FAILED %s: %s' % (name, e))
            log('    windows shown: %s' % ', '.join(repr(n) for n in self.stage.visible_names()))
            shot = self.stage.screenshot('failed-' + name)
            if shot:
                log('    screenshot: %s' % os.path.relpath(shot, ROOT))
            return
        self.passed.append(name)
        log('ok   %s (%.1f s)' % (name, time.monotonic() - t0))
        if os.environ.get('ZARVO_JOURNEY_SHOTS'):
            self.stage.screenshot('after-' + name)

    def finish(self):
        self.stage.stop()
        log('journey %s: %d steps passed, %d pending%s' % (
            self.name, len(self.passed), len(self.skipped),
            ', FAILED at "%s"' % self.failed if self.failed else ''))
        if self.skipped:
            log('journey %s: pending: %s' % (self.name, ' '.join(self.skipped)))
        return 1 if self.failed else 0


def pending_steps(default):
    """The steps kept pending: `default` less those named in ZARVO_JOURNEY_ON (spaces or commas; "all")."""
    on = os.environ.get('ZARVO_JOURNEY_ON', '').replace(',', ' ').split()
    if 'all' in on:
        return set()
    return set(default) - set(on)
