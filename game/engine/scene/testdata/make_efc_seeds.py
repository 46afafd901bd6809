#!/usr/bin/env python3
"""Writes the efc fuzzer's seeds: small effect data blobs (little-endian) with
an event layer, key-frame layers of every content type, interpolating and
held keys, loops, a child layer and an environment preset."""
import os
import struct
import sys


def blob(length, layers, tables, presets):
    """layers: (kind, content type, child, [(keys [(time, interpolation,
    value)], loops [(start, end, limit)])]); tables: header word -> bytes."""
    body = bytearray()
    words = [0] * 24

    def put(data):
        at = 96 + len(body)
        body.extend(data)
        return at

    words[0] = put(struct.pack("<II", length, len(layers)))
    layer_t, track_t, key_t, loop_t = b"", b"", b"", b""
    tracks = keys = loops = 0
    for kind, ctype, child, trs in layers:
        layer_t += struct.pack("<Hh4xhhH2x", kind, ctype, len(trs), tracks, child)
        tracks += len(trs)
        for ks, ls in trs:
            track_t += struct.pack("<2xhhhh", len(ks), keys, len(ls), loops)
            keys += len(ks)
            loops += len(ls)
            key_t += b"".join(struct.pack("<hHh", *k) for k in ks)
            loop_t += b"".join(struct.pack("<hhh", *l) for l in ls)
    words[1] = put(layer_t)
    words[2] = put(track_t)
    words[3] = put(key_t)
    words[4] = put(loop_t)
    for w in (6, 8, 9, 10, 12) + tuple(range(13, 21)) + (22,):
        words[w] = put(tables.get(w, b""))
    words[23] = put(struct.pack("<I", len(presets)) + b"".join(presets))
    return struct.pack("<24i", *words) + bytes(body)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    lerp = [(0, 1, 0), (10, 1, 2), (20, 0, 1)]
    hold = [(0, 0, 0), (15, 0, 1)]
    tables = {
        6: struct.pack("<Iffffi", 1, 0, 0, 16, 16, 0) * 3,
        8: struct.pack("<IHhhhf", 1, 0, 0, 2, 1, 1.5) * 3,
        9: struct.pack("<IHhif", 1, 0, 0, 3, 1.0) * 3,
        10: struct.pack("<IIfff", 1, 1, 10, 6, 0) + struct.pack("<IIfff", 1, 0, 20, 12, 1) * 2,
        12: struct.pack("<IIfiff", 1, 1, 8, 8, 1, 0.5) + struct.pack("<IIfiff", 1, 0, 16, 12, 0.5, 1) * 2,
        13: struct.pack("<4b", 0, 1, 0, 1) + struct.pack("<4b", 1, 0, 2, 2) + struct.pack("<4b", 3, 1, 4, 0),
        14: struct.pack("<3f", 0, 0, 0) + struct.pack("<3f", 40, 20, 0) * 2,
        15: struct.pack("<3f", 0, 0, 10) + struct.pack("<3f", 90, 10, 10) * 2,
        16: struct.pack("<f", 0) + struct.pack("<f", 90) * 2,
        17: struct.pack("<3f", 1, 1, 1) + struct.pack("<3f", 2, 0.5, 1) * 2,
        18: struct.pack("<4f", 1, 1, 1, 1) + struct.pack("<4f", 1, 0.5, 0.25, 0.5) * 2,
        19: struct.pack("<i", 1) + struct.pack("<i", 3) * 2,
        20: struct.pack("<II", 0, 0xFF0000FF) + struct.pack("<II", 0, 0x00FF0080) + struct.pack("<II", 1, 0),
        22: struct.pack("<hh", 7, 9),
    }
    preset = struct.pack("<i4f4f", 1, 0.5, 0.5, 1, 0.5, 0.1, 0.1, 0.1, 0)
    every = [(lerp, [(0, 30, 0)]), (lerp, []), (lerp, []), (lerp, []), (lerp, []), (lerp, []), (lerp, []),
             (hold, [])]
    events = (1, 0, 0, [([], []), ([(5, 0, 0), (8, 0, 1)], [(0, 10, 0)]), ([], []), (lerp, [])])
    seeds = {
        "every_type": blob(30, [events] + [(0, t, 0, every) for t in (1, 2, 3, 4, 5, 6, 7)],
                           tables, [preset]),
        "child_layers": blob(60, [(0, 5, 0, every), (0, 7, 1, every), (0, 1, 1, every), (0, 5, 0, every[:3])],
                             tables, []),
        "one_layer": blob(10, [(0, 5, 0, [([(0, 0, 0)], [])])], tables, []),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "efc_seeds"))
