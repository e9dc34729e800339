#!/usr/bin/env python3
"""The HEX reader of lumo-cli against python3-intelhex, a widely used Intel HEX library.

Files are written by the library (our own random images: records of 1 to 255 data bytes,
addresses across 64 KiB boundaries, start addresses, LF and CR LF), then spoiled in the
ways files go wrong (unknown record types, check sums, stray digits and text, missing
record marks, lengths, overlapping records, misplaced start and address records), and
the library's own sample files are added when it ships them. For each file:

  - the library refuses it: `lumo-cli hexfile` refuses it too (exit 1, the format error
    naming the line the library names);
  - the library accepts it and every data byte lies below the image's last byte:
    `hexfile --out` gives the library's bytes, 0xFF elsewhere (a file without data bytes
    may instead be answered "no record");
  - otherwise (data at the last byte or above): an answer, not compared.

Usage: hex_peer_check.py LUMO_CLI [--files N] [--seed S] [--keep DIR]
Exit 0 when all agree, 1 with the disagreements listed, 77 when intelhex is missing.
"""
import argparse
import io
import os
import random
import subprocess
import sys
import tempfile

try:
    import intelhex
except ImportError:
    print("skipped: python3-intelhex is not installed")
    sys.exit(77)

SIZES = (32768, 65536)
FORMAT_ERROR = "Chyba formátu HEX souboru"
NO_RECORD = "Žádný záznam v HEX souboru"
BOUND = "sahá do posledního bajtu paměti"


def record(rtype, address, data):
    body = bytes([len(data), (address >> 8) & 0xFF, address & 0xFF, rtype]) + bytes(data)
    return ":" + (body + bytes([(-sum(body)) & 0xFF])).hex().upper()


def parse(line):
    raw = bytes.fromhex(line[1:])
    return raw[3], (raw[1] << 8) | raw[2], raw[4:4 + raw[0]]


def written_by_library(rng):
    """A random image written by the library, as text with LF line ends."""
    ih = intelhex.IntelHex()
    size = rng.choice(SIZES)
    for _ in range(rng.randint(1, 4)):
        start = rng.randrange(0, size + (0x40000 if rng.random() < 0.2 else 0))
        length = rng.choice((1, 7, 64, 300, 2000, rng.randint(1, 9000)))
        for a in range(start, start + length):
            ih[a] = rng.randrange(256)
    if rng.random() < 0.3:
        ih.start_addr = {"EIP": rng.randrange(1 << 32)} if rng.random() < 0.5 else {
            "CS": rng.randrange(1 << 16), "IP": rng.randrange(1 << 16)}
    out = io.StringIO()
    ih.write_hex_file(out, write_start_addr=True, byte_count=rng.choice((1, 16, 32, 122, 123, 200, 255)))
    return out.getvalue().replace("\r\n", "\n")


def spoil(text, rng):
    """The text with one thing changed the way files go wrong (or left alone)."""
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    data = [i for i, l in enumerate(lines) if l.startswith(":") and len(l) >= 11 and l[7:9] == "00"]
    i = rng.choice(data) if data else 0
    kind = rng.randrange(18)
    if kind == 0:  # unknown record type, correct check sum
        _, a, d = parse(lines[i])
        lines[i] = record(rng.choice((0x06, 0x07, 0x10, 0x80, 0xFF)), a, d)
    elif kind == 1:  # one check-sum digit
        lines[i] = lines[i][:-1] + ("0" if lines[i][-1] != "0" else "1")
    elif kind == 2:  # digits after the check sum
        lines[i] += rng.choice(("00", "0", "FF", "A"))
    elif kind == 3:  # text after the check sum
        lines[i] += rng.choice((" ", "\t", " ; comment"))
    elif kind == 4:  # no record mark
        lines[i] = lines[i][1:]
    elif kind == 5:  # a length byte shorter or longer than the data
        t, a, d = parse(lines[i])
        body = bytes([(len(d) + rng.choice((-1, 1))) & 0xFF, a >> 8, a & 0xFF, t]) + d
        lines[i] = ":" + (body + bytes([(-sum(body)) & 0xFF])).hex().upper()
    elif kind == 6:  # the same record twice
        lines.insert(i + 1, lines[i])
    elif kind == 7:  # overlapping records with other bytes
        t, a, d = parse(lines[i])
        lines.insert(i + 1, record(0, (a + len(d) // 2) & 0xFFFF, bytes(b ^ 0x5A for b in d)))
    elif kind == 8:  # a start-address record before data
        lines.insert(i, record(rng.choice((3, 5)), 0, bytes(rng.randrange(256) for _ in range(4))))
    elif kind == 9:  # two start-address records
        lines.insert(0, record(5, 0, b"\0\0\1\0"))
        lines.insert(i + 1, record(3, 0, b"\0\0\2\0"))
    elif kind == 10:  # a segment base where a linear base stood, or a new one
        lines.insert(i, record(2, 0, bytes((rng.randrange(0x2000) >> 8, rng.randrange(256)))))
    elif kind == 11:  # address records of the wrong shape
        lines.insert(i, rng.choice((record(4, 0x0010, b"\0\0"), record(4, 0, b"\0"), record(2, 0, b"\0\0\0"),
                                    record(5, 0, b"\0\0\0"), record(3, 4, b"\0\0\0\0"))))
    elif kind == 12:  # an end record with data, or one in the middle
        lines.insert(i, record(1, 0, b"\0") if rng.random() < 0.5 else ":00000001FF")
    elif kind == 13:  # blank lines, lower case, spaces only
        lines.insert(i, rng.choice(("", "", " ", "\t")))
        lines[i - 1 if i else 0] = lines[i - 1 if i else 0].lower()
    elif kind == 14:  # a record mark alone, a short record
        lines.insert(i, rng.choice((":", ":00", ":00000000")))
    elif kind == 15:  # a character that is no hex digit
        p = rng.randrange(1, len(lines[i]))
        lines[i] = lines[i][:p] + rng.choice("G@:xZ/") + lines[i][p + 1:]
    elif kind == 16:  # cut off: no end record
        lines = [l for l in lines if l != ":00000001FF"]
    end = "\r\n" if rng.random() < 0.3 else "\n"
    return end.join(lines) + end


def samples_of_the_library():
    try:
        import intelhex.test as t
    except ImportError:
        return []
    return [v for k, v in sorted(vars(t).items()) if k.startswith("hex") and isinstance(v, str) and ":" in v]


def library_verdict(path):
    """(None, IntelHex) when the library accepts the file, (line or 0, None) otherwise."""
    try:
        return None, intelhex.IntelHex(path)
    except intelhex.IntelHexError as e:
        return getattr(e, "line", 0) or 0, None
    except UnicodeDecodeError:
        return 0, None


def check(cli, path, size, work):
    refused_at, ih = library_verdict(path)
    out = os.path.join(work, "image.bin")
    if os.path.exists(out):
        os.remove(out)
    r = subprocess.run([cli, "hexfile", path, "--size", str(size), "--out", out], capture_output=True, text=True)
    said = r.stdout.strip()
    if r.returncode not in (0, 1) or r.stderr:
        return "exit %d, stderr %r" % (r.returncode, r.stderr)
    if refused_at is not None:
        if r.returncode != 1 or not said.startswith(FORMAT_ERROR):
            return "the library refuses it (line %d), lumo-cli: %r" % (refused_at, said)
        # An earlier line only for data that reach the image's last byte, which the
        # library cannot know.
        if refused_at and (", řádek %d:" % refused_at) not in said and BOUND not in said:
            return "the library refuses line %d, lumo-cli: %r" % (refused_at, said)
        return None
    addresses = ih.addresses()
    if addresses and addresses[-1] >= size - 1:
        return None  # data at the image's last byte or above: the device never takes them
    if not addresses and r.returncode == 1 and said.startswith(NO_RECORD):
        return None
    if r.returncode != 0:
        return "the library accepts it, lumo-cli: %r" % said
    expected = bytes(ih.tobinarray(start=0, size=size))
    with open(out, "rb") as f:
        got = f.read()
    if got != expected:
        first = next(i for i in range(size) if i >= len(got) or got[i] != expected[i])
        return "image differs from 0x%X on" % first
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("cli")
    ap.add_argument("--files", type=int, default=700)
    ap.add_argument("--seed", type=int, default=2026)
    ap.add_argument("--keep", help="write the files here and keep them")
    args = ap.parse_args()
    rng = random.Random(args.seed)
    with tempfile.TemporaryDirectory(prefix="lumo-hex-peer-") as tmp:
        work = args.keep or tmp
        os.makedirs(work, exist_ok=True)
        texts = [("sample%d" % n, s) for n, s in enumerate(samples_of_the_library())]
        while len(texts) < args.files:
            base = written_by_library(rng)
            texts.append(("file%d" % len(texts), base if rng.random() < 0.25 else spoil(base, rng)))
        failures, refused = [], 0
        for n, (name, text) in enumerate(texts):
            path = os.path.join(work, name + ".hex")
            with open(path, "w", newline="") as f:
                f.write(text)
            refused += library_verdict(path)[0] is not None
            problem = check(args.cli, path, SIZES[n % 2], work)
            if problem:
                failures.append("%s (%d bytes): %s" % (path, SIZES[n % 2], problem))
        print("%d files (%d of the library's own, %d refused by it), %d disagreements"
              % (len(texts), sum(name.startswith("sample") for name, _ in texts), refused, len(failures)))
        for f in failures[:40]:
            print("  " + f)
        if failures and not args.keep:
            print("(run with --keep DIR to look at the files)")
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
