"""The game's desktop icon: content/icons/zevdrive.png, 256 x 256 RGBA, a low car on a warm tile,
drawn from distance fields so its edges are smooth at any size the desktop scales it to."""
import math
import os
import struct
import zlib

SIZE = 256
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
OUT = os.path.join(ROOT, "content", "icons", "zevdrive.png")

TILE = (1.0, 0.72, 0.2)      # the dialogs' accent
TILE_DARK = (0.93, 0.5, 0.12)
ROAD = (0.1, 0.11, 0.14)
STRIPE = (1.0, 1.0, 1.0)
BODY = (0.12, 0.13, 0.16)
GLASS = (0.55, 0.78, 0.95)
LAMP = (1.0, 0.95, 0.7)


def rounded_box(x, y, cx, cy, hw, hh, r):
    """Signed distance (pixels) from a rounded rectangle centred at (cx, cy)."""
    qx, qy = abs(x - cx) - hw + r, abs(y - cy) - hh + r
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r


def circle(x, y, cx, cy, r):
    return math.hypot(x - cx, y - cy) - r


def cover(d):
    """How much of a pixel a shape covers from its distance: a one-pixel soft edge."""
    return min(1.0, max(0.0, 0.5 - d))


def pixel(x, y):
    px, py = x + 0.5, y + 0.5
    # The tile, lighter at the top.
    t = py / SIZE
    colour = [TILE[i] * (1 - t) + TILE_DARK[i] * t for i in range(3)]
    alpha = cover(rounded_box(px, py, 128, 128, 120, 120, 44))
    layers = [
        (ROAD, rounded_box(px, py, 128, 196, 120, 26, 6)),
        (STRIPE, rounded_box(px, py, 128, 196, 90, 3, 2)),
        (BODY, min(rounded_box(px, py, 128, 150, 92, 24, 16), rounded_box(px, py, 122, 118, 52, 22, 18))),
        (GLASS, min(rounded_box(px, py, 98, 118, 20, 13, 7), rounded_box(px, py, 146, 118, 20, 13, 7))),
        (LAMP, rounded_box(px, py, 212, 146, 8, 6, 3)),
        (BODY, min(circle(px, py, 76, 174, 20), circle(px, py, 180, 174, 20))),
        (STRIPE, min(circle(px, py, 76, 174, 8), circle(px, py, 180, 174, 8))),
    ]
    for c, d in layers:
        a = cover(d)
        colour = [colour[i] * (1 - a) + c[i] * a for i in range(3)]
    return [round(v * 255) for v in colour] + [round(alpha * 255)]


def png(width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            row += pixel(x, y)
        rows.append(row)
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "wb") as f:
        f.write(png(SIZE, SIZE, rows))


if __name__ == "__main__":
    main()
