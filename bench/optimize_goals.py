"""Benchmark: Optimize against zstandard level 9 on every JSON input, judged against the pipeline's goals.

Optimize rewrites JSON and then stores it with zstd at level 9, so a user's alternative is zstd-9 on the
raw JSON. For every JSON file in bench/data/ this reports, as ours / zstd-9 in the same process:

- compression and decompression time (best of --runs samples, ours and zstd interleaved; each side
  decompresses its own output), split by whether the pipeline rewrote the document or stored it as it was;
- peak memory of one compression (as a multiple of the input) and one decompression (as a multiple of
  the output), each in a fresh process, above what that process held before the call (peak_memory.py);
- time per byte of a 20 MB document against its 1 MB slice (the same generator at 1 MB), compressing
  and decompressing, the two sizes interleaved.

Goals (limits on ours / zstd-9, or on the multiple):
  decompression: rewritten documents geometric mean <= 2, none above 4; nothing rewritten <= 1.05 each
  compression:   rewritten documents geometric mean <= 1.15, none above 1.5; nothing rewritten <= 1.1 each
  memory:        compression peak <= 3 x the input, decompression peak <= 2.5 x the output, every input
  flatness:      time per byte of the 20 MB document <= 1.2 x that of its 1 MB slice, both directions

    python3 bench/optimize_goals.py [--runs 5] [--match TEXT] [--no-memory]
"""
from __future__ import annotations

import argparse
import gc
import importlib.metadata
import math
import os
import sys
from dataclasses import dataclass, field
from pathlib import Path

import zstandard

import peak_memory
import system_libs
from optimize_output import container_strategies, round_trip
from timing import compare

try:
    import tovak_codec
    from tovak_codec import Compression
except ImportError as exc:  # the package is built separately: `python3 -m pip install --no-build-isolation .`
    sys.exit(f"tovak_codec is not importable ({exc}); install it first: python3 -m pip install --no-build-isolation .")

DATA_DIR = Path(__file__).resolve().parent / "data"
MB = 1e6

# Limits on ours / zstd-9 for time, on multiples of the input or output for memory.
DECOMP_REWRITTEN_GM, DECOMP_REWRITTEN_MAX, DECOMP_PLAIN = 2.0, 4.0, 1.05
COMP_REWRITTEN_GM, COMP_REWRITTEN_MAX, COMP_PLAIN = 1.15, 1.5, 1.1
COMP_PEAK, DECOMP_PEAK = 3.0, 2.5
FLAT = 1.2
# (large document, its slice made by the same generator): time per byte must not grow with size.
FLATNESS_PAIRS = (("deep_compat_table_20mb.json", "deep_compat_table_1mb.json"),)


@dataclass
class Row:
    name: str
    data: bytes
    strategies: list[str] = field(default_factory=list)
    read_back: str = ""
    size: float = math.nan          # ours / zstd-9, compressed bytes
    comp: float = math.nan          # ours / zstd-9, seconds
    decomp: float = math.nan
    ours_comp_s: float = math.nan
    ours_decomp_s: float = math.nan
    lib_comp: float = math.nan      # the system libzstd called bare / zstd-9 of the package: the library's share
    lib_decomp: float = math.nan
    comp_peak: float = math.nan     # multiples of the input (compression) and of the output (decompression)
    decomp_peak: float = math.nan
    ref_comp_peak: float = math.nan
    ref_decomp_peak: float = math.nan

    @property
    def rewritten(self) -> bool:
        return bool(self.strategies)

    def misses(self) -> list[str]:
        comp_limit, decomp_limit = (COMP_REWRITTEN_MAX, DECOMP_REWRITTEN_MAX) if self.rewritten else (COMP_PLAIN, DECOMP_PLAIN)
        out = []
        if not self.read_back:
            out.append("READ BACK DIFFERS")
        if self.comp > comp_limit:
            out.append(f"comp>{comp_limit:g}")
        if self.decomp > decomp_limit:
            out.append(f"decomp>{decomp_limit:g}")
        if self.comp_peak > COMP_PEAK:
            out.append(f"c-peak>{COMP_PEAK:g}")
        if self.decomp_peak > DECOMP_PEAK:
            out.append(f"d-peak>{DECOMP_PEAK:g}")
        return out


def ours_compress(data: bytes) -> bytes:
    return tovak_codec.compress(data, Compression.Optimize)


def ours_decompress(blob: bytes) -> bytes:
    return tovak_codec.decompress(blob, Compression.Optimize)


def measure_times(row: Row, runs: int, zc, zd) -> None:
    blob, ref_blob = ours_compress(row.data), zc.compress(row.data)
    row.strategies = container_strategies(blob) or []
    row.read_back = round_trip(row.data, ours_decompress(blob))
    row.size = len(blob) / len(ref_blob)
    comp = [(ours_compress, row.data), (zc.compress, row.data)]
    decomp = [(ours_decompress, blob), (zd.decompress, ref_blob)]
    if system_libs.ZstdFloor.available:  # the libzstd that the extension links, called bare
        floor = system_libs.ZstdFloor(row.data)
        comp.append((floor.compress, row.data))
        decomp.append((floor.decompress, floor.frame))
    times_c, times_d = compare(comp, runs), compare(decomp, runs)
    row.ours_comp_s, row.ours_decomp_s = times_c[0], times_d[0]
    row.comp, row.decomp = times_c[0] / times_c[1], times_d[0] / times_d[1]
    if len(times_c) > 2:
        row.lib_comp, row.lib_decomp = times_c[2] / times_c[1], times_d[2] / times_d[1]


def measure_memory(row: Row, path: Path, runs: int) -> None:
    """Peaks as multiples of what each call takes in (compression) or gives back (decompression)."""
    ratio = lambda p, size: p.peak / size
    row.comp_peak = ratio(peak_memory.measure_file("compress", "Optimize", str(path), runs), len(row.data))
    row.ref_comp_peak = ratio(peak_memory.measure_file("compress", "zstd-9", str(path), runs), len(row.data))
    out = peak_memory.measure_bytes("decompress", "Optimize", ours_compress(row.data), runs)
    row.decomp_peak = ratio(out, out.output)  # a rewrite may give back less whitespace than it took
    ref_blob = zstandard.ZstdCompressor(level=9).compress(row.data)
    row.ref_decomp_peak = ratio(peak_memory.measure_bytes("decompress", "zstd-9", ref_blob, runs), len(row.data))


@dataclass
class Flatness:
    large: str
    small: str
    comp: float      # ours: seconds per byte of the large document / of the small one
    decomp: float
    ref_comp: float  # the same for zstd-9, for context
    ref_decomp: float


def measure_flatness(large: bytes, small: bytes, runs: int, zc, zd) -> tuple[float, float, float, float]:
    """(ours comp, ours decomp, zstd comp, zstd decomp) per-byte time ratios, large over small."""
    per_byte = lambda big, little: (big / len(large)) / (little / len(small))
    blobs = [ours_compress(large), ours_compress(small)]
    refs = [zc.compress(large), zc.compress(small)]
    c = compare([(ours_compress, large), (ours_compress, small), (zc.compress, large), (zc.compress, small)], runs)
    d = compare([(ours_decompress, blobs[0]), (ours_decompress, blobs[1]),
                 (zd.decompress, refs[0]), (zd.decompress, refs[1])], runs)
    return per_byte(c[0], c[1]), per_byte(d[0], d[1]), per_byte(c[2], c[3]), per_byte(d[2], d[3])


def geomean(values: list[float]) -> float:
    return math.exp(sum(math.log(v) for v in values) / len(values)) if values else math.nan


def fmt(x: float, width: int = 6, digits: int = 2) -> str:
    return f"{x:{width}.{digits}f}" if math.isfinite(x) else f"{'-':>{width}}"


def print_rows(rows: list[Row]) -> None:
    head = (f"{'input':34} {'MB':>6}  {'rewrites':22} {'size':>5} {'comp':>6} {'decomp':>6} {'c MB/s':>7} "
            f"{'d MB/s':>7} {'lib c':>6} {'lib d':>6} {'c peak':>6} {'d peak':>6} {'zstd c':>6} {'zstd d':>6}  verdict")
    print(head)
    print("-" * len(head))
    for r in rows:
        misses = r.misses()
        print(f"{r.name:34} {len(r.data) / MB:6.2f}  {','.join(r.strategies) or 'none':22} {fmt(r.size, 5)} "
              f"{fmt(r.comp)} {fmt(r.decomp)} {fmt(len(r.data) / MB / r.ours_comp_s, 7, 1)} "
              f"{fmt(len(r.data) / MB / r.ours_decomp_s, 7, 1)} {fmt(r.lib_comp)} {fmt(r.lib_decomp)} {fmt(r.comp_peak)} {fmt(r.decomp_peak)} "
              f"{fmt(r.ref_comp_peak)} {fmt(r.ref_decomp_peak)}  {'PASS' if not misses else 'MISS ' + ' '.join(misses)}")


def goal_line(goal: str, measured: float, limit: float, where: str = "") -> str:
    verdict = "-" if not math.isfinite(measured) else ("PASS" if measured <= limit else "MISS")
    return f"{goal:52} {fmt(measured, 7)} {'<= ' + format(limit, 'g'):>8}  {verdict:5} {where}"


def worst_line(goal: str, rows: list[Row], attr: str, limit: float) -> str:
    """The goal judged on the row with the highest `attr`, named at the end of the line."""
    if not rows:
        return goal_line(goal, math.nan, limit)
    r = max(rows, key=lambda r: getattr(r, attr))
    return goal_line(goal, getattr(r, attr), limit, r.name)


def print_goals(rows: list[Row], flat: list[Flatness]) -> None:
    rewritten = [r for r in rows if r.rewritten]
    plain = [r for r in rows if not r.rewritten]
    memory = [r for r in rows if math.isfinite(r.comp_peak)]
    # On small inputs zstd-9's own context alone is above the memory limits; the second line of each
    # memory goal keeps the inputs where zstd-9 alone is within it (shown, not counted as a goal).
    within_c = [r for r in memory if r.ref_comp_peak <= COMP_PEAK]
    within_d = [r for r in memory if r.ref_decomp_peak <= DECOMP_PEAK]
    goals = [
        goal_line(f"decompression, rewritten ({len(rewritten)}), geometric mean",
                  geomean([r.decomp for r in rewritten]), DECOMP_REWRITTEN_GM),
        worst_line("decompression, rewritten, worst", rewritten, "decomp", DECOMP_REWRITTEN_MAX),
        worst_line(f"decompression, nothing rewritten ({len(plain)}), worst", plain, "decomp", DECOMP_PLAIN),
        goal_line(f"compression, rewritten ({len(rewritten)}), geometric mean",
                  geomean([r.comp for r in rewritten]), COMP_REWRITTEN_GM),
        worst_line("compression, rewritten, worst", rewritten, "comp", COMP_REWRITTEN_MAX),
        worst_line(f"compression, nothing rewritten ({len(plain)}), worst", plain, "comp", COMP_PLAIN),
        worst_line("compression peak memory / input, worst", memory, "comp_peak", COMP_PEAK),
        worst_line("decompression peak memory / output, worst", memory, "decomp_peak", DECOMP_PEAK),
    ]
    for f in flat:
        pair = f"({f.large} / {f.small}; zstd-9 itself: comp {f.ref_comp:.2f}, decomp {f.ref_decomp:.2f})"
        goals.append(goal_line("time per byte, large / slice, compression", f.comp, FLAT, pair))
        goals.append(goal_line("time per byte, large / slice, decompression", f.decomp, FLAT, pair))
    print(f"{'goal':52} {'measured':>7} {'limit':>8}  verdict")
    print("-" * 100)
    for line in goals:
        print(line)
        if line.startswith("compression peak"):
            print(worst_line(f"  where zstd-9 alone is within it ({len(within_c)})", within_c, "comp_peak", COMP_PEAK))
        elif line.startswith("decompression peak"):
            print(worst_line(f"  where zstd-9 alone is within it ({len(within_d)})", within_d, "decomp_peak",
                             DECOMP_PEAK))
    if plain:
        print(f"(nothing rewritten, geometric means: comp {geomean([r.comp for r in plain]):.3f}, "
              f"decomp {geomean([r.decomp for r in plain]):.3f})")
    print(f"{sum(1 for g in goals if '  MISS ' in g)} of {len(goals)} goals missed; "
          f"inputs with a miss: {sum(1 for r in rows if r.misses())} of {len(rows)}")


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--data", type=Path, default=DATA_DIR, help="input directory (default bench/data)")
    ap.add_argument("--runs", type=int, default=5, help="timing samples per measurement; the best counts (default 5)")
    ap.add_argument("--match", default="", help="only inputs whose file name contains this text")
    ap.add_argument("--no-memory", action="store_true", help="skip the peak-memory child processes")
    ap.add_argument("--memory-runs", type=int, default=1, help="fresh processes per peak; the least counts (default 1)")
    args = ap.parse_args()

    paths = sorted(p for p in args.data.glob("*.json") if args.match in p.name)
    if not paths:
        sys.exit(f"no JSON inputs in {args.data}: run python3 bench/make_data.py first")
    print(f"tovak_codec {importlib.metadata.version('tovak_codec')} Optimize vs zstandard {zstandard.__version__} "
          f"(libzstd {zstandard.ZSTD_VERSION}) level 9; times best of {args.runs}, interleaved; "
          f"load average {os.getloadavg()[0]:.2f} on {os.cpu_count()} CPUs")
    zc, zd = zstandard.ZstdCompressor(level=9), zstandard.ZstdDecompressor()

    rows = [Row(p.name, p.read_bytes()) for p in paths]
    by_name = {r.name: r.data for r in rows}
    flat = []
    gc.disable()
    try:
        # The pairs first: what the process allocated before shifts the large calls' costs from run to run.
        for large, small in FLATNESS_PAIRS:
            if large in by_name and small in by_name:
                flat.append(Flatness(large, small, *measure_flatness(by_name[large], by_name[small], args.runs, zc, zd)))
                print(f"  timed {large} against {small}", file=sys.stderr, flush=True)
        for row in rows:
            measure_times(row, args.runs, zc, zd)
            print(f"  timed {row.name}", file=sys.stderr, flush=True)
    finally:
        gc.enable()
    if not args.no_memory:
        for row, path in zip(rows, paths):
            measure_memory(row, path, args.memory_runs)
            print(f"  peaks of {path.name}", file=sys.stderr, flush=True)

    print()
    print("== per input: ours / zstd-9 (size, comp, decomp time); ours in MB/s; the extension's own libzstd "
          f"({system_libs.versions()}) called bare / zstd-9 (lib c, lib d: the library version's share); "
          "peak memory above the process's own, as a multiple of the input (c peak) and of the output (d peak), "
          "zstd-9's beside them ==")
    print(f"limits: rewritten comp <= {COMP_REWRITTEN_MAX:g}, decomp <= {DECOMP_REWRITTEN_MAX:g}; nothing rewritten "
          f"comp <= {COMP_PLAIN:g}, decomp <= {DECOMP_PLAIN:g}; c peak <= {COMP_PEAK:g}, d peak <= {DECOMP_PEAK:g}")
    print_rows(rows)
    print()
    print("== goals ==")
    print_goals(rows, flat)
    return 0


if __name__ == "__main__":
    sys.exit(main())
