"""Writes the benchmark inputs into bench/data/: realistic JSON documents from fixed seeds, plus a few non-JSON files."""
from __future__ import annotations

import argparse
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
