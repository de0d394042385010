"""Writes the benchmark inputs into bench/data/: realistic JSON documents from fixed seeds, plus a few non-JSON files."""
from __future__ import annotations

import argparse
import functools
import hashlib
import json
import os
import random
import sys
import time
from pathlib import Path

DATA_DIR = Path(__file__).resolve().parent / "data"
MB = 1 << 20
KB = 1 << 10

WORDS = (
    "account active agent alert allow apply archive async audit auth backend balance batch billing block "
    "bucket buffer build cache call cancel cart channel check client cluster commit config connect consumer "
    "context cookie create cursor customer daily data debug default delete deploy device digest disk domain "
    "download driver email enable endpoint error event expire export feature fetch field file filter flush "
    "format gateway graph group handler header health host image import index input invoice item job key "
    "label latency layer limit link load local lock login logout manifest member memory merge message metric "
    "mode module monitor mount network node notify object offset order output owner page parse partition "
    "payload payment peer pending policy pool port primary process profile proxy publish query queue quota "
    "record redirect region release remote render replica report request resource response retry role route "
    "runtime sample schema scope search secret segment send server service session shard signal snapshot "
    "socket source stage state status storage stream subscribe sync table target task tenant thread throttle "
    "timeout token topic trace transfer upload user value version volume webhook worker zone"
).split()
FIRST_NAMES = ("Alice Bob Carla Dmitri Emeka Fatima Grace Hiro Ines José Kwame Léa Marta Nadia Oskar "
               "Priya Quentin Rosa Søren Tomás Uma Vera Wei Xóchitl Yusuf Zoë Łukasz Ágnes Chloé Mihai").split()
LAST_NAMES = ("Andersen Bauer Costa Dubois Eriksson Fischer García Horvat Ito Jensen Kowalski López Müller "
              "Nakamura O'Brien Petrović Quinn Rossi Schmidt Tanaka Ueda Varga Wójcik Yılmaz Zhang 山田 Иванов").split()
CITIES = ("Lisboa", "München", "Kraków", "São Paulo", "Zürich", "東京", "Québec", "Reykjavík", "Oslo", "Austin",
          "Nairobi", "Seoul", "Athína", "Montréal", "Dublin")
USER_AGENTS = (
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36",
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:121.0) Gecko/20100101 Firefox/121.0",
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_2) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.2 Safari/605.1.15",
    "Mozilla/5.0 (iPhone; CPU iPhone OS 17_2 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148",
    "curl/8.5.0",
    "python-requests/2.31.0",
    "Go-http-client/2.0",
    "okhttp/4.12.0",
)
HTTP_METHODS = ("GET",) * 6 + ("POST",) * 3 + ("PUT", "DELETE", "PATCH")
STATUSES = (200,) * 20 + (201, 204, 301, 304, 400, 401, 403, 404, 404, 409, 429, 500, 502, 503)
LEVELS = ("DEBUG", "INFO", "INFO", "INFO", "WARN", "ERROR")


def word(rng: random.Random) -> str:
    return rng.choice(WORDS)


def sentence(rng: random.Random, lo: int = 4, hi: int = 14) -> str:
    words = [word(rng) for _ in range(rng.randint(lo, hi))]
    words[0] = words[0].capitalize()
    return " ".join(words) + rng.choice((".", ".", ".", "!", "?"))


def hex_id(rng: random.Random, n: int) -> str:
    return "%0*x" % (n, rng.getrandbits(4 * n))


def uuid(rng: random.Random) -> str:
    h = hex_id(rng, 32)
    return f"{h[:8]}-{h[8:12]}-4{h[13:16]}-{h[16:20]}-{h[20:]}"


def iso_time(t: float) -> str:
    ms = int((t % 1) * 1000)
    return time.strftime("%Y-%m-%dT%H:%M:%S", time.gmtime(t)) + f".{ms:03d}Z"


def person(rng: random.Random) -> dict:
    first, last = rng.choice(FIRST_NAMES), rng.choice(LAST_NAMES)
    return {
        "id": rng.randint(1, 5_000_000),
        "name": f"{first} {last}",
        "email": f"{first.lower()}.{rng.randint(1, 999)}@example.{rng.choice(('com', 'org', 'net', 'io'))}",
        "city": rng.choice(CITIES),
    }


def fill(make, target: int, rng: random.Random, dump) -> list:
    """Records from make(rng, i) until their dumped size reaches target bytes."""
    out, size, i = [], 0, 0
    while size < target:
        rec = make(rng, i)
        out.append(rec)
        size += len(dump(rec)) + 2
        i += 1
    return out


# --- string-heavy, pretty-printed API log --------------------------------------------------------

def api_request(rng: random.Random, i: int) -> dict:
    t = 1_700_000_000 + i * 0.37 + rng.random()
    status = rng.choice(STATUSES)
    route = "/api/v2/" + "/".join(
        rng.choice((word(rng) + "s", str(rng.randint(1, 99999)))) for _ in range(rng.randint(1, 4)))
    rec = {
        "timestamp": iso_time(t),
        "level": "ERROR" if status >= 500 else rng.choice(LEVELS),
        "request_id": uuid(rng),
        "method": rng.choice(HTTP_METHODS),
        "url": route + (f"?page={rng.randint(1, 40)}&sort={word(rng)}" if rng.random() < 0.3 else ""),
        "status": status,
        "latency_ms": round(rng.lognormvariate(3.0, 1.0), 3),
        "bytes_sent": rng.randint(0, 250_000),
        "client": {"ip": f"10.{rng.randint(0, 255)}.{rng.randint(0, 255)}.{rng.randint(1, 254)}",
                   "user_agent": rng.choice(USER_AGENTS)},
        "user": person(rng) if rng.random() < 0.7 else None,
        "message": sentence(rng),
        "tags": [word(rng) for _ in range(rng.randint(0, 4))],
    }
    if status >= 500:
        frames = [f'  File "/srv/app/{word(rng)}/{word(rng)}.py", line {rng.randint(1, 900)}, in {word(rng)}_{word(rng)}'
                  for _ in range(rng.randint(2, 6))]
        rec["error"] = {"type": rng.choice(("TimeoutError", "KeyError", "ValueError", "ConnectionResetError")),
                        "detail": f'upstream "{word(rng)}-{word(rng)}" said: {sentence(rng)}',
                        "traceback": "Traceback (most recent call last):\n" + "\n".join(frames)}
    return rec


def api_log(rng: random.Random, target: int) -> str:
    dump = lambda r: json.dumps(r, indent=2, ensure_ascii=False)
    requests = fill(api_request, int(target * 0.93), rng, dump)
    doc = {"service": "orders-gateway", "environment": "production", "region": "eu-west-1",
           "generated_at": iso_time(1_700_500_000), "requests": requests}
    return json.dumps(doc, indent=2, ensure_ascii=False)


# --- compact numeric metrics ---------------------------------------------------------------------

def metric_series(rng: random.Random, i: int) -> dict:
    start = 1_700_000_000 + rng.randint(0, 59) * 10
    kind = rng.random()
    points, value = [], rng.uniform(0, 100)
    for k in range(rng.randint(40, 240)):
        if kind < 0.4:
            value = max(0.0, value + rng.gauss(0, 2.5))
            v = round(value, rng.choice((1, 2, 3, 6)))
        elif kind < 0.7:
            v = rng.randint(0, 10**rng.randint(1, 9))
        elif kind < 0.9:
            v = float(f"{rng.uniform(-1, 1) * 10 ** rng.randint(-12, 12):.6e}")
        else:
            v = rng.choice((0, 1, None))
        points.append([start + 10 * k, v])
    return {"metric": f"{word(rng)}.{word(rng)}.{rng.choice(('count', 'rate', 'p99', 'bytes', 'seconds'))}",
            "tags": {"host": f"node-{rng.randint(1, 400):03d}", "dc": rng.choice(("ams1", "fra2", "iad3")),
                     "shard": rng.randint(0, 63)},
            "interval": 10, "unit": rng.choice(("ms", "bytes", "1", "percent")),
            "summary": {"min": rng.uniform(0, 10), "max": rng.uniform(10, 1e6), "count": len(points)},
            "points": points}


def metrics(rng: random.Random, target: int) -> str:
    dump = lambda r: json.dumps(r, separators=(",", ":"))
    series = fill(metric_series, target, rng, dump)
    return dump({"from": 1_700_000_000, "to": 1_700_002_400, "resolution": 10, "series": series})


# --- mixed documents -------------------------------------------------------------------------------

def nested_config(rng: random.Random, depth: int) -> object:
    if depth == 0 or rng.random() < 0.25:
        return rng.choice((rng.randint(-1000, 1000), rng.random() * 100, word(rng), True, False, None,
                           f"${{{word(rng).upper()}_{word(rng).upper()}}}", "\u00e9t\u00e9 \u2014 \u201cquoted\u201d"))
    if rng.random() < 0.5:
        return [nested_config(rng, depth - 1) for _ in range(rng.randint(0, 4))]
    return {f"{word(rng)}_{word(rng)}": nested_config(rng, depth - 1) for _ in range(rng.randint(0, 5))}


def mixed_item(rng: random.Random, i: int) -> dict:
    kind = i % 4
    if kind == 0:
        return {"type": "user", "user": person(rng), "roles": [word(rng) for _ in range(rng.randint(1, 3))],
                "active": rng.random() < 0.8, "score": round(rng.random() * 5, 2), "bio": sentence(rng, 8, 30)}
    if kind == 1:
        return {"type": "event", "at": iso_time(1_700_000_000 + i * 13), "name": f"{word(rng)}.{word(rng)}",
                "attrs": {word(rng): rng.choice((word(rng), rng.randint(0, 1 << 40), rng.random(), None))
                          for _ in range(rng.randint(1, 6))}}
    if kind == 2:
        return {"type": "sample", "values": [round(rng.gauss(0, 1), 5) for _ in range(rng.randint(5, 40))],
                "ids": [rng.randint(0, 1 << 31) for _ in range(rng.randint(0, 10))]}
    return {"type": "config", "key": f"{word(rng)}/{word(rng)}", "value": nested_config(rng, 6),
            "note": sentence(rng).replace("e", "\u00e9", 1) + ' "see docs"\t\\end'}


def mixed(rng: random.Random, target: int, pretty: bool = False) -> str:
    if pretty:
        dump = lambda r: json.dumps({"items": [r]}, indent=2)  # the record's size at its real depth
    else:
        dump = lambda r: json.dumps(r)  # ", " and ": " separators, \\u escapes for non-ASCII
    items = fill(mixed_item, target, rng, dump)
    doc = {"version": 7, "kind": "export", "items": items}
    return json.dumps(doc, indent=2) if pretty else json.dumps(doc)


# --- highly repetitive JSON ----------------------------------------------------------------------

def probe_log(rng: random.Random, target: int) -> str:
    """Health-check access log: the same few requests over and over, about 23:1 at deflate level 6."""
    def probe(rng: random.Random, i: int) -> dict:
        return {"ts": 1_700_000_000 + i // 3, "level": "INFO", "service": "checkout", "host": f"web-{i % 8:02d}",
                "method": "GET", "path": "/healthz", "status": 200, "latency_ms": rng.randint(1, 400),
                "bytes": rng.randint(100, 999), "user_agent": "kube-probe/1.29", "message": "health check ok"}
    return json.dumps(fill(probe, target, rng, json.dumps))


def heartbeats(rng: random.Random, target: int) -> str:
    """Heartbeats, one a second, that differ only in their minute and a rare status change: over 100:1 at level 6."""
    dump = lambda r: json.dumps(r, separators=(",", ":"))
    state = {"status": "ok", "since": 28_333_000}

    def beat(rng: random.Random, i: int) -> dict:
        minute = 28_333_000 + i // 60
        if rng.random() < 0.0005:
            state["status"], state["since"] = rng.choice(("ok", "degraded")), minute
        return {"minute": minute, "node": "node-07", "event": "heartbeat", "status": state["status"],
                "since_minute": state["since"], "checks": {"disk": "ok", "memory": "ok", "network": "ok"}}
    return dump({"node": "node-07", "beats": fill(beat, target, rng, dump)})


# --- path-keyed documents --------------------------------------------------------------------------

def fake_name(rng: random.Random, parts: int = 2) -> str:
    syll = ("al", "be", "cor", "da", "el", "fin", "gor", "hal", "in", "jo", "ka", "lum", "mor", "nix", "op",
            "pra", "qua", "ren", "sil", "tor", "ul", "vex", "wy", "xan", "yor", "zed")
    return "".join(rng.choice(syll) for _ in range(rng.randint(1, parts + 1)))


def unix_tree(rng: random.Random, n_files: int) -> list[str]:
    """Distinct absolute paths shaped like a Debian /usr and /etc."""
    paths: set[str] = set()
    pkgs = [fake_name(rng, 3) for _ in range(max(50, n_files // 40))]
    langs = ("de", "fr", "es", "pt_BR", "ja", "zh_CN", "ru", "pl", "sv", "it", "nl", "cs", "uk", "tr")
    while len(paths) < n_files:
        pkg = rng.choice(pkgs)
        r = rng.random()
        if r < 0.22:
            sub = "/".join(fake_name(rng) for _ in range(rng.randint(0, 3)))
            p = f"/usr/lib/python3/dist-packages/{pkg}/{sub + '/' if sub else ''}{fake_name(rng)}.py"
        elif r < 0.32:
            p = f"/usr/lib/python3/dist-packages/{pkg}/__pycache__/{fake_name(rng)}.cpython-311.pyc"
        elif r < 0.45:
            p = f"/usr/share/doc/{pkg}/{rng.choice(('copyright', 'changelog.Debian.gz', 'README.md', 'NEWS.gz', 'examples/' + fake_name(rng) + '.conf'))}"
        elif r < 0.55:
            p = f"/usr/share/locale/{rng.choice(langs)}/LC_MESSAGES/{pkg}.mo"
        elif r < 0.63:
            size = rng.choice(("16x16", "22x22", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256", "scalable"))
            ext = "svg" if size == "scalable" else "png"
            p = f"/usr/share/icons/hicolor/{size}/{rng.choice(('apps', 'actions', 'mimetypes', 'status'))}/{pkg}-{fake_name(rng)}.{ext}"
        elif r < 0.73:
            sub = "/".join(fake_name(rng) for _ in range(rng.randint(0, 2)))
            p = f"/usr/include/{pkg}/{sub + '/' if sub else ''}{fake_name(rng)}.h"
        elif r < 0.80:
            p = f"/usr/lib/x86_64-linux-gnu/lib{pkg}.so.{rng.randint(0, 9)}.{rng.randint(0, 40)}.{rng.randint(0, 9)}"
        elif r < 0.87:
            sect = rng.choice("1111588")
            p = f"/usr/share/man/{rng.choice(('', 'de/', 'fr/', 'ja/'))}man{sect}/{pkg}-{fake_name(rng)}.{sect}.gz"
        elif r < 0.93:
            p = f"/usr/share/{pkg}/{'/'.join(fake_name(rng) for _ in range(rng.randint(1, 5)))}.{rng.choice(('json', 'xml', 'dat', 'txt', 'ui'))}"
        elif r < 0.97:
            p = f"/etc/{pkg}/{rng.choice(('conf.d/', '', 'rules.d/'))}{fake_name(rng)}.conf"
        else:
            p = f"/usr/bin/{pkg}-{fake_name(rng)}"
        paths.add(p)
    return sorted(paths)


def manifest_usr(rng: random.Random, n_files: int) -> str:
    files = [{"path": p, "size": int(rng.lognormvariate(8, 2)), "mtime": 1_690_000_000 + rng.randint(0, 9_000_000),
              "mode": rng.choice(("0644",) * 8 + ("0755", "0600")), "uid": 0, "gid": 0}
             for p in unix_tree(rng, n_files)]
    doc = {"host": "build-07", "root": "/", "generated": iso_time(1_700_400_000), "count": len(files), "files": files}
    return json.dumps(doc, indent=1)


def manifest_windows(rng: random.Random, n_files: int) -> str:
    """A top-level array with drive-letter, backslash-separated paths."""
    BS = "\\"
    vendors = [fake_name(rng, 2).capitalize() for _ in range(40)]
    paths: set[str] = set()
    while len(paths) < n_files:
        v, app = rng.choice(vendors), fake_name(rng, 2).capitalize()
        r = rng.random()
        if r < 0.5:
            sub = "".join(fake_name(rng).capitalize() + BS for _ in range(rng.randint(0, 3)))
            ext = rng.choice(("dll", "exe", "dat", "pak"))
            p = f"C:{BS}Program Files{BS}{v}{BS}{app}{BS}{sub}{fake_name(rng)}.{ext}"
        elif r < 0.8:
            sub = rng.choice(("", "drivers" + BS, "en-US" + BS, "DriverStore" + BS + "FileRepository" + BS))
            ext = rng.choice(("dll", "sys", "mui"))
            p = f"C:{BS}Windows{BS}System32{BS}{sub}{fake_name(rng, 3)}.{ext}"
        else:
            p = f"C:{BS}Users{BS}builder{BS}AppData{BS}Local{BS}{v}{BS}{app}{BS}Cache{BS}{hex_id(rng, 16)}"
        paths.add(p)
    files = [{"path": p, "size": int(rng.lognormvariate(9, 2)), "modified": iso_time(1_690_000_000 + rng.randint(0, 9_000_000)),
              "attributes": rng.choice(("A", "A", "RA", "HSA"))} for p in sorted(paths)]
    return json.dumps(files, separators=(",", ":"))


def source_tree(rng: random.Random, root: str, n_files: int, exts: tuple[str, ...]) -> list[str]:
    pkgs = [fake_name(rng) for _ in range(12)]
    paths: set[str] = set()
    while len(paths) < n_files:
        depth = rng.randint(1, 5)
        mid = "/".join([rng.choice(pkgs)] + [fake_name(rng) for _ in range(depth - 1)])
        paths.add(f"{root}/{mid}/{fake_name(rng)}{rng.choice(exts)}")
    return sorted(paths)


def coverage_lines(rng: random.Random) -> tuple[int, list[int], list[int]]:
    n = rng.randint(20, 900)
    statements = sorted(rng.sample(range(1, n + 1), k=max(1, int(n * rng.uniform(0.4, 0.7)))))
    ratio = rng.uniform(0.3, 1.0)
    hit = [rng.random() < ratio for _ in statements]
    executed = [s for s, h in zip(statements, hit) if h]
    missing = [s for s, h in zip(statements, hit) if not h]
    return n, executed, missing


def coverage_keyed(rng: random.Random, n_files: int) -> str:
    """Coverage report whose "files" object is keyed by absolute file paths."""
    files = {}
    for p in source_tree(rng, "/home/runner/work/shop/shop/src", n_files, (".py",)):
        _, executed, missing = coverage_lines(rng)
        total = len(executed) + len(missing)
        files[p] = {"executed_lines": executed, "missing_lines": missing, "excluded_lines": [],
                    "summary": {"covered_lines": len(executed), "num_statements": total,
                                "percent_covered": 100.0 * len(executed) / total,
                                "missing_lines": len(missing), "excluded_lines": 0}}
    doc = {"meta": {"version": "7.4.0", "timestamp": "2024-01-09T10:11:12.131415", "branch_coverage": False,
                    "show_contexts": False}, "files": files,
           "totals": {"covered_lines": sum(f["summary"]["covered_lines"] for f in files.values()),
                      "num_statements": sum(f["summary"]["num_statements"] for f in files.values())}}
    return json.dumps(doc, indent=2)


def coverage_records(rng: random.Random, n_files: int) -> str:
    """Coverage upload: an array of source-file records, each naming its absolute path."""
    files = []
    for p in source_tree(rng, "/home/runner/work/web/web/packages", n_files, (".ts", ".tsx", ".js")):
        n, executed, missing = coverage_lines(rng)
        hits = [None] * n
        for s in executed:
            hits[s - 1] = rng.choice((1, 1, 2, 3, 12, 140))
        for s in missing:
            hits[s - 1] = 0
        files.append({"name": p, "source_digest": hashlib.md5(p.encode()).hexdigest(), "coverage": hits,
                      "branches": [v for s in executed[:6] for v in (s, 0, 0, rng.randint(0, 5))]})
    doc = {"service_name": "github-actions", "service_job_id": "7482915530", "repo_token": hex_id(rng, 32),
           "git": {"head": {"id": hex_id(rng, 40), "message": "Merge pull request #4812"}, "branch": "main"},
           "source_files": files}
    return json.dumps(doc, separators=(",", ":"))


def lock_records(rng: random.Random, n_packages: int) -> str:
    """Package lock whose "packages" is an array of records with nested node_modules install paths."""
    names = [fake_name(rng, 3) for _ in range(max(60, n_packages // 6))]
    names += [f"@{fake_name(rng)}/{fake_name(rng, 2)}" for _ in range(len(names) // 4)]
    root = "/srv/storefront"
    seen: set[str] = set()
    packages = []
    frontier = [f"{root}/node_modules"]
    while len(packages) < n_packages:
        parent = rng.choice(frontier)
        name = rng.choice(names)
        path = f"{parent}/{name}"
        if path in seen:
            continue
        seen.add(path)
        if parent.count("node_modules") < 6 and rng.random() < 0.45:
            frontier.append(f"{path}/node_modules")
        ver = f"{rng.randint(0, 12)}.{rng.randint(0, 30)}.{rng.randint(0, 20)}"
        base = name.split("/")[-1]
        rec = {"path": path, "version": ver,
               "resolved": f"https://registry.example.org/{name}/-/{base}-{ver}.tgz",
               "integrity": "sha512-" + hashlib.sha512(path.encode()).digest().hex()[:86] + "==",
               "license": rng.choice(("MIT", "MIT", "ISC", "Apache-2.0", "BSD-3-Clause"))}
        if rng.random() < 0.6:
            rec["dev"] = True
        if rng.random() < 0.5:
            rec["dependencies"] = {rng.choice(names): f"^{rng.randint(0, 9)}.{rng.randint(0, 20)}.0"
                                   for _ in range(rng.randint(1, 6))}
        if rng.random() < 0.2:
            rec["engines"] = {"node": f">={rng.choice((12, 14, 16, 18))}"}
        packages.append(rec)
    packages.sort(key=lambda r: r["path"])
    doc = {"name": "storefront", "version": "3.14.0", "lockfileVersion": 3, "requires": True, "packages": packages}
    return json.dumps(doc, indent=2)


# --- temporal documents ---------------------------------------------------------------------------

def sql_time(t: int) -> str:
    return time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(t))


def sql_day(t: int) -> str:
    return time.strftime("%Y-%m-%d", time.gmtime(t))


def temporal_events(rng: random.Random, target: int) -> str:
    """Dense: every record holds a date-time, a date, epoch seconds and epoch milliseconds, nearly all distinct."""
    def event(rng: random.Random, i: int) -> dict:
        t = 1_704_067_200 + i * 37 + rng.randint(0, 30)
        return {"id": i, "created_at": sql_time(t), "day": sql_day(t), "ts": t + rng.randint(0, 5),
                "ts_ms": t * 1000 + rng.randint(0, 999), "kind": rng.choice(("click", "view", "buy", "login")),
                "user": rng.randint(1, 50_000), "amount": round(rng.uniform(0, 500), 2)}
    dump = lambda r: json.dumps(r, separators=(",", ":"))
    return dump(fill(event, target, rng, dump))


def temporal_orders(rng: random.Random, target: int) -> str:
    """Sparse: long order records whose few temporal members repeat a handful of values (a batch export
    of one month), some of them null; pretty-printed, under an object root."""
    days = [1_706_745_600 + 86_400 * d for d in range(30)]
    batches = [d + 3600 * h for d in days[::3] for h in (2, 14)]
    def order(rng: random.Random, i: int) -> dict:
        day = rng.choice(days)
        who = person(rng)
        return {"order_id": f"ORD-{i:08d}", "customer_id": who["id"], "customer": who["name"], "city": who["city"],
                "status": rng.choice(("paid", "shipped", "open")),
                "order_date": sql_day(day), "shipped_on": sql_day(day + 86_400 * rng.randint(1, 3)) if rng.random() < 0.7 else None,
                "exported_at": sql_time(rng.choice(batches)), "batch_ts": rng.choice(batches),
                "lines": rng.randint(1, 9), "total": round(rng.uniform(5, 900), 2), "note": sentence(rng, 3, 8)}
    dump = lambda r: json.dumps({"orders": [r]}, indent=1, ensure_ascii=False)
    orders = fill(order, target, rng, dump)
    return json.dumps({"export": "orders", "month": "2024-02", "orders": orders}, indent=1, ensure_ascii=False)


# --- record-heavy documents ------------------------------------------------------------------------

PLANS = ("free", "team", "business", "enterprise")
COUNTRIES = ("PT", "DE", "PL", "BR", "CH", "JP", "CA", "IS", "NO", "US", "KE", "KR", "GR", "IE")


def user_record(rng: random.Random, i: int) -> dict:
    """A user as an API lists it: optional members, nested objects of several levels, lists."""
    p = person(rng)
    rec = {"id": 100_000 + i, "name": p["name"], "email": p["email"], "active": rng.random() < 0.9,
           "plan": rng.choice(PLANS), "created_at": iso_time(1_600_000_000 + rng.randint(0, 10**8)),
           "address": {"city": p["city"], "country": rng.choice(COUNTRIES),
                       "geo": {"lat": round(rng.uniform(-60, 70), 4), "lon": round(rng.uniform(-170, 170), 4)}},
           "preferences": {"theme": rng.choice(("dark", "light", "system")), "language": rng.choice(("en", "de", "pt", "ja")),
                           "notifications": {"email": rng.random() < 0.7, "sms": rng.random() < 0.1}},
           "roles": [rng.choice(("admin", "editor", "viewer", "billing")) for _ in range(rng.randint(1, 3))],
           "score": round(rng.random() * 100, 2)}
    if rng.random() < 0.3:
        rec["manager_id"] = 100_000 + rng.randint(0, max(1, i))
    if rng.random() < 0.2:
        rec["phone"] = f"+{rng.randint(1, 99)} {rng.randint(100, 999)} {rng.randint(1000, 9999)}"
    if rng.random() < 0.1:
        rec["deleted_at"] = None
    if rng.random() < 0.15:
        rec["metadata"] = {}
    return rec


def order_record(rng: random.Random, i: int) -> dict:
    """An order with its customer and line items: arrays of objects inside each row."""
    items = [{"sku": f"SKU-{rng.randint(1, 400):05d}", "name": f"{word(rng)} {word(rng)}", "qty": rng.randint(1, 4),
              "unit_price": round(rng.uniform(2, 300), 2), "currency": "EUR"} for _ in range(rng.randint(1, 5))]
    rec = {"order_id": f"ord_{hex_id(rng, 12)}", "status": rng.choice(("pending", "paid", "shipped", "delivered", "refunded")),
           "placed_at": iso_time(1_690_000_000 + i * 37), "customer": {"id": rng.randint(1, 20_000),
           "tier": rng.choice(("standard", "silver", "gold")), "country": rng.choice(COUNTRIES)},
           "items": items, "total": round(sum(it["qty"] * it["unit_price"] for it in items), 2),
           "shipping": {"method": rng.choice(("standard", "express", "pickup")), "cost": rng.choice((0, 4.9, 9.9))}}
    if rng.random() < 0.25:
        rec["coupon"] = rng.choice(("WELCOME10", "SPRING", "VIP"))
    if rng.random() < 0.1:
        rec["notes"] = sentence(rng)
    return rec


def event_record(rng: random.Random, i: int) -> dict:
    """A flat analytics event: scalars only, so the array is found inside a larger document."""
    rec = {"ts": 1_700_000_000_000 + i * 113, "event": rng.choice(("page_view", "click", "scroll", "purchase", "signup")),
           "user": rng.randint(1, 50_000), "session": hex_id(rng, 16), "path": "/" + word(rng) + "/" + word(rng),
           "country": rng.choice(COUNTRIES), "device": rng.choice(("desktop", "mobile", "tablet")),
           "duration_ms": rng.randint(0, 30_000)}
    if rng.random() < 0.3:
        rec["referrer"] = rng.choice(("google", "newsletter", "direct", "partner"))
    return rec


def records_array(rng: random.Random, make, target: int) -> str:
    return json.dumps(fill(make, target, rng, json.dumps), ensure_ascii=False)


def records_by_id(rng: random.Random, target: int) -> str:
    """An object of objects keyed by id, as a cache or an export keyed by primary key."""
    users = fill(user_record, target, rng, json.dumps)
    return json.dumps({f"user_{u['id']}": u for u in users}, ensure_ascii=False)


def events_in_document(rng: random.Random, target: int) -> str:
    events = fill(event_record, target, rng, json.dumps)
    return json.dumps({"export": {"source": "web", "generated_at": iso_time(1_700_600_000)}, "events": events})


# --- a deep compatibility table: objects of objects, twelve levels ------------------------------------

# Client: (engine, how its versions read, first and last major version, first release as epoch seconds).
COMPAT_CLIENTS = {
    "chrome": ("Blink", "major", 1, 124, 1_228_953_600), "chrome_android": ("Blink", "major", 18, 124, 1_335_830_400),
    "deno": ("V8", "deno", 1, 1, 1_589_500_000), "edge": ("Blink", "major", 12, 124, 1_437_955_200),
    "firefox": ("Gecko", "major", 1, 126, 1_099_958_400), "firefox_android": ("Gecko", "major", 4, 126, 1_301_529_600),
    "ie": ("Trident", "major", 5, 11, 953_251_200), "nodejs": ("V8", "semver", 0, 22, 1_364_774_400),
    "oculus": ("Blink", "dotted", 5, 33, 1_541_030_400), "opera": ("Blink", "major", 9, 110, 1_150_000_000),
    "opera_android": ("Blink", "major", 10, 82, 1_280_000_000), "safari": ("WebKit", "minor", 1, 17, 1_056_000_000),
    "safari_ios": ("WebKit", "minor", 1, 17, 1_183_000_000),
    "samsunginternet_android": ("Blink", "dotted", 1, 25, 1_365_000_000),
    "webview_android": ("Blink", "major", 1, 124, 1_222_000_000),
}
COMPAT_LAST_RELEASE = 1_713_225_600  # 2024-04-16
BROWSER_CLIENTS = tuple(c for c in COMPAT_CLIENTS if c not in ("deno", "nodejs"))
EXTENSION_CLIENTS = ("chrome", "edge", "firefox", "firefox_android", "opera", "safari", "safari_ios")
# Category: (share of the features, sub-tables or None, clients, MDN path).
COMPAT_CATEGORIES = {
    "api": (0.45, None, BROWSER_CLIENTS, "Web/API"),
    "css": (0.15, ("at-rules", "properties", "selectors", "types"), BROWSER_CLIENTS, "Web/CSS"),
    "html": (0.08, ("elements", "global_attributes", "manifest"), BROWSER_CLIENTS, "Web/HTML"),
    "http": (0.05, ("csp", "headers", "methods", "status"), BROWSER_CLIENTS, "Web/HTTP"),
    "javascript": (0.12, ("builtins", "grammar", "operators", "statements"), tuple(COMPAT_CLIENTS), "Web/JavaScript"),
    "mathml": (0.01, ("elements",), BROWSER_CLIENTS, "Web/MathML"),
    "svg": (0.05, ("attributes", "elements"), BROWSER_CLIENTS, "Web/SVG"),
    "webdriver": (0.02, ("bidi", "classic"), BROWSER_CLIENTS, "Web/WebDriver"),
    "webextensions": (0.07, ("api", "manifest"), EXTENSION_CLIENTS, "Mozilla/Add-ons/WebExtensions"),
}
COMPAT_DEEPEST_FEATURE = 6  # a feature's support statements reach six levels below it: twelve in all


@functools.lru_cache(maxsize=None)
def client_releases(client: str) -> list[tuple[str, int]]:
    """Every release of a client as (version, epoch seconds), oldest first, the same on every call."""
    _, style, lo, hi, first = COMPAT_CLIENTS[client]
    rng = random.Random(client)
    if style == "deno":
        versions = [f"1.{m}" for m in range(0, 43)]
    elif style == "minor":
        versions = [f"{m}.{k}" for m in range(lo, hi + 1) for k in range(rng.randint(1, 4))]
    elif style == "semver":
        versions = [f"{m}.{k}.0" for m in range(lo, hi + 1) for k in range(rng.randint(1, 12) if m else 13)]
    else:
        versions = [str(m) if style == "major" else f"{m}.0" for m in range(lo, hi + 1)]
    step = (COMPAT_LAST_RELEASE - first) / max(1, len(versions) - 1)
    days = [(first + int(i * step)) // 86_400 * 86_400 for i in range(len(versions))]
    return list(zip(versions, days))


def compat_version(rng: random.Random, client: str) -> str:
    """A version that added a feature: older ones more often, as most of the web platform is old."""
    releases = client_releases(client)
    return releases[int(len(releases) * rng.random() ** 1.7)][0]


def compat_statement(rng: random.Random, client: str) -> dict:
    r = rng.random()
    if r < 0.07:
        return {"version_added": False}
    if r < 0.09:
        return {"version_added": None}
    added = compat_version(rng, client)
    if client == "edge" and rng.random() < 0.3:
        added = "\u226479"
    st = {"version_added": added}
    r = rng.random()
    if r < 0.03:
        st["flags"] = [{"type": "preference", "name": f"dom.{word(rng)}.{word(rng)}.enabled", "value_to_set": "true"}]
    elif r < 0.06:
        st["prefix"] = rng.choice(("-webkit-", "-moz-", "webkit", "moz"))
    elif r < 0.09:
        st["partial_implementation"] = True
    if rng.random() < 0.07:
        st["notes"] = sentence(rng, 6, 18)
    return st


def compat_support(rng: random.Random, client: str) -> object:
    """One client's support statement, or an array of them when support changed over time."""
    st = compat_statement(rng, client)
    if rng.random() < 0.08 and st["version_added"]:
        older = compat_statement(rng, client)
        older["version_removed"] = st["version_added"]
        older.setdefault("alternative_name", "webkit" + word(rng).capitalize())
        return [st, older]
    return st


def compat_timeline(rng: random.Random, clients: tuple[str, ...]) -> list[dict]:
    """A short changelog of one feature: small dated records."""
    out = []
    for _ in range(rng.randint(3, 10)):
        client = rng.choice(clients)
        version, day = rng.choice(client_releases(client))
        out.append({"date": sql_day(day), "client": client, "version": version,
                    "event": rng.choice(("shipped", "flag_removed", "unprefixed", "behind_flag", "deprecated")),
                    "pr": f"https://github.com/example/compat-data/pull/{rng.randint(100, 23000)}"})
    return sorted(out, key=lambda e: e["date"])


def compat_name(rng: random.Random, style: str) -> str:
    words = [word(rng) for _ in range(rng.randint(1, 3))]
    if style == "interface":
        return "".join(w.capitalize() for w in words) + rng.choice(("", "", "Event", "Element", "Manager", "List"))
    if style == "member":
        return words[0] + "".join(w.capitalize() for w in words[1:])
    return "-".join(words)


def compat_feature(rng: random.Random, url: str, level: int, clients: tuple[str, ...], style: str) -> dict:
    compat = {}
    if rng.random() < 0.12:
        compat["description"] = f"<code>{url.rsplit('/', 1)[-1]}</code> {sentence(rng, 3, 8)}"
    compat["mdn_url"] = f"https://developer.mozilla.org/docs/{url}"
    if rng.random() < 0.85:
        specs = [f"https://{word(rng)}.spec.whatwg.org/#{url.rsplit('/', 1)[-1].lower()}"]
        if rng.random() < 0.1:
            specs.append(f"https://w3c.github.io/{word(rng)}-{word(rng)}/#{word(rng)}")
        compat["spec_url"] = specs[0] if len(specs) == 1 else specs
    if rng.random() < 0.3:
        compat["tags"] = [f"web-features:{word(rng)}-{word(rng)}"]
    compat["support"] = {c: compat_support(rng, c) for c in clients}
    compat["status"] = {"experimental": rng.random() < 0.08, "standard_track": rng.random() < 0.9,
                        "deprecated": rng.random() < 0.05}
    feature = {"__compat": compat}
    if rng.random() < 0.012:
        feature["timeline"] = compat_timeline(rng, clients)
    if level < COMPAT_DEEPEST_FEATURE:
        # Interfaces hold many members; members few sub-features; the deepest rarely any.
        count = {"interface": rng.choice((0, 2, 4, 6, 9, 14, 25)), "member": rng.choice((0,) * 6 + (1, 2, 3))}.get(
            style, rng.choice((0,) * 5 + (1, 2, 4)))
        for _ in range(count):
            name = compat_name(rng, "member" if style in ("interface", "member") else "value")
            if name not in feature:
                feature[name] = compat_feature(rng, f"{url}/{name}", level + 1, clients,
                                               "member" if style == "interface" else "value")
    return feature


def compat_table(rng: random.Random, target: int) -> str:
    """A browser-compatibility table: features keyed by name under categories, up to twelve levels deep, a
    support statement per client in each, a releases array per client and a few hundred changelogs among
    the features. The same generator at a smaller target gives a smaller table of the same shape."""
    dump = lambda v: json.dumps(v, ensure_ascii=False, separators=(",", ":"))
    share = target / (20 * MB)
    browsers = {}
    for client, (engine, *_rest) in COMPAT_CLIENTS.items():
        releases = client_releases(client)
        keep = releases[-max(4, round(len(releases) * share)):]
        browsers[client] = {
            "name": client.replace("_", " ").title(), "type": "server" if client in ("deno", "nodejs") else
            ("mobile" if "android" in client or client == "safari_ios" else "desktop"),
            "accepts_flags": client not in ("ie", "safari_ios"), "accepts_webextensions": client in EXTENSION_CLIENTS,
            "pref_url": f"{client.split('_')[0]}://flags" if client in ("chrome", "edge", "opera") else None,
            "releases": [{"version": v, "release_date": sql_day(day),
                          "release_notes": f"https://example.org/{client}/releases/{v}",
                          "status": "current" if i == len(keep) - 1 else "retired",
                          "engine": engine, "engine_version": v.split(".")[0]} for i, (v, day) in enumerate(keep)]}
    doc = {"__meta": {"version": "5.5.21", "timestamp": "2024-04-16T09:12:30.512Z"}, "browsers": browsers}
    for cat, (_, subs, _, _) in COMPAT_CATEGORIES.items():
        doc[cat] = {} if subs is None else {s: {} for s in subs}
    size = len(dump(doc))
    cats = list(COMPAT_CATEGORIES)
    weights = [COMPAT_CATEGORIES[c][0] for c in cats]
    while size < target:
        cat = rng.choices(cats, weights)[0]
        _, subs, clients, mdn = COMPAT_CATEGORIES[cat]
        table = doc[cat] if subs is None else doc[cat][rng.choice(subs)]
        style = "interface" if cat == "api" or (cat == "javascript" and rng.random() < 0.5) else "value"
        name = compat_name(rng, style)
        if name in table:
            continue
        level = 3 if subs is None else 4
        table[name] = compat_feature(rng, f"{mdn}/{name}", level, clients, style)
        size += len(dump(table[name])) + len(name) + 4
    for cat, (_, subs, _, _) in COMPAT_CATEGORIES.items():  # each table sorted by name, as published
        for table in ([doc[cat]] if subs is None else list(doc[cat].values())):
            items = sorted(table.items())
            table.clear()
            table.update(items)
    return dump(doc)


# --- web-hook examples: large, deep event payloads -----------------------------------------------------

GH_API = "https://api.github.com"
GH_LANGUAGES = ("Ruby", "Python", "TypeScript", "Go", "Rust", "Java", "C++", "Shell", None)
GH_LICENSES = (("mit", "MIT License", "MIT"), ("apache-2.0", "Apache License 2.0", "Apache-2.0"),
               ("gpl-3.0", "GNU General Public License v3.0", "GPL-3.0"), ("bsd-3-clause", 'BSD 3-Clause "New" or "Revised" License', "BSD-3-Clause"))


def gh_time(t: int) -> str:
    return time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(t))


def gh_node_id(rng: random.Random, kind: str) -> str:
    return kind + "".join(rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789") for _ in range(14))


def gh_user(rng: random.Random, kind: str = "User") -> dict:
    login = fake_name(rng, 2) + rng.choice(("", "", str(rng.randint(1, 999)), "-dev", "cat"))
    if kind == "Bot":
        login += "[bot]"
    uid = rng.randint(1_000, 160_000_000)
    api = f"{GH_API}/users/{login}"
    return {"login": login, "id": uid, "node_id": gh_node_id(rng, "MDQ6VXNlcj"),
            "avatar_url": f"https://avatars.githubusercontent.com/u/{uid}?v=4", "gravatar_id": "", "url": api,
            "html_url": f"https://github.com/{login}", "followers_url": f"{api}/followers",
            "following_url": f"{api}/following{{/other_user}}", "gists_url": f"{api}/gists{{/gist_id}}",
            "starred_url": f"{api}/starred{{/owner}}{{/repo}}", "subscriptions_url": f"{api}/subscriptions",
            "organizations_url": f"{api}/orgs", "repos_url": f"{api}/repos", "events_url": f"{api}/events{{/privacy}}",
            "received_events_url": f"{api}/received_events", "type": kind, "site_admin": False}


def gh_org(rng: random.Random) -> dict:
    login = fake_name(rng, 2).capitalize() + rng.choice(("", "Labs", "HQ", "-org"))
    api = f"{GH_API}/orgs/{login}"
    uid = rng.randint(1_000, 160_000_000)
    return {"login": login, "id": uid, "node_id": gh_node_id(rng, "MDEyOk9yZ2FuaXphdGlvbj"), "url": api,
            "repos_url": f"{api}/repos", "events_url": f"{api}/events", "hooks_url": f"{api}/hooks",
            "issues_url": f"{api}/issues", "members_url": f"{api}/members{{/member}}",
            "public_members_url": f"{api}/public_members{{/member}}",
            "avatar_url": f"https://avatars.githubusercontent.com/u/{uid}?v=4", "description": sentence(rng, 3, 9)}


def gh_repo(rng: random.Random, owner: dict, name: str, epoch_dates: bool = False) -> dict:
    """A repository as payloads carry it: some forty URLs, dates, an owner; push events give epoch dates."""
    full = f"{owner['login']}/{name}"
    api = f"{GH_API}/repos/{full}"
    created = 1_400_000_000 + rng.randint(0, 280_000_000)
    pushed = created + rng.randint(0, 20_000_000)
    templated = ("keys_url:/keys{/key_id}", "collaborators_url:/collaborators{/collaborator}", "teams_url:/teams",
                 "hooks_url:/hooks", "issue_events_url:/issues/events{/number}", "events_url:/events",
                 "assignees_url:/assignees{/user}", "branches_url:/branches{/branch}", "tags_url:/tags",
                 "blobs_url:/git/blobs{/sha}", "git_tags_url:/git/tags{/sha}", "git_refs_url:/git/refs{/sha}",
                 "trees_url:/git/trees{/sha}", "statuses_url:/statuses/{sha}", "languages_url:/languages",
                 "stargazers_url:/stargazers", "contributors_url:/contributors", "subscribers_url:/subscribers",
                 "subscription_url:/subscription", "commits_url:/commits{/sha}", "git_commits_url:/git/commits{/sha}",
                 "comments_url:/comments{/number}", "issue_comment_url:/issues/comments{/number}",
                 "contents_url:/contents/{+path}", "compare_url:/compare/{base}...{head}", "merges_url:/merges",
                 "archive_url:/{archive_format}{/ref}", "downloads_url:/downloads", "issues_url:/issues{/number}",
                 "pulls_url:/pulls{/number}", "milestones_url:/milestones{/number}",
                 "notifications_url:/notifications{?since,all,participating}", "labels_url:/labels{/name}",
                 "releases_url:/releases{/id}", "deployments_url:/deployments")
    repo = {"id": rng.randint(100_000, 700_000_000), "node_id": gh_node_id(rng, "MDEwOlJlcG9zaXRvcn"), "name": name,
            "full_name": full, "private": rng.random() < 0.2, "owner": owner, "html_url": f"https://github.com/{full}",
            "description": sentence(rng, 3, 12) if rng.random() < 0.8 else None, "fork": False, "url": api,
            "forks_url": f"{api}/forks"}
    for item in templated:
        key, suffix = item.split(":", 1)
        repo[key] = api + suffix
    stars = int(rng.lognormvariate(3, 2))
    repo.update({
        "created_at": created if epoch_dates else gh_time(created), "updated_at": gh_time(pushed + 3600),
        "pushed_at": pushed if epoch_dates else gh_time(pushed), "git_url": f"git://github.com/{full}.git",
        "ssh_url": f"git@github.com:{full}.git", "clone_url": f"https://github.com/{full}.git",
        "svn_url": f"https://github.com/{full}", "homepage": None, "size": rng.randint(0, 90_000),
        "stargazers_count": stars, "watchers_count": stars, "language": rng.choice(GH_LANGUAGES),
        "has_issues": True, "has_projects": True, "has_downloads": True, "has_wiki": rng.random() < 0.5,
        "has_pages": False, "has_discussions": rng.random() < 0.3, "forks_count": stars // 7, "mirror_url": None,
        "archived": False, "disabled": False, "open_issues_count": rng.randint(0, 300)})
    lic = rng.choice(GH_LICENSES + (None,))
    repo["license"] = None if lic is None else {"key": lic[0], "name": lic[1], "spdx_id": lic[2],
                                                 "url": f"{GH_API}/licenses/{lic[0]}", "node_id": "MDc6TGljZW5zZTEz"}
    repo.update({"allow_forking": True, "is_template": False, "web_commit_signoff_required": False,
                 "topics": [word(rng) for _ in range(rng.randint(0, 5))], "visibility": "public",
                 "forks": stars // 7, "open_issues": repo["open_issues_count"], "watchers": stars,
                 "default_branch": "main"})
    if epoch_dates:
        repo.update({"stargazers": stars, "master_branch": "main", "organization": owner["login"]})
    if rng.random() < 0.3:
        repo["security_and_analysis"] = {"secret_scanning": {"status": "enabled"},
                                         "secret_scanning_push_protection": {"status": "disabled"},
                                         "dependabot_security_updates": {"status": "enabled"}}
    return repo


class GhWorld:
    """The few users, organisations and repositories that a set of examples keeps meeting again."""

    def __init__(self, rng: random.Random):
        self.users = [gh_user(rng) for _ in range(30)]
        self.bots = [gh_user(rng, "Bot") for _ in range(3)]
        self.orgs = [gh_org(rng) for _ in range(4)]
        self.repos = []
        for org in self.orgs:
            owner = dict(rng.choice(self.users), login=org["login"], type="Organization")
            for _ in range(3):
                self.repos.append((org, gh_repo(rng, owner, fake_name(rng, 2) + rng.choice(("", "-api", "-web", ".js")))))

    def user(self, rng: random.Random) -> dict:
        return rng.choice(self.users)


def gh_label(rng: random.Random, repo: dict) -> dict:
    name = rng.choice(("bug", "enhancement", "documentation", "good first issue", "help wanted", "question",
                       "dependencies", "security", "performance", f"area: {word(rng)}", f"priority: {rng.choice('123')}"))
    return {"id": rng.randint(10**8, 10**10), "node_id": gh_node_id(rng, "LA_kwDO"),
            "url": f"{repo['url']}/labels/{name.replace(' ', '%20')}", "name": name, "color": hex_id(rng, 6),
            "default": name in ("bug", "enhancement", "documentation"), "description": sentence(rng, 3, 8)}


def gh_commit(rng: random.Random, repo: dict, t: int, world: GhWorld) -> dict:
    sha = hex_id(rng, 40)
    who = world.user(rng)
    author = {"name": who["login"].capitalize(), "email": f"{who['login']}@users.noreply.github.com",
              "username": who["login"]}
    files = lambda: [f"{rng.choice(('src', 'lib', 'docs', 'test'))}/{fake_name(rng)}.{rng.choice(('rb', 'py', 'ts', 'md'))}"
                     for _ in range(rng.choice((0, 0, 1, 1, 2, 4)))]
    return {"id": sha, "tree_id": hex_id(rng, 40), "distinct": True, "message": sentence(rng, 3, 12),
            "timestamp": time.strftime("%Y-%m-%dT%H:%M:%S-05:00", time.gmtime(t)),
            "url": f"https://github.com/{repo['full_name']}/commit/{sha}", "author": author, "committer": author,
            "added": files(), "removed": files(), "modified": files()}


def gh_pull_request(rng: random.Random, repo: dict, t: int, world: GhWorld) -> dict:
    number = rng.randint(1, 9000)
    api, html = f"{repo['url']}/pulls/{number}", f"{repo['html_url']}/pull/{number}"
    issue = f"{repo['url']}/issues/{number}"
    head_sha = hex_id(rng, 40)
    user = world.user(rng)
    branch = f"{word(rng)}-{word(rng)}"
    head_repo = repo
    if rng.random() < 0.5:  # from a fork
        head_repo = gh_repo(rng, user, repo["name"]) | {"fork": True}
    links = {k: {"href": v} for k, v in (("self", api), ("html", html), ("issue", issue), ("comments", issue + "/comments"),
                                         ("review_comments", api + "/comments"),
                                         ("review_comment", f"{repo['url']}/pulls/comments{{/number}}"),
                                         ("commits", api + "/commits"), ("statuses", f"{repo['url']}/statuses/{head_sha}"))}
    milestone = None
    if rng.random() < 0.5:
        m = rng.randint(1, 40)
        milestone = {"url": f"{repo['url']}/milestones/{m}", "html_url": f"{repo['html_url']}/milestone/{m}",
                     "labels_url": f"{repo['url']}/milestones/{m}/labels", "id": rng.randint(10**6, 10**8),
                     "node_id": gh_node_id(rng, "MI_kwDO"), "number": m, "title": f"v{rng.randint(1, 9)}.{rng.randint(0, 20)}",
                     "description": sentence(rng), "creator": world.user(rng), "open_issues": rng.randint(0, 40),
                     "closed_issues": rng.randint(0, 200), "state": "open", "created_at": gh_time(t - 9_000_000),
                     "updated_at": gh_time(t - 1000), "due_on": gh_time(t + 2_000_000), "closed_at": None}
    return {"url": api, "id": rng.randint(10**8, 2 * 10**9), "node_id": gh_node_id(rng, "PR_kwDO"), "html_url": html,
            "diff_url": html + ".diff", "patch_url": html + ".patch", "issue_url": issue, "number": number,
            "state": "open", "locked": False, "title": sentence(rng, 3, 9), "user": user,
            "body": "\r\n".join(sentence(rng, 6, 20) for _ in range(rng.randint(1, 6))),
            "created_at": gh_time(t - 3600), "updated_at": gh_time(t), "closed_at": None, "merged_at": None,
            "merge_commit_sha": hex_id(rng, 40), "assignee": None,
            "assignees": [world.user(rng) for _ in range(rng.randint(1, 6))],
            "requested_reviewers": [world.user(rng) for _ in range(rng.randint(0, 6))],
            "requested_teams": [{"name": word(rng), "id": rng.randint(10**5, 10**7), "node_id": gh_node_id(rng, "T_kwDO"),
                                 "slug": word(rng), "description": sentence(rng, 2, 6), "privacy": "closed",
                                 "url": f"{GH_API}/teams/{rng.randint(10**5, 10**7)}", "permission": "pull"}
                                for _ in range(rng.randint(0, 2))],
            "labels": [gh_label(rng, repo) for _ in range(rng.randint(1, 10))], "milestone": milestone,
            "draft": rng.random() < 0.2, "commits_url": api + "/commits", "review_comments_url": api + "/comments",
            "review_comment_url": f"{repo['url']}/pulls/comments{{/number}}", "comments_url": issue + "/comments",
            "statuses_url": f"{repo['url']}/statuses/{head_sha}",
            "head": {"label": f"{user['login']}:{branch}", "ref": branch, "sha": head_sha, "user": user, "repo": head_repo},
            "base": {"label": f"{repo['owner']['login']}:main", "ref": "main", "sha": hex_id(rng, 40),
                     "user": repo["owner"], "repo": repo},
            "_links": links, "author_association": rng.choice(("MEMBER", "CONTRIBUTOR", "OWNER", "NONE")),
            "auto_merge": None, "active_lock_reason": None, "merged": False, "mergeable": None, "rebaseable": None,
            "mergeable_state": "unknown", "merged_by": None, "comments": rng.randint(0, 30),
            "review_comments": rng.randint(0, 30), "maintainer_can_modify": False, "commits": rng.randint(1, 40),
            "additions": rng.randint(0, 4000), "deletions": rng.randint(0, 4000), "changed_files": rng.randint(1, 90)}


def gh_pr_ref(rng: random.Random, repo: dict) -> dict:
    """A pull request as check suites and workflow runs list it: ten levels down from the document's root."""
    lite = {"id": repo["id"], "url": repo["url"], "name": repo["name"]}
    n = rng.randint(1, 9000)
    return {"url": f"{repo['url']}/pulls/{n}", "id": rng.randint(10**8, 2 * 10**9), "number": n,
            "head": {"ref": f"{word(rng)}-{word(rng)}", "sha": hex_id(rng, 40), "repo": lite},
            "base": {"ref": "main", "sha": hex_id(rng, 40), "repo": lite}}


def gh_app(rng: random.Random, world: GhWorld, t: int) -> dict:
    slug = rng.choice(("actions", "ci-runner", "dependabot", "codecov-bot", "lint-check"))
    return {"id": rng.randint(1000, 400_000), "slug": slug, "node_id": gh_node_id(rng, "MDM6QXBw"),
            "owner": world.orgs[0] | {"type": "Organization"}, "name": slug.replace("-", " ").title(),
            "description": sentence(rng), "external_url": f"https://{slug}.example.com",
            "html_url": f"https://github.com/apps/{slug}", "created_at": gh_time(t - 90_000_000),
            "updated_at": gh_time(t - 2_000_000),
            "permissions": {k: rng.choice(("read", "write")) for k in ("actions", "checks", "contents", "deployments",
                                                                          "issues", "metadata", "pull_requests", "statuses")},
            "events": ["check_run", "check_suite", "pull_request", "push", "workflow_run"][:rng.randint(2, 5)]}


GH_EVENTS = ("check_run", "deployment_status", "pull_request", "pull_request_review", "push", "release", "workflow_run")


def gh_deployment(rng: random.Random, repo: dict, t: int, world: GhWorld) -> dict:
    """A deployment: its free-form payload is the deployer's own configuration, nested deep."""
    env = rng.choice(("production", "staging", "preview"))
    config = {"app": repo["name"], "services": [
        {"name": word(rng), "image": f"registry.example.com/{repo['name']}/{word(rng)}:{hex_id(rng, 7)}",
         "resources": {"limits": {"cpu": f"{rng.randint(1, 8) * 250}m", "memory": f"{rng.randint(1, 16) * 128}Mi"},
                       "requests": {"cpu": "100m", "memory": "128Mi"}},
         "env": {f"{word(rng).upper()}_{word(rng).upper()}": word(rng) for _ in range(rng.randint(1, 5))}}
        for _ in range(rng.randint(1, 4))]}
    did = rng.randint(10**8, 2 * 10**9)
    return {"url": f"{repo['url']}/deployments/{did}", "id": did, "node_id": gh_node_id(rng, "DE_kwDO"),
            "sha": hex_id(rng, 40), "ref": "main", "task": "deploy", "payload": {"config": config},
            "original_environment": env, "environment": env, "description": None, "creator": world.user(rng),
            "created_at": gh_time(t - 900), "updated_at": gh_time(t - 600),
            "statuses_url": f"{repo['url']}/deployments/{did}/statuses", "repository_url": repo["url"],
            "performed_via_github_app": None}


def gh_payload(rng: random.Random, i: int, kind: str, world: GhWorld) -> dict:
    """One example payload of a large event kind."""
    t = 1_700_000_000 + i * 5_437 + rng.randint(0, 3000)
    org, repo = rng.choice(world.repos)
    payload: dict = {}
    if kind == "push":
        commits = [gh_commit(rng, repo, t - 60 * k, world) for k in range(rng.randint(30, 90))]
        payload = {"ref": "refs/heads/main", "before": hex_id(rng, 40), "after": commits[-1]["id"],
                   "repository": gh_repo(rng, repo["owner"], repo["name"], epoch_dates=True),
                   "pusher": {"name": world.user(rng)["login"], "email": "pusher@example.com"},
                   "created": False, "deleted": False, "forced": False, "base_ref": None,
                   "compare": f"{repo['html_url']}/compare/{hex_id(rng, 12)}...{hex_id(rng, 12)}",
                   "commits": commits, "head_commit": commits[-1]}
    elif kind in ("pull_request", "pull_request_review"):
        pr = gh_pull_request(rng, repo, t, world)
        payload = {"action": rng.choice(("opened", "synchronize", "labeled", "review_requested")),
                   "number": pr["number"], "pull_request": pr}
        if kind == "pull_request_review":
            payload["action"] = "submitted"
            payload["review"] = {"id": rng.randint(10**8, 2 * 10**9), "node_id": gh_node_id(rng, "PRR_kwDO"),
                                 "user": world.user(rng), "body": sentence(rng, 5, 30), "commit_id": hex_id(rng, 40),
                                 "submitted_at": gh_time(t), "state": rng.choice(("approved", "commented")),
                                 "html_url": pr["html_url"] + f"#pullrequestreview-{rng.randint(10**8, 10**9)}",
                                 "pull_request_url": pr["url"], "author_association": "MEMBER",
                                 "_links": {"html": {"href": pr["html_url"]}, "pull_request": {"href": pr["url"]}}}
        payload["repository"] = repo
    elif kind == "deployment_status":
        deployment = gh_deployment(rng, repo, t, world)
        statuses = [{"url": f"{deployment['statuses_url']}/{rng.randint(10**8, 10**9)}", "id": rng.randint(10**8, 10**9),
                     "node_id": gh_node_id(rng, "DES_kwDO"), "state": state, "creator": world.bots[1],
                     "description": sentence(rng, 2, 6), "environment": deployment["environment"],
                     "target_url": f"https://{deployment['environment']}.example.com/logs/{k}",
                     "created_at": gh_time(t - 600 + 30 * k), "updated_at": gh_time(t - 600 + 30 * k),
                     "deployment_url": deployment["url"], "repository_url": repo["url"]}
                    for k, state in enumerate(["queued", "in_progress"] * rng.randint(4, 15) + ["success"])]
        payload = {"action": "created", "deployment_status": statuses[-1], "deployment": deployment,
                   "check_run": None, "workflow_run": None, "statuses": statuses, "repository": repo}
    elif kind in ("check_run", "workflow_run"):
        sha = hex_id(rng, 40)
        prs = [gh_pr_ref(rng, repo) for _ in range(rng.randint(2, 12))]
        suite = {"id": rng.randint(10**9, 2 * 10**10), "node_id": gh_node_id(rng, "CS_kwDO"), "head_branch": "main",
                 "head_sha": sha, "status": "completed", "conclusion": rng.choice(("success", "failure")),
                 "url": f"{repo['url']}/check-suites/{rng.randint(10**9, 2 * 10**10)}", "before": hex_id(rng, 40),
                 "after": sha, "pull_requests": prs, "app": gh_app(rng, world, t),
                 "created_at": gh_time(t - 600), "updated_at": gh_time(t)}
        steps = [{"name": f"Run {word(rng)} {word(rng)}", "status": "completed",
                  "conclusion": rng.choice(("success", "success", "skipped", "failure")), "number": k + 1,
                  "started_at": gh_time(t - 600 + 9 * k), "completed_at": gh_time(t - 600 + 9 * k + rng.randint(0, 8))}
                 for k in range(rng.randint(15, 50))]
        annotations = [{"path": f"src/{fake_name(rng)}.ts", "start_line": n, "end_line": n + rng.randint(0, 3),
                        "annotation_level": rng.choice(("warning", "failure", "notice")), "message": sentence(rng),
                        "title": f"{word(rng)} {word(rng)}"} for n in sorted(rng.sample(range(1, 900), rng.randint(10, 60)))]
        if kind == "check_run":
            payload = {"action": "completed", "check_run": {
                "id": rng.randint(10**9, 2 * 10**10), "name": f"build ({word(rng)})", "node_id": gh_node_id(rng, "CR_kwDO"),
                "head_sha": sha, "external_id": uuid(rng), "url": f"{repo['url']}/check-runs/{rng.randint(10**9, 10**10)}",
                "html_url": f"{repo['html_url']}/runs/{rng.randint(10**9, 10**10)}", "details_url": f"{repo['html_url']}/actions",
                "status": "completed", "conclusion": suite["conclusion"], "started_at": gh_time(t - 600),
                "completed_at": gh_time(t), "output": {"title": sentence(rng, 2, 5), "summary": sentence(rng, 5, 20),
                                                       "text": None, "annotations_count": len(annotations),
                                                       "annotations_url": f"{repo['url']}/check-runs/1/annotations",
                                                       "annotations": annotations},
                "check_suite": suite, "app": suite["app"], "pull_requests": prs, "steps": steps}, "repository": repo}
        else:
            commit = gh_commit(rng, repo, t, world)
            payload = {"action": "completed", "workflow_run": {
                "id": rng.randint(10**9, 10**10), "name": "CI", "node_id": gh_node_id(rng, "WFR_kwLO"),
                "head_branch": "main", "head_sha": sha, "path": ".github/workflows/ci.yml",
                "display_title": commit["message"], "run_number": rng.randint(1, 9000), "event": "push",
                "status": "completed", "conclusion": suite["conclusion"], "workflow_id": rng.randint(10**6, 10**8),
                "check_suite_id": suite["id"], "check_suite_node_id": suite["node_id"],
                "url": f"{repo['url']}/actions/runs/{rng.randint(10**9, 10**10)}",
                "html_url": f"{repo['html_url']}/actions/runs/{rng.randint(10**9, 10**10)}", "pull_requests": prs,
                "created_at": gh_time(t - 600), "updated_at": gh_time(t), "actor": world.user(rng), "run_attempt": 1,
                "referenced_workflows": [], "run_started_at": gh_time(t - 600), "triggering_actor": world.user(rng),
                "jobs": [{"name": f"{word(rng)} ({rng.choice(('ubuntu-latest', 'macos-14', 'windows-latest'))})",
                          "status": "completed", "conclusion": "success", "started_at": gh_time(t - 500),
                          "completed_at": gh_time(t - 100), "steps": steps[:rng.randint(3, len(steps))]}
                         for _ in range(rng.randint(4, 12))],
                "head_commit": {k: commit[k] for k in ("id", "tree_id", "message", "timestamp", "author", "committer")},
                "repository": {k: repo[k] for k in list(repo)[:46]},
                "head_repository": {k: repo[k] for k in list(repo)[:46]}},
                "check_suite": suite, "repository": repo}
    else:  # release
        tag = f"v{rng.randint(0, 9)}.{rng.randint(0, 30)}.{rng.randint(0, 9)}"
        rid = rng.randint(10**7, 10**9)
        assets = [{"url": f"{repo['url']}/releases/assets/{rng.randint(10**7, 10**9)}", "id": rng.randint(10**7, 10**9),
                   "node_id": gh_node_id(rng, "RA_kwDO"), "name": f"{repo['name']}-{tag}-{plat}.tar.gz", "label": "",
                   "uploader": world.bots[0], "content_type": "application/gzip", "state": "uploaded",
                   "size": rng.randint(10**5, 10**8), "download_count": rng.randint(0, 5000),
                   "created_at": gh_time(t - 300), "updated_at": gh_time(t - 200),
                   "browser_download_url": f"{repo['html_url']}/releases/download/{tag}/{repo['name']}-{tag}-{plat}.tar.gz"}
                  for plat in rng.sample(["linux-x86_64", "linux-aarch64", "darwin-x86_64", "darwin-arm64", "windows-x86_64",
                                          "freebsd-x86_64", "linux-musl-x86_64", "linux-armv7"], rng.randint(3, 8))]
        payload = {"action": "published", "release": {
            "url": f"{repo['url']}/releases/{rid}", "assets_url": f"{repo['url']}/releases/{rid}/assets",
            "upload_url": f"https://uploads.github.com/repos/{repo['full_name']}/releases/{rid}/assets{{?name,label}}",
            "html_url": f"{repo['html_url']}/releases/tag/{tag}", "id": rid, "author": world.user(rng),
            "node_id": gh_node_id(rng, "RE_kwDO"), "tag_name": tag, "target_commitish": "main", "name": tag,
            "draft": False, "prerelease": rng.random() < 0.2, "created_at": gh_time(t - 3600),
            "published_at": gh_time(t), "assets": assets, "tarball_url": f"{repo['url']}/tarball/{tag}",
            "zipball_url": f"{repo['url']}/zipball/{tag}",
            "body": "## Changes\r\n" + "\r\n".join(f"* {sentence(rng)} (#{rng.randint(1, 9000)})" for _ in range(rng.randint(5, 40))),
            "commits": [gh_commit(rng, repo, t - 3600 * k, world) for k in range(rng.randint(20, 60))]},
            "repository": repo}
    payload.update({"organization": org, "enterprise": None if rng.random() < 0.7 else {"id": 1, "slug": "example"},
                    "sender": world.user(rng),
                    "installation": {"id": rng.randint(10**6, 10**8), "node_id": gh_node_id(rng, "MDIzOkludGVncmF0aW9uSW5zdGFsbGF0aW9u")}})
    return payload


def webhook_examples(rng: random.Random, target: int) -> str:
    """Example web-hook payloads grouped by event, pretty-printed: about sixty large payloads of users,
    repositories and organisations with their URLs and ISO dates, and dozens of small record arrays, the
    deepest objects ten levels down."""
    world = GhWorld(rng)
    dump = lambda r: json.dumps([{"examples": [r]}], indent=2, ensure_ascii=False)  # at its depth in the document
    kinds: list[str] = []

    def example(rng: random.Random, i: int) -> dict:
        kinds.append(rng.choice(GH_EVENTS))
        return gh_payload(rng, i, kinds[-1], world)
    payloads = fill(example, target, rng, dump)
    doc = [{"name": kind, "description": f"Activity related to {kind.replace('_', ' ')}s. {sentence(rng, 5, 12)}",
            "actions": sorted({p.get("action") or "none" for p, k in zip(payloads, kinds) if k == kind}),
            "examples": [p for p, k in zip(payloads, kinds) if k == kind]} for kind in GH_EVENTS]
    return json.dumps(doc, indent=2, ensure_ascii=False)


# --- a support table: objects of objects whose leaves are arrays of dated entries ---------------------

def support_table(rng: random.Random, target: int) -> str:
    """Per category, per feature, per client: the history of its support as dated entries."""
    dump = lambda v: json.dumps(v, separators=(",", ":"))
    categories = ("css", "html5", "js-api", "js", "svg", "security", "other")
    clients = tuple(COMPAT_CLIENTS)
    data = {c: {} for c in categories}
    size = 0
    while size < target:
        cat = rng.choice(categories)
        name = "-".join(word(rng) for _ in range(rng.randint(1, 3)))
        if name in data[cat]:
            continue
        feature = {}
        for client in rng.sample(clients, rng.randint(8, len(clients))):
            releases = client_releases(client)
            cut = sorted(rng.sample(range(len(releases)), min(len(releases), rng.randint(1, 5))))
            entries = []
            for k, status in zip(cut, ("n", "p", "a", "y", "y")[-len(cut):] if rng.random() < 0.7 else rng.choices("nypax", k=len(cut))):
                version, day = releases[k]
                e = {"since": sql_day(day), "version": version, "status": status}
                if status in ("p", "a") and rng.random() < 0.5:
                    e["notes"] = rng.randint(1, 4)
                if status == "x" or rng.random() < 0.05:
                    e["prefix"] = rng.choice(("webkit", "moz", "ms"))
                entries.append(e)
            feature[client] = entries
        data[cat][name] = feature
        size += len(dump(feature)) + len(name) + 4
    for cat in categories:
        data[cat] = dict(sorted(data[cat].items()))
    return dump({"title": "Client support by feature", "updated": "2024-04-16", "statuses":
                 {"y": "supported", "a": "almost", "p": "polyfill", "n": "no", "x": "prefixed"}, "data": data})


# --- documents that the rewrites read through and then decline -----------------------------------------

def product_catalogue(rng: random.Random, count: int) -> str:
    """A shop's product export, newest first: an array of products of twenty members, each with an array of
    variants. The oldest tenth came from an earlier import whose "image" is a plain URL, not an object."""
    sizes, colors = ("XS", "S", "M", "L", "XL"), ("Black", "White", "Navy", "Sand", "Olive", "Rust")
    stamp = lambda s: time.strftime("%Y-%m-%dT%H:%M:%S-04:00", time.gmtime(s))

    def product(rng: random.Random, i: int) -> dict:
        t = 1_713_000_000 - i * 30_000 - rng.randint(0, 20_000)
        title = f"{word(rng).capitalize()} {word(rng).capitalize()} {rng.choice(('Tee', 'Hoodie', 'Mug', 'Cap', 'Tote'))}"
        handle = title.lower().replace(" ", "-")
        opts = [("Title", ["Default Title"])] if rng.random() < 0.35 else [("Size", rng.sample(sizes, rng.randint(1, 3)))]
        if len(opts[0][1]) > 1 and rng.random() < 0.4:
            opts.append(("Color", rng.sample(colors, rng.randint(1, 2))))
        price = f"{rng.randint(8, 90)}.{rng.choice(('00', '50', '95', '99'))}"
        variants = [{"id": rng.randint(10**13, 5 * 10**13), "sku": f"{handle[:4].upper()}-{a[:2]}{'-' + b[:3].upper() if b else ''}",
                     "price": price, "available": rng.random() < 0.85, "option1": a, "option2": b}
                    for a in opts[0][1] for b in (opts[1][1] if len(opts) > 1 else [None])]
        src = f"https://cdn.example.com/p/{i}.jpg"
        image = src if i >= count * 0.9 else {"src": src, "width": 2048, "height": 2048}
        return {"id": 8_000_000_000 - i * 997, "title": title, "handle": handle,
                "body_html": f"<p>{sentence(rng, 2, 6)}</p>", "vendor": rng.choice(("Acme", "Northwind", "Globex")),
                "product_type": title.rsplit(" ", 1)[-1], "created_at": stamp(t), "updated_at": stamp(t + 86_400),
                "status": "active", "tags": [word(rng) for _ in range(rng.randint(0, 3))],
                "price": price, "compare_at_price": None if rng.random() < 0.8 else f"{rng.randint(90, 120)}.00",
                "rating": rng.randint(30, 50) / 10, "reviews": rng.randint(0, 400), "available": any(v["available"] for v in variants), "requires_shipping": True,
                "image": image, "options": [{"name": n, "values": v} for n, v in opts], "variants": variants,
                "total_inventory": rng.randint(0, 900)}
    return json.dumps([product(rng, i) for i in range(count)], ensure_ascii=False, separators=(",", ":"))


COUNTRY_SYLLABLES = ("ka", "ra", "to", "ne", "bu", "li", "sa", "mo", "gu", "an", "el", "is", "or", "ve", "da", "zu")
COUNTRY_SCRIPTS = (  # language code: letters of its script
    ("ara", "\u0627\u0628\u062a\u062b\u062c\u062d\u062e\u062f\u0631\u0633\u0634\u0635\u0639\u0641\u0642\u0643\u0644\u0645\u0646\u0647\u0648\u064a"),
    ("rus", "\u0430\u0431\u0432\u0433\u0434\u0435\u0436\u0437\u0438\u043a\u043b\u043c\u043d\u043e\u043f\u0440\u0441\u0442\u0443\u0444"),
    ("jpn", "\u30a2\u30a4\u30a6\u30a8\u30aa\u30ab\u30ad\u30af\u30b1\u30b3\u30b5\u30b7\u30b9\u30bb\u30bd\u30bf\u30c1\u30c4\u30c6\u30c8\u30fc"),
    ("kor", "\uac00\ub098\ub2e4\ub77c\ub9c8\ubc14\uc0ac\uc544\uc790\ucc28\uce74\ud0c0\ud30c\ud558\ub9ac\uc2a4"),
    ("zho", "\u4e2d\u56fd\u5fb7\u6cd5\u82f1\u7f8e\u5229\u4e9a\u5c14\u65af\u5170\u5df4\u514b\u7279\u5c3c\u9a6c"),
    ("per", "\u0627\u0628\u067e\u062a\u062c\u0686\u062f\u0631\u0632\u0633\u0634\u0641\u06a9\u06af\u0644\u0645\u0646\u0648\u06cc"),
    ("urd", "\u0627\u0628\u067e\u062a\u0679\u062c\u0686\u062f\u0688\u0631\u0691\u0632\u0633\u0634\u06a9\u06af\u0644\u0645\u0646\u06cc"),
    ("heb", "\u05d0\u05d1\u05d2\u05d3\u05d4\u05d5\u05d6\u05d7\u05d8\u05d9\u05db\u05dc\u05de\u05e0\u05e1\u05e2\u05e4\u05e6\u05e7\u05e8"),
)
COUNTRY_LATIN = ("ces", "cym", "deu", "est", "fin", "fra", "hrv", "hun", "ita", "nld", "pol", "por", "slk", "spa", "srp", "swe", "tur")


def country_name(rng: random.Random, syllables: list[str], lang: str) -> str:
    base = "".join(syllables).capitalize()
    if lang in COUNTRY_LATIN:
        accents = {"a": "\u00e1\u00e0\u00e4\u00e3", "e": "\u00e9\u00e8\u00eb", "o": "\u00f3\u00f6\u00f4", "u": "\u00fa\u00fc", "i": "\u00ed\u00ee"}
        return "".join(rng.choice(accents[ch]) if ch in accents and rng.random() < 0.2 else ch for ch in base)
    letters = dict(COUNTRY_SCRIPTS)[lang]
    return "".join(rng.choice(letters) for _ in range(len(syllables) * 2))


def countries(rng: random.Random, count: int) -> str:
    """Countries with their names in some thirty languages, written with \\u escapes as many exports are:
    each record holds objects keyed by its own language and currency codes."""
    out = []
    codes: set[str] = set()
    for i in range(count):
        syll = [rng.choice(COUNTRY_SYLLABLES) for _ in range(rng.randint(2, 4))]
        common = "".join(syll).capitalize()
        code = common[:2].upper()
        while code in codes:
            code = common[0].upper() + rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ")
        codes.add(code)
        native_langs = rng.sample([l for l, _ in COUNTRY_SCRIPTS] + list(COUNTRY_LATIN), rng.randint(1, 3))
        currency = {code[:2] + rng.choice("DLRF"): {"name": f"{common} {rng.choice(('dollar', 'franc', 'dinar', 'peso', 'krona'))}",
                                                    "symbol": rng.choice(("$", "\u20ac", "\u00a3", "Fr", "kr", "\u20b9", "\u00a5", "\u0631.\u0633"))}
                    for _ in range(rng.choice((1, 1, 1, 2)))}
        translations = {lang: {"official": f"{rng.choice(('Republic of', 'Kingdom of', 'State of', ''))} {country_name(rng, syll, lang)}".strip(),
                               "common": country_name(rng, syll, lang)}
                        for lang in sorted(COUNTRY_LATIN + tuple(l for l, _ in COUNTRY_SCRIPTS))}
        out.append({
            "name": {"common": common, "official": f"Republic of {common}",
                     "nativeName": {l: {"official": country_name(rng, syll, l), "common": country_name(rng, syll, l)}
                                    for l in native_langs}},
            "tld": [f".{code.lower()}"], "cca2": code, "ccn3": f"{rng.randint(4, 894):03d}", "cca3": code + rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
            "cioc": code + rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ") if rng.random() < 0.8 else "",
            "independent": rng.random() < 0.8, "status": "officially-assigned", "unMember": rng.random() < 0.8,
            "currencies": currency,
            "idd": {"root": f"+{rng.randint(1, 9)}", "suffixes": [str(rng.randint(0, 99)) for _ in range(rng.choice((1, 1, 2)))]},
            "capital": [country_name(rng, [rng.choice(COUNTRY_SYLLABLES) for _ in range(3)], "fra")],
            "altSpellings": [code, f"Republic of {common}"] + [country_name(rng, syll, l) for l in native_langs],
            "region": rng.choice(("Africa", "Americas", "Asia", "Europe", "Oceania")),
            "subregion": rng.choice(("Western Europe", "Eastern Africa", "South America", "Southern Asia", "Polynesia")),
            "languages": {l: country_name(rng, [rng.choice(COUNTRY_SYLLABLES) for _ in range(2)], "fra") for l in native_langs},
            "translations": translations,
            "latlng": [round(rng.uniform(-60, 70), 2), round(rng.uniform(-170, 170), 2)],
            "landlocked": rng.random() < 0.2, "borders": [], "area": float(rng.randint(10, 9_000_000)),
            "demonyms": {"eng": {"f": common + "ian", "m": common + "ian"}, "fra": {"f": common + "ienne", "m": common + "ien"}},
            "flag": "".join(chr(0x1F1E6 + ord(ch) - 65) for ch in code),
            "maps": {"googleMaps": f"https://goo.gl/maps/{hex_id(rng, 16)}", "openStreetMaps": f"https://www.openstreetmap.org/relation/{rng.randint(1000, 9_000_000)}"},
            "population": int(rng.lognormvariate(15, 2)), "car": {"signs": [code], "side": rng.choice(("right", "right", "left"))},
            "timezones": [f"UTC{rng.choice('+-')}{rng.randint(0, 12):02d}:00"], "continents": [rng.choice(("Europe", "Asia", "Africa"))],
            "startOfWeek": rng.choice(("monday", "sunday"))})
    for c in out:  # neighbours by code
        c["borders"] = sorted({o["cca3"] for o in rng.sample(out, rng.randint(0, 5)) if o is not c})
    return json.dumps(out)  # \u escapes for every non-ASCII character


def own_names(rng: random.Random, count: int) -> str:
    """A key-value dump as an array of one-member objects: every member name occurs once in the document."""
    def entry(i: int) -> dict:
        return {f"session:{hex_id(rng, 6)}{i:06x}:{rng.choice(('cart', 'views', 'hits', 'lang'))}":
                rng.choice((rng.randint(0, 400), word(rng), True))}
    return json.dumps([entry(i) for i in range(count)], separators=(",", ":"))


# --- non-JSON inputs -------------------------------------------------------------------------------

def concat_files(roots: list[str], limit: int, pattern_ok) -> bytes:
    out = bytearray()
    for root in roots:
        for dirpath, dirnames, filenames in os.walk(root):
            dirnames.sort()
            for name in sorted(filenames):
                path = os.path.join(dirpath, name)
                if not pattern_ok(name) or os.path.islink(path) or not os.path.isfile(path):
                    continue
                try:
                    with open(path, "rb") as f:
                        out += f.read(limit - len(out))
                except OSError:
                    continue
                if len(out) >= limit:
                    return bytes(out)
    return bytes(out)


def shared_libraries(limit: int) -> bytes:
    return concat_files(["/usr/lib/x86_64-linux-gnu", "/usr/lib"], limit, lambda n: ".so" in n)


def license_text(limit: int) -> bytes:
    text = concat_files(["/usr/share/common-licenses"], limit, lambda n: True)
    if len(text) < 64 * KB:
        text += concat_files(["/usr/share/doc"], limit - len(text), lambda n: n == "copyright")
    return text


# --- driver ----------------------------------------------------------------------------------------

def outputs(small: bool):
    """(file name, seed, maker) for every input; `small` skips the 50 MB document."""
    s = [
        ("small_10kb.json", 1, lambda r: mixed(r, 10 * KB, pretty=True)),
        ("small_100kb.json", 2, lambda r: mixed(r, 100 * KB)),
        ("mixed_1mb.json", 3, lambda r: mixed(r, 1 * MB)),
        ("api_log_pretty_10mb.json", 4, lambda r: api_log(r, 10 * MB)),
        ("metrics_compact_10mb.json", 5, lambda r: metrics(r, 10 * MB)),
        ("paths_manifest_usr.json", 7, lambda r: manifest_usr(r, 30_000)),
        ("paths_manifest_windows.json", 8, lambda r: manifest_windows(r, 20_000)),
        ("paths_coverage_keyed.json", 9, lambda r: coverage_keyed(r, 1_200)),
        ("paths_coverage_records.json", 10, lambda r: coverage_records(r, 2_000)),
        ("paths_lock_records.json", 11, lambda r: lock_records(r, 8_000)),
        ("temporal_events_dense.json", 13, lambda r: temporal_events(r, 5 * MB)),
        ("temporal_orders_sparse.json", 14, lambda r: temporal_orders(r, 5 * MB)),
        ("repetitive_probe_log_20mb.json", 15, lambda r: probe_log(r, 20 * MB)),
        ("repetitive_heartbeats_60mb.json", 16, lambda r: heartbeats(r, 60 * MB)),
        ("records_users_array.json", 17, lambda r: records_array(r, user_record, 4 * MB)),
        ("records_orders_array.json", 18, lambda r: records_array(r, order_record, 4 * MB)),
        ("records_users_by_id.json", 19, lambda r: records_by_id(r, 3 * MB)),
        ("records_events_in_document.json", 20, lambda r: events_in_document(r, 3 * MB)),
        ("deep_compat_table_20mb.json", 21, lambda r: compat_table(r, 20 * MB)),
        ("deep_compat_table_1mb.json", 21, lambda r: compat_table(r, 1 * MB)),  # the same shape, for time per byte
        ("deep_webhook_examples.json", 22, lambda r: webhook_examples(r, 4 * MB)),
        ("deep_support_table.json", 23, lambda r: support_table(r, 5 * MB)),
        ("late_product_catalogue.json", 24, lambda r: product_catalogue(r, 2_000)),
        ("late_countries_escaped.json", 25, lambda r: countries(r, 250)),
        ("late_own_member_names.json", 26, lambda r: own_names(r, 150_000)),
        ("binary_random_4mb.bin", 12, lambda r: r.randbytes(4 * MB)),
        ("binary_shared_libs_8mb.bin", 0, lambda r: shared_libraries(8 * MB)),
        ("text_licenses.txt", 0, lambda r: license_text(2 * MB)),
    ]
    if not small:
        s.insert(5, ("mixed_50mb.json", 6, lambda r: mixed(r, 50 * MB)))
    return s


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--out", type=Path, default=DATA_DIR, help="output directory (default bench/data)")
    ap.add_argument("--no-50mb", action="store_true", help="skip the 50 MB document")
    args = ap.parse_args()
    args.out.mkdir(parents=True, exist_ok=True)
    t_all = time.perf_counter()
    for name, seed, make in outputs(args.no_50mb):
        t = time.perf_counter()
        data = make(random.Random(seed))
        if isinstance(data, str):
            data = data.encode("utf-8")
            json.loads(data)  # every .json output must be valid JSON
        (args.out / name).write_bytes(data)
        print(f"{name:32} {len(data) / MB:8.2f} MB  {time.perf_counter() - t:5.1f} s")
    print(f"total {time.perf_counter() - t_all:.1f} s -> {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
