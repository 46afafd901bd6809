#!/usr/bin/env python3
"""Writes the seed inputs of the engine's pack and image fuzz targets:
packs in both header layouts (with and without a key) in pack/, an IN and an
ICP image in image/. Run from this folder; the outputs are kept in the tree."""

import os
import struct
import zlib


def png(w, h, rgba):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + bytes(rgba[4 * w * y:4 * w * (y + 1)]) for y in range(h))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def pack(files, variant, key):
    files = sorted(files, key=lambda f: f[0].encode())
    words = 3 if variant else 2
    entries = 4 * words
    names_at = entries + 4 + 24 * len(files)
    blocks = [b""]
    table_entries = b""
    names = b""
    for i, (name, data) in enumerate(files):
        table_entries += struct.pack("<iIIiII", len(names), 0, len(data), 1, len(blocks[0]), 0)
        names += b"\x00" + name.encode() + b"\x00"
        blocks[0] += data
    sections = ([0] if variant else []) + [entries, names_at]
    table = struct.pack("<" + "i" * words, *sections) + struct.pack("<i", len(files)) + table_entries + names
    n = 2
    start = 12 + 4 * (n + 1)
    offsets = [start, start + len(table), start + len(table) + len(blocks[0])]
    header = struct.pack("<Iii", 0, 0 if variant else n, n if variant else 0)
    body = header + struct.pack("<" + "I" * (n + 1), *offsets) + table + blocks[0]
    return bytes([(1 if variant else 0), key]) + bytes(b ^ key for b in body)


def main():
    os.makedirs("pack", exist_ok=True)
    os.makedirs("image", exist_ok=True)
    files = [("a.dat", b"\x00\x01\x02"), ("M.txt", b"upper"), ("m.txt", b"lower"), ("z/last.bin", b"the last")]
    with open("pack/plain.bin", "wb") as f:
        f.write(pack(files, False, 0))
    with open("pack/variant_key.bin", "wb") as f:
        f.write(pack(files, True, 0x5a))
    picture = [(x * 40) & 255 for x in range(5 * 3 * 4)]
    with open("image/in.bin", "wb") as f:
        f.write(b"IN\x00\x01" + png(5, 3, picture))
    # ICP: the channel map (R stream byte 0, G byte 1, B byte 2), then the
    # palette and the indices of an 8 x 4 texture, three bytes a pixel.
    stream = bytes([0, 1, 2, 0]) + bytes((k * 3) & 255 for k in range(1024)) + bytes(range(32))
    stream += b"\x00" * (-len(stream) % 3)
    pixels = [stream[i:i + 3] + b"\x80" for i in range(0, len(stream), 3)]
    w = 16
    pixels += [b"\x00\x00\x00\x80"] * (-len(pixels) % w)
    with open("image/icp.bin", "wb") as f:
        f.write(b"ICP\x01" + struct.pack("<hhhh", 6, 3, 8, 4) + png(w, len(pixels) // w, b"".join(pixels)))


if __name__ == "__main__":
    main()
