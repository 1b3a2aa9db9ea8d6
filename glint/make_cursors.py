#!/usr/bin/env python3
"""Turns the cursor art of glint/art/ into .cur files and the resource script that windres compiles.

Each art file is named after its cursor group id (101.txt ... 164.txt) and reads:

    name: <what the cursor shows>
    hotspot: <x> <y>
    <32 lines of 32 characters: '.' transparent, '#' black, 'o' white>

Every cursor becomes a 32 x 32 monochrome .cur file (a bitmap header of height 64, a two-entry
palette, the XOR bits and the AND bits, 304 bytes) and one CURSOR line of the script, in id order,
so that windres numbers the images 1 to 64 and the groups keep their ids 101 to 164. The output
depends on nothing but the art, so two builds give the same bytes.
"""

import os
import struct
import sys

SIZE = 32
FIRST_ID = 101
LAST_ID = 164
# Pixel kinds as (AND bit, XOR bit): transparent leaves the screen alone, black and white replace it.
PIXELS = {'.': (1, 0), '#': (0, 0), 'o': (0, 1)}
LANGUAGE = (0x09, 0x01)  # English (United States), language id 1033


class ArtError(Exception):
    pass


def read_art(path):
    """Returns (hotspot, rows) of one art file, or raises ArtError naming the file and line."""
    with open(path, encoding='ascii') as art_file:
        lines = art_file.read().splitlines()
    if len(lines) != 2 + SIZE:
        raise ArtError(f'{path}: expected 2 header lines and {SIZE} art lines, found {len(lines)} lines')
    if not lines[0].startswith('name: '):
        raise ArtError(f'{path}:1: expected "name: ..."')
    fields = lines[1].split()
    if len(fields) != 3 or fields[0] != 'hotspot:' or not all(f.isdigit() for f in fields[1:]):
        raise ArtError(f'{path}:2: expected "hotspot: X Y"')
    hotspot = (int(fields[1]), int(fields[2]))
    if not all(0 <= v < SIZE for v in hotspot):
        raise ArtError(f'{path}:2: hot spot {hotspot} lies outside the {SIZE} x {SIZE} image')
    rows = lines[2:]
    for number, row in enumerate(rows, start=3):
        if len(row) != SIZE or any(c not in PIXELS for c in row):
            raise ArtError(f'{path}:{number}: expected {SIZE} characters of ".", "#" and "o"')
    return hotspot, rows


def mask_rows(rows, bit_index):
    """The rows of one mask, bottom row first as bitmaps store them, 4 bytes (32 pixels) each."""
    data = bytearray()
    for row in reversed(rows):
        value = 0
        for c in row:
            value = (value << 1) | PIXELS[c][bit_index]
        data += value.to_bytes(SIZE // 8, 'big')
    return bytes(data)


def cur_file(hotspot, rows):
    xor_bits = mask_rows(rows, 1)
    and_bits = mask_rows(rows, 0)
    header = struct.pack('<IiiHHIIiiII', 40, SIZE, 2 * SIZE, 1, 1, 0,
                         len(xor_bits) + len(and_bits), 0, 0, 0, 0)
    palette = bytes([0, 0, 0, 0, 255, 255, 255, 0])
    image = header + palette + xor_bits + and_bits
    directory = struct.pack('<HHH', 0, 2, 1)
    entry = struct.pack('<BBBBHHII', SIZE, SIZE, 0, 0, hotspot[0], hotspot[1], len(image),
                        len(directory) + 16)
    return directory + entry + image


def write_if_changed(path, data):
    """Leaves an unchanged file alone so that its time stamp does not trigger needless rebuilds."""
    if os.path.exists(path):
        with open(path, 'rb') as existing:
            if existing.read() == data:
                return
    with open(path, 'wb') as out:
        out.write(data)


def main(argv):
    if len(argv) != 3:
        print('usage: make_cursors.py ART_DIR OUT_DIR', file=sys.stderr)
        return 2
    art_dir, out_dir = argv[1], argv[2]
    os.makedirs(out_dir, exist_ok=True)
    # The script goes to windres unpreprocessed (see build_glint.cmake), so it holds no comments.
    script = [f'LANGUAGE {LANGUAGE[0]}, {LANGUAGE[1]}']
    try:
        for cursor_id in range(FIRST_ID, LAST_ID + 1):
            hotspot, rows = read_art(os.path.join(art_dir, f'{cursor_id}.txt'))
            write_if_changed(os.path.join(out_dir, f'{cursor_id}.cur'), cur_file(hotspot, rows))
            script.append(f'{cursor_id} CURSOR "{cursor_id}.cur"')
    except (ArtError, OSError) as error:
        print(f'make_cursors: {error}', file=sys.stderr)
        return 1
    write_if_changed(os.path.join(out_dir, 'glint.rc'), ('\n'.join(script) + '\n').encode('ascii'))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
