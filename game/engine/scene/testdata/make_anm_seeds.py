#!/usr/bin/env python3
"""Writes the anm fuzzer's seeds: small animation data blobs (little-endian)
with loops, several frames and cells, and a UV sheet without animations."""
import os
import struct
import sys


def blob(textures, parts, animes):
    loops = [l for a in animes for l in a[1]]
    frames = [f for a in animes for f in a[0]]
    cells = [c for f in frames for c in f[1]]
    info = 24
    part_t = info + 8 + 4 * len(textures)
    anime_t = part_t + 10 * len(parts)
    loop_t = anime_t + 16 * len(animes)
    frame_t = loop_t + 6 * len(loops)
    cell_t = frame_t + 8 * len(frames)
    out = struct.pack("<6i", info, part_t, anime_t, loop_t, frame_t, cell_t)
    out += struct.pack("<Ihh", len(animes), len(parts), len(textures))
    out += b"".join(struct.pack("<hh", 0, t) for t in textures)
    out += b"".join(struct.pack("<5h", *p) for p in parts)
    fi = li = 0
    for a in animes:
        out += struct.pack("<Iiii", len(a[0]), fi, len(a[1]), li)
        fi += len(a[0])
        li += len(a[1])
    out += b"".join(struct.pack("<3h", *l) for l in loops)
    ci = 0
    for f in frames:
        out += struct.pack("<hhi", f[0], len(f[1]), ci)
        ci += len(f[1])
    out += b"".join(struct.pack("<3h4xhIf", c[0], c[1], c[2], c[3], c[4], c[5]) for c in cells)
    return out


def main(folder):
    os.makedirs(folder, exist_ok=True)
    seeds = {
        "two_animes": blob([0, 1], [(0, 0, 0, 8, 8), (1, 8, 0, 8, 16)],
                           [([(3, [(0, 0, 0, 0, 0xFFFFFFFF, 0.0), (1, 4, 4, 3, 0x80808080, 45.0)]),
                              (3, [(1, -4, 2, 1, 0xFF0000FF, 0.0)])], [(0, 8, 0)]),
                            ([(5, [(0, 1, 1, 0, 0xFFFFFFFF, 90.0)])], [(2, 6, 20), (10, 12, 0)])]),
        "uv_sheet": blob([0], [(0, 0, 0, 4, 4), (0, 4, 0, 4, 4), (0, 8, 8, 2, 2)], []),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "anm_seeds"))
