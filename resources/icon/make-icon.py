#!/usr/bin/env python3
"""Draws MAINICON: one 32 x 32 image in 24-bit colour, written as SETUP.ico.

The picture: a rounded tile fading from bright blue to near black like the banner, with a white
arrow pointing down onto a white bar ("write over the game's files"). Run it again to get the same
bytes; the committed SETUP.ico is its output.
    python3 make-icon.py [OUT.ico]
"""
import struct
import sys

SIZE = 32


def inside_tile(x, y):
    # Rounded corners of radius 5; corner pixels outside the arc are transparent.
    r = 5
    cx = min(max(x, r), SIZE - 1 - r)
    cy = min(max(y, r), SIZE - 1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def in_arrow(x, y):
    shaft = 13 <= x <= 18 and 5 <= y <= 15
    head = 16 <= y <= 23 and abs(x - 15.5) <= (23 - y) + 0.5
    bar = 25 <= y <= 27 and 7 <= x <= 24
    return shaft or head or bar


def pixel(x, y):
    """(blue, green, red) of pixel (x, y), y counted from the top."""
    if not inside_tile(x, y):
        return (0, 0, 0)
    if in_arrow(x, y):
        return (255, 255, 255)
    edge = x in (0, SIZE - 1) or y in (0, SIZE - 1) or not inside_tile(x - 1, y) or \
        not inside_tile(x + 1, y) or not inside_tile(x, y - 1) or not inside_tile(x, y + 1)
    if edge:
        return (96, 32, 16)
    blue = ((SIZE - y) * 255) // SIZE
    return (blue, blue // 5, 0)


def build():
    # DIB rows run bottom-up. 32 pixels x 3 bytes = 96 bytes, already a multiple of 4.
    xor = bytearray()
    for y in reversed(range(SIZE)):
        for x in range(SIZE):
            xor += bytes(pixel(x, y))
    # AND mask: 1 bit per pixel, 1 = transparent; 32 bits = 4 bytes per row, already aligned.
    mask = bytearray()
    for y in reversed(range(SIZE)):
        bits = 0
        for x in range(SIZE):
            if not inside_tile(x, y):
                bits |= 1 << (31 - x)
        mask += struct.pack(">I", bits)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 24, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + mask
    icondir = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 24, len(image), 6 + 16)
    return icondir + entry + image


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "SETUP.ico"
    with open(out, "wb") as f:
        f.write(build())
