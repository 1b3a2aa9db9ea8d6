#!/usr/bin/python3
"""Checks the built cursor library with tools that share no code with ours: wrestool (icoutils)
lists and extracts its resources, and pefile reads its headers, resources and hot spots. The hot
spots below are the cursor set's table, written down here apart from the art.

usage: check_glint.py GLINT_DLL
"""

import re
import struct
import subprocess
import sys

import pefile

RT_CURSOR = 1
RT_GROUP_CURSOR = 12
LANGUAGE = 1033
IMAGE_SIZE = 308

HOT_SPOTS = {101: (3, 3), 102: (2, 2), 103: (2, 2)}
ARROW_SETS = {
    104: [(15, 0), (28, 3), (31, 15), (28, 28), (15, 31), (3, 28), (0, 15), (3, 3)],
    112: [(15, 1), (26, 5), (30, 15), (26, 26), (15, 30), (5, 26), (1, 15), (5, 5)],
    120: [(15, 3), (25, 7), (28, 15), (24, 25), (15, 28), (7, 25), (3, 15), (6, 7)],
    151: [(15, 0), (26, 5), (31, 15), (26, 26), (15, 31), (5, 26), (0, 15), (5, 5)],
}
for first, spots in ARROW_SETS.items():
    HOT_SPOTS.update({first + i: spot for i, spot in enumerate(spots)})
HOT_SPOTS.update({
    128: (6, 9), 129: (18, 13), 130: (11, 14), 131: (15, 16), 132: (13, 11), 133: (16, 15),
    134: (15, 12), 135: (11, 5), 136: (11, 5), 137: (16, 14), 138: (10, 7), 139: (14, 7),
    140: (11, 8), 141: (15, 11), 142: (15, 14), 143: (1, 30), 144: (3, 25), 145: (14, 8),
    146: (9, 8), 147: (13, 14), 148: (0, 31), 149: (0, 15), 150: (0, 0),
})
HOT_SPOTS.update({cursor_id: (0, 0) for cursor_id in range(159, 165)})
GROUP_IDS = list(range(101, 165))
assert sorted(HOT_SPOTS) == GROUP_IDS

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run_wrestool(args):
    return subprocess.run(['wrestool'] + args, check=True, capture_output=True).stdout


def check_with_wrestool(dll):
    listing = run_wrestool(['-l', dll]).decode('ascii').splitlines()
    pattern = re.compile(r'--type=(\d+) --name=(\d+) --language=(\d+) \[type=(\w+) offset=0x[0-9a-f]+ size=(\d+)\]')
    cursors, groups = {}, {}
    for line in listing:
        match = pattern.fullmatch(line.strip())
        check(match is not None, f'wrestool: unexpected line {line!r}')
        if match is None:
            continue
        kind, name, language, _, size = match.groups()
        check(int(language) == LANGUAGE, f'wrestool: {line} is not in language {LANGUAGE}')
        target = cursors if kind == str(RT_CURSOR) else groups if kind == str(RT_GROUP_CURSOR) else None
        check(target is not None, f'wrestool: resource of unexpected type in {line}')
        if target is not None:
            target[int(name)] = int(size)
    check(sorted(cursors) == list(range(1, 65)), f'wrestool: cursor images are {sorted(cursors)}')
    check(all(size == IMAGE_SIZE for size in cursors.values()), 'wrestool: a cursor image is not 308 bytes')
    check(sorted(groups) == GROUP_IDS, f'wrestool: group cursors are {sorted(groups)}')
    # wrestool rebuilds a .cur file from each group: its directory entry carries the hot spot.
    for group_id in GROUP_IDS:
        cur = run_wrestool(['-x', f'--type={RT_GROUP_CURSOR}', f'--name={group_id}', dll])
        reserved, kind, count = struct.unpack_from('<HHH', cur, 0)
        width, height, _, _, hot_x, hot_y = struct.unpack_from('<BBBBHH', cur, 6)
        check((reserved, kind, count) == (0, 2, 1), f'wrestool: cursor {group_id} is not one cursor image')
        check((width, height) == (32, 32), f'wrestool: cursor {group_id} is {width} x {height}')
        check((hot_x, hot_y) == HOT_SPOTS[group_id],
              f'wrestool: cursor {group_id} has its hot spot at {(hot_x, hot_y)}, not {HOT_SPOTS[group_id]}')


def resource_table(pe):
    """{(type, id): (language, bytes)} of every resource, by pefile's own walk."""
    table = {}
    for type_entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for name_entry in type_entry.directory.entries:
            for language_entry in name_entry.directory.entries:
                data = language_entry.data.struct
                key = (type_entry.id, name_entry.id)
                check(key not in table, f'pefile: resource {key} appears twice')
                table[key] = (language_entry.id, pe.get_data(data.OffsetToData, data.Size))
    return table


def masks(image):
    """The XOR and AND bits of a 32 x 32 monochrome cursor image, as two lists of row integers."""
    header = struct.unpack_from('<IiiHHIIiiII', image, 4)
    size, width, height, planes, bits, compression = header[:6]
    check((size, width, height, planes, bits, compression) == (40, 32, 64, 1, 1, 0),
          f'pefile: bitmap header {header[:6]} is not 32 x 32 x 1 with both masks')
    palette_end = 4 + 40 + 8
    xor = struct.unpack_from('>32I', image, palette_end)
    and_ = struct.unpack_from('>32I', image, palette_end + 128)
    return xor, and_


def check_with_pefile(dll):
    pe = pefile.PE(dll)
    check(pe.FILE_HEADER.Machine == 0x14C, 'pefile: not a 32-bit x86 file')
    check(pe.FILE_HEADER.Characteristics & 0x2000, 'pefile: not a DLL')
    check(pe.FILE_HEADER.TimeDateStamp == 0, 'pefile: the time stamp is not zero')
    check(pe.OPTIONAL_HEADER.Magic == 0x10B, 'pefile: not a PE32 optional header')
    check(not hasattr(pe, 'DIRECTORY_ENTRY_EXPORT'), 'pefile: the library exports something')
    entry = pe.get_data(pe.OPTIONAL_HEADER.AddressOfEntryPoint, 8)
    check(entry == bytes.fromhex('b801000000c20c00'),
          f'pefile: the entry routine is {entry.hex()}, not "mov eax, 1; ret 12"')

    table = resource_table(pe)
    check({kind for kind, _ in table} == {RT_CURSOR, RT_GROUP_CURSOR}, 'pefile: resources of other types')
    check(len(table) == 128, f'pefile: {len(table)} resources instead of 128')
    images = {}
    for group_id in GROUP_IDS:
        language, group = table.get((RT_GROUP_CURSOR, group_id), (None, b''))
        check(language == LANGUAGE, f'pefile: group {group_id} has language {language}')
        if len(group) != 20:
            failures.append(f'pefile: group {group_id} is {len(group)} bytes, not one 14-byte entry')
            continue
        reserved, kind, count = struct.unpack_from('<HHH', group, 0)
        width, height, planes, bits, size, image_id = struct.unpack_from('<HHHHIH', group, 6)
        check((reserved, kind, count) == (0, 2, 1), f'pefile: group {group_id} header {(reserved, kind, count)}')
        check((width, height, planes, bits, size) == (32, 64, 1, 1, IMAGE_SIZE),
              f'pefile: group {group_id} entry {(width, height, planes, bits, size)}')
        check(image_id == group_id - 100, f'pefile: group {group_id} holds image {image_id}')
        language, image = table.get((RT_CURSOR, image_id), (None, b''))
        check(language == LANGUAGE, f'pefile: image {image_id} has language {language}')
        if len(image) != IMAGE_SIZE:
            failures.append(f'pefile: image {image_id} is {len(image)} bytes')
            continue
        hot_spot = struct.unpack_from('<HH', image, 0)
        check(hot_spot == HOT_SPOTS[group_id],
              f'pefile: cursor {group_id} has its hot spot at {hot_spot}, not {HOT_SPOTS[group_id]}')
        xor, and_ = masks(image)
        check(not any(x & a for x, a in zip(xor, and_)), f'pefile: cursor {group_id} has inverted pixels')
        visible = sum(bin(~a & 0xFFFFFFFF).count('1') for a in and_)
        check((visible == 0) == (group_id == 101), f'pefile: cursor {group_id} shows {visible} pixels')
        images[group_id] = image[4:]
    check(len({images.get(i) for i in range(159, 165)}) == 1, 'pefile: cursors 159 to 164 differ')


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    check_with_wrestool(argv[1])
    check_with_pefile(argv[1])
    for failure in failures:
        print(failure)
    print(f'check_glint: {"passed" if not failures else f"{len(failures)} failures"}')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
