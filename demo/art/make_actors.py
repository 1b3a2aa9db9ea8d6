#!/usr/bin/env python3
"""Draws the demo's actors as frame sheets for the costume compiler: Tumbleroo, the player (a
small kangaroo: standing, hopping and talking, seen from the side, the front and the back), and a
sheep that grazes in the meadow. Cels are cut left to right, top to bottom; colour 0 is
transparent and every other value is an entry of the meadow's palette, whose colours the actors
take (at dusk they darken with the meadow). Deterministic; standard library only:
    python3 demo/art/make_actors.py demo/art demo/actors
"""

import math
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_art import write_png  # noqa: E402

CEL_W, CEL_H = 40, 62
SHEEP_W, SHEEP_H = 60, 42


def read_palette(path):
    with open(path, "rb") as f:
        data = f.read()
    at = 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"PLTE":
            body = data[at + 8:at + 8 + length]
            return [tuple(body[i:i + 3]) for i in range(0, length, 3)]
        at += 12 + length
    raise SystemExit(path + ": no palette")


class Inks:
    """The nearest meadow colours to the wanted ones (never entry 0, the transparent one)."""

    def __init__(self, palette):
        self.palette = palette

    def __call__(self, rgb):
        best = min(range(1, len(self.palette)),
                   key=lambda i: sum((a - b) ** 2 for a, b in zip(self.palette[i], rgb)))
        return best


class Cel:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[0] * w for _ in range(h)]

    def ellipse(self, cx, cy, rx, ry, ink):
        for y in range(self.h):
            for x in range(self.w):
                if ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1.0:
                    self.px[y][x] = ink

    def shade_ellipse(self, cx, cy, rx, ry, light, dark):
        """Filled, with its lower right darker: round bodies read as round."""
        for y in range(self.h):
            for x in range(self.w):
                dx, dy = (x + 0.5 - cx) / rx, (y + 0.5 - cy) / ry
                if dx * dx + dy * dy <= 1.0:
                    self.px[y][x] = dark if dx * 0.5 + dy > 0.55 else light

    def line(self, x0, y0, x1, y1, width, ink):
        steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        for i in range(steps + 1):
            t = i / steps
            self.ellipse(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2, width / 2, ink)

    def dot(self, x, y, ink):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = ink

    def outline(self, ink):
        """Every transparent pixel that touches a painted one becomes the outline colour."""
        edge = []
        for y in range(self.h):
            for x in range(self.w):
                if self.px[y][x]:
                    continue
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                    nx, ny = x + dx, y + dy
                    if 0 <= nx < self.w and 0 <= ny < self.h and self.px[ny][nx] not in (0, ink):
                        edge.append((x, y))
                        break
        for x, y in edge:
            self.px[y][x] = ink


def roo_side(k, hop, talk=False):
    """Side view facing right; hop 0 stands, 1 to 4 are the phases of a hop."""
    c = Cel(CEL_W, CEL_H)
    lift = [0, 3, 7, 5, 1][hop]
    stretch = [0, 2, 4, 1, -1][hop]
    base = CEL_H - 2 - lift
    c.line(14, base - 16, 2, CEL_H - 4 - lift // 2, 5, k["fur_dark"])          # tail
    foot_x = 20 - stretch
    c.line(17, base - 10, foot_x, base - 1, 6, k["fur_dark"])                   # haunch to heel
    c.line(foot_x, base - 1, foot_x + 9 + stretch // 2, base, 3, k["fur_dark"])  # long foot
    c.shade_ellipse(18, base - 19, 9, 13, k["fur"], k["fur_dark"])             # body
    c.ellipse(22, base - 18, 4, 8, k["belly"])
    c.line(24, base - 25, 28, base - 19 + stretch // 2, 2.5, k["fur"])          # arm
    c.shade_ellipse(25, base - 36, 7, 6, k["fur"], k["fur_dark"])              # head
    c.shade_ellipse(31, base - 34, 4, 3, k["fur"], k["fur_dark"])              # snout
    c.ellipse(20, base - 45, 2.5, 6, k["fur"])                                 # ear
    c.ellipse(20, base - 45, 1.2, 4, k["ear"])
    c.dot(27, base - 38, k["eye"])
    c.dot(27, base - 37, k["eye"])
    c.dot(34, base - 35, k["eye"])                                             # nose
    if talk:
        c.ellipse(31.5, base - 31, 2.2, 1.6, k["mouth"])
    c.outline(k["outline"])
    return c


def roo_front(k, hop, talk=False):
    c = Cel(CEL_W, CEL_H)
    lift = [0, 3, 7, 5, 1][hop]
    base = CEL_H - 2 - lift
    spread = [0, 1, 2, 1, 0][hop]
    for side in (-1, 1):
        c.line(20 + side * 6, base - 8, 20 + side * (7 + spread), base - 1, 5, k["fur_dark"])
        c.ellipse(20 + side * (7 + spread), base - 1, 3.5, 2, k["fur_dark"])
    c.shade_ellipse(20, base - 19, 10, 13, k["fur"], k["fur_dark"])
    c.ellipse(20, base - 17, 5.5, 9, k["belly"])
    for side in (-1, 1):
        c.line(20 + side * 6, base - 26, 20 + side * 8, base - 20, 2.5, k["fur"])
        c.ellipse(20 + side * 5, base - 47, 2.5, 6, k["fur"])
        c.ellipse(20 + side * 5, base - 47, 1.2, 4, k["ear"])
    c.shade_ellipse(20, base - 36, 7.5, 6.5, k["fur"], k["fur_dark"])
    c.ellipse(20, base - 32, 3.5, 2.5, k["belly"])
    for side in (-1, 1):
        c.dot(20 + side * 3, base - 38, k["eye"])
        c.dot(20 + side * 3, base - 37, k["eye"])
    c.dot(20, base - 33, k["eye"])
    c.dot(19, base - 33, k["eye"])
    if talk:
        c.ellipse(20, base - 30.5, 2, 1.5, k["mouth"])
    c.outline(k["outline"])
    return c


def roo_back(k, hop):
    c = Cel(CEL_W, CEL_H)
    lift = [0, 3, 7, 5, 1][hop]
    base = CEL_H - 2 - lift
    spread = [0, 1, 2, 1, 0][hop]
    for side in (-1, 1):
        c.line(20 + side * 6, base - 8, 20 + side * (7 + spread), base - 1, 5, k["fur_dark"])
    c.line(20, base - 12, 20, CEL_H - 3 - lift // 2, 5, k["fur_dark"])          # tail
    c.shade_ellipse(20, base - 19, 10, 13, k["fur"], k["fur_dark"])
    for side in (-1, 1):
        c.ellipse(20 + side * 5, base - 47, 2.5, 6, k["fur"])
    c.shade_ellipse(20, base - 36, 7.5, 6.5, k["fur"], k["fur_dark"])
    c.outline(k["outline"])
    return c


def sheep(k, pose):
    """Side view facing right: 0 grazing, 1 chewing, 2 head up, 3 head up with its tail flicked."""
    c = Cel(SHEEP_W, SHEEP_H)
    base = SHEEP_H - 2
    for lx in (14, 20, 34, 40):
        c.line(lx, base - 10, lx, base, 3, k["leg"])
    tail_y = base - 22 if pose == 3 else base - 18
    c.ellipse(7, tail_y, 3, 3, k["wool_dark"])
    for i, (wx, wy, r) in enumerate(((14, 21, 8), (22, 18, 9), (31, 18, 9), (39, 21, 8), (27, 24, 10))):
        c.shade_ellipse(wx, base - 38 + wy, r, r * 0.8, k["wool"], k["wool_dark"])
    head_x, head_y = (48, base - 6) if pose in (0, 1) else (48, base - 22)
    c.line(43, base - 17, head_x, head_y + 2, 5, k["face"])
    c.shade_ellipse(head_x + 2, head_y, 5, 4, k["face"], k["leg"])
    c.ellipse(head_x - 2, head_y - 4, 3, 1.5, k["face"])                      # ear
    c.dot(head_x + 2, head_y - 1, k["eye"])
    if pose == 1:
        c.ellipse(head_x + 6, head_y + 2, 1.5, 1.5, k["grass"])              # a mouthful
    c.outline(k["outline"])
    return c


def sheet(cels, columns, w, h):
    rows = (len(cels) + columns - 1) // columns
    pixels = bytearray(w * columns * h * rows)
    for n, cel in enumerate(cels):
        left, top = (n % columns) * w, (n // columns) * h
        for y in range(h):
            for x in range(w):
                pixels[(top + y) * w * columns + left + x] = cel.px[y][x]
    return w * columns, h * rows, pixels


def main():
    art, out = sys.argv[1], sys.argv[2]
    palette = read_palette(os.path.join(art, "meadow.png"))
    ink = Inks(palette)
    k = {
        "fur": ink((214, 150, 80)), "fur_dark": ink((160, 100, 50)), "belly": ink((236, 214, 160)),
        "ear": ink((226, 120, 110)), "eye": ink((30, 20, 16)), "mouth": ink((150, 30, 40)),
        "outline": ink((60, 36, 22)),
        "wool": ink((240, 240, 244)), "wool_dark": ink((190, 190, 200)), "face": ink((90, 70, 60)),
        "leg": ink((50, 34, 24)), "grass": ink((96, 164, 56)),
    }
    # Tumbleroo: per view a standing cel and four hop phases; the side and front also talk.
    cels = [roo_side(k, 0)] + [roo_side(k, h) for h in (1, 2, 3, 4)] + [roo_side(k, 0, True)]
    cels += [roo_front(k, 0)] + [roo_front(k, h) for h in (1, 2, 3, 4)] + [roo_front(k, 0, True)]
    cels += [roo_back(k, 0)] + [roo_back(k, h) for h in (1, 2, 3, 4)]
    w, h, px = sheet(cels, 6, CEL_W, CEL_H)
    write_png(os.path.join(out, "tumbleroo.png"), w, h, px, palette)
    w, h, px = sheet([sheep(k, p) for p in range(4)], 4, SHEEP_W, SHEEP_H)
    write_png(os.path.join(out, "sheep.png"), w, h, px, palette)


if __name__ == "__main__":
    main()
