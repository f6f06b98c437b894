#!/usr/bin/env python3
"""Draws the program's own tool-bar and transport glyphs as PNG files.

Run from the source root: python3 tools/draw_glyphs.py
Writes resources/bitmaps/SEQT_*.png (22 x 22, a few flat colours on the
grey key colour that the tool bar draws as transparent) and
resources/bitmaps/TRANSPORT_*.png (40 x 40 with alpha, shown at half size so
they stay sharp on 2x screens) and resources/bitmaps/ZOOM_*.png (18 x 18 with
alpha, the view ports' zoom buttons). Only the standard library is used.
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "bitmaps")

KEY = (192, 192, 192)
BLACK = (0, 0, 0)
DARK = (64, 64, 64)
GREY = (128, 128, 128)
WHITE = (255, 255, 255)
NAVY = (0, 0, 128)
BLUE = (0, 0, 255)
TEAL = (0, 128, 128)
GREEN = (0, 128, 0)
MAROON = (128, 0, 0)
RED = (255, 0, 0)
YELLOW = (255, 255, 0)
OLIVE = (128, 128, 0)


def write_png(path, width, height, rows, alpha):
    """rows: list of lists of (r, g, b) or (r, g, b, a)."""
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for px in row:
            raw.extend(px[:4] if alpha else px[:3])
    colour_type = 6 if alpha else 2

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# ---- 22 x 22 tool-bar glyphs: whole pixels, flat colours -------------------

class Pixels:
    def __init__(self, size=22):
        self.size = size
        self.p = [[KEY for _ in range(size)] for _ in range(size)]

    def set(self, x, y, c):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.p[y][x] = c

    def rect(self, x0, y0, x1, y1, c):  # inclusive
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.set(x, y0, c)
            self.set(x, y1, c)
        for y in range(y0, y1 + 1):
            self.set(x0, y, c)
            self.set(x1, y, c)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.set(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def poly(self, pts, c):
        ys = [p[1] for p in pts]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            for x in range(self.size):
                if inside(pts, x + 0.5, y + 0.5):
                    self.set(x, y, c)

    def arc(self, cx, cy, r, a0, a1, c):
        steps = int(abs(a1 - a0) * r / 20) + 8
        for i in range(steps + 1):
            a = math.radians(a0 + (a1 - a0) * i / steps)
            self.set(round(cx + r * math.cos(a)), round(cy - r * math.sin(a)), c)


def inside(pts, x, y):
    hit = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def g_trackscmd(g):
    for i, y in enumerate((4, 9, 14)):
        g.rect(3, y, 18, y + 3, WHITE)
        g.frame(3, y, 18, y + 3, DARK)
        g.rect(5 + 4 * i, y + 1, 7 + 4 * i, y + 2, BLUE)


def g_selclips(g):
    g.rect(2, 5, 14, 12, TEAL)
    g.frame(2, 5, 14, 12, NAVY)
    g.poly([(10, 9), (10, 21), (13, 18), (15, 21), (17, 20), (15, 17), (19, 17)], BLACK)
    g.poly([(11, 11), (11, 19), (13, 17), (15, 20), (16, 19), (14, 16), (17, 16)], WHITE)


def g_autosel(g):
    g.rect(2, 6, 19, 15, TEAL)
    g.frame(2, 6, 19, 15, NAVY)
    # "A"
    g.line(7, 14, 10, 8, WHITE)
    g.line(11, 8, 14, 14, WHITE)
    g.line(10, 8, 11, 8, WHITE)
    g.line(8, 12, 13, 12, WHITE)


def g_selsnap(g):
    for x in (4, 9, 14, 19):
        g.line(x, 3, x, 18, GREY)
    # magnet
    g.rect(5, 9, 7, 16, RED)
    g.rect(12, 9, 14, 16, RED)
    g.rect(5, 16, 14, 18, RED)
    g.rect(5, 8, 7, 9, WHITE)
    g.rect(12, 8, 14, 9, WHITE)


def g_copy(g):
    for x0, y0 in ((3, 3), (8, 8)):
        g.rect(x0, y0, x0 + 9, y0 + 11, WHITE)
        g.frame(x0, y0, x0 + 9, y0 + 11, BLACK)
        for y in range(y0 + 3, y0 + 10, 2):
            g.line(x0 + 2, y, x0 + 7, y, NAVY)


def g_paste(g):
    g.rect(3, 4, 15, 19, OLIVE)
    g.frame(3, 4, 15, 19, BLACK)
    g.rect(6, 2, 12, 5, GREY)
    g.frame(6, 2, 12, 5, BLACK)
    g.rect(9, 9, 18, 20, WHITE)
    g.frame(9, 9, 18, 20, BLACK)
    for y in range(12, 19, 2):
        g.line(11, y, 16, y, NAVY)


def g_delete(g):
    for d in (-1, 0, 1):
        g.line(4 + d, 4, 17 + d, 17, RED)
        g.line(17 + d, 4, 4 + d, 17, RED)


def g_edit(g):
    g.poly([(4, 18), (5, 14), (15, 4), (18, 7), (8, 17)], YELLOW)
    g.line(5, 14, 15, 4, BLACK)
    g.line(8, 17, 18, 7, BLACK)
    g.line(15, 4, 18, 7, BLACK)
    g.poly([(3, 19), (4, 15), (7, 18)], BLACK)


def curved_arrow(g, mirror):
    def m(x):
        return 21 - x if mirror else x
    for r in (6, 7):
        for i in range(0, 181, 3):
            a = math.radians(i)
            g.set(m(round(11 + r * math.cos(a))), round(13 - r * math.sin(a)), NAVY)
    g.poly([(m(x), y) for x, y in ((1, 12), (9, 12), (5, 17))], NAVY)


def g_undo(g):
    curved_arrow(g, False)


def g_redo(g):
    curved_arrow(g, True)


def g_seqwaves(g):
    g.rect(1, 4, 20, 17, BLACK)
    prev = None
    for x in range(2, 20):
        y = round(10.5 - 5 * math.sin((x - 2) * 0.7) * math.exp(-(x - 2) / 14))
        if prev is not None:
            g.line(x - 1, prev, x, y, YELLOW)
        prev = y
    g.line(2, 10, 19, 10, GREEN)


SEQT = [
    ("SEQT_TRACKSCMD", g_trackscmd),
    ("SEQT_SELCLIPS", g_selclips),
    ("SEQT_AUTOSEL", g_autosel),
    ("SEQT_SELSNAP", g_selsnap),
    ("SEQT_COPY", g_copy),
    ("SEQT_PASTE", g_paste),
    ("SEQT_DELETE", g_delete),
    ("SEQT_EDIT", g_edit),
    ("SEQT_UNDO", g_undo),
    ("SEQT_REDO", g_redo),
    ("SEQT_SEQWAVES", g_seqwaves),
]


# ---- 40 x 40 transport glyphs: shapes with soft edges ----------------------

def shape_image(shapes, colour, size=40, ss=4):
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            hits = 0
            for sy in range(ss):
                for sx in range(ss):
                    px = x + (sx + 0.5) / ss
                    py = y + (sy + 0.5) / ss
                    if any(s(px, py) for s in shapes):
                        hits += 1
            a = round(255 * hits / (ss * ss))
            row.append(colour + (a,))
        rows.append(row)
    return rows


def tri(pts):
    return lambda x, y: inside(pts, x, y)


def box(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring_arrow(x, y):
    # A loop: a rounded band with an arrow head on its top run.
    cx, cy = 20, 21
    dx, dy = abs(x - cx), abs(y - cy)
    outer = max(dx - 8, 0) ** 2 + max(dy - 2, 0) ** 2 <= 10 * 10
    inner = max(dx - 8, 0) ** 2 + max(dy - 2, 0) ** 2 <= 6 * 6
    band = outer and not inner
    gap = 22 <= x <= 27 and y < cy
    head = inside([(20, 3), (30, 9), (20, 15)], x, y)
    return (band and not gap) or head


PLAY_GREEN = (0, 150, 60)
STOP_GREY = (50, 50, 60)
RECORD_RED = (210, 30, 30)
WIND_BLUE = (40, 70, 150)

TRANSPORT = [
    ("TRANSPORT_RECORD", [disc(20, 20, 12)], RECORD_RED),
    ("TRANSPORT_PLAY", [tri([(11, 7), (33, 20), (11, 33)])], PLAY_GREEN),
    ("TRANSPORT_STOP", [box(9, 9, 31, 31)], STOP_GREY),
    ("TRANSPORT_PAUSE", [box(10, 8, 17, 32), box(23, 8, 30, 32)], STOP_GREY),
    ("TRANSPORT_REWIND", [tri([(20, 9), (4, 20), (20, 31)]), tri([(36, 9), (20, 20), (36, 31)])], WIND_BLUE),
    ("TRANSPORT_FORWARD", [tri([(4, 9), (20, 20), (4, 31)]), tri([(20, 9), (36, 20), (20, 31)])], WIND_BLUE),
    ("TRANSPORT_FULLREWIND", [box(5, 9, 9, 31), tri([(22, 9), (9, 20), (22, 31)]),
                              tri([(35, 9), (22, 20), (35, 31)])], WIND_BLUE),
    ("TRANSPORT_LOOP", [ring_arrow], (30, 110, 170)),
]


# ---- 18 x 18 zoom glyphs of the view ports' scroll bars --------------------

def magnifier(plus):
    # A lens ring with a handle to the lower right and a sign inside.
    def lens(x, y):
        d = (x - 7.5) ** 2 + (y - 7.5) ** 2
        return 4.2 ** 2 <= d <= 5.8 ** 2
    def handle(x, y):
        u, v = x - y, x + y
        return abs(u) <= 1.6 and 23.0 <= v <= 31.5
    def sign(x, y):
        bar = 5.0 <= x <= 10.0 and 6.8 <= y <= 8.2
        post = 6.8 <= x <= 8.2 and 5.0 <= y <= 10.0
        return bar or (plus and post)
    return [lens, handle, sign]


ZOOM = [
    ("ZOOM_IN", magnifier(True)),
    ("ZOOM_OUT", magnifier(False)),
]


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, draw in SEQT:
        g = Pixels()
        draw(g)
        write_png(os.path.join(OUT, name + ".png"), 22, 22, g.p, False)
    for name, shapes, colour in TRANSPORT:
        write_png(os.path.join(OUT, name + ".png"), 40, 40, shape_image(shapes, colour), True)
    for name, shapes in ZOOM:
        write_png(os.path.join(OUT, name + ".png"), 18, 18, shape_image(shapes, BLACK, size=18), True)


if __name__ == "__main__":
    main()
