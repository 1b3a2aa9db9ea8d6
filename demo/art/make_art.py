#!/usr/bin/env python3
"""Draws the demo's room art: a sunny meadow (1280 x 440) with its z-plane mask and an evening
palette, the pond west of it (640 x 440) with the daisy on its bank, the cosy burrow (640 x 440)
with its objects' pictures, and the map pinned on the burrow's wall (a wiz image in the burrow's palette, its torn-off corners transparent). Deterministic (a fixed random seed, no outside input); writes 8-bit indexed
PNGs with the standard library only. The build uses the checked-in PNGs; this is how they were
made:  python3 demo/art/make_art.py demo/art

Each picture has its own 256-colour palette built from colour ramps (one per material). A pixel
is painted with a material and a brightness from 0 to 1; an ordered 4 x 4 dither picks between
the two nearest shades of the ramp, so gradients stay smooth. Entry 0 is black (the fade colour),
entry 1 the dark outline, entries 2 to 4 the verbs' and the sheep's text colours, entry 15 the
light colour of printed lines, and no entry from 16 on has all three components at 252 or more, since the engine keeps its
previous colour for such entries when it loads a room palette.
"""

import math
import os
import random
import struct
import sys
import zlib

BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def write_png(path, width, height, pixels, palette, transparent=None):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    rows = bytearray()
    for y in range(height):
        rows.append(0)
        rows.extend(pixels[y * width:(y + 1) * width])
    plte = bytearray()
    for r, g, b in palette:
        plte.extend((r, g, b))
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
    data += chunk(b"PLTE", bytes(plte))
    if transparent is not None:
        data += chunk(b"tRNS", bytes([255] * transparent + [0]))
    data += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    data += chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(data)


def lerp(a, b, t):
    return a + (b - a) * t


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


class Canvas:
    """A picture with a palette made of named ramps."""

    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = bytearray(width * height)
        self.palette = [(0, 0, 0)]
        self.ramps = {}

    def colour(self, rgb):
        self.palette.append(tuple(min(251, int(c)) if len(self.palette) >= 16 else int(c) for c in rgb))
        return len(self.palette) - 1

    def ramp(self, name, stops, count):
        """count shades through the RGB stops (evenly spaced)."""
        base = len(self.palette)
        for i in range(count):
            t = i / (count - 1) * (len(stops) - 1)
            k = min(int(t), len(stops) - 2)
            f = t - k
            self.colour(tuple(lerp(stops[k][c], stops[k + 1][c], f) for c in range(3)))
        self.ramps[name] = (base, count)

    def finish_palette(self):
        while len(self.palette) < 256:
            self.colour((0, 0, 0))
        assert len(self.palette) == 256, len(self.palette)

    def shade(self, name, x, y, brightness):
        base, count = self.ramps[name]
        level = clamp(brightness) * (count - 1)
        low = int(level)
        if level - low > (BAYER[y & 3][x & 3] + 0.5) / 16 and low < count - 1:
            low += 1
        return base + low

    def put(self, x, y, name, brightness):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y * self.width + x] = self.shade(name, x, y, brightness)

    def index(self, x, y, value):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y * self.width + x] = value


def disc(cx, cy, rx, ry):
    """The pixels of an ellipse, with the normalised offset (dx, dy) of each from the centre."""
    for y in range(int(cy - ry), int(cy + ry) + 1):
        for x in range(int(cx - rx), int(cx + rx) + 1):
            dx = (x - cx) / rx
            dy = (y - cy) / ry
            if dx * dx + dy * dy <= 1.0:
                yield x, y, dx, dy


# ---------------------------------------------------------------------------------------------
# The meadow: a wide sunny day, the camera pans from the left to the burrow door at the right.

MEADOW_W, MEADOW_H = 1280, 480
SUN = (1010, 86)


def interface_colours(c):
    """Entries 2 to 14, the same in every room: 2 the verbs' text, 3 the verb under the pointer and
    the verb chosen, 4 the sheep's spoken lines; the rest black."""
    c.colour((150, 162, 186))  # 2: a verb
    c.colour((255, 214, 72))  # 3: a verb highlighted
    c.colour((246, 176, 206))  # 4: the sheep's lines
    for _ in range(10):
        c.colour((0, 0, 0))


def meadow_palette(c, dusk=False, extra=()):
    """The day palette, or with dusk the evening one: the same ramps at the same indexes, so
    a script can switch the meadow to evening by choosing the room's palette 1."""

    def tone(stops):
        if not dusk:
            return stops
        return [(r * 0.78 + 14, g * 0.58 + 4, b * 0.62 + 18) for r, g, b in stops]

    c.colour((20, 16, 12))  # 1: outline
    interface_colours(c)
    c.colour((255, 246, 214))  # 15: text
    if dusk:
        c.ramp("sky", [(34, 24, 84), (96, 58, 128), (214, 110, 96), (246, 184, 110)], 40)
        c.ramp("sun", [(214, 60, 30), (246, 120, 50), (251, 196, 120)], 10)
        c.ramp("cloud", [(90, 60, 110), (190, 110, 130), (246, 180, 150)], 16)
    else:
        c.ramp("sky", [(38, 92, 186), (86, 150, 226), (168, 210, 246), (226, 240, 250)], 40)
        c.ramp("sun", [(250, 190, 60), (251, 230, 120), (251, 250, 210)], 10)
        c.ramp("cloud", [(150, 170, 200), (205, 218, 236), (251, 251, 248)], 16)
    c.ramp("far", tone([(70, 116, 140), (120, 164, 170), (170, 200, 196)]), 14)
    c.ramp("hill", tone([(34, 86, 40), (82, 150, 60), (160, 206, 92)]), 24)
    c.ramp("grass", tone([(26, 70, 28), (64, 132, 44), (124, 186, 62), (196, 226, 110)]), 28)
    c.ramp("path", tone([(110, 76, 44), (176, 136, 84), (226, 196, 140)]), 16)
    c.ramp("bark", tone([(46, 28, 18), (100, 66, 40), (150, 110, 70)]), 12)
    c.ramp("leaf", tone([(16, 52, 26), (40, 106, 40), (96, 164, 56), (180, 220, 96)]), 28)
    c.ramp("red", tone([(120, 20, 30), (226, 60, 60), (251, 150, 140)]), 6)
    c.ramp("yellow", [(170, 120, 10), (250, 210, 40), (251, 246, 170)], 6)  # lit windows glow at dusk too
    c.ramp("white", tone([(170, 170, 190), (240, 240, 244)]), 4)
    c.ramp("violet", tone([(70, 40, 120), (150, 100, 210), (210, 180, 250)]), 6)
    c.ramp("door", tone([(20, 60, 40), (40, 120, 80), (90, 170, 120)]), 8)
    c.ramp("brass", [(120, 90, 20), (230, 190, 70)], 4)
    c.ramp("stone", tone([(80, 80, 84), (150, 146, 140), (210, 206, 196)]), 10)
    for name, stops, count in extra:
        c.ramp(name, stops, count)
    c.finish_palette()


def make_meadow_dusk():
    """The evening palette as a 16 x 16 swatch (one pixel per entry) for the room's palette 1."""
    c = Canvas(16, 16)
    meadow_palette(c, dusk=True)
    c.pixels = bytearray(range(256))
    return c


def far_hills(x):
    return 300 - 34 * math.sin(x / 170.0 + 0.6) - 18 * math.sin(x / 61.0 + 2.0) - 8 * math.sin(x / 23.0)


def near_hills(x):
    return 350 - 40 * math.sin(x / 240.0 + 2.2) - 14 * math.sin(x / 90.0 + 0.4) + 12 * math.sin(x / 37.0 + 1.0)


def path_centre(x):
    return 428 + 26 * math.sin(x / 150.0) + 10 * math.sin(x / 53.0 + 1.3)


def path_half_width(x):
    return 17 + 5 * math.sin(x / 97.0 + 0.7)


def draw_sky(c):
    sx, sy = SUN
    for y in range(420):
        for x in range(c.width):
            t = min(1.0, y / 330.0)
            d = math.hypot(x - sx, y - sy)
            glow = max(0.0, 1.0 - d / 260.0) ** 2 * 0.45
            c.put(x, y, "sky", t * 0.95 + glow)
    for x, y, dx, dy in disc(sx, sy, 30, 30):
        r = math.hypot(dx, dy)
        c.put(x, y, "sun", 1.0 - r * 0.8 + (0.15 - dx * 0.1 - dy * 0.1))


def draw_cloud(c, cx, cy, size, rng):
    puffs = []
    for i in range(7):
        px = cx + (i - 3) * size * 0.42 + rng.uniform(-6, 6)
        py = cy - math.cos((i - 3) / 3.2) * size * 0.32 + rng.uniform(-4, 4)
        puffs.append((px, py, size * rng.uniform(0.38, 0.55)))
    for px, py, r in puffs:
        for x, y, dx, dy in disc(px, py, r, r * 0.8):
            if y > cy + size * 0.22:
                continue
            light = 0.75 - dy * 0.35 + dx * 0.12
            c.put(x, y, "cloud", light)


def draw_ridge(c, profile, name, top_light, bottom_light, slope_gain, upto):
    for x in range(c.width):
        top = int(profile(x))
        slope = profile(x + 1) - profile(x - 1)
        for y in range(max(0, top), upto):
            depth = (y - top) / max(1, upto - top)
            light = lerp(top_light, bottom_light, depth) - slope * slope_gain
            c.put(x, y, name, light)


def draw_grass_field(c, rng):
    for x in range(c.width):
        top = int(near_hills(x))
        for y in range(top + 40, c.height):
            t = (y - top - 40) / max(1, c.height - top - 40)
            wave = 0.06 * math.sin(x / 13.0 + y / 7.0) + 0.05 * math.sin(x / 41.0 - y / 19.0)
            c.put(x, y, "grass", 0.55 + t * 0.1 + wave)
    for _ in range(2600):
        x = rng.randrange(c.width)
        y = rng.randrange(int(near_hills(x)) + 44, c.height)
        height = 3 + (y - 360) // 25
        light = rng.uniform(0.55, 0.95)
        lean = rng.choice((-1, 0, 1))
        for k in range(max(2, height)):
            c.put(x + (lean if k > height // 2 else 0), y - k, "grass", light - k * 0.04)


def draw_path(c, rng):
    for x in range(c.width):
        centre = path_centre(x)
        half = path_half_width(x)
        for y in range(int(centre - half) - 1, int(centre + half) + 2):
            d = (y - centre) / half
            if abs(d) > 1.0:
                continue
            edge = abs(d) > 0.82
            light = 0.62 - d * 0.18 + 0.05 * math.sin(x / 5.0 + y / 3.0)
            c.put(x, y, "path", light - (0.25 if edge else 0.0))
    for _ in range(420):
        x = rng.randrange(c.width)
        centre = path_centre(x)
        y = int(centre + rng.uniform(-0.7, 0.7) * path_half_width(x))
        r = rng.choice((1, 1, 2))
        for px, py, dx, dy in disc(x, y, r + 0.5, r * 0.7 + 0.4):
            c.put(px, py, "stone", 0.7 - dy * 0.3 + dx * 0.2)


def draw_flowers(c, rng):
    kinds = ("red", "yellow", "white", "violet")
    for _ in range(700):
        x = rng.randrange(c.width)
        y = rng.randrange(int(near_hills(x)) + 50, c.height - 2)
        if abs(y - path_centre(x)) < path_half_width(x) + 3:
            continue
        kind = rng.choice(kinds)
        c.put(x, y + 1, "grass", 0.3)
        c.put(x, y + 2, "grass", 0.3)
        for px, py in ((x, y), (x - 1, y), (x + 1, y), (x, y - 1)):
            c.put(px, py, kind, 0.55 if (px, py) != (x, y - 1) else 0.9)
        c.put(x, y, "yellow", 0.9 if kind != "yellow" else 0.3)


def draw_tree(c, x0, base, scale, rng, mask=None):
    """A round-crowned tree; with a mask, its pixels are marked in front of actors."""
    trunk_w = int(9 * scale)
    trunk_h = int(70 * scale)

    def mark(x, y):
        if mask is not None and 0 <= x < c.width and 0 <= y < c.height:
            mask[y * c.width + x] = 1

    for y in range(base - trunk_h, base):
        spread = 0 if y < base - 10 * scale else int((y - (base - 10 * scale)) * 0.8)
        for x in range(x0 - trunk_w // 2 - spread, x0 + trunk_w // 2 + spread + 1):
            dx = (x - x0) / (trunk_w / 2 + spread + 0.5)
            c.put(x, y, "bark", 0.55 + dx * 0.4 + 0.08 * math.sin(y / 4.0 + x))
            mark(x, y)
    crown_y = base - trunk_h - 30 * scale
    blobs = [(0, 0, 1.0)]
    for i in range(9):
        angle = i / 9 * math.tau + rng.uniform(-0.3, 0.3)
        blobs.append((math.cos(angle) * 30 * scale, math.sin(angle) * 22 * scale, rng.uniform(0.5, 0.7)))
    for bx, by, br in sorted(blobs, key=lambda b: b[1]):
        r = 34 * scale * br
        for x, y, dx, dy in disc(x0 + bx, crown_y + by, r, r * 0.9):
            gx = (x - x0) / (60 * scale)
            gy = (y - crown_y) / (55 * scale)
            light = 0.55 + gx * 0.35 - gy * 0.35 - (dx * dx + dy * dy) * 0.15
            light += 0.06 * math.sin(x * 1.7 + y * 0.9)
            c.put(x, y, "leaf", light)
            mark(x, y)
    # Shadow on the grass, leaning away from the sun (which stands at the right).
    for x, y, dx, dy in disc(x0 - 18 * scale, base + 2, 40 * scale, 5 * scale):
        base, count = c.ramps["grass"]
        if 0 <= x < c.width and 0 <= y < c.height and base <= c.pixels[y * c.width + x] < base + count:
            c.put(x, y, "grass", 0.18 + abs(dx) * 0.2)


def draw_burrow_door(c):
    """A grassy mound at the right end with a round green door: the way into the burrow."""
    cx, cy = 1168, 410
    for x, y, dx, dy in disc(cx, cy, 120, 90):
        if y > cy + 30:
            continue
        light = 0.6 - dy * 0.25 + dx * 0.2 + 0.05 * math.sin(x / 6.0 + y / 4.0)
        c.put(x, y, "hill", light)
    # stone frame and door
    for x, y, dx, dy in disc(cx, cy - 8, 38, 42):
        if y > cy + 26:
            continue
        c.put(x, y, "stone", 0.55 - dy * 0.2 + dx * 0.2 + 0.1 * math.sin(x * 0.9 + y * 1.3))
    for x, y, dx, dy in disc(cx, cy - 6, 30, 34):
        if y > cy + 26:
            continue
        plank = ((x - cx + 30) // 8) % 2
        c.put(x, y, "door", 0.55 + dx * 0.25 - dy * 0.15 - plank * 0.12)
    for x, y, dx, dy in disc(cx + 2, cy - 4, 4, 4):
        c.put(x, y, "brass", 0.8 - dy * 0.5)
    # a little round window beside the door
    for x, y, dx, dy in disc(cx + 70, cy - 30, 14, 14):
        c.put(x, y, "stone", 0.6 - dy * 0.3)
    for x, y, dx, dy in disc(cx + 70, cy - 30, 10, 10):
        c.put(x, y, "yellow", 0.75 - dy * 0.3)
    for k in range(-10, 11):
        c.put(cx + 70 + k, cy - 30, "bark", 0.3)
        c.put(cx + 70, cy - 30 + k, "bark", 0.3)


def make_meadow():
    rng = random.Random(1998)
    c = Canvas(MEADOW_W, MEADOW_H)
    meadow_palette(c)
    mask = bytearray(c.width * c.height)
    draw_sky(c)
    for cx, cy, size in ((120, 70, 70), (420, 110, 54), (700, 58, 82), (930, 150, 40), (1200, 96, 64)):
        draw_cloud(c, cx, cy, size, rng)
    draw_ridge(c, far_hills, "far", 0.85, 0.35, 0.05, 380)
    draw_ridge(c, near_hills, "hill", 0.8, 0.3, 0.06, c.height)
    draw_grass_field(c, rng)
    for x0, base, scale in ((90, 356, 0.55), (540, 352, 0.5), (860, 360, 0.6), (1040, 354, 0.45)):
        draw_tree(c, x0, base, scale, rng)
    draw_path(c, rng)
    draw_burrow_door(c)
    draw_flowers(c, rng)
    draw_tree(c, 330, 476, 1.25, rng, mask)
    draw_tree(c, 760, 480, 1.05, rng, mask)
    return c, mask


# ---------------------------------------------------------------------------------------------
# The pond: west of the meadow, one screen wide, with reeds on its far side and a daisy on the
# bank. Its palette is the meadow's by day with a ramp for the water.

POND = (320, 372, 172, 36)  # centre and radii of the water
DAISY_BOX = (512, 384, 16, 24)


def pond_hills(x):
    return 326 - 22 * math.sin(x / 120.0 + 1.1) - 9 * math.sin(x / 41.0)


def draw_water(c):
    cx, cy, rx, ry = POND
    for x, y, dx, dy in disc(cx, cy, rx + 7, ry + 6):
        c.put(x, y, "path", 0.35 + dy * 0.2)
    for x, y, dx, dy in disc(cx, cy, rx, ry):
        ripple = 0.08 * math.sin(x / 6.0 + 3 * math.sin(y / 3.0))
        reflection = 0.25 if abs(x - 420) < 22 and dy < 0.2 else 0.0
        c.put(x, y, "water", 0.62 - dy * 0.3 + ripple + reflection)


def draw_reeds(c, rng):
    for _ in range(34):
        x = rng.randrange(96, 146)
        bottom = rng.randrange(372, 398)
        height = rng.randrange(44, 80)
        lean = rng.uniform(-0.15, 0.15)
        for k in range(height):
            c.put(int(x + lean * k), bottom - k, "leaf", 0.3 + k / height * 0.4)
        if rng.random() < 0.6:
            tx = int(x + lean * height)
            for k in range(9):
                c.put(tx, bottom - height - k, "bark", 0.35)
                c.put(tx + 1, bottom - height - k, "bark", 0.55)


def draw_daisy(c):
    x0, y0, _, _ = DAISY_BOX
    cx, cy = x0 + 8, y0 + 8
    for y in range(cy + 3, y0 + 23):
        c.put(cx, y, "leaf", 0.45)
    for angle in range(8):
        a = angle / 8 * math.tau
        for r in range(2, 7):
            c.put(int(round(cx + math.cos(a) * r)), int(round(cy + math.sin(a) * r * 0.8)), "white", 0.9)
    for x, y, dx, dy in disc(cx, cy, 2.2, 2.2):
        c.put(x, y, "yellow", 0.8)


def make_pond():
    rng = random.Random(2026)
    c = Canvas(640, MEADOW_H)
    meadow_palette(c, extra=[("water", [(20, 60, 120), (60, 130, 190), (190, 226, 246)], 8)])
    draw_sky(c)
    for cx, cy, size in ((150, 80, 60), (470, 60, 74)):
        draw_cloud(c, cx, cy, size, rng)
    draw_ridge(c, far_hills, "far", 0.85, 0.35, 0.05, 360)
    draw_ridge(c, pond_hills, "hill", 0.8, 0.3, 0.06, c.height)
    for x in range(c.width):
        top = int(pond_hills(x))
        for y in range(top + 30, c.height):
            wave = 0.06 * math.sin(x / 13.0 + y / 7.0)
            c.put(x, y, "grass", 0.55 + (y - top) / 600.0 + wave)
    draw_tree(c, 590, 352, 0.7, rng)
    draw_water(c)
    draw_reeds(c, rng)
    room = bytes(c.pixels)
    draw_daisy(c)
    daisy = cut(c, DAISY_BOX)
    c.pixels[:] = room
    return c, daisy


# ---------------------------------------------------------------------------------------------
# The burrow: a round earthen room lit by a fire and a round window.

FIRE = (140, 350)
WINDOW = (430, 170)


def burrow_palette(c):
    c.colour((18, 12, 8))  # 1: outline
    interface_colours(c)
    c.colour((255, 246, 214))  # 15: text
    c.ramp("earth", [(30, 18, 12), (92, 58, 34), (168, 116, 66), (224, 176, 112)], 32)
    c.ramp("floor", [(40, 24, 14), (112, 72, 40), (196, 140, 84)], 20)
    c.ramp("beam", [(28, 16, 10), (80, 50, 28), (140, 96, 56)], 14)
    c.ramp("sky", [(90, 150, 220), (170, 214, 246), (226, 240, 250)], 14)
    c.ramp("green", [(30, 80, 30), (90, 160, 60), (170, 214, 100)], 12)
    c.ramp("fire", [(120, 20, 8), (226, 90, 20), (250, 190, 50), (251, 246, 190)], 20)
    c.ramp("stone", [(44, 40, 40), (110, 104, 100), (186, 178, 166)], 16)
    c.ramp("rug", [(70, 14, 20), (170, 40, 44), (230, 120, 90)], 14)
    c.ramp("gold", [(90, 60, 10), (200, 150, 40), (251, 230, 150)], 10)
    c.ramp("jar1", [(20, 50, 90), (60, 120, 190), (170, 210, 250)], 8)
    c.ramp("jar2", [(70, 20, 60), (160, 60, 140), (240, 170, 220)], 8)
    c.ramp("jar3", [(40, 70, 20), (110, 160, 40), (210, 240, 130)], 8)
    c.ramp("cloth", [(60, 90, 60), (120, 170, 110), (200, 230, 180)], 10)
    c.ramp("wax", [(160, 150, 120), (240, 232, 200)], 4)
    c.finish_palette()


def light_at(x, y, flicker=0.0):
    """Warm firelight falling off with distance, a cool patch under the window, and ambience."""
    fx, fy = FIRE
    fire = 70000.0 / ((x - fx) ** 2 + (y - fy) ** 2 + 30000.0)
    wx, wy = WINDOW
    window = 0.35 * max(0.0, 1.0 - math.hypot((x - wx) / 1.4, y - wy - 120) / 260.0)
    return 0.12 + fire * 0.55 + window + flicker


def make_burrow():
    rng = random.Random(2001)
    c = Canvas(640, 480)
    burrow_palette(c)
    # earthen walls with a rounded vault
    for y in range(c.height):
        for x in range(c.width):
            texture = 0.05 * math.sin(x / 9.0 + math.sin(y / 13.0) * 2) + 0.04 * math.sin(y / 5.0 + x / 31.0)
            vault = ((x - 320) / 360.0) ** 2 + ((y - 330) / 330.0) ** 2
            light = light_at(x, y) + texture - max(0.0, vault - 0.8) * 0.9
            c.put(x, y, "earth", light)
    # a beam across the vault and two posts
    for x in range(c.width):
        top = int(46 + ((x - 320) / 320.0) ** 2 * 60)
        for y in range(top, top + 16):
            c.put(x, y, "beam", light_at(x, y) * 0.8 + (0.2 if y < top + 4 else 0.0))
    for px in (40, 590):
        for y in range(80, 372):
            for x in range(px, px + 14):
                c.put(x, y, "beam", light_at(x, y) * 0.8 + (x - px) / 40.0)
    # floor planks in perspective towards the back wall
    for y in range(372, c.height):
        depth = (y - 372) / 108.0
        for x in range(c.width):
            plank = (x - 320) / (1.0 + depth * 1.6)
            seam = abs((plank / 24.0) % 1.0 - 0.5) > 0.46
            grain = 0.04 * math.sin(plank / 3.0 + y * 0.7)
            c.put(x, y, "floor", light_at(x, y) * (0.55 if seam else 0.9) + grain + depth * 0.1)
    # round window with the meadow outside
    wx, wy = WINDOW
    for x, y, dx, dy in disc(wx, wy, 74, 74):
        c.put(x, y, "beam", 0.5 - dy * 0.3 + dx * 0.2)
    for x, y, dx, dy in disc(wx, wy, 62, 62):
        hill = wy + 18 - 12 * math.sin((x - wx) / 20.0)
        if y > hill:
            c.put(x, y, "green", 0.7 - (y - hill) / 80.0)
        else:
            c.put(x, y, "sky", 0.35 + (y - wy + 62) / 124.0)
    for k in range(-62, 63):
        for w in (-2, -1, 0, 1):
            c.put(wx + k, wy + w, "beam", 0.45)
            c.put(wx + w, wy + k, "beam", 0.45)
    # curtains
    for side in (-1, 1):
        for y in range(wy - 80, wy + 70):
            swing = int(10 * math.sin((y - wy) / 40.0))
            for k in range(28):
                x = wx + side * (64 + k - 14) + swing
                fold = 0.25 * math.sin(k / 2.5)
                c.put(x, y, "cloth", light_at(x, y) + fold)
    # fireplace: stone arch with a fire and glowing embers
    fx, fy = FIRE
    for x, y, dx, dy in disc(fx, fy - 10, 92, 110):
        if y > fy + 24:
            continue
        brick = ((x // 14) + (y // 9)) % 2
        c.put(x, y, "stone", 0.35 + light_at(x, y) * 0.5 - brick * 0.08 + 0.05 * math.sin(x * 1.1 + y))
    for x, y, dx, dy in disc(fx, fy + 4, 62, 78):
        if y > fy + 24:
            continue
        c.put(x, y, "stone", 0.05 + max(0.0, 1.0 - dy * dy - dx * dx) * 0.2)
    for x, y, dx, dy in disc(fx, fy + 8, 40, 52):
        if y > fy + 20:
            continue
        flame = 1.0 - (dx * dx) * 1.4 - (1.0 - (y - (fy - 44)) / 72.0) * 0.9
        flame += 0.18 * math.sin(y / 3.0 + math.sin(x / 4.0) * 2)
        if flame > 0.08:
            c.put(x, y, "fire", flame)
    for k in range(6):
        lx = fx - 34 + k * 12
        for x in range(lx, lx + 14):
            for y in range(fy + 14, fy + 22):
                c.put(x, y, "beam", 0.25 + (x - lx) / 40.0)
    # rug
    for x, y, dx, dy in disc(330, 424, 170, 34):
        border = dx * dx + dy * dy > 0.72
        stripe = int((dx * dx + dy * dy) * 6) % 2
        c.put(x, y, "rug" if not border else "gold", light_at(x, y) * 0.9 + stripe * 0.12)
    # table with a candle and a mug
    for x, y, dx, dy in disc(470, 330, 76, 14):
        c.put(x, y, "beam", 0.55 + light_at(x, y) * 0.4 - dy * 0.2)
    for lx in (418, 516):
        for y in range(340, 410):
            for x in range(lx, lx + 9):
                c.put(x, y, "beam", light_at(x, y) * 0.7 + (x - lx) / 30.0)
    for y in range(290, 322):
        for x in range(452, 462):
            c.put(x, y, "wax", 0.6 + (x - 452) / 20.0)
    for x, y, dx, dy in disc(457, 282, 4, 8):
        c.put(x, y, "fire", 0.9 - abs(dy) * 0.4)
    # shelf with jars
    for x in range(230, 360):
        for y in range(150, 158):
            c.put(x, y, "beam", 0.5 + light_at(x, y) * 0.3 - (y - 150) / 20.0)
    for i, kind in enumerate(("jar1", "jar2", "jar3", "jar2", "jar1", "jar3")):
        jx = 242 + i * 20
        h = rng.randrange(18, 30)
        for x, y, dx, dy in disc(jx, 150 - h / 2, 8, h / 2):
            c.put(x, y, kind, 0.45 + dx * 0.35 - dy * 0.2 + light_at(x, y) * 0.2)
        for x in range(jx - 5, jx + 6):
            for y in range(int(150 - h) - 3, int(150 - h)):
                c.put(x, y, "gold", 0.5 + (x - jx) / 14.0)
    return c


# The burrow's objects: the mug on the table, which the player can take, and the curtains, which
# the player can draw across the round window. Each picture is cut from the room at the object's
# box (x, y, width, height: multiples of 8); the room's own picture has no mug.
MUG_BOX = (480, 296, 24, 32)
CURTAINS_BOX = (336, 88, 192, 160)


def draw_mug(c):
    for y in range(300, 324):
        for x in range(486, 502):
            c.put(x, y, "jar1", 0.4 + (x - 486) / 24.0)


def draw_closed_curtains(c):
    wx, wy = WINDOW
    for y in range(wy - 80, wy + 74):
        for x in range(wx - 92, wx + 92):
            fold = 0.25 * math.sin((x - wx) / 2.5)
            c.put(x, y, "cloth", light_at(x, y) * 0.8 + fold)


def cut(c, box):
    x0, y0, width, height = box
    pixels = bytearray()
    for y in range(y0, y0 + height):
        pixels.extend(c.pixels[y * c.width + x0:y * c.width + x0 + width])
    return width, height, pixels


def burrow_objects(burrow):
    """The pictures of the burrow's objects, drawn on copies of the room."""
    room = bytes(burrow.pixels)
    draw_mug(burrow)
    mug = cut(burrow, MUG_BOX)
    burrow.pixels[:] = room
    draw_closed_curtains(burrow)
    curtains = cut(burrow, CURTAINS_BOX)
    burrow.pixels[:] = room
    return {"burrow-mug.png": mug, "burrow-curtains-closed.png": curtains}


def make_mask_palette():
    return [(0, 0, 0), (255, 255, 255)]


# The rooms show their top 440 lines: the game's room view begins at line 40 of the screen, below
# the inventory bar, and room pictures are exactly as high as the view.
VIEW_HEIGHT = 440


# The map on the burrow's wall: a sheet of parchment with the meadow, the path and the burrow's
# door drawn on it, in the burrow's own colours (never the fire's, whose entries flicker).

MAP_W, MAP_H = 150, 104
MAP_CLEAR = 0  # the torn-off corners: transparent


def make_map(burrow):
    rng = random.Random(77)
    c = Canvas(MAP_W, MAP_H)
    c.palette = list(burrow.palette)
    c.ramps = dict(burrow.ramps)
    for y in range(MAP_H):
        for x in range(MAP_W):
            stain = 0.06 * math.sin(x / 7.0 + y / 11.0) + 0.05 * math.sin(y / 4.0 - x / 17.0)
            edge = min(x, y, MAP_W - 1 - x, MAP_H - 1 - y)
            c.put(x, y, "earth", 0.86 + stain - (0.25 if edge < 3 else 0.0))
    # torn corners
    for cx, cy in ((0, 0), (MAP_W - 1, 0), (0, MAP_H - 1), (MAP_W - 1, MAP_H - 1)):
        size = rng.randrange(6, 11)
        for y in range(MAP_H):
            for x in range(MAP_W):
                if abs(x - cx) + abs(y - cy) < size:
                    c.index(x, y, MAP_CLEAR)
    # the meadow's hills and trees
    for x in range(10, MAP_W - 10):
        top = int(62 - 10 * math.sin(x / 19.0) - 4 * math.sin(x / 7.0))
        for y in range(top, MAP_H - 10):
            c.put(x, y, "green", 0.55 + (y - top) / 120.0)
        c.index(x, top, 1)
    for tx in (24, 52, 96):
        for x, y, dx, dy in disc(tx, 46, 8, 10):
            c.put(x, y, "green", 0.3 - dy * 0.3)
        for y in range(54, 64):
            c.index(tx, y, 1)
    # a dotted path from the left edge to the door, and the door at the right
    for x in range(12, 124):
        y = int(82 - 8 * math.sin(x / 16.0))
        if (x // 3) % 2 == 0:
            c.index(x, y, 1)
            c.index(x, y + 1, 1)
    for x, y, dx, dy in disc(128, 74, 10, 10):
        c.put(x, y, "beam", 0.5 + dx * 0.3)
    for x, y, dx, dy in disc(128, 74, 6, 6):
        c.put(x, y, "cloth", 0.2 + dy * 0.2)
    # a red cross marks the burrow, a sun in the corner
    for k in range(-5, 6):
        for w in (0, 1):
            c.put(128 + k, 56 + k + w, "rug", 0.6)
            c.put(128 + k, 56 - k + w, "rug", 0.6)
    for x, y, dx, dy in disc(130, 22, 9, 9):
        c.put(x, y, "gold", 0.9 - dy * 0.3)
    return c


def write_room_png(path, canvas, pixels=None, palette=None):
    pixels = canvas.pixels if pixels is None else pixels
    write_png(path, canvas.width, VIEW_HEIGHT, pixels[:canvas.width * VIEW_HEIGHT], palette or canvas.palette)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    meadow, mask = make_meadow()
    write_room_png(os.path.join(out, "meadow.png"), meadow)
    write_room_png(os.path.join(out, "meadow-front.png"), meadow, mask, make_mask_palette())
    dusk = make_meadow_dusk()
    write_png(os.path.join(out, "meadow-dusk.png"), dusk.width, dusk.height, dusk.pixels, dusk.palette)
    burrow = make_burrow()
    write_room_png(os.path.join(out, "burrow.png"), burrow)
    for name, (width, height, pixels) in burrow_objects(burrow).items():
        write_png(os.path.join(out, name), width, height, pixels, burrow.palette)
    pond, daisy = make_pond()
    write_room_png(os.path.join(out, "pond.png"), pond)
    write_png(os.path.join(out, "pond-daisy.png"), daisy[0], daisy[1], daisy[2], pond.palette)
    chart = make_map(burrow)
    write_png(os.path.join(out, "map.png"), chart.width, chart.height, chart.pixels, chart.palette, MAP_CLEAR)


if __name__ == "__main__":
    main()
