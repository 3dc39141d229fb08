#!/usr/bin/env python3
"""Draws the two language flags served by the content service (content/service/image/N.png).

Plain pixel geometry written out as RGB PNG with zlib and struct only, so the pictures can be
rebuilt anywhere: 1 is Viet Nam's flag (Vietnamese), 2 the United Kingdom's (English).
"""

import math
import os
import struct
import zlib

WIDTH, HEIGHT = 72, 48
RED, YELLOW = (218, 37, 29), (255, 255, 0)
BLUE, WHITE, UK_RED = (1, 33, 105), (255, 255, 255), (200, 16, 46)


def png(pixels, width, height):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + bytes(c for px in pixels[y * width:(y + 1) * width] for c in px)
                   for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def inside_star(x, y, cx, cy, outer):
    """Whether (x, y) lies in a five-pointed star with one point straight up."""
    inner = outer * math.sin(math.radians(18)) / math.sin(math.radians(54))
    points = []
    for k in range(10):
        angle = math.radians(-90 + 36 * k)
        r = outer if k % 2 == 0 else inner
        points.append((cx + r * math.cos(angle), cy + r * math.sin(angle)))
    inside = False
    for i in range(10):
        (x1, y1), (x2, y2) = points[i], points[(i + 1) % 10]
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            inside = not inside
    return inside


def vietnam():
    cx, cy, r = WIDTH / 2, HEIGHT / 2, HEIGHT * 0.3
    return [YELLOW if inside_star(x + 0.5, y + 0.5, cx, cy, r) else RED
            for y in range(HEIGHT) for x in range(WIDTH)]


def united_kingdom():
    pixels = []
    for y in range(HEIGHT):
        for x in range(WIDTH):
            u, v = (x + 0.5) / WIDTH, (y + 0.5) / HEIGHT
            # Distances to the two diagonals and the central cross, in flag units.
            d1 = abs(u * HEIGHT - v * WIDTH) / math.hypot(WIDTH, HEIGHT)
            d2 = abs(u * HEIGHT - (1 - v) * WIDTH) / math.hypot(WIDTH, HEIGHT)
            dx, dy = abs(x + 0.5 - WIDTH / 2), abs(y + 0.5 - HEIGHT / 2)
            colour = BLUE
            if min(d1, d2) * HEIGHT < HEIGHT * 0.1:
                colour = WHITE
            if min(d1, d2) * HEIGHT < HEIGHT * 0.035:
                colour = UK_RED
            if dx < HEIGHT * 0.17 or dy < HEIGHT * 0.17:
                colour = WHITE
            if dx < HEIGHT * 0.1 or dy < HEIGHT * 0.1:
                colour = UK_RED
            pixels.append(colour)
    return pixels


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = os.path.join(root, "content", "service", "image")
    os.makedirs(out, exist_ok=True)
    for lang, pixels in ((1, vietnam()), (2, united_kingdom())):
        with open(os.path.join(out, f"{lang}.png"), "wb") as f:
            f.write(png(pixels, WIDTH, HEIGHT))


if __name__ == "__main__":
    main()
