"""Writes python/code_layout.ld: the extension's code laid out by the direction that runs it, so that a call
faults in few pages of code.

A call faults in every page of code it runs, and the kernel maps the whole 64 KiB around each one: spread over
the 2 MB of the extension's text, the code one Optimize call runs costs several times its size in resident
memory, about as much as a 1 MB document's output. The functions that the calls run (each in its own section,
the core being built with -ffunction-sections) and libzstd's objects are laid out in one range:

  decoding only | libzstd's decoder | libzstd's common code | both directions | compression only | libzstd's encoder

so that each direction's code is one stretch of the range. Decoding-only code is grouped by the rewrites that
every document running it has (the code every decoding runs, one rewrite's own, a combination's), chained
outwards from the shared code so that the groups one document runs follow one another. A function missing from the list only stands elsewhere; a name that no
longer exists is passed over by the linker.

Run from the repository root after building the driver and installing the package (it compresses the inputs):
  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVAK_BUILD_TESTS=OFF -DTOVAK_BUILD_BENCH=ON \\
    -DCMAKE_CXX_FLAGS=-ffunction-sections && cmake --build build/bench --target code_layout_driver
  python3 bench/code_layout.py $(ls bench/data/*.json | grep -v -e 50mb -e 60mb)
Needs valgrind (callgrind): each document is compressed and its container decoded, each call alone under it.
"""
from __future__ import annotations

import argparse
import collections
import concurrent.futures
import json
import re
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path[:] = [p for p in sys.path if p not in ("", ".")]  # the installed package, not the source folder
import tovak_codec as tc  # noqa: E402

# libzstd's objects as its static archive names them.
ZSTD_DECODER = ["zstd_decompress.o", "zstd_decompress_block.o", "huf_decompress.o", "huf_decompress_amd64.o",
                "fse_decompress.o", "zstd_ddict.o"]
ZSTD_COMMON = ["entropy_common.o", "zstd_common.o", "xxhash.o", "error_private.o"]
ZSTD_ENCODER = ["zstd_compress.o", "zstd_compress_literals.o", "zstd_compress_sequences.o",
                "zstd_compress_superblock.o", "zstd_lazy.o", "zstd_fast.o", "zstd_double_fast.o", "zstd_opt.o",
                "zstd_ldm.o", "huf_compress.o", "fse_compress.o", "hist.o"]


def executed(driver: Path, mode: str, path: Path) -> list[str]:
    """Mangled names of the driver's own functions that one call runs, in first-run order."""
    with tempfile.TemporaryDirectory() as tmp:
        out = Path(tmp) / "callgrind.out"
        subprocess.run(["valgrind", "--tool=callgrind", "--demangle=no", f"--callgrind-out-file={out}",
                        str(driver), mode, str(path)], check=True, capture_output=True)
        # Names are given once, at an id's first use, in a cost line or a call line alike.
        objects, functions, names = {}, {}, []
        current_object = None
        for line in out.read_text(errors="replace").splitlines():
            if m := re.match(r"(c?)(ob|fn)=\((\d+)\)(?: (.*))?$", line):
                call, kind, key, name = m.groups()
                table = objects if kind == "ob" else functions
                if name is not None:
                    table[key] = name
                if call:
                    continue
                if kind == "ob":
                    current_object = objects.get(key)
                elif current_object and Path(current_object).resolve() == driver.resolve():
                    # Recursion levels ("'2") are the same function; unnamed code, the compiler's cold parts
                    # and the driver's main are left out.
                    name = re.sub(r"'\d+$", "", functions.get(key) or "")
                    if re.fullmatch(r"_Z[\w.$]+", name) and not name.endswith(".cold") and name not in names:
                        names.append(name)
        return names


def sections(names: list[str]) -> list[str]:
    lines = []
    for name in names:
        lines.append(f"    *(.text.{name})")
        # A complete constructor or destructor is an alias of the base one, whose section holds the code.
        base = re.sub(r"([CD])1(E|I)", r"\g<1>2\g<2>", name, count=1)
        if base != name:
            lines.append(f"    *(.text.{base})")
    return lines


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("documents", nargs="+", type=Path)
    ap.add_argument("--driver", type=Path, default=Path("build/bench/code_layout_driver"))
    ap.add_argument("--out", type=Path, default=Path("python/code_layout.ld"))
    ap.add_argument("--jobs", type=int, default=4, help="callgrind runs at once (default 4)")
    args = ap.parse_args()

    rewrites: list[frozenset[str]] = []  # each document's kept rewrites
    with tempfile.TemporaryDirectory() as tmp:
        containers = []
        for document in args.documents:
            containers.append(Path(tmp) / (document.name + ".tvk"))
            packed = tc.compress(document.read_bytes(), tc.Compression.Optimize)
            containers[-1].write_bytes(packed)
            header_size = int.from_bytes(packed[5:9], "big")  # "XKQB", the version, then the header's length
            rewrites.append(frozenset(json.loads(packed[9:9 + header_size])["strategies"]))
        calls = [("decompress", c) for c in containers] + [("compress", d) for d in args.documents]
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            runs = list(pool.map(lambda call: executed(args.driver, *call), calls))
    count = len(args.documents)
    decoders: dict[str, set[int]] = collections.defaultdict(set)  # the documents whose decoding runs it
    encoders: dict[str, int] = collections.Counter()
    first_seen: dict[str, int] = {}
    for index, names in enumerate(runs):
        for name in names:
            first_seen.setdefault(name, len(first_seen))
            if index < count:
                decoders[name].add(index)
            else:
                encoders[name] += 1
    for index, document in enumerate(args.documents):
        print(f"{document.name} ({', '.join(sorted(rewrites[index])) or 'nothing rewritten'}): decoding runs "
              f"{len(runs[index])} functions, compression {len(runs[count + index])}", file=sys.stderr)

    def group(name: str) -> frozenset[str]:
        return frozenset.intersection(*(rewrites[i] for i in decoders[name]))

    # Groups are chained outwards from the shared code: next comes the group that shares a rewrite with the
    # last one placed, else the one that the most documents run, so that a document's groups follow one another.
    decoding_only = [n for n in decoders if n not in encoders]
    remaining = {group(n) for n in decoding_only}
    chain: list[frozenset[str]] = []
    while remaining:
        last = chain[-1] if chain else frozenset()
        runners = lambda g: sum(g <= kept for kept in rewrites)  # noqa: E731
        chain.append(max(remaining, key=lambda g: (not g, bool(g & last), runners(g), sorted(g))))
        remaining.remove(chain[-1])

    def distance(name: str) -> tuple:
        return (chain.index(group(name)), -len(decoders[name]), first_seen[name])
    both = sorted((n for n in decoders if n in encoders), key=lambda n: (-len(decoders[n]) - encoders[n], first_seen[n]))
    decoding = sorted(decoding_only, key=distance, reverse=True)  # the farthest first
    encoding = sorted((n for n in encoders if n not in decoders), key=lambda n: (-encoders[n], first_seen[n]))

    lines = ["/* Written by bench/code_layout.py: the code each direction runs, placed together (see there). */",
             "SECTIONS", "{", "  .text.tovak_calls :", "  {",
             "    . = ALIGN(0x10000);  /* the range starts a window of its own */"]
    lines += sections(decoding)
    lines += [f"    *libzstd.a:{name}(.text .text.*)" for name in ZSTD_DECODER + ZSTD_COMMON]
    lines += sections(both)
    lines += sections(encoding)
    lines += [f"    *libzstd.a:{name}(.text .text.*)" for name in ZSTD_ENCODER]
    lines += ["  }", "}", "INSERT AFTER .text;"]
    args.out.write_text("\n".join(lines) + "\n")
    print(f"{args.out}: decoding {len(decoding)}, both {len(both)}, compression {len(encoding)} functions "
          f"from {count} documents", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
