#!/usr/bin/env python3
"""Draws the demo's 48 x 48 icon: the round burrow door of Tumbleroo Demo in a green hill under a
blue sky, with a small sun. Deterministic; writes an RGBA PNG with the standard library only. The
package uses the checked-in picture; this is how it was made:
    python3 packaging/make_icon.py packaging/quillmoor-tumbleroo.png
"""

import math
import struct
import sys
import zlib

SIZE = 48


def colour_at(x, y):
    cx, cy = x + 0.5, y + 0.5
    # The hill: a wide arc whose top is at y = 18.
    hill_top = 18 + ((cx - 24) / 30.0) ** 2 * 20
    door_dx, door_dy = cx - 24, cy - 31
    door_r = math.hypot(door_dx, door_dy)
    if cy >= hill_top:
        if door_r <= 10.5:
            if door_r >= 9.0:
                return (92, 58, 30, 255)  # the door frame
            plank = int((cx - 13.5) // 3.5) % 2
            shade = 128 if plank else 116
            if math.hypot(cx - 28.5, cy - 32) <= 1.3:
                return (230, 190, 60, 255)  # the knob
            return (shade, 80, 40, 255)
        light = max(0.0, min(1.0, 1.0 - (cy - hill_top) / 40.0))
        return (int(50 + 40 * light), int(120 + 70 * light), int(40 + 20 * light), 255)
    if math.hypot(cx - 38, cy - 9) <= 5:
        return (255, 214, 80, 255)  # the sun
    sky = cy / hill_top
    return (int(90 + 60 * sky), int(150 + 60 * sky), 235, 255)


def write_png(path):
    rows = bytearray()
    for y in range(SIZE):
        rows.append(0)
        for x in range(SIZE):
            rows.extend(colour_at(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    data += chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(data)


if __name__ == "__main__":
    write_png(sys.argv[1] if len(sys.argv) > 1 else "quillmoor-tumbleroo.png")
