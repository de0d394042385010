"""Benchmark: Optimize decompression cost against the size of its output, for payloads
built to be expensive (hostile containers, not what the compressor writes).

Each case is a container whose header names a rewrite ("path_tree") over a payload that
holds no block, or no rewrite at all for the baseline, decoded in a fresh process so its
peak resident memory can be read (the process's peak, less what it held before decoding). Reported per case: output size, peak memory
beyond the interpreter's own as a multiple of the output, and decoding time per MB of
output as a ratio to the flat array of the same size (1.0 = as fast as the flattest text).

    python3 bench/decode_bounds.py [--mb 256] [--nested-mb 16]

Goals: peak memory beyond the interpreter at most about 3x the output, whatever the
payload holds; time linear in the text, whatever its nesting (nested / flat near 1).
"""
from __future__ import annotations

import argparse
import json
import os
import struct
import subprocess
import sys
import tempfile

import zstandard

# The peak is the kernel's high-water mark, reset just before decoding (a
# forked child inherits its parent's, so ru_maxrss would tell the parent's size).
CHILD = r"""
import sys, time
import tovak_codec as tc

def status(field):
    return int(open("/proc/self/status").read().split(field + ":")[1].split()[0]) * 1024

blob = open(sys.argv[1], "rb").read()
with open("/proc/self/clear_refs", "w") as f:
    f.write("5")
before = status("VmRSS")
start = time.perf_counter()
out = tc.decompress(blob, tc.Compression.Optimize)
seconds = time.perf_counter() - start
print(len(out), seconds, status("VmHWM") - before)
"""


def container(payload: bytes, strategies: list[str]) -> bytes:
    header = json.dumps({"version": 3, "strategies": strategies}, separators=(",", ":")).encode()
    frame = zstandard.ZstdCompressor(level=3).compress(payload)
    return b"XKQB\x03" + struct.pack(">I", len(header)) + header + frame


def flat_array(size: int) -> bytes:
    return b"[" + b"0," * (size // 2 - 1) + b"0]"


def flat_object(size: int) -> bytes:
    # Short members: "k":0 is six bytes with its comma.
    count = size // 6
    return b"{" + b",".join(b'"k":0' for _ in range(count)) + b"}"


def nested(size: int, depth: int) -> bytes:
    """`depth` arrays around a flat run of elements, the same text size as `size`."""
    inner = flat_array(size - 2 * depth)
    return b"[" * (depth - 1) + inner + b"]" * (depth - 1)


def nested_objects(size: int, depth: int) -> bytes:
    """Objects nested `depth` deep, each holding a long array beside its child."""
    per_level = max(2, (size // depth - 16) // 2)
    level = b"[" + b"0," * (per_level - 1) + b"0]"
    text = b"0"
    for _ in range(depth):
        text = b'{"a":' + level + b',"b":' + text + b"}"
    return text


def run(blob: bytes) -> tuple[int, float, int]:
    with tempfile.NamedTemporaryFile(suffix=".xkqb", delete=False) as f:
        f.write(blob)
        path = f.name
    try:
        best = None
        for _ in range(3):
            result = subprocess.run([sys.executable, "-c", CHILD, path], capture_output=True, text=True, check=True)
            size, seconds, peak = result.stdout.split()
            sample = (int(size), float(seconds), int(peak))
            best = sample if best is None or sample[1] < best[1] else best
        return best
    finally:
        os.unlink(path)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--mb", type=int, default=256, help="size of the flat payloads (MiB)")
    parser.add_argument("--nested-mb", type=int, default=16, help="size of the nested payloads (MiB)")
    args = parser.parse_args()
    big, small = args.mb << 20, args.nested_mb << 20

    cases = [
        ("flat array, no rewrite named", flat_array(big), [], "flat"),
        ("flat array, path_tree named", flat_array(big), ["path_tree"], "flat"),
        ("object of many members, path_tree named", flat_object(big), ["path_tree"], "flat"),
        ("flat array (nesting baseline)", flat_array(small), ["path_tree"], "base"),
        ("nested 100 arrays deep", nested(small, 100), ["path_tree"], "nested"),
        ("nested 199 arrays deep", nested(small, 199), ["path_tree"], "nested"),
        ("nested 199 objects, arrays at each level", nested_objects(small, 199), ["path_tree"], "nested"),
    ]
    print(f"{'case':44} {'output':>10} {'peak/output':>12} {'s':>8} {'s/MB vs flat':>13}")
    base_rate = None
    for name, payload, strategies, kind in cases:
        size, seconds, peak = run(container(payload, strategies))
        assert size == len(payload), (name, size, len(payload))
        rate = seconds / (size / 1e6)
        if kind == "base":
            base_rate = rate
        relative = f"{rate / base_rate:13.2f}" if kind == "nested" and base_rate else f"{'':13}"
        print(f"{name:44} {size / 2**20:8.1f}Mi {peak / size:12.2f} {seconds:8.3f} {relative}")


if __name__ == "__main__":
    main()
