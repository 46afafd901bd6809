#!/usr/bin/env python3
"""Builds the fixtures of the zip reader, checksum and import tests.

  zips/        archives for the zip reader (Python's zipfile, some patched
               afterwards); <name>.entries/<i> holds entry i's bytes
  saves/       saves (260,000 bytes, records with check bytes) and zips
               holding them, for the save import; <name>.entries/<i> as above
  checksums/   data.bin and its CRC-32 and SHA-256 (zlib, hashlib), whole
               and for many prefixes
  elf/         stand-ins for the game's library (clang, GNU ld): lib120.so
               (AArch64, 4 entry points), lib113.so (32-bit ARM, 6), and
               variants without an entry point or without section headers
  packages/    synthetic game files: v120/ (the three 1.2.0 packages),
               v113/ (a 1.1.3 package and, in obb/, its data file), bad/
               (wrong, damaged and unsafe packages), digests.txt (the
               SHA-256 of every role, in the digest table's format)
"""

import argparse
import hashlib
import io
import os
import random
import shutil
import struct
import subprocess
import sys
import zipfile
import zlib

OBB113 = "main.113.com.orvane.android_googleplay.tsl_gp.obb"


def rand_bytes(rng, n):
    return bytes(rng.getrandbits(8) for _ in range(n)) if n < 4096 else rng.randbytes(n)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def make_zip(path, entries, comment=b"", stream=False):
    """entries: (name, data, method) tuples; a name ending '/' is a folder."""
    buf = io.BytesIO()

    class Unseekable(io.RawIOBase):
        def writable(self):
            return True

        def write(self, b):
            return buf.write(b)

    target = Unseekable() if stream else buf
    with zipfile.ZipFile(target, "w") as z:
        for name, data, method in entries:
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
            info.compress_type = method
            info.external_attr = (0o40755 << 16 | 0x10) if name.endswith("/") else 0o644 << 16
            if stream:
                with z.open(info, "w") as w:
                    w.write(data)
            else:
                z.writestr(info, data)
        z.comment = comment
    data = buf.getvalue()
    write(path, data)
    folder = path + ".entries"
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for i, (_, payload, _) in enumerate(entries):
        write(os.path.join(folder, str(i)), payload)
    return data


def end_record(data):
    at = data.rfind(b"PK\x05\x06")
    assert at >= 0
    return at


def central_headers(data):
    at = end_record(data)
    count, size, offset = struct.unpack_from("<HII", data, at + 10)
    heads = []
    p = offset
    for _ in range(count):
        assert data[p:p + 4] == b"PK\x01\x02"
        n, x, c = struct.unpack_from("<HHH", data, p + 28)
        heads.append(p)
        p += 46 + n + x + c
    return heads


def patch(data, offset, fmt, value):
    b = bytearray(data)
    struct.pack_into(fmt, b, offset, value)
    return bytes(b)


def make_zips(out, rng):
    d = os.path.join(out, "zips")
    os.makedirs(d, exist_ok=True)
    S, D = zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED
    text = b"".join(b"line %d of the deflated text\n" % i for i in range(8000))
    make_zip(os.path.join(d, "stored.zip"),
             [("a.txt", b"hello stored\n" * 100, S), ("dir/", b"", S), ("dir/b.bin", rand_bytes(rng, 3000), S)])
    make_zip(os.path.join(d, "deflated.zip"),
             [("text.txt", text, D), ("random.bin", rand_bytes(rng, 50000), D)])
    make_zip(os.path.join(d, "empty.zip"), [("empty", b"", S), ("empty_deflated", b"", D)])
    # Deflated streams of many lengths, of text and of noise: their last codes
    # end at every bit position near the end of the input.
    make_zip(os.path.join(d, "deflated_sizes.zip"),
             [("e%03d" % i, (text[:i * 37] if i % 2 else rand_bytes(rng, i * 11)), D) for i in range(120)])
    make_zip(os.path.join(d, "descriptor.zip"),
             [("streamed.txt", text[:30000], D), ("streamed_stored.bin", rand_bytes(rng, 5000), S)], stream=True)
    comment = bytes(rng.randrange(32, 127) for _ in range(65535))
    data = make_zip(os.path.join(d, "comment_max.zip"), [("c.txt", b"comment test", S)], comment=comment)
    # One byte more after the end record's comment: the record now lies
    # further back than the longest comment allows.
    write(os.path.join(d, "comment_far.zip"), data + b"!")
    data = make_zip(os.path.join(d, "two.zip"), [("one.txt", b"first", S), ("two.txt", b"second", S)])
    at = end_record(data)
    write(os.path.join(d, "entries_ffff.zip"), patch(patch(data, at + 8, "<H", 0xFFFF), at + 10, "<H", 0xFFFF))
    size, = struct.unpack_from("<I", data, at + 12)
    write(os.path.join(d, "dir_mid_header.zip"), patch(data, at + 12, "<I", size - 20))
    write(os.path.join(d, "dir_offset_ffffffff.zip"), patch(data, at + 16, "<I", 0xFFFFFFFF))
    write(os.path.join(d, "dir_past_end.zip"), patch(data, at + 12, "<I", size + 1000))
    heads = central_headers(data)
    write(os.path.join(d, "crc_mismatch.zip"), patch(data, heads[1] + 16, "<I", zlib.crc32(b"second") ^ 1))
    write(os.path.join(d, "method_unknown.zip"), patch(data, heads[1] + 10, "<H", 99))
    write(os.path.join(d, "local_bad_signature.zip"), patch(data, 0, "<I", 0x04034b51))
    write(os.path.join(d, "local_offset_far.zip"), patch(data, heads[1] + 42, "<I", len(data) - 10))
    write(os.path.join(d, "size_past_end.zip"), patch(patch(data, heads[1] + 20, "<I", len(data) - 40),
                                                      heads[1] + 24, "<I", len(data) - 40))
    data = make_zip(os.path.join(d, "deflated_one.zip"), [("t.txt", text[:20000], D)])
    heads = central_headers(data)
    write(os.path.join(d, "deflate_size_short.zip"), patch(data, heads[0] + 24, "<I", 20001))
    b = bytearray(data)
    for i in range(40, 60):
        b[i] ^= 0x5A
    write(os.path.join(d, "deflate_garbage.zip"), bytes(b))
    write(os.path.join(d, "crc_mismatch_deflated.zip"), patch(data, heads[0] + 16, "<I", zlib.crc32(text[:20000]) ^ 4))
    make_zip(os.path.join(d, "big_entry.zip"), [("big.bin", rand_bytes(rng, 1048577), S)])
    make_zip(os.path.join(d, "limit_entry.zip"), [("limit.bin", rand_bytes(rng, 1048576), S)])
    make_zip(os.path.join(d, "long_name.zip"), [("n" * 400, b"long name", S)])
    make_zip(os.path.join(d, "no_entries.zip"), [])
    write(os.path.join(d, "tiny.zip"), data[-21:])


def make_save(rng, times):
    """A save with the records of `times` (record -> play time in seconds) in use."""
    b = bytearray(260000)
    b[5] = 3
    for record, seconds in times.items():
        at = 128 + record * 15196
        b[at] = 3
        struct.pack_into(">I", b, at + 3, seconds)
        b[at + 7:at + 15195] = rand_bytes(rng, 15188)
        b[at + 15195] = sum(b[at:at + 15195]) & 0xFF
    b[13] = max(times) if times else 0
    return bytes(b)


def make_saves(out, rng):
    d = os.path.join(out, "saves")
    os.makedirs(d, exist_ok=True)
    S, D = zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED
    save = make_save(rng, {0: 600, 4: 7300})
    other = make_save(rng, {2: 90})
    write(os.path.join(d, "save.bin"), save)
    # The first entry named save.bin after its last "/" is the one taken.
    make_zip(os.path.join(d, "nested.zip"),
             [("readme.txt", b"a save from another device\n", D), ("mysave.bin", other, S), ("backup/", b"", S),
              ("backup/device/save.bin", save, D), ("save.bin", other, D)])
    make_zip(os.path.join(d, "stored.zip"), [("save.bin", save, S)])
    make_zip(os.path.join(d, "big_entry.zip"), [("save.bin", bytes(2 << 20), D)])
    make_zip(os.path.join(d, "no_save.zip"), [("saves/save.bin.bak", save, S), ("other.bin", other, D)])
    make_zip(os.path.join(d, "empty_save.zip"), [("save.bin", make_save(rng, {}), D)])
    data = make_zip(os.path.join(d, "crc_mismatch.zip"), [("save.bin", save, S)])
    heads = central_headers(data)
    write(os.path.join(d, "crc_mismatch.zip"), patch(data, heads[0] + 16, "<I", zlib.crc32(save) ^ 1))


def make_checksums(out, rng):
    d = os.path.join(out, "checksums")
    data = rand_bytes(rng, 1000003)
    write(os.path.join(d, "data.bin"), data)
    lengths = list(range(0, 200)) + [1000, 4095, 4096, 4097, 65535, 65536, 65537, 999999, len(data)]
    lines = ["%d %08x %s" % (n, zlib.crc32(data[:n]), hashlib.sha256(data[:n]).hexdigest()) for n in lengths
             if n <= len(data)]
    write(os.path.join(d, "data.txt"), ("\n".join(lines) + "\n").encode())


def run(cmd):
    r = subprocess.run(cmd, capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit(" ".join(cmd) + "\n" + r.stdout + r.stderr)


def strip_sections(src, dst):
    data = bytearray(open(src, "rb").read())
    if data[4] == 2:
        struct.pack_into("<Q", data, 40, 0)
        struct.pack_into("<HHH", data, 58, 0, 0, 0)
    else:
        struct.pack_into("<I", data, 32, 0)
        struct.pack_into("<HHH", data, 46, 0, 0, 0)
    write(dst, bytes(data))


def make_elves(out, clang, ld, src):
    d = os.path.join(out, "elf")
    os.makedirs(d, exist_ok=True)
    builds = [("lib120", "aarch64-linux-gnu", "aarch64linux", 4, "gnu"),
              ("lib120_noentry", "aarch64-linux-gnu", "aarch64linux", 3, "gnu"),
              ("lib120_sysv", "aarch64-linux-gnu", "aarch64linux", 4, "sysv"),
              ("lib113", "arm-linux-gnueabi", "armelf_linux_eabi", 6, "sysv"),
              ("lib113_gnu", "arm-linux-gnueabi", "armelf_linux_eabi", 6, "gnu"),
              ("lib113_noentry", "arm-linux-gnueabi", "armelf_linux_eabi", 4, "sysv")]
    for name, target, emulation, entries, hash_style in builds:
        obj = os.path.join(d, name + ".o")
        run([clang, "--target=" + target, "-fPIC", "-O1", "-ffreestanding", "-DENTRY_POINTS=%d" % entries,
             "-c", src, "-o", obj])
        run([ld, "-m", emulation, "-shared", "--hash-style=" + hash_style, "-o", os.path.join(d, name + ".so"), obj])
        os.remove(obj)
        strip_sections(os.path.join(d, name + ".so"), os.path.join(d, name + "_nosections.so"))


def make_packages(out, rng):
    d = os.path.join(out, "packages")
    shutil.rmtree(d, ignore_errors=True)
    S, D = zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED
    elf = os.path.join(out, "elf")
    lib120 = open(os.path.join(elf, "lib120.so"), "rb").read()
    lib113 = open(os.path.join(elf, "lib113.so"), "rb").read()
    manifest = ("AndroidManifest.xml", b"<manifest package='com.orvane.android_googleplay.tsl_gp'/>", D)
    raw = [("res/raw/", b"", S), ("res/raw/pack.bin", rand_bytes(rng, 40000), D),
           ("res/raw/sub/music.ogg", rand_bytes(rng, 10000), S), ("res/raw/empty.dat", b"", S),
           ("res/drawable/icon.png", b"png", S), ("res/rawfile.txt", b"not raw", S)]
    obb120 = rand_bytes(rng, 3 * 1024 * 1024 + 123)
    v120 = os.path.join(d, "v120")
    base = make_zip(os.path.join(v120, "base.apk"), [manifest, ("classes.dex", b"dex\n035", D)] + raw)
    split = make_zip(os.path.join(v120, "split_config.arm64_v8a.apk"),
                     [manifest, ("lib/arm64-v8a/libgamecore.so", lib120, S)])
    assets = make_zip(os.path.join(v120, "split_asset_pack.apk"), [manifest, ("assets/main.obb", obb120, S)])

    v113 = os.path.join(d, "v113")
    apk113 = make_zip(os.path.join(v113, "tessera113.apk"),
                      [manifest, ("lib/armeabi/libgamecore.so", lib113, S),
                       ("res/raw/r113.bin", rand_bytes(rng, 20000), D),
                       ("assets/padding.bin", rand_bytes(rng, 1200000), S)])
    obb113 = make_zip(os.path.join(v113, "obb", OBB113), [("data.pak", rand_bytes(rng, 1500000), S)])

    bad = os.path.join(d, "bad")
    make_zip(os.path.join(bad, "split_nolib.apk"), [manifest, ("lib/x86/libgamecore.so", lib120, S)])
    make_zip(os.path.join(bad, "split_wronglib.apk"), [manifest, ("lib/arm64-v8a/libgamecore.so", lib113, S)])
    noentry = open(os.path.join(elf, "lib120_noentry.so"), "rb").read()
    make_zip(os.path.join(bad, "split_noentry.apk"), [manifest, ("lib/arm64-v8a/libgamecore.so", noentry, S)])
    heads = central_headers(split)
    write(os.path.join(bad, "split_crc.apk"), patch(split, heads[1] + 16, "<I", zlib.crc32(lib120) ^ 1))
    heads = central_headers(assets)
    write(os.path.join(bad, "assets_crc.apk"), patch(assets, heads[1] + 16, "<I", zlib.crc32(obb120) ^ 1))
    make_zip(os.path.join(bad, "assets_noobb.apk"), [manifest, ("assets/other.obb", b"x", S)])
    write(os.path.join(bad, "base_notzip.apk"), rand_bytes(rng, 5000))
    unsafe = ["res/raw/..", "res/raw/sub/.", "res/raw/back\\slash.bin", "res/raw/ctl\x01.bin", "res/raw/del\x7f.bin"]
    for i, name in enumerate(unsafe):
        make_zip(os.path.join(bad, "base_unsafe_%d.apk" % i),
                 [manifest, ("res/raw/fine.bin", b"fine", S), (name, b"unsafe", S)])
    noentry113 = open(os.path.join(elf, "lib113_noentry.so"), "rb").read()
    make_zip(os.path.join(bad, "apk113_noentry.apk"),
             [manifest, ("lib/armeabi/libgamecore.so", noentry113, S), ("assets/padding.bin", rand_bytes(rng, 1100000), S)])
    write(os.path.join(bad, OBB113), rand_bytes(rng, 1100000))

    sha = lambda b: hashlib.sha256(b).hexdigest()
    roles = [("v120-base.apk", sha(base)), ("v120-split_config.arm64_v8a.apk", sha(split)),
             ("v120-split_asset_pack.apk", sha(assets)), ("v120-split_config.en.apk", ""),
             ("v120-split_config.xhdpi.apk", ""), ("v120-libgamecore.so", sha(lib120)),
             ("v120-main.obb", sha(obb120)), ("v113-apk", sha(apk113)), ("v113-obb", sha(obb113)),
             ("v113-libgamecore.so", sha(lib113))]
    write(os.path.join(d, "digests.txt"),
          ("# digests of the synthetic game files\n" +
           "".join(("%s %s\n" % r) if r[1] else "%s\n" % r[0] for r in roles)).encode())


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--clang")
    ap.add_argument("--ld")
    ap.add_argument("--stamp")
    args = ap.parse_args()
    here = os.path.dirname(os.path.abspath(__file__))
    rng = random.Random(20240611)
    make_zips(args.out, rng)
    make_saves(args.out, random.Random(20240612))
    make_checksums(args.out, rng)
    if args.clang and args.ld:
        make_elves(args.out, args.clang, args.ld, os.path.join(here, "libgame.c"))
        make_packages(args.out, rng)
    if args.stamp:
        write(args.stamp, b"")


if __name__ == "__main__":
    main()
