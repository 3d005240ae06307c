"""The source tree of bench/run-gui-bench: small files of 1 to 8 KB of real
text, 100 a folder, laid out and filled as backup_bench --small-files lays
out and fills its tree (same text, same sizes, same names)."""

import os

FILES_PER_FOLDER = 100
SMALLEST = 1024
LARGEST = 8192
TEXT_POOL_BYTES = 16 << 20
TEXT_ROOTS = ("/usr/share/common-licenses", "/usr/share/doc", "/usr/share/perl5", "/usr/include")
_MASK = (1 << 64) - 1


class SplitMix:
    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & _MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & _MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & _MASK
        return z ^ (z >> 31)


def _regular_files(folder):
    """Regular files below `folder` in the order of a depth-first walk that
    enters each folder where it meets it; links are passed over."""
    try:
        entries = list(os.scandir(folder))
    except OSError:
        return
    for entry in entries:
        try:
            if entry.is_symlink():
                continue
            if entry.is_dir():
                yield from _regular_files(entry.path)
            elif entry.is_file():
                yield entry
        except OSError:
            continue


def text_pool():
    """Documentation, licences and headers holding no zero byte, up to
    TEXT_POOL_BYTES."""
    parts, size = [], 0
    for root in TEXT_ROOTS:
        for entry in _regular_files(root):
            try:
                length = entry.stat().st_size
                if length == 0 or length > (1 << 20):
                    continue
                with open(entry.path, "rb") as file:
                    data = file.read()
            except OSError:
                continue
            if b"\0" not in data:
                parts.append(data)
                size += len(data)
            if size >= TEXT_POOL_BYTES:
                return b"".join(parts)
    pool = b"".join(parts)
    if len(pool) < LARGEST:
        raise RuntimeError("found too little text below /usr/share and /usr/include")
    return pool


def build(tree, count):
    """Writes `count` files below `tree`; returns (files, bytes)."""
    pool = text_pool()
    seed = SplitMix(42)
    total = 0
    for i in range(count):
        folder = os.path.join(tree, f"d{i // FILES_PER_FOLDER // 10}", f"e{i // FILES_PER_FOLDER}")
        if i % FILES_PER_FOLDER == 0:
            os.makedirs(folder, exist_ok=True)
        size = SMALLEST + seed.next() % (LARGEST - SMALLEST + 1)
        offset = seed.next() % (len(pool) - size)
        with open(os.path.join(folder, f"f{i}.txt"), "wb") as file:
            file.write(pool[offset:offset + size])
        total += size
    return count, total
