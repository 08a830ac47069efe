#!/usr/bin/env python3
"""Draws the skin bitmaps and the drag cursor of the editor's native controls.

skin_art.py OUTDIR writes 24-bit BMP files and one .cur file into OUTDIR; windres then
puts them into the library under the numbers of resources/resource_ids.h. Every image
is drawn here from scratch, in the look of a piece of studio hardware: dark anodised
panels, rubber pads, amber and green indicator LEDs, red seven-segment read-outs.
Each strip is a row of equally wide frames, one per state, at the sizes the controls
copy from. Python standard library only.
"""

import math
import os
import struct
import sys


# ---------------------------------------------------------------- drawing surface

class Canvas:
    def __init__(self, width, height, colour=(0, 0, 0)):
        self.width = width
        self.height = height
        self.px = [[colour] * width for _ in range(height)]

    def set(self, x, y, c):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.px[y][x] = clamp(c)

    def get(self, x, y):
        return self.px[y][x]

    def rect(self, x0, y0, x1, y1, c):
        """Fills x0 <= x < x1, y0 <= y < y1."""
        for y in range(max(0, y0), min(self.height, y1)):
            row = self.px[y]
            for x in range(max(0, x0), min(self.width, x1)):
                row[x] = clamp(c)

    def blend(self, x, y, c, a):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.px[y][x] = clamp(mix(self.px[y][x], c, a))

    def hline(self, x0, x1, y, c):
        self.rect(x0, y, x1, y + 1, c)

    def vline(self, x, y0, y1, c):
        self.rect(x, y0, x + 1, y1, c)

    def disc(self, cx, cy, r, c, soft=1.0):
        """An antialiased filled circle centred on (cx, cy)."""
        for y in range(int(cy - r - 2), int(cy + r + 3)):
            for x in range(int(cx - r - 2), int(cx + r + 3)):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                a = max(0.0, min(1.0, (r - d) / soft + 0.5))
                if a > 0:
                    self.blend(x, y, c, a)

    def glow(self, cx, cy, r, c, strength):
        """A soft halo that fades out to radius r."""
        for y in range(int(cy - r - 1), int(cy + r + 2)):
            for x in range(int(cx - r - 1), int(cx + r + 2)):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if d < r:
                    self.blend(x, y, c, strength * (1 - d / r) ** 2)

    def paste(self, other, dx, dy):
        for y in range(other.height):
            for x in range(other.width):
                self.set(dx + x, dy + y, other.px[y][x])

    def bmp(self):
        """The image as a bottom-up 24-bit BMP file."""
        stride = (self.width * 3 + 3) & ~3
        rows = []
        for y in range(self.height - 1, -1, -1):
            row = bytearray()
            for (r, g, b) in self.px[y]:
                row += bytes((b, g, r))
            row += bytes(stride - len(row))
            rows.append(bytes(row))
        data = b"".join(rows)
        header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, self.width, self.height, 1, 24, 0, len(data),
                           2835, 2835, 0, 0)
        return header + info + data


def clamp(c):
    return tuple(max(0, min(255, int(round(v)))) for v in c)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def scale(c, f):
    return tuple(v * f for v in c)


# ---------------------------------------------------------------- common parts

PANEL = (46, 48, 52)        # anodised front panel
PANEL_DARK = (30, 31, 34)
PAD = (78, 80, 86)          # rubber pad face
AMBER = (255, 168, 40)
GREEN = (80, 255, 110)
RED = (255, 50, 36)


def brushed(c, x0, y0, x1, y1, base, seed):
    """Fills a rectangle with a faint horizontal brushed-metal grain."""
    for y in range(y0, y1):
        grain = ((y * 7919 + seed * 104729) % 13) / 13.0 - 0.5
        for x in range(x0, x1):
            fine = ((x * 31 + y * 17 + seed) % 7) / 7.0 - 0.5
            c.set(x, y, scale(base, 1 + 0.05 * grain + 0.015 * fine))


def pad(c, x0, y0, x1, y1, face, pressed):
    """A rubber pad with rounded corners; raised (light top-left) or pressed in."""
    light = scale(face, 1.45)
    dark = scale(face, 0.45)
    inner = scale(face, 0.82) if pressed else face
    for y in range(y0, y1):
        t = (y - y0) / max(1, y1 - y0 - 1)
        shade = (1.06 - 0.14 * t) if not pressed else (0.92 + 0.08 * t)
        c.rect(x0, y, x1, y + 1, scale(inner, shade))
    top, bottom = (dark, light) if pressed else (light, dark)
    c.hline(x0 + 1, x1 - 1, y0, top)
    c.vline(x0, y0 + 1, y1 - 1, top)
    c.hline(x0 + 1, x1 - 1, y1 - 1, bottom)
    c.vline(x1 - 1, y0 + 1, y1 - 1, bottom)
    # rounded corners show the panel behind
    for (x, y) in ((x0, y0), (x1 - 1, y0), (x0, y1 - 1), (x1 - 1, y1 - 1)):
        c.set(x, y, PANEL_DARK)
    # a dark recess around the pad
    c.hline(x0, x1, y1, scale(PANEL_DARK, 0.6))
    c.vline(x1, y0 + 1, y1 + 1, scale(PANEL_DARK, 0.6))


def led(c, cx, cy, colour, lit):
    """A round indicator LED in a black bezel, lit or dark."""
    c.disc(cx, cy, 3.2, (12, 12, 14))
    if lit > 0:
        c.glow(cx, cy, 7, colour, 0.45 * lit)
    body = mix(scale(colour, 0.22), colour, lit)
    c.disc(cx, cy, 2.2, body)
    c.set(int(cx) - 1, int(cy) - 1, mix(body, (255, 255, 255), 0.35 + 0.4 * lit))


# Tiny engraved capitals for panel legends, 3 by 5 pixels.
FONT = {
    "P": ["111", "101", "111", "100", "100"],
    "R": ["110", "101", "110", "101", "101"],
    "E": ["111", "100", "110", "100", "111"],
    "S": ["111", "100", "111", "001", "111"],
    "T": ["111", "010", "010", "010", "010"],
    "O": ["111", "101", "101", "101", "111"],
    "W": ["101", "101", "101", "111", "101"],
}


def legend(c, text, x, y, colour):
    for ch in text:
        rows = FONT[ch]
        for j, row in enumerate(rows):
            for i, bit in enumerate(row):
                if bit == "1":
                    c.set(x + i, y + j, colour)
                    c.blend(x + i + 1, y + j + 1, (0, 0, 0), 0.35)
        x += 4


# ---------------------------------------------------------------- tab buttons

def pictogram(c, kind, ox, oy, colour):
    """The screen's symbol, about 16 by 14 pixels, with its top-left at (ox, oy)."""
    if kind == "equalizer":
        for i, knob in enumerate((9, 4, 7, 2)):       # four faders at different heights
            x = ox + 1 + i * 4
            c.vline(x + 1, oy, oy + 14, scale(colour, 0.45))
            c.rect(x, oy + knob, x + 3, oy + knob + 3, colour)
    elif kind == "room":
        for r in (3, 6, 9):                            # waves reflecting off a wall
            for a in range(-60, 61, 4):
                t = math.radians(a)
                c.set(int(round(ox + 2 + r * math.cos(t))), int(round(oy + 7 + r * math.sin(t))),
                      scale(colour, 1.0 - r / 18.0))
        c.vline(ox + 14, oy, oy + 15, colour)
        c.disc(ox + 2, oy + 7.5, 1.5, colour)
    elif kind == "tube":
        for y in range(0, 10):                         # a glass bulb with a glowing filament
            half = 4 if y > 2 else [2, 3, 4][y]
            c.set(ox + 8 - half, oy + y, colour)
            c.set(ox + 7 + half, oy + y, colour)
        c.hline(ox + 6, ox + 10, oy, colour)
        c.rect(ox + 4, oy + 10, ox + 12, oy + 12, colour)
        for x in (5, 7, 9, 11):
            c.vline(ox + x - 1 + (x > 8), oy + 12, oy + 15, scale(colour, 0.7))
        c.vline(ox + 7, oy + 3, oy + 9, scale(colour, 0.8))
        c.vline(ox + 8, oy + 3, oy + 9, scale(colour, 0.8))


def tab_strip(kind):
    """Two 38 x 38 frames: normal, selected."""
    strip = Canvas(76, 38)
    for frame, selected in ((0, False), (1, True)):
        f = Canvas(38, 38)
        brushed(f, 0, 0, 38, 38, PANEL, 3)
        pad(f, 3, 3, 34, 34, PAD, selected)
        shift = 1 if selected else 0
        colour = AMBER if selected else (150, 152, 158)
        if selected:
            f.glow(19, 19, 14, AMBER, 0.10)
        pictogram(f, kind, 11 + shift, 12 + shift, colour)
        led(f, 8.5 + shift, 8.5 + shift, AMBER, 1.0 if selected else 0.0)
        strip.paste(f, frame * 38, 0)
    return strip


# ---------------------------------------------------------------- tray button

def tray_strip():
    """Two 22 x 22 frames: up, down. The symbol: a bar with an arrow into it."""
    strip = Canvas(44, 22)
    for frame, down in ((0, False), (1, True)):
        f = Canvas(22, 22)
        brushed(f, 0, 0, 22, 22, PANEL, 5)
        pad(f, 2, 2, 19, 19, PAD, down)
        s = 1 if down else 0
        ink = (205, 207, 212) if not down else AMBER
        f.rect(6 + s, 14 + s, 15 + s, 16 + s, ink)
        f.vline(10 + s, 5 + s, 11 + s, ink)
        for i in range(4):                       # the arrow head
            f.hline(7 + i + s, 14 - i + s, 9 + i + s, ink)
        strip.paste(f, frame * 22, 0)
    return strip


# ---------------------------------------------------------------- latch toggles

def toggle_strip(name, colour):
    """Three 54 x 45 frames: off, on, held. The key sits in the hit area at (3, 3) to
    (34, 23); its LED is to the right and the legend below."""
    strip = Canvas(162, 45)
    for frame, (lit, held) in enumerate(((0.0, False), (1.0, False), (0.5, True))):
        f = Canvas(54, 45)
        brushed(f, 0, 0, 54, 45, PANEL, 7 + frame)
        f.rect(2, 2, 36, 25, PANEL_DARK)        # the key's well
        pad(f, 3, 3, 34, 23, PAD, held)
        s = 1 if held else 0
        # a groove across the key, lit from behind when on
        f.rect(9 + s, 12 + s, 28 + s, 14 + s, mix((40, 40, 44), colour, 0.25 + 0.6 * lit))
        led(f, 44.5, 12.5, colour, lit)
        legend(f, name, 3, 31, (170, 172, 178))
        f.hline(3, 51, 39, scale(PANEL, 0.7))
        strip.paste(f, frame * 54, 0)
    return strip


# ---------------------------------------------------------------- LED meter

METER_FRAMES = 22           # 0 dark to 21 full
METER_SEGMENTS = 21


def segment_colour(i):
    if i >= 19:
        return RED          # above full scale
    if i >= 14:
        return (255, 214, 40)
    return GREEN


def meter_strip():
    """22 frames of 12 x 206: frame n lights the lowest n of 21 segments."""
    strip = Canvas(12 * METER_FRAMES, 206)
    for n in range(METER_FRAMES):
        f = Canvas(12, 206, (8, 8, 9))
        f.vline(0, 0, 206, (22, 22, 25))
        f.vline(11, 0, 206, (3, 3, 4))
        for i in range(METER_SEGMENTS):
            top = 206 - 9 - (i + 1) * 9 + 2     # pitch 9: 7 lit rows, 2 dark
            colour = segment_colour(i)
            on = i < n
            for y in range(top, top + 7):
                for x in range(2, 10):
                    edge = x in (2, 9) or y in (top, top + 6)
                    c = colour if on else scale(colour, 0.13)
                    if on and edge:
                        c = scale(colour, 0.75)
                    f.set(x, y, c)
            if on:
                f.set(3, top + 1, mix(colour, (255, 255, 255), 0.5))
        strip.paste(f, 12 * n, 0)
    return strip


# ---------------------------------------------------------------- glyph sheet

GLYPH_W = 19
GLYPH_H = 26
SEGMENTS = {   # seven segments: a top, b upper right, c lower right, d bottom,
               # e lower left, f upper left, g middle
    "a": [(x, y) for x in range(5, 13) for y in (3, 4)],
    "b": [(x, y) for x in (13, 14) for y in range(5, 12)],
    "c": [(x, y) for x in (13, 14) for y in range(14, 21)],
    "d": [(x, y) for x in range(5, 13) for y in (21, 22)],
    "e": [(x, y) for x in (3, 4) for y in range(14, 21)],
    "f": [(x, y) for x in (3, 4) for y in range(5, 12)],
    "g": [(x, y) for x in range(5, 13) for y in (12, 13)],
}
DIGITS = ["abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg", "abcdfg"]
LETTERS = ["abcefg", "cdefg", "adef", "bcdeg", "adefg", "aefg"]          # A b C d E F
SYMBOLS = ["adg", "bcdef", "bfg", "cdeg", "abfg", "bcef", "ad"]          # the game's T to Z
POINT = [(x, y) for x in (16, 17) for y in (23, 24)]                     # in a cell's corner
DISPLAY_BG = (12, 5, 5)
SEG_ON = (255, 58, 34)
SEG_OFF = (46, 14, 12)


def glyph(lit, glow_right=False, point=False):
    """One 19 x 26 cell: the unlit ghost of every segment and of the point, with the
    named segments lit."""
    f = Canvas(GLYPH_W, GLYPH_H, DISPLAY_BG)
    if glow_right:   # light spilling in from a lit neighbour on the right
        for y in range(GLYPH_H):
            for x in range(12, GLYPH_W):
                f.blend(x, y, SEG_ON, 0.10 * ((x - 11) / 7.0) ** 2)
    for name, pixels in SEGMENTS.items():
        for (x, y) in pixels:
            f.set(x, y, SEG_ON if name in lit else mix(f.get(x, y), SEG_OFF, 0.9))
    for (x, y) in POINT:
        f.set(x, y, SEG_ON if point else mix(f.get(x, y), SEG_OFF, 0.9))
    # a soft halo around lit segments
    for name in lit:
        for (x, y) in SEGMENTS[name]:
            for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1)):
                nx, ny = x + dx, y + dy
                if 0 <= nx < GLYPH_W and 0 <= ny < GLYPH_H and f.get(nx, ny) == clamp(DISPLAY_BG):
                    f.blend(nx, ny, SEG_ON, 0.18)
    return f


def glyph_sheet():
    """289 x 81: row 0 unlit, glow, '0'-'9', '-', 'E', the lit point; row 1 'A'-'F';
    row 2 the symbols 'T'-'Z'."""
    sheet = Canvas(289, 81, (0, 0, 0))
    row0 = [glyph("")] + [glyph("", glow_right=True)] + [glyph(d) for d in DIGITS]
    row0 += [glyph("g"), glyph(LETTERS[4])]
    for i, g in enumerate(row0):
        sheet.paste(g, i * GLYPH_W, 0)
    # column 14: the lit point. The display copies the 4 x 4 piece at (14 * 19 + 2, 22)
    # into the bottom-right corner of a cell, where the unlit point lies.
    px = 14 * GLYPH_W + 2
    sheet.paste(glyph(""), 14 * GLYPH_W, 0)
    sheet.rect(px, GLYPH_H - 4, px + 4, GLYPH_H, DISPLAY_BG)
    for (x, y) in POINT:
        sheet.set(px + x - 15, y, SEG_ON)
    for (x, y) in ((px, 23), (px, 24), (px + 3, 23), (px + 3, 24), (px + 1, 22), (px + 2, 22),
                   (px + 1, 25), (px + 2, 25)):
        sheet.blend(x, y, SEG_ON, 0.18)
    for i, lit in enumerate(LETTERS):
        sheet.paste(glyph(lit), i * GLYPH_W, GLYPH_H)
    for i, lit in enumerate(SYMBOLS):
        sheet.paste(glyph(lit), i * GLYPH_W, 2 * GLYPH_H)
    return sheet


# ---------------------------------------------------------------- thumb wheel

def knob_strip():
    """9 frames of 15 x 45: a ridged wheel seen edge-on, turned by 1/9 of a ridge per
    frame, so that frame 8 runs on into frame 0. Frame + 1 turns the face upward."""
    frames = 9
    pitch = math.radians(24)
    strip = Canvas(15 * frames, 45)
    for n in range(frames):
        f = Canvas(15, 45, (10, 10, 11))
        for y in range(1, 44):
            s = (y + 0.5 - 22.5) / 21.5                 # -1 at the top edge, 1 at the bottom
            s = max(-1.0, min(1.0, s))
            theta = math.asin(s)
            light = 0.25 + 0.75 * math.cos(theta) * (0.85 - 0.25 * s)
            phase = ((theta + n * pitch / frames) % pitch) / pitch
            ridge = 0.55 if phase < 0.22 else (1.25 if phase < 0.34 else 1.0)
            for x in range(2, 13):
                side = 1.0 - 0.5 * abs(x - 7) / 6.0
                f.set(x, y, scale((120, 122, 128), light * ridge * side))
        f.vline(1, 0, 45, (4, 4, 5))
        f.vline(13, 0, 45, (4, 4, 5))
        f.vline(0, 0, 45, (60, 62, 66))
        f.vline(14, 0, 45, (20, 20, 22))
        strip.paste(f, 15 * n, 0)
    return strip


# ---------------------------------------------------------------- drag cursor

def drag_cursor():
    """A 32 x 32 monochrome cursor: a vertical double arrow, hot spot in its middle."""
    size = 32
    white = set()
    for y in range(4, 28):
        for x in (15, 16):
            white.add((x, y))
    for i in range(6):                       # arrow heads, up and down
        for x in range(15 - i, 17 + i):
            white.add((x, 4 + i))
            white.add((x, 27 - i))
    for x in range(11, 21):                  # a grip bar across the middle
        white.add((x, 15))
        white.add((x, 16))
    black = set()
    for (x, y) in white:
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                if (x + dx, y + dy) not in white:
                    black.add((x + dx, y + dy))

    def mask(bits):
        rows = []
        for y in range(size - 1, -1, -1):    # bottom-up
            v = 0
            for x in range(size):
                if bits(x, y):
                    v |= 1 << (31 - x)
            rows.append(struct.pack(">I", v))
        return b"".join(rows)

    xor = mask(lambda x, y: (x, y) in white)
    opaque = white | black
    andm = mask(lambda x, y: (x, y) not in opaque)
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 1, 0, len(xor) + len(andm), 0, 0, 2, 0)
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    image = info + palette + xor + andm
    header = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 15, 15, len(image), 6 + 16)
    return header + entry + image


# ---------------------------------------------------------------- output

def outputs():
    """File name and contents of every generated resource."""
    return [
        ("tab_equalizer.bmp", lambda: tab_strip("equalizer").bmp()),
        ("tab_room.bmp", lambda: tab_strip("room").bmp()),
        ("tab_tube_amp.bmp", lambda: tab_strip("tube").bmp()),
        ("tray_button.bmp", lambda: tray_strip().bmp()),
        ("toggle_presets.bmp", lambda: toggle_strip("PRESETS", AMBER).bmp()),
        ("toggle_power.bmp", lambda: toggle_strip("POWER", GREEN).bmp()),
        ("led_meter.bmp", lambda: meter_strip().bmp()),
        ("glyphs.bmp", lambda: glyph_sheet().bmp()),
        ("gain_knob.bmp", lambda: knob_strip().bmp()),
        ("knob_drag.cur", drag_cursor),
    ]


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: skin_art.py OUTDIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, make in outputs():
        data = make()
        path = os.path.join(out, name)
        tmp = path + ".tmp"
        with open(tmp, "wb") as f:
            f.write(data)
        os.replace(tmp, path)


if __name__ == "__main__":
    main()
