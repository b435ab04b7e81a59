#!/usr/bin/env python3
"""Draws MAINICON in the sizes Windows asks for at 100 % to 200 % display scaling (16, 20, 24,
32, 40 and 48 pixels), written as SETUP.ico. Up to 32 pixels each is an 8-bit bitmap with a
palette of only the colours it uses; 40 and 48, asked for only by DPI-aware programs at 150 %
and more (Windows 8.1 and later), are PNG-compressed 32-bit images, a third of the bytes.

The picture, designed at 32 x 32: a rounded tile fading from bright blue to near black like the
banner, with a white arrow pointing down onto a white bar ("write over the game's files"). Other
sizes sample the design at their pixel centres; the edge stays one pixel wide and the fade has
one shade per row. Palettes and PNG keep the file small (the executable has a size budget); the
picture has fewer than 60 colours, so nothing is lost. Run it again to get the same bytes; the
committed SETUP.ico is its output.
    python3 make-icon.py [OUT.ico]
"""
import struct
import sys
import zlib

DESIGN = 32
SIZES = (16, 20, 24, 32, 40, 48)
PNG_FROM = 40  # this size and larger are stored as PNG


def design_point(size, x, y):
    """The design coordinates of the centre of pixel (x, y) of a size x size image."""
    f = DESIGN / size
    return (x + 0.5) * f - 0.5, (y + 0.5) * f - 0.5


def inside_tile(u, v):
    # Rounded corners of radius 5; corner pixels outside the arc are transparent.
    r = 5
    cx = min(max(u, r), DESIGN - 1 - r)
    cy = min(max(v, r), DESIGN - 1 - r)
    return (u - cx) ** 2 + (v - cy) ** 2 <= r * r


def in_arrow(u, v):
    # Bounds widened by half a design pixel, so that every size covers the same shape.
    shaft = 12.5 <= u <= 18.5 and 4.5 <= v <= 15.5
    head = 15.5 <= v <= 23.5 and abs(u - 15.5) <= (23 - v) + 0.5
    bar = 24.5 <= v <= 27.5 and 6.5 <= u <= 24.5
    return shaft or head or bar


def pixel(size, x, y):
    """(blue, green, red) of pixel (x, y) of the size x size image, y counted from the top."""
    tile = lambda px, py: 0 <= px < size and 0 <= py < size and inside_tile(*design_point(size, px, py))
    if not tile(x, y):
        return (0, 0, 0)
    if in_arrow(*design_point(size, x, y)):
        return (255, 255, 255)
    if not (tile(x - 1, y) and tile(x + 1, y) and tile(x, y - 1) and tile(x, y + 1)):
        return (96, 32, 16)
    blue = ((size - y) * 255) // size
    return (blue, blue // 5, 0)


def image(size):
    rows = [[pixel(size, x, y) for x in range(size)] for y in range(size)]
    palette = sorted({p for row in rows for p in row})
    index = {p: i for i, p in enumerate(palette)}
    assert len(palette) <= 256
    # DIB rows run bottom-up, each padded to 4 bytes: one byte a pixel, then the AND mask of one
    # bit a pixel (1 = transparent).
    xor_stride = (size + 3) & ~3
    mask_stride = ((size + 31) // 32) * 4
    xor = bytearray()
    mask = bytearray()
    for y in reversed(range(size)):
        line = bytes(index[p] for p in rows[y])
        xor += line + bytes(xor_stride - size)
        bits = 0
        for x in range(size):
            if not inside_tile(*design_point(size, x, y)):
                bits |= 1 << (mask_stride * 8 - 1 - x)
        mask += bits.to_bytes(mask_stride, "big")
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 8, 0, len(xor) + len(mask), 0, 0,
                         len(palette), 0)
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for (b, g, r) in palette)
    return header + colours + xor + mask, len(palette)


def png(size):
    """The image as a PNG of 8-bit RGBA; outside the tile fully transparent."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = bytearray()
    for y in range(size):
        raw.append(0)  # no filter
        for x in range(size):
            b, g, r = pixel(size, x, y)
            alpha = 255 if inside_tile(*design_point(size, x, y)) else 0
            raw += bytes((r, g, b, alpha) if alpha else (0, 0, 0, 0))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            chunk(b"IEND", b""))


def build():
    images = [(png(size), 32) if size >= PNG_FROM else (image(size)[0], 8) for size in SIZES]
    offset = 6 + 16 * len(SIZES)
    directory = struct.pack("<HHH", 0, 1, len(SIZES))
    data = b""
    for size, (data_of_size, bits) in zip(SIZES, images):
        directory += struct.pack("<BBBBHHII", size, size, 0, 0, 1, bits, len(data_of_size), offset)
        offset += len(data_of_size)
        data += data_of_size
    return directory + data


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "SETUP.ico"
    with open(out, "wb") as f:
        f.write(build())
