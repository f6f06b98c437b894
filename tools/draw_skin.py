#!/usr/bin/env python3
"""Draws the pictures of the built-in card skins as GIF files.

Run from the source root: python3 tools/draw_skin.py
Writes resources/skin/SPTHEMESILVER_<name>.gif: knob strips of 48 frames
turning over 300 degrees, slider strips of 48 frames from one end to the
other, LED strips of 10 and meter strips of 25 frames from dark to fully lit
(frames side by side, frame 0 first), switch, button and value display faces
off and on, label and surface tiles. Strips that are drawn with a transparent
colour use the key colour below, which is also their bottom-left pixel.
Only the standard library is used; the GIF writer with its LZW coder is here.
"""
import math
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "skin")
PREFIX = "SPTHEMESILVER_"

KEY = (255, 0, 255)
EDGE = (40, 40, 40)  # what soft outer edges blend into (the panels are dark)


# ---- GIF writer ------------------------------------------------------------

def lzw_encode(indices, min_size):
    """GIF's variable-width LZW: a clear code first, a fresh table when full."""
    clear = 1 << min_size
    eoi = clear + 1
    out = bytearray()
    acc = 0
    nbits = 0

    def emit(code, width):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    def fresh():
        return {}, eoi + 1, min_size + 1

    table, next_code, width = fresh()
    emit(clear, width)
    it = iter(indices)
    try:
        prefix = next(it)
    except StopIteration:
        emit(eoi, width)
        if nbits:
            out.append(acc & 0xFF)
        return bytes(out)
    for k in it:
        code = table.get((prefix, k))
        if code is not None:
            prefix = code
            continue
        emit(prefix, width)
        table[(prefix, k)] = next_code
        next_code += 1
        # The reader's table trails by one entry, so it widens one code later.
        if next_code > (1 << width) and width < 12:
            width += 1
        if next_code == 4096:
            emit(clear, width)
            table, next_code, width = fresh()
        prefix = k
    emit(prefix, width)
    next_code += 1
    if next_code > (1 << width) and width < 12:
        width += 1
    emit(eoi, width)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def quantise(colours, limit):
    """Median cut of a colour histogram {rgb: count} to at most limit colours."""
    boxes = [list(colours.items())]
    while len(boxes) < limit:
        best = None
        for i, b in enumerate(boxes):
            if len(b) < 2:
                continue
            spans = [max(c[0][ch] for c in b) - min(c[0][ch] for c in b) for ch in range(3)]
            span = max(spans)
            if best is None or span > best[0]:
                best = (span, i, spans.index(span))
        if best is None or best[0] == 0:
            break
        _, i, ch = best
        b = sorted(boxes.pop(i), key=lambda c: (c[0][ch], c[0]))
        total = sum(n for _, n in b)
        run = 0
        cut = 1
        for j, (_, n) in enumerate(b[:-1]):
            run += n
            cut = j + 1
            if run * 2 >= total:
                break
        boxes.append(b[:cut])
        boxes.append(b[cut:])
    palette = []
    for b in boxes:
        total = sum(n for _, n in b)
        palette.append(tuple(round(sum(c[ch] * n for c, n in b) / total) for ch in range(3)))
    return palette


def write_gif(path, width, height, rows):
    """rows: lists of (r, g, b). The key colour keeps its own exact entry."""
    hist = {}
    for row in rows:
        for px in row:
            hist[px] = hist.get(px, 0) + 1
    has_key = KEY in hist
    hist.pop(KEY, None)
    room = 256 - (1 if has_key else 0)
    if len(hist) <= room:
        palette = sorted(hist)
    else:
        palette = quantise(hist, room)
    if has_key:
        palette = [KEY] + [c for c in palette if c != KEY]
    lookup = {}
    if has_key:
        lookup[KEY] = 0
    exact = {c: i for i, c in enumerate(palette)}
    first = 1 if has_key else 0
    for c in hist:
        if c in exact:
            lookup[c] = exact[c]
        else:
            lookup[c] = min(range(first, len(palette)),
                            key=lambda i: sum((palette[i][ch] - c[ch]) ** 2 for ch in range(3)))
    bits = 1
    while (1 << bits) < len(palette):
        bits += 1
    table = palette + [(0, 0, 0)] * ((1 << bits) - len(palette))
    min_size = max(2, bits)
    data = lzw_encode((lookup[px] for row in rows for px in row), min_size)

    gif = bytearray(b"GIF89a")
    gif += struct.pack("<HHBBB", width, height, 0x80 | 0x70 | (bits - 1), 0, 0)
    for c in table:
        gif += bytes(c)
    gif += struct.pack("<BHHHHB", 0x2C, 0, 0, width, height, 0)
    gif.append(min_size)
    for i in range(0, len(data), 255):
        block = data[i:i + 255]
        gif.append(len(block))
        gif += block
    gif.append(0)
    gif.append(0x3B)
    with open(path, "wb") as f:
        f.write(gif)


# ---- small drawing helpers ---------------------------------------------------

def clamp8(v):
    return max(0, min(255, int(round(v))))


def mix(a, b, t):
    return tuple(clamp8(a[i] + (b[i] - a[i]) * t) for i in range(3))


def scale(c, f):
    return tuple(clamp8(v * f) for v in c)


def grey(v):
    v = clamp8(v)
    return (v, v, v)


def canvas(w, h, c):
    return [[c] * w for _ in range(h)]


def paste(dst, src, x0):
    for y, row in enumerate(src):
        dst[y][x0:x0 + len(row)] = row


def hash01(*ints):
    """A repeatable pseudo-random number in 0..1 from whole numbers."""
    h = 0x811C9DC5
    for v in ints:
        h ^= v & 0xFFFFFFFF
        h = (h * 0x01000193) & 0xFFFFFFFF
        h ^= h >> 15
        h = (h * 0x2C1B3C6D) & 0xFFFFFFFF
        h ^= h >> 12
    return (h & 0xFFFFFF) / float(0xFFFFFF)


def coverage(inside, x, y, ss=4):
    hits = 0
    for sy in range(ss):
        for sx in range(ss):
            if inside(x + (sx + 0.5) / ss, y + (sy + 0.5) / ss):
                hits += 1
    return hits / (ss * ss)


def bevel(img, x0, y0, x1, y1, light, dark):
    """A one-pixel ring: top and left light, bottom and right dark (inclusive)."""
    for x in range(x0, x1 + 1):
        img[y0][x] = light
        img[y1][x] = dark
    for y in range(y0, y1 + 1):
        img[y][x0] = light
        img[y][x1] = dark


def vgradient(img, x0, y0, x1, y1, top, bottom):
    for y in range(y0, y1 + 1):
        t = (y - y0) / max(1, y1 - y0)
        c = mix(top, bottom, t)
        for x in range(x0, x1 + 1):
            img[y][x] = c


def hgradient(img, x0, y0, x1, y1, left, right):
    for x in range(x0, x1 + 1):
        t = (x - x0) / max(1, x1 - x0)
        c = mix(left, right, t)
        for y in range(y0, y1 + 1):
            img[y][x] = c


# ---- knobs: a shaded cap with a pointer, 300 degrees over 48 frames --------------

def knob_body(s):
    """The cap without its pointer; None marks the key colour."""
    c = s / 2.0
    r = s / 2.0 - 0.6
    rim = max(1.0, s / 14.0)
    img = []
    for y in range(s):
        row = []
        for x in range(s):
            cov = coverage(lambda px, py: (px - c) ** 2 + (py - c) ** 2 <= r * r, x, y)
            if cov < 0.3:
                row.append(KEY)
                continue
            dx, dy = (x + 0.5 - c) / r, (y + 0.5 - c) / r
            d = math.hypot(dx, dy)
            if d * r > r - rim:
                # The rim: dark, lighter towards the top left.
                shade = 38 + 22 * (-(dx + dy) / max(d, 1e-6)) * 0.7
                col = grey(shade)
            else:
                # A slightly domed face lit from the top left, with fine rings.
                nz = math.sqrt(max(0.0, 1.0 - 0.35 * d * d))
                lit = (-0.45 * dx - 0.55 * dy + 0.7 * nz)
                ring = 3 * math.sin(d * r * 2.2)
                col = grey(70 + 60 * lit + ring)
            if cov < 1.0:
                col = mix(EDGE, col, cov)
            row.append(col)
        img.append(row)
    return img


def knob_frame(body, s, value):
    img = [row[:] for row in body]
    c = s / 2.0
    r = s / 2.0 - 0.6
    a = math.radians(-150 + 300 * value)
    ux, uy = math.sin(a), -math.cos(a)
    r0, r1 = r * 0.30, r * 0.82
    half = max(0.75, s / 22.0)

    def on_pointer(px, py):
        vx, vy = px - c, py - c
        along = vx * ux + vy * uy
        across = abs(vx * uy - vy * ux)
        return r0 <= along <= r1 and across <= half

    for y in range(s):
        for x in range(s):
            if img[y][x] == KEY:
                continue
            cov = coverage(on_pointer, x, y)
            if cov > 0:
                img[y][x] = mix(img[y][x], (221, 221, 221), cov)
    return img


def knob_strip(s, frames=48):
    body = knob_body(s)
    strip = canvas(s * frames, s, KEY)
    for i in range(frames):
        paste(strip, knob_frame(body, s, i / (frames - 1)), i * s)
    return strip


# ---- sliders: a groove and a cap moving from one end to the other -------------

def slider_track_and_cap(length, thick):
    """A vertical frame (thick wide, length high): groove picture, cap picture, cap height."""
    track = canvas(thick, length, KEY)
    gw = max(2, thick // 6 + (thick // 6) % 2)
    gx = (thick - gw) // 2
    margin = max(2, length // 24)
    vgradient(track, gx, margin, gx + gw - 1, length - 1 - margin, (18, 18, 20), (30, 30, 32))
    bevel(track, gx, margin, gx + gw - 1, length - 1 - margin, (10, 10, 12), (90, 90, 92))
    # Scale marks beside the groove on larger sliders.
    if thick >= 24:
        for k in range(11):
            y = margin + round((length - 1 - 2 * margin) * k / 10)
            tick = max(2, thick // 8)
            for x in range(1, 1 + tick):
                track[y][x] = (120, 120, 120)
                track[y][thick - 1 - x] = (120, 120, 120)
    # The cap keeps a pixel of key colour on every side of the frame.
    cap_h = max(6, length // 8)
    cap = canvas(thick, cap_h, KEY)
    vgradient(cap, 1, 0, thick - 2, cap_h - 1, (200, 200, 204), (96, 96, 100))
    bevel(cap, 1, 0, thick - 2, cap_h - 1, (235, 235, 238), (45, 45, 48))
    mid = cap_h // 2
    for x in range(2, thick - 2):
        cap[mid][x] = (30, 30, 34)
        if cap_h >= 12:
            cap[mid - 1][x] = (60, 60, 64)
    return track, cap, margin, (gx, gw)


def vslider_strip(w, h, frames=48):
    track, cap, margin, (gx, gw) = slider_track_and_cap(h, w)
    cap_h = len(cap)
    travel = h - 2 - cap_h
    strip = canvas(w * frames, h, KEY)
    for i in range(frames):
        v = i / (frames - 1)
        img = [row[:] for row in track]
        top = 1 + round(travel * (1 - v))  # value 0 at the bottom
        # The groove lights below the cap.
        for y in range(top + cap_h // 2, h - margin - 1):
            for x in range(gx + 1, gx + gw - 1):
                img[y][x] = (60, 150, 170)
        for y in range(cap_h):
            for x in range(w):
                if cap[y][x] != KEY:
                    img[top + y][x] = cap[y][x]
        paste(strip, img, i * w)
    return strip


def transpose(img):
    return [list(col) for col in zip(*img)]


def hslider_strip(w, h, frames=48):
    # The vertical drawing turned: value 0 at the left.
    track, cap, margin, (gx, gw) = slider_track_and_cap(w, h)
    cap_h = len(cap)
    travel = w - 2 - cap_h
    strip = canvas(w * frames, h, KEY)
    for i in range(frames):
        v = i / (frames - 1)
        img = [row[:] for row in track]  # h wide, w high, turned below
        top = 1 + round(travel * v)
        for y in range(margin + 1, top + cap_h // 2):
            for x in range(gx + 1, gx + gw - 1):
                img[y][x] = (60, 150, 170)
        for y in range(cap_h):
            for x in range(h):
                if cap[y][x] != KEY:
                    img[top + y][x] = cap[y][x]
        paste(strip, transpose(img), i * w)
    return strip


# ---- LEDs: a lens in a bezel from dark to fully lit ------------------------------

def led_frame(s, level):
    c = s / 2.0
    r = s / 2.0 - 0.6
    lens_r = r * 0.72
    off, on = (24, 56, 28), (110, 255, 120)
    img = canvas(s, s, KEY)
    for y in range(s):
        for x in range(s):
            cov = coverage(lambda px, py: (px - c) ** 2 + (py - c) ** 2 <= r * r, x, y)
            if cov < 0.3:
                continue
            px, py = x + 0.5 - c, y + 0.5 - c
            d = math.hypot(px, py)
            if d > lens_r:
                col = grey(52 + 40 * (-(px + py) / max(d, 1e-6)) * 0.5)
            else:
                base = mix(off, on, level)
                # A highlight towards the top left and a glow in the middle.
                hx, hy = px + lens_r * 0.35, py + lens_r * 0.35
                spot = max(0.0, 1.0 - math.hypot(hx, hy) / (lens_r * 0.55))
                glow = max(0.0, 1.0 - d / lens_r) * level
                col = mix(base, (255, 255, 255), 0.45 * spot * spot + 0.25 * glow)
            if cov < 1.0:
                col = mix(EDGE, col, cov)
            img[y][x] = col
    return img


def led_strip(s, frames=10):
    strip = canvas(s * frames, s, KEY)
    for i in range(frames):
        paste(strip, led_frame(s, i / (frames - 1)), i * s)
    return strip


# ---- meters: segments lit from the bottom (or the left) -------------------------

def meter_colour(t, lit):
    if t < 0.7:
        c = (60, 220, 80)
    elif t < 0.9:
        c = (240, 210, 40)
    else:
        c = (240, 60, 40)
    return c if lit else scale(c, 0.22)


def vmeter_frame(w, h, level):
    # A well inside a pixel of key colour, segments inside the well.
    img = canvas(w, h, KEY)
    for y in range(1, h - 1):
        for x in range(1, w - 1):
            img[y][x] = (22, 22, 24)
    bevel(img, 1, 1, w - 2, h - 2, (10, 10, 12), (80, 80, 84))
    seg = max(4, h // 16)
    gap = max(1, seg // 4)
    inner = h - 4
    for y in range(2, h - 2):
        from_bottom = h - 3 - y
        if from_bottom % seg >= seg - gap:
            continue
        t = from_bottom / inner
        lit = from_bottom < level * inner
        c = meter_colour(t, lit)
        for x in range(3, w - 3):
            img[y][x] = c
    return img


def vmeter_strip(w, h, frames=25):
    strip = canvas(w * frames, h, KEY)
    for i in range(frames):
        paste(strip, vmeter_frame(w, h, i / (frames - 1)), i * w)
    return strip


def hmeter_strip(w, h, frames=25):
    strip = canvas(w * frames, h, KEY)
    for i in range(frames):
        # The vertical frame turned so that it fills from the left.
        img = transpose(vmeter_frame(h, w, i / (frames - 1)))
        img = [row[::-1] for row in img]
        paste(strip, img, i * w)
    return strip


# ---- switches: a square key with an indicator ---------------------------------

def switch_face(s, on):
    img = canvas(s, s, KEY)
    m = max(1, s // 12)
    vgradient(img, m, m, s - 1 - m, s - 1 - m, (112, 112, 116), (58, 58, 62))
    bevel(img, m, m, s - 1 - m, s - 1 - m, (150, 150, 156), (28, 28, 30))
    if s >= 30:
        bevel(img, m + 1, m + 1, s - 2 - m, s - 2 - m, (128, 128, 132), (44, 44, 48))
    c = s / 2.0
    r = s * 0.2
    for y in range(s):
        for x in range(s):
            cov = coverage(lambda px, py: (px - c) ** 2 + (py - c) ** 2 <= r * r, x, y)
            if cov == 0:
                continue
            d = math.hypot(x + 0.5 - c, y + 0.5 - c) / r
            if on:
                col = mix((150, 255, 150), (40, 200, 60), min(1.0, d))
            else:
                col = mix((40, 56, 42), (20, 28, 22), min(1.0, d))
            img[y][x] = mix(img[y][x], col, cov)
    return img


# ---- buttons and value displays ---------------------------------------------------

def button_face(w, h, on):
    img = canvas(w, h, (0, 0, 0))
    if on:
        vgradient(img, 1, 1, w - 2, h - 2, (236, 236, 232), (196, 196, 190))
        light, dark = (255, 255, 255), (150, 150, 146)
    else:
        vgradient(img, 1, 1, w - 2, h - 2, (96, 96, 100), (54, 54, 58))
        light, dark = (130, 130, 136), (34, 34, 38)
    bevel(img, 0, 0, w - 1, h - 1, (20, 20, 22), (20, 20, 22))
    bevel(img, 1, 1, w - 2, h - 2, light, dark)
    return img


def valueedit_face(w, h, on, bright_on):
    img = canvas(w, h, (0, 0, 0))
    if on and bright_on:
        top, bottom = (196, 212, 188), (168, 186, 160)
    elif on:
        top, bottom = (34, 48, 66), (18, 26, 38)
    else:
        top, bottom = (44, 44, 46), (30, 30, 32)
    vgradient(img, 1, 1, w - 2, h - 2, top, bottom)
    bevel(img, 0, 0, w - 1, h - 1, (16, 16, 18), (120, 120, 124))
    # A faint shine along the upper half of the glass.
    for x in range(2, w - 2):
        y = 2
        if y < h - 2:
            img[y][x] = mix(img[y][x], (255, 255, 255), 0.12)
    return img


# ---- labels and surfaces: tiles that repeat without seams --------------------------

def label_tile(w, h):
    img = canvas(w, h, (0, 0, 0))
    for y in range(h):
        t = y / max(1, h - 1)
        # Dark enough for light caption text: lighter at the top, a soft dip in the middle.
        base = 66 - 22 * t + 6 * math.cos(2 * math.pi * t)
        for x in range(w):
            img[y][x] = grey(base + 4 * (hash01(x, 7) - 0.5))
    return img


def surface_tile(size, level, seed):
    img = canvas(size, size, (0, 0, 0))
    period = size
    # Horizontal brushing: smooth noise along x per row (wrapping), with grain.
    knots = 16
    step = period // knots
    for y in range(size):
        row_shift = hash01(seed, y) * 2 - 1
        vals = [hash01(seed, y, k) for k in range(knots)]
        for x in range(size):
            k, f = divmod(x, step)
            f = f / step
            f = f * f * (3 - 2 * f)
            a, b = vals[k % knots], vals[(k + 1) % knots]
            streak = a + (b - a) * f
            grain = hash01(seed, x, y, 3) - 0.5
            v = level + 7 * (streak - 0.5) + 3 * row_shift + 3 * grain
            img[y][x] = grey(v)
    return img


# ---- the list of pictures ---------------------------------------------------------

def pictures():
    out = []
    for suffix, s in (("SMALL", 18), ("", 30), ("BIG", 48)):
        out.append(("KNOBDEFAULT" + suffix, lambda s=s: knob_strip(s)))
    for suffix, (w, h) in (("SMALL", (12, 64)), ("", (24, 128)), ("BIG", (36, 192))):
        out.append(("SLIDERDEFAULTV" + suffix, lambda w=w, h=h: vslider_strip(w, h)))
    for suffix, (w, h) in (("SMALL", (64, 12)), ("", (128, 24)), ("BIG", (192, 36))):
        out.append(("SLIDERDEFAULTH" + suffix, lambda w=w, h=h: hslider_strip(w, h)))
    for state in ("OFF", "ON"):
        for suffix, s in (("SMALL", 18), ("", 30), ("BIG", 48)):
            out.append(("SWITCHDEFAULT" + state + suffix, lambda s=s, on=(state == "ON"): switch_face(s, on)))
    for suffix, (w, h) in (("SMALL", (10, 64)), ("", (7, 68)), ("BIG", (9, 104))):
        out.append(("LABELDEFAULT" + suffix, lambda w=w, h=h: label_tile(w, h)))
    for suffix, s in (("SMALL", 18), ("", 30), ("BIG", 48)):
        out.append(("LEDDEFAULT" + suffix, lambda s=s: led_strip(s)))
    for suffix, (w, h) in (("SMALL", (12, 64)), ("", (24, 128)), ("BIG", (36, 192))):
        out.append(("VUDEFAULTV" + suffix, lambda w=w, h=h: vmeter_strip(w, h)))
    for suffix, (w, h) in (("SMALL", (64, 12)), ("", (128, 24)), ("BIG", (192, 36))):
        out.append(("VUDEFAULTH" + suffix, lambda w=w, h=h: hmeter_strip(w, h)))
    for name, level, seed in (("SURFACEDEFAULT", 51, 1), ("SURFACELIGHT", 68, 2), ("SURFACEDARK", 17, 3)):
        out.append((name, lambda level=level, seed=seed: surface_tile(160, level, seed)))
    for state in ("OFF", "ON"):
        on = state == "ON"
        for wide, sizes in (("", ((46, 12), (42, 18), (60, 24))), ("WIDE", ((60, 14), (64, 18), (80, 24)))):
            for suffix, (w, h) in zip(("SMALL", "", "BIG"), sizes):
                # The small displays light up pale (dark text), the others stay dark (light text).
                out.append(("VALUEEDITDEFAULT" + state + wide + suffix,
                            lambda w=w, h=h, on=on, bright=(suffix == "SMALL"): valueedit_face(w, h, on, bright)))
    for state in ("OFF", "ON"):
        for suffix, (w, h) in (("SMALL", (44, 14)), ("", (56, 16)), ("BIG", (80, 24))):
            out.append(("BUTTONDEFAULT" + state + suffix, lambda w=w, h=h, on=(state == "ON"): button_face(w, h, on)))
    return out


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, draw in pictures():
        rows = draw()
        write_gif(os.path.join(OUT, PREFIX + name + ".gif"), len(rows[0]), len(rows), rows)


if __name__ == "__main__":
    main()
