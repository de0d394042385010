"""Benchmark: Optimize decompression cost against the size of its output, for payloads
built to be expensive (hostile containers, not what the compressor writes).

Each case is a container whose header names a rewrite ("path_tree") over a payload that
holds no block, or no rewrite at all for the baseline, or names "columnar" over columnar
blocks (one-byte values, one long dictionary text repeated, blocks nested 60 deep), decoded in a fresh process so its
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
import struct

import zstandard

import peak_memory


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


def columnar_rows(size: int) -> tuple[bytes, bytes]:
    """A columnar block of one-byte values, and the rows it stands for (about `size` bytes)."""
    count = size // 8
    block = b'{"_y":"columnar","_k":["a"],"_c":[[' + b"0," * (count - 1) + b"0]]}"
    return block, b"[" + b",".join([b'{"a":0}'] * count) + b"]"


def columnar_dictionary(size: int) -> tuple[bytes, bytes]:
    """One long dictionary text repeated by index: rows about `size` bytes from a small block."""
    text = b'"' + b"x" * 1000 + b'"'
    count = size // (len(text) + 7)
    block = b'{"_y":"columnar","_k":["a"],"_d":{"a":[' + text + b']},"_c":[[' + b"0," * (count - 1) + b"0]]}"
    return block, b"[" + b",".join([b'{"a":' + text + b"}"] * count) + b"]"


def columnar_nested(size: int, generations: int) -> tuple[bytes, bytes]:
    """Blocks nested `generations` deep, each the last value of a long column of the one before."""
    per_level = max(2, size // generations // 8)
    block, rows = b"0", b"0"
    for _ in range(generations):
        block = b'{"_y":"columnar","_k":["a"],"_c":[[' + b"0," * per_level + block + b"]]}"
        rows = b"[" + b'{"a":0},' * per_level + b'{"a":' + rows + b"}]"
    return block, rows


def run(blob: bytes) -> tuple[int, float, int]:
    """Output size, seconds and peak memory of decoding `blob`, the fastest of three fresh processes."""
    best = min((peak_memory.measure_bytes("decompress", "Optimize", blob) for _ in range(3)), key=lambda p: p.seconds)
    return best.output, best.seconds, best.peak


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
    # Columnar blocks: the rows they stand for are the output.
    expected = {}
    for name, (block, rows), kind in [
        ("columnar block of one-byte values", columnar_rows(big), "flat"),
        ("columnar dictionary text repeated", columnar_dictionary(big), "flat"),
        ("columnar blocks nested 60 deep", columnar_nested(small, 60), "nested"),
    ]:
        cases.append((name, block, ["columnar"], kind))
        expected[name] = len(rows)
    print(f"{'case':44} {'output':>10} {'peak/output':>12} {'s':>8} {'s/MB vs flat':>13}")
    base_rate = None
    for name, payload, strategies, kind in cases:
        size, seconds, peak = run(container(payload, strategies))
        assert size == expected.get(name, len(payload)), (name, size, expected.get(name, len(payload)))
        rate = seconds / (size / 1e6)
        if kind == "base":
            base_rate = rate
        relative = f"{rate / base_rate:13.2f}" if kind == "nested" and base_rate else f"{'':13}"
        print(f"{name:44} {size / 2**20:8.1f}Mi {peak / size:12.2f} {seconds:8.3f} {relative}")


if __name__ == "__main__":
    main()
