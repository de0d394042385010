"""Peak memory of one codec call, in a fresh process: what the call adds to what the process already held.

The child reads its input file, imports the codecs, resets the kernel's high-water mark of its resident
memory (a forked child inherits its parent's, so ru_maxrss would tell the parent's size), makes the one
call, and reports the output size, the call's seconds and its peak resident memory above the level it
held just before the call.
"""
from __future__ import annotations

import os
import subprocess
import sys
import tempfile
from dataclasses import dataclass

CHILD = r"""
import sys, time
sys.path[:] = [p for p in sys.path if p]  # not the current directory: the repository's tovak_codec/ has no module
import tovak_codec as tc
import zstandard

def status(field):
    return int(open("/proc/self/status").read().split(field + ":")[1].split()[0]) * 1024

operation, codec, path = sys.argv[1:]
data = open(path, "rb").read()
if codec == "zstd-9":
    call = (lambda d: zstandard.ZstdCompressor(level=9).compress(d)) if operation == "compress" else \
           (lambda d: zstandard.ZstdDecompressor().decompress(d))
else:
    method = getattr(tc.Compression, codec)
    call = (lambda d: tc.compress(d, method)) if operation == "compress" else (lambda d: tc.decompress(d, method))
with open("/proc/self/clear_refs", "w") as f:
    f.write("5")
before = status("VmRSS")
start = time.perf_counter()
out = call(data)
seconds = time.perf_counter() - start
print(len(out), seconds, status("VmHWM") - before)
"""


@dataclass
class Peak:
    output: int    # bytes the call returned
    seconds: float
    peak: int      # resident bytes above the level before the call


def measure_file(operation: str, codec: str, path: str, runs: int = 1) -> Peak:
    """`operation` "compress" or "decompress" of the file at `path` with `codec` (a Compression name, or
    "zstd-9"); the run with the least peak memory of `runs` fresh processes."""
    best = None
    for _ in range(runs):
        result = subprocess.run([sys.executable, "-c", CHILD, operation, codec, path],
                                capture_output=True, text=True, check=True)
        size, seconds, peak = result.stdout.split()
        sample = Peak(int(size), float(seconds), int(peak))
        best = sample if best is None or sample.peak < best.peak else best
    return best


def measure_bytes(operation: str, codec: str, data: bytes, runs: int = 1) -> Peak:
    """As measure_file, for bytes held in memory (written to a temporary file for the child)."""
    with tempfile.NamedTemporaryFile(suffix=".in", delete=False) as f:
        f.write(data)
        path = f.name
    try:
        return measure_file(operation, codec, path, runs)
    finally:
        os.unlink(path)
