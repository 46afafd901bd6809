#!/usr/bin/env python3
"""Writes the model fuzzer's seeds: model files (little-endian words: the
section count, each section's offset; a section's entry count and each
entry's offset from the section's start) around the anm fuzzer's animation
blobs."""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ANM_SEEDS = os.path.join(HERE, "..", "..", "..", "engine", "scene", "testdata", "anm_seeds")


def model(sections):
    """sections: a list of lists of animation blobs."""
    head = 4 + 4 * len(sections)
    out_sections = []
    offsets = []
    at = head
    for blobs in sections:
        table = 4 + 4 * len(blobs)
        entries = []
        pos = table
        for b in blobs:
            entries.append(pos)
            pos += len(b)
        data = struct.pack("<I", len(blobs)) + b"".join(struct.pack("<I", e) for e in entries) + b"".join(blobs)
        offsets.append(at)
        out_sections.append(data)
        at += len(data)
    return struct.pack("<I", len(sections)) + b"".join(struct.pack("<I", o) for o in offsets) + b"".join(out_sections)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "model_seeds")
    os.makedirs(out, exist_ok=True)
    blobs = []
    for name in sorted(os.listdir(ANM_SEEDS)):
        with open(os.path.join(ANM_SEEDS, name), "rb") as f:
            blobs.append(f.read())
    seeds = {
        "ten_poses": model([[blobs[k % len(blobs)] for k in range(10)]]),
        "two_sections": model([blobs, blobs[::-1]]),
        "no_sections": model([]),
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
