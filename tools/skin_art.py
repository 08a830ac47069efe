#!/usr/bin/env python3
"""Draws the editor's skin: the native controls' strips, the drag cursor, the dialog's and
the canvas's backgrounds, the canvas corners, the equaliser's decorations, the welcome
and credits pictures and the editor's icon.

skin_art.py OUTDIR writes BMP files, one .cur and one .ico file into OUTDIR; windres then
puts them into the library under the numbers of resources/resource_ids.h. Every image
is drawn here from scratch, in the look of a piece of studio hardware: dark anodised
panels, rubber pads, amber and green indicator LEDs, red seven-segment read-outs.
Each strip is a row of equally wide frames, one per state, at the sizes the controls
copy from. Where an image has an alpha bitmap, that bitmap's blue channel is a per-pixel
transparency (0 opaque, 255 invisible), as the image widget reads it. The output is the
same on every run. Python standard library only.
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
        c = clamp(c)
        xs, xe = max(0, x0), min(self.width, x1)
        if xe <= xs:
            return
        for y in range(max(0, y0), min(self.height, y1)):
            self.px[y][xs:xe] = [c] * (xe - xs)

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

    def bmp8(self):
        """The image's blue channel as a bottom-up 8-bit BMP with a grey palette: the
        form of an alpha bitmap that carries nothing but its levels."""
        stride = (self.width + 3) & ~3
        rows = []
        for y in range(self.height - 1, -1, -1):
            rows.append(bytes(p[2] for p in self.px[y]) + bytes(stride - self.width))
        data = b"".join(rows)
        palette = b"".join(bytes((i, i, i, 0)) for i in range(256))
        offset = 54 + len(palette)
        header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
        info = struct.pack("<IiiHHIIiiII", 40, self.width, self.height, 1, 8, 0, len(data),
                           2835, 2835, 256, 0)
        return header + info + palette + data


def clamp(c):
    r, g, b = round(c[0]), round(c[1]), round(c[2])
    return (0 if r < 0 else 255 if r > 255 else r,
            0 if g < 0 else 255 if g > 255 else g,
            0 if b < 0 else 255 if b > 255 else b)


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
        # the fine grain repeats every 7 pixels, so a row needs only 7 shades
        shades = [clamp(scale(base, 1 + 0.05 * grain + 0.015 * (((x * 31 + y * 17 + seed) % 7) / 7.0 - 0.5)))
                  for x in range(x0, x0 + 7)]
        for x in range(x0, x1):
            c.set(x, y, shades[(x - x0) % 7])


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


# ---------------------------------------------------------------- text

# A 5 x 7 font of capitals, digits and a few signs, for the pictures' texts and the
# panel's captions; drawn at any whole-number scale.
FONT5 = {
    " ": ["     "] * 7,
    "A": [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "B": ["#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "],
    "C": [" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"],
    "D": ["#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "],
    "E": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"],
    "F": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "],
    "G": [" ####", "#    ", "#    ", "#  ##", "#   #", "#   #", " ####"],
    "H": ["#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "I": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"],
    "J": ["  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "],
    "K": ["#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"],
    "L": ["#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"],
    "M": ["#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"],
    "N": ["#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"],
    "O": [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "P": ["#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "],
    "Q": [" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"],
    "R": ["#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    "S": [" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "],
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    "U": ["#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "V": ["#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "],
    "W": ["#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"],
    "X": ["#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"],
    "Y": ["#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "],
    "Z": ["#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"],
    "0": [" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "],
    "1": ["  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "2": [" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"],
    "3": ["#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "],
    "4": ["   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "],
    "5": ["#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "],
    "6": ["  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "],
    "7": ["#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "],
    "8": [" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "],
    "9": [" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "],
    "!": ["  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "],
    ":": ["     ", "     ", "  #  ", "     ", "     ", "  #  ", "     "],
    ".": ["     ", "     ", "     ", "     ", "     ", "     ", "  #  "],
    ",": ["     ", "     ", "     ", "     ", "     ", "  #  ", " #   "],
    "-": ["     ", "     ", "     ", " ### ", "     ", "     ", "     "],
    "+": ["     ", "  #  ", "  #  ", "#####", "  #  ", "  #  ", "     "],
    "'": ["  #  ", "  #  ", "     ", "     ", "     ", "     ", "     "],
    "/": ["    #", "    #", "   # ", "  #  ", " #   ", "#    ", "#    "],
}

# The panel legends' 3 x 5 font gains the rest of the alphabet, the digits and signs.
FONT.update({
    " ": ["000"] * 5,
    "A": ["010", "101", "111", "101", "101"], "B": ["110", "101", "110", "101", "110"],
    "C": ["011", "100", "100", "100", "011"], "D": ["110", "101", "101", "101", "110"],
    "F": ["111", "100", "110", "100", "100"], "G": ["011", "100", "101", "101", "011"],
    "H": ["101", "101", "111", "101", "101"], "I": ["111", "010", "010", "010", "111"],
    "J": ["001", "001", "001", "101", "010"], "K": ["101", "101", "110", "101", "101"],
    "L": ["100", "100", "100", "100", "111"], "M": ["101", "111", "111", "101", "101"],
    "N": ["110", "101", "101", "101", "101"], "Q": ["111", "101", "101", "111", "001"],
    "U": ["101", "101", "101", "101", "111"], "V": ["101", "101", "101", "101", "010"],
    "X": ["101", "101", "010", "101", "101"], "Y": ["101", "101", "010", "010", "010"],
    "Z": ["111", "001", "010", "100", "111"],
    "0": ["111", "101", "101", "101", "111"], "1": ["010", "110", "010", "010", "111"],
    "2": ["110", "001", "010", "100", "111"], "3": ["110", "001", "010", "001", "110"],
    "4": ["101", "101", "111", "001", "001"], "5": ["111", "100", "110", "001", "110"],
    "6": ["011", "100", "111", "101", "111"], "7": ["111", "001", "010", "010", "010"],
    "8": ["111", "101", "111", "101", "111"], "9": ["111", "101", "111", "001", "110"],
    "-": ["000", "000", "111", "000", "000"], "+": ["000", "010", "111", "010", "000"],
})


def text_width(text, font=FONT5, scale=1, spacing=1):
    if not text:
        return 0
    w = len(font["A"][0])
    return (len(text) * (w + spacing) - spacing) * scale


def draw_text(c, text, x, y, colour, font=FONT5, scale=1, spacing=1, shadow=0.0):
    """Draws text with its top-left at (x, y); shadow > 0 adds a dark shadow one pixel
    down and right, as engraved legends and printed captions have."""
    w = len(font["A"][0])
    cells = []
    cx = x
    for ch in text:
        for j, row in enumerate(font[ch]):
            for i, bit in enumerate(row):
                if bit in "#1":
                    cells.append((cx + i * scale, y + j * scale))
        cx += (w + spacing) * scale
    if shadow > 0:
        for (px, py) in cells:
            for dy in range(scale):
                for dx in range(scale):
                    c.blend(px + dx + 1, py + dy + 1, (0, 0, 0), shadow)
    for (px, py) in cells:
        c.rect(px, py, px + scale, py + scale, colour)


def centred_text(c, text, centre_x, y, colour, font=FONT5, scale=1, spacing=1, shadow=0.0):
    draw_text(c, text, centre_x - text_width(text, font, scale, spacing) // 2, y, colour, font,
              scale, spacing, shadow)


# ---------------------------------------------------------------- shapes

def rounded_inside(x, y, x0, y0, x1, y1, r):
    """How far the centre of pixel (x, y) lies inside the rounded rectangle from (x0, y0)
    to (x1, y1) with corner radius r; negative outside."""
    px, py = x + 0.5, y + 0.5
    hx, hy = (x1 - x0) / 2.0, (y1 - y0) / 2.0
    qx = abs(px - (x0 + hx)) - (hx - r)
    qy = abs(py - (y0 + hy)) - (hy - r)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - r
    return -outside


def facing(x, y, x0, y0, x1, y1, r):
    """+1 where the rim of the rounded rectangle faces up-left (toward the light), -1
    where it faces down-right."""
    px, py = x + 0.5, y + 0.5
    cx = min(max(px, x0 + r), x1 - r)
    cy = min(max(py, y0 + r), y1 - r)
    nx, ny = px - cx, py - cy
    n = math.hypot(nx, ny)
    if n < 1e-9:
        return 0.0
    return max(-1.0, min(1.0, -(nx + ny) / (n * math.sqrt(2))))


def rim_pixels(box, r, width):
    """(x, y, d) of the pixels of a rounded rectangle that lie within width of its edge
    or on it (d as rounded_inside gives it, above -0.5); the core is left out."""
    x0, y0, x1, y1 = box
    inner = max(r, width) + 1
    for y in range(int(y0) - 1, int(math.ceil(y1)) + 1):
        core = y0 + inner <= y and y + 1 <= y1 - inner
        for x in range(int(x0) - 1, int(math.ceil(x1)) + 1):
            if core and x0 + width + 1 <= x and x + 1 <= x1 - width - 1:
                continue
            d = rounded_inside(x, y, x0, y0, x1, y1, r)
            if d > -0.5:
                yield x, y, d


def bevel(c, box, r, fill, sunken, rim=1.6, strength=0.55):
    """A rounded panel: filled (unless fill is None) and edged by a rim that is dark on
    the top-left and light on the bottom-right when sunken, the other way when raised."""
    x0, y0, x1, y1 = box
    if fill is not None:
        inner = max(r, rim) + 1
        c.rect(int(x0 + rim + 1), int(y0 + inner), int(x1 - rim - 1), int(y1 - inner), fill)
    for x, y, d in rim_pixels(box, r, rim):
        if not (0 <= x < c.width and 0 <= y < c.height):
            continue
        a = min(1.0, d + 0.5)
        base = fill if fill is not None else c.get(x, y)
        col = base
        if d < rim:
            f = facing(x, y, x0, y0, x1, y1, r)
            if sunken:
                f = -f
            edge = scale(base, 1.0 + 1.1 * strength) if f > 0 else scale(base, 1.0 - strength)
            col = mix(base, edge, min(1.0, abs(f) * 1.4) * (1.0 - d / rim * 0.5))
            if f > 0:
                col = mix(col, (150, 152, 158), 0.25 * abs(f))
        c.blend(x, y, col, a)


def screw(c, cx, cy):
    """A small countersunk screw head with a slot."""
    c.disc(cx, cy, 3.6, (20, 20, 22))
    c.disc(cx - 0.3, cy - 0.3, 2.8, (120, 122, 128))
    c.disc(cx + 0.4, cy + 0.4, 2.0, (88, 90, 96))
    for t in range(-2, 3):
        c.set(int(cx) + t, int(cy) - t, (30, 30, 33))


# ---------------------------------------------------------------- the dialog's background

CANVAS_X, CANVAS_Y, CANVAS_W, CANVAS_H = 26, 26, 373, 294
CANVAS_RADIUS = 12
RECESS = (15, 16, 18)           # the well the canvas sits in
LIP_DARK = (5, 5, 6)
LIP_LIGHT = (78, 80, 86)
LEGEND = (176, 178, 184)
LEGEND_DIM = (118, 120, 126)


def canvas_rim(cx, cy):
    """Colour and transparency of the recess around the canvas at canvas pixel (cx, cy):
    the canvas's rounded corners show it, and the dialog's background holds the same
    pixels around and under the canvas, so that the corners join it seamlessly."""
    d = rounded_inside(cx, cy, 0, 0, CANVAS_W, CANVAS_H, CANVAS_RADIUS)
    transparency = int(round(255 * max(0.0, min(1.0, d + 0.5))))
    if -1.5 < d <= 0.5:
        f = facing(cx, cy, 0, 0, CANVAS_W, CANVAS_H, CANVAS_RADIUS)   # +1 on the top-left
        colour = clamp(mix(LIP_LIGHT, LIP_DARK, (f + 1) / 2))
    else:
        colour = clamp(RECESS)
    return colour, transparency


def meter_scale_rows():
    """(label, y) of the level meters' scale: each mark sits beside the segment that a
    peak of about that many dB lights last (0 dBFS lights segments 0 to 18)."""
    return [("+3", 20), ("0", 18), ("-6", 14), ("-12", 11), ("-20", 6), ("-30", 0)]


def dialog_background():
    """556 x 485: the panel around the canvas, with wells and legends for the dialog's
    native controls at their rectangles and the maker's logo in the logo link's area."""
    c = Canvas(556, 485)
    brushed(c, 0, 0, 556, 485, PANEL, 11)
    # the window's rounded outline (its region has corners of radius 21)
    bevel(c, (0, 0, 556, 485), 21, None, sunken=False, rim=2.0, strength=0.45)

    # the canvas's well; under and around the canvas the recess colour of canvas_rim
    bevel(c, (17, 17, 408, 329), 16, (40, 41, 45), sunken=True, rim=2.0)
    c.rect(24, 24, 401, 322, RECESS)
    well = (20, 20, 405, 326)
    for x, y, d in rim_pixels(well, 13, 8):
        if d > 0:
            c.set(x, y, canvas_rim(x - CANVAS_X, y - CANVAS_Y)[0])
    for ox, oy in ((0, 0), (350, 0), (350, 271), (0, 271)):        # under the corners
        for y in range(23):
            for x in range(23):
                c.set(CANVAS_X + ox + x, CANVAS_Y + oy + y, canvas_rim(ox + x, oy + y)[0])

    # product name and the tray button's seat
    draw_text(c, "MIREL", 447, 13, AMBER, scale=2, shadow=0.6)
    centred_text(c, "KORVANE", 476, 32, LEGEND_DIM, font=FONT, shadow=0.5)
    bevel(c, (518, 8, 544, 34), 4, PANEL_DARK, sunken=True)

    # level meters: IN left/right and OUT left/right, with a dB scale between the pairs
    bevel(c, (434, 41, 518, 276), 5, (13, 13, 15), sunken=True)
    centred_text(c, "IN", 456, 46, LEGEND, font=FONT)
    centred_text(c, "OUT", 497, 46, LEGEND, font=FONT)
    for label, x in (("L", 448), ("R", 463), ("L", 489), ("R", 504)):
        centred_text(c, label, x, 265, LEGEND_DIM, font=FONT)
    for label, segment in meter_scale_rows():
        y = 55 + 190 - 9 * segment + 1
        centred_text(c, label, 476, y, LEGEND_DIM, font=FONT)
        c.set(455, y + 2, LEGEND_DIM)
        c.set(496, y + 2, LEGEND_DIM)
    for x, y in ((421, 48), (421, 268)):
        screw(c, x, y)

    # gain section: thumb-wheel slots, read-out bezels, legends
    for top, name in ((337, "INPUT"), (403, "OUTPUT")):
        bevel(c, (411, top, 432, top + 51), 3, (8, 8, 9), sunken=True)
        bevel(c, (444, top + 7, 526, top + 39), 3, (20, 8, 7), sunken=True)
        draw_text(c, name, 447, top - 1, LEGEND, font=FONT, shadow=0.5)
        draw_text(c, "DB", 530, top + 21, LEGEND_DIM, font=FONT, shadow=0.5)
        draw_text(c, "+", 436, top + 8, LEGEND_DIM, font=FONT)
        draw_text(c, "-", 436, top + 38, LEGEND_DIM, font=FONT)

    # the presets and power toggles' wells
    for top in (349, 417):
        bevel(c, (339, top, 397, top + 49), 4, PANEL_DARK, sunken=True)

    # the tab column: buttons on the left, their captions on the right
    bevel(c, (27, 336, 192, 458), 7, (36, 37, 40), sunken=True)
    for i, (caption, key) in enumerate((("EQUALIZER", "1"), ("ROOM", "2"), ("TUBE AMP", "3"))):
        top = 340 + 38 * i
        draw_text(c, caption, 80, top + 11, (200, 202, 208), shadow=0.7)
        draw_text(c, "CTRL+" + key, 80, top + 23, LEGEND_DIM, font=FONT, shadow=0.5)
        if i > 0:
            c.hline(72, 187, top - 1, scale((36, 37, 40), 0.6))
            c.hline(72, 187, top, scale((36, 37, 40), 1.35))

    logo(c, 200, 340, 315, 460)
    for x, y in ((14, 242), (541, 242), (300, 470), (110, 470)):
        screw(c, x, y)
    return c


def logo(c, x0, y0, x1, y1):
    """The maker's emblem, a ring around a wave that swells, over the name."""
    cx, cy = (x0 + x1) / 2.0, y0 + 47
    c.disc(cx, cy, 38, (22, 22, 25))
    bevel(c, (cx - 38, cy - 38, cx + 38, cy + 38), 38, None, sunken=True, rim=2.0)
    c.glow(cx, cy, 40, AMBER, 0.10)
    for y in range(int(cy - 36), int(cy + 37)):
        for x in range(int(cx - 36), int(cx + 37)):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            ring = max(0.0, 1.0 - abs(d - 31.0) / 1.8)
            if ring > 0:
                c.blend(x, y, AMBER, ring)
    # the wave: a sine under an envelope that grows toward the right
    for i in range(0, 520):
        t = i / 520.0
        x = cx - 26 + 52 * t
        env = 0.25 + 0.75 * math.sin(math.pi * t) * (0.4 + 0.6 * t)
        y = cy - 16 * env * math.sin(t * 2 * math.pi * 3.0)
        c.disc(x, y, 1.1, GREEN, soft=0.8)
    centred_text(c, "KORVANE", int(cx), y1 - 24, LEGEND, spacing=2, shadow=0.7)


# ---------------------------------------------------------------- canvas background

def canvas_background():
    """373 x 294: dark display glass, a little lighter in the middle, with faint rows."""
    c = Canvas(CANVAS_W, CANVAS_H)
    for y in range(CANVAS_H):
        for x in range(CANVAS_W):
            dx = (x + 0.5 - CANVAS_W / 2.0) / (CANVAS_W / 2.0)
            dy = (y + 0.5 - CANVAS_H / 2.0) / (CANVAS_H / 2.0)
            v = 1.0 - 0.45 * min(1.0, (dx * dx + dy * dy) * 0.7)
            if y % 2:
                v *= 0.88
            c.px[y][x] = clamp((11 * v, 16 * v, 13 * v))
    return c


def corner(index):
    """The colour and alpha bitmaps (23 x 23) of one canvas corner: 0 top-left, 1 top
    right, 2 bottom right, 3 bottom left."""
    ox, oy = ((0, 0), (350, 0), (350, 271), (0, 271))[index]
    colour = Canvas(23, 23)
    alpha = Canvas(23, 23)
    for y in range(23):
        for x in range(23):
            col, t = canvas_rim(ox + x, oy + y)
            colour.px[y][x] = col
            alpha.px[y][x] = (t, t, t)
    return colour, alpha


# ---------------------------------------------------------------- equaliser decorations

NODE_GREEN = (80, 255, 110)


def alpha_of(cover):
    """An alpha bitmap's value for a coverage from 0 (none) to 1 (full)."""
    t = int(round(255 * (1.0 - max(0.0, min(1.0, cover)))))
    return (t, t, t)


def eq_node():
    """9 x 18: a fader cap, lit green across its middle."""
    colour, alpha = Canvas(9, 18), Canvas(9, 18)
    for y in range(18):
        for x in range(9):
            d = rounded_inside(x, y, 0, 0, 9, 18, 4.5)
            alpha.px[y][x] = alpha_of(d + 0.5)
            t = y / 17.0
            body = mix((210, 226, 214), (96, 112, 100), t)
            body = scale(body, 1.08 - 0.05 * x)
            if y in (8, 9):
                body = NODE_GREEN if 1 <= x <= 7 else scale(NODE_GREEN, 0.6)
            elif y in (7, 10):
                body = mix(body, NODE_GREEN, 0.35)
            if d < 1.0:
                body = scale(body, 0.7)
            colour.px[y][x] = clamp(body)
    return colour, alpha


def eq_highlight():
    """18 x 18: a bright ring with a soft glow and a lit centre, graded alpha."""
    colour, alpha = Canvas(18, 18), Canvas(18, 18)
    for y in range(18):
        for x in range(18):
            d = math.hypot(x + 0.5 - 9, y + 0.5 - 9)
            ring = max(0.0, 1.0 - abs(d - 6.5) / 1.3)
            glow = max(0.0, 1.0 - abs(d - 6.5) / 3.0) * 0.55
            centre = max(0.0, min(1.0, 3.0 - d))
            cover = max(ring, glow, centre, 0.18 if d < 6 else 0.0)
            if d > 8.9:
                cover = 0.0
            col = mix(NODE_GREEN, (220, 255, 225), max(ring, centre) * 0.7)
            colour.px[y][x] = clamp(col)
            alpha.px[y][x] = alpha_of(cover)
    return colour, alpha


def eq_handle(left):
    """8 x 18: a width handle, a bar with an arrow pointing away from the node."""
    colour, alpha = Canvas(8, 18), Canvas(8, 18)
    for y in range(18):
        for x in range(8):
            xx = x if left else 7 - x           # drawn as the left handle, mirrored
            bar = rounded_inside(xx, y, 5, 1, 7, 17, 1.0) + 0.5
            arrow = 0.0
            if 5 <= y <= 12:
                half = (xx + 0.5) * 0.75       # the arrow widens from its tip at x 0
                arrow = max(0.0, min(1.0, half - abs(y + 0.5 - 9) + 0.5)) if xx < 5 else 0.0
            cover = max(0.0, min(1.0, max(bar, arrow)))
            col = NODE_GREEN if bar >= arrow else mix(NODE_GREEN, (200, 255, 210), 0.4)
            colour.px[y][x] = clamp(col)
            alpha.px[y][x] = alpha_of(cover)
    return colour, alpha


# ---------------------------------------------------------------- welcome picture

def welcome_picture():
    """212 x 205: a glowing valve over rings of sound, in amber. The picture is its own
    alpha bitmap: each pixel's blue byte is its transparency, so the art keeps blue for
    that alone and the empty parts have blue 255 (invisible)."""
    w, h = 212, 205
    c = Canvas(w, h)
    cx = 106.0
    for y in range(h):
        for x in range(w):
            px, py = x + 0.5, y + 0.5
            r = math.hypot(px - cx, py - 100)
            cover = 0.35 * max(0.0, 1 - r / 104.0) ** 2          # the halo
            for ring in (60.0, 78.0, 96.0):                       # rings of sound
                if py < 150:
                    cover = max(cover, 0.6 * max(0.0, 1 - abs(r - ring) / 1.8) * (1 - ring / 160))
            # the glass: a tube of half-width 30 with a round top, from y 28 to 150
            if py < 58:
                dg = math.hypot(px - cx, py - 58) - 30
            else:
                dg = abs(px - cx) - 30 if py < 150 else 99
            cover = max(cover, max(0.0, 1 - abs(dg) / 1.5))
            if dg < 0 and py < 150:
                cover = max(cover, 0.22)
            # plates and filament
            if 70 <= py <= 132 and abs(abs(px - cx) - 15) < 1.6:
                cover = max(cover, 0.85)
            fil = abs(px - cx - 4 * math.sin((py - 70) / 6.0))
            if 72 <= py <= 130:
                cover = max(cover, max(0.0, 1 - fil / 1.5), 0.5 * max(0.0, 1 - fil / 7))
            # base and pins
            if 150 <= py <= 170 and abs(px - cx) <= 36:
                cover = max(cover, 0.75 if abs(px - cx) <= 34 and 151 <= py <= 169 else 0.9)
            if 170 < py <= 194 and any(abs(px - (cx + k)) < 1.5 for k in (-24, -8, 8, 24)):
                cover = max(cover, 0.8)
            cover = min(1.0, cover)
            warm = min(1.0, cover * 1.3)
            red = 255
            green = int(110 + 110 * warm)
            # the screen draws the picture at transparency 100, which the blue byte adds
            # to: 155 and above are invisible, 0 is as opaque as the screen allows
            blue = 255 if cover <= 0 else int(round(155 * (1 - cover)))
            c.px[y][x] = (red, green, blue)
    return c


# ---------------------------------------------------------------- credits pictures

CREDITS_W, CREDITS_H = 349, 271
SNAKE_RED = (255, 0, 0)


def credits_frame():
    c = Canvas(CREDITS_W, CREDITS_H)
    for x, y, d in rim_pixels((3, 3, CREDITS_W - 3, CREDITS_H - 3), 8, 1.0):
        if 0 <= d < 1.0:
            c.px[y][x] = (70, 70, 74)
    return c


def snake_path(c, points, head):
    """A snake 5 pixels wide along the points, with a head and an eye at the end."""
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        for k in range(steps + 1):
            t = k / steps
            c.disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, 2.5, SNAKE_RED, soft=0.7)
    if head:
        hx, hy = points[-1]
        c.disc(hx, hy, 4.2, SNAKE_RED)
        c.disc(hx + 1.5, hy - 1.5, 1.1, (255, 255, 255))


def credits_title():
    """The title picture: the game's name, a snake after a letter, and how to play."""
    c = credits_frame()
    centred_text(c, "CREDIT SNAKE", CREDITS_W // 2, 22, AMBER, scale=3, shadow=0.0)
    pts = [(60 + i * 2, 92 + 12 * math.sin(i * 0.09)) for i in range(100)]
    snake_path(c, pts, head=True)
    draw_text(c, "K", 276, 80, (255, 255, 255), scale=2)
    white, grey = (235, 235, 235), (150, 150, 150)
    centred_text(c, "ARROW KEYS STEER", CREDITS_W // 2, 134, white, scale=2)
    centred_text(c, "ENTER STARTS", CREDITS_W // 2, 160, white, scale=2)
    centred_text(c, "ESC QUITS AT ANY TIME", CREDITS_W // 2, 186, white, scale=2)
    centred_text(c, "EAT THE LETTERS TO SPELL THE NAMES", CREDITS_W // 2, 226, grey)
    centred_text(c, "OF THE PEOPLE WHO MADE MIREL", CREDITS_W // 2, 238, grey)
    return c


def credits_game_over():
    """The game-over picture: the snake has run into itself."""
    c = credits_frame()
    centred_text(c, "GAME OVER", CREDITS_W // 2, 50, SNAKE_RED, scale=4)
    white = (235, 235, 235)
    centred_text(c, "ENTER RESTARTS", CREDITS_W // 2, 130, white, scale=2)
    centred_text(c, "ESC QUITS", CREDITS_W // 2, 156, white, scale=2)
    coil = [(174 + (28 - i * 0.22) * math.cos(i * 0.11), 222 + (28 - i * 0.22) * math.sin(i * 0.11) * 0.55)
            for i in range(110)]
    snake_path(c, coil, head=True)
    return c


def credits_win():
    """The winning picture: every name eaten."""
    c = credits_frame()
    seed = 12345
    for _ in range(90):                         # a fixed field of sparks
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        x = 10 + seed % (CREDITS_W - 20)
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        y = 10 + seed % (CREDITS_H - 20)
        colour = (AMBER, GREEN, (255, 255, 255))[seed % 3]
        c.glow(x, y, 3.5, colour, 0.9)
    centred_text(c, "YOU WIN!", CREDITS_W // 2, 48, GREEN, scale=4, shadow=0.8)
    white = (235, 235, 235)
    centred_text(c, "YOU HAVE EATEN EVERY NAME", CREDITS_W // 2, 130, white, scale=2, shadow=0.8)
    centred_text(c, "THANK YOU FOR PLAYING", CREDITS_W // 2, 156, white, scale=2, shadow=0.8)
    centred_text(c, "ESC QUITS", CREDITS_W // 2, 230, (150, 150, 150), shadow=0.8)
    return c


# ---------------------------------------------------------------- icon

def icon_image(size):
    """The editor's icon at one size: a dark rounded tile with the emblem's ring and wave.
    Rows of (r, g, b, a), top to bottom."""
    c = Canvas(size, size)
    k = size / 32.0
    r_tile = 6 * k
    for y in range(size):
        for x in range(size):
            t = y / (size - 1.0)
            c.px[y][x] = clamp(mix((70, 72, 78), (30, 31, 34), t))
    cx = cy = size / 2.0
    for y in range(size):
        for x in range(size):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            ring = max(0.0, 1.0 - abs(d - 10.5 * k) / max(0.75, 1.4 * k))
            if ring > 0:
                c.blend(x, y, AMBER, ring)
    # the wave as a line of even width: each pixel covered by its distance to the curve
    periods = 2 if size >= 32 else 1
    curve = []
    for i in range(241):
        t = i / 240.0
        curve.append((cx - 7.5 * k + 15 * k * t,
                      cy - 5.5 * k * math.sin(math.pi * t) * math.sin(t * 2 * math.pi * periods)))
    half = 0.9 if size >= 32 else 0.6
    for y in range(size):
        for x in range(size):
            d = min(math.hypot(x + 0.5 - px, y + 0.5 - py) for (px, py) in curve)
            cover = max(0.0, min(1.0, half + 0.5 - d))
            if cover > 0:
                c.blend(x, y, GREEN, cover)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            d = rounded_inside(x, y, 0, 0, size, size, r_tile)
            a = int(round(255 * max(0.0, min(1.0, d + 0.5))))
            rim = 1.0 if d < 1.0 else 0.0
            r, g, b = c.px[y][x]
            if rim:
                r, g, b = clamp(mix((r, g, b), (12, 12, 14), 0.6))
            row.append((r, g, b, a))
        rows.append(row)
    return rows


def icon_file(sizes=(32, 16)):
    """An .ico file with one 32-bit image (colour, alpha and AND mask) per size."""
    header = struct.pack("<HHH", 0, 1, len(sizes))
    entries, blobs = b"", b""
    offset = 6 + 16 * len(sizes)
    for size in sizes:
        rows = icon_image(size)
        info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
        xor = bytearray()
        for y in range(size - 1, -1, -1):
            for (r, g, b, a) in rows[y]:
                xor += bytes((b, g, r, a))
        stride = (size + 31) // 32 * 4
        andm = bytearray()
        for y in range(size - 1, -1, -1):
            line = bytearray(stride)
            for x in range(size):
                if rows[y][x][3] < 128:
                    line[x // 8] |= 0x80 >> (x % 8)
            andm += line
        blob = info + bytes(xor) + bytes(andm)
        entries += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(blob), offset)
        blobs += blob
        offset += len(blob)
    return header + entries + blobs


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
        ("editor.ico", icon_file),
        ("dialog_background.bmp", lambda: dialog_background().bmp()),
        ("canvas_background.bmp", lambda: canvas_background().bmp()),
        ("welcome.bmp", lambda: welcome_picture().bmp()),
        ("credits_title.bmp", lambda: credits_title().bmp()),
        ("credits_game_over.bmp", lambda: credits_game_over().bmp()),
        ("credits_win.bmp", lambda: credits_win().bmp()),
    ] + [item for i, name in enumerate(CORNER_NAMES) for item in (
        ("corner_%s.bmp" % name, lambda i=i: corner(i)[0].bmp()),
        ("corner_%s_alpha.bmp" % name, lambda i=i: corner(i)[1].bmp()),
    )] + [
        ("eq_node.bmp", lambda: eq_node()[0].bmp()),
        ("eq_node_alpha.bmp", lambda: eq_node()[1].bmp()),
        ("eq_highlight.bmp", lambda: eq_highlight()[0].bmp()),
        ("eq_highlight_alpha.bmp", lambda: eq_highlight()[1].bmp8()),
        ("eq_handle_left.bmp", lambda: eq_handle(True)[0].bmp()),
        ("eq_handle_left_alpha.bmp", lambda: eq_handle(True)[1].bmp()),
        ("eq_handle_right.bmp", lambda: eq_handle(False)[0].bmp()),
        ("eq_handle_right_alpha.bmp", lambda: eq_handle(False)[1].bmp()),
    ]


CORNER_NAMES = ("top_left", "top_right", "bottom_right", "bottom_left")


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
