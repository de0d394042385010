"""Benchmark: each tovak_codec method against the library a user would otherwise call, same inputs, same process.

Gzip and Deflate are compared with zlib at level 6 (gzip framing, wbits=31; raw deflate, wbits=-15),
Brotli with the brotli package at quality 4 / lgwin 22, Optimize with the zstandard package at
level 9. Ratios are ours / reference: below 1 means smaller or faster. Each time is the best of
--runs samples (time.perf_counter), ours and the reference interleaved; a sample repeats the call
until it lasts about 25 ms. Reference compressor and decompressor objects are created once and reused.

The reference packages bundle their own, newer zstd and brotli; for Brotli and Optimize the
columns c/lib and d/lib therefore also compare ours with the very system library that the
extension links, called one-shot through ctypes into a reused buffer (system_libs.py): what is
left above 1 there is our own overhead (copies, allocations, the rewrite scan).

Inputs are the files that bench/make_data.py writes into bench/data/ (JSON from 10 KB up to
--max-mb, plus the non-JSON files); the second section repeats the Optimize figures for the
path-keyed documents (paths_*.json) and the temporal documents (temporal_*.json) against
their own goals.
"""
from __future__ import annotations

import argparse
import gc
import importlib.metadata
import math
import os
import sys
import zlib
from dataclasses import dataclass, field
from pathlib import Path

import brotli
import zstandard

import system_libs
from optimize_output import container_strategies, round_trip
from timing import compare

try:
    import tovak_codec
    from tovak_codec import Compression
except ImportError as exc:  # the package is built separately: `python3 -m pip install --no-build-isolation .`
    sys.exit(f"tovak_codec is not importable ({exc}); install it first: python3 -m pip install --no-build-isolation .")

DATA_DIR = Path(__file__).resolve().parent / "data"
MB = 1e6  # throughput unit: 10^6 bytes

# Goals, as limits on ours / reference.
FAST_FRAMING = {"size": 1.02, "comp": 1 / 1.5, "decomp": 1 / 1.5}   # Gzip, Deflate: 1.5x faster, <= 2% larger
INCOMPRESSIBLE = {**FAST_FRAMING, "decomp": 1.0}                    # both decoders only copy: not slower
SAME_AS_CALL = {"comp": 1.05, "decomp": 1.05}                       # Brotli, Optimize without rewrites
PATH_KEYED = {"comp": 1.3, "decomp": 3.0}                            # Optimize with rewrites vs zstd -9
TEMPORAL = {"comp": 1.3, "decomp": 3.0}                              # Optimize with the temporal rewrite vs zstd -9
RECORDS = {"comp": 1.3, "decomp": 3.0}                               # Optimize with the columnar rewrite vs zstd -9


@dataclass
class Method:
    name: str
    ours: Compression
    ref_name: str
    ref_compress: object
    ref_decompress: object
    floor: type | None = None  # the same system library, called bare (system_libs)


def make_methods() -> list[Method]:
    brotli_decompress = brotli.decompress
    zstd_c = zstandard.ZstdCompressor(level=9)
    zstd_d = zstandard.ZstdDecompressor()
    return [
        Method("Gzip", Compression.Gzip, "zlib-6 gzip",
               lambda d: zlib.compress(d, 6, 31), lambda c: zlib.decompress(c, 31)),
        Method("Deflate", Compression.Deflate, "zlib-6 raw",
               lambda d: zlib.compress(d, 6, -15), lambda c: zlib.decompress(c, -15)),
        Method("Brotli", Compression.Brotli, "brotli q4 w22",
               lambda d: brotli.compress(d, quality=4, lgwin=22), brotli_decompress,
               system_libs.BrotliFloor if system_libs.BrotliFloor.available else None),
        Method("Optimize", Compression.Optimize, "zstd-9",
               zstd_c.compress, zstd_d.decompress,
               system_libs.ZstdFloor if system_libs.ZstdFloor.available else None),
    ]


@dataclass
class Row:
    input: str
    size: int
    method: str
    ours_size: int = 0
    ref_size: int = 0
    ours_comp: float = math.nan
    ref_comp: float = math.nan
    ours_decomp: float = math.nan
    ref_decomp: float = math.nan
    lib_comp: float = math.nan     # the bare system library, when the method has one
    lib_decomp: float = math.nan
    strategies: list[str] | None = None   # Optimize only: the rewrites recorded in the container
    round_trip: str = "exact"              # or "same JSON", "same JSON up to record order"
    error: str = ""
    misses: list[str] = field(default_factory=list)

    def ratio(self, what: str) -> float:
        if what == "size":
            return self.ours_size / self.ref_size
        return getattr(self, "ours_" + what) / getattr(self, "ref_" + what)


def measure(name: str, data: bytes, m: Method, runs: int) -> Row:
    row = Row(name, len(data), m.name)
    ours_c = lambda d: tovak_codec.compress(d, m.ours)
    ours_d = lambda c: tovak_codec.decompress(c, m.ours)
    try:
        blob = ours_c(data)
        row.round_trip = round_trip(data, ours_d(blob))
        if not row.round_trip or (row.round_trip != "exact" and m.ours != Compression.Optimize):
            row.error = "round trip differs"
            return row
    except Exception as exc:  # a codec error is a result to report, not a reason to stop
        row.error = f"{type(exc).__name__}: {exc}"
        return row
    ref_blob = m.ref_compress(data)
    if m.ours in (Compression.Gzip, Compression.Deflate) and m.ref_decompress(blob) != data:
        row.error = "reference cannot read our stream"
        return row
    row.ours_size, row.ref_size = len(blob), len(ref_blob)
    if m.ours == Compression.Optimize:
        row.strategies = container_strategies(blob)
    comp = [(ours_c, data), (m.ref_compress, data)]
    decomp = [(ours_d, blob), (m.ref_decompress, ref_blob)]  # each side reads its own stream
    if m.floor is not None:
        floor = m.floor(data)
        comp.append((floor.compress, data))
        decomp.append((floor.decompress, floor.frame))
    times_c, times_d = compare(comp, runs), compare(decomp, runs)
    row.ours_comp, row.ref_comp = times_c[:2]
    row.ours_decomp, row.ref_decomp = times_d[:2]
    if m.floor is not None:
        row.lib_comp, row.lib_decomp = times_c[2], times_d[2]
    return row


def goals_for(row: Row) -> dict[str, float] | None:
    if row.method in ("Gzip", "Deflate"):
        return INCOMPRESSIBLE if row.ref_size >= 0.95 * row.size else FAST_FRAMING
    if row.method == "Brotli":
        return SAME_AS_CALL
    if row.strategies == []:
        return SAME_AS_CALL
    return None  # Optimize with rewrites: judged in the path-keyed section


def judge(row: Row, goals: dict[str, float] | None) -> str:
    if row.error:
        return "ERROR"
    if goals is None:
        return "n/a"
    row.misses = [k for k, limit in goals.items() if row.ratio(k) > limit]
    return "ok" if not row.misses else "MISSED " + ",".join(row.misses)


def fmt_ratio(x: float) -> str:
    return f"{x:6.3f}" if math.isfinite(x) else "   n/a"


def print_rows(rows: list[Row], goal_of) -> None:
    head = (f"{'input':30} {'MB':>7} {'method':8} {'size':>6} {'comp':>6} {'decomp':>6} "
            f"{'c/lib':>6} {'d/lib':>6} {'ours c MB/s':>11} {'ours d MB/s':>11}  {'rewrites':12} goal")
    print(head)
    print("-" * len(head))
    for r in rows:
        if r.error:
            print(f"{r.input:30} {r.size / MB:7.2f} {r.method:8} {r.error}")
            continue
        rewrites = "-" if r.strategies is None else (",".join(r.strategies) or "none")
        print(f"{r.input:30} {r.size / MB:7.2f} {r.method:8} {fmt_ratio(r.ratio('size'))} "
              f"{fmt_ratio(r.ratio('comp'))} {fmt_ratio(r.ratio('decomp'))} "
              f"{fmt_ratio(r.ours_comp / r.lib_comp)} {fmt_ratio(r.ours_decomp / r.lib_decomp)} "
              f"{r.size / MB / r.ours_comp:11.1f} {r.size / MB / r.ours_decomp:11.1f}  {rewrites:12} {goal_of(r)}")


def print_overall(rows: list[Row], methods: list[str], goal_of_method) -> None:
    print()
    print("overall per method: sums (total bytes, total time over all inputs) and geometric means of per-input ratios")
    head = (f"{'method':8} {'n':>3} {'size sum':>8} {'comp sum':>8} {'dec sum':>8} {'size gm':>8} {'comp gm':>8} "
            f"{'dec gm':>8} {'c/lib sum':>9} {'d/lib sum':>9}  goal on the sums (limits on ours/ref)")
    print(head)
    print("-" * len(head))
    for name in methods:
        ok = [r for r in rows if r.method == name and not r.error]
        if not ok:
            continue
        sums = {"size": sum(r.ours_size for r in ok) / sum(r.ref_size for r in ok),
                "comp": sum(r.ours_comp for r in ok) / sum(r.ref_comp for r in ok),
                "decomp": sum(r.ours_decomp for r in ok) / sum(r.ref_decomp for r in ok)}
        gm = {k: math.exp(sum(math.log(r.ratio(k)) for r in ok) / len(ok)) for k in sums}
        lib_c = sum(r.ours_comp for r in ok) / sum(r.lib_comp for r in ok)
        lib_d = sum(r.ours_decomp for r in ok) / sum(r.lib_decomp for r in ok)
        goals = goal_of_method(name)
        verdict = " ".join(f"{k}<={v:.3g}:{'ok' if sums[k] <= v else 'MISSED'}" for k, v in goals.items())
        print(f"{name:8} {len(ok):3} {sums['size']:8.3f} {sums['comp']:8.3f} {sums['decomp']:8.3f} "
              f"{gm['size']:8.3f} {gm['comp']:8.3f} {gm['decomp']:8.3f} {fmt_ratio(lib_c):>9} {fmt_ratio(lib_d):>9}  "
              f"{verdict}")


def print_rewrite_section(rows: list[Row], prefix: str, title: str, rewrite: str, goals: dict[str, float]) -> None:
    """The Optimize rows of the inputs named prefix*, judged by `goals` where `rewrite` was applied."""
    section = [r for r in rows if r.method == "Optimize" and r.input.startswith(prefix)]
    if not section:
        return
    print()
    print(f"== {title}: Optimize vs zstandard level 9 on the raw JSON ==")
    print(f"goals with the {rewrite} rewrite applied: comp <= {goals['comp']:g}, decomp <= {goals['decomp']:g} "
          "(size follows from the format); without any rewrite the call-overhead goal (<= 1.05) applies")
    print_rows(section, lambda r: judge(r, goals if r.strategies and rewrite in r.strategies else goals_for(r)))
    applied = sum(1 for r in section if r.strategies and rewrite in r.strategies)
    print(f"{rewrite} rewrite applied to {applied} of {len(section)} {title}; read back as: "
          + "; ".join(f"{r.input} {r.round_trip or 'DIFFERENT'}" for r in section))


def load_inputs(data_dir: Path, max_bytes: int) -> list[tuple[str, bytes]]:
    files = sorted(p for p in data_dir.iterdir() if p.suffix in (".json", ".bin", ".txt"))
    return [(p.name, p.read_bytes()) for p in files if p.stat().st_size <= max_bytes]


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--data", type=Path, default=DATA_DIR, help="input directory (default bench/data)")
    ap.add_argument("--runs", type=int, default=5, help="samples per measurement; the best counts (default 5)")
    ap.add_argument("--max-mb", type=float, default=64, help="skip inputs larger than this many MB (default 64)")
    ap.add_argument("--methods", default="Gzip,Deflate,Brotli,Optimize", help="comma-separated subset")
    ap.add_argument("--match", default="", help="only inputs whose file name contains this text")
    args = ap.parse_args()

    inputs = [i for i in load_inputs(args.data, int(args.max_mb * MB)) if args.match in i[0]]
    if not inputs:
        sys.exit(f"no inputs in {args.data}: run python3 bench/make_data.py first")
    wanted = args.methods.split(",")
    methods = [m for m in make_methods() if m.name in wanted]

    print(f"tovak_codec {importlib.metadata.version('tovak_codec')} vs zlib {zlib.ZLIB_RUNTIME_VERSION}, "
          f"brotli {brotli.__version__}, zstandard {zstandard.__version__} (libzstd {zstandard.ZSTD_VERSION}); "
          f"best of {args.runs}; ratios are ours / reference; load average {os.getloadavg()[0]:.2f} "
          f"on {os.cpu_count()} CPUs")
    print(f"system libraries linked by the extension: {system_libs.versions()} (c/lib, d/lib columns)")
    print("reference per method: " + ", ".join(f"{m.name} = {m.ref_name}" for m in methods))

    rows: list[Row] = []
    gc.disable()
    try:
        for name, data in inputs:
            for m in methods:
                rows.append(measure(name, data, m, args.runs))
                print(f"  measured {name} {m.name}", file=sys.stderr, flush=True)
    finally:
        gc.enable()

    print()
    print("== all inputs: size, compression time and decompression time as ours / reference ==")
    print("goals: Gzip, Deflate comp and decomp <= 0.667 (1.5x faster; decomp <= 1 where zlib cannot shrink "
          "the input), size <= 1.02; "
          "Brotli and Optimize without rewrites comp and decomp <= 1.05")
    print_rows(rows, lambda r: judge(r, goals_for(r)))
    print_overall(rows, [m.name for m in methods],
                  lambda n: FAST_FRAMING if n in ("Gzip", "Deflate") else SAME_AS_CALL)
    print("(the Optimize overall line mixes inputs with and without rewrites; the per-row goals are the ones that count)")

    print_rewrite_section(rows, "paths_", "path-keyed documents", "path_tree", PATH_KEYED)
    print_rewrite_section(rows, "temporal_", "temporal documents", "temporal", TEMPORAL)
    print_rewrite_section(rows, "records_", "record-heavy documents", "columnar", RECORDS)
    return 0


if __name__ == "__main__":
    sys.exit(main())
