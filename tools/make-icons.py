#!/usr/bin/env python3
"""Writes the stub's two icons as 16-colour ICO files.

res/setup.ico (group 99): 32 x 32 and 16 x 16; res/box.ico (group 103): 32 x 32.
The picture is a simple box with a down arrow: an archive being unpacked.
Run from the project root: python3 tools/make-icons.py
"""
import struct

# The standard 16-colour VGA palette (B, G, R, 0).
PALETTE = [
    (0, 0, 0), (0, 0, 128), (0, 128, 0), (0, 128, 128), (128, 0, 0), (128, 0, 128),
    (128, 128, 0), (192, 192, 192), (128, 128, 128), (0, 0, 255), (0, 255, 0),
    (0, 255, 255), (255, 0, 0), (255, 0, 255), (255, 255, 0), (255, 255, 255),
]
TRANSPARENT, BLACK, NAVY, OLIVE, SILVER, WHITE, YELLOW = -1, 0, 1, 6, 7, 15, 14


def picture(size):
    """Pixel rows, top first, as palette indexes (-1 for transparent)."""
    s = size / 32.0
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            fx, fy = x / s, y / s
            c = TRANSPARENT
            if 4 <= fx < 28 and 12 <= fy < 30:           # box body
                c = OLIVE if (fx < 5 or fx >= 27 or fy >= 29 or fy < 13) else YELLOW
            if 13 <= fx < 19 and 2 <= fy < 14:            # arrow shaft
                c = NAVY
            if 8 <= fy < 18 and abs(fx - 16) < (18 - fy) * 0.9 and fy >= 12:  # arrow head
                c = NAVY
            row.append(c)
        rows.append(row)
    return rows


def image(size):
    rows = picture(size)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b''.join(struct.pack('<BBBB', r, g, b, 0) for (b, g, r) in
                       [(c[2], c[1], c[0]) for c in PALETTE])
    xor_stride = ((size * 4 + 31) // 32) * 4
    and_stride = ((size + 31) // 32) * 4
    xor = b''
    mask = b''
    for row in reversed(rows):  # bottom-up
        line = bytearray(xor_stride)
        bits = bytearray(and_stride)
        for x, c in enumerate(row):
            v = 0 if c < 0 else c
            line[x // 2] |= v << (4 if x % 2 == 0 else 0)
            if c < 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        xor += bytes(line)
        mask += bytes(bits)
    return header + palette + xor + mask


def write_ico(path, sizes):
    images = [image(s) for s in sizes]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, data in zip(sizes, images):
        out += struct.pack('<BBBBHHII', s, s, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    out += b''.join(images)
    with open(path, 'wb') as f:
        f.write(out)


write_ico('res/setup.ico', [32, 16])
write_ico('res/box.ico', [32])
