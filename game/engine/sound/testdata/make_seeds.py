#!/usr/bin/env python3
"""Writes the seed inputs of the engine's sound fuzz target into seeds/: WAV
files (plain, with LIST and smpl chunks, data before fmt, an 18-byte fmt
chunk), Ogg Vorbis streams (encoded with libvorbisenc by
tests/support/sound_files.h, built here with c++), and both behind the 16-byte
"kels" container header. Run from this folder; the outputs are kept in the
tree."""

import os
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", "..", ".."))


def chunk(kind, body, size=None):
    return kind + struct.pack("<I", len(body) if size is None else size) + body


def fmt(tag, channels, rate, align, bits, extra=None):
    body = struct.pack("<HHIIHH", tag, channels, rate, rate * align, align, bits)
    if extra is not None:
        body += struct.pack("<h", len(extra)) + extra
    return chunk(b"fmt ", body)


def riff(*chunks):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def kels(loop_start, loop_end, payload):
    return b"kels" + struct.pack("<III", 0, loop_start, loop_end) + payload


def samples(frames, channels):
    x, out = 12345, bytearray()
    for _ in range(frames * channels):
        x = (x * 1103515245 + 12345) & 0x7fffffff
        out += struct.pack("<h", (x >> 8) % 65536 - 32768)
    return bytes(out)


OGG_MAKER = r"""
#include <cstdio>
#include "tests/support/sound_files.h"
int main(int argc, char** argv) {
  const int channels = std::atoi(argv[1]), rate = std::atoi(argv[2]), frames = std::atoi(argv[3]);
  const auto b = sound_files::ogg_encode(frames, channels, rate, sound_files::tones(rate), 0.0f);
  std::fwrite(b.data(), 1, b.size(), stdout);
}
"""


def ogg(channels, rate, frames):
    with tempfile.TemporaryDirectory() as tmp:
        src, exe = os.path.join(tmp, "ogg.cpp"), os.path.join(tmp, "ogg")
        with open(src, "w") as f:
            f.write(OGG_MAKER)
        subprocess.check_call(["c++", "-std=c++20", "-I" + ROOT, src, "-o", exe,
                               "-lvorbisenc", "-lvorbisfile", "-lvorbis", "-logg", "-lm"])
        return subprocess.check_output([exe, str(channels), str(rate), str(frames)])


def main():
    out = os.path.join(HERE, "seeds")
    os.makedirs(out, exist_ok=True)
    stereo = samples(200, 2)
    smpl = struct.pack("<9I", 0, 0, 22675, 60, 0, 0, 0, 1, 0) + struct.pack("<6I", 1, 0, 20, 180, 0, 0)
    seeds = {
        "wav_plain": riff(fmt(1, 2, 48000, 4, 16), chunk(b"data", stereo)),
        "wav_list_smpl": riff(fmt(1, 2, 48000, 4, 16), chunk(b"LIST", b"INFOISFT\x04\0\0\0trx\0"),
                              chunk(b"smpl", smpl), chunk(b"data", stereo)),
        "wav_data_first": riff(chunk(b"data", samples(300, 1)), fmt(1, 1, 22050, 2, 16)),
        "wav_fmt18": riff(fmt(1, 2, 44100, 4, 16, b""), chunk(b"data", stereo)),
        "wav_kels": kels(20, 150, riff(fmt(1, 2, 48000, 4, 16), chunk(b"data", stereo))),
        "ogg_mono": ogg(1, 22050, 5000),
        "ogg_kels": kels(1000, 4000, ogg(2, 22050, 5000)),
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
